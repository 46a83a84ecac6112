// Fuzz target: the structure resources the database opening reads from the
// server beyond the structure itself, and the method statements of a
// structure's description. The first byte chooses the reader: 0 the method
// table, 1 the menu-bar list, 2 the relation marks over table definitions
// (the rest cut into definitions, each a 16-bit length and its bytes),
// 3 the methods and access statements of a description. Each reader keeps
// to the bytes it was given; what it reads must be consistent with them.
#include "fuzz/FuzzSupport.h"

#include "db/session/DatabaseOpening.h"
#include "tools/kqstructure/StructureTextMethods.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        FuzzInitFramework();
        return true;
    }();
    (void)ready;
    if (size == 0 || size > 65536)
        return 0;
    const uint8_t* bytes = data + 1;
    const int32_t length = int32_t(size - 1);
    switch (data[0] & 3) {
    case 0: {
        std::vector<DatabaseMethod> methods;
        if (ReadMethodTable(bytes, length, &methods) != 0
            || methods.size() != size_t(length / kMethodEntryBytes))
            std::abort();
        for (const DatabaseMethod& method : methods)
            if (method.name[0] > 31)
                std::abort();
        break;
    }
    case 1: {
        std::vector<int16_t> ids;
        const int16_t err = ReadMenuBarList(bytes, length, &ids);
        if (err == 0 && 2 + 2 * int32_t(ids.size()) > length)
            std::abort();
        if (err != 0 && !ids.empty())
            std::abort();
        break;
    }
    case 2: {
        std::vector<std::vector<uint8_t>> definitions;
        int32_t at = 0;
        while (at + 2 <= length && definitions.size() < 64) {
            uint16_t n;
            std::memcpy(&n, bytes + at, 2);
            at += 2;
            const int32_t take = std::min<int32_t>(n, length - at);
            definitions.emplace_back(bytes + at, bytes + at + take);
            at += take;
        }
        std::vector<size_t> sizes;
        for (const auto& d : definitions)
            sizes.push_back(d.size());
        MarkRelations(definitions);
        for (size_t i = 0; i < definitions.size(); ++i)
            if (definitions[i].size() != sizes[i])
                std::abort();
        break;
    }
    default: {
        StructureMethodsDescription description;
        std::string error;
        const std::string text(reinterpret_cast<const char*>(bytes), size_t(length));
        if (ParseStructureMethods(text, &description, &error) == 0) {
            for (const MethodDescription& method : description.methods)
                if (method.name.empty() || method.name.size() > 31)
                    std::abort();
            for (const WebSettingDescription& setting : description.webSettings)
                if (setting.type.size() != 4)
                    std::abort();
        } else if (error.rfind("line ", 0) != 0) {
            std::abort();
        }
        break;
    }
    }
    return 0;
}
