// Text layout against HarfBuzz and ICU called bare, on the same lines and
// the same font files, per run of all the lines:
//   BM_TextLayout_Ours: NativeTextLayout::Build of each line in DejaVu Sans
//     (Thai and CJK from its fallback fonts, found once and kept by the font).
//   BM_TextLayout_Peer: the same steps written straight on the libraries:
//     ubidi for the visual runs, uscript_getScript for the script items,
//     the first of the same three font files that has each character, and
//     hb_shape of each item; the line's width is the sum of the advances.
//   BM_TextLayoutVsPango_Ours: the same as BM_TextLayout_Ours.
//   BM_TextLayoutVsPango_Peer: a Pango layout (the FreeType font map, the
//     same family at the same pixel size, Pango's own fallback through
//     fontconfig) given each line's UTF-8 and asked for its extents
//     (pango_layout_get_extents).
//   BM_TextDrawVsPango_Ours/1000/0: each line drawn by NativeDCTextOut,
//     black on a white 32-bit bitmap, as the painter draws text;
//     .../1000/1: the same with 1000 lines of the samples' words shuffled,
//     whose glyphs stand at ever other fractions of a pixel.
//   BM_TextDrawVsPango_Peer: each line laid out by the Pango layout above
//     and drawn by pango_ft2_render_layout into an 8-bit coverage bitmap
//     of the same size, cleared before each line as ours is.
//   Before timing, the two drawings' ink (the sum of every pixel's
//   coverage over all lines) must agree within 10%: the two rasterise
//   with different hinting, so the pixels themselves differ.
// The lines mix Latin, Arabic, Hebrew, Thai and CJK. Before timing, each
// side's total width is compared with the other's: they must agree within
// 2% (ours rounds each cluster to whole pixels and measures text that needs
// no shaping by the font's own advances, without kerning); a difference is
// reported as the benchmark's error.
#include "platform/native/NativeDC.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativeTextLayout.h"

#include <benchmark/benchmark.h>
#include <hb.h>
#include <pango/pangoft2.h>
#include <unicode/ubidi.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const char16_t* const kSamples[] = {
    u"The quick brown fox jumps over the lazy dog, 1234567890 times.",
    u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 \u0648\u0623\u0647\u0644\u0627 2024",
    u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 123 and back again",
    u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E07\u0E48\u0E32\u0E22\u0E19\u0E34\u0E14\u0E40\u0E14\u0E35\u0E22\u0E27",
    u"\u6F22\u5B57\u304B\u306A\u4EA4\u3058\u308A\u6587\u3001\u6771\u4EAC\u3068\u5927\u962A\u3002",
    u"Tokyo \u6771\u4EAC, Cairo \u0627\u0644\u0642\u0627\u0647\u0631\u0629, Bangkok \u0E01\u0E23\u0E38\u0E07\u0E40\u0E17\u0E1E.",
};

std::vector<std::u16string> Lines(int64_t count)
{
    std::vector<std::u16string> lines;
    const size_t samples = sizeof kSamples / sizeof kSamples[0];
    for (int64_t i = 0; i < count; ++i)
        lines.emplace_back(kSamples[size_t(i) % samples]);
    return lines;
}

// As many lines of the samples' words in a shuffled order (the same for
// every run), so that the glyphs stand at ever other fractions of a pixel
// as text a person types or a table shows does.
std::vector<std::u16string> VariedLines(int64_t count)
{
    std::vector<std::u16string> words;
    for (const char16_t* sample : kSamples) {
        std::u16string line(sample);
        for (size_t at = 0; at < line.size();) {
            const size_t space = std::min(line.find(u' ', at), line.size());
            if (space > at)
                words.push_back(line.substr(at, space - at));
            at = space + 1;
        }
    }
    std::mt19937 random(67);
    std::vector<std::u16string> lines;
    for (int64_t i = 0; i < count; ++i) {
        std::u16string line;
        while (line.size() < 48) {
            if (!line.empty())
                line += u' ';
            line += words[random() % words.size()];
        }
        lines.push_back(line);
    }
    return lines;
}

