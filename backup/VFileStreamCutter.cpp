/*
 * Presents a chain of size-limited segment files as one byte stream. Writing fills a segment up to
 * fLimit, then closes it and creates the next; reading crosses from segment to segment the same
 * way and keeps the segment headers out of the data. The path is split once, in the constructor,
 * and later segment names are built from its pieces. fSegment, fInSegment and fFullPath hold the
 * current place for both directions, so a stream must be closed before it is opened again.
 */
#include "backup/VFileStreamCutter.h"

#include "framework/files/VFile.h"
#include "framework/files/VFileStream.h"
#include "framework/core/VFileDialogFilter.h"
#include "framework/core/VSystem.h"
#include "framework/core/VText.h"

#include <cstdio>
#include <new>
#include <random>

// States: closed (0) -> writing (2) or reading (1) -> closed. Closing
// remembers the segment and, after reading, the position in it, so that
// reopening in the same direction goes on where the stream stopped: the
// archive writer closes the catalogue's layer and opens the data part's
// layers on the same stream, and the reader does the same.

namespace {

std::string SegmentNativePath(const VFile& file)
{
    char path[kNativePathSize];
    return file.GetNativePath(path, sizeof path, kCharSetUTF8) ? std::string(path) : std::string();
}

std::string SegmentFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Removes ".part001" wherever it stands, in any letter case.
bool RemoveFirstPartMark(std::string& text)
{
    static const char kMark[] = ".part001";
    // Adding 8 to i, instead of subtracting it from the size, keeps a text shorter than the mark
    // from wrapping the unsigned size.
    for (size_t i = 0; i + 8 <= text.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < 8 && same; ++k) {
            char c = text[i + k];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            same = c == kMark[k];
        }
        if (same) {
            text.erase(i, 8);
            return true;
        }
    }
    return false;
}

VText SegmentText(const std::string& utf8)
{
    VText text;
    text.FromChars(utf8.data(), 0, int32_t(utf8.size()), kCharSetUTF8);
    return text;
}

} // namespace

VFileStreamCutter::VFileStreamCutter(VFile* archiveFile, uint32_t sizeLimit)
    : fFirstFile(archiveFile)
    , fLimit(sizeLimit == 0 ? kSegmentDefaultLimit : sizeLimit)
{
    // A segment must hold at least one byte beyond its header. With a limit equal to the header
    // size, DoPutData would find no room after each header and keep making segments without
    // consuming data.
    if (fLimit <= kSegmentHeaderSize)
        fLimit = kSegmentHeaderSize + 1;
    std::random_device random;
    // Goes into each segment header so that ReadHeader can tell archives apart; a reader replaces
    // it with the id found in segment 1.
    fArchiveId = uint32_t(random());
    if (fFirstFile != nullptr)
        SplitPath(SegmentNativePath(*fFirstFile));
}

VFileStreamCutter::~VFileStreamCutter()
{
    DropStream();
}

// For "/bak/my.set/home.arc" the extension is ".arc", fBasePath "/bak/my.set/home" and fBaseName
// "home". A name whose only dot comes first, such as ".home", has no extension.
void VFileStreamCutter::SplitPath(const std::string& path)
{
    fFullPath = path;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    fExtension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    // The extension at the end of the path, not its first occurrence, which
    // could lie in a folder's name.
    fBasePath = path.substr(0, path.size() - fExtension.size());
    fBaseName = name.substr(0, name.size() - fExtension.size());
}

// Without a callback this returns a full path, except when renameFirst is set for segment 1: then
// it is a bare name, because Rename takes a name and FinishSegment adds the folder itself. With
// base "/bak/home" and extension ".arc", segment 1 is "/bak/home.arc" while unsplit and
// "home.part001.arc" for the rename, and segment 2 is "/bak/home.part002.arc".
std::string VFileStreamCutter::MakeSegmentName(bool renameFirst)
{
    if (fNameCallback) {
        std::string name = fFullPath;
        fNameCallback(fBasePath, fBaseName, fExtension, name, fSegment, renameFirst);
        return name;
    }
    if (fSegment == 1 && !renameFirst)
        return fBasePath + fExtension;
    char part[24];
    std::snprintf(part, sizeof part, ".part%03d", fSegment == 1 ? 1 : int(fSegment));
    if (fSegment == 1)
        return fBaseName + part + fExtension;
    return fBasePath + part + fExtension;
}

