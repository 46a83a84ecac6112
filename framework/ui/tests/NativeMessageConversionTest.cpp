// Native messages to toolbox event records: every message kind, the
// modifiers from the keyboard state, the key table, the layout's characters
// and the translation into the toolbox character set with its special cases
// (line feed, the keypad's decimal key, characters beyond ASCII). No
// international manager runs: characters go through the built-in tables.
#include "framework/ui/NativeMessageConversion.h"
#include "framework/core/StringTextForms.h"

#include "framework/ui/VKQEvent.h"
#include "platform/native/NativeKeyboard.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace NativeMessageConversionTest_local {

namespace {

// --- messages ---

NativeMessage Message(NativeMessageKind kind)
{
    // Value-initialised, so a field that a helper does not set holds a fixed value instead of an
    // indeterminate one.
    NativeMessage message{};
    message.kind = kind;
    // This default point differs from the ones CharMessage and KeyUp set, so the position in a
    // record shows which message supplied it: a letter with its character gives (41, 42), a key
    // down followed by another key down gives (300, 200).
    message.cursorH = 300;
    message.cursorV = 200;
    return message;
}

// The extended flag separates keys that share a virtual key: Return gives character 13 and key
// code 36, the keypad's Enter character 3 and key code 76. With wasDown set the expected event is
// kKQAutoKeyEvent instead of a key down.
NativeMessage KeyDown(uint16_t key, bool extended = false, bool wasDown = false)
{
    NativeMessage message = Message(NativeMessageKind::kKeyDown);
    message.virtualKey = key;
    message.extendedKey = extended;
    message.wasDown = wasDown;
    return message;
}

NativeMessage KeyUp(uint16_t key, bool extended = false)
{
    NativeMessage message = Message(NativeMessageKind::kKeyUp);
    message.virtualKey = key;
    message.extendedKey = extended;
    // A point of its own, because a key up is converted without a following message and must
    // report where it was itself made.
    message.cursorH = 44;
    message.cursorV = 55;
    return message;
}

// A character message, made where the cursor is at (41, 42).
NativeMessage CharMessage(uint16_t character, NativeMessageKind kind = NativeMessageKind::kChar)
{
    // The kind is a parameter so that the same helper can make the kSysChar messages of characters
    // typed with Alt.
    NativeMessage message = Message(kind);
    message.character = character;
    message.cursorH = 41;
    message.cursorV = 42;
    return message;
}

NativeMessage Mouse(NativeMessageKind kind, int16_t h, int16_t v, uint16_t keys = 0)
{
    // The cursor stays at (300, 200) here while the button cases expect the client point, so a
    // conversion that took the cursor position would fail them.
    NativeMessage message = Message(kind);
    message.clientH = h;
    message.clientV = v;
    // Shift and Control of a button event are expected from these bits and Alt from the keyboard
    // state: with all three held but no bits here, the record carries only kOption.
    message.mouseKeys = keys;
    return message;
}

// Keys held while a case runs.
constexpr uint8_t kHoldShift = 0x01;
// The hold flags are single bits to be joined with |. They describe physical keys and are distinct
// from the event modifiers, where Control appears as kCommand and Alt as kOption.
constexpr uint8_t kHoldControl = 0x02;
constexpr uint8_t kHoldAlt = 0x04;
constexpr uint8_t kCapsLockOn = 0x08;

// Puts the simulated keyboard into exactly the state given by the flags.
void SetKeys(uint8_t held)
{
    // Clears the state first, so that nothing a previous case pressed or toggled is still in
    // effect.
    TbResetInputState();
    TbSetKeyDown(kNativeKeyShift, (held & kHoldShift) != 0);
    TbSetKeyDown(kNativeKeyControl, (held & kHoldControl) != 0);
    TbSetKeyDown(kNativeKeyAlt, (held & kHoldAlt) != 0);
    // Caps Lock counts by its toggled state, not by being held down, hence the different call.
    TbSetKeyToggled(kNativeKeyCapsLock, (held & kCapsLockOn) != 0);
}

// Packs the message field of a key event: the character in bits 0 to 7, the key code in bits 8 to
// 15. For 's' with key code 1 that is 0x73 | 0x100 = 0x173.
uint32_t KeyMessage(uint8_t character, uint8_t keyCode)
{
    return uint32_t(character) | (uint32_t(keyCode) << 8);
}

constexpr uint16_t kShift = kTbShiftKeyModifier;
constexpr uint16_t kOption = kTbOptionKeyModifier;
constexpr uint16_t kCommand = kKQCommandKeyModifier;
constexpr uint16_t kCaps = kTbAlphaLockModifier;

// Keyboard state, text locale and window origins are shared by the whole process, so the fixture
// resets them around each test to keep the tests independent of their order.
class NativeMessageConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TbResetInputState();
        SetSystemTextLocale(nullptr);
    }
    void TearDown() override
    {
        TbResetInputState();
        SetSystemTextLocale(nullptr);
        // One test registers an origins object that lives only in its own body, so the
        // registration must not outlast that test.
        ResetNativeWindowOrigins();
    }

    // Keypad decimal key: the separator the user set, as the framework's
    // start takes it from the user's locale; the test changes it as it goes.
    static void UseDecimalSeparator(uint16_t* separator)
    {
        // Keeps the pointer, not the value. The caller's variable must stay alive for as long as
        // Apply is used, and a change to it takes effect only at the next Apply.
        sSeparator = separator;
        Apply();
    }
    // Needs an earlier UseDecimalSeparator in the same test, since it reads through the stored
    // pointer without checking it.
    static void Apply()
    {
        VSystemTextLocale locale;
        locale.decimalSeparator = *sSeparator;
        SetSystemTextLocale(&locale);
    }
    static inline uint16_t* sSeparator = nullptr;
};

