// Ordering a table's selection. The table's sort criteria (its TableState's
// sortCriteria) are fields, possibly of tables its automatic many-to-one
// relations reach, or formulas. With field criteria only, the server sorts:
// the criteria go as sort lines of the query block in request 36 (RunSort),
// followed by the server progress exchange. A formula only the client can
// evaluate: the client then sorts the selection itself (ClientSort), a
// quicksort over selection positions that reads each record's sort values
// once per column into per-column caches, compares them column by column
// (equal rows by record number, so the order is total and repeatable) and
// puts each moved record number at its new position with request 6.
//
// The order-by dialog belongs to the user environment above and comes
// through OrderByDelegate; the formula evaluation belongs to the language
// and comes through SortFormulaDelegate. The refusal's attention alert is
// the runtime utility layer's.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class VTableDef;

// A criterion of a table's list, in memory (kSortCriterionSize bytes): u8
// direction (0 ascending, any other value descending), u8 kind, s16 field,
// s16 table of the field (0: the sorted table), 2 bytes not used, then for
// a formula its handle (tokenized formula, owned by the list).
constexpr int32_t kSortCriterionSize = 16;
constexpr uint8_t kSortAscending = 0;
constexpr uint8_t kSortDescending = 1;
constexpr uint8_t kSortKindFormula = 0;
constexpr uint8_t kSortKindField = 1;

// A sort value of one column: its type (a field type code) and the value.
// An alpha value holds at most kSortAlphaLimit characters.
constexpr int32_t kSortAlphaLimit = 80;
struct SortValue {
    uint8_t type = 0;
    unsigned char alpha[kSortAlphaLimit + 1] = {};
    double real = 0;
    int16_t date[3] = {};   // day, month, year
    int16_t word = 0;       // boolean, integer
    int32_t longValue = 0;  // long integer, time
    int64_t integer64 = 0;
};

// The dial and the messages of a sort.
constexpr int16_t kSortDialKind = 12;
constexpr int16_t kSortTitleItem = 13;          // of the progress titles
constexpr int16_t kOrderByAlertList = 160;
constexpr int16_t kOrderByRefusedItem = 3;
constexpr int16_t kOrderByRefusedInTransactionItem = 4;
// The sort lines' operators.
constexpr uint8_t kSortLineAscending = 5;
constexpr uint8_t kSortLineDescending = 3;
// The last-request error when the process's stack ran short.
constexpr int16_t kErrStackFull = -9996;
// The stack the sort needs left at every level of its recursion, and the
// part of a process's fiber stack the scheduler keeps below its limit.
constexpr int32_t kSortStackNeeded = 4000;
constexpr uintptr_t kProcessStackGuard = 0x2003;

