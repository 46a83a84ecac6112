// The run of a list report over the current selection of the report's
// table: the selection is kept aside under a name of its own for the run
// and comes back at every end; the records are sorted by the sort entries,
// and each record's line goes to the output after the break lines of the
// levels that end before it. Level k (k < s sort entries) belongs to sort
// entry s - k - 1, so level 0 is the innermost group; level s is the grand
// total. A cross-table report gathers its table (CQR_CrossData.h) over
// the records, then prints a title row of the cross columns, a line per
// row and the totals line. An output that lays cells out on a page has
// them measured first, for its automatic widths. Layer: the quick report.
#include "report/CQR_Document.h"

#include "report/CGenValueArray.h"
#include "report/CQR_CrossData.h"
#include "report/CQR_Data_Ref.h"
#include "report/CQR_Output.h"
#include "report/CQR_Printer_Output.h"
#include "report/CReportPainter.h"
#include "report/ReportChunkedValues.h"
#include "report/ReportText.h"

#include "language/commands/CommandFrame.h"
#include "process/ProcessScheduler.h"
#include "db/engine/VEngine.h"
#include "db/OrderBy.h"
#include "db/RecordRequests.h"
#include "db/TableState.h"
#include "db/SelectionCache.h"
#include "db/UserSets.h"

#include "framework/core/VString.h"
#include "framework/core/VValue.h"
#include "framework/util/AlertHooks.h"
#include "platform/toolbox/TbResources.h"
#include "protocol/VStructure.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <vector>

namespace {

const unsigned char kRunSelectionName[] = "\x0E" "_%__QR_SEL__%_";
// The alert of columns whose tables reach the report's table along paths
// that do not follow one another.
constexpr int16_t kMasterTableAlertList = 14920;
constexpr int16_t kMasterTableAlertPaths = 4;

VValueSingle* CloneSingle(const VValueSingle* value)
{
    return value != nullptr ? static_cast<VValueSingle*>(value->Clone()) : nullptr;
}

// Both values texts of the same characters.
bool SameText(const VValueSingle* a, const VValueSingle* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    const VString* first = AsString(*a);
    const VString* second = first != nullptr ? AsString(*b) : nullptr;
    return second != nullptr && SameCharacters(*first, *second);
}

bool ValuesDiffer(const VValueSingle* a, const VValueSingle* b)
{
    if (a != nullptr && b != nullptr) {
        // Sorted records mostly repeat the group's text: the same
        // characters are equal without the language's comparison.
        if (const VString* first = AsString(*a))
            if (const VString* second = AsString(*b); second != nullptr && SameCharacters(*first, *second))
                return false;
        return a->CompareTo(*b) != 0;
    }
    return a != nullptr || b != nullptr;
}

// The output of the measuring pass: the run's calls as for printing, each
// cell measured by the run's own output, the widest cell of a column with
// automatic width its width, the tallest title the title row's height. No
// page starts and nothing is drawn. A detail cell's size depends only on
// its column, its value's text and whether it is a repeated value, so a
// detail cell of a value the column measured before (by the value's class
// and its number or characters) is not measured again: sorted records
// repeat their groups' values, and a column's numbers come from a few.
class MeasuringOutput : public CQR_Output {
public:
    MeasuringOutput(CQR_Document& document, CQR_Output& real) : CQR_Output(&document), fReal(real)
    {
        fMeasured.resize(size_t(std::max<int16_t>(document.CountColumns(), 0)));
        fLastKnown.assign(fMeasured.size(), false);
        fNumbers.resize(fMeasured.size());
        fLastRepeated.assign(fMeasured.size(), false);
    }
    // Whether the detail cell of column c with this value (null: none) and
    // repeated flag was measured already; when not, it is taken as measured
    // now, and the caller measures it. sameAsBefore: the run knows the
    // value to be of the class and the number or characters of the
    // column's previous value, knownDifferent of the class and another
    // number; subrecords: the column's source gives sub-records.
    bool DetailMeasured(size_t c, const CQR_Column& column, const VValueSingle* value, bool repeated,
        bool sameAsBefore, bool knownDifferent, bool subrecords)
    {
        if (c >= fMeasured.size() || value == nullptr)
            return false;
        // The value of the record before (the column's previous value, for
        // a column without sub-records), when that one's cell was known,
        // without its key.
        if (fLastKnown[c] && fLastRepeated[c] == repeated && column.source && !subrecords
            && (sameAsBefore || (!knownDifferent && Identical(value, column.previousValue.get()))))
            return true;
        fLastKnown[c] = false;
        fLastRepeated[c] = repeated;
        const std::type_info* type = &typeid(*value);
        if (value->GetValueKind() == kValueReal) {
            // Numbers in a table of their own, by their bits.
            const double number = value->GetReal();
            NumberSlot key{0, reinterpret_cast<uintptr_t>(type) | (repeated ? 1u : 0u) | (value->IsNull(-1) ? 2u : 0u)};
            std::memcpy(&key.bits, &number, sizeof number);
            fLastKnown[c] = true;
            return fNumbers[c].Known(key);
        }
        fKey.clear();
        fKey.append(reinterpret_cast<const char*>(&type), sizeof type);
        fKey.push_back(repeated ? '\1' : '\0');
        fKey.push_back(value->IsNull(-1) ? '\1' : '\0');
        if (const VString* string = AsString(*value)) {
            const int32_t length = std::max<int32_t>(0, string->GetLength());
            const int32_t charSet = string->GetCharSet();
            fKey.push_back(string->IsUnicode() ? '\1' : '\0');
            fKey.append(reinterpret_cast<const char*>(&charSet), sizeof charSet);
            if (length > 0) {
                VStringCharsLock chars(*string);
                fKey.append(reinterpret_cast<const char*>(chars.Bytes()), size_t(length) * (string->IsUnicode() ? 2 : 1));
            }
        } else {
            return false;   // other kinds are measured each time
        }
        std::unordered_set<std::string>& known = fMeasured[c];
        if (known.size() >= 100000)
            known.clear();   // a column of ever new values keeps no more than these
        fLastKnown[c] = true;
        return !known.insert(fKey).second;
    }
    bool Open() override { return true; }
    int32_t GetKind() const override { return fReal.GetKind(); }
    int16_t GetError() const override { return fReal.GetError(); }
    void PutTitleCell(VValueSingle* value, CQR_Column* column, int16_t kind, bool, bool) override
    {
        int32_t width = 0;
        int32_t height = 0;
        fReal.MeasureTitleCell(value, column, kind, &width, &height);
        Grow(column, width);
        if (column != nullptr)
            column->titleRowHeight = int16_t(std::clamp<int32_t>(height, column->titleRowHeight, 32000));
    }
    void PutCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated) override
    {
        if (column == nullptr || !column->autoWidth) {
            delete values;   // a fixed width takes nothing from its cells
            return;
        }
        int32_t width = 0;
        int32_t height = 0;
        fReal.MeasureCell(values, column, kind, repeated, &width, &height);
        Grow(column, width);
    }

private:
    // Of one class and the same number or characters.
    static bool Identical(const VValueSingle* a, const VValueSingle* b)
    {
        if (a == nullptr || b == nullptr || typeid(*a) != typeid(*b) || a->IsNull(-1) != b->IsNull(-1))
            return false;
        if (a->GetValueKind() == kValueReal) {
            const double x = a->GetReal();
            const double y = b->GetReal();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        return SameText(a, b);
    }
    static void Grow(CQR_Column* column, int32_t width)
    {
        if (column != nullptr && column->autoWidth && width > column->width)
            column->width = int16_t(std::min(width, 32000));
    }
    CQR_Output& fReal;
    std::vector<std::unordered_set<std::string>> fMeasured;   // by column: the detail cells' keys
    // A number's bits, and its value's class with the flags 1 (repeated)
    // and 2 (null) in the low bits of the class's address (0: an empty
    // slot).
    struct NumberSlot {
        uint64_t bits = 0;
        uintptr_t tag = 0;
    };
    static_assert(alignof(std::type_info) >= 4, "the flags live in the class address's low bits");
    // The numbers a column measured, in open addressing: a number seen
    // before is always found (a table of slots each holding the last
    // number that fell in it had two numbers of one slot push each other
    // out, each measured again at every turn). It grows to half full at
    // most; a column of ever new numbers starts again at kMostNumbers.
    class NumberTable {
    public:
        // Whether the number was in the table (it is now).
        bool Known(const NumberSlot& key)
        {
            if (fSlots.empty() || (fUsed + 1) * 2 > fSlots.size())
                Grow();
            const size_t mask = fSlots.size() - 1;
            for (size_t at = Mixed(key.bits ^ key.tag) & mask;; at = (at + 1) & mask) {
                NumberSlot& slot = fSlots[at];
                if (slot.tag == 0) {
                    slot = key;
                    ++fUsed;
                    return false;
                }
                if (slot.tag == key.tag && slot.bits == key.bits)
                    return true;
            }
        }

    private:
        static constexpr size_t kMostNumbers = 65536;
        // Every bit mixed into the low ones: a column's numbers are mostly
        // whole or short decimals, whose low bits are all zero.
        static size_t Mixed(uint64_t bits)
        {
            bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ull;
            bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBull;
            return size_t(bits ^ (bits >> 31));
        }
        void Grow()
        {
            std::vector<NumberSlot> old;
            old.swap(fSlots);
            fUsed = 0;
            if (old.size() / 2 >= kMostNumbers) {
                fSlots.resize(1024);   // a column of ever new numbers keeps no more than these
                return;
            }
            fSlots.resize(old.empty() ? 1024 : old.size() * 2);
            const size_t mask = fSlots.size() - 1;
            for (const NumberSlot& slot : old)
                if (slot.tag != 0) {
                    size_t at = Mixed(slot.bits ^ slot.tag) & mask;
                    while (fSlots[at].tag != 0)
                        at = (at + 1) & mask;
                    fSlots[at] = slot;
                    ++fUsed;
                }
        }
        std::vector<NumberSlot> fSlots;
        size_t fUsed = 0;
    };
    std::vector<NumberTable> fNumbers;   // by column
    // By column: whether the last detail cell's key is known (measured
    // before or now), and its repeated flag.
    std::vector<uint8_t> fLastKnown;
    std::vector<uint8_t> fLastRepeated;
    std::string fKey;
};

} // namespace

