#include "app/shell/ShellProgram.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/Collation.h"

#include "app/shell/ProgramExtensions.h"
#include "app/shell/EventLog.h"

#include "app/shell/ApplicationEnvironment.h"

#include "app/shell/DocumentTypes.h"
#include "app/shell/EventRouting.h"
#include "app/shell/FramePlacement.h"
#include "app/shell/MainToolbar.h"
#include "process/LanguageProcess.h"
#include "process/LocalSemaphores.h"
#include "process/PendingUpdates.h"
#include "process/ProcessControl.h"
#include "app/shell/PlatformServices.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/ProcessStackPool.h"
#include "app/shell/QuitSequence.h"
#include "app/shell/ShellDebugSettings.h"
#include "app/shell/ShellLayerServices.h"
#include "process/ShellSchedulerHooks.h"
#include "app/shell/ShellWindowServices.h"
#include "app/shell/StandardMenuBars.h"
#include "process/ShellSession.h"
#include "app/shell/ShellSettings.h"
#include "app/shell/ShellSplash.h"
#include "process/WindowActivation.h"
#include "app/shell/WindowProcedures.h"
#include "app/shell/WindowServices.h"
#include "framework/startup/FrameworkStartup.h"
#include "framework/ui/DrawingHelpers.h"
#include "framework/ui/VFrame.h"
#include "net/ConnectionSequence.h"
#include "net/NetComponents.h"
#include "transport/NetParamBlock.h"
#include "net/RequestChannel.h"
#include "protocol/NetFileTypes.h"
#include "protocol/ProgramVersion.h"
#include "protocol/SessionRequests.h"
#include "platform/display/DisplayFrame.h"
#include "platform/native/NativeDisplayMetrics.h"
#include "platform/native/NativeProcess.h"
#include "platform/native/NativeSingleInstance.h"
#include "platform/native/NativeSocket.h"
#include "platform/native/NativeWakeEvent.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kQuitMessage = FourCC("QUIT");
constexpr int32_t kFrameWidth = 1024;
constexpr int32_t kFrameHeight = 768;
// While busy, the frame shows what changed at most this often: a frame of a
// 60 Hz screen.
constexpr int32_t kBusyRefreshMs = 16;
// The main process's kind while it runs (a process of the shell, not of a
// user's method), and the kind it takes once made.
constexpr int32_t kMainProcessCreationKind = -10;
constexpr int32_t kMainProcessKind = -1;
// The main process waits for its events this many ticks at a time.
constexpr int32_t kMainProcessEventSleep = 60;
// The longest idle wait of the scheduler, in 1/256 tick: one second. The
// wait ends at once on input and on every wake post, so a long one costs
// nothing but keeps an idle program off the processor.
constexpr int16_t kIdleSleepLimit = 60 * 256;
// How long a connection attempt may wait for the server, in milliseconds.
constexpr int32_t kConnectWaitLimit = 20000;


// The connection of one session; its flags are the session flags
// (ShellSession.h), written on one fiber and read on another, which is
// safe because fibers switch only at yield points.
struct Session {
    const ShellOptions* options = nullptr;
    void* serverAddress = nullptr;
    bool connected = false;
};

// The options of the running program.
ShellOptions sOptions;
NullServerChoiceDelegate sNullServerChoice;
ServerChoiceDelegate* sServerChoice = &sNullServerChoice;
ServerChoiceDelegate* ServerChoice()
{
    return sServerChoice;
}
const bool kServerChoiceSlotListed = (RegisterDelegateSlot("ServerChoiceDelegate",
    [](const void*) { return sServerChoice != &sNullServerChoice; }, nullptr), true);

// The main process's number once it runs (the quit event goes to it).
int16_t sMainProcess = 0;
// Whether the session's link to the server is open (the quit notice goes
// only then).
bool sConnected = false;
// Tells the server that this client goes: req_hello with the quit notice's
// value. A connection busy with another request drops it.
void SendQuitNotice()
{
    if (!sConnected)
        return;
    (void)SendServerRequest(req_hello, HelloRequest{true, kHelloQuitNotice});   // its answer changes nothing
}

// The session's exit code: the first failure's.
int sExitCode = kExitSuccess;

void Report(const std::string& text)
{
    ReportLine(text);
}

// While the connection sequence tries a server, its own alerts say why a
// try failed, and the dialog comes back.
bool sFailureAlertsHeld = false;

// A failure of the session: its sentence on the error stream and, unless
// the user gave up himself, in an alert; the first one gives the exit code.
void ReportFailure(const std::string& text, int exitCode, bool alert = true, bool written = false)
{
    if (!written)
        ReportLine(text);
    if (sExitCode == kExitSuccess)
        sExitCode = exitCode;
    if (alert && !QuitRequested && !sFailureAlertsHeld)
        ServerChoice()->ShowFailure(text);
}

