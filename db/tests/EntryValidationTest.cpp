/*
 * Checks the path of an entry from typed text to stored value: conversion to the target's type,
 * comparison with choice lists and limits, the alert for a refusal, and the store. Each fixture
 * keeps one EntryRuntime, which the test fills with lists and a target; the two delegates hand
 * these to the code under test and write alerts and stored values back into it. The first tests
 * call ValidateEntryText and the single checks directly, later ones go through AcceptControlEntry,
 * and the last fixture adds a running server to look up unique field values. Delegates must be
 * installed before an entry is checked and reset afterwards.
 */
#include "db/EntryValidation.h"

#include "db/tests/DbServerTestSupport.h"

#include "db/EntryFilters.h"
#include "db/FormObjectServices.h"
#include "db/RecordRequests.h"
#include "db/TableState.h"

#include "structure/StructureLists.h"

#include "protocol/RecordBuffer.h"
#include "protocol/SharedRequestCodes.h"

#include "framework/core/NumberFormats.h"
#include "framework/files/PseudoResManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Compared member by member, so an expected alert must match in list, item and parameter text
// alike.
struct Alert {
    int16_t list;
    int16_t item;
    std::string parameter;
    bool operator==(const Alert&) const = default;
};

// Lets the test library print a failed comparison in readable form; it is found by
// argument-dependent lookup, so it has to stay in the namespace of Alert.
std::ostream& operator<<(std::ostream& out, const Alert& alert)
{
    return out << "list " << alert.list << " item " << alert.item << " \"" << alert.parameter << "\"";
}

// A stored choice list item: its text and the items of its sub-list.
struct ChoiceItem {
    std::string text;
    std::vector<std::string> subItems;
};

// The stand-ins of the form runtime: stored choice lists, the alerts shown,
// the object checked and what was stored into it.
struct EntryRuntime {
    std::map<int16_t, std::vector<ChoiceItem>> lists;
    std::vector<Alert> alerts;
    EntryTarget target;
    // Returned by EditedText() as its result. The edit's text is handed over either way, so a test
    // sets this flag to decide whether that text counts.
    bool hasEdit = false;
    std::string editText;
    std::vector<EntryValue> stored;
    // The form's checkingLevel at the moment of the store, or -1 when the target has no form. It
    // has to be sampled inside Store(), since the level is back at 0 once AcceptControlEntry
    // returns.
    int16_t levelWhileStoring = 0;
};

// The runtime's stored choice lists, handed to the form object services.
class EntryListsDelegate final : public NullFormObjectServicesDelegate {
public:
    explicit EntryListsDelegate(EntryRuntime* runtime) : fRuntime(runtime) {}
    // An unknown id returns false and leaves the list untouched, which is how the tests get a list
    // that cannot be loaded. Items keep the order of the vector.
    bool LoadChoiceList(int16_t id, HListRecord* list) override
    {
        auto it = fRuntime->lists.find(id);
        if (it == fRuntime->lists.end())
            return false;
        for (const ChoiceItem& item : it->second) {
            // The new item is kept as the parent for its sub-items, which builds the two-level
            // lists: "fruit" gets "apple" and "pear" below it.
            HListItem* parent = HListAppendItem(list, nullptr, item.text, 0, nullptr, 0);
            for (const std::string& sub : item.subItems)
                HListAppendItem(list, parent, sub, 0, nullptr, 0);
        }
        return true;
    }

private:
    EntryRuntime* fRuntime;
};

// The runtime's object, edit, stored values and alerts, handed to the checks.
class EntryRuntimeDelegate final : public NullEntryValidationDelegate {
public:
    explicit EntryRuntimeDelegate(EntryRuntime* runtime) : fRuntime(runtime) {}
    // The object pointer is ignored here and in the other overrides, so the tests can pass nullptr
    // as the object; there is one target per runtime.
    bool Describe(void*, EntryTarget* target) override
    {
        *target = fRuntime->target;
        return true;
    }
    bool EditedText(void*, std::string* text) override
    {
        *text = fRuntime->editText;
        return fRuntime->hasEdit;
    }
    void Store(void*, const EntryTarget& target, const EntryValue& value) override
    {
        fRuntime->stored.push_back(value);
        fRuntime->levelWhileStoring = target.form != nullptr ? target.form->checkingLevel : -1;
    }
    void ShowAlert(int16_t list, int16_t item, const std::string& parameter) override
    {
        fRuntime->alerts.push_back({ list, item, parameter });
    }

private:
    EntryRuntime* fRuntime;
};

