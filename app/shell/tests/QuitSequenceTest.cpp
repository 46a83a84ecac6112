#include "app/shell/QuitSequence.h"
#include "app/shell/SessionLayers.h"

#include "process/LanguageProcess.h"
#include "process/ProcessControl.h"
#include "process/ShellSession.h"
#include "process/tests/ShellTestSupport.h"
#include "platform/toolbox/TbMemory.h"
#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "structure/StructureWriter.h"
#include "protocol/VTableDef.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QuitSequenceTest_local {

namespace {

std::vector<std::string> sSteps;
uint32_t sQuitStart = 0;
uint32_t sAbortSeenAfter = 0;
bool sRanAfterQuitCall = false;
intptr_t sExitMethodId = 0;

taskuser* OwnContext()
{
    return FindContextOfProcess(CurrentProcessNumber());
}

// The main process: ends once the session asks it to.
void MainBody(void*)
{
    while (!EndMainProcessRequested)
        YieldNow();
    MainProcessEnded = true;
    EndCurrentProcess();
}

// A process that ends when asked to quit.
void PoliteBody(void*)
{
    while (!OwnContext()->quitRequested)
        YieldNow();
    sSteps.push_back("polite ended");
    EndCurrentProcess();
}

// A process in a long loop that never looks at the quit request; time goes
// on while it runs.
void StubbornBody(void*)
{
    for (;;) {
        gTestTicks += 10;
        if (OwnContext()->abortRequested && sAbortSeenAfter == 0)
            sAbortSeenAfter = gTestTicks - sQuitStart;
        YieldNow();
    }
}

// A process that ends when asked to abort, whose first turn after the quit
// was asked takes longer than the whole wait before the force.
void StallingBody(void*)
{
    bool stalled = false;
    for (;;) {
        if (OwnContext()->abortRequested) {
            sAbortSeenAfter = gTestTicks - sQuitStart;
            sSteps.push_back("stalling ended");
            EndCurrentProcess();
            return;
        }
        if (OwnContext()->quitRequested && !stalled) {
            stalled = true;
            gTestTicks += kQuitForceTicks + 10;
        }
        YieldNow();
    }
}

void QuittingBody(void*)
{
    QuitApplication(true);
    sRanAfterQuitCall = true;
    EndCurrentProcess();
}

void ExitMethodBody(void* argument)
{
    sExitMethodId = reinterpret_cast<intptr_t>(argument);
    sSteps.push_back("exit method");
    ExitMethodHandshake = 2;
    EndCurrentProcess();
}

void FailingExitMethodBody(void*)
{
    sSteps.push_back("exit method failed");
    EndCurrentProcess();
}

// Records each step; the start-up methods ran and the exit method is 7
// unless a test says otherwise.
class RecordingLayers final : public NullSessionLayers {
public:
    void PrepareQuit() override { sSteps.push_back("prepare"); }
    void StopCompiledCode(int16_t n) override { sSteps.push_back("stop code " + std::to_string(n)); }
    void CloseDatabase(bool forGood) override
    {
        sSteps.push_back(forGood ? "close database for good" : "close database");
    }
    void UnloadPlugins() override { sSteps.push_back("unload plug-ins"); }
    void CloseStructureFiles() override { sSteps.push_back("close structure"); }
    void ReleaseGlobalServices(bool forGood) override { sSteps.push_back(forGood ? "release for good" : "release"); }
    bool StartupMethodsRan() override { return true; }
    int32_t ExitMethodId() override { return exitMethodId(nullptr); }
    ProcessEntry ExitMethodBody() override { return exitMethodBody; }

    int32_t (*exitMethodId)(void*) = [](void*) -> int32_t { return 7; };
    ProcessEntry exitMethodBody = nullptr;
};

class QuitSequenceTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        ResetSessionFlags();
        sSteps.clear();
        sAbortSeenAfter = 0;
        sRanAfterQuitCall = false;
        sExitMethodId = 0;
        fLayers = RecordingLayers();
        SetSessionLayers(fLayers);
    }
    void TearDown() override
    {
        ResetSessionLayers();
        ResetSessionFlags();
        SchedulerTest::TearDown();
    }

    static int16_t Start(ProcessEntry body, const char* name)
    {
        const std::string pascal = Pascal(name);
        return NewLanguageProcess(body, 1, 0, P(pascal), false, kInternalProcessKind);
    }

    RecordingLayers fLayers;
};

} // namespace

