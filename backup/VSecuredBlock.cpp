/*
 * Builds the 2048-byte blocks of the redundancy layer and keeps the running XOR that becomes a
 * group's parity. A data block is filled by FillFrom and sent by WriteTo, while the checksum block
 * takes in data blocks through XorWith before its own WriteTo. Both send through the shared
 * WriteBlock, so parity and data have the same layout. A data block must be folded before it is
 * written, because writing resets its fill.
 */
#include "backup/VSecuredBlock.h"

#include "backup/ArchiveFormat.h"

#include "framework/core/VChecksumMD5.h"
#include "framework/core/VStream.h"

#include <cstring>
#include <new>

namespace {

int16_t WriteBlock(VStream& target, const uint8_t* payload, uint32_t capacity, uint32_t fill)
{
    // The payload buffers are allocated without throwing, so a failed allocation shows up here.
    // The capacity must match because the copy below has a fixed length.
    if (payload == nullptr || capacity != kSecuredPayloadSize)
        return kStreamErrMemory;
    uint8_t block[kSecuredBlockSize];
    StoreU32(block, kSecuredBlockTag);
    StoreU32(block + 4, fill);
    std::memcpy(block + 8, payload, kSecuredPayloadSize);
    // The digest reads the count from the block, so the fill must already be stored.
    VSecuredBlock::ComputeDigest(block, kSecuredBlockTag, block + 8 + kSecuredPayloadSize);
    return target.PutData(block, kSecuredBlockSize);
}

} // namespace

VSecuredBlock::VSecuredBlock(uint32_t size)
    : fCapacity(size > 24 ? size - 24 : 0)
{
    // A size of 24 or less leaves no capacity and no buffer, and the subtraction cannot wrap.
    if (fCapacity > 0)
        fPayload.reset(new (std::nothrow) uint8_t[fCapacity]());
}

uint32_t VSecuredBlock::FillFrom(const uint8_t* bytes, uint32_t count)
{
    if (!fPayload)
        return 0;
    // A fill of 0 is what marks a new block; later calls append behind the bytes already there.
    if (fFill == 0) {
        ++fCounter;
        ClearPayload();
    }
    const uint32_t room = fCapacity - fFill;
    const uint32_t take = count < room ? count : room;
    std::memcpy(fPayload.get() + fFill, bytes, take);
    fFill += take;
    return take;
}

int16_t VSecuredBlock::WriteTo(VStream& target)
{
    if (fCapacity == 0)
        return -1;
    int16_t err = WriteBlock(target, fPayload.get(), fCapacity, fFill);
    fFill = 0;
    return err;
}

void VSecuredBlock::ComputeDigest(const uint8_t* block, uint32_t tag, uint8_t* out)
{
    VChecksumMD5 md5;
    // Both kinds digest the four bytes of their counts as they are stored
    // (little-endian): the u32 fill of 'SCB2', the u16 counter and u16 fill
    // of 'SCBK'.
    (void)tag;
    md5.Update(block + 8, kSecuredPayloadSize);
    md5.Update(block + 4, 4);
    md5.Final(out);
}

void VSecuredBlock::ClearPayload()
{
    if (fPayload)
        std::memset(fPayload.get(), 0, fCapacity);
}

VSecuredChecksumBlock::VSecuredChecksumBlock(uint32_t size)
    : fCapacity(size > 24 ? size - 24 : 0)
{
    if (fCapacity > 0)
        fPayload.reset(new (std::nothrow) uint8_t[fCapacity]());
}

void VSecuredChecksumBlock::XorWith(VSecuredBlock& block)
{
    ++fFolded;
    fFill ^= block.Fill();
    if (!fPayload || block.Payload() == nullptr)
        return;
    const uint32_t count = fCapacity < block.Capacity() ? fCapacity : block.Capacity();
    for (uint32_t i = 0; i < count; ++i)
        fPayload[i] ^= block.Payload()[i];
}

int16_t VSecuredChecksumBlock::WriteTo(VStream& target)
{
    // The parity is left as it is after writing; the caller must call Clear before the next group.
    return WriteBlock(target, fPayload.get(), fCapacity, fFill);
}

void VSecuredChecksumBlock::Clear()
{
    fFolded = 0;
    fFill = 0;
    if (fPayload)
        std::memset(fPayload.get(), 0, fCapacity);
}
