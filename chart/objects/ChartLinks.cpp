/*
 * Keeps the ties between a chart document and its files. Document link records form a singly
 * linked list of handles hanging from the area, each owning a handle of member ids; an object's
 * own file link is packed behind its fixed part. Names are resolved to paths in one module folder,
 * shared by all areas. Pictures travel between a big-endian file form behind a 512-byte header and
 * a native form in memory, so reading and saving convert the same ten bytes in opposite
 * directions.
 */
#include "chart/objects/ChartLinks.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartObjects.h"

#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbFolderScan.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace plotwell {

namespace {

// Counts up to the name's length byte but not that byte, which is why sizes below add 1: a name of
// 5 characters needs kLinkHeader + 6.
constexpr int32_t kLinkHeader = int32_t(offsetof(DocumentLinkRecord, name));
// An object's file link record: modification time, type, name.
constexpr int32_t kFileLinkFixed = 12;
constexpr uint32_t kPictureCreator = 0x4B513036;   // 'KQ06'
// Positions of the four-byte type and creator in the file information record, most significant
// byte first.
constexpr int32_t kTypeOffset = 16;
constexpr int32_t kCreatorOffset = 20;
// The smallest picture: its header, a version opcode and the end.
constexpr uint8_t kPictureBody[] = { 0x00, 0x11, 0x01, 0xFF };

// Holds the module folder for the whole process; an empty string means that none has been set or
// found yet.
std::string& FolderCell()
{
    static std::string folder;
    return folder;
}

uint16_t Big16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

void PutBig16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Folds ASCII letters only; other bytes, accented letters included, have to match exactly.
unsigned char Lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Only the text is folded, so the ending must be given in lower case.
bool EndsWith(const std::string& text, const char* ending)
{
    const size_t n = std::strlen(ending);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(static_cast<unsigned char>(text[text.size() - n + i])) != static_cast<unsigned char>(ending[i]))
            return false;
    return true;
}

// Null stands for too many objects as well as for no memory; MakeObjectsPicture tells the two
// apart by the count.
Handle TemporaryList(const std::vector<Handle>& objects)
{
    Handle list = nullptr;
    if (objects.size() > size_t(kHandleListMax) || NewHandleList(int16_t(objects.size()), &list) != 0)
        return nullptr;
    // The vector counts from 0 and the list from 1.
    for (size_t i = 0; i < objects.size(); ++i)
        SetHandleListAt(list, int16_t(i + 1), objects[i]);
    return list;
}

int16_t FileError(int32_t osError)
{
    if (osError == EFBIG)
        return kChartErrNotLinkable;
    return TbNativeIsNotFound(osError) ? kTbFileNotFoundErr : kTbIOErr;
}

} // namespace

// --- document link records ---