bool ParsePort(const std::string& text, uint16_t* port)
{
    if (text.empty() || text.size() > 5)
        return false;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint32_t(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    *port = uint16_t(value);
    return true;
}

// --- the frame as the scheduler's event source ---

bool FetchFromFrame(TbEventRecord* event, int32_t sleepTicks, void* context)
{
    auto* frame = static_cast<DisplayFrame*>(context);
    if (TbGetNextEvent(0xFFFF, event))
        return true;
    // A wake of the process queues already pending: no wait.
    if (NativeWaitForWake(0))
        return false;
    const int32_t timeoutMs = sleepTicks < 0 ? kNativeWaitForever : sleepTicks * 1000 / 60;
    if (!frame->WaitForInput(timeoutMs))
        return false;
    return TbGetNextEvent(0xFFFF, event);
}

// The frame's wait joined with the server's sockets and timers.
void WaitWithNetwork(int descriptor, int32_t timeoutMs, void*)
{
    (void)NetWaitForTrafficOr(descriptor, timeoutMs);   // the frame looks at its own descriptors next
}

void WakeFrame(void* context)
{
    static_cast<DisplayFrame*>(context)->PostWake();
}

// --- the main process ---

// The network components, loaded once for the session (a closed session
// unloads them).
bool EnsureNetwork()
{
    if (NetFindComponent(kNetKindTcp) != 0)
        return true;
    return LoadNetworkComponentsFrom("") && NetFindComponent(kNetKindTcp) != 0;
}

// Opens the link to the server named by the options, then the database
// over it; the error (0 when both opened). An address the connection
// sequence resolved is already in session.serverAddress.
int16_t ConnectSession(Session& session)
{
    const ShellOptions& options = *session.options;
    const std::string text = options.serverHost + ":" + std::to_string(options.serverPort);
    char line[320];
    if (!EnsureNetwork()) {
        ReportFailure("no network component is available", kExitNoServer);
        return kErrDatabaseNotAvailable;
    }
    SetConnectionComponent(NetFindComponent(kNetKindTcp));
    SetNetWaitLimit(kConnectWaitLimit);
    int16_t err = 0;
    if (session.serverAddress == nullptr) {
        unsigned char pascal[256];
        pascal[0] = uint8_t(text.size());
        std::memcpy(pascal + 1, text.data(), text.size());
        err = OpenServerSession(pascal, &session.serverAddress, ConnectionComponent());
    }
    if (err == 0) {
        SetServerAddress(session.serverAddress);
        err = ConnectToServer(session.serverAddress);
        session.connected = true;
        sConnected = err == 0;
    }
    if (err != 0) {
        ReportFailure(ConnectionErrorText(err, text) + " (error " + std::to_string(err) + ")", kExitNoServer);
        return err;
    }
    std::snprintf(line, sizeof line, "connected to the server %s", text.c_str());
    Report(line);
    err = CurrentSessionLayers().OpenDatabase();
    if (err != 0) {
        std::string sentence = CurrentSessionLayers().DescribeError(err);
        if (sentence.empty())
            sentence = err == kErrDatabaseNotAvailable ? "opening the database is not available"
                                                       : "the database cannot be opened";
        ReportFailure(sentence + " (error " + std::to_string(err) + ")", kExitDatabaseRefused);
    }
    return err;
}

void CloseServerSide(Session& session);

// --- the start-up connection through the connection sequence ---

// The session the sequence opens its database on, while it runs.
Session* sSequenceSession = nullptr;
// The last opening the sequence asked for opened the database (the log-in
// is part of the opening: open means logged in).
bool sSequenceOpened = false;

std::string PascalString(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The sequence's opening: the record's address as HOST:PORT, already
// resolved by the sequence. A server that cannot be reached shows why
// before the dialog comes back; a reached one whose database does not open
// has said so itself (its log-in alerts). The link of a failed try is
// closed, and the exit code stays the session's.
bool SequenceOpenDatabase(ServerRecord& record, void*)
{
    sSequenceOpened = false;
    if (sSequenceSession == nullptr)
        return false;
    Session& session = *sSequenceSession;
    const std::string address = PascalString(record.address);
    const size_t colon = address.rfind(':');
    uint16_t port = 0;
    if (colon == std::string::npos || colon == 0 || colon > 255 || !ParsePort(address.substr(colon + 1), &port)) {
        sServerChoice->ServerUnreachable("\"" + address + "\" is not a server address (HOST:PORT)");
        return false;
    }
    sOptions.serverHost = address.substr(0, colon);
    sOptions.serverPort = port;
    const int savedExit = sExitCode;
    // The record keeps its resolved address until the session takes it.
    session.serverAddress = record.addressRecord;
    sFailureAlertsHeld = true;
    const int16_t err = ConnectSession(session);
    sFailureAlertsHeld = false;
    if (err == 0) {
        record.addressRecord = nullptr;
        sSequenceOpened = true;
        return true;
    }
    const bool reached = sConnected;
    if (session.connected)
        CloseServerConnection();
    session.serverAddress = nullptr;
    session.connected = false;
    sConnected = false;
    SetServerAddress(nullptr);
    sOptions.serverHost.clear();
    sOptions.serverPort = 0;
    sExitCode = savedExit;
    if (!reached)
        sServerChoice->ServerUnreachable(ConnectionErrorText(err, address) + " (error " + std::to_string(err) + ")");
    return false;
}

bool SequenceStartupDocument(int32_t index, char* path, int32_t size, void*)
{
    if (index < 0 || size_t(index) >= sOptions.documents.size() || size <= 0)
        return false;
    const std::string& document = sOptions.documents[size_t(index)];
    if (document.size() >= size_t(size)) {
        // A path too long for the sequence names no document it can read.
        path[0] = 0;
        return true;
    }
    std::memcpy(path, document.c_str(), document.size() + 1);
    return true;
}

// Another database was chosen while one is open: the session ends and the
// next one goes through the sequence, which takes the kept choice.
void SequenceRequestReopen(uint32_t, void*)
{
    sOptions.serverHost.clear();
    sOptions.serverPort = 0;
    ReopenRequested = true;
    PostQuitEvent();
}

// What the connection sequence asks of the shell. The client carries no
// signature of its own, keeps no connection dates and leaves the backup
// scheduler alone when the sequence ends.
class ShellConnectionSequence final : public NullConnectionSequenceShell {
public:
    bool OpenDatabase(ServerRecord& record) override { return SequenceOpenDatabase(record, nullptr); }
    bool UserLoggedIn() override { return sSequenceOpened; }
    // The database is open whether the sequence or --server reached it.
    bool DatabaseIsOpen() override { return sConnected && (sSequenceOpened || DatabaseOpen != 0); }
    bool StartupDocument(int32_t index, char* path, int32_t size) override
    {
        return SequenceStartupDocument(index, path, size, nullptr);
    }
    // The Option key is Alt here: held at start-up, a built client skips its
    // kept address and its search.
    bool OptionKeyDown() override { return (TbCurrentModifiers() & kTbOptionKeyModifier) != 0; }
    void CloseSplash() override { (void)DestroySplashWindow(); }   // none shown is fine
    void RequestReopen(uint32_t action) override { SequenceRequestReopen(action, nullptr); }
    // The server's name the connection file gives, searched for first.
    bool SearchName(std::string* name) override { return GetDezudirAdarodSelectName(name) == 0 && !name->empty(); }
};
ShellConnectionSequence sConnectionSequence;

void RegisterConnectionSequence(Session& session)
{
    sSequenceSession = &session;
    SetConnectionSequenceShell(sConnectionSequence);
}

void UnregisterConnectionSequence()
{
    ResetConnectionSequenceShell();
    CloseDezudirAdarodFile();
    sSequenceSession = nullptr;
}

// Whether a document given at start-up is a connection document.
bool HasConnectionDocument()
{
    for (const std::string& document : sOptions.documents) {
        uint32_t type = 0;
        if (!ReadFileType(document.c_str(), &type))
            continue;
        for (const uint32_t wanted : kConnectionDocumentTypes)
            if (type == wanted)
                return true;
    }
    return false;
}

// How the start-up without a named server went.
enum class StartupChoice { kNotAsked, kOpened, kFailed };

// No server named: the connection sequence chooses one (a connection
// document, a built client's kept address or its published server, then
// the connection dialog until a database opens or the user gives up).
// Nobody is asked when nobody can answer and nothing else names a server.
StartupChoice ChooseAndOpenServer()
{
    if (!sServerChoice->CanAsk() && ConnectionSequenceRuns() == 0 && !HasConnectionDocument() && !IsBuiltClient())
        return StartupChoice::kNotAsked;
    if (!EnsureNetwork()) {
        ReportFailure("no network component is available", kExitNoServer);
        return StartupChoice::kFailed;
    }
    if (OpenServerConnection())
        return StartupChoice::kOpened;
    sOptions.serverHost.clear();
    sOptions.serverPort = 0;
    if (!QuitRequested)
        ReportFailure("no server was chosen", kExitNoServer, /*alert=*/false);
    return StartupChoice::kFailed;
}

void CloseServerSide(Session& session)
{
    if (session.connected)
        CloseServerConnection();
    if (session.serverAddress != nullptr)
        NetFreeAddress(session.serverAddress, ConnectionComponent());
    session.serverAddress = nullptr;
    session.connected = false;
    sConnected = false;
    SetServerAddress(nullptr);
    UnloadNetworkComponents();
}

void MainProcessBody(void* argument)
{
    Session& session = *static_cast<Session*>(argument);
    sMainProcess = CurrentProcessNumber();
    // The scheduler finishes its first step before the connection starts.
    YieldNow();
    (void)DestroySplashWindow();   // none shown is fine   // already gone is fine
    bool sessionOpen = true;
    StartupChoice choice = StartupChoice::kNotAsked;
    if (session.options->serverHost.empty())
        choice = ChooseAndOpenServer();
    if (choice != StartupChoice::kNotAsked) {
        // The connection sequence chose the server, or the user gave up.
        sessionOpen = choice == StartupChoice::kOpened;
    } else if (session.options->serverHost.empty()) {
        sessionOpen = true;
        Report("no server is configured");
        Report("(--server HOST:PORT names one; SIGTERM, Ctrl-C, kqclient --quit or closing the window ends this)");
    } else {
        sessionOpen = ConnectSession(session) == 0;
    }
    if (sessionOpen) {
        // The User environment's menu bar is the main process's until an
        // environment shows its own.
        ShowMenuBarByIndex(kUserEnvironmentBar);
        Report("ready");
        if (session.options->toolbar)
            (void)ShowMainToolbar(true);   // without its resources the program runs on without it
        SessionLayers& database = CurrentSessionLayers();
        if (database.StartMode() == kStartModeApplication && database.HasApplicationMenuBar() && !QuitRequested) {
            Report("the application environment runs");
            // Through its entry: the window shrinks when the settings hide
            // it, and the right-to-left layout holds while it runs.
            RunApplicationEnvironment();
        }
        TbEventRecord event{};
        while (!QuitRequested && !EndMainProcessRequested) {
            if (!ProcessWaitIdleEvent(kEveryProcessEventMask, &event, kMainProcessEventSleep))
                continue;
            if (MainToolbarTakesEvent(event))
                continue;
            if (IsSessionQuitEvent(event))
                QuitRequested = true;
            else if (const int32_t command = MenuCommandForEvent(event)) {
                char line[48];
                std::snprintf(line, sizeof line, "menu command %d/%d", int(command >> 16), int(command & 0xFFFF));
                Report(line);
                (void)PerformShellMenuCommand(command);   // the shell's menus answer only their own items
            }
        }
        // The environment has returned: the server learns that this client goes.
        SendQuitNotice();
        // The toolbar's window is the main process's: it goes with it.
        ReleaseMainToolbar();
    }
    EndMainProcessRequested = true;
    MainProcessEnded = true;
    sMainProcess = 0;
    // The quit sequence says when the main process may end its context
    // (the other processes have ended by then).
    // It sleeps on the flag: an alert of the exit method may stay open
    // meanwhile.
    while (!MainProcessMayEnd) {
        SetProcessWaitFlag(&MainProcessEndHeld);
        YieldNow();
        SetProcessWaitFlag(nullptr);
    }
    // The previous context it answers does not matter: the process ends.
    if (taskuser* context = CurrentLanguageContext())
        // Ending: nothing is left to tell.
        (void)EndProcessContext(context->contextNumber);
    EndCurrentProcess();
}

// The words of a request on one line, its control characters shown as '?'
// so that another copy cannot write terminal controls into the log.
std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty())
            text += ' ';
        for (char c : word)
            text += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    }
    return text;
}

