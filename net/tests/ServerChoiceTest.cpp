// The server-choice dialog (selector 6) run headless by a scripted view,
// and its known-servers file.
#include "net/NetComponents.h"
#include "transport/ServerChoice.h"
#include "transport/TcpComponent.h"
#include "net/tests/KqServerProcess.h"
#include "net/tests/TlsTestSupport.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace ServerChoiceTest_local {

namespace {

using kqtest::KqServer;

// A view that runs a script on the dialog and answers questions as told.
class ScriptedView : public ServerChoiceView {
public:
    void Run(ServerChoiceDialog& dialog) override
    {
        ++runs;
        // Without a script the dialog is left as it was opened.
        if (script)
            script(dialog);
    }
    bool AskYesNo(int16_t message, int16_t caption) override
    {
        // Every question gets the same answer and is recorded in order, so a test can check both
        // what was asked and when.
        questions.push_back({ message, caption });
        return answer;
    }
    void Warn(int16_t message) override { warnings.push_back(message); }

    std::function<void(ServerChoiceDialog&)> script;
    bool answer = true;
    int32_t runs = 0;
    std::vector<std::pair<int16_t, int16_t>> questions;
    std::vector<int16_t> warnings;
};

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the carriage returns that the tests compare. A file that does not exist
    // reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ServerChoiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetServerListFolder(fFolder.Path());
        SetServerChoiceView(&fView);
        SetServerSearchAddress(0x7F000001u);
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        fComponent = NetFindComponent(kNetKindTcp);
    }
    void TearDown() override
    {
        UnloadNetworkComponents();
        // The view is a member of the fixture, so the transport must let go of its address before
        // the fixture is destroyed.
        SetServerChoiceView(nullptr);
        SetServerListFolder("");
        SetServerSearchAddress(0xFFFFFFFFu);
    }

    void SetBroadcast(int64_t value)
    {
        // The option goes through the component's own selector, as a client would set it. With 0
        // the dialog opens on the known servers and cannot switch to the network list.
        NetParamBlock option = Block(kNetSelSetOption);
        option.option = FourCC("brst");
        option.value = value;
        CallNetworkComponent(&option, fComponent);
    }

    // Runs selector 6; the block after it (the label freed, its text kept).
    NetParamBlock Choose(int64_t otherComponents = 0)
    {
        NetParamBlock select = Block(kNetSelSelectAddr);
        // The buffer belongs to the fixture and is passed again in each call, so a later choice
        // starts with the text the earlier one left.
        select.text = fText;
        select.value = otherComponents;
        CallNetworkComponent(&select, fComponent);
        if (select.name != nullptr) {
            // The label has its length in the first byte. It is copied and freed here, so callers
            // read fLabel and must not touch name in the returned block; the address is still
            // theirs to free with NetFreeAddress.
            const auto* label = static_cast<const unsigned char*>(select.name);
            fLabel.assign(reinterpret_cast<const char*>(label + 1), label[0]);
            TbDisposePtr(static_cast<Ptr>(select.name));
        }
        return select;
    }
    std::string Text() const { return std::string(reinterpret_cast<const char*>(fText + 1), fText[0]); }
    std::string ListFile() const { return ReadFile(fFolder / kServerListFileName); }

    ScratchFolder fFolder;
    ScriptedView fView;
    int16_t fComponent = 0;
    unsigned char fText[256] = {};
    std::string fLabel;
};

TEST_F(ServerChoiceTest, KnownModeStartsANewFileWithTwoEmptyLines)
{
    SetBroadcast(0);
    fView.script = [](ServerChoiceDialog& dialog) {
        EXPECT_EQ(dialog.CurrentMode(), ServerChoiceDialog::kKnownMode);
        EXPECT_FALSE(dialog.ModeSwitchEnabled());
        EXPECT_FALSE(dialog.OKEnabled());
        EXPECT_FALSE(dialog.OtherEnabled());
        dialog.Cancel();
    };
    NetParamBlock select = Choose();
    EXPECT_EQ(select.result, kChoiceCancelled);
    // The file is started even though the dialog was cancelled. Its first two lines are kept for
    // the last network choice and the last known server, both still empty.
    EXPECT_EQ(ListFile(), "\r\n\r\n");
}

