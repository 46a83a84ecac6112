// The component registry, the calls with their wrappers, and the waits.
#include "net/NetComponents.h"

#include "net/LibraryTrust.h"
#include "net/RequestChannel.h"
#include "transport/Security.h"
#include "transport/ServerChoice.h"
#include "transport/TcpComponent.h"

#include "framework/core/SchedulerHooks.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbTypes.h"
#include "platform/native/NativeLibrary.h"
#include "platform/native/NativeSocket.h"

#include "net/ClientFolders.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kComponentExport = "net_c32";
constexpr const char* kComponentSuffix = ".so";
constexpr int16_t kComponentClass = 2;
constexpr int32_t kNameMax = 63;
// The most blocks one gathered send takes.
constexpr int32_t kMostGatheredBlocks = 16;
// A loaded component's sockets are not known to the idle wait: it ends
// every tick so that the step polls the component.
constexpr int32_t kForeignComponentLookMs = 16;

struct ComponentEntry {
    std::string name;
    int16_t kind = 0;
    int16_t componentClass = 0;
    NetComponentEntry entry = nullptr;
    void* data = nullptr;
    std::unique_ptr<NativeLibrary> library;
};

// Entry 0 is not used: components are numbered from 1.
std::vector<ComponentEntry> sComponents;
bool sHaveRegistry = false;
int32_t sNesting = 0;
int16_t sConnectionComponent = 0;
int64_t sBytesSent = 0;
int64_t sBytesReceived = 0;
int64_t sPollInterval = -1;
uint64_t sLastPollMicros = 0;
int32_t sWaitLimit = 5 * 60 * 1000;
std::string sLastRefusal;

// The waits in progress, each under the process that waits, innermost last.
struct NetWait {
    int16_t process = 0;
    NetParamBlock* block = nullptr;
    int16_t index = 0;
    NetWaitKind kind = NetWaitKind::kLink;
};
std::vector<NetWait> sWaits;
// Blocks of the closes sent to loaded components for abandoned waits: the
// component may answer them later, so they live until it has.
std::vector<std::unique_ptr<NetParamBlock>> sAbandonCloses;

void ForgetEndedAbandonCloses()
{
    std::erase_if(sAbandonCloses, [](const std::unique_ptr<NetParamBlock>& close) { return close->result <= 0; });
}

bool ValidIndex(int16_t index)
{
    return index >= 1 && size_t(index) < sComponents.size();
}

void ClearBlock(NetParamBlock* block, int32_t selector)
{
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    block->selector = selector;
}

