/*
 * Supplies pictures to the web server and writes the image tags that refer to them. A request path
 * is first turned into a source and a resource number, then the picture's bytes are read and
 * converted to JPEG or, failing that, GIF. For field pictures only the request text is parsed
 * here, and chart pictures come from a delegate that can be replaced at run time. The tag
 * functions build addresses around a picture number; the one for plain fields writes the form that
 * WebImageFieldRequestOf reads back.
 */
#include "web/WebPictures.h"

#include "web/WebHelpers.h"

#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/graphics/GIFWriter.h"
#include "framework/graphics/PictureBridge.h"
#include "framework/graphics/PictureHeader.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "structure/WebPictureNumbers.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kPictType = 0x50494354;      // 'PICT'

NullWebChartDelegate sNullCharts;
// Points to the null delegate until another is set, so callers need no test for null.
WebChartDelegate* sCharts = &sNullCharts;
// The comma expression performs the registration while the statics are set up; its probe tells
// whether a delegate other than the null one is in place.
const bool kChartSlotListed = (RegisterDelegateSlot("WebChartDelegate",
    [](const void*) { return sCharts != &sNullCharts; }, nullptr), true);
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
    // An empty string stands for a missing handle, and the callers take it as "no picture". The
    // bytes are copied, so the handle may be disposed of afterwards.
    if (handle == nullptr || *handle == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(*handle), size_t(TbGetHandleSize(handle)));
}

// A new handle holding the bytes; null without memory.
Handle HandleOf(const std::string& bytes)
{
    // The handle belongs to the caller, who has to dispose of it.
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
        // A run of slashes counts as one, so "KQimg//KQres/5" still has "KQres" at index 1 and "5"
        // at index 2. An index past the last segment gives an empty string.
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

// Reads a number out of any text by skipping what is no digit: "a-12b3" gives -123. A minus counts
// only before the first digit, and text without digits gives 0.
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
            // Held at the 32-bit maximum on each step, so a long run of digits cannot overflow and
            // the negated value still fits.
            value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
        }
    }
    return int32_t(negative ? -value : value);
}

namespace {

// The program's resource files keep a picture's header as a picture file
// does, big-endian, and a picture taken from them keeps it so; pictures in
// memory have it in the machine's order. The size word tells which (it
// holds the size's low 16 bits).
bool HeaderIsForeign(const std::string& pict)
{
    // For a picture of 0x0234 bytes a header starting 02 34 is foreign and one starting 34 02 is
    // the machine's own, on a little-endian machine. When both readings match, as with 0x0202, it
    // counts as the machine's own.
    if (pict.size() < kPictHeaderSize || IsBigEndianMachine())
        return false;
    const auto byte = [&pict](size_t i) { return uint16_t(uint8_t(pict[i])); };
    const uint16_t low = uint16_t(pict.size() & 0xFFFF);
    const uint16_t bigEndian = uint16_t(byte(0) << 8 | byte(1));
    const uint16_t machine = uint16_t(byte(1) << 8 | byte(0));
    return bigEndian == low && machine != low;
}

} // namespace

bool WebPictureFrameSize(const std::string& pict, int32_t* width, int32_t* height)
{
    // A picture too short to hold a header leaves width and height untouched.
    if (pict.size() < kPictHeaderSize)
        return false;
    GetPictFrameSize(pict.data(), uint32_t(pict.size()), HeaderIsForeign(pict), width, height);
    return true;
}

bool WebPictureAsImage(const std::string& given, WebPicture* out)
{
    // The header is swapped in a copy, so the caller's bytes keep their order.
    std::string pict = given;
    if (HeaderIsForeign(pict))
        SwapPictHeader(pict.data(), kPictHeaderSize);
    Handle picture = HandleOf(pict);
    if (picture == nullptr)
        return false;
    std::string data;
    std::string type;
    // JPEG is tried first; GIF is written only when that gave no bytes, whether the export
    // returned null or an empty handle.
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
    // Disposed of before the emptiness test, so both ways out release it. The result is filled in
    // only after that test and stays as it was on failure.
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
    // The current resource file is shared state. It is put back right after the lookup, so later
    // resource calls do not end up in the structure file.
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
    return !bytes->empty();
}

