// States (VPath.h): 0 unresolved -> Exists / GetOpenState -> 1 missing, 2
// other kind, 3 closed. Closed -> Open -> 4..7 (mode + 3) -> Close -> 3.
// Create -> 6. Delete, Rename and a replacing Create reset the state to 0
// first, so that the next question asks the file system again.
#include "framework/files/VFile.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VSystem.h"
#include "framework/files/FileTypeTable.h"
#include "framework/files/PathText.h"
#include "framework/files/VFileStream.h"
#include "framework/files/VFolder.h"
#include "framework/core/VStr.h"
#include "framework/core/VStream.h"
#include "platform/toolbox/TbFiles.h"

#include <cstring>
#include <new>

namespace {

// The file stream attached to a file writes its waiting bytes before the
// file is read directly or closed.
void FlushAttachedStream(VStream* stream)
{
    // Any other kind of stream, and a null pointer, gives a null cast here, so callers can pass
    // whatever is attached.
    if (auto* fileStream = dynamic_cast<VFileStream*>(stream))
        (void)fileStream->FlushBuffer();   // a failed flush shows at the file's own write or close
}

// The upper limit of the copy buffer: a file of 70000 bytes is copied in passes of 32768, 32768
// and 4464.
constexpr int32_t kCopyBlock = 32768;

// The empty Mac resource file: header, then the map (big-endian).
constexpr int32_t kResourceHeaderSize = 256;
// The map's last field is the 16-bit type count at offset 28, so it ends at 28 + 2 = 30.
constexpr int32_t kResourceMapSize = 30;
// Two bytes more than header and map together (256 + 30 = 286); they stay zero from the image's
// initialiser.
constexpr int32_t kResourceFileSize = 288;

// Shifting gives the same bytes whatever the processor's own byte order: 256 is stored as 00 00 01
// 00.
void PutBig32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void PutBig16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

} // namespace

// --- construction ---

VFile::VFile(uint32_t type, uint32_t creator, int32_t nameExtensionFlag)
    : fType(type)
    , fCreator(creator)
    , fNameExtensionFlag(nameExtensionFlag)
{
    Init();
}

VFile::VFile(const unsigned char* pascalText, int32_t charSet, uint32_t type, uint32_t creator,
    int32_t nameExtensionFlag)
    : VPath(pascalText, charSet)
    , fType(type)
    , fCreator(creator)
    , fNameExtensionFlag(nameExtensionFlag)
{
    // Init belongs in the constructor body: it reads fType and the path, so the base and the
    // members must be set first.
    Init();
}

VFile::VFile(const char* text, int32_t charSet, uint32_t type, uint32_t creator, int32_t nameExtensionFlag)
    : VPath(text, charSet)
    , fType(type)
    , fCreator(creator)
    , fNameExtensionFlag(nameExtensionFlag)
{
    Init();
}

VFile::VFile(const UniChar* text, uint32_t type, uint32_t creator, int32_t nameExtensionFlag)
    : VPath(text)
    , fType(type)
    , fCreator(creator)
    , fNameExtensionFlag(nameExtensionFlag)
{
    Init();
}

VFile::VFile(const VString& path, uint32_t type, uint32_t creator, int32_t nameExtensionFlag)
    : VPath(path)
    , fType(type)
    , fCreator(creator)
    , fNameExtensionFlag(nameExtensionFlag)
{
    Init();
}

VFile::VFile(const VString& folderPath, const VString& name, uint32_t type, uint32_t creator,
    int32_t nameExtensionFlag)
    : VPath(folderPath, name)
    , fType(type)
    , fCreator(creator)
    , fNameExtensionFlag(nameExtensionFlag)
{
    Init();
}

VFile::VFile(int16_t vRefNum, int32_t dirID, const unsigned char* macName, uint32_t type, uint32_t creator,
    int32_t nameExtensionFlag)
    : fType(type)
    , fCreator(creator)
    , fNameExtensionFlag(nameExtensionFlag)
{
    // The base starts with an empty path here; it is filled only when there is a name and the
    // folder id can be turned into a path.
    char folder[kNativePathSize];
    if (macName != nullptr && TbGetFolderPath(vRefNum, dirID, folder, sizeof folder) == kTbNoErr) {
        VText path;
        path.FromChars(folder, 0, int32_t(std::strlen(folder)), kCharSetUTF8);
        VText name;
        name.FromMacPString(macName);
        std::u16string units = PathUnitsOf(path);
        // A folder text that already ends in the separator, such as the root, must not get a
        // second one.
        if (units.empty() || units.back() != kPathSeparator)
            units += char16_t(kPathSeparator);
        units += PathUnitsOf(name);
        AssignPathUnits(path, units);
        SetPathText(path);
    }
    // This has to follow SetPathText, because Init splits the extension off the path and may
    // derive the type from it.
    Init();
}

