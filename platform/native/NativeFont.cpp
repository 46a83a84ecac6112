// Fonts over fontconfig and FreeType: a description is resolved to an
// installed scalable font file (faces are opened once and shared; each font
// has its own size object on the shared face), measured by the Windows
// TrueType rules and rendered as 8-bit coverage. Bold and italic that the
// matched file lacks are simulated (outline widened by whole pixels,
// slanted by 12 degrees). A font finds, through fontconfig, the installed
// fonts that draw the characters it lacks (its fallbacks, made at its own
// em size and owned by it), and gives the text layout a HarfBuzz font of
// its face at its size.
#include "platform/native/NativeFont.h"
#include "platform/native/NativeFontInternal.h"
#include "platform/native/NativeTextLayout.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include FT_SIZES_H
#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Upper bound of the em size in pixels: FontOnMatch clamps to 1 through this value, however large
// the asked height is.
constexpr int32_t kMaxPixelSize = 2000;
// A cell height (ascent plus descent), not an em; it stands in for a description whose height is
// 0.
constexpr int32_t kDefaultCellHeight = 16;
// Rendered glyphs a font keeps, by glyph and the pen's phase: its place
// within a pixel to the nearest quarter on each axis (kPhaseUnits 64ths).
constexpr size_t kGlyphCacheLimit = 8192;
// Must be a power of two that divides 64, because the phase is taken with a bit mask. More than 4
// would also outgrow the two bits each axis has in the glyph cache key.
constexpr int64_t kPhases = 4;
constexpr int64_t kPhaseUnits = 64 / kPhases;
// Characters no installed font draws, remembered per font up to this many.
constexpr size_t kMissingCacheLimit = 4096;
// The characters whose glyphs and advances a font keeps in tables.
constexpr uint32_t kLatinTable = 256;
// Marks a table slot not looked up yet. Zero cannot do this, as it is a real answer: the missing
// glyph.
constexpr uint32_t kUnknownGlyph = 0xFFFFFFFFu;
// tan(12 degrees) in 16.16: the slant of simulated italics.
constexpr FT_Fixed kItalicShear = 0x366A;

// One rendering for one phase. left and top are relative to the pen's whole pixel, so an entry
// serves every position with the same phase; the coverage rows are packed, width bytes each.
struct CachedGlyph {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    std::vector<uint8_t> coverage;
};

} // namespace

struct NativeFont {
    // Starts at 1 for the creator. Not counted while stock is set.
    int32_t refs = 1;
    // Set on stock fonts and on fallbacks: retain and release ignore such a font, since its
    // lifetime belongs to the program or to its primary font.
    bool stock = false;
    NativeFontDescription description;
    // Borrowed from gFaces and shared with other fonts on the same file, so it is not closed with
    // the font.
    FT_Face face = nullptr;
    // Owned, and must be made the face's active size before loading a glyph or asking an advance,
    // because other fonts on the face activate theirs.
    FT_Size size = nullptr;
    // Null unless glyphs are looked up through the face's Microsoft symbol map instead of Unicode.
    FT_CharMap symbolMap = nullptr;
    std::string family;
    std::string path;
    int32_t pixelSize = 0;
    // Whole pixels by which simulated bold widens both the outline and the advance; 0 when nothing
    // is simulated.
    int32_t emboldenPixels = 0;
    bool shear = false;
    // Besides turning the outline, this switches off the glyph cache and hinting.
    bool rotated = false;
    FT_Matrix rotation = {0x10000, 0, 0, 0x10000};
    NativeTextMetrics metrics = {};
    // Offsets count downwards from the baseline: the underline's is at least 1, while a strike
    // line above the baseline has a negative one.
    int32_t underlineOffset = 0;
    int32_t underlineThickness = 1;
    int32_t strikeOffset = 0;
    int32_t strikeThickness = 1;
    // Advances of code points from kLatinTable up; the ones below are in latinAdvances.
    std::unordered_map<uint32_t, int32_t> advances;
    // Rendered glyphs by glyph index and the pen's phase.
    std::unordered_map<uint64_t, CachedGlyph> glyphs;
    int32_t faceIndex = 0;
    // Made by the first NativeFontShaper call and destroyed in FreeFont.
    hb_font_t* shaper = nullptr;
    // Fallback fonts by file (owned), and the characters known to be in
    // no installed font.
    std::vector<NativeFont*> fallbacks;
    std::unordered_set<uint32_t> missing;
    uint32_t latinGlyphs[kLatinTable];
    // A negative entry means not measured yet, since 0 is a possible width.
    int32_t latinAdvances[kLatinTable];

    NativeFont()
    {
        std::fill(std::begin(latinGlyphs), std::end(latinGlyphs), kUnknownGlyph);
        std::fill(std::begin(latinAdvances), std::end(latinAdvances), -1);
    }
};

