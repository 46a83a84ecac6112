// Fuzz target: the navigation keys of a toolbox text-edit record. The
// first byte is the length of the text that follows (its bytes taken as
// they come: returns break its lines); the rest are pairs of a key's
// character and a modifier byte (bit 0 Shift, bit 1 the command key). The
// selection must stay in order inside the text after every key.
#include "forms/runtime/TextEditKeys.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTextEdit.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const size_t length = std::min<size_t>(data[0], size - 1);
    TbTextEditHandle te = TbTextEditNew(Rect{0, 0, 120, 160}, Rect{0, 0, 120, 160}, 0, nullptr);
    if (te == nullptr)
        return 0;
    if (TbTextEditSetText(data + 1, int32_t(length), te.get()) != 0)
        return 0;
    TbTextEditCalText(te.get());
    ForgetTextEditKeyAnchor();
    for (size_t i = 1 + length; i + 1 < size; i += 2) {
        uint16_t modifiers = 0;
        if ((data[i + 1] & 1) != 0)
            modifiers |= kTbShiftKeyModifier;
        if ((data[i + 1] & 2) != 0)
            modifiers |= kTbCommandKeyModifier;
        HandleTextEditKey(data[i], modifiers, te.get());
        if (te->selStart < 0 || te->selStart > te->selEnd || te->selEnd > te->teLength)
            std::abort();
    }
    ForgetTextEditKeyAnchor();
    return 0;
}
