// Where a modeless dialog's window was left is kept in the preferences
// file under its form's name and taken at the next opening (a modal
// dialog's never is); brackets of changes draw once at the outermost end.
#include "app/dialogs/DialogByName.h"
#include "app/dialogs/DialogHostCalls.h"
#include "app/dialogs/DialogLayer.h"

#include "process/WindowActivation.h"
#include "process/WindowTable.h"
#include "process/tests/ShellTestSupport.h"

#include "language/runtime/ValueCells.h"

#include "framework/files/ClientFolder.h"
#include "framework/files/ResourceHelpers.h"
#include "framework/files/VFolder.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dialog_by_name_test {

// The first test drives dialogs from inside a scheduled process: it publishes a Seen through
// sSeen, starts Process as a fiber and steps the scheduler, while Steps records what it observes
// for the assertions that run afterwards in the test body. The second test follows the update
// nesting count directly on a record, and the last hands raw side values to DecodeDialogPosition.
// The fixture supplies the headless screen, the temporary preferences folder and the open resource
// file.
struct Seen {
    bool opened = false;
    Rect moved{};
    Rect reopened{};
    // Starts true so that a run which stops before the modal check fails the test's final
    // expectation.
    bool modalKept = true;
};
// Must be set before the process first runs, since Steps dereferences it unchecked; it points at a
// local of the test body.
Seen* sSeen = nullptr;

Rect ContentOf(DialogRecord* record)
{
    return TbGetWindowContentRect(record->window);
}

// The name is stored with its length in front and no terminator: "daccord" gives 7 and then seven
// letters. The length isn't checked, so a form name must fit the block.
HostParamBlock FormBlock(const char* form)
{
    HostParamBlock block{};
    block.name[0] = uint8_t(std::strlen(form));
    std::memcpy(block.name + 1, form, block.name[0]);
    block.wordValue = kDialogModeless;
    return block;
}

void Steps()
{
    Seen& seen = *sSeen;
    // A tool window opened and closed through the host entry point.
    HostParamBlock open = FormBlock("daccord");
    (void)ServeDialogHostCall(201, open);
    // Call 201 leaves in param1 the value that HostDialogRecord turns into a record; the same
    // value is handed to call 359 to close that dialog.
    DialogRecord* first = HostDialogRecord(open.param1);
    if (first == nullptr)
        return;
    seen.opened = true;
    TbMoveWindow(first->window, 37, 141, false);
    // Read back after the move and before the close, so that content rectangle is later compared
    // with content rectangle.
    seen.moved = ContentOf(first);
    HostParamBlock close{};
    close.param1 = open.param1;
    (void)ServeDialogHostCall(359, close);
    HostParamBlock again = FormBlock("daccord");
    (void)ServeDialogHostCall(201, again);
    DialogRecord* second = HostDialogRecord(again.param1);
    if (second == nullptr)
        return;
    seen.reopened = ContentOf(second);
    close.param1 = again.param1;
    (void)ServeDialogHostCall(359, close);
    // A modal dialog's place is never kept.
    DialogRecord* modal = OpenDialog("doconfirm", kDialogModal, nullptr);
    if (modal == nullptr)
        return;
    TbMoveWindow(modal->window, 11, 222, false);
    SaveDialogWindowPosition(modal, nullptr);
    CloseDialog(modal);
    Rect kept{};
    unsigned char name[32];
    // The length byte and the copy below both count the letters of "doconfirm", so they change
    // together with the name.
    name[0] = 9;
    std::memcpy(name + 1, "doconfirm", 9);
    seen.modalKept = ReadDialogPosition(name, &kept);
}

// The early returns sit in Steps so that EndCurrentProcess is reached on those paths too;
// otherwise the test would use up its scheduler steps waiting.
void Process(void*)
{
    Steps();
    EndCurrentProcess();
}

class DialogByNameTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        RegisterValueCellServices();
        SetShellWindowSystem(ToolboxWindowSystem());
        // A screen of its own: whether a kept place lies on the screen
        // depends on the screen's size.
        fFrame = HeadlessFrame::Open(800, 600);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        // A writable array is needed because mkdtemp replaces the X characters in place;
        // afterwards it holds the real path.
        char pattern[] = "/tmp/kq-dialog-places-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        sFolder = std::string(pattern) + "/";
        SetClientFolders(fPreferencesFolder);
        // Comes after the folder swap, so that a location remembered earlier does not stand in for
        // the test's folder.
        ForgetPrefsResFileLocation();
        fResources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_GT(fResources, 0);
        TbUseResFile(fResources);
    }
    void TearDown() override
    {
        if (fResources > 0)
            TbCloseResFile(fResources);
        ForgetPrefsResFileLocation();
        ResetClientFolders();
        std::filesystem::remove_all(sFolder);
        SetShellWindowSystem({});
        fFrame.reset();
        SchedulerTest::TearDown();
    }
    std::unique_ptr<HeadlessFrame> fFrame;
    // Static because PreferencesFolder, a nested struct, has no pointer to the fixture through
    // which to reach a member.
    static std::string sFolder;
    // The preferences folder is the test's own.
    struct PreferencesFolder final : ClientFolders {
        VFolder* ClientFolder(int32_t number, bool) override
        {
            return number == kClientFolderPreferences ? new VFolder(sFolder.c_str(), kCharSetUTF8) : nullptr;
        }
    } fPreferencesFolder;
    int16_t fResources = 0;
};

std::string DialogByNameTest::sFolder;

TEST_F(DialogByNameTest, AModelessDialogOpensWhereItWasLeftAndAModalOneIsNeverKept)
{
    Seen seen;
    sSeen = &seen;
    // As a language process: the preferences file is read on its stack.
    ASSERT_EQ(CreateProcessFiber(&Process, 1, 0x80000, true), 1);
    // The limit of 200 steps keeps a process that never ends from hanging the test.
    for (int steps = 0; steps < 200 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    sSeen = nullptr;
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.reopened.top, seen.moved.top);
    EXPECT_EQ(seen.reopened.left, seen.moved.left);
    EXPECT_EQ(seen.reopened.right - seen.reopened.left, seen.moved.right - seen.moved.left);
    EXPECT_FALSE(seen.modalKept);
}

TEST_F(DialogByNameTest, OnlyTheOutermostNestedEndRedraws)
{
    DialogRecord* record = NewDialogVariables(true);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(BeginDialogUpdate(record), record);
    (void)BeginDialogUpdate(record);   // answers the record given
    EXPECT_EQ(record->updateNesting, 2);
    // Each end answers the nesting that remains: two begins make 2, then the ends give 1, 0 and 0
    // again.
    EXPECT_EQ(EndNestedDialogUpdate(record), 1);
    EXPECT_EQ(EndNestedDialogUpdate(record), 0);
    EXPECT_EQ(EndNestedDialogUpdate(record), 0) << "the nesting never goes below 0";
    (void)BeginDialogUpdate(record);   // answers the record given
    EndDialogUpdate(record);
    EXPECT_EQ(record->updateNesting, 0);
    EXPECT_EQ(BeginDialogUpdate(nullptr), nullptr);
    CloseDialog(record);
}

} // namespace dialog_by_name_test

namespace dialog_by_name_test {

TEST(DialogPositionTest, OnlyEightBytesOfAPlaceOnTheScreensCoordinatesAreTaken)
{
    struct Case {
        std::vector<int16_t> sides;
        bool taken;
    };
    // Sides run top, left, bottom, right, so the first case is 120 high and 360 wide. The refused
    // ones are an empty rectangle, a bottom above its top, a side at the lowest 16-bit value, and
    // 6 or 10 bytes instead of 8.
    const Case cases[] = {
        {{141, 37, 261, 397}, true},
        {{10, 10, 10, 10}, false},
        {{10, 10, 5, 20}, false},
        {{-32768, 0, 20, 20}, false},
        {{1, 2, 3}, false},
        {{1, 2, 3, 4, 5}, false},
    };
    for (const Case& c : cases) {
        // The sevens are a marker: a refused place must leave the caller's left side at 7.
        Rect place{7, 7, 7, 7};
        EXPECT_EQ(DecodeDialogPosition(reinterpret_cast<const uint8_t*>(c.sides.data()),
                      c.sides.size() * sizeof(int16_t), &place),
            c.taken)
            << c.sides.size() << " sides from " << c.sides[0];
        if (c.taken)
            EXPECT_EQ(place.left, c.sides[1]);
        else
            EXPECT_EQ(place.left, 7);
    }
}

} // namespace dialog_by_name_test
