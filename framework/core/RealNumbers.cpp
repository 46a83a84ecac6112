// Reals of the runtime. Blocks are read and written through byte offsets
// recomputed after every allocation, since an allocation may move any
// unlocked block; counts come from the blocks' sizes only.
#include "framework/core/RealNumbers.h"

#include "framework/core/HandleHelpers.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMath.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Converts reals between 8-byte host doubles and 10-byte extended values, in plain arrays, in
// blocks of row handles and in the value field of query lines, and supplies the comparisons,
// rounding and math around them. The array functions take the count from the block's size,
// allocate or resize, then run one of two element loops; the two-dimensional converters apply the
// one-dimensional ones row by row. The public query-line converters all end in ConvertLines, which
// asks the structure behind sStructure which lines to touch, so a structure must be installed
// before lines with non-negative field numbers are converted.
double ComparisonTolerance = kDefaultComparisonTolerance;

namespace {

constexpr int32_t kDoubleSize = 8;

NullQueryLineStructure sNullStructure;
// Never null: it holds the null object or the address of a caller's structure, so ConvertLines
// calls through it unchecked. The structure is not owned.
QueryLineStructure* sStructure = &sNullStructure;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kStructureSlotListed = (RegisterDelegateSlot("QueryLineStructure",
    [](const void*) { return sStructure != &sNullStructure; }, nullptr), true);

// Goes through memcpy because block offsets need not suit T's alignment: the row handle of entry 1
// lies at 16 + 6 = 22.
template <typename T>
T ReadAt(const char* bytes, int32_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

template <typename T>
void WriteAt(char* bytes, int32_t offset, T value)
{
    std::memcpy(bytes + offset, &value, sizeof value);
}

// A block's bytes, or null for a null or purged handle.
char* BytesOf(Handle h)
{
    return h != nullptr ? *h : nullptr;
}

// Falls back to the memory-full code so that a failed allocation is never answered as 0, which
// callers take for success.
OSErr AllocationError()
{
    return LastToolboxError != 0 ? LastToolboxError : kTbMemFullErr;
}

// Value i moves from byte 10 * i to byte 8 * i, so the third value goes from 20 to 16. Both blocks
// must already be sized for count, since nothing is checked here.
void ExtendedToDoubles(const char* stored, char* doubles, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        double value;
        Extended80ToDouble(stored + i * kExtended80Size, &value);
        WriteAt(doubles, i * kDoubleSize, value);
    }
}

void DoublesToExtended(const char* doubles, char* stored, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        DoubleToExtended80(ReadAt<double>(doubles, i * kDoubleSize), stored + i * kExtended80Size);
}

// --- row entries ---

Handle RowOf(Handle array, int32_t row)
{
    // Dereferences the array anew on each call, so the entry is found even if an allocation has
    // moved the block since the last call.
    return ReadAt<Handle>(*array, row * kRowEntrySize + kRowEntryRowOffset);
}

void SetRowOf(Handle array, int32_t row, Handle rowHandle)
{
    WriteAt(*array, row * kRowEntrySize + kRowEntryRowOffset, rowHandle);
}

// --- query lines ---

void Swap16At(uint8_t* p)
{
    std::swap(p[0], p[1]);
}

void Swap32At(uint8_t* p)
{
    std::reverse(p, p + 4);
}

// Expects field and table in host order. A negative field passes before any table is looked at.
// Otherwise table 0 stands for defaultTable: with field 4, table 0, default 3 and 5 tables, the
// test is 4 <= FieldCount(3). The range check comes first because FieldCount may only be asked
// about an existing table.
bool LineIsConverted(int16_t field, int16_t table, int16_t defaultTable, int16_t tableCount)
{
    if (field < 0)
        return true;
    int16_t number = table != 0 ? table : defaultTable;
    if (number < 1 || number > tableCount)
        return false;
    return field <= sStructure->FieldCount(number);
}

void ConvertLines(void* lines, int32_t count, int16_t defaultTable, bool toStored, bool swap)
{
    // Runs before the early return, so even a call with no lines synchronises the structure, and
    // it precedes the table count read from that structure.
    sStructure->SyncStructure();
    if (lines == nullptr || count <= 0)
        return;
    int16_t tableCount = sStructure->TableCount();
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* line = static_cast<uint8_t*>(lines) + int64_t(i) * kQueryLineSize;
        // When reading, the numbers must be in host order before the test below: a stored 5 would
        // otherwise be seen as 1280 and compared with the field count.
        if (swap && !toStored) {
            Swap16At(line + kQueryLineFieldOffset);
            Swap16At(line + kQueryLineTableOffset);
        }
        const char* bytes = reinterpret_cast<const char*>(line);
        int16_t field = ReadAt<int16_t>(bytes, kQueryLineFieldOffset);
        int16_t table = ReadAt<int16_t>(bytes, kQueryLineTableOffset);
        if (LineIsConverted(field, table, defaultTable, tableCount)) {
            uint8_t* value = line + kQueryLineValueOffset;
            // The type is a single byte, so it reads the same in either byte order.
            switch (line[kQueryLineTypeOffset]) {
            case kQueryValueReal:
                if (toStored) {
                    // The double is read out by value before the result overwrites it. The stored
                    // form takes 10 bytes, so it also replaces the two bytes after the double.
                    DoubleToExtended80(ReadAt<double>(reinterpret_cast<char*>(value), 0), value);
                } else {
                    // Source and result share the same bytes, so the result goes through a local.
                    // Only 8 bytes are written back; the last two of the stored form stay as they
                    // were.
                    double real;
                    Extended80ToDouble(value, &real);
                    std::memcpy(value, &real, sizeof real);
                }
                break;
            case kQueryValueDate:
                if (swap)
                    std::reverse(value, value + 6);
                break;
            case kQueryValueShort:
            case kQueryValueShortB:
                if (swap)
                    Swap16At(value);
                break;
            case kQueryValueLong:
            case kQueryValueLongB:
                if (swap)
                    Swap32At(value);
                break;
            default:
                break;
            }
        }
        // When writing, the swap waits until here because the test above needed the numbers in
        // host order. It applies to lines that failed the test too.
        if (swap && toStored) {
            Swap16At(line + kQueryLineFieldOffset);
            Swap16At(line + kQueryLineTableOffset);
        }
    }
}

} // namespace

