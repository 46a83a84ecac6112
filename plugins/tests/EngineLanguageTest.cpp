// The engine bridge's language side against the real host entry point and
// the real language runtime: variables of every value kind, project methods
// called back with parameters, formulas and expression objects, and a task
// started in a process of its own that runs a method.
#include "plugins/PluginHostEntry.h"
#include "plugins/PluginDialogCalls.h"
#include "framework/ui/VDialKQ.h"
#include "framework/graphics/VPicture.h"
#include "db/engine/EnginePictures.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageRuntime.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/VariableSets.h"

#include "process/tests/ShellTestSupport.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineDelegate.h"
#include "db/engine/VEngineTasks.h"
#include "db/engine/VEngineValues.h"
#include "db/engine/VEngineWrappers.h"
#include "db/engine/VTask.h"
#include "framework/core/StringLists.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VLong.h"
#include "framework/core/VReal.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"
#include "framework/core/VWord.h"
#include "framework/graphics/VPictData.h"
#include "framework/util/ValueCell.h"
#include "language/runtime/PictureValues.h"
#include "language/runtime/VarRef.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "process/ProcessEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace EngineLanguageTest_local {

namespace {

struct TestMethod {
    const char* name;
    std::vector<std::string> lines;
};

// The project methods the tests call, by code id (index + 1).
const TestMethod kMethods[] = {
    { "Double", { "$0:=$1*2" } },
    { "Remember", { "seen:=$1" } },
    { "Join", { "$0:=$1+$2" } },
};

std::map<int16_t, int32_t> sCalls;

int32_t CountingEntry(int16_t selector, HostParamBlock* block)
{
    ++sCalls[selector];
    return CallPluginEntry(selector, block);
}

std::string Text(const VValue* value)
{
    if (value == nullptr)
        return "<null>";
    VText text;
    static_cast<const VValueSingle*>(value)->GetText(text, nullptr, -1);
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i)
        out.push_back(char(text.GetUniChar(i)));
    return out;
}

VStr<255> Str(const char* text)
{
    VStr<255> s;
    s.FromMacCString(text);
    return s;
}

Handle LoadCode(int16_t codeId, int16_t* lineCount, void*)
{
    if (codeId < 1 || codeId > int16_t(std::size(kMethods)))
        return nullptr;
    const TestMethod& method = kMethods[codeId - 1];
    Handle code = TbNewHandleClear(int32_t(method.lines.size() * sizeof(Handle)));
    for (size_t i = 0; i < method.lines.size(); ++i) {
        OwnedHandle line
            = TokenizeTextForTable(nullptr, method.lines[i].data(), int16_t(method.lines[i].size()));
        Handle raw = line.Release();
        std::memcpy(*code + i * sizeof(Handle), &raw, sizeof raw);
    }
    *lineCount = int16_t(-int32_t(method.lines.size()));
    return code;
}

void ReleaseCode(int16_t, Handle lines, int16_t lineCount, void*)
{
    const int32_t count = lineCount < 0 ? -lineCount : lineCount;
    for (int32_t i = 0; i < count; ++i) {
        Handle line;
        std::memcpy(&line, *lines + i * sizeof(Handle), sizeof line);
        if (line != nullptr)
            TbDisposeHandle(line);
    }
    TbDisposeHandle(lines);
}

// The test methods by name.
class TestMethods final : public NullMethodExecutionDelegate {
public:
    bool FindMethod(const unsigned char* name, int16_t* codeId, int16_t* group) override
    {
        *group = 0;
        for (size_t i = 0; i < std::size(kMethods); ++i) {
            if (std::strlen(kMethods[i].name) == name[0]
                && std::memcmp(kMethods[i].name, name + 1, name[0]) == 0) {
                *codeId = int16_t(i + 1);
                return true;
            }
        }
        return false;
    }
};

