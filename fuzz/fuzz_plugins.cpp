// Fuzz target: what a plug-in's resources and the structure's plug-in
// reference list say. The first byte chooses the reader: 0 a command-list
// item (the rest, cut to 255 bytes, as its text), 1 the theme resources
// (the next byte is the length of 'FON#', the remaining bytes 'THM#'), 2 the
// reference list 'CPEL', 3 a command list 'STR#' (every item read). Nothing may crash; a parsed item keeps its limits.
#include "fuzz/FuzzSupport.h"

#include "plugins/PluginCommands.h"
#include "plugins/Plugins.h"

#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    switch (data[0] % 4) {
    case 0: {
        unsigned char text[256];
        text[0] = uint8_t(restSize < 255 ? restSize : 255);
        std::memcpy(text + 1, rest, text[0]);
        PluginCommandEntry entry{};
        (void)ParsePluginCommandItem(text, &entry);   // only a crash or a leak counts
        if (entry.parameterCount > kPluginCommandMaxParameters || entry.name[0] > 30)
            std::abort();
        AddPluginCommand(1, 0, 1, text);
        BuildPluginCommandLists(0);
        ReleasePluginCommands();
        break;
    }
    case 1: {
        if (restSize < 1)
            return 0;
        const size_t fonLength = rest[0] < restSize - 1 ? rest[0] : restSize - 1;
        Handle themes = nullptr;
        const int16_t count = BuildThemeLists(rest + 1, int32_t(fonLength), rest + 1 + fonLength,
            int32_t(restSize - 1 - fonLength), 100, &themes);
        if (count < 0 || (count > 0) != (themes != nullptr))
            std::abort();
        DisposeThemeLists(themes, count);
        break;
    }
    case 3: {
        unsigned char item[256];
        for (int16_t i = 0; i <= 300; ++i) {
            StringListItem(rest, int32_t(restSize), i, item);
            if (item[0] != 0 && size_t(item[0]) >= restSize)
                std::abort();
        }
        break;
    }
    default:
        if (ReadPluginReferences(rest, int32_t(restSize)) && int64_t(CountPluginReferences()) * 64 > int64_t(restSize))
            std::abort();
        for (int16_t i = 0; i <= CountPluginReferences() + 1; ++i)
            (void)PluginReferenceFile(i);   // only a crash or a leak counts
        MarkPluginReference(reinterpret_cast<const unsigned char*>("\x04Test"), 3);
        (void)ReadPluginReferences(nullptr, 0);   // only a crash or a leak counts
        break;
    }
    return 0;
}