// --- comparisons ---

bool RealsEqual(double a, double b)
{
    // At the default tolerance 1.0 and 1.0000005 are equal, 1.0 and 1.00001 are not. A NaN operand
    // makes the comparison false.
    return std::fabs(b - a) <= ComparisonTolerance;
}

bool RealLessOrEqual(double a, double b)
{
    // Exact, without the tolerance: 1.0000005 <= 1.0 is false although RealsEqual accepts the
    // pair.
    return a <= b;
}

bool RealGreaterOrEqual(double a, double b)
{
    return a >= b;
}

bool RealLessTolerant(double a, double b)
{
    // A gap of exactly the tolerance is not less, which agrees with RealsEqual counting it as
    // equal.
    return b - a > ComparisonTolerance;
}

bool RealGreaterTolerant(double a, double b)
{
    return a - b > ComparisonTolerance;
}

// --- rounding, math and classification ---

void SetNumericEnv(int16_t mode)
{
    TbSetRoundingDirection(mode);
}

int32_t RealToLong(double value)
{
    double rounded = TbRoundReal(value);
    // Written as a negated range test so that NaN, which fails both comparisons, also takes this
    // branch; the cast below is undefined for such values. The limits apply after rounding. A
    // genuine -2147483648 cannot be told from the failure value.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        return std::numeric_limits<int32_t>::min();
    return int32_t(rounded);
}

int32_t RealToLongB(double value)
{
    return RealToLong(value);
}

double UnsignedToReal(uint32_t value)
{
    // Exact for every input, since a double has 53 significant bits; 4294967295 stays positive.
    return double(value);
}

double RealLn(const double* value)
{
    // Zero gives minus infinity and a negative argument NaN. The pointer is read unchecked, as in
    // the math functions below that take one.
    return double(std::log(static_cast<long double>(*value)));
}

double RealExp(const double* value)
{
    return double(std::exp(static_cast<long double>(*value)));
}

double RealSin(const double* value)
{
    return double(std::sin(static_cast<long double>(*value)));
}

double RealCos(const double* value)
{
    return double(std::cos(static_cast<long double>(*value)));
}

double RealTan(const double* value)
{
    return double(std::tan(static_cast<long double>(*value)));
}

double RealArcTan(const double* value)
{
    return double(std::atan(static_cast<long double>(*value)));
}

double RealPower(double x, double y)
{
    return TbPower(x, y);
}

bool RealIsNaN(double value)
{
    return std::isnan(value);
}

bool RealIsFinite(double value)
{
    return std::isfinite(value);
}

double RealMaxIgnoringNaN(double a, double b)
{
    if (std::isnan(a))
        return b;
    // Needed because comparisons with NaN are false: for 5 and NaN the last line would answer b,
    // the NaN.
    if (std::isnan(b))
        return a;
    return a > b ? a : b;
}

double RealMinIgnoringNaN(double a, double b)
{
    if (std::isnan(a))
        return b;
    if (std::isnan(b))
        return a;
    return a < b ? a : b;
}

