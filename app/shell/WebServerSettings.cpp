/*
 * Converts the web server's settings between a WebServerSettings struct and typed resource
 * records, and checks them. Tables pair a record's type with a struct member, so decoding and
 * encoding run through the same rows. Decoding lays what a reader callback finds over the defaults
 * and then brings the counts into range; encoding clamps its own copy and yields the records in a
 * fixed order, which the comparison before a write relies on. A read and a completed write also
 * hand the secure-connections switch to the SSL binding. The rest keeps the current settings
 * delegate and converts listen addresses and character set choices.
 */
#include "app/shell/WebServerSettings.h"

#include "framework/files/ResourceHelpers.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTypes.h"
#include "transport/Security.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t kWebId = -101;
// The connection's own secure-connection switch sits beside the web server's.
constexpr int16_t kClientSslId = -2;
constexpr int32_t kPortMax = 65535;
constexpr int32_t kStringMax = 255;
constexpr int32_t kStringBytes = 256;
constexpr int32_t kProcessFloor = 10;
constexpr int32_t kProcessCeiling = 32000;
constexpr int32_t kKeepAliveRequestsMin = 3;
constexpr int32_t kPriorityMax = 4;
// The character sets: 4 the user's, 12 the second one the switch keeps,
// above 11 user sets too.
constexpr int32_t kUserCharSet = 4;
constexpr int32_t kSecondUserCharSet = 12;
constexpr int32_t kLastStandardCharSet = 11;

// A long setting: its type, id and the field it fills.
struct LongSetting {
    uint32_t type;
    int16_t id;
    int32_t WebServerSettings::*field;
};
// A row here is enough for a long to be read, written and compared. Type and id together name a
// record: the three 'wprs' rows differ only in their id.
const LongSetting kLongSettings[] = {
    {FourCC("wcpt"), kWebId, &WebServerSettings::port},
    {FourCC("sslP"), kWebId, &WebServerSettings::sslPort},
    {FourCC("keMR"), kWebId, &WebServerSettings::keepAliveRequests},
    {FourCC("keTI"), kWebId, &WebServerSettings::keepAliveTimeout},
    {FourCC("wePR"), kWebId, &WebServerSettings::priority},
    {FourCC("tim!"), kWebId, &WebServerSettings::contextTimeoutTicks},
    {FourCC("cset"), kWebId, &WebServerSettings::charSet},
    {FourCC("wvar"), kWebId, &WebServerSettings::pageTags},
    {FourCC("wpgc"), kWebId, &WebServerSettings::pageCacheBytes},
    {FourCC("wgen"), kWebId, &WebServerSettings::genericUser},
    {FourCC("wjsc"), kWebId, &WebServerSettings::javaScriptChecks},
    {FourCC("wprs"), -101, &WebServerSettings::idleMinimum},
    {FourCC("wprs"), -102, &WebServerSettings::idleMaximum},
    {FourCC("wprs"), -103, &WebServerSettings::processMaximum},
    {FourCC("rmax"), kWebId, &WebServerSettings::requestMaximum},
    {FourCC("KQCo"), kWebId, &WebServerSettings::kqConnect},
};
// A switch kept in a long.
struct SwitchSetting {
    uint32_t type;
    int16_t id;
    bool WebServerSettings::*field;
};
const SwitchSetting kSwitchSettings[] = {
    {FourCC("wasw"), kWebId, &WebServerSettings::startAtOpening},
    {FourCC("eSSL"), kWebId, &WebServerSettings::sslEnabled},
    {FourCC("keAl"), kWebId, &WebServerSettings::keepAlive},
    {FourCC("wsla"), kWebId, &WebServerSettings::removeSlash},
    {FourCC("xchr"), kWebId, &WebServerSettings::convertCharacters},
    {FourCC("cook"), kWebId, &WebServerSettings::cookies},
    {FourCC("wpgo"), kWebId, &WebServerSettings::pageCache},
    {FourCC("wcon"), kWebId, &WebServerSettings::reuseContexts},
    {FourCC("wcgi"), kWebId, &WebServerSettings::nonContextual},
    {FourCC("wlog"), kWebId, &WebServerSettings::webLog},
    {FourCC("SOOK"), kWebId, &WebServerSettings::soapAllowed},
    {FourCC("eSSL"), kClientSslId, &WebServerSettings::clientSsl},
};
// There is no id, because the text records all use kWebId.
struct StringSetting {
    uint32_t type;
    std::string WebServerSettings::*field;
};
const StringSetting kStringSettings[] = {
    {FourCC("path"), &WebServerSettings::webFolder},
    {FourCC("hmpg"), &WebServerSettings::homePage},
    {FourCC("SOse"), &WebServerSettings::soapService},
    {FourCC("SOna"), &WebServerSettings::soapNamespace},
    {FourCC("SOpr"), &WebServerSettings::soapPrefix},
};
constexpr uint32_t kPasswordType = FourCC("wpas");
constexpr uint32_t kAddressType = FourCC("webl");

