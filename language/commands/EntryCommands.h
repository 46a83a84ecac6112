// The record-entry and selection-display commands: a record of a table
// added or modified through the table's input form, the accept of the
// entry that runs, and the table's selection shown in its list form. The form
// runtime sits beside the command library, not below it: the commands
// reach it through EntryFormDelegate, which the composition root fills.
// One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandAddRecord = 56;
constexpr int16_t kCommandModifyRecord = 57;
constexpr int16_t kCommandAcceptEntry = 270;
constexpr int16_t kCommandCancelEntry = 269;
constexpr int16_t kCommandDisplaySelection = 60;
constexpr int16_t kCommandModifySelection = 71;
constexpr int16_t kCommandSetInputForm = 54;
constexpr int16_t kCommandSetOutputForm = 55;
constexpr int16_t kCommandShowFormAsDialog = 40;
constexpr int16_t kCommandPresentSelection = 59;
constexpr int16_t kCommandPresentSelectionEnterable = 204;
// Present selection's errors: a bad mode or too many arguments.
constexpr int16_t kErrPresentSelectionArguments = 48;
// A selection shown or printed while the process prints.
constexpr int16_t kErrListWhilePrinting = 253;

struct TableState;
class FormRef;
// Whether the current user belongs to the access group the structure
// records for the table's form (the process's choice, else the table's
// first); a form without a group is everyone's.
bool MayUseTableForm(const TableState& state, const FormRef& form);

// What the entry commands ask of the form runtime.
class EntryFormDelegate {
public:
    virtual ~EntryFormDelegate() = default;
    // Runs the table's input form on a new record or on the current one
    // until the entry ends; *accepted when it was accepted and saved.
    // scrollBars: the window shows the form's scroll bars where the form
    // is larger than it. 0, or an error of the form runtime (no form, no
    // current record...).
    virtual int16_t RunInputForm(int16_t table, bool newRecord, bool scrollBars, bool* accepted) = 0;
    // Ends the entry that runs, accepted (with its checks) or cancelled;
    // false when no entry runs.
    virtual bool EndEntry(bool accept) = 0;
    // Shows the table's selection in its list form until the user closes
    // it; its records may be modified when modifiable; a selection of one
    // record opens in the input form unless alwaysList; with
    // enterableInList (and modifiable) its rows are typed into where they
    // show. *accepted false when it ended cancelled. 0, or an error of the
    // form runtime.
    virtual int16_t RunListForm(int16_t table, bool modifiable, bool alwaysList, bool enterableInList,
        bool* accepted) = 0;
    // The position of the form of that name in the table's form list; 0
    // when it has none.
    virtual int16_t FormPosition(int16_t table, const unsigned char* name) = 0;
    // Runs the form (a position in the table's form list) as a dialog over
    // the current record, which is not saved; *accepted unless cancelled.
    // 0, or an error of the form runtime.
    virtual int16_t RunDialogForm(int16_t table, int16_t form, bool* accepted) = 0;
    // Ends the typing in a list's row of the entry or list that runs (the
    // current subform's, or the list form's), with validate keeping the
    // cell's text; false when the cell refused it. True when no row is
    // typed into.
    virtual bool EndListRowEditing(bool /*validate*/) { return true; }
};
// A program without forms: no entry runs, nothing is entered.
class NullEntryFormDelegate final : public EntryFormDelegate {
public:
    int16_t RunInputForm(int16_t, bool, bool, bool* accepted) override
    {
        *accepted = false;
        return kNoEntryForms;
    }
    bool EndEntry(bool) override { return false; }
    int16_t RunListForm(int16_t, bool, bool, bool, bool* accepted) override
    {
        *accepted = false;
        return kNoEntryForms;
    }
    int16_t FormPosition(int16_t, const unsigned char*) override { return 0; }
    int16_t RunDialogForm(int16_t, int16_t, bool* accepted) override
    {
        *accepted = false;
        return kNoEntryForms;
    }
    static constexpr int16_t kNoEntryForms = -10539;
};
// The delegate must outlive its use; ResetEntryFormDelegate returns to the
// null one.
void SetEntryFormDelegate(EntryFormDelegate& delegate);
void ResetEntryFormDelegate();
// The delegate set (the null one until one is).
EntryFormDelegate& CurrentEntryFormDelegate();

// [table{;*}]: a new record of the table (else the method's default table)
// entered in its input form, whose window shows the form's scroll bars
// where it cuts the form off ("*": none); OK 1 when it was accepted and
// saved, else 0. No table: language error 5.
void CmdEnterNewRecord(CommandFrame* frame);
// [table{;*}]: the table's current record modified in its input form; OK
// as for Add record (0 without a current record).
void CmdEditCurrentRecord(CommandFrame* frame);
// Accepts the entry that runs, as the OK button does.
void CmdAcceptForm(CommandFrame* frame);
// Cancels the entry that runs, as the Cancel button does.
void CmdCancelEntry(CommandFrame* frame);
// 60, 71: [table{;*{;>}}]: the selection shown in the table's list form
// (else the method's default table), display only (60) or its records
// modifiable from the list (71); "*" shows a list even for one record. OK
// 1 unless the list was closed cancelled. No table: language error 5.
void CmdShowSelectionInListForm(CommandFrame* frame);

// The form runtime's entry and list, through the delegate: 0 or its error.
int16_t RunRecordInputForm(int16_t table, bool newRecord, bool scrollBars, bool* accepted);
int16_t DisplaySelectionInListForm(int16_t table, bool modifiable, bool alwaysList, bool* accepted);

// 59, 204: [table]{; mode {; option {; marker {; marker}}}}: the table's
// selection in its list form, always as a list, modifiable for 204. The
// mode is 0, 1 or 2 (2 when left out), else error 48, as for more than
// five arguments. Without a table argument the method's table, else table
// 1 when a marker is given, else error 5. OK 1 unless the list was closed
// cancelled.
void CmdPresentSelection(CommandFrame* frame);

// {table;} form: the form the table's entries (54) or lists (55) use from
// now on in the process; an unknown form changes nothing.
void CmdSetEntryForm(CommandFrame* frame);
// {table;} form: the form shown as a dialog until it is accepted (OK 1)
// or cancelled (OK 0); the record is not saved. An unknown form gives OK
// 0. Not while the process already shows a dialog form (error 79).
void CmdShowFormAsDialog(CommandFrame* frame);
constexpr int16_t kErrDialogFormRunning = 79;

void RegisterEntryCommands();
