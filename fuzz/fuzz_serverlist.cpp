// Fuzz target: the known-servers file "KQNCTCP.INI", which a user may edit
// by hand. The input is the file's bytes; every reader of its lines runs
// over them. Nothing may crash, and every line keeps its length limit.
#include "fuzz/FuzzSupport.h"

#include "transport/ServerChoice.h"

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
    // Labels may repeat and addresses may be empty in a hand-edited file;
    // an address is always one word of a line.
    for (const KnownServer& known : file.Known()) {
        std::string address = file.AddressOf(known.label);
        if (known.label.empty() || address.find(' ') != std::string::npos
            || known.address.find(' ') != std::string::npos || address.size() > size_t(kServerListLineLimit))
            std::abort();
    }
    (void)last;
    return 0;
}
