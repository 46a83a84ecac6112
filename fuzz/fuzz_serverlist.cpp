// Fuzz target: the known-servers file "KQNCTCP.INI", which a user may edit
// by hand. The input is the file's bytes; every reader of its lines runs
// over them. Nothing may crash, and every line keeps its length limit.
#include "fuzz/FuzzSupport.h"

#include "net/ServerChoice.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = ServerListFile::ParseLines(bytes);
    if (lines.size() < 2)
        std::abort();
    for (const std::string& line : lines) {
        if (int32_t(line.size()) > kServerListLineLimit)
            std::abort();
    }
    ServerListFile file("");
    file.SetLines(lines);
    std::string server, computer;
    file.LastNetworkChoice(&server, &computer);
    std::string last = file.LastKnownLabel();
    for (const KnownServer& known : file.Known()) {
        if (known.label.empty() || file.AddressOf(known.label).empty() != known.address.empty())
            std::abort();
    }
    (void)last;
    return 0;
}
