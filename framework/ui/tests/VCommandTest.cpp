// Commands: values of every kind with their notifications, choices, the
// enabled state, groups of linked commands, copying, and the views' command
// accessors finding commands up the frame chain.
#include "framework/ui/VCommand.h"

#include "framework/ui/ControlsLayer.h"

#include "framework/core/VArrayLong.h"
#include "framework/core/VLong.h"
#include "framework/core/VStr.h"
#include "framework/ui/VView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VCommandTest_local {

namespace {

VStr<255> Text(const char* text)
{
    VStr<255> out;
    out.FromMacCString(text);
    return out;
}

std::string Chars(const VString& text)
{
    char out[256] = {};
    text.ToCString(out, sizeof out, kCharSetMacRoman);
    return out;
}

// Records what the hooks tell the controls, menus and menu bars.
struct HookLog {
    // Holds one text per hook call in the order of the calls, so a test can compare who was told,
    // in what order and with which flag.
    std::vector<std::string> events;
};

// The pointers are just small numbers and must not be dereferenced. The logging layer turns them
// back into numbers, so Control(2) appears as "c2".
VControl* Control(intptr_t n) { return reinterpret_cast<VControl*>(n); }
VMenu* Menu(intptr_t n) { return reinterpret_cast<VMenu*>(n); }
VMenuBar* Bar(intptr_t n) { return reinterpret_cast<VMenuBar*>(n); }

void Add(void* context, const std::string& event)
{
    static_cast<HookLog*>(context)->events.push_back(event);
}

class VCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The log pointer is set before the layer is installed, because the hooks write through it
        // without a null check.
        fLayer.log = &fLog;
        SetControlsLayer(fLayer);
    }
    // Commands local to a test body are destroyed before this runs, so the hooks they call on
    // destruction still reach the log.
    void TearDown() override { ResetControlsLayer(); }

    // Logs what the commands tell their controls, menus and menu bars.
    struct LoggingLayer final : NullControlsLayer {
        HookLog* log = nullptr;
        void ControlValueChanged(VControl* c, int16_t flag) override
        {
            // The flag is logged because it is part of what is tested: control 2 told with flag 1
            // gives "value c2 1".
            Add(log, "value c" + std::to_string(reinterpret_cast<intptr_t>(c)) + " " + std::to_string(flag));
        }
        void ControlSetEnabled(VControl* c, bool on) override
        {
            Add(log, "enabled c" + std::to_string(reinterpret_cast<intptr_t>(c)) + (on ? " on" : " off"));
        }
        void SetControlCommandLink(VControl* c, VCommand* command) override
        {
            Add(log, "link c" + std::to_string(reinterpret_cast<intptr_t>(c)) + (command ? " set" : " cleared"));
        }
        void MenuCommandChanged(VMenu* m, VCommand*) override
        {
            Add(log, "menu m" + std::to_string(reinterpret_cast<intptr_t>(m)));
        }
        void SetMenuCommandLink(VMenu* m, VCommand* command) override
        {
            Add(log, "link m" + std::to_string(reinterpret_cast<intptr_t>(m)) + (command ? " set" : " cleared"));
        }
        void MenuBarUpdateItem(VMenuBar* b, VCommand*) override
        {
            Add(log, "bar b" + std::to_string(reinterpret_cast<intptr_t>(b)));
        }
    };
    LoggingLayer fLayer;

    HookLog fLog;
};

TEST_F(VCommandTest, ANewCommandIsEnabledWithoutValue)
{
    VCommand command(12, Text("Open"), false);
    EXPECT_EQ(command.GetNumber(), 12);
    EXPECT_EQ(Chars(command.GetName()), "Open");
    EXPECT_TRUE(command.IsEnabled());
    EXPECT_FALSE(command.IsGroup());
    EXPECT_EQ(command.GetValue(), nullptr);
    EXPECT_EQ(command.GetLongValue(), 0);
    EXPECT_TRUE(command.IsValueNull());
    VStr<255> text = Text("stale");
    command.GetTextValue(text);
    // The text starts as "stale", so an empty result means that the call cleared it and did not
    // merely leave it alone.
    EXPECT_EQ(text.GetLength(), 0) << "cleared without value";
    EXPECT_EQ(command.GetChoiceIndex(), 0);
    command.AttachControl(Control(1));
    command.AttachControl(Control(1));
    EXPECT_EQ(command.GetControlList().GetCount(), 1) << "the lists are unique";
}