// Leaves the value alone when the reader fails or gives fewer than 4 bytes, which is how the
// defaults survive decoding. Of a longer record the first 4 bytes count, in the machine's own byte
// order, as LongBytes writes them.
bool ReadLong(WebSettingReader reader, void* context, uint32_t type, int16_t id, int32_t* value)
{
    std::vector<uint8_t> bytes;
    if (!reader(type, id, &bytes, context) || bytes.size() < sizeof *value)
        return false;
    std::memcpy(value, bytes.data(), sizeof *value);
    return true;
}

std::vector<uint8_t> LongBytes(int32_t value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// INT32_MIN has no positive counterpart in 32 bits and negating it would overflow, so it becomes
// INT32_MAX.
int32_t Magnitude(int32_t value)
{
    return value == INT32_MIN ? INT32_MAX : (value < 0 ? -value : value);
}

// The keep-alive count and the priority as their setters keep them.
void ClampKeepAlive(WebServerSettings* settings)
{
    // The sign is dropped before the limit applies: a keep-alive count of -2 becomes 2 and then 3,
    // -40 becomes 40, and a priority of -7 becomes 7 and then 4.
    settings->keepAliveRequests = std::max(Magnitude(settings->keepAliveRequests), kKeepAliveRequestsMin);
    settings->priority = std::min(Magnitude(settings->priority), kPriorityMax);
}

} // namespace

WebServerSettings DefaultWebServerSettings()
{
    WebServerSettings settings;
    settings.webFolder = kDefaultWebFolder;
    settings.soapNamespace = kDefaultSoapNamespace;
    return settings;
}

void ClampWebProcessCounts(WebServerSettings* settings)
{
    // The process maximum is settled first, since it caps both idle counts: a maximum of 5 with
    // idle counts of 20 and 3 becomes 10 with 10 and 3.
    settings->processMaximum = std::clamp(settings->processMaximum, kProcessFloor, kProcessCeiling);
    settings->idleMaximum = std::min(settings->idleMaximum, settings->processMaximum);
    settings->idleMinimum = std::min(settings->idleMinimum, settings->processMaximum);
}

WebServerSettings DecodeWebServerSettings(WebSettingReader reader, void* context)
{
    WebServerSettings settings = DefaultWebServerSettings();
    for (const LongSetting& setting : kLongSettings)
        // A setting that cannot be read keeps its default.
        (void)ReadLong(reader, context, setting.type, setting.id, &(settings.*setting.field));
    // The ports are held as 16 bits.
    settings.port = uint16_t(settings.port);
    // Keeping the low 16 bits turns 65616 into 80 and -1 into 65535. A 0 stays 0, which
    // CheckWebServerSettings refuses.
    settings.sslPort = uint16_t(settings.sslPort);
    // No stored character set (or a negative one): this system's language
    // is of no double-byte or right-to-left script group.
    if (settings.charSet < 0)
        settings.charSet = 0;
    // This is only a default, so it must come before the switches are read: a stored 'xchr' record
    // replaces it. Character set 3 with no such record gives true.
    settings.convertCharacters = settings.charSet > 0;
    for (const SwitchSetting& setting : kSwitchSettings) {
        int32_t value = 0;
        // Only the low byte counts: a stored 256 reads as off, 257 as on.
        if (ReadLong(reader, context, setting.type, setting.id, &value))
            settings.*setting.field = uint8_t(value) != 0;   // held as a byte
    }
    for (const StringSetting& setting : kStringSettings) {
        std::vector<uint8_t> bytes;
        if (!reader(setting.type, kWebId, &bytes, context) || bytes.empty())
            continue;
        // As far as it goes.
        const size_t length = std::min<size_t>(bytes[0], bytes.size() - 1);
        // A length byte of 200 in a 10-byte record gives 9 characters. A record of one byte sets
        // an empty text, while a missing or empty record keeps the default.
        settings.*setting.field = std::string(reinterpret_cast<const char*>(bytes.data() + 1), length);
    }
    for (int16_t i = 0; i < 2; ++i)
        // A setting that cannot be read keeps its default.
        (void)ReadLong(reader, context, kPasswordType, int16_t(kWebId - i), &settings.passwordOptions[i]);
    std::vector<uint8_t> address;
    // As far as it goes: an empty one leaves every address.
    if (reader(kAddressType, kWebId, &address, context) && !address.empty())
        std::memcpy(settings.listenAddress, address.data(), std::min<size_t>(address.size(), 4));
    ClampWebProcessCounts(&settings);
    ClampKeepAlive(&settings);
    return settings;
}

