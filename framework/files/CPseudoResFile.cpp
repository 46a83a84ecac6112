// A pseudo resource file: opening with crash detection and a consistency
// check, creating, reading and writing resource data, updating and closing.
//
// File states:
//  1. Constructed: not open (file reference 0), no map.
//  2. Open (Open or Create): the map in memory; for a writable file the
//     header's open bit is set on disk (by Open, or by the first UpdateFile
//     of a new file).
//  3. Closed (Close): changes written when asked; the open bit is cleared
//     only when nothing asked for was left unwritten, so that a file whose
//     last update failed is treated as unclosed at its next opening; the
//     object is deleted.
// A file found with its open bit set was not closed properly: it opens only
// when the caller accepts that, and only when its map and space agree.
// A resource that needs other blocks is given its new space before its old
// space is freed, so that the data a map on disk names is never overwritten
// by a later version; an update writes the data, then the map, then the
// bitmaps, so a writer killed in between leaves either the old map with its
// data whole or a map naming space not yet marked, which the check refuses.
// Data replaced within the same blocks is written in place.
// A file given a journal (UseJournal: the server's files) is safe against a
// stop at any moment: its writes wait in memory and each update commits
// them whole through the journal (PseudoResJournal.h), so the file opens
// with the old contents or the new ones.
// The map's type and entry counts are signed 16 bits, and every loop over
// them counts in 16 bits: a map holds at most 32,766 types and 32,766
// entries of a type. An entry that would pass that is refused with
// kPseudoErrMapFull before anything is written; a map read with more is
// refused as damaged.
#include "framework/files/CPseudoResFile.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/core/StringLists.h"
#include "framework/core/VArrayKinds.h"
#include "framework/files/CPseudoResFileInternal.h"
#include "framework/files/FileHelpers.h"
#include "framework/files/PseudoResHooks.h"
#include "framework/files/PseudoResJournal.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/PseudoScrambler.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/files/StructureResourceConversion.h"
#include "framework/files/VFile.h"
#include "framework/util/AlertHooks.h"
#include "platform/toolbox/CodeLookupChanges.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbRandom.h"

#include <algorithm>
#include <cstring>

using namespace pseudo;

namespace {

constexpr uint32_t kReadOnlyMarkType = FourCC("RWDB");
constexpr int16_t kReadOnlyMarkID = -2;
constexpr int16_t kReadOnlyQuestionList = 1017;
constexpr int16_t kReadOnlyQuestionItem = 39;
constexpr int32_t kLengthenBlock = 512;

int16_t sNextRefNum = 1;

int16_t TakeRefNum()
{
    if (sNextRefNum <= 0)
        sNextRefNum = 1;
    return sNextRefNum++;
}

bool InSignatureRange(uint32_t signature)
{
    return signature >= kPseudoSignatureFirst && signature <= kPseudoSignatureLast;
}

// Whether the map's counts (types, and entries of a type) leave room for
// one more entry of the type.
bool RoomForEntry(CPseudoResFile& file, uint32_t type)
{
    int16_t typeIndex = file.TypeIndex(type);
    if (typeIndex == 0)
        return file.CountTypes() < kMaxMapCount;
    return file.CountEntriesAt(typeIndex) < kMaxMapCount;
}

} // namespace

bool IsSecretResourceType(uint32_t type)
{
    return type == FourCC("PAKQ") || type == FourCC("PKEY");
}

// --- construction ---

namespace {
uint64_t sPseudoResChanges = 1;
} // namespace

uint64_t PseudoResChangeCount()
{
    return sPseudoResChanges;
}

PseudoResChangeNote::PseudoResChangeNote()
{
    ++sPseudoResChanges;
    NoteCodeLookupChange();
}

PseudoResChangeNote::~PseudoResChangeNote()
{
    ++sPseudoResChanges;
    NoteCodeLookupChange();
}

CPseudoResFile::CPseudoResFile(const TbFSSpec& spec, bool readOnly)
    : fRefNum(TakeRefNum())
    , fSpec(spec)
    , fReadOnly(readOnly)
    , fIndex(std::make_unique<MapIndex>())
{
    AllPseudoResFiles()->AddPtr(this);
}

CPseudoResFile::~CPseudoResFile()
{
    PseudoResChangeNote changing;
    if (gPseudoResManager != nullptr)
        gPseudoResManager->RemoveFile(this);
    CloseDataFile();
    ReleaseSpaceTables();
    ReleaseMap();
    Unregister();
    // The cache and companion files go with their owner (after it left the
    // list, as when they were closed by it).
    fCacheFile.reset();
    fCompanion.reset();
}

void CPseudoResFile::Unregister()
{
    VPtrArray* all = AllPseudoResFiles();
    for (int32_t i = all->GetCount() - 1; i >= 0; --i)
        if (all->PtrAt(i) == this)
            all->DeleteAt(i);
}

void CPseudoResFile::SetCacheFile(std::unique_ptr<CPseudoResFile> cache)
{
    fCacheFile = std::move(cache);
}

void CPseudoResFile::SetCompanion(std::unique_ptr<CPseudoResFile> companion)
{
    fCompanion = std::move(companion);
}

void CPseudoResFile::SetKeyProvider(PseudoKeyFunction function, void* provider)
{
    fKeyFunction = function;
    fKeyProvider = provider;
}

void CPseudoResFile::SetIsCacheFile(bool isCache)
{
    fIsCacheFile = isCache;
    if (!isCache)
        return;
    // A cache must not keep secrets: drop them and overwrite their data.
    for (int16_t t = fTypeCount; t >= 1; --t) {
        if (!IsSecretResourceType(TypeAt(t)))
            continue;
        while (CountEntriesAt(t) > 0) {
            PseudoResEntry* entry = EntryAt(t, 1);
            if (fLocal && !fReadOnly && entry->size > 0) {
                Handle zeros = TbNewHandleClear(entry->size);
                if (zeros != nullptr) {
                    // Clearing freed bytes is a courtesy; the entry is gone either way.
                    (void)WriteAt(entry->offset, *zeros, entry->size);
                    TbDisposeHandle(zeros);
                }
            }
            if (!DropEntry(TypeAt(t), entry->id))
                break;
        }
    }
}

// --- the data file ---

void CPseudoResFile::CloseDataFile()
{
    if (fLocal && fFileRef != 0)
        // The file is forgotten either way; writes were checked when made.
        (void)TbFSClose(fFileRef);
    if (fLocal)
        fFileRef = 0;
}

int16_t CPseudoResFile::FileLength(int32_t* length)
{
    return GetFileLength(fFileRef, length);
}

int16_t CPseudoResFile::SetPosition(int32_t offset)
{
    OSErr err = TbSetFPos(fFileRef, kTbFromStart, offset);
    if (err != kTbEofErr || int64_t(offset) >= int64_t(fDataSize) + kLengthenBlock)
        return err;
    int32_t length = 0;
    OSErr lengthErr = FileLength(&length);
    if (lengthErr != kTbNoErr)
        return lengthErr;
    if (length >= offset)
        return err;
    // Lengthen the file with zero blocks up to the offset.
    OSErr first = TbSetFPos(fFileRef, kTbFromEnd, 0);
    static const char kZeros[kLengthenBlock] = {};
    int32_t blocks = int32_t((int64_t(offset) - length + kLengthenBlock - 1) / kLengthenBlock);
    for (int32_t i = 0; i < blocks && first == kTbNoErr; ++i) {
        int32_t count = kLengthenBlock;
        first = WriteFileRetry(kZeros, &count, fFileRef);
    }
    if (first == kTbNoErr)
        first = TbSetFPos(fFileRef, kTbFromStart, offset);
    if (first == kTbNoErr) {
        int32_t newLength = 0;
        if (FileLength(&newLength) == kTbNoErr && newLength > fFileLength)
            fFileLength = newLength;
    }
    return first;
}

