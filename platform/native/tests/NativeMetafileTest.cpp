// Metafiles: the header checks of both formats (each fault and every
// truncation refused), the byte and frame read-back, and the conversions
// between the formats with their embedded originals.
#include "platform/native/NativeMetafile.h"

#include "platform/native/NativeDisplayMetrics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The deleters let unique_ptr own the handles, so a test that leaves early through an ASSERT still
// frees them.
struct EmfDeleter {
    void operator()(NativeMetafile* m) const { NativeMetafileDelete(m); }
};
struct WmfDeleter {
    void operator()(NativeWinMetafile* m) const { NativeWinMetafileDelete(m); }
};
using EmfPtr = std::unique_ptr<NativeMetafile, EmfDeleter>;
using WmfPtr = std::unique_ptr<NativeWinMetafile, WmfDeleter>;

void Put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// The low half goes first, which together with Put16 gives little-endian order on every host.
void Put32(Bytes& b, uint32_t v)
{
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}

// Overwrites in place, so b must already reach at least to at + 4. It serves to fill in totals
// afterwards and to plant faults in finished files.
void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

uint16_t Get16(const Bytes& b, size_t at)
{
    return uint16_t(b[at] | (b[at + 1] << 8));
}

// An EMF with an 88-byte header, the frame, one comment record of
// commentBytes (a multiple of 4) and the end record.
Bytes MakeEmf(NativeMetafileRect frame, uint32_t commentBytes = 8)
{
    // The fixed layout gives the offsets used by the tests: frame at 24, signature at 40, total at
    // 48 and the comment record at 88, with its size at 92. With the default comment the file is
    // 88 + 20 + 20 = 128 bytes.
    Bytes b;
    Put32(b, kEmfRecordHeader);
    Put32(b, 88);
    for (int32_t v : {0, 0, 99, 49})
        Put32(b, uint32_t(v));
    for (int32_t v : {frame.left, frame.top, frame.right, frame.bottom})
        Put32(b, uint32_t(v));
    Put32(b, kEmfSignature);
    Put32(b, 0x10000);
    Put32(b, 0);            // total, set below
    Put32(b, 3);
    Put16(b, 1);
    Put16(b, 0);
    // Fills the fields not set above with zeros up to the announced header size, so that the first
    // record starts exactly at 88.
    while (b.size() < 88)
        b.push_back(0);
    Put32(b, kEmfRecordComment);
    // The 12 bytes are the record's type, its size and the data length. Nothing is padded here,
    // which is why commentBytes must be a multiple of 4.
    Put32(b, 12 + commentBytes);
    Put32(b, commentBytes);
    // The bytes vary from one to the next, so data that comes back shifted or in the wrong order
    // does not compare equal.
    for (uint32_t i = 0; i < commentBytes; ++i)
        b.push_back(uint8_t(i * 7 + 1));
    Put32(b, kEmfRecordEof);
    Put32(b, 20);
    Put32(b, 0);
    Put32(b, 16);
    Put32(b, 20);
    Set32(b, 48, uint32_t(b.size()));
    return b;
}

// A standard WMF: header, a window extent record, a rectangle record and
// the end record.
Bytes MakeWmf()
{
    // Sizes in this format count 16-bit words. The header takes 9 words, so the first record's
    // size is at byte 18, and the records take 5, 7 and 3 words: 24 words or 48 bytes in all.
    Bytes b;
    Put16(b, 1);
    Put16(b, 9);
    Put16(b, 0x0300);
    Put32(b, 0);            // size in words, set below
    Put16(b, 0);
    // The size in words of the largest record, here the rectangle; it has to follow if a longer
    // record is added.
    Put32(b, 7);
    Put16(b, 0);
    Put32(b, 5);            // SetWindowExt (y, x)
    Put16(b, 0x020C);
    Put16(b, 200);
    Put16(b, 300);
    Put32(b, 7);            // Rectangle
    Put16(b, 0x041B);
    for (uint16_t v : {90, 80, 10, 20})
        Put16(b, v);
    Put32(b, 3);
    Put16(b, 0);
    Set32(b, 6, uint32_t(b.size() / 2));
    return b;
}

