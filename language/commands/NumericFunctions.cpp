// The numeric functions. Truncation and the decimal part go through the
// number's text (RealToText with the system's decimal separator), so that a
// binary fraction just below a whole number (2.9999999999999996) counts as
// the whole number the user sees. Every branch leaves the toolbox's
// rounding direction at its default.
#include "language/commands/NumericFunctions.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"

#include "language/runtime/CellReset.h"
#include "language/runtime/LinePlans.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"

#include "framework/core/NumberFormats.h"
#include "framework/core/PStr.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbMath.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Reals from this size on have no decimals worth reading from their text.
constexpr double kTextTruncationLimit = 1e13;
constexpr double kTextDecimalLimit = 1e18;
// Lifts a product such as 28.999999999999996 over the whole number.
constexpr double kTruncateLift = 9e-9;
constexpr double kHalfThreshold = 0.4999999;
constexpr double kNearlyWhole = 0.9999999999999991;
constexpr int32_t kMaxNumberText = 80;
constexpr int32_t kCurrencyCodeLength = 3;

uint8_t TypeOf(const ValueCell* cell)
{
    return cell != nullptr ? CellType(cell) : kCellUndefined;
}

bool IsLongintLike(uint8_t type)
{
    return type == kCellLongint || type == kCellInteger || type == kCellTime;
}

int32_t CellLongint(const ValueCell* cell)
{
    if (CellType(cell) == kCellInteger)
        return CellWord(cell, kCellValueOffset);
    return CellLong(cell, kCellValueOffset);
}

void SetResultRealCell(CommandFrame* frame, double value)
{
    ResetCell(frame->result);
    SetCellType(frame->result, kCellReal);
    SetCellReal(frame->result, kCellValueOffset, value);
}

unsigned char DecimalSeparator()
{
    return TbGetIntlResource().decimalSeparator;
}

// A real whose text is exact: its whole part below 10^13, its fraction of
// at most 20 binary places (as many decimal places), and few enough digits
// that the text's noise rounding finds zeros where it looks. Its text
// then shows exactly its whole part and its fraction, so these come from
// the number without the round trip through text.
constexpr int32_t kMostExactPlaces = 20;
constexpr double kWholeDigitsExact = 1e13;
constexpr double kNoCarryFraction = 0.9;
constexpr int32_t kTextDigits = 19;
bool ExactTextParts(double value, double* whole, double* fraction)
{
    if (!(std::fabs(value) < kWholeDigitsExact))
        return false;
    const double w = std::trunc(value);
    const double f = std::fabs(value - w);
    // The binary places of the fraction: f = mantissa * 2^(exponent - 53).
    int32_t digits = 0;
    if (f != 0.0) {
        int exponent = 0;
        const auto mantissa = uint64_t(std::ldexp(std::frexp(f, &exponent), 53));
        digits = std::max(0, 53 - exponent - std::countr_zero(mantissa));
        if (digits > kMostExactPlaces)
            return false;
    }
    for (double power = 1.0; power <= std::fabs(w); power *= 10.0)
        ++digits;
    // The text has this many digits; its noise rounding looks at the digit
    // NoiseDigitCount() + 1 from its end, which must be a zero.
    if (digits > kTextDigits - 1 - NoiseDigitCount())
        return false;
    *whole = w;
    *fraction = f;
    return true;
}

} // namespace

double TruncateByText(double value)
{
    // Below 0.9 the fraction's digits cannot carry into the whole part,
    // neither by the text's rounding to 19 digits nor by its noise rounding
    // (which carries only over nines from the separator on): the text's
    // whole part is the number's. This also holds for a number too small
    // for positional digits, whose text has an exponent that cutting at the
    // separator would read as a whole part. Looked at first, as it is the
    // cheaper test: an exact text gives the same whole part.
    // The text of a zero has no sign; that of a negative fraction keeps it.
    if (std::fabs(value) < kWholeDigitsExact) {
        const double w = std::trunc(value);
        if (std::fabs(value - w) < kNoCarryFraction)
            return value == 0.0 ? 0.0 : w;
    }
    double whole = 0.0;
    double fraction = 0.0;
    if (ExactTextParts(value, &whole, &fraction))
        return value == 0.0 ? 0.0 : whole;
    return TruncateThroughText(value);
}