class ReportRun {
public:
    explicit ReportRun(CQR_Document& document) : fDoc(document) {}
    ~ReportRun();

    bool Start();

private:
    CQR_Output& Out() { return *fOut; }
    int16_t SortCount() const { return fDoc.GetSortCount(); }
    CQR_Column* SortColumn(size_t position) const
    {
        return fDoc.ColumnAt(int16_t(std::abs(fDoc.fSortOrder[position]) - 1));
    }
    void Sort();
    bool PrintTitleRow();
    // The record at position g (1-based) of count made the run's record:
    // its values come from the chunk that holds it, or the record is
    // loaded. False when it could not be had (reported there).
    bool ReachRecord(int32_t g, int32_t count);
    void LoadRecordValues(bool first);
    bool ProcessBreaks(bool endOfReport);
    bool LevelHasContent(int16_t level);
    CGenValueArray* GetBreakCellValues(CQR_BreakLine& line, int16_t index, const std::string& breakValue);
    void PrintList(int32_t count);
    // The sub-record sources' values for sub-record e (1-based) of the
    // run's record, and their adding to every level (for a later
    // sub-record the other columns' values count as unchanged).
    void LoadSubrecordValues(int32_t e);
    void AccumulateSubrecords(bool notFirst);
    void ResetWidths();
    void MeasurePass(int32_t count);
    // The cross-table report.
    void CrossSort(CQR_CrossData& cross);
    bool GatherCross(CQR_CrossData& cross, int32_t count);
    void MeasureCrossTable(CQR_CrossData& cross);
    bool PrintCrossTitleRow(int32_t firstWidth, int32_t thirdWidth, CQR_CrossData& cross);
    void PrintCross(CQR_CrossData& cross);
    int32_t CrossWidth(CQR_CrossData& cross, int32_t k) const;
    void PlaceColumn(CQR_Column& column, int32_t left, int32_t width);

