#include "platform/native/NativeHeapChecks.h"

#include <malloc.h>

void NativeSetHeapPatternFill(bool on)
{
    // The pattern fill is a debugging aid: a C library without it runs on unfilled.
    (void)mallopt(M_PERTURB, on ? kNativeHeapPattern : 0);
}

uint64_t NativeHeapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return uint64_t(info.uordblks) + uint64_t(info.hblkhd);
}
