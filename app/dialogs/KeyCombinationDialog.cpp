/*
 * Lets the user press a key combination: the dialog starts from the caller's current one, each key
 * replaces it and is redrawn as text made by the caller's function, and the caller's value changes
 * only if Run returns non-zero.
 */
#include "app/dialogs/KeyCombinationDialog.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogLayer.h"

#include <cstring>

namespace {

constexpr const char* kClearButton = "bClear";

class KeyCombinationDialog final : public ADialKQ, private DialogEventHandler {
public:
    KeyCombinationDialog(KeyPress taken, const std::function<std::string(const KeyPress&)>& describe)
        : ADialKQ(kKeyCombinationForm), fTaken(taken), fDescribe(describe)
    {
    }
    const KeyPress& Taken() const { return fTaken; }

protected:
    void AfterOpen() override
    {
        Record()->handler = this;
        Show();
    }
    int32_t OnItemHit(const unsigned char* name, bool, bool*) override
    {
        // The name is length-prefixed: for "bClear" name[0] must be 6 and the characters start at
        // name + 1. Comparing lengths first keeps longer names with the same beginning from
        // matching.
        if (name[0] == std::strlen(kClearButton) && std::memcmp(name + 1, kClearButton, name[0]) == 0) {
            fTaken = KeyPress();
            Show();
        }
        return 1;
    }

private:
    // Every key goes to the combination and no further.
    bool DialogKey(DialogRecord*, uint8_t character, uint8_t keyCode, uint16_t modifiers) override
    {
        fTaken = KeyPress{character, keyCode, modifiers};
        Show();
        return true;
    }

    void Show()
    {
        DialogRecord* record = Record();
        if (record == nullptr)
            return;
        SetDialogText(record, kKeyCombinationText, fDescribe(fTaken));
        RedrawDialog(record);
    }

    KeyPress fTaken;
    // Held by reference, not copied, so the caller's function must outlive the dialog.
    const std::function<std::string(const KeyPress&)>& fDescribe;
};

} // namespace

bool AskKeyCombination(KeyPress* k, const std::function<std::string(const KeyPress&)>& describe)
{
    KeyCombinationDialog dialog(*k, describe);
    if (dialog.Run() == 0)
        return false;
    *k = dialog.Taken();
    return true;
}
