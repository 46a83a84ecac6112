/*
 * Sends messages to the frame window's procedure and checks its answer together with what it
 * leaves behind: session flags, open requests, events for processes and window highlighting. The
 * fixture clears the flags and drops old open requests before a test, because this state is shared
 * by the whole program. A dropped set of files travels through the procedure into a list of
 * requests, and the owning process is told of it by an event. The last test needs no window and
 * runs unavailable commands through the command table.
 */
#include "app/shell/WindowProcedures.h"

#include "process/ShellSession.h"
#include "app/shell/tests/ShellWindowTestSupport.h"
#include "framework/util/ValueCell.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/runtime/LanguageErrors.h"

#include <string>
#include <vector>

namespace WindowProceduresTest_local {

namespace {

// Extends the window fixture with the session state. The base is set up first and torn down last,
// so the frame is still there for the activation message sent in TearDown.
class WindowProceduresTest : public ShellWindowTest {
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        ResetSessionFlags();
        // Requests an earlier test left are dropped.
        (void)TakeOpenDocumentRequests();
    }
    void TearDown() override
    {
        // A test may leave the program in the background, as the one about highlighting could if
        // it stopped early. Activating the frame here gives the next test a program in front.
        ShellMessage active;
        active.kind = ShellMessageKind::kActivate;
        active.active = true;
        // Only the activation matters here, not the message's answer.
        (void)FrameWindowProc(active);
        ResetSessionFlags();
        ShellWindowTest::TearDown();
    }
};

// Fills in just the kind and the window; a test sets further fields such as logOff, files or
// active itself where the kind needs them.
ShellMessage Message(ShellMessageKind kind, ShellWindow window = nullptr)
{
    ShellMessage message;
    message.kind = kind;
    message.window = window;
    return message;
}

} // namespace

TEST_F(WindowProceduresTest, ClosingTheFrameAsksTheWindowsThenQuits)
{
    ASSERT_NE(NewProcessWindowAt(0, 100, 100), nullptr);
    EXPECT_TRUE(AskChildWindowsToClose()) << "the program's windows agree";
    EXPECT_EQ(FrameWindowProc(Message(ShellMessageKind::kClose)), 0);
    EXPECT_TRUE(QuitRequested);
    // An ordinary close asks to quit but not for good, which separates it from the end of the
    // session in the next test.
    EXPECT_FALSE(QuitForGood);
}

TEST_F(WindowProceduresTest, TheEndOfTheSessionQuitsForGood)
{
    // Set beforehand so that the test can see it cleared: a session that ends must not open
    // anything again.
    ReopenRequested = true;
    EXPECT_EQ(FrameWindowProc(Message(ShellMessageKind::kEndSession)), 0);
    EXPECT_TRUE(EndMainProcessRequested);
    EXPECT_TRUE(QuitRequested);
    EXPECT_TRUE(QuitForGood);
    EXPECT_FALSE(ReopenRequested);

    // Clears what the first message set, so that the flags checked next can come only from the
    // log-off query.
    ResetSessionFlags();
    ShellMessage logOff = Message(ShellMessageKind::kQueryEndSession);
    logOff.logOff = true;
    EXPECT_EQ(FrameWindowProc(logOff), 0);
    EXPECT_TRUE(EndMainProcessRequested);
    EXPECT_TRUE(MainProcessEnded);
    EXPECT_TRUE(QuitForGood);
    EXPECT_TRUE(LogOffRequest);
    // 1 agrees to the end of the session. With logOff set the same query was answered 0 and ended
    // the program's work at once.
    EXPECT_EQ(FrameWindowProc(Message(ShellMessageKind::kQueryEndSession)), 1) << "a query alone: the windows agree";
}

