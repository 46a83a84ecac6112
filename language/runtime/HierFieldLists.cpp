// Field lists of tables.
#include "language/runtime/HierFieldLists.h"

#include "db/TableTitles.h"

#include "structure/OpenStructure.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>

namespace hier {

namespace {

// Turns a table definition into a tree of list items. BuildFieldList asks BuildFieldItemChain for
// the chain; that takes the fields from FieldsInOrder, drops invisible and excluded ones, and
// calls itself for subtables and related tables. The FieldListBuild handed down through the
// recursion remembers what is already listed and ends relation loops. Items are appended through a
// temporary list record and then detached from it, so they belong to the caller's list. Row height
// comes last, from the tallest type picture.
constexpr uint32_t kPictureType = 0x50494354;   // 'PICT'
constexpr uint8_t kFieldBold = 0x80;
constexpr uint8_t kStyleBold = 1;
constexpr uint8_t kStyleItalic = 2;

bool TypeExcluded(const char* excluded, uint8_t type)
{
    // The characters hold type + 1 so that type 0 can be excluded (as character 1) without ending
    // the string. Type 255 wraps to 0 and so matches nothing.
    if (excluded == nullptr)
        return false;
    for (const char* c = excluded; *c != 0; ++c)
        if (uint8_t(*c) == uint8_t(type + 1))
            return true;
    return false;
}

// The tallest field-type picture the structure holds (0: none).
int16_t TallestTypePicture()
{
    int16_t tallest = 0;
    for (int32_t id = kFieldTypeIconBase; id < kFieldTypeIconBase + kFieldTypeIconCount; ++id) {
        Handle picture = TbGetResource(kPictureType, int16_t(id));
        // A picture needs its size word and the four words of its frame, ten bytes, before the
        // reads below are in range.
        if (picture == nullptr || *picture == nullptr || TbGetHandleSize(picture) < 10)
            continue;
        const auto* bytes = reinterpret_cast<const uint8_t*>(*picture);
        // The frame's top and bottom, big-endian words at 2 and 6.
        const int16_t top = int16_t(uint16_t(bytes[2] << 8 | bytes[3]));
        const int16_t bottom = int16_t(uint16_t(bytes[6] << 8 | bytes[7]));
        // A frame with its bottom above its top counts as 0, and the limit of 1000 keeps the later
        // tallest + 3 within 16 bits.
        tallest = std::max<int16_t>(tallest, int16_t(std::clamp<int32_t>(bottom - top, 0, 1000)));
    }
    return tallest;
}

// The table's fields in the order to list them, with their names.
struct ListedField {
    int16_t field;
    unsigned char name[32];
};

std::vector<ListedField> FieldsInOrder(const VTableDef* table, const FieldListOptions& options)
{
    std::vector<ListedField> fields;
    if (options.customOrder) {
        const TitleEntry* entry = FindTableEntry(table, options.whichCache);
        // A count of -1 falls through to the definition's own order, whereas a count of 0 returns
        // an empty list.
        if (entry != nullptr && EntryFieldTitleCount(entry) != -1) {
            for (int16_t i = 0; i < EntryFieldTitleCount(entry); ++i) {
                ListedField listed{};
                // A title for a field the table does not have is dropped, since the caller looks
                // up type and flags by this number.
                if (EntryFieldTitleAt(entry, i, listed.name, &listed.field) && table->IsValidField(listed.field))
                    fields.push_back(listed);
            }
            return fields;
        }
        // A cache that orders tables lists only the tables it holds.
        if (entry == nullptr && CountTitleEntries(options.whichCache) > 0 && table->TableNumber() != 0)
            return fields;
    }
    // A subtable that the cache does not hold also gets here, because its table number is 0.
    for (int16_t field = 1; field <= table->CountFields(); ++field) {
        ListedField listed{};
        listed.field = field;
        table->FieldName(field, listed.name);
        fields.push_back(listed);
    }
    return fields;
}

} // namespace

HListItem* BuildFieldItemChain(const VTableDef* table, const FieldListOptions& options, FieldListBuild* build)
{
    if (table == nullptr)
        return nullptr;
    const int16_t number = table->TableNumber();
    // Tables are recognised by number. Subtables share the number 0, so they are recognised by the
    // address of their definition.
    if (number != 0) {
        if (std::find(build->tables.begin(), build->tables.end(), number) != build->tables.end())
            return nullptr;
        build->tables.push_back(number);
    } else {
        if (std::find(build->subtables.begin(), build->subtables.end(), table) != build->subtables.end())
            return nullptr;
        build->subtables.push_back(table);
    }

    HListRecord temporary;
    // The appends below need an initialised record for its text limit; 31 is what a name of 32
    // bytes holds after its length byte.
    HListInit(&temporary, 0, 31);
    const VStructure* structure = OpenStructure();
    for (const ListedField& listed : FieldsInOrder(table, options)) {
        const int16_t field = listed.field;
        const uint8_t type = table->FieldType(field);
        const uint8_t flags = table->FieldFlags(field);
        const bool subtable = type == kFieldSubtable;
        if (subtable ? table->IsSubtableInvisible(field) : (flags & kFieldInvisible) != 0)
            continue;
        if (TypeExcluded(options.excludedTypes, type))
            continue;
        HListItem* children = nullptr;
        if (subtable) {
            if (options.withSubtables)
                children = BuildFieldItemChain(table->Subtable(field), options, build);
        } else if (options.withRelated && type != kFieldTypeNotFollowedA && type != kFieldTypeNotFollowedB) {
            // IsValidTable is asked before TableDef, so a relation to a table the structure does
            // not have gives an item without children.
            const int16_t related = table->RelatedTable(field);
            if (related >= 1 && table->RelatedField(field) >= 1 && table->RelationDepth(field) == 0
                && structure != nullptr && structure->IsValidTable(related))
                children = BuildFieldItemChain(structure->TableDef(related), options, build);
        }
        // Italic follows the option, not the result: a subtable listed earlier gives no children
        // here but is still italic.
        uint8_t style = subtable && options.withSubtables ? kStyleItalic : 0;
        if ((flags & kFieldBold) != 0)
            style |= kStyleBold;
        // Data and kind together identify a field: field 4 of table 2 gets data 2 and kind 4, the
        // pair HListFindItemByRef searches for.
        HListItem* item = HListAppendItem(&temporary, listed.name, field, 0, number, 0, 0, style,
            &temporary.firstItem, &temporary.lastItem);
        if (item == nullptr) {
            // With no item to hang from, the children would be unreachable, so they are freed
            // here. They have no states in any list, hence the null list.
            HListDisposeItems(nullptr, children);
            continue;
        }
        item->firstChild = children;
        if (options.withIcons)
            item->icon = kFieldTypeIconBase + type;
    }
    // The chain outlives the temporary record.
    HListItem* chain = temporary.firstItem;
    // HListDispose frees whatever firstItem holds, so the chain is detached first. The dispose is
    // still needed: it takes this local record out of the registry before its memory goes.
    temporary.firstItem = nullptr;
    temporary.lastItem = nullptr;
    HListDispose(&temporary);
    // Leaving the table frees its number for sibling branches: two fields relating to table 2 both
    // show its fields, while 1 to 2 to 1 stops at the second 1. Subtables stay recorded for the
    // whole build.
    if (number != 0)
        build->tables.pop_back();
    return chain;
}

void BuildFieldList(const VTableDef* table, HListRecord* list, const FieldListOptions& options)
{
    if (!IsHListLive(list))
        return;
    // The chain replaces firstItem without freeing anything, so the list should come in empty.
    FieldListBuild build;
    HListItem* chain = BuildFieldItemChain(table, options, &build);
    list->firstItem = chain;
    // The last item of the chain, so that an item appended later follows
    // it (the chain's first item there would cut the rest off).
    list->lastItem = HListLastItem(list);
    list->dirty = 1;
    if (options.withIcons) {
        // A tallest picture of 16 gives rows of 19; with no usable picture the list keeps its line
        // height.
        const int16_t tallest = TallestTypePicture();
        if (tallest > 0)
            list->lineHeight = int16_t(tallest + 3);
    }
}

} // namespace hier
