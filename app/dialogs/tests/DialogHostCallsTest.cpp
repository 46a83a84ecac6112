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

} // namespace dialog_host_calls_test
