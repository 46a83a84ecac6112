// Evaluation in a frame of the call chain, and the runtime's answers to the
// call chain.
#include "language/runtime/CallFrameEvaluation.h"

#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ResolvedVariables.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/VariableSets.h"

#include "process/LanguageProcess.h"
#include "structure/CallChain.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <new>


namespace {

// The owner's flags the evaluation clears (or sets) and puts back.
class SavedDebuggerFlags {
public:
    explicit SavedDebuggerFlags(void* owner)
        : fOwner(owner)
        , fChain(CurrentCallChainDelegate())
    {
        fTitleSet = fChain.TitleSet(fOwner);
        fDebuggerFlag = fChain.DebuggerFlag(fOwner);
        ProcessLanguageState* state = CurrentProcessState();
        fHandler = state->errorHandlerInstalled;
        fChain.SetTitleSet(fOwner, false);
        fChain.SetDebuggerFlag(fOwner, false);
        // With a handler installed, errors leave their code and show
        // nothing; the handler's name is cleared, so none runs either.
        state->errorHandlerInstalled = 1;
    }
    ~SavedDebuggerFlags()
    {
        fChain.SetTitleSet(fOwner, fTitleSet);
        fChain.SetDebuggerFlag(fOwner, fDebuggerFlag);
        CurrentProcessState()->errorHandlerInstalled = fHandler;
    }
    SavedDebuggerFlags(const SavedDebuggerFlags&) = delete;
    SavedDebuggerFlags& operator=(const SavedDebuggerFlags&) = delete;

private:
    void* fOwner;
    CallChainDelegate& fChain;
    bool fTitleSet = false;
    bool fDebuggerFlag = false;
    uint8_t fHandler = 0;
};

// Makes a local set current for a scope: a link of its own in front of the
// process's links, under the key of the call that owns the set (so that
// pointers to its locals find it), taken off again at the end. The link
// does not own the set.
class CurrentLocalsOverride {
public:
    explicit CurrentLocalsOverride(VKQVariables* set)
        : fVariables(CurrentProcessVariables())
        , fSavedHead(fVariables->locals)
    {
        fLink.set = set;
        fLink.borrowed = true;
        for (LocalVariablesLink* link = fSavedHead; link != nullptr && set != nullptr; link = link->outer) {
            if (link->set == set) {
                fLink.key = link->key;
                break;
            }
        }
        fLink.outer = fSavedHead;
        fVariables->locals = &fLink;
        MoveVariableSetEpoch();
    }
    ~CurrentLocalsOverride()
    {
        fVariables->locals = fSavedHead;
        MoveVariableSetEpoch();
    }
    CurrentLocalsOverride(const CurrentLocalsOverride&) = delete;
    CurrentLocalsOverride& operator=(const CurrentLocalsOverride&) = delete;

private:
    ProcessVariables* fVariables;
    LocalVariablesLink* fSavedHead;
    LocalVariablesLink fLink;
};

// The error handler's name cleared for a scope.
class ClearedHandlerName {
public:
    ClearedHandlerName()
    {
        unsigned char* name = CurrentProcessState()->errorHandlerName;
        std::memcpy(fSaved, name, sizeof fSaved);
        std::memset(name, 0, sizeof fSaved);
    }
    ~ClearedHandlerName() { std::memcpy(CurrentProcessState()->errorHandlerName, fSaved, sizeof fSaved); }
    ClearedHandlerName(const ClearedHandlerName&) = delete;
    ClearedHandlerName& operator=(const ClearedHandlerName&) = delete;

private:
    unsigned char fSaved[sizeof ProcessLanguageState::errorHandlerName];
};

void EvaluateInFrame(MethodFrame* frame, Handle expression, ValueCell* result, bool top)
{
    // Below the top, calls made by the expression push onto an empty chain
    // of their own, not above the entries of the running calls.
    AStack* own = nullptr;
    AStack* temporary = nullptr;
    bool replaced = false;
    if (!top) {
        AStack* current = CurrentCallChain();
        temporary = new (std::nothrow) AStack(current != nullptr ? current->Owner() : nullptr);
        replaced = temporary != nullptr && ReplaceCurrentCallChain(temporary, &own);
    }
    // The frame keeps the statement it runs; the evaluation notes its own.
    const Handle statement = frame->currentStatement;
    EvaluateFormula(frame->tablePath, frame->recordContext, expression, /*statement=*/0, result, frame->tableNumber,
        frame->eventCode, frame->entryContext, frame->parameterCount, frame->parameterCells, frame);
    frame->currentStatement = statement;
    if (replaced) {
        AStack* ignored = nullptr;
        // Puts the frame's own chain back; the temporary one is deleted below.
        (void)ReplaceCurrentCallChain(own, &ignored);
    }
    delete temporary;
}

void EvaluateWithoutFrame(Handle expression, ValueCell* result)
{
    const int32_t pushed = PushExpressionCall(expression);
    EvaluateFormula(nullptr, nullptr, expression, /*statement=*/0, result, 0, 0, nullptr, -1, nullptr, nullptr);
    if (pushed >= 0)
        // Removes the entry pushed above; the entry itself is not needed.
        (void)PopCallChainEntry();
}

// --- the chain's questions ---

void* RuntimeCurrentLocals(void*, void*)
{
    return CurrentLocalVariables();
}

int16_t RuntimeMethodContextCodeId(void* methodContext, void*)
{
    return methodContext != nullptr ? static_cast<MethodFrame*>(methodContext)->methodId : int16_t(0);
}

// The parameters of a frame and the variables of a saved set, by their
// value type and declared length.
void RuntimeForEachLocal(void* methodContext, void* locals, void (*visit)(int16_t type, int32_t length, void* data),
    void* data, void*)
{
    if (auto* frame = static_cast<MethodFrame*>(methodContext);
        frame != nullptr && frame->parameterCells != nullptr && frame->parameterCount > 0) {
        const int32_t available = TbGetHandleSize(frame->parameterCells) / int32_t(sizeof(ValueCell));
        for (int32_t i = 1; i <= frame->parameterCount && i < available; ++i) {
            const ValueCell* cell = reinterpret_cast<const ValueCell*>(*frame->parameterCells) + i;
            const uint8_t type = CellType(cell);
            visit(type, type == kCellFixedString ? CellWord(cell, kCellFixedCapacityOffset) : 0, data);
        }
    }
    auto* set = static_cast<VKQVariables*>(locals);
    if (set == nullptr)
        return;
    for (int32_t position = 1; position <= set->CountVariables(); ++position) {
        VariableRecord record = set->RecordAt(position);
        if (record == nullptr || *record == nullptr
            || TbGetHandleSize(record) < kVariableValueOffset + kCellFixedStringOffset)
            continue;
        const auto* value = reinterpret_cast<const uint8_t*>(*record) + kVariableValueOffset;
        const uint8_t type = value[kCellTypeOffset];
        int16_t capacity = 0;
        if (type == kCellFixedString)
            std::memcpy(&capacity, value + kCellFixedCapacityOffset, sizeof capacity);
        visit(type, capacity, data);
    }
}

} // namespace

