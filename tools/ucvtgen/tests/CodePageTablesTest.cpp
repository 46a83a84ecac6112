// Every byte and byte pair, and every UTF-16 unit, of the code pages whose
// tables the build could get wrong, read from the converter files the build
// wrote and compared with the code pages' own sources, which the scripts
// below ask at test time:
// - the Mac code pages ICU lacks, with Perl's Encode (the build takes them
//   from it): both directions must be Encode's exactly;
// - the double-byte Windows code pages 932 and 950, with Python's cp932 and
//   cp950 codecs: every code Python decodes decodes the same, every other
//   code to nothing or an end-user-defined (private-use) character, and
//   every unit the file writes is written with a code Python decodes back
//   to it. The departures are listed below with their reasons.
#include "framework/core/IntlTables.h"
#include "framework/core/UcvtFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Prints "d <code> <unit>" for every byte and byte pair (lead byte 0x80 and
// above) that decodes to exactly one UTF-16 unit, and "e <unit> <code>" for
// every unit that encodes to one or two bytes, in hexadecimal.
constexpr const char* kPerlReference = R"(use strict; use Encode;
my $encoding = Encode::find_encoding($ARGV[0]) or die "no $ARGV[0]\n";
for my $code (0 .. 0xFF, 0x8000 .. 0xFFFF) {
    my $bytes = $code > 0xFF ? pack('n', $code) : chr($code);
    my $text = eval { $encoding->decode($bytes, Encode::FB_CROAK) };
    printf "d %X %X\n", $code, ord $text
        if defined $text && length($text) == 1 && length($bytes) == 0 && ord($text) <= 0xFFFF;
}
for my $unit (0 .. 0xD7FF, 0xE000 .. 0xFFFF) {
    my $bytes = eval { $encoding->encode(chr $unit, Encode::FB_CROAK) };
    next unless defined $bytes && length($bytes) >= 1 && length($bytes) <= 2;
    printf "e %X %X\n", $unit, length($bytes) == 1 ? ord $bytes : unpack('n', $bytes);
}
)";

constexpr const char* kPythonReference = R"(import sys
codec = sys.argv[1]
for code in list(range(0x100)) + list(range(0x8000, 0x10000)):
    data = bytes([code]) if code <= 0xFF else code.to_bytes(2, 'big')
    try:
        text = data.decode(codec)
    except UnicodeDecodeError:
        continue
    if len(text) == 1 and ord(text) <= 0xFFFF:
        print('d %X %X' % (code, ord(text)))
for unit in list(range(0xD800)) + list(range(0xE000, 0x10000)):
    try:
        data = chr(unit).encode(codec)
    except UnicodeEncodeError:
        continue
    if 1 <= len(data) <= 2:
        print('e %X %X' % (unit, int.from_bytes(data, 'big')))
)";

constexpr int32_t kNone = -1;

struct Reference {
    std::vector<int32_t> unitOfCode = std::vector<int32_t>(0x10000, kNone);
    std::vector<int32_t> codeOfUnit = std::vector<int32_t>(0x10000, kNone);
    int32_t lines = 0;
};

bool HasProgram(const char* name)
{
    return std::system((std::string("command -v ") + name + " > /dev/null 2>&1").c_str()) == 0;
}

// Runs the script with the interpreter and reads its lines.
Reference RunReference(const char* interpreter, const char* script, const char* codec)
{
    Reference reference;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string stem = (folder / ("kq-codepage-" + std::to_string(::getpid()))).string();
    const std::string scriptPath = stem + ".script";
    const std::string outPath = stem + ".out";
    std::ofstream(scriptPath, std::ios::trunc) << script;
    const std::string command = std::string(interpreter) + " " + scriptPath + " " + codec + " > " + outPath;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(outPath);
        std::string kind;
        unsigned first = 0;
        unsigned second = 0;
        while (in >> kind >> std::hex >> first >> second >> std::dec) {
            if (first > 0xFFFF || second > 0xFFFF)
                continue;
            if (kind == "d")
                reference.unitOfCode[first] = int32_t(second);
            else if (kind == "e")
                reference.codeOfUnit[first] = int32_t(second);
            ++reference.lines;
        }
    }
    std::filesystem::remove(scriptPath);
    std::filesystem::remove(outPath);
    return reference;
}