// --- every message kind ---

struct ConversionCase {
    const char* name;
    NativeMessage message;
    // Decides whether the following message is passed at all. When false, the conversion gets a
    // null pointer and the next field is only a filler.
    bool hasFollowing;
    NativeMessage following;
    // The kHold flags that SetKeys applies before the conversion.
    uint8_t held;
    int16_t what;
    // Character and key code as KeyMessage packs them; 0 for button and null events.
    uint32_t eventMessage;
    uint16_t modifiers;
    int16_t h;   // expected position
    int16_t v;
};

// Runs each row through ConvertNativeMessage and compares every field of the record. A key down or
// a character needs a second message to become an event, while key ups and left button messages
// convert alone.
TEST_F(NativeMessageConversionTest, EveryMessageKindGivesItsRecord)
{
    using K = NativeMessageKind;
    const NativeMessage none{};
    // With Ctrl held the expected character depends on the key. A letter or Page Up gives the
    // virtual key's own number, 'C' or 33, instead of the control character or the table's 11,
    // whereas Return and Backspace keep their translated characters 13 and 127. In the repeated F1
    // case only the first message has wasDown set and the result is an auto key, so the repeat is
    // judged by the first message and not by the one after it.
    const ConversionCase cases[] = {
        // Key down with its character: position from the character message.
        {"letter", KeyDown('A'), true, CharMessage('a'), 0, kTbKeyDownEvent, KeyMessage('a', 0), 0, 41, 42},
        {"shifted letter", KeyDown('A'), true, CharMessage('A'), kHoldShift, kTbKeyDownEvent,
            KeyMessage('A', 0), kShift, 41, 42},
        {"caps lock", KeyDown('A'), true, CharMessage('A'), kCapsLockOn, kTbKeyDownEvent,
            KeyMessage('A', 0), kCaps, 41, 42},
        {"repeat", KeyDown('S', false, /*wasDown=*/true), true, CharMessage('s'), 0, kKQAutoKeyEvent,
            KeyMessage('s', 1), 0, 41, 42},
        {"return", KeyDown(kNativeKeyReturn), true, CharMessage(13), 0, kTbKeyDownEvent, KeyMessage(13, 36),
            0, 41, 42},
        {"keypad enter", KeyDown(kNativeKeyReturn, /*extended=*/true), true, CharMessage(13), 0,
            kTbKeyDownEvent, KeyMessage(3, 76), 0, 41, 42},
        {"keypad enter, line feed", KeyDown(kNativeKeyReturn, true), true, CharMessage(10), 0,
            kTbKeyDownEvent, KeyMessage(3, 76), 0, 41, 42},
        {"ctrl letter: the key itself", KeyDown('C'), true, CharMessage(3), kHoldControl, kTbKeyDownEvent,
            KeyMessage('C', 8), kCommand, 41, 42},
        {"ctrl page up: the key itself", KeyDown(kNativeKeyPageUp), true, CharMessage(0), kHoldControl,
            kTbKeyDownEvent, KeyMessage(33, 116), kCommand, 41, 42},
        {"ctrl return: translated, line feed to return", KeyDown(kNativeKeyReturn), true, CharMessage(10),
            kHoldControl, kTbKeyDownEvent, KeyMessage(13, 36), kCommand, 41, 42},
        {"ctrl backspace: translated", KeyDown(kNativeKeyBackspace), true, CharMessage(127), kHoldControl,
            kTbKeyDownEvent, KeyMessage(127, 51), kCommand, 41, 42},
        {"altgr: no command bit", KeyDown('Q'), true, CharMessage('@'), kHoldControl | kHoldAlt,
            kTbKeyDownEvent, KeyMessage('@', 12), kOption, 41, 42},
        {"beyond ascii: option added", KeyDown(kNativeKeyQuote), true, CharMessage(0x00E9), 0,
            kTbKeyDownEvent, KeyMessage(0x8E, kKQUnknownKeyCode), kOption, 41, 42},
        // Key down repeated: the character from the layout, or the table.
        {"key down twice: letter", KeyDown('A'), true, KeyDown('A'), 0, kTbKeyDownEvent, KeyMessage('a', 0),
            0, 300, 200},
        {"key down twice: left arrow", KeyDown(kNativeKeyLeft), true, KeyDown(kNativeKeyLeft), 0,
            kTbKeyDownEvent, KeyMessage(28, 123), 0, 300, 200},
        {"key down twice: F1", KeyDown(kNativeKeyF1, false, true), true, KeyDown(kNativeKeyF1), 0,
            kKQAutoKeyEvent, KeyMessage(16, 122), 0, 300, 200},
        {"key down twice: ctrl letter", KeyDown('A'), true, KeyDown('A'), kHoldControl, kTbKeyDownEvent,
            KeyMessage('a', 0), kCommand, 300, 200},
        // A character typed with Alt, after any message.
        {"alt character", KeyDown('F'), true, CharMessage('f', K::kSysChar), kHoldAlt, kTbKeyDownEvent,
            KeyMessage('f', 0), kOption, 41, 42},
        {"alt character after nothing", none, true, CharMessage('x', K::kSysChar), kHoldAlt,
            kTbKeyDownEvent, KeyMessage('x', 0), kOption, 41, 42},
        // Key up: its own position.
        {"key up", KeyUp('A'), false, none, 0, kKQKeyUpEvent, KeyMessage('a', 0), 0, 44, 55},
        {"key up shifted", KeyUp('1'), false, none, kHoldShift, kKQKeyUpEvent, KeyMessage('!', 18), kShift,
            44, 55},
        {"key up keypad enter", KeyUp(kNativeKeyReturn, true), false, none, 0, kKQKeyUpEvent,
            KeyMessage(3, 76), 0, 44, 55},
        {"key up delete", KeyUp(kNativeKeyDelete), false, none, 0, kKQKeyUpEvent, KeyMessage(127, 117), 0,
            44, 55},
        // Left button: client point on the screen, keys from the message.
        {"left down", Mouse(K::kLeftButtonDown, 10, 20), false, none, 0, kTbMouseDownEvent, 0, 0, 10, 20},
        {"left down, shift", Mouse(K::kLeftButtonDown, -3, 7, kNativeMouseShiftKey), false, none, 0,
            kTbMouseDownEvent, 0, kShift, -3, 7},
        {"left double click, control", Mouse(K::kLeftButtonDoubleClick, 1, 2, kNativeMouseControlKey),
            false, none, 0, kTbMouseDownEvent, 0, kCommand, 1, 2},
        {"left up", Mouse(K::kLeftButtonUp, 5, 6), false, none, 0, kTbMouseUpEvent, 0, 0, 5, 6},
        {"left down, alt and ctrl held", Mouse(K::kLeftButtonDown, 0, 0), false, none,
            kHoldAlt | kHoldControl | kHoldShift, kTbMouseDownEvent, 0, kOption, 0, 0},
        // Null events.
        {"key down alone", KeyDown('A'), false, none, 0, kTbNullEvent, 0, 0, 0, 0},
        {"character alone", CharMessage('a'), false, none, 0, kTbNullEvent, 0, 0, 0, 0},
        {"right down", Mouse(K::kRightButtonDown, 5, 6), false, none, 0, kTbNullEvent, 0, 0, 0, 0},
        {"right up", Mouse(K::kRightButtonUp, 5, 6), false, none, 0, kTbNullEvent, 0, 0, 0, 0},
        {"right double click", Mouse(K::kRightButtonDoubleClick, 5, 6), false, none, 0, kTbNullEvent, 0, 0,
            0, 0},
        {"wheel", Mouse(K::kMouseWheel, 5, 6), false, none, 0, kTbNullEvent, 0, 0, 0, 0},
        {"none", none, false, none, kHoldShift, kTbNullEvent, 0, 0, 0, 0},
    };
    for (const ConversionCase& c : cases) {
        // Must come before the conversion, which receives no modifiers and has to find them in the
        // keyboard state.
        SetKeys(c.held);
        TbEventRecord record;
        // Fills the record with a pattern, so a field the conversion forgets to write shows up as
        // wrong. Null events must therefore have their zeros written too.
        std::memset(&record, 0xA5, sizeof record);
        // The tick count is taken on both sides of the call, because the exact time of the record
        // cannot be predicted.
        const uint32_t before = TbTickCount();
        ConvertNativeMessage(&record, c.message, c.hasFollowing ? &c.following : nullptr);
        const uint32_t after = TbTickCount();
        EXPECT_EQ(record.what, c.what) << c.name;
        EXPECT_EQ(record.message, c.eventMessage) << c.name;
        EXPECT_EQ(record.modifiers, c.modifiers) << c.name;
        EXPECT_EQ(record.where.h, c.h) << c.name;
        EXPECT_EQ(record.where.v, c.v) << c.name;
        // Null events carry no time, so their tick count must be exactly 0.
        if (c.what == kTbNullEvent) {
            EXPECT_EQ(record.when, 0u) << c.name;
        } else {
            // The unsigned differences check before <= when <= after and still hold if the counter
            // wraps: with before 0xFFFFFFFE, when 0xFFFFFFFF and after 1 the test is 1 <= 3. A
            // time one tick too early gives 0xFFFFFFFF and fails.
            EXPECT_TRUE(record.when - before <= after - before) << c.name << ": the tick count";
        }
    }
}