void VFileStreamCutter::DropStream()
{
    if (fStream) {
        // The pointer has to be fetched before the stream that hands it out is destroyed.
        VFile* file = fStream->GetFile();
        fStream.reset();
        if (file != nullptr && file->GetOpenState() > kPathClosed)
            (void)file->Close(false);   // the stream's own close reported what mattered
    }
}

// --- writing ---

int16_t VFileStreamCutter::OpenWriting()
{
    if (fState != kClosed)
        return kStreamErrAlreadyOpen;
    if (fBasePath.empty())
        return kStreamErrNothing;
    VFile* file = fSegment == 1 ? fFirstFile : fLaterFile.get();
    if (file == nullptr)
        return kStreamErrMemory;
    // Resuming needs the last close to have been a writing one on this same path. The file is then
    // appended to, with fInSegment still counting from before; a Create here would discard what
    // was already written.
    const bool resume = fLastCloseKind == kWriting && fLastClosedPath == fFullPath;
    if (!resume) {
        file->SetTypeAndCreator(fFileType, fCreator);
        int16_t err = file->Create(/*replace=*/true);
        if (err == kFileNoErr)
            err = file->Close(false);
        if (err != kFileNoErr)
            return err;
        // Zero makes DoPutData write the segment header just before the first data byte.
        fInSegment = 0;
    }
    fStream.reset(new (std::nothrow) VFileStream(file));
    if (!fStream)
        return kStreamErrMemory;
    int16_t err = fStream->OpenWriting();
    if (err == kStreamNoErr && resume)
        err = fStream->SetPos(fStream->GetSize());
    if (err != kStreamNoErr) {
        DropStream();
        return err;
    }
    fState = kWriting;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

int16_t VFileStreamCutter::CloseWriting(bool setSize)
{
    if (fState == kReading)
        return kStreamErrNotWriting;
    if (fState == kClosed)
        return kStreamErrNotOpen;
    fLastClosedPath = fFullPath;
    fLastCloseKind = kWriting;
    int16_t err = fStream->CloseWriting(/*setSize=*/true);
    // The newest error entry is copied out now, because DropStream destroys the stream that holds
    // it.
    if (err != kStreamNoErr && fStream->ErrorStack().GetCount() > 0)
        ErrorStack().PushCopy(*fStream->ErrorStack().GetAt(fStream->ErrorStack().GetCount()));
    DropStream();
    fState = kClosed;
    const int16_t result = GetError() != kStreamNoErr ? GetError() : err;
    SetError(kStreamErrNotOpen);
    return result;
}

// Closes the full segment and makes the next one ready. The first overflow also renames segment 1,
// so an archive that never fills a segment keeps its plain name.
int16_t VFileStreamCutter::FinishSegment()
{
    int16_t err = fStream->CloseWriting(/*setSize=*/true);
    DropStream();
    if (err != kStreamNoErr)
        return err;
    if (fSegment == 1) {
        const std::string folder = SegmentFolderOf(fFullPath);
        if (folder.empty())
            return kStreamErrMemory;
        const std::string newName = MakeSegmentName(/*renameFirst=*/true);
        const std::string newPath = folder + newName;
        VFile existing(newPath.c_str(), kCharSetUTF8);
        if (existing.Exists()) {
            err = existing.Delete();
            if (err != kFileNoErr)
                return err;
        }
        err = fFirstFile->Rename(SegmentText(newName));
        if (err != kFileNoErr)
            return err;
        fFullPath = newPath;
        fSplit = true;
    }
    // The stream over this file is already dropped; destroying the file first would leave the
    // stream with a dangling pointer.
    fLaterFile.reset();
    ++fSegment;
    const std::string name = MakeSegmentName(false);
    // The name keeps its own extension whatever the type.
    fLaterFile.reset(new (std::nothrow) VFile(name.c_str(), kCharSetUTF8, fFileType, fCreator, 1));
    if (!fLaterFile) {
        --fSegment;
        fState = kClosed;
        return kStreamErrMemory;
    }
    err = fLaterFile->Create(/*replace=*/true);
    if (err == kFileNoErr)
        err = fLaterFile->Close(false);
    if (err == kFileNoErr) {
        fStream.reset(new (std::nothrow) VFileStream(fLaterFile.get()));
        err = fStream ? fStream->OpenWriting() : kStreamErrMemory;
    }
    // fSegment steps back and the state becomes closed, so further writes get kStreamErrNotOpen
    // instead of reaching a missing stream.
    if (err != kFileNoErr) {
        DropStream();
        fLaterFile.reset();
        --fSegment;
        fState = kClosed;
        return err;
    }
    fFullPath = name;
    fInSegment = 0;
    return kStreamNoErr;
}

int16_t VFileStreamCutter::DoPutData(const void* data, uint32_t count)
{
    if (fState == kReading)
        return kStreamErrOpenForWriting;
    if (fState != kWriting)
        return kStreamErrNotOpen;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
        if (fInSegment == 0) {
            uint8_t header[kSegmentHeaderSize];
            StoreU32(header, kSegmentTag);
            StoreU32(header + 4, fArchiveId);
            StoreU32(header + 8, uint32_t(fSegment));
            int16_t err = fStream->PutData(header, kSegmentHeaderSize);
            if (err != kStreamNoErr)
                return err;
            fInSegment = kSegmentHeaderSize;
        }
        const uint32_t room = fLimit - fInSegment;
        // With 40 bytes of room and 100 to write, 40 finish this segment and the loop goes on with
        // 60 in the next. A count equal to room also takes the path below, so exactly filling a
        // segment creates its successor at once, still without a header.
        if (count < room) {
            int16_t err = fStream->PutData(bytes, count);
            fInSegment += count;
            return err;
        }
        int16_t err = fStream->PutData(bytes, room);
        if (err != kStreamNoErr)
            return err;
        bytes += room;
        count -= room;
        fInSegment = fLimit;
        err = FinishSegment();
        if (err != kStreamNoErr)
            return err;
    }
    return kStreamNoErr;
}

