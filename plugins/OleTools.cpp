/*
 * Serves start, stop, area events and commands through a single entry point that switches on the
 * selector. The state is one globals record, reached through the caller's data word or, failing
 * that, the static record here. Start resets that record and stores its address in the data word,
 * so later calls find the same area count. Area events adjust the count or write an answer into
 * the event record; other selectors go to the command handler while the usable flag is 0.
 */
#include "plugins/OleTools.h"

#include <cstring>

namespace {

constexpr const char* kNotUsableText = "Ole initialisation failed. Windows 95 or Windows NT 3.5.1 is mandatory.";

// Area event codes the package answers besides the ignored ones.
constexpr int16_t kEventIdle = 0;
constexpr int16_t kEventDraw = 6;
constexpr int16_t kEventInit = 16;
constexpr int16_t kEventDeinit = 17;
constexpr int16_t kEventOptions = 20;
constexpr int16_t kEventActivated = 21;
constexpr int16_t kEventDeactivated = 22;
constexpr int16_t kEventResized = 25;
constexpr int16_t kEventPlaceholder = 26;
constexpr int16_t kEventPaste = 33;
constexpr int16_t kEventClear = 34;
constexpr int16_t kEventPageActivated = 70;
constexpr int32_t kAnswerOffset = 2;

OleToolsGlobals sGlobals;

// The answer starts at byte 2, right behind the 16-bit code, where a 32-bit store could be
// misaligned; hence the byte copy.
void Answer(uint8_t* event, int32_t value)
{
    std::memcpy(event + kAnswerOffset, &value, sizeof value);
}

void AreaEvent(OleAreaEventParameters* area, OleToolsGlobals* globals)
{
    if (area == nullptr || area->event == nullptr)
        return;
    int16_t code = 0;
    std::memcpy(&code, area->event, sizeof code);
    switch (code) {
    case kEventInit:
        ++globals->areaCount;
        return;
    // An end event without a matching start leaves the count at 0 instead of making it negative.
    case kEventDeinit:
        if (globals->areaCount > 0)
            --globals->areaCount;
        return;
    case kEventOptions:
        Answer(area->event, kOleAnswerTakesFocus);
        return;
    case kEventPlaceholder:
        Answer(area->event, kOleAnswerPlaceholder);
        return;
    // Without OLE there is no object: nothing to load, store, paste or
    // clear, and the field that would hold one is left as it is.
    case kEventIdle:
    // These return without calling Answer, so the answer word keeps what the caller put there,
    // unlike unknown codes, which get the ignored answer.
    case kEventDraw:
    case kEventActivated:
    case kEventDeactivated:
    case kEventResized:
    case kEventPaste:
    case kEventClear:
    case kEventPageActivated:
        return;
    default:
        Answer(area->event, kOleAnswerIgnored);
        return;
    }
}

void Command(int32_t selector, PluginCommandParameters* call)
{
    if (call == nullptr)
        return;
    switch (selector) {
    case kOleCommandInsertFile:
        if (call->result != nullptr) {
            const int32_t answer = kOleErrNotUsable;
            std::memcpy(call->result, &answer, sizeof answer);
        }
        return;
    // Sizes go to arguments 1 and 2, counted from 0, as 16-bit zeros. With a count of 2 only
    // argument 1 is written, and null entries are skipped.
    case kOleCommandObjectSize:
        // No object can be run: 0 by 0.
        for (int32_t i = 1; i <= 2 && i < call->count; ++i) {
            if (call->arguments != nullptr && call->arguments[i] != nullptr) {
                const int16_t zero = 0;
                std::memcpy(call->arguments[i], &zero, sizeof zero);
            }
        }
        return;
    default:
        return;   // insert object, clear and verbs do nothing
    }
}

} // namespace

void OleToolsEntry(int32_t selector, void* parameters, void** dataWord)
{
    // A null data word, or one still holding null, falls back to the static record.
    OleToolsGlobals* globals = dataWord != nullptr && *dataWord != nullptr ? static_cast<OleToolsGlobals*>(*dataWord)
                                                                           : &sGlobals;
    switch (selector) {
    case kOleSelectorStart:
        *globals = OleToolsGlobals{};   // OLE is not usable here
        if (dataWord != nullptr)
            *dataWord = globals;
        return;
    case kOleSelectorStop:
        *globals = OleToolsGlobals{};
        return;
    case kOleSelectorAreaEvent:
        AreaEvent(static_cast<OleAreaEventParameters*>(parameters), globals);
        return;
    default:
        if (globals->usable == 0)
            Command(selector, static_cast<PluginCommandParameters*>(parameters));
        return;
    }
}

void* StartOleTools()
{
    // Filled in beforehand, so the start call resets the static record and hands back the same
    // address.
    void* globals = &sGlobals;
    OleToolsEntry(kOleSelectorStart, nullptr, &globals);
    return globals;
}

const char* OleNotUsableText()
{
    return kNotUsableText;
}
