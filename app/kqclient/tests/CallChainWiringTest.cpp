// The call chain as the program wires it: the method calls of the language
// runtime, made inside a language process, stand on that process's own
// chain, a bound entry takes the running frame's code id and event-context
// word, and the chain's locals are the runtime's current local set and the
// frame's parameters.
#include "app/kqclient/CallChainWiring.h"

#include "process/tests/ShellTestSupport.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/VariableSets.h"
#include "structure/CallChain.h"
#include "structure/CodeDescriptors.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

struct Seen {
    bool ownChain = false;
    int32_t pushed = -1;
    int16_t boundCodeId = -1;
    int32_t eventWord = -1;
    bool currentLocals = false;
    int32_t localsSize = -1;
    int32_t afterPop = -1;
};
Seen sSeen;

void LookAtACall()
{
    taskuser* context = CurrentLanguageContext();
    context->eventContext = 17;
    LocalVariablesScope locals;
    // Two parameters, a real and a longint: 12 + 4 bytes.
    OwnedHandle cells(TbNewHandleClear(int32_t(3 * sizeof(ValueCell))));
    auto* cell = reinterpret_cast<ValueCell*>(*cells.Get());
    SetCellType(&cell[1], kCellReal);
    SetCellType(&cell[2], kCellLongint);
    MethodFrame frame;
    frame.methodId = 23;
    frame.parameterCount = 2;
    frame.parameterCells = cells.Get();

    const int16_t pushed = PushMethodCall(23);
    AStack* chain = context->callChain;
    sSeen.ownChain = pushed == kCallPushedOnChain && CurrentCallChain() == chain;
    sSeen.pushed = chain->Count();
    BindTopCall(&frame);
    AStackEntry top{};
    if (chain->GetFrame(0, &top)) {
        sSeen.boundCodeId = top.descriptor->CodeId();
        sSeen.eventWord = top.eventContext;
    }
    sSeen.currentLocals = chain->LocalsOfEntry(&frame) == CurrentLocalVariables() && CurrentLocalVariables() != nullptr;
    sSeen.localsSize = chain->LocalsSize();
    UnbindTopCall();
    PopMethodCall(pushed);
    sSeen.afterPop = chain->Count();
}

void Body(void*)
{
    LookAtACall();
    EndCurrentProcess();
}

class CallChainWiringTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        RegisterCallChainHooks();
        sSeen = Seen{};
    }
    void TearDown() override
    {
        UnregisterCallChainHooks();
        ReleaseProcessVariables(CurrentProcessVariables());
        SchedulerTest::TearDown();
    }
};

TEST_F(CallChainWiringTest, AMethodCallOfAProcessStandsOnItsOwnChain)
{
    const std::string name = Pascal("caller");
    ASSERT_EQ(NewLanguageProcess(&Body, 1, 65536, P(name), false, kInternalProcessKind), 1);
    RunUntilDone();
    EXPECT_TRUE(sSeen.ownChain);
    EXPECT_EQ(sSeen.pushed, 1);
    EXPECT_EQ(sSeen.boundCodeId, 23);
    EXPECT_EQ(sSeen.eventWord, 17);
    EXPECT_TRUE(sSeen.currentLocals);
    EXPECT_EQ(sSeen.localsSize, 12 + 4) << "the parameters; the new local set is empty";
    EXPECT_EQ(sSeen.afterPop, 0);
}

} // namespace
