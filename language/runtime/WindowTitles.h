// Window titles that follow the open table. A title changes only under the
// program's rule: the process-wide title switch is on (it starts off, and
// nothing in this program turns it on), no one has suspended titles, and
// the running process is process 1. A title is set only when it differs
// from the current one, so a window is not redrawn for nothing.
//
// The window arguments are toolbox windows; a null window is the program's
// main window, the display frame (its title is UTF-8 there, converted from
// the Mac character set).
#pragma once

#include "platform/toolbox/TbWindows.h"

#include <cstdint>

// The title switch.
void SetWindowTitleSwitch(bool on);
bool WindowTitleSwitch();
// The suspension count: while it is above 0, titles stay as they are.
void SuspendWindowTitles();
void ResumeWindowTitles();
int16_t WindowTitleSuspension();
// Whether titles change now.
bool WindowTitlesFollow();

// Sets the window's title (a Pascal string) when it differs, whatever the
// rule says; true when it changed.
bool SetWindowTitleIfChanged(WindowPtr window, const unsigned char* title);
// The window's current title (a Pascal string of at most 255 characters).
void GetWindowTitleOf(WindowPtr window, unsigned char* title);
// Under the rule: the given title.
bool SetProcessWindowTitle(WindowPtr window, const unsigned char* title);
// Under the rule: item `item` of string list `list` followed by the name of
// the open structure's table (nothing when the table does not exist).
bool SetTableWindowTitle(WindowPtr window, int16_t table, int16_t list, int16_t item);
