// The plug-in view in a frame tree standing in for the area's window: the
// answers it leaves in the area event record (a table), keys through its
// focus manager, its shortcuts and commands, hover tracking that ignores a
// move to the same point, the Edit commands following the focused frame
// (Paste only when the clipboard holds a flavour the frame takes), redraw
// requests flushed at the first idle event after the delay, the area's
// facts taken at construction, and the commands made and deleted by number.
#include "framework/controls/VPlugIn.h"

#include "framework/controls/VDragDropDragger.h"
#include "framework/controls/VDragDropProperties.h"

#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/ShortcutResources.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"
#include "framework/files/VMacResFile.h"
#include "framework/files/tests/ResourceFileTestSupport.h"
#include "framework/graphics/VPoint.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VFocusMgr.h"
#include "framework/ui/VShortcut.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace plugintest {

using frametest::Bounds;
using frametest::TestRoot;

// 1001 is 0x03E9, the number written byte by byte into the shortcut resource below; the two have
// to change together.
constexpr int32_t kSaveCommand = 1001;

// The clock and the mouse the view reads.
class TestHost : public PlugInHostDelegate {
public:
    // 0 unless a test sets it, which counts as a host too old for drags, so drag events are then
    // left unanswered.
    uint16_t HostVersion() override { return fVersion; }
    // Time stands still until a test changes fTicks, which lets the redraw test stop exactly
    // before and after the delay.
    uint32_t Ticks() override { return fTicks; }
    bool IsButtonDown() override { return false; }
    // Notes only the flags, one entry a call, so the last entry is what the menu was told most
    // recently.
    void UpdateEditMenu(int32_t flags, const VString&, const VString&) override { fMenuFlags.push_back(flags); }
    uint32_t fTicks = 100;
    uint16_t fVersion = 0;
    std::vector<int32_t> fMenuFlags;
};

// A frame inside the view: focusable, with its own key answer, edit flags
// and hover log.
class Inner : public VFrame {
public:
    // The frames of a test share one log, so it also shows the order of events between them, such
    // as one frame's leave before the other's enter.
    Inner(VView* parent, const VRect& bounds, std::string name, std::vector<std::string>* log)
        : VFrame(parent, &bounds)
        , fName(std::move(name))
        , fLog(log)
    {
    }
    // Logs the key before answering, so an entry proves that the key arrived even when the frame
    // then declines it.
    int16_t DoKey(const VKeySwitch& key) override
    {
        fLog->push_back(fName + ":key" + std::to_string(key.GetKeyNumber()));
        return fKeyAnswer;
    }
    void MouseOver(VClic&, bool entering) override { fLog->push_back(fName + (entering ? ":enter" : ":over")); }
    void MouseLeave() override { fLog->push_back(fName + ":leave"); }
    int32_t GetEditCommandFlags() const override { return fEditFlags; }
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override
    {
        // A message from another sender is noted and answered with 1, and goes no further. What
        // the frame sends itself takes the base class's normal route and stays out of the log.
        if (sender != this) {
            fLog->push_back(fName + ":msg" + std::to_string(code));
            return 1;
        }
        return VFrame::SendMessage(sender, code, data);
    }

    std::string fName;
    std::vector<std::string>* fLog;
    // Declines by default, so keys travel on to the shortcuts; a test sets 0 to make the frame
    // take them.
    int16_t fKeyAnswer = kKeyNotHandled;
    int32_t fEditFlags = 0;
};

// Lets a test decide the answers a real plug-in would give, and keeps the command numbers that
// nothing else took.
class TestPlugIn : public VPlugIn {
public:
    using VPlugIn::VPlugIn;
    // fMayClose counts only when the closing can be refused; otherwise the answer is true whatever
    // it holds.
    bool CanCloseArea(bool refusable) override { return !refusable || fMayClose; }
    // Only the time 7 is answered, which gives the event table one query that succeeds and one
    // that does not.
    bool AnswerQuery72(int32_t when, int32_t) override { return when == 7; }
    bool HandleUnsentMessage(VFrame*, int32_t code, intptr_t) override
    {
        fUnsent.push_back(code);
        return true;
    }
    bool fMayClose = true;
    std::vector<int32_t> fUnsent;
};

