/*
 * Plays a QuickDraw picture of version 1 or 2 onto a native device context in one pass over its
 * opcodes. PlayPicture reads the header, maps the picture's frame onto the destination with a
 * Player and gives Run a bounded Reader. Run hands the opcodes to Do, whose handlers either change
 * drawing state that later opcodes build on or paint. Shapes become native regions in destination
 * coordinates first. A read past the data leaves the Reader failed, which ends the walk as damaged
 * while keeping what was drawn. Start saves the DC's clip and attributes before drawing, and
 * Finish puts them back.
 */
#include "framework/graphics/PictPlayer.h"

#include "framework/graphics/QuickDrawRegion.h"

#include "platform/native/NativeBlt.h"
#include "platform/native/NativeCodePages.h"
#include "platform/native/NativeDCText.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPackBits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The size word and the four frame words: 2 + 4 * 2 bytes. The version opcode follows at this
// offset.
constexpr uint32_t kPictHeaderSize = 10;
constexpr int32_t kMacRomanCodePage = 10000;
constexpr uint32_t kRopSrcXorInverted = 0x00990066;   // ~(S ^ D)
constexpr uint32_t kRopNotSrcAnd = 0x00220326;        // ~S & D
// QuickDraw's transparent mode, the one source mode DoBits does not turn into a raster operation.
constexpr int16_t kModeTransparent = 36;
// The most pixels one image of a picture may unpack to.
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;
constexpr int32_t kMaxTextPixels = 1024;

// Reads a big-endian word whatever the machine's order; the caller makes sure that two bytes are
// there.
uint16_t BigWord(const uint8_t* at)
{
    return uint16_t(at[0] << 8 | at[1]);
}

// A bounded reader over the picture's bytes: every read checks what is
// left, and a failed read leaves the reader failed.
class Reader {
public:
    // The position must not lie past the size, or the subtraction in Has and Left would wrap to a
    // huge count. The bytes are borrowed, not copied.
    Reader(const uint8_t* bytes, uint32_t size, uint32_t pos) : fBytes(bytes), fSize(size), fPos(pos) {}

    // The count is compared with what is left instead of being added to the position, so a huge
    // 32-bit length taken from the picture cannot wrap around and pass.
    bool Has(uint64_t count) const { return fOk && count <= uint64_t(fSize - fPos); }
    uint32_t Left() const { return fOk ? fSize - fPos : 0; }
    uint32_t Pos() const { return fPos; }
    bool Ok() const { return fOk; }
    void Fail() { fOk = false; }

    // Gives 0 on failure and stays failed afterwards, so a handler can read several fields in a
    // row and check Ok once at the end.
    uint8_t U8()
    {
        if (!Has(1)) {
            fOk = false;
            return 0;
        }
        return fBytes[fPos++];
    }
    uint16_t U16()
    {
        if (!Has(2)) {
            fOk = false;
            return 0;
        }
        const uint16_t v = BigWord(fBytes + fPos);
        fPos += 2;
        return v;
    }
    int16_t S16() { return int16_t(U16()); }
    uint32_t U32()
    {
        // The high word is read in a statement of its own because the operands of one expression
        // have no fixed order of evaluation.
        const uint32_t high = U16();
        return high << 16 | U16();
    }
    // Top, left, bottom, right.
    Rect ReadRect()
    {
        Rect r;
        r.top = S16();
        r.left = S16();
        r.bottom = S16();
        r.right = S16();
        return r;
    }
    // Vertical then horizontal.
    void ReadPoint(int32_t* h, int32_t* v)
    {
        *v = S16();
        *h = S16();
    }
    // The pointer leads into the picture's own bytes and lives as long as they do. A failed Take
    // does not move the position, and a count of 0 succeeds even at the end of the data.
    const uint8_t* Take(uint64_t count)
    {
        if (!Has(count)) {
            fOk = false;
            return nullptr;
        }
        const uint8_t* at = fBytes + fPos;
        fPos += uint32_t(count);
        return at;
    }
    bool Skip(uint64_t count) { return Take(count) != nullptr; }
    // Even is meant relative to start, not to the address in memory.
    void AlignEven(uint32_t start)
    {
        if (((fPos - start) & 1) != 0)
            Skip(1);
    }

private:
    const uint8_t* fBytes;
    uint32_t fSize;
    uint32_t fPos;
    bool fOk = true;
};

// With hasColour set, MakeBrush uses the colour alone and ignores the rows; opcodes that load a
// one-bit pattern must therefore clear the flag.
struct Pattern {
    uint8_t rows[8];
    bool hasColour = false;
    NativeColor colour = 0;
};

constexpr Pattern kBlackPattern = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr Pattern kWhitePattern = {{0, 0, 0, 0, 0, 0, 0, 0}};

// Keeps the high byte of each 16-bit component and puts red lowest: full red (0xFFFF, 0, 0)
// becomes 0x0000FF.
NativeColor RgbColour(uint16_t red, uint16_t green, uint16_t blue)
{
    return NativeColor(red >> 8) | NativeColor(green >> 8) << 8 | NativeColor(blue >> 8) << 16;
}

// The eight colours of the old colour model.
NativeColor OldColour(uint32_t value)
{
    switch (value) {
    case 30: return 0xFFFFFF;
    case 69: return 0x00FFFF;    // yellow
    case 137: return 0xFF00FF;   // magenta
    case 205: return 0x0000FF;   // red
    case 273: return 0xFFFF00;   // cyan
    case 341: return 0x00FF00;   // green
    case 409: return 0xFF0000;   // blue
    // Black, and also the answer for a value that is not one of the eight.
    default: return 0x000000;
    }
}

// Pattern transfer modes as binary raster operations on colour pixels:
// QuickDraw's set bits are black, so its OR darkens (AND of the colours).
NativeRop2 PenRop(int16_t mode)
{
    // Indexed by the low three bits: copy, or, xor, clear, then the same four with the source
    // inverted. Xor takes the not-xor operation, because a black pen (0) must invert the
    // destination and a white one must leave it.
    static const NativeRop2 kTable[8] = {NativeRop2::kCopyPen, NativeRop2::kMaskPen, NativeRop2::kNotXorPen,
        NativeRop2::kMergeNotPen, NativeRop2::kNotCopyPen, NativeRop2::kMaskNotPen, NativeRop2::kXorPen,
        NativeRop2::kMergePen};
    // Source modes 0 to 7 and pattern modes 8 to 15 share the table: pattern xor is 10, and 10 & 7
    // = 2.
    if (mode >= 0 && mode < 16)
        return kTable[mode & 7];
    // Modes above 15, the arithmetic ones among them, and negative modes are drawn as a plain
    // copy.
    return NativeRop2::kCopyPen;
}

uint32_t SourceRop(int16_t mode)
{
    // The same eight modes in the same order as in PenRop, here for image pixels; both tables have
    // to keep that order.
    static const uint32_t kTable[8] = {kNativeRopSrcCopy, kNativeRopSrcAnd, kRopSrcXorInverted,
        kNativeRopMergePaint, kNativeRopNotSrcCopy, kRopNotSrcAnd, kNativeRopSrcInvert, kNativeRopSrcPaint};
    if (mode >= 0 && mode < 16)
        return kTable[mode & 7];
    return kNativeRopSrcCopy;
}

// The last resort for a font number: DrawText prefers a name the picture gives, then one the
// toolbox knows.
const char* ClassicFontName(int16_t number)
{
    switch (number) {
    case 2: return "New York";
    case 4: return "Monaco";
    case 20: return "Times";
    case 21: return "Helvetica";
    case 22: return "Courier";
    case 23: return "Symbol";
    default: return "Geneva";
    }
}

struct RegionDeleter {
    void operator()(NativeRegion* r) const { NativeRegionDelete(r); }
};
using RegionPtr = std::unique_ptr<NativeRegion, RegionDeleter>;

