// The program's own dialogs as the program hands them in: the language's
// alert, confirmation and request commands, the program's alerts, the
// connection, log-in and busy-server dialogs, the system services' file
// dialogs and the dialogs --show-dialog names, each reported on the output
// so that a test can follow it.
#include "app/shell/ProgramDialogs.h"

#include "app/dialogs/ConnectionDialogForm.h"
#include "app/dialogs/DialogAlerts.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/EngineObjectDialog.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/OpenDocumentDialog.h"
#include "app/dialogs/ProgressDial.h"
#include "app/dialogs/SelectFieldDialog.h"
#include "app/dialogs/ToolbarsUserDialog.h"
#include "app/dialogs/ToolboxDialogs.h"
#include "app/dialogs/WindowKinds.h"
#include "app/shell/PropertiesAtPage.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/ShellProgram.h"
#include "framework/core/VArrayBoolean.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/files/VFile.h"
#include "framework/files/VFolder.h"
#include "framework/util/AlertHooks.h"
#include "language/commands/CommandDialogs.h"
#include "net/ConnectionDialog.h"
#include "platform/display/DisplayFrame.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeImageCodec.h"
#include "platform/toolbox/TbWindows.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSession.h"
#include "process/WindowLayerDelegate.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"
#include "structure/OpenStructure.h"
#include "structure/SecurityHooks.h"
#include "structure/SharedServices.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void WriteLine(const std::string& text)
{
    ReportLine(text);
}

// With KQ_DIALOG_CAPTURE naming a folder, the first drawing of each window
// of the name is kept there as NAME.png.
void CaptureFirstDrawing(const std::string& name, WindowPtr window)
{
    const char* folder = std::getenv("KQ_DIALOG_CAPTURE");
    if (folder == nullptr || folder[0] == 0)
        return;
    const std::string path = std::string(folder) + "/" + name + ".png";
    if (access(path.c_str(), F_OK) != 0 && !WriteWindowPng(path, window))
        WriteLine("dialog capture not written: " + path);
}

void ReportOutcome(bool accepted)
{
    WriteLine(accepted ? "dialog accepted" : "dialog cancelled");
}

class ProgramDialogs : public CommandDialogs {
public:
    void ShowAlert(const std::string& message, const std::string& okTitle) override
    {
        WriteLine("alert: " + message);
        RunAlertDialog(message, okTitle);
    }
    bool Confirm(const std::string& message, const std::string& okTitle, const std::string& cancelTitle) override
    {
        WriteLine("confirm: " + message);
        const bool accepted = RunConfirmDialog(message, okTitle, cancelTitle);
        ReportOutcome(accepted);
        return accepted;
    }
    bool RequestText(const std::string& message, std::string* answer, const std::string& okTitle,
        const std::string& cancelTitle) override
    {
        WriteLine("request: " + message);
        const bool accepted = RunRequestDialog(message, answer, okTitle, cancelTitle);
        ReportOutcome(accepted);
        return accepted;
    }
    bool OpenSettingsAtPage(int16_t page) override
    {
        WriteLine("settings at page " + std::to_string(page));
        return OpenPropertiesAtPage(page);
    }
    bool SelectDocuments(bool byKey, int32_t key, const std::string& folder, const std::string& types,
        const std::string& title, int32_t options, std::vector<std::string>* paths) override
    {
        ChosenDocuments files;
        const bool chosen = byKey ? SelectDocumentWithKey(key, types, title, options, &files)
                                  : SelectDocumentInFolder(folder, types, title, options, &files);
        for (const auto& file : files)
            paths->push_back(NativePathOf(*file));
        return chosen;
    }
};
ProgramDialogs sDialogs;

bool Headless()
{
    const char* forced = std::getenv("KQ_HEADLESS");
    return CurrentShellOptions().headless || !DisplayEnvironmentPresent()
        || (forced != nullptr && std::strcmp(forced, "0") != 0);
}