// The virtual key whose framework key number is the one given.
uint8_t VirtualKeyFor(int16_t keyNumber)
{
    // The counter is wider than the key because a uint8_t would wrap from 255 to 0 and never reach
    // 256. The lowest virtual key that matches is taken.
    for (int32_t vk = 0; vk < 256; ++vk) {
        if (VirtualKeyToKeySwitchCode(uint8_t(vk)) == keyNumber)
            return uint8_t(vk);
    }
    // No key matches: the event built from this carries virtual key 0.
    return 0;
}

// Note the order: h comes before v here, while Rect and Point are written with the vertical value
// first.
AreaEventRecord Event(int16_t what, int32_t message = 0, int32_t when = 0, int16_t h = 0, int16_t v = 0,
    int16_t modifiers = 0)
{
    AreaEventRecord event;
    event.what = what;
    event.message = message;
    event.when = when;
    event.whereH = h;
    event.whereV = v;
    event.modifiers = modifiers;
    return event;
}

// The record is packed: its fields are read by value.
int32_t Message(const AreaEventRecord& event)
{
    // The checks of the test library take their arguments by reference, which cannot be bound to a
    // field of a packed record; the copy returned here can.
    return int32_t(event.message);
}

// The message holds the virtual key above the low 8 bits and the character in them: for Tab that
// is the virtual key times 256, plus 9.
AreaEventRecord KeyEvent(int16_t keyNumber, uint8_t character, int16_t modifiers = 0)
{
    return Event(kPlugInKeyDown, int32_t(VirtualKeyFor(keyNumber)) << 8 | character, 0, 0, 0, modifiers);
}

class VPlugInTest : public frametest::FrameTest {
protected:
    // The host delegate is in place before the view is made, and both frames are in the view
    // before the initialising event is sent, so each test starts with an active, initialised view.
    void SetUp() override
    {
        FrameTest::SetUp();
        RegisterFrameLayerHooks();
        SetPlugInHostDelegate(fHost);
        fRoot = std::make_unique<TestRoot>(300, 200, nullptr);
        PlugInAreaParams params;
        // 160 - 10 gives a width of 150 and 120 - 20 a height of 100; the view's corner lies at h
        // 10, v 20.
        params.bounds = Rect{20, 10, 120, 160};   // top, left, bottom, right
        params.number = 4;
        params.page = 1;
        params.text = "area text";
        VStr<31> name;
        name.FromCString("vTools", kSourceAnsi);
        fPlugIn = new TestPlugIn(nullptr, name, &params);
        fPlugIn->SetParent(fRoot.get());
        // The frames lie side by side, a over h 0 to 50 and b over 60 to 110, with a gap of 10
        // pixels that belongs to neither.
        fA = new Inner(fPlugIn, VRect(0, 0, 50, 40), "a", &fLog);
        fB = new Inner(fPlugIn, VRect(60, 0, 50, 40), "b", &fLog);
        fA->SetActive(true);
        fB->SetActive(true);
        fPlugIn->SetActive(true);
        Send(Event(kPlugInInit));
    }
    void TearDown() override
    {
        // The tree goes while the host delegate is still set and while fLog, to which both frames
        // point, still exists.
        fRoot.reset();
        ResetPlugInHostDelegate();
        FrameTest::TearDown();
    }
    // The event is passed by value: the view writes its answer into this copy, which is returned,
    // so the constant tables of the tests stay as they were. The rectangle equals the construction
    // bounds, so sending an event does not ask for another size.
    AreaEventRecord Send(AreaEventRecord event)
    {
        fPlugIn->HandleAreaEvent(event, Rect{20, 10, 120, 160});
        return event;
    }
    // Joins the entries with spaces and empties the log, so each check sees only what happened
    // since the last one. Some tests call it just to throw earlier entries away.
    std::string Logged()
    {
        std::string out;
        for (const std::string& entry : fLog)
            out += (out.empty() ? "" : " ") + entry;
        fLog.clear();
        return out;
    }
    void MakeEditCommands()
    {
        // Relies on the edit command numbers running without a gap from Undo to Select All. A
        // failed assertion leaves only this helper, not the test that called it.
        for (int32_t number = kCommandUndo; number <= kCommandSelectAll; ++number) {
            VStr<31> name;
            name.FromCString(("edit" + std::to_string(number)).c_str(), kSourceAnsi);
            ASSERT_NE(fPlugIn->GetOrCreateCommand(number, name), nullptr);
        }
    }

