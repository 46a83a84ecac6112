/*
 * Turns the text typed into a form object into a typed value, checks it and hands it to the
 * delegate for storing. AcceptControlEntry drives this: it has the object described, picks the
 * edited or given text, strips the filter's fixed characters, then runs ValidateEntryText and, for
 * fields, CheckUniqueEntry before Store. The first refusal ends the sequence, so nothing is stored
 * after it. Quiet checks still refuse text that does not fit the type, but show no alert and skip
 * choice lists, limits and uniqueness. The list tests reuse the same text readers, so list items
 * and typed text are read alike.
 */
#include "db/EntryValidation.h"

#include "platform/toolbox/HookRegistry.h"
#include "db/EntryFilters.h"
#include "db/FormObjectServices.h"
#include "db/RecordRequests.h"
#include "db/TableState.h"

#include "structure/StructureLists.h"

#include "protocol/RecordBuffer.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/Dates.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/RealNumbers.h"
#include "framework/core/TextCompare.h"
#include "framework/files/PseudoResManager.h"
#include "framework/util/AlertHooks.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

NullEntryValidationDelegate sNullDelegate;
EntryValidationDelegate* sDelegate = &sNullDelegate;

using Slot = EntryValidationDelegate::Slot;
// Must stay in the order of kSlotNames, since the two are matched by index.
constexpr Slot kSlots[] = {Slot::kDescribe, Slot::kEditedText, Slot::kStore, Slot::kShowAlert};
constexpr const char* kSlotNames[] = {"EntryValidationDelegate.describe", "EntryValidationDelegate.editedText",
    "EntryValidationDelegate.store", "EntryValidationDelegate.showAlert"};
const bool kSlotsListed = RegisterDelegateSlots(kSlotNames, kSlots,
    [](const void* slot) { return sDelegate->Fills(*static_cast<const Slot*>(slot)); });

// The text of a number range item: "low..high".
constexpr char kRangeSeparator[] = "..";
// Date and time texts of the limit messages.
constexpr int16_t kLimitDateFormat = 4;
constexpr int16_t kLimitTimeFormat = 1;
// A real whose text reads as "not a number".
const unsigned char kNanPattern[] = "\x05@nan@";

// A Pascal copy of at most 255 bytes of the text.
void ToPascal(const std::string& text, unsigned char* out)
{
    const size_t length = std::min<size_t>(text.size(), 255);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, text.data(), length);
}

