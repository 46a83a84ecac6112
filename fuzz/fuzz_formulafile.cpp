// Fuzz target: formula files, which users bring from other machines. The
// reader reads nothing outside the input and refuses with a reason; what
// it takes, written and read again, is the same text.
#include "user/FormulaFiles.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::string text;
    std::string reason;
    if (!ReadFormulaFileBytes(data, size, &text, &reason)) {
        if (reason.empty())
            std::abort();
        return 0;
    }
    std::vector<uint8_t> written;
    if (!WriteFormulaFileBytes(text, &written, &reason))
        std::abort();
    std::string again;
    if (!ReadFormulaFileBytes(written.data(), written.size(), &again, &reason) || again != text)
        std::abort();
    return 0;
}
