// The binary operators of the language on value cells: what each operator
// code computes for each pair of operand types (numbers with the
// comparison tolerance, 32-bit integers with wrap-around, texts, dates,
// times, Booleans, pointers, pictures and 64-bit integers), answered as a
// language error code. The operands are never changed, except that the
// negation asked for is applied to the right operand in place; the result
// owns its own handles. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct ValueCell;

// Operator codes of TokOperator.
constexpr uint8_t kOpAdd = 0;
constexpr uint8_t kOpSubtract = 1;
constexpr uint8_t kOpDivide = 2;
constexpr uint8_t kOpMultiply = 3;
constexpr uint8_t kOpLess = 4;
constexpr uint8_t kOpGreater = 5;
constexpr uint8_t kOpEqual = 6;
constexpr uint8_t kOpNotEqual = 7;
constexpr uint8_t kOpAnd = 8;
constexpr uint8_t kOpOr = 9;
constexpr uint8_t kOpPower = 10;
constexpr uint8_t kOpLessOrEqual = 11;
constexpr uint8_t kOpGreaterOrEqual = 12;
constexpr uint8_t kOpPlusMinus = 13;
constexpr uint8_t kOpScaleWidth = 14;
constexpr uint8_t kOpScaleHeight = 15;
constexpr uint8_t kOpIntegerDivide = 16;
constexpr uint8_t kOpModulo = 17;
constexpr uint8_t kOpExclusiveOr = 18;
constexpr uint8_t kOpTilde = 19;
constexpr uint8_t kOpShiftRight = 20;
constexpr uint8_t kOpShiftLeft = 21;
constexpr uint8_t kOpSetBit = 22;
constexpr uint8_t kOpClearBit = 23;
constexpr uint8_t kOpTestBit = 24;

// Language errors of the operators.
constexpr int16_t kErrBooleanOperator = 11;
constexpr int16_t kErrNumberOperator = 12;
constexpr int16_t kErrTextOperator = 13;
constexpr int16_t kErrDateOperator = 14;
constexpr int16_t kErrIncompatibleOperands = 15;
constexpr int16_t kErrPictureOperator = 70;
// A picture moved so far that its placement no longer fits the trailer's
// 16-bit offsets: refused as a number the operator cannot take.
constexpr int16_t kErrPictureOffsetRange = kErrNumberOperator;

// The longest text the text operators make.
constexpr int32_t kMaxOperatorText = 32000;

// Computes left op right into result (set undefined first). negate applies
// the unary minus to a Real or Longint right operand, in place. An
// undefined left operand with code 3 takes a deep copy of the right one:
// the evaluator's first operand. Answers 0 or a language error.
[[nodiscard]] int16_t OperateValues(ValueCell* left, ValueCell* right, uint8_t op, ValueCell* result, bool negate);
// The evaluator's generic binary operation under the name compiled code's
// operation calls it by: OperateValues itself.
[[nodiscard]] int16_t ApplyBinaryOperator(ValueCell* left, ValueCell* right, uint8_t op, ValueCell* result,
    bool negate);
// What the modulo operator answers for two Reals: the remainder of their
// rounded 32-bit values, 0 for a divisor of 0 or -1.
double RealModulo(double left, double right);

// Two 42-byte pointer target records designate the same variable (kind,
// name, element) or the same field (table, field, subtable path).
bool PointerTargetsEqual(const uint8_t* a, const uint8_t* b);

// --- the families, on one record ---
// Each handler clears unsupported when the operator belongs to it, and then
// sets error (0 done).
struct OperatorCall {
    const ValueCell* left;
    const ValueCell* right;
    uint8_t op;
    ValueCell* result;
    bool unsupported;
    int16_t error;
};
void ComparePointers(OperatorCall* call);
void CompareFixedStrings(OperatorCall* call);
void RepeatText(OperatorCall* call);
void DateArithmetic(OperatorCall* call);
void TimeNumberOperator(OperatorCall* call);
void PictureNumberOperator(OperatorCall* call);
void PictureCombine(OperatorCall* call);
