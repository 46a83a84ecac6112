/*
 * Turns "[section]" / "key=value" text into a list of entries and builds the scheduler, clipboard,
 * printing and test settings from it. Reading runs from Load through Parse to Find, which the
 * lookups share; LoadShellSettings only returns its result, and SetCurrentShellSettings has to be
 * called with it before CurrentShellSettings shows it. Writing edits the raw text line by line
 * instead, so comments and unknown lines survive, and both ways must agree on what a section and a
 * key are. A database's scheduler values go straight to the running scheduler and leave the shared
 * settings alone.
 */
#include "app/shell/ShellSettings.h"

#include "framework/core/VText.h"
#include "framework/files/StandardFolders.h"
#include "structure/SchedulerPresets.h"

#include "platform/toolbox/TbFiles.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

// Written only by SetCurrentShellSettings. There is no lock around it.
ShellSettings sCurrentSettings;

// The line feed is left out on purpose: a blank line that still carries its end trims to "\n",
// which WithSettingsValue tests for.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Folds only A to Z, so bytes of accented letters in UTF-8 have to match exactly.
bool SameWithoutCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// The leading whole number of a value, limited to 32 bits; 0 without digits.
int32_t NumberOf(std::string_view text)
{
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Holding the value at 2147483648 keeps a long run of digits from overflowing 64 bits. It
        // is one above INT32_MAX because its negative is exactly INT32_MIN: "-99999999999" gives
        // -2147483648, and "99999999999" gives 2147483647.
        if (value > INT32_MAX)
            value = int64_t(INT32_MAX) + 1;   // clamped below
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

} // namespace

// --- the file ---

void ShellSettingsFile::Parse(std::string_view text)
{
    fEntries.clear();
    std::string section;
    bool inSection = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // The line feed is cut off first, so the '\r' of a CRLF file is at the end and is trimmed
        // away.
        std::string_view line = Trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        // Text after the ']' is ignored. A header without ']' is skipped, and the keys below it
        // still go to the section before it.
        if (line.front() == '[') {
            const size_t close = line.find(']');
            if (close == std::string_view::npos)
                continue;
            section = std::string(Trimmed(line.substr(1, close - 1)));
            inSection = true;
            continue;
        }
        // The first '=' divides the line, so "a=b=c" is key "a" with value "b=c".
        const size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos)
            continue;
        const std::string_view key = Trimmed(line.substr(0, equals));
        // Find looks through all entries so far, so a section opened twice acts as one, and the
        // earlier value holds across both parts.
        if (key.empty() || Find(section, key) != nullptr)   // the first of a repeated key holds
            continue;
        fEntries.push_back({section, std::string(key), std::string(Trimmed(line.substr(equals + 1)))});
    }
}

bool ShellSettingsFile::Load(const std::string& path)
{
    // Cleared before the file is opened, so that a failed load does not leave the entries of an
    // earlier one.
    fEntries.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string text;
    char buffer[4096];
    // The last, short block makes read fail but still has a count, so the count must be tested too
    // or the end of the file would be lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, size_t(in.gcount()));
        // Checked after each block, so at most one block beyond the limit is held in memory. A
        // file of exactly the limit is accepted.
        if (text.size() > kSettingsFileLimit)
            return false;
    }
    Parse(text);
    return true;
}

// The pointer goes into fEntries and is good only until the next Parse or Load.
const ShellSettingsFile::Entry* ShellSettingsFile::Find(std::string_view section, std::string_view key) const
{
    for (const Entry& entry : fEntries) {
        if (SameWithoutCase(entry.section, section) && SameWithoutCase(entry.key, key))
            return &entry;
    }
    return nullptr;
}

std::string ShellSettingsFile::Text(std::string_view section, std::string_view key) const
{
    const Entry* entry = Find(section, key);
    return entry == nullptr ? std::string() : entry->value;
}

bool ShellSettingsFile::Has(std::string_view section, std::string_view key) const
{
    return Find(section, key) != nullptr;
}

