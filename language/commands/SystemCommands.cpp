// The system, time, font and text conversion commands.
#include "language/commands/SystemCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/NumericFunctions.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageVocabulary.h"

#include "db/session/DatabaseOpening.h"
#include "net/RequestChannel.h"
#include "protocol/SharedRequestCodes.h"

#include "framework/core/VIntlMgr.h"
#include "framework/core/VString.h"
#include "framework/util/ValueCell.h"
#include "platform/native/NativeEventLog.h"
#include "platform/native/NativeHostInfo.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// These numbers bind to handlers only in the table in RegisterSystemCommands, so a new command
// needs a constant here, a handler and a row there.
constexpr int16_t kCommandTickCount = 458;
constexpr int16_t kCommandMilliseconds = 459;
constexpr int16_t kCommandFontList = 460;
constexpr int16_t kCommandFontNumber = 461;
constexpr int16_t kCommandFontName = 462;
constexpr int16_t kCommandMacToWindowsText = 463;
constexpr int16_t kCommandWindowsToMacText = 464;
constexpr int16_t kCommandInterfaceLook = 470;
constexpr int16_t kCommandSystemAttribute = 488;
constexpr int16_t kCommandStructureFileName = 489;
constexpr int16_t kCommandDataFileName = 490;
constexpr int16_t kCommandProgramFilePath = 491;
constexpr int16_t kCommandIsCompiledMode = 492;
constexpr int16_t kCommandProgramVersion = 493;
constexpr int16_t kCommandProgramKind = 494;
constexpr int16_t kCommandPlatformInfo = 365;
constexpr int16_t kCommandLogEvent = 667;
constexpr int16_t kCommandMacToIsoText = 519;
constexpr int16_t kCommandIsoToMacText = 520;
constexpr int16_t kCommandDataSegmentList = 527;
constexpr int16_t kCommandCommandName = 538;
constexpr int16_t kCommandSquareRoot = 539;
constexpr int16_t kCommandLogFileName = 928;

// The longest text a Text value holds here.
constexpr int32_t kMaxText = 32000;
// What the Windows form of a text may grow to (every byte an ellipsis).
constexpr int32_t kWindowsWorkSize = 3 * kMaxText;
// The program kind this client answers.
constexpr int32_t kProgramKindClient = 4;
// A capability selector is four characters.
constexpr int32_t kSelectorLength = 4;
// The result of CmdSystemAttribute for a selector of fewer than four characters, given without
// asking TbGestalt.
constexpr int32_t kShortSelector = -1;
// Kept apart from the table lookup in both conversions that start from Mac text: MacToWindowsText
// writes three full stops for it, and IsoTable takes it as Windows byte 0x85.
constexpr uint8_t kMacEllipsis = 0xC9;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint32_t kIsoTableType = 0x49534F20u;   // 'ISO '
constexpr uint32_t kStringListType = 0x53545223u;   // 'STR#'
// These two values are both the resource id that IsoTable looks up and the direction it fills when
// it has to make the table itself.
constexpr int16_t kIsoToIsoTable = 0;
constexpr int16_t kIsoFromIsoTable = 1;
constexpr int32_t kByteTableSize = 256;
constexpr uint8_t kFirstLatinOneHigh = 0xA0;
// The most a Pascal length byte can count. CmdDataSegmentList relies on this cut when it copies a
// server name into a 256-byte buffer.
constexpr int32_t kNameLimit = 255;
constexpr int32_t kHexDigitsShort = 4;
constexpr int32_t kHexDigitsLong = 8;

// The Windows byte of each Mac byte from 0x80 (0xC9 never goes through it).
constexpr std::array<uint8_t, 128> kMacToWindows = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0xA4, 0xC6, 0xD8,
    0x81, 0xB1, 0x8D, 0x8E, 0xA5, 0xB5, 0x8F, 0x90, 0xDE, 0xFE, 0x9D, 0xAA, 0xBA, 0xA6, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0xB2, 0x83, 0xB3, 0xFD, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0xBE, 0xFF, 0x9F, 0xBD, 0x80, 0x8B, 0x9B, 0x8A, 0x9A,
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0xAD, 0xD2, 0xDA, 0xDB, 0xD9, 0xD0, 0x88, 0x98, 0xAF, 0xBC, 0xDD, 0xD7, 0xB8, 0x9E, 0xF0, 0xB9,
};

