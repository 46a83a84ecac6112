// The commands that open, create, append to, close and delete documents.
// A document reference is a Time value holding the reference number of a
// file open through the toolbox's files (0: none); the channel commands
// read and write through it. Names are native paths; a name without a
// folder is taken in the current folder.
#pragma once

#include <cstdint>
#include <string>

// Message indexes of the document errors (the runtime error report with
// the document's name).
constexpr int16_t kMessageDocumentOpen = 75;
constexpr int16_t kMessageDocumentCreate = 76;
constexpr int16_t kMessageDocumentDelete = 110;

// Reports a document error with its message, code and the document's name.
void ReportDocumentError(int16_t message, int16_t code, const std::string& path);

// The program's table of document types (type, three-letter extension,
// description) lies with the application shell: Map file type adds to it
// through this delegate, which the program sets. The null one adds nothing.
class DocumentTypeDelegate {
public:
    virtual ~DocumentTypeDelegate() = default;
    virtual bool HasType(uint32_t type) = 0;
    virtual void AddType(uint32_t type, const std::string& extension, const std::string& description) = 0;
};
class NullDocumentTypeDelegate final : public DocumentTypeDelegate {
public:
    bool HasType(uint32_t) override { return false; }
    void AddType(uint32_t, const std::string&, const std::string&) override {}
};
// The delegate must outlive its use.
void SetDocumentTypeDelegate(DocumentTypeDelegate& delegate);
void ResetDocumentTypeDelegate();

// Asked first by the close document command with the document reference:
// true when it closed the file itself (the XML commands end what they
// write and read there). None by default.
using DocumentCloseHook = bool (*)(int16_t reference);
void SetDocumentCloseHook(DocumentCloseHook hook);

void RegisterDocumentCommands();
