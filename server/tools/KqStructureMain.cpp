// kqstructure: builds the structure resources the client reads (the
// structure directory, table names, table and subtable definitions and
// form lists) from a readable text description, into the server's
// structure file (a pseudo resource file, "Structure" in the folder that
// kqserver serves).
#include "server/StructureText.h"

#include "structure/StructureWriter.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/files/PseudoResManager.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void PrintHelp()
{
    // The last %s is filled from kStructureTextHelp. Since the whole text is a printf format, a
    // literal percent sign added here must be doubled.
    std::printf(
        "usage: kqstructure [--other-order] DESCRIPTION STRUCTURE-FILE\n"
        "\n"
        "Builds the structure resources from the text DESCRIPTION into the pseudo\n"
        "resource file STRUCTURE-FILE (created when missing; its former structure\n"
        "resources are replaced, its other resources kept). Nothing is written when\n"
        "the description has a fault or does not fit the structure's formats.\n"
        "\n"
        "  --other-order   write numbers in the byte order other than this machine's\n"
        "                  (for a kqserver run with --other-order)\n"
        "  --help          this text\n"
        "\n%s",
        kStructureTextHelp);
}

} // namespace

// Answers 0 on success and for --help, 2 for a wrong command line, and 1 when reading, parsing or
// writing fails. Arguments are judged from left to right, so a bad option before --help still ends
// with 2.
int main(int argc, char** argv)
{
    bool otherOrder = false;
    std::string paths[2];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            PrintHelp();
            return 0;
        }
        if (arg == "--other-order") {
            otherOrder = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // A lone "-" lands here as well, so it cannot stand for standard input.
            std::fprintf(stderr, "kqstructure: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        } else if (count < 2) {
            // The count < 2 test keeps the index inside paths; a third path is refused below.
            paths[count++] = arg;
        } else {
            std::fprintf(stderr, "kqstructure: too many arguments (see --help)\n");
            return 2;
        }
    }
    if (count != 2) {
        std::fprintf(stderr, "kqstructure: expected DESCRIPTION and STRUCTURE-FILE (see --help)\n");
        return 2;
    }
    std::ifstream in(paths[0]);
    if (!in) {
        std::fprintf(stderr, "kqstructure: cannot read %s\n", paths[0].c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    StructureDescription description;
    std::string error;
    // Parsing comes before the managers exist and before the structure file is touched, so a
    // faulty description returns with nothing to undo.
    if (ParseStructureText(text.str(), &description, &error) != 0) {
        std::fprintf(stderr, "kqstructure: %s: %s\n", paths[0].c_str(), error.c_str());
        return 1;
    }

    // The memory manager is set up first and deleted last, so it is there for the resource
    // manager's whole life.
    gMemoryMgr = new VMemoryMgr_Mac();
    CreatePseudoResManager();
    int16_t err = WriteStructureFile(paths[1].c_str(), description, otherOrder, &error);
    DisposePseudoResManager();
    delete gMemoryMgr;
    gMemoryMgr = nullptr;
    // The result is looked at only after both managers are gone, so success and failure share one
    // teardown.
    if (err != 0) {
        std::fprintf(stderr, "kqstructure: %s (error %d)\n", error.c_str(), int(err));
        return 1;
    }
    std::printf("kqstructure: %zu tables written to %s\n", description.tables.size(), paths[1].c_str());
    return 0;
}
