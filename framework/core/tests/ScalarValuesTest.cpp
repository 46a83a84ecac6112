/*
 * Checks the scalar value classes (boolean, word, long, long8, real, time, date and the empty
 * value) for conversion, null flags, comparison, text, saving, streaming and calendar arithmetic.
 * Many tests are tables: a value is built from its kind number by MakeKind, changed by one
 * operation and read back through the common getters, so one loop can cover several classes. Probe
 * takes the other side of a copy and shows which getter or setter a class picks. The stream tests
 * share StreamCases, Write and ReadFramed, which compare exact bytes in both byte orders. Tests
 * touching process-wide state, namely the debug hooks and the TZ variable, put it back before they
 * end.
 */
#include "framework/core/VBoolean.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VLong.h"
#include "framework/core/VLong8.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VReal.h"
#include "framework/core/VStr.h"
#include "framework/core/VWord.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VPtrStream.h"
#include "platform/toolbox/TbDebug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ScalarValuesTest_local {

namespace {

using Bytes = std::vector<uint8_t>;

// Counts calls of the debug hook installed in InMemFormsAndClones. It lives at namespace scope
// because that hook is a lambda without captures, which can reach static variables but not the
// test's locals.
int sWarnings = 0;

// Kind 12 has no entry in NewValueOfKind; every other scalar kind does.
std::unique_ptr<VValue> MakeKind(int32_t kind)
{
    // Without this branch the factory would return an empty value of kind 0 for kind 12, as
    // NewValuesByKind expects, and the long8 rows would fail their kind check.
    if (kind == kValueLong8)
        return std::make_unique<VLong8>(0);
    return std::unique_ptr<VValue>(NewValueOfKind(kind));
}

bool SameDate(const VDateRecord& a, const VDateRecord& b)
{
    return a.day == b.day && a.month == b.month && a.year == b.year;
}

std::string DateText(const VDateRecord& d)
{
    return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year);
}

// --- the conversion table ---

enum class Setter { Boolean, Word, Long, Long8, Time, Real, Date };

const char* SetterName(Setter s)
{
    // Indexed by the enumerator's number, so the names must stay in the order of Setter. A new
    // enumerator needs its name at the same position, or the lookup reads the wrong entry or runs
    // past the array.
    static const char* kNames[] = {"SetBoolean", "SetWord", "SetLong", "SetLong8", "SetTime", "SetReal", "SetDate"};
    return kNames[int(s)];
}

// The inputs every row uses, chosen to show truncation and narrowing.
void Apply(VValue& v, Setter s)
{
    // A day that does not exist, so a stored date shows whether SetDate normalised it: kind 7 must
    // read back 1 May 2001.
    static const VDateRecord kApril31{31, 4, 2001};
    switch (s) {
    case Setter::Boolean: v.SetBoolean(true); break;
    case Setter::Word: v.SetWord(-2); break;
    case Setter::Long: v.SetLong(-70000); break;
    case Setter::Long8: v.SetLong8(4294967301LL); break;   // 2^32 + 5
    case Setter::Time: v.SetTime(3661); break;
    // The fraction tells truncation from rounding: integer kinds must give -2, where rounding or
    // flooring would give -3. Only the real kind keeps -2.75.
    case Setter::Real: v.SetReal(-2.75); break;
    case Setter::Date: v.SetDate(&kApril31); break;
    }
}

// What each getter must return after one setter call. The rows of kConversions fill it by
// position, so reordering the fields would silently move expected numbers to other getters.
struct Readings {
    bool boolean;
    int16_t word;
    int32_t longValue;
    int64_t long8;
    int32_t time;
    double real;
    VDateRecord date;
};

// One setter applied to one kind. When stored is false, expected holds what a new value of that
// kind reads, for example -1 for a time given a date, because the ignored setter must leave the
// datum as it was.
struct ConversionRow {
    int32_t kind;
    Setter setter;
    bool stored;         // false: the setter is ignored (datum and null flag stay)
    Readings expected;
};

// What GetDate gives for kinds that hold no date, and also the datum of a new or cleared date.
// SetDate keeps it as 0/0/0 instead of normalising it to a day in an earlier year.
constexpr VDateRecord kNoDate{0, 0, 0};

