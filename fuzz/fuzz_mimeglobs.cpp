// Fuzz target: the shared MIME database's lists as the document icons read
// them. The input's first byte chooses the list (even: globs2, odd:
// generic-icons); the rest is its text, and a file name is matched against
// what was read. Every glob kept has a type with a slash and a pattern;
// every icon name offered is a plain file name.
#include "platform/native/NativeDocumentIcon.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    if ((data[0] & 1) == 0) {
        const std::vector<NativeMimeGlob> globs = NativeParseMimeGlobs(text, length);
        for (const NativeMimeGlob& glob : globs)
            if (glob.type.find('/') == std::string::npos || glob.pattern.empty())
                std::abort();
        const std::string type = NativeMimeTypeOfName(globs, "report.txt");
        for (const std::string& name : NativeIconNamesOfType(type.empty() ? "text/plain" : type, {}))
            if (name.empty() || name.find('/') != std::string::npos)
                std::abort();
    } else {
        const auto icons = NativeParseGenericIcons(text, length);
        for (const auto& [type, icon] : icons) {
            for (const std::string& name : NativeIconNamesOfType(type, icons))
                if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
                    std::abort();
        }
    }
    return 0;
}
