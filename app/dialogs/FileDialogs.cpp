// The program's own open and save dialogs.
#include "app/dialogs/FileDialogs.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/ATreeView.h"
#include "app/dialogs/DialogAlerts.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/WindowKinds.h"

#include "language/commands/DatabaseParameterCommands.h"

#include "process/WindowActivation.h"

#include "framework/core/VFileDialogFilter.h"
#include "framework/core/VListOf.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/files/VFile.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <unistd.h>

const char* const kOpenFileForm = "OpenFile";
const char* const kSaveFileForm = "SaveFile";

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The extension of a name after its last dot, lower case; "" without one.
std::string ExtensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : Lower(name.substr(dot + 1));
}

bool IsFolder(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

// --- the browser ---

FileDialogBrowser::FileDialogBrowser(std::string folder, std::string patterns)
{
    std::error_code error;
    fs::path path = folder.empty() ? fs::current_path(error) : fs::path(folder);
    if (path.is_relative())
        path = fs::current_path(error) / path;
    fFolder = path.lexically_normal().string();
    if (fFolder.size() > 1 && fFolder.back() == '/')
        fFolder.pop_back();
    SetPatterns(patterns);
}

void FileDialogBrowser::SetPatterns(const std::string& patterns)
{
    fExtensions.clear();
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        const std::string pattern = patterns.substr(start, end - start);
        if (pattern == "*.*" || pattern == "*") {
            fExtensions.clear();
            return;
        }
        if (pattern.rfind("*.", 0) == 0 && pattern.size() > 2)
            fExtensions.push_back(Lower(pattern.substr(2)));
        start = end + 1;
    }
}

bool FileDialogBrowser::Allows(const std::string& name) const
{
    if (fExtensions.empty())
        return true;
    const std::string extension = ExtensionOf(name);
    return !extension.empty() && std::find(fExtensions.begin(), fExtensions.end(), extension) != fExtensions.end();
}

bool FileDialogBrowser::Reload()
{
    fRows.clear();
    fSelected = -1;
    std::error_code error;
    fs::directory_iterator it(fFolder, fs::directory_options::skip_permission_denied, error);
    if (error)
        return false;
    std::vector<FileDialogRow> folders;
    std::vector<FileDialogRow> documents;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        std::error_code kindError;
        if (it->is_directory(kindError))
            folders.push_back({name, true});
        else if (it->is_regular_file(kindError) && Allows(name))
            documents.push_back({name, false});
    }
    const auto byName = [](const FileDialogRow& a, const FileDialogRow& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(documents.begin(), documents.end(), byName);
    fRows = std::move(folders);
    fRows.insert(fRows.end(), documents.begin(), documents.end());
    return true;
}

std::string FileDialogBrowser::FolderName() const
{
    const std::string name = fs::path(fFolder).filename().string();
    return name.empty() ? std::string("/") : name;
}

void FileDialogBrowser::Select(int32_t row)
{
    fSelected = row >= 0 && row < int32_t(fRows.size()) ? row : -1;
}

void FileDialogBrowser::MoveSelection(int32_t delta)
{
    if (fRows.empty())
        return;
    const int32_t from = fSelected < 0 ? (delta > 0 ? -1 : int32_t(fRows.size())) : fSelected;
    fSelected = std::clamp(from + delta, int32_t(0), int32_t(fRows.size()) - 1);
}

bool FileDialogBrowser::GoUp()
{
    const fs::path parent = fs::path(fFolder).parent_path();
    if (parent.empty() || parent.string() == fFolder)
        return false;
    fFolder = parent.string();
    Reload();
    return true;
}

FileDialogBrowser::Outcome FileDialogBrowser::Resolve(const std::string& name, std::string* chosen)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return Outcome::kNothing;
    fs::path path = name[0] == '/' ? fs::path(name) : fs::path(fFolder) / name;
    std::string full = path.lexically_normal().string();
    if (full.size() > 1 && full.back() == '/')
        full.pop_back();
    if (IsFolder(full)) {
        std::error_code error;
        fs::directory_iterator listing(full, error);
        if (error) {
            *chosen = full;
            return Outcome::kUnreadableFolder;
        }
        fFolder = full;
        Reload();
        return Outcome::kEnteredFolder;
    }
    *chosen = full;
    return Outcome::kDocument;
}

// --- the dialog ---

