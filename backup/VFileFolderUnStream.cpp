/*
 * Reads an archive written by VFileFolderStream and restores its files, or only checks it when no
 * destination is set. ReadCatalogue opens the segments and fills parallel lists, one item per
 * entry, with names, target paths and sizes. ExtractAll walks these lists by index, copies every
 * entry into a staging folder and moves the files to their targets once all are read. The two
 * share fSegments, which goes from the catalogue straight on to the data, so ReadCatalogue must
 * come first. The destination must be set before that, because the target paths are built while
 * the catalogue is read.
 */
#include "backup/VFileFolderUnStream.h"

#include "backup/ArchiveNames.h"
#include "backup/VCompressStream.h"
#include "backup/VFileFolderStream.h"
#include "backup/VFileStreamCutter.h"
#include "backup/VInterlacingStream.h"
#include "backup/VRedundancyStream.h"

#include "framework/files/VFile.h"
#include "framework/files/VFolder.h"
#include "framework/core/VFileError.h"
#include "framework/core/VFileErrorStack.h"
#include "framework/core/VText.h"
#include "platform/toolbox/TbFiles.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <random>

namespace {

// The most that one GetData call asks for; progress and cancel are handled once per chunk.
constexpr uint32_t kRestoreChunkSize = 32768;
// The longest name a catalogue entry may hold, in characters.
constexpr uint32_t kLongestName = 32767;
// Followed by eight random hex digits; the leading dot keeps the folder out of ordinary listings
// on Unix systems.
constexpr const char* kStagingPrefix = ".kqrestore-";
// The longest file name the file systems here hold, in bytes.
constexpr size_t kLongestComponent = 255;

VText RestoreText(const std::string& utf8)
{
    VText text;
    text.FromChars(utf8.data(), 0, int32_t(utf8.size()), kCharSetUTF8);
    return text;
}

// Keeps the closing slash: "/r/Sub/a.txt" gives "/r/Sub/". Without a slash the result is empty.
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that takes an entry's resource fork.
std::string ResourceTargetOf(const std::string& storedName, const std::string& target)
{
    // For such a name the extension is replaced: "/r/Base.xyz" gives "/r/Base.RSR". Other names
    // keep theirs, so "/r/a.txt" gives "/r/a.txt.rsr".
    if (storedName.find("::StructFile::") != std::string::npos) {
        const size_t slash = target.rfind('/');
        const size_t dot = target.rfind('.');
        // A dot counts only behind the last slash: "/r.1/Base" has no extension and becomes
        // "/r.1/Base.RSR".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            return target.substr(0, dot) + ".RSR";
        return target + ".RSR";
    }
    return target + ".rsr";
}

// Reads the catalogue's numbers in the byte order set by ReadEntries, little-endian until told
// otherwise. After a failed read a number is 0.
class CatalogueReader {
public:
    explicit CatalogueReader(VStream& stream) : fStream(stream) {}
    void SetBigEndian(bool big) { fBig = big; }
    int16_t U32(uint32_t* out)
    {
        uint8_t bytes[4];
        int16_t err = Bytes(bytes, 4);
        *out = err == kStreamNoErr ? LoadU32(bytes, fBig) : 0;
        return err;
    }
    int16_t Bytes(void* out, uint32_t count)
    {
        // GetData takes the count wanted and gives back the count read. A short read is turned
        // into kStreamErrEnd, so callers need not check for partly filled data.
        uint32_t got = count;
        int16_t err = count == 0 ? kStreamNoErr : fStream.GetData(out, &got);
        if (err == kStreamNoErr && got < count)
            err = kStreamErrEnd;
        return err;
    }
    bool BigEndian() const { return fBig; }

private:
    VStream& fStream;
    bool fBig = false;
};

} // namespace

VFileFolderUnStream::VFileFolderUnStream()
    : fErrors(new VFileErrorStack())
{
}

VFileFolderUnStream::~VFileFolderUnStream() = default;

