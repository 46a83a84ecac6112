/*
 * Checks the string classes from construction and buffer ownership through number conversion,
 * character sets, editing and searching to streams and flat memory forms. Many tests run the same
 * steps over the six class codes, fill each string from ANSI literals and read it back as UTF-16,
 * so one expected text serves for every set; the stored bytes are looked at where the encoding
 * matters. Character positions count from 1, and searches answer 0 for not found. The default
 * international manager is global: tests of the built-in conversions skip themselves while it
 * runs, and the one test that starts it shuts it down again. Stream tests write into a handle,
 * close the writer and then read the same handle.
 */
#include "framework/core/VString.h"

#include "framework/core/VAnsiStr.h"
#include "framework/core/VAnsiText.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VMacStr.h"
#include "framework/core/VMacText.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"
#include "framework/core/VTextPath.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace VStringTest_local {

namespace {

// --- helpers ---

// The text of any string as ASCII-range code points (for messages and checks).
std::u16string Units(const VString& s)
{
    // Units beyond ASCII come through as well, since GetUniChar converts each character from the
    // string's own set.
    std::u16string out;
    for (int32_t i = 1; i <= s.GetLength(); ++i)
        out.push_back(char16_t(s.GetUniChar(i)));
    return out;
}

// Shows the stored bytes without conversion. It takes one byte per character, so it fits Mac and
// ANSI strings only; a UTF-16 string would give half of its bytes. The lock has to live until the
// vector has copied them.
std::vector<uint8_t> RawBytes(const VString& s)
{
    VStringCharsLock chars(s);
    return std::vector<uint8_t>(chars.Bytes(), chars.Bytes() + s.GetLength());
}

// An unknown class code gives an empty pointer, so the trait test asserts on the result before
// using it.
std::unique_ptr<VString> NewOfClass(int32_t code)
{
    return std::unique_ptr<VString>(NewStringOfClass(code));
}

// The cases that name converted bytes rely on the built-in conversions used
// while no international manager runs.
bool NoIntlManager()
{
    return GetDefaultIntlMgr() == nullptr;
}

// Buffer and handle form of each set. The stream test nests two loops over this list to cover all
// 36 pairs.
const int32_t kAllClasses[] = {kStringClassUniBuffer, kStringClassUniText, kStringClassMacBuffer,
    kStringClassMacText, kStringClassAnsiBuffer, kStringClassAnsiText};

// A stream over a handle that the fixture disposes.
class VStringStreamTest : public ::testing::Test {
protected:
    // Runs after a test that stopped early on a failed assertion too, so the handle is freed then
    // as well. Tests that dispose it themselves must set it to null, or it would be freed twice.
    ~VStringStreamTest() override
    {
        if (fHandle != nullptr)
            gMemoryMgr->DisposeHandle(fHandle);
    }
    // Streams get the address of this field: it is null before the first writing and holds the
    // written data afterwards.
    Handle fHandle = nullptr;
};

// --- classes, construction and storage ---

TEST(VStringTest, ClassesAnswerTheirTraits)
{
    // The traits follow two choices: the set gives the character size (2 bytes for UTF-16, 1
    // otherwise), and the storage gives the capacity (255 for buffers, unbounded for handles).
    struct Case {
        int32_t code;
        int32_t charSet;
        int16_t charSize;
        bool usesHandle;
        int32_t capacity;
    };
    const Case cases[] = {
        {kStringClassUniBuffer, kCharSetUnicode, 2, false, 255},
        {kStringClassUniText, kCharSetUnicode, 2, true, kStringUnbounded},
        {kStringClassMacBuffer, kCharSetMacRoman, 1, false, 255},
        {kStringClassMacText, kCharSetMacRoman, 1, true, kStringUnbounded},
        {kStringClassAnsiBuffer, kCharSetAnsi, 1, false, 255},
        {kStringClassAnsiText, kCharSetAnsi, 1, true, kStringUnbounded},
    };
    for (const Case& c : cases) {
        auto s = NewOfClass(c.code);
        ASSERT_NE(s, nullptr) << "class " << c.code;
        EXPECT_EQ(s->GetStringClass(), c.code);
        EXPECT_EQ(s->GetCharSet(), c.charSet) << "class " << c.code;
        EXPECT_EQ(s->GetCharSize(), c.charSize) << "class " << c.code;
        EXPECT_EQ(s->UsesHandle(), c.usesHandle) << "class " << c.code;
        EXPECT_EQ(s->Capacity(), c.capacity) << "class " << c.code;
        EXPECT_EQ(s->IsUnicode(), c.charSet == kCharSetUnicode);
        EXPECT_EQ(s->IsMacRoman(), c.charSet == kCharSetMacRoman);
        EXPECT_EQ(s->IsAnsi(), c.charSet == kCharSetAnsi);
        EXPECT_EQ(s->GetValueKind(), kValueString);
        EXPECT_TRUE(s->IsTypedValue());
        EXPECT_FALSE(s->IsNull());
        EXPECT_EQ(s->GetLength(), 0);
    }
    // Codes just outside the known range give null and no default class.
    EXPECT_EQ(NewStringOfClass(0), nullptr);
    EXPECT_EQ(NewStringOfClass(7), nullptr);
    // The code tells set and storage and not the C++ type: a VTextPath answers the same code as a
    // handle-based UTF-16 text.
    VTextPath path;
    EXPECT_EQ(path.GetStringClass(), kStringClassUniText);
}

TEST(VStringTest, NewValueOfKindMakesAnEmptyFixedString)
{
    std::unique_ptr<VValue> v(NewValueOfKind(kValueString));
    // The cast pins down the concrete type, a buffer string of capacity 255, and fails with null
    // for any other.
    auto* s = dynamic_cast<VStr<255>*>(v.get());
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->IsNull());
    EXPECT_EQ(s->GetLength(), 0);
}