// The Mac byte of each Windows byte from 0x80: the inverse of the table.
std::array<uint8_t, 128> WindowsToMacTable()
{
    // Inverts by position: the Windows byte less 0x80 is the slot, the Mac byte the content. This
    // needs every entry of kMacToWindows to be 0x80 or above and to occur once; a lower value
    // would index outside the array, and a repeated one would leave another slot at 0.
    std::array<uint8_t, 128> table{};
    for (int32_t mac = 0; mac < 128; ++mac)
        table[size_t(kMacToWindows[size_t(mac)] - 0x80)] = uint8_t(0x80 + mac);
    return table;
}

// --- arguments and results ---

void SetResultBytes(CommandFrame* frame, const uint8_t* bytes, int32_t length)
{
    // A length of 0 still asks for a handle, so an empty text is passed on as an empty handle,
    // while a failed allocation passes a null one.
    OwnedHandle text(TbNewHandle(length));
    if (!text) {
        SetResultTextHandle(frame, nullptr);
        return;
    }
    // The bytes may be a null pointer when they come from an empty vector, so nothing is copied
    // for length 0.
    if (length > 0)
        std::memcpy(*text.Get(), bytes, size_t(length));
    SetResultTextHandle(frame, text.Get());
}

// The bytes of text argument n, at most kMaxText of them.
std::vector<uint8_t> ArgTextBytes(const CommandFrame* frame, int16_t n)
{
    // An argument without a handle reads as an empty text. The bytes are copied into a vector,
    // which lets the conversion handlers change them in place without touching the handle.
    OwnedHandle text(GetArgTextHandle(frame, n));
    std::vector<uint8_t> bytes;
    if (!text)
        return bytes;
    int32_t length = TbGetHandleSize(text.Get());
    // This cut is also what bounds the work buffer of CmdMacToWindowsText, which is sized for
    // kMaxText source bytes.
    if (length > kMaxText)
        length = kMaxText;
    bytes.assign(reinterpret_cast<const uint8_t*>(*text.Get()),
        reinterpret_cast<const uint8_t*>(*text.Get()) + length);
    return bytes;
}

// The reply of a name request with no payload: its bytes, cut to 255;
// false without a reply.
bool AskServerName(int16_t request, std::string* name)
{
    // The name is cleared before the reply is checked, so callers that ignore the returned value
    // still get an empty name on failure. An empty reply that has bytes to point at counts as
    // success, which is why CmdLogFileName tests for an empty name as well.
    RequestResult result = SendServerRequest(request, EmptyRequest{});
    name->clear();
    if (!result.Succeeded() || result.Reply() == nullptr)
        return false;
    const int32_t size = TbGetHandleSize(result.Reply());
    const uint8_t* bytes = result.ReplyBytes(size);
    if (bytes == nullptr)
        return false;
    // A reply of 300 bytes gives its first 255; a shorter one is taken whole.
    name->assign(reinterpret_cast<const char*>(bytes), size_t(size > kNameLimit ? kNameLimit : size));
    return true;
}

// --- counters ---

void CmdTickCount(CommandFrame* frame)
{
    SetResultLong(frame, int32_t(TbTickCount()));
}

// Reads the monotonic clock, so setting the system's date or time does not make the count jump.
// Only differences between two readings mean anything, not the value itself.
void CmdMilliseconds(CommandFrame* frame)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds and the nanosecond remainder are joined in 64 bits: 5 s and 250,000,000 ns
    // give 5250. The result keeps the low 32 bits, so it turns negative after 2^31 ms (about 24.8
    // days) and starts over after 2^32 ms (about 49.7 days).
    const uint64_t milliseconds = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    SetResultLong(frame, int32_t(uint32_t(milliseconds)));
}

// --- fonts ---

