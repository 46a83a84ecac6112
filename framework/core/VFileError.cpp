/*
 * Copies a recorded failure member by member, loading both texts through FromVString in
 * construction and assignment alike.
 */
#include "framework/core/VFileError.h"

VFileError::VFileError(const VFileError& other)
    : VObject()
    , fOSError(other.fOSError)
    , fError(other.fError)
{
    fPath.FromVString(other.fPath);
    fMessage.FromVString(other.fMessage);
}

VFileError& VFileError::operator=(const VFileError& other)
{
    // Self-assignment is skipped so no text is loaded from itself.
    if (this != &other) {
        fPath.FromVString(other.fPath);
        fMessage.FromVString(other.fMessage);
        fOSError = other.fOSError;
        fError = other.fError;
    }
    return *this;
}
