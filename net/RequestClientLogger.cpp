// The client requests log: where its file goes, its header, and the short
// and detailed entries.
#include "net/RequestClientLogger.h"

#include "net/ClientFolders.h"
#include "net/RequestChannel.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kLogFileFormat = "KQClientRequestsLog_%d.txt";
constexpr int32_t kReplyHeaderBytes = 6;
constexpr int32_t kDumpBytesPerLine = 16;
// Sixteen bytes fill 39 characters (32 digits and 7 gaps), so even a full line is padded before
// its text column.
constexpr size_t kDumpHexColumns = 43;

// Requests whose payload or reply holds a password (scrambled is not
// secret enough for a text file): the password check, the user records,
// the password module and the identity, which carries the user's password.
constexpr const char* kSecretRequests[] = {
    "req_testpass", "req_ecrispass", "req_lispass", "req_updatemodulepass", "req_OKPass",
    "req_sendid2",
};

std::string LocalTime(const char* format)
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[128];
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so the
    // returned length decides what is copied.
    size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

// Writes up to 16 bytes a line, as hexadecimal pairs and then as text. A block of 1200 bytes shows
// its first 1000: 62 full lines, one of 8 bytes, then the warning.
void AppendBlock(std::string& out, const uint8_t* bytes, int32_t length)
{
    int32_t shown = length < kRequestLogDumpLimit ? length : kRequestLogDumpLimit;
    char hex[4];
    for (int32_t line = 0; line < shown; line += kDumpBytesPerLine) {
        int32_t count = shown - line < kDumpBytesPerLine ? shown - line : kDumpBytesPerLine;
        std::string text = "\t\t";
        std::string columns;
        for (int32_t i = 0; i < count; ++i) {
            if (i > 0 && i % 2 == 0)
                columns += ' ';
            std::snprintf(hex, sizeof hex, "%02X", bytes[line + i]);
            columns += hex;
        }
        // Padding keeps the text columns aligned on short lines: 5 bytes give "4142 4344 45", 12
        // characters, followed by 31 spaces.
        columns.resize(kDumpHexColumns > columns.size() ? kDumpHexColumns : columns.size(), ' ');
        text += columns;
        text += ' ';
        for (int32_t i = 0; i < count; ++i) {
            uint8_t c = bytes[line + i];
            text += c >= 0x20 && c < 0x7F ? char(c) : '.';
        }
        text += " \n";
        out += text;
    }
    if (length > kRequestLogDumpLimit)
        out += "\t\tWarning: More than 1000 Bytes\n";
}

} // namespace

// Compares the name RequestName gives for the code, so an entry of the list matches only when
// spelled exactly the same, case included.
bool RequestCarriesSecret(int16_t code)
{
    const char* name = RequestName(code);
    for (const char* secret : kSecretRequests) {
        if (std::strcmp(name, secret) == 0)
            return true;
    }
    return false;
}

void AppendRequestLogDump(std::string& out, const void* first, int32_t firstLength,
    const void* second, int32_t secondLength)
{
    // The second block depends on the first: without header bytes, a reply body is not dumped
    // either.
    if (first != nullptr && firstLength > 0) {
        AppendBlock(out, static_cast<const uint8_t*>(first), firstLength);
        if (second != nullptr && secondLength > 0)
            AppendBlock(out, static_cast<const uint8_t*>(second), secondLength);
    }
    out += "\n";
}

VRequestClientLogger::VRequestClientLogger()
{
    OpenFile();
}

VRequestClientLogger::~VRequestClientLogger()
{
    CloseFile();
}

// The log goes only into the "ClientLocal" folder itself; its preferences
// give the mode (a file that cannot be read leaves the mode as it was).
bool VRequestClientLogger::FindPath()
{
    char folder[4096];
    GetClientFolderPath(kClientFolderLocal, folder, sizeof folder, false);
    std::string path(folder);
    // The suffix test below needs the folder's name at the very end, and the file name is joined
    // with its own slash.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    std::string lower;
    for (char c : path)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    const std::string end = "clientlocal";
    // The size check comes first because the subtraction would wrap around on a shorter path. Only
    // the lowered copy is compared; fPath keeps the folder's own case.
    if (lower.size() < end.size() || lower.compare(lower.size() - end.size(), end.size(), end) != 0)
        return false;
    // The mode is read again for each file opened, so a changed preference takes effect when the
    // next file starts.
    int32_t mode = fMode;
    if (ReadClientLocalNumber(folder, kClientLocalRequestLogKey, &mode))
        fMode = mode;
    if (fMode <= kRequestLogOff)
        return false;
    char name[64];
    std::snprintf(name, sizeof name, kLogFileFormat, int(fFileNumber));
    fPath = path + "/" + name;
    return true;
}

