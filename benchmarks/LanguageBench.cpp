// The language against Lua 5.4 on the same programs: an integer loop of
// 10,000,000 additions, and texts built one character at a time. Our
// methods are tokenized once and run through the program's entry
// (RunMethodOrFormula) with the runtime as the program starts it; Lua's
// programs run in the "lua5.4" interpreter, started by the benchmark for
// each iteration (its start, a millisecond or two, is in its figure). Both
// sides are timed by the clock on the wall, since Lua runs in a process of
// its own.
//
// A text of this language holds at most 32,767 characters (its length is a
// 16-bit word), so the text job builds a 32,000-character text 32 times:
// 1,024,000 characters appended one by one, on both sides.
//
// The sort job fills an array of 1,000,000 random numbers from 0 to 32767
// (many equal keys) element by element and sorts it: our real array and
// the array commands against a Lua table and table.sort.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/util/StringLists.h"
#include "framework/util/ValueCell.h"
#include "language/commands/LanguageCommands.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageRuntime.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/VariableSets.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

namespace {

// A method's tokenized lines and the block of their handles.
class TextMethod {
public:
    explicit TextMethod(const std::vector<std::string>& lines)
    {
        // The command names and their syntax come from the program's
        // resource file, as when the program runs.
        static const bool started = [] {
            (void)TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
            ForgetStringListCache();
            ForgetLanguageGlobals();
            ForgetCommandNameIndex();
            CodeStructureHooks structure;
            structure.commandCount = [](void*) -> int16_t { return 971; };
            SetCodeStructureHooks(structure);
            LanguageRuntimeStartup();
            StartLanguageCommands();
            return true;
        }();
        (void)started;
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

private:
    std::vector<OwnedHandle> fLines;
    OwnedHandle fCode;
    int16_t fCount = 0;
};

// Runs a Lua program in a new lua5.4; false when it did not end well.
bool RunLua(const char* program)
{
    std::string command = "lua5.4 -e '";
    command += program;
    command += "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    }
    return pclose(pipe) == 0;
}

void BM_LanguageIntegerLoop_Ours(benchmark::State& state)
{
    const TextMethod method({"$s:=0", "For($i;1;10000000)", "$s:=$s+$i", "End for"});
    for (auto _ : state) {
        if (!method.Run()) {
            state.SkipWithError("the method stopped on an error");
            break;
        }
    }
}

void BM_LanguageIntegerLoop_Peer(benchmark::State& state)
{
    for (auto _ : state) {
        if (!RunLua("local s = 0 for i = 1, 10000000 do s = s + i end")) {
            state.SkipWithError("lua5.4 failed (is it installed?)");
            break;
        }
    }
}

void BM_LanguageTextBuilding_Ours(benchmark::State& state)
{
    const TextMethod method({"For($r;1;32)", "$t:=\"\"", "For($i;1;32000)", "$t:=$t+\"x\"", "End for", "End for"});
    for (auto _ : state) {
        if (!method.Run()) {
            state.SkipWithError("the method stopped on an error");
            break;
        }
    }
}

void BM_LanguageTextBuilding_Peer(benchmark::State& state)
{
    for (auto _ : state) {
        if (!RunLua("for r = 1, 32 do local t = \"\" for i = 1, 32000 do t = t .. \"x\" end end")) {
            state.SkipWithError("lua5.4 failed (is it installed?)");
            break;
        }
    }
}

void BM_LanguageArraySort_Ours(benchmark::State& state)
{
    const TextMethod method({"Real array($a;1000000)", "For($i;1;1000000)", "$a{$i}:=Random number", "End for",
        "Sort array($a)"});
    for (auto _ : state) {
        if (!method.Run()) {
            state.SkipWithError("the method stopped on an error");
            break;
        }
    }
}

void BM_LanguageArraySort_Peer(benchmark::State& state)
{
    for (auto _ : state) {
        if (!RunLua("local t = {} for i = 1, 1000000 do t[i] = math.random(0, 32767) end table.sort(t)")) {
            state.SkipWithError("lua5.4 failed (is it installed?)");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_LanguageIntegerLoop_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageIntegerLoop_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageTextBuilding_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageTextBuilding_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageArraySort_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanguageArraySort_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
