// Dialog variables filled and read the way several dialogs repeat.
#include "app/dialogs/DialogVariableHelpers.h"

#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"
#include "framework/util/WindowMenuHelpers.h"
#include "language/runtime/VKQVariables.h"

#include <algorithm>
#include <vector>

void FillFontSizeList(DialogRecord* record, const std::string& name, int16_t size)
{
    std::vector<std::string> texts;
    int16_t current = 0;
    for (const int16_t listed : kFontSizeList) {
        texts.push_back(std::to_string(listed));
        // The count after the push is the element's number from 1: a match on the third size gives
        // 3, and no match leaves 0.
        if (listed == size)
            current = int16_t(texts.size());
    }
    FillDialogArray(record, name, texts);
    // Selected after the filling, because the number counts the new elements.
    SetDialogArraySelection(record, name, current);
}

uint16_t GetDialogNumberFromText(DialogRecord* record, const std::string& name)
{
    const std::string text = GetDialogText(record, name);
    // The length byte limits the text to 255 characters; digits beyond them do not count.
    unsigned char pascal[256] = {uint8_t(std::min<size_t>(text.size(), 255))};
    std::copy(text.begin(), text.begin() + pascal[0], pascal + 1);
    return NumberFromDigitsText(pascal);
}

int32_t IndexOfTextInArrayVar(DialogRecord* record, const std::string& name, const std::string& text)
{
    const int32_t found = FindDialogArrayText(record, name, text, 1);
    // Any result that is not positive becomes 0, so callers have one value to test for.
    return found > 0 ? found : 0;
}

bool StoreTextInVariable(DialogRecord* record, const std::string& name, const std::string& text)
{
    if (record == nullptr || record->variables == nullptr)
        return false;
    // Elements count from 1, so anything lower means that no element is current.
    const int16_t current = DialogArraySelection(record, name);
    if (current < 1)
        return false;
    SetDialogArrayElementText(record, name, current, text);
    // The form has nothing new to look at: the change mark goes.
    unsigned char pascal[32] = {uint8_t(std::min<size_t>(name.size(), 31))};
    std::copy(name.begin(), name.begin() + pascal[0], pascal + 1);
    // Done after the store, so a mark set by it goes too. The other flags stay: 0x4003 becomes
    // 0x0003.
    if (VariableRecord variable = record->variables->FindVariable(pascal); variable != nullptr)
        SetVariableRecordFlags(variable, uint16_t(VariableRecordFlags(variable) & ~kVariableChangeMark));
    return true;
}