// The program's vocabulary, the runtime started, the test methods behind
// its hooks and the bridge on the real entry point.
class LanguageBridge {
public:
    LanguageBridge()
    {
        fSavedCurrent = TbCurResFile();
        fResourceFile = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ForgetStringListCache();
        ForgetLanguageGlobals();
        ForgetCommandNameIndex();
        LanguageRuntimeStartup();
        struct TestStructure final : NullCodeStructureDelegate {
            int16_t CommandCount() override { return 971; }
            Handle LoadMethodCode(int16_t codeId, int16_t* lineCount) override
            {
                return LoadCode(codeId, lineCount, nullptr);
            }
            void ReleaseMethodCode(int16_t codeId, Handle lines, int16_t lineCount) override
            {
                ReleaseCode(codeId, lines, lineCount, nullptr);
            }
        };
        static TestStructure structure;
        SetCodeStructureDelegate(structure);
        SetMethodExecutionDelegate(fMethods);
        sCalls.clear();
        fEngine = std::make_unique<VEngine>(&CountingEntry);
        gEngine = fEngine.get();
    }

    ~LanguageBridge()
    {
        fEngine.reset();
        gEngine = nullptr;
        gHostEntryPoint = nullptr;
        ReleaseProcessVariables(CurrentProcessVariables());
        ReleaseInterprocessVariables();
        ResetMethodExecutionDelegate();
        ResetCodeStructureDelegate();
        LanguageRuntimeShutdown();
        LastLanguageError = 0;
        if (fResourceFile != -1)
            TbCloseResFile(fResourceFile);
        if (fSavedCurrent != -1)
            TbUseResFile(fSavedCurrent);
        ForgetStringListCache();
        ForgetLanguageGlobals();
        ForgetCommandNameIndex();
    }

    bool Opened() const { return fResourceFile != -1; }
    VEngine& Engine() { return *fEngine; }

private:
    int16_t fResourceFile = -1;
    int16_t fSavedCurrent = -1;
    std::unique_ptr<VEngine> fEngine;
    TestMethods fMethods;
};

class EngineLanguageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fBridge.Opened()); }

    // The variable's value as the bridge reads it back.
    std::string ReadBack(const char* name)
    {
        std::unique_ptr<VValue> value(fBridge.Engine().GetArrayVariable(Str(name), kVariableKindName));
        return Text(value.get());
    }

    LanguageBridge fBridge;
};

TEST_F(EngineLanguageTest, VariablesTakeAndGiveBackEveryValueKind)
{
    VBoolean yes(true);
    VWord word(-12);
    VLong longint(123456);
    VReal real(2.5);
    VDate date;
    const VDateRecord when = { 3, 7, 2024 };
    date.SetDate(&when);
    VStr<255> string = Str("plain words");
    VArrayLong numbers(3);
    numbers.SetLong(5, 1);
    numbers.SetLong(-6, 2);
    numbers.SetLong(7, 3);
    VArrayString words(2);
    words.FromVString(Str("one"), 1);
    words.FromVString(Str("two"), 2);
    struct Case {
        const char* what;
        const VValue* value;
        int32_t readKind;
    };
    const Case cases[] = {
        { "boolean", &yes, kValueBoolean }, { "word (as a long)", &word, kValueLong },
        { "long", &longint, kValueLong }, { "real", &real, kValueReal }, { "date", &date, kValueDate },
        { "string", &string, kValueString }, { "long array", &numbers, kValueArrayLong },
        { "string array", &words, kValueArrayString },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(fBridge.Engine().SetVariable(*c.value, Str("v"), kVariableKindName, true)) << c.what;
        std::unique_ptr<VValue> back(fBridge.Engine().GetArrayVariable(Str("v"), kVariableKindName));
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(back->GetValueKind(), c.readKind) << c.what;
        if (back->IsArray()) {
            auto* array = static_cast<VArrayValue*>(back.get());
            ASSERT_EQ(array->GetCount(), static_cast<const VArrayValue*>(c.value)->GetCount()) << c.what;
            for (int32_t i = 1; i <= array->GetCount(); ++i) {
                VStr<255> a;
                VStr<255> b;
                array->GetText(a, nullptr, i);
                c.value->GetText(b, nullptr, i);
                EXPECT_EQ(a.CompareText(b, 1), 0) << c.what << " element " << i;
            }
        } else {
            EXPECT_EQ(Text(back.get()), Text(c.value)) << c.what;
        }
    }
}

