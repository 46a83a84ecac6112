// The WSDL reader on two documents (tests/data): a document-style service
// with a schema, a port on an HTTP binding and operations of every style
// rule, and an RPC description like the one the web server writes, with a
// SOAP-encoded array; and the documents it refuses.
#include "xml/wsdl/WsdlReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadData(const char* name)
{
    std::ifstream in(std::string(KQ_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Flat(const std::vector<WSDL_ArgumentInfo>& list)
{
    std::string out;
    for (const WSDL_ArgumentInfo& a : list)
        out += a.name + ":" + a.type + ":" + a.element + ";";
    return out;
}

TEST(WsdlReaderTest, DocumentStyleServiceWithItsSchema)
{
    const std::string text = ReadData("wsdl-document.wsdl");
    WSDLAnalyzer analyzer(text.data(), text.size());
    int32_t last = 0;
    analyzer.progress = [&last](int32_t value) { last = value; };
    ASSERT_EQ(analyzer.ParseWsdl(), kWsdlParsed);
    const WSDL_Definition* definition = analyzer.Definition();
    ASSERT_NE(definition, nullptr);
    ASSERT_EQ(definition->services.size(), 1u);
    const WSDL_Service& service = *definition->services[0];
    EXPECT_EQ(service.name, "Shop");
    EXPECT_EQ(service.documentation, "The shop.");
    ASSERT_EQ(service.ports.size(), 2u);
    EXPECT_EQ(service.ports[0]->binding, "ShopSoap");
    EXPECT_EQ(service.ports[0]->location, "http://127.0.0.1/shop");
    // The HTTP binding has no SOAP binding: its port reaches nothing.
    ASSERT_EQ(service.operations.size(), 3u);
    EXPECT_EQ(last, 48);

    const WSDL_OperationInfo* order = definition->FindOperationInfo("order");
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->operation->style, kWsdlStyleDocument);   // no style: the binding's
    EXPECT_EQ(order->operation->soapAction, "urn:shop#order");
    EXPECT_EQ(order->operation->inputUse, 0);
    EXPECT_EQ(order->operation->inputNamespace, "urn:shop");
    EXPECT_EQ(order->Documentation(), "Orders what the request names.");
    EXPECT_EQ(Flat(order->inputs), "p::req;");
    EXPECT_EQ(Flat(order->outputs), "r::reqResponse;");
    EXPECT_EQ(Flat(analyzer.ListArguments("req")), "/req/x:string:;/req/y/z:int:;");
    EXPECT_EQ(Flat(analyzer.ListArguments("reqResponse")), "/reqResponse/total:float:;");

    const WSDL_OperationInfo* plain = definition->FindOperationInfo("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->operation->style, kWsdlStyleRpc);
    EXPECT_EQ(plain->operation->inputUse, 1);
    EXPECT_EQ(Flat(plain->inputs), "t:string:;");
    // Without a soap:operation the style stays "none".
    const WSDL_OperationInfo* bare = definition->FindOperationInfo("bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->operation->style, kWsdlStyleNone);
}

TEST(WsdlReaderTest, RpcDescriptionWithAnEncodedArray)
{
    const std::string text = ReadData("wsdl-rpc.wsdl");
    WSDLAnalyzer analyzer(text.data(), text.size());
    ASSERT_EQ(analyzer.ParseWsdl(), kWsdlParsed);
    const WSDL_OperationInfo* sum = analyzer.Definition()->FindOperationInfo("sum");
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->operation->style, kWsdlStyleRpc);
    EXPECT_EQ(sum->Documentation(), "Adds the values.");
    EXPECT_EQ(sum->port->location, "http://127.0.0.1:8080/KQSOAP/");
    // The array, a complex type that is no encoded array, an XML Schema
    // type, and a prefix the root element does not declare.
    EXPECT_EQ(Flat(sum->inputs), "values:ArrayOfInt:;pair::;scale:int:;inner::;");
    EXPECT_EQ(Flat(sum->outputs), "total:float:;");
}

TEST(WsdlReaderTest, RefusedDocuments)
{
    struct Case {
        std::string text;
        int32_t status;
    };
    const Case cases[] = {
        {"", kWsdlNoDocument},
        {"<definitions", kWsdlNoDocument},
        {"<other xmlns='http://schemas.xmlsoap.org/wsdl/'/>", kWsdlNotDefinitions},
        // A document type (and so any entity) is refused.
        {"<!DOCTYPE d [<!ENTITY a 'aaaa'>]><definitions>&a;</definitions>", kWsdlNoDocument},
        {std::string(100000, '<'), kWsdlNoDocument},
    };
    for (const Case& c : cases) {
        WSDLAnalyzer analyzer(c.text.data(), c.text.size());
        EXPECT_EQ(analyzer.ParseWsdl(), c.status) << c.text.substr(0, 80);
        EXPECT_EQ(analyzer.Definition(), nullptr);
    }
    const std::string empty = "<wsdl:definitions xmlns:wsdl='http://schemas.xmlsoap.org/wsdl/'/>";
    WSDLAnalyzer analyzer(empty.data(), empty.size());
    EXPECT_EQ(analyzer.ParseWsdl(), kWsdlParsed);
    EXPECT_TRUE(analyzer.HadNoService());
}

} // namespace