WebPictureRequest WebPictureRequestOfPath(const std::string& path)
{
    // The path starts with the keyword: "KQimg/KIND/...".
    const std::string kind = SegmentAt(path, 1);
    std::string segment = SegmentAt(path, 2);
    WebPictureRequest request;
    WebPictureSource source = WebPictureSource::kNone;
    if (EqualsNoCase(kind, "KQres")) {
        source = WebPictureSource::kStructure;
    } else if (EqualsNoCase(kind, "KQstatic")) {
        // A static picture's segment is a file name: its number before
        // the first "."; a negative number names the program's own.
        segment = segment.substr(0, segment.find('.'));
        // The sign only chooses the source and is removed further down: "-12.gif" asks for the
        // program's picture 12. Cutting at the "." matters because WebSegmentNumber skips letters,
        // and "12.jp2" would otherwise read as 122.
        source = WebSegmentNumber(segment) < 0 ? WebPictureSource::kProgram : WebPictureSource::kStructure;
    } else if (EqualsNoCase(kind, "KQtrueres")) {
        source = WebPictureSource::kProgram;
    } else if (EqualsNoCase(kind, "KQmbarpict")) {
        source = WebPictureSource::kMenuBar;
    }
    int32_t id = WebSegmentNumber(segment);
    if (EqualsNoCase(kind, "KQstatic") && id < 0)
        id = -id;
    // An unknown kind or a number beyond 16 bits returns the request as it was constructed, before
    // the number is narrowed.
    if (source == WebPictureSource::kNone || id < INT16_MIN || id > INT16_MAX)
        return request;
    request.source = source;
    request.id = int16_t(id);
    return request;
}

WebPicture WebPictureOfPath(const std::string& path)
{
    const WebPictureRequest request = WebPictureRequestOfPath(path);
    WebPicture picture;
    std::string pict;
    bool read = false;
    switch (request.source) {
    case WebPictureSource::kStructure:
        read = WebStructurePicture(kPictType, request.id, &pict);
        break;
    case WebPictureSource::kProgram:
        read = WebProgramPicture(request.id, &pict);
        break;
    case WebPictureSource::kMenuBar:
        // Menu bar pictures come from the same structure file and differ only in their resource
        // type.
        read = WebStructurePicture(kMenuBarPictType, request.id, &pict);
        break;
    case WebPictureSource::kNone:
        break;
    }
    if (read)
        (void)WebPictureAsImage(pict, &picture);   // one that does not convert is sent empty
    return picture;
}

// Reads "3-7*12" or "3.7*12" as table 3, field 7 and record 12. Without the "*" part the record is
// -1. The request is written only when the whole text is valid.
bool WebFieldPictureRequestOf(const std::string& text, WebFieldPictureRequest* request)
{
    const size_t separator = text.find_first_of("-.");
    if (separator == std::string::npos || separator == 0)
        return false;
    const size_t star = text.find('*', separator);
    const auto digits = [](const std::string& part) {
        // Nine digits at most keep the value below the 32-bit limit, so atoi cannot overflow.
        return !part.empty() && part.size() <= 9 && part.find_first_not_of("0123456789") == std::string::npos;
    };
    const std::string tablePart = text.substr(0, separator);
    const std::string fieldPart
        = text.substr(separator + 1, star == std::string::npos ? std::string::npos : star - separator - 1);
    const std::string recordPart = star == std::string::npos ? std::string() : text.substr(star + 1);
    // A "*" with nothing after it is refused, not taken as a missing record.
    if (!digits(tablePart) || !digits(fieldPart) || (star != std::string::npos && !digits(recordPart)))
        return false;
    const int32_t table = std::atoi(tablePart.c_str());
    const int32_t field = std::atoi(fieldPart.c_str());
    // Table 0 passes here while field 0 does not; WebImageFieldRequestOf refuses table 0 itself.
    if (table > INT16_MAX || field < 1 || field > INT16_MAX)
        return false;
    request->table = int16_t(table);
    request->field = int16_t(field);
    request->record = star == std::string::npos ? -1 : std::atoi(recordPart.c_str());
    return true;
}

