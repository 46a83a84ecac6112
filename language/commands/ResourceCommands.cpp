// The resource file, resource and picture library commands.
#include "language/commands/ResourceCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/BlobCommands.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/PictureArguments.h"
#include "language/commands/PictureCommands.h"
#include "language/commands/ValueFormats.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/TextCompare.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/graphics/ColorIconData.h"
#include "framework/graphics/PictureBridge.h"
#include "framework/util/ValueCell.h"
#include "platform/native/NativeImageCodec.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Implements the language's resource commands over two separate stores. Files opened by a method
// go into one shared list; a ResFileSelection makes one of them current for the length of a
// command, reads go through its Find methods, and writes go through WriteResourceBytes, which
// refuses files the list does not mark as writable. The picture library lives in the structure's
// resources instead, reached through StructureResources, as picture resources plus one index
// resource that names them. Commands that report success set OK to 0 first and to 1 only at their
// end, so an early return means failure.
constexpr uint32_t kPictType = FourCC("PICT");
constexpr uint32_t kTextType = FourCC("TEXT");
constexpr uint32_t kStringType = FourCC("STR ");
constexpr uint32_t kStringListType = FourCC("STR#");
constexpr uint32_t kLibraryIndexType = FourCC("PIC#");
constexpr int16_t kLibraryIndexId = 128;
constexpr OSErr kErrFileNotFound = -43;
constexpr OSErr kErrPermission = -5000;
// Picture values with fewer bytes than this are refused before the trailer length is subtracted
// from their size.
constexpr int32_t kMinStoredPicture = 7;

// --- the language's resource files ---

struct LanguageResFile {
    int16_t refNum = 0;
    bool alreadyOpen = false;   // the program had it open before: never closed here
    bool readOnly = false;      // the method may only read it: never written
};

// The order of the list matters: its last entry is the file that commands use when they get no
// file argument. The list lives from the first call on and is shared by all commands here.
std::vector<LanguageResFile>& LanguageFiles()
{
    static std::vector<LanguageResFile> files;
    return files;
}

// The pointer refers into the vector, so it holds only until a file is added to or erased from the
// list; the callers here use it at once and do not keep it.
LanguageResFile* FindLanguageFile(int16_t refNum)
{
    for (LanguageResFile& file : LanguageFiles())
        if (file.refNum == refNum)
            return &file;
    return nullptr;
}

// A file the language may write: one it opened, that the program did not
// have open already.
bool IsWritableLanguageFile(int16_t refNum)
{
    // A file that is not in the list fails here too, so the structure's own file or another file
    // further down the chain is not writable through these commands unless a method opened it.
    const LanguageResFile* file = FindLanguageFile(refNum);
    return file != nullptr && !file->alreadyOpen && !file->readOnly;
}

// Writes a listed file's changes and closes it when this list opened it. A
// file the program had open already is the program's to write.
void CloseListedFile(const LanguageResFile& file)
{
    if (file.alreadyOpen)
        return;
    // Updating comes before closing, since the changes made in memory need the file still open to
    // reach the disk. A read-only file skips the update and is only closed.
    if (!file.readOnly)
        TbUpdateResFile(file.refNum);
    TbCloseResFile(file.refNum);
}

// The resource file of the language a command works in, for its length:
// the file argument when it names a listed file (then only that file is
// searched), else the chain from the file the language opened last. The
// file that was current comes back at the end.
class ResFileSelection {
public:
    // The current file is saved before the body changes it, so the destructor can put it back on
    // every way out of a command. Argument n may lie beyond the arguments given, which counts as
    // no file argument.
    ResFileSelection(const CommandFrame* frame, int16_t n)
        : fSaved(TbCurResFile())
    {
        // The range is tested before the number is cut to 16 bits: 65541 would otherwise become 5
        // and match a listed file with reference 5. A number that names no listed file is not an
        // error and falls through to the file opened last.
        int32_t reference = 0;
        if (n <= frame->argumentCount && !IsArgOmitted(frame, n) && GetOptionalArgLong(frame, n, &reference)
            && reference >= INT16_MIN && reference <= INT16_MAX && FindLanguageFile(int16_t(reference)) != nullptr) {
            TbUseResFile(int16_t(reference));
            fSingle = true;
        } else if (!LanguageFiles().empty()) {
            // Only the starting point changes here; fSingle stays false, so lookups go on from
            // this file through the rest of the chain. With an empty list the current file stays
            // as it is, and CanWrite then returns false.
            TbUseResFile(LanguageFiles().back().refNum);
        }
    }
    // Selections must end in the reverse order of their making, which block scope ensures;
    // commands close the block early when they store the result after the lookup.
    ~ResFileSelection() { TbUseResFile(fSaved); }
    ResFileSelection(const ResFileSelection&) = delete;
    ResFileSelection& operator=(const ResFileSelection&) = delete;

    bool Single() const { return fSingle; }
    // Where writes go: the current file, when the language may write it.
    bool CanWrite() const { return IsWritableLanguageFile(TbCurResFile()); }
    // A handle whose master pointer is null counts as not found, so callers can read the data
    // without a second test. The handle still belongs to its resource file and must not be
    // disposed by the caller.
    Handle Find(uint32_t type, int16_t id) const
    {
        Handle h = fSingle ? TbGet1Resource(type, id) : TbGetResource(type, id);
        return h != nullptr && *h != nullptr ? h : nullptr;
    }
    // A resource without its data (listing, deleting, renaming).
    Handle FindUnloaded(uint32_t type, int16_t id) const
    {
        // Loading is a global switch of the resource calls, so it is turned on again right after
        // the lookup; left off, later lookups would return handles without data. The handle
        // returned here may have a null master pointer and serves only for information, attributes
        // and deletion.
        TbSetResLoad(false);
        Handle h = fSingle ? TbGet1Resource(type, id) : TbGetResource(type, id);
        TbSetResLoad(true);
        return h;
    }

private:
    int16_t fSaved;
    bool fSingle = false;
};