// Puts a 22-byte placeable header before the metafile. The box is in units of which inch make one
// inch, so right = 720 with inch = 1440 is half an inch.
Bytes Placeable(const Bytes& wmf, int16_t right, int16_t bottom, uint16_t inch)
{
    Bytes b;
    Put32(b, kWmfPlaceableKey);
    Put16(b, 0);
    for (int16_t v : {int16_t(0), int16_t(0), right, bottom})
        Put16(b, uint16_t(v));
    Put16(b, inch);
    Put32(b, 0);
    Put16(b, 0);            // checksum (not checked)
    b.insert(b.end(), wmf.begin(), wmf.end());
    return b;
}

// Asks for the size with a null buffer first, then fetches into a buffer of just that size.
Bytes EmfBytes(NativeMetafileRef m)
{
    Bytes out(NativeMetafileGetBytes(m, nullptr, 0));
    NativeMetafileGetBytes(m, out.data(), uint32_t(out.size()));
    return out;
}

// Uses the same two calls as EmfBytes, and also checks that the second reports the size promised
// by the first.
Bytes WinBits(NativeMetafileRef m, int32_t mode)
{
    Bytes out(NativeMetafileGetWinMetafileBits(m, mode, nullptr, 0));
    EXPECT_EQ(NativeMetafileGetWinMetafileBits(m, mode, out.data(), uint32_t(out.size())), out.size());
    return out;
}

// Gives an empty pointer when the bytes are refused, so tests can compare the result with nullptr
// directly.
EmfPtr Emf(const Bytes& b)
{
    return EmfPtr(NativeMetafileCreateFromBytes(b.data(), uint32_t(b.size())));
}

TEST(NativeMetafileTest, EmfHeaderChecksRefuseEachFault)
{
    struct Case {
        const char* fault;
        size_t offset;
        uint32_t value;
    };
    // Each case overwrites one 32-bit field of a good file: offsets 0 to 48 lie in the header, and
    // 92 is the size of the comment record that starts at 88. A record size of 0 matters because a
    // walk over the records would never move on.
    const Case cases[] = {
        {"record type 2", 0, 2},
        {"header size 84", 4, 84},
        {"header size not a multiple of 4", 4, 90},
        {"header size beyond the bytes", 4, 4096},
        {"signature", 40, 0x464D4521},
        {"total beyond the bytes", 48, 4096},
        {"total below the header", 48, 80},
        {"total not a multiple of 4", 48, 118},
        {"comment record of size 0", 92, 0},
        {"comment record not a multiple of 4", 92, 22},
        {"comment record past the total", 92, 400},
    };
    Bytes good = MakeEmf({0, 0, 2540, 1270});
    // The unchanged file must be accepted, or the refusals below would prove nothing about the
    // planted faults.
    ASSERT_NE(Emf(good), nullptr);
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the faults from adding up.
        Bytes bad = good;
        Set32(bad, c.offset, c.value);
        EXPECT_EQ(Emf(bad), nullptr) << c.fault;
    }
    EXPECT_EQ(NativeMetafileCreateFromBytes(nullptr, 200), nullptr);
}

TEST(NativeMetafileTest, EveryTruncatedEmfIsRefused)
{
    Bytes good = MakeEmf({0, 0, 100, 100});
    // The total field keeps the full length, so each shorter length leaves it pointing beyond the
    // bytes given. The full length itself is left out because it is valid.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(NativeMetafileCreateFromBytes(good.data(), uint32_t(n)), nullptr) << "length " << n;
}

TEST(NativeMetafileTest, BytesBeyondTheTotalAreNotKept)
{
    Bytes good = MakeEmf({0, 0, 100, 100});
    Bytes longer = good;
    // Five extra bytes also make the length given no multiple of 4; that rule holds for the total
    // in the header, not for the buffer.
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    EmfPtr m = Emf(longer);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(EmfBytes(m.get()), good);
}

