// The security log: one line per event (failed log-ins and the like),
// tagged with the program's name, to syslog's authorization facility when
// the system has a syslog socket, to the server's own log file when one is
// set, and to the error stream when neither takes it, so that an event is
// never recorded nowhere. The text is the caller's; characters outside
// printable ASCII are written as '?', so a name sent by a peer cannot forge
// lines of its own. The file and the error stream take a bounded number of
// lines a minute (a flood of failures cannot fill the disk or block the
// server on a full pipe); the lines left out are counted in the next one.
#pragma once

#include <string>

enum class SecurityLogLevel {
    kNotice,
    kWarning,
};

// Writes a security event.
void LogSecurityEvent(SecurityLogLevel level, const char* text);
// The server's own log file (appended, made owner-only); empty: none.
// False when it cannot be opened.
[[nodiscard]] bool SetSecurityLogFile(const std::string& path);
// The lines a minute the file and the error stream take (0: the default).
void SetSecurityLogRate(int linesPerMinute);
