// The server-choice dialog's logic and the known-servers file.
#include "transport/ServerChoice.h"

#include "transport/NetParamBlock.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Lets the user pick a server from the answers to a network search or from a file of known
// servers, and remembers the choice for the next time. The file is held as lines: the last network
// choice, the last known label, then one "address label" line for each known server. A change is
// made on a copy of the lines, written to disk and read back. ServerChoiceDialog::Run opens search
// and file, enters a mode and gives control to the view, which calls the timer, selection and
// button methods until End has set a result. Run must come first, because it creates the file
// object the other methods use.
ServerChoiceView* sView = nullptr;
std::string sListFolder;
ServerListFolderSource sNoFolderSource;
// Not null even before a source is set, so ServerListPath can call it unchecked. The source is not
// owned and must outlive its use here.
ServerListFolderSource* sFolderSource = &sNoFolderSource;

constexpr const char* kTemporaryName = "tmpfile";
constexpr int32_t kCharacterWidth = 6;   // pixels of a character in the network list

// Keeps the slash, so a name can be appended directly: "/a/b" gives "/a/". A bare name gives an
// empty folder.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    // Binary mode with a written-out CR LF gives the same bytes on all platforms.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = true;
    for (const std::string& line : lines)
        ok = ok && std::fprintf(file, "%s\r\n", line.c_str()) >= 0;
    // The close comes first so that it also happens after a failed write, and its result counts
    // because buffered text may reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

bool CopyFile(const std::string& from, const std::string& to)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr)
        return false;
    // Opening empties the target, so the two paths must not name the same file.
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (out == nullptr) {
        std::fclose(in);
        return false;
    }
    char buffer[4096];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        ok = ok && std::fwrite(buffer, 1, n, out) == n;
    std::fclose(in);
    return std::fclose(out) == 0 && ok;
}

bool SameText(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal takes no end for b and would read past it if
    // b were shorter.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts are needed because tolower is undefined for negative values, which a
               // plain char can have outside ASCII.
               return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
           });
}

std::string FirstWord(const std::string& line)
{
    // Without a space, find gives npos and the whole line is the word.
    return line.substr(0, line.find(' '));
}

// The label of a known server's line: the text after its first space, a
// tab shown as '@'.
std::string LabelOfLine(const std::string& line)
{
    size_t space = line.find(' ');
    // A line without a space has no label, and Known leaves it out.
    if (space == std::string::npos)
        return std::string();
    std::string label = line.substr(space + 1);
    std::replace(label.begin(), label.end(), '\t', '@');
    return label;
}

} // namespace

// --- the file ---

int16_t ServerListFile::Open()
{
    // A missing or empty file is first filled with two empty lines, the places of the two
    // remembered choices, and then read like any other.
    std::FILE* file = std::fopen(fPath.c_str(), "rb");
    if (file == nullptr) {
        if (!WriteLines(fPath, { "", "" }))
            return kNetErrClosed;
    } else {
        std::fseek(file, 0, SEEK_END);
        long size = std::ftell(file);
        std::fclose(file);
        if (size <= 0 && !WriteLines(fPath, { "", "" }))
            return kNetErrClosed;
    }
    return Load();
}

std::vector<std::string> ServerListFile::ParseLines(const std::string& bytes)
{
    // Lines are read with at most 79 characters, the line end (one
    // character once CR LF is read as text) included: longer lines go on
    // as the next line.
    std::vector<std::string> lines;
    std::string line;
    // Tells whether characters came since the last finished line, so a file that ends with a line
    // end gets no extra empty line.
    bool any = false;
    for (char c : bytes) {
        any = true;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
            any = false;
            continue;
        }
        // A carriage return at the limit may still be the start of a line
        // end; any other character there starts the next piece.
        if (int32_t(line.size()) >= kServerListLineLimit) {
            // Reached only when the full piece ends in a carriage return that no line feed
            // followed, as other full pieces are stored below at once. The return then stays part
            // of the text.
            lines.push_back(line);
            line.clear();
        }
        line += c;
        // The line end after a text that exactly fills the limit still makes an empty line of its
        // own. PutKnown therefore allows one character less than the limit.
        if (int32_t(line.size()) >= kServerListLineLimit && c != '\r') {
            lines.push_back(line);
            line.clear();
            any = false;
        }
    }
    if (any) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    while (lines.size() < 2)
        lines.emplace_back();
    return lines;
}

