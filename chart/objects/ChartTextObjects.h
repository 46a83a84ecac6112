// Text objects: a block of text in one style with its justification, laid
// out in lines inside the object's rectangle (the height follows the text
// unless it is fixed), and its reference runs: pieces of the text that stand
// for a field of the current record or an expression of the language. Each
// run is one block: its start (from 1) and length in the text, then the
// reference record (table, field, the lengths of its two data parts, the
// format codes, the data: the expression's text and the format text). The
// area shows the references' names, or their values in values mode.
// Layer: chart.
#pragma once

#include "chart/module/ChartViewport.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plotwell {

struct ChartArea;

constexpr int32_t kMostTextCharacters = 32760;
constexpr int16_t kTableExpression = -3;

// The run block's fields.
constexpr int32_t kRunStartAt = 0;
constexpr int32_t kRunLengthAt = 2;
constexpr int32_t kRunTableAt = 4;
constexpr int32_t kRunFieldAt = 6;
constexpr int32_t kRunFirstLengthAt = 8;
constexpr int32_t kRunSecondLengthAt = 10;
constexpr int32_t kRunFormatAt = 12;
constexpr int32_t kRunFormat2At = 13;
constexpr int32_t kRunDataAt = 14;

struct ChartTextAttributes {
    int16_t font = 1;
    int16_t size = 12;
    uint8_t face = 0;
    int8_t justification = 0;
    uint32_t color = 0;   // as stored (the language's bytes reversed)
};

// The area's defaults for new text objects, and its values mode.
ChartTextAttributes AreaTextDefaults(const ChartArea& area);
void SetAreaTextDefaults(ChartArea& area, const ChartTextAttributes& attributes);
bool AreaShowsValues(const ChartArea& area);
void SetAreaShowsValues(ChartArea& area, bool on);

// The text object open for editing, when it is still one of the area's
// objects (else editing ends: null).
Handle EditedTextObject(ChartArea& area);

ChartTextAttributes TextObjectAttributes(Handle object);
void SetTextObjectAttributes(Handle object, const ChartTextAttributes& attributes);

// The style of a pasted text's first run, read from the clipboard's style
// data ('styl': a 16-bit run count, then per run 20 bytes of a 32-bit
// start, the line height and ascent, the font, a face byte and a filler,
// the size, and red, green and blue as 16-bit components, all big-endian):
// the font, size, face and colour replace the given style's. False (the
// style unchanged) when the bytes hold no whole run, or its font or size
// is out of range.
bool ReadPastedTextStyle(const uint8_t* bytes, int32_t size, ChartTextAttributes* style);

// A text object of the characters in the rectangle with the area's default
// attributes; its height follows the text.
[[nodiscard]] OSErr NewTextObject(ChartArea& area, const char* text, int32_t length, const DocRect& bounds,
    Handle* out);
// The copy's own text and runs (after its header was copied).
[[nodiscard]] OSErr DuplicateTextParts(Handle copy);
int32_t TextObjectLength(Handle object);
std::string TextObjectText(Handle object);

// A range end inside a run moves to the run's end, a start inside one to
// just before it.
void SnapRangeToRuns(Handle runs, int32_t* start, int32_t* end);
// Clamps the range to the text and snaps it to the runs.
void SetTextObjectSelection(Handle object, int32_t start, int32_t end);
// Replaces the characters start..end (offsets from 0) by the text; the runs
// inside the range go, the later ones move, and a run given (the object
// takes it) covers the new characters. False (with a beep) when the text
// would pass 32760 characters; nothing changes then.
bool ReplaceTextRange(ChartArea& area, Handle object, int32_t start, int32_t end, const std::string& text,
    Handle run);

// Copies of the reference runs inside start..end (a range snapped to the
// runs), their places counted from start; none when memory is short.
std::vector<Handle> CopyRunsInRange(Handle object, int32_t start, int32_t end);
// The runs (taken over) back over the characters from start on, their
// places counted from start; a run that does not fit the text, or overlaps
// one it has, is freed.
void InsertRunsAt(Handle object, int32_t start, const std::vector<Handle>& runs);

// A reference record (its run fields 0): a field name read by the host
// gives a field reference, any other text an expression.
[[nodiscard]] int16_t ParseReferenceText(const unsigned char* text, Handle* out);
[[nodiscard]] OSErr NewFieldReference(int16_t table, int16_t field, Handle* out);
// The format of a reference: a text of one or two digits is an item of the
// module's format list, a text equal to an item is that item; the item's
// date or time code is kept with the text.
[[nodiscard]] OSErr SetReferenceFormat(Handle* run, const unsigned char* format);
// The name between the reference brackets, or the value in values mode.
std::string ReferenceDisplayText(ChartArea& area, Handle run);
// Every reference's text made again from its display text; true when the
// object's text changed.
bool RefreshReferenceValues(ChartArea& area, Handle object);
bool RefreshReferencesInList(ChartArea& area, Handle list);

// The height follows the text (unless fixed).
void ApplyAutoHeight(ChartArea& area, Handle object);
void DrawTextObject(ChartArea& area, Handle object);

} // namespace plotwell
