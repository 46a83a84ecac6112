// The serial driver over a pseudo-terminal pair: the test holds the master
// side, the driver opens the slave as port 99 of a device folder of the
// test's own (a link "ttyACM33" to the slave), and bytes go both ways.
#include "platform/native/NativeSerialDriver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int32_t k9600_8N1 = 10 + 0xC00 + 0x4000;
constexpr int32_t kPort99 = 199;

class NativeSerialDriverTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-serial-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fMaster = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(fMaster, 0);
        ASSERT_EQ(grantpt(fMaster), 0);
        ASSERT_EQ(unlockpt(fMaster), 0);
        const char* slave = ptsname(fMaster);
        ASSERT_NE(slave, nullptr);
        std::filesystem::create_symlink(slave, fFolder + "/ttyACM33");
        setenv("KQ_SERIAL_DEVICES", fFolder.c_str(), 1);
    }
    void TearDown() override
    {
        CloseAllSerialChannels();
        unsetenv("KQ_SERIAL_DEVICES");
        if (fMaster >= 0)
            close(fMaster);
        std::error_code error;
        std::filesystem::remove_all(fFolder, error);
    }

    // What the master side receives within a second.
    std::string ReadMaster(size_t want)
    {
        std::string bytes;
        char buffer[256];
        while (bytes.size() < want) {
            pollfd entry {fMaster, POLLIN, 0};
            if (poll(&entry, 1, 1000) <= 0)
                break;
            const ssize_t n = read(fMaster, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, size_t(n));
        }
        return bytes;
    }

    static void ExpectLastError(int32_t message, int32_t code, const char* text)
    {
        int32_t gotMessage = -1;
        int32_t gotCode = -1;
        const char* gotText = "unset";
        EXPECT_EQ(GetErreurPortSerieN(&gotMessage, &gotCode, &gotText), message != 0 || code != 0 ? 1 : 0);
        EXPECT_EQ(gotMessage, message);
        EXPECT_EQ(gotCode, code);
        if (text == nullptr)
            EXPECT_EQ(gotText, nullptr);
        else
            EXPECT_STREQ(gotText, text);
    }

    std::string fFolder;
    int fMaster = -1;
};

TEST(SerialSettingsTest, DecodesPortCodesAndSettingsWords)
{
    struct Case {
        int32_t portCode;
        int32_t settings;
        SerialSettings want;
    };
    const Case cases[] = {
        {0, 10 + 0xC00 + 0x4000, {9600, 8, 0, 0, 2, false, false}},
        {1, 380 + 0x400 + 0x1000 + 0xC000, {300, 7, 1, 2, 1, false, false}},
        {21, 1022 + 0x800 + 0x3000 + 0x8000, {115200, 6, 2, 1, 1, true, false}},
        {30, 1021 + 0xC00 + 0x2000, {230400, 8, 0, 0, 2, false, true}},
        {112, 0, {57600, 0, 0, 0, 12, false, false}},
        {203, 4, {19200, 0, 0, 0, 3, true, false}},
        {399, 1, {38400, 0, 0, 0, 99, false, true}},
        // No port: a last digit of 2 below 100, port 0, codes above 499.
        {2, 10, {9600, 0, 0, 0, 0, false, false}},
        {200, 10, {9600, 0, 0, 0, 0, false, false}},
        {599, 10, {9600, 0, 0, 0, 0, false, false}},
        // A speed code outside the table leaves the speed at 0.
        {1, 5, {0, 0, 0, 0, 1, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.portCode) + "/" + std::to_string(c.settings));
        const SerialSettings got = DecodeSerialSettings(c.portCode, c.settings);
        EXPECT_EQ(got.speed, c.want.speed);
        EXPECT_EQ(got.dataBits, c.want.dataBits);
        EXPECT_EQ(got.parity, c.want.parity);
        EXPECT_EQ(got.stopBits, c.want.stopBits);
        EXPECT_EQ(got.port, c.want.port);
        EXPECT_EQ(got.softwareFlow, c.want.softwareFlow);
        EXPECT_EQ(got.hardwareFlow, c.want.hardwareFlow);
    }
}

TEST_F(NativeSerialDriverTest, BytesTravelBothWaysOverAPseudoTerminal)
{
    SerOpenN(7, kPort99, k9600_8N1);
    ExpectLastError(0, 0, nullptr);
    ASSERT_TRUE(IsSerialChannelOpen(7));

    const char hello[] = "hello\r";
    uint32_t count = 6;
    EXPECT_EQ(SerWriteN(7, &count, hello), 6);
    EXPECT_EQ(count, 6u);
    // Raw: the carriage return arrives as it was sent.
    EXPECT_EQ(ReadMaster(6), "hello\r");

    ASSERT_EQ(write(fMaster, "world\n", 6), 6);
    uint32_t waiting = 0;
    for (int i = 0; i < 100 && waiting < 6; ++i) {
        SerGetBufN(7, &waiting);
        if (waiting < 6)
            usleep(10000);
    }
    ASSERT_EQ(waiting, 6u);
    char buffer[16] = {};
    count = waiting;
    SerReadN(7, &count, buffer);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(std::string(buffer, count), "world\n");
    ExpectLastError(0, 0, nullptr);
    // Nothing waiting: a read takes nothing and does not block.
    count = 4;
    SerReadN(7, &count, buffer);
    EXPECT_EQ(count, 0u);

    // Port code 11 closes; the record stays, so a second close is refused.
    SerOpenN(7, kSerialCloseOnly, 0);
    EXPECT_FALSE(IsSerialChannelOpen(7));
    SerCloseN(7);
    ExpectLastError(0, kSerialErrRefused, kSerialCloseFailed);
}

TEST_F(NativeSerialDriverTest, OpenAndConfigurationErrorsAreRecorded)
{
    // Port 98 (ttyACM32) does not exist in the folder.
    SerOpenN(3, 198, k9600_8N1);
    ExpectLastError(0, ENOENT, kSerialOpenFailed);
    EXPECT_FALSE(IsSerialChannelOpen(3));
    // Closing a channel whose open failed records nothing.
    SerEstEnvoiN(3);
    SerCloseN(3);
    ExpectLastError(0, 0, "");
    // Port code 200 names port 0, which no system has.
    SerOpenN(4, 200, k9600_8N1);
    ExpectLastError(0, ENOENT, kSerialOpenFailed);
    // No data bits: the device refuses the configuration.
    SerOpenN(5, kPort99, 10 + 0x4000);
    ExpectLastError(0, kSerialErrRefused, kSerialConfigFailed);
    // A channel never opened: writes answer -1 and leave the record.
    uint32_t count = 1;
    EXPECT_EQ(SerWriteN(42, &count, "x"), -1);
    ExpectLastError(0, kSerialErrRefused, kSerialConfigFailed);
    // The record's fields can be asked for without copying them.
    EXPECT_EQ(GetErreurPortSerieN(nullptr, nullptr, nullptr), 1);
}

TEST_F(NativeSerialDriverTest, AFileThatIsNoTerminalIsNoPort)
{
    std::filesystem::remove(fFolder + "/ttyACM33");
    {
        const int fd = open((fFolder + "/ttyACM33").c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    SerOpenN(9, kPort99, k9600_8N1);
    ExpectLastError(0, ENOTTY, kSerialOpenFailed);
    EXPECT_FALSE(IsSerialChannelOpen(9));
}

} // namespace
