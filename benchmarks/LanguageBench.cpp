// The language against Lua 5.4 on the same programs, both run in this
// process and timed by the clock on the wall: our methods are tokenized once
// and run through the program's entry (RunMethodOrFormula) with the runtime
// as the program starts it; Lua's programs are compiled once by its C
// library (liblua5.4) in a state of their own and called on each iteration.
// Our methods run as kqclient runs them: in a language process of their own
// under the scheduler, with kqclient's own wiring of the scheduler's hooks,
// the language's process words and the process's call chain, so that every
// line passes the time-slice check, every switch moves the language's words
// and every call stands on the process's chain (a process made per
// iteration: a few microseconds against runs of milliseconds).
// After the timed iterations each side's answer is read back and compared
// (ours from the process variable vAnswer, Lua's from the chunk's result);
// a difference fails the benchmark. Our loops run on local variables, as
// Lua's do.
//
// The jobs:
// - an integer loop of 10,000,000 additions (the sum is compared);
// - an empty loop of 10,000,000 turns (our loop variable ends one past the
//   end, Lua's count of turns is the same number);
// - 1,000,000 calls of a project method that adds one to its argument
//   (against a global Lua function doing the same); the method's code is
//   saved in a structure file of its own and its name in the method table,
//   and each call finds and loads it through the program's own routines
//   (the method table's name index, the code resource read and handed back
//   as kqclient's structure hooks do);
// - an array of 1,000,000 numbers filled element by element (the elements'
//   checksum is compared), with the loop's counter, with a function of it
//   (the remainder by 7), and with a random number per element (Random
//   number against math.random over the same range: the two generators differ, so
//   the count of elements that are whole numbers of the range is compared),
//   and with a project method's result per element (the remainder by 7
//   again, against a global Lua function);
// - texts built one character at a time: a text of this language holds at
//   most 32,767 characters (its length is a 16-bit word), so 32 texts of
//   32,000 characters, 1,024,000 characters appended one by one;
// - the numeric functions (modulo, absolute value, integer and decimal
//   part, truncation and rounding to places) in a loop of 1,000,000, against
//   Lua's arithmetic and math library with rounding written as ours rounds;
// - the string functions (case changes, substring, position, replacement,
//   length and character code) over 32 texts of 31,744 characters, about
//   1 MB through each, against Lua's string library;
// - an array of 1,000,000 numbers from the same generator on both sides (a
//   small linear congruential one, exact in both number kinds, many equal
//   keys) filled element by element and sorted (the sorted array's
//   position-weighted checksum is compared).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "app/kqclient/CallChainWiring.h"
#include "app/kqclient/ProcessGlobalsWiring.h"
#include "framework/core/StringLists.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/util/ValueCell.h"
#include "language/commands/LanguageCommands.h"
#include "language/runtime/CallFrameEvaluation.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageRuntime.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/VariableSets.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"

#include "language/runtime/StructureDefinitions.h"
#include "process/LanguageProcess.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSchedulerHooks.h"
#include "structure/CallChain.h"
#include "structure/MethodCode.h"
#include "structure/OpenStructure.h"
#include "protocol/VStructure.h"

#include "benchmarks/BenchLanguage.h"

namespace {

// The names of the project methods the benchmarks define, for the
// tokenizer (a call tokenizes as a call of a method that exists); calls
// find them in the method table.
std::set<std::string, std::less<>>& ProjectMethods()
{
    static std::set<std::string, std::less<>> methods;
    return methods;
}

std::string_view NameOf(const unsigned char* name)
{
    return std::string_view(reinterpret_cast<const char*>(name + 1), name[0]);
}

// The runtime as the program starts it: the command names and their syntax
// from the program's resource file, and the project methods above.
void StartRuntime()
{
    static const bool started = [] {
        (void)TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);   // the templates fall back to the program's own file
        ForgetStringListCache();
        ForgetLanguageGlobals();
        ForgetCommandNameIndex();
        struct BenchStructure final : OpenStructureCode {
            int16_t CommandCount() override { return 971; }
            // Tables and fields are those of the open structure (none for the
            // language's own benchmarks).
            int16_t TableCount() override
            {
                return OpenStructure() != nullptr ? OpenStructure()->CountTables() : int16_t(0);
            }
        };
        static BenchStructure structure;
        SetCodeStructureDelegate(structure);
        // The open structure's names and the benchmarks' project methods.
        struct Names final : OpenStructureNames {
            bool FindMethod(const unsigned char* name, unsigned char* stored) override
            {
                if (ProjectMethods().count(NameOf(name)) == 0)
                    return false;
                std::memcpy(stored, name, size_t(name[0]) + 1);
                return true;
            }
        };
        static Names names;
        SetTokenizerDelegate(names);
        LanguageRuntimeStartup();
        StartLanguageCommands();
        return true;
    }();
    (void)started;
}

