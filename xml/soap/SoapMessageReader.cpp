/*
 * Reads SOAP messages held in memory in two separate ways. ParseSoapMessage runs a SAX parser
 * whose events pass through SaxBridge into a SOAP_Handlers object, a state machine that follows
 * envelope, body, response, value and item, and gathers values, references and fault details as
 * Mac text. ExtractSoapBody builds a DOM tree instead and writes the body's content back as UTF-8
 * XML. Both check the nesting depth before they start the XML library. In the reader, start tags
 * lead the state down and end tags lead it back up, while fCurrent and fItem say where character
 * data lands, so events must arrive in document order.
 */
#include "xml/soap/SoapMessageReader.h"

#include "xml/soap/SoapValueMapping.h"
#include "xml/XmlLibrary.h"

#include "framework/util/ValueCell.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

using namespace xercesc;

namespace {

// The deepest Body content that is written back as text.
constexpr int32_t kDeepestWrittenBody = 2000;

// Null gives an empty string. Only units below 128 are folded, which keeps the argument within
// tolower's domain; an accented capital stays as it is.
std::u16string LowerUnits(const char16_t* text)
{
    std::u16string out = text != nullptr ? text : u"";
    for (char16_t& c : out)
        if (c < 128)
            c = char16_t(std::tolower(int(c)));
    return out;
}

// Folds before converting, while the ASCII test still works on UTF-16 units; the Mac bytes that
// result may be above 127.
std::string LowerMac(const char16_t* text)
{
    const std::u16string lowered = LowerUnits(text);
    return Utf16ToMac(lowered.data(), lowered.size());
}

// The closing test needs both texts to end together, so a prefix does not match: "id" against
// "idx" stops at i = 2 with an "x" left over and answers false. A null a counts as empty.
bool SameNoCase(const char16_t* a, const char* b)
{
    const std::u16string lowered = LowerUnits(a);
    size_t i = 0;
    for (; i < lowered.size() && b[i] != 0; ++i)
        if (lowered[i] != char16_t(std::tolower(static_cast<unsigned char>(b[i]))))
            return false;
    return i == lowered.size() && b[i] == 0;
}

// The casts to unsigned char matter: Mac text has bytes above 127, and a negative char is outside
// what tolower accepts.
bool SameNoCaseBytes(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// One pass over the input, so the "&" of an entity just written is not escaped again.
std::string EscapeXml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// Turns the parser's events into calls on the reader, which is borrowed and must outlive the
// parse. Qualified names are ignored: "xsi:type" reaches the reader as the local name "type" with
// its namespace beside it.
class SaxBridge final : public DefaultHandler {
public:
    explicit SaxBridge(SOAP_Handlers* reader) : fReader(reader) {}

    void startElement(const XMLCh* const uri, const XMLCh* const localName, const XMLCh* const,
        const Attributes& attributes) override
    {
        // The three vectors are members so their storage is reused from element to element. They
        // stay parallel: index i is the same attribute in each, which StartElement relies on.
        fNames.clear();
        fUris.clear();
        fValues.clear();
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
            fNames.emplace_back(Units(attributes.getLocalName(i)));
            fUris.emplace_back(Units(attributes.getURI(i)));
            fValues.emplace_back(Units(attributes.getValue(i)));
        }
        fReader->StartElement(Units(uri), Units(localName), fNames, fUris, fValues);
    }
    void endElement(const XMLCh* const uri, const XMLCh* const localName, const XMLCh* const) override
    {
        fReader->EndElement(Units(uri), Units(localName));
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        fReader->Characters(reinterpret_cast<const char16_t*>(chars), size_t(length));
    }
    // A document type declaration ends the reading before it is read.
    void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
    {
        // The error is recorded before the throw, so that ParseSoapMessage's SAXException handler
        // finds it set and does not add its general message.
        fReader->FatalError(0, 0, u"a SOAP message has no document type declaration");
        throw SAXException("document type declaration");
    }
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException& problem) override
    {
        fReader->FatalError(int64_t(problem.getLineNumber()), int64_t(problem.getColumnNumber()),
            Units(problem.getMessage()));
    }

private:
    // The reader measures some of these texts with char_traits::length, which needs a real string,
    // so null becomes an empty one here.
    static const char16_t* Units(const XMLCh* text)
    {
        return text != nullptr ? reinterpret_cast<const char16_t*>(text) : u"";
    }

