#include "framework/core/VTip.h"

#include "framework/core/VText.h"

VTip* gTip = nullptr;

VTip::VTip()
    : fText(new VText())
{
}

VTip::~VTip()
{
    delete fText;
    if (gTip == this)
        gTip = nullptr;
}

void VTip::Show(const VString& text)
{
    fText->FromString(text);
    fShowing = true;
}

void VTip::Hide()
{
    if (!fShowing)
        return;
    fText->ClearChars(/*shrink=*/true);
    fShowing = false;
}

const VString& VTip::GetText() const
{
    return *fText;
}