std::string PascalText(const void* pascal)
{
    if (pascal == nullptr)
        return {};
    const unsigned char* p = static_cast<const unsigned char*>(pascal);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The built-in component keeps its list of known servers in the client's
// network folder.
class ClientNetworkFolder : public ServerListFolderSource {
public:
    std::string Folder() override
    {
        char path[1024] = {};
        GetClientFolderPath(kClientFolderNetwork, path, sizeof path, /*create=*/true);
        return path;
    }
};
ClientNetworkFolder sNetworkFolder;

// A library may be loaded when it is a regular file that neither its group
// nor other users may write, in a folder of the same kind.
bool MayLoad(const std::string& path, const std::string& folder)
{
    return MayLoadTrustedFile(path, folder, &sLastRefusal);
}

// The string list of the client's folder names and its item naming a
// component loaded from a library.
constexpr int16_t kFolderNameList = 10135;
constexpr int16_t kLoadedComponentItem = 5;

// The word that marks a loaded component's name: that item, or "component"
// when the program's resources lack it.
std::string LoadedComponentSuffix()
{
    unsigned char text[256] = {};
    TbGetIndString(text, kFolderNameList, kLoadedComponentItem);
    if (text[0] == 0)
        return "component";
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

} // namespace

bool NetLibraryMayLoad(const char* path, const char* folder)
{
    return path != nullptr && folder != nullptr && MayLoad(path, folder);
}

// --- registry ---

bool LoadNetworkComponents()
{
    char folder[4096];
    GetClientFolderPath(kClientFolderExtensions, folder, sizeof folder, /*create=*/false);
    return LoadNetworkComponentsFrom(folder);
}

bool LoadNetworkComponentsFrom(const char* folder)
{
    if (sHaveRegistry)
        return NetCountComponents() > 0;
    sComponents.clear();
    sComponents.emplace_back();
    sHaveRegistry = true;
    sLastRefusal.clear();

    std::vector<std::string> files;
    std::error_code error;
    if (folder != nullptr && *folder != 0 && std::filesystem::is_directory(folder, error)) {
        for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
            std::string name = item.path().filename().string();
            if (name.size() > 3 && name.compare(name.size() - 3, 3, kComponentSuffix) == 0)
                files.push_back(item.path().string());
        }
    }
    // The directory's own order is not stable: the files are taken by name.
    std::sort(files.begin(), files.end());

    bool stopped = false;
    for (const std::string& path : files) {
        if (stopped)
            break;
        if (!MayLoad(path, folder)) {
            stopped = true;
            break;
        }
        auto library = std::make_unique<NativeLibrary>();
        NetComponentEntry entry = nullptr;
        if (library->Load(path.c_str()))
            entry = reinterpret_cast<NetComponentEntry>(library->Symbol(kComponentExport));
        if (entry == nullptr) {
            sLastRefusal = path + ": no loadable entry";
            stopped = true;
            break;
        }
        if (RegisterNetworkComponent(entry, kComponentClass, library.release()) != 0) {
            sLastRefusal = path + ": refused at registration";
            stopped = true;
        }
    }

    if (NetFindComponent(kNetKindTcp) == 0) {
        SetServerListFolderSource(&sNetworkFolder);
        // the built-in component cannot be refused twice
        (void)RegisterNetworkComponent(&TcpComponentEntry, kComponentClass, nullptr);
    }
    return NetCountComponents() > 0;
}

void UnloadNetworkComponents()
{
    for (size_t i = 1; i < sComponents.size(); ++i) {
        NetParamBlock block;
        ClearBlock(&block, kNetSelDeInit);
        CallNetworkComponent(&block, int16_t(i));
    }
    sComponents.clear();
    sAbandonCloses.clear();
    sHaveRegistry = false;
    sConnectionComponent = 0;
}

int16_t RegisterNetworkComponent(NetComponentEntry entry, int16_t componentClass, void* library)
{
    std::unique_ptr<NativeLibrary> owned(static_cast<NativeLibrary*>(library));
    if (!sHaveRegistry || entry == nullptr)
        return 0;
    NetParamBlock block;
    ClearBlock(&block, kNetSelInit);
    block.extra = int32_t(FourCC("MMMM"));
    block.value = int64_t(kNetClientVersion);
    entry(&block);
    if (block.result != 0)
        return int16_t(block.result);
    int16_t kind = int16_t(block.value);
    if (NetFindComponent(kind) != 0) {
        NetParamBlock deinit;
        ClearBlock(&deinit, kNetSelDeInit);
        deinit.componentData = block.componentData;
        entry(&deinit);
        return kNetErrDuplicateKind;
    }
    ComponentEntry added;
    added.name = PascalText(block.name).substr(0, kNameMax);
    if (owned)
        added.name = (added.name + " (" + LoadedComponentSuffix() + ")").substr(0, kNameMax);
    added.kind = kind;
    added.componentClass = componentClass;
    added.entry = entry;
    added.data = block.componentData;
    added.library = std::move(owned);
    sComponents.push_back(std::move(added));
    return 0;
}

int16_t NetCountComponents()
{
    return sComponents.empty() ? 0 : int16_t(sComponents.size() - 1);
}

int16_t NetFindComponent(int16_t kind)
{
    for (size_t i = 1; i < sComponents.size(); ++i) {
        if (sComponents[i].kind == kind)
            return int16_t(i);
    }
    return 0;
}

void NetComponentName(int16_t index, char* out, int32_t size)
{
    if (out == nullptr || size <= 0)
        return;
    out[0] = 0;
    if (!ValidIndex(index))
        return;
    std::strncpy(out, sComponents[size_t(index)].name.c_str(), size_t(size) - 1);
    out[size - 1] = 0;
}

int16_t NetChooseComponentKind(int16_t kind)
{
    if (NetFindComponent(kind) != 0)
        return kind;
    return NetComponentKind(1);
}

