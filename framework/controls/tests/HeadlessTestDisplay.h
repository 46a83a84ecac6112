// The headless frame as the editor tests drive it: the framework's layer
// hooks and a system object, the toolbox input state and event queue
// emptied, a frame of the given size installed as the display; keys posted
// pressed and released as the display layer delivers them. Closing disposes
// of the toolbox windows and empties the state again.
#pragma once

#include "framework/core/VSystem.h"
#include "framework/ui/VFrame.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdint>
#include <memory>
#include <string>

class HeadlessTestDisplay {
public:
    // False when no frame could be opened.
    bool Open(int32_t width, int32_t height)
    {
        RegisterFrameLayerHooks();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        TbResetInputState();
        TbResetEventQueue();
        fDisplay = HeadlessFrame::Open(width, height);
        if (fDisplay == nullptr)
            return false;
        fDisplay->Install();
        return true;
    }
    void Close()
    {
        TbDisposeAllWindows();
        fDisplay.reset();
        TbResetEventQueue();
        TbResetInputState();
        if (fSystem != nullptr) {
            gSystem = nullptr;
            fSystem.reset();
        }
    }
    HeadlessFrame* operator->() const { return fDisplay.get(); }
    HeadlessFrame* Get() const { return fDisplay.get(); }

    void PostKey(uint16_t virtualKey, uint16_t character = 0)
    {
        fDisplay->PostKey(virtualKey, true, character);
        fDisplay->PostKey(virtualKey, false, character);
    }
    // Each character as the key that types it (letters by their capital).
    void PostText(const std::string& text)
    {
        for (char c : text) {
            const uint16_t key = c >= 'a' && c <= 'z' ? uint16_t(c - 'a' + 'A') : uint16_t(uint8_t(c));
            PostKey(key, uint16_t(uint8_t(c)));
        }
    }
    // Takes in what was posted, so that it waits as toolbox events.
    void Settle()
    {
        while (fDisplay->WaitForInput(0)) {
        }
    }

private:
    std::unique_ptr<VSystem> fSystem;
    std::unique_ptr<HeadlessFrame> fDisplay;
};
