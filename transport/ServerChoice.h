// The TCP component's server-choice dialog and its list of known servers.
//
// The list lives in the text file "KQNCTCP.INI" (lines end with CR LF; a
// line is read with at most 79 characters, its end included): line 1 the
// last server chosen from the network (server TAB computer), line 2 the
// last known server chosen (its label with the first '@' as a TAB), then
// one known server per line: address text, a space, the label ("server@
// computer"). Every change rewrites the file through "tmpfile" beside it.
//
// The dialog's logic is here; its window is the program's: a
// ServerChoiceView runs the modal loop, calling the dialog's commands and
// timers, and answers its questions. Without a view the dialog cannot run
// and ends as cancelled.
#pragma once

#include "transport/TcpDiscovery.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr const char* kServerListFileName = "KQNCTCP.INI";
constexpr int32_t kServerListLineLimit = 79;

// Results of the dialog.
constexpr int32_t kChoiceNetwork = 20;
constexpr int32_t kChoiceKnown = 10;
constexpr int32_t kChoiceOtherComponent = 2;
constexpr int32_t kChoiceCancelled = -10020;
constexpr int32_t kChoiceCannotStart = -10002;
constexpr int32_t kChoiceRunning = 1;

// Strings of the component's resources the dialog shows.
constexpr int16_t kChoiceStrRemoveQuestion = 2;
constexpr int16_t kChoiceStrFileFailed = 5;
constexpr int16_t kChoiceStrReplaceQuestion = 81;
constexpr int16_t kChoiceStrReplaceCaption = 82;
constexpr int16_t kChoiceStrRemoveCaption = 83;
constexpr int16_t kChoiceStrTitle = 84;
constexpr int16_t kChoiceStrNetworkMode = 85;
constexpr int16_t kChoiceStrKnownMode = 86;
constexpr int16_t kChoiceStrHeading = 87;

struct KnownServer {
    std::string address;
    std::string label;
};

class ServerListFile {
public:
    explicit ServerListFile(std::string path) : fPath(std::move(path)) {}

    // Opens the file, making it (with two empty lines) when missing or
    // empty. 0 or -10002.
    int16_t Open();
    const std::string& Path() const { return fPath; }
    // The lines as read (line ends removed).
    const std::vector<std::string>& Lines() const { return fLines; }
    // The file's bytes as lines (at least two).
    static std::vector<std::string> ParseLines(const std::string& bytes);
    // Takes lines as if read from the file.
    void SetLines(std::vector<std::string> lines) { fLines = std::move(lines); }
    // Line 1: the last network choice.
    void LastNetworkChoice(std::string* server, std::string* computer) const;
    // Line 2's first word, with its tab shown as '@'.
    std::string LastKnownLabel() const;
    // Lines 3 onward with a label.
    std::vector<KnownServer> Known() const;
    // The address of the line holding the label; empty when none.
    std::string AddressOf(const std::string& label) const;

    int16_t SetLastNetworkChoice(const std::string& server, const std::string& computer);
    int16_t SetLastKnownLabel(const std::string& label);
    // Appends address and label, or replaces the address of the label's line.
    int16_t PutKnown(const std::string& address, const std::string& label);
    int16_t RemoveKnown(const std::string& label);

private:
    int16_t Load();
    int16_t Rewrite(const std::vector<std::string>& lines);
    int32_t LineOf(const std::string& label) const;

    std::string fPath;
    std::vector<std::string> fLines;
};

// The network list's text of an answer: the server name, tabs to the
// computer-name column (names are measured at 6 pixels a character), the
// computer name.
std::string NetworkEntryText(const SearchAnswer& answer);
inline std::string ServerLabel(const SearchAnswer& answer)
{
    return answer.server + '@' + answer.computer;
}

class ServerChoiceDialog;

class ServerChoiceView {
public:
    virtual ~ServerChoiceView() = default;
    // Runs the dialog until it ends (dialog.Result() is then not
    // kChoiceRunning), calling its commands and timers.
    virtual void Run(ServerChoiceDialog& dialog) = 0;
    virtual bool AskYesNo(int16_t message, int16_t caption) = 0;
    virtual void Warn(int16_t message) = 0;
};

