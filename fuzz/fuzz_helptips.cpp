// Fuzz target: the structure's help tips, which come from the structure on
// the server: the tips' index ('LiHe'), a tip's text ('HEKQ'), which may
// be a string-list reference, and a field's help resource (plain or styled
// text). Whatever an index reads as, writing it and reading that again must
// give the same entries, a field's help text is never longer than its
// bytes, and nothing may be read outside the input.
#include "fuzz/FuzzSupport.h"

#include "language/runtime/HelpTips.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const std::vector<TipIndexEntry> read = ReadTipIndex(data, int32_t(size));
    if (read.size() != size / kTipIndexEntrySize && read.size() != 32767)
        std::abort();
    std::vector<uint8_t> written;
    if (WriteTipIndex(read, &written) != 0)
        std::abort();   // every entry read fits
    const std::vector<TipIndexEntry> again = ReadTipIndex(written.data(), int32_t(written.size()));
    if (again.size() != read.size())
        std::abort();
    for (size_t i = 0; i < read.size(); ++i)
        if (again[i].name != read[i].name || again[i].number != read[i].number)
            std::abort();
    // The bytes as a tip's text.
    unsigned char text[256];
    text[0] = uint8_t(size > 255 ? 255 : size);
    if (text[0] != 0)
        std::memcpy(text + 1, data, text[0]);
    int16_t list = 0, item = 0;
    if (ParseTipListRef(text, &list, &item) && (list < 0 || item < 0 || text[1] != ':'))
        std::abort();
    // The bytes as a field's help resource.
    if (ReadHelpResourceText(data, size).size() > size)
        std::abort();
    return 0;
}
