// Fuzz target: the headless frame's input scripts (files a test writes for
// the running program). A script is read whole or refused; what it gives
// must be pieces of input of the kinds the frame delivers, with keys and
// coordinates inside their ranges, the keyboard's layouts known ones (at
// most four) and typed text whole characters of the basic plane. The same
// bytes, taken as the X keyboard map's symbols name, give at most four
// layouts.
#include "fuzz/FuzzSupport.h"

#include "platform/display/DisplayKeyboard.h"
#include "platform/display/HeadlessInputScript.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (KeyboardLanguagesOfSymbols(text).size() > 4)
        std::abort();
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
        if (step.layouts.size() > 4 || (step.layout != 0 && KeyboardLayoutNameOfLanguage(step.layout).empty()))
            std::abort();
        for (const uint16_t language : step.layouts) {
            if (KeyboardLayoutNameOfLanguage(language).empty())
                std::abort();
        }
        if (step.typesText && step.text.empty())
            std::abort();
        for (const char16_t unit : step.text) {
            if (unit >= 0xD800 && unit < 0xE000)
                std::abort();
        }
    }
    return 0;
}
