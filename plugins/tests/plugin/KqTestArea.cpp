// The test plug-in's area: it answers the area events of an external window
// and keeps their codes in a log, which command KqtAreaLog returns and which
// is written to "kq-area-events" in the temporary folder when the area
// closes. Its answers: a private data word at initialisation, the text
// "Kq test area" and the number of draws drawn through the host on each
// draw event, and a refusal (122) of the first closing that the program
// does not force. It says "kqtarea: drawn" on the standard output when it
// first draws. It watches a variable, the Cities selection and the
// Cities name field when asked, and logs what it is notified of as "n:ids".
// Areas after the first are logged with their number ("16@2"), idle time
// left out. The areas "vWebArea" and "vWebNote" of a form served in a web
// session answer the web's events (WebAreaRoutine).
#include "plugins/tests/plugin/KqTestArea.h"

#include "framework/core/HostParamBlock.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

#pragma pack(push, 1)
struct AreaEvent {
    int16_t what;
    int32_t message;
    int32_t when;
    int16_t whereV;
    int16_t whereH;
    int16_t modifiers;
};
#pragma pack(pop)
static_assert(sizeof(AreaEvent) == 16);

struct AreaRect {
    int16_t top, left, bottom, right;
};

constexpr int32_t kPrivateData = 0x4B51;
constexpr int32_t kRefuseClose = 122;
constexpr int32_t kProgramCloses = 130;
constexpr int32_t kKeyNotHandled = 112;
constexpr int16_t kControlKey = 0x0100;   // the Ctrl key of this system
constexpr int16_t kShiftKey = 0x0200;
constexpr int16_t kCities = 2;
constexpr int16_t kCityName = 2;

struct AreaState {
    std::string log;
    int32_t areaReference = 0;
    int32_t areas = 0;
    int32_t draws = 0;
    bool idleSeen = false;
    bool refused = false;
    // Whether the first area takes form drags (80 answered "OK").
    bool takesDrops = false;
    PluginHostEntry host = nullptr;
};
AreaState sArea;

void Log(const std::string& item)
{
    if (!sArea.log.empty())
        sArea.log += ",";
    sArea.log += item;
}

struct Call {
    HostParamBlock block;
    unsigned char lines[8 * kHostBlockEntrySize];
};

HostParamBlock& Fresh(Call& call)
{
    std::memset(&call, 0, sizeof call);
    return call.block;
}

void* NewHostHandle(const std::string& bytes)
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.param1 = 1;
    b.param2 = int32_t(bytes.size());
    sArea.host(434, &b);
    void* handle = b.pointer;
    if (handle == nullptr)
        return nullptr;
    b.param1 = 5;
    sArea.host(434, &b);
    std::memcpy(reinterpret_cast<void*>(b.dataHandle), bytes.data(), bytes.size());
    b.param1 = 6;
    sArea.host(434, &b);
    return handle;
}

void DisposeHostHandle(void* handle)
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.pointer = handle;
    b.param1 = 2;
    sArea.host(434, &b);
}

void ReturnText(void* result, const std::string& text)
{
    void* handle = result != nullptr ? NewHostHandle(text) : nullptr;
    if (handle == nullptr)
        return;
    std::memcpy(result, &handle, sizeof handle);
    const int32_t length = int32_t(text.size());
    std::memcpy(static_cast<unsigned char*>(result) + sizeof(void*), &length, sizeof length);
}

void ReturnLong(void* result, int32_t value)
{
    if (result != nullptr)
        std::memcpy(result, &value, sizeof value);
}