    CQR_Document& fDoc;
    CQR_Output* fOut = nullptr;
    // The table the run goes over (FindMasterTable).
    int16_t fRunTable = 0;
    MeasuringOutput* fMeasuring = nullptr;   // during the measuring pass
    bool fSelectionTaken = false;
    // The report table's current record as the run found it: the selection
    // put back by position after the run cannot give back a record being
    // entered.
    HeldRecord fHeldRecord;
    std::unique_ptr<ReportChunkedValues> fChunks;
    int32_t fPosition = -1;   // the record the chunk's values are taken from
    // By column: whether its previous and current values are texts of the
    // same characters (chunked values only).
    std::vector<uint8_t> fSamePair;
    // By column: whether LoadRecordValues found its current value of the
    // class and the number or characters of its previous one (false when
    // it did not look).
    std::vector<uint8_t> fSameAsBefore;
    // By column: whether LoadRecordValues found its current value of the
    // class of its previous one with another number.
    std::vector<uint8_t> fOtherNumber;
    // ProcessBreaks: by column, whether a number is added to the levels, and
    // the number.
    std::vector<uint8_t> fAdds;
    std::vector<double> fAdded;
    // By column: whether its source gives sub-records (the list's run).
    std::vector<uint8_t> fHasSubrecords;
    // The columns whose record's number ProcessBreaks adds to the levels
    // (those with a source without sub-records, the list's run), each with
    // the levels whose break line shows a summary: one with operators or a
    // text, as they stand when the list starts (another line's totals are
    // never read).
    struct AddedColumn {
        CQR_Column* column = nullptr;
        std::vector<uint16_t> levels;
    };
    std::vector<AddedColumn> fAddedColumns;
};

ReportRun::~ReportRun()
{
    if (fSelectionTaken) {
        (void)UseNamedSelection(kRunSelectionName);   // a selection that went missing leaves the current one
        (void)ClearNamedSelection(kRunSelectionName);   // a missing one has nothing to clear
    }
    fHeldRecord.PutBack();
    fDoc.fRunning = false;
}

bool CQR_Document::CanRun()
{
    if (!fOutput || fRecordCount == 0)
        return false;
    if (fOwner != nullptr && !fOwner->AcceptsOutputKind(fOutput->GetKind()))
        return false;
    if (fReportKind == 1) {
        // A cross table: its three columns, each with a source.
        if (fColumns.size() != 3)
            return false;
        for (const auto& column : fColumns)
            if (!column->source)
                return false;
        return true;
    }
    if (fReportKind != 0)
        return false;
    const CQR_Column* first = ColumnAt(0);
    if (first == nullptr)
        return false;
    bool rowShown = !first->hideTitleRow || !first->hideDetailRows;
    for (const CQR_BreakLine& line : first->breakLines)
        rowShown = rowShown || !line.hidden;
    bool columnShown = false;
    for (const auto& column : fColumns)
        columnShown = columnShown || !column->hidden;
    return rowShown && columnShown;
}

int16_t CQR_Document::FindMasterTable()
{
    std::vector<int16_t> tables;
    for (const auto& column : fColumns) {
        if (!column->source)
            return -1;
        const auto* field = dynamic_cast<const CQR_Data_Field_Ref*>(column->source.get());
        if (field != nullptr && field->GetTable() != fTableNumber
            && std::find(tables.begin(), tables.end(), field->GetTable()) == tables.end())
            tables.push_back(field->GetTable());
    }
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr)
        return fTableNumber;
    // The usable paths, each as its relations' (table, field) pairs from
    // the report's table outwards: every relation followed automatically
    // both ways in this process.
    using Path = std::vector<std::pair<int16_t, int16_t>>;
    Path longest;
    int16_t master = fTableNumber;
    std::vector<Path> usable;
    for (size_t t = tables.size(); t-- > 0;) {
        Path pairs;
        if (!FindRelationPath(tables[t], fTableNumber, &pairs))
            continue;
        bool automatic = true;
        for (size_t p = 1; p < pairs.size() && automatic; p += 2) {
            const VTableDef* definition = structure->TableDef(pairs[p].first);
            automatic = definition != nullptr && IsAutoManyToOne(definition, pairs[p].second)
                && IsAutoOneToMany(definition, pairs[p].second);
        }
        if (!automatic)
            continue;
        usable.push_back(pairs);
        if (pairs.size() > longest.size()) {
            longest = pairs;
            master = tables[t];
        }
    }
    if (usable.empty())
        return fTableNumber;
    for (const Path& path : usable)
        if (!std::equal(path.begin(), path.end(), longest.begin())) {
            unsigned char message[256] = {};
            TbGetIndString(message, kMasterTableAlertList, kMasterTableAlertPaths);
            ShowAttentionAlert(message);
            return -1;
        }
    // The report table's selection carried out along the path.
    for (size_t p = 1; p < longest.size(); p += 2)
        if (RelateSelection(longest[p].first, longest[p].second) != 0)
            return -1;   // the request's failure is the client's last error
    return master;
}

bool CQR_Document::Run()
{
    SetOKStatus(1);
    RefreshRecordCount();
    if (fRunning || !CanRun()) {
        SetOKStatus(0);
        return false;
    }
    ReportRun run(*this);
    return run.Start();
}

bool CQR_Document::Preview()
{
    if (fRunning || !fOutput || fOutput->GetKind() != kOutputPrinter)
        return false;
    const bool dialog = fShowPrintDialog;
    fShowPrintDialog = false;
    // The output stays alive beside the preview and comes back after it.
    std::unique_ptr<CQR_Output> kept = std::move(fOutput);
    fOutput = std::make_unique<CQR_PrinterPreviewOutput>(this, kept.get());
    const bool ran = Run();
    fShowPrintDialog = dialog;
    fOutput = std::move(kept);
    return ran;
}

void ReportRun::ResetWidths()
{
    for (auto& column : fDoc.fColumns) {
        column->width = column->autoWidth ? int16_t(-1) : column->fixedWidth;
        column->titleRowHeight = 0;
        column->DeleteValues();
    }
}

void ReportRun::MeasurePass(int32_t count)
{
    // Only an output that lays cells out on a page measures them.
    if (Out().GetMeasuringPainter() == nullptr)
        return;
    bool automatic = false;
    for (auto& column : fDoc.fColumns)
        automatic = automatic || column->autoWidth;
    if (automatic && Out().GetError() == 0) {
        CQR_Output* real = fOut;
        MeasuringOutput measuring(fDoc, *real);
        fOut = &measuring;
        fMeasuring = &measuring;
        PrintList(count);
        fMeasuring = nullptr;
        fOut = real;
        int16_t titleHeight = 0;
        for (auto& column : fDoc.fColumns)
            titleHeight = std::max(titleHeight, column->titleRowHeight);
        for (auto& column : fDoc.fColumns)
            column->titleRowHeight = titleHeight;
    }
    // Each column starts where the visible ones before it end.
    int32_t left = 0;
    for (auto& column : fDoc.fColumns) {
        column->left = left;
        if (!column->hidden)
            left += column->ComputeWidth();
    }
}

