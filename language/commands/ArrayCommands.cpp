// Array commands. How an array argument is handled:
//  1. The variable is read (VariableValueCell holds a shallow copy of its
//     value) and the copy is moved into a cell of the handler, so that the
//     protocol's cell is free again at once.
//  2. The handler changes the array in that cell: a resize works on the
//     variable's own block, a new array replaces it.
//  3. The cell is written back; the variable takes its storage over.
// Sorting never changes an array before every argument was checked.
#include "language/commands/ArrayCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/CodeBlock.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LinePlans.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/ValueOperators.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/TextCompare.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbRandom.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kStringArrayHeader = 2;
// The most elements an insertion grows an array to.
constexpr int32_t kMaxArrayElements = 0x7FFFFFF;

// --- reading and writing an array argument ---

// Steps 1 of the header: false when the argument is no variable or its
// read raised an error (nothing is held then).
bool TakeVariable(const uint8_t* argument, ValueCell* cell)
{
    ResetCell(cell);
    if (argument == nullptr || !ReadVariableArgument(argument))
        return false;
    ValueCell* held = VariableValueCell();
    if (LastLanguageError != 0) {
        ClearValue(held);
        ResetCell(held);
        return false;
    }
    std::memcpy(cell->bytes, held->bytes, sizeof cell->bytes);
    ResetCell(held);
    return true;
}

// Whether the cell read through the argument is the variable's own value
// (a whole variable, or a row shared with it) rather than a copy.
bool SharesVariable(const ValueCell* cell)
{
    return CurrentCommandProcess()->currentArrayIndex == -1 || IsArrayCellType(CellType(cell));
}

// Drops a cell taken from an argument without writing it.
void DropTaken(ValueCell* cell)
{
    if (!SharesVariable(cell))
        ClearValue(cell);
    ResetCell(cell);
}

// Step 3: the variable takes the cell over.
void WriteTaken(const uint8_t* argument, ValueCell* cell)
{
    CommandProcessState* state = CurrentCommandProcess();
    state->currentVariableKind = argument[kArgVariableKindOffset];
    int32_t index;
    std::memcpy(&index, argument + kArgVariableIndexOffset, sizeof index);
    state->currentArrayIndex = index;
    state->currentElementIndex = -1;
    VariableAccess access;
    access.reference = argument;
    access.kind = state->currentVariableKind;
    access.index = index;
    WriteVariableOfArg(access, cell);
    if (CellType(cell) != kCellUndefined)
        ClearValue(cell);
    ResetCell(cell);
}

// A direction marker (> or <) is an operator argument: a reference record
// of token kind 0 with the operator's code at byte 2.
bool IsMarkerArgument(const uint8_t* record)
{
    return record != nullptr && IsReferenceArg(record) && record[kArgTokenKindOffset] == TokOperator;
}

// --- element blocks ---

struct ElementBlock {
    Handle block = nullptr;
    uint8_t type = 0;
    int32_t first = 0;      // offset of element 0
    int32_t stride = 0;     // 0 for the bits of a boolean array
    int32_t last = 0;       // the highest element number the block holds
};

// The block of an array cell, its last element cut to the bytes held.
ElementBlock BlockOf(const ValueCell* cell)
{
    ElementBlock view;
    view.type = CellType(cell);
    view.block = CellHandle(cell, kCellArrayBlockOffset);
    const int32_t held = view.block != nullptr && *view.block != nullptr ? TbGetHandleSize(view.block) : 0;
    int32_t last = CellLong(cell, kCellArrayLastOffset);
    if (view.type == kCellBooleanArray) {
        const int64_t bits = int64_t(held) * 8 - 1;
        view.last = int32_t(last < bits ? last : bits);
    } else {
        int32_t stringSize = 0;
        if (view.type == kCellStringArray) {
            view.first = kStringArrayHeader;
            int16_t size = 0;
            if (held >= kStringArrayHeader)
                std::memcpy(&size, *view.block, sizeof size);
            stringSize = size;
        }
        view.stride = ArrayElementStride(view.type, stringSize);
        const int64_t room = view.stride > 0 ? (int64_t(held) - view.first) / view.stride - 1 : -1;
        view.last = int32_t(last < room ? last : room);
    }
    if (view.last < 0)
        view.last = 0;
    return view;
}

const uint8_t* ElementAt(const ElementBlock& view, int32_t i)
{
    return reinterpret_cast<const uint8_t*>(*view.block) + view.first + int64_t(i) * view.stride;
}

bool BitAt(const ElementBlock& view, int32_t i)
{
    return ((reinterpret_cast<const uint8_t*>(*view.block)[i / 8] >> (i % 8)) & 1) != 0;
}

