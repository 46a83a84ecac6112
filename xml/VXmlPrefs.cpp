// Element paths over a DOM document.
//
// A path is taken component by component (VXmlNodePath); each component is
// one step of FindOrCreateChild:
//  1. No document: with create, a document is made whose root element is the
//     component (in the held namespace); without, the step fails.
//  2. No parent: the root element when it matches the component (a document
//     never gets a second root).
//  3. First component of a walk that starts at a given node: that node when
//     it matches.
//  4. Otherwise the index-th child element matching the name ("Item[3]"; no
//     index means 1).
//  5. With create, a missing child is made, and with append the last
//     component is made even when it exists; an indexed component first gets
//     the elements missing before its index.
// An element matches a component when its local name equals it exactly; its
// qualified name is used when the component holds ":" or the element has no
// local name. Library exceptions end the operation with false.
#include "xml/VXmlPrefs.h"

#include "framework/core/VArrayValue.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VMemoryMgr.h"
#include "xml/DOMXPathLightErrorHandler.h"
#include "xml/VXmlComplexNode.h"
#include "xml/VXmlNodePath.h"
#include "xml/VXmlPrefsImpl.h"
#include "xml/XmlLibrary.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace xercesc;

namespace {

constexpr char kBufferId[] = "KQXmlPrefsBuffer";
constexpr int32_t kSerializeInitialCapacity = 1023;

// The DOM implementation registered under a feature name ("Core", "LS").
DOMImplementation* ImplementationFor(const char* feature)
{
    XMLCh* name = XMLString::transcode(feature);
    DOMImplementation* implementation = nullptr;
    try {
        implementation = DOMImplementationRegistry::getDOMImplementation(name);
    } catch (...) {
        XMLString::release(&name);
        throw;
    }
    XMLString::release(&name);
    return implementation;
}

// A new element named name for parent. An unprefixed name takes the
// default namespace in scope at parent, as it will when the document is read
// back, so the writer need not undeclare that namespace on it.
DOMElement* NewChildElement(DOMNode* parent, const std::u16string& name)
{
    DOMDocument* document = parent->getOwnerDocument();
    const XMLCh* uri = name.find(u':') == std::u16string::npos ? parent->lookupNamespaceURI(nullptr) : nullptr;
    if (uri != nullptr && *uri != 0)
        return document->createElementNS(uri, XmlChars(name));
    return document->createElement(XmlChars(name));
}

bool Matches(const DOMNode* node, const std::u16string& component)
{
    if (node == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE)
        return false;
    const XMLCh* name = node->getLocalName();
    if (name == nullptr || component.find(u':') != std::u16string::npos)
        name = node->getNodeName();
    return name != nullptr && XMLString::equals(name, XmlChars(component));
}

// The integer after "[" of a component (an optional sign, then digits; 0
// when there are none), clamped to 32 bits.
int64_t IndexOfComponent(const std::u16string& component, std::u16string::size_type bracket)
{
    std::u16string::size_type i = bracket + 1;
    bool negative = false;
    if (i < component.size() && (component[i] == u'-' || component[i] == u'+')) {
        negative = component[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < component.size() && component[i] >= u'0' && component[i] <= u'9'; ++i) {
        if (value < INT32_MAX)
            value = value * 10 + (component[i] - u'0');
    }
    return negative ? -value : value;
}

// path, then suffix, then the number when it is not negative.
VText PathWith(const VString& path, const char* suffix, int64_t number = -1)
{
    VText out(path);
    out.AppendCString(suffix, kSourceAnsi);
    if (number >= 0) {
        char digits[24];
        std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(number));
        out.AppendCString(digits, kSourceAnsi);
    }
    return out;
}

VText TextOf(const char* text)
{
    VText out;
    out.FromAnsiCString(text != nullptr ? text : "");
    return out;
}

void SetEmptyNotNull(VString& value)
{
    value.FromAnsiCString("");
}

void MessageOf(const XMLCh* message, VText& out)
{
    FromXmlText(message, out);
}

bool IsWhiteSpace(const XMLCh* text)
{
    for (; text != nullptr && *text != 0; ++text) {
        if (*text != u' ' && *text != u'\t' && *text != u'\r' && *text != u'\n')
            return false;
    }
    return true;
}

// Removes the white space that only lays out elements: white-space text
// beside element, comment or processing-instruction siblings. The writer
// lays the document out anew when it pretty-prints, so the old layout would
// otherwise pile up with every load and save. A value (the only child of its
// element) is never touched. The walk keeps no stack of its own, so no depth
// of nesting can exhaust one.
void DropLayoutWhiteSpaceOf(DOMNode* node)
{
    bool mixed = false;
    for (DOMNode* child = node->getFirstChild(); child != nullptr && !mixed; child = child->getNextSibling()) {
        const short type = child->getNodeType();
        mixed = type == DOMNode::ELEMENT_NODE || type == DOMNode::COMMENT_NODE
            || type == DOMNode::PROCESSING_INSTRUCTION_NODE;
    }
    if (!mixed)
        return;
    DOMNode* child = node->getFirstChild();
    while (child != nullptr) {
        DOMNode* next = child->getNextSibling();
        if (child->getNodeType() == DOMNode::TEXT_NODE && IsWhiteSpace(child->getNodeValue()))
            node->removeChild(child)->release();
        child = next;
    }
}

void DropLayoutWhiteSpace(DOMElement* root)
{
    DOMNode* node = root;
    while (node != nullptr) {
        DropLayoutWhiteSpaceOf(node);
        // Next element in document order: first child element, else the next
        // sibling element of the nearest ancestor that has one.
        DOMNode* next = node->getFirstChild();
        while (next != nullptr && next->getNodeType() != DOMNode::ELEMENT_NODE)
            next = next->getNextSibling();
        DOMNode* up = node;
        while (next == nullptr && up != nullptr && up != root) {
            next = up->getNextSibling();
            while (next != nullptr && next->getNodeType() != DOMNode::ELEMENT_NODE)
                next = next->getNextSibling();
            if (next == nullptr)
                up = up->getParentNode();
        }
        node = next;
    }
}

} // namespace

