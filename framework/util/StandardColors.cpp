// Standard colours and look fonts: the current look object answers first,
// the framework's fixed table after it.
#include "framework/util/StandardColors.h"

#include "framework/util/LookTable.h"

namespace {

// Index 15 is 0xFF0FFF, not pure magenta: drawings made with it must keep
// their colour.
constexpr int32_t kStandardColors[kStandardColorCount] = {
    0xFFFFFF, 0xE6E6E6, 0xCCCCCC, 0xB3B3B3, 0x999999, 0x808080, 0x686868, 0x4D4D4D, 0x343434,
    0x1A1A1A, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF0FFF, 0xFFFF00,
};

}

int32_t GetStandardColor(int16_t index)
{
    VObject* look = GetCurrentLook();
    if (look != nullptr)
        return CurrentLookObjectAnswers().StandardColor(look, index);
    return NullLookObjectAnswers().StandardColor(nullptr, index);
}

int32_t NullLookObjectAnswers::StandardColor(VObject*, int16_t index)
{
    if (index < 0 || index >= kStandardColorCount)
        return kNoStandardColor;
    return kStandardColors[index];
}

int32_t SplitLong3Bytes(int32_t value, uint8_t* out0, uint8_t* out1, uint8_t* out2)
{
    if (out0 != nullptr)
        *out0 = uint8_t(value & 0xFF);
    if (out1 != nullptr)
        *out1 = uint8_t((value >> 8) & 0xFF);
    if (out2 != nullptr)
        *out2 = uint8_t((value >> 16) & 0xFF);
    return value;
}

bool GetLookFont(VObject* owner, int16_t element, VString* name, int16_t* size, int16_t* style,
    int16_t* face)
{
    VObject* look = GetCurrentLook();
    if (look == nullptr)
        return false;
    return CurrentLookObjectAnswers().Font(look, owner, element, name, size, style, face);
}