// The toolbox's font families in its own order: the same names a menu of
// the font resources would list, without making and disposing one.
void CmdFontList(CommandFrame* frame)
{
    // The array argument is prepared for the number of fonts first, the names then go into the
    // scratch array, and one store at the end moves them to the variable. An error raised while
    // preparing ends the command before any name is written.
    const std::vector<int16_t> numbers = TbFontFamilyNumbers();
    PrepareStringArrayArg(frame, 1, int32_t(numbers.size()));
    if (LastLanguageError != 0)
        return;
    for (size_t i = 0; i < numbers.size(); ++i) {
        unsigned char name[256];
        TbGetFontName(numbers[i], name);
        // Language arrays count from 1, so the font at index 0 goes to element 1.
        SetScratchArrayString(int32_t(i + 1), name);
    }
    StoreScratchArrayToVarArg(frame, 1);
}

void CmdFontNumber(CommandFrame* frame)
{
    unsigned char name[256];
    GetArgPString(frame, 1, name);
    // The system font is the answer whenever TbGetFontNumber leaves the number as it was.
    int16_t number = kTbSystemFontNumber;
    TbGetFontNumber(name, &number);
    SetResultLong(frame, number);
}

void CmdFontName(CommandFrame* frame)
{
    unsigned char name[256];
    TbGetFontName(int16_t(GetArgLong(frame, 1)), name);
    SetResultString(frame, name);
}

// --- character sets ---

void CmdMacToWindowsText(CommandFrame* frame)
{
    const std::vector<uint8_t> text = ArgTextBytes(frame, 1);
    // One source byte becomes at most three, and ArgTextBytes returns at most 32000, so 96000
    // bytes hold any result. The cut comes after the conversion: 20000 ellipses grow to 60000
    // bytes, of which 32000 are returned.
    std::vector<uint8_t> work(static_cast<size_t>(kWindowsWorkSize), 0);
    int32_t length = MacToWindowsText(text.data(), work.data(), int32_t(text.size()));
    if (length > kMaxText)
        length = kMaxText;
    SetResultBytes(frame, work.data(), length);
}

void CmdWindowsToMacText(CommandFrame* frame)
{
    std::vector<uint8_t> text = ArgTextBytes(frame, 1);
    // Source and destination can be the same buffer because each byte read writes at most one
    // byte, so writing never overtakes reading. The result may be shorter than the argument, hence
    // the returned length.
    const int32_t length = WindowsToMacText(text.data(), text.data(), int32_t(text.size()));
    SetResultBytes(frame, text.data(), length);
}

void CmdMacToIsoText(CommandFrame* frame)
{
    std::vector<uint8_t> text = ArgTextBytes(frame, 1);
    // The mapping is byte for byte, so the length of the argument is also the length of the
    // result.
    MacToIsoText(text.data(), int32_t(text.size()));
    SetResultBytes(frame, text.data(), int32_t(text.size()));
}

void CmdIsoToMacText(CommandFrame* frame)
{
    std::vector<uint8_t> text = ArgTextBytes(frame, 1);
    IsoToMacText(text.data(), int32_t(text.size()));
    SetResultBytes(frame, text.data(), int32_t(text.size()));
}

// --- the language and the program ---

void CmdCommandName(CommandFrame* frame)
{
    // OK starts at 0 and becomes 1 only once a name has been read; on every other path the result
    // is an empty string.
    SetOKStatus(0);
    const int32_t n = GetArgLong(frame, 1);
    unsigned char name[256] = {0};
    Handle list = TbGetResource(kStringListType, kCommandNameList);
    // The list begins with a two-byte count, so a shorter resource is not read at all.
    if (list != nullptr && *list != nullptr && TbGetHandleSize(list) >= 2) {
        int16_t count = 0;
        std::memcpy(&count, *list, sizeof count);
        // The range is tested on the full 32-bit number before it is narrowed to 16 bits.
        // Otherwise 65537 would wrap to 1 and return the first name.
        if (n >= 1 && n <= count) {
            TbGetIndString(name, kCommandNameList, int16_t(n));
            SetOKStatus(1);
        }
    }
    SetResultString(frame, name);
}

void CmdSquareRoot(CommandFrame* frame)
{
    // Without a result cell there is nowhere to put the value, and the argument is not read.
    if (frame->result == nullptr)
        return;
    ResetCell(frame->result);
    SetCellType(frame->result, kCellReal);
    // There is no range test and no language error here: 9 gives 3, and a negative finite number
    // gives NaN, as pow defines it.
    SetCellReal(frame->result, kCellValueOffset, std::pow(ArgReal(frame, 1), 0.5));
}

