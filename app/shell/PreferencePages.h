// The stored settings behind the Database Properties' pages, with the
// readers that the dialog and the database opening share (one routine per
// setting, so that what the dialog shows is what the program applies).
// Negative ids are the structure's named values (on the server, shared by
// every client); ids of 0 and above live in the client's preferences file.
// One thread: the process that opens the database or runs the dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DatabaseParameterDelegate;

// --- right to left ('RTOL' -1) ---
// 0 left to right, 1 as the system's writing direction, 2 right to left.
constexpr int32_t kRightToLeftOff = 0;
constexpr int32_t kRightToLeftSystem = 1;
constexpr int32_t kRightToLeftOn = 2;
// The stored setting (0 when missing; a value outside 0 to 2 counts as 0).
// The system's direction is left to right here (there is no alternate font
// mode), so 1 stays 1 and lays nothing out right to left.
int32_t ReadRightToLeftSetting();
// Writes the setting (values outside 0 to 2 are refused: false).
bool WriteRightToLeftSetting(int32_t value);
// Makes the shell's right-to-left global the stored setting.
void ApplyRightToLeftSetting();
// The database parameters' delegate: a right-to-left setting stored by
// selector 37 becomes the shell's, and the frame's layout follows it.
DatabaseParameterDelegate& ShellDatabaseParameters();

// --- publication ---
// 'PUBL' -1: publish the database on the network (default on).
bool ReadPublishFlag();
// 'PBNM' -1: the publication name; an empty one becomes "KQ Server",
// written back the first time it is read.
constexpr const char* kPublicationNameDefault = "KQ Server";
std::string ReadPublicationName();
// 'SENM' -1: the server's name, at most 30 characters; an empty one becomes
// the structure's name without the part from ".KQ" on, written back.
constexpr int32_t kServerNameMax = 30;
std::string ReadServerName(const std::string& structureName);
// The default server name of a structure's name.
std::string DefaultServerName(const std::string& structureName);
// Writes the three values; the names are cut to their lengths (255, 30).
void SavePublicationSettings(bool publish, const std::string& name, const std::string& serverName);

// --- the web allow/deny list ('ALDN' -1) ---
// 34-byte records: a marker ('+' allow, '-' deny), a zero byte, a Pascal
// pattern of at most 31 characters in 32 bytes.
constexpr int32_t kAllowDenyRecordSize = 34;
constexpr int32_t kAllowDenyPatternMax = 31;
struct AllowDenyEntry {
    bool allow = true;
    std::string pattern;
};
// The records of a list; a list of the wrong size (0 or not a multiple of
// 34) counts as empty (false).
bool ParseAllowDenyList(const uint8_t* data, size_t size, std::vector<AllowDenyEntry>* entries);
// The list's bytes; a pattern longer than 31 characters is cut.
std::vector<uint8_t> BuildAllowDenyList(const std::vector<AllowDenyEntry>& entries);
// Reads the stored list: 0, or 100 when it cannot be read (then empty).
int16_t ReadAllowDenyList(std::vector<AllowDenyEntry>* entries);

// The list as text for the page: "+pattern" per record, comma separated.
std::string AllowDenyText(const std::vector<AllowDenyEntry>& entries);
// The list typed in that form (spaces around the items are dropped; an
// empty text is an empty list); false with the reason when an item has no
// marker, no pattern, a pattern longer than 31 characters or a zero byte.
bool ParseAllowDenyText(const std::string& text, std::vector<AllowDenyEntry>* entries, std::string* error);
// Writes the list and hands it, read back, to the network layer's address
// filter: 0, or the resource error.
int16_t SaveAllowDenyList(const std::vector<AllowDenyEntry>& entries);

// --- the client network port ('SEpo' -1) ---
int32_t ReadNetworkPort();
// A port outside 1 to 65535 is refused before it is written (false and the
// reason).
bool WriteNetworkPort(int32_t port, std::string* error);

// --- the connection time-out ('tim!' 0, in the preferences file) ---
constexpr int32_t kConnectionTimeoutDefault = 2;   // minutes
// The stored minutes (0: none), read from the preferences file.
int32_t ReadConnectionTimeout();
// Writes the minutes to the preferences file (negative values are refused).
bool WriteConnectionTimeout(int32_t minutes);
// Hands the minutes (0: none) to the connection, in seconds.
void ApplyConnectionTimeout(int32_t minutes);

