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
constexpr int16_t kCommandMin = 3;
constexpr int16_t kCommandMax = 4;

// The server requests, one per aggregate.
constexpr int16_t kReqFieldSum = 103;       // req_sum
constexpr int16_t kReqFieldAverage = 104;   // req_average
constexpr int16_t kReqFieldMin = 105;       // req_min
constexpr int16_t kReqFieldMax = 106;       // req_max

// field: commands 1 to 4, told apart by the command number.
void CmdFieldAggregate(CommandFrame* frame);
// The aggregate of command 1 to 4 over the table's selection into *value
// and the field's type into *type; false (value 0) for another command, a
// table or field out of range or a field that is not numeric.
bool ComputeFieldAggregate(int16_t command, int16_t table, int16_t field, double* value, uint8_t* type);

void RegisterFieldAggregateCommands();