class TextMethod {
public:
    explicit TextMethod(const std::vector<std::string>& lines)
    {
        StartRuntime();
        fCode.Reset(TbNewHandleClear(int32_t(lines.size() * sizeof(Handle))));
        for (size_t i = 0; i < lines.size(); ++i) {
            fLines.push_back(TokenizeTextForTable(nullptr, lines[i].data(), int16_t(lines[i].size())));
            Handle line = fLines.back().Get();
            std::memcpy(*fCode.Get() + i * sizeof(Handle), &line, sizeof line);
        }
        fCount = int16_t(-int32_t(lines.size()));
    }
    // Runs the method; false when it stopped on an error.
    bool Run() const
    {
        LastLanguageError = 0;
        RunMethodOrFormula(fCode.Get(), fCount, 0, nullptr, 1);
        return LastLanguageError == 0;
    }
    Handle Code() const { return fCode.Get(); }
    int16_t Count() const { return fCount; }

private:
    std::vector<OwnedHandle> fLines;
    OwnedHandle fCode;
    int16_t fCount = 0;
};

} // namespace

struct bench::MethodText::Lines {
    explicit Lines(const std::vector<std::string>& lines) : method(lines) {}
    TextMethod method;
};

bench::MethodText::MethodText(const std::vector<std::string>& lines) : fLines(std::make_unique<Lines>(lines)) {}

bench::MethodText::~MethodText() = default;

bool bench::MethodText::Run() const
{
    return fLines->method.Run();
}

namespace {

// A project method by name, for as long as the benchmark runs: its code
// saved in a structure file of its own (the structure file while it
// lives), its name alone in the method table. ok() is false when the file
// or the code could not be made.
class ProjectMethod {
public:
    ProjectMethod(const std::string& name, const std::vector<std::string>& lines) : fName(name)
    {
        StartRuntime();
        // Known before its body is tokenized, so that a call of itself
        // would tokenize as a call.
        ProjectMethods().insert(fName);
        const TextMethod method(lines);
        if (gPseudoResManager == nullptr)
            CreatePseudoResManager();
        char pattern[] = "/tmp/kq-bench-methods-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        fFolder = pattern;
        TbFSSpec spec;
        if (TbNativePathToFSSpec((fFolder + "/Structure").c_str(), &spec) != kTbNoErr)
            return;
        fRef = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("BAS5"));
        if (fRef == 0)
            return;
        fPrevious = PseudoStructureFile();
        PseudoSetStructureFile(PseudoFindResFile(fRef));
        int16_t codeId = 0;
        const Rect header = {};
        if (SaveMethodCode(&codeId, method.Code(), method.Count(), &header) != 0 || codeId == 0)
            return;
        // The method table as the database opening leaves it.
        MethodTable = TbNewHandleClear(kMethodEntrySize);
        if (MethodTable == nullptr)
            return;
        MethodTableCount = 1;
        (*MethodTable)[0] = char(fName.size());
        std::memcpy(*MethodTable + 1, fName.data(), fName.size());
        std::memcpy(*MethodTable + kMethodEntryIdOffset, &codeId, sizeof codeId);
        RebuildMethodNameIndex(true);
        fOk = true;
    }
    ~ProjectMethod()
    {
        RebuildMethodNameIndex(false);
        if (MethodTable != nullptr)
            TbDisposeHandle(MethodTable);
        MethodTable = nullptr;
        MethodTableCount = 0;
        if (fRef != 0) {
            PseudoSetStructureFile(fPrevious);
            PseudoCloseResFile(fRef, /*update=*/false);
        }
        if (!fFolder.empty())
            std::system(("rm -rf '" + fFolder + "'").c_str());
        ProjectMethods().erase(fName);
    }
    ProjectMethod(const ProjectMethod&) = delete;
    ProjectMethod& operator=(const ProjectMethod&) = delete;
    bool ok() const { return fOk; }

private:
    std::string fName;
    std::string fFolder;
    int16_t fRef = 0;
    CPseudoResFile* fPrevious = nullptr;
    bool fOk = false;
};