// What arrived from outside while the loop waited: a request of another
// copy, a termination signal.
void TakeOutsideRequests()
{
    std::vector<std::string> request;
    while (NativeTakeInstanceRequest(&request)) {
        Report(("request from another copy: " + Joined(request)).c_str());
        if (!request.empty() && request[0] == "quit" && !QuitRequested)
            PostQuitEvent();
        request.clear();
    }
    if (NativeTerminationRequested() && !QuitForGood) {
        // The end of the user's session: the quit sequence runs for good.
        Report("termination signal: quitting");
        ShellMessage end;
        end.kind = ShellMessageKind::kEndSession;
        // The end of the session answers nothing.
        (void)FrameWindowProc(end);
    }
}

void RunSession(Session& session)
{
    // A new session starts from clear flags (the live-process count is the
    // processes' own).
    QuitRequested = false;
    EndMainProcessRequested = false;
    MainProcessEnded = false;
    ReopenRequested = false;
    SetMainProcessMayEnd(false);
    const int16_t mainContext = NewLanguageProcess(&MainProcessBody, 1, GetDefaultStackSize(3),
        reinterpret_cast<const unsigned char*>("\x04Main"), false, kMainProcessCreationKind, &session);
    if (mainContext == 0) {
        ReportFailure("cannot start the main process", kExitCannotStart);
        return;
    }
    SetProcessKind(mainContext, kMainProcessKind);
    // The session runs until the main process has left its environment, a
    // quit is asked for, or no language process lives any more.
    while (!(EndMainProcessRequested && MainProcessEnded) && !QuitRequested && LiveProcessCount > 0) {
        RunSchedulerStep(true);
        TakeOutsideRequests();
    }
    if (QuitInProgress) {
        // A process runs the quit sequence: it goes on until it is over.
        while (QuitInProgress && LiveProcessCount >= 0) {
            RunSchedulerStep(true);
            TakeOutsideRequests();
        }
    } else {
        if (!ReopenRequested)
            QuitForGood = true;
        QuitApplication(true);
    }
    Report(QuitForGood ? "the session closed for good" : "the session closed");
}

