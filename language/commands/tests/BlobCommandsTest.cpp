// BLOBs as byte buffers from method text, and the compressed container
// with its two codecs, including streams written here by hand rather than
// by our own coders.
#include "language/commands/BlobCommands.h"

#include "language/commands/tests/MethodTextFixture.h"

#include "framework/util/BlobCodecs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

BlobBytes Bytes(const std::string& text)
{
    return BlobBytes(text.begin(), text.end());
}

// The standard fixes the sequence of mt19937 for a given seed, so a failure repeats with the same
// bytes on another run or platform.
BlobBytes RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    BlobBytes bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// A round is the 67-character phrase plus one digit. The digits keep the rounds from being
// identical, and the fixed seed makes a shorter sample a prefix of a longer one. For 32000 bytes,
// 471 rounds give 32028 and the last 28 are cut off.
BlobBytes SampleText(size_t count)
{
    const std::string words = "the quick brown fox jumps over the lazy dog while the city sleeps; ";
    BlobBytes bytes;
    std::mt19937 random(7);
    while (bytes.size() < count) {
        bytes.insert(bytes.end(), words.begin(), words.end());
        bytes.push_back(uint8_t('0' + random() % 10));
    }
    bytes.resize(count);
    return bytes;
}

// Big-endian, as the container's fields are. The index is not checked, so at + 3 must lie inside
// the buffer.
uint32_t Word(const BlobBytes& bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8)
        | bytes[at + 3];
}

void PutWord(BlobBytes& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(value >> shift));
}

class Bits {
public:
    // Sends the low count bits of value, highest first, so count must not exceed 32. Put(5, 10) on
    // an empty writer leaves 01010 pending in fByte.
    void Put(int count, uint32_t value)
    {
        for (int i = count - 1; i >= 0; --i) {
            fByte = uint8_t((fByte << 1) | ((value >> i) & 1));
            if (++fCount == 8) {
                fBytes.push_back(fByte);
                fCount = 0;
                fByte = 0;
            }
        }
    }
    BlobBytes Finish()
    {
        // Seven zeros complete a byte that has bits pending and are too few to add one when none
        // are. Leftover zeros stay pending, so no field may be put after this.
        Put(7, 0);
        return fBytes;
    }

private:
    BlobBytes fBytes;
    uint8_t fByte = 0;
    int fCount = 0;
};

TEST(BlobCodecsTest, TheChecksumTakesWholeGroupsThenBytes)
{
    // Both values come out of xoring the next unit into the sum and then moving it one bit left.
    // For "abc" the sum goes 0xC2, 0x140, 0x246. Four bytes count as one big-endian unit, so
    // 0x61626364 becomes 0xC2C4C6C8 in a single step.
    EXPECT_EQ(BlobChecksum(0, Bytes("abc").data(), 3), 0x246u);
    EXPECT_EQ(BlobChecksum(0, Bytes("abcd").data(), 4), 0xC2C4C6C8u);
}

TEST(BlobCodecsTest, BothMethodsGiveBackEveryByte)
{
    struct Case {
        const char* name;
        BlobBytes data;
        // A chunk covers up to 32000 expanded bytes, so 64000 bytes need 2 chunks and 64001 need
        // 3.
        size_t chunks;
    };
    const Case cases[] = {
        {"255 equal bytes", BlobBytes(255, 'x'), 1},
        {"text of one chunk", SampleText(32000), 1},
        {"text of two chunks", SampleText(64000), 2},
        {"a last chunk of one byte", SampleText(64001), 3},
        {"random bytes", RandomBytes(70000, 3), 3},
        {"long runs", BlobBytes(100000, 0), 4},
    };
    for (const Case& c : cases) {
        for (int32_t method : {kBlobMethodLzss, kBlobMethodLz3a}) {
            SCOPED_TRACE(std::string(c.name) + " method " + std::to_string(method));
            BlobBytes blob = c.data;
            const int64_t size = CompressBlobBytes(blob, method);
            ASSERT_GT(size, 0);
            EXPECT_EQ(size_t(size), blob.size());
            const BlobDescription description = DescribeBlob(blob);
            EXPECT_EQ(description.method, method);
            EXPECT_EQ(description.expandedSize, int64_t(c.data.size()));
            // Chunks follow one another up to the end.
            size_t at = kBlobHeaderSize;
            size_t chunks = 0;
            while (at < blob.size()) {
                at += kBlobChunkHeaderSize + Word(blob, at);
                ++chunks;
            }
            EXPECT_EQ(at, blob.size());
            EXPECT_EQ(chunks, c.chunks);
            const BlobBytes compressed = blob;
            // A container is not compressed again, and the refusal must leave its bytes alone
            // because the expansion below starts from the same buffer.
            EXPECT_LT(CompressBlobBytes(blob, method), 0);
            EXPECT_TRUE(blob == compressed);
            ASSERT_EQ(ExpandBlobBytes(blob), int64_t(c.data.size()));
            EXPECT_TRUE(blob == c.data);
        }
    }
}

