// The security log on syslog, the server's log file and the error stream.
#include "server/ServerSecurityLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// The notices a minute the file and the error stream take.
constexpr int kNoticesPerMinute = 120;

struct SecurityLogState {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file { nullptr, &std::fclose };
    std::time_t minute = 0;   // the minute the count is of
    int written = 0;          // lines written in that minute
    long left = 0;            // lines left out since the last one written
};

SecurityLogState& State()
{
    static SecurityLogState state;
    return state;
}

// The socket syslog writes to: without it, syslog drops every line.
bool HasSystemLog()
{
    struct stat info;
    return ::stat("/dev/log", &info) == 0 && S_ISSOCK(info.st_mode);
}

// Within the rate: true, with the count of the lines left out before it.
bool TakeLine(SecurityLogState& state, long* left)
{
    const std::time_t minute = std::time(nullptr) / 60;
    if (minute != state.minute) {
        state.minute = minute;
        state.written = 0;
    }
    if (state.written >= kNoticesPerMinute) {
        ++state.left;
        return false;
    }
    ++state.written;
    *left = state.left;
    state.left = 0;
    return true;
}

void WriteLine(std::FILE* to, const std::string& line, long left)
{
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    struct tm utc;
    if (::gmtime_r(&now, &utc) != nullptr)
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    if (left > 0)
        std::fprintf(to, "%s kqserver: %ld security events not written (too many a minute)\n", stamp, left);
    std::fprintf(to, "%s %s\n", stamp, line.c_str());
    std::fflush(to);
}

} // namespace

void LogSecurityEvent(SecurityLogLevel level, const char* text)
{
    if (text == nullptr)
        return;
    std::string line;
    for (const char* c = text; *c != 0 && line.size() < 400; ++c)
        line += (*c >= 0x20 && *c < 0x7F) ? *c : '?';
    SecurityLogState& state = State();
    const bool system = HasSystemLog();
    if (system) {
        const int priority = (level == SecurityLogLevel::kWarning ? LOG_WARNING : LOG_NOTICE) | LOG_AUTHPRIV;
        // The program's name as syslog found it; the pid tells servers apart.
        openlog(nullptr, LOG_PID, LOG_AUTHPRIV);
        syslog(priority, "%s", line.c_str());
    }
    if (state.file == nullptr && system)
        return;
    long left = 0;
    if (level == SecurityLogLevel::kNotice && !TakeLine(state, &left))
        return;
    WriteLine(state.file != nullptr ? state.file.get() : stderr, line, left);
}

bool SetSecurityLogFile(const std::string& path)
{
    SecurityLogState& state = State();
    state.file.reset();
    if (path.empty())
        return true;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        ::close(fd);
        return false;
    }
    state.file.reset(file);
    return true;
}
