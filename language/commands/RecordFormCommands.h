// Editing the current record in the table's input form: the form runs on
// the record in the process's entry (through the entry commands' form
// delegate, EntryCommands.h) until it is accepted or cancelled. A user not
// in the form's access group gets the access alert instead. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandEditRecordInForm = 105;

// {table}: nothing without a current record; OK is not touched.
void CmdEditRecordInForm(CommandFrame* frame);

void RegisterRecordFormCommands();
