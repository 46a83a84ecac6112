/*
 * Holds the method table as one handle of fixed-size entries packed back to back, and keeps the
 * handle, MethodTableCount and the name index in step. Storing a table replaces all three, and
 * lookups go from a name through the index routine to an entry number and then to the bytes. The
 * structure delegate at the end answers counts from the command-name resource and the open
 * structure.
 */
#include "language/runtime/ProgramMethodTable.h"

#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/MethodNameTables.h"

#include "structure/OpenStructure.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>

void StoreMethodTable(const uint8_t* entries, int32_t count)
{
    if (MethodTable != nullptr)
        TbDisposeHandle(MethodTable);
    MethodTable = TbNewHandle(count * kMethodEntrySize);
    // A failed allocation leaves a count of 0, so the count never promises entries without a
    // handle.
    MethodTableCount = MethodTable != nullptr ? int16_t(count) : int16_t(0);
    if (MethodTable != nullptr && count > 0)
        std::memcpy(*MethodTable, entries, size_t(count) * kMethodEntrySize);
    // Comes last, once the handle, the count and the copied names are in place.
    RebuildMethodNameIndex(true);
}

void ReleaseMethodTable()
{
    RebuildMethodNameIndex(false);
    if (MethodTable != nullptr)
        TbDisposeHandle(MethodTable);
    MethodTable = nullptr;
    MethodTableCount = 0;
}

bool FindMethodTableEntry(const unsigned char* name, unsigned char* storedName)
{
    const int16_t entry = LookupMethodNumber(MethodTable, MethodTableCount, name, /*compiledOnly=*/true);
    // Entry numbers start at 1, so 0 or less means not found; entry 3 begins at 2 *
    // kMethodEntrySize.
    if (entry <= 0 || entry > MethodTableCount || MethodTable == nullptr || *MethodTable == nullptr)
        return false;
    const auto* stored = reinterpret_cast<const unsigned char*>(*MethodTable) + (entry - 1) * kMethodEntrySize;
    // The length is cut to end before kMethodEntryIdOffset, so storedName never needs more than
    // kMethodEntryIdOffset bytes.
    const uint8_t length = stored[0] < kMethodEntryIdOffset ? stored[0] : uint8_t(kMethodEntryIdOffset - 1);
    std::memcpy(storedName + 1, stored + 1, length);
    storedName[0] = length;
    return true;
}

uint8_t* MethodTableEntries(int32_t* count)
{
    *count = 0;
    if (MethodTable == nullptr || *MethodTable == nullptr || MethodTableCount <= 0
        || TbGetHandleSize(MethodTable) < int32_t(MethodTableCount) * kMethodEntrySize)
        return nullptr;
    *count = MethodTableCount;
    // Points into the handle's own block, so it is good only until the block moves or the table is
    // replaced.
    return reinterpret_cast<uint8_t*>(*MethodTable);
}

CodeStructureDelegate& ProgramStructureCode()
{
    // The open structure's commands, tables and method code.
    struct ProgramStructure final : OpenStructureCode {
        int16_t CommandCount() override
        {
            // A STR# resource starts with a 16-bit count of its strings; a list too short to hold
            // it counts as no commands.
            Handle list = TbGetResource(FourCC("STR#"), LanguageNamesListID);
            if (list == nullptr || *list == nullptr || TbGetHandleSize(list) < 2)
                return 0;
            int16_t count = 0;
            std::memcpy(&count, *list, 2);
            return count > 0 ? count : int16_t(0);
        }
        int16_t TableCount() override
        {
            return OpenStructure() != nullptr ? OpenStructure()->CountTables() : int16_t(0);
        }
    };
    static ProgramStructure structure;
    return structure;
}