namespace {

// The list's place in the forms: inside the frame drawn around it.
const Rect kListBounds = {63, 15, 209, 405};
// The arrows: their characters, their key codes, and the native virtual
// keys that stand for the key codes when no keyboard layout translated
// them.
constexpr uint8_t kUpArrowChar = 30;
constexpr uint8_t kDownArrowChar = 31;
constexpr uint8_t kLeftArrowChar = 28;
constexpr uint8_t kRightArrowChar = 29;
constexpr uint8_t kUpKeyCode = 0x7E;
constexpr uint8_t kDownKeyCode = 0x7D;
constexpr uint8_t kLeftKeyCode = 0x7B;
constexpr uint8_t kRightKeyCode = 0x7C;
constexpr uint8_t kUpVirtualKey = 38;
constexpr uint8_t kDownVirtualKey = 40;
constexpr uint8_t kLeftVirtualKey = 37;
constexpr uint8_t kRightVirtualKey = 39;
constexpr uint8_t kBackspaceChar = 8;
constexpr uint8_t kHomeChar = 1;
constexpr uint8_t kEndChar = 4;
constexpr uint8_t kPageUpChar = 11;
constexpr uint8_t kPageDownChar = 12;
constexpr uint8_t kHomeKeyCode = 0x73;
constexpr uint8_t kEndKeyCode = 0x77;
constexpr uint8_t kPageUpKeyCode = 0x74;
constexpr uint8_t kPageDownKeyCode = 0x79;
// The tree in the Windows look, its items selectable.
constexpr int32_t kTreeKind = 3;

const char* const kTitleVariable = "vTitle";
const char* const kFolderVariable = "vFolder";
const char* const kNameVariable = "vName";
const char* const kTypeVariable = "vType";

bool NameIs(const unsigned char* name, const char* wanted)
{
    const size_t length = std::strlen(wanted);
    return name != nullptr && name[0] == length && std::memcmp(name + 1, wanted, length) == 0;
}

// The key of the list a key is (its Mac character: an arrow, Home, End,
// Page Up or Page Down), 0 for any other key.
uint8_t ListKeyOf(uint8_t character, uint8_t keyCode)
{
    switch (character) {
    case kUpArrowChar: case kDownArrowChar: case kLeftArrowChar: case kRightArrowChar:
    case kHomeChar: case kEndChar: case kPageUpChar: case kPageDownChar:
        return character;
    case 0:
        break;
    default:
        return 0;
    }
    switch (keyCode) {
    case kUpKeyCode: case kUpVirtualKey: return kUpArrowChar;
    case kDownKeyCode: case kDownVirtualKey: return kDownArrowChar;
    case kLeftKeyCode: case kLeftVirtualKey: return kLeftArrowChar;
    case kRightKeyCode: case kRightVirtualKey: return kRightArrowChar;
    case kHomeKeyCode: return kHomeChar;
    case kEndKeyCode: return kEndChar;
    case kPageUpKeyCode: return kPageUpChar;
    case kPageDownKeyCode: return kPageDownChar;
    default: return 0;
    }
}

// The dialog shows Mac Roman texts; the file system's names are UTF-8.
std::string Convert(const std::string& text, int32_t from, int32_t to)
{
    VStr<1024> units;
    units.FromChars(text.data(), 0, int32_t(std::min<size_t>(text.size(), 1024)), from);
    std::string out(size_t(units.GetLength()) * 4 + 1, '\0');
    units.ToCString(out.data(), int32_t(out.size()), to);
    out.resize(std::strlen(out.c_str()));
    return out;
}
std::string MacNameOf(const std::string& native)
{
    return Convert(native, kCharSetUTF8, kCharSetMacRoman);
}
std::string NativeNameOf(const std::string& mac)
{
    return Convert(mac, kCharSetMacRoman, kCharSetUTF8);
}

// The dialog's list is a drawn tree: the folder's folders (each opens in
// place with its right arrow or its button, its contents read when it
// first opens) and its documents. Each item's data is its row in fPaths.
class FileDialog : public ADialKQ, public DialogEventHandler {
public:
    // folders: the dialog lists folders only and chooses one.
    FileDialog(bool saving, VFileDialogFilter& filter, const std::string& defaultName, bool folders = false)
        : ADialKQ(saving ? kSaveFileForm : kOpenFileForm), fSaving(saving), fFolders(folders), fFilter(filter),
          fBrowser(filter.GetInitialFolder()), fDefaultName(defaultName)
    {
        fFilterIndex = filter.GetDefaultIndexFilter();
        if (fFilterIndex < 1 || fFilterIndex > filter.CountFilters())
            fFilterIndex = 1;
    }
    ~FileDialog() override { fTree.reset(); }

