/*
 * Checks the array values: typed lists of booleans, numbers, times, dates, strings and pictures
 * that share one interface for conversion, searching, sorting, grouping and streaming. Elements
 * are counted from 1; 0 means none, and -1 stands for the current element. Arrays can be joined
 * into a group, and then a sort of one member rearranges all of them, provided their counts agree.
 * String arrays own their element objects, and an element may also have no object at all. The
 * stream tests compare exact bytes in both byte orders, then read them back whole, cut short and
 * damaged.
 */
#include "framework/core/VAnsiStr.h"
#include "framework/core/VArrayBoolean.h"
#include "framework/core/VArrayDate.h"
#include "framework/core/VArrayHour.h"
#include "framework/core/VArrayImage.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayReal.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VArrayWord.h"
#include "framework/core/VChainListOf.h"
#include "framework/core/VDate.h"
#include "framework/core/VLong.h"
#include "framework/core/VMacStr.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VReal.h"
#include "framework/core/VStr.h"
#include "framework/core/VStrInMem.h"
#include "framework/core/VText.h"
#include "framework/core/VHandleStream.h"
#include "framework/files/VMemResFile.h"
#include "framework/core/VPtrStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace VArrayValueTest_local {

namespace {

using Bytes = std::vector<uint8_t>;

// Walks from 1 to the count inclusive, as element 0 does not exist in these arrays.
std::vector<int32_t> Longs(const VArrayValue& a)
{
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= a.GetCount(); ++i)
        out.push_back(a.GetLong(i));
    return out;
}

// The false given to AppendLong keeps the append to this array. With true the other members of its
// group would grow as well.
void FillLongs(VArrayLong& a, std::initializer_list<int32_t> values)
{
    for (int32_t v : values)
        a.AppendLong(v, false);
}

std::string Text(const VString& s)
{
    char buffer[300];
    s.ToCString(buffer, sizeof buffer, kCharSetAnsi);
    return buffer;
}

// An element without an object shows as "<empty>", which keeps it apart from a string object that
// holds no characters.
std::string ElementText(const VArrayValue& a, int32_t index)
{
    const VString* e = a.GetStringElement(index);
    return e == nullptr ? "<empty>" : Text(*e);
}

void FillStrings(VArrayString& a, std::initializer_list<const char*> texts)
{
    for (const char* t : texts) {
        // A null text makes an element without a string object. Other texts pass through a local
        // VStr<80>, which may go out of scope because AppendString stores an object of the array's
        // own.
        if (t == nullptr) {
            a.AppendStringElement(nullptr, false);
            continue;
        }
        VStr<80> s;
        s.FromAnsiCString(t);
        a.AppendString(s, false);
    }
}

// --- indexes ---

TEST(VArrayValueTest, CurrentIndexAndOutOfRangeIndexes)
{
    VArrayLong a(0);
    FillLongs(a, {10, 20, 30});
    EXPECT_EQ(a.GetCurrentIndex(), 0) << "appends leave the current index";
    a.SetCurrentIndex(2);
    EXPECT_EQ(a.GetLong(-1), 20);
    // The current index is clamped rather than refused: 9 becomes the count, 3, and -4 becomes 0,
    // which means that no element is current.
    a.SetCurrentIndex(9);
    EXPECT_EQ(a.GetCurrentIndex(), 3);
    a.SetCurrentIndex(-4);
    EXPECT_EQ(a.GetCurrentIndex(), 0);
    EXPECT_EQ(a.GetLong(-1), 0) << "no current element";
    a.SetCurrentIndex(3);
    // Shrinking the array pulls the current index along, from 3 to 1, so that it never points past
    // the end.
    a.SetCount(1, false);
    EXPECT_EQ(a.GetCurrentIndex(), 1);

    VArrayLong b(0);
    FillLongs(b, {1, 2, 3});
    // Reads outside the array give zero and writes change nothing. The list leaves out -1, which
    // is no bad index but the request for the current element.
    for (int32_t index : {0, 4, -2, 100}) {
        EXPECT_EQ(b.GetLong(index), 0) << index;
        EXPECT_EQ(b.GetReal(index), 0.0) << index;
        b.SetLong(5, index);
        EXPECT_EQ(Longs(b), (std::vector<int32_t>{1, 2, 3})) << index;
    }
    // ResolveIndex takes its argument by reference and replaces -1 with the current index. The
    // variable is therefore set to -1 again before the second call.
    int32_t index = -1;
    EXPECT_FALSE(b.ResolveIndex(index)) << "no current element";
    b.SetCurrentIndex(2);
    index = -1;
    EXPECT_TRUE(b.ResolveIndex(index));
    EXPECT_EQ(index, 2);
}

