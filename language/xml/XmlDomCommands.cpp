/*
 * Carries out the language's XML commands: parsing, creating, walking, editing and exporting DOM
 * documents that live in a shared registry. A reference is a pair of keys, one for the document
 * and one for a node; handlers look both up in XmlDocumentRegistry and turn the nodes they find
 * back into keys for the result. Files, BLOBs and texts are all parsed through ParseAndRegister,
 * which checks the nesting, sets up a Xerces parser and hands parser, document and error handler
 * to the registry. Handlers report through the OK status and ReportXmlError, and become reachable
 * once RegisterXmlDomCommands has run.
 */
#include "language/xml/XmlDomCommands.h"

#include "language/xml/XmlCommandText.h"
#include "language/xml/XmlDocumentRegistry.h"

#include "xml/VXmlPrefs.h"
#include "xml/VXmlPrefsImpl.h"
#include "xml/XmlLibrary.h"

#include "language/commands/BlobCommands.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/DocumentDialogs.h"
#include "language/commands/VariableArguments.h"

#include "framework/core/VText.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/URLInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace xercesc;

namespace {

// The first byte an argument's record must have before ExportXmlToVariable looks at the type the
// target currently holds.
constexpr uint8_t kVariableToken = 9;
// The most entity expansions one parse may make.
constexpr XMLSize_t kEntityExpansionLimit = 100000;
// The deepest nesting of elements a document parsed from bytes may have.
constexpr int32_t kDeepestDocument = 10000;

// --- the document type definition a validating parse uses ---

// The program's entity resolvers of DOM parsing.
class DOMKQEntityResolver : public XMLEntityResolver {
};

// Answers every external entity the parser asks for with the definition
// the method gave: its own text (when it holds "<?xml"), or the file or URL
// it names. Nothing else is ever read.
class DTDRedirectHandlers final : public DOMKQEntityResolver {
public:
    // Keeps its own copy of the definition, because the parser may ask for entities at any point
    // of the parse.
    explicit DTDRedirectHandlers(std::string definition) : fDefinition(std::move(definition)) {}

    // The parser adopts the source answered.
    InputSource* resolveEntity(XMLResourceIdentifier*) override
    {
        // Nothing thrown while the source is built leaves this method: it becomes OK 0 and a null
        // answer. Configure turns default entity resolution off, so null does not make the parser
        // open the entity's own address instead.
        try {
            // The false leaves the bytes with fDefinition: the source only points at them, so this
            // object must outlive the parse.
            if (fDefinition.find("<?xml") != std::string::npos)
                return new MemBufInputSource(reinterpret_cast<const XMLByte*>(fDefinition.data()),
                    fDefinition.size(), "DTD", false);
            const std::u16string location = MacToXml(ResolveDocumentLocation(fDefinition));
            if (fDefinition.find("http:/") != std::string::npos || fDefinition.find("file:/") != std::string::npos)
                return new URLInputSource(XmlChars(location));
            return new LocalFileInputSource(XmlChars(location));
        } catch (...) {
            SetOKStatus(0);
            return nullptr;
        }
    }

private:
    std::string fDefinition;
};

// Static, since the parser keeps only a pointer to the manager and a registered parser lives on
// after the parse. The same object serves each parser made here.
SecurityManager& ParseLimits()
{
    static SecurityManager limits;
    limits.setEntityExpansionLimit(kEntityExpansionLimit);
    return limits;
}

// Declared ahead so that NewParser can wrap the whole configuration in one try block.
void Configure(DOMLSParser* parser, bool validate, DTDRedirectHandlers* redirect, DOMKQImplErrorHandler* errors);

// A DOM parser with the commands' settings. No document type definition
// or external entity is read but the one the method gave for validation.
DOMLSParser* NewParser(bool validate, DTDRedirectHandlers* redirect, DOMKQImplErrorHandler* errors)
{
    // Xerces must be initialised before its implementation registry is used.
    XmlLibraryInitialize();
    // "LS" asks for an implementation with the DOM Load and Save feature, which createLSParser
    // belongs to.
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (implementation == nullptr)
        return nullptr;
    DOMLSParser* parser = implementation->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
    // setParameter can throw, and at that point nobody else holds the parser, so it is released
    // here before the exception goes on to ParseAndRegister.
    try {
        Configure(parser, validate, redirect, errors);
    } catch (...) {
        parser->release();
        throw;
    }
    // The caller owns the parser and has to give it back with release(), not delete, unless the
    // registry takes it over.
    return parser;
}

void Configure(DOMLSParser* parser, bool validate, DTDRedirectHandlers* redirect, DOMKQImplErrorHandler* errors)
{
    DOMConfiguration* config = parser->getDomConfig();
    config->setParameter(XMLUni::fgDOMNamespaces, true);
    // Entity references stay in the tree as nodes of their own, which is why GetElementText has to
    // step into them.
    config->setParameter(XMLUni::fgDOMEntities, true);
    // Together with the next setting this ends the parse at the first validation error, instead of
    // delivering a document that breaks its definition.
    config->setParameter(XMLUni::fgXercesValidationErrorAsFatal, true);
    config->setParameter(XMLUni::fgXercesContinueAfterFatalError, false);
    config->setParameter(XMLUni::fgDOMValidate, validate);
    // Without this, a null answer from the entity resolver would let the parser fetch the entity
    // by its system identifier.
    config->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    // The parameter is taken as an untyped pointer, so the cast must start from a SecurityManager
    // pointer and nothing else.
    config->setParameter(XMLUni::fgXercesSecurityManager, static_cast<void*>(&ParseLimits()));
    // The cast to XMLEntityResolver comes before the conversion to void*, so the parser gets the
    // address of the base type it will cast back to.
    if (redirect != nullptr)
        config->setParameter(XMLUni::fgXercesEntityResolver, static_cast<XMLEntityResolver*>(redirect));
    // An external definition is loaded only when the caller both validates and supplied one.
    // Validating with an empty definition therefore leaves just the declarations written inside
    // the document itself.
    if (!validate || redirect == nullptr)
        config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
    config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(errors));
}

