// The SAX layer the XML readers of records share: a stack of per-element
// handler objects fed by the library's SAX1 parser (each element asks its
// parent's handler for its own; an element nobody wants is read without
// effect, its whole subtree with it), input sources over a handle's bytes,
// a path or a URL, an entity resolver that sends every external entity to
// one local file, the memory manager that routes the library's encoder
// output into the program's allocator, and the wording of a parse error.
// Element handlers do their work when they are deleted, at the end of
// their element. One thread.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbTypes.h"

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include <cstdint>
#include <string>

XERCES_CPP_NAMESPACE_BEGIN
class InputSource;
XERCES_CPP_NAMESPACE_END

// The library's blocks from the program's allocator.
class XMemMgrKQ final : public xercesc::MemoryManager {
public:
    xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }
    void* allocate(XMLSize_t size) override;
    void deallocate(void* block) override;
};
XMemMgrKQ& GetXmlMemoryManager();
void FreeXmlBlock(void* block);

// The handler of one element.
class XML_Handlers : public VObject {
public:
    XML_Handlers() = default;
    ~XML_Handlers() override = default;

    // The handler of a child element, or null (it is then read without effect).
    virtual XML_Handlers* ChildHandler(const std::string& name);
    virtual void Attribute(const std::string& name, const std::string& value);
    virtual void Characters(const char16_t* text, size_t count);
    virtual void OnError(const char* systemId, int64_t line, int64_t column, const char* message);
    virtual void OnFatalError(const char* systemId, int64_t line, int64_t column, const char* message);
    virtual void OnWarning(const char* systemId, int64_t line, int64_t column, const char* message);

    XML_Handlers* Parent() const { return fParent; }
    void SetParent(XML_Handlers* parent) { fParent = parent; }

private:
    XML_Handlers* fParent = nullptr;
};

// The stack of element handlers over the library's SAX1 events. Names and
// attribute texts reach the handlers in the Mac character set.
class SAX_Handlers : public VObject, public xercesc::HandlerBase {
public:
    SAX_Handlers() = default;
    ~SAX_Handlers() override;
    SAX_Handlers(const SAX_Handlers&) = delete;
    SAX_Handlers& operator=(const SAX_Handlers&) = delete;

    // Takes the root handler over.
    virtual void SetRootHandler(XML_Handlers* handler);
    XML_Handlers* CurrentHandler() const { return fCurrent; }

    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void endElement(const XMLCh* const name) override;
    void resetDocument() override;
    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;
    void warning(const xercesc::SAXParseException& problem) override;
    void error(const xercesc::SAXParseException& problem) override;
    void fatalError(const xercesc::SAXParseException& problem) override;

private:
    XML_Handlers* fCurrent = nullptr;
};

// The program's entity resolvers of SAX parsing.
class SAXKQEntityResolver : public xercesc::EntityResolver {
};

// Sends every external entity to the one file it holds.
class SaxDTDRedirectHandlers : public SAXKQEntityResolver {
public:
    void SetPath(const std::string& path) { fPath = path; }
    const std::string& Path() const { return fPath; }
    xercesc::InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override;

private:
    std::string fPath;
};

// A source over the handle's bytes (the handle must outlive the parse).
xercesc::InputSource* MakeHandleInputSource(Handle handle);
bool IsHttpPath(const std::string& path);
// A source over the URL (which the library, that fetches nothing, refuses)
// or the local file of the path.
xercesc::InputSource* MakePathInputSource(const std::string& path);
// message " : line " line ", column " column ".".
std::string FormatXmlErrorMessage(int64_t line, int64_t column, const std::string& message);
