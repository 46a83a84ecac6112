// The runtime objects of picture buttons (display kind 27) and picture
// pop-up menus (display kind 17): each keeps its strip, its display format
// read once into the grid of cells, the picture and the options, and reads
// it again when a method gives it another format. A picture variable's
// value is read again each time the object draws or is pressed, so that a
// changed variable shows at once. One thread: the fiber of the process
// that shows the form.
#pragma once

#include "forms/runtime/FormPictureControls.h"
#include "forms/runtime/VFormObjectControl.h"

class VFormObject_PictureMenuButtonBase : public VFormObject_Control {
public:
    VFormObject_PictureMenuButtonBase(VFormContext* context, FormObject* description, int32_t page);

    // Reads the display format into the strip and loads its picture.
    virtual void ParseFormat() = 0;
    // The strip as parsed, with a picture variable's value read again.
    VPictureButtonInfoBlock CurrentInfoBlock() const;
    // The format is stored, then read again into the strip; the bitmap
    // drawn from the old one goes.
    void SetDisplayFormat(const unsigned char* format) override;

protected:
    void ParseFormatOf(bool menu);

    VPictureButtonInfoBlock fInfo;
};

class VFormObject_PictureButton final : public VFormObject_PictureMenuButtonBase {
public:
    VFormObject_PictureButton(VFormContext* context, FormObject* description, int32_t page);
    void ParseFormat() override { ParseFormatOf(/*menu=*/false); }
};

class VFormObject_PictureMenu final : public VFormObject_PictureMenuButtonBase {
public:
    VFormObject_PictureMenu(VFormContext* context, FormObject* description, int32_t page);
    void ParseFormat() override { ParseFormatOf(/*menu=*/true); }
};

// The object as a picture button or menu (null: neither).
const VFormObject_PictureMenuButtonBase* PictureObjectOf(const VFormObject* object);
