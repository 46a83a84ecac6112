// The system object: ticks, key and character classes, clicks, the locale,
// the file-type table, font lists, dialogs through their hooks, the screen
// and serial ports.
#include "framework/core/VSystem.h"
#include "framework/core/VWindowLayerServices.h"

#include "SystemTestSupport.h"
#include "framework/core/StringTextForms.h"
#include "framework/core/VArrayListOf.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VClic.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VText.h"
#include "framework/core/ValueTextForms.h"
#include "framework/files/VFile.h"
#include "framework/files/VMacResFile.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbRandom.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace VSystemTest_local {

using namespace systemtest;
// Not the resource file tests' TestResource of the same name.
using systemtest::TestResource;

namespace {

constexpr uint32_t kText = FourCC("TEXT");

// Goes through a 512-byte stack buffer and asks for kCharSetAnsi, which is enough for the short
// ASCII strings the tests compare.
std::string Utf8(const VString& text)
{
    char bytes[512];
    text.ToCString(bytes, sizeof bytes, kCharSetAnsi);
    return bytes;
}

// Spells a four-character code from its high byte down, writing a zero byte as a backslash and a
// 0, so that padding shows in failure messages. 0x54585400 becomes TXT\0, five visible characters.
std::string CodeText(uint32_t code)
{
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(code >> shift);
        out += c == 0 ? std::string("\\0") : std::string(1, c);
    }
    return out;
}

// Every system-object test uses the C locale, whose conventions are those
// of U.S. English, and leaves the input state neutral.
class VSystemTest : public testing::Test {
protected:
    // The input state belongs to the toolbox, not to the fixture, so keys or buttons left down by
    // an earlier test would show up here.
    void SetUp() override { TbResetInputState(); }
    void TearDown() override
    {
        // The fakes that tests register are locals or statics of the test bodies, and the local
        // ones are already gone when this runs. The resets drop them before fSystem, a member of
        // the fixture, is destroyed and before the next test begins.
        TbResetInputState();
        ResetWindowLayerServices();
        ResetSystemDialogs();
        ResetFontService();
        TbResetFontFamilies();
    }

    // gtest builds a new fixture for each test, so the file-type table, click history and custom
    // colours start afresh every time.
    VSystem fSystem{"C"};
};

// --- ticks, keys and characters ---

TEST_F(VSystemTest, TicksAreSixtiethsOfTheMillisecondCountAndWrapWithIt)
{
    // The product by 6 is cut to 32 bits first and then divided by 100: 17 ms gives 102 / 100 = 1
    // tick, and 16 ms gives 96 / 100 = 0. The last four rows stand on both sides of the wrap.
    const struct {
        uint32_t milliseconds;
        uint32_t ticks;
    } cases[] = {
        {0, 0},
        {16, 0},
        {17, 1},
        {1000, 60},
        {715827882, 42949672},   // x 6 still fits in 32 bits
        {715827883, 0},          // x 6 wraps to 2
        {715827900, 1},          // wraps to 104
        {0xFFFFFFFFu, 42949672}, // wraps to 2^32 - 6
    };
    for (const auto& c : cases)
        EXPECT_EQ(VSystem::TicksOfMilliseconds(c.milliseconds), c.ticks) << c.milliseconds;
}

TEST_F(VSystemTest, ModifierAndLockKeysComeFromTheInputState)
{
    EXPECT_FALSE(VSystem::IsShiftDown());
    TbSetKeyDown(kTbVirtualKeyShift, true);
    TbSetKeyDown(kTbVirtualKeyAlt, true);
    // Lock keys are read from the toggled state, not from whether the key is held, so Num Lock is
    // set through a different call than Shift and Alt.
    TbSetKeyToggled(kTbVirtualKeyNumLock, true);
    EXPECT_TRUE(VSystem::IsShiftDown());
    EXPECT_FALSE(VSystem::IsControlDown());
    EXPECT_TRUE(VSystem::IsAltDown());
    EXPECT_FALSE(VSystem::IsCapsLockOn());
    EXPECT_TRUE(VSystem::IsNumLockOn());
}

TEST_F(VSystemTest, MouseButtonsCountWhenPressedSinceTheLastQuestion)
{
    EXPECT_FALSE(VSystem::IsMouseButtonDown());
    // The button is pressed and let go before anyone asks, so a plain look at the current state
    // would miss it.
    TbSetButtonDown(kTbRightButton, true);
    TbSetButtonDown(kTbRightButton, false);
    EXPECT_TRUE(VSystem::IsMouseButtonDown()) << "a click between two questions is not lost";
    EXPECT_FALSE(VSystem::IsRightButtonDown());
    // Point lists its vertical part first: {40, 30} is v = 40 and h = 30, which is why the
    // expectations below look swapped.
    TbSetMouseLocation(Point{40, 30});
    int32_t h = 0;
    int32_t v = 0;
    VSystem::GetMousePosition(&h, &v);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(v, 40);
}

