// The form runtime's seams, filled, and the form shown by --show-form.
#include "plugins/ProgramForms.h"

#include "app/dialogs/DialogAlerts.h"
#include "app/dialogs/SpellingDialog.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/ProgramDialogs.h"
#include "db/RecordSave.h"
#include "forms/runtime/FormFieldDelegate.h"
#include "forms/runtime/FormOffscreenWorld.h"
#include "forms/runtime/FormSystemServices.h"
#include "forms/runtime/FormTextReferences.h"
#include "forms/runtime/FormWindow.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/ListFormRunner.h"
#include "forms/runtime/SubrecordEntry.h"
#include "forms/runtime/VFormContext.h"
#include "framework/graphics/FormRuntimeServices.h"
#include "framework/graphics/PaintingLayer.h"
#include "language/commands/EntryCommands.h"
#include "language/commands/SpellingCommands.h"
#include "language/commands/SubrecordCommands.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ProcessWindowStack.h"
#include "language/runtime/TextReferences.h"
#include "platform/native/NativeImageCodec.h"
#include "platform/toolbox/TbWindows.h"
#include "plugins/ExternalWindows.h"
#include "plugins/PluginNotifiers.h"
#include "process/TipWindow.h"
#include "protocol/VStructure.h"
#include "structure/FormLoader.h"
#include "structure/OpenStructure.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<VFormWindow> sShown;

// The entry commands run the form runtime's input forms.
class ProgramEntryForms final : public EntryFormDelegate {
public:
    int16_t RunInputForm(int16_t table, bool newRecord, bool scrollBars, bool* accepted) override
    {
        InputFormRequest request;
        request.table = table;
        request.newRecord = newRecord;
        request.scrollBars = scrollBars;
        return ::RunRecordInput(request, accepted);
    }
    int16_t RunListForm(int16_t table, bool modifiable, bool alwaysList, bool enterableInList,
        bool* accepted) override
    {
        ListFormRequest request;
        request.table = table;
        request.modifiable = modifiable;
        request.alwaysList = alwaysList;
        request.enterableInList = enterableInList;
        return ::RunListForm(request, accepted);
    }
    int16_t FormPosition(int16_t table, const unsigned char* name) override
    {
        VStructure* structure = OpenStructure();
        VTableDef* definition = structure != nullptr ? structure->TableDef(table) : nullptr;
        return definition != nullptr ? FindNameInNameList(definition, name) : int16_t(0);
    }
    int16_t RunDialogForm(int16_t table, int16_t form, bool* accepted) override
    {
        return ::RunDialogForm(table, form, accepted);
    }
    bool EndListRowEditing(bool validate) override
    {
        if (auto* entry = dynamic_cast<saisierec*>(GetEntryContextForCommand(nullptr));
            entry != nullptr && AsListContext(entry) == nullptr)
            return entry->EndListRowEditing(validate);
        VFormListContext* list = CurrentListForm();
        return list == nullptr || list->EndListRowEditing(validate) || !list->IsEditingRow();
    }
    bool EndEntry(bool accept) override
    {
        saisierec* entry = CurrentInputContext();
        if (entry == nullptr || AsListContext(entry) != nullptr)
            // A list shown without an input form ends as its Escape would.
            return EndCurrentList(accept);
        if (accept)
            (void)entry->PerformStandardAction(kActionAccept);   // a refusal shows its own alert
        else
            entry->RequestEnd(false);
        return true;
    }
};
ProgramEntryForms sEntryForms;

// The subrecord entry commands run the subtable's form.
class ProgramSubrecordForms final : public SubrecordFormDelegate {
public:
    int16_t EnterSubrecord(int16_t table, int16_t field, const unsigned char* formName, bool newSubrecord,
        bool* accepted) override
    {
        return RunSubrecordForm(table, field, formName, newSubrecord, accepted);
    }
};
ProgramSubrecordForms sSubrecordForms;