// Draws the area's text through the host, wrapped in the area's rectangle.
void Draw(const AreaRect& rect)
{
    ++sArea.draws;
    const std::string text = "Kq test area\rdrawn " + std::to_string(sArea.draws) + (sArea.draws == 1 ? " time" : " times");
    void* handle = NewHostHandle(text);
    if (handle == nullptr)
        return;
    Call call;
    HostParamBlock& b = Fresh(call);
    b.dataHandle = static_cast<Handle>(handle);
    b.dataLength = int32_t(text.size());
    b.param1 = rect.left + 10;
    b.param2 = rect.top + 10;
    b.param3 = rect.right - 10;
    b.param4 = rect.bottom - 10;
    b.wordValue = 1;   // centred
    sArea.host(534, &b);
    DisposeHostHandle(handle);
}

void WriteLogFile()
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder != nullptr && *folder != 0 ? folder : "/tmp";
    if (path.back() != '/')
        path += '/';
    path += "kq-area-events";
    if (FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs(sArea.log.c_str(), file);
        std::fputs("\n", file);
        std::fclose(file);
    }
}

// --- the area of a form (the object named "vPlugArea") ---

constexpr int32_t kFormAreaData = 0x4B70;
std::string sFormLog;
bool sFormIdleSeen = false;

void FormLog(const std::string& item)
{
    if (!sFormLog.empty())
        sFormLog += ",";
    sFormLog += item;
}

// The host's area operations on this area, at its first click: its own
// focus byte (597), its drag-and-drop properties set and read back (524,
// 525), and those of the object at a point (536, the area's own corner: an
// area is no such object), and a watch of the form's text variable.
void FormNotified(int32_t, const int32_t* identifiers, int32_t count)
{
    std::string item = "n:";
    for (int32_t i = 0; i < count; ++i)
        item += (i != 0 ? "/" : "") + std::to_string(identifiers[i]);
    FormLog(item);
}

void AreaOperations(int32_t reference)
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.pointer = reinterpret_cast<void*>(intptr_t(reference));
    b.switch1 = 1;
    sArea.host(597, &b);
    FormLog("597:" + std::to_string(b.error));
    // A properties block without flavours: version 1, its header alone.
    std::string properties(26, '\0');
    properties[0] = 1;
    void* handle = NewHostHandle(properties);
    Fresh(call);
    b.param1 = reference;
    b.pointer = handle;
    sArea.host(524, &b);
    FormLog("524:" + std::to_string(b.error));
    DisposeHostHandle(handle);
    Fresh(call);
    b.param1 = reference;
    sArea.host(525, &b);
    FormLog("525:" + std::to_string(b.error) + (b.pointer != nullptr ? "/copy" : "/none"));
    if (b.pointer != nullptr)
        DisposeHostHandle(b.pointer);
    Fresh(call);
    b.param1 = reference + 1;
    sArea.host(525, &b);
    FormLog("525?:" + std::to_string(b.error));
    // A watch of the form's text variable (5).
    Fresh(call);
    b.pointer = reinterpret_cast<void*>(intptr_t(reference));
    b.dataHandle = reinterpret_cast<Handle>(&FormNotified);
    const char* name = "vAreaText";
    b.name[0] = uint8_t(std::strlen(name));
    std::memcpy(b.name + 1, name, b.name[0]);
    b.param2 = 5;
    sArea.host(500, &b);
    FormLog("500:" + std::to_string(b.error));
}

void WriteFormLogFile()
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder != nullptr && *folder != 0 ? folder : "/tmp";
    if (path.back() != '/')
        path += '/';
    path += "kq-form-area-events";
    if (FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs(sFormLog.c_str(), file);
        std::fputs("\n", file);
        std::fclose(file);
    }
}

