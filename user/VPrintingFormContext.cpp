// The printing form context: its print offset.
#include "user/VPrintingFormContext.h"

// Holds one horizontal and one vertical offset, both zero until first set; each set replaces the
// pair instead of adding to it.
VPrintingFormContext::VPrintingFormContext(int16_t table) : VFormContext(table)
{
}

void VPrintingFormContext::SetPrintOffset(int32_t horizontal, int32_t vertical)
{
    fPrintOffsetH = horizontal;
    fPrintOffsetV = vertical;
}

void VPrintingFormContext::GetPrintOffset(int32_t* horizontal, int32_t* vertical) const
{
    *horizontal = fPrintOffsetH;
    *vertical = fPrintOffsetV;
}
