// The journal of a pseudo resource file's updates (PseudoResJournal.h).
//
// An update's states, and what an opening finds after a stop in each:
//  1. Writes waiting in memory (Add): the data file and the journal are as
//     the last update left them; the journal is empty or holds that
//     update's writes, already in the file (applying them again changes
//     nothing).
//  2. The journal being written (Save): a cut or partial journal fails its
//     check and is ignored; the data file is untouched.
//  3. The journal whole on the disk, the data file being written: the
//     opening applies the journal (Recover), which gives the new contents.
//  4. The data file on the disk, the journal emptied (Finish): new contents.
#include "framework/files/PseudoResJournal.h"

#include "framework/files/CPseudoResFileInternal.h"
#include "platform/toolbox/TbFileReplace.h"
#include "platform/toolbox/TbFiles.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kJournalMagic[4] = { 'K', 'Q', 'P', 'J' };
constexpr uint32_t kJournalVersion = 1;
constexpr size_t kJournalHeaderSize = 16;   // magic, version, final length, count
constexpr size_t kJournalWriteHeaderSize = 8;
constexpr size_t kJournalSumSize = 4;

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

uint32_t U32At(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint32_t Fnv1a(const uint8_t* data, size_t size)
{
    uint32_t sum = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        sum ^= data[i];
        sum *= 16777619u;
    }
    return sum;
}

// Reads a journal's writes and the data file's length after them; false
// for anything but one whole journal.
bool ParseJournal(const std::vector<uint8_t>& bytes, std::vector<PseudoResJournal::Write>* writes,
    int32_t* finalLength)
{
    if (bytes.size() < kJournalHeaderSize + kJournalSumSize || std::memcmp(bytes.data(), kJournalMagic, 4) != 0)
        return false;
    const size_t end = bytes.size() - kJournalSumSize;
    if (Fnv1a(bytes.data(), end) != U32At(bytes.data() + end) || U32At(bytes.data() + 4) != kJournalVersion)
        return false;
    const uint32_t length = U32At(bytes.data() + 8);
    const uint32_t count = U32At(bytes.data() + 12);
    if (length > uint32_t(pseudo::kMaxDataSize))
        return false;
    size_t at = kJournalHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        if (end - at < kJournalWriteHeaderSize)
            return false;
        const uint32_t offset = U32At(bytes.data() + at);
        const uint32_t size = U32At(bytes.data() + at + 4);
        at += kJournalWriteHeaderSize;
        if (size > end - at || uint64_t(offset) + size > length)
            return false;
        writes->push_back({ int32_t(offset), std::vector<uint8_t>(bytes.begin() + ptrdiff_t(at),
                                                 bytes.begin() + ptrdiff_t(at + size)) });
        at += size;
    }
    if (at != end)
        return false;
    *finalLength = int32_t(length);
    return true;
}

// Writes the bytes at the offset of the data file, lengthening it with
// zeros up to the offset when it is shorter.
int16_t WriteInto(int16_t refNum, int32_t offset, const std::vector<uint8_t>& bytes)
{
    int32_t length = 0;
    OSErr err = TbGetEOF(refNum, &length);
    if (err == kTbNoErr && length < offset)
        err = TbSetEOF(refNum, offset);
    if (err == kTbNoErr)
        err = TbSetFPos(refNum, kTbFromStart, offset);
    size_t at = 0;
    while (err == kTbNoErr && at < bytes.size()) {
        int32_t count = int32_t(bytes.size() - at);
        err = TbFSWrite(refNum, &count, bytes.data() + at);
        if (err == kTbNoErr && count <= 0)
            err = kTbIOErr;
        at += size_t(count > 0 ? count : 0);
    }
    return err;
}

} // namespace

PseudoResJournal::PseudoResJournal(const std::string& dataPath) : fPath(dataPath + "-journal") {}

PseudoResJournal::~PseudoResJournal()
{
    if (fFile >= 0)
        // Nothing was written since the last flush.
        (void)TbNativeClose(fFile);
}

int32_t PseudoResJournal::OpenFile()
{
    if (fFile >= 0)
        return 0;
    int32_t err = TbNativeOpen(fPath.c_str(), kTbNativeReadWrite, &fFile);
    if (err != 0 && TbNativeIsNotFound(err)) {
        // Made empty through a rename that reaches the disk with its folder,
        // so that the journal's name is there whenever its contents are.
        err = TbNativeReplaceFile(fPath.c_str(), nullptr, 0);
        if (err == 0)
            err = TbNativeOpen(fPath.c_str(), kTbNativeReadWrite, &fFile);
    }
    if (err != 0)
        fFile = -1;
    return err;
}

