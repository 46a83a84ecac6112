/*
 * Loads, checks and stores the values behind the preference pages, each kept as a resource named
 * by a four-character type and a numeric id. Settings read between OpenPrefsResFile and
 * ClosePrefsResFile depend on the preferences file being available, and the others are read and
 * written directly. Separate converters turn stored values into 1-based list positions and back,
 * so a list and its converters must agree on the fixed items at the top. Saving mostly just
 * stores, while Apply functions hand a value to the running program; the allow/deny list and the
 * keys do both in one call. LoadStoredSettingsAtOpening applies a small group of settings
 * together.
 */
#include "app/shell/PreferencePages.h"

#include "app/shell/ApplicationEnvironment.h"
#include "app/shell/Collation.h"
#include "app/shell/WindowServices.h"
#include "language/commands/DatabaseParameterCommands.h"
#include "db/session/DatabaseOpening.h"
#include "framework/files/CustomisationBlock.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ResourceHelpers.h"
#include "net/NetComponents.h"
#include "platform/native/NativeSocket.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTypes.h"
#include "process/ProcessScheduler.h"
#include "structure/SchedulerPresets.h"
#include "structure/UserTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

constexpr uint32_t kRightToLeftType = FourCC("RTOL");
constexpr uint32_t kPublishType = FourCC("PUBL");
constexpr uint32_t kPublicationNameType = FourCC("PBNM");
constexpr uint32_t kServerNameType = FourCC("SENM");
constexpr uint32_t kAllowDenyType = FourCC("ALDN");
constexpr uint32_t kReconnectType = FourCC("AUre");
constexpr uint32_t kSchedulerType = FourCC("schd");
// Upper limit that EncodeSchedulerRecord puts on the ticks between calls; larger values are
// lowered to it rather than refused.
constexpr int32_t kSchedulerTicksMax = 60;
constexpr int32_t kSliceMax = INT16_MAX;
constexpr uint32_t kShowWindowType = FourCC("SHCW");
constexpr uint32_t kPrintProgressOffType = FourCC("PRPG");
constexpr uint32_t kTimeoutType = FourCC("tim!");
constexpr int16_t kTimeoutId = 0;
// Shared by many settings, which are told apart by their type alone. A second value under the same
// type therefore needs an id of its own, as the memory and comparison values have.
constexpr int16_t kStructureValueId = -1;
constexpr int16_t kErrCannotRead = 100;
constexpr int32_t kSecondsPerMinute = 60;
constexpr uint32_t kKeysType = FourCC("KEYS");
constexpr int16_t kProgramKeysId = 1;
constexpr uint32_t kCompatibilityType = FourCC("DICS");
constexpr uint32_t kFourBytesType = FourCC("SHDT");
constexpr uint32_t kAsciiType = FourCC("ZRNT");
constexpr int16_t kClientValueId = 1;
constexpr uint32_t kMemoryType = FourCC("mem!");
// The memory values share one type, so these ids must stay distinct. Sizes are stored in bytes,
// although MemorySettings holds them in megabytes.
constexpr int16_t kMemoryCacheId = -2;
constexpr int16_t kMemoryMinimumId = -3;
constexpr int16_t kMemorySystemId = -5;
constexpr int16_t kMemoryPercentId = -6;
constexpr int16_t kMemoryFixedId = -7;
constexpr int16_t kMemoryAutomaticId = -8;
constexpr int32_t kMegabyte = 1 << 20;
constexpr uint32_t kFlushWindowType = FourCC("WFSH");
constexpr uint32_t kLockMemoryType = FourCC("LCKM");
constexpr uint32_t kTemporaryModeType = FourCC("tmpm");
constexpr uint32_t kTemporaryPathType = FourCC("tmpf");
constexpr uint32_t kComparisonType = FourCC("cmps");
constexpr int16_t kComparisonChoiceId = -2;
constexpr uint32_t kDefaultUserType = FourCC("dusr");
constexpr uint32_t kNetworkPortType = FourCC("SEpo");
constexpr uint32_t kSortOrderType = FourCC("KQTR");
constexpr uint32_t kLookType = FourCC("Look");
constexpr uint32_t kFormGenerationType = FourCC("afgn");
constexpr uint32_t kAutoCommentType = FourCC("TRHE");
constexpr uint32_t kFormulaEditorType = FourCC("FEc3");
constexpr uint32_t kDesignerFormulaType = FourCC("FEsu");
constexpr int16_t kStructureLookId = 128;
constexpr int16_t kWindowsLookId = 2;
constexpr int16_t kMacLookId = 3;
constexpr uint32_t kSortCodeType = FourCC("TRI2");
constexpr int16_t kClientSortCodeId = 3;
constexpr int16_t kStructureSortCodeId = -3;
constexpr const char* kSortOrderNone = "None";
constexpr uint32_t kFontType = FourCC("xfon");
constexpr int16_t kFontId = 0;
constexpr uint32_t kUserModeType = FourCC("umod");
constexpr int16_t kUserListStrings = 132;
constexpr int16_t kNoUserItem = 13;
constexpr const char* kNoUserFallback = "None";

// The first byte is the length and the text follows it, so the result may hold zero bytes and is
// at most 255 bytes long.
std::string TextOf(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

// Cuts the text silently to max and never beyond 255, the most a length byte can say. The buffer
// needs one byte more than the text kept, and what lies after the text is left as it was.
void ToPascal(const std::string& text, size_t max, unsigned char* out)
{
    const size_t length = std::min({text.size(), max, size_t(255)});
    out[0] = uint8_t(length);
    std::memcpy(out + 1, text.data(), length);
}

} // namespace

// --- right to left ---

int32_t ReadRightToLeftSetting()
{
    const int32_t stored = ReadResourceLong(kRightToLeftType, kStructureValueId, kRightToLeftOff);
    // A stored value outside the known range counts as off, so callers can use the result without
    // checking it again.
    return stored >= kRightToLeftOff && stored <= kRightToLeftOn ? stored : kRightToLeftOff;
}

bool WriteRightToLeftSetting(int32_t value)
{
    // Refused before anything is written, so the value stored earlier survives a bad one.
    if (value < kRightToLeftOff || value > kRightToLeftOn)
        return false;
    WriteResourceLong(kRightToLeftType, kStructureValueId, value);
    return true;
}

// Refreshes only the global. Windows already open are dealt with by the delegate's
// RightToLeftStored.
void ApplyRightToLeftSetting()
{
    RightToLeftSetting = ReadRightToLeftSetting();
}

// The delegate is a function-local static without state, created at the first call, so the
// reference stays good until the program ends and callers must not delete it.
DatabaseParameterDelegate& ShellDatabaseParameters()
{
    class Parameters final : public DatabaseParameterDelegate {
    public:
        void RightToLeftStored() override
        {
            // The global is refreshed first, so whatever runs while the windows are reapplied
            // already sees the new direction.
            ApplyRightToLeftSetting();
            (void)ReapplyWindowsRightToLeft();   // the state before is of no use here
        }
    };
    static Parameters parameters;
    return parameters;
}

// --- publication ---

bool ReadPublishFlag()
{
    // The fallback of 1 means that publishing counts as on until a 0 has been stored.
    return ReadResourceLong(kPublishType, kStructureValueId, 1) != 0;
}

// Reading can also write: when no name is stored, the default is stored and returned, so the next
// read finds it in the resource.
std::string ReadPublicationName()
{
    // Zeroed beforehand, so a read that leaves the buffer alone looks the same as an empty stored
    // name.
    unsigned char name[256] = {};
    ReadResourcePStr(kPublicationNameType, kStructureValueId, name);
    if (name[0] != 0)
        return TextOf(name);
    ToPascal(kPublicationNameDefault, 255, name);
    WriteResourcePStr(kPublicationNameType, kStructureValueId, name);
    return kPublicationNameDefault;
}

