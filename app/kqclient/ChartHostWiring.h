// The database layer's graph windows drawn by the chart module: the host
// delegate's chart routines (the module's entry, the screen, the table's
// window size and visibility, the window stagger and the creation dialog
// run as the graph wizard).
#pragma once

void RegisterChartHostWiring();
void UnregisterChartHostWiring();