TEST(BlobCodecsTest, TextShrinksAndNoiseIsStoredAsItIs)
{
    for (int32_t method : {kBlobMethodLzss, kBlobMethodLz3a}) {
        BlobBytes text = SampleText(32000);
        ASSERT_GT(CompressBlobBytes(text, method), 0);
        EXPECT_LT(text.size(), 8000u) << method;
        // The word at offset 12 of a chunk header tells how the data is held: 1 for coded, 0 for
        // stored unchanged.
        EXPECT_EQ(Word(text, kBlobHeaderSize + 12), 1u);

        BlobBytes noise = RandomBytes(64000, 11);
        // Noise gains nothing, so the size is overhead plus data: a 12-byte header and two chunks
        // of 16 + 32000 bytes make 64044.
        ASSERT_EQ(CompressBlobBytes(noise, method), 64044);
        EXPECT_EQ(Word(noise, kBlobHeaderSize + 12), 0u);
        EXPECT_EQ(Word(noise, kBlobHeaderSize + 16 + 32000 + 12), 0u);
    }
    BlobBytes small(254, 'a');
    EXPECT_EQ(CompressBlobBytes(small, kBlobMethodLzss), kBlobTooSmall);
    EXPECT_EQ(small.size(), 254u);
}

TEST(BlobCodecsTest, DamageIsFoundBeforeAndAfterDecoding)
{
    for (int32_t method : {kBlobMethodLzss, kBlobMethodLz3a}) {
        BlobBytes blob = SampleText(5000);
        ASSERT_GT(CompressBlobBytes(blob, method), 0);
        const BlobBytes good = blob;
        // One flipped bit in the eleventh stored byte. The checksum over the stored bytes catches
        // it, so the result differs from the mismatch after decoding below.
        blob[kBlobHeaderSize + kBlobChunkHeaderSize + 10] ^= 0x20;
        EXPECT_EQ(ExpandBlobBytes(blob), kBlobStoredChecksum);
        EXPECT_TRUE(blob == good || blob.size() == good.size());

        // Stored bytes that match their own checksum but decode wrong.
        blob = good;
        blob[kBlobHeaderSize + 4] ^= 1;   // the expanded bytes' checksum
        EXPECT_EQ(ExpandBlobBytes(blob), kBlobExpandedMismatch);

        blob = good;
        blob.resize(blob.size() - 1);
        EXPECT_EQ(ExpandBlobBytes(blob), kBlobStoredChecksum);

        blob = good;
        // Byte 7 ends the method word at bytes 4 to 7. The description then answers 0 for the
        // method, yet still reads the expanded size from the word that follows.
        blob[7] = 'x';
        EXPECT_EQ(ExpandBlobBytes(blob), kBlobUnknownMethod);
        EXPECT_EQ(DescribeBlob(blob).method, 0);
        EXPECT_EQ(DescribeBlob(blob).expandedSize, 5000);
    }
    BlobBytes plain = SampleText(27);
    EXPECT_EQ(ExpandBlobBytes(plain), kBlobNotCompressed);
}

// LZRW3-A by hand: two literals, a copy from the table's start string
// (index 0, 6 bytes), two literals.
TEST(BlobCodecsTest, AnLz3aStreamWrittenByHandExpands)
{
    // The control bytes 0x04 0x00, taken low bit first, mark the third item as a copy. In 0x03
    // 0x00 the low four bits hold the length less three, so 3 + 3 = 6 bytes are copied and the
    // output is 2 + 6 + 2 = 10 bytes.
    const BlobBytes stream = {0, 0, 0, 0, 0x04, 0x00, 'A', 'B', 0x03, 0x00, 'C', 'D'};
    BlobBytes out;
    ASSERT_EQ(Lz3aExpandMemory(stream.data(), int32_t(stream.size()), 10, out), 10);
    EXPECT_EQ(std::string(out.begin(), out.end()), "AB123456CD");
    EXPECT_EQ(Lz3aExpandMemory(stream.data(), int32_t(stream.size()), 9, out), kBlobExpandedMismatch);
}