TEST_F(VCommandTest, LongValuesNotifyEveryControlButTheSenderOnlyWhenChanged)
{
    VCommand command(3);
    command.AttachControl(Control(1));
    command.AttachControl(Control(2));
    command.AttachMenu(Menu(5));
    command.AttachMenuBar(Bar(6));

    // Control 1 is the sender and is left out. The whole log is compared, which also fixes the
    // order: controls, then menus, then menu bars.
    command.SetLongValue(Control(1), 42, 1);
    EXPECT_EQ(command.GetLongValue(), 42);
    EXPECT_FALSE(command.IsValueNull());
    EXPECT_EQ(fLog.events, (std::vector<std::string>{"value c2 1", "menu m5", "bar b6"}));

    fLog.events.clear();
    // No sender is named, so both controls would be told if the equal value were not noticed
    // first.
    command.SetLongValue(nullptr, 42, 1);
    EXPECT_TRUE(fLog.events.empty()) << "an equal value ends the call";

    command.SetTextValue(nullptr, Text("word"), 0);
    fLog.events.clear();
    command.SetLongValue(nullptr, 7, 0);
    // The kind is checked as well as the number, because a text value can also be read as a
    // number.
    EXPECT_EQ(command.GetValue()->GetValueKind(), kValueLong) << "a text value is replaced by a long";
    EXPECT_EQ(command.GetLongValue(), 7);
    EXPECT_EQ(fLog.events.front(), "value c1 0");

    command.ClearValue(nullptr, 0);
    EXPECT_TRUE(command.IsValueNull());
    fLog.events.clear();
    command.ClearValue(nullptr, 0);
    EXPECT_TRUE(fLog.events.empty()) << "clearing a null value tells nobody";
    // The value was 7 before it was cleared. Setting 7 again has to count as a change, so the
    // comparison may not treat a null value as equal to the number kept from before.
    command.SetLongValue(nullptr, 7, 0);
    EXPECT_FALSE(command.IsValueNull()) << "a null value takes the same number anew";
}

TEST_F(VCommandTest, TextValuesAreComparedBeforeTheyAreStored)
{
    VCommand command(4);
    command.AttachControl(Control(1));
    command.SetTextValue(nullptr, Text("alpha"), 0);
    VStr<255> out;
    command.GetTextValue(out);
    EXPECT_EQ(Chars(out), "alpha");
    fLog.events.clear();
    command.SetTextValue(nullptr, Text("alpha"), 0);
    EXPECT_TRUE(fLog.events.empty());

    // A string too small for the new text is replaced.
    command.SetValue(nullptr, new VStr<3>(), /*adopt=*/true, 0);
    // The value now is a string with room for three characters, while the text has thirteen.
    // Writing into it would cut the text, so a larger string has to take its place.
    command.SetTextValue(nullptr, Text("a longer text"), 0);
    command.GetTextValue(out);
    EXPECT_EQ(Chars(out), "a longer text");

    // The stored value is a long again, and reading it as text converts it without a text value
    // being set.
    command.SetLongValue(nullptr, 15, 0);
    command.GetTextValue(out);
    EXPECT_EQ(Chars(out), "15") << "the value converted to text";
}

TEST_F(VCommandTest, ChoicesSelectAndFindValues)
{
    VCommand command(5);
    command.SelectChoice(nullptr, 1, 0);
    EXPECT_EQ(command.GetValue(), nullptr) << "nothing without a list";

    // The command owns this list because it is passed as not shared, so the test does not delete
    // it. SetLong takes the value first and then the index, which counts from 1.
    auto* list = new VArrayLong(3);
    list->SetLong(10, 1);
    list->SetLong(20, 2);
    list->SetLong(30, 3);
    command.SetChoiceList(list, /*shared=*/false);
    // Leaves a text value in place, so the first choice has to replace it by a long taken from the
    // list.
    command.SetTextValue(nullptr, Text("x"), 0);

    struct Row {
        int32_t index;
        int32_t expectedLong;
    };
    // Indexes 0 and 4 lie outside the list of three; after each of them the value is 10, the first
    // entry.
    const Row rows[] = {{2, 20}, {3, 30}, {1, 10}, {0, 10}, {4, 10}};
    for (const Row& row : rows) {
        command.SelectChoice(nullptr, row.index, 0);
        EXPECT_EQ(command.GetLongValue(), row.expectedLong) << "index " << row.index;
        EXPECT_EQ(command.GetValue()->GetValueKind(), kValueLong) << "index " << row.index;
    }
    // Without an argument the command's own value is looked up: the last row left 10, which is
    // entry 1.
    EXPECT_EQ(command.GetChoiceIndex(), 1);
    VLong thirty(30);
    VLong missing(99);
    // The search compares values and not objects, so a separate VLong of 30 finds entry 3. A value
    // not in the list answers 0, which no entry has as its index.
    EXPECT_EQ(command.GetChoiceIndex(&thirty), 3);
    EXPECT_EQ(command.GetChoiceIndex(&missing), 0);

    // A shared list outlives the command that showed it.
    VArrayLong shared(1);
    {
        VCommand other(6);
        other.SetChoiceList(&shared, /*shared=*/true);
    }
    // The inner command is gone by now. Had it taken the list as its own, the list, a local
    // variable here, would have been deleted with it.
    EXPECT_EQ(shared.GetCount(), 1);
}

