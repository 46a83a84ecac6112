// What the form runtime tells the drawing library of the system it runs on.
#pragma once

// Whether the system is of the Windows NT family: true for the
// operating-system codes 2, 4, 6 and 7 (NT 3, NT 4, 2000, XP), false for
// every other code, 8 included.
bool FormRuntimeIsWindowsNT();