int16_t NetComponentKind(int16_t index)
{
    return ValidIndex(index) ? sComponents[size_t(index)].kind : 0;
}

const char* NetLastRefusal()
{
    return sLastRefusal.c_str();
}

// --- calls ---

const char* const NetSelectorNames[34] = { "c_Init", "c_Idle", "c_DeInit", "c_Publish", "c_unPublish",
    "c_Listen", "c_SelectAddr", "c_FindAddr", "c_Open", "c_Close", "c_Read", "c_Write", "c_SetOption",
    "c_GetOption", "c_AltListen", "c_AltIdle", "c_AltClose", "c_AltRead", "c_AltWrite", "c_somethingToRead",
    "c_endWrite", "c_AltPublish", "c_AltUnpublish", "c_WriteBegin", "c_AltOpen", "c_InetInterfaceInfo",
    "c_LoadTCPIPNetworkShortcuts", "c_OpenBroadcast", "c_CloseBroadcast", "c_DoBroadcast", "c_ReadBroadcast",
    "c_ReadBroadcastZones", "c_ToggleReject", "c_AltOpen" };

namespace {

constexpr uint32_t kTimingWindowTicks = 180;

struct Timing {
    NetTimingSnapshot window;
    NetTimingSnapshot snapshot;
    uint32_t windowStart = 0;
    bool started = false;
};
Timing sTiming;

void CountCall(int32_t selector, std::chrono::steady_clock::time_point began)
{
    const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    const uint32_t now = TbTickCount();
    if (!sTiming.started) {
        sTiming = Timing();
        sTiming.started = true;
        sTiming.windowStart = now;
    }
    ++sTiming.window.calls[selector];
    sTiming.window.microseconds[selector] += spent.count();
    if (now - sTiming.windowStart > kTimingWindowTicks) {
        sTiming.snapshot = sTiming.window;
        sTiming.window = NetTimingSnapshot();
        sTiming.windowStart = now;
    }
}

} // namespace

NetTimingSnapshot NetLastTiming()
{
    return sTiming.snapshot;
}

void CallNetworkComponent(NetParamBlock* block, int16_t index)
{
    const bool timed = RequestStatisticsOn();
    const auto began = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    const int32_t selector = block->selector;
    if (!ValidIndex(index)) {
        block->result = 0;
    } else {
        ComponentEntry& entry = sComponents[size_t(index)];
        block->componentData = entry.data;
        ++sNesting;
        entry.entry(block);
        --sNesting;
    }
    if (timed && selector >= 0 && selector < kNetSelCount)
        CountCall(selector, began);
}

void SetConnectionComponent(int16_t index)
{
    sConnectionComponent = index;
}

int16_t ConnectionComponent()
{
    return sConnectionComponent;
}

namespace {

// Address records whose text began with '^': links opened to them use the
// secure transport.
std::set<void*> sSecureAddresses;

} // namespace

int16_t OpenServerSession(const unsigned char* addressText, void** address, int16_t index)
{
    *address = nullptr;
    if (addressText == nullptr || addressText[0] == 0)
        return kNetErrNoAddress;
    unsigned char text[256];
    std::memcpy(text, addressText, size_t(addressText[0]) + 1);
    const bool secure = text[1] == '^';
    if (secure) {
        std::memmove(text + 1, text + 2, size_t(text[0]) - 1);
        --text[0];
    }
    NetParamBlock block;
    ClearBlock(&block, kNetSelFindAddr);
    block.text = text;
    CallNetworkComponent(&block, index);
    WaitNetCompletion(&block, index);
    if (block.result == 0 && block.address == nullptr)
        return kNetErrNoAddress;
    if (block.result == 0) {
        *address = block.address;
        if (secure)
            sSecureAddresses.insert(block.address);
    }
    return int16_t(block.result);
}

void NetFreeAddress(void* address, int16_t index)
{
    if (address == nullptr)
        return;
    sSecureAddresses.erase(address);
    NetParamBlock block;
    ClearBlock(&block, kNetSelFindAddr);
    block.option = FourCC("dele");
    block.address = address;
    CallNetworkComponent(&block, index);
}