// Replaces fLines only after the file was opened; when that fails, the lines held before stay.
int16_t ServerListFile::Load()
{
    std::FILE* file = std::fopen(fPath.c_str(), "rb");
    if (file == nullptr)
        return kNetErrClosed;
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    fLines = ParseLines(bytes);
    return 0;
}

// Writes the new text to a temporary file beside the list first, so the list isn't touched when
// that write fails. Reading it back makes fLines what a later start would see, with an overlong
// line already split. Callers pass a changed copy, so fLines keeps its old content when writing
// fails.
int16_t ServerListFile::Rewrite(const std::vector<std::string>& lines)
{
    std::string temporary = FolderOf(fPath) + kTemporaryName;
    bool ok = WriteLines(temporary, lines) && CopyFile(temporary, fPath);
    std::remove(temporary.c_str());
    if (!ok)
        return kNetErrClosed;
    return Load();
}

void ServerListFile::LastNetworkChoice(std::string* server, std::string* computer) const
{
    // The conditional gives a temporary string in both cases, and binding it to the reference
    // keeps it alive to the end of the method.
    const std::string& line = fLines.empty() ? std::string() : fLines[0];
    // "alpha", a tab and "beta" give server "alpha" and computer "beta"; without a tab the whole
    // line is the server.
    size_t tab = line.find('\t');
    *server = line.substr(0, tab);
    *computer = tab == std::string::npos ? std::string() : line.substr(tab + 1);
}

std::string ServerListFile::LastKnownLabel() const
{
    std::string label = fLines.size() > 1 ? FirstWord(fLines[1]) : std::string();
    std::replace(label.begin(), label.end(), '\t', '@');
    return label;
}

// Lines without a label are left out, so a position in the result need not match a line number.
// Other methods therefore find lines by label.
std::vector<KnownServer> ServerListFile::Known() const
{
    std::vector<KnownServer> known;
    for (size_t i = 2; i < fLines.size(); ++i) {
        std::string label = LabelOfLine(fLines[i]);
        if (!label.empty())
            known.push_back({ FirstWord(fLines[i]), label });
    }
    return known;
}

// Compares with regard to case and takes the first match. The result counts the two leading lines,
// so the first known server is 2 and can be used directly as an index into fLines.
int32_t ServerListFile::LineOf(const std::string& label) const
{
    for (size_t i = 2; i < fLines.size(); ++i) {
        if (LabelOfLine(fLines[i]) == label)
            return int32_t(i);
    }
    return -1;
}

std::string ServerListFile::AddressOf(const std::string& label) const
{
    int32_t line = LineOf(label);
    return line < 0 ? std::string() : FirstWord(fLines[size_t(line)]);
}

int16_t ServerListFile::SetLastNetworkChoice(const std::string& server, const std::string& computer)
{
    std::vector<std::string> lines = fLines;
    lines[0] = server + '\t' + computer;
    return Rewrite(lines);
}

int16_t ServerListFile::SetLastKnownLabel(const std::string& label)
{
    std::vector<std::string> lines = fLines;
    std::string line = label;
    size_t at = line.find('@');
    // The first '@' is stored as a tab, which LastKnownLabel turns back into '@'.
    if (at != std::string::npos)
        line[at] = '\t';
    lines[1] = line;
    return Rewrite(lines);
}

int16_t ServerListFile::PutKnown(const std::string& address, const std::string& label)
{
    // An address holds no space and a line must fit its limit, else it
    // could not be read back as written.
    if (address.empty() || address.find(' ') != std::string::npos || label.empty()
        || int32_t(address.size() + 1 + label.size()) > kServerListLineLimit - 1)
        return kNetErrNoAddress;
    std::vector<std::string> lines = fLines;
    // The label is the key: a listed one gets its new address in place and keeps its position, a
    // new one goes to the end. Two labels may share an address.
    int32_t line = LineOf(label);
    if (line < 0)
        lines.push_back(address + ' ' + label);
    else
        lines[size_t(line)] = address + ' ' + label;
    return Rewrite(lines);
}

