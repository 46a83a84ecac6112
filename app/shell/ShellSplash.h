// The splash window: while the program starts, the picture 'PICT' 9999 of
// the program's resources in a window 400 x 400 pixels across its frame,
// centred on the screen and in front of the others, until the main process
// starts. Region 'RGN ' 1 of the resources, when there is one, is the part
// of the window that shows (client coordinates): outside it, the title bar
// and the borders included, nothing of the window is seen. A program whose
// resources hold no such picture shows none. One thread.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <vector>

struct TbWindowRecord;
using WindowPtr = TbWindowRecord*;

constexpr short kSplashPictureId = 9999;
constexpr short kSplashRegionId = 1;
// The window's outer size, whatever the picture's.
constexpr int16_t kSplashWindowSize = 400;

// Reads a region-data block: a 32-byte header (its size 32, kind 1 for
// rectangles, the rectangles' count and their bytes' size, the bounds),
// then 16 bytes a rectangle (left, top, right, bottom), little-endian
// 32-bit values. False, with nothing written, for a block that is cut
// short, of another kind, or whose rectangles are empty, reversed or
// beyond 16-bit coordinates; otherwise the rectangles and their union's
// bounds.
bool ReadSplashRegion(const uint8_t* bytes, uint32_t size, std::vector<Rect>* rectangles, Rect* bounds);

// Shows the splash when the picture exists and no splash is shown; true
// when a splash is shown afterwards.
bool ShowSplashWindow();
// Removes the splash; false when there was none.
bool DestroySplashWindow();
bool IsSplashWindowShown();
// The splash's window while it is shown, else null (tests read its place).
WindowPtr SplashWindow();