// --- wide integers and integer markers ---

bool WideGreater(const Wide& a, const Wide& b)
{
    // The signed high words decide first; on a tie the low words compare as unsigned, which is
    // also right for negative values in two's complement.
    if (a.high != b.high)
        return a.high > b.high;
    return a.low > b.low;
}

bool WideEqual(const Wide& a, const Wide& b)
{
    return a.high == b.high && a.low == b.low;
}

void WideIncrement(Wide* variable)
{
    if (variable == nullptr)
        return;
    // A low word that wraps to 0 carries into the high one: {0, 0xFFFFFFFF} becomes {1, 0}. The
    // carry is added unsigned because signed overflow would be undefined.
    if (++variable->low == 0)
        variable->high = int32_t(uint32_t(variable->high) + 1u);
}

bool IsNegativeLong(const int32_t* value)
{
    return value != nullptr && *value < 0;
}

bool IsShortMax(int16_t value)
{
    return value == 32767;
}

bool IsLongMax(int32_t value)
{
    return value == 2147483647;
}

// --- real arrays ---

OSErr ConvertExtendedArrayToDoubles(Handle* variable)
{
    if (variable == nullptr || *variable == nullptr)
        return kTbNoErr;
    Handle source = *variable;
    if (*source == nullptr)
        return kTbMemPurgedErr;
    // Whole values only: a block of 25 bytes gives 2 values and a result of 16 bytes.
    int32_t count = TbGetHandleSize(source) / kExtended80Size;
    Handle result = NewHandleKeepErr(count * kDoubleSize);
    if (result == nullptr)
        return AllocationError();
    ExtendedToDoubles(*source, *result, count);
    *variable = result;
    return kTbNoErr;
}

OSErr DoublesToExtendedArray(Handle* variable)
{
    if (variable == nullptr || *variable == nullptr)
        return kTbNoErr;
    Handle source = *variable;
    if (*source == nullptr)
        return kTbMemPurgedErr;
    int32_t count = TbGetHandleSize(source) / kDoubleSize;
    // Each value grows from 8 to 10 bytes, so the new size could overflow 32 bits above 214748364
    // values. The opposite conversion shrinks and needs no such test.
    if (count > std::numeric_limits<int32_t>::max() / kExtended80Size)
        return kTbMemFullErr;
    Handle result = NewHandleKeepErr(count * kExtended80Size);
    if (result == nullptr)
        return AllocationError();
    DoublesToExtended(*source, *result, count);
    *variable = result;
    return kTbNoErr;
}

// Unlike the two functions above, it answers an error for a null handle and keeps the destination
// handle, so a row entry naming it stays valid. The two handles must differ: the resize would cut
// off source values before they are read.
OSErr ConvertExtendedArrayInto(Handle source, Handle destination)
{
    if (source == nullptr || destination == nullptr)
        return kTbNilHandleErr;
    if (*source == nullptr)
        return kTbMemPurgedErr;
    int32_t count = TbGetHandleSize(source) / kExtended80Size;
    OSErr err = SetHandleSizeKeepErr(destination, count * kDoubleSize);
    if (err != kTbNoErr)
        return err;
    // Locked only after the resize, which may need to move the destination block.
    HandleLockGuard lockSource(source);
    HandleLockGuard lockDestination(destination);
    ExtendedToDoubles(*source, *destination, count);
    return kTbNoErr;
}

// --- two-dimensional real arrays ---

