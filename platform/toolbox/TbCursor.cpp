// The toolbox layer's mouse cursor, kept as state until a display shows it.
// The standard cursors are handles made on first use and kept for the
// program's life, so a handle handed out stays valid.
#include "platform/toolbox/TbCursor.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

Handle sStandard[kTbWatchCursor + 1] = {};
Handle sCurrent = nullptr;
bool sArrow = true;
TbCursor sImage = {};
uint32_t sChanges = 0;
int16_t sLevel = 0;
bool sObscured = false;

} // namespace

Handle TbGetCursor(int16_t id)
{
    if (id < kTbIBeamCursor || id > kTbWatchCursor)
        return nullptr;
    if (sStandard[id] == nullptr) {
        // The image is drawn by the display; the record carries the hot
        // spot at the centre, where the standard shapes have it.
        sStandard[id] = TbNewHandleClear(kTbCursorRecordSize);
        if (sStandard[id] != nullptr && id != kTbWatchCursor) {
            TbCursor record = {};
            record.hotSpot = {7, 7};
            std::memcpy(*sStandard[id], &record, sizeof record);
        }
    }
    return sStandard[id];
}

void TbSetCursor(Handle cursor)
{
    ++sChanges;
    sImage = {};
    if (cursor == nullptr) {
        sCurrent = nullptr;
        sArrow = true;
        return;
    }
    sCurrent = cursor;
    sArrow = false;
    if (*cursor != nullptr && TbGetHandleSize(cursor) >= kTbCursorRecordSize)
        std::memcpy(&sImage, *cursor, sizeof sImage);
}

void TbSetArrowCursor()
{
    TbSetCursor(nullptr);
}

void TbShowCursor()
{
    if (sLevel < 0)
        ++sLevel;
    sObscured = false;
}

void TbHideCursor()
{
    if (sLevel > INT16_MIN)
        --sLevel;
}

void TbObscureCursor()
{
    sObscured = true;
}

void TbCursorMoved()
{
    sObscured = false;
}

Handle TbCurrentCursor()
{
    return sCurrent;
}

bool TbIsArrowCursor()
{
    return sArrow;
}

const TbCursor& TbCurrentCursorImage()
{
    return sImage;
}

uint32_t TbCursorChangeCount()
{
    return sChanges;
}

int16_t TbCursorLevel()
{
    return sLevel;
}

bool TbIsCursorVisible()
{
    return sLevel == 0 && !sObscured;
}

bool TbIsCursorObscured()
{
    return sObscured;
}

void TbResetCursorState()
{
    sCurrent = nullptr;
    sArrow = true;
    sImage = {};
    sChanges = 0;
    sLevel = 0;
    sObscured = false;
}
