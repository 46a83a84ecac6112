// The controls the form editor shows in its layout: tab controls, bevel
// buttons, pop-ups and button grids drawn from the editor's object through
// a look, in the object's font, size, style and colours, enabled and not
// pressed. The editor hands each object as a record of what it keeps. One
// thread.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <string>
#include <vector>

class VI_Handler;
class VPainter;

struct VI_EditorObject {
    Rect bounds = {};
    uint8_t kind = 0;                 // the object's display kind
    int16_t fontId = 0;
    int16_t fontSize = 0;
    int16_t fontStyle = 0;
    int32_t foreColorCode = -1;
    int32_t backColorCode = -2;
    std::string text;                 // the object's title (Mac text)
    std::string format;               // the object's format text
    // A tab control's labels from its string list; empty: one tab labelled
    // with the text.
    std::vector<std::string> labels;
    // A picture button's or picture menu's picture (a QuickDraw
    // picture's bytes; empty: none).
    std::vector<uint8_t> picture;
};

// The editor's picture buttons and picture menus (their cells cut from
// one picture) are drawn by the form runtime's picture controls:
// DrawEditorPictureStrip (FormPictureControls.h).

// Each draws the object through the handler; false when it is null.
bool DrawEditorTabControl(VPainter& painter, const VI_EditorObject& object, VI_Handler* handler);
bool DrawEditorBevelButton(VPainter& painter, const VI_EditorObject& object, VI_Handler* handler);
bool DrawEditorPopup(VPainter& painter, const VI_EditorObject& object, VI_Handler* handler);
bool DrawEditorButtonGrid(VPainter& painter, const VI_EditorObject& object, VI_Handler* handler);