// Whether the file at the location (a path, or a "file://" URL) holds
// 8-bit markup nested deeper than the limit; false when it cannot be read
// (the parse then reports it) or holds UTF-16.
bool FileNestsTooDeeply(const std::string& location)
{
    std::string path = MacToUtf8(location);
    if (path.rfind("file://", 0) == 0)
        path.erase(0, 7);
    else if (path.find("://") != std::string::npos)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Reads the whole file into memory for the scan alone; the parser opens the location again by
    // itself.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
    // 0xFF and 0xFE begin the UTF-16 byte order marks. A zero second byte shows little-endian
    // UTF-16 without a mark, where "<" is stored as 3C 00. The size test comes first so that files
    // of 0 or 1 bytes are not read past their end.
    if (bytes.size() >= 2 && (first[0] == 0xFF || first[0] == 0xFE || first[1] == 0))
        return false;
    return XmlNestsDeeperThan(bytes.data(), bytes.size(), kDeepestDocument);
}

// Parses from a file location or from bytes; the registered document's
// key, 0 when none resulted (OK then 0).
uint32_t ParseAndRegister(const std::string* location, const void* bytes, size_t length, bool validate,
    const std::string& definition, bool forceUtf16)
{
    // The library's cost grows with the square of the nesting: a document
    // of bytes nested too deeply is refused before it is parsed (UTF-16
    // bytes are not scanned).
    const auto* first = static_cast<const unsigned char*>(bytes);
    // The length test guards the reads: a parse from a location passes null bytes and length 0, so
    // first is not dereferenced then.
    const bool wide = forceUtf16 || (length >= 2 && (first[0] == 0xFF || first[0] == 0xFE || first[1] == 0));
    if (location == nullptr && !wide && XmlNestsDeeperThan(static_cast<const char*>(bytes), length, kDeepestDocument)) {
        ReportXmlError(1, kXmlErrParse, "the document nests its elements too deeply");
        return 0;
    }
    // A document of a file gets the same check, on the file's bytes.
    if (location != nullptr && FileNestsTooDeeply(*location)) {
        ReportXmlError(1, kXmlErrParse, "the document nests its elements too deeply");
        return 0;
    }
    // The parser stores plain pointers to the error handler and the resolver, so both are created
    // first and kept in owners that outlive the parse.
    auto errors = std::make_unique<DOMKQImplErrorHandler>();
    std::unique_ptr<DTDRedirectHandlers> redirect;
    // A definition given without validation is ignored: no resolver is made and Configure switches
    // external definitions off.
    if (validate && !definition.empty())
        redirect = std::make_unique<DTDRedirectHandlers>(definition);
    DOMLSParser* parser = nullptr;
    try {
        parser = NewParser(validate, redirect.get(), errors.get());
        if (parser == nullptr) {
            SetOKStatus(0);
            return 0;
        }
        // Set before the parse rather than after it, so that an OK 0 from the entity resolver
        // during the parse is not overwritten when a document results all the same.
        SetOKStatus(1);
        DOMDocument* document = nullptr;
        if (location != nullptr) {
            document = parser->parseURI(XmlChars(MacToXml(*location)));
        } else {
            // The buffer is not adopted and not copied. The parser is synchronous, so the caller's
            // bytes need to last only until parse returns. "Blob" is the system identifier given
            // to the source.
            MemBufInputSource source(static_cast<const XMLByte*>(bytes), length, "Blob", false);
            // An encoding set on the source wins over the one in the XML declaration. A text
            // declaring encoding="ISO-8859-1" that was converted to UTF-16 units for this call is
            // thus still decoded as UTF-16.
            if (forceUtf16)
                source.setEncoding(u"UTF-16");
            // The false keeps the wrapper from deleting source, which lives on the stack.
            Wrapper4InputSource input(&source, false);
            document = parser->parse(&input);
        }
        // The parser goes into the registry and outlives this call, while redirect is destroyed at
        // its end. Clearing the parameter keeps the parser from holding a dangling resolver.
        parser->getDomConfig()->setParameter(XMLUni::fgXercesEntityResolver, static_cast<const void*>(nullptr));
        // A returned document is not proof of success: one without a root element, or one whose
        // handler recorded a failure, is dropped as well. Releasing the parser also frees the
        // document it owns.
        if (document == nullptr || document->getDocumentElement() == nullptr || errors->Failed()) {
            parser->release();
            SetOKStatus(0);
            return 0;
        }
        // The error handler moves along with the parser, whose configuration still points at it;
        // GetXmlError later reads its message, line and column from the registered document.
        return XmlDocumentRegistry::Shared().AddDocument(parser, document, std::move(errors), false)->Key();
    } catch (...) {
        if (parser != nullptr)
            parser->release();
        SetOKStatus(0);
        return 0;
    }
}

// A path of the library's text as the framework's text.
VText PathText(const std::u16string& path)
{
    VText text;
    FromXmlText(XmlChars(path), text);
    return text;
}

// --- the nodes of a reference ---

struct Target {
    // The key is filled in even when the lookup fails, so a handler can still answer with the
    // document's key and node key 0. The two pointers are borrowed from the registry and its
    // document; nothing is released through this struct.
    uint32_t documentKey = 0;
    XmlDomDocument* document = nullptr;
    DOMNode* node = nullptr;
};

// Reads argument 1; with checks, reports a reference without a node (9925)
// or without an open document (9926). True when both are there.
bool ReadTarget(const CommandFrame* frame, Target* target, bool report = true)
{
    uint32_t nodeKey = 0;
    GetElementRefArg(frame, &target->documentKey, &nodeKey);
    // The node key is tested before the document is looked up, so a reference of two zeros is
    // reported as having no node rather than no document.
    if (nodeKey == 0) {
        if (report)
            ReportXmlError(2, kXmlErrNoNode);
        return false;
    }
    target->document = XmlDocumentRegistry::Shared().Find(target->documentKey);
    if (target->document == nullptr) {
        if (report)
            ReportXmlError(2, kXmlErrNoDocument);
        return false;
    }
    // A nonzero key can still name no node, for instance after RemoveXmlElement had the document
    // forget it.
    target->node = target->document->NodeOfKey(nodeKey);
    if (target->node == nullptr) {
        if (report)
            ReportXmlError(2, kXmlErrNoNode);
        return false;
    }
    return true;
}

