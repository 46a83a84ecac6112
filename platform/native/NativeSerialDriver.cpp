// The serial-port driver over termios.
#include "platform/native/NativeSerialDriver.h"

#include "platform/native/NativeSerialPorts.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <forward_list>

// Runs serial ports over termios for callers that name them by a channel number. Opening closes
// what the number held before, decodes two integers into a port and its line settings, opens the
// device without blocking and sets it to raw bytes. The other operations find the channel by its
// number and work on its descriptor. Their outcome goes into one error record shared by all
// channels, which the next operation overwrites, so it has to be read straight after the call it
// belongs to.
const char* const kSerialOpenFailed = "Ouverture du port";
const char* const kSerialConfigFailed = "Config port E/S";
const char* const kSerialStateFailed = " ResetPort";
const char* const kSerialCloseFailed = " FermePortSerie";
const char* const kSerialNoChannel = "Pas set channel";

namespace {

constexpr int kNoDevice = -1;
// Kept apart from kNoDevice because Close treats them differently: after a failed open it does
// nothing and the open's error stays recorded, while closing a channel without a device is an
// error of its own.
constexpr int kFailedDevice = -2;

struct Channel {
    int16_t number = 0;
    int fd = kNoDevice;   // kFailedDevice after a failed open
    int32_t portCode = 0;
    int32_t settings = 0;
};

// Newest first; records stay until the program ends.
std::forward_list<Channel> sChannels;

struct LastError {
    int32_t message = 0;
    int32_t code = 0;
    const char* text = nullptr;
} sLastError;

// Replaces the whole record, also on success, so no old error outlives a later operation. Only the
// pointer is kept, so the text must be a constant that lasts as long as the program.
void Record(int32_t message, int32_t code, const char* text)
{
    sLastError = {message, code, text};
}

// Null means the number was not opened before. The pointer stays valid when channels are added
// later, since a forward_list does not move its elements.
Channel* Find(int16_t number)
{
    for (Channel& channel : sChannels) {
        if (channel.number == number)
            return &channel;
    }
    return nullptr;
}

bool IsOpen(const Channel* channel)
{
    return channel != nullptr && channel->fd >= 0;
}

struct SpeedRow {
    int32_t code;
    int32_t speed;
    speed_t constant;
};

// Maps the low ten bits of the settings to a speed and its termios constant. B0 marks speeds that
// can be decoded but not set here. Code 0 is a real entry, so settings with those bits clear mean
// 57600.
constexpr SpeedRow kSpeeds[] = {
    {380, 300, B300}, {189, 600, B600}, {94, 1200, B1200}, {62, 1800, B1800}, {46, 2400, B2400},
    {30, 3600, B0}, {22, 4800, B4800}, {14, 7200, B0}, {10, 9600, B9600}, {4, 19200, B19200},
    {2, 28800, B0}, {1, 38400, B38400}, {0, 57600, B57600}, {1022, 115200, B115200}, {1021, 230400, B230400},
};

// The termios speed of a decoded speed; B0 for speeds the system lacks.
speed_t SpeedConstant(int32_t speed)
{
    for (const SpeedRow& row : kSpeeds) {
        if (row.speed == speed)
            return row.constant;
    }
    return B0;
}

// Starts from the device's present state and changes only the flags it knows. Whichever step
// fails, the descriptor stays open and the failure is only recorded, so a channel can be open
// although its configuration was refused.
void Configure(Channel& channel)
{
    const SerialSettings decoded = DecodeSerialSettings(channel.portCode, channel.settings);
    termios state {};
    if (tcgetattr(channel.fd, &state) != 0) {
        Record(kSerialMessageRead, kSerialErrRefused, kSerialStateFailed);
        return;
    }
    const speed_t speed = SpeedConstant(decoded.speed);
    // B0 must not get as far as tcsetattr: to termios it is a request to hang up, not a speed.
    if (decoded.dataBits == 0 || speed == B0) {
        // No byte size, or a speed this system cannot set: the device refuses.
        Record(0, kSerialErrRefused, kSerialConfigFailed);
        return;
    }
    // Raw bytes both ways: no echo, no line editing, no translation.
    state.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    state.c_oflag &= ~tcflag_t(OPOST);
    state.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The byte size is a field of several bits, so it is cleared before the new size is added;
    // otherwise old and new bits would mix.
    state.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CREAD turns the receiver on. CLOCAL ignores the carrier line, so a device that does not
    // raise it still works.
    state.c_cflag |= CREAD | CLOCAL;
    state.c_cflag |= decoded.dataBits == 7 ? CS7 : decoded.dataBits == 6 ? CS6 : CS8;
    if (decoded.parity != 0) {
        state.c_cflag |= PARENB;
        state.c_iflag |= INPCK;
        // PARENB alone means even parity, so only odd parity (1) needs a further flag.
        if (decoded.parity == 1)
            state.c_cflag |= PARODD;
    }
    // One and a half stop bits do not exist here: two are the nearest.
    if (decoded.stopBits != 0)
        state.c_cflag |= CSTOPB;
    if (decoded.softwareFlow) {
        state.c_iflag |= IXON | IXOFF;
        // Sets both characters explicitly, as the device may have been left with others.
        state.c_cc[VSTART] = 0x11;
        state.c_cc[VSTOP] = 0x13;
    }
    if (decoded.hardwareFlow)
        state.c_cflag |= CRTSCTS;
    // With both at 0 a read returns at once with what has arrived, even if that is nothing.
    state.c_cc[VMIN] = 0;
    state.c_cc[VTIME] = 0;
    cfsetispeed(&state, speed);
    cfsetospeed(&state, speed);
    if (tcsetattr(channel.fd, TCSANOW, &state) != 0) {
        Record(0, kSerialErrRefused, kSerialConfigFailed);
        return;
    }
    // The modem lines: on with hardware flow control, else off (a pseudo
    // terminal has none, which is no error).
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(channel.fd, decoded.hardwareFlow ? TIOCMBIS : TIOCMBIC, &lines);   // see above
    Record(0, 0, nullptr);
}

// Closes the channel's device but keeps its record in the list, so the number stays known. A
// second close in a row finds no device and is recorded as refused.
void Close(Channel* channel)
{
    if (channel == nullptr || channel->fd == kFailedDevice)
        return;
    // A channel without a device is refused like a close of no handle; a
    // descriptor that is not the channel's own is never closed.
    const bool closed = channel->fd >= 0 && close(channel->fd) == 0;
    if (closed)
        Record(0, 0, nullptr);
    else
        Record(0, kSerialErrRefused, kSerialCloseFailed);
    // Cleared even if close failed: the system may hand the same number to another file, which a
    // second try would then close.
    channel->fd = kNoDevice;
}

} // namespace

