// The windows of the structure editor as drop targets of form objects'
// drags: a window of kind 'STRU' is asked through its kind's handler
// (actions 11 and 12, with the window's drag state as the first argument)
// for the item under the mouse and for the drag's feedback, and keeps the
// drag record of a drop in its state. One thread.
#pragma once

#include "platform/toolbox/TbWindows.h"

struct StructureDragState;

constexpr uint32_t kStructureWindowKind = 0x53545255;   // 'STRU'

// Makes the structure editor's windows drop targets; calling it again
// changes nothing.
void InstallStructureDropHost();
// The drag state of a structure window (made at the first call); null for
// another window.
StructureDragState* StructureWindowDragState(WindowPtr window);
// Forgets a window's state (when the window goes).
void ForgetStructureWindowDragState(WindowPtr window);