// --- reading ---

int16_t VFileStreamCutter::OpenReading()
{
    if (fState != kClosed)
        return kStreamErrAlreadyOpen;
    if (fBasePath.empty())
        return kStreamErrNothing;
    VFile* file = fSegment == 1 ? fFirstFile : fLaterFile.get();
    if (file == nullptr)
        return kStreamErrMemory;
    file->ResetState();
    if (!file->Exists())
        return kStreamErrNothing;
    fStream.reset(new (std::nothrow) VFileStream(file));
    if (!fStream)
        return kStreamErrMemory;
    int16_t err = fStream->OpenReading();
    const bool resume = fLastCloseKind == kReading && fLastClosedPath == fFullPath;
    if (err == kStreamNoErr && resume)
        err = fStream->SetPos(fLastClosePos);
    if (err != kStreamNoErr) {
        DropStream();
        return err;
    }
    fSegmentSize = fStream->GetSize();
    // The position counts the header too, so it equals the file offset and can be compared with
    // fSegmentSize. Starting at 0 makes DoGetData read the header first.
    fInSegment = resume ? fLastClosePos : 0;
    fState = kReading;
    SetError(kStreamNoErr);
    if (fNameCallback) {
        std::string name = fFullPath;
        fNameCallback(fBasePath, fBaseName, fExtension, name, 0, false);
        fSplit = true;
    } else {
        // Stripping the mark turns "/bak/home.part001" into "/bak/home", from which
        // MakeSegmentName can form the ".part002" path. Both names need it, so this result is
        // stored and the second call stands first in the condition, where it cannot be
        // short-circuited. The old fSplit is kept because on a reopen the mark is already gone.
        const bool marked = RemoveFirstPartMark(fBasePath);
        fSplit = RemoveFirstPartMark(fBaseName) || marked || fSplit || fSegment > 1;
    }
    return kStreamNoErr;
}

int16_t VFileStreamCutter::CloseReading()
{
    if (fState == kWriting)
        return kStreamErrOpenForWriting;
    if (fState == kClosed)
        return kStreamErrNotOpen;
    fLastClosedPath = fFullPath;
    fLastCloseKind = kReading;
    fLastClosePos = fInSegment;
    if (fStream)
        (void)fStream->CloseReading();   // a reader's close loses nothing
    DropStream();
    fState = kClosed;
    const int16_t result = GetError();
    SetError(kStreamErrNotOpen);
    return result;
}

