// The dialog operations of the host entry point between processes: a
// dialog number serves only the process that made it, a dialog freed with
// its process leaves its number naming nothing, and a closed number is
// refused; the operations that
// do not name a dialog (a new context) are always served, the others only
// for the numbers given here.
#include "app/dialogs/DialogHostCalls.h"
#include "app/dialogs/DialogLayer.h"

#include "app/process/ProcessScheduler.h"
#include "app/process/tests/ShellTestSupport.h"

#include "language/runtime/ValueCells.h"

#include "structure/FormObjects.h"

#include "forms/runtime/VFormObject.h"

#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace dialog_host_calls_test {

struct Seen {
    int32_t made = 0;
    bool otherServed = true;
    std::string otherText = "<none>";
    bool ownServed = false;
    std::string ownText;
    int32_t madeAgain = 0;
    bool staleServed = true;
};
Seen* sSeen = nullptr;

HostParamBlock Named(int32_t dialog, const char* variable)
{
    HostParamBlock block{};
    block.param1 = dialog;
    std::strcpy(reinterpret_cast<char*>(block.shortText), variable);
    return block;
}

std::string Text(const HostParamBlock& block)
{
    return std::string(reinterpret_cast<const char*>(block.name + 1), block.name[0]);
}

void Maker(void*)
{
    HostParamBlock made{};
    (void)ServeDialogHostCall(200, made);
    sSeen->made = made.param1;
    HostParamBlock set = Named(made.param1, "vText");
    set.name[0] = 3;
    std::memcpy(set.name + 1, "one", 3);
    (void)ServeDialogHostCall(212, set);
    HostParamBlock get = Named(made.param1, "vText");
    sSeen->ownServed = ServeDialogHostCall(211, get);
    sSeen->ownText = Text(get);
    // Left open: the process is disposed of while it holds the dialog.
    for (;;)
        YieldNow();
}

void Other(void*)
{
    while (sSeen->made == 0)
        YieldNow();
    HostParamBlock get = Named(sSeen->made, "vText");
    sSeen->otherServed = ServeDialogHostCall(211, get);
    sSeen->otherText = Text(get);
    EndCurrentProcess();
}

class DialogHostCallsTest : public SchedulerTest {};

