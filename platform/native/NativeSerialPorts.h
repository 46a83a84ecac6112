// The serial ports of this system and their numbers. The program numbers
// its serial ports 1 to 99 as the other systems number their COM ports; on
// this system the ports are the terminal devices of the device folder, and
// each family has its own fixed stretch of numbers so that a number always
// names the same device:
//   ttyS0 .. ttyS31     (built-in ports)           numbers  1 .. 32
//   ttyUSB0 .. ttyUSB32 (USB serial adapters)      numbers 33 .. 65
//   ttyACM0 .. ttyACM33 (USB modems and boards)    numbers 66 .. 99
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kNativeSerialPortFirst = 1;
constexpr int32_t kNativeSerialPortLast = 99;

struct NativeSerialPort {
    int32_t number;
    std::string path;
};

// The device path of a port number in the folder ("/dev" when null);
// empty outside 1..99.
std::string NativeSerialPortPath(int32_t number, const char* deviceFolder = nullptr);

// Every port, by number, whose device exists as a character device and can
// be opened for reading and writing now; each is closed again at once.
std::vector<NativeSerialPort> NativeListSerialPorts(const char* deviceFolder = nullptr);