int16_t VFileStreamCutter::ReadHeader()
{
    uint8_t header[kSegmentHeaderSize];
    uint32_t got = 0;
    int16_t err = ReadFully(*fStream, header, kSegmentHeaderSize, &got);
    // No bytes at all counts as the end of the data, as in a segment created but never written to;
    // a header cut off partway is damage.
    if (err != kStreamNoErr)
        return got == 0 && err == kStreamErrEnd ? kStreamErrEnd : (err == kStreamErrEnd ? kArchiveErrDamaged : err);
    // The tag is loaded in one fixed order; finding it reversed shows that the other fields are
    // reversed too, so fBigEndian must be settled before they are loaded.
    const uint32_t tag = LoadU32(header, false);
    if (tag == kSegmentTag)
        fBigEndian = false;
    else if (tag == ReverseTag(kSegmentTag))
        fBigEndian = true;
    else
        return kArchiveErrDamaged;
    const uint32_t id = LoadU32(header + 4, fBigEndian);
    // Segment 1 sets the id that later ones must match. The number check below also rejects a
    // segment of the same archive in the wrong place, such as number 3 where 2 is due.
    if (fSegment == 1)
        fArchiveId = id;
    else if (id != fArchiveId)
        return kArchiveErrDamaged;
    if (LoadU32(header + 8, fBigEndian) != uint32_t(fSegment))
        return kArchiveErrDamaged;
    fInSegment = kSegmentHeaderSize;
    return kStreamNoErr;
}

int16_t VFileStreamCutter::NextSegmentForReading()
{
    if (fStream)
        (void)fStream->CloseReading();   // a reader's close loses nothing
    DropStream();
    fLaterFile.reset();
    ++fSegment;
    const std::string name = MakeSegmentName(false);
    fLaterFile.reset(new (std::nothrow) VFile(name.c_str(), kCharSetUTF8));
    if (!fLaterFile)
        return kStreamErrMemory;
    if (!fLaterFile->Exists()) {
        fLaterFile.reset();
        VFile* chosen = nullptr;
        // The user may point to a missing segment; without gSystem, or when nothing is chosen,
        // reading stops with kStreamErrNothing. ReadHeader later rejects a choice whose id or
        // number does not fit.
        if (gSystem != nullptr) {
            VGetFileDialogFilter filter({ArchiveTag("????")}, {std::string()}, FileCodeKind::kTypeOrAlias);
            const size_t slash = name.rfind('/');
            filter.SetDefaultName(slash == std::string::npos ? name : name.substr(slash + 1));
            filter.SetInitialFolder(SegmentFolderOf(name));
            chosen = gSystem->GetFileDialog(&filter, nullptr);
        }
        if (chosen == nullptr)
            return kStreamErrNothing;
        fLaterFile.reset(chosen);
    }
    // The chosen file may lie elsewhere, so the path comes from the file itself. fBasePath is left
    // alone and still serves for the names of later segments.
    fFullPath = SegmentNativePath(*fLaterFile);
    fStream.reset(new (std::nothrow) VFileStream(fLaterFile.get()));
    if (!fStream)
        return kStreamErrMemory;
    int16_t err = fStream->OpenReading();
    if (err != kStreamNoErr)
        return err;
    fSegmentSize = fStream->GetSize();
    fInSegment = 0;
    return kStreamNoErr;
}

// On entry count holds the bytes wanted, on return the bytes delivered, which can be fewer when an
// error is returned. Asking for 100 with 30 left in this segment copies 30, opens the next, reads
// its header and copies 70.
int16_t VFileStreamCutter::DoGetData(void* buffer, uint32_t* count)
{
    if (fState == kWriting) {
        *count = 0;
        return kStreamErrOpenForWriting;
    }
    if (fState != kReading || !fStream) {
        *count = 0;
        return kStreamErrNotOpen;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t wanted = *count;
    uint32_t done = 0;
    int16_t err = kStreamNoErr;
    while (done < wanted && err == kStreamNoErr) {
        if (fInSegment == 0) {
            err = ReadHeader();
            if (err != kStreamNoErr)
                break;
        }
        const uint32_t left = fSegmentSize > fInSegment ? fSegmentSize - fInSegment : 0;
        const uint32_t take = left < wanted - done ? left : wanted - done;
        if (take > 0) {
            err = ReadFully(*fStream, out + done, take);
            if (err != kStreamNoErr)
                break;
            done += take;
            fInSegment += take;
        }
        // Leaving before the segment change means a read that stops exactly at a segment's end
        // does not open the next file, or ask the user for it, until more data is wanted.
        if (done == wanted)
            break;
        // An archive that never split has no later segment to look for.
        if (!fSplit) {
            err = kStreamErrEnd;
            break;
        }
        err = NextSegmentForReading();
    }
    *count = done;
    return err;
}
