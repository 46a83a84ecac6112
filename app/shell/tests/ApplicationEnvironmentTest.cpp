/*
 * Runs the application environment against a stub delegate and checks its menu commands, its event
 * loop and the placing of its window. The stub answers from file-level variables that a test sets
 * beforehand, and notes most requests as text in sCalls, so one comparison checks both what was
 * asked for and in which order. Tests of the loop first start a process that runs it, then queue
 * keys or application events to that process and let it settle before looking at the results. The
 * fixture puts the shared variables back before each test, and on the way out stops the loops
 * before it takes the delegates away.
 */
#include "app/shell/ApplicationEnvironment.h"

#include "language/commands/ProcessCommands.h"

#include "process/LanguageProcess.h"
#include "process/ShellSession.h"
#include "app/shell/WindowServices.h"
#include "app/shell/tests/ShellWindowTestSupport.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace ApplicationEnvironmentTest_local {

namespace {

std::vector<std::string> sCalls;
std::map<int32_t, CustomMenuItem> sItems;
bool sInGroup = true;
// Set once RunApplicationEnvironment has come back, which is how a test tells that the loop ended.
bool sReturned = false;
Rect sStructureRect{};
uint16_t sStructureFlags = 0;
int sIdleSteps = 0;
std::vector<std::string> sProcessNames;

// The menu goes in the upper 16 bits and the item in the lower: Command(2, 1) is 0x00020001. The
// item passes through uint16_t so that a negative one could not spread its sign bits over the
// menu.
constexpr int32_t Command(int16_t menu, int16_t item)
{
    return (int32_t(menu) << 16) | uint16_t(item);
}

// The name is stored as a length byte followed by the characters, without a terminator: "Report"
// becomes 6 and its six letters. An empty name gives length 0, an item without a method. The name
// has to fit in methodName behind its length byte.
CustomMenuItem Item(const char* method, int16_t action, uint16_t flags = 0, int16_t group = 0)
{
    CustomMenuItem item;
    item.methodName[0] = uint8_t(std::strlen(method));
    std::memcpy(item.methodName + 1, method, item.methodName[0]);
    item.standardAction = action;
    item.flags = flags;
    item.group = group;
    return item;
}

// Runs inside the process started for a method and notes that process's own name, so a test can
// check how the processes were numbered.
void MethodProcess(void*)
{
    const taskuser* context = CurrentLanguageContext();
    if (context != nullptr)
        sProcessNames.emplace_back(reinterpret_cast<const char*>(context->name + 1), context->name[0]);
    EndCurrentProcess();
}

// The body every process started for a method runs, as the command
// library hands it out.
class TestMethodProcesses final : public MethodProcessDelegate {
public:
    void (*Body())(void*) override { return &MethodProcess; }
};
TestMethodProcesses sTestProcesses;

// The environment's answers the tests read; each call is kept.
class TestEnvironment : public NullApplicationEnvironmentDelegate {
public:
    // A command missing from sItems answers false and leaves the caller's item untouched.
    bool CustomItem(int32_t command, CustomMenuItem* item) override
    {
        auto found = sItems.find(command);
        if (found == sItems.end())
            return false;
        *item = found->second;
        return true;
    }
    bool IsInAccessGroupSetting() override { return sInGroup; }
    // Group 99 is the one group the user is not in; an item can carry it itself, or get it through
    // the method named "Locked".
    bool IsUserInGroup(int16_t group) override { return group != 99; }
    void PerformStandardAction(int16_t action) override { sCalls.push_back("action " + std::to_string(action)); }
    void ShowAccessAlert() override { sCalls.push_back("access alert"); }
    // Each name but "Missing" is found as method 3 with code 500. "Missing" returns 0, although
    // the code and the group are filled in for it too.
    int32_t LookupMethod(const unsigned char* name, int32_t* codeId, int16_t* group) override
    {
        const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
        *codeId = 500;
        *group = text == "Locked" ? 99 : 0;
        return text == "Missing" ? 0 : 3;
    }
    void ReportRuntimeError(int16_t error, int16_t code) override
    {
        sCalls.push_back("error " + std::to_string(error) + " " + std::to_string(code));
    }
    // The top-level flag is noted at the moment of the call, because the flag afterwards would not
    // show what the method saw while it ran.
    void RunMethodInPlace(int32_t method, int32_t codeId, int32_t) override
    {
        sCalls.push_back("run " + std::to_string(method) + " code " + std::to_string(codeId) + " top "
            + std::to_string(AppEnvironmentTopLevel));
    }
    void ShowMethodListDialog() override { sCalls.push_back("method list"); }
    void ExecuteMethodCommand(int32_t method, bool trace, bool newProcess) override
    {
        sCalls.push_back("execute " + std::to_string(method) + (trace ? " trace" : "") + (newProcess ? " new" : ""));
    }
    void ModelessDialogIdle() override { ++sIdleSteps; }
    bool StructureWindowRect(Rect* rect, uint16_t* flags) override
    {
        *rect = sStructureRect;
        *flags = sStructureFlags;
        return true;
    }
    // Writes the same variable that StructureWindowRect reads, so a saved rectangle is the one
    // handed out next.
    void SaveStructureWindowRect(const Rect& rect) override { sStructureRect = rect; }
};
TestEnvironment sTestEnvironment;

// The main process running the environment in its window.
void EnvironmentBody(void* window)
{
    SetEnvironmentWindow(window);
    RunApplicationEnvironment();
    sReturned = true;
    // The process stays alive after the loop has returned, so a test can still examine the window
    // and the flags; TearDown sets gStopEventLoops to let it finish.
    while (!gStopEventLoops)
        YieldNow();
    EndCurrentProcess();
}

class ApplicationEnvironmentTest : public ShellWindowTest {
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        ResetSessionFlags();
        LeaveApplicationRequested = 0;
        sCalls.clear();
        sItems.clear();
        sInGroup = true;
        sReturned = false;
        sIdleSteps = 0;
        sProcessNames.clear();
        sStructureRect = Rect{100, 100, 400, 600};
        sStructureFlags = 0;
        MethodProcessCounter = 0;
        gDatabaseSettingsRecord = DatabaseSettingsRecord{};
        SetApplicationEnvironmentDelegate(sTestEnvironment);
        SetMethodProcessDelegate(sTestProcesses);
    }
    void TearDown() override
    {
        // The flag has to be set before RunUntilDone, since EnvironmentBody yields until it sees
        // it. The delegates are reset only after that, because an environment still running may
        // call them while it ends.
        gStopEventLoops = true;
        RunUntilDone();
        ResetApplicationEnvironmentDelegate();
        ResetMethodProcessDelegate();
        ResetSessionFlags();
        ShellWindowTest::TearDown();
    }

