// Preference values and streams stored as structure resources.
#include "net/StructurePreferences.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/StringLists.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStr.h"
#include "framework/core/VString.h"
#include "framework/files/ResourceHelpers.h"
#include "framework/util/AlertHooks.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

namespace {

// Reserved room of a text value: a Pascal string of at most 255 characters.
constexpr int32_t kTextPrefSize = 256;
// The longest native path handed to the toolbox.
constexpr int32_t kMaxPathCharacters = 4000;

int16_t WriteTextPref(uint32_t type, const VString& value)
{
    // Zero-filled because all 256 bytes are stored whatever the text's length; otherwise stray
    // stack bytes would go into the structure.
    unsigned char text[kTextPrefSize] = {};
    value.ToPString(text, 255, kCharSetMacRoman);
    return WriteResourceData(type, kTextPrefID, text, kTextPrefSize, /*pseudo=*/true);
}

int16_t ReadTextPref(uint32_t type, VString& value)
{
    unsigned char text[kTextPrefSize] = {};
    Handle copy = nullptr;
    int16_t err = GetResourceCopy(type, kTextPrefID, &copy, /*pseudo=*/true);
    if (err == 0) {
        int32_t size = TbGetHandleSize(copy);
        // The length byte must fit in what follows it: a 5-byte resource may claim up to 4
        // characters, and a claim of 5 is refused. An empty resource has no length byte to look
        // at, so the size is tested first.
        if (size < 1 || int32_t(uint8_t((*copy)[0])) > size - 1)
            err = kResValueErrTooShort;
        else
            std::memcpy(text, *copy, size_t(uint8_t((*copy)[0])) + 1);
        TbDisposeHandle(copy);
    }
    // Both a missing resource and a malformed one end here, so the caller never keeps an earlier
    // value beside an error.
    if (err != 0) {
        value.FromChars("", 0, 0, kCharSetMacRoman);
        return err;
    }
    value.FromPString(text, 0);
    return 0;
}

} // namespace

int16_t WriteBackupPathPref(const VString& value)
{
    return WriteTextPref(kBackupPathPrefType, value);
}

int16_t ReadBackupPathPref(VString& value)
{
    return ReadTextPref(kBackupPathPrefType, value);
}

int16_t WriteBackupOtherPref(const VString& value)
{
    return WriteTextPref(kBackupOtherPrefType, value);
}

int16_t ReadBackupOtherPref(VString& value)
{
    return ReadTextPref(kBackupOtherPrefType, value);
}

// --- VDatabasePrefStream ---

VDatabasePrefStream::VDatabasePrefStream(uint32_t type)
    : VHandleStream(nullptr)
    , fType(type)
{
}

// The stream owns its handle, so one obtained through GetHandle must not be used after the stream
// is gone.
VDatabasePrefStream::~VDatabasePrefStream()
{
    if (GetHandle() != nullptr)
        gMemoryMgr->DisposeHandle(GetHandle());
}

int16_t VDatabasePrefStream::OpenReading()
{
    int32_t length = 0;
    // A length that cannot be read counts as 0, so a preference that was never stored opens
    // without an error and without touching the handle.
    if (ReadResourceInto(fType, kPrefStreamLengthID, &length, 4, /*pseudo=*/true) != 0)
        length = 0;
    if (length != 0) {
        Handle data = GetHandle();
        if (length < 0 || data == nullptr)
            return -1;
        // The handle takes the stored length before the read. Resizing may move the block, so
        // *data is taken only afterwards.
        TbSetHandleSize(data, length);
        if (TbMemError() != 0)
            return -1;
        if (ReadResourceInto(fType, kPrefStreamDataID, *data, length, /*pseudo=*/true) != 0)
            return -1;
    }
    return VHandleStream::OpenReading();
}

int16_t VDatabasePrefStream::CloseWriting(bool setSize)
{
    // The base class closes first, so that the handle's size read below is the final one and the
    // stored length matches the contents.
    int16_t err = VHandleStream::CloseWriting(setSize);
    if (err != 0)
        return err;
    Handle data = GetHandle();
    int32_t length = data != nullptr ? TbGetHandleSize(data) : 0;
    if (WriteResourceData(fType, kPrefStreamLengthID, &length, 4, /*pseudo=*/true) != 0)
        return -1;
    if (WriteResourceFromHandle(fType, kPrefStreamDataID, data, /*pseudo=*/true) != 0)
        return -1;
    return 0;
}

// --- paths ---

void FileSpecToNativePath(const TbFSSpec& spec, VString& out)
{
    // The folder's path and the name: the file itself need not exist.
    char folder[4096];
    if (TbGetFolderPath(spec.vRefNum, spec.parID, folder, int32_t(sizeof folder)) != 0) {
        out.FromChars("", 0, 0, kCharSetUTF8);
        return;
    }
    std::string path = folder;
    // A folder path that already ends in a slash, such as the root "/", must not get a second one.
    if (path.empty() || path.back() != '/')
        path += '/';
    // The name is a Pascal string: name[0] is its length and the characters start at name + 1. Its
    // bytes are appended as they are and taken as UTF-8.
    path.append(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
    out.FromChars(path.data(), 0, int32_t(path.size()), kCharSetUTF8);
}

int16_t NativePathToFileSpec(const VString& path, TbFSSpec* spec)
{
    // UTF-8 needs at most four bytes a character, so 4000 characters and the terminator take 16001
    // bytes.
    std::vector<char> text(size_t(kMaxPathCharacters) * 4 + 1);
    path.ToCString(text.data(), int32_t(text.size()), kCharSetUTF8);
    OSErr err = TbNativePathToFSSpec(text.data(), spec);
    if (err != 0)
        return err;
    // The record names the file in its folder; say whether it exists.
    TbFSSpec check;
    // Only the result code matters here; check is thrown away. spec was filled above and stays
    // usable when this answers that the file is missing.
    return TbMakeFSSpec(spec->vRefNum, spec->parID, spec->name, &check);
}

// Builds one Pascal string from the file name, a space and the list text, cut at 255 characters. A
// 250-character name leaves room for 5: the space takes one, and the first 4 characters of the
// text follow.
void ShowFileErrorAlert(const VString& fileName, int16_t error)
{
    unsigned char message[256];
    fileName.ToPString(message, 255, kCharSetMacRoman);
    unsigned char item[256];
    GetListString(item, kFileErrorList, error == -1 ? 64 : 60);
    // A Pascal string too: length byte 1, then the space, so the loop can treat both parts alike.
    const unsigned char separator[] = "\001 ";
    for (const unsigned char* part : {static_cast<const unsigned char*>(separator), static_cast<const unsigned char*>(item)}) {
        int32_t room = 255 - message[0];
        int32_t n = part[0] < room ? part[0] : room;
        std::memcpy(message + 1 + message[0], part + 1, size_t(n));
        message[0] = uint8_t(message[0] + n);
    }
    ShowAttentionAlert(message);
}