int16_t CPseudoResFile::ReadAt(int32_t offset, void* buffer, int32_t count)
{
    if (count == 0)
        return 0;
    if (offset < 0 || count < 0)
        return kTbParamErr;
    if (fJournal != nullptr && fJournal->HasPending())
        return ReadWithWaitingWrites(offset, buffer, count);
    OSErr err = TbSetFPos(fFileRef, kTbFromStart, offset);
    if (err == kTbNoErr)
        err = ReadFileRetry(buffer, &count, fFileRef);
    return err;
}

// The file as it is with the writes waiting laid over it: bytes past its
// end (up to the length the writes give it) read as the zeros that
// lengthening writes there.
int16_t CPseudoResFile::ReadWithWaitingWrites(int32_t offset, void* buffer, int32_t count)
{
    std::memset(buffer, 0, size_t(count));
    const int64_t stored = std::min<int64_t>(int64_t(fJournal->BaseLength()) - offset, count);
    OSErr err = kTbNoErr;
    if (stored > 0) {
        int32_t read = int32_t(stored);
        err = TbSetFPos(fFileRef, kTbFromStart, offset);
        if (err == kTbNoErr)
            err = ReadFileRetry(buffer, &read, fFileRef);
    }
    fJournal->Overlay(offset, buffer, count);
    if (err == kTbNoErr && int64_t(offset) + count > fFileLength)
        err = kTbEofErr;
    return err;
}

int16_t CPseudoResFile::WriteAt(int32_t offset, const void* buffer, int32_t count)
{
    if (count == 0)
        return 0;
    if (offset < 0 || count < 0)
        return kTbParamErr;
    if (fReadOnly)
        return kTbWritePermErr;
    if (fJournal == nullptr)
        return WriteDirect(offset, buffer, count);
    // The write waits, and the file's length grows as SetPosition and the
    // write would make it grow: refused where they would refuse.
    int64_t length = fFileLength;
    if (offset > length) {
        if (int64_t(offset) >= int64_t(fDataSize) + kLengthenBlock)
            return kTbEofErr;
        length += (int64_t(offset) - length + kLengthenBlock - 1) / kLengthenBlock * kLengthenBlock;
    }
    fJournal->Add(offset, buffer, count, fFileLength);
    fFileLength = int32_t(std::max<int64_t>(length, int64_t(offset) + count));
    return 0;
}

int16_t CPseudoResFile::CommitWrites()
{
    if (fJournal == nullptr || !fJournal->HasPending())
        return 0;
    int16_t err = fJournal->Save(fFileLength);
    if (err != 0)
        return err;   // the file is untouched; the writes wait for the next update
    // The writes go to the file as they would have without a journal, from
    // the length it had before them.
    const int32_t length = fFileLength;
    fFileLength = fJournal->BaseLength();
    for (const PseudoResJournal::Write& write : fJournal->Writes()) {
        err = WriteDirect(write.offset, write.bytes.data(), int32_t(write.bytes.size()));
        if (err != 0)
            break;
    }
    if (err == 0)
        err = TbFlushFile(fFileRef);
    if (err != 0) {
        // The journal stays whole: the next opening applies it again.
        fFileLength = std::max(fFileLength, length);
        return err;
    }
    fJournal->Finish();
    return 0;
}

void CPseudoResFile::UseJournal()
{
    char path[1024];
    if (TbFSSpecToNativePath(&fSpec, path, int32_t(sizeof path)) == kTbNoErr)
        fJournal = std::make_unique<PseudoResJournal>(path);
}

int16_t CPseudoResFile::WriteDirect(int32_t offset, const void* buffer, int32_t count)
{
    OSErr err = SetPosition(offset);
    if (err == kTbNoErr)
        err = WriteFileRetry(buffer, &count, fFileRef);
    if (err == kTbNoErr && int64_t(offset) + count > fFileLength)
        fFileLength = offset + count;
    return err;
}

// --- header ---

bool CPseudoResFile::ReadHeader(int32_t openTime)
{
    uint8_t header[kPseudoHeaderSize];
    if (fFileLength < kPseudoHeaderSize || ReadAt(0, header, kPseudoHeaderSize) != 0)
        return SetPseudoResError(kPseudoErrBadFile);
    uint32_t signature = Get32(header, true);
    fHostOrder = InSignatureRange(signature);
    if (!fHostOrder) {
        signature = SwapBytes32(signature);
        if (!InSignatureRange(signature))
            return SetPseudoResError(kPseudoErrBadFile);
    }
    fSignature = signature;
    fDataSize = int32_t(Get32(header + 4, fHostOrder));
    fMapOffset = int32_t(Get32(header + 8, fHostOrder));
    fUnitTableOffset = int32_t(Get32(header + 12, fHostOrder));
    fMapSize = int32_t(Get32(header + 16, fHostOrder));
    int32_t flags = Get32(header + 24, fHostOrder) == kPseudoMagic ? int32_t(Get32(header + 20, fHostOrder)) : 0;
    fFoundOpen = (flags & kPseudoFlagOpen) != 0;
    (void)openTime;
    // The used space covers at least the header block and never more than
    // this layer lets a file grow to.
    if (fDataSize < kPseudoBlockSize || fDataSize > kMaxDataSize)
        return SetPseudoResError(kPseudoErrMap);
    return true;
}

int16_t CPseudoResFile::WriteHeader(bool openBit)
{
    uint8_t header[kPseudoHeaderSize] = {};
    Put32(header, fSignature, fHostOrder);
    Put32(header + 4, uint32_t(fDataSize), fHostOrder);
    Put32(header + 8, uint32_t(fMapOffset), fHostOrder);
    Put32(header + 12, uint32_t(fUnitTableOffset), fHostOrder);
    Put32(header + 16, uint32_t(fMapSize), fHostOrder);
    Put32(header + 20, openBit ? uint32_t(kPseudoFlagOpen) : 0u, fHostOrder);
    Put32(header + 24, kPseudoMagic, fHostOrder);
    return WriteAt(0, header, kPseudoHeaderSize);
}

bool CPseudoResFile::SetFileSignature(uint32_t signature)
{
    if (!InSignatureRange(signature))
        return SetPseudoResError(kPseudoErrBadFile);
    fSignature = signature;
    if (fReadOnly || !fLocal || fFileRef == 0)
        return SetPseudoResError(kPseudoErrNone);
    uint8_t bytes[4];
    Put32(bytes, signature, fHostOrder);
    int16_t err = WriteAt(0, bytes, 4);
    if (err == 0)
        err = CommitWrites();
    return SetPseudoResError(err);
}

// --- opening, creating ---

