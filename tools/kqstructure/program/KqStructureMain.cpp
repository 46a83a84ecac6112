// kqstructure: builds the structure resources the client reads (the
// structure directory, table names, table and subtable definitions and
// form lists) from a readable text description, into the server's
// structure file (a pseudo resource file, "Structure" in the folder that
// kqserver serves), and the users and groups of the same description into
// the users file beside it ("Structure.users", owner-only, password hashes
// only), with the methods (tokenized with the program's vocabulary) and the
// tables' access groups.
#include "server/ServedUsers.h"
#include "tools/kqstructure/StructureText.h"
#include "tools/kqstructure/StructureTextForms.h"
#include "tools/kqstructure/StructureTextMethods.h"
#include "tools/kqstructure/program/StructureMethodCode.h"
#include "tools/kqstructure/UsersText.h"
#include "tools/kqstructure/SampleRecords.h"

#include "tools/kqstructure/StructureTextMenus.h"
#include "structure/StructureWriter.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/files/PseudoResManager.h"
#include "platform/native/NativeFileSecurity.h"
#include "platform/native/NativeProcess.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The help constants are passed as arguments and not joined into the format, so a percent sign in
// them prints as it stands. The five %s must stay in the order of the arguments; the last one, the
// menu text, follows its own heading.
void PrintHelp()
{
    std::printf(
        "usage: kqstructure [--other-order] [--resources FILE] [--image DIR NAME]\n"
        "                   [--records FILE] DESCRIPTION STRUCTURE-FILE\n"
        "       kqstructure --hash-password < PASSWORD-LINE\n"
        "\n"
        "Builds the structure resources from the text DESCRIPTION into the pseudo\n"
        "resource file STRUCTURE-FILE (created when missing; its former structure\n"
        "resources are replaced, its other resources kept). Nothing is written when\n"
        "the description has a fault or does not fit the structure's formats.\n"
        "The users and groups go into \"Structure.users\" in STRUCTURE-FILE's folder\n"
        "(replaced; readable by its owner only).\n"
        "\n"
        "  --hash-password read one line (a password of 1 to 15 characters) from\n"
        "                  the standard input and print its salted hash for a\n"
        "                  \"user ... password HASH\" statement\n"
        "  --other-order   write numbers in the byte order other than this machine's\n"
        "                  (for a kqserver run with --other-order; not with methods)\n"
        "  --image DIR NAME also write the structure's image (for \"kqserver --files\n"
        "                  DIR\"), naming the database NAME\n"
        "  --resources FILE the program's resource file, whose vocabulary the\n"
        "                  methods are tokenized with (default: ResKQ.RSR beside\n"
        "                  kqstructure)\n"
        "  --records FILE  the records the structure is served with: FILE's records\n"
        "                  go into \"Records.sqlite\" in STRUCTURE-FILE's folder, made\n"
        "                  anew (FILE: \"table NAME FIELD...\" lines, then one record\n"
        "                  a line, its values in the fields' order, \"#\" a comment)\n"
        "  --help          this text\n"
        "\n%s\n%s\n%s\n%s\nThe application's menu bars:\n%s",
        kStructureTextHelp, kFormTextHelp, kUsersTextHelp, kStructureMethodsHelp, kMenuTextHelp);
}

} // namespace

