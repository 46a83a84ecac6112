/*
 * Maps a cache list between four parallel columns of strings and XML records, one record per
 * index. Opening goes from a folder number to a native path, then to the file and a loaded object,
 * and gives null as soon as a step fails. ReadEntries needs a loaded document; WriteEntries
 * changes the document but does not call Save, which is left to the caller.
 */
#include "xml/VClientServerCache.h"

#include "xml/VXmlCSCacheNode.h"

#include "framework/core/VArrayListOf.h"
#include "framework/files/ClientFolder.h"
#include "framework/files/PathText.h"
#include "framework/files/VFile.h"
#include "framework/files/VFolder.h"

namespace {

constexpr const char* kListPath = "/CacheFiles";
constexpr const char* kRecordName = "File";
// These must match the field numbers of VXmlCSCacheNode.
constexpr int32_t kArchiveName = 1;
constexpr int32_t kName = 2;
constexpr int32_t kType = 3;
constexpr int32_t kContents = 4;

// Lets a column be shorter than the archive names: with three archives and two types, At(types, 2)
// is "".
std::string At(const std::vector<std::string>& column, size_t index)
{
    return index < column.size() ? column[index] : std::string();
}

} // namespace

VClientServerCache::VClientServerCache(VFile* file)
    : VXmlPrefsFile(file, kClientServerCacheNamespace)
{
}

void VClientServerCache::ReadEntries(std::vector<std::string>& archiveNames,
    std::vector<std::string>& names, std::vector<std::string>& types,
    std::vector<std::string>& contents)
{
    VArrayListPtrOf<VXmlComplexNode*> list;
    VXmlCSCacheNode prototype;
    // On failure the caller's columns stay as they were.
    if (!ReadNodeList(kListPath, kRecordName, prototype, list))
        return;
    for (int32_t i = 1; i <= list.GetCount(); ++i) {
        // Every record adds to all four columns, even with an empty field. Columns of equal length
        // at the start therefore stay aligned.
        const auto* node = static_cast<const VXmlCSCacheNode*>(list.GetAt(i));
        archiveNames.push_back(node->Field(kArchiveName));
        names.push_back(node->Field(kName));
        types.push_back(node->Field(kType));
        contents.push_back(node->Field(kContents));
    }
    list.RemoveAll(/*keep=*/false);
}

void VClientServerCache::WriteEntries(const std::vector<std::string>& archiveNames,
    const std::vector<std::string>& names, const std::vector<std::string>& types,
    const std::vector<std::string>& contents)
{
    // The old document goes first, so its entries do not remain beside the new ones.
    Clear();
    ParseText(nullptr);
    VArrayListPtrOf<VXmlComplexNode*> list;
    // The archive names alone set the number of elements; surplus values in the other columns are
    // not written.
    for (size_t i = 0; i < archiveNames.size(); ++i) {
        auto* node = new VXmlCSCacheNode();
        node->SetField(kArchiveName, archiveNames[i]);
        node->SetField(kName, At(names, i));
        node->SetField(kType, At(types, i));
        node->SetField(kContents, At(contents, i));
        list.AddTail(node);
    }
    WriteNodeList(kListPath, list);
    list.RemoveAll(/*keep=*/false);
}

std::unique_ptr<VClientServerCache> OpenClientServerCacheAt(const char* folderPath)
{
    if (folderPath == nullptr || *folderPath == 0)
        return nullptr;
    // The name is appended without a separator: "/c/" gives "/c/Cache.xml", but "/c" would give
    // "/cCache.xml".
    const std::string path = std::string(folderPath) + kClientServerCacheFileName;
    auto file = std::make_unique<VFile>(path.c_str(), kCharSetUTF8);
    auto cache = std::make_unique<VClientServerCache>(file.get());
    // The cache was built with the raw pointer. Moving the unique_ptr leaves the VFile where it
    // is, so that pointer stays valid.
    cache->fOwnedFile = std::move(file);
    if (!cache->fOwnedFile->Exists() || !cache->Load())
        return nullptr;
    return cache;
}

std::unique_ptr<VClientServerCache> OpenClientServerCache(int16_t clientFolder)
{
    // Asks for the folder to be made if needed, but "Cache.xml" is not created: without it the
    // result is still null.
    std::unique_ptr<VFolder> folder(GetClientFolder(clientFolder, /*create=*/true));
    if (folder == nullptr)
        return nullptr;
    VText folderPath;
    folder->GetFullPathText(folderPath);
    char path[4096];
    if (!NativePathOfUnits(PathUnitsOf(folderPath), path, sizeof path - 1))
        return nullptr;
    std::string withSlash(path);
    // Adds the slash that OpenClientServerCacheAt needs, and keeps a path that already ends in
    // one, such as "/".
    if (withSlash.empty() || withSlash.back() != '/')
        withSlash += '/';
    return OpenClientServerCacheAt(withSlash.c_str());
}
