// The aggregates of a numeric field over the selection.
#include "language/commands/FieldAggregateCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/PrintCommands.h"
#include "language/commands/SubrecordCommands.h"
#include "language/commands/TableQueryCommands.h"

#include "db/TableState.h"

#include "net/RequestChannel.h"

#include "protocol/AggregateRequests.h"
#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VTableDef.h"

#include "framework/core/ExtendedReal.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Byte-order description of the extended-real reply.
constexpr int16_t kSwapAggregateReply = 69;

bool IsNumericFieldType(uint8_t type)
{
    return type == kFieldReal || type == kFieldInteger || type == kFieldLongInteger || type == kFieldTime
        || type == kFieldInteger64;
}

// The current record's value of the field, 0 without a record loaded (a
// 64-bit integer counts as 0 too, as the payload carries a real).
double CurrentFieldValue(int16_t table, int16_t field, uint8_t type, int32_t* record)
{
    TableState* state = GetTableState(table);
    *record = -1;
    if (state == nullptr || state->loaded == 0 || state->record == nullptr || state->recordNumber < 0)
        return 0.0;
    *record = state->recordNumber;
    FieldValue value;
    GetRecordFieldValue(state->definition, state->record, field, &value);
    switch (type) {
    case kFieldReal: return value.real;
    case kFieldInteger: return value.word;
    case kFieldLongInteger: case kFieldTime: return value.longValue;
    default: return 0.0;
    }
}

// Stores an aggregate into the result: an undefined result becomes a time
// for a time source, else a real; a real or time result takes the value;
// a result of another type is left as it is.
void StoreAggregate(CommandFrame* frame, double value, bool timeSource)
{
    ValueCell* result = frame->result;
    if (result == nullptr)
        return;
    const uint8_t resultType = CellType(result);
    if (resultType == kCellUndefined) {
        ResetCell(result);
        if (timeSource) {
            SetCellType(result, kCellTime);
            SetCellLong(result, kCellValueOffset, RealToLong(value));
        } else {
            SetCellType(result, kCellReal);
            SetCellReal(result, kCellValueOffset, value);
        }
    } else if (resultType == kCellReal) {
        SetCellReal(result, kCellValueOffset, value);
    } else if (resultType == kCellTime || resultType == kCellLongint) {
        // A longint result takes the number as a longint, as every number
        // a command gives does.
        SetCellLong(result, kCellValueOffset, RealToLong(value));
    }
}

// The aggregate of the values of a subtable's field over the current
// record's subrecords. A sum or an average of none is 0; a maximum starts
// at -1e50 and a minimum at +1e50, which is what they give for none.
double SubrecordAggregate(int16_t command, const std::vector<double>& values)
{
    double value = command == kCommandMax ? -1e50 : command == kCommandMin ? 1e50 : 0.0;
    for (const double v : values) {
        switch (command) {
        case kCommandMin: if (RealLessOrEqual(v, value)) value = v; break;
        case kCommandMax: if (RealGreaterOrEqual(v, value)) value = v; break;
        default: value += v; break;
        }
    }
    if (command == kCommandAverage)
        return values.empty() ? 0.0 : value / double(values.size());
    return value;
}

// The field of argument n while the process prints: a token without table
// takes the printed table. False with language error 28 when it names no
// field of the structure.
bool PrintedField(const CommandFrame* frame, int16_t n, int16_t* table, int16_t* field, uint8_t* type)
{
    if (!FieldTokenArgument(frame, n, table, field) || *field <= 0) {
        RaiseCommandError(kErrNoAggregateField);
        return false;
    }
    if (*table <= 0)
        *table = PrintingTable();
    *type = FieldTypeOf(*table, *field);
    if (*type == 0xFF) {
        RaiseCommandError(kErrNoAggregateField);
        return false;
    }
    return true;
}

// The dispersion of n values with the sum and the sum of squares: the
// sample variance (0 for fewer than two values), its square root, or the
// sum of squares.
double Dispersion(int16_t command, double n, double sum, double sumOfSquares)
{
    if (command == kCommandSumOfSquares)
        return sumOfSquares;
    const double variance = n >= 2 ? std::max(0.0, (n * sumOfSquares - sum * sum) / (n * (n - 1))) : 0.0;
    return command == kCommandStandardDeviation ? std::sqrt(variance) : variance;
}

int16_t RequestOf(int16_t command)
{
    switch (command) {
    case kCommandSum: return kReqFieldSum;
    case kCommandAverage: return kReqFieldAverage;
    case kCommandMin: return kReqFieldMin;
    default: return kReqFieldMax;
    }
}

} // namespace