int16_t VFileFolderUnStream::SetArchiveFile(VFile* file)
{
    if (file == nullptr)
        return kStreamErrNothing;
    // Lets go of a file made by SetArchivePath. The file given here stays the caller's and must
    // outlive the reading.
    fOwnedArchive.reset();
    fArchive = file;
    return kStreamNoErr;
}

int16_t VFileFolderUnStream::SetArchivePath(const std::string& path)
{
    fOwnedArchive.reset(new (std::nothrow) VFile(path.c_str(), kCharSetUTF8));
    fArchive = fOwnedArchive.get();
    return fArchive != nullptr ? kStreamNoErr : kStreamErrMemory;
}

int16_t VFileFolderUnStream::SetDestinationFolder(const std::string& folder)
{
    fDestination = folder;
    // No destination means that ExtractAll reads and checks everything but writes nothing.
    if (fDestination.empty())
        return kStreamNoErr;
    // Target paths are made by putting the relative name directly behind this text, so the slash
    // must be there.
    if (fDestination.back() != '/')
        fDestination.push_back('/');
    std::unique_ptr<VFolder> made(VFolder::CreatePath(RestoreText(fDestination)));
    if (!made) {
        // Cleared so that no target path is built on a folder that could not be made.
        fDestination.clear();
        return kStreamErrNothing;
    }
    return kStreamNoErr;
}

// --- the catalogue ---

int16_t VFileFolderUnStream::ReadCatalogue()
{
    if (fArchive == nullptr)
        return kStreamErrNothing;
    fArchive->ResetState();
    if (!fArchive->Exists())
        return kStreamErrNothing;
    fSegments.reset(new (std::nothrow) VFileStreamCutter(fArchive, 0));
    if (!fSegments)
        return kStreamErrMemory;
    fSegments->SetSegmentNameCallback(fSegmentNames);
    // Local to this call, while fSegments stays open for ExtractAll, which builds the data's own
    // layers on it.
    VCompressStream catalogue(fSegments.get(), 0);
    int16_t err = catalogue.OpenReading();
    if (err != kStreamNoErr)
        return err;
    err = ReadEntries(catalogue);
    // Closed even after a failed read; the error of the read is the one kept.
    const int16_t closed = catalogue.CloseReading();
    if (err == kStreamNoErr)
        err = closed;
    if (err != kStreamNoErr)
        KeepLastError(fArchive->ErrorStack());
    return err;
}