// A process variable of ours as a number (a text as the sum of its
// character codes); NaN when it is none of these.
double OurNumber(const char* variable)
{
    unsigned char name[32];
    name[0] = uint8_t(std::strlen(variable));
    std::memcpy(name + 1, variable, name[0]);
    ValueCell cell;
    if (!GetVarRefValue(kProcessVariable, name, &cell, 0))
        return std::nan("");
    switch (CellType(&cell)) {
    case kCellReal:
        return CellReal(&cell, kCellValueOffset);
    case kCellLongint:
        return double(CellLong(&cell, kCellValueOffset));
    case kCellText: {
        const int32_t length = CellWord(&cell, kCellTextLengthOffset);
        Handle characters = CellHandle(&cell, kCellTextHandleOffset);
        if (length > 0 && (characters == nullptr || TbGetHandleSize(characters) < length))
            return std::nan("");
        double sum = 0;
        for (int32_t i = 0; i < length; ++i)
            sum += uint8_t((*characters)[i]);
        return sum;
    }
    default:
        return std::nan("");
    }
}

// A Lua state with the standard libraries and a compiled chunk, called once
// per iteration, and a check chunk, called after them; the first result of
// the last call is the answer.
class LuaProgram {
public:
    LuaProgram(const char* chunk, const char* checkChunk) : fState(luaL_newstate())
    {
        luaL_openlibs(fState);
        fLoaded = luaL_loadstring(fState, chunk) == LUA_OK;
        if (fLoaded)
            fChunk = luaL_ref(fState, LUA_REGISTRYINDEX);
        if (fLoaded && checkChunk != nullptr) {
            fLoaded = luaL_loadstring(fState, checkChunk) == LUA_OK;
            if (fLoaded)
                fCheck = luaL_ref(fState, LUA_REGISTRYINDEX);
        }
    }
    ~LuaProgram() { lua_close(fState); }
    LuaProgram(const LuaProgram&) = delete;
    LuaProgram& operator=(const LuaProgram&) = delete;

    // Runs the chunk; false when it did not compile or raised an error.
    bool Run() { return Call(fChunk); }
    // Runs the check chunk, when there is one.
    bool Check() { return fCheck == LUA_NOREF || Call(fCheck); }
    double Answer() const { return fAnswer; }

private:
    bool Call(int chunk)
    {
        if (!fLoaded)
            return false;
        lua_rawgeti(fState, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(fState, 0, 1, 0) != LUA_OK) {
            lua_pop(fState, 1);
            return false;
        }
        fAnswer = lua_tonumber(fState, -1);
        lua_pop(fState, 1);
        return true;
    }

    lua_State* fState;
    bool fLoaded = false;
    int fChunk = LUA_NOREF;
    int fCheck = LUA_NOREF;
    double fAnswer = std::nan("");
};

// The answers of each side, by job, compared when both are in.
struct Answers {
    double ours = std::nan("");
    double peer = std::nan("");
};
std::map<std::string, Answers>& AnswersByJob()
{
    static std::map<std::string, Answers> answers;
    return answers;
}

// Compares the job's two answers once both sides have run; a difference
// fails the side that ran second.
void Compare(benchmark::State& state, const std::string& job)
{
    const Answers& answers = AnswersByJob()[job];
    if (std::isnan(answers.ours) || std::isnan(answers.peer))
        return;
    if (answers.ours != answers.peer) {
        const std::string message = "the answers differ: ours " + std::to_string(answers.ours) + ", Lua "
            + std::to_string(answers.peer);
        state.SkipWithError(message.c_str());
    }
}

