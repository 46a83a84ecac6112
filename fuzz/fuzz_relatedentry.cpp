// Fuzz target: the text a user enters into a field that starts a relation,
// as the related-record search handles it before searching and drawing.
// The input is a flags byte (bit 0: a non-Roman script), a width byte (in
// units of 4 pixels) and the entered text (at most 255 bytes). Completing
// the text with the wildcard never makes it longer than 80 characters
// unless it was already, and never by more than one; the fitted text never
// holds more than 255 characters and ends with "..." whenever it is cut.
#include "fuzz/FuzzSupport.h"

#include "db/RelatedLookup.h"

#include "framework/core/DoubleByteScript.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    DoubleByteScriptFlag = int16_t(data[0] & 1);
    SetSearchWildcardChar((data[0] & 2) != 0 ? '*' : '@');
    const int16_t width = int16_t(data[1] * 4);
    const size_t length = std::min<size_t>(size - 2, 255);
    unsigned char text[256] = {};
    text[0] = uint8_t(length);
    std::memcpy(text + 1, data + 2, length);

    unsigned char completed[256];
    std::memcpy(completed, text, sizeof completed);
    const bool wasCompleted = CompleteWithWildcard(completed);
    if (wasCompleted && length == 0)
        std::abort();
    if (!wasCompleted && completed[0] != text[0])
        std::abort();
    if (completed[0] < text[0] || completed[0] > text[0] + 1)
        std::abort();
    if (completed[0] > text[0] && completed[0] > 80)
        std::abort();
    if (std::memcmp(completed + 1, text + 1, length) != 0)
        std::abort();

    unsigned char fitted[256];
    FitTextToWidth(text, width, fitted);
    if (fitted[0] != 0 && std::memcmp(fitted + 1, text + 1, fitted[0]) != 0
        && !(fitted[0] >= 3 && std::memcmp(fitted + fitted[0] - 2, "...", 3) == 0))
        std::abort();
    DoubleByteScriptFlag = 0;
    SetSearchWildcardChar('@');
    return 0;
}