    // The environment's window (hidden off the screen, as the session makes
    // it) and the main process running the environment in it.
    WindowPtr StartEnvironment()
    {
        const Rect bounds{-10000, -10000, -9900, -9800};
        WindowPtr window = TbNewColorWindow(nullptr, bounds, nullptr, false, kTbPlainBoxProc, TbInFront(), false, 0);
        const std::string name = Pascal("Main");
        // Key and Application send their events to process 1, so the process made here must get
        // that number.
        const int16_t context = NewLanguageProcess(&EnvironmentBody, 1, 0, P(name), false, kInternalProcessKind, window);
        EXPECT_EQ(context, 1);
        RegisterWindow(0, window, 1, false);
        Settle();
        return window;
    }

    static void Key(uint8_t character, uint16_t modifiers = 0)
    {
        TbEventRecord record{};
        record.what = kTbKeyDownEvent;
        record.message = character;
        record.modifiers = modifiers;
        EXPECT_TRUE(QueueProcessEvent(record, 1));
        Settle();
    }

    // Taking an array of five characters accepts a literal of four characters and its closing
    // zero; a code of another length does not compile.
    static void Application(const char (&code)[5], uint16_t parameter)
    {
        EXPECT_TRUE(PostProcessEvent(1, FourCC(code), parameter));
        Settle();
    }
};

} // namespace