TEST_F(VCommandTest, EnablingTellsTheControlsOnlyOnAChange)
{
    VCommand command(8);
    command.AttachControl(Control(1));
    // A new command is already enabled, so this changes nothing and must stay silent.
    command.SetEnabled(true, 0);
    EXPECT_TRUE(fLog.events.empty());
    command.SetEnabled(false, 1);
    EXPECT_FALSE(command.IsEnabled());
    ASSERT_FALSE(fLog.events.empty());
    EXPECT_EQ(fLog.events[0], "enabled c1 off");
    // Besides the enabled hook the control gets a value notification, and the flag given to
    // SetEnabled arrives there unchanged.
    EXPECT_EQ(fLog.events[1], "value c1 1");
}

TEST_F(VCommandTest, RenamingTellsMenusAndBarsButNotControls)
{
    VCommand command(9, Text("Undo"), false);
    command.AttachControl(Control(1));
    command.AttachMenu(Menu(2));
    command.AttachMenuBar(Bar(3));
    command.SetName(Text("Undo"), 0);
    EXPECT_TRUE(fLog.events.empty());
    command.SetName(Text("Undo Typing"), 0);
    EXPECT_EQ(Chars(command.GetName()), "Undo Typing");
    // Control 1 is attached too, so its absence from the full log shows that a new name is not
    // passed on to controls.
    EXPECT_EQ(fLog.events, (std::vector<std::string>{"menu m2", "bar b3"}));
}

TEST_F(VCommandTest, DestroyingClearsTheLinksOfControlsAndMenus)
{
    {
        VCommand command(10);
        command.AttachControl(Control(1));
        command.AttachMenu(Menu(2));
        command.DetachControl(Control(1));
        command.AttachControl(Control(3));
    }
    // The log is compared as a whole, so it also shows that attaching and detaching told nobody,
    // and that the detached control 1 was not reached on destruction.
    EXPECT_EQ(fLog.events, (std::vector<std::string>{"link c3 cleared", "link m2 cleared"}));
}

// A group of three radio members 11, 12, 13 under group 20.
struct Group {
    // Members are destroyed in reverse order of declaration, so the three commands go first and
    // can still leave the group, which is alive until the end.
    VCommand group{20, Text("Align"), true};
    VCommand a{11};
    VCommand b{12};
    VCommand c{13};
    Group()
    {
        for (VCommand* member : {&a, &b, &c}) {
            // The link has two sides: SetGroup tells the member its group, and AddLinkedCommand
            // puts the member into the group's list. Both are needed for values to travel in
            // either direction.
            member->SetGroup(&group);
            group.AddLinkedCommand(member);
        }
    }
};

TEST_F(VCommandTest, AGroupValueSelectsItsMember)
{
    Group g;
    struct Row {
        int32_t value;
        int32_t a, b, c;
    };
    // The rows run in order on one group. 12 turns on b alone, -97 gives all members the value 2,
    // and 99, which is no member's number, turns all of them off. The final 11 shows that a member
    // can be chosen again after that.
    const Row rows[] = {{12, 0, 1, 0}, {13, 0, 0, 1}, {-97, 2, 2, 2}, {99, 0, 0, 0}, {11, 1, 0, 0}};
    for (const Row& row : rows) {
        g.group.SetLongValue(nullptr, row.value, 0);
        EXPECT_EQ(g.group.GetLongValue(), row.value);
        EXPECT_EQ(g.a.GetLongValue(), row.a) << "group value " << row.value;
        EXPECT_EQ(g.b.GetLongValue(), row.b) << "group value " << row.value;
        EXPECT_EQ(g.c.GetLongValue(), row.c) << "group value " << row.value;
    }
}

TEST_F(VCommandTest, AMemberTurnedOnTurnsItsSiblingsOffAndNamesItselfToTheGroup)
{
    Group g;
    g.b.AttachControl(Control(7));
    // Any nonzero number turns a member on, so 5 is stored as 1. The group then takes the member's
    // own number, 13, and the siblings go to 0.
    g.c.SetLongValue(nullptr, 5, 0);
    EXPECT_EQ(g.c.GetLongValue(), 1) << "a member on stores 1";
    EXPECT_EQ(g.group.GetLongValue(), 13);
    EXPECT_EQ(g.a.GetLongValue(), 0);
    EXPECT_EQ(g.b.GetLongValue(), 0);
    // The call itself passes flag 0, but the sibling is told with 1. Its number reads 0 before and
    // after, yet it is notified, since it had no value at all until now.
    EXPECT_NE(std::find(fLog.events.begin(), fLog.events.end(), "value c7 1"), fLog.events.end())
        << "the siblings are notified with flag 1";

    // Turning a member off changes neither the others nor the group.
    g.c.SetLongValue(nullptr, 0, 0);
    EXPECT_EQ(g.c.GetLongValue(), 0);
    // The group keeps naming 13 although no member is on any more, so its value alone does not
    // tell whether that member is on.
    EXPECT_EQ(g.group.GetLongValue(), 13);
    EXPECT_EQ(g.a.GetLongValue(), 0);
}

