// The tables' selections emptied when the main process starts.
#include "forms/runtime/SelectionReset.h"

#include "process/LanguageProcess.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "language/runtime/WindowTitles.h"
#include "protocol/VStructure.h"

#include <memory>

void ResetSelectionsAtProcessStart()
{
    // The main window is named after the first table.
    if (taskuser* context = CurrentLanguageContext())
        context->titleIndex = 1;
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr)
        return;
    if (WindowTitleSwitch() && structure->IsValidTable(1)) {
        unsigned char name[32] = {};
        structure->TableName(1, name);
        // Whether it changed is of no interest here.
        (void)SetProcessWindowTitle(nullptr, name);
    }
    for (const auto& state : CurrentDatabaseProcess().tables)
        // A record loaded keeps its number: it is unloaded by its own road.
        if (state != nullptr && state->loaded == 0)
            state->recordNumber = kNoRecord;
    // Every table at once; a refusal reads the server's selections back.
    TruncateSelection(0, 0);
}
