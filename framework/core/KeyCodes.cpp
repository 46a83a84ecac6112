// Key-code conversions: fixed tables for the special keys, the keyboard
// layout for the letter keys.
#include "framework/core/KeyCodes.h"

#include "platform/toolbox/TbKeyboardLayout.h"

namespace {

// Maps a toolbox key code to a framework key code. The mapping goes one way only: 52 and 76 both
// give kKeyEnter, so the table cannot be searched backwards for a single key.
struct KeyPair {
    uint8_t from;
    uint8_t to;
};

// Toolbox key codes of the keys whose framework code does not depend on the
// keyboard layout.
constexpr KeyPair kFixedKeys[] = {
    // the digit row
    {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'}, {23, '5'}, {25, '9'}, {26, '7'},
    {28, '8'}, {29, '0'},
    {36, kKeyReturn}, {44, '='}, {48, kKeyTab}, {49, kKeySpace}, {51, kKeyDelete},
    {52, kKeyEnter}, {53, kKeyEscape},
    // the keypad
    {65, '.'}, {67, '*'}, {69, '+'}, {75, '/'}, {76, kKeyEnter}, {78, '-'},
    {82, 128}, {83, 129}, {84, 130}, {85, 131}, {86, 132}, {87, 133}, {88, 134}, {89, 135},
    {91, 136}, {92, 137},
    // function and navigation keys
    {96, 162}, {97, 163}, {98, 164}, {99, 160}, {100, 165}, {101, 166}, {103, 168},
    {105, 155}, {107, 156}, {109, 167}, {111, 169}, {113, 157}, {114, kKeyHelp},
    {115, kKeyHome}, {116, kKeyPageUp}, {117, kKeyForwardDelete}, {118, 161},
    {119, kKeyEnd}, {120, 159}, {121, kKeyPageDown}, {122, 158}, {123, kKeyLeft},
    {124, kKeyRight}, {125, kKeyDown}, {126, kKeyUp},
};

}

int16_t CharCodeToKeyIndex(int16_t character)
{
    switch (character) {
    // Codes 3 and 13 stay apart because Enter and Return have separate names in the list.
    case 3:
        return kKeyIndexEnter;
    case 8:
        // Backspace is the Delete key, as its framework key code says.
        return kKeyIndexDelete;
    case 9:
        return kKeyIndexTab;
    case 13:
        return kKeyIndexReturn;
    case 27:
        return kKeyIndexEscape;
    case 28:
        return kKeyIndexLeft;
    case 29:
        return kKeyIndexRight;
    case 30:
        return kKeyIndexUp;
    case 31:
        return kKeyIndexDown;
    case 32:
        return kKeyIndexSpace;
    default:
        return kKeyIndexNone;
    }
}

int16_t KeySwitchCodeToKeyIndex(int16_t keyCode)
{
    // The offset carries over because both sets of constants run in the same order: Page Up, 140,
    // is 2 past Home and gives 22 + 2 = 24. Reordering either set breaks this.
    if (keyCode >= kKeyHome && keyCode <= kKeyDown)
        return int16_t(kKeyIndexHome + (keyCode - kKeyHome));
    // F13 to F15 need their own range: their key codes come before F1, but their list positions
    // follow F12.
    if (keyCode >= kKeyF13 && keyCode <= kKeyF15)
        return int16_t(kKeyIndexF13 + (keyCode - kKeyF13));
    // F1, 158, gives 5 and F12, 169, gives 16, just below the position of F13.
    if (keyCode >= kKeyF1 && keyCode <= kKeyF12)
        return int16_t(kKeyIndexF1 + (keyCode - kKeyF1));
    switch (keyCode) {
    case kKeyTab:
        return kKeyIndexTab;
    case kKeyReturn:
        return kKeyIndexReturn;
    case kKeySpace:
        return kKeyIndexSpace;
    case kKeyDelete:
        return kKeyIndexDelete;
    case kKeyForwardDelete:
        return kKeyIndexForwardDelete;
    case kKeyEnter:
        return kKeyIndexEnter;
    case kKeyEscape:
        return kKeyIndexEscape;
    case kKeyHelp:
        return kKeyIndexHelp;
    default:
        return kKeyIndexNone;
    }
}

uint8_t VirtualKeyToKeySwitchCode(uint8_t virtualKey)
{
    uint8_t key = uint8_t(virtualKey & 0x7F);
    // The table goes first, so the digit row gives its digits even on layouts that put other
    // characters there.
    for (const KeyPair& pair : kFixedKeys) {
        if (pair.from == key)
            return pair.to;
    }
    // A fresh zero state for each call keeps one translation from influencing the next.
    uint32_t state = 0;
    uint32_t translated = TbKeyTranslate(TbCurrentKeyboardLayout(),
        uint16_t(key | kTbKeyShiftBit), &state);
    uint8_t character = uint8_t(translated & 0xFF);
    // Shift makes letter keys arrive as capitals. Punctuation and accented letters fail this test
    // and answer kKeyNone.
    if ((character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z'))
        return character;
    return kKeyNone;
}

int16_t HexDigitValue(char character)
{
    if (character >= '0' && character <= '9')
        return int16_t(character - '0');
    if (character >= 'A' && character <= 'F')
        return int16_t(character - 'A' + 10);
    if (character >= 'a' && character <= 'f')
        return int16_t(character - 'a' + 10);
    // '/' is 47, one below '0', and gives -1; 'g' gives 255; byte 200 reads as -56 and gives -1.
    // The cast makes this the same whether plain char is signed or not. Callers must test both
    // ends of the range.
    return int8_t(character) < '0' ? -1 : 255;
}