// The drawing benchmarks' lines: the samples again and again (range 1 is
// 0), or the samples' words shuffled (1).
std::vector<std::u16string> DrawnLines(const benchmark::State& state)
{
    return state.range(1) != 0 ? VariedLines(state.range(0)) : Lines(state.range(0));
}

NativeFontRef Font()
{
    static NativeFontRef font = [] {
        NativeFontDescription description;
        std::strcpy(description.faceName, "DejaVu Sans");
        description.height = -16;
        return NativeFontCreate(description);
    }();
    return font;
}

int64_t OursWidth(const std::vector<std::u16string>& lines)
{
    int64_t total = 0;
    NativeTextLayout layout;
    for (const std::u16string& line : lines) {
        layout.Build(Font(), reinterpret_cast<const uint16_t*>(line.data()), int32_t(line.size()));
        total += layout.Width();
    }
    return total;
}

// The peer's fonts: the same files our layout drew from, at the same size.
struct PeerFonts {
    std::vector<hb_font_t*> fonts;
    PeerFonts()
    {
        std::vector<std::string> paths;
        paths.emplace_back(NativeFontFilePath(Font()));
        for (uint32_t cp : {0x0E01u, 0x6F22u}) {
            NativeTextLayout probe;
            const uint16_t unit = uint16_t(cp);
            probe.Build(Font(), &unit, 1);
            if (!probe.Glyphs().empty())
                paths.emplace_back(NativeFontFilePath(probe.Glyphs()[0].font));
        }
        const int32_t size = NativeFontPixelSize(Font());
        for (const std::string& path : paths) {
            hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
            hb_face_t* face = hb_face_create(blob, 0);
            hb_font_t* font = hb_font_create(face);
            hb_font_set_scale(font, size * 64, size * 64);
            hb_face_destroy(face);
            hb_blob_destroy(blob);
            fonts.push_back(font);
        }
    }
    ~PeerFonts()
    {
        for (hb_font_t* font : fonts)
            hb_font_destroy(font);
    }
};

int64_t PeerWidth(const std::vector<std::u16string>& lines, const PeerFonts& peer, UBiDi* bidi, hb_buffer_t* buffer)
{
    int64_t total = 0;
    std::vector<int32_t> fontOf;
    std::vector<int32_t> scriptOf;
    for (const std::u16string& line : lines) {
        const auto* text = reinterpret_cast<const UChar*>(line.data());
        const int32_t length = int32_t(line.size());
        UErrorCode status = U_ZERO_ERROR;
        ubidi_setPara(bidi, text, length, 0, nullptr, &status);
        fontOf.assign(size_t(length), 0);
        scriptOf.assign(size_t(length), USCRIPT_COMMON);
        int32_t lastScript = USCRIPT_COMMON;
        for (int32_t i = 0; i < length;) {
            UChar32 cp = 0;
            const int32_t at = i;
            U16_NEXT(text, i, length, cp);
            int32_t f = 0;
            hb_codepoint_t glyph = 0;
            while (f + 1 < int32_t(peer.fonts.size()) && !hb_font_get_nominal_glyph(peer.fonts[size_t(f)], hb_codepoint_t(cp), &glyph))
                ++f;
            UErrorCode scriptStatus = U_ZERO_ERROR;
            int32_t script = uscript_getScript(cp, &scriptStatus);
            if (script == USCRIPT_COMMON || script == USCRIPT_INHERITED)
                script = lastScript;
            lastScript = script;
            for (int32_t k = at; k < i; ++k) {
                fontOf[size_t(k)] = f;
                scriptOf[size_t(k)] = script;
            }
        }
        const int32_t runs = ubidi_countRuns(bidi, &status);
        int64_t width64 = 0;
        for (int32_t r = 0; r < runs; ++r) {
            int32_t start = 0, runLength = 0;
            const UBiDiDirection direction = ubidi_getVisualRun(bidi, r, &start, &runLength);
            for (int32_t i = start; i < start + runLength;) {
                int32_t j = i + 1;
                while (j < start + runLength && fontOf[size_t(j)] == fontOf[size_t(i)] && scriptOf[size_t(j)] == scriptOf[size_t(i)])
                    ++j;
                hb_buffer_clear_contents(buffer);
                hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), length, unsigned(i), j - i);
                hb_buffer_set_direction(buffer, direction == UBIDI_RTL ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
                hb_buffer_set_script(buffer, hb_script_from_string(uscript_getShortName(UScriptCode(scriptOf[size_t(i)])), -1));
                hb_buffer_set_language(buffer, hb_language_get_default());
                hb_shape(peer.fonts[size_t(fontOf[size_t(i)])], buffer, nullptr, 0);
                unsigned count = 0;
                const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
                for (unsigned g = 0; g < count; ++g)
                    width64 += positions[g].x_advance;
                i = j;
            }
        }
        total += (width64 + 32) / 64;
    }
    return total;
}

