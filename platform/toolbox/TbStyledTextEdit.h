// Styled text-edit records: the toolbox record of TbTextEdit.h with a style
// (font number, face, size, colour) for every byte, and the routines that
// set, query, copy and apply styles, measure lines, map points to offsets,
// scroll the destination to the selection and blink the caret. Offsets are
// the record's (bytes of the system's character set); styles are given as
// runs, each from its start to the next run's start (the last one to the
// range's end). Drawing the record belongs to the layers with fonts.
#pragma once

#include "platform/toolbox/TbTextEdit.h"

#include <cstdint>
#include <vector>

struct TbTextStyleRun {
    int32_t start = 0;
    TbTextStyle style;
};

// What the layer with fonts lends styled records: the width a byte draws
// at in a style (0 or less: the style's cell). Without it every byte of a
// styled record is as wide as its size's cell (TbFontInfoForSize).
struct TbTextMeasureHooks {
    int16_t (*byteWidth)(const TbTextStyle& style, uint8_t byte, void* context) = nullptr;
    void* context = nullptr;
};
void TbSetTextMeasureHooks(const TbTextMeasureHooks& hooks);

// Modes of TbTextEditSetStyle and TbTextEditContinuousStyle.
constexpr int16_t kTbStyleFont = 1;
constexpr int16_t kTbStyleFace = 2;
constexpr int16_t kTbStyleSize = 4;
constexpr int16_t kTbStyleColour = 8;
constexpr int16_t kTbStyleAll = 15;
// Added to kTbStyleFace: each face bit given is removed when the whole
// selection has it, added otherwise.
constexpr int16_t kTbStyleToggle = 32;

// A new empty styled record; its first style is the current port's font,
// face and size (font 0, plain, 12 without a port) in black. Null when
// memory is short.
TbTextEditHandle TbTextEditStyleNew(const Rect& destRect, const Rect& viewRect);
// The style of the byte at the offset (the first style for an empty text
// or an unstyled record).
TbTextStyle TbTextEditStyleAt(const TbTextEditRecord* te, int32_t offset);
// The fields the mode names set on the selection's bytes; at a caret they
// make the style the text typed there next takes (until the selection
// moves). Nothing for an unstyled record. False when memory is short.
bool TbTextEditSetStyle(int16_t mode, const TbTextStyle& style, TbTextEditRecord* te);
// Whether the selection's bytes (or, for an empty selection, the style
// set at the caret, else the byte before it) share the fields the mode
// names; style takes the first byte's values.
bool TbTextEditContinuousStyle(int16_t mode, TbTextStyle* style, const TbTextEditRecord* te);
// The table index of a style in a styled record, added when new (the
// table compacted when full).
uint16_t TbTextEditStyleIndex(const TbTextStyle& style, TbTextEditRecord* te);
// The runs of [start, end), their starts counted from start; one run for
// an empty range.
std::vector<TbTextStyleRun> TbTextEditGetStyleRuns(int32_t start, int32_t end, const TbTextEditRecord* te);
// Styles [start, end) with runs whose starts count from start (runs that
// begin at or beyond the range's end are left out). False when memory is
// short or the record is not styled.
bool TbTextEditUseStyleRuns(int32_t start, int32_t end, const std::vector<TbTextStyleRun>& runs,
    TbTextEditRecord* te);
// Removes the selection.
void TbTextEditDelete(TbTextEditRecord* te);
// The height of lines first to last (from 0, inclusive, kept within the
// record's lines).
int32_t TbTextEditGetHeight(int32_t last, int32_t first, const TbTextEditRecord* te);
// The offset a point (local coordinates) lands on, and the top left corner
// of an offset's character.
int32_t TbTextEditGetOffset(Point point, const TbTextEditRecord* te);
Point TbTextEditGetPoint(int32_t offset, const TbTextEditRecord* te);
// The width of the character at the offset: its font's advance (or its
// size's cell) with the face's extra width, at least 1.
int32_t TbTextEditCharWidth(int32_t offset, const TbTextEditRecord* te);
// What a face adds to every character's advance: 1 for the outline, 2 for
// the shadow (outline and shadow together count as the shadow), -1 for
// condensed, 1 for extended.
int32_t TbFaceExtraWidth(uint8_t face);
// The x of an offset from the start of its line.
int32_t TbTextEditLineX(int32_t offset, const TbTextEditRecord* te);
// How far right of the destination's left edge a line starts: a styled
// record's lines stand at its alignment (flush left -2, flush right -1,
// centred 1, 0 the system's direction) in the destination's width; an
// unstyled record's at 0.
int32_t TbTextEditLineIndent(int32_t line, const TbTextEditRecord* te);
// The line (from 0) an offset stands on.
int32_t TbTextEditLineOf(int32_t offset, const TbTextEditRecord* te);
// Whether TbTextEditSelView moves the destination rectangle.
void TbTextEditAutoView(bool on, TbTextEditRecord* te);
// With automatic scrolling on: moves the destination rectangle so that the
// selection's moving end shows in the view rectangle.
void TbTextEditSelView(TbTextEditRecord* te);
// Blinks the caret of an active record every caret time.
void TbTextEditIdle(TbTextEditRecord* te);
// The offset of the character after, and before, the one at offset (over
// both bytes of a double-byte character of the system script), kept within
// the text.
int32_t TbTextEditNextOffset(int32_t offset, const TbTextEditRecord* te);
int32_t TbTextEditPreviousOffset(int32_t offset, const TbTextEditRecord* te);
