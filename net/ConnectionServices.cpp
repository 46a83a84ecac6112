// The connection sequence's server search and kept address.
#include "net/ConnectionServices.h"

#include "framework/core/VText.h"
#include "framework/files/VFile.h"
#include "net/ClientUpgrade.h"
#include "net/ConnectionDialog.h"
#include "net/ConnectionSequence.h"
#include "net/NetComponents.h"
#include "platform/native/NativeFileServices.h"
#include "platform/toolbox/TbNativeText.h"
#include "transport/NetParamBlock.h"
#include "transport/TcpComponent.h"
#include "xml/VXmlPrefsFile.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// One call of the component's search operations on the search handle.
NetParamBlock SearchCall(int16_t component, int32_t selector, void* search)
{
    NetParamBlock block;
    std::memset(static_cast<void*>(&block), 0, sizeof block);
    block.selector = selector;
    block.address = search;
    CallNetworkComponent(&block, component);
    return block;
}

// The search of the network component itself. Only the AppleTalk kind
// has zones, and no component here reads them.
class ComponentSearch final : public ServerSearchService {
public:
    int16_t Open(int16_t component, void** search) override
    {
        const NetParamBlock block = SearchCall(component, kNetSelOpenBroadcast, nullptr);
        if (block.result != 0 || block.address == nullptr)
            return -1;
        *search = block.address;
        return 0;
    }
    int16_t Start(int16_t component, void* search, const unsigned char* name, int32_t value) override
    {
        NetParamBlock block;
        std::memset(static_cast<void*>(&block), 0, sizeof block);
        block.selector = kNetSelDoBroadcast;
        block.address = search;
        block.name = const_cast<unsigned char*>(name);
        block.length = value;
        CallNetworkComponent(&block, component);
        return int16_t(block.result);
    }
    // The component answers the number of servers and its list, three
    // Pascal strings each: their length is where the last one ends.
    int16_t Read(int16_t component, void* search, const uint8_t** replies, int32_t* length,
        int32_t* count) override
    {
        const NetParamBlock block = SearchCall(component, kNetSelReadBroadcast, search);
        *replies = static_cast<const uint8_t*>(block.data);
        *count = block.data != nullptr && block.length > 0 ? block.length : 0;
        int32_t at = 0;
        for (int32_t i = 0; i < *count * 3; ++i)
            at += 1 + (*replies)[at];
        *length = at;
        return int16_t(block.result);
    }
    int16_t ReadZones(int16_t, void*, const uint8_t**, int32_t*, int32_t*) override { return -1; }
    void Close(int16_t component, void* search) override
    {
        (void)SearchCall(component, kNetSelCloseBroadcast, search);   // closing answers nothing useful
    }
    void SetSearchName(int16_t, const unsigned char* name) override
    {
        // A component that keeps no search name searches for its default one.
        (void)NetSetSearchName(name);
    }
};

std::string MacToNative(const std::string& mac)
{
    std::vector<uint8_t> out(mac.size() * 3 + 1);
    const int32_t n = TbTextMacToNative(reinterpret_cast<const uint8_t*>(mac.data()), int32_t(mac.size()),
        out.data(), int32_t(out.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(n > 0 ? n : 0));
}

std::string NativeToMac(const std::string& native)
{
    std::vector<uint8_t> out(native.size() + 1);
    const int32_t n = TbTextNativeToMac(reinterpret_cast<const uint8_t*>(native.data()), int32_t(native.size()),
        out.data(), int32_t(out.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(n > 0 ? n : 0));
}

// What a replacement of the client left behind goes to the user's trash,
// where it can still be restored. The rest of the upgrade (the package's
// unpacking, the upgrade question) belongs to features not built here.
class TrashOnlyUpgrade final : public NullClientUpgradeServices {
public:
    // The shell's deletion to the trash, silent: 0, or -43 when the folder
    // could not go (it then stays where it is).
    int16_t MoveToTrash(const char* path) override
    {
        return NativeMoveToTrash(path) == 0 ? int16_t(0) : kUpgradeErrNoFolder;
    }
};

} // namespace

ServerSearchService& ComponentServerSearch()
{
    static ComponentSearch search;
    return search;
}

bool ReadKeptAddressText(const char* path, const char* key, std::string* text)
{
    VFile file(path, kCharSetUTF8);
    VXmlPrefsFile prefs(&file, nullptr);
    VText found;
    if (!prefs.Load() || !prefs.GetValueAsText(key, found))
        return false;
    std::vector<char> mac(size_t(found.GetLength()) + 1);
    found.ToCString(mac.data(), int32_t(mac.size()), kCharSetMacRoman);
    *text = MacToNative(mac.data());
    return true;
}

bool WriteKeptAddressText(const char* path, const char* key, const char* text)
{
    VFile file(path, kCharSetUTF8);
    VXmlPrefsFile prefs(&file, nullptr);
    if (!prefs.Load())
        return false;
    VText value;
    value.FromMacCString(NativeToMac(text).c_str());
    if (!prefs.SetTextAt(key, value) || prefs.Save() != kXmlPrefsNoErr)
        return false;
    std::error_code error;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, error);
    return !error;
}

ClientUpgradeServices& TrashClientUpgradeServices()
{
    static TrashOnlyUpgrade services;
    return services;
}
