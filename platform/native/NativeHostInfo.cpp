/*
 * Answers questions about the host and its user by asking the system first and falling back where
 * it gives nothing: the user name goes from the password database to the environment, the
 * temporary folder from the environment to a fixed path.
 */
#include "platform/native/NativeHostInfo.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

std::string NativeComputerName()
{
    struct utsname names {};
    if (uname(&names) != 0)
        return {};
    return names.nodename;
}

std::string NativeUserName()
{
    // sysconf answers -1 when the system sets no limit, so a fixed size stands in.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A missing user also gives 0 but leaves found null. The name lies in buffer, so it is copied
    // into the result before buffer goes.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_name != nullptr && found->pw_name[0] != '\0')
        return found->pw_name;
    for (const char* variable : {"USER", "LOGNAME"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return {};
}

int32_t NativeProcessorTypeOf(const char* machine)
{
    if (machine == nullptr)
        return kNativeProcessorUnknown;
    if (std::strcmp(machine, "x86_64") == 0 || std::strcmp(machine, "amd64") == 0)
        return kNativeProcessorAmd64;
    // i386 .. i686: the 32-bit x86 family answers as the Pentium class.
    if (std::strlen(machine) == 4 && machine[0] == 'i' && machine[1] >= '3' && machine[1] <= '6'
        && std::strcmp(machine + 2, "86") == 0)
        return kNativeProcessorIntel586;
    // The prefix also takes names such as "armv7l".
    if (std::strncmp(machine, "arm", 3) == 0 || std::strcmp(machine, "aarch64") == 0)
        return kNativeProcessorArm;
    return kNativeProcessorUnknown;
}

int32_t NativeProcessorType()
{
    struct utsname names {};
    if (uname(&names) != 0)
        return kNativeProcessorUnknown;
    return NativeProcessorTypeOf(names.machine);
}

std::string NativeTemporaryFolder()
{
    const char* value = std::getenv("TMPDIR");
    // The folder is never empty, so back() is valid; "/var/tmp" becomes "/var/tmp/".
    std::string folder = value != nullptr && value[0] == '/' ? value : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}
