// The proxy method of a web service operation, as the SOAP wizard creates
// it: method text that declares the operation's inputs as the parameters
// $1, $2 and so on, adds them to the request (RPC style) or builds the
// request's XML tree (document style), calls the service and reads the
// results into $0 (a result that is the last parameter) and into process
// variables named with the proxy prefix. The text is written in the
// language's current vocabulary (command, keyword and constant names
// looked up by number) with carriage returns as line ends. Also the
// wizard's parameter lists of an operation read from its WSDL. One thread.
#pragma once

#include <string>
#include <vector>

class WSDLAnalyzer;
struct WSDL_OperationInfo;

struct SoapProxyParameter {
    std::string name;
    std::string type;        // an XSD type name, "AsXML", or an "ArrayOf..." name
    std::string direction;   // "in" or "out"
};

struct SoapProxyRequest {
    std::vector<SoapProxyParameter> parameters;
    std::string methodName;   // the proxy's name
    std::string wsdlURL;
    std::string methodURL;
    std::string soapAction;
    std::string nameSpace;
    std::string operation;
    bool documentStyle = false;
    bool hasFirstInput = false;
    std::string firstInputElement;   // document style: the request's root element
    std::string prefix = "proxy_";
};

// The proxy's source text.
std::string GenerateClientMethod(const SoapProxyRequest& request);

// The parameters of the operation as the wizard lists them: each input,
// then each output; in document style with a schema, the leaf fields of
// the element a part names (their paths as names, types without prefix).
std::vector<SoapProxyParameter> ListSoapParameters(const WSDLAnalyzer& analyzer, const WSDL_OperationInfo& info);