TEST_F(NativeMessageConversionTest, ButtonPointsAreMovedByTheWindowsClientOrigin)
{
    // Only the address of this variable matters; it stands in for a window handle.
    int window = 0;
    struct Origins final : NativeWindowOrigins {
        void* known = nullptr;
        // Answers for the one known window. For others it returns false and leaves the outputs
        // alone, and the conversion is then expected to keep the client point unchanged.
        bool ClientOrigin(void* w, int32_t* h, int32_t* v) override
        {
            if (w != known)
                return false;
            *h = 100;
            *v = 50;
            return true;
        }
    } origins;
    origins.known = &window;
    SetNativeWindowOrigins(origins);

    NativeMessage click = Mouse(NativeMessageKind::kLeftButtonDown, 10, 20);
    // The client point (10, 20) plus the origin (100, 50) gives (110, 70).
    click.window = &window;
    TbEventRecord record;
    ConvertNativeMessage(&record, click, nullptr);
    EXPECT_EQ(record.where.h, 110);
    EXPECT_EQ(record.where.v, 70);

    // A null window differs from the known address, so the lookup fails and no offset is added.
    click.window = nullptr;
    ConvertNativeMessage(&record, click, nullptr);
    EXPECT_EQ(record.where.h, 10) << "a window the layer does not know";
    EXPECT_EQ(record.where.v, 20);
}

