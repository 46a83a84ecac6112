// The program's events in the system's event log: that a database was
// opened, that the web server started or stopped, and what methods write
// through the language. StartEventLog opens the log once at start-up under
// the program's source name, StopEventLog closes it at quit; meanwhile
// LogEvent writes one event, and before or after it writes nothing. One
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Event codes (the top two bits give the kind: success, information,
// warning, error).
constexpr uint32_t kEventDatabaseOpened = 0x00000002;
constexpr uint32_t kEventWebServerStarted = 0x00000003;
constexpr uint32_t kEventWebServerStopped = 0x00000004;
constexpr uint32_t kEventMethodWarning = 0x80000006;
constexpr uint32_t kEventMethodError = 0xC0000007;
constexpr uint32_t kEventMethodInformation = 0x40000008;

// Opens the log under item 5 of string list 33, or "kqclient" when the
// resources give no name.
void StartEventLog();
void StopEventLog();

// Writes the event with its items (texts of the Mac character set), as one
// line: the event's sentence and its items.
void LogEvent(uint32_t code, const std::vector<std::string>& items);