void ReportRun::Sort()
{
    const int16_t table = fRunTable;
    ReleaseTableEntryHandles(table);
    bool any = false;
    for (size_t p = 0; p < fDoc.fSortOrder.size(); ++p) {
        const int16_t entry = fDoc.fSortOrder[p];
        CQR_Column* column = entry != 0 ? SortColumn(p) : nullptr;
        if (column == nullptr || !column->source)
            continue;   // an entry of a damaged document names no column
        column->source->AddSortCriterion(table, entry > 0);
        any = true;
    }
    if (any)
        (void)OrderBy(table, /*refuse=*/false, /*forceDialog=*/false);   // a refusal leaves the order as it was
}

bool ReportRun::Start()
{
    fDoc.fRunning = true;
    const int16_t table = fDoc.fTableNumber;
    (void)fHeldRecord.Hold(table);   // none current: the selection's position gives it back
    fSelectionTaken = CopyNamedSelection(kRunSelectionName, table) == 0;
    fRunTable = fDoc.FindMasterTable();
    const int32_t count = gEngine != nullptr && fRunTable > 0 ? gEngine->RecordsInSelection(fRunTable) : 0;
    if (count == 0)
        return true;
    fOut = fDoc.fOutput.get();
    const bool crossTable = fDoc.fReportKind == 1;
    CQR_CrossData cross;
    if (crossTable)
        CrossSort(cross);
    else
        Sort();
    ResetWidths();
    // The chunks read the report table's own records.
    if (fRunTable == table)
        fChunks = ReportChunkedValues::For(fDoc);
    if (!Out().Open())
        return false;
    if (crossTable) {
        if (GatherCross(cross, count) && Out().GetError() == 0) {
            cross.SortColumns();
            MeasureCrossTable(cross);
            if (Out().GetError() == 0)
                PrintCross(cross);
        }
    } else {
        MeasurePass(count);
        fDoc.fCurrentRecord = 0;
        if (Out().GetError() == 0)
            PrintList(count);
    }
    if (Out().IsPageOpen())
        Out().EndPage();
    Out().Close();
    ResetWidths();
    fDoc.Changed();
    return true;
}

bool ReportRun::PrintTitleRow()
{
    if (!Out().StartPage())
        return false;
    CQR_Column* first = fDoc.ColumnAt(0);
    if (first != nullptr && first->hideTitleRow)
        return true;
    Out().StartTitleRow();
    for (auto& column : fDoc.fColumns)
        if (!column->hidden)
            Out().PutTitleCell(NewTextValue(column->title), column.get(), -1, true, true);
    Out().EndTitleRow();
    return true;
}

bool ReportRun::ReachRecord(int32_t g, int32_t count)
{
    if (fChunks) {
        fPosition = g - 1;
        return fChunks->Reach(fPosition, count);
    }
    const int16_t table = fRunTable;
    const int32_t record = GetSelectedRecordNumber(g - 1, table);
    return record >= 0 && MakeRecordCurrent(record, table, false, /*manyToOne=*/true);
}

void ReportRun::LoadRecordValues(bool first)
{
    if (fSamePair.size() != fDoc.fColumns.size())
        fSamePair.assign(fDoc.fColumns.size(), false);
    if (fSameAsBefore.size() != fDoc.fColumns.size())
        fSameAsBefore.assign(fDoc.fColumns.size(), false);
    if (fOtherNumber.size() != fDoc.fColumns.size())
        fOtherNumber.assign(fDoc.fColumns.size(), false);
    for (size_t c = 0; c < fDoc.fColumns.size(); ++c) {
        auto& column = fDoc.fColumns[c];
        if (!column->source)
            continue;
        // A text that goes on as the two before it (sorted records repeat
        // their group's): the value before the current one has the same
        // characters and becomes the current one, the current one the one
        // before, and nothing is made.
        fSameAsBefore[c] = false;
        fOtherNumber[c] = false;
        if (fChunks && fSamePair[c] && column->currentValue && column->previousValue
            && fChunks->Repeats(c, fPosition)) {
            std::swap(column->currentValue, column->previousValue);
            column->valueChanged = false;
            fSameAsBefore[c] = true;   // both made alike from the same characters
            continue;
        }
        // A number of the chunk goes into the value before the current
        // one, which would be let go, instead of a new value: the column's
        // values are all made alike from its array.
        double number = 0;
        if (fChunks && column->previousValue && column->currentValue
            && column->previousValue->GetValueKind() == kValueReal
            && typeid(*column->previousValue) == typeid(*column->currentValue)
            && fChunks->RealAt(c, fPosition, &number)) {
            const double before = column->currentValue->GetReal();
            fSameAsBefore[c] = std::memcmp(&before, &number, sizeof number) == 0;
            fOtherNumber[c] = !fSameAsBefore[c];
            std::unique_ptr<VValueSingle> reused = std::move(column->previousValue);
            reused->SetReal(number);
            column->previousValue = std::move(column->currentValue);
            column->currentValue = std::move(reused);
            column->valueChanged = column->currentValue->CompareTo(*column->previousValue) != 0;   // as ValuesDiffer
            fSamePair[c] = false;
            continue;
        }
        column->previousValue = std::move(column->currentValue);
        column->currentValue.reset(fChunks ? fChunks->ValueOf(c, fPosition) : column->source->GetValue());
        column->valueChanged = ValuesDiffer(column->currentValue.get(), column->previousValue.get());
        fSamePair[c] = fChunks && SameText(column->currentValue.get(), column->previousValue.get());
    }
    bool cascade = false;
    for (size_t p = 0; p < fDoc.fSortOrder.size(); ++p) {
        CQR_Column* column = fDoc.fSortOrder[p] != 0 ? SortColumn(p) : nullptr;
        if (column == nullptr)
            continue;
        if (first)
            column->valueChanged = false;
        else if (cascade)
            column->valueChanged = true;
        else if (column->valueChanged)
            cascade = true;
    }
}