// Answers with a reference to the node in the target's document. A null node gives node key 0 but
// keeps the document key, so the caller can tell which document was searched.
void SetNodeResult(CommandFrame* frame, const Target& target, DOMNode* node)
{
    const uint32_t key = node != nullptr && target.document != nullptr ? target.document->KeyOfNode(node) : 0;
    SetElementRefResult(frame, target.documentKey, key);
}

// DOM returns null rather than an empty string for values a node does not have, such as the value
// of an element; building a string from null would be undefined.
std::u16string Chars(const XMLCh* text)
{
    return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// The direct character data of a node: its texts and, when asked, its
// CDATA sections, through entity references; child elements are not
// entered.
void GetElementText(const DOMNode* node, std::u16string* text, std::u16string* cdata)
{
    if (node == nullptr)
        return;
    // For <a>x<b>y</b><![CDATA[z]]></a> this appends "x" to text and "z" to cdata; "y" belongs to
    // the child element and is left out. Without a cdata string "z" is dropped, not added to text.
    for (const DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        switch (child->getNodeType()) {
        case DOMNode::TEXT_NODE:
            *text += Chars(child->getNodeValue());
            break;
        case DOMNode::CDATA_SECTION_NODE:
            if (cdata != nullptr)
                *cdata += Chars(child->getNodeValue());
            break;
        case DOMNode::ENTITY_REFERENCE_NODE:
        // The recursion appends to the same strings, so text from inside an entity lands at its
        // place among its neighbours.
        case DOMNode::ENTITY_NODE:
            GetElementText(child, text, cdata);
            break;
        default:
            break;
        }
    }
}

std::string NodeName(const DOMNode* node)
{
    return node != nullptr ? XmlToMac(Chars(node->getNodeName())) : std::string();
}

// Converts only after everything is gathered. The caller's cdata string is replaced, not appended
// to, and a null node yields empty strings.
std::string NodeValue(const DOMNode* node, std::string* cdata = nullptr)
{
    std::u16string text;
    std::u16string sections;
    GetElementText(node, &text, cdata != nullptr ? &sections : nullptr);
    if (cdata != nullptr)
        *cdata = XmlToMac(sections);
    return XmlToMac(text);
}

// Appends names and values in step, so the same index in both vectors belongs to one attribute.
// Nodes other than elements have no attribute map and add nothing.
void GetElementAttributes(const DOMNode* node, std::vector<std::string>* names, std::vector<std::string>* values)
{
    const DOMNamedNodeMap* attributes = node != nullptr ? node->getAttributes() : nullptr;
    if (attributes == nullptr)
        return;
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
        const DOMNode* attribute = attributes->item(i);
        names->push_back(NodeName(attribute));
        values->push_back(XmlToMac(Chars(attribute->getNodeValue())));
    }
}

// Sets the attributes of the pairs from argument first on: a pair without
// its value stops with 9922, an empty name is reported (9923) and skipped.
bool SetAttributesFromPairs(const CommandFrame* frame, DOMNode* node, int16_t first)
{
    // The static cast below is valid only for element nodes; other kinds, the document node among
    // them, are refused here.
    if (node == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE)
        return false;
    auto* element = static_cast<DOMElement*>(node);
    bool allSet = true;
    try {
        // With first 3 and 6 arguments the pairs are (3,4) and (5,6). With 5 arguments (3,4) is
        // set, then 5 has no partner and the loop stops; attributes already set stay set.
        for (int16_t i = first; i <= frame->argumentCount; i += 2) {
            if (i + 1 > frame->argumentCount) {
                ReportXmlError(2, kXmlErrMissingValue);
                return false;
            }
            const ValueCell* nameCell = ArgValue(frame, i);
            // A name argument that is not of a text type skips its pair without an error and
            // without clearing allSet.
            if (nameCell == nullptr || (CellType(nameCell) != kCellText && CellType(nameCell) != kCellFixedString
                                           && CellType(nameCell) != kCellString))
                continue;
            const std::string name = GetArgAsText(frame, i);
            if (name.empty()) {
                ReportXmlError(2, kXmlErrEmptyName);
                allSet = false;
                continue;
            }
            const std::u16string name16 = MacToXml(name);
            // Checked here so that a bad name gets its own error and the later pairs are still
            // handled; setAttribute would throw on it and end the loop.
            if (!IsValidXmlName(name16)) {
                ReportXmlError(2, kXmlErrBadName);
                allSet = false;
                continue;
            }
            // setAttribute replaces the value of an attribute that already exists, so of two pairs
            // with the same name the later one wins.
            element->setAttribute(XmlChars(name16), XmlChars(MacToXml(GetArgAsText(frame, int16_t(i + 1)))));
        }
    } catch (...) {
        SetOKStatus(0);
        return false;
    }
    // Written only when no pair was refused, so that a good pair after a bad one does not hide the
    // error already reported.
    if (allSet)
        SetOKStatus(1);
    return allSet;
}

// --- document commands ---

void ParseXmlFile(CommandFrame* frame)
{
    const bool validate = frame->argumentCount >= 2 && GetArgBoolean(frame, 2);
    const std::string definition = GetArgAsText(frame, 3);
    std::string given = GetArgAsText(frame, 1);
    // The dialog is shown only when argument 1 is empty; otherwise the && stops before it.
    if (given.empty() && AskOpenDocumentFile(0, &given) != 0) {
        // The open dialog was cancelled.
        SetOKStatus(0);
        SetElementRefResult(frame, 0, 0);
        return;
    }
    const std::string location = ResolveDocumentLocation(given);
    const uint32_t key = ParseAndRegister(&location, nullptr, 0, validate, definition, false);
    // A new document is handed out as (key, 1) without asking the document for a node key. The
    // code thus relies on a freshly registered document answering to node key 1. Failure gives (0,
    // 0).
    SetElementRefResult(frame, key, key != 0 ? 1 : 0);
}

