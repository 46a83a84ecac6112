// The XML library's side of VXmlPrefs, for code inside xml/ only: the DOM
// document with the parser and error handler that made it, the path steps
// over its nodes, and the operations whose arguments are DOM nodes. The
// owner's rules (VXmlPrefs.h) hold here too: nothing throws.
#pragma once

#include "xml/VXmlPrefs.h"

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
class DOMLSParser;
class DOMNode;
XERCES_CPP_NAMESPACE_END

class DOMXPathLightErrorHandler;

struct VXmlPrefs::Impl {
    explicit Impl(VXmlPrefs& owner);
    ~Impl();

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    xercesc::DOMDocument* Document() const { return fDocument; }
    // Holds and owns the document from now on (true when its root is an
    // element). Null detaches the held document without freeing it, for a
    // caller that keeps ownership of a document it attached.
    bool AttachDocument(xercesc::DOMDocument* document);
    // As VXmlPrefs::Serialize, for the whole document (node null or the root
    // element) or one node.
    // A non-null encoding is written instead of the document's.
    bool Serialize(bool prettyPrint, xercesc::DOMNode* node, const char16_t* encoding = nullptr);
    // Walks path from a start node (see the implementation's rules). With
    // create, missing elements are made; with append, the last component is
    // always added anew. Null when the walk fails; with no document held,
    // start is answered unchanged.
    xercesc::DOMNode* FindNode(xercesc::DOMNode* start, const VString& path, bool create, bool append);

    bool FindOrCreateChild(xercesc::DOMNode* parent, const VString& component, bool create,
        bool isFirst, bool isLast, bool append, xercesc::DOMElement** result);
    xercesc::DOMElement* Walk(const VString& path, bool create);
    bool StoreValue(xercesc::DOMElement* element, const VString& value);

    VXmlPrefs& fOwner;
    xercesc::DOMDocument* fDocument = nullptr;
    xercesc::DOMLSParser* fParser = nullptr;
    std::unique_ptr<DOMXPathLightErrorHandler> fErrorHandler;
};
