// Fuzz target: a text of any bytes transliterated in the system script.
// The input is a script byte (0 Roman, else one of the four double-byte
// scripts), a target word and a mask byte, then the text. The output keeps
// every two-byte character whole: it is never longer than twice the text,
// and a conversion to one-byte forms never makes the text longer.
#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbScript.h"
#include "platform/toolbox/TbTransliterate.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const int16_t kScripts[] = {kTbScriptRoman, kTbScriptJapanese, kTbScriptTradChinese, kTbScriptKorean,
        kTbScriptSimpChinese};
    TbSetScriptVariable(kTbScriptSysScript, kScripts[data[0] % 5]);
    const int32_t target = (int32_t(data[1]) << 8) | data[2];
    const int32_t mask = data[3] == 0xFF ? kTbMaskAll : int32_t(data[3]);
    const auto* text = data + 4;
    const auto length = int32_t(size - 4);
    std::string out;
    const int16_t error = TbTransliterateText(text, length, target, mask, kTbSystemScript, &out);
    if (error != 0 && (error != kTbTransUnsupported || !out.empty()))
        std::abort();
    if (out.size() > size_t(length) * 2)
        std::abort();
    const int32_t form = target & kTbTransFormMask;
    if (error == 0 && (form == kTbTransAscii || form == kTbTransAscii1 || form == kTbTransCase)
        && out.size() > size_t(length))
        std::abort();
    return 0;
}
