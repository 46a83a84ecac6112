// What the window framework asks of the controls library above it: the
// controls, menus and menu bars that show a command, the text pop-up menus
// frames show (VFrame::PopUpTextMenu) and the drag-and-drop properties that
// make a frame a drop target. The controls library hands in its answers
// when its menus or its drag-and-drop start. The null answers do nothing:
// a command reaches nothing, no menu is shown and no item chosen, no
// properties give margins and no drag is accepted.
#pragma once

#include <cstdint>

class VCommand;
class VControl;
class VDragDropDragger;
class VDragDropProperties;
class VFrame;
class VMenu;
class VMenuBar;
class VPainter;

class ControlsLayer {
public:
    virtual ~ControlsLayer() = default;

    // --- commands ---
    // The command's value changed (flag: the notify flag of the change).
    virtual void ControlValueChanged(VControl* control, int16_t flag) = 0;
    // The command was enabled or disabled.
    virtual void ControlSetEnabled(VControl* control, bool enabled) = 0;
    // The control's link back to its command (null: the command is gone).
    virtual void SetControlCommandLink(VControl* control, VCommand* command) = 0;
    // The command changed (value, state or name).
    virtual void MenuCommandChanged(VMenu* menu, VCommand* command) = 0;
    virtual void SetMenuCommandLink(VMenu* menu, VCommand* command) = 0;
    // The command's item in the native menu takes its enabled state and title.
    virtual void MenuBarUpdateItem(VMenuBar* bar, VCommand* command) = 0;

    // --- text pop-up menus ---
    // A new text menu on the frame from the menu data and the extra value,
    // laid out with the painter and drawn in the look kind; null when none
    // could be made.
    virtual void* NewTextMenu(VFrame& frame, VPainter& painter, void* menuData, int32_t extra, int16_t lookKind) = 0;
    // Marks the item value, shows the menu as a pop-up at the screen
    // position and acts on the chosen item; answers that item (0 = none).
    virtual int32_t TrackTextMenu(void* menu, int32_t itemValue, int32_t x, int32_t y) = 0;
    virtual void DeleteTextMenu(void* menu) = 0;

    // --- drop targets ---
    // The four margins (left, top, extra width, extra height) of the
    // properties' test rectangle; false when the properties are switched off.
    virtual bool DropMargins(const VDragDropProperties& properties, int32_t margins[4]) = 0;
    // Whether the properties accept what the drag carries.
    virtual bool AcceptsDrag(const VDragDropProperties& properties, VDragDropDragger* drag) = 0;
};
// A stand-in may derive from it to give some answers only.
class NullControlsLayer : public ControlsLayer {
public:
    void ControlValueChanged(VControl*, int16_t) override {}
    void ControlSetEnabled(VControl*, bool) override {}
    void SetControlCommandLink(VControl*, VCommand*) override {}
    void MenuCommandChanged(VMenu*, VCommand*) override {}
    void SetMenuCommandLink(VMenu*, VCommand*) override {}
    void MenuBarUpdateItem(VMenuBar*, VCommand*) override {}
    void* NewTextMenu(VFrame&, VPainter&, void*, int32_t, int16_t) override { return nullptr; }
    int32_t TrackTextMenu(void*, int32_t, int32_t, int32_t) override { return 0; }
    void DeleteTextMenu(void*) override {}
    bool DropMargins(const VDragDropProperties&, int32_t[4]) override { return false; }
    bool AcceptsDrag(const VDragDropProperties&, VDragDropDragger*) override { return false; }
};
// The layer must outlive its use; Reset returns to the null one.
void SetControlsLayer(ControlsLayer& layer);
void ResetControlsLayer();
// The one handed in, or the null one.
ControlsLayer& CurrentControlsLayer();
