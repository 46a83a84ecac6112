/*
 * Holds the open DOM documents and translates between references in method text and live nodes.
 * Inward, ParseElementReference yields two keys, Find takes the first to a document entry and
 * NodeOfKey the second to a node. Outward, KeyOfNode numbers the node and FormatElementReference
 * writes both keys. The node tables hold plain pointers, so ForgetSubtree must run before a
 * subtree is freed. Removing an entry ends its serialiser first, then its parser and document.
 */
#include "language/xml/XmlDocumentRegistry.h"

#include "xml/VXmlPrefs.h"
#include "xml/VXmlPrefsImpl.h"
#include "xml/XMLKQUtils.h"
#include "xml/XmlLibrary.h"
#include "language/xml/XmlCommandText.h"

#include "language/commands/CommandFrame.h"
#include "language/runtime/LanguageErrors.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLChar.hpp>

#include <algorithm>

using namespace xercesc;

namespace {

// The library returns null for a text the document does not have; that becomes an empty string.
std::u16string Copy(const XMLCh* text)
{
    return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

} // namespace

bool DOMKQImplErrorHandler::handleError(const DOMError& error)
{
    // The parser calls this method, so no exception may pass back through it. If copying or
    // reporting throws, the document is still marked as failed and OK is still 0.
    try {
        fMessage = Copy(error.getMessage());
        const DOMLocator* where = error.getLocation();
        fLine = where != nullptr ? int32_t(where->getLineNumber()) : 0;
        fColumn = where != nullptr ? int32_t(where->getColumnNumber()) : 0;
        fErrorSeen = true;
        // True lets the parse go on. The warning's text and position are kept, but nothing is
        // reported and fFailed stays as it was.
        if (error.getSeverity() == DOMError::DOM_SEVERITY_WARNING)
            return true;
        fFailed = true;
        ReportXmlError(1, kXmlErrParse, FormatParseMessage(fMessage, fLine, fColumn));
        return false;
    } catch (...) {
        fFailed = true;
        SetOKStatus(0);
        return false;
    }
}

XmlDomDocument::XmlDomDocument(uint32_t key, DOMLSParser* parser, DOMDocument* document,
    std::unique_ptr<DOMKQImplErrorHandler> errors, bool ownsDocument)
    : fKey(key), fParser(parser), fDocument(document), fErrors(std::move(errors)),
      fPrefs(std::make_unique<VXmlPrefs>()), fOwnsDocument(ownsDocument)
{
    // Without a document type the first three texts stay empty. Text i answers selector i + 1 in
    // Information.
    if (const DOMDocumentType* type = document->getDoctype()) {
        fTexts[0] = Copy(type->getPublicId());
        fTexts[1] = Copy(type->getSystemId());
        fTexts[2] = Copy(type->getName());
    }
    fTexts[3] = Copy(document->getXmlEncoding());
    fTexts[4] = Copy(document->getXmlVersion());
    fTexts[5] = Copy(document->getDocumentURI());
    fPrefs->Dom().AttachDocument(document);
}

XmlDomDocument::~XmlDomDocument()
{
    // The serialiser gives the document back; the parser or this entry
    // frees it.
    fPrefs->Dom().AttachDocument(nullptr);
    // Ended here by hand: left to the member's own destruction, the serialiser would outlive the
    // document released below.
    fPrefs.reset();
    try {
        if (fParser != nullptr) {
            // The parser holds a bare pointer to fErrors, so it is detached before the release.
            // The cast picks the pointer overload of setParameter over the one that takes a bool.
            fParser->getDomConfig()->setParameter(XMLUni::fgDOMErrorHandler, static_cast<const void*>(nullptr));
            fParser->release();
        }
        // A parsed document goes with its parser, so releasing it here as well would free it
        // twice; the flag marks those that need their own release.
        if (fOwnsDocument)
            fDocument->release();
    } catch (...) {
    }
}

std::u16string XmlDomDocument::Information(int32_t selector) const
{
    return selector >= 1 && selector <= 6 ? fTexts[selector - 1] : std::u16string();
}

void XmlDomDocument::SetEncoding(const std::u16string& encoding)
{
    if (encoding.empty() || !XMLKQUtils::isSupportedEncoding(XmlChars(encoding)))
        return;
    fTexts[3] = encoding;
}

// A key is the node's position in the table plus 1: the third node handed out has key 3. The
// search is linear, so its cost grows with the number of nodes handed out.
uint32_t XmlDomDocument::KeyOfNode(DOMNode* node)
{
    // This test must come before the search: a forgotten node leaves a null slot, and looking for
    // null would return that slot's key.
    if (node == nullptr)
        return 0;
    const auto at = std::find(fHandedOut.begin(), fHandedOut.end(), node);
    if (at != fHandedOut.end())
        return uint32_t(at - fHandedOut.begin()) + 1;
    fHandedOut.push_back(node);
    return uint32_t(fHandedOut.size());
}

DOMNode* XmlDomDocument::NodeOfKey(uint32_t key) const
{
    if (key == 0 || key > fHandedOut.size())
        return nullptr;
    // The slot may be null when its node was forgotten, so callers must check the result even for
    // a key that was once given out.
    return fHandedOut[key - 1];
}

// Climbs from each held node towards the root and clears the slot if the given node is met on the
// way. The parent links must still be intact, so the call belongs before the subtree is detached
// or freed.
void XmlDomDocument::ForgetSubtree(const DOMNode* node)
{
    for (DOMNode*& held : fHandedOut) {
        for (const DOMNode* up = held; up != nullptr; up = up->getParentNode()) {
            if (up == node) {
                // The slot is cleared, not erased. Erasing would shift later positions: with four
                // nodes and the second forgotten, keys 3 and 4 must go on naming the same nodes.
                held = nullptr;
                break;
            }
        }
    }
}

XmlDocumentRegistry& XmlDocumentRegistry::Shared()
{
    static XmlDocumentRegistry registry;
    return registry;
}

XmlDomDocument* XmlDocumentRegistry::AddDocument(DOMLSParser* parser, DOMDocument* document,
    std::unique_ptr<DOMKQImplErrorHandler> errors, bool ownsDocument)
{
    auto entry = std::make_unique<XmlDomDocument>(fNextKey++, parser, document, std::move(errors), ownsDocument);
    // Keys stay below the top of 32 bits; a wrap skips 0.
    if (fNextKey == 0)
        fNextKey = 1;
    // The table is still empty, so the root element gets node key 1. The first document's root is
    // thus "0000000100000001". The document must not be null.
    entry->KeyOfNode(document->getDocumentElement());
    fDocuments.push_back(std::move(entry));
    // The entries are held by pointer, so this address stays good while the vector grows, until
    // Remove or Clear destroys the entry.
    return fDocuments.back().get();
}

XmlDomDocument* XmlDocumentRegistry::Find(uint32_t documentKey) const
{
    if (documentKey == 0)
        return nullptr;
    for (const auto& entry : fDocuments)
        if (entry->Key() == documentKey)
            return entry.get();
    return nullptr;
}

bool XmlDocumentRegistry::Remove(uint32_t documentKey)
{
    for (auto at = fDocuments.begin(); at != fDocuments.end(); ++at) {
        if ((*at)->Key() == documentKey) {
            // Erasing destroys the entry, so pointers obtained from Find or NodeOfKey for this
            // document must not be used afterwards.
            fDocuments.erase(at);
            return true;
        }
    }
    return false;
}

void XmlDocumentRegistry::Clear()
{
    fDocuments.clear();
}

std::string FormatElementReference(uint32_t documentKey, uint32_t nodeKey)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(16, '0');
    for (int32_t i = 0; i < 8; ++i) {
        // Digits are filled from the right, four bits at a time: key 42 is 2A in hexadecimal and
        // gives "0000002A".
        text[size_t(7 - i)] = kDigits[(documentKey >> (4 * i)) & 0xF];
        text[size_t(15 - i)] = kDigits[(nodeKey >> (4 * i)) & 0xF];
    }
    return text;
}