TEST_F(WindowProceduresTest, DroppedFilesBecomeOpenRequestsInTheirOrder)
{
    ASSERT_EQ(CreateProcessFiber(&EventLoggingBody, 1, 0, false), 1);
    WindowPtr window = NewProcessWindowAt(1, 100, 100);
    // One name holds a blank, so splitting the names at blanks anywhere on the way would give four
    // requests instead of three.
    const std::vector<std::string> files{"/tmp/a.txt", "/tmp/b b.txt", "/tmp/c"};
    ShellMessage drop = Message(ShellMessageKind::kDrop, window);
    // The message holds a pointer to the list, so the list has to live until the procedure
    // returns.
    drop.files = &files;
    EXPECT_EQ(FrameWindowProc(drop), 0);
    Settle();
    EXPECT_EQ(TakeOpenDocumentRequests(), files);
    // Taking the requests also empties the list, so a second call finds nothing.
    EXPECT_TRUE(TakeOpenDocumentRequests().empty());
    // Three files make a single event, sent to process 1 as the owner of the window they were
    // dropped on; the names are fetched separately.
    const std::vector<TakenEvent> expected{{1, kApplicationEvent, kOpenDocumentsMessage, 0}};
    std::vector<TakenEvent> applicationEvents;
    for (const TakenEvent& event : gTakenEvents) {
        if (event.what == kApplicationEvent && event.message == kOpenDocumentsMessage)
            applicationEvents.push_back(event);
    }
    EXPECT_EQ(applicationEvents, expected);
    const std::vector<std::string> none;
    drop.files = &none;
    // What the drop does is checked below, not the message's answer.
    (void)FrameWindowProc(drop);
    EXPECT_TRUE(TakeOpenDocumentRequests().empty());
}

TEST_F(WindowProceduresTest, TheProgramInTheBackgroundShowsNoActiveWindow)
{
    WindowPtr window = NewProcessWindowAt(0, 100, 100);
    // Brings the highlighting up to date first, so that the change seen after the deactivation is
    // due to the message.
    UpdateWindowHilites();
    EXPECT_TRUE(TbIsWindowHilited(window));
    ShellMessage deactivate = Message(ShellMessageKind::kActivate);
    deactivate.active = false;
    // What the message does is checked below, not its answer.
    (void)FrameWindowProc(deactivate);
    EXPECT_FALSE(IsApplicationActive());
    EXPECT_FALSE(TbIsWindowHilited(window));
    ShellMessage activate = Message(ShellMessageKind::kActivate);
    activate.active = true;
    // The same.
    (void)FrameWindowProc(activate);
    EXPECT_TRUE(TbIsWindowHilited(window));
}

TEST_F(WindowProceduresTest, SiblingsOfOneLayer)
{
    WindowPtr document = NewProcessWindowAt(0, 100, 100);
    WindowPtr other = NewProcessWindowAt(0, 200, 100);
    // A window definition number is the resource id times 16 plus a variation, so this is id 45
    // with variation 0.
    WindowPtr palette = NewProcessWindowAt(0, 300, 100, int16_t(45 * 16));
    ASSERT_EQ(GetWindowKind(palette), kWindowClassFloating);
    EXPECT_TRUE(IsSameLayerSibling(document, other));
    EXPECT_FALSE(IsSameLayerSibling(document, palette));
    EXPECT_FALSE(IsSameLayerSibling(document, nullptr));
    EXPECT_EQ(GetToolbarWindow(), nullptr);
}

// Through the command library's table, as a method's call reaches them.
TEST(UnavailableCommands, ReportTheirErrorTheLanguagesWay)
{
    RegisterUnavailableCommands();
    const struct {
        int16_t command;
        int16_t error;
    } cases[] = {{799, 1421}, {926, 1414}, {927, 1414}};
    for (const auto& c : cases) {
        // Both start at the opposite of what is expected, no error and OK at 1, so each case has
        // to set the error and clear OK itself.
        LastLanguageError = 0;
        SetOKStatus(1);
        ValueCell result;
        RunCommandHandler(c.command, &result, nullptr, nullptr, 0);
        EXPECT_EQ(LastLanguageError, c.error) << c.command;
        EXPECT_EQ(CurrentCommandProcess()->okStatus, 0) << c.command;
    }
    UnregisterUnavailableCommands();
    // After unregistering, the table has no handler for these commands, so other tests don't meet
    // them.
    EXPECT_EQ(CommandHandlerFor(799), nullptr);
    EXPECT_EQ(CommandHandlerFor(927), nullptr);
    LastLanguageError = 0;
}

} // namespace WindowProceduresTest_local
