// The Database Properties dialog's settings, loaded from and stored to the
// server under its locks.
//
// States of one opening, and the call that moves between them:
//   1. nothing held -> header held: PseudoFetchResource('PRKQ' 0) without
//      another client's lock; with it, the message and back to nothing.
//   2. header held -> styles held too: PseudoFetchResource('STKQ' 0)
//      without another's lock (a missing list is made empty first); with
//      it the styles are read-only and only the header is held.
//   3. the dialog runs; accepted -> the values, the header and (held) the
//      styles are written.
//   4. every held lock is released (PseudoReleaseOnServerID), whatever 3 did.
#include "app/shell/DatabaseProperties.h"

#include "app/shell/MainToolbar.h"
#include "app/shell/PreferencePages.h"
#include "app/shell/ProgramExtensions.h"
#include "app/shell/ShellSettings.h"
#include "db/session/DatabaseOpening.h"
#include "structure/SchedulerPresets.h"
#include "structure/UserTables.h"
#include "structure/VSecurityManager.h"

#include "framework/files/PseudoResManager.h"
#include "framework/files/ResourceHelpers.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Both delegate pointers start at a do-nothing object, so the code below calls through them
// without a null check. Installing a real delegate swaps the pointer; nothing is copied or owned.
NullDatabasePropertiesDelegate sNullDelegate;
DatabasePropertiesDelegate* sDelegate = &sNullDelegate;
// The comma expression exists for its side effect: initializing this constant during static
// initialization registers the slot. The lambda compares the pointers when it is called, so a
// delegate installed later is still reported as present.
const bool kSlotListed = (RegisterDelegateSlot("DatabasePropertiesDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

NullSoapProxySettingsDelegate sNullProxy;
SoapProxySettingsDelegate* sProxy = &sNullProxy;
const bool kProxySlotListed = (RegisterDelegateSlot("SoapProxySettingsDelegate",
    [](const void*) { return sProxy != &sNullProxy; }, nullptr), true);

constexpr uint32_t kHeaderType = FourCC("PRKQ");
constexpr uint32_t kStylesType = FourCC("STKQ");
constexpr uint32_t kCompilerType = FourCC("comp");
constexpr int16_t kCompilerId = 1;
// Byte offsets into the header block. Fields wider than a byte are moved with memcpy, because an
// offset need not suit the type's alignment, and in the machine's own byte order. Blocks may be
// shorter than the highest offset, so a size check precedes the access to a field.
constexpr int32_t kAutosaveOffset = 44;
constexpr int32_t kFlagsOffset = 2;
// The top two bits of the flags word hold the start-up choice counted from 0, while the dialog
// counts from 1. A word of 0x4000 shifts down to 1 and shows as choice 2.
constexpr uint16_t kStartupBits = 0xC000;
constexpr int32_t kStartupShift = 14;
constexpr int32_t kStartupChoices = 3;
// The methods' default output: their listing, their flow.
constexpr uint16_t kListingFlag = 0x0800;
// With kListingFlag and kStartupBits this takes the bits 0xCC00 of the flags word. The masks in
// kHeaderSwitchPlaces must stay clear of them, since Save writes these fields and the switches
// into the same word one after the other.
constexpr uint16_t kFlowFlag = 0x0400;
// Stored the other way round from kSortedUsersOffset: a zero byte here means the users are listed,
// while there a nonzero byte means they are sorted.
constexpr int32_t kListUsersOffset = 7;
constexpr int32_t kSortedUsersOffset = 70;
constexpr int32_t kVersionOffset = 5;
// From this header version on, the structure's look is locked in the dialog. A header too short to
// hold the version byte is locked as well.
constexpr uint8_t kLookChoiceVersion = 15;
constexpr int32_t kMacLookDefaultOffset = 74;
constexpr int32_t kStructureOwnerOffset = 48;
constexpr int32_t kDesignAccessOffset = 66;
constexpr const char* kAllGroupsFallback = "All groups";

// Where each header switch lives: in the flags word at 2 (a bit) or in a
// byte (a bit, or the whole byte as 0 or 1), and whether a set bit means
// off.
struct HeaderSwitchPlace {
    int32_t offset;
    uint16_t mask;
    bool inverted;
};
// Marks a switch that owns its byte. Reading takes a byte other than 0 as set; writing stores
// exactly 0 or 1.
constexpr uint16_t kWholeByte = 0xFF;
// The position in this table is the index into the values' headerSwitches, so an entry cannot be
// moved without changing what the dialog shows for it. Two entries share byte 73 through different
// bits, which is why they carry a bit mask and not kWholeByte.
constexpr HeaderSwitchPlace kHeaderSwitchPlaces[kHeaderSwitchCount] = {
    {kFlagsOffset, 0x1000, false}, {kFlagsOffset, 0x0200, true}, {kFlagsOffset, 0x0040, false},
    {kFlagsOffset, 0x0080, false}, {kFlagsOffset, 0x0020, true}, {kFlagsOffset, 0x0002, false},
    {kFlagsOffset, 0x0004, true}, {kFlagsOffset, 0x0008, true}, {75, kWholeByte, false}, {56, kWholeByte, false},
    {9, kWholeByte, false}, {8, kWholeByte, true}, {72, kWholeByte, true}, {73, 0x01, false}, {73, 0x02, false},
    {76, kWholeByte, false}, {77, kWholeByte, false}};

// Answers the switch as the user sees it, with the inversion undone. With mask 0x0200 inverted, a
// flags word of 0x0200 gives set, and set differs from inverted is false, so the switch is off.
// When the header is too short the bits stay 0, so a plain switch reads as off and an inverted one
// as on.
bool ReadHeaderSwitch(const uint8_t* header, size_t size, const HeaderSwitchPlace& place)
{
    uint16_t bits = 0;
    if (place.offset == kFlagsOffset && size >= size_t(kFlagsOffset + 2))
        std::memcpy(&bits, header + kFlagsOffset, 2);
    else if (place.offset != kFlagsOffset && size > size_t(place.offset))
        bits = header[place.offset];
    return ((bits & place.mask) != 0) != place.inverted;
}

// The counterpart of ReadHeaderSwitch: the same comparison with inverted turns the user's on or
// off into the stored bit. A header too short for the place is left as it is and does not grow.
void WriteHeaderSwitch(uint8_t* header, size_t size, const HeaderSwitchPlace& place, bool on)
{
    const bool set = on != place.inverted;
    if (place.offset == kFlagsOffset) {
        if (size < size_t(kFlagsOffset + 2))
            return;
        uint16_t flags = 0;
        // The word is read back from the header for each switch, so that bits written by earlier
        // switches and by Save survive.
        std::memcpy(&flags, header + kFlagsOffset, 2);
        flags = set ? uint16_t(flags | place.mask) : uint16_t(flags & ~place.mask);
        std::memcpy(header + kFlagsOffset, &flags, 2);
    } else if (size > size_t(place.offset)) {
        uint8_t& byte = header[place.offset];
        // A masked switch changes its own bit and keeps the byte's other bits, which the
        // neighbouring switch in byte 73 depends on.
        byte = place.mask == kWholeByte ? uint8_t(set ? 1 : 0)
                                        : uint8_t(set ? byte | place.mask : byte & ~place.mask);
    }
}
constexpr int32_t kSecondsPerHour = 3600;
// Both field sizes count the length byte in front of the text: 32 bytes hold a name of up to 31
// characters, 81 bytes a definition of up to 80. The definition starts right behind the name
// field.
constexpr int32_t kStyleNameField = 32;
constexpr int32_t kStyleDefinitionField = 81;
// The slider's right end. The last segment of SliderToTimeout would reach 1500 minutes exactly
// here, (1440 * 50 - 57600) / 10 + 60, which is also the value paired with the unlimited flag.
constexpr int32_t kUnlimitedPosition = 50;
constexpr int32_t kUnlimitedTimeout = 1500;

// A server lock this opening took; given back when the holder goes.
class ServerLockGuard {
public:
    ServerLockGuard(uint32_t type, int16_t id) : fType(type), fId(id) {}
    // Runs on every way out of OpenDatabaseProperties, early returns included. Guards go in the
    // reverse order of their declaration, after the values have been saved.
    ~ServerLockGuard()
    {
        if (fHeld)
            PseudoReleaseOnServerID(fType, fId);
    }
    // A copy would give the same lock back a second time, so the guard cannot be copied.
    ServerLockGuard(const ServerLockGuard&) = delete;
    ServerLockGuard& operator=(const ServerLockGuard&) = delete;
    // The resource fetched with its lock; null when it is missing, and
    // *byOther when another client holds it (the data comes all the same).
    Handle Take(bool* byOther)
    {
        Handle data = PseudoFetchResource(fType, fId, byOther, /*includeScrambled=*/false);
        // Data may arrive although another client holds the lock. The guard then stays unheld, so
        // its destructor does not release a lock that belongs to someone else.
        fHeld = data != nullptr && !*byOther;
        return data;
    }

private:
    uint32_t fType;
    int16_t fId;
    bool fHeld = false;
};

// Reads a length-prefixed text from a field of fixed size. The length byte is capped at the
// field's room: in a 32-byte field a length of 200 yields 31 characters, so the read stays inside
// the entry.
std::string PascalText(const uint8_t* field, int32_t fieldSize)
{
    const int32_t length = std::min<int32_t>(field[0], fieldSize - 1);
    return std::string(reinterpret_cast<const char*>(field + 1), size_t(length));
}

// Cuts the text to max bytes and writes it behind its length byte. The field needs max + 1 bytes
// and max may be at most 255, or the length byte would wrap. Bytes behind the text are not
// touched; BuildStylesList starts from a zeroed buffer for that reason.
void PutPascal(const std::string& text, int32_t max, uint8_t* field)
{
    const size_t length = std::min<size_t>(text.size(), size_t(max));
    field[0] = uint8_t(length);
    std::memcpy(field + 1, text.data(), length);
}

// Copies the block out, so the callers parse bytes that stay put even if a later call moves or
// resizes the handle's block. A null handle, an empty master pointer and a size of 0 all give an
// empty vector, which Load treats as a header without any field.
std::vector<uint8_t> BytesOf(Handle data)
{
    const int32_t size = data != nullptr && *data != nullptr ? TbGetHandleSize(data) : 0;
    return size > 0 ? std::vector<uint8_t>(reinterpret_cast<uint8_t*>(*data), reinterpret_cast<uint8_t*>(*data) + size)
                    : std::vector<uint8_t>();
}

// The page shown last, shown first at the next opening.
int16_t sLastPage = kGeneralPage;

// The entries of the group list (its "all" entry and the groups).
int32_t CountGroupListEntries()
{
    std::vector<std::string> groups;
    FillUserAndGroupList(&groups);
    return int32_t(groups.size());
}

// Fills the values the dialog shows. Header fields that the block is too short for keep the
// defaults of the values structure. Group names are appended to, so the structure must be a fresh
// one. Next to several values a shown or stored twin is kept, by which Save tells an edit from a
// value merely displayed.
void Load(const std::vector<uint8_t>& header, DatabasePropertiesValues* values)
{
    int32_t seconds = 0;
    if (int32_t(header.size()) >= kAutosaveOffset + 4)
        std::memcpy(&seconds, header.data() + kAutosaveOffset, 4);
    // Whole hours are shown: 7200 seconds become 2.
    values->autosaveHours = seconds / kSecondsPerHour;
    if (header.size() > size_t(kFlagsOffset + 1)) {
        uint16_t flags = 0;
        std::memcpy(&flags, header.data() + kFlagsOffset, 2);
        // Two bits can hold 3, but there are three choices, 0 to 2. A stored 3 is taken as 2 and
        // shows as the last choice.
        values->startup = std::min<int32_t>((flags & kStartupBits) >> kStartupShift, kStartupChoices - 1) + 1;
    }
    if (header.size() > size_t(kListUsersOffset))
        values->listUsers = header[kListUsersOffset] == 0;
    if (header.size() > size_t(kSortedUsersOffset))
        values->sortedUsers = header[kSortedUsersOffset] != 0;
    for (int32_t i = 0; i < kHeaderSwitchCount; ++i)
        values->headerSwitches[i] = ReadHeaderSwitch(header.data(), header.size(), kHeaderSwitchPlaces[i]);
    values->textComparison = ReadTextComparison() != 0 ? 1 : 0;
    values->builtComparison = ReadBuiltTextComparison() != 0 ? 1 : 0;
    // Without a security manager nobody counts as privileged, so the comparison is locked. The
    // access choices take over this same lock further down.
    values->comparisonLocked = gSecurityManager == nullptr || !gSecurityManager->IsPrivilegedUser();
    values->temporary = ReadTemporaryFolderSetting();
    values->memory = ReadMemorySettings();
    LoadKeysPage(values);
    FillSortOrderPage(values);
    values->fonts = ReadFontSettings();
    values->fontList = FontMenuEntries();
    {
        unsigned char name[256];
        TbGetFontName(values->fonts.font, name);
        values->fontItem = FontMenuIndex(values->fonts.font, std::string(reinterpret_cast<const char*>(name + 1), name[0]),
            values->fontList);
        // Remembers the item the font was shown as. Save compares against it, so a font that is
        // not in the list survives an accepted dialog as long as the user picks no other item.
        values->shownFontItem = values->fontItem;
        TbGetFontName(values->fonts.secondFont, name);
        values->methodFontItem = FontMenuIndex(values->fonts.secondFont,
            std::string(reinterpret_cast<const char*>(name + 1), name[0]), values->fontList);
        values->shownMethodFontItem = values->methodFontItem;
    }
    values->editing = ReadEditingChoices();
    values->structureLook = ReadStructureLookItem();
    values->structureLookLocked = header.size() <= size_t(kVersionOffset) || header[kVersionOffset] >= kLookChoiceVersion;
    values->windowsLook = ReadPlatformLookItem(/*windows=*/true, false);
    values->macLook = ReadPlatformLookItem(/*windows=*/false,
        header.size() > size_t(kMacLookDefaultOffset) && header[kMacLookDefaultOffset] != 0);
    // The looks as loaded: structure, Windows, Mac. Save writes a look back when it differs from
    // its entry here.
    values->shownLooks[0] = values->structureLook;
    values->shownLooks[1] = values->windowsLook;
    values->shownLooks[2] = values->macLook;
    // Access: the lists, the choices, and who may change them.
    const std::vector<UserListEntry> users = FillUserList(/*withoutNone=*/false);
    values->userNames = UserListText(users);
    values->defaultUser = UserListPosition(users, ReadDefaultUser());
    std::vector<std::string> groups;
    FillUserAndGroupList(&groups);
    for (size_t i = 0; i < groups.size(); ++i) {
        // The first entry is every group (named here when the program's
        // texts leave it unnamed).
        const std::string name = i == 0 && groups[i].empty() ? std::string(kAllGroupsFallback) : groups[i];
        // Builds one line of numbered names, such as "1 All groups, 2 Sales". The numbers are the
        // 1-based positions the access choices use.
        values->groupNames += (i == 0 ? "" : ", ") + std::to_string(i + 1) + " " + name;
    }
    // One check covers both fields: the access word ends at byte 68, and the owner at 48 to 51
    // lies before it.
    if (header.size() >= size_t(kDesignAccessOffset + 2)) {
        int16_t access = 0;
        std::memcpy(&access, header.data() + kDesignAccessOffset, 2);
        values->designAccess = UserNumberOfListIndex(access);
        int32_t owner = 0;
        std::memcpy(&owner, header.data() + kStructureOwnerOffset, 4);
        // The stored owner has 32 bits, the conversion takes 16. Clamping makes 70000 into 32767,
        // where a plain cast would wrap it to 4464, the index of some other entry.
        values->structureOwner = UserNumberOfListIndex(int16_t(std::clamp<int32_t>(owner, INT16_MIN, INT16_MAX)));
    }
    values->userModeOwner = UserNumberOfListIndex(int16_t(std::clamp<int32_t>(ReadUserModeOwner(), INT16_MIN, INT16_MAX)));
    values->accessLocked = values->comparisonLocked;
    // Stricter than the access lock: the structure's owner can be changed by the designer alone,
    // not by every privileged user.
    values->ownerLocked = gSecurityManager == nullptr || !gSecurityManager->IsDesigner();
    const int32_t minutes = ReadConnectionTimeout();
    // 0 minutes is the stored form of unlimited and has to be passed as the flag. As a plain
    // number it would be clamped to 1 minute and show at the slider's left end.
    values->timeoutSlider = TimeoutToSlider(minutes, /*unlimited=*/minutes == 0);
    values->rightToLeft = ReadRightToLeftSetting() + 1;
    values->showToolbar = IsMainToolbarShown();
    values->showApplicationWindow = ReadShowApplicationWindow();
    values->printProgress = ReadPrintProgressShown();
    values->automaticReconnection = ReadAutomaticReconnection();
    LoadPublicationSettings(values);
    // Setting ids count from 1, the array from 0. A single setting that matches no preset is
    // enough to mark the whole scheduler as custom.
    for (int16_t id = 1; id <= kSchedulerSettingCount; ++id) {
        SchedulerValues scheduler;
        int16_t preset = 0;
        (void)ReadSchedulerSettings(id, &scheduler, &preset);   // a missing setting shows its defaults' preset
        values->schedulerPresets[id - 1] = preset + 1;
        if (preset == kSchedulerPresetCustom)
            values->customScheduler = true;
    }
    // With custom values the preset positions mean nothing, so all are put on the first item. Save
    // leaves the stored settings alone while customScheduler stays set, so these placeholders are
    // not written over them.
    if (values->customScheduler)
        std::fill(std::begin(values->schedulerPresets), std::end(values->schedulerPresets), 1);
    std::vector<AllowDenyEntry> entries;
    (void)ReadAllowDenyList(&entries);   // a missing list shows empty
    values->allowDeny = AllowDenyText(entries);
    // Save parses and writes the list when the text differs from this copy; an untouched text is
    // neither checked nor stored again.
    values->storedAllowDeny = values->allowDeny;
    values->networkPort = ReadNetworkPort();
    values->web = ReadWebSettings();
    values->storedWeb = values->web;
    sProxy->Read(&values->soapUseProxy, &values->soapProxyHost, &values->soapProxyPort);
    LoadMethodEditorPage(values);
    LoadFormEditorPage(values);
    // The two output switches share the flags word with the start-up choice and the header
    // switches, but have fields of their own in the values, so they are read apart from the table.
    if (header.size() >= size_t(kFlagsOffset + 2)) {
        uint16_t flags = 0;
        std::memcpy(&flags, header.data() + kFlagsOffset, 2);
        values->methodListing = (flags & kListingFlag) != 0;
        values->methodFlow = (flags & kFlowFlag) != 0;
    }
    values->design = ReadDesignSettings();
    values->shownDesign = values->design;
}

// The compiler page's values from its block (the defaults when it does
// not read) and the stored names and switch.
void LoadCompilerPage(Handle block, DatabasePropertiesValues* values)
{
    values->compilerOptions = DefaultCompilerOptions();
    const std::vector<uint8_t> bytes = BytesOf(block);
    (void)DecodeCompilerBlock(bytes.data(), bytes.size(), &values->compilerOptions);   // damaged: the defaults, written anew
    values->compiler = CompilerPageOfOptions(values->compilerOptions);
    // This switch is stored outside the block, so it is read and saved even when another client
    // holds the block.
    values->compiler.errorFile = ReadCompilerErrorFileSwitch();
    std::string names[kCompilerMethodCount];
    ReadCompilerMethodNames(names);
    // The stored names carry a common prefix; the page shows and edits the part behind it, and
    // BuildCompilerMethodNames receives them in that short form.
    const size_t prefix = std::strlen(kCompilerMethodPrefix);
    for (int32_t i = 0; i < kCompilerMethodCount; ++i)
        values->compiler.names[i] = names[i].substr(prefix);
}

// The compiler page back: its block (unless another client holds it) and
// the names; values that do not fit are refused before anything of their
// group is written.
void SaveCompilerPage(DatabasePropertiesValues& values, Handle block)
{
    WriteCompilerErrorFileSwitch(values.compiler.errorFile);
    if (values.compilerLocked || block == nullptr)
        return;
    std::string refused;
    // The page is applied to a copy, so a refusal halfway through leaves the loaded options as
    // they were. The names further down are still tried after such a refusal, as a group of their
    // own.
    CompilerOptions options = values.compilerOptions;
    if (!ApplyCompilerPage(values.compiler, &options, &refused)) {
        values.refused += (values.refused.empty() ? "" : "; ") + refused;
    } else {
        const std::vector<uint8_t> bytes = EncodeCompilerBlock(options);
        TbSetHandleSize(block, int32_t(bytes.size()));
        // Resizing can fail for lack of memory. The size is read back, and the bytes are copied
        // and written when it fits; otherwise the block keeps its old content. The handle is
        // dereferenced after the resize because the block may have moved.
        if (TbGetHandleSize(block) == int32_t(bytes.size())) {
            std::memcpy(*block, bytes.data(), bytes.size());
            PseudoWriteResource(block);
        }
    }
    std::vector<uint8_t> record;
    std::string stored[kCompilerMethodCount];
    ReadCompilerMethodNames(stored);
    if (!BuildCompilerMethodNames(values.compiler.names, &record, &refused)) {
        values.refused += (values.refused.empty() ? "" : "; ") + refused;
        return;
    }
    std::string typed[kCompilerMethodCount];
    // The new record is decoded again so that both sides of the comparison have the stored form.
    // Names that come out the same cause no write.
    DecodeCompilerMethodNames(record.data(), record.size(), typed);
    if (!std::equal(std::begin(typed), std::end(typed), std::begin(stored))
        && !WriteCompilerMethodNames(record))
        values.refused += (values.refused.empty() ? "" : "; ") + std::string("the compiler method names could not be written");
}

// Stores the accepted values page by page. A group that does not fit adds its reason to
// values.refused and the next group goes on, so one bad value does not hold back the others;
// nothing already written is taken back. The header comes last, followed by the update of the
// resource file.
void Save(DatabasePropertiesValues& values, Handle header, Handle styles)
{
    bool unlimited = false;
    const int32_t minutes = SliderToTimeout(values.timeoutSlider, &unlimited);
    // The unlimited end is stored as 0 minutes.
    const int32_t stored = unlimited ? 0 : minutes;
    // A new timeout takes effect in the running program when it could be stored, so that the two
    // do not drift apart.
    if (WriteConnectionTimeout(stored))
        ApplyConnectionTimeout(stored);
    // The dialog's items 1 to 3 are stored as 0 to 2; an item outside is pulled to the nearest end
    // first.
    if (WriteRightToLeftSetting(std::clamp(values.rightToLeft, 1, 3) - 1))
        ApplyRightToLeftSetting();
    if (values.showToolbar != IsMainToolbarShown())
        (void)ShowMainToolbar(values.showToolbar);   // a toolbar that cannot be made stays hidden
    SavePrintSettings(values.showApplicationWindow, values.printProgress);
    ApplyShowApplicationWindow();
    SavePublicationSettings(values.publish, values.publicationName, values.serverName);
    WriteAutomaticReconnection(values.automaticReconnection);
    ApplyAutomaticReconnection(values.automaticReconnection);
    // The scheduler's presets only when no custom values are kept.
    if (!values.customScheduler) {
        for (int16_t id = 1; id <= kSchedulerSettingCount; ++id) {
            SchedulerValues scheduler;
            // The position is clamped before it becomes a preset index, so a value of 0 or 7 from
            // the dialog selects the first or the third preset.
            GetSchedulerPreset(int16_t(std::clamp(values.schedulerPresets[id - 1], 1, 3) - 1), &scheduler.ticksBetween,
                &scheduler.minTime, &scheduler.maxTime);
            (void)WriteSchedulerSettings(id, scheduler);   // a setting not written keeps its stored one
        }
        ApplyDatabaseSchedulerSettings();
    }
    if (styles != nullptr && !values.stylesReadOnly) {
        const std::vector<uint8_t> bytes = BuildStylesList(values.styles);
        TbSetHandleSize(styles, int32_t(bytes.size()));
        // As with the compiler block, the list is copied in when the handle really has the new
        // size, and the old list stays when it could not be resized.
        if (TbGetHandleSize(styles) == int32_t(bytes.size())) {
            std::memcpy(*styles, bytes.data(), bytes.size());
            PseudoWriteResource(styles);
        }
    }
    // Start-up, access, memory, keys and sort order.
    if (!values.comparisonLocked)
        WriteTextComparison(values.textComparison);
    std::string refused;
    // The first group that can refuse, so its reason is assigned. Those after it are appended with
    // a semicolon between them.
    if (!SaveTemporaryFolderSetting(values.temporary, &refused))
        values.refused = refused;
    if (!SaveMemorySettings(values.memory, &refused))
        values.refused += (values.refused.empty() ? "" : "; ") + refused;
    if (values.allowDeny != values.storedAllowDeny) {
        std::vector<AllowDenyEntry> entries;
        if (ParseAllowDenyText(values.allowDeny, &entries, &refused))
            (void)SaveAllowDenyList(entries);   // a list not written keeps the stored one
        else
            values.refused += (values.refused.empty() ? "" : "; ") + refused;
    }
    if (!WriteNetworkPort(values.networkPort, &refused))
        values.refused += (values.refused.empty() ? "" : "; ") + refused;
    if (!WriteWebSettings(values.web, &values.storedWeb, &refused))
        values.refused += (values.refused.empty() ? "" : "; ") + refused;
    else
        CurrentWebSettingsDelegate().SettingsConfirmed();
    // Host and port are checked together and written together: a bad port keeps the new host from
    // being stored too. The check runs whether or not the proxy is switched on.
    if (!CheckSoapProxySettings(values.soapProxyHost, values.soapProxyPort, &refused))
        values.refused += (values.refused.empty() ? "" : "; ") + refused;
    else
        sProxy->Write(values.soapUseProxy, values.soapProxyHost, values.soapProxyPort);
    if (!WriteEditingChoices(values.editing, &refused))
        values.refused += (values.refused.empty() ? "" : "; ") + refused;
    // The font changes only when another item is chosen: a font the list
    // does not have shows item 1 and is kept as it is.
    if (values.fontItem != values.shownFontItem)
        values.fonts.font = FontOfMenuIndex(values.fontList, values.fontItem, values.fonts.font);
    if (values.methodFontItem != values.shownMethodFontItem)
        values.fonts.secondFont = FontOfMenuIndex(values.fontList, values.methodFontItem, values.fonts.secondFont);
    // A negative result is the refusal; other results are not reported.
    if (WriteFontSettings(values.fonts, &refused) < 0)
        values.refused += (values.refused.empty() ? "" : "; ") + refused;
    SaveMethodEditorPage(values);
    SaveFormEditorPage(values);
    if (!SaveDesignSettings(values.design, values.shownDesign, &refused))
        values.refused += (values.refused.empty() ? "" : "; ") + refused;
    // The looks: the structure's when it changed (and may), then the
    // platforms' while the structure's is automatic.
    bool looksChanged = false;
    if (!values.structureLookLocked && values.structureLook != values.shownLooks[0])
        looksChanged = WriteStructureLookItem(values.structureLook);
    // The setting is read again after the write above. A structure look switched to automatic,
    // item 1, in this same dialog therefore lets the platform looks be stored at once.
    if (ReadStructureLookItem() == 1) {
        // The write stands on the left of the or on purpose: with looksChanged in front, an
        // earlier change would short-circuit it and the look would not be stored.
        if (values.windowsLook != values.shownLooks[1])
            looksChanged = WritePlatformLookItem(/*windows=*/true, values.windowsLook) || looksChanged;
        if (values.macLook != values.shownLooks[2])
            looksChanged = WritePlatformLookItem(/*windows=*/false, values.macLook) || looksChanged;
    }
    // Applied once after all looks are stored, not after each of them.
    if (looksChanged)
        sDelegate->ApplyLooks();
    SaveSortOrderPage(values);
    SaveKeysPage(values);
    // A position outside its list keeps the stored choice.
    const int32_t groupCount = CountGroupListEntries();
    // Positions count from 1. The list is counted anew at saving time, so a choice is measured
    // against the groups that exist now, not those shown when the dialog opened.
    const auto inGroups = [groupCount](int32_t position) { return position >= 1 && position <= groupCount; };
    if (!values.accessLocked) {
        const std::vector<UserListEntry> users = FillUserList(/*withoutNone=*/false);
        if (values.defaultUser >= 1 && size_t(values.defaultUser) <= users.size())
            WriteDefaultUser(UserOfListIndex(users, values.defaultUser));
        if (inGroups(values.userModeOwner))
            WriteUserModeOwner(UserListIndexOfNumber(int16_t(values.userModeOwner)));
    }
    // The smallest header written back has 48 bytes. That covers the flags word at 2, the user
    // list byte at 7 and the autosave time at 44; the fields behind them are checked one by one
    // below.
    if (header != nullptr && TbGetHandleSize(header) >= kAutosaveOffset + 4) {
        // Multiplied in 64 bits before clamping: 600000 hours are 2160000000 seconds, more than a
        // signed 32-bit field holds, and are stored as INT32_MAX. Negative hours become 0.
        const int64_t seconds = std::clamp<int64_t>(int64_t(values.autosaveHours) * kSecondsPerHour, 0, INT32_MAX);
        const int32_t kept = int32_t(seconds);
        std::memcpy(*header + kAutosaveOffset, &kept, 4);
        uint16_t flags = 0;
        std::memcpy(&flags, *header + kFlagsOffset, 2);
        const int32_t startup = std::clamp(values.startup, 1, kStartupChoices) - 1;
        // The two start-up bits are cleared before the new choice goes in, and the other bits
        // stay. Choice 3 becomes 2, shifted to 0x8000.
        flags = uint16_t((flags & ~kStartupBits) | (startup << kStartupShift));
        flags = uint16_t(flags & ~(kListingFlag | kFlowFlag));
        flags = uint16_t(flags | (values.methodListing ? kListingFlag : 0) | (values.methodFlow ? kFlowFlag : 0));
        // The word must be back in the header before the switches are written, since
        // WriteHeaderSwitch reads it from there. Stored after that loop, it would undo their bits.
        std::memcpy(*header + kFlagsOffset, &flags, 2);
        (*header)[kListUsersOffset] = values.listUsers ? 0 : 1;
        for (int32_t i = 0; i < kHeaderSwitchCount; ++i)
            WriteHeaderSwitch(reinterpret_cast<uint8_t*>(*header), size_t(TbGetHandleSize(header)),
                kHeaderSwitchPlaces[i], values.headerSwitches[i]);
        if (TbGetHandleSize(header) > kSortedUsersOffset)
            (*header)[kSortedUsersOffset] = values.sortedUsers ? 1 : 0;
        if (TbGetHandleSize(header) >= kDesignAccessOffset + 2) {
            // Besides the user's right, the position must lie in the present group list; otherwise
            // the stored access word is kept.
            if (!values.accessLocked && inGroups(values.designAccess)) {
                const int16_t access = UserListIndexOfNumber(int16_t(values.designAccess));
                std::memcpy(*header + kDesignAccessOffset, &access, 2);
            }
            if (!values.ownerLocked && inGroups(values.structureOwner)) {
                const int32_t owner = UserListIndexOfNumber(int16_t(values.structureOwner));
                std::memcpy(*header + kStructureOwnerOffset, &owner, 4);
            }
        }
        PseudoWriteResource(header);
    }
    // Writes the changed resources of the current file out, after the header and the styles have
    // been handed over.
    PseudoUpdateResFile(PseudoCurResFile());
}

} // namespace

// --- the styles list ---

bool ParseStylesList(const std::vector<uint8_t>& bytes, std::vector<PropertyStyle>* styles)
{
    // Reads as many whole entries as the bytes hold and answers whether that was all the count
    // promised. A count of 5 with room for 3 gives three styles and false; a negative count gives
    // none and false. No bytes at all is a valid empty list, a single byte is not. The caller
    // makes the styles read-only on false, so a partial list does not replace the stored one.
    styles->clear();
    if (bytes.size() < 2)
        return bytes.empty();
    int16_t count = 0;
    std::memcpy(&count, bytes.data(), 2);
    const int32_t whole = int32_t((bytes.size() - 2) / size_t(kStyleEntrySize));
    const int32_t read = std::clamp<int32_t>(count, 0, whole);
    for (int32_t i = 0; i < read; ++i) {
        const uint8_t* entry = bytes.data() + 2 + size_t(i) * size_t(kStyleEntrySize);
        PropertyStyle style;
        style.name = PascalText(entry, kStyleNameField);
        // The definition's field begins where the name's ends, at byte 32 of the entry.
        style.definition = PascalText(entry + kStyleNameField, kStyleDefinitionField);
        if (int32_t(style.name.size()) > kStyleNameMax)
            style.name.resize(size_t(kStyleNameMax));
        styles->push_back(std::move(style));
    }
    return count == read;
}

// Lays out a 16-bit count followed by entries of fixed size, the form ParseStylesList reads. An
// empty list becomes two zero bytes. The buffer starts zeroed, so the unused ends of the text
// fields hold zeros. Styles beyond INT16_MAX are dropped, as the count could not express them.
std::vector<uint8_t> BuildStylesList(const std::vector<PropertyStyle>& styles)
{
    const size_t count = std::min<size_t>(styles.size(), size_t(INT16_MAX));
    std::vector<uint8_t> bytes(2 + count * size_t(kStyleEntrySize), 0);
    const int16_t stored = int16_t(count);
    std::memcpy(bytes.data(), &stored, 2);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* entry = bytes.data() + 2 + i * size_t(kStyleEntrySize);
        // The two maxima must stay below the field sizes 32 and 81, because PutPascal adds a
        // length byte; a larger one would run into the next field.
        PutPascal(styles[i].name, kStyleNameMax, entry);
        PutPascal(styles[i].definition, kStyleDefinitionMax, entry + kStyleNameField);
    }
    return bytes;
}