// Takes the last path component, cuts it at the first ".KQ" and limits its length.
// "/Data/Sales.kqb" gives "Sales", and a path ending in a slash gives an empty name.
std::string DefaultServerName(const std::string& structureName)
{
    std::string name = structureName;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // The part from ".KQ" on (in any case) goes.
    for (size_t at = 0; at + 3 <= name.size(); ++at) {
        // The loop's bound keeps two characters available after the one at this index, so both
        // look-aheads stay inside the name. Only the first match counts: "My.KQ.Old.kqb" becomes
        // "My".
        if (name[at] == '.' && (name[at + 1] == 'K' || name[at + 1] == 'k')
            && (name[at + 2] == 'Q' || name[at + 2] == 'q')) {
            name.erase(at);
            break;
        }
    }
    if (name.size() > size_t(kServerNameMax))
        name.resize(size_t(kServerNameMax));
    return name;
}

// A stored name wins over the structure's. Once the derived name has been stored by the first
// read, a later change of the structure's name no longer alters the result.
std::string ReadServerName(const std::string& structureName)
{
    unsigned char name[256] = {};
    ReadResourcePStr(kServerNameType, kStructureValueId, name);
    if (name[0] != 0)
        return TextOf(name).substr(0, size_t(kServerNameMax));
    const std::string fallback = DefaultServerName(structureName);
    // An empty derived name is not stored, so a later call with a usable structure name can still
    // supply one.
    if (!fallback.empty()) {
        ToPascal(fallback, size_t(kServerNameMax), name);
        WriteResourcePStr(kServerNameType, kStructureValueId, name);
    }
    return fallback;
}

void SavePublicationSettings(bool publish, const std::string& name, const std::string& serverName)
{
    WriteResourceLong(kPublishType, kStructureValueId, publish ? 1 : 0);
    unsigned char text[256] = {};
    ToPascal(name, 255, text);
    WriteResourcePStr(kPublicationNameType, kStructureValueId, text);
    // The buffer is reused without clearing. Bytes of a longer publication name may remain after
    // the server name, but the length byte marks where the text ends.
    ToPascal(serverName, size_t(kServerNameMax), text);
    WriteResourcePStr(kServerNameType, kStructureValueId, text);
}

// --- the allow/deny list ---

bool ParseAllowDenyList(const uint8_t* data, size_t size, std::vector<AllowDenyEntry>* entries)
{
    // Cleared before the checks, so a refused block leaves an empty list and not the caller's old
    // entries.
    entries->clear();
    // The block must be a whole number of records. An empty block is also reported as false,
    // though the resulting list is the same as for no entries.
    if (data == nullptr || size == 0 || size % size_t(kAllowDenyRecordSize) != 0)
        return false;
    for (size_t at = 0; at < size; at += size_t(kAllowDenyRecordSize)) {
        const uint8_t* record = data + at;
        AllowDenyEntry entry;
        // Byte 0 holds the sign, byte 2 the pattern's length, and the pattern starts at byte 3;
        // byte 1 is not looked at. A sign other than '+' reads as deny.
        entry.allow = record[0] == '+';
        // The length byte comes from storage, so it is capped to keep the pattern within the space
        // a record gives it.
        const size_t length = std::min<size_t>(record[2], size_t(kAllowDenyPatternMax));
        entry.pattern.assign(reinterpret_cast<const char*>(record + 3), length);
        entries->push_back(std::move(entry));
    }
    return true;
}

std::vector<uint8_t> BuildAllowDenyList(const std::vector<AllowDenyEntry>& entries)
{
    // Starting from zeros gives byte 1 and the space after a short pattern a fixed content, so
    // equal lists produce equal bytes.
    std::vector<uint8_t> bytes(entries.size() * size_t(kAllowDenyRecordSize), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* record = bytes.data() + i * size_t(kAllowDenyRecordSize);
        record[0] = entries[i].allow ? '+' : '-';
        // A longer pattern is cut here without notice; ParseAllowDenyText refuses such patterns
        // earlier, with a message.
        const size_t length = std::min<size_t>(entries[i].pattern.size(), size_t(kAllowDenyPatternMax));
        record[2] = uint8_t(length);
        std::memcpy(record + 3, entries[i].pattern.data(), length);
    }
    return bytes;
}

// Returns an error only when no copy of the resource can be had. A resource that is empty or of
// the wrong size gives 0 and an empty list.
int16_t ReadAllowDenyList(std::vector<AllowDenyEntry>* entries)
{
    entries->clear();
    Handle copy = nullptr;
    if (GetResourceCopy(kAllowDenyType, kStructureValueId, &copy, /*pseudo=*/true) != 0 || copy == nullptr)
        return kErrCannotRead;
    const int32_t size = *copy != nullptr ? TbGetHandleSize(copy) : 0;
    if (size > 0)
        (void)ParseAllowDenyList(reinterpret_cast<const uint8_t*>(*copy), size_t(size), entries);   // wrong size: empty
    // The copy belongs to this function. The entries hold their own strings by now, so nothing
    // points into it any more.
    TbDisposeHandle(copy);
    return 0;
}

// Writes the form that ParseAllowDenyText reads, for example "+abc, -def". A pattern containing a
// comma would not come back as one entry.
std::string AllowDenyText(const std::vector<AllowDenyEntry>& entries)
{
    std::string text;
    for (const AllowDenyEntry& entry : entries)
        text += (text.empty() ? "" : ", ") + std::string(entry.allow ? "+" : "-") + entry.pattern;
    return text;
}

// Splits at commas, trims spaces and demands a sign and a pattern in each item. On failure the
// list is emptied and the error names the item, so a half-read list never reaches the caller.
bool ParseAllowDenyText(const std::string& text, std::vector<AllowDenyEntry>* entries, std::string* error)
{
    entries->clear();
    size_t at = 0;
    // The equals sign lets a trailing comma yield one last, empty item. For "+a," the first item
    // ends at 2, the next starts at 3, which is the size, and the empty item found there is
    // refused.
    while (at <= text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(at, end - at);
        // Only spaces are trimmed, so a tab before the sign makes the item fail the sign test.
        const size_t first = item.find_first_not_of(' ');
        item = first == std::string::npos ? std::string() : item.substr(first, item.find_last_not_of(' ') - first + 1);
        at = end + 1;
        if (item.empty() && end == text.size() && entries->empty())
            return true;   // nothing typed: the empty list
        if (item.empty() || (item[0] != '+' && item[0] != '-')) {
            *error = "the allow/deny entry \"" + item + "\" does not start with + or -";
            entries->clear();
            return false;
        }
        const std::string pattern = item.substr(1);
        // A zero byte is refused because SaveAllowDenyList passes the patterns on as C strings,
        // which would end at it.
        if (pattern.empty() || int32_t(pattern.size()) > kAllowDenyPatternMax || pattern.find('\0') != std::string::npos) {
            *error = "the allow/deny pattern \"" + pattern + "\" is not 1 to " + std::to_string(kAllowDenyPatternMax)
                + " characters";
            entries->clear();
            return false;
        }
        entries->push_back({item[0] == '+', pattern});
    }
    return true;
}

// Stores the list, then gives the network layer the filter to use from now on. If storing fails,
// the error is returned and the filter in force stays unchanged.
int16_t SaveAllowDenyList(const std::vector<AllowDenyEntry>& entries)
{
    const std::vector<uint8_t> bytes = BuildAllowDenyList(entries);
    const int16_t err = WriteResourceData(kAllowDenyType, kStructureValueId, bytes.data(), int32_t(bytes.size()),
        /*pseudo=*/true);
    if (err != 0)
        return err;
    // Read back instead of taken from the argument, so the filter matches what was really stored,
    // including any pattern that was cut.
    std::vector<AllowDenyEntry> stored;
    (void)ReadAllowDenyList(&stored);   // an unreadable list filters nothing
    std::vector<std::string> texts;
    for (const AllowDenyEntry& entry : stored)
        texts.push_back(std::string(entry.allow ? "+" : "-") + entry.pattern);
    // Filled only after texts is complete: adding to texts may move its strings and leave earlier
    // pointers dangling. Both vectors have to last until the filter call returns.
    std::vector<const char*> patterns;
    for (const std::string& text : texts)
        patterns.push_back(text.c_str());
    (void)NetSetAddressFilter(patterns.data(), int32_t(patterns.size()));   // a component without a listener keeps none
    return 0;
}