namespace {

FT_Library gLibrary = nullptr;
// Keeps a failed start of FreeType from being tried again at each call.
bool gLibraryFailed = false;
bool gFontconfigReady = false;
// Faces by file and index, opened once for the program's life.
std::map<std::pair<std::string, int32_t>, FT_Face> gFaces;
// The coverage answered by the last rendering.
std::vector<uint8_t> gRenderBuffer;

FT_Library Library()
{
    if (gLibrary == nullptr && !gLibraryFailed) {
        if (FT_Init_FreeType(&gLibrary) != 0) {
            gLibrary = nullptr;
            gLibraryFailed = true;
        }
    }
    return gLibrary;
}

// A failed start is tried again at the next call, unlike FreeType's. Once it succeeds the flag
// stays set, so the exit handler is registered a single time.
bool FontconfigReady()
{
    if (!gFontconfigReady) {
        gFontconfigReady = FcInit() == FcTrue;
        // Fontconfig keeps its configuration until told otherwise; giving
        // it back at exit keeps leak checks meaningful.
        if (gFontconfigReady)
            std::atexit(FcFini);
    }
    return gFontconfigReady;
}

// The returned face stays owned by gFaces. Failures are not stored, so a file that could not be
// opened is tried again next time.
FT_Face OpenFace(const std::string& path, int32_t index)
{
    auto key = std::make_pair(path, index);
    auto found = gFaces.find(key);
    if (found != gFaces.end())
        return found->second;
    FT_Library library = Library();
    if (library == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &face) != 0)
        return nullptr;
    // Fonts are sized by em and drawn from outlines, so bitmap-only faces are refused, and closed
    // here because they never reach gFaces.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    gFaces[key] = face;
    return face;
}

struct Match {
    std::string path;
    int32_t index = 0;
    std::string family;
    // Weight and slant are on fontconfig's scale. These defaults stand when the matched pattern
    // does not state its own.
    int32_t weight = FC_WEIGHT_REGULAR;
    int32_t slant = FC_SLANT_ROMAN;
};

// The families are added in order of preference, but fontconfig answers with its nearest font,
// which may be none of them or lack the style. The weight and slant really found are therefore
// handed back, and FontOnMatch compares them with the wish to decide what to simulate. Only a
// match without a file name counts as failure.
bool AskFontconfig(const std::vector<std::string>& families, int32_t weight, bool italic, Match* out)
{
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    for (const std::string& family : families)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Turns the 1 to 1000 weight into fontconfig's own scale, where for example 400 becomes 80 and
    // 700 becomes 200.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects a pattern that has been through the configuration's substitutions and
    // then the defaults, in this order.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    bool ok = false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        // The strings belong to the match pattern, so they are copied before it is destroyed
        // below.
        out->path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            out->index = index;
        FcChar8* family = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
            out->family = reinterpret_cast<const char*>(family);
        int value = 0;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &value) == FcResultMatch)
            out->weight = value;
        if (FcPatternGetInteger(match, FC_SLANT, 0, &value) == FcResultMatch)
            out->slant = value;
        ok = true;
    }
    FcPatternDestroy(match);
    return ok;
}

// Fontconfig's answers by what was asked (none: no match). Its
// configuration stays as FcInit read it, and drawing a form asks for the
// same few fonts again and again.
std::map<std::tuple<std::vector<std::string>, int32_t, bool>, std::optional<Match>> gMatches;

// A miss is stored as well, as an empty optional, so an unmatched request is not sent to
// fontconfig again. When fontconfig itself is not ready nothing is stored, and a later call can
// still succeed.
bool MatchFamilies(const std::vector<std::string>& families, int32_t weight, bool italic, Match* out)
{
    if (!FontconfigReady())
        return false;
    auto key = std::make_tuple(families, weight, italic);
    auto found = gMatches.find(key);
    if (found == gMatches.end()) {
        Match match;
        std::optional<Match> answer;
        if (AskFontconfig(families, weight, italic, &match))
            answer = std::move(match);
        found = gMatches.emplace(std::move(key), std::move(answer)).first;
    }
    if (!found->second)
        return false;
    *out = *found->second;
    return true;
}

// A position in 64ths of a pixel to the nearest phase, counted in phases
// from the origin (rounding down below it as above it).
int64_t NearestPhase(int64_t position64)
{
    // Adding half a phase makes the division round to the nearest. C++ division truncates towards
    // zero, so a negative remainder takes one off: 20 gives 28 / 16 = 1, and -20 gives -12 / 16 =
    // 0, corrected to -1.
    const int64_t shifted = position64 + kPhaseUnits / 2;
    return shifted / kPhaseUnits - (shifted % kPhaseUnits < 0 ? 1 : 0);
}

// Halves go up for both signs: 2.5 becomes 3 and -2.5 becomes -2.
int32_t RoundScaled(double units, double scale)
{
    return int32_t(std::floor(units * scale + 0.5));
}

// The active size is a state of the shared face, and whichever font worked last may have left its
// own there. Without this call, advances and glyphs could come out at another font's size.
bool ActivateSize(NativeFont* font)
{
    return font != nullptr && font->face != nullptr && font->size != nullptr
        && FT_Activate_Size(font->size) == 0;
}