TEST(VArrayValueTest, NewArraysByKind)
{
    struct Case {
        int32_t kind;
        int32_t elementKind;
        bool typed;
        bool numeric;
    };
    // In each row the array's kind is its element kind plus 99, such as 102 for element kind 3.
    // Booleans, dates and strings do not count as numeric, and booleans are not typed... see the
    // flags per row.
    const Case cases[] = {
        {100, 1, true, false}, {101, 2, true, true}, {102, 3, true, true}, {104, 5, true, true},
        {105, 6, true, true},  {106, 7, true, false}, {107, 8, true, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VValue> v(NewValueOfKind(c.kind));
        ASSERT_TRUE(v->IsArray()) << c.kind;
        auto* a = static_cast<VArrayValue*>(v.get());
        EXPECT_EQ(a->GetValueKind(), c.kind);
        EXPECT_EQ(a->GetElementKind(), c.elementKind);
        EXPECT_EQ(a->GetCount(), 0);
        EXPECT_EQ(a->IsTypedValue(), c.typed) << c.kind;
        EXPECT_EQ(a->IsNumeric(), c.numeric) << c.kind;
        EXPECT_EQ(a->NewItemRef(), nullptr);
        EXPECT_EQ(a->LoadFromPtr(a), a) << "arrays are not flattened";
    }
    // An array kind that cannot be made yields a null value of kind 0, not a null pointer. That
    // includes 109, although a picture array built directly below reports that very kind.
    for (int32_t kind : {103, 108, 109}) {
        std::unique_ptr<VValue> v(NewValueOfKind(kind));
        EXPECT_EQ(v->GetValueKind(), 0) << kind;
        EXPECT_TRUE(v->IsNull()) << kind;
    }
    VArrayImage pictures(2);
    EXPECT_EQ(pictures.GetValueKind(), 109);
    EXPECT_FALSE(pictures.IsTypedValue());
}

// --- element conversions by kind ---

struct ElementRow {
    // One row makes an array of this kind, applies one setter to element 2 and lists what each
    // getter must then return for it.
    int32_t kind;
    const char* setter;
    void (*set)(VArrayValue&);
    int boolean;   // -1: the text's boolean form is not this test's concern
    int16_t word;
    int32_t longValue;
    int32_t time;
    double real;
};

// Words keep the low 16 bits: -70000 + 65536 = -4464, and a long of 70000 read as a word gives
// 70000 - 65536 = 4464. Reals stored in whole-number arrays are cut toward zero, so -2.75 becomes
// -2 and 9.9 becomes 9. Strings (107) store text: a number's text is no time, which reads as
// INT32_MIN, and the text of true reads back as true but has the numeric value 0.
const ElementRow kElementRows[] = {
    {100, "SetBoolean", [](VArrayValue& a) { a.SetBoolean(true, 2); }, true, 1, 1, 1, 1.0},
    {100, "SetLong", [](VArrayValue& a) { a.SetLong(-7, 2); }, true, 1, 1, 1, 1.0},
    {100, "SetReal", [](VArrayValue& a) { a.SetReal(0.0, 2); }, false, 0, 0, 0, 0.0},
    {101, "SetLong", [](VArrayValue& a) { a.SetLong(-70000, 2); }, true, -4464, -4464, -4464, -4464.0},
    {101, "SetReal", [](VArrayValue& a) { a.SetReal(-2.75, 2); }, true, -2, -2, -2, -2.0},
    {101, "SetBoolean", [](VArrayValue& a) { a.SetBoolean(true, 2); }, true, 1, 1, 1, 1.0},
    {102, "SetWord", [](VArrayValue& a) { a.SetWord(-2, 2); }, true, -2, -2, -2, -2.0},
    {102, "SetReal", [](VArrayValue& a) { a.SetReal(70000.9, 2); }, true, 4464, 70000, 70000, 70000.0},
    {102, "SetTime", [](VArrayValue& a) { a.SetTime(3661, 2); }, true, 3661, 3661, 3661, 3661.0},
    {104, "SetLong", [](VArrayValue& a) { a.SetLong(-5, 2); }, true, -5, -5, -5, -5.0},
    {104, "SetReal", [](VArrayValue& a) { a.SetReal(-2.75, 2); }, true, -2, -2, -2, -2.75},
    {104, "SetBoolean", [](VArrayValue& a) { a.SetBoolean(true, 2); }, true, 1, 1, 1, 1.0},
    {105, "SetTime", [](VArrayValue& a) { a.SetTime(3661, 2); }, true, 3661, 3661, 3661, 3661.0},
    {105, "SetWord", [](VArrayValue& a) { a.SetWord(-2, 2); }, true, -2, -2, -2, -2.0},
    {105, "SetReal", [](VArrayValue& a) { a.SetReal(9.9, 2); }, true, 9, 9, 9, 9.0},
    {106, "SetLong ignored", [](VArrayValue& a) { a.SetLong(5, 2); }, false, 0, 0, 0, 0.0},
    {107, "SetLong", [](VArrayValue& a) { a.SetLong(-42, 2); }, -1, -42, -42, INT32_MIN, -42.0},
    {107, "SetReal", [](VArrayValue& a) { a.SetReal(2.5, 2); }, -1, 2, 2, INT32_MIN, 2.5},
    {107, "SetBoolean", [](VArrayValue& a) { a.SetBoolean(true, 2); }, true, 0, 0, INT32_MIN, 0.0},
};

TEST(VArrayValueTest, ElementSettersAndGettersByKind)
{
    for (const ElementRow& row : kElementRows) {
        std::unique_ptr<VValue> v(NewValueOfKind(row.kind));
        auto& a = static_cast<VArrayValue&>(*v);
        // Three elements, with the setter aimed at the middle one, so that a write that misses or
        // spills shows up in element 1 or 3.
        a.SetCount(3, false);
        row.set(a);
        std::string where = "kind " + std::to_string(row.kind) + " " + row.setter;
        if (row.boolean >= 0) {
            EXPECT_EQ(a.GetBoolean(2), row.boolean != 0) << where;
        }
        EXPECT_EQ(a.GetWord(2), row.word) << where;
        EXPECT_EQ(a.GetLong(2), row.longValue) << where;
        EXPECT_EQ(a.GetTime(2), row.time) << where;
        EXPECT_EQ(a.GetReal(2), row.real) << where;
        EXPECT_EQ(a.GetLong(1), 0) << where << ": other elements untouched";
        EXPECT_EQ(a.GetLong(3), 0) << where;
    }
}

TEST(VArrayValueTest, DatesAndTheirText)
{
    VArrayDate dates(2);
    VDateRecord d{31, 12, 1999};
    dates.SetDate(&d, 1);
    EXPECT_EQ(dates.GetDate(1).year, 1999);
    EXPECT_EQ(dates.GetLong(1), 0) << "dates read no number";
    VStr<80> fromArray;
    dates.GetText(fromArray, nullptr, 1);
    VStr<80> fromDate;
    // The expected text comes from a string set to the same date, so the test does not depend on
    // how dates are formatted.
    fromDate.SetDate(&d);
    EXPECT_EQ(Text(fromArray), Text(fromDate)) << "the text of a date element is the date's text";
    // The detour through a number gives a different text. A date element must therefore be turned
    // into text as a date and not by way of its long value, which is 0.
    VLong number(0);
    number.SetDate(&d);
    VStr<80> notANumber;
    number.GetText(notANumber);
    EXPECT_NE(Text(fromArray), Text(notANumber));

    VDate single;
    dates.CopyToSingle(single, 1);
    EXPECT_EQ(single.GetDate().day, 31);
    VDate target;
    // CopyTo gets no index here and so takes the current element. Without this line there would be
    // none to read.
    dates.SetCurrentIndex(1);
    dates.CopyTo(target);
    EXPECT_EQ(target.GetDate().month, 12) << "CopyTo reads the current element through FromValue";
    EXPECT_EQ(dates.FindDate({31, 12, 1999}, 1, true, 0), 1);
    // Mode 2 accepts an element that is at or below the value searched for, so the 1999 date
    // matches a search for the first day of 2000.
    EXPECT_EQ(dates.FindDate({1, 1, 2000}, 1, true, 2), 1) << "31/12/1999 <= 1/1/2000";
}

TEST(VArrayValueTest, CopyToAndTextOfElements)
{
    VArrayLong longs(0);
    FillLongs(longs, {5, 6});
    VReal real(0.0);
    longs.CopyTo(real, 2);
    EXPECT_EQ(real.GetReal(), 6.0);
    VStr<31> text;
    longs.GetText(text, nullptr, 1);
    EXPECT_EQ(Text(text), "5");
    longs.GetText(text, nullptr, 7);
    EXPECT_EQ(text.GetLength(), 0) << "an index that addresses nothing gives an empty text";

    VArrayString strings(0);
    FillStrings(strings, {"2.5", nullptr});
    EXPECT_EQ(strings.GetReal(1), 2.5) << "a string element reads its decimal value";
    // Starts at 9.0 so that both copies must change it: first to 2.5, then to 0.0 from the element
    // that has no string.
    VReal fromString(9.0);
    strings.CopyTo(fromString, 1);
    EXPECT_EQ(fromString.GetReal(), 2.5);
    strings.CopyTo(fromString, 2);
    EXPECT_EQ(fromString.GetReal(), 0.0) << "an empty element clears the destination";
    VStr<31> single;
    strings.CopyToSingle(single, 1);
    EXPECT_EQ(Text(single), "2.5");
    strings.GetText(text, nullptr, 1);
    EXPECT_EQ(Text(text), "2.5");
    strings.GetText(text, nullptr, 2);
    EXPECT_EQ(text.GetLength(), 0);
}

// --- searching ---

TEST(VArrayValueTest, NumberSearchModes)
{
    VArrayLong a(0);
    FillLongs(a, {5, 3, 8, 3, 1});
    struct Case {
        int32_t value, start;
        bool forward;
        int32_t mode, expected;
    };
    // Mode 0 looks for an equal element, 1 for one below the value, 2 for one below or equal, -1
    // for one above and -2 for one above or equal. In {5, 3, 8, 3, 1} a search for 4 in mode 1
    // skips the 5 and stops at index 2. A backward scan from 1 sees just the 5. A start of 0 or 6,
    // or the unknown mode 7, finds nothing.
    const Case cases[] = {
        {3, 1, true, 0, 2},   {3, 3, true, 0, 4},   {3, 5, false, 0, 4},  {3, 1, false, 0, -1},
        {4, 1, true, 0, -1},  {4, 1, true, 1, 2},   {3, 3, true, 2, 4},   {3, 1, true, -1, 1},
        {5, 1, true, -2, 1},  {5, 2, true, -2, 3},  {8, 2, true, -1, -1}, {1, 5, false, 1, -1},
        {3, 0, true, 0, -1},  {3, 6, true, 0, -1},  {3, 1, true, 7, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.FindLong(c.value, c.start, c.forward, c.mode), c.expected)
            << "value " << c.value << " start " << c.start << " forward " << c.forward << " mode " << c.mode;
        // The same search through a value object must give the same index as the typed call.
        VLong v(c.value);
        EXPECT_EQ(a.FindValue(v, c.start, c.forward, c.mode), c.expected) << "FindValue, value " << c.value;
    }
    VArrayLong empty(0);
    EXPECT_EQ(empty.FindLong(1, 1, true, 0), -1);
}

TEST(VArrayValueTest, SortedArraysSearchBinaryOnlyOnTheFastPath)
{
    VArrayLong sorted(0);
    FillLongs(sorted, {1, 7, 7, 7, 9});
    sorted.SetKeepSorted(true);
    // Halving five elements tests number 3 first, which is already a 7, so the result is a match
    // but not the first one. Callers that need the first equal element cannot rely on this path.
    EXPECT_EQ(sorted.FindLong(7, 1, true, 0), 3) << "binary search meets the middle 7";
    EXPECT_EQ(sorted.FindLong(7, 2, true, 0), 2) << "any other start scans";
    EXPECT_EQ(sorted.FindLong(8, 1, true, 0), -1);

    VArrayLong backwards(0);
    FillLongs(backwards, {1, 2, 3, 7});
    EXPECT_EQ(backwards.FindLong(7, 3, false, 0), -1) << "a backward scan from 3 sees 3, 2, 1 only";
    EXPECT_EQ(backwards.FindLong(1, 3, false, 0), 1);

    VArrayWord words(0);
    // The two fours at 1 and 3 tell the directions apart: backward from 3 hits at once, and
    // backward from 2 has to pass the 9 to reach 1.
    for (int16_t w : {4, 9, 4})
        words.AppendWord(w, false);
    EXPECT_EQ(words.FindWord(4, 3, false, 0), 3);
    EXPECT_EQ(words.FindWord(4, 2, false, 0), 1) << "word searches honour the direction";

    VArrayReal reals(0);
    reals.AppendReal(0.5, false);
    reals.AppendReal(-1.5, false);
    EXPECT_EQ(reals.FindReal(-1.5, 1, true, 0), 2);
    VArrayHour times(0);
    times.AppendTime(60, false);
    EXPECT_EQ(times.FindTime(60, 1, true, 0), 1);
}

TEST(VArrayValueTest, StringSearchModesReadTheOtherWay)
{
    VArrayString a(0);
    FillStrings(a, {"b", nullptr, "a", "c"});
    VStr<8> b;
    b.FromAnsiCString("B");
    struct Case {
        int32_t mode, start, expected;
    };
    // The signs are reversed compared with the number searches: 1 and 2 ask for elements above the
    // value here, -1 and -2 for elements below it. The searched "B" stands between "a" and "c", so
    // mode 2 from index 2 passes the empty element and "a" and stops at "c", index 4.
    const Case cases[] = {
        {0, 1, 1},   // equal, case folded; empty never matches
        {0, 2, -1},
        {1, 1, 4},   // element > value, empty skipped
        {2, 2, 4},   // element >= value
        {-1, 1, 2},  // element < value, or empty
        {-1, 3, 3},
        {-2, 1, 1},  // element <= value, or empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(a.FindString(b, c.start, true, c.mode), c.expected) << "mode " << c.mode << " start " << c.start;
    // The element without a string must not pass for the number 0, and none of the texts is "0".
    EXPECT_EQ(a.FindValue(VLong(0), 1, true, 0), -1);
    FillStrings(a, {"42"});
    EXPECT_EQ(a.FindValue(VLong(42), 1, true, 0), 5) << "a value is searched by its text";
}

// --- sorting ---

TEST(VArrayValueTest, SortKeepsTheCurrentElementAndSortsLargeArrays)
{
    VArrayLong a(0);
    FillLongs(a, {30, 10, 20});
    // Makes the 30 current, so that the index has to follow it to 3 going up and back to 1 going
    // down.
    a.SetCurrentIndex(1);
    a.Sort(false);
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(a.GetCurrentIndex(), 3) << "the current index follows its element";
    a.Sort(true);
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{30, 20, 10}));
    EXPECT_EQ(a.GetCurrentIndex(), 1);

    std::mt19937 random(20240611);   // fixed seed
    for (int32_t size : {2, 5, 6, 7, 31, 1000}) {
        VArrayReal reals(0);
        std::vector<double> expected;
        for (int32_t i = 0; i < size; ++i) {
            // At most 50 different values, so the larger arrays are full of equal keys.
            double v = double(random() % 50);
            reals.AppendReal(v, false);
            expected.push_back(v);
        }
        std::sort(expected.begin(), expected.end());
        reals.Sort(false);
        for (int32_t i = 1; i <= size; ++i)
            ASSERT_EQ(reals.GetReal(i), expected[size_t(i - 1)]) << "size " << size << " element " << i;
    }
}

