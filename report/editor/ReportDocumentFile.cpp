/*
 * Moves a quick report document between memory and a disk file, and holds the chooser that
 * supplies the paths. Opening and reverting both end in LoadFromFile, which tries the bytes on a
 * scratch document before the edited one reads them. Saving and saving under a new name both end
 * in WriteTo, which fills a temporary file and renames it. Both set the path and clear the
 * modified mark as their last steps, so an early error return leaves them as they were.
 */
#include "report/editor/ReportDocumentFile.h"

#include "report/CQR_Document.h"

#include "language/commands/DocumentDialogs.h"
#include "language/runtime/LanguageErrors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The program's open and save dialogs for report documents.
class DocumentDialogChooser final : public ReportFileChooser {
public:
    bool ChooseReportToOpen(std::string* path) override
    {
        return AskOpenDocumentFile(kReportFileType, path) == 0 && !path->empty();
    }
    bool ChooseReportToSave(const std::string& suggested, std::string* path) override
    {
        return AskSaveDocumentFile(kReportFileType, suggested, path) == 0 && !path->empty();
    }
};

DocumentDialogChooser sDialogChooser;
ReportFileChooser* sChooser = &sDialogChooser;

std::string SuggestedName(const std::string& path)
{
    // A report without a file is offered as "Report.kqr"; otherwise the folder is cut off, so
    // "/docs/Sales.kqr" gives "Sales.kqr".
    if (path.empty())
        return std::string("Report") + kReportFileExtension;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void ShowReportFileReadError(int32_t error, const std::string& path)
{
    // The run-time list's message for a report file that cannot be read.
    constexpr int16_t kFileNotReadMessage = 126;
    if (error == 0 || error == kReportFileNotChosen)
        return;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    unsigned char text[256] = {};
    // The message takes a Pascal string: a length byte, then the characters. "Sales.kqr" gives a
    // length of 9, and a longer name is cut at 255, the most one byte can count.
    text[0] = uint8_t(std::min<size_t>(name.size(), 255));
    std::memcpy(text + 1, name.data(), text[0]);
    ShowErrorWithText(kFileNotReadMessage, int16_t(error), text);
}

void SetReportFileChooser(ReportFileChooser* chooser)
{
    // The chooser is borrowed and never deleted here, so it must outlive its use or be replaced by
    // null first.
    sChooser = chooser != nullptr ? chooser : &sDialogChooser;
}

ReportFileChooser& CurrentReportFileChooser()
{
    return *sChooser;
}

int32_t ReportDocumentFile::LoadFromFile(const std::string& path)
{
    // Noted before the file is even opened, so that after a failure the error message can name
    // this file while fPath still names the old one.
    fLastRead = path;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return kReportFileNotRead;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return kReportFileNotRead;
    // Read into a scratch document first: a damaged file leaves the one
    // being edited whole.
    CQR_Document scratch(nullptr, fDocument->GetTableNumber());
    const int32_t error = scratch.ReadFromBytes(bytes);
    if (error != 0)
        return error;
    const int32_t again = fDocument->ReadFromBytes(bytes);
    if (again != 0)
        return again;
    fDocument->SetModified(false);
    fPath = path;
    return 0;
}

int32_t ReportDocumentFile::Open()
{
    std::string path;
    if (!CurrentReportFileChooser().ChooseReportToOpen(&path) || path.empty())
        return kReportFileNotChosen;
    return LoadFromFile(path);
}

int32_t ReportDocumentFile::WriteTo(const std::string& path)
{
    std::vector<uint8_t> bytes;
    const int32_t error = fDocument->WriteToBytes(&bytes, fBigEndian);
    if (error != 0)
        return error;
    const std::string temporary = path + ".saving";
    {
        // The inner block closes the stream before the rename below, so the complete file is on
        // disk under its temporary name first.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return kReportFileNotWritten;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            (void)std::remove(temporary.c_str());   // the write already failed
            return kReportFileNotWritten;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        (void)std::remove(temporary.c_str());   // the write already failed
        return kReportFileNotWritten;
    }
    fPath = path;
    fDocument->SetModified(false);
    return 0;
}

int32_t ReportDocumentFile::Save()
{
    // With no file yet this behaves like the first save of a new report; a cancelled choice
    // returns before anything is written.
    if (fPath.empty()) {
        std::string path;
        if (!CurrentReportFileChooser().ChooseReportToSave(SuggestedName(fPath), &path) || path.empty())
            return kReportFileNotChosen;
        return WriteTo(path);
    }
    return WriteTo(fPath);
}

int32_t ReportDocumentFile::SaveAs()
{
    const std::string old = fPath;
    std::string path;
    if (!CurrentReportFileChooser().ChooseReportToSave(SuggestedName(old), &path) || path.empty())
        return kReportFileNotChosen;
    const int32_t error = WriteTo(path);
    if (error != 0)
        fPath = old;
    return error;
}

int32_t ReportDocumentFile::Revert()
{
    if (fPath.empty())
        return kReportFileNotRead;
    return LoadFromFile(fPath);
}
