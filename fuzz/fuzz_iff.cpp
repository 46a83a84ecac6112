// Fuzz target: the IFF chunk reader. The input is a chunk file. It is read
// twice: through the chunk layer over a memory channel (nested FORM, LIST,
// CAT and PROP groups, chunk bytes, 16- and 32-bit items, Pascal strings,
// skips) and through CIFF_File over a handle stream, as the program's
// readers do (strings of every character set, numbers, nested groups).
#include "fuzz/FuzzSupport.h"

#include "framework/core/SharedUniString.h"
#include "framework/core/VText.h"
#include "framework/files/CIFF_File.h"
#include "framework/files/IffChunks.h"
#include "framework/core/VHandleStream.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// How a chunk's contents are read, chosen by its id so that the fuzzer can
// steer every reading operation at every chunk.
int ReadingOf(int32_t id)
{
    return int(uint32_t(id) % 5);
}

// --- the chunk layer ---

int32_t ReadChunkContents(IffContext* sub)
{
    uint8_t buffer[512];
    switch (ReadingOf(sub->ckID)) {
    case 0:
        return IffReadChunkReversed(sub, buffer, sub->ckSize < 64 ? sub->ckSize & ~1 : 64);
    case 1:
        return IffReadChunkSwapped(sub, buffer, sub->ckSize < 64 ? sub->ckSize & ~3 : 64);
    case 2: {
        unsigned char text[256];
        return IffReadPString(sub, text);
    }
    case 3:
        return IffSkip(sub, sub->ckSize / 2);
    default: {
        int32_t left = sub->ckSize;
        while (left > 0) {
            int32_t count = left < int32_t(sizeof buffer) ? left : int32_t(sizeof buffer);
            int32_t status = IffReadChunkBytes(sub, buffer, count);
            if (status != kIffOkay)
                return status;
            left -= count;
        }
        return kIffOkay;
    }
    }
}

int32_t WalkContents(IffContext* context)
{
    IffContext sub;
    int32_t status = IffInitSubContext(context, &sub);
    if (status != kIffOkay)
        return status;
    while ((status = IffHandleNestedGroup(&sub)) >= 0) {
        if (status == kIffOkay)
            continue;
        status = ReadChunkContents(&sub);
        if (status < kIffOkay && status != kIffShortChunk)
            break;
    }
    IffCloseReadGroup(&sub);
    return status == kIffEndMark ? kIffOkay : status;
}

int32_t WalkList(IffContext* context)
{
    return IffReadList(context, context->procs);
}

void ReadWithChunkLayer(const uint8_t* data, size_t size)
{
    Handle h = nullptr;
    if (TbPtrToHand(data, &h, int32_t(size)) != kTbNoErr)
        return;
    IffClientProcs procs;
    procs.list = &WalkList;
    procs.prop = &WalkContents;
    procs.form = &WalkContents;
    procs.cat = &WalkList;
    if (IffChannel* channel = IffOpenHandleChannel(h, 0)) {
        (void)IffDispatchGroupChunk(channel, &procs);   // only a crash or a leak counts
        (void)IffCloseChannel(channel);   // only a crash or a leak counts
    }
    TbDisposeHandle(h);
}

// --- the chunk file object ---

class Reader : public CIFF_File {
public:
    using CIFF_File::CIFF_File;

    int32_t HandleForm() override { return ReadGroup(); }
    int32_t HandleProp() override { return ReadGroup(); }
    int32_t HandleList() override { return ReadList(); }
    int32_t HandleCat() override { return ReadList(); }

private:
    int32_t ReadGroup()
    {
        int32_t status = OpenReadGroup();
        if (status != kIffOkay)
            return status;
        while ((status = HandleNestedGroup()) >= 0) {
            if (status == kIffOkay)
                continue;
            status = ReadChunk(Current()->ckID);
            if (status < kIffOkay && status != kIffShortChunk)
                break;
        }
        CloseReadGroup();
        return status == kIffEndMark ? kIffOkay : status;
    }

    int32_t ReadChunk(int32_t id)
    {
        uint8_t buffer[64];
        int32_t status = kIffOkay;
        switch (ReadingOf(id)) {
        case 0: {
            VText text;
            while (status == kIffOkay)
                status = ReadString(text);
            return status;
        }
        case 1: {
            SharedUniString text;
            while (status == kIffOkay)
                status = ReadString(text);
            return status;
        }
        case 2:
            while (status == kIffOkay)
                status = ReadBytes16(buffer, 16);
            return status;
        case 3:
            while (status == kIffOkay)
                status = ReadBytes32(buffer, 32);
            return status;
        default:
            while (status == kIffOkay)
                status = ReadBytes(buffer, sizeof buffer);
            return status;
        }
    }
};

void ReadWithChunkFile(const uint8_t* data, size_t size)
{
    Handle h = nullptr;
    if (TbPtrToHand(data, &h, int32_t(size)) != kTbNoErr)
        return;
    {
        VHandleStream stream(&h);
        if (stream.OpenReading() == kStreamNoErr) {
            Reader reader(&stream);
            (void)reader.ReadIFF();   // only a crash or a leak counts
            (void)stream.CloseReading();   // only a crash or a leak counts
        }
    }
    TbDisposeHandle(h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    ReadWithChunkLayer(data, size);
    ReadWithChunkFile(data, size);
    return 0;
}
