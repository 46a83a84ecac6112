// The text layout: BiDi runs from ICU, items of one script and font within
// them, shaped by HarfBuzz (or measured by the font's own advances where no
// shaping is needed), grouped in clusters in visual order; caret stops and
// hit testing over the clusters; line-break opportunities from ICU.
#include "platform/native/NativeTextLayout.h"

#include "platform/native/NativeFontInternal.h"

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// A line of UTF-16 text becomes a list of clusters ordered from left to right on screen, each with
// its text range, pixel edges, direction and glyphs. Building clears the old state, cuts the text
// into directional runs, fills the clusters and ends in Finish, which derives the unit-to-cluster
// map, the advances and the total width. Caret, hit-test and selection queries then just read
// those results, apart from the caret stops, which are made on first use and kept until the next
// build. Shaping positions run in 1/64 pixel, while cluster edges are whole pixels. Line breaking
// works on the text alone, without a layout.
struct Run {
    int32_t start;
    int32_t length;
    // The BiDi embedding level; an odd level reads right to left.
    uint8_t level;
};

// The code point at unit i and its length in units (a lone surrogate is
// one unit standing for itself).
uint32_t CodePointAt(const uint16_t* text, int32_t count, int32_t i, int32_t* units)
{
    const uint16_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
        *units = 2;
        return 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
    }
    *units = 1;
    return unit;
}

bool IsControl(uint32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

// Meant for results of CodePointAt: pairs are already combined there, so a value in this range is
// an unpaired half.
bool IsLoneSurrogate(uint32_t cp)
{
    return cp >= 0xD800 && cp < 0xE000;
}

// A character that needs no shaping: below the Hebrew block and no mark.
bool IsSimpleCharacter(uint32_t cp)
{
    if (cp < 0x0300)
        return true;
    // From here on everything is left to the shaper, whether or not the script strictly needs it.
    if (cp >= 0x0590)
        return false;
    // U+0300 to U+036F is the block of combining diacritical marks.
    if (cp < 0x0370)
        return false;
    // The remaining range, Greek to Armenian, has a few marks of its own, such as Cyrillic U+0483.
    const int8_t type = u_charType(UChar32(cp));
    return type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK && type != U_COMBINING_SPACING_MARK;
}

// A character that joins the font of the one before it.
bool FollowsItsBase(uint32_t cp)
{
    // The zero-width joiners and the variation selectors. Giving them another font than their base
    // would split the sequence into two items, and the shaper would no longer see it whole.
    if (cp == 0x200C || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF))
        return true;
    const int8_t type = u_charType(UChar32(cp));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK
        || type == U_FORMAT_CHAR;
}

// A cheap test on single units that errs towards yes: CJK text and surrogates also answer true,
// which costs an ICU pass but does not change the result.
bool NeedsBidi(const uint16_t* text, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t unit = text[i];
        // Hebrew onwards holds every right-to-left script; the BiDi
        // controls sit in the General Punctuation block.
        if (unit >= 0x0590 && (unit < 0x2000 || unit >= 0x2070 || (unit >= 0x200E && unit <= 0x200F)
            || (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069)))
            return true;
    }
    return false;
}

// The line's runs in visual order; false when ICU fails.
bool VisualRuns(const uint16_t* text, int32_t count, bool rtl, std::vector<Run>* runs)
{
    runs->clear();
    if (count == 0)
        return true;
    // Plain left-to-right text becomes one run at level 0 without opening ICU.
    if (!rtl && !NeedsBidi(text, count)) {
        runs->push_back(Run{0, count, 0});
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(count, 0, &status);
    if (U_FAILURE(status) || bidi == nullptr)
        return false;
    // Closes the BiDi object on each of the returns below.
    std::unique_ptr<UBiDi, void (*)(UBiDi*)> owner(bidi, ubidi_close);
    // The paragraph level is forced to the requested direction, 1 or 0, and not guessed from the
    // text.
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text), count, rtl ? 1 : 0, nullptr, &status);
    if (U_FAILURE(status))
        return false;
    const int32_t n = ubidi_countRuns(bidi, &status);
    if (U_FAILURE(status))
        return false;
    const UBiDiLevel* levels = ubidi_getLevels(bidi, &status);
    if (U_FAILURE(status) || levels == nullptr)
        return false;
    for (int32_t r = 0; r < n; ++r) {
        int32_t start = 0, length = 0;
        ubidi_getVisualRun(bidi, r, &start, &length);
        if (length <= 0 || start < 0 || start + length > count)
            continue;
        // A visual run has one direction; its levels may still differ
        // (embeddings); the run's first level gives its direction.
        runs->push_back(Run{start, length, uint8_t(levels[start])});
    }
    return true;
}