// Word: -70000 keeps its low 16 bits (0xEE90 = -4464). Long8 to 32 bits: 5.
// Real: truncation toward zero; 2^32 + 5 is outside 32 bits (smallest long).
const ConversionRow kConversions[] = {
    {1, Setter::Boolean, true, {true, 1, 1, 1, 1, 1.0, kNoDate}},
    {1, Setter::Word, true, {true, 1, 1, 1, 1, 1.0, kNoDate}},
    {1, Setter::Long, true, {true, 1, 1, 1, 1, 1.0, kNoDate}},
    {1, Setter::Long8, true, {true, 1, 1, 1, 1, 1.0, kNoDate}},
    {1, Setter::Time, true, {true, 1, 1, 1, 1, 1.0, kNoDate}},
    {1, Setter::Real, true, {true, 1, 1, 1, 1, 1.0, kNoDate}},
    {1, Setter::Date, false, {false, 0, 0, 0, 0, 0.0, kNoDate}},

    {2, Setter::Boolean, true, {true, 1, 1, 1, 1, 1.0, kNoDate}},
    {2, Setter::Word, true, {true, -2, -2, -2, -2, -2.0, kNoDate}},
    {2, Setter::Long, true, {true, -4464, -4464, -4464, -4464, -4464.0, kNoDate}},
    {2, Setter::Long8, true, {true, 5, 5, 5, 5, 5.0, kNoDate}},
    {2, Setter::Time, true, {true, 3661, 3661, 3661, 3661, 3661.0, kNoDate}},
    {2, Setter::Real, true, {true, -2, -2, -2, -2, -2.0, kNoDate}},
    {2, Setter::Date, false, {false, 0, 0, 0, 0, 0.0, kNoDate}},

    {3, Setter::Boolean, true, {true, 1, 1, 1, 1, 1.0, kNoDate}},
    {3, Setter::Word, true, {true, -2, -2, -2, -2, -2.0, kNoDate}},
    {3, Setter::Long, true, {true, -4464, -70000, -70000, -70000, -70000.0, kNoDate}},
    {3, Setter::Long8, true, {true, 5, 5, 5, 5, 5.0, kNoDate}},
    {3, Setter::Time, true, {true, 3661, 3661, 3661, 3661, 3661.0, kNoDate}},
    {3, Setter::Real, true, {true, -2, -2, -2, -2, -2.0, kNoDate}},
    {3, Setter::Date, false, {false, 0, 0, 0, 0, 0.0, kNoDate}},

    {12, Setter::Boolean, true, {true, 1, 1, 1, 1, 1.0, kNoDate}},
    {12, Setter::Word, true, {true, -2, -2, -2, -2, -2.0, kNoDate}},
    {12, Setter::Long, true, {true, -4464, -70000, -70000, -70000, -70000.0, kNoDate}},
    {12, Setter::Long8, true, {true, 5, 5, 4294967301LL, 5, 4294967301.0, kNoDate}},
    {12, Setter::Time, true, {true, 3661, 3661, 3661, 3661, 3661.0, kNoDate}},
    {12, Setter::Real, true, {true, -2, -2, -2, -2, -2.0, kNoDate}},
    {12, Setter::Date, false, {false, 0, 0, 0, 0, 0.0, kNoDate}},

    {5, Setter::Boolean, true, {true, 1, 1, 1, 1, 1.0, kNoDate}},
    {5, Setter::Word, true, {true, -2, -2, -2, -2, -2.0, kNoDate}},
    {5, Setter::Long, true, {true, -4464, -70000, -70000, -70000, -70000.0, kNoDate}},
    {5, Setter::Long8, true, {true, 0, INT32_MIN, 4294967301LL, INT32_MIN, 4294967301.0, kNoDate}},
    {5, Setter::Time, true, {true, 3661, 3661, 3661, 3661, 3661.0, kNoDate}},
    {5, Setter::Real, true, {true, -2, -2, -2, -2, -2.75, kNoDate}},
    {5, Setter::Date, false, {false, 0, 0, 0, 0, 0.0, kNoDate}},

    // Times never read or write booleans; a new time holds -1 seconds.
    {6, Setter::Boolean, false, {false, -1, -1, -1, -1, -1.0, kNoDate}},
    {6, Setter::Word, true, {false, -2, -2, -2, -2, -2.0, kNoDate}},
    {6, Setter::Long, true, {false, -4464, -70000, -70000, -70000, -70000.0, kNoDate}},
    {6, Setter::Long8, true, {false, 5, 5, 5, 5, 5.0, kNoDate}},
    {6, Setter::Time, true, {false, 3661, 3661, 3661, 3661, 3661.0, kNoDate}},
    {6, Setter::Real, true, {false, -2, -2, -2, -2, -2.0, kNoDate}},
    {6, Setter::Date, false, {false, -1, -1, -1, -1, -1.0, kNoDate}},

    // Dates take only dates, normalised: 31 April is 1 May.
    {7, Setter::Boolean, false, {false, 0, 0, 0, 0, 0.0, kNoDate}},
    {7, Setter::Word, false, {false, 0, 0, 0, 0, 0.0, kNoDate}},
    {7, Setter::Long, false, {false, 0, 0, 0, 0, 0.0, kNoDate}},
    {7, Setter::Long8, false, {false, 0, 0, 0, 0, 0.0, kNoDate}},
    {7, Setter::Time, false, {false, 0, 0, 0, 0, 0.0, kNoDate}},
    {7, Setter::Real, false, {false, 0, 0, 0, 0, 0.0, kNoDate}},
    {7, Setter::Date, true, {false, 0, 0, 0, 0, 0.0, {1, 5, 2001}}},
};

TEST(ScalarValuesTest, EverySetterThroughEveryGetterByKind)
{
    for (const ConversionRow& row : kConversions) {
        // A new value for each row keeps the rows independent; an ignored setter would otherwise
        // show the datum left by the row before.
        std::unique_ptr<VValue> v = MakeKind(row.kind);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->GetValueKind(), row.kind);
        std::string where = "kind " + std::to_string(row.kind) + " " + SetterName(row.setter);
        // The flag is raised first so that it reveals whether the setter took effect. Stored rows
        // must come out not null, ignored rows must still be null.
        v->SetNull(true);
        Apply(*v, row.setter);
        EXPECT_EQ(v->IsNull(), !row.stored) << where << ": a setter clears the null flag, an ignored one does not";
        const Readings& e = row.expected;
        EXPECT_EQ(v->GetBoolean(), e.boolean) << where << " GetBoolean";
        EXPECT_EQ(v->GetWord(), e.word) << where << " GetWord";
        EXPECT_EQ(v->GetLong(), e.longValue) << where << " GetLong";
        EXPECT_EQ(v->GetLong8(), e.long8) << where << " GetLong8";
        EXPECT_EQ(v->GetTime(), e.time) << where << " GetTime";
        // Exact equality is right here because each expected real, -2.75 and 4294967301.0
        // included, has an exact double representation.
        EXPECT_EQ(v->GetReal(), e.real) << where << " GetReal";
        EXPECT_TRUE(SameDate(v->GetDate(), e.date)) << where << " GetDate " << DateText(v->GetDate());
    }
}

