// The window layer's start-up: registers the answers the lower libraries
// and the frames wait for from the windows: the native window's
// invalidation, place and grow box (FrameNativeWindow), the focus
// manager's window port, clicks made local to a toolbox window, the tasks'
// window calls, scrolling frames' offsets for the screen painter, the
// screen and menu bar of the system object, and the framework's keyboard
// translation applied to the display's key events (DisplayKeyboardHandler).
// Whatever starts the window layer calls it once, after
// RegisterFrameLayerHooks; calling it again changes nothing.
// UnregisterWindowLayerHooks removes every table and delegate it filled.
#pragma once

void RegisterWindowLayerHooks();
void UnregisterWindowLayerHooks();