int16_t EvaluateInCallFrame(MethodFrame* frame, Handle expression, ValueCell* result)
{
    ResetCell(result);
    AStack* chain = CurrentCallChain();
    void* owner = chain != nullptr ? chain->Owner() : nullptr;
    SavedDebuggerFlags flags(owner);
    bool top = false;
    if (chain != nullptr && chain->Count() > 0) {
        AStackEntry last;
        top = chain->GetFrame(chain->Count() - 1, &last) && last.methodContext == frame;
    }
    // An error the running code left pending is put back afterwards: the
    // evaluation starts clear and must not change the running method's
    // outcome.
    const int16_t pending = LastLanguageError;
    {
        // The frame's locals: the current set for the top frame, the set
        // saved when the frame called the next one below it; none for a
        // frame that is not on the chain.
        VKQVariables* locals = CurrentLocalVariables();
        if (frame != nullptr)
            locals = chain != nullptr ? static_cast<VKQVariables*>(chain->LocalsOfEntry(frame)) : nullptr;
        CurrentLocalsOverride current(locals);
        ClearedHandlerName handlerName;
        ++EvaluationNestingCount;
        LastLanguageError = 0;
        if (frame != nullptr)
            EvaluateInFrame(frame, expression, result, top);
        else
            EvaluateWithoutFrame(expression, result);
        --EvaluationNestingCount;
    }
    const int16_t error = LastLanguageError;
    LastLanguageError = pending;
    return error;
}

void* RuntimeCallChain::CurrentLocals(void* owner)
{
    return RuntimeCurrentLocals(owner, nullptr);
}

int16_t RuntimeCallChain::MethodContextCodeId(void* methodContext)
{
    return RuntimeMethodContextCodeId(methodContext, nullptr);
}

void RuntimeCallChain::ForEachLocal(void* methodContext, void* locals,
    void (*visit)(int16_t type, int32_t length, void* data), void* data)
{
    RuntimeForEachLocal(methodContext, locals, visit, data, nullptr);
}

bool RuntimeCallChain::CompiledMode()
{
    return CompiledCodeActive();
}

namespace {

// The runtime's own chain made over the processes' level (the last one
// made), null without one.
const RuntimeCallChain* sOwnChain = nullptr;

} // namespace

RuntimeCallChain::RuntimeCallChain(CallChainDelegate& processLevel)
    : fProcessLevel(processLevel)
{
    if (&processLevel == &ProcessCallChain())
        sOwnChain = this;
}

RuntimeCallChain::~RuntimeCallChain()
{
    if (sOwnChain == this)
        sOwnChain = nullptr;
}

bool PassBoundProcCallOnOwnChain(void* locals, bool interpreted, AStack** passedOn)
{
    *passedOn = nullptr;
    // What the delegates would answer: compiled mode is CompiledMode's,
    // the chain the processes' level's (the current language context's).
    if (sOwnChain == nullptr || &CurrentCallChainDelegate() != sOwnChain)
        return false;
    if (!interpreted && CompiledCodeActive())
        return true;
    const taskuser* context = CurrentLanguageContext();
    AStack* const chain = context != nullptr ? context->callChain : nullptr;
    if (!PassBoundProcOnKnownChain(chain, locals))
        return false;
    *passedOn = chain;
    return true;
}

bool PassBoundProcCallOnOwnChain(void* locals, bool interpreted)
{
    AStack* passedOn;
    return PassBoundProcCallOnOwnChain(locals, interpreted, &passedOn);
}