// The glyph of a code point (0, the missing glyph, when the font lacks it).
FT_UInt LookUpGlyph(NativeFont* font, uint32_t codePoint)
{
    FT_Face face = font->face;
    // Symbol fonts usually keep their characters at 0xF000 to 0xF0FF, so 'A' (0x41) is tried at
    // 0xF041 first and at 0x41 only if that is empty.
    if (font->symbolMap != nullptr) {
        // The selected charmap is also a state of the shared face, so it is set at each lookup and
        // not once per font.
        FT_Set_Charmap(face, font->symbolMap);
        FT_UInt index = 0;
        if (codePoint < 0x100)
            index = FT_Get_Char_Index(face, 0xF000 | codePoint);
        if (index == 0)
            index = FT_Get_Char_Index(face, codePoint);
        return index;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    return FT_Get_Char_Index(face, codePoint);
}

// Glyphs and advances of the first 256 characters are kept in tables:
// every text call asks for them.
FT_UInt GlyphIndex(NativeFont* font, uint32_t codePoint)
{
    if (codePoint >= kLatinTable)
        return LookUpGlyph(font, codePoint);
    // A missing glyph is stored as 0, which differs from kUnknownGlyph, so characters the font
    // lacks are looked up only once too.
    if (font->latinGlyphs[codePoint] == kUnknownGlyph)
        font->latinGlyphs[codePoint] = LookUpGlyph(font, codePoint);
    return font->latinGlyphs[codePoint];
}

// Width in whole pixels, simulated bold included and slant or rotation ignored. A character the
// font lacks gets the advance of glyph 0. If FreeType fails the width is 0, and that is remembered
// like any other.
int32_t AdvanceOf(NativeFont* font, uint32_t codePoint)
{
    if (codePoint < kLatinTable && font->latinAdvances[codePoint] >= 0)
        return font->latinAdvances[codePoint];
    auto found = font->advances.find(codePoint);
    if (found != font->advances.end())
        return found->second;
    int32_t width = 0;
    if (ActivateSize(font)) {
        FT_Fixed advance = 0;
        // The unhinted advance arrives in 16.16 pixels and is rounded to the nearest: 7.5 is
        // 0x78000, plus 0x8000 gives 0x80000, which shifts down to 8.
        if (FT_Get_Advance(font->face, GlyphIndex(font, codePoint), FT_LOAD_NO_HINTING, &advance) == 0)
            width = int32_t((advance + 0x8000) >> 16) + font->emboldenPixels;
    }
    if (codePoint < kLatinTable)
        font->latinAdvances[codePoint] = width;
    else
        font->advances.emplace(codePoint, width);
    return width;
}

// Scales the face's font units by pixelSize / units per em. It reads the pixel size, the
// emboldening, the symbol map and the description, and may measure 'x' with the active size, so
// FontOnMatch calls it after setting all of these.
void ComputeMetrics(NativeFont* font)
{
    FT_Face face = font->face;
    const double upem = face->units_per_EM > 0 ? double(face->units_per_EM) : 1000.0;
    const double scale = double(font->pixelSize) / upem;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    double ascentUnits = face->ascender;
    double descentUnits = -double(face->descender);
    // FreeType marks an absent OS/2 table with version 0xFFFF. The Windows ascent and descent
    // replace the face's own only as a pair, and only if their sum is positive.
    if (os2 != nullptr && os2->version != 0xFFFF && (os2->usWinAscent + os2->usWinDescent) > 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
    }
    NativeTextMetrics& m = font->metrics;
    // Ascent and descent are rounded separately and then added. With 2048 units per em, 1854 up
    // and 434 down at 16 pixels give 14 and 3, so the height is 17 and the internal leading 1.
    m.ascent = RoundScaled(ascentUnits, scale);
    m.descent = RoundScaled(descentUnits, scale);
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - font->pixelSize);
    m.externalLeading = 0;
    if (hhea != nullptr) {
        // The part of the hhea line gap that the Windows cell does not already use up; the hhea
        // descender is negative, hence the subtraction. A gap of 67 units with equal cells at 16 /
        // 2048 is 0.52 pixels, rounded to 1. A negative remainder becomes 0.
        const double gap = double(hhea->Line_Gap)
            - ((ascentUnits + descentUnits) - (double(hhea->Ascender) - double(hhea->Descender)));
        m.externalLeading = std::max(0, RoundScaled(gap, scale));
    }
    if (os2 != nullptr && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
        m.aveCharWidth = RoundScaled(os2->xAvgCharWidth, scale) + font->emboldenPixels;
    else
        m.aveCharWidth = AdvanceOf(font, 'x');
    m.maxCharWidth = RoundScaled(face->max_advance_width, scale) + font->emboldenPixels;
    m.weight = font->description.weight > 0 ? font->description.weight : kNativeFontWeightNormal;
    m.overhang = 0;
    m.italic = font->description.italic != 0 ? 1 : 0;
    m.underlined = font->description.underline != 0 ? 1 : 0;
    m.struckOut = font->description.strikeOut != 0 ? 1 : 0;
    // As in the Windows TEXTMETRIC, the fixed pitch bit has the inverted sense: it is set for
    // fonts of variable pitch.
    uint8_t pitch = kNativeTmpfVector;
    if (!FT_IS_FIXED_WIDTH(face))
        pitch |= kNativeTmpfFixedPitch;
    if (FT_IS_SFNT(face))
        pitch |= kNativeTmpfTrueType;
    if (FT_IS_FIXED_WIDTH(face))
        pitch |= kNativeFamilyModern;
    m.pitchAndFamily = pitch;
    // A font read through its symbol map reports the symbol character set whatever was asked; the
    // default set is reported as ANSI.
    m.charSet = font->symbolMap != nullptr ? kNativeCharSetSymbol : font->description.charSet;
    if (m.charSet == kNativeCharSetDefault)
        m.charSet = kNativeCharSetAnsi;
    m.defaultChar = 0x1F;
    m.breakChar = 0x20;

    const int32_t thickness = std::max(1, RoundScaled(face->underline_thickness, scale));
    font->underlineThickness = thickness;
    // FreeType gives the centre of the line, negative below the baseline. The sign is turned, half
    // the thickness is taken off to reach the top edge, and a face that states 0 gets a tenth of
    // the em.
    double position = face->underline_position != 0 ? -double(face->underline_position) : upem / 10.0;
    font->underlineOffset = std::max(1, RoundScaled(position, scale) - thickness / 2);
    if (os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        font->strikeThickness = std::max(1, RoundScaled(os2->yStrikeoutSize, scale));
        font->strikeOffset = -RoundScaled(os2->yStrikeoutPosition, scale);
    } else {
        font->strikeThickness = thickness;
        // Without strikeout data the line goes three tenths of the em above the baseline: 16
        // pixels give 48 / 10 = 4, so the offset is -4.
        font->strikeOffset = -std::max(1, int32_t(font->pixelSize * 3 / 10));
    }
}

// A font on the matched file. pixelSize 0 sizes the em by the
// description's height; a fallback takes its primary's em size.
NativeFontRef FontOnMatch(const NativeFontDescription& description, const Match& match, FT_Face face,
    int32_t pixelSize)
{
    // A weight of 0 or less means unspecified and becomes normal; the rest is held within 1 to
    // 1000.
    const int32_t weight = description.weight > 0 ? std::clamp(description.weight, 1, 1000)
                                                  : kNativeFontWeightNormal;
    const bool italic = description.italic != 0;
    std::unique_ptr<NativeFont> font(new (std::nothrow) NativeFont());
    if (font == nullptr)
        return nullptr;
    font->description = description;
    font->face = face;
    font->family = match.family;
    font->path = match.path;
    font->faceIndex = match.index;
    if (FT_New_Size(face, &font->size) != 0)
        return nullptr;
    // The symbol map is chosen when the description asks for the symbol character set or when the
    // face has no Unicode map. A face with both is otherwise read through Unicode.
    for (int32_t i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) {
            bool hasUnicode = false;
            for (int32_t j = 0; j < face->num_charmaps; ++j)
                hasUnicode = hasUnicode || face->charmaps[j]->encoding == FT_ENCODING_UNICODE;
            if (description.charSet == kNativeCharSetSymbol || !hasUnicode)
                font->symbolMap = face->charmaps[i];
        }
    }

    // The em height: a negative height is the em itself, a positive one
    // the cell (ascent + descent of the Windows metrics).
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Uses the same ascent and descent as ComputeMetrics, so that a font asked for by cell height
    // reports a height close to it.
    double cellUnits = double(face->ascender) - double(face->descender);
    if (os2 != nullptr && os2->version != 0xFFFF && (os2->usWinAscent + os2->usWinDescent) > 0)
        cellUnits = double(os2->usWinAscent) + double(os2->usWinDescent);
    if (cellUnits <= 0)
        cellUnits = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    const double upem = face->units_per_EM > 0 ? double(face->units_per_EM) : 1000.0;
    // With 2048 units per em and a cell of 2288, a height of 16 gives an em of 16 * 2048 / 2288 =
    // 14.3, rounded to 14. A height of -11 gives 11 directly.
    double em = 0;
    if (pixelSize > 0)
        em = pixelSize;
    else if (description.height < 0)
        em = -double(description.height);
    else
        em = double(description.height > 0 ? description.height : kDefaultCellHeight) * upem / cellUnits;
    font->pixelSize = std::clamp(int32_t(std::floor(em + 0.5)), 1, kMaxPixelSize);
    // FT_Set_Pixel_Sizes changes the face's active size. Without activating the new one first, it
    // would resize another font sharing the face.
    FT_Activate_Size(font->size);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(font->pixelSize)) != 0) {
        // NativeFont has no destructor that releases the size, so it is given back by hand before
        // the unique_ptr deletes the font.
        FT_Done_Size(font->size);
        return nullptr;
    }

    // The asked weight is on the 1 to 1000 scale and the matched one on fontconfig's, hence the
    // two different bounds. The widening grows with the size: (16 + 12) / 24 = 1 pixel, (36 + 12)
    // / 24 = 2.
    if (weight >= 600 && match.weight < FC_WEIGHT_DEMIBOLD)
        font->emboldenPixels = std::max(1, (font->pixelSize + 12) / 24);
    // A file that is already italic or oblique is not slanted a second time.
    font->shear = italic && match.slant == FC_SLANT_ROMAN;
    // The escapement is in tenths of a degree. A full turn such as 3600 leaves 0 and keeps the
    // font on the cached, unrotated path; a negative angle keeps its sign.
    const int32_t tenths = description.escapement % 3600;
    if (tenths != 0) {
        const double radians = double(tenths) / 10.0 * M_PI / 180.0;
        const double c = std::cos(radians);
        const double s = std::sin(radians);
        font->rotated = true;
        // 16.16 matrix for a counter-clockwise turn in FreeType's upward y axis: 900 tenths give
        // xx = 0, xy = -0x10000, yx = 0x10000, yy = 0, which sends a point on the baseline
        // straight up.
        font->rotation.xx = FT_Fixed(std::lround(c * 65536.0));
        font->rotation.xy = FT_Fixed(std::lround(-s * 65536.0));
        font->rotation.yx = FT_Fixed(std::lround(s * 65536.0));
        font->rotation.yy = FT_Fixed(std::lround(c * 65536.0));
    }
    ComputeMetrics(font.get());
    return font.release();
}

