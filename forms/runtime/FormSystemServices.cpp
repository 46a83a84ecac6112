// The system family as the form runtime answers it.
#include "forms/runtime/FormSystemServices.h"

#include "framework/core/VSystem.h"

bool FormRuntimeIsWindowsNT()
{
    switch (VSystem::GetOSVersionCode()) {
    case kOSVersionNT3:
    case kOSVersionNT4:
    case kOSVersion2000:
    case kOSVersionXP:
        return true;
    default:
        return false;
    }
}
