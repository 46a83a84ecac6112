// The chart module's about box, shown from the first item of its first
// menu. Layer: chart.
#pragma once

namespace plotwell {

struct ChartArea;

// Runs the dialog "ct_About" until it is closed; the current port is kept.
void RunAboutBox(ChartArea& area);

} // namespace plotwell