// Takes the fields in the order WriteCatalogue puts them. A value that cannot be right ends the
// reading with kArchiveErrDamaged, a failed read with the stream's own error.
int16_t VFileFolderUnStream::ReadEntries(VStream& catalogue)
{
    CatalogueReader in(catalogue);
    uint32_t tag = 0;
    int16_t err = in.U32(&tag);
    if (err != kStreamNoErr)
        return err;
    // The tag is read as little-endian; if it comes out reversed, the catalogue was written
    // big-endian and every later number is swapped.
    if (tag == ReverseTag(kCatalogueTag))
        in.SetBigEndian(true);
    else if (tag != kCatalogueTag)
        return kArchiveErrDamaged;
    uint32_t version = 0;
    uint8_t compressed = 0;
    err = in.U32(&version);
    if (err == kStreamNoErr && version != kCatalogueVersion)
        return kArchiveErrDamaged;
    if (err == kStreamNoErr)
        err = in.Bytes(&compressed, 1);
    if (err == kStreamNoErr)
        err = in.U32(&fRedundancy);
    if (err == kStreamNoErr)
        err = in.U32(&fInterlacing);
    if (err == kStreamNoErr)
        err = in.U32(&fEntryCount);
    if (err != kStreamNoErr)
        return err;
    fCompressed = compressed != 0;
    // Checked here because ExtractAll builds its layers straight from these two values.
    if (fRedundancy > kRedundancyMaxBlocks || fInterlacing > kInterlacingMaxStep)
        return kArchiveErrDamaged;
    // No memory is reserved from fEntryCount, so a count larger than the entries present just runs
    // into the end of the stream.
    for (uint32_t i = 0; i < fEntryCount && err == kStreamNoErr; ++i) {
        uint32_t length = 0;
        err = in.U32(&length);
        if (err != kStreamNoErr)
            break;
        // Every entry needs a name. The upper limit keeps the buffer below at (32767 + 1) * 2 =
        // 65536 bytes or less.
        if (length == 0 || length > kLongestName)
            return kArchiveErrDamaged;
        uint32_t charSet = 0;
        err = in.U32(&charSet);
        if (err != kStreamNoErr)
            break;
        std::u16string units;
        if (charSet == 2) {
            std::string bytes((length + 1) * 2, '\0');
            err = in.Bytes(bytes.data(), uint32_t(bytes.size()));
            if (err != kStreamNoErr)
                break;
            // Runs to length inclusive, to take in the terminator, which is checked once for all
            // character sets further down.
            for (uint32_t k = 0; k <= length; ++k) {
                const uint8_t a = uint8_t(bytes[k * 2]);
                const uint8_t b = uint8_t(bytes[k * 2 + 1]);
                // The letter A is stored as 41 00 in little-endian and 00 41 in big-endian order;
                // both give 0x0041.
                units.push_back(in.BigEndian() ? char16_t((a << 8) | b) : char16_t(a | (b << 8)));
            }
        } else if (charSet == 0 || charSet == 1) {
            // Character sets 0 and 1 have one byte per count and one closing zero byte.
            std::string bytes(length + 1, '\0');
            err = in.Bytes(bytes.data(), uint32_t(bytes.size()));
            if (err != kStreamNoErr)
                break;
            if (bytes.back() != 0)
                return kArchiveErrDamaged;
            VText text;
            text.FromChars(bytes.data(), 0, int32_t(length), int32_t(charSet));
            // The pointer is used only between LockChars and UnlockChars, so the characters are
            // copied out in between.
            const auto* chars = static_cast<const UniChar*>(text.LockChars());
            units.assign(chars, chars + text.GetLength());
            text.UnlockChars();
            // Adds the terminator that the other branch read from the stream, so that the check
            // and pop_back below fit both.
            units.push_back(0);
        } else {
            return kArchiveErrDamaged;
        }
        if (units.back() != 0)
            return kArchiveErrDamaged;
        units.pop_back();
        const std::string stored = Utf8FromUtf16(units);
        std::string relative;
        // A name from which no relative target can be made refuses the whole archive, not just its
        // entry.
        if (!RelativeTargetOf(stored, &relative))
            return kArchiveErrDamaged;
        // Kept with its "::" tags, because ResourceTargetOf decides by them.
        fStoredNames.push_back(stored);
        if (stored.find("::") != std::string::npos)
            fNamedEntries.push_back(stored);
        fTargets.push_back(fDestination + relative);
        uint32_t creator = 0;
        uint32_t type = 0;
        uint32_t dataSize = 0;
        uint32_t resourceSize = 0;
        err = in.U32(&creator);
        if (err == kStreamNoErr)
            err = in.U32(&type);
        if (err == kStreamNoErr)
            err = in.U32(&dataSize);
        if (err == kStreamNoErr)
            err = in.U32(&resourceSize);
        // Appended even when a number above could not be read, with 0 in its place, so that all
        // lists keep the same length and one index fits them all.
        fCreators.push_back(creator);
        fTypes.push_back(type);
        fDataSizes.push_back(dataSize);
        fResourceSizes.push_back(resourceSize);
        fTotal += dataSize;
    }
    return err;
}

// --- extraction ---

void VFileFolderUnStream::Report(int32_t kind, bool* cancel)
{
    if (!fProgress)
        return;
    uint8_t stop = 0;
    // Progress figures are given for kind 1 only; the opening and closing calls carry zeros.
    const uint64_t done = kind == 1 ? fDone : 0;
    const uint64_t total = kind == 1 ? fTotal : 0;
    fProgress(kind, uint32_t(done), uint32_t(done >> 32), uint32_t(total), uint32_t(total >> 32), &stop);
    if (stop != 0)
        *cancel = true;
}

// Takes a copy of the newest error, since the file or layer that holds the stack may be gone soon
// after.
void VFileFolderUnStream::KeepLastError(VFileErrorStack& from)
{
    if (from.GetCount() > 0)
        fErrors->PushCopy(*from.GetAt(from.GetCount()));
}

