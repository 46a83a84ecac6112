// The report of the seams the program's start-up left open: every hook table
// and delegate slot, each marked set or unset, written to the file that the
// environment variable KQ_REPORT_UNSET names. The start-up test reads it and
// compares it with the list of seams allowed to stay unset. Nothing is
// written when the variable is absent, so a user never meets it.
#pragma once

// Writes the report when KQ_REPORT_UNSET names a file; call once the
// start-up is complete. The file appears whole (written beside it, then
// renamed), one line a seam: "table <name> set|unset", then
// "delegate <name> set|unset", then "command <number> set|unset" for every
// command the language names (set: a handler is registered).
void WriteUnsetSeamsReportIfAsked();
