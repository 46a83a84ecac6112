// Fuzz target: the SOAP message reader and the extraction of a message's
// Body, on the bytes of a reply. Every value it keeps must stay within the
// hundred-value limit; no input may crash, leak or read an entity.
#include "xml/soap/SoapMessageReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<SOAP_Handlers> reader = ParseSoapMessage(data, size);
    if (reader == nullptr || reader->CountEntries() > kSoapMaxValues)
        std::abort();
    for (int32_t i = 0; i < reader->CountEntries(); ++i)
        if (reader->EntryAt(i).items.size() > size_t(kSoapMaxItems))
            std::abort();
    std::string body;
    (void)ExtractSoapBody(data, size, &body);   // only the reading is checked
    return 0;
}
