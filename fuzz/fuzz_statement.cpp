// Fuzz target: statements of tokenized code received from outside (method
// lines of a served structure), run as a statement with the variable layer
// in place, so that plain assignments go through their decoded form
// (LinePlans.h) and every other line the ordinary way. Each input runs
// three times (the later runs find the decoded form in the table), with
// two parameters (a text and a BLOB), and commands 1 to 4 registered as
// functions of as many Real arguments that decoded lines compute (the
// ordinary way finds no handler for them); whatever the tokens hold, the runs
// must end, stay inside the block and, once the first run has filled the
// runtime's caches, leave no storage behind when the process's variables
// are released.
#include "fuzz/FuzzSupport.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageRuntime.h"
#include "language/runtime/LinePlans.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

// The parameter cells: cell 0 the result's place, then a text and a BLOB.
Handle Parameters()
{
    static Handle cells = [] {
        Handle h = TbNewHandleClear(3 * int32_t(sizeof(ValueCell)));
        auto* cell = reinterpret_cast<ValueCell*>(*h) + 1;
        ResetCell(&cell[-1]);
        ResetCell(&cell[0]);
        ResetCell(&cell[1]);
        Handle text = nullptr;
        if (TbPtrToHand("text", &text, 4) == 0) {
            SetCellType(&cell[0], kCellText);
            SetCellHandle(&cell[0], kCellTextHandleOffset, text);
            SetCellWord(&cell[0], kCellTextLengthOffset, 4);
        }
        Handle blob = nullptr;
        const uint8_t bytes[3] = {1, 2, 3};
        if (TbPtrToHand(bytes, &blob, 3) == 0) {
            SetCellType(&cell[1], kCellBlob);
            SetCellHandle(&cell[1], kCellDataHandleOffset, blob);
            SetCellLong(&cell[1], kCellDataSizeOffset, 3);
        }
        return h;
    }();
    return cells;
}

// Runs the tokens once as a statement, then releases what the run made:
// the parameters' copies and the process's and the interprocess variables.
void RunOnce(const uint8_t* data, size_t size)
{
    // The parameters are copied per run: a statement may assign them.
    Handle parameters = TbNewHandleClear(3 * int32_t(sizeof(ValueCell)));
    for (int32_t i = 0; i < 3; ++i) {
        auto* cell = reinterpret_cast<ValueCell*>(*parameters) + i;
        ResetCell(cell);
        DuplicateValue(reinterpret_cast<const ValueCell*>(*Parameters()) + i, cell);
    }
    {
        OwnedHandle code(TbNewHandleClear(kCodeHeaderSize + int32_t(size) + kCodeSpareBytes));
        const auto used = int16_t(size);
        std::memcpy(*code.Get() + kCodeUsedLengthOffset, &used, sizeof used);
        if (size > 0)
            std::memcpy(*code.Get() + kCodeHeaderSize, data, size);
        ValueCell result;
        ResetCell(&result);
        LastLanguageError = 0;
        EvaluateFormula(nullptr, nullptr, code.Get(), 1, &result, 0, 0, nullptr, 2, parameters, nullptr);
        ClearValue(&result);
    }
    for (int32_t i = 0; i < 3; ++i)
        ClearValue(reinterpret_cast<ValueCell*>(*parameters) + i);
    TbDisposeHandle(parameters);
    ReleaseProcessVariables(CurrentProcessVariables());
    ReleaseInterprocessVariables();
    LastLanguageError = 0;
}

// A function of Real arguments for the decoded lines: their sum, weighted
// by position; no answer for a sum that is no number.
bool WeightedSum(int16_t command, const double* arguments, int16_t count, double* result)
{
    double sum = double(command);
    for (int16_t i = 0; i < count; ++i)
        sum += arguments[i] * double(i + 1);
    if (sum != sum)
        return false;
    *result = sum;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        LanguageRuntimeStartup();
        SetNumericEnv(0);
        for (int16_t command = 1; command <= kMaxRealFunctionArguments; ++command)
            RegisterRealFunction(command, command, WeightedSum);
        return true;
    }();
    (void)ready;
    if (size > 4096)
        return 0;
    // The first run decodes the line and fills what the runtime keeps for
    // good (caches of texts and resources); the next two run from the
    // decoded form and must leave the heap as they found it.
    RunOnce(data, size);
    const size_t heap = TbHeapUsed();
    RunOnce(data, size);
    RunOnce(data, size);
    if (CurrentMethodFrame != nullptr || TbHeapUsed() != heap)
        std::abort();
    return 0;
}
