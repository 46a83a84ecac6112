/*
 * Fills a buffer from a lower stream, turning a short but errorless read into kStreamErrEnd; a
 * zero count never touches the stream.
 */
#include "backup/ArchiveFormat.h"

int16_t VForwardStream::ReadFully(VStream& lower, void* buffer, uint32_t count, uint32_t* got)
{
    uint32_t fetched = count;
    int16_t err = count == 0 ? kStreamNoErr : lower.GetData(buffer, &fetched);
    if (got != nullptr)
        *got = fetched;
    if (err == kStreamNoErr && fetched < count)
        err = kStreamErrEnd;
    return err;
}
