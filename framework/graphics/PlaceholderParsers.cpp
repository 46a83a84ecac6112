/*
 * Gives these formats one shared refusal; no state is touched, so the calls may come in any order.
 */
#include "framework/graphics/PlaceholderParsers.h"

VImageData* VUnsupportedImageParser::ReadPixels()
{
    return nullptr;
}

VPictData* VUnsupportedImageParser::ReadPicture()
{
    return nullptr;
}

VEmfData* VUnsupportedImageParser::ReadMetafile()
{
    return nullptr;
}

int16_t VUnsupportedImageParser::Open()
{
    return kErrNotStreamable;
}

void VUnsupportedImageParser::Close()
{
}
