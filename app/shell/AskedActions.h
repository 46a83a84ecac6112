// The actions the command line asks for once the database is open: their
// lines are said, and when one fails its last line is the session's
// failure.
#pragma once

#include <string>

// A line of an asked action, said and kept as its failure's sentence.
void ReportAskedLine(const std::string& text);
// The asked action failed: its last line is the session's failure, which
// gives the exit code (and an alert where somebody sees it).
void FailAskedAction();