// A face name with a mapping uses the mapped families alone. Other names are asked for first,
// followed by common sans-serif families. Returns null only when neither the match nor the second
// attempt opens as a scalable face.
NativeFontRef CreateFont(const NativeFontDescription& source)
{
    NativeFontDescription description = source;
    // Forces a terminator, because the name is read as a C string from here on.
    description.faceName[kNativeFontFaceNameMax] = 0;
    const int32_t weight = description.weight > 0 ? std::clamp(description.weight, 1, 1000)
                                                  : kNativeFontWeightNormal;
    const bool italic = description.italic != 0;

    std::vector<std::string> families;
    if (const char* const* mapped = NativeFontMapFaceName(description.faceName)) {
        for (; *mapped != nullptr; ++mapped)
            families.emplace_back(*mapped);
    } else {
        if (description.faceName[0] != 0)
            families.emplace_back(description.faceName);
        families.emplace_back("DejaVu Sans");
        families.emplace_back("Liberation Sans");
        families.emplace_back("sans-serif");
    }
    Match match;
    FT_Face face = nullptr;
    if (MatchFamilies(families, weight, italic, &match))
        face = OpenFace(match.path, match.index);
    if (face == nullptr) {
        // The match was no scalable font: the installed sans-serif families.
        match = Match();
        if (MatchFamilies({"DejaVu Sans", "Liberation Sans"}, weight, italic, &match))
            face = OpenFace(match.path, match.index);
    }
    if (face == nullptr)
        return nullptr;
    return FontOnMatch(description, match, face, 0);
}

