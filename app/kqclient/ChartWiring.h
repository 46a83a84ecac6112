// The chart module's place in kqclient: the built-in plug-in "Plotwell",
// whose one entry the plug-in table calls with the module's command numbers
// and its area events. The module reaches the client only through the
// plug-in interface's host entry.
#pragma once

// Offers the package to the plug-in loading (over the program's other
// packages) and releases the module again.
void RegisterChartWiring();
void UnregisterChartWiring();
// The module's printer, the program's printing layer.
void RegisterChartPrinter();
void UnregisterChartPrinter();
