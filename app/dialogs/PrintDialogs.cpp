// The print job and page setup dialogs.
#include "app/dialogs/PrintDialogs.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogLayer.h"

#include "language/runtime/VKQVariables.h"
#include "framework/util/ValueCell.h"
#include "structure/FormObjects.h"

#include <cstdint>
#include <cstring>
#include <string>

const char* const kPrintJobForm = "PrintJob";
const char* const kPageSetupForm = "PageSetup";

namespace {

// The print preview's check box of the print job dialog.
const char* const kPreviewBox = "vPreview";

// Every object that ends the dialog accepts it, except Cancel.
class PrintDialog : public ADialKQ {
public:
    using ADialKQ::ADialKQ;

protected:
    int32_t OnItemHit(const unsigned char*, bool, bool*) override { return 1; }
};

// The check box's variable as a number (0 or 1), as the form draws it.
void SetFlag(DialogRecord* record, bool on)
{
    if (record == nullptr || record->variables == nullptr)
        return;
    unsigned char variable[32];
    variable[0] = uint8_t(std::strlen(kPreviewBox));
    std::memcpy(variable + 1, kPreviewBox, variable[0]);
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, on ? 1 : 0);
    ValueCell old;
    ResetCell(&old);
    const bool had = record->variables->GetValue(variable, &old);
    // A number owns no block: a set short of memory keeps the old value.
    if (record->variables->SetValue(variable, &cell) && had)
        ClearValue(&old);
}

bool GetFlag(DialogRecord* record)
{
    if (record == nullptr || record->variables == nullptr)
        return false;
    unsigned char variable[32];
    variable[0] = uint8_t(std::strlen(kPreviewBox));
    std::memcpy(variable + 1, kPreviewBox, variable[0]);
    ValueCell cell;
    ResetCell(&cell);
    if (!record->variables->GetValue(variable, &cell))
        return false;
    const uint8_t type = CellType(&cell);
    return type == kCellLongint ? CellLong(&cell, kCellValueOffset) != 0
        : type == kCellReal     ? CellReal(&cell, kCellValueOffset) != 0
                                : false;
}

// A click on the preview box (installed only while it shows) turns it over
// and redraws the dialog, which stays open.
class PreviewBoxClicks : public DialogEventHandler {
public:
    bool DialogClick(DialogRecord* record, int16_t h, int16_t v, uint16_t) override
    {
        const FormObject* box = FindDialogObject(record, kPreviewBox);
        if (box == nullptr)
            return false;
        const Rect& r = box->bounds;
        if (h < r.left || h >= r.right || v < r.top || v >= r.bottom)
            return false;
        SetFlag(record, !GetFlag(record));
        RedrawDialog(record);
        return true;
    }
};

} // namespace

bool ReadPrintDialogNumber(const std::string& text, int32_t* value)
{
    size_t i = text.size() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size() || text.size() > 12)
        return false;
    int64_t number = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        number = -number;
    if (number < INT32_MIN || number > INT32_MAX)
        return false;
    *value = int32_t(number);
    return true;
}

bool RunPrintJobDialog(int32_t* copies, int32_t* destination, std::string* fileName, bool* preview)
{
    PrintDialog dialog(kPrintJobForm);
    DialogRecord* preset = dialog.Record();
    if (preset == nullptr)
        return false;
    // The form without the box shows the dialog unchanged.
    (void)ShowDialogObjects(preset, kPreviewBox, /*byObjectName=*/false, preview != nullptr);
    PreviewBoxClicks clicks;
    if (preview != nullptr) {
        SetFlag(preset, *preview);
        preset->handler = &clicks;
    }
    SetDialogText(preset, "vCopies", std::to_string(*copies));
    SetDialogText(preset, "vPrintDest", std::to_string(*destination));
    SetDialogText(preset, "vPrintFile", *fileName);
    if (dialog.Run() == 0)
        return false;
    // A field that is not a number keeps the setting.
    (void)ReadPrintDialogNumber(GetDialogText(dialog.Record(), "vCopies"), copies);
    // A field that is not a number keeps the setting.
    (void)ReadPrintDialogNumber(GetDialogText(dialog.Record(), "vPrintDest"), destination);
    *fileName = GetDialogText(dialog.Record(), "vPrintFile");
    if (preview != nullptr)
        *preview = GetFlag(dialog.Record());
    return true;
}

bool RunPageSetupDialog(std::string* paperName, int32_t* orientation, int32_t* scale)
{
    PrintDialog dialog(kPageSetupForm);
    DialogRecord* preset = dialog.Record();
    if (preset == nullptr)
        return false;
    SetDialogText(preset, "vPaper", *paperName);
    SetDialogText(preset, "vOrient", std::to_string(*orientation));
    SetDialogText(preset, "vScale", std::to_string(*scale));
    if (dialog.Run() == 0)
        return false;
    *paperName = GetDialogText(dialog.Record(), "vPaper");
    // A field that is not a number keeps the setting.
    (void)ReadPrintDialogNumber(GetDialogText(dialog.Record(), "vOrient"), orientation);
    // A field that is not a number keeps the setting.
    (void)ReadPrintDialogNumber(GetDialogText(dialog.Record(), "vScale"), scale);
    return true;
}
