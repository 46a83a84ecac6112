// The program's own dialogs as the program hands them in: the dialog layer's
// host, the language's alert, confirmation and request commands, the
// program's alerts, the connection, log-in and busy-server dialogs, the
// system services' file dialogs, the progress dial's reports and the dialogs
// --show-dialog names. Each writes what it shows and how it ended on the
// output, so that a test can follow it.
//
// The language's alert, confirmation and request commands run the dialog
// layer's forms ("runAlert", "doconfirm", "Ask2"); the program's alerts (the
// connection error, the language error) show the "attention" form. Each also writes
// its text on the output ("alert: ...", "confirm: ...", "request: ...") and
// "dialog shown: NAME at H V" (the window content's global top left) once
// its form is drawn, and its outcome ("dialog
// accepted" or "dialog cancelled"), so that a test can follow it.
//
// The program's own connection dialogs go through here as well: the
// connection dialog of the connection sequence when no server is named
// ("connection dialog", then "connection dialog, again" each time it comes
// back; "connection dialog page: TITLE" when a page is first drawn, and
// "connection dialog choice: NAME at ADDRESS" when one is accepted), the
// server search and kept address it needs, the log-in dialog when no user is ("log-in dialog"), the
// busy-server dialog while a request waits ("the server is busy: PROCESS
// waits"), and the dialogs --show-dialog names. Every record a process
// disposed of still held is freed with it.
//
// A headless program has no user to answer: its dialogs end at once,
// cancelled, unless its scripted input (KQ_HEADLESS_INPUT) is to answer
// them (KQ_DIALOG_INPUT=1). When the
// environment's KQ_DIALOG_CAPTURE names a folder, every dialog's window is
// written there as NAME.png when first drawn (a file there already stays).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VSystemDialogs;
struct AlertHooks;
class ConnectionDialogRunner;
class DialogContextDelegate;
struct PasswordDialogState;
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
// The connection dialog's modal run on its form.
ConnectionDialogRunner& ConnectionDialogForm();
// The system services' file dialogs, the utility layer's alerts and the
// dialog layer's context flags.
VSystemDialogs& ProgramFileDialogs();
AlertHooks ProgramAlertHooks();
DialogContextDelegate& DialogLayerContext();

// --show-dialog "ToolbarsUser;NAME[=0];...": the toolbars dialog over bars
// of those names (shown unless "=0" follows); it says how it ended and
// which bars it left checked.
bool ShowToolbarsUserFromOption(const std::vector<std::string>& bars);
