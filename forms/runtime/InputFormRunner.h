// Runs an input form: the table's current record (a new one for an added
// record) shown in its input form in a window of its own, the process's
// events handed to the form until the entry ends, then the record saved
// on the server (accepted) or dropped (cancelled), and the window closed.
// The record-entry commands reach it through the composition root. One
// thread: the fiber of the process that runs the command.
#pragma once

#include "platform/toolbox/TbWindows.h"

#include <cstdint>
#include <map>
#include <string>

// Errors of RunRecordInput.
constexpr int16_t kErrEntryNoTable = -10530;     // no such table, or no database open
constexpr int16_t kErrEntryNoRecord = -10531;    // no current record to modify
constexpr int16_t kErrEntryNoForm = -10532;      // the table has no such form, or it cannot be loaded
constexpr int16_t kErrEntryNoWindow = -10533;    // the window cannot be made
constexpr int16_t kErrEntryNotSaved = -10534;    // a save failed (the input stays open)

struct InputFormRequest {
    int16_t table = 0;
    // Position in the table's form list (0: the first form, the table's
    // input form).
    int16_t form = 0;
    // A new record is made and entered (else the current record).
    bool newRecord = false;
    // A position of the table's selection: its record is loaded for the
    // entry, with its lock (-1: the current record, as it is loaded).
    int32_t position = -1;
    // False shows the record read-only.
    bool modifiable = true;
    // With newRecord: the table's current record is the new one the caller
    // made (its values set), entered as it is.
    bool preparedNewRecord = false;
    // The window shows the form's scroll bars where the form is larger
    // than the window.
    bool scrollBars = true;
    // The window shows the navigator strip at its left (an entry without
    // the application's own buttons: the user environment's).
    bool navigator = false;
    // The window shows the strip when the form has no button of its own
    // that accepts or cancels the entry (a record modified from a list).
    bool navigatorWithoutButtons = false;
};

// Runs the entry to its end; *accepted tells whether it was accepted and
// the record saved. 0 or one of the errors above; a save that fails (the
// user is told why) keeps the input open with what was typed. The buttons of the
// record loop (bNext, bPrevious, bFirst, bLast) save the record and go on
// with another record of the selection in the same form; bDelete deletes
// the record from the server and ends the entry. A record another user
// holds is shown read-only after the in-use alert.
int16_t RunRecordInput(const InputFormRequest& request, bool* accepted);
// Shows the form (a position in the table's form list; 0 the first) as a
// dialog: entry runs as in an input form, over the table's current record
// as it is, until it is accepted or cancelled; nothing is saved and the
// record loop's buttons only end it. *accepted unless it was cancelled. 0
// or one of the errors above. A form without a button of its own that
// accepts or cancels shows the dialog's navigator strip, whose two buttons
// do it.
int16_t RunDialogForm(int16_t table, int16_t form, bool* accepted);
// What a query by example's form was given: the example typed into each
// field of the table (by field number), and the boolean fields whose
// buttons were set (1 left on true, 2 on false).
struct ExampleEntries {
    std::map<int16_t, std::string> texts;
    std::map<int16_t, uint8_t> booleans;
};
// Shows the table's input form empty for a query by example (the caller's
// option handed to its context), with the query's navigator strip, in the
// process's current window (the last it opened, brought back into sight
// when it was put away) or, without one, in a window of its own, until
// it is accepted or cancelled; the examples *entries holds are shown as
// it opens, what was typed comes back in *entries, and nothing is saved. The table's current record is what it was before.
// *accepted unless it was cancelled. 0 or one of the errors above.
int16_t RunExampleForm(int16_t table, uint8_t option, ExampleEntries* entries, bool* accepted);
// Tells the user that an entry of the table shows no form: the table has
// none, or the one chosen cannot be loaded.
void TellFormNotShown(int16_t table);

