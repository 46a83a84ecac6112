// The focused native window and the dispatch of key messages and the
// composition to it.
#include "framework/ui/NativeFocusWindow.h"

#include "platform/display/DisplayFrame.h"
#include "platform/native/NativeMessage.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

namespace {

NativeInputWindow* sFocusWindow = nullptr;

} // namespace

void SetNativeFocusWindow(NativeInputWindow* window)
{
    sFocusWindow = window;
}

NativeInputWindow* NativeFocusWindow()
{
    return sFocusWindow;
}

void ClearNativeFocusWindow(NativeInputWindow* window)
{
    if (sFocusWindow == window)
        sFocusWindow = nullptr;
}

bool DispatchKeyToNativeFocusWindow(const TbEventRecord& event, int16_t process)
{
    if (event.what != kTbKeyDownEvent && event.what != kTbAutoKeyEvent)
        return false;
    NativeMessage keyDown{};
    NativeMessage character{};
    // The messages are taken even without a focused window: they belong to
    // this event alone.
    if (!TakeDisplayKeyMessages(event, &keyDown, &character) || sFocusWindow == nullptr)
        return false;
    return sFocusWindow->TakeKeyMessages(event, keyDown, character, process);
}

void DispatchCompositionToNativeFocusWindow(const std::u16string& text, int32_t cursor)
{
    if (sFocusWindow != nullptr)
        sFocusWindow->TakeComposition(text, cursor);
}