VFile::VFile(const VFile& other)
    : VPath(other)
    , fType(other.fType)
    , fCreator(other.fCreator)
    , fNameExtensionFlag(other.fNameExtensionFlag)
{
    // The copy asks the file system for itself; a state taken over from an open original would
    // claim an open file this object does not have. Stream and observer keep their null defaults,
    // so an owned observer is still deleted only by the original.
    ResetState();
    // The system part needs this object's own address and error stack. Init is not called, since
    // the type is copied as it stands.
    fWin.SetOwner(this);
    fWin.SetErrorStack(&fErrors);
}

void VFile::Init()
{
    fWin.SetOwner(this);
    fWin.SetErrorStack(&fErrors);
    SplitExtension();
    // Only a caller that gave no type gets one from the extension. An extension without a code
    // leaves the type 0, and a creator passed along with type 0 is dropped in either case.
    if (fType == 0) {
        VText full;
        GetFullPath(full);
        uint32_t extension = FileExtensionCodeOfName(full);
        fType = extension != 0 ? FileTypeForExtension(extension) : 0;
        fCreator = 0;
    }
}

VFile::~VFile()
{
    // This closes the system part directly and not through Close, so the observer is not told and
    // the attached stream is not flushed. A caller that needs either must call Close before
    // destroying the file.
    if (fWin.IsOpen())
        // Destroying: a close error has no one to go to.
        (void)fWin.Close();
    if (fOwnsCloseObserver)
        delete fCloseObserver;
}

// --- path ---

void VFile::GetFullPathText(VString& out) const
{
    GetFullPath(out);
}

bool VFile::KeepsNameExtension() const
{
    // The answer follows the current type, so SetTypeAndCreator can change it during the object's
    // life.
    return fType == 0 || fType == kAnyFileType || fNameExtensionFlag == 1;
}

VFolder* VFile::GetFolder() const
{
    std::u16string path = PathUnitsOf(GetPathValue());
    if (path.empty())
        return nullptr;
    // Searching from the second last character skips a trailing separator: "/a/b/" is searched
    // from index 3, finds the separator at 2 and gives "/a". The size test keeps size() - 2 from
    // wrapping around for a path of one character.
    size_t slash = path.size() > 1 ? path.rfind(char16_t(kPathSeparator), path.size() - 2) : std::u16string::npos;
    if (slash != std::u16string::npos)
        path.erase(slash);
    VText text;
    AssignPathUnits(text, path);
    return new (std::nothrow) VFolder(text);
}

// --- open and close ---

int32_t VFile::GetOpenState()
{
    // Exists is called for its effect on the state, not for its answer; a state already known is
    // returned without asking the file system.
    if (GetState() == kPathUnresolved)
        Exists();
    return GetState();
}

int16_t VFile::Open(int16_t mode, int32_t option)
{
    int32_t state = GetOpenState();
    if (state > kPathClosed)
        return kFileErrAlreadyOpen;
    // Both remaining states end here, so a path that leads to another kind of object also answers
    // "not found".
    if (state != kPathClosed)
        return kFileErrNotFound;
    if (mode == kFileOpenAuto) {
        // Shared first, so that two parties can work on one document.
        for (int16_t tried : {kFileOpenShared, kFileOpenReadWrite, kFileOpenWrite, kFileOpenRead}) {
            if (fWin.Open(tried) == kFileNoErr) {
                // Mode 1 gives state 4 and mode 4 gives state 7. IsOpenForWriting and Close test
                // for kPathOpenWrite or above, so they depend on the modes keeping this order.
                SetState(kPathClosed + tried);
                return kFileNoErr;
            }
        }
        return kFileErrCannotOpen;
    }
    int16_t err = fWin.Open(mode);
    if (err == kFileNoErr)
        SetState(kPathClosed + mode);
    return err;
}

