#include "plugins/HostProcessStateCalls.h"

#include "process/ProcessScheduler.h"
#include "framework/core/SchedulerHooks.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>

namespace {

struct PluginProcessState {
    std::array<unsigned char, 256> buffers[2] = {};
    uint8_t switchByte = 0;
    int32_t rectangle[4] = {};
    // Nothing here stores a window for the plug-ins: it stays null.
    void* window = nullptr;
    // Bit n for table n. Nothing in this program marks tables in it, so
    // every bit stays clear.
    std::array<uint8_t, 32> tableBits = {};
};

std::map<int16_t, std::unique_ptr<PluginProcessState>> sStates;

void DropEndedProcesses()
{
    for (auto it = sStates.begin(); it != sStates.end();)
        it = IsProcessInUse(it->first) ? std::next(it) : sStates.erase(it);
}

// The calling process's record; null outside a process (error -1).
PluginProcessState* CallerState(HostParamBlock& block)
{
    DropEndedProcesses();
    const int16_t process = SchedulerCurrentProcess();
    if (process <= 0 || !IsProcessInUse(process)) {
        block.error = kHostErrUnknownSelector;
        return nullptr;
    }
    std::unique_ptr<PluginProcessState>& state = sStates[process];
    if (!state)
        state = std::make_unique<PluginProcessState>();
    return state.get();
}

void Buffer(HostParamBlock& block, int index)
{
    block.pointer = nullptr;
    if (PluginProcessState* state = CallerState(block))
        block.pointer = state->buffers[index].data();
}

} // namespace

int32_t CountPluginProcessStates()
{
    DropEndedProcesses();
    return int32_t(sStates.size());
}

void HostFirstBufferCall(HostParamBlock& block)
{
    Buffer(block, 0);
}

void HostSecondBufferCall(HostParamBlock& block)
{
    Buffer(block, 1);
}

void HostProcessSwitchCall(HostParamBlock& block)
{
    if (PluginProcessState* state = CallerState(block))
        state->switchByte = block.param1 == 0 ? 1 : 0;
}

void HostProcessRectangleCall(HostParamBlock& block)
{
    if (PluginProcessState* state = CallerState(block)) {
        state->rectangle[0] = block.param1;
        state->rectangle[1] = block.param2;
        state->rectangle[2] = block.param3;
        state->rectangle[3] = block.param4;
    }
}

void HostProcessWindowCall(HostParamBlock& block)
{
    block.pointer = nullptr;
    if (PluginProcessState* state = CallerState(block))
        block.pointer = state->window;
}

// A table number outside the set's 256 bits is refused (-1).
void HostTableBitCall(HostParamBlock& block)
{
    PluginProcessState* state = CallerState(block);
    if (state == nullptr)
        return;
    if (block.table < 0 || block.table >= 256) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    const bool set = (state->tableBits[size_t(block.table) / 8] >> (block.table % 8)) & 1;
    block.switch1 = set ? 0 : 1;
}

// The setting itself is the host's own choice: 0 here. -1 outside a
// process (no compiled code runs here, and every structure format this
// program opens is at most 14).
void HostSettingHalfWordCall(HostParamBlock& block)
{
    const int16_t process = SchedulerCurrentProcess();
    block.param1 = process > 0 && IsProcessInUse(process) ? 0 : -1;
}