TEST(ScalarValuesTest, NewValuesByKind)
{
    // Expected state straight from the factory. A new scalar is not null and reads 0, except a
    // time, which reads -1. Kinds the factory does not make come back as an empty value: null,
    // zero and with nothing to save.
    struct Case {
        int32_t kind;
        bool null;
        int32_t longValue;
        int32_t saveSize;
        bool numeric;
    };
    const Case cases[] = {
        {0, true, 0, 0, false},   {1, false, 0, 1, false}, {2, false, 0, 2, true},
        {3, false, 0, 4, true},   {5, false, 0, 8, true},  {6, false, -1, 4, false},
        {7, false, 0, 6, false},  {4, false, 0, 16, true},  {9, true, 0, 0, false},
        {103, true, 0, 0, false}, {12, true, 0, 0, false}, {-1, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VValue> v(NewValueOfKind(c.kind));
        ASSERT_NE(v, nullptr) << "kind " << c.kind;
        // Kinds 0 to 7 must report their own number and others must report 0. So 103 gives made ==
        // false and an expected kind of 0, while -1 is caught by the lower bound.
        bool made = c.kind <= 7 && c.kind >= 0;
        EXPECT_EQ(v->GetValueKind(), made ? c.kind : 0) << "kind " << c.kind;
        EXPECT_EQ(v->IsNull(), c.null) << "kind " << c.kind;
        EXPECT_EQ(v->GetLong(), c.longValue) << "kind " << c.kind;
        EXPECT_EQ(v->GetSaveSize(), c.saveSize) << "kind " << c.kind;
        EXPECT_EQ(v->IsNumeric(), c.numeric) << "kind " << c.kind;
        EXPECT_TRUE(v->IsTypedValue()) << "kind " << c.kind;
    }
    // Built directly because the factory answers kind 12 with an empty value, so the table above
    // cannot show the numeric flag and save size of a long8.
    VLong8 long8(0);
    EXPECT_TRUE(long8.IsNumeric());
    EXPECT_EQ(long8.GetSaveSize(), 8);
}

// --- which operation each class calls on the other value ---

// A value that answers a different number from every getter and records
// the setters called on it.
class Probe : public VValueSingle {
public:
    // Nothing in these tests clones a probe, so there is no copy to hand out. A test that passes a
    // Probe to cloning code would need a real implementation first.
    VValue* Clone() const override { return nullptr; }
    bool IsTypedValue() const override { return true; }
    // A number that no table here uses as a kind, so a class under test cannot take the probe for
    // one of its own kind and bypass the getters.
    int32_t GetValueKind() const override { return 99; }
    int32_t CompareTo(const VValueSingle&, int32_t, int32_t) const override { return 0; }
    bool GetBoolean(int32_t) const override { return false; }
    int16_t GetWord(int32_t) const override { return 2; }
    int32_t GetLong(int32_t) const override { return 3; }
    int64_t GetLong8(int32_t) const override { return 4; }
    double GetReal(int32_t) const override { return 5.5; }
    int32_t GetTime(int32_t) const override { return 6; }
    VDateRecord GetDate(int32_t) const override { return {31, 4, 1999}; }
    // The setters append without a separator. A copy that called two setters would leave a text
    // such as "SetLong 1SetBoolean 1", which matches no expected entry, so the tests also prove
    // that a single call was made.
    void SetBoolean(bool v, int32_t) override { fCalls += "SetBoolean " + std::to_string(v); }
    void SetWord(int16_t v, int32_t) override { fCalls += "SetWord " + std::to_string(v); }
    void SetLong(int32_t v, int32_t) override { fCalls += "SetLong " + std::to_string(v); }
    void SetLong8(int64_t v, int32_t) override { fCalls += "SetLong8 " + std::to_string(v); }
    void SetTime(int32_t v, int32_t) override { fCalls += "SetTime " + std::to_string(v); }
    // The cast drops the fraction to keep the record short: 9.0 is recorded as "SetReal 9". Cases
    // must therefore use whole numbers if the value is to be checked in full.
    void SetReal(double v, int32_t) override { fCalls += "SetReal " + std::to_string(int(v)); }
    void SetDate(const VDateRecord* d, int32_t) override { fCalls += "SetDate " + DateText(*d); }
    void FromValue(const VValue&, int32_t) override { fCalls += "FromValue"; }
    std::string fCalls;
};

TEST(ScalarValuesTest, CopyToUsesTheListedTargetSetter)
{
    // The two copies may choose different setters. A boolean goes out as SetLong 1 through CopyTo
    // but as SetBoolean 1 through CopyToSingle, and a date hands itself over with FromValue in the
    // first case and SetDate in the second.
    struct Case {
        const char* name;
        std::unique_ptr<VValue> source;
        const char* copyTo;
        const char* copyToSingle;
    };
    Case cases[] = {
        {"boolean", std::make_unique<VBoolean>(true), "SetLong 1", "SetBoolean 1"},
        {"word", std::make_unique<VWord>(-2), "SetWord -2", "SetWord -2"},
        {"long", std::make_unique<VLong>(7), "SetLong 7", "SetLong 7"},
        {"long8", std::make_unique<VLong8>(8), "SetLong8 8", "SetLong8 8"},
        {"real", std::make_unique<VReal>(9.0), "SetReal 9", "SetReal 9"},
        {"time", std::make_unique<VHour>(10), "SetLong 10", "SetTime 10"},
        {"date", std::make_unique<VDate>(VDateRecord{2, 3, 2004}), "FromValue", "SetDate 2/3/2004"},
    };
    for (Case& c : cases) {
        // Each copy gets its own probe, because fCalls accumulates and the second record would
        // otherwise start with the first.
        Probe a;
        c.source->CopyTo(a);
        EXPECT_EQ(a.fCalls, c.copyTo) << c.name;
        Probe b;
        c.source->CopyToSingle(b);
        EXPECT_EQ(b.fCalls, c.copyToSingle) << c.name;
    }
}

TEST(ScalarValuesTest, FromValueAndFromValueSingleReadTheListedGetter)
{
    // Probe: GetBoolean false, GetWord 2, GetLong 3, GetLong8 4, GetReal 5.5,
    // GetTime 6, GetDate 31/4/1999 (normalised to 1/5/1999 on storing).
    struct Case {
        int32_t kind;
        double fromValue;
        double fromValueSingle;
    };
    const Case cases[] = {
        {1, 0, 1},       // GetBoolean / GetLong != 0
        {2, 2, 3},       // GetWord / GetLong
        {3, 3, 3},       // GetLong / GetLong
        {12, 4, 4},      // GetLong8 / GetLong8
        {5, 5.5, 5.5},   // GetReal / GetReal
        {6, 6, 3},       // GetTime / GetLong
    };
    Probe probe;
    // GetReal reads the result for all six kinds, so one column of doubles is enough. For the
    // boolean, FromValue stores false and reads 0, while FromValueSingle sees GetLong 3, stores
    // true and reads 1. Dates are tested apart because their GetReal is 0 whatever they hold.
    for (const Case& c : cases) {
        std::unique_ptr<VValue> a = MakeKind(c.kind);
        a->FromValue(probe);
        EXPECT_EQ(a->GetReal(), c.fromValue) << "kind " << c.kind << " FromValue";
        std::unique_ptr<VValue> b = MakeKind(c.kind);
        b->FromValueSingle(probe);
        EXPECT_EQ(b->GetReal(), c.fromValueSingle) << "kind " << c.kind << " FromValueSingle";
    }
    VDate date;
    date.FromValue(probe);
    EXPECT_TRUE(SameDate(date.GetDate(), {1, 5, 1999})) << DateText(date.GetDate());
    // Starts from a date the probe does not supply, so an unwanted store would show as 1/5/1999.
    VDate untouched(VDateRecord{1, 1, 2000});
    untouched.FromValueSingle(probe);
    EXPECT_TRUE(SameDate(untouched.GetDate(), {1, 1, 2000})) << "dates ignore FromValueSingle";
}

TEST(ScalarValuesTest, FromVStringReadsTheText)
{
    VStr<31> text;
    // The same text gives two results. As a time it is 1 * 3600 + 0 * 60 + 5 = 3605 seconds; as a
    // number with the colons skipped it is 10005.
    text.FromAnsiCString("1:00:05");
    VHour owning(0);
    owning.FromVString(text);
    EXPECT_EQ(owning.GetTime(), 3605) << "an owning time reads the text as a time";
    int32_t cell = 0;
    VHourInMem inMem(&cell, /*clear=*/true);
    inMem.FromVString(text);
    EXPECT_EQ(cell, 10005) << "a time in memory reads the text's real (other characters skipped), truncated";

    text.FromAnsiCString("-12.9");
    struct Case {
        int32_t kind;
        double expected;
    };
    // The integer kinds truncate -12.9 toward zero to -12. The real must equal the literal
    // exactly, so the text reader has to arrive at the same double as the compiler.
    const Case cases[] = {{2, -12}, {3, -12}, {12, -12}, {5, -12.9}};
    for (const Case& c : cases) {
        std::unique_ptr<VValue> v = MakeKind(c.kind);
        v->FromVString(text);
        EXPECT_EQ(v->GetReal(), c.expected) << "kind " << c.kind;
    }

    text.SetNull(true);
    VHour notConsulted(9);
    notConsulted.FromVString(text);
    EXPECT_FALSE(notConsulted.IsNull()) << "the owning time does not consult the null flag";
}

// --- null rules ---

TEST(ScalarValuesTest, NullRulesOfEveryKind)
{
    Probe probe;   // not null
    for (int32_t kind : {1, 2, 3, 5, 6, 7, 12}) {
        std::unique_ptr<VValue> source = MakeKind(kind);
        std::unique_ptr<VValue> target = MakeKind(kind);
        // Dates ignore SetLong and the other kinds ignore SetDate, so each needs its own setter to
        // give the source a datum that differs from the target's.
        if (kind == 7) {
            VDateRecord d{5, 6, 2007};
            source->SetDate(&d);
        } else {
            source->SetLong(1);
        }
        VDateRecord other{9, 9, 2009};
        // Both setters are called without asking for the kind, since each kind ignores the one
        // that does not suit it. A date ends up as 9/9/2009 and the rest as 0, including the time,
        // which would otherwise start at -1. The kept value below gets the same treatment, so the
        // readings saved here also describe its datum.
        target->SetDate(&other);
        target->SetWord(0);
        double targetReal = target->GetReal();
        VDateRecord targetDate = target->GetDate();

        // Set before Clear so that the test can see Clear lower the flag. Clear also gives a time
        // 0 seconds, unlike the -1 of a new one.
        target->SetNull(true);
        target->Clear();
        EXPECT_FALSE(target->IsNull()) << "kind " << kind << ": a cleared value is not null";
        EXPECT_EQ(target->GetReal(), 0.0) << "kind " << kind;
        EXPECT_TRUE(SameDate(target->GetDate(), kNoDate)) << "kind " << kind;

        // FromValue from a null source copies the datum, then marks null.
        source->SetNull(true);
        target->FromValue(*source);
        EXPECT_TRUE(target->IsNull()) << "kind " << kind << " FromValue";
        EXPECT_EQ(target->GetReal(), source->GetReal()) << "kind " << kind << " FromValue copies the datum";
        EXPECT_TRUE(SameDate(target->GetDate(), source->GetDate())) << "kind " << kind;

        // FromValueSingle from a null source marks null and keeps the datum.
        std::unique_ptr<VValue> kept = MakeKind(kind);
        kept->SetDate(&other);
        kept->SetWord(0);
        // The cast is not checked at run time, so each kind listed in the loop must produce a
        // class derived from VValueSingle.
        kept->FromValueSingle(static_cast<const VValueSingle&>(*source));
        EXPECT_EQ(kept->IsNull(), kind != 7) << "kind " << kind << " FromValueSingle (dates ignore it)";
        EXPECT_EQ(kept->GetReal(), targetReal) << "kind " << kind << " FromValueSingle keeps the datum";
        EXPECT_TRUE(SameDate(kept->GetDate(), targetDate)) << "kind " << kind;

        // A setter on a null value makes it not null.
        if (kind == 7)
            kept->SetDate(&other);
        else
            kept->SetLong(4);
        EXPECT_FALSE(kept->IsNull()) << "kind " << kind;

        // A non-null source makes the target not null.
        kept->SetNull(true);
        kept->FromValue(probe);
        EXPECT_FALSE(kept->IsNull()) << "kind " << kind;
    }
}

TEST(ScalarValuesTest, InMemFormsAndClones)
{
    int32_t cell = 42;
    // The InMem forms work on a cell owned by the caller, which must outlive them. Two of them on
    // one cell share the datum, but each has its own null flag: keep is null here while cleared is
    // not.
    VLongInMem keep(&cell, /*clear=*/false);
    EXPECT_EQ(keep.GetLong(), 42) << "without clear the datum is not touched";
    keep.SetNull(true);
    // Construction with clear writes 0 through the pointer, so it also wipes the 42 that keep was
    // reading.
    VLongInMem cleared(&cell, /*clear=*/true);
    EXPECT_EQ(cell, 0);
    EXPECT_FALSE(cleared.IsNull());
    keep.SetLong(5);
    EXPECT_EQ(cleared.GetLong(), 5) << "both read the same cell";

    keep.SetNull(true);
    // The clone of an InMem value is an owning VLong, not another view of the cell. It takes the
    // datum but not the flag: keep is null, its clone is not.
    std::unique_ptr<VValue> clone(keep.Clone());
    EXPECT_FALSE(clone->IsNull()) << "a clone is not null";
    clone->SetLong(6);
    EXPECT_EQ(cell, 5) << "a clone owns its datum";
    EXPECT_NE(dynamic_cast<VLong*>(clone.get()), nullptr);

    VLong original(11);
    // The counter is reset and the hook installed directly before the copy, then removed directly
    // after it, so that exactly the warnings of this one construction are counted.
    sWarnings = 0;
    TbSetDebugHooks({[](const unsigned char*, void*) { ++sWarnings; }, nullptr});
    VLong copy(original);   // value copy: its own datum
    TbSetDebugHooks({});
    EXPECT_EQ(sWarnings, 1) << "copying a value reports the root class's copy warning";
    copy.SetLong(12);
    EXPECT_EQ(original.GetLong(), 11);
    EXPECT_EQ(copy.GetLong(), 12);

    VEmpty empty;
    std::unique_ptr<VValue> emptyClone(empty.Clone());
    EXPECT_TRUE(emptyClone->IsNull()) << "only the empty value's clone is null";

    // A null datum pointer is allowed even with clear set: there is nothing to write to, and the
    // later store has no effect.
    VLongInMem detached(nullptr, /*clear=*/true);
    detached.SetLong(3);
    EXPECT_EQ(detached.GetLong(), 0) << "no datum pointer: zero values, setters ignored";
}

// --- comparisons ---

TEST(ScalarValuesTest, CompareToReadsTheOtherByThisKind)
{
    // The left value decides how the right one is read, so swapping the sides can change the
    // outcome. A long reads an empty value as 0 and finds it equal to 0, but an empty value on the
    // left is unordered. True equals the long 5 because 5 reads as true.
    struct Case {
        const char* name;
        std::unique_ptr<VValueSingle> a;
        std::unique_ptr<VValueSingle> b;
        int32_t expected;
    };
    // NaN gives -1 on either side, so swapping the operands does not flip the sign. The result
    // therefore gives no usable order for sorting reals that may include NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Case cases[] = {
        {"equal longs", std::make_unique<VLong>(3), std::make_unique<VLong>(3), 0},
        {"long above", std::make_unique<VLong>(4), std::make_unique<VLong>(3), 1},
        {"word below a long", std::make_unique<VWord>(-1), std::make_unique<VLong>(70000), -1},
        {"long8 as 64 bits", std::make_unique<VLong8>(1LL << 40), std::make_unique<VLong8>(1), 1},
        {"real exact", std::make_unique<VReal>(0.1), std::make_unique<VReal>(0.1), 0},
        {"real 0 with NaN", std::make_unique<VReal>(0.0), std::make_unique<VReal>(nan), -1},
        {"NaN with real 0", std::make_unique<VReal>(nan), std::make_unique<VReal>(0.0), -1},
        {"true above false", std::make_unique<VBoolean>(true), std::make_unique<VBoolean>(false), 1},
        {"false below true", std::make_unique<VBoolean>(false), std::make_unique<VBoolean>(true), -1},
        {"booleans equal", std::make_unique<VBoolean>(true), std::make_unique<VLong>(5), 0},
        {"times", std::make_unique<VHour>(60), std::make_unique<VHour>(61), -1},
        {"dates by year first", std::make_unique<VDate>(VDateRecord{31, 12, 1999}),
            std::make_unique<VDate>(VDateRecord{1, 1, 2000}), -1},
        {"dates by month", std::make_unique<VDate>(VDateRecord{1, 3, 2000}),
            std::make_unique<VDate>(VDateRecord{28, 2, 2000}), 1},
        {"empty has no order", std::make_unique<VEmpty>(), std::make_unique<VLong>(1), kCompareUnordered},
        {"long with empty", std::make_unique<VLong>(0), std::make_unique<VEmpty>(), 0},
    };
    for (Case& c : cases)
        EXPECT_EQ(c.a->CompareTo(*c.b), c.expected) << c.name;
}