// A dialog's item list sorts its arrays together through the entry point's
// array sort inside the dialog's variables: by the first, ascending or
// descending, the others following. The dialog here shares the process's
// variables (its layer lies above this library).
class SharedVariablesDialogs final : public PluginDialogDelegate {
public:
    bool ServeDialogCall(int16_t selector, HostParamBlock& block) override
    {
        switch (selector) {
        case 200: block.param1 = kDialog; return true;
        case 258: fBack = block.param2; return true;
        case 259: block.param2 = fBack; return true;
        case 202: return true;
        default: return false;
        }
    }
    bool RunInDialogVariables(int32_t dialog, void (*operation)(HostParamBlock& block),
        HostParamBlock& block) override
    {
        if (dialog != kDialog)
            return false;
        operation(block);
        return true;
    }
    static constexpr int32_t kDialog = 41;

private:
    int32_t fBack = 0;
};

TEST_F(EngineLanguageTest, ADialogsItemListSortsItsArraysByTheFirst)
{
    SharedVariablesDialogs dialogs;
    SetPluginDialogDelegate(dialogs);
    struct Case {
        bool ascending;
        const char* keys;
        const char* names;
    };
    for (const Case c : {Case{true, "1;2;3", "one;two;three"}, Case{false, "3;2;1", "three;two;one"}}) {
        SCOPED_TRACE(c.ascending);
        VArrayLong keys(3);
        keys.SetLong(2, 1);
        keys.SetLong(3, 2);
        keys.SetLong(1, 3);
        VArrayString names(3);
        names.FromVString(Str("two"), 1);
        names.FromVString(Str("three"), 2);
        names.FromVString(Str("one"), 3);
        ASSERT_TRUE(fBridge.Engine().SetVariable(keys, Str("aKeys"), kVariableKindName, true));
        ASSERT_TRUE(fBridge.Engine().SetVariable(names, Str("aNames"), kVariableKindName, true));
        {
            VDialKQ dialog(nullptr, "Sorter");
            dialog.SetItemList(c.ascending, {"aKeys", "aNames"});
        }
        const auto elements = [&](const char* variable) {
            std::unique_ptr<VValue> value(fBridge.Engine().GetArrayVariable(Str(variable), kVariableKindName));
            std::string text;
            auto* array = static_cast<VArrayValue*>(value.get());
            for (int32_t i = 1; array != nullptr && i <= array->GetCount(); ++i) {
                VStr<255> element;
                array->GetText(element, nullptr, i);
                text += i > 1 ? ";" : "";
                for (int32_t k = 1; k <= element.GetLength(); ++k)
                    text.push_back(char(element.GetUniChar(k)));
            }
            return text;
        };
        EXPECT_EQ(elements("aKeys"), c.keys);
        EXPECT_EQ(elements("aNames"), c.names);
    }
    ResetPluginDialogDelegate();
}

// A dialog's variables read whole through the entry point's variable read
// inside the dialog's variables, converted by the engine bridge; a picture
// comes as a picture over a copy of its data, any other value as none.
TEST_F(EngineLanguageTest, ADialogsVariablesAreReadWholeAndItsPictureAsAPicture)
{
    SharedVariablesDialogs dialogs;
    SetPluginDialogDelegate(dialogs);
    SetDialogValueDelegate(VEngine::DialogValues());
    const std::string bytes = "a picture's bytes";
    ASSERT_TRUE(fBridge.Engine().SetVariable(VReal(2.5), Str("vReal"), kVariableKindName, true));
    ASSERT_TRUE(fBridge.Engine().SetVariable(Str("plain words"), Str("vWords"), kVariableKindName, true));
    {
        std::unique_ptr<VValue> picture(NewEnginePicture(bytes.data(), int32_t(bytes.size())));
        ASSERT_TRUE(fBridge.Engine().SetVariable(*picture, Str("vPicture"), kVariableKindName, true));
    }
    {
        VDialKQ dialog(nullptr, "Reader");
        std::unique_ptr<VValue> real(dialog.GetVarValue("vReal"));
        EXPECT_EQ(Text(real.get()), "2.5");
        std::unique_ptr<VValue> words(dialog.GetVarValue("vWords"));
        EXPECT_EQ(Text(words.get()), "plain words");
        std::unique_ptr<VPicture> picture(dialog.GetPictureVar("vPicture"));
        ASSERT_NE(picture, nullptr);
        const auto* data = dynamic_cast<const VPictData*>(picture->GetData());
        ASSERT_NE(data, nullptr);
        Handle handle = data->GetPictHandle();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(std::string(*handle, size_t(data->GetDataSize())), bytes);
        EXPECT_EQ(std::unique_ptr<VPicture>(dialog.GetPictureVar("vWords")), nullptr) << "no picture";
        // A variable that is not there reads as the undefined value.
        std::unique_ptr<VValue> none(dialog.GetVarValue("vNone"));
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->GetValueKind(), kValueEmpty);
    }
    ResetDialogValueDelegate();
    ResetPluginDialogDelegate();
}

