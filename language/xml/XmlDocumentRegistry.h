// The DOM documents the language's XML commands hold open, and the element
// references that name their nodes from method text. A reference is sixteen
// upper-case hexadecimal digits: the document key, then the node key, each
// eight digits, most significant first; sixteen zeros name nothing.
//
// Keys are the registry's own numbers, never addresses: a document gets
// the next document key when it is registered, and a node the next node
// key of its document the first time a command hands it out (the same node
// keeps its key). A key that is not in the registry names nothing, so a
// reference made up in method text, or one kept after its document was
// closed or its element removed, reaches no memory. One thread.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOMErrorHandler.hpp>
#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMLSParser;
class DOMNode;
XERCES_CPP_NAMESPACE_END

class VXmlPrefs;

// The program's error handlers of DOM parsing.
class DOMKQErrorHandler : public xercesc::DOMErrorHandler {
};

// The last problem the DOM parser reported for one document: message, line
// and column (kept for warnings too). Errors and fatal errors are reported
// to the method (code 9935, OK 0) and stop the parse.
class DOMKQImplErrorHandler final : public DOMKQErrorHandler {
public:
    bool handleError(const xercesc::DOMError& error) override;

    const std::u16string& Message() const { return fMessage; }
    int32_t Line() const { return fLine; }
    int32_t Column() const { return fColumn; }
    bool ErrorSeen() const { return fErrorSeen; }
    // An error or fatal error stopped the parse: its document is not used.
    bool Failed() const { return fFailed; }

private:
    std::u16string fMessage;
    int32_t fLine = 0;
    int32_t fColumn = 0;
    bool fErrorSeen = false;
    bool fFailed = false;
};

// One open DOM document: parsed (with the parser that owns it) or created
// (owned here), with the texts captured when it was registered, its
// serialiser and the nodes handed out to the language.
class XmlDomDocument final : public VObject {
public:
    // Takes over the parser (may be null), the document (owned when the
    // flag says so, else through the parser) and the error handler.
    XmlDomDocument(uint32_t key, xercesc::DOMLSParser* parser, xercesc::DOMDocument* document,
        std::unique_ptr<DOMKQImplErrorHandler> errors, bool ownsDocument);
    ~XmlDomDocument() override;
    XmlDomDocument(const XmlDomDocument&) = delete;
    XmlDomDocument& operator=(const XmlDomDocument&) = delete;

    uint32_t Key() const { return fKey; }
    xercesc::DOMDocument* Document() const { return fDocument; }
    VXmlPrefs& Prefs() const { return *fPrefs; }
    const DOMKQImplErrorHandler* Errors() const { return fErrors.get(); }

    // Information texts 1 to 6 (document type public id, system id, name,
    // encoding, version, URI); empty for any other selector.
    std::u16string Information(int32_t selector) const;
    // Sets the document's encoding when the library can transcode it (and
    // then information text 4); an unknown name changes nothing.
    void SetEncoding(const std::u16string& encoding);
    // The encoding the document is written in: its own, else UTF-8.
    std::u16string Encoding() const { return fTexts[3].empty() ? u"UTF-8" : fTexts[3]; }

    bool PrettyPrint() const { return fPrettyPrint; }
    void SetPrettyPrint(bool pretty) { fPrettyPrint = pretty; }

    // The node's key, handing it out when it is new; 0 for no node.
    uint32_t KeyOfNode(xercesc::DOMNode* node);
    // The node a key names; null for 0, an unknown key or a removed node.
    xercesc::DOMNode* NodeOfKey(uint32_t key) const;
    // Forgets the handed-out nodes at or below the node (before it is freed).
    void ForgetSubtree(const xercesc::DOMNode* node);

private:
    uint32_t fKey;
    std::u16string fTexts[6];
    bool fPrettyPrint = true;
    xercesc::DOMLSParser* fParser;
    xercesc::DOMDocument* fDocument;
    std::unique_ptr<DOMKQImplErrorHandler> fErrors;
    std::unique_ptr<VXmlPrefs> fPrefs;
    std::vector<xercesc::DOMNode*> fHandedOut;
    bool fOwnsDocument;
};

// The one registry of open documents, shared by every process.
class XmlDocumentRegistry final {
public:
    // The registry, made on first use.
    static XmlDocumentRegistry& Shared();

    // Registers the document and hands out its root element; the new entry.
    XmlDomDocument* AddDocument(xercesc::DOMLSParser* parser, xercesc::DOMDocument* document,
        std::unique_ptr<DOMKQImplErrorHandler> errors, bool ownsDocument);
    // Null when the key names no open document.
    XmlDomDocument* Find(uint32_t documentKey) const;
    // Closes and frees the document; false when it is not open.
    bool Remove(uint32_t documentKey);
    // Closes every document.
    void Clear();
    size_t Count() const { return fDocuments.size(); }

private:
    std::vector<std::unique_ptr<XmlDomDocument>> fDocuments;
    uint32_t fNextKey = 1;
};

// The sixteen-digit reference of a document key and a node key.
std::string FormatElementReference(uint32_t documentKey, uint32_t nodeKey);
// The two keys of a reference: the first eight characters, then the next
// eight; in each group the characters 0-9 and A-F are digits and every
// other character is skipped. Missing characters count as nothing.
void ParseElementReference(const std::string& text, uint32_t* documentKey, uint32_t* nodeKey);

// Whether every step of a slash-separated element path is a well-formed XML
// name, optionally followed by an index "[n]" with n at least 1. One leading
// slash is skipped; the empty path and "/" are valid.
bool ValidateElementPath(const std::u16string& path);
// Whether the text is a well-formed XML name.
bool IsValidXmlName(const std::u16string& name);