template <typename T>
T Read(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
bool Below(T a, T b)
{
    return a < b;
}

// Not-a-number sorts after every number, so the order stays total.
bool RealBelow(double a, double b)
{
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

// The order of elements i and j of one key array: negative, 0, positive.
int CompareElements(const ElementBlock& view, int32_t i, int32_t j)
{
    auto order = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    switch (view.type) {
    case kCellRealArray: {
        const double a = Read<double>(ElementAt(view, i));
        const double b = Read<double>(ElementAt(view, j));
        return RealBelow(a, b) ? -1 : (RealBelow(b, a) ? 1 : 0);
    }
    case kCellIntegerArray:
        return order(Read<int16_t>(ElementAt(view, i)), Read<int16_t>(ElementAt(view, j)));
    case kCellLongintArray:
    case kCellTimeArray:
        return order(Read<int32_t>(ElementAt(view, i)), Read<int32_t>(ElementAt(view, j)));
    case kCellLong64Array:
        return order(Read<int64_t>(ElementAt(view, i)), Read<int64_t>(ElementAt(view, j)));
    case kCellDateArray: {
        // Day, month and year: compared year first.
        const uint8_t* a = ElementAt(view, i);
        const uint8_t* b = ElementAt(view, j);
        for (const int32_t at : {4, 2, 0}) {
            const int result = order(Read<int16_t>(a + at), Read<int16_t>(b + at));
            if (result != 0)
                return result;
        }
        return 0;
    }
    case kCellBooleanArray:
        return order(int(BitAt(view, i)), int(BitAt(view, j)));
    case kCellTextArray: {
        auto text = [&](int32_t k, int32_t* length) -> const void* {
            const uint8_t* at = ElementAt(view, k);
            *length = Read<int16_t>(at);
            Handle handle = Read<Handle>(at + 2);
            if (handle == nullptr || *handle == nullptr || *length <= 0) {
                *length = 0;
                return "";
            }
            const int32_t held = TbGetHandleSize(handle);
            if (*length > held)
                *length = held;
            return *handle;
        };
        int32_t lengthA = 0;
        int32_t lengthB = 0;
        const void* a = text(i, &lengthA);
        const void* b = text(j, &lengthB);
        const int16_t result = CompareTextOrdered(a, b, lengthA, lengthB);
        return result == kTextEqual ? 0 : (result == kTextBefore ? -1 : 1);
    }
    case kCellStringArray: {
        // A string longer than its element holds is cut to the element.
        unsigned char a[256];
        unsigned char b[256];
        for (auto [k, out] : {std::pair{i, a}, std::pair{j, b}}) {
            const uint8_t* at = ElementAt(view, k);
            const int32_t length = at[0] < view.stride ? at[0] : view.stride - 1;
            out[0] = uint8_t(length < 0 ? 0 : length);
            std::memcpy(out + 1, at + 1, out[0]);
        }
        const int16_t result = ComparePStrOrdered(a, b);
        return result == kTextEqual ? 0 : (result == kTextBefore ? -1 : 1);
    }
    default:
        // Pictures, pointers, BLOBs and rows have no order.
        return 0;
    }
}

// One key of a sort over numbers: elements 0 to n as 32-bit integers
// (words, long integers, times, Booleans as 0 and 1), 64-bit integers
// (64-bit numbers, and dates as year, then month, then day) or reals.
enum class NumericKind { kInt32, kInt64, kReal };
struct NumericKey {
    NumericKind kind = NumericKind::kInt32;
    int direction = 0;
    std::vector<int32_t> int32s;
    std::vector<int64_t> int64s;
    std::vector<double> reals;
};

// Reads elements 0 to n of a key array; false for an array of another kind
// (texts, strings, pictures, pointers), which the general comparison takes.
bool ReadNumericKey(const ElementBlock& view, int32_t n, int direction, NumericKey* key)
{
    key->direction = direction;
    const size_t count = size_t(n) + 1;
    switch (view.type) {
    case kCellRealArray:
        key->kind = NumericKind::kReal;
        key->reals.resize(count);
        for (int32_t i = 0; i <= n; ++i)
            key->reals[size_t(i)] = Read<double>(ElementAt(view, i));
        return true;
    case kCellIntegerArray:
    case kCellLongintArray:
    case kCellTimeArray:
    case kCellBooleanArray:
        key->kind = NumericKind::kInt32;
        key->int32s.resize(count);
        for (int32_t i = 0; i <= n; ++i) {
            int32_t value = 0;
            if (view.type == kCellIntegerArray)
                value = Read<int16_t>(ElementAt(view, i));
            else if (view.type == kCellBooleanArray)
                value = BitAt(view, i) ? 1 : 0;
            else
                value = Read<int32_t>(ElementAt(view, i));
            key->int32s[size_t(i)] = value;
        }
        return true;
    case kCellLong64Array:
    case kCellDateArray:
        key->kind = NumericKind::kInt64;
        key->int64s.resize(count);
        for (int32_t i = 0; i <= n; ++i) {
            const uint8_t* at = ElementAt(view, i);
            // A date: year, month and day, each a signed 16-bit number.
            key->int64s[size_t(i)] = view.type == kCellLong64Array ? Read<int64_t>(at)
                : int64_t(Read<int16_t>(at + 4)) * 65536 * 65536 + (int64_t(Read<int16_t>(at + 2)) + 32768) * 65536
                    + (int64_t(Read<int16_t>(at)) + 32768);
        }
        return true;
    default:
        return false;
    }
}

template <typename T>
const T* KeyValues(const NumericKey& key)
{
    if constexpr (std::is_same_v<T, double>)
        return key.reals.data();
    else if constexpr (std::is_same_v<T, int64_t>)
        return key.int64s.data();
    else
        return key.int32s.data();
}

// The order of elements a and b by one key: negative, 0, positive.
template <typename T>
int CompareKey(const T* values, int direction, int32_t a, int32_t b)
{
    const T x = values[a];
    const T y = values[b];
    if constexpr (std::is_same_v<T, double>)
        return RealBelow(x, y) ? -direction : (RealBelow(y, x) ? direction : 0);
    else
        return x < y ? -direction : (y < x ? direction : 0);
}

// Calls f with a value of the key's element type.
template <typename F>
void WithKeyType(const NumericKey& key, F&& f)
{
    switch (key.kind) {
    case NumericKind::kReal:
        f(double());
        break;
    case NumericKind::kInt64:
        f(int64_t());
        break;
    default:
        f(int32_t());
        break;
    }
}

// Sorts the element numbers by the keys. One or two keys are compared with
// their types fixed at compile time, so that each comparison reads the
// numbers directly. Every comparison is a strict weak order (a NaN after
// every number, equal to another NaN), which the library's stable sort
// needs.
void SortByNumericKeys(std::vector<int32_t>& order, const std::vector<NumericKey>& keys)
{
    if (keys.empty())
        return;
    if (keys.size() == 1) {
        WithKeyType(keys[0], [&](auto t0) {
            using T0 = decltype(t0);
            const T0* v0 = KeyValues<T0>(keys[0]);
            const int d0 = keys[0].direction;
            std::stable_sort(order.begin(), order.end(),
                [v0, d0](int32_t a, int32_t b) { return CompareKey(v0, d0, a, b) < 0; });
        });
        return;
    }
    if (keys.size() == 2) {
        WithKeyType(keys[0], [&](auto t0) {
            WithKeyType(keys[1], [&](auto t1) {
                using T0 = decltype(t0);
                using T1 = decltype(t1);
                const T0* v0 = KeyValues<T0>(keys[0]);
                const T1* v1 = KeyValues<T1>(keys[1]);
                const int d0 = keys[0].direction;
                const int d1 = keys[1].direction;
                std::stable_sort(order.begin(), order.end(), [v0, v1, d0, d1](int32_t a, int32_t b) {
                    const int result = CompareKey(v0, d0, a, b);
                    return result != 0 ? result < 0 : CompareKey(v1, d1, a, b) < 0;
                });
            });
        });
        return;
    }
    std::stable_sort(order.begin(), order.end(), [&keys](int32_t a, int32_t b) {
        for (const NumericKey& key : keys) {
            int result = 0;
            WithKeyType(key, [&](auto t) { result = CompareKey(KeyValues<decltype(t)>(key), key.direction, a, b); });
            if (result != 0)
                return result < 0;
        }
        return false;
    });
}

// A merge sort: n log n whatever the input, and it never reads outside
// the items, whatever the comparison answers.
template <typename T, typename Less>
void MergeSort(std::vector<T>& items, Less less)
{
    const size_t n = items.size();
    std::vector<T> buffer(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t low = 0; low < n; low += 2 * width) {
            const size_t middle = std::min(low + width, n);
            const size_t high = std::min(low + 2 * width, n);
            size_t a = low;
            size_t b = middle;
            size_t out = low;
            while (a < middle && b < high)
                buffer[out++] = less(items[b], items[a]) ? items[b++] : items[a++];
            while (a < middle)
                buffer[out++] = items[a++];
            while (b < high)
                buffer[out++] = items[b++];
        }
        items.swap(buffer);
    }
}

// Puts elements 1 to n of the array in the order given (order[k] is the
// element that becomes element k + 1).
void Permute(const ElementBlock& view, const std::vector<int32_t>& order)
{
    if (view.block == nullptr || *view.block == nullptr)
        return;
    auto* bytes = reinterpret_cast<uint8_t*>(*view.block);
    const size_t n = order.size();
    if (view.type == kCellBooleanArray) {
        std::vector<bool> bits(n);
        for (size_t k = 0; k < n; ++k)
            bits[k] = BitAt(view, order[k]);
        for (size_t k = 0; k < n; ++k) {
            const size_t i = k + 1;
            if (bits[k])
                bytes[i / 8] = uint8_t(bytes[i / 8] | (1u << (i % 8)));
            else
                bytes[i / 8] = uint8_t(bytes[i / 8] & ~(1u << (i % 8)));
        }
        return;
    }
    const size_t stride = size_t(view.stride);
    // Every byte is written before it is read: no need to clear it first.
    const std::unique_ptr<uint8_t[]> moved = std::make_unique_for_overwrite<uint8_t[]>(n * stride);
    if (stride == 4 || stride == 8) {
        // The common element sizes copied as whole words.
        for (size_t k = 0; k < n; ++k)
            std::memcpy(moved.get() + k * stride, ElementAt(view, order[k]), stride == 4 ? 4 : 8);
    } else {
        for (size_t k = 0; k < n; ++k)
            std::memcpy(moved.get() + k * stride, ElementAt(view, order[k]), stride);
    }
    std::memcpy(bytes + view.first + stride, moved.get(), n * stride);
}

// Sorts a numeric array that is its own only key in place; less is the
// ascending order.
template <typename T, typename Less>
void SortValues(const ElementBlock& view, int direction, Less less)
{
    const int32_t n = view.last;
    std::vector<T> values(static_cast<size_t>(n > 0 ? n : 0));
    for (int32_t k = 0; k < n; ++k)
        values[size_t(k)] = Read<T>(ElementAt(view, k + 1));
    MergeSort(values, [direction, less](T a, T b) { return direction > 0 ? less(a, b) : less(b, a); });
    std::memcpy(reinterpret_cast<uint8_t*>(*view.block) + view.first + view.stride, values.data(),
        values.size() * sizeof(T));
}

// The element size of a string array declared with the length: the length
// (at most 255) plus one, rounded up to even; 2 for no length.
int32_t StringElementSizeFor(int32_t length)
{
    if (length <= 0)
        return 2;
    return ((length > 255 ? 255 : length) + 2) & ~1;
}

struct SortArgument {
    const uint8_t* argument = nullptr;
    ValueCell cell{};
    int direction = 0;   // 1 ascending, -1 descending, 0 sorted along
};

// Reads the arguments of a sort; false after an error (nothing held).
bool ReadSortArguments(CommandFrame* frame, std::vector<SortArgument>* arrays)
{
    auto fail = [&](int16_t code) {
        for (SortArgument& array : *arrays)
            DropTaken(&array.cell);
        arrays->clear();
        if (code != 0)
            RaiseCommandError(code);
        return false;
    };
    for (int16_t n = 1; n <= frame->argumentCount; ++n) {
        const uint8_t* record = ArgRecord(frame, n);
        if (IsMarkerArgument(record)) {
            const int32_t code = record[kArgOperatorOffset];
            if (arrays->empty() || (code != kOpGreater && code != kOpLess) || arrays->back().direction != 0)
                return fail(kErrSortDirection);
            arrays->back().direction = code == kOpGreater ? 1 : -1;
            continue;
        }
        SortArgument array;
        array.argument = record;
        if (!TakeVariable(record, &array.cell))
            return fail(0);
        const bool isArray = IsArrayCellType(CellType(&array.cell));
        const bool sameCount = arrays->empty()
            || ArrayLastIndex(&array.cell) == ArrayLastIndex(&arrays->front().cell);
        arrays->push_back(array);
        if (!isArray)
            return fail(kErrSortNotAnArray);
        if (!sameCount)
            return fail(kErrSortCountsDiffer);
    }
    return true;
}

// The k-th number of a direction array (reals, integers or longints) as a
// real.
double DirectionAt(const ValueCell* numbers, int32_t k)
{
    ValueCell element;
    ResetCell(&element);
    GetArrayElementValue(numbers, k, -1, /*copy=*/true, &element);
    double value = 0;
    switch (CellType(&element)) {
    case kCellReal:
        value = CellReal(&element, kCellValueOffset);
        break;
    case kCellInteger:
        value = CellWord(&element, kCellValueOffset);
        break;
    case kCellLongint:
        value = CellLong(&element, kCellValueOffset);
        break;
    default:
        break;
    }
    ClearValue(&element);
    return value;
}

// The variable the k-th element of a pointer array points to, read
// shallow (the variable's own block: cell is forgotten, never released).
// 0, or the error: 75 for an empty pointer, 76 for a target that is no
// whole array variable.
int16_t PointedArray(const ValueCell* pointers, int32_t k, ValueCell* cell)
{
    ResetCell(cell);
    ValueCell element;
    ResetCell(&element);
    GetArrayElementValue(pointers, k, -1, /*copy=*/true, &element);
    const Handle handle = CellType(&element) == kCellPointer ? CellHandle(&element, kCellPointerHandleOffset) : nullptr;
    PointerRecord target;
    bool empty = true;
    if (handle != nullptr && *handle != nullptr && TbGetHandleSize(handle) >= kPointerRecordSize) {
        std::memcpy(target.bytes, *handle, sizeof target.bytes);
        empty = std::all_of(target.bytes, target.bytes + kPointerRecordSize, [](uint8_t b) { return b == 0; });
    }
    ClearValue(&element);
    if (empty)
        return kErrSortUndefinedPointer;
    VarRef reference;
    if (!RefFromVariableTarget(target, &reference) || reference.index != kNoIndex)
        return kErrSortNotAnArray;
    if (!GetVarRefValue(reference.kind, reference.name, cell, reference.localsOwner)
        || !IsArrayCellType(CellType(cell)) || LastLanguageError != 0) {
        ResetCell(cell);
        return kErrSortNotAnArray;
    }
    return 0;
}

// The pointer form of Sort arrays: a pointer array of n elements and an
// array of n numbers, the k-th saying what the k-th pointed array does
// (1 ascending key, -1 descending key, 0 sorted along). Every error is
// raised before anything is sorted. The pointed arrays are sorted in
// their own blocks.
void SortPointedArrays(const ValueCell* pointers, const ValueCell* numbers)
{
    const uint8_t numberType = CellType(numbers);
    if (numberType != kCellRealArray && numberType != kCellIntegerArray && numberType != kCellLongintArray) {
        RaiseCommandError(kErrSortNotANumberArray);
        return;
    }
    const int32_t n = ArrayLastIndex(pointers);
    if (ArrayLastIndex(numbers) != n) {
        RaiseCommandError(kErrSortCountsDiffer);
        return;
    }
    std::vector<int8_t> directions;
    for (int32_t k = 1; k <= n; ++k) {
        const double value = DirectionAt(numbers, k);
        if (value != 1 && value != -1 && value != 0) {
            RaiseCommandError(kErrSortDirection);
            return;
        }
        directions.push_back(int8_t(value));
    }
    std::vector<ValueCell> cells(size_t(n > 0 ? n : 0));
    std::vector<SortedArray> sorted;
    for (int32_t k = 1; k <= n; ++k) {
        ValueCell* cell = &cells[size_t(k - 1)];
        if (const int16_t error = PointedArray(pointers, k, cell); error != 0) {
            for (ValueCell& each : cells)
                ResetCell(&each);
            RaiseCommandError(error);
            return;
        }
        sorted.push_back(SortedArray{cell, directions[size_t(k - 1)]});
    }
    if (const int16_t error = SortMultipleArrays(sorted.data(), int32_t(sorted.size())); error != 0)
        RaiseCommandError(error);
    for (ValueCell& each : cells)
        ResetCell(&each);   // the variables' own blocks
}

} // namespace