void ParseXmlVariable(CommandFrame* frame)
{
    const bool validate = frame->argumentCount >= 2 && GetArgBoolean(frame, 2);
    const std::string definition = GetArgAsText(frame, 3);
    BlobBytes bytes;
    uint32_t key = 0;
    const uint8_t* record = ArgRecord(frame, 1);
    // BLOB content is tried first and parsed as raw bytes, leaving the encoding to the document.
    // If nothing can be loaded, or the BLOB is empty, the next branch reads the argument as text.
    if (record != nullptr && IsReferenceArg(record) && LoadBlob(frame, 1, &bytes) && !bytes.empty()) {
        key = ParseAndRegister(nullptr, bytes.data(), bytes.size(), validate, definition, false);
    } else if (record != nullptr && IsReferenceArg(record)) {
        const std::string text = GetArgAsText(frame, 1);
        if (!text.empty()) {
            // Text is converted to UTF-16 and parsed with the encoding forced, whatever its
            // declaration says. The length is in bytes: "<a/>" is 4 units, so 8 is passed.
            const std::u16string wide = MacToXml(text);
            key = ParseAndRegister(nullptr, wide.data(), wide.size() * sizeof(char16_t), validate, definition, true);
        } else {
            SetOKStatus(0);
        }
    } else {
        SetOKStatus(0);
    }
    SetElementRefResult(frame, key, key != 0 ? 1 : 0);
}

void XmlDocumentInfo(CommandFrame* frame)
{
    uint32_t documentKey = 0;
    uint32_t nodeKey = 0;
    GetElementRefArg(frame, &documentKey, &nodeKey);
    // A reference to an unknown document yields an empty text; no error is reported and the OK
    // status is not touched.
    const XmlDomDocument* document = XmlDocumentRegistry::Shared().Find(documentKey);
    const std::string text = document != nullptr ? XmlToMac(document->Information(GetArgLong(frame, 2))) : "";
    SetResultStringText(frame, text);
}

void CloseXmlDocument(CommandFrame* frame)
{
    uint32_t documentKey = 0;
    uint32_t nodeKey = 0;
    GetElementRefArg(frame, &documentKey, &nodeKey);
    // Only the document key counts, so a reference to any node closes the whole document.
    // References still held by the program then find no document.
    if (!XmlDocumentRegistry::Shared().Remove(documentKey)) {
        ReportXmlError(2, kXmlErrNoDocument);
        return;
    }
    SetOKStatus(1);
}

void GetXmlError(CommandFrame* frame)
{
    uint32_t documentKey = 0;
    uint32_t nodeKey = 0;
    GetElementRefArg(frame, &documentKey, &nodeKey);
    // Document key 0 leaves the variables as they are. A nonzero key without a document or an
    // error handler fills them with an empty message and zeros; documents from CreateXmlDocument
    // are registered without a handler.
    if (documentKey == 0)
        return;
    const XmlDomDocument* document = XmlDocumentRegistry::Shared().Find(documentKey);
    const DOMKQImplErrorHandler* errors = document != nullptr ? document->Errors() : nullptr;
    AssignNameToArg(errors != nullptr ? XmlToMac(errors->Message()) : std::string(), frame, 2);
    if (HasArg(frame, 3))
        SetVarArgLong(frame, 3, errors != nullptr ? errors->Line() : 0);
    if (HasArg(frame, 4))
        SetVarArgLong(frame, 4, errors != nullptr ? errors->Column() : 0);
}

void SetXmlOptions(CommandFrame* frame)
{
    uint32_t documentKey = 0;
    uint32_t nodeKey = 0;
    GetElementRefArg(frame, &documentKey, &nodeKey);
    XmlDomDocument* document = XmlDocumentRegistry::Shared().Find(documentKey);
    if (document == nullptr) {
        ReportXmlError(2, kXmlErrDocumentNotOpen);
        return;
    }
    try {
        // The encoding is set on each call, while standalone and pretty printing change only when
        // their arguments are present. If a later step throws, the earlier settings stay.
        document->SetEncoding(MacToXml(GetArgAsText(frame, 2)));
        if (HasArg(frame, 3))
            document->Document()->setXmlStandalone(GetArgBoolean(frame, 3));
        if (HasArg(frame, 4))
            document->SetPrettyPrint(GetArgBoolean(frame, 4));
        SetOKStatus(1);
    } catch (...) {
        SetOKStatus(0);
    }
}

void CreateXmlDocument(CommandFrame* frame)
{
    const std::u16string name = MacToXml(GetArgAsText(frame, 1));
    // Tested before the DOM call, so that a bad root name is reported as such instead of ending as
    // a bare OK 0 from the catch.
    if (!IsValidXmlName(name)) {
        ReportXmlError(2, kXmlErrBadName);
        SetElementRefResult(frame, 0, 0);
        return;
    }
    try {
        XmlLibraryInitialize();
        DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
        if (implementation == nullptr) {
            SetOKStatus(0);
            SetElementRefResult(frame, 0, 0);
            return;
        }
        std::u16string uri;
        // Decided by the argument count, not by the content: with one argument createDocument gets
        // a null namespace, with two it gets the text even when that is empty.
        const bool hasNamespace = frame->argumentCount >= 2;
        if (hasNamespace)
            uri = MacToXml(GetArgAsText(frame, 2));
        DOMDocument* created = implementation->createDocument(hasNamespace ? XmlChars(uri) : nullptr,
            XmlChars(name), nullptr);
        // No parser exists here, hence the null. In Xerces a parsed document belongs to its
        // parser, whereas one from createDocument stands on its own and must be released itself.
        XmlDomDocument* document = XmlDocumentRegistry::Shared().AddDocument(nullptr, created, nullptr, true);
        document->SetEncoding(u"UTF-8");
        // Set before the attributes, so that an error in the pairs can replace it. The document is
        // registered by then and its reference is returned even if some attributes were refused.
        SetOKStatus(1);
        if (frame->argumentCount > 2)
            (void)SetAttributesFromPairs(frame, created->getDocumentElement(), 3); // reports its own error
        SetElementRefResult(frame, document->Key(), 1);
    } catch (...) {
        SetOKStatus(0);
        SetElementRefResult(frame, 0, 0);
    }
}

// The serialised bytes of the reference's node (the whole document for its
// root), in the document's encoding; false when writing failed.
bool SerializeTarget(XmlDomDocument* document, DOMNode* node, std::string* bytes, const char16_t* encoding = nullptr)
{
    // Held in a local so that the pointer from c_str() stays valid for the whole of Serialize.
    const std::u16string own = document->Encoding();
    if (!document->Prefs().Dom().Serialize(document->PrettyPrint(), node, encoding != nullptr ? encoding : own.c_str()))
        return false;
    // Serialize leaves its output in a handle kept by the document's preferences. The bytes are
    // copied out while it is locked, because an unlocked handle's memory may move.
    Handle data = document->Prefs().SerializedBytes();
    HandleLockGuard lock(data);
    bytes->assign(static_cast<const char*>(lock.Data()), size_t(TbGetHandleSize(data)));
    return true;
}