// Frees the font whatever its reference count or stock flag says, fallbacks first. Pointers to its
// shaper, names or cached coverage end here, while the face stays open in gFaces for other fonts.
void FreeFont(NativeFont* font)
{
    for (NativeFont* fallback : font->fallbacks)
        FreeFont(fallback);
    if (font->shaper != nullptr)
        hb_font_destroy(font->shaper);
    if (font->size != nullptr)
        FT_Done_Size(font->size);
    delete font;
}

// The installed font, other than the font's own file, that has the
// character, best first by fontconfig's order for the font's family,
// weight and slant; false when none has it.
bool MatchFallback(NativeFont* font, uint32_t codePoint, Match* out)
{
    if (!FontconfigReady())
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    // Either allocation may have failed alone, so the one that succeeded is released.
    if (pattern == nullptr || wanted == nullptr) {
        if (pattern != nullptr)
            FcPatternDestroy(pattern);
        if (wanted != nullptr)
            FcCharSetDestroy(wanted);
        return false;
    }
    FcCharSetAddChar(wanted, codePoint);
    // Asks by the family really matched, not by the face name of the description, so the order
    // suits the font that is drawn. The generic family follows as a second choice.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font->family.c_str()));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    const int32_t weight = font->description.weight > 0 ? std::clamp(font->description.weight, 1, 1000)
                                                        : kNativeFontWeightNormal;
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, font->description.italic != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Sorting without trimming keeps fonts whose characters are all covered by earlier ones. The
    // order only expresses preference, so the loop still has to check each candidate for the
    // character.
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(wanted);
    if (sorted == nullptr)
        return false;
    bool found = false;
    for (int i = 0; i < sorted->nfont && !found; ++i) {
        FcPattern* candidate = sorted->fonts[i];
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &charset) != FcResultMatch || charset == nullptr
            || !FcCharSetHasChar(charset, codePoint))
            continue;
        FcBool scalable = FcFalse;
        // Only a candidate that states it is not scalable is skipped here; OpenFace checks the
        // opened face itself.
        if (FcPatternGetBool(candidate, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable)
            continue;
        FcChar8* file = nullptr;
        if (FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
            continue;
        Match match;
        match.path = reinterpret_cast<const char*>(file);
        int value = 0;
        if (FcPatternGetInteger(candidate, FC_INDEX, 0, &value) == FcResultMatch)
            match.index = value;
        // Path and index are compared together, so another face in the same collection file can
        // still be chosen.
        if (match.path == font->path && match.index == font->faceIndex)
            continue;
        FcChar8* family = nullptr;
        if (FcPatternGetString(candidate, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
            match.family = reinterpret_cast<const char*>(family);
        if (FcPatternGetInteger(candidate, FC_WEIGHT, 0, &value) == FcResultMatch)
            match.weight = value;
        if (FcPatternGetInteger(candidate, FC_SLANT, 0, &value) == FcResultMatch)
            match.slant = value;
        *out = match;
        found = true;
    }
    FcFontSetDestroy(sorted);
    return found;
}

// tried is kept apart from the pointer so that a stock font that could not be made is not
// attempted at every request.
struct StockFonts {
    NativeFont* fonts[3] = {};
    bool tried[3] = {};
};
StockFonts gStock;

} // namespace

NativeFontRef NativeFontCreate(const NativeFontDescription& description)
{
    return CreateFont(description);
}

void NativeFontRetain(NativeFontRef font)
{
    if (font != nullptr && !font->stock)
        ++font->refs;
}

// Frees the font when the last reference goes. Null, stock fonts and fallbacks are left alone, so
// an extra release of those does no harm.
void NativeFontRelease(NativeFontRef font)
{
    if (font == nullptr || font->stock)
        return;
    if (--font->refs > 0)
        return;
    FreeFont(font);
}

// Gives up one reference like a release; a font that others have retained lives on.
void NativeFontDelete(NativeFontRef font)
{
    NativeFontRelease(font);
}

// Each stock font is made at its first request and then kept, so the same pointer comes back each
// time and the caller has nothing to release. The kind's value is the array index and must stay
// within 0 to 2.
NativeFontRef NativeStockFont(NativeStockFontKind kind)
{
    const int32_t index = int32_t(kind);
    if (index < 0 || index > 2)
        return nullptr;
    if (!gStock.tried[index]) {
        gStock.tried[index] = true;
        NativeFontDescription description;
        switch (kind) {
        case NativeStockFontKind::kSystem:
            description.height = kDefaultCellHeight;
            description.weight = kNativeFontWeightBold;
            std::strcpy(description.faceName, "System");
            break;
        case NativeStockFontKind::kDefaultGui:
            // Negative, so this is an em of 11 pixels, unlike the two cell heights of the other
            // kinds.
            description.height = -11;
            std::strcpy(description.faceName, "MS Shell Dlg");
            break;
        case NativeStockFontKind::kAnsiFixed:
            description.height = kDefaultCellHeight;
            std::strcpy(description.faceName, "Courier");
            break;
        }
        NativeFont* font = CreateFont(description);
        if (font != nullptr)
            font->stock = true;
        gStock.fonts[index] = font;
    }
    return gStock.fonts[index];
}

bool NativeFontIsStock(NativeFontRef font)
{
    return font != nullptr && font->stock;
}

bool NativeFontGetDescription(NativeFontRef font, NativeFontDescription* out)
{
    if (font == nullptr || out == nullptr)
        return false;
    *out = font->description;
    return true;
}

bool NativeFontGetMetrics(NativeFontRef font, NativeTextMetrics* out)
{
    if (font == nullptr || out == nullptr)
        return false;
    *out = font->metrics;
    return true;
}

// The family of the file that was matched, which can differ from the face name asked for. The
// pointer is good for as long as the font lives.
const char* NativeFontFamilyName(NativeFontRef font)
{
    return font != nullptr ? font->family.c_str() : "";
}

const char* NativeFontFilePath(NativeFontRef font)
{
    return font != nullptr ? font->path.c_str() : "";
}

int32_t NativeFontPixelSize(NativeFontRef font)
{
    return font != nullptr ? font->pixelSize : 0;
}

// Looks only in the font itself; its fallbacks are not asked.
bool NativeFontHasGlyph(NativeFontRef font, uint32_t codePoint)
{
    return font != nullptr && GlyphIndex(font, codePoint) != 0;
}

// Writes one width per UTF-16 unit. A surrogate pair puts its whole width on the first unit and 0
// on the second, so sums over units stay right. An unpaired surrogate is measured as a code point
// of its own. A count of 0 succeeds even with null pointers.
bool NativeFontUnitWidths(NativeFontRef font, const uint16_t* text, int32_t count, int32_t* widths)
{
    if (font == nullptr || count < 0 || (count > 0 && (text == nullptr || widths == nullptr)))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const uint32_t codePoint = 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            widths[i] = AdvanceOf(font, codePoint);
            widths[i + 1] = 0;
            ++i;
            continue;
        }
        widths[i] = AdvanceOf(font, unit);
    }
    return true;
}

