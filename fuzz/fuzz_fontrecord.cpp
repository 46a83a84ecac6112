// Fuzz target: the structure's font record ('xfon' 0, outside bytes: the
// server sends it) as the Database Properties read it. A record shorter
// than its five words leaves the settings as they were; a record read is
// written back whole (30 bytes, the sixth word 1) and reads the same, or
// is refused with a reason when a size does not fit.
#include "fuzz/FuzzSupport.h"

#include "app/shell/PreferencePages.h"

#include <cstdlib>

namespace {

bool SameFonts(const FontSettings& a, const FontSettings& b)
{
    return a.font == b.font && a.regularSize == b.regularSize && a.largeSize == b.largeSize
        && a.secondFont == b.secondFont && a.secondSize == b.secondSize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    FontSettings fonts;
    const bool read = DecodeFontRecord(data, size, &fonts);
    if (read != (size >= 10))
        std::abort();
    if (!read && !SameFonts(fonts, FontSettings()))
        std::abort();
    const std::vector<uint8_t> written = EncodeFontRecord(fonts);
    if (written.size() != size_t(kFontRecordSize) || written[10] != 1 || written[11] != 0)
        std::abort();
    FontSettings again;
    if (!DecodeFontRecord(written.data(), written.size(), &again) || !SameFonts(again, fonts))
        std::abort();
    return 0;
}
