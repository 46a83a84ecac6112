// Bevel buttons: the parameter string of a bevel button (title, picture
// references, title position, which parts show, style, margins, icon
// offset, pop-up kind, link title), parsed into VI_BevelInfoBlock, laid out
// inside the button and answering the questions of drawing and tracking.
// The parameter string is outside data (stored in the form): the parser
// reads at most the string's length byte and never past it.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <vector>

class VIObj;
class VI_Handler;

class VI_BevelInfoBlock : public VObject {
public:
    VI_BevelInfoBlock();
    VI_BevelInfoBlock(const VI_BevelInfoBlock&) = delete;
    VI_BevelInfoBlock& operator=(const VI_BevelInfoBlock&) = delete;
    ~VI_BevelInfoBlock() override = default;

    void Reset();
    // From a bare description: the title is the parameter string.
    void LoadFromDescription(VIObj& ctl, VI_Handler& handler, bool reset);
    // Parses the Pascal parameter string; answers the position after the
    // last field read.
    int32_t Parse(const unsigned char* s);
    void Layout(VIObj& ctl, VI_Handler& handler);
    void UpdateLayout(VIObj& ctl, VI_Handler& handler);
    bool IsTrackable() const;
    // 2 the pop-up part, 1 the button part, 0 neither.
    int16_t HitPopupPart(Point point) const;

    uint8_t parsed = 0;
    uint8_t needsLayout = 1;
    unsigned char title[256] = {};
    unsigned char pictureRef[256] = {};
    int16_t iconWidth = 0;
    int16_t iconHeight = 0;
    unsigned char backgroundRef[256] = {};
    int16_t titlePosition = 0;
    uint8_t showTitle = 0;
    uint8_t showIcon = 1;
    int16_t style = 1;
    int16_t marginH = 10;
    int16_t marginV = 10;
    int16_t iconOffset = 0;
    Rect titleRect = {};
    Rect iconRect = {};
    Rect arrowRect = {};
    Rect buttonRect = {};
    Rect contentRect = {};
    uint8_t titleHasBreaks = 0;
    int16_t popupKind = 0;
    uint8_t linkTitle = 0;
    // The title as shown: references resolved, "\" turned into breaks.
    unsigned char shownTitle[256] = {};
    // The pictures (QuickDraw pictures' bytes; empty: none): the icon, four
    // state images stacked, and the background of styles 4, 1966, 1967.
    std::vector<uint8_t> picture;
    std::vector<uint8_t> background;
    // Where the whole pictures are drawn for the state shown, so that the
    // icon's image of that state falls in iconRect.
    Rect iconDrawRect = {};
    Rect backgroundDrawRect = {};
    // The pictures the description's owner gives for the references; the
    // icon's size from its picture.
    void LoadPictures(VIObj& ctl);
    // The draw rectangles for the state (hiliteState), enabled or not, and
    // whether the button's value is set.
    void UpdateDrawRects(const VIObj& ctl, int32_t state, bool enabled);
};

// The block of a description: the one its owner keeps, else a new one built
// from the description and owned here.
class VI_BevelInfoBlockRef {
public:
    VI_BevelInfoBlockRef(VIObj& ctl, VI_Handler& handler);
    VI_BevelInfoBlockRef(const VI_BevelInfoBlockRef&) = delete;
    VI_BevelInfoBlockRef& operator=(const VI_BevelInfoBlockRef&) = delete;
    ~VI_BevelInfoBlockRef();

    VI_BevelInfoBlock* block = nullptr;
    bool owned = false;
};

// Merges a new parameter string into a base one field by field at ";":
// a non-empty field of the new string wins. An empty new string gives an
// empty result. Pascal strings; out holds at most 255 characters.
void ParamStringMerger(const unsigned char* base, const unsigned char* newString, unsigned char* out);