// A break iterator of the kind over the text: one of each kind kept for the
// thread and given each new text (opening one reads its rules afresh, a
// good part of every measure and draw); null when ICU cannot make one. The
// iterator is the caller's until its next call for the same kind.
UBreakIterator* BreakIteratorOver(UBreakIteratorType type, const UChar* text, int32_t length)
{
    struct Kept {
        UBreakIterator* character = nullptr;
        UBreakIterator* line = nullptr;
        ~Kept()
        {
            for (UBreakIterator* it : {character, line})
                if (it != nullptr)
                    ubrk_close(it);
        }
    };
    // One set per thread, since an iterator carries its text and position; it is closed when the
    // thread ends.
    thread_local Kept kept;
    UBreakIterator*& it = type == UBRK_LINE ? kept.line : kept.character;
    UErrorCode status = U_ZERO_ERROR;
    if (it == nullptr) {
        it = ubrk_open(type, "", text, length, &status);
        // A failed opening leaves the slot null, so that the next call tries again.
        if (U_FAILURE(status) && it != nullptr) {
            ubrk_close(it);
            it = nullptr;
        }
        return it;
    }
    // The iterator refers to the caller's text without copying it, so the text must stay alive and
    // unchanged while the iterator is in use.
    ubrk_setText(it, text, length, &status);
    return U_FAILURE(status) ? nullptr : it;
}

// Grapheme clusters of [start, end) as their starting units.
void GraphemeStarts(const uint16_t* text, int32_t count, int32_t start, int32_t end, std::vector<int32_t>* out)
{
    out->clear();
    // The iterator sees just this slice, so its positions count from 0 and start is added back
    // below.
    UBreakIterator* it = BreakIteratorOver(UBRK_CHARACTER, reinterpret_cast<const UChar*>(text + start), end - start);
    // Without an iterator each unit stands as a cluster of its own.
    if (it == nullptr) {
        for (int32_t i = start; i < end; ++i)
            out->push_back(i);
        return;
    }
    (void)count;
    for (int32_t p = ubrk_first(it); p != UBRK_DONE && p < end - start; p = ubrk_next(it))
        out->push_back(start + p);
}

// A cluster's right edge, kept within 32 bits.
int32_t RightOf(const NativeLayoutCluster& cluster)
{
    return int32_t(std::clamp<int64_t>(int64_t(cluster.left) + cluster.width, INT32_MIN, INT32_MAX));
}

// For example 96 (1.5 pixels) gives 128 >> 6 = 2, and -96 gives -64 >> 6 = -1.
int32_t RoundPixels(int64_t value64)
{
    // Round half up on the 1/64 grid, for negative values too; a line
    // wider than 32 bits of pixels stops at the edge.
    return int32_t(std::clamp<int64_t>((value64 + 32) >> 6, INT32_MIN, INT32_MAX));
}

} // namespace

// --- building ---

void NativeTextLayout::Reset()
{
    fLength = 0;
    fWidth = 0;
    fRtl = false;
    fUsesFallback = false;
    fAdvances.clear();
    fClusters.clear();
    fGlyphs.clear();
    fClusterOf.clear();
    fStops.clear();
    // Must go along with the stops, or the next query would take the emptied list for a finished
    // one.
    fStopsMade = false;
}

