/*
 * Connects the database client layer to the language runtime, the open structure and the memory
 * shortage handling, and sets the search wildcard from a resource string.
 */
#include "app/kqclient/DatabaseClientWiring.h"

#include "db/DatabaseClientHooks.h"
#include "db/RelatedLookup.h"
#include "db/StructureSync.h"
#include "framework/core/MemoryShortageHooks.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/RuntimeServiceHooks.h"
#include "language/commands/DatabaseClientAnswers.h"
#include "language/runtime/LanguageVocabulary.h"
#include "platform/toolbox/TbResources.h"

namespace {
OpenStructureQueryLines sQueryLines;
} // namespace

void RegisterDatabaseClientHooks()
{
    SetDatabaseClientDelegate(LanguageDatabaseClient());
    SetQueryLineStructure(sQueryLines);
    SetRuntimeServiceHooks(LanguageRuntimeServiceHooks());
    SetMemoryShortageHooks(PseudoResourceShortageHooks());
    // The wildcard of searches: the first character of the language
    // settings' item 3.
    unsigned char wildcard[256];
    // Fills a Pascal string: byte 0 is the length and byte 1 the first character. An empty item
    // leaves the wildcard as it was.
    TbGetIndString(wildcard, kLanguageSettingsList, kLanguageSettingsWildcardItem);
    if (wildcard[0] != 0)
        SetSearchWildcardChar(wildcard[1]);
}

// Takes the hooks back in reverse order of registration; the search wildcard stays as set.
void UnregisterDatabaseClientHooks()
{
    SetMemoryShortageHooks({});
    SetRuntimeServiceHooks({});
    ResetQueryLineStructure();
    ResetDatabaseClientDelegate();
}