int16_t NetOpenLink(void* address, void** link, void** second, int16_t index, bool reestablish)
{
    NetParamBlock block;
    ClearBlock(&block, kNetSelOpen);
    block.address = address;
    block.length = reestablish ? kNetOpenReestablish : 0;
    // A '^' address opens through the SSL binding; never silently plain.
    const bool secure = sSecureAddresses.count(address) != 0;
    if (secure && !LoadSecurityLibrary())
        return kNetErrNoLink;
    if (secure || SecurityLibraryLoaded())
        SetSslForNextConnection(secure);
    block.security = GetSecurity();
    CallNetworkComponent(&block, index);
    WaitNetCompletion(&block, index);
    if (link != nullptr)
        *link = block.link;
    if (second != nullptr)
        *second = block.second;
    return int16_t(block.result);
}

int16_t NetCloseLink(void* link, int16_t index)
{
    NetParamBlock block;
    ClearBlock(&block, kNetSelClose);
    block.link = link;
    CallNetworkComponent(&block, index);
    WaitNetCompletion(&block, index);
    return int16_t(block.result);
}

int16_t NetReceive(void* link, void* buffer, int32_t count, int16_t index, int32_t timeoutSeconds)
{
    NetParamBlock block;
    ClearBlock(&block, kNetSelRead);
    block.link = link;
    block.data = buffer;
    block.length = count;
    block.status = timeoutSeconds;
    CallNetworkComponent(&block, index);
    WaitNetCompletion(&block, index);
    int16_t result = int16_t(block.result);
    if (result != 0)
        (void)ShowConnectionErrorAlert(result);   // the result is answered; the alert only tells
    else
        sBytesReceived += count;
    return result;
}

// A send's answer: an error is shown to the user, else the bytes count as
// sent.
static int16_t SendResult(const NetParamBlock& block, int32_t count)
{
    int16_t result = int16_t(block.result);
    if (result != 0)
        (void)ShowConnectionErrorAlert(result);   // the result is answered; the alert only tells
    else
        sBytesSent += count;
    return result;
}

int16_t NetSend(void* link, const void* data, int32_t count, int16_t index)
{
    NetParamBlock block;
    ClearBlock(&block, kNetSelWrite);
    block.link = link;
    block.data = const_cast<void*>(data);
    block.length = count;
    CallNetworkComponent(&block, index);
    WaitNetCompletion(&block, index);
    return SendResult(block, count);
}

int16_t NetQueueSmallSend(void* link, const void* data, int32_t count, int16_t index)
{
    if (index <= 0) {
        sBytesSent += count;
        return 0;
    }
    NetParamBlock block;
    ClearBlock(&block, kNetSelWriteBegin);
    block.link = link;
    block.data = const_cast<void*>(data);
    block.length = count;
    CallNetworkComponent(&block, index);
    return SendResult(block, count);
}

bool NetSendsGathered(int16_t index)
{
    return ValidIndex(index) && sComponents[size_t(index)].entry == &TcpComponentEntry;
}

int16_t NetSendGathered(void* link, const NetGatheredBlock* blocks, int32_t count, int16_t index)
{
    if (!NetSendsGathered(index) || count <= 0 || count > kMostGatheredBlocks)
        return kNetErrNoLink;
    TcpSendUnit units[kMostGatheredBlocks];
    int32_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        units[i] = TcpSendUnit{ blocks[i].data, blocks[i].length };
        total += blocks[i].length;
    }
    NetParamBlock block;
    ClearBlock(&block, kNetSelWrite);
    block.link = link;
    block.componentData = sComponents[size_t(index)].data;
    TcpComponentSendUnits(&block, units, count);
    WaitNetCompletion(&block, index);
    return SendResult(block, total);
}

int16_t NetPublish(const unsigned char* serverName, int16_t index)
{
    NetParamBlock block;
    ClearBlock(&block, kNetSelPublish);
    block.name = const_cast<unsigned char*>(serverName);
    CallNetworkComponent(&block, index);
    return int16_t(block.result);
}

void NetUnpublish(int16_t index)
{
    if (index > 0 && NetComponentKind(index) != kNetKindTcp)
        return;
    NetParamBlock block;
    ClearBlock(&block, kNetSelUnpublish);
    CallNetworkComponent(&block, index);
}

