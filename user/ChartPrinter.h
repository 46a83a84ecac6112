// The chart module's printer: the program's printing layer.
#pragma once

namespace plotwell {
class ChartPrinter;
}

plotwell::ChartPrinter& PrintJobsChartPrinting();
