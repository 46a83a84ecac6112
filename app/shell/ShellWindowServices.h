// The shell's part of the window layer's start-up: the window layer's own
// hooks, and the shell's window services that the framework windows call
// (ShellWindowHost). Registered once after the framework's start-up and
// removed before its shutdown.
#pragma once

void RegisterShellWindowServices();
void UnregisterShellWindowServices();