// --- life ---

VXmlPrefs::VXmlPrefs()
    : fImpl(std::make_unique<Impl>(*this))
{
    XmlLibraryInitialize();
}

VXmlPrefs::~VXmlPrefs()
{
    ReleaseDocument();
}

VXmlPrefs::Impl::Impl(VXmlPrefs& owner)
    : fOwner(owner)
{
}

VXmlPrefs::Impl::~Impl() = default;

void VXmlPrefs::SetNamespaceURI(const char* uri)
{
    fNamespaceURI.reset();
    if (uri != nullptr)
        fNamespaceURI = std::make_unique<VText>(TextOf(uri));
}

void VXmlPrefs::SetLastError(const VString& text)
{
    if (fLastError == nullptr)
        fLastError = std::make_unique<VText>();
    fLastError->FromString(text);
}

// --- documents ---

void VXmlPrefs::ReleaseDocument()
{
    try {
        if (fImpl->fParser != nullptr) {
            fImpl->fParser->getDomConfig()->setParameter(XMLUni::fgDOMErrorHandler, static_cast<const void*>(nullptr));
            fImpl->fParser->release();
        } else if (fImpl->fDocument != nullptr) {
            fImpl->fDocument->release();
        }
    } catch (...) {
    }
    fImpl->fErrorHandler.reset();
    fImpl->fParser = nullptr;
    fImpl->fDocument = nullptr;
}

void VXmlPrefs::Clear()
{
    ReleaseDocument();
    fSerialized.Reset();
}

