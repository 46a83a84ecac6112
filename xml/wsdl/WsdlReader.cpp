/*
 * Turns the bytes of a WSDL document into plain structs. ParseWsdl builds a DOM with Xerces,
 * checks the root and hands it to ReadDefinitions, which reads services and ports, then bindings
 * and the schema, then joins ports to bindings by name into operation infos, and last fills each
 * info from its port type and messages. The infos hold bare pointers into the ports and bindings,
 * so those must be complete before the join. The schema analyzer walks the DOM later, when
 * ListArguments or TargetNamespace is called, so the parser that owns the DOM must live as long as
 * the definition is in use.
 */
#include "xml/wsdl/WsdlReader.h"

#include "xml/XmlLibrary.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cctype>

using namespace xercesc;

namespace {

// Element lookups compare these URIs and the local name, so a document may bind whatever prefixes
// it likes to them.
const char16_t kWsdlNs[] = u"http://schemas.xmlsoap.org/wsdl/";
const char16_t kSoapBindingNs[] = u"http://schemas.xmlsoap.org/wsdl/soap/";
const char16_t kSchemaNs[] = u"http://www.w3.org/2001/XMLSchema";
const char16_t kEncodingNs[] = u"http://schemas.xmlsoap.org/soap/encoding/";
const char16_t kXmlnsNs[] = u"http://www.w3.org/2000/xmlns/";

// Gives the empty string for null, so a missing node value and an empty one look alike to callers.
std::string Text(const XMLCh* text)
{
    if (text == nullptr)
        return std::string();
    return Utf16ToMac(text, std::char_traits<char16_t>::length(text));
}

// Turns a Mac string back into UTF-16, which the DOM needs to look up a namespace prefix. For
// example, the UTF-8 bytes C3 A9 give (3 << 6) | 0x29 = 0xE9.
std::u16string Units(const std::string& mac)
{
    std::u16string out;
    const std::string utf8 = MacToUtf8(mac);
    // The names compared are ASCII in practice; others go through UTF-8.
    for (size_t i = 0; i < utf8.size();) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the range tests
        // below.
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t code = c;
        size_t n = 1;
        // Each branch also checks that the bytes it reads exist. A lead byte cut off at the end of
        // the string falls through as a single unit with n = 1, so the loop still moves on.
        if (c >= 0xF0 && i + 3 < utf8.size()) {
            code = ((c & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) | (utf8[i + 3] & 0x3Fu);
            n = 4;
        } else if (c >= 0xE0 && i + 2 < utf8.size()) {
            code = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            code = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
            n = 2;
        }
        // Code points above 0xFFFF need a surrogate pair. 0x1F600 leaves 0xF600, whose high part
        // 0x3D gives D83D and whose low ten bits 0x200 give DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
        i += n;
    }
    return out;
}

// An absent attribute reads as the empty string, so callers can't tell it from one that is present
// but empty.
std::string Attribute(const DOMElement* element, const char16_t* name)
{
    return Text(element->getAttribute(name));
}

// "tns:ShopSoap" becomes "ShopSoap". The namespace behind the prefix is dropped unchecked, so
// references between parts of the document are matched by local name alone.
std::string WithoutPrefix(const std::string& text)
{
    const size_t colon = text.find(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

// Compares byte by byte, ignoring case. Names of bindings, port types, messages and top-level
// schema items are matched this way, while operation names are compared exactly.
bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The elements of that name anywhere below the node.
std::vector<DOMElement*> Elements(const DOMElement* root, const char16_t* ns, const char16_t* name)
{
    // Copies the matches in document order. The nodes still belong to the document, so the
    // pointers last only as long as it does.
    std::vector<DOMElement*> out;
    DOMNodeList* list = root->getElementsByTagNameNS(ns, name);
    for (XMLSize_t i = 0; list != nullptr && i < list->getLength(); ++i)
        if (list->item(i)->getNodeType() == DOMNode::ELEMENT_NODE)
            out.push_back(static_cast<DOMElement*>(list->item(i)));
    return out;
}

// Looks at direct children only, where Elements searches the whole subtree. An element in no
// namespace has a null URI and never matches; the null tests must come first, because a string
// view can't be made from null.
DOMElement* FindChildElement(const DOMElement* element, const char16_t* ns, const char16_t* name)
{
    for (DOMNode* child = element->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        const XMLCh* uri = child->getNamespaceURI();
        const XMLCh* local = child->getLocalName();
        if (uri != nullptr && local != nullptr && std::u16string_view(uri) == ns && std::u16string_view(local) == name)
            return static_cast<DOMElement*>(child);
    }
    return nullptr;
}

// The same match as FindChildElement, but keeps each hit, in document order.
std::vector<DOMElement*> ChildElements(const DOMElement* element, const char16_t* ns, const char16_t* name)
{
    std::vector<DOMElement*> out;
    for (DOMNode* child = element->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        const XMLCh* uri = child->getNamespaceURI();
        const XMLCh* local = child->getLocalName();
        if (uri != nullptr && local != nullptr && std::u16string_view(uri) == ns && std::u16string_view(local) == name)
            out.push_back(static_cast<DOMElement*>(child));
    }
    return out;
}

// The text node that begins the first matching child.
std::string ChildElementText(const DOMElement* element, const char16_t* ns, const char16_t* name)
{
    DOMElement* child = FindChildElement(element, ns, name);
    if (child == nullptr)
        return std::string();
    // Only the first node counts: if the child begins with an element, the result is empty even
    // when text follows.
    DOMNode* first = child->getFirstChild();
    if (first == nullptr || first->getNodeType() != DOMNode::TEXT_NODE)
        return std::string();
    return Text(first->getNodeValue());
}

// Anything but the two known words, a missing attribute included, gives 2, the same value
// WSDL_Operation starts with when there is no soap:body.
int32_t UseOf(const std::string& use)
{
    return use == "literal" ? 0 : use == "encoded" ? 1 : 2;
}

} // namespace

// --- the schema analyzer ---

class XML_Schema_Analyzer {
public:
    // Borrows the schema element from the parser's document and doesn't own it.
    explicit XML_Schema_Analyzer(DOMElement* schema) : fSchema(schema) {}

    // Read on the first call and then cached. The separate flag is needed because an empty
    // namespace is a valid result.
    const std::string& TargetNamespace()
    {
        if (!fNamespaceRead) {
            fNamespace = Attribute(fSchema, u"targetNamespace");
            fNamespaceRead = true;
        }
        return fNamespace;
    }
    bool HasAny() const { return fAny; }

    // Flattens a name into leaves, each with its path. For "req", the element gives the path
    // "/req", its child x extends that to "/req/x", and the type xsd:string ends the walk with the
    // leaf "/req/x" of type "string".
    std::vector<WSDL_ArgumentInfo> ListArguments(const std::string& name)
    {
        std::vector<WSDL_ArgumentInfo> list;
        ResolveType(name, &list, "", 0);
        return list;
    }

private:
    // Searches only the schema's direct children, so declarations nested inside other types aren't
    // found. The first match in document order wins.
    DOMElement* FindTop(const char16_t* kind, const std::string& name) const
    {
        for (DOMElement* e : ChildElements(fSchema, kSchemaNs, kind))
            if (SameText(Attribute(e, u"name"), name))
                return e;
        return nullptr;
    }

    // Types that name each other are followed only so deep.
    static constexpr int32_t kDeepest = 64;

    // Appends the leaves that a type or element name leads to. The name is taken by value because
    // its prefix is cut off in place.
    void ResolveType(std::string name, std::vector<WSDL_ArgumentInfo>* list, const std::string& path, int32_t depth)
    {
        // The depth limit ends cycles, and the size limit stops types that fan out into many
        // fields. Both cut the list short without an error. Depth counts method calls rather than
        // elements: a field of a named type costs three steps, so about twenty such levels fit.
        if (depth > kDeepest || list->size() > 10000)
            return;
        const size_t colon = name.find(':');
        if (colon != std::string::npos) {
            const std::u16string prefix = Units(name.substr(0, colon));
            // The lookup starts at the schema element and climbs to its ancestors, so prefixes
            // declared on the root count, but those declared further down inside the schema don't.
            // A prefix that leads to another namespace, or to none, is dropped and the bare name
            // is searched in this schema.
            const XMLCh* uri = fSchema->lookupNamespaceURI(prefix.c_str());
            name = name.substr(colon + 1);
            // Built-in XML Schema types have no declaration to follow, so they end the walk as
            // leaves.
            if (uri != nullptr && std::u16string_view(uri) == kSchemaNs) {
                list->push_back({path, name, ""});
                return;
            }
        }
        // Types are tried before elements: when a complexType and an element share a name, the
        // type is read and the element's own name doesn't enter the path.
        if (DOMElement* type = FindTop(u"complexType", name)) {
            ReadComplexType(type, path, list, depth + 1);
        } else if (DOMElement* simple = FindTop(u"simpleType", name)) {
            // A simple type is listed under its restriction's base, as written there. One without
            // a restriction, such as a list or a union, adds nothing.
            if (DOMElement* restriction = FindChildElement(simple, kSchemaNs, u"restriction"))
                list->push_back({path, Attribute(restriction, u"base"), ""});
        } else if (DOMElement* element = FindTop(u"element", name)) {
            ReadElement(element, path, list, depth + 1);
        } else {
            // A name found nowhere still becomes a leaf, so the parameter keeps its place in the
            // list.
            list->push_back({path, name, ""});
        }
    }

    // Adds the element's name to the path, then goes on into its type. An inline complexType takes
    // precedence over the type attribute.
    void ReadElement(DOMElement* element, const std::string& path, std::vector<WSDL_ArgumentInfo>* list, int32_t depth)
    {
        const std::string inner = path + "/" + Attribute(element, u"name");
        if (DOMElement* type = FindChildElement(element, kSchemaNs, u"complexType"))
            ReadComplexType(type, inner, list, depth + 1);
        else
            ResolveType(Attribute(element, u"type"), list, inner, depth + 1);
    }

    void ReadComplexType(DOMElement* type, const std::string& path, std::vector<WSDL_ArgumentInfo>* list, int32_t depth)
    {
        if (depth > kDeepest)
            return;
        // For an extension, the base type's fields come first and the added ones after them, all
        // under the same path: a base with a, extended by b, gives "/req/a" and then "/req/b"
        // below "/req". Complex content of another kind, such as a restriction, adds no fields.
        if (DOMElement* content = FindChildElement(type, kSchemaNs, u"complexContent")) {
            if (DOMElement* extension = FindChildElement(content, kSchemaNs, u"extension")) {
                ResolveType(Attribute(extension, u"base"), list, path, depth + 1);
                if (DOMElement* sequence = FindChildElement(extension, kSchemaNs, u"sequence"))
                    for (DOMElement* e : ChildElements(sequence, kSchemaNs, u"element"))
                        ReadElement(e, path, list, depth + 1);
            }
            return;
        }
        // Only a sequence is read. A type that is empty, or built from all or choice, contributes
        // no parameters.
        DOMElement* sequence = FindChildElement(type, kSchemaNs, u"sequence");
        if (sequence == nullptr)
            return;
        if (FindChildElement(sequence, kSchemaNs, u"any") != nullptr)
            fAny = true;
        for (DOMElement* e : ChildElements(sequence, kSchemaNs, u"element"))
            ReadElement(e, path, list, depth + 1);
    }

    DOMElement* fSchema;
    std::string fNamespace;
    bool fNamespaceRead = false;
    bool fAny = false;
};

// --- the model ---

const std::string& WSDL_OperationInfo::Documentation() const
{
    // The function returns a reference, so the empty fallback must outlive the call.
    static const std::string kNone;
    if (!documentation.empty())
        return documentation;
    return operation != nullptr ? operation->documentation : kNone;
}

// The result points into the definition and is valid as long as the definition is. Null means that
// no binding has that name.
const WSDL_Binding* WSDL_Definition::FindBinding(const std::string& name) const
{
    for (const auto& binding : bindings)
        if (SameText(binding->name, name))
            return binding.get();
    return nullptr;
}

// An operation reached through two ports has two infos; the one from the earlier port is returned.
const WSDL_OperationInfo* WSDL_Definition::FindOperationInfo(const std::string& name) const
{
    for (const auto& service : services)
        for (const auto& info : service->operations)
            if (info->operation != nullptr && info->operation->name == name)
                return info.get();
    return nullptr;
}

// --- the analyzer ---

struct WSDLAnalyzer::Impl {
    // Owns the parser and, through it, the parsed document with its nodes.
    DOMLSParser* parser = nullptr;
    // Xerces objects of this kind are freed with release(), not delete. This also frees the
    // document, after which the schema analyzer's element pointer must not be used.
    ~Impl()
    {
        if (parser != nullptr)
            parser->release();
    }
};

namespace {

void ReadOperation(DOMElement* element, WSDL_Operation* operation)
{
    operation->name = Attribute(element, u"name");
    operation->documentation = ChildElementText(element, kWsdlNs, u"documentation");
    // Three outcomes for the style: a recognised word sets it, a soap:operation with another or no
    // style leaves it unknown, and without a soap:operation it stays at kWsdlStyleNone.
    // ReadBinding replaces only the unknown one.
    for (DOMElement* soap : Elements(element, kSoapBindingNs, u"operation")) {
        operation->soapAction = Attribute(soap, u"soapAction");
        const std::string style = Attribute(soap, u"style");
        operation->style = style == "rpc" ? kWsdlStyleRpc
            : (style == "document" || style == "doc") ? kWsdlStyleDocument : kWsdlStyleUnknown;
    }
    // The body must be a direct child of the input. Without one, the use stays 2 and the namespace
    // and encoding style stay empty.
    for (DOMElement* input : Elements(element, kWsdlNs, u"input"))
        if (DOMElement* body = FindChildElement(input, kSoapBindingNs, u"body")) {
            operation->inputUse = UseOf(Attribute(body, u"use"));
            operation->inputNamespace = Attribute(body, u"namespace");
            operation->inputEncodingStyle = Attribute(body, u"encodingStyle");
        }
    for (DOMElement* output : Elements(element, kWsdlNs, u"output"))
        if (DOMElement* body = FindChildElement(output, kSoapBindingNs, u"body")) {
            operation->outputUse = UseOf(Attribute(body, u"use"));
            operation->outputNamespace = Attribute(body, u"namespace");
            operation->outputEncodingStyle = Attribute(body, u"encodingStyle");
        }
}

// Fills a binding and its operations. Without a SOAP binding element it stops after the name and
// type, so ports on that binding yield no operation infos.
void ReadBinding(DOMElement* element, WSDL_Binding* binding)
{
    binding->name = Attribute(element, u"name");
    binding->type = WithoutPrefix(Attribute(element, u"type"));
    const std::vector<DOMElement*> soap = Elements(element, kSoapBindingNs, u"binding");
    if (soap.empty())
        return;
    for (DOMElement* s : soap) {
        // Any style other than "rpc", a missing one included, counts as document, which is the
        // WSDL default.
        binding->style = Attribute(s, u"style") == "rpc" ? kWsdlStyleRpc : kWsdlStyleDocument;
        // 0 stands for SOAP over HTTP. The URI must match exactly; a missing transport gives 1.
        binding->nonHttpTransport = Attribute(s, u"transport") == "http://schemas.xmlsoap.org/soap/http" ? 0 : 1;
    }
    for (DOMElement* o : Elements(element, kWsdlNs, u"operation")) {
        WSDL_Operation operation;
        ReadOperation(o, &operation);
        // The binding's style has been read by now, so it can stand in for an operation that names
        // none.
        if (operation.style == kWsdlStyleUnknown)
            operation.style = binding->style;
        binding->operations.push_back(std::move(operation));
    }
}

// Finds the abstract operation behind a binding's operation. If a matching port type lacks the
// operation, the search goes on to later port types of the same name. Null if there is none.
DOMElement* FindPortTypeOperation(DOMElement* root, const std::string& operation, const std::string& portType)
{
    for (DOMElement* type : Elements(root, kWsdlNs, u"portType")) {
        if (!SameText(Attribute(type, u"name"), portType))
            continue;
        for (DOMElement* o : Elements(type, kWsdlNs, u"operation"))
            if (Attribute(o, u"name") == operation)
                return o;
    }
    return nullptr;
}

DOMElement* FindMessage(DOMElement* root, const std::string& name)
{
    for (DOMElement* message : Elements(root, kWsdlNs, u"message"))
        if (SameText(Attribute(message, u"name"), name))
            return message;
    return nullptr;
}

// The message an operation's input or output refers to, as a local name: "tns:orderIn" gives
// "orderIn". Empty when the operation has no such child, as with the output of a one-way
// operation.
std::string OperationMessageName(DOMElement* operation, const char16_t* which)
{
    DOMElement* child = FindChildElement(operation, kWsdlNs, which);
    return child != nullptr ? WithoutPrefix(Attribute(child, u"message")) : std::string();
}

// Keeps the parts in document order. The type keeps its prefix because ResolvePartTypes needs it
// to find the namespace, while the element name is ready for ListArguments without one.
void ReadMessageParts(DOMElement* message, std::vector<WSDL_ArgumentInfo>* list)
{
    for (DOMElement* part : Elements(message, kWsdlNs, u"part"))
        list->push_back({Attribute(part, u"name"), Attribute(part, u"type"), WithoutPrefix(Attribute(part, u"element"))});
}

// The text must match in full, prefix and brackets included. Other array types give the empty
// string.
const char* ArrayTypeName(const std::string& arrayType)
{
    static const char* const kTypes[][2] = {{"xsd:boolean[]", "ArrayOfBoolean"}, {"xsd:int[]", "ArrayOfInt"},
        {"xsd:time[]", "ArrayOfTime"}, {"xsd:float[]", "ArrayOfFloat"}, {"xsd:date[]", "ArrayOfDate"},
        {"xsd:string[]", "ArrayOfString"}};
    for (const auto& t : kTypes)
        if (arrayType == t[0])
            return t[1];
    return "";
}

// Rewrites each prefixed type in place. "xsd:int" becomes "int". A type of the document's own is
// looked up in its schemas: if its restriction's base reads SOAP-ENC:Array and its arrayType is
// "xsd:int[]", it becomes "ArrayOfInt". What isn't recognised ends up empty.
void ResolvePartTypes(DOMElement* root, std::vector<WSDL_ArgumentInfo>* list)
{
    for (WSDL_ArgumentInfo& argument : *list) {
        // A type without a prefix stays as it is, which includes the empty type of a part
        // described by an element.
        const size_t colon = argument.type.find(':');
        if (colon == std::string::npos)
            continue;
        const std::u16string prefix = Units(argument.type.substr(0, colon));
        const std::string local = argument.type.substr(colon + 1);
        // Namespace declarations are themselves attributes in the xmlns namespace, with the prefix
        // as local name. Only those on the root element are consulted.
        const std::u16string ns = root->getAttributeNS(kXmlnsNs, prefix.c_str());
        if (ns == kSchemaNs || ns == kEncodingNs) {
            argument.type = local;
            continue;
        }
        std::string found;
        for (DOMElement* types : Elements(root, kWsdlNs, u"types"))
            for (DOMElement* schema : Elements(types, kSchemaNs, u"schema")) {
                if (std::u16string_view(schema->getAttribute(u"targetNamespace")) != ns)
                    continue;
                for (DOMElement* complex : Elements(schema, kSchemaNs, u"complexType")) {
                    if (Attribute(complex, u"name") != local)
                        continue;
                    for (DOMElement* content : Elements(complex, kSchemaNs, u"complexContent"))
                        for (DOMElement* restriction : Elements(content, kSchemaNs, u"restriction")) {
                            if (Attribute(restriction, u"base") != "SOAP-ENC:Array")
                                continue;
                            for (DOMElement* attribute : Elements(restriction, kSchemaNs, u"attribute"))
                                if (Attribute(attribute, u"ref") == "SOAP-ENC:arrayType")
                                    found = ArrayTypeName(Text(attribute->getAttributeNS(kWsdlNs, u"arrayType")));
                        }
                }
            }
        // Reached only for types outside the XML Schema and encoding namespaces. Plain complex
        // types and undeclared prefixes leave found empty, and this clears the prefixed name.
        argument.type = found;
    }
}

} // namespace

// Copies the bytes, so the caller's buffer may go once the constructor returns.
WSDLAnalyzer::WSDLAnalyzer(const void* bytes, size_t length)
    : fBytes(static_cast<const char*>(bytes), length)
{
}

// Defined here because the unique pointers need the full types of Impl and the schema analyzer to
// delete them. The members go in reverse order, so the DOM is freed before the definition, whose
// destruction doesn't touch its nodes.
WSDLAnalyzer::~WSDLAnalyzer() = default;

// Empty before a successful parse and for a document without a schema. Takes a local name, such as
// the element of a message part.
std::vector<WSDL_ArgumentInfo> WSDLAnalyzer::ListArguments(const std::string& name) const
{
    if (fDefinition == nullptr || fDefinition->schema == nullptr)
        return {};
    return fDefinition->schema->ListArguments(name);
}

std::string WSDLAnalyzer::TargetNamespace() const
{
    if (fDefinition == nullptr || fDefinition->schema == nullptr)
        return {};
    return fDefinition->schema->TargetNamespace();
}

// May be called again: each call drops the earlier result, and with it all pointers handed out
// from Definition().
int32_t WSDLAnalyzer::ParseWsdl()
{
    // The definition goes before the parser because its schema analyzer points into the parser's
    // document.
    fDefinition.reset();
    fImpl.reset();
    // Set first, so each early return below reports that there is no document.
    fStatus = kWsdlNoDocument;
    fNoService = false;
    // Nesting is checked on the raw bytes, before the parser sees them.
    if (XmlNestsDeeperThan(fBytes.data(), fBytes.size(), kWsdlDeepestDocument) || !XmlLibraryInitialize())
        return fStatus;
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (implementation == nullptr)
        return fStatus;
    fImpl = std::make_unique<Impl>();
    fImpl->parser = implementation->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
    DOMElement* root = nullptr;
    try {
        DOMConfiguration* config = fImpl->parser->getDomConfig();
        // The reader depends on namespace processing, since its lookups go by namespace URI and
        // local name.
        config->setParameter(XMLUni::fgDOMNamespaces, true);
        // A document type declaration makes the parse fail, and the status stays kWsdlNoDocument.
        config->setParameter(XMLUni::fgDOMDisallowDoctype, true);
        config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
        config->setParameter(XMLUni::fgDOMValidate, false);
        // Neither source adopts what it wraps: the bytes stay with fBytes, and memory is a local
        // that the wrapper must not delete.
        MemBufInputSource memory(reinterpret_cast<const XMLByte*>(fBytes.data()), fBytes.size(), "WSDLBlob", false);
        Wrapper4InputSource input(&memory, false);
        DOMDocument* document = fImpl->parser->parse(&input);
        root = document != nullptr ? document->getDocumentElement() : nullptr;
    } catch (...) {
        // An exception from the parser ends like an empty document, with a null root and
        // kWsdlNoDocument.
        root = nullptr;
    }
    if (root == nullptr || root->getNodeType() != DOMNode::ELEMENT_NODE)
        return fStatus;
    // Only the local name is tested here, so any prefix is accepted.
    const XMLCh* local = root->getLocalName();
    if (local == nullptr || Text(local) != "definitions") {
        fStatus = kWsdlNotDefinitions;
        return fStatus;
    }
    // Set before the walk, so an exception in it still reports a parsed document, and the
    // definition holds what was read up to then.
    fStatus = kWsdlParsed;
    try {
        ReadDefinitions(root);
    } catch (...) {
        // A document the DOM cannot walk leaves what was read.
    }
    return fStatus;
}

// Builds the definition from the root element. The untyped pointer keeps Xerces types out of the
// header.
void WSDLAnalyzer::ReadDefinitions(void* rootElement)
{
    auto* root = static_cast<DOMElement*>(rootElement);
    fDefinition = std::make_unique<WSDL_Definition>();
    WSDL_Definition& definition = *fDefinition;
    for (DOMElement* s : Elements(root, kWsdlNs, u"service")) {
        auto service = std::make_unique<WSDL_Service>();
        service->name = Attribute(s, u"name");
        service->documentation = ChildElementText(s, kWsdlNs, u"documentation");
        for (DOMElement* p : Elements(s, kWsdlNs, u"port")) {
            auto port = std::make_unique<WSDL_Port>();
            port->name = Attribute(p, u"name");
            port->binding = WithoutPrefix(Attribute(p, u"binding"));
            // A port without a SOAP address keeps an empty location; with several, the last one
            // wins.
            for (DOMElement* address : Elements(p, kSoapBindingNs, u"address"))
                port->location = Attribute(address, u"location");
            service->ports.push_back(std::move(port));
        }
        definition.services.push_back(std::move(service));
    }
    // The definition exists but stays empty: neither bindings nor schema are read, and
    // HadNoService tells callers why.
    if (definition.services.empty()) {
        fNoService = true;
        return;
    }
    for (DOMElement* b : Elements(root, kWsdlNs, u"binding")) {
        auto binding = std::make_unique<WSDL_Binding>();
        ReadBinding(b, binding.get());
        definition.bindings.push_back(std::move(binding));
    }
    // Only the first schema found directly under a types element is kept for ListArguments.
    // ResolvePartTypes searches all of them.
    for (DOMElement* types : Elements(root, kWsdlNs, u"types"))
        if (DOMElement* schema = FindChildElement(types, kSchemaNs, u"schema")) {
            definition.schema = std::make_unique<XML_Schema_Analyzer>(schema);
            break;
        }
    // Makes one info for each operation of each port. A port whose binding isn't found is skipped,
    // and one whose binding has no SOAP operations adds nothing.
    for (auto& service : definition.services)
        for (auto& port : service->ports) {
            const WSDL_Binding* binding = definition.FindBinding(port->binding);
            if (binding == nullptr)
                continue;
            for (const WSDL_Operation& operation : binding->operations) {
                auto info = std::make_unique<WSDL_OperationInfo>();
                // Points into the binding's vector, which must not grow or be reordered from here
                // on.
                info->operation = &operation;
                info->port = port.get();
                info->binding = binding;
                info->portTypeName = binding->type;
                service->operations.push_back(std::move(info));
            }
        }
    // Progress starts at 45 and gains one per operation info up to 99: three operations end at 48,
    // and from the 55th on there are no more calls.
    int32_t thermometer = 45;
    // The callback is optional, and calling an empty std::function throws.
    if (progress)
        progress(thermometer);
    for (auto& service : definition.services)
        for (auto& info : service->operations) {
            // Without a matching port type operation, the info stays in the list with no messages
            // or parameters, and Documentation() falls back to the binding's text.
            DOMElement* operation = FindPortTypeOperation(root, info->operation->name, info->portTypeName);
            if (operation != nullptr) {
                info->documentation = ChildElementText(operation, kWsdlNs, u"documentation");
                info->inputMessage = OperationMessageName(operation, u"input");
                // The parts must be read before their types can be resolved, since resolving works
                // on the filled list.
                if (DOMElement* message = FindMessage(root, info->inputMessage)) {
                    ReadMessageParts(message, &info->inputs);
                    ResolvePartTypes(root, &info->inputs);
                }
                info->outputMessage = OperationMessageName(operation, u"output");
                if (DOMElement* message = FindMessage(root, info->outputMessage)) {
                    ReadMessageParts(message, &info->outputs);
                    ResolvePartTypes(root, &info->outputs);
                }
            }
            if (thermometer < 99) {
                ++thermometer;
                if (progress)
                    progress(thermometer);
            }
        }
}
