// The proxy method of a web service operation, written in the program's
// own vocabulary: declarations, the request in RPC and document style, the
// call and its mode, the results into $0 and the prefixed variables; every
// line tokenizes into known words. And the wizard's parameter lists of the
// operations of a WSDL document.
#include "web/wizard/SoapProxyMethod.h"

#include "xml/wsdl/WsdlReader.h"

#include "language/commands/tests/MethodTextFixture.h"
#include "language/runtime/CodeBlock.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Generates methods from small hand-built requests and checks the text in two ways: by looking for
// expected pieces, and by tokenizing the generated lines again. Expected commands and keywords are
// fetched by number from the program's string lists, so the tests spell out none of these words.
// The last test leaves the generator aside and checks the parameter list read from a WSDL
// document.
class SoapProxyMethodTest : public MethodTextFixture {
protected:
    // The list string comes with its length in byte 0 and its characters from byte 1, so 256 bytes
    // hold the longest one, 255 characters. The zeroed buffer yields an empty string if nothing is
    // written to it.
    static std::string Cmd(int16_t n)
    {
        unsigned char text[256] = {};
        GetListString(text, LanguageNamesListID, n);
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    static std::string Keyword(int16_t n)
    {
        unsigned char text[256] = {};
        GetListString(text, 42, n);
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    }

    // The tests look for these fixed values inside the generated text, so changing one here means
    // changing the expected strings too. The document-style fields keep their defaults; a test
    // that needs them sets them itself.
    static SoapProxyRequest Request(std::vector<SoapProxyParameter> parameters)
    {
        SoapProxyRequest request;
        request.parameters = std::move(parameters);
        request.methodName = "proxy_op";
        request.wsdlURL = "http://127.0.0.1/KQWSDL";
        request.methodURL = "http://127.0.0.1/KQSOAP/";
        request.soapAction = "A_WebService#op";
        request.nameSpace = "urn:kq";
        request.operation = "op";
        return request;
    }

    // Every line that is not a comment tokenizes without an unknown word.
    void ExpectKnownWords(const std::string& text)
    {
        // Generated methods end their lines with a carriage return alone, hence the explicit
        // delimiter.
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line, '\r')) {
            if (line.empty() || line[0] == '`')
                continue;
            // Drops a trailing comment, whose words need not be known. Without one, find gives
            // npos and substr keeps the whole line.
            const std::string code = line.substr(0, line.find(" `"));
            OwnedHandle tokens = TokenizeTextForTable(nullptr, code.data(), int16_t(code.size()));
            // A failed ASSERT leaves only this helper; the calling test goes on with its next
            // statement.
            ASSERT_TRUE(tokens) << code;
            int16_t position = 0;
            // CopyNextToken moves position forward through the tokens. The guard ends the loop
            // after 200 tokens even if the end token never turns up.
            for (int32_t guard = 0; guard < 200; ++guard) {
                TokenBuffer token;
                CopyNextToken(tokens.Get(), &token, &position);
                if (token.bytes[0] == TokEnd)
                    break;
                EXPECT_NE(token.bytes[0], TokUnknownName) << code;
            }
        }
    }
};

