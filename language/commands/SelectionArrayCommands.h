// The commands that move a selection's values and record numbers into
// arrays and select records by the values of arrays: fields over the
// selection (or a stretch of it) into arrays, the record numbers of a
// selection or named selection, a set as a boolean array, the records
// whose indexed field holds one of an array's values, and the record that
// holds a key in a field's index.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandSelectionToArrays = 260;
constexpr int16_t kCommandArraysToSelection = 261;
constexpr int16_t kCommandSelectionRangeToArrays = 368;
constexpr int16_t kCommandDistinctValues = 339;
constexpr int16_t kCommandSelectByArray = 644;
constexpr int16_t kCommandSetToBooleanArray = 646;
constexpr int16_t kCommandSelectionToRecordNumbers = 647;
constexpr int16_t kCommandFindIndexKey = 653;

// Language errors of these commands.
constexpr int16_t kErrKeyTypeMismatch = 18;
constexpr int16_t kErrFieldThroughPath = 19;
constexpr int16_t kErrNoDistinctValues = 59;
// Runtime message of a failed conversion of a selection into numbers.
constexpr int16_t kMessageSelectionToNumbers = 87;

// {field; array}: command 260 over the whole selection, 368 over the
// positions argument 1 to argument 2 (from 1) with the pairs after them.
void CmdSelectionToArrays(CommandFrame* frame);
// array; field {; array; field ...}: element i of each array goes into
// its field of the record at position i of the table's selection (the
// method's table, else the first field's), records made past its end. A
// field through a subtable path or a subtable field: runtime error 2, and
// nothing is sent; arrays of different kinds or not arrays: the
// transfer's error. No pair: nothing.
void CmdArraysToSelection(CommandFrame* frame);
// field; array: the field's values over the selection, each once, in
// ascending order; OK 1 when they came.
void CmdDistinctValues(CommandFrame* frame);
// indexed field; array of the field's kind.
void CmdSelectByArray(CommandFrame* frame);
// boolean array; [set]: element n stands for record n.
void CmdSetToBooleanArray(CommandFrame* frame);
// [table;] long-integer array; [named selection].
void CmdSelectionToRecordNumbers(CommandFrame* frame);
// indexed field; variable or field: the number of the record holding the
// key, -1 when none; an alpha key is completed as stored.
void CmdFindIndexKey(CommandFrame* frame);

void RegisterSelectionArrayCommands();
