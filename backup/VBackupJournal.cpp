/*
 * Keeps a readable, numbered history of backup events. The constructor finds the highest journal
 * number already in the folder; each Log method turns its arguments into detail lines and hands
 * them to Write, which lets PrepareFile pick or start the file, converts the lines to ANSI and
 * appends them as one block. AddErrors and AddError collect path and message pairs that
 * LogBackupAborted prints. Write empties that list whatever the outcome, so errors must be added
 * before the entry they belong to. RunNoteText and ParseRunNote are a separate pair that writes a
 * run's start and reads it back.
 */
#include "backup/VBackupJournal.h"

#include "framework/core/VFileError.h"
#include "framework/core/VFileErrorStack.h"
#include "framework/core/VText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

constexpr size_t kLongestLine = 2047;
constexpr const char* kTextExtension = ".txt";

std::string Utf8Of(const VString& text)
{
    // Four bytes for each counted unit and one for the terminator leave room for the UTF-8 form;
    // the string is then cut at the first zero byte so that the unused tail does not reach the
    // journal.
    std::string bytes(size_t(text.GetLength()) * 4 + 1, '\0');
    text.ToCString(bytes.data(), int32_t(bytes.size()), kCharSetUTF8);
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    return bytes;
}

// A line as the journal keeps it: 8-bit ANSI text (a character without an
// ANSI form as the converter gives it).
std::string AnsiOf(const std::string& utf8)
{
    bool ascii = true;
    for (char c : utf8)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Plain ASCII is the same in UTF-8 and ANSI, so it skips the round trip through VText.
    if (ascii)
        return utf8;
    VText text;
    text.FromChars(utf8.data(), 0, int32_t(utf8.size()), kCharSetUTF8);
    std::string bytes(size_t(text.GetLength()) + 1, '\0');
    text.ToCString(bytes.data(), int32_t(bytes.size()), kCharSetAnsi);
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    return bytes;
}

std::string JournalNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JournalFolderOf(const std::string& path)
{
    // The slash stays on the folder so that a file in the root gives "/" rather than an empty
    // path; a bare file name means the current folder.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string MomentLine(const std::string& label, const JournalMoment& moment)
{
    return label + " " + VBackupJournal::DateText(moment.date) + " " + VBackupJournal::TimeText(moment.time);
}

// An empty value adds no line, so callers can pass an optional path without testing it.
void AddLabel(std::vector<std::string>& lines, const std::string& label, const std::string& value)
{
    if (!value.empty())
        lines.push_back(label + value);
}

// One item shares the line with its label, several go below the label with a tab before each, and
// an empty list adds nothing.
void AddList(std::vector<std::string>& lines, const std::string& one, const std::string& many,
    const std::vector<std::string>& items)
{
    if (items.size() == 1) {
        lines.push_back(one + items.front());
    } else if (items.size() > 1) {
        lines.push_back(many);
        for (const std::string& item : items)
            lines.push_back("\t" + item);
    }
}

void AddTimes(std::vector<std::string>& lines, const JournalMoment* scheduled, const JournalMoment& start,
    const JournalMoment& end)
{
    // Restores and log integrations pass null, since their entries carry no scheduled time.
    if (scheduled != nullptr)
        lines.push_back(MomentLine("Scheduled :", *scheduled));
    lines.push_back(MomentLine("Starting :", start));
    lines.push_back(MomentLine("Ending :", end));
}

}  // namespace

JournalMoment JournalNow()
{
    JournalMoment moment;
    LocalToday(&moment.date, &moment.time);
    return moment;
}

std::string RunNoteText(const JournalMoment& start)
{
    return std::to_string(start.date.day) + ' ' + std::to_string(start.date.month) + ' '
        + std::to_string(start.date.year) + ' ' + std::to_string(start.time) + '\n';
}

