// Where the program's lines go. What it does and what went wrong are
// diagnostics: one line each, "kqclient: TEXT", on the error stream in
// UTF-8. The output stream carries only what the user asked the program to
// print (--show). Texts from the database and the language are in the
// program's Mac Roman character set: they are converted to UTF-8 here, in
// one place. Not thread-safe; the program has one thread.
#pragma once

#include <string>

// A diagnostic line, "kqclient: TEXT", on the error stream.
void ReportLine(const std::string& text);
// A line the user asked for, "kqclient: TEXT", on the output stream.
void ReportOutputLine(const std::string& text);
// The text in UTF-8: a text that is valid UTF-8 stays as it is (the
// system's own texts: paths, options, addresses); any other is read as
// Mac Roman.
std::string DiagnosticText(const std::string& text);

// Whether the lists of variables and other details are reported (--verbose).
bool VerboseReports();
void SetVerboseReports(bool verbose);
