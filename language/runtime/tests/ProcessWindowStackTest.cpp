/*
 * Checks the process's stack of windows and some helpers beside it: the statement shown in the
 * error alert, display names, keyed lists, animated cursors and the version test. The stack tests
 * push windows, restore to a level, then compare the stack with what the fake delegate recorded.
 * That delegate reaches the fixture's window data through sWindows, so SetUp sets the pointer
 * before installing it. The stack and the delegate outlive a test, so TearDown puts both back.
 */
#include "language/runtime/ProcessWindowStack.h"

#include "language/runtime/VKQVariables.h"
#include "language/runtime/VariableOwner.h"
#include "language/runtime/VariableSets.h"

#include "language/runtime/tests/VariableTestSupport.h"

#include "framework/core/HandleHelpers.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbResources.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <vector>

namespace ProcessWindowStackTest_local {

using namespace vartest;

namespace {

// The integers serve only as distinct addresses that stand for windows; their values are never
// read.
struct Windows {
    int main = 0;
    int form1 = 0;
    int form2 = 0;
    int other = 0;
    std::vector<void*> order;   // the window list, front first
    std::vector<void*> activated;
    std::vector<int16_t> applied;
    void* formWindow = nullptr;
};
Windows* sWindows = nullptr;

// The test's window list and the states and activations it is asked for.
class TestWindows : public NullProcessWindowDelegate {
public:
    void ApplySavedState(void*, int16_t state) override { sWindows->applied.push_back(state); }
    void ActivateWindow(void* window) override { sWindows->activated.push_back(window); }
    void* FrontWindow() override { return sWindows->order.empty() ? nullptr : sWindows->order[0]; }
    // Gives null for the last window and for one not in the list. Writing the bound as i + 1 keeps
    // an empty list from wrapping the unsigned size below zero.
    void* NextWindow(void* window) override
    {
        for (size_t i = 0; i + 1 < sWindows->order.size(); ++i)
            if (sWindows->order[i] == window)
                return sWindows->order[i + 1];
        return nullptr;
    }
    void* CurrentFormWindow() override { return sWindows->formWindow; }
};

class ProcessWindowStackTest : public RuntimeStateTest {
protected:
    void SetUp() override
    {
        RuntimeStateTest::SetUp();
        sWindows = &fWindows;
        SetProcessWindowDelegate(fDelegate);
        ProcessWindowStack* stack = CurrentProcessWindowStack();
        // Any non-null pointer will do here; with null, restoring does nothing, as a test below
        // shows.
        stack->enabling = &fWindows;
        stack->mainWindow = &fWindows.main;
    }
    void TearDown() override
    {
        ProcessWindowStack* stack = CurrentProcessWindowStack();
        // Some tests end with windows still pushed, so the entries are freed here before the stack
        // is overwritten with an empty one.
        if (stack->entries != nullptr)
            TbDisposeHandle(stack->entries);
        *stack = ProcessWindowStack{};
        ResetProcessWindowDelegate();
        ReleaseAnimatedCursors();
        RuntimeStateTest::TearDown();
    }