int64_t NativeFontTextWidth(NativeFontRef font, const uint16_t* text, int32_t count)
{
    if (font == nullptr || text == nullptr || count <= 0)
        return 0;
    // Text that is not simple is measured by the layout, as its width is not just the sum of
    // single advances; a layout that cannot be built measures 0.
    if (!NativeTextIsSimple(font, text, count)) {
        NativeTextLayout layout;
        return layout.Build(font, text, count) ? layout.Width() : 0;
    }
    int64_t sum = 0;
    int32_t widths[64];
    for (int32_t start = 0; start < count;) {
        // Working in pieces of 64 needs no allocation for text of any length. If unit 63 of a
        // piece opens a pair, the piece shrinks to 63 and the next one starts with the whole pair.
        int32_t n = std::min<int32_t>(64, count - start);
        // Keep a surrogate pair within one chunk.
        if (n < count - start && n > 1 && text[start + n - 1] >= 0xD800 && text[start + n - 1] < 0xDC00)
            --n;
        NativeFontUnitWidths(font, text + start, n, widths);
        for (int32_t i = 0; i < n; ++i)
            sum += widths[i];
        start += n;
    }
    return sum;
}

bool NativeFontRenderGlyph(NativeFontRef font, uint32_t codePoint, int64_t penX64, int64_t penY64,
    NativeGlyphCoverage* out)
{
    if (font == nullptr || out == nullptr)
        return false;
    // A character the font lacks is drawn as glyph 0; choosing a fallback is left to the caller.
    return NativeFontRenderGlyphIndex(font, GlyphIndex(font, codePoint), penX64, penY64, out);
}

