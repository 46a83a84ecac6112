// Build-time tool: turns the command list "List syntax" (one line per command
// number: name, colon, parameter description, and a "// number" comment)
// into a resource source for the program's resource file: the command-name
// list (string list 8) and the syntax tables ('SYNT' 0, in their stored
// big-endian form). A line whose number comment disagrees with its place, a
// character outside printable ASCII or a name that the tokenizer could not
// read back is refused with the file and line, and nothing is written. A
// description writes the plus-minus operator as the method text does,
// "+/-".
//
//   kq_syntaxgen "resources/List syntax" out.r
#include "language/runtime/SyntaxTables.h"

#include "framework/core/VPtrStream.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kHexBytesPerLine = 32;

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A command name the tokenizer reads back as one word: letters, digits and
// spaces, starting with a letter.
bool IsReadableName(const std::string& name)
{
    if (name.empty())
        return true;
    if (!((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' '))
            return false;
    return true;
}

bool Fail(const std::string& where, const std::string& why)
{
    std::cerr << where << ": " << why << "\n";
    return false;
}

bool ReadNames(const std::string& path, const std::string& text, std::vector<std::string>& names)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        for (unsigned char c : line)
            if (c < 32 || c > 126)
                return Fail(where, "a character outside printable ASCII");
        std::string body = line;
        const size_t comment = line.find("//");
        if (comment != std::string::npos) {
            body = line.substr(0, comment);
            const std::string note = Trim(line.substr(comment + 2));
            if (std::atoi(note.c_str()) != number)
                return Fail(where, "the number comment says " + note + ", the line is command " + std::to_string(number));
        }
        const size_t colon = body.find(':');
        const std::string name = Trim(colon == std::string::npos ? body : body.substr(0, colon));
        if (!IsReadableName(name))
            return Fail(where, "the name \"" + name + "\" is not one word of letters, digits and spaces");
        if (name.size() > 80)
            return Fail(where, "the name is longer than a word the tokenizer keeps");
        names.push_back(name);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: kq_syntaxgen <List syntax> <output.r>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();

    std::vector<std::string> names;
    if (!ReadNames(argv[1], text, names))
        return 1;

    // The plus-minus sign (0xB1) is written "+/-" in the ASCII file; no
    // description letter is a plus, a slash or a minus.
    std::string described = text;
    for (size_t at = 0; (at = described.find("+/-", at)) != std::string::npos;)
        described.replace(at, 3, "\xB1");
    VPtrStream stream(described.data(), static_cast<uint32_t>(described.size()));
    if (stream.OpenReading() != 0) {
        std::cerr << argv[1] << ": cannot be opened as a stream\n";
        return 1;
    }
    OwnedHandle synt;
    VMakeSYNT builder(&stream);
    int16_t err = builder.Compile(&synt);
    (void)stream.CloseReading();   // a memory stream has nothing to flush
    if (err != 0) {
        std::cerr << argv[1] << ": the syntax tables could not be built (" << err << ")\n";
        return 1;
    }
    const int32_t size = TbGetHandleSize(synt.Get());
    uint8_t* bytes = reinterpret_cast<uint8_t*>(*synt.Get());
    if (SyntaxResourceToStored(bytes, size) != 0) {
        std::cerr << argv[1] << ": the syntax tables are inconsistent\n";
        return 1;
    }

    std::ostringstream out;
    out << "# Generated from resources/List syntax by kq_syntaxgen; edit that file.\n\n";
    out << "# The command names: item n names command n (empty for unused numbers).\n";
    out << "resource 'STR#' 8 \"Command names\"\n";
    for (const std::string& name : names)
        out << "    \"" << name << "\"\n";
    out << "end\n\n";
    out << "# The parameter descriptions of the commands, compiled.\n";
    out << "resource 'SYNT' 0 \"Command syntax\"\n";
    static const char kHex[] = "0123456789ABCDEF";
    for (int32_t i = 0; i < size; i += static_cast<int32_t>(kHexBytesPerLine)) {
        out << "    hex \"";
        for (int32_t k = i; k < size && k < i + static_cast<int32_t>(kHexBytesPerLine); ++k)
            out << kHex[bytes[k] >> 4] << kHex[bytes[k] & 15];
        out << "\"\n";
    }
    out << "end\n";

    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file) {
            std::cerr << temporary << ": cannot be written\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::cerr << argv[2] << ": cannot be replaced\n";
        return 1;
    }
    return 0;
}
