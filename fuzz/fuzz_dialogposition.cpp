// Fuzz target: the place a modeless dialog's window was left, as the
// preferences file keeps it (8 bytes). A place is taken only from exactly
// 8 bytes that make a rectangle, not empty, within the coordinates a
// window may have; anything else leaves the place untouched.
#include "app/dialogs/DialogByName.h"

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Rect place{1, 2, 3, 4};
    const bool taken = DecodeDialogPosition(data, size, &place);
    if (!taken && (place.top != 1 || place.left != 2 || place.bottom != 3 || place.right != 4))
        std::abort();
    if (taken && (size != 8 || place.right <= place.left || place.bottom <= place.top || place.left < -32000
            || place.right > 32000 || place.top < -32000 || place.bottom > 32000))
        std::abort();
    return 0;
}
