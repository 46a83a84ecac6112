// The virtual printer's PDF and PostScript documents over Cairo's surfaces,
// with the captured text shown through FreeType faces of the fonts' files.
#include "platform/native/NativePrintSurface.h"

#include "platform/native/NativeDCInternal.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

// A glyph's ink box at one em, from its place on the baseline (y down).
struct NativeGlyphInk {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// A face's glyph advances as the file's writer counts them: at one em,
// neither hinted nor rounded (NaN: not asked for yet), and the glyphs'
// ink boxes measured with them.
struct NativeFaceAdvances {
    cairo_scaled_font_t* unit = nullptr;
    std::vector<double> advances;
    std::vector<NativeGlyphInk> inks;
};

struct NativePrintDocument {
    cairo_surface_t* surface = nullptr;
    double width = 0;
    double height = 0;
    // The faces of the font files the pages used, held until the file is
    // finished; Cairo's caches may hold them longer.
    std::map<std::string, cairo_font_face_t*> faces;
    std::map<std::string, cairo_font_face_t*> boldFaces;
    std::map<cairo_font_face_t*, NativeFaceAdvances> advances;
    std::vector<double> steps;   // scratch of the glyph placing
};


namespace {

constexpr size_t kSpareRunsKept = 4096;
// A capture ended after the thread's own objects (a static one at the
// program's end) keeps nothing.
struct SpareRuns {
    std::vector<NativeCapturedRun> runs;
    bool ended = false;
    ~SpareRuns() { ended = true; }
};
thread_local SpareRuns tSpare;

} // namespace

NativeCapturedRun NativeSpareCapturedRun()
{
    if (tSpare.ended || tSpare.runs.empty())
        return {};
    NativeCapturedRun run = std::move(tSpare.runs.back());
    tSpare.runs.pop_back();
    return run;
}

void NativeKeepSpareRun(NativeCapturedRun&& run)
{
    if (tSpare.ended || tSpare.runs.size() >= kSpareRunsKept || run.glyphs.capacity() == 0)
        return;
    // Everything but the room goes.
    run.fontFile.clear();
    run.pixelSize = 0;
    run.emboldened = false;
    run.colour = 0;
    run.clipLeft = run.clipTop = run.clipRight = run.clipBottom = 0;
    run.glyphs.clear();
    run.x.clear();
    run.y.clear();
    run.utf8.clear();
    run.clusterBytes.clear();
    run.clusterGlyphs.clear();
    tSpare.runs.push_back(std::move(run));
}

void NativeKeepSpareRuns(std::vector<NativeCapturedRun>& runs)
{
    for (NativeCapturedRun& run : runs)
        NativeKeepSpareRun(std::move(run));
    runs.clear();
}

namespace {

const cairo_user_data_key_t kFaceKey = {};

void DoneFace(void* face)
{
    FT_Done_Face(static_cast<FT_Face>(face));
}

// The FreeType library of every document's faces, made once and kept for
// the process: Cairo lets a face go (DoneFace) when its caches drop it,
// which may be long after the document that made it was finished.
FT_Library SharedLibrary()
{
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

// The Cairo face of the file, made once per document; null when the file
// cannot be read.
cairo_font_face_t* FaceOf(NativePrintDocument* document, const std::string& file, bool bold)
{
    auto& cache = bold ? document->boldFaces : document->faces;
    if (auto found = cache.find(file); found != cache.end())
        return found->second;
    cairo_font_face_t* result = nullptr;
    FT_Library library = SharedLibrary();
    FT_Face face = nullptr;
    if (library != nullptr && FT_New_Face(library, file.c_str(), 0, &face) == 0) {
        result = cairo_ft_font_face_create_for_ft_face(face, 0);
        if (cairo_font_face_set_user_data(result, &kFaceKey, face, DoneFace) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(result);
            FT_Done_Face(face);
            result = nullptr;
        } else if (bold) {
            cairo_ft_font_face_set_synthesize(result, CAIRO_FT_SYNTHESIZE_BOLD);
        }
    }
    cache[file] = result;
    return result;
}

// The face's advances, made the first time the document asks for them.
NativeFaceAdvances& AdvancesOf(NativePrintDocument* document, cairo_font_face_t* face)
{
    NativeFaceAdvances& known = document->advances[face];
    if (known.unit == nullptr) {
        cairo_matrix_t identity;
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        known.unit = cairo_scaled_font_create(face, &identity, &identity, options);
        cairo_font_options_destroy(options);
    }
    return known;
}

// The glyph's advance at one em as the file's writer counts it when it
// places the glyph after another: the face's own advance, unhinted (the
// writer measures its fonts so). NaN when the face gives none.
double UnitAdvance(NativeFaceAdvances& known, unsigned long glyph)
{
    constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
    // Glyph indexes of a font file are 16 bits: anything above is no glyph.
    if (glyph > 0xFFFF || cairo_scaled_font_status(known.unit) != CAIRO_STATUS_SUCCESS)
        return kUnknown;
    if (known.advances.size() <= glyph) {
        known.advances.resize(size_t(glyph) + 1, kUnknown);
        known.inks.resize(size_t(glyph) + 1);
    }
    double& advance = known.advances[glyph];
    if (std::isnan(advance)) {
        const cairo_glyph_t one = {glyph, 0, 0};
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(known.unit, &one, 1, &extents);
        const bool measured = cairo_scaled_font_status(known.unit) == CAIRO_STATUS_SUCCESS;
        advance = measured ? extents.x_advance : 0;
        if (measured)
            known.inks[glyph] = {float(extents.x_bearing), float(extents.y_bearing),
                float(extents.x_bearing + extents.width), float(extents.y_bearing + extents.height)};
    }
    return advance;
}

// Whether the ink of the placed glyphs stays inside the rectangle, by the
// glyphs' ink boxes at one em, with the margin to spare all round: false
// when it may not (a glyph of a face that gives no measure included).
bool InkWithin(NativeFaceAdvances& known, const cairo_glyph_t* glyphs, size_t count, double size, double left,
    double top, double right, double bottom, double margin)
{
    for (size_t i = 0; i < count; ++i) {
        const unsigned long glyph = glyphs[i].index;
        if (std::isnan(UnitAdvance(known, glyph)))
            return false;
        const NativeGlyphInk& ink = known.inks[glyph];
        if (ink.right <= ink.left || ink.bottom <= ink.top)
            continue;   // a space: no ink
        if (glyphs[i].x + ink.left * size - margin < left || glyphs[i].x + ink.right * size + margin > right
            || glyphs[i].y + ink.top * size - margin < top || glyphs[i].y + ink.bottom * size + margin > bottom)
            return false;
    }
    return true;
}

// How far a glyph may move from where the layout put it to stand at the
// font's own advance after the glyph before it: half a pixel of the page,
// the most that the layout's own rounding of a place to a pixel moves it.
constexpr double kMostGlyphShift = 0.5;

// The most a piece of a run moves from where the piece before it would
// have put its first glyph, as a fraction of the size, where the glyphs'
// places allow: half the gap a reader takes for a space between words.
constexpr double kMostPieceGap = 0.05;

// Places the run's glyphs at the font's own advances, each within
// kMostGlyphShift of where the layout put it, in as few pieces as that
// allows. The layout's places are whole pixels of the screen's hinting;
// the file's writer places a glyph at the font's own advance after the one
// before unless told otherwise, and tells every other place to the reader
// one glyph at a time: a piece laid at the font's advances is written as
// one string. A piece is the longest that one shift of the font's advances
// keeps within reach of every glyph's place (the shifts each glyph allows
// still have one in common); the first piece takes the middle one, a piece
// after it the one nearest to where the piece before ends. A glyph off
// the line of the one before, or of a face that gives no advance, starts a
// piece of its own.
void TakeFontAdvances(NativePrintDocument* document, cairo_font_face_t* face, int32_t pixelSize,
    cairo_glyph_t* glyphs, size_t count)
{
    if (count < 2)
        return;
    NativeFaceAdvances& known = AdvancesOf(document, face);
    // steps[i]: the font's own distance from glyph i - 1 to glyph i.
    std::vector<double>& steps = document->steps;
    steps.resize(count);
    for (size_t i = 1; i < count; ++i)
        steps[i] = UnitAdvance(known, glyphs[i - 1].index) * double(pixelSize);
    // Where the piece before would have put the next glyph, when that glyph
    // is on its line: a piece starts within kMostPieceGap of the size from
    // there (a reader takes a gap of a tenth of the size for a space between
    // words), as near as its glyphs' reach allows.
    const double mostGap = kMostPieceGap * double(pixelSize);
    bool follows = false;
    double continuation = 0;
    size_t first = 0;
    while (first < count) {
        // From glyphs[first] on: the natural place of each glyph (its
        // advance after the one before, from where first was put), and the
        // shifts that keep every glyph so far within reach.
        double natural = glyphs[first].x;
        double lowest = -kMostGlyphShift;
        double highest = kMostGlyphShift;
        // A piece that could not come within a space's gap of it stands
        // apart by a gap of the layout's own, which a reader takes for a
        // space anyway; one that could not come within kMostPieceGap starts
        // as near as it can.
        const double wanted = follows ? continuation - glyphs[first].x : 0;
        const double spaceGap = 2 * mostGap;
        follows = follows && wanted - spaceGap <= kMostGlyphShift && wanted + spaceGap >= -kMostGlyphShift;
        if (follows) {
            lowest = std::max(lowest, wanted - mostGap);
            highest = std::min(highest, wanted + mostGap);
            if (lowest > highest)
                lowest = highest = std::clamp(wanted, -kMostGlyphShift, kMostGlyphShift);
        }
        size_t end = first + 1;
        for (; end < count && glyphs[end].y == glyphs[first].y && !std::isnan(steps[end]); ++end) {
            const double next = natural + steps[end];
            const double off = glyphs[end].x - next;
            const double low = std::max(lowest, off - kMostGlyphShift);
            const double high = std::min(highest, off + kMostGlyphShift);
            if (low > high)
                break;
            natural = next;
            lowest = low;
            highest = high;
        }
        const double shift = follows ? std::clamp(wanted, lowest, highest) : (lowest + highest) / 2;
        double place = glyphs[first].x + shift;
        glyphs[first].x = place;
        for (size_t i = first + 1; i < end; ++i) {
            place += steps[i];
            glyphs[i].x = place;
        }
        follows = end < count && glyphs[end].y == glyphs[first].y && !std::isnan(steps[end]);
        if (follows)
            continuation = place + steps[end];
        first = end;
    }
}

// What the page's text runs share while they are drawn one after another:
// the face, size and colour set last, so that a run like the one before
// sets nothing again; and the glyphs of the runs like it not yet shown.
// Runs of one face, size and colour that need no clip of their own go to
// the file's writer as one drawing: it writes their glyphs just as it
// would one run at a time, at a fraction of the cost of a drawing each.
struct RunState {
    cairo_font_face_t* face = nullptr;
    int32_t pixelSize = -1;
    NativeColor colour = 0;
    bool coloured = false;
    bool withText = false;
    std::vector<cairo_glyph_t> glyphs;
    std::string utf8;
    std::vector<cairo_text_cluster_t> clusters;
    // The face of the run before, and the font file and boldness it was
    // looked up for.
    const std::string* faceFile = nullptr;
    bool faceBold = false;
    cairo_font_face_t* lookedUp = nullptr;
};

// How far inside its clip a run's ink measured at one em must stay to be
// taken as inside without measuring it at its size: a tenth of a pixel,
// far more than the two measures can differ by.
constexpr double kInkMargin = 0.1;

void ShowGlyphs(cairo_t* cr, const std::vector<cairo_glyph_t>& glyphs, bool withText, const std::string& utf8,
    const std::vector<cairo_text_cluster_t>& clusters)
{
    if (glyphs.empty())
        return;
    if (!withText)
        cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    else
        cairo_show_text_glyphs(cr, utf8.data(), int(utf8.size()), glyphs.data(), int(glyphs.size()),
            clusters.data(), int(clusters.size()), cairo_text_cluster_flags_t(0));
}

// Shows the glyphs gathered so far.
void FlushRuns(cairo_t* cr, RunState* state)
{
    ShowGlyphs(cr, state->glyphs, state->withText, state->utf8, state->clusters);
    state->glyphs.clear();
    state->utf8.clear();
    state->clusters.clear();
}

void DrawRun(NativePrintDocument* document, cairo_t* cr, const NativeCapturedRun& run, RunState* state)
{
    // Runs of one font follow each other: the face of the one before is
    // taken again without a look through the document's faces.
    if (state->faceFile == nullptr || run.emboldened != state->faceBold || run.fontFile != *state->faceFile) {
        state->lookedUp = FaceOf(document, run.fontFile, run.emboldened);
        state->faceFile = &run.fontFile;
        state->faceBold = run.emboldened;
    }
    cairo_font_face_t* face = state->lookedUp;
    if (face == nullptr || run.glyphs.empty())
        return;
    const bool withText = !run.clusterBytes.empty();
    if (face != state->face || run.pixelSize != state->pixelSize || !state->coloured || run.colour != state->colour
        || withText != state->withText)
        FlushRuns(cr, state);
    if (face != state->face) {
        cairo_set_font_face(cr, face);
        state->face = face;
        state->pixelSize = -1;
    }
    if (run.pixelSize != state->pixelSize) {
        cairo_set_font_size(cr, run.pixelSize);
        state->pixelSize = run.pixelSize;
    }
    if (!state->coloured || run.colour != state->colour) {
        cairo_set_source_rgb(cr, double(run.colour & 0xFF) / 255.0, double((run.colour >> 8) & 0xFF) / 255.0,
            double((run.colour >> 16) & 0xFF) / 255.0);
        state->colour = run.colour;
        state->coloured = true;
    }
    state->withText = withText;
    const size_t first = state->glyphs.size();
    for (size_t i = 0; i < run.glyphs.size(); ++i)
        state->glyphs.push_back({run.glyphs[i], run.x[i], run.y[i]});
    TakeFontAdvances(document, face, run.pixelSize, state->glyphs.data() + first, run.glyphs.size());
    // The run is clipped to where it could be drawn only when its glyphs'
    // ink reaches out of it: a clip that cuts nothing leaves the page the
    // same and costs the file's writer a clip to compare at every run.
    // The glyphs' boxes kept at one em answer for a run well inside; one
    // near an edge or beyond is measured as the writer will draw it.
    bool clipped = !InkWithin(AdvancesOf(document, face), state->glyphs.data() + first, run.glyphs.size(),
        double(run.pixelSize), run.clipLeft, run.clipTop, run.clipRight, run.clipBottom, kInkMargin);
    if (clipped) {
        cairo_text_extents_t ink;
        cairo_glyph_extents(cr, state->glyphs.data() + first, int(run.glyphs.size()), &ink);
        const double inkLeft = state->glyphs[first].x + ink.x_bearing;
        const double inkTop = state->glyphs[first].y + ink.y_bearing;
        clipped = !(inkLeft >= run.clipLeft && inkTop >= run.clipTop && inkLeft + ink.width <= run.clipRight
            && inkTop + ink.height <= run.clipBottom);
    }
    if (!clipped) {
        if (withText) {
            state->utf8 += run.utf8;
            for (size_t i = 0; i < run.clusterBytes.size(); ++i)
                state->clusters.push_back({run.clusterBytes[i], run.clusterGlyphs[i]});
        }
        return;
    }
    // A clipped run is shown on its own, in its place among the others.
    std::vector<cairo_glyph_t> glyphs(state->glyphs.begin() + std::ptrdiff_t(first), state->glyphs.end());
    state->glyphs.resize(first);
    FlushRuns(cr, state);
    std::vector<cairo_text_cluster_t> clusters(run.clusterBytes.size());
    for (size_t i = 0; i < clusters.size(); ++i)
        clusters[i] = {run.clusterBytes[i], run.clusterGlyphs[i]};
    cairo_save(cr);
    cairo_rectangle(cr, run.clipLeft, run.clipTop, run.clipRight - run.clipLeft, run.clipBottom - run.clipTop);
    cairo_clip(cr);
    ShowGlyphs(cr, glyphs, withText, run.utf8, clusters);
    cairo_restore(cr);
}

// A page's drawing other than its text is mostly white paper with rules
// and boxes on it: it goes into the file as filled rectangles, each a run
// of one colour on a row carried down while the rows below repeat it, so
// that the file holds vectors and no image. A page of more rectangles than
// this (a picture, a shading) goes as its bitmap.
constexpr size_t kMostPageRectangles = 4096;

struct PageRectangle {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    uint32_t colour = 0;
};

// The rectangles of the page's pixels that are not white; false when there
// are more than kMostPageRectangles. The rows outside firstRow to endRow
// (excluded) are white and not read. A rectangle goes on down through a row
// whose run of its colour covers it, beside that run's own rectangle: the
// rules of a table cross each other, and a column's rule then stays one
// rectangle down the page instead of one between every two rows. The
// rectangles of one colour cover exactly its pixels.
bool PageRectangles(const uint32_t* pixels, int32_t width, int32_t height, int32_t firstRow, int32_t endRow,
    std::vector<PageRectangle>* out)
{
    std::vector<PageRectangle> open;
    std::vector<PageRectangle> row;
    std::vector<PageRectangle> carried;
    std::vector<uint8_t> taken;
    const uint32_t* above = nullptr;
    for (int32_t y = 0; y <= height; ++y) {
        row.clear();
        const uint32_t* line = y < height && y >= firstRow && y < endRow ? pixels + size_t(y) * size_t(width) : nullptr;
        // A row like the one above it (a table's rows between its rules)
        // carries every open rectangle on and opens none.
        const bool repeats = line != nullptr && above != nullptr
            && std::memcmp(line, above, size_t(width) * sizeof(uint32_t)) == 0;
        above = line;
        if (repeats) {
            for (PageRectangle& rectangle : open)
                rectangle.bottom = y + 1;
            continue;
        }
        // White is every colour bit set: a row whose pixels all keep every
        // bit when combined is blank (the common case, checked many pixels
        // a step).
        bool blank = true;
        if (line != nullptr) {
            uint32_t all = 0xFFFFFFu;
            for (int32_t x = 0; x < width; ++x)
                all &= line[x];
            blank = (all & 0xFFFFFFu) == 0xFFFFFFu;
        }
        if (blank && open.empty())
            continue;
        if (!blank) {
            for (int32_t x = 0; x < width;) {
                const uint32_t colour = line[x] & 0xFFFFFFu;
                int32_t end = x + 1;
                while (end < width && (line[end] & 0xFFFFFFu) == colour)
                    ++end;
                if (colour != 0xFFFFFFu)
                    row.push_back({x, end, y, y + 1, colour});
                x = end;
            }
        }
        // The row's runs lie left to right without overlapping: the one that
        // could cover an open rectangle is the first that ends after its
        // left edge. The same run taken by an open rectangle of its own
        // extent opens no new one.
        carried.clear();
        taken.assign(row.size(), 0);
        for (const PageRectangle& rectangle : open) {
            const auto run = std::upper_bound(row.begin(), row.end(), rectangle.left,
                [](int32_t left, const PageRectangle& r) { return left < r.right; });
            if (run != row.end() && run->left <= rectangle.left && run->right >= rectangle.right
                && run->colour == rectangle.colour) {
                carried.push_back(rectangle);
                carried.back().bottom = y + 1;
                if (run->left == rectangle.left && run->right == rectangle.right)
                    taken[size_t(run - row.begin())] = 1;
            } else {
                out->push_back(rectangle);
            }
        }
        for (size_t r = 0; r < row.size(); ++r)
            if (taken[r] == 0)
                carried.push_back(row[r]);
        open.swap(carried);
        if (out->size() + open.size() > kMostPageRectangles)
            return false;
    }
    return true;
}

void FillRectangles(cairo_t* cr, std::vector<PageRectangle>& rectangles)
{
    std::sort(rectangles.begin(), rectangles.end(),
        [](const PageRectangle& a, const PageRectangle& b) { return a.colour < b.colour; });
    for (size_t i = 0; i < rectangles.size();) {
        const uint32_t colour = rectangles[i].colour;
        cairo_set_source_rgb(cr, double((colour >> 16) & 0xFF) / 255.0, double((colour >> 8) & 0xFF) / 255.0,
            double(colour & 0xFF) / 255.0);
        // One fill each: readers place a lone rectangle on the pixel grid
        // exactly, where a path of many would blur its edges.
        for (; i < rectangles.size() && rectangles[i].colour == colour; ++i) {
            const PageRectangle& r = rectangles[i];
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            cairo_fill(cr);
        }
    }
}

} // namespace

void NativeBitmapSetTextCapture(NativeBitmapRef bitmap, NativeTextCapture* capture)
{
    if (bitmap != nullptr)
        bitmap->textCapture = capture;
}

NativeTextCapture* NativeBitmapTextCapture(NativeBitmapRef bitmap)
{
    return bitmap != nullptr ? bitmap->textCapture : nullptr;
}

NativePrintDocument* NativePrintDocumentCreate(const std::string& path, NativePrintFormat format,
    double widthPoints, double heightPoints, std::string* error)
{
    if (!(widthPoints >= 1 && heightPoints >= 1 && widthPoints <= 14400 && heightPoints <= 14400)) {
        *error = "the paper size has no page";
        return nullptr;
    }
    cairo_surface_t* surface = format == NativePrintFormat::kPdf
        ? cairo_pdf_surface_create(path.c_str(), widthPoints, heightPoints)
        : cairo_ps_surface_create(path.c_str(), widthPoints, heightPoints);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        *error = std::string(format == NativePrintFormat::kPdf ? "the PDF file" : "the PostScript file")
            + " cannot be made: " + cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto* document = new NativePrintDocument;
    document->surface = surface;
    document->width = widthPoints;
    document->height = heightPoints;
    return document;
}

bool NativePrintDocumentAddPage(NativePrintDocument* document, NativeBitmapRef bitmap,
    const std::vector<NativeCapturedRun>* runs)
{
    return NativePrintDocumentAddPageRows(
        document, bitmap, runs, 0, bitmap != nullptr ? NativeBitmapHeight(bitmap) : 0);
}

bool NativePrintDocumentAddPageRows(NativePrintDocument* document, NativeBitmapRef bitmap,
    const std::vector<NativeCapturedRun>* runs, int32_t firstRow, int32_t endRow)
{
    if (document == nullptr || bitmap == nullptr)
        return false;
    const int32_t width = NativeBitmapWidth(bitmap);
    const int32_t height = NativeBitmapHeight(bitmap);
    const uint32_t* pixels = NativeBitmapPixels(bitmap);
    cairo_t* cr = cairo_create(document->surface);
    // The paper first, white over the whole page: the file's writer keeps
    // the region that the page's drawings cover, joining each drawing to
    // it, and every drawing inside a region of one rectangle joins at no
    // cost, where a region of many text runs and rules grows with each.
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, document->width, document->height);
    cairo_fill(cr);
    cairo_restore(cr);
    std::vector<PageRectangle> rectangles;
    if (PageRectangles(pixels, width, height, std::max(0, firstRow), std::min(height, endRow), &rectangles)) {
        cairo_save(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        FillRectangles(cr, rectangles);
        cairo_restore(cr);
    } else {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            cairo_destroy(cr);
            return false;
        }
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int32_t y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
            const uint32_t* from = pixels + size_t(y) * size_t(width);
            for (int32_t x = 0; x < width; ++x)
                row[x] = from[x] | 0xFF000000u;
        }
        cairo_surface_mark_dirty(image);
        cairo_save(cr);
        // A hair under one point a pixel: renderers that round an image's far
        // edge up would otherwise stretch it over one pixel more than it has.
        cairo_scale(cr, 1.0 - 1.0 / 65536, 1.0 - 1.0 / 65536);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(image);
    }
    if (runs != nullptr) {
        RunState state;
        for (const NativeCapturedRun& run : *runs)
            DrawRun(document, cr, run, &state);
        FlushRuns(cr, &state);
    }
    cairo_show_page(cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return ok;
}

bool NativePrintDocumentClose(NativePrintDocument* document, std::string* error)
{
    if (document == nullptr)
        return true;
    cairo_surface_finish(document->surface);
    const cairo_status_t status = cairo_surface_status(document->surface);
    cairo_surface_destroy(document->surface);
    for (auto& [face, advances] : document->advances)
        if (advances.unit != nullptr)
            cairo_scaled_font_destroy(advances.unit);
    for (auto* cache : {&document->faces, &document->boldFaces})
        for (auto& [file, face] : *cache)
            if (face != nullptr)
                cairo_font_face_destroy(face);
    delete document;
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = std::string("the print file was not finished: ") + cairo_status_to_string(status);
        return false;
    }
    return true;
}
