// kq_rescomp -o <output.RSR> <source.r>...: compiles resource sources into
// one resource file.
#include "tools/rescomp/ResourceCompiler.h"
#include "tools/rescomp/ResourceSource.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// Parses all sources into one list before writing, so a mistake in any of them leaves the output
// file alone. Returns 2 when no output is given, 1 when reading, parsing or writing fails, and 0
// on success.
int main(int argc, char** argv)
{
    std::string output;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc)
            output = argv[++i];
        else
            inputs.push_back(arg);
    }
    if (output.empty()) {
        std::fprintf(stderr, "usage: kq_rescomp -o <output> <source>...\n");
        return 2;
    }
    std::vector<SourceResource> resources;
    for (const std::string& input : inputs) {
        // Binary mode hands the bytes over unchanged; a carriage return before a line end counts
        // as white space to the lexer.
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read\n", input.c_str());
            return 1;
        }
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::string error;
        // Sharing one list lets WriteResourceFile find a type and id defined twice across
        // different sources.
        if (!ParseResourceSource(text, input, resources, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    std::string error;
    if (!WriteResourceFile(output, resources, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