TEST_F(QuitSequenceTest, ProceedFalseOnlyRecordsAQuitForGood)
{
    ReopenRequested = true;
    QuitApplication(false);
    EXPECT_TRUE(QuitRequested);
    EXPECT_TRUE(QuitForGood);
    EXPECT_FALSE(ReopenRequested);
    EXPECT_FALSE(QuitInProgress);
    EXPECT_TRUE(sSteps.empty());
}

TEST_F(QuitSequenceTest, ProcessesThatEndWhenAskedLetTheSessionReopen)
{
    ASSERT_EQ(Start(&MainBody, "Main"), 1);
    ASSERT_EQ(Start(&PoliteBody, "Polite"), 2);
    DatabaseOpen = 1;
    ReopenRequested = true;
    QuitApplication(true);
    EXPECT_EQ(sSteps, (std::vector<std::string>{"prepare", "polite ended", "close database", "unload plug-ins",
                          "close structure", "release"}));
    EXPECT_TRUE(GetBasicContext(1)->ended);
    EXPECT_TRUE(GetBasicContext(2)->ended);
    EXPECT_TRUE(ReopenRequested);
    EXPECT_FALSE(QuitForGood);
    EXPECT_FALSE(QuitInProgress);
    EXPECT_TRUE(MainProcessMayEnd);
    EXPECT_EQ(DatabaseOpen, 0);
    EXPECT_EQ(LiveProcessCount, 0);
    EXPECT_FALSE(AnyInUse());
}

TEST_F(QuitSequenceTest, AProcessThatIgnoresTheQuitIsAbortedThenForced)
{
    ASSERT_EQ(Start(&MainBody, "Main"), 1);
    ASSERT_EQ(Start(&StubbornBody, "Loop"), 2);
    const int16_t process = GetBasicContext(2)->processNumber;
    ReopenRequested = true;
    sQuitStart = gTestTicks;
    QuitApplication(true);
    // Asked to abort once 600 ticks have passed, forced at 780.
    EXPECT_GT(sAbortSeenAfter, kQuitAbortTicks);
    EXPECT_LE(sAbortSeenAfter, kQuitAbortTicks + 20);
    EXPECT_GE(gTestTicks - sQuitStart, kQuitForceTicks);
    EXPECT_TRUE(GetBasicContext(2)->ended);
    EXPECT_FALSE(IsProcessInUse(process)) << "its fiber was released";
    // A session that could not be closed completely is not reopened, and the
    // close steps after the quit loop were skipped.
    EXPECT_TRUE(QuitForGood);
    EXPECT_FALSE(ReopenRequested);
    ASSERT_GE(sSteps.size(), 2u);
    EXPECT_EQ(sSteps[0], "prepare");
    for (size_t i = 1; i < sSteps.size(); ++i)
        EXPECT_EQ(sSteps[i], "stop code 2") << "asked again on each pass; no close step ran";
    RunUntilDone();
}

TEST_F(QuitSequenceTest, AProcessAskedToAbortLateGetsATurnBeforeItIsForced)
{
    ASSERT_EQ(Start(&MainBody, "Main"), 1);
    ASSERT_EQ(Start(&StallingBody, "Stall"), 2);
    DatabaseOpen = 1;
    ReopenRequested = true;
    sQuitStart = gTestTicks;
    QuitApplication(true);
    // Its turn ran past the force time: the pass after it asked it to
    // abort, and it saw that and ended by itself, so the session reopens.
    EXPECT_GT(sAbortSeenAfter, kQuitForceTicks);
    EXPECT_EQ(sSteps, (std::vector<std::string>{"prepare", "stop code 2", "stalling ended", "close database",
                          "unload plug-ins", "close structure", "release"}));
    EXPECT_TRUE(GetBasicContext(2)->ended);
    EXPECT_TRUE(ReopenRequested);
    EXPECT_FALSE(QuitForGood);
}

TEST_F(QuitSequenceTest, AProcessCallingQuitWhileOneRunsEndsAtOnce)
{
    QuitInProgress = true;
    const int16_t context = Start(&QuittingBody, "Q");
    RunUntilDone();
    EXPECT_FALSE(sRanAfterQuitCall);
    if (context != 0) {
        EXPECT_TRUE(GetBasicContext(context)->ended);
    }
    EXPECT_FALSE(AnyInUse());
    QuitInProgress = false;
}

