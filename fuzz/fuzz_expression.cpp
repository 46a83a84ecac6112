// Fuzz target: expressions of tokenized code received from outside (method
// code and formulas of a served structure). The input is the tokens of one
// formula, evaluated with two parameters (a text and a BLOB); whatever the
// tokens hold, the evaluation must end, stay inside the block and leave no
// storage behind.
#include "fuzz/FuzzSupport.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        RegisterValueCellServices();
        SetNumericEnv(0);
        return true;
    }();
    (void)ready;
    if (size > 4096)
        return 0;
    Handle parameters = Parameters();
    const size_t heap = TbHeapUsed();
    {
        OwnedHandle code(TbNewHandleClear(kCodeHeaderSize + int32_t(size) + kCodeSpareBytes));
        const auto used = int16_t(size);
        std::memcpy(*code.Get() + kCodeUsedLengthOffset, &used, sizeof used);
        if (size > 0)
            std::memcpy(*code.Get() + kCodeHeaderSize, data, size);
        ValueCell result;
        ResetCell(&result);
        LastLanguageError = 0;
        EvaluateFormula(nullptr, nullptr, code.Get(), 0, &result, 0, 0, nullptr, 2, parameters, nullptr);
        ClearValue(&result);
    }
    if (CurrentMethodFrame != nullptr || TbHeapUsed() != heap)
        std::abort();
    return 0;
}
