// The keyboard's layouts on the headless frame: a script names the layouts
// and switches between them, and a key line without a character types what
// the key types in the active layout (AltGr, Ctrl and Alt held, types a
// character and names no command); an input method's composed text is
// typed character by character. The names and the X keyboard map's symbols
// name give the layouts' language ids.
#include "platform/display/DisplayKeyboard.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/display/HeadlessInputScript.h"

#include "platform/native/NativeMessage.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace keyboardlayouts {

struct Typed {
    uint16_t character;
    bool command;   // the event's modifiers name a command key (Ctrl)
};
// Global because the handler fills it while Run reads it. It holds one entry for each call of
// Translate, releases included, and Run empties it first.
std::vector<Typed> gTyped;

// Keeps what each key typed and types it below 0x80.
struct TypedKeyboard final : DisplayKeyboardHandler {
    // The list keeps the full 16-bit character, since the event gets only one byte: U+00FC is
    // recorded here but goes on as 0. The modifiers are read and left as they came.
    void Translate(uint16_t, uint16_t character, uint16_t* modifiers, uint8_t* out, uint8_t* keyCode) override
    {
        gTyped.push_back({character, (*modifiers & kTbCommandKeyModifier) != 0});
        *out = character < 0x80 ? uint8_t(character) : 0;
        *keyCode = 0;
    }
    void Compose(const std::u16string&, int32_t) override {}
};

class KeyboardLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TbResetInputState();
        TbResetEventQueue();
        fFrame = HeadlessFrame::Open(160, 120);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        // The handler is a member of the fixture, so TearDown has to reset the toolbox's handler
        // before the fixture is destroyed.
        SetDisplayKeyboardHandler(fKeyboard);
        gTyped.clear();
        fScript = (std::filesystem::temp_directory_path() / ("kq-layouts-" + std::to_string(getpid()))).string();
        // Only the name is set; the file appears when Run writes it, and each further Run writes
        // it anew.
        setenv("KQ_HEADLESS_INPUT", fScript.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("KQ_HEADLESS_INPUT");
        std::filesystem::remove(fScript);
        ResetDisplayKeyboardHandler();
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
    }

    // The characters the script's key presses typed (key releases type none).
    std::vector<Typed> Run(const std::string& script)
    {
        gTyped.clear();
        std::ofstream(fScript) << script;
        // Zero time-outs deliver the script to its end without sleeping, so Run is not meant for a
        // script with an idle step, which polling does not pass.
        while (fFrame->WaitForInput(0)) {
        }
        std::vector<Typed> pressed;
        TbEventRecord event{};
        size_t at = 0;
        while (TbGetNextEvent(kTbEveryEvent, &event)) {
            // Pairs the queue's key records with the Translate calls by position, so the index
            // moves on for releases too. "key 186" records two entries, 0 for the press and 1 for
            // the release, and only entry 0 is returned.
            if ((event.what == kTbKeyDownEvent || event.what == kTbKeyUpEvent) && at < gTyped.size()) {
                if (event.what == kTbKeyDownEvent)
                    pressed.push_back(gTyped[at]);
                ++at;
            }
        }
        return pressed;
    }

    std::unique_ptr<HeadlessFrame> fFrame;
    TypedKeyboard fKeyboard;
    std::string fScript;
};

// AltGr is Ctrl (17) and Alt (18) held together. It has to be released with the other constant, or
// the keys stay down for the next script on the same frame.
constexpr const char* kAltGrDown = "keydown 17\nkeydown 18\n";
constexpr const char* kAltGrUp = "keyup 18\nkeyup 17\n";

TEST_F(KeyboardLayoutsTest, KeysTypeWhatTheyTypeInTheActiveLayout)
{
    struct Case {
        const char* name;
        std::string script;
        std::vector<uint16_t> typed;
        uint16_t active;
    };
    // The first layout listed becomes active, so "layouts de" alone switches to German, and a
    // refused "layout fr" leaves U.S. active. The layout outlives a case: the input method's line
    // names none and finds the U.S. one of the case before. With AltGr, key 81 types '@' and key
    // 69 the euro sign; once it is released, key 219 types sharp s.
    const Case cases[] = {
        {"German umlauts, plain and shifted", "layouts us,de\nlayout de\nkey 186\nkeydown 16\nkey 222\nkeyup 16\n",
            {0x00FC, 0x00C4}, kKeyboardLanguageGerman},
        {"German AltGr", std::string("layouts de\n") + kAltGrDown + "key 81\nkey 69\n" + kAltGrUp + "key 219\n",
            {'@', 0x20AC, 0x00DF}, kKeyboardLanguageGerman},
        {"French digits' row", "layouts fr\nkey 50\nkeydown 16\nkey 50\nkeyup 16\nkey 48\n", {0x00E9, '2', 0x00E0},
            kKeyboardLanguageFrench},
        {"a character given stands", "layouts us,de\nlayout de\nkey 186 59\n", {';'}, kKeyboardLanguageGerman},
        {"back to the U.S. layout: no table, nothing typed", "layouts us,de\nlayout de\nlayout us\nkey 186\n", {0},
            kKeyboardLanguageUs},
        {"a layout the keyboard lacks is not switched to", "layouts us,de\nlayout fr\nkey 50\n", {0},
            kKeyboardLanguageUs},
        {"an input method's text", "text \xE6\x97\xA5\xE6\x9C\xAC\n", {0x65E5, 0x672C}, kKeyboardLanguageUs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Typed> typed = Run(c.script);
        std::vector<uint16_t> characters;
        for (const Typed& t : typed)
            characters.push_back(t.character);
        EXPECT_EQ(characters, c.typed);
        EXPECT_EQ(fFrame->ActiveKeyboardLayout(), c.active);
        // Ctrl is down during the AltGr keys, yet a key that types a character then must not look
        // like a command.
        for (const Typed& t : typed)
            EXPECT_FALSE(t.command) << "character " << t.character;
    }
}

TEST_F(KeyboardLayoutsTest, CtrlAndAltWithAKeyThatTypesNothingThereStayACommand)
{
    // The German layout has no AltGr character on key 65, so the Ctrl held with it keeps its
    // meaning and the given 'a' arrives as a command.
    const std::vector<Typed> typed = Run(std::string("layouts de\n") + kAltGrDown + "key 65 97\n" + kAltGrUp);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].character, 'a');
    EXPECT_TRUE(typed[0].command);
}

