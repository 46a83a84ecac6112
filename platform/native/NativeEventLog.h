// The system's event log: syslog, reached through its socket ("/dev/log",
// or the path KQ_SYSLOG_SOCKET names). The program opens it once under its
// source name; until then, and after closing, events are dropped. An event
// code's top two bits give its kind (0 success, 1 information, 2 warning,
// 3 error), which becomes the message's severity. One thread.
#pragma once

#include <cstdint>
#include <string>

// Opens the log under the source name (the tag of every message; cut to
// 32 characters). Always succeeds: a log that nobody reads drops messages.
void NativeEventLogOpen(const std::string& source);
void NativeEventLogClose();
bool NativeEventLogIsOpen();

// The syslog severity of an event code.
int32_t NativeEventLogSeverity(uint32_t code);

// Writes one event: "<severity> TAG[PID]: text" in the user facility. The
// text is UTF-8; control characters become "?" so that one event is one
// line, and it is cut to 1,024 bytes. False when the log is not open or
// the message could not be sent.
bool NativeEventLogWrite(uint32_t code, const std::string& text);
