// The program's own open and save dialogs: a drawn dialog (forms "OpenFile"
// and "SaveFile") that lists the folders and the documents of one folder,
// showing the documents the chosen filter's patterns allow. The user moves
// through the list with the arrow keys or clicks, opens a folder or
// chooses a document with Return (or a click on the selected row), goes
// up with "Up", switches the filter with "Next type", and may type a name
// (relative to the folder shown, or a full path). Nothing typed ever
// reaches a shell: names are only joined to the folder and normalised.
// The system services' open and save dialogs (VSystem::GetFileDialog,
// VSystem::PutFileDialog) are these once the program registers them.
// One thread: the fiber of the process that runs the dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VFile;
class VFileDialogFilter;
class VString;
template <typename T>
class VListOf;

extern const char* const kOpenFileForm;   // "OpenFile"
extern const char* const kSaveFileForm;   // "SaveFile"

// One folder's rows as the dialog lists them: folders first, then the
// documents the patterns allow, each group by name; hidden names (a
// leading ".") are left out.
struct FileDialogRow {
    std::string name;
    bool folder = false;
};

class FileDialogBrowser {
public:
    // Patterns as VFileDialogFilter::PatternsOf gives them ("*.txt;*.pct",
    // "*.*").
    explicit FileDialogBrowser(std::string folder, std::string patterns = "*.*");

    // Reads the folder again; false (no rows) when it cannot be read.
    bool Reload();
    void SetPatterns(const std::string& patterns);
    // The folder shown, absolute and normalised.
    const std::string& Folder() const { return fFolder; }
    // Its last name ("/" for the root).
    std::string FolderName() const;
    const std::vector<FileDialogRow>& Rows() const { return fRows; }
    // The selected row (0-based), -1 when none.
    int32_t Selected() const { return fSelected; }
    void Select(int32_t row);
    // Moves the selection by delta rows, kept within the list.
    void MoveSelection(int32_t delta);
    // Goes to the parent folder; false at the root.
    bool GoUp();
    // What the name (relative to the folder, or absolute) designates: a
    // folder (entered, *chosen untouched), else the full path of a document
    // in *chosen. Empty names designate nothing. A folder the user may not
    // read is not entered: the folder shown stays, and its path is in
    // *chosen (kUnreadableFolder).
    enum class Outcome { kNothing, kEnteredFolder, kDocument, kUnreadableFolder };
    Outcome Resolve(const std::string& name, std::string* chosen);
    // Whether a document's name passes the patterns (case ignored).
    bool Allows(const std::string& name) const;

private:
    std::string fFolder;
    std::vector<std::string> fExtensions;   // lower case; empty: all
    std::vector<FileDialogRow> fRows;
    int32_t fSelected = -1;
};

// The open dialog over the filter: a new VFile of the chosen document (its
// type from its name's extension), or null when cancelled. With a list,
// the chosen file is appended to it as well. The filter's chosen index
// becomes the filter the user left selected.
VFile* RunOpenFileDialog(VFileDialogFilter* filter, VListOf<VFile*>* list);
// The save dialog: a new VFile of the chosen name with the chosen filter's
// first type, or null. A name that exists is replaced only when the user
// confirms.
VFile* RunSaveFileDialog(const VString* defaultName, VFileDialogFilter* filter);

// The open dialog listing folders only, with the prompt as its title: the
// chosen folder's full native path, or empty when cancelled.
std::string RunSelectFolderDialog(const std::string& prompt);

// NativePathOf (framework/files/VFile.h) gives a chosen file's path.