TEST_F(VCommandTest, CopyingTakesValueChoicesAndGroup)
{
    Group g;
    g.a.SetLongValue(nullptr, 1, 0);
    auto* list = new VArrayLong(2);
    g.a.SetChoiceList(list, false);
    g.a.SetEnabled(false, 0);

    VCommand copy(0);
    copy.CopyFrom(g.a);
    // The copy is created with number 0 and takes over 11, so the number is copied along with the
    // state.
    EXPECT_EQ(copy.GetNumber(), 11);
    EXPECT_FALSE(copy.IsEnabled());
    EXPECT_EQ(copy.GetLongValue(), 1);
    EXPECT_NE(copy.GetValue(), g.a.GetValue()) << "the value is cloned";
    ASSERT_NE(copy.GetChoiceList(), nullptr);
    // The list was handed over as not shared, so two commands holding the same one would both
    // delete it; the copy gets its own.
    EXPECT_NE(copy.GetChoiceList(), list) << "an own list is cloned";
    EXPECT_EQ(copy.GetGroup(), &g.group);
    // Copying also enters the copy into the group's list, which makes four with a, b and c. The
    // copy is declared after the group and is destroyed before it.
    EXPECT_EQ(g.group.GetMemberList().GetCount(), 4);
}

TEST_F(VCommandTest, ADeletedMemberLeavesItsGroup)
{
    VCommand group(1, Text("g"), true);
    {
        VCommand member(2);
        member.SetGroup(&group);
        group.AddLinkedCommand(&member);
    }
    EXPECT_EQ(group.GetMemberList().GetCount(), 0);
    // The value 2 is the number of the deleted member, so a stale pointer left in the list would
    // be used here.
    group.SetLongValue(nullptr, 2, 0);   // must not reach the deleted member
    EXPECT_EQ(group.GetLongValue(), 2);
}

// A view that answers commands from its own table, as a window does.
class CommandView : public VView {
public:
    // The view has no parent, so a search up the chain ends here.
    CommandView()
        : VView(nullptr)
    {
    }
    // Any other number answers null at once, without a search further up.
    VCommand* FindCommand(int32_t number) override { return number == fCommand.GetNumber() ? &fCommand : nullptr; }
    VCommand fCommand{30, Text("Bold"), false};
};

TEST_F(VCommandTest, ViewsFindCommandsUpTheChain)
{
    CommandView root;
    auto* middle = new VView(&root);
    auto* leaf = new VView(middle);

    // The leaf and the middle view are plain views without commands, so the request has to climb
    // two steps to reach the root.
    EXPECT_EQ(leaf->FindCommand(30), &root.fCommand);
    EXPECT_EQ(leaf->FindCommand(31), nullptr);

    leaf->SetCommandLongValue(30, 1, 0);
    EXPECT_EQ(root.fCommand.GetLongValue(), 1);
    // Asked through the middle view after it was set through the leaf: both reach the same command
    // and keep no value of their own.
    EXPECT_EQ(middle->GetCommandLong(30), 1);
    EXPECT_EQ(leaf->GetCommandLong(31), 0) << "a missing command answers 0";

    leaf->SetCommandText(30, Text("on"), 0);
    VStr<255> text = Text("stale");
    leaf->GetCommandText(30, text);
    EXPECT_EQ(Chars(text), "on");
    // The text still holds "on" from the call before, so length 0 shows that a missing command
    // clears it.
    leaf->GetCommandText(31, text);
    EXPECT_EQ(text.GetLength(), 0);

    leaf->SetCommandEnabled(30, false, 0);
    EXPECT_FALSE(leaf->IsCommandEnabled(30));
    EXPECT_FALSE(leaf->IsCommandEnabled(31));
    leaf->SetCommandEnabled(30, true, 0);
    EXPECT_TRUE(leaf->IsCommandEnabled(30));

    leaf->SetCommandName(30, Text("Bold Face"));
    leaf->GetCommandName(30, text);
    EXPECT_EQ(Chars(text), "Bold Face");
    leaf->GetCommandName(31, text);
    EXPECT_EQ(text.GetLength(), 0);
    ASSERT_NE(leaf->GetCommandNameString(30), nullptr);
    // This accessor returns a pointer and can answer null for a missing command, where
    // GetCommandName can only clear the text it is given.
    EXPECT_EQ(leaf->GetCommandNameString(31), nullptr);
}

} // namespace

} // namespace VCommandTest_local
