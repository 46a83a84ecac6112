// Fuzz target: the web server's settings as the structure stores them
// (outside bytes: the server sends each resource) and as the Database
// Properties' Web and SOAP pages read them. The input is a run of records
// {setting index, length, bytes}; each gives one setting's resource. The
// settings read stay within their clamps and strings within their fields,
// and written back they read the same.
#include "fuzz/FuzzSupport.h"

#include "app/shell/WebServerSettings.h"

#include <cstdlib>
#include <map>
#include <utility>

namespace {

using Store = std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>>;

bool Read(uint32_t type, int16_t id, std::vector<uint8_t>* bytes, void* context)
{
    const Store& store = *static_cast<Store*>(context);
    auto found = store.find({type, id});
    if (found == store.end())
        return false;
    *bytes = found->second;
    return true;
}

void Check(const WebServerSettings& s)
{
    if (s.processMaximum < 10 || s.processMaximum > 32000 || s.idleMaximum > s.processMaximum
        || s.idleMinimum > s.processMaximum || s.keepAliveRequests < 3 || s.priority < 0 || s.priority > 4
        || s.port < 0 || s.port > 65535 || s.sslPort < 0 || s.sslPort > 65535)
        std::abort();
    for (const std::string* text : {&s.webFolder, &s.homePage, &s.soapService, &s.soapNamespace, &s.soapPrefix})
        if (text->size() > 255)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::vector<WebSettingRecord> layout = EncodeWebServerSettings(DefaultWebServerSettings());
    Store store;
    for (size_t at = 0; at + 2 <= size;) {
        const WebSettingRecord& slot = layout[data[at] % layout.size()];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        store[{slot.type, slot.id}].assign(data + at + 2, data + at + 2 + length);
        at += 2 + length;
    }
    const WebServerSettings read = DecodeWebServerSettings(&Read, &store);
    Check(read);
    (void)ListenAddressText(read.listenAddress);
    std::string error;
    (void)CheckWebServerSettings(read, &error);
    Store written;
    for (const WebSettingRecord& record : EncodeWebServerSettings(read))
        written[{record.type, record.id}] = record.bytes;
    const WebServerSettings again = DecodeWebServerSettings(&Read, &written);
    const std::vector<WebSettingRecord> first = EncodeWebServerSettings(read);
    const std::vector<WebSettingRecord> second = EncodeWebServerSettings(again);
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i].bytes != second[i].bytes)
            std::abort();
    // Typed addresses.
    uint8_t address[4] = {};
    (void)ParseListenAddress(std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64)), address);
    return 0;
}
