// Method context commands. The event code is the one the running call was
// made for; a method run outside any event has code 0, which no phase
// command matches.
#include "language/commands/MethodContextCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"

#include "language/runtime/MethodExecution.h"
#include "language/runtime/MethodNameTables.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr uint8_t kFormPhaseEvent = 23;

bool OneOf(uint8_t code, std::initializer_list<uint8_t> codes)
{
    for (const uint8_t candidate : codes)
        if (candidate == code)
            return true;
    return false;
}

} // namespace

bool EventMatchesPhase(int16_t command, uint8_t eventCode, bool formPhase)
{
    switch (command) {
    case kCommandInBeforePhase:
        return OneOf(eventCode, {1, 8, 9}) || (eventCode == kFormPhaseEvent && formPhase);
    case kCommandInDuringPhase:
        return OneOf(eventCode, {2, 4, 8, 9, 13, 14, 15, 18, 19, 20, 22, 23, 25, 26});
    case kCommandInAfterPhase:
        return eventCode == 3;
    case kCommandInHeaderPhase:
        return eventCode == 5;
    case kCommandInDetailPhase:
        return eventCode == 6;
    case kCommandInBreakPhase:
        return eventCode == 7;
    case kCommandIsOutsideCall:
        return eventCode == 10;
    case kCommandIsWindowActivated:
        return eventCode == 11;
    case kCommandIsWindowDeactivated:
        return eventCode == 12;
    default:
        return false;
    }
}

void CmdIsPhaseEvent(CommandFrame* frame)
{
    const MethodFrame* call = frame->callFrame != nullptr ? frame->callFrame : CurrentMethodFrame;
    const uint8_t code = call != nullptr ? call->eventCode : uint8_t(0);
    // The form-phase flag belongs to the form layer, which does not reach
    // this library: code 23 counts for the during phase only.
    SetResultBooleanValue(frame, EventMatchesPhase(frame->commandNumber, code, false));
}

void CmdCallFrameEvent(CommandFrame* frame)
{
    const MethodFrame* call = frame->callFrame != nullptr ? frame->callFrame : CurrentMethodFrame;
    SetResultLong(frame, call != nullptr ? call->eventCode : 0);
}

// This client runs every method interpreted: the compiled-code steps
// (the compiled runtime's own name of the method) never apply.
void CmdCurrentMethodName(CommandFrame* frame)
{
    unsigned char name[32] = {};
    const MethodFrame* call = frame->callFrame != nullptr ? frame->callFrame : CurrentMethodFrame;
    if (call != nullptr && call->methodId != 0 && MethodTable != nullptr) {
        const int16_t entry = FindMethodIndexById(MethodTable, MethodTableCount, call->methodId);
        if (entry >= 1 && entry <= MethodTableCount) {
            std::memcpy(name, *MethodTable + (entry - 1) * kMethodEntrySize, sizeof name);
            if (name[0] > 31)
                name[0] = 31;
        }
    }
    SetResultString(frame, name);
}

void RegisterMethodContextCommands()
{
    for (const int16_t command : {kCommandInBeforePhase, kCommandInDuringPhase, kCommandInAfterPhase,
             kCommandInHeaderPhase, kCommandInDetailPhase, kCommandInBreakPhase, kCommandIsOutsideCall,
             kCommandIsWindowActivated, kCommandIsWindowDeactivated})
        RegisterCommand(command, CmdIsPhaseEvent);
    RegisterCommand(kCommandCurrentMethodName, CmdCurrentMethodName);
    RegisterCommand(kCommandCallFrameEvent, CmdCallFrameEvent);
}