// --- declaration ---

bool DeclareArrayValue(const CommandFrame* frame, int16_t n, uint8_t kind, int32_t count, int32_t stringLength,
    int32_t columns)
{
    const uint8_t* argument = ArgRecord(frame, n);
    ValueCell cell;
    if (!TakeVariable(argument, &cell))
        return false;
    // A string array of another element size is a new array.
    const bool force = kind == kCellStringArray && CellType(&cell) == kCellStringArray
        && BlockOf(&cell).stride != StringElementSizeFor(stringLength);
    bool declared = false;
    if (columns < 0)
        declared = DeclareArrayVariable(&cell, kind, count, /*silent=*/false, stringLength, force);
    else
        declared = DeclareTwoDimensionalArray(&cell, kind, count, columns, /*silent=*/false, stringLength);
    // A declaration that fails (a row of a two-dimensional array among
    // them) leaves the variable as it was rather than cleared: what it held
    // is not lost to an error of the new size.
    if (!declared || LastLanguageError != 0) {
        DropTaken(&cell);
        return false;
    }
    WriteTaken(argument, &cell);
    return LastLanguageError == 0;
}

void CmdDeclareArray(CommandFrame* frame)
{
    uint8_t kind = 0;
    switch (frame->commandNumber) {
    case kCommandStringArray:
        kind = kCellStringArray;
        break;
    case kCommandRealArray:
        kind = kCellRealArray;
        break;
    case kCommandIntegerArray:
        kind = kCellIntegerArray;
        break;
    case kCommandLongintArray:
        kind = kCellLongintArray;
        break;
    case kCommandTextArray:
        kind = kCellTextArray;
        break;
    case kCommandBooleanArray:
        kind = kCellBooleanArray;
        break;
    case kCommandDateArray:
        kind = kCellDateArray;
        break;
    case kCommandPictureArray:
        kind = kCellPictureArray;
        break;
    case kCommandPointerArray:
        kind = kCellPointerArray;
        break;
    default:
        return;
    }
    int16_t variable = 1;
    int32_t length = 0;
    if (kind == kCellStringArray) {
        length = GetArgLong(frame, 1);
        variable = 2;
    }
    if (frame->argumentCount < variable + 1)
        return;
    const int32_t count = GetArgLong(frame, int16_t(variable + 1));
    if (count < 0)
        return;
    int32_t columns = -1;
    if (GetOptionalArgLong(frame, int16_t(variable + 2), &columns) && columns < 0)
        return;
    // A failed declaration has raised its error and left the variable as it was.
    (void)DeclareArrayValue(frame, variable, kind, count, length, columns);
}