TEST_F(ServerChoiceTest, KnownServerIsAddedChosenAndResolved)
{
    SetBroadcast(0);
    fView.script = [](ServerChoiceDialog& dialog) {
        dialog.SetLabelText("Main@box");
        // A label alone is not enough; Add opens up once there is an address too.
        EXPECT_FALSE(dialog.AddEnabled());
        dialog.SetAddressText("127.0.0.1:4567");
        EXPECT_TRUE(dialog.AddEnabled());
        dialog.Add();
        ASSERT_EQ(dialog.KnownLabels(), std::vector<std::string>{ "Main@box" });
        EXPECT_EQ(dialog.KnownSelection(), 0);
        EXPECT_TRUE(dialog.RemoveEnabled());
        dialog.OK();
    };
    NetParamBlock select = Choose();
    ASSERT_EQ(select.result, 0);
    EXPECT_EQ(Text(), "127.0.0.1:4567");
    EXPECT_EQ(fLabel, "Main@box");
    const auto* bytes = static_cast<const uint8_t*>(select.address);
    ASSERT_NE(bytes, nullptr);
    // The port is stored high byte first in bytes 2 and 3: 4567 is 0x11 and 0xD7.
    EXPECT_EQ(bytes[2] << 8 | bytes[3], 4567);
    NetFreeAddress(select.address, fComponent);
    EXPECT_EQ(ListFile(), "\r\nMain\tbox\r\n127.0.0.1:4567 Main@box\r\n");

    // Next time the label is preselected; adding it again asks before
    // replacing its address, and removing asks too.
    fView.answer = false;
    fView.script = [](ServerChoiceDialog& dialog) {
        EXPECT_EQ(dialog.KnownSelection(), 0);
        EXPECT_TRUE(dialog.OKEnabled());
        dialog.SetAddressText("10.0.0.9");
        dialog.Add();
        dialog.Remove();
        dialog.Cancel();
    };
    EXPECT_EQ(Choose().result, kChoiceCancelled);
    ASSERT_EQ(fView.questions.size(), 2u);
    EXPECT_EQ(fView.questions[0], std::make_pair(kChoiceStrReplaceQuestion, kChoiceStrReplaceCaption));
    EXPECT_EQ(fView.questions[1], std::make_pair(kChoiceStrRemoveQuestion, kChoiceStrRemoveCaption));
    // Both questions were answered no, so neither the new address nor the removal reached the
    // file.
    EXPECT_EQ(ListFile(), "\r\nMain\tbox\r\n127.0.0.1:4567 Main@box\r\n");

    fView.answer = true;
    fView.script = [](ServerChoiceDialog& dialog) {
        dialog.SetAddressText("10.0.0.9");
        dialog.Add();
        dialog.Remove();
        EXPECT_TRUE(dialog.KnownLabels().empty());
        EXPECT_FALSE(dialog.RemoveEnabled());
        dialog.Cancel();
    };
    EXPECT_EQ(Choose().result, kChoiceCancelled);
    EXPECT_EQ(ListFile(), "\r\nMain\tbox\r\n");
}