// Every sortable kind, filled with few distinct values so that most keys
// repeat, and sorted in a group with an array of the original positions:
// the result must follow the kind's own comparison, and equal elements
// (which the group makes visible) keep their order.
TEST(VArrayValueTest, SortsEveryKindByItsComparisonKeepingEqualElementsInOrder)
{
    using Filler = std::function<void(VArrayValue&, std::mt19937&, int32_t)>;
    const char* const texts[] = {"pear", "Pear", "PEAR", "apple", "Äpfel", "zebra", "", "apples", "APPLE"};
    struct Case {
        const char* name;
        std::function<std::unique_ptr<VArrayValue>()> make;
        Filler fill;
    };
    const Case cases[] = {
        {"words", [] { return std::make_unique<VArrayWord>(0); },
            [](VArrayValue& a, std::mt19937& r, int32_t) { a.AppendWord(int16_t(int32_t(r() % 7) - 3), false); }},
        {"longs", [] { return std::make_unique<VArrayLong>(0); },
            [](VArrayValue& a, std::mt19937& r, int32_t) {
                // Half of the values are small and the rest are the two limits. A comparison that
                // subtracts one long from another would overflow on these and give the wrong sign.
                a.AppendLong(r() % 2 == 0 ? int32_t(r() % 5) : (r() % 2 == 0 ? INT32_MIN : INT32_MAX), false);
            }},
        {"times", [] { return std::make_unique<VArrayHour>(0); },
            [](VArrayValue& a, std::mt19937& r, int32_t) { a.AppendTime(int32_t(r() % 4) * 3600, false); }},
        {"reals", [] { return std::make_unique<VArrayReal>(0); },
            [](VArrayValue& a, std::mt19937& r, int32_t) {
                // 0.0 and -0.0 compare equal and so must keep their order, while -1e-300 is truly
                // below them. A difference cut to a whole number would lose that.
                const double values[] = {-1.5, 0.0, -0.0, 2.25, 1e300, -1e-300};
                a.AppendReal(values[r() % 6], false);
            }},
        {"dates", [] { return std::make_unique<VArrayDate>(0); },
            [](VArrayValue& a, std::mt19937& r, int32_t) {
                // Two days, two months and two years give eight different dates, so keys repeat
                // from nine elements on at the latest. One of the years is negative.
                VDateRecord d{int16_t(1 + r() % 2), int16_t(1 + r() % 2), int16_t(r() % 2 == 0 ? 1999 : -4)};
                a.AppendDate(d, false);
            }},
        {"strings of every class", [] { return std::make_unique<VArrayString>(0); },
            [&texts](VArrayValue& a, std::mt19937& r, int32_t) {
                const char* text = texts[r() % 9];
                std::unique_ptr<VString> s;
                // Mixes four string classes in one array, so that the comparison meets pairs of
                // unlike classes. Two more branches add an element without an object and one whose
                // object is set to null.
                switch (r() % 6) {
                case 0: s = std::make_unique<VText>(); break;
                case 1: s = std::make_unique<VAnsiStr<31>>(); break;
                case 2: s = std::make_unique<VMacStr<31>>(); break;
                case 3: s = std::make_unique<VStr<31>>(); break;
                case 4:
                    a.AppendStringElement(nullptr, false);
                    return;
                default:
                    s = std::make_unique<VText>();
                    s->SetNull(true);
                    a.AppendStringElement(s.release(), false);
                    return;
                }
                s->FromAnsiCString(text);
                // release hands the object over to the array. The unique_ptr must not keep it, or
                // it would be deleted twice.
                a.AppendStringElement(s.release(), false);
            }},
    };
    std::mt19937 random(20240611);   // fixed seed
    for (const Case& c : cases) {
        for (int32_t size : {2, 7, 30, 400}) {
            for (bool descending : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " size " + std::to_string(size) + (descending ? " down" : " up"));
                std::unique_ptr<VArrayValue> keys = c.make();
                VArrayLong positions(0);
                for (int32_t i = 0; i < size; ++i) {
                    c.fill(*keys, random, i);
                    // Notes where each key started. After the sort these numbers show which
                    // original element ended up in which place.
                    positions.AppendLong(i, false);
                }
                ASSERT_EQ(keys->GetCount(), size);
                // Joining the group makes the sort below carry the positions along with the keys.
                // Both arrays have the same count by now, which a group needs in order to sort.
                positions.SynchronizeWith(keys.get());
                keys->Sort(descending);
                // Turns the sign for a descending sort, so that an order of 0 or less means
                // correctly placed in both directions.
                int32_t factor = descending ? -1 : 1;
                std::vector<bool> seen(size_t(size), false);
                for (int32_t i = 1; i <= size; ++i) {
                    int32_t position = positions.GetLong(i);
                    // Each position must be in range and new. Over all elements this proves that
                    // the sort lost nothing and doubled nothing.
                    ASSERT_TRUE(position >= 0 && position < size && !seen[size_t(position)]) << "element " << i;
                    seen[size_t(position)] = true;
                    if (i == size)
                        break;
                    int32_t order = factor * keys->CompareElements(i, i + 1);
                    ASSERT_LE(order, 0) << "elements " << i << " and " << i + 1;
                    if (order == 0) {
                        // Equal keys keep their first order in both directions, so a descending
                        // sort is not simply an ascending one reversed.
                        ASSERT_LT(position, positions.GetLong(i + 1)) << "equal elements " << i << " and " << i + 1;
                    }
                }
                positions.SynchronizeWith(nullptr);
            }
        }
    }
}