TEST(VStringTest, AppendingStopsAtTheCapacityOfBufferForms)
{
    const std::string tail(300, 'x');
    for (int32_t code : kAllClasses) {
        auto s = NewOfClass(code);
        s->FromAnsiCString("0123456789");
        s->AppendCString(tail.c_str(), kSourceAnsi);
        // Ten digits and 300 x make 310 in a handle. A buffer takes 245 of the x and then stops,
        // keeping the digits at the front.
        int32_t expected = s->UsesHandle() ? 310 : 255;
        EXPECT_EQ(s->GetLength(), expected) << "class " << code;
        EXPECT_EQ(s->GetUniChar(expected), u'x') << "class " << code;
        EXPECT_EQ(s->GetUniChar(1), u'0') << "class " << code;
    }
}

TEST(VStringTest, SmallCapacitiesHoldExactlyN)
{
    VStr<4> uni;
    VMacStr<8> mac;
    VAnsiStr<4> ansi;
    uni.FromAnsiCString("abcdefgh");
    mac.FromAnsiCString("abcdefghij");
    ansi.FromAnsiCString("ab");
    // Only two places are free after "ab", so "cd" is taken from "cdef" and the rest dropped.
    ansi.AppendUniCString(reinterpret_cast<const UniChar*>(u"cdef"));
    EXPECT_EQ(Units(uni), u"abcd");
    EXPECT_EQ(Units(mac), u"abcdefgh");
    EXPECT_EQ(Units(ansi), u"abcd");
    // A length above the capacity is refused as a whole: the answer is false and the old length
    // stays, instead of being set to the nearest possible one.
    EXPECT_FALSE(uni.SetLength(5));
    EXPECT_EQ(uni.GetLength(), 4);
}

TEST(VStringTest, BufferFormsWorkOnTheCallersBuffer)
{
    // The capacity counts characters only: 8 of them, the length unit in front and the closing
    // zero behind fill the 10 units. With clear set to false the string adopts the length 3 and
    // the text already there. The 0x7777 filler makes a missing closing zero visible.
    UniChar units[10] = {3, 'a', 'b', 'c', 0, 0x7777, 0x7777};
    VStrInMem kept(units, 8, /*clear=*/false);
    EXPECT_EQ(Units(kept), u"abc");
    kept.AppendUniChar('d');
    EXPECT_EQ(units[0], 4);
    EXPECT_EQ(units[4], 'd');
    EXPECT_EQ(units[5], 0) << "the closing zero follows the last character";

    unsigned char pascal[12] = {2, 'h', 'i', 0};
    // With clear set to true the old "hi" is dropped by setting the length byte to 0, and the
    // string is empty but not null.
    VMacStrInMem cleared(pascal, 10, /*clear=*/true);
    EXPECT_EQ(pascal[0], 0);
    EXPECT_FALSE(cleared.IsNull());
    VAnsiStrInMem capped(pascal, 400, /*clear=*/true);
    EXPECT_EQ(capped.Capacity(), 255) << "a Pascal string holds at most 255 bytes";
}

TEST(VStringTest, ClonesOfBufferFormsShareTheBuffer)
{
    // 34 units are needed for a capacity of 32, for the same length unit and closing zero.
    UniChar units[34] = {0};
    VStrInMem source(units, 32, /*clear=*/true);
    source.FromAnsiCString("shared");
    std::unique_ptr<VValue> clone(source.Clone());
    auto* cloneText = dynamic_cast<VStrInMem*>(clone.get());
    ASSERT_NE(cloneText, nullptr);
    EXPECT_EQ(cloneText->Capacity(), 32);
    // The length is kept in the shared buffer too, so the source sees the longer text without
    // being told.
    cloneText->AppendUniChar('!');
    EXPECT_EQ(Units(source), u"shared!") << "a buffer-form clone edits the same buffer";

    unsigned char bytes[20] = {0};
    VAnsiStrInMem ansi(bytes, 18, /*clear=*/true);
    ansi.FromAnsiCString("abc");
    std::unique_ptr<VValue> ansiClone(ansi.Clone());
    // Clone answers a VValue, so the string methods are reached through a cast.
    dynamic_cast<VString*>(ansiClone.get())->SetUniChar(1, 'X');
    EXPECT_EQ(Units(ansi), u"Xbc");
}

TEST(VStringTest, ClonesOfFixedAndHandleFormsCopyTheText)
{
    VStr<31> fixed;
    fixed.FromAnsiCString("fixed");
    VMacText text;
    text.FromAnsiCString("handle");
    // Setting the text to null and filling it again checks that no trace of the null flag is left
    // for the clone to copy.
    text.SetNull(true);
    text.FromAnsiCString("handle");
    for (VString* source : {static_cast<VString*>(&fixed), static_cast<VString*>(&text)}) {
        std::unique_ptr<VValue> clone(source->Clone());
        auto* copy = dynamic_cast<VString*>(clone.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetStringClass(), source->GetStringClass());
        EXPECT_FALSE(copy->IsNull());
        // Taken before the clone is edited: a shared buffer or handle would change the source
        // along with the copy.
        std::u16string before = Units(*source);
        copy->AppendUniChar('!');
        EXPECT_EQ(Units(*source), before) << "class " << source->GetStringClass();
        EXPECT_EQ(Units(*copy), before + u"!");
    }
    VStr<31> copied(fixed);
    EXPECT_EQ(Units(copied), u"fixed");
}

