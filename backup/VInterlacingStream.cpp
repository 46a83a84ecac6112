/*
 * Spreads a byte stream over fixed-size frames on writing and puts it back in order on reading,
 * standing between a caller and a lower stream. Writing gathers bytes in fBlock; PlaceBlock copies
 * a full block to its slot in fFrame and sends the frame down once its slots are used up or the
 * writer closes. Reading runs the other way: ReadFrame loads a frame and sorts its payload into
 * fOrdered, from which DoGetData serves the caller. Both directions need the same step, since the
 * frame does not store it. fState allows one direction at a time.
 */
#include "backup/VInterlacingStream.h"

#include <cstring>
#include <new>

VInterlacingStream::VInterlacingStream(VStream* lower, uint32_t step)
    : fLower(lower)
    , fStep(step)
{
}

bool VInterlacingStream::Allocate(bool reading)
{
    // The cap keeps the slot product and the frame size well inside 32 bits: a step of 256 gives
    // 769 slots and 1,574,912 bytes.
    if (fStep == 0 || fStep > kInterlacingMaxStep)
        return false;
    fFrame.reset(new (std::nothrow) uint8_t[FrameSize()]());
    if (reading)
        fOrdered.reset(new (std::nothrow) uint8_t[FrameSize()]());
    else
        fBlock.reset(new (std::nothrow) uint8_t[kInterlacingBlockSize]());
    if (!fFrame || (reading ? !fOrdered : !fBlock)) {
        Free();
        return false;
    }
    fFrameNumber = 0;
    fFill = 0;
    fPlaced = 0;
    fPayload = 0;
    fHandedOut = 0;
    fBigEndian = false;
    return true;
}

void VInterlacingStream::Free()
{
    fFrame.reset();
    fOrdered.reset();
    fBlock.reset();
}

