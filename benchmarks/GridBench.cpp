// A list box over the language's process arrays, as the program wires it.
//   BM_ListBoxSortTwoColumns: sorting 1,000,000 rows by two columns (a long
//     integer key with many equal values, then a real key), carrying a
//     third column and the selection along (VGridView::SortByColumns through
//     the language's multi-array sort), against std::stable_sort of the same
//     two keys over row indexes followed by the same permutation applied to
//     the same four arrays. Both sides start each round from the same
//     unsorted copy, restored outside the timing, and both check the order
//     they leave; the two orders are compared once.
//   BM_ListBoxScrollStep: one scroll step of a 300 x 200 list box (two
//     columns and the selection) at 1,000 and at 1,000,000 rows: the view
//     moves one row and draws the rows now shown. The two sizes' figures
//     are compared with each other (the step must not grow with the rows).
#include "app/kqclient/GridWiring.h"
#include "forms/grid/GridView.h"

#include "framework/core/VSystem.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/util/LookTable.h"
#include "framework/util/ValueCell.h"
#include "language/runtime/ArrayValues.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"
#include "platform/toolbox/TbMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Row count of both sorting benchmarks. Rows are numbered from 1 and every buffer also carries an
// element 0, so a column of this many rows takes 1,000,001 elements.
constexpr int32_t kSortRows = 1000000;

// The static flag makes this run its body once per process, so each benchmark that uses process
// arrays can call it first. The std::stable_sort side works on plain vectors and does without it.
void EnsureServices()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterValueCellServices();
    if (gSystem == nullptr)
        gSystem = new VSystem("C");
    LookTable::Create();
    RegisterGridWiring();
}

// Writes the name into out as a length byte followed by the characters, with no terminator, and
// returns out. "aBenchFirst" becomes 11 and then eleven bytes. The buffer needs one byte more than
// the name, so the callers' 64 bytes take names of up to 63 characters.
const unsigned char* PName(const char* name, unsigned char* out)
{
    out[0] = uint8_t(std::strlen(name));
    std::memcpy(out + 1, name, out[0]);
    return out;
}

// The element block of a process array (a shallow view).
Handle Block(const char* name)
{
    unsigned char p[64];
    ValueCell cell;
    if (!GetVariableByName(nullptr, kProcessVariableKind, PName(name, p), &cell))
        return nullptr;
    return CellHandle(&cell, kCellArrayBlockOffset);
}

// A process array of the kind with count elements, its block filled from bytes.
bool MakeArray(const char* name, uint8_t kind, int32_t count, const void* bytes, size_t size)
{
    unsigned char p[64];
    ValueCell cell;
    ResetCell(&cell);
    if (!DeclareArrayVariable(&cell, kind, count, true, 80, true))
        return false;
    if (!SetVariableByName(nullptr, kProcessVariableKind, PName(name, p), &cell))
        return false;
    // The block is looked up by name after the variable is stored, so the bytes go into the same
    // block that later lookups by that name find.
    Handle block = Block(name);
    // A block shorter than the source fails here, before the copy could run past its end. A
    // longint array of 1,000 rows needs 4,004 bytes, element 0 included. A size of 0 passes and
    // copies nothing.
    if (block == nullptr || size_t(TbGetHandleSize(block)) < size)
        return false;
    std::memcpy(*block, bytes, size);
    return true;
}

// Parallel columns, where index i is row i in all of them and index 0 is no row. The selection
// holds one bit per row: row i is bit i % 8 of byte i / 8, so row 10 is bit 2 of byte 1.
struct SortInput {
    std::vector<int32_t> first;    // elements 0..n
    std::vector<double> second;
    std::vector<int32_t> carried;
    std::vector<uint8_t> selection;   // bits
};

// Built on the first call and shared by both sides; an empty first column marks it as not built
// yet. The seed is fixed, so each run of the program sorts the same rows.
const SortInput& Input()
{
    static SortInput input;
    if (!input.first.empty())
        return input;
    std::mt19937 random(20261215);
    input.first.resize(size_t(kSortRows) + 1);
    input.second.resize(size_t(kSortRows) + 1);
    input.carried.resize(size_t(kSortRows) + 1);
    // One byte beyond 1,000,000 / 8, because bits 0 to 1,000,000 are needed: the last row is bit 0
    // of byte 125,000.
    input.selection.assign(size_t(kSortRows) / 8 + 1, 0);
    for (int32_t i = 1; i <= kSortRows; ++i) {
        // With 1,000 possible values, about 1,000 rows share each first key and the second key has
        // to decide among them. Some thousands of pairs tie on both keys, so the two sides' orders
        // agree only if tied rows keep their original sequence.
        input.first[size_t(i)] = int32_t(random() % 1000);
        input.second[size_t(i)] = double(random() % 100000) / 7.0;
        // Each row carries its own number, so after a sort this column tells where every row came
        // from.
        input.carried[size_t(i)] = i;
        if (random() % 10 == 0)
            input.selection[size_t(i / 8)] |= uint8_t(1u << (i % 8));
    }
    return input;
}