bool NativeFontRenderGlyphIndex(NativeFontRef font, uint32_t index, int64_t penX64, int64_t penY64,
    NativeGlyphCoverage* out)
{
    if (font == nullptr || out == nullptr || !ActivateSize(font))
        return false;
    // The pen goes to the nearest quarter of a pixel on each axis: shaped
    // runs place their glyphs at any fraction, and a glyph is rendered once
    // for each of the 16 phases and kept, so that text of any offsets finds
    // its glyphs rendered before (a quarter pixel is finer than the eye
    // tells apart at text sizes). Turned glyphs are rendered each time,
    // where the pen stands to the 64th.
    const bool cacheable = !font->rotated;
    // Size of one step in 64ths: 16 for cached glyphs, 1 for turned ones, so the same arithmetic
    // below serves both.
    const int64_t unit = cacheable ? kPhaseUnits : 1;
    const int64_t stepsX = cacheable ? NearestPhase(penX64) : penX64;
    const int64_t stepsY = cacheable ? NearestPhase(penY64) : penY64;
    // The mask yields a phase of 0 or more even left of the origin. A pen at -20 is step -1: phase
    // 3, pixel (-1 - 3) / 4 = -1, fraction 48, and so -64 + 48 = -16, the nearest quarter.
    const int64_t phaseX = stepsX & (64 / unit - 1);
    const int64_t phaseY = stepsY & (64 / unit - 1);
    const int64_t pixelX = (stepsX - phaseX) / (64 / unit);
    const int64_t pixelY = (stepsY - phaseY) / (64 / unit);
    const int64_t fracX = phaseX * unit;
    const int64_t fracY = phaseY * unit;
    // Glyph index in the low 32 bits, then two bits for each phase. Turned glyphs have phases up
    // to 63 that would overlap here, but their key is not used.
    const uint64_t key = uint64_t(index) | uint64_t(phaseX) << 32 | uint64_t(phaseY) << 34;
    if (cacheable) {
        auto found = font->glyphs.find(key);
        if (found != font->glyphs.end()) {
            // The answer points into the cache entry, which lasts until the cache is emptied or
            // the font is freed.
            const CachedGlyph& glyph = found->second;
            out->left = int32_t(pixelX + glyph.left);
            // FreeType counts the bitmap's top upwards from the baseline while pixel rows count
            // downwards, hence the subtraction.
            out->top = int32_t(pixelY - glyph.top);
            out->width = glyph.width;
            out->height = glyph.height;
            out->pitch = glyph.width;
            out->coverage = glyph.coverage.data();
            return true;
        }
    }
    FT_Face face = font->face;
    // The transform belongs to the shared face. It is cleared so that only the steps below shape
    // the outline.
    FT_Set_Transform(face, nullptr, nullptr);
    const bool exact = font->rotated || font->shear;
    // Hinting fits an outline to the upright pixel grid, which a slant or turn would spoil, so
    // those load unhinted. Embedded bitmaps are refused in both cases, since the steps below need
    // an outline.
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (exact ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_LIGHT);
    if (FT_Load_Glyph(face, index, flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Outline* outline = &slot->outline;
    // Widens horizontally only, in 64ths, by the same pixels AdvanceOf adds. It comes before slant
    // and turn so that the widening follows the glyph's own baseline.
    if (font->emboldenPixels > 0)
        FT_Outline_EmboldenXY(outline, font->emboldenPixels * 64, 0);
    if (font->shear) {
        // Moves each point right by its height times the shear: 10 pixels above the baseline
        // shifts by about 2.1, and the baseline stays put.
        FT_Matrix shear = {0x10000, kItalicShear, 0, 0x10000};
        FT_Outline_Transform(outline, &shear);
    }
    if (font->rotated)
        FT_Outline_Transform(outline, &font->rotation);
    // Applied after the turn, so the shift is along the screen's axes. The vertical part is
    // negated because outlines count upwards and the pen downwards.
    FT_Outline_Translate(outline, FT_Pos(fracX), -FT_Pos(fracY));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    // An empty bitmap, as for a space, is accepted in any mode and answered with no coverage.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0 && bitmap.width > 0)
        return false;
    const int32_t width = int32_t(bitmap.width);
    const int32_t height = int32_t(bitmap.rows);
    gRenderBuffer.assign(size_t(width) * size_t(height), 0);
    // Copied row by row because FreeType's rows may be padded, while the answer's pitch is exactly
    // the width.
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* source = bitmap.buffer + int64_t(row) * bitmap.pitch;
        if (bitmap.pitch < 0)
            source = bitmap.buffer + int64_t(height - 1 - row) * (-bitmap.pitch);
        std::memcpy(gRenderBuffer.data() + size_t(row) * size_t(width), source, size_t(width));
    }
    if (cacheable) {
        // A full cache is emptied as a whole, which also ends coverage pointers handed out from it
        // earlier.
        if (font->glyphs.size() >= kGlyphCacheLimit)
            font->glyphs.clear();
        CachedGlyph& glyph = font->glyphs[key];
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = width;
        glyph.height = height;
        glyph.coverage = gRenderBuffer;
    }
    out->left = int32_t(pixelX + slot->bitmap_left);
    out->top = int32_t(pixelY - slot->bitmap_top);
    out->width = width;
    out->height = height;
    out->pitch = width;
    // This buffer is shared by all fonts and overwritten by the next glyph that has to be
    // rendered, so the caller must use the coverage before asking for another.
    out->coverage = gRenderBuffer.data();
    return true;
}

// Each output is optional; with a null font the outputs keep the values they had.
void NativeFontDecorations(NativeFontRef font, int32_t* underlineOffset, int32_t* underlineThickness,
    int32_t* strikeOffset, int32_t* strikeThickness)
{
    if (font == nullptr)
        return;
    if (underlineOffset != nullptr)
        *underlineOffset = font->underlineOffset;
    if (underlineThickness != nullptr)
        *underlineThickness = font->underlineThickness;
    if (strikeOffset != nullptr)
        *strikeOffset = font->strikeOffset;
    if (strikeThickness != nullptr)
        *strikeThickness = font->strikeThickness;
}

// Gathers the installed faces into one entry per family, keyed by the lower-case name, and visits
// them in the order of that key. The return value is the number of families, also when no visitor
// is given.
int32_t NativeFontEnumerateFamilies(NativeFontFamilyVisitor visit, void* context)
{
    if (!FontconfigReady())
        return 0;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SCALABLE, FC_SPACING, FC_SYMBOL, nullptr);
    FcFontSet* set = (pattern != nullptr && objects != nullptr) ? FcFontList(nullptr, pattern, objects) : nullptr;
    std::map<std::string, NativeFontFamilyInfo> families;
    if (set != nullptr) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr)
                continue;
            std::string name(reinterpret_cast<const char*>(family));
            // Longer names are left out, not cut, because a cut name could not be asked for again;
            // it also bounds the copy below.
            if (name.empty() || name.size() > size_t(kNativeFontFaceNameMax))
                continue;
            std::string key;
            for (char c : name)
                key += char(std::tolower(static_cast<unsigned char>(c)));
            // The first spelling met is kept as the name. The flags add up: one scalable,
            // fixed-pitch or symbol face marks the whole family.
            NativeFontFamilyInfo& info = families[key];
            if (info.faceName[0] == 0)
                std::strcpy(info.faceName, name.c_str());
            FcBool scalable = FcFalse;
            if (FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable)
                info.scalable = 1;
            int spacing = 0;
            if (FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing) == FcResultMatch
                && spacing >= FC_MONO)
                info.fixedPitch = 1;
            FcBool symbol = FcFalse;
            if (FcPatternGetBool(set->fonts[i], FC_SYMBOL, 0, &symbol) == FcResultMatch && symbol)
                info.symbol = 1;
        }
        FcFontSetDestroy(set);
    }
    if (objects != nullptr)
        FcObjectSetDestroy(objects);
    if (pattern != nullptr)
        FcPatternDestroy(pattern);
    // The visitor runs after fontconfig's objects are released, on entries that live only until
    // this function returns, so it must copy what it wants to keep.
    if (visit != nullptr) {
        for (const auto& entry : families)
            visit(entry.second, context);
    }
    return int32_t(families.size());
}

