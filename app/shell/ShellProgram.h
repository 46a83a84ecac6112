// The program's entry and its session: the options, the single running copy
// per program folder, the frame window, the start of the framework and of
// the layers' hooks, the main process on its fiber and the session loop on
// the scheduler step, and the shutdown in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DisplayFrame;
struct TbEventRecord;

struct ShellOptions {
    bool help = false;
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

// Opening the database over the session is the database client's work; it
// registers here. Unset, the opening answers kErrDatabaseNotAvailable.
// After the opening (and its start-up methods), the start mode the methods
// asked for and whether the database has an application menu bar: in the
// application mode with one, the main process runs the application
// environment (RunApplicationEventLoop) before its own event loop.
struct SessionDatabaseHooks {
    int16_t (*openDatabase)(void* context) = nullptr;
    int16_t (*startMode)(void* context) = nullptr;
    bool (*hasApplicationMenuBar)(void* context) = nullptr;
    void* context = nullptr;
};
// The start mode of the application environment.
constexpr int16_t kStartModeApplication = 2;
void SetSessionDatabaseHooks(const SessionDatabaseHooks& hooks);
constexpr int16_t kErrDatabaseNotAvailable = -10050;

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

// The whole program: the exit code (0; 2 for bad options; 1 when the frame
// cannot be opened or a running copy refused this one's request).
int RunShellProgram(int argc, char** argv);
