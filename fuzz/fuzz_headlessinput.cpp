// Fuzz target: the headless frame's input scripts (files a test writes for
// the running program). A script is read whole or refused; what it gives
// must be pieces of input of the kinds the frame delivers, with keys and
// coordinates inside their ranges.
#include "fuzz/FuzzSupport.h"

#include "platform/display/HeadlessInputScript.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<HeadlessScriptStep> inputs;
    if (!ParseHeadlessInputScript(text, &inputs))
        return 0;
    for (const HeadlessScriptStep& step : inputs) {
        const DisplayInput& input = step.input;
        if (step.screenshot.find('\n') != std::string::npos)
            std::abort();
        if (input.h < -32767 || input.h > 32767 || input.v < -32767 || input.v > 32767)
            std::abort();
        if (input.kind == DisplayInputKind::kKey && (input.virtualKey == 0 || input.virtualKey > 255))
            std::abort();
    }
    return 0;
}
