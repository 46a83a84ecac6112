// The query commands: selecting a table's records by a formula evaluated on
// the client record by record (of the whole table or of the current
// selection), applying a formula to every record of the selection,
// selecting by criteria lines the server runs, and running the pending
// criteria. A query whose destination is the selection makes the first
// record of the new selection current.
//
// A formula reaches these commands unevaluated: the statement's code and
// the position of the formula's first token (the syntax's rest of the
// line), from which the formula's tokens are copied into a code block of
// their own up to the closing parenthesis of the call.
//
// The query and formula editors belong to the dialogs above this library:
// QueryEditorDelegate, whose null form shows no editor and selects nothing.
// One thread; the requests and the formula's evaluation yield.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandSelectByFormula = 48;
constexpr int16_t kCommandSelectByIndex = 64;
constexpr int16_t kCommandApplyFormula = 70;
constexpr int16_t kCommandSelectByFormulaInSelection = 207;
constexpr int16_t kCommandQueryCriteria = 277;
constexpr int16_t kCommandRunQuery = 292;
constexpr int16_t kCommandQueryCriteriaInSelection = 341;

// The most criteria lines pending on a table.
constexpr int16_t kMaxCriteriaLines = 1024;

// The editors a query without criteria or formula opens.
class QueryEditorDelegate {
public:
    virtual ~QueryEditorDelegate() = default;
    // Lets the user build the table's query (within the selection or over
    // the whole table) and runs it; false when nothing ran.
    virtual bool RunQueryEditor(int16_t table, bool withinSelection) = 0;
    // Lets the user write a formula and selects the records it holds for.
    virtual bool RunFormulaEditor(int16_t table, bool withinSelection) = 0;
    // Lets the user give values of the table's indexed fields and selects
    // the records that hold them.
    virtual bool RunIndexQueryWindow(int16_t table) = 0;
};
class NullQueryEditorDelegate final : public QueryEditorDelegate {
public:
    bool RunQueryEditor(int16_t, bool) override { return false; }
    bool RunFormulaEditor(int16_t, bool) override { return false; }
    bool RunIndexQueryWindow(int16_t) override { return false; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetQueryEditorDelegate(QueryEditorDelegate& delegate);
void ResetQueryEditorDelegate();

// --- formulas ---

// A new code block with the tokens of the formula that starts at position
// in code, up to (not including) a separator or closing parenthesis at
// depth 0 (a separator only when stopAtSeparator) or the end of the line;
// null when memory is short. An empty block for an empty formula. *end
// (when given) is where the next item starts after a separator; *separator
// tells whether one ended the formula.
Handle CopyFormulaTokens(Handle code, int16_t position, bool stopAtSeparator, int16_t* end, bool* separator);
// The formula arguments of a command whose syntax ends with the rest of the
// line: the optional table before them, the code and the position; false
// when the rest of the line is not among the arguments.
bool FormulaArguments(const CommandFrame* frame, int16_t* table, Handle* code, int16_t* position);
// Evaluates the formula against the table's current record, in the running
// method's frame; the language error it left (0: none). *result is true
// for a Boolean true result.
int16_t EvaluateFormulaOnRecord(Handle formula, int16_t table, bool* result);

// --- the commands ---

// 48, 207: {table;} formula: the records for which the formula is true
// (207: of the current selection) become the selection. 70: the formula
// runs on every record of the selection, which is saved when it changed.
void CmdSelectByFormula(CommandFrame* frame);
// 277, 341: {table;} {conjunction;} field; comparison; value {; *}.
void CmdSelectByCriteria(CommandFrame* frame);
// 292: {table} {; *}: runs the pending criteria, or the query editor.
void CmdRunQueryEditor(CommandFrame* frame);

// {field; =; value} or {field; +/-; low; high}, repeated: the records
// whose indexed fields hold the value, or a value from low to high (each
// item narrows the others); the first of them becomes current. Without
// arguments the index query window asks the user (the method's table).
void CmdSelectByIndex(CommandFrame* frame);

void RegisterQueryCommands();

// Runs the formula as a statement on every record of the table's selection,
// saving each record it changed (the apply formula command's work).
void ApplyFormula(Handle formula, int16_t table);