// Splits the settings into bit fields: ten bits of speed code, then two each for byte size, parity
// and stop bits. 0xC0A gives code 10 (9600), 8 data bits and no parity or stop field. A field
// without a matching case keeps the default of SerialSettings.
SerialSettings DecodeSerialSettings(int32_t portCode, int32_t settings)
{
    SerialSettings out;
    for (const SpeedRow& row : kSpeeds) {
        if ((settings & 0x3FF) == row.code)
            out.speed = row.speed;
    }
    switch (settings & 0xC00) {
    case 0x400: out.dataBits = 7; break;
    case 0x800: out.dataBits = 6; break;
    case 0xC00: out.dataBits = 8; break;
    default: break;
    }
    switch (settings & 0x3000) {
    case 0x1000: out.parity = 1; break;
    case 0x3000: out.parity = 2; break;
    default: break;
    }
    switch (settings & 0xC000) {
    case 0x8000: out.stopBits = 1; break;
    case 0xC000: out.stopBits = 2; break;
    default: break;
    }
    int32_t flowDigit = 0;
    // Codes below 100 hold the port in the last digit, where 1 is port 1 and 0 is port 2, and the
    // flow control in the tens. 21 is port 1 with software flow control, 30 is port 2 with
    // hardware flow control.
    if (portCode >= 0 && portCode < 100) {
        const int32_t last = portCode % 10;
        out.port = last == 0 ? 2 : last == 1 ? 1 : 0;
        flowDigit = portCode / 10;
        // Tens digit 0 means none, as the hundreds digit 1 does.
        if (flowDigit == 0)
            flowDigit = 1;
    } else if (portCode >= 100 && portCode <= 499) {
        // Here the last two digits are the port and the hundreds the flow control: 203 is port 3
        // with software flow control, 312 is port 12 with hardware flow control.
        out.port = portCode % 100;
        flowDigit = portCode / 100;
    }
    out.softwareFlow = out.port != 0 && flowDigit == 2;
    out.hardwareFlow = out.port != 0 && flowDigit == 3;
    return out;
}

