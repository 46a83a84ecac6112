// Three helpers the client uses beside the XML library's own interface: the
// test whether the library can transcode an encoding, and the name and value
// of one attribute in the attribute list a document handler's start-tag
// callback receives. Declared in the library's namespace, as its callers
// expect; written against the published library. The returned strings
// belong to the attribute list and live as long as the callback.
#pragma once

#include <xercesc/util/RefVectorOf.hpp>
#include <xercesc/framework/XMLAttr.hpp>

XERCES_CPP_NAMESPACE_BEGIN

class XMLKQUtils {
public:
    // True when the library can transcode to and from the named encoding.
    static bool isSupportedEncoding(const XMLCh* encodingName);
    // The qualified name (prefix included) of attribute index (0-based) of
    // the list; the empty text for an index the list does not hold.
    static const XMLCh* GetAttrName(const RefVectorOf<XMLAttr>& attributes, XMLSize_t index);
    // The value of that attribute; the empty text for an index the list does
    // not hold.
    static const XMLCh* GetAttrValue(const RefVectorOf<XMLAttr>& attributes, XMLSize_t index);
};

XERCES_CPP_NAMESPACE_END