    SOAP_Handlers* fReader;
    std::vector<std::u16string> fNames;
    std::vector<std::u16string> fUris;
    std::vector<std::u16string> fValues;
};

// Whether the node's element depth stays within the limit (walked without
// recursion).
bool WithinDepth(const DOMNode* node, int32_t limit)
{
    // Levels below the start node, which itself is 0. Text nodes count as well: an element holding
    // only text reaches depth 1.
    int32_t depth = 0;
    const DOMNode* at = node;
    while (at != nullptr) {
        if (at->getFirstChild() != nullptr) {
            at = at->getFirstChild();
            if (++depth > limit)
                return false;
            continue;
        }
        // Climbs from a finished branch to the nearest ancestor with a sibling still to visit.
        // Stopping at the start node keeps the walk out of that node's own siblings.
        while (at != nullptr && at != node && at->getNextSibling() == nullptr) {
            at = at->getParentNode();
            --depth;
        }
        if (at == nullptr || at == node)
            break;
        at = at->getNextSibling();
    }
    return true;
}

} // namespace

// All entries exist from the start, so the search in StartElement can run up to kSoapMaxValues
// without asking for the size.
SOAP_Handlers::SOAP_Handlers() : fEntries(size_t(kSoapMaxValues)) {}

SOAP_Handlers::~SOAP_Handlers() = default;

// The fault to send is kept apart from fFaultKind and fFaultText, which hold what was read from a
// message.
void SOAP_Handlers::SetFault(int32_t kind, const std::string& text)
{
    fSendFaultKind = kind;
    fSendFaultText = text;
}

// Meaningful once the Envelope start tag has set fVersion: header, body and fault must be in the
// same namespace as their envelope.
bool SOAP_Handlers::InEnvelopeNamespace(const char16_t* uri) const
{
    return SameNoCase(uri, SoapNamespaceUri(fVersion, 0));
}

// The first error stands; later calls add nothing. Parsing is not stopped, but Characters drops
// all text from here on.
void SOAP_Handlers::Unsupported(const char* text)
{
    if (fErrorState != kNoError)
        return;
    fErrorText += text;
    fErrorText += "\r\n";
    fErrorState = kUnsupported;
}

