// The painting layer's start-up: the window layer's look table, the registry list,
// the screen resolution and the blending library's binding.
#include "framework/graphics/PaintingLayer.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/core/VListOf.h"
#include "framework/graphics/GraphicsWindowLayer.h"
#include "framework/util/LookTable.h"
#include "platform/native/NativeDisplayMetrics.h"

#include <gtest/gtest.h>

namespace {

// Checks start-up and offscreen drawing through replaceable hooks. The start-up tests install a
// layer or a library path, run InitPaintingLayer and read back what it bound. The drawing tests
// install worlds that write to a shared log, then compare that log with the state the Begin,
// Refresh and End calls leave. The hooks are process-wide, so both fixtures reset them after a
// test.
int gLookTableCalls = 0;

// Counts the look tables built.
struct CountingLayer final : NullGraphicsWindowLayer {
    void CreateLookTable() override { ++gLookTableCalls; }
};
CountingLayer gCountingLayer;

class PaintingLayerTest : public ::testing::Test {
protected:
    // The counter is a global shared by the tests, so it starts from zero for each one.
    void SetUp() override { gLookTableCalls = 0; }
    void TearDown() override
    {
        ReleaseLooks();
        ResetGraphicsWindowLayer();
        SetBlendLibraryPath(nullptr);
        NativeSetDisplayMetrics(nullptr);
    }
};

} // namespace

TEST_F(PaintingLayerTest, BuildsTheLookTableListAndResolution)
{
    SetGraphicsWindowLayer(gCountingLayer);
    NativeDisplayMetrics metrics = kHeadlessDisplayMetrics;
    // The two axes get different values, so a mix-up of X and Y would fail the test.
    metrics.logPixelsX = 120;
    metrics.logPixelsY = 144;
    ASSERT_TRUE(NativeSetDisplayMetrics(&metrics));
    InitPaintingLayer();
    EXPECT_EQ(gLookTableCalls, 1);
    ASSERT_NE(RegistryList(), nullptr);
    EXPECT_EQ(RegistryList()->GetCount(), 0);
    EXPECT_EQ(ScreenLogPixelsX(), 120);
    EXPECT_EQ(ScreenLogPixelsY(), 144);
}

TEST_F(PaintingLayerTest, WithoutHooksOrLibraryEverythingStaysNull)
{
    InitPaintingLayer();
    EXPECT_EQ(PainterTransparentBltRoutine(), nullptr);
    EXPECT_EQ(PainterAlphaBlendRoutine(), nullptr);
    EXPECT_EQ(LookLibrary().module, nullptr);
    ASSERT_NE(RegistryList(), nullptr);
}

TEST_F(PaintingLayerTest, ALibraryWithoutTheRoutinesIsHeldButBindsNothing)
{
    // libm loads as a real library but exports no blending routines, which separates a failed
    // lookup from a failed load.
    SetBlendLibraryPath("/lib/x86_64-linux-gnu/libm.so.6");
    InitPaintingLayer();
    if (LookLibrary().module == nullptr)
        GTEST_SKIP() << "no libm at the expected path";
    EXPECT_EQ(PainterTransparentBltRoutine(), nullptr);
    EXPECT_EQ(PainterAlphaBlendRoutine(), nullptr);
    // A second start-up releases the first binding before making its own.
    InitPaintingLayer();
    EXPECT_NE(LookLibrary().module, nullptr);
    ReleaseLooks();
    EXPECT_EQ(LookLibrary().module, nullptr);
}

// --- port-level offscreen drawing ---

namespace {

// One record serves as the call log, as the switchboard for the fakes (process, setting, fail) and
// as the context of the scheduler hook.
struct WorldLog {
    int32_t process = 1;
    int16_t setting = 0;
    int32_t made = 0;
    int32_t disposed = 0;
    int32_t copies = 0;
    int32_t sets = 0;
    bool fail = false;
    GrafPtr copiedTo = nullptr;
    Rect copiedRect = {};
};

// The worlds the drawing makes, logged; no window area.
struct LoggedWorlds final : NullOffscreenWorlds {
    WorldLog* log = nullptr;
    void* NewWorld(const Rect&) override
    {
        // A refused world is not counted, so made holds successes alone.
        if (log->fail)
            return nullptr;
        ++log->made;
        // The handle is a made-up non-null number, 0x1001 for the first world; the fakes do not
        // dereference it.
        return reinterpret_cast<void*>(intptr_t(0x1000 + log->made));
    }
    void SetWorld(void*) override { ++log->sets; }
    void CopyToPort(void*, GrafPtr port, const Rect& rect) override
    {
        ++log->copies;
        log->copiedTo = port;
        log->copiedRect = rect;
    }
    void DisposeWorld(void*) override { ++log->disposed; }
    int16_t ModeSetting() override { return log->setting; }
};
int16_t Process(void* context)
{
    // The hook's context is the log, so a test switches process by assigning fLog.process.
    return static_cast<int16_t>(static_cast<WorldLog*>(context)->process);
}

class OffscreenDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fWorlds.log = &fLog;
        SetOffscreenWorlds(fWorlds);
        SchedulerHooks scheduler;
        scheduler.currentProcess = Process;
        scheduler.context = &fLog;
        SetSchedulerHooks(scheduler);
        // Drawing changes the current port, so the one found here is put back in TearDown.
        fSavedPort = TbGetPort();
    }
    void TearDown() override
    {
        // The drawing state is reset while the logging worlds are still installed and fLog is
        // alive; the hooks go afterwards.
        ResetOffscreenDrawing();
        ResetOffscreenWorlds();
        SetSchedulerHooks({});
        TbSetPort(fSavedPort);
    }

    WorldLog fLog;
    LoggedWorlds fWorlds;
    GrafPtr fSavedPort = nullptr;
    TbPortRecord fPortA = {};
    TbPortRecord fPortB = {};
    Rect fRect = {0, 0, 20, 30};
};

} // namespace