constexpr int16_t kRequired = 1;
constexpr int16_t kExcluded = 2;
constexpr int16_t kNested = 3;
constexpr int16_t kDates = 4;
constexpr int16_t kTimes = 5;
constexpr int16_t kNames = 6;

class EntryValidationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // An item with ".." is a range, both ends included, for numbers, dates and times, but
        // plain text for alpha entries: with "b..d" excluded, "c" is accepted and "b..d" itself
        // refused. Items of sub-lists count like top-level ones, so 150 is found through
        // "100..200" below "5..6".
        fRuntime.lists[kRequired] = { { "10..20", {} }, { "42", {} } };
        fRuntime.lists[kExcluded] = { { "b..d", {} }, { "7", {} } };
        fRuntime.lists[kNested] = { { "fruit", { "apple", "pear" } }, { "5..6", { "100..200" } } };
        fRuntime.lists[kDates] = { { "01/01/2020..12/31/2020", {} } };
        fRuntime.lists[kTimes] = { { "08:00:00..12:00:00", {} }, { "18:30:00", {} } };
        fRuntime.lists[kNames] = { { "Oslo", {} }, { "Rome", {} } };
        SetFormObjectServicesDelegate(fLists);
        SetEntryValidationDelegate(fChecks);
        // Text lists are read only while the resource layer reports no error.
        fSavedResError = PseudoResError;
        PseudoResError = kPseudoErrNone;
    }
    void TearDown() override
    {
        // The delegates are set for the whole process and carry a pointer to this fixture's
        // fRuntime, so they must be taken out before the fixture is destroyed. PseudoResError is
        // global too and would otherwise leak a test's value into the next one.
        ResetEntryValidationDelegate();
        ResetFormObjectServicesDelegate();
        PseudoResError = fSavedResError;
    }

    EntryRuntime fRuntime;
    EntryListsDelegate fLists{&fRuntime};
    EntryRuntimeDelegate fChecks{&fRuntime};
    int16_t fSavedResError = kPseudoErrNone;
};

// An id of -1 stands for no list on that side, so the matching check is skipped.
EntryConstraints Lists(int16_t required, int16_t excluded)
{
    EntryConstraints constraints;
    constraints.requiredList = required;
    constraints.excludedList = excluded;
    return constraints;
}

// The maximum comes first. A kind of 0 switches that side off whatever its number is: with a
// maximum of kind 0 and number 0, the entry 4 is refused for the minimum of 5 alone.
EntryConstraints NumberLimits(int16_t maximumKind, double maximum, int16_t minimumKind, double minimum)
{
    EntryConstraints constraints;
    constraints.maximumKind = maximumKind;
    constraints.maximum.number = maximum;
    constraints.minimumKind = minimumKind;
    constraints.minimum.number = minimum;
    return constraints;
}

// Sets both sides, maximum first; a VDateRecord is filled in the order day, month, year.
EntryConstraints DateLimits(VDateRecord maximum, VDateRecord minimum)
{
    EntryConstraints constraints;
    constraints.maximumKind = kLimitDate;
    constraints.maximum.date = maximum;
    constraints.minimumKind = kLimitDate;
    constraints.minimum.date = minimum;
    return constraints;
}

// The one alert a refused entry shows; none for an accepted one.
struct TextCase {
    const char* what;
    // A plain number rather than a named kind, since one case passes 30 to get a type outside the
    // checked ones.
    uint8_t type;
    const char* text;
    EntryConstraints constraints;
    bool accepted;
    std::vector<Alert> alerts;
};

