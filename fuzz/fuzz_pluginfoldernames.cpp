// Fuzz target: the names of the client's plug-in subfolders, taken from
// the program's string list 10135 (outside bytes: an extension resource
// file may bring the list). A name taken is one folder name (not empty,
// at most 33 bytes, no '/' or zero byte, not "." or ".."); a name refused
// leaves the one in use.
#include "fuzz/FuzzSupport.h"

#include "net/ClientFolders.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 300)
        return 0;
    FuzzInitFramework();
    const bool mac = (data[0] & 1) != 0;
    const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string before = PluginFolderName(mac);
    const bool taken = SetPluginFolderName(mac, name.c_str());
    const std::string now = PluginFolderName(mac);
    const std::string given = name.substr(0, name.find('\0'));   // the name as a C string reads it
    if (taken != (now == given) && !(taken && given == before))
        std::abort();
    if (!taken && now != before)
        std::abort();
    if (now.empty() || now.size() > 33 || now == "." || now == ".." || now.find('/') != std::string::npos)
        std::abort();
    // Back to the built-in names for the next input.
    if (!SetPluginFolderName(/*mac=*/true, "MacKQX") || !SetPluginFolderName(/*mac=*/false, "WinKQX"))
        std::abort();
    return 0;
}
