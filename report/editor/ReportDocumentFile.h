// The report editor's document side: a report document kept with the file
// it came from, opened from a file, saved to it, saved under a new name and
// reverted. The file to use is asked of the chooser, by default the
// program's document dialogs for the report type. A save
// writes beside the file and renames over it, so that a failed write never
// loses the old file. One thread. Layer: the quick report editor.
#pragma once

#include <cstdint>
#include <string>

class CQR_Document;

// The quick report document file's Mac type and the program's creator.
constexpr uint32_t kReportFileType = 0x4B515345;   // 'KQSE'
constexpr const char* kReportFileExtension = ".kqr";

// The open and save dialogs, answered by a path or nothing (the base
// answers nothing).
class ReportFileChooser {
public:
    virtual ~ReportFileChooser() = default;
    // False when the user chose nothing.
    virtual bool ChooseReportToOpen(std::string* /*path*/) { return false; }
    virtual bool ChooseReportToSave(const std::string& /*suggested*/, std::string* /*path*/) { return false; }
};

void SetReportFileChooser(ReportFileChooser* chooser);   // null: the document dialogs
ReportFileChooser& CurrentReportFileChooser();

// Errors beside the document reader's own (negative) ones.
constexpr int32_t kReportFileNotChosen = -128;    // the user cancelled
constexpr int32_t kReportFileNotRead = -43;       // missing or unreadable
constexpr int32_t kReportFileNotWritten = -34;    // the disk refused it

// Shows the run-time error of a report file the editor could not open or
// revert: "The report document cannot be read." with the file's name and
// the error; nothing for a choice the user cancelled or no error.
void ShowReportFileReadError(int32_t error, const std::string& path);

class ReportDocumentFile {
public:
    explicit ReportDocumentFile(CQR_Document* document) : fDocument(document) {}

    const std::string& Path() const { return fPath; }
    // The file the last open or revert read (or tried to).
    const std::string& LastRead() const { return fLastRead; }
    void ForgetFile() { fPath.clear(); }
    // Written in big-endian order instead of this machine's.
    void SetBigEndian(bool on) { fBigEndian = on; }

    // Reads the file into the document; the document and its file are
    // left as they were when it cannot be read. 0 or an error.
    int32_t LoadFromFile(const std::string& path);
    // The user chooses a report file to open.
    int32_t Open();
    // Writes the document to its file, asking for one when it has none.
    int32_t Save();
    // Asks for a new file and writes there; a cancelled choice keeps the
    // old file.
    int32_t SaveAs();
    // Reads the document's own file again.
    int32_t Revert();

private:
    int32_t WriteTo(const std::string& path);

    CQR_Document* fDocument;
    std::string fPath;
    std::string fLastRead;
    bool fBigEndian = false;
};