double DecimalPartByText(double value)
{
    double whole = 0.0;
    double fraction = 0.0;
    if (ExactTextParts(value, &whole, &fraction))
        return fraction;
    return DecimalPartThroughText(value);
}

// The decimal part by text: "0", the separator and the digits after it.
double DecimalPartThroughText(double value)
{
    unsigned char text[256] = {};
    RealToText(value, text, 0);
    const int16_t at = PStrFindChar(DecimalSeparator(), text);
    if (at == 0)
        return 0.0;
    unsigned char fraction[256] = {};
    fraction[0] = 2;
    fraction[1] = '0';
    fraction[2] = DecimalSeparator();
    const int32_t digits = text[0] - at;
    std::memcpy(fraction + 3, text + at + 1, size_t(digits));
    fraction[0] = uint8_t(2 + digits);
    double result = 0.0;
    (void)TextToReal(fraction, &result, /*dot=*/false);   // unreadable text reads as 0
    return result;
}

namespace {

double DecimalPartOfLarge(double value)
{
    const double y = std::fabs(value);
    double whole = std::floor(y);
    if (y - whole > kNearlyWhole)
        whole += 1.0;
    const double result = std::fabs(y - whole);
    return result < std::ldexp(1.0, -50) ? 0.0 : result;
}

// 10 to the power of places. The powers of whole places in a small range
// are kept as RealPower computed them the first time they were asked for.
constexpr int32_t kKeptPlaces = 32;
double PowerOfTen(double places)
{
    static double kept[2 * kKeptPlaces + 1] = {};
    static bool known[2 * kKeptPlaces + 1] = {};
    if (!(places >= -kKeptPlaces && places <= kKeptPlaces) || places != std::trunc(places))
        return RealPower(10.0, places);
    const auto at = size_t(int32_t(places) + kKeptPlaces);
    if (!known[at]) {
        kept[at] = RealPower(10.0, places);
        known[at] = true;
    }
    return kept[at];
}

double PlacesFactor(const CommandFrame* frame)
{
    return PowerOfTen(ArgReal(frame, 2));
}

double RoundReal(double value, double factor)
{
    return RoundToPlaces(-1, value * factor) / factor;
}

double TruncateReal(double value, double factor)
{
    return std::floor(value * factor + kTruncateLift) / factor;
}

double IntegerPartOfReal(double value)
{
    return value > 0.0 && value < kTextTruncationLimit ? TruncateByText(value) : std::floor(value);
}

double DecimalPartOfReal(double value)
{
    return value < kTextDecimalLimit ? DecimalPartByText(value) : DecimalPartOfLarge(value);
}

// TbRoundReal to the nearest, which leaves a whole number as it is: told
// first, as the numbers a remainder is asked of mostly are.
inline double RoundedToWhole(double x)
{
    return std::trunc(x) == x ? x : TbRoundReal(x);
}

// The remainder of two whole numbers below 2^31, when the quotient's
// fraction is below 0.9 (the commonest case by far): what ModuloOfReals
// answers for them, without the rounding direction (which it does not
// depend on); false when ModuloOfReals must decide. The quotient of two
// such numbers in a double has the whole part of the exact quotient, and
// when the exact fraction is below 0.9 so is the double's (it is off by
// less than any fraction of the divisor lies from 0.9): the case
// ModuloOfReals takes at once, whose remainder, x - w * y, is the whole
// numbers' own, computed here in integers (a zero without a sign, but for
// a zero dividend the signed zero that sum gives).
inline bool WholeRemainder(double x, double y, double* remainder)
{
    constexpr double kLongLimit = 2147483648.0;
    if (!(std::fabs(x) < kLongLimit && std::fabs(y) < kLongLimit))
        return false;
    const auto a = int32_t(x);
    const auto b = int32_t(y);
    if (double(a) != x || double(b) != y || b == 0)
        return false;
    const int32_t r = a % b;
    if (10 * std::abs(int64_t(r)) >= 9 * std::abs(int64_t(b)))
        return false;
    *remainder = r != 0 ? double(r) : (a == 0 ? x - 0.0 * y : 0.0);
    return true;
}

// The remainder of two numbers that are no longints, with the sign of the
// dividend (the rounding direction set to the nearest first).
double ModuloOfReals(double x, double y)
{
    TbSetRoundingDirection(kTbRoundToNearest);
    double whole = 0.0;
    if (WholeRemainder(x, y, &whole))
        return whole;
    // Whole numbers below 2^53 whose quotient is below 10^13 with a
    // fraction below 0.9 (the commonest case): the quotient's whole part
    // is then what TruncateByText answers for it, taken at once.
    constexpr double kWholeLimit = 9007199254740992.0;
    if (std::trunc(x) == x && std::trunc(y) == y && std::fabs(x) < kWholeLimit && std::fabs(y) < kWholeLimit
        && y != 0.0) {
        const double q = x / y;
        const double w = std::trunc(q);
        if (std::fabs(q) < kWholeDigitsExact && std::fabs(q - w) < kNoCarryFraction)
            return x - (q == 0.0 ? 0.0 : w) * y;
    }
    const double dividend = RoundedToWhole(x);
    const double divisor = RoundedToWhole(y);
    double remainder = 0.0;
    if (divisor != 0.0 && RealIsFinite(dividend) && RealIsFinite(divisor)) {
        const double q = dividend / divisor;
        remainder = dividend - (q < kTextDecimalLimit ? TruncateByText(q) : std::floor(q)) * divisor;
    }
    return remainder;
}

void IntegerPart(CommandFrame* frame, const ValueCell* x)
{
    const uint8_t resultType = CellType(frame->result);
    const uint8_t type = TypeOf(x);
    if (resultType == kCellLong64)
        return;
    if (resultType == kCellLongint) {
        if (IsLongintLike(type))
            SetResultLong(frame, CellLongint(x));
        else if (type == kCellReal)
            SetResultLong(frame, RealToLong(CellReal(x, kCellValueOffset)));
        else
            SetResultLong(frame, 0);
        return;
    }
    if (IsLongintLike(type)) {
        SetResultRealCell(frame, double(CellLongint(x)));
        return;
    }
    if (type != kCellReal)
        return;   // a Long64 leaves the result as it is
    SetResultRealCell(frame, IntegerPartOfReal(CellReal(x, kCellValueOffset)));
}

void DecimalPart(CommandFrame* frame, const ValueCell* x)
{
    if (CellType(frame->result) == kCellLongint || IsLongintLike(TypeOf(x))) {
        SetResultLong(frame, 0);
        return;
    }
    SetResultReal(frame, DecimalPartOfReal(CellNumber(x)));
}

void Round(CommandFrame* frame, const ValueCell* x)
{
    SetResultReal(frame, RoundReal(CellNumber(x), PlacesFactor(frame)));
}

void Truncate(CommandFrame* frame, const ValueCell* x)
{
    SetResultReal(frame, TruncateReal(CellNumber(x), PlacesFactor(frame)));
}

// The remainder with the sign of the dividend. A zero divisor (and the one
// quotient that does not fit, the smallest longint by -1) gives 0 rather
// than a fault of the processor or a NaN.
void Modulo(CommandFrame* frame, const ValueCell* x)
{
    const ValueCell* y = ArgValue(frame, 2);
    const uint8_t resultType = CellType(frame->result);
    if (resultType == kCellLong64 && TypeOf(x) == kCellLong64 && TypeOf(y) == kCellLong64)
        return;
    if (resultType == kCellLongint && TypeOf(x) == kCellLongint && TypeOf(y) == kCellLongint) {
        const int32_t dividend = CellLong(x, kCellValueOffset);
        const int32_t divisor = CellLong(y, kCellValueOffset);
        SetResultLong(frame, divisor == 0 || divisor == -1 ? 0 : dividend % divisor);
        return;
    }
    SetResultReal(frame, ModuloOfReals(CellNumber(x), CellNumber(y)));
}

void AbsoluteValue(CommandFrame* frame, const ValueCell* x)
{
    const uint8_t type = TypeOf(x);
    if (CellType(frame->result) == kCellLongint) {
        const int32_t value = IsLongintLike(type) ? CellLongint(x) : RealToLong(CellNumber(x));
        SetResultLong(frame, value == INT32_MIN ? value : std::abs(value));
        return;
    }
    SetResultReal(frame, std::fabs(CellNumber(x)));
}

double RateOf(const unsigned char* code, bool* failed)
{
    Handle resource = TbGetNamedResource(kCurrencyRateType, code);
    if (resource == nullptr || *resource == nullptr || TbGetHandleSize(resource) < 8) {
        *failed = true;
        return 0.0;
    }
    uint64_t bits = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
    for (int32_t i = 0; i < 8; ++i)
        bits = (bits << 8) | bytes[i];
    double rate = 0.0;
    std::memcpy(&rate, &bits, sizeof rate);
    TbReleaseResource(resource);
    if (rate == 0.0 || !RealIsFinite(rate))
        *failed = true;
    return *failed ? 0.0 : rate;
}

// The currencies whose smallest unit is the whole unit.
int32_t CurrencyDecimals(const unsigned char* code)
{
    static const char* const kWholeUnits[] = {"ESP", "BEF", "ITL", "LUF"};
    for (const char* whole : kWholeUnits)
        if (code[0] == kCurrencyCodeLength && std::memcmp(code + 1, whole, kCurrencyCodeLength) == 0)
            return 0;
    return 2;
}

bool IsEuro(const unsigned char* code)
{
    return code[0] == kCurrencyCodeLength && std::memcmp(code + 1, "EUR", kCurrencyCodeLength) == 0;
}

void CurrencyCode(const CommandFrame* frame, int16_t n, unsigned char* code)
{
    GetArgPString(frame, n, code);
    if (code[0] > kCurrencyCodeLength)
        code[0] = kCurrencyCodeLength;
}

} // namespace