bool VXmlPrefs::ParseBuffer(const void* bytes, int32_t length)
{
    if (!XmlLibraryInitialize()) {
        SetLastError(TextOf("The XML library could not be started"));
        return false;
    }
    ReleaseDocument();
    if (bytes == nullptr || length <= 0)
        return true;

    VText failure;
    try {
        DOMImplementation* implementation = ImplementationFor("LS");
        if (implementation == nullptr) {
            SetLastError(TextOf("The XML library has no parser"));
            return false;
        }
        fImpl->fParser = implementation->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
        DOMConfiguration* config = fImpl->fParser->getDomConfig();
        config->setParameter(XMLUni::fgDOMNamespaces, true);
        config->setParameter(XMLUni::fgXercesValidationErrorAsFatal, true);
        config->setParameter(XMLUni::fgXercesContinueAfterFatalError, false);
        // A preference file never needs outside files: no external DTD and
        // no external entity is read on its behalf.
        config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
        config->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        fImpl->fErrorHandler = std::make_unique<DOMXPathLightErrorHandler>();
        config->setParameter(XMLUni::fgDOMErrorHandler,
            static_cast<DOMErrorHandler*>(fImpl->fErrorHandler.get()));

        // The wrapper adopts the memory source; both go at the end of scope.
        Wrapper4InputSource input(new MemBufInputSource(static_cast<const XMLByte*>(bytes),
            XMLSize_t(length), kBufferId, /*adoptBuffer=*/false));
        fImpl->fDocument = fImpl->fParser->parse(&input);
    } catch (const XMLException& e) {
        MessageOf(e.getMessage(), failure);
    } catch (const DOMException& e) {
        MessageOf(e.getMessage(), failure);
    } catch (const OutOfMemoryException&) {
        failure.FromAnsiCString("Out of memory while parsing");
    } catch (...) {
        failure.FromAnsiCString("The text could not be parsed");
    }

    if (fImpl->fErrorHandler != nullptr && fImpl->fErrorHandler->SawError()) {
        SetLastError(fImpl->fErrorHandler->ErrorText());
        return false;
    }
    if (failure.GetLength() > 0) {
        SetLastError(failure);
        return false;
    }
    if (fImpl->fDocument == nullptr || fImpl->fDocument->getDocumentElement() == nullptr)
        return false;
    try {
        DropLayoutWhiteSpace(fImpl->fDocument->getDocumentElement());
    } catch (...) {
    }
    return true;
}

bool VXmlPrefs::ParseText(const char* text)
{
    if (text == nullptr)
        return ParseBuffer(nullptr, 0);
    const size_t length = std::strlen(text);
    if (length > size_t(INT32_MAX))
        return false;
    return ParseBuffer(text, int32_t(length));
}

bool VXmlPrefs::Impl::AttachDocument(DOMDocument* document)
{
    XmlLibraryInitialize();
    if (document == nullptr) {
        fDocument = nullptr;
        return true;
    }
    if (document != fDocument) {
        fOwner.ReleaseDocument();
        fDocument = document;
    }
    return fDocument->getDocumentElement() != nullptr;
}

bool VXmlPrefs::Impl::Serialize(bool prettyPrint, DOMNode* node, const char16_t* asked)
{
    fOwner.fSerialized.Reset();
    if (fDocument == nullptr)
        return false;

    DOMLSSerializer* writer = nullptr;
    DOMLSOutput* output = nullptr;
    std::unique_ptr<MemBufFormatTarget> target;
    bool written = false;
    try {
        DOMImplementation* implementation = ImplementationFor("LS");
        if (implementation != nullptr)
            writer = implementation->createLSSerializer();
        if (writer != nullptr) {
            DOMConfiguration* config = writer->getDomConfig();
            if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, prettyPrint))
                config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, prettyPrint);
            // The library's own variant of pretty printing puts a blank
            // line between elements; the standard one does not.
            if (config->canSetParameter(XMLUni::fgDOMWRTXercesPrettyPrint, false))
                config->setParameter(XMLUni::fgDOMWRTXercesPrettyPrint, false);
            if (config->canSetParameter(XMLUni::fgDOMWRTBOM, true))
                config->setParameter(XMLUni::fgDOMWRTBOM, true);
            writer->setNewLine(u"\r\n");

            const XMLCh* encoding = asked != nullptr && *asked != 0 ? asked : fDocument->getXmlEncoding();
            if (encoding == nullptr || *encoding == 0)
                encoding = u"UTF-8";
            target = std::make_unique<MemBufFormatTarget>(kSerializeInitialCapacity);
            output = implementation->createLSOutput();
            output->setByteStream(target.get());
            output->setEncoding(encoding);
            const DOMNode* what = node;
            if (what == nullptr || what == fDocument->getDocumentElement())
                what = fDocument;
            written = writer->write(what, output);
        }
    } catch (...) {
        written = false;
    }

    if (written && target != nullptr) {
        const XMLSize_t length = target->getLen();
        if (length <= XMLSize_t(INT32_MAX)) {
            fOwner.fSerialized.Reset(gMemoryMgr->NewHandle(uint32_t(length), 0));
            if (fOwner.fSerialized) {
                HandleLockGuard lock(fOwner.fSerialized.Get());
                if (length > 0)
                    std::memcpy(lock.Data(), target->getRawBuffer(), length);
            }
        }
    }
    if (output != nullptr)
        output->release();
    if (writer != nullptr)
        writer->release();
    return bool(fOwner.fSerialized);
}

