/*
 * Keeps a path as UTF-16 text with its extension optionally split off, and answers questions about
 * the item it names. Questions to the system first join text and extension in GetFullPath, then
 * GetNativePath turns the result into bytes for the native calls. What Exists learns stays in
 * fState, which later questions reuse. The static operations work on any string: they copy it into
 * a std::u16string, edit that and assign the result. A path can also be flattened into a memory
 * handle and rebuilt from it as a VFile or VFolder.
 */
#include "framework/files/VPath.h"

#include "framework/core/StringConversions.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/files/FileSecurity.h"
#include "framework/files/FileTypeTable.h"
#include "framework/files/PathText.h"
#include "framework/files/VFile.h"
#include "framework/files/VFolder.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbFiles.h"

#include <cstring>
#include <new>

namespace {

constexpr int32_t kPathHandleMarker = 4096;
// Bytes before the text: the marker at offset 0 (4 bytes) and the kind at offset 4 (2 bytes). A
// path of 5 units therefore takes 6 + 10 = 16 bytes.
constexpr int32_t kPathHandleHeader = 6;
constexpr int16_t kPathHandleFolder = 1;

} // namespace

// --- construction ---

VPath::VPath() = default;

// The extension is copied into an object of its own because each path deletes its fExtension. The
// state is copied as well, so a copy of a resolved path answers Exists without asking the system.
VPath::VPath(const VPath& other)
    : VObject()
    , fState(other.fState)
{
    fPathText.FromVString(other.fPathText);
    if (other.fExtension != nullptr) {
        fExtension = new (std::nothrow) VText();
        if (fExtension != nullptr)
            fExtension->FromVString(*other.fExtension);
    }
}

VPath::VPath(const unsigned char* pascalText, int32_t charSet)
{
    if (pascalText != nullptr && pascalText[0] > 0)
        fPathText.FromChars(pascalText + 1, 0, pascalText[0], charSet);
}

VPath::VPath(const char* text, int32_t charSet)
{
    if (text != nullptr && text[0] != 0)
        fPathText.FromChars(text, 0, int32_t(std::strlen(text)), charSet);
}

VPath::VPath(const UniChar* text)
{
    if (text != nullptr)
        fPathText.FromUniCString(text);
}

VPath::VPath(const VString& text)
{
    fPathText.FromVString(text);
}

VPath::VPath(const VString& folderPath, const VString& name)
{
    // A separator is added only after a folder text that lacks one: "/a" and "/a/" with "b" both
    // give "/a/b". An empty folder adds none, so a bare name does not turn into a path from the
    // root.
    std::u16string path = PathUnitsOf(folderPath);
    if (!path.empty() && path.back() != kPathSeparator)
        path += char16_t(kPathSeparator);
    path += PathUnitsOf(name);
    AssignPathUnits(fPathText, path);
}

VPath::~VPath()
{
    delete fExtension;
}

// --- questions ---

bool VPath::Exists()
{
    // An answer once found is kept, so later changes on disk go unseen while fState stays
    // resolved. The test relies on the order of the states: those above kPathOtherKind mean that
    // the item exists in the expected kind.
    if (fState != kPathUnresolved)
        return fState > kPathOtherKind;
    char path[kNativePathSize];
    TbNativeInfo info {};
    if (!GetNativePath(path, sizeof path, kCharSetUTF8)) {
        fState = kPathMissing;
        return false;
    }
    // "x/" of a file must still be found, as a file, to tell the other kind.
    size_t length = std::strlen(path);
    // Stopping at length 1 keeps the root "/" from becoming an empty path.
    while (length > 1 && path[length - 1] == '/')
        path[--length] = 0;
    if (TbNativeGetInfo(path, &info) != 0)
        fState = kPathMissing;
    else
        fState = info.isFolder == IsFolderPath() ? kPathClosed : kPathOtherKind;
    return fState > kPathOtherKind;
}

bool VPath::ExistsAsOtherKind()
{
    // Called for its effect on fState; the answer itself would not tell a missing item from one of
    // the other kind.
    Exists();
    return fState == kPathOtherKind;
}

void VPath::GetName(VString& out) const
{
    SplitName(fPathText, out, /*dropExtension=*/false, /*ignoreTrailingSeparator=*/true);
}

VFolder* VPath::NewParentFolder() const
{
    return nullptr;
}

bool VPath::KeepsNameExtension() const
{
    // With false, SplitExtension still cuts the extension off the path text but does not store it
    // in fExtension.
    return false;
}

uint32_t VPath::ExtensionType() const
{
    return 0;
}

// --- access ---

int16_t VPath::GrantAccess()
{
    char path[kNativePathSize];
    if (!GetNativePath(path, sizeof path, kCharSetUTF8))
        return -1;
    return GrantOwnerAccess(path);
}

bool VPath::CanWrite()
{
    if (!Exists())
        return false;
    char path[kNativePathSize];
    return GetNativePath(path, sizeof path, kCharSetUTF8) && CanWriteNativePath(path);
}

// --- path text ---