    const std::string& Chosen() const { return fChosen; }
    // Every document chosen when several were (else empty).
    const std::vector<std::string>& ChosenList() const { return fChosenList; }
    int32_t FilterIndex() const { return fFilterIndex; }

    bool DialogKey(DialogRecord* record, uint8_t character, uint8_t keyCode, uint16_t) override
    {
        const uint8_t arrow = ListKeyOf(character, keyCode);
        if (arrow == 0 || fTree == nullptr) {
            // Typing a name leaves the list: Return then goes by the name.
            if (fTree != nullptr && (character >= 0x20 || character == kBackspaceChar))
                Deselect();
            return false;
        }
        // Left and right close and open the selected folder; the others
        // move the selection or scroll the list.
        const bool sideways = arrow == kLeftArrowChar || arrow == kRightArrowChar;
        // A key nobody takes goes nowhere else.
        (void)fTree->KeyDown(arrow, sideways ? kTbCommandKeyModifier : 0, TbTickCount());
        ShowSelection();
        RedrawDialog(record);
        return true;
    }

    bool DialogClick(DialogRecord* record, int16_t h, int16_t v, uint16_t modifiers) override
    {
        if (fTree == nullptr || h < kListBounds.left || h >= kListBounds.right || v < kListBounds.top
            || v >= kListBounds.bottom)
            return false;
        bool dragStarted = false;
        const bool twice = fTree->Click(Point{v, h}, modifiers, TbTickCount(), &dragStarted);
        ShowSelection();
        if (twice && SelectedRow() >= 0) {
            // A double click opens the item, as Return does.
            EndDialogPass(record, "bOK", /*finish=*/true, /*cancel=*/false);
            return true;
        }
        RedrawDialog(record);
        return true;
    }

    bool DialogWheel(DialogRecord* record, int32_t delta) override
    {
        if (fTree == nullptr)
            return false;
        // A notch (120) scrolls three rows.
        fTree->MouseWheel(delta * 3 / 120, 0);
        RedrawDialog(record);
        return true;
    }

    void DialogDrawn(DialogRecord* record) override
    {
        if (fTree == nullptr && record->window != nullptr) {
            const uint32_t style = kTreeSelectable | (fFilter.MultipleSelection() ? kTreeMultipleSelection : 0u);
            fTree = NewTreeViewOfKind(kTreeKind, style, intptr_t(this), &FileDialog::TreeNotified, kListBounds,
                record->window);
            Populate();
        }
        if (fTree != nullptr)
            fTree->Draw();
    }

protected:
    void BeforeOpen() override
    {
        Record()->handler = this;
        std::string title = fFilter.GetTitle();
        if (title.empty())
            title = fFilter.GetPrompt();
        if (title.empty())
            title = fFolders ? "Choose a folder" : (fSaving ? "Save a document" : "Open a document");
        SetDialogText(Record(), kTitleVariable, title);
        if (fSaving)
            fDefaultName = WithTypeExtension(fDefaultName.empty() ? std::string("*") : fDefaultName);
        SetDialogText(Record(), kNameVariable, fDefaultName);
        ApplyFilter();
        Fill();
    }

    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override
    {
        if (cancelled)
            return 0;
        if (NameIs(name, "bUp")) {
            if (fBrowser.GoUp())
                Fill();
            *finished = false;
            RedrawDialog(Record());
            return 0;
        }
        if (NameIs(name, "bType")) {
            fFilterIndex = fFilterIndex % std::max(fFilter.CountFilters(), int32_t(1)) + 1;
            ApplyFilter();
            fBrowser.Reload();
            Fill();
            *finished = false;
            RedrawDialog(Record());
            return 0;
        }
        if (fFolders)
            return ChooseFolder(finished);
        // Several documents selected (where the dialog allows it): they are
        // the choice, in the list's order.
        if (const std::vector<std::string> documents = SelectedDocuments(); documents.size() > 1) {
            fChosenList = documents;
            fChosen = documents.front();
            *finished = true;
            return 1;
        }
        // Accepted: a selected folder opens; else what the name field says,
        // else the selected document.
        std::string typed = GetDialogText(Record(), kNameVariable);
        const int32_t selected = SelectedRow();
        if (selected >= 0
            && (typed.empty() || fRows[size_t(selected)].folder
                || typed == MacNameOf(fs::path(fRows[size_t(selected)].path).filename().string())))
            typed = fRows[size_t(selected)].path;
        else
            typed = NativeNameOf(typed);
        std::string chosen;
        switch (fBrowser.Resolve(typed, &chosen)) {
        case FileDialogBrowser::Outcome::kEnteredFolder:
            // A folder typed as the name leaves the name field to the
            // document's name again.
            if (!fSaving)
                SetDialogText(Record(), kNameVariable, std::string());
            else if (selected < 0)
                SetDialogText(Record(), kNameVariable, fDefaultName);
            Fill();
            break;
        case FileDialogBrowser::Outcome::kDocument:
            if (fSaving)
                chosen = WithTypeExtension(chosen);
            if (Accept(chosen)) {
                fChosen = chosen;
                *finished = true;
                return 1;
            }
            break;
        case FileDialogBrowser::Outcome::kUnreadableFolder:
            ShowAttentionAlert("The folder \"" + MacNameOf(chosen) + "\" cannot be read.");
            break;
        case FileDialogBrowser::Outcome::kNothing:
            break;
        }
        *finished = false;
        RedrawDialog(Record());
        return 0;
    }

private:
    struct TreeRow {
        std::string path;
        bool folder = false;
    };