int16_t ServerListFile::RemoveKnown(const std::string& label)
{
    int32_t line = LineOf(label);
    // An unknown label counts as success and writes nothing.
    if (line < 0)
        return 0;
    std::vector<std::string> lines = fLines;
    lines.erase(lines.begin() + line);
    return Rewrite(lines);
}

// --- settings ---

void SetServerChoiceView(ServerChoiceView* view)
{
    sView = view;
}

ServerChoiceView* GetServerChoiceView()
{
    return sView;
}

void SetServerListFolderSource(ServerListFolderSource* source)
{
    // Null brings back the built-in source, so the pointer stays usable.
    sFolderSource = source != nullptr ? source : &sNoFolderSource;
}

// An empty folder makes ServerListPath ask the folder source again.
void SetServerListFolder(const std::string& folder)
{
    sListFolder = folder;
    if (!sListFolder.empty() && sListFolder.back() != '/')
        sListFolder += '/';
}

std::string ServerListPath()
{
    // A folder that was set wins over the source. If both are empty, the path is the bare file
    // name in the current directory.
    std::string folder = sListFolder;
    if (folder.empty()) {
        folder = sFolderSource->Folder();
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
    }
    return folder + kServerListFileName;
}

std::string NetworkEntryText(const SearchAnswer& answer)
{
    int32_t width = int32_t(answer.server.size()) * kCharacterWidth;
    // Longer names get fewer tabs: 9 characters are 54 pixels and get 3, 10 are 60 and get 2, 22
    // are 132 and get 1. ReplyTimer also uses the text to recognize duplicates.
    int32_t tabs = width < 60 ? 3 : width < 128 ? 2 : 1;
    return answer.server + std::string(size_t(tabs), '\t') + answer.computer;
}

// --- the dialog ---

ServerChoiceDialog::ServerChoiceDialog(ServerChoiceView& view, const std::string& searchName,
    uint16_t port, int32_t broadcast, int32_t otherComponents, const std::string& heading)
    : fView(view), fSearchName(searchName), fPort(port), fBroadcast(broadcast),
      fOtherComponents(otherComponents), fHeading(heading)
{
}

ServerChoiceDialog::~ServerChoiceDialog() = default;

int32_t ServerChoiceDialog::Run()
{
    fSearch = std::make_unique<ServerSearch>(fSearchName, fPort);
    if (!fSearch->Open())
        return kChoiceCannotStart;
    fFile = std::make_unique<ServerListFile>(ServerListPath());
    if (fFile->Open() != 0) {
        fView.Warn(kChoiceStrFileFailed);
        return kChoiceCannotStart;
    }
    // 0 offers known servers only, 2 the network only; other values start with the network and let
    // the user switch.
    if (fBroadcast != 0) {
        EnterMode(kNetworkMode);
        (void)fSearch->Send();   // a search that is not sent finds nothing; the list shows that
        fModeSwitchEnabled = fBroadcast != 2;
    } else {
        EnterMode(kKnownMode);
        fModeSwitchEnabled = false;
    }
    fView.Run(*this);
    // A view that returns without any button having called End counts as cancelled.
    if (fResult == kChoiceRunning)
        fResult = kChoiceCancelled;
    // With the search gone, a late timer call returns at once. The replies stay, so ChosenReply
    // still works after Run.
    fSearch.reset();
    return fResult;
}

void ServerChoiceDialog::End(int32_t result)
{
    fResult = result;
    // Only closes the search; Run destroys it once the view has returned.
    if (fSearch)
        fSearch->Close();
}

