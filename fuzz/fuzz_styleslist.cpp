// Fuzz target: the structure's styles list ('STKQ' 0, outside bytes: the
// server sends it) as the Database Properties read it. Reading never goes
// past the list, names and definition lines stay within their fields, and
// a list read whole is written back to the same bytes' entries.
#include "fuzz/FuzzSupport.h"

#include "app/shell/DatabaseProperties.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    std::vector<PropertyStyle> styles;
    const bool whole = ParseStylesList(std::vector<uint8_t>(data, data + size), &styles);
    for (const PropertyStyle& style : styles)
        if (int32_t(style.name.size()) > kStyleNameMax || int32_t(style.definition.size()) > kStyleDefinitionMax)
            std::abort();
    const std::vector<uint8_t> written = BuildStylesList(styles);
    std::vector<PropertyStyle> again;
    if (!ParseStylesList(written, &again) || again.size() != styles.size())
        std::abort();
    for (size_t i = 0; i < styles.size(); ++i)
        if (again[i].name != styles[i].name || again[i].definition != styles[i].definition)
            std::abort();
    (void)whole;   // a short list is read as far as it goes: either answer is fine
    return 0;
}