// --- the key table ---

struct TableRow {
    // One entry of the key table: the virtual key, the character it gives when the layout has
    // none, and its toolbox key code.
    uint16_t key;
    uint8_t character;
    uint8_t keyCode;
};

// Builds the expected table independently of the code under test. The order of the rows does not
// matter, since the test files them by key, but each key may appear only once or the later row
// would win.
std::vector<TableRow> ExpectedKeyTable()
{
    // A character of 0 marks a key that has a key code but types nothing. Key codes are not
    // unique: keys 45 and 47 both have 114, and keys 19 and 126 both have 113, so a code cannot be
    // turned back into a key.
    std::vector<TableRow> rows = {
        {8, 8, 51}, {9, 9, 48}, {12, 0, 71}, {13, 13, 36}, {16, 0, 56}, {17, 0, 55}, {18, 0, 58},
        {19, 0, 113}, {20, 0, 57}, {27, 27, 53}, {32, 32, 49}, {33, 11, 116}, {34, 12, 121},
        {35, 4, 119}, {36, 1, 115}, {37, 28, 123}, {38, 30, 126}, {39, 29, 124}, {40, 31, 125},
        {44, 0, 105}, {45, 5, 114}, {46, 127, 117}, {47, 5, 114}, {91, 0, 59}, {92, 0, 60},
        {106, 42, 67}, {107, 43, 69}, {108, 3, 76}, {109, 45, 78}, {110, 46, 65}, {111, 47, 75},
    };
    // Indexed by the digit, starting with 0: virtual key 53 is '5' and has key code 23.
    const uint8_t digits[] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
    // Also indexed by digit. The codes skip 90, so 7 has 89 but 8 has 91, and they cannot be
    // computed from the first one.
    const uint8_t keypad[] = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
    for (uint8_t i = 0; i < 10; ++i) {
        rows.push_back({uint16_t(48 + i), uint8_t('0' + i), digits[i]});
        rows.push_back({uint16_t(96 + i), uint8_t('0' + i), keypad[i]});
    }
    // In alphabetical order, so 'C' at index 2 has key code 8. The table holds capital letters;
    // small ones come from the layout.
    const uint8_t letters[] = {0, 11, 8, 2, 14, 3, 5, 4, 34, 38, 40, 37, 46, 45, 31, 35, 12, 15, 1, 17, 32,
        9, 13, 7, 16, 6};
    for (uint8_t i = 0; i < 26; ++i)
        rows.push_back({uint16_t(65 + i), uint8_t('A' + i), letters[i]});
    // All fifteen function keys share character 16, so only the key code tells them apart.
    const uint8_t functions[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113};
    for (uint8_t i = 0; i < 15; ++i)
        rows.push_back({uint16_t(112 + i), 16, functions[i]});
    return rows;
}