TEST(VStringTest, TextFromAHandleTakesItsLengthFromTheSize)
{
    // 10 bytes are five units, and the last is reserved for the closing zero, so the length is 10
    // / 2 - 1 = 4. The 0x4141 in that place must be overwritten and not counted as a character.
    Handle h = gMemoryMgr->NewHandle(10, 0);
    auto* units = reinterpret_cast<UniChar*>(*h);
    const UniChar content[5] = {'a', 'b', 'c', 'd', 0x4141};
    std::copy(content, content + 5, units);
    {
        // The text takes over the handle here and frees it at the end of the block, so the test
        // must not dispose it.
        VText text(h, /*notOwned=*/false);
        EXPECT_EQ(text.GetLength(), 4);
        EXPECT_EQ(Units(text), u"abcd");
        EXPECT_EQ(units[4], 0) << "the last unit is the closing zero";
    }   // owned: freed with the text

    // Six zeroed bytes give a length of 2: the length comes from the size alone, and zero units
    // count as characters.
    Handle callers = gMemoryMgr->NewHandleClear(6, 0);
    {
        VText text(callers, /*notOwned=*/true);
        EXPECT_EQ(text.GetLength(), 2);
        // The ownership flag belongs to the handle being set. The borrowed one is let go unfreed,
        // while the new one, two bytes with just the closing zero, is freed with the text.
        text.SetHandle(gMemoryMgr->NewHandleClear(2, 0), /*notOwned=*/false);
        EXPECT_TRUE(TbIsHandleValid(callers)) << "a handle not owned is not freed on replacement";
        EXPECT_EQ(text.GetLength(), 0);
    }
    {
        VText borrowed(callers, /*notOwned=*/true);
    }
    EXPECT_TRUE(TbIsHandleValid(callers)) << "nor when the text is destroyed";
    // Both borrowing texts are gone by now, and the handle is still the test's own to free.
    gMemoryMgr->DisposeHandle(callers);
}

TEST(VStringTest, EmptiedHandleFormsShrinkTheirHandle)
{
    VText uni;
    VMacText mac;
    VAnsiText ansi;
    // The handle is reached through each concrete class, so every string is paired with a small
    // function that casts it back. The lambdas capture nothing and therefore convert to plain
    // function pointers.
    const std::pair<VString*, Handle (*)(VString*)> cases[] = {
        {&uni, [](VString* s) { return static_cast<VText*>(s)->TextHandle(); }},
        {&mac, [](VString* s) { return static_cast<VMacText*>(s)->TextHandle(); }},
        {&ansi, [](VString* s) { return static_cast<VAnsiText*>(s)->TextHandle(); }},
    };
    // The sizes left after Clear differ by class and are not simply one closing zero each: 4 bytes
    // for UTF-16, 2 for Mac and 1 for ANSI.
    const uint32_t emptied[] = {4, 2, 1};
    for (size_t i = 0; i < 3; ++i) {
        VString* s = cases[i].first;
        s->FromAnsiCString("some text");
        // Nine characters and the closing zero, times the character size: 20 bytes for UTF-16 and
        // 10 for the byte strings.
        EXPECT_EQ(gMemoryMgr->GetHandleSize(cases[i].second(s)), uint32_t(9 + 1) * s->GetCharSize());
        s->Clear();
        EXPECT_EQ(gMemoryMgr->GetHandleSize(cases[i].second(s)), emptied[i]) << "class " << s->GetStringClass();
        EXPECT_EQ(s->GetLength(), 0);
    }
}

// --- null flag and value operations ---

TEST(VStringTest, NullStringsHaveNoCharacters)
{
    for (int32_t code : kAllClasses) {
        auto s = NewOfClass(code);
        s->FromAnsiCString("text");
        // Null hides the text: the length becomes 0. Clear gives the other kind of empty string,
        // one that is not null, and so the two states must be told apart by IsNull and not by the
        // length.
        s->SetNull(true);
        EXPECT_TRUE(s->IsNull()) << "class " << code;
        EXPECT_EQ(s->GetLength(), 0) << "class " << code;
        s->Clear();
        EXPECT_FALSE(s->IsNull());
        s->SetNull(true);
        s->SetLong(3);
        EXPECT_FALSE(s->IsNull()) << "a setter makes the value not null";
    }
}

TEST(VStringTest, NumbersReadAndWritePlainDecimalText)
{
    // Leading blanks and a sign are accepted, and reading stops at the first character that does
    // not belong to the number. Text without a number gives 0.
    struct Case {
        const char* text;
        int64_t integer;
        double real;
    };
    const Case cases[] = {
        {"42", 42, 42.0},
        {"-5", -5, -5.0},
        {"  +7x", 7, 7.0},
        {"12.75kg", 12, 12.75},
        {"-0.5", 0, -0.5},
        {"abc", 0, 0.0},
        {"", 0, 0.0},
        {"9223372036854775807", INT64_MAX, 9223372036854775807.0},
    };
    for (const Case& c : cases) {
        VAnsiStr<63> s;
        s.FromAnsiCString(c.text);
        EXPECT_EQ(s.GetLong8(), c.integer) << c.text;
        // The 32-bit value is the low half of the 64-bit one. For the last row these bits are all
        // ones, so GetLong answers -1 and not the largest 32-bit value.
        EXPECT_EQ(s.GetLong(), int32_t(c.integer)) << c.text;
        EXPECT_DOUBLE_EQ(s.GetReal(), c.real) << c.text;
    }
    VStr<63> s;
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is
    // applied only after the literal.
    s.SetLong(-2147483647 - 1);
    EXPECT_EQ(Units(s), u"-2147483648");
    s.SetWord(-300);
    EXPECT_EQ(s.GetWord(), -300);
    // Too large for 32 bits, so a path through SetLong would lose the upper part.
    s.SetLong8(-9000000000LL);
    EXPECT_EQ(s.GetLong8(), -9000000000LL);
    VText text;
    // The comparison is exact, so the text must carry enough digits for each value. 1e15 and
    // -1e-15 are the largest exponents still written out in plain digits.
    for (double value : {0.1, -2.5, 123456.789, 1e15, -1e-15}) {
        text.SetReal(value);
        EXPECT_EQ(text.GetReal(), value) << "the text reads back to the same real";
        EXPECT_EQ(text.FindUniChar('e', 1, false), 0) << "plain decimal, no exponent";
    }
    text.SetReal(0.25);
    EXPECT_EQ(Units(text), u"0.25");
    // In the exponent form five decimals are written; 1e20 survives this because its digits after
    // the first are zeros.
    text.SetReal(1e20);
    EXPECT_EQ(Units(text), u"1.00000e+20") << "exponents beyond 15 are written as such";
    EXPECT_EQ(text.GetReal(), 1e20);
    s.SetBoolean(true);
    EXPECT_EQ(Units(s), u"True");
    EXPECT_TRUE(s.GetBoolean());
    s.SetBoolean(false);
    EXPECT_FALSE(s.GetBoolean());
    s.SetTime(3600);
    EXPECT_EQ(s.GetTime(), 3600);
}