bool VXmlPrefs::Serialize(bool prettyPrint)
{
    return fImpl->Serialize(prettyPrint, nullptr);
}

bool VXmlPrefs::HasDocument() const
{
    return fImpl->fDocument != nullptr;
}

// --- path steps ---

bool VXmlPrefs::Impl::FindOrCreateChild(DOMNode* parent, const VString& component, bool create, bool isFirst,
    bool isLast, bool append, DOMElement** result)
{
    const std::u16string name16 = ToXmlText(component);
    try {
        if (fDocument == nullptr) {
            if (!create || name16.empty())
                return false;
            DOMImplementation* implementation = ImplementationFor("Core");
            if (implementation == nullptr)
                return false;
            std::u16string uri;
            if (fOwner.fNamespaceURI != nullptr)
                uri = ToXmlText(*fOwner.fNamespaceURI);
            fDocument = implementation->createDocument(uri.empty() ? nullptr : XmlChars(uri),
                XmlChars(name16), nullptr);
            DOMElement* root = fDocument->getDocumentElement();
            if (!uri.empty()) {
                // The declaration goes on the root itself, so the namespace
                // is written with the document.
                std::u16string attribute = u"xmlns";
                std::u16string::size_type colon = name16.find(u':');
                if (colon != std::u16string::npos)
                    attribute += u":" + name16.substr(0, colon);
                root->setAttributeNS(XMLUni::fgXMLNSURIName, XmlChars(attribute), XmlChars(uri));
            }
            *result = root;
            return true;
        }
        if (parent == nullptr) {
            DOMElement* root = fDocument->getDocumentElement();
            if (!Matches(root, name16))
                return false;
            *result = root;
            return true;
        }
        if (isFirst) {
            if (!Matches(parent, name16))
                return false;
            *result = static_cast<DOMElement*>(parent);
            return true;
        }

        std::u16string name = name16;
        int64_t index = 1;
        const std::u16string::size_type bracket = name16.find(u'[');
        const bool indexed = bracket != std::u16string::npos;
        if (indexed) {
            name = name16.substr(0, bracket);
            index = IndexOfComponent(name16, bracket);
        }
        int64_t matching = 0;
        DOMElement* found = nullptr;
        for (DOMNode* child = parent->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
            if (Matches(child, name) && ++matching == index && found == nullptr)
                found = static_cast<DOMElement*>(child);
        }
        if (create && (found == nullptr || (append && isLast))) {
            if (name.empty() || index > kXmlMaxPathIndex)
                return false;
            for (int64_t missing = index - 1 - matching; indexed && missing > 0; --missing)
                parent->appendChild(NewChildElement(parent, name));
            DOMElement* added = NewChildElement(parent, name);
            parent->appendChild(added);
            *result = added;
            return true;
        }
        if (found == nullptr)
            return false;
        *result = found;
        return true;
    } catch (...) {
        return false;
    }
}

DOMElement* VXmlPrefs::Impl::Walk(const VString& path, bool create)
{
    VXmlNodePath cursor(path);
    VText component;
    DOMElement* parent = nullptr;
    while (cursor.NextComponent(component)) {
        DOMElement* element = nullptr;
        if (!FindOrCreateChild(parent, component, create, cursor.IsFirst(), cursor.IsLast(),
                /*append=*/false, &element))
            return nullptr;
        parent = element;
    }
    return parent;
}

DOMNode* VXmlPrefs::Impl::FindNode(DOMNode* start, const VString& path, bool create, bool append)
{
    if (fDocument == nullptr)
        return start;
    VXmlNodePath cursor(path);
    VText component;
    DOMElement* element = nullptr;
    if (append && cursor.IsSingleName()) {
        if (!cursor.NextComponent(component)
            || !FindOrCreateChild(start, component, create, /*isFirst=*/false, /*isLast=*/true, append, &element))
            return nullptr;
        return element;
    }
    // Without a start node the walk begins at the root element (not at a
    // comment or document type that may come before it).
    DOMNode* parent = start != nullptr ? start : fDocument->getDocumentElement();
    bool any = false;
    while (cursor.NextComponent(component)) {
        if (!FindOrCreateChild(parent, component, create, cursor.IsFirst(), cursor.IsLast(), append, &element))
            return nullptr;
        parent = element;
        any = true;
    }
    return any ? parent : nullptr;
}

