// XSLT transformations through the XSLT library: style-sheet parameters,
// transformations between document locations and between byte buffers,
// and the first error of a transformation from the library's two error
// channels (the XML parser's errors as code 1 without line and column, the
// processor's problems with their source code, line and column). External
// entities are never read: every one the parser asks for is answered with
// nothing, the library cannot fetch a URL (XmlLibrary.h), and a document
// that declares entities is first checked against the entity expansion
// limit. One object per language process; one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class XSLTCommands {
public:
    XSLTCommands();
    ~XSLTCommands();
    XSLTCommands(const XSLTCommands&) = delete;
    XSLTCommands& operator=(const XSLTCommands&) = delete;

    // False when the libraries could not start (every call then answers 1).
    bool IsReady() const;

    // 0, or 1 when the library refused the pair. The value is an XPath
    // expression.
    int32_t SetParameter(const std::string& name, const std::string& value);
    // The library's result (0 on success), or 1 when it could not run.
    int32_t Transform(const std::string& source, const std::string& stylesheet, const std::string& result);
    // 0 and the output in result, or non-zero (result unchanged).
    int32_t TransformBuffers(const std::string& source, const std::string& stylesheet, std::string* result);
    int32_t TransformBufferWithStylesheetFile(const std::string& source, const std::string& stylesheetPath,
        std::string* result);

    // The first error since ClearError (code 0: none).
    void RecordError(int32_t code, const std::string& message, int32_t line, int32_t column);
    void ClearError();
    int32_t ErrorCode() const { return fErrorCode; }
    const std::string& ErrorText() const { return fErrorText; }
    int32_t ErrorLine() const { return fErrorLine; }
    int32_t ErrorColumn() const { return fErrorColumn; }

private:
    struct Library;
    // False (and the error recorded) when the bytes pass the entity limit.
    bool EntitiesWithinLimit(const std::string& bytes);
    bool FileEntitiesWithinLimit(const std::string& path);

    std::unique_ptr<Library> fLibrary;
    int32_t fErrorCode = 0;
    std::string fErrorText;
    int32_t fErrorLine = 0;
    int32_t fErrorColumn = 0;
};