    Windows fWindows;
    TestWindows fDelegate;
};

// Restoring to level n removes entry n and those above it, then brings back the entry now on top.
// Level 3 of three entries leaves two: form2 becomes current again with its value 20, and its
// state 2 is applied. Level 1 leaves none, so the entries are freed and the main window is
// activated.
TEST_F(ProcessWindowStackTest, RestoringToLevelOneEmptiesTheStack)
{
    ASSERT_TRUE(PushProcessWindow(&fWindows.form1, 10, 1));
    ASSERT_TRUE(PushProcessWindow(&fWindows.form2, 20, 2));
    ASSERT_TRUE(PushProcessWindow(&fWindows.form1, 30, 3));
    EXPECT_EQ(IndexOfProcessWindow(&fWindows.form1), 3);   // the upper position
    RestoreProcessWindowStack(3);
    ProcessWindowStack* stack = CurrentProcessWindowStack();
    EXPECT_EQ(stack->count, 2);
    EXPECT_EQ(stack->currentWindow, &fWindows.form2);
    EXPECT_EQ(stack->savedValue, 20);
    EXPECT_EQ(fWindows.applied, std::vector<int16_t>{2});
    RestoreProcessWindowStack(5);   // fewer entries than the level: nothing
    EXPECT_EQ(stack->count, 2);
    RestoreProcessWindowStack(1);
    EXPECT_EQ(stack->count, 0);
    EXPECT_EQ(stack->entries, nullptr);
    EXPECT_EQ(stack->currentWindow, &fWindows.main);
    EXPECT_EQ(stack->savedValue, 0);
    EXPECT_EQ(fWindows.activated.back(), &fWindows.main);
}

// Either a non-zero suppression or a null enabling pointer is enough to stop a restore.
// Suppression is cleared before the second attempt so that each condition is tested alone.
TEST_F(ProcessWindowStackTest, ADisabledOrSuppressedStackIsLeftAlone)
{
    ASSERT_TRUE(PushProcessWindow(&fWindows.form1, 10, 1));
    ProcessWindowStack* stack = CurrentProcessWindowStack();
    stack->suppression = 1;
    RestoreProcessWindowStack(1);
    EXPECT_EQ(stack->count, 1);
    stack->suppression = 0;
    stack->enabling = nullptr;
    RestoreProcessWindowStack(1);
    EXPECT_EQ(stack->count, 1);
}

TEST_F(ProcessWindowStackTest, TheWindowListDecidesWhatIsInFront)
{
    ASSERT_TRUE(PushProcessWindow(&fWindows.form1, 0, 0));
    ASSERT_TRUE(PushProcessWindow(&fWindows.form2, 0, 0));
    fWindows.order = {&fWindows.other, &fWindows.form2, &fWindows.form1, &fWindows.main};
    // The window at the very front was never pushed, so it is passed over and form2 counts as the
    // first.
    EXPECT_TRUE(IsFirstProcessWindow(&fWindows.form2));
    EXPECT_FALSE(IsFirstProcessWindow(&fWindows.form1));
    fWindows.formWindow = &fWindows.form2;
    // The unpushed window ahead of form2 does not count here either; with form1 as the form
    // window, form2 in front of it does.
    EXPECT_FALSE(IsOtherWindowInFront());
    fWindows.formWindow = &fWindows.form1;
    EXPECT_TRUE(IsOtherWindowInFront());
}

TEST_F(ProcessWindowStackTest, TheAlertShowsTheStatementAndSelectsTheFailingRange)
{
    class Dialog : public VariableOwner {
    public:
        // The set is given up through Release, not delete, and it must last until the shown
        // statement has been read back.
        ~Dialog() override { fSet->Release(); }
        VKQVariables* VariablesOfKind(uint8_t) override { return fSet; }
        VKQVariables* fSet = new VKQVariables();
    } dialog;
    Handle text = nullptr;
    int16_t length = 0;
    PStrToNewHandle(PName("a := b / c"), &text, &length);
    struct RangeCase {
        int32_t start;
        int32_t end;
        int32_t selectedStart;
        int32_t selectedEnd;
    };
    // The text has 10 characters, at offsets 0 to 9. The range 5 to 6 is kept, and the empty range
    // at 9 widens to take in the "c". An empty range at 10, past the last character, moves back to
    // 9 and stays empty, while -3 to 40 is cut to the whole text.
    const RangeCase cases[] = {{5, 6, 5, 6}, {9, 9, 9, 10}, {10, 10, 9, 9}, {-3, 40, 0, 10}};
    for (const RangeCase& c : cases) {
        CodeTextRecord record{text, c.start, c.end};
        // No expected result is -1, so an output left unwritten would fail the checks.
        int32_t start = -1;
        int32_t end = -1;
        ASSERT_TRUE(ShowStatementInAlert(&dialog, &record, &start, &end));
        EXPECT_EQ(start, c.selectedStart) << c.start;
        EXPECT_EQ(end, c.selectedEnd) << c.end;
    }
    ValueCell shown;
    ASSERT_TRUE(dialog.fSet->GetValue(kStatementVariableName, &shown));
    EXPECT_EQ(TextOf(&shown), "a := b / c");
    TbDisposeHandle(text);
    int32_t start = 0;
    int32_t end = 0;
    EXPECT_FALSE(ShowStatementInAlert(&dialog, nullptr, &start, &end));   // interpreted: nothing without a record
}

TEST_F(ProcessWindowStackTest, NamesOutsideCompiledModeAreCopiesOfEightyCharacters)
{
    unsigned char out[256];
    VariableDisplayName(PName("vCount"), out);
    EXPECT_EQ(PString(out), "vCount");
    // One hundred characters go in and the length byte must say 80.
    VariableDisplayName(PName(std::string(100, 'n')), out);
    EXPECT_EQ(out[0], 80);
}

TEST_F(ProcessWindowStackTest, KeyedEntriesAreAppendedFoundAndRemoved)
{
    Handle list = TbNewHandle(0);
    AppendKeyedEntry(list, {3, 30, 0});
    AppendKeyedEntry(list, {5, 50, 0});
    AppendKeyedEntry(list, {3, 31, 0});
    uint8_t byte = 0;
    // Key 3 was appended twice, and the search gives the earlier entry's byte, 30.
    ASSERT_TRUE(FindKeyedEntryByte(list, 3, &byte));
    EXPECT_EQ(byte, 30);
    RemoveKeyedEntry(list, 9);   // not in the list: nothing changes
    EXPECT_EQ(TbGetHandleSize(list), 12);
    // Removes just the first entry with the key. At four bytes an entry the list goes from 12 to
    // 8, and the later entry for key 3, with byte 31, is found from then on.
    RemoveKeyedEntry(list, 3);
    EXPECT_EQ(TbGetHandleSize(list), 8);
    ASSERT_TRUE(FindKeyedEntryByte(list, 3, &byte));
    EXPECT_EQ(byte, 31);
    EXPECT_FALSE(FindKeyedEntryByte(list, 7, &byte));
    TbDisposeHandle(list);
}

TEST_F(ProcessWindowStackTest, AnimatedCursorsComeFromTheSecondListWhenTheFirstIsMissing)
{
    // The standard cursors live for the program's life once made.
    const size_t beforeCursors = TbHeapUsed();
    // The state it leaves is what the test checks.
    (void)TbGetCursor(kTbIBeamCursor);
    // The state it leaves is what the test checks.
    (void)TbGetCursor(kTbCrossCursor);
    // Both cursors are made beforehand and their memory is added to the starting figure, so these
    // lasting allocations do not look like growth caused by the test.
    fHeapAtStart += TbHeapUsed() - beforeCursors;
    char pattern[] = "/tmp/kq-cursors-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/Cursors.rsrc";
    const int16_t saved = TbCurResFile();
    TbCreateResFile(path.c_str());
    const int16_t file = TbOpenResFile(path.c_str());
    ASSERT_GT(file, 0);
    // The count comes first, and the two cursor ids are the third and fifth words.
    const int16_t stored[] = {2, 0, kTbIBeamCursor, 0, kTbCrossCursor};
    Handle list = TbNewHandle(sizeof stored);
    std::memcpy(*list, stored, sizeof stored);
    // The list is stored under id 2 alone, so loading has to reach the second list to find any
    // cursors.
    TbAddResource(list, kAnimatedCursorType, 2, nullptr);

    static bool locked = false;
    struct Locking final : NullProcessWindowDelegate {
        bool CursorsLocked() override { return locked; }
    };
    // Static because it replaces the fixture's delegate until TearDown, after the test's locals
    // are gone; the local struct can read the locked flag for being static too.
    static Locking hooks;
    SetProcessWindowDelegate(hooks);
    locked = true;
    // While the cursors are locked, a load must leave AnimatedCursors null; the same call succeeds
    // once the lock is off.
    LoadAnimatedCursors();
    EXPECT_EQ(AnimatedCursors, nullptr);
    locked = false;
    LoadAnimatedCursors();
    EXPECT_EQ(AnimatedCursorAt(0), TbGetCursor(kTbIBeamCursor));
    EXPECT_EQ(AnimatedCursorAt(1), TbGetCursor(kTbCrossCursor));
    // The list has two cursors, so index 2 is one past the end and gives null.
    EXPECT_EQ(AnimatedCursorAt(2), nullptr);
    ReleaseAnimatedCursors();
    TbCloseResFile(file);
    TbUseResFile(saved);
    std::remove(path.c_str());
    rmdir(pattern);
}

TEST_F(ProcessWindowStackTest, OnlyVersionClassesSevenAndEightAreRecent)
{
    for (int16_t versionClass : {0, 6, 7, 8, 9}) {
        SystemVersionClass = versionClass;
        EXPECT_EQ(IsRecentWindowsVersion(), versionClass == 7 || versionClass == 8);
    }
    // The version class is a global, so it is set to 0 again for the tests that follow.
    SystemVersionClass = 0;
}

} // namespace

} // namespace ProcessWindowStackTest_local
