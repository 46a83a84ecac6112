// The toolbars dialog (form "ToolbarsUser"): a check list of the toolbars
// a user may show or hide, a box and a name a row, in the form's plug-in
// area "vCheckList": a dialog of the framework's dialog class whose area
// is served by a plug-in view holding the list in a scroller. Clicks on the
// boxes, Space and the arrow keys edit the flags in place, the wheel
// scrolls; OK (or Return) accepts, Cancel (or Escape) leaves the caller to
// keep what it had. Runs modal in the calling process, which keeps
// yielding to the others. One thread.
#pragma once

class VArrayBoolean;
class VArrayString;

// The name of the dialog's form and of its plug-in area.
inline constexpr const char* kToolbarsUserForm = "ToolbarsUser";
inline constexpr const char* kToolbarsUserArea = "vCheckList";

// Runs the dialog over the flags and the names (both the caller's, one
// element a bar); true when it was accepted. The flags may have changed
// even when it was cancelled: the caller then ignores them. False too when
// the form cannot open.
bool RunToolbarsUserDialog(VArrayBoolean& visible, VArrayString& names);
