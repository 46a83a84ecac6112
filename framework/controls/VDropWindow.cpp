/*
 * Ties the window's activation to its focus: after the base class's handling, ActivateTree gets
 * true on gain and false on loss.
 */
#include "framework/controls/VDropWindow.h"

#include "framework/controls/VDropDown.h"

VDropWindow::VDropWindow(VDropDown* dropDown)
    : VWindow(static_cast<VFrame*>(dropDown), kWindowKindPopUp, /*grow=*/false, /*zoom=*/false, /*closeBox=*/false)
    , fDropDown(dropDown)
{
}

void VDropWindow::GainFocus()
{
    VWindow::GainFocus();
    ActivateTree(true);
}

void VDropWindow::LoseFocus(VFrame* newFocus)
{
    VWindow::LoseFocus(newFocus);
    ActivateTree(false);
}
