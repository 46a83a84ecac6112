// The context list and the creation of language processes.
#include "process/LanguageProcess.h"

#include "process/ProcessStackPool.h"
#include "process/ShellSession.h"

#include "structure/CallChain.h"

#include "framework/core/HandleHelpers.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Makes the context current in the running process's context, with its
// state.
void PointAtContext(taskuser* context)
{
    ProcessContext& current = CurrentProcessContext();
    current.taskContext = context;
    current.processState = context != nullptr ? &context->languageState : &ProgramLanguageState();
}

std::vector<std::unique_ptr<TaskUserBasic>> sContexts;
uint32_t sCreationCounter = 0;

constexpr size_t kMaxNameLength = 30;

void CopyName(unsigned char* destination, const unsigned char* name, size_t limit)
{
    size_t length = name != nullptr ? name[0] : 0;
    if (length > limit)
        length = limit;
    destination[0] = static_cast<unsigned char>(length);
    if (length > 0)
        std::memcpy(destination + 1, name + 1, length);
}

// Runs the body of a new language process: the process announces that it
// runs, then does its work.
void LanguageProcessBody(void* argument)
{
    auto* context = static_cast<taskuser*>(argument);
    // The process's own context is current in it from its first statement,
    // whichever process asked for it.
    SetCurrentLanguageContext(context);
    context->processNumber = CurrentProcessNumber();
    context->waitingForStart = false;
    if (context->body != nullptr)
        context->body(context->bodyArgument);
}

} // namespace

taskuser::~taskuser()
{
    if (variables != nullptr && releaseVariables != nullptr)
        releaseVariables(variables);
    delete callChain;
}

void TaskUserBasic::CopyBasicFrom(const TaskUserBasic& source)
{
    ended = source.ended;
    alive = source.alive;
    processNumber = source.processNumber;
    contextNumber = source.contextNumber;
    std::memcpy(name, source.name, sizeof name);
    waitingForStart = source.waitingForStart;
    startFailed = source.startFailed;
    requestInProgress = source.requestInProgress;
    spare = source.spare;
    spareWord = source.spareWord;
    abortRequested = source.abortRequested;
    spare2 = source.spare2;
}

namespace {

// The bytes a new process must find free besides its stack.
constexpr int32_t kProcessMemoryProbe = 100000;
constexpr int32_t kProcessStackProbeExtra = 10000;

// Whether a process with the stack fits: a block of 100,000 bytes and a
// stack of the pool 10,000 bytes larger than asked. Display contexts never
// run out here (drawing goes to the program's own buffers).
bool HasMemoryForProcess(int32_t stackSize)
{
    if (stackSize > INT32_MAX - kProcessStackProbeExtra)
        return false;
    Handle probe = TbNewHandle(kProcessMemoryProbe);
    if (probe == nullptr)
        return false;
    void* stack = AllocProcessStack(stackSize + kProcessStackProbeExtra);
    if (stack != nullptr)
        (void)ReleaseProcessStack(stack);   // the pool keeps it for the next check
    TbDisposeHandle(probe);
    return stack != nullptr;
}

} // namespace

