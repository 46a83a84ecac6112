// The web server's settings over resources held here: a structure without
// any gives the defaults; the process counts and keep-alive values are
// clamped alike when read and written; every setting written reads back
// as it was; what the pages type is checked before anything is written,
// and the listening address is typed as dotted text.
#include "app/shell/WebServerSettings.h"

#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace WebServerSettingsTest_local {

namespace web_server_settings_test {

using Store = std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>>;

// Looks resources up for DecodeWebServerSettings. The context must point to a Store that outlives
// the decoding. Returning false reports a resource as absent, which leaves its setting at the
// default, so a test stores just the resources it is about.
bool Read(uint32_t type, int16_t id, std::vector<uint8_t>* bytes, void* context)
{
    const Store& store = *static_cast<Store*>(context);
    // A find and not store[...]: indexing a map inserts an empty entry for a missing key, and an
    // absent resource would then look like one that is present without bytes.
    auto found = store.find({type, id});
    if (found == store.end())
        return false;
    *bytes = found->second;
    return true;
}

// Builds the stored form of a 32-bit setting: four bytes in the host's own order, since memcpy
// swaps nothing.
std::vector<uint8_t> Long(int32_t value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

TEST(WebServerSettingsTest, AStructureWithoutWebResourcesGivesTheDefaults)
{
    // With no entries every lookup by Read fails, so each value checked below comes from the
    // defaults alone.
    Store empty;
    const WebServerSettings s = DecodeWebServerSettings(&Read, &empty);
    EXPECT_EQ(s.port, 80);
    EXPECT_EQ(ListenAddressText(s.listenAddress), "0.0.0.0");
    EXPECT_EQ(s.processMaximum, 100);
    EXPECT_EQ(s.idleMaximum, 10);
    EXPECT_EQ(s.idleMinimum, 0);
    EXPECT_TRUE(s.nonContextual);
    EXPECT_EQ(s.homePage, "index.html");
    EXPECT_FALSE(s.pageCache);
    EXPECT_EQ(s.pageCacheBytes, 524288);
    EXPECT_EQ(s.requestMaximum, 2147483647);
    EXPECT_TRUE(s.soapAllowed);
    EXPECT_EQ(s.soapService, "A_WebService");
    EXPECT_EQ(s.soapNamespace, kDefaultSoapNamespace);
    EXPECT_EQ(s.soapPrefix, "proxy_");
    EXPECT_EQ(s.contextTimeoutTicks, 18000);
    EXPECT_FALSE(s.convertCharacters) << "character set 0 converts nothing by default";
}

TEST(WebServerSettingsTest, CountsAreClampedAsTheServerTakesThem)
{
    // The resources stored for one case, then the five values decoding must give. A setting the
    // case doesn't store is expected at its default: 100 processes, idle counts 10 and 0, 100
    // keep-alive requests, priority 4.
    struct Case {
        const char* name;
        Store stored;
        int32_t processes, idleMaximum, idleMinimum, keepAliveRequests, priority;
    };
    // A stored process count of 5 rises to 10 and 40000 drops to 32000. With 8 stored, the count
    // first becomes 10, and the idle counts 30 and 20 are then held to that 10, not to the stored
    // 8. Keep-alive -2 counts as 2 and rises to 3; priority -9 counts as 9 and drops to 4.
    // INT32_MIN has no positive counterpart in 32 bits, so it must end at INT32_MAX instead of
    // overflowing.
    const Case cases[] = {
        {"too few processes", {{{FourCC("wprs"), -103}, Long(5)}}, 10, 10, 0, 100, 4},
        {"too many processes", {{{FourCC("wprs"), -103}, Long(40000)}}, 32000, 10, 0, 100, 4},
        {"idle counts above the maximum",
            {{{FourCC("wprs"), -103}, Long(8)}, {{FourCC("wprs"), -102}, Long(30)}, {{FourCC("wprs"), -101}, Long(20)}},
            10, 10, 10, 100, 4},
        {"keep-alive and priority by their magnitude",
            {{{FourCC("keMR"), -101}, Long(-2)}, {{FourCC("wePR"), -101}, Long(-9)}}, 100, 10, 0, 3, 4},
        {"the most negative count", {{{FourCC("keMR"), -101}, Long(INT32_MIN)}}, 100, 10, 0, INT32_MAX, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const, and a pointer to const doesn't convert to the void* context, so the
        // decoder gets a copy.
        Store store = c.stored;
        const WebServerSettings s = DecodeWebServerSettings(&Read, &store);
        EXPECT_EQ(s.processMaximum, c.processes);
        EXPECT_EQ(s.idleMaximum, c.idleMaximum);
        EXPECT_EQ(s.idleMinimum, c.idleMinimum);
        EXPECT_EQ(s.keepAliveRequests, c.keepAliveRequests);
        EXPECT_EQ(s.priority, c.priority);
    }
}

// Encodes one full set of settings, decodes it and encodes the result again. Values such as port
// 8080 differ from the defaults, so a record that decoding overlooked would come back as its
// default and show up as different bytes.
TEST(WebServerSettingsTest, EverySettingWrittenReadsBackAsItWas)
{
    WebServerSettings s = DefaultWebServerSettings();
    s.startAtOpening = true;
    s.port = 8080;
    s.sslPort = 8443;
    s.sslEnabled = false;
    const uint8_t address[4] = {192, 168, 1, 20};
    std::memcpy(s.listenAddress, address, 4);
    s.keepAlive = false;
    s.keepAliveRequests = 50;
    s.keepAliveTimeout = 30;
    s.priority = 2;
    s.removeSlash = true;
    s.contextTimeoutTicks = 36000;
    s.charSet = 6;
    s.convertCharacters = false;
    s.cookies = false;
    s.webFolder = "Site";
    s.pageTags = 0;
    s.pageCacheBytes = 2048 * 1024;
    s.pageCache = true;
    s.homePage = "start.htm";
    s.passwordOptions[0] = 1;
    s.passwordOptions[1] = 2;
    s.genericUser = 3;
    s.javaScriptChecks = 1;
    s.reuseContexts = true;
    s.nonContextual = false;
    s.webLog = true;
    // These counts already lie within the clamps: 2 is not above 20, 20 is not above 200, and 200
    // lies between 10 and 32000. A value outside them would be changed on the way and could not
    // read back as it was.
    s.idleMinimum = 2;
    s.idleMaximum = 20;
    s.processMaximum = 200;
    s.requestMaximum = 1 << 20;
    s.soapAllowed = false;
    s.soapService = "Orders";
    s.soapNamespace = "urn:orders";
    s.soapPrefix = "p_";
    s.kqConnect = 1;
    Store store;
    // The store is keyed by type and id together, so each record needs a pair of its own: a second
    // record under the same pair would replace the first.
    for (const WebSettingRecord& record : EncodeWebServerSettings(s))
        store[{record.type, record.id}] = record.bytes;
    const WebServerSettings back = DecodeWebServerSettings(&Read, &store);
    EXPECT_EQ(EncodeWebServerSettings(back).size(), EncodeWebServerSettings(s).size());
    const std::vector<WebSettingRecord> written = EncodeWebServerSettings(s);
    const std::vector<WebSettingRecord> reread = EncodeWebServerSettings(back);
    // Comparing the encoded bytes covers each record without naming its field; the index printed
    // on failure tells which record differs.
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(written[i].bytes, reread[i].bytes) << i;
    EXPECT_EQ(back.homePage, "start.htm");
    EXPECT_EQ(ListenAddressText(back.listenAddress), "192.168.1.20");
    // A string stored shorter than its length byte says reads as far as it goes.
    store[{FourCC("hmpg"), -101}] = {9, 'a', 'b'};
    // The length byte says 9 but two characters follow, so reading stops at the end of the stored
    // bytes and gives "ab".
    EXPECT_EQ(DecodeWebServerSettings(&Read, &store).homePage, "ab");
    store[{FourCC("wcpt"), -101}] = {1, 2};
    // Two bytes can't fill a 32-bit value. The port falls back to 80, not to the 8080 that this
    // entry held before.
    EXPECT_EQ(DecodeWebServerSettings(&Read, &store).port, 80) << "a long stored short keeps the default";
    store[{FourCC("webl"), -101}] = {};
    EXPECT_EQ(ListenAddressText(DecodeWebServerSettings(&Read, &store).listenAddress), "0.0.0.0");
}

TEST(WebServerSettingsTest, WhatDoesNotFitIsRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        // Changes one field of settings that are otherwise the defaults, so a refusal can have
        // just one cause. Lambdas without captures convert to this plain function pointer.
        void (*change)(WebServerSettings*);
        const char* reason;   // a part of it; null: accepted
    };
    // The values sit at the edges: 0 and 65536 lie just outside the TCP port numbers 1 to 65535,
    // and 256 characters is one more than the 255 a length byte can count. The first case shows
    // that the unchanged defaults pass.
    const Case cases[] = {
        {"the defaults", [](WebServerSettings*) {}, nullptr},
        {"port 0", [](WebServerSettings* s) { s->port = 0; }, "web port 0"},
        {"port 65536", [](WebServerSettings* s) { s->port = 65536; }, "web port 65536"},
        {"secure port", [](WebServerSettings* s) { s->sslPort = -1; }, "secure port -1"},
        {"a long home page", [](WebServerSettings* s) { s->homePage.assign(256, 'x'); }, "longer than 255"},
        {"a negative time-out", [](WebServerSettings* s) { s->keepAliveTimeout = -1; }, "keep-alive time-out"},
        {"a negative cache", [](WebServerSettings* s) { s->pageCacheBytes = -1024; }, "page cache size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebServerSettings s = DefaultWebServerSettings();
        c.change(&s);
        std::string error;
        EXPECT_EQ(CheckWebServerSettings(s, &error), c.reason == nullptr);
        // Only a part of the message is looked for, so its remaining wording may change. An
        // accepted case has no reason to look for, and its error text isn't checked.
        if (c.reason != nullptr)
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(WebServerSettingsTest, TheListeningAddressIsTypedAsDottedText)
{
    struct Case {
        const char* text;
        bool accepted;
        const char* shown;
    };
    // Blanks around the address are ignored, and empty text or "*" means 0.0.0.0. Otherwise there
    // must be exactly four parts, none empty and none above 255. "0001" is refused although its
    // value is 1, so the number of digits matters too.
    const Case cases[] = {{"10.0.0.7", true, "10.0.0.7"}, {" 255.255.255.255 ", true, "255.255.255.255"},
        {"", true, "0.0.0.0"}, {"*", true, "0.0.0.0"}, {"256.1.1.1", false, "1.2.3.4"}, {"1.2.3", false, "1.2.3.4"},
        {"1.2.3.4.5", false, "1.2.3.4"}, {"a.b.c.d", false, "1.2.3.4"}, {"1..2.3", false, "1.2.3.4"},
        {"0001.2.3.4", false, "1.2.3.4"}};
    for (const Case& c : cases) {
        uint8_t address[4] = {1, 2, 3, 4};
        EXPECT_EQ(ParseListenAddress(c.text, address), c.accepted) << c.text;
        EXPECT_EQ(ListenAddressText(address), c.shown) << c.text;
    }
}

// The user set switch: on, every set but 12 is stored as the user set 4;
// off, the set typed is stored. 4 and the sets above 11 show it on.
TEST(WebServerSettingsTest, TheUserSetSwitchStoresTheUserSet)
{
    struct Case {
        int32_t typed;
        bool userSet;
        int32_t stored;
        bool shownAsUserSet;
    };
    // With the switch on, 6 and 13 are both stored as 4 while 12 stays 12; with it off, 13 is
    // stored as typed. The neighbours 11 and 12 mark where the numbers begin to count as a user
    // set.
    const Case cases[] = {{0, false, 0, false}, {3, false, 3, false}, {4, false, 4, true}, {11, false, 11, false},
        {12, false, 12, true}, {13, false, 13, true}, {0, true, 4, false}, {6, true, 4, false}, {12, true, 12, true},
        {13, true, 4, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(CharSetOfChoice(c.typed, c.userSet), c.stored) << c.typed << " " << c.userSet;
        // Asked of the number typed, not of the one stored: 6 with the switch on is stored as 4,
        // yet the answer expected here for 6 is false.
        EXPECT_EQ(IsUserCharSet(c.typed), c.shownAsUserSet) << c.typed;
    }
}

} // namespace web_server_settings_test

} // namespace WebServerSettingsTest_local