bool ParseRunNote(const std::string& text, JournalMoment* start)
{
    int32_t values[4] = {};
    // The lowest and highest value of each number in the note's order: day, month, year, seconds.
    // The upper bounds also make the int16_t casts below lossless.
    const int32_t limits[4][2] = {{1, 31}, {1, 12}, {1, 9999}, {0, 86399}};
    size_t at = 0;
    for (int32_t i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != ' ')
                return false;
            ++at;
        }
        const size_t first = at;
        int32_t value = 0;
        // At most five digits are taken, enough for 86399 and too few to overflow value. A sixth
        // digit stays unread and fails the later check for a blank or the end: "5 3 2024 3600"
        // gives 5, 3, 2024 and 3600, while "5 3 2024 123456" stops at 12345, which is in range,
        // and fails at the 6.
        while (at < text.size() && at - first < 5 && text[at] >= '0' && text[at] <= '9')
            value = value * 10 + (text[at++] - '0');
        if (at == first || value < limits[i][0] || value > limits[i][1])
            return false;
        values[i] = value;
    }
    if (at < text.size() && text[at] == '\n')
        ++at;
    if (at != text.size())
        return false;
    start->date = BackupDay{int16_t(values[0]), int16_t(values[1]), int16_t(values[2])};
    start->time = values[3];
    return true;
}

// Continues from the highest number found, so a restart appends to the newest file rather than the
// first. A file counts when its name contains the journal's name without extension; with no such
// file fNumber keeps its initial 1.
VBackupJournal::VBackupJournal(const std::string& path) : fPath(path)
{
    const std::string file = JournalNameOf(path);
    const size_t dot = file.rfind('.');
    fName = dot == std::string::npos ? file : file.substr(0, dot);
    std::error_code error;
    // The error_code forms report a missing or unreadable folder through error instead of
    // throwing, which just ends the loop.
    for (std::filesystem::directory_iterator it(JournalFolderOf(path), error), end; !error && it != end;
         it.increment(error)) {
        const std::string other = it->path().filename().string();
        if (fName.empty() || other.find(fName) == std::string::npos)
            continue;
        const size_t otherDot = other.rfind('.');
        const std::string stem = otherDot == std::string::npos ? other : other.substr(0, otherDot);
        int64_t number = 0;
        bool any = false;
        for (char c : stem) {
            // The digits of the stem are gathered into one number: "Journal[007]" gives 7. Once
            // number reaches 100000000 further digits are ignored, so it stays at or below
            // 999999999 and fits the int32_t cast.
            if (c >= '0' && c <= '9' && number < 100000000) {
                number = number * 10 + (c - '0');
                any = true;
            }
        }
        if (any && number > fNumber)
            fNumber = int32_t(number);
    }
}

VBackupJournal::~VBackupJournal() = default;

std::string VBackupJournal::NumberedPath(int32_t number) const
{
    const size_t at = fPath.find(kTextExtension);
    // Without ".txt" there is nowhere to put the number, so each number names the same file;
    // PrepareFile relies on this to notice that it cannot roll over. Otherwise "/logs/Journal.txt"
    // with 7 becomes "/logs/Journal[007].txt".
    if (at == std::string::npos)
        return fPath;
    char numbered[32];
    std::snprintf(numbered, sizeof numbered, "[%03d]", number);
    return fPath.substr(0, at) + numbered + fPath.substr(at);
}

void VBackupJournal::AddErrors(const VFileErrorStack& errors)
{
    // The stack counts from 1. Both texts are copied as UTF-8, so the entry does not depend on the
    // stack still existing when it is written.
    for (int32_t i = 1; i <= errors.GetCount(); ++i) {
        const VFileError* error = errors.GetAt(i);
        if (error == nullptr)
            continue;
        VText path;
        VText message;
        error->GetPath(path);
        error->GetMessage(message);
        fErrors.emplace_back(Utf8Of(path), Utf8Of(message));
    }
}

void VBackupJournal::AddError(const std::string& path, const std::string& message)
{
    fErrors.emplace_back(path, message);
}

