// The program's settings files, kept in the user's configuration folder
// ("kqclient" under $XDG_CONFIG_HOME, else ~/.config): KQ.INI, with the
// scheduler's time slices (section "KQ_Station") and the clipboard and
// printing switches (section "All"), and KQDEBUG.INI, with the test and
// printing switches (sections "TESTING" and "PRINTING"). Both are
// optional: a missing file, section or key gives the key's default. The
// files are plain "[section]" / "key=value" text; sections and keys are
// matched without regard to case, and a value counts as a whole number
// read from its leading digits (with an optional '-'), 0 when it has none.
#pragma once

#include "process/ProcessScheduler.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One settings file, read whole; lookups never fail.
class ShellSettingsFile {
public:
    ShellSettingsFile() = default;

    // Reads the text of a file; lines that are neither a section header nor
    // a key with '=' are ignored, as are keys before the first section.
    void Parse(std::string_view text);
    // Reads the file at path; false (and no entries) when it cannot be
    // read or is larger than kSettingsFileLimit.
    bool Load(const std::string& path);

    // The value of the key as a number, as GetPrivateProfileInt reads it:
    // the default when the section or key is missing.
    int32_t Integer(std::string_view section, std::string_view key, int32_t defaultValue) const;
    bool Has(std::string_view section, std::string_view key) const;

    // The value's text as written (trimmed); empty when missing.
    std::string Text(std::string_view section, std::string_view key) const;

private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    const Entry* Find(std::string_view section, std::string_view key) const;

    std::vector<Entry> fEntries;
};

// The text with the key of the section set to value, everything else kept
// as it was: the first line of the key in the section (matched as Parse
// matches) is replaced, else the key is added after the section's last
// line, else the section is appended. A value or name with a line break or
// a name with '=' or ']' cannot be written: the text comes back unchanged
// and *written is false.
std::string WithSettingsValue(std::string_view text, std::string_view section, std::string_view key,
    std::string_view value, bool* written);
// Sets the key in the file at path (made, with its folder, when missing),
// through a temporary file put in place whole, so a failed write leaves the
// file as it was. False when the file is larger than kSettingsFileLimit,
// the value cannot be written or the folder refuses the file.
bool SaveSettingsValue(const std::string& path, std::string_view section, std::string_view key,
    std::string_view value);

// Settings files above this size are not read (they are hand-written and small).
constexpr size_t kSettingsFileLimit = 1 << 20;

constexpr const char* kShellSettingsFolderName = "kqclient";
constexpr const char* kStationSettingsFileName = "KQ.INI";
constexpr const char* kDebugSettingsFileName = "KQDEBUG.INI";

// The folder of both files, ending with "/"; empty when the configuration
// folder cannot be found (no $HOME).
std::string ShellSettingsFolder();

// KQ.INI [KQ_Station]: MAXTIME, MINTIME, STEPTIME in 1/256 tick and
// TICKSBETWEEN in ticks, each as a 16-bit value; defaults gives the value
// of a missing key and the clock.
SchedulerSettings ReadStationSettings(const ShellSettingsFile& file, const SchedulerSettings& defaults);

// KQ.INI [All]: the clipboard picture switches and the printing switches.
struct ClipboardPrintSettings {
    uint16_t pictureConversionWord = 0x1000;   // DIB 0x1400, DIB16 0x1000, DIB8 0x400: the last set wins
    bool clipPrintLayout = true;
    bool printEPS = true;
    int32_t postScriptDontErase = 0;
};
ClipboardPrintSettings ReadClipboardSettings(const ShellSettingsFile& file);

// KQDEBUG.INI: [TESTING] HANDLE_EXCEPTIONS (1), CheckHeaps (0), MDI (1),
// DEBUGSTR (0), CHECK_LEAKS (0); [PRINTING] Clipping (3) and Method (0);
// Method 1 forces Clipping to 1.
struct DebugSettings {
    int32_t handleExceptions = 1;
    bool checkHeaps = false;
    int16_t printClipping = 3;
    int16_t printMethod = 0;
    // The option word handed to the window layer: its start value with bit
    // 20 set, bit 0 for MDI, bit 17 when DEBUGSTR is 0, bit 21 for CHECK_LEAKS.
    uint32_t shellOptionWord = 0;
};
constexpr uint32_t kShellOptionWordStart = 0x00010829;
constexpr uint32_t kShellOptionMdi = 0x1;
constexpr uint32_t kShellOptionNoDebugStrings = 0x20000;
constexpr uint32_t kShellOptionSettingsRead = 0x100000;
constexpr uint32_t kShellOptionCheckLeaks = 0x200000;
DebugSettings ReadDebugSettings(const ShellSettingsFile& file);

// The settings the program runs with, read at start-up from the folder.
struct ShellSettings {
    SchedulerSettings scheduler;
    ClipboardPrintSettings clipboardPrint;
    DebugSettings debug;
};
// Reads both files of folder (ending with "/"; empty: no files); the
// scheduler's missing keys take schedulerDefaults.
ShellSettings LoadShellSettings(const std::string& folder, const SchedulerSettings& schedulerDefaults);
// The settings of the running program (the defaults until the program's
// start-up loads them).
const ShellSettings& CurrentShellSettings();
void SetCurrentShellSettings(const ShellSettings& settings);

// When a database opens: its scheduler settings replace the running
// scheduler's MAXTIME, MINTIME and TICKSBETWEEN; when they cannot be read,
// the second preset is applied and written back. Slices beyond the
// scheduler's 16-bit words run at the longest it holds.
void ApplyDatabaseSchedulerSettings();
