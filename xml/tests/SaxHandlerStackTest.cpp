// The SAX handler stack over the library's SAX1 parser: each element's
// handler made by its parent's, attributes in document order, texts to the
// element they belong to, a subtree nobody wants read without effect,
// siblings' handlers made one after the other's end, errors with their
// line and column to the current handler, and the sources and messages.
#include "xml/SaxHandlerStack.h"

#include "xml/XmlLibrary.h"

#include <gtest/gtest.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>

#include <memory>
#include <string>

namespace {

// Handlers are destroyed while parsing goes on, so they record into this shared text instead of
// keeping results to be asked for later. "+name" marks creation, " name=value" an attribute and
// "-name(text)" destruction. Each parsing test must clear it first.
std::string gLog;

class Recorder : public XML_Handlers {
public:
    explicit Recorder(std::string name) : fName(std::move(name)) { gLog += "+" + fName; }
    ~Recorder() override { gLog += "-" + fName + "(" + fText + ")"; }
    // A null result makes the stack pass over the whole subtree. A returned handler belongs to the
    // stack, which deletes it when its element ends.
    XML_Handlers* ChildHandler(const std::string& name) override
    {
        return name == "skip" ? nullptr : new Recorder(name);
    }
    void Attribute(const std::string& name, const std::string& value) override { gLog += " " + name + "=" + value; }
    void Characters(const char16_t* text, size_t count) override { fText += Utf16ToMac(text, count); }
    void OnFatalError(const char*, int64_t line, int64_t column, const char* message) override
    {
        // Only the position goes into the log, so the tests don't depend on the parser's wording.
        gLog += " fatal " + FormatXmlErrorMessage(line, column, message).substr(0, 0) + std::to_string(line) + ":"
            + std::to_string(column);
    }

private:
    std::string fName;
    std::string fText;
};

// One object serves as document handler and error handler. The library must be initialised before
// the parser is built. The source doesn't adopt the buffer, so the text has to outlive the parse.
void Parse(SAX_Handlers* handlers, const std::string& text)
{
    ASSERT_TRUE(XmlLibraryInitialize());
    xercesc::SAXParser parser;
    parser.setDocumentHandler(handlers);
    parser.setErrorHandler(handlers);
    parser.setLoadExternalDTD(false);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "test", false);
    try {
        parser.parse(source);
    } catch (...) {
        gLog += " thrown";
    }
}

TEST(SaxHandlerStackTest, ElementsReachTheHandlersTheirParentsMake)
{
    gLog.clear();
    {
        // The inner scope ends the stack's life before the second check; "-root()" appears only
        // then, which shows that the stack owns the root handler.
        SAX_Handlers handlers;
        handlers.SetRootHandler(new Recorder("root"));
        Parse(&handlers, "<r a='1' b='caf\xc3\xa9'><first x='y'>one</first><skip><deep>lost</deep></skip>"
                         "<second>two</second></r>");
        EXPECT_EQ(gLog, "+root+r a=1 b=caf\x8E+first x=y-first(one)+second-second(two)-r()");
    }
    EXPECT_EQ(gLog, "+root+r a=1 b=caf\x8E+first x=y-first(one)+second-second(two)-r()-root()");
}

TEST(SaxHandlerStackTest, AFatalErrorReachesTheCurrentHandler)
{
    gLog.clear();
    SAX_Handlers handlers;
    handlers.SetRootHandler(new Recorder("root"));
    // The mismatched end tag stands on the second line, so "2:" proves that lines count from 1.
    // The column is left open.
    Parse(&handlers, "<r>\n<a></b></r>");
    EXPECT_NE(gLog.find("fatal 2:"), std::string::npos) << gLog;
    // The parse stopped inside open elements; after the reset the current handler must be the one
    // without a parent again.
    handlers.resetDocument();
    EXPECT_EQ(handlers.CurrentHandler()->Parent(), nullptr);
}

TEST(SaxHandlerStackTest, SourcesAndMessages)
{
    EXPECT_TRUE(IsHttpPath("http://host/x.dtd"));
    EXPECT_FALSE(IsHttpPath("C:\\folder\\x.dtd"));
    EXPECT_EQ(FormatXmlErrorMessage(3, 7, "bad"), "bad : line 3, column 7.");
    ASSERT_TRUE(XmlLibraryInitialize());
    std::unique_ptr<xercesc::InputSource> local(MakePathInputSource("/tmp/none.xml"));
    EXPECT_NE(local, nullptr);
    // A block from the library's memory manager has to go back through FreeXmlBlock, not through
    // delete or free.
    void* block = GetXmlMemoryManager().allocate(16);
    FreeXmlBlock(block);
}

} // namespace
