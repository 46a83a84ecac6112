#include "app/kqclient/KeyboardWiring.h"

#include "app/dialogs/DialogLayer.h"
#include "app/shell/WindowServices.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "structure/FormObjects.h"

#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The buttons of the dialog shown in the window, in the form's order:
// push buttons and default buttons on the page shown.
std::vector<VFormObject*> DialogButtons(ShellWindow window)
{
    std::vector<VFormObject*> buttons;
    auto* toolbox = static_cast<TbWindowRecord*>(window);
    if (toolbox == nullptr || !TbIsWindow(toolbox))
        return buttons;
    DialogRecord* record = FindDialogOfWindow(toolbox);
    if (record == nullptr || record->context == nullptr || !record->context->HasForm())
        return buttons;
    for (VFormObjectIterator it(record->context->FormRecord()); it.Current() != nullptr; it.Next()) {
        FormObject* description = it.Current();
        if (description->kind != FormObjectKind::kActive
            || (description->objectType != kDisplayButton && description->objectType != kDisplayDefaultButton))
            continue;
        VFormObject* object = record->context->ObjectOf(description);
        if (object != nullptr && object->IsShown())
            buttons.push_back(object);
    }
    return buttons;
}

VFormObject* DialogButton(ShellWindow window, int32_t index)
{
    const std::vector<VFormObject*> buttons = DialogButtons(window);
    return index >= 0 && size_t(index) < buttons.size() ? buttons[size_t(index)] : nullptr;
}

} // namespace

void RegisterKeyboardWiring()
{
    MnemonicButtonHooks buttons;
    buttons.countButtons = [](ShellWindow window, void*) { return int32_t(DialogButtons(window).size()); };
    buttons.buttonTitle = [](ShellWindow window, int32_t index, unsigned char* title, void*) {
        VFormObject* button = DialogButton(window, index);
        if (button == nullptr || button->Description() == nullptr)
            return false;
        const std::string& text = button->Description()->title;
        title[0] = uint8_t(std::min<size_t>(text.size(), 255));
        std::memcpy(title + 1, text.data(), title[0]);
        return true;
    };
    buttons.isActive = [](ShellWindow window, int32_t index, void*) {
        VFormObject* button = DialogButton(window, index);
        return button != nullptr && button->IsActiveObject();
    };
    // The dialog takes the press as the click of a pointer in the button's
    // middle; the button shows no pressed state of its own meanwhile.
    buttons.click = [](ShellWindow window, int32_t index, void*) {
        VFormObject* button = DialogButton(window, index);
        if (button == nullptr)
            return;
        const Rect r = button->GetLocalRect();
        SendClickToControl(window, int16_t((int32_t(r.top) + r.bottom) / 2), int16_t((int32_t(r.left) + r.right) / 2));
    };
    SetMnemonicButtonHooks(buttons);
}

void UnregisterKeyboardWiring()
{
    SetMnemonicButtonHooks(MnemonicButtonHooks{});
}