int16_t NetAcceptLink(void** link, void** connection, int16_t index)
{
    NetParamBlock block;
    ClearBlock(&block, kNetSelListen);
    CallNetworkComponent(&block, index);
    *link = block.link;
    *connection = block.second;
    return int16_t(block.result);
}

namespace {

// An option call on the TCP component; the block comes back in *out.
int16_t OptionCall(int32_t selector, uint32_t option, int64_t value, void* link, void* data = nullptr,
    int32_t length = 0, NetParamBlock* out = nullptr, int32_t preset = 0)
{
    int16_t index = NetFindComponent(kNetKindTcp);
    if (index == 0)
        return -1;
    NetParamBlock block;
    ClearBlock(&block, selector);
    block.option = option;
    block.value = value;
    block.link = link;
    block.data = data;
    block.length = length;
    block.result = preset;
    CallNetworkComponent(&block, index);
    if (out != nullptr)
        *out = block;
    return int16_t(block.result);
}

int16_t SetOption(uint32_t option, int64_t value, void* link)
{
    return OptionCall(kNetSelSetOption, option, value, link);
}

// The result an option call is preset with, to tell a component that does
// not know the option.
constexpr int32_t kOptionUnanswered = -444;

} // namespace

int16_t NetSetAddressFilter(const char* const* patterns, int32_t count)
{
    return OptionCall(kNetSelSetOption, FourCC("IPTa"), 0, nullptr, const_cast<char**>(patterns), count);
}

int16_t NetSetPublishedName(const unsigned char* name)
{
    return OptionCall(kNetSelSetOption, FourCC("tpub"), 0, nullptr, const_cast<unsigned char*>(name));
}

int16_t NetSetSearchName(const unsigned char* name)
{
    return OptionCall(kNetSelSetOption, FourCC("tsel"), 0, nullptr, const_cast<unsigned char*>(name));
}

int16_t NetSetBroadcast(bool on)
{
    return SetOption(FourCC("brst"), on ? 1 : 0, nullptr);
}

bool NetCanEncrypt()
{
    return OptionCall(kNetSelGetOption, FourCC("cryp"), 0, nullptr, nullptr, 0, nullptr, kOptionUnanswered) == 0;
}

int16_t NetGetPeerAddress(void* link, uint32_t* ip)
{
    NetParamBlock block;
    int16_t err = OptionCall(kNetSelGetOption, FourCC("ipcl"), 0, link, nullptr, 0, &block);
    // The component answers in network order.
    const auto v = uint32_t(block.value);
    if (ip != nullptr)
        *ip = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    return err;
}

int16_t NetSetServerPort(int16_t port)
{
    return SetOption(FourCC("port"), port, nullptr);
}

int16_t NetGetServerPort(int16_t* port)
{
    int16_t index = NetFindComponent(kNetKindTcp);
    if (index == 0)
        return -1;
    NetParamBlock block;
    ClearBlock(&block, kNetSelGetOption);
    block.option = FourCC("port");
    CallNetworkComponent(&block, index);
    *port = int16_t(block.value);
    return int16_t(block.result);
}

void NetSetAutoReconnect(bool on)
{
    (void)SetOption(FourCC("reco"), on ? 1 : 0, nullptr);   // a component without the option does not reconnect
}

int16_t NetSetConnectionTime(int32_t seconds)
{
    return SetOption(FourCC("time"), seconds, nullptr);
}

int16_t NetSetNoDelay(void* link, bool on)
{
    return SetOption(FourCC("ndel"), on ? 1 : 0, link);
}

int64_t NetBytesSent()
{
    return sBytesSent;
}

int64_t NetBytesReceived()
{
    return sBytesReceived;
}

// --- polling and waiting ---

void SetNetPollInterval(int32_t microseconds)
{
    sPollInterval = microseconds;
}

int32_t GetNetPollInterval()
{
    return int32_t(sPollInterval);
}

