// The tool windows the program opens from its templates (--show-tool-window
// ID):
//
// 128, the structure browser: the open database's tables, each with its
// fields, in a tree list; arrows select, Ctrl+Right and Ctrl+Left (or a
// click on the button) expand and collapse, typed letters select by name,
// Return (or a second slow click) edits the selected name in place, the
// "Expand all" check box opens every table, a Ctrl+click on the list pops
// up its property menu (font, size, style, alignment; the choice reported
// as "tool window: property KIND VALUE"; a size or a style applies to the
// list's names), Close or Return accepts, and
// Escape or the close box cancels.
//
// The window writes on the output "dialog shown: toolwindow-ID at H V"
// (the content's global top left) once drawn, "tool window: expanded
// NAME", "collapsed NAME", "selected NAME", "renamed OLD to NEW" as the
// user works, and "tool window ID accepted" or "... cancelled" at the end.
// With KQ_DIALOG_CAPTURE naming a folder it writes its first drawing there
// as toolwindow-ID.png and its last as toolwindow-ID-last.png. A headless
// program without scripted input for its dialogs ends the window at once,
// cancelled. A renamed label changes the window's list only.
#pragma once

#include <cstdint>

// --show-tool-window ID: false, with "no tool window ID" on the error
// stream, when the program has no templates of that id.
bool ShowToolWindowFromOption(int16_t id);