// The four-character type of argument n; false for fewer than 4 characters.
bool TypeArg(const CommandFrame* frame, int16_t n, uint32_t* type)
{
    // The first character becomes the highest byte, as in FourCC: "TEXT" gives 0x54455854.
    // Characters after the fourth are ignored, so "TEXTS" names the same type, and a short text
    // leaves the output untouched.
    const std::string text = ArgPStringText(frame, n);
    if (text.size() < 4)
        return false;
    *type = (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16)
        | (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
    return true;
}

// A resource id argument; false outside -32768 .. 32767.
bool IdArg(const CommandFrame* frame, int16_t n, int16_t* id)
{
    // A language error that is already pending also gives false, whatever the number is. Without
    // the range test 65664 would be cut to 128 and address another resource.
    const int32_t value = GetArgLong(frame, n);
    if (LastLanguageError != 0 || value < INT16_MIN || value > INT16_MAX)
        return false;
    *id = int16_t(value);
    return true;
}

// The inverse of TypeArg: the shifts are 24, 16, 8 and 0, so the highest byte becomes the first
// character.
std::string TypeText(uint32_t type)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[size_t(i)] = char((type >> (24 - 8 * i)) & 0xFF);
    return text;
}

// Longer texts are cut to 255 bytes, the most a length byte can hold: 300 bytes give a length of
// 255. The buffer needs room for 256 bytes, and no terminating zero is written.
void PString(const std::string& text, unsigned char* out)
{
    out[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(out + 1, text.data(), out[0]);
}

// The bytes of a resource handle.
std::vector<uint8_t> BytesOf(Handle h)
{
    // The result is a copy, so it stays valid after the resource file changes or the handle is
    // disposed. A null handle, an unloaded one and an empty one all give an empty vector.
    std::vector<uint8_t> bytes;
    if (h == nullptr || *h == nullptr)
        return bytes;
    const int32_t size = TbGetHandleSize(h);
    if (size > 0)
        bytes.assign(reinterpret_cast<const uint8_t*>(*h), reinterpret_cast<const uint8_t*>(*h) + size);
    return bytes;
}

// Writes the bytes as the resource (type, id) of the current file, made
// when missing (with an empty name); OK = 1 on success, message 112 for an
// error.
void WriteResourceBytes(const ResFileSelection& selection, uint32_t type, int16_t id, const uint8_t* data,
    int32_t size)
{
    // This return is silent: OK keeps the 0 that the calling command set, and no message appears.
    if (!selection.CanWrite())
        return;
    // Only the current file is searched. A search through the chain could find the same type and
    // id in another file and change that one instead.
    Handle h = TbGet1Resource(type, id);
    OSErr err = 0;
    if (h != nullptr) {
        // An existing resource keeps its handle, name and attributes and only takes the new size.
        // If the resize fails, the error set here skips the copy and the write below.
        TbSetHandleSize(h, size);
        err = TbMemError();
    } else {
        h = TbNewHandle(size);
        if (h == nullptr) {
            err = kTbMemFullErr;
        } else {
            if (size > 0)
                std::memcpy(*h, data, size_t(size));
            const unsigned char noName[1] = {0};
            // Once added, the handle belongs to the resource file. Only when adding fails is it
            // still this function's to dispose, and it is then set to null so that nothing below
            // touches it.
            TbAddResource(h, type, id, noName);
            err = TbResError();
            if (err != 0) {
                TbDisposeHandle(h);
                h = nullptr;
            }
        }
    }
    if (err == 0 && h != nullptr) {
        // The test for size keeps memcpy away from a null data pointer, which an empty vector may
        // hand over. An existing resource receives its bytes here for the first time.
        if (size > 0)
            std::memcpy(*h, data, size_t(size));
        // The change mark has to come before the write, because writing a resource acts only on
        // one marked as changed. Each step's error is read before the next call can replace it.
        TbChangedResource(h);
        err = TbResError();
        if (err == 0) {
            TbWriteResource(h);
            err = TbResError();
        }
    }
    if (err != 0) {
        ReportRuntimeError(kMessageResourceWrite, err);
        return;
    }
    SetOKStatus(1);
}

// --- opening and closing ---

void OpenResourceFile(CommandFrame* frame, bool create)
{
    // Both error variables are cleared at the start, so the later test of LastLanguageError sees
    // only what this command caused.
    SetOKStatus(0);
    LastToolboxError = 0;
    LastLanguageError = 0;
    // The file type argument is not read: files here have no type to
    // filter or set, only their names.
    const std::string name = ArgPStringText(frame, 1);
    int16_t reference = 0;
    // No name: the file dialogs choose one; there is none to show here, so
    // the choice is cancelled.
    if (!name.empty()) {
        // The file named is the one chosen: DOCUMENT names it.
        unsigned char chosen[256];
        PString(name, chosen);
        SetDocumentVariable(chosen);
        OSErr err = 0;
        // Creation only makes the file on disk; the opening below is common to both commands. A
        // creation error leaves err set and skips it.
        if (create) {
            TbCreateResFile(name.c_str());
            err = TbResError();
            if (err == kTbDuplicateNameErr) {
                // An existing file is replaced by a new, empty one; one the
                // program has open is not the method's to replace.
                err = kErrPermission;
                // The open test comes first, so a file in use is never removed. When the file is
                // open or cannot be removed, err stays at the permission error and is reported
                // below.
                if (!TbIsResFileOpen(name.c_str()) && std::remove(name.c_str()) == 0) {
                    TbCreateResFile(name.c_str());
                    err = TbResError();
                }
            }
            if (err != 0) {
                unsigned char text[256];
                PString(name, text);
                ReportRuntimeErrorText(kMessageResourceFileCreate, err, text);
            }
        }
        if (err == 0 && LastLanguageError == 0) {
            // Opening a resource file makes it current, so the earlier one is saved here and set
            // again after the open. The language reaches the new file through the list, not
            // through the current file.
            const int16_t saved = TbCurResFile();
            // This must be asked before the open, after which the answer would be true for every
            // file. It decides whether CloseListedFile may close the file later.
            const bool alreadyOpen = TbIsResFileOpen(name.c_str());
            // Writing needs the file's write permission; a file the method
            // may only read is still opened, and written nowhere.
            const bool writable = access(name.c_str(), W_OK) == 0;
            const int16_t ref = TbOpenResFile(name.c_str());
            // A reference of -1 means failure. When the resource calls give no error of their own,
            // file not found stands in, so err cannot stay 0 on a failed open.
            err = ref == -1 ? (TbResError() != 0 ? TbResError() : int16_t(kErrFileNotFound)) : 0;
            TbUseResFile(saved);
            if (err == 0) {
                // A reference already listed keeps its first entry with its flags and its place. A
                // second entry would make the closing commands close the same file twice, and
                // would wrongly mark it as open before.
                if (FindLanguageFile(ref) == nullptr)
                    LanguageFiles().push_back({ref, alreadyOpen, !writable});
                reference = ref;
                SetOKStatus(1);
            } else {
                unsigned char text[256];
                PString(ArgPStringText(frame, 1), text);
                ReportRuntimeErrorText(kMessageResourceFileOpen, err, text);
            }
        }
    }
    // The reference is returned as a cell of the time type. It is 0 when the name was empty or the
    // file could not be created or opened.
    if (frame->result != nullptr) {
        ResetCell(frame->result);
        SetCellType(frame->result, kCellTime);
        SetCellLong(frame->result, kCellValueOffset, reference);
    }
}

void CmdCreateResourceFile(CommandFrame* frame)
{
    OpenResourceFile(frame, true);
}

void CmdOpenResourceFile(CommandFrame* frame)
{
    OpenResourceFile(frame, false);
}

void CmdCloseResourceFile(CommandFrame* frame)
{
    // The reference is compared as a full 32-bit number, so one outside the 16-bit range matches
    // nothing. An unknown reference does nothing and OK is not touched here.
    const int32_t reference = GetArgLong(frame, 1);
    std::vector<LanguageResFile>& files = LanguageFiles();
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->refNum != reference)
            continue;
        CloseListedFile(*it);
        // Erasing invalidates the iterator, so the function returns at once. If this was the last
        // entry, the one opened before it becomes the default file of the other commands.
        files.erase(it);
        return;
    }
}

