// The program's arrays against the C++ library: appending strings to a text
// array (VArrayString, the array value the language keeps texts in) and
// sorting it in the program's own text order (the default international
// manager's case-folded comparison), and sorting a long array (VArrayLong).
//   BM_AppendStrings: the array's AppendString against std::vector holding
//     the same string objects (each side copies the string the same way,
//     so the difference is the container).
//   BM_SortStrings, BM_SortStringsFewValues (20,000 strings drawn from 10
//     values): the array's Sort against std::sort of UTF-16 copies ordered by
//     ICU's u_strcasecmp.
//   BM_SortLongs: the long array's Sort against std::sort.
//   BM_SortSortedLongArray: the framework's plain long array (VLongArray)
//     sorting input already in order, against std::sort of the same.
//   BM_IndexedListIndexOf: finding objects by pointer in an indexed list
//     (VIndexedList::IndexOf) against std::unordered_map from the object
//     to its index; 1,000 lookups of stored objects per iteration.
// Each sort starts from the same unsorted copy, made outside the timing.
#include "benchmarks/BenchSupport.h"
#include "framework/core/VArrayKinds.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VIndexedList.h"
#include "framework/core/VText.h"

#include <benchmark/benchmark.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kWordSeed = 20240611;
constexpr uint32_t kLongSeed = 7;

std::unique_ptr<VText> TextOf(const std::u16string& word)
{
    auto text = std::make_unique<VText>();
    text->FromUniChars(reinterpret_cast<const UniChar*>(word.data()), 0, int32_t(word.size()));
    return text;
}

std::vector<std::unique_ptr<VText>> TextsOf(const std::vector<std::u16string>& words)
{
    std::vector<std::unique_ptr<VText>> texts;
    texts.reserve(words.size());
    for (const std::u16string& word : words)
        texts.push_back(TextOf(word));
    return texts;
}

// --- appending ---

// Each side fills its container once before the timing: the copies the
// appends make come from the C heap, whose speed depends on what was freed
// before (the other side's run, or only the setup's scattered blocks), so
// both start from a heap in the state their own appends leave.
std::unique_ptr<VArrayString> AppendAll(const std::vector<std::unique_ptr<VText>>& texts)
{
    auto array = std::make_unique<VArrayString>();
    for (const std::unique_ptr<VText>& text : texts)
        array->AppendString(*text, /*synchronized=*/false);
    return array;
}

using StringVector = std::vector<std::unique_ptr<VString>>;

std::unique_ptr<StringVector> PushAll(const std::vector<std::unique_ptr<VText>>& texts)
{
    auto vector = std::make_unique<StringVector>();
    for (const std::unique_ptr<VText>& text : texts)
        vector->emplace_back(NewOwnedStringCopy(*text));
    return vector;
}