// The convex hull of the points (monotone chain), counter-clockwise.
std::vector<NativeRegionPoint> ConvexHull(std::vector<NativeRegionPoint> points)
{
    // The chain walk relies on this order, by x and then by y. At least one point is expected;
    // LineRegion passes eight.
    std::sort(points.begin(), points.end(),
        [](const NativeRegionPoint& a, const NativeRegionPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Positive when o, a, b turn one way, negative for the other and 0 when they lie on one line.
    // The products are formed in 64 bits, since two 32-bit differences can overflow when
    // multiplied.
    auto cross = [](const NativeRegionPoint& o, const NativeRegionPoint& a, const NativeRegionPoint& b) {
        return int64_t(a.x - o.x) * (b.y - o.y) - int64_t(a.y - o.y) * (b.x - o.x);
    };
    // Room for both chains before the closing point is dropped.
    std::vector<NativeRegionPoint> hull(points.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // A result of 0 also removes the middle point, which discards collinear points and
        // duplicates. LineRegion produces duplicates for a line of no length, whose two pen
        // rectangles coincide.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The second chain runs back from the last point. The bound t keeps it from removing points of
    // the first chain.
    for (size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The second chain ends on the starting point, which would otherwise appear twice: a unit
    // square leaves k at 5, and four corners remain.
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

// A pixel image of a bits opcode, read and checked.
struct PixelImage {
    // Without the flag bits, so at most 0x3FFF.
    int32_t rowBytes = 0;
    Rect bounds = {0, 0, 0, 0};
    bool isPixMap = false;
    int16_t packType = 0;
    int16_t pixelType = 0;
    // The defaults of depth 1 and one component serve bit maps, whose data has no fields for them.
    int16_t pixelSize = 1;
    int16_t componentCount = 1;
    // Colours by pixel value. It stays empty for direct pixels and for the images of pixel
    // patterns.
    std::vector<NativeColor> table;
    Rect source = {0, 0, 0, 0};
    Rect destination = {0, 0, 0, 0};
    int16_t mode = 0;
    // Points into the picture's bytes at the region's size word, and is null for opcodes without a
    // mask region. It must not outlive the picture data.
    const uint8_t* mask = nullptr;
    uint32_t maskSize = 0;
};

// One Player plays one picture. Run calls both Start and Finish; the destructor calls Finish as
// well, so that leaving Run early still restores the DC, and fStarted turns the second call into
// nothing.
class Player {
public:
    // Widths and heights are taken in 32 bits because the difference of two 16-bit edges may not
    // fit in 16. The viewport origin is read because clip regions are in device pixels while
    // drawing is in logical coordinates.
    Player(NativeDCRef dc, const NativeRegionRect& destination, const Rect& frame)
        : fDC(dc), fDestination(destination), fFrame(frame)
    {
        fFrameWidth = int32_t(frame.right) - frame.left;
        fFrameHeight = int32_t(frame.bottom) - frame.top;
        fDestWidth = destination.right - destination.left;
        fDestHeight = destination.bottom - destination.top;
        NativeDCGetViewportOrigin(dc, &fViewX, &fViewY);
    }
    ~Player() { Finish(); }

    // Must hold before Run: the mapping divides by the frame's width and height.
    bool CanDraw() const { return fFrameWidth > 0 && fFrameHeight > 0 && fDestWidth > 0 && fDestHeight > 0; }
    int16_t Run(Reader& reader, int32_t version, uint32_t start, PictPlayReport* report);

private:
    // --- the mapping onto the destination ---
    int32_t MX(int32_t x) const
    {
        // Floor, not truncation, keeps the rounding uniform across the frame's left edge. With a
        // frame from 0 to 100 shown 50 wide at left 10, x = 25 gives 12.5 and so 22, and x = -1
        // gives -0.5 and so 9; truncation would put -1 on the same pixel as 0.
        return fDestination.left
            + int32_t(std::floor(double(int64_t(x) - fOriginX - fFrame.left) * fDestWidth / fFrameWidth));
    }
    // The vertical twin of MX, with the same rounding.
    int32_t MY(int32_t y) const
    {
        return fDestination.top
            + int32_t(std::floor(double(int64_t(y) - fOriginY - fFrame.top) * fDestHeight / fFrameHeight));
    }
    // Scales a length, so neither origin nor frame offset enters. The result is truncated and can
    // be 0 for a small length; callers that need something visible raise it to 1.
    int32_t SW(int32_t w) const { return int32_t(int64_t(w) * fDestWidth / fFrameWidth); }
    int32_t SH(int32_t h) const { return int32_t(int64_t(h) * fDestHeight / fFrameHeight); }
    // Maps the edges rather than the size, so rectangles that touch in the picture still touch
    // after scaling.
    NativeRegionRect MapRect(const Rect& r) const { return {MX(r.left), MY(r.top), MX(r.right), MY(r.bottom)}; }
    static bool IsEmpty(const NativeRegionRect& r) { return r.right <= r.left || r.bottom <= r.top; }

    // --- clip ---
    void Start();
    void Finish();
    void SetPictureClip(RegionPtr pictureClip);
    // Narrows the clip to the region (logical coordinates) until the guard
    // goes; the clip in force before is selected back.
    class ClipNarrowing {
    public:
        ClipNarrowing(Player& player, NativeRegionRef region);
        ~ClipNarrowing();

    private:
        Player& fPlayer;
        RegionPtr fSaved;
        int32_t fHad = 0;
    };

    // --- painting ---
    void PaintRegion(NativeRegionRef region, const Pattern& pattern, NativeRop2 rop);
    // The caller owns the brush and deletes it. For a mixed pattern the call also sets the DC's
    // text and back colours, which the brush needs when it paints, so nothing should change them
    // before the fill.
    NativeBrushRef MakeBrush(const Pattern& pattern);
    // Draws the shape region in a verb (0 frame, 1 paint, 2 erase, 3 invert, 4 fill).
    void DrawShape(int32_t verb, NativeRegionRef region);
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Takes picture coordinates and returns a region already mapped to the destination.
    RegionPtr LineRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    // A polygon's region in the rows the destination shows, with reach rows
    // more on either side (a frame drawn inside the region needs its pen's
    // height there): a scaled picture's shapes can be far taller.
    RegionPtr PolygonRegion(const std::vector<NativeRegionPoint>& points, NativeRegionFill fill, int64_t reach) const;

    // --- opcodes ---
    bool Do(Reader& r, uint16_t op, int32_t version);
    bool DoShape(Reader& r, uint16_t op);
    bool DoText(Reader& r, uint16_t op);
    bool DoPixPat(Reader& r, Pattern* pattern);
    bool DoBits(Reader& r, uint16_t op);
    bool ReadImage(Reader& r, uint16_t op, PixelImage* image);
    // The caller owns the bitmap. A null result comes with the reader failed, so the walk ends as
    // well.
    NativeBitmapRef DecodeImage(Reader& r, const PixelImage& image, bool packed);
    bool SkipReserved(Reader& r, uint16_t op);
    void DrawText(const uint8_t* chars, int32_t count);

    NativeDCRef fDC;
    NativeRegionRect fDestination;
    Rect fFrame;
    int32_t fFrameWidth = 0, fFrameHeight = 0, fDestWidth = 0, fDestHeight = 0;
    // Added to logical coordinates to get device pixels, for clip regions only.
    int32_t fViewX = 0, fViewY = 0;
    // The sum of the picture's origin moves, subtracted from its coordinates by MX and MY.
    int32_t fOriginX = 0, fOriginY = 0;

    bool fStarted = false;
    RegionPtr fOriginalClip;
    bool fHadClip = false;
    // The outer limit of the picture's own clips, fixed for the whole play.
    RegionPtr fBaseClip;        // device pixels: the destination within the DC's clip
    NativeRop2 fSavedRop = NativeRop2::kCopyPen;
    NativeColor fSavedText = 0, fSavedBack = 0;
    NativeBackMode fSavedBackMode = NativeBackMode::kOpaque;
    uint32_t fSavedAlign = 0;

    // The picture's drawing state.
    int32_t fPenX = 0, fPenY = 0;
    int32_t fPenWidth = 1, fPenHeight = 1;
    // Pattern copy, which PenRop maps to entry 0.
    int16_t fPenMode = 8;
    Pattern fPenPattern = kBlackPattern;
    Pattern fFillPattern = kBlackPattern;
    Pattern fBackPattern = kWhitePattern;
    NativeColor fFore = 0x000000;
    NativeColor fBack = 0xFFFFFF;
    int32_t fOvalWidth = 0, fOvalHeight = 0;
    // The last shapes, in picture coordinates and not yet mapped. The opcodes that repeat a shape
    // carry no rectangle and use these, under whatever origin is in force by then.
    Rect fLastRect = {0, 0, 0, 0}, fLastRRect = {0, 0, 0, 0}, fLastOval = {0, 0, 0, 0}, fLastArc = {0, 0, 0, 0};
    int32_t fLastArcStart = 0, fLastArcAngle = 0;
    std::vector<NativeRegionPoint> fLastPolygon;
    // The region's whole data with its size word in front, the form DecodeQuickDrawRegion is
    // given.
    std::vector<uint8_t> fLastRegion;
    int16_t fFontNumber = 0;
    // Names the picture assigns to font numbers, in order of arrival; for a repeated number
    // DrawText takes the last.
    std::vector<std::pair<int16_t, std::string>> fFontNames;
    uint8_t fFace = 0;
    int16_t fTextSize = 0;
    int16_t fTextMode = 1;
    // Where the last text started, not where it ended: the offset opcodes count from there.
    int32_t fTextX = 0, fTextY = 0;
    NativeFontRef fFont = nullptr;
    // The font the DC held before the first one made here. Finish selects it back.
    NativeFontRef fPreviousFont = nullptr;
    // Set by the font, face, size and font name opcodes. The font is made only at the next text
    // drawn, so several changes in a row cost one font.
    bool fFontDirty = true;
    int32_t fComments = 0;
};

// --- clip ---

void Player::Start()
{
    fStarted = true;
    fOriginalClip.reset(NativeRegionCreateEmpty());
    // Whether the DC had a clip region at all matters to Finish, which selects either the saved
    // region or none.
    fHadClip = fOriginalClip != nullptr && NativeDCGetClipRegion(fDC, fOriginalClip.get()) == 1;
    fBaseClip.reset(NativeRegionCreateRect(fDestination.left + fViewX, fDestination.top + fViewY,
        fDestination.right + fViewX, fDestination.bottom + fViewY));
    // The picture stays within both the destination and the clip the caller had set.
    if (fHadClip && fBaseClip != nullptr)
        NativeRegionCombine(fBaseClip.get(), fBaseClip.get(), fOriginalClip.get(), NativeRegionMode::kAnd);
    if (fBaseClip != nullptr)
        NativeDCSelectClipRegion(fDC, fBaseClip.get());
    fSavedRop = NativeDCGetRop2(fDC);
    fSavedText = NativeDCGetTextColor(fDC);
    fSavedBack = NativeDCGetBackColor(fDC);
    fSavedBackMode = NativeDCGetBackMode(fDC);
    fSavedAlign = NativeDCGetTextAlign(fDC);
}

void Player::Finish()
{
    // Also covers a Player that never ran, whose saved values hold nothing of the DC's.
    if (!fStarted)
        return;
    fStarted = false;
    if (fFont != nullptr) {
        // The font has to leave the DC before it is deleted.
        NativeDCSelectFont(fDC, fPreviousFont);
        NativeFontDelete(fFont);
        fFont = nullptr;
    }
    NativeDCSelectClipRegion(fDC, fHadClip ? fOriginalClip.get() : nullptr);
    NativeDCSetRop2(fDC, fSavedRop);
    NativeDCSetTextColor(fDC, fSavedText);
    NativeDCSetBackColor(fDC, fSavedBack);
    NativeDCSetBackMode(fDC, fSavedBackMode);
    NativeDCSetTextAlign(fDC, fSavedAlign);
}

void Player::SetPictureClip(RegionPtr pictureClip)
{
    // Without a region, or without a base to limit it, the clip in force stays.
    if (pictureClip == nullptr || fBaseClip == nullptr)
        return;
    NativeRegionOffset(pictureClip.get(), fViewX, fViewY);
    // Combined with the base clip and not with the current one: each clip opcode replaces the one
    // before, so a later clip can be wider than an earlier one.
    NativeRegionCombine(pictureClip.get(), pictureClip.get(), fBaseClip.get(), NativeRegionMode::kAnd);
    NativeDCSelectClipRegion(fDC, pictureClip.get());
}

Player::ClipNarrowing::ClipNarrowing(Player& player, NativeRegionRef region) : fPlayer(player)
{
    fSaved.reset(NativeRegionCreateEmpty());
    if (fSaved == nullptr || region == nullptr)
        return;
    fHad = NativeDCGetClipRegion(player.fDC, fSaved.get());
    // A copy is shifted to device pixels, since the caller keeps its region in logical
    // coordinates.
    RegionPtr device(NativeRegionCreateCopy(region));
    if (device == nullptr)
        return;
    NativeRegionOffset(device.get(), player.fViewX, player.fViewY);
    NativeDCCombineClipRegion(player.fDC, device.get(), NativeRegionMode::kAnd);
}

Player::ClipNarrowing::~ClipNarrowing()
{
    if (fSaved != nullptr && fHad >= 0)
        NativeDCSelectClipRegion(fPlayer.fDC, fHad == 1 ? fSaved.get() : nullptr);
}

// --- painting ---

NativeBrushRef Player::MakeBrush(const Pattern& pattern)
{
    if (pattern.hasColour)
        return NativeBrushCreateSolid(pattern.colour);
    // Patterns of one value only become solid brushes, which need no text or back colour in the
    // DC.
    bool allSet = true, allClear = true;
    for (uint8_t row : pattern.rows) {
        allSet = allSet && row == 0xFF;
        allClear = allClear && row == 0;
    }
    if (allSet)
        return NativeBrushCreateSolid(fFore);
    if (allClear)
        return NativeBrushCreateSolid(fBack);
    // The layer paints a pattern's clear bits in the text colour: the rows
    // are inverted so that the picture's set bits take the fore colour.
    uint8_t rows[8];
    // For example, a row of 0xAA goes to the brush as 0x55.
    for (int i = 0; i < 8; ++i)
        rows[i] = uint8_t(~pattern.rows[i]);
    NativeDCSetTextColor(fDC, fFore);
    NativeDCSetBackColor(fDC, fBack);
    return NativeBrushCreatePattern(rows);
}

void Player::PaintRegion(NativeRegionRef region, const Pattern& pattern, NativeRop2 rop)
{
    if (region == nullptr)
        return;
    NativeBrushRef brush = MakeBrush(pattern);
    if (brush == nullptr)
        return;
    NativeDCSetRop2(fDC, rop);
    NativeDCFillRegion(fDC, region, brush);
    // Copy mode is put back at once, so the pen's mode does not leak into the next drawing.
    NativeDCSetRop2(fDC, NativeRop2::kCopyPen);
    NativeBrushDelete(brush);
}

void Player::DrawShape(int32_t verb, NativeRegionRef region)
{
    if (region == nullptr)
        return;
    switch (verb) {
    case 0: {
        // A pen of size 0 draws nothing, but a positive one never scales away: a pen of 1 at a
        // quarter of the size gives 0 and is raised to 1 pixel.
        const int32_t w = fPenWidth > 0 ? std::max(1, SW(fPenWidth)) : 0;
        const int32_t h = fPenHeight > 0 ? std::max(1, SH(fPenHeight)) : 0;
        if (w == 0 || h == 0)
            return;
        NativeBrushRef brush = MakeBrush(fPenPattern);
        if (brush == nullptr)
            return;
        NativeDCSetRop2(fDC, PenRop(fPenMode));
        NativeDCFrameRegion(fDC, region, brush, w, h);
        NativeDCSetRop2(fDC, NativeRop2::kCopyPen);
        NativeBrushDelete(brush);
        return;
    }
    // Frame and paint follow the pen's mode; erase and fill copy whatever that mode is.
    case 1: PaintRegion(region, fPenPattern, PenRop(fPenMode)); return;
    case 2: PaintRegion(region, fBackPattern, NativeRop2::kCopyPen); return;
    case 3: NativeDCInvertRegion(fDC, region); return;
    default: PaintRegion(region, fFillPattern, NativeRop2::kCopyPen); return;
    }
}

RegionPtr Player::LineRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    // The callers have already turned away pens without width or height, so the minimum of 1 only
    // makes up for scaling.
    const int32_t w = std::max(1, SW(fPenWidth));
    const int32_t h = std::max(1, SH(fPenHeight));
    const int32_t ax = MX(x1), ay = MY(y1), bx = MX(x2), by = MY(y2);
    // The pen hangs to the right of and below its position, so a line covers the hull of the pen's
    // rectangle at both ends. Unscaled, a 2 by 3 pen going from (0, 0) to (10, 0) covers x from 0
    // to 12 and y from 0 to 3.
    std::vector<NativeRegionPoint> corners = {{ax, ay}, {ax + w, ay}, {ax + w, ay + h}, {ax, ay + h}, {bx, by},
        {bx + w, by}, {bx + w, by + h}, {bx, by + h}};
    return PolygonRegion(ConvexHull(corners), NativeRegionFill::kWinding, 1);
}

RegionPtr Player::PolygonRegion(const std::vector<NativeRegionPoint>& points, NativeRegionFill fill,
    int64_t reach) const
{
    // The rows are worked out in 64 bits and clamped afterwards, so a destination near the limits
    // of 32 bits does not wrap.
    const int64_t top = int64_t(fDestination.top) - reach;
    const int64_t bottom = int64_t(fDestination.bottom) + reach;
    return RegionPtr(NativeRegionCreatePolygonInRows(points.data(), int32_t(points.size()), fill,
        int32_t(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX)),
        int32_t(std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX))));
}

void Player::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // The pen moves even when nothing is drawn, because the opcodes 0x21 and 0x23 start their line
    // from it.
    fPenX = x2;
    fPenY = y2;
    if (fPenWidth <= 0 || fPenHeight <= 0)
        return;
    RegionPtr region = LineRegion(x1, y1, x2, y2);
    PaintRegion(region.get(), fPenPattern, PenRop(fPenMode));
}

// --- text ---

void Player::DrawText(const uint8_t* chars, int32_t count)
{
    if (count <= 0)
        return;
    if (fFontDirty || fFont == nullptr) {
        NativeFontDescription description;
        // A text size of 0 stands for the default of 12.
        const int32_t size = fTextSize > 0 ? fTextSize : 12;
        // Glyphs past the largest height drawn are drawn at that height:
        // nothing larger fits any destination the program makes.
        description.height = -std::clamp(SH(size), 1, kMaxTextPixels);
        // The face bits 1, 2 and 4 are bold, italic and underline. The other styles have no effect
        // here.
        description.weight = (fFace & 0x01) != 0 ? 700 : 400;
        description.italic = (fFace & 0x02) != 0 ? 1 : 0;
        description.underline = (fFace & 0x04) != 0 ? 1 : 0;
        const char* name = ClassicFontName(fFontNumber);
        unsigned char known[256] = {0};
        // Filled as a Pascal string, with the length in the first byte; a length of 0 leaves the
        // classic name chosen.
        TbGetFontName(fFontNumber, known);
        std::string chosen = name;
        if (known[0] != 0)
            chosen.assign(reinterpret_cast<const char*>(known + 1), known[0]);
        // The search does not stop at the first match, so the picture's latest name for the number
        // wins over its earlier ones and over the toolbox's.
        for (const auto& entry : fFontNames) {
            if (entry.first == fFontNumber)
                chosen = entry.second;
        }
        std::strncpy(description.faceName, chosen.c_str(), kNativeFontFaceNameMax);
        NativeFontRef font = NativeFontCreate(description);
        if (font == nullptr)
            return;
        // The new font is selected before the old one is deleted. Only the first call returns the
        // DC's own font; later ones return a font made here, so fPreviousFont is not touched
        // again.
        NativeFontRef previous = NativeDCSelectFont(fDC, font);
        if (fFont == nullptr)
            fPreviousFont = previous;
        else
            NativeFontDelete(fFont);
        fFont = font;
        fFontDirty = false;
    }
    // Two units for each Mac Roman byte, and two to spare. The conversion tells how many were
    // used.
    std::vector<uint16_t> units(size_t(count) * 2 + 2);
    const int32_t made = NativeCodePageToUtf16(kMacRomanCodePage, chars, count, units.data(), int32_t(units.size()));
    NativeDCSetTextColor(fDC, fFore);
    NativeDCSetBackColor(fDC, fBack);
    // Only copy mode fills the background behind the glyphs; the other text modes leave it as it
    // is.
    NativeDCSetBackMode(fDC, fTextMode == 0 ? NativeBackMode::kOpaque : NativeBackMode::kTransparent);
    // The text position in a picture is on the baseline, not at the top of the glyphs.
    NativeDCSetTextAlign(fDC, kNativeTextAlignBaseline);
    NativeDCTextOut(fDC, MX(fTextX), MY(fTextY), units.data(), made);
}

bool Player::DoText(Reader& r, uint16_t op)
{
    switch (op) {
    // The only text opcode with an absolute position. The others add unsigned bytes, so they move
    // right and down, by at most 255.
    case 0x28: r.ReadPoint(&fTextX, &fTextY); break;
    case 0x29: fTextX += r.U8(); break;
    case 0x2A: fTextY += r.U8(); break;
    default:
        fTextX += r.U8();
        fTextY += r.U8();
        break;
    }
    // The count is a single byte, so one opcode holds at most 255 characters. Drawing waits until
    // all of them are known to be there.
    const uint8_t count = r.U8();
    const uint8_t* chars = r.Take(count);
    if (!r.Ok())
        return false;
    DrawText(chars, count);
    return true;
}

// --- shapes ---

bool Player::DoShape(Reader& r, uint16_t op)
{
    // A shape opcode packs three things: the verb in the low three bits, the repeat flag in bit 3
    // and the family in the high digit. 0x51 paints a new oval; 0x3A erases the last rectangle.
    const int32_t verb = op & 7;
    if (verb > 4) {
        // Reserved verbs carry the data of their family and draw nothing.
        return SkipReserved(r, op);
    }
    const bool same = (op & 8) != 0;
    const int32_t family = op & 0xF0;
    RegionPtr region;
    if (family == 0x30 || family == 0x40 || family == 0x50 || family == 0x60) {
        Rect* last = family == 0x30 ? &fLastRect : family == 0x40 ? &fLastRRect : family == 0x50 ? &fLastOval : &fLastArc;
        if (!same)
            *last = r.ReadRect();
        // The angles follow in the repeating form too; only the rectangle is left out there.
        if (family == 0x60) {
            fLastArcStart = r.S16();
            fLastArcAngle = r.S16();
        }
        if (!r.Ok())
            return false;
        const NativeRegionRect box = MapRect(*last);
        // Nothing to draw is not an error: the opcode's data has been read, so the walk can go on.
        if (IsEmpty(box))
            return true;
        if (family == 0x30) {
            region.reset(NativeRegionCreateRect(box.left, box.top, box.right, box.bottom));
        } else if (family == 0x40) {
            region.reset(NativeRegionCreateRoundRect(box.left, box.top, box.right, box.bottom,
                std::max(0, SW(fOvalWidth)), std::max(0, SH(fOvalHeight))));
        } else {
            region.reset(NativeRegionCreateEllipse(box.left, box.top, box.right, box.bottom));
        }
        if (family == 0x60) {
            int32_t start = fLastArcStart, angle = fLastArcAngle;
            // A negative sweep is turned around: start 90 with angle -30 becomes start 60 with
            // angle 30.
            if (angle < 0) {
                start += angle;
                angle = -angle;
            }
            // A sweep of 360 degrees or more is the whole ellipse and needs no wedge.
            if (angle < 360) {
                // The wedge from the centre: QuickDraw's angles run clockwise
                // from twelve o'clock, relative to the rectangle's shape.
                const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
                // The full width and height serve as radii, twice those of the ellipse. This keeps
                // the wedge's outer chords, one for about every 5 degrees, outside the ellipse, so
                // only its two straight sides cut it.
                const double w = box.right - box.left, h = box.bottom - box.top;
                std::vector<NativeRegionPoint> wedge = {{int32_t(std::lround(cx)), int32_t(std::lround(cy))}};
                const int32_t steps = std::max(1, angle / 5);
                for (int32_t i = 0; i <= steps; ++i) {
                    // Sine for x and minus cosine for y put 0 degrees at the top and 90 at the
                    // right.
                    const double a = (start + double(angle) * i / steps) * M_PI / 180.0;
                    wedge.push_back({int32_t(std::lround(cx + std::sin(a) * w)), int32_t(std::lround(cy - std::cos(a) * h))});
                }
                RegionPtr sector(NativeRegionCreatePolygon(wedge.data(), int32_t(wedge.size()), NativeRegionFill::kWinding));
                if (sector == nullptr || region == nullptr)
                    return true;
                // A framed arc has no straight sides. Framing the combined region would draw them,
                // so the whole ellipse is framed under a clip of the wedge instead.
                if (verb == 0) {
                    ClipNarrowing narrow(*this, sector.get());
                    DrawShape(verb, region.get());
                    return true;
                }
                NativeRegionCombine(region.get(), region.get(), sector.get(), NativeRegionMode::kAnd);
            }
        }
        DrawShape(verb, region.get());
        return true;
    }
    if (family == 0x70) {
        if (!same) {
            const uint16_t size = r.U16();
            // The size counts its own 2 bytes, the 8 of the bounding box and 4 for each point: 22
            // means three points. Checking the whole length here lets the reads below go
            // unchecked.
            if (!r.Ok() || size < 10 || (size - 10) % 4 != 0 || !r.Has(size - 2u))
                return false;
            r.ReadRect();
            fLastPolygon.clear();
            for (int32_t i = 0; i < (size - 10) / 4; ++i) {
                int32_t x = 0, y = 0;
                r.ReadPoint(&x, &y);
                // Kept unmapped, so a repeat after an origin move lands in the new place.
                fLastPolygon.push_back({x, y});
            }
        }
        if (fLastPolygon.size() < 2)
            return true;
        // A frame follows the points as an open line: no segment is added from the last point to
        // the first. The segments are joined and painted once, because an inverting pen mode would
        // undo itself where two of them overlap.
        if (verb == 0) {
            if (fPenWidth <= 0 || fPenHeight <= 0)
                return true;
            // The segments' areas are joined pairwise, so that long outlines
            // cost a logarithmic number of passes rather than one per point.
            std::vector<RegionPtr> parts;
            for (size_t i = 0; i + 1 < fLastPolygon.size(); ++i) {
                RegionPtr segment = LineRegion(fLastPolygon[i].x, fLastPolygon[i].y, fLastPolygon[i + 1].x,
                    fLastPolygon[i + 1].y);
                if (segment != nullptr)
                    parts.push_back(std::move(segment));
            }
            while (parts.size() > 1) {
                std::vector<RegionPtr> joined;
                for (size_t i = 0; i + 1 < parts.size(); i += 2) {
                    NativeRegionCombine(parts[i].get(), parts[i].get(), parts[i + 1].get(), NativeRegionMode::kOr);
                    joined.push_back(std::move(parts[i]));
                }
                // An odd region at the end goes on to the next round unchanged: 5 parts become 3,
                // then 2, then 1.
                if (parts.size() % 2 != 0)
                    joined.push_back(std::move(parts.back()));
                parts = std::move(joined);
            }
            if (!parts.empty())
                PaintRegion(parts.front().get(), fPenPattern, PenRop(fPenMode));
            return true;
        }
        std::vector<NativeRegionPoint> mapped;
        for (const NativeRegionPoint& p : fLastPolygon)
            mapped.push_back({MX(p.x), MY(p.y)});
        // A frame is drawn inside the region: the rows beyond the
        // destination's that the pen's height reaches stay in it.
        region = PolygonRegion(mapped, NativeRegionFill::kAlternate, int64_t(std::max(1, SH(fPenHeight))) + 1);
        DrawShape(verb, region.get());
        return true;
    }
    // Regions.
    if (!same) {
        const uint16_t size = r.U16();
        // 10 bytes, the size word and the bounding box, are the smallest region there is.
        if (!r.Ok() || size < 10 || !r.Has(size - 2u))
            return false;
        const uint8_t* data = r.Take(size - 2u);
        // The size word is put back in front, since the reader has already passed it.
        fLastRegion.assign({uint8_t(size >> 8), uint8_t(size)});
        fLastRegion.insert(fLastRegion.end(), data, data + size - 2);
    }
    std::vector<NativeRegionRect> rects;
    NativeRegionRect bounds;
    // A new region that does not decode ends the play. A repeat is let through and draws nothing,
    // for example when no region came before it.
    if (!DecodeQuickDrawRegion(fLastRegion.data(), uint32_t(fLastRegion.size()), &rects, &bounds))
        return same;
    // Mapping the edges keeps neighbouring rectangles of the region joined after scaling.
    for (NativeRegionRect& rect : rects)
        rect = {MX(rect.left), MY(rect.top), MX(rect.right), MY(rect.bottom)};
    region.reset(NativeRegionCreateFromRects(rects.data(), int32_t(rects.size())));
    DrawShape(verb, region.get());
    return true;
}

// --- patterns ---

bool Player::DoPixPat(Reader& r, Pattern* pattern)
{
    const uint16_t type = r.U16();
    const uint8_t* rows = r.Take(8);
    if (!r.Ok())
        return false;
    std::memcpy(pattern->rows, rows, 8);
    // Cleared first, so a pattern that replaces a coloured one does not keep its colour.
    pattern->hasColour = false;
    // The type for a plain RGB colour: the one-bit rows are stored, but the brush is made from the
    // colour.
    if (type == 2) {
        const uint16_t red = r.U16(), green = r.U16(), blue = r.U16();
        pattern->hasColour = true;
        pattern->colour = RgbColour(red, green, blue);
        return r.Ok();
    }
    // A pixel-map pattern is drawn by its one-bit form; its image is read
    // past with the same checks as any image.
    PixelImage image;
    image.rowBytes = r.U16() & 0x3FFF;
    image.bounds = r.ReadRect();
    image.isPixMap = true;
    r.Skip(2);
    image.packType = r.S16();
    r.Skip(4 + 8);
    image.pixelType = r.S16();
    image.pixelSize = r.S16();
    image.componentCount = r.S16();
    r.Skip(2 + 4 + 4 + 4);
    r.Skip(4 + 2);
    // The field holds the number of entries less one: 255 means 256 entries of 8 bytes each, and
    // -1 means none.
    const int32_t entries = int16_t(r.U16()) + 1;
    if (!r.Ok() || entries < 0 || !r.Skip(uint64_t(entries) * 8))
        return false;
    // Decoded without a colour table and thrown away at once: the call is made to bring the reader
    // past the pixels.
    NativeBitmapRef pixels = DecodeImage(r, image, image.rowBytes >= 8);
    NativeBitmapDelete(pixels);
    return r.Ok();
}

// --- images ---

bool Player::ReadImage(Reader& r, uint16_t op, PixelImage* image)
{
    // Direct pixels carry a 4-byte base address in front and no colour table.
    const bool direct = op == 0x9A || op == 0x9B;
    if (direct)
        r.Skip(4);
    const uint16_t rowBytes = r.U16();
    image->rowBytes = rowBytes & 0x3FFF;
    image->bounds = r.ReadRect();
    image->isPixMap = direct || (rowBytes & 0x8000) != 0;
    if (image->isPixMap) {
        r.Skip(2);
        image->packType = r.S16();
        r.Skip(4 + 8);
        image->pixelType = r.S16();
        image->pixelSize = r.S16();
        image->componentCount = r.S16();
        r.Skip(2 + 4 + 4 + 4);
    }
    if (!r.Ok())
        return false;
    if (image->isPixMap && !direct) {
        r.Skip(4 + 2);
        const int32_t entries = int16_t(r.U16()) + 1;
        // The entries are checked as a whole, so the loop below cannot run out of data half way.
        if (!r.Ok() || entries < 0 || !r.Has(uint64_t(entries) * 8))
            return false;
        image->table.assign(256, 0);
        // Entries the picture leaves out keep these colours, white for 0 and black for the others;
        // the table has 256 of them whatever the depth.
        for (int32_t i = 0; i < 256; ++i)
            image->table[size_t(i)] = i == 0 ? 0xFFFFFF : 0x000000;
        for (int32_t i = 0; i < entries; ++i) {
            const uint16_t value = r.U16();
            const uint16_t red = r.U16(), green = r.U16(), blue = r.U16();
            // Entries are placed at the index they name, or in order when
            // the table's indexes are not given.
            const int32_t index = value < 256 ? value : i;
            if (index < 256)
                image->table[size_t(index)] = RgbColour(red, green, blue);
        }
    } else if (!image->isPixMap) {
        // A bit map has no colours of its own: clear bits take the back colour and set bits the
        // fore colour in force at this opcode.
        image->table = {fBack, fFore};
    }
    image->source = r.ReadRect();
    image->destination = r.ReadRect();
    image->mode = r.S16();
    if (op == 0x91 || op == 0x99 || op == 0x9B) {
        const uint16_t size = r.U16();
        if (!r.Ok() || size < 10 || !r.Has(size - 2u))
            return false;
        // Stepping back two bytes takes in the size word just read, which the region decoder
        // expects. The length was checked above, so Take does not return null here.
        image->mask = r.Take(size - 2u) - 2;
        image->maskSize = size;
    }
    return r.Ok();
}

NativeBitmapRef Player::DecodeImage(Reader& r, const PixelImage& image, bool packed)
{
    const int32_t width = int32_t(image.bounds.right) - image.bounds.left;
    const int32_t rows = int32_t(image.bounds.bottom) - image.bounds.top;
    const int32_t depth = image.pixelSize;
    const bool direct = image.isPixMap && (depth == 16 || depth == 32);
    // The sides are limited before they are multiplied, and the product is formed in 64 bits, so
    // the sizes computed below stay in range.
    if (width <= 0 || rows <= 0 || width > kNativeBitmapMaxSide || rows > kNativeBitmapMaxSide
        || int64_t(width) * rows > kMaxImagePixels) {
        r.Fail();
        return nullptr;
    }
    if (!direct && depth != 1 && depth != 2 && depth != 4 && depth != 8) {
        r.Fail();
        return nullptr;
    }
    // The bytes each row decodes to, and how they are stored.
    int64_t rowData = 0;
    // With planes, a row holds all of its reds, then the greens, then the blues; with words, the
    // packed runs count 16-bit pixels instead of bytes.
    bool planes = false, words = false;
    int32_t components = 3;
    if (!direct) {
        // The bytes the pixels need, rounded up: 10 pixels of 4 bits take 5. The row may be
        // longer, and its padding has to be read as well, hence the full row length after the
        // check.
        rowData = (int64_t(width) * depth + 7) / 8;
        if (rowData > image.rowBytes) {
            r.Fail();
            return nullptr;
        }
        rowData = image.rowBytes;
    } else if (depth == 16) {
        rowData = int64_t(width) * 2;
        words = packed && image.packType != 1 && image.packType != 2;
        if (rowData > image.rowBytes) {
            r.Fail();
            return nullptr;
        }
        if (!packed || image.packType == 1)
            rowData = image.rowBytes;
    } else if (packed && image.packType == 2) {
        // Pack type 2 only drops the pad byte of each pixel; the rows are stored without
        // compression or length fields.
        rowData = int64_t(width) * 3;
        packed = false;
    } else if (packed && image.packType != 1) {
        // A fourth component comes as a plane in front of the colours and is passed over when the
        // pixels are made.
        components = image.componentCount == 4 ? 4 : 3;
        rowData = int64_t(width) * components;
        planes = true;
    } else {
        rowData = int64_t(width) * 4;
        if (rowData > image.rowBytes) {
            r.Fail();
            return nullptr;
        }
        rowData = image.rowBytes;
        packed = false;
    }
    if (packed && image.packType == 1)
        packed = false;
    // The bytes present must hold the rows before anything is made: a
    // packed row takes at least its length field and one two-byte packet
    // for every 128 bytes it unpacks to.
    const int64_t lengthField = image.rowBytes > 250 ? 2 : 1;
    // A row of 200 bytes needs at least 1 + 2 * ((200 + 127) / 128) = 5 bytes when packed; 640
    // bytes in word runs need 2 + 2 * ((640 + 255) / 256) = 8. Unpacked rows need their full
    // length.
    const int64_t minimumRow = packed ? lengthField + 2 * ((rowData + (words ? 255 : 127)) / (words ? 256 : 128)) : rowData;
    if (!r.Has(uint64_t(minimumRow) * uint64_t(rows))) {
        r.Fail();
        return nullptr;
    }
    NativeBitmapRef bitmap = NativeBitmapCreate(width, rows);
    if (bitmap == nullptr) {
        r.Fail();
        return nullptr;
    }
    uint32_t* pixels = NativeBitmapPixels(bitmap);
    std::vector<uint8_t> row(size_t(rowData), 0);
    for (int32_t y = 0; y < rows; ++y) {
        if (packed) {
            // The width of the length field depends on the row bytes the header states, not on the
            // size the row unpacks to.
            const uint32_t length = lengthField == 2 ? r.U16() : r.U8();
            const uint8_t* data = r.Take(length);
            if (!r.Ok()) {
                NativeBitmapDelete(bitmap);
                return nullptr;
            }
            // A row that unpacks short then ends in zeros, not in what the row above left behind.
            std::fill(row.begin(), row.end(), 0);
            if (words) {
                // Runs of 16-bit pixels: a flag byte, then words.
                uint32_t in = 0, out = 0;
                while (in < length && out + 2 <= row.size()) {
                    const int8_t flag = int8_t(data[in++]);
                    // A flag of 0 or more copies that many words plus one: 2 copies three pixels.
                    // A negative flag repeats the next word 1 - flag times: -3 gives four pixels.
                    // -128 does nothing. Both loops also stop at the end of the row or the data.
                    if (flag >= 0) {
                        for (int32_t k = 0; k <= flag && in + 2 <= length && out + 2 <= row.size(); ++k) {
                            row[out++] = data[in++];
                            row[out++] = data[in++];
                        }
                    } else if (flag != -128 && in + 2 <= length) {
                        for (int32_t k = 0; k < 1 - flag && out + 2 <= row.size(); ++k) {
                            row[out++] = data[in];
                            row[out++] = data[in + 1];
                        }
                        in += 2;
                    }
                }
            } else {
                uint32_t consumed = 0;
                // A row that unpacks short or long keeps what fitted.
                (void)TbUnpackBits(data, length, row.data(), uint32_t(row.size()), &consumed);
            }
        } else {
            const uint8_t* data = r.Take(uint64_t(rowData));
            if (!r.Ok()) {
                NativeBitmapDelete(bitmap);
                return nullptr;
            }
            std::memcpy(row.data(), data, row.size());
        }
        // The bitmap's rows are width pixels apart, with no padding between them.
        uint32_t* out = pixels + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            NativeColor colour = 0;
            if (!direct) {
                const int64_t bit = int64_t(x) * depth;
                // The leftmost pixel sits in the highest bits. At depth 2, pixel 5 starts at bit
                // 10: byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3. The depths allowed
                // divide 8, so a pixel does not straddle two bytes.
                const uint32_t value = (row[size_t(bit / 8)] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
                // A value beyond the table becomes black.
                colour = value < image.table.size() ? image.table[value] : 0;
                out[x] = NativeColorToPixel(colour);
                continue;
            }
            if (depth == 16) {
                const uint32_t v = uint32_t(row[size_t(x) * 2]) << 8 | row[size_t(x) * 2 + 1];
                // Five bits for each component; the top bit is not used.
                const uint32_t red = (v >> 10) & 0x1F, green = (v >> 5) & 0x1F, blue = v & 0x1F;
                // Repeating the top three bits at the bottom spreads 0 to 31 over the full 0 to
                // 255: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
                out[x] = 0xFF000000u | ((red << 3 | red >> 2) << 16) | ((green << 3 | green >> 2) << 8)
                    | (blue << 3 | blue >> 2);
            } else if (planes) {
                const size_t skip = components == 4 ? size_t(width) : 0;
                out[x] = 0xFF000000u | uint32_t(row[skip + size_t(x)]) << 16
                    | uint32_t(row[skip + size_t(width) + size_t(x)]) << 8
                    | row[skip + size_t(width) * 2 + size_t(x)];
            } else if (image.packType == 2 && rowData == int64_t(width) * 3) {
                out[x] = 0xFF000000u | uint32_t(row[size_t(x) * 3]) << 16 | uint32_t(row[size_t(x) * 3 + 1]) << 8
                    | row[size_t(x) * 3 + 2];
            } else {
                // The first of the four bytes is padding.
                out[x] = 0xFF000000u | uint32_t(row[size_t(x) * 4 + 1]) << 16 | uint32_t(row[size_t(x) * 4 + 2]) << 8
                    | row[size_t(x) * 4 + 3];
            }
        }
    }
    return bitmap;
}

bool Player::DoBits(Reader& r, uint16_t op)
{
    PixelImage image;
    if (!ReadImage(r, op, &image))
        return false;
    // Opcodes 0x98 to 0x9B allow packing, but rows of fewer than 8 bytes are stored as they are
    // even there.
    const bool packed = (op & 0x08) != 0 && image.rowBytes >= 8;
    NativeBitmapRef bitmap = DecodeImage(r, image, packed);
    if (bitmap == nullptr)
        return false;
    const NativeRegionRect target = MapRect(image.destination);
    // The source rectangle is in the image's own coordinates, while the bitmap starts at 0: bounds
    // from 10 and a source from 15 give 5.
    const int32_t sx = int32_t(image.source.left) - image.bounds.left;
    const int32_t sy = int32_t(image.source.top) - image.bounds.top;
    const int32_t sw = int32_t(image.source.right) - image.source.left;
    const int32_t sh = int32_t(image.source.bottom) - image.source.top;
    NativeDCRef source = NativeDCCreateForBitmap(bitmap);
    // An empty source or target skips the drawing only. The data has been read in full, so the
    // picture goes on.
    if (source != nullptr && !IsEmpty(target) && sw > 0 && sh > 0) {
        RegionPtr mask;
        if (image.mask != nullptr) {
            std::vector<NativeRegionRect> rects;
            NativeRegionRect bounds;
            if (DecodeQuickDrawRegion(image.mask, image.maskSize, &rects, &bounds)) {
                for (NativeRegionRect& rect : rects)
                    rect = {MX(rect.left), MY(rect.top), MX(rect.right), MY(rect.bottom)};
                mask.reset(NativeRegionCreateFromRects(rects.data(), int32_t(rects.size())));
            }
        }
        ClipNarrowing narrow(*this, mask.get());
        const int32_t tw = target.right - target.left, th = target.bottom - target.top;
        if (image.mode == kModeTransparent) {
            // Pixels in the current back colour are left out of the copy.
            NativeDCTransparentBlt(fDC, target.left, target.top, tw, th, source, sx, sy, sw, sh, fBack);
        } else {
            NativeDCSetTextColor(fDC, fFore);
            NativeDCSetBackColor(fDC, fBack);
            NativeDCStretchBlt(fDC, target.left, target.top, tw, th, source, sx, sy, sw, sh, SourceRop(image.mode));
        }
    }
    // The DC refers to the bitmap, so it goes first.
    NativeDCDelete(source);
    NativeBitmapDelete(bitmap);
    return true;
}

// --- the opcode walk ---

bool Player::SkipReserved(Reader& r, uint16_t op)
{
    auto in = [op](uint16_t a, uint16_t b) { return op >= a && op <= b; };
    if (in(0x35, 0x37) || in(0x45, 0x47) || in(0x55, 0x57))
        return r.Skip(8);
    if (in(0x3D, 0x3F) || in(0x4D, 0x4F) || in(0x5D, 0x5F) || in(0x6D, 0x6F) || in(0x7D, 0x7F) || in(0x8D, 0x8F))
        return true;
    // Arc data: 8 bytes of rectangle and two angles of 2 bytes each.
    if (in(0x65, 0x67))
        return r.Skip(12);
    if (in(0x6D, 0x6F))
        return r.Skip(4);
    if (in(0x75, 0x77) || in(0x85, 0x87)) {
        const uint16_t size = r.U16();
        // The size counts its own two bytes, which have already been read.
        return r.Ok() && size >= 2 && r.Skip(size - 2u);
    }
    if (in(0x17, 0x19) || in(0xB0, 0xCF) || in(0x8000, 0x80FF))
        return true;
    if (in(0x24, 0x27) || op == 0x2F || in(0x92, 0x97) || in(0x9C, 0x9F) || in(0xA2, 0xAF)) {
        const uint16_t length = r.U16();
        return r.Ok() && r.Skip(length);
    }
    // The QuickTime opcodes 0x8200 and 0x8201 come here as well, so their images are passed over
    // and not drawn.
    if (in(0xD0, 0xFE) || op >= 0x8100) {
        const uint32_t length = r.U32();
        return r.Ok() && r.Skip(length);
    }
    // The high byte gives the number of data words: 0x0100 has 2 bytes and 0x7FFF has 127 * 2 =
    // 254.
    if (in(0x0100, 0x7FFF))
        return r.Skip(uint64_t(op >> 8) * 2);
    // The length of an unknown opcode's data cannot be told, so the walk has to stop.
    return false;
}

// Each opcode must leave the reader right behind its data, drawn or not, since nothing else marks
// where the next one starts. False ends the play.
bool Player::Do(Reader& r, uint16_t op, int32_t version)
{
    if (op >= 0x30 && op <= 0x8F)
        return DoShape(r, op);
    switch (op) {
    case 0x00: return true;
    case 0x01: {
        const uint16_t size = r.U16();
        if (!r.Ok() || size < 10 || !r.Has(size - 2u))
            return false;
        std::vector<uint8_t> data = {uint8_t(size >> 8), uint8_t(size)};
        const uint8_t* rest = r.Take(size - 2u);
        data.insert(data.end(), rest, rest + size - 2);
        std::vector<NativeRegionRect> rects;
        NativeRegionRect bounds;
        // A clip that does not decode leaves the one in force, and the picture goes on.
        if (DecodeQuickDrawRegion(data.data(), uint32_t(data.size()), &rects, &bounds)) {
            for (NativeRegionRect& rect : rects)
                rect = {MX(rect.left), MY(rect.top), MX(rect.right), MY(rect.bottom)};
            SetPictureClip(RegionPtr(NativeRegionCreateFromRects(rects.data(), int32_t(rects.size()))));
        }
        return true;
    }
    case 0x02: case 0x09: case 0x0A: {
        const uint8_t* rows = r.Take(8);
        if (rows == nullptr)
            return false;
        // A one-bit pattern replaces a coloured one, so the colour flag is cleared below.
        Pattern* p = op == 0x02 ? &fBackPattern : op == 0x09 ? &fPenPattern : &fFillPattern;
        std::memcpy(p->rows, rows, 8);
        p->hasColour = false;
        return true;
    }
    case 0x03: fFontNumber = r.S16(); fFontDirty = true; return r.Ok();
    case 0x04: fFace = r.U8(); fFontDirty = true; return r.Ok();
    case 0x05: fTextMode = r.S16(); return r.Ok();
    case 0x06: return r.Skip(4);
    case 0x07: {
        // The height comes first, as in every point of the picture data: vertical before
        // horizontal.
        fPenHeight = r.S16();
        fPenWidth = r.S16();
        return r.Ok();
    }
    case 0x08: fPenMode = r.S16(); return r.Ok();
    case 0x0B: {
        fOvalHeight = r.S16();
        fOvalWidth = r.S16();
        return r.Ok();
    }
    case 0x0C: {
        // The horizontal move comes first here, unlike in points. The moves add up, and a positive
        // one shifts later drawing left or up.
        const int16_t dh = r.S16(), dv = r.S16();
        fOriginX += dh;
        fOriginY += dv;
        return r.Ok();
    }
    case 0x0D: fTextSize = r.S16(); fFontDirty = true; return r.Ok();
    case 0x0E: fFore = OldColour(r.U32()); return r.Ok();
    case 0x0F: fBack = OldColour(r.U32()); return r.Ok();
    case 0x10: return r.Skip(8);
    // The version number is one byte in version 1 and two in version 2.
    case 0x11: return version == 1 ? r.Skip(1) : r.Skip(2);
    case 0x12: return DoPixPat(r, &fBackPattern);
    case 0x13: return DoPixPat(r, &fPenPattern);
    case 0x14: return DoPixPat(r, &fFillPattern);
    case 0x15: case 0x16: return r.Skip(2);
    case 0x1A: case 0x1B: {
        const uint16_t red = r.U16(), green = r.U16(), blue = r.U16();
        (op == 0x1A ? fFore : fBack) = RgbColour(red, green, blue);
        return r.Ok();
    }
    case 0x1C: case 0x1E: return true;
    case 0x1D: case 0x1F: return r.Skip(6);
    case 0x20: {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        r.ReadPoint(&x1, &y1);
        r.ReadPoint(&x2, &y2);
        if (!r.Ok())
            return false;
        DrawLine(x1, y1, x2, y2);
        return true;
    }
    case 0x21: {
        int32_t x = 0, y = 0;
        r.ReadPoint(&x, &y);
        if (!r.Ok())
            return false;
        DrawLine(fPenX, fPenY, x, y);
        return true;
    }
    case 0x22: {
        int32_t x = 0, y = 0;
        r.ReadPoint(&x, &y);
        // The distances are signed bytes, so 0xFE moves by -2.
        const int8_t dh = int8_t(r.U8()), dv = int8_t(r.U8());
        if (!r.Ok())
            return false;
        DrawLine(x, y, x + dh, y + dv);
        return true;
    }
    case 0x23: {
        const int8_t dh = int8_t(r.U8()), dv = int8_t(r.U8());
        if (!r.Ok())
            return false;
        DrawLine(fPenX, fPenY, fPenX + dh, fPenY + dv);
        return true;
    }
    case 0x28: case 0x29: case 0x2A: case 0x2B: return DoText(r, op);
    case 0x2C: {
        const uint16_t length = r.U16();
        // The length covers the font number (2 bytes), the name's count (1 byte) and the name, so
        // it is at least 3.
        if (!r.Ok() || length < 3 || !r.Has(length))
            return false;
        const int16_t number = r.S16();
        const uint8_t nameLength = r.U8();
        if (nameLength > length - 3)
            return false;
        const uint8_t* name = r.Take(nameLength);
        // Whatever the length covers beyond the name is skipped, so the next opcode is found by
        // the outer length.
        r.Skip(length - 3u - nameLength);
        if (!r.Ok())
            return false;
        fFontNames.emplace_back(number, std::string(reinterpret_cast<const char*>(name), nameLength));
        fFontDirty = true;
        return true;
    }
    case 0x2D: case 0x2E: {
        const uint16_t length = r.U16();
        return r.Ok() && r.Skip(length);
    }
    case 0x90: case 0x91: case 0x98: case 0x99: case 0x9A: case 0x9B: return DoBits(r, op);
    // Comments are counted for the report; their contents are not used.
    case 0xA0: ++fComments; return r.Skip(2);
    case 0xA1: {
        r.Skip(2);
        const uint16_t length = r.U16();
        ++fComments;
        return r.Ok() && r.Skip(length);
    }
    // ReadHeader has already taken the source rectangle out of this data.
    case 0x0C00: return r.Skip(24);
    default: return SkipReserved(r, op);
    }
}

int16_t Player::Run(Reader& r, int32_t version, uint32_t start, PictPlayReport* report)
{
    Start();
    // Damaged until proven otherwise: only reaching the end opcode changes it, so data that simply
    // stops counts as damaged.
    int16_t result = kPictPlayDamaged;
    int32_t opcodes = 0;
    while (true) {
        // Version 2 opcodes are words on even offsets; version 1 opcodes are single bytes and
        // follow each other without padding.
        if (version == 2)
            r.AlignEven(start);
        const uint16_t op = version == 2 ? r.U16() : r.U8();
        if (!r.Ok())
            break;
        // Counts the end opcode too, and the one whose data turns out to be damaged.
        ++opcodes;
        if (op == 0xFF) {
            result = kPictPlayNoErr;
            if (report != nullptr)
                report->reachedEnd = true;
            break;
        }
        // Both are checked, because a handler may return true without having looked at the reader.
        if (!Do(r, op, version) || !r.Ok())
            break;
    }
    // Filled in for a damaged picture as well, where the count shows how far the walk came.
    if (report != nullptr) {
        report->opcodes = opcodes;
        report->comments = fComments;
    }
    Finish();
    return result;
}

// The header: size and frame words (swapped when in the machine's order)
// and the version's opcodes; the version goes to version and the first
// opcode's offset to start.
bool ReadHeader(const uint8_t* bytes, uint32_t size, bool machineOrder, Rect* frame, int32_t* version,
    uint32_t* start)
{
    // The version opcode takes at least two bytes after the header.
    if (bytes == nullptr || size < kPictHeaderSize + 2)
        return false;
    uint8_t header[kPictHeaderSize];
    std::memcpy(header, bytes, kPictHeaderSize);
    // The words are swapped in the local copy, so the caller's bytes stay untouched. Only these
    // header words can be in the machine's order; everything from the version opcode on is read as
    // big-endian.
    if (machineOrder) {
        for (uint32_t i = 0; i < kPictHeaderSize; i += 2) {
            uint16_t word = 0;
            std::memcpy(&word, header + i, 2);
            // Writing the high byte first gives big-endian on a machine of either order.
            header[i] = uint8_t(word >> 8);
            header[i + 1] = uint8_t(word);
        }
    }
    frame->top = int16_t(BigWord(header + 2));
    frame->left = int16_t(BigWord(header + 4));
    frame->bottom = int16_t(BigWord(header + 6));
    frame->right = int16_t(BigWord(header + 8));
    const uint8_t* op = bytes + kPictHeaderSize;
    if (op[0] == 0x11 && op[1] == 0x01) {
        *version = 1;
        *start = kPictHeaderSize + 2;
        return true;
    }
    if (size >= kPictHeaderSize + 4 && BigWord(op) == 0x0011 && BigWord(op + 2) == 0x02FF) {
        *version = 2;
        *start = kPictHeaderSize + 4;
        // An extended header gives the source rectangle the opcodes use.
        if (size >= kPictHeaderSize + 4 + 2 + 24 && BigWord(op + 4) == 0x0C00 && BigWord(op + 6) == 0xFFFE) {
            // The opcode's data starts at op + 6, and its rectangle lies 12 bytes in, after the
            // version, a reserved word and two 4-byte resolutions.
            const uint8_t* source = op + 6 + 12;
            Rect r = {int16_t(BigWord(source)), int16_t(BigWord(source + 2)), int16_t(BigWord(source + 4)),
                int16_t(BigWord(source + 6))};
            // An empty source rectangle is ignored and the header's frame stays.
            if (r.right > r.left && r.bottom > r.top)
                *frame = r;
        }
        return true;
    }
    return false;
}

} // namespace