// Runs sessions until one ends without asking to open another database;
// between two, the scheduler, the language contexts and the server link
// of the closed session are torn down.
void RunSessions(Session& session)
{
    for (;;) {
        RunSession(session);
        if (!ReopenRequested || QuitForGood)
            return;
        CloseServerSide(session);
        DisposePendingUpdates();
        ResetPendingActivation();
        DisposeSchedulerTables();
        DisposeLanguageContexts();
        InitProcessScheduler(CurrentShellSettings().scheduler);
    }
}

} // namespace

void PostQuitEvent()
{
    if (!QuitRequested)
        SendQuitNotice();
    QuitRequested = true;
    if (sMainProcess != 0)
        (void)PostProcessEvent(sMainProcess, kQuitMessage, 0);   // the flag alone also ends it
}

void ShutdownShell()
{
    ReleaseStandardMenuBars();
    (void)SaveFramePlacement();   // only remembered for the next start
    NativeReleaseSingleInstance();
}

std::string ShellProgramFolder()
{
    std::string folder = NativeProgramFolder();
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string ConnectionErrorText(int16_t error, const std::string& address)
{
    switch (error) {
    case kNetErrClosed:
        return "no server answers at " + address;
    case kNetErrNoAddress:
        return "no address is known for " + address;
    case kNetErrTimedOut:
        return "the server at " + address + " did not answer in time";
    default:
        return "cannot connect to the server at " + address;
    }
}

bool ParseShellOptions(const std::vector<std::string>& arguments, ShellOptions* result, std::string* error)
{
    ShellOptions parsed;
    ShellOptions* options = &parsed;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--help" || arg == "-h") {
            options->help = true;
        } else if (arg == "--version") {
            options->version = true;
        } else if (arg == "--verbose") {
            options->verbose = true;
        } else if (arg == "--headless") {
            options->headless = true;
        } else if (arg == "--quit") {
            options->quit = true;
        } else if (arg == "--server") {
            const std::string value = i + 1 < arguments.size() ? arguments[++i] : std::string();
            const size_t colon = value.rfind(':');
            if (colon == std::string::npos || colon == 0 || colon > 255
                || !ParsePort(value.substr(colon + 1), &options->serverPort)) {
                *error = "--server needs HOST:PORT (a port from 1 to 65535), not \"" + value + "\"";
                return false;
            }
            options->serverHost = value.substr(0, colon);
        } else if (arg == "--user") {
            const std::string value = i + 1 < arguments.size() ? arguments[++i] : std::string();
            if (value.empty() || value.size() > 31) {
                *error = "--user needs a user name of 1 to 31 characters";
                return false;
            }
            options->user = value;
        } else if (arg == "--password-stdin") {
            options->passwordFromInput = true;
        } else if (arg == "--show") {
            options->show = true;
        } else if (arg == "--toolbar") {
            options->toolbar = true;
        } else if (arg == "--show-form") {
            const std::string value = i + 1 < arguments.size() ? arguments[++i] : std::string();
            const size_t semicolon = value.find(';');
            if (semicolon == std::string::npos || semicolon == 0 || semicolon + 1 == value.size()) {
                *error = "--show-form needs \"TABLE;FORM\", not \"" + value + "\"";
                return false;
            }
            options->showForm = value;
        } else if (arg == "--show-dialog") {
            const std::string value = i + 1 < arguments.size() ? arguments[++i] : std::string();
            const size_t name = value.find(';');
            const size_t length = name == std::string::npos ? value.size() : name;
            if (length == 0 || length > 31) {
                *error = "--show-dialog needs \"NAME[;TEXT...]\" with a name of 1 to 31 characters";
                return false;
            }
            options->showDialogs.push_back(value);
        } else if (arg == "--show-tool-window") {
            const std::string value = i + 1 < arguments.size() ? arguments[++i] : std::string();
            char* end = nullptr;
            const long id = value.empty() ? 0 : std::strtol(value.c_str(), &end, 10);
            if (value.empty() || end == nullptr || *end != 0 || id < 1 || id > 32767) {
                *error = "--show-tool-window needs the id of a tool window (1 to 32767), not \"" + value + "\"";
                return false;
            }
            options->showToolWindows.push_back(int16_t(id));
        } else if (arg == "--print-form") {
            const std::string value = i + 1 < arguments.size() ? arguments[++i] : std::string();
            const size_t semicolon = value.find(';');
            if (semicolon == std::string::npos || semicolon == 0 || semicolon + 1 == value.size()) {
                *error = "--print-form needs \"TABLE;FORM\", not \"" + value + "\"";
                return false;
            }
            options->printForm = value;
        } else if (arg == "--pdf") {
            const std::string value = i + 1 < arguments.size() ? arguments[++i] : std::string();
            if (value.empty()) {
                *error = "--pdf needs the path of the PDF file to write";
                return false;
            }
            options->pdfPath = value;
        } else if (arg == "--web-port") {
            const std::string value = i + 1 < arguments.size() ? arguments[++i] : std::string();
            char* end = nullptr;
            const long port = value.empty() ? -1 : std::strtol(value.c_str(), &end, 10);
            if (value.empty() || end == nullptr || *end != 0 || port < 0 || port > 65535) {
                *error = "--web-port needs a port from 0 to 65535, not \"" + value + "\"";
                return false;
            }
            options->webPort = int32_t(port);
        } else if (arg == "--web-secure-port") {
            const std::string value = i + 1 < arguments.size() ? arguments[++i] : std::string();
            char* end = nullptr;
            const long port = value.empty() ? -1 : std::strtol(value.c_str(), &end, 10);
            if (value.empty() || end == nullptr || *end != 0 || port < 0 || port > 65535) {
                *error = "--web-secure-port needs a port from 0 to 65535, not \"" + value + "\"";
                return false;
            }
            options->webSecurePort = int32_t(port);
        } else if (arg == "--web-certificate" || arg == "--web-key") {
            const std::string value = i + 1 < arguments.size() ? arguments[++i] : std::string();
            if (value.empty()) {
                *error = arg + " needs the path of a PEM file";
                return false;
            }
            (arg == "--web-key" ? options->webKey : options->webCertificate) = value;
        } else if (!arg.empty() && arg[0] != '-') {
            options->documents.push_back(arg);
        } else {
            *error = "unknown option " + arg + " (see --help)";
            return false;
        }
    }
    if (options->printForm.empty() != options->pdfPath.empty()) {
        *error = "--print-form and --pdf go together";
        return false;
    }
    *result = std::move(parsed);
    return true;
}