bool CPseudoResFile::Open(bool acceptUnclosed)
{
    PseudoResChangeNote changing;
    int32_t openTime = int32_t(PseudoClockSeconds());
    bool readOnlyAccess = fReadOnly || FileIsNotWritable(&fSpec, /*addExtension=*/false);
    int16_t ref = 0;
    OSErr err = TbOpenDataFork(&fSpec, readOnlyAccess ? kTbPermRead : kTbPermReadWrite, &ref);
    if (err != kTbNoErr) {
        fFileRef = 0;
        return SetPseudoResError(err);
    }
    fFileRef = ref;
    fLocal = true;
    // What an update stopped halfway left whole in the journal goes into
    // the file before anything of it is read.
    if (fJournal != nullptr && !readOnlyAccess) {
        err = fJournal->Recover(ref);
        if (err != kTbNoErr) {
            CloseDataFile();
            return SetPseudoResError(err);
        }
    }
    int32_t length = 0;
    if (FileLength(&length) != kTbNoErr) {
        CloseDataFile();
        return SetPseudoResError(kPseudoErrBadFile);
    }
    fFileLength = length;
    if (!ReadHeader(openTime)) {
        CloseDataFile();
        return false;
    }

    // Mark the file open on disk; a file that cannot take the mark is from
    // then on treated as read-only, so that nothing else is written to it.
    bool markSet = false;
    bool markFailed = false;
    if (!fReadOnly && !fFoundOpen) {
        if (readOnlyAccess || WriteHeader(/*openBit=*/true) != 0 || CommitWrites() != 0)
            markFailed = true;
        else
            markSet = true;
    }
    if (readOnlyAccess || markFailed)
        fReadOnly = true;
    auto fail = [&](int16_t code) {
        if (markSet && WriteHeader(/*openBit=*/false) == 0)
            // Undoing the open mark; the failure being answered is the one reported.
            (void)CommitWrites();
        if (gPseudoResManager != nullptr)
            gPseudoResManager->RemoveFile(this);
        ReleaseMap();
        ReleaseSpaceTables();
        CloseDataFile();
        if (code != kPseudoErrNone)
            SetPseudoResError(code);
        return false;
    };

    if (fFoundOpen && !acceptUnclosed)
        return fail(fSignature == kPseudoSignatureFirst ? kPseudoErrUnclosedOld : kPseudoErrBadFile);
    if (!ReadUnitTable() || !ReadMap(openTime))
        return fail(kPseudoErrNone);
    if (gPseudoResManager != nullptr)
        gPseudoResManager->PushFile(this);
    if (markFailed && !AskReadOnlyQuestion())
        return fail(kPseudoErrRefused);
    if (!CheckFile(nullptr, nullptr))
        return fail(kPseudoErrBadFile);
    return SetPseudoResError(kPseudoErrNone);
}

// A file that cannot be written and whose 'RWDB' -2 says so asks the user
// whether to go on read-only.
bool CPseudoResFile::AskReadOnlyQuestion()
{
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntry(kReadOnlyMarkType, kReadOnlyMarkID, &typeIndex, &entryIndex, true))
        return true;
    PseudoResEntry* entry = EntryAt(typeIndex, entryIndex);
    if (entry->size <= kPseudoDataHeaderSize)
        return true;
    uint8_t first = 0;
    if (ReadAt(entry->offset + kPseudoDataHeaderSize, &first, 1) != 0 || first != 0)
        return true;
    return AskOkCancelFormatted(nullptr, kReadOnlyQuestionList, kReadOnlyQuestionItem);
}

bool CPseudoResFile::Create(uint32_t creator, uint32_t fileType)
{
    PseudoResChangeNote changing;
    VFile file(fSpec.vRefNum, fSpec.parID, fSpec.name, fileType, creator, /*nameHasExtension=*/1);
    if (file.Exists()) {
        bool opened = Open(/*acceptUnclosed=*/true);
        SetPseudoResError(kPseudoErrExists);
        return opened;
    }
    int16_t createErr = file.Create(/*replace=*/false);
    // Nothing was written; the create's error is the one answered.
    (void)file.Close();
    if (createErr != 0)
        return SetPseudoResError(kTbIOErr);
    int16_t ref = 0;
    OSErr err = TbOpenDataFork(&fSpec, kTbPermReadWrite, &ref);
    if (err != kTbNoErr)
        return SetPseudoResError(err);
    fFileRef = ref;
    fLocal = true;
    fHostOrder = true;
    fFoundOpen = false;
    fSignature = kPseudoSignatureNew;
    fFileLength = 0;

    // Header block, unit table with its room, unit 0's bitmap, empty map.
    constexpr int32_t kUnitTableOffset = kUnitTableFirstOffset;
    constexpr int32_t kBitmapOffset = kUnitTableFirstOffset + kUnitTableFirstArea;   // 4,160
    constexpr int32_t kMapOffset = kBitmapOffset + kPseudoBitmapSize;               // 4,672
    fDataSize = kPseudoNewFileSize;
    fMapOffset = kMapOffset;
    fUnitTableOffset = kUnitTableOffset;
    fMapSize = 2;
    Handle image = TbNewHandleClear(kPseudoNewFileSize);
    bool ok = image != nullptr && NewEmptyMap();
    if (ok) {
        char* p = *image;
        Put32(p, fSignature, true);
        Put32(p + 4, uint32_t(fDataSize), true);
        Put32(p + 8, uint32_t(fMapOffset), true);
        Put32(p + 12, uint32_t(fUnitTableOffset), true);
        Put32(p + 16, uint32_t(fMapSize), true);
        Put32(p + 24, kPseudoMagic, true);
        Put32(p + kUnitTableOffset, uint32_t(kBitmapOffset), true);
        int32_t usedBlocks = kPseudoNewFileSize / kPseudoBlockSize;                // 89
        for (int32_t bit = 0; bit < usedBlocks; ++bit)
            p[kBitmapOffset + bit / 8] = char(p[kBitmapOffset + bit / 8] | (1 << (bit % 8)));
        ok = WriteAt(0, p, kPseudoNewFileSize) == 0 && CommitWrites() == 0;
    }
    if (image != nullptr)
        TbDisposeHandle(image);
    if (ok) {
        fFileLength = kPseudoNewFileSize;
        ok = ReadUnitTable();
    }
    if (!ok) {
        int16_t code = PseudoResError != 0 ? PseudoResError : kTbIOErr;
        ReleaseMap();
        ReleaseSpaceTables();
        CloseDataFile();
        return SetPseudoResError(code);
    }
    if (gPseudoResManager != nullptr)
        gPseudoResManager->PushFile(this);
    return SetPseudoResError(kPseudoErrNone);
}

// --- data of entries ---

uint32_t CPseudoResFile::ScrambleKeyOf(const PseudoResEntry& entry) const
{
    uint32_t key = fKeyFunction != nullptr ? fKeyFunction(fKeyProvider, entry.id) : 0;
    if (key != 0)
        return SwapBytes32(key);
    return PseudoStampKey(entry.stamp, (entry.attributes & kPseudoAttrMultipliedKey) != 0);
}

void CPseudoResFile::ConvertDataIn(uint32_t type, Handle data) const
{
    if (fHostOrder || data == nullptr || *data == nullptr)
        return;
    SwapStructureResourceIn(true, type, TbGetHandleSize(data), *data);
}

void CPseudoResFile::ConvertDataOut(uint32_t type, Handle data) const
{
    if (fHostOrder || data == nullptr || *data == nullptr)
        return;
    SwapStructureResourceOut(true, type, TbGetHandleSize(data), *data);
}

