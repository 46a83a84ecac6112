// The font buffer: width pages allocated on first use and filled as units
// are measured (once each, on the DC given), the symbol flag from the font
// record's character set, the metrics sentinel, and the pages given back
// to the block heap with the buffer.
#include "framework/graphics/VFontBuffer.h"

#include "framework/core/BlockHeap.h"
#include "framework/core/VSystem.h"
#include "framework/graphics/VPainter.h"
#include "platform/native/NativeDCText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

struct FontDeleter {
    void operator()(NativeFont* font) const { NativeFontDelete(font); }
};

class VFontBufferTest : public testing::Test {
protected:
    // Clears the whole record before the name goes in, so every other field, the character set
    // included, starts at zero. The font is selected into the context because widths are measured
    // with whatever font it holds.
    void SetUp() override
    {
        std::memset(fRecord.bytes, 0, sizeof fRecord.bytes);
        fRecord.SetFaceName("Arial");
        fDC = NativeDCCreateMemory();
        NativeFontDescription description;
        std::strcpy(description.faceName, "Arial");
        description.height = -16;
        fFont.reset(NativeFontCreate(description));
        ASSERT_NE(fFont, nullptr);
        NativeDCSelectFont(fDC, fFont.get());
    }

    // Text state kept for the context is dropped while its pointer is still valid. The font
    // outlives the context and is freed with the fixture.
    void TearDown() override
    {
        NativeDCTextForget(fDC);
        NativeDCDelete(fDC);
    }

    // Measures one unit directly on the context, as a reference that does not pass through the
    // buffer.
    int32_t Measured(uint16_t unit) const
    {
        int32_t width = 0;
        NativeDCGetTextExtent(fDC, &unit, 1, &width, nullptr);
        return width;
    }

    VFontRecord fRecord;
    NativeDCRef fDC = nullptr;
    std::unique_ptr<NativeFont, FontDeleter> fFont;
};

// Here -1 means not measured yet, which differs from a real width or metric of 0. PeekCharWidth
// only looks and does not measure.
TEST_F(VFontBufferTest, StartsUnmeasured)
{
    VFontBuffer buffer(7, &fRecord, 16, 3);
    EXPECT_EQ(buffer.GetPainterSerial(), 7);
    EXPECT_EQ(buffer.GetRecord(), &fRecord);
    EXPECT_EQ(buffer.GetPixelSize(), 16);
    EXPECT_EQ(buffer.GetStyle(), 3);
    EXPECT_EQ(buffer.GetAscent(), -1);
    EXPECT_EQ(buffer.GetDescent(), -1);
    EXPECT_EQ(buffer.GetLeading(), -1);
    EXPECT_FALSE(buffer.IsSymbolFont());
    for (int32_t page = 0; page < VFontBuffer::kPageCount; ++page)
        EXPECT_FALSE(buffer.HasPage(page)) << page;
    EXPECT_EQ(buffer.PeekCharWidth('A'), -1);
    buffer.SetMetrics(12, 3, -1);
    EXPECT_EQ(buffer.GetAscent(), 12);
    EXPECT_EQ(buffer.GetLeading(), -1);
}

TEST_F(VFontBufferTest, TheSymbolCharacterSetMarksASymbolFont)
{
    // Byte 23 holds the character set in a LOGFONT, and 2 is the symbol set. It is written before
    // the buffer is constructed, which takes its flag from the record.
    fRecord.bytes[23] = 2;
    VFontBuffer buffer(1, &fRecord, 16, 0);
    EXPECT_TRUE(buffer.IsSymbolFont());
}

TEST_F(VFontBufferTest, WidthsAreMeasuredOnceIntoTheirPage)
{
    VFontBuffer buffer(1, &fRecord, 16, 0);
    struct Case {
        uint16_t unit;
        int32_t page;
    };
    // The high byte of a unit selects its page: 0x2026 lies on page 0x20, 0x0416 on page 0x04, and
    // 0x00E9 shares page 0 with the plain letters.
    const Case cases[] = {{'W', 0}, {'i', 0}, {0x00E9, 0}, {0x2026, 0x20}, {0x0416, 0x04}};
    for (const Case& c : cases) {
        const int16_t width = buffer.GetCharWidth(c.unit, nullptr, fDC, 1.0);
        EXPECT_EQ(width, Measured(c.unit)) << c.unit;
        EXPECT_GT(width, 0) << c.unit;
        EXPECT_TRUE(buffer.HasPage(c.page)) << c.unit;
        EXPECT_EQ(buffer.PeekCharWidth(c.unit), width) << c.unit;
    }
    // Neighbours on a filled page stay unmeasured.
    EXPECT_EQ(buffer.PeekCharWidth(0x2027), -1);
    EXPECT_FALSE(buffer.HasPage(0x30));

    // A stored width is answered from the page, whatever the DC now holds.
    NativeFontDescription big;
    std::strcpy(big.faceName, "Arial");
    big.height = -40;
    NativeFontRef other = NativeFontCreate(big);
    NativeDCSelectFont(fDC, other);
    NativeFontDelete(other);
    EXPECT_EQ(buffer.GetCharWidth('W', nullptr, fDC, 1.0), buffer.PeekCharWidth('W'));
    // M was not measured before, so it gets its width from the larger font now selected, while W
    // keeps the one from the 16-pixel font. A buffer is therefore right only if its own font is
    // selected at each first measurement.
    EXPECT_EQ(buffer.GetCharWidth('M', nullptr, fDC, 1.0), Measured('M'));
    EXPECT_GT(buffer.PeekCharWidth('M'), buffer.PeekCharWidth('W'));
}

TEST_F(VFontBufferTest, PagesGoBackToTheBlockHeap)
{
    // A private heap makes the byte counts depend on this buffer alone. The buffer must be gone
    // before the old heap is put back, since its pages return to the heap they came from.
    VBlockHeap* saved = gBlockHeap;
    VBlockHeap heap;
    ASSERT_TRUE(heap.Init());
    gBlockHeap = &heap;
    const int32_t before = heap.GetUsedBytes();
    {
        VFontBuffer buffer(1, &fRecord, 16, 0);
        buffer.GetCharWidth('a', nullptr, fDC, 1.0);
        buffer.GetCharWidth(0x4E00, nullptr, fDC, 1.0);
        // The two units lie on pages 0 and 0x4E. Each page takes at least 512 bytes, two for each
        // of its 256 widths.
        EXPECT_GE(heap.GetUsedBytes(), before + 2 * 512);
    }
    EXPECT_EQ(heap.GetUsedBytes(), before);
    gBlockHeap = saved;
}

// Without a painter or a context the answer is 0, not the -1 that marks an unmeasured unit, so
// callers can add it to a line width.
TEST_F(VFontBufferTest, AWidthThatCannotBeMeasuredIsZero)
{
    VFontBuffer buffer(1, &fRecord, 16, 0);
    EXPECT_EQ(buffer.GetCharWidth('a', nullptr, nullptr, 1.0), 0);
}

} // namespace