bool ComputeFieldAggregate(int16_t command, int16_t table, int16_t field, double* value, uint8_t* type)
{
    *value = 0.0;
    *type = 0;
    if (command < kCommandSum || command > kCommandMin || table <= 0 || field <= 0)
        return false;
    *type = FieldTypeOf(table, field);
    if (!IsNumericFieldType(*type))
        return false;
    int32_t record = -1;
    const double current = CurrentFieldValue(table, field, *type, &record);
    const auto payload = AggregateRequest{field, table, current, record};
    RequestResult answer = SendServerRequest(RequestOf(command), payload, kSwapAggregateReply);
    // No reply leaves 0; the request's error stays with the channel.
    if (const uint8_t* bytes = answer.ReplyBytes(kExtended80Size))
        Extended80ToDouble(bytes, value);
    return true;
}

// No busy count is kept around the computation: nothing in this client
// asks whether an aggregate is being computed.
void CmdFieldAggregate(CommandFrame* frame)
{
    uint8_t subfieldType = 0;
    std::vector<double> values;
    if (SubfieldValues(frame, 1, &subfieldType, &values)) {
        if (!IsNumericFieldType(subfieldType)) {
            RaiseCommandError(kErrNotNumericSubfield);
            return;
        }
        StoreAggregate(frame, SubrecordAggregate(frame->commandNumber, values), subfieldType == kFieldTime);
        return;
    }
    int16_t table = 0;
    int16_t field = 0;
    if (!FieldTokenArgument(frame, 1, &table, &field))
        // A variable's aggregate would be read from registers kept by its
        // name, which a print run does not keep: nothing is computed.
        return;
    if (PrintingTable() != 0) {
        // While the selection prints, what the printing has accumulated.
        uint8_t type = 0;
        if (!PrintedField(frame, 1, &table, &field, &type))
            return;
        if (!IsNumericFieldType(type)) {
            RaiseCommandError(kErrNotNumericField);
            return;
        }
        AccumulatedValues accumulated;
        (void)AccumulatedField(table, field, &accumulated);   // a field not accumulated gives 0
        double value = accumulated.sum;
        switch (frame->commandNumber) {
        case kCommandAverage:
            value = accumulated.count > 0 ? accumulated.sum / accumulated.count : 0.0;
            break;
        case kCommandMax: value = accumulated.maximum; break;
        case kCommandMin: value = accumulated.minimum; break;
        default: break;
        }
        StoreAggregate(frame, value, type == kFieldTime);
        return;
    }
    // Outside printing the server computes it over the selection; a token
    // that names no table computes nothing.
    if (table <= 0 || field <= 0)
        return;
    double value = 0.0;
    uint8_t type = 0;
    if (!ComputeFieldAggregate(frame->commandNumber, table, field, &value, &type))
        return;
    StoreAggregate(frame, value, type == kFieldTime);
}

void CmdFieldDispersion(CommandFrame* frame)
{
    double n = 0;
    double sum = 0;
    double sumOfSquares = 0;
    uint8_t subfieldType = 0;
    std::vector<double> values;
    if (SubfieldValues(frame, 1, &subfieldType, &values)) {
        if (subfieldType != kFieldReal && subfieldType != kFieldInteger && subfieldType != kFieldLongInteger) {
            RaiseCommandError(kErrNotNumericSubfield);
            return;
        }
        for (const double v : values) {
            sum += v;
            sumOfSquares += v * v;
        }
        n = double(values.size());
    } else {
        // A field: what the printing accumulated of it, printing or not
        // (nothing: 0). A variable's registers are not kept: nothing.
        int16_t table = 0;
        int16_t field = 0;
        if (!FieldTokenArgument(frame, 1, &table, &field))
            return;
        uint8_t type = 0;
        if (!PrintedField(frame, 1, &table, &field, &type))
            return;
        if (type != kFieldReal && type != kFieldInteger && type != kFieldLongInteger) {
            RaiseCommandError(kErrNotNumericField);
            return;
        }
        AccumulatedValues accumulated;
        (void)AccumulatedField(table, field, &accumulated);   // a field not accumulated gives 0
        sum = accumulated.sum;
        sumOfSquares = accumulated.sumOfSquares;
        n = accumulated.count;
    }
    ValueCell* result = frame->result;
    if (result == nullptr)
        return;
    ClearValue(result);
    ResetCell(result);
    SetCellType(result, kCellReal);
    SetCellReal(result, kCellValueOffset, Dispersion(frame->commandNumber, n, sum, sumOfSquares));
}

void RegisterFieldAggregateCommands()
{
    for (int16_t command : {kCommandSum, kCommandAverage, kCommandMin, kCommandMax})
        RegisterCommand(command, CmdFieldAggregate);
    for (int16_t command : {kCommandStandardDeviation, kCommandVariance, kCommandSumOfSquares})
        RegisterCommand(command, CmdFieldDispersion);
}
