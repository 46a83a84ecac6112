// Saving a 32-bit surface as a PNG file (8-bit RGBA, the pixels' own
// alpha). The whole image is encoded in memory first, so a failure never
// leaves a partial file behind where there was none.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct NativeBitmap;

// kTbParamErr for a null bitmap or path, kTbMemFullErr when the encoder
// fails, kTbIOErr when the file cannot be written.
OSErr SaveBitmapAsPng(NativeBitmap* bitmap, const char* path);