// --- text ---

TEST(ScalarValuesTest, TextOfNumbersAndBooleans)
{
    // The texts are checked by reading them back, not by their spelling, so a change of format
    // passes as long as it parses to the same value. One string serves all calls, which requires
    // GetText to replace the old content; text left from the number before would spoil the next
    // reading.
    VStr<80> out;
    VLong(-5).GetText(out);
    EXPECT_EQ(out.GetLong(), -5);
    VLong8(1LL << 40).GetText(out);
    EXPECT_EQ(out.GetLong8(), 1LL << 40);
    VReal(2.5).GetText(out);
    EXPECT_EQ(out.GetReal(), 2.5);
    VWord(-7).GetText(out);
    EXPECT_EQ(out.GetWord(), -7);
    VBoolean(true).GetText(out);
    EXPECT_TRUE(out.GetBoolean());
    VBoolean(false).GetText(out);
    EXPECT_FALSE(out.GetBoolean());
}

// --- flattening ---

TEST(ScalarValuesTest, SaveAndLoadNativeBytes)
{
    for (int32_t kind : {1, 2, 3, 5, 6, 7, 12}) {
        std::unique_ptr<VValue> a = MakeKind(kind);
        std::unique_ptr<VValue> b = MakeKind(kind);
        VDateRecord d{29, 2, 2004};
        // Each kind takes the setter it understands: the date keeps 29/2/2004, the numbers and the
        // time take -3, and the boolean becomes true.
        a->SetDate(&d);
        a->SetLong(-3);
        // The largest save size among these kinds is 8, so the check of the byte just after the
        // datum stays inside the buffer. Adding kind 4, whose save size is 16, would need a larger
        // one.
        unsigned char buffer[16];
        // The fill marks untouched bytes. After a long is saved, bytes 0 to 3 hold the datum and
        // byte 4 must still be 0xCC.
        std::memset(buffer, 0xCC, sizeof buffer);
        void* end = a->SaveToPtr(buffer);
        EXPECT_EQ(static_cast<unsigned char*>(end) - buffer, a->GetSaveSize()) << "kind " << kind;
        EXPECT_EQ(buffer[a->GetSaveSize()], 0xCC) << "kind " << kind << ": nothing beyond the save size";
        // Makes the target null so that the load can be seen to lower the flag as well as fill in
        // the datum.
        b->SetNull(true);
        const void* loadEnd = b->LoadFromPtr(buffer);
        EXPECT_EQ(static_cast<const unsigned char*>(loadEnd) - buffer, a->GetSaveSize()) << "kind " << kind;
        EXPECT_FALSE(b->IsNull()) << "kind " << kind;
        EXPECT_EQ(b->CompareTo(static_cast<const VValueSingle&>(*a)), 0) << "kind " << kind;
    }
    int16_t word = -2;
    VWord w(0);
    w.LoadFromPtr(&word);
    EXPECT_EQ(w.GetWord(), -2) << "native byte order";
}

