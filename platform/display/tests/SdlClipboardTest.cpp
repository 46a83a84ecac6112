// The scrap on the SDL frame's clipboard meets another X client (xclip) on
// a real display (Xvfb in the test script): text the program puts is read
// by xclip, and text xclip puts is read by the program, each converted
// between the scrap's Mac forms and the desktop's UTF-8. Skipped where no
// display or no xclip exists.
#include "platform/display/SdlFrame.h"

#include "platform/native/NativeSpawn.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

namespace {

bool XclipPresent()
{
    for (const char* folder : {"/usr/bin/xclip", "/usr/local/bin/xclip", "/bin/xclip"}) {
        if (access(folder, X_OK) == 0)
            return true;
    }
    return false;
}

class SdlClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!DisplayEnvironmentPresent())
            GTEST_SKIP() << "no display (DISPLAY and WAYLAND_DISPLAY unset)";
        if (!XclipPresent())
            GTEST_SKIP() << "xclip is not installed";
        fFrame = SdlFrame::Open(120, 90);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
    }
    void TearDown() override
    {
        TbDisposeAllWindows();
        fFrame.reset();
    }

    // Keeps the frame's events going (it answers other clients' requests
    // for its clipboard there) until done answers true or five seconds pass.
    template <typename Done>
    bool PumpUntil(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            fFrame->WaitForInput(10);
        }
        return true;
    }

    std::unique_ptr<SdlFrame> fFrame;
};

std::string ScrapText(uint32_t type)
{
    OwnedHandle h(TbNewHandle(0));
    const int32_t size = TbGetScrap(h.Get(), type);
    return size < 0 ? "error " + std::to_string(size) : std::string(*h.Get(), size_t(size));
}

TEST_F(SdlClipboardTest, TextCrossesToAnotherXClientAndBack)
{
    if (std::getenv("KQ_PRIVATE_DISPLAY") == nullptr)
        GTEST_SKIP() << "the clipboard is the whole display's: the test runs on a display of its own "
                        "(ctest kq_platform_display_own_display)";
    // The program's text, in its Mac form with a CR, read by xclip.
    ASSERT_EQ(TbZeroScrap(), kTbNoErr);
    const std::string mac = "caf\x8E\rline two";
    ASSERT_EQ(TbPutScrap(int32_t(mac.size()), FourCC("TEXT"), mac.data()), kTbNoErr);
    NativeChildProcess reader;
    NativeSpawnRequest read;
    read.arguments = {"xclip", "-o", "-selection", "clipboard"};
    read.pipeOutput = true;
    ASSERT_EQ(reader.Start(read), 0);
    std::string got;
    int32_t status = -1;
    const bool ended = PumpUntil([&] {
        char buffer[256];
        int32_t n;
        while ((n = reader.Read(kNativeChildOutput, buffer, sizeof buffer, 0)) > 0)
            got.append(buffer, size_t(n));
        return n < 0 && reader.CheckExit(&status);
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got, "caf\xC3\xA9\nline two");

    // xclip takes the clipboard with its own text: the program reads it.
    NativeChildProcess writer;
    NativeSpawnRequest write;
    write.arguments = {"xclip", "-i", "-selection", "clipboard", "-quiet"};
    write.pipeInput = true;
    write.pipeOutput = true;
    ASSERT_EQ(writer.Start(write), 0);
    const std::string theirs = "na\xC3\xAFve\nend";
    ASSERT_EQ(writer.Write(theirs.data(), int32_t(theirs.size()), 2000), int32_t(theirs.size()));
    writer.CloseInput();
    EXPECT_TRUE(PumpUntil([] { return !TbScrapInMemory(); })) << "the frame saw the clipboard change hands";
    EXPECT_EQ(ScrapText(FourCC("TEXT")), "na\x95ve\rend");
    const std::u16string units = u"na\u00EFve\rend";
    EXPECT_EQ(ScrapText(FourCC("utxt")), std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2));

    // The program takes the clipboard back; xclip then ends on its own.
    ASSERT_EQ(TbZeroScrap(), kTbNoErr);
    ASSERT_EQ(TbPutScrap(2, FourCC("TEXT"), "ok"), kTbNoErr);
    if (!PumpUntil([&] { return writer.CheckExit(&status); }))
        writer.Signal(SIGTERM);
    EXPECT_TRUE(writer.WaitExit(2000, &status));
}

} // namespace