// The state of one record input as its loop runs.
class saisierec;
struct InputRunState {
    saisierec* context = nullptr;
    // The last save (or load) succeeded: the loop may go on.
    bool saved = false;
    // The process was in a transaction when the input started (one it
    // did not start is its owner's to end).
    bool transactionAtStart = false;
    // The record shown (kNewRecord for a new one).
    int32_t record = -1;
    int16_t table = 0;
    // The input may modify its records (each loaded with its lock).
    bool modifiable = true;
    // Why the last save failed (0, or kErrEntryNotSaved); a save the
    // form's methods rejected leaves it 0 and the context rejected.
    int16_t error = 0;
};
// Saves the record the input shows, as the input's accept asks: a record
// that may not be modified, an existing one left unchanged, or one that is
// no longer the table's current record, is not saved (saved all the same).
// A new record saved becomes the table's whole selection, at position 0.
// The transaction the input started is validated with the record.
// state.saved false when the save failed (state.error: an error, or a new
// record that stays new) or the form's methods rejected it: the input then
// goes on.
void SaveInputRecord(InputRunState& state);
// The record loop of an input that runs (its Next, Previous, First and
// Last): the record at the position of the table's selection is loaded for
// the input as its first was (with its lock when it may modify it; a
// record another user holds read-only, after the in-use alert), and the
// input goes on with it. False (state.saved false) when the record does
// not load (the input then ends).
bool LoadInputRecord(InputRunState& state, int32_t position);
// The open entry shows the table's current record, loaded for it, from its
// start (the form's load events run again); modificationAllowed as the
// record was loaded.
void ReloadNestedEntry(saisierec& entry, bool modificationAllowed);
// Loads the record at the selection's position for an input: with its
// lock when it may be modified, else without. A record another user holds
// is current read-only (*readOnly), after the in-use alert. False when it
// does not load.
bool LoadPositionForEntry(int16_t table, int32_t position, bool modifiable, bool* readOnly);
// Validates the transaction the input started (under the structure's
// option; none ran at its start); one that ran before it is left to its
// owner.
void CommitTransactionIfStarted(const InputRunState& state);
// The window of the process's current form (its innermost input context);
// null when it shows none.
WindowPtr GetProcessFormWindow();
// The context's window becomes the process's front window (nothing when it
// is there already, or the context has none).
class VFormContext;
void BringFormWindowToFront(const VFormContext& context);

// The input context of the running process's innermost entry, for the
// commands that end it (null when the process runs none; the entries of
// other processes are theirs).
class saisierec;
saisierec* CurrentInputContext();
// Makes the context the running process's current input context for the
// scope's length (an input form, a list form, an entry opened from another
// one, which puts the one before back at its end). Processes take turns,
// so their contexts start and end in any order.
class CurrentInputContextScope {
public:
    explicit CurrentInputContextScope(saisierec* entry);
    ~CurrentInputContextScope();
    CurrentInputContextScope(const CurrentInputContextScope&) = delete;
    CurrentInputContextScope& operator=(const CurrentInputContextScope&) = delete;

private:
    saisierec* fEntry;
};
// The current input context of the process, null when it shows none.
saisierec* CurrentInputContextOf(int16_t process);
// The running input context of the calling process that shows the window
// (the innermost when several do); null when none.
saisierec* InputContextOfWindow(WindowPtr window);
// Clears in the 32-byte table set every table of the other set.
void RemoveTablesFromSet(uint8_t target[32], const uint8_t tables[32]);
// The form context a command acts on: the method's own when it runs in
// one, else the input form's entry running now (null when none).
class VFormContext;
VFormContext* GetEntryContextForCommand(VFormContext* context);
// How long the loops that run a form wait for an event (ticks): a timer of
// 1 to 4 ticks exactly, else 5.
class VFormContext;
int32_t GetEventWaitTicks(const VFormContext& form);
struct TbEventRecord;
// The loops' wait for the form's next event, at most sleep ticks: without a
// timer the sleep only paces the idle steps, and an idle form's process
// sleeps until something happens (ProcessWaitIdleEvent).
bool WaitForFormEvent(const VFormContext& form, TbEventRecord* event, int32_t sleep);
// Whether the record the entry shows was changed: a field typed into or
// set, the table's record marked changed, a related record of its page's
// subforms changed, or, while the process is in a transaction, whatever the
// transaction holds (its subforms' rows). False without a record.
bool RecordHasChanges(const saisierec& entry);
// Whether an entry of one of the table's records runs (an input form of
// the table, an entry opened beneath it included; a list of the table is
// none).
bool IsTableInEntry(int16_t table);

// Whether the structure asks for transactions during entry (its automatic
// transactions option, bit 0x0080 of the directory's flags word): the
// records of a subform's rows then change inside a transaction of the
// process, which the input form around them validates once its record is
// accepted and saved, and cancels when it ends otherwise.
bool EntryUsesTransactions();
// Before a record of a subform's rows changes: starts the process's
// transaction when the structure asks for one and none runs. False when
// the server refused to start it (the change goes on outside one).
bool StartEntryTransaction();
// The end of an entry or of a list typed into: a transaction it started
// (under the structure's option; none ran at its start) is validated with
// keep, else cancelled; one that ran before it is left to its owner.
void EndEntryTransaction(bool transactionAtStart, bool keep);

// Runs an entry already shown in its window (started, drawn) as the
// current one until it ends, its window taking the process's events; the
// entry that ran before is current again afterwards.
class VFormWindow;
void RunEntryInWindow(saisierec& entry, VFormWindow& window);