OSErr NewLinkRecord(int16_t nameLength, Handle* out)
{
    *out = ChartNewHandle(kLinkHeader + 1 + std::clamp<int16_t>(nameLength, 0, 255));
    if (*out == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    // The zeroed header gives null members and droppedCopy, which DisposeLinkRecord relies on, and
    // the cleared length byte makes the name empty. Name bytes beyond it are not initialised here.
    std::memset(**out, 0, size_t(kLinkHeader + 1));
    return 0;
}

OSErr NewNamedLinkRecord(int32_t id, const unsigned char* name, const std::vector<int32_t>& members, Handle* out)
{
    OSErr err = NewLinkRecord(name[0], out);
    if (err == 0)
        err = SetLinkName(name, *out);
    if (err == 0)
        err = SetLinkMembers(*out, members);
    if (err != 0) {
        // Works after each of the three steps: a failed allocation left *out null, which is
        // ignored, and a half-built record has null or valid handles in its fields.
        DisposeLinkRecord(out);
        return err;
    }
    LinkOf(*out)->id = id;
    return 0;
}

OSErr SetLinkName(const unsigned char* name, Handle record)
{
    // The resize may move the block, so the record is reached through its handle again afterwards.
    // A pointer taken from LinkOf before this call must not be used after it.
    ChartSetHandleSize(record, kLinkHeader + 1 + name[0]);
    if (TbMemError() != 0)
        return TbMemError();
    std::memcpy(LinkOf(record)->name, name, size_t(name[0]) + 1);
    return 0;
}

void GetLinkIdName(Handle record, int32_t* id, unsigned char* name)
{
    *id = LinkOf(record)->id;
    // The caller's buffer must take the length byte and all characters, up to 256 bytes for the
    // longest Pascal string.
    std::memcpy(name, LinkOf(record)->name, size_t(LinkOf(record)->name[0]) + 1);
}

void DisposeLinkRecord(Handle* variable)
{
    if (variable == nullptr || *variable == nullptr)
        return;
    // The handles owned by the record go first, as they can only be reached through it. The record
    // is not taken out of a list here; RemoveLinkRecord does that.
    ChartDisposeHandle(LinkOf(*variable)->members);
    ChartDisposeHandle(LinkOf(*variable)->droppedCopy);
    ChartDisposeHandle(*variable);
    *variable = nullptr;
}

void AppendLinkRecord(ChartArea& area, Handle record)
{
    // A stale next would graft foreign records onto the area's list. From here the list owns the
    // record.
    LinkOf(record)->next = nullptr;
    if (area.links == nullptr) {
        area.links = record;
        return;
    }
    Handle last = area.links;
    while (LinkOf(last)->next != nullptr)
        last = LinkOf(last)->next;
    LinkOf(last)->next = record;
}

void RemoveLinkRecord(ChartArea& area, Handle record)
{
    // Walks the places that hold a handle rather than the records, so that the first record, held
    // by area.links, is unlinked in the same way as a later one.
    Handle* place = &area.links;
    while (*place != nullptr && *place != record)
        place = &LinkOf(*place)->next;
    // A record that is not in this area's list is left alone and not disposed.
    if (*place == nullptr)
        return;
    *place = LinkOf(record)->next;
    // Disposed only after its successor has been stored in its place; only the local variable is
    // set to null, so the caller's handle is dead after this.
    DisposeLinkRecord(&record);
}

void DisposeLinkRecords(ChartArea& area)
{
    Handle record = area.links;
    while (record != nullptr) {
        // The successor is read before the record holding it is freed.
        Handle next = LinkOf(record)->next;
        DisposeLinkRecord(&record);
        record = next;
    }
    area.links = nullptr;
}

bool SameLinkName(const unsigned char* a, const unsigned char* b)
{
    // Compares the length bytes first, so "Sales" and "sales" are equal but "Sales" and "Sales2"
    // are not, and the loop stays within both names.
    if (a[0] != b[0])
        return false;
    for (int i = 1; i <= a[0]; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

Handle FindLinkRecord(const ChartArea& area, int32_t id, const unsigned char* name)
{
    for (Handle record = area.links; record != nullptr; record = LinkOf(record)->next)
        if (LinkOf(record)->id == id && SameLinkName(LinkOf(record)->name, name))
            return record;
    return nullptr;
}

std::vector<int32_t> LinkMembers(Handle record)
{
    Handle members = LinkOf(record)->members;
    if (members == nullptr)
        return {};
    // The count comes from the handle's size: 12 bytes are three ids. The result is a copy, so it
    // stays valid when the record's members are replaced.
    std::vector<int32_t> ids(size_t(TbGetHandleSize(members)) / sizeof(int32_t));
    if (!ids.empty())
        std::memcpy(ids.data(), *members, ids.size() * sizeof(int32_t));
    return ids;
}

OSErr SetLinkMembers(Handle record, const std::vector<int32_t>& ids)
{
    if (ids.size() > size_t(kHandleListMax))
        return kChartErrTooManyObjects;
    // The new list is complete before the old one is freed, so on any error the record keeps its
    // former members.
    Handle members = ChartNewHandle(int32_t(ids.size() * sizeof(int32_t)));
    if (members == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    if (!ids.empty())
        std::memcpy(*members, ids.data(), ids.size() * sizeof(int32_t));
    ChartDisposeHandle(LinkOf(record)->members);
    LinkOf(record)->members = members;
    return 0;
}

void DropMarkedLinkObjects(ChartArea& area)
{
    for (Handle record = area.links; record != nullptr; record = LinkOf(record)->next) {
        std::vector<int32_t> kept;
        bool dropped = false;
        for (int32_t id : LinkMembers(record)) {
            Handle object = FindObjectById(area, id);
            // An id that no longer finds an object is dropped just like one marked for removal.
            if (object == nullptr || (ObjectOf(object)->flags & kObjectToRemove) != 0)
                dropped = true;
            else
                kept.push_back(id);
        }
        // A record that lost nothing is not marked. When the shorter list cannot be stored, the
        // record keeps its old members and stays unmarked too.
        if (!dropped || SetLinkMembers(record, kept) != 0)
            continue;
        LinkOf(record)->changed = 1;
        area.linksStale = 1;
        (void)AnnounceLinkedFile(LinkOf(record)->name, uint32_t(LinkOf(record)->id));   // always 0
    }
}

// --- an object's file link record ---

bool GetObjectFileLink(Handle object, ObjectFileLink* out)
{
    // The record starts right after the fixed part, whose size depends on the object's kind, and
    // is laid out as 8 bytes of time, 4 of type, a length byte and the name.
    const ChartObjectHeader& header = *ObjectOf(object);
    const int32_t fixed = ObjectSize(header.kind);
    // Rejects a record shorter than 13 bytes, a kind without a known size, and a block too small
    // for the length it claims, before anything is read.
    if (header.linkLength < kFileLinkFixed + 1 || fixed == 0 || TbGetHandleSize(object) < fixed + header.linkLength)
        return false;
    const uint8_t* record = reinterpret_cast<const uint8_t*>(*object) + fixed;
    *out = ObjectFileLink();
    // Copied bytewise, because the record may start at an address not aligned for these types.
    std::memcpy(&out->modified, record, 8);
    std::memcpy(&out->type, record + 8, 4);
    // The smallest of three limits wins: the stored length, 31, and what the record has room for.
    // With linkLength 18 there is room for 18 - 12 - 1 = 5 characters, even if the length byte
    // says 9.
    const uint8_t length = std::min<uint8_t>({ record[12], uint8_t(kLinkNameMax), uint8_t(header.linkLength - kFileLinkFixed - 1) });
    out->name[0] = length;
    std::memcpy(out->name + 1, record + 13, length);
    return length > 0;
}

OSErr SetObjectFileLink(Handle object, const ObjectFileLink& link)
{
    const int32_t fixed = ObjectSize(ObjectOf(object)->kind);
    if (fixed == 0)
        return kChartErrNotLinkable;
    const uint8_t length = std::min<uint8_t>(link.name[0], uint8_t(kLinkNameMax));
    const int32_t size = kFileLinkFixed + 1 + length;
    // Sets the block to exactly the fixed part and the new record, so an earlier link is
    // overwritten and not added to. A 5-character name takes 12 + 1 + 5 = 18 bytes.
    ChartSetHandleSize(object, fixed + size);
    if (TbMemError() != 0)
        return TbMemError();
    uint8_t* record = reinterpret_cast<uint8_t*>(*object) + fixed;
    std::memcpy(record, &link.modified, 8);
    std::memcpy(record + 8, &link.type, 4);
    record[12] = length;
    std::memcpy(record + 13, link.name + 1, length);
    // Stored after the record is written, so a failed resize leaves the old length in force. At
    // most 12 + 1 + 31 = 44, it fits the byte.
    ObjectOf(object)->linkLength = uint8_t(size);
    return 0;
}

void ClearObjectFileLink(Handle object)
{
    // The length is cleared first, so the object counts as unlinked even for a kind whose size is
    // unknown and whose block is not shrunk.
    ObjectOf(object)->linkLength = 0;
    const int32_t fixed = ObjectSize(ObjectOf(object)->kind);
    if (fixed != 0)
        ChartSetHandleSize(object, fixed);   // shrinking keeps the block
}

// --- files ---

std::string ModuleFolder()
{
    // The working folder is looked up on first need and then kept, so later changes of it are not
    // followed. If the lookup fails the cell stays empty and the next call tries again.
    if (FolderCell().empty()) {
        char path[4096];
        if (TbNativeGetCurrentFolder(path, int32_t(sizeof path)) == 0)
            FolderCell() = path;
    }
    return FolderCell();
}

void SetModuleFolder(const std::string& folder)
{
    FolderCell() = folder;
}

std::string LinkedFilePath(const unsigned char* name)
{
    if (name == nullptr || name[0] == 0 || name[0] > kLinkNameMax)
        return {};
    const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
    // The name has to be a single entry of the folder. A slash or a dot name would lead elsewhere,
    // and a zero byte would cut the path short when it is passed as a C string.
    if (text == "." || text == ".." || text.find('/') != std::string::npos || text.find('\0') != std::string::npos)
        return {};
    const std::string folder = ModuleFolder();
    return folder.empty() ? std::string() : folder + "/" + text;
}

uint32_t LinkedFileType(const std::string& path)
{
    TbNativeInfo info{};
    if (path.empty() || TbNativeGetInfo(path.c_str(), &info) != 0 || info.isFolder)
        return 0;
    uint8_t record[kTbMacInfoSize] = {};
    int32_t length = kTbMacInfoSize;
    // The type fills bytes 16 to 19, so at least 20 bytes must have been read.
    if (TbNativeReadMacInfo(path.c_str(), record, &length) == 0 && length >= kCreatorOffset) {
        const uint32_t type = uint32_t(record[kTypeOffset]) << 24 | uint32_t(record[kTypeOffset + 1]) << 16
            | uint32_t(record[kTypeOffset + 2]) << 8 | record[kTypeOffset + 3];
        // Any other stored type is not final: the extension still decides.
        if (type == kLinkTypePicture || type == kLinkTypeText)
            return type;
    }
    if (EndsWith(path, ".pict") || EndsWith(path, ".pct"))
        return kLinkTypePicture;
    if (EndsWith(path, ".txt") || EndsWith(path, ".tab") || EndsWith(path, ".ttr"))
        return kLinkTypeText;
    return 0;
}

int16_t ReadPictFileData(const uint8_t* data, int64_t size, Handle* picture)
{
    *picture = nullptr;
    // The least accepted is 512 + 10 = 522 bytes, enough for the frame read below; the upper limit
    // also keeps the length within 32 bits.
    if (size < kPictureFileHeader + kPictureHeader || size > kMostPictureFileBytes)
        return kChartErrNotLinkable;
    const uint8_t* bytes = data + kPictureFileHeader;
    const int32_t length = int32_t(size - kPictureFileHeader);
    // The frame (top, left, bottom, right): empty means no frame of its own;
    // reversed or larger than a document side is a damaged picture.
    int16_t frame[4];
    for (int i = 0; i < 4; ++i)
        frame[i] = int16_t(Big16(bytes + 2 + 2 * i));
    // The differences are taken in 32 bits: a top of -20000 and a bottom of 20000 give 40000,
    // which is refused as too large instead of wrapping to a negative height.
    const int32_t height = int32_t(frame[2]) - frame[0];
    const int32_t width = int32_t(frame[3]) - frame[1];
    if (height < 0 || width < 0 || height > kMostPictureSide || width > kMostPictureSide)
        return kChartErrNotLinkable;
    Handle made = ChartNewHandle(length);
    if (made == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    std::memcpy(*made, bytes, size_t(length));
    // After the bytewise copy only the size word and the four frame values are rewritten in native
    // order; the data behind them stays as in the file.
    const uint16_t sizeWord = Big16(bytes);
    std::memcpy(*made, &sizeWord, 2);
    std::memcpy(*made + 2, frame, sizeof frame);
    *picture = made;
    return 0;
}

int16_t OpenPictFile(const std::string& path, Handle* picture)
{
    *picture = nullptr;
    std::vector<uint8_t> bytes;
    const int32_t err = TbNativeReadWholeFile(path.c_str(), kMostPictureFileBytes, &bytes);
    if (err != 0)
        return FileError(err);
    return ReadPictFileData(bytes.data(), int64_t(bytes.size()), picture);
}

int16_t MakeObjectsPicture(ChartArea& area, const std::vector<Handle>& objects, Handle* picture)
{
    *picture = nullptr;
    Handle list = TemporaryList(objects);
    // Nothing has been allocated yet on this path, so there is nothing to release.
    if (list == nullptr)
        return objects.size() > size_t(kHandleListMax) ? kChartErrTooManyObjects : kTbMemFullErr;
    DocRect bounds = {};
    const bool any = GetListBounds(area, list, &bounds);
    // Document units become whole points, cut to 0 to 7776 so that they fit the frame's 16-bit
    // fields; objects without bounds give an empty frame.
    const int32_t width = any ? std::clamp((bounds.right - bounds.left) / kDocUnitsPerPoint, 0, kMostPictureSide) : 0;
    // The absolute value serves bounds whose top is numerically above or below their bottom.
    const int32_t height = any ? std::clamp(std::abs(bounds.top - bounds.bottom) / kDocUnitsPerPoint, 0, kMostPictureSide) : 0;
    Handle made = ChartNewHandle(kPictureHeader + int32_t(sizeof kPictureBody));
    if (made == nullptr) {
        ChartDisposeHandle(list);
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    }
    const int16_t frame[4] = { 0, 0, int16_t(height), int16_t(width) };
    // Counts the header and the four body bytes, 10 + 4 = 14, as the picture stands before the
    // chart data is appended.
    const uint16_t sizeWord = uint16_t(kPictureHeader + sizeof kPictureBody);
    std::memcpy(*made, &sizeWord, 2);
    std::memcpy(*made + 2, frame, sizeof frame);
    std::memcpy(*made + kPictureHeader, kPictureBody, sizeof kPictureBody);
    const int16_t err = AppendChartData(area, list, made);
    // The temporary list is needed only for the bounds and the chart data, and is released on
    // success and failure alike.
    ChartDisposeHandle(list);
    if (err != 0) {
        ChartDisposeHandle(made);
        return err;
    }
    *picture = made;
    return 0;
}

int16_t SavePictureFile(ChartArea& area, const std::string& path, const std::vector<Handle>& objects)
{
    Handle picture = nullptr;
    int16_t err = MakeObjectsPicture(area, objects, &picture);
    if (err != 0)
        return err;
    const int32_t size = TbGetHandleSize(picture);
    // The 512 bytes before the picture are left zero.
    std::vector<uint8_t> bytes(size_t(kPictureFileHeader + size), 0);
    std::memcpy(bytes.data() + kPictureFileHeader, *picture, size_t(size));
    ChartDisposeHandle(picture);
    uint8_t* header = bytes.data() + kPictureFileHeader;
    // Five 16-bit words, the size and the frame, go from native to big-endian order, the reverse
    // of ReadPictFileData; a size of 14 is stored as 00 0E.
    for (int i = 0; i < 5; ++i) {
        uint16_t word = 0;
        std::memcpy(&word, header + 2 * i, 2);
        PutBig16(header + 2 * i, word);
    }
    // The file is built beside its target, so an error while writing leaves an existing picture of
    // that name untouched.
    const std::string temporary = path + ".kqnew";
    (void)TbNativeDelete(temporary.c_str());   // a leftover of a failed save
    int32_t file = -1;
    int32_t osError = TbNativeCreateNew(temporary.c_str(), &file);
    if (osError == 0) {
        int32_t written = 0;
        osError = TbNativeWrite(file, bytes.data(), int32_t(bytes.size()), &written);
        // A short write without an error code is treated as an I/O error.
        if (osError == 0 && written != int32_t(bytes.size()))
            osError = EIO;
        if (osError == 0)
            osError = TbNativeFlush(file);
        // Closed whatever happened before; its own error counts only if no earlier one is waiting
        // to be reported.
        const int32_t closed = TbNativeClose(file);
        if (osError == 0)
            osError = closed;
    }
    // The type and creator are attached before the rename, so the file never appears under its
    // final name without them.
    if (osError == 0) {
        uint8_t record[kTbMacInfoSize] = {};
        std::memcpy(record, "AFP", 4);
        record[6] = 0x01;
        record[15] = 0x80;
        record[48] = 4;
        for (int i = 0; i < 4; ++i) {
            // Shifts of 24, 16, 8 and 0 store the type high byte first: 0x50494354 becomes 50 49
            // 43 54, the order in which LinkedFileType puts it together again.
            record[kTypeOffset + i] = uint8_t(kLinkTypePicture >> (24 - 8 * i));
            record[kCreatorOffset + i] = uint8_t(kPictureCreator >> (24 - 8 * i));
        }
        osError = TbNativeWriteMacInfo(temporary.c_str(), record, kTbMacInfoSize);
    }
    if (osError == 0) {
        // The picture replaces a file of the same name.
        TbNativeInfo info{};
        // A folder of that name is never deleted; the save fails instead.
        if (TbNativeGetInfo(path.c_str(), &info) == 0)
            osError = info.isFolder ? EISDIR : TbNativeDelete(path.c_str());
        if (osError == 0)
            osError = TbNativeRename(temporary.c_str(), path.c_str());
    }
    if (osError != 0) {
        (void)TbNativeDelete(temporary.c_str());   // nothing of the failed save stays
        err = FileError(osError);
    }
    return err;
}

// --- the module's answers about linked files ---

bool LinkedNameInUse(const unsigned char* name, uint32_t type)
{
    // Asks the disk and not the area's records, so a file that no link mentions also makes its
    // name used. A name that gives no path is reported as not in use.
    const std::string path = LinkedFilePath(name);
    return !path.empty() && LinkedFileType(path) == type;
}

int16_t AnnounceLinkedFile(const unsigned char*, uint32_t)
{
    return 0;
}

int16_t ReleaseLinkedFile(const unsigned char*)
{
    return 0;
}

} // namespace plotwell