class ProgramDialogHost : public DialogHostDelegate {
public:
    bool UserCanAnswer() override
    {
        // Headless, the scripted input answers the dialogs only when asked to.
        const char* script = std::getenv("KQ_HEADLESS_INPUT");
        const char* answers = std::getenv("KQ_DIALOG_INPUT");
        return !Headless()
            || (script != nullptr && script[0] != 0 && answers != nullptr && std::strcmp(answers, "1") == 0);
    }
    void DialogDrawn(const DialogRecord& record) override
    {
        const std::string name(reinterpret_cast<const char*>(record.formName + 1), record.formName[0]);
        CaptureFirstDrawing(name, record.window);
        const Rect content = TbGetWindowContentRect(record.window);
        WriteLine("dialog shown: " + name + " at " + std::to_string(content.left) + " " + std::to_string(content.top));
        // The program's own alerts say what no method wrote: their message
        // (only read: the reader takes a record it may change).
        if (name.rfind("attention", 0) == 0)
            WriteLine("dialog message: " + GetDialogText(const_cast<DialogRecord*>(&record), "mess0"));
        else if (name == kInUseForm) {
            auto* shown = const_cast<DialogRecord*>(&record);
            WriteLine("dialog message: " + GetDialogText(shown, "mess0") + ";" + GetDialogText(shown, "mess1") + ";"
                + GetDialogText(shown, "mess2") + ";" + GetDialogText(shown, "mess3"));
        }
    }
};
ProgramDialogHost sHost;

// The connection sequence asks the user through the connection dialog
// when somebody can answer it (otherwise a session without a named server
// runs without one); a chosen server that cannot be reached shows the
// alert of it.
class ConnectionDialogChoice final : public ServerChoiceDelegate {
public:
    bool CanAsk() override { return sHost.UserCanAnswer(); }
    void ServerUnreachable(const std::string& text) override { ShowProgramAlertDialog("alert", text); }
    // The sentence of the error stream, begun with a capital as an alert's.
    void ShowFailure(const std::string& text) override
    {
        if (!sHost.UserCanAnswer() || text.empty())
            return;
        std::string sentence = text;
        if (sentence[0] >= 'a' && sentence[0] <= 'z')
            sentence[0] = char(sentence[0] - 'a' + 'A');
        WriteLine("alert: " + sentence);
        ShowSessionFailureAlert(sentence);
    }
};
ConnectionDialogChoice sServerChoice;

// The connection dialogs of this program run: the first says so, the
// others say that the dialog came back.
int32_t sConnectionDialogRuns = 0;

// The modal run of the connection dialog's model: the form bound to it.
// Each page's first drawing is kept with the dialogs' captures as
// "AssistantOpenClient-PAGE" (the tab's title, other characters than
// letters and digits as "-"), and its title written as "connection dialog
// page: TITLE"; an accepted choice as "connection dialog choice: NAME at
// ADDRESS".
bool RunConnectionDialogModal(DBOpenDialogClient& dialog, void*)
{
    WriteLine(sConnectionDialogRuns++ == 0 ? "connection dialog" : "connection dialog, again");
    const bool accepted = RunConnectionDialogForm(dialog, [](const std::string& page, WindowPtr window) {
        WriteLine("connection dialog page: " + page);
        // A title may hold characters a file name may not ("TCP/IP").
        std::string file = page;
        for (char& c : file)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '-';
        CaptureFirstDrawing(std::string(kConnectionForm) + "-" + file, window);
    });
    if (accepted) {
        int16_t kind = 0;
        std::string name;
        std::string address;
        (void)dialog.GetChoice(&kind, &name, &address);   // accepted means chosen
        WriteLine("connection dialog choice: " + name + " at " + address);
    }
    ReportOutcome(accepted);
    return accepted;
}

// A dial's window says when it first shows; its first drawing is kept with
// the dialogs' captures.
class ProgressDialReport final : public ProgressDialObserver {
public:
    void DialDrawn(const ACadran_Ecran& dial) override
    {
        if (dial.Window() == fLastShown)
            return;
        fLastShown = dial.Window();
        const unsigned char* title = dial.Title();
        WriteLine("progress dial shown: " + std::string(reinterpret_cast<const char*>(title + 1), title[0]) + " ("
            + std::to_string(dial.Value()) + " of " + std::to_string(dial.Total()) + ")");
        CaptureFirstDrawing("progress-dial", dial.Window());
    }

private:
    WindowPtr fLastShown = nullptr;
};
ProgressDialReport sDialReport;

