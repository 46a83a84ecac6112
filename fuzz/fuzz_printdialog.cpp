// Fuzz target: the numbers typed into the print job and page setup
// dialogs (copies, destination, orientation, scale). The input is the typed
// text. An accepted text must be a decimal number that prints back as the
// same value; a refused one leaves the value as it was.
#include "fuzz/FuzzSupport.h"

#include "app/dialogs/PrintDialogs.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t value = 12345;
    if (ReadPrintDialogNumber(text, &value)) {
        const int64_t back = std::strtoll(text.c_str(), nullptr, 10);
        if (back != value)
            std::abort();
    } else if (value != 12345) {
        std::abort();
    }
    return 0;
}
