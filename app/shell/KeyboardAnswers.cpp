// The keyboard's ways into the program's windows: the frame's layouts and
// input method behind the keyboard manager, and the buttons of the dialog
// shown in a window for the Alt mnemonics.
#include "app/shell/KeyboardAnswers.h"

#include "app/dialogs/DialogLayer.h"
#include "app/shell/WindowServices.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "framework/intl/KeyboardMappingHooks.h"
#include "platform/display/DisplayFrame.h"
#include "platform/toolbox/TbWindows.h"
#include "structure/FormObjects.h"

#include <algorithm>
#include <cstdlib>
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
    DialogRecord* record = DialogRecordOfWindow(toolbox);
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

// The language id of a layout named by eight hexadecimal digits (its low
// word); 0 for a name that is not one.
uint16_t LanguageOfLayoutName(const char* name)
{
    if (name == nullptr || std::strlen(name) != 8)
        return 0;
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = name[i];
        const int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'A' && c <= 'F'             ? c - 'A' + 10
            : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                                               : -1;
        if (digit < 0)
            return 0;
        value = value << 4 | uint32_t(digit);
    }
    return uint16_t(value & 0xFFFF);
}

} // namespace

// The keyboard manager's layouts are the frame's: the layouts the
// keyboard offers (the X keyboard map's groups, the headless script's),
// each known by its language id. A layout the keyboard does not offer
// cannot be loaded: the keys keep typing in the active one.
uint32_t FrameKeyboardLayouts::LoadLayout(const char* name, uint32_t flags)
{
    DisplayFrame* frame = InstalledDisplayFrame();
    const uint16_t language = LanguageOfLayoutName(name);
    if (frame == nullptr || language == 0)
        return 0;
    const std::vector<uint16_t> offered = frame->KeyboardLayouts();
    if (std::find(offered.begin(), offered.end(), language) == offered.end())
        return 0;
    if ((flags & kKeyboardLayoutActivate) != 0 && !frame->ActivateKeyboardLayout(language))
        return 0;
    return language;
}

void FrameKeyboardLayouts::ActivateLayout(uint32_t layout)
{
    if (DisplayFrame* frame = InstalledDisplayFrame(); frame != nullptr && layout <= 0xFFFF)
        (void)frame->ActivateKeyboardLayout(uint16_t(layout));   // a layout the keyboard lacks stays unused
}

uint32_t FrameKeyboardLayouts::ActiveLayout()
{
    DisplayFrame* frame = InstalledDisplayFrame();
    return frame != nullptr ? frame->ActiveKeyboardLayout() : KeyboardLayoutState().activeLayout;
}

// The frames type what an input method composes; its open state is kept
// for the layers above, the method itself opens and closes on the
// desktop's own keys.
bool FrameKeyboardLayouts::SetInputMethod(uint32_t, uint32_t, bool open, bool setOpen)
{
    DisplayFrame* frame = InstalledDisplayFrame();
    if (frame == nullptr)
        return false;
    if (setOpen)
        frame->SetInputMethodOpen(open);
    return true;
}

MnemonicButtons& DialogMnemonicButtons()
{
    static class : public MnemonicButtons {
        int32_t CountButtons(ShellWindow window) override { return int32_t(DialogButtons(window).size()); }
        bool ButtonTitle(ShellWindow window, int32_t index, unsigned char* title) override
        {
            VFormObject* button = DialogButton(window, index);
            if (button == nullptr || button->Description() == nullptr)
                return false;
            const std::string& text = button->Description()->title;
            title[0] = uint8_t(std::min<size_t>(text.size(), 255));
            std::memcpy(title + 1, text.data(), title[0]);
            return true;
        }
        bool IsActive(ShellWindow window, int32_t index) override
        {
            VFormObject* button = DialogButton(window, index);
            return button != nullptr && button->IsActiveObject();
        }
        // The dialog takes the press as the click of a pointer in the
        // button's middle; the button shows no pressed state of its own
        // meanwhile.
        void SetPressed(ShellWindow, int32_t, bool) override {}
        void Click(ShellWindow window, int32_t index) override
        {
            VFormObject* button = DialogButton(window, index);
            if (button == nullptr)
                return;
            const Rect r = button->GetLocalRect();
            SendClickToControl(window, int16_t((int32_t(r.top) + r.bottom) / 2),
                int16_t((int32_t(r.left) + r.right) / 2));
        }
    } buttons;
    return buttons;
}