// Takes "3.7.12-45", drops the picture number after the dash and turns the second "." into "*", so
// that WebFieldPictureRequestOf can parse "3.7*12". The record is required here.
bool WebImageFieldRequestOf(const std::string& rest, WebFieldPictureRequest* request)
{
    const size_t dash = rest.find('-');
    if (dash == std::string::npos)
        return false;
    const std::string numbers = rest.substr(0, dash);
    const size_t first = numbers.find('.');
    const size_t second = first == std::string::npos ? std::string::npos : numbers.find('.', first + 1);
    if (second == std::string::npos)
        return false;
    WebFieldPictureRequest read;
    if (!WebFieldPictureRequestOf(numbers.substr(0, second) + "*" + numbers.substr(second + 1), &read)
        || read.table < 1 || read.record < 0)
        return false;
    *request = read;
    return true;
}

void SetWebChartDelegate(WebChartDelegate& delegate)
{
    // Only the address is kept, so the delegate must stay alive until it is replaced or reset.
    sCharts = &delegate;
}

void ResetWebChartDelegate()
{
    sCharts = &sNullCharts;
}

bool WebChartPicture(int32_t area, std::string* pict)
{
    pict->clear();
    if (area == 0)
        return false;
    // Bytes left behind by a failed call are cleared, so a false result always comes with an empty
    // string.
    if (!sCharts->ChartPicture(area, pict))
        pict->clear();
    return !pict->empty();
}

int32_t ChartPictureNumber(int32_t area)
{
    std::string pict;
    // A number is drawn only when the chart gives a picture; 0 tells the caller there is none.
    if (!WebChartPicture(area, &pict))
        return 0;
    return NextPictureNumber(nullptr);
}

// --- picture tags of pages ---

namespace {

constexpr size_t kMaxWebVariableName = 80;

// The URL's tail after the picture's name: the session's reference with
// the picture number before the sequence number, or in cookie mode the
// two numbers alone.
std::string ImageTagTail(int32_t pictureNumber, const WebImageTagSession& session)
{
    // The two numbers are joined without a separator: picture 12 and sequence 5 give "125". With
    // cookies the tail is "/125"; without them, session 7 gives "/%23%237.125". The "%23" is an
    // already encoded "#", as the tail does not pass through Escaped.
    const std::string numbers = std::to_string(pictureNumber) + std::to_string(session.sequenceNumber);
    if (session.cookies)
        return "/" + numbers;
    return "/%23%23" + std::to_string(session.contextSession) + "." + numbers;
}

std::string Escaped(const std::string& text)
{
    return WebEncodeText(text, kEncodeUrl, /*escapeColon=*/false, /*extendedCharacters=*/false);
}

} // namespace

std::string WebVariableName(const std::string& name, bool scope, bool copyOnly)
{
    if (copyOnly)
        return name.substr(0, kMaxWebVariableName);
    // The limit of 80 includes the six characters of the prefix, which leaves 74 for the name.
    return (std::string(scope ? "KQVar-" : "KQVar.") + name).substr(0, kMaxWebVariableName);
}

std::string MakeVariableImageTag(const std::string& name, bool scope, int32_t pictureNumber,
    const WebImageTagSession& session)
{
    // With cookies the address has no leading slash and is relative to the page; without them it
    // starts at the server's root.
    return std::string("<IMG Src=\"") + (session.cookies ? "KQimg/" : "/KQimg/")
        + Escaped(WebVariableName(name, scope)) + ImageTagTail(pictureNumber, session) + "\" alt=\"Image Variable\">";
}

std::string MakeFieldImageTag(int16_t table, int16_t field, int32_t record, int32_t pictureNumber)
{
    // Table 3, field 7, record 12 and picture 45 give "3.7.12-45" after the keyword.
    return "<IMG SRC=\"/KQImgField/" + std::to_string(table) + "." + std::to_string(field) + "." + std::to_string(record)
        + "-" + std::to_string(pictureNumber) + "\" alt=\"Image Field\">";
}

std::string MakeContextFieldImageTag(int16_t table, int16_t field, int32_t record, int32_t pictureNumber,
    const WebImageTagSession& session)
{
    // The name and the record are escaped separately and the "*" is put between them afterwards,
    // so it stays a plain separator: "KQField-3-7*12" for table 3, field 7 and record 12.
    const std::string inputName = "KQField-" + std::to_string(table) + "-" + std::to_string(field);
    return std::string("<IMG Src=\"") + (session.cookies ? "KQimg/" : "/KQimg/") + Escaped(inputName) + "*"
        + Escaped(std::to_string(record)) + ImageTagTail(pictureNumber, session) + "\" alt=\"Image Field\">";
}
