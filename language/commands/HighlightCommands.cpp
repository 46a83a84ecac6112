#include "language/commands/HighlightCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/FormContextCommands.h"
#include "language/commands/TableQueryCommands.h"

#include "language/runtime/LanguageErrors.h"

#include "db/UserSets.h"

#include <algorithm>
#include <cstring>

namespace {

// The set name of argument n cut to 80 characters; false when n is beyond
// the count or the star argument.
bool SetNameArgument(const CommandFrame* frame, int16_t n, unsigned char* name)
{
    if (n > frame->argumentCount || IsArgOmitted(frame, n))
        return false;
    GetArgPString(frame, n, name);
    name[0] = std::min<uint8_t>(name[0], uint8_t(kMaxSetNameLength));
    return true;
}

} // namespace

void CmdHighlightSetRecords(CommandFrame* frame)
{
    int16_t table = 0;
    int16_t next = 1;
    if (frame->argumentCount == 0) {
        table = CurrentListFormTable(frame);
    } else if (const int16_t given = TableReferenceArgument(frame, 1); given != 0) {
        table = given;
        next = 2;
    }
    unsigned char name[256];
    std::memcpy(name, kUserSetName, size_t(kUserSetName[0]) + 1);
    // No name argument: the user set.
    (void)SetNameArgument(frame, next, name);
    // A star in the name's place or after the name: the list showing the
    // table does not scroll to the highlighted records.
    const bool reveal = !IsArgOmitted(frame, next) && !IsArgOmitted(frame, next + 1);
    const int16_t err = HighlightSetRecords(name, table, reveal);
    if (err == kErrSetOtherTable) {
        RaiseCommandError(kErrHighlightOtherTable);
        SetOKStatus(0);
        return;
    }
    if (err == kErrSetMissing) {
        RaiseCommandError(kErrHighlightNoSet);
        SetOKStatus(0);
        return;
    }
    SetOKStatus(err == 0 ? 1 : 0);
}

void CmdHighlightToSet(CommandFrame* frame)
{
    int16_t table = 0;
    unsigned char name[256] = {};
    if (frame->argumentCount == 1) {
        table = CurrentListFormTable(frame);
        // An empty name is refused below.
        (void)SetNameArgument(frame, 1, name);
    } else if (frame->argumentCount >= 2) {
        table = TableReferenceArgument(frame, 1);
        // An empty name is refused below.
        (void)SetNameArgument(frame, 2, name);
    }
    // A set needs a name: nothing is copied without one.
    SetOKStatus(table != 0 && name[0] != 0 && CopyHighlightToSet(table, name) ? 1 : 0);
}

void RegisterHighlightCommands()
{
    RegisterCommand(kCommandHighlightSetRecords, CmdHighlightSetRecords);
    RegisterCommand(kCommandHighlightToSet, CmdHighlightToSet);
}
