// A plug-in library for the tests of plug-in loading and of the host entry
// point: it answers the initialisation call with its interface version,
// keeps a small record as its data word, reports command 1 in the
// parameters given, and its other commands call the host back through each
// group of operations and answer what the host said, as a short text.
#include "plugins/PluginEntry.h"
#include "plugins/tests/plugin/KqTestArea.h"

#include "framework/core/HostParamBlock.h"
#include "framework/ui/VDialKQPlugIn.h"
#include "platform/toolbox/TbEvents.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <dlfcn.h>
#include <unistd.h>

namespace {

struct TestPluginData {
    int32_t initCalls = 0;
    int32_t commandCalls = 0;
    PluginHostEntry host = nullptr;
};

TestPluginData sData;

// The commands, by their number in the plug-in's command list.
enum TourCommand : int32_t {
    kReport = 1,
    kRecords = 2,
    kStructure = 3,
    kLanguage = 4,
    kProcesses = 5,
    kDialogs = 6,
    kResources = 7,
    kPluginTable = 8,
    kTextAndSemaphores = 9,
    kUtilities = 10,
    kEntryRules = 11,
    kAdd = 12,
    kSets = 13,
    kCode = 14,
    kModelessOpen = 15,
    kModelessPoll = 16,
    kDialogArrays = 17,
    kModalAsk = 18,
    // 19 to 24: the area commands (KqTestArea.h).
    kDialogDrag = 25,
    // 26: KqtAreaTakeDrops (KqTestArea.h).
    kDialogLinked = 27,
    kDialogChoices = 28,
    kWebFilter = 29,
    kSylk = 30,
    kGridwellArea = 31,   // %_Gridwell
};

// A fresh block for one call: the block and the room for its lines.
struct Call {
    HostParamBlock block;
    unsigned char lines[8 * kHostBlockEntrySize];
};

HostParamBlock& Fresh(Call& call)
{
    std::memset(&call, 0, sizeof call);
    return call.block;
}

void Host(int32_t selector, HostParamBlock& block)
{
    sData.host(selector, &block);
}

void SetPascal(unsigned char* out, const char* text)
{
    const size_t n = std::strlen(text);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text, n);
}

std::string Pascal(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void SetCString(unsigned char* out, const char* text)
{
    std::strcpy(reinterpret_cast<char*>(out), text);
}

std::string Num(int64_t value)
{
    return std::to_string(value);
}

// A text result: a handle the host makes (service 434), filled here.
void ReturnText(void* result, const std::string& text)
{
    if (result == nullptr)
        return;
    Call call;
    HostParamBlock& block = Fresh(call);
    block.param1 = 1;   // new handle
    block.param2 = int32_t(text.size());
    Host(434, block);
    void* handle = block.pointer;
    if (handle == nullptr)
        return;
    block.param1 = 5;   // lock: the address in dataHandle
    Host(434, block);
    std::memcpy(reinterpret_cast<void*>(block.dataHandle), text.data(), text.size());
    block.param1 = 6;   // unlock
    Host(434, block);
    std::memcpy(result, &handle, sizeof handle);
    const int32_t length = int32_t(text.size());
    std::memcpy(static_cast<unsigned char*>(result) + sizeof(void*), &length, sizeof length);
}

// --- the groups ---

void* HostHandleWith(const unsigned char* bytes, int32_t size);
void DisposeHostHandle(void* handle);

std::string Records()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    Host(9, b);
    std::string out = "tables=" + Num(b.param1);
    // A new record of Cities, its name and number set and read back.
    Fresh(call);
    b.table = 2;
    Host(1, b);
    out += ";new=" + Num(b.error);
    Fresh(call);
    b.table = 2;
    b.field = 2;
    SetPascal(b.shortText, "Plugville");
    Host(18, b);
    Fresh(call);
    b.table = 2;
    b.field = 1;
    b.longValue = 77;
    Host(18, b);
    Fresh(call);
    b.table = 2;
    b.field = 2;
    Host(17, b);
    out += ";name=" + Pascal(b.shortText) + "/" + Num(b.param1);
    Fresh(call);
    b.table = 2;
    b.field = 1;
    Host(-17, b);
    out += ";number=" + Num(b.longValue);
    // Past the selection, bad numbers.
    Fresh(call);
    b.table = 2;
    Host(6, b);
    const int32_t size = b.param1;
    Fresh(call);
    b.table = 2;
    b.position = size;
    Host(5, b);
    out += ";past=" + Num(b.error);
    Fresh(call);
    b.table = 99;
    Host(17, b);
    const int16_t badTable = b.error;
    Fresh(call);
    b.table = 2;
    b.field = 99;
    Host(17, b);
    const int16_t badField = b.error;
    Fresh(call);
    Host(17, b);
    out += ";bad=" + Num(badTable) + "," + Num(badField) + "," + Num(b.error);
    // First, then previous: before the selection.
    Fresh(call);
    b.table = 2;
    Host(8, b);
    Fresh(call);
    b.table = 2;
    Host(4, b);
    Fresh(call);
    b.table = 2;
    Host(15, b);
    const int32_t before = b.param1;
    Fresh(call);
    b.table = 2;
    Host(16, b);
    out += ";before=" + Num(before) + "," + Num(b.param1);
    return out;
}

std::string Structure()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.table = 1;
    Host(10, b);
    std::string out = "fields=" + Num(b.param1);
    Fresh(call);
    b.table = 1;
    Host(11, b);
    out += ";table=" + Pascal(b.name);
    Fresh(call);
    b.table = 1;
    b.field = 1;
    Host(12, b);
    out += ";field=" + Pascal(b.name) + "/" + Num(b.param1);
    Fresh(call);
    SetPascal(b.name, "[Cities]Name");
    Host(50, b);
    out += ";resolved=" + Num(b.table) + "," + Num(b.field);
    Fresh(call);
    Host(45, b);
    out += ";one=" + Num(b.param1);
    // The relation of [Customers]City, and what Alice may do with the
    // salaries (read: she is a manager) and the customers (no group).
    Fresh(call);
    b.table = 1;
    b.field = 2;
    Host(353, b);
    out += ";words=" + Num(b.param1) + "," + Num(b.param2) + "," + Num(b.param3);
    Fresh(call);
    b.table = 4;
    b.param1 = 1;
    Host(533, b);
    const int32_t salaries = b.param1;
    Fresh(call);
    b.table = 1;
    b.param1 = 2;
    Host(533, b);
    out += ";access=" + Num(salaries) + "," + Num(b.param1);
    // The table brackets of the language, the first number-format
    // character, and a number outside the symbols.
    out += ";symbols=";
    for (int32_t symbol : { 2, 3, 47, 48 }) {
        Fresh(call);
        b.param1 = symbol;
        Host(505, b);
        out += (b.error != 0 ? Num(b.error) : Pascal(b.name)) + (symbol == 48 ? "" : ",");
    }
    return out;
}

std::string Language()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    SetPascal(b.name, "Count cities");
    Host(117, b);
    const int32_t id = b.param1;
    Fresh(call);
    b.wordValue = int16_t(id);
    Host(509, b);
    std::string out = std::string("method=") + (id > 0 ? "found" : "none") + "/" + Pascal(b.shortText);
    Fresh(call);
    SetPascal(b.name, "vPlugLong");
    SetPascal(b.shortText, "vPlugLong");
    Host(566, b);
    const int32_t same = b.param1;
    Fresh(call);
    SetPascal(b.name, "vPlugLong");
    SetPascal(b.shortText, "vPlugText");
    Host(566, b);
    out += ";same=" + Num(same) + "," + Num(b.param1);
    // The method's identifier by name, by its number, and none for a
    // number no method has.
    Fresh(call);
    SetPascal(b.name, "Count cities");
    Host(423, b);
    out += std::string(";ident=") + (b.param1 == id ? "same" : Num(b.param1));
    Fresh(call);
    b.param1 = id;
    Host(423, b);
    out += std::string(",") + (b.param1 == id ? "same" : Num(b.param1));
    Fresh(call);
    b.param1 = 30000;
    Host(423, b);
    out += "," + Num(b.param1);
    // Two field records: equal ones, and ones whose step count is more
    // than a record holds (never read past the 42 bytes).
    unsigned char first[42] = {};
    unsigned char second[42] = {};
    first[2] = 2;
    first[4] = 3;
    std::memcpy(second, first, sizeof first);
    Fresh(call);
    b.pointer = first;
    b.dataHandle = reinterpret_cast<Handle>(second);
    Host(566, b);
    const int32_t equalRecords = b.param1;
    const int16_t steps = 300;
    std::memcpy(first + 6, &steps, 2);
    std::memcpy(second + 6, &steps, 2);
    Fresh(call);
    b.pointer = first;
    b.dataHandle = reinterpret_cast<Handle>(second);
    Host(566, b);
    out += ";records=" + Num(equalRecords) + "," + Num(b.param1);
    // Command names of the vocabulary and back; none for 0 or an unknown
    // name.
    Fresh(call);
    b.wordValue = 41;
    Host(507, b);
    const std::string commandName = Pascal(b.shortText);
    Fresh(call);
    SetPascal(b.name, commandName.c_str());
    Host(506, b);
    const int32_t back = b.param1;
    Fresh(call);
    b.wordValue = 0;
    SetPascal(b.shortText, "old");
    Host(507, b);
    const std::string none = Pascal(b.shortText);
    Fresh(call);
    SetPascal(b.name, "No such command at all");
    Host(506, b);
    out += ";commands=" + std::string(!commandName.empty() && back == 41 ? "same" : commandName + "/" + Num(back)) +
        "," + (none.empty() ? "empty" : none) + "," + Num(b.param1);
    return out;
}

std::string ProcessState();

std::string Processes()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    Host(23, b);
    std::string out = "plugin=" + Num(b.param1);
    Fresh(call);
    Host(91, b);
    const int32_t current = b.param1;
    Fresh(call);
    Host(95, b);
    out += std::string(";count=") + (b.param1 >= current && b.param2 >= 1 ? "ok" : "bad");
    Fresh(call);
    b.param1 = current;
    Host(94, b);
    out += ";state=" + Num(b.param2);
    // The printer: taken when free, held, given back, waited for while
    // this process holds it (no wait); no print job runs.
    auto printer = [&](int32_t selector) {
        Fresh(call);
        Host(selector, b);
        return b.param1 == 0 ? std::string("0") : b.param1 == current ? std::string("me") : Num(b.param1);
    };
    const std::string free = printer(120);
    const std::string held = printer(120);
    printer(105);
    const std::string again = printer(120);
    const std::string waited = printer(104);
    printer(105);
    const std::string job = printer(149);
    out += ";printer=" + free + "," + held + "," + again + "," + waited + ";job=" + job + "," + printer(550);
    return out + ProcessState();
}

