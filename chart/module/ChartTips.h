// Tips over an area: while the mouse rests 20 ticks over a button of the
// tool bar, the host shows the button's help text; over a chart, the tip
// the chart's type composes for the part under the mouse (a data value, a
// series name), by the chart's tip mode (1 always, 2 only while the command
// key is down); moving onto another part calls the chart's hover method
// with it. Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

constexpr uint32_t kTipRestTicks = 20;

// With no point, the idle form (the mouse where it is now, in the current
// port); with a point (relative to the area's form rectangle), the host's
// request for the tip there, which shows nothing itself.
void ChartToolTip(ChartArea& area, const Point* point);

} // namespace plotwell