// --- listing and deleting ---

void CmdResourceTypeList(CommandFrame* frame)
{
    // The count and the index calls below must use the same scope, either one file or the chain,
    // or the indexes would run over a different set than the one counted.
    ResFileSelection selection(frame, 2);
    const int16_t count = selection.Single() ? TbCount1Types() : TbCountTypes();
    PrepareStringArrayArg(frame, 1, count);
    if (LastLanguageError != 0)
        return;
    for (int16_t i = 1; i <= count; ++i) {
        const uint32_t type = selection.Single() ? TbGet1IndexedType(i) : TbGetIndexedType(i);
        unsigned char text[256];
        PString(TypeText(type), text);
        // Types are indexed from 1, as are the elements of the scratch array, which reaches the
        // variable only when it is stored after the loop.
        SetScratchArrayString(i, text);
    }
    StoreScratchArrayToVarArg(frame, 1);
}

void CmdResourceList(CommandFrame* frame)
{
    uint32_t type = 0;
    if (!TypeArg(frame, 1, &type))
        return;
    ResFileSelection selection(frame, 4);
    const int16_t count = selection.Single() ? TbCount1Resources(type) : TbCountResources(type);
    ValueCell ids;
    ResetCell(&ids);
    // A true result ends the command. This return stands before loading is turned off, so it has
    // no switch to restore.
    if (PrepareNumericArrayArg(frame, 2, count, &ids))
        return;
    PrepareStringArrayArg(frame, 3, count);
    // Only ids and names are wanted, so the data is not read. The loop leaves through its
    // condition rather than a return, which ensures that loading is turned on again even after a
    // language error.
    TbSetResLoad(false);
    for (int16_t i = 1; i <= count && LastLanguageError == 0; ++i) {
        Handle h = selection.Single() ? TbGet1IndexedResource(type, i) : TbGetIndexedResource(type, i);
        int16_t id = 0;
        uint32_t found = 0;
        unsigned char name[256] = {0};
        // A resource that cannot be fetched keeps its place with id 0 and an empty name, so the
        // two arrays stay parallel.
        if (h != nullptr)
            TbGetResInfo(h, &id, &found, name);
        SetNumericArrayElement(&ids, i, id);
        SetScratchArrayString(i, name);
    }
    TbSetResLoad(true);
    StoreArrayToVarArg(frame, 2, &ids);
    StoreScratchArrayToVarArg(frame, 3);
}

