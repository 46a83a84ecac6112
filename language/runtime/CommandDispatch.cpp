// The command dispatcher and the checks made before a handler runs.
#include "language/runtime/CommandDispatch.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LinePlans.h"
#include "language/runtime/MethodExecution.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <vector>

namespace {

void RaiseNotAvailable()
{
    Handle statement = CurrentMethodFrame != nullptr ? CurrentMethodFrame->currentStatement : nullptr;
    (void)ShowRuntimeErrorAlert(kErrCommandNotAvailable, 0, statement, -1, nullptr, 0);   // left in the word
}

NullCommandDispatcher sNullDispatcher;
CommandDispatcher* sDispatcher = &sNullDispatcher;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDispatcherSlotListed = (RegisterDelegateSlot("CommandDispatcher",
    [](const void*) { return sDispatcher != &sNullDispatcher; }, nullptr), true);

void UseDispatcher(CommandDispatcher* dispatcher)
{
    // The functions decoded lines compute belong to the handlers that were
    // dispatched to when they were registered.
    ForgetRealFunctions();
    sDispatcher = dispatcher;
}

} // namespace

void NullCommandDispatcher::Dispatch(int16_t, ValueCell*, MethodFrame*, void* const*, int16_t)
{
    RaiseNotAvailable();
}

void SetCommandDispatcher(CommandDispatcher& dispatcher)
{
    UseDispatcher(&dispatcher);
}

void ResetCommandDispatcher()
{
    UseDispatcher(&sNullDispatcher);
}

void DispatchCommand(int16_t command, ValueCell* result, Handle arguments, int16_t count)
{
    if (count == -1)
        return;   // the caller's mark for no call: nothing runs, nothing is logged
    if (count < 0) {
        RaiseNotAvailable();
        return;
    }
    // Most commands take a few arguments: their addresses stay on the stack.
    constexpr int16_t kOnStack = 16;
    void* onStack[kOnStack];
    std::vector<void*> onHeap;
    void** pointers = onStack;
    if (count > kOnStack) {
        onHeap.assign(size_t(count), nullptr);
        pointers = onHeap.data();
    }
    if (count > 0) {
        if (arguments == nullptr || *arguments == nullptr
            || TbGetHandleSize(arguments) < int32_t(sizeof(void*)) * count) {
            RaiseNotAvailable();
            return;
        }
        // Copied out of the block: a handler may allocate and move it.
        std::memcpy(pointers, *arguments, sizeof(void*) * size_t(count));
    }
    sDispatcher->Dispatch(command, result, CurrentMethodFrame, pointers, count);
}

void DispatchCommandAt(int16_t command, ValueCell* result, void* const* arguments, int16_t count)
{
    if (count == -1)
        return;   // the caller's mark for no call
    if (count < 0 || (count > 0 && arguments == nullptr)) {
        RaiseNotAvailable();
        return;
    }
    sDispatcher->Dispatch(command, result, CurrentMethodFrame, count > 0 ? arguments : nullptr, count);
}
