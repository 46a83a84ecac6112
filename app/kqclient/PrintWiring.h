// The printing commands' forms and dialogs, and the --print-form path on
// the printing layer (user/PrintJobs.h).
#pragma once

#include "plugins/PrintCommandAnswers.h"
#include "user/PrintFormOption.h"

// The printing commands' forms and dialogs.
void RegisterPrintWiring();
// A job a method left open is written out first.
void UnregisterPrintWiring();