    static bool TreeNotified(ATreeView* tree, TreeMessage message, TreeNotification* record)
    {
        auto* dialog = reinterpret_cast<FileDialog*>(tree->Owner());
        if (message == TreeMessage::kExpanding && record->item >= 0)
            dialog->AddChildren(record->item, record->info.data);
        return false;
    }

    // A folder's contents under its item, read when it first opens.
    void AddChildren(int32_t item, int32_t row)
    {
        if (row < 0 || row >= int32_t(fRows.size()) || !fRows[size_t(row)].folder
            || fTree->GetNextItem(item, TreeRelation::kFirstChild) != kNoTreeItem)
            return;
        FileDialogBrowser folder(fRows[size_t(row)].path, Patterns());
        if (!folder.Reload())
            return;
        Insert(item, folder);
    }

    void Insert(int32_t parent, const FileDialogBrowser& folder)
    {
        int32_t after = kNoTreeItem;
        for (const FileDialogRow& row : folder.Rows()) {
            fRows.push_back({folder.Folder() + (folder.Folder() == "/" ? "" : "/") + row.name, row.folder});
            TreeItemInfo info;
            std::string shown = MacNameOf(row.name);
            info.text = shown.data();
            info.textLength = int16_t(std::min<size_t>(shown.size(), 255));
            info.flags = row.folder ? kTreeItemChildrenDeclared : 0u;
            info.data = int32_t(fRows.size()) - 1;
            after = fTree->InsertItem(parent, after, info);
        }
    }

    // The tree anew from the folder shown.
    void Populate()
    {
        if (fTree == nullptr)
            return;
        fTree->SetRedraw(false);
        fTree->DeleteItem(kNoTreeItem);
        fRows.clear();
        Insert(kNoTreeItem, fBrowser);
        fTree->SetRedraw(true);
    }

    int32_t SelectedRow() const
    {
        if (fTree == nullptr)
            return -1;
        const int32_t item = fTree->GetNextItem(kNoTreeItem, TreeRelation::kNextSelected);
        TreeItemInfo info;
        if (item == kNoTreeItem || !fTree->GetItem(item, &info) || info.data < 0 || info.data >= int32_t(fRows.size()))
            return -1;
        return info.data;
    }

    // The selected documents' paths in the list's order (multiple
    // selection only).
    std::vector<std::string> SelectedDocuments() const
    {
        std::vector<std::string> paths;
        if (fTree == nullptr || !fFilter.MultipleSelection())
            return paths;
        for (int32_t item = fTree->GetNextItem(kNoTreeItem, TreeRelation::kNextSelected); item != kNoTreeItem;
             item = fTree->GetNextItem(item, TreeRelation::kNextSelected)) {
            TreeItemInfo info;
            if (fTree->GetItem(item, &info) && info.data >= 0 && info.data < int32_t(fRows.size())
                && !fRows[size_t(info.data)].folder)
                paths.push_back(fRows[size_t(info.data)].path);
        }
        return paths;
    }

