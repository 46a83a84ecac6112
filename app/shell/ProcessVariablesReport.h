// The process variables the start-up methods left, by name, one line each
// on the output ("variable NAME = VALUE") when the reports are verbose.
#pragma once

void ReportProcessVariables();
