// Drawing of the toolbox layer's text-edit records (TbStyledTextEdit.h) for
// the edit frame and the styled text zone. A record is drawn into one
// offscreen bitmap that every such editor of the program shares (made at
// the first drawing, made again larger when an editor is wider or taller,
// freed at the framework's shutdown) and the editor's part of it copied to
// the painter in one transfer. The record's rectangles are in the editor's
// own coordinates. Each byte is a Mac Roman character drawn in its style's
// font (the font number's family, the size in pixels, bold, italic and
// underline from the face; the outline face as the hollow ring around the
// glyphs, the shadow face as that ring with a second one a pixel right and
// down) and colour, as wide as the record measures it (the font's own
// advance once InstallTextEditMeasuring ran, with the face's extra width,
// TbFaceExtraWidth), so that what is drawn is where clicks and the caret
// land.
#pragma once

#include <cstdint>

class VPainter;
struct TbTextEditRecord;

// Draws the record over the rectangle (0, 0, width, height) erased in the
// back colour (0x00BBGGRR): the selection of an active record highlighted,
// the text of the lines the view rectangle shows, and the caret of an
// active record with an empty selection while it is shown. The pixels go to
// the painter at its origin. False when no offscreen bitmap could be had
// (nothing is drawn).
bool DrawTextEditRecord(VPainter& painter, const TbTextEditRecord& te, int32_t width, int32_t height,
    uint32_t backColour);
// The shared bitmap's size (0 x 0 when there is none).
void GetTextEditOffscreenSize(int32_t* width, int32_t* height);
// Frees the shared bitmap and the fonts the drawing made.
void FreeTextEditOffscreen();
// Lends the styled records the widths their characters draw at in their
// fonts (TbTextMeasureHooks), so that the caret, clicks and the selection
// fall where the glyphs are; removed, each character takes its size's cell.
void InstallTextEditMeasuring();
void RemoveTextEditMeasuring();