TEST(VStringTest, CopyingBetweenValuesCarriesTextAndNullFlag)
{
    // The source is Mac Roman and the target UTF-16, so copying a value also converts its set.
    VMacText source;
    source.FromAnsiCString("copy me");
    VStr<255> target;
    source.CopyTo(target);
    EXPECT_EQ(Units(target), u"copy me");
    source.SetNull(true);
    target.FromValue(source);
    EXPECT_TRUE(target.IsNull());
    VText out;
    out.FromAnsiCString("old");
    // The null flag travels with the text: GetText replaces "old" and leaves the receiver null,
    // not just empty.
    source.GetText(out);
    EXPECT_TRUE(out.IsNull());
    EXPECT_EQ(out.GetLength(), 0);
}

TEST(VStringTest, CompareToOrdersTextsWithOrWithoutCase)
{
    struct Case {
        const char* a;
        const char* b;
        int32_t options;
        int32_t expected;
    };
    // Characters decide before length: "b" is greater than "abc". A text that is a prefix of the
    // other is the smaller one. Accented letters fold their case like plain ones.
    const Case cases[] = {
        {"abc", "ABC", 0, 0},
        {"abc", "ABC", 1, 1},
        {"abc", "abd", 0, -1},
        {"ab", "abc", 0, -1},
        {"b", "abc", 1, 1},
        {"\xE9t\xE9", "\xC9T\xC9", 0, 0},
        {"", "", 1, 0},
    };
    for (const Case& c : cases) {
        // One side is ANSI and the other UTF-16, so each row also compares across sets.
        VAnsiText a;
        VStr<255> b;
        a.FromAnsiCString(c.a);
        b.FromAnsiCString(c.b);
        EXPECT_EQ(a.CompareTo(b, c.options), c.expected) << c.a << " vs " << c.b << " options " << c.options;
        // Swapping the sides must give the opposite sign, or sorting by this comparison would not
        // be consistent.
        EXPECT_EQ(b.CompareTo(a, c.options), -c.expected) << c.b << " vs " << c.a;
    }
    VStr<8> null;
    VStr<8> empty;
    null.SetNull(true);
    // Both have length 0, so the null flag has to be looked at before the texts.
    EXPECT_EQ(null.CompareTo(empty), -1) << "a null string sorts before the empty one";
    EXPECT_EQ(empty.CompareTo(null), 1);
    VEmpty nothing;
    EXPECT_EQ(empty.CompareTo(nothing), 0) << "another value is compared through its text";
}

// --- character sets ---

TEST(VStringTest, ByteTextIsConvertedBetweenSets)
{
    if (!NoIntlManager())
        GTEST_SKIP() << "an international manager is running";
    // Without a manager: ANSI is Latin-1, Mac Roman goes through the byte table.
    VStr<255> uni;
    // Two different bytes lead to the same character U+00E9, each read through its own set.
    uni.FromMacCString("\x8E");
    EXPECT_EQ(uni.GetUniChar(1), 0x00E9) << "Mac e-acute";
    uni.FromAnsiCString("\xE9");
    EXPECT_EQ(uni.GetUniChar(1), 0x00E9) << "ANSI e-acute";

    VMacStr<255> mac;
    // The letter goes from UTF-16 to Mac Roman (0x8E) and from there to ANSI (0xE9). A plain byte
    // copy between the two byte strings would keep 0x8E.
    mac.FromVString(uni);
    EXPECT_EQ(RawBytes(mac), std::vector<uint8_t>{0x8E});
    VAnsiText ansi;
    ansi.FromVString(mac);
    EXPECT_EQ(RawBytes(ansi), std::vector<uint8_t>{0xE9});
    // The literal is a Pascal string: 0x01 is the length and 0x8E the only character. Read as Mac
    // Roman it is stored as 0xE9; read as the receiver's own set, below, it goes in as it is.
    ansi.AppendPString(reinterpret_cast<const unsigned char*>("\x01\x8E"), kSourceMacRoman);
    EXPECT_EQ(RawBytes(ansi), (std::vector<uint8_t>{0xE9, 0xE9}));
    ansi.AppendPString(reinterpret_cast<const unsigned char*>("\x01\x8E"), kSourceOwn);
    EXPECT_EQ(RawBytes(ansi).back(), 0x8E) << "own set: bytes unchanged";
    mac.SetUniChar(1, 'Z');
    EXPECT_EQ(RawBytes(mac), std::vector<uint8_t>{'Z'});
    // U+4E00 cannot be expressed in Mac Roman, and a question mark takes its place, so the length
    // stays 1.
    mac.SetUniChar(1, 0x4E00);
    EXPECT_EQ(RawBytes(mac), std::vector<uint8_t>{'?'}) << "a character without a Mac form";
}