void CmdDeleteResource(CommandFrame* frame)
{
    SetOKStatus(0);
    uint32_t type = 0;
    int16_t id = 0;
    if (!TypeArg(frame, 1, &type) || !IdArg(frame, 2, &id))
        return;
    ResFileSelection selection(frame, 3);
    // Without a file argument the search runs through the chain and may find the resource in a
    // file the language did not open. That is why the resource's home file is tested below, and
    // not the current file.
    Handle h = selection.FindUnloaded(type, id);
    // Only from a file the language may write.
    if (h == nullptr || !IsWritableLanguageFile(TbHomeResFile(h)))
        return;
    // There is no write call here; for a file this list opened and may write, CloseListedFile
    // updates the file before closing it.
    TbDeleteResource(h);
    if (const OSErr err = TbResError(); err != 0) {
        ReportRuntimeError(kMessageResourceDelete, err);
        return;
    }
    SetOKStatus(1);
}

// --- pictures, texts and strings ---

// With a file of the language as its third argument the picture comes from
// that file alone; without one it is looked up as before (the structure's
// pictures, then the open chain).
void CmdGetPictureResourceOfFile(CommandFrame* frame)
{
    // An omitted, unreadable or unlisted file argument leads to CmdGetPictureResource, which then
    // handles the whole command, so nothing may be changed before this decision.
    int32_t reference = 0;
    if (frame->argumentCount < 3 || IsArgOmitted(frame, 3) || !GetOptionalArgLong(frame, 3, &reference)
        || FindLanguageFile(int16_t(reference)) == nullptr || reference < INT16_MIN || reference > INT16_MAX) {
        CmdGetPictureResource(frame);
        return;
    }
    SetOKStatus(0);
    int16_t id = 0;
    if (!IdArg(frame, 1, &id))
        return;
    std::vector<uint8_t> bytes;
    {
        ResFileSelection selection(frame, 3);
        Handle h = selection.Find(kPictType, id);
        if (h == nullptr)
            return;
        // The bytes are copied inside the block, so the earlier current file is back before the
        // picture is stored in the variable.
        bytes = BytesOf(h);
    }
    if (StorePictureArg(frame, 2, bytes) && LastLanguageError == 0)
        SetOKStatus(1);
}

// Get icon resource (id; picture {; file}): the 'cicn' colour icon drawn
// into a new picture, transparent where its mask is clear.
void CmdGetIconResource(CommandFrame* frame)
{
    SetOKStatus(0);
    int16_t id = 0;
    if (!IdArg(frame, 1, &id))
        return;
    std::vector<uint8_t> icon;
    {
        ResFileSelection selection(frame, 3);
        Handle h = selection.Find(kColorIconResourceType, id);
        if (h == nullptr)
            return;
        icon = BytesOf(h);
    }
    // The icon passes through several forms: resource bytes, pixels, PNG data, an imported
    // picture, and at last the bytes stored in the argument. An icon that cannot be decoded or
    // encoded ends the command with OK 0 and no message.
    NativeImage image;
    std::vector<uint8_t> png;
    if (!DecodeColorIconPixels(icon.data(), uint32_t(icon.size()), &image.width, &image.height, &image.pixels)
        || NativeImageEncode(NativeImageFormat::kPng, image, 0, &png) != kNativeImageNoErr)
        return;
    Handle data = TbNewHandle(int32_t(png.size()));
    if (data == nullptr) {
        ReportRuntimeError(kMessageLibraryPicture, kTbMemFullErr);
        return;
    }
    std::memcpy(*data, png.data(), png.size());
    int16_t err = 0;
    Handle picture = ImportPictureFromData(data, &err);
    // The PNG block is disposed whether or not the import worked, before the result is tested, so
    // the error return below does not leak it.
    TbDisposeHandle(data);
    if (picture == nullptr) {
        ReportRuntimeError(kMessageLibraryPicture, err != 0 ? err : int16_t(kTbMemFullErr));
        return;
    }
    // The picture handle belongs to this command. Its bytes are copied so that it can be disposed
    // before the store, whose outcome then no longer matters for it.
    const std::vector<uint8_t> bytes = BytesOf(picture);
    TbDisposeHandle(picture);
    if (StorePictureArg(frame, 2, bytes) && LastLanguageError == 0)
        SetOKStatus(1);
}

void CmdSetPictureResource(CommandFrame* frame)
{
    SetOKStatus(0);
    int16_t id = 0;
    std::vector<uint8_t> picture;
    // The id is checked before the picture is loaded, and a picture below the minimum size ends
    // the command with OK 0 and no message.
    if (!IdArg(frame, 1, &id) || !LoadPictureArg(frame, 2, &picture) || picture.size() < size_t(kMinStoredPicture))
        return;
    ResFileSelection selection(frame, 3);
    // The stored picture has no trailer.
    WriteResourceBytes(selection, kPictType, id, picture.data(), int32_t(picture.size()) - kPictureTrailerBytes);
}