// The current index follows its element; among equal elements it lands
// where a stable sort puts it, alone (numbers sorted where they lie) as in
// a group (rearranged by the sort order).
TEST(VArrayValueTest, SortPutsTheCurrentElementWhereAStableSortDoes)
{
    struct Case {
        bool descending;
        int32_t current;
        int32_t expected;
    };
    // Going up, {5, 3, 5, 1, 5} takes its elements from old positions 4, 2, 1, 3, 5, so the
    // current element 3 lands on 4. Going down the order is 1, 3, 5, 2, 4 and it lands on 2. With
    // no current element the index stays 0.
    const Case cases[] = {
        {false, 3, 4}, {false, 1, 3}, {false, 5, 5}, {false, 2, 2}, {false, 4, 1},
        {true, 3, 2}, {true, 1, 1}, {true, 5, 3}, {true, 2, 4}, {true, 4, 5},
        {false, 0, 0},
    };
    for (const Case& c : cases) {
        for (bool grouped : {false, true}) {
            SCOPED_TRACE(std::to_string(c.current) + (c.descending ? " down" : " up") + (grouped ? " grouped" : ""));
            VArrayLong a(0);
            FillLongs(a, {5, 3, 5, 1, 5});
            VArrayLong other(0);
            // The partner's contents do not matter. It has the same count, so the sort goes ahead
            // in the grouped rounds.
            FillLongs(other, {0, 0, 0, 0, 0});
            if (grouped)
                other.SynchronizeWith(&a);
            a.SetCurrentIndex(c.current);
            a.Sort(c.descending);
            EXPECT_EQ(a.GetCurrentIndex(), c.expected);
        }
    }
}