// --- sorting ---

int16_t SortMultipleArrays(const SortedArray* arrays, int32_t count, int32_t rows)
{
    std::vector<ElementBlock> views;
    int32_t n = rows >= 0 ? rows : INT32_MAX;
    for (int32_t k = 0; k < count; ++k) {
        if (arrays[k].cell == nullptr || !IsArrayCellType(CellType(arrays[k].cell)))
            return kErrSortNotAnArray;
        const int32_t last = ArrayLastIndex(arrays[k].cell);
        if (rows >= 0 ? last < rows : last != ArrayLastIndex(arrays[0].cell))
            return kErrSortCountsDiffer;
        views.push_back(BlockOf(arrays[k].cell));
        if (rows < 0)
            n = std::min(n, views.back().last);
    }
    if (count < 1 || n < 2)
        return 0;
    if (count == 1 && views[0].last == n && arrays[0].direction != 0) {
        const int direction = arrays[0].direction;
        switch (views[0].type) {
        case kCellRealArray:
            SortValues<double>(views[0], direction, RealBelow);
            return 0;
        case kCellIntegerArray:
            SortValues<int16_t>(views[0], direction, Below<int16_t>);
            return 0;
        case kCellLongintArray:
        case kCellTimeArray:
            SortValues<int32_t>(views[0], direction, Below<int32_t>);
            return 0;
        case kCellLong64Array:
            SortValues<int64_t>(views[0], direction, Below<int64_t>);
            return 0;
        default:
            break;
        }
    }
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
        order[size_t(k)] = k + 1;
    // Keys that are all numbers, dates or Booleans are read once into
    // typed vectors: each comparison then reads two numbers instead of
    // decoding two elements.
    std::vector<NumericKey> keys;
    bool numeric = true;
    for (int32_t k = 0; k < count && numeric; ++k) {
        if (arrays[k].direction == 0)
            continue;
        keys.emplace_back();
        numeric = ReadNumericKey(views[size_t(k)], n, arrays[k].direction, &keys.back());
    }
    if (numeric) {
        SortByNumericKeys(order, keys);
        for (const ElementBlock& view : views)
            Permute(view, order);
        return 0;
    }
    MergeSort(order, [&](int32_t a, int32_t b) {
        for (int32_t k = 0; k < count; ++k) {
            if (arrays[k].direction == 0)
                continue;
            const int result = CompareElements(views[size_t(k)], a, b) * arrays[k].direction;
            if (result != 0)
                return result < 0;
        }
        return false;
    });
    for (const ElementBlock& view : views)
        Permute(view, order);
    return 0;
}