const char* ShellOptionsHelp()
{
    return "usage: kqclient [options] [document...]\n"
           "  --server HOST:PORT  the server to connect to (default: none)\n"
           "  --headless          use the headless frame even when a display exists\n"
           "  --quit              ask the copy running from this folder to quit\n"
           "  --user NAME         log in as this user (with --headless: no dialog)\n"
           "  --password-stdin    read the password from the standard input, one line\n"
           "                      a try (at most three tries)\n"
           "  --show              print the open database's tables, fields, forms and\n"
           "                      methods, then end the session\n"
           "  --show-form \"TABLE;FORM\"  after the start-up methods, show the table's form\n"
           "                      in a window of its own (headless: draw it, then end)\n"
           "  --show-dialog \"NAME[;TEXT...]\"  after the start-up methods, show the\n"
           "                      program's own dialog NAME with the texts (repeatable)\n"
           "  --show-tool-window ID  after the dialogs, show the program's own tool window\n"
           "                      ID (128: the structure browser; repeatable)\n"
           "  --print-form \"TABLE;FORM\"  after the start-up methods, print the table's\n"
           "                      form in the printer look, one A4 page, into the file\n"
           "  --pdf FILE          that --print-form writes (a PDF file)\n"
           "  --toolbar           show the main toolbar once the session is ready\n"
           "  --web-port PORT     start the web server on this port when the database\n"
           "                      opens (0: a port the system chooses)\n"
           "  --web-secure-port PORT  its port of TLS connections when secure connections\n"
           "                      are on (0: a port the system chooses)\n"
           "  --web-certificate FILE, --web-key FILE  the PEM certificate (chain) and\n"
           "                      private key of the secure port (default: cert.pem and\n"
           "                      key.pem of the database's local folder)\n"
           "  --verbose           also report the variables the methods left, and other\n"
           "                      details, on the error stream\n"
           "  --version           print the program's version\n"
           "  -h, --help          this text\n"
           "One copy runs per program folder: a second one hands its arguments to the\n"
           "first and ends. It prints \"kqclient: ready\" once its session waits for\n"
           "events; SIGTERM, SIGINT, closing the window (Ctrl+Q, Alt+F4) or --quit ends it.\n"
           "What it does and what fails is written on the error stream, in UTF-8; the\n"
           "output carries only what --show prints.\n"
           "Exit codes: 0 the session ran; 1 it could not start; 2 bad options; 3 the\n"
           "server cannot be reached; 4 the log-in was refused or the database cannot be\n"
           "opened; 5 an action asked here failed (--print-form, --show-form), or the\n"
           "connection to the server was lost.\n"
           "Example (a kqserver serving the sample on its default port):\n"
           "  echo alice-pw | kqclient --server 127.0.0.1:19813 --user Alice --password-stdin\n";
}