TEST_F(EntryValidationTest, TypedTextsAreConvertedAndChecked)
{
    // A case holds just a pointer to its text, so this string must outlive the vector. Its 300
    // characters are not in the required list; the entry passes because the lists are not
    // consulted at this length.
    const std::string longText(300, 'x');
    const std::vector<TextCase> cases = {
        { "10 at the range's low end", kEntryReal, "10", Lists(kRequired, -1), true, {} },
        { "15.5 inside the range", kEntryReal, "15.5", Lists(kRequired, -1), true, {} },
        { "20 at the range's high end", kEntryReal, "20", Lists(kRequired, -1), true, {} },
        { "9.9 below the range", kEntryReal, "9.9", Lists(kRequired, -1), false, { { 122, 1, "" } } },
        { "a single item", kEntryLongint, "42", Lists(kRequired, -1), true, {} },
        { "an excluded number", kEntryInteger, "7", Lists(-1, kExcluded), false, { { 122, 1, "" } } },
        { "a range item in a sub-list", kEntryReal, "150", Lists(kNested, -1), true, {} },
        { "alpha: the text b..d itself is excluded", kEntryAlpha, "b..d", Lists(-1, kExcluded), false,
            { { 122, 1, "" } } },
        { "alpha: c is not in b..d", kEntryAlpha, "c", Lists(-1, kExcluded), true, {} },
        { "alpha: a sub-list item", kEntryAlpha, "pear", Lists(kNested, -1), true, {} },
        { "alpha: required list compares in the ordered text comparison", kEntryAlpha, "rome",
            Lists(kNames, -1), true, {} },
        { "alpha: not in the required list", kEntryAlpha, "Lima", Lists(kNames, -1), false, { { 122, 1, "" } } },
        { "40000 into an integer", kEntryInteger, "40000", {}, false, { { 80, 3, "" } } },
        { "-32768 into an integer", kEntryInteger, "-32768", {}, true, {} },
        { "3000000000 into a long integer", kEntryLongint, "3000000000", {}, false, { { 80, 4, "" } } },
        { "3000000000 into a 64-bit value", kEntryInteger64, "3000000000", {}, false, { { 80, 5, "" } } },
        { "NaN into a real", kEntryReal, "NaN", {}, false, { { 80, 5, "" } } },
        { "100.0001 above a maximum of 100", kEntryReal, "100.0001", NumberLimits(kLimitNumber, 100, 0, 0), false,
            { { 122, 2, "100" } } },
        { "100 at the maximum", kEntryReal, "100", NumberLimits(kLimitNumber, 100, 0, 0), true, {} },
        { "below a minimum of 5", kEntryLongint, "4", NumberLimits(0, 0, kLimitNumber, 5), false,
            { { 122, 3, "5" } } },
        { "a date limit kind on a number is no limit", kEntryReal, "1000", NumberLimits(kLimitDate, 1, 0, 0),
            true, {} },
        { "31/02 is no date", kEntryDate, "31/02/2020", {}, false, { { 14, 7, "" } } },
        { "02/31 is no date", kEntryDate, "02/31/2020", {}, false, { { 14, 7, "" } } },
        { "a date inside the range", kEntryDate, "06/15/2020", Lists(kDates, -1), true, {} },
        { "a date outside the range", kEntryDate, "06/15/2021", Lists(kDates, -1), false, { { 122, 1, "" } } },
        { "a time inside the range", kEntryTime, "09:15:00", Lists(kTimes, -1), true, {} },
        { "a single time", kEntryTime, "18:30:00", Lists(kTimes, -1), true, {} },
        { "a time outside", kEntryTime, "13:00:00", Lists(kTimes, -1), false, { { 122, 1, "" } } },
        { "61 minutes", kEntryTime, "10:61:00", {}, false, { { 132, 2, "" } } },
        { "a type beyond 25 is not checked", 30, "anything", Lists(kNames, kExcluded), true, {} },
        { "a long text skips the lists", kEntryText, longText.c_str(), Lists(kNames, -1), true, {} },
    };
    // Alerts are cleared for each case, so the comparison covers one entry: a refused one must
    // show exactly its alert, even where several checks could apply, and an accepted one must show
    // none.
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        fRuntime.alerts.clear();
        EntryValue value;
        value.type = c.type;
        EXPECT_EQ(ValidateEntryText(c.text, &value, /*quiet=*/false, c.constraints), c.accepted);
        EXPECT_EQ(fRuntime.alerts, c.alerts);
    }
}