void ServerChoiceDialog::EnterMode(Mode mode)
{
    fMode = mode;
    if (mode == kNetworkMode) {
        fFile->LastNetworkChoice(&fServer, &fComputer);
        fKnownSelection = -1;
        fAddEnabled = fRemoveEnabled = false;
        ReselectLastServer();
        return;
    }
    FillKnown();
    // Both are cleared before the loop, because SelectKnown sets them again when the last label is
    // still listed.
    fRemoveEnabled = false;
    fOKEnabled = false;
    std::string last = fFile->LastKnownLabel();
    for (size_t i = 0; i < fKnownLabels.size(); ++i) {
        if (!last.empty() && fKnownLabels[i] == last)
            SelectKnown(int32_t(i));
    }
    // A server picked in the network list is offered for adding, and its texts replace those
    // SelectKnown may just have filled in. The index is checked because NetworkTimer can have
    // emptied the table since.
    fAddEnabled = fNetworkSelection >= 0 && size_t(fNetworkSelection) < fReplies.size();
    if (fAddEnabled) {
        fLabelText = ServerLabel(fReplies[size_t(fNetworkSelection)]);
        fAddressText = DottedAddress(fReplies[size_t(fNetworkSelection)].ip);
    }
}

void ServerChoiceDialog::FillKnown()
{
    fKnownLabels.clear();
    for (const KnownServer& known : fFile->Known())
        fKnownLabels.push_back(known.label);
}

// Finds the selection by its names, because positions change whenever the table is rebuilt.
void ServerChoiceDialog::ReselectLastServer()
{
    fNetworkSelection = -1;
    for (size_t i = 0; i < fReplies.size(); ++i) {
        if (fReplies[i].server == fServer && fReplies[i].computer == fComputer) {
            fNetworkSelection = int32_t(i);
            break;
        }
    }
    fOKEnabled = fNetworkSelection >= 0;
}

void ServerChoiceDialog::NetworkTimer()
{
    if (!fSearch)
        return;
    (void)fSearch->Send();   // a search that is not sent finds nothing; the list shows that
    // Empties only the table; the shown entries stay until the next ReplyTimer call rebuilds them.
    fReplies.clear();
}

void ServerChoiceDialog::ReplyTimer()
{
    if (!fSearch)
        return;
    fSearch->Collect();
    for (const SearchAnswer& answer : fSearch->Answers()) {
        // The limit counts the table before duplicates are removed.
        if (int32_t(fReplies.size()) >= kMaxServerReplies)
            break;
        fReplies.push_back(answer);
    }
    // The list shows the table's entries, each once, in the table's order.
    fNetworkEntries.clear();
    std::vector<SearchAnswer> unique;
    for (const SearchAnswer& reply : fReplies) {
        std::string text = NetworkEntryText(reply);
        // Replies with equal text count as one even if their addresses differ, and the first is
        // kept. Adding to both lists together keeps entry i and reply i the same server, which
        // SelectNetwork relies on.
        if (std::find(fNetworkEntries.begin(), fNetworkEntries.end(), text) == fNetworkEntries.end()) {
            fNetworkEntries.push_back(text);
            unique.push_back(reply);
        }
    }
    fReplies = std::move(unique);
    if (fMode == kNetworkMode)
        ReselectLastServer();
}

void ServerChoiceDialog::SelectNetwork(int32_t index)
{
    if (index < 0 || size_t(index) >= fReplies.size())
        return;
    fNetworkSelection = index;
    // The names are kept so that ReselectLastServer finds the server again after a refresh; label
    // and address are filled in for adding it as a known server.
    fServer = fReplies[size_t(index)].server;
    fComputer = fReplies[size_t(index)].computer;
    fLabelText = ServerLabel(fReplies[size_t(index)]);
    fAddressText = DottedAddress(fReplies[size_t(index)].ip);
    fOKEnabled = true;
}

void ServerChoiceDialog::SelectKnown(int32_t index)
{
    if (index < 0 || size_t(index) >= fKnownLabels.size())
        return;
    fKnownSelection = index;
    fLabelText = fKnownLabels[size_t(index)];
    fAddressText = fFile->AddressOf(fLabelText);
    fRemoveEnabled = true;
    fOKEnabled = true;
}