// --- streams ---

struct StreamCase {
    const char* name;
    std::unique_ptr<VValue> value;
    // Four bytes of kind, then the datum. A date is written as year, month, day in two bytes each:
    // 2001 is 0x07D1, followed by 5 and 1. The stream form can differ from the saved one: a
    // boolean takes two bytes here but has a save size of 1.
    Bytes bigEndianTagged;   // with the orders (1, 2); the kind comes first
    int dataWordSize;        // size of the numbers after the kind, for reversal
};

std::vector<StreamCase> StreamCases()
{
    // Filled with push_back because a StreamCase owns its value through a unique_ptr and cannot be
    // copied, which rules out a braced list of cases.
    std::vector<StreamCase> cases;
    // There is no datum to reverse, but the word size must still be at least 1: with 0 the loop in
    // Reversed would never advance.
    cases.push_back({"empty", std::make_unique<VEmpty>(), {0, 0, 0, 0}, 1});
    cases.push_back({"boolean", std::make_unique<VBoolean>(true), {0, 0, 0, 1, 0x00, 0x01}, 2});
    cases.push_back({"word", std::make_unique<VWord>(-2), {0, 0, 0, 2, 0xFF, 0xFE}, 2});
    cases.push_back({"long", std::make_unique<VLong>(0x01020304), {0, 0, 0, 3, 1, 2, 3, 4}, 4});
    cases.push_back({"long8", std::make_unique<VLong8>(0x0102030405060708LL),
        {0, 0, 0, 12, 1, 2, 3, 4, 5, 6, 7, 8}, 8});
    cases.push_back({"real", std::make_unique<VReal>(1.0), {0, 0, 0, 5, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, 8});
    cases.push_back({"time", std::make_unique<VHour>(3661), {0, 0, 0, 6, 0x00, 0x00, 0x0E, 0x4D}, 4});
    cases.push_back({"date", std::make_unique<VDate>(VDateRecord{1, 5, 2001}),
        {0, 0, 0, 7, 0x07, 0xD1, 0x00, 0x05, 0x00, 0x01}, 2});
    return cases;
}

// The same bytes as the host (little-endian) writes them with (2, 2).
Bytes Reversed(const Bytes& big, int wordSize)
{
    Bytes out(big);
    // The kind is a 32-bit number in front of any datum, so it is turned round as one unit of four
    // whatever the data word size is. The input must hold at least these four bytes.
    std::reverse(out.begin(), out.begin() + 4);
    // Reverses each number on its own and keeps their order. For a date, 07 D1 00 05 00 01 becomes
    // D1 07 05 00 01 00, still year, month, day.
    for (size_t i = 4; i + size_t(wordSize) <= out.size(); i += size_t(wordSize))
        std::reverse(out.begin() + long(i), out.begin() + long(i) + wordSize);
    return out;
}

Bytes Write(const VValue& v, int16_t order, bool tagged)
{
    // Starts out null; the stream receives the address and provides the block. This function owns
    // the handle afterwards and disposes of it.
    Handle h = nullptr;
    VHandleStream stream(&h);
    EXPECT_EQ(stream.OpenWriting(), 0);
    // Must come before PutObject, because the kind and the datum are both written in the chosen
    // order.
    stream.SetByteOrder(order, 2);
    EXPECT_EQ(stream.PutObject(v, tagged), 0);
    // The result's length is taken from the handle's size, so the handle has to be cut to what was
    // written. Spare bytes at the end would break the exact comparisons.
    EXPECT_EQ(stream.CloseWriting(/*setSize=*/true), 0);
    // Copies the bytes out through the handle before it is disposed of; the pointer is not valid
    // after that.
    Bytes out(*h, *h + gMemoryMgr->GetHandleSize(h));
    gMemoryMgr->DisposeHandle(h);
    return out;
}

// Reads the framed bytes: the kind, then a value of that kind reads itself.
std::unique_ptr<VValue> ReadFramed(const Bytes& bytes, int16_t order, int16_t* error)
{
    VPtrStream stream(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size()));
    EXPECT_EQ(stream.OpenReading(), 0);
    stream.SetByteOrder(order, 2);
    // GetObject fills an existing value and does not read the kind, so the kind is taken first to
    // decide which class to build. It is subject to the byte order too, hence the SetByteOrder
    // call above.
    int32_t kind = stream.ReadLong();
    std::unique_ptr<VValue> v = MakeKind(kind);
    *error = stream.GetObject(*v);
    EXPECT_EQ(stream.GetPos(), int32_t(bytes.size())) << "everything read, nothing more";
    return v;
}

