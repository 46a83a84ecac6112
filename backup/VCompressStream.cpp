/*
 * Compresses a byte stream into separately checked blocks on the way to a lower stream and expands
 * them on the way back. An object works in one direction at a time, guarded by fState, and both
 * directions share two buffers: fBlock for plain bytes and fStored for the bytes of the lower
 * stream's form. fFill counts the plain bytes in the block, fHandedOut those the reader has taken.
 * A block with fewer plain bytes than kCompressBlockSize marks the end, so a reader finds the end
 * only if the writer's final flush has run.
 */
#include "backup/VCompressStream.h"

#include "framework/core/VChecksumMD5.h"
#include "framework/util/BlobCodecs.h"

#include <cstring>
#include <new>

// Writing: DoPutData fills the block buffer and writes every full block;
// CloseWriting writes the last one. Reading: DoGetData hands out what is
// left of the current block, then reads and checks the next. CloseReading
// reads on to the stream's last block, so that the lower stream stands
// behind this layer's bytes whatever the reader took (a catalogue whose
// content ends on a block boundary still has its empty last block to pass).

namespace {

constexpr int32_t kLz3aMethod = 1;
// The LZ3a compressor's first byte when it kept the bytes as they are.
constexpr uint8_t kLz3aCopied = 1;

} // namespace

// Gives the coded length, or 0 when the block is better stored as it is; 0 is no error to
// FlushBlock. The result must be shorter than the source, so 1000 bytes coded to 1000 give 0, and
// out must have room for kCompressStoredSize bytes. Any method other than 1 uses LH.
int32_t CompressArchiveBlock(int32_t method, const uint8_t* source, int32_t length, uint8_t* out)
{
    BlobBytes coded;
    const int32_t size = method == kLz3aMethod ? Lz3aCompressMemory(source, length, coded)
                                               : LhCompressMemory(source, length, coded);
    if (size <= 0 || size >= length || size_t(size) > kCompressStoredSize || coded.size() != size_t(size))
        return 0;
    if (method == kLz3aMethod && coded[0] == kLz3aCopied)
        return 0;
    std::memcpy(out, coded.data(), size_t(size));
    return size;
}

// Gives expected on success and 0 on failure. ReadBlock calls it only when stored is below plain,
// so expected is at least 1 there and 0 clearly means failure.
int32_t ExpandArchiveBlock(int32_t method, const uint8_t* source, int32_t length, uint8_t* out, int32_t expected)
{
    BlobBytes plain;
    const int32_t size = method == kLz3aMethod ? Lz3aExpandMemory(source, length, expected, plain)
                                               : LhExpandMemory(source, length, expected, plain);
    if (size != expected || plain.size() != size_t(expected))
        return 0;
    if (expected > 0)
        std::memcpy(out, plain.data(), size_t(expected));
    return expected;
}

VCompressStream::VCompressStream(VStream* lower, int32_t method)
    : fLower(lower)
    , fMethod(method)
{
}

VCompressStream::~VCompressStream()
{
    // A stream dropped while writing still sends its last block, so the lower stream must outlive
    // it. The error is lost and the lower stream is not closed here; CloseWriting does both.
    if (fState == kWriting)
        (void)FlushBlock(/*final=*/true);
}

bool VCompressStream::Allocate()
{
    // The nothrow form gives null instead of an exception, which the callers turn into
    // kStreamErrMemory. Either both buffers exist or neither does, and the counters restart so
    // that a closed stream can be opened again.
    fBlock.reset(new (std::nothrow) uint8_t[kCompressBlockSize]());
    fStored.reset(new (std::nothrow) uint8_t[kCompressStoredSize]());
    if (!fBlock || !fStored) {
        Free();
        return false;
    }
    fFill = 0;
    fHandedOut = 0;
    fSawFinal = false;
    return true;
}

void VCompressStream::Free()
{
    fBlock.reset();
    fStored.reset();
}