std::string Dialogs()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    Host(449, b);
    const int32_t dialog = b.param1;
    std::string out = std::string("context=") + (dialog > 0 ? "ok" : "none");
    Fresh(call);
    b.param1 = dialog;
    SetCString(b.shortText, "vPlugLong");
    b.longValue = 41;
    Host(208, b);
    Fresh(call);
    b.param1 = dialog;
    SetCString(b.shortText, "vPlugLong");
    Host(207, b);
    out += ";long=" + Num(b.longValue);
    Fresh(call);
    b.param1 = dialog;
    SetCString(b.shortText, "vPlugText");
    SetPascal(b.name, "hello");
    Host(212, b);
    Fresh(call);
    b.param1 = dialog;
    SetCString(b.shortText, "vPlugText");
    Host(211, b);
    out += ";text=" + Pascal(b.name);
    Fresh(call);
    b.param1 = dialog;
    SetCString(b.shortText, "vPlugText");
    Host(242, b);
    out += ";array=" + Num(b.param2);
    Fresh(call);
    b.param1 = 1;
    Host(257, b);
    Fresh(call);
    Host(256, b);
    out += ";switch=" + Num(b.param1);
    Fresh(call);
    b.param1 = 0;
    Host(257, b);
    Fresh(call);
    b.param1 = dialog;
    Host(202, b);
    Fresh(call);
    b.param1 = dialog;
    SetCString(b.shortText, "vPlugLong");
    b.longValue = 5;
    Host(207, b);
    out += ";closed=" + Num(b.longValue);
    return out;
}

// The bytes of a host handle (locked while read).
std::string HandleBytes(void* handle)
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.param1 = 4;
    b.pointer = handle;
    Host(434, b);
    const int32_t size = b.param2;
    b.param1 = 5;
    Host(434, b);
    std::string bytes;
    if (b.dataHandle != nullptr && size > 0)
        bytes.assign(reinterpret_cast<const char*>(b.dataHandle), size_t(size));
    b.param1 = 6;
    Host(434, b);
    return bytes;
}

// A resource added to the file under a fresh id, read back by id and by
// name, renamed, listed and removed again.
std::string ResourceLife(int16_t file)
{
    const uint32_t type = FourCC("KQTP");
    Call call;
    HostParamBlock& b = Fresh(call);
    void* note = HostHandleWith(reinterpret_cast<const unsigned char*>("plug note"), 9);
    b.table = file;
    b.param1 = int32_t(type);
    b.switch1 = 1;
    b.pointer = note;   // the file's from now on
    SetPascal(b.name, "first");
    Host(310, b);
    const int16_t id = int16_t(b.param2);
    std::string out = ";added=" + Num(b.error) + "," + (id != 0 ? "fresh" : "none");
    Fresh(call);
    b.table = file;
    Host(348, b);
    Fresh(call);
    b.table = file;
    b.param1 = int32_t(type);
    b.param2 = id;
    Host(318, b);
    out += ";size=" + Num(b.param3);
    Fresh(call);
    b.table = file;
    b.param1 = int32_t(type);
    b.param2 = id;
    SetPascal(b.name, "second");
    Host(319, b);
    Fresh(call);
    b.table = file;
    b.param1 = int32_t(type);
    SetPascal(b.name, "second");
    Host(318, b);
    out += std::string(";named=") + (b.param2 == id ? "found" : "lost");
    Fresh(call);
    b.table = file;
    b.param1 = int32_t(type);
    b.param2 = id;
    Host(312, b);
    out += ";read=" + (b.pointer != nullptr ? HandleBytes(b.pointer) : std::string("none"));
    // Locked and unlocked again; a block that is no resource is refused.
    void* read = b.pointer;
    Fresh(call);
    b.table = file;
    b.pointer = read;
    b.switch1 = 1;
    Host(322, b);
    const int16_t locked = b.error;
    b.switch1 = 0;
    Host(322, b);
    const int16_t unlocked = b.error;
    void* loose = HostHandleWith(reinterpret_cast<const unsigned char*>("loose"), 5);
    Fresh(call);
    b.table = file;
    b.pointer = loose;
    Host(322, b);
    out += ";lock=" + Num(locked) + "," + Num(unlocked) + "," + (b.error != 0 ? "refused" : "taken");
    DisposeHostHandle(loose);
    Fresh(call);
    b.table = file;
    b.param1 = int32_t(type);
    Host(324, b);
    out += ";ids=" + Num(b.param3);
    DisposeHostHandle(b.pointer);
    Fresh(call);
    b.table = file;
    b.param3 = 1;
    Host(321, b);
    out += std::string(";type=") + (b.param1 != 0 ? "ok" : "none");
    Fresh(call);
    b.table = file;
    b.param1 = int32_t(type);
    b.param2 = id;
    Host(311, b);
    const int16_t removed = b.error;
    Fresh(call);
    b.table = file;
    Host(348, b);
    Fresh(call);
    b.table = file;
    b.param1 = int32_t(type);
    b.param2 = id;
    Host(312, b);
    out += ";removed=" + Num(removed) + "," + (b.pointer == nullptr ? "gone" : "kept");
    unsigned char notHandle[16] = {};
    Fresh(call);
    b.table = file;
    b.param1 = int32_t(type);
    b.pointer = notHandle;
    Host(310, b);
    out += ";refused=" + Num(b.error);
    // The structure's own file stays open.
    Fresh(call);
    b.table = file;
    Host(343, b);
    out += ";close=" + Num(b.error);
    return out;
}

std::string Resources()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    Host(347, b);
    const int16_t file = b.table;
    std::string out = std::string("file=") + (file > 0 ? "ok" : "none");
    Fresh(call);
    b.table = file;
    b.param1 = int32_t(FourCC("TPKQ"));
    Host(317, b);
    out += std::string(";methods=") + (b.error == 0 && b.param3 >= 1 ? "ok" : "none");
    Fresh(call);
    b.table = file;
    Host(384, b);
    const int16_t previous = b.table;
    Fresh(call);
    b.table = previous;
    Host(384, b);
    out += std::string(";restored=") + (b.table == file ? "1" : "0");
    Fresh(call);
    b.table = -12345;
    Host(317, b);
    out += ";unknown=" + Num(b.error);
    out += ResourceLife(file);
    return out;
}

std::string PluginTable()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.param1 = 13000;
    Host(64, b);
    const int32_t index = b.param2;
    Fresh(call);
    b.param1 = index;
    Host(169, b);
    std::string out = "self=" + Num(b.param1) + "/" + Pascal(b.name);
    Fresh(call);
    b.param1 = 14950;
    Host(64, b);
    const int32_t ole = b.param2;
    Fresh(call);
    b.param1 = ole;
    Host(169, b);
    out += ";ole=" + std::string(ole > 0 ? "found" : "none") + "/" + Pascal(b.name).substr(1);
    Fresh(call);
    b.param1 = 1;
    Host(64, b);
    out += ";none=" + Num(b.param2);
    Fresh(call);
    b.longValue = int32_t(FourCC("reel"));
    Host(153, b);
    out += ";kind=" + Num(b.wordValue);
    Fresh(call);
    b.longValue = int32_t(FourCC("pass"));
    Host(153, b);
    out += "," + Num(b.error);
    return out;
}

std::string TextAndSemaphores()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    SetPascal(b.name, "$plug");
    Host(602, b);
    const int32_t taken = b.param1;
    Fresh(call);
    Host(91, b);
    const int32_t current = b.param1;
    Fresh(call);
    SetPascal(b.name, "$plug");
    Host(604, b);
    const std::string owner = b.param2 == current ? "self" : Num(b.param2);
    Fresh(call);
    SetPascal(b.name, "$plug");
    Host(603, b);
    Fresh(call);
    SetPascal(b.name, "$plug");
    Host(604, b);
    const int32_t freed = b.param2;
    Fresh(call);
    SetPascal(b.name, "$plug");
    b.param2 = 9999;
    Host(602, b);
    std::string out = "semaphore=" + Num(taken) + "," + owner + "," + Num(freed) + "," + Num(b.error);
    // Mac text to UTF-16 and back, through buffers.
    unsigned char mac[256];
    unsigned char units[256];
    unsigned char back[256];
    SetPascal(mac, "caf\x8E");
    Fresh(call);
    b.param1 = 1;
    b.param2 = 1;
    b.pointer = mac;
    b.dataHandle = reinterpret_cast<Handle>(units);
    Host(424, b);
    const int32_t unitBytes = units[0];
    uint16_t e = 0;
    std::memcpy(&e, units + 1 + 6, 2);
    Fresh(call);
    b.param1 = 0;
    b.param2 = 1;
    b.pointer = units;
    b.dataHandle = reinterpret_cast<Handle>(back);
    Host(424, b);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04x", e);
    out += ";utf16=" + Num(unitBytes) + "/" + hex + ";back=" + (Pascal(back) == Pascal(mac) ? "same" : "differs");
    // A plain copy from a length-prefixed string to a zero-terminated one.
    char copy[256] = {};
    SetPascal(mac, "xyz");
    Fresh(call);
    b.param1 = 4;
    b.param2 = 2;
    b.pointer = mac;
    b.dataHandle = reinterpret_cast<Handle>(copy);
    Host(424, b);
    out += std::string(";copy=") + copy + "/" + Num(b.error);
    return out;
}

// The web server's context time-out read, changed and put back, its
// setting word, its port; a null connection provider (170), which removes
// none there is, taken.
std::string WebServer()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.param1 = -1;
    Host(177, b);
    const int32_t timeout = b.param2;
    Fresh(call);
    b.param1 = 2;
    Host(177, b);
    Fresh(call);
    b.param1 = -1;
    Host(177, b);
    const int32_t changed = b.param2;
    Fresh(call);
    b.param1 = timeout;
    Host(177, b);
    Fresh(call);
    b.param1 = 77;
    Host(175, b);
    Fresh(call);
    Host(174, b);
    const std::string port = b.param2 > 0 ? "port" : "none";
    const int32_t word = b.param1;
    Fresh(call);
    Host(170, b);
    return ";web=" + Num(timeout) + "," + Num(changed) + "," + Num(word) + "," + port + "," + Num(b.error);
}

