// The keyboard snapshot from the toolbox layer's input state, and the
// headless U.S. layout described in the header.
#include "platform/native/NativeKeyboard.h"

#include "platform/toolbox/TbEvents.h"

namespace {

// The caller keeps key below kNativeKeyCount, as the index is not checked here; NativeTranslateKey
// passes only key constants.
bool IsDown(const NativeKeyboardState& state, uint16_t key)
{
    return (state.keys[key] & kNativeKeyDownBit) != 0;
}

// Serves Caps Lock, whose effect outlasts the key press, while Shift, Control and Alt count only
// while held and go through IsDown.
bool IsToggled(const NativeKeyboardState& state, uint16_t key)
{
    return (state.keys[key] & kNativeKeyToggledBit) != 0;
}

// The punctuation keys of the U.S. keyboard: plain and shifted character.
struct PunctuationKey {
    uint16_t key;
    char plain;
    char shifted;
};
// PlainCharacter searches this table by key, so the order of the entries does not matter.
constexpr PunctuationKey kPunctuation[] = {
    {kNativeKeySemicolon, ';', ':'}, {kNativeKeyEquals, '=', '+'}, {kNativeKeyComma, ',', '<'},
    {kNativeKeyMinus, '-', '_'}, {kNativeKeyPeriod, '.', '>'}, {kNativeKeySlash, '/', '?'},
    {kNativeKeyGrave, '`', '~'}, {kNativeKeyLeftBracket, '[', '{'}, {kNativeKeyBackslash, '\\', '|'},
    {kNativeKeyRightBracket, ']', '}'}, {kNativeKeyQuote, '\'', '"'},
};

// Indexed by the digit's value, so the string starts with the character of Shift+0: Shift+2 reads
// index 2 and gives '@'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// The character of a key with Control held (and not Alt); 0 for none.
uint16_t ControlCharacter(uint16_t key)
{
    // The offset from the first letter plus one: A gives 1, C gives 3 and Z gives 26.
    if (key >= kNativeKeyLetterA && key <= kNativeKeyLetterZ)
        return uint16_t(key - kNativeKeyLetterA + 1);
    switch (key) {
    case kNativeKeyLeftBracket:
        return 27;
    case kNativeKeyBackslash:
        return 28;
    case kNativeKeyRightBracket:
        return 29;
    case kNativeKeyReturn:
        return 10;
    case kNativeKeyBackspace:
        return 127;
    case kNativeKeySpace:
        return 32;
    // Digits, the keypad and the other punctuation end here; NativeTranslateKey does not fall back
    // to PlainCharacter for them while Control is held.
    default:
        return 0;
    }
}

// The character of a key without Control; 0 for none.
uint16_t PlainCharacter(uint16_t key, bool shift, bool capsLock)
{
    // Letter key codes double as upper-case ASCII, so C (67) is returned as it is or becomes 67 -
    // 65 + 97 = 99, 'c'. The inequality acts as an exclusive or: Shift with Caps Lock on gives
    // lower case again.
    if (key >= kNativeKeyLetterA && key <= kNativeKeyLetterZ)
        return shift != capsLock ? key : uint16_t(key - 'A' + 'a');
    if (key >= kNativeKeyDigit0 && key <= kNativeKeyDigit9)
        return shift ? uint16_t(kShiftedDigits[key - kNativeKeyDigit0]) : key;
    // Keypad digits have codes of their own, so they are moved to '0'-'9'; Shift does not affect
    // them.
    if (key >= kNativeKeyKeypad0 && key <= kNativeKeyKeypad9)
        return uint16_t('0' + key - kNativeKeyKeypad0);
    switch (key) {
    // The codes of these keys equal their control or space characters, so the key itself is the
    // answer.
    case kNativeKeyBackspace:
    case kNativeKeyTab:
    case kNativeKeyReturn:
    case kNativeKeyEscape:
    case kNativeKeySpace:
        return key;
    case kNativeKeyKeypadMultiply:
        return '*';
    case kNativeKeyKeypadAdd:
        return '+';
    case kNativeKeyKeypadSubtract:
        return '-';
    case kNativeKeyKeypadDecimal:
        return '.';
    case kNativeKeyKeypadDivide:
        return '/';
    default:
        break;
    }
    for (const PunctuationKey& entry : kPunctuation) {
        if (entry.key == key)
            return uint16_t(shift ? entry.shifted : entry.plain);
    }
    return 0;
}

} // namespace

void NativeGetKeyboardState(NativeKeyboardState* state)
{
    if (state == nullptr)
        return;
    // Every entry is written, so the caller need not clear the structure first.
    for (int32_t key = 0; key < kNativeKeyCount; ++key) {
        uint8_t bits = 0;
        if (TbIsKeyDown(int16_t(key)))
            bits |= kNativeKeyDownBit;
        if (TbIsKeyToggled(int16_t(key)))
            bits |= kNativeKeyToggledBit;
        state->keys[key] = bits;
    }
}

int32_t NativeTranslateKey(uint16_t virtualKey, const NativeKeyboardState& state, uint16_t* out,
    int32_t room)
{
    if (virtualKey >= kNativeKeyCount)
        return 0;
    const bool control = IsDown(state, kNativeKeyControl);
    const bool alt = IsDown(state, kNativeKeyAlt);
    uint16_t character = 0;
    if (control && alt)
        character = 0;
    else if (control)
        character = ControlCharacter(virtualKey);
    else
        character = PlainCharacter(virtualKey, IsDown(state, kNativeKeyShift),
            IsToggled(state, kNativeKeyCapsLock));
    // Zero stands for no character, and a missing or empty buffer gives the same answer, so
    // callers cannot tell these cases apart; out stays untouched.
    if (character == 0 || out == nullptr || room < 1)
        return 0;
    out[0] = character;
    return 1;
}