// Empty when the two sides agree within 2%.
std::string Compare(int64_t ours, int64_t peer)
{
    if (ours <= 0 || peer <= 0)
        return "no width measured";
    if (std::llabs(ours - peer) * 50 > peer)
        return "widths differ: ours " + std::to_string(ours) + ", the peer's " + std::to_string(peer);
    return "";
}

void BM_TextLayout_Ours(benchmark::State& state)
{
    const std::vector<std::u16string> lines = Lines(state.range(0));
    if (Font() == nullptr) {
        state.SkipWithError("no font");
        return;
    }
    PeerFonts peer;
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_open();
    hb_buffer_t* buffer = hb_buffer_create();
    const std::string difference = Compare(OursWidth(lines), PeerWidth(lines, peer, bidi, buffer));
    ubidi_close(bidi);
    hb_buffer_destroy(buffer);
    (void)status;
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(OursWidth(lines));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_TextLayout_Peer(benchmark::State& state)
{
    const std::vector<std::u16string> lines = Lines(state.range(0));
    if (Font() == nullptr) {
        state.SkipWithError("no font");
        return;
    }
    PeerFonts peer;
    UBiDi* bidi = ubidi_open();
    hb_buffer_t* buffer = hb_buffer_create();
    const std::string difference = Compare(OursWidth(lines), PeerWidth(lines, peer, bidi, buffer));
    if (difference.empty()) {
        for (auto _ : state)
            benchmark::DoNotOptimize(PeerWidth(lines, peer, bidi, buffer));
        state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    } else {
        state.SkipWithError(difference.c_str());
    }
    ubidi_close(bidi);
    hb_buffer_destroy(buffer);
}

// Pango's side: one context and layout over the FreeType font map.
struct PangoSide {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    std::vector<std::string> lines;
    explicit PangoSide(const std::vector<std::u16string>& source)
    {
        map = pango_ft2_font_map_new();
        pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 96, 96);
        context = pango_font_map_create_context(map);
        pango_context_set_round_glyph_positions(context, FALSE);
        PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
        pango_font_description_set_absolute_size(description, double(NativeFontPixelSize(Font())) * PANGO_SCALE);
        layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
        for (const std::u16string& line : source) {
            gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(line.data()), glong(line.size()), nullptr,
                nullptr, nullptr);
            lines.emplace_back(utf8 != nullptr ? utf8 : "");
            g_free(utf8);
        }
    }
    ~PangoSide()
    {
        g_object_unref(layout);
        g_object_unref(context);
        g_object_unref(map);
    }
    int64_t Width()
    {
        int64_t total = 0;
        for (const std::string& line : lines) {
            pango_layout_set_text(layout, line.c_str(), int(line.size()));
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            total += (logical.width + PANGO_SCALE / 2) / PANGO_SCALE;
        }
        return total;
    }
};