// --- the connection and the windows ---
// 'AUre' -1: reconnect automatically after a lost link (default off),
// handed to the connection.
bool ReadAutomaticReconnection();
void WriteAutomaticReconnection(bool on);
void ApplyAutomaticReconnection(bool on);
// 'SHCW' -1 (byte): show the application window (default on), and
// 'PRPG' -1 (byte): the printing progress is not shown (default 0).
bool ReadShowApplicationWindow();
bool ReadPrintProgressShown();
void SavePrintSettings(bool showApplicationWindow, bool printProgress);
// Makes the application window's switch the stored one.
void ApplyShowApplicationWindow();

// --- the scheduler ('schd' 1 to 3 in the structure) ---
// One setting: ticks between the scheduler's turns (0 to 60), the minimum
// and the maximum time slice in 1/256 tick.
struct SchedulerValues {
    int32_t ticksBetween = 0;
    int32_t minTime = 0;
    int32_t maxTime = 256;
};
constexpr int16_t kSchedulerSettingCount = 3;
// The setting this machine runs with (a negative id names it).
constexpr int16_t kCurrentSchedulerSetting = 3;
constexpr int32_t kSchedulerRecordSize = 26;
// A record's values (its words in host order): false when it is shorter
// than 8 bytes. The preset the record names (its word 6 less 1; an older
// record without one: the preset its values match) replaces the values
// unless it is the custom one; a preset number out of range counts as
// custom. The slices are kept within 0 to 32512 (127 ticks).
bool DecodeSchedulerRecord(const uint8_t* data, size_t size, SchedulerValues* values, int16_t* preset);
// The 26-byte record of the values (their preset in word 6).
std::vector<uint8_t> EncodeSchedulerRecord(const SchedulerValues& values);
// Reads setting id (negative: the current one): 0, or the resource error
// with the defaults (0, 0, 256) when it is missing.
int16_t ReadSchedulerSettings(int16_t id, SchedulerValues* values, int16_t* preset);
int16_t WriteSchedulerSettings(int16_t id, const SchedulerValues& values);

// --- the keys ('KEYS' -1; the program's 'KEYS' 1 gives its defaults) ---
// Six 16-bit words: add-row key and modifiers, accept key and modifiers,
// cancel key and modifiers. A key word holds the key code in its high byte
// and the character in its low byte.
struct KeySettings {
    uint16_t addRowKey = 0x2C2F;        // '/' ...
    uint16_t addRowModifiers = 0x0300;  // ... with command and shift
    uint16_t acceptKey = 0x4C03;        // Enter
    uint16_t acceptModifiers = 0;
    uint16_t cancelKey = 0x351B;        // Escape
    uint16_t cancelModifiers = 0;
};
constexpr int32_t kKeysRecordSize = 12;
// The modifier bits a key setting keeps (command, shift, option).
constexpr uint16_t kKeyModifierMask = 0x0B00;
// A record's words (host order) over the settings; false when it is shorter
// than 12 bytes (the settings then stay as they were). The modifiers read
// are masked.
bool DecodeKeysRecord(const uint8_t* data, size_t size, KeySettings* keys);
std::vector<uint8_t> EncodeKeysRecord(const KeySettings& keys);
// The program's own keys ('KEYS' 1 of its resource files) over the
// settings: false (the settings as they were) when it has none.
bool ReadDefaultKeys(KeySettings* keys);
// The built-in keys, over them the program's 'KEYS' 1, over those the
// structure's 'KEYS' -1.
KeySettings ReadKeySettings();
// The page's three keys, in the order of its rows.
enum class KeySetting : int32_t { kAccept, kCancel, kAddRow };
constexpr int32_t kKeySettingCount = 3;
// The page's four boxes of a key show these modifier bits, in this order:
// command, shift, option, control (control is never kept: see the mask).
constexpr uint16_t kKeyModifierBoxBits[4] = {0x0100, 0x0200, 0x0800, 0x1000};
uint16_t* KeyWordOf(KeySettings* keys, KeySetting which);
uint16_t* KeyModifiersOf(KeySettings* keys, KeySetting which);
// A key combination as a key press gives it: its character, its key code
// and the event's modifiers.
struct KeyCombination {
    uint8_t character = 0;
    uint8_t keyCode = 0;
    uint16_t modifiers = 0;
};
// Stores a pressed combination as a key setting: the key word (code high,
// character low) and the modifiers masked.
void StoreKeyCombination(const KeyCombination& pressed, KeySettings* keys, KeySetting which);
// The name of a key word for the page: the named keys by their key code
// (Return, Enter, Esc, Tab, Space, the arrows, F1 to F15, ...), else the
// character (a letter in upper case), else "Key " and the word in
// hexadecimal.
std::string FormatKeyName(uint16_t keyWord);
// Writes 'KEYS' -1 (the modifiers masked): 0 or the resource error.
int16_t WriteKeySettings(const KeySettings& keys);

