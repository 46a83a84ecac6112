// The language runtime's start-up and shutdown: the services it registers
// in the foundation (the release of value cells), error reporting (dialogs
// allowed, the memory reserve of the error dialog) and the comparison
// tolerance of reals at its start value. The program calls both once.
#pragma once

void LanguageRuntimeStartup();
void LanguageRuntimeShutdown();
