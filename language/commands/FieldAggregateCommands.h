// The aggregates of a numeric field over a table's selection: its sum,
// average, minimum and maximum, computed by the server over the process's
// selection with the current record's value as the method left it (it may
// not be saved yet). A time field gives a time when the result is
// undefined. A field that names no table, or is not numeric, leaves the
// result untouched; an empty selection gives 0.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandSum = 1;
constexpr int16_t kCommandAverage = 2;
constexpr int16_t kCommandMax = 3;
constexpr int16_t kCommandMin = 4;
constexpr int16_t kCommandStandardDeviation = 26;
constexpr int16_t kCommandVariance = 27;
constexpr int16_t kCommandSumOfSquares = 28;

// A subtable's field that is not numeric, and a field of another kind than
// real, integer or longint for the dispersions.
constexpr int16_t kErrNotNumericSubfield = 3;
constexpr int16_t kErrNotNumericField = 2;
// A field argument that names no field of the structure.
constexpr int16_t kErrNoAggregateField = 28;

// The server requests, one per aggregate.
constexpr int16_t kReqFieldSum = 103;       // req_sum
constexpr int16_t kReqFieldAverage = 104;   // req_average
constexpr int16_t kReqFieldMin = 105;       // req_min
constexpr int16_t kReqFieldMax = 106;       // req_max

// field: commands 1 to 4, told apart by the command number. A field of a
// subtable ([Orders]Lines'Price) is aggregated over the current record's
// subrecords on the client instead (none gives 0).
void CmdFieldAggregate(CommandFrame* frame);
// field: 26 the standard deviation, 27 the sample variance, 28 the sum of
// squares, over the current record's subrecords for a subtable's field, or
// of what the last printing accumulated of a field (nothing: 0). Fewer
// than two values have no variance: 0.
void CmdFieldDispersion(CommandFrame* frame);
// The aggregate of command 1 to 4 over the table's selection into *value
// and the field's type into *type; false (value 0) for another command, a
// table or field out of range or a field that is not numeric.
bool ComputeFieldAggregate(int16_t command, int16_t table, int16_t field, double* value, uint8_t* type);

void RegisterFieldAggregateCommands();
