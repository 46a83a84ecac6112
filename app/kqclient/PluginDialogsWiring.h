// The program's own dialogs for plug-ins: the host entry point's dialog
// operations (open a form of the program by name, modal or modeless, run
// it, read and write its variables and arrays, route events to the
// modeless ones) are the dialog layer's.
#pragma once

void RegisterPluginDialogsWiring();
void UnregisterPluginDialogsWiring();
