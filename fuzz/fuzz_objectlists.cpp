// Fuzz target: the resources the design environment's name lists are
// built from: the picture library's directory ('PIC#' 128, from the
// structure on the server), the language's command-number lists and theme
// records ('TR2#') and the keyword lists ('KQK#'). Every reader takes the
// same bytes; nothing may be read outside them, and what each keeps must
// fit in them.
#include "fuzz/FuzzSupport.h"

#include "language/runtime/ObjectsLists.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const auto length = int32_t(size);
    const std::vector<PictureLibraryEntry> pictures = ReadPictureLibrary(data, length);
    if (pictures.size() * size_t(kPictureLibraryEntrySize) > size)
        std::abort();
    for (const PictureLibraryEntry& picture : pictures)
        if (picture.name.size() > 31)
            std::abort();
    if (ReadNumberList(data, length).size() * 2 + (size >= 2 ? 2 : 0) > size)
        std::abort();
    size_t recordBytes = 0;
    for (const std::vector<int16_t>& record : ReadNumberRecords(data, length))
        recordBytes += 2 + record.size() * 2;
    if (recordBytes > size)
        std::abort();
    size_t stringBytes = 0;
    for (const std::string& entry : ReadStringList(data, length)) {
        stringBytes += 1 + entry.size();
        std::string text;
        int32_t icon = 0;
        SplitKeyword(entry, &text, &icon);
        if (text.size() > entry.size() || (icon != 150 && icon != 151 && icon != 152 && icon != 159))
            std::abort();
    }
    if (stringBytes + (size >= 2 ? 2 : 0) > size)
        std::abort();
    return 0;
}