// Each case handles a start tag by the state its parent left. A tag the state does not know leaves
// the state unchanged, so its content is handled as if it stood directly in the parent.
void SOAP_Handlers::StartElement(const char16_t* uri, const char16_t* localName,
    const std::vector<std::u16string>& names, const std::vector<std::u16string>& uris,
    const std::vector<std::u16string>& values)
{
    const std::u16string name = LowerUnits(localName);
    auto valueOf = [&](size_t i) { return Utf16ToMac(values[i].data(), values[i].size()); };
    switch (fState) {
    case kOutside:
        // The namespace decides the version. An envelope in neither namespace leaves the state at
        // kOutside, so its header and body are not entered.
        if (name == u"envelope") {
            if (SameNoCase(uri, SoapNamespaceUri(0, 0))) {
                fVersion = 0;
                fState = kEnvelope;
            } else if (SameNoCase(uri, SoapNamespaceUri(1, 0))) {
                fVersion = 1;
                fState = kEnvelope;
            }
        }
        break;
    case kEnvelope:
        if (InEnvelopeNamespace(uri)) {
            if (name == u"header")
                fState = kHeader;
            else if (name == u"body")
                fState = kBody;
        }
        break;
    case kHeader:
        break;
    case kBody: {
        if (name == u"fault" && InEnvelopeNamespace(uri)) {
            fState = kFault;
            break;
        }
        // The count of attributes stands for "no id". A body child without an id is the response
        // itself; one with an id is the target of a reference made by an earlier value.
        size_t id = names.size();
        for (size_t i = 0; i < names.size(); ++i)
            if (SameNoCase(names[i].c_str(), "id"))
                id = i;
        if (id == names.size()) {
            fState = kResponse;
            fResponseName = LowerMac(localName);
            fResponseNamespace = Utf16ToMac(uri, std::char_traits<char16_t>::length(uri));
            break;
        }
        fState = kMultiRef;
        fCurrent = 0;
        fItem = 0;
        const std::string idValue = valueOf(id);
        // Finds the value that pointed here. A value "result" with href "#id0" was stored as
        // ("result", "id0"); an element with id "id0" leads back to the entry named "result", and
        // its items go there. Only the first matching reference is followed, and the references
        // must have been read before their targets.
        for (const auto& [element, reference] : fReferences) {
            if (!SameNoCaseBytes(reference, idValue))
                continue;
            for (int32_t e = 0; e < kSoapMaxValues; ++e)
                if (fEntries[size_t(e)].name == element) {
                    fCurrent = e;
                    break;
                }
            break;
        }
        for (size_t i = 0; i < names.size(); ++i) {
            if (!SameNoCase(names[i].c_str(), "arrayType") || fTooMany)
                continue;
            const std::string type = valueOf(i);
            SoapValueEntry& entry = Current();
            entry.isArray = true;
            entry.typed = true;
            entry.kind = XsdTypeToKind(type, true);
            // The items are made up front with a capped size, and this state adds none later: with
            // a size of 3, the text of a fourth item is dropped by the range check in Characters.
            entry.items.assign(size_t(ArraySizeFromBrackets(type, kSoapMaxItems)), std::string());
        }
        break;
    }
    case kFault:
        // Substring tests serve both vocabularies: "faultcode" and "faultstring" of SOAP 1.1,
        // "Code" and "Reason" of SOAP 1.2.
        if (name.find(u"code") != std::u16string::npos)
            fState = kFaultCode;
        else if (name.find(u"reason") != std::u16string::npos || name.find(u"string") != std::u16string::npos)
            fState = kFaultString;
        break;
    case kFaultCode:
        if (name.find(u"value") != std::u16string::npos)
            fState = kFaultCodeValue;
        break;
    case kResponse: {
        SoapValueEntry& entry = Current();
        if (!fTooMany)
            entry.name = LowerMac(localName);
        // The state moves on even when the entries are full, so that the matching end tag still
        // brings it back to kResponse.
        fState = kValue;
        // SOAP 1.2's rpc:result names the return value; it is none itself.
        fRpcResult = name == u"result" && Utf16ToMac(uri, std::char_traits<char16_t>::length(uri)) == kSoapRpcNamespace;
        if (fTooMany)
            break;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string value = valueOf(i);
            if (fVersion == 1 && SameNoCase(names[i].c_str(), "arraySize")) {
                entry.isArray = true;
                entry.typed = true;
                // atol reads the leading digits only, so "12" gives 12, "2 3" gives 2 and "*"
                // gives 0; the clamp turns a negative size into 0 and bounds the memory a message
                // can claim.
                entry.items.assign(size_t(std::clamp<long>(std::atol(value.c_str()), 0, kSoapMaxItems)), std::string());
            } else if (fVersion == 1 && SameNoCase(names[i].c_str(), "itemType")) {
                entry.kind = XsdTypeToKind(value, true);
                entry.typed = true;
            } else if (SameNoCase(names[i].c_str(), "arrayType")) {
                entry.isArray = true;
                entry.typed = true;
                entry.kind = XsdTypeToKind(value, true);
                entry.items.assign(size_t(ArraySizeFromBrackets(value, kSoapMaxItems)), std::string());
            } else if (SameNoCase(names[i].c_str(), "href")) {
                // Drops the leading "#", so "#id0" is stored as "id0" and compares directly with
                // an id attribute. The empty case is kept apart because substr(1) on an empty
                // string throws. The cap bounds the list.
                if (fReferences.size() < size_t(kSoapMaxValues))
                    fReferences.emplace_back(entry.name, value.empty() ? value : value.substr(1));
            } else if (SameNoCase(names[i].c_str(), "type")
                && (SameNoCase(uris[i].c_str(), kXsiNamespace1999) || SameNoCase(uris[i].c_str(), kXsiNamespace2001))) {
                std::string lowered = value;
                for (char& c : lowered)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                entry.typed = true;
                // Matches names such as "SOAP-ENC:Array" in either case. The kind is left alone
                // here, since the element type of an array comes from arrayType or itemType, which
                // may stand before or after this attribute.
                if (lowered.find("array") != std::string::npos) {
                    entry.isArray = true;
                } else {
                    entry.isArray = false;
                    entry.kind = XsdTypeToKind(value, false);
                }
            }
        }
        break;
    }
    case kValue: {
        fState = kItem;
        if (fTooMany)
            break;
        // A value of literal items (document style, no type given): its
        // items are texts.
        SoapValueEntry& entry = Current();
        // Line breaks and indentation before the first item have already been added to the value
        // as text, so blank text counts as none and is cleared. A value with real text or a
        // declared type is not turned into an array.
        if (!entry.isArray && !entry.typed && entry.value.find_first_not_of(" \t\r\n") == std::string::npos) {
            entry.isArray = true;
            entry.kind = kCellTextArray;
            entry.value.clear();
            entry.hasValue = false;
            entry.items.clear();
        }
        // An untyped array grows by one as each item starts: fItem 0, 1, 2 gives sizes 1, 2, 3. A
        // typed one keeps its declared size. Beyond kSoapMaxItems nothing is added, and the text
        // of further items is dropped.
        if (entry.isArray && !entry.typed && size_t(fItem) >= entry.items.size() && fItem < kSoapMaxItems)
            entry.items.emplace_back();
        break;
    }
    case kMultiRef:
        fState = kMultiRefItem;
        break;
    case kMultiRefItem:
    case kItem:
        Unsupported("Struct and bidimensionnals Arrays are not supported in this version.");
        break;
    default:
        break;
    }
}