// --- the dialog ---

void SetDatabasePropertiesDelegate(DatabasePropertiesDelegate& delegate)
{
    // The address alone is kept: the delegate must live until another is set or
    // ResetDatabasePropertiesDelegate is called.
    sDelegate = &delegate;
}

void ResetDatabasePropertiesDelegate()
{
    sDelegate = &sNullDelegate;
}

// --- the page list ---

namespace {

// The options at the end of an item, each after a colon.
struct PageItem {
    std::string title;
    int16_t page = 0;
    bool hasPage = false;
    bool design = false;
    bool never = false;
};

// Accepts an optional minus and one to five digits. The limit keeps the later strtol within a
// long; a lone minus or an empty text is not a number.
bool IsPageNumber(const std::string& text)
{
    const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    return text.size() > digits && text.size() - digits <= 5
        && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// Takes the options off from the right. "Title:3:d" first loses "d", then "3", and leaves "Title"
// as a design-only page 3. An unknown option ends the search and stays in the title with
// everything before it, so a title may hold a colon itself: "A:B" stays "A:B".
PageItem ParsePageItem(const std::string& item)
{
    PageItem parsed;
    std::string rest = item;
    for (size_t colon; (colon = rest.rfind(':')) != std::string::npos;) {
        const std::string option = rest.substr(colon + 1);
        if (option == "d") {
            parsed.design = true;
        } else if (option == "m") {
            parsed.never = true;
        } else if (IsPageNumber(option)) {
            const long number = std::strtol(option.c_str(), nullptr, 10);
            // Five digits reach 99999, more than a page number's 16 bits, so the number is clamped
            // and not cut.
            parsed.page = int16_t(std::clamp<long>(number, INT16_MIN, INT16_MAX));
            parsed.hasPage = true;
        } else {
            break;
        }
        rest.resize(colon);
    }
    parsed.title = rest == "Web" ? "Web (Client)" : rest;
    return parsed;
}

std::vector<PreferencePageRow> sPageList;
bool sPageListBuilt = false;
bool sPageListDesign = false;

} // namespace

// Turns the item texts into rows up to the first empty item. An item without a positive page
// number heads a group; the others are pages. From "A", "B:4", "C:5", "D", "E:6" come the open
// group A leading to page 4 and the collapsed group D leading to page 6.
std::vector<PreferencePageRow> BuildPreferencePageList(const std::vector<std::string>& items, bool design)
{
    std::vector<PreferencePageRow> rows;
    // The current group is kept as an index because adding rows may move the vector's storage and
    // leave a pointer dangling. SIZE_MAX means that no group has come yet.
    size_t group = SIZE_MAX;
    bool firstGroup = true;
    for (const std::string& item : items) {
        if (item.empty())
            break;
        const PageItem parsed = ParsePageItem(item);
        // Items left out here do not count as the first group, so the first group that is shown is
        // the open one.
        if (parsed.never || (parsed.design && !design))
            continue;
        PreferencePageRow row;
        row.title = parsed.title;
        if (!parsed.hasPage || parsed.page <= 0) {
            row.group = true;
            row.collapsed = !firstGroup;
            firstGroup = false;
            group = rows.size();
        } else {
            row.page = parsed.page;
            // A group takes the page of the first row shown under it, and later rows find the
            // field filled. A group without any shown page keeps 0.
            if (group != SIZE_MAX && rows[group].page == 0)
                rows[group].page = parsed.page;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Builds the list at the first call and again when the mode changes. One list serves both modes,
// so the returned reference shows the other mode's rows after a call with the other value.
const std::vector<PreferencePageRow>& GetPreferencePageList(bool design)
{
    if (!sPageListBuilt || sPageListDesign != design) {
        std::vector<std::string> items;
        // The strings are numbered from 1 and end at the first empty one. The buffer is cleared
        // each time, so text left over from the previous string cannot pass for another item. The
        // bound keeps the 16-bit index from overflowing.
        for (int16_t index = 1; index < INT16_MAX; ++index) {
            unsigned char text[256] = {};
            TbGetIndString(text, kPreferencePagesList, index);
            if (text[0] == 0)
                break;
            items.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
        }
        sPageList = BuildPreferencePageList(items, design);
        sPageListBuilt = true;
        sPageListDesign = design;
    }
    return sPageList;
}

// Gives the page to open with. The asked page is taken when it is in range and has a row that is
// not a group. Otherwise the first row's page is used, which for a group is its first page, and
// kGeneralPage when that is out of range too. With no rows, the range alone decides.
int16_t ListedPreferencePage(const std::vector<PreferencePageRow>& rows, int16_t asked)
{
    const bool known = asked >= kGeneralPage && asked <= kPropertiesPageCount;
    if (rows.empty())
        return known ? asked : kGeneralPage;
    for (const PreferencePageRow& row : rows)
        if (!row.group && row.page == asked && known)
            return asked;
    const int16_t first = rows.front().page;
    return first >= kGeneralPage && first <= kPropertiesPageCount ? first : kGeneralPage;
}

// Answers whether the dialog was accepted, not whether every value was stored; refused values are
// reported by a message and the answer is still true. A missing resource layer or header, a header
// held by another client and a cancelled dialog all give false.
bool OpenDatabaseProperties(int16_t firstPage, bool design)
{
    if (!PseudoResLayerPresent())
        return false;
    ServerLockGuard headerLock(kHeaderType, 0);
    bool headerByOther = false;
    Handle header = headerLock.Take(&headerByOther);
    if (header == nullptr)
        return false;
    // The guard holds nothing in this case, so returning here does not touch the other client's
    // lock.
    if (headerByOther) {
        unsigned char text[256] = {};
        TbGetIndString(text, kStructureMessagesList, kHeaderLockedItem);
        sDelegate->ShowMessage(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
        return false;
    }
    // The styles list is made (empty) when it does not exist and nobody holds it.
    (void)PseudoGetResourceSize(kStylesType, 0);   // only whether it exists: the error says
    if (PseudoResError != 0 && PseudoWhoLocked(kStylesType, 0) == 0) {
        // Two zero bytes are a complete list with a count of 0.
        OwnedHandle empty(TbNewHandleClear(2));
        if (empty) {
            const Handle added = empty.Get();   // the file's from the addition on
            PseudoAddResource(std::move(empty), kStylesType, 0);
            if (PseudoResError == 0)
                PseudoWriteResource(added);
        }
    }
    // Locked after the step above, so that a list just made is found and held. If it could not be
    // made, the fetch gives null and the styles are read-only.
    ServerLockGuard stylesLock(kStylesType, 0);
    bool stylesByOther = false;
    Handle styles = stylesLock.Take(&stylesByOther);
    DatabasePropertiesValues values;
    values.stylesReadOnly = styles == nullptr || stylesByOther;
    // A damaged list is shown as far as it reads, and not written back.
    if (!ParseStylesList(BytesOf(styles), &values.styles))
        values.stylesReadOnly = true;
    Load(BytesOf(header), &values);
    // The compiler's block, made with the default settings when the
    // structure has none and nobody holds it.
    (void)PseudoGetResourceSize(kCompilerType, kCompilerId);   // only whether it exists: the error says
    // The error belongs to the size request just before it and would be overwritten by another
    // resource call in between. An existing block held by another client is not replaced either.
    if (PseudoResError != 0 && PseudoWhoLocked(kCompilerType, kCompilerId) == 0) {
        const std::vector<uint8_t> bytes = EncodeCompilerBlock(DefaultCompilerOptions());
        OwnedHandle block(TbNewHandle(int32_t(bytes.size())));
        if (block) {
            std::memcpy(*block.Get(), bytes.data(), bytes.size());
            const Handle added = block.Get();   // the file's from the addition on
            PseudoAddResource(std::move(block), kCompilerType, kCompilerId);
            if (PseudoResError == 0)
                PseudoWriteResource(added);
        }
    }
    ServerLockGuard compilerLock(kCompilerType, kCompilerId);
    bool compilerByOther = false;
    Handle compilerBlock = compilerLock.Take(&compilerByOther);
    // A locked compiler page is still loaded and shown; SaveCompilerPage then stores its error
    // file switch and nothing else.
    values.compilerLocked = compilerBlock == nullptr || compilerByOther;
    LoadCompilerPage(compilerBlock, &values);
    // A given page, else the page shown last, when the page list of the
    // mode shows it.
    values.page = ListedPreferencePage(GetPreferencePageList(design),
        firstPage >= kGeneralPage && firstPage <= kPropertiesPageCount ? firstPage : sLastPage);
    values.backup.loaded = CurrentBackupPagesDelegate().LoadSettings(&values.backup.settings, &values.backup.next,
        &values.backup.nextTime);
    if (values.backup.loaded)
        CurrentBackupPagesDelegate().LoadFiles(&values.backup.files);
    // Taken before the dialog can change the value, since the question below depends on whether
    // the user changed it.
    const int32_t loadedComparison = values.textComparison;
    bool accepted = sDelegate->RunDialog(&values);
    // A text comparison changed to one the data was not built with is asked
    // for first; a refusal goes back to the dialog with its edits.
    while (accepted && !values.comparisonLocked && values.textComparison != loadedComparison
        && values.textComparison != values.builtComparison) {
        unsigned char text[256] = {};
        TbGetIndString(text, kPropertiesQuestionsList, kComparisonChangeItem);
        if (sDelegate->ConfirmComparisonChange(std::string(reinterpret_cast<const char*>(text + 1), text[0])))
            break;
        accepted = sDelegate->RunDialog(&values);
    }
    // Weekly backups need a day: the dialog goes on with its edits.
    while (accepted && values.backup.loaded && values.backup.noWeeklyDay) {
        sDelegate->ShowMessage(kNoWeeklyDayText);
        accepted = sDelegate->RunDialog(&values);
    }
    // Remembered after a cancel too, so the next opening returns to the page the user was looking
    // at.
    if (values.page >= kGeneralPage && values.page <= kPropertiesPageCount)
        sLastPage = values.page;
    if (accepted) {
        // The styles are passed as null when they may not be written. Save and SaveCompilerPage
        // both add to values.refused, so the message waits until the two have run.
        Save(values, header, values.stylesReadOnly ? nullptr : styles);
        SaveCompilerPage(values, compilerBlock);
        // Like the settings of the other pages, a preferences file that
        // cannot be written is not reported here.
        if (values.backup.loaded)
            (void)CurrentBackupPagesDelegate().StoreSettings(values.backup.settings);
        if (!values.refused.empty())
            sDelegate->ShowMessage("Not stored: " + values.refused + ".");
    }
    return accepted;
}

// Opens with the design mode's page list, which includes the items marked "d". A page number out
// of range leads to the page shown last.
bool ShowDatabaseProperties(int16_t page)
{
    return OpenDatabaseProperties(page, /*design=*/true);
}

// --- the pages ---

void LoadKeysPage(DatabasePropertiesValues* values)
{
    values->keys = ReadKeySettings();
}

void SaveKeysPage(const DatabasePropertiesValues& values)
{
    (void)WriteKeySettings(values.keys);   // a record not written keeps the stored one
}

// Changes the given settings in memory and writes nothing; SaveKeysPage stores them once the
// dialog is accepted. False means the user gave no combination, and the settings are unchanged.
bool ChangeKeySetting(KeySettings* keys, KeySetting which)
{
    const uint16_t word = *KeyWordOf(keys, which);
    // The word packs two bytes, the low one first in the combination: 0x3A41 becomes 0x41 and
    // 0x3A. The question therefore opens with the present combination.
    KeyCombination pressed{uint8_t(word & 0xFF), uint8_t(word >> 8), *KeyModifiersOf(keys, which)};
    if (!sDelegate->AskKeyCombination(&pressed))
        return false;
    StoreKeyCombination(pressed, keys, which);
    return true;
}

void LoadMethodEditorPage(DatabasePropertiesValues* values)
{
    values->methodEditor = ReadMethodEditorSettings();
    // The indentation is edited as text and becomes a number again in SaveMethodEditorPage, where
    // a text that is not one can be refused.
    values->indentation = std::to_string(values->methodEditor.indentation);
}

void SaveMethodEditorPage(DatabasePropertiesValues& values)
{
    // Works on a copy that also receives the parsed indentation. The colours and the indentation
    // are both checked before the write, so one bad value keeps the whole page from being stored.
    MethodEditorSettings methodEditor = values.methodEditor;
    const auto colourOutside = [](uint16_t colour) { return colour > kColourIndexMax; };
    // Colours are stored from 0 and named from 1 to the user, hence the + 1 in the message.
    if (std::any_of(std::begin(methodEditor.colours), std::end(methodEditor.colours), colourOutside))
        values.refused += (values.refused.empty() ? "" : "; ")
            + std::string("a syntax kind's colour is not from 1 to ") + std::to_string(kColourIndexMax + 1);
    else if (!IndentationOfText(values.indentation, &methodEditor.indentation))
        values.refused += (values.refused.empty() ? "" : "; ") + std::string("the indentation is not a number from 1 to 99");
    else
        (void)WriteMethodEditorSettings(methodEditor);   // without a preferences file the editor keeps its defaults
}

void LoadFormEditorPage(DatabasePropertiesValues* values)
{
    values->formEditor = ReadFormEditorSettings();
}

void SaveFormEditorPage(DatabasePropertiesValues& values)
{
    const FormEditorSettings& form = values.formEditor;
    // Colour and step are checked together, and the page is stored whole or not at all.
    if (form.colour < 0 || form.colour > kColourIndexMax || form.moveStep < 1 || form.moveStep > kMoveStepMax)
        values.refused += (values.refused.empty() ? "" : "; ")
            + std::string("the form editor's colour is not from 1 to 256 or its step from 1 to 100");
    else
        (void)WriteFormEditorSettings(form);   // without a preferences file the editor keeps its defaults
}

void LoadPublicationSettings(DatabasePropertiesValues* values)
{
    (void)LoadDezudirAdarodFile();   // kept for the connection's look-ups; a missing file is no error
    values->publish = ReadPublishFlag();
    values->publicationName = ReadPublicationName();
    values->serverName = ReadServerName(OpenDatabaseName());
}

void FillSortOrderPage(DatabasePropertiesValues* values)
{
    // The codes are kept beside the list items made from them. SaveSortOrderPage uses them to see
    // whether the user chose another item.
    values->clientSortCode = ReadSortOrderCode(/*forBase=*/false);
    values->baseSortCode = ReadSortOrderCode(/*forBase=*/true);
    values->clientSortOrder = ItemOfSortOrderCode(values->clientSortCode);
    values->baseSortOrder = ItemOfSortOrderCode(values->baseSortCode);
    // Cleared first because the loop appends. The result reads like "1 First, 2 Second", numbered
    // as the items are.
    values->sortOrderNames.clear();
    const std::vector<std::string> sortOrders = SortOrderNames();
    for (size_t i = 0; i < sortOrders.size(); ++i)
        values->sortOrderNames += (i == 0 ? "" : ", ") + std::to_string(i + 1) + " " + sortOrders[i];
    values->compatibilityItem = ItemOfCompatibilityMode(ReadCompatibilityMode());
    values->ascii = ReadAsciiSettings();
}

void SaveSortOrderPage(const DatabasePropertiesValues& values)
{
    // A sort order chosen anew (within the list) stores its code.
    const int32_t sortOrders = int32_t(SortOrderNames().size());
    // The loaded code is converted again and compared with the item. An untouched choice gives the
    // same item on both sides, even for a code the list does not know, and such a code stays
    // stored.
    if (values.clientSortOrder != ItemOfSortOrderCode(values.clientSortCode) && values.clientSortOrder >= 1
        && values.clientSortOrder <= sortOrders)
        (void)WriteSortOrderCode(/*forBase=*/false, SortOrderCodeOfItem(values.clientSortOrder));   // no preferences file: kept
    if (values.baseSortOrder != ItemOfSortOrderCode(values.baseSortCode) && values.baseSortOrder >= 1
        && values.baseSortOrder <= sortOrders)
        (void)WriteSortOrderCode(/*forBase=*/true, SortOrderCodeOfItem(values.baseSortOrder));   // the structure's: always written
    (void)WriteCompatibilityMode(CompatibilityModeOfItem(values.compatibilityItem));   // a mode outside the list is not one
    (void)WriteAsciiSettings(values.ascii);   // without a preferences file the client keeps its defaults
}

// --- the time sliders ---

int32_t SliderToTimeout(int32_t position, bool* unlimited)
{
    *unlimited = false;
    // Maps the slider to minutes in five straight pieces of ten positions that grow steeper: 0 is
    // 1 minute, 10 is 5, 20 is 15, 30 is 30 and 40 is 60. A position left of the scale counts as
    // 0.
    const int32_t p = std::max<int32_t>(position, 0);
    if (p < 10)
        return 4 * p / 10 + 1;
    if (p < 20)
        return p - 5;
    // Fifteen minutes over ten positions, with the division rounding down: position 25 gives 75 /
    // 10 + 15 = 22.
    if (p < 30)
        return (15 * p - 300) / 10 + 15;
    if (p < 40)
        return (30 * p - 900) / 10 + 30;
    // The steepest piece, 144 minutes for each position: 45 gives 7200 / 10 + 60 = 780 minutes.
    // From position 50 on the timeout is unlimited.
    if (p < kUnlimitedPosition)
        return (1440 * p - 57600) / 10 + 60;
    *unlimited = true;
    return kUnlimitedTimeout;
}

// Uses the same break points as SliderToTimeout, solved for the position: 5, 15, 30 and 60 minutes
// lie at 10, 20, 30 and 40. Minutes between two positions are rounded down to the lower one.
// Without the flag, values are first clamped to 1 to 1500.
int32_t TimeoutToSlider(int32_t value, bool unlimited)
{
    if (unlimited)
        return kUnlimitedPosition;
    const int64_t v = std::clamp<int32_t>(value, 1, kUnlimitedTimeout);
    if (v < 5)
        return int32_t((10 * v - 10) / 4);
    if (v < 15)
        return int32_t(v + 5);
    if (v < 30)
        return int32_t((10 * v - 150) / 15 + 20);
    if (v < 60)
        return int32_t((10 * v - 300) / 30 + 30);
    // 780 minutes give 7200 / 1440 + 40 = 45. The upper end, 1500, gives 50, the same position as
    // unlimited.
    return int32_t((10 * v - 600) / 1440 + 40);
}

void SetSoapProxySettingsDelegate(SoapProxySettingsDelegate& delegate)
{
    // Load and Save use whichever delegate is set at that moment. The address is kept, so the
    // object has to outlive its use here.
    sProxy = &delegate;
}

// Checks the form of the settings without contacting the host. An empty host passes; a space or
// more than 255 characters does not. The error text is written on a refusal and left alone
// otherwise.
bool CheckSoapProxySettings(const std::string& host, int32_t port, std::string* error)
{
    if (host.size() > 255 || host.find(' ') != std::string::npos) {
        *error = "the proxy's address is not a host name";
        return false;
    }
    if (port < 1 || port > 65535) {
        *error = "the proxy's port must lie between 1 and 65535";
        return false;
    }
    return true;
}
