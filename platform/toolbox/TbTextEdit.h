// The toolbox layer's text-edit records: a text held in a relocatable block
// with its selection, view and destination rectangles, font, size and face,
// line height and ascent, justification and line starts, and the record
// routines that make, fill, key, click and measure it. Positions are 32-bit
// so that texts beyond 32,767 bytes keep their place. The text is bytes of
// the system's character set; drawing comes with the drawing layer.
// Character widths are fixed per record (the font's widest character, see
// TbGetFontInfo) until the drawing layer measures text.
#pragma once

#include "platform/toolbox/TbPalette.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

// The current port's font metrics.
struct TbFontInfo {
    int16_t ascent;
    int16_t descent;
    int16_t widMax;
    int16_t leading;
};
// The metrics of the current port's font size (12 points for size 0 or no
// port). TODO: the proportions of a typical text face stand in for the
// font's own metrics until the drawing layer lends its font engine here.
void TbGetFontInfo(TbFontInfo* info);
// The same metrics for a size in points (12 for 0 or less).
TbFontInfo TbFontInfoForSize(int16_t size);

// The system's text direction: 0 left to right, -1 right to left.
constexpr int16_t kTbJustLeft = 0;
constexpr int16_t kTbJustRight = -1;
int16_t TbGetSysJust();
void TbSetSysJust(int16_t just);

// The font number of the password font: its characters are shown masked.
constexpr int16_t kTbPasswordFont = 102;
// Bit of TbTextEditRecord::flags set when the record's font is the password font.
constexpr uint16_t kTbTextEditPasswordFlag = 0x8000;

// A character style of a styled record (TbStyledTextEdit.h).
struct TbTextStyle {
    int16_t font = 0;
    uint8_t face = 0;
    int16_t size = 0;
    RGBColor colour{0, 0, 0};
    bool operator==(const TbTextStyle& other) const
    {
        return font == other.font && face == other.face && size == other.size && colour.red == other.colour.red &&
            colour.green == other.colour.green && colour.blue == other.colour.blue;
    }
};

struct TbTextEditRecord {
    Rect destRect;
    Rect viewRect;
    int16_t lineHeight = 0;
    int16_t fontAscent = 0;
    int16_t charWidth = 0;
    int32_t selStart = 0;
    int32_t selEnd = 0;
    bool active = true;
    int16_t just = kTbJustLeft;
    int32_t teLength = 0;
    Handle hText = nullptr;     // owned; teLength bytes
    int16_t txFont = 0;
    uint8_t txFace = 0;
    int16_t txSize = 0;
    uint16_t flags = 0;         // kTbTextEditPasswordFlag
    int16_t createFlag = 0;     // given at creation, kept for the owner
    void* owner = nullptr;      // not owned
    std::vector<int32_t> lineStarts{0};   // one per line; recomputed by TbTextEditCalText
    // A styled record keeps a style per byte (an index into its table);
    // text put in takes the style of the byte it replaces or follows.
    // Its characters are as wide, and its lines as high, as their sizes
    // make them.
    bool styled = false;
    std::vector<TbTextStyle> styleTable;   // entry 0 the record's first style
    std::vector<uint16_t> charStyles;      // teLength entries when styled
    // A style set at a caret: the text typed there next takes it; any
    // selection change drops it.
    bool hasPendingStyle = false;
    TbTextStyle pendingStyle;
    bool autoView = false;                 // TbTextEditSelView scrolls
    bool caretShown = true;                // blinks with TbTextEditIdle
    uint32_t caretTick = 0;
};

struct TbTextEditDeleter {
    void operator()(TbTextEditRecord* record) const;
};
using TbTextEditHandle = std::unique_ptr<TbTextEditRecord, TbTextEditDeleter>;

// A new empty record with the current port's font, size and face (font 0,
// size 12, plain without a port) and the line height and ascent of its
// font; null when memory is short.
TbTextEditHandle TbTextEditNew(const Rect& destRect, const Rect& viewRect, int16_t flag, void* owner);

// Replaces the text by length bytes; the caret goes to the end.
// kTbMemFullErr (the record unchanged) when memory is short.
[[nodiscard]] OSErr TbTextEditSetText(const void* bytes, int32_t length, TbTextEditRecord* te);
// What typing and inserting may bring a record's text to: its length is a
// 16-bit count. A text set whole may be longer (it keeps its positions);
// typing or inserting into it is then refused unless the text shrinks.
constexpr int32_t kTbTextEditMaxLength = 32767;
// The change would take the text past kTbTextEditMaxLength.
constexpr OSErr kTbTextEditFullErr = -1;

// Replaces the selection by length bytes; the caret goes after them.
// kTbTextEditFullErr (the record unchanged) when the text would grow past
// kTbTextEditMaxLength.
[[nodiscard]] OSErr TbTextEditInsert(const void* bytes, int32_t length, TbTextEditRecord* te);
// The text's first byte (null when empty); valid until the text changes.
const uint8_t* TbTextEditText(const TbTextEditRecord* te);
// Copies at most max bytes of the text into out; the number copied (0 for
// no record or an empty text).
int32_t TbTextEditGetText(const TbTextEditRecord* te, void* out, int32_t max);
// Kept inside the text and in order.
void TbTextEditSetSelect(int32_t start, int32_t end, TbTextEditRecord* te);
// The record's own key handling: a character of 32 or more (or Return or Tab)
// replaces the selection (dropped when that would grow the text past
// kTbTextEditMaxLength), Backspace (8) and Delete (127) remove, Home (1),
// End (4) and the arrows (28-31) move the caret.
void TbTextEditKey(uint16_t key, TbTextEditRecord* te);
// The caret to the character at the point (local coordinates); with extend
// the selection is extended to it.
void TbTextEditClick(Point point, bool extend, TbTextEditRecord* te);
// The line starts: a line ends after each carriage return.
void TbTextEditCalText(TbTextEditRecord* te);
int32_t TbTextEditLineCount(const TbTextEditRecord* te);
// The lines the view rectangle shows.
int32_t TbTextEditViewLines(const TbTextEditRecord* te);
void TbTextEditActivate(TbTextEditRecord* te);
void TbTextEditDeactivate(TbTextEditRecord* te);
// kTbJustLeft, kTbJustRight or 1 (centred).
void TbTextEditSetAlignment(int16_t just, TbTextEditRecord* te);