// Undoes one step of StartElement. Envelope, header and body are matched by name first; the other
// states step back on the end tag alone.
void SOAP_Handlers::EndElement(const char16_t* uri, const char16_t* localName)
{
    const std::u16string name = LowerUnits(localName);
    if (fState == kEnvelope && name == u"envelope" && InEnvelopeNamespace(uri)) {
        fState = kOutside;
        return;
    }
    // Header entries get no state of their own, so their end tags arrive here too, and only the
    // name tells them from the end of the header.
    if (fState == kHeader && name == u"header") {
        fState = kEnvelope;
        return;
    }
    if (fState == kBody && name == u"body") {
        fState = kEnvelope;
        return;
    }
    switch (fState) {
    case kFault: fState = kResponse; break;
    case kFaultCode:
    case kFaultString: fState = kFault; break;
    case kFaultCodeValue: fState = kFaultCode; break;
    case kResponse: fState = kBody; break;
    case kValue:
        fState = kResponse;
        // The rpc:result element only names the return value, so its entry is wiped and fCurrent
        // does not advance: the next value takes the same slot.
        if (fRpcResult) {
            fRpcResult = false;
            if (!fTooMany)
                Current() = SoapValueEntry();
            break;
        }
        // fCurrent stops at the last slot so that it stays a valid index.
        if (fCurrent + 1 >= kSoapMaxValues) {
            fCurrent = kSoapMaxValues - 1;
            if (fEntryCount >= kSoapMaxValues)
                fTooMany = true;
        } else {
            ++fCurrent;
        }
        fEntryCount = std::min(fEntryCount + 1, kSoapMaxValues);
        // Set as soon as the last entry is filled, not when one more arrives. Without it the next
        // value would write over the last entry, where fCurrent still points.
        if (fEntryCount >= kSoapMaxValues)
            fTooMany = true;
        fItem = 0;
        break;
    case kMultiRef:
        fState = kBody;
        fItem = 0;
        fCurrent = 0;
        break;
    // Items are placed by position: each end tag moves fItem to the next slot, whatever the item's
    // name. The end of the enclosing value sets it back to 0.
    case kMultiRefItem:
        fState = kMultiRef;
        ++fItem;
        break;
    case kItem:
        fState = kValue;
        ++fItem;
        break;
    default:
        break;
    }
}

