// Helpers of the look handler tests: a small bitmap with a painter on it
// (its background a green that no look uses), a builder of tiny colour
// icons drawn as text, an application resource file holding named icons,
// and a recorder of the labels the handlers hand to the label hook.
#pragma once

#include "framework/ui/LookElementHooks.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/AppResourceFile.h"
#include "framework/graphics/ColorIconData.h"
#include "framework/graphics/VPainter.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/files/VMemResFile.h"
#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace looktest {

constexpr uint32_t kBackground = 0x00FF00;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0x0000FF;
// The classic scheme's colours as the Windows look answers them.
constexpr uint32_t kFace = 0xC8D0D4;
constexpr uint32_t kShadow = 0x808080;
constexpr uint32_t kDarkShadow = 0x404040;
constexpr uint32_t kHighlight = 0x6A240A;

inline std::string Hex(uint32_t colour)
{
    std::ostringstream out;
    out << "0x" << std::hex << colour;
    return out.str();
}

// A colour icon in the stored 'cicn' layout from rows of text: '.' outside
// the mask, 'w' white (pixel 0), '#' black (pixel 1), 'r' red (pixel 2);
// '#' and 'r' are set in the one-bit image. Pixels of depth bits.
inline std::string MakeIcon(std::initializer_list<const char*> rows, int16_t depth = 8)
{
    std::vector<std::string> lines(rows.begin(), rows.end());
    const int16_t height = int16_t(lines.size());
    const int16_t width = height > 0 ? int16_t(lines[0].size()) : 0;
    const int16_t bitRowBytes = int16_t((width + 15) / 16 * 2);
    const int16_t pixRowBytes = int16_t((width * depth + 15) / 16 * 2);
    std::string out;
    auto word = [&out](uint16_t v) { out += char(v >> 8); out += char(v); };
    auto lng = [&](uint32_t v) { word(uint16_t(v >> 16)); word(uint16_t(v)); };
    auto rect = [&]() { word(0); word(0); word(uint16_t(height)); word(uint16_t(width)); };
    lng(0); word(uint16_t(0x8000 | pixRowBytes)); rect();
    word(0); word(0); lng(0); lng(0x00480000); lng(0x00480000);
    word(0); word(uint16_t(depth)); word(1); word(uint16_t(depth)); lng(0); lng(0); lng(0);
    lng(0); word(uint16_t(bitRowBytes)); rect();
    lng(0); word(uint16_t(bitRowBytes)); rect();
    lng(0);
    auto bits = [&](auto isSet) {
        for (const std::string& line : lines) {
            std::string row(size_t(bitRowBytes), '\0');
            for (int32_t x = 0; x < width; ++x) {
                if (isSet(line[size_t(x)]))
                    row[size_t(x / 8)] = char(row[size_t(x / 8)] | (0x80 >> (x % 8)));
            }
            out += row;
        }
    };
    bits([](char c) { return c != '.'; });
    bits([](char c) { return c == '#' || c == 'r'; });
    lng(0); word(0); word(2);
    word(0); word(0xFFFF); word(0xFFFF); word(0xFFFF);
    word(1); word(0); word(0); word(0);
    word(2); word(0xFFFF); word(0); word(0);
    for (const std::string& line : lines) {
        std::string row(size_t(pixRowBytes), '\0');
        for (int32_t x = 0; x < width; ++x) {
            const char c = line[size_t(x)];
            const uint8_t value = c == '#' ? 1 : c == 'r' ? 2 : 0;
            const int32_t bit = x * depth;
            row[size_t(bit / 8)] = char(uint8_t(row[size_t(bit / 8)]) | (value << (8 - depth - bit % 8)));
        }
        out += row;
    }
    return out;
}

// The application's resource file for the test, holding named icons.
class IconFile {
public:
    struct Icon {
        const char* name;
        std::string data;
    };

    explicit IconFile(const std::vector<Icon>& icons)
    {
        fImage = gMemoryMgr->NewEmptyHandle();
        fFile = std::make_unique<VMemResFile>(fImage, /*create=*/true);
        int16_t id = 128;
        for (const Icon& icon : icons) {
            VStr<63> name;
            name.FromCString(icon.name, kSourceMacRoman);
            EXPECT_EQ(fFile->AddResource(kColorIconResourceType, id, &name, icon.data.data(),
                          uint32_t(icon.data.size())), id) << icon.name;
            ++id;
        }
        SetAppResourceFile(fFile.get());
    }