TEST_F(ApplicationEnvironmentTest, AnItemWithoutMethodOrActionLeavesOrQuits)
{
    sItems[Command(2, 1)] = Item("", 0);
    for (bool inGroup : {true, false}) {
        // Both rounds share the flags, so what the first round requested must be cleared before
        // the second is judged.
        ResetSessionFlags();
        LeaveApplicationRequested = 0;
        sInGroup = inGroup;
        HandleApplicationMenuCommand(Command(2, 1));
        EXPECT_EQ(LeaveApplicationRequested != 0, inGroup);
        EXPECT_EQ(QuitRequested, !inGroup);
    }
}

TEST_F(ApplicationEnvironmentTest, StandardActionsRunAndTheLeaveActionAlsoLeaves)
{
    sItems[Command(2, 1)] = Item("", 25);
    sItems[Command(2, 2)] = Item("", 24);
    sItems[Command(2, 3)] = Item("", 7);
    HandleApplicationMenuCommand(Command(2, 2));
    EXPECT_EQ(LeaveApplicationRequested, 0);
    HandleApplicationMenuCommand(Command(2, 3));
    EXPECT_EQ(LeaveApplicationRequested, 0) << "action 7 is not a standard action to run here";
    // The leave action comes last because the two checks above need the request still at 0. Action
    // 7 appears nowhere in the calls: it is neither performed nor does it leave.
    HandleApplicationMenuCommand(Command(2, 1));
    EXPECT_EQ(LeaveApplicationRequested, 1);
    EXPECT_EQ(sCalls, (std::vector<std::string>{"action 24", "action 25"}));
}

TEST_F(ApplicationEnvironmentTest, MethodItemsRunInPlaceOrInNumberedProcesses)
{
    StartEnvironment();
    sItems[Command(3, 1)] = Item("Report", 0);
    sItems[Command(3, 2)] = Item("Report", 0, kCustomItemNewProcess);
    sItems[Command(3, 3)] = Item("Report", 0, 0, 99);
    sItems[Command(3, 4)] = Item("Locked", 0);
    sItems[Command(3, 5)] = Item("Missing", 0);
    HandleApplicationMenuCommand(Command(3, 1));
    HandleApplicationMenuCommand(Command(3, 2));
    HandleApplicationMenuCommand(Command(3, 2));
    HandleApplicationMenuCommand(Command(3, 3));
    HandleApplicationMenuCommand(Command(3, 4));
    HandleApplicationMenuCommand(Command(3, 5));
    HandleApplicationMenuCommand(Command(0, 1));   // menu 0: nothing
    // The processes note their names only when they get a turn, so they must run before the names
    // are compared.
    Settle();
    // The item with group 99, "Locked" and "Missing" leave only one alert and one error between
    // them, so at least one of them is turned down without any call. The two new-process commands
    // show up in the process names instead.
    EXPECT_EQ(sCalls, (std::vector<std::string>{"run 3 code 500 top 0", "access alert", "error 63 -9991"}));
    EXPECT_EQ(sProcessNames, (std::vector<std::string>{"ML_1", "ML_2"}));
    EXPECT_EQ(MethodProcessCounter, 2);
}

TEST_F(ApplicationEnvironmentTest, TheLeaveKeyEndsTheLoopForAGroupMember)
{
    StartEnvironment();
    EXPECT_EQ(UserEnvironmentActive, 0);
    EXPECT_EQ(AppEnvironmentTopLevel, 1);
    Key('a');
    EXPECT_FALSE(sReturned);
    Key(0xC4);
    EXPECT_TRUE(sReturned);
    EXPECT_FALSE(QuitRequested);
    EXPECT_EQ(UserEnvironmentActive, 1);
}