int16_t NewLanguageProcess(ProcessEntry body, int32_t timeSlice, int32_t stackSize, const unsigned char* name,
    bool keepResourceFile, int32_t kind, void* argument)
{
    taskuser* creator = CurrentProcessNumber() != 0 ? CurrentLanguageContext() : nullptr;
    if (creator != nullptr)
        creator->creating = true;
    ++CallInBlockCount;

    const bool stackGiven = stackSize >= 0;
    const bool noWait = timeSlice < 0;
    if (timeSlice < 0)
        timeSlice = -timeSlice;
    if (stackSize < 0)
        stackSize = -stackSize;
    stackSize &= ~3;

    taskuser* const saved = CurrentLanguageContext();
    auto finish = [&](int16_t result) {
        PointAtContext(saved);
        --CallInBlockCount;
        if (creator != nullptr)
            creator->creating = false;
        return result;
    };

    // A slot whose context ended and is no longer alive, else a new one.
    size_t slot = sContexts.size();
    for (size_t i = 0; i < sContexts.size(); ++i) {
        if (sContexts[i] == nullptr || (sContexts[i]->ended && !sContexts[i]->alive)) {
            slot = i;
            break;
        }
    }
    const bool grown = slot == sContexts.size();
    if (grown && sContexts.size() >= 32767) {
        LastToolboxError = kErrNoMemoryForProcess;
        return finish(0);
    }
    auto* context = new (std::nothrow) taskuser;
    if (context != nullptr) {
        context->callChain = new (std::nothrow) AStack(context);
        if (context->callChain == nullptr) {
            delete context;
            context = nullptr;
        }
    }
    if (context == nullptr) {
        LastToolboxError = kErrNoMemoryForProcess;
        return finish(0);
    }
    if (grown)
        sContexts.emplace_back(context);
    else
        sContexts[slot].reset(context);
    const auto contextNumber = static_cast<int16_t>(slot + 1);

    context->alive = true;
    if (!HasMemoryForProcess(stackSize)) {
        // The slot gives the context back: a grown list shrinks again, a
        // reused slot keeps an ended context for the next creation.
        if (grown) {
            sContexts.pop_back();
        } else {
            context->alive = false;
            context->ended = true;
        }
        LastToolboxError = kErrNoMemoryForProcess;
        return finish(0);
    }
    context->contextNumber = contextNumber;
    CopyName(context->name, name, kMaxNameLength);
    context->creationSerial = ++sCreationCounter;
    context->processKind = kind;
    context->menusIdle = true;
    context->stackGiven = stackGiven;
    context->body = body;
    context->bodyArgument = argument;
    for (int i = 0; i < 256; ++i)
        context->characterTable[i] = static_cast<uint8_t>(i);
    if (kind == kWebProcessKind && creator != nullptr) {
        std::memcpy(context->webContext, creator->webContext, sizeof context->webContext);
        context->webContextFlag = creator->webContextFlag;
    }
    context->waitingForStart = !noWait;

    if (body == nullptr) {
        context->processNumber = CurrentProcessNumber();
        return finish(contextNumber);
    }

    PointAtContext(context);
    // Counted before it runs: a process can end before the creation returns.
    ++LiveProcessCount;
    const int16_t n = CreateProcessFiber(&LanguageProcessBody, timeSlice, stackSize, keepResourceFile, context);
    if (n <= 0) {
        --LiveProcessCount;
        // The slot keeps an ended context that the next creation reuses.
        context->alive = false;
        context->ended = true;
        context->waitingForStart = false;
        LastToolboxError = kErrNoMemoryForProcess;
        return finish(0);
    }
    if (GetLanguageContext(contextNumber) == context && context->alive && !context->ended) {
        context->processNumber = n;
        if (!noWait) {
            // Each pass yields, and a process that ends clears the wait.
            while (context->waitingForStart && !context->ended && GetLanguageContext(contextNumber) == context)
                YieldNow();
            if (GetLanguageContext(contextNumber) == context && !context->ended && context->startFailed) {
                context->processNumber = 0;
                return finish(0);
            }
        }
    }
    return finish(contextNumber);
}

int32_t GetDefaultStackSize(int16_t stackClass)
{
    Handle resource = TbGetResource(kStackSizeResourceType, stackClass);
    if (resource == nullptr || *resource == nullptr || TbGetHandleSize(resource) < 4)
        return kDefaultProcessStack;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
    // Resources hold their numbers big-endian.
    return static_cast<int32_t>((uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8)
        | bytes[3]);
}

void SetProcessKind(int16_t contextNumber, int32_t kind)
{
    taskuser* context = GetLanguageContext(contextNumber);
    if (context != nullptr && !context->ended)
        context->processKind = kind;
}

