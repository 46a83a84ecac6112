// A hierarchical list as a form shows it (the figure alone: no outside
// library keeps this tree).
//   BM_HierListExpand: the user opens an item with 100,000 children: the
//     item's state flips, the visible table is rebuilt (100,001 rows), the
//     selection is kept and the scroll bar updated (HListToggleItem). The
//     list is closed again outside the timing.
//   BM_HierListExpandNested: the same 100,000 items as 1,000 items of 100
//     children each under one root, the root opened (its children stay
//     closed), then every child opened one by one as a user would by
//     arrow keys; the time per round covers the 1,001 toggles.
#include "forms/runtime/HierListView.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace hier;

namespace hierlistbench {

constexpr int32_t kItems = 100000;

HListItem* AppendText(HListRecord* list, HListItem** first, HListItem** last, const std::string& text)
{
    unsigned char p[256];
    p[0] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), p + 1);
    return HListAppendItem(list, p, 0, 0, 0, 0, 0, 0, first, last);
}

// A laid-out list of one root with the children the shape gives: groups
// of perGroup items (perGroup 0: the items directly under the root).
HListRecord* MakeList(int32_t groups, int32_t perGroup)
{
    HListRecord* list = HListNewLanguageList(255);
    list->dialogList = 0;
    HListItem* root = AppendText(list, &list->firstItem, &list->lastItem, "Root");
    HListItem* first = nullptr;
    HListItem* last = nullptr;
    for (int32_t g = 0; g < groups; ++g) {
        HListItem* group = AppendText(list, &first, &last, "Item " + std::to_string(g));
        if (perGroup == 0)
            continue;
        HListItem* childFirst = nullptr;
        HListItem* childLast = nullptr;
        for (int32_t c = 0; c < perGroup; ++c)
            AppendText(list, &childFirst, &childLast, "Child " + std::to_string(c));
        group->firstChild = childFirst;
    }
    root->firstChild = first;
    list->boundsRect = Rect{0, 0, 400, 300};
    HListLayoutWithMetrics(list, 12, 3, 1, /*selectFirst=*/true);
    return list;
}

void BM_HierListExpand(benchmark::State& state)
{
    HListRecord* list = MakeList(kItems, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(HListToggleItem(list, 1));
        state.PauseTiming();
        if (list->visibleTable.size() != size_t(kItems) + 1)
            state.SkipWithError("the children are not all shown");
        (void)HListToggleItem(list, 1);   // nothing to do there is no error
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    HListFreeLanguageList(list);
}

void BM_HierListExpandNested(benchmark::State& state)
{
    constexpr int32_t kGroups = 1000;
    constexpr int32_t kPerGroup = kItems / kGroups;
    for (auto _ : state) {
        state.PauseTiming();
        HListRecord* list = MakeList(kGroups, kPerGroup);
        state.ResumeTiming();
        (void)HListToggleItem(list, 1);   // nothing to do there is no error
        // Each group opened from the bottom up, so that the rows above keep
        // their places.
        for (int32_t g = kGroups; g >= 1; --g)
            (void)HListToggleItem(list, 1 + g);   // nothing to do there is no error
        state.PauseTiming();
        if (list->visibleTable.size() != size_t(1 + kGroups + kItems))
            state.SkipWithError("the children are not all shown");
        HListFreeLanguageList(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BM_HierListExpand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HierListExpandNested)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace hierlistbench