    TestHost fHost;
    std::unique_ptr<TestRoot> fRoot;
    TestPlugIn* fPlugIn = nullptr;
    Inner* fA = nullptr;
    Inner* fB = nullptr;
    std::vector<std::string> fLog;
};

// The area's facts come from the parameters given in SetUp; the table then sends one event of each
// kind and reads the answer from the record's message and modifiers.
TEST_F(VPlugInTest, TheAreaTakesItsFactsAndAnswersEachEventKind)
{
    EXPECT_EQ(fPlugIn->AreaNumber(), 4);
    EXPECT_EQ(fPlugIn->AreaPage(), 1);
    EXPECT_EQ(fPlugIn->AreaText(), "area text");
    EXPECT_EQ(fPlugIn->GetKindCode(), kPlugInKindCode);
    EXPECT_FALSE(fPlugIn->IsUnattached());
    EXPECT_EQ(fPlugIn->GetWidth(), 150);
    EXPECT_EQ(fPlugIn->GetHeight(), 100);

    struct Case {
        const char* what;
        AreaEventRecord event;
        int32_t message;
        int16_t modifiers;
    };
    // The unanswered query goes in with modifiers 1 and must come back with 0, so the view writes
    // the refusal instead of leaving the field alone. The click at (100, 100) is (90, 80) in the
    // view, below both frames, and is still answered as a form event.
    const Case cases[] = {
        {"focus query of an active, shown view", Event(kPlugInFocusQuery), kPlugInAnswerTakesFocus, 0},
        {"update with a time", Event(kPlugInUpdate, 0, 5), kPlugInAnswerNotHandled, 0},
        {"an unknown kind", Event(99), kPlugInAnswerNotHandled, 0},
        {"the query, answered", Event(kPlugInQuery, 0, 7), 0, 1},
        {"the query, not answered", Event(kPlugInQuery, 0, 8, 0, 0, 1), 0, 0},
        {"a drag test from a host too old", Event(kPlugInDragTest), 0, 0},
        {"nothing", Event(kPlugInDragNothing), 0, 0},
        {"a click answers for a form event", Event(kPlugInMouseDown, 1, 0, 100, 100), kPlugInAnswerFormEvent, 0},
    };
    for (const Case& c : cases) {
        const AreaEventRecord answered = Send(c.event);
        EXPECT_EQ(Message(answered), c.message) << c.what;
        EXPECT_EQ(int16_t(answered.modifiers), c.modifiers) << c.what;
    }
}

// The same closing event is sent twice. Plain, it is refused and the view stays open; with
// kPlugInProgramCloses as its message, the refusal is not asked for and the message comes back
// unchanged.
TEST_F(VPlugInTest, AClosingTheViewRefusesAnswers122AndTheProgramsClosingIsNeverRefused)
{
    fPlugIn->fMayClose = false;
    EXPECT_EQ(Message(Send(Event(kPlugInClose))), kPlugInAnswerCloseRefused);
    EXPECT_FALSE(fPlugIn->IsClosed());
    EXPECT_EQ(Message(Send(Event(kPlugInClose, kPlugInProgramCloses))), kPlugInProgramCloses);
    EXPECT_TRUE(fPlugIn->IsClosed());
}

