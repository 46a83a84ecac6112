// The form context form printing draws an output form in: an ordinary form
// context whose drawing lands on the page at its print offset, the page
// position (printable rectangle's corner included) at which the area being
// printed has its top, minus that top in form coordinates. The context
// stays the printing job's; the window it is shown in draws it.
#pragma once

#include "forms/runtime/VFormContext.h"

#include <cstdint>

class VPrintingFormContext final : public VFormContext {
public:
    explicit VPrintingFormContext(int16_t table);

    // The offset added to a form coordinate to give its place on the page.
    void SetPrintOffset(int32_t horizontal, int32_t vertical);
    void GetPrintOffset(int32_t* horizontal, int32_t* vertical) const;

private:
    int32_t fPrintOffsetH = 0;
    int32_t fPrintOffsetV = 0;
};
