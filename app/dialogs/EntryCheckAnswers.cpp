// The entry checks of the input forms over the form runtime and the language:
// the form objects' stored choice lists loaded through the language and their
// native controls printed, and the structure's named formats found for the
// entry filters.
#include "app/dialogs/EntryCheckAnswers.h"

#include "app/dialogs/WindowUtilities.h"
#include "db/EntryFilters.h"
#include "db/EntryValidation.h"
#include "db/FormObjectServices.h"
#include "forms/runtime/EntryChecks.h"
#include "framework/core/NumberFormats.h"
#include "language/runtime/ChoiceLists.h"
#include "language/runtime/HierList.h"
#include "structure/StructureLists.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// A stored list nested deeper than this is refused as damaged.
constexpr int32_t kMaxListDepth = 64;

bool CopyItems(const hier::HListItem* item, HListRecord* list, HListItem* parent, int32_t depth)
{
    if (depth > kMaxListDepth)
        return false;
    for (; item != nullptr; item = item->next) {
        const std::string text(reinterpret_cast<const char*>(item->text + 1), item->text[0]);
        HListItem* copy = HListAppendItem(list, parent, text, item->reference, nullptr, item->style);
        if (copy == nullptr || !CopyItems(hier::HListChildren(item), list, copy, depth + 1))
            return false;
    }
    return true;
}

// The structure's stored choice list, as the language loads it, copied
// into the list the checks search.
bool LoadChoiceList(int16_t id, HListRecord* list, void*)
{
    auto record = std::make_unique<hier::HListRecord>();
    hier::HListInit(record.get(), 0, 255);
    bool loaded = LoadChoiceListIntoHList(id, record.get(), /*takeEditable=*/false) == 0;
    if (loaded)
        loaded = CopyItems(record->firstItem, list, nullptr, 0);
    hier::HListDispose(record.get());
    return loaded;
}

// The filter stored under a named format of the structure.
bool LookUpNamedFormat(const unsigned char* name, unsigned char* filterText, void*)
{
    unsigned char reference[256] = {};
    const uint8_t length = name[0] < 255 ? name[0] : 254;
    reference[0] = uint8_t(length + 1);
    reference[1] = '|';
    std::memcpy(reference + 2, name + 1, length);
    filterText[0] = 0;
    LookupNamedFormat(filterText, reference);
    return filterText[0] != 0;
}

} // namespace

FormObjectHooks EntryFormObjectHooks()
{
    FormObjectHooks objects;
    objects.loadChoiceList = LoadChoiceList;
    objects.printNativeControlToPort = [](TbControlRecord* control, TbPortRecord* port, void*) {
        PrintNativeControlToPort(control, port);
    };
    return objects;
}

NamedFormatHooks EntryNamedFormatHooks()
{
    NamedFormatHooks formats = {};
    formats.lookUp = LookUpNamedFormat;
    return formats;
}
