// The quick report's printed runs on the program's printing layer.
#pragma once

class ReportPrintHost;

ReportPrintHost& PrintJobsReportPrinting();