TEST_F(SoapProxyMethodTest, RpcStyleInputsAndResult)
{
    const std::string text = GenerateClientMethod(Request({{"n", "int", "in"}, {"r", "string", "out"}}));
    // Each piece is searched for on its own, so their order in the method is not checked. The
    // first is an explicit std::string because the braced list needs one common element type.
    for (const std::string& part : {std::string("` proxy_op\r"), Cmd(283) + "($1) \r", Cmd(284) + "($0)\r",
             Cmd(777) + "(\"n\";$1)\r", Cmd(778) + "(\"http://127.0.0.1/KQSOAP/\";\"A_WebService#op\";\"op\";\"urn:kq\";",
             Keyword(2) + "(OK=1)\r", Cmd(779) + "($0;\"r\";*) ` ", Keyword(4) + "\r"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    ExpectKnownWords(text);

    // Two outputs: both into the prefixed variables.
    const std::string two = GenerateClientMethod(Request({{"a", "int", "out"}, {"b", "float", "out"}}));
    // Only the last output read carries the closing star: a is fetched without it, b with it. With
    // a single output, as above, that one has it.
    EXPECT_NE(two.find(Cmd(779) + "(proxy_ret1;\"a\")\r"), std::string::npos) << two;
    EXPECT_NE(two.find(Cmd(779) + "(proxy_ret2;\"b\";*) ` "), std::string::npos) << two;
    EXPECT_EQ(two.find("$0"), std::string::npos) << two;
    ExpectKnownWords(two);

    // An array input is passed by reference; an array result through a pointer.
    const std::string arrays = GenerateClientMethod(Request({{"v", "ArrayOfInt", "in"}, {"s", "ArrayOfString", "out"}}));
    EXPECT_NE(arrays.find(Cmd(301) + "($1) ` type " + Cmd(221) + "\r"), std::string::npos) << arrays;
    EXPECT_NE(arrays.find(Cmd(777) + "(\"v\";$1->)\r"), std::string::npos) << arrays;
    // The result array is declared empty as proxy_ret1 and filled there; $0 then receives a
    // pointer to it.
    EXPECT_NE(arrays.find(Cmd(301) + "($0)\r" + Cmd(222) + "(proxy_ret1;0)\r"), std::string::npos) << arrays;
    EXPECT_NE(arrays.find("$0:=->proxy_ret1\r"), std::string::npos) << arrays;
    ExpectKnownWords(arrays);
}

TEST_F(SoapProxyMethodTest, LongSoapActionsAreAssignedInPieces)
{
    SoapProxyRequest request = Request({{"n", "int", "in"}});
    request.soapAction = std::string(100, 'a');
    const std::string text = GenerateClientMethod(request);
    // 100 characters are split into 79 and 21, joined by a plus, and the call then names the
    // variable instead of a literal.
    EXPECT_NE(text.find("$soapAction:=\"" + std::string(79, 'a') + "\"+\"" + std::string(21, 'a') + "\"\r"),
        std::string::npos) << text;
    EXPECT_NE(text.find(";$soapAction;\"op\""), std::string::npos) << text;
    // The other side of the limit: 80 characters still go into the call as one literal, with no
    // variable.
    request.soapAction = std::string(80, 'b');
    const std::string whole = GenerateClientMethod(request);
    EXPECT_EQ(whole.find("$soapAction"), std::string::npos) << whole;
    EXPECT_NE(whole.find(";\"" + std::string(80, 'b') + "\";\"op\""), std::string::npos) << whole;
}

TEST_F(SoapProxyMethodTest, DocumentStyleBuildsTheRequestTree)
{
    SoapProxyRequest request = Request({{"x", "string", "in"}, {"z", "int", "in"}, {"total", "float", "out"}});
    request.documentStyle = true;
    request.hasFirstInput = true;
    request.firstInputElement = "req";
    const std::string text = GenerateClientMethod(request);
    // Inputs are numbered in list order, so x is $1 and z is $2, while the single output total
    // goes to $0. The root element takes its name from firstInputElement. The last piece starts
    // with a carriage return, so that command has to begin a line of its own.
    for (const std::string& part : {"$root:=" + Cmd(861) + "(\"req\";$namespace)\r",
             "$subelem:=" + Cmd(865) + "($root;\"z\")\r", Cmd(868) + "($subelem;$2)\r",
             Cmd(777) + "(\"XMLIn\";$root)\r", Cmd(779) + "($blob;\"XMLOut\";*)\r",
             Cmd(731) + "($ressubelem;$0)\r", "\r" + Cmd(722) + "($root)\r"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    ExpectKnownWords(text);
}

// Texts of the WSDL document stay inside their literals and comments: a
// quote, a backslash or a line end in one never ends the literal or the
// line, so the document cannot add code to the method.
TEST_F(SoapProxyMethodTest, DocumentTextsStayInsideTheirLiterals)
{
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\r'); };
    SoapProxyRequest clean = Request({{"n", "int", "in"}, {"r", "string", "out"}});
    // The baseline count of line ends. A document text that broke out of its line would raise it.
    const auto cleanLines = lines(GenerateClientMethod(clean));
    struct Case {
        const char* what;
        std::function<void(SoapProxyRequest&)> change;
        std::string expected;
    };
    // Inside a literal, quotes and backslashes gain a backslash and control characters become
    // written escapes: the single character 1 turns into the four characters \x01. In the comment
    // lines, which have no escapes, a line end becomes a space, so "proxy", return, "Quit" reads
    // "proxy Quit".
    const std::vector<Case> cases = {
        {"parameter", [](SoapProxyRequest& r) { r.parameters[0].name = "n\");Quit(\""; }, "(\"n\\\");Quit(\\\"\";$1)"},
        {"action", [](SoapProxyRequest& r) { r.soapAction = "a\rQuit"; }, ";\"a\\rQuit\";"},
        {"operation", [](SoapProxyRequest& r) { r.operation = "op\n\t\x01"; }, ";\"op\\n\\t\\x01\";"},
        {"namespace", [](SoapProxyRequest& r) { r.nameSpace = "urn:\\kq"; }, ";\"urn:\\\\kq\";"},
        {"method name", [](SoapProxyRequest& r) { r.methodName = "proxy\rQuit"; }, "` proxy Quit\r"},
        {"WSDL address", [](SoapProxyRequest& r) { r.wsdlURL = "http://x/\nQuit"; }, "` http://x/ Quit\r"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so one case's change does not carry over into the next.
        SoapProxyRequest request = clean;
        c.change(request);
        const std::string text = GenerateClientMethod(request);
        EXPECT_EQ(lines(text), cleanLines) << c.what << "\n" << text;
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << ": " << c.expected << "\n" << text;
        ExpectKnownWords(text);
    }
}

TEST_F(SoapProxyMethodTest, TheWizardListsAnOperationsParameters)
{
    std::ifstream in(std::string(KQ_WSDL_DATA_DIR) + "/wsdl-document.wsdl", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The analyzer is given a pointer and a length, so bytes is declared first and outlives it.
    WSDLAnalyzer analyzer(bytes.data(), bytes.size());
    ASSERT_EQ(analyzer.ParseWsdl(), kWsdlParsed);
    const WSDL_OperationInfo* order = analyzer.Definition()->FindOperationInfo("order");
    ASSERT_NE(order, nullptr);
    std::string listed;
    for (const SoapProxyParameter& p : ListSoapParameters(analyzer, *order))
        listed += p.name + ":" + p.type + ":" + p.direction + ";";
    // Nested fields are listed by their path from the message element: z inside y of req becomes
    // /req/y/z. Inputs come before the output, which sits under its own element, reqResponse.
    EXPECT_EQ(listed, "/req/x:string:in;/req/y/z:int:in;/reqResponse/total:float:out;");
}

} // namespace
