// Fuzz target: the toolbox layer's resource-file reader. The input is a
// resource file on disk; it is opened as the program opens its own, every
// type and resource is walked (information, attributes, data), a string list
// is read, and a file that opened is written back and must open again with
// the same resources: no damaged file may crash the reader, and nothing read
// may be lost by a write.
#include "fuzz/FuzzSupport.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Resource = std::tuple<uint32_t, int16_t, std::string, std::string>;

// Every resource of the current file: type, id, name, data.
std::vector<Resource> WalkCurrentFile()
{
    std::vector<Resource> all;
    int16_t types = TbCount1Types();
    for (int16_t t = 1; t <= types; ++t) {
        uint32_t type = TbGet1IndexedType(t);
        int16_t count = TbCount1Resources(type);
        for (int16_t i = 1; i <= count; ++i) {
            Handle h = TbGet1IndexedResource(type, i);
            if (h == nullptr)
                continue;
            int16_t id = 0;
            uint32_t gotType = 0;
            unsigned char name[256] = {};
            TbGetResInfo(h, &id, &gotType, name);
            (void)TbGetResAttrs(h);   // only a crash or a leak counts
            (void)TbGetResourceSizeOnDisk(h);   // only a crash or a leak counts
            TbLoadResource(h);
            std::string data;
            if (*h != nullptr)
                data.assign(*h, size_t(TbGetHandleSize(h)));
            all.emplace_back(gotType, id, std::string(reinterpret_cast<char*>(name + 1), name[0]), data);
            // The lookups by id and by name find a resource again.
            (void)TbGet1Resource(type, id);
            if (name[0] != 0)
                (void)TbGet1NamedResource(type, name);   // only a crash or a leak counts
        }
        (void)TbUnique1ID(type);   // only a crash or a leak counts
    }
    unsigned char item[256];
    TbGetIndString(item, 128, 1);
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static const std::string path = FuzzScratchPath("input.rsrc");
    if (!FuzzWriteFile(path, data, size))
        return 0;
    int16_t ref = TbOpenResFile(path.c_str());
    if (ref == -1)
        return 0;
    std::vector<Resource> before = WalkCurrentFile();

    // Written back whole: the first resource is marked changed so that the
    // close rewrites the file from what was read.
    int16_t types = TbCount1Types();
    if (types > 0) {
        Handle first = TbGet1IndexedResource(TbGet1IndexedType(1), 1);
        if (first != nullptr)
            TbChangedResource(first);
    }
    TbCloseResFile(ref);
    if (TbResError() != kTbNoErr)
        return 0;
    ref = TbOpenResFile(path.c_str());
    if (ref == -1) {
        std::fprintf(stderr, "a resource file written from a file that opened does not open (%d)\n",
            TbResError());
        std::abort();
    }
    std::vector<Resource> after = WalkCurrentFile();
    TbCloseResFile(ref);
    if (after != before) {
        std::fprintf(stderr, "resources changed by writing the file back: %zu before, %zu after\n",
            before.size(), after.size());
        std::abort();
    }
    return 0;
}
