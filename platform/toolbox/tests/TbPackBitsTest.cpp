/*
 * Checks the PackBits coder against a published example, against rows that pass through both
 * directions, and against buffers and input it must refuse. The helper compresses a row and
 * reports an error itself, so the round-trip tests only have to unpack the result and compare.
 * Besides the restored row, they check that the unpacker consumed exactly the bytes the packer
 * wrote.
 */
#include "platform/toolbox/TbPackBits.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Apple's technical note on PackBits: its unpacked row and packed form.
const Bytes kTechNoteUnpacked = {0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A, 0x22,
    0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
// A flag is read as a signed byte: 0xFE is -2 and repeats the next byte 3 times, 0x02 copies the
// next 3 bytes as they are, and 0xF7 is -9 and gives the last 10 bytes of 0xAA.
const Bytes kTechNotePacked = {0xFE, 0xAA, 0x02, 0x80, 0x00, 0x2A, 0xFD, 0xAA, 0x03, 0x80, 0x00, 0x2A, 0x22, 0xF7,
    0xAA};

Bytes Pack(const Bytes& row)
{
    // The packer demands this much room up front; the vector is cut to the bytes written
    // afterwards.
    Bytes out(TbPackBitsBound(uint32_t(row.size())));
    uint32_t written = 0;
    EXPECT_EQ(TbPackBits(row.data(), uint32_t(row.size()), out.data(), uint32_t(out.size()), &written), kTbNoErr);
    out.resize(written);
    return out;
}

TEST(TbPackBits, TechNoteExampleBothWays)
{
    EXPECT_EQ(Pack(kTechNoteUnpacked), kTechNotePacked);
    Bytes row(kTechNoteUnpacked.size());
    uint32_t consumed = 0;
    ASSERT_EQ(TbUnpackBits(kTechNotePacked.data(), uint32_t(kTechNotePacked.size()), row.data(), uint32_t(row.size()),
                  &consumed),
        kTbNoErr);
    EXPECT_EQ(row, kTechNoteUnpacked);
    EXPECT_EQ(consumed, kTechNotePacked.size());
}

TEST(TbPackBits, RowsComeBackUnchangedAndWithinTheBound)
{
    // 128 equal bytes fill one run, 129 need a second flag, and 300 need three: 128 + 128 + 44.
    std::vector<Bytes> rows = {{}, {7}, {1, 1}, {1, 2, 3}, Bytes(128, 9), Bytes(129, 9), Bytes(300, 0)};
    Bytes literal(300);
    // Neighbours differ by 7 modulo 256, so the row holds no run and must go out as literals.
    for (size_t i = 0; i < literal.size(); ++i)
        literal[i] = uint8_t(i * 7);
    rows.push_back(literal);
    uint32_t state = 12345;   // fixed seed: mixed runs and literals
    Bytes mixed(1000);
    for (uint8_t& b : mixed) {
        state = state * 1103515245u + 12345u;
        // The top four bits are below 6 for 6 of their 16 values, often enough for 0x55 to form
        // runs.
        b = uint8_t((state >> 28) < 6 ? 0x55 : state >> 16);
    }
    rows.push_back(mixed);
    for (const Bytes& row : rows) {
        const Bytes packed = Pack(row);
        EXPECT_LE(packed.size(), TbPackBitsBound(uint32_t(row.size())));
        Bytes back(row.size());
        uint32_t consumed = 0;
        ASSERT_EQ(TbUnpackBits(packed.data(), uint32_t(packed.size()), back.data(), uint32_t(back.size()), &consumed),
            kTbNoErr)
            << row.size();
        EXPECT_EQ(back, row);
        EXPECT_EQ(consumed, packed.size());
    }
}

TEST(TbPackBits, PackingRefusesADestinationBelowTheBound)
{
    const Bytes row(200, 1);
    // 200 equal bytes would pack into two runs of 2 bytes, so the refusal goes by the bound and
    // not by the real need. It must come before the buffer or the count is touched.
    Bytes out(TbPackBitsBound(200) - 1, 0xEE);
    uint32_t written = 99;
    EXPECT_EQ(TbPackBits(row.data(), 200, out.data(), uint32_t(out.size()), &written), kTbParamErr);
    EXPECT_EQ(written, 99u);
    EXPECT_EQ(out, Bytes(out.size(), 0xEE));
}

TEST(TbPackBits, BadPackedBytesAreRefused)
{
    struct Case {
        const char* name;
        Bytes packed;
        uint32_t rowSize;
        OSErr expected;
    };
    // 0x04 announces 5 literals and 0x81 a run of 128, both too long for a row of 3. 0x80 yields
    // nothing, so two of them end the input with the row unfilled.
    const Case cases[] = {
        {"literal longer than the row", {0x04, 1, 2, 3, 4, 5}, 3, kTbPackedOverrunErr},
        {"run longer than the row", {0x81, 7}, 3, kTbPackedOverrunErr},
        {"literal cut short", {0x03, 1, 2}, 4, kTbPackedTruncatedErr},
        {"run without its byte", {0xFD}, 4, kTbPackedTruncatedErr},
        {"nothing for a row", {}, 2, kTbPackedTruncatedErr},
        {"only no-op flags", {0x80, 0x80}, 1, kTbPackedTruncatedErr},
    };
    for (const Case& c : cases) {
        Bytes row(c.rowSize);
        EXPECT_EQ(TbUnpackBits(c.packed.data(), uint32_t(c.packed.size()), row.data(), c.rowSize, nullptr), c.expected)
            << c.name;
    }
}

} // namespace
