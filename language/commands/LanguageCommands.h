// Start-up of the command library over the language runtime: the command
// table reached from code (RegisterCommandDispatch), the parameter access
// standing on the runtime's variables (each variable argument read and
// written through a VarRef, OK kept in the process's variables), the
// command state of each language process kept with that process's
// variables, and the handlers of this library. One thread.
#pragma once

// Wires the command library into the runtime; call after
// LanguageRuntimeStartup. Safe to call again.
void StartLanguageCommands();
// Takes the hooks down again (the handlers stay registered).
void StopLanguageCommands();