// Looks at every path the restore would create before anything is written, so that a refusal
// leaves the destination as it was.
int16_t VFileFolderUnStream::CheckTargets()
{
    std::vector<std::string> all;
    for (size_t i = 0; i < fTargets.size(); ++i) {
        all.push_back(fTargets[i]);
        // Resource files are targets in their own right and must pass the same checks.
        if (fResourceSizes[i] != 0)
            all.push_back(ResourceTargetOf(fStoredNames[i], fTargets[i]));
    }
    for (const std::string& target : all) {
        // No folder between the destination and the target may lead
        // elsewhere, and every one must be a folder or not yet there; every
        // component must be a name this system can hold.
        if (target.size() >= size_t(kNativePathSize))
            return kArchiveErrUnsafeTarget;
        // Starts behind the destination: only the part that comes from the archive is examined.
        // For "/r/" and "/r/Sub/a.txt" the loop checks "/r/Sub", and "a.txt" is left for the check
        // after it.
        size_t componentStart = fDestination.size();
        for (size_t slash = target.find('/', fDestination.size()); slash != std::string::npos;
             slash = target.find('/', slash + 1)) {
            const std::string folder = target.substr(0, slash);
            if (slash - componentStart > kLongestComponent)
                return kArchiveErrUnsafeTarget;
            componentStart = slash + 1;
            if (TbNativeIsLink(folder.c_str()))
                return kArchiveErrUnsafeTarget;
            TbNativeInfo info {};
            // A folder that does not exist yet is fine, as MoveOne makes it.
            if (TbNativeGetInfo(folder.c_str(), &info) == 0 && !info.isFolder)
                return kArchiveErrExists;
        }
        if (target.size() - componentStart > kLongestComponent)
            return kArchiveErrUnsafeTarget;
        if (TbNativeIsLink(target.c_str()) && !fReplace)
            return kArchiveErrExists;
        TbNativeInfo info {};
        // A folder standing where a file should go is refused even when fReplace is set.
        if (TbNativeGetInfo(target.c_str(), &info) == 0 && (info.isFolder || !fReplace))
            return kArchiveErrExists;
    }
    // A file cannot also be a folder of another entry.
    std::sort(all.begin(), all.end());
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i + 1].size() > all[i].size() && all[i + 1].compare(0, all[i].size(), all[i]) == 0
            && all[i + 1][all[i].size()] == '/')
            return kArchiveErrDamaged;
    }
    return kStreamNoErr;
}

// The staging folder lies inside the destination, so that putting a file in place is a rename and
// not a second copy.
int16_t VFileFolderUnStream::MakeStagingFolder()
{
    std::random_device random;
    // When a folder cannot be made, perhaps because the name is taken, another random name is
    // tried, 16 in all.
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[32];
        // The text has 11 + 8 + 1 = 20 characters and fits the 32 bytes with its terminator.
        std::snprintf(name, sizeof name, "%s%08x/", kStagingPrefix, unsigned(random()));
        const std::string path = fDestination + name;
        // The call gets the path without the closing slash, while fStaging keeps it because file
        // names are put directly behind it.
        if (TbNativeMakeFolder(path.substr(0, path.size() - 1).c_str()) == 0) {
            fStaging = path;
            return kStreamNoErr;
        }
    }
    return kFileErrFolderNotCreated;
}

void VFileFolderUnStream::RemoveStaging()
{
    // Empty when no folder was made, so ExtractAll can call this after a check or an early failure
    // as well.
    if (fStaging.empty())
        return;
    VFolder staging(RestoreText(fStaging));
    (void)staging.DeleteAll(/*keepFolder=*/false);
    fStaging.clear();
}