// With the international manager running, every conversion of a string gives
// what the default manager's own conversion gives.
TEST(VStringTest, ConversionsGoThroughTheDefaultManager)
{
    InitIntlManager(kDialectEnglishUS);
    VIntlMgr* mgr = GetDefaultIntlMgr();
    ASSERT_NE(mgr, nullptr);
    // Each byte from the blank upwards is tried in both byte sets, first through the manager
    // directly and then through a string.
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        const uint8_t source[1] = {uint8_t(byte)};
        for (int32_t set : {kCharSetMacRoman, kCharSetAnsi}) {
            uint16_t direct[4] = {0};
            // The converter moves both pointers forward, so they are copies of the array starts.
            // Afterwards d - direct is the number of units written, and that is the length of the
            // expected text.
            const uint8_t* s = source;
            uint16_t* d = direct;
            bool ok = set == kCharSetMacRoman ? mgr->MacToUnicode(&s, &d, direct + 4, 1)
                                              : mgr->AnsiToUnicode(&s, &d, direct + 4, 1);
            VStr<8> text;
            text.FromChars(source, 0, 1, set);
            std::u16string expected(reinterpret_cast<const char16_t*>(direct), size_t(d - direct));
            // Bytes that the manager itself cannot convert have no expected text to compare with.
            if (ok) {
                EXPECT_EQ(Units(text), expected) << "byte " << byte << " of set " << set;
            }
        }
    }
    {
        // The inner block destroys the string, and with it the reference to its manager, before
        // the manager is shut down.
        VStr<8> dialectText;
        dialectText.SetDialect(kDialectEnglishUS);
        ASSERT_NE(dialectText.IntlMgr(), nullptr);
        // The baseline already includes the reference held by dialectText. A second string with
        // the same dialect shares that manager and adds exactly one.
        int32_t references = dialectText.IntlMgr()->RefCount();
        {
            VText copy;
            copy.SetDialect(kDialectEnglishUS);
            EXPECT_EQ(dialectText.IntlMgr()->RefCount(), references + 1);
        }
        EXPECT_EQ(dialectText.IntlMgr()->RefCount(), references) << "a string gives its reference back";
    }
    ShutdownIntlManager();
}

TEST(VStringTest, FromCharsFollowsTheSetArgument)
{
    if (!NoIntlManager())
        GTEST_SKIP() << "an international manager is running";
    VStr<255> uni;
    uni.FromAnsiCString("before");
    // A UTF-16 string does not take bytes marked as its own set through FromChars; the call
    // changes nothing and does not even empty the text.
    uni.FromChars("xyz", 0, 3, kCharSetOwn);
    EXPECT_EQ(Units(uni), u"before") << "set -1 on a UTF-16 string leaves the text";
    // Offset and count are in bytes and the offset starts at 0: the two bytes behind "abc" form
    // one character, which replaces "before".
    uni.FromChars("abc\xC3\xA9", 3, 2, kCharSetUTF8);
    EXPECT_EQ(Units(uni), u"\u00E9");
    const UniChar units[] = {'h', 'i'};
    // For the Unicode set the count is in units and not in bytes, so 2 takes both letters.
    uni.FromChars(units, 0, 2, kCharSetUnicode);
    EXPECT_EQ(Units(uni), u"hi");

    VMacText mac;
    // Three UTF-8 bytes become two Mac bytes, so the length of the result cannot be taken from the
    // count passed in.
    mac.FromChars("\xC3\xA9!", 0, 3, kCharSetUTF8);
    EXPECT_EQ(RawBytes(mac), (std::vector<uint8_t>{0x8E, '!'}));
    mac.FromChars("\xE9", 0, 1, kCharSetAnsi);
    EXPECT_EQ(RawBytes(mac), std::vector<uint8_t>{0x8E});
    // The same byte as in the call before, now stored without conversion; in Mac Roman it means
    // another letter.
    mac.FromChars("\xE9", 0, 1, kCharSetOwn);
    EXPECT_EQ(RawBytes(mac), std::vector<uint8_t>{0xE9});
    // The offset counts from 0, so 1 skips the h.
    mac.FromUniChars(units, 1, 1);
    EXPECT_EQ(Units(mac), u"i");
}

TEST(VStringTest, CopyOutCutsToTheGivenRoom)
{
    VStr<255> uni;
    uni.FromAnsiCString("hello");
    char c[8];
    uni.ToCString(c, 1, kCharSetAnsi);
    EXPECT_STREQ(c, "") << "size 1 writes only the zero";
    // For C strings the room includes the closing zero, so 4 bytes hold three characters.
    uni.ToCString(c, 4, kCharSetAnsi);
    EXPECT_STREQ(c, "hel");
    unsigned char p[8];
    // When the text has to be converted, the room of 4 includes the length byte and three
    // characters fit. Without conversion, below, the same 4 counts characters alone, so p[4] is
    // written as well.
    uni.ToPString(p, 4, kCharSetMacRoman);
    EXPECT_EQ(p[0], 3);
    VAnsiStr<255> ansi;
    ansi.FromAnsiCString("hello");
    ansi.ToPString(p, 4, kCharSetOwn);
    EXPECT_EQ(p[0], 4) << "the same set copies up to max bytes";
    UniChar u[4];
    // The room is counted in units here and again includes the closing zero.
    ansi.ToUniCString(u, 4);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(u)), u"hel");
}

// --- editing ---

