/*
 * Cuts a byte stream into digest-carrying blocks with a parity block per group, and uses that
 * parity on reading to rebuild a damaged block. Writing collects a payload in fGroup; WriteBlock
 * passes it through fBlock, folds it into fParity and sends it down, adding the parity when the
 * group is full. Reading loads a whole group into fGroup, lets VerifyGroup check or repair it in
 * place, and has DecodeGroup join the payloads in fDecoded for DoGetData. The number of blocks per
 * group is not stored in the stream, so reader and writer must be given the same one. fGroup and
 * fFill change meaning with the direction.
 */
#include "backup/VRedundancyStream.h"

#include "framework/core/VChecksumMD5.h"

#include <cstring>
#include <new>

// Reading checks every group before any of its bytes is handed out. A data
// block is sound when its tag is a block kind, its fill fits the payload
// and its digest matches. The groups and blocks stand at fixed places, so a
// damaged tag is damage like any other: it is repaired from the parity, not
// taken for a block without data (which would drop its bytes unseen). The
// parity is used only when its own digest holds, so that a repair never
// puts wrong bytes in place of a damaged block.

namespace {

bool IsBlockTag(uint32_t tag)
{
    // Either byte order of the tag is accepted, for both kinds of block.
    return tag == kSecuredBlockTag || tag == kSecuredOldBlockTag || tag == ReverseTag(kSecuredBlockTag)
        || tag == ReverseTag(kSecuredOldBlockTag);
}

bool IsOldKind(uint32_t tag)
{
    return tag == kSecuredOldBlockTag || tag == ReverseTag(kSecuredOldBlockTag);
}

// The payload bytes in use of a stored block, or -1 when the count does not
// fit (the counts are in this system's byte order whatever the tag's).
int32_t StoredFill(const uint8_t* block)
{
    // Going through a signed value lets one test reject both extremes: a stored u32 of 0xFFFFFFFF
    // becomes -1, and 2025 is over the limit of 2024.
    const uint32_t tag = LoadU32(block, false);
    int32_t fill = 0;
    if (IsOldKind(tag))
        fill = int16_t(uint16_t(block[6] | (block[7] << 8)));
    else
        fill = int32_t(LoadU32(block + 4, false));
    return fill < 0 || fill > int32_t(kSecuredPayloadSize) ? -1 : fill;
}

bool IsSound(const uint8_t* block)
{
    // The digest covers the payload and the count bytes but not the tag, so the tag needs its own
    // test.
    const uint32_t tag = LoadU32(block, false);
    if (!IsBlockTag(tag) || StoredFill(block) < 0)
        return false;
    uint8_t digest[kMD5DigestSize];
    VSecuredBlock::ComputeDigest(block, tag, digest);
    return VChecksumMD5::SameDigest(digest, block + 8 + kSecuredPayloadSize);
}

} // namespace

VRedundancyStream::VRedundancyStream(VStream* lower, uint32_t blocksPerGroup)
    : fLower(lower)
    , fBlocks(blocksPerGroup)
    , fBlock(kSecuredBlockSize)
    , fParity(kSecuredBlockSize)
{
}

