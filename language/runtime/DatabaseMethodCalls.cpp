#include "language/runtime/DatabaseMethodCalls.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"

#include "db/session/StartupMethods.h"

#include "structure/CallChain.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

bool HasDatabaseMethod(int16_t kind)
{
    return DatabaseMethodId(kind, nullptr) != 0;
}

bool RunDatabaseMethod(int16_t kind, Handle cells, int16_t count, int16_t* error)
{
    *error = 0;
    const int16_t id = DatabaseMethodId(kind, nullptr);
    if (id == 0)
        return false;
    int16_t lineCount = 0;
    Handle code = LoadMethodCode(id, &lineCount);
    if (code == nullptr)
        return false;   // an id without code: the method was deleted
    LastLanguageError = 0;
    // The call chain names the call by its kind; a push that failed (or
    // compiled code, which keeps its own frames) leaves nothing to pop.
    const bool pushed = PushDBProcCall(kind) >= 0 && !CallChainCompiledMode();
    if (pushed)
        NoteCallAwaitingFrame();
    RunMethodOrFormula(code, lineCount, count, cells, id);
    if (ProcessLanguageState* state = CurrentProcessState(); state != nullptr)
        state->callAwaitingFrame = 0;   // an empty method installs no frame
    if (pushed)
        (void)PopCallChainEntry();   // the entry pushed above
    ReleaseMethodCode(id, code, lineCount);
    *error = LastLanguageError == kLanguageAbort ? int16_t(0) : LastLanguageError;
    LastLanguageError = 0;
    return true;
}

int32_t RunDatabaseMethodForLong(int16_t kind, const int32_t* parameter)
{
    if (!HasDatabaseMethod(kind))
        return 0;
    const int16_t count = parameter != nullptr ? int16_t(1) : int16_t(0);
    OwnedHandle cells(TbNewHandleClear((count + 1) * kValueCellSize));
    if (!cells)
        return 0;
    auto* cell = reinterpret_cast<ValueCell*>(*cells.Get());
    SetValueLong(0, &cell[0]);
    if (parameter != nullptr)
        SetValueLong(*parameter, &cell[1]);
    int16_t error = 0;
    if (!RunDatabaseMethod(kind, cells.Get(), count, &error))
        return 0;
    cell = reinterpret_cast<ValueCell*>(*cells.Get());
    const int32_t result = ValueToLong(&cell[0]);
    for (int16_t i = 0; i <= count; ++i)
        ClearValue(&cell[i]);
    return result;
}