// Strict order by the first key, then by the second. Two rows equal in both are not below each
// other either way, which std::stable_sort requires and which lets ties pass the order checks.
bool Below(int32_t a1, double b1, int32_t a2, double b2)
{
    return a1 != a2 ? a1 < a2 : b1 < b2;
}

// The arrays' contents restored from the input.
bool Restore()
{
    const SortInput& in = Input();
    Handle a = Block("aBenchFirst");
    Handle b = Block("aBenchSecond");
    Handle c = Block("aBenchCarried");
    Handle s = Block("aBenchSelected");
    if (a == nullptr || b == nullptr || c == nullptr || s == nullptr)
        return false;
    std::memcpy(*a, in.first.data(), in.first.size() * 4);
    std::memcpy(*b, in.second.data(), in.second.size() * 8);
    std::memcpy(*c, in.carried.data(), in.carried.size() * 4);
    // MakeArray measured the other three blocks against their input, but the selection array was
    // made with a size of 0, so its copy is limited here to what the block holds.
    std::memcpy(*s, in.selection.data(), std::min(in.selection.size(), size_t(TbGetHandleSize(s))));
    return true;
}

// The carried column's elements after a sort: the original row numbers in
// their new order.
std::vector<int32_t>& OursOrder()
{
    // Stays empty until that side has finished. Whichever of the two benchmarks ends second finds
    // the other's order and compares; if only one is run, the comparison is skipped.
    static std::vector<int32_t> order;
    return order;
}
std::vector<int32_t>& PeerOrder()
{
    static std::vector<int32_t> order;
    return order;
}

void BM_ListBoxSortTwoColumns_Ours(benchmark::State& state)
{
    EnsureServices();
    const SortInput& in = Input();
    if (!MakeArray("aBenchFirst", kCellLongintArray, kSortRows, in.first.data(), in.first.size() * 4)
        || !MakeArray("aBenchSecond", kCellRealArray, kSortRows, in.second.data(), in.second.size() * 8)
        || !MakeArray("aBenchCarried", kCellLongintArray, kSortRows, in.carried.data(), in.carried.size() * 4)
        || !MakeArray("aBenchSelected", kCellBooleanArray, kSortRows, in.selection.data(), 0)) {
        state.SkipWithError("the arrays could not be made");
        return;
    }
    VGridView view;
    view.InsertColumns(1, 3);
    view.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aBenchFirst", kGridScopeProcess));
    view.GetColumn(2)->SetData(std::make_unique<VGridVarData>(u"aBenchSecond", kGridScopeProcess));
    view.GetColumn(3)->SetData(std::make_unique<VGridVarData>(u"aBenchCarried", kGridScopeProcess));
    view.SetSelectionVariable(u"aBenchSelected", kGridScopeProcess);
    for (auto _ : state) {
        state.PauseTiming();
        // Without this every round after the first would sort rows that are already in order.
        if (!Restore()) {
            state.SkipWithError("the arrays could not be restored");
            return;
        }
        state.ResumeTiming();
        // Columns 1 and 2 are the keys; column 3 and the selection are not, yet must move with
        // their rows. The checks after the loop accept only ascending order in both keys.
        view.SortByColumns({1, 2}, {1, 1}, true);
    }
    const auto* a = reinterpret_cast<const int32_t*>(*Block("aBenchFirst"));
    const auto* b = reinterpret_cast<const double*>(*Block("aBenchSecond"));
    const auto* c = reinterpret_cast<const int32_t*>(*Block("aBenchCarried"));
    const auto* s = reinterpret_cast<const uint8_t*>(*Block("aBenchSelected"));
    for (int32_t i = 1; i < kSortRows; ++i) {
        if (Below(a[i + 1], b[i + 1], a[i], b[i])) {
            state.SkipWithError("the rows are not in order after the sort");
            return;
        }
    }
    // Follows each row back to its origin. If c[1] is 500, a[1] must equal the input's first key
    // of row 500, and bit 1 of byte 0 must match the input's bit 4 of byte 62.
    for (int32_t i = 1; i <= kSortRows; ++i) {
        const int32_t from = c[i];
        const bool was = (in.selection[size_t(from / 8)] >> (from % 8)) & 1;
        const bool now = (s[i / 8] >> (i % 8)) & 1;
        if (in.first[size_t(from)] != a[i] || was != now) {
            state.SkipWithError("a row lost its values or its selection");
            return;
        }
    }
    OursOrder().assign(c + 1, c + kSortRows + 1);
    if (!PeerOrder().empty() && PeerOrder() != OursOrder())
        state.SkipWithError("the two sides' orders differ");
    state.SetItemsProcessed(int64_t(state.iterations()) * kSortRows);
}

