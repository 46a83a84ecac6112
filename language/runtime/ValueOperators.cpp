// Operators on typed values.
//
// OperateValues prepares the operands in this order, then dispatches on
// the left operand's type:
// 1. the result is undefined, the unsupported flag set, the error 0;
// 2. the negation, on the right operand in place;
// 3. an undefined left operand with "*" takes a deep copy of the right;
// 4. for the integer operators, reals become longints (RealToLong);
// 5. a longint left operand with a right operand that is not a longint
//    becomes a real (a 64-bit 0 beside a 64-bit integer); a 64-bit left
//    operand beside anything but an integer becomes the real 0.0;
// 6. a FixedString beside anything but a FixedString becomes a Text.
// The converted operands are shallow copies on the stack: a numeric
// operation allocates nothing.
#include "language/runtime/ValueOperators.h"
#include "language/runtime/CellReset.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/PictureValues.h"
#include "language/runtime/ValueCells.h"

#include "framework/core/Dates.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VValue.h"
#include "framework/graphics/PictureOperators.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// The runtime message of a picture the operators could not make.
constexpr int16_t kPictureMessage = 54;
// The 42-byte target record has two layouts, told apart by byte 0. When that byte is not zero, a
// 32-byte name starts at 2 and a long index at 34; when it is zero, the words at 2, 4 and 6 are
// field, table and depth, and a path of words starts at 8. The offsets overlap, so test byte 0
// before reading with either set.
constexpr int32_t kTargetNameOffset = 2;
constexpr int32_t kTargetNameSize = 32;
constexpr int32_t kTargetIndexOffset = 34;
constexpr int32_t kTargetFieldOffset = 2;
constexpr int32_t kTargetTableOffset = 4;
constexpr int32_t kTargetDepthOffset = 6;
constexpr int32_t kTargetPathOffset = 8;
// The path runs from byte 8 up to byte 40, which gives (40 - 8) / 2 = 16 words.
constexpr int32_t kTargetPathEntries = (40 - kTargetPathOffset) / 2;