TEST_F(EngineLanguageTest, TextsKeepEveryCharacterOrAreRefusedWhole)
{
    VText full;
    full.FromMacCString(std::string(32000, 'k').c_str());
    ASSERT_TRUE(fBridge.Engine().SetVariable(full, Str("t"), kVariableKindName, true));
    EXPECT_EQ(ReadBack("t").size(), 32000u) << "not cut at 31,999";

    VText tooLong;
    tooLong.FromMacCString(std::string(40000, 'z').c_str());
    EXPECT_FALSE(fBridge.Engine().SetVariable(tooLong, Str("t"), kVariableKindName, true))
        << "longer than a language text can hold: refused";
    EXPECT_EQ(ReadBack("t"), std::string(32000, 'k')) << "the variable keeps its value";
}

TEST_F(EngineLanguageTest, ScopesOfVariableNames)
{
    VLong one(1);
    VLong two(2);
    EXPECT_FALSE(fBridge.Engine().SetVariable(one, Str("$local"), kVariableKindName, true));
    EXPECT_EQ(sCalls[kSelSetVariable] + sCalls[kSelSetInterprocessVariable], 0) << "a local name is never sent";
    ASSERT_TRUE(fBridge.Engine().SetVariable(one, Str("<>shared"), kVariableKindName, true));
    ASSERT_TRUE(fBridge.Engine().SetVariable(two, Str("shared"), kVariableKindName, true));
    EXPECT_EQ(sCalls[kSelSetInterprocessVariable], 1);
    EXPECT_EQ(ReadBack("<>shared"), "1");
    EXPECT_EQ(ReadBack("shared"), "2");
    EXPECT_EQ(ReadBack("never set"), "<null>");
}

TEST_F(EngineLanguageTest, CallbacksRunProjectMethodsWithParameters)
{
    VEngineCallback twice(Str("Double"));
    VLong number(21);
    std::unique_ptr<VValue> result(twice.CallForResult({ &number }));
    EXPECT_EQ(Text(result.get()), "42");
    EXPECT_EQ(twice.GetMethodNumber(), 1);
    result.reset(twice.CallForResultWith(&number, nullptr));
    EXPECT_EQ(Text(result.get()), "42");
    EXPECT_EQ(sCalls[kSelFindMethod], 1) << "the number is looked up once";

    VEngineCallback join(Str("Join"));
    VStr<255> left = Str("ab");
    VText right;
    right.FromMacCString(std::string(300, 'c').c_str());
    result.reset(join.CallForResult({ &left, &right }));
    EXPECT_EQ(Text(result.get()), "ab" + std::string(300, 'c')) << "a long text parameter arrives whole";

    VEngineCallback remember(Str("Remember"));
    VStr<255> word = Str("hello");
    EXPECT_TRUE(remember.Call({ &word }));
    EXPECT_EQ(ReadBack("seen"), "hello");

    VEngineCallback unknown(Str("No such method"));
    sCalls.clear();
    EXPECT_EQ(unknown.CallForResult({ &number }), nullptr);
    EXPECT_EQ(sCalls[kSelRunMethod], 0);
}