// One side of a built converter file.
struct Side {
    std::vector<uint8_t> file;
    const uint8_t* to = nullptr;
    const uint8_t* from = nullptr;
    int16_t kind = 0;

    bool Load(int32_t script, bool mac)
    {
        const std::string path = std::string(KQ_CONVERTER_DIR) + "/" + ScriptInfoAt(script)->name + ".uni";
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (file.size() < size_t(kUcvtHeaderSize))
            return false;
        to = file.data() + UcvtRead32(file.data() + (mac ? kUcvtMacToUnicodeOffset : kUcvtWinToUnicodeOffset));
        from = file.data() + UcvtRead32(file.data() + (mac ? kUcvtUnicodeToMacOffset : kUcvtUnicodeToWinOffset));
        kind = int16_t(UcvtRead16(from + kUcvtTableKindOffset));
        return true;
    }
    int32_t CodePage() const { return UcvtRead16(from + kUcvtTableCodePageOffset); }
    // The unit of a code, 0 for none.
    uint16_t UnitOf(uint32_t code) const
    {
        if (kind == kUcvtKindSingleByte)
            return code <= 0xFF ? UcvtRead16(to + kUcvtEntriesOffset + 2 * code) : 0;
        return UcvtRead16(to + kUcvtDoubleByteUnitsOffset + 2 * code);
    }
    bool IsLead(uint8_t b) const { return kind == kUcvtKindDoubleByte && to[kUcvtLeadFlagsOffset + b] == 1; }
    // The code of a unit, 0 for none.
    uint32_t CodeOf(uint32_t unit) const
    {
        if (kind == kUcvtKindSingleByte)
            return from[kUcvtEntriesOffset + unit];
        return UcvtRead16(from + kUcvtEntriesOffset + 2 * unit);
    }
};

// The codes of a side: every byte, and every pair with a lead byte of 0x80
// and above for a double-byte side.
std::vector<uint32_t> CodesOf(const Side& side)
{
    std::vector<uint32_t> codes;
    for (uint32_t code = 0; code <= 0xFF; ++code)
        codes.push_back(code);
    if (side.kind == kUcvtKindDoubleByte) {
        for (uint32_t code = 0x8000; code <= 0xFFFF; ++code)
            codes.push_back(code);
    }
    return codes;
}

bool IsPrivateUse(uint32_t unit)
{
    return unit >= 0xE000 && unit <= 0xF8FF;
}

} // namespace

TEST(CodePageTables, MacCodePagesAreEncodesInBothDirections)
{
    ASSERT_TRUE(HasProgram("perl"));
    const struct {
        int32_t codePage;
        const char* encoding;
        int32_t script;
    } pages[] = {
        {10002, "MacChineseTrad", 2}, {10003, "MacKorean", 4}, {10004, "MacArabic", 5},
        {10005, "MacHebrew", 6}, {10008, "MacChineseSimp", 3}, {10010, "MacRomanian", 13},
        {10021, "MacThai", 14}, {10079, "MacIcelandic", 11}, {10082, "MacCroatian", 10},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(testing::Message() << page.encoding << " (code page " << page.codePage << ")");
        const Reference reference = RunReference("perl", kPerlReference, page.encoding);
        ASSERT_GT(reference.lines, 0);
        Side side;
        ASSERT_TRUE(side.Load(page.script, /*mac=*/true));
        ASSERT_EQ(side.CodePage(), page.codePage);

        int32_t failures = 0;
        std::vector<bool> leads(256, false);
        for (uint32_t code : CodesOf(side)) {
            const int32_t expected = reference.unitOfCode[code];
            if (code > 0xFF && expected != kNone)
                leads[code >> 8] = true;
            if (side.UnitOf(code) != (expected == kNone ? 0 : expected) && ++failures <= 10)
                ADD_FAILURE() << "code 0x" << std::hex << code << " decodes to U+" << side.UnitOf(code)
                              << ", Encode to U+" << expected;
        }
        for (int32_t b = 0x80; b <= 0xFF && side.kind == kUcvtKindDoubleByte; ++b)
            EXPECT_EQ(side.IsLead(uint8_t(b)), leads[size_t(b)]) << "lead byte 0x" << std::hex << b;
        for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
            const int32_t expected = reference.codeOfUnit[unit];
            if (side.CodeOf(unit) != uint32_t(expected == kNone ? 0 : expected) && ++failures <= 10)
                ADD_FAILURE() << "U+" << std::hex << unit << " encodes to 0x" << side.CodeOf(unit)
                              << ", Encode to 0x" << expected;
        }
        EXPECT_EQ(failures, 0);
    }
}

