// A click as the system services count it: where it happened (screen
// coordinates), when (ticks) and whether it was counted already. The window
// layer's click records carry these facts; CountClicks reads them and marks
// nothing, so asking twice about one click gives the same count.
#pragma once

#include "framework/core/VObject.h"

class VClic : public VObject {
public:
    VClic(int32_t horizontal, int32_t vertical, uint32_t ticks, bool counted = false);

    void GetPosition(int32_t* horizontal, int32_t* vertical) const;
    uint32_t GetTicks() const { return fTicks; }
    bool WasCounted() const { return fCounted; }
    void SetCounted(bool counted) { fCounted = counted; }

private:
    int32_t fHorizontal;
    int32_t fVertical;
    uint32_t fTicks;
    bool fCounted;
};
