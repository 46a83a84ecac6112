// The window commands' view of what lies above the language: the shell's
// screen area, toolbar, zooming and dragging, and the form runtime's forms
// (stored forms read for their size, the input form's layout and its size
// rules).
#pragma once

class WindowCommandDelegate;

WindowCommandDelegate& ProgramWindowCommandsDelegate();
// Forgets the forms' size rules and the structure's look the commands kept.
void ForgetWindowCommandsState();