bool VPath::HasExtension() const
{
    // The length counts too, because ClearExtension empties the text object without deleting it.
    return fExtension != nullptr && fExtension->GetLength() > 0;
}

void VPath::ClearExtension()
{
    if (fExtension != nullptr)
        fExtension->ClearChars(/*shrink=*/true);
}

void VPath::GetFullPath(VString& out) const
{
    // An extension held in fExtension wins: "/a/b" with "txt" gives "/a/b.txt". Without one, a
    // path that is not a folder gets the extension derived from its type, if there is one.
    std::u16string path = PathUnitsOf(fPathText);
    if (HasExtension()) {
        path += u'.';
        path += PathUnitsOf(*fExtension);
        AssignPathUnits(out, path);
        return;
    }
    AssignPathUnits(out, path);
    if (!IsFolderPath())
        AppendExtensionCode(out, FileExtensionForType(ExtensionType()));
}

bool VPath::GetNativePath(char* buffer, int32_t size, int32_t charSet) const
{
    if (buffer == nullptr || size <= 0)
        return false;
    buffer[0] = 0;
    VText full;
    GetFullPath(full);
    UniTextView view(full, /*copy=*/false);
    // A zero unit inside the path would end the C string early, and the system would then act on a
    // shorter, different path.
    for (int32_t i = 0; i < view.Length(); ++i) {
        if (view.Units()[i] == 0)
            return false;
    }
    int32_t produced = 0;
    // One byte is held back for the terminating zero. The limits on the produced count below keep
    // that zero inside the buffer even when the conversion is not whole; the caller then gets
    // false.
    bool whole = ConvertUnitsToBytes(view.Units(), view.Length(), charSet, nullptr,
        reinterpret_cast<uint8_t*>(buffer), size - 1, &produced);
    if (produced < 0)
        produced = 0;
    if (produced > size - 1)
        produced = size - 1;
    buffer[produced] = 0;
    return whole;
}

void VPath::GetExtension(VString& out) const
{
    // The result is emptied and made non-null first, so a folder path yields an empty string.
    // Otherwise the extension comes with its leading dot.
    out.ClearChars(/*shrink=*/false);
    out.SetNull(false);
    if (IsFolderPath())
        return;
    if (HasExtension()) {
        std::u16string text = u".";
        text += PathUnitsOf(*fExtension);
        AssignPathUnits(out, text);
        return;
    }
    AppendExtensionCode(out, FileExtensionForType(ExtensionType()));
}

void VPath::GetFullName(VString& out) const
{
    GetName(out);
    // Only a held extension is added here; unlike in GetFullPath, one derived from the type is
    // not.
    if (HasExtension()) {
        std::u16string name = PathUnitsOf(out);
        name += u'.';
        name += PathUnitsOf(*fExtension);
        AssignPathUnits(out, name);
    }
}

void VPath::SplitExtension()
{
    std::u16string path = PathUnitsOf(fPathText);
    size_t dot = path.rfind(u'.');
    size_t slash = path.rfind(char16_t(kPathSeparator));
    // A dot before the last separator belongs to a folder name: in "/a.b/c" the dot is at 2 and
    // the separator at 4, so there is no extension and the path text stays as it is.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) {
        ClearExtension();
        return;
    }
    // Only the part after the last dot is split off: "/a/b.tar.gz" becomes "/a/b.tar" and "gz",
    // the dot itself being in neither.
    std::u16string extension = path.substr(dot + 1);
    path.erase(dot);
    AssignPathUnits(fPathText, path);
    if (!KeepsNameExtension()) {
        ClearExtension();
        return;
    }
    if (fExtension == nullptr)
        fExtension = new (std::nothrow) VText();
    if (fExtension != nullptr)
        AssignPathUnits(*fExtension, extension);
}

// --- times ---

void VPath::GetDateTime(VValue* date, VValue* time, int32_t kind)
{
    // These zeros are what the caller receives when the path cannot be converted or the item
    // cannot be queried.
    VDateRecord record = {0, 0, 0};
    int32_t seconds = 0;
    char path[kNativePathSize];
    TbNativeInfo info {};
    if (GetNativePath(path, sizeof path, kCharSetUTF8) && TbNativeGetInfo(path, &info) == 0) {
        // Any kind other than created or accessed gives the modification time.
        int64_t when = kind == kPathTimeCreated ? info.creationSeconds
            : kind == kPathTimeAccessed         ? info.accessSeconds
                                                : info.modificationSeconds;
        TbNativeTimeParts parts {};
        TbNativeSplitTime(when, /*local=*/false, &parts);
        record = {parts.day, parts.month, parts.year};
        seconds = parts.hour * 3600 + parts.minute * 60 + parts.second;
    }
    if (date != nullptr)
        date->SetDate(&record);
    if (time != nullptr)
        time->SetTime(seconds);
}

// --- path handles ---

