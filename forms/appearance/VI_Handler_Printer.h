// The printer look (look 7): the Mac OS look's flat black-and-white drawing
// for printed pages, black on white whatever the screen look is, with
// nothing erased under radio buttons and check boxes and with group boxes
// drawn in single lines of one palette colour, tab controls too.
#pragma once

#include "forms/appearance/VI_Handler_MacOS.h"

class VI_Handler_Printer : public VI_Handler_MacOS {
public:
    VI_Handler_Printer();

    void GetColors(const VIObj& ctl, RGBColor* fore, RGBColor* back) const override;
    void DrawGroupBox(VIObj& ctl) override;
    // Tabs outlined in single lines, the selected one open into the pane.
    void DrawTabControl(VIObj& ctl) override;
    // A scroll arrow of a tab control: a framed box with a chevron.
    virtual void DrawTabScrollArrow(VIObj& ctl, const Rect& rect, int16_t direction);

protected:
    bool ErasesCheckOrRadio() const override { return false; }
};