// A quick-report area for Cities: a column of its first field titled, the
// report run into its SYLK text (its cells' texts told), the area
// disposed; what is out of range refused.
std::string QuickReportArea()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.table = 99;
    Host(526, b);
    std::string out = ";qr=" + Num(b.error);
    Fresh(call);
    b.table = 2;
    Host(526, b);
    void* area = b.pointer;
    out += "," + Num(b.error);
    Fresh(call);
    b.pointer = area;
    b.table = 2;
    b.field = 1;
    Host(527, b);
    out += "," + Num(b.error);
    Fresh(call);
    b.pointer = area;
    b.param1 = 0x5449544C;   // 'TITL'
    b.param2 = 1;
    b.param3 = -1;
    SetPascal(b.name, "Town");
    Host(530, b);
    out += "," + Num(b.error);
    Fresh(call);
    b.pointer = area;
    b.param1 = 0x53544154;   // 'STAT'
    b.param2 = 1;
    b.param3 = -3;
    b.param4 = 9;
    Host(530, b);
    out += "," + Num(b.error);
    // The other settings: a row hidden, repeated values, the report's
    // title; row 0 is none.
    const struct {
        uint32_t what;
        int32_t first;
        int32_t second;
    } settings[] = { { 0x48494445, -1, 0 }, { 0x52455054, 1, 1 }, { 0x5449544C, 1, -2 }, { 0x53484F57, 0, 0 } };
    out += ";set=";
    for (const auto& setting : settings) {
        Fresh(call);
        b.pointer = area;
        b.param1 = int32_t(setting.what);
        b.param2 = setting.first;
        b.param3 = setting.second;
        SetPascal(b.name, "Cities");
        Host(530, b);
        out += Num(b.error) + (setting.what == 0x53484F57 ? "" : ",");
    }
    Fresh(call);
    b.pointer = area;
    b.param1 = 0x53484F57;   // the title row shown again
    b.param2 = -1;
    Host(530, b);
    Fresh(call);
    b.pointer = area;
    b.table = 2;
    Host(522, b);
    std::string text;
    if (b.dataHandle != nullptr)
        text.assign(*b.dataHandle, size_t(b.dataLength));
    // The SYLK text: its header, then the text of each cell record.
    std::string cells = text.rfind("ID;PKQREPORT;N;E\r", 0) == 0 ? "sylk:" : "?:";
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\r', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string record = text.substr(at, end - at);
        const size_t k = record.find(";K");
        if (record.rfind("C;", 0) == 0 && k != std::string::npos)
            cells += record.substr(k + 2) + "|";
        at = end + 1;
    }
    out += ";ran=" + Num(b.param1) + "/" + cells;
    void* result = b.dataHandle;
    Fresh(call);
    b.param1 = 2;
    b.pointer = result;
    Host(434, b);
    // A block the host did not make is no area.
    static char stray[16] = {};
    Fresh(call);
    b.pointer = stray;
    b.table = 2;
    b.field = 1;
    Host(527, b);
    out += ";stray=" + Num(b.error);
    Fresh(call);
    b.pointer = area;
    Host(521, b);
    out += ";gone=" + Num(b.error);
    Fresh(call);
    b.pointer = area;
    Host(521, b);
    out += "," + Num(b.error);
    // A block the plug-in disposes of itself is no area any more.
    Fresh(call);
    b.table = 2;
    Host(526, b);
    void* own = b.pointer;
    Fresh(call);
    b.param1 = 2;
    b.pointer = own;
    Host(434, b);
    Fresh(call);
    b.pointer = own;
    b.table = 2;
    b.field = 1;
    Host(527, b);
    out += ";own=" + Num(b.error);
    // Bytes that are no report document make no area.
    Fresh(call);
    b.param1 = 1;
    b.param2 = 16;
    Host(434, b);
    void* bytes = b.pointer;
    Fresh(call);
    b.pointer = bytes;
    b.param1 = 16;
    b.table = 2;
    Host(520, b);
    out += ";bad=" + Num(b.error);
    Fresh(call);
    b.param1 = 2;
    b.pointer = bytes;
    Host(434, b);
    return out;
}

// What the host keeps for the plug-ins in the calling process: its two
// buffers (the first keeps what was written into it), the switch byte, the
// rectangle, the window (none), a table's bit (clear; 300 is no table),
// the host's 16-bit setting.
std::string ProcessState()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    Host(24, b);
    auto* first = static_cast<unsigned char*>(b.pointer);
    if (first != nullptr)
        std::memcpy(first, "kept", 5);
    Fresh(call);
    Host(25, b);
    void* second = b.pointer;
    Fresh(call);
    Host(24, b);
    std::string out = ";kept=";
    out += b.pointer == first && first != nullptr ? std::string(reinterpret_cast<const char*>(first)) : "none";
    out += second != nullptr && second != first ? ",two" : ",one";
    Fresh(call);
    Host(57, b);
    out += "," + Num(b.error);
    Fresh(call);
    b.param1 = 1;
    b.param4 = 4;
    Host(121, b);
    out += "," + Num(b.error);
    Fresh(call);
    b.pointer = &call;
    Host(561, b);
    out += std::string(",") + (b.pointer == nullptr ? "nowindow" : "window");
    Fresh(call);
    b.table = 2;
    Host(537, b);
    out += "," + Num(b.switch1) + "/" + Num(b.error);
    Fresh(call);
    b.table = 300;
    Host(537, b);
    out += "," + Num(b.error);
    Fresh(call);
    Host(164, b);
    out += "," + Num(b.param1);
    // An event delivered to this process and taken back at once; a record
    // that is no handle refused.
    Fresh(call);
    Host(91, b);
    const int32_t self = b.param1;
    Fresh(call);
    b.param1 = 1;
    b.param2 = int32_t(sizeof(TbEventRecord));
    Host(434, b);
    void* record = b.pointer;
    TbEventRecord event{};
    event.what = 1;   // a mouse-down
    event.message = 4242;
    if (record != nullptr)
        std::memcpy(*static_cast<Handle>(record), &event, sizeof event);
    Fresh(call);
    b.pointer = record;
    b.param1 = self;
    Host(560, b);
    out += ";event=" + Num(b.error);
    Fresh(call);
    b.pointer = record;
    b.param1 = 1 << 1;
    Host(362, b);
    TbEventRecord taken{};
    if (record != nullptr)
        std::memcpy(&taken, *static_cast<Handle>(record), sizeof taken);
    out += "," + Num(b.switch1) + "/" + Num(taken.message);
    Fresh(call);
    b.pointer = &event;
    Host(362, b);
    out += "," + Num(b.error);
    Fresh(call);
    b.param1 = 2;
    b.pointer = record;
    Host(434, b);
    // The form redrawn (there is none here: nothing), its field objects
    // only for numbers that name a field.
    Fresh(call);
    Host(46, b);
    out += ";redraw=" + Num(b.error);
    Fresh(call);
    SetPascal(b.name, "Area");
    Host(511, b);
    out += "," + Num(b.error);
    for (const int16_t table : { int16_t(2), int16_t(99) }) {
        Fresh(call);
        b.table = table;
        b.field = table == 2 ? 99 : 1;
        Host(512, b);
        out += "," + Num(b.error);
    }
    Fresh(call);
    b.table = 2;
    b.field = 1;
    Host(512, b);
    return out + "," + Num(b.error);
}

std::string DataBlocks();

// The stored document: the structure's name, no native path; the
// structure's folder in the preferences folder; the server's data blocks.
std::string StoredDocument()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    Host(115, b);
    std::string out = ";doc=" + Pascal(b.name) + "/" + Num(b.error);
    Fresh(call);
    b.param2 = 0x50415448;   // 'PATH'
    Host(115, b);
    out += "," + Num(b.error);
    // The structure's folder in the preferences folder: what follows
    // folder 5's path.
    Fresh(call);
    Host(427, b);
    const std::string preferences = Pascal(b.name);
    Fresh(call);
    Host(411, b);
    const std::string documents = Pascal(b.name);
    out += ";documents=" + (!preferences.empty() && documents.rfind(preferences, 0) == 0
                                   ? "~" + documents.substr(preferences.size())
                                   : documents);
    out += DataBlocks();
    return out;
}

// A block of data kept on the server under a name and two words: not
// there at first (127 answers 1, 100 the server's -43), then written
// (101, the first ten bytes of the handle), found and read back; the same
// name with another word is another block.
std::string DataBlocks()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    const auto ask = [&](int32_t second) {
        Fresh(call);
        SetPascal(b.name, "kq plug block");
        b.param3 = 7;
        b.param4 = second;
    };
    ask(8);
    Host(127, b);
    std::string out = ";blocks=" + Num(b.param1);
    ask(8);
    Host(100, b);
    out += "," + Num(b.error) + (b.pointer == nullptr ? "/none" : "/some");
    const std::string data = "plug block and more";
    void* written = HostHandleWith(reinterpret_cast<const unsigned char*>(data.data()), int32_t(data.size()));
    ask(8);
    b.pointer = written;
    b.param2 = 10;
    Host(101, b);
    out += "," + Num(b.error);
    DisposeHostHandle(written);
    ask(8);
    Host(127, b);
    out += "," + Num(b.param1);
    ask(8);
    Host(100, b);
    out += "," + Num(b.error) + "/" + (b.pointer != nullptr ? HandleBytes(b.pointer) : std::string("none"));
    DisposeHostHandle(b.pointer);
    ask(9);
    Host(100, b);
    return out + "," + Num(b.error);
}

std::string Utilities()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.param1 = 1;
    b.realValue = 2.5;
    Host(47, b);
    std::string out = "real=" + Pascal(b.shortText);
    Fresh(call);
    b.param1 = 11;
    SetPascal(b.shortText, "12:30:15");
    Host(61, b);
    out += ";time=" + Num(b.longValue);
    // Handle services.
    Fresh(call);
    b.param1 = 1;
    b.param2 = 10;
    Host(434, b);
    void* handle = b.pointer;
    b.param1 = 3;
    b.param2 = 24;
    Host(434, b);
    b.param1 = 4;
    Host(434, b);
    const int32_t resized = b.param2;
    b.param1 = 2;
    Host(434, b);
    Fresh(call);
    b.param1 = 5;
    Host(434, b);
    out += ";handle=" + Num(handle != nullptr ? 1 : 0) + "," + Num(resized) + "," + Num(b.param3);
    // A file's digest, and a missing file's.
    char path[] = "/tmp/kq-test-plugin-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) {
        (void)!write(fd, "abc", 3);
        close(fd);
    }
    Fresh(call);
    b.pointer = path;
    Host(606, b);
    out += ";md5=" + std::string(reinterpret_cast<const char*>(b.name));
    unlink(path);
    Fresh(call);
    SetPascal(b.name, "kept");
    b.pointer = path;
    Host(606, b);
    out += ";missing=" + Num(b.error) + "/" + Pascal(b.name);
    Fresh(call);
    Host(335, b);
    out += std::string(";folder=") + (b.name[0] > 0 && b.name[b.name[0]] == '/' ? "ok" : "none");
    // A help tip beside a rectangle (top, left, bottom, right), at a place
    // given; a second one waits until the first has closed.
    static int16_t rect[4] = {10, 10, 30, 200};
    Fresh(call);
    SetPascal(b.shortText, "A plug-in tip");
    b.pointer = rect;
    b.param2 = 0x57484552;   // 'WHER'
    b.param3 = 300;
    b.param4 = 200;
    Host(305, b);
    const int32_t shown = b.param1;
    Fresh(call);
    SetPascal(b.name, "Another tip");
    b.longValue = 0x54495053;   // 'TIPS': the text is the name
    b.pointer = rect;
    Host(305, b);
    out += ";tip=" + Num(shown) + "," + Num(b.param1);
    return out + WebServer() + QuickReportArea();
}

std::string EntryRules()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    Host(0, b);
    std::string out = "zero=" + Num(b.error);
    Fresh(call);
    Host(608, b);
    const int16_t high = b.error;
    Fresh(call);
    Host(-608, b);
    out += ";high=" + Num(high) + "," + Num(b.error);
    Fresh(call);
    b.param1 = 7;
    b.error = 55;
    Host(39, b);
    out += ";ignored=" + Num(b.error) + "," + Num(b.param1);
    Fresh(call);
    Host(119, b);
    out += ";retired=" + Num(b.error) + "," + Num(b.param2);
    Fresh(call);
    Host(21, b);
    out += ";unused=" + Num(b.error);
    Fresh(call);
    Host(-9, b);
    out += ";negative=" + Num(b.param1) + ";doubles=" + Num(b.hostCall);
    return out + StoredDocument();
}