int16_t VFile::Close(bool strict)
{
    int32_t state = GetState();
    // The stored state is enough here: an unresolved file cannot be open, so the file system is
    // not asked.
    if (state <= kPathClosed)
        return strict ? kFileErrNotOpen : kFileNoErr;
    // This must be read before the state is set back to closed, as the observer test further down
    // still needs it.
    bool writing = state >= kPathOpenWrite;
    if (writing) {
        // The stream's waiting bytes go first, so that the system flush and the close after it
        // include them.
        if (fStream != nullptr)
            FlushAttachedStream(fStream);
        // A failed flush shows at the close, which reports it.
        (void)fWin.Flush();
    }
    int16_t err = fWin.Close() == kFileNoErr ? kFileNoErr : kFileErrCloseFailed;
    // The state is closed even after a failed close, so a later Close does not try the same file
    // again.
    SetState(kPathClosed);
    // The observer is called with the state already closed, and also when closing failed. A close
    // error takes precedence over its refusal.
    if (writing && fCloseObserver != nullptr && !fCloseObserver->FileClosed(*this) && err == kFileNoErr)
        err = kFileErrObserverRefused;
    return err;
}

int16_t VFile::Create(bool replace)
{
    if (GetOpenState() > kPathClosed)
        return kFileErrExists;
    if (Exists()) {
        if (!replace)
            return kFileErrExists;
        ResetState();
        if (fWin.Delete() != kFileNoErr)
            return kFileErrCannotDelete;
    }
    // If creating fails, the state stays unresolved, and the next question finds out what is
    // really on the disk.
    ResetState();
    int16_t err = fWin.CreateNew();
    if (err != kFileNoErr)
        return err;
    // CreateNew leaves the system file open, so the state is set here without going through Open.
    SetState(kPathOpenReadWrite);
    return kFileNoErr;
}

int16_t VFile::CreateResourceFile(bool keepOpen, bool allowExisting)
{
    if (GetOpenState() > kPathClosed)
        return kFileErrExists;
    if (Exists() && !allowExisting)
        return kFileErrExists;
    ResetState();
    int16_t err = fWin.CreateNew();
    if (err != kFileNoErr)
        return err;
    SetState(kPathOpenReadWrite);

    uint8_t image[kResourceFileSize] = {};
    // The map starts with the same 16 bytes as the header, so the four values are written at
    // offsets 0 and 256. With no data in the file, data and map share the offset 256.
    for (uint8_t* p : {image, image + kResourceHeaderSize}) {
        PutBig32(p, kResourceHeaderSize);        // data offset
        PutBig32(p + 4, kResourceHeaderSize);    // map offset
        PutBig32(p + 8, 0);                      // data length
        PutBig32(p + 12, kResourceMapSize);      // map length
    }
    // The type list starts at the count itself (28), and the name list starts at the map's end
    // (30), so both are empty. The count is stored less one, so no types is -1, or 0xFFFF.
    uint8_t* map = image + kResourceHeaderSize;
    PutBig16(map + 24, 28);                      // type list offset
    PutBig16(map + 26, 30);                      // name list offset
    PutBig16(map + 28, 0xFFFF);                  // type count - 1
    err = WriteData(image, kResourceFileSize);
    // The file is closed even after a failed write; the write's error is then the one answered.
    int16_t closeErr = Close(false);
    return err != kFileNoErr ? err : closeErr;
}

int16_t VFile::Delete()
{
    if (GetOpenState() > kPathClosed)
        return kFileErrAlreadyOpen;
    if (!Exists())
        return kFileErrNotFound;
    ResetState();
    return fWin.Delete();
}

int16_t VFile::Rename(const VString& newName)
{
    if (GetOpenState() > kPathClosed)
        return kFileErrAlreadyOpen;
    if (!Exists())
        return kFileErrNotFound;
    std::u16string name = PathUnitsOf(newName);
    // A backslash is another system's separator: such a name came from a
    // path and would make a strange name here.
    if (name.empty() || name.find_first_of(u"/\\", 0, 2) != std::u16string::npos
        || name.find(u'\0') != std::u16string::npos)
        return kFileErrBadName;
    // From here on the old answer may be stale, whether or not the rename succeeds. After a
    // failure the path text is unchanged.
    ResetState();
    VText newPath;
    int16_t err = fWin.Rename(newName, newPath);
    if (err != kFileNoErr)
        return err;
    SetPathText(newPath);
    // The new name may have another extension, so the separate one must be taken again. The file
    // type stays as it was.
    SplitExtension();
    return kFileNoErr;
}