void CmdGetTextResource(CommandFrame* frame)
{
    SetOKStatus(0);
    int16_t id = 0;
    Handle text = nullptr;
    if (IdArg(frame, 1, &id)) {
        ResFileSelection selection(frame, 2);
        text = selection.Find(kTextType, id);
    }
    // The result is set on every path, with a null handle when the id is invalid or the resource
    // is missing, so the caller does not see a result left from before.
    SetResultTextHandle(frame, text);
    if (text != nullptr)
        SetOKStatus(1);
}

void CmdSetTextResource(CommandFrame* frame)
{
    SetOKStatus(0);
    int16_t id = 0;
    if (!IdArg(frame, 1, &id))
        return;
    // The wrapper owns the argument's text handle and releases it on each return. The bytes are
    // copied out of it before a resource file is selected.
    OwnedHandle text(GetArgTextHandle(frame, 2));
    if (!text || LastLanguageError != 0)
        return;
    const std::vector<uint8_t> bytes = BytesOf(text.Get());
    ResFileSelection selection(frame, 3);
    WriteResourceBytes(selection, kTextType, id, bytes.data(), int32_t(bytes.size()));
}

void CmdGetStringResource(CommandFrame* frame)
{
    SetOKStatus(0);
    int16_t id = 0;
    unsigned char string[256] = {0};
    bool found = false;
    if (IdArg(frame, 1, &id)) {
        ResFileSelection selection(frame, 2);
        const std::vector<uint8_t> bytes = BytesOf(selection.Find(kStringType, id));
        // An empty resource has no length byte and counts as not found; this test also keeps the
        // subtraction below from wrapping around.
        if (!bytes.empty()) {
            found = true;
            // The length byte never claims more than the resource holds.
            string[0] = uint8_t(std::min<size_t>(bytes[0], bytes.size() - 1));
            std::memcpy(string + 1, bytes.data() + 1, string[0]);
        }
    }
    SetResultString(frame, string);
    if (found)
        SetOKStatus(1);
}

void CmdSetStringResource(CommandFrame* frame)
{
    SetOKStatus(0);
    int16_t id = 0;
    if (!IdArg(frame, 1, &id))
        return;
    unsigned char string[256];
    PString(ArgPStringText(frame, 2), string);
    ResFileSelection selection(frame, 3);
    // The size counts the length byte: "abc" is stored as 4 bytes. The text was cut to 255
    // characters, so at most 256 bytes are written.
    WriteResourceBytes(selection, kStringType, id, string, int32_t(string[0]) + 1);
}

void CmdGetResource(CommandFrame* frame)
{
    SetOKStatus(0);
    uint32_t type = 0;
    int16_t id = 0;
    if (!TypeArg(frame, 1, &type) || !IdArg(frame, 2, &id))
        return;
    std::vector<uint8_t> bytes;
    {
        ResFileSelection selection(frame, 4);
        Handle h = selection.Find(type, id);
        if (h == nullptr)
            return;
        // An empty resource that exists goes on with an empty vector and is stored as such; only a
        // missing one returns early with OK 0.
        bytes = BytesOf(h);
    }
    if (StoreBlob(frame, 3, bytes))
        SetOKStatus(1);
}

void CmdSetResource(CommandFrame* frame)
{
    SetOKStatus(0);
    uint32_t type = 0;
    int16_t id = 0;
    BlobBytes bytes;
    // The conditions run from left to right, so the blob is loaded only after the type and the id
    // have proved valid.
    if (!TypeArg(frame, 1, &type) || !IdArg(frame, 2, &id) || !LoadBlob(frame, 3, &bytes))
        return;
    ResFileSelection selection(frame, 4);
    WriteResourceBytes(selection, type, id, bytes.data(), int32_t(bytes.size()));
}

// --- string lists ---

void CmdGetIndexedString(CommandFrame* frame)
{
    SetOKStatus(0);
    int16_t id = 0;
    std::string item;
    bool found = false;
    if (IdArg(frame, 1, &id)) {
        const int32_t index = GetArgLong(frame, 2);
        ResFileSelection selection(frame, 3);
        const std::vector<uint8_t> bytes = BytesOf(selection.Find(kStringListType, id));
        // A missing list arrives here as zero bytes. The item then set as the result stays
        // whatever StringListItem left in it, and OK follows its return value.
        found = StringListItem(bytes.data(), int32_t(bytes.size()), index, &item);
    }
    SetResultStringText(frame, item);
    if (found)
        SetOKStatus(1);
}

void CmdStringListToArray(CommandFrame* frame)
{
    SetOKStatus(0);
    int16_t id = 0;
    if (!IdArg(frame, 1, &id))
        return;
    std::vector<std::string> items;
    {
        ResFileSelection selection(frame, 3);
        Handle h = selection.Find(kStringListType, id);
        if (h == nullptr)
            return;
        const std::vector<uint8_t> bytes = BytesOf(h);
        items = ReadStringListBytes(bytes.data(), int32_t(bytes.size()));
    }
    // The array is prepared only after the list has been found, so a missing resource leaves the
    // method's array as it was.
    PrepareStringArrayArg(frame, 2, int32_t(items.size()));
    if (LastLanguageError != 0)
        return;
    for (size_t i = 0; i < items.size(); ++i) {
        unsigned char text[256];
        PString(items[i], text);
        // Items count from 0 and array elements from 1, so items[0] goes into element 1.
        SetScratchArrayString(int32_t(i + 1), text);
    }
    StoreScratchArrayToVarArg(frame, 2);
    if (LastLanguageError == 0)
        SetOKStatus(1);
}

