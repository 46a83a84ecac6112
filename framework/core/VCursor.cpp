#include "framework/core/VCursor.h"

VCursor* gCursor = nullptr;

VCursor::VCursor() = default;

VCursor::~VCursor()
{
    if (gCursor == this)
        gCursor = nullptr;
}