std::string FromPascal(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void ShowEntryAlert(int16_t list, int16_t item, const std::string& parameter = std::string())
{
    sDelegate->ShowAlert(list, item, parameter);
}

std::string NumberText(double value)
{
    unsigned char text[256] = {};
    RealToText(value, text, 0);
    return FromPascal(text);
}

double ReadReal(const std::string& text)
{
    unsigned char pascal[256];
    ToPascal(text, pascal);
    double value = 0;
    (void)TextToReal(pascal, &value, /*dot=*/false);   // text that is no number leaves 0
    return value;
}

// Reports no failure itself. ValidateEntryText tests the result with IsValidDate, while
// ListHasDate compares it as it comes.
VDateRecord ReadDate(const std::string& text)
{
    unsigned char pascal[256];
    ToPascal(text, pascal);
    VDateRecord date = {};
    TextToDate(pascal, &date);
    return date;
}

// The seconds of a time text; false when the text is not a valid time.
bool ReadTime(const std::string& text, int32_t* seconds)
{
    unsigned char pascal[256];
    ToPascal(text, pascal);
    // The flag is a global that is read back after TextToTime. Raising it before each call keeps
    // an earlier invalid text from making this one fail.
    TimeValidFlag = true;
    *seconds = 0;
    TextToTime(pascal, seconds);
    return TimeValidFlag;
}

// The two ends of a range item; false when the item is a single value.
bool SplitRange(const std::string& item, std::string* low, std::string* high)
{
    // Splits at the first "..", so "1..10" gives "1" and "10". Each end is cut to kRangeEndLimit
    // bytes.
    const size_t at = item.find(kRangeSeparator);
    if (at == std::string::npos)
        return false;
    *low = item.substr(0, std::min<size_t>(at, kRangeEndLimit));
    *high = item.substr(at + 2, kRangeEndLimit);
    return true;
}

bool ListTestFails(ChoiceItemTest test, const EntryConstraints& constraints, const void* argument)
{
    // A list number of -1 means that no such list is set. A value fails when the required list
    // lacks it or the excluded list holds it; with both set it has to pass both.
    if (constraints.requiredList != -1 && !ChoiceListContains(test, constraints.requiredList, argument))
        return true;
    return constraints.excludedList != -1 && ChoiceListContains(test, constraints.excludedList, argument);
}

bool SearchItems(const HListItem* item, ChoiceItemTest test, const void* argument, int32_t depth)
{
    // A list nested deeper than any stored list can be is refused as damaged.
    constexpr int32_t kMaxDepth = 64;
    if (depth > kMaxDepth)
        return false;
    // Neighbouring items are walked by the loop and only sublists recurse, so depth counts nesting
    // and a long flat list never reaches the limit. A match at any level is enough.
    for (; item != nullptr; item = item->next) {
        if (test(item->text, argument))
            return true;
        if (item->subList != nullptr && SearchItems(item->subList, test, argument, depth + 1))
            return true;
    }
    return false;
}

std::u16string Widen(const std::string& text)
{
    std::u16string wide;
    wide.reserve(text.size());
    // The unsigned type matters: byte 0xE9 must become 0x00E9, where a signed char would give
    // 0xFFE9. Each byte becomes one unit, so filter positions count bytes of the text.
    for (unsigned char c : text)
        wide.push_back(char16_t(c));
    return wide;
}

std::string Narrow(const std::u16string& wide)
{
    std::string text;
    text.reserve(wide.size());
    // Keeps the low byte of each unit. That loses nothing for text that came from Widen.
    for (char16_t c : wide)
        text.push_back(char(uint8_t(c)));
    return text;
}

bool IsRealInRange(double value)
{
    return IsEnterableReal(value);
}

// The nesting count of a form's checks, lowered again however the check ends.
class CheckingLevelGuard {
public:
    explicit CheckingLevelGuard(FormContext* form)
        : fForm(form)
    {
        // A null form is allowed, since the target may carry none.
        if (fForm != nullptr)
            ++fForm->checkingLevel;
    }
    ~CheckingLevelGuard()
    {
        if (fForm != nullptr)
            --fForm->checkingLevel;
    }
    // A copy would lower the level a second time when it is destroyed.
    CheckingLevelGuard(const CheckingLevelGuard&) = delete;
    CheckingLevelGuard& operator=(const CheckingLevelGuard&) = delete;

private:
    FormContext* fForm;
};

// Fills only the member that belongs to the value's type. For types without a key form, such as
// kEntryText, it answers false and CheckUniqueEntry accepts the value without a search.
bool ToFieldValue(const EntryValue& value, FieldValue* out)
{
    switch (value.type) {
    case kEntryAlpha:
    case kEntryFixedString:
        ToPascal(value.text.substr(0, kEntryAlphaLimit), out->alpha);
        return true;
    case kEntryReal:
        out->real = value.real;
        return true;
    case kEntryDate:
        // The date parts are laid out as day, month, year.
        out->date[0] = value.date.day;
        out->date[1] = value.date.month;
        out->date[2] = value.date.year;
        return true;
    case kEntryBoolean:
        out->word = value.boolean ? 1 : 0;
        return true;
    case kEntryInteger:
        out->word = value.integer;
        return true;
    case kEntryLongint:
    // A time is held as seconds in longint, so both types share one key form.
    case kEntryTime:
        out->longValue = value.longint;
        return true;
    case kEntryInteger64:
        out->integer64 = value.integer64;
        return true;
    default:
        return false;
    }
}

} // namespace

void NullEntryValidationDelegate::ShowAlert(int16_t list, int16_t item, const std::string& parameter)
{
    unsigned char message[256] = {};
    TbGetIndString(message, list, item);
    std::string text = FromPascal(message);
    // Only the first '^' is replaced by the parameter. An alert without a parameter just loses the
    // sign, and ToPascal cuts the finished message to 255 bytes.
    const size_t caret = text.find('^');
    if (caret != std::string::npos)
        text.replace(caret, 1, parameter);
    ToPascal(text, message);
    ShowAttentionAlert(message);
}