void CPseudoResFile::Notify(uint32_t type, int16_t id, int16_t kind)
{
    PseudoResChangeNote changing;
    NotifyResListeners(type, id, kind);
}

int32_t CPseudoResFile::StampNow()
{
    return int32_t(PseudoClockSeconds() - uint32_t(gPseudoServerClockOffset));
}

void CPseudoResFile::NoteGet(PseudoResEntry* entry)
{
    uint16_t counter = uint16_t(((entry->attributes & kPseudoAttrCounterMask) + 1) & 0xFF);
    uint16_t attributes = uint16_t(entry->attributes & ~(kPseudoAttrCounterMask | kPseudoAttrWasPurgeable));
    if (entry->attributes & kPseudoAttrPurgeable)
        attributes |= kPseudoAttrWasPurgeable;
    attributes = uint16_t(attributes & ~kPseudoAttrPurgeable);
    entry->attributes = uint16_t(attributes | counter);
}

// The stored data of an entry in a new handle, as on disk apart from the
// scrambling (removed when asked); null on failure (error set).
Handle CPseudoResFile::ReadEntryData(const PseudoResEntry& entry, bool unscramble)
{
    if (!fLocal || fFileRef == 0 || entry.size < kPseudoDataHeaderSize) {
        SetPseudoResError(kPseudoErrNoResource);
        return nullptr;
    }
    PseudoResEntry copy = entry;
    Handle data = TbNewHandle(copy.size - kPseudoDataHeaderSize);
    if (data == nullptr) {
        SetPseudoResError(kPseudoErrMemory);
        return nullptr;
    }
    int16_t err = ReadAt(copy.offset + kPseudoDataHeaderSize, *data, copy.size - kPseudoDataHeaderSize);
    if (err != 0) {
        TbDisposeHandle(data);
        SetPseudoResError(err == kTbEofErr ? kPseudoErrBadFile : err);
        return nullptr;
    }
    if (unscramble && (copy.attributes & kPseudoAttrScrambled) != 0)
        PseudoScramble(*data, copy.size - kPseudoDataHeaderSize, ScrambleKeyOf(copy));
    return data;
}

// Writes the block header and the entry's loaded data (converted to the
// file's order and scrambled as its attributes say) at the entry's offset.
bool CPseudoResFile::WriteEntryData(uint32_t type, PseudoResEntry* entry)
{
    Handle data = entry->data;
    int32_t size = TbGetHandleSize(data);
    uint8_t header[kPseudoDataHeaderSize];
    Put16(header, kPseudoBlockMarker, fHostOrder);
    Put32(header + 2, type, fHostOrder);
    Put16(header + 6, uint16_t(entry->id), fHostOrder);
    int16_t err = WriteAt(entry->offset, header, kPseudoDataHeaderSize);
    if (err != 0)
        return SetPseudoResError(err);
    // The caller's handle is never left converted or scrambled: a copy is
    // prepared unless the data only need scrambling (which undoes exactly).
    bool scrambled = (entry->attributes & kPseudoAttrScrambled) != 0;
    uint32_t key = scrambled ? ScrambleKeyOf(*entry) : 0;
    if (fHostOrder) {
        HandleLockGuard lock(data);
        if (scrambled)
            PseudoScramble(*data, size, key);
        err = WriteAt(entry->offset + kPseudoDataHeaderSize, *data, size);
        if (scrambled)
            PseudoScramble(*data, size, key);
    } else {
        Handle copy = TbNewHandle(size);
        if (copy == nullptr)
            return SetPseudoResError(kPseudoErrMemory);
        std::memcpy(*copy, *data, size_t(size));
        ConvertDataOut(type, copy);
        if (scrambled)
            PseudoScramble(*copy, size, key);
        err = WriteAt(entry->offset + kPseudoDataHeaderSize, *copy, size);
        TbDisposeHandle(copy);
    }
    return SetPseudoResError(err);
}

// --- writing ---

bool CPseudoResFile::AddResource(Handle data, uint32_t type, int16_t id, bool convertForServer)
{
    PseudoResChangeNote changing;
    if (!fLocal)
        return ServerAddResource(data, type, id, convertForServer);
    if (fMap == nullptr) {
        if (data != nullptr)
            TbDisposeHandle(data);
        return SetPseudoResError(kPseudoErrNoFile);
    }
    if (fIsCacheFile && IsSecretResourceType(type)) {
        if (data != nullptr)
            TbDisposeHandle(data);
        return SetPseudoResError(kPseudoErrNone);
    }
    int16_t typeIndex = 0, entryIndex = 0;
    int32_t size = data != nullptr ? TbGetHandleSize(data) + kPseudoDataHeaderSize : 0;
    if (FindEntry(type, id, &typeIndex, &entryIndex, true)) {
        PseudoResEntry* entry = EntryAt(typeIndex, entryIndex);
        entry->stamp = StampNow();
        if (entry->data != nullptr && entry->data != data)
            TbDisposeHandle(entry->data);
        // The old space is freed only once the new space is taken, so that
        // the new data never lands on blocks the map on disk still names.
        const int32_t oldOffset = entry->offset, oldSize = entry->size;
        entry->data = data;
        entry->size = 0;
        entry->offset = 0;
        if (data != nullptr) {
            int32_t offset = AllocateSpace(size);
            if (oldSize > 0)
                FreeSpace(oldOffset, oldSize);
            entry = EntryAt(typeIndex, entryIndex);
            if (offset < 0) {
                entry->data = nullptr;
                entry->attributes = uint16_t(entry->attributes & ~kPseudoAttrChanged);
                fMapChanged = true;
                TbDisposeHandle(data);
                return false;
            }
            entry->offset = offset;
            entry->size = size;
        } else if (oldSize > 0) {
            FreeSpace(oldOffset, oldSize);
        }
        entry->attributes |= kPseudoAttrChanged;
    } else {
        if (!RoomForEntry(*this, type)) {
            if (data != nullptr)
                TbDisposeHandle(data);
            return SetPseudoResError(kPseudoErrMapFull);
        }
        PseudoResEntry entry{data, 0, 0, 0, id, StampNow()};
        if (data != nullptr) {
            int32_t offset = AllocateSpace(size);
            if (offset < 0) {
                TbDisposeHandle(data);
                return false;
            }
            entry.offset = offset;
            entry.size = size;
            entry.attributes = kPseudoAttrChanged;
        }
        if (AppendEntry(type, entry, nullptr) == 0) {
            if (entry.size > 0)
                FreeSpace(entry.offset, entry.size);
            if (data != nullptr)
                TbDisposeHandle(data);
            return SetPseudoResError(kPseudoErrMemory);
        }
    }
    fMapChanged = true;
    Notify(type, id, kResNoticeAdded);
    return SetPseudoResError(kPseudoErrNone);
}

bool CPseudoResFile::WriteResourceWithStamp(Handle data, uint32_t type, int16_t id, int32_t stamp)
{
    PseudoResChangeNote changing;
    if (data == nullptr || *data == nullptr)
        return SetPseudoResError(kTbNilHandleErr);
    if (stamp == 0)
        stamp = StampNow();
    HandleLockGuard lock(data);
    return WriteResourceData(*data, TbGetHandleSize(data), type, id, stamp);
}