    ~IconFile()
    {
        SetAppResourceFile(nullptr);
        fFile.reset();
        gMemoryMgr->DisposeHandle(fImage);
    }

    IconFile(const IconFile&) = delete;
    IconFile& operator=(const IconFile&) = delete;

private:
    Handle fImage = nullptr;
    std::unique_ptr<VMemResFile> fFile;
};

// One label handed to the label hook.
struct LabelCall {
    std::string text;
    int32_t x, y, width, height, alignment, fontKind;
    uint32_t colour;
};

class LabelRecorder final : public LookLabelDrawer {
public:
    LabelRecorder() { SetLookLabelDrawer(*this); }
    ~LabelRecorder() override { ResetLookLabelDrawer(); }
    LabelRecorder(const LabelRecorder&) = delete;
    LabelRecorder& operator=(const LabelRecorder&) = delete;

    std::vector<LabelCall> calls;

    void DrawLabel(VPainter&, const VLookHandler&, const VString& text, int32_t x, int32_t y, int32_t width,
        int32_t height, int32_t alignment, int32_t fontKind, uint32_t colour) override
    {
        char buffer[64];
        text.ToCString(buffer, int32_t(sizeof buffer), kCharSetAnsi);
        calls.push_back(LabelCall{buffer, x, y, width, height, alignment, fontKind, colour});
    }
};

// A bitmap of 48 x 24 pixels filled with kBackground and a painter on it;
// the system version is Vista or later, and no look table is left behind.
class LookDrawingTest : public testing::Test {
protected:
    static constexpr int32_t kWidth = 48;
    static constexpr int32_t kHeight = 24;

    void SetUp() override
    {
        fSavedOSCode = gOSVersionCode;
        gOSVersionCode = kOSVersionVistaOrLater;
        fBitmap = NativeBitmapCreate(kWidth, kHeight);
        ASSERT_NE(fBitmap, nullptr);
        Clear();
        fDC = NativeDCCreateForBitmap(fBitmap);
        ASSERT_NE(fDC, nullptr);
        fPainter = std::make_unique<VPainter>(fDC, true);
    }

    void TearDown() override
    {
        fPainter.reset();
        NativeDCDelete(fDC);
        NativeBitmapDelete(fBitmap);
        ReleaseLookHandlers();
        gOSVersionCode = fSavedOSCode;
    }

    void Clear() { NativeBitmapFill(fBitmap, NativeColorToPixel(kBackground)); }

    uint32_t At(int32_t x, int32_t y) const { return NativePixelToColor(NativeBitmapGetPixel(fBitmap, x, y)); }

    // The rectangle's pixels as text: one character per pixel by legend
    // (pairs of colour and character), '?' for other colours.
    std::string Picture(int32_t x, int32_t y, int32_t width, int32_t height,
        std::initializer_list<std::pair<uint32_t, char>> legend) const
    {
        std::string out;
        for (int32_t row = y; row < y + height; ++row) {
            for (int32_t column = x; column < x + width; ++column) {
                char c = '?';
                for (const auto& entry : legend) {
                    if (entry.first == At(column, row))
                        c = entry.second;
                }
                out += c;
            }
            out += '\n';
        }
        return out;
    }

    std::vector<uint32_t> AllPixels() const
    {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                out.push_back(At(x, y));
        return out;
    }

    int32_t fSavedOSCode = 0;
    NativeBitmapRef fBitmap = nullptr;
    NativeDCRef fDC = nullptr;
    std::unique_ptr<VPainter> fPainter;
};

// A pixel expected after drawing one element.
struct PixelCheck {
    int32_t x, y;
    uint32_t colour;
};

// One element drawn in one state with the pixels to check.
struct ElementCase {
    int32_t element;
    int32_t state;
    int32_t x, y, width, height;
    std::vector<PixelCheck> pixels;
    int32_t flags = 0;   // the header cells' extra data
};

inline std::string Describe(const ElementCase& c, const PixelCheck& p)
{
    std::ostringstream out;
    out << "element " << c.element << " state " << c.state << " pixel (" << p.x << ", " << p.y << ")";
    return out.str();
}

} // namespace looktest