// Reals without order (NaN) compare equal to everything: the sort does not
// order them, but it keeps every element and stays inside the array.
TEST(VArrayValueTest, SortingRealsWithNaNKeepsEveryElement)
{
    VArrayReal reals(0);
    std::mt19937 random(7);
    // Every fifth value is NaN, which makes 300 / 5 = 60 of them to be found again after both
    // sorts.
    for (int32_t i = 0; i < 300; ++i)
        reals.AppendReal(i % 5 == 0 ? std::nan("") : double(random() % 100), false);
    reals.Sort(false);
    reals.Sort(true);
    ASSERT_EQ(reals.GetCount(), 300);
    int32_t nans = 0;
    for (int32_t i = 1; i <= 300; ++i)
        nans += std::isnan(reals.GetReal(i)) ? 1 : 0;
    EXPECT_EQ(nans, 60);
}

TEST(VArrayValueTest, KeepSortedArraysResortAfterStoring)
{
    VArrayLong a(0);
    FillLongs(a, {3, 1, 2});
    // Turning the setting on sorts what is already there, before anything new is stored.
    a.SetKeepSorted(true);
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{1, 2, 3}));
    // Replaces the 3 at index 3 by 0, and the array then sorts again. The 0 is now at index 1, so
    // an index used for storing may be stale right afterwards.
    a.SetLong(0, 3);
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{0, 1, 2})) << "the stored element may move";
    a.AppendLong(-5, false);
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{-5, 0, 1, 2}));
    const int32_t buffer[] = {9, 4, 6};
    a.SetLongs(buffer, 3);
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{4, 6, 9}));
    // The new element is 0 and goes in at index 2, giving 4, 0, 6, 9. With noSort false the array
    // is sorted again and the 0 moves to the front.
    a.InsertElements(2, 1, /*noSort=*/false);
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{0, 4, 6, 9}));

    VArrayBoolean bits(3);
    bits.SetKeepSorted(true);
    bits.SetBoolean(true, 1);
    EXPECT_TRUE(bits.GetBoolean(1)) << "booleans never sort";

    VArrayString strings(0);
    // The element without a string sorts before any text, and "Apple" comes before "pear".
    FillStrings(strings, {"pear", "Apple", nullptr});
    strings.SetKeepSorted(true);
    EXPECT_EQ(ElementText(strings, 1), "<empty>");
    EXPECT_EQ(ElementText(strings, 2), "Apple");
    EXPECT_EQ(ElementText(strings, 3), "pear");
    VStr<8> fig;
    fig.FromAnsiCString("fig");
    // Overwrites the empty element at index 1. The new sort then puts "fig" between "Apple" and
    // "pear", at index 2.
    strings.FromVString(fig, 1);
    EXPECT_EQ(ElementText(strings, 2), "fig");
    VStr<8> pear;
    pear.FromAnsiCString("PEAR");
    EXPECT_EQ(strings.FindString(pear, 1, true, 0), 3);
}

TEST(VArrayValueTest, ReverseAndPermute)
{
    VArrayLong a(0);
    FillLongs(a, {1, 2, 3, 4});
    a.Reverse();
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{4, 3, 2, 1}));
    // Each entry names the old position, counted from 0, that supplies the new element. With {4,
    // 3, 2, 1} in place, entry 3 brings the 1 to the front, 0 brings the 4 and 1 brings the 3. The
    // 9 lies outside, so the third element keeps its 2.
    const int32_t order[] = {3, 0, 9, 1};
    a.Permute(order);
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{1, 4, 2, 3})) << "an order outside the array leaves its position";

    VArrayBoolean bits(4);
    bits.SetBoolean(true, 1);
    bits.Reverse();
    EXPECT_TRUE(bits.GetBoolean(1)) << "booleans do not reverse";
    // Permute does work on booleans: swapping the first two moves the true from element 1 to
    // element 2.
    const int32_t swap[] = {1, 0, 2, 3};
    bits.Permute(swap);
    EXPECT_TRUE(bits.GetBoolean(2));
    EXPECT_FALSE(bits.GetBoolean(1));
}

// --- groups ---

TEST(VArrayValueTest, SynchronisedGroupsGrowAndSortTogether)
{
    VArrayLong keys(0);
    FillLongs(keys, {3, 1, 2});
    VArrayString names(0);
    FillStrings(names, {"three", "one", "two"});
    // Neither array had a group before, so this call makes one and puts both arrays in it.
    names.SynchronizeWith(&keys);
    ASSERT_NE(keys.GetGroup(), nullptr);
    EXPECT_EQ(keys.GetGroup(), names.GetGroup());

    // The synchronized append adds an empty element to names as well. The next line fills it with
    // the text "0", which must then travel to index 1 along with its key.
    EXPECT_EQ(keys.AppendLong(0, /*synchronized=*/true), 4);
    EXPECT_EQ(names.GetCount(), 4);
    names.SetLong(0, 4);
    keys.Sort(false);
    EXPECT_EQ(Longs(keys), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(ElementText(names, 1), "0");
    EXPECT_EQ(ElementText(names, 2), "one");
    EXPECT_EQ(ElementText(names, 4), "three");

    // Five elements against four: joining is allowed, but no common order fits both counts, so the
    // descending sort leaves all members as they are.
    VArrayLong third(0);
    FillLongs(third, {5, 4, 3, 2, 1});
    third.SynchronizeWith(&names);
    keys.Sort(true);
    EXPECT_EQ(Longs(keys), (std::vector<int32_t>{0, 1, 2, 3})) << "a member of another count blocks the sort";
    EXPECT_EQ(keys.GetGroup()->GetCount(), 3);

    // Two members leave in turn. A group of one has no use, so keys loses its group too, and the
    // synchronized append after that reaches keys alone.
    third.SynchronizeWith(nullptr);
    names.SynchronizeWith(nullptr);
    EXPECT_EQ(keys.GetGroup(), nullptr) << "the last member left alone leaves the group";
    keys.AppendLong(9, true);
    EXPECT_EQ(names.GetCount(), 4);
}

TEST(VArrayValueTest, GroupMemberDestroyedLeavesTheGroup)
{
    VArrayLong keys(0);
    FillLongs(keys, {1});
    {
        // Lives in the inner block, so its destructor runs while keys is still in the group.
        VArrayLong other(0);
    FillLongs(other, {2});
        other.SynchronizeWith(&keys);
        EXPECT_EQ(keys.GetGroup()->GetCount(), 2);
    }
    EXPECT_EQ(keys.GetGroup(), nullptr);
    // Sorts once more after the partner is gone: a leftover link in keys would lead to a destroyed
    // array.
    keys.Sort(false);
}

// --- insertion and deletion ---

TEST(VArrayValueTest, BooleanBitsMoveWithDeletion)
{
    VArrayBoolean bits(20);
    // Element 12 is the one to follow. Deleting element 3 moves it to 11, and inserting two at the
    // front moves it to 13. That leaves 19 + 2 = 21 elements, so the appended one is number 22.
    bits.SetBoolean(true, 12);
    bits.DeleteElements(3, 1);
    EXPECT_EQ(bits.GetCount(), 19);
    EXPECT_TRUE(bits.GetBoolean(11));
    EXPECT_FALSE(bits.GetBoolean(12));
    EXPECT_EQ(bits.FindBoolean(true, 1, true, 0), 11);
    EXPECT_EQ(bits.FindBoolean(true, 1, true, 2), 11) << "the mode is ignored";
    bits.InsertElements(1, 2, false);
    EXPECT_TRUE(bits.GetBoolean(13));
    EXPECT_FALSE(bits.GetBoolean(1)) << "inserted bits are false";
    EXPECT_FALSE(bits.GetBoolean(2));
    bits.AppendBoolean(true, false);
    EXPECT_TRUE(bits.GetBoolean(22));
    // The bits are out of order, with a true at 13 among falses, so halving could miss it. The
    // setting must not switch booleans to the binary search.
    bits.SetKeepSorted(true);
    EXPECT_EQ(bits.FindBoolean(true, 1, true, 0), 13) << "unsorted bits are scanned even when kept sorted";
}

TEST(VArrayValueTest, InsertDeleteAndCounts)
{
    VArrayLong a(0);
    FillLongs(a, {1, 2, 3, 4, 5});
    // Opens the gap before the old element 2, and the new elements read as 0.
    a.InsertElements(2, 2, false);
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{1, 0, 0, 2, 3, 4, 5}));
    a.DeleteElements(2, 2);
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    a.DeleteElements(4, 100);
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{1, 2, 3})) << "a run past the end is cut at the end";
    // A run that starts outside is ignored altogether: 0 is no element, and 4 lies past the count
    // of 3.
    a.DeleteElements(0, 1);
    a.DeleteElements(4, 1);
    EXPECT_EQ(a.GetCount(), 3);

    // Without exact the memory is kept, so the old 2 and 3 are still there when the count goes up
    // again. Callers who need zeros have to shrink with exact true or set the elements themselves.
    a.SetCount(1, /*exact=*/false);
    a.SetCount(3, /*exact=*/false);
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{1, 2, 3})) << "growing within the allocation brings old values back";
    a.SetCount(1, /*exact=*/true);
    a.SetCount(3, /*exact=*/false);
    EXPECT_EQ(Longs(a), (std::vector<int32_t>{1, 0, 0})) << "an exact shrink drops them";
    // A negative count is taken as 0.
    a.SetCount(-3, false);
    EXPECT_EQ(a.GetCount(), 0);

    a.SetCount(4, false);
    // The results of these four calls are not compared with anything; the array is cleared right
    // after. Among the arguments are a 0 and a 5, while the array has elements 1 to 4.
    a.MoveElements(1, 3, 2);
    a.MoveElements(3, 3, 1);
    a.MoveElements(0, 2, 1);
    a.MoveElements(4, 1, 5);
    a.Clear();
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_FALSE(a.IsNull());
}

