// Serial ports in the built kqclient against the built kqserver serving the
// sample. The start-up's "SerialCheck" opens port 99 (the device ttyACM33 of
// the serial device folder). Here the folder is the test's own and the
// device a pseudo-terminal whose master side the test plays: it answers the
// method's line, sends four characters, reads the three values the method
// sends and sends three back, then stays silent so that the method's last
// receive ends at its time-out. Without the device the open's error reaches
// the method's error handler.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "language/commands/ChannelValues.h"

#include "framework/core/ExtendedReal.h"
#include "platform/native/NativeSpawn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// The master side of the pseudo-terminal, read with a bounded wait.
class MasterSource : public ChannelByteSource {
public:
    explicit MasterSource(int fd) : fFd(fd) {}
    bool Read(void* buffer, int32_t count) override
    {
        auto* bytes = static_cast<char*>(buffer);
        while (count > 0) {
            pollfd entry {fFd, POLLIN, 0};
            if (poll(&entry, 1, 20000) <= 0)
                return false;
            const ssize_t n = read(fFd, bytes, size_t(count));
            if (n <= 0)
                return false;
            bytes += n;
            count -= int32_t(n);
        }
        return true;
    }

private:
    int fFd;
};

std::string BigEndian(uint32_t value, int32_t size)
{
    std::string out;
    for (int32_t i = size - 1; i >= 0; --i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
    return out;
}

// One value in the serial form: the kind, then the nibble-encoded length
// (in characters) and data.
std::string SerialValue(uint8_t kind, const std::string& data)
{
    return std::string(1, char(kind)) + NibbleEncode(BigEndian(uint32_t(data.size() * 2), 2)) + NibbleEncode(data);
}

class SerialPortsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    SerialPortsTest() { RunOnlyChecks({"DataCommandsCheck", "SerialCheck"}); }

    void SetUp() override
    {
        ServedSampleTest::SetUp();
        fDevices = fFolder + "/devices";
        std::filesystem::create_directories(fDevices);
        fMaster = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(fMaster, 0);
        ASSERT_EQ(grantpt(fMaster), 0);
        ASSERT_EQ(unlockpt(fMaster), 0);
        const char* slave = ptsname(fMaster);
        ASSERT_NE(slave, nullptr);
        std::filesystem::create_symlink(slave, fDevices + "/ttyACM33");
        // The test holds the device open too, so that the port list's look
        // at it (open, then close) does not hang the line up.
        fSlave = open(slave, O_RDWR | O_NOCTTY);
        ASSERT_GE(fSlave, 0);
    }
    void TearDown() override
    {
        if (fSlave >= 0)
            close(fSlave);
        if (fMaster >= 0)
            close(fMaster);
        ServedSampleTest::TearDown();
    }

    // The peer's side of one run of the method.
    void PlayPeer()
    {
        MasterSource source(fMaster);
        std::string line;
        char c = 0;
        while (line.size() < 64 && source.Read(&c, 1)) {
            line.push_back(c);
            if (c == '\r')
                break;
        }
        fLine = line;
        const std::string reply = "WORLD\rABCD";
        if (write(fMaster, reply.data(), reply.size()) != ssize_t(reply.size()))
            return;
        for (int i = 0; i < 3; ++i) {
            ChannelValue value;
            if (ReadChannelValue(source, /*serial=*/true, &value) != ChannelReadOutcome::Value)
                return;
            fReceived.push_back(value);
        }
        uint8_t real[kExtended80Size] = {};
        DoubleToExtended80BigEndian(2.5, real);
        // What follows the values waits at the port until the method drains it.
        const std::string values = SerialValue(kChannelLongint, BigEndian(4321, 4))
            + SerialValue(kChannelText, "from the port")
            + SerialValue(kChannelReal, std::string(reinterpret_cast<const char*>(real), sizeof real)) + "QUEUED";
        if (write(fMaster, values.data(), values.size()) != ssize_t(values.size()) || !fWithMap)
            return;
        fMapped = ReadLine(source);
        fUnmapped = ReadLine(source);
        // The record: its length in characters (nibble-encoded), then the
        // image's characters; both go back as they came.
        std::string length(8, '\0');
        if (!source.Read(length.data(), 8))
            return;
        const std::string lengthBytes = NibbleDecode(length);
        uint32_t characters = 0;
        for (char byte : lengthBytes)
            characters = (characters << 8) | uint8_t(byte);
        if (characters == 0 || characters > 1024 * 1024)
            return;
        std::string image(characters, '\0');
        if (!source.Read(image.data(), int32_t(characters)))
            return;
        fRecordCharacters = characters;
        const std::string back = length + image;
        // A short write fails the receive the test checks.
        if (write(fMaster, back.data(), back.size()) != ssize_t(back.size()))
            return;
        // Asked for more, two of the five characters the method waits for.
        if (ReadLine(source) != "MORE\r" || write(fMaster, "XY", 2) != 2)
            return;
        // The user holds the command (Ctrl), shift and option (Alt) keys
        // while the method waits for a line and while it sends the next
        // one; once that has come, the keys are let go.
        if (ReadLine(source) != "KEYS\r")
            return;
        WriteInput("keydown 17\nkeydown 16\nkeydown 18\n");
        if (ReadLine(source) == "SENT\r" && ReadLine(source) == "FREE\r")
            WriteInput("keyup 18\nkeyup 16\nkeyup 17\n");
    }

    // Hands the client an input script: written beside its path, then put
    // in its place whole.
    void WriteInput(const std::string& script)
    {
        const std::string path = fFolder + "/input";
        std::FILE* file = std::fopen((path + ".part").c_str(), "wb");
        if (file == nullptr)
            return;
        const bool written = std::fwrite(script.data(), 1, script.size(), file) == script.size();
        if (std::fclose(file) == 0 && written)
            std::filesystem::rename(path + ".part", path);
    }
    // The value the output gives for a variable ("" when not printed).
    static std::string VariableLine(const std::string& output, const std::string& name)
    {
        const std::string prefix = "kqclient: variable " + name + " = ";
        const size_t at = output.find(prefix);
        if (at == std::string::npos)
            return "";
        const size_t start = at + prefix.size();
        return output.substr(start, output.find('\n', start) - start);
    }

    static std::string ReadLine(MasterSource& source)
    {
        std::string line;
        char c = 0;
        while (line.size() < 64 && source.Read(&c, 1)) {
            line.push_back(c);
            if (c == '\r')
                break;
        }
        return line;
    }

    // The output map that the method loads: lower-case letters go out in
    // upper case.
    void WriteUpperCaseMap()
    {
        std::string map(256, '\0');
        for (int i = 0; i < 256; ++i)
            map[size_t(i)] = char(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
        std::filesystem::create_directories(fFolder + "/tmp");
        std::FILE* file = std::fopen((fFolder + "/tmp/kq-upper.map").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(map.data(), 1, map.size(), file), map.size());
        std::fclose(file);
        fWithMap = true;
    }

    std::string fDevices;
    int fMaster = -1;
    int fSlave = -1;
    bool fWithMap = false;
    std::string fLine;
    std::string fMapped;
    std::string fUnmapped;
    uint32_t fRecordCharacters = 0;
    std::vector<ChannelValue> fReceived;
};

TEST_F(SerialPortsTest, AMethodTalksToAPortThroughTextAndValuesWithTimeOuts)
{
    WriteUpperCaseMap();
    std::thread peer([this] { PlayPeer(); });
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status,
        {"KQ_SERIAL_DEVICES=" + fDevices, "KQ_HEADLESS_INPUT=" + fFolder + "/input"});
    peer.join();
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(fLine, "HELLO\r") << output;
    ASSERT_EQ(fReceived.size(), 3u) << output;
    // The language's numbers are reals.
    EXPECT_EQ(fReceived[0].kind, kChannelReal);
    double number = 0;
    Extended80BigEndianToDouble(fReceived[0].data.data(), &number);
    EXPECT_EQ(number, 1234);
    EXPECT_EQ(fReceived[1].kind, kChannelText);
    EXPECT_EQ(fReceived[1].data, "to the port");
    EXPECT_EQ(fReceived[2].kind, kChannelReal);
    double real = 0;
    Extended80BigEndianToDouble(fReceived[2].data.data(), &real);
    EXPECT_EQ(real, 0.5);
    const std::vector<std::string> expected = {
        "variable vSerialOpened = 1",
        "variable vSerialReply = WORLD",
        "variable vSerialFour = ABCD",
        "variable vSerialLong = 4321",
        "variable vSerialText = from the port",
        "variable vSerialReal = 2.5",
        "variable vSerialReceived = 1",
        "variable vSerialDrained = QUEUED",
        "variable vSerialMapped = 1",
        "variable vSerialRecordSent = 1",
        "variable vSerialRecordReceived = 1",
        // The late receive got nothing within its second; the one by count
        // got two of its five characters and keeps them; the held keys ended the
        // last one, and the send after it (its bytes went out all the same).
        // The keys are let go as the send after that arrives, before or after
        // it looks at them: the method does not count its error.
        "variable vSerialErrors = -9990;-9990;-9994;-9994;",
        "variable vSerialLate = ",
        "variable vSerialLateOK = 0",
        "variable vSerialPart = XY",
        "variable vSerialPartOK = 0",
        // The held keys ended the receive well before its time-out.
        "variable vSerialHeld = ",
        "variable vSerialHeldOK = 0",
        "variable vSerialClosed = 1",
    };
    for (const std::string& line : expected)
        EXPECT_NE(output.find("kqclient: " + line + "\n"), std::string::npos) << line << "\n" << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    // The port list named the port by its device; the map changed the
    // first line and its reset left the second alone.
    EXPECT_NE(output.find("kqclient: variable vSerialListed = " + fDevices + "/ttyACM33\n"), std::string::npos)
        << output;
    EXPECT_EQ(fMapped, "SHOUT\r");
    EXPECT_EQ(fUnmapped, "quiet\r");
    // The city that went out came back over the change made meanwhile.
    EXPECT_GT(fRecordCharacters, 0u);
    const std::string city = VariableLine(output, "vSerialCity");
    EXPECT_FALSE(city.empty()) << output;
    EXPECT_EQ(VariableLine(output, "vSerialRecordName"), city) << output;
}

TEST_F(SerialPortsTest, APortThatDoesNotExistGivesTheOpenError)
{
    std::filesystem::remove(fDevices + "/ttyACM33");
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status, {"KQ_SERIAL_DEVICES=" + fDevices});
    EXPECT_EQ(status, 0) << output;
    // The system's "no such file" error, as the open recorded it.
    const std::vector<std::string> expected = {"variable vSerialOpened = 0",
        "variable vSerialErrors = " + std::to_string(ENOENT) + ";", "variable vSerialClosed = 1"};
    for (const std::string& line : expected)
        EXPECT_NE(output.find("kqclient: " + line + "\n"), std::string::npos) << line << "\n" << output;
}

} // namespace