void CmdInterfaceLook(CommandFrame* frame)
{
    // The stored look is read as a signed byte. From 1 up it is returned one lower, so 2 gives 1;
    // 0 and negative values pass unchanged, so 0 and 1 both give 0.
    const auto look = int8_t(OpenDatabasePreferences().look);
    SetResultLong(frame, look >= 1 ? look - 1 : look);
}

void CmdSystemAttribute(CommandFrame* frame)
{
    unsigned char selector[256];
    GetArgPString(frame, 1, selector);
    // Byte 0 is the Pascal length. On this path the variable in argument 2 is left untouched.
    if (selector[0] < kSelectorLength) {
        SetResultLong(frame, kShortSelector);
        return;
    }
    // The first character goes into the highest byte, so "sysv" becomes 0x73797376. Characters
    // after the fourth are ignored.
    const uint32_t code = (uint32_t(selector[1]) << 24) | (uint32_t(selector[2]) << 16)
        | (uint32_t(selector[3]) << 8) | uint32_t(selector[4]);
    int32_t response = 0;
    const int16_t err = TbGestalt(code, &response);
    // The response is stored whether or not the call succeeded, and the command's result is the
    // error code. The response starts at 0, so that is what the variable gets if TbGestalt sets
    // nothing.
    SetVarArgLong(frame, 2, response);
    SetResultLong(frame, err);
}

void CmdStructureFileName(CommandFrame* frame)
{
    SetResultStringText(frame, OpenDatabaseName());
}

void CmdDataFileName(CommandFrame* frame)
{
    std::string name;
    int32_t segment = 1;
    (void)GetOptionalArgLong(frame, 1, &segment);   // no argument: the first segment
    // Only segment 1 is asked of the server; any other number returns an empty name without a
    // request.
    if (segment == 1)
        (void)AskServerName(req_dataname, &name);   // no reply: an empty name
    SetResultStringText(frame, name);
}

void CmdDataSegmentList(CommandFrame* frame)
{
    // The list has exactly one element, the same name CmdDataFileName gives for segment 1. Without
    // a reply the array still has its one element, an empty string.
    PrepareStringArrayArg(frame, 1, 1);
    if (LastLanguageError != 0)
        return;
    std::string name;
    (void)AskServerName(req_dataname, &name);   // no reply: an empty name
    unsigned char text[256];
    // The name is at most 255 bytes, as AskServerName cuts it, so the length fits its byte and the
    // text fits the buffer.
    text[0] = uint8_t(name.size());
    std::memcpy(text + 1, name.data(), name.size());
    SetScratchArrayString(1, text);
    StoreScratchArrayToVarArg(frame, 1);
}

void CmdLogFileName(CommandFrame* frame)
{
    SetOKStatus(0);
    std::string name;
    // OK becomes 1 only for a name that is not empty; a server that answers with an empty one
    // leaves it 0.
    if (AskServerName(req_logname, &name) && !name.empty())
        SetOKStatus(1);
    SetResultStringText(frame, name);
}

void CmdProgramFilePath(CommandFrame* frame)
{
    std::string path(4096, '\0');
    // readlink returns the length and writes no terminating zero, so the string is cut to that
    // length. A failure returns -1 and gives an empty path; a path over 4095 bytes is truncated.
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    path.resize(length > 0 ? size_t(length) : 0);
    SetResultStringText(frame, path);
}

void CmdIsCompiledMode(CommandFrame* frame)
{
    SetResultBooleanValue(frame, OpenDatabaseRunsCompiled());
}

void CmdProgramVersion(CommandFrame* frame)
{
    // The star is the only argument the command takes: given, the whole
    // value is shown.
    const bool whole = frame->argumentCount >= 1;
    // Without an argument only the low 16 bits are shown, in four digits; with one, all 32 bits in
    // eight. Leading zeros are kept in both forms.
    const int32_t digits = whole ? kHexDigitsLong : kHexDigitsShort;
    const uint32_t value = whole ? kClientVersionNumber : (kClientVersionNumber & 0xFFFFu);
    static const char kHex[] = "0123456789ABCDEF";
    unsigned char text[kHexDigitsLong + 1];
    text[0] = uint8_t(digits);
    // Writes the highest digit first. For the value 0x1234 and four digits, the shifts are 12, 8,
    // 4 and 0 and the text is "1234".
    for (int32_t i = 0; i < digits; ++i)
        text[1 + i] = uint8_t(kHex[(value >> (4 * (digits - 1 - i))) & 0xFu]);
    SetResultString(frame, text);
}

