// Fuzz target: the text a user types into an enterable field or variable,
// converted and checked for every value type. The input is a type selector,
// a flags byte (quiet, the required and excluded lists, the limits, the
// entry filter), a field length, then the typed text. Choice lists hold
// ranges, sub-lists and malformed ranges. A refused entry must leave the
// value as it was; an accepted one must fit its type.
#include "fuzz/FuzzSupport.h"

#include "db/EntryFilters.h"
#include "db/EntryValidation.h"
#include "db/FormObjectServices.h"

#include "structure/StructureLists.h"

#include "framework/core/Dates.h"
#include "framework/files/PseudoResManager.h"

#include <cstdlib>
#include <string>

namespace {

constexpr uint8_t kTypes[] = { kEntryAlpha, kEntryReal, kEntryText, kEntryDate, kEntryTextB, kEntryBoolean,
    kEntryInteger, kEntryLongint, kEntryTime, kEntryFixedString, kEntryInteger64, 30 };

bool LoadList(int16_t id, HListRecord* list)
{
    static const char* const kItems[] = { "10..20", "b..d", "..", "...", "a..", "..z", "01/01/2020..12/31/2020",
        "08:00:00..12:00:00", "1e308..-1e308", "nan", "31/02/2020", "99:99:99" };
    for (const char* text : kItems) {
        HListItem* item = HListAppendItem(list, nullptr, text, 0, nullptr, 0);
        if (id == 2 && item != nullptr)
            HListAppendItem(list, item, std::string(300, '9') + ".." + std::string(40, '1'), 0, nullptr, 0);
    }
    return id == 1 || id == 2;
}

void Describe(EntryTarget* target, uint8_t type, uint8_t flags, uint8_t length, EntryFilter* filter)
{
    target->type = type;
    target->fieldLength = length;
    target->constraints.requiredList = (flags & 0x02) != 0 ? 1 : -1;
    target->constraints.excludedList = (flags & 0x04) != 0 ? 2 : -1;
    static const int16_t kKinds[] = { 0, kLimitNumber, kLimitDate, kLimitTime };
    target->constraints.maximumKind = kKinds[(flags >> 3) & 3];
    target->constraints.maximum.number = 100;
    target->constraints.maximum.date = { 31, 12, 2020 };
    target->constraints.minimumKind = kKinds[(flags >> 5) & 3];
    target->constraints.minimum.number = -100;
    target->constraints.minimum.date = { 1, 1, 1900 };
    target->filter = (flags & 0x80) != 0 ? filter : nullptr;
}

struct Entry {
    EntryTarget target;
    bool stored = false;
    EntryValue value;
};

void CheckAccepted(const EntryValue& value)
{
    switch (value.type) {
    case kEntryAlpha:
        if (value.text.size() > size_t(kEntryAlphaLimit))
            std::abort();
        break;
    case kEntryFixedString:
        if (value.text.size() > size_t(value.fieldLength))
            std::abort();
        break;
    case kEntryText:
    case kEntryTextB:
        if (value.text.size() > size_t(kEntryTextLimit))
            std::abort();
        break;
    case kEntryDate:
        if (!IsValidDate(value.date))
            std::abort();
        break;
    case kEntryReal:
        if (!IsEnterableReal(value.real))
            std::abort();
        break;
    default:
        break;
    }
}

// The stored choice lists the constraints name.
class ListsDelegate final : public NullFormObjectServicesDelegate {
public:
    bool LoadChoiceList(int16_t id, HListRecord* list) override { return LoadList(id, list); }
};

// The control is the entry itself; alerts show nothing.
class EntryDelegate final : public NullEntryValidationDelegate {
public:
    bool Describe(void* control, EntryTarget* target) override
    {
        *target = static_cast<Entry*>(control)->target;
        return true;
    }
    void Store(void* control, const EntryTarget&, const EntryValue& value) override
    {
        auto* stored = static_cast<Entry*>(control);
        stored->stored = true;
        stored->value = value;
    }
    void ShowAlert(int16_t, int16_t, const std::string&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static EntryFilter* filter = [] {
        unsigned char text[] = "\x0e(###) ###-####";
        unsigned char mask[256];
        return CompileEntryFilter(text, mask);
    }();
    static ListsDelegate lists;
    SetFormObjectServicesDelegate(lists);
    // Text lists are checked only while the resource layer reports no error.
    PseudoResError = kPseudoErrNone;

    FuzzReader reader(data, size);
    const uint8_t type = kTypes[reader.U8() % sizeof kTypes];
    const uint8_t flags = reader.U8();
    const uint8_t length = reader.U8();
    const std::string text(reinterpret_cast<const char*>(reader.Rest()), reader.Remaining());
    const bool quiet = (flags & 0x01) != 0;

    Entry entry;
    Describe(&entry.target, type, flags, length, filter);
    static EntryDelegate entries;
    SetEntryValidationDelegate(entries);

    // Directly: a refused text leaves the value as it was.
    EntryValue value;
    value.type = type;
    value.fieldLength = length;
    value.text = "unchanged";
    value.longint = 12345;
    const bool accepted = ValidateEntryText(text, &value, quiet, entry.target.constraints);
    if (accepted) {
        if (type != 30)
            CheckAccepted(value);
    } else if (value.text != "unchanged" || value.longint != 12345) {
        std::abort();
    }

    // Through the control: stored exactly when accepted.
    const bool acceptedEntry = AcceptControlEntry(&entry, quiet, 0, text);
    if (acceptedEntry != entry.stored)
        std::abort();
    if (entry.stored && type != 30)
        CheckAccepted(entry.value);

    ResetEntryValidationDelegate();
    ResetFormObjectServicesDelegate();
    return 0;
}