int16_t PseudoResJournal::Recover(int16_t refNum)
{
    std::vector<uint8_t> bytes;
    if (TbNativeReadWholeFile(fPath.c_str(), int64_t(pseudo::kMaxDataSize) * 2, &bytes) != 0)
        return 0;   // no journal: the last update ended
    std::vector<Write> writes;
    int32_t finalLength = 0;
    if (!ParseJournal(bytes, &writes, &finalLength))
        return 0;   // empty, or cut before it was whole: the data file was not touched
    OSErr err = kTbNoErr;
    for (const Write& write : writes) {
        err = WriteInto(refNum, write.offset, write.bytes);
        if (err != kTbNoErr)
            return err;
    }
    int32_t length = 0;
    err = TbGetEOF(refNum, &length);
    if (err == kTbNoErr && length != finalLength)
        err = TbSetEOF(refNum, finalLength);
    if (err == kTbNoErr)
        err = TbFlushFile(refNum);
    if (err != kTbNoErr)
        return err;
    if (OpenFile() == 0)
        // An emptying that fails leaves the journal to be applied once more.
        (void)TbNativeSetSize(fFile, 0);
    return 0;
}

void PseudoResJournal::Add(int32_t offset, const void* data, int32_t count, int32_t baseLength)
{
    if (fWrites.empty())
        fBaseLength = baseLength;
    const auto* bytes = static_cast<const uint8_t*>(data);
    fWrites.push_back({ offset, std::vector<uint8_t>(bytes, bytes + count) });
}

void PseudoResJournal::Overlay(int32_t offset, void* buffer, int32_t count) const
{
    auto* out = static_cast<uint8_t*>(buffer);
    const int64_t end = int64_t(offset) + count;
    for (const Write& write : fWrites) {
        const int64_t from = std::max<int64_t>(offset, write.offset);
        const int64_t to = std::min<int64_t>(end, int64_t(write.offset) + int64_t(write.bytes.size()));
        if (from < to)
            std::memcpy(out + (from - offset), write.bytes.data() + (from - write.offset), size_t(to - from));
    }
}

int16_t PseudoResJournal::Save(int32_t finalLength)
{
    std::vector<uint8_t> bytes(kJournalMagic, kJournalMagic + 4);
    PutU32(bytes, kJournalVersion);
    PutU32(bytes, uint32_t(finalLength));
    PutU32(bytes, uint32_t(fWrites.size()));
    for (const Write& write : fWrites) {
        PutU32(bytes, uint32_t(write.offset));
        PutU32(bytes, uint32_t(write.bytes.size()));
        bytes.insert(bytes.end(), write.bytes.begin(), write.bytes.end());
    }
    PutU32(bytes, Fnv1a(bytes.data(), bytes.size()));
    int32_t err = OpenFile();
    if (err == 0)
        err = TbNativeSeek(fFile, 0, /*fromStart=*/true);
    size_t at = 0;
    while (err == 0 && at < bytes.size()) {
        int32_t written = 0;
        const int32_t chunk = int32_t(std::min<size_t>(bytes.size() - at, size_t(1) << 30));
        err = TbNativeWrite(fFile, bytes.data() + at, chunk, &written);
        if (err == 0 && written <= 0)
            return kTbIOErr;
        at += size_t(written > 0 ? written : 0);
    }
    if (err == 0)
        err = TbNativeSetSize(fFile, int64_t(bytes.size()));
    if (err == 0)
        err = TbNativeFlush(fFile);
    return err == 0 ? int16_t(kTbNoErr) : TbOSErrorToMacError(err);
}

void PseudoResJournal::Finish()
{
    fWrites.clear();
    if (fFile >= 0)
        // A journal left whole is applied once more at the next opening,
        // which changes nothing: the data file holds its writes already.
        (void)TbNativeSetSize(fFile, 0);
}

void PseudoResJournal::Remove()
{
    // A journal left behind, open or not, is empty: an opening ignores it.
    if (fFile >= 0)
        (void)TbNativeClose(fFile);
    fFile = -1;
    (void)TbNativeDelete(fPath.c_str());   // one left behind is empty too
}