// Works in three stages: read the arguments, parse the whole description, then write. The parsers
// all run before the first write, so a mistake one of them finds leaves the files untouched.
// Returns 2 for a wrong command line, 1 for input or output that fails, and 0 when all is written.
int main(int argc, char** argv)
{
    // What it makes holds the whole application, its users' password
    // hashes and its records: the owner's alone, as kqserver's own files
    // (SQLite's journal files copy the records' mode).
    (void)NativeCreateOwnerOnly();
    bool otherOrder = false;
    std::string imageFolder;
    std::string imageName;
    std::string recordsFile;
    // The default vocabulary lies beside the program. With an empty program folder no slash is
    // added, so the name is then looked up in the current folder.
    std::string resourceFile = NativeProgramFolder();
    if (!resourceFile.empty() && resourceFile.back() != '/')
        resourceFile += '/';
    resourceFile += "ResKQ.RSR";
    std::string paths[2];
    int count = 0;
    // Arguments are handled from left to right, and --help and --hash-password end the program as
    // soon as they are met. What stands before them is still checked, so an unknown option ahead
    // of --help is refused.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            PrintHelp();
            return 0;
        }
        if (arg == "--hash-password") {
            std::string password;
            std::getline(std::cin, password);
            // getline takes off the line feed only; a line ended by CR LF would otherwise carry
            // the CR into the hash, and the password typed later would not match.
            if (!password.empty() && password.back() == '\r')
                password.pop_back();
            PasswordHash hash;
            // The length is counted in bytes, after the CR is gone. A failure of MakePasswordHash
            // itself is reported with the same message as a wrong length.
            if (password.empty() || password.size() > 15 || !MakePasswordHash(password, &hash)) {
                std::fprintf(stderr, "kqstructure: a password has 1 to 15 characters\n");
                return 1;
            }
            std::printf("%s\n", PasswordHashText(hash).c_str());
            return 0;
        }
        if (arg == "--other-order") {
            // The conditions on i make sure an option's values exist before ++i steps over them.
            // "--image DIR" without a name fails its test and falls through to the unknown option
            // message.
            otherOrder = true;
        } else if (arg == "--image" && i + 2 < argc) {
            imageFolder = argv[++i];
            imageName = argv[++i];
        } else if (arg == "--records" && i + 1 < argc) {
            recordsFile = argv[++i];
        } else if (arg == "--resources" && i + 1 < argc) {
            resourceFile = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "kqstructure: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        } else if (count < 2) {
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
    // One copy of the text serves all the parsers. Each gets the whole of it, which lets the line
    // numbers in their messages count from the top of the same file.
    std::stringstream text;
    text << in.rdbuf();
    StructureDescription description;
    std::string error;
    if (ParseStructureText(text.str(), &description, &error) != 0) {
        std::fprintf(stderr, "kqstructure: %s: %s\n", paths[0].c_str(), error.c_str());
        return 1;
    }

    // The forms are parsed against the description, so this has to follow ParseStructureText.
    std::vector<StructureResource> forms;
    if (ParseFormsText(text.str(), description, &forms, &error, otherOrder) != 0) {
        std::fprintf(stderr, "kqstructure: %s: %s\n", paths[0].c_str(), error.c_str());
        return 1;
    }

    // Without menu bars the bar list is written empty, so that a rewritten
    // structure shows none of the bars it had.
    std::vector<MenuDescription> menus;
    // The menu bars' resources are built into the same vector as the forms', and
    // WriteFormResources later writes both in one call. The || keeps the building from running on
    // menus that failed to parse.
    if (ParseStructureMenuBars(text.str(), &menus, &error) != 0
        || BuildMenuBarResources(menus, &forms, &error) != 0) {
        std::fprintf(stderr, "kqstructure: %s: %s\n", paths[0].c_str(), error.c_str());
        return 1;
    }

    // The users are needed twice: WriteStructureMethods turns group names into numbers with them,
    // and WriteUsersFileAt stores them at the end.
    ServedUserTables users;
    if (ParseUsersText(text.str(), &users, &error) != 0) {
        std::fprintf(stderr, "kqstructure: %s: %s\n", paths[0].c_str(), error.c_str());
        return 1;
    }

    StructureMethodsDescription methods;
    if (ParseStructureMethods(text.str(), &methods, &error) != 0) {
        std::fprintf(stderr, "kqstructure: %s: %s\n", paths[0].c_str(), error.c_str());
        return 1;
    }

    // The memory manager is set up before the resource manager and deleted after it is disposed
    // of. No return may be added between here and the delete, or both would be left standing.
    gMemoryMgr = new VMemoryMgr_Mac();
    CreatePseudoResManager();
    // From here each step runs only if err is still 0, so the first failure keeps its code and
    // message. The order matters: WriteStructureMethods reads back the structure directory and
    // looks for a menu bar list, so the structure and the form resources must be in the file by
    // then.
    int16_t err = WriteStructureFile(paths[1].c_str(), description, otherOrder, &error);
    if (err == 0)
        err = WriteFormResources(paths[1].c_str(), forms, &error);
    if (err == 0)
        err = WriteStructureDefaults(paths[1].c_str(), &error);
    if (err == 0)
        err = WriteStructureMethods(paths[1].c_str(), resourceFile.c_str(), description, methods, users,
            otherOrder, &error);
    if (err == 0 && !imageFolder.empty())
        err = WriteStructureImage(imageFolder, imageName, &error);
    if (err == 0) {
        // Keeps the path up to and including the last slash: "db/Structure" gives "db/", and a
        // bare "Structure" gives an empty folder, which means the current one.
        std::string folder = paths[1];
        size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
        err = WriteUsersFileAt(folder + kUsersFileName, users, &error);
    }
    DisposePseudoResManager();
    size_t records = 0;
    if (err == 0 && !recordsFile.empty()) {
        // The records start anew with the structure they belong to.
        std::string folder = paths[1];
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
        // The empty suffix stands for the database itself, the other two for SQLite's write-ahead
        // log and its shared memory file. A log left behind could be taken for part of the new
        // database.
        for (const char* suffix : {"", "-wal", "-shm"})
            std::remove((folder + "Records.sqlite" + suffix).c_str());
        std::ifstream recordsIn(recordsFile);
        std::stringstream recordsText;
        recordsText << recordsIn.rdbuf();
        // Tests the input stream, not recordsText: copying an empty file sets the fail bit on
        // recordsText only, so an empty records file still goes on to LoadRecordsText.
        if (!recordsIn) {
            error = "cannot read " + recordsFile;
            err = -1;
        } else if (LoadRecordsText(recordsText.str(), paths[1], &records, &error) != 0) {
            error = recordsFile + ": " + error;
            err = -1;
        }
    }
    delete gMemoryMgr;
    gMemoryMgr = nullptr;
    // Reported only after the managers are gone, so that success and failure share one clean-up.
    if (err != 0) {
        std::fprintf(stderr, "kqstructure: %s (error %d)\n", error.c_str(), int(err));
        return 1;
    }
    if (records > 0)
        std::printf("kqstructure: %zu records stored with the structure\n", records);
    std::printf("kqstructure: %zu tables and %zu methods written to %s\n", description.tables.size(),
        methods.methods.size(), paths[1].c_str());
    return 0;
}
