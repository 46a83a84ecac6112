/*
 * Puts the resource files of the extensions folder in front of the program's own, and reads two
 * other start-up inputs: the plug-in folder names and the server name in an XML file. Opening
 * lists the folder, opens what it found and keeps the reference numbers in sOpened, which closing
 * works through. The XML part keeps one parsed document in sDezudirAdarod; asking for the name
 * loads it on demand, and releasing it makes the next request parse again. Both are plain statics
 * without a lock.
 */
#include "app/shell/ProgramExtensions.h"

#include "framework/files/ClientFolder.h"
#include "framework/files/StructureResourceConversion.h"
#include "framework/files/VFolder.h"
#include "framework/core/VString.h"
#include "net/ClientFolders.h"
#include "net/ConnectionSequence.h"
#include "xml/VXmlPrefsFile.h"
#include "framework/core/VText.h"
#include "framework/files/VFile.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <vector>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtensionSuffix = ".kxr";
constexpr int32_t kPathSize = 4096;

std::vector<int16_t> sOpened;

// The name must be longer than the suffix, so a bare ".kxr" is refused while "A.KXR" matches once
// its last four characters are lowered.
bool IsExtensionName(const std::string& name)
{
    const std::string suffix = kExtensionSuffix;
    if (name.size() <= suffix.size())
        return false;
    std::string tail = name.substr(name.size() - suffix.size());
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == suffix;
}

// Empty when there is no such folder or its path cannot be had; the caller then opens nothing.
std::string ClientExtensionsFolder()
{
    std::unique_ptr<VFolder> folder(GetClientFolder(kClientFolderExtensions, /*create=*/false));
    char path[kPathSize];
    if (folder == nullptr || !folder->GetNativePath(path, sizeof path, kCharSetUTF8))
        return std::string();
    return path;
}

} // namespace

std::vector<std::string> ListProgramExtensionFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // increment() sets error afresh, so a failed type check leaves out that one entry, while a
    // failed step ends the loop with the names found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (IsExtensionName(name) && it->is_regular_file(error))
            names.push_back(name);
    }
    // The directory's own order is unspecified. The sort compares bytes, so "B.kxr" comes before
    // "a.kxr" and is searched first.
    std::sort(names.begin(), names.end());
    return names;
}

int32_t OpenProgramResourceFiles(const std::string& given)
{
    const std::string folder = given.empty() ? ClientExtensionsFolder() : given;
    if (folder.empty())
        return 0;
    const std::vector<std::string> names = ListProgramExtensionFiles(folder);
    int32_t opened = 0;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const int16_t refNum = TbOpenResFile((fs::path(folder) / *it).string().c_str());
        if (refNum == -1)
            continue;   // a damaged or unreadable file is left out
        TbSetResFileCallback(refNum, ConvertShellResourceFile);
        sOpened.push_back(refNum);
        ++opened;
    }
    return opened;
}

void CloseProgramResourceFiles()
{
    // Last opened is closed first; clearing the list makes a second call harmless.
    for (auto it = sOpened.rbegin(); it != sOpened.rend(); ++it)
        TbCloseResFile(*it);
    sOpened.clear();
}

void LoadPluginFolderNames()
{
    for (int16_t item = 1; item <= 2; ++item) {
        // Zeroed, so an item that is not filled in reads as length 0 and is skipped.
        unsigned char name[256] = {};
        TbGetIndString(name, kPluginFolderNamesList, item);
        if (name[0] != 0)
            (void)SetPluginFolderName(/*mac=*/item == 1,   // no folder name: the built-in one stays
                std::string(reinterpret_cast<const char*>(name + 1), name[0]).c_str());
    }
}

namespace {

constexpr size_t kSelectNameMax = 255;

// The loaded connection file (its file object lives as long as it).
struct LoadedDezudirAdarod {
    // Declared before prefs, which was built on its raw pointer: members are destroyed in reverse
    // order, so the document goes first.
    std::unique_ptr<VFile> file;
    std::unique_ptr<VXmlPrefsFile> prefs;
};
LoadedDezudirAdarod sDezudirAdarod;

} // namespace

int16_t LoadDezudirAdarodFile()
{
    if (sDezudirAdarod.prefs != nullptr)
        return 0;
    // A file object can remain from before the document alone was released.
    sDezudirAdarod.file.reset();
    char folder[4096];
    GetClientFolderPath(kClientFolderExtensions, folder, sizeof folder, /*create=*/false);
    if (folder[0] == 0)
        return kDezudirAdarodMissing;
    const std::string path = std::string(folder) + kDezudirAdarodFileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return kDezudirAdarodMissing;
    auto file = std::make_unique<VFile>(path.c_str(), kCharSetUTF8);
    auto prefs = std::make_unique<VXmlPrefsFile>(file.get(), nullptr);
    if (file == nullptr || prefs == nullptr)
        return kDezudirAdarodNoObject;
    if (!prefs->Load())
        return kDezudirAdarodMissing;
    // Stored only after a successful parse, so a failed load keeps nothing and the next call tries
    // again.
    sDezudirAdarod.prefs = std::move(prefs);
    sDezudirAdarod.file = std::move(file);
    return 0;
}

int16_t GetDezudirAdarodSelectName(std::string* name)
{
    // Cleared first, so every failure leaves an empty name.
    name->clear();
    const int16_t loaded = LoadDezudirAdarodFile();
    if (loaded != 0)
        return loaded;
    VText found;
    if (!sDezudirAdarod.prefs->GetValueAsText(kDezudirAdarodSelectNameKey, found))
        return -1;
    // UTF-8 takes at most 4 bytes a character, plus the closing zero: 10 characters get 41 bytes.
    std::vector<char> text(size_t(found.GetLength()) * 4 + 1);
    found.ToCString(text.data(), int32_t(text.size()), kCharSetUTF8);
    *name = text.data();
    if (name->size() > kSelectNameMax) {
        // Cut on a character's first byte, never inside one.
        size_t cut = kSelectNameMax;
        // Continuation bytes look like 10xxxxxx. With a two-byte character at 254 and 255, cut
        // steps from 255 to 254 and the whole character is dropped.
        while (cut > 0 && (uint8_t((*name)[cut]) & 0xC0) == 0x80)
            --cut;
        name->resize(cut);
    }
    return 0;
}

void ReleaseDezudirAdarodXml()
{
    sDezudirAdarod.prefs.reset();
}

void CloseDezudirAdarodFile()
{
    ReleaseDezudirAdarodXml();
    sDezudirAdarod.file.reset();
}
