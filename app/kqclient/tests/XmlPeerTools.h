// What the XML command tests share to compare kqclient's documents with
// xmllint's and xsltproc's: a UTF-16 copy of a UTF-8 document, a shell
// command's output, a document's canonical form and a file's bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace kqtest {

// The text as UTF-16 little-endian with a byte-order mark, its declaration
// naming UTF-16 (two- and three-byte UTF-8 sequences only).
inline std::string AsUtf16(std::string utf8)
{
    const size_t at = utf8.find("UTF-8");
    utf8.replace(at, 5, "UTF-16");
    std::string out = "\xff\xfe";
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        uint32_t c = b;
        size_t n = 1;
        if (b >= 0xE0) {
            c = ((b & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            n = 3;
        } else if (b >= 0xC0) {
            c = ((b & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            n = 2;
        }
        out += char(c & 0xFF);
        out += char(c >> 8);
        i += n;
    }
    return out;
}

inline std::string RunShell(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "<not run>";
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    (void)pclose(pipe);   // the output tells
    return out;
}

// xmllint's canonical form of the document, or its complaint.
inline std::string Canonical(const std::string& path)
{
    return RunShell("xmllint --c14n '" + path + "' 2>&1");
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace kqtest