// A handle of the host (service 434) holding the bytes given.
void* HostHandleWith(const unsigned char* bytes, int32_t size)
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.param1 = 1;
    b.param2 = size;
    Host(434, b);
    void* handle = b.pointer;
    if (handle == nullptr)
        return nullptr;
    b.param1 = 5;
    Host(434, b);
    std::memcpy(reinterpret_cast<void*>(b.dataHandle), bytes, size_t(size));
    b.param1 = 6;
    Host(434, b);
    return handle;
}

void DisposeHostHandle(void* handle)
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.param1 = 2;
    b.pointer = handle;
    Host(434, b);
}

// One call on Cities (table 2) naming a set or a named selection.
int16_t OnSet(int32_t selector, const char* name, HostParamBlock& b)
{
    b.table = 2;
    SetPascal(b.name, name);
    Host(selector, b);
    return b.error;
}

int32_t CitiesSelected(Call& call)
{
    HostParamBlock& b = Fresh(call);
    b.table = 2;
    Host(6, b);
    return b.param1;
}

std::string CityName(Call& call)
{
    HostParamBlock& b = Fresh(call);
    b.table = 2;
    b.field = 2;
    Host(17, b);
    return Pascal(b.shortText);
}

// Sets, record images, the deletion of a selection, the read-only state and
// the server's named selections, on Cities; the selection is put back as
// it was found, and the one record made here is deleted again.
std::string Sets()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    const int32_t found = CitiesSelected(call);
    Fresh(call);
    const int16_t kept = OnSet(28, "$plugAll", b);
    Fresh(call);
    b.table = 99;
    SetPascal(b.name, "$plugAll");
    Host(28, b);
    std::string out = "kept=" + Num(kept) + ";bad=" + Num(b.error);

    // The first city as an image, changed, and put back from the image.
    Fresh(call);
    b.table = 2;
    Host(8, b);
    const std::string name = CityName(call);
    Fresh(call);
    b.table = 2;
    Host(26, b);
    void* image = b.pointer;
    Fresh(call);
    b.table = 2;
    b.field = 2;
    SetPascal(b.shortText, "Changed");
    Host(18, b);
    const std::string changed = CityName(call);
    Fresh(call);
    b.table = 2;
    b.pointer = image;
    Host(27, b);
    out += ";image=" + std::string(image != nullptr ? "made" : "none") + "," + (changed == "Changed" ? "changed" : changed)
        + "," + (CityName(call) == name ? "restored" : "differs") + "," + Num(b.error);
    DisposeHostHandle(image);
    // A broken image and a block that is no handle change nothing.
    const unsigned char broken[6] = { 1, 0, 0x7F, 0x7F, 0x7F, 0x7F };
    void* bad = HostHandleWith(broken, sizeof broken);
    Fresh(call);
    b.table = 2;
    b.pointer = bad;
    Host(27, b);
    const int16_t brokenError = b.error;
    DisposeHostHandle(bad);
    unsigned char notHandle[16] = {};
    Fresh(call);
    b.table = 2;
    b.pointer = notHandle;
    Host(-27, b);
    out += ";refused=" + Num(brokenError) + "," + Num(b.error) + "," + (CityName(call) == name ? "kept" : "lost");

    // A set of the current record only, used, deleted.
    Fresh(call);
    OnSet(75, "$plugOne", b);
    Fresh(call);
    OnSet(74, "$plugOne", b);
    Fresh(call);
    OnSet(29, "$plugOne", b);
    const int32_t one = CitiesSelected(call);
    Fresh(call);
    OnSet(76, "$plugOne", b);
    Fresh(call);
    const int16_t gone = OnSet(29, "$plugOne", b);
    out += ";one=" + Num(one) + ";gone=" + Num(gone);

    // A new city, saved, selected alone through a set and deleted as the
    // selection.
    Fresh(call);
    b.table = 2;
    Host(1, b);
    Fresh(call);
    b.table = 2;
    b.field = 1;
    b.longValue = 9001;
    Host(18, b);
    Fresh(call);
    b.table = 2;
    b.field = 2;
    SetPascal(b.shortText, "Plugdelete");
    Host(18, b);
    Fresh(call);
    b.table = 2;
    Host(2, b);
    const int16_t saved = b.error;
    Fresh(call);
    OnSet(75, "$plugNew", b);
    Fresh(call);
    OnSet(74, "$plugNew", b);
    Fresh(call);
    OnSet(29, "$plugNew", b);
    const int32_t alone = CitiesSelected(call);
    Fresh(call);
    b.table = 2;
    Host(7, b);
    const int16_t deleted = b.error;
    out += ";deleted=" + Num(saved) + "," + Num(alone) + "," + Num(deleted) + "," + Num(CitiesSelected(call));
    Fresh(call);
    OnSet(76, "$plugNew", b);

    // The selection found, back from its set.
    Fresh(call);
    const int16_t back = OnSet(29, "$plugAll", b);
    out += ";back=" + Num(back) + "," + (CitiesSelected(call) == found ? "same" : "differs");
    Fresh(call);
    OnSet(76, "$plugAll", b);

    // The read-only state, on and off.
    Fresh(call);
    b.table = 2;
    b.param1 = 1;
    Host(41, b);
    const int16_t on = b.error;
    Fresh(call);
    b.table = 2;
    b.param1 = 0;
    Host(41, b);
    out += ";readonly=" + Num(on) + "," + Num(b.error);

    // A named selection of the server: copied, cleared; one never made.
    Fresh(call);
    b.switch1 = 1;
    const int16_t copied = OnSet(354, "plugSelection", b);
    Fresh(call);
    const int16_t cleared = OnSet(356, "plugSelection", b);
    Fresh(call);
    const int16_t missing = OnSet(355, "plugNever", b);
    out += ";named=" + Num(copied) + "," + Num(cleared) + "," + Num(missing) + "," + (CitiesSelected(call) == found ? "same" : "differs");

    // The sum and the maximum of the cities' numbers; another command
    // number, and a field that is no number, give 0.
    auto aggregate = [&](int32_t command, int16_t field) {
        Fresh(call);
        b.table = 2;
        b.field = field;
        b.param1 = command;
        b.realValue = -1;
        Host(510, b);
        return Num(int64_t(b.realValue));
    };
    out += ";sum=" + aggregate(1, 1) + ";max=" + aggregate(4, 1) + ";other=" + aggregate(5, 1) + "," + aggregate(1, 2);
    return out;
}

// A host handle holding the text.
void* TextHandle(const char* text)
{
    return HostHandleWith(reinterpret_cast<const unsigned char*>(text), int32_t(std::strlen(text)));
}

// The number a variable record holds (a real at offset 2), or -1.
double RecordNumber(const unsigned char* record)
{
    double value = -1;
    if (record[0] == 1)
        std::memcpy(&value, record + 2, sizeof value);
    return value;
}

// Method text run and evaluated, and tokens run.
std::string Code()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    void* text = TextHandle("vPlugCodeRan:=6*7");
    b.pointer = text;
    Host(30, b);
    std::string out = "ran=" + Num(b.error);
    DisposeHostHandle(text);
    unsigned char record[260] = {};
    text = TextHandle("vPlugCodeRan+1");
    Fresh(call);
    b.pointer = text;
    b.dataHandle = reinterpret_cast<Handle>(record);
    Host(31, b);
    out += ";value=" + Num(int64_t(RecordNumber(record))) + "," + Num(b.error);
    DisposeHostHandle(text);
    // Tokens made once (82) and run (83).
    text = TextHandle("vPlugCodeRan:=vPlugCodeRan*2");
    Fresh(call);
    b.pointer = text;
    Host(82, b);
    void* tokens = b.dataHandle;
    DisposeHostHandle(text);
    Fresh(call);
    b.pointer = tokens;
    Host(-83, b);
    const int16_t tokensRan = b.error;
    Fresh(call);
    b.pointer = tokens;
    Host(185, b);
    const std::string printed = b.dataHandle != nullptr ? HandleBytes(b.dataHandle) : "none";
    DisposeHostHandle(b.dataHandle);
    DisposeHostHandle(tokens);
    // A block that holds no well-formed tokens runs nothing and prints nothing.
    const unsigned char garbage[24] = { 0, 0, 0, 24, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE,
        0xEE, 0xEE, 0xEE, 0xEE, 0xEE };
    void* malformed = HostHandleWith(garbage, sizeof garbage);
    Fresh(call);
    b.pointer = malformed;
    Host(83, b);
    const int16_t malformedRan = b.error;
    Fresh(call);
    b.pointer = malformed;
    Host(185, b);
    out += ";printed=" + printed + ";malformed=" + Num(malformedRan) + "," + Num(b.error) + ","
        + (b.dataHandle == nullptr ? "none" : "text");
    DisposeHostHandle(malformed);
    std::memset(record, 0, sizeof record);
    text = TextHandle("vPlugCodeRan");
    Fresh(call);
    b.pointer = text;
    b.dataHandle = reinterpret_cast<Handle>(record);
    Host(31, b);
    out += ";tokens=" + Num(tokensRan) + "," + Num(int64_t(RecordNumber(record)));
    DisposeHostHandle(text);
    // Variables made when missing: a long integer, left alone when it
    // exists; an interprocess text; a kind no empty value stands for.
    Fresh(call);
    SetPascal(b.name, "vPlugMade");
    b.param1 = 9;
    Host(514, b);
    const int16_t made = b.error;
    Fresh(call);
    SetPascal(b.name, "vPlugCodeRan");
    b.param1 = 2;
    Host(514, b);
    Fresh(call);
    SetPascal(b.name, "<>vPlugShared");
    b.param1 = 2;
    Host(514, b);
    const int16_t shared = b.error;
    Fresh(call);
    SetPascal(b.name, "vPlugArray");
    b.param1 = 14;
    Host(514, b);
    const int16_t array = b.error;
    std::memset(record, 0, sizeof record);
    text = TextHandle("vPlugMade+vPlugCodeRan");
    Fresh(call);
    b.pointer = text;
    b.dataHandle = reinterpret_cast<Handle>(record);
    Host(31, b);
    DisposeHostHandle(text);
    out += ";made=" + Num(made) + "," + Num(shared) + "," + Num(array) + "," + Num(int64_t(RecordNumber(record)));
    // Variables and fields through reference records: read whole, written
    // whole and read back, an element of what is no array, the current
    // city's number, a table outside the structure.
    auto variableReference = [](unsigned char* reference, const char* name, int32_t index) {
        std::memset(reference, 0, 42);
        reference[0] = 1;
        reference[1] = 1;
        SetPascal(reference + 2, name);
        std::memcpy(reference + 34, &index, sizeof index);
    };
    unsigned char reference[42];
    variableReference(reference, "vPlugCodeRan", -1);
    std::memset(record, 0, sizeof record);
    Fresh(call);
    b.pointer = reference;
    b.dataHandle = reinterpret_cast<Handle>(record);
    Host(585, b);
    out += ";ref=" + Num(int64_t(RecordNumber(record))) + "," + Num(b.error);
    variableReference(reference, "vPlugRefWritten", -1);
    std::memset(record, 0, sizeof record);
    record[0] = 1;
    const double written = 2.5;
    std::memcpy(record + 2, &written, sizeof written);
    Fresh(call);
    b.pointer = reference;
    b.dataHandle = reinterpret_cast<Handle>(record);
    Host(586, b);
    const int16_t wrote = b.error;
    std::memset(record, 0, sizeof record);
    Fresh(call);
    b.pointer = reference;
    b.dataHandle = reinterpret_cast<Handle>(record);
    Host(585, b);
    out += ";written=" + Num(wrote) + "," + Num(int64_t(RecordNumber(record) * 10));
    // An element of a real array written and read back; one past its end
    // refused.
    variableReference(reference, "aPlugReals", 2);
    std::memset(record, 0, sizeof record);
    record[0] = 1;
    const double elementValue = 7.5;
    std::memcpy(record + 2, &elementValue, sizeof elementValue);
    Fresh(call);
    b.pointer = reference;
    b.dataHandle = reinterpret_cast<Handle>(record);
    Host(586, b);
    const int16_t wroteElement = b.error;
    std::memset(record, 0, sizeof record);
    Fresh(call);
    b.pointer = reference;
    b.dataHandle = reinterpret_cast<Handle>(record);
    Host(585, b);
    out += ";array=" + Num(wroteElement) + "," + Num(int64_t(RecordNumber(record) * 10));
    variableReference(reference, "aPlugReals", 4);
    record[0] = 1;
    std::memcpy(record + 2, &elementValue, sizeof elementValue);
    Fresh(call);
    b.pointer = reference;
    b.dataHandle = reinterpret_cast<Handle>(record);
    Host(586, b);
    out += "," + Num(b.error);
    variableReference(reference, "vPlugCodeRan", 3);
    Fresh(call);
    b.pointer = reference;
    b.dataHandle = reinterpret_cast<Handle>(record);
    Host(585, b);
    const int16_t element = b.error;
    std::memset(reference, 0, sizeof reference);
    reference[2] = 1;   // field 1
    reference[4] = 2;   // of table 2
    unsigned char fieldRecord[260] = {};
    Fresh(call);
    b.pointer = reference;
    b.dataHandle = reinterpret_cast<Handle>(fieldRecord);
    Host(585, b);
    const int16_t fieldError = b.error;
    int32_t cityNumber = -1;
    if (fieldRecord[0] == 9)
        std::memcpy(&cityNumber, fieldRecord + 2, sizeof cityNumber);
    else if (fieldRecord[0] == 1)
        cityNumber = int32_t(RecordNumber(fieldRecord));
    reference[4] = 99;
    Fresh(call);
    b.pointer = reference;
    b.dataHandle = reinterpret_cast<Handle>(fieldRecord);
    Host(585, b);
    out += ";element=" + Num(element) + ";field=" + Num(fieldError) + "," + Num(cityNumber) + ";outside=" + Num(b.error);
    // No handle, and blocks that are no handles.
    Fresh(call);
    Host(30, b);
    const int16_t none = b.error;
    unsigned char notHandle[16] = {};
    Fresh(call);
    b.pointer = notHandle;
    Host(31, b);
    const int16_t broken = b.error;
    Fresh(call);
    b.pointer = notHandle;
    Host(83, b);
    out += ";refused=" + Num(none) + "," + Num(broken) + "," + Num(b.error);
    return out;
}