int16_t VRedundancyStream::OpenWriting()
{
    if (fState != kClosed)
        return kStreamErrAlreadyOpen;
    if (fLower == nullptr)
        return kStreamErrNothing;
    fGroup.reset(new (std::nothrow) uint8_t[kSecuredPayloadSize]());
    // A group size of 0 must be refused: WriteBlock compares the size with a folded count that is
    // already at least 1, so such a group would never be completed.
    if (!fGroup || fBlock.Payload() == nullptr || fBlocks == 0 || fBlocks > kRedundancyMaxBlocks) {
        fGroup.reset();
        return kStreamErrMemory;
    }
    int16_t err = fLower->OpenWriting();
    if (err != kStreamNoErr) {
        fGroup.reset();
        return err;
    }
    fFill = 0;
    fParity.Clear();
    fState = kWriting;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

int16_t VRedundancyStream::OpenReading()
{
    if (fState != kClosed)
        return kStreamErrAlreadyOpen;
    if (fLower == nullptr)
        return kStreamErrNothing;
    if (fBlocks == 0 || fBlocks > kRedundancyMaxBlocks)
        return kStreamErrMemory;
    // One buffer takes the raw group with its tag and parity, the other the payloads alone, at
    // most 2024 bytes for each data block.
    fGroup.reset(new (std::nothrow) uint8_t[GroupSize()]());
    fDecoded.reset(new (std::nothrow) uint8_t[fBlocks * kSecuredPayloadSize]());
    if (!fGroup || !fDecoded) {
        fGroup.reset();
        fDecoded.reset();
        return kStreamErrMemory;
    }
    int16_t err = fLower->OpenReading();
    if (err != kStreamNoErr) {
        fGroup.reset();
        fDecoded.reset();
        return err;
    }
    fFill = 0;
    fHandedOut = 0;
    fRepaired = 0;
    fState = kReading;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

// --- writing ---

int16_t VRedundancyStream::WriteBlock(uint32_t fill)
{
    int16_t err = kStreamNoErr;
    // Nothing folded yet means that this block opens a group, so the group's tag goes out first.
    if (fParity.CountFolded() == 0) {
        uint8_t tag[4];
        StoreU32(tag, kRedundancyTag);
        err = fLower->PutData(tag, 4);
    }
    if (err != kStreamNoErr)
        return err;
    // fGroup still holds the previous block's bytes past fill. They are zeroed because the whole
    // payload is stored, digested and folded into the parity, whatever the fill.
    if (fill < kSecuredPayloadSize)
        std::memset(fGroup.get() + fill, 0, kSecuredPayloadSize - fill);
    // A fill of 0 makes FillFrom start a new block and offer its full room; the real fill is set
    // afterwards.
    fBlock.SetFill(0);
    (void)fBlock.FillFrom(fGroup.get(), kSecuredPayloadSize);   // an empty block takes all 2024 bytes
    fBlock.SetFill(fill);
    // Folding must come before WriteTo, which resets the block's fill to 0; in the other order the
    // parity would miss the fill.
    fParity.XorWith(fBlock);
    err = fBlock.WriteTo(*fLower);
    // Clearing the parity sets the folded count back to 0, which makes the next call start a new
    // group and ends the padding loop in CloseWriting.
    if (err == kStreamNoErr && fParity.CountFolded() == fBlocks) {
        err = fParity.WriteTo(*fLower);
        fParity.Clear();
    }
    return err;
}

int16_t VRedundancyStream::DoPutData(const void* data, uint32_t count)
{
    if (fState == kReading)
        return kStreamErrNotWriting;
    if (fState != kWriting)
        return kStreamErrNotOpen;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
        const uint32_t room = kSecuredPayloadSize - fFill;
        const uint32_t take = count < room ? count : room;
        std::memcpy(fGroup.get() + fFill, bytes, take);
        fFill += take;
        bytes += take;
        count -= take;
        if (fFill == kSecuredPayloadSize) {
            fFill = 0;
            int16_t err = WriteBlock(kSecuredPayloadSize);
            if (err != kStreamNoErr)
                return err;
        }
    }
    return kStreamNoErr;
}

int16_t VRedundancyStream::CloseWriting(bool)
{
    if (fState != kWriting)
        return fState == kReading ? kStreamErrNotWriting : kStreamErrNotOpen;
    int16_t result = GetError();
    if (result == kStreamNoErr) {
        // The last block, then empty ones until the group is whole.
        result = WriteBlock(fFill);
        // With 4 blocks per group and 5000 bytes, two full blocks have gone out and 952 bytes
        // remain. Closing writes those, then one empty block, and the parity follows. If the data
        // ended exactly on a group's end, a whole group of empty blocks is written.
        while (result == kStreamNoErr && fParity.CountFolded() != 0)
            result = WriteBlock(0);
    }
    fGroup.reset();
    fState = kClosed;
    if (result == kStreamNoErr)
        result = fLower->CloseWriting(/*setSize=*/true);
    else
        (void)fLower->CloseWriting(/*setSize=*/true);
    SetError(kStreamErrNotOpen);
    return result;
}

// --- reading ---

int16_t VRedundancyStream::CloseReading()
{
    if (fState == kWriting)
        return kStreamErrOpenForWriting;
    if (fState == kClosed)
        return kStreamErrNotOpen;
    const int16_t result = GetError();
    fGroup.reset();
    fDecoded.reset();
    fState = kClosed;
    int16_t err = fLower->CloseReading();
    SetError(kStreamErrNotOpen);
    return result != kStreamNoErr ? result : err;
}

int16_t VRedundancyStream::VerifyGroup()
{
    uint8_t* blocks = fGroup.get() + 4;
    int32_t damaged = -1;
    for (uint32_t i = 0; i < fBlocks; ++i) {
        if (IsSound(blocks + i * kSecuredBlockSize))
            continue;
        // One parity block can stand in for a single missing block, so a second damaged one ends
        // the attempt.
        if (damaged >= 0)
            return kArchiveErrDamaged;
        damaged = int32_t(i);
    }
    // With the data blocks sound the parity is not examined, so damage to the parity alone does
    // not stop the reader.
    if (damaged < 0)
        return kStreamNoErr;
    const uint8_t* parity = blocks + fBlocks * kSecuredBlockSize;
    if (!IsSound(parity))
        return kArchiveErrDamaged;
    uint8_t* target = blocks + uint32_t(damaged) * kSecuredBlockSize;
    // XORing the parity with the other blocks leaves the missing one, over bytes 4 to 2031 (fill
    // and payload). For fills 2024, 952 and 0 the parity's fill is 1104; if the second block is
    // lost, 1104 ^ 2024 ^ 0 gives 952 again.
    std::memcpy(target + 4, parity + 4, 4 + kSecuredPayloadSize);
    for (uint32_t i = 0; i < fBlocks; ++i) {
        if (int32_t(i) == damaged)
            continue;
        const uint8_t* other = blocks + i * kSecuredBlockSize;
        for (uint32_t k = 4; k < 8 + kSecuredPayloadSize; ++k)
            target[k] ^= other[k];
    }
    // Tag and digest lie outside the XOR and are made anew. The fill is tested first because
    // DecodeGroup copies that many bytes.
    StoreU32(target, kSecuredBlockTag);
    if (StoredFill(target) < 0)
        return kArchiveErrDamaged;
    VSecuredBlock::ComputeDigest(target, kSecuredBlockTag, target + 8 + kSecuredPayloadSize);
    ++fRepaired;
    return kStreamNoErr;
}

void VRedundancyStream::DecodeGroup()
{
    const uint8_t* blocks = fGroup.get() + 4;
    fFill = 0;
    fHandedOut = 0;
    for (uint32_t i = 0; i < fBlocks; ++i) {
        const uint8_t* block = blocks + i * kSecuredBlockSize;
        const int32_t fill = StoredFill(block);
        // Empty blocks add nothing, so the payloads of the group end up side by side in fDecoded.
        if (fill <= 0)
            continue;
        std::memcpy(fDecoded.get() + fFill, block + 8, size_t(fill));
        fFill += uint32_t(fill);
    }
}

int16_t VRedundancyStream::DoGetData(void* buffer, uint32_t* count)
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
        // Equal counters mean that the decoded bytes are used up, as they are right after opening.
        // A group of empty blocks leaves both at 0, so the loop reads on until data or an error
        // comes. Bytes copied before an error are still reported in count.
        if (fHandedOut == fFill) {
            err = ReadFully(*fLower, fGroup.get(), GroupSize());
            if (err == kStreamNoErr)
                err = VerifyGroup();
            if (err != kStreamNoErr)
                break;
            DecodeGroup();
            continue;
        }
        const uint32_t left = fFill - fHandedOut;
        const uint32_t take = left < wanted - done ? left : wanted - done;
        std::memcpy(out + done, fDecoded.get() + fHandedOut, take);
        fHandedOut += take;
        done += take;
    }
    *count = done;
    return err;
}