// The form's area: it takes the focus (101 to event 20), accepts every
// record change (1 to 69), turns a press with Shift held into a drag out of
// the area (180), leaves Tab, Return and Escape to the form (112),
// asks for a form event on B (301), leaves keys with Ctrl to the menus,
// draws its text through the host, prints it into 40 pixels of height (28,
// 29) when its form prints and logs each event; the log goes to
// "kq-form-area-events" in the temporary folder when the area is released.
void FormAreaRoutine(AreaEvent* event, const AreaRect& rect, int32_t* privateData)
{
    switch (event->what) {
    case 0:
        if (!sFormIdleSeen)
            FormLog("0");
        sFormIdleSeen = true;
        return;
    case 602:
        FormLog("602");
        // Asks for the second part of the extended initialisation.
        event->modifiers = 2304;
        return;
    case 16:
        *privateData = kFormAreaData;
        FormLog("16/" + std::to_string(event->modifiers) + "/" + std::to_string(event->whereH));
        return;
    case 20:
        FormLog("20");
        event->message = 101;
        return;
    case 6: {
        FormLog("6");
        Call call;
        HostParamBlock& b = Fresh(call);
        const std::string text = "Kq form area";
        void* handle = NewHostHandle(text);
        if (handle == nullptr)
            return;
        b.dataHandle = static_cast<Handle>(handle);
        b.dataLength = int32_t(text.size());
        b.param1 = rect.left + 4;
        b.param2 = rect.top + 4;
        b.param3 = rect.right - 4;
        b.param4 = rect.bottom - 4;
        b.wordValue = 1;
        sArea.host(534, &b);
        DisposeHostHandle(handle);
        return;
    }
    case 1: {
        static bool first = true;
        // With Shift held the press drags out of the area (180): what was
        // dropped is logged.
        if ((event->modifiers & kShiftKey) != 0) {
            FormLog("1+");
            Call call;
            HostParamBlock& b = Fresh(call);
            b.pointer = event;
            sArea.host(180, &b);
            FormLog(std::string("180:") + (b.pointer != nullptr ? "dropped" : "none"));
            if (b.pointer != nullptr)
                DisposeHostHandle(b.pointer);
            return;
        }
        FormLog("1");
        if (first)
            AreaOperations(*privateData);
        first = false;
        return;
    }
    case 3: {
        const int32_t character = event->message & 0xFF;
        FormLog("3/" + std::to_string(character) + ((uint32_t(event->message) & 0x80000000u) != 0 ? "+" : ""));
        if (character == 9 || character == 13 || character == 3 || character == 27)
            event->message = kKeyNotHandled;
        // B asks for the form event the program chose (19).
        if (character == 'B')
            event->message = 301;
        // Keys with Ctrl held are left to the menus.
        if ((event->modifiers & kControlKey) != 0)
            event->message = kKeyNotHandled;
        return;
    }
    case 27:
        // A form being printed: the area only prints.
        FormLog("27");
        event->message = 104;
        return;
    case 28:
        FormLog("28");
        event->message = 40;
        return;
    case 29: {
        FormLog("29/" + std::to_string(rect.bottom - rect.top));
        Call call;
        HostParamBlock& b = Fresh(call);
        const std::string text = "Kq form area printed";
        void* handle = NewHostHandle(text);
        if (handle == nullptr)
            return;
        b.dataHandle = static_cast<Handle>(handle);
        b.dataLength = int32_t(text.size());
        b.param1 = rect.left + 4;
        b.param2 = rect.top + 4;
        b.param3 = rect.right - 4;
        b.param4 = rect.bottom - 4;
        b.wordValue = 1;
        sArea.host(534, &b);
        DisposeHostHandle(handle);
        return;
    }
    case 69:
        FormLog("69");
        event->modifiers = 1;
        return;
    case 72: return;
    case 17:
        FormLog("17/" + std::to_string(event->message));
        WriteFormLogFile();
        return;
    default: FormLog(std::to_string(event->what)); return;
    }
}

// --- the areas of a form served in a web session ("vWebArea", "vWebNote") ---

// A GIF of one white pixel, the picture "vWebArea" gives a web page.
constexpr unsigned char kWebAreaGif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF,
    0xFF, 0x21, 0xF9, 4, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};
constexpr const char kWebNoteText[] = "<B>Kq web note</B>";
constexpr int32_t kWebAreaData = 0x4B77;
std::string sWebLog;

