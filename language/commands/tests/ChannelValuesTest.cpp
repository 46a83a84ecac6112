// The channel value format: each kind travels and comes back as the same
// cell, in the raw and the serial (nibble) form; the wire bytes of a short
// text are the format's own; a receiver skips kinds outside the table,
// refuses data that does not fit its kind, stops at the end of its bytes
// and never trusts a length beyond the limit; and the fuzz seeds read
// without fault.
#include "language/commands/ChannelValues.h"

#include "framework/util/ValueCell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class StringSource : public ChannelByteSource {
public:
    explicit StringSource(std::string bytes) : fBytes(std::move(bytes)) {}
    bool Read(void* buffer, int32_t count) override
    {
        if (count < 0 || size_t(count) > fBytes.size() - fPos)
            return false;
        std::memcpy(buffer, fBytes.data() + fPos, size_t(count));
        fPos += size_t(count);
        return true;
    }
    size_t Position() const { return fPos; }

private:
    std::string fBytes;
    size_t fPos = 0;
};

ValueCell TextCell(const std::string& text)
{
    ChannelValue value;
    value.kind = kChannelText;
    value.data = text;
    ValueCell cell;
    EXPECT_TRUE(ChannelValueToCell(value, &cell));
    return cell;
}

TEST(ChannelValuesTest, AShortTextHasTheFormatsBytes)
{
    ValueCell cell = TextCell("abc");
    std::string raw;
    ASSERT_TRUE(EncodeChannelValue(&cell, false, &raw));
    EXPECT_EQ(raw, std::string("\x04\x00\x03" "abc", 6));
    std::string serial;
    ASSERT_TRUE(EncodeChannelValue(&cell, true, &serial));
    // Kind 4 as it is; the length 6 (characters) as 4 characters; then 6.
    EXPECT_EQ(serial, std::string("\x04") + "@@@F" + "FAFBFC");
    ClearValue(&cell);
    EXPECT_EQ(NibbleDecode(NibbleEncode(std::string("\x00\xFF\x7E", 3))), std::string("\x00\xFF\x7E", 3));
}

TEST(ChannelValuesTest, EveryKindComesBackAsTheSameCell)
{
    struct Case {
        const char* name;
        uint8_t kind;
        std::string data;
    };
    const Case cases[] = {
        {"real", kChannelReal, std::string("\x40\x00\xA0\x00\x00\x00\x00\x00\x00\x00", 10)},
        {"date", kChannelDate, std::string("\x07\xEA\x00\x0C\x00\x0F", 6)},
        {"text", kChannelText, "from the port"},
        {"empty text", kChannelText, ""},
        {"boolean", kChannelBoolean, std::string("\x01", 1)},
        {"longint", kChannelLongint, std::string("\x00\x00\x10\xE1", 4)},
        {"time", kChannelTime, std::string("\x00\x00\x0E\x10", 4)},
        {"string", kChannelString, std::string("\x00\x14\x05hello", 8)},
        {"blob", kChannelBlob, std::string("\x00\x01\x02 blob", 8)},
        {"picture", kChannelPicture, std::string("\x00\x20\x00\x00\x00\x00\x00\x0A\x00\x14rest", 14)},
    };
    for (const Case& c : cases) {
        for (const bool serial : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (serial ? " serial" : " raw"));
            ChannelValue value;
            value.kind = c.kind;
            value.data = c.data;
            ValueCell cell;
            ASSERT_TRUE(ChannelValueToCell(value, &cell));
            std::string bytes;
            ASSERT_TRUE(EncodeChannelValue(&cell, serial, &bytes));
            StringSource source(bytes);
            ChannelValue back;
            ASSERT_EQ(ReadChannelValue(source, serial, &back), ChannelReadOutcome::Value);
            EXPECT_EQ(source.Position(), bytes.size());
            EXPECT_EQ(back.kind, c.kind);
            EXPECT_EQ(back.data, c.data);
            ClearValue(&cell);
        }
    }
}

TEST(ChannelValuesTest, DamagedInputIsSkippedRefusedOrStopped)
{
    // A kind outside the table is consumed alone; the next value follows.
    StringSource skipped(std::string("\x63\x05\x00\x01\x01", 5));
    ChannelValue value;
    EXPECT_EQ(ReadChannelValue(skipped, false, &value), ChannelReadOutcome::Skipped);
    ASSERT_EQ(ReadChannelValue(skipped, false, &value), ChannelReadOutcome::Value);
    EXPECT_EQ(value.kind, kChannelBoolean);
    // Data cut short, and a length beyond the limit, stop the reading.
    StringSource cut(std::string("\x04\x00\x09short", 8));
    EXPECT_EQ(ReadChannelValue(cut, false, &value), ChannelReadOutcome::Stopped);
    StringSource huge(std::string("\x10\xFF\xFF\xFF\xF0" "abc", 8));
    EXPECT_EQ(ReadChannelValue(huge, false, &value), ChannelReadOutcome::Stopped);
    // Data that does not fit its kind gives no cell.
    struct Bad {
        uint8_t kind;
        std::string data;
    };
    const Bad bad[] = {
        {kChannelReal, "short"}, {kChannelDate, "12345"}, {kChannelBoolean, ""}, {kChannelLongint, "123"},
        {kChannelString, std::string("\x00\x02\x05hello", 8)}, {kChannelString, std::string("\x00\x14\x09hi", 5)},
        {kChannelPicture, "tiny"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(int(b.kind));
        ValueCell cell;
        EXPECT_FALSE(ChannelValueToCell({b.kind, b.data}, &cell));
        EXPECT_EQ(CellType(&cell), kCellUndefined);
    }
}

TEST(ChannelValuesTest, TheFuzzSeedsReadWithoutFault)
{
    const std::filesystem::path folder = 
        (std::filesystem::path(KQ_TEST_DATA_DIR) / "../../../../fuzz/corpus/channelvalues").lexically_normal();
    int32_t seeds = 0;
    int32_t values = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        ++seeds;
        StringSource source(bytes.substr(1));
        ChannelValue value;
        ChannelReadOutcome outcome;
        while ((outcome = ReadChannelValue(source, (bytes[0] & 1) != 0, &value)) != ChannelReadOutcome::Stopped) {
            ValueCell cell;
            if (outcome == ChannelReadOutcome::Value && ChannelValueToCell(value, &cell)) {
                ++values;
                ClearValue(&cell);
            }
        }
    }
    EXPECT_GE(seeds, 4);
    // Both streams of every kind: nine values each.
    EXPECT_GE(values, 18);
}

} // namespace