// --- glyphs, fallbacks and shaping for the text layout ---

uint32_t NativeFontGlyphIndex(NativeFontRef font, uint32_t codePoint)
{
    return font != nullptr ? GlyphIndex(font, codePoint) : 0;
}

int32_t NativeFontEmboldenPixels(NativeFontRef font)
{
    return font != nullptr ? font->emboldenPixels : 0;
}

bool NativeFontIsSymbol(NativeFontRef font)
{
    return font != nullptr && font->symbolMap != nullptr;
}

// The same rounded width that simple text is measured with, simulated bold included.
int32_t NativeFontCodePointAdvance(NativeFontRef font, uint32_t codePoint)
{
    return font != nullptr ? AdvanceOf(font, codePoint) : 0;
}

// Asks the fallbacks already made, then the set of known misses, and only then fontconfig, whose
// full sort is the costly step. The result belongs to the font and must not be used after it is
// freed.
NativeFontRef NativeFontFallback(NativeFontRef font, uint32_t codePoint)
{
    if (font == nullptr || codePoint > 0x10FFFF)
        return nullptr;
    // Trying existing fallbacks first lets one font serve many characters, instead of making a
    // font for each.
    for (NativeFont* fallback : font->fallbacks) {
        if (GlyphIndex(fallback, codePoint) != 0)
            return fallback;
    }
    if (font->missing.count(codePoint) != 0)
        return nullptr;
    Match match;
    FT_Face face = nullptr;
    if (MatchFallback(font, codePoint, &match))
        face = OpenFace(match.path, match.index);
    NativeFont* fallback = nullptr;
    if (face != nullptr) {
        NativeFontDescription description = font->description;
        // The fallback keeps the description's style; its name is the
        // family it was found in.
        std::strncpy(description.faceName, match.family.c_str(), kNativeFontFaceNameMax);
        description.faceName[kNativeFontFaceNameMax] = 0;
        // Passes the primary's em size because a cell height would give a different em in a face
        // with other ascent and descent.
        fallback = FontOnMatch(description, match, face, font->pixelSize);
    }
    // Fontconfig's character set and the charmap used here can disagree, so the glyph is checked
    // before the font is kept.
    if (fallback != nullptr && GlyphIndex(fallback, codePoint) == 0) {
        FreeFont(fallback);
        fallback = nullptr;
    }
    // Any failure, even a face that would not open, is remembered as missing. Emptying the full
    // set costs only repeated searches.
    if (fallback == nullptr) {
        if (font->missing.size() >= kMissingCacheLimit)
            font->missing.clear();
        font->missing.insert(codePoint);
        return nullptr;
    }
    // Owned by the font: the reference calls leave it alone.
    fallback->stock = true;
    font->fallbacks.push_back(fallback);
    return fallback;
}

// Built at the first call and then reused; the font keeps ownership. A failure is not remembered,
// so the next call tries again.
hb_font_t* NativeFontShaper(NativeFontRef font)
{
    if (font == nullptr)
        return nullptr;
    if (font->shaper != nullptr)
        return font->shaper;
    // HarfBuzz reads the file by itself, so shaping does not depend on which size or charmap is
    // active on the shared FreeType face.
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(font->path.c_str());
    if (blob == nullptr)
        return nullptr;
    hb_face_t* face = hb_face_create(blob, unsigned(std::max(0, font->faceIndex)));
    // The face holds its own reference to the blob, and the font to the face, so the local
    // references can be dropped at once.
    hb_blob_destroy(blob);
    hb_font_t* shaper = hb_font_create(face);
    hb_face_destroy(face);
    // HarfBuzz reports a failed creation with its shared empty font, not with null.
    if (shaper == hb_font_get_empty())
        return nullptr;
    // Positions in 1/64 pixel at the font's em size, unhinted.
    hb_font_set_scale(shaper, font->pixelSize * 64, font->pixelSize * 64);
    // At an em of 16 the scale is 1024, so an advance of half an em comes out as 512, which is 8
    // pixels.
    hb_font_set_ppem(shaper, unsigned(font->pixelSize), unsigned(font->pixelSize));
    font->shaper = shaper;
    return shaper;
}
