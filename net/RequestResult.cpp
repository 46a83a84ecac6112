/*
 * Checks the reply's handle, block and size, in that order, before handing out its bytes.
 */
#include "net/RequestResult.h"

#include "platform/toolbox/TbMemory.h"

const uint8_t* RequestResult::ReplyBytes(int32_t minimum) const
{
    Handle reply = fReply.Get();
    if (reply == nullptr || *reply == nullptr || TbGetHandleSize(reply) < minimum)
        return nullptr;
    return reinterpret_cast<const uint8_t*>(*reply);
}