void CmdSortArrays(CommandFrame* frame)
{
    if (frame->argumentCount < 1) {
        RaiseCommandError(kErrArgNotAnArray);
        return;
    }
    if (frame->commandNumber == kCommandSortArrays && frame->argumentCount == 2
        && !IsMarkerArgument(ArgRecord(frame, 1)) && !IsMarkerArgument(ArgRecord(frame, 2))) {
        ValueCell pointers;
        if (!TakeVariable(ArgRecord(frame, 1), &pointers))
            return;
        if (CellType(&pointers) == kCellPointerArray) {
            ValueCell numbers;
            if (TakeVariable(ArgRecord(frame, 2), &numbers)) {
                SortPointedArrays(&pointers, &numbers);
                DropTaken(&numbers);
            }
            DropTaken(&pointers);
            return;
        }
        DropTaken(&pointers);
    }
    std::vector<SortArgument> arrays;
    if (!ReadSortArguments(frame, &arrays))
        return;
    bool anyKey = false;
    for (const SortArgument& array : arrays)
        anyKey = anyKey || array.direction != 0;
    if (!anyKey) {
        if (frame->commandNumber == kCommandSortArrays) {
            for (SortArgument& array : arrays)
                DropTaken(&array.cell);
            RaiseCommandError(kErrSortDirection);
            return;
        }
        arrays.front().direction = 1;
    }
    std::vector<SortedArray> sorted;
    for (SortArgument& array : arrays)
        sorted.push_back(SortedArray{&array.cell, int8_t(array.direction)});
    // ReadSortArguments refused what the sort would refuse: it cannot fail here.
    (void)SortMultipleArrays(sorted.data(), int32_t(sorted.size()));
    // The blocks were sorted in place: each variable is written back so
    // that it counts the change.
    for (SortArgument& array : arrays)
        WriteTaken(array.argument, &array.cell);
}

