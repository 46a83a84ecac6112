// The list boxes of a running form, driven by the user: a press in a list
// box goes to its grid view (selection, header sort, column resizing,
// scroll bars), and
// from then on the list box takes the keys it answers (arrows, Page Up and
// Down, Home, End) until a press lands elsewhere. What the grid reports is
// run as form events: the list box object's method, then the form's method,
// through the form's event executor. Double clicks are told from the
// presses' times and places. One thread: the fiber of the process that
// shows the form; the form and the executor outlive this object.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

class FormEventExecutor;
class VFormContext;
class VFormObject;
struct TbEventRecord;

class ListBoxInput {
public:
    ListBoxInput(VFormContext& form, FormEventExecutor& executor);
    ListBoxInput(const ListBoxInput&) = delete;
    ListBoxInput& operator=(const ListBoxInput&) = delete;

    // A press at the point (window coordinates) of the event: true when a
    // list box took it. A press anywhere else takes the keys from the list
    // box that had them (and answers false).
    bool HandleMouseDown(Point local, const TbEventRecord& event);
    // A wheel turn with the mouse at the point (window coordinates): the
    // list box under it scrolls its rows (its columns with Shift); false
    // when no list box is there.
    bool HandleWheel(Point local, const TbEventRecord& event);
    // The mouse moved to the point (window coordinates): the header under
    // it shows hot, and the list box it left shows none.
    void HandleMouseMoved(Point local);
    // A key for the list box that has the keys; false when none takes it.
    // While a cell is edited the keys go to its editor: Tab and Shift+Tab
    // move to the next or previous enterable cell, Return commits, Escape
    // cancels.
    bool HandleKey(uint8_t character, uint16_t modifiers);
    // An edit command (the text editor's message) for the list box that
    // has the keys: its edited cell's editor takes it, or Select All
    // selects every row; false when no list box takes it.
    bool HandleEditCommand(int32_t message);
    // The idle pass of the entry: a slow second click on a selected cell
    // opens the cell's editor once the double-click interval has passed.
    void Idle();
    // The list boxes shown take the rows of their arrays and run the
    // display operations methods asked for (the first part of Idle).
    void UpdateShown();
    // The keys go elsewhere (Tab moved the focus to a field): the list box
    // that had them ends its edit without the typing and takes no more.
    void Release()
    {
        LeaveKeyTarget();
        fKeyTarget = nullptr;
    }
    // The list box that takes the keys (null: none).
    VFormObject* KeyTarget() const { return fKeyTarget; }

private:
    // The list box that had the keys loses them.
    void LeaveKeyTarget();

    VFormContext& fForm;
    FormEventExecutor& fExecutor;
    VFormObject* fKeyTarget = nullptr;
    VFormObject* fLastObject = nullptr;
    VFormObject* fHovered = nullptr;
    uint32_t fLastWhen = 0;
    Point fLastWhere = {};
};