    void Deselect()
    {
        bool dragStarted = false;
        // A click on the empty background deselects every item.
        (void)fTree->Click(Point{int16_t(kListBounds.bottom - 1), int16_t(kListBounds.right - 3)}, 0, 0, &dragStarted);
    }

    // Whether the dialog ends with this document.
    bool Accept(const std::string& path)
    {
        std::error_code error;
        if (!fSaving) {
            if (!fs::is_regular_file(path, error))
                return false;
            if (access(path.c_str(), R_OK) != 0) {
                ShowAttentionAlert("The document \"" + MacNameOf(path) + "\" cannot be read.");
                return false;
            }
            return true;
        }
        const fs::path target(path);
        const std::string leaf = target.filename().string();
        if (leaf.empty() || leaf.find_first_of("*?") != std::string::npos
            || !fs::is_directory(target.parent_path(), error))
            return false;
        if (!fs::exists(target, error))
            return true;
        if (fs::is_directory(target, error))
            return false;
        return AskOkCancel("\"" + MacNameOf(target.filename().string()) + "\" already exists. Replace it?");
    }

    // A name to save under ends with the extension of the filter's first
    // type ("report" gives "report.TXT"): what followed its first dot is
    // replaced. A filter without an extension leaves the name as it is.
    std::string WithTypeExtension(const std::string& name) const
    {
        const VFileFilter* filter = fFilter.FilterAt(fFilterIndex);
        const uint32_t type = filter != nullptr ? filter->GetType(1) : 0;
        const uint32_t code = gSystem != nullptr && type != 0 && type != kFileTypeAny
            ? gSystem->GetExtensionForType(type) : 0;
        std::string extension;
        for (int shift = 24; shift >= 0 && ((code >> shift) & 0xFFu) != 0; shift -= 8)
            extension.push_back(char((code >> shift) & 0xFFu));
        if (extension.empty())
            return name;
        const size_t slash = name.rfind('/');
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        const size_t dot = name.find('.', start);
        return (dot == std::string::npos ? name : name.substr(0, dot)) + "." + extension;
    }

    // The patterns of the documents listed; choosing a folder lists none
    // ("/" is in no document's name).
    std::string Patterns() const { return fFolders ? std::string("*./") : fFilter.PatternsOf(fFilterIndex, fSaving); }

    void ApplyFilter()
    {
        fBrowser.SetPatterns(Patterns());
        SetDialogText(Record(), kTypeVariable,
            fFolders ? std::string("Folders")
                     : (fFilter.CountFilters() > 0 ? fFilter.LabelOf(fFilterIndex, fSaving)
                                                   : std::string("All files (*.*)")));
    }

    // Accepted while choosing a folder: the selected folder, else the one a
    // typed name designates, else the folder shown.
    int32_t ChooseFolder(bool* finished)
    {
        const std::string typed = GetDialogText(Record(), kNameVariable);
        const int32_t selected = SelectedRow();
        std::string folder;
        if (selected >= 0 && fRows[size_t(selected)].folder) {
            folder = fRows[size_t(selected)].path;
        } else if (!typed.empty()) {
            std::string document;
            const FileDialogBrowser::Outcome outcome = fBrowser.Resolve(NativeNameOf(typed), &document);
            if (outcome == FileDialogBrowser::Outcome::kEnteredFolder)
                folder = fBrowser.Folder();
            else if (outcome == FileDialogBrowser::Outcome::kUnreadableFolder)
                ShowAttentionAlert("The folder \"" + MacNameOf(document) + "\" cannot be read.");
        } else {
            folder = fBrowser.Folder();
        }
        std::error_code error;
        if (!folder.empty() && fs::is_directory(folder, error)) {
            fChosen = folder;
            *finished = true;
            return 1;
        }
        *finished = false;
        RedrawDialog(Record());
        return 0;
    }

    // The folder's rows into the list.
    void Fill()
    {
        if (fBrowser.Rows().empty())
            fBrowser.Reload();
        SetDialogText(Record(), kFolderVariable, MacNameOf(fBrowser.FolderName()));
        Populate();
    }

