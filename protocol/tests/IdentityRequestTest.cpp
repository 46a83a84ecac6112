// The identity request: what the client's encoder writes, the server's
// decoder reads back in either wire order, each field cut to its 32 bytes
// on the way out; a payload of another size, a zero word that is not zero
// or a length byte past its field is refused with the request left as it
// was.
#include "protocol/RequestFrames.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(IdentityRequestTest, TheIdentityRoundTripsInEitherOrderAndKnowsTheMarker)
{
    const std::string marker(reinterpret_cast<const char*>(kClientIdentityMarker + 1), kClientIdentityMarker[0]);
    const std::string longName(40, 'n');
    for (const bool swap : {false, true}) {
        for (const IdentityRequest& sent : {IdentityRequest{"????", marker, "", "Main"},
                 IdentityRequest{longName, "Alice", std::string("\x01\xFE\x00", 3), ""}}) {
            const std::vector<uint8_t> bytes = EncodeIdentity(sent);
            ASSERT_EQ(bytes.size(), size_t(kIdentityPayloadSize));
            EXPECT_EQ(bytes[kIdentityZeroOffset], 0);
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            IdentityRequest read;
            ASSERT_TRUE(DecodeIdentity(reader, int32_t(bytes.size()), &read));
            EXPECT_EQ(read.owner, sent.owner.substr(0, kIdentityFieldLimit));
            EXPECT_EQ(read.user, sent.user);
            EXPECT_EQ(read.password, sent.password);
            EXPECT_EQ(read.process, sent.process);
            EXPECT_EQ(IsClientIdentityMarker(read.user), sent.user == marker);
        }
    }
    // The marker in its place, as a first identification carries it.
    const std::vector<uint8_t> first = EncodeIdentity({"", marker, "", ""});
    EXPECT_EQ(std::vector<uint8_t>(first.begin() + kIdentityUserOffset, first.begin() + kIdentityUserOffset + 4),
        std::vector<uint8_t>(kClientIdentityMarker, kClientIdentityMarker + 4));
    EXPECT_FALSE(IsClientIdentityMarker(marker + "x"));
}

TEST(IdentityRequestTest, IdentitiesThatDoNotFitAreRefused)
{
    const std::vector<uint8_t> whole = EncodeIdentity({"o", "u", "p", "q"});
    std::vector<uint8_t> longer = whole;
    longer.push_back(0);
    std::vector<uint8_t> zeroWord = whole;
    zeroWord[kIdentityZeroOffset + 1] = 1;
    std::vector<uint8_t> pastField = whole;
    pastField[kIdentityPasswordOffset] = kIdentityFieldSize;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"a byte short", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
        {"a byte longer", longer},
        {"a zero word that is not zero", zeroWord},
        {"a password's length past its field", pastField},
    };
    for (const Case& c : cases) {
        WireReader reader(c.bytes.data(), int32_t(c.bytes.size()), false);
        IdentityRequest read{"kept", "kept", "kept", "kept"};
        EXPECT_FALSE(DecodeIdentity(reader, int32_t(c.bytes.size()), &read)) << c.what;
        EXPECT_EQ(read.user, "kept") << c.what << ": the request is left as it was";
    }
}

} // namespace
