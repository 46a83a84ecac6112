// The Database Properties' stored forms: the time sliders, the styles list,
// the allow/deny list (stored and typed), the keys and font records and the
// scheduler records (outside input all), the compatibility modes,
// the server name's default, the keys' names and a captured key's storing,
// the font list's positions, older font settings, the machine's address
// list, the automatic cache's size, and the Preferences request's way to
// the dialog's command.
#include "app/shell/DatabaseProperties.h"
#include "app/shell/PreferencePages.h"
#include "process/ProcessEvents.h"
#include "app/shell/ApplicationEnvironment.h"
#include "app/shell/StandardMenuBars.h"
#include "platform/toolbox/TbEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace DatabasePropertiesTest_local {

namespace database_properties_test {

TEST(DatabasePropertiesTest, TimeSlidersMapPositionsToTimeoutsAndBack)
{
    const struct {
        int32_t position;
        int32_t timeout;
        bool unlimited;
    } cases[] = {
        {0, 1, false}, {10, 5, false}, {20, 15, false}, {30, 30, false}, {40, 60, false},
        {49, 1356, false}, {50, 1500, true},
    };
    for (const auto& c : cases) {
        bool unlimited = !c.unlimited;
        EXPECT_EQ(SliderToTimeout(c.position, &unlimited), c.timeout) << c.position;
        EXPECT_EQ(unlimited, c.unlimited) << c.position;
        EXPECT_EQ(TimeoutToSlider(c.timeout, c.unlimited), c.position) << c.timeout;
    }
    // Values out of range stay on the slider.
    bool unlimited = true;
    EXPECT_EQ(SliderToTimeout(-7, &unlimited), 1);
    EXPECT_FALSE(unlimited);
    EXPECT_EQ(TimeoutToSlider(0x7FFFFFFF, false), 50);
    EXPECT_EQ(TimeoutToSlider(-5, false), 0);
}

TEST(DatabasePropertiesTest, StylesListsReadAndWriteTheirEntries)
{
    const std::vector<PropertyStyle> styles = {
        {"Title", "Liberation Sans;14;bold"},
        {std::string(40, 'n'), std::string(100, 'd')},
        {"Plain", ""},
    };
    const std::vector<uint8_t> bytes = BuildStylesList(styles);
    ASSERT_EQ(bytes.size(), 2u + 3u * size_t(kStyleEntrySize));
    std::vector<PropertyStyle> read;
    ASSERT_TRUE(ParseStylesList(bytes, &read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].name, "Title");
    EXPECT_EQ(read[0].definition, "Liberation Sans;14;bold");
    EXPECT_EQ(read[1].name, std::string(kStyleNameMax, 'n')) << "cut to its field";
    EXPECT_EQ(read[1].definition, std::string(kStyleDefinitionMax, 'd'));
    EXPECT_EQ(read[2].definition, "");

    // A count that promises more entries than the bytes hold reads the
    // whole ones and says so; an empty list is a list.
    std::vector<uint8_t> promising = bytes;
    const int16_t count = 9;
    std::memcpy(promising.data(), &count, 2);
    promising.resize(promising.size() - 10);
    EXPECT_FALSE(ParseStylesList(promising, &read));
    EXPECT_EQ(read.size(), 2u);
    const int16_t negative = -3;
    std::memcpy(promising.data(), &negative, 2);
    EXPECT_FALSE(ParseStylesList(promising, &read));
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(ParseStylesList({0, 0}, &read));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(ParseStylesList({7}, &read));
}

// The documentation folder chosen: inside the program's folder relative to
// it, elsewhere as it is, too long for its field stored empty.
TEST(DatabasePropertiesTest, TheDocumentationFolderIsKeptRelativeToTheProgramsFolder)
{
    const std::string program = "/opt/kq";
    const std::string longInside = program + "/" + std::string(250, 'a');
    struct Case {
        std::string chosen;
        std::string stored;
    };
    const Case cases[] = {
        {"/opt/kq/Doc", "./Doc"},
        {"/opt/kq/Doc/", "./Doc/"},
        {"/opt/kq", "."},
        {"/opt/kqother/Doc", "/opt/kqother/Doc"},
        {"/srv/doc", "/srv/doc"},
        {"/" + std::string(255, 'd'), ""},
        {longInside, "./" + std::string(250, 'a')},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentationFolderOfChoice(c.chosen, program), c.stored) << c.chosen;
    EXPECT_EQ(DocumentationFolderOfChoice("/srv/doc", ""), "/srv/doc");
}

TEST(DatabasePropertiesTest, AllowDenyListsReadWholeRecordsOrNothing)
{
    const std::vector<AllowDenyEntry> entries = {{true, "*"}, {false, "10.0.0.*"}, {true, std::string(40, 'p')}};
    const std::vector<uint8_t> bytes = BuildAllowDenyList(entries);
    ASSERT_EQ(bytes.size(), 3u * size_t(kAllowDenyRecordSize));
    EXPECT_EQ(bytes[0], '+');
    EXPECT_EQ(bytes[kAllowDenyRecordSize], '-');
    std::vector<AllowDenyEntry> read;
    ASSERT_TRUE(ParseAllowDenyList(bytes.data(), bytes.size(), &read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(read[0].allow);
    EXPECT_EQ(read[1].pattern, "10.0.0.*");
    EXPECT_FALSE(read[1].allow);
    EXPECT_EQ(read[2].pattern, std::string(kAllowDenyPatternMax, 'p')) << "cut to its field";
    EXPECT_EQ(AllowDenyText(read).substr(0, 14), "+*, -10.0.0.*,");

    // A list of the wrong size counts as empty.
    const struct {
        size_t size;
        bool whole;
    } sizes[] = {{0, false}, {33, false}, {35, false}, {68, true}, {101, false}};
    std::vector<uint8_t> longer = bytes;
    longer.resize(120, 0);
    for (const auto& c : sizes) {
        std::vector<AllowDenyEntry> some = entries;
        EXPECT_EQ(ParseAllowDenyList(longer.data(), c.size, &some), c.whole) << c.size;
        EXPECT_EQ(some.size(), c.whole ? c.size / size_t(kAllowDenyRecordSize) : 0u) << c.size;
    }
}

// The list as the page takes it typed: markers, spaces and commas; what
// cannot be a record is refused with its reason and leaves no entries.
TEST(DatabasePropertiesTest, TypedAllowDenyListsAreReadWholeOrRefused)
{
    const struct {
        const char* text;
        bool read;
        size_t count;
    } cases[] = {
        {"", true, 0}, {"+*", true, 1}, {" +192.168.1.* ,  -10.0.0.* ", true, 2}, {"*", false, 0}, {"+*,", false, 0},
        {"+", false, 0}, {"+*, 10.0.0.1", false, 0}, {"-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true, 1},
        {"-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, 0},
    };
    for (const auto& c : cases) {
        std::vector<AllowDenyEntry> entries = {{true, "old"}};
        std::string error;
        EXPECT_EQ(ParseAllowDenyText(c.text, &entries, &error), c.read) << c.text;
        EXPECT_EQ(entries.size(), c.count) << c.text;
        EXPECT_EQ(error.empty(), c.read) << c.text;
    }
    std::vector<AllowDenyEntry> entries;
    std::string error;
    ASSERT_TRUE(ParseAllowDenyText("+192.168.1.*, -10.0.0.*", &entries, &error));
    EXPECT_EQ(AllowDenyText(entries), "+192.168.1.*, -10.0.0.*");
    EXPECT_FALSE(entries[1].allow);
}

// The keys and font records (outside input): short records leave the
// settings as they were, modifiers keep command, shift and option only,
// and the font record is written whole with its marker word.
TEST(DatabasePropertiesTest, KeysAndFontRecordsReadTheirWords)
{
    const uint16_t words[6] = {0x2C2F, 0x1300, 0x240D, 0xFFFF, 0x351B, 0x0800};
    KeySettings keys;
    EXPECT_FALSE(DecodeKeysRecord(reinterpret_cast<const uint8_t*>(words), 10, &keys));
    EXPECT_EQ(keys.acceptKey, 0x4C03);
    ASSERT_TRUE(DecodeKeysRecord(reinterpret_cast<const uint8_t*>(words), sizeof words, &keys));
    EXPECT_EQ(keys.addRowModifiers, 0x0300);
    EXPECT_EQ(keys.acceptKey, 0x240D);
    EXPECT_EQ(keys.acceptModifiers, kKeyModifierMask);
    EXPECT_EQ(keys.cancelModifiers, 0x0800);
    EXPECT_EQ(EncodeKeysRecord(keys).size(), size_t(kKeysRecordSize));

    FontSettings fonts;
    const int16_t stored[5] = {3, 10, 18, 4, 9};
    EXPECT_FALSE(DecodeFontRecord(reinterpret_cast<const uint8_t*>(stored), 8, &fonts));
    EXPECT_EQ(fonts.regularSize, 12);
    ASSERT_TRUE(DecodeFontRecord(reinterpret_cast<const uint8_t*>(stored), sizeof stored, &fonts));
    EXPECT_EQ(fonts.largeSize, 18);
    const std::vector<uint8_t> written = EncodeFontRecord(fonts);
    ASSERT_EQ(written.size(), size_t(kFontRecordSize));
    int16_t marker = 0;
    std::memcpy(&marker, written.data() + 10, 2);
    EXPECT_EQ(marker, 1);
    // A size that does not fit is refused before anything is written.
    fonts.largeSize = 300;
    std::string error;
    EXPECT_EQ(WriteFontSettings(fonts, &error), -1);
    EXPECT_EQ(error, "a text size of 300 is outside 1 to 255");
}

// The page's key names: named keys by their key code, others by their
// character.
TEST(DatabasePropertiesTest, KeyNamesComeFromTheKeyCodeOrTheCharacter)
{
    const struct {
        uint16_t word;
        const char* name;
    } cases[] = {
        {0x4C03, "Enter"}, {0x351B, "Esc"}, {0x240D, "Return"}, {0x2C2F, "/"}, {0x0061, "A"}, {0x0041, "A"},
        {0x7A10, "F1"}, {0x6F10, "F12"}, {0x7E1E, "Up"}, {0x3120, "Space"}, {0x0000, "Key 0000"}, {0x0AE9, "Key 0AE9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatKeyName(c.word), c.name) << std::hex << c.word;
}

// A captured combination is stored as the key's word, its modifiers
// masked; a cancelled capture changes nothing.
class KeyCaptureDelegate final : public DatabasePropertiesDelegate {
public:
    bool RunDialog(DatabasePropertiesValues*) override { return false; }
    void ShowMessage(const std::string&) override {}
    bool AskKeyCombination(KeyCombination* k) override
    {
        given = *k;
        if (!take)
            return false;
        *k = pressed;
        return true;
    }
    bool take = true;
    KeyCombination given;
    KeyCombination pressed;
};

TEST(DatabasePropertiesTest, AKeyCapturedIsStoredWithTheModifiersItKeeps)
{
    KeyCaptureDelegate delegate;
    SetDatabasePropertiesDelegate(delegate);
    KeySettings keys;
    delegate.pressed = {0x0D, 0x24, 0x1100 | 0x0200 | 0x0080};   // Ctrl (and control) + Shift + Return
    ASSERT_TRUE(ChangeKeySetting(&keys, KeySetting::kCancel));
    EXPECT_EQ(delegate.given.character, 0x1B) << "the capture starts from the key's own combination";
    EXPECT_EQ(delegate.given.keyCode, 0x35);
    EXPECT_EQ(keys.cancelKey, 0x240D);
    EXPECT_EQ(keys.cancelModifiers, 0x0300);
    EXPECT_EQ(keys.acceptKey, 0x4C03) << "the other keys stay";
    delegate.take = false;
    EXPECT_FALSE(ChangeKeySetting(&keys, KeySetting::kAddRow));
    EXPECT_EQ(delegate.given.modifiers, 0x0300);
    EXPECT_EQ(keys.addRowKey, 0x2C2F);
    ResetDatabasePropertiesDelegate();
    EXPECT_FALSE(ChangeKeySetting(&keys, KeySetting::kAccept)) << "no dialog without the program";
}

// The font list: two fixed items, then the fonts by name or number.
TEST(DatabasePropertiesTest, FontListPositionsAndFonts)
{
    const std::vector<FontMenuEntry> list = {{"Liberation Sans", 3}, {"DejaVu Serif", 20}, {"Liberation Mono", 22}};
    const struct {
        int16_t font;
        const char* name;
        int32_t position;
    } positions[] = {
        {0, "", 1}, {1, "Liberation Sans", 2}, {3, "Liberation Sans", 3}, {99, "DejaVu Serif", 4},
        {22, "", 5}, {22, "Unknown", 5}, {50, "Unknown", 1},
    };
    for (const auto& c : positions)
        EXPECT_EQ(FontMenuIndex(c.font, c.name, list), c.position) << c.font << " " << c.name;
    const struct {
        int32_t position;
        int16_t font;
    } fonts[] = {{-1, 7}, {0, 7}, {1, 0}, {2, 1}, {3, 3}, {5, 22}, {6, 7}};
    for (const auto& c : fonts)
        EXPECT_EQ(FontOfMenuIndex(list, c.position, 7), c.font) << c.position;
}

TEST(DatabasePropertiesTest, OlderFontSettingsAreAdjusted)
{
    const struct {
        FontSettings before;
        bool keep;
        FontSettings after;
    } cases[] = {
        {{4, 9, 12, 3, 10}, true, {1, 9, 12, 1, 10}},
        {{4, 9, 12, 3, 10}, false, {1, 12, 16, 1, 13}},
        {{5, 10, 200, 2, 1}, false, {5, 13, 255, 2, 1}},
    };
    for (const auto& c : cases) {
        FontSettings fonts = c.before;
        AdjustFontSettings(&fonts, c.keep);
        EXPECT_EQ(fonts.font, c.after.font);
        EXPECT_EQ(fonts.regularSize, c.after.regularSize);
        EXPECT_EQ(fonts.largeSize, c.after.largeSize);
        EXPECT_EQ(fonts.secondFont, c.after.secondFont);
        EXPECT_EQ(fonts.secondSize, c.after.secondSize);
    }
}

// The web server's address list: every address first, then the machine's
// own (the loopback among them).
TEST(DatabasePropertiesTest, TheAddressListHoldsTheMachinesAddresses)
{
    const std::vector<uint32_t> machine = FillIPAddressList();
    EXPECT_NE(std::find(machine.begin(), machine.end(), 0x7F000001u), machine.end());
    const std::vector<uint32_t> addresses = {0x7F000001, 0xC0A80105};
    const struct {
        uint32_t stored;
        int32_t position;
    } cases[] = {{0, 1}, {0x7F000001, 2}, {0xC0A80105, 3}, {0x0A000001, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(IPAddressListPosition(addresses, c.stored), c.position) << std::hex << c.stored;
        EXPECT_EQ(GetSelectedIPAddress(addresses, c.position), c.position == 1 ? 0u : c.stored);
    }
    EXPECT_EQ(GetSelectedIPAddress(addresses, 4), 0u);
    EXPECT_EQ(GetSelectedIPAddress(addresses, -2), 0u);
}

TEST(DatabasePropertiesTest, TheAutomaticCacheIsAShareOfTheMemoryPastTheReserve)
{
    constexpr int64_t MB = 1 << 20;
    const struct {
        int64_t max, min, reserve;
        int32_t percent;
        int64_t total, size;
    } cases[] = {
        {100 * MB, 16 * MB, 128 * MB, 50, 8000 * MB, 100 * MB},   // the memory counted stops at 2000 MB
        {1000 * MB, 16 * MB, 128 * MB, 50, 528 * MB, 200 * MB},
        {1000 * MB, 16 * MB, 600 * MB, 50, 528 * MB, 16 * MB},     // no memory past the reserve
        {1000 * MB, 300 * MB, 128 * MB, 50, 528 * MB, 300 * MB},   // at least the minimum
        {64 * MB, 64 * MB, 0, 100, 528 * MB, 64 * MB},
        {2000 * MB, 16 * MB, 0, 100, 8000 * MB, (0x7D000000 / 100) * 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeCacheSize(c.max, c.min, c.reserve, c.percent, c.total), c.size) << c.total / MB;
    EXPECT_GT(TotalPhysicalMemory(), 0);
    EXPECT_LE(TotalPhysicalMemory(), kPhysicalMemoryCounted);
    MemorySettings fixed;
    fixed.automatic = false;
    fixed.fixedMB = 64;
    EXPECT_EQ(ReadCacheSettings(fixed), 64 * MB);
}

// The compatibility modes and their list positions, both ways.
TEST(DatabasePropertiesTest, CompatibilityModesAndTheirItems)
{
    const int32_t modes[] = {0, 128, 130, 126};
    for (int32_t item = 1; item <= 4; ++item) {
        EXPECT_EQ(CompatibilityModeOfItem(item), modes[item - 1]);
        EXPECT_EQ(ItemOfCompatibilityMode(modes[item - 1]), item);
    }
    EXPECT_EQ(CompatibilityModeOfItem(7), 0);
    EXPECT_EQ(ItemOfCompatibilityMode(5), 1);
}

TEST(DatabasePropertiesTest, TheServerNameDefaultsToTheStructuresName)
{
    const struct {
        const char* structure;
        const char* name;
    } cases[] = {
        {"sample", "sample"}, {"Invoices.KQS", "Invoices"}, {"/srv/bases/Stock.kqdb", "Stock"},
        {"a.b.KQ.c", "a.b"}, {"", ""}, {"Forty characters long structure name here", "Forty characters long structur"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultServerName(c.structure), c.name) << c.structure;
}

TEST(DatabasePropertiesTest, SchedulerRecordsNameTheirPresetOrKeepCustomValues)
{
    const struct {
        const char* name;
        int16_t words[4];
        int16_t preset;
        SchedulerValues values;
    } cases[] = {
        // An older record without a preset: its values say which.
        {"an older record of the older preset 1", {0, 8, 0, 0}, 1, {0, 0, 256}},
        {"named preset 0", {9, 9, 9, 1}, 0, {0, 256, 4096}},
        {"named preset 2", {0, 0, 0, 3}, 2, {5, 0, 256}},
        {"custom", {70, 20, 0x0102, 4}, 3, {60, 512, 5120}},
        {"a preset out of range keeps the values", {3, 2, 1, 40}, 3, {3, 256, 512}},
        {"a minimum above the maximum", {0, 1, 5, 4}, 3, {0, 256, 256}},
        {"slices past 16 bits: whole ticks that fit", {0, 400, 0xFF, 4}, 3, {0, 32512, 32512}},
    };
    for (const auto& c : cases) {
        SchedulerValues values;
        int16_t preset = -1;
        ASSERT_TRUE(DecodeSchedulerRecord(reinterpret_cast<const uint8_t*>(c.words), sizeof c.words, &values, &preset))
            << c.name;
        EXPECT_EQ(preset, c.preset) << c.name;
        EXPECT_EQ(values.ticksBetween, c.values.ticksBetween) << c.name;
        EXPECT_EQ(values.minTime, c.values.minTime) << c.name;
        EXPECT_EQ(values.maxTime, c.values.maxTime) << c.name;
    }
    // Written records name their preset and read back the same.
    const std::vector<uint8_t> written = EncodeSchedulerRecord({5, 0, 256});
    ASSERT_EQ(written.size(), size_t(kSchedulerRecordSize));
    SchedulerValues back;
    int16_t preset = -1;
    ASSERT_TRUE(DecodeSchedulerRecord(written.data(), written.size(), &back, &preset));
    EXPECT_EQ(preset, 2);
    EXPECT_EQ(back.ticksBetween, 5);
    const uint8_t shortRecord[6] = {};
    EXPECT_FALSE(DecodeSchedulerRecord(shortRecord, sizeof shortRecord, &back, &preset));
}

// The system's Preferences request ('PREF') runs the command the program
// names for it, as choosing the menu item does.
int32_t sChosenCommand = 0;

TEST(DatabasePropertiesTest, ThePreferencesEventRunsThePreferencesCommand)
{
    static class : public NullApplicationEnvironmentDelegate {
        int32_t PreferencesCommand() override { return MakeMenuCommand(2, 12); }
        bool CommonMenuCommand(int32_t command) override
        {
            sChosenCommand = command;
            return true;
        }
    } environment;
    SetApplicationEnvironmentDelegate(environment);
    TbEventRecord event{};
    event.what = kApplicationEvent;
    event.message = FourCC("PREF");
    DispatchApplicationEvent(event);
    ResetApplicationEnvironmentDelegate();
    EXPECT_EQ(sChosenCommand, MakeMenuCommand(2, 12));
}

} // namespace database_properties_test

} // namespace DatabasePropertiesTest_local
