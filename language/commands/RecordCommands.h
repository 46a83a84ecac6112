// The record commands the client carries out so far: a new record made the
// table's current one.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandIsFieldModified = 32;
constexpr int16_t kCommandPrepareNewRecord = 68;

// [table]: a new record, not yet saved, becomes the table's current
// record; without a table argument the method's default table. Neither:
// language error 5.
void CmdPrepareNewRecord(CommandFrame* frame);

void RegisterRecordCommands();
