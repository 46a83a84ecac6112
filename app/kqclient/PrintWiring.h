// The printing commands' forms and dialogs, and the --print-form path
// (plugins/PrintCommandAnswers.h).
#pragma once

#include "plugins/PrintCommandAnswers.h"

// The printing commands' forms and dialogs.
void RegisterPrintWiring();
// A job a method left open is written out first.
void UnregisterPrintWiring();
