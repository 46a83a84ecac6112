// Native input messages to toolbox event records, the key table and the
// translation of native characters into the toolbox character set.
#include "framework/ui/NativeMessageConversion.h"

#include "platform/toolbox/TbNativeText.h"

#include "framework/core/StringConversions.h"
#include "framework/core/StringTextForms.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VString.h"
#include "framework/ui/VKQEvent.h"
#include "platform/native/NativeKeyboard.h"
#include "platform/toolbox/TbTime.h"

#include <cstring>

namespace {

// --- key table ---

struct KeyEntry {
    uint8_t character;
    uint8_t keyCode;
};

// Indexed by virtual key. A key that MakeKeyTable does not set keeps character 0 and key code 0.
// The letter A has key code 0 too, so that code alone does not tell the two apart.
struct KeyTable {
    KeyEntry entries[kKQKeyTableSize];
};

// Runs at compile time for kKeyTable, so a key constant at or beyond kKQKeyTableSize stops the
// build instead of writing past the array.
constexpr KeyTable MakeKeyTable()
{
    KeyTable table{};
    auto set = [&table](uint16_t key, uint8_t character, uint8_t keyCode) {
        table.entries[key] = {character, keyCode};
    };
    set(kNativeKeyBackspace, 8, 51);
    set(kNativeKeyTab, 9, 48);
    set(kNativeKeyClear, 0, 71);
    set(kNativeKeyReturn, 13, 36);
    set(kNativeKeyShift, 0, 56);
    set(kNativeKeyControl, 0, 55);
    set(kNativeKeyAlt, 0, 58);
    set(kNativeKeyPause, 0, 113);
    set(kNativeKeyCapsLock, 0, 57);
    set(kNativeKeyEscape, 27, 53);
    set(kNativeKeySpace, 32, 49);
    set(kNativeKeyPageUp, 11, 116);
    set(kNativeKeyPageDown, 12, 121);
    set(kNativeKeyEnd, 4, 119);
    set(kNativeKeyHome, 1, 115);
    set(kNativeKeyLeft, 28, 123);
    set(kNativeKeyUp, 30, 126);
    set(kNativeKeyRight, 29, 124);
    set(kNativeKeyDown, 31, 125);
    set(kNativeKeyPrintScreen, 0, 105);
    set(kNativeKeyInsert, 5, 114);
    set(kNativeKeyDelete, 127, 117);
    set(kNativeKeyHelp, 5, 114);
    // Indexed by the digit, and the codes do not simply rise with it: 5 has 23 but 6 has 22.
    constexpr uint8_t kDigitCodes[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
    for (uint16_t i = 0; i < 10; ++i)
        set(uint16_t(kNativeKeyDigit0 + i), uint8_t('0' + i), kDigitCodes[i]);
    // Indexed from A, so C, at index 2, has code 8. The characters stored are capitals; small
    // letters come from the keyboard layout, not from this table.
    constexpr uint8_t kLetterCodes[26] = {0, 11, 8, 2, 14, 3, 5, 4, 34, 38, 40, 37, 46, 45, 31, 35,
        12, 15, 1, 17, 32, 9, 13, 7, 16, 6};
    for (uint16_t i = 0; i < 26; ++i)
        set(uint16_t(kNativeKeyLetterA + i), uint8_t('A' + i), kLetterCodes[i]);
    set(kNativeKeyLeftSystem, 0, 59);
    set(kNativeKeyRightSystem, 0, 60);
    // The codes skip 90: keypad 7 has 89 and keypad 8 has 91.
    constexpr uint8_t kKeypadCodes[10] = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
    for (uint16_t i = 0; i < 10; ++i)
        set(uint16_t(kNativeKeyKeypad0 + i), uint8_t('0' + i), kKeypadCodes[i]);
    set(kNativeKeyKeypadMultiply, 42, 67);
    set(kNativeKeyKeypadAdd, 43, 69);
    set(kNativeKeyKeypadSeparator, kKQKeypadEnterChar, kKQKeypadEnterKeyCode);
    set(kNativeKeyKeypadSubtract, 45, 78);
    set(kNativeKeyKeypadDecimal, 46, 65);
    set(kNativeKeyKeypadDivide, 47, 75);
    // All function keys share character 16, so only the key code tells them apart. F13 and F15
    // have the same codes, 105 and 113, as Print Screen and Pause.
    constexpr uint8_t kFunctionCodes[15] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111,
        105, 107, 113};
    for (uint16_t i = 0; i < 15; ++i)
        set(uint16_t(kNativeKeyF1 + i), 16, kFunctionCodes[i]);
    return table;
}

constexpr KeyTable kKeyTable = MakeKeyTable();

// --- helpers ---

constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kCarriageReturn = 13;
constexpr uint16_t kSystemCharKey = 0;   // the virtual key of Alt-typed characters

// The user's decimal separator; 0 when there is none.
uint16_t UserDecimalSeparator()
{
    return SystemTextLocale().decimalSeparator;
}

// One UTF-16 unit in the toolbox character set of the current manager (the
// default one, or the built-in tables, when there is none); 0 when it gives
// nothing.
uint8_t ToToolboxChar(uint16_t unit)
{
    // Zero stands for no character, and also for a user without a decimal separator.
    if (unit == 0)
        return 0;
    VIntlMgr* current = GetCurrentIntlMgrGlobal();
    const UniChar source = unit;
    uint8_t converted = 0;
    int32_t produced = 0;
    ConvertUnitsToBytes(&source, 1, kCharSetMacRoman, current, &converted, 1, &produced);
    // The manager came with a reference for this function to give up, and the conversion above has
    // to be finished before that.
    if (current != nullptr)
        current->Release();
    if (produced > 0)
        return converted;
    // The fallback is for characters outside ASCII only. Half of a surrogate pair is no character
    // by itself and has no valid UTF-8 form.
    if (unit < 0x80 || (unit >= 0xD800 && unit < 0xE000))
        return 0;
    // No conversion table of the current language reached the character:
    // the Mac character set's own mapping does, so that a key typing a
    // letter the Mac character set has is not lost. One it lacks types
    // nothing.
    const uint8_t utf8[3] = {uint8_t(unit < 0x800 ? 0xC0 | (unit >> 6) : 0xE0 | (unit >> 12)),
        uint8_t(unit < 0x800 ? 0x80 | (unit & 0x3F) : 0x80 | ((unit >> 6) & 0x3F)), uint8_t(0x80 | (unit & 0x3F))};
    uint8_t mac = 0;
    // U+00E9 lies below 0x800, so it becomes the two bytes C3 A9 and the third array byte is not
    // read; from 0x800 on all three count. A question mark here means that the mapping found
    // nothing, since a real one is ASCII and has returned above.
    if (TbTextNativeToMac(utf8, unit < 0x800 ? 2 : 3, &mac, 1) != 1 || mac == '?')
        return 0;
    return mac;
}

// Limits the value to the record's 16 bits. A plain cast would turn 40000 into -25536, on the
// other side of the screen; here it becomes 32767.
int16_t ClampCoordinate(int32_t value)
{
    if (value < -32768)
        return -32768;
    if (value > 32767)
        return 32767;
    return int16_t(value);
}

void FillKeyRecord(TbEventRecord* out, int16_t kind, uint8_t character, uint8_t keyCode,
    uint16_t modifiers, int32_t h, int32_t v)
{
    out->what = kind;
    // The character is in the low byte and the key code in the next one: Return, with character 13
    // and code 36, gives 0x240D.
    out->message = uint32_t(character) | (uint32_t(keyCode) << 8);
    // The time is that of the conversion, not of the native message.
    out->when = TbTickCount();
    out->where.h = ClampCoordinate(h);
    out->where.v = ClampCoordinate(v);
    out->modifiers = modifiers;
}

bool IsLineEnd(uint16_t character)
{
    return character == kCarriageReturn || character == kLineFeed;
}

bool IsLeftButtonMessage(NativeMessageKind kind)
{
    return kind == NativeMessageKind::kLeftButtonDown || kind == NativeMessageKind::kLeftButtonUp
        || kind == NativeMessageKind::kLeftButtonDoubleClick;
}

} // namespace

