#include "app/kqclient/UserEnvironmentWiring.h"

#include "user/OrderByEditor.h"
#include "user/QueryEditor.h"

#include "language/commands/QueryCommands.h"

#include "db/OrderBy.h"
#include "db/TableState.h"

namespace {

class UserQueryEditors final : public QueryEditorDelegate {
public:
    bool RunQueryEditor(int16_t table, bool withinSelection) override
    {
        // The editor shows the lines of the table's last accepted query.
        QueryMemory& memory = SessionQueryMemory(table);
        if (memory.count > 0)
            memory.count = int16_t(-memory.count);
        CurrentDatabaseProcess().queryInSelection = withinSelection;
        bool inSelection = false;
        const bool ran = ::RunQueryEditor(table, &memory, &inSelection);
        CurrentDatabaseProcess().queryInSelection = false;
        return ran;
    }
    // No formula editor or index query window is built yet: nothing runs.
    bool RunFormulaEditor(int16_t, bool) override { return false; }
    bool RunIndexQueryWindow(int16_t) override { return false; }
};

class UserOrderBy final : public OrderByDelegate {
public:
    bool RunOrderByDialog(int16_t table) override { return RunOrderByEditor(table); }
};

UserQueryEditors sQueryEditors;
UserOrderBy sOrderBy;

} // namespace

void RegisterUserEnvironmentWiring()
{
    SetQueryEditorDelegate(sQueryEditors);
    SetOrderByDelegate(sOrderBy);
}

void UnregisterUserEnvironmentWiring()
{
    ResetOrderByDelegate();
    ResetQueryEditorDelegate();
}