// Reads the environment at each call, so a change of the variable counts from the next open. The
// pointer is null when the variable is not set.
std::string SerialDevicePath(int32_t port)
{
    return NativeSerialPortPath(port, std::getenv("KQ_SERIAL_DEVICES"));
}

// The driver's operations are plain functions of the program, called by
// the language's channel: a program here has no export table of decorated
// names for plug-ins to bind them by.
void SerOpenN(int16_t number, int32_t portCode, int32_t settings)
{
    // Comes first so that reopening a number cannot lose its old descriptor. What the close
    // records is overwritten by the open's own result, except with kSerialCloseOnly, where it is
    // the result.
    SerCloseN(number);
    if (portCode == kSerialCloseOnly)
        return;
    Channel* channel = Find(number);
    if (channel == nullptr) {
        // The record is made before the device is tried. After a failed open the number is
        // therefore known, and reads and writes report an error instead of being ignored.
        sChannels.push_front(Channel{});
        channel = &sChannels.front();
        channel->number = number;
    }
    // Stored before Configure runs, which decodes them again from the channel.
    channel->portCode = portCode;
    channel->settings = settings;
    const SerialSettings decoded = DecodeSerialSettings(portCode, settings);
    const std::string path = decoded.port != 0 ? SerialDevicePath(decoded.port) : std::string();
    if (path.empty()) {
        channel->fd = kFailedDevice;
        Record(0, ENOENT, kSerialOpenFailed);
        return;
    }
    // O_NONBLOCK keeps the open from waiting for a carrier and later reads from blocking. O_NOCTTY
    // keeps the port from becoming the program's controlling terminal, and O_CLOEXEC keeps
    // programs started from here from inheriting it.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        channel->fd = kFailedDevice;
        Record(0, errno, kSerialOpenFailed);
        return;
    }
    if (!isatty(fd)) {
        // Only a terminal device is a serial port.
        close(fd);
        channel->fd = kFailedDevice;
        Record(0, ENOTTY, kSerialOpenFailed);
        return;
    }
    channel->fd = fd;
    // A terminal device has no event mask to clear and sizes its own
    // queues: there is nothing to set before the configuration.
    Configure(*channel);
}

void SerCloseN(int16_t number)
{
    Close(Find(number));
}

// count holds the buffer size on entry and the bytes read on return. It does not wait: with
// nothing there the count is 0 and the call is a success. An unknown channel or a null count
// leaves the error record as it was.
void SerReadN(int16_t number, uint32_t* count, void* buffer)
{
    Channel* channel = Find(number);
    if (channel == nullptr || count == nullptr)
        return;
    if (*count == 0) {
        Record(0, 0, nullptr);
        return;
    }
    if (!IsOpen(channel) || buffer == nullptr) {
        *count = 0;
        Record(kSerialMessageRead, EBADF, "SerRead");
        return;
    }
    const ssize_t n = read(channel->fd, buffer, *count);
    // A non-blocking descriptor without data may answer with EAGAIN, which is an empty read and
    // not a failure.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        *count = 0;
        Record(kSerialMessageRead, errno, "SerRead");
        return;
    }
    *count = n < 0 ? 0 : uint32_t(n);
    Record(0, 0, nullptr);
}