TEST(CodePageTables, DoubleByteWindowsCodePagesDecodeAsPythonsCodecs)
{
    if (!HasProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const struct {
        int32_t codePage;
        const char* codec;
        int32_t script;
        // Codes the file decodes otherwise than Python: the unit it holds.
        std::map<uint32_t, uint16_t> decodedOtherwise;
        // Units the file writes with a code Python does not decode to them.
        std::set<uint32_t> writtenOtherwise;
        // Codes Python decodes whose units the file cannot write.
        std::set<uint32_t> notWritten;
    } pages[] = {
        // The builder writes the yen sign as 0x818F, which Windows decodes to
        // the full-width yen sign. ICU's Shift-JIS (the converter the build
        // uses) has no mapping for 0x80, 0xA0 and 0xFD to 0xFF, which Windows
        // and Python decode to U+0080 and the private-use characters U+F8F0
        // to U+F8F3: the file leaves them out.
        {932, "cp932", 1, {{0x80, 0}, {0xA0, 0}, {0xFD, 0}, {0xFE, 0}, {0xFF, 0}}, {0x00A5},
            {0x80, 0xA0, 0xFD, 0xFE, 0xFF}},
        // Windows (and ICU) decode the byte 0x80 to U+0080, which Python's
        // cp950 leaves out. Python's cp950 adds the ETEN extensions at 0xC6A1
        // to 0xC7FC, where Windows has end-user-defined (private-use)
        // characters.
        {950, "cp950", 2, {{0x80, 0x0080}}, {0x0080}, {}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(testing::Message() << page.codec);
        const Reference reference = RunReference("python3", kPythonReference, page.codec);
        ASSERT_GT(reference.lines, 0);
        Side side;
        ASSERT_TRUE(side.Load(page.script, /*mac=*/false));
        ASSERT_EQ(side.CodePage(), page.codePage);
        const auto isEten = [&](uint32_t code) { return page.codePage == 950 && code >= 0xC6A1 && code <= 0xC7FC; };

        int32_t failures = 0;
        int32_t decoded = 0;
        for (uint32_t code : CodesOf(side)) {
            const int32_t expected = reference.unitOfCode[code];
            const uint16_t actual = side.UnitOf(code);
            bool ok;
            const auto otherwise = page.decodedOtherwise.find(code);
            if (otherwise != page.decodedOtherwise.end())
                ok = actual == otherwise->second;
            else if (isEten(code) || expected == kNone)
                ok = actual == 0 || IsPrivateUse(actual);
            else
                ok = actual == expected;
            if (code > 0xFF && expected != kNone && !isEten(code)) {
                ++decoded;
                EXPECT_TRUE(side.IsLead(uint8_t(code >> 8))) << "lead of 0x" << std::hex << code;
            }
            if (!ok && ++failures <= 10)
                ADD_FAILURE() << "code 0x" << std::hex << code << " decodes to U+" << actual << ", Python to U+"
                              << expected;
        }
        EXPECT_GT(decoded, 7000);

        for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
            const uint32_t code = side.CodeOf(unit);
            if (code != 0 || unit == 0) {
                // The code written decodes back to the unit.
                const int32_t back = reference.unitOfCode[code];
                if (back != int32_t(unit) && page.writtenOtherwise.count(unit) == 0 && !IsPrivateUse(unit)
                    && ++failures <= 10)
                    ADD_FAILURE() << "U+" << std::hex << unit << " is written as 0x" << code
                                  << ", which Python decodes to U+" << back;
                continue;
            }
            // A unit Python writes and reads back must be written.
            const int32_t pythonCode = reference.codeOfUnit[unit];
            if (pythonCode != kNone && reference.unitOfCode[uint32_t(pythonCode)] == int32_t(unit)
                && page.notWritten.count(uint32_t(pythonCode)) == 0 && !isEten(uint32_t(pythonCode))
                && ++failures <= 10)
                ADD_FAILURE() << "U+" << std::hex << unit << " is not written; Python writes 0x" << pythonCode;
        }
        EXPECT_EQ(failures, 0);
    }
}