// --- the client network port ---

int32_t ReadNetworkPort()
{
    // The stored number is returned as it is; the range is checked when it is written.
    return ReadResourceLong(kNetworkPortType, kStructureValueId, kDatabaseServerPortDefault);
}

bool WriteNetworkPort(int32_t port, std::string* error)
{
    // Port 0 is refused along with negative numbers and those above 16 bits, and the value stored
    // before is kept.
    if (port < 1 || port > UINT16_MAX) {
        *error = "the port " + std::to_string(port) + " is outside 1 to 65535";
        return false;
    }
    WriteResourceLong(kNetworkPortType, kStructureValueId, port);
    return true;
}

// --- the connection time-out ---

int32_t ReadConnectionTimeout()
{
    // The time-out lives in the preferences file. If that cannot be opened the default is
    // returned, and there is nothing to close.
    if (!OpenPrefsResFile(kPrefsReadWrite))
        return kConnectionTimeoutDefault;
    const int32_t minutes = ReadResourceLong(kTimeoutType, kTimeoutId, kConnectionTimeoutDefault);
    ClosePrefsResFile();
    // A negative stored value becomes 0, which agrees with the smallest value
    // WriteConnectionTimeout accepts.
    return std::max<int32_t>(minutes, 0);
}

bool WriteConnectionTimeout(int32_t minutes)
{
    // The sign is tested first, so a refused value never opens the file and this early return
    // needs no matching close.
    if (minutes < 0 || !OpenPrefsResFile(kPrefsReadWrite))
        return false;
    WriteResourceLong(kTimeoutType, kTimeoutId, minutes);
    ClosePrefsResFile();
    return true;
}

void ApplyConnectionTimeout(int32_t minutes)
{
    // Multiplied in 64 bits because the product can exceed 32. 35791394 minutes give 2147483640
    // seconds, which still fits; one minute more is held at INT32_MAX.
    const int64_t seconds = std::clamp<int64_t>(int64_t(minutes) * kSecondsPerMinute, 0, INT32_MAX);
    (void)NetSetConnectionTime(int32_t(seconds));   // a component without the option keeps its own
}

// --- the connection and the windows ---

bool ReadAutomaticReconnection()
{
    // A 32-bit value, as the database opening reads it.
    return ReadResourceLong(kReconnectType, kStructureValueId, 0) != 0;
}

void WriteAutomaticReconnection(bool on)
{
    // Stores the choice only; ApplyAutomaticReconnection has to be called as well for the network
    // layer to learn of it now.
    WriteResourceLong(kReconnectType, kStructureValueId, on ? 1 : 0);
}

void ApplyAutomaticReconnection(bool on)
{
    NetSetAutoReconnect(on);
}

bool ReadShowApplicationWindow()
{
    // With nothing stored the window counts as shown.
    return ReadResourceByte(kShowWindowType, kStructureValueId, 1) != 0;
}

bool ReadPrintProgressShown()
{
    // The stored byte says the progress is not shown.
    return ReadResourceByte(kPrintProgressOffType, kStructureValueId, 0) == 0;
}

void SavePrintSettings(bool showApplicationWindow, bool printProgress)
{
    WriteResourceByte(kShowWindowType, kStructureValueId, showApplicationWindow ? 1 : 0);
    // Stored inverted, to match ReadPrintProgressShown: showing the progress writes 0 and hiding
    // it writes 1.
    WriteResourceByte(kPrintProgressOffType, kStructureValueId, printProgress ? 0 : 1);
}

void ApplyShowApplicationWindow()
{
    // Copies the stored choice into the shared settings record, so a newly saved choice reaches
    // that record only when this is called.
    gDatabaseSettingsRecord.bShowCust = ReadShowApplicationWindow() ? 1 : 0;
}

// --- the Design environment's settings ---

