// The subrecord commands: counting the subrecords of a subtable field,
// moving the field's current subrecord through its subselection, adding and
// deleting subrecords, running a statement or a condition on each subrecord
// of the subselection, sorting it, selecting every subrecord again, and
// entering a subrecord in a form of the subtable. The subrecords are the
// record buffers chained in the subtable field of the current record (or of
// the current subrecord one level up); the current subrecord and its change
// counters are the running process's (db/TableState.h). The first argument
// is always the subtable field; any other field or table raises language
// error 6 and nothing else happens. One thread.
#pragma once

#include <cstdint>
#include <vector>

struct CommandFrame;

constexpr int16_t kCommandCountSubrecords = 7;
constexpr int16_t kCommandNoCurrentSubrecord = 37;
constexpr int16_t kCommandFirstSubrecord = 61;
constexpr int16_t kCommandNextSubrecord = 62;
constexpr int16_t kCommandAddSubrecord = 72;
constexpr int16_t kCommandApplyToSubrecords = 73;
constexpr int16_t kCommandDeleteSubrecord = 96;
constexpr int16_t kCommandSortSubrecords = 107;
constexpr int16_t kCommandFilterSubrecords = 108;
constexpr int16_t kCommandAllSubrecords = 109;
constexpr int16_t kCommandPreviousSubrecord = 111;
constexpr int16_t kCommandHasNoSubrecords = 199;
constexpr int16_t kCommandLastSubrecord = 201;
constexpr int16_t kCommandAddSubrecordInForm = 202;
constexpr int16_t kCommandModifySubrecordInForm = 203;

// Language errors of the subrecord commands (6, not a subtable field, is
// the data commands' kErrNotASubtable).
constexpr int16_t kErrSortKeyOutsideSubtable = 22;
constexpr int16_t kErrFragmentFieldWithoutTable = 27;
// The runtime message of a subrecord that cannot be made.
constexpr int16_t kMessageNoMemoryForSubrecord = 64;

// 7: the number of subrecords of the field (its whole chain); 0 without a
// current record.
void CmdSubrecordCount(CommandFrame* frame);
// 37, 199: true when the field has no current subrecord.
void CmdNoCurrentSubrecord(CommandFrame* frame);
// 61, 62, 111, 201: the first, next, previous or last subrecord of the
// subselection becomes current (none past either end).
void CmdMoveSubrecord(CommandFrame* frame);
// 109: the subselection becomes every subrecord in stored order; the first
// is current.
void CmdSelectAllSubrecords(CommandFrame* frame);
// 72: a new empty subrecord at the end of the chain and the subselection,
// current.
void CmdAppendSubrecord(CommandFrame* frame);
// 96: the current subrecord leaves the chain and the subselection.
void CmdDeleteSubrecord(CommandFrame* frame);
// 73, 108: the rest of the line runs on each subrecord of the subselection,
// as a statement (73) or as a condition that keeps the subrecords for which
// it is true (108); the first subrecord of the subselection is current
// afterwards.
void CmdRunOnSubrecords(CommandFrame* frame);
// 107: field; key {; > or <} ...: a stable sort of the subselection.
void CmdSortSubrecords(CommandFrame* frame);
// 202, 203: field; form name {; *}: a new (202) or the current (203)
// subrecord entered in the subtable's form of that name; OK 1 when
// accepted. A cancelled entry, a missing form, or a field below a
// subrecord (entered only from a form of its own table here) leaves OK 0
// and the chain and the subrecord as they were; a cancelled addition
// leaves no current subrecord.
void CmdEnterSubrecord(CommandFrame* frame);

// Argument n as a field of a subtable ([Orders]Lines'Price): the field's
// values over every subrecord of its subtable field in the current record,
// in their order (a 64-bit integer or a value of another kind reads as 0),
// and the field's kind. False, nothing raised, for any other argument or
// when the subtable field cannot be reached.
bool SubfieldValues(const CommandFrame* frame, int16_t n, uint8_t* type, std::vector<double>* values);
// What the subrecord entry asks of the form runtime, which sits beside the
// command library: the composition root fills it.
class SubrecordFormDelegate {
public:
    virtual ~SubrecordFormDelegate() = default;
    // Enters a new subrecord (added at the end of the chain and the
    // subselection) or the current one of the table's subtable field (a
    // field of the table's own record) in the subtable's form of the name
    // (Pascal); a cancel leaves the record as it was. *accepted when the
    // entry was accepted; 0, or an error of the form runtime (no such form,
    // no current subrecord...).
    virtual int16_t EnterSubrecord(int16_t table, int16_t field, const unsigned char* formName, bool newSubrecord,
        bool* accepted) = 0;
};
// A program without forms: no subtable form is found, nothing is entered.
class NullSubrecordFormDelegate final : public SubrecordFormDelegate {
public:
    int16_t EnterSubrecord(int16_t, int16_t, const unsigned char*, bool, bool* accepted) override
    {
        *accepted = false;
        return kNoSubrecordForms;
    }
    static constexpr int16_t kNoSubrecordForms = -10538;
};
// The delegate must outlive its use; ResetSubrecordFormDelegate returns to
// the null one.
void SetSubrecordFormDelegate(SubrecordFormDelegate& delegate);
void ResetSubrecordFormDelegate();

void RegisterSubrecordCommands();
