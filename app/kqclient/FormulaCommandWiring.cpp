#include "app/kqclient/FormulaCommandWiring.h"

#include "user/FormulaEditor.h"
#include "user/FormulaFiles.h"

#include "language/commands/DataSessionCommands.h"
#include "language/commands/FormulaEditCommand.h"

#include "platform/toolbox/OwnedHandle.h"

namespace {

// The formula editor on the text, for the table or the process's default
// one; its formula files are query formulas.
class UserFormulaTextEditor final : public FormulaTextEditor {
public:
    bool EditFormulaText(int16_t table, std::string* text) override
    {
        OwnedHandle code;
        return RunFormulaEditor(table != 0 ? table : ProcessDefaultTable(), text, kQueryFormulaFileType, &code);
    }
};

UserFormulaTextEditor sFormulaEditor;

} // namespace

void RegisterFormulaCommandWiring()
{
    SetFormulaTextEditor(sFormulaEditor);
}

void UnregisterFormulaCommandWiring()
{
    ResetFormulaTextEditor();
}