// --- size and random ---

void CmdArraySize(CommandFrame* frame)
{
    ValueCell cell;
    if (!TakeVariable(ArgRecord(frame, 1), &cell))
        return;
    const int32_t last = ArrayLastIndex(&cell);
    DropTaken(&cell);
    if (last < 0) {
        RaiseCommandError(kErrArgNotAnArray);
        return;
    }
    SetResultLong(frame, last);
}

void CmdRandom(CommandFrame* frame)
{
    SetResultLong(frame, int32_t(TbRandom()) & kRandomMask);
}

namespace {

// The number CmdRandom leaves, for decoded element lines; nothing drawn
// when the command has another handler.
bool RandomAsReal(int16_t command, const double*, int16_t count, double* result)
{
    if (count != 0 || CommandHandlerFor(command) != CmdRandom)
        return false;
    *result = double(int32_t(TbRandom()) & kRandomMask);
    return true;
}

} // namespace

// --- copying, searching and appending ---

namespace {

// The message of a copy that memory could not hold.
constexpr int16_t kMessageCopyArrayMemory = 68;

// Whether a value of this type may be looked for in, or appended to, an
// array of that type.
bool ValueSuitsArray(uint8_t arrayType, uint8_t valueType, bool appending)
{
    switch (arrayType) {
    case kCellRealArray:
    case kCellIntegerArray:
    case kCellLongintArray:
        return valueType == kCellReal || valueType == kCellLongint
            || (appending && (valueType == kCellInteger || valueType == kCellTime));
    case kCellDateArray:
        return valueType == kCellDate;
    case kCellTextArray:
    case kCellStringArray:
        return valueType == kCellText || valueType == kCellFixedString || (appending && valueType == kCellString);
    case kCellPictureArray:
        return appending && valueType == kCellPicture;
    case kCellPointerArray:
        return valueType == kCellPointer;
    case kCellBooleanArray:
        return valueType == kCellBoolean;
    case kCellLong64Array:
        return appending && valueType == kCellLong64;
    default:
        return false;
    }
}

// This client runs every method interpreted: the compiled-code steps
// (a pending array kind, error 61) never apply.
void CmdCopyArray(CommandFrame* frame)
{
    ValueCell source;
    if (!TakeVariable(ArgRecord(frame, 1), &source))
        return;
    if (ArrayLastIndex(&source) < 0) {
        DropTaken(&source);
        RaiseCommandError(kErrArgNotAnArray);
        return;
    }
    ValueCell copy;
    ResetCell(&copy);
    DuplicateValue(&source, &copy);
    DropTaken(&source);
    if (CellType(&copy) == kCellUndefined) {
        ReportRuntimeError(kMessageCopyArrayMemory, LastToolboxError);
        return;
    }
    const uint8_t* argument = GetVarArg(frame, 2);
    if (argument == nullptr || LastLanguageError != 0) {
        if (argument != nullptr)
            ResetCell(VariableValueCell());
        ClearValue(&copy);
        return;
    }
    AssignVariableArgument(argument, &copy);
}

// Find in array and Count in array: the first match from the start
// element (1 without one), or how many there are; -1 when none or refused.
void FindOrCount(CommandFrame* frame, bool counting)
{
    SetResultLong(frame, -1);
    ValueCell array;
    if (!TakeVariable(ArgRecord(frame, 1), &array))
        return;
    const ValueCell* value = ArgValue(frame, 2);
    int32_t start = 1;
    (void)GetOptionalArgLong(frame, 3, &start);   // absent: from the first element
    int32_t result = -1;
    if (ArrayLastIndex(&array) < 0) {
        RaiseCommandError(kErrArgNotAnArray);
    } else if (value == nullptr || !ValueSuitsArray(CellType(&array), CellType(value), false)) {
        RaiseCommandError(kErrArgElementType);
    } else if (start >= 0) {
        int32_t count = 0;
        const int32_t found = FindInArray(&array, value, start, counting ? &count : nullptr);
        result = counting ? count : found;
    }
    DropTaken(&array);
    SetResultLong(frame, result);
}

void CmdFindInArray(CommandFrame* frame)
{
    FindOrCount(frame, false);
}

void CmdCountInArray(CommandFrame* frame)
{
    FindOrCount(frame, true);
}

// The array type a first appended value makes.
uint8_t ArrayTypeFor(uint8_t valueType)
{
    switch (valueType) {
    case kCellReal:
    case kCellInteger:
    case kCellTime:
        return kCellRealArray;
    case kCellLongint:
        return kCellLongintArray;
    case kCellDate:
        return kCellDateArray;
    case kCellText:
    case kCellString:
    case kCellFixedString:
        return kCellTextArray;
    case kCellPicture:
        return kCellPictureArray;
    case kCellPointer:
        return kCellPointerArray;
    case kCellBoolean:
        return kCellBooleanArray;
    case kCellLong64:
        return kCellLong64Array;
    default:
        return kCellUndefined;
    }
}

// This client runs every method interpreted: the compiled-code steps
// (error 54 for an undefined array) never apply.
void CmdAppendToArray(CommandFrame* frame)
{
    const uint8_t* argument = ArgRecord(frame, 1);
    const ValueCell* value = ArgValue(frame, 2);
    ValueCell array;
    if (!TakeVariable(argument, &array))
        return;
    if (CellType(&array) == kCellUndefined) {
        const uint8_t type = value != nullptr ? ArrayTypeFor(CellType(value)) : kCellUndefined;
        if (type == kCellUndefined) {
            DropTaken(&array);
            RaiseCommandError(kErrArgElementType);
            return;
        }
        if (!DeclareArrayVariable(&array, type, 0, false, 0, true)) {
            DropTaken(&array);
            return;
        }
    }
    const int32_t last = ArrayLastIndex(&array);
    if (last < 0 || value == nullptr || !ValueSuitsArray(CellType(&array), CellType(value), true)) {
        DropTaken(&array);
        RaiseCommandError(last < 0 ? kErrArgNotAnArray : kErrArgElementType);
        return;
    }
    if (!DeclareArrayVariable(&array, kCellUndefined, last + 1, false, 0, false)) {
        WriteTaken(argument, &array);
        return;
    }
    ProcessVariables* state = CurrentProcessVariables();
    const int32_t savedIndex = state->currentIndex;
    const int32_t savedElement = state->currentElement;
    state->currentIndex = last + 1;
    state->currentElement = -1;
    // A value that does not store leaves its error raised; the grown array
    // is written back all the same, so the variable's block is not lost.
    (void)ArrayElementAssign(&array, value);
    state->currentIndex = savedIndex;
    state->currentElement = savedElement;
    WriteTaken(argument, &array);
}

// Insert in array and Delete from array: array; position; [count, 1
// without one].
void CmdInsertOrDeleteElements(CommandFrame* frame)
{
    const uint8_t* argument = ArgRecord(frame, 1);
    const int32_t position = GetArgLong(frame, 2);
    int32_t count = 1;
    (void)GetOptionalArgLong(frame, 3, &count);   // absent: one element
    ValueCell array;
    if (!TakeVariable(argument, &array))
        return;
    const int16_t error = InsertDeleteArrayElements(&array, count,
        frame->commandNumber == kCommandInsertInArray, position);
    if (error != 0) {
        DropTaken(&array);
        RaiseCommandError(error);
        return;
    }
    WriteTaken(argument, &array);
}

// Rows of a two-dimensional array are inserted and deleted as their
// element cells: each row belongs to its cell, so moving the cells moves
// the rows. A new row is an empty array of row 0's kind, columns and
// element size (undefined when memory is short).
int16_t InsertDeleteRows(ValueCell* array, int32_t count, bool insert, int32_t position, int32_t last)
{
    Handle block = CellHandle(array, kCellArrayBlockOffset);
    const int32_t stride = ArrayElementStride(kCellArrayOfArrays, 0);
    auto at = [&](int32_t i) { return *block + int64_t(i) * stride; };
    auto resize = [&](int32_t newLast) {
        if (SetHandleSizeKeepErr(block, int32_t((int64_t(newLast) + 1) * stride)) != 0)
            return false;
        SetCellLong(array, kCellArrayLastOffset, newLast);
        return true;
    };
    auto leaveUndefined = [&](int32_t i) {
        std::memset(at(i), 0, size_t(stride));
        at(i)[kCellTypeOffset] = char(kCellUndefined);
    };
    if (block == nullptr || *block == nullptr || TbGetHandleSize(block) < (int64_t(last) + 1) * stride)
        return kErrArgNotAnArray;
    if (insert) {
        if (position < 1)
            return kErrArgIndexOutOfRange;
        position = std::min(position, last + 1);
        if (int64_t(last) + count > kMaxArrayElements || (int64_t(last) + count + 1) * stride > INT32_MAX
            || !resize(last + count))
            return kErrArgArrayMemory;
        if (last >= position)
            std::memmove(at(position + count), at(position), size_t(last - position + 1) * size_t(stride));
        ValueCell row0;
        ResetCell(&row0);
        std::memcpy(row0.bytes, at(0), size_t(stride));
        const uint8_t rowType = CellType(&row0);
        const int32_t columns = IsArrayCellType(rowType) ? ArrayLastIndex(&row0) : -1;
        int32_t stringLength = 0;
        if (rowType == kCellStringArray) {
            Handle rowBlock = CellHandle(&row0, kCellArrayBlockOffset);
            int16_t size = 0;
            if (rowBlock != nullptr && *rowBlock != nullptr && TbGetHandleSize(rowBlock) >= 2)
                std::memcpy(&size, *rowBlock, sizeof size);
            stringLength = size - 1;
        }
        ResetCell(&row0);   // row 0's own cell, only read
        for (int32_t i = position; i < position + count; ++i) {
            // The cell still holds the bytes of a moved row's cell.
            leaveUndefined(i);
            if (columns < 0)
                continue;
            ValueCell row;
            ResetCell(&row);
            if (DeclareArrayVariable(&row, rowType, columns, true, stringLength, true))
                std::memcpy(at(i), row.bytes, size_t(stride));
        }
        return 0;
    }
    if (position < 1 || position > last)
        return kErrArgIndexOutOfRange;
    count = std::min(count, last - position + 1);
    for (int32_t i = position; i < position + count; ++i) {
        ValueCell row;
        ResetCell(&row);
        std::memcpy(row.bytes, at(i), size_t(stride));
        ClearValue(&row);
    }
    if (position + count <= last)
        std::memmove(at(position), at(position + count), size_t(last - position - count + 1) * size_t(stride));
    // Shrinking the block never fails; the count follows it.
    (void)resize(last - count);
    return 0;
}

} // namespace