OSErr Convert2DRealArrayToDoubles(Handle source, Handle destination)
{
    // Works in phases: drop surplus rows, resize, set up new entries, convert each row, and
    // dispose the source last. With 3 source rows and 5 old ones, rows 3 and 4 go and the block
    // shrinks to 48 bytes. After success the caller must no longer use source.
    if (source == nullptr || destination == nullptr)
        return kTbNilHandleErr;
    if (BytesOf(source) == nullptr || BytesOf(destination) == nullptr)
        return kTbMemPurgedErr;
    int32_t sourceRows = TbGetHandleSize(source) / kRowEntrySize;
    int32_t oldRows = TbGetHandleSize(destination) / kRowEntrySize;

    // Rows the source lacks go first; their entries are cleared so that a
    // failed resize leaves no disposed handle behind.
    for (int32_t row = sourceRows; row < oldRows; ++row) {
        Handle surplus = RowOf(destination, row);
        SetRowOf(destination, row, nullptr);
        if (surplus != nullptr)
            TbDisposeHandle(surplus);
    }
    OSErr err = SetHandleSizeKeepErr(destination, sourceRows * kRowEntrySize);
    if (err != kTbNoErr)
        return err;
    for (int32_t row = oldRows; row < sourceRows; ++row) {
        char* entry = *destination + row * kRowEntrySize;
        const char* from = *source + row * kRowEntrySize;
        // Leaves the row handle null, which tells the conversion loop to create the row. Entries
        // that already existed keep their own kind and value.
        std::memset(entry, 0, kRowEntrySize);
        entry[kRowEntryKindOffset] = from[kRowEntryKindOffset];
        WriteAt(entry, kRowEntryValueOffset, ReadAt<int16_t>(from, kRowEntryValueOffset));
    }

    // A failing row does not stop the loop; the remaining rows are still converted and the first
    // error is the one answered.
    OSErr firstError = kTbNoErr;
    for (int32_t row = 0; row < sourceRows; ++row) {
        Handle target = RowOf(destination, row);
        if (target == nullptr) {
            target = NewHandleKeepErr(0);
            if (target == nullptr) {
                if (firstError == kTbNoErr)
                    firstError = AllocationError();
                WriteAt<int32_t>(*destination, row * kRowEntrySize + kRowEntryLastIndexOffset, -1);
                continue;
            }
            SetRowOf(destination, row, target);
        }
        Handle from = RowOf(source, row);
        err = from != nullptr ? ConvertExtendedArrayInto(from, target)
                              : SetHandleSizeKeepErr(target, 0);
        if (err != kTbNoErr && firstError == kTbNoErr)
            firstError = err;
        // Taken from the row's actual size, so the index fits the block even after a failed
        // conversion: 24 bytes give 2, an empty row gives -1.
        int32_t values = TbGetHandleSize(target) / kDoubleSize;
        WriteAt<int32_t>(*destination, row * kRowEntrySize + kRowEntryLastIndexOffset, values - 1);
    }
    if (firstError != kTbNoErr)
        return firstError;

    for (int32_t row = 0; row < sourceRows; ++row) {
        Handle from = RowOf(source, row);
        if (from != nullptr)
            TbDisposeHandle(from);
    }
    TbDisposeHandle(source);
    return kTbNoErr;
}

OSErr Convert2DRealArrayToExtended(Handle* variable)
{
    if (variable == nullptr || *variable == nullptr)
        return kTbNoErr;
    Handle source = *variable;
    if (*source == nullptr)
        return kTbMemPurgedErr;
    int32_t size = TbGetHandleSize(source);
    if (size < 1 || uint8_t((*source)[kRowEntryKindOffset]) != kRealArrayKind)
        return kTbNoErr;
    Handle result = NewHandleKeepErr(size);
    if (result == nullptr)
        return AllocationError();
    // Brings over kinds, last indexes and 16-bit values. The indexes remain right because
    // conversion keeps each row's count.
    std::memcpy(*result, *source, size_t(size));
    int32_t rows = size / kRowEntrySize;
    // The copy must not name the caller's rows: clear them before converting
    // so that a failure disposes only rows made here.
    for (int32_t row = 0; row < rows; ++row)
        SetRowOf(result, row, nullptr);
    for (int32_t row = 0; row < rows; ++row) {
        // A local copy, so the conversion replaces this variable and not the source's entry. A
        // null row stays null and counts as success.
        Handle converted = RowOf(source, row);
        OSErr err = DoublesToExtendedArray(&converted);
        if (err != kTbNoErr) {
            // Stops before the failing row, whose local still names the caller's handle and must
            // not be disposed.
            for (int32_t done = 0; done < row; ++done) {
                Handle made = RowOf(result, done);
                if (made != nullptr)
                    TbDisposeHandle(made);
            }
            TbDisposeHandle(result);
            return err;
        }
        SetRowOf(result, row, converted);
    }
    *variable = result;
    return kTbNoErr;
}

// --- query lines ---

void SetQueryLineStructure(QueryLineStructure& structure)
{
    sStructure = &structure;
}

void ResetQueryLineStructure()
{
    sStructure = &sNullStructure;
}

// Changes real values only, and expects field and table numbers in host order.
void ConvertQueryLineReals(void* lines, int32_t count, int16_t defaultTable, bool toStored)
{
    ConvertLines(lines, count, defaultTable, toStored, false);
}

void SwapQueryLines(void* lines, int32_t count, int16_t defaultTable, bool toStored)
{
    ConvertLines(lines, count, defaultTable, toStored, true);
}

void ConvertQueryLinesToStored(void* lines, int32_t count, int16_t defaultTable)
{
    ConvertQueryLineReals(lines, count, defaultTable, true);
}

void ConvertQueryLinesToDoubles(void* lines, int32_t count, int16_t defaultTable)
{
    ConvertQueryLineReals(lines, count, defaultTable, false);
}
