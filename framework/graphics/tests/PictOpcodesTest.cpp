// The opcode table: the data length answered for each kind of opcode,
// read from the data where it sizes itself, and -1 for opcodes outside the
// table and for data that runs past the end.
#include "framework/graphics/PictOpcodes.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/VPtrStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The answer for the opcode with the data after it; the opcode's two bytes
// are taken to start at offset 0, so the data starts at 2.
int32_t LengthOf(uint16_t opcode, const std::string& data)
{
    std::string bytes = std::string(2, '\0') + data;
    VPtrStream stream(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(stream.OpenReading(), 0);
    stream.SetByteOrder(kByteOrderBig, kStreamOrderKeep);
    EXPECT_EQ(stream.SetPos(2), 0);
    return PictOpcodeDataLength(stream, opcode);
}

std::string Zeros(size_t n)
{
    return std::string(n, '\0');
}

std::string Big16(uint16_t v)
{
    return {char(v >> 8), char(v)};
}

std::string Big32(uint32_t v)
{
    return Big16(uint16_t(v >> 16)) + Big16(uint16_t(v));
}

// A pixel pattern of type 1: its type, one-bit pattern, the pixel map of
// the given row bytes and rows, an empty colour table (one entry), then the
// pixel data as given.
std::string PixelPattern(uint16_t rowBytes, int16_t rows, const std::string& pixels)
{
    return Big16(1) + Zeros(8) + Big16(uint16_t(0x8000 | rowBytes)) + Big16(0) + Big16(0)
        + Big16(uint16_t(rows)) + Big16(16) + Big16(0) + Big16(0) + Zeros(32)
        + Zeros(6) + Big16(0) + Zeros(8) + pixels;
}

TEST(PictOpcodesTest, FixedLengthsFollowTheTable)
{
    struct Case {
        uint16_t opcode;
        int32_t length;
    };
    const Case cases[] = {
        {0x0000, 0}, {0x0017, 0}, {0x001C, 0}, {0x003F, 0}, {0x008F, 0}, {0x00CF, 0}, {0x0B00, 0},
        {0x8000, 0}, {0x80FF, 0}, {0x0003, 2}, {0x0011, 2}, {0x0023, 2}, {0x00A0, 2}, {0x0100, 2},
        {0x01FF, 2}, {0x0006, 4}, {0x0021, 4}, {0x006F, 4}, {0x0200, 4}, {0x02FF, 4}, {0x001A, 6},
        {0x0022, 6}, {0x0002, 8}, {0x002E, 8}, {0x0030, 8}, {0x0057, 8}, {0x002D, 10}, {0x0060, 12},
        {0x0067, 12}, {0x0BFF, 22}, {0x0C00, 24}, {0x0C01, 24}, {0x7F00, 254}, {0x7FFF, 254},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LengthOf(c.opcode, Zeros(300)), c.length) << std::hex << "opcode 0x" << c.opcode;
}

TEST(PictOpcodesTest, OpcodesOutsideTheTableEndTheWalk)
{
    for (uint16_t opcode : {0x0065, 0x0066, 0x0090, 0x0091, 0x0099, 0x009B, 0x00A3, 0x00AE, 0x00B0, 0x00CE,
             0x00D1, 0x00FD, 0x00FF, 0x0101, 0x01FE, 0x1101, 0x8202, 0xFFFE})
        EXPECT_EQ(LengthOf(opcode, Zeros(300)), -1) << std::hex << "opcode 0x" << opcode;
}

TEST(PictOpcodesTest, LengthsReadFromTheData)
{
    struct Case {
        const char* what;
        uint16_t opcode;
        std::string data;
        int32_t length;
    };
    const Case cases[] = {
        {"clip region", 0x0001, Big16(10) + Zeros(8), 8},
        {"polygon", 0x0070, Big16(14) + Zeros(12), 12},
        {"region of size 1", 0x0001, Big16(1) + Zeros(8), -1},
        {"reserved, 16-bit length", 0x0024, Big16(6) + Zeros(6), 6},
        {"reserved 0x00AF", 0x00AF, Big16(0), 0},
        {"long comment", 0x00A1, Big16(100) + Big16(8) + Zeros(8), 8},
        {"QuickTime image", 0x8200, Big32(20) + Zeros(20), 20},
        {"reserved, 32-bit length", 0xFFFF, Big32(2) + Zeros(2), 2},
        {"RGB pixel pattern", 0x0012, Big16(2) + Zeros(14), 14},
        // Opcode data of a version 2 picture keeps the next opcode on an
        // even position: the pad byte after a pattern's pixels is counted.
        {"packed pixel pattern ending even", 0x0012, PixelPattern(8, 2, char(2) + std::string("ab") + char(2) + "cd"), 0},
        {"packed pixel pattern ending odd", 0x0013, PixelPattern(8, 2, char(2) + std::string("ab") + char(1) + "c") + Zeros(1), 1},
        {"unpacked pixel pattern, even size", 0x0014, PixelPattern(2, 3, Zeros(6)), 6},
        {"unpacked pixel pattern, odd size", 0x0014, PixelPattern(3, 1, Zeros(3) + Zeros(1)), 4},
        {"long text, even count", 0x0028, Zeros(4) + char(2) + "ab" + Zeros(1), 3},
        {"long text, odd count", 0x0028, Zeros(4) + char(3) + "abc", 3},
        {"horizontal text, odd count", 0x0029, Zeros(1) + char(3) + "abc" + Zeros(1), 4},
        {"horizontal text, even count", 0x0029, Zeros(1) + char(2) + "ab", 2},
        {"vertical text", 0x002A, Zeros(1) + char(1) + "a" + Zeros(1), 2},
        {"offset text", 0x002B, Zeros(2) + char(4) + "abcd" + Zeros(1), 5},
        {"font name", 0x002C, Zeros(4) + char(5) + "Arial", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LengthOf(c.opcode, c.data), c.length) << c.what;
}

TEST(PictOpcodesTest, LengthsBeyondTheDataEndTheWalk)
{
    struct Case {
        const char* what;
        uint16_t opcode;
        std::string data;
    };
    const Case cases[] = {
        {"fixed length", 0x0C00, Zeros(23)},
        {"comment", 0x00A1, Big16(100) + Big16(9) + Zeros(8)},
        {"comment without its length", 0x00A1, Big16(100) + Zeros(1)},
        {"QuickTime image", 0x8200, Big32(0xFFFFFFF0) + Zeros(8)},
        {"region", 0x0001, Big16(0xFFFF) + Zeros(8)},
        {"text", 0x0028, Zeros(4) + char(40) + "abc"},
        {"text without its count", 0x0028, Zeros(4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LengthOf(c.opcode, c.data), -1) << c.what;
}

} // namespace
