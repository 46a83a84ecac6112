// The menu of tables and fields, walked through the host's structure calls.
#include "db/engine/VEngineMenus.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineWrappers.h"
#include "framework/core/VStr.h"

#include <cstring>

namespace {

// Excluded types are written as field type + 1, so type 0 is character 1.
bool IsExcluded(const char* excludedTypes, int16_t type)
{
    // strchr also matches the terminating zero, so type -1 (character 0) would count as excluded
    // in every string; above 254, type + 1 no longer fits one byte.
    if (excludedTypes == nullptr || type < 0 || type > 254)
        return false;
    return std::strchr(excludedTypes, type + 1) != nullptr;
}

} // namespace

VMenu* VEngine::BuildTableFieldMenu(VFrame* parent, const VString& title, VFrame* owner, const char* excludedTypes,
    bool virtualNumbers) const
{
    VEngineDelegate& menus = EngineDelegate();
    if (!menus.Fills(VEngineDelegate::Slot::kTableFieldMenu))
        return nullptr;
    // Stays null until a table qualifies, so a structure without one yields null rather than an
    // empty menu.
    VMenu* root = nullptr;
    const int16_t tables = HostCountTables(virtualNumbers);
    for (int16_t table = 1; table <= tables; ++table) {
        if (!IsTableVisible(table, virtualNumbers))
            continue;
        const int16_t fields = CountFields(table, virtualNumbers);
        // Counts the fields whose type is allowed: with 5 fields of which 2 are excluded, 3
        // remain; at 0 the table gets no submenu.
        int16_t remaining = fields;
        if (excludedTypes != nullptr) {
            for (int16_t field = 1; field <= fields; ++field) {
                if (IsExcluded(excludedTypes, HostGetFieldType(table, field, virtualNumbers)))
                    --remaining;
            }
        }
        if (remaining <= 0)
            continue;
        if (root == nullptr) {
            root = menus.NewRootMenu(parent, title, owner);
            // Can only happen before the first submenu exists, so no partly built menu is left
            // behind.
            if (root == nullptr)
                return nullptr;
        }
        VStr<255> name;
        GetTableName(name, table, virtualNumbers);
        VMenu* submenu = menus.AddTableSubmenu(root, name);
        if (submenu == nullptr)
            continue;
        for (int16_t field = 1; field <= fields; ++field) {
            if (!IsFieldVisible(table, field, virtualNumbers)
                || IsExcluded(excludedTypes, HostGetFieldType(table, field, virtualNumbers)))
                continue;
            VStr<255> fieldName;
            GetFieldName(fieldName, table, field, virtualNumbers);
            // Packs both numbers into one reference: table 2, field 5 gives 131077, with the table
            // in the high 16 bits.
            menus.AddFieldItem(submenu, fieldName, int32_t(table) * 65536 + field);
        }
    }
    return root;
}
