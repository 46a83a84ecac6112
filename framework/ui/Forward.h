// Forward declarations of the window system's classes, for headers that only
// pass them by pointer or reference.
#pragma once

class CXPTheme;
class VKQEvent;
class VKQEventIterator;
class VKQEventQueue;
class VNativeEvent;
class VFrame;
class VFrameIterator;
class VKeySwitch;
class VView;
class VWindow;