// dx, when given, holds one advance per unit of text and replaces the measured widths in Finish. A
// false return leaves an empty layout.
bool NativeTextLayout::Build(NativeFontRef font, const uint16_t* text, int32_t count, uint32_t flags,
    const int32_t* dx)
{
    Reset();
    if (font == nullptr || count < 0 || (count > 0 && text == nullptr))
        return false;
    fLength = count;
    fRtl = (flags & kNativeLayoutRtl) != 0;

    // The quick path for text that needs neither BiDi, fallback fonts nor shaping. It gives
    // clusters of the same form as the full path, so later queries see no difference.
    if (!fRtl && NativeTextIsSimple(font, text, count)) {
        // One cluster per character, left to right, the font's advances.
        fClusters.reserve(size_t(count));
        fGlyphs.reserve(size_t(count));
        int64_t x = 0;
        for (int32_t i = 0; i < count;) {
            int32_t units = 1;
            const uint32_t cp = CodePointAt(text, count, i, &units);
            NativeLayoutCluster cluster{};
            cluster.start = i;
            cluster.count = units;
            // The pen is kept in 64 bits and capped here, so a huge line cannot overflow the edge.
            cluster.left = int32_t(std::min<int64_t>(x, INT32_MAX));
            cluster.width = NativeFontCodePointAdvance(font, cp);
            cluster.firstGlyph = int32_t(fGlyphs.size());
            cluster.glyphCount = 1;
            fGlyphs.push_back(NativeLayoutGlyph{font, NativeFontGlyphIndex(font, cp), 0, 0});
            fClusters.push_back(cluster);
            x += cluster.width;
            i += units;
        }
        Finish(dx);
        return true;
    }

    // When ICU fails, the whole line is laid out as a single run in the requested direction.
    std::vector<Run> runs;
    if (!VisualRuns(text, count, fRtl, &runs)) {
        runs.clear();
        if (count > 0)
            runs.push_back(Run{0, count, uint8_t(fRtl ? 1 : 0)});
    }

    // The font of each unit: the font itself, a fallback for a character it
    // lacks, the base's font for marks and joiners.
    std::vector<NativeFontRef> fonts(size_t(count), font);
    std::vector<int32_t> scripts(size_t(count), USCRIPT_COMMON);
    const bool symbol = NativeFontIsSymbol(font);
    {
        NativeFontRef previous = font;
        int32_t previousScript = USCRIPT_COMMON;
        for (int32_t i = 0; i < count;) {
            int32_t units = 1;
            const uint32_t cp = CodePointAt(text, count, i, &units);
            NativeFontRef chosen = font;
            // Symbol fonts keep their own glyphs for every character, and control characters and
            // lone surrogates do not set off a search for a fallback.
            if (!symbol && !IsControl(cp) && !IsLoneSurrogate(cp)) {
                // A mark at the very start has no base to follow and is looked up like any other
                // character.
                if (i > 0 && FollowsItsBase(cp))
                    chosen = previous;
                else if (NativeFontGlyphIndex(font, cp) == 0) {
                    // If no fallback has the character either, the requested font stays and its
                    // glyph 0 is shown.
                    if (NativeFontRef fallback = NativeFontFallback(font, cp))
                        chosen = fallback;
                }
            }
            UErrorCode status = U_ZERO_ERROR;
            int32_t script = uscript_getScript(UChar32(cp), &status);
            // Spaces, digits and punctuation take the script before them, so "abc, def" stays one
            // Latin item and is not cut at the comma.
            if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED
                || script == USCRIPT_INVALID_CODE)
                script = previousScript;
            // Both halves of a pair get the same font and script, so an item boundary does not
            // fall between them.
            for (int32_t k = 0; k < units; ++k) {
                fonts[size_t(i + k)] = chosen;
                scripts[size_t(i + k)] = script;
            }
            previous = chosen;
            previousScript = script;
            i += units;
        }
        // Leading characters of no script take the first script that follows.
        int32_t first = USCRIPT_COMMON;
        // If the text has no character of a definite script, all entries stay common.
        for (int32_t i = 0; i < count && first == USCRIPT_COMMON; ++i)
            first = scripts[size_t(i)];
        for (int32_t i = 0; i < count && scripts[size_t(i)] == USCRIPT_COMMON; ++i)
            scripts[size_t(i)] = first;
    }

    // The pen runs from left to right over all runs, in 1/64 pixel.
    int64_t pen64 = 0;
    // Made when the first item needs shaping and reused for the later ones. It is destroyed after
    // the loop, so a new early return inside the loop would have to free it.
    hb_buffer_t* buffer = nullptr;
    for (const Run& run : runs) {
        const bool rtl = (run.level & 1) != 0;
        // The run's items (one script, one font) in logical order.
        std::vector<Run> items;
        for (int32_t i = run.start; i < run.start + run.length;) {
            int32_t j = i + 1;
            while (j < run.start + run.length && fonts[size_t(j)] == fonts[size_t(i)]
                && scripts[size_t(j)] == scripts[size_t(i)])
                ++j;
            items.push_back(Run{i, j - i, run.level});
            i = j;
        }
        // Items were collected in reading order, but the pen moves rightwards, so in a
        // right-to-left run the last item comes first.
        if (rtl)
            std::reverse(items.begin(), items.end());
        for (const Run& item : items) {
            NativeFontRef itemFont = fonts[size_t(item.start)];
            if (itemFont != font)
                fUsesFallback = true;
            // Each item starts on a whole pixel: a pen at 100 moves to 2 * 64 = 128.
            pen64 = int64_t(RoundPixels(pen64)) * 64;
            hb_font_t* shaper = nullptr;
            // Tested again for each item, because one foreign word sends the whole line down this
            // path while its plain neighbours can still use the font's own advances.
            const bool simple = !rtl && itemFont == font && NativeTextIsSimple(font, text + item.start, item.length);
            if (!simple && !symbol)
                shaper = NativeFontShaper(itemFont);
            // Reached by simple items, by symbol fonts and by fonts that give no shaper.
            if (shaper == nullptr) {
                // One cluster per character, the font's own advances.
                std::vector<NativeLayoutCluster> clusters;
                for (int32_t i = item.start; i < item.start + item.length;) {
                    int32_t units = 1;
                    const uint32_t cp = CodePointAt(text, count, i, &units);
                    NativeLayoutCluster cluster{};
                    cluster.start = i;
                    cluster.count = units;
                    cluster.level = run.level;
                    cluster.width = NativeFontCodePointAdvance(itemFont, cp);
                    cluster.firstGlyph = int32_t(fGlyphs.size());
                    cluster.glyphCount = 1;
                    fGlyphs.push_back(NativeLayoutGlyph{itemFont, NativeFontGlyphIndex(itemFont, cp), 0, 0});
                    clusters.push_back(cluster);
                    i += units;
                }
                // Only the clusters are turned round. Their glyphs stay in logical order, and
                // firstGlyph still finds them. The left edges are assigned afterwards because they
                // depend on the final order.
                if (rtl)
                    std::reverse(clusters.begin(), clusters.end());
                for (NativeLayoutCluster& cluster : clusters) {
                    cluster.left = RoundPixels(pen64);
                    pen64 += int64_t(cluster.width) * 64;
                    fClusters.push_back(cluster);
                }
                continue;
            }
            if (buffer == nullptr) {
                buffer = hb_buffer_create();
                if (!hb_buffer_allocation_successful(buffer)) {
                    hb_buffer_destroy(buffer);
                    buffer = nullptr;
                    Reset();
                    return false;
                }
            }
            hb_buffer_clear_contents(buffer);
            // The whole text is passed with the item's range, so HarfBuzz can see the neighbouring
            // characters as context, for instance for Arabic joining. Cluster values therefore
            // count from the start of the text and not of the item.
            hb_buffer_add_utf16(buffer, text, count, unsigned(item.start), item.length);
            hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            // ICU's short name is the four-letter ISO 15924 code, such as "Latn", which HarfBuzz
            // understands.
            const char* scriptName = uscript_getShortName(UScriptCode(scripts[size_t(item.start)]));
            hb_buffer_set_script(buffer, scriptName != nullptr ? hb_script_from_string(scriptName, -1)
                                                                : HB_SCRIPT_COMMON);
            hb_buffer_set_language(buffer, hb_language_get_default());
            // Keeps the cluster values in steady order, so glyphs of one cluster lie side by side,
            // as the grouping below requires.
            hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
            // For right-to-left text HarfBuzz returns the glyphs already in visual order, so
            // nothing is reversed after this.
            hb_shape(shaper, buffer, nullptr, 0);
            unsigned glyphCount = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &glyphCount);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &glyphCount);
            // Cluster values, sorted: a cluster covers the units up to the
            // next value (or the item's end).
            std::vector<int32_t> starts;
            starts.reserve(glyphCount);
            for (unsigned g = 0; g < glyphCount; ++g)
                starts.push_back(int32_t(infos[g].cluster));
            // Cluster values fall from left to right in right-to-left text, hence the sorting
            // before the search for the next value.
            std::sort(starts.begin(), starts.end());
            starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
            const int32_t embolden64 = NativeFontEmboldenPixels(itemFont) * 64;
            for (unsigned g = 0; g < glyphCount;) {
                const int32_t value = int32_t(infos[g].cluster);
                unsigned end = g + 1;
                while (end < glyphCount && int32_t(infos[end].cluster) == value)
                    ++end;
                // With starts 0, 1, 3 and an item end of 5, value 1 covers units 1 and 2, as for a
                // ligature, and value 3 covers units 3 and 4.
                auto next = std::upper_bound(starts.begin(), starts.end(), value);
                const int32_t unitEnd = next != starts.end() ? *next : item.start + item.length;
                NativeLayoutCluster cluster{};
                cluster.start = std::clamp(value, item.start, item.start + item.length);
                cluster.count = std::max(0, unitEnd - cluster.start);
                cluster.level = run.level;
                cluster.left = RoundPixels(pen64);
                cluster.firstGlyph = int32_t(fGlyphs.size());
                cluster.glyphCount = int32_t(end - g);
                for (unsigned k = g; k < end; ++k) {
                    NativeLayoutGlyph glyph{};
                    glyph.font = itemFont;
                    glyph.glyph = infos[k].codepoint;
                    // The offset is relative to the cluster's rounded edge, which keeps the
                    // fraction lost in rounding: a pen at 100 with left 2 gives 100 - 128 = -28.
                    glyph.x64 = int32_t(pen64 + positions[k].x_offset - int64_t(cluster.left) * 64);
                    glyph.y64 = positions[k].y_offset;
                    fGlyphs.push_back(glyph);
                    pen64 += positions[k].x_advance;
                    // Emboldening widens glyphs that advance; a mark with no advance would
                    // otherwise push its neighbours apart.
                    if (positions[k].x_advance != 0)
                        pen64 += embolden64;
                }
                // The width is the difference of two rounded edges, so neighbours meet without
                // gaps and errors do not add up. Three advances of 100 end at 2, 3 and 5, giving
                // widths 2, 1 and 2.
                cluster.width = RoundPixels(pen64) - cluster.left;
                // A cluster that covers no text is left out, and its glyphs, the last ones added,
                // are removed with it.
                if (cluster.count > 0)
                    fClusters.push_back(cluster);
                else
                    fGlyphs.resize(size_t(cluster.firstGlyph));
                g = end;
            }
        }
    }
    if (buffer != nullptr)
        hb_buffer_destroy(buffer);
    Finish(dx);
    return true;
}

