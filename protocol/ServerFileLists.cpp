/*
 * Converts the file list, file fetch and structure image messages between structs and bytes. The
 * requests go through a WireWriter or WireReader, with the caller's swap flag passed to the
 * writer; the list reply is instead read and written at fixed offsets with no swap step, so its
 * parser and writer must agree on every offset. Parsing and decoding fill a local value and hand
 * it over only after the last check, so a failed call leaves the caller's struct as it was. The
 * list functions check name lengths, not characters: IsSafeLocalName is a separate call for
 * whoever turns a name into a file.
 */
#include "protocol/ServerFileLists.h"

#include "protocol/StructureBytes.h"
#include "protocol/WireBuffer.h"

#include <algorithm>

#include <cstring>
#include <utility>

int16_t ParseServerFileList(const uint8_t* bytes, int32_t length, ServerFileList* list)
{
    if (bytes == nullptr || length < kServerFileListHeaderSize || list == nullptr)
        return kServerFilesErrBadList;
    int16_t count;
    std::memcpy(&count, bytes, 2);
    // The whole size is settled here, so the loop needs no bounds check: three entries need 66 + 3
    // * 84 = 318 bytes. Bytes beyond the last entry are ignored.
    if (count < 0 || int64_t(kServerFileListHeaderSize) + int64_t(count) * kServerFileEntrySize > length)
        return kServerFilesErrBadList;
    ServerFileList read;
    std::memcpy(read.baseName, bytes + 2, kServerFileBaseNameField);
    // The first byte is a Pascal length; 63 is the most that leaves the characters inside the
    // 64-byte field.
    if (read.baseName[0] > kServerFileBaseNameField - 1)
        return kServerFilesErrBadList;
    for (int16_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + kServerFileListHeaderSize + int32_t(i) * kServerFileEntrySize;
        ServerFileEntry entry;
        std::memcpy(entry.name, p, kServerFileNameField);
        // An entry is two 32-byte names followed by five 4-byte numbers at offsets 64 to 80, 84
        // bytes in all.
        std::memcpy(entry.requestName, p + 32, kServerFileNameField);
        if (entry.name[0] > kServerFileNameField - 1 || entry.requestName[0] > kServerFileNameField - 1)
            return kServerFilesErrBadList;
        entry.type = uint32_t(LoadI32(p + 64));
        entry.creator = uint32_t(LoadI32(p + 68));
        entry.modificationDate = uint32_t(LoadI32(p + 72));
        entry.dataLength = LoadI32(p + 76);
        entry.resourceLength = LoadI32(p + 80);
        read.entries.push_back(entry);
    }
    *list = std::move(read);
    return 0;
}

int16_t WriteServerFileList(const ServerFileList& list, std::vector<uint8_t>* bytes)
{
    if (list.entries.size() > size_t(INT16_MAX) || list.baseName[0] > kServerFileBaseNameField - 1)
        return kServerFilesErrBadList;
    // Every name is checked before anything is built, because the copies below take their size
    // from the length byte.
    for (const ServerFileEntry& entry : list.entries) {
        if (entry.name[0] > kServerFileNameField - 1 || entry.requestName[0] > kServerFileNameField - 1)
            return kServerFilesErrBadList;
    }
    // The vector starts zeroed, and only the length byte and the characters are copied into it, so
    // the unused tail of each name field goes out as zeros.
    std::vector<uint8_t> out(size_t(kServerFileListHeaderSize)
        + list.entries.size() * size_t(kServerFileEntrySize));
    int16_t count = int16_t(list.entries.size());
    std::memcpy(out.data(), &count, 2);
    std::memcpy(out.data() + 2, list.baseName, size_t(list.baseName[0]) + 1);
    uint8_t* p = out.data() + kServerFileListHeaderSize;
    for (const ServerFileEntry& entry : list.entries) {
        std::memcpy(p, entry.name, size_t(entry.name[0]) + 1);
        std::memcpy(p + 32, entry.requestName, size_t(entry.requestName[0]) + 1);
        StoreI32(p + 64, int32_t(entry.type));
        StoreI32(p + 68, int32_t(entry.creator));
        StoreI32(p + 72, int32_t(entry.modificationDate));
        StoreI32(p + 76, entry.dataLength);
        StoreI32(p + 80, entry.resourceLength);
        p += kServerFileEntrySize;
    }
    *bytes = std::move(out);
    return 0;
}

bool IsSafeLocalName(const std::string& name)
{
    // The explicit length 3 keeps the zero byte in the search set; without it the string would end
    // before that byte. The dots are refused only as the whole name, so "a..b" passes.
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::vector<uint8_t> EncodeServerFileList(const ServerFileListRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutU32(request.kind);
    return std::move(writer.Bytes());
}

bool DecodeServerFileList(WireReader& reader, int32_t length, ServerFileListRequest* request)
{
    ServerFileListRequest read;
    if (length < 4 || !reader.GetU32(&read.kind))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeServerFileFetch(const ServerFileFetchRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutU32(request.kind);
    uint8_t field[kServerFileRequestNameField] = {};
    // The name is cut to 31 characters although the wire field has 64 bytes, since the struct's
    // own array holds no more; the payload is 4 + 64 = 68 bytes.
    const uint8_t length = std::min<uint8_t>(request.name[0], kServerFileNameField - 1);
    field[0] = length;
    std::memcpy(field + 1, request.name + 1, length);
    writer.PutBytes(field, kServerFileRequestNameField);
    return std::move(writer.Bytes());
}

bool DecodeServerFileFetch(WireReader& reader, int32_t length, ServerFileFetchRequest* request)
{
    ServerFileFetchRequest read;
    // Only the first 36 bytes are required; with a 68-byte payload the skip below passes over the
    // other 32.
    if (length < 4 + kServerFileNameField || !(reader.GetU32(&read.kind) && reader.GetBytes(read.name, kServerFileNameField)))
        return false;
    read.name[0] = std::min<uint8_t>(read.name[0], kServerFileNameField - 1);
    // The rest of the name's field carries nothing.
    (void)reader.Skip(std::min(reader.Remaining(), length - 4 - kServerFileNameField));
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeStructureImage(const StructureImageRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.which);
    return std::move(writer.Bytes());
}

bool DecodeStructureImage(WireReader& reader, int32_t length, StructureImageRequest* request)
{
    StructureImageRequest read;
    if (length < 2 || !reader.GetS16(&read.which))
        return false;
    *request = read;
    return true;
}