void ReportSessionFailure(const std::string& text, int exitCode)
{
    ReportFailure(text, exitCode);
}

void NoteSessionFailure(const std::string& text, int exitCode)
{
    ReportFailure(text, exitCode, /*alert=*/true, /*written=*/true);
}

bool IsSessionQuitEvent(const TbEventRecord& event)
{
    if (event.what == kApplicationEvent)
        return event.message == kQuitMessage;
    return event.what == kTbHighLevelEvent && event.message == kTbAppleEventClass
        && ((uint32_t(uint16_t(event.where.v)) << 16) | uint16_t(event.where.h)) == kTbQuitEventId;
}

void SetServerChoiceDelegate(ServerChoiceDelegate& delegate)
{
    sServerChoice = &delegate;
}

void ResetServerChoiceDelegate()
{
    sServerChoice = &sNullServerChoice;
}

const ShellOptions& CurrentShellOptions()
{
    return sOptions;
}

void InitApplicationGlobals()
{
    // The extension files come before the program's own resources.
    (void)OpenProgramResourceFiles();   // none: the program's file alone
    LoadPluginFolderNames();
}

void StartShellServices(DisplayFrame* frame)
{
    const int32_t startupDialect = StartLayersBeforeFramework();
    FrameworkStartup(nullptr, startupDialect);
    InitApplicationGlobals();
    StartLayerServices();
    RegisterFrameLayerHooks();
    RegisterShellWindowServices();
    RegisterRequestChannel();
    // KQ.INI gives the time slices; without MAXTIME the idle wait may last
    // up to a second (it ends at once on input and on every wake).
    SchedulerSettings defaults;
    defaults.maxTime = kIdleSleepLimit;
    SetCurrentShellSettings(LoadShellSettings(ShellSettingsFolder(), defaults));
    ApplyDebugSettings(CurrentShellSettings().debug);
    // The character tables, the command lists and the client's sort order.
    InitCollationAtStart();
    // The system's facts the drawing and the commands read.
    (void)DetectWindowsVersion();
    LoadSystemColors();
    StoreProgramFileName(0);
    RegisterDocumentTypeTable(BuiltInDocumentTypes());
    ResetSessionFlags();
    InitProcessScheduler(CurrentShellSettings().scheduler);
    CreateLocalSemaphoreList();
    RegisterSchedulerHooks();
    SetShellWindowSystem(ToolboxWindowSystem());
    SetUpdateMerging(true);
    InstallEventRouting();
    SetSchedulerEventSource({&FetchFromFrame, frame});
    if (frame != nullptr)
        frame->SetOutsideWait(&WaitWithNetwork, nullptr);
    StartEventLog();
}

