// The virtual printer's documents: PDF or PostScript files of pages of one
// size in points, written through Cairo's surfaces. A page is a 32-bit
// bitmap shown one pixel a point, with the text that was drawn into it
// kept as text: while a text capture is attached to a bitmap, the device
// context's text output records its glyph runs (font file, size, colour,
// glyph positions and the characters) instead of rasterising them, and
// the page shows them as the font's own outlines over the bitmap, so a
// reader of the file finds the characters. A bitmap of few shapes on white
// (rules, boxes) goes into the file as filled rectangles, any other as an
// image. Only this layer includes
// Cairo's and FreeType's headers.
#pragma once

#include "platform/native/NativeDC.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct NativePrintDocument;

enum class NativePrintFormat : uint8_t {
    kPdf,
    kPostScript,
};

// One glyph run as the device context laid it out, in device pixels.
struct NativeCapturedRun {
    std::string fontFile;
    int32_t pixelSize = 0;
    bool emboldened = false;
    NativeColor colour = 0;
    // The drawable area's bounds when the run was drawn (the clip).
    int32_t clipLeft = 0;
    int32_t clipTop = 0;
    int32_t clipRight = 0;
    int32_t clipBottom = 0;
    // The glyphs, pen positions on the baseline in device pixels.
    std::vector<uint32_t> glyphs;
    std::vector<double> x;
    std::vector<double> y;
    // The characters in UTF-8, one cluster per laid-out cluster: its byte
    // count and glyph count. None for a layout drawn without its
    // characters: the glyphs alone.
    std::string utf8;
    std::vector<int32_t> clusterBytes;
    std::vector<int32_t> clusterGlyphs;
};

// Runs let go (a capture cleared or ended) keep their storage for the runs
// captured next on the same thread: a printed page's runs give theirs to
// the next page's, without their lists made again. A few thousand are kept
// at most; the rest are freed.
// An empty run, with the room of one let go when there is one.
NativeCapturedRun NativeSpareCapturedRun();
// Keeps the runs' storage (the list is empty afterwards).
void NativeKeepSpareRuns(std::vector<NativeCapturedRun>& runs);
void NativeKeepSpareRun(NativeCapturedRun&& run);

// The runs drawn into one bitmap while the capture is attached.
class NativeTextCapture {
public:
    NativeTextCapture() = default;
    ~NativeTextCapture() { NativeKeepSpareRuns(fRuns); }
    NativeTextCapture(const NativeTextCapture&) = delete;
    NativeTextCapture& operator=(const NativeTextCapture&) = delete;

    void Add(NativeCapturedRun run) { fRuns.push_back(std::move(run)); }
    const std::vector<NativeCapturedRun>& Runs() const { return fRuns; }
    // The runs, handed over; the capture is empty afterwards.
    std::vector<NativeCapturedRun> TakeRuns() { return std::exchange(fRuns, {}); }
    void Clear() { NativeKeepSpareRuns(fRuns); }

private:
    std::vector<NativeCapturedRun> fRuns;
};

// While attached (not null), text drawn into the bitmap goes into the
// capture; the capture stays the caller's and must outlive the attachment.
void NativeBitmapSetTextCapture(NativeBitmapRef bitmap, NativeTextCapture* capture);
NativeTextCapture* NativeBitmapTextCapture(NativeBitmapRef bitmap);

// Null, with the reason in *error, when the file cannot be made or the
// size is not that of a page (1 to 14,400 points a side).
NativePrintDocument* NativePrintDocumentCreate(const std::string& path, NativePrintFormat format,
    double widthPoints, double heightPoints, std::string* error);
// Adds a page: the bitmap at the page's top-left corner, then the
// captured runs over it (null: none), each clipped to its drawable area.
// False when the page could not be written.
bool NativePrintDocumentAddPage(NativePrintDocument* document, NativeBitmapRef bitmap,
    const std::vector<NativeCapturedRun>* runs);
// The same for a bitmap known to be white outside its rows firstRow to
// endRow (excluded): those rows alone are read.
bool NativePrintDocumentAddPageRows(NativePrintDocument* document, NativeBitmapRef bitmap,
    const std::vector<NativeCapturedRun>* runs, int32_t firstRow, int32_t endRow);
// Finishes the file and frees the document; false, with the reason in
// *error, when the file was not completed. Null does nothing (true).
bool NativePrintDocumentClose(NativePrintDocument* document, std::string* error);