// The document and node of argument 1 for the export commands (9927 when
// the document is not open); the root when the node key names nothing.
XmlDomDocument* ExportTarget(const CommandFrame* frame, DOMNode** node)
{
    // Unlike ReadTarget, this does not refuse node key 0; only a missing document ends the
    // command.
    uint32_t documentKey = 0;
    uint32_t nodeKey = 0;
    GetElementRefArg(frame, &documentKey, &nodeKey);
    XmlDomDocument* document = XmlDocumentRegistry::Shared().Find(documentKey);
    if (document == nullptr) {
        ReportXmlError(2, kXmlErrDocumentNotOpen);
        return nullptr;
    }
    *node = document->NodeOfKey(nodeKey);
    return document;
}

void ExportXmlToFile(CommandFrame* frame)
{
    DOMNode* node = nullptr;
    XmlDomDocument* document = ExportTarget(frame, &node);
    if (document == nullptr)
        return;
    std::string given = GetArgAsText(frame, 2);
    if (given.empty() && AskSaveDocumentFile(0, "Document.xml", &given) != 0) {
        // The save dialog was cancelled: nothing is written.
        SetOKStatus(1);
        return;
    }
    const std::string path = ResolveDocumentLocation(given);
    // A Pascal string has a single length byte, so the document variable takes at most 255
    // characters. Of a path of 300 the variable gets the first 255, while the file is opened with
    // the full path.
    const std::string shown = path.substr(0, std::min<size_t>(path.size(), 255));
    unsigned char pascal[256];
    pascal[0] = uint8_t(shown.size());
    std::memcpy(pascal + 1, shown.data(), shown.size());
    // Done before serialising and opening, so the variable names the chosen path even when the
    // export then fails.
    SetDocumentVariable(pascal);
    std::string bytes;
    // Serialised before the file is opened: "wb" empties an existing file, so a failure here
    // leaves the old content in place.
    if (!SerializeTarget(document, node, &bytes)) {
        SetOKStatus(0);
        return;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        ReportXmlError(2, kXmlErrCreateFile, path);
        return;
    }
    // Kept apart from the close so that fclose runs even after a short write. Buffered data may
    // reach the disk only in fclose, so its result counts towards OK too.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    SetOKStatus(written && closed ? 1 : 0);
}

void ExportXmlToVariable(CommandFrame* frame)
{
    DOMNode* node = nullptr;
    XmlDomDocument* document = ExportTarget(frame, &node);
    if (document == nullptr)
        return;
    try {
        BlobBytes blob;
        const uint8_t* record = ArgRecord(frame, 2);
        bool isBlob = false;
        // The value the variable holds now decides the output: a BLOB gets the raw bytes,
        // everything else gets text. The tests run left to right, so the record is not read when
        // it is null.
        if (record != nullptr && IsReferenceArg(record) && record[0] == kVariableToken
            && GetVarArg(frame, 2) != nullptr) {
            // The type is read before the fetched value is released.
            isBlob = CellType(VariableValueCell()) == kCellBlob;
            ReleaseVariableValue(false);
        }
        std::string bytes;
        if (isBlob) {
            if (!SerializeTarget(document, node, &bytes)) {
                SetOKStatus(0);
                return;
            }
            // A BLOB that cannot take the bytes reports the memory error.
            (void)StoreBlob(frame, 2, BlobBytes(bytes.begin(), bytes.end()));
            SetOKStatus(1);
            return;
        }
        // The text form: written as UTF-16, its declaration naming the
        // document's own encoding.
        const std::u16string shown = document->Encoding();
        // Overrides the document's own encoding for this one call, so that the bytes can be taken
        // over as char16_t units.
        const bool serialised = SerializeTarget(document, node, &bytes, u"UTF-16");
        if (!serialised) {
            SetOKStatus(0);
            return;
        }
        // Two bytes make a unit: 10 bytes give 5. memcpy is used because the byte string need not
        // be aligned for char16_t.
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        // The byte order mark is no part of the text and would otherwise become its first
        // character.
        if (!text.empty() && text[0] == u'\xFEFF')
            text.erase(0, 1);
        // Only the first match is replaced: for a document in UTF-8, encoding="UTF-16" becomes
        // encoding="UTF-8".
        const size_t at = text.find(u"UTF-16");
        if (at != std::u16string::npos)
            text.replace(at, 6, shown);
        AssignTextToArg(XmlToMac(text), frame, 2);
        SetOKStatus(1);
    } catch (...) {
        SetOKStatus(0);
    }
}

// --- element commands ---

enum class Move { firstChild, nextSibling, parent, previousSibling, lastChild };

// The common body of the five moves. On success and failure alike it ends by writing the name, the
// value and the result reference, so a failed move empties the variables instead of leaving the
// previous node's data in them.
void MoveCommand(CommandFrame* frame, Move move)
{
    Target target;
    DOMNode* found = nullptr;
    bool checked = false;
    if (move == Move::parent) {
        // A closed document is no error here: OK 0 alone.
        uint32_t nodeKey = 0;
        GetElementRefArg(frame, &target.documentKey, &nodeKey);
        target.document = XmlDocumentRegistry::Shared().Find(target.documentKey);
        if (target.document == nullptr)
            SetOKStatus(0);
        else if ((target.node = target.document->NodeOfKey(nodeKey)) == nullptr)
            ReportXmlError(2, kXmlErrNoNode);
        else
            checked = true;
    } else {
        checked = ReadTarget(frame, &target);
    }
    if (checked) {
        try {
            DOMNode* node = target.node;
            switch (move) {
            case Move::firstChild:
                // Text, comments and other nodes between elements are stepped over, so line breaks
                // and indentation in the source do not count as children. The sibling moves below
                // do the same.
                for (found = node->getFirstChild(); found != nullptr && found->getNodeType() != DOMNode::ELEMENT_NODE;)
                    found = found->getNextSibling();
                break;
            case Move::lastChild:
                for (found = node->getLastChild(); found != nullptr && found->getNodeType() != DOMNode::ELEMENT_NODE;)
                    found = found->getPreviousSibling();
                break;
            case Move::nextSibling:
                for (found = node->getNextSibling(); found != nullptr && found->getNodeType() != DOMNode::ELEMENT_NODE;)
                    found = found->getNextSibling();
                break;
            case Move::previousSibling:
                for (found = node->getPreviousSibling();
                     found != nullptr && found->getNodeType() != DOMNode::ELEMENT_NODE;)
                    found = found->getPreviousSibling();
                break;
            case Move::parent:
                // The parent is not filtered by type: from the root element the move succeeds and
                // finds the document node.
                found = node->getParentNode();
                break;
            }
            // Running out of elements is no reported error, just OK 0, which lets a loop over
            // siblings end on it.
            SetOKStatus(found != nullptr ? 1 : 0);
        } catch (...) {
            found = nullptr;
            SetOKStatus(0);
        }
    }
    // NodeName and NodeValue return empty strings for a null node, so no test is needed here.
    AssignNameToArg(NodeName(found), frame, 2);
    AssignTextToArg(NodeValue(found), frame, 3);
    SetNodeResult(frame, target, found);
}