TEST_F(DialogHostCallsTest, ANumberServesOnlyItsOwnProcessAndNothingOnceItsDialogIsGone)
{
    RegisterValueCellServices();
    class Disposal : public ProcessDisposalDelegate {
    public:
        void ProcessDisposing(int16_t n) override { (void)CloseDialogsOfProcess(n); }
    } disposal;
    SetProcessDisposalDelegate(disposal);
    Seen seen;
    sSeen = &seen;
    const int32_t before = CountDialogRecords();
    ASSERT_EQ(CreateProcessFiber(&Maker, 1, 0, true), 1);
    ASSERT_EQ(CreateProcessFiber(&Other, 1, 0, true), 2);
    for (int steps = 0; steps < 200 && IsProcessInUse(2); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    EXPECT_NE(seen.made, 0);
    EXPECT_TRUE(seen.ownServed);
    EXPECT_EQ(seen.ownText, "one");
    // Another process's call goes on to the entry point's own operations.
    EXPECT_FALSE(seen.otherServed);
    EXPECT_EQ(seen.otherText, "");
    EXPECT_EQ(CountHostDialogs(), 1);
    DisposeProcessFiber(1);
    EXPECT_EQ(CountDialogRecords(), before);
    EXPECT_EQ(CountHostDialogs(), 0);
    // A dialog made afterwards takes the free number; closed, the number
    // names nothing.
    HostParamBlock made{};
    ASSERT_TRUE(ServeDialogHostCall(200, made));
    HostParamBlock close{};
    close.param1 = made.param1;
    EXPECT_TRUE(ServeDialogHostCall(202, close));
    HostParamBlock size = Named(made.param1, "vText");
    EXPECT_FALSE(ServeDialogHostCall(242, size));
    EXPECT_FALSE(ServeDialogHostCall(202, close));
    EXPECT_EQ(CountDialogRecords(), before);
    sSeen = nullptr;
    ResetProcessDisposalDelegate();
}

// The objects of an open dialog by name: a title by object name, entry
// taken away through the variable (the typing no longer goes there), an
// object hidden, another placed and measured, the page shown read and
// set; a form that is not there opens nothing.
struct ObjectsSeen {
    int32_t dialog = 0;
    int32_t missing = -1;
    std::string title;
    bool entryGone = false;
    bool hidden = false;
    std::string bounds;
    std::string pages;
    bool closed = false;
};
ObjectsSeen* sObjects = nullptr;

std::string RectText(const int16_t* r)
{
    return std::to_string(r[0]) + "," + std::to_string(r[1]) + "," + std::to_string(r[2]) + "," + std::to_string(r[3]);
}

void Opener(void*)
{
    ObjectsSeen& seen = *sObjects;
    HostParamBlock open{};
    open.name[0] = 6;
    std::memcpy(open.name + 1, "xp_Ask", 6);
    (void)ServeDialogHostCall(201, open);
    seen.dialog = open.param1;
    HostParamBlock missing{};
    missing.name[0] = 7;
    std::memcpy(missing.name + 1, "NoForm!", 7);
    (void)ServeDialogHostCall(201, missing);
    seen.missing = missing.param1;
    if (seen.dialog != 0) {
        HostParamBlock title = Named(seen.dialog, "bOK");
        title.switch1 = 1;
        title.name[0] = 4;
        std::memcpy(title.name + 1, "Send", 4);
        (void)ServeDialogHostCall(340, title);
        HostParamBlock entry = Named(seen.dialog, "Ent0");
        entry.switch1 = 0;
        (void)ServeDialogHostCall(251, entry);
        HostParamBlock hide = Named(seen.dialog, "mess0");
        hide.param2 = 0;
        (void)ServeDialogHostCall(337, hide);
        int16_t place[4] = {100, 20, 124, 110};
        HostParamBlock move = Named(seen.dialog, "bCancel");
        move.pointer = place;
        (void)ServeDialogHostCall(393, move);
        int16_t bounds[4] = {};
        HostParamBlock measure = Named(seen.dialog, "bCancel");
        measure.pointer = bounds;
        (void)ServeDialogHostCall(222, measure);
        seen.bounds = RectText(bounds);
        // The page shown; a page the form does not have changes nothing.
        for (const int32_t page : {0, 3, 1}) {
            HostParamBlock go = Named(seen.dialog, "");
            go.param2 = page;
            (void)ServeDialogHostCall(233, go);
            HostParamBlock shown = Named(seen.dialog, "");
            (void)ServeDialogHostCall(234, shown);
            seen.pages += std::to_string(shown.param2);
        }
        // What the layer's record shows.
        DialogRecord* record = HostDialogRecord(seen.dialog);
        if (record != nullptr) {
            const FormObject* ok = FindDialogObject(record, "bOK");
            seen.title = ok != nullptr ? ok->title : "<none>";
            seen.entryGone = DialogEntryVariable(record).empty();
            const FormObject* message = FindDialogObject(record, "mess0");
            seen.hidden = message != nullptr && (message->flags & kFormObjectHiddenFlag) != 0;
        }
        HostParamBlock close{};
        close.param1 = seen.dialog;
        seen.closed = ServeDialogHostCall(359, close);
    }
    EndCurrentProcess();
}

TEST_F(DialogHostCallsTest, TheObjectsOfAnOpenDialogAreChangedByName)
{
    RegisterValueCellServices();
    const int16_t resources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_GT(resources, 0);
    TbUseResFile(resources);
    const int32_t before = CountDialogRecords();
    ObjectsSeen seen;
    sObjects = &seen;
    ASSERT_EQ(CreateProcessFiber(&Opener, 1, 0, true), 1);
    for (int steps = 0; steps < 200 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    sObjects = nullptr;
    TbCloseResFile(resources);
    EXPECT_NE(seen.dialog, 0);
    EXPECT_EQ(seen.missing, 0);
    EXPECT_EQ(seen.title, "Send");
    EXPECT_TRUE(seen.entryGone);
    EXPECT_TRUE(seen.hidden);
    EXPECT_EQ(seen.bounds, "100,20,124,110");
    EXPECT_EQ(seen.pages, "111");
    EXPECT_TRUE(seen.closed);
    EXPECT_EQ(CountDialogRecords(), before);
}

} // namespace dialog_host_calls_test
