// The security log: one line per event (failed log-ins and the like),
// tagged with the program's name, to syslog's authorization facility when
// the system has a syslog socket, to the server's own log file when one is
// set, and to the error stream when neither takes it, so that an event is
// never recorded nowhere. The text is the caller's; characters outside
// printable ASCII are written as '?', so a name sent by a peer cannot forge
// lines of its own. The notices (attempts refused unchecked and the like,
// as many as a peer cares to send) go to the file and the error stream at
// a bounded rate, so that a flood cannot fill the disk or block the server
// on a full pipe; the ones left out are counted in the next one written.
// The warnings (failed checks, which the log-in throttle bounds) all go.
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