// Each fork begins with this tag. It shows that the reading is still in step with the sizes in the
// catalogue.
int16_t VFileFolderUnStream::ReadFileTag(VStream& stream)
{
    uint8_t bytes[4];
    uint32_t got = 4;
    int16_t err = stream.GetData(bytes, &got);
    if (err != kStreamNoErr)
        return err;
    const uint32_t tag = LoadU32(bytes, false);
    // Both byte orders are accepted, since a big-endian archive has the tag reversed. The bytes
    // behind it are plain file content and need no swapping.
    return tag == kFileDataTag || tag == ReverseTag(kFileDataTag) ? kStreamNoErr : kArchiveErrDamaged;
}

// Reads exactly size bytes, since the next tag follows directly behind them. With an empty
// stagedPath the bytes still pass through all layers and their checks but are not stored.
int16_t VFileFolderUnStream::CopyEntry(VStream& stream, uint32_t size, const std::string& stagedPath,
    uint8_t* buffer, bool* cancel)
{
    std::unique_ptr<VFile> file;
    int16_t err = kStreamNoErr;
    if (!stagedPath.empty()) {
        file.reset(new (std::nothrow) VFile(stagedPath.c_str(), kCharSetUTF8));
        if (!file)
            return kStreamErrMemory;
        err = file->Create(/*replace=*/true);
        if (err != kFileNoErr)
            return err;
    }
    uint32_t remaining = size;
    while (remaining > 0 && err == kStreamNoErr) {
        // An entry of 70000 bytes is asked for as 32768, 32768 and 4464.
        uint32_t count = remaining < kRestoreChunkSize ? remaining : kRestoreChunkSize;
        err = stream.GetData(buffer, &count);
        if (err != kStreamNoErr)
            break;
        if (file)
            err = file->WriteData(buffer, int32_t(count));
        remaining -= count;
        fDone += count;
        Report(1, cancel);
        if (*cancel && err == kStreamNoErr)
            err = kArchiveErrCancelled;
    }
    if (file) {
        // Closed before the file is moved, and the result counts: a write may fail only at this
        // point.
        const int16_t closed = file->Close(false);
        if (err == kStreamNoErr)
            err = closed;
        // Copied now, as the file and its error stack end with this method.
        if (err != kStreamNoErr)
            KeepLastError(file->ErrorStack());
    }
    return err;
}

int16_t VFileFolderUnStream::MoveIntoPlace(const std::vector<std::pair<std::string, std::string>>& staged)
{
    std::vector<std::string> moved;
    int16_t err = kStreamNoErr;
    for (const auto& [from, to] : staged) {
        err = MoveOne(from, to);
        if (err != kStreamNoErr)
            break;
        // Noted only after the move succeeded, so that the clean-up below does not delete a target
        // this restore never put there.
        moved.push_back(to);
    }
    // A move that fails takes back the ones before it: a restore is whole
    // or not there.
    if (err != kStreamNoErr) {
        for (const std::string& path : moved)
            (void)TbNativeDelete(path.c_str());
    }
    return err;
}

int16_t VFileFolderUnStream::MoveOne(const std::string& from, const std::string& to)
{
    int16_t made = kStreamNoErr;
    // Subfolders are made only now, when all entries have been read; made receives the reason for
    // a failure.
    std::unique_ptr<VFolder> folder(VFolder::CreatePath(RestoreText(ParentOf(to)), &made));
    if (!folder)
        return made != kStreamNoErr ? made : kStreamErrMemory;
    // Whatever stands there now was found replaceable before the first byte
    // was read, or is an earlier entry of the same name.
    TbNativeInfo info {};
    // A link is asked about separately, so that it is removed itself before the rename.
    if (TbNativeIsLink(to.c_str()) || TbNativeGetInfo(to.c_str(), &info) == 0) {
        if (TbNativeDelete(to.c_str()) != 0)
            return kFileErrCannotDelete;
    }
    return TbNativeRename(from.c_str(), to.c_str()) == 0 ? kStreamNoErr : kFileErrSystem;
}