bool CPseudoResFile::WriteResourceData(const void* data, int32_t size, uint32_t type, int16_t id, int32_t stamp)
{
    PseudoResChangeNote changing;
    if (!fLocal || fMap == nullptr)
        return SetPseudoResError(kPseudoErrNoFile);
    if (size < 0 || (data == nullptr && size > 0) || size > kMaxDataSize - kPseudoDataHeaderSize)
        return SetPseudoResError(kTbParamErr);
    if (fIsCacheFile && IsSecretResourceType(type))
        return SetPseudoResError(kPseudoErrNone);
    if (fReadOnly)
        return SetPseudoResError(kTbWritePermErr);

    int16_t typeIndex = 0, entryIndex = 0;
    const bool exists = FindEntry(type, id, &typeIndex, &entryIndex, true);
    if (!exists && !RoomForEntry(*this, type))
        return SetPseudoResError(kPseudoErrMapFull);

    // The data goes to new space first; the entry, its loaded handle and its
    // old space change only once the data is written, so that a failure
    // (no space, no memory, a failed write) leaves the resource as it was.
    const int32_t blockSize = size + kPseudoDataHeaderSize;
    const int32_t offset = AllocateSpace(blockSize);
    if (offset < 0)
        return false;
    uint8_t header[kPseudoDataHeaderSize];
    Put16(header, kPseudoBlockMarker, fHostOrder);
    Put32(header + 2, type, fHostOrder);
    Put16(header + 6, uint16_t(id), fHostOrder);
    int16_t err = WriteAt(offset, header, kPseudoDataHeaderSize);
    if (err == 0 && size > 0) {
        if (fHostOrder) {
            err = WriteAt(offset + kPseudoDataHeaderSize, data, size);
        } else {
            Handle copy = TbNewHandle(size);
            if (copy == nullptr) {
                err = kPseudoErrMemory;
            } else {
                std::memcpy(*copy, data, size_t(size));
                ConvertDataOut(type, copy);
                err = WriteAt(offset + kPseudoDataHeaderSize, *copy, size);
                TbDisposeHandle(copy);
            }
        }
    }
    if (err != 0) {
        FreeSpace(offset, blockSize);
        return SetPseudoResError(err);
    }

    PseudoResEntry* entry = nullptr;
    if (exists) {
        entry = EntryAt(typeIndex, entryIndex);
        if (entry->size > 0)
            FreeSpace(entry->offset, entry->size);
        // The entry's loaded handle is released, unless the data was written
        // from it: that handle holds exactly the new data and its holder
        // still has it locked, so it stays the entry's.
        if (entry->data != nullptr) {
            const char* from = static_cast<const char*>(data);
            const char* held = *entry->data;
            const bool isSource = held != nullptr && from >= held && from < held + TbGetHandleSize(entry->data);
            if (!isSource) {
                TbDisposeHandle(entry->data);
                entry->data = nullptr;
            }
        }
    } else {
        PseudoResEntry added{nullptr, 0, 0, 0, id, stamp};
        entryIndex = AppendEntry(type, added, &typeIndex);
        if (entryIndex == 0) {
            FreeSpace(offset, blockSize);
            return SetPseudoResError(kPseudoErrMemory);
        }
        entry = EntryAt(typeIndex, entryIndex);
    }
    fMapChanged = true;
    entry->stamp = stamp;
    entry->offset = offset;
    entry->size = blockSize;
    entry->attributes = uint16_t(entry->attributes & 0x3C00 & ~(kPseudoAttrScrambled | kPseudoAttrMultipliedKey));
    return SetPseudoResError(kPseudoErrNone);
}

bool CPseudoResFile::ChangedResource(Handle data, int16_t typeIndex, int16_t entryIndex)
{
    PseudoResChangeNote changing;
    PseudoResEntry* entry = EntryAt(typeIndex, entryIndex);
    if (entry == nullptr || entry->data != data)
        return SetPseudoResError(kPseudoErrNoHandle);
    if (!fLocal)
        return ServerChangedResource(data, typeIndex, entryIndex);
    uint32_t type = TypeAt(typeIndex);
    int16_t id = entry->id;
    entry->stamp = StampNow();
    fMapChanged = true;
    CountResourceWrite(type, id);
    Notify(type, id, kResNoticeChanged);
    entry = EntryAt(typeIndex, entryIndex);
    if (entry == nullptr || entry->data != data)
        return SetPseudoResError(kPseudoErrNoHandle);
    int32_t size = TbGetHandleSize(data) + kPseudoDataHeaderSize;
    if (entry->size <= 0 || BlocksOf(size) != BlocksOf(entry->size)) {
        // Free the old space only after taking the new: the new data must
        // not overwrite blocks that the map on disk still names.
        const int32_t oldOffset = entry->offset, oldSize = entry->size;
        entry->size = 0;
        int32_t offset = AllocateSpace(size);
        if (oldSize > 0)
            FreeSpace(oldOffset, oldSize);
        entry = EntryAt(typeIndex, entryIndex);
        if (offset < 0)
            return false;
        entry->offset = offset;
    }
    entry->size = size;
    entry->attributes |= kPseudoAttrChanged;
    return SetPseudoResError(kPseudoErrNone);
}

bool CPseudoResFile::WriteChangedData()
{
    if (!fLocal)
        return true;
    for (int32_t t = 1; t <= fTypeCount; ++t) {
        uint32_t type = TypeAt(t);
        for (int32_t e = 1; e <= CountEntriesAt(t); ++e) {
            PseudoResEntry* entry = EntryAt(t, e);
            if ((entry->attributes & kPseudoAttrChanged) == 0 || entry->data == nullptr || *entry->data == nullptr)
                continue;
            // The space must match the data: a handle resized after its last
            // ChangedResource gets space of its new size first.
            int32_t size = TbGetHandleSize(entry->data) + kPseudoDataHeaderSize;
            if (size != entry->size && !ChangedResource(entry->data, t, e))
                return false;
            entry = EntryAt(t, e);
            if (!WriteEntryData(type, entry))
                return false;
            entry->attributes = uint16_t(entry->attributes & ~kPseudoAttrChanged);
        }
    }
    return true;
}

// --- reading ---

Handle CPseudoResFile::GetResource(uint32_t type, int16_t id, bool includeScrambled)
{
    if (!fLocal)
        return ServerGetResource(type, id, includeScrambled);
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntry(type, id, &typeIndex, &entryIndex, includeScrambled)) {
        SetPseudoResError(kPseudoErrNoResource);
        return nullptr;
    }
    PseudoResEntry* entry = EntryAt(typeIndex, entryIndex);
    // Loaded data are the resource's current data, written or not.
    if (entry->data == nullptr) {
        PseudoResChangeNote loading;
        Handle data = ReadEntryData(*entry, /*unscramble=*/true);
        entry = EntryAt(typeIndex, entryIndex);
        uint16_t kept = uint16_t(entry->attributes & 0x1C00);
        if (data == nullptr) {
            entry->attributes = uint16_t(kept | 0x00FE);
            return nullptr;
        }
        entry->data = data;
        entry->attributes = uint16_t(kept | 0x40FE);
        ConvertDataIn(type, data);
    }
    NoteGet(entry);
    SetPseudoResError(kPseudoErrNone);
    return entry->data;
}