TEST_F(OffscreenDrawingTest, NestedDrawingCopiesOnceAtTheOutermostEnd)
{
    BeginOffscreenDrawing(fRect, &fPortA);
    BeginOffscreenDrawing(fRect, &fPortA);
    EXPECT_EQ(GetOffscreenDrawingState().nesting, 2);
    EXPECT_EQ(GetOffscreenDrawingState().active, 2);
    // The inner Begin joins the world already open instead of making a second one.
    EXPECT_EQ(fLog.made, 1);
    EndOffscreenDrawing();
    EXPECT_EQ(fLog.copies, 0);
    EndOffscreenDrawing();
    EXPECT_EQ(fLog.copies, 1);
    EXPECT_EQ(fLog.copiedTo, &fPortA);
    EXPECT_EQ(fLog.disposed, 1);
    EXPECT_EQ(TbGetPort(), &fPortA);
    EXPECT_EQ(GetOffscreenDrawingState().owner, 0);
    EXPECT_EQ(GetOffscreenDrawingState().world, nullptr);
}

TEST_F(OffscreenDrawingTest, KeepModesReuseTheWorld)
{
    // With setting -4 the world outlives End: three rounds copy three times but share one world.
    fLog.setting = -4;
    for (int i = 0; i < 3; ++i) {
        BeginOffscreenDrawing(fRect, &fPortA);
        EndOffscreenDrawing();
    }
    EXPECT_EQ(fLog.made, 1);
    EXPECT_EQ(fLog.copies, 3);
    EXPECT_EQ(fLog.disposed, 0);
    fLog.setting = -5;      // -4 stays
    BeginOffscreenDrawing(fRect, &fPortA);
    EXPECT_EQ(GetOffscreenDrawingState().mode, -4);
    EndOffscreenDrawing();
    fLog.setting = 0;       // leaving -4 disposes of the kept world
    BeginOffscreenDrawing(fRect, &fPortA);
    EXPECT_EQ(fLog.disposed, 1);
    // The old world went when the mode changed and a second was made. Under setting 0 the next End
    // disposes of that one too, which brings disposed to 2.
    EXPECT_EQ(fLog.made, 2);
    EndOffscreenDrawing();
    EXPECT_EQ(fLog.disposed, 2);
}

TEST_F(OffscreenDrawingTest, ModeOffOnlyCounts)
{
    // With -3 the pair of calls still balances the nesting, but no world is made and nothing is
    // copied.
    fLog.setting = -3;
    BeginOffscreenDrawing(fRect, &fPortA);
    EndOffscreenDrawing();
    EXPECT_EQ(fLog.made, 0);
    EXPECT_EQ(fLog.copies, 0);
    EXPECT_EQ(GetOffscreenDrawingState().nesting, 0);
}

TEST_F(OffscreenDrawingTest, OtherProcessesAndFailuresLeaveNoTrace)
{
    BeginOffscreenDrawing(fRect, &fPortA);
    // Process 1 owns the drawing, so the Begin, End and Refresh made as process 2 change neither
    // the nesting nor the copy count.
    fLog.process = 2;
    BeginOffscreenDrawing(fRect, &fPortB);
    EndOffscreenDrawing();
    RefreshOffscreenDrawing(fRect, &fPortB);
    EXPECT_EQ(GetOffscreenDrawingState().nesting, 1);
    EXPECT_EQ(fLog.copies, 0);
    fLog.process = 1;
    // A refresh by the owner copies to the port it is given and leaves the drawing open. With the
    // copy at End this makes two.
    RefreshOffscreenDrawing(fRect, &fPortB);
    EXPECT_EQ(fLog.copiedTo, &fPortB);
    EndOffscreenDrawing();
    EXPECT_EQ(fLog.copies, 2);

    fLog.fail = true;
    BeginOffscreenDrawing(fRect, &fPortA);
    // A Begin that gets no world undoes its nesting and ownership, so the End below finds nothing
    // to copy and the count stays at 2.
    EXPECT_EQ(GetOffscreenDrawingState().nesting, 0);
    EXPECT_EQ(GetOffscreenDrawingState().owner, 0);
    EndOffscreenDrawing();
    EXPECT_EQ(fLog.copies, 2);
}

TEST_F(OffscreenDrawingTest, UnsetHooksBufferNothing)
{
    ResetOffscreenWorlds();
    BeginOffscreenPortDrawing(fRect);
    BeginOffscreenWindowDrawing();
    EXPECT_EQ(GetOffscreenDrawingState().nesting, 0);
    // These two calls have no open drawing to work on; they must simply return.
    EndOffscreenDrawing();
    CopyOffscreenToPort();
}