TEST(ScalarValuesTest, StreamsCarryTheExactLayoutInBothByteOrders)
{
    for (const StreamCase& c : StreamCases()) {
        for (int16_t order : {int16_t(1), int16_t(2)}) {
            Bytes expected = order == 1 ? c.bigEndianTagged : Reversed(c.bigEndianTagged, c.dataWordSize);
            std::string where = std::string(c.name) + " order " + std::to_string(order);
            EXPECT_EQ(Write(*c.value, order, /*tagged=*/true), expected) << where;
            // Without the tag the output must be the same bytes minus the four of the kind. For
            // the empty value that leaves nothing at all.
            EXPECT_EQ(Write(*c.value, order, /*tagged=*/false), Bytes(expected.begin() + 4, expected.end())) << where;

            // Starts as something other than 0, so success has to be reported by the read and
            // cannot be left over from the initial value.
            int16_t error = -1;
            std::unique_ptr<VValue> back = ReadFramed(expected, order, &error);
            EXPECT_EQ(error, 0) << where;
            EXPECT_EQ(back->GetValueKind(), c.value->GetValueKind()) << where;
            // Comparing an empty value gives kCompareUnordered, never 0, so for it the matching
            // kind is the whole check.
            if (c.value->GetValueKind() != kValueEmpty) {
                EXPECT_EQ(back->CompareTo(static_cast<const VValueSingle&>(*c.value)), 0) << where;
            }
        }
    }
}

TEST(ScalarValuesTest, TruncatedStreamsGiveTheEndErrorAndKeepTheDatum)
{
    for (const StreamCase& c : StreamCases()) {
        Bytes data = Write(*c.value, 1, /*tagged=*/false);
        // Tries each shorter length, from no bytes to one byte missing. The empty value writes no
        // datum, so there is nothing to cut and the loop is not entered.
        for (size_t length = 0; length < data.size(); ++length) {
            // A heap copy of exactly the prefix: reading past it would be an overrun.
            std::unique_ptr<char[]> prefix(new char[length + 1]);
            std::memcpy(prefix.get(), data.data(), length);
            VPtrStream stream(prefix.get(), uint32_t(length));
            EXPECT_EQ(stream.OpenReading(), 0);
            stream.SetByteOrder(1, 2);
            std::unique_ptr<VValue> v = MakeKind(c.value->GetValueKind());
            // A second new value shows what the datum was before the read. A partial read must not
            // be stored: a date cut at 4 bytes has its year and month available but must still be
            // 0/0/0.
            std::unique_ptr<VValue> before = MakeKind(c.value->GetValueKind());
            int16_t error = stream.GetObject(*v);
            std::string where = std::string(c.name) + " cut at " + std::to_string(length);
            EXPECT_EQ(error, kStreamErrEnd) << where;
            if (c.value->GetValueKind() != kValueEmpty) {
                EXPECT_EQ(v->CompareTo(static_cast<const VValueSingle&>(*before)), 0) << where;
            }
        }
    }
}

TEST(ScalarValuesTest, ValueWithoutDatumWritesZerosAndSkipsWhenReading)
{
    struct Case {
        const char* name;
        std::unique_ptr<VValue> value;
        int32_t bytes;
    };
    Case cases[] = {
        {"boolean", std::make_unique<VBoolInMem>(nullptr, false), 2},
        {"word", std::make_unique<VWordInMem>(nullptr, false), 2},
        {"long", std::make_unique<VLongInMem>(nullptr, false), 4},
        {"long8", std::make_unique<VLong8InMem>(nullptr, false), 8},
        {"real", std::make_unique<VRealInMem>(nullptr, false), 8},
        {"time", std::make_unique<VHourInMem>(nullptr, false), 4},
        {"date", std::make_unique<VDateInMem>(nullptr, false), 6},
    };
    for (Case& c : cases) {
        Bytes written = Write(*c.value, 1, /*tagged=*/false);
        EXPECT_EQ(written, Bytes(size_t(c.bytes), 0)) << c.name;
        // One byte more than the datum needs, so that the position check can tell skipping exactly
        // the datum from running on to the end of the stream.
        Bytes data(size_t(c.bytes) + 1, 0x7F);
        VPtrStream stream(reinterpret_cast<const char*>(data.data()), uint32_t(data.size()));
        EXPECT_EQ(stream.OpenReading(), 0);
        EXPECT_EQ(stream.GetObject(*c.value), 0) << c.name;
        EXPECT_EQ(stream.GetPos(), c.bytes) << c.name << ": the datum's bytes are skipped";
    }
}

// --- dates ---

