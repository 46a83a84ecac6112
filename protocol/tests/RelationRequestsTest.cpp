// The relation and index scan requests: what the client encodes, the
// server decodes in either wire order; the relation setting's two forms
// are told by their length; short payloads are refused.
#include "protocol/RelationRequests.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Encodes and decodes each request with the same swap value, so this shows that the two sides
// agree, not which order is on the wire. Field values differ within a request where possible, so
// that exchanged fields would be noticed.
TEST(RelationRequestsTest, EachRequestRoundTripsInEitherOrder)
{
    for (const bool swap : {false, true}) {
        // manyToOne is left unset and expected to be false below, so the check also relies on the
        // struct's default.
        LoadWithRelationsRequest load;
        load.key = {4711, -3};
        load.oneToMany = true;
        // Bytes 0 and 31 are set to show that the table set travels from its first byte to its
        // last.
        load.excludedTables[0] = 0x0C;
        load.excludedTables[31] = 0x80;
        const std::vector<uint8_t> loadBytes = EncodeLoadWithRelations(load, swap);
        ASSERT_EQ(loadBytes.size(), size_t(kLoadWithRelationsPayloadSize));
        WireReader loadReader(loadBytes.data(), int32_t(loadBytes.size()), swap);
        LoadWithRelationsRequest readLoad;
        ASSERT_TRUE(DecodeLoadWithRelations(loadReader, int32_t(loadBytes.size()), &readLoad));
        EXPECT_EQ(readLoad.key.record, 4711);
        EXPECT_EQ(readLoad.key.table, -3);
        EXPECT_FALSE(readLoad.manyToOne);
        EXPECT_TRUE(readLoad.oneToMany);
        // Compares the whole array, so the bytes left unset have to arrive unchanged too.
        EXPECT_EQ(std::memcmp(readLoad.excludedTables, load.excludedTables, sizeof load.excludedTables), 0);

        struct Case {
            const char* what;
            AutoRelationsRequest request;
            size_t size;
        };
        // The setting for every relation has its own payload size, while a field and a subtable
        // path share one. The path row has field 0 and the steps 2 and 1, with a path length of 2.
        const Case cases[] = {
            {"every relation", {true, 1, 0, 0, 0, {}, 0}, kAllRelationsPayloadSize},
            {"a field", {false, 2, 1, 3, 4, {}, 0}, kFieldRelationsPayloadSize},
            {"a subtable path", {false, 0, 2, 1, 0, {2, 1}, 2}, kFieldRelationsPayloadSize},
        };
        for (const Case& c : cases) {
            const std::vector<uint8_t> bytes = EncodeAutoRelations(c.request, swap);
            ASSERT_EQ(bytes.size(), c.size) << c.what;
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            AutoRelationsRequest read;
            ASSERT_TRUE(DecodeAutoRelations(reader, int32_t(bytes.size()), &read)) << c.what;
            EXPECT_EQ(read.allRelations, c.request.allRelations) << c.what;
            EXPECT_EQ(read.manyToOne, c.request.manyToOne) << c.what;
            EXPECT_EQ(read.oneToMany, c.request.oneToMany) << c.what;
            EXPECT_EQ(read.table, c.request.table) << c.what;
            EXPECT_EQ(read.field, c.request.field) << c.what;
            EXPECT_EQ(read.path, c.request.path) << c.what;
            // For an encoded request the length equals the number of steps, 0 for a plain field.
            // The two can differ in a payload built by hand, as the next test shows.
            EXPECT_EQ(read.pathLength, int16_t(c.request.path.size())) << c.what;
        }

        // A negative count and a negative table must both keep their signs.
        const std::vector<uint8_t> scan = EncodeScanIndex({-25, -2, 7}, swap);
        WireReader scanReader(scan.data(), int32_t(scan.size()), swap);
        ScanIndexRequest readScan;
        ASSERT_TRUE(DecodeScanIndex(scanReader, int32_t(scan.size()), &readScan));
        EXPECT_EQ(readScan.count, -25);
        EXPECT_EQ(readScan.table, -2);
        EXPECT_EQ(readScan.field, 7);
    }
}

// Short payloads are made by offering fewer bytes of a properly encoded request, so the length is
// the only thing wrong with them.
TEST(RelationRequestsTest, ShortPayloadsAreRefusedAndLongPathsKeepTheirLength)
{
    const std::vector<uint8_t> load = EncodeLoadWithRelations({}, false);
    WireReader loadReader(load.data(), kLoadWithRelationsPayloadSize - 1, false);
    LoadWithRelationsRequest readLoad;
    EXPECT_FALSE(DecodeLoadWithRelations(loadReader, kLoadWithRelationsPayloadSize - 1, &readLoad));
    const std::vector<uint8_t> scan = EncodeScanIndex({1, 1, 1}, false);
    WireReader scanReader(scan.data(), 7, false);
    ScanIndexRequest readScan{9, 9, 9};
    EXPECT_FALSE(DecodeScanIndex(scanReader, 7, &readScan));
    // The 9 set beforehand is still there, so the refused decode did not write the count.
    EXPECT_EQ(readScan.count, 9);
    std::vector<uint8_t> field = EncodeAutoRelations({false, 1, 1, 1, 1, {}, 0}, false);
    // One 16-bit word short of the field form: it must be refused and not taken for the form that
    // covers every relation.
    WireReader shortField(field.data(), kFieldRelationsPayloadSize - 2, false);
    AutoRelationsRequest read;
    EXPECT_FALSE(DecodeAutoRelations(shortField, kFieldRelationsPayloadSize - 2, &read));
    // A path length the payload cannot hold: the steps it holds, and the
    // length as it came, which the server takes as a path.
    WireWriter writer(false);
    // Ten words: the fifth is the path length, 9, and only five steps, 1 to 5, come after it.
    for (const int16_t word : {int16_t(1), int16_t(1), int16_t(1), int16_t(0), int16_t(9), int16_t(1), int16_t(2),
             int16_t(3), int16_t(4), int16_t(5)})
        writer.PutS16(word);
    WireReader longPath(writer.Bytes().data(), writer.Size(), false);
    ASSERT_TRUE(DecodeAutoRelations(longPath, writer.Size(), &read));
    EXPECT_EQ(read.pathLength, 9);
    // The number of steps kept is bounded by kRelationPathLimit, while pathLength still says 9.
    // Code that walks the path must therefore go by path.size(), not by pathLength.
    EXPECT_EQ(read.path.size(), size_t(kRelationPathLimit));
}

} // namespace