TEST_F(EngineLanguageTest, FormulasEvaluateThroughExpressionObjects)
{
    VEngineObject sum(Str("1+2"));
    std::unique_ptr<VValue> value(sum.Evaluate(true));
    EXPECT_EQ(Text(value.get()), "3");

    VStr<255> name = Str("rows{3*4}");
    EXPECT_EQ(fBridge.Engine().EvaluateBracedFormula(name, /*remove=*/true), 12);
    EXPECT_EQ(Text(&name), "rows") << "the braced part is taken out";
    VStr<255> plain = Str("rows");
    EXPECT_EQ(fBridge.Engine().EvaluateBracedFormula(plain, true), -1);

    // An expression text evaluated by the host into a new value; one that
    // fails gives none.
    std::unique_ptr<VValue> product(fBridge.Engine().EvaluateExpression(Str("6*7")));
    EXPECT_EQ(Text(product.get()), "42");
    std::unique_ptr<VValue> words(fBridge.Engine().EvaluateExpression(Str("\"ab\"+\"cd\"")));
    EXPECT_EQ(Text(words.get()), "abcd");
    std::unique_ptr<VValue> none(fBridge.Engine().EvaluateExpression(Str("[No such table]Name")));
    EXPECT_EQ(none, nullptr);
    // An expression that gives no value gives a null empty value.
    std::unique_ptr<VValue> nothing(fBridge.Engine().EvaluateExpression(Str(")")));
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->GetValueKind(), kValueEmpty);
    EXPECT_TRUE(nothing->IsNull());

    struct Case {
        const char* formula;
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        { "1=1", "yes;no", "yes" }, { "1=2", "yes;no", "no" }, { "1=1", "on", "on" }, { "1=2", "on", "" },
    };
    for (const Case& c : cases) {
        VEngineObject object(Str(c.formula));
        object.SetDisplayFormat(Str(c.format));
        value.reset(object.Evaluate(true));
        EXPECT_EQ(Text(value.get()), c.shown) << c.formula << " with " << c.format;
    }
}

// --- a task in a process of its own ---

std::string sTaskResult;
int32_t sTaskProcess = 0;
int32_t sStarterProcess = 0;
std::vector<std::string> sOrder;

void TaskBody()
{
    VEngineTaskRunner* runner = VEngineTaskRunner::Current();
    sTaskProcess = gEngine->CurrentProcess();
    VEngineCallback twice(Str("Double"));
    VLong number(50);
    std::unique_ptr<VValue> result(twice.CallForResult({ &number }));
    sTaskResult = Text(result.get());
    sOrder.push_back("task ran");
    if (runner != nullptr)
        runner->Signal();
}

void Starter(void*)
{
    sStarterProcess = gEngine->CurrentProcess();
    VEngineTaskRunner runner(nullptr);
    const int32_t process = gEngine->NewProcess(&TaskBody, Str("Doubler"), 0, false);
    sOrder.push_back(process > 0 ? "started" : "not started");
    runner.WaitSignal();
    sOrder.push_back("signalled");
}

class EngineTaskTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        fBridge = std::make_unique<LanguageBridge>();
        ASSERT_TRUE(fBridge->Opened());
        sTaskResult.clear();
        sOrder.clear();
        sTaskProcess = sStarterProcess = 0;
    }
    void TearDown() override
    {
        fBridge.reset();
        SchedulerTest::TearDown();
    }

    std::unique_ptr<LanguageBridge> fBridge;
};

TEST_F(EngineTaskTest, ATaskRunsAMethodInItsOwnProcessAndSignalsItsStarter)
{
    ASSERT_GT(CreateProcessFiber(&Starter, 1, 0, false), 0);
    RunUntilDone(200);
    // The new process may run before the starter has its number; the
    // starter goes on only once the task has signalled, either way.
    ASSERT_EQ(sOrder.size(), 3u);
    EXPECT_EQ(sOrder.back(), "signalled");
    EXPECT_NE(std::find(sOrder.begin(), sOrder.end(), "started"), sOrder.end());
    EXPECT_EQ(sTaskResult, "100");
    EXPECT_NE(sTaskProcess, 0);
    EXPECT_NE(sTaskProcess, sStarterProcess) << "the task has a process of its own";
    EXPECT_EQ(VEngineTaskRunner::Current(), nullptr);
    EXPECT_FALSE(AnyInUse());
}

// --- pictures across the bridge ---

std::vector<uint8_t> PictureBytes(const VValue* value)
{
    const auto* picture = dynamic_cast<const VPictData*>(value);
    if (picture == nullptr || picture->GetPictHandle() == nullptr)
        return {};
    Handle h = picture->GetPictHandle();
    return std::vector<uint8_t>(*h, *h + TbGetHandleSize(h));
}

// A language variable's picture block: the picture and its trailer.
std::vector<uint8_t> LanguagePicture(const char* name)
{
    unsigned char pascal[256];
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    ValueCell cell;
    ResetCell(&cell);
    if (!GetVarRefValue(kProcessVariableKind, pascal, &cell, 0) || CellType(&cell) != kCellPicture)
        return {};
    Handle h = CellHandle(&cell, kCellDataHandleOffset);
    if (h == nullptr)
        return {};
    return std::vector<uint8_t>(*h, *h + TbGetHandleSize(h));
}