bool VXmlPrefs::Impl::StoreValue(DOMElement* element, const VString& value)
{
    try {
        DOMText* text = fDocument->createTextNode(XmlChars(ToXmlText(value)));
        if (DOMNode* first = element->getFirstChild())
            element->replaceChild(text, first)->release();
        else
            element->appendChild(text);
        return true;
    } catch (...) {
        return false;
    }
}

// --- values ---

bool VXmlPrefs::GetValue(const VString& path, VString& value)
{
    SetEmptyNotNull(value);
    DOMElement* element = fImpl->Walk(path, /*create=*/false);
    if (element == nullptr)
        return false;
    const DOMNode* first = element->getFirstChild();
    if (first != nullptr && first->getNodeType() == DOMNode::TEXT_NODE)
        FromXmlText(first->getNodeValue(), value);
    return true;
}

bool VXmlPrefs::GetValueAsText(const char* path, VString& value)
{
    return GetValue(TextOf(path), value);
}

bool VXmlPrefs::GetLong(const VString& path, int32_t& value)
{
    value = 0;
    VText text;
    if (!GetValue(path, text))
        return false;
    value = text.GetLong();
    return true;
}

bool VXmlPrefs::GetValueAsLong(const char* path, int32_t& value)
{
    return GetLong(TextOf(path), value);
}

bool VXmlPrefs::GetBoolean(const VString& path, bool& value)
{
    value = false;
    VText text;
    if (!GetValue(path, text))
        return false;
    std::u16string lower = ToXmlText(text);
    for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    }
    if (lower == u"true") {
        value = true;
        return true;
    }
    return lower == u"false";
}

bool VXmlPrefs::GetBooleanAt(const char* path, bool& value)
{
    return GetBoolean(TextOf(path), value);
}

bool VXmlPrefs::GetDate(const VString& path, VDate& value)
{
    VText text;
    if (!GetValue(path, text))
        return false;
    value.FromXMLText(text);
    return true;
}

bool VXmlPrefs::GetDateAt(const char* path, VDate& value)
{
    return GetDate(TextOf(path), value);
}

bool VXmlPrefs::GetTime(const VString& path, VHour& value)
{
    VText text;
    if (!GetValue(path, text))
        return false;
    value.FromXMLText(text);
    return true;
}

bool VXmlPrefs::GetTimeAt(const char* path, VHour& value)
{
    return GetTime(TextOf(path), value);
}

bool VXmlPrefs::SetValue(const VString& path, const VString& value)
{
    DOMElement* element = fImpl->Walk(path, /*create=*/true);
    return element != nullptr && fImpl->StoreValue(element, value);
}

bool VXmlPrefs::SetTextAt(const char* path, const char* value)
{
    return SetValue(TextOf(path), TextOf(value));
}

bool VXmlPrefs::SetTextAt(const char* path, const VString& value)
{
    return SetValue(TextOf(path), value);
}

bool VXmlPrefs::SetLong(const VString& path, int32_t value)
{
    VText text;
    text.SetLong(value);
    return SetValue(path, text);
}

bool VXmlPrefs::SetLongAt(const char* path, int32_t value)
{
    return SetLong(TextOf(path), value);
}

bool VXmlPrefs::SetBoolean(const VString& path, bool value)
{
    return SetValue(path, TextOf(value ? "True" : "False"));
}

bool VXmlPrefs::SetBooleanAt(const char* path, bool value)
{
    return SetBoolean(TextOf(path), value);
}

bool VXmlPrefs::SetDate(const VString& path, const VDate& value)
{
    VText text;
    value.ToXMLDateTime(text);
    return SetValue(path, text);
}

bool VXmlPrefs::SetDateAt(const char* path, const VDate& value)
{
    return SetDate(TextOf(path), value);
}

bool VXmlPrefs::SetTime(const VString& path, const VHour& value)
{
    VText text;
    value.ToXMLDateTime(text);
    return SetValue(path, text);
}

bool VXmlPrefs::SetTimeAt(const char* path, const VHour& value)
{
    return SetTime(TextOf(path), value);
}

// --- arrays ---