TEST_F(VPlugInTest, KeysGoToTheFocusedFrameThenToTheShortcutsAndTabLeavesTheArea)
{
    // 'XKEY' stored big-endian: command 1001 on Ctrl+S.
    const std::string keys = std::string("\x00\x01", 2) + std::string("\x00\x00\x03\xE9", 4) + "S"
        + std::string("\x88", 1);
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/kq-plugin-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/Keys.RSR";
    // The resource number 550 must be the one that LoadShortcuts asks for below.
    WriteTestResourceFile(path, {{kShortcutResourceType, 550, "", keys}});
    VText fileName;
    fileName.FromChars(path.data(), 0, int32_t(path.size()), kCharSetUTF8);
    // Needed only while the resource is read; it is taken back right after, and the shortcut
    // already loaded goes on working.
    RegisterShortcutMaker();
    {
        // The inner block closes the file before it is removed. The file has to go before its
        // folder, since rmdir takes only an empty one.
        VMacResFile file(&fileName, /*create=*/false);
        ASSERT_TRUE(file.IsOpen());
        ASSERT_TRUE(fPlugIn->LoadShortcuts(file, 550));
    }
    ResetShortcutMaker();
    std::remove(path.c_str());
    rmdir(folder);
    ASSERT_EQ(fPlugIn->CountShortcuts(), 1);

    // Focus decides which frame gets the keys. The call after it drops whatever taking the focus
    // may have logged.
    ASSERT_TRUE(fA->TakeFocus());
    Logged();
    EXPECT_EQ(Message(Send(KeyEvent('X', 'x'))), kPlugInAnswerNotHandled) << "no frame and no shortcut";
    EXPECT_EQ(Logged(), "a:key88");
    // With 0 the frame keeps the key, and the answer changes from not handled to a form event; the
    // default is put back so that the shortcut gets its turn below.
    fA->fKeyAnswer = 0;
    EXPECT_EQ(Message(Send(KeyEvent('X', 'x'))), kPlugInAnswerFormEvent) << "the frame took it";
    fA->fKeyAnswer = kKeyNotHandled;

    // Ctrl+S: without its command nothing; with it disabled nothing; enabled
    // the command's number goes to the view.
    EXPECT_EQ(Message(Send(KeyEvent('S', 's', kToolboxModifierCommand))), kPlugInAnswerNotHandled);
    VStr<31> name;
    name.FromCString("Save", kSourceAnsi);
    VCommand* save = fPlugIn->GetOrCreateCommand(kSaveCommand, name);
    ASSERT_NE(save, nullptr);
    // The command now exists, so this step separates a disabled command from the missing one tried
    // just before.
    save->SetEnabled(false, 0);
    EXPECT_EQ(Message(Send(KeyEvent('S', 's', kToolboxModifierCommand))), kPlugInAnswerNotHandled);
    save->SetEnabled(true, 0);
    EXPECT_EQ(Message(Send(KeyEvent('S', 's', kToolboxModifierCommand))), kPlugInAnswerFormEvent);
    // Exactly one entry after three presses of Ctrl+S: the ones without a command and with a
    // disabled one sent nothing.
    EXPECT_EQ(fPlugIn->fUnsent, std::vector<int32_t>{kSaveCommand});

    EXPECT_EQ(Message(Send(KeyEvent(kKeyTab, 9))), kPlugInAnswerTabForward);
    // Focus is taken again so that the backward Tab starts from the same frame as the forward one.
    ASSERT_TRUE(fA->TakeFocus());
    EXPECT_EQ(Message(Send(KeyEvent(kKeyTab, 9, kToolboxModifierShift))), kPlugInAnswerTabBackward);
    EXPECT_EQ(Message(Send(Event(kPlugInKeyDown, 0))), 0) << "a key without message is ignored";
}

TEST_F(VPlugInTest, TwoMovesToTheSamePointMakeOneHoverUpdate)
{
    // The view lies at (10, 20) in the window; frame a at its (0, 0).
    Send(Event(kPlugInMouseMoved, 0, 0, 15, 25));
    // Window point (15, 25) less the view's corner (10, 20) is (5, 5), inside frame a. The repeat
    // must add nothing, or the log would show a second entry.
    Send(Event(kPlugInMouseMoved, 0, 0, 15, 25));
    EXPECT_EQ(Logged(), "a:enter");
    EXPECT_EQ(fPlugIn->HoverFrame(), fA);
    // One pixel further is a new point in the same frame, so a is told of it as a move and not as
    // an entry.
    Send(Event(kPlugInMouseMoved, 0, 0, 16, 25));
    // (75, 25) is (65, 5) in the view, past the gap and inside b; a must hear that it was left
    // before b is entered.
    Send(Event(kPlugInMouseMoved, 0, 0, 75, 25));
    EXPECT_EQ(Logged(), "a:over a:leave b:enter");
    // This point is left of and above the view. The log is read only after the idle event, so the
    // test does not say which of the two events ends the hover.
    Send(Event(kPlugInMouseMoved, 0, 0, 5, 5));
    Send(Event(kPlugInIdle));
    EXPECT_EQ(Logged(), "b:leave");
    EXPECT_EQ(fPlugIn->HoverFrame(), nullptr);
}