namespace {

// An idle call; link: the poll of a wait for an operation on it (the
// built-in component's only).
int32_t IdleCall(int16_t index, void* link)
{
    NetParamBlock block;
    ClearBlock(&block, kNetSelIdle);
    block.status = kNetIdleNoReport;
    block.link = link;
    CallNetworkComponent(&block, index);
    if (block.length == kNetIdleReconnected)
        NotifyConnectionReestablished();
    if (block.status == 1)
        return 2;
    if (block.status == kNetIdleNoReport)
        return 0;
    return 1;
}

} // namespace

int32_t NetIdle(int16_t index)
{
    return IdleCall(index, nullptr);
}

int32_t PollNetComponents(int16_t index)
{
    uint64_t now = NativeMonotonicMilliseconds() * 1000u;
    if (sPollInterval >= 0 && now - sLastPollMicros < uint64_t(sPollInterval))
        return 0;
    sLastPollMicros = now;
    return NetIdle(index);
}

int32_t PollConnectionComponent()
{
    if (sConnectionComponent == 0)
        return 1;
    return PollNetComponents(sConnectionComponent);
}

void SetNetWaitLimit(int32_t milliseconds)
{
    sWaitLimit = milliseconds;
}

int32_t NetWaitLimit()
{
    return sWaitLimit;
}

namespace {

// The wait's clock: the system's coarse monotonic clock (a few
// milliseconds' resolution, enough for a limit in milliseconds), read for
// a fraction of a precise reading's cost on every turn of a wait.
uint64_t WaitClockMilliseconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0)
        return NativeMonotonicMilliseconds();
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

} // namespace

NetWaitScope::NetWaitScope(NetParamBlock* block, int16_t index, NetWaitKind kind) : fBlock(block)
{
    const int16_t process = SchedulerCurrentProcess();
    if (process <= 0 || block == nullptr) {
        fBlock = nullptr;
        return;
    }
    sWaits.push_back({process, block, index, kind});
}

NetWaitScope::~NetWaitScope()
{
    if (fBlock == nullptr)
        return;
    // The innermost wait of the block ends first.
    for (size_t i = sWaits.size(); i-- > 0;) {
        if (sWaits[i].block == fBlock) {
            sWaits.erase(sWaits.begin() + ptrdiff_t(i));
            return;
        }
    }
}

void NetAbandonLink(void* link, int16_t index)
{
    if (link == nullptr || !ValidIndex(index))
        return;
    if (sComponents[size_t(index)].entry == &TcpComponentEntry) {
        TcpComponentAbandon(sComponents[size_t(index)].data, link);
        // A failed link closes at once: the component keeps no block.
        NetParamBlock close;
        ClearBlock(&close, kNetSelClose);
        close.link = link;
        CallNetworkComponent(&close, index);
        return;
    }
    ForgetEndedAbandonCloses();
    auto close = std::make_unique<NetParamBlock>();
    ClearBlock(close.get(), kNetSelClose);
    close->link = link;
    CallNetworkComponent(close.get(), index);
    if (close->result > 0)
        sAbandonCloses.push_back(std::move(close));
}

void AbandonProcessNetWaits(int16_t process)
{
    if (process <= 0)
        return;
    for (size_t i = sWaits.size(); i-- > 0;) {
        if (i >= sWaits.size() || sWaits[i].process != process)
            continue;
        const NetWait wait = sWaits[i];
        sWaits.erase(sWaits.begin() + ptrdiff_t(i));
        if (wait.block->result <= 0 || !ValidIndex(wait.index))
            continue;
        if (wait.kind == NetWaitKind::kStream) {
            // A stream's close ends its operation at once.
            NetParamBlock close;
            ClearBlock(&close, kNetSelAltClose);
            close.link = wait.block->link;
            CallNetworkComponent(&close, wait.index);
        } else if (sComponents[size_t(wait.index)].entry == &TcpComponentEntry) {
            TcpComponentAbandon(sComponents[size_t(wait.index)].data, wait.block->link);
        } else {
            // A loaded component is asked to close the link, which ends
            // the operation on it.
            NetAbandonLink(wait.block->link, wait.index);
        }
        if (wait.block->result > 0)
            wait.block->result = kNetErrTimedOut;
    }
    ReleaseRecordsHeldBy(process);
}

int32_t CountProcessNetWaits(int16_t process)
{
    return int32_t(std::count_if(sWaits.begin(), sWaits.end(),
        [process](const NetWait& wait) { return wait.process == process; }));
}