namespace {

constexpr uint32_t kReadWriteType = FourCC("RWDB");
// Shares its type with the data's read-write flag, which is stored under kStructureValueId; only
// the id separates the two.
constexpr int16_t kReadWriteStructureId = -2;
constexpr uint32_t kAutoSegmentsType = FourCC("SGGA");
constexpr uint32_t kForceQuartzType = FourCC("QATZ");
constexpr uint32_t kExplorerType = FourCC("LPME");
constexpr int16_t kExplorerHideId = 7;
constexpr uint32_t kOffscreenType = FourCC("offs");
constexpr int16_t kOffscreenId = 0;
constexpr uint32_t kExitDesignType = FourCC("XTDE");
constexpr int16_t kExitDesignId = 1;
constexpr uint32_t kDocumentationType = FourCC("DOCH");
constexpr int16_t kDocumentationAddressId = 2;
constexpr int16_t kDocumentationFolderId = 3;
constexpr int16_t kRemoteDocumentationId = 4;
constexpr size_t kDocumentationTextMax = 255;

std::string ReadPascalResource(uint32_t type, int16_t id)
{
    // All zeros means length 0, so a missing resource reads as an empty string.
    unsigned char text[256] = {};
    ReadResourcePStr(type, id, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void WritePascalResource(uint32_t type, int16_t id, const std::string& text)
{
    unsigned char stored[256] = {};
    // The same cut limits the length byte and the copy below, so the copy cannot pass the end of
    // the buffer. SaveDesignSettings refuses longer texts before they get here.
    stored[0] = uint8_t(std::min(text.size(), kDocumentationTextMax));
    std::memcpy(stored + 1, text.data(), stored[0]);
    WriteResourcePStr(type, id, stored);
}

} // namespace

// Makes a folder inside the program's folder relative to it. With "/Apps/Tool" as the program's
// folder, "/Apps/Tool/Docs" becomes "./Docs" and the folder itself becomes ".". "/Apps/Toolbox"
// stays whole, because the character after the matching part must be a slash.
std::string DocumentationFolderOfChoice(const std::string& chosen, const std::string& programFolder)
{
    constexpr size_t kStoredPathLimit = 256;
    std::string stored = chosen;
    if (!programFolder.empty() && chosen.compare(0, programFolder.size(), programFolder) == 0
        && (chosen.size() == programFolder.size() || chosen[programFolder.size()] == '/'))
        stored = "." + chosen.substr(programFolder.size());
    // A path that would not fit a 255-byte string gives an empty result, since a shortened path
    // would name another folder.
    return stored.size() >= kStoredPathLimit ? std::string() : stored;
}

std::string ProgramFolderPath()
{
    char path[4096];
    if (TbNativeProgramPath(path, int32_t(sizeof path)) != 0)
        return std::string();
    const std::string program(path);
    const size_t slash = program.rfind('/');
    // Drops the slash and the program's name. A program directly under the root gives an empty
    // string, which DocumentationFolderOfChoice takes as having no folder to compare with.
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

// Reads two groups: the first four values need no preferences file, and the rest do. If the file
// cannot be opened, the second group keeps the defaults that DesignSettings starts with.
DesignSettings ReadDesignSettings()
{
    DesignSettings settings;
    settings.readWriteData = ReadResourceByte(kReadWriteType, kStructureValueId, 1) != 0;
    settings.readWriteStructure = ReadResourceByte(kReadWriteType, kReadWriteStructureId, 1) != 0;
    settings.autoSegments = ReadResourceByte(kAutoSegmentsType, kStructureValueId, 0) != 0;
    settings.forceQuartz = ReadResourceByte(kForceQuartzType, kStructureValueId, 1) != 0;
    if (!OpenPrefsResFile(kPrefsReadWrite))
        return settings;
    settings.hideExplorerList = ReadResourceByte(kExplorerType, kExplorerHideId, 1) != 0;
    // Only this one mode number counts as fast; other stored numbers read as off.
    settings.fastOffscreen = ReadResourceLong(kOffscreenType, kOffscreenId, 0) == kFastOffscreenMode;
    settings.exitDesign = ReadResourceByte(kExitDesignType, kExitDesignId, 0) != 0;
    settings.documentationAddress = ReadPascalResource(kDocumentationType, kDocumentationAddressId);
    settings.documentationFolder = ReadPascalResource(kDocumentationType, kDocumentationFolderId);
    settings.remoteDocumentation = ReadResourceByte(kDocumentationType, kRemoteDocumentationId, 0) != 0;
    ClosePrefsResFile();
    return settings;
}

// The argument shown holds the values the page started with. Two of the settings are written only
// if they differ from it, so an untouched one gets no stored value just because the page was
// confirmed.
bool SaveDesignSettings(const DesignSettings& settings, const DesignSettings& shown, std::string* error)
{
    // Both lengths are checked before the first write, so a refusal leaves every setting as it
    // was.
    if (settings.documentationAddress.size() > kDocumentationTextMax
        || settings.documentationFolder.size() > kDocumentationTextMax) {
        *error = "the documentation's address or folder is longer than 255 characters";
        return false;
    }
    WriteResourceByte(kReadWriteType, kStructureValueId, settings.readWriteData ? 1 : 0);
    WriteResourceByte(kReadWriteType, kReadWriteStructureId, settings.readWriteStructure ? 1 : 0);
    WriteResourceByte(kAutoSegmentsType, kStructureValueId, settings.autoSegments ? 1 : 0);
    if (settings.forceQuartz != shown.forceQuartz)
        WriteResourceByte(kForceQuartzType, kStructureValueId, settings.forceQuartz ? 1 : 0);
    // Without a preferences file the client's own settings keep their defaults.
    if (!OpenPrefsResFile(kPrefsReadWrite))
        return true;
    WriteResourceByte(kExplorerType, kExplorerHideId, settings.hideExplorerList ? 1 : 0);
    WriteResourceLong(kOffscreenType, kOffscreenId, settings.fastOffscreen ? kFastOffscreenMode : 0);
    if (settings.exitDesign != shown.exitDesign)
        WriteResourceByte(kExitDesignType, kExitDesignId, settings.exitDesign ? 1 : 0);
    WritePascalResource(kDocumentationType, kDocumentationAddressId, settings.documentationAddress);
    WritePascalResource(kDocumentationType, kDocumentationFolderId, settings.documentationFolder);
    WriteResourceByte(kDocumentationType, kRemoteDocumentationId, settings.remoteDocumentation ? 1 : 0);
    ClosePrefsResFile();
    return true;
}

// --- the scheduler ---

bool DecodeSchedulerRecord(const uint8_t* data, size_t size, SchedulerValues* values, int16_t* preset)
{
    // Decoded into a local first, so the caller's values change only when the whole record has
    // been accepted.
    StructureSchedulerSettings read;
    // At least 8 bytes are required, and a longer record is read only up to
    // kSchedulerSettingsSize, so extra bytes at its end do no harm.
    if (data == nullptr || size < 8
        || !DecodeSchedulerSettings(data, int32_t(std::min<size_t>(size, kSchedulerSettingsSize)), &read, preset))
        return false;
    values->ticksBetween = read.ticksBetween;
    values->minTime = read.minimumSlice;
    values->maxTime = read.maximumSlice;
    return true;
}

std::vector<uint8_t> EncodeSchedulerRecord(const SchedulerValues& values)
{
    // Kept within what the record's words hold, so that it always fits.
    StructureSchedulerSettings kept;
    // Each value is limited by itself: 90 ticks become 60, a slice of 40000 becomes 32767 and
    // negative values become 0.
    kept.ticksBetween = std::clamp<int32_t>(values.ticksBetween, 0, kSchedulerTicksMax);
    kept.minimumSlice = std::clamp<int32_t>(values.minTime, 0, kSliceMax);
    kept.maximumSlice = std::clamp<int32_t>(values.maxTime, 0, kSliceMax);
    std::vector<uint8_t> bytes(size_t(kSchedulerRecordSize), 0);
    (void)EncodeSchedulerSettings(kept, bytes.data(), int32_t(bytes.size())); // clamped above, so it fits
    return bytes;
}

// Fills values and preset even when it returns an error: they then hold the default settings and
// the preset that matches those. A caller may show them without looking at the result.
int16_t ReadSchedulerSettings(int16_t id, SchedulerValues* values, int16_t* preset)
{
    // A negative id stands for the current setting, here and in WriteSchedulerSettings, so both
    // reach the same resource.
    if (id < 0)
        id = kCurrentSchedulerSetting;
    Handle copy = nullptr;
    const int16_t err = GetResourceCopy(kSchedulerType, id, &copy, /*pseudo=*/true);
    if (err != 0 || copy == nullptr) {
        *values = SchedulerValues();
        *preset = FindSchedulerPreset(values->ticksBetween, values->minTime, values->maxTime);
        // A call that reports success but delivers no copy must still count as a failure, so the
        // code 100 takes the place of 0.
        return err != 0 ? err : kErrCannotRead;
    }
    const int32_t size = *copy != nullptr ? TbGetHandleSize(copy) : 0;
    const bool read = size > 0 && DecodeSchedulerRecord(reinterpret_cast<const uint8_t*>(*copy), size_t(size), values,
        preset);
    // Released before the result is tested, so both the good and the failed path free the copy.
    TbDisposeHandle(copy);
    if (!read) {
        *values = SchedulerValues();
        *preset = FindSchedulerPreset(values->ticksBetween, values->minTime, values->maxTime);
        return kErrCannotRead;
    }
    return 0;
}

int16_t WriteSchedulerSettings(int16_t id, const SchedulerValues& values)
{
    if (id < 0)
        id = kCurrentSchedulerSetting;
    const std::vector<uint8_t> bytes = EncodeSchedulerRecord(values);
    return WriteResourceData(kSchedulerType, id, bytes.data(), int32_t(bytes.size()), /*pseudo=*/true);
}

// --- the keys ---

bool DecodeKeysRecord(const uint8_t* data, size_t size, KeySettings* keys)
{
    if (data == nullptr || size < size_t(kKeysRecordSize))
        return false;
    // Three pairs of a key word and a modifier word, for add row, accept and cancel in that order.
    // The 12 bytes are copied in the machine's own byte order, as EncodeKeysRecord writes them.
    uint16_t words[6];
    std::memcpy(words, data, sizeof words);
    keys->addRowKey = words[0];
    // Modifier bits outside the mask are dropped on reading as well as on writing, so keys can be
    // compared without stray bits.
    keys->addRowModifiers = words[1] & kKeyModifierMask;
    keys->acceptKey = words[2];
    keys->acceptModifiers = words[3] & kKeyModifierMask;
    keys->cancelKey = words[4];
    keys->cancelModifiers = words[5] & kKeyModifierMask;
    return true;
}

std::vector<uint8_t> EncodeKeysRecord(const KeySettings& keys)
{
    const uint16_t words[6] = {keys.addRowKey, uint16_t(keys.addRowModifiers & kKeyModifierMask), keys.acceptKey,
        uint16_t(keys.acceptModifiers & kKeyModifierMask), keys.cancelKey,
        uint16_t(keys.cancelModifiers & kKeyModifierMask)};
    std::vector<uint8_t> bytes(static_cast<size_t>(kKeysRecordSize));
    // Copies 12 bytes, so kKeysRecordSize must not be smaller than that.
    std::memcpy(bytes.data(), words, sizeof words);
    return bytes;
}

bool ReadDefaultKeys(KeySettings* keys)
{
    // The program's defaults (the resource chain without the preferences).
    // A record read whole is never short.
    uint8_t record[kKeysRecordSize] = {};
    // Decoding happens only after a successful read, so on failure the caller's keys stay as they
    // were; ReadKeySettings relies on that.
    return ReadResourceInto(kKeysType, kProgramKeysId, record, kKeysRecordSize, /*pseudo=*/false) == 0
        && DecodeKeysRecord(record, sizeof record, keys);
}

KeySettings ReadKeySettings()
{
    // Built up in layers: the values KeySettings starts with, then the program's record, then the
    // structure's. Each record found replaces all the keys, and one that cannot be read leaves the
    // layer below in force.
    KeySettings keys;
    uint8_t record[kKeysRecordSize] = {};
    (void)ReadDefaultKeys(&keys);   // without the program's own, the built-in ones
    if (PseudoResLayerPresent()
        && ReadResourceInto(kKeysType, kStructureValueId, record, kKeysRecordSize, /*pseudo=*/true) == 0)
        (void)DecodeKeysRecord(record, sizeof record, &keys); // likewise
    return keys;
}

int16_t WriteKeySettings(const KeySettings& keys)
{
    const std::vector<uint8_t> bytes = EncodeKeysRecord(keys);
    const int16_t err =
        WriteResourceData(kKeysType, kStructureValueId, bytes.data(), int32_t(bytes.size()), /*pseudo=*/true);
    // The running program answers to the keys stored.
    if (err == 0) {
        // Taken from the encoded bytes, so the running program gets the masked modifiers just as
        // they were stored. The count of words must not exceed what the record holds.
        int16_t words[kCustKeySettingCount];
        std::memcpy(words, bytes.data(), sizeof words);
        StoreCustomisationKeySettings(words);
    }
    return err;
}

// Add row is also the answer for a value outside the enumeration, so the pointer is never null. It
// points into keys and lasts only as long as they do.
uint16_t* KeyWordOf(KeySettings* keys, KeySetting which)
{
    switch (which) {
    case KeySetting::kAccept: return &keys->acceptKey;
    case KeySetting::kCancel: return &keys->cancelKey;
    case KeySetting::kAddRow: break;
    }
    return &keys->addRowKey;
}

// Must choose the same key as KeyWordOf for each value, since StoreKeyCombination writes one key
// through both.
uint16_t* KeyModifiersOf(KeySettings* keys, KeySetting which)
{
    switch (which) {
    case KeySetting::kAccept: return &keys->acceptModifiers;
    case KeySetting::kCancel: return &keys->cancelModifiers;
    case KeySetting::kAddRow: break;
    }
    return &keys->addRowModifiers;
}

// Packs the key code into the high byte and the character into the low one: code 0x24 with
// character 0x0D is stored as 0x240D. FormatKeyName takes the word apart the same way.
void StoreKeyCombination(const KeyCombination& pressed, KeySettings* keys, KeySetting which)
{
    *KeyWordOf(keys, which) = uint16_t(uint16_t(pressed.keyCode) << 8 | pressed.character);
    *KeyModifiersOf(keys, which) = pressed.modifiers & kKeyModifierMask;
}

namespace {

// The keys named by their key code rather than their character.
struct NamedKey {
    uint8_t keyCode;
    const char* name;
};
// No key code occurs twice, so the order of the entries does not affect the search in
// FormatKeyName.
constexpr NamedKey kNamedKeys[] = {{0x24, "Return"}, {0x4C, "Enter"}, {0x35, "Esc"}, {0x30, "Tab"},
    {0x31, "Space"}, {0x33, "Backspace"}, {0x75, "Delete"}, {0x73, "Home"}, {0x77, "End"}, {0x74, "Page Up"},
    {0x79, "Page Down"}, {0x72, "Help"}, {0x7B, "Left"}, {0x7C, "Right"}, {0x7D, "Down"}, {0x7E, "Up"},
    {0x7A, "F1"}, {0x78, "F2"}, {0x63, "F3"}, {0x76, "F4"}, {0x60, "F5"}, {0x61, "F6"}, {0x62, "F7"},
    {0x64, "F8"}, {0x65, "F9"}, {0x6D, "F10"}, {0x67, "F11"}, {0x6F, "F12"}, {0x69, "F13"}, {0x6B, "F14"},
    {0x71, "F15"}};

} // namespace

// Tries the key code's name first, then the character as a capital, then the whole word in
// hexadecimal. 0x240D gives "Return", 0x0061 gives "A" and 0x0000 gives "Key 0000".
std::string FormatKeyName(uint16_t keyWord)
{
    const auto keyCode = uint8_t(keyWord >> 8);
    const auto character = uint8_t(keyWord & 0xFF);
    for (const NamedKey& key : kNamedKeys)
        if (key.keyCode == keyCode)
            return key.name;
    // Leaves out space, control characters and everything from 0x7F up, which would not be
    // readable as a single character.
    if (character > 0x20 && character < 0x7F)
        return std::string(1, char(character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character));
    char text[16];
    std::snprintf(text, sizeof text, "Key %04X", keyWord);
    return text;
}

// --- the sort-order page's values ---

int32_t ReadCompatibilityMode()
{
    return ReadResourceWord(kCompatibilityType, kStructureValueId, 0);
}

// Item 1 and items outside the list all mean mode 0. ItemOfCompatibilityMode is the inverse, so a
// new mode has to be added to both.
int32_t CompatibilityModeOfItem(int32_t item)
{
    switch (item) {
    case 2: return 128;
    case 3: return 130;
    case 4: return 126;
    default: return 0;
    }
}

int32_t ItemOfCompatibilityMode(int32_t mode)
{
    switch (mode) {
    case 128: return 2;
    case 130: return 3;
    case 126: return 4;
    default: return 1;
    }
}

bool WriteCompatibilityMode(int32_t mode)
{
    // Unknown modes also map to item 1, so that item is accepted only together with mode 0. Mode
    // 127, for instance, gives item 1 without being 0 and is refused.
    if (ItemOfCompatibilityMode(mode) == 1 && mode != 0)
        return false;
    WriteResourceWord(kCompatibilityType, kStructureValueId, int16_t(mode));
    return true;
}

AsciiSettings ReadAsciiSettings()
{
    AsciiSettings settings;
    if (!OpenPrefsResFile(kPrefsReadWrite))
        return settings;
    // Only a stored 1 turns this on, unlike the flags elsewhere for which any value but 0 will do.
    settings.fourBytes = ReadResourceWord(kFourBytesType, kClientValueId, 0) == 1;
    // Read into a separate pair and copied only on success, so a failed read cannot disturb the
    // defaults.
    int16_t words[2] = {settings.zero, settings.next};
    if (ReadResourceInto(kAsciiType, kClientValueId, words, int32_t(sizeof words), /*pseudo=*/false) == 0) {
        settings.zero = words[0];
        settings.next = words[1];
    }
    ClosePrefsResFile();
    return settings;
}

bool WriteAsciiSettings(const AsciiSettings& settings)
{
    if (!OpenPrefsResFile(kPrefsReadWrite))
        return false;
    WriteResourceWord(kFourBytesType, kClientValueId, settings.fourBytes ? 1 : 0);
    const int16_t words[2] = {settings.zero, settings.next};
    // The result is kept until the file has been closed, so a failed write does not leave the
    // preferences open. It covers this pair only, not the word written before.
    const int16_t err = WriteResourceData(kAsciiType, kClientValueId, words, int32_t(sizeof words), /*pseudo=*/false);
    ClosePrefsResFile();
    return err == 0;
}

// --- the editing choices ---

EditingChoices ReadEditingChoices()
{
    EditingChoices choices;
    const int32_t mode = ReadResourceLong(kFormGenerationType, kStructureValueId, choices.formGeneration);
    // A stored mode outside 1 to 3 becomes 2.
    choices.formGeneration = mode >= 1 && mode <= 3 ? mode : 2;
    choices.autoComments = ReadResourceLong(kAutoCommentType, kStructureValueId, 0) != 0;
    choices.formulaEditor = ReadResourceLong(kFormulaEditorType, kStructureValueId, 0) != 0;
    choices.designerFormulas = ReadResourceLong(kDesignerFormulaType, kStructureValueId, 0) != 0;
    return choices;
}

bool WriteEditingChoices(const EditingChoices& choices, std::string* error)
{
    // Checked ahead of the four writes, so a refused mode does not leave the other choices half
    // saved.
    if (choices.formGeneration < 1 || choices.formGeneration > 3) {
        *error = "the form generation " + std::to_string(choices.formGeneration) + " is outside 1 to 3";
        return false;
    }
    WriteResourceLong(kFormGenerationType, kStructureValueId, choices.formGeneration);
    WriteResourceLong(kAutoCommentType, kStructureValueId, choices.autoComments ? 1 : 0);
    WriteResourceLong(kFormulaEditorType, kStructureValueId, choices.formulaEditor ? 1 : 0);
    WriteResourceLong(kDesignerFormulaType, kStructureValueId, choices.designerFormulas ? 1 : 0);
    return true;
}

// --- the looks ---

namespace {

uint8_t ReadLookByte(int16_t id, uint8_t fallback)
{
    uint8_t look = fallback;
    // The fallback is set again because a failed read may already have touched the byte.
    if (ReadResourceInto(kLookType, id, &look, 1, /*pseudo=*/true) != 0)
        look = fallback;
    return look;
}

bool WriteLookByte(int16_t id, uint8_t look)
{
    return WriteResourceData(kLookType, id, &look, 1, /*pseudo=*/true) == 0;
}

} // namespace

int32_t ReadStructureLookItem()
{
    const uint8_t look = ReadLookByte(kStructureLookId, kAutomaticLook);
    // Item 1 is the automatic look and the others are the stored look plus 2, so look 0 is item 2.
    // A look beyond the list also shows as item 1.
    return look == kAutomaticLook || look + 2 > kStructureLookItems ? 1 : look + 2;
}

// Here the item is the stored look plus 1, not plus 2 as for the structure's look, so look 1 is
// item 2. Looks 0, automatic and beyond the list all show as item 1.
int32_t ReadPlatformLookItem(bool windows, bool macAutomatic)
{
    // On the Mac side without macAutomatic, a missing value reads as look 1 rather than as
    // automatic.
    const uint8_t fallback = windows || macAutomatic ? kAutomaticLook : uint8_t(1);
    const uint8_t look = ReadLookByte(windows ? kWindowsLookId : kMacLookId, fallback);
    if (look == kAutomaticLook)
        return 1;
    // Windows looks 5 and 6 share item 6. WritePlatformLookItem stores 6 for it, so saving an old
    // 5 again turns it into 6.
    if (windows && (look == 5 || look == 6))
        return 6;
    return look + 1 <= (windows ? kWindowsLookItems : kMacLookItems) ? look + 1 : 1;
}

bool WriteStructureLookItem(int32_t item)
{
    if (item < 1 || item > kStructureLookItems)
        return false;
    // The inverse of ReadStructureLookItem: item 2 stores look 0 and item 5 stores look 3.
    return WriteLookByte(kStructureLookId, item == 1 ? kAutomaticLook : uint8_t(item - 2));
}

bool WritePlatformLookItem(bool windows, int32_t item)
{
    if (item < 1 || item > (windows ? kWindowsLookItems : kMacLookItems))
        return false;
    // Item 1 is stored as automatic and the others as the item less 1, so item 3 stores 2. Windows
    // item 6 is the exception and stores 6.
    const uint8_t look = item == 1 ? kAutomaticLook : windows && item == 6 ? uint8_t(6) : uint8_t(item - 1);
    return WriteLookByte(windows ? kWindowsLookId : kMacLookId, look);
}

// --- the sort orders ---

namespace {

// The program's sort-order entries in the list's order (from item 2): the
// named ones whose record is whole.
struct SortOrderEntry {
    std::string name;
    SortOrderEntryRecord record;
};

// Every conversion between sort-order items and codes goes through this list. Skipped resources
// take no position, so an item must never be used as a resource index.
std::vector<SortOrderEntry> SortOrderEntries()
{
    std::vector<SortOrderEntry> entries;
    const int16_t count = TbCountResources(kSortOrderType);
    // Resource indexes start at 1, not 0.
    for (int16_t index = 1; index <= count; ++index) {
        Handle resource = TbGetIndexedResource(kSortOrderType, index);
        if (resource == nullptr || *resource == nullptr)
            continue;
        SortOrderEntry entry;
        int16_t id = 0;
        uint32_t type = 0;
        unsigned char name[256] = {};
        TbGetResInfo(resource, &id, &type, name);
        entry.name = TextOf(name);
        // The size is raised to at least 0 before the cast, as a negative one would turn into a
        // huge length.
        if (entry.name.empty()
            || !DecodeSortOrderEntry(reinterpret_cast<const uint8_t*>(*resource),
                size_t(std::max<int32_t>(TbGetHandleSize(resource), 0)), &entry.record))
            continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

int16_t ProgramSortOrderCode()
{
    int16_t code = kSortOrderCodeDefault;
    Handle resource = TbGetResource(kSortCodeType, kClientSortCodeId);
    // The size is tested because two bytes are copied; a missing or shorter resource leaves the
    // default code.
    if (resource != nullptr && *resource != nullptr && TbGetHandleSize(resource) >= 2)
        std::memcpy(&code, *resource, 2);
    return code;
}

} // namespace

std::vector<std::string> SortOrderNames()
{
    // Item 1 is the fixed entry, so the first sort order is item 2. SortOrderCodeOfItem and
    // ItemOfSortOrderCode count on that offset.
    std::vector<std::string> names = {kSortOrderNone};
    for (const SortOrderEntry& entry : SortOrderEntries())
        names.push_back(entry.name);
    return names;
}

int16_t ReadSortOrderCode(bool forBase)
{
    // The structure's code has an id of its own and falls back to the program's code when nothing
    // is stored.
    if (forBase)
        return ReadResourceWord(kSortCodeType, kStructureSortCodeId, ProgramSortOrderCode());
    // The client's value has the same type and id as the program's, so the program's is fetched
    // before the preferences file is opened; afterwards the search could find the client's own.
    const int16_t fallback = ProgramSortOrderCode();
    if (!OpenPrefsResFile(kPrefsReadWrite))
        return fallback;
    const int16_t code = ReadResourceWord(kSortCodeType, kClientSortCodeId, fallback);
    ClosePrefsResFile();
    return code;
}

int16_t SortOrderCodeOfItem(int32_t item)
{
    if (item <= 1)
        return 0;
    const std::vector<SortOrderEntry> entries = SortOrderEntries();
    // An item past the end gives the default code, while item 1 and anything below it give 0.
    if (size_t(item - 2) >= entries.size())
        return kSortOrderCodeDefault;
    // The lookup takes two steps: the entry's record names a second resource, and the first two
    // bytes of that one are the code.
    Handle codes = TbGetResource(kSortCodeType, entries[size_t(item - 2)].record.codeResourceId);
    if (codes == nullptr || *codes == nullptr || TbGetHandleSize(codes) < 2)
        return kSortOrderCodeDefault;
    int16_t code = 0;
    std::memcpy(&code, *codes, 2);
    return code;
}

int32_t ItemOfSortOrderCode(int16_t code)
{
    const std::vector<SortOrderEntry> entries = SortOrderEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].record.code == code)
            return int32_t(i) + 2;
    // A code that no entry has shows as the fixed first item.
    return 1;
}

// False means only that the preferences file could not be opened; the structure's branch has no
// failure to report.
bool WriteSortOrderCode(bool forBase, int16_t code)
{
    if (forBase) {
        WriteResourceWord(kSortCodeType, kStructureSortCodeId, code);
        return true;
    }
    if (!OpenPrefsResFile(kPrefsReadWrite))
        return false;
    WriteResourceWord(kSortCodeType, kClientSortCodeId, code);
    ClosePrefsResFile();
    return true;
}

// --- memory ---

MemorySettings ReadMemorySettings()
{
    MemorySettings settings;
    // Turns stored bytes into whole megabytes, rounding down: 1572864 bytes read as 1 MB. The
    // fallback is given in megabytes and multiplied first, so both cases go through the same
    // division and limits.
    const auto megabytes = [](int16_t id, int32_t fallback) {
        const int32_t bytes = ReadResourceLong(kMemoryType, id, fallback * kMegabyte);
        return std::clamp(bytes / kMegabyte, 0, kMemoryMBMax);
    };
    settings.automatic = ReadResourceLong(kMemoryType, kMemoryAutomaticId, 1) != 0;
    settings.fixedMB = megabytes(kMemoryFixedId, settings.fixedMB);
    settings.cacheMB = megabytes(kMemoryCacheId, settings.cacheMB);
    settings.minimumMB = megabytes(kMemoryMinimumId, settings.minimumMB);
    settings.systemMinimumMB = megabytes(kMemorySystemId, settings.systemMinimumMB);
    settings.percent = std::clamp(ReadResourceLong(kMemoryType, kMemoryPercentId, settings.percent), 0, 100);
    settings.showFlush = ReadResourceByte(kFlushWindowType, kStructureValueId, 1) != 0;
    settings.lockMemory = ReadResourceByte(kLockMemoryType, kStructureValueId, 0) != 0;
    return settings;
}

bool SaveMemorySettings(const MemorySettings& settings, std::string* error)
{
    // All four sizes are checked, including those the chosen mode will not store, and nothing is
    // written if one is out of range.
    const int32_t sizes[] = {settings.fixedMB, settings.cacheMB, settings.minimumMB, settings.systemMinimumMB};
    for (const int32_t size : sizes)
        if (size < 0 || size > kMemoryMBMax) {
            *error = "a memory size of " + std::to_string(size) + " MB is outside 0 to "
                + std::to_string(kMemoryMBMax) + " MB";
            return false;
        }
    if (settings.percent < 0 || settings.percent > 100) {
        *error = "a memory percentage of " + std::to_string(settings.percent) + " is outside 0 to 100";
        return false;
    }
    WriteResourceLong(kMemoryType, kMemoryAutomaticId, settings.automatic ? 1 : 0);
    // Only the chosen mode's values are written. Those of the other mode stay stored, so switching
    // back brings them up again.
    if (settings.automatic) {
        // The limit checked above also keeps this product within 32 bits, which holds only while
        // kMemoryMBMax is below 2048.
        WriteResourceLong(kMemoryType, kMemoryCacheId, settings.cacheMB * kMegabyte);
        WriteResourceLong(kMemoryType, kMemoryMinimumId, settings.minimumMB * kMegabyte);
        WriteResourceLong(kMemoryType, kMemorySystemId, settings.systemMinimumMB * kMegabyte);
        WriteResourceLong(kMemoryType, kMemoryPercentId, settings.percent);
    } else {
        WriteResourceLong(kMemoryType, kMemoryFixedId, settings.fixedMB * kMegabyte);
    }
    WriteResourceByte(kFlushWindowType, kStructureValueId, settings.showFlush ? 1 : 0);
    WriteResourceByte(kLockMemoryType, kStructureValueId, settings.lockMemory ? 1 : 0);
    return true;
}

int64_t TotalPhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kPhysicalMemoryCounted;   // unknown: as much as is counted
    // Multiplied in 64 bits, since the byte count can be larger than 32 bits hold, and then capped
    // at the amount the cache calculation counts.
    return std::min<int64_t>(int64_t(pages) * int64_t(pageSize), kPhysicalMemoryCounted);
}

// Gives the cache a percentage of the memory left after the reserve, held between min and max. In
// small numbers, total 1000, reserve 200 and 25 percent give 8 * 25 = 200, which stands if min is
// 100 and max is 400.
int64_t ComputeCacheSize(int64_t max, int64_t min, int64_t reserve, int32_t percent, int64_t total)
{
    if (max == min)
        return min;
    total = std::min(total, kPhysicalMemoryCounted);
    // If the reserve takes up all the memory, min is used and the difference is never negative.
    // Dividing by 100 first loses the remainder of that division.
    const int64_t size = reserve < total ? int64_t(percent) * ((total - reserve) / 100) : min;
    // The lower limit is applied last, so min wins if it is larger than max.
    return std::max(std::min(size, max), min);
}

int64_t ReadCacheSettings(const MemorySettings& settings)
{
    // The fixed size is used as it is, without regard to the memory present. Widening before the
    // multiplication keeps the byte count in 64 bits.
    if (!settings.automatic)
        return int64_t(settings.fixedMB) * kMegabyte;
    return ComputeCacheSize(int64_t(settings.cacheMB) * kMegabyte, int64_t(settings.minimumMB) * kMegabyte,
        int64_t(settings.systemMinimumMB) * kMegabyte, settings.percent, TotalPhysicalMemory());
}

// --- the temporary folder ---

TemporaryFolderSetting ReadTemporaryFolderSetting()
{
    TemporaryFolderSetting setting;
    unsigned char path[256] = {};
    ReadResourcePStr(kTemporaryPathType, kStructureValueId, path);
    setting.path = TextOf(path);
    // The mode counts only together with a path, so a stored mode without a folder reads as the
    // default folder.
    setting.user = ReadResourceLong(kTemporaryModeType, kStructureValueId, 0) != 0 && !setting.path.empty();
    return setting;
}

bool SaveTemporaryFolderSetting(const TemporaryFolderSetting& setting, std::string* error)
{
    std::string path = setting.path;
    // The closing slash is added before the length is checked, so it counts towards the limit:
    // "/tmp" is stored as "/tmp/". An empty path stays empty and clears the stored one.
    if (!path.empty() && path.back() != '/')
        path += '/';
    if (!path.empty() && path.front() != '/') {
        *error = "the temporary folder \"" + setting.path + "\" is not a full path";
        return false;
    }
    // A path holding a zero byte is refused under the same message as one that is too long.
    if (path.find('\0') != std::string::npos || path.size() > size_t(kTemporaryPathMax)) {
        *error = "the temporary folder's path is longer than " + std::to_string(kTemporaryPathMax) + " bytes";
        return false;
    }
    unsigned char text[256] = {};
    ToPascal(path, size_t(kTemporaryPathMax), text);
    WriteResourcePStr(kTemporaryPathType, kStructureValueId, text);
    // Choosing one's own folder without naming it is stored as 0, which agrees with how the
    // setting is read.
    WriteResourceLong(kTemporaryModeType, kStructureValueId, setting.user && !path.empty() ? 1 : 0);
    return true;
}

// --- the text comparison ---

int32_t ReadTextComparison()
{
    return ReadResourceLong(kComparisonType, kComparisonChoiceId, 0);
}

// Kept under another id than the choice, so WriteTextComparison does not change it and the two can
// be compared.
int32_t ReadBuiltTextComparison()
{
    return ReadResourceLong(kComparisonType, kStructureValueId, 0);
}

void WriteTextComparison(int32_t value)
{
    WriteResourceLong(kComparisonType, kComparisonChoiceId, value != 0 ? 1 : 0);
}

// --- the user lists ---

std::vector<UserListEntry> FillUserList(bool withoutNone)
{
    std::vector<UserListEntry> list;
    if (!withoutNone) {
        unsigned char none[256] = {};
        // The text of the first entry comes from a string list; if that string is empty, the
        // built-in word is used.
        TbGetIndString(none, kUserListStrings, kNoUserItem);
        list.push_back({0, none[0] != 0 ? TextOf(none) : std::string(kNoUserFallback)});
    }
    // Missing and deleted records are passed over, so a position in the list need not match a
    // user's number. UserListPosition and UserOfListIndex translate between them.
    const auto add = [&list](int16_t number) {
        const UserRecord* record = GetUserOrGroupRecord(number);
        if (record != nullptr && !record->IsDeleted())
            list.push_back({number, TextOf(record->Name())});
    };
    for (int16_t user = 1; user <= CountUsers(0); ++user)
        add(user);
    // The second range counts down from kSecondUserBase: entry j has the number kSecondUserBase
    // minus j. These entries always come after those of the first range.
    for (int16_t j = 1; j <= CountUsers(1); ++j)
        add(int16_t(-(j - kSecondUserBase)));
    return list;
}

// Positions start at 1. A number not in the list gives 1, the same as a match in the first entry.
int32_t UserListPosition(const std::vector<UserListEntry>& list, int16_t number)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].number == number)
            return int32_t(i) + 1;
    return 1;
}