// The order-by editor, which fills a table's criteria. The null one shows
// no editor: the sort is cancelled.
class OrderByDelegate {
public:
    virtual ~OrderByDelegate() = default;
    // Lets the user choose the table's criteria; false when cancelled.
    virtual bool RunOrderByDialog(int16_t table) = 0;
};
class NullOrderByDelegate final : public OrderByDelegate {
public:
    bool RunOrderByDialog(int16_t) override { return false; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetOrderByDelegate(OrderByDelegate& delegate);
void ResetOrderByDelegate();

// The language's side of a sort by formula. The null one evaluates no
// formula (every one fails with kTbParamErr), disposes of a formula's
// handle as a handle, and does not keep the table's read-only mode.
class SortFormulaDelegate {
public:
    virtual ~SortFormulaDelegate() = default;
    // Evaluates a formula on the table's current record; a text result
    // cut to kSortAlphaLimit characters, a boolean as 0 or 1. Answers the
    // error (0 none).
    virtual int16_t EvaluateFormula(Handle formula, int16_t table, SortValue* out) = 0;
    // Disposes of a formula handle.
    virtual void DisposeFormula(Handle formula) = 0;
    // Whether the loads of a sort keep the table's read-only mode.
    virtual bool KeepReadOnlyDuringSort() = 0;
};
class NullSortFormulaDelegate final : public SortFormulaDelegate {
public:
    int16_t EvaluateFormula(Handle, int16_t, SortValue*) override;
    void DisposeFormula(Handle formula) override;
    bool KeepReadOnlyDuringSort() override { return false; }
};
void SetSortFormulaDelegate(SortFormulaDelegate& delegate);
void ResetSortFormulaDelegate();

// The text of the refusal's alert (item kOrderByRefusedItem or
// kOrderByRefusedInTransactionItem of list kOrderByAlertList).
std::string OrderByRefusalText(int16_t item);

// --- criteria ---

// Appends a criterion; when the table's list was used by a sort, the old
// list is released first. A formula handle becomes the list's.
void AddSortCriterion(int16_t table, bool isField, uint8_t direction, int16_t field, int16_t fieldTable,
    Handle formula);
// Releases the table's criteria with their formula handles.
void ReleaseTableEntryHandles(int16_t table);

// The number of the table's sort criteria.
int16_t CountSortCriteria(int16_t table);
// The value of the table's criterion (0 the first) on the records current
// now: a field's value from its table's current record (empty when none is
// loaded), a formula evaluated on the table's current record. False when
// there is no such criterion or its formula fails.
bool CurrentCriterionValue(int16_t table, int16_t criterion, SortValue* out);
// <0, 0, >0 as the sort orders the two values (by the first one's type;
// texts in the ordered text comparison).
int CompareSortValues(const SortValue& a, const SortValue& b);

// --- sorting ---

// Sorts the table's selection on the server with the sort lines pending in
// its query block (request 36 and the progress exchange); the outcome goes
// into the process's OK status and the language variable OK. The lines are
// cleared in every case.
void RunSort(int16_t table);
// The entry point: true when the OK status stayed 1 and nothing stopped
// the sort. refuse shows only the refusal alert; forceDialog runs the
// order-by dialog even when the table has criteria.
bool OrderBy(int16_t table, bool refuse, bool forceDialog);

// --- the client-side sort ---

// One column's value cache: a value per selection position and a bit per
// position telling which are filled. Absent when memory was short.
struct SortColumnCache {
    bool cached = false;
    int32_t valueSize = 0;
    std::vector<uint8_t> values;
    std::vector<uint8_t> bits;
};

struct SortCriterion {
    uint8_t direction = kSortAscending;
    uint8_t kind = kSortKindField;
    int16_t field = 0;
    int16_t table = 0;
    Handle formula = nullptr;   // the list's
};

struct SortContext {
    int16_t table = 0;
    const VTableDef* definition = nullptr;
    int32_t selectionSize = 0;
    int16_t columnCount = 0;
    std::vector<SortCriterion> columns;
    bool loadManyToOne = false;
    bool loadOneToMany = false;
    int32_t progressMaximum = 0;
    int32_t progressCount = 0;
    std::vector<SortColumnCache> caches;
    std::vector<SortValue> pivot;   // one value per column
    int32_t pivotRecord = -1;
    uint8_t savedExcludedTables[32] = {};
};
// The row that names the pivot in SortLess.
constexpr int32_t kPivotRow = -1;

// Fills the context from the table's criteria and state.
void BuildSortContext(int16_t table, SortContext* context);
// Lets the automatic relations load the tables of field criteria on other
// tables (saving the process's excluded-tables set in the context).
void PrepareSortRelations(SortContext& context);
void ClientSort(SortContext& context);
void QuickSortRange(int32_t first, int32_t last, SortContext& context);
// Whether row A sorts before row B (a row kPivotRow is the pivot).
bool SortLess(SortContext& context, int32_t rowA, int32_t recordA, int32_t rowB, int32_t recordB);
// The column's value of the record at the position (row kPivotRow: the
// pivot's); raises the stop flag when a formula fails.
void GetSortValue(SortContext& context, int32_t recordNumber, int32_t position, int16_t column, SortValue* out);
void LoadPivot(SortContext& context, int32_t recordNumber, int32_t position);
void SwapRows(int32_t rowA, int32_t rowB, SortContext& context);
// n x log(n + 1) + 1 (natural logarithm, truncated).
int32_t SortProgressMaximum(int32_t n);