// Needs no font: each grapheme gets the same advance and no glyphs are made.
bool NativeTextLayout::BuildFixed(const uint16_t* text, int32_t count, int32_t advance, uint32_t flags)
{
    Reset();
    if (count < 0 || (count > 0 && text == nullptr))
        return false;
    fLength = count;
    fRtl = (flags & kNativeLayoutRtl) != 0;
    std::vector<Run> runs;
    if (!VisualRuns(text, count, fRtl, &runs)) {
        runs.clear();
        if (count > 0)
            runs.push_back(Run{0, count, uint8_t(fRtl ? 1 : 0)});
    }
    std::vector<int32_t> starts;
    int64_t x = 0;
    for (const Run& run : runs) {
        // Graphemes are found within each run, so no cluster reaches across a change of direction.
        GraphemeStarts(text, count, run.start, run.start + run.length, &starts);
        std::vector<NativeLayoutCluster> clusters;
        for (size_t k = 0; k < starts.size(); ++k) {
            NativeLayoutCluster cluster{};
            cluster.start = starts[k];
            // A grapheme ends where the next begins, and the last one at the end of the run.
            cluster.count = (k + 1 < starts.size() ? starts[k + 1] : run.start + run.length) - starts[k];
            cluster.width = advance;
            cluster.level = run.level;
            clusters.push_back(cluster);
        }
        if ((run.level & 1) != 0)
            std::reverse(clusters.begin(), clusters.end());
        for (NativeLayoutCluster& cluster : clusters) {
            cluster.left = int32_t(std::min<int64_t>(x, INT32_MAX));
            x += advance;
            fClusters.push_back(cluster);
        }
    }
    Finish(nullptr);
    return true;
}