    // A selected document's name goes into the name field; a selected
    // folder empties it in the open dialog.
    void ShowSelection()
    {
        const int32_t row = SelectedRow();
        if (row < 0)
            return;
        if (!fRows[size_t(row)].folder)
            SetDialogText(Record(), kNameVariable, MacNameOf(fs::path(fRows[size_t(row)].path).filename().string()));
        else if (!fSaving)
            SetDialogText(Record(), kNameVariable, std::string());
    }

    bool fSaving;
    bool fFolders = false;
    VFileDialogFilter& fFilter;
    FileDialogBrowser fBrowser;
    std::string fDefaultName;
    std::string fChosen;
    std::vector<std::string> fChosenList;
    int32_t fFilterIndex = 1;
    std::vector<TreeRow> fRows;
    std::unique_ptr<ATreeView> fTree;
};

// The type of a chosen name: its extension's, registered when the table
// does not know it; 0 for an extension of more than four characters.
uint32_t TypeOfName(const std::string& path)
{
    const std::string name = fs::path(path).filename().string();
    const size_t dot = name.find('.');
    if (dot == std::string::npos || gSystem == nullptr)
        return 0;
    const std::string extension = name.substr(dot + 1);
    if (extension.empty() || extension.size() > 4)
        return 0;
    uint32_t code = 0;
    for (size_t i = 0; i < 4; ++i)
        code = (code << 8) | (i < extension.size() ? uint8_t(extension[i]) : 0u);
    VSystem::NormalizeTypeCode(&code);
    const uint32_t type = gSystem->GetTypeForExtension(code);
    return type != 0 ? type : gSystem->MakeTypeForExtension(code);
}

// A file dialog runs over its parent, the first visible window of the
// process, which is its process's front window again when the dialog ends
// (a dialog closed over another process's window leaves it in front).
int32_t RunOverParent(FileDialog& dialog)
{
    WindowPtr parent = FirstVisibleOwnWindow();
    const int32_t result = dialog.Run();
    if (parent != nullptr && TbIsWindow(parent) && TbIsWindowVisible(parent))
        SelectProcessWindow(parent);
    return result;
}

std::string MacText(const VString& text)
{
    char bytes[1024];
    text.ToCString(bytes, int32_t(sizeof bytes), kCharSetMacRoman);
    return bytes;
}

} // namespace

VFile* RunOpenFileDialog(VFileDialogFilter* filter, VListOf<VFile*>* list)
{
    if (filter == nullptr)
        return nullptr;
    // The server hears of the wait before the dialog shows: an answer
    // typed at once is the dialog's.
    TellServerOfDialogWait(kModalDialogWait);
    FileDialog dialog(/*saving=*/false, *filter, filter->GetDefaultNameValue());
    if (RunOverParent(dialog) == 0 || dialog.Chosen().empty())
        return nullptr;
    filter->SetChosenIndexFilter(dialog.FilterIndex());
    const std::string& path = dialog.Chosen();
    if (list != nullptr) {
        const std::vector<std::string> all = dialog.ChosenList().empty() ? std::vector<std::string>{path}
                                                                         : dialog.ChosenList();
        for (const std::string& each : all)
            // A list that cannot grow keeps the first choice.
            (void)list->AddTail(new VFile(each.c_str(), kCharSetUTF8, TypeOfName(each), 0, 1));
    }
    return new VFile(path.c_str(), kCharSetUTF8, TypeOfName(path), 0, 1);
}

VFile* RunSaveFileDialog(const VString* defaultName, VFileDialogFilter* filter)
{
    if (filter == nullptr)
        return nullptr;
    std::string name = defaultName != nullptr ? MacText(*defaultName) : std::string();
    TellServerOfDialogWait(kModalDialogWait);
    FileDialog dialog(/*saving=*/true, *filter, name);
    if (RunOverParent(dialog) == 0 || dialog.Chosen().empty())
        return nullptr;
    filter->SetChosenIndexFilter(dialog.FilterIndex());
    return new VFile(dialog.Chosen().c_str(), kCharSetUTF8, filter->GetChosenType(), 0, 1);
}

std::string RunSelectFolderDialog(const std::string& prompt)
{
    VFileDialogFilter filter;
    filter.SetPrompt(prompt);
    FileDialog dialog(/*saving=*/false, filter, std::string(), /*folders=*/true);
    if (RunOverParent(dialog) == 0)
        return std::string();
    return dialog.Chosen();
}