void WaitNetCompletion(NetParamBlock* block, int16_t index)
{
    if (block->result <= 0)
        return;
    bool builtIn = ValidIndex(index) && sComponents[size_t(index)].entry == &TcpComponentEntry;
    // A send or a receive on a link of the built-in component: its polls
    // are the link's (the wait reads the link's own connection).
    const bool linkWait = builtIn && block->link != nullptr
        && (block->selector == kNetSelWrite || block->selector == kNetSelRead);
    // A send goes out at once where the connection's sending side is free
    // (after the turn any wait gives the other processes): a request
    // written whole needs no poll before its reply's wait.
    if (linkWait && block->selector == kNetSelWrite) {
        RequestChannelYield();
        if (block->result > 0)
            (void)TcpComponentWriteForLink(block->componentData, block->link);   // the block tells what it did
        if (block->result <= 0)
            return;
    }
    // A receive's first look is a read of its connection, before any poll:
    // the reply a request waits for is read as it comes.
    bool readFirst = linkWait && block->selector == kNetSelRead;
    const NetWaitScope registration(block, index, NetWaitKind::kLink);
    const uint64_t start = WaitClockMilliseconds();
    // A loaded component past the limit is asked to close the link, which
    // ends its operations on it. The block stays the component's until it
    // has written its final result, so the wait goes on until then, and
    // until the close itself has ended (its block lives in this frame).
    NetParamBlock close;
    ClearBlock(&close, kNetSelClose);
    bool closeSent = false;
    std::optional<NetWaitScope> closing;
    while (block->result > 0 || close.result > 0) {
        if (block->result <= 0) {
            RequestChannelYield();
            if (NetIdle(index) != 2 && close.result > 0)
                NativeSocketWaitReadable(nullptr, 0, 1);
            continue;
        }
        RequestChannelYield();
        if (block->result <= 0)
            continue;
        if (readFirst) {
            readFirst = false;
            (void)TcpComponentReadForLink(block->componentData, block->link, 5);   // the poll below delivers
        }
        if (IdleCall(index, linkWait ? block->link : nullptr) != 2 && block->result > 0) {
            // Nothing moved: wait a little for the component's sockets (the
            // built-in one reads the link's connection as it waits).
            if (builtIn)
                TcpComponentWaitForLink(block->componentData, block->link, 5);
            else
                NativeSocketWaitReadable(nullptr, 0, 1);
        }
        if (block->result > 0 && WaitClockMilliseconds() - start > uint64_t(sWaitLimit)) {
            // The built-in component lets go of the block at once.
            if (builtIn) {
                TcpComponentAbandon(block->componentData, block->link);
                if (block->result > 0)
                    block->result = kNetErrTimedOut;
            } else if (!closeSent && block->link != nullptr) {
                closeSent = true;
                close.link = block->link;
                CallNetworkComponent(&close, index);
                if (close.result > 0)
                    closing.emplace(&close, index, NetWaitKind::kLink);
            }
        }
    }
}

bool NetWaitForTrafficOr(int32_t descriptor, int32_t milliseconds)
{
    const int16_t index = sConnectionComponent;
    if (ValidIndex(index) && sComponents[size_t(index)].entry == &TcpComponentEntry) {
        void* component = sComponents[size_t(index)].data;
        const int32_t timer = TcpComponentMillisecondsToNextTimer(component);
        milliseconds = std::min(milliseconds, timer);
        return TcpComponentWaitForTraffic(component, milliseconds == kNativeWaitForever ? kTcpWaitForTimers
                                                                                          : milliseconds, descriptor);
    }
    // Another component is polled by the step: its sockets are not known here.
    if (ValidIndex(index))
        milliseconds = std::min(milliseconds, kForeignComponentLookMs);
    return NativeSocketWaitReadable(&descriptor, 1, milliseconds);
}

void NetWaitForTraffic(int16_t index, int32_t milliseconds)
{
    if (ValidIndex(index) && sComponents[size_t(index)].entry == &TcpComponentEntry)
        TcpComponentWaitForTraffic(sComponents[size_t(index)].data, milliseconds);
    else
        NativeSocketWaitReadable(nullptr, 0, milliseconds);
}