Handle VPath::NewPathHandleOf(const VString& fullPath, bool folder)
{
    if (gMemoryMgr == nullptr)
        return nullptr;
    std::u16string units = PathUnitsOf(fullPath);
    uint32_t size = uint32_t(kPathHandleHeader + 2 * units.size());
    Handle h = gMemoryMgr->NewHandle(size, 0);
    if (h == nullptr)
        return nullptr;
    // The lock holds the block in place while it is written through a raw pointer.
    HandleLockGuard lock(h);
    char* bytes = lock.Data();
    int32_t marker = kPathHandleMarker;
    int16_t kind = folder ? kPathHandleFolder : 0;
    std::memcpy(bytes, &marker, 4);
    std::memcpy(bytes + 4, &kind, 2);
    if (!units.empty())
        std::memcpy(bytes + kPathHandleHeader, units.data(), 2 * units.size());
    return h;
}

VPath* VPath::NewFromPathHandle(Handle h)
{
    if (h == nullptr || *h == nullptr || gMemoryMgr == nullptr)
        return nullptr;
    int32_t size = int32_t(gMemoryMgr->GetHandleSize(h));
    // This check must come before the subtraction below, where a negative difference cast to
    // size_t would become a huge length.
    if (size < kPathHandleHeader)
        return nullptr;
    std::u16string units;
    int16_t kind;
    {
        HandleLockGuard lock(h);
        if (lock.Data() == nullptr)
            return nullptr;
        std::memcpy(&kind, lock.Data() + 4, 2);
        // An odd last byte is dropped: a handle of 17 bytes gives (17 - 6) / 2 = 5 units.
        units.resize(size_t(size - kPathHandleHeader) / 2);
        if (!units.empty())
            std::memcpy(units.data(), lock.Data() + kPathHandleHeader, 2 * units.size());
    }
    VText text;
    AssignPathUnits(text, units);
    // Every kind other than the folder kind is rebuilt as a file. The caller gets a newly
    // allocated object, or null when memory runs out.
    if (kind == kPathHandleFolder)
        return new (std::nothrow) VFolder(text);
    return new (std::nothrow) VFile(text, 0, 0, 0);
}

// --- text operations over any string ---

void VPath::SplitName(const VString& path, VString& out, bool dropExtension, bool ignoreTrailingSeparator)
{
    std::u16string text = PathUnitsOf(path);
    if (ignoreTrailingSeparator && !text.empty() && text.back() == kPathSeparator)
        text.pop_back();
    size_t slash = text.rfind(char16_t(kPathSeparator));
    if (slash != std::u16string::npos) {
        text.erase(0, slash + 1);
        if (dropExtension) {
            size_t dot = text.rfind(u'.');
            if (dot != std::u16string::npos)
                text.erase(dot);
        }
    }
    AssignPathUnits(out, text);
}

void VPath::GetParentText(const VString& path, VString& out)
{
    std::u16string text = PathUnitsOf(path);
    size_t slash = text.rfind(char16_t(kPathSeparator));
    // Cuts at the last separator, even a trailing one: "/a/b" gives "/a", but "/a/b/" gives
    // "/a/b". Text without a separator becomes empty.
    text.erase(slash == std::u16string::npos ? 0 : slash);
    AssignPathUnits(out, text);
}

void VPath::GetParentBySeparator(const VString& path, VString& out, int32_t kind)
{
    std::u16string text = PathUnitsOf(path);
    char16_t separator = kind == kSeparatorColon ? u':' : char16_t(kPathSeparator);
    if (text.size() > 1) {
        // Starting at the second-last unit skips a trailing separator: in "/a/b/" the search
        // starts at 3 and finds 2, leaving "/a". The length check above keeps size - 2 from
        // wrapping, and text without a separator stays whole.
        size_t found = text.rfind(separator, text.size() - 2);
        if (found != std::u16string::npos)
            text.erase(found);
    }
    AssignPathUnits(out, text);
}

void VPath::ConvertForeignPath(const VString& path, VString& out)
{
    std::u16string text = PathUnitsOf(path);
    auto isLetter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    // A drive prefix is dropped: "C:\a" becomes "/a", and "C:" alone becomes the root "/".
    if (text.size() >= 2 && isLetter(text[0]) && text[1] == u':') {
        text.erase(0, 2);
        // Moved from a new string: g++ 12 warns falsely (-Wrestrict) on a
        // literal assigned over a string's own characters.
        if (text.empty())
            text = std::u16string(u"/");
    }
    // This has to run before the network test below, which looks only for '/': "\\srv\x" becomes
    // "//srv/x" and then "/srv/x".
    for (char16_t& c : text) {
        if (c == u'\\')
            c = u'/';
    }
    // A network path's two leading separators become one.
    if (text.size() >= 2 && text[0] == u'/' && text[1] == u'/')
        text.erase(0, 1);
    AssignPathUnits(out, text);
}

// --- helpers ---

void AppendExtensionCode(VString& out, uint32_t code)
{
    if (code == 0)
        return;
    std::u16string text = PathUnitsOf(out);
    text += u'.';
    // The code holds up to four characters, highest byte first, and a zero byte ends it:
    // 0x74787400 appends ".txt".
    for (int shift = 24; shift >= 0; shift -= 8) {
        char16_t c = char16_t((code >> shift) & 0xFF);
        if (c == 0)
            break;
        text += c;
    }
    AssignPathUnits(out, text);
}