void CmdProgramKind(CommandFrame* frame)
{
    SetResultLong(frame, kProgramKindClient);
}

// The platform (3, the one the program's methods know it runs on), the
// system's version word, the processor type and the language of the
// current international manager, into the variables given.
void CmdPlatformInfo(CommandFrame* frame)
{
    constexpr int32_t kPlatformCode = 3;
    int32_t version = 0;
    (void)TbGestalt(0x73797376u, &version);   // 'sysv'
    int32_t language = 0;
    // The manager comes retained, so it must be released once its language is read. Without a
    // manager the language stays 0.
    if (VIntlMgr* intl = GetCurrentIntlMgrGlobal()) {   // retained for us
        language = intl->Dialect();
        intl->Release();
    }
    const int32_t values[] = {kPlatformCode, version, NativeProcessorType(), language};
    // Fills only as many variables as were given, four at most, and stops at the first store that
    // raises a language error. Arguments count from 1, the values from 0.
    for (int16_t n = 1; n <= frame->argumentCount && n <= 4 && LastLanguageError == 0; ++n)
        SetVarArgLong(frame, n, values[n - 1]);
}

// Message {; kind}: one event in the system's log under the program's
// name, a warning for kind 1, an error for kind 2, else information.
// Nothing is written before the program has opened its log.
void CmdLogEvent(CommandFrame* frame)
{
    int32_t kind = 0;
    (void)GetOptionalArgLong(frame, 2, &kind);   // absent: the default stays
    const uint32_t code = kind == 1 ? 0x80000006u : kind == 2 ? 0xC0000007u : 0x40000008u;
    // The system's log takes UTF-8, not the Windows set.
    // A log that cannot be written loses the event, as syslog does.
    (void)NativeEventLogWrite(code, MacTextToUtf8(ArgPStringText(frame, 1)));
}

// --- the ISO tables ---

// The 256-byte table 'ISO ' id from the resources, or the one made from the
// Mac set's Unicode values.
std::array<uint8_t, kByteTableSize> IsoTable(int16_t id)
{
    // A stored resource wins over the made table. One shorter than 256 bytes is ignored, since a
    // partial table would leave bytes without a mapping; from a longer one only the first 256
    // bytes are used.
    std::array<uint8_t, kByteTableSize> table{};
    Handle stored = TbGetResource(kIsoTableType, id);
    if (stored != nullptr && *stored != nullptr && TbGetHandleSize(stored) >= kByteTableSize) {
        std::memcpy(table.data(), *stored, table.size());
        return table;
    }
    // Latin-1 is the Windows set without its bytes 0x80 to 0x9F, which
    // hold no characters in Latin-1.
    for (int32_t i = 0; i < kByteTableSize; ++i)
        table[size_t(i)] = uint8_t(i < 0x80 ? i : '?');
    // Walks the upper Mac bytes and fills one direction only. Bytes below 0x80 already map to
    // themselves, and any upper byte not reached here keeps its question mark.
    for (int32_t mac = 0x80; mac < kByteTableSize; ++mac) {
        const uint8_t windows = mac == kMacEllipsis ? 0x85 : kMacToWindows[size_t(mac - 0x80)];
        // Drops characters that Latin-1 lacks. The ellipsis is one of them: its 0x85 is below
        // 0xA0, so a made table turns Mac byte 0xC9 into a question mark.
        if (windows < kFirstLatinOneHigh)
            continue;
        // Toward ISO the Mac byte is the index and the Windows byte the content; any other id
        // swaps the two, which gives the reverse table.
        if (id == kIsoToIsoTable)
            table[size_t(mac)] = windows;
        else
            table[size_t(windows)] = uint8_t(mac);
    }
    return table;
}