TEST_F(EntryValidationTest, LimitsOfDatesAndTimesShowTheLimitAsText)
{
    // Records hold the day first while the typed texts have the month first: { 31, 12, 2020 } is
    // the date typed as 12/31/2020. That entry equals the maximum and is accepted, so the limit
    // itself is allowed.
    const VDateRecord maximum = { 31, 12, 2020 };
    const VDateRecord minimum = { 1, 1, 2020 };
    EntryValue date;
    date.type = kEntryDate;
    EXPECT_FALSE(ValidateEntryText("01/05/2021", &date, false, DateLimits(maximum, minimum)));
    EXPECT_FALSE(ValidateEntryText("12/31/2019", &date, false, DateLimits(maximum, minimum)));
    EXPECT_TRUE(ValidateEntryText("12/31/2020", &date, false, DateLimits(maximum, minimum)));
    ASSERT_EQ(fRuntime.alerts.size(), 2u);
    EXPECT_EQ(fRuntime.alerts[0].item, kEntryAfterMaximumDate);
    EXPECT_EQ(fRuntime.alerts[1].item, kEntryBeforeMinimumDate);
    // Looks for part of the limit's text only, which leaves the way the year is written open.
    EXPECT_NE(fRuntime.alerts[0].parameter.find("12/31"), std::string::npos) << fRuntime.alerts[0];
    EXPECT_EQ(date.date.year, 2020);

    fRuntime.alerts.clear();
    EntryValue time;
    time.type = kEntryTime;
    // Time limits are seconds since midnight: 43200 is 12:00:00 and 3600 is 01:00:00. The entry
    // 12:00:01 is 43201, one above the maximum, and 00:59:59 is 3599, one below the minimum.
    EXPECT_FALSE(ValidateEntryText("12:00:01", &time, false, NumberLimits(kLimitTime, 43200, kLimitTime, 3600)));
    EXPECT_FALSE(ValidateEntryText("00:59:59", &time, false, NumberLimits(kLimitTime, 43200, kLimitTime, 3600)));
    ASSERT_EQ(fRuntime.alerts.size(), 2u);
    EXPECT_EQ(fRuntime.alerts[0].item, kEntryAboveMaximum);
    EXPECT_NE(fRuntime.alerts[0].parameter.find("12"), std::string::npos) << fRuntime.alerts[0];
    EXPECT_EQ(fRuntime.alerts[1].item, kEntryBelowMinimum);
}

TEST_F(EntryValidationTest, ValuesAreWrittenOnlyWhenEverythingPassed)
{
    EntryValue value;
    // The type is an input: it selects the conversion and with it the member that receives the
    // result. The same value is reused below by changing the type before each call.
    value.type = kEntryInteger;
    value.integer = 11;
    EXPECT_FALSE(ValidateEntryText("40000", &value, false, {}));
    EXPECT_EQ(value.integer, 11) << "a refused entry leaves the value";
    // The refusal above has shown its alert; it is dropped here because the test ends by expecting
    // none from the remaining calls.
    fRuntime.alerts.clear();
    // Fractions are rounded, not cut, for an integer: 12.6 becomes 13.
    EXPECT_TRUE(ValidateEntryText("12.6", &value, false, {}));
    EXPECT_EQ(value.integer, 13);

    value.type = kEntryAlpha;
    // Text that is too long is shortened, not refused: alpha to 80 characters, a fixed string to
    // its fieldLength, text to 32000.
    EXPECT_TRUE(ValidateEntryText(std::string(100, 'a'), &value, false, {}));
    EXPECT_EQ(value.text.size(), 80u);
    value.type = kEntryFixedString;
    value.fieldLength = 5;
    EXPECT_TRUE(ValidateEntryText("abcdefgh", &value, false, {}));
    EXPECT_EQ(value.text, "abcde");
    value.type = kEntryText;
    EXPECT_TRUE(ValidateEntryText(std::string(40000, 't'), &value, false, {}));
    EXPECT_EQ(value.text.size(), 32000u);
    value.type = kEntryInteger64;
    EXPECT_TRUE(ValidateEntryText("-2147483648", &value, false, {}));
    EXPECT_EQ(value.integer64, -2147483648LL);
    value.type = kEntryTime;
    EXPECT_TRUE(ValidateEntryText("01:02:03", &value, false, {}));
    // 1 * 3600 + 2 * 60 + 3 = 3723 seconds.
    EXPECT_EQ(value.longint, 3723);

    unsigned char trueText[256] = {};
    // The word for true is fetched instead of written out, so the test does not depend on its
    // spelling. It comes with its length in the first byte, hence the + 1 when the string is
    // built.
    GetBooleanText(true, trueText);
    value.type = kEntryBoolean;
    EXPECT_TRUE(ValidateEntryText(std::string(reinterpret_cast<char*>(trueText + 1), trueText[0]), &value, false,
        {}));
    EXPECT_TRUE(value.boolean);
    // A text other than the word for true is not an error for a boolean; it is accepted and gives
    // false.
    EXPECT_TRUE(ValidateEntryText("something else", &value, false, {}));
    EXPECT_FALSE(value.boolean);
    // Without a value to write to, the entry is refused, and silently: the check for alerts below
    // still holds.
    EXPECT_FALSE(ValidateEntryText("1", nullptr, false, {}));
    // The streamed operand is evaluated only when the expectation fails, so alerts[0] is not read
    // from an empty vector.
    EXPECT_TRUE(fRuntime.alerts.empty()) << fRuntime.alerts[0];
}

