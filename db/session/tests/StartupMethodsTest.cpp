// A start-up method run while the call chain has no room for its entry:
// the entries of its callers stay where they were.
#include "db/session/StartupMethods.h"

#include "structure/CallChain.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

TEST(StartupMethodsTest, APushThatFailedPopsNoCallersEntry)
{
    AStack chain(nullptr);
    CallChainDelegate& saved = CurrentCallChainDelegate();
    class OneChain final : public NullCallChainDelegate {
    public:
        explicit OneChain(AStack* chain) : fChain(chain) {}
        AStack* CurrentChain() override { return fChain; }

    private:
        AStack* fChain;
    } hooks(&chain);
    SetCallChainDelegate(hooks);
    // Ten callers fill the chain's entries, which grow ten at a time.
    for (int32_t i = 0; i < 10; ++i)
        ASSERT_GE(PushProcCall(100 + i, /*byCodeId=*/true), 0);
    const unsigned char name[] = "\x04Test";
    TbSetHeapLimit(TbHeapUsed());
    (void)RunStartupMethod(7, name);   // no structure: nothing runs
    TbSetHeapLimit(0);
    EXPECT_EQ(chain.Count(), 10) << "the callers' entries stay";
    // With room, the method's own entry comes and goes.
    (void)RunStartupMethod(7, name);
    EXPECT_EQ(chain.Count(), 10);
    SetCallChainDelegate(saved);
}