// --- shared readers ---

double CellNumber(const ValueCell* cell)
{
    if (cell == nullptr)
        return 0.0;
    const uint8_t type = CellType(cell);
    if (type == kCellReal)
        return CellReal(cell, kCellValueOffset);
    if (IsLongintLike(type))
        return double(CellLongint(cell));
    return 0.0;   // Long64 takes part in no arithmetic
}

double ArgReal(const CommandFrame* frame, int16_t n)
{
    return CellNumber(ArgValue(frame, n));
}

void SetResultReal(CommandFrame* frame, double value)
{
    if (frame->result == nullptr)
        return;
    const uint8_t type = CellType(frame->result);
    if (type == kCellLongint) {
        SetCellLong(frame->result, kCellValueOffset, RealToLong(value));
        return;
    }
    if (type == kCellLong64) {
        std::memset(frame->result->bytes + kCellValueOffset, 0, sizeof(int64_t));
        return;
    }
    SetResultRealCell(frame, value);
}

double RoundToPlaces(int32_t places, double value)
{
    const double factor = places != -1 ? RealPower(10.0, double(places)) : 1.0;
    const double scaled = value * factor;
    const double x = std::fabs(scaled);
    const double whole = std::floor(x);
    double rounded = std::floor(x + (x - whole >= kHalfThreshold ? 0.51 : 0.5));
    if (scaled < 0.0 && rounded != 0.0)
        rounded = -rounded;
    return places != -1 ? rounded / factor : rounded;
}