bool VXmlPrefs::ReadArray(const VString& path, VArrayValue& array, int32_t elementKind)
{
    array.Clear();
    int32_t count = 0;
    if (!GetLong(PathWith(path, "/ItemsCount"), count))
        return false;
    for (int32_t i = 1; i <= count; ++i) {
        VText text;
        if (!GetValue(PathWith(path, "/Item", i), text))
            return false;
        switch (elementKind) {
        case kValueLong:
            array.AppendLong(text.GetLong(), /*synchronized=*/false);
            break;
        case kValueDate: {
            VDate date;
            date.FromXMLText(text);
            array.AppendDate(date.GetDate(), /*synchronized=*/false);
            break;
        }
        case kValueTime: {
            VHour time(0);
            time.FromXMLText(text);
            array.AppendTime(time.GetTime(), /*synchronized=*/false);
            break;
        }
        default:
            array.AppendString(text, /*synchronized=*/false);
            break;
        }
    }
    return true;
}

bool VXmlPrefs::WriteArray(const VString& path, const VArrayValue& array, int32_t elementKind)
{
    const int32_t count = array.GetCount();
    if (!SetLong(PathWith(path, "/ItemsCount"), count))
        return false;
    for (int32_t i = 1; i <= count; ++i) {
        const VText itemPath = PathWith(path, "/Item", i);
        bool ok;
        switch (elementKind) {
        case kValueLong:
            ok = SetLong(itemPath, array.GetLong(i));
            break;
        case kValueDate:
            ok = SetDate(itemPath, VDate(array.GetDate(i)));
            break;
        case kValueTime:
            ok = SetTime(itemPath, VHour(array.GetTime(i)));
            break;
        default: {
            VText text;
            array.GetText(text, nullptr, i);
            ok = SetValue(itemPath, text);
            break;
        }
        }
        if (!ok)
            return false;
    }
    return true;
}

bool VXmlPrefs::GetStringArray(const VString& path, VArrayValue& array) { return ReadArray(path, array, kValueString); }
bool VXmlPrefs::GetStringArrayAt(const char* path, VArrayValue& array) { return ReadArray(TextOf(path), array, kValueString); }
bool VXmlPrefs::GetLongArray(const VString& path, VArrayValue& array) { return ReadArray(path, array, kValueLong); }
bool VXmlPrefs::GetLongArrayAt(const char* path, VArrayValue& array) { return ReadArray(TextOf(path), array, kValueLong); }
bool VXmlPrefs::GetDateArray(const VString& path, VArrayValue& array) { return ReadArray(path, array, kValueDate); }
bool VXmlPrefs::GetDateArrayAt(const char* path, VArrayValue& array) { return ReadArray(TextOf(path), array, kValueDate); }
bool VXmlPrefs::GetTimeArray(const VString& path, VArrayValue& array) { return ReadArray(path, array, kValueTime); }
bool VXmlPrefs::GetTimeArrayAt(const char* path, VArrayValue& array) { return ReadArray(TextOf(path), array, kValueTime); }

bool VXmlPrefs::SetStringArray(const VString& path, const VArrayValue& array) { return WriteArray(path, array, kValueString); }
bool VXmlPrefs::SetStringArrayAt(const char* path, const VArrayValue& array) { return WriteArray(TextOf(path), array, kValueString); }
bool VXmlPrefs::SetLongArray(const VString& path, const VArrayValue& array) { return WriteArray(path, array, kValueLong); }
bool VXmlPrefs::SetLongArrayAt(const char* path, const VArrayValue& array) { return WriteArray(TextOf(path), array, kValueLong); }
bool VXmlPrefs::SetDateArray(const VString& path, const VArrayValue& array) { return WriteArray(path, array, kValueDate); }
bool VXmlPrefs::SetDateArrayAt(const char* path, const VArrayValue& array) { return WriteArray(TextOf(path), array, kValueDate); }
bool VXmlPrefs::SetTimeArray(const VString& path, const VArrayValue& array) { return WriteArray(path, array, kValueTime); }
bool VXmlPrefs::SetTimeArrayAt(const char* path, const VArrayValue& array) { return WriteArray(TextOf(path), array, kValueTime); }

// --- records ---

bool VXmlPrefs::ReadComplexNode(const VString& path, VXmlComplexNode& record)
{
    DOMElement* element = fImpl->Walk(path, /*create=*/false);
    if (element == nullptr)
        return false;
    int32_t received = 0;
    for (int32_t index = 1; index <= record.FieldCount(); ++index) {
        VText name;
        if (!record.GetFieldName(index, name))
            continue;
        DOMElement* field = nullptr;
        if (!fImpl->FindOrCreateChild(element, name, /*create=*/false, /*isFirst=*/false, /*isLast=*/true,
                /*append=*/false, &field))
            continue;
        const DOMNode* first = field->getFirstChild();
        if (first == nullptr)
            continue;
        VText value;
        FromXmlText(first->getNodeValue(), value);
        if (record.SetFieldValue(index, value))
            ++received;
    }
    return received > 0;
}