// The flags of the focused frame pass through the command manager to the host's menu, and the
// commands then go back to that same frame.
TEST_F(VPlugInTest, TheEditCommandsFollowTheFocusedFrameAndPasteNeedsAFlavourItTakes)
{
    MakeEditCommands();
    ASSERT_TRUE(fA->TakeFocus());
    Send(Event(kPlugInFocusChange, 0, 0, 0, 0, 1));
    // Paste is offered by the frame but Cut is not, so the two disabled commands below are
    // disabled for different reasons.
    fA->fEditFlags = kEditFlagCopy | kEditFlagPaste | kEditFlagSelectAll;
    Send(Event(kPlugInEditMenu));
    VCommandMgr& commands = fPlugIn->Commands();
    EXPECT_TRUE(commands.CanCopy());
    EXPECT_TRUE(commands.CanSelectAll());
    EXPECT_FALSE(commands.CanPaste()) << "nothing on the clipboard that the frame takes";
    EXPECT_FALSE(commands.CanCut());
    // Ends the test when no call was noted, because back() on an empty vector is undefined.
    ASSERT_FALSE(fHost.fMenuFlags.empty());
    EXPECT_EQ(fHost.fMenuFlags.back(), kEditFlagCopy | kEditFlagSelectAll);

    // Copy and Select All reach the focused frame; Cut is disabled.
    Logged();
    // Copy is addressed as the event number after Cut.
    Send(Event(kPlugInCut + 1));
    Send(Event(kPlugInSelectAll));
    // Sent last and expected to leave no trace: the log holds only the copy and select-all
    // messages.
    Send(Event(kPlugInCut));
    EXPECT_EQ(Logged(), "a:msg4 a:msg7");
}

TEST_F(VPlugInTest, RedrawRequestsAreFlushedAtTheFirstIdleAfterTheDelay)
{
    // Drops what the set-up invalidated, so the count starts at 0.
    fWindow.Clear();
    fPlugIn->RedrawRectLater(VRect(12, 22, 5, 6));
    EXPECT_EQ(fPlugIn->RedrawTime(), 100 + kPlugInRedrawDelay);
    // The clock is moved by hand: at 101 the idle event must leave the request waiting, at 102 it
    // must send it.
    fHost.fTicks = 101;
    Send(Event(kPlugInIdle));
    EXPECT_EQ(fWindow.calls, 0) << "not yet";
    fHost.fTicks = 102;
    Send(Event(kPlugInIdle));
    EXPECT_EQ(fWindow.calls, 1);
    // The rectangle arrives as it was given, with X still 12, and is not shifted by the view's
    // position of 10.
    const VRect flushed(fWindow.invalidated);
    EXPECT_EQ(flushed.X(), 12);
    EXPECT_EQ(flushed.Width(), 5);
    EXPECT_TRUE(fPlugIn->PendingRedraw().IsEmpty());
    // With the request gone the time returns to 0, the state in which nothing is waiting.
    EXPECT_EQ(fPlugIn->RedrawTime(), 0u);
}

TEST_F(VPlugInTest, CommandsAreMadeAndDeletedByNumber)
{
    VStr<31> name;
    name.FromCString("Tool", kSourceAnsi);
    // Zero and negative numbers are refused and no command is made.
    EXPECT_EQ(fPlugIn->GetOrCreateCommand(0, name), nullptr);
    EXPECT_EQ(fPlugIn->GetOrCreateCommand(-3, name), nullptr);
    VCommand* made = fPlugIn->GetOrCreateCommand(12, name);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(fPlugIn->FindCommand(12), made);
    // A number in use gives null and not the existing command; a caller that wants that one has to
    // use FindCommand.
    EXPECT_EQ(fPlugIn->GetOrCreateCommand(12, name), nullptr) << "taken";
    // Deleting a number that has no command, or 0, must leave the others alone, which the next
    // check confirms on 12.
    fPlugIn->DeleteCommand(500);
    fPlugIn->DeleteCommand(0);
    EXPECT_EQ(fPlugIn->FindCommand(12), made);
    fPlugIn->DeleteCommand(12);
    EXPECT_EQ(fPlugIn->FindCommand(12), nullptr);
    EXPECT_NE(fPlugIn->GetOrCreateCommand(12, name), nullptr) << "free again";
}