// The scheduler's window layer: floating windows follow the front main
// window's kind, and a direct activation goes to the window's kind.
class ProgramWindowLayer final : public WindowLayerDelegate {
public:
    void NoteFrontWindowEvent(bool wasActivate) override { UpdateGroupedWindows(/*forget=*/wasActivate); }
    bool ActivateWindowLayer(ShellWindow window, const TbEventRecord& event) override
    {
        return WindowKindActivateCallback(&event, static_cast<WindowPtr>(window));
    }
};
ProgramWindowLayer sWindowLayer;

// Whether the log-in ran as a dialog (its refusals then show an alert).
bool sLogInDialogShown = false;

std::string PascalText(const unsigned char* text)
{
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

std::string TextOf(const VString& text)
{
    char buffer[256];
    text.ToCString(buffer, int32_t(sizeof buffer), kCharSetAnsi);
    return buffer;
}

} // namespace

DialogHostDelegate& ProgramDialogHostDelegate()
{
    return sHost;
}

WindowLayerDelegate& KindWindowLayer()
{
    return sWindowLayer;
}

CommandDialogs& ProgramCommandDialogs()
{
    return sDialogs;
}

ServerChoiceDelegate& ConnectionDialogServerChoice()
{
    return sServerChoice;
}

ProgressDialObserver& ProgressDialReporter()
{
    return sDialReport;
}

// The system services' file dialogs are the program's own; the colour and
// filtered file dialogs are the native ones (none here).
class ProgramFileDialogSet final : public VSystemDialogs {
public:
    bool Fills(Slot slot) const override
    {
        return slot == Slot::kOpenFile || slot == Slot::kSaveFile || slot == Slot::kSelectFolder;
    }
    VFile* OpenFile(VFileDialogFilter* filter, VListOf<VFile*>* list) override
    {
        WriteLine("open dialog");
        VFile* chosen = RunOpenFileDialog(filter, list);
        WriteLine(chosen != nullptr ? "chosen: " + NativePathOf(*chosen) : std::string("dialog cancelled"));
        return chosen;
    }
    VFile* SaveFile(const VString* defaultName, VFileDialogFilter* filter) override
    {
        WriteLine("save dialog");
        VFile* chosen = RunSaveFileDialog(defaultName, filter);
        WriteLine(chosen != nullptr ? "chosen: " + NativePathOf(*chosen) : std::string("dialog cancelled"));
        return chosen;
    }
    VFolder* SelectFolder(const VString* prompt) override
    {
        WriteLine("folder dialog");
        char text[1024];
        prompt->ToCString(text, int32_t(sizeof text), kCharSetMacRoman);
        const std::string path = RunSelectFolderDialog(text);
        WriteLine(!path.empty() ? "chosen: " + path : std::string("dialog cancelled"));
        return path.empty() ? nullptr : new VFolder(path.c_str(), kCharSetUTF8);
    }
};

VSystemDialogs& ProgramFileDialogs()
{
    static ProgramFileDialogSet sFileDialogs;
    return sFileDialogs;
}

AlertHooks ProgramAlertHooks()
{
    // The utility layer's alerts: the attention alert and the yes/no question.
    AlertHooks alerts{};
    alerts.askOkCancel = [](void*, const unsigned char* message, void*) {
        WriteLine("confirm: " + PascalText(message));
        const bool accepted = AskOkCancel(PascalText(message));
        ReportOutcome(accepted);
        return accepted;
    };
    alerts.showAttention = [](const unsigned char* message, void*) {
        ShowProgramAlertDialog("alert", PascalText(message));
    };
    alerts.showMessage = [](const unsigned char* message, void*) {
        WriteLine("message alert: " + PascalText(message));
        ShowMessageAlert(PascalText(message));
    };
    return alerts;
}

ConnectionDialogRunner& ConnectionDialogForm()
{
    static class : public ConnectionDialogRunner {
        bool RunModal(DBOpenDialogClient& dialog) override { return RunConnectionDialogModal(dialog, nullptr); }
        void PostQuit() override { PostQuitEvent(); }
    } runner;
    return runner;
}