TEST_F(NativeMessageConversionTest, TheKeyTableCoversEveryVirtualKey)
{
    // Keys without a row stay at zero, so a gap inside the table must answer character 0 and key
    // code 0, the same code as the letter A.
    TableRow table[kKQKeyTableSize] = {};
    for (const TableRow& row : ExpectedKeyTable())
        table[row.key] = row;
    for (uint16_t key = 0; key < kKQKeyTableSize; ++key) {
        EXPECT_EQ(NativeKeyTableChar(key), table[key].character) << "virtual key " << key;
        EXPECT_EQ(NativeKeyToKeyCode(key), table[key].keyCode) << "virtual key " << key;
    }
    // Past the end of the table the character is still 0, but the key code is kKQUnknownKeyCode
    // and not the 0 of a gap.
    for (uint16_t key : {128, 144, 190, 255, 1000}) {
        EXPECT_EQ(NativeKeyTableChar(key), 0) << "virtual key " << key;
        EXPECT_EQ(NativeKeyToKeyCode(key), kKQUnknownKeyCode) << "virtual key " << key;
    }
}

// --- characters of keys ---

TEST_F(NativeMessageConversionTest, KeyCharactersComeFromTheLayoutElseFromTheTable)
{
    // The held keys and the modifiers are separate inputs: the first sets the keyboard state, the
    // second is what the caller passes. The rows make them disagree on purpose.
    struct Case {
        uint16_t key;
        uint8_t held;
        uint16_t modifiers;
        uint16_t expected;
    };
    // Shift and Caps Lock cancel out for a letter, so both together give 'a'. Control is removed
    // from the keyboard state only when the modifiers contain kCommand: the same held key gives 1
    // without it and 'a' with it.
    const Case cases[] = {
        {'A', 0, 0, 'a'},
        {'A', kHoldShift, kShift, 'A'},
        {'A', kCapsLockOn, kCaps, 'A'},
        {'A', kHoldShift | kCapsLockOn, kShift | kCaps, 'a'},
        {'2', kHoldShift, kShift, '@'},
        {kNativeKeyKeypad0 + 7, 0, 0, '7'},
        {kNativeKeyKeypadDecimal, 0, 0, '.'},
        {'A', kHoldControl, 0, 1},                         // Ctrl not in the modifiers: a control character
        {'A', kHoldControl, kCommand, 'a'},                // Ctrl taken as up
        {'A', kHoldControl | kHoldAlt, kCommand | kOption, 'a'},
        {'A', kHoldControl | kHoldAlt, kCommand, 'a'},     // Alt stays down, which a letter ignores
        {'A', kHoldControl | kHoldAlt, 0, 'A'},            // AltGr gives nothing: the table's
        {kNativeKeyPageUp, 0, 0, 11},                      // the layout gives nothing: the table
        {kNativeKeyF1 + 4, 0, 0, 16},
        {kNativeKeyKeypadSeparator, 0, 0, 3},
        {kNativeKeyShift, kHoldShift, kShift, 0},
        {kNativeKeySemicolon, kHoldShift, kShift, ':'},    // beyond the table, but in the layout
        {kNativeKeyNumLock, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetKeys(c.held);
        EXPECT_EQ(NativeKeyToChar(c.modifiers, c.key), c.expected)
            << "key " << c.key << " held 0x" << std::hex << int(c.held) << " modifiers 0x" << c.modifiers;
    }
}

// --- character translation ---

TEST_F(NativeMessageConversionTest, CharactersAreTranslatedToTheToolboxSet)
{
    uint16_t separator = ',';
    // Set before the rows run, since the keypad decimal row expects '.' to become ','.
    UseDecimalSeparator(&separator);
    struct Case {
        const char* name;
        uint16_t key;
        uint16_t character;
        uint8_t expected;
        uint8_t keyCode;
        // Each row starts with kShift, which shows that the translation keeps the bits it is given
        // and only adds the option bit.
        uint16_t modifiersOut;   // from kShift in
    };
    // The option bit goes with a successful translation beyond ASCII: 0x00E9 becomes 0x8E and
    // gains it, while 0x4E00 has no counterpart, becomes '?' and leaves the modifiers as they
    // were. The separator replaces a full stop from the keypad key only.
    const Case cases[] = {
        {"letter", 'A', 'a', 'a', 0, kShift},
        {"line feed", kNativeKeyReturn, 10, 13, 36, kShift},
        {"keypad decimal: the user's separator", kNativeKeyKeypadDecimal, '.', ',', 65, kShift},
        {"main full stop stays", kNativeKeyPeriod, '.', '.', kKQUnknownKeyCode, kShift},
        {"keypad decimal, other character", kNativeKeyKeypadDecimal, ',', ',', 65, kShift},
        {"e acute", 'E', 0x00E9, 0x8E, 14, kShift | kOption},
        {"no toolbox form", 'E', 0x4E00, '?', 14, kShift},
        {"no virtual key", 0, 'z', 'z', 0, kShift},
        {"nothing", 'A', 0, 0, 0, kShift},
    };
    for (const Case& c : cases) {
        // Set afresh for each row because the call changes it in place; otherwise the option bit
        // added for one row would leak into the next.
        uint16_t modifiers = kShift;
        // No row expects 0xFF as its character, so an output left unwritten is noticed, even where
        // 0 is expected.
        uint8_t character = 0xFF;
        uint8_t keyCode = 0xFF;
        TranslateNativeChar(c.key, c.character, &modifiers, &character, &keyCode);
        EXPECT_EQ(character, c.expected) << c.name;
        EXPECT_EQ(keyCode, c.keyCode) << c.name;
        EXPECT_EQ(modifiers, c.modifiersOut) << c.name;
    }
}

TEST_F(NativeMessageConversionTest, WithoutASeparatorTheKeypadDecimalKeyStaysAFullStop)
{
    // A separator of 0 means that none is set, although a locale is installed.
    uint16_t separator = 0;
    UseDecimalSeparator(&separator);
    uint16_t modifiers = 0;
    uint8_t character = 0;
    uint8_t keyCode = 0;
    TranslateNativeChar(kNativeKeyKeypadDecimal, '.', &modifiers, &character, &keyCode);
    EXPECT_EQ(character, '.');

    // Through a whole key press, with the separator set.
    separator = ',';
    // Changing the variable alone does not touch the installed locale; this call installs one with
    // the new value.
    Apply();
    TbEventRecord record;
    const NativeMessage key = KeyDown(kNativeKeyKeypadDecimal);
    const NativeMessage typed = CharMessage('.');
    // The key down needs the typed character after it, as it would give a null event alone. The
    // full stop becomes ',' (0x2C) and the key code is 65 (0x41), so the message is 0x412C.
    ConvertNativeMessage(&record, key, &typed);
    EXPECT_EQ(record.message, KeyMessage(',', 65));
}

} // namespace

} // namespace NativeMessageConversionTest_local