void ServerChoiceDialog::SetLabelText(const std::string& text)
{
    // With 31 characters of address and the space between, a line could reach 63 + 1 + 31 = 95
    // characters, so PutKnown still has to check the sum.
    fLabelText = text.substr(0, 63);
    fAddEnabled = !fLabelText.empty() && !fAddressText.empty();
}

void ServerChoiceDialog::SetAddressText(const std::string& text)
{
    fAddressText = text.substr(0, 31);
    fAddEnabled = !fLabelText.empty() && !fAddressText.empty();
}

void ServerChoiceDialog::Add()
{
    if (fLabelText.empty() || fAddressText.empty())
        return;
    // Asks only when the label is listed already, since PutKnown would then replace that server's
    // address.
    bool listed = std::find(fKnownLabels.begin(), fKnownLabels.end(), fLabelText) != fKnownLabels.end();
    if (listed && !fView.AskYesNo(kChoiceStrReplaceQuestion, kChoiceStrReplaceCaption))
        return;
    if (fFile->PutKnown(fAddressText, fLabelText) != 0) {
        fView.Warn(kChoiceStrFileFailed);
        return;
    }
    // The list is read anew before the entry is selected, as SelectKnown works on positions in
    // fKnownLabels.
    FillKnown();
    for (size_t i = 0; i < fKnownLabels.size(); ++i) {
        if (fKnownLabels[i] == fLabelText)
            SelectKnown(int32_t(i));
    }
}

void ServerChoiceDialog::Remove()
{
    if (fKnownSelection < 0 || !fView.AskYesNo(kChoiceStrRemoveQuestion, kChoiceStrRemoveCaption))
        return;
    if (fFile->RemoveKnown(fKnownLabels[size_t(fKnownSelection)]) != 0) {
        fView.Warn(kChoiceStrFileFailed);
        return;
    }
    FillKnown();
    // The old position may now belong to the next server, so the selection is cleared and a second
    // call removes nothing. The label and address texts stay and can be added again.
    fKnownSelection = -1;
    fRemoveEnabled = false;
}

void ServerChoiceDialog::SwitchMode()
{
    if (!fModeSwitchEnabled)
        return;
    // Going back to the network reads the last choice from the file again, which replaces a
    // selection not yet confirmed with OK.
    EnterMode(fMode == kNetworkMode ? kKnownMode : kNetworkMode);
}

void ServerChoiceDialog::OK()
{
    if (fMode == kNetworkMode) {
        // Between NetworkTimer and the next ReplyTimer the table is empty, and OK then does
        // nothing.
        if (fNetworkSelection < 0 || size_t(fNetworkSelection) >= fReplies.size())
            return;
        const SearchAnswer& chosen = fReplies[size_t(fNetworkSelection)];
        fServer = chosen.server;
        fComputer = chosen.computer;
        (void)fFile->SetLastNetworkChoice(fServer, fComputer);   // only remembered for the next dialog
        End(kChoiceNetwork);
        return;
    }
    if (fKnownSelection < 0)
        return;
    fChosenLabel = fKnownLabels[size_t(fKnownSelection)];
    // Takes the address from the file, not from the text field, so an edit that was not saved with
    // Add has no effect.
    fChosenAddress = fFile->AddressOf(fChosenLabel);
    (void)fFile->SetLastKnownLabel(fChosenLabel);   // only remembered for the next dialog
    End(kChoiceKnown);
}

void ServerChoiceDialog::Cancel()
{
    End(kChoiceCancelled);
}

void ServerChoiceDialog::OtherComponent()
{
    // Without other components the call is ignored and the dialog goes on.
    if (fOtherComponents > 0)
        End(kChoiceOtherComponent);
}

// Ignores case, unlike ReselectLastServer, and gives null when no reply matches. The pointer leads
// into fReplies and is valid only until the table changes.
const SearchAnswer* ServerChoiceDialog::ChosenReply() const
{
    for (const SearchAnswer& reply : fReplies) {
        if (SameText(reply.server, fServer) && SameText(reply.computer, fComputer))
            return &reply;
    }
    return nullptr;
}