// --- data ---

int16_t VFile::ReadData(void* buffer, int32_t* count)
{
    if (GetState() <= kPathClosed) {
        *count = 0;
        return kFileErrNotOpen;
    }
    // Bytes still waiting in the stream would be missing from a direct read, so they are written
    // first.
    if (fStream != nullptr)
        FlushAttachedStream(fStream);
    return fWin.Read(buffer, count);
}

int16_t VFile::WriteData(const void* data, int32_t count)
{
    if (!IsOpenForWriting())
        return kFileErrNotWriting;
    return fWin.Write(data, count);
}

int16_t VFile::ReadDataAt(void* buffer, int32_t* count, int32_t position)
{
    int16_t err = SetPos(position);
    if (err != kFileNoErr) {
        *count = 0;
        return err;
    }
    return ReadData(buffer, count);
}

int16_t VFile::WriteDataAt(const void* data, int32_t count, int32_t position)
{
    // Checked before the seek, so that a refused write leaves the position where it was.
    if (!IsOpenForWriting())
        return kFileErrNotWriting;
    int16_t err = SetPos(position);
    return err != kFileNoErr ? err : WriteData(data, count);
}

int16_t VFile::ReadBlockAt(VFileBlock* block)
{
    // The block's count goes in as the bytes wanted and comes back as the bytes read. The call is
    // virtual, so a subclass's ReadDataAt is used.
    return ReadDataAt(block->buffer, &block->count, block->position);
}

int16_t VFile::SetPos(int32_t position)
{
    if (GetState() <= kPathClosed)
        return kFileErrNotOpen;
    // A position past the end is allowed; the next read or write reports.
    (void)fWin.Seek(position, /*fromStart=*/true);
    return kFileNoErr;
}

int32_t VFile::GetPos()
{
    return GetState() <= kPathClosed ? -1 : fWin.GetPos();
}

int16_t VFile::MovePos(int32_t delta)
{
    if (GetState() <= kPathClosed)
        return kFileErrNotOpen;
    // Unlike SetPos, this passes a failed seek on to the caller.
    return fWin.Seek(delta, /*fromStart=*/false);
}

int32_t VFile::GetSize(int16_t fork)
{
    if (GetOpenState() <= kPathClosed && !Exists())
        return -1;
    // An attached stream answers for either fork, before the system part is asked.
    if (fStream != nullptr)
        return int32_t(fStream->GetSize());
    return fWin.GetSize(fork);
}

int16_t VFile::SetSize(int32_t size)
{
    if (!IsOpenForWriting())
        return kFileErrNotWriting;
    return fWin.SetSize(size);
}

int16_t VFile::Flush()
{
    if (GetState() <= kPathClosed)
        return kFileErrNotOpen;
    // This reaches the system part only; it does not call FlushAttachedStream as Close and
    // ReadData do.
    return fWin.Flush();
}

// --- stream and observer ---

int16_t VFile::SetStream(VStream* stream)
{
    // Attaching the same stream again is allowed, but exchanging it needs a detach with null
    // first. The file never deletes the stream.
    if (stream != nullptr && fStream != nullptr && stream != fStream)
        return kFileErrAlreadyOpen;
    fStream = stream;
    return kFileNoErr;
}

void VFile::SetCloseObserver(VFileCloseObserver* observer, bool owned)
{
    // Passing the current observer again keeps it alive and only changes who owns it.
    if (fOwnsCloseObserver && fCloseObserver != observer)
        delete fCloseObserver;
    fCloseObserver = observer;
    fOwnsCloseObserver = owned && observer != nullptr;
}

// --- links ---

bool VFile::IsShortcut()
{
    char path[kNativePathSize];
    return GetNativePath(path, sizeof path, kCharSetUTF8) && TbNativeIsLink(path);
}

VPath* VFile::ResolveShortcut()
{
    char path[kNativePathSize];
    if (!IsShortcut()) {
        // Not a link: the file stands for itself.
        return Exists() ? new (std::nothrow) VFile(*this) : nullptr;
    }
    char target[kNativePathSize];
    TbNativeInfo info {};
    if (!GetNativePath(path, sizeof path, kCharSetUTF8) || TbNativeRealPath(path, target, sizeof target) != 0
        || TbNativeGetInfo(target, &info) != 0)
        return nullptr;    // the target is gone
    if (info.isFolder)
        return new (std::nothrow) VFolder(target, kCharSetUTF8);
    // Type 0 makes Init derive the type from the target's extension and not from the link's.
    return new (std::nothrow) VFile(target, kCharSetUTF8, 0, 0, 0);
}

