// Fuzz target: an input form run by typed input. The first byte is the
// count of input bytes at the end; the bytes between are a stored form
// description, which goes into an input context (refused when it does not
// hold), which starts and takes the input: a byte below 0xE0 is a key's
// character, 0xE0 to 0xE7 an arrow, Home or End with Shift, 0xE8 to 0xEF
// a key with the command key (the edit menu's keys and the word moves),
// 0xF0 to 0xF7 Shift+Tab, 0xF8 to 0xFF a click at a point the byte chooses
// (with Shift for an odd byte). The entry is then accepted and closed.
#include "fuzz/FuzzSupport.h"

#include "forms/runtime/InputContext.h"

#include "forms/appearance/VI_Manager.h"

#include "structure/FormLoader.h"
#include "structure/FormObjects.h"

#include "framework/core/VSystem.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

#include <memory>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static std::unique_ptr<VSystem> system;
    if (gSystem == nullptr) {
        system = std::make_unique<VSystem>("C");
        gSystem = system.get();
    }
    if (LookManager() == nullptr)
        CreateLookManager(VI_LookSettingsSource{});
    if (size < 1 || size > (1u << 20))
        return 0;
    const size_t keys = data[0];
    if (keys + 1 > size)
        return 0;
    const uint8_t* description = data + 1;
    const size_t descriptionSize = size - 1 - keys;
    const uint8_t* input = data + 1 + descriptionSize;
    FormObject* form = nullptr;
    if (ReadFormDescription(description, int32_t(descriptionSize), &form) != 0)
        return 0;
    saisierec entry(int16_t(1), /*newRecord=*/true, /*modificationAllowed=*/(keys & 1) == 0);
    if (!entry.TakeFormRecord(form, 1))
        return 0;
    entry.SetAreaWidth(400);
    entry.SetAreaHeight(300);
    entry.Start();
    for (size_t i = 0; i < keys && !entry.EndRequested(); ++i) {
        static constexpr uint8_t kShifted[8] = {kKeyCharLeft, kKeyCharRight, kKeyCharHome, kKeyCharEnd,
            kKeyCharLeft, kKeyCharRight, kKeyCharUp, kKeyCharDown};
        static constexpr uint8_t kCommanded[8] = {'z', 'y', 'x', 'c', 'v', 'a', kKeyCharLeft, kKeyCharRight};
        const uint8_t b = input[i];
        if (b < 0xE0) {
            (void)entry.HandleKey(b, 0);   // only a crash or a leak counts
        } else if (b < 0xE8) {
            (void)entry.HandleKey(kShifted[b & 7], kTbShiftKeyModifier);   // only a crash or a leak counts
        } else if (b < 0xF0) {
            (void)entry.HandleKey(kCommanded[b & 7], kTbCommandKeyModifier);   // only a crash or a leak counts
        } else if (b < 0xF8) {
            (void)entry.HandleKey(kKeyCharTab, kTbShiftKeyModifier);   // only a crash or a leak counts
        } else {
            const int16_t step = int16_t(b & 7);
            // Only a crash or a leak counts.
            (void)entry.HandleClick(Point{int16_t(step * 20), int16_t(step * 30)},
                (b & 1) != 0 ? kTbShiftKeyModifier : 0);
        }
    }
    (void)entry.PerformStandardAction(kActionAccept);   // only a crash or a leak counts
    entry.Close();
    return 0;
}