// Quiet drops the list and limit checks: 9.9 passes although the required range is 10..20, and 500
// passes a maximum of 100. A text that cannot become a value of the type, such as 40000 for an
// integer or 31/02, is still refused, but without an alert.
TEST_F(EntryValidationTest, QuietSkipsChecksAndMessagesButNotConversions)
{
    EntryValue value;
    value.type = kEntryInteger;
    EXPECT_FALSE(ValidateEntryText("40000", &value, /*quiet=*/true, {}));
    value.type = kEntryReal;
    EXPECT_TRUE(ValidateEntryText("9.9", &value, true, Lists(kRequired, -1)));
    EXPECT_TRUE(ValidateEntryText("500", &value, true, NumberLimits(kLimitNumber, 100, 0, 0)));
    value.type = kEntryDate;
    EXPECT_FALSE(ValidateEntryText("31/02/2020", &value, true, {}));
    value.type = kEntryAlpha;
    EXPECT_TRUE(ValidateEntryText("Lima", &value, true, Lists(kNames, -1)));
    EXPECT_TRUE(fRuntime.alerts.empty());
}

TEST_F(EntryValidationTest, TextListsAreSkippedWhileTheResourceLayerFails)
{
    // With an error set, the required list is not applied and "Lima" passes; the same call is
    // refused once the error is cleared. The fixture restores the global even if this test stops
    // early.
    PseudoResError = kPseudoErrNoResource;
    EXPECT_TRUE(CheckTextEntry("Lima", Lists(kNames, -1)));
    PseudoResError = kPseudoErrNone;
    EXPECT_FALSE(CheckTextEntry("Lima", Lists(kNames, -1)));
    // ListHasText is given a string pointer in the calls below, but not here. This works because
    // list -1 gives false without searching an item.
    EXPECT_FALSE(ChoiceListContains(&ListHasText, -1, &fRuntime));
    const std::string oslo = "Oslo";
    EXPECT_FALSE(ChoiceListContains(&ListHasText, 99, &oslo)) << "a list that cannot be loaded";
    EXPECT_TRUE(ChoiceListContains(&ListHasText, kNames, &oslo));
}

