// What KQDEBUG.INI's switches do in this program (ShellSettings.h reads
// them): CheckHeaps fills heap blocks with a pattern when handed out and
// freed; DEBUGSTR 0 (the default) keeps the toolbox's debug messages
// quiet, any other value lets them through to standard error; CHECK_LEAKS
// reports at the end how much more heap is in use than at the start; MDI,
// HANDLE_EXCEPTIONS and the printing switches are answered to the parts
// that read them. One thread.
#pragma once

#include <cstdint>

struct DebugSettings;

// Puts the switches in effect (at start-up, once the settings are read).
void ApplyDebugSettings(const DebugSettings& settings);
// Takes them out again; with CHECK_LEAKS, first reports the heap's growth
// on standard error. The debug messages go to standard error again.
void ReleaseDebugSettings();

// The switches as the program's parts read them.
uint32_t ShellOptionWord();
bool IsMdiMode();
bool DebugStringsShown();
int32_t ExceptionHandlingSwitch();
int16_t PrintClipping();
int16_t PrintMethod();