void WebLog(const std::string& item)
{
    if (!sWebLog.empty())
        sWebLog += ",";
    sWebLog += item;
}

// The data a web page takes from the areas lies where the event record's
// 32-bit message can name it: below the 2-gigabyte line.
unsigned char* WebLowBlock()
{
    static unsigned char* block = [] {
#if defined(MAP_32BIT)
        void* at = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        return at == MAP_FAILED ? static_cast<unsigned char*>(nullptr) : static_cast<unsigned char*>(at);
#else
        return static_cast<unsigned char*>(nullptr);
#endif
    }();
    return block;
}

int32_t WebLowAddress(const void* at)
{
    return int32_t(reinterpret_cast<uintptr_t>(at));
}

// The map area answers 128 with 3 (its picture as an image map) and 129
// with the GIF; the note answers 128 with 1 and its own text. Each logs
// its events ("n" before the note's), the handing back of its data (130:
// "own" when it is the data it gave, then the length), the clicks (131:
// where.v and where.h) and whether its properties name a window (602:
// "/window"); the log goes to "kq-web-area-events" in the
// temporary folder when an area is released.
void WebAreaRoutine(AreaEvent* event, int32_t* privateData, bool note)
{
    const std::string mark = note ? "n" : "";
    unsigned char* low = WebLowBlock();
    unsigned char* data = low == nullptr ? nullptr : low + (note ? 1024 : 0);
    switch (event->what) {
    case 602: {
        // The properties block names the window the area lives in.
        const auto* block = reinterpret_cast<const unsigned char*>(uintptr_t(uint32_t(event->message)));
        int32_t window = 0;
        if (block != nullptr)
            std::memcpy(&window, block + 38, sizeof window);
        WebLog(mark + "602" + (window != 0 ? "/window" : ""));
        return;
    }
    case 16:
        *privateData = kWebAreaData + (note ? 1 : 0);
        WebLog(mark + "16/" + std::to_string(event->message) + "/" + std::to_string(event->modifiers) + "/"
            + std::to_string(event->when > 0 ? 1 : 0) + "/" + std::to_string(event->whereH));
        return;
    case 128:
        WebLog(mark + "128");
        if (note && data != nullptr) {
            std::memcpy(data, kWebNoteText, sizeof kWebNoteText - 1);
            event->message = WebLowAddress(data);
            event->when = int32_t(sizeof kWebNoteText - 1);
        }
        event->modifiers = note ? 1 : 3;
        return;
    case 129:
        WebLog(mark + "129");
        if (note || data == nullptr)
            return;
        std::memcpy(data, kWebAreaGif, sizeof kWebAreaGif);
        event->message = WebLowAddress(data);
        event->when = int32_t(sizeof kWebAreaGif);
        event->modifiers = 1;
        return;
    case 130:
        WebLog(mark + "130/" + (data != nullptr && event->message == WebLowAddress(data) ? "own" : "other") + "/"
            + std::to_string(event->when));
        return;
    case 131:
        WebLog(mark + "131/" + std::to_string(event->whereV) + "/" + std::to_string(event->whereH)
            + (event->when != 0 ? "" : "/no-ticks"));
        return;
    case 17: {
        // Written at each release: the last one's file holds both.
        WebLog(mark + "17/" + std::to_string(event->message));
        const char* folder = std::getenv("TMPDIR");
        std::string path = folder != nullptr && *folder != 0 ? folder : "/tmp";
        if (path.back() != '/')
            path += '/';
        path += "kq-web-area-events";
        if (FILE* file = std::fopen(path.c_str(), "w")) {
            std::fputs(sWebLog.c_str(), file);
            std::fputs("\n", file);
            std::fclose(file);
        }
        return;
    }
    default: WebLog(mark + std::to_string(event->what)); return;
    }
}