void FirstXmlChild(CommandFrame* frame) { MoveCommand(frame, Move::firstChild); }
void NextXmlSibling(CommandFrame* frame) { MoveCommand(frame, Move::nextSibling); }
void ParentXmlElement(CommandFrame* frame) { MoveCommand(frame, Move::parent); }
void PreviousXmlSibling(CommandFrame* frame) { MoveCommand(frame, Move::previousSibling); }
void LastXmlChild(CommandFrame* frame) { MoveCommand(frame, Move::lastChild); }

// Compares the full name as written, prefix and case included: "p:item" does not match "item".
bool IsNamedElement(const DOMNode* node, const std::u16string& name)
{
    return node->getNodeType() == DOMNode::ELEMENT_NODE && Chars(node->getNodeName()) == name;
}

void FindXmlElement(CommandFrame* frame)
{
    Target target;
    if (!ReadTarget(frame, &target)) {
        SetNodeResult(frame, target, nullptr);
        return;
    }
    const std::u16string name = MacToXml(ArgPStringText(frame, 2));
    const ValueCell* indexCell = ArgValue(frame, 3);
    int32_t index = 0;
    // An index of another type is not converted; it stays 0 and falls under the index error below.
    if (indexCell != nullptr
        && (CellType(indexCell) == kCellReal || CellType(indexCell) == kCellLongint
            || CellType(indexCell) == kCellInteger))
        index = GetArgLong(frame, 3);
    if (index < 1) {
        ReportXmlError(2, kXmlErrChildIndex);
        SetNodeResult(frame, target, nullptr);
        return;
    }
    int32_t count = 0;
    DOMNode* found = nullptr;
    for (DOMNode* child = target.node->getFirstChild(); child != nullptr && found == nullptr;
         child = child->getNextSibling()) {
        // Only children with the name are counted. With children a, b, a, name "a" and index 2,
        // the count reaches 2 at the third child. The type and name test must stand first, or
        // other nodes would be counted too.
        if (IsNamedElement(child, name) && ++count == index)
            found = child;
    }
    if (found == nullptr) {
        // Tells two failures apart: no child has the name at all, or there are some but fewer than
        // the index asks for.
        ReportXmlError(2, count == 0 ? kXmlErrNoSuchChild : kXmlErrChildIndex);
        SetNodeResult(frame, target, nullptr);
        return;
    }
    AssignTextToArg(NodeValue(found), frame, 4);
    SetOKStatus(1);
    if (frame->argumentCount > 4) {
        std::vector<std::string> names;
        std::vector<std::string> values;
        GetElementAttributes(found, &names, &values);
        (void)StoreAttributeArrays(frame, 5, names, values); // reports its own error
    }
    SetNodeResult(frame, target, found);
}

void CountXmlElements(CommandFrame* frame)
{
    Target target;
    int32_t count = 0;
    if (ReadTarget(frame, &target)) {
        const ValueCell* nameCell = ArgValue(frame, 2);
        // A name that is not text matches nothing: the result is 0, still with OK 1. Only direct
        // children are counted.
        if (nameCell != nullptr
            && (CellType(nameCell) == kCellText || CellType(nameCell) == kCellFixedString
                || CellType(nameCell) == kCellString)) {
            const std::u16string name = MacToXml(ArgPStringText(frame, 2));
            for (DOMNode* child = target.node->getFirstChild(); child != nullptr; child = child->getNextSibling())
                count += IsNamedElement(child, name) ? 1 : 0;
        }
        SetOKStatus(1);
    }
    SetResultLong(frame, count);
}

void CountXmlAttributes(CommandFrame* frame)
{
    Target target;
    int32_t count = 0;
    if (ReadTarget(frame, &target)) {
        const DOMNamedNodeMap* attributes = target.node->getAttributes();
        // DOM gives a null map for nodes that are not elements; they count as having no
        // attributes.
        count = attributes != nullptr ? int32_t(attributes->getLength()) : 0;
        SetOKStatus(1);
    }
    SetResultLong(frame, count);
}

void GetXmlAttributeByName(CommandFrame* frame)
{
    Target target;
    if (!ReadTarget(frame, &target))
        return;
    const DOMNamedNodeMap* attributes = target.node->getAttributes();
    const ValueCell* nameCell = ArgValue(frame, 2);
    if (attributes == nullptr || nameCell == nullptr
        || (CellType(nameCell) != kCellText && CellType(nameCell) != kCellFixedString
            && CellType(nameCell) != kCellString))
        return;
    const std::u16string name = MacToXml(ArgPStringText(frame, 2));
    const DOMNode* attribute = attributes->getNamedItem(XmlChars(name));
    if (attribute == nullptr) {
        ReportXmlError(2, kXmlErrNoSuchAttribute);
        return;
    }
    AssignTextToArg(XmlToMac(Chars(attribute->getNodeValue())), frame, 3);
    SetOKStatus(1);
}