Handle CPseudoResFile::GetIndResource(uint32_t type, int16_t index)
{
    if (!fLocal)
        return ServerGetIndResource(type, index);
    int16_t typeIndex = TypeIndex(type);
    PseudoResEntry* entry = EntryAt(typeIndex, index);
    if (entry == nullptr) {
        SetPseudoResError(kPseudoErrNoResource);
        return nullptr;
    }
    return GetResource(type, entry->id, /*includeScrambled=*/true);
}

bool CPseudoResFile::VisitResource(uint32_t type, int16_t id, bool includeScrambled, CPseudoResVisitor* visitor)
{
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntry(type, id, &typeIndex, &entryIndex, includeScrambled))
        return SetPseudoResError(kPseudoErrNoResource);
    bool wasPurgeable = (EntryAt(typeIndex, entryIndex)->attributes & kPseudoAttrPurgeable) != 0;
    Handle data = GetResource(type, id, includeScrambled);
    if (data == nullptr)
        return false;
    if (!FindEntryOfHandle(data, &typeIndex, &entryIndex))
        return SetPseudoResError(kPseudoErrNoHandle);
    if (visitor != nullptr)
        visitor->Visit(this, typeIndex, entryIndex, data);
    PseudoResEntry* entry = EntryAt(typeIndex, entryIndex);
    if (entry != nullptr && entry->data == data && wasPurgeable)
        entry->attributes |= kPseudoAttrPurgeable;
    return SetPseudoResError(kPseudoErrNone);
}

int16_t CPseudoResFile::GetAllOfType(uint32_t type, int16_t count, VHandleArray* handles, VWordArray* ids,
    VPtrArray* names)
{
    if (!fLocal)
        return PseudoServerGetAllOfType(this, type, count, handles, ids, names);
    int16_t got = 0;
    int16_t typeIndex = TypeIndex(type);
    int16_t available = CountEntriesAt(typeIndex);
    for (int32_t i = 1; i <= available && got < count; ++i) {
        PseudoResEntry* entry = EntryAt(typeIndex, i);
        int16_t id = entry->id;
        Handle data = GetResource(type, id, /*includeScrambled=*/true);
        if (handles != nullptr)
            handles->Add(&data);
        if (ids != nullptr)
            ids->Add(&id);
        if (names != nullptr) {
            unsigned char name[kPseudoNameSize + 1] = {0};
            GetResourceName(type, id, name);
            char* text = TbNewPtrClear(name[0] + 1);
            if (text != nullptr)
                std::memcpy(text, name + 1, name[0]);
            names->AddPtr(text);
        }
        ++got;
        typeIndex = TypeIndex(type);
    }
    SetPseudoResError(kPseudoErrNone);
    return got;
}

OwnedHandle CPseudoResFile::GetResourceCopy(uint32_t type, int16_t id, int32_t* stampOut)
{
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntry(type, id, &typeIndex, &entryIndex, true)) {
        SetPseudoResError(kPseudoErrNoResource);
        return OwnedHandle();
    }
    PseudoResEntry entry = *EntryAt(typeIndex, entryIndex);
    OwnedHandle copy;
    if (entry.data != nullptr && (!fLocal || (entry.attributes & kPseudoAttrChanged) != 0)) {
        // Data not on disk yet (or not kept there): copy what is in memory.
        copy.Reset(TbNewHandle(TbGetHandleSize(entry.data)));
        if (!copy) {
            SetPseudoResError(kPseudoErrMemory);
            return OwnedHandle();
        }
        std::memcpy(*copy.Get(), *entry.data, size_t(TbGetHandleSize(entry.data)));
    } else {
        copy.Reset(ReadEntryData(entry, /*unscramble=*/false));
        if (!copy)
            return OwnedHandle();
        ConvertDataIn(type, copy.Get());
    }
    if (stampOut != nullptr)
        *stampOut = entry.stamp;
    SetPseudoResError(kPseudoErrNone);
    return copy;
}

Handle CPseudoResFile::GetLoadedHandle(uint32_t type, int16_t id)
{
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntry(type, id, &typeIndex, &entryIndex, true)) {
        SetPseudoResError(kPseudoErrNoResource);
        return nullptr;
    }
    return EntryAt(typeIndex, entryIndex)->data;
}

int32_t CPseudoResFile::GetResourceSize(uint32_t type, int16_t id)
{
    int16_t typeIndex = 0, entryIndex = 0;
    for (;;) {
        if (!FindEntry(type, id, &typeIndex, &entryIndex, true)) {
            SetPseudoResError(kPseudoErrNoResource);
            return 0;
        }
        if (EntryAt(typeIndex, entryIndex)->size != kPseudoSizeFetching)
            break;
        // Another process is fetching the data; the map may change meanwhile.
        SchedulerYieldNow();
    }
    const PseudoResEntry* entry = EntryAt(typeIndex, entryIndex);
    SetPseudoResError(kPseudoErrNone);
    if (entry->size == 0)
        return entry->data != nullptr ? TbGetHandleSize(entry->data) : 0;
    return entry->size - kPseudoDataHeaderSize;
}

uint32_t CPseudoResFile::GetIndType(int16_t index)
{
    return index >= 1 && index <= fTypeCount ? TypeAt(index) : kPseudoUnknownType;
}

std::unique_ptr<VWordArray> CPseudoResFile::GetResourceIDs(uint32_t type)
{
    auto ids = std::make_unique<VWordArray>(16, 0);
    int16_t typeIndex = TypeIndex(type);
    for (int32_t e = 1; e <= CountEntriesAt(typeIndex); ++e) {
        int16_t id = EntryAt(typeIndex, e)->id;
        ids->Add(&id);
    }
    return ids;
}

std::unique_ptr<VLongArray> CPseudoResFile::GetResourceTypes()
{
    auto types = std::make_unique<VLongArray>(16, 0);
    for (int32_t t = 1; t <= fTypeCount; ++t) {
        int32_t type = int32_t(TypeAt(t));
        types->Add(&type);
    }
    return types;
}

OwnedHandle CPseudoResFile::ListResources()
{
    int32_t total = 0;
    for (int32_t t = 1; t <= fTypeCount; ++t)
        total += CountEntriesAt(t);
    OwnedHandle list(TbNewHandleClear(total * kPseudoListRecordSize));
    if (!list) {
        SetPseudoResError(kPseudoErrMemory);
        return OwnedHandle();
    }
    char* p = *list.Get();
    for (int32_t t = 1; t <= fTypeCount; ++t) {
        uint32_t type = TypeAt(t);
        for (int32_t e = 1; e <= CountEntriesAt(t); ++e, p += kPseudoListRecordSize) {
            const PseudoResEntry* entry = EntryAt(t, e);
            int32_t dataSize = entry->size - kPseudoDataHeaderSize;
            std::memcpy(p + kPseudoListTypeOffset, &type, 4);
            std::memcpy(p + kPseudoListIDOffset, &entry->id, 2);
            std::memcpy(p + kPseudoListSizeOffset, &dataSize, 4);
            std::memcpy(p + kPseudoListOffsetOffset, &entry->offset, 4);
            std::memcpy(p + kPseudoListStampOffset, &entry->stamp, 4);
        }
    }
    SetPseudoResError(kPseudoErrNone);
    return list;
}

