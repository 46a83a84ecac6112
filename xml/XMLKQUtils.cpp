/*
 * Tests an encoding by actually building a transcoder for it and throwing it away, and reads
 * attribute names and values through one bounds-checked lookup, so that callers get an empty text
 * and never null.
 */
#include "xml/XMLKQUtils.h"

#include "xml/XmlLibrary.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>

XERCES_CPP_NAMESPACE_BEGIN

namespace {

const XMLCh kEmptyText[1] = {0};

// The attribute at index, or null when the list does not hold one there.
const XMLAttr* AttributeAt(const RefVectorOf<XMLAttr>& attributes, XMLSize_t index)
{
    // elementAt throws for an index past the end, so the range is tested first.
    if (index >= attributes.size())
        return nullptr;
    return attributes.elementAt(index);
}

} // namespace

bool XMLKQUtils::isSupportedEncoding(const XMLCh* encodingName)
{
    // The transcoding service used below exists only once the library is up.
    if (encodingName == nullptr || *encodingName == 0 || !XmlLibraryInitialize())
        return false;
    try {
        XMLTransService::Codes result = XMLTransService::Ok;
        XMLTranscoder* transcoder = XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
            encodingName, result, /*blockSize=*/1024, XMLPlatformUtils::fgMemoryManager);
        const bool supported = transcoder != nullptr && result == XMLTransService::Ok;
        // The new transcoder belongs to this function, whatever the result code; deleting null
        // does nothing.
        delete transcoder;
        return supported;
    } catch (...) {
        return false;
    }
}

const XMLCh* XMLKQUtils::GetAttrName(const RefVectorOf<XMLAttr>& attributes, XMLSize_t index)
{
    const XMLAttr* attribute = AttributeAt(attributes, index);
    if (attribute == nullptr || attribute->getQName() == nullptr)
        return kEmptyText;
    return attribute->getQName();
}

const XMLCh* XMLKQUtils::GetAttrValue(const RefVectorOf<XMLAttr>& attributes, XMLSize_t index)
{
    const XMLAttr* attribute = AttributeAt(attributes, index);
    if (attribute == nullptr || attribute->getValue() == nullptr)
        return kEmptyText;
    return attribute->getValue();
}

XERCES_CPP_NAMESPACE_END
