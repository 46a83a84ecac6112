// The commands that set where the process's queries put what they find,
// how many records they keep and whether they lock them (db/QuerySettings.h
// keeps the settings and tells the server). A query into a variable writes
// the number it found into the variable the destination command named
// (AssignQueryDestinationVariable, which the program gives the database
// client layer). One thread; the requests yield.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandSetQueryLimit = 395;
constexpr int16_t kCommandSetQueryDestination = 396;
constexpr int16_t kCommandSetQueryAndLock = 661;

// 395: limit. 0 or less: no limit.
void CmdSetSearchLimit(CommandFrame* frame);
// 396: kind {; name or variable}. Kinds: 0 the selection, 1 a set, 2 a
// named selection (each by the name, or the text of the variable), 3 a
// variable (which receives the number found). A name given by value makes
// kind 3 the selection's; an empty name makes any other kind the
// selection's.
void CmdSetSearchDestination(CommandFrame* frame);
// 661: {lock}. A number (a Real rounded) or a Boolean; none: 0. Not 0: the
// records a query finds are locked for the process.
void CmdSetSearchLock(CommandFrame* frame);

// Writes the number into the running process's destination variable;
// nothing when it has none.
void AssignQueryDestinationVariable(int32_t value);

void RegisterSearchSettingCommands();
