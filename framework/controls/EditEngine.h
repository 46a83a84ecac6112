// The edit engine: one hidden VFrameTextEdit that the program shares to
// measure and draw styled text anywhere (list rows, titles), so that such
// text is laid out exactly as an edit box lays out its own: shaped, in
// visual order, with fallback fonts. CreateSharedEditEngine makes it at
// start-up and DisposeSharedEditEngine deletes it; while it does not exist
// every engine operation does nothing and answers 0. Each call sets
// everything it depends on (font, colour, alignment, reading order, text,
// size) before it measures or draws, so calls need no order. One thread;
// one caller at a time.
#pragma once

#include "framework/graphics/VRect.h"

#include <cstdint>

class VFrameTextEdit;
class VPainter;
class VString;

// The dialect a text is drawn for: its international manager's dialect and
// whether it reads right to left.
struct EditEngineDialect {
    int32_t dialect = 0;
    bool rightToLeft = false;
};

// What DrawTextWithEditEngine draws.
struct EditEngineTextRequest {
    // Whose font, size, style and text colour the text takes; null: the
    // current port's text state.
    VPainter* painter = nullptr;
    const VString* text = nullptr;
    // 0 left, 1 centre, 2 right; another value the editor's default (left).
    int16_t horizontal = 0;
    // 1 centred, 2 bottom, another value top (when not centred by flag).
    int16_t vertical = 0;
    // In the painter's coordinates.
    VRect rect;
    // A text wider than the rectangle is cut and ends with "...".
    bool ellipsis = false;
    // The printer's rendering (the screen's on this system).
    bool device = false;
    // Centred vertically and kept to one line.
    bool centred = false;
    // Null: dialect 0 and its script's reading order.
    const EditEngineDialect* dialect = nullptr;
    // The painter's size is pixels already, not points.
    bool sizeAsPixels = false;
};

// What MeasureMacTextWithEditEngine measures, and its answer.
struct EditEngineMeasureRequest {
    VPainter* painter = nullptr;
    const VString* text = nullptr;
    int16_t horizontal = 0;
    VRect rect;
    bool ellipsis = false;
    bool device = false;
    bool centred = false;
    bool sizeAsPixels = false;
    int32_t* width = nullptr;
    int32_t* height = nullptr;
};

// The text style the engine applies.
struct EngineTextStyle {
    int16_t fontNumber = 0;
    int32_t size = 12;            // pixels
    uint32_t colour = 0;          // 0x00BBGGRR
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool multiLine = false;
    bool multiLine2 = false;
};

// Makes the shared engine (a second call does nothing), and deletes it.
void CreateSharedEditEngine();
void DisposeSharedEditEngine();
// The engine, or null outside its life.
VFrameTextEdit* SharedEditEngine();

// The style of a painter (or, null, the current port) for a box of that
// height: font number, size in pixels (the painter's size in points turned
// into the screen's pixels unless sizeAsPixels), colour and faces; the text
// is multi-line unless singleLine is asked or the box is no higher than one
// and a half lines of the current port's font.
void GetEngineTextStyle(VPainter* painter, int32_t boxHeight, EngineTextStyle* out, bool singleLine,
    bool sizeAsPixels);

// Draws the request's text; answers the drawing's result (0 drawn; 0 also
// without an engine).
int32_t DrawTextWithEditEngine(const EditEngineTextRequest& request);
// Measures the request's text as DrawTextWithEditEngine would lay it out and
// writes the width and height the request points at; draws nothing.
int32_t MeasureMacTextWithEditEngine(const EditEngineMeasureRequest& request);
// The text cut to its longest beginning that fits the width with "..." and
// "..." appended, measured in the engine's font; nothing without an engine.
void TruncateWithEllipsis(VString& text, int32_t width);