TEST_F(VPlugInTest, AViewWithoutAreaIsUnattachedUntilItsInitialisation)
{
    VStr<31> name;
    name.FromCString("loose", kSourceAnsi);
    // Without parameters the view starts at 200 x 200 and counts as unattached until the
    // initialising event brings a rectangle.
    TestPlugIn loose(nullptr, name, nullptr);
    EXPECT_TRUE(loose.IsUnattached());
    EXPECT_TRUE(loose.IsStandalone());
    EXPECT_EQ(loose.GetWidth(), 200);
    EXPECT_EQ(loose.GetHeight(), 200);
    AreaEventRecord init = Event(kPlugInInit);
    // The size now comes from the event: 80 - 0 gives the new width of 80 in place of 200.
    loose.HandleAreaEvent(init, Rect{0, 0, 50, 80});
    EXPECT_FALSE(loose.IsUnattached());
    EXPECT_EQ(loose.GetWidth(), 80);

    // No number is set, so the view reports number 0 and page -1 and drops the text. Its height is
    // 30 - 0 plus 1, which is 31, whereas the numbered view of the fixture is exactly as high as
    // its bounds.
    PlugInAreaParams params;
    params.bounds = Rect{0, 0, 30, 40};
    params.text = "dropped";
    TestPlugIn unnumbered(nullptr, name, &params);
    EXPECT_EQ(unnumbered.AreaNumber(), 0);
    EXPECT_EQ(unnumbered.AreaPage(), -1);
    EXPECT_EQ(unnumbered.AreaText(), "") << "only a numbered area keeps its text";
    EXPECT_EQ(unnumbered.GetHeight(), 31) << "one pixel taller without a number";
}

// A view that takes dragged "TEXT" of drag kind 1 and notes what it is
// told of a drag.
class DropPlugIn : public TestPlugIn {
public:
    // The flavour is entered as not offered but accepted (0, 1), the counterpart of the drags
    // below that offer it; drag flag 1 is the only kind it shares with them.
    DropPlugIn(const VString& name, const PlugInAreaParams& params) : TestPlugIn(nullptr, name, &params)
    {
        VStr<31> text;
        text.FromCString("TEXT", kSourceAnsi);
        fProperties.AddFlavor(0, 1, text);
        fProperties.AddDragFlags(1);
    }
    VDragDropProperties* GetDragDropProperties() const override
    {
        // The function is const but its result is not, so the cast is needed to hand out the
        // view's own member; the caller gets no copy.
        return const_cast<VDragDropProperties*>(&fProperties);
    }
    void TrackDrag(VDragDropDragger* drag, const VPoint& point, int32_t code, const DragDropInfo&) override
    {
        fLog.push_back("track " + std::to_string(code) + " " + std::to_string(point.X()) + "," + std::to_string(point.Y()));
        // Written on every tracking call, which lets the test see in which cases the view passes
        // the rectangle back to the host's description.
        drag->SetSourceRect(VRect(1, 2, 3, 4));
    }
    void Drop(VDragDropDragger* drag, const VPoint& point, const DragDropInfo&) override
    {
        // Also logs the dragger's flags, to show that the kinds in the description reached it.
        fLog.push_back("drop " + std::to_string(point.X()) + "," + std::to_string(point.Y()) + " kinds "
            + std::to_string(drag->GetDragFlags()));
    }
    void PrepareDrop(const DragDescription* description) override
    {
        fLog.push_back("prepare " + std::to_string(description->dragFlags));
    }
    VDragDropProperties fProperties;
    std::vector<std::string> fLog;
};

