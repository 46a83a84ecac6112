// The area protocol in process, with an area routine registered as a
// plug-in command of a plug-in made here: the pairing rules of the paired
// events, the plug-in's refusals (of its window at initialisation, of a
// closing), the edit menus' and the plug-in menu range's events, and the
// change watches' rules (stamps compared, identifiers reported as often as
// their watches fire, watches removed by identifier).
#include "plugins/ExternalWindows.h"
#include "plugins/PluginCommands.h"
#include "plugins/PluginNotifiers.h"
#include "plugins/Plugins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
    std::vector<int16_t> codes;
    bool refuseInit = false;
    int32_t refuseCloses = 0;
};
Seen sSeen;

void AreaEntry(int32_t, void* parameters, void**)
{
    auto* call = static_cast<PluginCommandParameters*>(parameters);
    auto* event = static_cast<AreaEventRecord*>(call->arguments[0]);
    auto* privateData = static_cast<int32_t*>(call->arguments[3]);
    sSeen.codes.push_back(event->what);
    if (event->what == kAreaEventInit && !sSeen.refuseInit)
        *privateData = 77;
    if (event->what == kAreaEventDeinit && sSeen.refuseCloses > 0) {
        --sSeen.refuseCloses;
        event->message = kAreaAnswerRefuseClose;
    }
}

unsigned char* P(std::string& text)
{
    text.insert(text.begin(), char(text.size()));
    return reinterpret_cast<unsigned char*>(text.data());
}

class ExternalWindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        sSeen = {};
        std::string name = "Area Plugin";
        const int16_t plugin = RegisterPlugin(P(name), TbFSSpec{}, -1, 12000, 300, 0, nullptr, &AreaEntry, 2, 2);
        ASSERT_EQ(plugin, 1);
        std::string item = "%TestArea";
        AddPluginCommand(300, plugin, 1, P(item));
    }
    void TearDown() override
    {
        ResetExternalWindowsForTest();
        UnloadAllPlugins();
    }
    WindowPtr Open()
    {
        std::string routine = "TestArea";
        return OpenExternalWindow(P(routine), Rect{100, 100, 200, 300}, nullptr, kTbDocumentProc, false);
    }
};

TEST_F(ExternalWindowsTest, PairedEventsGoOnlyInTurn)
{
    struct Case {
        std::vector<int16_t> sent;
        std::vector<int16_t> delivered;
    };
    const std::vector<Case> cases = {
        {{21, 21}, {21}},
        {{22}, {}},
        {{21, 22, 22, 21}, {21, 22, 21}},
        {{40, 40, 41, 41}, {40, 41}},
        {{41, 21, 40, 22, 41}, {21, 40, 22, 41}},
    };
    for (const Case& c : cases) {
        PluginAreaTarget area;
        area.routine = 1;
        sSeen.codes.clear();
        for (int16_t code : c.sent) {
            gAreaEvent.what = code;
            SendPlugInAreaEvent(&area, kAreaSendAsIs);
        }
        EXPECT_EQ(sSeen.codes, c.delivered) << testing::PrintToString(c.sent);
    }
    // No routine: nothing is called and the answer says so.
    PluginAreaTarget none;
    sSeen.codes.clear();
    gAreaEvent.what = 6;
    SendPlugInAreaEvent(&none, kAreaSendAsIs);
    EXPECT_TRUE(sSeen.codes.empty());
    const int32_t answer = gAreaEvent.message;   // a packed field is read by value
    EXPECT_EQ(answer, kAreaAnswerNoRoutine);
}

TEST_F(ExternalWindowsTest, ARefusedInitialisationOpensNoWindowAndARefusedClosingKeepsIt)
{
    std::string unknown = "NoSuchArea";
    EXPECT_EQ(OpenExternalWindow(P(unknown), Rect{100, 100, 200, 300}, nullptr, kTbDocumentProc, false), nullptr);
    sSeen.refuseInit = true;
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(CountExternalWindows(), 0);
    EXPECT_EQ(sSeen.codes, std::vector<int16_t>({16}));

    sSeen = {};
    sSeen.refuseCloses = 1;
    WindowPtr window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsExternalWindow(window));
    EXPECT_EQ(FindExternalWindowOfArea(77), 1);
    EXPECT_FALSE(CloseExternalWindow(window, false));
    EXPECT_TRUE(IsExternalWindow(window));
    EXPECT_TRUE(CloseExternalWindow(window, true));
    EXPECT_FALSE(IsExternalWindow(window));
    // Opening: 16, 20. The refused closing: 17, then 40 (41 goes only to a
    // selected area). The closing: 41, 17.
    EXPECT_EQ(sSeen.codes, std::vector<int16_t>({16, 20, 17, 40, 41, 17}));
}