// --- the program's own dialogs ---

// The modeless dialog this plug-in keeps open, and how it ended.
struct ModelessState {
    int32_t dialog = 0;
    bool ended = false;
    std::string outcome;
    std::string bounds;
};
ModelessState sModeless;

// The routine the host calls with each event of the dialog's window: the
// event goes back to the dialog (385); a pass that finishes it is read
// and the dialog closed.
int16_t ModelessRoutine(int32_t dialog, const void* event)
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.param1 = dialog;
    b.pointer = const_cast<void*>(event);
    Host(385, b);
    const bool handled = b.longValue != 0;
    if (b.wordValue != 0 && b.switch1 != 0) {
        const bool accepted = b.switch2 != 0;
        const std::string by = reinterpret_cast<const char*>(b.shortText);
        Fresh(call);
        b.param1 = dialog;
        SetCString(b.shortText, "Ent0");
        Host(211, b);
        sModeless.outcome = sModeless.bounds + std::string(accepted ? "accepted" : "cancelled") + ";by=" + by
            + ";answer=" + Pascal(b.name);
        Fresh(call);
        b.param1 = dialog;
        Host(359, b);
        sModeless.dialog = 0;
        sModeless.ended = true;
    }
    return handled ? 1 : 0;
}

// Opens the request form modeless over a preset context and registers
// the routine; the dialog's number (0 when it did not open).
int32_t ModelessOpen()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    Host(200, b);
    const int32_t preset = b.param1;
    Fresh(call);
    b.param1 = preset;
    SetCString(b.shortText, "mess0");
    SetPascal(b.name, "Modeless: your name?");
    Host(212, b);
    Fresh(call);
    b.param2 = preset;
    b.wordValue = 0;
    SetPascal(b.name, "xp_Ask");
    Host(201, b);
    sModeless = ModelessState{};
    sModeless.dialog = b.param1;
    if (sModeless.dialog == 0)
        return 0;
    Fresh(call);
    b.param1 = sModeless.dialog;
    b.pointer = reinterpret_cast<void*>(&ModelessRoutine);
    Host(358, b);
    // The message placed lower, and the OK button's bounds, by object name
    // (rectangles as top, left, bottom, right).
    int16_t rect[4] = { 40, 14, 70, 346 };
    Fresh(call);
    b.param1 = sModeless.dialog;
    SetCString(b.shortText, "mess0");
    b.pointer = rect;
    Host(393, b);
    for (const char* object : { "mess0", "bOK" }) {
        int16_t bounds[4] = {};
        Fresh(call);
        b.param1 = sModeless.dialog;
        SetCString(b.shortText, object);
        b.pointer = bounds;
        Host(222, b);
        sModeless.bounds += std::string(object) + "=" + Num(bounds[0]) + "," + Num(bounds[1]) + "," + Num(bounds[2]) + ","
            + Num(bounds[3]) + ";";
    }
    return sModeless.dialog;
}

// One step of the process's own loop: the next event (waiting a tick at
// most) goes to the modeless dialogs. Empty while the dialog is open, else
// how it ended.
std::string ModelessPoll()
{
    if (sModeless.ended)
        return sModeless.outcome;
    if (sModeless.dialog == 0)
        return "none";
    unsigned char event[64] = {};
    Call call;
    HostParamBlock& b = Fresh(call);
    b.param1 = 0xFFFF;
    b.param2 = 1;
    b.pointer = event;
    Host(361, b);
    if (b.param4 != 0) {
        Fresh(call);
        b.pointer = event;
        Host(360, b);
    }
    return sModeless.ended ? sModeless.outcome : std::string();
}

std::string CallOutOfDialog(int32_t dialog);

// The question form run modal, a pass at a time, until it finishes; how it
// ended and what was typed.
// A dialog whose plug-in area takes drags: the form "KqtDialogDrags" of
// this plug-in's resource file shows a word that drags and the area
// "vDropArea", bound to DialogDragRoutine before the form opens. The
// routine takes a drag (80: "OK") and draws its own feedback (83: "OK").
// The run ends when a drop on the area ends a pass with its name, or when
// the dialog finishes. The area's drag events in order, then the object
// that ended the run.
std::string sDialogDragLog;

void DialogDragRoutine(DialogAreaRecord*, const unsigned char*, const PlugInAreaParams*, AreaEventRecord* event)
{
    if (event == nullptr || event->what < 80 || event->what > 84)
        return;
    sDialogDragLog += (sDialogDragLog.empty() ? "" : ",") + std::to_string(event->what);
    if (event->what == 80 || event->what == 83)
        event->modifiers = 0x4F4B;
}

// The dialog's owner hears its form events: a drop (16) is logged with the
// source the dialog names for it ("drop:" and the name, "drop?" when the
// dialog does not answer the owner).
void DialogDragEvents(int32_t dialog, int16_t kind, const unsigned char*, const void*)
{
    if (kind != 16)
        return;
    Call call;
    HostParamBlock& b = Fresh(call);
    b.param1 = dialog;
    Host(237, b);
    sDialogDragLog += (sDialogDragLog.empty() ? "" : ",")
        + (b.error != 0 ? std::string("drop?") : "drop:" + Pascal(b.name));
}

std::string DialogDrag()
{
    sDialogDragLog.clear();
    Call call;
    HostParamBlock& b = Fresh(call);
    Host(200, b);
    const int32_t preset = b.param1;
    Fresh(call);
    b.param1 = preset;
    SetCString(b.shortText, "vDragWord");
    SetPascal(b.name, "Ann");
    Host(212, b);
    Fresh(call);
    b.param1 = preset;
    SetCString(b.shortText, "vDropArea");
    b.pointer = reinterpret_cast<void*>(&DialogDragRoutine);
    Host(221, b);
    Fresh(call);
    b.wordValue = 1;
    b.param2 = preset;
    SetPascal(b.name, "KqtDialogDrags");
    Host(201, b);
    const int32_t dialog = b.param1;
    if (dialog == 0) {
        Fresh(call);
        b.param1 = preset;
        Host(202, b);
        return "not opened";
    }
    std::string hit;
    for (int32_t pass = 0; pass < 1000 && hit.empty(); ++pass) {
        Fresh(call);
        b.param1 = dialog;
        b.pointer = reinterpret_cast<void*>(&DialogDragEvents);
        Host(203, b);
        const std::string name = reinterpret_cast<const char*>(b.shortText);
        if (name == "vDropArea" || b.switch2 != 0)
            hit = name.empty() ? "finished" : name;
    }
    Fresh(call);
    b.param1 = dialog;
    Host(202, b);
    return sDialogDragLog + ";hit=" + hit;
}

