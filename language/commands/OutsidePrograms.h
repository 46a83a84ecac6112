// Outside programs and shortcuts. Launch external process starts another
// program through the framework's process launcher
// (framework/files/VProcessLauncher.h): the command line is split into the
// program and its arguments by the launcher's quoting rules and handed over
// as a list, so no shell ever reads it; a method that wants a shell names
// one ("/bin/sh -c '...'"). Texts reach the program as UTF-8. Its input is
// written and its output and error are read through pipes in short waits,
// and the running process gives the processor up between them. Set
// environment variable keeps name/value pairs per language process for the
// next launch (which consumes them), among them the launch options
// "_KQ_OPTION_CURRENT_DIRECTORY" and "_KQ_OPTION_HIDE_CONSOLE" (no console
// exists here: it is accepted and changes nothing). Shortcuts are symbolic
// links whose names end in ".lnk". One thread.
#pragma once

#include <cstdint>
#include <string>

struct CommandFrame;

constexpr int16_t kCommandCreateShortcut = 694;
constexpr int16_t kCommandResolveShortcut = 695;
constexpr int16_t kCommandLaunchExternalProcess = 811;
constexpr int16_t kCommandSetEnvironmentVariable = 812;
constexpr int16_t kCommandShowNotification = 910;

// A text variable takes at most this much output.
constexpr int32_t kLaunchTextLimit = 32000;
// The most pairs Set environment variable keeps for one process.
constexpr int32_t kLaunchEnvironmentLimit = 1024;

// Argument n as bytes: a text's characters, a BLOB's bytes, any other
// value as its text; a variable argument's current value.
std::string ArgBytes(const CommandFrame* frame, int16_t n);

// Command line {; input {; output variable {; error variable}}}: OK = 1
// when the program started.
void CmdLaunchExternalProcess(CommandFrame* frame);
// Name; value: kept for the next launch of the running process.
void CmdSetEnvironmentVariable(CommandFrame* frame);
// Target path; shortcut path: OK = 1 when made.
void CmdCreateAlias(CommandFrame* frame);
// Shortcut path; target variable: OK = 1 when resolved.
void CmdResolveAlias(CommandFrame* frame);

// Title; message {; seconds}: a desktop notification, shown by
// "notify-send" (or the program KQ_NOTIFY_PROGRAM names) with the texts as
// arguments, for the seconds given (else until it is dismissed); no shell
// sees them. OK 1 when the program started.
void CmdShowNotification(CommandFrame* frame);

void RegisterOutsideProgramCommands();
