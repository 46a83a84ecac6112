// The native window with the keyboard focus: a native control (the edit
// control) that takes the input messages of the keys typed while it has
// the focus, before any process sees them, and the input method's
// composition, which it shows in place. The control registers itself when
// it gains the focus and leaves when it loses it or goes.
//
// The scheduler hands every key-down it takes from the toolbox's queue to
// DispatchKeyToNativeFocusWindow: with the display's native messages of
// that key (the key-down and the UTF-16 character it typed), the focused
// window's procedure makes the process's event itself (a VNativeEvent, whose
// record is the toolbox's), so the text gets the character as typed, in
// any script.
#pragma once

#include <cstdint>
#include <string>

struct NativeMessage;
struct TbEventRecord;

class NativeInputWindow {
public:
    virtual ~NativeInputWindow() = default;
    // The messages of a toolbox key event (character: kind kNone when the
    // key typed none) for the process the event goes to; true when the
    // window posted the process its own event for it.
    virtual bool TakeKeyMessages(const TbEventRecord& event, const NativeMessage& keyDown,
        const NativeMessage& character, int16_t process) = 0;
    // The input method's composition (empty: none) and its cursor, in
    // UTF-16 units.
    virtual void TakeComposition(const std::u16string& text, int32_t cursor) = 0;
};

// The window with the focus (null: none).
void SetNativeFocusWindow(NativeInputWindow* window);
NativeInputWindow* NativeFocusWindow();
// The window leaves when it is the one with the focus.
void ClearNativeFocusWindow(NativeInputWindow* window);

// A key event taken from the toolbox's queue for the process: true when the
// focused window took it (the process then gets the window's event, not
// the plain one).
bool DispatchKeyToNativeFocusWindow(const TbEventRecord& event, int16_t process);
// The input method's composition, to the focused window.
void DispatchCompositionToNativeFocusWindow(const std::u16string& text, int32_t cursor);