// Runs body in a language process of its own under the scheduler, with the
// program's scheduler hooks, as kqclient runs a method: every line passes
// the time-slice check, which reaches the scheduler.
template <typename Body> void RunInLanguageProcess(Body& body)
{
    struct Run {
        Body* body;
        bool done = false;
    } run {&body};
    InitProcessScheduler();
    const unsigned char name[] = "\x09" "Benchmark";
    const auto entry = [](void* argument) {
        auto* self = static_cast<Run*>(argument);
        (*self->body)();
        self->done = true;
    };
    if (NewLanguageProcess(entry, -1, 0x100000, name, false, kInternalProcessKind, &run) != 0) {
        while (!run.done)
            RunSchedulerStep(/*pollEvents=*/false);
    }
    DisposeLanguageContexts();
    DisposeSchedulerTables();
}

// kqclient's wiring of the language into the process layer, for as long
// as it lives: the scheduler's hooks, the language's words moved at every
// switch and the call chain of the running process, all as the program
// registers them.
class KqClientProcessWiring {
public:
    KqClientProcessWiring()
    {
        RegisterSchedulerHooks();
        RegisterLanguageProcessGlobals();
        RegisterCallChainHooks();
    }
    ~KqClientProcessWiring()
    {
        UnregisterCallChainHooks();
        UnregisterLanguageProcessGlobals();
        UnregisterSchedulerHooks();
    }
    KqClientProcessWiring(const KqClientProcessWiring&) = delete;
    KqClientProcessWiring& operator=(const KqClientProcessWiring&) = delete;
};

void Ours(benchmark::State& state, const std::string& job, const std::vector<std::string>& lines,
    const std::vector<std::string>& checkLines)
{
    const TextMethod method(lines);
    std::unique_ptr<TextMethod> check;
    if (!checkLines.empty())
        check = std::make_unique<TextMethod>(checkLines);
    std::optional<KqClientProcessWiring> wiring(std::in_place);
    std::string failure;
    auto timed = [&] {
        if (!method.Run())
            failure = "the method stopped on error " + std::to_string(LastLanguageError);
    };
    for (auto _ : state) {
        RunInLanguageProcess(timed);
        if (!failure.empty())
            break;
    }
    // Once more, untimed, with the check and the answer read in the
    // method's own process (its process variables).
    double answer = std::nan("");
    auto checked = [&] {
        if (!method.Run()) {
            failure = "the method stopped on error " + std::to_string(LastLanguageError);
            return;
        }
        if (check != nullptr && !check->Run()) {
            failure = "the check method stopped on error " + std::to_string(LastLanguageError);
            return;
        }
        answer = OurNumber("vAnswer");
    };
    if (failure.empty())
        RunInLanguageProcess(checked);
    wiring.reset();
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    AnswersByJob()[job].ours = answer;
    state.counters["answer"] = answer;
    Compare(state, job);
}

// Lua's side: the chunk each iteration, then the check chunk once in the
// same state, whose result (else the chunk's) is the answer.
void Peer(benchmark::State& state, const std::string& job, const char* chunk, const char* checkChunk = nullptr)
{
    LuaProgram program(chunk, checkChunk);
    for (auto _ : state) {
        if (!program.Run()) {
            state.SkipWithError("the Lua program did not run");
            return;
        }
    }
    if (!program.Check()) {
        state.SkipWithError("the Lua check did not run");
        return;
    }
    AnswersByJob()[job].peer = program.Answer();
    state.counters["answer"] = program.Answer();
    Compare(state, job);
}

// --- the jobs ---

void BM_LanguageIntegerLoop_Ours(benchmark::State& state)
{
    Ours(state, "IntegerLoop", {"$s:=0", "For($i;1;10000000)", "$s:=$s+$i", "End for", "vAnswer:=$s"}, {});
}

void BM_LanguageIntegerLoop_Peer(benchmark::State& state)
{
    Peer(state, "IntegerLoop", "local s = 0 for i = 1, 10000000 do s = s + i end return s");
}

