// Picture buttons and picture pop-up menus of forms: active objects whose
// picture is cut into columns x rows equal cells (numbered from 1, left to
// right, then top to bottom), the object's value choosing the cell shown.
// Their display format text says how: "columns;rows;picture" and, for a
// button, ";options;value", for a menu ";horizontal margin;vertical
// margin;options" (fields split by the program's parameter separator). The
// picture is a 'PICT' resource (":id" from the open resource files, "?id"
// the structure's own) or a picture variable named by the rest. A press on
// a button steps through its cells; a press on a menu opens the whole
// picture as a menu of cells. One thread: the fiber of the process that
// shows the form.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <string>
#include <vector>

class VFormContext;
class VFormObject;
class VPainter;
struct VI_EditorObject;
class VI_ObjectOwner;

// The display kinds of active objects drawn here.
constexpr uint8_t kKindPictureMenu = 17;
constexpr uint8_t kKindPictureButton = 27;

// Option flags of the strip.
constexpr int32_t kPictureSwitchContinuously = 0x01;   // steps while the mouse is held
constexpr int32_t kPictureLoopBack = 0x02;             // after the last cell, the first
constexpr int32_t kPictureRolloverCell = 0x10;         // a cell of its own under the mouse
constexpr int32_t kPictureSwitchBack = 0x20;           // back to the first cell at the release
constexpr int32_t kPictureTransparent = 0x40;          // the form shows behind each cell
constexpr int32_t kPictureLastDisabled = 0x80;         // the last cell is the disabled image
// The option bits from this one up are the transfer mode of the drawing.
constexpr int32_t kPictureModeShift = 14;

// The first id tried for a picture menu's own menu.
constexpr int16_t kPictureMenuFirstId = 2578;
// A button steps at most once in this many ticks.
constexpr uint32_t kPictureStepTicks = 8;

// The strip of a picture button or picture menu, read from its format.
struct VPictureButtonInfoBlock {
    // Reads the fields of the format text (Pascal); the picture is not
    // read. A missing or empty columns or rows field gives 0; the menu
    // values and the options keep what they held; a negative button value
    // gives 0.
    void ParseFormat(const unsigned char* format, bool menu, unsigned char separator);
    // The picture the reference names: ":id" a 'PICT' resource of the open
    // resource files (with its 'MASK'), "?id" the structure's own, else the
    // picture variable of that name ("<>" before an interprocess one).
    void LoadPicture();
    // A picture variable's value read again (nothing for a resource); none
    // when the value is no picture.
    void ReadPictureVariable();

    // The picture's bytes (a QuickDraw picture; empty: none). No parsed
    // mark is kept: the objects read their format when they are made and
    // at each new format, so a strip in hand is always parsed.
    std::vector<uint8_t> picture;
    // Whether the picture has a 'MASK' of its id. Its bytes are not kept:
    // the cells are drawn from the picture alone (a transparent strip
    // leaves its white pixels out instead).
    bool hasMask = false;
    // Menus: the margins around the picture in the menu.
    int32_t menuValue1 = 0;
    int32_t menuValue2 = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t options = 0;
    // Buttons: the cycle delay in ticks (0: none).
    int32_t buttonValue = 0;
    // The picture's reference text (":id", "?id" or a variable's name).
    std::string reference;
};

// The strip of the object (its display format, the picture read as its
// reference says); false when the object is no picture button or menu.
bool ReadPictureStrip(const VFormObject& object, VPictureButtonInfoBlock* strip);

// The cell n (from 1) of a frame cut into columns x rows: the remainders
// of the divisions go to the last cells. False when there is no such cell.
bool GetPictureCellRect(int32_t n, const Rect& frame, Rect* cell, int32_t columns, int32_t rows);
// The cell (from 1) under the point; the last row or column beyond.
int32_t FindPictureCell(const Rect& frame, int32_t columns, int32_t rows, Point point);

// The cells a button steps through: columns x rows (a single cell counts
// as two), less the disabled image and, above two, less the rollover cell.
int32_t PictureButtonCellsInUse(const VPictureButtonInfoBlock& strip);
// The cell a held button shows next: shown is the cell on show, start the
// value when the press began, direction +1 or -1 (Shift), inside whether
// the mouse is over the button.
int32_t NextPictureButtonCell(const VPictureButtonInfoBlock& strip, int32_t shown, int32_t start, int32_t direction,
    bool inside);