int16_t VCompressStream::OpenWriting()
{
    if (fState != kClosed)
        return kStreamErrAlreadyOpen;
    if (fLower == nullptr)
        return kStreamErrNothing;
    // The buffers come before the lower stream, so a lack of memory leaves that one unopened; if
    // it refuses to open, they are freed and the state stays closed.
    if (!Allocate())
        return kStreamErrMemory;
    int16_t err = fLower->OpenWriting();
    if (err != kStreamNoErr) {
        Free();
        return err;
    }
    fState = kWriting;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

int16_t VCompressStream::OpenReading()
{
    if (fState != kClosed)
        return kStreamErrAlreadyOpen;
    if (fLower == nullptr)
        return kStreamErrNothing;
    if (!Allocate())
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

int16_t VCompressStream::CloseWriting(bool)
{
    if (fState == kReading)
        return kStreamErrNotWriting;
    if (fState == kClosed)
        return kStreamErrNotOpen;
    int16_t result = GetError();
    // DoPutData sends a full block at once, so what is left here is always short, possibly empty,
    // and serves as the end mark: data of exactly two blocks is followed by an empty third. The
    // flush, the freeing and the lower close all run after an earlier error too, and the first
    // error is the one returned.
    int16_t err = FlushBlock(/*final=*/true);
    if (result == kStreamNoErr)
        result = err;
    Free();
    fState = kClosed;
    err = fLower->CloseWriting(/*setSize=*/true);
    if (result == kStreamNoErr)
        result = err;
    SetError(kStreamErrNotOpen);
    return result;
}

int16_t VCompressStream::CloseReading()
{
    if (fState == kWriting)
        return kStreamErrOpenForWriting;
    if (fState == kClosed)
        return kStreamErrNotOpen;
    int16_t result = GetError();
    // The blocks passed over are checked like the others, so damage in a part the caller never
    // read still shows in the result. An earlier error stops this reading, but the lower stream is
    // closed all the same.
    while (result == kStreamNoErr && !fSawFinal)
        result = ReadBlock();
    Free();
    fState = kClosed;
    int16_t err = fLower->CloseReading();
    if (result == kStreamNoErr)
        result = err;
    SetError(kStreamErrNotOpen);
    return result;
}

int16_t VCompressStream::DoPutData(const void* data, uint32_t count)
{
    if (fState == kReading)
        return kStreamErrNotWriting;
    if (fState != kWriting || !fBlock)
        return kStreamErrNotOpen;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
        const uint32_t room = kCompressBlockSize - fFill;
        const uint32_t take = count < room ? count : room;
        std::memcpy(fBlock.get() + fFill, bytes, take);
        fFill += take;
        bytes += take;
        count -= take;
        // Flushing as soon as the block is full keeps fFill below kCompressBlockSize between
        // calls. On an error the rest of the caller's data is not taken.
        if (fFill == kCompressBlockSize) {
            int16_t err = FlushBlock(/*final=*/false);
            if (err != kStreamNoErr)
                return err;
        }
    }
    return kStreamNoErr;
}

// The header holds the tag, method, stored length and plain length at offsets 0, 4, 8 and 12, then
// the digest of the plain bytes at 16 and of the stored bytes at 32. Without final, a block that
// is not full is left alone.
int16_t VCompressStream::FlushBlock(bool final)
{
    if (!fBlock || (!final && fFill < kCompressBlockSize))
        return kStreamNoErr;
    const uint32_t plainLength = fFill;
    uint8_t header[kCompressHeaderSize];
    VChecksumMD5 md5;
    md5.Digest(fBlock.get(), plainLength, header + 16);
    const int32_t coded = plainLength == 0 ? 0
        : CompressArchiveBlock(fMethod, fBlock.get(), int32_t(plainLength), fStored.get());
    StoreU32(header, kCompressTag);
    StoreU32(header + 4, uint32_t(fMethod));
    const uint8_t* body = fBlock.get();
    uint32_t stored = plainLength;
    // When coding gained nothing, the plain bytes go out themselves: equal lengths are what tells
    // ReadBlock not to expand, and one digest serves both places.
    if (coded > 0 && uint32_t(coded) < plainLength) {
        stored = uint32_t(coded);
        body = fStored.get();
        md5.Digest(body, stored, header + 32);
    } else {
        std::memcpy(header + 32, header + 16, kMD5DigestSize);
    }
    StoreU32(header + 8, stored);
    StoreU32(header + 12, plainLength);
    int16_t err = fLower->PutData(header, kCompressHeaderSize);
    if (err == kStreamNoErr && stored > 0)
        err = fLower->PutData(body, stored);
    // The block is given up even when writing failed, so a later flush does not send it again.
    fFill = 0;
    return err;
}

int16_t VCompressStream::ReadBlock()
{
    uint8_t header[kCompressHeaderSize];
    int16_t err = ReadFully(*fLower, header, kCompressHeaderSize);
    if (err != kStreamNoErr)
        return err;
    const uint32_t tag = LoadU32(header, false);
    bool big = false;
    // A tag in reversed byte order means the header's numbers are in the other order too, so they
    // are loaded with big set. Digests and data are plain bytes and need no swapping.
    if (tag == ReverseTag(kCompressTag))
        big = true;
    else if (tag != kCompressTag)
        return kArchiveErrDamaged;
    const int32_t method = int32_t(LoadU32(header + 4, big));
    const uint32_t stored = LoadU32(header + 8, big);
    const uint32_t plain = LoadU32(header + 12, big);
    // The lengths come from the stream, and this must precede the reads below: it keeps both
    // within the allocated buffers and refuses a stored form longer than the plain one.
    if (plain > kCompressBlockSize || stored > kCompressStoredSize || (stored != plain && stored > plain))
        return kArchiveErrDamaged;
    err = ReadFully(*fLower, fStored.get(), stored);
    if (err != kStreamNoErr)
        return err;
    VChecksumMD5 md5;
    uint8_t digest[kMD5DigestSize];
    if (stored == plain) {
        // Stored as it is, with the plain digest twice: checked too, so that
        // damage is found without a redundancy layer.
        md5.Digest(fStored.get(), plain, digest);
        if (!VChecksumMD5::SameDigest(digest, header + 16))
            return kArchiveErrDamaged;
        if (plain > 0)
            std::memcpy(fBlock.get(), fStored.get(), plain);
    } else {
        // The coded bytes are checked before they reach the expander; the plain digest afterwards
        // checks what the expander made of them.
        md5.Digest(fStored.get(), stored, digest);
        if (!VChecksumMD5::SameDigest(digest, header + 32))
            return kArchiveErrDamaged;
        if (ExpandArchiveBlock(method, fStored.get(), int32_t(stored), fBlock.get(), int32_t(plain)) != int32_t(plain))
            return kArchiveErrDamaged;
        md5.Digest(fBlock.get(), plain, digest);
        if (!VChecksumMD5::SameDigest(digest, header + 16))
            return kArchiveErrDamaged;
    }
    // The counters change only once the block has passed its checks. The method comes from each
    // block, so the constructor's choice does not matter for reading.
    fMethod = method;
    fFill = plain;
    fHandedOut = 0;
    if (plain < kCompressBlockSize)
        fSawFinal = true;
    return kStreamNoErr;
}

int16_t VCompressStream::DoGetData(void* buffer, uint32_t* count)
{
    if (fState == kWriting) {
        *count = 0;
        return kStreamErrOpenForWriting;
    }
    if (fState != kReading || !fBlock) {
        *count = 0;
        return kStreamErrNotOpen;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t wanted = *count;
    uint32_t done = 0;
    int16_t err = kStreamNoErr;
    while (done < wanted) {
        // Both are 0 after opening, so the first request reads a block. With 10 bytes left and 25
        // wanted, 10 are copied, the next block is read and 15 come from it.
        if (fHandedOut == fFill) {
            // Past the last block nothing follows in this layer.
            if (fSawFinal) {
                err = kStreamErrEnd;
                break;
            }
            err = ReadBlock();
            if (err != kStreamNoErr)
                break;
            // Goes back to the test above because the new block may be the empty last one, which
            // has nothing to copy and must end in kStreamErrEnd.
            continue;
        }
        const uint32_t left = fFill - fHandedOut;
        const uint32_t take = left < wanted - done ? left : wanted - done;
        std::memcpy(out + done, fBlock.get() + fHandedOut, take);
        fHandedOut += take;
        done += take;
    }
    *count = done;
    // On an error or the end, count still tells how many bytes were delivered before it, so a
    // short read keeps its data.
    return err;
}