bool ReportRun::LevelHasContent(int16_t level)
{
    if (fDoc.fColumns.empty())
        return false;
    const CQR_Column& last = *fDoc.fColumns.back();
    if (size_t(level) < last.breakLines.size() && last.breakLines[size_t(level)].hidden)
        return false;
    for (auto& column : fDoc.fColumns)
        if (size_t(level) < column->breakLines.size()) {
            const CQR_BreakLine& line = column->breakLines[size_t(level)];
            if (line.operators != 0 || !line.text.empty())
                return true;
        }
    return false;
}

CGenValueArray* ReportRun::GetBreakCellValues(CQR_BreakLine& line, int16_t index, const std::string& breakValue)
{
    const int16_t type = fDoc.GetColumnValueType(index);
    if (line.text.empty())
        return MakeOperatorValues(line.accumulator, line.operators, type);
    const CQR_Column& self = *fDoc.ColumnAt(index);
    const std::string& text = line.text;
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '#') {
            out += text[i++];
            continue;
        }
        // A lone number sign, or one with fewer than two characters after
        // it, stands for the value that ended the group.
        if (i + 2 >= text.size() || text[i + 1] != '#') {
            out += breakValue;
            ++i;
            continue;
        }
        const char code = text[i + 2];
        if (code >= '1' && code <= '9') {
            size_t end = i + 2;
            int32_t n = 0;
            while (end < text.size() && std::isdigit(uint8_t(text[end])) && n < 100000)
                n = n * 10 + (text[end++] - '0');
            const CQR_Column* other = fDoc.ColumnAt(int16_t(n - 1));
            if (other == nullptr) {
                out += text.substr(i, end - i);
            } else if (other->previousValue) {
                out += ValueMacText(*other->previousValue, other->format);
            }
            i = end;
            continue;
        }
        uint8_t bit = 0;
        switch (std::toupper(uint8_t(code))) {
        case 'S': bit = kSummarySum; break;
        case 'A': bit = kSummaryAverage; break;
        case 'N': bit = kSummaryMinimum; break;
        case 'X': bit = kSummaryMaximum; break;
        case 'C': bit = kSummaryCount; break;
        case 'D': bit = kSummaryDeviation; break;
        default: break;
        }
        if (bit == 0) {
            out += "##";
            i += 2;
            continue;
        }
        CGenValueArray* summary = MakeOperatorValues(line.accumulator, bit, type);
        if (const VValueSingle* value = summary->ValueAt(0))
            out += ValueMacText(*value, bit == kSummaryCount ? std::string() : self.format);
        delete summary;
        i += 3;
    }
    auto* values = new CGenValueArray;
    values->AppendValue(NewTextValue(out));
    return values;
}

bool ReportRun::ProcessBreaks(bool endOfReport)
{
    const int32_t savedRecord = fDoc.fCurrentRecord;
    fDoc.fCurrentRecord = 0;
    const int16_t s = SortCount();
    int16_t highest = -1;
    if (endOfReport) {
        highest = s;
    } else {
        for (size_t p = 0; p < fDoc.fSortOrder.size(); ++p) {
            CQR_Column* column = fDoc.fSortOrder[p] != 0 ? SortColumn(p) : nullptr;
            if (column != nullptr && column->valueChanged) {
                highest = int16_t(s - int16_t(p) - 1);
                break;
            }
        }
    }
    if (highest < 0) {
        // No level ends (most records): the record's numbers go to every
        // level, from the columns the run adds (listed once for it).
        for (const AddedColumn& added : fAddedColumns) {
            CQR_Column& column = *added.column;
            const double x = SummaryNumberOf(column.currentValue.get());
            for (const uint16_t b : added.levels)
                if (b < column.breakLines.size())
                    column.breakLines[b].accumulator.Add(x);
        }
        fDoc.fCurrentRecord = savedRecord;
        return false;
    }
    bool printed = false;
    const int16_t footer = fDoc.fFooter.height;
    // Each column's number for the levels, taken once: the record's values
    // do not change while its breaks are processed.
    fAdded.assign(fDoc.fColumns.size(), 0);
    fAdds.assign(fDoc.fColumns.size(), false);
    for (size_t c = 0; c < fDoc.fColumns.size(); ++c) {
        const auto& column = fDoc.fColumns[c];
        fAdds[c] = column->source && !column->source->HasSubrecords();
        if (fAdds[c])
            fAdded[c] = SummaryNumberOf(column->currentValue.get());
    }
    for (int16_t b = 0; b <= s; ++b) {
        if (b <= highest) {
            if (LevelHasContent(b)) {
                std::string breakValue;
                if (b < s) {
                    CQR_Column* column = SortColumn(size_t(s - b - 1));
                    if (column != nullptr && column->previousValue)
                        breakValue = ValueMacText(*column->previousValue, column->format);
                }
                Out().StartLine(int16_t(b + 2));
                for (int16_t c = 0; c < fDoc.CountColumns(); ++c) {
                    CQR_Column& column = *fDoc.fColumns[size_t(c)];
                    if (column.hidden)
                        continue;
                    CGenValueArray* values = size_t(b) < column.breakLines.size()
                        ? GetBreakCellValues(column.breakLines[size_t(b)], c, breakValue)
                        : nullptr;
                    Out().PutCell(values, &column, int16_t(b + 2), false);
                }
                printed = true;
                if (Out().WouldOverflow(int16_t(Out().GetLineHeight() + footer))) {
                    Out().EndPage();
                    if (!PrintTitleRow()) {
                        fDoc.fCurrentRecord = savedRecord;
                        return true;
                    }
                }
                Out().EndLine();
                for (auto& column : fDoc.fColumns)
                    if (size_t(b) < column->breakLines.size())
                        column->breakLines[size_t(b)].accumulator.Reset();
            } else {
                for (size_t c = fDoc.fColumns.size(); c-- > 0;) {
                    const auto& lines = fDoc.fColumns[c]->breakLines;
                    if (size_t(b) < lines.size() && lines[size_t(b)].spacing > 0) {
                        Out().AddSpace(lines[size_t(b)].spacing);
                        break;
                    }
                }
            }
        }
        for (size_t c = 0; c < fDoc.fColumns.size(); ++c) {
            auto& column = fDoc.fColumns[c];
            if (fAdds[c] && size_t(b) < column->breakLines.size())
                column->breakLines[size_t(b)].accumulator.Add(fAdded[c]);
        }
    }
    fDoc.fCurrentRecord = savedRecord;
    return printed;
}