TEST_F(ServerChoiceTest, NetworkChoiceGivesTheAnsweringServersAddress)
{
    KqServer server({ "--name", "Sales" });
    ASSERT_NE(server.Port(), 0);
    // The cast keeps the 16 bits of the port; one above 32767 only turns negative on the way.
    ASSERT_EQ(NetSetServerPort(int16_t(server.Port())), 0);
    auto waitForAnswers = [](ServerChoiceDialog& dialog) {
        // Up to 100 rounds of 20 ms give the server about two seconds to answer. The wait has no
        // sockets and serves as a pause, and ReplyTimer is what takes in the answers, as no real
        // timer runs here.
        for (int32_t i = 0; i < 100 && dialog.NetworkEntries().empty(); ++i) {
            NativeSocketWaitReadable(nullptr, 0, 20);
            dialog.ReplyTimer();
        }
    };
    fView.script = [&](ServerChoiceDialog& dialog) {
        EXPECT_EQ(dialog.CurrentMode(), ServerChoiceDialog::kNetworkMode);
        EXPECT_FALSE(dialog.OKEnabled());
        waitForAnswers(dialog);
        ASSERT_EQ(dialog.NetworkEntries().size(), 1u);
        EXPECT_EQ(dialog.NetworkEntries()[0].substr(0, 5), "Sales");
        dialog.OK();   // nothing selected: nothing happens
        EXPECT_EQ(dialog.Result(), kChoiceRunning);
        dialog.SelectNetwork(0);
        EXPECT_TRUE(dialog.OKEnabled());
        dialog.OK();
    };
    NetParamBlock select = Choose();
    ASSERT_EQ(select.result, 0);
    char computer[64] = {};
    NativeComputerName(computer, 32);
    // A network choice is written as server, tab and computer, while the label is the server's
    // name alone.
    EXPECT_EQ(Text(), "Sales\t" + std::string(computer));
    EXPECT_EQ(fLabel, "Sales");
    const auto* bytes = static_cast<const uint8_t*>(select.address);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[2] << 8 | bytes[3], server.Port());
    // The address bytes follow the port; 127 shows that the answer came over the loopback address.
    EXPECT_EQ(bytes[4], 127);
    NetFreeAddress(select.address, fComponent);
    EXPECT_EQ(ListFile().substr(0, 7), "Sales\t" + std::string(1, computer[0]));

    // The last choice is selected again once it answers.
    fView.script = [&](ServerChoiceDialog& dialog) {
        waitForAnswers(dialog);
        EXPECT_EQ(dialog.NetworkSelection(), 0);
        EXPECT_TRUE(dialog.OKEnabled());
        dialog.OtherComponent();   // no other component: nothing happens
        EXPECT_EQ(dialog.Result(), kChoiceRunning);
        dialog.Cancel();
    };
    EXPECT_EQ(Choose().result, kChoiceCancelled);
    fView.script = [](ServerChoiceDialog& dialog) { dialog.OtherComponent(); };
    // Another component can be asked for only when the caller says in value that there is one;
    // with 0 the same call did nothing above.
    EXPECT_EQ(Choose(/*otherComponents=*/1).result, kChoiceOtherComponent);
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(ServerChoiceTest, WithoutAViewTheChoiceIsCancelled)
{
    // The view is looked up when the choice runs, so taking it away after the components are
    // loaded is enough.
    SetServerChoiceView(nullptr);
    EXPECT_EQ(Choose().result, kChoiceCancelled);
}

TEST(ServerListFileTest, LongLinesAreReadInPiecesOf79Characters)
{
    ScratchFolder folder;
    std::string path = folder / "list.ini";
    std::ofstream(path, std::ios::binary) << "PC\tBox\r\nMain\tbox\r\n10.1.1.1 Main@box\r\n"
                                          << "h " << std::string(100, 'x') << "\r\nlabelless\r\n";
    // The long line has 102 characters. Its first piece of 79 is "h ", then 77 times x, which
    // gives the label checked below; the other 23 have no space and make no entry, nor does
    // "labelless". That leaves two known servers.
    ServerListFile file(path);
    ASSERT_EQ(file.Open(), 0);
    std::string server, computer;
    file.LastNetworkChoice(&server, &computer);
    EXPECT_EQ(server, "PC");
    EXPECT_EQ(computer, "Box");
    EXPECT_EQ(file.LastKnownLabel(), "Main@box");
    std::vector<KnownServer> known = file.Known();
    ASSERT_EQ(known.size(), 2u);
    EXPECT_EQ(known[0].address, "10.1.1.1");
    EXPECT_EQ(known[0].label, "Main@box");
    EXPECT_EQ(known[1].label, std::string(77, 'x'));
    EXPECT_EQ(file.AddressOf("Main@box"), "10.1.1.1");
    // A carriage return at the limit without its line feed ends the piece too.
    std::vector<std::string> cut = ServerListFile::ParseLines(std::string(78, 'a') + "\rbc\r\n");
    ASSERT_EQ(cut.size(), 2u);
    // The carriage return is the 79th character, so the piece is full before the reader can see
    // whether a line feed follows, and it stays in the piece.
    EXPECT_EQ(cut[0], std::string(78, 'a') + "\r");
    EXPECT_EQ(cut[1], "bc");
    // A run of carriage returns meets that limit again and again, and no piece may grow past it.
    for (const std::string& line : ServerListFile::ParseLines(std::string(200, '\r')))
        EXPECT_LE(line.size(), size_t(kServerListLineLimit));
    // A line that could not be read back as written is refused.
    EXPECT_EQ(file.PutKnown("10.2.2.2", std::string(80, 'y')), kNetErrNoAddress);
    // A space separates address and label in the file, so an address with a space in it would come
    // back cut in the wrong place.
    EXPECT_EQ(file.PutKnown("with space", "Label"), kNetErrNoAddress);
}

} // namespace

} // namespace ServerChoiceTest_local