TEST(NativeMetafileTest, GetBytesAnswersTheSizeAndCopiesOnlyIntoRoomEnough)
{
    Bytes good = MakeEmf({0, 0, 100, 100});
    EmfPtr m = Emf(good);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(NativeMetafileGetBytes(m.get(), nullptr, 0), good.size());
    // One byte too small and filled with a marker, so that even a partial copy before the refusal
    // would show.
    Bytes small(good.size() - 1, 0xEE);
    EXPECT_EQ(NativeMetafileGetBytes(m.get(), small.data(), uint32_t(small.size())), 0u);
    EXPECT_EQ(small, Bytes(good.size() - 1, 0xEE));
    EXPECT_EQ(NativeMetafileGetBytes(nullptr, nullptr, 0), 0u);
}

TEST(NativeMetafileTest, FrameBoundsAndCopy)
{
    EmfPtr m = Emf(MakeEmf({-10, 20, 2530, 1290}));
    ASSERT_NE(m, nullptr);
    NativeMetafileRect frame {};
    ASSERT_TRUE(NativeMetafileGetFrame(m.get(), &frame));
    EXPECT_EQ(frame.left, -10);
    EXPECT_EQ(frame.top, 20);
    EXPECT_EQ(frame.right, 2530);
    EXPECT_EQ(frame.bottom, 1290);
    NativeMetafileRect bounds {};
    ASSERT_TRUE(NativeMetafileGetBounds(m.get(), &bounds));
    EXPECT_EQ(bounds.right, 99);
    EmfPtr copy(NativeMetafileCopy(m.get()));
    ASSERT_NE(copy, nullptr);
    // The original is deleted before the copy is read, so the copy must own its bytes. The
    // negative left edge of the frame has to survive as a signed value.
    m.reset();
    EXPECT_EQ(EmfBytes(copy.get()), MakeEmf({-10, 20, 2530, 1290}));
    EXPECT_FALSE(NativeMetafileGetFrame(nullptr, &frame));
    EXPECT_EQ(NativeMetafileCopy(nullptr), nullptr);
    NativeMetafileDelete(nullptr);
}

TEST(NativeMetafileTest, WmfHeaderChecks)
{
    Bytes good = MakeWmf();
    WmfPtr standard(NativeWinMetafileCreateFromBytes(good.data(), uint32_t(good.size())));
    ASSERT_NE(standard, nullptr);
    NativeMetafileRect frame {};
    // A standard metafile has no placeable header and so no frame to report; the call fails
    // although the metafile is valid.
    EXPECT_FALSE(NativeWinMetafileGetFrame(standard.get(), &frame));

    struct Case {
        const char* fault;
        size_t offset;
        uint16_t value;
    };
    // Offset 6 holds the low word of the file size and 18 that of the first record's size. Both
    // count words, so 400 stands for 800 bytes against the 48 present.
    const Case cases[] = {
        {"type 3", 0, 3},
        {"header size 8 words", 2, 8},
        {"version 0x0200", 4, 0x0200},
        {"size beyond the bytes", 6, 400},
        {"record of size 0", 18, 0},
        {"record past the end", 18, 300},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        bad[c.offset] = uint8_t(c.value);
        bad[c.offset + 1] = uint8_t(c.value >> 8);
        EXPECT_EQ(NativeWinMetafileCreateFromBytes(bad.data(), uint32_t(bad.size())), nullptr) << c.fault;
    }
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(NativeWinMetafileCreateFromBytes(good.data(), uint32_t(n)), nullptr) << "length " << n;
}

