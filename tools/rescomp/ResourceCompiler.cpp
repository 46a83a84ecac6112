/*
 * Writes a list of parsed resources to a fresh resource file through the toolbox calls. The whole
 * list is checked for repeated type and id pairs before the old file is removed, so a list refused
 * for that leaves the old file untouched. After that, each resource is copied into a handle and
 * added to the open file, and a failure on the way closes the file before returning.
 */
#include "tools/rescomp/ResourceCompiler.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

bool WriteResourceFile(const std::string& path, const std::vector<SourceResource>& resources,
    std::string& error)
{
    std::set<std::pair<uint32_t, int16_t>> seen;
    for (const SourceResource& r : resources) {
        if (!seen.insert({r.type, r.id}).second) {
            error = r.where + ": a resource of this type and id is already defined";
            return false;
        }
    }
    std::remove(path.c_str());
    TbCreateResFile(path.c_str());
    if (TbResError() != kTbNoErr) {
        error = "cannot create " + path;
        return false;
    }
    int16_t ref = TbOpenResFile(path.c_str());
    if (ref < 0) {
        error = "cannot open " + path;
        return false;
    }
    for (const SourceResource& r : resources) {
        Handle h = TbNewHandle(int32_t(r.data.size()));
        if (h == nullptr) {
            error = "out of memory";
            TbCloseResFile(ref);
            return false;
        }
        if (!r.data.empty())
            std::memcpy(*h, r.data.data(), r.data.size());
        // The layer keeps string-list counts in host order in memory.
        if (r.type == FourCC("STR#") && r.data.size() >= 2) {
            // The parser stored the count high byte first, so bytes 1 and 44 read as 300, which
            // goes back in the machine's own order.
            int16_t count = int16_t((r.data[0] << 8) | r.data[1]);
            std::memcpy(*h, &count, 2);
        }
        unsigned char name[256];
        // ParseResourceSource refuses names over 255 bytes, which keeps them within the length
        // byte and this buffer.
        name[0] = uint8_t(r.name.size());
        std::memcpy(name + 1, r.name.data(), r.name.size());
        TbAddResource(h, r.type, r.id, r.name.empty() ? nullptr : name);
        if (TbResError() != kTbNoErr) {
            error = r.where + ": cannot add the resource";
            TbCloseResFile(ref);
            return false;
        }
    }
    TbCloseResFile(ref);
    if (TbResError() != kTbNoErr) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
