// Byte classification by script: the lead bytes of the double-byte code
// pages, walked from the start of the text.
#include "platform/toolbox/TbScript.h"

#include "platform/toolbox/TbIntl.h"

namespace {

// The script asked for, with the current font's and the system's named.
int16_t ResolvedScript(int16_t script)
{
    return script == kTbCurrentScript || script == kTbSystemScript ? TbGetScriptVariable(kTbScriptSysScript)
                                                                     : script;
}

} // namespace

bool TbIsDoubleByteScript(int16_t script)
{
    script = ResolvedScript(script);
    return script == kTbScriptJapanese || script == kTbScriptTradChinese || script == kTbScriptKorean
        || script == kTbScriptSimpChinese;
}

bool TbIsLeadByte(unsigned char byte, int16_t script)
{
    switch (ResolvedScript(script)) {
    case kTbScriptJapanese:   // Shift-JIS (code page 932)
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case kTbScriptTradChinese:   // Big5 (950)
    case kTbScriptKorean:        // Unified Hangul (949)
    case kTbScriptSimpChinese:   // GBK (936)
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}

int16_t TbCharByteType(const unsigned char* text, int16_t offset, int16_t script)
{
    if (text == nullptr || offset < 0)
        return kTbSingleByte;
    script = ResolvedScript(script);
    if (!TbIsDoubleByteScript(script))
        return kTbSingleByte;
    int32_t i = 0;
    while (i < offset) {
        if (TbIsLeadByte(text[i], script)) {
            if (i + 1 == offset)
                return kTbSecondByte;
            i += 2;
        } else {
            ++i;
        }
    }
    return TbIsLeadByte(text[offset], script) ? kTbFirstByte : kTbSingleByte;
}
