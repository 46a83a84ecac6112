// The program's own dialogs as the program hands them in: the dialog layer's
// host, the language's alert, confirmation and request commands, the
// program's alerts, the connection, log-in and busy-server dialogs, the
// system services' file dialogs, the progress dial's reports and the dialogs
// --show-dialog names. Each writes what it shows and how it ended on the
// output, so that a test can follow it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AlertHooks;
struct ConnectionDialogHooks;
class DialogContextDelegate;
struct PasswordDialogState;
struct VSystemDialogHooks;
struct TbWindowRecord;

// A window's content as a PNG file (the dialog and tool-window captures);
// false when it cannot be written.
bool WriteWindowPng(const std::string& path, TbWindowRecord* window);

// The program's alert of the text (Mac Roman): the line "WHAT: TEXT" on the
// output, then the attention dialog.
void ShowProgramAlertDialog(const std::string& what, const std::string& text);

// --show-dialog "NAME;TEXT;...": the program's own form of that name, its
// texts in "mess0" to "mess3", run modally after the start-up methods
// ("dialog NAME accepted" or "... cancelled" on the output). False, with
// "no dialog form NAME" on the error stream, when there is no such form.
bool ShowDialogFromOption(const std::string& value);

// The log-in dialog: whether a user can answer it (a display, or headless
// scripted input meant for the dialogs), and one pass of it filling the
// security layer's state. The password typed never reaches the output, a
// variable or a file; the state's copy is the security layer's.
bool LogInDialogCanRun();
void RunLogInDialogPass(PasswordDialogState* state);
// The log-in was refused: the alert of it, when the log-in dialog runs.
void ShowLogInRefusedAlert();

// Whether a user answers the program's dialogs (a display, or headless
// scripted input meant for them).
bool DialogsCanBeAnswered();
// The server answered busy: the busy-server dialog for the process (its
// name, or "Process N") while the request waits to go again; true when the
// user cancelled. Nobody to answer: the wait without a dialog, never
// cancelled.
bool BusyServerDialogWait(const unsigned char* processName, int16_t processNumber, int32_t ticks);

class CommandDialogs;
class DialogHostDelegate;
class ProgressDialObserver;
class ServerChoiceDelegate;
class WindowLayerDelegate;

DialogHostDelegate& ProgramDialogHostDelegate();
// The scheduler's window layer: floating windows follow the front main
// window's kind, and a direct activation goes to the window's kind.
WindowLayerDelegate& KindWindowLayer();
CommandDialogs& ProgramCommandDialogs();
// The connection sequence asks the user through the connection dialog when
// somebody can answer it; a chosen server that cannot be reached shows the
// alert of it.
ServerChoiceDelegate& ConnectionDialogServerChoice();
// A dial's window says when it first shows; its first drawing is kept with
// the dialogs' captures.
ProgressDialObserver& ProgressDialReporter();
// The system services' file dialogs, the utility layer's alerts, the
// connection dialog's modal run and the dialog layer's context flags.
VSystemDialogHooks ProgramFileDialogHooks();
AlertHooks ProgramAlertHooks();
ConnectionDialogHooks ConnectionDialogRunHooks();
DialogContextDelegate& DialogLayerContext();

// --show-dialog "ToolbarsUser;NAME[=0];...": the toolbars dialog over bars
// of those names (shown unless "=0" follows); it says how it ended and
// which bars it left checked.
bool ShowToolbarsUserFromOption(const std::vector<std::string>& bars);