int16_t VFile::MakeShortcut(const VPath& target)
{
    if (GetOpenState() > kPathClosed || Exists())
        return kFileErrExists;
    VText targetPath;
    target.GetFullPathText(targetPath);
    char to[kNativePathSize];
    char link[kNativePathSize];
    if (!NativePathOfUnits(PathUnitsOf(targetPath), to, sizeof to) || to[0] == 0
        || !GetNativePath(link, sizeof link, kCharSetUTF8))
        return kFileErrSystem;
    // The state was "missing" until now; resetting it lets the next question see the new link.
    ResetState();
    return TbNativeMakeLink(to, link) == 0 ? kFileNoErr : kFileErrSystem;
}

// --- copies ---

int16_t VFile::CopyData(VFile& destination)
{
    int32_t size = GetSize();
    if (size <= 0)
        return kFileNoErr;
    // Small files get a buffer of just their own size.
    int32_t room = size < kCopyBlock ? size : kCopyBlock;
    Ptr buffer = gMemoryMgr != nullptr ? gMemoryMgr->NewPtr(uint32_t(room)) : nullptr;
    if (buffer == nullptr)
        return kFileErrMemory;
    int16_t err = kFileNoErr;
    for (int32_t done = 0; done < size && err == kFileNoErr;) {
        int32_t count = size - done < room ? size - done : room;
        err = ReadDataAt(buffer, &count, done);
        // A short last read (200) still delivers its bytes.
        if (err == kFileErrEnd)
            err = kFileNoErr;
        // Without this exit, a source that became shorter during the copy would loop forever,
        // since done would no longer advance.
        if (err == kFileNoErr && count == 0)
            break;
        if (err == kFileNoErr)
            err = destination.WriteDataAt(buffer, count, done);
        done += count;
    }
    gMemoryMgr->DisposePtr(buffer);
    // Cuts the destination at the end of the last write, in case fewer bytes arrived than the
    // source's size promised.
    if (err == kFileNoErr)
        err = destination.SetSize(destination.GetPos());
    return err;
}

// True when both paths lead to one existing file.
bool SameFile(const VFile& a, const VFile& b)
{
    char pathA[kNativePathSize];
    char pathB[kNativePathSize];
    char realA[kNativePathSize];
    char realB[kNativePathSize];
    // Resolved paths are compared, so a link and its target count as one file. A path that cannot
    // be resolved makes the answer false.
    return a.GetNativePath(pathA, sizeof pathA, kCharSetUTF8) && b.GetNativePath(pathB, sizeof pathB, kCharSetUTF8)
        && TbNativeRealPath(pathA, realA, sizeof realA) == 0 && TbNativeRealPath(pathB, realB, sizeof realB) == 0
        && std::strcmp(realA, realB) == 0;
}

int16_t VFile::CopyTo(VFile& destination, bool replace, bool intoExisting)
{
    if (!Exists())
        return kFileErrNotFound;
    // Replacing or cutting the destination would destroy the source first.
    if (&destination == this || SameFile(*this, destination))
        return kFileErrExists;
    int16_t err;
    // With intoExisting the file is kept and its contents are cut, and replace is not looked at.
    // Otherwise Create makes a new file and deletes an existing one only when replace is set.
    if (intoExisting) {
        if (!destination.Exists())
            return kFileErrNotFound;
        err = destination.Open(kFileOpenWrite);
        if (err == kFileNoErr)
            err = destination.SetSize(0);
        if (err != kFileNoErr) {
            // The open's error is the one answered.
            (void)destination.Close(false);
            return err;
        }
    } else {
        err = destination.Create(replace);
        if (err != kFileNoErr)
            return err;
    }
    // A source the caller already had open is used as it is and stays open; only one opened here
    // is closed again.
    bool opened = false;
    if (GetOpenState() <= kPathClosed) {
        err = Open(kFileOpenRead);
        opened = err == kFileNoErr;
    }
    if (err == kFileNoErr)
        err = CopyData(destination);
    // The destination is closed even when the copy failed. The first error counts, in the order
    // copy, destination, source.
    int16_t closeDestination = destination.Close(false);
    int16_t closeSource = opened ? Close(false) : kFileNoErr;
    if (err != kFileNoErr)
        return err;
    return closeDestination != kFileNoErr ? closeDestination : closeSource;
}