// Stops at the first value it refuses and describes it in error; when all pass, error is not
// touched.
bool CheckWebServerSettings(const WebServerSettings& settings, std::string* error)
{
    for (const auto& [name, port] : {std::pair<const char*, int32_t>{"web port", settings.port},
             std::pair<const char*, int32_t>{"secure port", settings.sslPort}}) {
        if (port < 1 || port > kPortMax) {
            *error = std::string("the ") + name + " " + std::to_string(port) + " is outside 1 to 65535";
            return false;
        }
    }
    for (const StringSetting& setting : kStringSettings) {
        // A record has a single length byte, so 255 is the longest text it can describe;
        // EncodeWebServerSettings would cut a longer one.
        if (int32_t((settings.*setting.field).size()) > kStringMax) {
            *error = "the text \"" + (settings.*setting.field).substr(0, 20) + "...\" is longer than 255 characters";
            return false;
        }
    }
    // Zero is accepted for these. The keep-alive request count and the priority are not in the
    // list; ClampKeepAlive brings any value of theirs into range.
    const std::pair<const char*, int32_t> counts[] = {{"keep-alive time-out", settings.keepAliveTimeout},
        {"context time-out", settings.contextTimeoutTicks}, {"page cache size", settings.pageCacheBytes},
        {"process count", settings.processMaximum}, {"idle process count", settings.idleMaximum},
        {"idle process minimum", settings.idleMinimum}, {"request size", settings.requestMaximum}};
    for (const auto& [name, value] : counts) {
        if (value < 0) {
            *error = std::string("the ") + name + " " + std::to_string(value) + " is negative";
            return false;
        }
    }
    return true;
}

// The parameter is a copy, so the clamping does not reach the caller's settings.
std::vector<WebSettingRecord> EncodeWebServerSettings(WebServerSettings settings)
{
    ClampWebProcessCounts(&settings);
    ClampKeepAlive(&settings);
    std::vector<WebSettingRecord> records;
    for (const LongSetting& setting : kLongSettings)
        records.push_back({setting.type, setting.id, LongBytes(settings.*setting.field)});
    for (const SwitchSetting& setting : kSwitchSettings)
        records.push_back({setting.type, setting.id, LongBytes(settings.*setting.field ? 1 : 0)});
    for (const StringSetting& setting : kStringSettings) {
        const std::string& text = settings.*setting.field;
        // Zeros fill the record behind the text, so that equal texts give equal bytes for the
        // comparison in WriteWebSettings: "index" becomes 5, its five letters and 250 zeros.
        std::vector<uint8_t> bytes(kStringBytes, 0);
        const size_t length = std::min<size_t>(text.size(), kStringMax);
        bytes[0] = uint8_t(length);
        std::memcpy(bytes.data() + 1, text.data(), length);
        records.push_back({setting.type, kWebId, std::move(bytes)});
    }
    for (int16_t i = 0; i < 2; ++i)
        records.push_back({kPasswordType, int16_t(kWebId - i), LongBytes(settings.passwordOptions[i])});
    records.push_back({kAddressType, kWebId, std::vector<uint8_t>(settings.listenAddress, settings.listenAddress + 4)});
    return records;
}

WebServerSettings ReadWebSettings()
{
    WebServerSettings settings = DecodeWebServerSettings(
        [](uint32_t type, int16_t id, std::vector<uint8_t>* bytes, void*) {
            Handle copy = nullptr;
            if (GetResourceCopy(type, id, &copy, /*pseudo=*/true) != 0 || copy == nullptr)
                return false;
            const int32_t size = TbGetHandleSize(copy);
            // The bytes go into the vector before the handle is disposed of; the copy belongs to
            // this function, which must free it here.
            bytes->assign(reinterpret_cast<const uint8_t*>(*copy), reinterpret_cast<const uint8_t*>(*copy) + size);
            TbDisposeHandle(copy);
            return true;
        },
        nullptr);
    // The secure-connections switch is the SSL binding's, which the web
    // listener asks.
    SetSslForWeb(settings.sslEnabled);
    return settings;
}

