// The beep and the two interaction intervals of the toolbox layer.
#include "platform/toolbox/TbSystem.h"

namespace {

int32_t sBeepCount = 0;
TbBeepRoutine sBeepRoutine = nullptr;
void* sBeepContext = nullptr;
uint32_t sDoubleClickTicks = kTbDefaultDoubleClickTicks;
uint32_t sCaretTicks = kTbDefaultCaretTicks;

} // namespace

void TbSysBeep(int16_t duration)
{
    ++sBeepCount;
    if (sBeepRoutine != nullptr)
        sBeepRoutine(duration, sBeepContext);
}

int32_t TbBeepCount()
{
    return sBeepCount;
}

void TbResetBeepCount()
{
    sBeepCount = 0;
}

void TbSetBeepRoutine(TbBeepRoutine routine, void* context)
{
    sBeepRoutine = routine;
    sBeepContext = routine != nullptr ? context : nullptr;
}

uint32_t TbGetDoubleClickTime()
{
    return sDoubleClickTicks;
}

uint32_t TbGetCaretTime()
{
    return sCaretTicks;
}

void TbSetDoubleClickTime(uint32_t ticks)
{
    sDoubleClickTicks = ticks != 0 ? ticks : kTbDefaultDoubleClickTicks;
}

void TbSetCaretTime(uint32_t ticks)
{
    sCaretTicks = ticks != 0 ? ticks : kTbDefaultCaretTicks;
}