void ParseElementReference(const std::string& text, uint32_t* documentKey, uint32_t* nodeKey)
{
    uint32_t values[2] = {0, 0};
    for (size_t i = 0; i < 16 && i < text.size(); ++i) {
        const char c = text[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else
            continue;
        // The position alone decides the group, and a skipped character still uses up its place.
        // "0000002A00000003" gives 42 and 3. At most eight digits reach each key, so 32 bits hold
        // them.
        values[i / 8] = (values[i / 8] << 4) | digit;
    }
    *documentKey = values[0];
    *nodeKey = values[1];
}

bool IsValidXmlName(const std::u16string& name)
{
    if (name.empty())
        return false;
    XmlLibraryInitialize();
    return XMLChar1_0::isValidName(XmlChars(name), name.size());
}

// Checks one step after another. For "/a/b[2]" the leading slash goes, "a" passes, "b[2]" yields
// index 2 and is cut to "b", which passes too. An empty step is not a name, so "a//b" and "a/" are
// refused.
bool ValidateElementPath(const std::u16string& path)
{
    std::u16string rest = path;
    if (!rest.empty() && rest[0] == u'/')
        rest.erase(0, 1);
    if (rest.empty())
        return true;
    size_t start = 0;
    while (true) {
        const size_t slash = rest.find(u'/', start);
        std::u16string step = rest.substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start);
        const size_t bracket = step.find(u'[');
        if (bracket != std::u16string::npos) {
            // The bracket part must close the step and hold at least one digit, so it has three
            // characters or more; "a[]" has only two.
            if (step.back() != u']' || step.size() - bracket < 3)
                return false;
            int64_t index = 0;
            for (size_t i = bracket + 1; i + 1 < step.size(); ++i) {
                const char16_t c = step[i];
                // The size test comes before the multiplication, so a long row of digits is
                // refused before 64 bits can overflow.
                if (c < u'0' || c > u'9' || index > 1000000000)
                    return false;
                index = index * 10 + (c - u'0');
            }
            // Indexes count from 1, so "[0]" is refused.
            if (index < 1)
                return false;
            step.erase(bracket);
        }
        if (!IsValidXmlName(step))
            return false;
        if (slash == std::u16string::npos)
            return true;
        start = slash + 1;
    }
}