TEST_F(EngineLanguageTest, PicturesCrossToTheLanguageAndBackByteExact)
{
    // A picture's header words and opcodes, and one of odd length.
    const std::vector<uint8_t> pictures[] = {
        {0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x20, 0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0xFF},
        {0x01, 0x02, 0x03},
    };
    for (const std::vector<uint8_t>& bytes : pictures) {
        VPictData picture(bytes.data(), int32_t(bytes.size()));
        ASSERT_TRUE(fBridge.Engine().SetVariable(picture, Str("vPicture"), kVariableKindName, true));
        std::vector<uint8_t> kept = bytes;
        kept.insert(kept.end(), kPictureTrailerSize, 0);
        EXPECT_EQ(LanguagePicture("vPicture"), kept) << "the language keeps the picture and a cleared trailer";
        std::unique_ptr<VValue> back(fBridge.Engine().GetArrayVariable(Str("vPicture"), kVariableKindName));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetValueKind(), kValuePicture);
        EXPECT_EQ(PictureBytes(back.get()), bytes) << "back on the engine side, byte for byte";
    }
    // An empty picture clears the variable's picture.
    VPictData empty;
    ASSERT_TRUE(fBridge.Engine().SetVariable(empty, Str("vPicture"), kVariableKindName, true));
    std::unique_ptr<VValue> back(fBridge.Engine().GetArrayVariable(Str("vPicture"), kVariableKindName));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetValueKind(), kValuePicture);
    EXPECT_TRUE(PictureBytes(back.get()).empty());
    // A value that is no picture gives no picture data.
    VLong number(5);
    Handle none = EnginePictureData(number);
    EXPECT_EQ(none, nullptr);
}

// --- tasks in processes of their own ---

std::vector<std::string> sTaskLog;
int32_t sTasksDeleted = 0;

// A task that records its operations and the process each runs in.
class LoggingTask : public VTask {
public:
    LoggingTask(const char* name, int32_t steps, bool deleteWhenDone, bool deleteItself)
        : VTask(nullptr, name, 0, false), fSteps(steps), fDeleteItself(deleteItself)
    {
        SetDeleteWhenDone(deleteWhenDone);
    }
    ~LoggingTask() override { ++sTasksDeleted; }

    void Body() override
    {
        fProcess = gEngine->CurrentProcess();
        Log("start");
    }
    bool Hook20() override
    {
        Log("step");
        return --fSteps > 0;
    }
    void AtEnd() override
    {
        Log("finish");
        if (fDeleteItself)
            delete this;
    }

    int32_t fProcess = 0;

private:
    void Log(const char* what)
    {
        char name[64];
        GetName().ToCString(name, sizeof name, kCharSetAnsi);
        sTaskLog.push_back(std::string(name) + " " + what);
    }

    int32_t fSteps;
    bool fDeleteItself;
};

LoggingTask* sFirstTask = nullptr;
LoggingTask* sSecondTask = nullptr;
int32_t sStarter = 0;

void StartTwoTasks(void*)
{
    sStarter = gEngine->CurrentProcess();
    sTaskLog.push_back(sFirstTask->Run() ? "first running" : "first not running");
    sTaskLog.push_back(sSecondTask->Run() ? "second running" : "second not running");
}

class VTaskSchedulerTest : public EngineTaskTest {
protected:
    void SetUp() override
    {
        EngineTaskTest::SetUp();
        sTaskLog.clear();
        sTasksDeleted = 0;
        sStarter = 0;
    }
};

