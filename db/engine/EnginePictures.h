// The engine bridge's picture values: a language picture (picture data
// followed by its 6-byte placement trailer) reaches the framework as a
// QuickDraw picture value (VPictData) over the data without the trailer,
// and a framework picture value of any data kind goes back as its
// QuickDraw picture data (other kinds converted first). The bridge adds
// and strips the trailer; these routines move the picture bytes unchanged.
// The bridge calls them for every picture it passes.
#pragma once

#include "platform/toolbox/TbTypes.h"

class VValue;
class VValueSingle;

// A new handle with the picture's QuickDraw data (the caller owns it); null
// for a value that is no picture, holds no data or cannot be converted.
Handle EnginePictureData(const VValueSingle& picture);
// A new QuickDraw picture value over a copy of the bytes; an empty one for
// none (size 0 or below, or no bytes).
VValue* NewEnginePicture(const void* bytes, int32_t size);