void AreaRoutine(PluginCommandParameters* call)
{
    if (call->count != 4)
        return;
    auto* event = static_cast<AreaEvent*>(call->arguments[0]);
    const auto* rect = static_cast<const AreaRect*>(call->arguments[1]);
    auto* privateData = static_cast<int32_t*>(call->arguments[3]);
    const auto* areaName = static_cast<const unsigned char*>(call->arguments[2]);
    if (areaName[0] == 9 && std::memcmp(areaName + 1, "vPlugArea", 9) == 0) {
        FormAreaRoutine(event, *rect, privateData);
        return;
    }
    if (areaName[0] == 8 && (std::memcmp(areaName + 1, "vWebArea", 8) == 0 || std::memcmp(areaName + 1, "vWebNote", 8) == 0)) {
        WebAreaRoutine(event, privateData, areaName[5] == 'N');
        return;
    }
    if (event->what == 16) {
        // Each area its own private data; the first one is the one the
        // commands watch and close.
        *privateData = kPrivateData + sArea.areas;
        if (sArea.areas++ == 0)
            sArea.areaReference = *privateData;
    }
    if (*privateData != sArea.areaReference) {
        // Another area: its events are logged with its number.
        const std::string other = "@" + std::to_string(*privateData - kPrivateData + 1);
        if (event->what == 17)
            Log("17/" + std::to_string(event->message) + other);
        else if (event->what != 0)
            Log(std::to_string(event->what) + other);
        return;
    }
    switch (event->what) {
    case 0:
        // Idle time comes often: the first is logged.
        if (!sArea.idleSeen)
            Log("0");
        sArea.idleSeen = true;
        break;
    case 6:
        Log("6");
        Draw(*rect);
        // The test waits for the first drawing before it looks.
        if (sArea.draws == 1) {
            std::fputs("kqtarea: drawn\n", stdout);
            std::fflush(stdout);
        }
        break;
    case 16:
        Log("16");
        break;
    case 17:
        Log("17/" + std::to_string(event->message));
        if (event->message != kProgramCloses && !sArea.refused) {
            sArea.refused = true;
            event->message = kRefuseClose;
        } else {
            WriteLogFile();
        }
        break;
    case 1:
        // With Shift held, once the area takes drops, the press drags out
        // of the window (180): what was dropped is logged.
        if (sArea.takesDrops && (event->modifiers & kShiftKey) != 0) {
            Log("1+");
            Call call;
            HostParamBlock& b = Fresh(call);
            b.pointer = event;
            sArea.host(180, &b);
            Log(std::string("180:") + (b.pointer != nullptr ? "dropped" : "none"));
            if (b.pointer != nullptr)
                DisposeHostHandle(b.pointer);
            break;
        }
        Log("1");
        break;
    case 80:
        // A drag over the window: taken once the area takes drops.
        Log("80");
        if (sArea.takesDrops)
            event->modifiers = 0x4F4B;
        break;
    case 3:
        Log("3");
        // Keys with Ctrl held are left to the menus.
        if ((event->modifiers & kControlKey) != 0)
            event->message = kKeyNotHandled;
        break;
    default:
        Log(std::to_string(event->what));
        break;
    }
}

void Notified(int32_t areaReference, const int32_t* identifiers, int32_t count)
{
    std::string item = "n";
    item += areaReference == sArea.areaReference ? ":" : "?:";
    for (int32_t i = 0; i < count; ++i)
        item += (i != 0 ? "/" : "") + std::to_string(identifiers[i]);
    Log(item);
}