TEST(VStringTest, EditingWorksAlikeInEverySet)
{
    for (int32_t code : kAllClasses) {
        auto s = NewOfClass(code);
        // The second string is of another class than the first, so inserting and replacing cannot
        // rely on equal storage.
        auto other = NewOfClass(code == kStringClassUniText ? kStringClassMacBuffer : kStringClassUniText);
        s->FromAnsiCString("abcdef");
        other->FromAnsiCString("XY");
        // The steps build on each other, each starting from the text the last one left. The
        // arguments are a start position and a count: 2 and 3 keep "bcd".
        s->KeepRange(2, 3);
        EXPECT_EQ(Units(*s), u"bcd") << "KeepRange, class " << code;
        // The new text goes in front of the character at the position, here before the c.
        s->Insert(*other, 2);
        EXPECT_EQ(Units(*s), u"bXYcd") << "Insert, class " << code;
        s->Insert(*other, 99);
        EXPECT_EQ(Units(*s), u"bXYcdXY") << "Insert past the end appends";
        // Three characters from position 1, "bXY", give way to the two of the other string, so the
        // text gets shorter by one.
        s->Replace(*other, 1, 3);
        EXPECT_EQ(Units(*s), u"XYcdXY") << "Replace, class " << code;
        // A count that runs past the end is cut to what is there.
        s->Remove(3, 100);
        EXPECT_EQ(Units(*s), u"XY") << "Remove, class " << code;
        s->InsertUniChar('-', 2);
        EXPECT_EQ(Units(*s), u"X-Y") << "InsertUniChar, class " << code;
        // The text has three characters, so position 4 is just beyond it. Replace ignores this,
        // whereas Insert treats a position past the end as the end.
        s->Replace(*other, 4, 1);
        EXPECT_EQ(Units(*s), u"X-Y") << "Replace beyond the length does nothing";
        // Position 0 does not exist, and InsertUniChar, unlike Insert, does not append when the
        // position is too large.
        s->Remove(0, 1);
        s->InsertUniChar('!', 9);
        EXPECT_EQ(Units(*s), u"X-Y") << "positions outside are ignored";
        s->KeepRange(5, 3);
        EXPECT_EQ(s->GetLength(), 0) << "KeepRange past the end empties";
        EXPECT_FALSE(s->IsNull());
    }
}

TEST(VStringTest, InsertingIntoAFullBufferDropsTheEndOfTheOldText)
{
    VStr<8> s;
    s.FromAnsiCString("abcdefgh");
    VStr<8> ins;
    ins.FromAnsiCString("XYZ");
    // Eight places are taken by "ab", the three new characters and "cde"; "fgh" falls off the end.
    // The new text has priority over the old text behind it.
    s.Insert(ins, 3);
    EXPECT_EQ(Units(s), u"abXYZcde");
    VMacStr<4> small;
    small.FromAnsiCString("ab");
    VText longText;
    longText.FromAnsiCString("0123456789");
    // One character stays in front of position 2, so three of the ten fit, and the old b is pushed
    // out completely.
    small.Insert(longText, 2);
    EXPECT_EQ(Units(small), u"a012") << "an insert that alone does not fit is cut";
    small.Replace(longText, 1, 1);
    EXPECT_EQ(small.GetLength(), 4);
    // A single character is refused when the buffer is full, where Insert would push out the end
    // of the old text.
    small.InsertUniChar('!', 1);
    EXPECT_EQ(small.GetLength(), 4) << "a full buffer takes no more";
}

TEST(VStringTest, AStringCanTakeItsOwnText)
{
    for (int32_t code : kAllClasses) {
        auto s = NewOfClass(code);
        s->FromAnsiCString("ab");
        // The text goes in between its own two letters: a, ab, b. Opening the gap before reading
        // the argument would insert characters already moved.
        s->Insert(*s, 2);
        EXPECT_EQ(Units(*s), u"aabb") << "class " << code;
        // CopyChars appends, so the text doubles, while FromString with the string itself leaves
        // it as it was.
        s->CopyChars(*s);
        EXPECT_EQ(Units(*s), u"aabbaabb") << "class " << code;
        s->FromString(*s);
        EXPECT_EQ(Units(*s), u"aabbaabb");
    }
    UniChar units[20] = {0};
    VStrInMem a(units, 18, true);
    a.FromAnsiCString("xy");
    std::unique_ptr<VValue> b(a.Clone());
    // The two objects differ but use one buffer, so comparing their addresses would not reveal the
    // overlap. The x is replaced by "xy" in front of the remaining y.
    a.Replace(*static_cast<VString*>(b.get()), 1, 1);
    EXPECT_EQ(Units(a), u"xyy") << "a clone sharing the buffer is read before the change";
}

// --- searching ---

TEST(VStringTest, FindComparesAsAskedFromTheStart)
{
    struct Case {
        const char* text;
        const char* pattern;
        int32_t start;
        int32_t options;
        int32_t expected;
    };
    // A search from 3 passes the first "bc" and finds the one at 5; from 6 only the c is left. An
    // empty pattern is found at the start position itself, and start 0 works like 1.
    const Case cases[] = {
        {"Hello World", "world", 1, 0, 7},
        {"Hello World", "world", 1, 1, 0},
        {"abcabc", "bc", 3, 0, 5},
        {"abcabc", "bc", 6, 0, 0},
        {"abc", "abcd", 1, 0, 0},
        {"abc", "", 2, 0, 2},
        {"abc", "c", 0, 0, 3},
    };
    // One class of each set, always with an ANSI pattern, so two of the three have to convert
    // before comparing.
    for (int32_t code : {kStringClassUniBuffer, kStringClassMacText, kStringClassAnsiBuffer}) {
        for (const Case& c : cases) {
            auto s = NewOfClass(code);
            s->FromAnsiCString(c.text);
            VAnsiStr<255> p;
            p.FromAnsiCString(c.pattern);
            EXPECT_EQ(s->Find(p, c.start, c.options), c.expected)
                << c.pattern << " in " << c.text << " from " << c.start << ", class " << code;
        }
    }
}

TEST(VStringTest, FindTakesPatternsLongerThanAFixedString)
{
    std::string pattern(300, 'p');
    VAnsiText text;
    text.FromAnsiCString(("xx" + pattern + "yy").c_str());
    // A pattern of 300 characters must not pass through a 255-character buffer: cut there, it
    // would still be found at 3, but the longer one below would no longer end the text.
    VText what;
    what.FromAnsiCString(pattern.c_str());
    EXPECT_EQ(text.Find(what, 1, 0), 3);
    what.AppendCString("yy", kSourceAnsi);
    EXPECT_TRUE(text.EndsWith(what, 1));
}

