/*
 * Fixes what the XML escaping functions append to a ByteBuffer for markup, control characters,
 * two-byte characters and value text. The test for two-byte characters changes the global script
 * variable and sets Roman again at its end, because the other expectations count on one-byte
 * characters.
 */
#include "framework/files/XmlEscape.h"

#include "framework/core/VLong.h"
#include "framework/core/VStr.h"
#include "framework/files/ByteBuffer.h"
#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbScript.h"

#include <gtest/gtest.h>

#include <string>

namespace XmlEscapeTest_local {

namespace {

// The length is passed explicitly, so a zero byte inside the text reaches the escaper too.
std::string Escaped(const std::string& text)
{
    ByteBuffer buffer;
    BufferInit(&buffer, false, false);
    EXPECT_EQ(BufferAppendXmlEscaped(&buffer, text.data(), int32_t(text.size())), 0);
    std::string out(*buffer.handle, size_t(buffer.used));
    BufferDispose(&buffer);
    return out;
}

TEST(XmlEscapeTest, EscapesMarkupDropsControlsKeepsTheRest)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // Of the characters below 32, tab becomes a numeric reference, line feed and carriage return
    // pass, and the others tested are dropped. Bytes from 0x7F up pass unchanged.
    const Case cases[] = {
        {"<&\"'>", "&lt;&amp;&quot;&apos;&gt;"},
        {"\t", "&#009;"},
        {"a\x07" "b", "ab"},
        {std::string("x\0y", 3), "xy"},
        {"line\nnext\r", "line\nnext\r"},
        {"\x0B\x0C\x0E\x1F", ""},
        {"plain text", "plain text"},
        {"\x7F\xE9\xFF", "\x7F\xE9\xFF"},
        {"if a<b && c>d", "if a&lt;b &amp;&amp; c&gt;d"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Escaped(c.text), c.expected) << c.text;
}

TEST(XmlEscapeTest, DoubleByteCharactersPassWhole)
{
    // Korean: the characters from 0x81 up take two bytes.
    TbSetScriptVariable(kTbScriptSysScript, kTbScriptKorean);
    EXPECT_EQ(Escaped("\x81<a<"), "\x81<a&lt;") << "the '<' is the second byte of a character";
    EXPECT_EQ(Escaped("\x81\x81\t"), "\x81\x81&#009;");
    // Pairs are counted from the start: 81 81 is one character and 81 09 the next, so this tab is
    // not escaped. With two 0x81 bytes, as above, the tab stands alone.
    EXPECT_EQ(Escaped("\x81\x81\x81\t"), "\x81\x81\x81\t") << "the tab is a second byte";
    TbSetScriptVariable(kTbScriptSysScript, kTbScriptRoman);
}

TEST(XmlEscapeTest, ValueTextIsEscapedUnlessRaw)
{
    VStr<255> text;
    text.FromCString("a<b", kSourceMacRoman);
    VLong number(42);
    ByteBuffer buffer;
    BufferInit(&buffer, false, false);
    EXPECT_EQ(BufferAppendValueText(&buffer, text, /*raw=*/true), 0);
    EXPECT_EQ(BufferAppendValueText(&buffer, text, /*raw=*/false), 0);
    EXPECT_EQ(BufferAppendValueText(&buffer, number, /*raw=*/false), 0);
    EXPECT_EQ(BufferAppendCStringXmlEscaped(&buffer, "&"), 0);
    // A null C string appends nothing and is not an error.
    EXPECT_EQ(BufferAppendCStringXmlEscaped(&buffer, nullptr), 0);
    EXPECT_EQ(std::string(*buffer.handle, size_t(buffer.used)), "a<ba&lt;b42&amp;");
    BufferDispose(&buffer);
}

} // namespace

} // namespace XmlEscapeTest_local
