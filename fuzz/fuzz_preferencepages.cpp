// Fuzz target: the items of the Database Properties' page list (string list
// 412 of the program's resource files, outside text an extension file may
// replace), one item a line. Every page row has a page above 0, a group
// shows the page of its first page row (0 without one), the user mode never
// lists more than the design mode, and the page the dialog opens at is one
// of its own.
#include "fuzz/FuzzSupport.h"

#include "app/shell/DatabaseProperties.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::vector<std::string> items(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            items.emplace_back();
        else if (items.back().size() < 255)
            items.back().push_back(char(data[i]));
    }
    const std::vector<PreferencePageRow> user = BuildPreferencePageList(items, false);
    const std::vector<PreferencePageRow> design = BuildPreferencePageList(items, true);
    if (user.size() > design.size() || design.size() > items.size())
        std::abort();
    for (const auto* rows : {&user, &design}) {
        for (size_t i = 0; i < rows->size(); ++i) {
            const PreferencePageRow& row = (*rows)[i];
            if (!row.group && row.page <= 0)
                std::abort();
            if (row.group) {
                const bool child = i + 1 < rows->size() && !(*rows)[i + 1].group;
                if (row.page != (child ? (*rows)[i + 1].page : 0))
                    std::abort();
            }
        }
        for (const int16_t asked : {int16_t(0), int16_t(7), int16_t(size % 20)}) {
            const int16_t page = ListedPreferencePage(*rows, asked);
            if (page < kGeneralPage || page > kPropertiesPageCount)
                std::abort();
        }
    }
    return 0;
}