TEST_F(ExternalWindowsTest, EditMenusAndThePluginMenuRangeBecomeAreaEvents)
{
    WindowPtr window = Open();
    ASSERT_NE(window, nullptr);
    TbSelectWindow(window);
    struct Case {
        int32_t command;
        bool handled;
        int16_t code;
    };
    const Case cases[] = {
        {1701 << 16 | 1, true, 30}, {1701 << 16 | 2, true, 36}, {1701 << 16 | 3, false, 0},
        {1701 << 16 | 4, true, 31}, {1500 << 16 | 5, true, 32}, {1500 << 16 | 6, true, 33},
        {1500 << 16 | 7, true, 34}, {1704 << 16 | 8, true, 35}, {1500 << 16 | 9, false, 0},
        {1702 << 16 | 1, false, 0}, {0x20000000, true, 42}, {0x20FFFFFF, true, 42}, {0x21000000, false, 0},
    };
    for (const Case& c : cases) {
        sSeen.codes.clear();
        EXPECT_EQ(ExternalWindowMenuCommand(c.command), c.handled) << std::hex << c.command;
        EXPECT_EQ(sSeen.codes, c.handled ? std::vector<int16_t>({c.code}) : std::vector<int16_t>()) << std::hex
                                                                                                      << c.command;
    }
}

// A watch whose stamp the test moves.
int32_t sStamp = 0;
class StampNotifier : public PlugInNotifier {
public:
    StampNotifier(int32_t identifier) : PlugInNotifier(identifier, 0) { Start(); }

protected:
    bool CurrentStamp(int32_t* stamp) const override
    {
        *stamp = sStamp;
        return true;
    }
};

std::vector<std::vector<int32_t>> sNotified;
void Notified(int32_t area, const int32_t* identifiers, int32_t count)
{
    EXPECT_EQ(area, 77);
    // The notification runs as a call into the plug-in.
    EXPECT_TRUE(InPluginAreaCall());
    sNotified.emplace_back(identifiers, identifiers + count);
}

TEST(PluginNotifiersTest, StampsAreComparedAndIdentifiersReportedPerWatch)
{
    sStamp = 1;
    sNotified.clear();
    VPlugInNotifierList list(&Notified, 0);
    list.Add(std::make_unique<StampNotifier>(5));
    list.Add(std::make_unique<StampNotifier>(5));
    list.Add(std::make_unique<StampNotifier>(6));
    // Nothing moved since the watches were made.
    NotifyPluginArea(&list, 77);
    EXPECT_TRUE(sNotified.empty());
    sStamp = 2;
    NotifyPluginArea(&list, 77);
    ASSERT_EQ(sNotified.size(), 1u);
    EXPECT_EQ(sNotified[0], std::vector<int32_t>({5, 5, 6}));
    EXPECT_FALSE(InPluginAreaCall()) << "the flag is back as it was";
    // A change undone before the check is not reported.
    sStamp = 3;
    sStamp = 2;
    NotifyPluginArea(&list, 77);
    EXPECT_EQ(sNotified.size(), 1u);
    // Resynchronised watches do not fire for what they saw.
    sStamp = 4;
    list.ResynchroniseIdentifier(5);
    NotifyPluginArea(&list, 77);
    ASSERT_EQ(sNotified.size(), 2u);
    EXPECT_EQ(sNotified[1], std::vector<int32_t>({6}));
    // Removing an identifier not in the list changes nothing; removing
    // the rest empties it.
    list.RemoveIdentifier(9);
    EXPECT_EQ(list.Count(), 3);
    list.RemoveIdentifier(5);
    EXPECT_EQ(list.Count(), 1);
    list.RemoveIdentifier(6);
    EXPECT_TRUE(list.Empty());
}

} // namespace
