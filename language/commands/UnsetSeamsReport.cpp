// The unset-seams report: read from the hook registry, written to the file
// the environment names.
#include "language/commands/UnsetSeamsReport.h"

#include "language/commands/CommandHandlers.h"
#include "language/runtime/LanguageVocabulary.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::binary_search(names.begin(), names.end(), name);
}

void WriteLines(std::FILE* file, const char* kind, const std::vector<std::string>& all,
    const std::vector<std::string>& unset)
{
    for (const std::string& name : all)
        std::fprintf(file, "%s %s %s\n", kind, name.c_str(), Contains(unset, name) ? "unset" : "set");
}

// Every slot of the tables that count as set, each set or unset (a table
// with nothing set is named whole by its own line).
void WriteSlotLines(std::FILE* file)
{
    const std::vector<std::string> unsetTables = UnsetHookTables();
    const std::vector<std::string> unset = UnsetHookSlotsOfSetTables();
    for (const std::string& slot : RegisteredHookSlots()) {
        if (!Contains(unsetTables, slot.substr(0, slot.find('.'))))
            std::fprintf(file, "slot %s %s\n", slot.c_str(), Contains(unset, slot) ? "unset" : "set");
    }
}

// Every command the language names (its name list in use) and whether a
// handler is registered for it; numbers without a name are not commands.
void WriteCommandLines(std::FILE* file)
{
    for (int16_t command = 1; command <= kMaxCommandNumber; ++command) {
        unsigned char name[256] = {0};
        TbGetIndString(name, LanguageNamesListID, command);
        if (name[0] != 0)
            std::fprintf(file, "command %d %s\n", command, CommandHandlerFor(command) != nullptr ? "set" : "unset");
    }
}

} // namespace

void WriteUnsetSeamsReportIfAsked()
{
    const char* path = std::getenv("KQ_REPORT_UNSET");
    if (path == nullptr || *path == '\0')
        return;
    const std::string target = path;
    const std::string partial = target + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr)
        return;
    WriteLines(file, "table", RegisteredHookTables(), UnsetHookTables());
    WriteSlotLines(file);
    WriteLines(file, "delegate", RegisteredDelegateSlots(), UnsetDelegateSlots());
    WriteCommandLines(file);
    const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (written && closed)
        std::rename(partial.c_str(), target.c_str());
    else
        std::remove(partial.c_str());
}
