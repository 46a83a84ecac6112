/*
 * Keeps one program-wide restore record, shared by reference and cleared by assignment.
 */
#include "net/RestoreInfo.h"

namespace {

RestoreInfo sRestoreInfo;

} // namespace

RestoreInfo& LastRestoreInfo()
{
    return sRestoreInfo;
}

void ClearRestoreInfo()
{
    sRestoreInfo = RestoreInfo();
}