void ReportRun::PrintList(int32_t count)
{
    for (auto& column : fDoc.fColumns) {
        column->DeleteValues();
        for (CQR_BreakLine& line : column->breakLines)
            line.accumulator.Reset();
        column->sorted = false;
        for (int16_t entry : fDoc.fSortOrder)
            column->sorted = column->sorted
                || (entry != 0 && fDoc.ColumnAt(int16_t(std::abs(entry) - 1)) == column.get());
    }
    if (!PrintTitleRow())
        return;
    std::vector<std::unique_ptr<VValueSingle>> lastPrinted(fDoc.fColumns.size());
    // By column: whether its source gives sub-records (the sources stay
    // for the run).
    fHasSubrecords.assign(fDoc.fColumns.size(), false);
    for (size_t c = 0; c < fDoc.fColumns.size(); ++c)
        fHasSubrecords[c] = fDoc.fColumns[c]->source && fDoc.fColumns[c]->source->HasSubrecords();
    const std::vector<uint8_t>& hasSubrecords = fHasSubrecords;
    fAddedColumns.clear();
    const size_t levelCount = size_t(std::max<int16_t>(SortCount(), 0)) + 1;
    for (size_t c = 0; c < fDoc.fColumns.size(); ++c) {
        CQR_Column* column = fDoc.fColumns[c].get();
        if (!column->source || hasSubrecords[c])
            continue;
        AddedColumn added{column, {}};
        for (size_t b = 0; b < std::min(column->breakLines.size(), levelCount); ++b)
            if (column->breakLines[b].operators != 0 || !column->breakLines[b].text.empty())
                added.levels.push_back(uint16_t(b));
        if (!added.levels.empty())
            fAddedColumns.push_back(std::move(added));
    }
    const bool anySubrecords = std::find(hasSubrecords.begin(), hasSubrecords.end(), uint8_t(1)) != hasSubrecords.end();
    // By column: the record whose detail cell last took the repeated-value
    // test (-1: none yet; 0 after a later sub-record's).
    std::vector<int32_t> testedAt(fDoc.fColumns.size(), -1);
    const CQR_Column* first = fDoc.ColumnAt(0);
    bool firstLine = true;
    for (int32_t g = 1; g <= count && Out().GetError() == 0; ++g) {
        fDoc.fCurrentRecord = g;
        CheckTimeSlice();
        if (!ReachRecord(g, count))
            break;   // the load reports its own failure
        LoadRecordValues(g == 1);
        (void)ProcessBreaks(false);   // whether a break row was printed matters to no one here
        if (!Out().IsPageOpen())
            return;
        int32_t subrecords = 1;
        for (size_t c = 0; anySubrecords && c < fDoc.fColumns.size(); ++c)
            if (hasSubrecords[c])
                subrecords = std::max(subrecords, fDoc.fColumns[c]->source->GetSubrecordCount());
        for (int32_t e = 1; e <= subrecords && Out().GetError() == 0; ++e) {
            fDoc.fCurrentSubrecord = e;
            // Without sub-record sources the one pass has nothing to load
            // or add.
            if (anySubrecords) {
                LoadSubrecordValues(e);
                AccumulateSubrecords(e > 1);
            }
            if (first != nullptr && first->hideDetailRows)
                continue;
            Out().StartLine(1);
            for (size_t c = 0; c < fDoc.fColumns.size(); ++c) {
                CQR_Column& column = *fDoc.fColumns[c];
                if (column.hidden)
                    continue;
                const bool blank = e > 1 && !hasSubrecords[c];
                const VValueSingle* current = blank ? nullptr : column.currentValue.get();
                const bool sameAsBefore = e == 1 && c < fSameAsBefore.size() && fSameAsBefore[c];
                // Only a sorted column's cell can be a repeated value.
                bool repeated = false;
                if (current != nullptr && !column.showRepeatedValues && column.sorted) {
                    // The record before took the test with a value of the
                    // same class and characters or number as this one: the
                    // last printed value compares with this one as it did
                    // with that one, which it equalled or was made from.
                    const bool asBefore = sameAsBefore && !hasSubrecords[c] && testedAt[c] == g - 1;
                    testedAt[c] = e == 1 ? g : 0;
                    if (!lastPrinted[c] || (!asBefore && ValuesDiffer(lastPrinted[c].get(), current))
                        || column.valueChanged)
                        lastPrinted[c].reset(CloneSingle(current));
                    else
                        repeated = true;
                }
                repeated = repeated && !firstLine && column.sorted;
                const bool knownDifferent = e == 1 && c < fOtherNumber.size() && fOtherNumber[c];
                if (fMeasuring != nullptr
                    && fMeasuring->DetailMeasured(c, column, current, repeated, sameAsBefore, knownDifferent,
                        hasSubrecords[c]))
                    continue;
                auto* values = new CGenValueArray;
                if (current != nullptr)
                    values->AppendValue(CloneSingle(current));
                Out().PutCell(values, &column, 1, repeated);
            }
            if (g > 1 && Out().WouldOverflow(int16_t(Out().GetLineHeight() + fDoc.fFooter.height))) {
                Out().EndPage();
                if (!PrintTitleRow())
                    return;
            }
            Out().EndLine();
            firstLine = false;
        }
    }
    if (Out().IsPageOpen()) {
        LoadRecordValues(false);
        (void)ProcessBreaks(true);   // as above
    }
}

// --- the cross-table report ---

