// The server side of the clients' file caches: the list of a kind's files
// (143), one file with its bytes after the reply (144), the structure's
// check value (117) and the image of the structure's resource file (121).
// Files come from the folder of ServerFilesOptions; a requested name that
// is not one plain file name of the kind's folder is answered as missing,
// so a client can never read outside it.
#include "server/RequestDispatcher.h"

#include "server/RequestHandlerSupport.h"
#include "protocol/WireBuffer.h"

#include "protocol/NetFileTypes.h"
#include "protocol/ServerFileLists.h"

#include "platform/toolbox/TbNativeText.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMacEpochOffset = 2082844800;   // seconds from 1904 to 1970
constexpr const char* kStructureImageName = "structure.res";
constexpr int32_t kKindMask = 15;
// Files larger than this are not offered (their length must fit 32 bits).
constexpr uintmax_t kLargestFile = 0x7FFFFFFF;

// A UTF-8 name as a Pascal string of Mac characters in a field of size
// bytes; false when it does not fit.
bool ToPascalField(const std::string& name, unsigned char* field, int32_t size)
{
    uint8_t mac[256];
    int32_t n = TbTextNativeToMac(reinterpret_cast<const uint8_t*>(name.data()),
        int32_t(name.size()), mac, sizeof mac);
    if (n > size - 1)
        return false;
    std::memset(field, 0, size_t(size));
    field[0] = uint8_t(n);
    std::memcpy(field + 1, mac, size_t(n));
    return true;
}

std::string KindFolder(const RequestDispatcher& dispatcher, int32_t kindCode)
{
    const std::string& folder = dispatcher.FilesOptions().folder;
    if (folder.empty())
        return {};
    return folder + "/" + std::to_string(kindCode & kKindMask);
}

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>* bytes)
{
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error)) || fs::file_size(path, error) > kLargestFile)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

uint32_t MacSeconds(const fs::path& path)
{
    std::error_code error;
    fs::file_time_type when = fs::last_write_time(path, error);
    if (error)
        return 0;
    auto system = fs::file_time_type::clock::to_sys(when);
    int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(
        system.time_since_epoch()).count();
    return uint32_t(seconds + kMacEpochOffset);
}

void PutPascalField(WireWriter& writer, const unsigned char* field, int32_t size)
{
    writer.PutBytes(field, size);
}

// 143: the kind's plain files, sorted by name, then the extra names.
void ListServerFiles(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServerFileListRequest request;
    if (!PayloadRead(DecodeServerFileList(*call.reader, call.length, &request), result))
        return;
    const auto kindCode = int32_t(request.kind);
    const ServerFilesOptions& options = dispatcher.FilesOptions();
    ServerFileList list;
    ToPascalField(options.baseName, list.baseName, kServerFileBaseNameField);

    std::vector<fs::path> files;
    const std::string folder = KindFolder(dispatcher, kindCode);
    std::error_code error;
    if (!folder.empty()) {
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            std::error_code ignored;
            if (fs::is_regular_file(it->symlink_status(ignored)))
                files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        ServerFileEntry entry;
        std::error_code sizeError;
        uintmax_t size = fs::file_size(path, sizeError);
        if (sizeError || size > kLargestFile
            || !ToPascalField(path.filename().string(), entry.name, kServerFileNameField))
            continue;
        // A file without a stored type is listed with the empty type.
        (void)ReadFileType(path.c_str(), &entry.type);
        entry.modificationDate = MacSeconds(path);
        entry.dataLength = int32_t(size);
        list.entries.push_back(entry);
    }
    for (const std::string& name : options.extraNames) {
        ServerFileEntry entry;
        if (ToPascalField(name, entry.name, kServerFileNameField))
            list.entries.push_back(entry);
    }

    if (list.entries.size() > size_t(INT16_MAX))
        list.entries.resize(size_t(INT16_MAX));
    WireWriter writer = dispatcher.NewReply();
    writer.PutS16(int16_t(list.entries.size()));
    PutPascalField(writer, list.baseName, kServerFileBaseNameField);
    for (const ServerFileEntry& entry : list.entries) {
        PutPascalField(writer, entry.name, kServerFileNameField);
        PutPascalField(writer, entry.requestName, kServerFileNameField);
        writer.PutU32(entry.type);
        writer.PutU32(entry.creator);
        writer.PutU32(entry.modificationDate);
        writer.PutS32(entry.dataLength);
        writer.PutS32(entry.resourceLength);
    }
    SetReply(result, writer);
}

// 144: the lengths, then the file's bytes; -1 and -1 when there is no
// such file.
void GetFile(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServerFileFetchRequest request;
    if (!PayloadRead(DecodeServerFileFetch(*call.reader, call.length, &request), result))
        return;
    const auto kindCode = int32_t(request.kind);
    const unsigned char* name = request.name;
    uint8_t native[256];
    int32_t n = TbTextMacToNative(name + 1, name[0], native, sizeof native);
    const std::string fileName(reinterpret_cast<const char*>(native), size_t(n));
    const std::string folder = KindFolder(dispatcher, kindCode);
    std::vector<uint8_t> bytes;
    WireWriter writer = dispatcher.NewReply();
    if (folder.empty() || !IsSafeLocalName(fileName)
        || !ReadWholeFile(fs::path(folder) / fileName, &bytes)) {
        writer.PutS32(-1);
        writer.PutS32(-1);
    } else {
        writer.PutS32(int32_t(bytes.size()));
        writer.PutS32(0);
        result->trailing = std::move(bytes);
    }
    SetReply(result, writer);
}

bool ReadStructureImage(const RequestDispatcher& dispatcher, std::vector<uint8_t>* bytes)
{
    const std::string& folder = dispatcher.FilesOptions().folder;
    return !folder.empty() && ReadWholeFile(fs::path(folder) / kStructureImageName, bytes);
}

// 117: the given check value, else a 32-bit FNV-1a hash of the image (0
// without one).
void CheckValue(RequestDispatcher& dispatcher, const RequestCall&, DispatchResult* result)
{
    const ServerFilesOptions& options = dispatcher.FilesOptions();
    uint32_t check = 0;
    std::vector<uint8_t> image;
    if (options.hasCheckValue) {
        check = options.checkValue;
    } else if (ReadStructureImage(dispatcher, &image)) {
        check = 2166136261u;
        for (uint8_t b : image)
            check = (check ^ b) * 16777619u;
    }
    WireWriter writer = dispatcher.NewReply();
    writer.PutU32(check);
    SetReply(result, writer);
}

// 121: the image's length, then its bytes (none without an image).
void StructureImage(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    StructureImageRequest request;
    if (!PayloadRead(DecodeStructureImage(*call.reader, call.length, &request), result))
        return;
    std::vector<uint8_t> image;
    if (!ReadStructureImage(dispatcher, &image))
        image.clear();
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(int32_t(image.size()));
    result->trailing = std::move(image);
    SetReply(result, writer);
}

} // namespace

void RequestDispatcher::RegisterFileCacheRequests()
{
    SetHandler(req_GetKQXCatInfo, &ListServerFiles);
    SetHandler(req_GetFileFinder, &GetFile);
    SetHandler(req_getcheckres, &CheckValue);
    SetHandler(req_getindresstruct, &StructureImage);
}