void GetXmlAttributeByIndex(CommandFrame* frame)
{
    Target target;
    if (!ReadTarget(frame, &target))
        return;
    const DOMNamedNodeMap* attributes = target.node->getAttributes();
    const ValueCell* indexCell = ArgValue(frame, 2);
    if (attributes == nullptr || indexCell == nullptr
        || (CellType(indexCell) != kCellReal && CellType(indexCell) != kCellLongint
            && CellType(indexCell) != kCellInteger))
        return;
    const int32_t index = GetArgLong(frame, 2);
    // Valid indexes run from 1 to the number of attributes: with three, 3 reads item 2. The test
    // for less than 1 must come first, because a negative index cast to the unsigned XMLSize_t
    // would become huge.
    if (index < 1 || XMLSize_t(index) > attributes->getLength()) {
        ReportXmlError(2, kXmlErrAttributeIndex);
        return;
    }
    // DOM promises no particular order for an attribute map, so an index need not follow the order
    // in the source.
    const DOMNode* attribute = attributes->item(XMLSize_t(index - 1));
    AssignNameToArg(NodeName(attribute), frame, 3);
    AssignTextToArg(XmlToMac(Chars(attribute->getNodeValue())), frame, 4);
    SetOKStatus(1);
}

void GetXmlElementName(CommandFrame* frame)
{
    Target target;
    if (!ReadTarget(frame, &target))
        return;
    AssignNameToArg(NodeName(target.node), frame, 2);
    SetOKStatus(1);
}

void GetXmlElementValue(CommandFrame* frame)
{
    Target target;
    if (!ReadTarget(frame, &target))
        return;
    std::string cdata;
    // CDATA is gathered separately only when the caller has an argument for it; otherwise it is
    // left out of the value altogether.
    const std::string text = NodeValue(target.node, HasArg(frame, 3) ? &cdata : nullptr);
    AssignTextToArg(text, frame, 2);
    AssignTextToArg(cdata, frame, 3);
    SetOKStatus(1);
}

void FindXmlElementByPath(CommandFrame* frame)
{
    Target target;
    const std::u16string path = MacToXml(GetArgAsText(frame, 2));
    uint32_t nodeKey = 0;
    GetElementRefArg(frame, &target.documentKey, &nodeKey);
    target.document = XmlDocumentRegistry::Shared().Find(target.documentKey);
    if (target.document == nullptr) {
        ReportXmlError(2, kXmlErrNoDocument);
        SetElementRefResult(frame, 0, 0);
        return;
    }
    // The path is checked before the node is looked up, so a bad path is reported even when the
    // node key is stale.
    if (!ValidateElementPath(path)) {
        ReportXmlError(2, kXmlErrBadName);
        return;
    }
    target.node = target.document->NodeOfKey(nodeKey);
    // The same lookup serves three commands, told apart by the last two flags: false and false
    // here, true and true in CreateXmlElement, true and false in SetXmlElementValue.
    DOMNode* found = target.node != nullptr
        ? target.document->Prefs().Dom().FindNode(target.node, PathText(path), false, false)
        : nullptr;
    // A stale node key and a path without a match end alike, with OK 0 and an empty reference but
    // no reported error.
    if (found == nullptr) {
        SetOKStatus(0);
        SetElementRefResult(frame, 0, 0);
        return;
    }
    SetOKStatus(1);
    SetNodeResult(frame, target, found);
    AssignTextToArg(NodeValue(found), frame, 3);
    if (frame->argumentCount > 3) {
        std::vector<std::string> names;
        std::vector<std::string> values;
        GetElementAttributes(found, &names, &values);
        (void)StoreAttributeArrays(frame, 4, names, values); // reports its own error
    }
}

void CreateXmlElement(CommandFrame* frame)
{
    Target target;
    uint32_t nodeKey = 0;
    GetElementRefArg(frame, &target.documentKey, &nodeKey);
    // Checked by hand instead of through ReadTarget, because a missing document is reported here
    // with a different error code.
    if (nodeKey == 0) {
        ReportXmlError(2, kXmlErrNoNode);
        return;
    }
    target.document = XmlDocumentRegistry::Shared().Find(target.documentKey);
    if (target.document == nullptr) {
        ReportXmlError(2, kXmlErrDocumentNotOpen);
        return;
    }
    const std::u16string path = MacToXml(GetArgAsText(frame, 2));
    if (!ValidateElementPath(path)) {
        ReportXmlError(2, kXmlErrBadName);
        return;
    }
    target.node = target.document->NodeOfKey(nodeKey);
    DOMNode* created = target.node != nullptr
        ? target.document->Prefs().Dom().FindNode(target.node, PathText(path), true, true)
        : nullptr;
    if (created == nullptr) {
        SetOKStatus(0);
        SetElementRefResult(frame, 0, 0);
        return;
    }
    SetOKStatus(1);
    // The element is already in the tree, so refused attributes do not undo it; its reference is
    // returned either way.
    if (frame->argumentCount > 2)
        (void)SetAttributesFromPairs(frame, created, 3); // reports its own error
    SetNodeResult(frame, target, created);
}

void SetXmlAttributes(CommandFrame* frame)
{
    Target target;
    if (!ReadTarget(frame, &target))
        return;
    SetOKStatus(1);
    (void)SetAttributesFromPairs(frame, target.node, 2); // reports its own error
}

void SetXmlElementName(CommandFrame* frame)
{
    Target target;
    if (!ReadTarget(frame, &target))
        return;
    const std::u16string name = MacToXml(GetArgAsText(frame, 2));
    if (!IsValidXmlName(name)) {
        ReportXmlError(2, kXmlErrBadName);
        return;
    }
    try {
        // DOM renames only elements and attributes and throws for other kinds of node, which the
        // catch turns into OK 0.
        target.document->Document()->renameNode(target.node, nullptr, XmlChars(name));
        SetOKStatus(1);
    } catch (...) {
        SetOKStatus(0);
    }
}

