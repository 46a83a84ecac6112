// The language's quick report command: a stored report document named by
// its file runs (without its print dialog when "*" is given); otherwise (a
// name that does not load, or "*" for the name) the quick report editor
// opens on the table.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandQuickReport = 197;

void CmdQuickReport(CommandFrame* frame);