TEST_F(VSystemTest, TheMousePositionIsOnTheScreenWhateverPortIsCurrent)
{
    // Rect runs top, left, bottom, right, so the window's top left corner is at h = 40, v = 50.
    // Both differ from zero so that screen and window coordinates cannot agree by chance.
    const Rect bounds{50, 40, 150, 240};
    // The title is a Pascal string: a length byte of 1, then the letter W.
    WindowPtr window = TbNewWindow(nullptr, bounds, reinterpret_cast<const unsigned char*>("\x01W"), true, 0,
        nullptr, false, 0);
    ASSERT_NE(window, nullptr);
    // The port is saved so that the window's own port is no longer current when the window is
    // disposed of at the end.
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    TbSetMouseLocation(Point{80, 100});
    int32_t h = 0;
    int32_t v = 0;
    VSystem::GetMousePosition(&h, &v);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(v, 80);
    // The same mouse location read through the toolbox call, to prove that the window's port
    // really is current and that GetMousePosition corrects for it.
    Point local{};
    TbGetMouse(&local);
    EXPECT_EQ(local.h, 100 - 40) << "the toolbox itself answers in the window's coordinates";
    TbSetPort(saved);
    TbDisposeWindow(window);
}

TEST_F(VSystemTest, IsKeyDownLooksAtTheTypingKeys)
{
    // Each row holds one key down and asks twice. Shift, caps lock, num lock, left shift and the
    // system key drop out when modifiers are ignored; codes 94, 136 and 166 count in neither case,
    // which pins the gaps and the end of the range after F24.
    const struct {
        int16_t key;
        bool withModifiers;
        bool ignoringModifiers;
    } cases[] = {
        {3, true, true},      // cancel
        {13, true, true},     // return
        {16, true, false},    // shift
        {20, true, false},    // caps lock
        {19, true, true},     // pause
        {65, true, true},     // A
        {91, true, false},    // the system key
        {94, false, false},
        {135, true, true},    // F24
        {136, false, false},
        {144, true, false},   // num lock
        {145, true, true},    // scroll lock
        {160, true, false},   // left shift
        {166, false, false},
    };
    for (const auto& c : cases) {
        // Without this reset the keys of earlier rows would still be down and every later row
        // would answer true.
        TbResetInputState();
        TbSetKeyDown(c.key, true);
        EXPECT_EQ(VSystem::IsKeyDown(/*ignoreModifiers=*/false), c.withModifiers) << c.key;
        EXPECT_EQ(VSystem::IsKeyDown(/*ignoreModifiers=*/true), c.ignoringModifiers) << c.key;
    }
    TbResetInputState();
    EXPECT_FALSE(VSystem::IsKeyDown(false));
}

TEST_F(VSystemTest, CharacterClasses)
{
    // Classes run from 0 to 5, and any other number, such as 6 or -1, matches nothing. The pairs
    // 0xCA/0xCB and 0xCF/0xD0 mark the two edges of a run of class 2 characters. 0x8E is in
    // classes 1 and 2 but not in 3 or 4, so the latter two leave out at least this character above
    // ASCII.
    const struct {
        uint8_t c;
        int32_t charClass;
        bool expected;
    } cases[] = {
        {'\t', 0, true}, {'\r', 0, true}, {'\n', 0, false}, {' ', 0, true}, {0x7F, 0, false},
        {0xFF, 0, true},
        {'a', 1, true}, {'7', 1, true}, {'_', 1, true}, {'-', 1, false}, {0x8E, 1, true},
        {0x8E, 2, true}, {'7', 2, false}, {0xAE, 2, true}, {0xBE, 2, true}, {0xCA, 2, false},
        {0xCB, 2, true}, {0xCF, 2, true}, {0xD0, 2, false},
        {'Z', 3, true}, {'0', 3, true}, {0x8E, 3, false},
        {0x8E, 4, false}, {'_', 4, true}, {'9', 4, false},
        {'9', 5, true}, {'a', 5, false},
        {'a', 6, false}, {'a', -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VSystem::IsCharOfClass(c.c, c.charClass), c.expected) << int(c.c) << " class " << c.charClass;
}

TEST_F(VSystemTest, RandomInRangeStaysInsideTheSpan)
{
    // A fixed seed makes the sequence the same on each run, so a failure can be repeated.
    TbSetRandomSeed(12345);
    for (int i = 0; i < 2000; ++i) {
        // The upper bound is exclusive: a span of 1 to 32000 may give 31999 at most.
        const int32_t n = VSystem::RandomInRange(1, 32000);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 31999);
    }
    // An empty span has no value inside it, and the lower bound comes back.
    EXPECT_EQ(VSystem::RandomInRange(7, 7), 7);
    for (int i = 0; i < 200; ++i) {
        // This span is 4,000,000,000 wide, more than a signed 32-bit number holds, so both the
        // width and its product with the random number need wider arithmetic.
        const int32_t wide = VSystem::RandomInRange(-2000000000, 2000000000);
        ASSERT_GE(wide, -2000000000) << "the product is taken in 64 bits";
        ASSERT_LT(wide, 2000000000);
    }
}

TEST_F(VSystemTest, BeepAndIntervalsGoToTheToolboxLayer)
{
    // The toolbox keeps a running count of beeps, so it is cleared before counting this one.
    TbResetBeepCount();
    VSystem::Beep();
    EXPECT_EQ(TbBeepCount(), 1);
    EXPECT_EQ(VSystem::GetDoubleClickTicks(), kTbDefaultDoubleClickTicks);
    TbSetCaretTime(20);
    EXPECT_EQ(VSystem::GetCaretTicks(), 20u);
    // With a caret time of zero the tip delay is still expected to be 30 ticks, not zero.
    TbSetCaretTime(0);
    EXPECT_EQ(VSystem::GetTipDelay(), 30u);
    EXPECT_EQ(VSystem::GetOSVersionCode(), kOSVersionVistaOrLater);
}

