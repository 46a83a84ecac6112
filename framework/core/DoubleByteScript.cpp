// The double-byte switch and the classification the helpers share.
#include "framework/core/DoubleByteScript.h"

#include "platform/toolbox/TbScript.h"

int16_t DoubleByteScriptFlag = 0;

int16_t CharByteClass(const unsigned char* text, int16_t offset)
{
    if (DoubleByteScriptFlag == 0)
        return kTbSingleByte;
    return TbCharByteType(text, offset, kTbCurrentScript);
}