// Runs before each entry and leaves fNumber at the file to append to. The size is tested before
// writing, so a file may pass the limit by its last entry, and one of exactly 10485760 bytes still
// takes another.
void VBackupJournal::PrepareFile()
{
    std::error_code error;
    const std::string current = CurrentPath();
    if (!std::filesystem::exists(current, error)) {
        std::ofstream made(current, std::ios::binary | std::ios::app);
        return;
    }
    const auto size = std::filesystem::file_size(current, error);
    // An unreadable size keeps the current file. The last test catches a path without ".txt": a
    // new number would not change the file there, and the removal below would in time delete the
    // journal itself.
    if (error || int64_t(size) <= kJournalFileLimit || NumberedPath(fNumber + 1) == current)
        return;
    ++fNumber;
    {
        std::ofstream made(CurrentPath(), std::ios::binary | std::ios::app);
    }
    // Number 11 removes 1 and leaves 2 to 11, ten files; below 11 nothing is removed. One file
    // goes per step, so this relies on the number rising by one.
    if (fNumber - kJournalFilesKept >= 1)
        (void)std::filesystem::remove(NumberedPath(fNumber - kJournalFilesKept), error);   // gone already is fine
}

// Gives 0, 213 when the file cannot be opened, or -36 when writing or closing fails. The collected
// errors are dropped in each case, so those of a lost entry do not show up in a later one.
int16_t VBackupJournal::Write(const std::string& first, const std::vector<std::string>& details)
{
    PrepareFile();
    std::ofstream file(CurrentPath(), std::ios::binary | std::ios::app);
    if (!file) {
        fErrors.clear();
        fLastResult = kJournalNoFile;
        return fLastResult;
    }
    std::string text;
    auto add = [&text](const std::string& line) {
        const std::string ansi = AnsiOf(line);
        // The cut comes after the conversion, so the limit counts ANSI bytes, and CR LF is added
        // on top of it.
        text.append(ansi, 0, std::min(ansi.size(), kLongestLine));
        text.append("\r\n");
    };
    add(first);
    for (const std::string& line : details)
        add(line);
    add(std::string());
    file.write(text.data(), std::streamsize(text.size()));
    file.close();
    // Tested after close because buffered bytes may reach the file only then; a failure there sets
    // the stream's fail state.
    fLastResult = file ? 0 : int16_t(-36);
    fErrors.clear();
    return fLastResult;
}

int16_t VBackupJournal::LogFullBackup(const std::string& archivePath, const std::vector<std::string>& oldArchives,
    const std::string& logBackupPath, const std::vector<std::string>& oldLogBackups,
    const std::vector<std::string>& archivedFiles, const std::vector<uint64_t>& sizes,
    const JournalMoment& scheduled, const JournalMoment& start, const JournalMoment& end)
{
    std::vector<std::string> lines;
    AddLabel(lines, "Creating archive : ", archivePath);
    AddList(lines, "Deleting old archive : ", "Deleting old archive :", oldArchives);
    AddLabel(lines, "Creating log backup : ", logBackupPath);
    AddList(lines, "Deleting old log backup : ", "Deleting old log backup : ", oldLogBackups);
    // archivedFiles and sizes run in parallel by index; a file without a matching size is listed
    // as 0B.
    if (!archivedFiles.empty()) {
        lines.emplace_back("Archive content :");
        for (size_t i = 0; i < archivedFiles.size(); ++i)
            lines.push_back("\t" + archivedFiles[i] + "\t\t" + FormatSize(i < sizes.size() ? sizes[i] : 0));
    }
    AddTimes(lines, &scheduled, start, end);
    return Write("*** Full Backup", lines);
}

int16_t VBackupJournal::LogBackupAborted(const std::string& errorText, const JournalMoment& scheduled,
    const JournalMoment& start, const JournalMoment& end)
{
    std::vector<std::string> lines;
    AddLabel(lines, "Error reported : ", errorText);
    // Each collected error becomes a path line and a message line, in the order added. The other
    // entries drop them unprinted.
    for (const auto& [path, message] : fErrors) {
        lines.push_back(path);
        lines.push_back(message);
    }
    AddTimes(lines, &scheduled, start, end);
    return Write("*** Full Backup aborted", lines);
}

