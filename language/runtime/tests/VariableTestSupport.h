// Cells, names and a clean runtime state for the variable, array and field
// tests.
#pragma once

#include "language/runtime/ArrayValues.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vartest {

// A Pascal string held by value.
struct PName {
    unsigned char bytes[256];
    explicit PName(const std::string& text)
    {
        bytes[0] = uint8_t(text.size());
        std::memcpy(bytes + 1, text.data(), text.size());
    }
    const unsigned char* Get() const { return bytes; }
    operator const unsigned char*() const { return bytes; }
};

inline std::string PString(const unsigned char* string)
{
    return std::string(reinterpret_cast<const char*>(string + 1), string[0]);
}

inline ValueCell RealCell(double value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellReal);
    SetCellReal(&cell, kCellValueOffset, value);
    return cell;
}

inline ValueCell LongCell(int32_t value, uint8_t type = kCellLongint)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, type);
    SetCellLong(&cell, kCellValueOffset, value);
    return cell;
}

inline ValueCell BoolCell(bool value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellBoolean);
    cell.bytes[kCellValueOffset] = value ? 1 : 0;
    return cell;
}

inline ValueCell DateCell(int16_t day, int16_t month, int16_t year)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellDate);
    SetCellWord(&cell, kCellDateOffset, day);
    SetCellWord(&cell, kCellDateOffset + 2, month);
    SetCellWord(&cell, kCellDateOffset + 4, year);
    return cell;
}

// A Text cell that owns a new handle of the characters.
inline ValueCell TextValue(const std::string& text)
{
    ValueCell cell;
    ResetCell(&cell);
    PStringToTextValue(PName(text), &cell);
    return cell;
}

inline ValueCell FixedCell(const std::string& text, int16_t capacity)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellFixedString);
    SetCellWord(&cell, kCellFixedCapacityOffset, capacity);
    PStringToTextValue(PName(text), &cell);
    return cell;
}

inline std::string TextOf(const ValueCell* cell)
{
    unsigned char string[256];
    ValueToPString(cell, string);
    return PString(string);
}

// Clean language state around each test; the heap must come back to
// where it started.
class RuntimeStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterValueCellServices();
        SetNumericEnv(0);
        LastLanguageError = 0;
        ElementNameCompatibility = true;
        ResetMethodExecutionDelegate();
        ResetVariableDelegate();
        *CurrentProcessState() = ProcessLanguageState{};
        // Variables an earlier test of the program left go now, so that the
        // release at the end frees only this test's.
        ReleaseProcessVariables(CurrentProcessVariables());
        *CurrentProcessVariables() = ProcessVariables{};
        ReleaseInterprocessVariables();
        fHeapAtStart = TbHeapUsed();
    }
    void TearDown() override
    {
        // A delegate a test set stays behind it otherwise, and the tests of
        // other fixtures after it would run their statements through it.
        ResetMethodExecutionDelegate();
        ResetVariableDelegate();
        ReleaseProcessVariables(CurrentProcessVariables());
        *CurrentProcessVariables() = ProcessVariables{};
        ReleaseInterprocessVariables();
        LastLanguageError = 0;
        CurrentMethodFrame = nullptr;
        ElementNameCompatibility = true;
        EXPECT_EQ(TbHeapUsed(), fHeapAtStart);
    }

    size_t fHeapAtStart = 0;
};

// Errors raised at the current statement need a frame.
class FrameScope {
public:
    FrameScope() : fSaved(CurrentMethodFrame) { CurrentMethodFrame = &fFrame; }
    ~FrameScope() { CurrentMethodFrame = fSaved; }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
    MethodFrame& Frame() { return fFrame; }

private:
    MethodFrame fFrame;
    MethodFrame* fSaved;
};

} // namespace vartest
