// The toolbox layer's mouse cursor: the standard cursors, the shown cursor,
// and its hide level and obscured flag. There is no display yet, so the
// shown cursor is only kept here (its handle and a copy of its image) for
// the display layer, and the tests, to read. The arrow is shown at start.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

// A cursor image as the 'CURS' resource keeps it: 16 rows of image bits,
// 16 rows of mask bits, the hot spot.
struct TbCursor {
    uint16_t data[16];
    uint16_t mask[16];
    Point hotSpot;
};
constexpr int32_t kTbCursorRecordSize = 68;
static_assert(sizeof(TbCursor) == kTbCursorRecordSize, "the cursor record is 68 bytes");

// The standard cursors of TbGetCursor.
constexpr int16_t kTbIBeamCursor = 1;
constexpr int16_t kTbCrossCursor = 2;
constexpr int16_t kTbPlusCursor = 3;
constexpr int16_t kTbWatchCursor = 4;

// The standard cursor's handle (owned by the toolbox for the program's life;
// TbReleaseResource leaves it alone); null for any other id.
Handle TbGetCursor(int16_t id);
// The cursor in the handle is shown: its image is copied (a handle shorter
// than a cursor record shows an empty image). Null shows the arrow.
void TbSetCursor(Handle cursor);
// The arrow is shown.
void TbSetArrowCursor();
// The hide level: TbHideCursor lowers it, TbShowCursor raises it up to 0;
// the cursor is visible at 0. Showing also ends an obscured cursor.
void TbShowCursor();
void TbHideCursor();
// Hidden until the mouse moves (TbCursorMoved, called by the display layer).
void TbObscureCursor();
void TbCursorMoved();

// --- the state, as the display layer reads it ---
// The handle given to the last TbSetCursor; null while the arrow is shown.
Handle TbCurrentCursor();
bool TbIsArrowCursor();
// The shown image (all zero for the arrow).
const TbCursor& TbCurrentCursorImage();
// How many times the shown cursor was set (TbSetCursor, TbSetArrowCursor).
uint32_t TbCursorChangeCount();
int16_t TbCursorLevel();
bool TbIsCursorVisible();
bool TbIsCursorObscured();
// Back to the start state: arrow, level 0, not obscured, count 0.
void TbResetCursorState();
