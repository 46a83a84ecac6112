// Facts about the machine and the user the program runs for: the host's
// name, the user's login name and the processor's kind, in the numbering
// the program's callers know (the other system's processor types). Names
// are UTF-8; an answer the system cannot give is the empty string.
#pragma once

#include <cstdint>
#include <string>

// The host name as the system gives it (uname's node name).
std::string NativeComputerName();
// The login name of the effective user: the password database's entry,
// else $USER, else $LOGNAME; empty when none names one.
std::string NativeUserName();

// Processor types as the other system numbers them.
constexpr int32_t kNativeProcessorIntel586 = 586;      // 32-bit x86
constexpr int32_t kNativeProcessorAmd64 = 8664;        // x86-64
constexpr int32_t kNativeProcessorArm = 2577;          // ARM, 32 or 64 bits
constexpr int32_t kNativeProcessorUnknown = 0;

// The processor type from a machine name as uname gives it ("x86_64",
// "i686", "aarch64", ...).
int32_t NativeProcessorTypeOf(const char* machine);
// The running machine's processor type.
int32_t NativeProcessorType();

// The folder for temporary files, with a trailing "/": $TMPDIR when it is
// an absolute path, else "/tmp/".
std::string NativeTemporaryFolder();