// --- the sort-order page's values ---
// 'DICS' -1: the compatibility mode (0, 126, 128 or 130), shown as a list
// position (1 for 0; 2 128, 3 130, 4 126).
int32_t ReadCompatibilityMode();
int32_t CompatibilityModeOfItem(int32_t item);
int32_t ItemOfCompatibilityMode(int32_t mode);
// 'SHDT' 1 (a switch) and 'ZRNT' 1 (two words: defaults 48 and 0), in the
// client's preferences file.
struct AsciiSettings {
    bool fourBytes = false;
    int16_t zero = 48;
    int16_t next = 0;
};
AsciiSettings ReadAsciiSettings();
bool WriteAsciiSettings(const AsciiSettings& settings);
bool WriteCompatibilityMode(int32_t mode);

// --- the structure's editing choices (32-bit values in the structure) ---
// 'afgn' -1: the form generation mode (1 to 3, default 2); 'TRHE' -1:
// comments made automatically; 'FEc3' -1 and 'FEsu' -1: the two formula
// editor switches. Values outside their ranges are refused (false).
struct EditingChoices {
    int32_t formGeneration = 2;
    bool autoComments = false;
    bool formulaEditor = false;
    bool designerFormulas = false;
};
EditingChoices ReadEditingChoices();
bool WriteEditingChoices(const EditingChoices& choices, std::string* error);

// --- the looks ('Look' 128: the structure's own; 2 and 3: those of the
// Windows and Mac OS platforms; a byte each in the structure, 255 for the
// automatic look) ---
constexpr uint8_t kAutomaticLook = 255;
// The list positions: the structure's look 1 (automatic), look n (0 to 5)
// at n + 2; a platform's look 1 (automatic), look n at n + 1 (for Windows,
// looks 5 and 6 both at 6). Missing values: the structure's look and the
// Windows look automatic, the Mac OS look 1 unless macAutomatic.
int32_t ReadStructureLookItem();
int32_t ReadPlatformLookItem(bool windows, bool macAutomatic);
// Write the look of a list position; a position outside its list is
// refused (false) before anything is written.
bool WriteStructureLookItem(int32_t item);
bool WritePlatformLookItem(bool windows, int32_t item);
constexpr int32_t kStructureLookItems = 7;
constexpr int32_t kMacLookItems = 7;
constexpr int32_t kWindowsLookItems = 6;

// --- the sort orders ---
// The program's 'KQTR' resources name the sort orders of the page's lists
// (after item 1, none); their word at offset 8 is the id of the 'TRI2'
// resource whose first word is the code stored for them. The client's code
// is 'TRI2' 3 (its preferences file), the structure's 'TRI2' -3; a missing
// one is the program's 'TRI2' 3, else 0x4444.
constexpr int16_t kSortOrderCodeDefault = 0x4444;
std::vector<std::string> SortOrderNames();
int16_t ReadSortOrderCode(bool forBase);
// The code of a list item: 0 for item 1, 0x4444 when its resources are
// missing.
int16_t SortOrderCodeOfItem(int32_t item);
// The list item of a code: the first entry whose own code (the 'KQTR'
// first word) is it, else 1.
int32_t ItemOfSortOrderCode(int16_t code);
bool WriteSortOrderCode(bool forBase, int16_t code);

