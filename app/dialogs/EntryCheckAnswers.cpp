// The entry checks of the input forms over the form runtime and the language:
// the form objects' stored choice lists loaded through the language and their
// native controls printed.
#include "app/dialogs/EntryCheckAnswers.h"

#include "app/dialogs/WindowUtilities.h"
#include "db/EntryFilters.h"
#include "db/EntryValidation.h"
#include "db/FormObjectServices.h"
#include "forms/runtime/EntryChecks.h"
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
bool LoadStoredChoiceList(int16_t id, HListRecord* list)
{
    auto record = std::make_unique<hier::HListRecord>();
    hier::HListInit(record.get(), 0, 255);
    bool loaded = LoadChoiceListIntoHList(id, record.get(), /*takeEditable=*/false) == 0;
    if (loaded)
        loaded = CopyItems(record->firstItem, list, nullptr, 0);
    hier::HListDispose(record.get());
    return loaded;
}

// The rest of the form object services' calls stay unanswered: the built
// form runtime reaches its objects directly.
class EntryFormObjectDelegate final : public NullFormObjectServicesDelegate {
public:
    bool Fills(Slot slot) const override
    {
        return slot == Slot::kLoadChoiceList || slot == Slot::kPrintNativeControlToPort;
    }
    bool LoadChoiceList(int16_t id, HListRecord* list) override { return LoadStoredChoiceList(id, list); }
    void PrintNativeControlToPort(TbControlRecord* control, TbPortRecord* port) override
    {
        ::PrintNativeControlToPort(control, port);
    }
};

EntryFormObjectDelegate sFormObjects;

} // namespace

FormObjectServicesDelegate& EntryFormObjects()
{
    return sFormObjects;
}