int16_t UserOfListIndex(const std::vector<UserListEntry>& list, int32_t position)
{
    // The lower bound is tested before the subtraction, and a position outside the list gives 0,
    // the number of the entry for no user.
    return position >= 1 && size_t(position) <= list.size() ? list[size_t(position) - 1].number : 0;
}

// Joins the entries with their positions, not their user numbers, as in "1 None, 2 Sales".
std::string UserListText(const std::vector<UserListEntry>& list)
{
    std::string text;
    for (size_t i = 0; i < list.size(); ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(i + 1) + " " + list[i].name;
    return text;
}

int16_t ReadDefaultUser()
{
    const int32_t user = ReadResourceLong(kDefaultUserType, kStructureValueId, 0);
    // The resource holds 32 bits but a user number 16. Without this test a stored 65537 would be
    // cut to 1 and name a real user, so it reads as 0.
    return user >= INT16_MIN && user <= INT16_MAX ? int16_t(user) : 0;
}

void WriteDefaultUser(int16_t user)
{
    WriteResourceLong(kDefaultUserType, kStructureValueId, user);
}

int32_t ReadUserModeOwner()
{
    return ReadResourceLong(kUserModeType, kStructureValueId, 0);
}

void WriteUserModeOwner(int32_t index)
{
    WriteResourceLong(kUserModeType, kStructureValueId, index);
}

// --- the font record ---

bool DecodeFontRecord(const uint8_t* data, size_t size, FontSettings* fonts)
{
    // Ten bytes cover the five words used. EncodeFontRecord adds a sixth, which is not read back,
    // so records with or without it are accepted.
    if (data == nullptr || size < 10)
        return false;
    int16_t words[5];
    std::memcpy(words, data, sizeof words);
    *fonts = FontSettings{words[0], words[1], words[2], words[3], words[4]};
    return true;
}

std::vector<uint8_t> EncodeFontRecord(const FontSettings& fonts)
{
    // The order of the words must match DecodeFontRecord, and kFontRecordSize has to allow for
    // these six.
    int16_t words[kFontRecordSize / 2] = {fonts.font, fonts.regularSize, fonts.largeSize, fonts.secondFont,
        fonts.secondSize, 1};
    std::vector<uint8_t> bytes(sizeof words);
    std::memcpy(bytes.data(), words, sizeof words);
    return bytes;
}

FontSettings ReadFontSettings()
{
    FontSettings fonts;
    Handle copy = nullptr;
    if (GetResourceCopy(kFontType, kFontId, &copy, /*pseudo=*/true) != 0 || copy == nullptr)
        return fonts;
    const int32_t size = *copy != nullptr ? TbGetHandleSize(copy) : 0;
    if (size > 0)
        (void)DecodeFontRecord(reinterpret_cast<const uint8_t*>(*copy), size_t(size), &fonts);   // short: defaults
    // The decoded numbers were copied out, so the copy can go whether or not decoding succeeded.
    TbDisposeHandle(copy);
    return fonts;
}

// Returns -1 with a message for a size out of range. An error from the write itself comes back as
// its code and leaves error untouched.
int16_t WriteFontSettings(const FontSettings& fonts, std::string* error)
{
    const int16_t sizes[] = {fonts.regularSize, fonts.largeSize, fonts.secondSize};
    for (const int16_t size : sizes)
        if (size < 1 || size > kFontSizeMax) {
            *error = "a text size of " + std::to_string(size) + " is outside 1 to " + std::to_string(kFontSizeMax);
            return -1;
        }
    const std::vector<uint8_t> bytes = EncodeFontRecord(fonts);
    return WriteResourceData(kFontType, kFontId, bytes.data(), int32_t(bytes.size()), /*pseudo=*/true);
}

// --- the font list ---

std::vector<FontMenuEntry> FontMenuEntries()
{
    std::vector<FontMenuEntry> list;
    for (const int16_t number : TbFontFamilyNumbers()) {
        unsigned char name[256];
        TbGetFontName(number, name);
        // Fonts without a name are left out, so a position has to be translated through this list
        // and not through the system's font order.
        if (name[0] != 0)
            list.push_back({TextOf(name), number});
    }
    return list;
}

// Fonts 0 and 1 have the fixed positions 1 and 2. Others are sought by name first and by number
// only if no name matches, so a font is still found if its number differs from the stored one. The
// first list entry is position 3.
int32_t FontMenuIndex(int16_t font, const std::string& fontName, const std::vector<FontMenuEntry>& list)
{
    if (font == 0)
        return 1;
    if (font == 1)
        return 2;
    // The list's entries follow the two fixed items.
    for (size_t i = 0; i < list.size(); ++i)
        if (!fontName.empty() && list[i].name == fontName)
            return int32_t(i) + 3;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].font == font)
            return int32_t(i) + 3;
    return 1;
}

