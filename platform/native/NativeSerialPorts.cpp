// Serial-port discovery over the terminal devices of the device folder.
#include "platform/native/NativeSerialPorts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A table of number ranges turns a port number into a device path, and the listing sends its
// numbers through that same mapping, keeping those whose device opens for reading and writing.
struct Family {
    const char* prefix;
    int32_t firstNumber;
    int32_t count;
};

// The ranges must stay adjacent without overlap: 1 + 32 = 33, 33 + 33 = 66, 66 + 34 = 100, which
// covers 1 to 99 once.
constexpr Family kFamilies[] = {
    {"ttyS", 1, 32},
    {"ttyUSB", 33, 33},
    {"ttyACM", 66, 34},
};

} // namespace

std::string NativeSerialPortPath(int32_t number, const char* deviceFolder)
{
    // An empty folder also becomes "/dev", so path.back() below never meets an empty string.
    const std::string folder = deviceFolder != nullptr && *deviceFolder != 0 ? deviceFolder : "/dev";
    for (const Family& family : kFamilies) {
        if (number >= family.firstNumber && number < family.firstNumber + family.count) {
            std::string path = folder;
            if (path.back() != '/')
                path += '/';
            // Device suffixes restart at 0 in each family: 34 gives 34 - 33, hence ttyUSB1.
            return path + family.prefix + std::to_string(number - family.firstNumber);
        }
    }
    return std::string();
}

std::vector<NativeSerialPort> NativeListSerialPorts(const char* deviceFolder)
{
    std::vector<NativeSerialPort> ports;
    for (int32_t number = kNativeSerialPortFirst; number <= kNativeSerialPortLast; ++number) {
        const std::string path = NativeSerialPortPath(number, deviceFolder);
        struct stat info {};
        // stat follows symbolic links, so a link to a character device counts too.
        if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
            continue;
        // Non-blocking, so that a port waiting for its carrier does not hold
        // the program; never the controlling terminal.
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        close(fd);
        ports.push_back({number, path});
    }
    return ports;
}
