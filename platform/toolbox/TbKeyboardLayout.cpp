// The U.S. keyboard layout by toolbox key code, the current layout and the
// translation of a key code through a layout.
#include "platform/toolbox/TbKeyboardLayout.h"

namespace {

// Character codes of the keys that give control characters.
constexpr unsigned char kHome = 1;
// Differs from Return's 13, so the two keys can be told apart by character.
constexpr unsigned char kEnter = 3;
constexpr unsigned char kEnd = 4;
constexpr unsigned char kHelp = 5;
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kTab = 9;
constexpr unsigned char kPageUp = 11;
constexpr unsigned char kPageDown = 12;
constexpr unsigned char kReturn = 13;
// Shared by the function keys, so the character alone does not tell which one was pressed; the key
// code does.
constexpr unsigned char kFunctionKey = 16;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kLeft = 28;
constexpr unsigned char kRight = 29;
constexpr unsigned char kUp = 30;
constexpr unsigned char kDown = 31;
constexpr unsigned char kForwardDelete = 127;

// One row of the U.S. table. Rows may come in any order and skip codes, since MakeUsLayout spreads
// them into arrays indexed by key code, but each code must stay below 128.
struct KeyCharacters {
    uint8_t keyCode;
    unsigned char plain;
    unsigned char shifted;
};

// The U.S. layout; keys not listed give no character.
constexpr KeyCharacters kUsKeys[] = {
    {0, 'a', 'A'}, {1, 's', 'S'}, {2, 'd', 'D'}, {3, 'f', 'F'}, {4, 'h', 'H'},
    {5, 'g', 'G'}, {6, 'z', 'Z'}, {7, 'x', 'X'}, {8, 'c', 'C'}, {9, 'v', 'V'},
    {11, 'b', 'B'}, {12, 'q', 'Q'}, {13, 'w', 'W'}, {14, 'e', 'E'}, {15, 'r', 'R'},
    {16, 'y', 'Y'}, {17, 't', 'T'}, {18, '1', '!'}, {19, '2', '@'}, {20, '3', '#'},
    {21, '4', '$'}, {22, '6', '^'}, {23, '5', '%'}, {24, '=', '+'}, {25, '9', '('},
    {26, '7', '&'}, {27, '-', '_'}, {28, '8', '*'}, {29, '0', ')'}, {30, ']', '}'},
    {31, 'o', 'O'}, {32, 'u', 'U'}, {33, '[', '{'}, {34, 'i', 'I'}, {35, 'p', 'P'},
    {36, kReturn, kReturn}, {37, 'l', 'L'}, {38, 'j', 'J'}, {39, '\'', '"'},
    {40, 'k', 'K'}, {41, ';', ':'}, {42, '\\', '|'}, {43, ',', '<'}, {44, '/', '?'},
    {45, 'n', 'N'}, {46, 'm', 'M'}, {47, '.', '>'}, {48, kTab, kTab}, {49, ' ', ' '},
    {50, '`', '~'}, {51, kBackspace, kBackspace}, {52, kEnter, kEnter},
    {53, kEscape, kEscape},
    // keypad
    {65, '.', '.'}, {67, '*', '*'}, {69, '+', '+'}, {75, '/', '/'}, {76, kEnter, kEnter},
    {78, '-', '-'}, {81, '=', '='}, {82, '0', '0'}, {83, '1', '1'}, {84, '2', '2'},
    {85, '3', '3'}, {86, '4', '4'}, {87, '5', '5'}, {88, '6', '6'}, {89, '7', '7'},
    {91, '8', '8'}, {92, '9', '9'},
    // function and navigation keys
    {96, kFunctionKey, kFunctionKey}, {97, kFunctionKey, kFunctionKey},
    {98, kFunctionKey, kFunctionKey}, {99, kFunctionKey, kFunctionKey},
    {100, kFunctionKey, kFunctionKey}, {101, kFunctionKey, kFunctionKey},
    {103, kFunctionKey, kFunctionKey}, {105, kFunctionKey, kFunctionKey},
    {107, kFunctionKey, kFunctionKey}, {109, kFunctionKey, kFunctionKey},
    {111, kFunctionKey, kFunctionKey}, {113, kFunctionKey, kFunctionKey},
    {114, kHelp, kHelp}, {115, kHome, kHome}, {116, kPageUp, kPageUp},
    {117, kForwardDelete, kForwardDelete}, {118, kFunctionKey, kFunctionKey},
    {119, kEnd, kEnd}, {120, kFunctionKey, kFunctionKey}, {121, kPageDown, kPageDown},
    {122, kFunctionKey, kFunctionKey}, {123, kLeft, kLeft}, {124, kRight, kRight},
    {125, kDown, kDown}, {126, kUp, kUp},
};

// Starting from a zero-filled layout is what makes an unlisted code, such as 10, give no
// character.
TbKeyboardLayout MakeUsLayout()
{
    TbKeyboardLayout layout{};
    for (const KeyCharacters& key : kUsKeys) {
        layout.plain[key.keyCode] = key.plain;
        layout.shifted[key.keyCode] = key.shifted;
    }
    return layout;
}

const TbKeyboardLayout sUsLayout = MakeUsLayout();
// Null stands for the U.S. layout, so readers should go through TbCurrentKeyboardLayout.
const TbKeyboardLayout* sCurrentLayout = nullptr;

// Knows ASCII letters only, so Caps Lock leaves an accented Mac Roman character of a replacement
// layout unshifted.
bool IsLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}

const TbKeyboardLayout* TbCurrentKeyboardLayout()
{
    return sCurrentLayout != nullptr ? sCurrentLayout : &sUsLayout;
}

void TbSetCurrentKeyboardLayout(const TbKeyboardLayout* layout)
{
    // Keeps just the pointer, so later changes to the caller's layout show up in translations.
    sCurrentLayout = layout;
}

const TbKeyboardLayout& TbUsKeyboardLayout()
{
    return sUsLayout;
}

// Picks one of a key's two characters. In the U.S. layout, code 0 with Caps Lock (0x0400) gives
// 'A'; code 18 with Caps Lock (0x0412) stays '1', but with Shift (0x0212) gives '!'.
uint32_t TbKeyTranslate(const TbKeyboardLayout* layout, uint16_t keyCode, uint32_t* state)
{
    // Cleared ahead of the release check, so a key release resets it too.
    if (state != nullptr)
        *state = 0;
    if (layout == nullptr)
        layout = TbCurrentKeyboardLayout();
    if ((keyCode & kTbKeyUpBit) != 0)
        return 0;
    // Seven bits bound the index to 0..127, the extent of both arrays.
    int32_t key = keyCode & kTbKeyCodeMask;
    unsigned char plain = layout->plain[key];
    // Shift and Caps Lock together still shift; they do not cancel out. The letter test looks at
    // the layout's plain character, not at the key's place.
    bool shifted = (keyCode & kTbKeyShiftBit) != 0
        || ((keyCode & kTbKeyCapsLockBit) != 0 && IsLetter(plain));
    return shifted ? layout->shifted[key] : plain;
}