// Gives the frame PlayPicture maps from, which is the extended header's source rectangle when
// there is a usable one. The frame may have been written even when the answer is false.
bool ReadPictFrame(const uint8_t* bytes, uint32_t size, bool machineOrderHeader, Rect* frame)
{
    int32_t version = 0;
    uint32_t start = 0;
    return ReadHeader(bytes, size, machineOrderHeader, frame, &version, &start);
}

int16_t PlayPicture(const uint8_t* bytes, uint32_t size, bool machineOrderHeader, NativeDCRef dc,
    const NativeRegionRect& destination, PictPlayReport* report)
{
    // Reset before anything can fail, so the caller does not see counts from an earlier picture.
    if (report != nullptr)
        *report = PictPlayReport();
    Rect frame;
    int32_t version = 0;
    uint32_t start = 0;
    if (dc == nullptr || !ReadHeader(bytes, size, machineOrderHeader, &frame, &version, &start))
        return kPictPlayDamaged;
    Player player(dc, destination, frame);
    // An empty frame or destination is a success with nothing drawn, and the opcodes are not read
    // at all.
    if (!player.CanDraw())
        return kPictPlayNoErr;
    Reader reader(bytes, size, start);
    // The 0 makes evenness count from the picture's first byte.
    return player.Run(reader, version, 0, report);
}

int16_t PlayPictHandle(Handle picture, NativeDCRef dc, const NativeRegionRect& destination, PictPlayReport* report)
{
    if (picture == nullptr || *picture == nullptr)
        return kPictPlayDamaged;
    // The lock must last for the whole play: the reader and the image masks point straight into
    // the handle's block, which must not move.
    HandleLockGuard lock(picture);
    // The header words of a picture in a handle are in the machine's order, hence the true.
    return PlayPicture(reinterpret_cast<const uint8_t*>(lock.Data()), TbGetHandleSize(picture), true, dc,
        destination, report);
}
