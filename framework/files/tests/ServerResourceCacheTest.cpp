// The parts of the server resource cache that need no server: the freshness
// rule of cached stamps and the companion's file name.
#include "framework/files/ServerResourceCache.h"

#include "framework/files/ByteSwapDescription.h"
#include "framework/files/CPseudoCustResFile.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Unsigned times count as fresh when the server's is equal to the cached one or up to 30 larger:
// 1030 against 1000 passes, 1031 fails. 0x8000000E less 0x7FFFFFF0 is also 30, so a signed
// comparison would break that row. 0x0000000A less 0xFFFFFFF0 wraps to 26 and must still fail, so
// the order of the two has to be tested apart from the difference.
TEST(ServerResourceCacheTest, CachedStampIsFreshUpToThirtySecondsOlder)
{
    struct Row {
        uint32_t server;
        uint32_t cached;
        bool fresh;
    } rows[] = {
        { 1000, 1000, true },
        { 1030, 1000, true },
        { 1031, 1000, false },
        { 999, 1000, false },                       // cached copy newer than the server's
        { 1000 + 0x800000 + 10, 1000, false },      // 97 days: the masked difference was 10
        { 1000 + 0x800000, 1000, false },
        { 0x8000000Eu, 0x7FFFFFF0u, true },         // across the sign bit
        { 0x8000000Fu, 0x7FFFFFF0u, false },
        { 0x0000000Au, 0xFFFFFFF0u, false },        // no wrap around zero
        { 0xFFFFFFFFu, 0xFFFFFFE1u, true },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PseudoCachedStampIsFresh(row.server, row.cached), row.fresh)
            << std::hex << "server 0x" << row.server << " cached 0x" << row.cached;
    }
}

// Wraps the owner's name as a Pascal string, a length byte and then the characters, and unwraps
// the result the same way. The owner may have at most 255 characters, which together with the
// length byte fill the buffer.
std::string CompanionOf(const std::string& owner)
{
    unsigned char in[256];
    unsigned char out[256];
    in[0] = uint8_t(owner.size());
    owner.copy(reinterpret_cast<char*>(in + 1), owner.size());
    CPseudoCustResFile::CompanionName(in, out);
    return std::string(reinterpret_cast<char*>(out + 1), out[0]);
}

TEST(ServerResourceCacheTest, CompanionNameReplacesWhatFollowsTheLastDot)
{
    struct Row {
        const char* owner;
        const char* companion;
    } rows[] = {
        { "Invoices.4DB", "Invoices.REA" },
        { "a.b.cache", "a.b.REA" },
        { "Trailing.", "Trailing.REA" },
        { "NoDot", "REA" },
        { "", "REA" },
        { ".hidden", ".REA" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(CompanionOf(row.owner), row.companion) << row.owner;

    // The owner has 255 characters. Keeping all 254 up to the dot and adding REA would make 257,
    // so the stem must give way to 252 characters while the ending stays whole.
    std::string longName(253, 'n');
    longName += ".x";
    std::string companion = CompanionOf(longName);
    EXPECT_EQ(companion.size(), 255u) << "kept within a Pascal string";
    EXPECT_EQ(companion.substr(companion.size() - 3), "REA");
}

} // namespace