TEST(EntryValidationRangeTest, IntegerRangesRoundFirst)
{
    struct Case {
        double value;
        bool integer, longint;
    };
    // Values are rounded before the comparison: 32767.4 becomes 32767 and fits, 32767.6 becomes
    // 32768 and does not. The same holds at the low end, where -32768.4 fits and -32768.6 does
    // not. Infinity and NaN fit neither type.
    const Case cases[] = {
        { 32767, true, true },
        { 32767.4, true, true },
        { 32767.6, false, true },
        { -32768.4, true, true },
        { -32768.6, false, true },
        { 2147483647.0, false, true },
        { -2147483648.0, false, true },
        { 2147483647.6, false, false },
        { std::numeric_limits<double>::infinity(), false, false },
        { std::numeric_limits<double>::quiet_NaN(), false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FitsInteger(c.value), c.integer);
        EXPECT_EQ(FitsLongint(c.value), c.longint);
    }
    EXPECT_FALSE(IsEnterableReal(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(IsEnterableReal(-1e300));
}

// --- the control's entry ---

TEST_F(EntryValidationTest, ControlEntryStripsTheFilterAndStoresOnlyWhatPassed)
{
    // The escape is the length byte, 14 for the characters that follow; it must be changed
    // together with the text. A hex escape takes in all hex digits after it, so the text may not
    // start with one.
    unsigned char filterText[] = "\x0e(###) ###-####";
    unsigned char mask[256];
    EntryFilter* filter = CompileEntryFilter(filterText, mask);
    FormContext form;
    fRuntime.target.type = kEntryLongint;
    fRuntime.target.filter = filter;
    fRuntime.target.form = &form;
    // Above the long integer range on purpose. For (921) 123-4567 the digits give 9211234567,
    // which exceeds both the range and this maximum; the single alert 80, 4 shows that the range
    // is tested first.
    fRuntime.target.constraints = NumberLimits(kLimitNumber, 6000000000.0, 0, 0);
    // The filter's fixed characters are removed before the conversion: the text becomes 0211234567
    // and is stored as 211234567.
    EXPECT_TRUE(AcceptControlEntry(nullptr, false, 0, "(021) 123-4567"));
    ASSERT_EQ(fRuntime.stored.size(), 1u);
    EXPECT_EQ(fRuntime.stored[0].longint, 211234567);
    EXPECT_EQ(fRuntime.levelWhileStoring, 1);
    EXPECT_EQ(form.checkingLevel, 0);

    EXPECT_FALSE(AcceptControlEntry(nullptr, false, 0, "(921) 123-4567"));
    EXPECT_EQ(fRuntime.stored.size(), 1u) << "a refused entry is not stored";
    EXPECT_EQ(fRuntime.alerts, (std::vector<Alert>{ { 80, 4, "" } }));
    // The level has to return to 0 after a refusal as well as after a store.
    EXPECT_EQ(form.checkingLevel, 0);

    // Dates are read from the typed text as it stands.
    fRuntime.target.type = kEntryDate;
    fRuntime.target.constraints = {};
    unsigned char dateFilterText[] = "\x0a##/##/####";
    EntryFilter* dateFilter = CompileEntryFilter(dateFilterText, mask);
    fRuntime.target.filter = dateFilter;
    EXPECT_TRUE(AcceptControlEntry(nullptr, false, 0, "06/15/2020"));
    EXPECT_EQ(fRuntime.stored.back().date.year, 2020);
    // The filters are held by plain pointers and the target refers to them, so they are disposed
    // of only after the last entry is checked.
    DisposeEntryFilter(filter);
    DisposeEntryFilter(dateFilter);
}

// The three stores cover the choice of source: the edit's text when there is an edit, the passed
// text when the entry is quiet, and the passed text again when there is no edit.
TEST_F(EntryValidationTest, AlphaEntriesAreReadFromTheEditUnlessQuiet)
{
    fRuntime.target.type = kEntryAlpha;
    fRuntime.hasEdit = true;
    fRuntime.editText = "from the edit";
    EXPECT_TRUE(AcceptControlEntry(nullptr, false, 0, "typed"));
    EXPECT_TRUE(AcceptControlEntry(nullptr, true, 0, "typed"));
    fRuntime.hasEdit = false;
    EXPECT_TRUE(AcceptControlEntry(nullptr, false, 0, "typed"));
    ASSERT_EQ(fRuntime.stored.size(), 3u);
    EXPECT_EQ(fRuntime.stored[0].text, "from the edit");
    EXPECT_EQ(fRuntime.stored[1].text, "typed");
    EXPECT_EQ(fRuntime.stored[2].text, "typed");

    fRuntime.target.kind = kObjectKindHierarchicalList;
    EXPECT_TRUE(AcceptControlEntry(nullptr, false, 0, "anything"));
    EXPECT_EQ(fRuntime.stored.size(), 3u) << "a list object is accepted without a value";
}

// Runs outside the fixture because it needs both delegates at their defaults. An entry is then
// accepted without a target, and no text can be read from an edit.
TEST(EntryValidationUnsetTest, NoFormRuntimeAcceptsAndStoresNothing)
{
    ResetEntryValidationDelegate();
    ResetFormObjectServicesDelegate();
    EXPECT_TRUE(AcceptControlEntry(nullptr, false, 0, "x"));
    std::string text;
    EXPECT_EQ(ReadEditedText(nullptr, &text), 0);
    EXPECT_TRUE(CheckTextEntry("x", Lists(-1, -1)));
    EXPECT_FALSE(CheckTextEntry("x", Lists(7, -1))) << "a required list that cannot be read holds nothing";
}

// --- unique indexed fields against the server ---

class UniqueEntryTest : public DbServerTest {
protected:
    void SetUp() override
    {
        DbServerTest::SetUp();
        // A fatal failure in the base SetUp ends that function alone. Without this check the code
        // below would go on to select records without a working server.
        if (HasFatalFailure())
            return;
        SetFormObjectServicesDelegate(fLists);
        SetEntryValidationDelegate(fChecks);
        fRuntime.target.type = kEntryAlpha;
        // These members tie the entry to the field Customers.Name, which makes it subject to the
        // lookup of unique values.
        fRuntime.target.isField = true;
        fRuntime.target.table = kCustomers;
        fRuntime.target.field = kCustomerName;
        fRuntime.target.formTable = kCustomers;
        SelectAllRecords(kCustomers);
        // Record 3 holds "C03", so this name is the current record's own value in the cases below.
        ASSERT_TRUE(MakeRecordCurrent(3, kCustomers, false));
    }
    void TearDown() override
    {
        ResetEntryValidationDelegate();
        ResetFormObjectServicesDelegate();
        // The table states, which hold the current record, are released before the base class
        // takes down what its SetUp built.
        ReleaseProcessTableStates(CurrentDatabaseProcess().process);
        DbServerTest::TearDown();
    }

    EntryRuntime fRuntime;
    EntryListsDelegate fLists{&fRuntime};
    EntryRuntimeDelegate fChecks{&fRuntime};
};

TEST_P(UniqueEntryTest, AnotherRecordsValueIsRefusedAndTheOwnAccepted)
{
    RecordBuffer* current = GetTableState(kCustomers)->record;
    ASSERT_NE(current, nullptr);
    // Marks the name as assigned so that the refusal can be seen to clear the mark. The refused
    // case stands first in the list because the bit is still set only then.
    SetBitInBuffer(current->assignedFields, kCustomerName, true);

    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = { { "C05", false }, { "C03", true }, { "Z99", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fRuntime.alerts.clear();
        EXPECT_EQ(AcceptControlEntry(nullptr, false, 3, c.text), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(fRuntime.alerts.empty());
        } else {
            EXPECT_EQ(fRuntime.alerts, (std::vector<Alert>{ { 24, 4, "Name" } }));
            EXPECT_FALSE(TestBitInBuffer(current->assignedFields, kCustomerName));
        }
    }
    // One lookup for each of the three cases, the accepted ones included: the record's own value
    // is also searched for before it is let through.
    EXPECT_EQ(CountSent(req_findcle), 3);
    ASSERT_EQ(fRuntime.stored.size(), 2u);

    // Quiet entries and fields that are not unique are not looked up.
    ClearSent();
    // "C05" was refused above; quiet, it passes. The age 5 belongs to another record than the
    // current one, so it would be refused if ages were looked up. The count of 0 shows that
    // neither entry reached the server.
    EXPECT_TRUE(AcceptControlEntry(nullptr, true, 3, "C05"));
    fRuntime.target.field = kCustomerAge;
    fRuntime.target.type = kEntryInteger;
    EXPECT_TRUE(AcceptControlEntry(nullptr, false, 3, "5"));
    EXPECT_EQ(CountSent(req_findcle), 0);
}

// Runs each UniqueEntryTest twice, once for each byte order of the server. The returned words
// become part of the test names, so they must be distinct and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(ByteOrders, UniqueEntryTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