// order[i] names the old row that becomes row i + 1, and element 0 stays in place: order {3, 1, 2}
// turns {0, 10, 20, 30} into {0, 30, 10, 20}. The swap leaves the old storage in scratch for the
// next call to reuse.
template <typename T>
void Permute(std::vector<T>& values, const std::vector<int32_t>& order, std::vector<T>& scratch)
{
    scratch.resize(values.size());
    scratch[0] = values[0];
    for (size_t i = 0; i < order.size(); ++i)
        scratch[i + 1] = values[size_t(order[i])];
    values.swap(scratch);
}

void BM_ListBoxSortTwoColumns_Peer(benchmark::State& state)
{
    const SortInput& in = Input();
    SortInput work;
    std::vector<int32_t> order(static_cast<size_t>(kSortRows));
    std::vector<int32_t> scratch32;
    std::vector<double> scratch64;
    std::vector<uint8_t> bits;
    for (auto _ : state) {
        state.PauseTiming();
        work = in;
        state.ResumeTiming();
        std::iota(order.begin(), order.end(), 1);
        // Only the row numbers are sorted. The comparison reads the columns in work, so these must
        // stay untouched until the sort is over and are permuted afterwards.
        std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
            return Below(work.first[size_t(x)], work.second[size_t(x)], work.first[size_t(y)], work.second[size_t(y)]);
        });
        Permute(work.first, order, scratch32);
        Permute(work.second, order, scratch64);
        Permute(work.carried, order, scratch32);
        // The new bits start at zero because the loop only sets bits. Index i fills row i + 1, so
        // i = 7 writes bit 0 of byte 1.
        bits.assign(work.selection.size(), 0);
        for (size_t i = 0; i < order.size(); ++i) {
            const int32_t from = order[i];
            if ((work.selection[size_t(from / 8)] >> (from % 8)) & 1)
                bits[(i + 1) / 8] |= uint8_t(1u << ((i + 1) % 8));
        }
        work.selection.swap(bits);
    }
    for (int32_t i = 1; i < kSortRows; ++i) {
        if (Below(work.first[size_t(i) + 1], work.second[size_t(i) + 1], work.first[size_t(i)],
                work.second[size_t(i)])) {
            state.SkipWithError("std::stable_sort left the rows out of order");
            return;
        }
    }
    PeerOrder().assign(work.carried.begin() + 1, work.carried.end());
    if (!OursOrder().empty() && PeerOrder() != OursOrder())
        state.SkipWithError("the two sides' orders differ");
    state.SetItemsProcessed(int64_t(state.iterations()) * kSortRows);
}

void BM_ListBoxScrollStep(benchmark::State& state)
{
    EnsureServices();
    const int32_t rows = int32_t(state.range(0));
    std::vector<int32_t> numbers(size_t(rows) + 1);
    std::iota(numbers.begin(), numbers.end(), 0);
    // Bits 0 and 4 of each byte are set, so every fourth row is selected: 4, 8, 12 and so on.
    std::vector<uint8_t> bits(size_t(rows) / 8 + 1, 0x11);
    if (!MakeArray("aScrollNumbers", kCellLongintArray, rows, numbers.data(), numbers.size() * 4)
        || !MakeArray("aScrollSquares", kCellLongintArray, rows, numbers.data(), numbers.size() * 4)
        || !MakeArray("aScrollSelected", kCellBooleanArray, rows, bits.data(), bits.size())) {
        state.SkipWithError("the arrays could not be made");
        return;
    }
    VGridView view;
    view.InsertColumns(1, 2);
    view.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aScrollNumbers", kGridScopeProcess));
    view.GetColumn(2)->SetData(std::make_unique<VGridVarData>(u"aScrollSquares", kGridScopeProcess));
    view.SetSelectionVariable(u"aScrollSelected", kGridScopeProcess);
    VOffscreenPainter painter(300, 200, 32);
    view.ColumnsChanged(300);
    // Starting in the middle leaves rows on both sides of the view at either size.
    view.firstVisibleRow = rows / 2;
    int32_t step = 1;
    for (auto _ : state) {
        view.ScrollRows(step, 200);
        view.Draw(painter, 0, 0, 300, 200);
        // The step alternates between 1 and -1, so the view swings between two neighbouring
        // positions and never reaches an end, however many iterations run. At 1,000 rows it ends
        // on 500 after an even count and on 501 after an odd one, which is what the check below
        // allows.
        step = -step;
    }
    if (view.firstVisibleRow != rows / 2 && view.firstVisibleRow != rows / 2 + 1)
        state.SkipWithError("the view did not scroll by one row");
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK(BM_ListBoxSortTwoColumns_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ListBoxSortTwoColumns_Peer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// No iteration count is fixed here, so the library chooses one and may call the function several
// times; each call makes its arrays and view anew.
BENCHMARK(BM_ListBoxScrollStep)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