// Watches: variable vAreaWatched (1), the Cities selection (2), the Cities
// name field (3). Answers the first error, 0 when all were taken.
int32_t Watch()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.pointer = reinterpret_cast<void*>(intptr_t(sArea.areaReference));
    b.dataHandle = reinterpret_cast<Handle>(&Notified);
    const char* name = "vAreaWatched";
    b.name[0] = uint8_t(std::strlen(name));
    std::memcpy(b.name + 1, name, b.name[0]);
    b.param2 = 1;
    sArea.host(500, &b);
    if (b.error != 0)
        return b.error;
    b.table = kCities;
    b.param2 = 2;
    sArea.host(502, &b);
    if (b.error != 0)
        return b.error;
    b.field = kCityName;
    b.param2 = 3;
    sArea.host(501, &b);
    if (b.error != 0)
        return b.error;
    // A bad table is refused.
    b.table = 99;
    b.param2 = 4;
    sArea.host(502, &b);
    return b.error == 4001 ? 0 : -2;
}

// Resynchronises, then removes the variable's watch (1), and retitles the
// area's window "Kq area renamed". Answers the first error, 0 when none.
int32_t Unwatch()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.pointer = reinterpret_cast<void*>(intptr_t(sArea.areaReference));
    b.param1 = 1;
    sArea.host(539, &b);
    if (b.error != 0)
        return b.error;
    sArea.host(503, &b);
    if (b.error != 0)
        return b.error;
    // Removing what is not watched changes nothing.
    b.param1 = 9;
    sArea.host(503, &b);
    if (b.error != 0)
        return b.error;
    const char* title = "Kq area renamed";
    b.name[0] = uint8_t(std::strlen(title));
    std::memcpy(b.name + 1, title, b.name[0]);
    sArea.host(66, &b);
    return b.error;
}

// The first area takes what form objects drag and drags as they do: its
// drag-and-drop properties (524) offer and accept the flavour
// "__OBJECTKQ__" of drag kind 1024.
// Answers the host's error, 0 when taken.
int32_t TakeDrops()
{
    const char* flavor = "__OBJECTKQ__";
    std::string properties(26 + 70, '\0');
    properties[0] = 1;                       // version
    const uint32_t flags = 1024;
    std::memcpy(&properties[18], &flags, sizeof flags);
    const uint16_t one = 1;
    std::memcpy(&properties[22], &one, sizeof one);   // capacity
    std::memcpy(&properties[24], &one, sizeof one);   // count
    properties[26] = 1;                      // offered
    properties[26 + 1] = 1;                  // accepted
    const auto length = uint16_t(std::strlen(flavor));
    std::memcpy(&properties[26 + 2], &length, sizeof length);
    for (uint16_t i = 0; i < length; ++i) {
        const uint16_t unit = uint8_t(flavor[i]);
        std::memcpy(&properties[26 + 4 + 2 * i], &unit, sizeof unit);
    }
    void* handle = NewHostHandle(properties);
    Call call;
    HostParamBlock& b = Fresh(call);
    b.param1 = sArea.areaReference;
    b.pointer = handle;
    sArea.host(524, &b);
    DisposeHostHandle(handle);
    sArea.takesDrops = b.error == 0;
    return b.error;
}

} // namespace

bool ServeAreaCommand(int32_t selector, PluginCommandParameters* call, PluginHostEntry host)
{
    sArea.host = host;
    switch (selector) {
    case kAreaRoutine: AreaRoutine(call); return true;
    case kAreaLog: ReturnText(call->result, sArea.log); return true;
    case kAreaClose: {
        Call c;
        HostParamBlock& b = Fresh(c);
        b.pointer = reinterpret_cast<void*>(intptr_t(sArea.areaReference));
        host(68, &b);
        ReturnLong(call->result, b.error);
        return true;
    }
    case kAreaWatch: ReturnLong(call->result, Watch()); return true;
    case kAreaUnwatch: ReturnLong(call->result, Unwatch()); return true;
    case kAreaTakeDrops: ReturnLong(call->result, TakeDrops()); return true;
    case kAreaBroadcast: {
        Call c;
        HostParamBlock& b = Fresh(c);
        host(65, &b);
        ReturnLong(call->result, b.error);
        return true;
    }
    default: return false;
    }
}
