/*
 * Answers the character-set questions as Mac Roman and passes the capacity to the byte-string
 * base.
 */
#include "framework/core/VMacString.h"

VMacString::VMacString(int32_t capacity)
    : VByteString(capacity)
{
}

bool VMacString::IsAnsi() const
{
    return false;
}

bool VMacString::IsMacRoman() const
{
    return true;
}

int32_t VMacString::GetCharSet() const
{
    return kCharSetMacRoman;
}