TEST_F(ApplicationEnvironmentTest, TheLeaveKeyQuitsForOthers)
{
    sInGroup = false;
    StartEnvironment();
    Key(0xC4);
    EXPECT_TRUE(sReturned);
    EXPECT_TRUE(QuitRequested);
}

TEST_F(ApplicationEnvironmentTest, ApplicationEventsOfTheLoop)
{
    StartEnvironment();
    // The parameter is the method's number. EXEM with 0 asks for the method list, with a number it
    // traces that method; EXDN traces in a new process, EXEN uses a new process without tracing,
    // and EXND does neither.
    Application("EXEM", 0);
    Application("EXEM", 4);
    Application("EXDN", 5);
    Application("EXEN", 6);
    Application("EXND", 7);
    EXPECT_EQ(sCalls, (std::vector<std::string>{"method list", "execute 4 trace", "execute 5 trace new",
                          "execute 6 new", "execute 7"}));
    Application("QUIT", 2);
    EXPECT_FALSE(sReturned) << "no enabled Quit item: command 0 is ignored";
    // This one ends the loop, so it has to follow all the other events.
    Application("QUIT", 1);
    EXPECT_TRUE(sReturned);
    EXPECT_TRUE(QuitRequested);
}

TEST_F(ApplicationEnvironmentTest, AHiddenEnvironmentWindowIsShrunkWhileItRuns)
{
    // The setting and the rectangle must be in place before the environment starts, as it shrinks
    // the window on starting and puts it back at this rectangle on leaving.
    gDatabaseSettingsRecord.bShowCust = 0;
    InitApplicationWindowRect();
    const Rect kept = gDatabaseSettingsRecord.applicationWindowRect;
    WindowPtr window = StartEnvironment();
    const Rect shrunk = TbGetWindowContentRect(window);
    EXPECT_EQ(shrunk.left, -1);
    EXPECT_EQ(shrunk.top, -1);
    EXPECT_EQ(shrunk.right - shrunk.left, 2);
    EXPECT_EQ(shrunk.bottom - shrunk.top, 2);
    EXPECT_EQ(ApplicationWindowShrunk, 1);
    Key(0xC4);
    ASSERT_TRUE(sReturned);
    const Rect restored = TbGetWindowContentRect(window);
    EXPECT_EQ(restored.top, kept.top);
    EXPECT_EQ(restored.left, kept.left);
    EXPECT_EQ(restored.bottom, kept.bottom);
    EXPECT_EQ(restored.right, kept.right);
    EXPECT_TRUE(TbIsWindowVisible(window));
    EXPECT_EQ(sStructureRect.top, kept.top) << "saved when the environment ended";
}

TEST_F(ApplicationEnvironmentTest, AShownEnvironmentWindowTakesTheSavedRectangle)
{
    WindowPtr window = StartEnvironment();
    EXPECT_TRUE(TbIsWindowVisible(window));
    const Rect placed = TbGetWindowContentRect(window);
    EXPECT_EQ(placed.top, 100);
    EXPECT_EQ(placed.left, 100);
    EXPECT_EQ(placed.bottom, 400);
    EXPECT_EQ(placed.right, 600);
    // The idle steps run in iterations whose wait ended without an event.
    EXPECT_EQ(sIdleSteps, 0);
    Key('x');
    EXPECT_EQ(sIdleSteps, 0);
    // Waits are timed by the test's own clock, so none runs out until it is moved on; the key
    // above ended its wait with an event and so gave no idle step.
    gTestTicks += 20;
    Settle();
    EXPECT_GT(sIdleSteps, 0);
}

