// The native input messages that the display layer delivers to the program's
// window procedures: key presses and releases, the characters they produce,
// mouse buttons, double clicks and wheel turns, each as one small record of
// the fields the framework reads. Virtual keys are numbered as the native key
// codes; a window's client area is placed on the screen by the window layer.
#pragma once

#include <cstdint>

// --- message kinds ---
enum class NativeMessageKind : uint16_t {
    kNone = 0,                 // no message (an absent following message)
    kKeyDown,                  // a key went down, or repeats while held
    kKeyUp,                    // a key was released
    kChar,                     // the character a key-down produced
    kSysChar,                  // the character of a key pressed with Alt
    kLeftButtonDown,
    kLeftButtonUp,
    kLeftButtonDoubleClick,    // the second press of a double click
    kRightButtonDown,
    kRightButtonUp,
    kRightButtonDoubleClick,
    kMouseWheel,               // a wheel turn (wheelDelta)
};

// Bits of NativeMessage::mouseKeys: the keys held when a mouse message was made.
constexpr uint16_t kNativeMouseShiftKey = 0x0004;
constexpr uint16_t kNativeMouseControlKey = 0x0008;

// Wheel delta of one notch.
constexpr int16_t kNativeWheelNotch = 120;

// One message; a zero-filled record is the absent message (kNone).
struct NativeMessage {
    NativeMessageKind kind;
    void* window;              // the native window it was sent to; null for none
    uint32_t time;             // milliseconds (NativeMillisecondCount) when made
    int32_t cursorH;           // cursor position on the screen when made
    int32_t cursorV;
    // Key messages.
    uint16_t virtualKey;
    bool extendedKey;          // a key of the extended set (keypad Enter, ...)
    bool wasDown;              // key down: the key was already down (repeat)
    // Character messages: one UTF-16 unit.
    uint16_t character;
    // Mouse messages: the point in the window's client area.
    int16_t clientH;
    int16_t clientV;
    uint16_t mouseKeys;        // kNativeMouseShiftKey, kNativeMouseControlKey
    int16_t wheelDelta;        // kNativeWheelNotch per notch, positive away from the user
};

// --- virtual keys, by role ---
constexpr uint16_t kNativeKeyBackspace = 8;
constexpr uint16_t kNativeKeyTab = 9;
constexpr uint16_t kNativeKeyClear = 12;
constexpr uint16_t kNativeKeyReturn = 13;
constexpr uint16_t kNativeKeyShift = 16;
constexpr uint16_t kNativeKeyControl = 17;
constexpr uint16_t kNativeKeyAlt = 18;
constexpr uint16_t kNativeKeyPause = 19;
constexpr uint16_t kNativeKeyCapsLock = 20;
constexpr uint16_t kNativeKeyEscape = 27;
constexpr uint16_t kNativeKeySpace = 32;
constexpr uint16_t kNativeKeyPageUp = 33;
constexpr uint16_t kNativeKeyPageDown = 34;
constexpr uint16_t kNativeKeyEnd = 35;
constexpr uint16_t kNativeKeyHome = 36;
constexpr uint16_t kNativeKeyLeft = 37;
constexpr uint16_t kNativeKeyUp = 38;
constexpr uint16_t kNativeKeyRight = 39;
constexpr uint16_t kNativeKeyDown = 40;
constexpr uint16_t kNativeKeyPrintScreen = 44;
constexpr uint16_t kNativeKeyInsert = 45;
constexpr uint16_t kNativeKeyDelete = 46;
constexpr uint16_t kNativeKeyHelp = 47;
constexpr uint16_t kNativeKeyDigit0 = 48;       // '0' to '9': 48 to 57
constexpr uint16_t kNativeKeyDigit9 = 57;
constexpr uint16_t kNativeKeyLetterA = 65;      // 'A' to 'Z': 65 to 90
constexpr uint16_t kNativeKeyLetterZ = 90;
constexpr uint16_t kNativeKeyLeftSystem = 91;
constexpr uint16_t kNativeKeyRightSystem = 92;
constexpr uint16_t kNativeKeyKeypad0 = 96;      // keypad digits: 96 to 105
constexpr uint16_t kNativeKeyKeypad9 = 105;
constexpr uint16_t kNativeKeyKeypadMultiply = 106;
constexpr uint16_t kNativeKeyKeypadAdd = 107;
constexpr uint16_t kNativeKeyKeypadSeparator = 108;
constexpr uint16_t kNativeKeyKeypadSubtract = 109;
constexpr uint16_t kNativeKeyKeypadDecimal = 110;
constexpr uint16_t kNativeKeyKeypadDivide = 111;
constexpr uint16_t kNativeKeyF1 = 112;          // F1 to F15: 112 to 126
constexpr uint16_t kNativeKeyF15 = 126;
constexpr uint16_t kNativeKeyNumLock = 144;
constexpr uint16_t kNativeKeySemicolon = 186;   // the punctuation keys of the
constexpr uint16_t kNativeKeyEquals = 187;      // U.S. keyboard, by their
constexpr uint16_t kNativeKeyComma = 188;       // unshifted character
constexpr uint16_t kNativeKeyMinus = 189;
constexpr uint16_t kNativeKeyPeriod = 190;
constexpr uint16_t kNativeKeySlash = 191;
constexpr uint16_t kNativeKeyGrave = 192;
constexpr uint16_t kNativeKeyLeftBracket = 219;
constexpr uint16_t kNativeKeyBackslash = 220;
constexpr uint16_t kNativeKeyRightBracket = 221;
constexpr uint16_t kNativeKeyQuote = 222;
constexpr uint16_t kNativeKeyCount = 256;

// --- where a window's client area lies on the screen ---
// The window layer's reader of client-area origins, handed in by the frame
// that shows the windows. The null reader knows no window.
class NativeWindowOrigins {
public:
    virtual ~NativeWindowOrigins() = default;
    // The screen position of the window's client-area origin; false when the
    // window is unknown.
    virtual bool ClientOrigin(void* window, int32_t* h, int32_t* v) = 0;
};
class NullNativeWindowOrigins final : public NativeWindowOrigins {
public:
    bool ClientOrigin(void*, int32_t*, int32_t*) override { return false; }
};
// The reader must outlive its use; Reset returns to the null one.
void SetNativeWindowOrigins(NativeWindowOrigins& origins);
void ResetNativeWindowOrigins();

// Moves a client-area point of the window to screen coordinates. Without a
// reader, or for a window the reader does not know, the client area lies at
// the screen's origin (the headless frame) and the point stays as it is.
void NativeClientToScreen(void* window, int32_t* h, int32_t* v);
