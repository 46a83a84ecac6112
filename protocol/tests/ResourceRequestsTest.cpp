// The resource requests' key and a resource's name: what the client's
// resource files encode, the server's decoder reads back in either wire
// order, the key with its flags or followed by a written resource's data,
// the name cut to its field; a payload shorter than the key (or than its
// flags where they are read) or the name's record is refused with the
// request left as it was.
#include "protocol/ResourceRequests.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool ForeignOrderIsBigEndian()
{
    const uint16_t one = 1;
    return *reinterpret_cast<const uint8_t*>(&one) == 1;
}

TEST(ResourceRequestsTest, KeysAndWritesRoundTripInEitherOrder)
{
    for (const bool swap : {false, true}) {
        const ServerResourceKey key{-4444, 0x54455354, -2, {1, 0}};
        const std::vector<uint8_t> bytes = EncodeResourceKey(key, swap);
        ASSERT_EQ(bytes.size(), size_t(kResourceKeySize));
        WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
        ServerResourceKey read;
        ASSERT_TRUE(DecodeResourceKey(reader, int32_t(bytes.size()), &read));
        ASSERT_TRUE(DecodeResourceKeyFlags(reader, &read));
        EXPECT_EQ(read.file, key.file);
        EXPECT_EQ(read.type, key.type);
        EXPECT_EQ(read.id, key.id);
        EXPECT_EQ(read.flags[0], 1);
        EXPECT_EQ(read.flags[1], 0);

        const std::string data = "resource data";
        const std::vector<uint8_t> write = EncodeResourceWrite(key, data.data(), int32_t(data.size()), swap);
        ASSERT_EQ(write.size(), kResourceKeyFieldsSize + data.size());
        WireReader writeReader(write.data(), int32_t(write.size()), swap);
        ServerResourceKey written;
        ASSERT_TRUE(DecodeResourceKey(writeReader, int32_t(write.size()), &written));
        EXPECT_EQ(written.id, key.id);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(writeReader.Position()), size_t(writeReader.Remaining())),
            data) << "the data follows the key";
        EXPECT_EQ(EncodeResourceWrite(key, nullptr, 0, swap).size(), size_t(kResourceKeyFieldsSize))
            << "an empty resource is the key alone";
    }
    // The wire's order is the codec's: the type's bytes as a big-endian
    // peer reads them.
    const std::vector<uint8_t> big = EncodeResourceKey({1, 0x54455354, 128, {}}, ForeignOrderIsBigEndian());
    EXPECT_EQ(std::string(big.begin() + 4, big.begin() + 8), "TEST");
    EXPECT_EQ(big[8], 0);
    EXPECT_EQ(big[9], 128);
}

TEST(ResourceRequestsTest, KeysCutShortAreRefused)
{
    const std::vector<uint8_t> bytes = EncodeResourceKey({7, 8, 9, {1, 1}}, false);
    for (int32_t length = 0; length < kResourceKeyFieldsSize; ++length) {
        WireReader reader(bytes.data(), length, false);
        ServerResourceKey read{1, 2, 3, {4, 5}};
        EXPECT_FALSE(DecodeResourceKey(reader, length, &read)) << length;
        EXPECT_EQ(read.file, 1) << length << ": the key is left as it was";
    }
    WireReader noFlags(bytes.data(), kResourceKeySize - 1, false);
    ServerResourceKey read;
    ASSERT_TRUE(DecodeResourceKey(noFlags, kResourceKeySize - 1, &read));
    EXPECT_FALSE(DecodeResourceKeyFlags(noFlags, &read)) << "a flag missing";
    EXPECT_EQ(read.flags[0], 0);
}

TEST(ResourceRequestsTest, NamesRoundTripInEitherOrderCutToTheirField)
{
    for (const bool swap : {false, true}) {
        for (const std::string& name : {std::string(), std::string("Invoice"), std::string(40, 'n')}) {
            const std::vector<uint8_t> bytes = EncodeResourceName({0x53545220, -7, name}, swap);
            ASSERT_EQ(bytes.size(), size_t(kResourceNameRecordSize));
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            ServerResourceName read;
            ASSERT_TRUE(DecodeResourceName(reader, int32_t(bytes.size()), &read));
            EXPECT_EQ(read.type, 0x53545220u);
            EXPECT_EQ(read.id, -7);
            EXPECT_EQ(read.name, name.substr(0, kResourceNameLimit));
        }
    }
    std::vector<uint8_t> forged = EncodeResourceName({1, 1, "ab"}, false);
    forged[6] = 200;
    WireReader forgedReader(forged.data(), int32_t(forged.size()), false);
    ServerResourceName read;
    ASSERT_TRUE(DecodeResourceName(forgedReader, int32_t(forged.size()), &read));
    EXPECT_EQ(read.name.size(), size_t(kResourceNameLimit)) << "a length byte past the field is cut to it";
    WireReader shortReader(forged.data(), kResourceNameRecordSize - 1, false);
    ServerResourceName kept{9, 9, "kept"};
    EXPECT_FALSE(DecodeResourceName(shortReader, kResourceNameRecordSize - 1, &kept));
    EXPECT_EQ(kept.name, "kept");
}

} // namespace