void BM_LanguageEmptyLoop_Ours(benchmark::State& state)
{
    Ours(state, "EmptyLoop", {"For($e;1;10000000)", "End for", "vAnswer:=$e-1"}, {});
}

void BM_LanguageEmptyLoop_Peer(benchmark::State& state)
{
    Peer(state, "EmptyLoop", "local n = 10000000 for i = 1, n do end return n");
}

void BM_LanguageConditionLoop_Ours(benchmark::State& state)
{
    Ours(state, "ConditionLoop",
        {"$n:=0", "$s:=0", "While($n<1000000)", "$n:=$n+1", "If(($n%3)=0)", "$s:=$s+$n", "End if", "End while",
            "vAnswer:=$s"},
        {});
}

void BM_LanguageConditionLoop_Peer(benchmark::State& state)
{
    Peer(state, "ConditionLoop",
        "local n = 0 local s = 0 while n < 1000000 do n = n + 1 if n % 3 == 0 then s = s + n end end return s");
}

// A While loop with a counter and nothing else in it.
void BM_LanguageWhileCounter_Ours(benchmark::State& state)
{
    Ours(state, "WhileCounter",
        {"$n:=0", "$s:=0", "While($n<1000000)", "$n:=$n+1", "$s:=$s+2", "End while", "vAnswer:=$s"}, {});
}

void BM_LanguageWhileCounter_Peer(benchmark::State& state)
{
    Peer(state, "WhileCounter", "local n = 0 local s = 0 while n < 1000000 do n = n + 1 s = s + 2 end return s");
}

// A Case of with three branches and an Else, chosen by a remainder.
void BM_LanguageCaseOf_Ours(benchmark::State& state)
{
    Ours(state, "CaseOf",
        {"$s:=0", "For($i;1;1000000)", "$m:=$i%4", "Case of", "When($m=0)", "$s:=$s+1", "When($m=1)", "$s:=$s+3",
            "When($m=2)", "$s:=$s+5", "Else", "$s:=$s+7", "End case", "End for", "vAnswer:=$s"},
        {});
}

void BM_LanguageCaseOf_Peer(benchmark::State& state)
{
    Peer(state, "CaseOf",
        "local s = 0 for i = 1, 1000000 do local m = i % 4 if m == 0 then s = s + 1 elseif m == 1 then s = s + 3 "
        "elseif m == 2 then s = s + 5 else s = s + 7 end end return s");
}

// Text built by concatenation in a Repeat loop.
void BM_LanguageRepeatConcatenation_Ours(benchmark::State& state)
{
    Ours(state, "RepeatConcatenation",
        {"$n:=0", "$t:=\"\"", "Repeat", "$n:=$n+1", "$t:=$t+\"ab\"", "Until($n>=16000)", "vAnswer:=$t"},
        {});
}

void BM_LanguageRepeatConcatenation_Peer(benchmark::State& state)
{
    Peer(state, "RepeatConcatenation",
        "local n = 0 local t = \"\" repeat n = n + 1 t = t .. \"ab\" until n >= 16000 T = t",
        "local s = 0 for i = 1, #T do s = s + T:byte(i) end return s");
}

void BM_LanguageMethodCall_Ours(benchmark::State& state)
{
    const ProjectMethod addOne("Add one", {"$0:=$1+1"});
    if (!addOne.ok()) {
        state.SkipWithError("the method's structure file could not be made");
        return;
    }
    Ours(state, "MethodCall", {"$c:=0", "For($i;1;1000000)", "$c:=Add one($c)", "End for", "vAnswer:=$c"}, {});
}

void BM_LanguageMethodCall_Peer(benchmark::State& state)
{
    Peer(state, "MethodCall",
        "function add_one(x) return x + 1 end local c = 0 for i = 1, 1000000 do c = add_one(c) end return c");
}

void BM_LanguageArrayFill_Ours(benchmark::State& state)
{
    Ours(state, "ArrayFill", {"Real array(aFill;1000000)", "For($i;1;1000000)", "aFill{$i}:=$i", "End for"},
        {"$k:=0", "For($i;1;Array size(aFill))", "$k:=$k+aFill{$i}", "End for", "vAnswer:=$k"});
}

