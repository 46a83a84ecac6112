// The tables' selections emptied when the main process starts.
#include "forms/runtime/SelectionReset.h"

#include "db/SelectionCache.h"
#include "db/TableState.h"

#include <memory>

void ResetSelectionsAtProcessStart()
{
    if (DatabaseStructure() == nullptr)
        return;
    for (const auto& state : CurrentDatabaseProcess().tables)
        // A record loaded keeps its number: it is unloaded by its own road.
        if (state != nullptr && state->loaded == 0)
            state->recordNumber = kNoRecord;
    // Every table at once; a refusal reads the server's selections back.
    TruncateSelection(0, 0);
}
