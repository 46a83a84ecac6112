// The dispatcher's internal operations, numbers 2049 to 2065: work that
// natively compiled methods hand to the dispatcher through the same entry
// as commands (field reads and writes, comparisons of texts, strings and
// dates, string repetition, date arithmetic, an operator, an error raised
// by code, the user's group test, one character of a text field). Their
// slots hold pointers to operand cells, a pointer to a field argument
// token, or a plain 32-bit value, as each operation says; no operand's
// type is checked (compiled code passes the types named). Numbers 2048 and
// 2066 and above do nothing. One thread.
#pragma once

#include <cstdint>

constexpr int16_t kInternalOperationFirst = 2049;
constexpr int16_t kInternalOperationLast = 2065;
constexpr int16_t kOperationReadField = 2049;
constexpr int16_t kOperationWriteField = 2050;
constexpr int16_t kOperationCompareTexts = 2051;
constexpr int16_t kOperationCompareDates = 2052;
constexpr int16_t kOperationCompareStrings = 2053;
constexpr int16_t kOperationCompareStringText = 2054;
constexpr int16_t kOperationCompareTextString = 2055;
constexpr int16_t kOperationRepeatString = 2056;
constexpr int16_t kOperationDateDifference = 2057;
constexpr int16_t kOperationDateMinusDays = 2058;
constexpr int16_t kOperationDatePlusDays = 2059;
constexpr int16_t kOperationOperator = 2060;
constexpr int16_t kOperationRaiseError = 2061;
constexpr int16_t kOperationGroupTest = 2062;
constexpr int16_t kOperationNothing = 2063;
constexpr int16_t kOperationGetFieldChar = 2064;
constexpr int16_t kOperationSetFieldChar = 2065;
// The longest text the repetition makes.
constexpr int32_t kRepeatTextMax = 32766;

void RegisterInternalOperations();