void SetEntryValidationDelegate(EntryValidationDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetEntryValidationDelegate()
{
    sDelegate = &sNullDelegate;
}

// --- the object's entry ---

bool AcceptControlEntry(void* control, bool quiet, int32_t currentRecord, const std::string& typedText)
{
    EntryTarget target;
    // An object the delegate cannot describe has nothing to check, so it counts as accepted.
    if (!sDelegate->Describe(control, &target))
        return true;
    if (target.kind == kObjectKindHierarchicalList) {
        (void)GetObjectHList(target.object);   // loading is all a list needs; one that fails shows empty
        return true;
    }
    // Raised only after the early returns above; the destructor lowers it on each way out from
    // here, including a refusal.
    CheckingLevelGuard level(target.form);
    EntryValue value;
    value.type = target.type;
    value.fieldLength = target.fieldLength;

    std::string text = typedText;
    // For the text types the editor's current text replaces typedText when the control has one.
    // Quiet calls and the other types use the text passed in.
    if (!quiet && (target.type == kEntryAlpha || target.type == kEntryFixedString || target.type == kEntryText)) {
        std::string edited;
        if (ReadEditedText(control, &edited) != 0)
            text = edited;
    }
    // Date and time texts keep their fixed characters, because ReadDate and ReadTime parse the
    // text with its separators in place.
    if (target.type != kEntryDate && target.type != kEntryTime && target.filter != nullptr) {
        std::u16string stripped;
        ExtractFilteredValue(Widen(text), &stripped, target.filter);
        text = Narrow(stripped);
    }
    // Uniqueness comes second because it needs the converted value as a key. It is left out in
    // quiet mode, as CheckUniqueEntry shows an alert when it refuses.
    bool accepted = ValidateEntryText(text, &value, quiet, target.constraints);
    if (accepted && target.isField && !quiet)
        accepted = CheckUniqueEntry(target, value, currentRecord);
    if (accepted)
        sDelegate->Store(control, target, value);
    return accepted;
}

bool ValidateEntryText(const std::string& text, EntryValue* value, bool quiet, const EntryConstraints& constraints)
{
    if (value == nullptr)
        return false;
    // The conversion works on a copy, so the caller's value is unchanged after a refusal. type and
    // fieldLength must be set by the caller beforehand.
    EntryValue converted = *value;
    bool passed = true;
    switch (value->type) {
    case kEntryAlpha:
    case kEntryFixedString: {
        // The clamp keeps a negative field length from becoming a huge size in the cast below. The
        // text is cut before the list check, so the lists see what would be stored: with a field
        // length of 20, the first 20 bytes.
        const int32_t limit = value->type == kEntryAlpha
            ? kEntryAlphaLimit
            : std::clamp<int32_t>(value->fieldLength, 0, 255);
        converted.text = text.substr(0, size_t(limit));
        if (!quiet)
            passed = CheckTextEntry(converted.text, constraints);
        break;
    }
    case kEntryText:
    case kEntryTextB:
        converted.text = text.substr(0, kEntryTextLimit);
        // Text of kEntryListTextLimit bytes or more is accepted without consulting the lists.
        if (!quiet && int32_t(converted.text.size()) < kEntryListTextLimit)
            passed = CheckTextEntry(converted.text, constraints);
        break;
    case kEntryReal: {
        unsigned char pascal[256];
        ToPascal(text, pascal);
        // Such a text is refused before it reaches ParseNumberEntry. That holds in quiet mode too;
        // only the alert is left out.
        const bool looksLikeNan = CompareTextPStr(pascal, kNanPattern, /*wildcard=*/true) == kTextEqual;
        if (looksLikeNan) {
            if (!quiet)
                ShowEntryAlert(kNumberEntryList, kNumberEntryReal);
            passed = false;
        } else {
            passed = ParseNumberEntry(text, &converted.real, &IsRealInRange, constraints, quiet, kNumberEntryReal);
        }
        break;
    }
    case kEntryInteger: {
        double real = 0;
        passed = ParseNumberEntry(text, &real, &FitsInteger, constraints, quiet, kNumberEntryInteger);
        // FitsInteger tested the value after the same rounding, so the cast cannot overflow. In
        // the default rounding mode halves go to the even neighbour: 2.5 is stored as 2 and 3.5 as
        // 4.
        if (passed)
            converted.integer = int16_t(std::nearbyint(real));
        break;
    }
    case kEntryLongint: {
        double real = 0;
        passed = ParseNumberEntry(text, &real, &FitsLongint, constraints, quiet, kNumberEntryLongint);
        if (passed)
            converted.longint = int32_t(std::nearbyint(real));
        break;
    }
    case kEntryInteger64: {
        double real = 0;
        passed = ParseNumberEntry(text, &real, &FitsLongint, constraints, quiet, kNumberEntryReal);
        if (passed)
            converted.integer64 = int64_t(std::nearbyint(real));
        break;
    }
    case kEntryDate:
        converted.date = ReadDate(text);
        // Validity is tested even in quiet mode; the lists and limits are consulted only for a
        // valid date and only when not quiet.
        if (!IsValidDate(converted.date)) {
            if (!quiet)
                ShowEntryAlert(kDateEntryList, kDateEntryInvalid);
            passed = false;
        } else if (!quiet) {
            passed = CheckDateEntry(converted.date, constraints);
        }
        break;
    case kEntryTime:
        if (!ReadTime(text, &converted.longint)) {
            if (!quiet)
                ShowEntryAlert(kTimeEntryList, kTimeEntryInvalid);
            passed = false;
        } else if (!quiet) {
            passed = CheckTimeEntry(converted.longint, constraints);
        }
        break;
    case kEntryBoolean: {
        unsigned char pascal[256];
        unsigned char trueText[256] = {};
        ToPascal(text, pascal);
        GetBooleanText(true, trueText);
        // Only the text for true gives true. Other texts give false without an alert, so a Boolean
        // entry is never refused here.
        converted.boolean = ComparePStrOrdered(pascal, trueText) == kTextEqual;
        break;
    }
    default:
        // Types beyond these are neither converted nor checked.
        return true;
    }
    // The single place where the result reaches the caller, after conversion and checks have both
    // passed.
    if (passed)
        *value = converted;
    return passed;
}

// --- the checks ---

bool CheckNumberEntry(double value, const EntryConstraints& constraints)
{
    // The lists come first, then the maximum, then the minimum, and the first failure returns, so
    // the user sees one alert. It is shown without asking about quiet mode, which is why callers
    // skip this check when quiet.
    if (ListTestFails(&ListHasNumber, constraints, &value)) {
        ShowEntryAlert(kEntryCheckList, kEntryNotInList);
        return false;
    }
    // The limits themselves are allowed: with a maximum of 10, 10 passes and 10.5 is refused. The
    // kind is compared first because it says whether a number is stored in the limit.
    if (constraints.maximumKind == kLimitNumber && value > constraints.maximum.number) {
        ShowEntryAlert(kEntryCheckList, kEntryAboveMaximum, NumberText(constraints.maximum.number));
        return false;
    }
    if (constraints.minimumKind == kLimitNumber && value < constraints.minimum.number) {
        ShowEntryAlert(kEntryCheckList, kEntryBelowMinimum, NumberText(constraints.minimum.number));
        return false;
    }
    return true;
}

bool CheckDateEntry(const VDateRecord& value, const EntryConstraints& constraints)
{
    if (ListTestFails(&ListHasDate, constraints, &value)) {
        ShowEntryAlert(kEntryCheckList, kEntryNotInList);
        return false;
    }
    unsigned char text[256] = {};
    // The limit date itself is accepted. The alert gets the limit formatted as a date text, not
    // the value that was typed.
    if (constraints.maximumKind == kLimitDate && DateAfter(value, constraints.maximum.date)) {
        FormatDate(constraints.maximum.date, text, kLimitDateFormat);
        ShowEntryAlert(kEntryCheckList, kEntryAfterMaximumDate, FromPascal(text));
        return false;
    }
    if (constraints.minimumKind == kLimitDate && DateBefore(value, constraints.minimum.date)) {
        FormatDate(constraints.minimum.date, text, kLimitDateFormat);
        ShowEntryAlert(kEntryCheckList, kEntryBeforeMinimumDate, FromPascal(text));
        return false;
    }
    return true;
}

bool CheckTimeEntry(int32_t seconds, const EntryConstraints& constraints)
{
    if (ListTestFails(&ListHasTime, constraints, &seconds)) {
        ShowEntryAlert(kEntryCheckList, kEntryNotInList);
        return false;
    }
    unsigned char text[256] = {};
    // Time limits are kept as seconds in the number member, so the entry is compared as a double.
    // The limit is turned back into a whole number only to format it for the message.
    if (constraints.maximumKind == kLimitTime && double(seconds) > constraints.maximum.number) {
        FormatTime(RealToLong(constraints.maximum.number), text, kLimitTimeFormat);
        ShowEntryAlert(kEntryCheckList, kEntryAboveMaximum, FromPascal(text));
        return false;
    }
    if (constraints.minimumKind == kLimitTime && double(seconds) < constraints.minimum.number) {
        FormatTime(RealToLong(constraints.minimum.number), text, kLimitTimeFormat);
        ShowEntryAlert(kEntryCheckList, kEntryBelowMinimum, FromPascal(text));
        return false;
    }
    return true;
}

bool CheckTextEntry(const std::string& value, const EntryConstraints& constraints)
{
    // Without the resource layer the stored lists cannot be read.
    if (PseudoResError != kPseudoErrNone)
        return true;
    // Text has no minimum or maximum in this check; the required and excluded lists alone decide.
    if (ListTestFails(&ListHasText, constraints, &value)) {
        ShowEntryAlert(kEntryCheckList, kEntryNotInList);
        return false;
    }
    return true;
}

bool CheckUniqueEntry(const EntryTarget& target, const EntryValue& value, int32_t currentRecord)
{
    if (!target.isField)
        return true;
    const VStructure* structure = DatabaseStructure();
    // Without a structure, a table definition or a valid field there is nothing to compare with,
    // and the entry is accepted.
    const VTableDef* definition = structure != nullptr ? structure->TableDef(target.table) : nullptr;
    if (definition == nullptr || !definition->IsValidField(target.field))
        return true;
    // Both marks are needed before a search is made; a field that is unique but not indexed is
    // accepted without one.
    const bool indexed = (definition->FieldOptions(target.field) & kFieldOptionIndexed) != 0;
    const bool unique = (definition->FieldFlags(target.field) & kFieldUnique) != 0;
    if (!indexed || !unique)
        return true;
    FieldValue key;
    if (!ToFieldValue(value, &key))
        return true;
    // The field definition comes from target.table, but for an object in a subtable the search and
    // the table state use the form's table.
    const int16_t table = target.inSubtable ? target.formTable : target.table;
    const int32_t found = FindKeyValue(&key, definition->FieldType(target.field), target.field, table);
    // A negative result means the value was not found. Finding the current record is no duplicate,
    // so a record can keep its own value: while editing record 12, a match at 12 passes and one at
    // 40 is refused.
    if (found < 0 || found == currentRecord)
        return true;
    unsigned char name[32] = {};
    definition->FieldName(target.field, name);
    ShowEntryAlert(kUniqueEntryList, kUniqueEntryDuplicate, FromPascal(name));
    // Clears the field's bit in the loaded record's assignedFields after a refusal. Skipped when
    // the table has no state or no loaded record.
    TableState* state = GetTableState(table);
    if (state != nullptr && state->record != nullptr)
        SetBitInBuffer(state->record->assignedFields, target.field, false);
    return false;
}

bool ParseNumberEntry(const std::string& text, double* value, bool (*rangeTest)(double),
    const EntryConstraints& constraints, bool quiet, int16_t messageItem)
{
    const double real = ReadReal(text);
    // Fitting the type comes before the lists and limits and is tested even in quiet mode. A text
    // that is no number arrives as 0 and is checked as 0.
    if (rangeTest != nullptr && !rangeTest(real)) {
        if (!quiet)
            ShowEntryAlert(kNumberEntryList, messageItem);
        return false;
    }
    // The lists and limits see the number before an integer type rounds it: with a maximum of 10,
    // the value 10.4 is refused although it would round to 10.
    if (!quiet && !CheckNumberEntry(real, constraints))
        return false;
    if (value != nullptr)
        *value = real;
    return true;
}

// --- choice lists ---

bool ChoiceListContains(ChoiceItemTest test, int16_t listId, const void* argument)
{
    // argument must point to the type the test casts it to: std::string for ListHasText, double
    // for ListHasNumber, VDateRecord for ListHasDate and int32_t for ListHasTime.
    if (listId == -1 || test == nullptr)
        return false;
    // The list is loaded anew for each question, so nothing is cached between checks. One that
    // cannot be loaded contains nothing: as a required list it makes the value fail, as an
    // excluded list it lets it pass.
    auto list = std::make_unique<HListRecord>();
    HListInit(list.get());
    if (!LoadChoiceListIntoHList(listId, list.get()))
        return false;
    return SearchItems(list->first, test, argument, 0);
}

bool ListHasText(const std::string& item, const void* argument)
{
    // Items are compared whole, without looking for a range, so "a..c" matches that text and not
    // "b".
    const auto& value = *static_cast<const std::string*>(argument);
    return CompareTextOrdered(item.data(), value.data(), int32_t(item.size()), int32_t(value.size())) == kTextEqual;
}

bool ListHasNumber(const std::string& item, const void* argument)
{
    const double value = *static_cast<const double*>(argument);
    std::string low;
    std::string high;
    // Both ends belong to the range and are compared with a tolerance, so a tiny rounding
    // difference at an end does not exclude the value. The item "1..10" takes 1, 5.5 and 10.
    if (SplitRange(item, &low, &high))
        return !RealLessTolerant(value, ReadReal(low)) && !RealGreaterTolerant(value, ReadReal(high));
    return RealsEqual(value, ReadReal(item));
}

bool ListHasDate(const std::string& item, const void* argument)
{
    const auto& value = *static_cast<const VDateRecord*>(argument);
    std::string low;
    std::string high;
    // Both end dates are included. A range whose first date lies after its second matches nothing.
    if (SplitRange(item, &low, &high))
        return DateGreaterOrEqual(value, ReadDate(low)) && DateOnOrBefore(value, ReadDate(high));
    return DatesEqual(value, ReadDate(item));
}

bool ListHasTime(const std::string& item, const void* argument)
{
    const int32_t value = *static_cast<const int32_t*>(argument);
    std::string low;
    std::string high;
    int32_t first = 0;
    int32_t last = 0;
    // Both ends must read as valid times, or the item matches nothing. The reads come before the
    // comparisons because they fill first and last.
    if (SplitRange(item, &low, &high))
        return ReadTime(low, &first) && ReadTime(high, &last) && value >= first && value <= last;
    return ReadTime(item, &first) && value == first;
}

// --- small questions ---

uint8_t ReadEditedText(void* control, std::string* text)
{
    // An answer of 0 makes AcceptControlEntry go on with the text it was given.
    if (text == nullptr)
        return 0;
    return sDelegate->EditedText(control, text) ? 1 : 0;
}

bool IsEnterableReal(double value)
{
    return RealIsFinite(value) && !RealIsNaN(value);
}

bool FitsInteger(double value)
{
    if (!IsEnterableReal(value))
        return false;
    // Rounds before comparing, as the later conversion does: 32767.4 fits as 32767, while 32767.5
    // goes to the even 32768 and is refused.
    const double rounded = std::nearbyint(value);
    return rounded >= -32768.0 && rounded <= 32767.0;
}

bool FitsLongint(double value)
{
    if (!IsEnterableReal(value))
        return false;
    // A double holds 32-bit whole numbers exactly, so both bounds are compared without rounding
    // error.
    const double rounded = std::nearbyint(value);
    return rounded >= -2147483648.0 && rounded <= 2147483647.0;
}
