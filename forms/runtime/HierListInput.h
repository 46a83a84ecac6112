// The hierarchical-list objects of a running form (active objects of
// display kind 23, whose variable holds a list reference): drawn in their
// rectangle, and driven by the user. Display kind 24 shows the list as a
// pop-up: a box with the selected item, and a press opens its menu. A press in one goes to its list
// (selection, expand and collapse by the glyph or a double click, the
// scroll bar), and from then on the list takes the keys it answers (the
// arrows, Home, End, Page Up and Down, type-ahead) until a press lands
// elsewhere. An editable list edits an item's text in place (Alt and a
// click, Ctrl+Return, or a click on the selected item followed by a pause);
// Return ends the edit and Escape cancels it. What the list reports is run
// as form events through the form's event executor: the edit committed
// (20), collapsed (44), expanded (43), selection changed (31), then the
// click (4) or double click (13). One thread: the fiber of
// the process that shows the form; the form and the executor outlive this
// object.
#pragma once

#include "forms/runtime/VFormObjectControl.h"

#include "language/runtime/HierList.h"

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <vector>

class FormEventExecutor;
class VFormContext;
class VFormObject;
class VPainter;
struct TbEventRecord;

// The live list an object shows (null: not a list object, or its variable
// holds no live list).
hier::HListRecord* FindObjectHList(const VFormObject& object);

// The runtime object of a hierarchical list (display kind 23) and of its
// pop-up (24).
class VFormObject_List final : public VFormObject_Control {
public:
    using VFormObject_Control::VFormObject_Control;
    // The list its variable refers to now, which this object takes (null:
    // none). It is looked up at each use, so a record's or a method's new
    // list shows at once.
    hier::HListRecord* ReloadObjectHList();
    // Tab, Return and Enter; while an item is edited in place, Return and
    // Enter end the item's editing instead.
    void GetExitKeys(uint8_t set[32]) const override;
};
bool IsHierListDescription(const FormObject* description);
// The form events of what the list reported after a press (click) or a
// key, in their order: the data change of an edit that ended, collapsed,
// expanded, selection changed, then the click (or double click) of a
// press, or the click of a key that selected another item.
std::vector<uint8_t> HierListReportEvents(const hier::HListRecord& list, bool click);
// The tip of a list object that names none, the mouse (global) over it:
// the item under the mouse shows its whole text over its row when it does
// not fit there (none while an item is edited). False when none shows.
bool ShowHierListItemTip(VFormObject& object, Point mouse);
// Draws the object's list in its rectangle, in its font (nothing without
// a live list).
void DrawHierListObject(VFormObject& object, VPainter& painter);

class HierListInput {
public:
    HierListInput(VFormContext& form, FormEventExecutor& executor);
    HierListInput(const HierListInput&) = delete;
    HierListInput& operator=(const HierListInput&) = delete;

    // A press at the point (window coordinates): true when a list object
    // took it. A press anywhere else takes the keys from the list that had
    // them (and answers false).
    bool HandleMouseDown(Point local, const TbEventRecord& event);
    // A key for the list that has the keys; false when none takes it.
    bool HandleKey(uint8_t character, uint16_t modifiers, uint32_t when);
    // Idle time: the list that has the keys opens a pending edit.
    void Idle(uint32_t now);
    // The edit menu's Select All for the list that has the keys: every item
    // of a list that allows several is selected. False when no list has the
    // keys, or its item is edited in place (the item's text takes it).
    bool SelectAll();
    VFormObject* KeyTarget() const { return fKeyTarget; }

private:
    // The list given the keys (null: none has them): the one that had them
    // hears it loses them (14; an item it was editing ends, 20), the new
    // one that it gets them (15).
    void TakeKeys(VFormObject* object);
    // The list's event flags as form events of the object.
    void Report(VFormObject& object, const hier::HListRecord& list, bool click);

    VFormContext& fForm;
    FormEventExecutor& fExecutor;
    VFormObject* fKeyTarget = nullptr;
};