std::string ModalAsk()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    b.wordValue = 1;
    SetPascal(b.name, "xp_Ask");
    Host(201, b);
    const int32_t dialog = b.param1;
    if (dialog == 0)
        return "none";
    Fresh(call);
    b.param1 = dialog;
    SetCString(b.shortText, "mess0");
    SetPascal(b.name, "Modal: your name?");
    Host(212, b);
    // The Cancel button disabled, read, enabled again: the states read.
    std::string enabled;
    for (const int32_t on : {-1, 0, -1, 1, -1}) {
        Fresh(call);
        b.param1 = dialog;
        SetCString(b.shortText, "bCancel");
        b.param2 = on;
        Host(on < 0 ? 447 : 204, b);
        if (on < 0)
            enabled += b.switch1 != 0 ? "1" : "0";
    }
    // A name offered with its last word selected: what the user types
    // replaces that word. The form's name and the entry's variable read.
    Fresh(call);
    b.param1 = dialog;
    SetCString(b.shortText, "Ent0");
    SetPascal(b.name, "Kim Novak");
    Host(212, b);
    Fresh(call);
    b.param1 = dialog;
    SetCString(b.shortText, "Ent0");
    b.param2 = 4;
    b.param3 = 32000;
    Host(428, b);
    Fresh(call);
    b.param1 = dialog;
    Host(405, b);
    const std::string focused = Pascal(b.name) + "," + reinterpret_cast<const char*>(b.shortText);
    Fresh(call);
    b.param1 = dialog;
    Host(396, b);
    const std::string limits = Num(b.param1) + "," + Num(b.param2) + "," + Num(b.param3) + "," + Num(b.param4);
    // A project method run from inside the open form's variables.
    const std::string calledOut = CallOutOfDialog(dialog);
    std::string by;
    bool accepted = false;
    for (int32_t pass = 0; pass < 100; ++pass) {
        Fresh(call);
        b.param1 = dialog;
        Host(203, b);
        if (b.switch2 != 0) {
            by = reinterpret_cast<const char*>(b.shortText);
            accepted = b.switch1 != 0;
            break;
        }
    }
    Fresh(call);
    b.param1 = dialog;
    SetCString(b.shortText, "Ent0");
    Host(211, b);
    const std::string answer = Pascal(b.name);
    Fresh(call);
    b.param1 = dialog;
    Host(202, b);
    // The question with an answer through the table of its four texts'
    // addresses: the offered text comes back as the user left it.
    struct AskTexts {
        const unsigned char* prompt;
        unsigned char* answer;
        const unsigned char* okTitle;
        const unsigned char* cancelTitle;
    };
    unsigned char prompt[256];
    unsigned char offered[256];
    unsigned char okTitle[256];
    SetPascal(prompt, "Plug-in: a word?");
    SetPascal(offered, "word");
    SetPascal(okTitle, "Take");
    AskTexts texts{prompt, offered, okTitle, nullptr};
    Fresh(call);
    b.pointer = &texts;
    Host(407, b);
    const std::string asked = std::string(b.switch1 != 0 ? "yes" : "no") + "," + Pascal(offered);
    // A confirmation with its Cancel button disabled from the start (in the
    // preset context, once the button's variable is there): it is drawn
    // dimmed, and the dialog is accepted (by Return).
    std::string confirmed = "none";
    Fresh(call);
    Host(200, b);
    const int32_t preset = b.param1;
    const auto presetCall = [&](int32_t selector, const char* variable, int32_t value) {
        Fresh(call);
        b.param1 = preset;
        SetCString(b.shortText, variable);
        b.longValue = value;
        b.param2 = value;
        Host(selector, b);
    };
    presetCall(208, "bCancel", 0);
    presetCall(204, "bCancel", 0);
    Fresh(call);
    b.param1 = preset;
    SetCString(b.shortText, "mess0");
    SetPascal(b.name, "Cancel is not offered here.");
    Host(212, b);
    Fresh(call);
    b.wordValue = 1;
    b.param2 = preset;
    SetPascal(b.name, "xp_Confirm");
    Host(201, b);
    if (const int32_t confirm = b.param1; confirm != 0) {
        for (int32_t pass = 0; pass < 100; ++pass) {
            Fresh(call);
            b.param1 = confirm;
            Host(203, b);
            if (b.switch2 != 0) {
                confirmed = b.switch1 != 0 ? "accepted" : "cancelled";
                break;
            }
        }
        Fresh(call);
        b.param1 = confirm;
        SetCString(b.shortText, "bCancel");
        Host(447, b);
        confirmed += b.switch1 != 0 ? ",1" : ",0";
        Fresh(call);
        b.param1 = confirm;
        Host(202, b);
    } else {
        Fresh(call);
        b.param1 = preset;
        Host(202, b);
    }
    return std::string(accepted ? "accepted" : "cancelled") + ";by=" + by + ";answer=" + answer + ";enabled=" + enabled
        + ";focused=" + focused + ";limits=" + limits + ";asked=" + asked + ";confirmed=" + confirmed
        + ";call=" + calledOut;
}

// The array operations on a dialog's variables, without a form.
// A project method run while the dialog's variables are entered: the
// method ("Welcome Alice" sets vWelcome) works on the process's own
// variables, the dialog's keep what they had. Whether the frame was
// entered, the method's error, and the lengths of vWelcome seen inside the
// dialog's variables and outside them afterwards.
constexpr int32_t kRunRecordSize = 260;   // one variable record: the result's
std::string CallOutOfDialog(int32_t dialog)
{
    Call call;
    HostParamBlock& b = Fresh(call);
    const auto run = [&](const char* statement) {
        void* text = TextHandle(statement);
        Fresh(call);
        b.pointer = text;
        Host(30, b);
        DisposeHostHandle(text);
    };
    const auto length = [&]() {
        unsigned char record[260] = {};
        void* text = TextHandle("Text length(vWelcome)");
        Fresh(call);
        b.pointer = text;
        b.dataHandle = reinterpret_cast<Handle>(record);
        Host(31, b);
        DisposeHostHandle(text);
        return Num(int64_t(RecordNumber(record)));
    };
    const auto welcome = [&]() {
        Fresh(call);
        SetPascal(b.name, "Welcome Alice");
        Host(117, b);
        const int32_t id = b.param1;
        const unsigned char none[kRunRecordSize] = {};
        void* records = HostHandleWith(none, sizeof none);
        Fresh(call);
        b.param1 = id;
        b.param2 = 0;
        b.pointer = records;
        Host(118, b);
        const int16_t error = b.error;
        DisposeHostHandle(records);
        return error;
    };
    run("vWelcome:=\"\"");
    Fresh(call);
    b.param1 = dialog;
    Host(215, b);
    const int32_t frame = b.param2;
    run("vWelcome:=\"in\"");
    const int16_t error = welcome();
    std::string out = Num(frame > 0 ? 1 : 0) + "," + Num(error) + "," + length();
    Fresh(call);
    b.param1 = dialog;
    b.param2 = frame;
    Host(216, b);
    out += "," + length();
    return out;
}

std::string DialogArrays()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    Host(200, b);
    const int32_t d = b.param1;
    auto named = [&](const char* variable) -> HostParamBlock& {
        Fresh(call);
        b.param1 = d;
        SetCString(b.shortText, variable);
        return b;
    };
    std::string out = std::string("context=") + (d > 0 ? "ok" : "none");
    // A string array: appended, replaced, found, one deleted.
    named("aWords");
    Host(228, b);
    for (const char* word : { "alpha", "beta", "gamma", "delta" }) {
        named("aWords");
        b.param2 = -1;
        SetPascal(b.name, word);
        Host(229, b);
    }
    named("aWords");
    b.param2 = 2;
    SetPascal(b.name, "BETA");
    Host(229, b);
    named("aWords");
    b.param2 = 0;
    SetPascal(b.name, "gamma");
    Host(516, b);
    out += ";find=" + Num(b.param2);
    named("aWords");
    b.param2 = 1;
    b.param3 = 1;
    Host(243, b);
    std::string words;
    named("aWords");
    Host(242, b);
    const int32_t count = b.param2;
    for (int32_t i = 1; i <= count; ++i) {
        named("aWords");
        b.param2 = i;
        Host(218, b);
        words += (i > 1 ? "," : "") + Pascal(b.name);
    }
    out += ";words=" + words;
    // Long integers: set, read, found from a start.
    named("aLongs");
    Host(239, b);
    for (int32_t v : { 7, 8, 7 }) {
        named("aLongs");
        b.param2 = -1;   // appended (element 0 is the array's own)
        b.param3 = v;
        Host(240, b);
    }
    named("aLongs");
    b.longValue = 7;
    b.param2 = 2;
    Host(398, b);
    out += ";long7from2=" + Num(b.param2);
    named("aLongs");
    b.param2 = 2;
    Host(219, b);
    out += ";long2=" + Num(b.param3);
    // Reals.
    named("aReals");
    Host(327, b);
    named("aReals");
    b.param2 = -1;
    b.realValue = 2.5;
    Host(328, b);
    named("aReals");
    b.param2 = 1;
    Host(217, b);
    out += ";real=" + std::to_string(b.realValue).substr(0, 4);
    named("aReals");
    b.realValue = 2.5;
    b.param2 = 1;
    Host(399, b);
    out += ";realAt=" + Num(b.param2);
    // Booleans: five, the second deleted, the rest moved down.
    named("aFlags");
    Host(589, b);
    for (int v : { 1, 0, 1, 1, 0 }) {
        named("aFlags");
        b.param2 = -1;
        b.replaceFlag = uint8_t(v);
        Host(590, b);
    }
    named("aFlags");
    b.param2 = 2;
    b.param3 = 1;
    Host(243, b);
    std::string flags;
    for (int32_t i = 1; i <= 5; ++i) {
        named("aFlags");
        b.param2 = i;
        Host(594, b);
        flags += Num(b.param3);
    }
    out += ";flags=" + flags;
    // Dates: one appended and read back.
    named("aDates");
    Host(587, b);
    named("aDates");
    b.param2 = -1;
    b.dateValue[0] = 2024;
    b.dateValue[1] = 2;
    b.dateValue[2] = 29;
    Host(588, b);
    named("aDates");
    Host(242, b);
    out += ";dates=" + Num(b.param2);
    // Pictures: an empty element appended, then two from resources.
    named("aPictures");
    Host(245, b);
    named("aPictures");
    b.param2 = -1;
    Host(246, b);
    // Two more from 'PICT' ids that name no resource: empty elements.
    const int16_t ids[2] = { 30001, 30002 };
    void* idList = HostHandleWith(reinterpret_cast<const unsigned char*>(ids), int32_t(sizeof ids));
    named("aPictures");
    b.pointer = idList;
    b.param2 = 2;
    Host(247, b);
    DisposeHostHandle(idList);
    named("aPictures");
    Host(242, b);
    out += ";pictures=" + Num(b.param2);
    // The structure's tables, and a table's fields without its texts.
    named("aTables");
    Host(224, b);
    named("aTables");
    Host(242, b);
    out += ";tables=" + Num(b.param2);
    named("aTables");
    b.param2 = 1;
    Host(218, b);
    out += "," + Pascal(b.name);
    named("aFields");
    b.table = 1;
    Host(225, b);
    named("aFields");
    Host(242, b);
    out += ";fields=" + Num(b.param2);
    // A text split by its lines.
    const char lines[] = "one\rtwo\r\rthree";
    void* text = HostHandleWith(reinterpret_cast<const unsigned char*>(lines), int32_t(sizeof lines - 1));
    named("aLines");
    b.pointer = text;
    b.param2 = 0;
    Host(241, b);
    DisposeHostHandle(text);
    named("aLines");
    Host(242, b);
    out += ";lines=" + Num(b.param2);
    // The number of an array is its selection.
    named("aLines");
    b.longValue = 2;
    Host(208, b);
    named("aLines");
    Host(207, b);
    out += ";selected=" + Num(b.longValue);
    // A variable written and read through a variable record (a real).
    unsigned char record[260] = {};
    record[0] = 1;
    const double number = 4.25;
    std::memcpy(record + 2, &number, sizeof number);
    named("vNumber");
    b.pointer = record;
    Host(206, b);
    std::memset(record, 0, sizeof record);
    named("vNumber");
    b.pointer = record;
    Host(205, b);
    out += ";record=" + Num(int64_t(RecordNumber(record) * 100));
    // The words sorted descending inside the dialog's variables, with an
    // index array of their former element numbers sorted along.
    const unsigned char none[1] = { 0 };
    void* order = HostHandleWith(none, 0);
    named("aWords");
    b.count = 2;
    const int16_t variableKind = 1;
    const int16_t indexKind = -1;
    std::memcpy(call.lines + 2, &variableKind, 2);
    call.lines[6] = 5;
    SetPascal(call.lines + 8, "aWords");
    std::memcpy(call.lines + kHostBlockEntrySize + 2, &indexKind, 2);
    std::memcpy(call.lines + kHostBlockEntrySize + 8, &order, sizeof order);
    Host(553, b);
    out += ";sort=" + Num(b.error);
    std::string sorted;
    for (int32_t i = 1; i <= count; ++i) {
        named("aWords");
        b.param2 = i;
        Host(218, b);
        sorted += (i > 1 ? "," : "") + Pascal(b.name);
    }
    const std::string numbers = HandleBytes(order);
    std::string former;
    for (size_t at = sizeof(int32_t); at + sizeof(int32_t) <= numbers.size(); at += sizeof(int32_t)) {
        int32_t n = 0;
        std::memcpy(&n, numbers.data() + at, sizeof n);
        former += Num(n);
    }
    DisposeHostHandle(order);
    out += ";sorted=" + sorted + ";former=" + former;
    out += ";call=" + CallOutOfDialog(d);
    Fresh(call);
    b.param1 = d;
    Host(202, b);
    // Closed: the number names nothing any more.
    named("aLines");
    Host(242, b);
    out += ";closed=" + Num(b.param2);
    return out;
}

