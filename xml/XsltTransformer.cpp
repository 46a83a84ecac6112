/*
 * Runs XSLT transformations through Xalan and keeps the first error that is reported. The
 * constructor starts the libraries once per program and builds a Library, which ties one
 * transformer to handlers that report back to the owning XSLTCommands. A transformation first
 * passes both inputs through the nesting and entity checks and only then hands them to the
 * transformer; exceptions from it become status 1. The recorded error stays until ClearError, so a
 * caller clears it before a new transformation and reads it afterwards.
 */
#include "xml/XsltTransformer.h"

#include "xml/XmlLibrary.h"

#include <xalanc/Include/PlatformDefinitions.hpp>
#include <xalanc/XSLT/ProblemListener.hpp>
#include <xalanc/XSLT/XSLTInputSource.hpp>
#include <xalanc/XSLT/XSLTResultTarget.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The most entity expansions a transformed document may make.
constexpr XMLSize_t kEntityExpansionLimit = 100000;
// The deepest nesting of elements a transformed document may have.
constexpr int32_t kDeepestDocument = 2000;

// Null gives empty text. Xerces ends its strings with a zero unit, so the length is counted up to
// it.
std::string ToMac(const XMLCh* text)
{
    if (text == nullptr)
        return std::string();
    const auto* units = reinterpret_cast<const char16_t*>(text);
    return Utf16ToMac(units, std::char_traits<char16_t>::length(units));
}

std::string ToMac(const xalanc::XalanDOMString& text)
{
    return Utf16ToMac(reinterpret_cast<const char16_t*>(text.c_str()), text.length());
}

bool StartLibraries()
{
    static int state = 0;   // 0 not tried, 1 up, 2 failed
    if (state == 0) {
        // Marked failed before the attempt, so that a false return or an exception leaves 2 and
        // later calls do not try again; only a completed start sets 1.
        state = 2;
        if (XmlLibraryInitialize()) {
            try {
                xalanc::XalanTransformer::initialize();
                state = 1;
            } catch (...) {
            }
        }
    }
    return state == 1;
}

// Every external entity (a document type definition among them) is read
// as nothing.
class NoExternalEntities final : public xercesc::EntityResolver {
public:
    // The parser takes ownership of the returned source, hence a new object on each call. Null
    // would hand the entity back to the parser's own resolution.
    xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override
    {
        // An array cannot be empty, so one byte stands here while the length passed on is 0. The
        // bytes are static and therefore not adopted.
        static const XMLByte kNothing[1] = {0};
        return new xercesc::MemBufInputSource(kNothing, 0, "nothing", false);
    }
};

} // namespace

// Defined here so that users of the header need no Xalan headers. The handlers hold a plain
// pointer to the owner, which outlives them because it owns this object.
struct XSLTCommands::Library {
    class SAXXSLTHandlers final : public xercesc::ErrorHandler {
    public:
        explicit SAXXSLTHandlers(XSLTCommands* owner) : fOwner(owner) {}
        void warning(const xercesc::SAXParseException&) override {}
        void error(const xercesc::SAXParseException& problem) override
        {
            fOwner->RecordError(1, ToMac(problem.getMessage()), 0, 0);
        }
        void fatalError(const xercesc::SAXParseException& problem) override
        {
            fOwner->RecordError(1, ToMac(problem.getMessage()), 0, 0);
        }
        void resetErrors() override {}

    private:
        XSLTCommands* fOwner;
    };

    class XSLTProblemListener final : public xalanc::ProblemListener {
    public:
        explicit XSLTProblemListener(XSLTCommands* owner) : fOwner(owner) {}
        void setPrintWriter(xalanc::PrintWriter*) override {}
        void problem(eSource source, eClassification classification, const xalanc::XalanDOMString& message,
            const xercesc::Locator* locator, const xalanc::XalanNode*) override
        {
            // Warnings and plain messages are dropped; only errors reach the owner. The locator
            // may be null, and the position is then 0, 0.
            if (classification == eError)
                fOwner->RecordError(int32_t(source), ToMac(message),
                    locator != nullptr ? int32_t(locator->getLineNumber()) : 0,
                    locator != nullptr ? int32_t(locator->getColumnNumber()) : 0);
        }
        void problem(eSource source, eClassification classification, const xalanc::XalanDOMString& message,
            const xalanc::XalanNode*) override
        {
            if (classification == eError)
                fOwner->RecordError(int32_t(source), ToMac(message), 0, 0);
        }
        void problem(eSource source, eClassification classification, const xalanc::XalanNode*,
            const xalanc::ElemTemplateElement*, const xalanc::XalanDOMString& message, const xalanc::XalanDOMChar*,
            xalanc::XalanFileLoc line, xalanc::XalanFileLoc column) override
        {
            if (classification == eError)
                fOwner->RecordError(int32_t(source), ToMac(message), int32_t(line), int32_t(column));
        }

    private:
        XSLTCommands* fOwner;
    };

    explicit Library(XSLTCommands* owner) : errors(owner), problems(owner)
    {
        // The transformer gets the addresses of this object's own members, so a Library has to
        // stay where it was built.
        transformer.setErrorHandler(&errors);
        transformer.setProblemListener(&problems);
        transformer.setEntityResolver(&entities);
    }

    xalanc::XalanTransformer transformer;
    SAXXSLTHandlers errors;
    XSLTProblemListener problems;
    NoExternalEntities entities;
};

XSLTCommands::XSLTCommands()
{
    // A failed start or a throwing Library constructor leaves fLibrary null, the state that
    // IsReady and the transformations test.
    if (StartLibraries()) {
        try {
            fLibrary = std::make_unique<Library>(this);
        } catch (...) {
            fLibrary.reset();
        }
    }
}