void BM_LanguageArrayFill_Peer(benchmark::State& state)
{
    Peer(state, "ArrayFill",
        "local f = {} for i = 1, 1000000 do f[i] = i end F = f",
        "local k = 0 for i = 1, #F do k = k + F[i] end return k");
}

// The same array filled by a function per element: a line outside the
// plain assignments' decoded forms.
void BM_LanguageArrayFillByFunction_Ours(benchmark::State& state)
{
    Ours(state, "ArrayFillByFunction",
        {"Real array(aFill;1000000)", "For($i;1;1000000)", "aFill{$i}:=Modulo($i;7)", "End for"},
        {"$k:=0", "For($i;1;Array size(aFill))", "$k:=$k+aFill{$i}", "End for", "vAnswer:=$k"});
}

void BM_LanguageArrayFillByFunction_Peer(benchmark::State& state)
{
    Peer(state, "ArrayFillByFunction",
        "local f = {} for i = 1, 1000000 do f[i] = i % 7 end F = f",
        "local k = 0 for i = 1, #F do k = k + F[i] end return k");
}

// The same array filled with a random number per element: a command
// without arguments whose result is a Longint, stored into a Real array.
void BM_LanguageArrayFillByRandom_Ours(benchmark::State& state)
{
    Ours(state, "ArrayFillByRandom",
        {"Real array(aFill;1000000)", "For($i;1;1000000)", "aFill{$i}:=Random number", "End for"},
        {"$k:=0", "For($i;1;Array size(aFill))", "$v:=aFill{$i}", "If($v>=0)", "If($v<=32767)",
            "If($v=Integer part($v))", "$k:=$k+1", "End if", "End if", "End if", "End for", "vAnswer:=$k"});
}

void BM_LanguageArrayFillByRandom_Peer(benchmark::State& state)
{
    Peer(state, "ArrayFillByRandom",
        "local f = {} local random = math.random for i = 1, 1000000 do f[i] = random(0, 32767) end F = f",
        "local k = 0 for i = 1, #F do local v = F[i] if v >= 0 and v <= 32767 and v == math.floor(v) then "
        "k = k + 1 end end return k");
}

// The same array filled with a project method's result per element: a
// call line whose target is an element.
void BM_LanguageArrayFillByMethod_Ours(benchmark::State& state)
{
    const ProjectMethod seventh("Seventh", {"$0:=$1%7"});
    if (!seventh.ok()) {
        state.SkipWithError("the method's structure file could not be made");
        return;
    }
    Ours(state, "ArrayFillByMethod",
        {"Real array(aFill;1000000)", "For($i;1;1000000)", "aFill{$i}:=Seventh($i)", "End for"},
        {"$k:=0", "For($i;1;Array size(aFill))", "$k:=$k+aFill{$i}", "End for", "vAnswer:=$k"});
}

void BM_LanguageArrayFillByMethod_Peer(benchmark::State& state)
{
    Peer(state, "ArrayFillByMethod",
        "function seventh(x) return x % 7 end local f = {} for i = 1, 1000000 do f[i] = seventh(i) end F = f",
        "local k = 0 for i = 1, #F do k = k + F[i] end return k");
}

void BM_LanguageTextBuilding_Ours(benchmark::State& state)
{
    Ours(state, "TextBuilding", {"For($r;1;32)", "$t:=\"\"", "For($i;1;32000)", "$t:=$t+\"x\"", "End for", "End for",
            "vAnswer:=$t"},
        {});
}

void BM_LanguageTextBuilding_Peer(benchmark::State& state)
{
    Peer(state, "TextBuilding",
        "local t for r = 1, 32 do t = \"\" for i = 1, 32000 do t = t .. \"x\" end end T = t",
        "local s = 0 for i = 1, #T do s = s + T:byte(i) end return s");
}