int16_t VInterlacingStream::OpenWriting()
{
    if (fState != kClosed)
        return kStreamErrAlreadyOpen;
    if (fLower == nullptr)
        return kStreamErrNothing;
    if (!Allocate(/*reading=*/false))
        return kStreamErrMemory;
    // The buffers are made first, so running out of memory leaves the lower stream unopened. If
    // the lower open fails they are released and fState stays closed, so a later open can start
    // afresh.
    int16_t err = fLower->OpenWriting();
    if (err != kStreamNoErr) {
        Free();
        return err;
    }
    fState = kWriting;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

int16_t VInterlacingStream::OpenReading()
{
    if (fState != kClosed)
        return kStreamErrAlreadyOpen;
    if (fLower == nullptr)
        return kStreamErrNothing;
    if (!Allocate(/*reading=*/true))
        return kStreamErrMemory;
    int16_t err = fLower->OpenReading();
    if (err != kStreamNoErr) {
        Free();
        return err;
    }
    fState = kReading;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

int16_t VInterlacingStream::CloseWriting(bool)
{
    if (fState == kReading)
        return kStreamErrNotWriting;
    if (fState == kClosed)
        return kStreamErrNotOpen;
    // An earlier error suppresses the last frame, but the lower stream is closed either way and
    // the first error is the one returned.
    int16_t result = GetError();
    if (result == kStreamNoErr)
        result = PlaceBlock(/*final=*/true);
    Free();
    fState = kClosed;
    if (result == kStreamNoErr)
        result = fLower->CloseWriting(/*setSize=*/true);
    else
        (void)fLower->CloseWriting(/*setSize=*/true);
    SetError(kStreamErrNotOpen);
    return result;
}

int16_t VInterlacingStream::CloseReading()
{
    if (fState == kWriting)
        return kStreamErrOpenForWriting;
    if (fState == kClosed)
        return kStreamErrNotOpen;
    const int16_t result = GetError();
    Free();
    fState = kClosed;
    int16_t err = fLower->CloseReading();
    SetError(kStreamErrNotOpen);
    return result != kStreamNoErr ? result : err;
}

int16_t VInterlacingStream::DoPutData(const void* data, uint32_t count)
{
    if (fState == kReading)
        return kStreamErrNotWriting;
    if (fState != kWriting)
        return kStreamErrNotOpen;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
        const uint32_t room = kInterlacingBlockSize - fFill;
        const uint32_t take = count < room ? count : room;
        std::memcpy(fBlock.get() + fFill, bytes, take);
        fFill += take;
        bytes += take;
        count -= take;
        // A block is placed as soon as it is full, so fFill stays below 2048 between rounds and
        // room is at least 1.
        if (fFill == kInterlacingBlockSize) {
            int16_t err = PlaceBlock(/*final=*/false);
            if (err != kStreamNoErr)
                return err;
        }
    }
    return kStreamNoErr;
}

int16_t VInterlacingStream::PlaceBlock(bool final)
{
    if (!final && fFill < kInterlacingBlockSize)
        return kStreamNoErr;
    // With a step of 2 a frame has 7 slots, and blocks 0 to 6 go to slots 0, 2, 4, 6, 1, 3, 5. The
    // step and 3 * step + 1 share no factor, so no two blocks of a frame meet in one slot.
    std::memcpy(fFrame.get() + SlotOf(fPlaced, fStep) * kInterlacingBlockSize, fBlock.get(), fFill);
    fPayload += fFill;
    ++fPlaced;
    fFill = 0;
    if (!final && fPlaced < Slots())
        return kStreamNoErr;
    uint8_t header[12];
    StoreU32(header, kInterlacingTag);
    StoreU32(header + 4, ++fFrameNumber);
    StoreU32(header + 8, fPayload);
    int16_t err = fLower->PutData(header, sizeof header);
    if (err == kStreamNoErr)
        err = fLower->PutData(fFrame.get(), FrameSize());
    // Without this, slots left unused in a short last frame would carry blocks of the frame
    // before.
    std::memset(fFrame.get(), 0, FrameSize());
    fPlaced = 0;
    fPayload = 0;
    return err;
}

int16_t VInterlacingStream::ReadFrame()
{
    uint8_t header[12];
    int16_t err = ReadFully(*fLower, header, sizeof header);
    if (err != kStreamNoErr)
        return err;
    // The tag is loaded as little-endian; finding it reversed means that this frame's payload
    // count must be read big-endian.
    const uint32_t tag = LoadU32(header, false);
    if (tag == ReverseTag(kInterlacingTag))
        fBigEndian = true;
    else if (tag == kInterlacingTag)
        fBigEndian = false;
    else
        return kArchiveErrDamaged;
    const uint32_t payload = LoadU32(header + 8, fBigEndian);
    if (payload > FrameSize())
        return kArchiveErrDamaged;
    err = ReadFully(*fLower, fFrame.get(), FrameSize());
    if (err != kStreamNoErr)
        return err;
    uint32_t left = payload;
    // Just the last block in use can be partial: a payload of 5000 takes 2048, 2048 and 904 bytes
    // from the slots of blocks 0, 1 and 2.
    for (uint32_t k = 0; left > 0 && k < Slots(); ++k) {
        const uint32_t take = left < kInterlacingBlockSize ? left : kInterlacingBlockSize;
        std::memcpy(fOrdered.get() + k * kInterlacingBlockSize,
            fFrame.get() + SlotOf(k, fStep) * kInterlacingBlockSize, take);
        left -= take;
    }
    fPayload = payload;
    fHandedOut = 0;
    return kStreamNoErr;
}

int16_t VInterlacingStream::DoGetData(void* buffer, uint32_t* count)
{
    if (fState == kWriting) {
        *count = 0;
        return kStreamErrOpenForWriting;
    }
    if (fState != kReading) {
        *count = 0;
        return kStreamErrNotOpen;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t wanted = *count;
    uint32_t done = 0;
    int16_t err = kStreamNoErr;
    while (done < wanted) {
        // Both counters are 0 after opening, so the first call loads a frame. A frame with no
        // payload leaves them equal, and the loop goes on to the next one.
        if (fHandedOut == fPayload) {
            err = ReadFrame();
            if (err != kStreamNoErr)
                break;
            continue;
        }
        const uint32_t left = fPayload - fHandedOut;
        const uint32_t take = left < wanted - done ? left : wanted - done;
        std::memcpy(out + done, fOrdered.get() + fHandedOut, take);
        fHandedOut += take;
        done += take;
    }
    *count = done;
    return err;
}