void CmdArrayToStringList(CommandFrame* frame)
{
    SetOKStatus(0);
    const int32_t last = GetStringArrayArgCount(frame, 1);
    if (last < 0 || LastLanguageError != 0)
        return;
    std::vector<std::string> items;
    // Elements beyond the limit of a string list are dropped without an error, and the command can
    // still set OK to 1.
    const int32_t count = std::min(last, kMaxStringListItems);
    items.reserve(size_t(count));
    for (int32_t i = 1; i <= count; ++i) {
        unsigned char text[256] = {0};
        // The strings are copied out of the scratch array before the id argument is read below, so
        // the list no longer depends on that shared array.
        GetScratchArrayString(i, text);
        items.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    int16_t id = 0;
    if (!IdArg(frame, 2, &id))
        return;
    const std::vector<uint8_t> bytes = WriteStringListBytes(items);
    ResFileSelection selection(frame, 3);
    WriteResourceBytes(selection, kStringListType, id, bytes.data(), int32_t(bytes.size()));
}

// --- names and attributes ---

enum class InfoKind { setName = 1, getName = 2, setAttributes = 3, getAttributes = 4 };

// All four commands share this body. The getters take the file as argument 3, while the setters
// have the new value there and take the file as argument 4.
void ResourceInfo(CommandFrame* frame, InfoKind kind)
{
    SetOKStatus(0);
    const bool setting = kind == InfoKind::setName || kind == InfoKind::setAttributes;
    uint32_t type = 0;
    int16_t id = 0;
    const bool valid = TypeArg(frame, 1, &type) && IdArg(frame, 2, &id);
    if (!valid || LastLanguageError != 0) {
        // The getters still need a result when their arguments are invalid, so they give an empty
        // name or 0. The setters have none to give.
        if (kind == InfoKind::getName)
            SetResultStringText(frame, std::string());
        else if (kind == InfoKind::getAttributes)
            SetResultLong(frame, 0);
        return;
    }
    ResFileSelection selection(frame, setting ? 4 : 3);
    // The setters look only in the current file, and only when the language may write it, so they
    // cannot rename or change a resource found further along the chain. The getters search without
    // loading data.
    Handle h = setting ? (selection.CanWrite() ? TbGet1Resource(type, id) : nullptr) : selection.FindUnloaded(type, id);
    switch (kind) {
    case InfoKind::getName: {
        unsigned char name[256] = {0};
        int16_t found = 0;
        uint32_t foundType = 0;
        if (h != nullptr)
            TbGetResInfo(h, &found, &foundType, name);
        // The result is set even when no resource was found. The shared test after the switch then
        // returns with OK still 0.
        SetResultString(frame, name);
        break;
    }
    case InfoKind::getAttributes:
        SetResultLong(frame, h != nullptr ? TbGetResAttrs(h) : 0);
        break;
    case InfoKind::setName: {
        if (h == nullptr)
            return;
        unsigned char name[256];
        PString(ArgPStringText(frame, 3), name);
        TbSetResInfo(h, id, name);
        break;
    }
    case InfoKind::setAttributes:
        if (h == nullptr)
            return;
        TbSetResAttrs(h, int16_t(GetArgLong(frame, 3)));
        break;
    }
    if (h == nullptr)
        return;
    // The resource is marked and written at once, but only if setting the name or the attributes
    // gave no error; marking first could hide that error.
    if (setting) {
        OSErr err = TbResError();
        if (err == 0) {
            TbChangedResource(h);
            TbWriteResource(h);
            err = TbResError();
        }
        if (err != 0) {
            ReportRuntimeError(kMessageResourceWrite, err);
            return;
        }
    }
    SetOKStatus(1);
}

void CmdResourceInfo(CommandFrame* frame)
{
    ResourceInfo(frame, InfoKind::getName);
}

void CmdSetResourceName(CommandFrame* frame)
{
    ResourceInfo(frame, InfoKind::setName);
}

void CmdResourceAttributes(CommandFrame* frame)
{
    ResourceInfo(frame, InfoKind::getAttributes);
}

void CmdSetResourceAttributes(CommandFrame* frame)
{
    ResourceInfo(frame, InfoKind::setAttributes);
}

// --- the picture library, in the structure's resources ---

// Runs with the structure's resource file current.
class StructureResources {
public:
    // Resource calls made while this object lives work on the structure's file. When there is no
    // structure the current file is unchanged, so callers must test Present before they read or
    // write.
    StructureResources()
        : fSaved(PseudoCurResFile())
    {
        if (CPseudoResFile* structure = PseudoStructureFile(); structure != nullptr) {
            PseudoUseResFile(structure->RefNum());
            fPresent = true;
        }
    }
    ~StructureResources() { PseudoUseResFile(fSaved); }
    StructureResources(const StructureResources&) = delete;
    StructureResources& operator=(const StructureResources&) = delete;
    bool Present() const { return fPresent; }

private:
    int16_t fSaved;
    bool fPresent = false;
};

std::vector<LibraryEntry> LoadLibraryIndex()
{
    // No structure gives an empty list. A missing index reaches the reader as zero bytes, since
    // BytesOf accepts a null handle.
    StructureResources structure;
    if (!structure.Present())
        return {};
    Handle index = PseudoGetResource(kLibraryIndexType, kLibraryIndexId, false);
    const std::vector<uint8_t> bytes = BytesOf(index);
    return ReadLibraryIndexBytes(bytes.data(), int32_t(bytes.size()));
}

// Replaces the structure's resource with the bytes and writes the file.
OSErr ReplaceStructureResource(uint32_t type, int16_t id, const uint8_t* data, int32_t size)
{
    // The new block is made before the old resource is removed, so running out of memory leaves
    // the old one in place. The caller must hold a StructureResources object, because the calls
    // below work on the current file.
    OwnedHandle block(TbNewHandle(size));
    if (!block)
        return kTbMemFullErr;
    if (size > 0)
        std::memcpy(*block.Get(), data, size_t(size));
    PseudoRemoveResourceID(type, id, true);
    PseudoAddResource(std::move(block), type, id);   // the file's whatever the outcome
    // The error is copied before the update call, which may set the variable anew. A resource that
    // could not be added ends here without an update of the file.
    const int16_t err = PseudoResError;
    if (err != 0)
        return err;
    PseudoUpdateResFile(PseudoCurResFile());
    return PseudoResError;
}

OSErr StoreLibraryIndex(const std::vector<LibraryEntry>& entries)
{
    // The whole index is rebuilt from the entries and replaces the old one, so the caller must
    // pass the full list and not just the changed entry.
    std::vector<uint8_t> bytes;
    if (!WriteLibraryIndexBytes(entries, &bytes))
        return kTbMemFullErr;
    return ReplaceStructureResource(kLibraryIndexType, kLibraryIndexId, bytes.data(), int32_t(bytes.size()));
}

// The picture id an argument names: a number as it is, a name looked up.
int16_t LibraryPictureArg(const CommandFrame* frame, int16_t n, bool* named)
{
    const ValueCell* value = ArgValue(frame, n);
    *named = false;
    // Only longint and real cells count as numbers. Any other argument is read as text, so a text
    // such as "128" is looked up as a name. Both an out-of-range number and an unknown name give
    // -1.
    if (value != nullptr && (CellType(value) == kCellLongint || CellType(value) == kCellReal)) {
        const int32_t number = GetArgLong(frame, n);
        return number >= INT16_MIN && number <= INT16_MAX ? int16_t(number) : int16_t(-1);
    }
    *named = true;
    unsigned char name[256];
    PString(ArgPStringText(frame, n), name);
    return FindLibraryPictureByName(name);
}

void CmdPictureLibraryList(CommandFrame* frame)
{
    // The index alone supplies the list; the pictures themselves are not read. Entry i - 1 goes to
    // element i of both arrays, so an id and its name share an index.
    const std::vector<LibraryEntry> entries = LoadLibraryIndex();
    const int32_t count = int32_t(entries.size());
    ValueCell ids;
    ResetCell(&ids);
    if (PrepareNumericArrayArg(frame, 1, count, &ids))
        return;
    PrepareStringArrayArg(frame, 2, count);
    for (int32_t i = 1; i <= count && LastLanguageError == 0; ++i) {
        SetNumericArrayElement(&ids, i, entries[size_t(i - 1)].id);
        unsigned char name[256];
        PString(entries[size_t(i - 1)].name, name);
        SetScratchArrayString(i, name);
    }
    StoreArrayToVarArg(frame, 1, &ids);
    StoreScratchArrayToVarArg(frame, 2);
}

void CmdGetPictureFromLibrary(CommandFrame* frame)
{
    SetOKStatus(0);
    bool named = false;
    const int16_t id = LibraryPictureArg(frame, 1, &named);
    // Negative ids are refused here, which also covers the -1 for an unknown name.
    if (LastLanguageError != 0 || id < 0)
        return;
    std::vector<uint8_t> bytes;
    {
        StructureResources structure;
        if (!structure.Present())
            return;
        Handle picture = PseudoGetResource(kPictType, id, false);
        if (picture == nullptr || *picture == nullptr) {
            // A picture the library lacks is no error; memory running out
            // is left pending without a message, any other failure of the
            // read is reported.
            const int16_t err = PseudoResError;
            if (err == kTbMemFullErr)
                LastLanguageError = kTbMemFullErr;
            else if (err != 0 && err != kTbResNotFound)
                ReportRuntimeError(kMessageLibraryPicture, err);
            return;
        }
        // The copy is made while the structure's file is still current; the block then restores
        // the earlier file before the argument is stored.
        bytes = BytesOf(picture);
    }
    if (StorePictureArg(frame, 2, bytes) && LastLanguageError == 0)
        SetOKStatus(1);
}

void CmdSetPictureToLibrary(CommandFrame* frame)
{
    SetOKStatus(0);
    std::vector<uint8_t> picture;
    if (!LoadPictureArg(frame, 1, &picture) || picture.size() < size_t(kMinStoredPicture))
        return;
    const int32_t number = GetArgLong(frame, 2);
    if (LastLanguageError != 0 || number < 0 || number > INT16_MAX)
        return;
    // One byte of the stored name field is kept free, so the name is cut to one less than
    // kLibraryNameBytes.
    const std::string name = ArgPStringText(frame, 3).substr(0, kLibraryNameBytes - 1);
    StructureResources structure;
    if (!structure.Present())
        return;
    std::vector<LibraryEntry> entries;
    {
        Handle index = PseudoGetResource(kLibraryIndexType, kLibraryIndexId, false);
        const std::vector<uint8_t> bytes = BytesOf(index);
        entries = ReadLibraryIndexBytes(bytes.data(), int32_t(bytes.size()));
    }
    // The picture is stored before the index, so a failure here leaves the index as it was and
    // does not name a picture that was not stored.
    OSErr err = ReplaceStructureResource(
        kPictType, int16_t(number), picture.data(), int32_t(picture.size()) - kPictureTrailerBytes);
    if (err == 0) {
        // An id that is already listed gets the new name in its old place; a new id is added at
        // the end. This keeps a repeated call from listing the same id twice.
        auto it = std::find_if(entries.begin(), entries.end(), [&](const LibraryEntry& e) { return e.id == number; });
        if (it != entries.end())
            it->name = name;
        else
            entries.push_back({name, int16_t(number)});
        err = StoreLibraryIndex(entries);
    }
    if (err != 0) {
        ReportRuntimeError(kMessageLibraryPicture, err);
        return;
    }
    SetOKStatus(1);
}

void CmdRemovePictureFromLibrary(CommandFrame* frame)
{
    SetOKStatus(0);
    bool named = false;
    const int16_t id = LibraryPictureArg(frame, 1, &named);
    if (LastLanguageError != 0)
        return;
    StructureResources structure;
    if (!structure.Present())
        return;
    std::vector<LibraryEntry> entries;
    {
        Handle index = PseudoGetResource(kLibraryIndexType, kLibraryIndexId, false);
        const std::vector<uint8_t> bytes = BytesOf(index);
        entries = ReadLibraryIndexBytes(bytes.data(), int32_t(bytes.size()));
    }
    auto it = std::find_if(entries.begin(), entries.end(), [&](const LibraryEntry& e) { return e.id == id; });
    // The index decides what belongs to the library. A picture resource that it does not list is
    // left alone, and OK stays 0.
    if (it == entries.end())
        return;
    // The removal has no update of its own; the update of the file comes with the storing of the
    // index below.
    PseudoRemoveResourceID(kPictType, id, true);
    entries.erase(it);
    // An index the server did not take is reported and leaves OK at 0: the
    // picture would otherwise count as removed while the library still
    // names it.
    if (const OSErr err = StoreLibraryIndex(entries); err != 0) {
        ReportRuntimeError(kMessageLibraryPicture, err);
        return;
    }
    SetOKStatus(1);
}

} // namespace