// The drag events: the view builds a dragger from the description the host
// hands it (its properties, kinds and source rectangle), the point made
// relative to the view; old hosts and views without properties are left
// alone.
TEST_F(VPlugInTest, DragsAHostDescribesAreTestedDroppedAndTracked)
{
    // Undone at the end of the test. The checks in between are of the kind that lets the test
    // continue, so a failed one does not skip that step.
    RegisterDragDropHooks();
    VStr<31> name;
    name.FromCString("vDrop", kSourceAnsi);
    PlugInAreaParams params;
    params.bounds = Rect{20, 10, 120, 160};
    // A second view beside the fixture's own. It gets its events directly through HandleAreaEvent,
    // not through Send, which addresses fPlugIn.
    auto* view = new DropPlugIn(name, params);
    view->SetParent(fRoot.get());
    const auto offered = [](uint8_t offeredFlag, uint8_t acceptedFlag, uint32_t kinds) {
        VDragDropProperties drag;
        VStr<31> text;
        text.FromCString("TEXT", kSourceAnsi);
        drag.AddFlavor(offeredFlag, acceptedFlag, text);
        // Copies the bytes out, since the properties object they belong to ends with this call.
        return std::vector<uint8_t>(drag.GetData(), drag.GetData() + drag.GetDataSize());
    };
    struct Case {
        const char* what;
        uint16_t version;
        int16_t event;
        int32_t message;
        std::vector<uint8_t> block;
        uint32_t kinds;
        int16_t code;
        int16_t modifiers;
        std::vector<std::string> log;
        Rect source;
    };
    const Rect given = {5, 6, 7, 8};
    // The rectangle (1, 2, 3, 4) set by TrackDrag, in top, left, bottom, right order: top 2, left
    // 1, bottom 2 + 4 = 6, right 1 + 3 = 4.
    const Rect written = {2, 1, 6, 4};
    // The versions mark the limits: a test is answered at 0x0671 but not at 0x0670, and a drop
    // does nothing at 0x0671 but works at 0x0700. Kinds 2 and 1 have no bit in common, so that
    // drag is refused. On leaving, the tracked rectangle is not written back, so the source stays
    // as given.
    const Case cases[] = {
        {"TEXT offered", 0x0671, kPlugInDragTest, 1, offered(1, 0, 1), 1, 0, kPlugInDragAccepted, {}, given},
        {"no kind in common", 0x0671, kPlugInDragTest, 1, offered(1, 0, 1), 2, 0, kPlugInDragRefused, {}, given},
        {"TEXT only accepted", 0x0671, kPlugInDragTest, 1, offered(0, 1, 1), 1, 0, kPlugInDragRefused, {}, given},
        {"no description", 0x0671, kPlugInDragTest, 0, offered(1, 0, 1), 1, 0, kPlugInDragRefused, {}, given},
        {"a host too old for drags", 0x0670, kPlugInDragTest, 1, offered(1, 0, 1), 1, 0, 0, {}, given},
        {"a drop", 0x0700, kPlugInDrop, 1, offered(1, 0, 1), 1, 0, 0, {"prepare 1", "drop 20,20 kinds 1"}, given},
        {"a drop from a host too old", 0x0671, kPlugInDrop, 1, offered(1, 0, 1), 1, 0, 0, {}, given},
        {"a drag entering", 0x0700, kPlugInDragOver, 0, offered(1, 0, 1), 1, kDragEntered, kPlugInDragAccepted,
            {"track 0 20,20"}, written},
        {"a drag leaving", 0x0700, kPlugInDragOver, 0, offered(1, 0, 1), 1, kDragLeft, kPlugInDragAccepted,
            {"track 1 20,20"}, given},
    };
    for (const Case& c : cases) {
        fHost.fVersion = c.version;
        view->fLog.clear();
        DragDescription description;
        // Points into the case's own block, which outlives the event; nothing is copied here.
        description.properties = c.block.data();
        description.propertiesSize = int32_t(c.block.size());
        description.dragFlags = c.kinds;
        description.source = given;
        // 40 - 20 and 30 - 10 both give 20, the point the log expects.
        description.where = Point{40, 30};   // v, h: 20 below and right of the view's corner
        description.code = c.code;
        // The view reads the description through this global, not from the event. In the "no
        // description" case the global is set all the same, and it is the message 0 that makes the
        // view refuse.
        gAreaDragDescription = &description;
        AreaEventRecord event = Event(c.event, c.message);
        view->HandleAreaEvent(event, params.bounds);
        // Cleared at once, because the description is a local of this turn of the loop and the
        // pointer would outlive it.
        gAreaDragDescription = nullptr;
        EXPECT_EQ(int16_t(event.modifiers), c.modifiers) << c.what;
        EXPECT_EQ(view->fLog, c.log) << c.what;
        // The description itself is checked, not the dragger, because this is where the host would
        // read the rectangle back.
        EXPECT_EQ(description.source.top, c.source.top) << c.what;
        EXPECT_EQ(description.source.left, c.source.left) << c.what;
        EXPECT_EQ(description.source.bottom, c.source.bottom) << c.what;
        EXPECT_EQ(description.source.right, c.source.right) << c.what;
    }
    UnregisterDragDropHooks();
}

} // namespace plugintest