// The default stands in for a missing key only. A key that is there without digits, such as
// "MDI=", gives 0.
int32_t ShellSettingsFile::Integer(std::string_view section, std::string_view key, int32_t defaultValue) const
{
    const Entry* entry = Find(section, key);
    return entry == nullptr ? defaultValue : NumberOf(entry->value);
}

// --- writing one value ---

namespace {

// Refuses what would read back differently: a line break would start a new line, '=' would end a
// key early, ']' would end a section name early, and a key starting with '[' would look like a
// header. Values may hold these signs, but no line break.
bool Writable(std::string_view text, bool isName)
{
    for (char c : text) {
        if (c == '\n' || c == '\r' || (isName && (c == '=' || c == ']' || c == '[')))
            return false;
    }
    return !isName || !Trimmed(text).empty();
}

// The section a line opens (trimmed), or false when it opens none.
bool SectionOfLine(std::string_view line, std::string_view* section)
{
    // Follows the header rules of Parse; if the two differ, a value is written where reading does
    // not find it. The output is set only on success.
    line = Trimmed(line);
    if (line.empty() || line.front() != '[')
        return false;
    const size_t close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    *section = Trimmed(line.substr(1, close - 1));
    return true;
}

bool LineHasKey(std::string_view line, std::string_view key)
{
    line = Trimmed(line);
    if (line.empty() || line.front() == ';' || line.front() == '#')
        return false;
    const size_t equals = line.find('=');
    return equals != std::string_view::npos && SameWithoutCase(Trimmed(line.substr(0, equals)), key);
}

} // namespace

// Works in two passes: the first finds the line to replace or the place to insert, the second
// copies the text with the new entry put in. It touches no file, and *written tells a refusal
// apart from a value that was already there.
std::string WithSettingsValue(std::string_view text, std::string_view section, std::string_view key,
    std::string_view value, bool* written)
{
    if (written != nullptr)
        *written = false;
    if (!Writable(section, true) || !Writable(key, true) || !Writable(value, false))
        return std::string(text);
    const std::string entry = std::string(Trimmed(key)) + "=" + std::string(Trimmed(value));
    // The lines, each with its own end.
    std::vector<std::string_view> lines;
    // Each piece keeps its line feed, so the pieces joined again give the text byte for byte. They
    // point into the caller's text and do not own it.
    for (std::string_view rest = text; !rest.empty();) {
        const size_t end = rest.find('\n');
        const size_t length = end == std::string_view::npos ? rest.size() : end + 1;
        lines.push_back(rest.substr(0, length));
        rest.remove_prefix(length);
    }
    const std::string_view wantedSection = Trimmed(section);
    const std::string_view wantedKey = Trimmed(key);
    bool inSection = false;
    size_t insertAfter = std::string::npos;   // the section's last non-blank line
    size_t replace = std::string::npos;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (SectionOfLine(lines[i], &name)) {
            inSection = SameWithoutCase(name, wantedSection);
            // The header itself is the fallback place, for a section that has no lines yet. For a
            // section opened again, only a non-blank line in the later part moves the place there.
            if (inSection && insertAfter == std::string::npos)
                insertAfter = i;
            continue;
        }
        if (!inSection)
            continue;
        // Skipping blank lines keeps the gap before the next section. Adding DIB8=1 to "[All]",
        // "DIB=1", an empty line and "[X]" puts it right under "DIB=1".
        if (!Trimmed(lines[i]).empty() && Trimmed(lines[i]) != "\n")
            insertAfter = i;
        // Stops at the first match, because that is the one Parse keeps; changing a later repeat
        // would have no effect on reading.
        if (LineHasKey(lines[i], wantedKey)) {
            replace = i;
            break;
        }
    }
    std::string out;
    out.reserve(text.size() + entry.size() + wantedSection.size() + 8);
    // Supplies the line feed that the last line of a file may lack; otherwise the new entry would
    // be joined to that line.
    auto appendLine = [&out](std::string_view line) {
        out.append(line);
        if (out.empty() || out.back() != '\n')
            out += '\n';
    };
    if (replace != std::string::npos) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i == replace)
                appendLine(entry);
            else
                out.append(lines[i]);
        }
    } else if (insertAfter != std::string::npos) {
        for (size_t i = 0; i < lines.size(); ++i) {
            appendLine(lines[i]);
            if (i == insertAfter)
                appendLine(entry);
        }
    } else {
        out.append(text);
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        // Piece by piece: g++ 12 warns falsely (-Wrestrict) on a literal
        // added before a temporary string.
        out += '[';
        out.append(wantedSection);
        out += "]\n";
        appendLine(entry);
    }
    if (written != nullptr)
        *written = true;
    return out;
}