TEST(VArrayValueTest, BufferSettersTakeExactlyTheCount)
{
    VArrayWord words(9);
    const int16_t w[] = {7, -8};
    // The buffer setter sets the count as well: nine elements become two.
    words.SetWords(w, 2);
    EXPECT_EQ(words.GetCount(), 2);
    EXPECT_EQ(words.GetWord(2), -8);
    VArrayReal reals(0);
    const double r[] = {1.5};
    reals.SetReals(r, 1);
    EXPECT_EQ(reals.GetReal(1), 1.5);
    // An empty buffer may be a null pointer, since there is nothing to read from it.
    reals.SetLongs(nullptr, 0);
    words.SetReals(r, 1);
    EXPECT_EQ(words.GetCount(), 2) << "a buffer of another element type is refused";
}

// --- strings ---

TEST(VArrayValueTest, StringElementsKeepOrReplaceTheirClass)
{
    VArrayString a(1);
    // The array takes over the new object, so the test never deletes it.
    a.SetStringElement(new VStr<31>(), 1);
    VStr<80> longText;
    longText.FromAnsiCString("0123456789012345678901234567890123456789");   // 40 characters
    a.FromVString(longText, 1);
    ASSERT_NE(a.GetStringElement(1), nullptr);
    EXPECT_GE(a.GetStringElement(1)->Capacity(), 40) << "a 40-character source replaces a VStr<31>";
    EXPECT_EQ(ElementText(a, 1), Text(longText));

    a.SetStringElement(new VStr<31>(), 1);
    // The address is remembered to tell copying into the object apart from replacing it. The text
    // alone would look the same in both cases.
    VString* kept = a.GetStringElement(1);
    VStr<80> shortText;
    shortText.FromAnsiCString("0123456789");
    a.FromVString(shortText, 1);
    EXPECT_EQ(a.GetStringElement(1), kept) << "a 10-character source is copied into the element";
    EXPECT_EQ(kept->Capacity(), 31);

    a.SetStringElement(new VStr<8>(), 5);   // deleted: no such element
    EXPECT_EQ(a.GetCount(), 1);
}

TEST(VArrayValueTest, StringElementsNeverPointIntoBuffersOwnedElsewhere)
{
    UniChar buffer[40];
    // A string whose characters lie in the local buffer, not in the object. The array has to make
    // a copy with storage of its own.
    auto* inMem = new VStrInMem(buffer, 30, /*clear=*/true);
    inMem->FromAnsiCString("shared");
    VArrayString a(0);
    a.AppendString(*inMem, false);
    delete inMem;
    // Overwrites the borrowed characters after the string object is gone. An element that still
    // pointed into the buffer would no longer read "shared".
    std::memset(buffer, 0xFF, sizeof buffer);
    EXPECT_EQ(ElementText(a, 1), "shared");
}

TEST(VArrayValueTest, ClonesAndCopiesOwnTheirStrings)
{
    VArrayString a(0);
    FillStrings(a, {"x", nullptr, "z"});
    // Set to 1 on purpose, so that the clone's 3 cannot be an inherited value.
    a.SetCurrentIndex(1);
    a.SetKeepSorted(false);
    std::unique_ptr<VValue> clone(a.Clone());
    auto& b = static_cast<VArrayString&>(*clone);
    EXPECT_EQ(b.GetCount(), 3);
    EXPECT_EQ(b.GetCurrentIndex(), 3) << "a clone stands on its last element";
    EXPECT_NE(b.GetStringElement(1), a.GetStringElement(1));
    EXPECT_EQ(ElementText(b, 1), "x");
    EXPECT_EQ(b.GetStringElement(2), nullptr);

    // CopyFrom gives the source's own objects to the destination and leaves the source with new
    // ones of the same text. A pointer taken from the source earlier, like this one, belongs to
    // the destination afterwards.
    VString* held = a.GetStringElement(3);
    VArrayString c(0);
    FillStrings(c, {"old"});
    c.CopyFrom(a);
    EXPECT_EQ(c.GetStringElement(3), held) << "the copy keeps the objects the source held";
    EXPECT_NE(a.GetStringElement(3), held);
    EXPECT_EQ(ElementText(a, 3), "z");
    // Unlike a clone, the copy takes over the current index of its source.
    EXPECT_EQ(c.GetCurrentIndex(), 1);

    VArrayLong longs(0);
    FillLongs(longs, {1});
    longs.CopyFrom(a);
    EXPECT_EQ(Longs(longs), (std::vector<int32_t>{1})) << "arrays of another kind are not copied";
}