double TruncateThroughText(double value)
{
    unsigned char text[256] = {};
    RealToText(value, text, 0);
    const int16_t at = PStrFindChar(DecimalSeparator(), text);
    if (at != 0)
        text[0] = uint8_t(at - 1);
    double result = 0.0;
    (void)TextToReal(text, &result, /*dot=*/false);   // unreadable text reads as 0
    return result;
}

// --- the handlers ---

void CmdNumberFunction(CommandFrame* frame)
{
    if (frame->result == nullptr)
        return;
    const ValueCell* x = ArgValue(frame, 1);
    const uint8_t resultType = CellType(frame->result);
    if (resultType != kCellLongint && resultType != kCellLong64 && frame->commandNumber != kCommandIntegerPart) {
        ResetCell(frame->result);
        SetCellType(frame->result, kCellReal);
    }
    switch (frame->commandNumber) {
    case kCommandIntegerPart: IntegerPart(frame, x); break;
    case kCommandDecimalPart: DecimalPart(frame, x); break;
    case kCommandRound: Round(frame, x); break;
    case kCommandTruncate: Truncate(frame, x); break;
    case kCommandModulo: Modulo(frame, x); break;
    case kCommandAbsoluteValue: AbsoluteValue(frame, x); break;
    default: break;
    }
    TbSetRoundingDirection(kTbRoundToNearest);
}

