// The serial-port driver on termios: a table of channels keyed by a 16-bit
// number chosen by the caller (the language uses the process number), each
// opened on the device a port code names and configured from a settings
// word in the historical encoding (speed, data bits, parity and stop bits
// in one word), and one last-error record that every operation updates and
// callers read right after their call.
//
// Port codes: 11 closes only; below 100, last digit 0 is port 2 and 1 is
// port 1, the tens digit the flow control (0 none, 2 XON/XOFF, 3 hardware);
// from 100, port code mod 100, the hundreds digit the flow control (1 none,
// 2 XON/XOFF, 3 hardware). Other digits name no flow control; codes that
// name no port (last digit 2 to 9 below 100, 0 from 100, above 499) are
// refused with the open error. Port n is the device NativeSerialPortPath
// gives in the device folder: "/dev", or the folder KQ_SERIAL_DEVICES names.
//
// Devices are opened without blocking: a read takes what is waiting (the
// callers ask SerGetBufN first), a write waits until every byte is taken,
// at most kSerialWriteWaitMs. A channel's device is never another file:
// closing a channel that is not open only records the close error. One
// thread.
#pragma once

#include <cstdint>
#include <string>

// Texts of the last-error record.
extern const char* const kSerialOpenFailed;       // "Ouverture du port"
extern const char* const kSerialConfigFailed;     // "Config port E/S"
extern const char* const kSerialStateFailed;      // " ResetPort"
extern const char* const kSerialCloseFailed;      // " FermePortSerie"
extern const char* const kSerialNoChannel;        // "Pas set channel"

// Message indexes and driver codes of the last-error record.
constexpr int32_t kSerialMessageWrite = 42;
constexpr int32_t kSerialMessageRead = 52;
constexpr int32_t kSerialErrRefused = -21;
constexpr int32_t kSerialErrNoChannel = -28;
// The port code that only closes.
constexpr int32_t kSerialCloseOnly = 11;
// The longest a write waits for the device to take its bytes.
constexpr int32_t kSerialWriteWaitMs = 30000;
// The error flags SerErrorN reports by default: overrun, parity, break and
// I/O error; 1 is the input overflow.
constexpr uint32_t kSerialDefaultErrorMask = 0x416;

// What a settings word and a port code decode to.
struct SerialSettings {
    int32_t speed = 0;        // bits per second, 0 when the code is not known
    int32_t dataBits = 0;     // 0: not set (the configuration refuses it)
    int32_t parity = 0;       // 0 none, 1 odd, 2 even
    int32_t stopBits = 0;     // 0 one, 1 one and a half, 2 two
    int32_t port = 0;         // 0: no port
    bool softwareFlow = false;
    bool hardwareFlow = false;
};
SerialSettings DecodeSerialSettings(int32_t portCode, int32_t settings);

// The exported functions' operations, by channel number.
void SerOpenN(int16_t channel, int32_t portCode, int32_t settings);
void SerCloseN(int16_t channel);
void SerReadN(int16_t channel, uint32_t* count, void* buffer);
int32_t SerWriteN(int16_t channel, uint32_t* count, const void* buffer);
void SerGetBufN(int16_t channel, uint32_t* count);
void SerSetBrkN(int16_t channel);
void SerClrBrkN(int16_t channel);
void SerResetN(int16_t channel);
uint32_t SerErrorN(int16_t channel, uint32_t mask);
int32_t SerEstEnvoiN(int16_t channel);
// Copies the last-error record into the non-null arguments; 1 when its
// message index or code is not 0.
int32_t GetErreurPortSerieN(int32_t* message, int32_t* code, const char** text);
void AfficheConfigN(int16_t channel);

// Whether the channel has an open device.
bool IsSerialChannelOpen(int16_t channel);
// The device path of a port in the device folder.
std::string SerialDevicePath(int32_t port);
// Closes every channel (the end of a session or a test).
void CloseAllSerialChannels();