TEST_F(KeyboardLayoutsTest, TheFrameActivatesOnlyLayoutsTheKeyboardOffers)
{
    EXPECT_EQ(fFrame->KeyboardLayouts(), std::vector<uint16_t>{kKeyboardLanguageUs});
    EXPECT_TRUE(fFrame->ActivateKeyboardLayout(kKeyboardLanguageUs));
    // Refused because a new frame offers the U.S. layout alone. The list must be set before
    // another one can be activated.
    EXPECT_FALSE(fFrame->ActivateKeyboardLayout(kKeyboardLanguageGerman));
    fFrame->SetKeyboardLayouts({kKeyboardLanguageUs, kKeyboardLanguageFrench});
    EXPECT_TRUE(fFrame->ActivateKeyboardLayout(kKeyboardLanguageFrench));
    EXPECT_EQ(fFrame->ActiveKeyboardLayout(), kKeyboardLanguageFrench);
    // Language 0 is what an unknown layout name gives, so it must not become active. A refusal
    // leaves the former layout in place.
    EXPECT_FALSE(fFrame->ActivateKeyboardLayout(0));
    EXPECT_EQ(fFrame->ActiveKeyboardLayout(), kKeyboardLanguageFrench);
}

TEST(KeyboardLayoutNamesTest, NamesAndSymbolsGiveTheLanguages)
{
    EXPECT_EQ(KeyboardLanguageOfLayoutName("de"), kKeyboardLanguageGerman);
    EXPECT_EQ(KeyboardLanguageOfLayoutName("fr(oss)"), kKeyboardLanguageFrench);
    EXPECT_EQ(KeyboardLanguageOfLayoutName("xx"), 0);
    EXPECT_EQ(KeyboardLayoutNameOfLanguage(kKeyboardLanguageUs), "us");
    // Parts that name no layout, such as "pc" or "inet(evdev)", are passed over. An unknown layout
    // keeps its place as 0, so in the third case German stays third, as its ":3" says. Place 9 is
    // beyond the four groups an X keyboard map can have, and gives nothing.
    const struct {
        const char* symbols;
        std::vector<uint16_t> languages;
    } cases[] = {
        {"pc+us+inet(evdev)", {kKeyboardLanguageUs}},
        {"pc+us+de:2+inet(evdev)", {kKeyboardLanguageUs, kKeyboardLanguageGerman}},
        {"pc+fr(azerty)+xx:2+de:3+inet(evdev)+level3(ralt_switch)",
            {kKeyboardLanguageFrench, 0, kKeyboardLanguageGerman}},
        {"pc+us:9", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyboardLanguagesOfSymbols(c.symbols), c.languages) << c.symbols;
}

TEST(KeyboardScriptTest, BadLayoutAndTextLinesAreRefused)
{
    std::vector<HeadlessScriptStep> steps;
    // A character cut short, such as a lone C3, makes the whole script fail here, whereas the
    // clipboard replaces such a byte.
    for (const char* bad : {"layouts\n", "layouts us,xx\n", "layout us,de\n", "layout de extra\n", "text\n",
             "text \xC3\n", "layouts us,de,fr,it,es\n"})
        EXPECT_FALSE(ParseHeadlessInputScript(bad, &steps)) << bad;
    ASSERT_TRUE(ParseHeadlessInputScript("layouts us,de\nlayout de\ntext a b\n", &steps));
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].layouts, (std::vector<uint16_t>{kKeyboardLanguageUs, kKeyboardLanguageGerman}));
    EXPECT_EQ(steps[1].layout, kKeyboardLanguageGerman);
    // The text runs to the end of its line, inner spaces included.
    EXPECT_EQ(steps[2].text, u"a b");
}

TEST(KeyboardScriptTest, CompositionLinesCarryTheirTextAndCursor)
{
    std::vector<HeadlessScriptStep> steps;
    // The cursor has to be a number from 0 to the text's length: "ab" allows 0 to 2, so 3 and -1
    // are both refused.
    for (const char* bad : {"compose\n", "compose x ab\n", "compose 3 ab\n", "compose -1 ab\n", "compose 1 \xC3\n"})
        EXPECT_FALSE(ParseHeadlessInputScript(bad, &steps)) << bad;
    ASSERT_TRUE(ParseHeadlessInputScript("compose 1 \xE6\x97\xA5\xE6\x9C\xAC\ncompose 0\n", &steps));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_TRUE(steps[0].composes);
    EXPECT_EQ(steps[0].text, u"\u65E5\u672C");
    // Counted in characters and not in bytes: 1 lies between the two characters, which take six
    // bytes in the script.
    EXPECT_EQ(steps[0].compositionCursor, 1);
    EXPECT_TRUE(steps[1].composes);
    EXPECT_TRUE(steps[1].text.empty()) << "the composition ends";
}

} // namespace keyboardlayouts
