/*
 * Forwards raw clipboard requests to the toolbox scrap and passes its results back unchanged,
 * apart from the presence test.
 */
#include "framework/ui/ScrapFunctions.h"

#include "platform/toolbox/TbScrap.h"

int32_t GetScrapSize(uint32_t type)
{
    return TbGetScrap(nullptr, type);
}

int32_t GetScrapData(Handle destination, uint32_t type)
{
    // A null destination would otherwise act as the size query that GetScrapSize makes, and look
    // like a successful copy.
    if (destination == nullptr)
        return kTbNilHandleErr;
    return TbGetScrap(destination, type);
}

bool ScrapHasType(uint32_t type)
{
    return GetScrapSize(type) > 0;
}

OSErr ClearScrap()
{
    return TbZeroScrap();
}

OSErr PutScrapData(int32_t length, uint32_t type, const void* data)
{
    return TbPutScrap(length, type, data);
}