// Defined here because unique_ptr needs the complete Library to delete it.
XSLTCommands::~XSLTCommands() = default;

bool XSLTCommands::IsReady() const
{
    return fLibrary != nullptr;
}

int32_t XSLTCommands::SetParameter(const std::string& name, const std::string& value)
{
    if (fLibrary == nullptr)
        return 1;
    try {
        // The value is evaluated as XPath: 'abc' with its own quotes passes a string, while a bare
        // abc selects child elements of that name.
        fLibrary->transformer.setStylesheetParam(name.c_str(), value.c_str());
    } catch (...) {
        return 1;
    }
    return 0;
}

bool XSLTCommands::EntitiesWithinLimit(const std::string& bytes)
{
    // Depth comes first: this scan needs no parser, so a deep document is refused before the
    // checking parse below would have to pay for it.
    if (XmlNestsDeeperThan(bytes.data(), bytes.size(), kDeepestDocument)) {
        RecordError(1, "The document nests its elements too deeply", 0, 0);
        return false;
    }
    // The second parse is made only for documents that contain this text; a hit inside a comment
    // merely costs that parse.
    if (bytes.find("<!ENTITY") == std::string::npos)
        return true;
    class Stop final : public xercesc::DefaultHandler {
    public:
        // Throwing stops the parse at once and carries the message and position to the catch
        // below. Passing the expansion limit is reported this way too.
        void fatalError(const xercesc::SAXParseException& problem) override { throw problem; }
    };
    try {
        std::unique_ptr<xercesc::SAX2XMLReader> parser(xercesc::XMLReaderFactory::createXMLReader());
        xercesc::SecurityManager limits;
        limits.setEntityExpansionLimit(kEntityExpansionLimit);
        parser->setProperty(xercesc::XMLUni::fgXercesSecurityManager, &limits);
        // The external DTD is not loaded, and with default resolution off the parser does not open
        // an entity by itself, so the check stays within the given bytes.
        parser->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
        parser->setFeature(xercesc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
        Stop handler;
        NoExternalEntities entities;
        parser->setErrorHandler(&handler);
        parser->setEntityResolver(&entities);
        // Points into bytes without adopting them, so bytes must stay unchanged until parse
        // returns.
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "check",
            false);
        parser->parse(source);
    } catch (const xercesc::SAXParseException& problem) {
        RecordError(1, ToMac(problem.getMessage()), int32_t(problem.getLineNumber()),
            int32_t(problem.getColumnNumber()));
        return false;
    } catch (...) {
        RecordError(1, "the document could not be read", 0, 0);
        return false;
    }
    return true;
}

bool XSLTCommands::FileEntitiesWithinLimit(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return true;   // the transformer reports the missing file, or reads a URL it cannot fetch
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return EntitiesWithinLimit(bytes);
}

int32_t XSLTCommands::Transform(const std::string& source, const std::string& stylesheet,
    const std::string& result)
{
    if (fLibrary == nullptr)
        return 1;
    if (!FileEntitiesWithinLimit(source) || !FileEntitiesWithinLimit(stylesheet))
        return 1;
    try {
        const xalanc::XSLTInputSource input(source.c_str());
        const xalanc::XSLTInputSource style(stylesheet.c_str());
        const xalanc::XSLTResultTarget target(result.c_str());
        return fLibrary->transformer.transform(input, style, target);
    } catch (...) {
        return 1;
    }
}

int32_t XSLTCommands::TransformBuffers(const std::string& source, const std::string& stylesheet,
    std::string* result)
{
    if (fLibrary == nullptr || !EntitiesWithinLimit(source) || !EntitiesWithinLimit(stylesheet))
        return 1;
    try {
        // The input sources refer to these streams, so the streams are declared first and outlive
        // the transformation.
        std::istringstream sourceStream(source);
        std::istringstream styleStream(stylesheet);
        std::ostringstream output;
        const xalanc::XSLTInputSource input(&sourceStream);
        const xalanc::XSLTInputSource style(&styleStream);
        const xalanc::XSLTResultTarget target(&output);
        const int32_t status = fLibrary->transformer.transform(input, style, target);
        // Output written before a failure is dropped here, which keeps the caller's string
        // unchanged on a non-zero status.
        if (status == 0)
            *result = output.str();
        return status;
    } catch (...) {
        return 1;
    }
}

int32_t XSLTCommands::TransformBufferWithStylesheetFile(const std::string& source,
    const std::string& stylesheetPath, std::string* result)
{
    if (fLibrary == nullptr || !EntitiesWithinLimit(source) || !FileEntitiesWithinLimit(stylesheetPath))
        return 1;
    try {
        std::istringstream sourceStream(source);
        std::ostringstream output;
        const xalanc::XSLTInputSource input(&sourceStream);
        const xalanc::XSLTInputSource style(stylesheetPath.c_str());
        const xalanc::XSLTResultTarget target(&output);
        const int32_t status = fLibrary->transformer.transform(input, style, target);
        if (status == 0)
            *result = output.str();
        return status;
    } catch (...) {
        return 1;
    }
}

void XSLTCommands::RecordError(int32_t code, const std::string& message, int32_t line, int32_t column)
{
    if (fErrorCode != 0)
        return;   // only the first error of a transformation
    // ErrorCode 0 means no error, so a source code of 0 is stored as 1; otherwise this error would
    // be invisible and the next one would overwrite it.
    fErrorCode = code != 0 ? code : 1;
    fErrorText = message;
    fErrorLine = line;
    fErrorColumn = column;
}

void XSLTCommands::ClearError()
{
    // Resetting the code lets RecordError accept an error again; without this call an old error
    // hides those of later transformations.
    fErrorCode = 0;
    fErrorText.clear();
    fErrorLine = 0;
    fErrorColumn = 0;
}
