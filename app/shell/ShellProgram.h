// The program's entry and its session: the options, the single running copy
// per program folder, the frame window, the start of the framework and of
// the layers' hooks, the main process on its fiber and the session loop on
// the scheduler step, and the shutdown in order.
#pragma once

#include "app/shell/SessionLayers.h"
#include "platform/native/NativeSingleInstance.h"
#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DisplayFrame;
struct TbEventRecord;

struct ShellOptions {
    bool help = false;       // -h, --help
    bool version = false;    // --version
    // The lists of variables and other details on the error stream.
    bool verbose = false;
    bool headless = false;   // the headless frame even when a display exists
    bool quit = false;       // ask the running copy to quit
    std::string serverHost;  // empty: no server is configured
    uint16_t serverPort = 0;
    std::vector<std::string> documents;   // arguments that are not options
    // The log-in without a dialog window: the user's name, and whether the
    // passwords (one a line, one a try) come from the standard input.
    std::string user;
    bool passwordFromInput = false;
    // Print the open database's tables, fields, forms and methods, then end.
    bool show = false;
    // Show the main toolbar once the session is ready.
    bool toolbar = false;
    // "TABLE;FORM": the form to show once the start-up methods ran (empty: none).
    std::string showForm;
    // "NAME;TEXT;...": the program's own dialogs to show, in order, once the
    // start-up methods ran (their texts in "mess0" to "mess3").
    std::vector<std::string> showDialogs;
    // The ids of the program's own tool windows to show, in order, after
    // the dialogs.
    std::vector<int16_t> showToolWindows;
    // "TABLE;FORM": the form to print, in the printer look, into the PDF
    // file pdfPath names (both or neither).
    std::string printForm;
    std::string pdfPath;
    // The web server's port when the database opens, in place of the
    // structure's setting (-1: the setting decides; 0: the system chooses).
    int32_t webPort = -1;
    // Its secure port in place of the structure's (-1: the setting's; 0:
    // the system chooses), and the PEM files of the secure port's
    // certificate and key (empty: "cert.pem" and "key.pem" of the local
    // folder).
    int32_t webSecurePort = -1;
    std::string webCertificate;
    std::string webKey;
};

// Reads the options (argv[0] is the program); an argument that does not
// start with '-' names a document to open. False with a message in *error
// for an unknown option or a bad value (*options is then left as it was).
bool ParseShellOptions(const std::vector<std::string>& arguments, ShellOptions* options, std::string* error);
// The text of --help.
const char* ShellOptionsHelp();
// The options of the running program (empty before RunShellProgram reads them).
const ShellOptions& CurrentShellOptions();

// Whether an event of the main process ends its session: the frame's close
// request (the toolbox's quit event) or the application event 'QUIT'.
bool IsSessionQuitEvent(const TbEventRecord& event);

// Opening the database over the session is the database client's work,
// reached through the SessionLayers (SessionLayers.h); without them the
// opening answers kErrDatabaseNotAvailable.
// The start mode of the application environment.
constexpr int16_t kStartModeApplication = 2;

// The choice of a server when none is configured goes through the
// connection sequence (its documents, its kept address and search, then
// the connection dialog). CanAsk tells whether anybody answers the dialog;
// when it answers false (as the null delegate does) and neither a
// connection document nor a built client's kept address names a server,
// nobody is asked: the session runs without a server. ServerUnreachable
// shows why a chosen server could not be reached, before the dialog comes
// back. ShowFailure shows a failure that ends the session (a server that
// cannot be reached, a refused log-in) in an alert, before the window
// closes, when somebody sees it; the null delegate shows nothing.
class ServerChoiceDelegate {
public:
    virtual ~ServerChoiceDelegate() = default;
    virtual bool CanAsk() = 0;
    virtual void ServerUnreachable(const std::string& text) = 0;
    virtual void ShowFailure(const std::string& text) = 0;
};
class NullServerChoiceDelegate final : public ServerChoiceDelegate {
public:
    bool CanAsk() override { return false; }
    void ServerUnreachable(const std::string&) override {}
    void ShowFailure(const std::string&) override {}
};
// The delegate must outlive its use; ResetServerChoiceDelegate returns to
// the null one.
void SetServerChoiceDelegate(ServerChoiceDelegate& delegate);
void ResetServerChoiceDelegate();

// The program's own resources once the framework runs: the extension
// resource files above the program's file and the plug-in folders' names.
// (The other start values are the layers' own start-ups, which
// StartShellServices runs, the character tables and the sort order among
// them.)
void InitApplicationGlobals();
// The layers' start on an installed frame, in order: the framework, the
// frame layer's and the request channel's hooks, KQ.INI's and KQDEBUG.INI's
// settings, the scheduler with its semaphores, hooks, window system, event
// routing and the frame as its event source. StopShellServices undoes it
// (the frame itself stays).
void StartShellServices(DisplayFrame* frame);
void StopShellServices();

// The end of the program when the scheduler's quit path ends it without
// returning (TerminateApplication): the frame's placement is kept and the
// running copy's claim released.
void ShutdownShell();

// The folder of the program's executable (no trailing "/"): one copy runs
// per folder. Empty when the system does not tell.
std::string ShellProgramFolder();

// The program's exit codes. A failure's message goes to the error stream,
// a sentence with the error's number.
constexpr int kExitSuccess = 0;
constexpr int kExitCannotStart = 1;       // no frame, or a running copy refused the request
constexpr int kExitBadOptions = 2;
constexpr int kExitNoServer = 3;          // the server named by --server cannot be reached
constexpr int kExitDatabaseRefused = 4;   // the log-in was refused or the database cannot be opened
constexpr int kExitActionFailed = 5;      // an action asked on the command line failed, or the server was lost

// A failure of the session that the program above the shell met (an asked
// action that failed, the lost server): its sentence on the error stream,
// in an alert when somebody sees it, and the first failure's exit code is
// the program's.
void ReportSessionFailure(const std::string& text, int exitCode);
// The same for a failure whose sentence is already on the error stream.
void NoteSessionFailure(const std::string& text, int exitCode);

// The sentence for an error of connecting to the server at the address
// ("no server answers at 127.0.0.1:19813").
std::string ConnectionErrorText(int16_t error, const std::string& address);

// The copy of the program already running from this folder, if any: it is
// handed the request (the verb and the documents) and this copy ends;
// otherwise this copy claims the folder.
NativeInstanceClaim FindRunningInstance(const std::vector<std::string>& request, std::string* error);
// The program's frame window at the placement kept in the settings folder
// (the screen's size bounds it; the built-in size without one), headless
// when asked for or when no display exists; null when none opens.
std::unique_ptr<DisplayFrame> CreateFrameWindow(bool headless, const std::string& settingsFolder, Rect* placement);

// The whole program: its exit code (above).
int RunShellProgram(int argc, char** argv);
