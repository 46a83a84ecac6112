// The database client layer's delegate over the language and the process
// layer: its error reports, language error word and OK variable go through
// the language runtime's error reporting and variables, the access checks
// ask the logged-in user's membership of the security manager's current
// token, the structure's refresh is the layer's own synchronisation, the
// server progress exchange runs the request channel's, the busy counts are
// the shell's process counts and arrays sort with the language's array sort.
// Query lines are converted against the open structure's tables. The
// structure's synchronisation takes the processes' structure lock and holds
// the scheduler while it refits the table states; the foundation's server
// messages reach that synchronisation and the language's method indexes,
// and a memory shortage purges the pseudo resources.
#pragma once

#include "db/DatabaseClientHooks.h"
#include "db/StructureSync.h"
#include "framework/core/MemoryShortageHooks.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/RuntimeServiceHooks.h"

DatabaseClientDelegate& LanguageDatabaseClient();
class OpenStructureQueryLines final : public QueryLineStructure {
public:
    void SyncStructure() override;
    int16_t TableCount() override;
    int16_t FieldCount(int16_t table) override;
};
RuntimeServiceHooks LanguageRuntimeServiceHooks();
MemoryShortageHooks PseudoResourceShortageHooks();
