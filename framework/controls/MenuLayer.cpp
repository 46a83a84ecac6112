/*
 * Routes what commands and frames ask of menus, controls and drop targets through one static
 * object whose two flags decide which questions get a real answer. Each override looks at its flag
 * first and otherwise does nothing or returns the empty answer. Switching a part writes its flag
 * and then hands the object in again, or resets the layer once both flags are false, so the two
 * parts can come and go in either order.
 */
#include "framework/controls/MenuLayer.h"

#include "framework/controls/VControl.h"
#include "framework/controls/VDragDropProperties.h"
#include "framework/controls/VMenuBar.h"
#include "framework/controls/VTextMenu.h"
#include "framework/files/VResourceFile.h"
#include "framework/ui/ControlsLayer.h"
#include "framework/ui/VCommand.h"

namespace {

// The controls' answers to the window framework, each part answering as
// the null layer while it is off.
class ControlsLayerAnswers final : public NullControlsLayer {
public:
    bool menus = false;
    bool dropTargets = false;

    void ControlValueChanged(VControl* control, int16_t flag) override
    {
        if (menus)
            control->ValueChanged(flag);
    }
    void ControlSetEnabled(VControl* control, bool enabled) override
    {
        if (menus)
            control->SetCommandEnabled(enabled, kInvalidateNone);
    }
    void SetControlCommandLink(VControl* control, VCommand* command) override
    {
        // Just the null link is acted on, making the control drop its command; a link to a real
        // command changes nothing here.
        if (menus && command == nullptr)
            control->ForgetCommand();
    }
    void MenuCommandChanged(VMenu* menu, VCommand* command) override
    {
        if (menus)
            menu->CommandChanged(command);
    }
    void SetMenuCommandLink(VMenu* menu, VCommand* command) override
    {
        if (menus)
            menu->SetCommand(command);
    }
    void MenuBarUpdateItem(VMenuBar* bar, VCommand* command) override
    {
        if (menus)
            bar->CommandChanged(command);
    }
    void* NewTextMenu(VFrame& frame, VPainter&, void* menuData, int32_t extra, int16_t lookKind) override
    {
        // The id travels as an int32_t but the menu takes 16 bits, so anything outside 1 to 32767
        // gives no menu; 32768 would turn negative in the cast below.
        if (!menus || menuData == nullptr || extra <= 0 || extra > 32767)
            return nullptr;
        auto* menu = new VTextMenu(&frame, 0, static_cast<VResourceFile*>(menuData), int16_t(extra));
        menu->SetLook(int8_t(lookKind));
        return menu;
    }
    int32_t TrackTextMenu(void* menu, int32_t, int32_t x, int32_t y) override
    {
        if (!menus)
            return 0;
        auto* textMenu = static_cast<VTextMenu*>(menu);
        const int32_t choice = textMenu->TrackPopup(x, y, /*align=*/false);
        // The choice packs two 16-bit halves. A high half of 0 answers 0, else the low half is the
        // answer: 0x00800003 gives 3 and 0x00000003 gives 0.
        return int16_t(uint32_t(choice) >> 16) != 0 ? (choice & 0xFFFF) : 0;
    }
    void DeleteTextMenu(void* menu) override
    {
        if (menus)
            delete static_cast<VTextMenu*>(menu);
    }
    bool DropMargins(const VDragDropProperties& properties, int32_t margins[4]) override
    {
        if (!dropTargets || properties.GetDragFlags() == 0)
            return false;
        // The four margins are written on this path alone; after a false answer the caller's array
        // is as it was.
        properties.GetParameters(&margins[0], &margins[1], &margins[2], &margins[3]);
        return true;
    }
    bool AcceptsDrag(const VDragDropProperties& properties, VDragDropDragger* drag) override
    {
        return dropTargets && properties.AcceptsDrag(drag);
    }
};
ControlsLayerAnswers sAnswers;

void HandInAnswers()
{
    if (sAnswers.menus || sAnswers.dropTargets)
        SetControlsLayer(sAnswers);
    else
        ResetControlsLayer();
}

} // namespace

void RegisterMenuLayer()
{
    sAnswers.menus = true;
    HandInAnswers();
}

void UnregisterMenuLayer()
{
    sAnswers.menus = false;
    HandInAnswers();
}

void SetControlsDropTargetsOn(bool on)
{
    sAnswers.dropTargets = on;
    HandInAnswers();
}
