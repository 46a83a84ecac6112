// The painter's cache for one realised font: the font record it was made
// for, its pixel size and style, its metrics once measured (in unzoomed
// units) and the widths of UTF-16 code units, kept in 256 pages of 256
// 16-bit widths allocated on first use. A width is measured once, on the
// device context given, after the painter has selected its font there.
#pragma once

#include "framework/core/VObject.h"
#include "platform/native/NativeDC.h"

#include <cstdint>

class VPainter;
struct VFontRecord;

class VFontBuffer : public VObject {
public:
    static constexpr int32_t kPageCount = 256;
    static constexpr int32_t kPageSize = 256;

    VFontBuffer(int32_t painterSerial, VFontRecord* record, int16_t pixelSize, int16_t style);
    ~VFontBuffer() override;

    VFontBuffer(const VFontBuffer&) = delete;
    VFontBuffer& operator=(const VFontBuffer&) = delete;

    // The width of the code unit: from its page, or measured on the DC
    // (after the painter's UpdateFont (2, zoom)) and stored. A page that
    // cannot be allocated leaves the width unstored; a width that cannot be
    // measured is 0.
    int16_t GetCharWidth(uint16_t unit, VPainter* painter, NativeDCRef dc, double zoom);
    // The stored width, -1 when not measured yet.
    int16_t PeekCharWidth(uint16_t unit) const;
    bool HasPage(int32_t page) const { return page >= 0 && page < kPageCount && fPages[page] != nullptr; }

    int32_t GetLastUse() const { return fLastUse; }
    void SetLastUse(int32_t ticks) { fLastUse = ticks; }
    VFontRecord* GetRecord() const { return fRecord; }
    int16_t GetPixelSize() const { return fPixelSize; }
    int16_t GetStyle() const { return fStyle; }
    int32_t GetPainterSerial() const { return fPainterSerial; }
    bool IsSymbolFont() const { return fSymbolFont != 0; }

    // -1 until measured.
    int16_t GetAscent() const { return fAscent; }
    int16_t GetDescent() const { return fDescent; }
    int16_t GetLeading() const { return fLeading; }
    void SetMetrics(int16_t ascent, int16_t descent, int16_t leading);

private:
    int32_t fLastUse = 0;
    VFontRecord* fRecord = nullptr;
    int16_t fPixelSize = 0;
    int16_t fStyle = 0;
    int16_t fAscent = -1;
    int16_t fDescent = -1;
    int16_t fLeading = -1;
    uint8_t fSymbolFont = 0;
    int32_t fPainterSerial = 0;
    int16_t* fPages[kPageCount] = {};
};