bool WriteWebSettings(const WebServerSettings& settings, const WebServerSettings* stored, std::string* error)
{
    if (!CheckWebServerSettings(settings, error))
        return false;
    // Settings depend on one another (the conversion's default follows the
    // character set): a change writes them all, none changed writes none.
    const std::vector<WebSettingRecord> records = EncodeWebServerSettings(settings);
    if (stored != nullptr) {
        // Both sides go through the same clamping, so a priority changed from 4 to 9 counts as no
        // change: each is encoded as 4. The fixed record order lets the loop compare by index.
        const std::vector<WebSettingRecord> before = EncodeWebServerSettings(*stored);
        bool changed = false;
        for (size_t i = 0; i < records.size() && !changed; ++i)
            changed = before[i].bytes != records[i].bytes;
        if (!changed)
            return true;
    }
    for (const WebSettingRecord& record : records) {
        // The first failure ends the write: the records before it are stored, and the SSL binding
        // keeps its earlier switch.
        if (WriteResourceData(record.type, record.id, record.bytes.data(), int32_t(record.bytes.size()), true) != 0) {
            *error = "the web settings could not be stored";
            return false;
        }
    }
    // The binding's switch is the stored one from now on.
    SetSslForWeb(settings.sslEnabled);
    return true;
}

namespace {

NullWebSettingsDelegate sNullWebSettings;
WebSettingsDelegate* sWebSettings = &sNullWebSettings;
// The comma expression runs the registration while static objects are initialized; the constant
// itself is just true. The registered function answers whether a delegate other than the null one
// is set.
const bool kWebSettingsSlotListed = (RegisterDelegateSlot("WebSettingsDelegate",
    [](const void*) { return sWebSettings != &sNullWebSettings; }, nullptr), true);

} // namespace

void SetWebSettingsDelegate(WebSettingsDelegate& delegate)
{
    // Only the address is kept, so the delegate must live until a reset or until another one is
    // set.
    sWebSettings = &delegate;
}

void ResetWebSettingsDelegate()
{
    sWebSettings = &sNullWebSettings;
}

WebSettingsDelegate& CurrentWebSettingsDelegate()
{
    return *sWebSettings;
}

std::string ListenAddressText(const uint8_t address[4])
{
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) + "."
        + std::to_string(address[3]);
}

// Fills address only on success; a refused text leaves it as it was. Spaces around the text are
// dropped, and an empty text or "*" gives 0.0.0.0.
bool ParseListenAddress(const std::string& text, uint8_t address[4])
{
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.pop_back();
    while (!trimmed.empty() && trimmed.front() == ' ')
        trimmed.erase(trimmed.begin());
    if (trimmed.empty() || trimmed == "*") {
        std::memset(address, 0, 4);
        return true;
    }
    uint8_t parsed[4] = {};
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= trimmed.size() || trimmed[at] != '.')
                return false;
            ++at;
        }
        int32_t value = 0;
        size_t digits = 0;
        while (at < trimmed.size() && trimmed[at] >= '0' && trimmed[at] <= '9') {
            value = value * 10 + (trimmed[at++] - '0');
            // Checked at each digit, so value cannot overflow: "256" fails at its third digit and
            // "0001" at its fourth, while "007" is 7.
            if (++digits > 3 || value > 255)
                return false;
        }
        if (digits == 0)
            return false;
        parsed[part] = uint8_t(value);
    }
    // Anything left after the fourth number refuses the text, as in "1.2.3.4.5".
    if (at != trimmed.size())
        return false;
    std::memcpy(address, parsed, 4);
    return true;
}

bool IsUserCharSet(int32_t charSet)
{
    // Sets 4 and 12 are the user's, 11 is not.
    return charSet == kUserCharSet || charSet > kLastStandardCharSet;
}

int32_t CharSetOfChoice(int32_t charSet, bool userSet)
{
    // With the user set asked for, 2 becomes 4 and 12 stays 12; without it the number passes
    // through unchanged.
    return userSet && charSet != kSecondUserCharSet ? kUserCharSet : charSet;
}
