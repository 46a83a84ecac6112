// Fuzz target: the WSDL reader of the SOAP wizard, on the bytes of a WSDL
// document: the definition, the operations a port reaches with their
// parameters, and the flattened fields of every element the operations
// name. No input may crash, leak or read an entity.
#include "xml/wsdl/WsdlReader.h"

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
        }
    return 0;
}
