// Where the program's own resource file lies, and opening it so that the
// framework's resources in it (the international manager's case tables and
// character sets, the dialect list, ...) reach their readers in host byte
// order: the file stores them big-endian and the program's per-type
// converter (the program's own types, then the framework's) is attached to
// it, so every read through the toolbox chain converts them.
#pragma once

#include <cstdint>
#include <string>

// The name of the program's resource file beside its executable.
constexpr const char* kProgramResourceFileName = "ResKQ.RSR";

// The path of the program's resource file: the one set with
// SetProgramResourceFile, else kProgramResourceFileName in the program's
// folder; empty when the system does not tell that folder.
std::string ProgramResourceFilePath();
// Tests and tools name another file; null or empty restores the default.
void SetProgramResourceFile(const char* path);

// Opens the program's resource file into the toolbox chain, where it becomes
// the current file, with the program's byte-order converter attached.
// Answers its reference number, or -1 when the path is unknown or the file
// cannot be opened (TbResError then tells why).
int16_t OpenProgramResourceFile();
