// The user form file over the toolbox's resource files.
#include "language/commands/UserFormFile.h"

#include "net/ClientFolders.h"

#include "framework/core/TextCompare.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>

namespace {

// A user form's layout and its stamp are two resources under the same number, which is the number
// its list entry carries.
constexpr uint32_t kUserFormLayoutType = 0x464F4B51u;   // 'FOKQ'

void PutBig16(std::vector<uint8_t>* out, int16_t value)
{
    out->push_back(uint8_t(uint16_t(value) >> 8));
    out->push_back(uint8_t(value));
}

// The highest byte goes out first: 258 becomes 0, 0, 1, 2. Big32 is the inverse.
void PutBig32(std::vector<uint8_t>* out, int32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(uint8_t(uint32_t(value) >> shift));
}

int32_t Big32(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift, so a top byte of 128 or more does not
    // shift into the sign of an int.
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

// Compares through Pascal strings, whose length byte holds at most 255, so longer text is cut to
// that before CompareNameOrRef sees it.
bool SameName(const std::string& a, const std::string& b)
{
    unsigned char pa[256] = {};
    unsigned char pb[256] = {};
    pa[0] = uint8_t(std::min<size_t>(a.size(), 255));
    pb[0] = uint8_t(std::min<size_t>(b.size(), 255));
    std::memcpy(pa + 1, a.data(), pa[0]);
    std::memcpy(pb + 1, b.data(), pb[0]);
    return CompareNameOrRef(pa, pb) == 0;
}

// The file opened and current for one operation; the current file before
// it comes back, and the file is closed, at the end of the scope.
class OpenFile {
public:
    // The current file is noted before the open, which changes it. An empty path leaves fRef at
    // -1, and IsOpen then answers false.
    explicit OpenFile(const std::string& path) : fSaved(TbCurResFile())
    {
        if (path.empty())
            return;
        fRef = TbOpenResFile(path.c_str());
        // A missing file is created and opened again. A file whose resource map cannot be read is
        // not created anew; it stays unopened and the operation fails.
        if (fRef < 0 && TbResError() != kTbMapReadErr) {
            TbCreateResFile(path.c_str());
            fRef = TbOpenResFile(path.c_str());
        }
        if (fRef >= 0)
            TbUseResFile(fRef);
    }
    ~OpenFile()
    {
        if (fRef >= 0)
            TbCloseResFile(fRef);
        TbUseResFile(fSaved);
    }
    // A copy would close the same file reference a second time.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool IsOpen() const { return fRef >= 0; }
    // The resource's bytes; false when the file has none.
    static bool Read(uint32_t type, int16_t id, std::vector<uint8_t>* bytes)
    {
        // Looks in the current resource file only, so Read, Write and Delete need a successfully
        // opened OpenFile alive in the calling scope.
        Handle h = TbGet1Resource(type, id);
        if (h == nullptr || *h == nullptr)
            return false;
        bytes->assign(*h, *h + TbGetHandleSize(h));
        return true;
    }
    // Replaces (or adds) the resource; false when it cannot be written.
    static bool Write(uint32_t type, int16_t id, const std::vector<uint8_t>& bytes)
    {
        // The old resource goes first, so that the type and number never stand for two resources
        // in the file.
        if (Handle old = TbGet1Resource(type, id); old != nullptr)
            TbDeleteResource(old);
        Handle h = TbNewHandle(int32_t(bytes.size()));
        if (h == nullptr)
            return false;
        if (!bytes.empty())
            std::memcpy(*h, bytes.data(), bytes.size());
        const unsigned char noName[1] = {0};
        TbAddResource(h, type, id, noName);
        if (TbResError() != 0) {
            // A handle that was not added still belongs to this function; once added, it belongs
            // to the resource file.
            TbDisposeHandle(h);
            return false;
        }
        return true;
    }
    static void Delete(uint32_t type, int16_t id)
    {
        if (Handle h = TbGet1Resource(type, id); h != nullptr)
            TbDeleteResource(h);
    }
    bool Save() const
    {
        // Written out before the close so that a failure can still be returned; the destructor has
        // no result to give.
        TbUpdateResFile(fRef);
        return TbResError() == 0;
    }

private:
    int16_t fSaved;
    int16_t fRef = -1;
};

// The layout's list; an unreadable list counts as none.
std::vector<UserFormEntry> ListOf(int16_t layout)
{
    std::vector<uint8_t> bytes;
    std::vector<UserFormEntry> entries;
    if (OpenFile::Read(kUserFormListType, layout, &bytes)
        && !ReadUserFormList(bytes.data(), int32_t(bytes.size()), &entries))
        entries.clear();
    return entries;
}

int32_t StampOf(int16_t number)
{
    std::vector<uint8_t> bytes;
    // A missing stamp, or one that is not exactly four bytes, reads as 0.
    return OpenFile::Read(kUserFormStampType, number, &bytes) && bytes.size() == 4 ? Big32(bytes.data()) : 0;
}

bool IsCurrent(const UserFormEntry& entry, int32_t stamp)
{
    std::vector<uint8_t> layout;
    // Both resources must be there. A user form made from stamp 7 stops being current when the
    // form's stamp becomes 8: List leaves it out, Remove does not know it, and Make renews it.
    return StampOf(entry.number) == stamp && OpenFile::Read(kUserFormLayoutType, entry.number, &layout);
}

} // namespace

bool ReadUserFormList(const uint8_t* data, int32_t size, std::vector<UserFormEntry>* entries)
{
    entries->clear();
    if (data == nullptr || size < 4)
        return false;
    const int32_t count = Big32(data);
    // Computed in 64 bits so that a huge count cannot overflow and pass. A count of 2 needs 4 + 68
    // = 72 bytes; bytes beyond that are ignored.
    if (count < 0 || int64_t(count) * kUserFormEntrySize > int64_t(size) - 4)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + 4 + int64_t(i) * kUserFormEntrySize;
        UserFormEntry read;
        read.number = int16_t(uint16_t(entry[0]) << 8 | entry[1]);
        // One bad entry voids the whole list, including the entries already read.
        if (read.number < 1 || entry[2] > kUserFormNameLimit) {
            entries->clear();
            return false;
        }
        read.name.assign(reinterpret_cast<const char*>(entry + 3), entry[2]);
        entries->push_back(std::move(read));
    }
    return true;
}