// --- key table ---

uint8_t NativeKeyToKeyCode(uint16_t virtualKey)
{
    // The bound check keeps larger virtual keys from reading past the table.
    return virtualKey < kKQKeyTableSize ? kKeyTable.entries[virtualKey].keyCode : kKQUnknownKeyCode;
}

uint8_t NativeKeyTableChar(uint16_t virtualKey)
{
    return virtualKey < kKQKeyTableSize ? kKeyTable.entries[virtualKey].character : 0;
}

uint16_t NativeKeyToChar(uint16_t modifiers, uint16_t virtualKey)
{
    NativeKeyboardState state;
    NativeGetKeyboardState(&state);
    // With Ctrl down the layout would give a control character instead of the key's own. Only the
    // local copy of the keyboard state is changed.
    if ((modifiers & kKQCommandKeyModifier) != 0) {
        state.keys[kNativeKeyControl] &= uint8_t(~kNativeKeyDownBit);
        if ((modifiers & kTbOptionKeyModifier) != 0)
            state.keys[kNativeKeyAlt] &= uint8_t(~kNativeKeyDownBit);
    }
    uint16_t characters[4] = {0};
    const int32_t count = NativeTranslateKey(virtualKey, state, characters, 4);
    if (count == kNativeDeadKey)
        NativeTranslateKey(virtualKey, state, characters, 4);   // clears the waiting accent
    // No character, a dead key or several characters at once all fall through to the key table,
    // whose letters are capitals.
    if (count == 1)
        return characters[0];
    return NativeKeyTableChar(virtualKey);
}