// --- memory ('mem!' in the structure, sizes in bytes, shown in MB) ---
struct MemorySettings {
    bool automatic = true;          // 'mem!' -8
    int32_t fixedMB = 16;           // 'mem!' -7: the cache of the manual mode
    int32_t cacheMB = 100;          // 'mem!' -2 ...
    int32_t minimumMB = 16;         // -3
    int32_t systemMinimumMB = 128;  // -5: the memory left to the system
    int32_t percent = 50;           // -6: of the physical memory
    bool showFlush = true;          // 'WFSH' -1
    bool lockMemory = false;        // 'LCKM' -1
};
// The largest size a 32-bit byte count holds.
constexpr int32_t kMemoryMBMax = 2047;
MemorySettings ReadMemorySettings();
// Writes the switches and the sizes of the chosen mode only (the other
// mode's stay as stored). A size outside 0 to 2047 MB or a percent outside
// 0 to 100 is refused before anything is written: false with the reason.
bool SaveMemorySettings(const MemorySettings& settings, std::string* error);

// The machine's physical memory in bytes, counted at most 2000 MB.
constexpr int64_t kPhysicalMemoryCounted = 0x7D000000;
int64_t TotalPhysicalMemory();
// The cache of the automatic mode: percent of the memory past the reserve
// (min when the memory is not above the reserve), at most max, at least
// min; min when max is min. total is the physical memory counted.
int64_t ComputeCacheSize(int64_t max, int64_t min, int64_t reserve, int32_t percent, int64_t total);
// The cache size the settings give on this machine, in bytes: the fixed
// size of the manual mode, else the automatic mode's.
int64_t ReadCacheSettings(const MemorySettings& settings);

// --- the temporary folder ('tmpm' -1: 0 automatic, 1 the user's; 'tmpf' -1
// the folder's path, at most 255 bytes) ---
struct TemporaryFolderSetting {
    bool user = false;
    std::string path;
};
constexpr int32_t kTemporaryPathMax = 255;
TemporaryFolderSetting ReadTemporaryFolderSetting();
// An empty path is stored with the automatic mode whatever was chosen; a
// path is stored ending with '/', so that the opening finds the folder. A
// path that is not absolute, holds a zero byte or is longer than 255 bytes
// is refused before anything is written: false with the reason.
bool SaveTemporaryFolderSetting(const TemporaryFolderSetting& setting, std::string* error);

// --- the text comparison ('cmps' -2: the choice; 'cmps' -1: the one the
// data was built with) ---
int32_t ReadTextComparison();
int32_t ReadBuiltTextComparison();
void WriteTextComparison(int32_t value);

// --- the user lists ---
// A list of users for a choice: unless without the none entry (number 0),
// it comes first; then every user of the first table (1 to n) and every
// user of the second (j numbered -(j + 10)) that is not deleted.
struct UserListEntry {
    int16_t number = 0;
    std::string name;
};
std::vector<UserListEntry> FillUserList(bool withoutNone);
// The position (from 1) of the user in the list; 1 when it is not there.
int32_t UserListPosition(const std::vector<UserListEntry>& list, int16_t number);
// The user at the position; 0 for the none entry or a position outside.
int16_t UserOfListIndex(const std::vector<UserListEntry>& list, int32_t position);
// The list as "1 name, 2 name, ..." for the page.
std::string UserListText(const std::vector<UserListEntry>& list);
// 'dusr' -1: the user whose name the log-in dialog shows first (0: none).
int16_t ReadDefaultUser();
void WriteDefaultUser(int16_t user);
// 'umod' -1: the group list index of the users who reach the User mode.
int32_t ReadUserModeOwner();
void WriteUserModeOwner(int32_t index);

// --- the font record ('xfon' 0 in the structure) ---
// 30 bytes of 16-bit words: the structure font, its regular and large text
// sizes, the second font and its size, the value 1, then zeros.
struct FontSettings {
    int16_t font = 1;
    int16_t regularSize = 12;
    int16_t largeSize = 14;
    int16_t secondFont = 1;
    int16_t secondSize = 12;
};
constexpr int32_t kFontRecordSize = 30;
constexpr int16_t kFontSizeMax = 255;
// A record's first five words (host order); false when it is shorter than
// 10 bytes (the settings then stay as they were).
bool DecodeFontRecord(const uint8_t* data, size_t size, FontSettings* fonts);
std::vector<uint8_t> EncodeFontRecord(const FontSettings& fonts);
// The stored record, the defaults above when it is missing or short.
FontSettings ReadFontSettings();
// Writes the record (made when missing): 0 or the resource error. A size
// outside 1 to 255 is refused before anything is written (-1 and the
// reason).
int16_t WriteFontSettings(const FontSettings& fonts, std::string* error);