// A parser may deliver one text in several pieces, so values, items and fault texts are appended
// to, not assigned.
void SOAP_Handlers::Characters(const char16_t* text, size_t length)
{
    if (fErrorState != kNoError)
        return;
    switch (fState) {
    case kValue: {
        SoapValueEntry& entry = Current();
        // Text directly inside an array, such as the line breaks between its items, is not part of
        // the value.
        if (entry.isArray || fTooMany)
            break;
        entry.value += Utf16ToMac(text, length);
        entry.hasValue = true;
        break;
    }
    case kMultiRefItem:
    case kItem: {
        SoapValueEntry& entry = Current();
        if (fTooMany)
            break;
        // Text below a child of something that is not an array, for instance a value typed as a
        // plain string that nevertheless has child elements.
        if (!entry.isArray) {
            Unsupported("Complex types are not parsed in this version.");
            break;
        }
        if (fItem >= 0 && size_t(fItem) < entry.items.size())
            entry.items[size_t(fItem)] += Utf16ToMac(text, length);
        break;
    }
    // The tests run in turn and a later match overrides an earlier one. Both vocabularies lead to
    // the same kinds: "Client" and "Sender" give 3, "Server" and "Receiver" give 4. A text with no
    // match leaves the kind as it was.
    case kFaultCode:
    case kFaultCodeValue: {
        std::string lowered = Utf16ToMac(text, length);
        for (char& c : lowered)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lowered.find("versionmismatch") != std::string::npos)
            fFaultKind = 1;
        if (lowered.find("understand") != std::string::npos)
            fFaultKind = 2;
        if (lowered.find("client") != std::string::npos || lowered.find("sender") != std::string::npos)
            fFaultKind = 3;
        if (lowered.find("server") != std::string::npos || lowered.find("receiver") != std::string::npos)
            fFaultKind = 4;
        if (lowered.find("encoding") != std::string::npos)
            fFaultKind = 5;
        break;
    }
    case kFaultString:
        // SOAP 1.2 wraps the reason in a Text element, which does not change the state, so its
        // text arrives here just as that of a SOAP 1.1 faultstring does.
        fFaultText += Utf16ToMac(text, length);
        fHasFaultText = true;
        break;
    default:
        break;
    }
}

// Unlike Unsupported, this replaces an error state already set, while its line is added after the
// text already there.
void SOAP_Handlers::FatalError(int64_t line, int64_t column, const std::u16string& message)
{
    fErrorState = kNotWellFormed;
    char position[80];
    std::snprintf(position, sizeof position, "error at line %lld, column %lld: ", static_cast<long long>(line),
        static_cast<long long>(column));
    fErrorText += position;
    std::string text = Utf16ToMac(message.data(), message.size());
    // Cut before escaping, so that an entity is never split; the escaped text may therefore be
    // longer than 127 bytes.
    if (text.size() > 127)
        text.resize(127);
    fErrorText += EscapeXml(text);
    fErrorText += "\r\n";
}