void CmdElementaryFunction(CommandFrame* frame)
{
    if (frame->result == nullptr)
        return;
    const double x = ArgReal(frame, 1);
    double value = 0.0;
    switch (frame->commandNumber) {
    case kCommandSine: value = RealSin(&x); break;
    case kCommandCosine: value = RealCos(&x); break;
    case kCommandTangent: value = RealTan(&x); break;
    case kCommandArcTangent: value = RealArcTan(&x); break;
    case kCommandExponential: value = RealExp(&x); break;
    case kCommandNaturalLog: value = RealLn(&x); break;
    default: break;
    }
    SetResultRealCell(frame, value);
}

void CmdTextToNumber(CommandFrame* frame)
{
    if (frame->result == nullptr)
        return;
    const ValueCell* x = ArgValue(frame, 1);
    const uint8_t type = TypeOf(x);
    if (type == kCellBoolean) {
        SetResultLong(frame, x->bytes[kCellValueOffset] != 0 ? 1 : 0);
        return;
    }
    if (type != kCellText && type != kCellFixedString && type != kCellString)
        return;
    unsigned char text[256] = {};
    (void)ValueToPString(x, text);   // a value without a text gives an empty one
    if (text[0] > kMaxNumberText)
        text[0] = kMaxNumberText;
    if (CellType(frame->result) == kCellLongint) {
        SetResultLong(frame, PStrToLong(text));
        return;
    }
    double value = 0.0;
    (void)TextToReal(text, &value, /*dot=*/false);   // unreadable text reads as 0
    SetResultRealCell(frame, RealIsNaN(value) ? 0.0 : value);
}

void CmdSetRealTolerance(CommandFrame* frame)
{
    const ValueCell* x = ArgValue(frame, 1);
    const uint8_t type = TypeOf(x);
    if (type != kCellReal && type != kCellLongint)
        return;
    const double value = CellNumber(x);
    // The one tolerance serves every method: no compiled code runs in this
    // client to be told of it.
    if (value >= 0.0 && value <= kMaxRealTolerance)
        ComparisonTolerance = value;
}

void CmdConvertCurrency(CommandFrame* frame)
{
    if (frame->result == nullptr)
        return;
    const double amount = ArgReal(frame, 1);
    unsigned char from[256] = {};
    unsigned char to[256] = {};
    CurrencyCode(frame, 2, from);
    CurrencyCode(frame, 3, to);
    bool failed = false;
    double value = 0.0;
    if (IsEuro(from) && IsEuro(to))
        value = amount;
    else if (IsEuro(from))
        value = RoundToPlaces(CurrencyDecimals(to), amount * RateOf(to, &failed));
    else if (IsEuro(to)) {
        const double rate = RateOf(from, &failed);
        value = failed ? 0.0 : RoundToPlaces(2, amount / rate);
    } else {
        const double fromRate = RateOf(from, &failed);
        const double toRate = RateOf(to, &failed);
        value = failed ? 0.0 : RoundToPlaces(CurrencyDecimals(to), amount / fromRate * toRate);
    }
    if (failed)
        value = 0.0;
    TbSetRoundingDirection(kTbRoundToNearest);
    if (CellType(frame->result) == kCellLongint)
        SetResultLong(frame, RealToLong(std::trunc(value)));
    else
        SetResultRealCell(frame, value);
}