bool SaveSettingsValue(const std::string& path, std::string_view section, std::string_view key,
    std::string_view value)
{
    // The path needs both a folder and a file name: "KQ.INI" alone and "/a/" are refused.
    const size_t slash = path.find_last_of('/');
    if (path.empty() || slash == std::string::npos || slash + 1 == path.size())
        return false;
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        char buffer[4096];
        // A missing file skips the loop and leaves the text empty, so the result is a new file
        // with just the section and the key.
        while (in && (in.read(buffer, sizeof buffer) || in.gcount() > 0)) {
            text.append(buffer, size_t(in.gcount()));
            if (text.size() > kSettingsFileLimit)
                return false;
        }
    }
    bool written = false;
    const std::string updated = WithSettingsValue(text, section, key, value, &written);
    if (!written)
        return false;
    // The folders on the way, each made when missing (an existing one is fine).
    for (size_t at = path.find('/', 1); at != std::string::npos && at <= slash; at = path.find('/', at + 1))
        // an existing folder is fine; the write below reports a missing one
        (void)TbNativeMakeFolder(path.substr(0, at).c_str());
    // Put beside the target, so the rename stays within one folder and replaces the old file in
    // one step.
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(updated.data(), std::streamsize(updated.size()));
        // Closed before the test, because buffered bytes may be written only now and a full disk
        // would show up here.
        out.close();
        if (!out) {
            (void)std::remove(temporary.c_str());   // only litter if it stays
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        (void)std::remove(temporary.c_str());   // only litter if it stays
        return false;
    }
    return true;
}

// --- the program's files ---

std::string ShellSettingsFolder()
{
    VText path;
    if (GetSpecialFolderPath(kSpecialFolderConfig, path) != 0)
        return {};
    char text[4096];
    path.ToCString(text, int32_t(sizeof text), kCharSetUTF8);
    std::string folder(text);
    if (folder.empty())
        return {};
    // Both slashes matter: LoadShellSettings adds the file name directly. "/home/u/.config"
    // becomes "/home/u/.config/kqclient/".
    if (folder.back() != '/')
        folder += '/';
    return folder + kShellSettingsFolderName + "/";
}

SchedulerSettings ReadStationSettings(const ShellSettingsFile& file, const SchedulerSettings& defaults)
{
    constexpr const char* kSection = "KQ_Station";
    // Starts from a copy, so members without a key of their own keep the caller's values.
    SchedulerSettings settings = defaults;
    settings.maxTime = int16_t(file.Integer(kSection, "MAXTIME", defaults.maxTime));
    settings.minTime = int16_t(file.Integer(kSection, "MINTIME", defaults.minTime));
    settings.ticksBetween = int16_t(file.Integer(kSection, "TICKSBETWEEN", defaults.ticksBetween));
    settings.stepTime = int16_t(file.Integer(kSection, "STEPTIME", defaults.stepTime));
    return settings;
}

ClipboardPrintSettings ReadClipboardSettings(const ShellSettingsFile& file)
{
    constexpr const char* kSection = "All";
    ClipboardPrintSettings settings;
    settings.pictureConversionWord = 0x1000;
    // The order of these tests is the precedence. DIB=1 with DIB8=1 ends at 0x400; DIB16 equals
    // the start value, so it matters only to undo DIB.
    if (file.Integer(kSection, "DIB", 0) != 0)
        settings.pictureConversionWord = 0x1400;
    if (file.Integer(kSection, "DIB16", 0) != 0)
        settings.pictureConversionWord = 0x1000;
    if (file.Integer(kSection, "DIB8", 0) != 0)
        settings.pictureConversionWord = 0x400;
    settings.clipPrintLayout = file.Integer(kSection, "ClipPrintLayout", 1) != 0;
    settings.printEPS = file.Integer(kSection, "PrintEPS", 1) != 0;
    // Kept as a number, unlike the two switches above.
    settings.postScriptDontErase = file.Integer(kSection, "PostScriptDontErase", 0);
    return settings;
}