// An -lh5- block by hand: every literal with an 8-bit code (so its code is
// the byte), the length tree and the position tree of one symbol each.
TEST(BlobCodecsTest, AnLhStreamWrittenByHandExpandsInsideAContainer)
{
    const std::string text = "Korvana keeps the cities of the sample in order, every one.";
    Bits bits;
    bits.Put(16, uint32_t(text.size()));
    // A count of zero means a tree of one symbol, which the next field names and which costs no
    // bits when used. Symbols here stand for a code length plus two, so 10 gives length 8.
    bits.Put(5, 0);
    bits.Put(5, 8 + 2);
    // Lengths for the 256 literals come next. They use the single symbol above, so no bits are
    // written for them, and 256 codes of 8 bits fill the code space exactly.
    bits.Put(9, 256);
    bits.Put(4, 0);
    bits.Put(4, 0);
    for (char c : text)
        bits.Put(8, uint8_t(c));
    const BlobBytes stream = bits.Finish();

    BlobBytes container;
    PutWord(container, 0x52615661);   // 'RaVa'
    PutWord(container, 0x4C5A5353);   // 'LZSS'
    // The expanded size ends the container header. The chunk header follows: stored length,
    // checksum of the expanded bytes, checksum of the stored bytes, and the flag 1 for coded data.
    PutWord(container, uint32_t(text.size()));
    PutWord(container, uint32_t(stream.size()));
    PutWord(container, BlobChecksum(0, reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size())));
    PutWord(container, BlobChecksum(0, stream.data(), int64_t(stream.size())));
    PutWord(container, 1);
    container.insert(container.end(), stream.begin(), stream.end());
    ASSERT_EQ(ExpandBlobBytes(container), int64_t(text.size()));
    EXPECT_EQ(std::string(container.begin(), container.end()), text);
}

using BlobCommandsTest = MethodTextFixture;

struct Line {
    const char* variable;
    const char* expected;
};

TEST_F(BlobCommandsTest, NumbersAndTextsGoInAndComeBack)
{
    // The number put at offset 10 grows the BLOB to 14 bytes and moves vOff there; the gap at 4
    // reads as 0, and the star appends. Text forms 0 to 3 take 4, 7, 6 and 3 bytes here. Reads
    // move vAt past what they take, so the fourth text starts at 17 and, limited to 2 bytes, stops
    // at 19.
    ASSERT_EQ(Run({
                  "Longint to BLOB(258;vB;1)",
                  "vSize:=BLOB size(vB)",
                  "vOff:=10",
                  "Longint to BLOB(-2;vB;0;vOff)",
                  "vGrown:=BLOB size(vB)",
                  "vAt:=0",
                  "vBig:=BLOB to longint(vB;1;vAt)",
                  "vAfter:=vAt",
                  "vAt:=10",
                  "vLittle:=BLOB to longint(vB;0;vAt)",
                  "vAt:=4",
                  "vGap:=BLOB to integer(vB;0;vAt)",
                  "Integer to BLOB(-3;vB;1;*)",
                  "vAt:=14",
                  "vAppended:=BLOB to integer(vB;1;vAt)",
                  "Set BLOB size(vT;0)",
                  "Text to BLOB(\"abc\";vT;0;*)",
                  "Text to BLOB(\"pascal\";vT;1;*)",
                  "Text to BLOB(\"word\";vT;2;*)",
                  "Text to BLOB(\"raw\";vT;3;*)",
                  "vAt:=0",
                  "vT1:=BLOB to text(vT;0;vAt)",
                  "vP1:=vAt",
                  "vT2:=BLOB to text(vT;1;vAt)",
                  "vT3:=BLOB to text(vT;2;vAt)",
                  "vT4:=BLOB to text(vT;3;vAt;2)",
                  "vP4:=vAt",
                  "Real to BLOB(2.5;vR;1)",
                  "vRSize:=BLOB size(vR)",
                  "vReal:=BLOB to real(vR;1)",
                  "Real to BLOB(-0.75;vR;2)",
                  "vReal2:=BLOB to real(vR;2)",
              }),
        0);
    const Line lines[] = {
        {"vSize", "4"},
        {"vGrown", "14"},
        {"vOff", "14"},
        {"vBig", "258"},
        {"vAfter", "4"},
        {"vLittle", "-2"},
        {"vGap", "0"},
        {"vAppended", "-3"},
        {"vT1", "abc"},
        {"vP1", "4"},
        {"vT2", "pascal"},
        {"vT3", "word"},
        {"vT4", "ra"},
        {"vP4", "19"},
        {"vRSize", "10"},
        {"vReal", "2.5"},
        {"vReal2", "-0.75"},
        {"OK", "1"},
    };
    for (const Line& line : lines)
        EXPECT_EQ(Text(line.variable), line.expected) << line.variable;
}