TEST_F(VSystemTest, SetToNowFillsADateAndATime)
{
    VDate date;
    VHour time(0);
    // This reads the real clock, so only ranges can be checked. Months count from 1, and the time
    // is in seconds since midnight, 86399 at most.
    VSystem::SetToNow(date, time);
    const VDateRecord today = date.GetDate();
    EXPECT_GE(today.year, 2020);
    EXPECT_GE(today.month, 1);
    EXPECT_LE(today.month, 12);
    EXPECT_GE(time.GetTime(), 0);
    EXPECT_LT(time.GetTime(), 86400);
}

// --- clicks ---

TEST_F(VSystemTest, ClicksCountWhileCloseInPlaceAndTime)
{
    int32_t h = 0;
    int32_t v = 0;
    // Before the first click the remembered position lies far off any screen, so a first click
    // near the origin cannot pass for a second one.
    fSystem.GetLastClickPosition(&h, &v);
    EXPECT_EQ(h, -32000);
    EXPECT_EQ(v, -32000);

    // Each click is compared with the one before it, not with the first of the series, so the
    // times and places below have to be read as a chain.
    const uint32_t t = 100000;
    const VClic first(100, 100, t);
    EXPECT_EQ(fSystem.CountClicks(first), 1);
    // A click with the same place and time is recognised as the one already counted, so several
    // callers can ask about it without raising the count.
    EXPECT_EQ(fSystem.CountClicks(first), 1) << "the same click asked twice";
    const VClic second(102, 98, t + 10);
    EXPECT_EQ(fSystem.CountClicks(second), 2) << "2 pixels away counts";
    EXPECT_EQ(fSystem.CountClicks(second), 2);
    EXPECT_EQ(fSystem.CountClicks(VClic(101, 99, t + 20)), 3);
    // Only 5 ticks have passed, so the distance alone restarts the count: h goes from 101 to 104.
    EXPECT_EQ(fSystem.CountClicks(VClic(104, 99, t + 25)), 1) << "3 pixels away starts again";
    // The place is unchanged and the gap from the previous click is exactly the double-click
    // interval, so an interval equal to the limit is already too late.
    EXPECT_EQ(fSystem.CountClicks(VClic(104, 99, t + 25 + kTbDefaultDoubleClickTicks)), 1)
        << "too late starts again";
    // A click marked as counted answers 0 whatever its place and time.
    EXPECT_EQ(fSystem.CountClicks(VClic(104, 99, t + 60, /*counted=*/true)), 0);
    fSystem.GetLastClickPosition(&h, &v);
    EXPECT_EQ(h, 104);
    EXPECT_EQ(v, 99);
}

// --- locale ---

TEST_F(VSystemTest, TheCLocaleReadsAsUSEnglish)
{
    EXPECT_EQ(fSystem.GetDecimalSeparator(), '.');
    EXPECT_EQ(fSystem.GetThousandsSeparator(), ',') << "the C locale leaves it empty";
    EXPECT_EQ(fSystem.GetDateSeparator(), '/');
    EXPECT_EQ(fSystem.GetTimeSeparator(), ':');
    EXPECT_EQ(fSystem.GetDateOrder(), 0);
    EXPECT_EQ(fSystem.GetFirstDayOfWeek(), 0);
    EXPECT_EQ(Utf8(fSystem.GetMorningText()), " AM");
    EXPECT_EQ(Utf8(fSystem.GetEveningText()), " PM");

    VSystemTextLocale locale;
    // These two fields are cleared first so that the checks below can pass only if GetTextLocale
    // really writes them.
    locale.decimalSeparator = 0;
    locale.morning[0] = 0;
    fSystem.GetTextLocale(&locale);
    EXPECT_EQ(locale.decimalSeparator, '.');
    EXPECT_EQ(locale.dateOrder, 0);
    // The text is stored in 16-bit units with its leading blank. Comparing all four units also
    // checks the closing zero.
    const uint16_t morning[] = {' ', 'A', 'M', 0};
    EXPECT_EQ(std::memcmp(locale.morning, morning, sizeof morning), 0);
}

TEST_F(VSystemTest, AMissingLocaleGivesUSEnglish)
{
    // A locale name that is not installed must not stop construction; the object falls back to the
    // same conventions as the C locale.
    VSystem system("xx_NOWHERE.UTF-8");
    EXPECT_EQ(system.GetDecimalSeparator(), '.');
    EXPECT_EQ(system.GetThousandsSeparator(), ',');
    EXPECT_EQ(Utf8(system.GetEveningText()), " PM");
}

TEST_F(VSystemTest, BooleanTextsWithoutAResourceFileAreTheEnglishWords)
{
    VText text;
    fSystem.GetBooleanText(text, true);
    EXPECT_EQ(Utf8(text), "True");
    fSystem.GetBooleanText(text, false);
    EXPECT_EQ(Utf8(text), "False");
}

// --- file types ---

VText Name(const char* text)
{
    VText name;
    name.FromAnsiCString(text);
    return name;
}