TEST(ScalarValuesTest, DayNumbers)
{
    // Each pair is checked in both directions. The number for 1 January 2000 is 2451544, one less
    // than its Julian Day Number at noon. The Gregorian leap rule also applies before 1582: 28
    // February and 1 March 1500 have consecutive numbers, so 1500 has no 29 February.
    struct Case {
        VDateRecord date;
        int32_t dayNumber;
    };
    const Case cases[] = {
        {{1, 1, 2000}, 2451544},  {{31, 12, 1999}, 2451543}, {{29, 2, 2000}, 2451603},
        {{1, 3, 2000}, 2451604},  {{1, 1, 1970}, 2440587},   {{15, 10, 1582}, 2299160},
        {{1, 1, 0}, 1721059},     {{1, 3, 700}, 1976788},    {{28, 2, 1500}, 2268981},
        {{1, 3, 1500}, 2268982},  {{31, 12, 9999}, 5373483}, {{1, 1, 1}, 1721425},
    };
    for (const Case& c : cases) {
        VDate date(c.date);
        EXPECT_EQ(date.ToDayNumber(), c.dayNumber) << DateText(c.date);
        VDate back;
        back.FromDayNumber(c.dayNumber);
        EXPECT_TRUE(SameDate(back.GetDate(), c.date)) << c.dayNumber << " gives " << DateText(back.GetDate());
    }
}

TEST(ScalarValuesTest, DayNumbersRoundTripOverTenThousandYears)
{
    VDate date(VDateRecord{1, 1, 1});
    int32_t first = date.ToDayNumber();
    VDateRecord previous = date.GetDate();
    // 3652058 days lead from 1 January of year 1 to 31 December 9999, since 5373483 - 1721425 =
    // 3652058.
    for (int32_t n = first + 1; n <= first + 3652058; ++n) {
        VDate d;
        d.FromDayNumber(n);
        VDateRecord r = d.GetDate();
        // ASSERT ends the test at the first bad day; with EXPECT a systematic error could print
        // millions of messages.
        ASSERT_TRUE(d.IsValid()) << n << " gives " << DateText(r);
        ASSERT_EQ(d.ToDayNumber(), n) << DateText(r);
        // The round trip alone would not notice two days swapped consistently in both directions,
        // so each date must also come after the one before it.
        ASSERT_EQ(VDateInMem::CompareDates(r, previous), 1) << DateText(r);
        previous = r;
    }
}

TEST(ScalarValuesTest, SetDateNormalises)
{
    // Days and months out of range carry over in both directions. Month 25 of 2000 is 24 months
    // plus one, so January 2002; day 0 of March is the last day of February, 29 in 2000 but 28 in
    // 1900; day 366 of January 2000 is 31 December, as that year is leap.
    struct Case {
        VDateRecord in;
        VDateRecord out;
    };
    const Case cases[] = {
        {{31, 4, 2001}, {1, 5, 2001}},   {{0, 3, 2000}, {29, 2, 2000}}, {{0, 3, 1999}, {28, 2, 1999}},
        {{0, 3, 1900}, {28, 2, 1900}},   {{15, 13, 2000}, {15, 1, 2001}}, {{0, 1, 2000}, {31, 12, 1999}},
        {{32, 12, 1999}, {1, 1, 2000}},  {{1, 25, 2000}, {1, 1, 2002}}, {{0, 13, 2000}, {31, 12, 2000}},
        {{1, 0, 2000}, {1, 12, 1999}},   {{29, 2, 2001}, {1, 3, 2001}}, {{366, 1, 2000}, {31, 12, 2000}},
        {{0, 0, 0}, {0, 0, 0}},          {{1, 3, 700}, {1, 3, 700}},    {{1, 3, 1500}, {1, 3, 1500}},
    };
    for (const Case& c : cases) {
        // The input goes through SetDate and not the constructor, which keeps a record as given.
        // DateSecondsValidityAndArithmetic relies on that to hold a date such as 31/4/2000 and
        // find it invalid.
        VDate date;
        date.SetDate(&c.in);
        EXPECT_TRUE(SameDate(date.GetDate(), c.out)) << DateText(c.in) << " gave " << DateText(date.GetDate());
    }
}

TEST(ScalarValuesTest, DateSecondsValidityAndArithmetic)
{
    EXPECT_EQ(VDate(VDateRecord{1, 1, 0}).ToSeconds(), 0);
    EXPECT_EQ(VDate(VDateRecord{2, 1, 0}).ToSeconds(), 86400);
    // Seconds count from 1 January of year 0. The 730485 days to 2000 make 63113904000 seconds,
    // far beyond 32 bits, so the multiplication has to start from a 64-bit operand.
    EXPECT_EQ(VDate(VDateRecord{1, 1, 2000}).ToSeconds(), int64_t(2451544 - 1721059) * 86400);
    VDate fromSeconds;
    // 86399 is the last second of the day; one more would give 2 January.
    fromSeconds.FromSeconds(int64_t(2451544 - 1721059) * 86400 + 86399);
    EXPECT_TRUE(SameDate(fromSeconds.GetDate(), {1, 1, 2000})) << "whole days only";

    struct Validity {
        VDateRecord date;
        bool valid;
    };
    // Year 0 is not valid even though it has day numbers and is the origin for seconds. Year 1 is
    // the first valid year.
    const Validity validity[] = {
        {{29, 2, 1900}, false}, {{29, 2, 2000}, true}, {{29, 2, 2004}, true}, {{31, 4, 2000}, false},
        {{1, 1, 0}, false},     {{0, 1, 2000}, false}, {{1, 13, 2000}, false}, {{31, 12, 1}, true},
    };
    for (const Validity& v : validity)
        EXPECT_EQ(VDate(v.date).IsValid(), v.valid) << DateText(v.date);

    VDate date(VDateRecord{31, 1, 2000});
    // The arguments are years, months, days. One month after 31 January is 31 February, which
    // normalises to 2 March because February 2000 has 29 days.
    date.AddToDate(0, 1, 0);
    EXPECT_TRUE(SameDate(date.GetDate(), {2, 3, 2000})) << DateText(date.GetDate());
    // Goes on from 2 March 2000: a year later and two days back is day 0 of March 2001, hence 28
    // February.
    date.AddToDate(1, 0, -2);
    EXPECT_TRUE(SameDate(date.GetDate(), {28, 2, 2001})) << DateText(date.GetDate());
    EXPECT_EQ(date.CompareToDate({1, 3, 2001}), -1);

}