void StopShellServices()
{
    StopEventLog();
    ResetCollation();
    CloseProgramResourceFiles();
    SetSchedulerEventSource({});
    SetSchedulerEventRouter(nullptr, nullptr);
    DisposePendingUpdates();
    ResetPendingActivation();
    SetShellWindowSystem({});
    DisposeSchedulerTables();
    DisposeLanguageContexts();
    DisposeLocalSemaphoreList();
    UnregisterSchedulerHooks();
    UnregisterShellWindowServices();
    (void)DestroySplashWindow();   // already gone is fine
    ClearHelpMenu();
    UnregisterDocumentTypeTable();
    DisposeProcessStackPool();
    ReleaseDebugSettings();
    StopLayerServices();
    FrameworkShutdown();
    StopLayersAfterFramework();
}

NativeInstanceClaim FindRunningInstance(const std::vector<std::string>& request, std::string* error)
{
    return NativeClaimSingleInstance(ShellProgramFolder(), request, error);
}

std::unique_ptr<DisplayFrame> CreateFrameWindow(bool headless, const std::string& settingsFolder, Rect* placement)
{
    // The frame takes the size it had when the program last ended.
    const NativeDisplayMetrics screen = NativeGetDisplayMetrics();
    Rect area{};
    area.bottom = int16_t(screen.vertRes > 0x7FFF ? 0x7FFF : screen.vertRes);
    area.right = int16_t(screen.horzRes > 0x7FFF ? 0x7FFF : screen.horzRes);
    Rect fallback{};
    fallback.bottom = kFrameHeight;
    fallback.right = kFrameWidth;
    *placement = LoadFramePlacement(settingsFolder, area, fallback);
    return OpenDisplayFrame(headless ? DisplayChoice::kHeadless : DisplayChoice::kAutomatic,
        placement->right - placement->left, placement->bottom - placement->top);
}

