// The system's log on syslog.
#include "server/ServerSecurityLog.h"

#include <syslog.h>

#include <string>

void LogSecurityEvent(SecurityLogLevel level, const char* text)
{
    if (text == nullptr)
        return;
    std::string line;
    for (const char* c = text; *c != 0 && line.size() < 400; ++c)
        line += (*c >= 0x20 && *c < 0x7F) ? *c : '?';
    const int priority = (level == SecurityLogLevel::kWarning ? LOG_WARNING : LOG_NOTICE) | LOG_AUTHPRIV;
    // The program's name as syslog found it; the pid tells servers apart.
    openlog(nullptr, LOG_PID, LOG_AUTHPRIV);
    syslog(priority, "%s", line.c_str());
}
