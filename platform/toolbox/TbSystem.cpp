// The beep and the two interaction intervals of the toolbox layer.
#include "platform/toolbox/TbSystem.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

// Keeps the beep counter, the beep hook table and the two intervals as variables shared by the
// whole process, reached through the setters and getters below. Nothing here takes a lock. An
// interval of 0 puts its default back, so the getters never return 0. TbGestalt stands apart and
// answers from a fixed table.
int32_t sBeepCount = 0;
TbBeepHooks sBeepHooks;
uint32_t sDoubleClickTicks = kTbDefaultDoubleClickTicks;
uint32_t sCaretTicks = kTbDefaultCaretTicks;

} // namespace

void TbSysBeep(int16_t duration)
{
    ++sBeepCount;
    if (sBeepHooks.beep != nullptr)
        sBeepHooks.beep(duration, sBeepHooks.context);
}

int32_t TbBeepCount()
{
    return sBeepCount;
}

void TbResetBeepCount()
{
    sBeepCount = 0;
}

void TbSetBeepHooks(const TbBeepHooks& hooks)
{
    sBeepHooks = hooks;
}

namespace {
// The lambda reads sBeepHooks when it is called, so it reports the table as it is then, not as it
// was at start-up.
const HookTableRegistration kTbBeepHooksRegistration("TbBeepHooks",
    [] { return AnyHookSet(sBeepHooks.beep); });
} // namespace

uint32_t TbGetDoubleClickTime()
{
    return sDoubleClickTicks;
}

uint32_t TbGetCaretTime()
{
    return sCaretTicks;
}

void TbSetDoubleClickTime(uint32_t ticks)
{
    sDoubleClickTicks = ticks != 0 ? ticks : kTbDefaultDoubleClickTicks;
}

void TbSetCaretTime(uint32_t ticks)
{
    sCaretTicks = ticks != 0 ? ticks : kTbDefaultCaretTicks;
}

int16_t TbGestalt(uint32_t selector, int32_t* response)
{
    constexpr struct {
        uint32_t selector;
        int32_t response;
    } kAnswers[] = {
        {0x73797376u, 0x1040},   // 'sysv'
        {0x646C6C76u, 1},        // 'dllv'
        {0x71647277u, 1},        // 'qdrw'
        {0x766D2020u, 1},        // 'vm  '
    };
    int32_t answer = 0;
    int16_t err = kTbGestaltUndefinedSelector;
    for (const auto& entry : kAnswers) {
        if (entry.selector == selector) {
            answer = entry.response;
            err = 0;
            break;
        }
    }
    // A null response merely asks whether the selector is known.
    if (response != nullptr)
        *response = answer;
    return err;
}
