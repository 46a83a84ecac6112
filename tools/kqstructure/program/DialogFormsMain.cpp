// Build-time tool: turns the program's own forms, written as dialog layouts
// (see ParseDialogFormsText), into a resource source for the program's
// resource file: per form its description 'FOKQ', named like the form, and
// its font list 'FON#' of the same id. A layout with a mistake is refused
// with the file and line, and nothing is written.
//
//   kq_dialogforms resources/dialogs.forms out.r
#include "tools/kqstructure/StructureTextForms.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kHexBytesPerLine = 32;

void WriteHex(std::ostream& out, const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t at = 0; at < bytes.size(); at += kHexBytesPerLine) {
        out << "    hex \"";
        for (size_t i = at; i < bytes.size() && i < at + kHexBytesPerLine; ++i)
            out << kDigits[bytes[i] >> 4] << kDigits[bytes[i] & 0xF];
        out << "\"\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kq_dialogforms LAYOUTS OUTPUT.r\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<DialogFormResource> forms;
    std::string error;
    if (ParseDialogFormsText(text, &forms, &error) != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::ostringstream out;
    out << "# Generated from " << argv[1] << " by kq_dialogforms: do not edit.\n";
    for (const DialogFormResource& form : forms) {
        out << "resource 'FOKQ' " << form.id << " \"" << form.name << "\"\n";
        WriteHex(out, form.description);
        out << "end\n";
        if (!form.fonts.empty()) {
            out << "resource 'FON#' " << form.id << "\n";
            WriteHex(out, form.fonts);
            out << "end\n";
        }
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