bool VXmlPrefs::ReadComplexNode(const char* path, VXmlComplexNode& record)
{
    return ReadComplexNode(TextOf(path), record);
}

bool VXmlPrefs::WriteComplexNode(const VString& path, const VXmlComplexNode& record)
{
    DOMElement* element = fImpl->Walk(path, /*create=*/true);
    if (element == nullptr)
        return false;
    for (int32_t index = 1; index <= record.FieldCount(); ++index) {
        VText name;
        VText value;
        // A field without a text form writes nothing.
        if (!record.GetFieldName(index, name) || !record.GetFieldValue(index, value))
            continue;
        DOMElement* field = nullptr;
        if (fImpl->FindOrCreateChild(element, name, /*create=*/true, /*isFirst=*/false, /*isLast=*/true,
                /*append=*/false, &field))
            fImpl->StoreValue(field, value);
    }
    return true;
}

bool VXmlPrefs::WriteComplexNode(const char* path, const VXmlComplexNode& record)
{
    return WriteComplexNode(TextOf(path), record);
}

bool VXmlPrefs::ReadNodeList(const VString& path, const VString& recordName, const VXmlComplexNode& prototype,
    VListOf<VXmlComplexNode*>& list)
{
    VText base(path);
    base.AppendCString("/", kSourceAnsi);
    base.CopyChars(recordName);
    int32_t read = 0;
    for (int64_t i = 1; i <= INT32_MAX; ++i) {
        VXmlComplexNode* record = prototype.NewInstance();
        if (record == nullptr)
            break;
        VText itemPath = PathWith(base, "[", i);
        itemPath.AppendCString("]", kSourceAnsi);
        if (!ReadComplexNode(itemPath, *record)) {
            delete record;
            break;
        }
        list.AddTail(record);
        ++read;
    }
    if (read > 0)
        return true;
    const int32_t count = list.GetCount();
    for (int32_t i = 1; i <= count; ++i)
        delete list.GetAt(i);
    list.RemoveAll(/*keep=*/true);
    return false;
}

bool VXmlPrefs::ReadNodeList(const char* path, const char* recordName, const VXmlComplexNode& prototype,
    VListOf<VXmlComplexNode*>& list)
{
    return ReadNodeList(TextOf(path), TextOf(recordName), prototype, list);
}

bool VXmlPrefs::WriteNodeList(const VString& path, const VListOf<VXmlComplexNode*>& list)
{
    const VXmlComplexNode* first = list.GetFirst();
    if (first == nullptr)
        return true;
    VText base(path);
    base.AppendCString("/", kSourceAnsi);
    base.CopyChars(first->ElementName());
    const int32_t count = list.GetCount();
    for (int32_t i = 1; i <= count; ++i) {
        const VXmlComplexNode* record = list.GetAt(i);
        if (record == nullptr)
            continue;
        VText itemPath = PathWith(base, "[", i);
        itemPath.AppendCString("]", kSourceAnsi);
        WriteComplexNode(itemPath, *record);
    }
    return true;
}

bool VXmlPrefs::WriteNodeList(const char* path, const VListOf<VXmlComplexNode*>& list)
{
    return WriteNodeList(TextOf(path), list);
}

// --- comments ---

bool VXmlPrefs::SetComment(const VString& path, const VString& text)
{
    DOMElement* element = fImpl->Walk(path, /*create=*/true);
    if (element == nullptr)
        return false;
    try {
        DOMComment* comment = fImpl->fDocument->createComment(XmlChars(ToXmlText(text)));
        DOMNode* child = element->getFirstChild();
        while (child != nullptr) {
            DOMNode* next = child->getNextSibling();
            if (child->getNodeType() == DOMNode::COMMENT_NODE)
                element->removeChild(child)->release();
            child = next;
        }
        if (DOMNode* first = element->getFirstChild())
            element->insertBefore(comment, first);
        else
            element->appendChild(comment);
        return true;
    } catch (...) {
        return false;
    }
}

bool VXmlPrefs::SetComment(const char* path, const char* text)
{
    return SetComment(TextOf(path), TextOf(text));
}