OwnedHandle CPseudoResFile::FindDuplicateIDs(PseudoProgressProc progress, void* userValue)
{
    int32_t total = 0;
    for (int32_t t = 1; t <= fTypeCount; ++t)
        total += CountEntriesAt(t);
    OwnedHandle list(TbNewHandle(0));
    if (!list) {
        SetPseudoResError(kPseudoErrMemory);
        return OwnedHandle();
    }
    int32_t number = 0;
    for (int32_t t = 1; t <= fTypeCount; ++t) {
        uint32_t type = TypeAt(t);
        int16_t count = CountEntriesAt(t);
        for (int32_t e = 1; e <= count; ++e) {
            if (progress != nullptr && progress(++number, total, userValue) != 0) {
                SetPseudoResError(kPseudoErrRefused);
                return OwnedHandle();
            }
            int16_t id = EntryAt(t, e)->id;
            for (int32_t later = e + 1; later <= count; ++later) {
                const PseudoResEntry* other = EntryAt(t, later);
                if (other->id != id)
                    continue;
                int32_t at = TbGetHandleSize(list.Get());
                TbSetHandleSize(list.Get(), at + kPseudoListRecordSize);
                if (TbMemError() != kTbNoErr) {
                    SetPseudoResError(kPseudoErrMemory);
                    return OwnedHandle();
                }
                other = EntryAt(t, later);
                char* p = *list.Get() + at;
                int32_t dataSize = other->size - kPseudoDataHeaderSize;
                std::memcpy(p + kPseudoListTypeOffset, &type, 4);
                std::memcpy(p + kPseudoListIDOffset, &other->id, 2);
                std::memcpy(p + kPseudoListSizeOffset, &dataSize, 4);
                std::memcpy(p + kPseudoListOffsetOffset, &other->offset, 4);
                std::memcpy(p + kPseudoListStampOffset, &other->stamp, 4);
            }
        }
    }
    SetPseudoResError(kPseudoErrNone);
    return list;
}

// --- removing ---

bool CPseudoResFile::RemoveEntry(int16_t typeIndex, int16_t entryIndex, bool withNotice)
{
    PseudoResEntry* entry = EntryAt(typeIndex, entryIndex);
    if (entry == nullptr)
        return SetPseudoResError(kPseudoErrNoResource);
    uint32_t type = TypeAt(typeIndex);
    int16_t id = entry->id;
    Handle data = entry->data;
    if (withNotice)
        Notify(type, id, kResNoticeRemoved);
    if (!fLocal) {
        if (withNotice && !ServerRemoveResource(type, id))
            return false;
        if (!FindEntry(type, id, &typeIndex, &entryIndex, true))
            return SetPseudoResError(kPseudoErrNone);
        entry = EntryAt(typeIndex, entryIndex);
        if (entry->data != nullptr)
            TbDisposeHandle(entry->data);
        RemoveEntryAt(typeIndex, entryIndex);
        return SetPseudoResError(kPseudoErrNone);
    }
    // The listeners may have changed the map: find the entry again.
    if (!FindEntryOfHandle(data, &typeIndex, &entryIndex) || data == nullptr)
        if (!FindEntry(type, id, &typeIndex, &entryIndex, true))
            return SetPseudoResError(kPseudoErrNoResource);
    entry = EntryAt(typeIndex, entryIndex);
    if (entry->size > 0)
        FreeSpace(entry->offset, entry->size);
    if (entry->data != nullptr)
        TbDisposeHandle(entry->data);
    RemoveEntryAt(typeIndex, entryIndex);
    fMapChanged = true;
    if (withNotice && !(type == kPseudoNamesType && id == kPseudoNamesID))
        RemoveFromNames(type, id);
    return SetPseudoResError(kPseudoErrNone);
}

bool CPseudoResFile::RemoveResourceID(uint32_t type, int16_t id, bool includeScrambled)
{
    PseudoResChangeNote changing;
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntry(type, id, &typeIndex, &entryIndex, includeScrambled))
        return SetPseudoResError(kPseudoErrNoResource);
    return RemoveEntry(typeIndex, entryIndex, /*withNotice=*/true);
}

bool CPseudoResFile::RemoveResource(Handle data)
{
    PseudoResChangeNote changing;
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntryOfHandle(data, &typeIndex, &entryIndex))
        return SetPseudoResError(kPseudoErrNoHandle);
    return RemoveEntry(typeIndex, entryIndex, /*withNotice=*/true);
}

bool CPseudoResFile::RemoveAllOfType(uint32_t type)
{
    for (int16_t typeIndex = TypeIndex(type); typeIndex != 0; typeIndex = TypeIndex(type))
        if (!RemoveEntry(typeIndex, 1, /*withNotice=*/true))
            return false;
    return SetPseudoResError(kPseudoErrNone);
}

bool CPseudoResFile::DropEntry(uint32_t type, int16_t id)
{
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntry(type, id, &typeIndex, &entryIndex, true))
        return SetPseudoResError(kPseudoErrNoResource);
    return RemoveEntry(typeIndex, entryIndex, /*withNotice=*/false);
}

// --- entries ---

bool CPseudoResFile::WasPurgeable(Handle data)
{
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntryOfHandle(data, &typeIndex, &entryIndex))
        return SetPseudoResError(kPseudoErrNoHandle);
    return (EntryAt(typeIndex, entryIndex)->attributes & kPseudoAttrWasPurgeable) != 0;
}

bool CPseudoResFile::GetResInfo(Handle data, int16_t* idOut, uint32_t* typeOut)
{
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntryOfHandle(data, &typeIndex, &entryIndex))
        return SetPseudoResError(kPseudoErrNoHandle);
    if (idOut != nullptr)
        *idOut = EntryAt(typeIndex, entryIndex)->id;
    if (typeOut != nullptr)
        *typeOut = TypeAt(typeIndex);
    return SetPseudoResError(kPseudoErrNone);
}

bool CPseudoResFile::SetEntryState(Handle data, int16_t operation)
{
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntryOfHandle(data, &typeIndex, &entryIndex))
        return SetPseudoResError(kPseudoErrNoHandle);
    PseudoResEntry* entry = EntryAt(typeIndex, entryIndex);
    uint16_t& a = entry->attributes;
    switch (operation) {
    case kPseudoStateLock:
        a |= kPseudoAttrLocked;
        TbLockHandle(data);
        break;
    case kPseudoStateUnlock:
        a = uint16_t(a & ~kPseudoAttrLocked);
        TbUnlockHandle(data);
        break;
    case kPseudoStatePurgeable:
        a |= kPseudoAttrPurgeable;
        break;
    case kPseudoStateNotPurgeable:
        a = uint16_t(a & ~kPseudoAttrPurgeable);
        break;
    case kPseudoStateDetach:
        a = uint16_t(a & ~(kPseudoAttrLocked | kPseudoAttrPurgeable | kPseudoAttrChanged));
        entry->data = nullptr;
        break;
    case kPseudoStateScrambleMultiplied:
        a |= kPseudoAttrChanged | kPseudoAttrScrambled | kPseudoAttrMultipliedKey;
        break;
    case kPseudoStateScramblePlain:
        a = uint16_t((a | kPseudoAttrChanged | kPseudoAttrScrambled) & ~kPseudoAttrMultipliedKey);
        break;
    case kPseudoStateNotScrambled:
        a = uint16_t((a | kPseudoAttrChanged) & ~(kPseudoAttrScrambled | kPseudoAttrMultipliedKey));
        break;
    default:
        return SetPseudoResError(kTbParamErr);
    }
    if (operation >= kPseudoStateScrambleMultiplied)
        fMapChanged = true;
    return SetPseudoResError(kPseudoErrNone);
}