TEST_F(QuitSequenceTest, TheExitMethodRunsInItsOwnProcess)
{
    fLayers.exitMethodBody = &ExitMethodBody;
    DatabaseOpen = 1;
    EndMainProcessRequested = true;
    RunExitMethod();
    EXPECT_EQ(sExitMethodId, 7);
    EXPECT_EQ(sSteps, (std::vector<std::string>{"exit method"}));
    EXPECT_EQ(ExitMethodHandshake, 0);
    EXPECT_FALSE(ExitMethodRunning);
    EXPECT_TRUE(EndMainProcessRequested) << "restored after the method";
    TaskUserBasic* context = GetBasicContext(1);
    ASSERT_NE(context, nullptr);
}

TEST_F(QuitSequenceTest, NoExitMethodProcessWithoutAMethodOrADatabase)
{
    struct Case {
        int32_t (*id)(void*);
        int16_t databaseOpen;
    };
    const Case cases[] = {
        {[](void*) -> int32_t { return 0; }, 1},
        {[](void*) -> int32_t { return -1; }, 1},
        {[](void*) -> int32_t { return 7; }, 0},
    };
    for (const Case& c : cases) {
        fLayers.exitMethodBody = &ExitMethodBody;
        fLayers.exitMethodId = c.id;
        DatabaseOpen = c.databaseOpen;
        RunExitMethod();
        EXPECT_EQ(CountLanguageContexts(), 0);
        EXPECT_TRUE(sSteps.empty());
    }
}

TEST_F(QuitSequenceTest, AnExitMethodThatFailsDoesNotHoldTheQuit)
{
    fLayers.exitMethodBody = &FailingExitMethodBody;
    DatabaseOpen = 1;
    RunExitMethod();
    EXPECT_EQ(sSteps, (std::vector<std::string>{"exit method failed"}));
    EXPECT_FALSE(ExitMethodRunning);
}

TEST_F(QuitSequenceTest, EndingAContextTwiceDoesNothingTheSecondTime)
{
    ASSERT_EQ(Start(&MainBody, "Main"), 1);
    taskuser* context = GetLanguageContext(1);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(EndProcessContext(1), nullptr) << "the previous context: none on the main fiber";
    EXPECT_TRUE(context->ended);
    EXPECT_TRUE(context->alive) << "its process still runs";
    EXPECT_EQ(context->name[0], 0);
    EXPECT_EQ(LiveProcessCount, 0) << "one fewer than the one NewLanguageProcess counted";
    // The context each answers is the current one again: none here.
    (void)EndProcessContext(1);
    // Numbers with no context: only a crash counts.
    (void)EndProcessContext(0);
    // The state it leaves is what the test checks.
    (void)EndProcessContext(99);
    EXPECT_EQ(LiveProcessCount, 0);
    EndMainProcessRequested = true;
    RunUntilDone();
    EXPECT_FALSE(context->alive) << "no longer alive once its process is disposed";
}

namespace {

// A process that looks at its aborted byte at each statement, as the
// interpreter does; time goes on while it runs.
void AttentiveBody(void*)
{
    for (;;) {
        gTestTicks += 10;
        if (OwnContext()->languageState.aborted != 0) {
            sSteps.push_back("stopped at its next statement");
            // As a language process's body ends: its context, then itself.
            (void)EndProcessContext(OwnContext()->contextNumber);   // the previous context is the scheduler's
            EndCurrentProcess();
        }
        YieldNow();
    }
}

} // namespace