int16_t VFile::CopyToName(const VString& path, bool replace, bool intoExisting)
{
    if (!Exists())
        return kFileErrNotFound;
    VFile destination(path, fType, fCreator, 0);
    return CopyTo(destination, replace, intoExisting);
}

int16_t VFile::CopyFrom(VFile& source, bool replace)
{
    return source.CopyTo(*this, replace, /*intoExisting=*/false);
}

// --- times ---

int64_t VFile::GetCreationTime(VValue* date, VValue* time)
{
    return fWin.GetCreationTime(date, time);
}

int64_t VFile::GetModificationTime(VValue* date, VValue* time)
{
    return fWin.GetModificationTime(date, time);
}

// --- toolbox files ---

int16_t VFile::OpenThroughToolbox(int8_t permission)
{
    if (fWin.IsOpen())
        return kFileErrNotOpen;
    if (!Exists())
        return kFileErrNotFound;
    int16_t err = fWin.OpenToolboxFile(permission);
    // The state is "open for reading" whatever the permission, so WriteData and SetSize refuse,
    // and Close does not tell the observer.
    if (err == kFileNoErr)
        SetState(kPathOpenRead);
    return err;
}

int16_t VFile::DetachHandle()
{
    SetState(kPathClosed);
    if (!fWin.IsOpen())
        return kFileErrNotOpen;
    // The file is given up without being closed, so whoever took its handle has to close it.
    fWin.Detach();
    return kFileNoErr;
}

// --- type and creator ---

void VFile::SetTypeAndCreator(uint32_t type, uint32_t creator)
{
    // Changes this object only; the record that GetStoredTypeAndCreator reads is not written.
    fType = type;
    fCreator = creator;
}

bool VFile::IsTypeFlagged() const
{
    return FileTypeFlag(fType);
}

int16_t VFile::GetStoredTypeAndCreator(uint32_t* type, uint32_t* creator)
{
    char path[kNativePathSize];
    uint8_t record[kTbMacInfoSize] = {};
    int32_t length = kTbMacInfoSize;
    // The creator ends at byte 20 + 4 = 24, so a shorter record is refused. Comparing 4 bytes
    // includes the zero after "AFP". On failure the outputs are left untouched.
    if (!GetNativePath(path, sizeof path, kCharSetUTF8) || TbNativeReadMacInfo(path, record, &length) != 0
        || length < 24 || std::memcmp(record, "AFP", 4) != 0)
        return kFileErrNotFound;
    auto big32 = [](const uint8_t* p) {
        // Each high byte is widened to unsigned before shifting, so a top byte of 0x80 or more
        // does not run into a sign bit. The bytes 54 45 58 54 give 0x54455854.
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    };
    *type = big32(record + 16);
    *creator = big32(record + 20);
    return kFileNoErr;
}

int16_t VFile::GetFileSpec(TbFSSpec* spec) const
{
    char path[kNativePathSize];
    if (spec == nullptr || !GetNativePath(path, sizeof path, kCharSetUTF8))
        return kFileErrSystem;
    OSErr err = TbNativePathToFSSpec(path, spec);
    // Only a missing folder counts as "not found"; other toolbox errors become the general system
    // error.
    return err == kTbNoErr ? kFileNoErr : (err == kTbDirNotFoundErr ? kFileErrNotFound : kFileErrSystem);
}

Handle VFile::NewPathHandle() const
{
    VText full;
    GetFullPath(full);
    return NewPathHandleOf(full, /*folder=*/false);
}

// --- the program's own file ---

// VSystem's answer is built here: a file is the files layer's to make, and
// the core below it only declares the question.
VFile* VSystem::GetApplicationFile() const
{
    char path[4096];
    if (TbNativeProgramPath(path, int32_t(sizeof path)) != 0 || path[0] == 0)
        return nullptr;
    VText text;
    text.FromChars(path, 0, int32_t(std::strlen(path)), kCharSetUTF8);
    // Each call makes a new object, whose type Init derives from the program file's extension.
    return new VFile(text);
}

std::string NativePathOf(const VFile& file)
{
    VStr<1024> text;
    file.GetFullPathText(text);
    char bytes[4096];
    text.ToCString(bytes, int32_t(sizeof bytes), kCharSetUTF8);
    return bytes;
}
