#include "web/WebPictures.h"

#include "web/WebHelpers.h"

#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/graphics/GIFWriter.h"
#include "framework/graphics/PictureBridge.h"
#include "framework/graphics/PictureHeader.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <climits>
#include <cstring>

namespace {

constexpr uint32_t kPictType = 0x50494354;      // 'PICT'
constexpr uint32_t kMenuBarPictType = 0x4D455049;   // 'MEPI'
constexpr size_t kMaxNumberSegment = 80;

bool IsBigEndianMachine()
{
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 0;
}

std::string BytesOf(Handle handle)
{
    if (handle == nullptr || *handle == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(*handle), size_t(TbGetHandleSize(handle)));
}

// A new handle holding the bytes; null without memory.
Handle HandleOf(const std::string& bytes)
{
    Handle handle = TbNewHandle(int32_t(bytes.size()));
    if (handle != nullptr && *handle != nullptr)
        std::memcpy(*handle, bytes.data(), bytes.size());
    return handle;
}

// The segments of a path, "/" between them.
std::string SegmentAt(const std::string& path, size_t index)
{
    size_t at = 0;
    for (size_t i = 0;; ++i) {
        while (at < path.size() && path[at] == '/')
            ++at;
        const size_t end = path.find('/', at);
        if (i == index)
            return path.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (end == std::string::npos)
            return std::string();
        at = end;
    }
}

} // namespace

int32_t WebSegmentNumber(const std::string& segment)
{
    const std::string text = segment.substr(0, kMaxNumberSegment);
    int64_t value = 0;
    bool negative = false;
    bool digits = false;
    for (const char c : text) {
        if (c == '-' && !digits)
            negative = true;
        else if (c >= '0' && c <= '9') {
            digits = true;
            value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
        }
    }
    return int32_t(negative ? -value : value);
}

bool WebPictureAsImage(const std::string& pict, WebPicture* out)
{
    Handle picture = HandleOf(pict);
    if (picture == nullptr)
        return false;
    std::string data;
    std::string type;
    if (Handle jpeg = ExportPictureToHandle(picture, kExportSubtypeJpeg); jpeg != nullptr) {
        data = BytesOf(jpeg);
        type = "image/jpeg";
        TbDisposeHandle(jpeg);
    }
    if (data.empty()) {
        if (Handle gif = WriteGIF(picture); gif != nullptr) {
            data = BytesOf(gif);
            type = "image/gif";
            TbDisposeHandle(gif);
        }
    }
    TbDisposeHandle(picture);
    if (data.empty())
        return false;
    out->found = true;
    out->type = type;
    out->data = std::move(data);
    return true;
}

bool WebStructurePicture(uint32_t type, int16_t id, std::string* bytes)
{
    bytes->clear();
    CPseudoResFile* structure = PseudoStructureFile();
    if (structure == nullptr)
        return false;
    const int16_t saved = PseudoCurResFile();
    PseudoUseResFile(structure->RefNum());
    Handle resource = PseudoGet1Resource(type, id);
    PseudoUseResFile(saved);
    *bytes = BytesOf(resource);
    return !bytes->empty();
}

bool WebProgramPicture(int16_t id, std::string* bytes)
{
    *bytes = BytesOf(TbGetResource(kPictType, id));
    // The program's files keep a picture's header as a picture file does,
    // big-endian; pictures in memory have it in the machine's order. The
    // size word tells which (it holds the size's low 16 bits).
    if (bytes->size() >= kPictHeaderSize) {
        const auto byte = [bytes](size_t i) { return uint16_t(uint8_t((*bytes)[i])); };
        const uint16_t low = uint16_t(bytes->size() & 0xFFFF);
        const uint16_t bigEndian = uint16_t(byte(0) << 8 | byte(1));
        const uint16_t machine = uint16_t(byte(1) << 8 | byte(0));
        if (bigEndian == low && machine != low && !IsBigEndianMachine())
            SwapPictHeader(bytes->data(), kPictHeaderSize);
    }
    return !bytes->empty();
}

WebPicture WebPictureOfPath(const std::string& path)
{
    // The path starts with the keyword: "KQimg/KIND/...".
    const std::string kind = SegmentAt(path, 1);
    const int32_t number = WebSegmentNumber(SegmentAt(path, 2));
    WebPicture picture;
    std::string pict;
    bool read = false;
    if (EqualsNoCase(kind, "KQres") || EqualsNoCase(kind, "KQstatic")) {
        // A static picture's segment is a file name: its number before
        // the first ".".
        std::string segment = SegmentAt(path, 2);
        if (EqualsNoCase(kind, "KQstatic"))
            segment = segment.substr(0, segment.find('.'));
        const int32_t id = WebSegmentNumber(segment);
        if (id < INT16_MIN || id > INT16_MAX)
            return picture;
        read = EqualsNoCase(kind, "KQstatic") && id < 0 ? WebProgramPicture(int16_t(-id), &pict)
                                                          : WebStructurePicture(kPictType, int16_t(id), &pict);
    } else if (EqualsNoCase(kind, "KQtrueres")) {
        read = number >= INT16_MIN && number <= INT16_MAX && WebProgramPicture(int16_t(number), &pict);
    } else if (EqualsNoCase(kind, "KQmbarpict")) {
        read = number >= INT16_MIN && number <= INT16_MAX
            && WebStructurePicture(kMenuBarPictType, int16_t(number), &pict);
    }
    if (read)
        (void)WebPictureAsImage(pict, &picture);   // one that does not convert is sent empty
    return picture;
}