int16_t FindLibraryPictureByName(const unsigned char* name)
{
    unsigned char cut[256] = {0};
    // The argument and the stored names are cut to the same length before they are compared, so a
    // longer name can still match. When several entries agree up to that length, the first one in
    // the index wins.
    cut[0] = uint8_t(std::min<int32_t>(name[0], kMaxLibraryNameArgument));
    std::memcpy(cut + 1, name + 1, cut[0]);
    for (const LibraryEntry& entry : LoadLibraryIndex()) {
        unsigned char stored[256];
        PString(entry.name.substr(0, size_t(kMaxLibraryNameArgument)), stored);
        if (CompareNameOrRef(stored, cut) == 0)
            return entry.id;
    }
    return -1;
}

int16_t LastLanguageResFile()
{
    // Returns 0 when the language has no file open, so a caller can tell that there is none
    // without reading the list.
    return LanguageFiles().empty() ? int16_t(0) : LanguageFiles().back().refNum;
}

void CloseLanguageResourceFiles()
{
    // The entries are closed first and cleared together afterwards, because erasing inside the
    // loop would invalidate its iterator. Files the program had open before only leave the list.
    for (const LanguageResFile& file : LanguageFiles())
        CloseListedFile(file);
    LanguageFiles().clear();
}

void RegisterResourceCommands()
{
    // The handlers are private to this file, so this table is the only way to reach them. The
    // picture resource command is bound to the version that accepts a file and passes calls
    // without one on to CmdGetPictureResource.
    static constexpr struct {
        int16_t command;
        CommandHandler handler;
    } kHandlers[] = {
        {kCommandCreateResourceFile, CmdCreateResourceFile},
        {kCommandOpenResourceFile, CmdOpenResourceFile},
        {kCommandCloseResourceFile, CmdCloseResourceFile},
        {kCommandResourceTypeList, CmdResourceTypeList},
        {kCommandResourceList, CmdResourceList},
        {kCommandDeleteResource, CmdDeleteResource},
        {kCommandGetPictureResource, CmdGetPictureResourceOfFile},
        {kCommandSetPictureResource, CmdSetPictureResource},
        {kCommandGetTextResource, CmdGetTextResource},
        {kCommandSetTextResource, CmdSetTextResource},
        {kCommandGetStringResource, CmdGetStringResource},
        {kCommandSetStringResource, CmdSetStringResource},
        {kCommandGetResource, CmdGetResource},
        {kCommandSetResource, CmdSetResource},
        {kCommandGetIndexedString, CmdGetIndexedString},
        {kCommandStringListToArray, CmdStringListToArray},
        {kCommandArrayToStringList, CmdArrayToStringList},
        {kCommandResourceName, CmdResourceInfo},
        {kCommandSetResourceName, CmdSetResourceName},
        {kCommandResourceAttributes, CmdResourceAttributes},
        {kCommandSetResourceAttributes, CmdSetResourceAttributes},
        {kCommandGetIconResource, CmdGetIconResource},
        {kCommandPictureLibraryList, CmdPictureLibraryList},
        {kCommandGetPictureFromLibrary, CmdGetPictureFromLibrary},
        {kCommandSetPictureToLibrary, CmdSetPictureToLibrary},
        {kCommandRemovePictureFromLibrary, CmdRemovePictureFromLibrary},
    };
    for (const auto& entry : kHandlers)
        RegisterCommand(entry.command, entry.handler);
}
