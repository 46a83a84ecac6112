/*
 * Supplies the display frame's keyboard layouts from one static object, and resets them at
 * shut-down.
 */
#include "app/kqclient/KeyboardWiring.h"

#include "app/shell/KeyboardAnswers.h"
#include "app/shell/WindowServices.h"
#include "framework/intl/KeyboardMappingHooks.h"

namespace {
FrameKeyboardLayouts sLayouts;
} // namespace

void RegisterKeyboardWiring()
{
    SetKeyboardLayouts(sLayouts);
}

void UnregisterKeyboardWiring()
{
    ResetKeyboardLayouts();
}