// The input forms' alerts, shown as every alert of the program.
class ProgramInputForms final : public InputFormDelegate {
public:
    // Reported and shown in the program's attention alert.
    void AttentionAlert(const std::string& message) override
    {
        ShowProgramAlertDialog("alert", message.substr(0, 255));
    }
    void RecordInUseAlert(int16_t tableNumber, int32_t record) override
    {
        unsigned char name[32] = {};
        if (VStructure* structure = OpenStructure())
            structure->TableName(tableNumber, name);
        const std::string table = std::string(reinterpret_cast<const char*>(name + 1), name[0]);
        AttentionAlert("The record " + std::to_string(record) + " of [" + table
            + "] is in use by another user: it is shown read-only.");
        // The user is told who holds it, as far as the server can say.
        ShowRecordInUseAlert(tableNumber);
    }
    // The program's confirmation (doconfirm) with its own button titles.
    bool ConfirmDeletion(const std::string& question) override { return RunConfirmDialog(question, "", ""); }
    // Scripted sessions wait for this line before they send the form input,
    // and place their clicks from where the line before it says the form's
    // window shows its content (screen coordinates: left top right bottom).
    void EntryReady(int16_t tableNumber) override
    {
        unsigned char name[32] = {};
        if (VStructure* structure = OpenStructure())
            structure->TableName(tableNumber, name);
        // The form's own window: another process's window may be in front.
        WindowPtr window = static_cast<WindowPtr>(CurrentFormWindow());
        if (window == nullptr || !TbIsWindow(window))
            window = TbFrontWindow();
        if (window != nullptr) {
            const Rect content = TbGetWindowContentRect(window);
            ReportLine("form window: " + std::to_string(content.left) + " " + std::to_string(content.top) + " "
                + std::to_string(content.right) + " " + std::to_string(content.bottom));
        }
        ReportLine("form ready: " + std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    }
    // Plug-ins' windows of their own go on while a form runs.
    bool ExternalWindowEvent(const TbEventRecord& event) override { return HandleExternalWindowEvent(event); }
    void ExternalWindowsIdle() override
    {
        IdleExternalWindows();
        BroadcastToPluginAreas();
    }
};
ProgramInputForms sInputForms;

// The spelling command checks the text typed into the running entry, with
// the program's spelling dialog.
class ProgramSpellingForms final : public SpellingFormDelegate {
public:
    bool SpellCheckFocusedText() override
    {
        saisierec* entry = CurrentInputContext();
        return entry != nullptr && entry->CheckSpelling();
    }
};
ProgramSpellingForms sSpellingForms;

bool WritePng(const std::string& path, const VFormWindow& window)
{
    NativeImage image;
    image.width = window.Width();
    image.height = window.Height();
    image.pixels = window.Pixels();
    if (image.pixels.size() != size_t(image.width) * size_t(image.height))
        return false;
    std::vector<uint8_t> bytes;
    if (NativeImageEncode(NativeImageFormat::kPng, image, 0, &bytes) != kNativeImageNoErr)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

EntryFormDelegate& EntryFormsOfProcesses()
{
    return sEntryForms;
}

SubrecordFormDelegate& SubrecordFormsOfProcesses()
{
    return sSubrecordForms;
}

InputFormDelegate& InputFormsOfProcesses()
{
    return sInputForms;
}

SpellingFormDelegate& SpellingFormsOfProcesses()
{
    return sSpellingForms;
}

FormRuntimeSystem& PlatformFormRuntimeSystem()
{
    // The system family as the form runtime tells it.
    struct PlatformSystem final : FormRuntimeSystem {
        bool IsWindowsNT() override { return FormRuntimeIsWindowsNT(); }
    };
    static PlatformSystem sSystem;
    return sSystem;
}

ProcessWindowDelegate& LanguageProcessWindows()
{
    // The language's view of the windows: the window list, and the window of
    // the input form the process runs (the commands that post clicks to the
    // form reach it there).
    class Windows final : public NullProcessWindowDelegate {
    public:
        void* FrontWindow() override { return TbFrontWindow(); }
        void* NextWindow(void* window) override { return TbGetNextWindow(static_cast<WindowPtr>(window)); }
        void* CurrentFormWindow() override { return GetProcessFormWindow(); }
    };
    static Windows windows;
    return windows;
}

TipWindowObserver ReportedTipWindowObserver()
{
    // The log tells when a help tip shows and when it closes.
    TipWindowObserver tips;
    tips.shown = [](const std::string& text, void*) {
        ReportLine("tip shown: " + text);
    };
    tips.hidden = [](void*) {
        ReportLine("tip hidden");
    };
    return tips;
}

bool ShowFormFromOption(const std::string& tableAndForm, void (*report)(const std::string& line))
{
    const size_t semicolon = tableAndForm.find(';');
    const std::string table = tableAndForm.substr(0, semicolon);
    const std::string form = semicolon != std::string::npos ? tableAndForm.substr(semicolon + 1) : std::string();
    CloseShownForm();
    int16_t error = 0;
    sShown = VFormWindow::Open(table, form, &error);
    if (sShown == nullptr) {
        std::string why = " (error " + std::to_string(error) + ")";
        if (error == kErrFormNoForm && !VFormContext::LastRefusal().empty())
            why += ": " + VFormContext::LastRefusal();
        report("form not shown: " + tableAndForm + why);
        return false;
    }
    report("form drawn: " + tableAndForm + " (" + std::to_string(sShown->Width()) + " x "
        + std::to_string(sShown->Height()) + ")");
    if (const char* capture = std::getenv("KQ_FORM_CAPTURE"); capture != nullptr && capture[0] != 0) {
        if (!WritePng(capture, *sShown))
            report("form capture not written: " + std::string(capture));
    }
    return true;
}

void CloseShownForm()
{
    sShown.reset();
}