// The result is never null: a failure is reported by the reader's error state, which the caller
// must look at before using the values. The bytes are borrowed for the length of the call.
std::unique_ptr<SOAP_Handlers> ParseSoapMessage(const void* bytes, size_t length)
{
    auto reader = std::make_unique<SOAP_Handlers>();
    if (XmlNestsDeeperThan(static_cast<const char*>(bytes), length, kSoapDeepestMessage)) {
        reader->FatalError(0, 0, u"the message nests its elements too deeply");
        return reader;
    }
    if (!XmlLibraryInitialize()) {
        reader->FatalError(0, 0, u"the XML library is not available");
        return reader;
    }
    std::unique_ptr<SAX2XMLReader> parser;
    try {
        parser.reset(XMLReaderFactory::createXMLReader());
        // The reader tells elements and xsi:type apart by namespace URI, so namespace processing
        // must be on.
        parser->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
        parser->setFeature(XMLUni::fgXercesSchema, false);
        parser->setFeature(XMLUni::fgXercesSchemaFullChecking, false);
        parser->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
        parser->setFeature(XMLUni::fgSAX2CoreValidation, false);
        // A SOAP message has no document type declaration: none is read,
        // and so no entity is ever defined or fetched.
        parser->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        SaxBridge bridge(reader.get());
        parser->setContentHandler(&bridge);
        parser->setErrorHandler(&bridge);
        // startDTD is a lexical event; without this registration the bridge would not be told of a
        // document type declaration.
        parser->setLexicalHandler(&bridge);
        MemBufInputSource source(static_cast<const XMLByte*>(bytes), length, "SoapXmlBuf", false);
        parser->parse(source);
    } catch (const XMLException& problem) {
        reader->FatalError(int64_t(problem.getSrcLine()), 0,
            reinterpret_cast<const char16_t*>(problem.getMessage()));
    } catch (const SAXException&) {
        if (reader->ErrorState() == SOAP_Handlers::kNoError)
            reader->FatalError(0, 0, u"the message could not be read");
    } catch (...) {
        reader->FatalError(0, 0, u"the message could not be read");
    }
    return reader;
}

// True means that the message had a root element, not that out holds something: a message without
// a Body, with a Body that has no child elements, or with content nested too deeply gives true and
// an empty text.
bool ExtractSoapBody(const void* bytes, size_t length, std::string* out)
{
    out->clear();
    if (XmlNestsDeeperThan(static_cast<const char*>(bytes), length, kSoapDeepestMessage) || !XmlLibraryInitialize())
        return false;
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (implementation == nullptr)
        return false;
    DOMLSParser* parser = implementation->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
    DOMLSSerializer* writer = nullptr;
    bool parsed = false;
    try {
        DOMConfiguration* config = parser->getDomConfig();
        config->setParameter(XMLUni::fgDOMNamespaces, true);
        config->setParameter(XMLUni::fgDOMDisallowDoctype, true);
        config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
        config->setParameter(XMLUni::fgDOMValidate, false);
        MemBufInputSource memory(static_cast<const XMLByte*>(bytes), length, "SerializeBlob", false);
        Wrapper4InputSource input(&memory, false);
        DOMDocument* document = parser->parse(&input);
        DOMElement* root = document != nullptr ? document->getDocumentElement() : nullptr;
        parsed = root != nullptr;
        // Matches a Body in whatever namespace, but with exact case, anywhere below the root; the
        // first in document order is taken.
        DOMNodeList* bodies = root != nullptr ? root->getElementsByTagNameNS(u"*", u"Body") : nullptr;
        DOMNode* body = bodies != nullptr && bodies->getLength() > 0 ? bodies->item(0) : nullptr;
        DOMNode* written = nullptr;
        if (body != nullptr) {
            int32_t children = 0;
            DOMNode* only = nullptr;
            for (DOMNode* child = body->getFirstChild(); child != nullptr; child = child->getNextSibling())
                if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
                    ++children;
                    only = child;
                }
            // A single child element is written alone, without the Body around it; with two or
            // more the Body itself is written, so that the text keeps one root. Text directly in
            // the Body does not count as a child.
            written = children == 1 ? only : children > 1 ? body : nullptr;
        }
        if (written != nullptr && WithinDepth(written, kDeepestWrittenBody)) {
            writer = implementation->createLSSerializer();
            writer->setNewLine(u"\r\n");
            MemBufFormatTarget target(1023);
            DOMLSOutput* output = implementation->createLSOutput();
            output->setEncoding(u"utf-8");
            output->setByteStream(&target);
            writer->write(written, output);
            output->release();
            // Copied while the target is alive; its buffer goes away at the end of this block.
            out->assign(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
        }
    } catch (...) {
        // An exception while writing also turns the result to false, even though the parse had
        // succeeded, and no partial text is left in out.
        parsed = false;
        out->clear();
    }
    // Kept outside the try so that both paths release these objects, which DOM frees by release()
    // and not by delete. The parser owns the document, so nodes such as body and written are gone
    // once it is released.
    if (writer != nullptr)
        writer->release();
    parser->release();
    return parsed;
}