int16_t VFileFolderUnStream::ExtractAll()
{
    // Null before ReadCatalogue and again after every extraction, which drops the segments below.
    // Another run needs the catalogue read anew.
    if (!fSegments)
        return kStreamErrNotOpen;
    const bool verify = fDestination.empty();
    bool cancel = false;
    fDone = 0;
    int16_t err = kStreamNoErr;
    std::unique_ptr<VInterlacingStream> interlacing;
    std::unique_ptr<VRedundancyStream> redundancy;
    std::unique_ptr<VCompressStream> compression;
    // Builds the same chain as WriteArchive, from the segments up: interlacing, redundancy,
    // compression. In another order a layer would be given bytes it did not write.
    VStream* outer = fSegments.get();
    if (fInterlacing > 0) {
        interlacing.reset(new (std::nothrow) VInterlacingStream(outer, fInterlacing));
        outer = interlacing.get();
    }
    if (fRedundancy > 0 && outer != nullptr) {
        redundancy.reset(new (std::nothrow) VRedundancyStream(outer, fRedundancy));
        outer = redundancy.get();
    }
    if (fCompressed && outer != nullptr) {
        // The 0 is only a starting value; each block's header names the method it was stored with.
        compression.reset(new (std::nothrow) VCompressStream(outer, 0));
        outer = compression.get();
    }
    if (outer == nullptr)
        err = kStreamErrMemory;
    if (err == kStreamNoErr) {
        Report(0, &cancel);
        if (cancel)
            err = kArchiveErrCancelled;
    }
    // The targets are checked before the staging folder is made, so a refused restore creates
    // nothing.
    if (err == kStreamNoErr && !verify)
        err = CheckTargets();
    if (err == kStreamNoErr && !verify)
        err = MakeStagingFolder();
    std::vector<std::pair<std::string, std::string>> staged;
    if (err == kStreamNoErr) {
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kRestoreChunkSize]());
        err = buffer ? outer->OpenReading() : kStreamErrMemory;
        if (err == kStreamNoErr) {
            for (size_t i = 0; i < fTargets.size() && err == kStreamNoErr; ++i) {
                char name[32];
                // Staged files are named by index, not by archive name: entry 3 is "3" and its
                // resource fork "3r". Equal names in different folders therefore cannot collide.
                std::snprintf(name, sizeof name, "%zu", i);
                const std::string dataPath = verify ? std::string() : fStaging + name;
                err = ReadFileTag(*outer);
                if (err == kStreamNoErr)
                    err = CopyEntry(*outer, fDataSizes[i], dataPath, buffer.get(), &cancel);
                // Only a completely copied file gets into the list, paired with its final path.
                if (err == kStreamNoErr && !verify)
                    staged.emplace_back(dataPath, fTargets[i]);
                // The resource fork comes directly behind the data of its entry, with a tag of its
                // own, just as WriteArchive puts it.
                if (err == kStreamNoErr && fResourceSizes[i] != 0) {
                    const std::string resourcePath = verify ? std::string() : fStaging + name + "r";
                    err = ReadFileTag(*outer);
                    if (err == kStreamNoErr)
                        err = CopyEntry(*outer, fResourceSizes[i], resourcePath, buffer.get(), &cancel);
                    if (err == kStreamNoErr && !verify)
                        staged.emplace_back(resourcePath, ResourceTargetOf(fStoredNames[i], fTargets[i]));
                }
            }
            if (err != kStreamNoErr)
                KeepLastError(outer->ErrorStack());
            // The layers' last blocks are not needed: the entries are all read.
            (void)outer->CloseReading();
        }
    }
    // Reached without error only when every entry was read, so a damaged archive changes no target
    // file.
    if (err == kStreamNoErr && !verify)
        err = MoveIntoPlace(staged);
    // Done on success and failure alike, and after the moves, since it deletes whatever is still
    // in the folder.
    RemoveStaging();
    // Taken down from the top, because each layer holds a pointer to the one below it.
    compression.reset();
    redundancy.reset();
    interlacing.reset();
    fSegments.reset();
    Report(2, &cancel);
    // A cancel takes precedence over any other result.
    return cancel ? kArchiveErrCancelled : err;
}

// The two steps in their required order; a failed catalogue means that nothing is extracted.
int16_t VFileFolderUnStream::RestoreAll()
{
    int16_t err = ReadCatalogue();
    if (err == kStreamNoErr)
        err = ExtractAll();
    return err;
}