int16_t Word(const uint8_t* at)
{
    // Copied bytewise because a record field need not be aligned for its type.
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

int32_t Long(const uint8_t* at)
{
    // The long at offset 34 of a pointer target is not on a 4-byte boundary, so a direct cast and
    // read would be undefined behaviour.
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Times are left out on purpose for the dispatch: OperateValues sends them to handlers of their
// own, although NumberOf can read them.
bool IsNumber(uint8_t type)
{
    return type == kCellReal || type == kCellLongint || type == kCellLong64;
}

// A number operand as a real: 64-bit integers take part as 0.
double NumberOf(const ValueCell* cell)
{
    // A longint or time converts to a double exactly. Other types, text and pictures among them,
    // also give 0.0, so callers must pick the numeric operand before asking.
    switch (CellType(cell)) {
    case kCellReal:
        return CellReal(cell, kCellValueOffset);
    case kCellLongint:
    case kCellTime:
        return double(CellLong(cell, kCellValueOffset));
    default:
        return 0.0;
    }
}

void SetReal(ValueCell* cell, double value)
{
    SetCellType(cell, kCellReal);
    SetCellReal(cell, kCellValueOffset, value);
}

// The type is a parameter because longints and times both keep a 32-bit value at the same offset.
void SetLong(ValueCell* cell, uint8_t type, int32_t value)
{
    SetCellType(cell, type);
    SetCellLong(cell, kCellValueOffset, value);
}

// Stores exactly 1 or 0, which the bytewise equality in BooleanOperator relies on.
void SetBoolean(ValueCell* cell, bool value)
{
    SetCellType(cell, kCellBoolean);
    cell->bytes[kCellValueOffset] = value ? 1 : 0;
}

// Clears the 8 payload bytes as well as setting the type, since the cell may still hold another
// number's bits, as the left operand's copy does when a longint meets a 64-bit integer.
void SetLong64Zero(ValueCell* cell)
{
    SetCellType(cell, kCellLong64);
    std::memset(cell->bytes + kCellValueOffset, 0, 8);
}

// Day, month and year are three consecutive words in that order. DateOf reads the same layout
// back, so the two must change together.
void SetDate(ValueCell* cell, const VDateRecord& date)
{
    SetCellType(cell, kCellDate);
    SetCellWord(cell, kCellDateOffset, date.day);
    SetCellWord(cell, kCellDateOffset + 2, date.month);
    SetCellWord(cell, kCellDateOffset + 4, date.year);
}

VDateRecord DateOf(const ValueCell* cell)
{
    return VDateRecord{CellWord(cell, kCellDateOffset), CellWord(cell, kCellDateOffset + 2),
        CellWord(cell, kCellDateOffset + 4)};
}

// Sets an empty Text, or a Text holding the bytes; memory shortage leaves
// it empty with the error in LastToolboxError.
Handle SetNewText(ValueCell* cell, int32_t length)
{
    // The cell becomes a valid empty Text before memory is requested, so a failed allocation needs
    // no undoing. Whatever the cell held before is overwritten, not released.
    SetCellType(cell, kCellText);
    SetCellWord(cell, kCellTextLengthOffset, 0);
    SetCellHandle(cell, kCellTextHandleOffset, nullptr);
    if (length <= 0)
        return nullptr;
    Handle text = NewHandleKeepErr(length);
    if (text == nullptr)
        return nullptr;
    // The length field is a signed 16-bit word, so callers must ask for no more than 32767 bytes.
    // The new block belongs to the cell, and its bytes have no defined content until the caller
    // fills all of them.
    SetCellWord(cell, kCellTextLengthOffset, int16_t(length));
    SetCellHandle(cell, kCellTextHandleOffset, text);
    return text;
}

// The characters of a Text cell, at most what its handle holds.
const char* TextChars(const ValueCell* cell, int32_t* length)
{
    // The pointer returned leads into a relocatable block, so it must be fetched again after
    // anything that may allocate. A length field larger than the block is cut to the block: a
    // length of 20 over a 12-byte handle gives 12. A negative one counts as 0.
    Handle h = CellHandle(cell, kCellTextHandleOffset);
    int32_t n = CellWord(cell, kCellTextLengthOffset);
    int32_t held = h != nullptr && *h != nullptr ? TbGetHandleSize(h) : 0;
    *length = n < 0 ? 0 : (n < held ? n : held);
    // An empty text yields a pointer to a literal instead of null, so callers can hand it to
    // memcpy or a comparison with length 0.
    return *length > 0 ? *h : "";
}

// Booleans of an ordering answer (kTextEqual, kTextAfter, kTextBefore).
bool OrderHolds(uint8_t op, int16_t order)
{
    // The default branch takes any other code as greater-or-equal, so callers must have checked
    // the operator with IsComparison, as the number, time, text and fixed string handlers do.
    switch (op) {
    case kOpLess:
        return order == kTextBefore;
    case kOpGreater:
        return order == kTextAfter;
    case kOpEqual:
        return order == kTextEqual;
    case kOpNotEqual:
        return order != kTextEqual;
    case kOpLessOrEqual:
        return order != kTextAfter;
    default:   // kOpGreaterOrEqual
        return order != kTextBefore;
    }
}

// Depends on the codes from kOpLess to kOpNotEqual being contiguous and holding nothing but
// comparisons; a new operator code must not be placed between them.
bool IsComparison(uint8_t op)
{
    return (op >= kOpLess && op <= kOpNotEqual) || op == kOpLessOrEqual || op == kOpGreaterOrEqual;
}

// These operators make OperateValues turn real operands into longints before dispatch. The shift
// and bit operators are tested as one contiguous range of codes, from kOpShiftRight to kOpTestBit.
bool IsIntegerOperator(uint8_t op)
{
    return op == kOpAnd || op == kOpOr || op == kOpExclusiveOr || (op >= kOpShiftRight && op <= kOpTestBit);
}

// 32-bit arithmetic with wrap-around.
int32_t Wrap(int64_t value)
{
    // Keeps the low 32 bits, going through unsigned types so that the narrowing is done on bits.
    // 2147483647 + 1 is 2147483648 in 64 bits, or 0x80000000, and comes back as -2147483648.
    // Callers must widen before they calculate, since a signed 32-bit overflow would already be
    // undefined.
    return int32_t(uint32_t(uint64_t(value)));
}

// Rounds toward zero, so -7 by 2 gives -3, and a zero divisor gives 0 instead of trapping.
int32_t TruncatedQuotient(int32_t l, int32_t r)
{
    if (r == 0)
        return 0;
    // The lowest longint divided by -1 does not fit in 32 bits and would be undefined as a plain
    // division. Negating in 64 bits and wrapping gives -2147483648 again.
    if (r == -1)
        return Wrap(-int64_t(l));
    return l / r;
}

// The result takes the sign of the dividend: -7 and 3 give -1. A divisor of -1 is answered
// directly because the lowest longint % -1 is undefined in C++, while the remainder is 0 for any
// dividend.
int32_t Remainder(int32_t l, int32_t r)
{
    if (r == 0 || r == -1)
        return 0;
    return l % r;
}

// --- families on plain numbers ---

int16_t RealOperator(uint8_t op, double l, double r, ValueCell* result)
{
    // The comparisons share one tolerance, so that exactly one of less, equal and greater holds
    // for ordinary numbers. With a tolerance of 0.001, 1.0 and 1.0005 are equal and neither is
    // less; 1.0 and 1.01 are less and not equal.
    double tolerance = ComparisonTolerance;
    bool equal = std::fabs(l - r) <= tolerance;
    switch (op) {
    case kOpAdd:
        SetReal(result, l + r);
        return 0;
    case kOpSubtract:
        SetReal(result, l - r);
        return 0;
    case kOpDivide:
        SetReal(result, l / r);
        return 0;
    case kOpMultiply:
        SetReal(result, l * r);
        return 0;
    case kOpLess:
        SetBoolean(result, r - l > tolerance);
        return 0;
    case kOpGreater:
        SetBoolean(result, l - r > tolerance);
        return 0;
    case kOpEqual:
        SetBoolean(result, equal);
        return 0;
    case kOpNotEqual:
        SetBoolean(result, !equal);
        return 0;
    case kOpPower:
        SetReal(result, RealPower(l, r));
        return 0;
    case kOpLessOrEqual:
        SetBoolean(result, equal || r - l > tolerance);
        return 0;
    case kOpGreaterOrEqual:
        SetBoolean(result, equal || l - r > tolerance);
        return 0;
    case kOpIntegerDivide:
        // Rounds down rather than toward zero, unlike the longint form: -7.0 by 2.0 gives -4.0
        // here, while TruncatedQuotient(-7, 2) gives -3.
        SetReal(result, std::floor(l / r));
        return 0;
    case kOpModulo:
        SetReal(result, RealModulo(l, r));
        return 0;
    default:
        return kErrNumberOperator;
    }
}

// Add, subtract, multiply, integer divide, modulo and the bit operators give longints, while
// divide and power give reals and the comparisons and the bit test give Booleans. Longint
// arithmetic is done in 64 bits and wrapped, so overflow is not reported as an error.
int16_t IntegerOperator(uint8_t op, int32_t l, int32_t r, ValueCell* result)
{
    // As an unsigned value a negative count becomes very large, so a shift by -1 falls under the
    // test for 32 or more and gives 0. That test is needed because C++ leaves shifts of 32 or more
    // undefined on a 32-bit value.
    uint32_t shift = uint32_t(r);
    switch (op) {
    case kOpAdd:
        SetLong(result, kCellLongint, Wrap(int64_t(l) + r));
        return 0;
    case kOpSubtract:
        SetLong(result, kCellLongint, Wrap(int64_t(l) - r));
        return 0;
    case kOpMultiply:
        SetLong(result, kCellLongint, Wrap(int64_t(l) * r));
        return 0;
    case kOpDivide:
        // Both sides are widened first, so 7 / 2 gives 3.5 and a zero divisor never reaches an
        // integer division.
        SetReal(result, double(l) / double(r));
        return 0;
    case kOpPower:
        SetReal(result, RealPower(double(l), double(r)));
        return 0;
    case kOpAnd:
        SetLong(result, kCellLongint, l & r);
        return 0;
    case kOpOr:
        SetLong(result, kCellLongint, l | r);
        return 0;
    case kOpExclusiveOr:
        SetLong(result, kCellLongint, l ^ r);
        return 0;
    case kOpIntegerDivide:
        SetLong(result, kCellLongint, TruncatedQuotient(l, r));
        return 0;
    case kOpModulo:
        SetLong(result, kCellLongint, Remainder(l, r));
        return 0;
    case kOpShiftRight:
        // The shift works on unsigned bits and fills with zeros from the left, so the sign is not
        // kept: -8 shifted right by 1 gives 2147483644.
        SetLong(result, kCellLongint, shift >= 32 ? 0 : int32_t(uint32_t(l) >> shift));
        return 0;
    case kOpShiftLeft:
        SetLong(result, kCellLongint, shift >= 32 ? 0 : int32_t(uint32_t(l) << shift));
        return 0;
    case kOpSetBit:
        // For the bit operators the bit number is taken modulo 32 by the mask, unlike a shift
        // count: bit 33 means bit 1, and -1 means bit 31.
        SetLong(result, kCellLongint, int32_t(uint32_t(l) | (1u << (shift & 31))));
        return 0;
    case kOpClearBit:
        SetLong(result, kCellLongint, int32_t(uint32_t(l) & ~(1u << (shift & 31))));
        return 0;
    case kOpTestBit:
        SetBoolean(result, (uint32_t(l) >> (shift & 31)) & 1u);
        return 0;
    default:
        if (!IsComparison(op))
            return kErrNumberOperator;
        SetBoolean(result, OrderHolds(op, l == r ? kTextEqual : (l > r ? kTextAfter : kTextBefore)));
        return 0;
    }
}

// Sum, difference, integer quotient and remainder of two times stay times, whereas divide,
// multiply and power give reals: 7200 / 3600 gives the real 2.0. Multiplying as doubles also keeps
// a large product from wrapping.
int16_t TimeOperator(uint8_t op, int32_t l, int32_t r, ValueCell* result)
{
    switch (op) {
    case kOpAdd:
        SetLong(result, kCellTime, Wrap(int64_t(l) + r));
        return 0;
    case kOpSubtract:
        SetLong(result, kCellTime, Wrap(int64_t(l) - r));
        return 0;
    case kOpDivide:
        SetReal(result, double(l) / double(r));
        return 0;
    case kOpMultiply:
        SetReal(result, double(l) * double(r));
        return 0;
    case kOpPower:
        SetReal(result, RealPower(double(l), double(r)));
        return 0;
    case kOpIntegerDivide:
        SetLong(result, kCellTime, TruncatedQuotient(l, r));
        return 0;
    case kOpModulo:
        SetLong(result, kCellTime, Remainder(l, r));
        return 0;
    default:
        if (!IsComparison(op))
            return kErrNumberOperator;
        SetBoolean(result, OrderHolds(op, l == r ? kTextEqual : (l > r ? kTextAfter : kTextBefore)));
        return 0;
    }
}

int16_t TextOperator(uint8_t op, const ValueCell* left, const ValueCell* right, ValueCell* result)
{
    int32_t leftLength = 0;
    int32_t rightLength = 0;
    const char* a = TextChars(left, &leftLength);
    const char* b = TextChars(right, &rightLength);
    if (op == kOpAdd) {
        // The left text is served first and the right one gets the room that remains. With a limit
        // of 10, lengths 8 and 5 give 8 + 2 characters, and the rest is dropped without an error.
        int32_t first = leftLength < kMaxOperatorText ? leftLength : kMaxOperatorText;
        int32_t second = rightLength < kMaxOperatorText - first ? rightLength : kMaxOperatorText - first;
        // The operands' handles stay where they are: nothing moves them
        // while the new block is made, but take the addresses again after.
        Handle text = SetNewText(result, first + second);
        // The copy uses the two lengths fixed before the allocation, as the block was sized for
        // them. When memory is short the result stays an empty Text and the operator still returns
        // 0; the reason is in LastToolboxError.
        if (text != nullptr) {
            a = TextChars(left, &leftLength);
            b = TextChars(right, &rightLength);
            std::memcpy(*text, a, size_t(first));
            std::memcpy(*text + first, b, size_t(second));
        }
        return 0;
    }
    if (!IsComparison(op))
        return kErrTextOperator;
    SetBoolean(result, OrderHolds(op, CompareTextOrdered(a, b, leftLength, rightLength)));
    return 0;
}

// Two dates can be subtracted or compared; adding them is an error. A date and a number go to
// DateArithmetic instead.
int16_t DateOperator(uint8_t op, const ValueCell* left, const ValueCell* right, ValueCell* result)
{
    VDateRecord l = DateOf(left);
    VDateRecord r = DateOf(right);
    switch (op) {
    case kOpSubtract: {
        // The difference is a real number of days, negative when the left date is the earlier one.
        // The status of DateToDays is not looked at, so the starting zeros matter if it writes
        // nothing.
        double leftDays = 0;
        double rightDays = 0;
        DateToDays(l, &leftDays);
        DateToDays(r, &rightDays);
        SetReal(result, leftDays - rightDays);
        return 0;
    }
    case kOpLess:
        SetBoolean(result, DateBefore(l, r));
        return 0;
    case kOpGreater:
        SetBoolean(result, DateAfter(l, r));
        return 0;
    case kOpEqual:
        SetBoolean(result, DatesEqual(l, r));
        return 0;
    case kOpNotEqual:
        SetBoolean(result, !DatesEqual(l, r));
        return 0;
    case kOpLessOrEqual:
        SetBoolean(result, DateOnOrBefore(l, r));
        return 0;
    case kOpGreaterOrEqual:
        SetBoolean(result, DateGreaterOrEqual(l, r));
        return 0;
    default:
        return kErrDateOperator;
    }
}

// Equality compares the stored bytes and so expects operands holding 0 or 1, while And and Or take
// any non-zero byte as true.
int16_t BooleanOperator(uint8_t op, uint8_t l, uint8_t r, ValueCell* result)
{
    switch (op) {
    case kOpEqual:
        SetBoolean(result, l == r);
        return 0;
    case kOpNotEqual:
        SetBoolean(result, l != r);
        return 0;
    case kOpAnd:
        SetBoolean(result, l != 0 && r != 0);
        return 0;
    case kOpOr:
        SetBoolean(result, l != 0 || r != 0);
        return 0;
    default:
        return kErrBooleanOperator;
    }
}

// 64-bit integers have no arithmetic here: comparisons see equal values,
// arithmetic gives a 64-bit 0.
int16_t Long64Operator(uint8_t op, ValueCell* result)
{
    // Equal, less-or-equal and greater-or-equal give true and the other three false, whatever the
    // operands hold. No operand is passed in for that reason.
    if (IsComparison(op)) {
        SetBoolean(result, op != kOpLess && op != kOpGreater && op != kOpNotEqual);
        return 0;
    }
    switch (op) {
    case kOpAdd:
    case kOpSubtract:
    case kOpDivide:
    case kOpMultiply:
    case kOpPower:
    case kOpIntegerDivide:
    case kOpModulo:
        SetLong64Zero(result);
        return 0;
    default:
        return kErrNumberOperator;
    }
}

// --- pictures ---

struct PictureData {
    // Borrowed from the cell, which still owns it; do not dispose it. Null stands for no picture,
    // and length is then 0.
    Handle data = nullptr;
    int32_t length = 0;   // within the block
};

PictureData PictureOf(const ValueCell* cell)
{
    PictureData picture;
    Handle h = CellHandle(cell, kCellDataHandleOffset);
    int32_t size = CellLong(cell, kCellDataSizeOffset);
    if (h == nullptr || *h == nullptr || size <= 0)
        return picture;
    // The size stored in the cell is cut to the size of the block, so readers working with length
    // stay inside the handle.
    int32_t held = TbGetHandleSize(h);
    picture.data = h;
    picture.length = size < held ? size : held;
    return picture;
}

// Releases nothing, so it suits a cell that owns no handle. The picture handlers call it before
// any drawing is made, which leaves a valid empty picture if a later step fails.
void SetEmptyPicture(ValueCell* cell)
{
    SetCellType(cell, kCellPicture);
    SetCellLong(cell, kCellDataSizeOffset, 0);
    SetCellHandle(cell, kCellDataHandleOffset, nullptr);
}

// The cell takes over the handle, and the caller must not dispose it afterwards. The size is read
// from the block itself, so it includes a trailer just appended.
void SetPicture(ValueCell* cell, Handle data)
{
    SetCellType(cell, kCellPicture);
    SetCellLong(cell, kCellDataSizeOffset, TbGetHandleSize(data));
    SetCellHandle(cell, kCellDataHandleOffset, data);
}

// New data holding the drawing of a hook (without trailer) and the
// trailer; an empty picture when the hook made nothing.
// A drawing that failed is reported (message 54) and gives an empty
// picture too.
void SetDrawnPicture(ValueCell* result, Handle drawn, OSErr error, const PictureTrailer& trailer)
{
    // Takes ownership of the drawn block: it ends up either in the result or disposed. A null
    // block without an error is an ordinary empty result and raises no message.
    SetEmptyPicture(result);
    if (drawn == nullptr) {
        if (error != kTbNoErr)
            ReportRuntimeError(kPictureMessage, error);
        return;
    }
    error = AppendPictureTrailer(drawn, TbGetHandleSize(drawn), trailer);
    if (error != kTbNoErr) {
        TbDisposeHandle(drawn);
        ReportRuntimeError(kPictureMessage, error);
        return;
    }
    SetPicture(result, drawn);
}

// The picture data without its trailer, as a new block for a hook.
int32_t DrawingLength(const PictureData& picture)
{
    // Data shorter than a trailer is passed whole, which also keeps the length from going
    // negative.
    return picture.length >= kPictureTrailerSize ? picture.length - kPictureTrailerSize : picture.length;
}

// Moves a picture by changing the offsets in its trailer, without redrawing it. Add raises the
// first offset, subtract lowers it, and divide, the only other operator the caller sends, raises
// the second. The operand is left alone, since the change is made in a copy.
int16_t MovePicture(const PictureData& picture, uint8_t op, int32_t n, ValueCell* result)
{
    PictureTrailer trailer;
    bool hasTrailer = ReadPictureTrailer(picture.data, picture.length, &trailer);
    // The sums are made in 64 bits because n can be any longint while the trailer keeps 16-bit
    // offsets. An offset of 32760 plus 10 gives 32770, above 32767, and is refused. The check
    // comes before the copy is made, so there is nothing to release on that path.
    int64_t first = trailer.firstOffset;
    int64_t second = trailer.secondOffset;
    if (op == kOpAdd)
        first += n;
    else if (op == kOpSubtract)
        first -= n;
    else
        second += n;
    if (first < INT16_MIN || first > INT16_MAX || second < INT16_MIN || second > INT16_MAX)
        return kErrPictureOffsetRange;
    trailer.firstOffset = int16_t(first);
    trailer.secondOffset = int16_t(second);
    Handle copy = nullptr;
    CloneHandle(picture.data, &copy);
    if (copy == nullptr) {
        // Failing to get memory is reported as a runtime message and not as an operator error: 0
        // is returned and the result stays the empty picture set by the caller.
        ReportRuntimeError(kPictureMessage, LastToolboxError);
        return 0;
    }
    // The block may be longer than the size the cell states, so the copy is cut to that size
    // first. The trailer must end the data, and bytes left behind it would put it in the wrong
    // place.
    int32_t length = picture.length;
    OSErr error = SetHandleSizeKeepErr(copy, length);
    if (error == kTbNoErr)
        error = hasTrailer ? WritePictureTrailer(copy, length, trailer) : AppendPictureTrailer(copy, length, trailer);
    if (error != kTbNoErr) {
        TbDisposeHandle(copy);
        ReportRuntimeError(kPictureMessage, error);
        return 0;
    }
    SetPicture(result, copy);
    return 0;
}

} // namespace

// --- pointers ---

bool PointerTargetsEqual(const uint8_t* a, const uint8_t* b)
{
    // The first byte only counts as zero or not zero, so two records with different non-zero
    // values there can still be equal. A named target never equals one given by field and table.
    if ((a[0] != 0) != (b[0] != 0))
        return false;
    if (a[0] != 0) {
        if (a[1] != b[1] || Long(a + kTargetIndexOffset) != Long(b + kTargetIndexOffset))
            return false;
        // The names are 32-byte Pascal strings: never read past them.
        unsigned char nameA[256] = {};
        unsigned char nameB[256] = {};
        std::memcpy(nameA, a + kTargetNameOffset, kTargetNameSize);
        std::memcpy(nameB, b + kTargetNameOffset, kTargetNameSize);
        // A 32-byte field holds the length byte and at most 31 characters, so a larger length is
        // cut to 31. Only the first 32 bytes of each buffer are copied, and the rest stays zero.
        nameA[0] = nameA[0] < kTargetNameSize ? nameA[0] : kTargetNameSize - 1;
        nameB[0] = nameB[0] < kTargetNameSize ? nameB[0] : kTargetNameSize - 1;
        return CompareNameOrRef(nameA, nameB) == kTextEqual;
    }
    int16_t depth = Word(a + kTargetDepthOffset);
    if (Word(a + kTargetFieldOffset) != Word(b + kTargetFieldOffset)
        || Word(a + kTargetTableOffset) != Word(b + kTargetTableOffset) || depth != Word(b + kTargetDepthOffset))
        return false;
    // Depth comes from the record and is limited to the 16 words the path can hold before it sizes
    // the comparison. A negative depth compares no words, so equal field, table and depth are then
    // enough.
    int32_t entries = depth < 0 ? 0 : (depth > kTargetPathEntries ? kTargetPathEntries : depth);
    return std::memcmp(a + kTargetPathOffset, b + kTargetPathOffset, size_t(entries) * 2) == 0;
}

// --- the families ---

void ComparePointers(OperatorCall* call)
{
    call->unsupported = false;
    if (call->op != kOpEqual && call->op != kOpNotEqual) {
        call->error = kErrIncompatibleOperands;
        return;
    }
    Handle a = CellHandle(call->left, kCellPointerHandleOffset);
    Handle b = CellHandle(call->right, kCellPointerHandleOffset);
    // A block shorter than a whole target record counts as nil, like a missing one, which lets
    // PointerTargetsEqual read its 42 bytes without checks. Two nil pointers are equal, and a nil
    // one differs from any other.
    bool nilA = a == nullptr || *a == nullptr || TbGetHandleSize(a) < kPointerTargetSize;
    bool nilB = b == nullptr || *b == nullptr || TbGetHandleSize(b) < kPointerTargetSize;
    bool equal = nilA || nilB
        ? nilA == nilB
        : PointerTargetsEqual(reinterpret_cast<const uint8_t*>(*a), reinterpret_cast<const uint8_t*>(*b));
    SetBoolean(call->result, call->op == kOpEqual ? equal : !equal);
    call->error = 0;
}

// Joins as well as compares. The characters lie inside the operand cells and not in handles, so
// making a new block cannot move them.
void CompareFixedStrings(OperatorCall* call)
{
    call->unsupported = false;
    call->error = 0;
    const unsigned char* a = call->left->bytes + kCellFixedStringOffset;
    const unsigned char* b = call->right->bytes + kCellFixedStringOffset;
    if (call->op == kOpAdd) {
        // A FixedString has one length byte, so a joined length up to 255 stays a FixedString,
        // with that length as its capacity. Longer results become a Text: 200 + 100 characters
        // give a Text of 300.
        int32_t total = a[0] + b[0];
        if (total <= 255) {
            ValueCell* result = call->result;
            SetCellType(result, kCellFixedString);
            SetCellWord(result, kCellFixedCapacityOffset, int16_t(total));
            unsigned char* out = result->bytes + kCellFixedStringOffset;
            std::memcpy(out + 1, a + 1, a[0]);
            std::memcpy(out + 1 + a[0], b + 1, b[0]);
            out[0] = uint8_t(total);
        } else {
            Handle text = SetNewText(call->result, total);
            // If the block cannot be made, the result is an empty Text and the error stays 0.
            if (text != nullptr) {
                std::memcpy(*text, a + 1, a[0]);
                std::memcpy(*text + a[0], b + 1, b[0]);
            }
        }
        return;
    }
    if (!IsComparison(call->op)) {
        call->error = kErrTextOperator;
        return;
    }
    SetBoolean(call->result, OrderHolds(call->op, CompareNameOrRef(a, b)));
}

void RepeatText(OperatorCall* call)
{
    call->unsupported = false;
    if (call->op != kOpMultiply) {
        call->error = kErrIncompatibleOperands;
        return;
    }
    call->error = 0;
    // Text and number may come in either order, so the text is looked for on the left first and
    // the other operand gives the count.
    bool textLeft = CellType(call->left) == kCellText;
    const ValueCell* text = textLeft ? call->left : call->right;
    int32_t n = RealToLong(NumberOf(textLeft ? call->right : call->left));
    int32_t length = 0;
    TextChars(text, &length);
    // A zero or negative count or an empty text gives an empty Text. Leaving here also keeps piece
    // at 1 or more, so it can divide the limit below.
    if (n <= 0 || length == 0) {
        SetNewText(call->result, 0);
        return;
    }
    // A text longer than the total gives one copy of its first characters.
    int32_t piece = length < kMaxOperatorText ? length : kMaxOperatorText;
    // Caps the count so that the total stays within the limit and only whole copies are made. With
    // a limit of 10 and a text of 3 characters, a count of 5 becomes 3 and the result has 9
    // characters. Comparing by division also keeps n * piece from overflowing.
    if (n > kMaxOperatorText / piece)
        n = kMaxOperatorText / piece;
    Handle out = SetNewText(call->result, n * piece);
    if (out == nullptr)
        return;
    // Making the block may have moved the operand: take its address again,
    // but copy only the length the block was sized for.
    int32_t held = 0;
    const char* chars = TextChars(text, &held);
    if (held < piece)
        piece = held;
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(*out + i * piece, chars, size_t(piece));
}

void DateArithmetic(OperatorCall* call)
{
    call->unsupported = false;
    if (call->op != kOpAdd && call->op != kOpSubtract) {
        call->error = kErrIncompatibleOperands;
        return;
    }
    call->error = 0;
    // The date may be either operand; the remaining one gives the number of days, turned into a
    // longint first.
    bool dateLeft = CellType(call->left) == kCellDate;
    VDateRecord date = DateOf(dateLeft ? call->left : call->right);
    int32_t n = RealToLong(NumberOf(dateLeft ? call->right : call->left));
    // A null date has no day number to move, so it is handed back unchanged whatever the number
    // is.
    if (IsNullDate(date)) {
        SetDate(call->result, date);
        return;
    }
    double days = 0;
    DateToDays(date, &days);
    // The count is negated as a double because the lowest longint has no positive counterpart in
    // 32 bits.
    days += call->op == kOpAdd ? double(n) : -double(n);
    VDateRecord moved{};
    DaysToDate(days, &moved);
    SetDate(call->result, moved);
}

// Works on the time and the number as reals, so a sum or difference with a plain number is a Real
// and not a Time. The four orderings compare exactly, while equal and not equal go through
// RealOperator and use its tolerance.
void TimeNumberOperator(OperatorCall* call)
{
    call->unsupported = false;
    call->error = 0;
    double l = NumberOf(call->left);
    double r = NumberOf(call->right);
    switch (call->op) {
    case kOpLess:
        SetBoolean(call->result, l < r);
        return;
    case kOpGreater:
        SetBoolean(call->result, l > r);
        return;
    case kOpLessOrEqual:
        SetBoolean(call->result, l <= r);
        return;
    case kOpGreaterOrEqual:
        SetBoolean(call->result, l >= r);
        return;
    case kOpAdd:
    case kOpSubtract:
    case kOpDivide:
    case kOpMultiply:
    case kOpEqual:
    case kOpNotEqual:
    case kOpPower:
    case kOpIntegerDivide:
    case kOpModulo:
        call->error = RealOperator(call->op, l, r, call->result);
        return;
    default:
        call->error = kErrNumberOperator;
        return;
    }
}

void PictureNumberOperator(OperatorCall* call)
{
    call->unsupported = false;
    call->error = 0;
    bool pictureLeft = CellType(call->left) == kCellPicture;
    PictureData picture = PictureOf(pictureLeft ? call->left : call->right);
    double number = NumberOf(pictureLeft ? call->right : call->left);
    // The result is an empty picture from here on, so a missing picture or an operator not listed
    // below gives an empty picture with error 0. Reading the operands first is harmless to them,
    // as PictureOf only borrows the handle.
    SetEmptyPicture(call->result);
    if (picture.data == nullptr)
        return;
    switch (call->op) {
    case kOpAdd:
    case kOpSubtract:
    case kOpDivide:
        call->error = MovePicture(picture, call->op, RealToLong(number), call->result);
        return;
    case kOpMultiply:
    case kOpScaleWidth:
    case kOpScaleHeight: {
        PictureTrailer trailer;
        (void)ReadPictureTrailer(picture.data, picture.length, &trailer);   // zeros without one
        // Multiply scales both axes, and the other two operators leave one axis at 1.0. With the
        // number 2, kOpScaleWidth gives 2.0 by 1.0 and kOpScaleHeight 1.0 by 2.0.
        double scaleX = call->op == kOpScaleHeight ? 1.0 : number;
        double scaleY = call->op == kOpScaleWidth ? 1.0 : number;
        OSErr error = kTbNoErr;
        Handle drawn = ScalePictureData(picture.data, DrawingLength(picture), scaleX, scaleY, &error);
        SetDrawnPicture(call->result, drawn, error, trailer);
        return;
    }
    default:
        return;
    }
}

void PictureCombine(OperatorCall* call)
{
    call->unsupported = false;
    call->error = 0;
    uint8_t op = call->op;
    // Rejected before the result is touched, so an unknown operator leaves it undefined.
    if (op != kOpAdd && op != kOpDivide && op != kOpAnd && op != kOpOr) {
        call->error = kErrPictureOperator;
        return;
    }
    PictureData left = PictureOf(call->left);
    PictureData right = PictureOf(call->right);
    SetEmptyPicture(call->result);
    if (left.data == nullptr || right.data == nullptr) {
        // With one side empty, the result is a deep copy of the other, its trailer included, and
        // the operator has no further effect. The copy must be deep because the operand cell keeps
        // its own handle. With both sides empty the result stays an empty picture.
        const ValueCell* other = left.data == nullptr ? call->right : call->left;
        if (PictureOf(other).data != nullptr)
            DuplicateValue(other, call->result);
        return;
    }
    PictureTrailer trailer;
    (void)ReadPictureTrailer(left.data, left.length, &trailer);   // zeros without one
    // The result inherits the left picture's trailer; only And and Or replace its mode, and the
    // right picture's trailer is not used.
    if (op == kOpAnd)
        trailer.mode = kPictureModeAnd;
    else if (op == kOpOr)
        trailer.mode = kPictureModeOr;
    OSErr error = kTbNoErr;
    static_assert(kOpAdd == kPictureBeside && kOpDivide == kPictureBelow && kOpAnd == kPictureOverAnd
            && kOpOr == kPictureOverOr,
        "the operator codes are the picture layer's placements");
    // Both drawings are passed without their trailers, and SetDrawnPicture puts a single one at
    // the end of the combined data.
    Handle drawn = CombinePictureData(left.data, DrawingLength(left), right.data, DrawingLength(right), op, &error);
    SetDrawnPicture(call->result, drawn, error, trailer);
}

// --- the entry ---

double RealModulo(double left, double right)
{
    // Whole numbers of the longint range round to themselves.
    if (left >= -2147483648.0 && left <= 2147483647.0 && right >= -2147483648.0 && right <= 2147483647.0) {
        // The range test above must come first, because converting a double outside the longint
        // range to int32_t is undefined; a NaN fails that test too. Converting back then shows
        // whether both numbers were whole: 7.0 and 3.0 take this path and give 1.0, while 7.5 does
        // not.
        const auto a = int32_t(left);
        const auto b = int32_t(right);
        if (double(a) == left && double(b) == right)
            return double(Remainder(a, b));
    }
    // Remainder settles a divisor that becomes 0 or -1, so this path cannot trap and gives 0 for
    // both.
    return double(Remainder(RealToLong(left), RealToLong(right)));
}

// Returns 0 or an operator error. The result must be a cell apart from both operands, since it is
// reset before they are read, and the right operand is changed for the caller when negate is set.
int16_t OperateValues(ValueCell* left, ValueCell* right, uint8_t op, ValueCell* result, bool negate)
{
    ResetCellFields(result);
    // Done before the copies are taken, so that they see the new sign. Only reals and longints are
    // negated and other types pass unchanged; the lowest longint wraps to itself.
    if (negate) {
        if (CellType(right) == kCellReal)
            SetCellReal(right, kCellValueOffset, -CellReal(right, kCellValueOffset));
        else if (CellType(right) == kCellLongint)
            SetCellLong(right, kCellValueOffset, Wrap(-int64_t(CellLong(right, kCellValueOffset))));
    }
    if (CellType(left) == kCellUndefined && op == kOpMultiply) {
        // The right operand has already been negated here if that was asked for. The copy is deep
        // so that the result owns its handles, and 0 is returned even when memory ran short and
        // the result stayed undefined.
        DuplicateValue(right, result);
        return 0;
    }

    ValueCell l;
    ValueCell r;
    ResetCellFields(&l);
    ResetCellFields(&r);
    // The copies share the handles of the caller's cells and must never be cleared, or those cells
    // would be left with released blocks. Conversions from here on change only the copies, so the
    // caller's operands keep their types.
    CopyValue(left, &l);
    CopyValue(right, &r);
    if (IsIntegerOperator(op)) {
        for (ValueCell* operand : {&l, &r})
            if (CellType(operand) == kCellReal)
                SetLong(operand, kCellLongint, RealToLong(CellReal(operand, kCellValueOffset)));
    }
    // After this step a longint on the left meets only another longint, so the real branch of the
    // dispatch also serves longint with text, date, time or picture: 3 * "ab" reaches RepeatText
    // as 3.0. A 64-bit left operand beside a longint stays as it is, because its branch accepts
    // that pair.
    if (CellType(&l) == kCellLongint && CellType(&r) != kCellLongint) {
        if (CellType(&r) == kCellLong64)
            SetLong64Zero(&l);
        else
            SetReal(&l, double(CellLong(&l, kCellValueOffset)));
    } else if (CellType(&l) == kCellLong64 && CellType(&r) != kCellLong64 && CellType(&r) != kCellLongint) {
        SetReal(&l, 0.0);
    }
    // A FixedString beside another type takes part as a temporary Text.
    OwnedHandle temporary;
    // At most one operand can meet the condition, as a FixedString beside a FixedString is left
    // alone, so one temporary handle is enough.
    for (ValueCell* operand : {&l, &r}) {
        ValueCell* other = operand == &l ? &r : &l;
        if (CellType(operand) == kCellFixedString && CellType(other) != kCellFixedString) {
            unsigned char string[256];
            (void)ValueToPString(operand, string);   // a FixedString always converts
            // The type must change before the call: PStringToTextValue would fill a cell that is
            // still a FixedString in place instead of making it a Text.
            SetCellType(operand, kCellUndefined);
            PStringToTextValue(string, operand);
            // The new block belongs to neither caller's cell, so this owner frees it on return.
            // Handlers therefore must not share an operand's handle into the result, only copy its
            // contents.
            temporary.Reset(CellHandle(operand, kCellTextHandleOffset));
        }
    }

    uint8_t leftType = CellType(&l);
    uint8_t rightType = CellType(&r);
    // The call starts as unsupported, and each handler or branch that recognises the pair of types
    // clears the flag, even if it then refuses the operator. A pair no branch takes keeps it set.
    OperatorCall call{&l, &r, op, result, true, 0};
    switch (leftType) {
    case kCellReal:
        if (IsNumber(rightType)) {
            call.unsupported = false;
            call.error = RealOperator(op, NumberOf(&l), NumberOf(&r), result);
        } else if (rightType == kCellText) {
            RepeatText(&call);
        } else if (rightType == kCellDate) {
            DateArithmetic(&call);
        } else if (rightType == kCellTime) {
            TimeNumberOperator(&call);
        } else if (rightType == kCellPicture) {
            PictureNumberOperator(&call);
        }
        break;
    case kCellLongint:
        if (rightType == kCellLongint) {
            call.unsupported = false;
            call.error = IntegerOperator(op, CellLong(&l, kCellValueOffset), CellLong(&r, kCellValueOffset), result);
        }
        break;
    case kCellText:
        if (rightType == kCellText) {
            call.unsupported = false;
            call.error = TextOperator(op, &l, &r, result);
        } else if (IsNumber(rightType)) {
            RepeatText(&call);
        }
        break;
    case kCellFixedString:
        if (rightType == kCellFixedString)
            CompareFixedStrings(&call);
        break;
    case kCellDate:
        if (rightType == kCellDate) {
            call.unsupported = false;
            call.error = DateOperator(op, &l, &r, result);
        } else if (IsNumber(rightType)) {
            DateArithmetic(&call);
        }
        break;
    case kCellTime:
        if (rightType == kCellTime) {
            call.unsupported = false;
            call.error = TimeOperator(op, CellLong(&l, kCellValueOffset), CellLong(&r, kCellValueOffset), result);
        } else if (IsNumber(rightType)) {
            TimeNumberOperator(&call);
        }
        break;
    case kCellBoolean:
        if (rightType == kCellBoolean) {
            call.unsupported = false;
            call.error = BooleanOperator(op, l.bytes[kCellValueOffset], r.bytes[kCellValueOffset], result);
        }
        break;
    case kCellPicture:
        if (rightType == kCellPicture)
            PictureCombine(&call);
        else if (IsNumber(rightType))
            PictureNumberOperator(&call);
        break;
    case kCellPointer:
        if (rightType == kCellPointer)
            ComparePointers(&call);
        break;
    case kCellLong64:
        // A longint on the right needs no conversion, since Long64Operator does not read the
        // operands.
        if (rightType == kCellLong64 || rightType == kCellLongint) {
            call.unsupported = false;
            call.error = Long64Operator(op, result);
        }
        break;
    default:
        break;
    }
    // The result needs no clearing on this path: with the flag still set no handler has run, so
    // the result is as it was after the reset.
    if (call.unsupported)
        return kErrIncompatibleOperands;
    // A handler may have written to the result before failing, as PictureNumberOperator does with
    // its empty picture, so it is cleared to keep an error from coming with a value.
    if (call.error != 0)
        ClearValue(result);
    return call.error;
}

// The conditions of OperateValues hold for this entry as well: a result cell of its own, and a
// right operand that changes when negate is set.
int16_t ApplyBinaryOperator(ValueCell* left, ValueCell* right, uint8_t op, ValueCell* result, bool negate)
{
    return OperateValues(left, right, op, result, negate);
}