TEST(VArrayValueTest, StringElementSettersMakeElementsOfTheListedClass)
{
    VArrayString a(4);
    // Each call creates the string object itself, and its class depends on the call: capacity 31
    // for a long, 80 for a real, a string in a handle for FromValue and 80 again for
    // FromValueSingle.
    a.SetLong(12345, 1);
    a.SetReal(1.5, 2);
    a.FromValue(VLong(7), 3);
    a.FromValueSingle(VLong(8), 4);
    EXPECT_EQ(a.GetStringElement(1)->Capacity(), 31);
    EXPECT_EQ(a.GetStringElement(2)->Capacity(), 80);
    EXPECT_TRUE(a.GetStringElement(3)->UsesHandle());
    EXPECT_EQ(a.GetStringElement(4)->Capacity(), 80);
    EXPECT_EQ(a.GetLong(1), 12345);
    EXPECT_EQ(a.GetReal(2), 1.5);
    EXPECT_EQ(a.GetLong(3), 7);
    EXPECT_EQ(a.GetLong(4), 8);
    EXPECT_EQ(a.CompareTo(VLong(7), 0, 3), 0);
    EXPECT_EQ(a.CompareTo(VLong(7), 0, 99), -1) << "no element compares below";
}

// --- pictures ---

TEST(VArrayValueTest, PictureArraysStoreOnlyPictures)
{
    VArrayImage pictures(2);
    // A number is no picture, so the element stays without one and no error is raised.
    pictures.FromValue(VLong(3), 1);
    EXPECT_EQ(pictures.GetImageElement(1), nullptr);
    EXPECT_EQ(pictures.FindValue(VLong(3), 1, true, 0), -1);
    EXPECT_EQ(pictures.CompareTo(VLong(3), 0, 1), kCompareUnordered);
    Handle h = nullptr;
    VHandleStream stream(&h);
    EXPECT_EQ(stream.OpenWriting(), 0);
    // The refusal comes before anything is written, as the stream size of 0 confirms. A partial
    // record would spoil what follows in a stream.
    EXPECT_EQ(pictures.WriteToStream(stream, kTagValue), kErrNotStreamable);
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.CloseWriting(true), 0);
    gMemoryMgr->DisposeHandle(h);
}

// --- streams ---

struct ArrayStreamCase {
    const char* name;
    std::unique_ptr<VArrayValue> array;
    Bytes bigEndian;             // tagged, orders (1, 2)
    std::vector<int> fields;     // widths of the numbers in order, for the other byte order
};

