// The command that lets the user edit a formula held in a text variable:
// the formula editor belongs to the user environment, above the commands,
// and is reached through the FormulaTextEditor the composition root hands
// over. One thread; the editor waits for the user and yields.
#pragma once

#include <cstdint>
#include <string>

struct CommandFrame;

constexpr int16_t kCommandEditFormula = 806;

// What the command asks of the formula editor. The null editor answers as
// a program without one: every edit is refused.
class FormulaTextEditor {
public:
    virtual ~FormulaTextEditor() = default;
    // Lets the user edit the formula text (in and out) for the table (0:
    // the process's default table); true when the user accepted it, and the
    // text is then the accepted formula.
    virtual bool EditFormulaText(int16_t table, std::string* text) = 0;
};
class NullFormulaTextEditor final : public FormulaTextEditor {
public:
    bool EditFormulaText(int16_t, std::string*) override { return false; }
};
// The editor must outlive its use; Reset returns to the null one.
void SetFormulaTextEditor(FormulaTextEditor& editor);
void ResetFormulaTextEditor();
// The editor in place (the null one when none was set).
FormulaTextEditor& CurrentFormulaTextEditor();

// {table;} text variable: the variable's text goes to the formula editor;
// accepted, OK is 1 and the variable takes the edited text; refused, OK is
// 0 and the variable keeps its text.
void CmdEditFormula(CommandFrame* frame);

void RegisterFormulaEditCommand();
