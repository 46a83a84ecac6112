// The web server's settings as the structure stores them: small resources
// of their own types, almost all with id -101 (a 4-byte value, or a Pascal
// string in 256 bytes, or the 4-byte listening address). The Database
// Properties' Web and SOAP pages show and edit them; the web server reads
// them when it starts. A missing resource gives the default; one stored
// shorter than its form gives the default too (a string: as far as it
// goes). The reader and the writer clamp the process counts alike.
// One thread: the process that runs the dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WebServerSettings {
    bool startAtOpening = false;          // 'wasw'
    int32_t port = 80;                    // 'wcpt', 16 bits
    int32_t sslPort = 443;                // 'sslP', 16 bits
    bool sslEnabled = true;               // 'eSSL'
    uint8_t listenAddress[4] = {};        // 'webl'; 0.0.0.0: every address
    bool keepAlive = true;                // 'keAl'
    int32_t keepAliveRequests = 100;      // 'keMR': its absolute value, at least 3
    int32_t keepAliveTimeout = 15;        // 'keTI', seconds
    int32_t priority = 4;                 // 'wePR': its absolute value, at most 4
    bool removeSlash = false;             // 'wsla'
    int32_t contextTimeoutTicks = 18000;  // 'tim!' -101
    int32_t charSet = 0;                  // 'cset'
    bool convertCharacters = false;       // 'xchr': on by default when charSet > 0
    bool cookies = true;                  // 'cook'
    std::string webFolder;                // 'path'
    int32_t pageTags = 1;                 // 'wvar'
    int32_t pageCacheBytes = 524288;      // 'wpgc'
    bool pageCache = false;               // 'wpgo'
    std::string homePage = "index.html";  // 'hmpg'
    int32_t passwordOptions[2] = {0, 0};  // 'wpas' -101 and -102
    int32_t genericUser = 1;              // 'wgen'
    int32_t javaScriptChecks = 0;         // 'wjsc'
    bool reuseContexts = false;           // 'wcon'
    bool nonContextual = true;            // 'wcgi'
    bool webLog = false;                  // 'wlog'
    int32_t idleMinimum = 0;              // 'wprs' -101
    int32_t idleMaximum = 10;             // 'wprs' -102
    int32_t processMaximum = 100;         // 'wprs' -103
    int32_t requestMaximum = 2147483647;  // 'rmax'
    bool soapAllowed = true;              // 'SOOK'
    std::string soapService = "A_WebService";   // 'SOse'
    std::string soapNamespace;            // 'SOna'
    std::string soapPrefix = "proxy_";    // 'SOpr'
    int32_t kqConnect = 0;                // 'KQCo'
    bool clientSsl = false;               // 'eSSL' -2: the client's connections secure
};

// The namespace of the SOAP services when the structure names none.
constexpr const char* kDefaultSoapNamespace = "http://www.korvana.com/namespace/default";
// The web folder when the structure names none.
constexpr const char* kDefaultWebFolder = "WebFolder";

// The pages' character sets: 4 and those above 11 are user sets (their
// character maps are the structure's own); the others are standard sets.
bool IsUserCharSet(int32_t charSet);
// The set stored for the number typed with the user-set switch (bXuserSet):
// with the switch on, every number but 12 stores the user set 4.
int32_t CharSetOfChoice(int32_t charSet, bool userSet);

// The settings' defaults, the namespace and web folder included.
WebServerSettings DefaultWebServerSettings();

// Reads one setting's whole resource; false when it is missing.
using WebSettingReader = bool (*)(uint32_t type, int16_t id, std::vector<uint8_t>* bytes, void* context);
// The settings the reader gives, clamped.
WebServerSettings DecodeWebServerSettings(WebSettingReader reader, void* context);
// The process counts as the web server takes them: the maximum 10 to
// 32000, the idle maximum and minimum not above it.
void ClampWebProcessCounts(WebServerSettings* settings);

// One resource to write: its type, id and bytes.
struct WebSettingRecord {
    uint32_t type;
    int16_t id;
    std::vector<uint8_t> bytes;
};
// Checks what the pages typed: false with the reason (nothing to write)
// when a port lies outside 1 to 65535, a string is longer than 255
// characters, or a count or time is negative.
bool CheckWebServerSettings(const WebServerSettings& settings, std::string* error);
// The records of the settings, clamped as the reader clamps them.
std::vector<WebSettingRecord> EncodeWebServerSettings(WebServerSettings settings);

// The structure's settings (the pseudo resource file's), and storing them
// (nothing when they equal stored): false with the reason, nothing
// written, when they do not check. Both hand the secure-connections switch
// ('eSSL') to the SSL binding, whose switch the web listener asks.
WebServerSettings ReadWebSettings();
bool WriteWebSettings(const WebServerSettings& settings, const WebServerSettings* stored, std::string* error);

// What the running program takes of the settings once the properties
// dialog stored them: the web server's page cache its new size. The null
// one: a program without a web server.
class WebSettingsDelegate {
public:
    virtual ~WebSettingsDelegate() = default;
    virtual void SettingsConfirmed() = 0;
};
class NullWebSettingsDelegate final : public WebSettingsDelegate {
public:
    void SettingsConfirmed() override {}
};
void SetWebSettingsDelegate(WebSettingsDelegate& delegate);
void ResetWebSettingsDelegate();
WebSettingsDelegate& CurrentWebSettingsDelegate();

// The listening address as dotted text, and typed back ("" or "*" is
// every address); false for anything that is not four numbers 0 to 255.
std::string ListenAddressText(const uint8_t address[4]);
bool ParseListenAddress(const std::string& text, uint8_t address[4]);
