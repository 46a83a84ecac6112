/*
 * Answers the character-set questions for ANSI byte strings with constants, whatever the storage
 * form.
 */
#include "framework/core/VAnsiString.h"

VAnsiString::VAnsiString(int32_t capacity)
    : VByteString(capacity)
{
}

bool VAnsiString::IsAnsi() const
{
    return true;
}

bool VAnsiString::IsMacRoman() const
{
    return false;
}

int32_t VAnsiString::GetCharSet() const
{
    return kCharSetAnsi;
}
