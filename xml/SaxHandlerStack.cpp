/*
 * Feeds SAX1 events to a chain of handlers linked by their parent pointers, of which the stack
 * itself holds just the innermost. The start of an element asks the current handler for a child
 * and makes that current; the end deletes it and goes back to the parent. Text and problems go to
 * whichever handler is current, and events that come before a root is set are ignored. The rest
 * supplies what a parse needs around this: memory, input sources and the wording of errors.
 */
#include "xml/SaxHandlerStack.h"

#include "xml/XmlLibrary.h"

#include "platform/toolbox/TbMemory.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/URLInputSource.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLURL.hpp>

#include <cstdlib>
#include <new>

namespace {

// A null text, such as an absent system id, becomes an empty string. The cast relies on XMLCh
// being a 16-bit unit like char16_t.
std::string ToMac(const XMLCh* text)
{
    if (text == nullptr)
        return std::string();
    const auto* units = reinterpret_cast<const char16_t*>(text);
    return Utf16ToMac(units, std::char_traits<char16_t>::length(units));
}

} // namespace

// --- memory ---

void* XMemMgrKQ::allocate(XMLSize_t size)
{
    // malloc(0) may return null, which would look like exhausted memory, so at least one byte is
    // requested.
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void XMemMgrKQ::deallocate(void* block)
{
    std::free(block);
}

XMemMgrKQ& GetXmlMemoryManager()
{
    static XMemMgrKQ* manager = new XMemMgrKQ();   // never deleted: blocks may outlive every user
    return *manager;
}

// Takes only blocks that came from GetXmlMemoryManager, as the library must have been given that
// manager when it made them.
void FreeXmlBlock(void* block)
{
    GetXmlMemoryManager().deallocate(block);
}

// --- element handlers ---

XML_Handlers* XML_Handlers::ChildHandler(const std::string&)
{
    return nullptr;
}

void XML_Handlers::Attribute(const std::string&, const std::string&) {}
void XML_Handlers::Characters(const char16_t*, size_t) {}
void XML_Handlers::OnError(const char*, int64_t, int64_t, const char*) {}
void XML_Handlers::OnFatalError(const char*, int64_t, int64_t, const char*) {}
void XML_Handlers::OnWarning(const char*, int64_t, int64_t, const char*) {}

// --- the stack ---

SAX_Handlers::~SAX_Handlers()
{
    // Goes from the innermost handler outwards, so a child's destructor can still use its parent.
    // The parent is read first because the delete ends access to it.
    while (fCurrent != nullptr) {
        XML_Handlers* parent = fCurrent->Parent();
        delete fCurrent;
        fCurrent = parent;
    }
}

// The root stands above the document: the outermost element asks it for a handler through
// ChildHandler, like any nested one.
void SAX_Handlers::SetRootHandler(XML_Handlers* handler)
{
    fCurrent = handler;
}

void SAX_Handlers::startElement(const XMLCh* const name, xercesc::AttributeList& attributes)
{
    if (fCurrent == nullptr)
        return;
    XML_Handlers* child = fCurrent->ChildHandler(ToMac(name));
    // An unwanted element still needs a handler of its own, or endElement would remove its
    // parent's. The plain one returns null for its children, so they get plain ones too.
    if (child == nullptr)
        child = new XML_Handlers();
    // The parent is set before the attributes arrive, so Attribute can already use it. The child
    // must be a separate heap object, since endElement deletes it.
    child->SetParent(fCurrent);
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
        child->Attribute(ToMac(attributes.getName(i)), ToMac(attributes.getValue(i)));
    fCurrent = child;
}

void SAX_Handlers::endElement(const XMLCh* const)
{
    if (fCurrent == nullptr || fCurrent->Parent() == nullptr)
        return;   // the root stays
    XML_Handlers* ended = fCurrent;
    // The parent becomes current before the delete, so a destructor that does the element's work
    // already sees it as CurrentHandler().
    fCurrent = ended->Parent();
    delete ended;   // an element's handler takes its data as it goes
}

// The parser may split one run of text over several calls and does not terminate it, so handlers
// must collect the pieces by count. Unlike names and attributes, the text stays UTF-16.
void SAX_Handlers::characters(const XMLCh* const chars, const XMLSize_t length)
{
    if (fCurrent != nullptr)
        fCurrent->Characters(reinterpret_cast<const char16_t*>(chars), size_t(length));
}

// Unwinds to the root before a new document, removing handlers left by a parse that broke off
// inside an element. Their destructors run here as they do in endElement.
void SAX_Handlers::resetDocument()
{
    while (fCurrent != nullptr && fCurrent->Parent() != nullptr) {
        XML_Handlers* parent = fCurrent->Parent();
        delete fCurrent;
        fCurrent = parent;
    }
}

void SAX_Handlers::warning(const xercesc::SAXParseException& problem)
{
    // The converted texts are temporaries that end with this call, so a handler must copy what it
    // wants to keep.
    if (fCurrent != nullptr)
        fCurrent->OnWarning(ToMac(problem.getSystemId()).c_str(), int64_t(problem.getLineNumber()),
            int64_t(problem.getColumnNumber()), ToMac(problem.getMessage()).c_str());
}

void SAX_Handlers::error(const xercesc::SAXParseException& problem)
{
    if (fCurrent != nullptr)
        fCurrent->OnError(ToMac(problem.getSystemId()).c_str(), int64_t(problem.getLineNumber()),
            int64_t(problem.getColumnNumber()), ToMac(problem.getMessage()).c_str());
}

// HandlerBase would throw here; this version only passes the problem on, so the current handler
// has to record it.
void SAX_Handlers::fatalError(const xercesc::SAXParseException& problem)
{
    if (fCurrent != nullptr)
        fCurrent->OnFatalError(ToMac(problem.getSystemId()).c_str(), int64_t(problem.getLineNumber()),
            int64_t(problem.getColumnNumber()), ToMac(problem.getMessage()).c_str());
}

// --- sources ---

xercesc::InputSource* SaxDTDRedirectHandlers::resolveEntity(const XMLCh* const, const XMLCh* const)
{
    // The source keeps its own copy of the path, so this local string may go. The parser takes
    // over the returned source.
    const std::u16string path = MacToUtf16(fPath);
    return new xercesc::LocalFileInputSource(reinterpret_cast<const XMLCh*>(path.c_str()));
}

xercesc::InputSource* MakeHandleInputSource(Handle handle)
{
    // The bytes are read in place and not adopted by the source, so the block must not move or
    // change size during the parse.
    const XMLByte* bytes = handle != nullptr ? reinterpret_cast<const XMLByte*>(*handle) : nullptr;
    const XMLSize_t size = handle != nullptr ? XMLSize_t(TbGetHandleSize(handle)) : 0;
    // Gives a null handle a valid address with size 0.
    static const XMLByte kNothing[1] = {0};
    return new xercesc::MemBufInputSource(bytes != nullptr ? bytes : kNothing, size, "Blob", false);
}

// Searches the whole text instead of testing its start, and one slash after the colon is enough.
bool IsHttpPath(const std::string& path)
{
    return path.find("http:/") != std::string::npos;
}

// The caller owns the result. XMLURL throws when it cannot make sense of the text as a URL.
xercesc::InputSource* MakePathInputSource(const std::string& path)
{
    const std::u16string units = MacToUtf16(path);
    const XMLCh* text = reinterpret_cast<const XMLCh*>(units.c_str());
    if (IsHttpPath(path))
        return new xercesc::URLInputSource(xercesc::XMLURL(text));
    return new xercesc::LocalFileInputSource(text);
}

std::string FormatXmlErrorMessage(int64_t line, int64_t column, const std::string& message)
{
    return message + " : line " + std::to_string(line) + ", column " + std::to_string(column) + ".";
}