TEST(VStringTest, BeginsAndEndsWith)
{
    VStr<31> s;
    s.FromAnsiCString("report.txt");
    VStr<31> empty;
    VStr<31> p;
    p.FromAnsiCString(".TXT");
    EXPECT_TRUE(s.EndsWith(p, 0));
    EXPECT_FALSE(s.EndsWith(p, 1));
    p.FromAnsiCString("Rep");
    EXPECT_TRUE(s.BeginsWith(p, 0));
    EXPECT_TRUE(s.BeginsWith(empty, 0)) << "an empty pattern begins a non-empty text";
    // The three results for an empty pattern differ: BeginsWith accepts it only for a text with
    // characters, while EndsWith accepts it for an empty text too.
    EXPECT_FALSE(empty.BeginsWith(empty, 0)) << "but not an empty one";
    EXPECT_TRUE(empty.EndsWith(empty, 0));
    // The pattern has 30 characters and the text 10, so the place where the ending would start
    // lies before the text and must be ruled out first.
    p.FromAnsiCString("a longer pattern than the text");
    EXPECT_FALSE(s.EndsWith(p, 0));
}

TEST(VStringTest, FindUniCharSearchesBothWays)
{
    for (int32_t code : kAllClasses) {
        auto s = NewOfClass(code);
        s->FromAnsiCString("a.b.c");
        // The dots stand at 2 and 4. The start position is where the search begins in either
        // direction: from 3 it finds 4 forwards and 2 backwards.
        EXPECT_EQ(s->FindUniChar('.', 1, false), 2) << "class " << code;
        EXPECT_EQ(s->FindUniChar('.', 3, false), 4) << "class " << code;
        EXPECT_EQ(s->FindUniChar('.', 5, true), 4) << "backwards, class " << code;
        EXPECT_EQ(s->FindUniChar('.', 3, true), 2) << "backwards, class " << code;
        EXPECT_EQ(s->FindUniChar('x', 1, false), 0);
        // Reading outside the text gives 0, and writing just behind the end is ignored and does
        // not lengthen it.
        EXPECT_EQ(s->GetUniChar(0), 0);
        EXPECT_EQ(s->GetUniChar(6), 0);
        s->SetUniChar(6, 'z');
        EXPECT_EQ(Units(*s), u"a.b.c");
    }
}

// --- streams ---

TEST_F(VStringStreamTest, EveryClassRoundTripsThroughAStreamIntoEveryOther)
{
    for (int32_t from : kAllClasses) {
        for (int32_t to : kAllClasses) {
            auto source = NewOfClass(from);
            source->FromAnsiCString("caf\xE9");
            VHandleStream out(&fHandle);
            EXPECT_EQ(out.OpenWriting(), 0);
            // Tagged writing puts the value kind and the class code in front of the text. The
            // reader takes these two longs itself before GetObject, which expects to stand at the
            // text.
            ASSERT_EQ(out.PutObject(*source, /*tagged=*/true), 0);
            EXPECT_EQ(out.CloseWriting(true), 0);

            VHandleStream in(&fHandle);
            EXPECT_EQ(in.OpenReading(), 0);
            EXPECT_EQ(in.ReadLong(), kValueString);
            EXPECT_EQ(in.ReadLong(), from);
            // The receiver keeps its own class and converts from the stored set, so the class code
            // just read does not have to match it.
            auto target = NewOfClass(to);
            target->FromAnsiCString("old");
            EXPECT_EQ(in.GetObject(*target), 0) << from << " -> " << to;
            EXPECT_EQ(Units(*target), u"caf\u00E9") << from << " -> " << to;
            // Nothing may be left over, including the stored closing zero, or the next object in a
            // longer stream would be read from the wrong place.
            EXPECT_EQ(in.GetPos(), int32_t(in.GetSize()));
            EXPECT_EQ(in.CloseReading(), 0);
            gMemoryMgr->DisposeHandle(fHandle);
            // Each pair starts with no handle, and the destructor finds nothing to free a second
            // time.
            fHandle = nullptr;
        }
    }
}

TEST_F(VStringStreamTest, LayoutIsLengthSetAndClosedCharacters)
{
    VStr<15> s;
    s.FromAnsiCString("ab");
    VHandleStream out(&fHandle);
    // The order is chosen before anything is written, since the expected bytes below have the high
    // byte first.
    out.SetByteOrder(1, 2);
    EXPECT_EQ(out.OpenWriting(), 0);
    ASSERT_EQ(s.WriteToStream(out, 0), 0);
    EXPECT_EQ(out.CloseWriting(true), 0);
    // Four bytes of length, four of the set and three units with the closing zero make 14. The
    // length counts characters without that zero, and no kind or class is stored, as WriteToStream
    // writes the text alone.
    const std::vector<uint8_t> expected = {0, 0, 0, 2, 0, 0, 0, 2, 0, 'a', 0, 'b', 0, 0};
    ASSERT_EQ(gMemoryMgr->GetHandleSize(fHandle), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(*fHandle, *fHandle + expected.size()), expected);
}

TEST_F(VStringStreamTest, AnEmptyStoredTextEmptiesTheReceiverAndAnswersMinus3)
{
    VText empty;
    VHandleStream out(&fHandle);
    EXPECT_EQ(out.OpenWriting(), 0);
    // For an empty text the length 0 is all that is stored, without set or closing zero. A reader
    // must therefore stop after the length, or it would take the 77 for the set.
    ASSERT_EQ(empty.WriteToStream(out, 0), 0);
    out.PutLong(77);
    EXPECT_EQ(out.CloseWriting(true), 0);
    EXPECT_EQ(gMemoryMgr->GetHandleSize(fHandle), 8u) << "only the length and the next long";

    VHandleStream in(&fHandle);
    EXPECT_EQ(in.OpenReading(), 0);
    VMacStr<31> target;
    target.FromAnsiCString("previous");
    // The code tells the caller that the stored text was empty; the receiver has still been
    // emptied, and the stream is ready for the next value.
    EXPECT_EQ(target.ReadFromStream(in, 0), kStringErrStoredEmpty);
    EXPECT_EQ(target.GetLength(), 0);
    EXPECT_EQ(in.ReadLong(), 77);
}

