// "Cache.xml", the list of a server file cache's archives: an XML
// preference file in the namespace of server resource caches whose root
// element "CacheFiles" holds one "File" element per archive (see
// VXmlCSCacheNode). Element i describes archive i in each of the four
// columns. The file belongs to the caller, who frees it after this object,
// except for one opened by OpenClientServerCache, which the object owns.
#pragma once

#include "xml/VXmlPrefsFile.h"

#include <memory>
#include <string>
#include <vector>

class VFile;

constexpr const char* kClientServerCacheNamespace =
    "http://namespace/reserved/2004/server/resources/cache";
constexpr const char* kClientServerCacheFileName = "Cache.xml";

class VClientServerCache : public VXmlPrefsFile {
public:
    explicit VClientServerCache(VFile* file);

    // Appends the four values of every "File" element, in document order.
    void ReadEntries(std::vector<std::string>& archiveNames, std::vector<std::string>& names,
        std::vector<std::string>& types, std::vector<std::string>& contents);
    // Replaces the document by one "File" element per archive name, with
    // the values at the same index (missing ones empty).
    void WriteEntries(const std::vector<std::string>& archiveNames,
        const std::vector<std::string>& names, const std::vector<std::string>& types,
        const std::vector<std::string>& contents);

private:
    friend std::unique_ptr<VClientServerCache> OpenClientServerCacheAt(const char* folderPath);
    std::unique_ptr<VFile> fOwnedFile;
};

// "Cache.xml" in a client folder, loaded (the object owns its file); null
// when the folder cannot be found or made, or the file cannot be read or
// does not parse.
std::unique_ptr<VClientServerCache> OpenClientServerCache(int16_t clientFolder);
// The same in a folder given by its path (ending with "/").
std::unique_ptr<VClientServerCache> OpenClientServerCacheAt(const char* folderPath);
