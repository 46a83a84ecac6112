// The language's choice of documents over the open dialog.
#include "app/dialogs/OpenDocumentDialog.h"

#include "app/dialogs/FileDialogs.h"

#include "framework/core/VArrayListOf.h"
#include "framework/core/VFileDialogFilter.h"
#include "framework/core/VSystem.h"
#include "framework/files/VFile.h"

#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A longer type list is cut here before it is split, so an item that straddles the limit is read
// as its shorter beginning.
constexpr size_t kTypeListLimit = 255;
constexpr const char* kFourStarExtension = ".****";
constexpr size_t kExtensionLimit = 100;
constexpr int16_t kDocumentTextsList = 128;
constexpr int16_t kGenericDescriptionItem = 7;
constexpr int32_t kOptionSeveral = 0x01;
constexpr int32_t kOptionNoShortcuts = 0x08;

// The one list behind SelectDocumentWithKey, RememberedDocumentFolder and ForgetDocumentFolders,
// created on first use. It holds at most one entry per key, because SelectDocumentWithKey searches
// before it adds.
std::vector<PrefOpenDocumentData>& RememberedFolders()
{
    static std::vector<PrefOpenDocumentData> folders;
    return folders;
}

// Lowers only A to Z and leaves other bytes alone, so the result does not depend on the locale and
// accented letters keep their case.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Whether the text matches the pattern whole: "*" stands for any run of
// characters (an empty one too), every other character for itself.
bool MatchStarPattern(const std::string& text, const std::string& pattern)
{
    // On a mismatch the last "*" takes in one more character and matching resumes behind it. With
    // ".text" and ".t*t" the star is met at t = 2; "e" and "x" fail against the final "t", resume
    // moves to 4, and the last "t" matches.
    size_t t = 0;
    size_t p = 0;
    size_t star = std::string::npos;
    size_t resume = 0;
    while (t < text.size()) {
        // Tested before the plain comparison, so a "*" in the pattern is a wildcard even where the
        // text has a "*" as well.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up; stars left over match the empty run, while any other character left
    // means no match.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The characters of a code up to its first zero byte.
std::string CodeText(uint32_t code)
{
    std::string text;
    // Takes the bytes from the highest down, the order in which ParseDocumentTypeList packs them:
    // 0x74787400 gives "txt".
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFFu);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

std::string GenericDescription()
{
    unsigned char text[256] = {};
    TbGetIndString(text, kDocumentTextsList, kGenericDescriptionItem);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The owner of the dialog's file list: its files go with it.
struct FileListGuard {
    VArrayListPtrOf<VFile*> list;
    // Deletes whatever files are still in the list. After a normal run the list has already been
    // emptied with keep set, so this matters when the function is left early by an exception.
    ~FileListGuard() { list.RemoveAll(/*keep=*/false); }
};

} // namespace

DocumentTypeCodes ParseDocumentTypeList(const std::string& typesIn)
{
    DocumentTypeCodes out;
    const std::string types = typesIn.substr(0, std::min(typesIn.size(), kTypeListLimit));
    size_t start = 0;
    while (start < types.size()) {
        size_t end = types.find(';', start);
        if (end == std::string::npos)
            end = types.size();
        const std::string item = types.substr(start, end - start);
        start = end + 1;
        // Skips the empty items made by ";;" or a leading ";". Thus codes and items stay the same
        // length, with one entry each per non-empty item.
        if (item.empty())
            continue;
        // The dialog's own wildcards take ".****" besides the patterns of
        // a type list entry.
        if (!out.wildcard && (IsAnyTypePattern(item.c_str()) || Lower(item) == kFourStarExtension))
            out.wildcard = true;
        out.items.push_back(item);
        // Packs the first four characters after an optional ".", high byte first, and fills up
        // with zeros. ".txt" becomes 0x74787400, and "TEXT" becomes 0x54455854.
        const std::string characters = item[0] == '.' ? item.substr(1) : item;
        uint32_t code = 0;
        for (size_t i = 0; i < 4; ++i)
            code = (code << 8) | (i < characters.size() ? uint8_t(characters[i]) : 0u);
        out.codes.push_back(code);
    }
    return out;
}

// Compares the whole entry and does no matching, so "*.txt" is not a catch-all. A null entry
// counts as empty text and gives false.
bool IsAnyTypePattern(const char* entry)
{
    static const char* const kCatchAll[] = {"*", "**", "***", "****", ".*", ".**", ".***", "??^"};
    const std::string text = Lower(entry != nullptr ? entry : "");
    return std::any_of(std::begin(kCatchAll), std::end(kCatchAll),
        [&](const char* pattern) { return text == pattern; });
}

bool ExtensionMatchesTypes(const std::vector<uint32_t>& codes, const char* extensionIn)
{
    // The extension as the 100-byte buffer holds it.
    const std::string extension = Lower(std::string(extensionIn != nullptr ? extensionIn : "").substr(0, 99));
    for (uint32_t code : codes) {
        // A result of 0 means the table has no extension for the code, and the code's own
        // characters are used instead.
        const uint32_t known = gSystem != nullptr ? gSystem->GetExtensionForType(code) : 0;
        std::string pattern = Lower(CodeText(known != 0 ? known : code));
        // An extension arrives with its dot, so the pattern needs one too: "txt" becomes ".txt". A
        // pattern beginning with "*" is left alone, since the star can match the dot itself.
        if (pattern.empty() || (pattern[0] != '.' && pattern[0] != '*'))
            pattern.insert(pattern.begin(), '.');
        if (MatchStarPattern(extension, pattern))
            return true;
    }
    return false;
}

bool FileNameMatchesTypes(const std::vector<uint32_t>& codes, const std::string& name)
{
    // Only the part from the last dot counts: "a.tar.gz" is judged by ".gz". A name without a dot
    // matches nothing, not even a "*" code, which is why the dialog skips this check for a
    // wildcard list.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    return ExtensionMatchesTypes(codes, name.substr(dot, kExtensionLimit).c_str());
}

bool RunOpenDocumentDialog(const std::string& folderIn, bool keepFolderAsGiven, const std::string& types,
    const std::string& title, int32_t options, ChosenDocuments* files)
{
    if (files == nullptr)
        return false;
    std::string folder = folderIn;
    if (!keepFolderAsGiven) {
        std::error_code error;
        // The error_code form keeps an unreadable path from throwing. A path that is missing or is
        // not a directory is cleared, and the current directory then takes its place.
        if (!folder.empty() && !fs::is_directory(folder, error))
            folder.clear();
        if (folder.empty())
            folder = fs::current_path(error).string();
    }
    const DocumentTypeCodes parsed = ParseDocumentTypeList(types);
    std::vector<uint32_t> filterCodes;
    std::vector<std::string> descriptions;
    std::vector<uint32_t> registered;
    // Each pass adds one filter code and one description, so the two lists stay parallel as the
    // filter gets them.
    for (size_t i = 0; i < parsed.codes.size(); ++i) {
        const uint32_t code = parsed.codes[i];
        const uint32_t extension = gSystem != nullptr ? gSystem->GetExtensionForType(code) : 0;
        if (extension != 0) {
            filterCodes.push_back(extension);
            // The program keeps no descriptions of extensions of its own:
            // the item as the caller wrote it describes it.
            descriptions.push_back(parsed.items[i]);
        } else {
            // Known for the time of the dialog only.
            if (gSystem != nullptr && !gSystem->HasFileType(code)) {
                gSystem->AddFileType(code, code, code);
                registered.push_back(code);
            }
            filterCodes.push_back(code);
            descriptions.push_back(GenericDescription());
        }
    }
    std::vector<uint32_t> requested = parsed.codes;
    bool result = true;
    FileListGuard chosen;
    {
        // The filter and the returned file live in this inner block, so both are gone before the
        // temporary types are removed and the list is handed over.
        VGetFileDialogFilter filter(filterCodes, descriptions, FileCodeKind::kExtension);
        if (!title.empty())
            filter.SetTitle(title);
        filter.SetInitialFolder(folder);
        filter.SetMultipleSelection((options & kOptionSeveral) != 0);
        filter.SetNoShortcutResolving((options & kOptionNoShortcuts) != 0);
        std::unique_ptr<VFile> returned(gSystem != nullptr ? gSystem->GetFileDialog(&filter, &chosen.list) : nullptr);
        if (!parsed.wildcard && chosen.list.GetCount() > 0) {
            for (int32_t i = 1; i <= chosen.list.GetCount(); ++i) {
                VFile* file = chosen.list.GetAt(i);
                std::string path = NativePathOf(*file);
                std::error_code error;
                // Asked not to resolve shortcuts, the dialog hands back the
                // shortcut itself: that is the file whose name is checked.
                if (!filter.NoShortcutResolving() && fs::is_symlink(path, error))
                    path = fs::canonical(path, error).string();
                if (!FileNameMatchesTypes(requested, fs::path(path).filename().string())) {
                    // One document of the wrong type fails the whole choice, yet all the chosen
                    // files are still passed to the caller below.
                    result = false;
                    break;
                }
            }
        }
        // Without a returned file the answer is false even for a wildcard list; this also covers a
        // missing gSystem.
        if (returned == nullptr)
            result = false;
    }
    if (gSystem != nullptr)
        for (uint32_t code : registered)
            gSystem->RemoveFileType(code);
    // Each unique_ptr appended takes ownership of a file that is still in the list. The list must
    // then be emptied with keep set, or FileListGuard would delete the same files a second time.
    for (int32_t i = 1; i <= chosen.list.GetCount(); ++i)
        files->emplace_back(chosen.list.GetAt(i));
    chosen.list.RemoveAll(/*keep=*/true);   // handed over
    return result;
}

bool SelectDocumentInFolder(const std::string& folder, const std::string& types, const std::string& title,
    int32_t options, ChosenDocuments* files)
{
    return RunOpenDocumentDialog(folder, /*keepFolderAsGiven=*/false, types, title, options, files);
}

bool SelectDocumentWithKey(int32_t key, const std::string& types, const std::string& title, int32_t options,
    ChosenDocuments* files)
{
    // A false result leaves the remembered folder as it was, and also covers a null files, so
    // files can be used freely below.
    if (!SelectDocumentInFolder(RememberedDocumentFolder(key), types, title, options, files))
        return false;
    auto& folders = RememberedFolders();
    auto entry = std::find_if(folders.begin(), folders.end(), [key](const auto& e) { return e.key == key; });
    if (entry == folders.end()) {
        folders.push_back({key, std::string()});
        // push_back may move the vector's storage and invalidate entry, so it is taken again from
        // the end.
        entry = folders.end() - 1;
    }
    // The dialog appends to files, so the front is the first document chosen only if the caller
    // passed an empty vector.
    if (!files->empty())
        entry->folder = fs::path(NativePathOf(*files->front())).parent_path().string();
    return true;
}

std::string RememberedDocumentFolder(int32_t key)
{
    for (const auto& entry : RememberedFolders())
        if (entry.key == key)
            return entry.folder;
    // An unknown key gives empty text, which the dialog turns into the current directory.
    return {};
}

void ForgetDocumentFolders()
{
    RememberedFolders().clear();
}