void BM_AppendStrings_Ours(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    std::vector<std::unique_ptr<VText>> texts = TextsOf(bench::RandomWords(count, kWordSeed));
    AppendAll(texts).reset();
    for (auto _ : state) {
        std::unique_ptr<VArrayString> array = AppendAll(texts);
        if (array->GetCount() != count)
            state.SkipWithError("the array did not take every string");
        state.PauseTiming();
        array.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_AppendStrings_Peer(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    std::vector<std::unique_ptr<VText>> texts = TextsOf(bench::RandomWords(count, kWordSeed));
    PushAll(texts).reset();
    for (auto _ : state) {
        std::unique_ptr<StringVector> vector = PushAll(texts);
        benchmark::DoNotOptimize(vector->data());
        state.PauseTiming();
        vector.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// --- sorting strings ---

// The words as the array holds them, filled in place (not appended).
std::unique_ptr<VArrayString> ArrayOf(const std::vector<std::u16string>& words)
{
    auto array = std::make_unique<VArrayString>();
    array->SetCount(int32_t(words.size()), /*exact=*/true);
    for (size_t i = 0; i < words.size(); ++i)
        array->SetStringElement(TextOf(words[i]).release(), int32_t(i + 1));
    return array;
}

void SortStringsOurs(benchmark::State& state, int32_t distinct)
{
    const int32_t count = int32_t(state.range(0));
    std::unique_ptr<VArrayString> source = ArrayOf(bench::RandomWords(count, kWordSeed, distinct));
    if (source->GetCount() != count) {
        state.SkipWithError("the array could not be filled");
        return;
    }
    VArrayString work;
    for (auto _ : state) {
        state.PauseTiming();
        work.CopyFrom(*source);
        state.ResumeTiming();
        work.Sort(/*descending=*/false);
    }
    for (int32_t i = 1; i < count; ++i) {
        if (work.CompareElements(i, i + 1) > 0) {
            state.SkipWithError("the array is not in order after its sort");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void SortStringsPeer(benchmark::State& state, int32_t distinct)
{
    const int32_t count = int32_t(state.range(0));
    const std::vector<std::u16string> source = bench::RandomWords(count, kWordSeed, distinct);
    std::vector<std::u16string> work;
    auto less = [](const std::u16string& a, const std::u16string& b) {
        return u_strcasecmp(reinterpret_cast<const UChar*>(a.c_str()), reinterpret_cast<const UChar*>(b.c_str()),
                   U_FOLD_CASE_DEFAULT)
            < 0;
    };
    for (auto _ : state) {
        state.PauseTiming();
        work = source;
        state.ResumeTiming();
        std::sort(work.begin(), work.end(), less);
    }
    if (!std::is_sorted(work.begin(), work.end(), less))
        state.SkipWithError("std::sort left the strings out of order");
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_SortStrings_Ours(benchmark::State& state) { SortStringsOurs(state, 0); }
void BM_SortStrings_Peer(benchmark::State& state) { SortStringsPeer(state, 0); }
void BM_SortStringsFewValues_Ours(benchmark::State& state) { SortStringsOurs(state, 10); }
void BM_SortStringsFewValues_Peer(benchmark::State& state) { SortStringsPeer(state, 10); }

// --- sorting longs ---

std::vector<int32_t> RandomLongs(int32_t count)
{
    std::mt19937 random(kLongSeed);
    std::vector<int32_t> longs(static_cast<size_t>(count));
    for (int32_t& value : longs)
        value = int32_t(random());
    return longs;
}

void BM_SortLongs_Ours(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    const std::vector<int32_t> source = RandomLongs(count);
    VArrayLong work;
    for (auto _ : state) {
        state.PauseTiming();
        work.SetLongs(source.data(), count);
        state.ResumeTiming();
        work.Sort(/*descending=*/false);
    }
    for (int32_t i = 1; i < count; ++i) {
        if (work.GetLong(i) > work.GetLong(i + 1)) {
            state.SkipWithError("the array is not in order after its sort");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// The peer of both long sorts: std::sort over a fresh copy each round.
void SortCopiesWithStd(benchmark::State& state, const std::vector<int32_t>& source)
{
    std::vector<int32_t> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = source;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

void BM_SortLongs_Peer(benchmark::State& state)
{
    SortCopiesWithStd(state, RandomLongs(int32_t(state.range(0))));
}

// --- sorting a plain array already in order ---

std::vector<int32_t> AscendingLongs(int32_t count)
{
    std::vector<int32_t> longs(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        longs[size_t(i)] = i * 3;
    return longs;
}

void BM_SortSortedLongArray_Ours(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    const std::vector<int32_t> source = AscendingLongs(count);
    VLongArray work(1024, 0);
    for (int32_t value : source)
        work.Append(&value);
    if (work.GetCount() != count) {
        state.SkipWithError("the array could not be filled");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.GetDataPtr(), source.data(), source.size() * sizeof(int32_t));
        state.ResumeTiming();
        work.Sort(/*ascending=*/true);
    }
    const auto* sorted = static_cast<const int32_t*>(work.GetDataPtr());
    if (!std::equal(source.begin(), source.end(), sorted))
        state.SkipWithError("the array is not in order after its sort");
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_SortSortedLongArray_Peer(benchmark::State& state)
{
    SortCopiesWithStd(state, AscendingLongs(int32_t(state.range(0))));
}

// --- looking objects up by pointer ---

constexpr int32_t kLookups = 1000;

std::vector<std::unique_ptr<VObject>> ObjectsOf(int32_t count)
{
    std::vector<std::unique_ptr<VObject>> objects;
    objects.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        objects.push_back(std::make_unique<VObject>());
    return objects;
}

// Which objects are looked up (the same for both sides).
std::vector<int32_t> LookupPositions(int32_t count)
{
    std::mt19937 random(kLongSeed);
    std::vector<int32_t> positions(static_cast<size_t>(kLookups));
    for (int32_t& position : positions)
        position = int32_t(random() % uint32_t(count));
    return positions;
}

void BM_IndexedListIndexOf_Ours(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    std::vector<std::unique_ptr<VObject>> objects = ObjectsOf(count);
    const std::vector<int32_t> positions = LookupPositions(count);
    VIndexedList list(count);
    for (int32_t i = 0; i < count; ++i)
        list.SetAt(objects[size_t(i)].get(), i + 1);
    // The first search makes the list's object table, as the peer's map is
    // made before the timing.
    (void)list.IndexOf(objects[0].get());
    for (auto _ : state) {
        for (int32_t position : positions) {
            if (list.IndexOf(objects[size_t(position)].get()) != position + 1) {
                state.SkipWithError("an object was not found at its index");
                return;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}

void BM_IndexedListIndexOf_Peer(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    std::vector<std::unique_ptr<VObject>> objects = ObjectsOf(count);
    const std::vector<int32_t> positions = LookupPositions(count);
    std::unordered_map<const VObject*, int32_t> map;
    for (int32_t i = 0; i < count; ++i)
        map.emplace(objects[size_t(i)].get(), i + 1);
    for (auto _ : state) {
        for (int32_t position : positions) {
            auto at = map.find(objects[size_t(position)].get());
            if (at == map.end() || at->second != position + 1) {
                state.SkipWithError("an object was not found at its index");
                return;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}

void ScalingSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_AppendStrings_Ours)->Apply(ScalingSizes);
BENCHMARK(BM_AppendStrings_Peer)->Apply(ScalingSizes);
BENCHMARK(BM_SortStrings_Ours)->Apply(ScalingSizes);
BENCHMARK(BM_SortStrings_Peer)->Apply(ScalingSizes);
BENCHMARK(BM_SortStringsFewValues_Ours)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortStringsFewValues_Peer)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortLongs_Ours)->Apply(ScalingSizes);
BENCHMARK(BM_SortLongs_Peer)->Apply(ScalingSizes);
BENCHMARK(BM_SortSortedLongArray_Ours)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortSortedLongArray_Peer)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedListIndexOf_Ours)->Apply(ScalingSizes);
BENCHMARK(BM_IndexedListIndexOf_Peer)->Apply(ScalingSizes);
