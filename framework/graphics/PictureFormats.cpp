// The maps are the runtime utility layer's tables of picture kinds; the
// drawing layer only names them by their role here.
#include "framework/graphics/PictureFormats.h"

#include "framework/core/ToolboxGlue.h"

int32_t PictureFormatFromFileType(uint32_t fileType)
{
    return PictureKindOfType(fileType);
}

uint32_t QuickTimeFileTypeFromFormat(int32_t format)
{
    if (format < INT16_MIN || format > INT16_MAX)
        return 0;
    return FileTypeOfPictureKind(int16_t(format));
}