int RunShellProgram(int argc, char** argv)
{
    // Before any thread starts, so that only the watch thread hears them.
    NativeBlockTerminationSignals();
    std::vector<std::string> arguments(argv, argv + argc);
    ShellOptions options;
    std::string error;
    if (!ParseShellOptions(arguments, &options, &error)) {
        ReportLine(error);
        return kExitBadOptions;
    }
    if (options.help) {
        std::fputs(ShellOptionsHelp(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kqclient %s\n", kProgramVersion);
        return 0;
    }
    sOptions = options;
    SetVerboseReports(options.verbose);

    std::vector<std::string> request{options.quit ? "quit" : "open"};
    request.insert(request.end(), arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    const NativeInstanceClaim claim = FindRunningInstance(request, &error);
    if (claim == NativeInstanceClaim::kHandedOver) {
        Report("another copy runs from this folder; it took the request");
        return 0;
    }
    if (claim == NativeInstanceClaim::kRefused) {
        ReportLine("another copy runs from this folder: " + error);
        return kExitCannotStart;
    }
    if (claim == NativeInstanceClaim::kUnavailable)
        ReportLine("running without the single-copy check: " + error);
    if (options.quit) {
        Report("no copy runs from this folder");
        NativeReleaseSingleInstance();
        return 0;
    }

    const std::string settingsFolder = PlacementFolder();
    Rect placement{};
    std::unique_ptr<DisplayFrame> frame = CreateFrameWindow(options.headless, settingsFolder, &placement);
    if (frame == nullptr) {
        ReportLine("cannot open the frame window");
        NativeReleaseSingleInstance();
        return kExitCannotStart;
    }
    if (frame->Kind() == DisplayKind::kSdl)
        ReportLine("frame: SDL2 window");
    else if (options.headless)
        ReportLine("frame: headless (asked for)");
    else
        ReportLine("frame: headless (no display)");
    frame->Install();
    frame->SetBusyRefreshInterval(kBusyRefreshMs);
    // Buttons and toolbars draw in the system's button colours.
    UseSystemButtonColors = 1;

    StartShellServices(frame.get());
    SetPlacedFrame(frame.get(), placement, settingsFolder);
    // A quit that ends the program from inside the scheduler keeps these too.
    SetTerminationRoutine(&ShutdownShell);
    (void)ShowSplashWindow();   // only when the resources hold its picture
    if (!NativeStartInstanceWatch(&WakeFrame, frame.get()))
        ReportLine("cannot watch for requests and signals");

    Session session;
    // The connection dialog may name the server later: the running options.
    session.options = &sOptions;
    RegisterConnectionSequence(session);
    RunSessions(session);
    UnregisterConnectionSequence();

    // Shutdown, in order: the watch (it wakes the frame), the session's
    // connection, the scheduler and its processes, the framework, the frame.
    SetTerminationRoutine(nullptr);
    NativeReleaseSingleInstance();
    CloseServerSide(session);
    if (!SaveFramePlacement())
        ReportLine("cannot keep the frame's placement");
    SetPlacedFrame(nullptr, {}, {});
    StopShellServices();
    frame.reset();
    Report("ended");
    return sExitCode;
}