// A dialog of two array lists in one object group: the form
// "KqtDialogLinked" of this plug-in's resource file shows aLinkA (a1 to
// a10, with the scroll bar) beside aLinkB (b1 to b10). Passes run until OK
// ends one or the dialog finishes; the names of the objects that ended the
// passes, in order.
std::string DialogLinked()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    Host(200, b);
    const int32_t preset = b.param1;
    for (const char* list : {"aLinkA", "aLinkB"}) {
        Fresh(call);
        b.param1 = preset;
        SetCString(b.shortText, list);
        Host(228, b);
        for (int i = 1; i <= 10; ++i) {
            Fresh(call);
            b.param1 = preset;
            SetCString(b.shortText, list);
            b.param2 = -1;
            const std::string word = std::string(1, list[5] == 'A' ? 'a' : 'b') + std::to_string(i);
            SetPascal(b.name, word.c_str());
            Host(229, b);
        }
    }
    Fresh(call);
    b.wordValue = 1;
    b.param2 = preset;
    SetPascal(b.name, "KqtDialogLinked");
    Host(201, b);
    const int32_t dialog = b.param1;
    if (dialog == 0) {
        Fresh(call);
        b.param1 = preset;
        Host(202, b);
        return "not opened";
    }
    std::string passes;
    for (int32_t pass = 0; pass < 1000; ++pass) {
        Fresh(call);
        b.param1 = dialog;
        Host(203, b);
        const std::string name = reinterpret_cast<const char*>(b.shortText);
        passes += (passes.empty() ? "" : ",") + (name.empty() ? std::string("finished") : name);
        if (name == "bOK" || b.switch2 != 0)
            break;
    }
    Fresh(call);
    b.param1 = dialog;
    Host(202, b);
    return passes;
}

// The plug-in numbers the area of the choices dialog saw (23) while the
// dialog ran rounds without an event routine: none but 0 is right.
std::set<int32_t> sChoicesAreaSaw;
bool sChoicesInRound = false;

void DialogChoicesArea(DialogAreaRecord*, const unsigned char*, const PlugInAreaParams*, AreaEventRecord* event)
{
    if (event == nullptr || !sChoicesInRound)
        return;   // outside the rounds this plug-in's call is the current one
    Call call;
    HostParamBlock& b = Fresh(call);
    Host(23, b);
    sChoicesAreaSaw.insert(b.param1);
}

// The form "KqtDialogChoices" of this plug-in's resource file: a check box
// (vCheck), two radio buttons (rA1 on, rA2), entries for a long integer
// (vNum, 5), a real (vReal, 1.5), a text (vText) and a date (vDate,
// 1/1/2000), a button that ends a
// pass (bApply) and OK. The passes in order; what the variables held when
// bApply ended a pass, and when the dialog finished.
std::string DialogChoices()
{
    Call call;
    HostParamBlock& b = Fresh(call);
    Host(200, b);
    const int32_t preset = b.param1;
    const auto set = [&](int32_t dialog, int32_t selector, const char* variable, int32_t value, double real) {
        Fresh(call);
        b.param1 = dialog;
        SetCString(b.shortText, variable);
        b.longValue = value;
        b.realValue = real;
        Host(selector, b);
    };
    set(preset, 208, "vCheck", 0, 0);
    set(preset, 208, "rA1", 1, 0);
    set(preset, 208, "rA2", 0, 0);
    set(preset, 208, "vNum", 5, 0);
    set(preset, 210, "vReal", 0, 1.5);
    Fresh(call);
    b.param1 = preset;
    SetCString(b.shortText, "vText");
    SetPascal(b.name, "");
    Host(212, b);
    Fresh(call);
    b.param1 = preset;
    SetCString(b.shortText, "vDate");
    b.dateValue[0] = 1;
    b.dateValue[1] = 1;
    b.dateValue[2] = 2000;
    Host(230, b);
    // The tables' hierarchical list in a variable: its rows, the second
    // chosen, then none once the list is gone.
    const auto listCall = [&](int32_t selector, int32_t value) {
        Fresh(call);
        b.param1 = preset;
        SetCString(b.shortText, "hTables");
        b.param2 = value;
        Host(selector, b);
        return b.param2;
    };
    (void)listCall(235, 0);
    const int32_t rows = listCall(517, 0);
    (void)listCall(529, 2);
    const std::string list = std::string(rows > 1 ? "rows" : "no rows") + "," + Num(listCall(528, 0));
    (void)listCall(236, 0);
    const std::string gone = Num(listCall(517, 0)) + "," + Num(listCall(528, 0));
    sChoicesAreaSaw.clear();
    Fresh(call);
    b.param1 = preset;
    SetCString(b.shortText, "vArea");
    b.pointer = reinterpret_cast<void*>(&DialogChoicesArea);
    Host(221, b);
    Fresh(call);
    b.wordValue = 1;
    b.param2 = preset;
    SetPascal(b.name, "KqtDialogChoices");
    Host(201, b);
    const int32_t dialog = b.param1;
    if (dialog == 0) {
        Fresh(call);
        b.param1 = preset;
        Host(202, b);
        return "not opened";
    }
    // The rectangle of the object that shows vNum, found by its variable.
    struct { int16_t top, left, bottom, right; } bounds{};
    Fresh(call);
    b.param1 = dialog;
    SetCString(b.shortText, "vNum");
    b.pointer = &bounds;
    Host(222, b);
    const std::string rect = Num(bounds.top) + " " + Num(bounds.left) + " " + Num(bounds.bottom) + " " + Num(bounds.right);
    const auto values = [&]() {
        std::string out;
        for (const char* v : {"vCheck", "rA1", "rA2", "vNum"}) {
            Fresh(call);
            b.param1 = dialog;
            SetCString(b.shortText, v);
            Host(207, b);
            out += Num(b.longValue) + " ";
        }
        Fresh(call);
        b.param1 = dialog;
        SetCString(b.shortText, "vReal");
        Host(209, b);
        out += Num(int64_t(b.realValue * 10)) + " ";
        Fresh(call);
        b.param1 = dialog;
        SetCString(b.shortText, "vDate");
        Host(231, b);
        out += Num(b.dateValue[0]) + "/" + Num(b.dateValue[1]) + "/" + Num(b.dateValue[2]) + " ";
        Fresh(call);
        b.param1 = dialog;
        SetCString(b.shortText, "vText");
        Host(211, b);
        return out + Pascal(b.name);
    };
    std::string passes;
    std::string applied;
    bool accepted = false;
    for (int32_t pass = 0; pass < 1000; ++pass) {
        Fresh(call);
        b.param1 = dialog;
        sChoicesInRound = true;
        Host(203, b);
        sChoicesInRound = false;
        const std::string name = reinterpret_cast<const char*>(b.shortText);
        const bool finished = b.switch2 != 0;
        accepted = b.switch1 != 0;
        passes += (passes.empty() ? "" : ",") + (name.empty() ? std::string("-") : name);
        if (name == "bApply" && !finished)
            applied = values();
        if (finished)
            break;
    }
    const std::string last = values();
    Fresh(call);
    b.param1 = dialog;
    Host(202, b);
    return passes + ";apply=" + applied + ";end=" + last + (accepted ? ";accepted" : ";cancelled") + ";list=" + list
        + ";gone=" + gone + ";rect=" + rect + ";area saw " + (sChoicesAreaSaw.empty() ? std::string("nothing") : [] {
              std::string seen;
              for (const int32_t id : sChoicesAreaSaw)
                  seen += (seen.empty() ? "" : ",") + Num(id);
              return seen;
          }());
}

// --- the web server's reply filter ---

// The filter logs the first line of each request of a session it is shown
// and each release ("released N") to "kq-web-filter" in the temporary
// folder; a reply that holds "KqFilterMe" goes out with "KqFiltered" in
// its place (as long, so the reply's length stays right).
std::string sWebFilterLog;
int32_t sWebFilterReleases = 0;

void WriteWebFilterLog()
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder != nullptr && *folder != 0 ? folder : "/tmp";
    if (path.back() != '/')
        path += '/';
    path += "kq-web-filter";
    if (FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs(sWebFilterLog.c_str(), file);
        std::fclose(file);
    }
}

void WebFilterRequest(const char* bytes, int32_t count)
{
    const std::string request(bytes, size_t(count));
    sWebFilterLog += "request " + request.substr(0, request.find("\r\n")) + "\n";
    WriteWebFilterLog();
}

void WebFilterReply(const char* bytes, int32_t count, char** newBytes, int32_t* newCount)
{
    std::string reply(bytes, size_t(count));
    const size_t at = reply.find("KqFilterMe");
    if (at == std::string::npos)
        return;
    reply.replace(at, 10, "KqFiltered");
    char* copy = static_cast<char*>(std::malloc(reply.size()));
    if (copy == nullptr)
        return;
    std::memcpy(copy, reply.data(), reply.size());
    *newBytes = copy;
    *newCount = int32_t(reply.size());
}

void WebFilterRelease(char* bytes, int32_t count)
{
    sWebFilterLog += "released " + Num(count) + "\n";
    ++sWebFilterReleases;
    std::free(bytes);
    WriteWebFilterLog();
}

// --- the web server's connection provider ---

// With KQ_TEST_WEB_PROVIDER set, the plug-in gives the web server its
// connections from a listening socket of its own on a port of the
// loopback the system chooses, written to "kq-web-provider-port" in the
// temporary folder; "kq-web-provider" there logs each connection given
// ("accept"), closed ("close") and the no-context notices ("nocontext N").
int sProviderSocket = -1;
std::string sProviderLog;

std::string TemporaryPath(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder != nullptr && *folder != 0 ? folder : "/tmp";
    if (path.back() != '/')
        path += '/';
    return path + name;
}