TaskUserBasic* MakeBasicContext(const TaskUserBasic* context)
{
    TaskUserBasic* basic = nullptr;
    if (context == nullptr) {
        basic = new (std::nothrow) taskuser;
    } else {
        basic = new (std::nothrow) TaskUserBasic;
        if (basic != nullptr)
            basic->CopyBasicFrom(*context);
    }
    if (basic != nullptr)
        basic->ended = true;
    return basic;
}

void ReplaceContextWithBasic(int16_t slot)
{
    if (slot < 1 || slot > CountLanguageContexts())
        return;
    std::unique_ptr<TaskUserBasic>& entry = sContexts[static_cast<size_t>(slot - 1)];
    TaskUserBasic* basic = MakeBasicContext(entry.get());
    if (basic == nullptr)
        return;
    if (entry.get() == CurrentLanguageContext())
        PointAtContext(nullptr);
    entry.reset(basic);
}

// --- the context list ---

bool TakeOutsideCall()
{
    taskuser* context = CurrentLanguageContext();
    if (context == nullptr || !context->outsideCallPending)
        return false;
    context->outsideCallPending = false;
    return true;
}

int16_t CountLanguageContexts()
{
    return static_cast<int16_t>(sContexts.size());
}

taskuser* GetLanguageContext(int16_t contextNumber)
{
    TaskUserBasic* basic = GetBasicContext(contextNumber);
    return dynamic_cast<taskuser*>(basic);
}

TaskUserBasic* GetBasicContext(int16_t contextNumber)
{
    if (contextNumber < 1 || contextNumber > CountLanguageContexts())
        return nullptr;
    return sContexts[static_cast<size_t>(contextNumber - 1)].get();
}

taskuser* FindContextOfProcess(int16_t n)
{
    for (int16_t i = 1; i <= CountLanguageContexts(); ++i) {
        taskuser* context = GetLanguageContext(i);
        if (context != nullptr && context->processNumber == n)
            return context;
    }
    return nullptr;
}

void DisposeLanguageContexts()
{
    PointAtContext(nullptr);
    sContexts.clear();
}

void SetCurrentLanguageContext(taskuser* context)
{
    PointAtContext(context);
}

void NoteProcessDisposed(int16_t n)
{
    for (int16_t i = 1; i <= CountLanguageContexts(); ++i) {
        taskuser* context = GetLanguageContext(i);
        // A context whose teardown ran while its process still ran is
        // already ended; it stops being alive now.
        if (context != nullptr && context->processNumber == n && context->alive) {
            // A context not torn down yet stops counting as live here.
            if (!context->ended && LiveProcessCount > 0)
                --LiveProcessCount;
            context->ended = true;
            context->alive = false;
            context->waitingForStart = false;
        }
    }
}

// --- the call chain's questions ---

namespace {

taskuser* OwnerContext(void* owner)
{
    return static_cast<taskuser*>(owner);
}

} // namespace

CallChainDelegate& ProcessCallChain()
{
    class Processes final : public NullCallChainDelegate {
    public:
        AStack* CurrentChain() override
        {
            taskuser* context = CurrentLanguageContext();
            return context != nullptr ? context->callChain : nullptr;
        }
        bool SetCurrentChain(AStack* chain) override
        {
            if (taskuser* context = CurrentLanguageContext(); context != nullptr)
                context->callChain = chain;
            return true;
        }
        int32_t EventContextWord(void* owner) override
        {
            return owner != nullptr ? OwnerContext(owner)->eventContext : 0;
        }
        bool TitleSet(void* owner) override { return owner != nullptr && OwnerContext(owner)->titleSet; }
        void SetTitleSet(void* owner, bool set) override
        {
            if (owner != nullptr)
                OwnerContext(owner)->titleSet = set;
        }
        bool DebuggerFlag(void* owner) override { return owner != nullptr && OwnerContext(owner)->debuggerFlag; }
        void SetDebuggerFlag(void* owner, bool set) override
        {
            if (owner != nullptr)
                OwnerContext(owner)->debuggerFlag = set;
        }
    };
    static Processes processes;
    return processes;
}