int16_t FontOfMenuIndex(const std::vector<FontMenuEntry>& list, int32_t position, int16_t current)
{
    if (position <= 0)
        return current;
    if (position == 1)
        return 0;
    if (position == 2)
        return 1;
    // Takes off the two fixed items, so position 3 is entry 0. A position past the end keeps the
    // current font.
    const size_t at = size_t(position) - 3;
    return at < list.size() ? list[at].font : current;
}

// Replaces two older font numbers and, unless keep is set, enlarges the sizes by a third. The
// scaling is not repeatable: a second call would take 9 to 12 and then to 16, so run it once per
// record.
void AdjustFontSettings(FontSettings* fonts, bool keep)
{
    constexpr int16_t kOlderFont = 4;
    constexpr int16_t kOlderSecondFont = 3;
    constexpr int16_t kApplicationFont = 1;
    if (fonts->font == kOlderFont)
        fonts->font = kApplicationFont;
    if (fonts->secondFont == kOlderSecondFont)
        fonts->secondFont = kApplicationFont;
    if (keep)
        return;
    // Widened before multiplying so that the product does not overflow 16 bits. The division
    // rounds down, so 10 becomes 13, and the limits turn a size of 0 into 1.
    for (int16_t* size : {&fonts->regularSize, &fonts->largeSize, &fonts->secondSize})
        *size = int16_t(std::clamp<int32_t>(int32_t(*size) * 4 / 3, 1, kFontSizeMax));
}

