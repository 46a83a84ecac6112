// The names the language finds by: the tokenizer's tables, fields, project
// methods and plug-in commands, the code descriptors' project methods and
// the modules' project method table, and the number formats of the
// structure.
#include "app/kqclient/NameTablesWiring.h"

#include "language/runtime/StructureDefinitions.h"

#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/ProgramMethodTable.h"
#include "language/runtime/Tokenizer.h"

#include "db/session/DatabaseOpening.h"

#include "plugins/ProgramStructureNames.h"

#include "structure/CodeDescriptors.h"
#include "structure/Modules.h"

#include "framework/core/NumberFormats.h"

namespace {

// The code descriptors and the modules name project methods through the
// method table, whose entries are laid out as their list's; a table's
// display name stays its name in the structure; the module manager is the
// open database's; the database methods are the ids the opening read from
// 'DBPR' 0. There is no form registry yet, and the separator is a blank.
class OpenDatabaseCodeNames final : public NullCodeDescDelegate {
public:
    uint8_t* ProjectMethodTable(int32_t* count) override { return MethodTableEntries(count); }
    const int16_t* DatabaseMethods() override { return OpenDatabaseMethodTable(); }
    ModuleMgr* ModuleManager() override { return OpenDatabaseModules(); }
};
OpenDatabaseCodeNames sCodeNames;

} // namespace

void RegisterStructureNames()
{
    SetTokenizerDelegate(ProgramStructureNames());

    static_assert(kProjectMethodEntrySize == kMethodEntrySize && kProjectMethodCodeId == kMethodEntryIdOffset);
    SetCodeDescDelegate(sCodeNames);

    // Named number formats are the structure's, a format that refers to a
    // string list takes the structure's item, and the Boolean words come
    // from the command-name list in use.
    static StructureNumberFormats formats;
    SetNumberFormatSource(formats);
}

void UnregisterStructureNames()
{
    ResetNumberFormatSource();
    ResetCodeDescDelegate();
    ResetTokenizerDelegate();
}

