// The event log as a syslog client of our own: one datagram a message, in
// the form syslog daemons read from their local socket.
#include "platform/native/NativeEventLog.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr size_t kSourceLimit = 32;
constexpr size_t kTextLimit = 1024;
// The priority keeps the facility above the three severity bits: an error is sent as 8 | 3 = 11.
constexpr int32_t kFacilityUser = 1 << 3;
constexpr int32_t kSeverityError = 3;
constexpr int32_t kSeverityWarning = 4;
constexpr int32_t kSeverityNotice = 5;
constexpr int32_t kSeverityInformation = 6;

bool sOpen = false;
std::string sSource;
int sSocket = -1;

std::string SocketPath()
{
    // Read again for each message; a value that is not an absolute path is ignored.
    const char* path = std::getenv("KQ_SYSLOG_SOCKET");
    return path != nullptr && path[0] == '/' ? path : "/dev/log";
}

} // namespace

void NativeEventLogOpen(const std::string& source)
{
    // Reopening drops the earlier socket and source name; the new socket is made by the first
    // write.
    NativeEventLogClose();
    sSource.clear();
    // Blanks, control characters, ':' and '[' would end the tag early for a syslog reader, so "My
    // App:1" becomes "My_App_1".
    for (char c : source.substr(0, kSourceLimit))
        sSource.push_back(static_cast<unsigned char>(c) <= ' ' || c == ':' || c == '[' ? '_' : c);
    if (sSource.empty())
        sSource = "kqclient";
    sOpen = true;
}

void NativeEventLogClose()
{
    if (sSocket >= 0)
        close(sSocket);
    sSocket = -1;
    sOpen = false;
}

bool NativeEventLogIsOpen()
{
    return sOpen;
}

int32_t NativeEventLogSeverity(uint32_t code)
{
    // The top two bits carry the severity: 0xC0000005 >> 30 is 3, an error.
    switch (code >> 30) {
    case 1: return kSeverityInformation;
    case 2: return kSeverityWarning;
    case 3: return kSeverityError;
    default: return kSeverityNotice;
    }
}

bool NativeEventLogWrite(uint32_t code, const std::string& text)
{
    if (!sOpen)
        return false;
    if (sSocket < 0) {
        sSocket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (sSocket < 0)
            return false;
    }
    // Control characters, newlines included, become '?', so one message stays one line; bytes from
    // 0x80 up pass unchanged.
    std::string body;
    for (char c : text.substr(0, kTextLimit))
        body.push_back(static_cast<unsigned char>(c) < ' ' || c == 0x7F ? '?' : c);
    char stamp[32] = {};
    const time_t now = std::time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
    // Large enough: priority 4, stamp 31, space 1, source 32 and process id with its punctuation
    // 14 make at most 82 characters.
    char head[96];
    std::snprintf(head, sizeof head, "<%d>%s %s[%d]: ", int(kFacilityUser | NativeEventLogSeverity(code)), stamp,
        sSource.c_str(), int(getpid()));
    const std::string message = head + body;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string path = SocketPath();
    // Leaves room for the terminating zero copied below.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The socket is never connected; each datagram carries its address, so a failed send leaves
    // the log open for the next try.
    return sendto(sSocket, message.data(), message.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
               socklen_t(sizeof address))
        == ssize_t(message.size());
}