// The view the component's dialog uses (none at first).
void SetServerChoiceView(ServerChoiceView* view);
ServerChoiceView* GetServerChoiceView();
// Where the known-servers file lives when no folder was set: the client's
// network folder, which the connection layer knows and hands here when it
// registers the component. The default knows none: the file is then looked
// for in the working folder.
class ServerListFolderSource {
public:
    virtual ~ServerListFolderSource() = default;
    virtual std::string Folder() { return {}; }
};
void SetServerListFolderSource(ServerListFolderSource* source);
// The folder of the known-servers file (default: the source's folder).
void SetServerListFolder(const std::string& folder);
std::string ServerListPath();

class ServerChoiceDialog {
public:
    enum Mode { kNetworkMode = 20, kKnownMode = 10 };

    // broadcast: 0 known servers only, 1 both, 2 network only.
    ServerChoiceDialog(ServerChoiceView& view, const std::string& searchName, uint16_t port,
        int32_t broadcast, int32_t otherComponents, const std::string& heading);
    ~ServerChoiceDialog();
    ServerChoiceDialog(const ServerChoiceDialog&) = delete;
    ServerChoiceDialog& operator=(const ServerChoiceDialog&) = delete;

    // Starts (search socket, first request, file) and runs the view; the result.
    int32_t Run();

    // --- commands of the window ---
    void NetworkTimer();   // every 5 s: a new request, the reply table restarts
    void ReplyTimer();     // every 3 s: collect answers into the network list
    void SelectNetwork(int32_t index);
    void SelectKnown(int32_t index);
    void FocusNetwork() { EnterMode(kNetworkMode); }
    void FocusKnown() { EnterMode(kKnownMode); }
    void SetLabelText(const std::string& text);
    void SetAddressText(const std::string& text);
    void Add();
    void Remove();
    void SwitchMode();
    void OK();
    void Cancel();
    void OtherComponent();

    // --- what the window shows ---
    Mode CurrentMode() const { return fMode; }
    const std::string& Heading() const { return fHeading; }
    const std::vector<std::string>& NetworkEntries() const { return fNetworkEntries; }
    const std::vector<std::string>& KnownLabels() const { return fKnownLabels; }
    int32_t NetworkSelection() const { return fNetworkSelection; }
    int32_t KnownSelection() const { return fKnownSelection; }
    const std::string& LabelText() const { return fLabelText; }
    const std::string& AddressText() const { return fAddressText; }
    bool OKEnabled() const { return fOKEnabled; }
    bool AddEnabled() const { return fAddEnabled; }
    bool RemoveEnabled() const { return fRemoveEnabled; }
    bool ModeSwitchEnabled() const { return fModeSwitchEnabled; }
    bool OtherEnabled() const { return fOtherComponents > 0; }
    int32_t Result() const { return fResult; }

    // --- the choice ---
    const std::string& ChosenServer() const { return fServer; }
    const std::string& ChosenComputer() const { return fComputer; }
    const std::string& ChosenLabel() const { return fChosenLabel; }
    const std::string& ChosenAddressText() const { return fChosenAddress; }
    // The reply whose names match the choice without regard to case.
    const SearchAnswer* ChosenReply() const;

private:
    void EnterMode(Mode mode);
    void End(int32_t result);
    void ReselectLastServer();
    void FillKnown();

    ServerChoiceView& fView;
    std::unique_ptr<ServerSearch> fSearch;
    std::unique_ptr<ServerListFile> fFile;
    std::string fSearchName;
    uint16_t fPort;
    int32_t fBroadcast;
    int32_t fOtherComponents;
    std::string fHeading;
    Mode fMode = kNetworkMode;
    std::vector<SearchAnswer> fReplies;
    std::vector<std::string> fNetworkEntries;
    std::vector<std::string> fKnownLabels;
    int32_t fNetworkSelection = -1;
    int32_t fKnownSelection = -1;
    std::string fLabelText;
    std::string fAddressText;
    bool fOKEnabled = false;
    bool fAddEnabled = false;
    bool fRemoveEnabled = false;
    bool fModeSwitchEnabled = true;
    int32_t fResult = kChoiceRunning;
    std::string fServer;
    std::string fComputer;
    std::string fChosenLabel;
    std::string fChosenAddress;
};

// The most replies the dialog keeps per request.
constexpr int32_t kMaxServerReplies = 127;
