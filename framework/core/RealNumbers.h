// Reals of the runtime: conversion of single values, real arrays and query
// lines between in-memory doubles and the 10-byte stored extended form,
// rounding to integers, the language's math functions, and comparisons with
// the process-wide tolerance. Array conversions allocate through the handle
// helpers (LastToolboxError) and never read or write past a block's end.
#pragma once

#include "framework/core/ExtendedReal.h"
#include "platform/toolbox/TbTypes.h"

// --- comparison tolerance ---

// The epsilon of real comparisons; the language sets it (0 to 0.001).
extern double ComparisonTolerance;
constexpr double kDefaultComparisonTolerance = 0.000001;

bool RealsEqual(double a, double b);            // |b - a| <= tolerance
bool RealLessOrEqual(double a, double b);       // a <= b
bool RealGreaterOrEqual(double a, double b);    // a >= b
bool RealLessTolerant(double a, double b);      // b - a > tolerance
bool RealGreaterTolerant(double a, double b);   // a - b > tolerance

// --- rounding, math and classification ---

// Hands a rounding direction (0 nearest, 1 upward, 2 downward, 3 toward
// zero) to the toolbox's numeric environment.
void SetNumericEnv(int16_t mode);
// Rounds with TbRoundReal, then converts to 32 bits; NaN and values outside
// the 32-bit range give -2147483648, as the processor's conversion does.
int32_t RealToLong(double value);
int32_t RealToLongB(double value);
double UnsignedToReal(uint32_t value);

// Computed in extended precision, rounded to double once.
double RealLn(const double* value);
double RealExp(const double* value);
double RealSin(const double* value);
double RealCos(const double* value);
double RealTan(const double* value);
double RealArcTan(const double* value);
double RealPower(double x, double y);

bool RealIsNaN(double value);
bool RealIsFinite(double value);
// When one operand is NaN the other is answered (NaN only when both are).
double RealMaxIgnoringNaN(double a, double b);
double RealMinIgnoringNaN(double a, double b);

// --- wide integers and integer markers ---

// A 64-bit value as a signed high word and an unsigned low word.
struct Wide {
    int32_t high;
    uint32_t low;
};

bool WideGreater(const Wide& a, const Wide& b);
bool WideEqual(const Wide& a, const Wide& b);
void WideIncrement(Wide* variable);

bool IsNegativeLong(const int32_t* value);
bool IsShortMax(int16_t value);   // 32767, the undefined 16-bit integer field
bool IsLongMax(int32_t value);    // 2147483647, the undefined 32-bit integer field

// --- real arrays ---

// A real array is a block of packed values: 10 bytes each stored, 8 in memory
// (host-order doubles). The variable receives a new block with every value
// converted (a trailing partial value is ignored); the old block stays with
// the caller. A null variable gives 0; a failed allocation leaves the
// variable alone and answers the memory error.
[[nodiscard]] OSErr ConvertExtendedArrayToDoubles(Handle* variable);
[[nodiscard]] OSErr DoublesToExtendedArray(Handle* variable);
// Resizes destination to the source's count of doubles and converts into it.
[[nodiscard]] OSErr ConvertExtendedArrayInto(Handle source, Handle destination);

// A two-dimensional real array is a block of row entries, one per row from
// row 0: the array kind byte (the first entry's is the array's kind), the
// row's last index, the row's real array and a 16-bit value kept with it.
constexpr uint8_t kRealArrayKind = 14;
constexpr int32_t kRowEntrySize = 16;
constexpr int32_t kRowEntryKindOffset = 0;        // uint8
constexpr int32_t kRowEntryLastIndexOffset = 2;   // int32
constexpr int32_t kRowEntryRowOffset = 6;         // Handle
constexpr int32_t kRowEntryValueOffset = 14;      // int16

// Makes destination (in memory) hold the rows of source (stored): surplus
// destination rows are disposed, missing ones created with the source
// entry's kind byte and 16-bit value, every row converted and its last index
// set. On success source and its rows are disposed; on a failure they are
// kept and the error is answered.
[[nodiscard]] OSErr Convert2DRealArrayToDoubles(Handle source, Handle destination);
// For a block whose kind byte is kRealArrayKind: the variable receives a new
// block of the same entries with every row converted to the stored form; the
// old block and rows stay with the caller. On a failed allocation everything
// made so far is disposed and the error answered. Other kinds answer 0.
[[nodiscard]] OSErr Convert2DRealArrayToExtended(Handle* variable);

// --- query lines ---

// A query line is a 96-byte record: field number (int16) at 0, table number
// (int16, 0 for the caller's default table) at 2, value type at 6 and the
// value from 8.
constexpr int32_t kQueryLineSize = 96;
constexpr int32_t kQueryLineFieldOffset = 0;
constexpr int32_t kQueryLineTableOffset = 2;
constexpr int32_t kQueryLineTypeOffset = 6;
constexpr int32_t kQueryLineValueOffset = 8;
constexpr uint8_t kQueryValueReal = 1;
constexpr uint8_t kQueryValueDate = 4;
constexpr uint8_t kQueryValueShort = 6;
constexpr uint8_t kQueryValueShortB = 8;
constexpr uint8_t kQueryValueLong = 9;
constexpr uint8_t kQueryValueLongB = 11;

// What the query-line conversion needs of the structure, handed in by the
// layer that keeps the table definitions. The null structure's
// synchronising does nothing and it has no tables.
class QueryLineStructure {
public:
    virtual ~QueryLineStructure() = default;
    virtual void SyncStructure() = 0;
    virtual int16_t TableCount() = 0;
    virtual int16_t FieldCount(int16_t table) = 0;   // of an existing table
};
class NullQueryLineStructure final : public QueryLineStructure {
public:
    void SyncStructure() override {}
    int16_t TableCount() override { return 0; }
    int16_t FieldCount(int16_t) override { return 0; }
};
// The structure must outlive its use; Reset returns to the null one.
void SetQueryLineStructure(QueryLineStructure& structure);
void ResetQueryLineStructure();

// Synchronises the structure, then converts the real value of each line
// whose field number is negative, or whose table exists and whose field
// number does not exceed the table's field count, in place between a double
// and the stored form. The swapping variant also reverses the field and
// table numbers of every line (before the test when reading, after it when
// writing) and, on the lines converted, a date (its 6 bytes as one unit), a
// 16-bit or a 32-bit integer value.
void ConvertQueryLineReals(void* lines, int32_t count, int16_t defaultTable, bool toStored);
void SwapQueryLines(void* lines, int32_t count, int16_t defaultTable, bool toStored);
void ConvertQueryLinesToStored(void* lines, int32_t count, int16_t defaultTable);
void ConvertQueryLinesToDoubles(void* lines, int32_t count, int16_t defaultTable);
