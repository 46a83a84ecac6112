// The print job and page setup dialogs.
#include "app/dialogs/PrintDialogs.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogLayer.h"

#include <cstdint>
#include <string>

const char* const kPrintJobForm = "PrintJob";
const char* const kPageSetupForm = "PageSetup";

namespace {

// Every object that ends the dialog accepts it, except Cancel.
class PrintDialog : public ADialKQ {
public:
    using ADialKQ::ADialKQ;

protected:
    int32_t OnItemHit(const unsigned char*, bool, bool*) override { return 1; }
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

bool RunPrintJobDialog(int32_t* copies, int32_t* destination, std::string* fileName)
{
    PrintDialog dialog(kPrintJobForm);
    DialogRecord* preset = dialog.Record();
    if (preset == nullptr)
        return false;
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