TEST_F(BlobCommandsTest, RangesAreCopiedInsertedAndDeleted)
{
    // The first insert makes abXXXcdef, 9 bytes. The one at 12 lies beyond the end, so the size
    // becomes 14 and byte 9 in the gap is Y as well. A delete starting at 100 fails, while one at
    // 8 asking for 99 bytes cuts what is there. Copying 2 bytes to offset 3 makes vC 5 long; 5
    // bytes from offset 7 of an 8-byte source fail.
    ASSERT_EQ(Run({
                  "Text to BLOB(\"abcdef\";vB;3)",
                  "Insert in BLOB(vB;2;3;88)",
                  "vAt:=0",
                  "vInserted:=BLOB to text(vB;3;vAt)",
                  "Insert in BLOB(vB;12;2;89)",
                  "vEnd:=BLOB size(vB)",
                  "Delete from BLOB(vB;0;2)",
                  "Delete from BLOB(vB;100;1)",
                  "vDeleteOK:=OK",
                  "Delete from BLOB(vB;8;99)",
                  "vAt:=0",
                  "vLeft:=BLOB to text(vB;3;vAt)",
                  "Copy BLOB(vB;vC;1;3;2)",
                  "vAt:=0",
                  "vCopySize:=BLOB size(vC)",
                  "Copy BLOB(vB;vC;7;0;5)",
                  "vCopyOK:=OK",
              }),
        0);
    EXPECT_EQ(Text("vInserted"), "abXXXcdef");
    EXPECT_EQ(Text("vEnd"), "14");
    EXPECT_EQ(Text("vDeleteOK"), "0");
    EXPECT_EQ(Text("vLeft"), "XXXcdefY");
    EXPECT_EQ(Text("vCopySize"), "5");
    EXPECT_EQ(Text("vCopyOK"), "0");
    // Reading before the start is an error of the method.
    EXPECT_NE(Run({"vAt:=-1", "vBad:=BLOB to longint(vB;0;vAt)"}), 0);
}

TEST_F(BlobCommandsTest, CompressionAndDocumentsRunFromMethods)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kq-blob-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string document = (folder / "report.txt").string();
    // Four doublings make 16 copies of 31 characters, 496 in all, and the last line gives 496 + 7
    // + 496 = 999, well above the 255 bytes that compression needs.
    ASSERT_EQ(Run({
                  "vText:=\"City number one of the sample; \"",
                  "vText:=vText+vText",
                  "vText:=vText+vText",
                  "vText:=vText+vText",
                  "vText:=vText+vText",
                  "vText:=vText+\"the end\"+vText",
                  "Text to BLOB(vText;vB;3)",
                  "vPlain:=BLOB size(vB)",
                  "Compress BLOB(vB;2)",
                  "vCompressOK:=OK",
                  "Get BLOB properties(vB;vMethod;vExpanded;vCurrent)",
                  "Compress BLOB(vB)",
                  "vAgainOK:=OK",
                  "BLOB to document(\"" + document + "\";vB)",
                  "vWriteOK:=OK",
                  "Document to BLOB(\"" + document + "\";vRead)",
                  "vReadOK:=OK",
                  "Expand BLOB(vRead)",
                  "vExpandOK:=OK",
                  "vSame:=(BLOB to text(vRead;3)=vText)",
                  "Get BLOB properties(vRead;vMethod2;vExpanded2;vCurrent2)",
              }),
        0);
    EXPECT_EQ(Text("vCompressOK"), "1");
    EXPECT_EQ(Text("vMethod"), "2");
    EXPECT_EQ(Text("vExpanded"), Text("vPlain"));
    EXPECT_LT(std::stoi(Text("vCurrent")), std::stoi(Text("vPlain")));
    EXPECT_EQ(Text("vAgainOK"), "0");
    EXPECT_EQ(Text("vWriteOK"), "1");
    EXPECT_EQ(Text("vReadOK"), "1");
    EXPECT_EQ(Text("vExpandOK"), "1");
    EXPECT_EQ(Text("vSame"), "True");
    EXPECT_EQ(Text("vMethod2"), "0");
    EXPECT_EQ(Text("vExpanded2"), Text("vCurrent2"));
    // vCurrent was read before the refused second compression, so equality shows that the refusal
    // kept the size and that the document holds the container with nothing added.
    EXPECT_EQ(std::filesystem::file_size(document), uintmax_t(std::stoi(Text("vCurrent"))));

    // A missing document leaves the BLOB as it was; a damaged one fails.
    ReleaseProcessVariables(CurrentProcessVariables());
    // A missing document makes Run return nonzero, an error of the method, where the refused
    // compression above just set OK to 0.
    EXPECT_NE(Run({"Document to BLOB(\"" + (folder / "missing").string() + "\";vB)"}), 0);
    std::filesystem::remove_all(folder);
}

} // namespace