DialogContextDelegate& DialogLayerContext()
{
    // The structure layer asks whether the process is inside a dialog.
    class DialogLayerFlags final : public DialogContextDelegate {
    public:
        uint8_t Flags() override { return CurrentDialogContextFlags(); }
        // The dialog layer and the scheduler count every change of the flags.
        bool ChangesCounted() override { return true; }
    };
    static DialogLayerFlags context;
    return context;
}

// A window's content as a PNG file; false when it cannot be written.
bool WriteWindowPng(const std::string& path, TbWindowRecord* window)
{
    NativeDCRef dc = TbGetPortDC(TbGetWindowPort(window));
    NativeBitmapRef bitmap = dc != nullptr ? NativeDCGetBitmap(dc) : nullptr;
    if (bitmap == nullptr)
        return false;
    const Rect content = TbGetWindowContentRect(window);
    NativeImage image;
    image.width = std::min(int32_t(content.right) - content.left, NativeBitmapWidth(bitmap));
    image.height = std::min(int32_t(content.bottom) - content.top, NativeBitmapHeight(bitmap));
    if (image.width <= 0 || image.height <= 0)
        return false;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            image.pixels.push_back(NativeBitmapGetPixel(bitmap, x, y) | 0xFF000000u);
    std::vector<uint8_t> bytes;
    if (NativeImageEncode(NativeImageFormat::kPng, image, 0, &bytes) != kNativeImageNoErr)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

void ShowProgramAlertDialog(const std::string& what, const std::string& text)
{
    WriteLine(what + ": " + text);
    ShowAttentionAlert(std::string(text));
}

// "Select Field;TABLE": the field chooser on the table's fields; the
// chosen field is reported.
bool ShowSelectFieldFromOption(const std::vector<std::string>& parts)
{
    const VStructure* structure = OpenStructure();
    int16_t table = 0;
    for (int16_t t = 1; structure != nullptr && t <= structure->CountTables() && !parts.empty(); ++t) {
        unsigned char name[32] = {};
        structure->TableName(t, name);
        if (parts.front() == std::string(reinterpret_cast<const char*>(name + 1), name[0]))
            table = t;
    }
    if (table == 0) {
        ReportLine(std::string(kSelectFieldDialogName) + " needs a table of the structure");
        return false;
    }
    const int16_t field = SelectFieldDialog(table, "Choose a field of " + parts.front(), 0);
    if (field == 0) {
        WriteLine(std::string("dialog ") + kSelectFieldDialogName + ": no field");
        return true;
    }
    unsigned char name[32] = {};
    structure->TableDef(table)->FieldName(field, name);
    WriteLine(std::string("dialog ") + kSelectFieldDialogName + ": field " + std::to_string(field) + " "
        + std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    return true;
}

// "EditEngineObject;TABLE;FIELD;FORMAT" or "EditEngineObject;=FORMULA;FORMAT":
// the expression-object dialog over an object showing that field of the
// table (by number) or that formula; the object as the dialog left it is
// reported.
bool ShowEngineObjectFromOption(const std::vector<std::string>& parts)
{
    EngineObjectSettings object;
    size_t next = 0;
    if (!parts.empty() && !parts[0].empty() && parts[0][0] == '=') {
        object.formula = parts[0].substr(1);
        next = 1;
    } else if (parts.size() >= 2) {
        object.table = int16_t(std::atoi(parts[0].c_str()));
        object.field = int16_t(std::atoi(parts[1].c_str()));
        next = 2;
    }
    if (next < parts.size())
        object.format = parts[next];
    VEngineObjectDialog dialog(&object);
    if (!dialog.OpenModal()) {
        ReportLine(std::string("no dialog form ") + kEngineObjectForm);
        return false;
    }
    const bool accepted = dialog.RunModal() != 0 && !dialog.Record()->cancelled;
    WriteLine(std::string("dialog ") + kEngineObjectForm + (accepted ? " accepted" : " cancelled") + ": table "
        + std::to_string(object.table) + " field " + std::to_string(object.field) + " formula \"" + object.formula
        + "\" format \"" + object.format + "\" numbers " + std::to_string(object.firstNumber) + " "
        + std::to_string(object.secondNumber));
    return true;
}

bool ShowDialogFromOption(const std::string& value)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t semicolon = value.find(';', start);
        parts.push_back(value.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
        if (semicolon == std::string::npos)
            break;
        start = semicolon + 1;
    }
    const std::string name = parts.front();
    parts.erase(parts.begin());
    if (name == kSelectFieldDialogName)
        return ShowSelectFieldFromOption(parts);
    if (name == kEngineObjectForm)
        return ShowEngineObjectFromOption(parts);
    if (name == kToolbarsUserForm)
        return ShowToolbarsUserFromOption(parts);
    bool opened = false;
    const bool accepted = RunNamedDialog(name, parts, &opened);
    if (!opened) {
        ReportLine("no dialog form " + name);
        return false;
    }
    WriteLine("dialog " + name + (accepted ? " accepted" : " cancelled"));
    return true;
}

bool LogInDialogCanRun()
{
    return sHost.UserCanAnswer();
}

void RunLogInDialogPass(PasswordDialogState* state)
{
    const std::string form = state->form == kLogInListForm ? state->form : std::string(kLogInForm);
    std::string name = state->form == kLogInListForm
        ? (state->selected >= 0 && size_t(state->selected) < state->listNames.size()
                  ? state->listNames[size_t(state->selected)]
                  : std::string())
        : state->userName;
    std::string password;
    sLogInDialogShown = true;
    WriteLine("log-in dialog");
    const bool accepted = RunLogInDialog(form, &name, state->nameEnterable, state->focusOnPassword, &password);
    if (!accepted) {
        WipeDialogSecret(&password);
        state->cancelled = true;
        ReportOutcome(false);
        return;
    }
    if (state->form == kLogInListForm) {
        // The list's user of the typed name (none: the log-in is refused).
        state->selected = -1;
        for (size_t i = 0; i < state->listNames.size(); ++i)
            if (state->listNames[i] == name)
                state->selected = int32_t(i);
    } else if (state->nameEnterable) {
        state->userName = name;
    }
    WipeDialogSecret(&state->password);
    state->password = password;
    WipeDialogSecret(&password);
    state->accepted = true;
    ReportOutcome(true);
}

void ShowLogInRefusedAlert()
{
    if (sLogInDialogShown)
        ShowProgramAlertDialog("alert", "The user name or password was refused. Please try again.");
}

bool DialogsCanBeAnswered()
{
    return sHost.UserCanAnswer();
}

bool BusyServerDialogWait(const unsigned char* processName, int16_t processNumber, int32_t ticks)
{
    std::string process = PascalText(processName);
    if (process.empty())
        process = "Process " + std::to_string(processNumber != 0 ? processNumber : CurrentProcessNumber());
    WriteLine("the server is busy: " + process + " waits");
    const bool cancelled = RunBusyServerDialog(process, ticks);
    if (cancelled)
        ReportOutcome(false);
    return cancelled;
}

bool ShowToolbarsUserFromOption(const std::vector<std::string>& bars)
{
    VArrayBoolean visible;
    VArrayString names;
    for (const std::string& bar : bars) {
        const bool hidden = bar.size() > 2 && bar.compare(bar.size() - 2, 2, "=0") == 0;
        VStr<255> name;
        name.FromCString((hidden ? bar.substr(0, bar.size() - 2) : bar).c_str(), kSourceAnsi);
        // The arrays grow together: one that cannot grow leaves both a bar
        // short, and the dialog lists the bars it has.
        (void)visible.AppendBoolean(!hidden, false);
        (void)names.AppendString(name, false);
    }
    const bool accepted = RunToolbarsUserDialog(visible, names);
    std::string shown;
    for (int32_t i = 1; i <= names.GetCount(); ++i) {
        if (!visible.GetBoolean(i))
            continue;
        VStr<255> name;
        names.GetText(name, nullptr, i);
        shown += (shown.empty() ? "" : ", ") + TextOf(name);
    }
    ReportLine(std::string("dialog ToolbarsUser ") + (accepted ? "accepted" : "cancelled"));
    ReportLine("toolbars checked: " + shown);
    return true;
}
