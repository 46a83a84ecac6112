// The language's numeric functions: integer and decimal part, rounding and
// truncation to places, modulo, absolute value, the elementary functions,
// text to number, the real comparison tolerance and the euro currency
// converter. Several round through the decimal text of a number, so that a
// value behaves as the user sees it printed. A number result goes into a
// Longint result cell as a longint, else it makes the cell a Real. Also the
// small readers the string and date functions share. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;
struct ValueCell;

// Command numbers.
constexpr int16_t kCommandIntegerPart = 8;
constexpr int16_t kCommandDecimalPart = 9;
constexpr int16_t kCommandTextToNumber = 11;
constexpr int16_t kCommandSine = 17;
constexpr int16_t kCommandCosine = 18;
constexpr int16_t kCommandTangent = 19;
constexpr int16_t kCommandArcTangent = 20;
constexpr int16_t kCommandExponential = 21;
constexpr int16_t kCommandNaturalLog = 22;
constexpr int16_t kCommandRound = 94;
constexpr int16_t kCommandTruncate = 95;
constexpr int16_t kCommandModulo = 98;
constexpr int16_t kCommandAbsoluteValue = 99;
constexpr int16_t kCommandSetRealTolerance = 623;
constexpr int16_t kCommandConvertCurrency = 676;

// The resource type of the currency rates: one big-endian double, the
// national units of one euro, named by the three-letter code.
constexpr uint32_t kCurrencyRateType = 0x6575726F;   // 'euro'
// The most a tolerance may be.
constexpr double kMaxRealTolerance = 0.001;

// 8, 9, 94, 95, 98, 99 by the frame's command number.
void CmdNumberFunction(CommandFrame* frame);
// 17 to 22: the function of argument 1 as a Real.
void CmdElementaryFunction(CommandFrame* frame);
// The value of a text (longint or real by the result cell), 1 or 0 of a boolean.
void CmdTextToNumber(CommandFrame* frame);
// Number: the real comparison tolerance, when within 0 .. 0.001.
void CmdSetRealTolerance(CommandFrame* frame);
// Amount; from code; to code: the amount converted through the euro.
void CmdConvertCurrency(CommandFrame* frame);

// Rounds half away from zero (a fraction from 0.4999999 counts as a half);
// places -1 rounds the value itself, else at that many decimals.
double RoundToPlaces(int32_t places, double value);
// The value without its decimals (toward zero), read back from its text.
double TruncateByText(double value);
// The decimals of the value as its text shows them (without the sign), read
// back from that text.
double DecimalPartByText(double value);
// The same two through the text routines, always (what the two above give
// for every value).
double TruncateThroughText(double value);
double DecimalPartThroughText(double value);

// The number of a numeric cell (Real, Longint, Integer, Time; a Long64 and
// every other type give 0.0); null gives 0.0.
double CellNumber(const ValueCell* cell);
// Argument n as a number, as CellNumber reads it.
double ArgReal(const CommandFrame* frame, int16_t n);
// A Longint result cell takes the value rounded (RealToLong), a Long64 one
// 0, any other becomes a Real.
void SetResultReal(CommandFrame* frame, double value);

void RegisterNumericFunctions();