int16_t VBackupJournal::LogAutomaticLogIntegration(const std::string& logPath, const JournalMoment& start,
    const JournalMoment& end)
{
    std::vector<std::string> lines;
    AddLabel(lines, "Log file : ", logPath);
    AddTimes(lines, nullptr, start, end);
    return Write("*** Automatic log integration", lines);
}

int16_t VBackupJournal::LogManualLogIntegration(const std::string& logPath, const JournalMoment& start,
    const JournalMoment& end)
{
    std::vector<std::string> lines;
    AddLabel(lines, "Log file : ", logPath);
    AddTimes(lines, nullptr, start, end);
    return Write("*** Manual log integration", lines);
}

int16_t VBackupJournal::LogAutomaticRestore(const std::string& archivePath, const JournalMoment& start,
    const JournalMoment& end)
{
    std::vector<std::string> lines;
    AddLabel(lines, "Archive restored : ", archivePath);
    AddTimes(lines, nullptr, start, end);
    return Write("*** Automatic Full Backup Restore", lines);
}

int16_t VBackupJournal::LogManualRestore(const std::string& archivePath, const JournalMoment& start,
    const JournalMoment& end)
{
    std::vector<std::string> lines;
    AddLabel(lines, "Archive restored : ", archivePath);
    AddTimes(lines, nullptr, start, end);
    return Write("*** Manual Full Backup Restore", lines);
}

int16_t VBackupJournal::LogNewLogFile(const JournalMoment& start)
{
    return Write("*** New log file created.", {MomentLine("Starting :", start)});
}

// The scheduler's entries take the present moment themselves instead of one from the caller.
int16_t VBackupJournal::LogSchedulerStarted()
{
    return Write("*** Backup scheduler started.", {MomentLine("At", JournalNow())});
}

int16_t VBackupJournal::LogSchedulerStopped()
{
    return Write("*** The number of backup try is reached, the backup scheduler is stopped.",
        {MomentLine("At", JournalNow())});
}

int16_t VBackupJournal::LogLockedRecords(const std::vector<std::string>& tables, const std::vector<int32_t>& counts)
{
    std::vector<std::string> lines;
    // The table list sets the length: a missing count is written as 0 and surplus counts are
    // ignored.
    for (size_t i = 0; i < tables.size(); ++i)
        lines.push_back("\tTable \"" + tables[i] + "\" have " + std::to_string(i < counts.size() ? counts[i] : 0)
            + " locked record(s).");
    lines.push_back(MomentLine("At", JournalNow()));
    return Write("*** Integration aborted due to detection of locked record(s).", lines);
}

std::string VBackupJournal::FormatSize(uint64_t bytes)
{
    struct Unit {
        uint64_t size;
        const char* name;
    };
    static const Unit kUnits[] = {{uint64_t(1) << 30, "GB"}, {uint64_t(1) << 20, "MB"}, {uint64_t(1) << 10, "KB"}};
    for (const Unit& unit : kUnits) {
        // A size exactly equal to a unit falls to the next smaller one: 1024 gives "1024B" and
        // 1048576 gives "1024KB", while 1536 gives "1.5KB".
        if (bytes <= unit.size)
            continue;
        // The real number's own form, cut two digits after the separator
        // when more digits follow (1.5 stays, 1.0009765625 gives 1.00).
        char digits[64];
        std::snprintf(digits, sizeof digits, "%.15g", double(bytes) / double(unit.size));
        std::string text = digits;
        // Both separators are looked for because snprintf writes that of the current C locale.
        // Digits are cut, not rounded: 2047 bytes are 1.9990234375 and give "1.99KB".
        const size_t separator = text.find_first_of(".,");
        if (separator != std::string::npos && text.size() > separator + 3)
            text.resize(separator + 3);
        return text + unit.name;
    }
    return std::to_string(bytes) + "B";
}

std::string VBackupJournal::DateText(const BackupDay& date)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.day, date.month, date.year);
    return text;
}

std::string VBackupJournal::TimeText(int32_t time)
{
    // A moment without a time holds -1 and is shown as 00:00:00; 3661 seconds give 01:01:01.
    if (time < 0)
        time = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time / 3600, (time / 60) % 60, time % 60);
    return text;
}