// The weekday of every date the calendar holds, in any time zone. Expected
// values from Python's datetime: date(y, m, d).isoweekday() % 7 (0 Sunday).
TEST(ScalarValuesTest, DayOfWeekOfEveryCalendarYearInAnyZone)
{
    // A result of 0 means Sunday but is also given for dates outside years 1 to 9999, so a caller
    // has to check the range separately. 32/12/9999 falls in that group because it normalises to 1
    // January 10000.
    const struct {
        VDateRecord date;
        int32_t weekday;
    } cases[] = {
        {{1, 1, 1}, 1}, {{31, 12, 1}, 1}, {{28, 2, 100}, 0}, {{1, 3, 100}, 1}, {{29, 2, 400}, 2},
        {{4, 10, 1582}, 1}, {{15, 10, 1582}, 5}, {{31, 12, 1899}, 0}, {{1, 1, 1900}, 1},
        {{6, 6, 1900}, 3}, {{31, 12, 1969}, 3}, {{1, 1, 1970}, 4}, {{1, 1, 2000}, 6},
        {{29, 2, 2000}, 2}, {{4, 7, 2021}, 0}, {{5, 7, 2021}, 1}, {{19, 1, 2038}, 2},
        {{20, 1, 2038}, 3}, {{1, 1, 2100}, 5}, {{29, 2, 2400}, 2}, {{31, 12, 9999}, 5},
        // Samoa skipped 30 December 2011; the calendar day is still a Friday.
        {{29, 12, 2011}, 4}, {{30, 12, 2011}, 5}, {{31, 12, 2011}, 6},
        // Dates that normalise first: 31 December 1999 and 2 March 2001.
        {{0, 1, 2000}, 5}, {{30, 2, 2001}, 5},
        // Outside the years 1 to 9999.
        {{1, 1, 0}, 0}, {{32, 12, 9999}, 0}, {{0, 0, 0}, 0},
    };
    // Zones far to both sides of UTC and one with a half-hour offset. A weekday worked out through
    // local time could slip by a day in some of them.
    const char* const zones[] = {"UTC", "Pacific/Apia", "Pacific/Kiritimati", "America/Adak", "Asia/Kolkata"};
    const char* saved = std::getenv("TZ");
    // Copied before the loop, because setenv may invalidate the pointer getenv returned.
    // Afterwards the pointer itself serves only to tell whether TZ was set at all.
    const std::string savedZone = saved != nullptr ? saved : "";
    for (const char* zone : zones) {
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ value; changing the variable alone need not
        // affect its local time functions.
        tzset();
        for (const auto& c : cases) {
            EXPECT_EQ(VDate(c.date).GetDayOfWeek(), c.weekday) << DateText(c.date) << " in " << zone;
        }
    }
    // An unset TZ is not the same as an empty one, so the two cases are restored differently. The
    // loop uses EXPECT and not ASSERT, so a wrong weekday does not leave the test before this
    // point.
    if (saved != nullptr)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ScalarValuesTest, DateXmlForms)
{
    VStr<80> out;
    // A three-digit year shows the padding to four digits, and the time part of a date is
    // midnight.
    VDate(VDateRecord{3, 2, 987}).ToXMLDateTime(out);
    char text[40];
    out.ToCString(text, sizeof text, kCharSetAnsi);
    EXPECT_STREQ(text, "0987-02-03T00:00:00");

    struct Case {
        const char* text;
        VDateRecord date;
    };
    // Text that is not a real date stores 0/0/0. Unlike SetDate, reading XML does not carry over:
    // 29 February 2001 is not turned into 1 March.
    const Case cases[] = {
        {"2001-02-03T04:05:06", {3, 2, 2001}},
        {"2000-02-29", {29, 2, 2000}},
        {"2001-02-29", {0, 0, 0}},
        {"abcd", {0, 0, 0}},
        {"", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        VStr<80> source;
        source.FromAnsiCString(c.text);
        // Starts with another date and a raised null flag, so that both effects are visible: the
        // datum is replaced and the flag lowered, even for unreadable or empty text.
        VDate date(VDateRecord{9, 9, 1999});
        date.SetNull(true);
        date.FromXMLText(source);
        EXPECT_FALSE(date.IsNull()) << c.text;
        EXPECT_TRUE(SameDate(date.GetDate(), c.date)) << c.text << " gave " << DateText(date.GetDate());
    }
    VStr<80> nullText;
    // Null text acts differently from empty text: it marks the date null and keeps the old datum.
    nullText.SetNull(true);
    VDate kept(VDateRecord{9, 9, 1999});
    kept.FromXMLText(nullText);
    EXPECT_TRUE(kept.IsNull());
    EXPECT_TRUE(SameDate(kept.GetDate(), {9, 9, 1999}));
}

// --- times ---

TEST(ScalarValuesTest, TimeParts)
{
    // 0:30:15 is 1815 seconds. Setting 25 hours replaces only that part, giving 90000 + 1815 =
    // 91815; hours are not wrapped at 24.
    VHour time(30 * 60 + 15);
    time.SetHours(25);
    EXPECT_EQ(time.GetTime(), 91815);
    time.SetNull(true);
    time.SetMinutes(1);
    EXPECT_EQ(time.GetTime(), 25 * 3600 + 60 + 15);
    EXPECT_TRUE(time.IsNull()) << "the part setters leave the null flag";
    time.SetSeconds(59);
    EXPECT_EQ(time.GetSeconds(), 59);
    EXPECT_EQ(time.GetMinutes(), 1);
    EXPECT_EQ(time.GetHours(), 25);

    // -3725 is -(3600 + 120 + 5). Every part carries the sign, so hours, minutes and seconds still
    // add up to the total.
    VHour negative(-3725);
    EXPECT_EQ(negative.GetHours(), -1);
    EXPECT_EQ(negative.GetMinutes(), -2);
    EXPECT_EQ(negative.GetSeconds(), -5);

    VStr<80> xml;
    xml.FromAnsiCString("2001-02-03T04:05:06");
    VHour fromXml(0);
    fromXml.FromXMLText(xml);
    EXPECT_EQ(fromXml.GetTime(), 4 * 3600 + 5 * 60 + 6);

    VStr<80> out;
    VHour(3600).ToXMLDateTime(out);
    // Characters count from 1 here: the ten of a yyyy-mm-dd date come first, so the T is the
    // eleventh.
    EXPECT_EQ(out.GetUniChar(11), 'T');
    EXPECT_GT(out.GetLength(), 11);
}

TEST(ScalarValuesTest, CurrentDateAndTime)
{
    VDate today;
    today.SetNull(true);
    today.SetToCurrentDate();
    EXPECT_FALSE(today.IsNull());
    EXPECT_TRUE(today.IsValid());
    // A lower bound only, since the result depends on the clock of the machine; a clock set before
    // 2020 makes this fail.
    EXPECT_GE(today.GetDate().year, 2020);
    // Begins at -1, so a SetToCurrentTime that stored nothing would fail the lower bound.
    VHour now(-1);
    now.SetToCurrentTime();
    EXPECT_GE(now.GetTime(), 0);
    EXPECT_LT(now.GetTime(), 86400);
}

} // namespace

} // namespace ScalarValuesTest_local