namespace {

// A break line is used when it has operators or a text.
bool Used(const CQR_Column& column, size_t line)
{
    return line < column.breakLines.size()
        && (column.breakLines[line].operators != 0 || !column.breakLines[line].text.empty());
}

uint8_t Operators(const CQR_Column& column, size_t line)
{
    return line < column.breakLines.size() ? column.breakLines[line].operators : uint8_t(0);
}

// What the three columns ask of the table.
struct CrossSettings {
    explicit CrossSettings(const CQR_Document& doc)
    {
        const CQR_Column& first = *doc.ColumnAt(0);
        const CQR_Column& second = *doc.ColumnAt(1);
        const CQR_Column& third = *doc.ColumnAt(2);
        cellBits = Operators(second, 1);
        rowBits = Operators(third, 1);
        totalBits = Operators(second, 2);
        rowTotals = third.breakLines.size() >= 2 && Used(third, 1);
        totalsLine = second.breakLines.size() > 2 && Used(second, 2);
        if (doc.GetBreakLevelCount() >= 1 && !third.breakLines.empty())
            rowTotalTitle = third.breakLines[0].text;
        if (doc.GetBreakLevelCount() > 2 && first.breakLines.size() > 2)
            totalsTitle = first.breakLines[2].text;
        type = doc.GetColumnValueType(2);
    }
    uint8_t cellBits = 0;
    uint8_t rowBits = 0;
    uint8_t totalBits = 0;
    bool rowTotals = false;
    bool totalsLine = false;
    std::string rowTotalTitle;
    std::string totalsTitle;
    int16_t type = 5;
};

CGenValueArray* OneValue(const VValueSingle& value)
{
    auto* values = new CGenValueArray;
    values->AppendValue(static_cast<VValueSingle*>(value.Clone()));
    return values;
}

CGenValueArray* OneText(const std::string& text)
{
    auto* values = new CGenValueArray;
    values->AppendValue(NewTextValue(text));
    return values;
}

} // namespace

void ReportRun::CrossSort(CQR_CrossData& cross)
{
    const int16_t table = fRunTable;
    ReleaseTableEntryHandles(table);
    bool any = false;
    const auto sortBy = [&](CQR_Column* column, bool ascending) {
        if (column != nullptr && column->source) {
            column->source->AddSortCriterion(table, ascending);
            any = true;
        }
    };
    if (fDoc.fSortOrder.size() == 1) {
        const int16_t entry = fDoc.fSortOrder[0];
        if (entry != 0)
            sortBy(SortColumn(0), entry > 0);
    } else {
        for (size_t p = 0; p < fDoc.fSortOrder.size(); ++p) {
            const int16_t entry = fDoc.fSortOrder[p];
            const int16_t index = int16_t(std::abs(entry) - 1);
            if (index == 1)
                sortBy(fDoc.ColumnAt(1), entry > 0);
            else if (index == 0)
                cross.columnSortOrder = entry > 0 ? 1 : -1;
        }
    }
    if (any)
        (void)OrderBy(table, /*refuse=*/false, /*forceDialog=*/false);   // a refusal leaves the order as it was
}

void ReportRun::LoadSubrecordValues(int32_t e)
{
    for (size_t c = 0; c < fDoc.fColumns.size() && c < fHasSubrecords.size(); ++c) {
        CQR_Column& column = *fDoc.fColumns[c];
        if (!fHasSubrecords[c])
            continue;
        if (VValueSingle* value = column.source->GetSubrecordValue(e)) {
            column.previousValue = std::move(column.currentValue);
            column.currentValue.reset(value);
            column.valueChanged = column.previousValue && ValuesDiffer(value, column.previousValue.get());
        }
    }
}

void ReportRun::AccumulateSubrecords(bool notFirst)
{
    for (size_t c = 0; c < fDoc.fColumns.size() && c < fHasSubrecords.size(); ++c) {
        CQR_Column& column = *fDoc.fColumns[c];
        if (fHasSubrecords[c] && column.currentValue)
            for (CQR_BreakLine& line : column.breakLines)
                line.accumulator.Add(SummaryNumberOf(column.currentValue.get()));
        else if (!fHasSubrecords[c] && notFirst)
            column.valueChanged = false;
    }
}

bool ReportRun::GatherCross(CQR_CrossData& cross, int32_t count)
{
    for (int32_t g = 1; g <= count; ++g) {
        if (Out().GetError() != 0)
            return false;
        fDoc.fCurrentRecord = g;
        CheckTimeSlice();
        if (!ReachRecord(g, count))
            return false;   // the load reports its own failure
        LoadRecordValues(false);
        int32_t subrecords = 1;
        for (auto& column : fDoc.fColumns)
            if (column->source->HasSubrecords())
                subrecords = std::max(subrecords, column->source->GetSubrecordCount());
        for (int32_t e = 1; e <= subrecords; ++e) {
            if (Out().GetError() != 0)
                return false;
            fDoc.fCurrentSubrecord = e;
            std::unique_ptr<VValueSingle> values[3];
            for (size_t c = 0; c < 3; ++c) {
                CQR_Column& column = *fDoc.fColumns[c];
                if (column.source->HasSubrecords())
                    values[c].reset(column.source->GetSubrecordValue(e));
                else if (column.currentValue)
                    values[c].reset(CloneSingle(column.currentValue.get()));
            }
            cross.AddValues(values[0].get(), values[1].get(), values[2].get());
        }
    }
    return true;
}

int32_t ReportRun::CrossWidth(CQR_CrossData& cross, int32_t k) const
{
    return cross.fixedWidth >= 1 ? cross.fixedWidth : cross.Column(k).width;
}

void ReportRun::PlaceColumn(CQR_Column& column, int32_t left, int32_t width)
{
    column.left = left;
    if (column.autoWidth)
        column.width = int16_t(std::clamp<int32_t>(width, -1, 32000));
}

