/*
 * Answers host selectors whose service is absent by setting the block's error to
 * kHostErrUnknownSelector. Where a selector has result fields, they are first set to an empty or
 * failure value, so that the caller cannot mistake its own input for a result.
 */
#include "plugins/HostAbsentCalls.h"

void HostAbsentServiceCall(HostParamBlock& block)
{
    block.error = kHostErrUnknownSelector;
}

void HostAbsentHandleCall(HostParamBlock& block)
{
    block.pointer = nullptr;
    block.error = kHostErrUnknownSelector;
}

void HostAbsentPictureCall(HostParamBlock& block)
{
    block.param1 = 0;
    block.error = kHostErrUnknownSelector;
}

void HostNoPrintSettingsCopyCall(HostParamBlock& block)
{
    block.pointer = nullptr;
    // A pair of -2 and -2 stays as passed; -2 with 300 becomes 0 and 0.
    if (block.param1 != -2 || block.param2 != -2) {
        block.param1 = 0;
        block.param2 = 0;
    }
    block.error = kHostErrUnknownSelector;
}

void HostNoStructureFileCall(HostParamBlock& block)
{
    block.table = -1;
    block.field = -1;
    block.error = kHostErrUnknownSelector;
}

void HostNoFrameWindowEntryCall(HostParamBlock& block)
{
    block.field = 0;
    block.error = kHostErrUnknownSelector;
}

void HostNoControlTrackingCall(HostParamBlock& block)
{
    block.wordValue = 0;
    block.error = kHostErrUnknownSelector;
}

void HostNoPrintSettingsTextCall(HostParamBlock& block)
{
    block.name[0] = 0;
    block.error = kHostErrUnknownSelector;
}