// Fonts as the page's font list shows them: items 1 and 2 stand for the
// fonts 0 and 1 (the system's and the application's); the others are the
// list's entries by name and number.
struct FontMenuEntry {
    std::string name;
    int16_t font = 0;
};
// The fonts the drawing layer has, in the order of their numbers.
std::vector<FontMenuEntry> FontMenuEntries();
// The list's two fixed items.
constexpr int16_t kFontChoicesList = 403;
// The position of a font in the list (from 1): font 0 is 1, font 1 is 2;
// else the entry (from 2) of the font's name, else of its number, else 1.
int32_t FontMenuIndex(int16_t font, const std::string& fontName, const std::vector<FontMenuEntry>& list);
// The font of a position: 0 or less keeps the current font, 1 is font 0,
// 2 is font 1, else the entry's font (the current one past the list).
int16_t FontOfMenuIndex(const std::vector<FontMenuEntry>& list, int32_t position, int16_t current);
// The font settings as the application takes them at start: the older
// font number 4 and second font 3 become the application's font (1) and,
// unless keep, the three sizes grow by 4/3 (truncated; kept within 1 to
// 255).
void AdjustFontSettings(FontSettings* fonts, bool keep);

// The machine's IPv4 addresses for the web server's address list (host
// order, in the order the system lists them, each once). The page's list
// shows item 1 (every address) and then these.
std::vector<uint32_t> FillIPAddressList();
// The position (from 1) of the stored address: 1 for 0 (every address)
// or an address the machine does not have, else its place + 1.
int32_t IPAddressListPosition(const std::vector<uint32_t>& addresses, uint32_t stored);
// The address of a position: 0 for item 1 or a position outside the list.
uint32_t GetSelectedIPAddress(const std::vector<uint32_t>& addresses, int32_t position);

// --- the Design environment's settings ---
// Kept for the Design environment and its tools, which read them when they
// start: the structure's 'RWDB' -1 (its data may be changed, default on)
// and -2 (the structure may be changed, default on: the opening asks before
// a read-only structure is changed), 'SGGA' -1
// (automatic segments, default off) and 'QATZ' -1 (the forced drawing,
// default on; written only when changed); the client's 'LPME' 7 (the
// Explorer hides its list, default on), 'offs' 0 (the offscreen drawing
// mode: -4 fast, 0 normal), 'XTDE' 1 (leave the Design environment for the
// application at once; written only when changed) and the documentation's
// 'DOCH' 2 (its address), 3 (its folder, at most 255 bytes) and 4 (the
// remote documentation, default off).
struct DesignSettings {
    bool readWriteData = true;
    bool readWriteStructure = true;
    bool autoSegments = false;
    bool forceQuartz = true;
    bool hideExplorerList = true;
    bool fastOffscreen = false;
    bool exitDesign = false;
    std::string documentationAddress;
    std::string documentationFolder;
    bool remoteDocumentation = false;
};
// The offscreen drawing mode of fast drawing.
constexpr int32_t kFastOffscreenMode = -4;
// The documentation folder chosen in the folder dialog as it is stored: a
// folder inside the program's folder as "." and the rest of its path after
// that folder, any other as it is; a path of 256 characters or more is
// stored empty.
std::string DocumentationFolderOfChoice(const std::string& chosen, const std::string& programFolder);
// The folder that holds the program file (no "/" at its end); empty when
// the system does not say.
std::string ProgramFolderPath();
DesignSettings ReadDesignSettings();
// Stores the settings (those written only when changed, against shown). A
// documentation text longer than 255 bytes is refused before anything is
// written: false with the reason.
bool SaveDesignSettings(const DesignSettings& settings, const DesignSettings& shown, std::string* error);

// The settings the database opening applies, read by the routines above
// (the scheduler's own settings are applied by ApplyDatabaseSchedulerSettings),
// and the structure's sort order.
void LoadStoredSettingsAtOpening();