void VRequestClientLogger::OpenFile()
{
    if (fFile != nullptr || !FindPath())
        return;
    std::error_code error;
    // Numbers start at 1 in each logger, so an earlier run may have left a file of this name. The
    // error is ignored, since usually there may be nothing to remove.
    std::filesystem::remove(fPath, error);
    fFile = std::fopen(fPath.c_str(), "w");
    if (fFile == nullptr)
        return;
    // The log shows what the client asks for: only its owner reads it.
    std::filesystem::permissions(fPath,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, error);
    std::string date = LocalTime("%A, %B %d, %Y %I:%M:%S %p");
    std::fprintf(fFile, "%d nth log opened on %s\n\n", int(fFileNumber), date.c_str());
    if (fMode == kRequestLogShort)
        std::fputs("time\trequest name\trequest number\tbytes\tduration\n", fFile);
}

void VRequestClientLogger::CloseFile()
{
    if (fFile != nullptr) {
        std::fclose(fFile);
        // OpenFile does nothing while fFile is set, so starting the next file relies on this
        // reset.
        fFile = nullptr;
    }
}

void VRequestClientLogger::Log(const char* label, bool isReturn, int16_t code, int32_t length,
    int32_t micros, const void* data, Handle reply)
{
    if (fFile == nullptr)
        return;
    // The size is tested before writing, so an entry is never split and a file can pass the limit
    // by its last entry. At 10485760 bytes this file is still used; at 10485761 the next one
    // starts.
    if (std::ftell(fFile) > kRequestLogFileLimit) {
        CloseFile();
        ++fFileNumber;
        // If this opens nothing, the test at the top of Log ends all later calls too, as only the
        // constructor and this line open files.
        OpenFile();
        if (fFile == nullptr)
            return;
    }
    std::string stamp = LocalTime("%m/%d/%y, %X");
    const char* name = RequestName(code);
    int32_t replySize = reply != nullptr ? TbGetHandleSize(reply) : 0;
    if (replySize < 0)
        replySize = 0;
    // The count includes the reply header: a body of 100 bytes is logged as 106, no body as 6.
    int32_t received = replySize + kReplyHeaderBytes;

    // Calls leave no line in this form, because the size and duration belong to the return.
    if (fMode == kRequestLogShort) {
        if (isReturn)
            std::fprintf(fFile, "%s\t%s\t%d\t%d\t%d\n", stamp.c_str(), name, int(code),
                int(received), int(micros));
        return;
    }

    const bool secret = RequestCarriesSecret(code);
    std::string entry;
    char text[512];
    if (!isReturn) {
        // Without data the last argument supplies the closing empty line; with data, the dump or
        // the hidden notice does.
        std::snprintf(text, sizeof text, "%s\t%s\n\tRequest: %s (%d)\n\tRequest Length: %d\n%s",
            stamp.c_str(), label, name, int(code), int(length),
            data != nullptr && length > 0 ? "\tData:\n" : "\n");
        entry = text;
        if (data != nullptr && length > 0) {
            if (secret)
                entry += "\t\t(hidden: holds a password)\n\n";
            else
                AppendRequestLogDump(entry, data, length, nullptr, 0);
        }
    } else {
        std::snprintf(text, sizeof text,
            "%s\t%s\n\tRequest: %s (%d)\n\tReturn Length: %d bytes\n\tTime spent: %d micro\n\tData:\n",
            stamp.c_str(), label, name, int(code), int(received), int(micros));
        entry = text;
        if (secret && replySize > 0) {
            AppendRequestLogDump(entry, data, data != nullptr ? kReplyHeaderBytes : 0, nullptr, 0);
            // Drops the empty line that the dump always ends with, so that the notice stands
            // directly under the header bytes.
            entry.pop_back();
            entry += "\t\t(hidden: holds a password)\n\n";
        } else if (reply != nullptr && replySize > 0 && *reply != nullptr) {
            // The block must not move while its bytes are read through a plain pointer.
            HandleLockGuard lock(reply);
            AppendRequestLogDump(entry, data, data != nullptr ? kReplyHeaderBytes : 0, lock.Data(),
                replySize);
        } else {
            AppendRequestLogDump(entry, data, data != nullptr ? kReplyHeaderBytes : 0, nullptr, 0);
        }
    }
    std::fwrite(entry.data(), 1, entry.size(), fFile);
}
