// Fuzz target: the WSDL reader of the SOAP wizard, on the bytes of a WSDL
// document: the definition, the operations a port reaches with their
// parameters, and the flattened fields of every element the operations
// name; and the proxy method the wizard writes for each operation, whose
// lines are the same whatever the document's texts (a quote or a line end
// in a name never adds code). No input may crash, leak or read an entity.
#include "web/wizard/SoapProxyMethod.h"
#include "xml/wsdl/WsdlReader.h"

#include <algorithm>
#include <string>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WSDLAnalyzer analyzer(data, size);
    const int32_t status = analyzer.ParseWsdl();
    if (status != kWsdlParsed && analyzer.Definition() != nullptr)
        std::abort();
    const WSDL_Definition* definition = analyzer.Definition();
    if (definition == nullptr)
        return 0;
    for (const auto& service : definition->services)
        for (const auto& info : service->operations) {
            if (info->operation == nullptr || definition->FindOperationInfo(info->operation->name) == nullptr)
                std::abort();
            (void)info->Documentation();
            for (const WSDL_ArgumentInfo& argument : info->inputs)
                (void)analyzer.ListArguments(argument.element);   // only the reading is checked
            SoapProxyRequest request;
            request.parameters = ListSoapParameters(analyzer, *info);
            request.methodName = "proxy_" + info->operation->name;
            request.methodURL = info->port != nullptr ? info->port->location : std::string();
            request.soapAction = info->operation->soapAction;
            request.nameSpace = info->operation->inputNamespace + analyzer.TargetNamespace();
            request.operation = info->operation->name;
            request.documentStyle = info->operation->style == kWsdlStyleDocument;
            request.hasFirstInput = !info->inputs.empty();
            if (request.hasFirstInput)
                request.firstInputElement = info->inputs.front().element;
            // The same request with plain texts of the same lengths classes.
            SoapProxyRequest plain = request;
            for (SoapProxyParameter& parameter : plain.parameters)
                parameter.name = "p";
            plain.methodName = plain.methodURL = plain.nameSpace = plain.operation = plain.firstInputElement = "x";
            plain.soapAction = std::string(request.soapAction.size() > 80 ? 81 : 1, 'a');
            const std::string text = GenerateClientMethod(request);
            const std::string reference = GenerateClientMethod(plain);
            if (std::count(text.begin(), text.end(), '\r') != std::count(reference.begin(), reference.end(), '\r'))
                std::abort();
        }
    return 0;
}
