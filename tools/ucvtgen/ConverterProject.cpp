#include "tools/ucvtgen/ConverterProject.h"

#include "framework/core/IntlTables.h"
#include "framework/core/VText.h"
#include "framework/files/ConversionTableProject.h"
#include "framework/files/VFile.h"
#include "framework/intl/DCMapEntry.h"
#include "framework/intl/UnicodeProjectHooks.h"
#include "platform/native/NativeCodePages.h"
#include "xml/UnicodeProjectFile.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

constexpr uint32_t kTextFileType = FourCC("TEXT");
// The project's name keeps its ".xml" whatever its type.
constexpr int32_t kKeepNameExtension = 1;

// The first dialect of the dialect table whose script is the script, or -1.
int32_t RowOfScript(const ConversionTableProject& tool, int32_t script)
{
    for (int32_t row = 0; row < tool.CountRows(); ++row) {
        if (tool.EntryAt(row)->ScriptIndex() == script)
            return row;
    }
    return -1;
}

std::string ScriptText(int32_t script)
{
    return std::to_string(script) + " (" + ScriptInfoAt(script)->name + ")";
}

// Reduces the text to ASCII for the caller's diagnostics, with '?' for other characters. VString
// positions start at 1.
std::string TextOf(const VString& text)
{
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i) {
        const UniChar c = text.GetUniChar(i);
        out += c < 0x80 ? char(c) : '?';
    }
    return out;
}

} // namespace

bool WriteConverterProject(const std::string& projectPath, std::string& error)
{
    ConversionTableProject tool;
    for (int32_t script = 0; script < kScriptCount; ++script) {
        const VScriptInfo* info = ScriptInfoAt(script);
        if (info->windowsCodePage == 0 && info->macCodePage == 0)
            continue;   // a script no language uses
        // A script without a Mac code page keeps its Mac text in the Windows one.
        const int32_t macCodePage = info->macCodePage != 0 ? info->macCodePage : info->windowsCodePage;
        if (NativeCodePageConverterOrStandIn(macCodePage) == nullptr
            || NativeCodePageConverterOrStandIn(info->windowsCodePage) == nullptr) {
            error = "no converter for the code pages of script " + ScriptText(script);
            return false;
        }
        // One dialect represents the whole script, so a single row per script gets ticked.
        const int32_t row = RowOfScript(tool, script);
        if (row < 0) {
            error = "no dialect of script " + ScriptText(script);
            return false;
        }
        DCMapEntry* entry = tool.EntryAt(row);
        entry->SetMacCodePage(macCodePage);
        entry->SetWinCodePage(info->windowsCodePage);
        entry->SetCheckReversible(false);
        entry->SetPatchEuro(false);
        tool.SetTicked(row, true);
    }

    // The error is ignored because a bare file name has an empty parent path, and a folder that
    // really could not be made shows up when the project is written.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(projectPath).parent_path(), ignored);
    RegisterXmlUnicodeProjectFile();
    VFile file(projectPath.c_str(), kCharSetUTF8, kTextFileType, 0, kKeepNameExtension);
    const int16_t result = tool.WriteProjectFile(file);
    // Unregistered before the result is looked at, so that the failure path undoes the
    // registration as well.
    UnregisterXmlUnicodeProjectFile();
    if (result != kUnicodeProjectNoErr) {
        error = "cannot write " + projectPath;
        return false;
    }
    return true;
}

bool LoadCodePageTables(const std::string& folder, std::string& error)
{
    std::error_code listError;
    std::filesystem::directory_iterator entries(folder, listError);
    if (listError) {
        error = "cannot read " + folder + ": " + listError.message();
        return false;
    }
    int32_t loaded = 0;
    for (const auto& entry : entries) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".txt")
            continue;
        const std::string stem = path.stem().string();
        // The file name is the code page number, so 1252.txt loads as 1252 and names with other
        // characters are passed over. At most six digits keeps std::stoi from overflowing.
        if (stem.empty() || stem.find_first_not_of("0123456789") != std::string::npos || stem.size() > 6)
            continue;
        if (!NativeCodePageLoadTable(std::stoi(stem), path.c_str())) {
            error = "cannot load the code page mapping " + path.string();
            return false;
        }
        ++loaded;
    }
    // A folder without a usable mapping counts as an error, so a wrong path is noticed here and
    // not later in the build.
    if (loaded == 0) {
        error = "no code page mapping in " + folder;
        return false;
    }
    return true;
}

bool BuildConverterProject(const std::string& projectPath, const std::string& folder,
    std::vector<int32_t>& written, std::string* diagnostics, std::string& error)
{
    written.clear();
    ConversionTableProject tool;
    RegisterXmlUnicodeProjectFile();
    VFile file(projectPath.c_str(), kCharSetUTF8, kTextFileType, 0, kKeepNameExtension);
    int32_t applied = 0;
    const int16_t result = tool.ReadProjectFile(file, &applied);
    UnregisterXmlUnicodeProjectFile();
    if (result != kUnicodeProjectNoErr) {
        error = "cannot read the project " + projectPath;
        return false;
    }
    // A file can be read without error and still set nothing; building from it would leave the
    // caller without the converters asked for.
    if (applied == 0) {
        error = "the project " + projectPath + " holds no setting";
        return false;
    }

    // The converter files carry a code page's own mapping, never a stand-in.
    for (int32_t row = 0; row < tool.CountRows(); ++row) {
        const DCMapEntry* entry = tool.EntryAt(row);
        if (!tool.IsTicked(row) || entry == nullptr)
            continue;
        // Both sides of the dialect are checked, and before the output folder is created, so a
        // refused project leaves no folder behind.
        for (int32_t codePage : {entry->MacCodePage(), entry->WinCodePage()}) {
            if (NativeCodePageIsStandIn(codePage)) {
                error = "code page " + std::to_string(codePage) + " of dialect "
                    + std::to_string(entry->DialectCode()) + " has no mapping loaded";
                return false;
            }
        }
    }

    std::error_code createError;
    std::filesystem::create_directories(folder, createError);
    if (createError) {
        error = "cannot create " + folder + ": " + createError.message();
        return false;
    }

    VText notes;
    // Notes are gathered only when the caller passed somewhere to put them.
    tool.BuildTicked(diagnostics != nullptr ? &notes : nullptr);
    if (diagnostics != nullptr)
        *diagnostics = TextOf(notes);
    // The list of written scripts is the evidence of success: the loop below compares it with the
    // ticked rows.
    tool.WriteConverterFiles(folder.c_str(), &written);

    // Every script the project names must have its file.
    for (int32_t row = 0; row < tool.CountRows(); ++row) {
        const DCMapEntry* entry = tool.EntryAt(row);
        if (!tool.IsTicked(row) || entry == nullptr)
            continue;
        const int32_t script = entry->ScriptIndex();
        // A negative script means the dialect has none. It is tested first, and again in the
        // message, so that ScriptText is not called with an index outside the table.
        if (script < 0 || std::find(written.begin(), written.end(), script) == written.end()) {
            error = "no converter file for dialect " + std::to_string(entry->DialectCode())
                + (script >= 0 ? " of script " + ScriptText(script) : std::string(" (no script)"));
            return false;
        }
    }
    return true;
}