bool CPseudoResFile::LockEntry(Handle data)
{
    return SetEntryState(data, kPseudoStateLock);
}

bool CPseudoResFile::UnlockEntry(Handle data)
{
    return SetEntryState(data, kPseudoStateUnlock);
}

bool CPseudoResFile::MakePurgeable(Handle data)
{
    return SetEntryState(data, kPseudoStatePurgeable);
}

bool CPseudoResFile::MakeUnpurgeable(Handle data)
{
    return SetEntryState(data, kPseudoStateNotPurgeable);
}

bool CPseudoResFile::DetachEntry(Handle data)
{
    return SetEntryState(data, kPseudoStateDetach);
}

bool CPseudoResFile::ProtectEntry(Handle data)
{
    return SetEntryState(data, kPseudoStateScrambleMultiplied);
}

int16_t CPseudoResFile::GetIndResourceInfo(int16_t* idOut, uint32_t type, int16_t index, uint16_t* attributesOut)
{
    const PseudoResEntry* entry = EntryAt(TypeIndex(type), index);
    if (entry == nullptr) {
        SetPseudoResError(kPseudoErrNoResource);
        return 0;
    }
    if (idOut != nullptr)
        *idOut = entry->id;
    if (attributesOut != nullptr)
        *attributesOut = entry->attributes;
    SetPseudoResError(kPseudoErrNone);
    return entry->id;
}

int32_t CPseudoResFile::GetResourceStamp(uint32_t type, int16_t id, bool includeScrambled)
{
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntry(type, id, &typeIndex, &entryIndex, includeScrambled)) {
        SetPseudoResError(kPseudoErrNoResource);
        return 0;
    }
    return EntryAt(typeIndex, entryIndex)->stamp;
}

int32_t CPseudoResFile::GetStampOfHandle(Handle data)
{
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntryOfHandle(data, &typeIndex, &entryIndex)) {
        SetPseudoResError(kPseudoErrNoHandle);
        return 0;
    }
    return EntryAt(typeIndex, entryIndex)->stamp;
}

int16_t CPseudoResFile::CountResources(uint32_t type, bool includeScrambled)
{
    int16_t typeIndex = TypeIndex(type);
    int16_t count = 0;
    for (int32_t e = 1; e <= CountEntriesAt(typeIndex); ++e)
        if (includeScrambled || (EntryAt(typeIndex, e)->attributes & kPseudoAttrScrambled) == 0)
            ++count;
    return count;
}

int16_t CPseudoResFile::UniqueID(uint32_t type)
{
    if (!fLocal)
        return ServerUniqueID(type);
    auto used = [&](int32_t id) { return FindEntry(type, int16_t(id), nullptr, nullptr, true); };
    // From a random start upwards; past 32,767 a new start is drawn. With a
    // free id somewhere, a full sweep from 0 finds it at the latest.
    int32_t candidate = TbRandom() & 0x7FFF;
    for (int32_t tries = 0; tries <= 3 * 0x8000; ++tries) {
        ++candidate;
        if (candidate > 0x7FFF)
            candidate = tries < 0x8000 ? (TbRandom() & 0x7FFF) : 0;
        else if (!used(candidate))
            break;
    }
    if (candidate < 1 || candidate > 0x7FFF || used(candidate)) {
        SetPseudoResError(kPseudoErrAllocation);
        return 0;
    }
    SetPseudoResError(kPseudoErrNone);
    return int16_t(candidate);
}

bool CPseudoResFile::IsLocal()
{
    return fLocal;
}

uint32_t CPseudoResFile::FileKind()
{
    return kPseudoFileKindLock;
}

int32_t CPseudoResFile::PurgeLoadedData(int32_t counterLimit, int32_t wanted)
{
    int32_t freed = 0;
    for (int32_t t = 1; t <= fTypeCount && freed <= wanted; ++t) {
        for (int32_t e = 1; e <= CountEntriesAt(t) && freed <= wanted; ++e) {
            PseudoResEntry* entry = EntryAt(t, e);
            uint16_t a = entry->attributes;
            if (entry->data == nullptr || entry->data == TbHandleBeingResized()
                || (a & kPseudoAttrCounterMask) > counterLimit
                || (a & kPseudoAttrPurgeable) == 0 || (a & kPseudoAttrLocked) != 0
                || (TbGetHandleState(entry->data) & kTbHandleLocked) != 0
                || (fLocal && (a & kPseudoAttrChanged) != 0))
                continue;
            freed += TbGetHandleSize(entry->data);
            TbDisposeHandle(entry->data);
            entry->data = nullptr;
        }
    }
    return freed;
}

// --- updating and closing ---

bool CPseudoResFile::UpdateFile()
{
    const bool written = WriteUpdate();
    // With a journal, the update's writes reach the file now, together.
    const int16_t err = CommitWrites();
    if (written && err != 0)
        return SetPseudoResError(err);
    return written;
}

bool CPseudoResFile::WriteUpdate()
{
    if (!fLocal || fFileRef == 0)
        return SetPseudoResError(kPseudoErrNone);
    if (fReadOnly) {
        bool changed = fMapChanged || fUnitTableChanged;
        for (int32_t t = 1; t <= fTypeCount && !changed; ++t)
            for (int32_t e = 1; e <= CountEntriesAt(t) && !changed; ++e)
                changed = (EntryAt(t, e)->attributes & kPseudoAttrChanged) != 0 && EntryAt(t, e)->data != nullptr;
        return SetPseudoResError(changed ? kTbWritePermErr : kPseudoErrNone);
    }
    if (!WriteChangedData())
        return false;
    if (fMapChanged && !WriteMapInPlace())
        return false;
    if (fUnitTableChanged && fUnitTableOffset == kUnitTableFirstOffset && fUnitCount > kUnitTableMoveAbove
        && !MoveUnitTable())
        return false;
    int16_t err = WriteHeader(/*openBit=*/true);
    if (err != 0)
        return SetPseudoResError(err);
    if (!WriteBitmaps())
        return false;
    if (fUnitTableChanged && !WriteUnitTable())
        return false;
    return SetPseudoResError(kPseudoErrNone);
}

void CPseudoResFile::Close(bool update)
{
    PseudoResChangeNote changing;
    if (fCacheFile != nullptr) {
        std::unique_ptr<CPseudoResFile> cache = std::move(fCacheFile);
        cache->Close(update);
    }
    if (fLocal && fFileRef != 0) {
        bool clean = true;
        if (update)
            clean = UpdateFile();
        ReleaseSpaceTables();
        if (!fReadOnly && clean && WriteHeader(/*openBit=*/false) == 0)
            // Undoing the open mark; the failure being answered is the one reported.
            (void)CommitWrites();
        if (fJournal != nullptr && !fJournal->HasPending())
            fJournal->Remove();
        CloseDataFile();
    }
    ReleaseMap();
    if (fCompanion != nullptr) {
        std::unique_ptr<CPseudoResFile> companion = std::move(fCompanion);
        companion->Close(/*update=*/true);
    }
    if (gPseudoResManager != nullptr)
        gPseudoResManager->RemoveFile(this);
    Unregister();
}
