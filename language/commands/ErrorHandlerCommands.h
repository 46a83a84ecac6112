// The commands of a process's error handler: installing a method as the
// handler (an empty name removes it) and the installed handler's name.
// The handler is the running process's own (its language context's
// method-execution state): another process's handler is never touched. One
// thread.
#pragma once

#include <cstdint>

struct CommandFrame;

// Command numbers.
constexpr int16_t kCommandInstallErrorHandler = 155;
constexpr int16_t kCommandErrorHandlerName = 704;

// The longest method name a handler can be (its name field holds 31
// characters); a longer name is cut.
constexpr uint8_t kMaxErrorHandlerName = 31;

void CmdInstallErrorHandler(CommandFrame* frame);
void CmdErrorHandlerName(CommandFrame* frame);

// Registers both with the dispatcher.
void RegisterErrorHandlerCommands();