void ProviderLog(const std::string& line)
{
    sProviderLog += line + "\n";
    if (FILE* file = std::fopen(TemporaryPath("kq-web-provider").c_str(), "w")) {
        std::fputs(sProviderLog.c_str(), file);
        std::fclose(file);
    }
}

void ProviderAccept(int32_t* status, intptr_t* connection)
{
    *connection = 0;
    const int fd = accept4(sProviderSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
        *connection = intptr_t(fd) + 1;
        ProviderLog("accept");
    }
    *status = 0;
}

void ProviderClose(intptr_t connection, int32_t* status)
{
    ::close(int(connection - 1));
    ProviderLog("close");
    *status = 0;
}

void ProviderReceive(intptr_t connection, char* buffer, int32_t* count, int32_t* status)
{
    const ssize_t n = recv(int(connection - 1), buffer, size_t(*count), 0);
    if (n > 0) {
        *count = int32_t(n);
        *status = 0;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        *count = 0;
        *status = 0;
    } else {
        *count = 0;
        *status = -1;
    }
}

void ProviderSend(intptr_t connection, const char* bytes, int32_t count, int32_t* status)
{
    int32_t sent = 0;
    while (sent < count) {
        const ssize_t n = ::send(int(connection - 1), bytes + sent, size_t(count - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += int32_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd out{int(connection - 1), POLLOUT, 0};
            if (poll(&out, 1, 10000) > 0)
                continue;
        }
        *status = -1;
        return;
    }
    *status = 0;
}

void ProviderIdle() {}

void ProviderNoContext(int16_t code)
{
    ProviderLog("nocontext " + Num(code));
}

void InstallWebProvider()
{
    if (std::getenv("KQ_TEST_WEB_PROVIDER") == nullptr || sProviderSocket >= 0)
        return;
    sProviderSocket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (sProviderSocket < 0 || bind(sProviderSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(sProviderSocket, 64) != 0
        || getsockname(sProviderSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    static const PluginWebConnectionProvider kProvider = {&ProviderAccept, &ProviderClose, &ProviderReceive,
        &ProviderSend, &ProviderIdle, &ProviderNoContext};
    Call call;
    HostParamBlock& b = Fresh(call);
    b.pointer = const_cast<PluginWebConnectionProvider*>(&kProvider);
    Host(170, b);
    if (FILE* file = std::fopen(TemporaryPath("kq-web-provider-port").c_str(), "w")) {
        std::fprintf(file, "%d %d\n", int(ntohs(address.sin_port)), int(b.error));
        std::fclose(file);
    }
}

// Installs the filter (host selector 171); the host's answer.
int32_t WebFilter()
{
    static const PluginWebReplyFilter kFilter = {&WebFilterRequest, &WebFilterReply, &WebFilterRelease, 0, 0, 0};
    Call call;
    HostParamBlock& b = Fresh(call);
    b.pointer = const_cast<PluginWebReplyFilter*>(&kFilter);
    Host(171, b);
    return b.error;
}

// A text argument: its handle and its length.
std::string TextArgument(void* argument)
{
    struct Text {
        char** handle;
        int32_t length;
    };
    const auto* text = static_cast<const Text*>(argument);
    if (text == nullptr || text->handle == nullptr || *text->handle == nullptr || text->length <= 0)
        return {};
    return std::string(*text->handle, size_t(text->length));
}

constexpr int32_t kGridwellData = 0x4B475744;   // 'KGWD'

// The Gridwell plug-in's text for its area (entry selector 2000): written
// to the temporary folder's "kq-gridwell.slk", the area's private data
// and the length told on the output.
void ShowGridwellText(const PluginGridwellText* block)
{
    if (block == nullptr || block->text == nullptr || *block->text == nullptr)
        return;
    if (FILE* file = std::fopen(TemporaryPath("kq-gridwell.slk").c_str(), "wb")) {
        std::fwrite(*block->text, 1, size_t(block->length), file);
        std::fclose(file);
    }
    std::printf("kqtgridwell: %s %d\n", block->areaPrivateData == kGridwellData ? "area" : "no area",
        int(block->length));
    std::fflush(stdout);
}

// KqtSylk(document; out): the report document in the file `document` (a
// quick report's document bytes) loaded into an area block of [Orders]
// (host selector 520), run over the table's selection into its SYLK text
// (522), the text written to the file `out`, the block and the handles
// given back. Answers the text's length, or minus the first error.
int32_t SylkOfReport(const std::string& documentPath, const std::string& outPath)
{
    std::string bytes;
    if (FILE* file = std::fopen(documentPath.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    if (bytes.empty())
        return -43;
    Call call;
    HostParamBlock& b = Fresh(call);
    b.param1 = 1;   // a new handle of the document's size
    b.param2 = int32_t(bytes.size());
    Host(434, b);
    void* document = b.pointer;
    if (document == nullptr)
        return -108;
    std::memcpy(*static_cast<char**>(document), bytes.data(), bytes.size());
    Fresh(call);
    b.pointer = document;
    b.param1 = int32_t(bytes.size());
    b.table = 3;
    Host(520, b);
    void* area = b.pointer;
    int32_t answer = b.error != 0 ? -std::abs(b.error) : 0;
    Fresh(call);
    b.param1 = 2;
    b.pointer = document;
    Host(434, b);
    if (answer != 0)
        return answer;
    Fresh(call);
    b.pointer = area;
    b.table = 3;
    Host(522, b);
    if (b.error != 0 || b.param1 != 1 || b.dataHandle == nullptr) {
        answer = b.error != 0 ? -std::abs(b.error) : -1;
    } else {
        const std::string text(*b.dataHandle, size_t(b.dataLength));
        if (FILE* file = std::fopen(outPath.c_str(), "wb")) {
            answer = std::fwrite(text.data(), 1, text.size(), file) == text.size() ? int32_t(text.size()) : -36;
            std::fclose(file);
        } else {
            answer = -43;
        }
        void* result = b.dataHandle;
        Fresh(call);
        b.param1 = 2;
        b.pointer = result;
        Host(434, b);
    }
    Fresh(call);
    b.pointer = area;
    Host(521, b);
    return answer;
}

void Tour(int32_t selector, PluginCommandParameters* call)
{
    switch (selector) {
    case kModelessOpen: {
        const int32_t dialog = ModelessOpen();
        if (call->result != nullptr)
            std::memcpy(call->result, &dialog, sizeof dialog);
        break;
    }
    case kModelessPoll: ReturnText(call->result, ModelessPoll()); break;
    case kDialogArrays: ReturnText(call->result, DialogArrays()); break;
    case kModalAsk: ReturnText(call->result, ModalAsk()); break;
    case kDialogDrag: ReturnText(call->result, DialogDrag()); break;
    case kDialogLinked: ReturnText(call->result, DialogLinked()); break;
    case kDialogChoices: ReturnText(call->result, DialogChoices()); break;
    case kRecords: ReturnText(call->result, Records()); break;
    case kStructure: ReturnText(call->result, Structure()); break;
    case kLanguage: ReturnText(call->result, Language()); break;
    case kProcesses: ReturnText(call->result, Processes()); break;
    case kDialogs: ReturnText(call->result, Dialogs()); break;
    case kResources: ReturnText(call->result, Resources()); break;
    case kPluginTable: ReturnText(call->result, PluginTable()); break;
    case kTextAndSemaphores: ReturnText(call->result, TextAndSemaphores()); break;
    case kUtilities: ReturnText(call->result, Utilities()); break;
    case kEntryRules: ReturnText(call->result, EntryRules()); break;
    case kSets: ReturnText(call->result, Sets()); break;
    case kCode: ReturnText(call->result, Code()); break;
    case kWebFilter: {
        const int32_t answer = WebFilter();
        if (call->result != nullptr)
            std::memcpy(call->result, &answer, sizeof answer);
        break;
    }
    case kGridwellArea: {
        // The Gridwell area of a report's window: it takes the window
        // (private data of its own) and lets it close.
        if (call->count == 4 && static_cast<const int16_t*>(call->arguments[0])[0] == 16)
            *static_cast<int32_t*>(call->arguments[3]) = kGridwellData;
        break;
    }
    case kSylk: {
        const int32_t answer = call->count == 2
            ? SylkOfReport(TextArgument(call->arguments[0]), TextArgument(call->arguments[1]))
            : -50;
        if (call->result != nullptr)
            std::memcpy(call->result, &answer, sizeof answer);
        break;
    }
    case kAdd: {
        int32_t a = 0;
        int32_t c = 0;
        if (call->count == 2) {
            std::memcpy(&a, call->arguments[0], sizeof a);
            std::memcpy(&c, call->arguments[1], sizeof c);
        }
        const int32_t sum = a + c;
        if (call->result != nullptr)
            std::memcpy(call->result, &sum, sizeof sum);
        break;
    }
    default:
        break;
    }
}

} // namespace

// The parameters of command 1: what the plug-in saw.
struct TestPluginReport {
    int32_t selector;
    int32_t initCalls;
    int32_t commandCalls;
    int32_t hostSet;
    void* dataWord;
};

extern "C" __attribute__((visibility("default"))) void VexoPack(int32_t selector, void* parameters,
    void** dataWord)
{
    if (selector == kPluginSelectorInit) {
        auto* init = static_cast<PluginInitRecord*>(parameters);
        ++sData.initCalls;
        sData.host = init->hostEntry;
        init->pluginVersion = (init->constantA == kPluginInitConstantA && init->constantB == kPluginInitConstantB)
            ? 0x650
            : 0;
        *dataWord = &sData;
        InstallWebProvider();
        return;
    }
    if (selector == kPluginSelectorDeinit) {
        *dataWord = nullptr;
        // Tests that watch the order of the closing calls name a log: each
        // copy of the plug-in writes its file's name there.
        if (const char* log = std::getenv("KQ_TEST_PLUGIN_LOG")) {
            Dl_info info{};
            if (dladdr(reinterpret_cast<void*>(&VexoPack), &info) != 0 && info.dli_fname != nullptr) {
                if (FILE* file = std::fopen(log, "a")) {
                    std::fprintf(file, "%s\n", info.dli_fname);
                    std::fclose(file);
                }
            }
        }
        return;
    }
    if (selector == kGridwellSelectorShowText) {
        ShowGridwellText(static_cast<const PluginGridwellText*>(parameters));
        return;
    }
    ++sData.commandCalls;
    if (selector != kReport) {
        if (parameters != nullptr && sData.host != nullptr
            && ServeAreaCommand(selector, static_cast<PluginCommandParameters*>(parameters), sData.host))
            return;
        if (parameters != nullptr && sData.host != nullptr)
            Tour(selector, static_cast<PluginCommandParameters*>(parameters));
        return;
    }
    if (parameters != nullptr) {
        auto* report = static_cast<TestPluginReport*>(parameters);
        report->selector = selector;
        report->initCalls = sData.initCalls;
        report->commandCalls = sData.commandCalls;
        report->hostSet = sData.host != nullptr ? 1 : 0;
        report->dataWord = *dataWord;
    }
}

// Resources of this plug-in are stored as the host reads them.
extern "C" __attribute__((visibility("default"))) bool SwapRsrcProc(int32_t, uint32_t, uint32_t, void*)
{
    return false;
}
