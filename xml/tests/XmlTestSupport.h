// Helpers of the XML tests: a temporary folder, whole-file reads and
// writes, and texts in and out of the framework's strings.
#pragma once

#include "framework/core/VText.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace xmltest {

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/kqxmlXXXXXX";
        fPath = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(fPath, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return fPath + "/" + name; }
    const std::string& Path() const { return fPath; }
    // The names of the folder's entries, sorted.
    std::string Listing() const
    {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(fPath))
            names += entry.path().filename().string() + ";";
        return names;
    }

private:
    std::string fPath;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline VText Text(const std::string& ascii)
{
    VText text;
    text.FromAnsiCString(ascii.c_str());
    return text;
}

// The text's characters, each cut to 8 bits (the tests use ASCII).
inline std::string Ascii(const VString& text)
{
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i)
        out += char(text.GetUniChar(i));
    return out;
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace xmltest
