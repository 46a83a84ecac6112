#include "app/kqclient/KeyboardWiring.h"

#include "app/shell/KeyboardAnswers.h"
#include "app/shell/WindowServices.h"
#include "framework/intl/KeyboardMappingHooks.h"

void RegisterKeyboardWiring()
{
    SetKeyboardLayoutHooks(FrameKeyboardLayoutHooks());
}

void UnregisterKeyboardWiring()
{
    SetKeyboardLayoutHooks(VKeyboardLayoutHooks{});
}
