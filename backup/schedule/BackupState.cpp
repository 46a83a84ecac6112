/*
 * Keeps the program's current backup state and turns state codes into text for the user. A state
 * is looked up in kStateTexts, which gives its item in the string list and a built-in wording to
 * fall back on. ListText does the reading from the list, for states and for other messages alike.
 * Two small helpers for file names and folders stand apart from this.
 */
#include "backup/schedule/BackupState.h"

#include "framework/core/StringLists.h"
#include "framework/core/VText.h"
#include "framework/files/VFolder.h"

#include <memory>

namespace {

// Shared by the whole program; until SetBackupState is called it reads as completed.
int16_t gBackupState = kBackupCompleted;

struct StateText {
    int16_t state;
    int16_t item;
    const char* text;
};

// The built-in wording of STR# 3100, used when the program's resources do
// not carry the list.
const StateText kStateTexts[] = {
    {kBackupCompleted, 112, "The backup was completed."},
    {kBackupSchedulerStopped, 127, "Scheduled backups were stopped after too many failures."},
    {kBackupInTransaction, 102, "The backup was refused: the requesting process is inside a transaction."},
    {kBackupTransactionsRunning, 103, "Processes with transactions are running."},
    {kBackupCancelled, 104, "The backup was cancelled."},
    {kBackupNoDestination, 105, "The destination folder cannot be created."},
    {kBackupLogArchiveFailed, 106, "An error occurred while writing the log archive."},
    {kBackupArchiveFailed, 107, "An error occurred while writing the archive."},
    {kBackupArchiveMissing, 108, "The archive file to check was not found."},
    {kBackupCheckFailed, 109, "The archive check failed."},
    {kBackupLogArchiveMissing, 110, "The log archive file to check was not found."},
    {kBackupLogCheckFailed, 111, "The log archive check failed."},
};

}  // namespace

int16_t BackupStateTextItem(int16_t state)
{
    for (const StateText& entry : kStateTexts)
        if (entry.state == state)
            return entry.item;
    // 0 stands for a state that has no row in the table.
    return 0;
}

int16_t GetBackupState()
{
    return gBackupState;
}

void SetBackupState(int16_t state)
{
    gBackupState = state;
}

std::string BackupStateText(int16_t state)
{
    for (const StateText& entry : kStateTexts) {
        if (entry.state != state)
            continue;
        // The list's wording wins; an empty result selects the built-in text. A state without a
        // row gives an empty string.
        const std::string worded = ListText(kBackupStateStringList, entry.item);
        return worded.empty() ? std::string(entry.text) : worded;
    }
    return std::string();
}

std::string ListText(int16_t list, int16_t item)
{
    // The text is a Pascal string: byte 0 holds the length, up to 255, and the characters follow.
    // The zeroed buffer reads as empty if nothing is put in it.
    unsigned char text[256] = {};
    GetListString(text, list, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string BackupMessageText(int16_t item)
{
    return ListText(kBackupStateStringList, item);
}

std::string GetBackupStateText()
{
    return BackupStateText(gBackupState);
}

std::string StripExtension(const std::string& text)
{
    // The cut is at the last dot, so "daily.2.bak" becomes "daily.2"; text without a dot comes
    // back unchanged.
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

int16_t CreateFolderPath(const std::string& path)
{
    if (path.empty())
        return 208;
    VText text;
    text.FromChars(path.data(), 0, int32_t(path.size()), kCharSetUTF8);
    // The folder object serves just to tell success from failure and is deleted on return. An
    // empty path and a failed creation both give 208.
    std::unique_ptr<VFolder> made(VFolder::CreatePath(text));
    return made ? 0 : 208;
}