int16_t InsertDeleteArrayElements(ValueCell* array, int32_t count, bool insert, int32_t position)
{
    const uint8_t type = CellType(array);
    const int32_t last = ArrayLastIndex(array);
    if (last < 0)
        return kErrArgNotAnArray;
    // Nothing to do for no elements, a negative position or while an
    // error is pending; position 0 is refused below.
    if (count <= 0 || position < 0 || LastLanguageError != 0)
        return 0;
    if (type == kCellArrayOfArrays)
        return InsertDeleteRows(array, count, insert, position, last);
    ProcessVariables* variables = CurrentProcessVariables();
    const int32_t savedIndex = variables->currentIndex;
    const int32_t savedElement = variables->currentElement;
    // Element to of the array takes a copy of element from's value.
    auto move = [&](int32_t from, int32_t to) {
        ValueCell value;
        ResetCell(&value);
        GetArrayElementValue(array, from, -1, /*copy=*/true, &value);
        variables->currentIndex = to;
        variables->currentElement = -1;
        // Same kind of element: the assignment cannot be refused.
        (void)ArrayElementAssign(array, &value);
        ClearValue(&value);
    };
    if (insert) {
        if (position < 1)
            return kErrArgIndexOutOfRange;
        position = std::min(position, last + 1);
        if (int64_t(last) + count > kMaxArrayElements)
            return kErrArgArrayMemory;
        if (!DeclareArrayVariable(array, kCellUndefined, last + count, true, 0, false))
            return kErrArgArrayMemory;
        // An element past the old end is empty: its value clears the new ones.
        ValueCell empty;
        ResetCell(&empty);
        GetArrayElementValue(array, last + count, -1, /*copy=*/true, &empty);
        for (int32_t i = last; i >= position; --i)
            move(i, i + count);
        for (int32_t i = position; i < position + count; ++i) {
            variables->currentIndex = i;
            variables->currentElement = -1;
            // Same kind of element: the assignment cannot be refused.
            (void)ArrayElementAssign(array, &empty);
        }
        ClearValue(&empty);
    } else {
        if (position < 1 || position > last)
            return kErrArgIndexOutOfRange;
        count = std::min(count, last - position + 1);
        for (int32_t i = position; i + count <= last; ++i)
            move(i + count, i);
        if (!DeclareArrayVariable(array, kCellUndefined, last - count, true, 0, false)) {
            variables->currentIndex = savedIndex;
            variables->currentElement = savedElement;
            return kErrArgArrayMemory;
        }
    }
    variables->currentIndex = savedIndex;
    variables->currentElement = savedElement;
    return 0;
}

void RegisterArrayCommands()
{
    for (const int16_t command : {kCommandStringArray, kCommandRealArray, kCommandIntegerArray, kCommandLongintArray,
             kCommandTextArray, kCommandBooleanArray, kCommandDateArray, kCommandPictureArray, kCommandPointerArray})
        RegisterCommand(command, CmdDeclareArray);
    RegisterCommand(kCommandSortArray, CmdSortArrays);
    RegisterCommand(kCommandSortArrays, CmdSortArrays);
    RegisterCommand(kCommandArraySize, CmdArraySize);
    RegisterCommand(kCommandRandom, CmdRandom);
    RegisterElementSource(kCommandRandom, RandomAsReal);
    RegisterCommand(kCommandCopyArray, CmdCopyArray);
    RegisterCommand(kCommandFindInArray, CmdFindInArray);
    RegisterCommand(kCommandCountInArray, CmdCountInArray);
    RegisterCommand(kCommandAppendToArray, CmdAppendToArray);
    RegisterCommand(kCommandInsertInArray, CmdInsertOrDeleteElements);
    RegisterCommand(kCommandDeleteFromArray, CmdInsertOrDeleteElements);
}