TEST_F(VSystemTest, ExtensionCodesOfNames)
{
    // The extension follows the last dot, is put in capitals and padded with zeros on the right:
    // archive.tar.gz gives GZ and two zeros. At most four characters fit a code, so the dot must
    // be among the last five; tab.1234 passes and tab.12345 gives 0.
    const struct {
        const char* name;
        uint32_t code;
    } cases[] = {
        {"report.txt", FourCC("TXT\0")},
        {"archive.tar.gz", FourCC("GZ\0\0")},
        {"photo.jpeg", FourCC("JPEG")},
        {"Photo.JPG", FourCC("JPG\0")},
        {"a.c", FourCC("C\0\0\0")},
        {"x.", 0},
        {"no extension", 0},
        {"notes.backup", 0},      // no dot among the last five characters
        {"tab.1234", FourCC("1234")},
        {"tab.12345", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeText(VSystem::ExtensionCodeOfName(Name(c.name))), CodeText(c.code)) << c.name;
}

TEST_F(VSystemTest, NormalisedTypeCodes)
{
    // A leading dot is dropped and the rest moves left, trailing blanks become zeros and letters
    // become capitals. For .a and two blanks this leaves A and three zeros, the same form that
    // ExtensionCodeOfName makes, so the two can be compared directly.
    const struct {
        uint32_t code;
        uint32_t expected;
    } cases[] = {
        {FourCC("txt "), FourCC("TXT\0")},
        {FourCC(".txt"), FourCC("TXT\0")},
        {FourCC(".a  "), FourCC("A\0\0\0")},
        {FourCC("Ab  "), FourCC("AB\0\0")},
        {FourCC("AB1 "), FourCC("AB1\0")},
        {FourCC("GIFf"), FourCC("GIFF")},
        {FourCC("ABC1"), FourCC("ABC1")},
        {FourCC(" A  "), FourCC(" A\0\0")},   // a blank inside stays, and keeps its case
        {0, 0},
    };
    for (const auto& c : cases) {
        // NormalizeTypeCode changes its argument in place, and the table row is const, so it works
        // on a copy.
        uint32_t code = c.code;
        VSystem::NormalizeTypeCode(&code);
        EXPECT_EQ(CodeText(code), CodeText(c.expected)) << CodeText(c.code);
    }
}

TEST_F(VSystemTest, AnEmptyTablePassesTheAnyTypeOnly)
{
    // The any type needs no row: it maps to itself as type, extension and alias. Every other code
    // asked for here gives 0 or false.
    EXPECT_EQ(fSystem.GetTypeForExtension(kFileTypeAny), kFileTypeAny);
    EXPECT_EQ(fSystem.GetExtensionForType(kFileTypeAny), kFileTypeAny);
    EXPECT_EQ(fSystem.GetAliasForType(kFileTypeAny), kFileTypeAny);
    EXPECT_FALSE(fSystem.GetTypeFlag(kFileTypeAny));
    EXPECT_EQ(fSystem.GetTypeForExtension(FourCC("TXT\0")), 0u);
    EXPECT_EQ(fSystem.GetExtensionForType(kText), 0u);
    EXPECT_FALSE(fSystem.GetTypeFlag(kText));
    EXPECT_EQ(fSystem.GetTypeForCode(kFileTypeAny, false, nullptr), kFileTypeAny);
}

TEST_F(VSystemTest, AddedAndRemovedTypesKeepTheColumnsTogether)
{
    fSystem.AddFileType(kText, FourCC(".txt"), FourCC("ttxt"));
    fSystem.AddFileType(FourCC("WDBN"), FourCC("doc "), FourCC("WDBN"));
    // The second row for the same type is ignored as a whole. The checks below still find TXT and
    // ttxt, not the later extension and alias.
    fSystem.AddFileType(kText, FourCC("XXX "), FourCC("XXXX"));
    EXPECT_EQ(fSystem.CountFileTypes(), 2) << "a type is added once";
    EXPECT_TRUE(fSystem.HasFileType(kText));
    EXPECT_EQ(CodeText(fSystem.GetExtensionForType(kText)), "TXT\\0");
    EXPECT_EQ(fSystem.GetAliasForType(kText), FourCC("ttxt"));
    EXPECT_EQ(fSystem.GetTypeForExtension(FourCC("DOC\0")), FourCC("WDBN"));

    // Removing the first row moves the WDBN row up, so its extension and alias must move with it.
    // Removing a type that is not there changes nothing.
    fSystem.RemoveFileType(kText);
    fSystem.RemoveFileType(FourCC("NONE"));
    EXPECT_FALSE(fSystem.HasFileType(kText));
    EXPECT_EQ(fSystem.GetExtensionForType(kText), 0u);
    EXPECT_EQ(fSystem.GetAliasForType(FourCC("WDBN")), FourCC("WDBN"));
    EXPECT_EQ(CodeText(fSystem.GetExtensionForType(FourCC("WDBN"))), "DOC\\0");
}

TEST_F(VSystemTest, MadeTypesAreNumberedAfterTheRowCount)
{
    // Adding i changes only the last byte, from 0x30 to 0x43, so the twenty types and twenty
    // extensions are all distinct and none carries into the next byte.
    for (int i = 0; i < 20; ++i)
        fSystem.AddFileType(FourCC("T000") + uint32_t(i), FourCC("E000") + uint32_t(i), 0);
    // The number is the row count plus one, in decimal digits after a byte of 8 and padded with a
    // zero: twenty rows give 08 32 31 00. The made type stands for its own alias as well.
    const uint32_t made = fSystem.MakeTypeForExtension(FourCC("zip "));
    EXPECT_EQ(made, 0x08323100u) << "the character 8, then \"21\"";
    EXPECT_EQ(CodeText(fSystem.GetExtensionForType(made)), "ZIP\\0");
    EXPECT_EQ(fSystem.GetAliasForType(made), made);
    // The new row above raised the count to 21, hence 22 here. This time the given code becomes
    // the alias, and the made type serves as its own extension.
    const uint32_t forCode = fSystem.MakeTypeForCode(FourCC("ALIA"));
    EXPECT_EQ(forCode, 0x08323200u);
    EXPECT_EQ(fSystem.GetTypeForCode(FourCC("ALIA"), false, nullptr), forCode);
    EXPECT_EQ(fSystem.GetExtensionForType(forCode), forCode);
}

// A table read from an 'FMAP' resource: the rows, their flags and a
// damaged resource whose count runs past its end.
class FileTypeMapTest : public VSystemTest {
protected:
    // One row takes 14 bytes: type, alias and extension of four bytes each, then a flag byte whose
    // high bit is the flag, then a zero byte.
    static std::vector<uint8_t> Entry(const char* type, const char* alias, const char* extension, bool flag)
    {
        std::vector<uint8_t> bytes;
        // Each code as a 32-bit number in host order.
        auto put = [&bytes](const char* code) {
            // The casts to uint8_t keep a character above 0x7F from being sign-extended into the
            // higher bytes. The shifts put the first character in the high byte, and memcpy then
            // lays the number out as the host stores it.
            const uint32_t value = (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16)
                | (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
            uint8_t raw[4];
            std::memcpy(raw, &value, 4);
            bytes.insert(bytes.end(), raw, raw + 4);
        };
        put(type);
        put(alias);
        put(extension);
        bytes.push_back(flag ? 0x80 : 0x00);
        bytes.push_back(0);
        return bytes;
    }
    // Host order, as the resource layer delivers it after conversion.
    static std::vector<uint8_t> Map(int16_t count, const std::vector<std::vector<uint8_t>>& entries)
    {
        // The count is a two-byte number given apart from the entries, so a test can claim more
        // rows than it supplies, or a negative number of them.
        std::vector<uint8_t> bytes(2);
        std::memcpy(bytes.data(), &count, 2);
        for (const auto& entry : entries)
            bytes.insert(bytes.end(), entry.begin(), entry.end());
        return bytes;
    }

    // Writes the resources to a file, opens it and loads its types into fSystem. It returns void
    // because ASSERT_NE leaves the function with a plain return.
    void Load(const std::vector<TestResource>& resources)
    {
        WriteResourceFile(fFolder.PathOf("Types.RSR"), resources);
        fRefNum = TbOpenResFile(fFolder.PathOf("Types.RSR").c_str());
        ASSERT_NE(fRefNum, -1);
        // This object lasts only for the load; fRefNum stays in the fixture because tests and
        // TearDown use the open file afterwards.
        VMacResFile file(fRefNum);
        fSystem.LoadFileTypes(&file);
    }
    void TearDown() override
    {
        // The file is closed while fFolder still exists, since members are destroyed only after
        // TearDown. The base class is called last to do its own resets.
        if (fRefNum != -1)
            TbCloseResFile(fRefNum);
        VSystemTest::TearDown();
    }

    ScratchFolder fFolder;
    // -1 means that no file is open, so a test that never calls Load closes nothing.
    int16_t fRefNum = -1;
};

TEST_F(FileTypeMapTest, RowsFlagsAndTheLookupsByCode)
{
    // XDOC and YDOC share the alias DOCA but differ in flag and extension, which lets the lookups
    // below tell a match by alias from one by extension.
    Load({{FourCC("FMAP"), 128, "",
        Map(3, {Entry("TEXT", "TEXT", "txt ", false), Entry("XDOC", "DOCA", "doc ", true),
                   Entry("YDOC", "DOCA", ".dox", false)})}});
    ASSERT_EQ(fSystem.CountFileTypes(), 4) << "three rows and the any-type row";
    EXPECT_EQ(CodeText(fSystem.GetExtensionForType(FourCC("YDOC"))), "DOX\\0");
    EXPECT_TRUE(fSystem.GetTypeFlag(FourCC("XDOC")));
    EXPECT_FALSE(fSystem.GetTypeFlag(FourCC("YDOC")));
    EXPECT_TRUE(fSystem.HasFileType(kFileTypeAny));

    const VText doc = Name("letter.doc");
    const VText txt = Name("notes.txt");
    const VText bare = Name("README");
    const VText other = Name("data.zzz");
    // For TEXT with a name, the extension is tried first. letter.doc belongs to XDOC, whose flag
    // is set: asking with the flag set gives XDOC, asking with it clear gives TEXT. For other
    // codes only the alias and the flag decide, and name may be null.
    const struct {
        uint32_t code;
        bool flag;
        const VText* name;
        uint32_t expected;
        const char* what;
    } cases[] = {
        {kFileTypeAny, false, &doc, kFileTypeAny, "any type"},
        {kText, false, &doc, kText, "found after the first row with another flag"},
        {kText, true, &doc, FourCC("XDOC"), "found with the same flag"},
        {kText, false, &txt, kText, "the first row"},
        {kText, true, &txt, kText, "the first row, whatever its flag"},
        {kText, false, &bare, kText, "no extension"},
        {kText, false, &other, kText, "unknown extension"},
        {FourCC("DOCA"), true, nullptr, FourCC("XDOC"), "alias with the same flag"},
        {FourCC("DOCA"), false, nullptr, FourCC("YDOC"), "alias searched on past another flag"},
        {FourCC("DOCA"), false, &doc, FourCC("YDOC"), "the name counts only for TEXT"},
        {kText, false, nullptr, kText, "TEXT without a name is an alias"},
        {FourCC("ZZZZ"), false, nullptr, 0, "unknown alias"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeText(fSystem.GetTypeForCode(c.code, c.flag, c.name)), CodeText(c.expected)) << c.what;
}

TEST_F(FileTypeMapTest, EntriesPastTheResourcesEndAreNotRead)
{
    // The count claims three rows, but only one complete row of 14 bytes follows.
    std::vector<uint8_t> damaged = Map(3, {Entry("TEXT", "TEXT", "TXT ", false)});
    damaged.push_back('X');   // a partial second entry
    // The second resource has a negative count and the third is a single byte, too short even to
    // hold a count. Neither adds a row.
    Load({{FourCC("FMAP"), 128, "", damaged}, {FourCC("FMAP"), 129, "", Map(-4, {})},
        {FourCC("FMAP"), 130, "", {1}}});
    // One row for TEXT and the any-type row that loading adds.
    EXPECT_EQ(fSystem.CountFileTypes(), 2);
    EXPECT_EQ(fSystem.GetTypeForExtension(FourCC("TXT\0")), kText);
}

TEST_F(FileTypeMapTest, NamedFilterResourcesResolveToTheirIds)
{
    Load({{FourCC("FPUT"), 200, "Export", {0, 0}}, {FourCC("FGET"), 300, "Import", {0, 0}}});
    // Static, because a local class cannot use the automatic variables of the function around it.
    static int16_t sPutId = 0;
    static int16_t sGetId = 0;
    struct Dialogs final : VSystemDialogs {
        // Fills tells the system object which hooks this fake answers; here it is the two dialogs
        // with a filter.
        bool Fills(Slot slot) const override
        {
            return slot == Slot::kPutFileWithFilter || slot == Slot::kGetFileWithFilter;
        }
        VFile* PutFileWithFilter(VResourceSource*, int16_t id, int32_t* index, const VFile*) override
        {
            // The hook receives the number 200, not the name Export, so the name has been looked
            // up in the resource file before the dialog is called.
            sPutId = id;
            *index = 2;
            return nullptr;
        }
        VFile* GetFileWithFilter(VResourceSource*, int16_t id, int32_t*, const VFile*) override
        {
            sGetId = id;
            return nullptr;
        }
    } dialogs;
    SetSystemDialogs(dialogs);
    VMacResFile file(fRefNum);
    int32_t index = 0;
    EXPECT_EQ(fSystem.PutFileWithFilterNamed(&file, Name("Export"), &index, nullptr), nullptr);
    EXPECT_EQ(sPutId, 200);
    EXPECT_EQ(index, 2);
    fSystem.GetFileWithFilterNamed(&file, Name("Import"), &index, nullptr);
    EXPECT_EQ(sGetId, 300);
}

// --- dialogs ---

TEST_F(VSystemTest, ColourChooserAnswersTrueOnlyForAConfirmedNewColour)
{
    // The pointer is kept for the whole test. The last check reads through it, so the dialog must
    // be handed this same array and not a copy.
    const uint32_t* custom = fSystem.GetCustomColours();
    EXPECT_EQ(custom[0], 0x000000u);
    EXPECT_EQ(custom[2], 0x0000FFu);
    EXPECT_EQ(custom[15], 0xCCCCCCu);

    uint32_t colour = 0x123456;
    EXPECT_FALSE(fSystem.ChooseColor(&colour)) << "no colour dialog";

    // Static so that the local class can reach them; each row sets them before calling the dialog.
    static bool sConfirm = false;
    static uint32_t sChoice = 0;
    struct Dialogs final : VSystemDialogs {
        bool Fills(Slot slot) const override { return slot == Slot::kChooseColor; }
        bool ChooseColor(uint32_t* c, uint32_t* customColours) override
        {
            *c = sChoice;
            customColours[15] = 0x010203;
            return sConfirm;
        }
    } dialogs;
    SetSystemDialogs(dialogs);
    // The dialog always writes its choice, even when cancelled. Row one shows that such a choice
    // does not reach the caller, row two that confirming the old colour counts as no change, and
    // only row three answers true.
    const struct {
        bool confirm;
        uint32_t choice;
        bool answer;
        uint32_t after;
    } cases[] = {
        {false, 0xABCDEF, false, 0x123456},
        {true, 0x123456, false, 0x123456},
        {true, 0xABCDEF, true, 0xABCDEF},
    };
    for (const auto& c : cases) {
        colour = 0x123456;
        sConfirm = c.confirm;
        sChoice = c.choice;
        EXPECT_EQ(fSystem.ChooseColor(&colour), c.answer) << c.confirm << " " << c.choice;
        EXPECT_EQ(colour, c.after);
    }
    EXPECT_EQ(custom[15], 0x010203u) << "the dialog keeps its custom colours";
}

TEST_F(VSystemTest, FileDialogsWithoutADialogLayerAreCancelled)
{
    VText prompt = Name("Choose");
    EXPECT_EQ(fSystem.PutFileDialog(&prompt, nullptr), nullptr);
    EXPECT_EQ(fSystem.GetFileDialog(nullptr, nullptr), nullptr);
    EXPECT_EQ(fSystem.SelectFolderDialog(&prompt), nullptr);
    // A value no filter index would have, to show that a cancelled dialog leaves the caller's
    // index alone.
    int32_t index = -5;
    EXPECT_EQ(fSystem.GetFileWithFilter(nullptr, 128, &index, nullptr), nullptr);
    EXPECT_EQ(index, -5);
}

TEST_F(VSystemTest, TheShellItemListIsReplaced)
{
    // Ownership passes to the system object, so the test frees neither block. They come from
    // malloc to match how they are released.
    void* first = std::malloc(16);
    void* second = std::malloc(16);
    fSystem.SetShellItemList(first);
    fSystem.SetShellItemList(second);   // frees the first
    EXPECT_EQ(fSystem.GetShellItemList(), second);
    // The destructor frees the second.
}

// --- screen ---

TEST_F(VSystemTest, TheHeadlessScreenAndItsDocumentArea)
{
    VSystemRect r{};
    fSystem.GetScreenRect(&r);
    EXPECT_EQ(r.left, 0);
    // Screen sizes are reported one less than the number of pixels: 1023 by 767 for a screen of
    // 1024 by 768.
    EXPECT_EQ(r.width, 1023);
    EXPECT_EQ(r.height, 767);
    EXPECT_EQ(fSystem.GetScreenWidth(), 1023);
    EXPECT_EQ(fSystem.GetMainWindow(), nullptr);
    fSystem.GetDocumentArea(&r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 25);
    // The document area starts from the full 1024 by 768. A margin of 5 on each side leaves 1014
    // across; a menu bar of 20 and the same margins leave 738 down, and put the top at 25.
    EXPECT_EQ(r.width, 1014);
    EXPECT_EQ(r.height, 738);
}

TEST_F(VSystemTest, TheDocumentAreaLeavesRoomForTheMenuBarAndDockedBars)
{
    // Only the addresses matter: they stand for the window and its data, and are static so that
    // the local class can use them.
    static int sWindow = 0;
    static int sData = 0;
    // Every extent has its own value, so that a side mixed up with another or left out changes the
    // result.
    struct Display final : VWindowLayerServices {
        bool Fills(Slot) const override { return true; }
        void ScreenSize(int32_t* w, int32_t* h) override
        {
            *w = 800;
            *h = 600;
        }
        int32_t MenuBarHeight() override { return 19; }
        bool MainWindowRecord(void** window, void** data) override
        {
            *window = &sWindow;
            *data = &sData;
            return true;
        }
        bool ClientRect(void* window, VSystemRect* out) override
        {
            *out = VSystemRect{10, 20, 300, 200};
            return window == &sWindow;
        }
        void DockedBarExtents(int32_t* l, int32_t* t, int32_t* r, int32_t* b) override
        {
            *l = 1;
            *t = 2;
            *r = 3;
            *b = 4;
        }
    } display;
    SetWindowLayerServices(display);
    EXPECT_EQ(fSystem.GetMainWindow(), &sWindow);
    EXPECT_EQ(fSystem.GetMainWindowData(), &sData);
    EXPECT_EQ(fSystem.GetScreenHeight(), 599);
    VSystemRect r{};
    fSystem.GetDocumentArea(&r);
    // The area is the client rectangle less the docked bars, the menu bar and a margin of 5 all
    // round: left 16, top 46, width 286 and height 165. The menu bar takes from the height once
    // and moves the top down by as much.
    EXPECT_EQ(r.left, 10 + 1 + 5);
    EXPECT_EQ(r.top, 20 + 19 + 2 + 5);
    EXPECT_EQ(r.width, 300 - 1 - 3 - 10);
    EXPECT_EQ(r.height, 200 - 19 - 2 - 4 - 10);
}

// --- fonts ---

VFontRecord Family(const char* face, uint8_t precision)
{
    VFontRecord record;
    // The record is zeroed first, so the fields a test does not set are the same each time and the
    // face name is followed by zeros.
    std::memset(record.bytes, 0, sizeof record.bytes);
    record.bytes[kFontRecordOutPrecisionOffset] = precision;
    record.SetFaceName(face);
    return record;
}

TEST_F(VSystemTest, FontListsMergeScreenAndPrinterFamilies)
{
    // Beta is reported by both devices with different precisions and must appear once. The screen
    // families come unsorted and alpha is in small letters, so the lists have to be sorted without
    // regard to case.
    struct Fonts final : VFontService {
        bool EnumerateFamilies(bool printer, VFontFamilyVisitor visit, void* visitorContext) override
        {
            if (printer) {
                visit(Family("Beta", 3), visitorContext);     // on the screen already
                visit(Family("Gamma", 3), visitorContext);
            } else {
                visit(Family("Zeta", 3), visitorContext);
                visit(Family("alpha", 1), visitorContext);
                visit(Family("Beta", 4), visitorContext);
            }
            return true;
        }
    } fonts;
    SetFontService(fonts);
    fSystem.FillFontLists();
    const char* all[] = {"alpha", "Beta", "Gamma", "Zeta"};
    VArrayString* allList = fSystem.GetFontNameList(/*all=*/true);
    ASSERT_EQ(allList->GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        VText name;
        // Array positions count from 1, hence i + 1.
        allList->GetText(name, nullptr, i + 1);
        EXPECT_EQ(Utf8(name), all[i]) << i;
    }
    // Beta, Gamma and Zeta have a precision of 3 or 4 and stay in the short list; alpha has 1 and
    // is left out.
    EXPECT_EQ(fSystem.GetFontNameList(/*all=*/false)->GetCount(), 3) << "alpha is not scalable";

    VFontRecord* zeta = fSystem.FindFontRecord(Name("ZETA"), /*create=*/false);
    ASSERT_NE(zeta, nullptr);
    EXPECT_STREQ(zeta->FaceName(), "Zeta");
    EXPECT_EQ(zeta->OutputPrecision(), 3);
    EXPECT_EQ(fSystem.FindFontRecord(Name("Omega"), /*create=*/false), nullptr);
    // With create set, an unknown family gets a new record with a precision of 0. The next lookup
    // finds that same record under another case, so it was added only once.
    VFontRecord* omega = fSystem.FindFontRecord(Name("Omega"), /*create=*/true);
    ASSERT_NE(omega, nullptr);
    EXPECT_EQ(omega->OutputPrecision(), 0);
    EXPECT_EQ(fSystem.FindFontRecord(Name("omega"), /*create=*/false), omega);
    // The four listed families and the record just made for Omega.
    EXPECT_EQ(gFontRecords->GetCount(), 5);
    EXPECT_EQ(fSystem.FindFontRecord(Name("alpha"), false)->OutputPrecision(), 1);
}

TEST_F(VSystemTest, WithoutAFontServiceNoFamilyIsInstalled)
{
    // Filling without a service still leaves two usable lists, both empty, so callers need no
    // check for null.
    fSystem.FillFontLists();
    EXPECT_EQ(fSystem.GetFontNameList(true)->GetCount(), 0);
    EXPECT_EQ(fSystem.GetFontNameList(false)->GetCount(), 0);
    EXPECT_EQ(fSystem.FindFontRecord(Name("Any"), false), nullptr);
    // Forty characters are more than a record can hold, so the name is cut at
    // kFontFaceNameMaxChars and still ends with a zero.
    const std::string longName(40, 'x');
    VFontRecord* made = fSystem.FindFontRecord(Name(longName.c_str()), true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::strlen(made->FaceName()), size_t(kFontFaceNameMaxChars));
}

TEST_F(VSystemTest, FontNumbersComeFromTheToolboxFamilies)
{
    // The literal is split because a hexadecimal escape takes every hex digit after it: joined,
    // the C of Courier would become part of the length byte.
    const unsigned char courier[] = "\x07" "Courier";
    TbSetFontFamily(22, courier);
    VText name;
    fSystem.GetFontName(22, name);
    EXPECT_EQ(Utf8(name), "Courier");
    EXPECT_EQ(fSystem.GetFontId(Name("courier")), 22);
    EXPECT_EQ(fSystem.GetFontId(Name("Unknown")), kTbSystemFontNumber);
    // The name still holds Courier from the earlier call, so an empty result shows that an unknown
    // number clears it.
    fSystem.GetFontName(99, name);
    EXPECT_EQ(Utf8(name), "");
}

// --- the program and the system ---

TEST_F(VSystemTest, TheApplicationFileIsTheRunningProgram)
{
    // The caller owns the returned file, and the unique_ptr deletes it.
    std::unique_ptr<VFile> file(fSystem.GetApplicationFile());
    ASSERT_NE(file, nullptr);
}

TEST_F(VSystemTest, SerialPortsAreTheDevicesThatOpen)
{
    ScratchFolder devices;
    VArrayLong numbers;
    VArrayString names;
    // Both arrays start with a stale entry, to show that a listing replaces their contents instead
    // of adding to them. Finding no port is still a success.
    numbers.AppendLong(5, false);
    names.AppendString(Name("stale"), false);
    EXPECT_TRUE(fSystem.ListSerialPortsIn(devices.Path().c_str(), numbers, names));
    EXPECT_EQ(numbers.GetCount(), 0) << "no serial ports: both arrays empty";
    EXPECT_EQ(names.GetCount(), 0);

    // Character devices that open stand in for ports; a plain file does not.
    ASSERT_EQ(symlink("/dev/null", devices.PathOf("ttyS2").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", devices.PathOf("ttyUSB0").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", devices.PathOf("ttyACM1").c_str()), 0);
    // An ordinary file whose name fits the pattern; it opens, but must not be listed.
    FILE* plain = std::fopen(devices.PathOf("ttyS4").c_str(), "w");
    ASSERT_NE(plain, nullptr);
    std::fclose(plain);
    EXPECT_TRUE(fSystem.ListSerialPortsIn(devices.Path().c_str(), numbers, names));
    ASSERT_EQ(numbers.GetCount(), 3);
    // The two arrays run in step, in order of port number and not of name: ttyS2 is port 3,
    // ttyUSB0 is 33 and ttyACM1 is 67.
    EXPECT_EQ(numbers.GetLong(1), 3);
    EXPECT_EQ(numbers.GetLong(2), 33);
    EXPECT_EQ(numbers.GetLong(3), 67);
    VText name;
    // Position 2 matches the number 33 above, and the text is the full path of the device, not
    // only its name.
    names.GetText(name, nullptr, 2);
    EXPECT_EQ(Utf8(name), devices.PathOf("ttyUSB0"));
}

TEST_F(VSystemTest, SwitchingDialectsNeedsTheInternationalManagers)
{
    // These services are absent here, and each call says so through its result, false or null.
    EXPECT_FALSE(SwitchIntlDialect(1031));
    EXPECT_EQ(fSystem.EngineCall(1), nullptr);
    EXPECT_FALSE(fSystem.IsQuickTimeAvailable());
}

} // namespace

} // namespace VSystemTest_local
