// The painter's font: the description (name, size, style bits, angle), its
// lazy realisation as a font buffer, a native font selected into the
// current device context (and into the reference device's context) and
// its metrics, the interface fonts of the look handler and the reference
// device through which text can be laid out for a printer.
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPrintSession.h"

#include "framework/core/VSystem.h"
#include "framework/graphics/GeometryArithmetic.h"
#include "framework/graphics/PainterTextHooks.h"
#include "framework/graphics/VFontBuffer.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeDisplayMetrics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// The LOGFONT at the start of a font record (little-endian fields).
constexpr int32_t kLfHeight = 0;
constexpr int32_t kLfWidth = 4;
constexpr int32_t kLfEscapement = 8;
constexpr int32_t kLfOrientation = 12;
constexpr int32_t kLfWeight = 16;
constexpr int32_t kLfItalic = 20;
constexpr int32_t kLfUnderline = 21;
constexpr int32_t kLfStrikeOut = 22;
constexpr int32_t kLfCharSet = 23;
constexpr int32_t kLfOutPrecision = 24;
constexpr int32_t kLfClipPrecision = 25;
constexpr int32_t kLfQuality = 26;
constexpr int32_t kLfPitchAndFamily = 27;

void PutInt32(uint8_t* p, int32_t value)
{
    const uint32_t v = uint32_t(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

int32_t GetInt32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

NativeFontDescription DescriptionOf(const VFontRecord& record)
{
    const uint8_t* lf = record.bytes;
    NativeFontDescription description;
    description.height = GetInt32(lf + kLfHeight);
    description.width = GetInt32(lf + kLfWidth);
    description.escapement = GetInt32(lf + kLfEscapement);
    description.orientation = GetInt32(lf + kLfOrientation);
    description.weight = GetInt32(lf + kLfWeight);
    description.italic = lf[kLfItalic];
    description.underline = lf[kLfUnderline];
    description.strikeOut = lf[kLfStrikeOut];
    description.charSet = lf[kLfCharSet];
    description.pitchAndFamily = lf[kLfPitchAndFamily];
    std::memcpy(description.faceName, record.FaceName(), kNativeFontFaceNameMax);
    description.faceName[kNativeFontFaceNameMax] = 0;
    return description;
}

int32_t ResolutionX(NativeDCRef dc)
{
    int32_t x = 0;
    NativeDCGetResolution(dc, &x, nullptr);
    return x;
}

int32_t ResolutionY(NativeDCRef dc)
{
    int32_t y = 0;
    NativeDCGetResolution(dc, nullptr, &y);
    return y;
}

int16_t ToInt16(double value)
{
    return int16_t(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

// The native fonts made for painters, kept for the process: painters come
// and go with every drawing, and each had the platform find and open the
// same few faces again. A font is never changed once made, so one made for
// a description serves every painter that asks for it, by reference; when
// the cache is full the oldest font is let go for the new one.
constexpr size_t kFontCacheSize = 32;

bool SameDescription(const NativeFontDescription& a, const NativeFontDescription& b)
{
    return a.height == b.height && a.width == b.width && a.escapement == b.escapement
        && a.orientation == b.orientation && a.weight == b.weight && a.italic == b.italic
        && a.underline == b.underline && a.strikeOut == b.strikeOut && a.charSet == b.charSet
        && a.pitchAndFamily == b.pitchAndFamily && std::strncmp(a.faceName, b.faceName, kNativeFontFaceNameMax) == 0;
}

class PainterFontCache {
public:
    // A reference to the font of the description (the caller's to let go),
    // made when none is kept; null when it cannot be made.
    NativeFontRef Take(const NativeFontDescription& description)
    {
        const std::lock_guard<std::mutex> lock(fLock);
        for (size_t i = 0; i < fCount; ++i) {
            if (SameDescription(fEntries[i].description, description)) {
                NativeFontRetain(fEntries[i].font);
                return fEntries[i].font;
            }
        }
        NativeFontRef font = NativeFontCreate(description);
        if (font == nullptr)
            return nullptr;
        NativeFontRetain(font);   // the cache's own reference
        Entry* entry = nullptr;
        if (fCount < kFontCacheSize) {
            entry = &fEntries[fCount++];
        } else {
            entry = &fEntries[fOldest];
            NativeFontRelease(entry->font);
            fOldest = (fOldest + 1) % kFontCacheSize;
        }
        entry->description = description;
        entry->font = font;
        return font;
    }

private:
    struct Entry {
        NativeFontDescription description;
        NativeFontRef font = nullptr;
    };
    std::mutex fLock;
    Entry fEntries[kFontCacheSize];
    size_t fCount = 0;
    size_t fOldest = 0;
};

// Made once and kept to the end: the fonts it holds stay valid for as long
// as the platform's font library, whatever the order of the exit.
PainterFontCache& ThePainterFontCache()
{
    static PainterFontCache* cache = new PainterFontCache();
    return *cache;
}

} // namespace

// --- the description ---

namespace {

// Whether the two texts hold the same characters of the same set, byte
// for byte: the same text without the international manager's comparing.
bool SameStoredText(const VString& a, const VString& b)
{
    const int32_t length = a.GetLength();
    if (a.GetCharSize() != b.GetCharSize() || a.GetCharSet() != b.GetCharSet() || length != b.GetLength()
        || a.IsNull() != b.IsNull())
        return false;
    const void* left = a.LockChars();
    const void* right = b.LockChars();
    const bool same = length == 0 || std::memcmp(left, right, size_t(length) * size_t(a.GetCharSize())) == 0;
    b.UnlockChars();
    a.UnlockChars();
    return same;
}

} // namespace

void VPainter::SetFontName(const VString& name)
{
    // The standard font is asked for at every use of the painter: mostly
    // the name it has already.
    if (SameStoredText(fFontName, name))
        return;
    if (fFontName.CompareText(name, 1) == 0 && fFontName.IsNull() == name.IsNull())
        return;
    fFontName.FromString(name);
    fFontDirty = kFontDirtyAll;
}

void VPainter::GetFontName(VString& out) const
{
    out.FromString(fFontName);
}

void VPainter::SetFontSize(double size, bool absolute)
{
    const uint8_t flag = absolute ? 1 : 0;
    if (size == fFontSize && flag == fFontSizeAbsolute)
        return;
    fFontSize = size;
    fFontSizeAbsolute = flag;
    fFontDirty = kFontDirtyAll;
}

void VPainter::SetFontStyle(uint8_t style)
{
    if (style == fStyle)
        return;
    fStyle = style;
    fFontDirty = kFontDirtyAll;
}

bool VPainter::ClearStyle()
{
    if (fStyle == 0)
        return false;
    SetFontStyle(0);
    return true;
}

void VPainter::SetStyleBit(uint8_t bit, bool on)
{
    SetFontStyle(on ? uint8_t(fStyle | bit) : uint8_t(fStyle & ~bit));
}

void VPainter::SetBold(bool on) { SetStyleBit(kFontStyleBold, on); }
void VPainter::SetItalic(bool on) { SetStyleBit(kFontStyleItalic, on); }
void VPainter::SetUnderline(bool on) { SetStyleBit(kFontStyleUnderline, on); }
void VPainter::SetOutline(bool on) { SetStyleBit(kFontStyleOutline, on); }
void VPainter::SetShadow(bool on) { SetStyleBit(kFontStyleShadow, on); }
void VPainter::SetCondense(bool on) { SetStyleBit(kFontStyleCondense, on); }
void VPainter::SetExtend(bool on) { SetStyleBit(kFontStyleExtend, on); }

void VPainter::SetTextAngle(float angle)
{
    if (angle == fTextAngle)
        return;
    fTextAngle = angle;
    fFontDirty = kFontDirtyAll;
}

namespace {

// The last interface font a thread's painters looked up, kept while it
// cannot change: for the same look handler and kind, at the same screen
// resolution (the sizes are points of the screen's pixels), and until
// ForgetStandardFonts moves the generation on (the window layer that
// answers the fonts replaced, the look handlers released). Kinds 6 and 7
// follow the user's language as well and are looked up every time.
std::atomic<uint64_t> sStandardFontGeneration {1};

struct KeptStandardFont {
    uint64_t generation = 0;
    VObject* handler = nullptr;
    int16_t kind = -1;
    int32_t resolution = 0;
    VStr<255> name;
    int16_t size = 0;
    uint8_t bold = 0;
    uint8_t italic = 0;
};
thread_local KeptStandardFont tKeptStandardFont;

constexpr int16_t kLastKeptStandardFont = 5;

} // namespace

void VPainter::ForgetStandardFonts()
{
    sStandardFontGeneration.fetch_add(1, std::memory_order_relaxed);
}

void VPainter::UseStandardFont(int16_t kind)
{
    KeptStandardFont& kept = tKeptStandardFont;
    const uint64_t generation = sStandardFontGeneration.load(std::memory_order_relaxed);
    const int32_t resolution = NativeGetDisplayMetrics().logPixelsY;
    const bool keepable = kind >= 0 && kind <= kLastKeptStandardFont;
    if (!keepable || kept.generation != generation || kept.handler != fLookHandler || kept.kind != kind
        || kept.resolution != resolution) {
        VStr<255> name;
        int16_t size = 0;
        uint8_t bold = 0;
        uint8_t italic = 0;
        if (!GetLookHandlerFont(fLookHandler, fCurrentDC, kind, &name, &size, &bold, &italic)) {
            name.FromAnsiCString("MS Sans Serif");
            size = 8;
            bold = 0;
            italic = 0;
        }
        if (!keepable) {
            UseFontOf(name, size, bold, italic);
            return;
        }
        kept.generation = generation;
        kept.handler = fLookHandler;
        kept.kind = kind;
        kept.resolution = resolution;
        kept.name = name;
        kept.size = size;
        kept.bold = bold;
        kept.italic = italic;
    }
    UseFontOf(kept.name, kept.size, kept.bold, kept.italic);
}

void VPainter::UseFontOf(const VString& name, int16_t size, uint8_t bold, uint8_t italic)
{
    SetFontName(name);
    SetFontSize(size, false);
    ClearStyle();
    SetBold(bold != 0);
    SetItalic(italic != 0);
}

// --- the reference device ---

void VPainter::ComputeReferenceRatios()
{
    fReferenceRatioX = 1.0;
    fReferenceRatioY = 1.0;
    if (fReferenceDC == nullptr || fCurrentDC == nullptr)
        return;
    fReferenceRatioX = double(ResolutionX(fReferenceDC)) / double(ResolutionX(fCurrentDC));
    fReferenceRatioY = double(ResolutionY(fReferenceDC)) / double(ResolutionY(fCurrentDC));
}

void VPainter::SetReferenceDevice(VPrintSession_Root* session)
{
    if (fDeviceScalingOn != 0 || session == fReferenceDevice)
        return;
    if (fReferenceDevice != nullptr)
        ReleaseReferenceDevice();
    fReferenceDevice = session;
    fReferenceDC = session != nullptr ? session->GetPrinterDC() : nullptr;
    fAdvanceRemainder = 0.0f;
    NativeFontDelete(fReferenceFont);
    fReferenceFont = nullptr;
    if (fReferenceDC != nullptr)
        ComputeReferenceRatios();
    fFontDirty = kFontDirtyAll;
}

void VPainter::ReleaseReferenceDevice()
{
    VPrintSession_Root* session = fReferenceDevice;
    if (session != nullptr && !session->SetClientPainter(this) && fReferenceDC != nullptr)
        NativeDCSelectFont(fReferenceDC, NativeStockFont(NativeStockFontKind::kSystem));
    NativeFontDelete(fReferenceFont);
    fReferenceFont = nullptr;
    if (session != nullptr)
        (void)session->SetClientPainter(nullptr);   // whether it changed does not matter once released
    fReferenceDevice = nullptr;
    fReferenceDC = nullptr;
    fAdvanceRemainder = 0.0f;
    fReferenceRatioX = 1.0;
    fReferenceRatioY = 1.0;
    fFontDirty = kFontDirtyAll;
}

// --- realisation ---

void VPainter::MakeFontBuffer(double zoom)
{
    VFontRecord* record = gSystem != nullptr ? gSystem->FindFontRecord(fFontName, true) : nullptr;
    double pixels = 0;
    if (fFontSizeAbsolute != 0) {
        pixels = fFontSize * zoom;
    } else {
        NativeDCRef dc = fReferenceDC != nullptr ? fReferenceDC : fCurrentDC;
        pixels = double(ResolutionY(dc)) * fFontSize / 72.0 * zoom + 0.5;
    }
    // The buffer of the same font stays, with its metrics and widths (a
    // painter taken up again takes its font again), when neither was made
    // under a scale, a zoom or a reference device's measures.
    const bool plain = !IsScaling() && zoom == 1.0 && fReferenceDevice == nullptr;
    if (plain && fFontBufferPlain && fFontBuffer != nullptr && fFontBuffer->GetRecord() == record
        && fFontBuffer->GetPixelSize() == ToInt16(pixels) && fFontBuffer->GetStyle() == int16_t(fStyle))
        return;
    // The old buffer goes before the new one is made.
    fFontBuffer.reset();
    fFontBuffer = std::make_unique<VFontBuffer>(GetSerial(), record, ToInt16(pixels), int16_t(fStyle));
    fFontBufferPlain = plain;
}

NativeFont* VPainter::CreateRecordFont(VFontRecord& record, int32_t height)
{
    uint8_t* lf = record.bytes;
    PutInt32(lf + kLfHeight, height);
    PutInt32(lf + kLfWidth, 0);
    const int32_t tenths = TruncTo32(double(fTextAngle) * 10.0);
    PutInt32(lf + kLfEscapement, tenths);
    PutInt32(lf + kLfOrientation, tenths);
    PutInt32(lf + kLfWeight, (fStyle & kFontStyleBold) != 0 ? 700 : 400);
    lf[kLfItalic] = (fStyle & kFontStyleItalic) != 0 ? 1 : 0;
    lf[kLfUnderline] = (fStyle & kFontStyleUnderline) != 0 ? 1 : 0;
    lf[kLfOutPrecision] = 0;
    lf[kLfClipPrecision] = 0;
    lf[kLfQuality] = 0;
    return ThePainterFontCache().Take(DescriptionOf(record));
}

void VPainter::UpdateFont(int16_t needs, double zoom)
{
    // 1. Another painter measured through the session since: take its DC
    //    again.
    bool reselectReference = false;
    if (fReferenceDevice != nullptr && fReferenceDevice->SetClientPainter(this)) {
        NativeDCRef dc = fReferenceDevice->GetPrinterDC();
        if (dc == fReferenceDC) {
            reselectReference = true;
        } else {
            NativeFontDelete(fReferenceFont);
            fReferenceFont = nullptr;
            fReferenceDC = dc;
            ComputeReferenceRatios();
            fFontDirty = kFontDirtyAll;
        }
    }
    if (fFontDirty != 0 || reselectReference) {
        if ((needs & kFontDirtyMetrics) != 0)
            needs |= kFontDirtyGdi;
        if ((needs & kFontDirtyGdi) != 0)
            needs |= kFontDirtyBuffer;

        if ((fFontDirty & kFontDirtyBuffer) != 0 && (needs & kFontDirtyBuffer) != 0) {
            MakeFontBuffer(zoom);
            fFontDirty &= ~kFontDirtyBuffer;
        }

        if ((fFontDirty & kFontDirtyGdi) != 0 && (needs & kFontDirtyGdi) != 0) {
            VFontRecord* record = fFontBuffer != nullptr ? fFontBuffer->GetRecord() : nullptr;
            if (record != nullptr) {
                const bool absolute = fFontSizeAbsolute != 0;
                if (fReferenceDevice != nullptr && fReferenceDC != nullptr) {
                    const double size = absolute ? fFontSize
                                                 : double(ResolutionY(fReferenceDC)) * fFontSize / 72.0 + 0.5;
                    if (NativeFont* font = CreateRecordFont(*record, -TruncTo32(size))) {
                        NativeDCSelectFont(fReferenceDC, font);
                        NativeFontDelete(fReferenceFont);
                        fReferenceFont = font;
                    }
                }
                if (fCurrentDC != nullptr) {
                    const double size = absolute ? fFontSize
                                                 : double(ResolutionY(fCurrentDC)) * fFontSize / 72.0 * zoom + 0.5;
                    // A font that cannot be made leaves the previous one selected.
                    if (NativeFont* font = CreateRecordFont(*record, -TruncTo32(size))) {
                        NativeDCSelectFont(fCurrentDC, font);
                        NativeFontDelete(fFont);
                        fFont = font;
                    }
                }
            }
            fFontDirty &= ~kFontDirtyGdi;
        }

        if ((needs & kFontDirtyMetrics) != 0 && fFontBuffer != nullptr && fFontBuffer->GetAscent() < 1) {
            NativeTextMetrics tm;
            if (fCurrentDC != nullptr && NativeDCGetTextMetrics(fCurrentDC, &tm)) {
                fFontIsTrueType = (tm.pitchAndFamily & kNativeTmpfTrueType) != 0 ? 1 : 0;
                double ascent = tm.ascent + tm.externalLeading;
                double descent = tm.descent;
                double leading = double(tm.height) - tm.descent - ascent;
                if (IsScaling()) {
                    const double divisor = fFactorY * fScaleY;
                    ascent = std::trunc(ascent / divisor);
                    descent = std::trunc(descent / divisor);
                    leading = std::trunc(leading / divisor);
                }
                if (zoom != 0.0) {
                    ascent = std::trunc(ascent * (1.0 / zoom));
                    descent = std::trunc(descent * (1.0 / zoom));
                }
                fFontBuffer->SetMetrics(ToInt16(ascent), ToInt16(descent), ToInt16(leading));
            }
            fFontDirty &= ~kFontDirtyMetrics;
        }
    }
    if (reselectReference && fReferenceDC != nullptr && fReferenceFont != nullptr)
        NativeDCSelectFont(fReferenceDC, fReferenceFont);
    if (fFontBuffer != nullptr)
        fFontBuffer->SetLastUse(int32_t(VSystem::GetTicks()));
}

void VPainter::PrepareText(double zoom)
{
    UpdateFont(kFontDirtyGdi, zoom);
    ApplyMode(kGdiModeText);
}

bool VPainter::IsTextFontReady() const
{
    return fCurrentDC != nullptr && fFontBuffer != nullptr && fFontBuffer->GetRecord() != nullptr;
}

// --- metrics ---

int16_t VPainter::GetFontAscent()
{
    UpdateFont(kFontDirtyMetrics, 1.0);
    return fFontBuffer != nullptr && fFontBuffer->GetAscent() >= 0 ? fFontBuffer->GetAscent() : 0;
}

int16_t VPainter::GetFontDescent()
{
    UpdateFont(kFontDirtyMetrics, 1.0);
    return fFontBuffer != nullptr && fFontBuffer->GetDescent() >= 0 ? fFontBuffer->GetDescent() : 0;
}

int16_t VPainter::GetFontLeading()
{
    UpdateFont(kFontDirtyMetrics, 1.0);
    // The leading is minus the external leading, so it may be below 0; it
    // stays -1 only while unmeasured, when the ascent is too.
    return fFontBuffer != nullptr && fFontBuffer->GetAscent() >= 0 ? fFontBuffer->GetLeading() : 0;
}

int16_t VPainter::GetLineHeight()
{
    return int16_t(GetFontAscent() + GetFontDescent() + GetFontLeading());
}

int16_t VPainter::GetFontHeight()
{
    return int16_t(GetFontAscent() + GetFontDescent());
}

bool VPainter::IsSymbolFont()
{
    UpdateFont(kFontDirtyAll, 1.0);
    return fFontBuffer != nullptr && fFontBuffer->IsSymbolFont();
}