std::vector<uint8_t> WriteUserFormList(const std::vector<UserFormEntry>& entries)
{
    std::vector<uint8_t> bytes;
    PutBig32(&bytes, int32_t(entries.size()));
    for (const UserFormEntry& entry : entries) {
        PutBig16(&bytes, entry.number);
        // The name field is always 32 bytes, a length byte and 31 characters padded with zeros.
        // With the two bytes of the number that makes the 34 by which the reader steps.
        uint8_t name[32] = {};
        name[0] = uint8_t(std::min<size_t>(entry.name.size(), size_t(kUserFormNameLimit)));
        std::memcpy(name + 1, entry.name.data(), name[0]);
        bytes.insert(bytes.end(), name, name + sizeof name);
    }
    return bytes;
}

int16_t UserFormFile::List(int16_t layout, int32_t stamp, std::vector<std::string>* names) const
{
    names->clear();
    OpenFile file(fPath);
    if (!file.IsOpen())
        return kErrUserFormNoFile;
    for (const UserFormEntry& entry : ListOf(layout)) {
        if (IsCurrent(entry, stamp))
            names->push_back(entry.name);
    }
    return 0;
}

int16_t UserFormFile::Make(int16_t layout, const std::string& name, int32_t stamp,
    const std::vector<uint8_t>& description)
{
    OpenFile file(fPath);
    if (!file.IsOpen())
        return kErrUserFormNoFile;
    std::vector<UserFormEntry> entries = ListOf(layout);
    auto found = std::find_if(entries.begin(), entries.end(),
        [&name](const UserFormEntry& entry) { return SameName(entry.name, name); });
    // A current user form is refused, a stale one keeps its number and has its layout and stamp
    // replaced, and an unknown name gets a new number and entry.
    if (found != entries.end() && IsCurrent(*found, stamp))
        return kErrUserFormExists;
    int16_t number = 0;
    if (found != entries.end()) {
        number = found->number;
    } else {
        number = TbUnique1ID(kUserFormLayoutType);
        // A number below 1 would make ReadUserFormList reject the layout's whole list at the next
        // read.
        if (number < 1)
            return kErrUserFormNotSaved;
        UserFormEntry entry;
        entry.number = number;
        entry.name = name.substr(0, size_t(kUserFormNameLimit));
        entries.push_back(entry);
    }
    std::vector<uint8_t> stampBytes;
    PutBig32(&stampBytes, stamp);
    // The first failed write ends the chain, so Save runs only when layout, stamp and list are all
    // in place.
    if (!OpenFile::Write(kUserFormLayoutType, number, description)
        || !OpenFile::Write(kUserFormStampType, number, stampBytes)
        || !OpenFile::Write(kUserFormListType, layout, WriteUserFormList(entries)) || !file.Save())
        return kErrUserFormNotSaved;
    return 0;
}

int16_t UserFormFile::Remove(int16_t layout, const std::string& name, int32_t stamp)
{
    OpenFile file(fPath);
    if (!file.IsOpen())
        return kErrUserFormNoFile;
    std::vector<UserFormEntry> entries = ListOf(layout);
    auto found = std::find_if(entries.begin(), entries.end(),
        [&name](const UserFormEntry& entry) { return SameName(entry.name, name); });
    if (found == entries.end() || !IsCurrent(*found, stamp))
        return kErrUserFormUnknown;
    // Kept apart because erasing the entry invalidates found, and the two deletions still need the
    // number.
    const int16_t number = found->number;
    entries.erase(found);
    OpenFile::Delete(kUserFormLayoutType, number);
    OpenFile::Delete(kUserFormStampType, number);
    if (!OpenFile::Write(kUserFormListType, layout, WriteUserFormList(entries)) || !file.Save())
        return kErrUserFormNotSaved;
    return 0;
}

std::string UserFormFilePath()
{
    char folder[1024] = {};
    GetClientFolderPath(kClientFolderLocal, folder, sizeof folder, true);
    // An empty folder gives an empty path, which OpenFile does not open, so the operations answer
    // kErrUserFormNoFile. No separator is added between folder and name, so the folder path has to
    // end with one.
    return folder[0] != 0 ? std::string(folder) + kUserFormFileName : std::string();
}