// --- characters ---

void TranslateNativeChar(uint16_t virtualKey, uint16_t nativeChar, uint16_t* modifiers,
    uint8_t* outChar, uint8_t* outKeyCode)
{
    uint8_t character = ToToolboxChar(nativeChar);
    // Characters from 0x80 on count as typed with Option, whatever keys were really held. Neither
    // replacement in the other branch can apply to them.
    if ((character & 0x80) != 0) {
        if (modifiers != nullptr)
            *modifiers |= kTbOptionKeyModifier;
    } else {
        if (character == kLineFeed)
            character = kCarriageReturn;
        if (character == '.' && virtualKey == kNativeKeyKeypadDecimal) {
            // With a comma as the separator, the keypad's full stop becomes a comma. A separator
            // that the toolbox character set lacks converts to 0, and the full stop stays.
            const uint8_t separator = ToToolboxChar(UserDecimalSeparator());
            if (separator != 0)
                character = separator;
        }
    }
    if (outChar != nullptr)
        *outChar = character;
    if (outKeyCode != nullptr)
        *outKeyCode = NativeKeyToKeyCode(virtualKey);
}

// --- messages ---

void ConvertNativeMessage(TbEventRecord* out, const NativeMessage& message,
    const NativeMessage* following)
{
    if (out == nullptr)
        return;
    // A message that matches none of the cases below leaves the record in this all-zero state.
    std::memset(out, 0, sizeof *out);
    const NativeMessage none{};
    const NativeMessage& next = following != nullptr ? *following : none;

    NativeKeyboardState state;
    NativeGetKeyboardState(&state);
    const bool shift = (state.keys[kNativeKeyShift] & kNativeKeyDownBit) != 0;
    const bool alt = (state.keys[kNativeKeyAlt] & kNativeKeyDownBit) != 0;
    const bool control = (state.keys[kNativeKeyControl] & kNativeKeyDownBit) != 0;
    // Caps Lock counts by its toggled state; the other three keys count only while held down.
    const bool capsLock = (state.keys[kNativeKeyCapsLock] & kNativeKeyToggledBit) != 0;
    uint16_t modifiers = 0;
    if (shift)
        modifiers |= kTbShiftKeyModifier;
    if (alt)
        modifiers |= kTbOptionKeyModifier;
    if (control)
        modifiers |= kKQCommandKeyModifier;
    if (capsLock)
        modifiers |= kTbAlphaLockModifier;

    const uint16_t key = message.virtualKey;
    // A key that was already down before this message is a repeat and gives an auto-key event.
    const int16_t downKind = message.wasDown ? kKQAutoKeyEvent : kTbKeyDownEvent;
    uint8_t character = 0;
    uint8_t keyCode = 0;

    // The order of the cases matters: the pair of messages is tested before the first message
    // alone, and the first match fills the record and returns.
    if (message.kind == NativeMessageKind::kKeyDown && next.kind == NativeMessageKind::kChar) {
        // Ctrl with Alt is AltGr: its characters are not command keys.
        if (alt && control)
            modifiers &= uint16_t(~kKQCommandKeyModifier);
        // Both Enter keys type a line end; the extended flag marks the one on the keypad, which
        // gets character 3 and key code 76.
        if (IsLineEnd(next.character) && message.extendedKey) {
            character = kKQKeypadEnterChar;
            keyCode = kKQKeypadEnterKeyCode;
        } else if (key >= 32 && (modifiers & kKQCommandKeyModifier) != 0) {
            // The character message carries a control character here; the
            // command key wants the key itself.
            character = uint8_t(key);
            // Key 67 held with Ctrl gives character 67 and the key code of table entry 67. Keys
            // below 32 do not come here: they keep the translated character even with the command
            // bit set.
            keyCode = NativeKeyToKeyCode(key);
        } else {
            // The translation may add the option bit to the modifiers, so it has to run before the
            // record is filled.
            TranslateNativeChar(key, next.character, &modifiers, &character, &keyCode);
        }
        FillKeyRecord(out, downKind, character, keyCode, modifiers, next.cursorH, next.cursorV);
        return;
    }
    // No character message came between the two key-downs, so the character is worked out from the
    // keyboard layout. The record describes the first key; the second message only supplies the
    // cursor position.
    if (message.kind == NativeMessageKind::kKeyDown && next.kind == NativeMessageKind::kKeyDown) {
        TranslateNativeChar(key, NativeKeyToChar(modifiers, key), &modifiers, &character, &keyCode);
        FillKeyRecord(out, downKind, character, keyCode, modifiers, next.cursorH, next.cursorV);
        return;
    }
    // Only the following message is tested, so this also takes a key-up or a button message that
    // has such a character after it. The event is a plain key-down, never a repeat.
    if (next.kind == NativeMessageKind::kSysChar) {
        TranslateNativeChar(kSystemCharKey, next.character, &modifiers, &character, &keyCode);
        FillKeyRecord(out, kTbKeyDownEvent, character, keyCode, modifiers, next.cursorH, next.cursorV);
        return;
    }
    if (message.kind == NativeMessageKind::kKeyUp) {
        // Uses the same character and key code for the keypad's Enter as the key-down does, so
        // that press and release match. Here the key itself is enough, as a release need not have
        // a character message after it.
        if (message.extendedKey && (key == kNativeKeyReturn || IsLineEnd(next.character))) {
            character = kKQKeypadEnterChar;
            keyCode = kKQKeypadEnterKeyCode;
        } else {
            TranslateNativeChar(key, NativeKeyToChar(modifiers, key), &modifiers, &character, &keyCode);
        }
        // A release takes the cursor position from its own message; the key-down cases take it
        // from the following one.
        FillKeyRecord(out, kKQKeyUpEvent, character, keyCode, modifiers, message.cursorH,
            message.cursorV);
        return;
    }
    if (IsLeftButtonMessage(message.kind)) {
        int32_t h = message.clientH;
        int32_t v = message.clientV;
        // Converts the window's coordinates in place, since the record holds screen positions.
        NativeClientToScreen(message.window, &h, &v);
        // Option and Caps Lock come from the keyboard state read above. Shift and Ctrl are taken
        // from the flags in the mouse message instead, so the held keys found at conversion time
        // do not count for them.
        uint16_t buttonModifiers = modifiers & (kTbOptionKeyModifier | kTbAlphaLockModifier);
        if ((message.mouseKeys & kNativeMouseShiftKey) != 0)
            buttonModifiers |= kTbShiftKeyModifier;
        if ((message.mouseKeys & kNativeMouseControlKey) != 0)
            buttonModifiers |= kKQCommandKeyModifier;
        // A double click becomes an ordinary mouse-down; nothing in the record marks it as the
        // second press.
        out->what = message.kind == NativeMessageKind::kLeftButtonUp ? kTbMouseUpEvent : kTbMouseDownEvent;
        out->message = 0;
        out->when = TbTickCount();
        out->where.h = ClampCoordinate(h);
        out->where.v = ClampCoordinate(v);
        out->modifiers = buttonModifiers;
    }
}