// Returns the bytes written, -1 for an unknown channel and 0 on failure, where count still tells
// how many bytes went out before it. A write of 0 bytes to an open channel also returns 0, so the
// error record has to tell the two apart.
int32_t SerWriteN(int16_t number, uint32_t* count, const void* buffer)
{
    Channel* channel = Find(number);
    if (channel == nullptr)
        return -1;
    if (count == nullptr)
        return 0;
    if (!IsOpen(channel) || (buffer == nullptr && *count != 0)) {
        *count = 0;
        Record(kSerialMessageWrite, EBADF, "SerWrite");
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t written = 0;
    // One deadline for the whole call: a device that takes a few bytes at a time does not get a
    // new wait with each. The steady clock is not affected by changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSerialWriteWaitMs);
    while (written < *count) {
        const ssize_t n = write(channel->fd, bytes + written, *count - written);
        if (n > 0) {
            written += uint32_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            *count = written;
            Record(kSerialMessageWrite, errno, "SerWrite");
            return 0;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        pollfd entry {channel->fd, POLLOUT, 0};
        // Waits until the device takes more or the time runs out. If a signal interrupts the poll
        // it returns -1, and the loop tries the write again with the time that is left.
        if (left <= 0 || poll(&entry, 1, int(left)) == 0) {
            *count = written;
            Record(kSerialMessageWrite, ETIMEDOUT, "SerWrite");
            return 0;
        }
    }
    *count = written;
    Record(0, 0, nullptr);
    return int32_t(written);
}

// Asks how many received bytes are waiting to be read, without taking them. If the channel is not
// open or the device does not answer, the count is 0 and the error is recorded.
void SerGetBufN(int16_t number, uint32_t* count)
{
    Channel* channel = Find(number);
    if (channel == nullptr || count == nullptr)
        return;
    int waiting = 0;
    if (!IsOpen(channel) || ioctl(channel->fd, FIONREAD, &waiting) != 0) {
        *count = 0;
        Record(0, kSerialErrRefused, "SerGetBuf");
        return;
    }
    *count = waiting > 0 ? uint32_t(waiting) : 0;
    Record(0, 0, nullptr);
}

// Puts the line into the break state, which lasts until SerClrBrkN ends it; nothing here times it.
void SerSetBrkN(int16_t number)
{
    Channel* channel = Find(number);
    if (channel == nullptr)
        return;
    if (!IsOpen(channel) || ioctl(channel->fd, TIOCSBRK) != 0)
        Record(0, kSerialErrRefused, "SerSetBrk");
    else
        Record(0, 0, nullptr);
}

void SerClrBrkN(int16_t number)
{
    Channel* channel = Find(number);
    if (channel == nullptr)
        return;
    if (!IsOpen(channel) || ioctl(channel->fd, TIOCCBRK) != 0)
        Record(0, kSerialErrRefused, "SerClrBrk");
    else
        Record(0, 0, nullptr);
}

// Discards both what has arrived unread and what is written but not yet sent.
void SerResetN(int16_t number)
{
    Channel* channel = Find(number);
    if (channel == nullptr)
        return;
    if (!IsOpen(channel) || tcflush(channel->fd, TCIOFLUSH) != 0)
        Record(kSerialMessageWrite, IsOpen(channel) ? errno : EBADF, "SerReset");
    else
        Record(0, 0, nullptr);
}

uint32_t SerErrorN(int16_t number, uint32_t mask)
{
    Channel* channel = Find(number);
    if (channel == nullptr)
        return 0;
    if (!IsOpen(channel)) {
        Record(0, kSerialErrRefused, "SerError");
        return 0;
    }
    // Line errors arrive here as marked or dropped bytes, not as flags:
    // there are none to report or clear.
    (void)mask;
    Record(0, 0, "");
    return 0;
}

// Looks no channel up: the answer is the same for every number, and the last error is replaced by
// a success.
int32_t SerEstEnvoiN(int16_t)
{
    Record(0, 0, "");
    return 1;
}

// Each output may be null if it is not wanted. Reading does not clear the record, so a second call
// gives the same answer. The text points to a constant and must not be freed.
int32_t GetErreurPortSerieN(int32_t* message, int32_t* code, const char** text)
{
    if (message != nullptr)
        *message = sLastError.message;
    if (code != nullptr)
        *code = sLastError.code;
    if (text != nullptr)
        *text = sLastError.text;
    return sLastError.message != 0 || sLastError.code != 0 ? 1 : 0;
}

void AfficheConfigN(int16_t) {}

// Leaves the error record alone, so it can be asked between an operation and the reading of its
// error. An unknown number is simply not open.
bool IsSerialChannelOpen(int16_t number)
{
    return IsOpen(Find(number));
}

// Closes the devices without touching the error record. The channels stay in the list, and those
// with a failed open become channels without a device as well.
void CloseAllSerialChannels()
{
    for (Channel& channel : sChannels) {
        if (channel.fd >= 0)
            close(channel.fd);
        channel.fd = kNoDevice;
    }
}