namespace {

// A numeric function's handler run on Real arguments in an expression, as
// the command walk would run it (the result cell undefined, the arguments
// Real value cells): the Real it leaves, for the decoded lines.
bool HandlerOnReals(int16_t command, const double* arguments, int16_t count, double* result)
{
    CommandHandler handler = CommandHandlerFor(command);
    if (handler == nullptr || count < 0 || count > kMaxRealFunctionArguments)
        return false;
    ValueCell cells[kMaxRealFunctionArguments];
    void* addresses[kMaxRealFunctionArguments] = {};
    // Only the fixed fields of these cells are read (CellReset.h).
    for (int16_t i = 0; i < count; ++i) {
        ResetCellFields(&cells[i]);
        SetCellType(&cells[i], kCellReal);
        SetCellReal(&cells[i], kCellValueOffset, arguments[i]);
        addresses[i] = &cells[i];
    }
    ValueCell out;
    ResetCellFields(&out);
    CommandFrame frame;
    frame.commandNumber = command;
    frame.result = &out;
    frame.callFrame = CurrentMethodFrame;
    frame.arguments = count > 0 ? addresses : nullptr;
    frame.argumentCount = count;
    handler(&frame);
    if (CellType(&out) != kCellReal) {
        ClearValue(&out);
        return false;
    }
    *result = CellReal(&out, kCellValueOffset);
    return true;
}

// The number functions on Real arguments, as CmdNumberFunction computes
// them into an undefined result (a Real, the rounding direction left at
// the nearest), without the handler's cells; through the handler when the
// command has another one.
[[gnu::noinline]] bool NumberFunctionOnReals(int16_t command, const double* arguments, int16_t count, double* result)
{
    if (CommandHandlerFor(command) != CmdNumberFunction)
        return HandlerOnReals(command, arguments, count, result);
    const int16_t expected = command == kCommandRound || command == kCommandTruncate || command == kCommandModulo ? 2 : 1;
    if (count != expected)
        return false;
    const double x = arguments[0];
    double value = 0.0;
    switch (command) {
    case kCommandIntegerPart: value = IntegerPartOfReal(x); break;
    case kCommandDecimalPart: value = DecimalPartOfReal(x); break;
    case kCommandRound: value = RoundReal(x, PowerOfTen(arguments[1])); break;
    case kCommandTruncate: value = TruncateReal(x, PowerOfTen(arguments[1])); break;
    case kCommandModulo: value = ModuloOfReals(x, arguments[1]); break;
    case kCommandAbsoluteValue: value = std::fabs(x); break;
    default: return HandlerOnReals(command, arguments, count, result);
    }
    TbSetRoundingDirection(kTbRoundToNearest);
    *result = value;
    return true;
}

// Modulo on Real arguments, as NumberFunctionOnReals computes it, at
// once (the commonest function of a decoded line).
bool ModuloOnReals(int16_t command, const double* arguments, int16_t count, double* result)
{
    if (count != 2 || CommandHandlerFor(command) != CmdNumberFunction)
        return NumberFunctionOnReals(command, arguments, count, result);
    double remainder = 0.0;
    if (!WholeRemainder(arguments[0], arguments[1], &remainder))
        remainder = ModuloOfReals(arguments[0], arguments[1]);
    *result = remainder;
    TbSetRoundingDirection(kTbRoundToNearest);
    return true;
}

} // namespace

void RegisterNumericFunctions()
{
    // Decoded lines compute these on Real arguments without the walk.
    for (int16_t command : {kCommandIntegerPart, kCommandDecimalPart, kCommandAbsoluteValue})
        RegisterRealFunction(command, 1, NumberFunctionOnReals);
    for (int16_t command : {kCommandRound, kCommandTruncate})
        RegisterRealFunction(command, 2, NumberFunctionOnReals);
    RegisterRealFunction(kCommandModulo, 2, ModuloOnReals);
    for (int16_t command = kCommandSine; command <= kCommandNaturalLog; ++command)
        RegisterRealFunction(command, 1, HandlerOnReals);
    for (int16_t command : {kCommandIntegerPart, kCommandDecimalPart, kCommandRound, kCommandTruncate,
             kCommandModulo, kCommandAbsoluteValue})
        RegisterCommand(command, CmdNumberFunction);
    for (int16_t command = kCommandSine; command <= kCommandNaturalLog; ++command)
        RegisterCommand(command, CmdElementaryFunction);
    RegisterCommand(kCommandTextToNumber, CmdTextToNumber);
    RegisterCommand(kCommandSetRealTolerance, CmdSetRealTolerance);
    RegisterCommand(kCommandConvertCurrency, CmdConvertCurrency);
}
