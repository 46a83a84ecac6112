// The connection sequence. A run (OpenServerConnection) goes through:
//  1. the automatic tries: a start-up document on the first run; for a
//     built client "DezudirAdarod.xml" and the published server's search;
//     on later runs the record kept by OpenAnotherDatabase;
//  2. the database opening on what they found;
//  3. the dialog, again and again (on the TCP/IP page after a failure),
//     until a database opens or the user cancels.
// A record's resolved address belongs to the component; a record that is
// cleared or resolved again frees the one it held.
#include "net/ConnectionSequence.h"

#include "net/ClientFolders.h"
#include "net/ConnectionDialog.h"
#include "net/ConnectionServices.h"
#include "net/NetComponents.h"
#include "net/RequestChannel.h"

#include "protocol/NetFileTypes.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbNativeText.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTime.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

namespace {

NullConnectionSequenceShell sNullShell;
ConnectionSequenceShell* sShell = &sNullShell;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kShellSlotListed = (RegisterDelegateSlot("ConnectionSequenceShell",
    [](const void*) { return sShell != &sNullShell; }, nullptr), true);

int32_t sRuns = 0;
bool sHasKept = false;
ServerRecord sKept;
bool sKeptCancelled = false;
std::string sLoginDefault;

constexpr uint32_t kStringType = 0x53545220u;      // 'STR '
constexpr uint32_t kSignatureType = 0x53494723u;   // 'SIG#'
constexpr int16_t kBuiltClientName = 100;
constexpr int16_t kPublishedServerName = 101;
constexpr int16_t kSignatureId = 308;
constexpr int32_t kSearchStartValue = 1000;
constexpr size_t kLoginDefaultMax = 80;
constexpr const char* kPublishedExtension = "kqc";

void SetPascal(unsigned char* out, const std::string& text)
{
    out[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(out + 1, text.data(), out[0]);
}

std::string PascalText(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string NativeToMac(const std::string& native)
{
    uint8_t out[1024];
    int32_t n = TbTextNativeToMac(reinterpret_cast<const uint8_t*>(native.data()),
        int32_t(native.size()), out, sizeof out);
    return std::string(reinterpret_cast<const char*>(out), size_t(n));
}

void ClearRecord(ServerRecord* record)
{
    if (record->addressRecord != nullptr)
        NetFreeAddress(record->addressRecord, NetFindComponent(record->kind));
    *record = ServerRecord();
}

// Resolves the record's address through the component of its kind.
bool Resolve(ServerRecord* record)
{
    const int16_t component = NetFindComponent(record->kind);
    if (component == 0 || record->address[0] == 0)
        return false;
    if (record->addressRecord != nullptr) {
        NetFreeAddress(record->addressRecord, component);
        record->addressRecord = nullptr;
    }
    void* address = nullptr;
    if (OpenServerSession(record->address, &address, component) != 0)
        return false;
    record->addressRecord = address;
    return true;
}

// The text of a Pascal string resource; false when absent.
bool StringResource(int16_t id, std::string* text)
{
    Handle h = TbGetResource(kStringType, id);
    if (h == nullptr || TbGetHandleSize(h) < 1)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(*h);
    const int32_t n = std::min<int32_t>(p[0], TbGetHandleSize(h) - 1);
    *text = std::string(reinterpret_cast<const char*>(p + 1), size_t(n));
    return true;
}

std::string DezudirAdarodPath()
{
    char folder[4096];
    GetClientFolderPath(kClientFolderExtensions, folder, sizeof folder, /*create=*/true);
    return folder[0] == 0 ? std::string() : std::string(folder) + kDezudirAdarodFileName;
}

// The database opening with its log-in check: *cancelled when it opened
// without a logged-in user.
bool OpenDatabaseWith(ServerRecord& record, bool* cancelled)
{
    const bool open = sShell->OpenDatabase(record);
    if (open && !sShell->UserLoggedIn())
        *cancelled = true;
    return open;
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The name with its extension replaced (or added).
std::string WithExtension(const std::string& name, const char* extension)
{
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + "." + extension;
}

} // namespace

void SetConnectionSequenceShell(ConnectionSequenceShell& shell)
{
    sShell = &shell;
}

void ResetConnectionSequenceShell()
{
    sShell = &sNullShell;
}

bool IsBuiltClient()
{
    std::string name;
    return StringResource(kBuiltClientName, &name) && !name.empty();
}

int32_t ConnectionSequenceRuns()
{
    return sRuns;
}

std::string ConnectionLoginDefault()
{
    return sLoginDefault;
}

void ResetConnectionSequence()
{
    sRuns = 0;
    if (sHasKept)
        ClearRecord(&sKept);
    sHasKept = false;
    sKeptCancelled = false;
    sLoginDefault.clear();
}

// --- the sequence ---

bool OpenServerConnection()
{
    ++sRuns;
    ServerRecord record;
    if (sShell->CarriesOwnSignature()) {
        Handle signature = TbGetResource(kSignatureType, kSignatureId);
        if (signature != nullptr && TbGetHandleSize(signature) >= 4) {
            const auto* p = reinterpret_cast<const uint8_t*>(*signature);
            SetClientCreatorCode(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        }
    }

    bool cancelled = false;
    bool found = TryAutomaticConnection(&cancelled, &record);
    if (!found && !cancelled) {
        // A server chosen for a reopening is taken first: the session it
        // closed may have been opened without the sequence (a server given
        // on the command line), so that this is the sequence's first run.
        if (sHasKept) {
            record = sKept;
            cancelled = sKeptCancelled;
            sKept = ServerRecord();
            sHasKept = false;
            found = record.kind != 0;
        } else if (sRuns == 1) {
            found = ConnectFromStartupDocument(&record);
        }
    }

    bool open = false;
    if (!cancelled) {
        bool tcpFirst = false;
        if (found) {
            open = OpenDatabaseWith(record, &cancelled);
            tcpFirst = !open;
        }
        if (!open && !cancelled) {
            sShell->ClearConnectionDates();
            for (;;) {
                ClearRecord(&record);
                bool dialogCancelled = false;
                if (!RunConnectionDialog(&record, &dialogCancelled, tcpFirst))
                    break;
                open = OpenDatabaseWith(record, &cancelled);
                if (open || cancelled)
                    break;
                tcpFirst = true;
            }
        }
    }
    if (!open)
        ClearRecord(&record);
    sShell->SequenceEnded(open);
    return open && !cancelled;
}

bool TryAutomaticConnection(bool* cancelled, ServerRecord* record)
{
    *cancelled = false;
    if (sShell->OptionKeyDown() || !IsBuiltClient())
        return false;
    // A document that does not connect leaves the dialog to the user, which is
    // the answer that follows.
    (void)ConnectFromStartupDocument(record);
    unsigned char address[256];
    if (ReadDezudirAdarodAddress(address)) {
        std::memcpy(record->address, address, size_t(address[0]) + 1);
        record->kind = NetChooseComponentKind(kNetKindTcp);
        if (Resolve(record))
            return true;
    }
    ClearRecord(record);
    if (FindPublishedServer(record) && Resolve(record)) {
        (void)WriteDezudirAdarodAddress(record->address);   // the address is only remembered for next time
        return true;
    }
    return false;
}

bool ConnectFromStartupDocument(ServerRecord* record)
{
    std::string path;
    for (int32_t index = 0; path.empty(); ++index) {
        char candidate[4096] = {};
        if (!sShell->StartupDocument(index, candidate, sizeof candidate))
            return false;
        uint32_t type = 0;
        if (!ReadFileType(candidate, &type))
            continue;
        for (uint32_t wanted : kConnectionDocumentTypes) {
            if (type == wanted)
                path = candidate;
        }
    }
    std::ifstream in(path, std::ios::binary);
    uint8_t bytes[kFavouriteRecordSize];
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    FavouriteRecord favourite;
    if (in.gcount() != kFavouriteRecordSize
        || ReadFavouriteRecord(bytes, kFavouriteRecordSize, &favourite) != 0)
        return false;
    if (record->addressRecord != nullptr)
        ClearRecord(record);
    SetPascal(record->address, favourite.address);
    sLoginDefault = favourite.userName.substr(0, kLoginDefaultMax);
    record->kind = NetChooseComponentKind(favourite.kind);
    if (Resolve(record))
        return true;
    ClearRecord(record);
    return false;
}

bool FindPublishedServer(ServerRecord* record)
{
    ClearRecord(record);
    const int16_t tcp = NetFindComponent(kNetKindTcp);
    std::string published;
    ServerSearchService& search = CurrentServerSearch();
    if (tcp == 0 || !IsBuiltClient() || !StringResource(kPublishedServerName, &published))
        return false;
    const std::string wanted = WithExtension(published, kPublishedExtension);
    void* handle = nullptr;
    if (search.Open(tcp, &handle) != 0)
        return false;
    const unsigned char noName[1] = { 0 };
    (void)search.Start(tcp, handle, noName, kSearchStartValue);   // a search that does not start finds nothing
    bool found = false;
    const uint32_t start = TbTickCount();
    while (!found && TbTickCount() - start <= kPublishedSearchTicks) {
        const uint8_t* replies = nullptr;
        int32_t length = 0;
        int32_t count = 0;
        if (search.Read(tcp, handle, &replies, &length, &count) == 0 && count > 0) {
            SetPascal(record->name, wanted);
            unsigned char address[256];
            if (MatchServerName(replies, length, count, record->name, address)) {
                std::memcpy(record->address, address, size_t(address[0]) + 1);
                record->kind = kNetKindTcp;
                found = true;
                break;
            }
            ClearRecord(record);
        }
        RequestChannelYield();
        NetWaitForTraffic(tcp, 20);
    }
    search.Close(tcp, handle);
    return found;
}

bool MatchServerName(const uint8_t* replies, int32_t length, int32_t count,
    const unsigned char* wantedName, unsigned char address[256])
{
    std::vector<SearchReply> parsed;
    (void)ParseSearchReplies(replies, length, count, &parsed);   // replies up to a bad one are kept
    const std::string wanted = UpperAscii(PascalText(wantedName));
    for (const SearchReply& reply : parsed) {
        if (UpperAscii(NativeToMac(reply.name)) == wanted) {
            SetPascal(address, reply.address);
            return true;
        }
    }
    return false;
}

bool ReadDezudirAdarodAddress(unsigned char address[256])
{
    const std::string path = DezudirAdarodPath();
    std::string text;
    if (path.empty() || !ReadKeptAddressText(path.c_str(), kDezudirAdarodAddressKey, &text)
        || text.empty())
        return false;
    SetPascal(address, NativeToMac(text));
    return true;
}

bool WriteDezudirAdarodAddress(const unsigned char* address)
{
    const std::string path = DezudirAdarodPath();
    uint8_t native[1024];
    int32_t n = TbTextMacToNative(address + 1, address[0], native, sizeof native - 1);
    native[n] = 0;
    return !path.empty()
        && WriteKeptAddressText(path.c_str(), kDezudirAdarodAddressKey, reinterpret_cast<const char*>(native));
}

bool RunConnectionDialog(ServerRecord* record, bool* cancelled, bool showTcpFirst)
{
    *cancelled = false;
    sShell->CloseSplash();
    std::string searchName;
    if (sShell->SearchName(&searchName)) {
        unsigned char name[256];
        SetPascal(name, NativeToMac(searchName));
        CurrentServerSearch().SetSearchName(NetFindComponent(kNetKindTcp), name);
    }
    for (;;) {
        DBOpenDialogClient dialog(showTcpFirst);
        if (!dialog.RunModal()) {
            *cancelled = true;
            return false;
        }
        int16_t kind = 0;
        std::string name;
        std::string address;
        (void)dialog.GetChoice(&kind, &name, &address);   // no choice leaves them empty, checked below
        ClearRecord(record);
        SetPascal(record->name, NativeToMac(name));
        SetPascal(record->address, NativeToMac(address));
        record->kind = kind;
        if (kind != 0 && Resolve(record)) {
            if (IsBuiltClient())
                (void)WriteDezudirAdarodAddress(record->address);   // the address is only remembered for next time
            return true;
        }
    }
}

bool OpenAnotherDatabase(bool showTcpFirst)
{
    if (!sShell->DatabaseIsOpen())
        return false;
    ServerRecord record;
    bool cancelled = false;
    if (!RunConnectionDialog(&record, &cancelled, showTcpFirst))
        return false;
    if (sHasKept)
        ClearRecord(&sKept);
    sKept = record;
    sKeptCancelled = cancelled;
    sHasKept = true;
    sShell->RequestReopen(kReopenAction);
    return true;
}