void BM_TextLayoutVsPango_Ours(benchmark::State& state)
{
    const std::vector<std::u16string> lines = Lines(state.range(0));
    if (Font() == nullptr) {
        state.SkipWithError("no font");
        return;
    }
    PangoSide pango(lines);
    const std::string difference = Compare(OursWidth(lines), pango.Width());
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(OursWidth(lines));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_TextLayoutVsPango_Peer(benchmark::State& state)
{
    const std::vector<std::u16string> lines = Lines(state.range(0));
    if (Font() == nullptr) {
        state.SkipWithError("no font");
        return;
    }
    PangoSide pango(lines);
    const std::string difference = Compare(OursWidth(lines), pango.Width());
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(pango.Width());
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// --- drawing ---

constexpr int32_t kDrawWidth = 900;
constexpr int32_t kDrawHeight = 28;

// Our side: a DC on a white bitmap with the benchmark's font, text black.
struct OurDrawing {
    NativeBitmapRef bitmap = NativeBitmapCreate(kDrawWidth, kDrawHeight);
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    OurDrawing()
    {
        NativeDCSelectFont(dc, Font());
        NativeDCSetBackMode(dc, NativeBackMode::kTransparent);
        NativeDCSetTextColor(dc, 0);
    }
    ~OurDrawing()
    {
        NativeDCDelete(dc);
        NativeBitmapDelete(bitmap);
    }
    // Draws each line; the ink of the drawings when asked.
    int64_t Draw(const std::vector<std::u16string>& lines, bool measureInk)
    {
        int64_t ink = 0;
        for (const std::u16string& line : lines) {
            NativeBitmapFill(bitmap, 0x00FFFFFFu);
            NativeDCTextOut(dc, 2, 2, reinterpret_cast<const uint16_t*>(line.data()), int32_t(line.size()));
            if (!measureInk)
                continue;
            const uint32_t* pixels = NativeBitmapPixels(bitmap);
            for (int32_t i = 0; i < kDrawWidth * kDrawHeight; ++i)
                ink += 255 - int64_t(pixels[i] & 0xFFu);
        }
        return ink;
    }
};

// Pango's side: the layout above drawn into a coverage bitmap.
struct PangoDrawing {
    PangoSide pango;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(size_t(kDrawWidth) * kDrawHeight);
    FT_Bitmap bitmap {};
    explicit PangoDrawing(const std::vector<std::u16string>& lines) : pango(lines)
    {
        bitmap.rows = kDrawHeight;
        bitmap.width = kDrawWidth;
        bitmap.pitch = kDrawWidth;
        bitmap.buffer = buffer.data();
        bitmap.num_grays = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    }
    int64_t Draw(bool measureInk)
    {
        int64_t ink = 0;
        for (const std::string& line : pango.lines) {
            std::memset(buffer.data(), 0, buffer.size());
            pango_layout_set_text(pango.layout, line.c_str(), int(line.size()));
            pango_ft2_render_layout(&bitmap, pango.layout, 2, 2);
            if (!measureInk)
                continue;
            for (uint8_t coverage : buffer)
                ink += coverage;
        }
        return ink;
    }
};

// Empty when the two sides' ink agrees within 10%.
std::string CompareInk(const std::vector<std::u16string>& lines)
{
    OurDrawing ours;
    PangoDrawing peer(lines);
    const int64_t oursInk = ours.Draw(lines, true);
    const int64_t peerInk = peer.Draw(true);
    if (oursInk <= 0 || peerInk <= 0)
        return "nothing drawn";
    if (std::llabs(oursInk - peerInk) * 10 > peerInk)
        return "the drawings differ: ours has ink " + std::to_string(oursInk) + ", Pango's " + std::to_string(peerInk);
    return "";
}

void BM_TextDrawVsPango_Ours(benchmark::State& state)
{
    const std::vector<std::u16string> lines = DrawnLines(state);
    if (Font() == nullptr) {
        state.SkipWithError("no font");
        return;
    }
    const std::string difference = CompareInk(lines);
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    OurDrawing ours;
    for (auto _ : state)
        benchmark::DoNotOptimize(ours.Draw(lines, false));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_TextDrawVsPango_Peer(benchmark::State& state)
{
    const std::vector<std::u16string> lines = DrawnLines(state);
    if (Font() == nullptr) {
        state.SkipWithError("no font");
        return;
    }
    const std::string difference = CompareInk(lines);
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    PangoDrawing peer(lines);
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.Draw(false));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_TextDrawVsPango_Ours)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextDrawVsPango_Peer)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLayoutVsPango_Ours)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLayoutVsPango_Peer)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLayout_Ours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLayout_Peer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