TEST_F(VTaskSchedulerTest, TasksStartOneAfterTheOtherAndStepUntilDone)
{
    LoggingTask first("A", 3, false, false);
    LoggingTask second("B", 1, false, false);
    sFirstTask = &first;
    sSecondTask = &second;
    ASSERT_GT(CreateProcessFiber(&StartTwoTasks, 1, 0, false), 0);
    RunUntilDone(400);
    // Each Run returns once its task has run its start operation.
    auto at = [](const std::string& entry) {
        return std::find(sTaskLog.begin(), sTaskLog.end(), entry) - sTaskLog.begin();
    };
    ASSERT_LT(size_t(at("first running")), sTaskLog.size());
    EXPECT_LT(at("A start"), at("first running"));
    EXPECT_LT(at("first running"), at("B start")) << "the second waits for the first's start";
    EXPECT_LT(at("B start"), at("second running"));
    EXPECT_EQ(std::count(sTaskLog.begin(), sTaskLog.end(), "A step"), 3);
    EXPECT_EQ(std::count(sTaskLog.begin(), sTaskLog.end(), "B step"), 1);
    EXPECT_LT(at("A step"), at("A finish"));
    EXPECT_LT(size_t(at("B finish")), sTaskLog.size());
    EXPECT_NE(first.fProcess, sStarter);
    EXPECT_NE(second.fProcess, sStarter);
    EXPECT_NE(first.fProcess, second.fProcess);
    EXPECT_EQ(first.GetProcess(), 0) << "cleared when the process ends";
    EXPECT_EQ(second.GetProcess(), 0);
    EXPECT_EQ(VEngineTaskRunner::Current(), nullptr);
    EXPECT_EQ(sTasksDeleted, 0);
    EXPECT_FALSE(AnyInUse());
}

TEST_F(VTaskSchedulerTest, TasksThatAskToBeDeletedAreDeletedOnce)
{
    // Deleted by the loop; deleted by its own finish operation (with and
    // without asking the loop to delete it too).
    sFirstTask = new LoggingTask("C", 1, true, false);
    sSecondTask = new LoggingTask("D", 1, true, true);
    ASSERT_GT(CreateProcessFiber(&StartTwoTasks, 1, 0, false), 0);
    RunUntilDone(400);
    EXPECT_EQ(sTasksDeleted, 2);
    sFirstTask = new LoggingTask("E", 1, false, true);
    sSecondTask = new LoggingTask("F", 2, true, false);
    ASSERT_GT(CreateProcessFiber(&StartTwoTasks, 1, 0, false), 0);
    RunUntilDone(400);
    EXPECT_EQ(sTasksDeleted, 4);
    EXPECT_EQ(std::count(sTaskLog.begin(), sTaskLog.end(), "F step"), 2);
    EXPECT_FALSE(AnyInUse());
}

// A floating window's task runs the event loop: the null events of its
// process's event wait idle it until the window layer asks it to end.
int32_t sNullEvents = 0;

VTask* sFloater = nullptr;

void StartFloater(void*)
{
    sStarter = gEngine->CurrentProcess();
    sTaskLog.push_back(sFloater->Run() ? "floater running" : "floater not running");
}

class Floater : public VFloaterTask {
public:
    explicit Floater(VObject* owner) : VFloaterTask(owner) {}
    void Body() override { sTaskLog.push_back("floater start"); }
    void AtEnd() override { sTaskLog.push_back("floater finish"); }
};

TEST_F(VTaskSchedulerTest, AFloaterTaskRunsTheEventLoopUntilItIsAskedToEnd)
{
    sNullEvents = 0;
    class QuittingDelegate final : public NullVEngineDelegate {
    public:
        void TaskEvent(VTask* task, const TbEventRecord& event) override
        {
            if (event.what == kTbNullEvent && ++sNullEvents == 3)
                task->Quit();
        }
    } events;
    SetVEngineDelegate(events);
    VObject owner;
    Floater floater(&owner);
    sFloater = &floater;
    ASSERT_GT(CreateProcessFiber(&StartFloater, 1, 0, false), 0);
    // The floater's loop waits for each event in its process's own event
    // wait: the test hands it a null event at each round of steps, until it
    // has ended (at most 400 rounds).
    for (int32_t round = 0; round < 400 && AnyInUse(); ++round) {
        if (floater.GetProcess() != 0) {
            TbEventRecord idle{};
            idle.what = kTbNullEvent;
            (void)DeliverProcessEvent(idle, int16_t(floater.GetProcess()));   // a process gone takes none
        }
        RunUntilDone(10);
    }
    ResetVEngineDelegate();
    const std::vector<std::string> expected = {"floater start", "floater running", "floater finish"};
    EXPECT_EQ(sTaskLog, expected);
    EXPECT_EQ(sNullEvents, 3);
    EXPECT_EQ(floater.GetState(), kTaskStateQuit);
    EXPECT_EQ(floater.GetProcess(), 0);
    EXPECT_FALSE(AnyInUse());
}

} // namespace

} // namespace EngineLanguageTest_local