void SetXmlElementValue(CommandFrame* frame)
{
    // The star as last argument asks for CDATA; it arrives as the marker
    // cell the runtime passes for it (or as the star operator).
    const int16_t count = frame->argumentCount;
    bool marked = false;
    if (count >= 3) {
        // The marker is looked for in the last argument only, and only from three arguments on;
        // with two, the second is the value whatever it holds.
        const ValueCell* last = ArgValue(frame, count);
        marked = IsArgOmitted(frame, count)
            || (last != nullptr && last->bytes[0] == kCellString && last->bytes[1] != 0 && last->bytes[2] == 3);
    }
    // Separates the forms by count and marker. (ref, value) and (ref, value, star) are short and
    // write to the node itself; (ref, path, value) and (ref, path, value, star) are long and write
    // to the node the path leads to.
    const bool shortForm = count < 3 || (marked && count != 4);
    Target target;
    uint32_t nodeKey = 0;
    GetElementRefArg(frame, &target.documentKey, &nodeKey);
    target.document = XmlDocumentRegistry::Shared().Find(target.documentKey);
    if (target.document == nullptr) {
        ReportXmlError(2, kXmlErrNoDocument);
        return;
    }
    target.node = target.document->NodeOfKey(nodeKey);
    std::string value;
    try {
        if (shortForm) {
            value = GetArgAsText(frame, 2);
        } else {
            const std::u16string path = MacToXml(GetArgAsText(frame, 2));
            if (!ValidateElementPath(path)) {
                ReportXmlError(2, kXmlErrBadName);
                return;
            }
            target.node = target.node != nullptr
                ? target.document->Prefs().Dom().FindNode(target.node, PathText(path), true, false)
                : nullptr;
            value = GetArgAsText(frame, 3);
        }
        // One test for both forms: the key named no node, or the path lookup delivered none.
        if (target.node == nullptr) {
            ReportXmlError(2, kXmlErrNoNode);
            return;
        }
        DOMDocument* document = target.document->Document();
        const DOMNode::NodeType kind = marked ? DOMNode::CDATA_SECTION_NODE : DOMNode::TEXT_NODE;
        const std::u16string value16 = MacToXml(value);
        // The new node is made before the old ones are removed, so if its creation throws the
        // element keeps its former value. An empty value makes no node and thus only clears.
        DOMNode* added = nullptr;
        if (!value16.empty())
            added = marked ? static_cast<DOMNode*>(document->createCDATASection(XmlChars(value16)))
                           : static_cast<DOMNode*>(document->createTextNode(XmlChars(value16)));
        // Removes only nodes of the kind being written: setting text leaves CDATA sections and
        // child elements alone, and the reverse. The next sibling is fetched first, because
        // release() invalidates the child.
        for (DOMNode* child = target.node->getFirstChild(); child != nullptr;) {
            DOMNode* next = child->getNextSibling();
            if (child->getNodeType() == kind)
                target.node->removeChild(child)->release();
            child = next;
        }
        // Appended after the remaining children: setting "y" on <a>x<b/></a> gives <a><b/>y</a>.
        if (added != nullptr)
            target.node->appendChild(added);
        SetOKStatus(1);
    } catch (...) {
        SetOKStatus(0);
    }
}

void RemoveXmlElement(CommandFrame* frame)
{
    Target target;
    if (!ReadTarget(frame, &target))
        return;
    DOMNode* parent = target.node->getParentNode();
    if (parent == nullptr) {
        // The document node itself stays: it is no element of the tree.
        ReportXmlError(2, kXmlErrNoNode);
        return;
    }
    try {
        // The keys of the node and those below it must go first; after release() they would lead
        // to freed nodes. The parent was fetched earlier because a detached node no longer has
        // one.
        target.document->ForgetSubtree(target.node);
        parent->removeChild(target.node)->release();
        SetOKStatus(1);
    } catch (...) {
        SetOKStatus(0);
    }
}

} // namespace

// Entry point for code outside that has XML as bytes. No definition is passed, so validation can
// rest only on declarations inside the document. Returns the document's key, or 0 when none was
// registered, and needs the bytes only for the length of the call.
uint32_t ParseXmlBytesForCommand(const void* bytes, size_t length, bool validate, bool forceUtf16)
{
    return ParseAndRegister(nullptr, bytes, length, validate, std::string(), forceUtf16);
}

// Binds each command number to its handler. The handlers sit in the unnamed namespace and are
// reached from outside only through these pointers, so a new handler needs a line here to take
// effect.
void RegisterXmlDomCommands()
{
    RegisterCommand(kCommandParseXmlFile, &ParseXmlFile);
    RegisterCommand(kCommandParseXmlVariable, &ParseXmlVariable);
    RegisterCommand(kCommandXmlDocumentInfo, &XmlDocumentInfo);
    RegisterCommand(kCommandCloseXmlDocument, &CloseXmlDocument);
    RegisterCommand(kCommandFirstXmlChild, &FirstXmlChild);
    RegisterCommand(kCommandNextXmlSibling, &NextXmlSibling);
    RegisterCommand(kCommandFindXmlElement, &FindXmlElement);
    RegisterCommand(kCommandCountXmlElements, &CountXmlElements);
    RegisterCommand(kCommandCountXmlAttributes, &CountXmlAttributes);
    RegisterCommand(kCommandGetXmlAttributeByName, &GetXmlAttributeByName);
    RegisterCommand(kCommandGetXmlAttributeByIndex, &GetXmlAttributeByIndex);
    RegisterCommand(kCommandGetXmlElementName, &GetXmlElementName);
    RegisterCommand(kCommandGetXmlElementValue, &GetXmlElementValue);
    RegisterCommand(kCommandGetXmlError, &GetXmlError);
    RegisterCommand(kCommandSetXmlOptions, &SetXmlOptions);
    RegisterCommand(kCommandCreateXmlDocument, &CreateXmlDocument);
    RegisterCommand(kCommandExportXmlToFile, &ExportXmlToFile);
    RegisterCommand(kCommandExportXmlToVariable, &ExportXmlToVariable);
    RegisterCommand(kCommandFindXmlElementByPath, &FindXmlElementByPath);
    RegisterCommand(kCommandCreateXmlElement, &CreateXmlElement);
    RegisterCommand(kCommandSetXmlAttributes, &SetXmlAttributes);
    RegisterCommand(kCommandSetXmlElementName, &SetXmlElementName);
    RegisterCommand(kCommandSetXmlElementValue, &SetXmlElementValue);
    RegisterCommand(kCommandRemoveXmlElement, &RemoveXmlElement);
    RegisterCommand(kCommandParentXmlElement, &ParentXmlElement);
    RegisterCommand(kCommandPreviousXmlSibling, &PreviousXmlSibling);
    RegisterCommand(kCommandLastXmlChild, &LastXmlChild);
}
