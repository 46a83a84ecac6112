/*
 * Each default hook reports the message as not handled, and Forward calls HandleMessage2
 * virtually, so a subclass overriding that hook also receives forwarded messages.
 */
#include "framework/util/VMsgHandler.h"

bool VMsgHandler::HandleMessage(VMsgHandler*, int32_t, int32_t, void*)
{
    return false;
}

bool VMsgHandler::Forward(VMsgHandler* sender, int32_t code, int32_t value, void* data)
{
    return HandleMessage2(sender, code, value, data);
}

bool VMsgHandler::HandleMessage2(VMsgHandler*, int32_t, int32_t, void*)
{
    return false;
}

bool VMsgHandler::HandleMessage3(int32_t, int32_t, VMsgHandler*)
{
    return false;
}
