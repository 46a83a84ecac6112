#include "structure/CallChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "structure/CodeDescriptors.h"
#include "structure/SharedServices.h"
#include "structure/tests/DialogContextFake.h"

#include "platform/toolbox/CodeLookupChanges.h"

namespace {

// The process: its current local set (a number standing for a set), its
// chain and the compiled-mode switch.
struct Process {
    intptr_t locals = 1;
    bool titleSet = false;
    bool compiled = false;
    AStack* chain = nullptr;
};
Process sProcess;

void* Locals(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

// The process's answers to the chain: a method context stands for its own
// code id.
class ProcessAnswers final : public NullCallChainDelegate {
public:
    void* CurrentLocals(void* owner) override { return Locals(static_cast<Process*>(owner)->locals); }
    void SetTitleSet(void* owner, bool set) override { static_cast<Process*>(owner)->titleSet = set; }
    bool KnowsMethodContexts() override { return true; }
    int16_t MethodContextCodeId(void* methodContext) override
    {
        return int16_t(reinterpret_cast<intptr_t>(methodContext));
    }
    void ForEachLocal(void* methodContext, void*, void (*visit)(int16_t, int32_t, void*), void* data) override
    {
        if (methodContext != nullptr) {
            visit(1, 0, data);     // a real: 12 bytes
            visit(24, 6, data);    // a declared length of 6: 8 bytes
        }
    }
    AStack* CurrentChain() override { return sProcess.chain; }
    bool CompiledMode() override { return sProcess.compiled; }
};

class CallChainTest : public testing::Test {
protected:
    void SetUp() override
    {
        sProcess = Process{};
        fChain = std::make_unique<AStack>(&sProcess);
        sProcess.chain = fChain.get();
        SetCallChainDelegate(fProcessDelegate);
    }
    void TearDown() override
    {
        ResetCallChainDelegate();
        sProcess.chain = nullptr;
    }

    std::unique_ptr<AStack> fChain;
    ProcessAnswers fProcessDelegate;
};

TEST_F(CallChainTest, LocalsAreFoundByTheKeyOfTheirFrame)
{
    PushProcCall(100, true);
    BindTopCall(reinterpret_cast<void*>(100));
    const int32_t firstKey = fChain->TopKey();
    sProcess.locals = 2;
    PushProcCall(200, true);     // saves set 2 in the first entry
    sProcess.locals = 3;
    BindTopCall(reinterpret_cast<void*>(200));
    const int32_t secondKey = fChain->TopKey();
    ASSERT_NE(firstKey, secondKey);

    EXPECT_EQ(fChain->FindLocalsByKey(firstKey), Locals(2));
    EXPECT_EQ(fChain->FindLocalsByKey(secondKey), Locals(3));
    EXPECT_EQ(fChain->LocalsOfEntry(reinterpret_cast<void*>(200)), Locals(3));
    EXPECT_EQ(fChain->FindLocalsByKey(12345), nullptr);

    AStackEntry frame;
    ASSERT_TRUE(fChain->GetFrame(1, &frame));
    EXPECT_EQ(frame.descriptor->CodeId(), 200) << "the bound context's code id";
    EXPECT_FALSE(fChain->GetFrame(-1, &frame));
    EXPECT_FALSE(fChain->GetFrame(2, &frame));
    EXPECT_EQ(frame.descriptor, nullptr);
    EXPECT_EQ(fChain->LocalsSize(), 2 * (12 + 8));

    // After the pop the first frame is the top again.
    sProcess.locals = 4;
    EXPECT_GT(PopCallChainEntry(), 0);
    EXPECT_EQ(fChain->Count(), 1);
    EXPECT_EQ(fChain->FindLocalsByKey(firstKey), Locals(4));
    UnbindTopCall();
    EXPECT_FALSE(fChain->FindEntry(reinterpret_cast<void*>(100), &frame));
}


// Calls nested deeper than the chain's first storage: each entry keeps what
// its push, bind and the next push gave it while the chain grows, and the
// pops give every frame back in order.
TEST_F(CallChainTest, ADeepChainKeepsEveryFrameAcrossItsGrowth)
{
    constexpr int kDepth = 37;
    std::vector<int32_t> keys;
    for (int i = 1; i <= kDepth; ++i) {
        sProcess.locals = 1000 + i;   // the caller's set, saved in its entry by this push
        ASSERT_GT(PushProcCall(i, true), 0);
        sProcess.locals = i;          // the callee's own set
        BindTopCall(reinterpret_cast<void*>(intptr_t(i)));
        keys.push_back(fChain->TopKey());
    }
    ASSERT_EQ(fChain->Count(), kDepth);
    for (int i = 1; i <= kDepth; ++i) {
        AStackEntry frame;
        ASSERT_TRUE(fChain->GetFrame(i - 1, &frame));
        EXPECT_EQ(frame.methodContext, reinterpret_cast<void*>(intptr_t(i)));
        EXPECT_EQ(frame.descriptor->CodeId(), i);
        EXPECT_EQ(frame.key, keys[size_t(i - 1)]);
        const void* saved = i < kDepth ? Locals(1000 + i + 1) : Locals(kDepth);
        EXPECT_EQ(fChain->FindLocalsByKey(keys[size_t(i - 1)]), saved) << "frame " << i;
    }
    for (int i = kDepth; i >= 1; --i) {
        UnbindTopCall();
        AStackEntry unbound;
        EXPECT_FALSE(fChain->FindEntry(reinterpret_cast<void*>(intptr_t(i)), &unbound));
        EXPECT_GT(PopCallChainEntry(), 0);
        EXPECT_EQ(fChain->Count(), i - 1);
        if (i > 1) {
            AStackEntry frame;
            ASSERT_TRUE(fChain->GetFrame(i - 2, &frame));
            EXPECT_EQ(frame.methodContext, reinterpret_cast<void*>(intptr_t(i - 1))) << "the caller's frame is whole";
        }
    }
}
// A call that nothing looks at while it runs passes the chain: at every
// depth (the entries' storage full or not) the chain is left as the push
// and the pop of its entry leave it: the change counter, each entry's key
// and saved set, the count and the title's keep flag. Compiled code and a
// process without a chain leave everything alone.
TEST_F(CallChainTest, ACallPassingTheChainLeavesWhatItsPushAndPopLeave)
{
    constexpr int kDepth = 40;
    struct Left {
        int32_t counter = 0;
        int32_t count = 0;
        bool keepTitle = false;
        std::vector<int32_t> keys;
        std::vector<void*> locals;
        bool operator==(const Left&) const = default;
    };
    auto leftBy = [](AStack& chain) {
        Left left{chain.ChangeCounter(), chain.Count(), chain.KeepTitle(), {}, {}};
        for (int32_t i = 0; i < chain.Count(); ++i) {
            AStackEntry entry{};
            EXPECT_TRUE(chain.GetFrame(i, &entry));
            left.keys.push_back(entry.key);
            // The top entry's set is the owner's current one.
            left.locals.push_back(i + 1 < chain.Count() ? entry.locals : nullptr);
        }
        return left;
    };
    // The two chains get the same calls; the call at each depth pushes and
    // pops its entry on the first and passes the second.
    for (int depth = 0; depth <= kDepth; ++depth) {
        SCOPED_TRACE(depth);
        AStack pushed(&sProcess);
        AStack passed(&sProcess);
        for (AStack* chain : {&pushed, &passed}) {
            sProcess.chain = chain;
            chain->SetKeepTitle(true);
            for (int i = 1; i <= depth; ++i) {
                sProcess.locals = 100 + i;
                ASSERT_EQ(PushBoundProcCallOnChain(i, reinterpret_cast<void*>(intptr_t(i)), Locals(100 + i)), chain);
            }
        }
        sProcess.chain = &pushed;
        (void)PopBoundProcCall(PushBoundProcCallOnChain(99, reinterpret_cast<void*>(99), Locals(7)));
        sProcess.chain = &passed;
        PassBoundProcCallOnChain(99, reinterpret_cast<void*>(99), Locals(7));
        EXPECT_EQ(leftBy(passed), leftBy(pushed));
        EXPECT_EQ(passed.Count(), depth);
        // The next call's entry is keyed as after the pushed one.
        for (AStack* chain : {&pushed, &passed}) {
            sProcess.chain = chain;
            ASSERT_EQ(PushBoundProcCallOnChain(50, reinterpret_cast<void*>(50), Locals(8)), chain);
        }
        EXPECT_EQ(passed.TopKey(), pushed.TopKey());
        EXPECT_EQ(leftBy(passed), leftBy(pushed));
        sProcess.chain = fChain.get();
    }

    const int32_t counter = fChain->ChangeCounter();
    fChain->SetKeepTitle(true);
    sProcess.compiled = true;
    PassBoundProcCallOnChain(1, reinterpret_cast<void*>(1), Locals(1));
    sProcess.compiled = false;
    sProcess.chain = nullptr;
    PassBoundProcCallOnChain(1, reinterpret_cast<void*>(1), Locals(1));
    sProcess.chain = fChain.get();
    EXPECT_EQ(fChain->ChangeCounter(), counter);
    EXPECT_TRUE(fChain->KeepTitle());
}

// A call whose frame exists before its entry is pushed pushes it bound in
// one step and takes it back in one step: every entry, key and saved set,
// and the change counter, as the push and bind (and the unbind and pop)
// of the same calls leave them, at every depth.
TEST_F(CallChainTest, AnEntryPushedBoundIsTheEntryPushedThenBound)
{
    constexpr int kDepth = 13;
    struct Way {
        std::vector<AStackEntry> entries;   // their descriptors gone with the pops
        std::vector<int16_t> codeIds;
        // Each descriptor as the debugger reads it: its kind, whether it is
        // resolved before it is asked to be, and its name.
        std::vector<std::string> descriptors;
        std::vector<int32_t> pushAnswers, popAnswers;
        std::vector<int32_t> counters;
    };
    // Every third call is pushed in the first dialog state, whose entries
    // carry the dialog's own descriptor.
    static bool sDialog = false;
    static FakeDialogContext sContext([] { return uint8_t(sDialog ? 1 : 0); });
    SetDialogContextDelegate(sContext);
    // The ways: pushed then bound (0), in one step (1), in one step with
    // the locals given and the chain taken back from the push (2).
    auto run = [this](int ways) {
        const bool oneStep = ways != 0;
        Way way;
        AStack chain(&sProcess);
        sProcess.chain = &chain;
        for (int i = 1; i <= kDepth; ++i) {
            sProcess.locals = 500 + i;
            sDialog = i % 3 == 0;
            void* frame = reinterpret_cast<void*>(intptr_t(i));
            if (ways == 2) {
                EXPECT_EQ(PushBoundProcCallOnChain(i, frame, Locals(sProcess.locals)), &chain);
                way.pushAnswers.push_back(chain.TopKey());
            } else if (oneStep) {
                way.pushAnswers.push_back(PushBoundProcCall(i, frame));
            } else {
                way.pushAnswers.push_back(PushProcCall(i, true));
                BindTopCall(frame);
            }
            way.counters.push_back(chain.ChangeCounter());
        }
        sDialog = false;
        for (int i = 0; i < kDepth; ++i) {
            AStackEntry entry{};
            // Some entries are first read by their context, the others by
            // their place; both give the one descriptor the entry keeps.
            if (i % 2 == 1) {
                AStackEntry found{};
                EXPECT_TRUE(chain.FindEntry(reinterpret_cast<void*>(intptr_t(i + 1)), &found));
                EXPECT_TRUE(chain.GetFrame(i, &entry));
                EXPECT_EQ(found.descriptor, entry.descriptor);
            } else {
                EXPECT_TRUE(chain.GetFrame(i, &entry));
            }
            way.entries.push_back(entry);
            auto* procedure = dynamic_cast<AProcDesc*>(entry.descriptor);
            if (procedure == nullptr) {
                ADD_FAILURE() << "entry " << i << " has no method's descriptor";
                continue;
            }
            unsigned char name[256] = {};
            procedure->GetName(name, 255, /*skipHiddenCheck=*/true);
            way.descriptors.push_back(std::to_string(int(procedure->Kind())) + " "
                + (procedure->IsResolved() ? "resolved " : "") + std::string(reinterpret_cast<char*>(name + 1), name[0]));
        }
        for (const AStackEntry& entry : way.entries) {
            way.codeIds.push_back(entry.descriptor->CodeId());
            EXPECT_EQ(entry.descriptor->CodeId(), reinterpret_cast<intptr_t>(entry.methodContext));
            EXPECT_EQ(chain.FindLocalsByKey(entry.key), entry.methodContext == way.entries.back().methodContext
                    ? Locals(sProcess.locals) : entry.locals);
        }
        for (int i = kDepth; i >= 1; --i) {
            if (ways == 2) {
                way.popAnswers.push_back(PopBoundProcCall(&chain));
            } else if (oneStep) {
                way.popAnswers.push_back(UnbindAndPopCallChainEntry());
            } else {
                UnbindTopCall();
                way.popAnswers.push_back(PopCallChainEntry());
            }
            way.counters.push_back(chain.ChangeCounter());
        }
        EXPECT_EQ(chain.Count(), 0);
        sProcess.chain = fChain.get();
        return way;
    };
    const Way twoSteps = run(0);
    for (int ways : {1, 2}) {
        SCOPED_TRACE(ways);
        const Way oneStep = run(ways);
        ASSERT_EQ(oneStep.entries.size(), twoSteps.entries.size());
        for (size_t i = 0; i < oneStep.entries.size(); ++i) {
            EXPECT_EQ(oneStep.entries[i].methodContext, twoSteps.entries[i].methodContext) << i;
            EXPECT_EQ(oneStep.entries[i].key, twoSteps.entries[i].key) << i;
            EXPECT_EQ(oneStep.entries[i].locals, twoSteps.entries[i].locals) << i;
            EXPECT_EQ(oneStep.entries[i].eventContext, twoSteps.entries[i].eventContext) << i;
        }
        EXPECT_EQ(oneStep.codeIds, twoSteps.codeIds);
        EXPECT_EQ(oneStep.descriptors, twoSteps.descriptors);
        EXPECT_EQ(oneStep.pushAnswers, twoSteps.pushAnswers);
        EXPECT_EQ(oneStep.popAnswers, twoSteps.popAnswers);
        EXPECT_EQ(oneStep.counters, twoSteps.counters);
    }

    // Compiled code pushes nothing, and an empty chain has nothing to pop.
    sProcess.compiled = true;
    EXPECT_EQ(PushBoundProcCall(1, reinterpret_cast<void*>(1)), 1);
    EXPECT_EQ(UnbindAndPopCallChainEntry(), 1);
    EXPECT_EQ(PushBoundProcCallOnChain(1, reinterpret_cast<void*>(1), Locals(1)), nullptr);
    EXPECT_EQ(fChain->Count(), 0);
    sProcess.compiled = false;
    EXPECT_EQ(UnbindAndPopCallChainEntry(), -1);
    EXPECT_EQ(PopBoundProcCall(fChain.get()), -1);
    EXPECT_EQ(PopBoundProcCall(nullptr), -1);

    // Entries nobody read go with their chain, made or not.
    {
        AStack chain(&sProcess);
        sProcess.chain = &chain;
        ASSERT_GT(PushBoundProcCall(7, reinterpret_cast<void*>(7)), 0);
        ASSERT_GT(PushBoundProcCall(8, reinterpret_cast<void*>(8)), 0);
        AStackEntry entry{};
        ASSERT_TRUE(chain.GetFrame(0, &entry));
        EXPECT_EQ(entry.descriptor->CodeId(), 7);
        sProcess.chain = fChain.get();
    }
    ResetDialogContextDelegate();
}

TEST_F(CallChainTest, CompiledCodeLeavesTheChainAlone)
{
    sProcess.compiled = true;
    EXPECT_EQ(PushProcCall(1, true), 1);
    EXPECT_EQ(fChain->Count(), 0);
    sProcess.compiled = false;
    PushTriggerCall(nullptr);
    sProcess.compiled = true;
    EXPECT_EQ(PopCallChainEntry(), 1);
    EXPECT_EQ(fChain->Count(), 1);
    sProcess.compiled = false;
    EXPECT_GT(PopCallChainEntry(), 0);
    EXPECT_EQ(PopCallChainEntry(), -1) << "an empty chain";
    EXPECT_EQ(fChain->TopKey(), 0);
}

TEST_F(CallChainTest, TitlesKeepOnlyAgainstTheKeepableReason)
{
    const unsigned char first[] = "\005first";
    const unsigned char second[] = "\006second";
    fChain->SetTitle(kTitleReasonBreakPoint, first);
    EXPECT_TRUE(sProcess.titleSet);
    fChain->SetKeepTitle(true);
    fChain->SetTitle(kTitleReasonKeepable, second);
    unsigned char out[256];
    fChain->GetTitle(out, sizeof out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "first");
    fChain->SetTitle(kTitleReasonCatch, second);
    EXPECT_FALSE(fChain->KeepTitle());
    fChain->GetTitle(out, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "sec") << "cut to the size less one";
}

TEST(CallChainSizes, ValueStorageRoundsUpToFourBytes)
{
    struct Case {
        int16_t type;
        int32_t length;
        int32_t size;
    };
    for (const Case& c : {Case{1, 0, 12}, Case{27, 0, 12}, Case{28, 0, 12}, Case{24, 5, 8}, Case{24, 8, 8},
             Case{9, 0, 4}, Case{0, 99, 4}})
        EXPECT_EQ(ValueCellStorageSize(c.type, c.length), c.size) << c.type << "/" << c.length;
}

// The first dialog state a push asks is kept while the count of lookup
// changes holds, where the dialog context counts its changes: each entry
// is what the state answers when it is pushed, and the state is asked
// again only after the count moved. Where the changes are not counted,
// every push asks.
TEST_F(CallChainTest, TheDialogStateIsAskedAgainOnlyWhenTheCountMoved)
{
    static uint8_t sFlags = 0;
    static int sAsked = 0;
    static FakeDialogContext sContext([] {
        ++sAsked;
        return sFlags;
    });
    struct Step {
        const char* what;
        uint8_t flags;
        bool noteChange;   // the count moves, as a change of the flags moves it
        bool counted;      // the dialog context counts its changes
        bool asks;         // the push asks the state
    };
    const Step steps[] = {
        {"the first push", 0, false, true, true},
        {"nothing moved", 0, false, true, false},
        {"the flags set", 1, true, true, true},
        {"in the dialog, nothing moved", 1, false, true, false},
        {"the flags cleared", 0, true, true, true},
        {"the process switched, the same flags", 0, true, true, true},
        {"changes not counted", 1, false, false, true},
        {"changes not counted, again", 0, false, false, true},
        {"counted again", 1, false, true, true},
    };
    AStack chain(&sProcess);
    sProcess.chain = &chain;
    bool counted = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.counted != counted || sAsked == 0) {
            counted = step.counted;
            sContext.Install(counted);
        }
        sFlags = step.flags;
        if (step.noteChange)
            NoteCodeLookupChange();
        const int asked = sAsked;
        // The frame's code id, as the hooks answer it, is 40.
        ASSERT_EQ(PushBoundProcCallOnChain(40, reinterpret_cast<void*>(40), Locals(1)), &chain);
        EXPECT_EQ(sAsked > asked, step.asks);
        AStackEntry entry{};
        ASSERT_TRUE(chain.GetFrame(chain.Count() - 1, &entry));
        // In the dialog the entry's descriptor is the dialog's own.
        EXPECT_EQ(entry.pendingDialog, (step.flags & 1) != 0);
        EXPECT_EQ(entry.pendingDialog, InFirstDialogState());
        ASSERT_NE(dynamic_cast<AProcDesc*>(entry.descriptor), nullptr);
        EXPECT_EQ(entry.descriptor->CodeId(), 40) << "the code id is the bound frame's";
    }
    while (chain.Count() > 0)
        EXPECT_GT(PopBoundProcCall(&chain), 0);
    sProcess.chain = fChain.get();
    ResetDialogContextDelegate();
}

} // namespace