// --- the machine's addresses ---

std::vector<uint32_t> FillIPAddressList()
{
    return NativeLocalAddresses();
}

int32_t IPAddressListPosition(const std::vector<uint32_t>& addresses, uint32_t stored)
{
    if (stored == 0)
        return 1;
    const auto at = std::find(addresses.begin(), addresses.end(), stored);
    // Position 1 means no particular address, so the first address is position 2. A stored address
    // this machine no longer has also shows as position 1.
    return at == addresses.end() ? 1 : int32_t(at - addresses.begin()) + 2;
}

uint32_t GetSelectedIPAddress(const std::vector<uint32_t>& addresses, int32_t position)
{
    // Testing for at least 2 first keeps the subtraction from going negative and wrapping to a
    // huge index. Position 1 and positions past the end give 0, which IPAddressListPosition maps
    // back to 1.
    return position >= 2 && size_t(position - 2) < addresses.size() ? addresses[size_t(position - 2)] : 0;
}

// --- at opening ---

void LoadStoredSettingsAtOpening()
{
    // These calls only bring the running program into line with what is stored. The direction is
    // set through the global alone, without reapplying it to windows as the delegate does.
    InitCollationForDatabase(/*forBase=*/true);
    ApplyRightToLeftSetting();
    ApplyAutomaticReconnection(ReadAutomaticReconnection());
    ApplyShowApplicationWindow();
}