std::vector<ArrayStreamCase> ArrayStreamCases()
{
    std::vector<ArrayStreamCase> cases;
    // Bits are packed from the lowest up: element 1 is bit 0 of the first byte, 0x01, and element
    // 10 is bit 1 of the second, 0x02. Ten elements take two bytes, each listed as a field of
    // width 1 because byte order does not touch them.
    auto bits = std::make_unique<VArrayBoolean>(10);
    bits->SetBoolean(true, 1);
    bits->SetBoolean(true, 10);
    cases.push_back({"booleans", std::move(bits), {0, 0, 0, 100, 0, 0, 0, 10, 0x01, 0x02}, {4, 4, 1, 1}});

    auto words = std::make_unique<VArrayWord>(0);
    words->AppendWord(1, false);
    words->AppendWord(-2, false);
    cases.push_back({"words", std::move(words), {0, 0, 0, 101, 0, 0, 0, 2, 0, 1, 0xFF, 0xFE}, {4, 4, 2, 2}});

    auto longs = std::make_unique<VArrayLong>(0);
    longs->AppendLong(0x01020304, false);
    cases.push_back({"longs", std::move(longs), {0, 0, 0, 102, 0, 0, 0, 1, 1, 2, 3, 4}, {4, 4, 4}});

    auto reals = std::make_unique<VArrayReal>(0);
    reals->AppendReal(1.0, false);
    cases.push_back({"reals", std::move(reals), {0, 0, 0, 104, 0, 0, 0, 1, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, {4, 4, 8}});

    auto times = std::make_unique<VArrayHour>(0);
    // 3661 is 0x0E4D: 14 * 256 + 77.
    times->AppendTime(3661, false);
    cases.push_back({"times", std::move(times), {0, 0, 0, 105, 0, 0, 0, 1, 0, 0, 0x0E, 0x4D}, {4, 4, 4}});

    auto dates = std::make_unique<VArrayDate>(0);
    // Day, month and year are written as three words; 2001 is 0x07D1.
    dates->AppendDate({1, 5, 2001}, false);
    cases.push_back({"dates", std::move(dates), {0, 0, 0, 106, 0, 0, 0, 1, 0, 1, 0, 5, 0x07, 0xD1}, {4, 4, 2, 2, 2}});

    auto strings = std::make_unique<VArrayString>(0);
    // The mark for the empty element is listed as one number of 4 bytes, so its letters are
    // reversed along with the other fields in order 2.
    FillStrings(*strings, {"ab", nullptr});
    cases.push_back({"strings", std::move(strings),
        {0, 0, 0, 107, 0, 0, 0, 2,           // kind, count
            0, 0, 0, 1,                      // class code of VStr<80>
            0, 0, 0, 2, 0, 0, 0, 2,          // length, character set
            0, 'a', 0, 'b', 0, 0,            // the units and the closing zero
            'N', 'U', 'L', 'L'},             // the empty element
        {4, 4, 4, 4, 4, 2, 2, 2, 4}});

    cases.push_back({"empty", std::make_unique<VArrayLong>(0), {0, 0, 0, 102, 0, 0, 0, 0}, {4, 4}});
    return cases;
}

// Derives the order 2 bytes from the order 1 bytes by reversing each field on its own: {0, 0, 0,
// 101} becomes {101, 0, 0, 0}. The widths have to add up to the whole length, or the fields after
// a gap would be cut in the wrong places.
Bytes InOrder(const Bytes& big, const std::vector<int>& fields, int16_t order)
{
    Bytes out(big);
    if (order == 1)
        return out;
    size_t at = 0;
    for (int width : fields) {
        std::reverse(out.begin() + long(at), out.begin() + long(at) + width);
        at += size_t(width);
    }
    return out;
}

Bytes WriteArray(const VArrayValue& a, int16_t order)
{
    // The stream works through the address of this variable, so the handle is read from here after
    // writing has ended and is disposed here too.
    Handle h = nullptr;
    VHandleStream stream(&h);
    EXPECT_EQ(stream.OpenWriting(), 0);
    // Has to come before the first write, because the kind and the count are numbers in that order
    // as well.
    stream.SetByteOrder(order, 2);
    EXPECT_EQ(stream.PutObject(a, /*tagged=*/true), 0);
    EXPECT_EQ(stream.CloseWriting(/*setSize=*/true), 0);
    // The handle's size is taken as the length of the data, which is why writing is closed with
    // setSize true.
    Bytes out(*h, *h + gMemoryMgr->GetHandleSize(h));
    gMemoryMgr->DisposeHandle(h);
    return out;
}

TEST(VArrayValueTest, StreamsCarryTheExactLayoutInBothByteOrders)
{
    for (const ArrayStreamCase& c : ArrayStreamCases()) {
        for (int16_t order : {int16_t(1), int16_t(2)}) {
            std::string where = std::string(c.name) + " order " + std::to_string(order);
            Bytes expected = InOrder(c.bigEndian, c.fields, order);
            EXPECT_EQ(WriteArray(*c.array, order), expected) << where;

            VPtrStream stream(reinterpret_cast<const char*>(expected.data()), uint32_t(expected.size()));
            EXPECT_EQ(stream.OpenReading(), 0);
            stream.SetByteOrder(order, 2);
            // The tag is the array's kind. It is read separately because it decides which array to
            // make; GetObject then reads what follows it.
            int32_t kind = stream.ReadLong();
            std::unique_ptr<VValue> back(NewValueOfKind(kind));
            auto& array = static_cast<VArrayValue&>(*back);
            array.SetCount(30, false);   // an earlier content is replaced
            EXPECT_EQ(stream.GetObject(array), 0) << where;
            // Reading must stop exactly at the end. Bytes left over or read too far would shift
            // whatever comes next in a longer stream.
            EXPECT_EQ(stream.GetPos(), int32_t(expected.size())) << where;
            ASSERT_EQ(array.GetCount(), c.array->GetCount()) << where;
            for (int32_t i = 1; i <= array.GetCount(); ++i) {
                // Strings are compared by their text, which also tells an element without an
                // object from one with an empty string.
                if (c.array->GetElementKind() == kValueString) {
                    EXPECT_EQ(ElementText(array, i), ElementText(*c.array, i)) << where << " element " << i;
                    continue;
                }
                EXPECT_EQ(array.GetReal(i), c.array->GetReal(i)) << where << " element " << i;
                EXPECT_EQ(array.GetBoolean(i), c.array->GetBoolean(i)) << where << " element " << i;
                EXPECT_EQ(VDateInMem::CompareDates(array.GetDate(i), c.array->GetDate(i)), 0) << where;
            }
        }
    }
}

TEST(VArrayValueTest, TruncatedOrDamagedStreamsGiveTheEndError)
{
    for (const ArrayStreamCase& c : ArrayStreamCases()) {
        Bytes data = WriteArray(*c.array, 1);
        // The array is made from its known kind here, so the 4-byte tag has to go before GetObject
        // sees the data.
        data.erase(data.begin(), data.begin() + 4);   // the kind
        for (size_t length = 0; length < data.size(); ++length) {
            // Each prefix is copied to a block of its own, so the bytes that were cut off do not
            // lie behind it where a reader could still find them. The extra byte keeps the block
            // from being empty at length 0.
            std::unique_ptr<char[]> prefix(new char[length + 1]);
            std::memcpy(prefix.get(), data.data(), length);
            VPtrStream stream(prefix.get(), uint32_t(length));
            EXPECT_EQ(stream.OpenReading(), 0);
            stream.SetByteOrder(1, 2);
            std::unique_ptr<VValue> v(NewValueOfKind(c.array->GetValueKind()));
            EXPECT_EQ(stream.GetObject(*v), kStreamErrEnd) << c.name << " cut at " << length;
        }
    }
    // A count far beyond the data allocates nothing and reports the end.
    const uint8_t huge[] = {0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4};
    // The data claims 0x7FFFFFFF elements, and four bytes follow. The count must stay 0 for each
    // kind.
    for (int32_t kind : {100, 101, 102, 104, 105, 106, 107}) {
        VPtrStream stream(reinterpret_cast<const char*>(huge), sizeof huge);
        EXPECT_EQ(stream.OpenReading(), 0);
        stream.SetByteOrder(1, 2);
        std::unique_ptr<VValue> v(NewValueOfKind(kind));
        EXPECT_EQ(stream.GetObject(*v), kStreamErrEnd) << kind;
        EXPECT_EQ(static_cast<VArrayValue&>(*v).GetCount(), 0) << kind;
    }
    // An unknown string class code cannot be skipped: the data is refused.
    const uint8_t badClass[] = {0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0};
    // One element is announced, with class code 9 and four more bytes. Without a known class the
    // length of the element cannot be told, so there is no place to go on reading.
    VPtrStream stream(reinterpret_cast<const char*>(badClass), sizeof badClass);
    EXPECT_EQ(stream.OpenReading(), 0);
    stream.SetByteOrder(1, 2);
    VArrayString strings(0);
    EXPECT_EQ(stream.GetObject(strings), kStreamErrEnd);
}

// --- string lists from resource files ---

TEST(VArrayValueResourceTest, StringListsLoadAndAppend)
{
    // Backs the resource file. The file object lives in the inner block, so it is gone before the
    // handle is disposed at the end.
    Handle image = gMemoryMgr->NewHandle(0, 0);
    {
        VMemResFile file(image, /*create=*/true);
        // The count is a word with its low byte first, followed by each text behind its length
        // byte. The literal is split after \x05 and \x04 because a hex escape takes in all hex
        // digits that follow, and the A of "Alpha" and the B of "Beta" are such digits.
        const char list[] = "\x02\x00\x05" "Alpha" "\x04" "Beta";
        // One less than the size of the literal, to leave out its closing zero.
        ASSERT_EQ(file.AddResource(FourCC("STR#"), 128, nullptr, list, sizeof list - 1), 128);

        VArrayString strings(0);
        FillStrings(strings, {"Zero"});
        // Appending keeps "Zero" in front, while LoadFromResource below replaces the contents, so
        // the count goes from 3 to 2.
        strings.AppendFromResource(&file, 128);
        ASSERT_EQ(strings.GetCount(), 3);
        EXPECT_EQ(ElementText(strings, 1), "Zero");
        EXPECT_EQ(ElementText(strings, 2), "Alpha");
        EXPECT_EQ(ElementText(strings, 3), "Beta");

        strings.LoadFromResource(&file, 128);
        ASSERT_EQ(strings.GetCount(), 2);
        EXPECT_EQ(ElementText(strings, 1), "Alpha");

        strings.AppendFromResource(&file, 999);
        EXPECT_EQ(strings.GetCount(), 2) << "a missing list appends nothing";
        strings.AppendFromResource(nullptr, 128);
        EXPECT_EQ(strings.GetCount(), 2);
        strings.LoadFromResource(&file, 999);
        EXPECT_EQ(strings.GetCount(), 0) << "loading a missing list leaves the array empty";

        VArrayLong numbers(0);
        // The 7 makes the clearing visible: a number array loses its contents on loading even
        // though it takes none of the strings.
        numbers.AppendLong(7, false);
        numbers.LoadFromResource(&file, 128);
        EXPECT_EQ(numbers.GetCount(), 0) << "only string arrays take the items";
    }
    gMemoryMgr->DisposeHandle(image);
}

} // namespace

} // namespace VArrayValueTest_local