void ReportRun::MeasureCrossTable(CQR_CrossData& cross)
{
    CQR_Column& first = *fDoc.fColumns[0];
    CQR_Column& second = *fDoc.fColumns[1];
    CQR_Column& third = *fDoc.fColumns[2];
    if (!second.autoWidth)
        cross.fixedWidth = second.fixedWidth;
    if (Out().GetMeasuringPainter() == nullptr)
        return;
    const CrossSettings settings(fDoc);
    const auto grow = [](int32_t* width, int32_t measured) { *width = std::max(*width, measured); };
    int32_t w1 = first.autoWidth ? 4 : first.fixedWidth;
    int32_t w3 = third.autoWidth ? 4 : third.fixedWidth;
    int32_t titleHeight = 0;
    int32_t w = 0;
    int32_t h = 0;
    for (int32_t k = 0; k < cross.ColumnCount(); ++k) {
        Out().MeasureCell(OneValue(*cross.Column(k).key), &second, 2, false, &w, &h);
        if (second.autoWidth)
            cross.Column(k).width = w;
        titleHeight = std::max(titleHeight, h);
    }
    if (settings.rowTotals) {
        Out().MeasureCell(OneText(settings.rowTotalTitle), &third, 2, false, &w, &h);
        if (third.autoWidth)
            w3 = w;
        titleHeight = std::max(titleHeight, h);
    }
    for (auto& column : fDoc.fColumns)
        column->titleRowHeight = int16_t(std::min(titleHeight, 32000));
    SummaryAccumulator grand;
    for (int32_t r = 0; r < cross.RowCount() && Out().GetError() == 0; ++r) {
        SummaryAccumulator row;
        if (first.autoWidth) {
            Out().MeasureCell(OneValue(cross.RowValue(r)), &first, 3, false, &w, &h);
            grow(&w1, w);
        }
        for (int32_t k = 0; k < cross.ColumnCount(); ++k) {
            const SummaryAccumulator cell = cross.GetCell(r, k);
            if (settings.rowTotals)
                row.Merge(cell);
            if (second.autoWidth) {
                Out().MeasureCell(MakeOperatorValues(cell, settings.cellBits, settings.type), &second, 3, false, &w, &h);
                grow(&cross.Column(k).width, w);
            }
        }
        if (third.autoWidth && settings.rowTotals) {
            grand.Merge(row);
            Out().MeasureCell(MakeOperatorValues(row, settings.rowBits, settings.type), &third, 3, false, &w, &h);
            grow(&w3, w);
        }
    }
    if (settings.totalsLine) {
        if (first.autoWidth) {
            Out().MeasureCell(OneText(settings.totalsTitle), &first, 4, false, &w, &h);
            grow(&w1, w);
        }
        if (second.autoWidth)
            for (int32_t k = 0; k < cross.ColumnCount(); ++k) {
                Out().MeasureCell(MakeOperatorValues(cross.GetColumnTotal(k), settings.totalBits, settings.type),
                    &second, 4, false, &w, &h);
                grow(&cross.Column(k).width, w);
            }
        if (third.autoWidth && settings.rowTotals) {
            Out().MeasureCell(MakeOperatorValues(grand, settings.totalBits, settings.type), &third, 4, false, &w, &h);
            grow(&w3, w);
        }
    }
    if (first.autoWidth)
        first.width = int16_t(std::min(w1, 32000));
    if (third.autoWidth)
        third.width = int16_t(std::min(w3, 32000));
}

bool ReportRun::PrintCrossTitleRow(int32_t firstWidth, int32_t thirdWidth, CQR_CrossData& cross)
{
    if (!Out().StartPage())
        return false;
    CQR_Column& first = *fDoc.fColumns[0];
    CQR_Column& second = *fDoc.fColumns[1];
    CQR_Column& third = *fDoc.fColumns[2];
    const CrossSettings settings(fDoc);
    Out().StartTitleRow();
    PlaceColumn(first, 0, firstWidth);
    Out().PutTitleCell(nullptr, &first, -1, false, false);
    int32_t x = firstWidth;
    for (int32_t k = 0; k < cross.ColumnCount(); ++k) {
        const int32_t width = CrossWidth(cross, k);
        PlaceColumn(second, x, width);
        Out().PutTitleCell(CloneSingle(cross.Column(k).key.get()), &second, 2, k == 0, k == cross.ColumnCount() - 1);
        x += width;
    }
    if (settings.rowTotals) {
        PlaceColumn(third, x, thirdWidth);
        Out().PutTitleCell(NewTextValue(settings.rowTotalTitle), &third, 2, true, true);
    }
    Out().EndTitleRow();
    return true;
}

void ReportRun::PrintCross(CQR_CrossData& cross)
{
    CQR_Column& first = *fDoc.fColumns[0];
    CQR_Column& second = *fDoc.fColumns[1];
    CQR_Column& third = *fDoc.fColumns[2];
    const CrossSettings settings(fDoc);
    if (!second.autoWidth)
        cross.fixedWidth = second.fixedWidth;
    const int32_t w1 = first.autoWidth ? first.width : first.fixedWidth;
    const int32_t w3 = third.autoWidth ? third.width : third.fixedWidth;
    const int16_t footer = fDoc.fFooter.height;
    SummaryAccumulator grand;
    if (!PrintCrossTitleRow(w1, w3, cross))
        return;
    for (int32_t r = 0; r < cross.RowCount(); ++r) {
        if (Out().GetError() != 0)
            return;
        fDoc.fCurrentRecord = r;
        SummaryAccumulator row;
        Out().StartLine(1);
        PlaceColumn(first, 0, w1);
        Out().PutCell(OneValue(cross.RowValue(r)), &first, 3, false);
        int32_t x = w1;
        for (int32_t k = 0; k < cross.ColumnCount(); ++k) {
            const SummaryAccumulator cell = cross.GetCell(r, k);
            if (settings.rowTotals)
                row.Merge(cell);
            const int32_t width = CrossWidth(cross, k);
            PlaceColumn(second, x, width);
            Out().PutCell(MakeOperatorValues(cell, settings.cellBits, settings.type), &second, 3, false);
            x += width;
        }
        if (settings.rowTotals) {
            grand.Merge(row);
            PlaceColumn(third, x, w3);
            Out().PutCell(MakeOperatorValues(row, settings.rowBits, settings.type), &third, 3, false);
        }
        if (r != 0 && Out().WouldOverflow(int16_t(Out().GetLineHeight() + footer))) {
            Out().EndPage();
            if (!PrintCrossTitleRow(w1, w3, cross))
                return;
        }
        Out().EndLine();
    }
    if (!Out().IsPageOpen() || !settings.totalsLine)
        return;
    Out().StartLine(0);
    PlaceColumn(first, 0, w1);
    Out().PutCell(OneText(settings.totalsTitle), &first, 4, false);
    int32_t x = w1;
    for (int32_t k = 0; k < cross.ColumnCount(); ++k) {
        const int32_t width = CrossWidth(cross, k);
        PlaceColumn(second, x, width);
        Out().PutCell(MakeOperatorValues(cross.GetColumnTotal(k), settings.totalBits, settings.type), &second, 4, false);
        x += width;
    }
    if (settings.rowTotals) {
        PlaceColumn(third, x, w3);
        Out().PutCell(MakeOperatorValues(grand, settings.totalBits, settings.type), &third, 4, false);
    }
    if (Out().WouldOverflow(int16_t(Out().GetLineHeight() + footer))) {
        Out().EndPage();
        if (PrintCrossTitleRow(w1, w3, cross))
            Out().EndLine();
        return;
    }
    Out().EndLine();
}