TEST(NativeMetafileTest, PlaceableHeaderGivesTheFrameAndIsNotKept)
{
    Bytes wmf = MakeWmf();
    Bytes placeable = Placeable(wmf, 1440, 720, 1440);
    WmfPtr m(NativeWinMetafileCreateFromBytes(placeable.data(), uint32_t(placeable.size())));
    ASSERT_NE(m, nullptr);
    NativeMetafileRect frame {};
    ASSERT_TRUE(NativeWinMetafileGetFrame(m.get(), &frame));
    // Frames are in hundredths of a millimetre, 2540 to the inch: 1440 * 2540 / 1440 = 2540, and
    // 720 * 2540 / 1440 = 1270.
    EXPECT_EQ(frame.right, 2540);
    EXPECT_EQ(frame.bottom, 1270);
    Bytes back(NativeWinMetafileGetBytes(m.get(), nullptr, 0));
    NativeWinMetafileGetBytes(m.get(), back.data(), uint32_t(back.size()));
    // The bytes read back lack the 22-byte placeable header. The frame is therefore held apart
    // from them, and a copy has to take it along, as checked below.
    EXPECT_EQ(back, wmf);
    WmfPtr copy(NativeWinMetafileCopy(m.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(NativeWinMetafileGetFrame(copy.get(), &frame));
    for (size_t n = 0; n < placeable.size(); ++n)
        EXPECT_EQ(NativeWinMetafileCreateFromBytes(placeable.data(), uint32_t(n)), nullptr) << "length " << n;
}

TEST(NativeMetafileTest, WinMetafileBitsCarryTheEmfAndGiveItBack)
{
    // Larger than one comment chunk, so the EMF travels in several.
    Bytes emf = MakeEmf({0, 0, 2540, 1270}, 20000);
    EmfPtr m = Emf(emf);
    ASSERT_NE(m, nullptr);
    Bytes wmf = WinBits(m.get(), kNativeMapModeAnisotropic);
    WmfPtr checked(NativeWinMetafileCreateFromBytes(wmf.data(), uint32_t(wmf.size())));
    ASSERT_NE(checked, nullptr) << "the bits are a valid metafile";
    // The 16-bit sum wraps, and the checksum word is chosen to bring the sum of all words to 0.
    // Stepping by two relies on an even size, which a file made of words has.
    uint16_t sum = 0;
    for (size_t i = 0; i < wmf.size(); i += 2)
        sum = uint16_t(sum + Get16(wmf, i));
    EXPECT_EQ(sum, 0) << "the checksum balances the words";
    EXPECT_EQ(Get32(wmf, 6) * 2, wmf.size());
    // The mapping records follow the comments: mode, origin, extent, end.
    size_t tail = wmf.size() - (8 + 10 + 10 + 6);
    // A record starts with its 4-byte size, so the function number is at +4 and the parameters
    // begin at +6. The extent record lies 18 bytes after the tail, behind the 8-byte mode and
    // 10-byte origin records, and stores height before width.
    EXPECT_EQ(Get16(wmf, tail + 4), 0x0103);
    EXPECT_EQ(Get16(wmf, tail + 6), kNativeMapModeAnisotropic);
    EXPECT_EQ(Get16(wmf, tail + 18 + 4), 0x020C);
    EXPECT_EQ(Get16(wmf, tail + 18 + 6), 1270);
    EXPECT_EQ(Get16(wmf, tail + 18 + 8), 2540);

    // No extents are given, yet the original comes back byte for byte, its frame included, because
    // the embedded EMF is taken out rather than a new one built around the bits.
    EmfPtr back(NativeMetafileCreateFromWinMetafileBits(wmf.data(), uint32_t(wmf.size()), kNativeMapModeAnisotropic, 0, 0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(EmfBytes(back.get()), emf);
}

TEST(NativeMetafileTest, DamagedEmbeddedEmfIsEmbeddedAsAWindowsMetafileInstead)
{
    // The large comment again spreads the EMF over several chunks, so the first chunk has a true
    // count of bytes still to come that can be falsified.
    EmfPtr m = Emf(MakeEmf({0, 0, 100, 100}, 20000));
    ASSERT_NE(m, nullptr);
    Bytes wmf = WinBits(m.get(), kNativeMapModeAnisotropic);
    // The first chunk's remaining-bytes field no longer fits the total.
    Set32(wmf, 18 + 10 + 26, 5);
    EmfPtr converted(NativeMetafileCreateFromWinMetafileBits(wmf.data(), uint32_t(wmf.size()),
        kNativeMapModeAnisotropic, 500, 400));
    ASSERT_NE(converted, nullptr);
    // The built EMF has a 108-byte header, so its comment record starts there. The identifier is
    // at +12, the comment kind at +16, the size of the embedded metafile at +28 and its bytes from
    // +32. That size equals all of wmf, so the damaged bits are carried whole.
    Bytes emf = EmfBytes(converted.get());
    EXPECT_EQ(Get32(emf, 108), kEmfRecordComment);
    EXPECT_EQ(Get32(emf, 108 + 12), kEmfCommentGdic);
    EXPECT_EQ(Get32(emf, 108 + 16), kEmfCommentWindowsMetafile);
    EXPECT_EQ(Get32(emf, 108 + 28), wmf.size());
}

TEST(NativeMetafileTest, EmfFromPlainWinMetafileBitsEmbedsTheMetafileWithItsFrame)
{
    Bytes wmf = MakeWmf();
    struct Case {
        const char* what;
        Bytes bits;
        int32_t mode, x, y;
        NativeMetafileRect frame;
    };
    // The pixel case depends on the screen, so its expected frame is computed from the same
    // metrics at run time.
    NativeDisplayMetrics screen = NativeGetDisplayMetrics();
    // The first two modes take the given extents as the frame. Without extents the placeable box
    // decides: 720 * 2540 / 1440 = 1270. In text mode the given extents are ignored and the
    // metafile's own window extent of 300 by 200 counts as pixels; on a screen 320 mm and 1024
    // pixels wide, 300 pixels become 300 * 320 * 100 / 1024 = 9375.
    const Case cases[] = {
        {"anisotropic extents", wmf, kNativeMapModeAnisotropic, 5000, 2500, {0, 0, 5000, 2500}},
        {"isotropic extents", wmf, kNativeMapModeIsotropic, 10, 20, {0, 0, 10, 20}},
        {"placeable box without extents", Placeable(wmf, 720, 360, 1440), kNativeMapModeAnisotropic, 0, 0,
            {0, 0, 1270, 635}},
        {"window extent in pixels", wmf, kNativeMapModeText, 5000, 2500,
            {0, 0, 300 * screen.horzSize * 100 / screen.horzRes, 200 * screen.vertSize * 100 / screen.vertRes}},
    };
    for (const Case& c : cases) {
        EmfPtr m(NativeMetafileCreateFromWinMetafileBits(c.bits.data(), uint32_t(c.bits.size()), c.mode, c.x, c.y));
        ASSERT_NE(m, nullptr) << c.what;
        NativeMetafileRect frame {};
        ASSERT_TRUE(NativeMetafileGetFrame(m.get(), &frame));
        EXPECT_EQ(frame.right, c.frame.right) << c.what;
        EXPECT_EQ(frame.bottom, c.frame.bottom) << c.what;
        Bytes emf = EmfBytes(m.get());
        // This must stop the test if the result is short, because std::equal below takes no end
        // for the second range and would read past it.
        ASSERT_GE(emf.size(), 108 + 32 + wmf.size()) << c.what;
        // The comparison uses the plain metafile even for the placeable case, so the placeable
        // header must be dropped before embedding.
        EXPECT_TRUE(std::equal(wmf.begin(), wmf.end(), emf.begin() + 108 + 32)) << c.what;
        EXPECT_EQ(Get32(emf, emf.size() - 20), kEmfRecordEof) << c.what;
        EmfPtr again = Emf(emf);
        EXPECT_NE(again, nullptr) << c.what << ": the result passes the checks";
    }
    Bytes bad = wmf;
    // Changes the version from 0x0300 to 0x0302. The conversion applies the header checks too and
    // refuses the bits, although usable extents are given.
    bad[4] = 0x02;
    EXPECT_EQ(NativeMetafileCreateFromWinMetafileBits(bad.data(), uint32_t(bad.size()), 8, 10, 10), nullptr);
}

} // namespace