TEST_F(VStringStreamTest, ATextTooLongIsSkippedAndAnswers100)
{
    // The bytes to skip depend on the stored set and not on the receiver: 300 characters take
    // twice the room when stored as UTF-16.
    for (int32_t from : {kStringClassMacText, kStringClassUniText}) {
        auto source = NewOfClass(from);
        source->FromAnsiCString(std::string(300, 'q').c_str());
        VHandleStream out(&fHandle);
        EXPECT_EQ(out.OpenWriting(), 0);
        ASSERT_EQ(source->WriteToStream(out, 0), 0);
        out.PutLong(1234);
        EXPECT_EQ(out.CloseWriting(true), 0);

        for (int32_t to : {kStringClassMacBuffer, kStringClassUniBuffer}) {
            // The same handle is read once for each receiver with a new stream, so it is disposed
            // only after the inner loop.
            VHandleStream in(&fHandle);
            EXPECT_EQ(in.OpenReading(), 0);
            auto target = NewOfClass(to);
            target->FromAnsiCString("kept");
            // 300 characters do not fit the 255 of a buffer. The text is refused as a whole
            // instead of being cut, and the old content stays.
            EXPECT_EQ(target->ReadFromStream(in, 0), kStringErrTooLong) << from << " -> " << to;
            EXPECT_EQ(Units(*target), u"kept") << from << " -> " << to;
            EXPECT_EQ(in.ReadLong(), 1234) << "the stream stands after the text";
            EXPECT_EQ(in.CloseReading(), 0);
        }
        gMemoryMgr->DisposeHandle(fHandle);
        fHandle = nullptr;
    }
}

TEST_F(VStringStreamTest, DamagedStoredTextsAreRefusedWithoutChange)
{
    struct Case {
        const char* name;
        std::vector<int32_t> longs;
        int16_t expected;
    };
    // The first long is the length and the second the set. The first row promises five characters
    // with four bytes behind it. In the second, doubling the length for UTF-16 would overflow 32
    // bits, so the check against the remaining data has to withstand that. A negative length
    // counts as an empty text.
    const Case cases[] = {
        {"length beyond the data", {5, 1, 0x41414141}, kStreamErrEnd},
        {"huge length", {0x7FFFFFFF, 2}, kStreamErrEnd},
        {"unknown set", {3, 9, 0, 0}, kStringErrBadCharSet},
        {"negative length", {-4}, kStringErrStoredEmpty},
        {"no set", {2}, kStreamErrEnd},
    };
    for (const Case& c : cases) {
        VHandleStream out(&fHandle);
        EXPECT_EQ(out.OpenWriting(), 0);
        out.PutLongs(c.longs.data(), int32_t(c.longs.size()));
        EXPECT_EQ(out.CloseWriting(true), 0);
        VHandleStream in(&fHandle);
        EXPECT_EQ(in.OpenReading(), 0);
        VText target;
        target.FromAnsiCString("intact");
        EXPECT_EQ(target.ReadFromStream(in, 0), c.expected) << c.name;
        // The negative length takes the path of an empty stored text, which empties the receiver,
        // so the old content is expected only in the other rows.
        if (c.expected != kStringErrStoredEmpty) {
            EXPECT_EQ(Units(target), u"intact") << c.name;
        }
        (void)in.CloseReading();   // a memory stream closes without error
        gMemoryMgr->DisposeHandle(fHandle);
        fHandle = nullptr;
    }
}

// --- flattening ---

TEST(VStringTest, FlatFormsRoundTripAndAdvanceAlike)
{
    for (int32_t code : kAllClasses) {
        // The lengths lie around the limit of 255. With 400 the buffer forms have already cut
        // their text on filling, while the handle forms save it in full.
        for (int32_t length : {0, 5, 254, 255, 400}) {
            auto source = NewOfClass(code);
            source->FromAnsiCString(std::string(size_t(length), 'w').c_str());
            int32_t size = source->GetSaveSize();
            // Eight extra bytes with a known pattern follow the announced size, so a write past it
            // changes the first of them.
            std::vector<uint8_t> flat(size_t(size) + 8, 0xCC);
            void* end = source->SaveToPtr(flat.data());
            EXPECT_EQ(static_cast<uint8_t*>(end) - flat.data(), size) << code << "/" << length;
            EXPECT_EQ(flat[size_t(size)], 0xCC) << "nothing written beyond the save size";

            auto target = NewOfClass(code);
            // Loading has to clear the null flag, even for a stored text of length 0.
            target->SetNull(true);
            const void* after = target->LoadFromPtr(flat.data());
            // Loading must advance by the full saved size even when it keeps fewer characters, so
            // that data stored behind the text is still found.
            EXPECT_EQ(static_cast<const uint8_t*>(after) - flat.data(), size) << code << "/" << length;
            EXPECT_FALSE(target->IsNull());
            // Loading keeps at most 255 characters, and 254 for the two Mac classes: a text of 255
            // comes back whole as ANSI or UTF-16 but loses its last character as Mac Roman.
            // Lengths up to 254 are unchanged everywhere.
            int32_t kept = length < 255 ? length : (code == kStringClassMacBuffer || code == kStringClassMacText ? 254 : 255);
            EXPECT_EQ(target->GetLength(), kept) << code << "/" << length;
        }
    }
}

} // namespace

} // namespace VStringTest_local