void BM_LanguageArraySort_Ours(benchmark::State& state)
{
    Ours(state, "ArraySort",
        {"Real array(aSort;1000000)", "$x:=1", "For($i;1;1000000)", "$x:=($x*75+74)%65537", "aSort{$i}:=$x",
            "End for", "Sort array(aSort)"},
        {"$w:=0", "For($i;1;Array size(aSort))", "$w:=$w+(aSort{$i}*($i%100))", "End for", "vAnswer:=$w"});
}

void BM_LanguageArraySort_Peer(benchmark::State& state)
{
    Peer(state, "ArraySort",
        "local a = {} local x = 1 for i = 1, 1000000 do x = (x * 75 + 74) % 65537 a[i] = x end table.sort(a) A = a",
        "local w = 0 for i = 1, #A do w = w + A[i] * (i % 100) end return w");
}

void BM_LanguageNumericFunctions_Ours(benchmark::State& state)
{
    Ours(state, "NumericFunctions",
        {"$s:=0", "For($i;1;1000000)",
            "$s:=$s+Modulo($i;7)+Absolute value(-$i)+Integer part($i/4)+Truncate($i/8;1)+Round($i/3;2)"
            "+Decimal part($i/4)",
            "End for", "vAnswer:=$s"},
        {});
}

void BM_LanguageNumericFunctions_Peer(benchmark::State& state)
{
    Peer(state, "NumericFunctions",
        "local function round(v, p) local f = 10 ^ p local y = v * f local x = math.abs(y) "
        "local w = math.floor(x) local r = math.floor(x + ((x - w) >= 0.4999999 and 0.51 or 0.5)) "
        "if y < 0 and r ~= 0 then r = -r end return r / f end "
        "local function truncate(v, p) local f = 10 ^ p return math.floor(v * f + 9e-9) / f end "
        "local s = 0 for i = 1, 1000000 do "
        "s = s + i % 7 + math.abs(-i) + math.floor(i / 4) + truncate(i / 8, 1) + round(i / 3, 2) + (i / 4) % 1 "
        "end return s");
}

void BM_LanguageStringFunctions_Ours(benchmark::State& state)
{
    Ours(state, "StringFunctions",
        {"$t:=\"abcdefghijklmnopqrstuvwxyz01234\"", "For($d;1;10)", "$t:=$t+$t", "End for", "$k:=0",
            "For($r;1;32)", "$u:=Uppercase($t)", "$l:=Lowercase($u)", "$s:=Substring($l;$r*100;20000)",
            "$p:=Texts are equal(\"34ab\";$s)", "$w:=Replace text($s;\"a\";\"AA\")",
            "$k:=$k+Text length($w)+$p+Character code($u)", "End for", "vAnswer:=$k"},
        {});
}

void BM_LanguageStringFunctions_Peer(benchmark::State& state)
{
    Peer(state, "StringFunctions",
        "local t = \"abcdefghijklmnopqrstuvwxyz01234\" for d = 1, 10 do t = t .. t end local k = 0 "
        "for r = 1, 32 do local u = string.upper(t) local l = string.lower(u) "
        "local s = string.sub(l, r * 100, r * 100 + 20000 - 1) local p = string.find(s, \"34ab\", 1, true) or 0 "
        "local w = string.gsub(s, \"[aA]\", \"AA\") k = k + #w + p + string.byte(u, 1) end return k");
}

} // namespace

BENCHMARK(BM_LanguageIntegerLoop_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageIntegerLoop_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageEmptyLoop_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageEmptyLoop_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageConditionLoop_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageConditionLoop_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageWhileCounter_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageWhileCounter_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageCaseOf_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageCaseOf_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageRepeatConcatenation_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageRepeatConcatenation_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageMethodCall_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageMethodCall_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageArrayFill_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageArrayFill_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageArrayFillByFunction_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageArrayFillByFunction_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageArrayFillByRandom_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageArrayFillByRandom_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageArrayFillByMethod_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageArrayFillByMethod_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageTextBuilding_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageTextBuilding_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageArraySort_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageArraySort_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageNumericFunctions_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageNumericFunctions_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageStringFunctions_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageStringFunctions_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