TEST_F(ApplicationEnvironmentTest, SavedRectanglesAreKeptOnTheScreen)
{
    struct Case {
        Rect saved;
        Rect expected;
    };
    Rect defaultRect;
    GetDefaultApplicationRect(&defaultRect, 0);
    // Rectangles are top, left, bottom, right. A move keeps the size: the second case is 200 high
    // and 290 wide, and ends at 45 to 245 and 0 to 290.
    const Case cases[] = {
        // A title strip off the usable area: moved to 45 below the top.
        {{-300, 50, -100, 250}, {45, 50, 245, 250}},
        {{-300, -40, -100, 250}, {45, 0, 245, 290}},
        // An empty one: the default.
        {{0, 0, 0, 0}, defaultRect},
        {{100, 100, 400, 600}, {100, 100, 400, 600}},
    };
    for (const Case& c : cases) {
        sStructureRect = c.saved;
        const Rect r = ComputeApplicationWindowRect();
        EXPECT_EQ(r.top, c.expected.top) << c.saved.top << "," << c.saved.left;
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_EQ(r.right, c.expected.right);
    }
    EXPECT_EQ(defaultRect.top, TbGetMenuBarHeight() + 20 + 2);
    EXPECT_EQ(defaultRect.left, 3);
    EXPECT_EQ(defaultRect.right, 795);
    EXPECT_EQ(defaultRect.bottom, 596);
    Rect tiny;
    GetDefaultApplicationRect(&tiny, 2);
    EXPECT_EQ(tiny.left, -1);
    EXPECT_EQ(tiny.right, 1);
}

TEST_F(ApplicationEnvironmentTest, APictureWiderThanTheWindowIsCentredToTheLeft)
{
    // The picture is 601 wide in a window of 400: (400 - 601) / 2 is -100 when cut toward zero.
    // Down the window, (300 - 100) / 2 gives 100. The picture's own corner at 10, 10 plays no
    // part.
    const Rect placed = CentredPictureRect(Rect{0, 0, 300, 400}, Rect{10, 10, 110, 611});
    EXPECT_EQ(placed.left, -100);
    EXPECT_EQ(placed.right - placed.left, 601);
    EXPECT_EQ(placed.top, 100);
    // (400 - 403) / 2 is -1 by division; rounding down, as a shift would, gives -2.
    const Rect odd = CentredPictureRect(Rect{0, 0, 300, 400}, Rect{0, 0, 100, 403});
    EXPECT_EQ(odd.left, -1) << "halved toward zero";
}

TEST_F(ApplicationEnvironmentTest, EditItemsAreDisabledWhileTheEnvironmentIsInFront)
{
    // Static because the member functions of a local class cannot use the automatic variables of
    // the function around it.
    static std::map<int16_t, bool> sEnabled;
    static std::vector<uint8_t> sStates;
    // The object must outlive the test's body, since it stays installed as the delegate until
    // TearDown resets it.
    static class : public TestEnvironment {
        void SetMenuItemEnabled(int16_t menu, int16_t item, bool on) override
        {
            if (menu == 1701)
                sEnabled[item] = on;
        }
        void SetStandardActionStates(const uint8_t* states) override { sStates.assign(states, states + 34); }
    } environment;
    SetApplicationEnvironmentDelegate(environment);
    StartEnvironment();
    // Stops the test here if no states arrived, before the checks below index into them.
    ASSERT_EQ(sStates.size(), 34u);
    EXPECT_FALSE(sEnabled[3]);
    EXPECT_FALSE(sEnabled[6]);
    EXPECT_FALSE(sEnabled[1]);
    EXPECT_TRUE(sEnabled[9]);
    // In the states 0 disables an action, 1 enables it and 255 leaves it as it is.
    EXPECT_EQ(sStates[5], 0);
    EXPECT_EQ(sStates[23], 1);
    EXPECT_EQ(sStates[25], 1) << "at the top level, for a group member";
    EXPECT_EQ(sStates[0], 255) << "left alone";
}

} // namespace ApplicationEnvironmentTest_local
