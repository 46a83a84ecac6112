// Byte classification: single-byte answers by default, the hook's answers
// while one is installed.
#include "platform/toolbox/TbScript.h"

#include <gtest/gtest.h>

namespace {

struct HookLog {
    const unsigned char* text = nullptr;
    int16_t offset = -1;
    int16_t script = 0;
};

int16_t EveryByteFirst(const unsigned char* text, int16_t offset, int16_t script, void* context)
{
    auto* log = static_cast<HookLog*>(context);
    log->text = text;
    log->offset = offset;
    log->script = script;
    return kTbFirstByte;
}

TEST(TbScriptTest, SingleByteScriptAnswersSingleByteForEveryByte)
{
    const unsigned char text[] = {0x00, 0x41, 0x81, 0x9F, 0xE0, 0xFF};
    for (int16_t offset = 0; offset < int16_t(sizeof(text)); ++offset) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(TbCharByteType(text, offset, kTbCurrentScript), kTbSingleByte);
    }
}

TEST(TbScriptTest, HookAnswersWhileInstalled)
{
    const unsigned char text[] = "ab";
    HookLog log;
    TbSetCharByteTypeHooks({EveryByteFirst, &log});
    EXPECT_EQ(TbCharByteType(text, 1, kTbCurrentScript), kTbFirstByte);
    EXPECT_EQ(log.text, text);
    EXPECT_EQ(log.offset, 1);
    EXPECT_EQ(log.script, kTbCurrentScript);

    // A null text or a negative offset never reaches the hook.
    log = HookLog{};
    EXPECT_EQ(TbCharByteType(nullptr, 0, kTbCurrentScript), kTbSingleByte);
    EXPECT_EQ(TbCharByteType(text, -1, kTbCurrentScript), kTbSingleByte);
    EXPECT_EQ(log.offset, -1);

    TbSetCharByteTypeHooks({});
    EXPECT_EQ(TbCharByteType(text, 1, kTbCurrentScript), kTbSingleByte);
}

} // namespace
