// Picture buttons and picture menus: their strips, read once from their
// formats.
#include "forms/runtime/VFormObjectPicture.h"

#include "forms/appearance/VIObj.h"

// The strip isn't parsed here: ParseFormat is pure virtual at this level, so each final class
// calls it from its own constructor.
VFormObject_PictureMenuButtonBase::VFormObject_PictureMenuButtonBase(VFormContext* context, FormObject* description,
    int32_t page)
    : VFormObject_Control(context, description, page)
{
}

void VFormObject_PictureMenuButtonBase::ParseFormatOf(bool menu)
{
    unsigned char format[256];
    GetDisplayFormat(format);
    // The format has to be parsed before the picture is loaded, since parsing settles which
    // picture the strip uses.
    fInfo.ParseFormat(format, menu, ParameterSeparator());
    fInfo.LoadPicture();
}

VPictureButtonInfoBlock VFormObject_PictureMenuButtonBase::CurrentInfoBlock() const
{
    // Works on a copy, so fInfo keeps what the format gave and the object can stay const while it
    // draws.
    VPictureButtonInfoBlock info = fInfo;
    info.ReadPictureVariable();
    return info;
}

void VFormObject_PictureMenuButtonBase::SetDisplayFormat(const unsigned char* format)
{
    // The base class stores the format first because ParseFormat takes no argument: it reads back
    // whatever GetDisplayFormat answers.
    VFormObject_Control::SetDisplayFormat(format);
    ParseFormat();
    // What was drawn from the old format is of no more use.
    DisposePictureCache();
}

VFormObject_PictureButton::VFormObject_PictureButton(VFormContext* context, FormObject* description, int32_t page)
    : VFormObject_PictureMenuButtonBase(context, description, page)
{
    ParseFormat();
}

VFormObject_PictureMenu::VFormObject_PictureMenu(VFormContext* context, FormObject* description, int32_t page)
    : VFormObject_PictureMenuButtonBase(context, description, page)
{
    ParseFormat();
}

const VFormObject_PictureMenuButtonBase* PictureObjectOf(const VFormObject* object)
{
    // A null object gives null, as does an object of another class.
    return dynamic_cast<const VFormObject_PictureMenuButtonBase*>(object);
}