// Needs the complete cluster list in visual order and fLength; both builders call it last.
void NativeTextLayout::Finish(const int32_t* dx)
{
    // The extra entry for the end of the text stays -1; queries at the end look at the last unit
    // instead.
    fClusterOf.assign(size_t(fLength) + 1, -1);
    fAdvances.assign(size_t(fLength), 0);
    for (size_t k = 0; k < fClusters.size(); ++k) {
        const NativeLayoutCluster& cluster = fClusters[k];
        for (int32_t u = cluster.start; u < cluster.start + cluster.count && u < fLength; ++u)
            fClusterOf[size_t(u)] = int32_t(k);
    }
    // A unit no glyph covers (HarfBuzz drops nothing, but be sure) joins
    // the cluster before it, else the one after.
    for (int32_t u = 0; u < fLength; ++u) {
        if (fClusterOf[size_t(u)] < 0 && u > 0)
            fClusterOf[size_t(u)] = fClusterOf[size_t(u - 1)];
    }
    // After the forward pass only leading units can still lack a cluster. If the first cluster
    // starts at unit 2, units 1 and 0 take it over here.
    for (int32_t u = fLength - 1; u >= 0; --u) {
        if (fClusterOf[size_t(u)] < 0)
            fClusterOf[size_t(u)] = u + 1 < fLength ? fClusterOf[size_t(u + 1)] : -1;
    }
    // The caller's advances win: a cluster of two units with 5 and 7 becomes 12 wide, and the left
    // edges are laid out anew in visual order. The glyph offsets stay as they were.
    if (dx != nullptr) {
        int64_t x = 0;
        for (NativeLayoutCluster& cluster : fClusters) {
            int64_t width = 0;
            for (int32_t u = cluster.start; u < cluster.start + cluster.count && u < fLength; ++u)
                width += dx[u];
            cluster.left = int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
            cluster.width = int32_t(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
            x += width;
        }
        std::copy(dx, dx + fLength, fAdvances.begin());
    } else {
        for (const NativeLayoutCluster& cluster : fClusters) {
            // The whole width goes to the cluster's first unit and the others keep 0, so the
            // advances still add up to the line's width.
            if (cluster.start < fLength)
                fAdvances[size_t(cluster.start)] = cluster.width;
        }
    }
    fWidth = 0;
    for (int32_t a : fAdvances)
        fWidth += a;
}

const std::vector<NativeTextLayout::Stop>& NativeTextLayout::Stops() const
{
    if (fStopsMade)
        return fStops;
    // This const call fills the cache on first use. The returned reference is good until the next
    // build.
    fStopsMade = true;
    fStops.clear();
    for (const NativeLayoutCluster& cluster : fClusters) {
        const bool rtl = (cluster.level & 1) != 0;
        const int32_t end = cluster.start + cluster.count;
        // In a right-to-left cluster the left edge lies after its last unit and the right edge
        // before its first.
        const Stop left{rtl ? end : cluster.start, cluster.left};
        const Stop right{rtl ? cluster.start : end, RightOf(cluster)};
        for (const Stop& stop : {left, right}) {
            // Neighbours of one run share an edge: two left-to-right clusters 10 wide give stops
            // (0, 0), (1, 10) and (2, 20). Where the direction changes, two indexes can share one
            // x, and both stops are kept.
            if (!fStops.empty() && fStops.back().index == stop.index && fStops.back().x == stop.x)
                continue;
            fStops.push_back(stop);
        }
    }
    return fStops;
}

// --- carets ---

bool NativeTextLayout::IsCaretStop(int32_t index) const
{
    // Both ends of the text are stops, and anything outside it is not.
    if (index <= 0 || index >= fLength)
        return index == 0 || index == fLength;
    const int32_t k = fClusterOf[size_t(index)];
    return k < 0 || fClusters[size_t(k)].start == index;
}

NativeLayoutCaret NativeTextLayout::CaretAt(int32_t index) const
{
    index = std::clamp(index, 0, fLength);
    if (fClusters.empty())
        return NativeLayoutCaret{index, 0};
    // No unit starts at the end of the text, so the caret takes the trailing edge of the last
    // unit's cluster: right, or left in right-to-left text.
    if (index == fLength) {
        const int32_t k = fClusterOf[size_t(fLength - 1)];
        if (k < 0)
            return NativeLayoutCaret{index, 0};
        const NativeLayoutCluster& cluster = fClusters[size_t(k)];
        const bool rtl = (cluster.level & 1) != 0;
        return NativeLayoutCaret{index, rtl ? cluster.left : RightOf(cluster)};
    }
    const int32_t k = fClusterOf[size_t(index)];
    if (k < 0)
        return NativeLayoutCaret{index, 0};
    const NativeLayoutCluster& cluster = fClusters[size_t(k)];
    const bool rtl = (cluster.level & 1) != 0;
    // An index inside a cluster snaps back to the cluster's start, so the returned index can be
    // smaller than the one asked for.
    return NativeLayoutCaret{cluster.start, rtl ? RightOf(cluster) : cluster.left};
}

NativeLayoutCaret NativeTextLayout::MoveVisually(NativeLayoutCaret from, int32_t direction) const
{
    const std::vector<Stop>& stops = Stops();
    if (stops.empty())
        return NativeLayoutCaret{0, 0};
    // The stop the caret stands on: its index, nearest its x.
    int32_t at = -1;
    int64_t best = 0;
    for (size_t s = 0; s < stops.size(); ++s) {
        if (stops[s].index != from.index)
            continue;
        // Where directions meet, one index can have two places on screen; the caret's x tells
        // which of them is meant.
        const int64_t distance = std::llabs(int64_t(stops[s].x) - from.x);
        if (at < 0 || distance < best) {
            at = int32_t(s);
            best = distance;
        }
    }
    // An index inside a cluster has no stop, so the move starts again from the snapped caret. The
    // check for an unchanged index keeps this from repeating without end.
    if (at < 0) {
        const NativeLayoutCaret snapped = CaretAt(from.index);
        if (snapped.index == from.index)
            return snapped;
        return MoveVisually(snapped, direction);
    }
    const int32_t step = direction < 0 ? -1 : 1;
    for (int32_t s = at + step; s >= 0 && s < int32_t(stops.size()); s += step) {
        // Stops with the same index are passed over, so each move changes the text position and
        // not merely the x.
        if (stops[size_t(s)].index != from.index)
            return NativeLayoutCaret{stops[size_t(s)].index, stops[size_t(s)].x};
    }
    // At either end of the line the caret stays on its stop.
    return NativeLayoutCaret{stops[size_t(at)].index, stops[size_t(at)].x};
}

NativeLayoutCaret NativeTextLayout::HitTest(int32_t x) const
{
    if (fClusters.empty())
        return NativeLayoutCaret{0, 0};
    for (const NativeLayoutCluster& cluster : fClusters) {
        const bool rtl = (cluster.level & 1) != 0;
        const int32_t end = cluster.start + cluster.count;
        // Takes the first cluster whose right edge lies beyond x; the last cluster also takes
        // everything further right.
        if (int64_t(x) < RightOf(cluster) || &cluster == &fClusters.back()) {
            // Both sides are doubled to compare with the middle without halving: with left 10 and
            // width 5, x = 12 (24 < 25) goes to the left edge and x = 13 to the right.
            if (int64_t(x) * 2 < int64_t(cluster.left) * 2 + cluster.width)
                return NativeLayoutCaret{rtl ? end : cluster.start, cluster.left};
            return NativeLayoutCaret{rtl ? cluster.start : end, RightOf(cluster)};
        }
    }
    return NativeLayoutCaret{0, 0};
}

std::vector<NativeLayoutSpan> NativeTextLayout::SelectionSpans(int32_t start, int32_t end) const
{
    std::vector<NativeLayoutSpan> spans;
    if (start > end)
        std::swap(start, end);
    for (const NativeLayoutCluster& cluster : fClusters) {
        // A cluster touched by part of the selection is marked whole, and one without width adds
        // nothing.
        if (cluster.start + cluster.count <= start || cluster.start >= end || cluster.width <= 0)
            continue;
        const int32_t right = RightOf(cluster);
        // Touching clusters merge into one span; a selection across mixed directions can leave
        // several.
        if (!spans.empty() && spans.back().right == cluster.left)
            spans.back().right = right;
        else
            spans.push_back(NativeLayoutSpan{cluster.left, right});
    }
    return spans;
}

// --- line breaks and the simple test ---

std::vector<int32_t> NativeTextLineBreaks(const uint16_t* text, int32_t count)
{
    std::vector<int32_t> breaks;
    if (text == nullptr || count <= 0)
        return breaks;
    // The breaks come back in rising order, and the last one is the end of the text.
    UBreakIterator* it = BreakIteratorOver(UBRK_LINE, reinterpret_cast<const UChar*>(text), count);
    if (it == nullptr) {
        breaks.push_back(count);
        return breaks;
    }
    auto writesWithoutSpaces = [](uint32_t cp) {
        switch (u_getIntPropertyValue(UChar32(cp), UCHAR_LINE_BREAK)) {
        case U_LB_COMPLEX_CONTEXT:
        case U_LB_IDEOGRAPHIC:
        case U_LB_CONDITIONAL_JAPANESE_STARTER:
        case U_LB_H2:
        case U_LB_H3:
        case U_LB_JL:
        case U_LB_JV:
        case U_LB_JT:
            return true;
        default:
            return false;
        }
    };
    for (int32_t p = ubrk_following(it, 0); p != UBRK_DONE && p < count; p = ubrk_next(it)) {
        if (p <= 0)
            continue;
        // A boundary after a space is taken as it is. Other boundaries need a character beside
        // them from a script written without spaces, so "well-known fact" gives 11 and 15 but not
        // the place after the hyphen.
        if (text[p - 1] == u' ') {
            breaks.push_back(p);
            continue;
        }
        int32_t units = 1;
        int32_t before = p - 1;
        // Steps back over a surrogate pair, so that the whole character before the boundary is
        // classified and not its second half.
        if (before > 0 && text[before] >= 0xDC00 && text[before] < 0xE000 && text[before - 1] >= 0xD800
            && text[before - 1] < 0xDC00)
            --before;
        const uint32_t previous = CodePointAt(text, count, before, &units);
        const uint32_t next = CodePointAt(text, count, p, &units);
        if (writesWithoutSpaces(previous) || writesWithoutSpaces(next))
            breaks.push_back(p);
    }
    breaks.push_back(count);
    return breaks;
}

bool NativeTextIsSimple(NativeFontRef font, const uint16_t* text, int32_t count)
{
    if (font == nullptr || count < 0 || (count > 0 && text == nullptr))
        return false;
    const bool symbol = NativeFontIsSymbol(font);
    for (int32_t i = 0; i < count;) {
        int32_t units = 1;
        const uint32_t cp = CodePointAt(text, count, i, &units);
        i += units;
        // These pass without a glyph check, so text in a symbol font is simple whatever it
        // contains.
        if (symbol || IsControl(cp) || IsLoneSurrogate(cp))
            continue;
        // A missing glyph makes the text not simple, which sends Build down the path that looks
        // for fallback fonts.
        if (!IsSimpleCharacter(cp) || NativeFontGlyphIndex(font, cp) == 0)
            return false;
    }
    return true;
}