TEST_F(QuitSequenceTest, AnAbortedProcessEndsByItselfOrIsEndedByForceAfterTheGraceTime)
{
    struct Case {
        const char* name;
        ProcessEntry body;
        bool delayed;   // waits in a long delay when it is stopped
        bool forced;
    } cases[] = {
        {"stops at its next statement", &AttentiveBody, false, false},
        {"woken from its delay, then stops", &AttentiveBody, true, false},
        {"never reaches a statement", &StubbornBody, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sSteps.clear();
        const int16_t contextNumber = Start(c.body, "Stopped");
        ASSERT_GT(contextNumber, 0);
        taskuser* context = GetLanguageContext(contextNumber);
        ASSERT_NE(context, nullptr);
        const int16_t process = context->processNumber;
        if (c.delayed)
            DelayProcess(process, 1000000);
        const uint32_t start = gTestTicks;
        AbortLanguageProcess(process);
        EXPECT_TRUE(GetBasicContext(contextNumber)->ended);
        EXPECT_FALSE(IsProcessInUse(process)) << "its fiber was released";
        if (c.forced) {
            EXPECT_TRUE(sSteps.empty());
            EXPECT_GE(gTestTicks - start, kAbortGraceTicks);
        } else {
            EXPECT_EQ(sSteps, std::vector<std::string>{"stopped at its next statement"});
            EXPECT_LT(gTestTicks - start, 100u);
        }
        // Stopping it again, or a number no process has, does nothing.
        const uint32_t after = gTestTicks;
        AbortLanguageProcess(process);
        AbortLanguageProcess(99);
        EXPECT_EQ(gTestTicks, after);
    }
    RunUntilDone();
    EXPECT_FALSE(AnyInUse());
}

namespace {

// The definition of a resource of the built structure, by id.
std::unique_ptr<VTableDef> ReadDefinition(const std::vector<StructureResource>& resources, int16_t id)
{
    for (const StructureResource& resource : resources) {
        if (resource.type == kTableDefinitionType && resource.id == id) {
            std::unique_ptr<VTableDef> definition;
            if (VTableDef::Read(resource.data.data(), int32_t(resource.data.size()), &definition) == 0)
                return definition;
        }
    }
    return nullptr;
}

struct SelectionTree {
    std::map<std::pair<Handle, int16_t>, Handle> children;
    std::vector<int16_t> asked;
};

Handle ChildOf(Handle selection, int16_t field, void* context)
{
    auto* tree = static_cast<SelectionTree*>(context);
    tree->asked.push_back(field);
    auto it = tree->children.find({selection, field});
    return it == tree->children.end() ? nullptr : it->second;
}

} // namespace

TEST(SubtableSelections, AreReleasedThroughEveryLevel)
{
    // Table 1: a number, a subtable of (text, subtable of (number)), a text.
    auto field = [](const char* name, uint8_t type) {
        FieldDescription description;
        description.name = name;
        description.type = type;
        return description;
    };
    FieldDescription inner = field("Deep", kFieldSubtable);
    inner.subtableFields = {field("N", kFieldLongInteger)};
    FieldDescription middle = field("Lines", kFieldSubtable);
    middle.subtableFields = {field("T", kFieldAlpha), inner};
    TableDescription orders;
    orders.name = "Orders";
    orders.fields = {field("Id", kFieldLongInteger), middle, field("Note", kFieldAlpha)};
    StructureDescription description;
    description.tables.push_back(orders);
    std::vector<StructureResource> resources;
    std::string error;
    ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
    std::unique_ptr<VTableDef> table = ReadDefinition(resources, 1);
    ASSERT_NE(table, nullptr);
    std::unique_ptr<VTableDef> lines = ReadDefinition(resources, table->SubtableDefId(2));
    ASSERT_NE(lines, nullptr);
    std::unique_ptr<VTableDef> deep = ReadDefinition(resources, lines->SubtableDefId(2));
    ASSERT_NE(deep, nullptr);
    lines->SetSubtable(2, std::move(deep));
    table->SetSubtable(2, std::move(lines));

    // Every handle of the tree is disposed (the leak checker would see one
    // that is not).
    SelectionTree tree;
    Handle top = TbNewHandle(8);
    Handle linesSelection = TbNewHandle(8);
    Handle deepSelection = TbNewHandle(8);
    tree.children[{top, 2}] = linesSelection;
    tree.children[{linesSelection, 2}] = deepSelection;
    ReleaseSubtableSelections(table.get(), top, &ChildOf, &tree);
    EXPECT_EQ(tree.asked, (std::vector<int16_t>{2, 2})) << "only subtable fields are asked";

    // A subtable without a selection of its own, and no selection at all.
    tree = {};
    ReleaseSubtableSelections(table.get(), TbNewHandle(4), &ChildOf, &tree);
    EXPECT_EQ(tree.asked, (std::vector<int16_t>{2}));
    ReleaseSubtableSelections(table.get(), nullptr, &ChildOf, &tree);
    ReleaseSubtableSelections(nullptr, TbNewHandle(4), &ChildOf, &tree);
}

} // namespace QuitSequenceTest_local