DebugSettings ReadDebugSettings(const ShellSettingsFile& file)
{
    DebugSettings settings;
    // With no keys at all the word comes out as 0x130829: 0x10829 with 0x100000 added here and
    // 0x20000 added below for DEBUGSTR 0.
    uint32_t word = kShellOptionWordStart | kShellOptionSettingsRead;
    settings.handleExceptions = file.Integer("TESTING", "HANDLE_EXCEPTIONS", 1);
    // This system counts as the modern family: clipping 3 and method 0 by default.
    settings.printClipping = int16_t(file.Integer("PRINTING", "Clipping", 3));
    settings.printMethod = int16_t(file.Integer("PRINTING", "Method", 0));
    // Has to follow both reads, since it overrides even a Clipping given in the file.
    if (settings.printMethod == 1)
        settings.printClipping = 1;
    settings.checkHeaps = file.Integer("TESTING", "CheckHeaps", 0) != 0;
    // The start value already has this bit, so MDI=0 must clear it and not merely leave it unset.
    if (file.Integer("TESTING", "MDI", 1) != 0)
        word |= kShellOptionMdi;
    else
        word &= ~kShellOptionMdi;
    // The sense is reversed: the bit means no debug strings, so it is set when the key is 0 or
    // missing.
    if (file.Integer("TESTING", "DEBUGSTR", 0) == 0)
        word |= kShellOptionNoDebugStrings;
    else
        word &= ~kShellOptionNoDebugStrings;
    if (file.Integer("TESTING", "CHECK_LEAKS", 0) != 0)
        word |= kShellOptionCheckLeaks;
    settings.shellOptionWord = word;
    return settings;
}

ShellSettings LoadShellSettings(const std::string& folder, const SchedulerSettings& schedulerDefaults)
{
    ShellSettingsFile station;
    ShellSettingsFile debug;
    // Without a folder both objects stay empty, and the readers below then give defaults
    // throughout.
    if (!folder.empty()) {
        (void)station.Load(folder + kStationSettingsFileName);   // missing: every default
        (void)debug.Load(folder + kDebugSettingsFileName);   // missing: every default
    }
    ShellSettings settings;
    settings.scheduler = ReadStationSettings(station, schedulerDefaults);
    settings.clipboardPrint = ReadClipboardSettings(station);
    settings.debug = ReadDebugSettings(debug);
    return settings;
}

// Returns a reference to the shared object, so a later SetCurrentShellSettings changes what its
// holder sees.
const ShellSettings& CurrentShellSettings()
{
    return sCurrentSettings;
}

void SetCurrentShellSettings(const ShellSettings& settings)
{
    sCurrentSettings = settings;
}

void ApplyDatabaseSchedulerSettings()
{
    // Taken whole because the database holds no step time; that member goes back unchanged.
    SchedulerSettings running = CurrentSchedulerSettings();
    StructureSchedulerSettings stored;
    stored.ticksBetween = running.ticksBetween;
    stored.minimumSlice = running.minTime;
    stored.maximumSlice = running.maxTime;
    // Any result but 0 drops the values filled in above for preset 1, counted from 0.
    if (ReadSchedulerSettings(-1, &stored) != 0) {
        GetSchedulerPreset(1, &stored.ticksBetween, &stored.minimumSlice, &stored.maximumSlice);
        (void)WriteSchedulerSettings(-1, stored);   // a structure that cannot take it keeps none
    }
    // Clamps instead of cutting bits off: 40000 becomes 32767 and -5 becomes 0.
    auto word = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, 0, INT16_MAX)); };
    running.ticksBetween = word(stored.ticksBetween);
    running.minTime = word(stored.minimumSlice);
    running.maxTime = word(stored.maximumSlice);
    SetSchedulerSettings(running);
}
