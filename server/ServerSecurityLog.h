// The system's log (the role the event log plays elsewhere): one line per
// event, tagged with the program's name, to syslog's authorization facility
// for security events. The text is the caller's; characters outside
// printable ASCII are written as '?', so a name sent by a peer cannot forge
// lines of its own.
#pragma once

enum class SecurityLogLevel {
    kNotice,
    kWarning,
};

// Writes a security event (failed log-ins and the like).
void LogSecurityEvent(SecurityLogLevel level, const char* text);