// What the release on cell makes of a press that began at start: the
// button's new value, and whether the object was clicked.
struct PictureButtonRelease {
    int32_t value = 0;
    bool clicked = false;
    bool switchedBack = false;
};
PictureButtonRelease ReleasePictureButton(const VPictureButtonInfoBlock& strip, int32_t cell, int32_t start);
// The value a cycling button steps to.
int32_t CyclePictureButtonValue(const VPictureButtonInfoBlock& strip, int32_t value);

// Draws cell n of the strip's picture scaled so that the cell covers the
// destination (a grey frame without a picture), greyed when disabled.
void DrawPictureCell(VPainter& painter, const Rect& destination, const VPictureButtonInfoBlock& strip, int32_t n,
    bool disabled);
// The picture a bevel button's reference (Pascal) names, its bytes: ":n"
// picture n of the picture library, "?n" the structure's picture n (both
// the structure's pictures), else the picture variable of that name ("<>"
// before an interprocess one); empty for none.
std::vector<uint8_t> BevelPictureBytes(const unsigned char* reference);
// The owner the looks ask for a bevel button's pictures (BevelPictureBytes)
// while they draw it; nothing else of the object.
VI_ObjectOwner& BevelPictureSource();
// The form editor's picture button or picture menu (its display kind, its
// format text and its picture's bytes): the first cell, enabled, over its
// rectangle. False for another kind.
bool DrawEditorPictureStrip(VPainter& painter, const VI_EditorObject& object);
// Draws a picture button or picture menu in its rectangle: the cell of its
// value (a button's value + 1), the rollover cell while the mouse is over
// a button that has one.
void DrawPictureObject(VPainter& painter, VFormObject& object);

// A press on a picture button (click at the point) or picture menu:
// follows it to its end. True when the object was clicked (its value
// changed, it switched back, or it cycles).
bool PressPictureObject(VFormContext& context, VFormObject& object, Point click, uint16_t modifiers);

// A picture button pressed from the keyboard: one step forward, as for a
// press at its centre, shown a moment. True when the object was clicked.
bool KeyPressPictureButton(VFormContext& context, VFormObject& object);

// Idle time of a picture button: the rollover state follows the mouse and
// a cycling button steps once its delay has passed. True when it needs
// drawing again.
bool StepPictureButton(VFormContext& context, VFormObject& object, uint32_t now);

// --- pictures dragged in their frame ---
// A picture variable or field shown in the display format that draws it
// on the background (3) carries its placement at its end: its offsets in
// the frame and the index (0 to 7) of its drawing mode, each a big-endian
// 16-bit word. While it is dragged its index is kDraggingModeIndex.
constexpr int16_t kPictureOnBackgroundFormat = 3;
constexpr int16_t kDraggingModeIndex = 2;
constexpr int16_t kDrawingModeCount = 8;
// A drag starts once the mouse has moved this far on either axis.
constexpr int32_t kPictureDragSlop = 3;
struct PicturePlacement {
    int16_t h = 0;
    int16_t v = 0;
    int16_t mode = 0;
};
// Reads the placement at the end of the picture's bytes (false when they
// are too few); a mode word whose first byte is not 0 has its 6 bytes
// reversed in place first.
bool ReadPicturePlacement(uint8_t* bytes, int32_t length, PicturePlacement* placement);
bool WritePicturePlacement(uint8_t* bytes, int32_t length, const PicturePlacement& placement);
// Draws a picture value on the frame's background at the offsets of its
// placement, clipped to the frame.
void DrawPictureInFrame(VPainter& painter, const Rect& frame, const uint8_t* bytes, int32_t length);
// A press on a picture variable shown on its background: a double click
// chooses its drawing mode; a press moved 3 pixels drags the picture in
// its frame until the release. False when the press was not the
// picture's (not such an object, or released before it moved).
bool TrackPictureClick(VFormContext& context, VFormObject& object, Point click, uint32_t when);
// The window of the eight drawing modes, the index's cell framed: a click
// on a cell chooses its index. True when one other than *index was chosen
// (it is then in *index).
bool ChooseDrawingMode(int16_t* index);