void MapBytes(uint8_t* text, int32_t length, int16_t table)
{
    // Leaves before the table is built, which also covers the null pointer an empty vector may
    // hand over.
    if (text == nullptr || length <= 0)
        return;
    // The table is looked up or made again on each call. It has an entry for every possible byte,
    // so the lookup below needs no range test.
    const std::array<uint8_t, kByteTableSize> map = IsoTable(table);
    for (int32_t i = 0; i < length; ++i)
        text[i] = map[text[i]];
}

} // namespace

// Returns the number of bytes written, which can reach three times the length; the destination
// must have room for that. The bytes 41 0D C9 become 41 0D 0A 2E 2E 2E, so 3 bytes give 6. A line
// feed in the source is copied like any other low byte.
int32_t MacToWindowsText(const uint8_t* source, uint8_t* destination, int32_t length)
{
    if (length <= 0)
        return 0;
    // Copied first, so that source and destination may be one buffer.
    const std::vector<uint8_t> text(source, source + length);
    int32_t out = 0;
    for (const uint8_t c : text) {
        if (c == kCarriageReturn) {
            destination[out++] = kCarriageReturn;
            destination[out++] = kLineFeed;
        } else if (c == kMacEllipsis) {
            destination[out++] = '.';
            destination[out++] = '.';
            destination[out++] = '.';
        } else {
            destination[out++] = c >= 0x80 ? kMacToWindows[size_t(c - 0x80)] : c;
        }
    }
    return out;
}

// Undoes the line ends of MacToWindowsText by dropping every line feed, whether or not a carriage
// return precedes it: 41 0D 0A 42 becomes 41 0D 42 and returns 3. Three full stops are not joined
// again, so an ellipsis does not survive a round trip. The destination needs no more room than the
// source.
int32_t WindowsToMacText(const uint8_t* source, uint8_t* destination, int32_t length)
{
    // Built on the first call and kept for all later ones.
    static const std::array<uint8_t, 128> kInverse = WindowsToMacTable();
    int32_t out = 0;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = source[i];
        if (c == kLineFeed)
            continue;
        destination[out++] = c >= 0x80 ? kInverse[size_t(c - 0x80)] : c;
    }
    return out;
}

// Works in place and keeps the length; line ends are not changed as they are for Windows text,
// unless a stored table maps them.
void MacToIsoText(uint8_t* text, int32_t length)
{
    MapBytes(text, length, kIsoToIsoTable);
}

void IsoToMacText(uint8_t* text, int32_t length)
{
    MapBytes(text, length, kIsoFromIsoTable);
}

// Must run before these commands can be dispatched. The handlers are local to this source, so this
// table is the one place that hands them out; the order of its rows follows no number.
void RegisterSystemCommands()
{
    const struct {
        int16_t command;
        CommandHandler handler;
    } handlers[] = {
        {kCommandTickCount, CmdTickCount},
        {kCommandMilliseconds, CmdMilliseconds},
        {kCommandFontList, CmdFontList},
        {kCommandFontNumber, CmdFontNumber},
        {kCommandFontName, CmdFontName},
        {kCommandMacToWindowsText, CmdMacToWindowsText},
        {kCommandWindowsToMacText, CmdWindowsToMacText},
        {kCommandInterfaceLook, CmdInterfaceLook},
        {kCommandSystemAttribute, CmdSystemAttribute},
        {kCommandStructureFileName, CmdStructureFileName},
        {kCommandDataFileName, CmdDataFileName},
        {kCommandProgramFilePath, CmdProgramFilePath},
        {kCommandIsCompiledMode, CmdIsCompiledMode},
        {kCommandProgramVersion, CmdProgramVersion},
        {kCommandProgramKind, CmdProgramKind},
        {kCommandPlatformInfo, CmdPlatformInfo},
        {kCommandLogEvent, CmdLogEvent},
        {kCommandMacToIsoText, CmdMacToIsoText},
        {kCommandIsoToMacText, CmdIsoToMacText},
        {kCommandDataSegmentList, CmdDataSegmentList},
        {kCommandCommandName, CmdCommandName},
        {kCommandSquareRoot, CmdSquareRoot},
        {kCommandLogFileName, CmdLogFileName},
    };
    for (const auto& entry : handlers)
        RegisterCommand(entry.command, entry.handler);
}
