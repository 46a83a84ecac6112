// The context of a process: what belongs to the running process rather than
// to the program. Every scheduler process has one (in its record), the main
// fiber has its own, and exactly one is current: gCurrentProcessContext.
// A switch makes the next process's context current by moving that pointer
// (and the toolbox's words pointer, gTbProcessWords, for the words of the
// layers below); nothing is copied out and back. The language reads and
// writes its per-process words through ProcessContextWord, so that a name
// such as LastLanguageError stays what the code reads, while the storage
// is the current process's. One thread.
#pragma once

#include "process/ProcessLanguageState.h"
#include "platform/toolbox/TbProcessWords.h"

#include <cstdint>
#include <type_traits>

class taskuser;
struct MethodFrame;

// The method-execution state of code that runs without a language context.
extern ProcessLanguageState gProgramLanguageState;
inline ProcessLanguageState& ProgramLanguageState()
{
    return gProgramLanguageState;
}

// The interpreter's execution words of a process (the language runtime's;
// opaque here, its frame type only named): the current method frame, the stack reserve of a running
// error handler, the nesting of methods run by name and of evaluations, the
// stack position the language measures the main fiber's stack from, and the
// debugger's edit request.
struct InterpreterProcessState {
    MethodFrame* currentFrame = nullptr;
    int32_t stackReserve = 0;
    int16_t methodByNameDepth = 0;
    int16_t evaluationNesting = 0;
    uintptr_t outermostStack = 0;
    int16_t editRequestFlag = 0;
};

// One process's context. The language context and its method-execution
// state, the last language error and the interpreter's words are live here
// (the current context's are the running ones). The toolbox's words are
// live through gTbProcessWords (the main fiber's are the toolbox's own
// gTbThreadWords, so its context leaves `words` unused); the resource file
// is the toolbox's and is copied at a switch. Plain data.
struct ProcessContext {
    taskuser* taskContext = nullptr;   // the language context: variables, call chain, forms' process state
    ProcessLanguageState* processState = &gProgramLanguageState;   // taskContext's, or the program's own
    int16_t resourceFile = -1;
    int16_t languageError = 0;
    TbProcessWords words;
    InterpreterProcessState interpreter;
};

// The running process's context; never null. The main fiber's own context
// is current outside every process.
extern ProcessContext* gCurrentProcessContext;
inline ProcessContext& CurrentProcessContext()
{
    return *gCurrentProcessContext;
}
// The main fiber's own context.
ProcessContext& MainFiberProcessContext();

// A word of the current process's context under a name of its own: reads
// and writes go to the field Access picks in the current context (Access
// has `static T& Of(ProcessContext&)`). Not copyable, so that a saved value
// is always a T (`const int16_t saved = LastLanguageError;`), never a view
// that follows the next switch.
template <typename T, typename Access>
class ProcessContextWord {
public:
    constexpr ProcessContextWord() = default;
    ProcessContextWord(const ProcessContextWord&) = delete;
    ProcessContextWord& operator=(const ProcessContextWord&) = delete;

    [[gnu::always_inline]] static T& Ref() { return Access::Of(*gCurrentProcessContext); }
    [[gnu::always_inline]] operator T() const { return Ref(); }
    const ProcessContextWord& operator=(T value) const
    {
        Ref() = value;
        return *this;
    }
    T operator++() const { return ++Ref(); }
    T operator--() const { return --Ref(); }
    T operator++(int) const { return Ref()++; }
    T operator--(int) const { return Ref()--; }
    const ProcessContextWord& operator+=(T value) const
    {
        Ref() += value;
        return *this;
    }
    const ProcessContextWord& operator-=(T value) const
    {
        Ref() -= value;
        return *this;
    }
    // For a pointer word: the pointee's members.
    T operator->() const
        requires std::is_pointer_v<T>
    {
        return Ref();
    }
};

// The current process's method-execution state under its old name: its
// language context's, or the program's own.
struct CurrentProcessStateAccess {
    static ProcessLanguageState*& Of(ProcessContext& context) { return context.processState; }
};
inline constexpr ProcessContextWord<ProcessLanguageState*, CurrentProcessStateAccess> gCurrentProcessState{};
