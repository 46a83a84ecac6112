// The query editor.
#include "user/QueryEditor.h"

#include "user/EditorDialogSupport.h"
#include "user/QueryByExample.h"

#include "app/shell/Diagnostics.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogVariables.h"

#include "language/commands/DocumentDialogs.h"
#include "language/runtime/HierFieldLists.h"
#include "language/runtime/HierList.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/VKQVariables.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordRequests.h"
#include "db/TableState.h"

#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"

#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbResources.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

namespace {

// The editor's texts: the comparators (item 1 none, then codes 1 up), the
// conjunctions (item code + 1) and the field list's orders.
constexpr int16_t kComparatorList = 37;
constexpr int16_t kConjunctionList = 38;
constexpr int16_t kListKindList = 868;
// Messages of the run-time list: a query file that cannot be read, or
// written.
constexpr int16_t kQueryFileReadMessage = 37;
constexpr int16_t kQueryFileWriteMessage = 38;

constexpr int16_t kListKindStructure = 1;
constexpr int16_t kListKindAlphabetical = 2;
constexpr int16_t kListKindCustom = 3;

constexpr uint8_t kReturnCharacter = 13;

// The field list's order, kept for the session.
int16_t sListKind = kListKindStructure;

// Holds one QueryMemory per table number, built at the first call. Adding a table to a std::map
// moves no other entry, so references handed out by SessionQueryMemory stay valid.
std::map<int16_t, QueryMemory>& Memories()
{
    static std::map<int16_t, QueryMemory> memories;
    return memories;
}

std::string ListItem(int16_t list, int16_t item)
{
    return StringListText(list, item);
}

// The items of a string list from first on, up to the first empty one.
std::vector<std::string> ListItems(int16_t list, int16_t first)
{
    std::vector<std::string> items;
    // Reads no further than item 63, even if no empty item turns up.
    for (int16_t i = first; i < 64; ++i) {
        std::string item = ListItem(list, i);
        if (item.empty())
            break;
        items.push_back(item);
    }
    return items;
}

// The value kind of a field's type; kQueryKindNone for a field no line
// may query (pictures, subtables, BLOBs).
uint8_t KindOfFieldType(uint8_t type)
{
    // The types listed have the same value as their query kind and pass through unchanged; any
    // type not listed becomes kQueryKindNone, which ApplyField refuses.
    switch (type) {
    case kQueryKindAlpha:
    case kQueryKindReal:
    case kQueryKindText:
    case kQueryKindDate:
    case kQueryKindBoolean:
    case kQueryKindInteger:
    case kQueryKindLongint:
    case kQueryKindTime:
        return type;
    default:
        return kQueryKindNone;
    }
}


// fQuery holds the query being edited; the four arrays "sfields", "slogic", "scomp" and "sval"
// only display it, one element per line. An action first stores the value on screen
// (TakeValueBack), then changes fQuery, then calls RebuildArrays and ShowLine, and last
// UpdateButtons. A change to the lines without that refresh leaves the arrays showing old text.
class ASearchDialog final : public ADialKQ, private DialogEventHandler {
public:
    ASearchDialog(int16_t table, QueryLines lines) : ADialKQ(kSearchFormName), fTable(table), fQuery(std::move(lines))
    {
    }
    ~ASearchDialog() override
    {
        // This object owns both lists and frees them here, also when the dialog never opened.
        hier::HListDispose(&fFields);
        hier::HListDispose(&fComparators);
    }

    const QueryLines& Query() const { return fQuery; }
    bool Accepted() const { return fAccepted; }
    bool WithinSelection() const { return fWithinSelection; }

protected:
    void BeforeOpen() override;
    void AfterOpen() override;
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override;

private:
    bool DialogKey(DialogRecord* record, uint8_t character, uint8_t keyCode, uint16_t modifiers) override;
    bool DialogClick(DialogRecord* record, int16_t h, int16_t v, uint16_t modifiers) override;

    // Looked up anew at each call. Null means no open structure or a bad table; callers have to
    // test for it.
    const VTableDef* Definition() const
    {
        const VStructure* structure = OpenStructure();
        return structure != nullptr && structure->IsValidTable(fTable) ? structure->TableDef(fTable) : nullptr;
    }
    int16_t Count() const { return int16_t(fQuery.lines.size()); }
    // Turns the 1-based fSelected into a line, or null when none is selected. The pointer goes
    // into the vector, so it must not be used after AddLine, DeleteLine or Load.
    QueryLine* Selected() { return fSelected >= 1 && fSelected <= Count() ? &fQuery.lines[size_t(fSelected - 1)] : nullptr; }

    void BuildFieldList();
    void BuildComparatorList();
    std::string FieldText(const QueryLine& line) const;
    void RebuildArrays();
    void ShowLine(int16_t n);
    void TakeValueBack();
    void ApplyField();
    void AddLine(int16_t before);
    void DeleteLine();
    void UpdateButtons();
    void Save();
    void Load();

    int16_t fTable = 0;
    // lines and companions run in parallel and must keep the same length.
    QueryLines fQuery;
    // Counts from 1, like the array selections; 0 means no line.
    int16_t fSelected = 0;
    // Set only where OnItemHit ends the dialog. RunQueryEditor relies on it, because OnItemHit
    // returns 1 for a cancel too.
    bool fAccepted = false;
    bool fWithinSelection = false;
    // The name last chosen in Save or Load, handed to the next save dialog.
    std::string fLastFile;
    hier::HListRecord fFields;
    hier::HListRecord fComparators;
};

void ASearchDialog::BuildFieldList()
{
    // The list is rebuilt whenever the order changes, so the earlier items are freed first. The
    // first call does this on a list HListInit has not yet seen.
    hier::HListDispose(&fFields);
    hier::HListInit(&fFields, 0, 31);
    fFields.dialogList = 0;
    if (const VTableDef* definition = Definition()) {
        hier::FieldListOptions options;
        // Of the three orders, custom is an option of the builder, alphabetical is a sort of the
        // finished list, and structure order needs neither.
        options.customOrder = sListKind == kListKindCustom;
        options.withIcons = true;
        hier::BuildFieldList(definition, &fFields, options);
        if (sListKind == kListKindAlphabetical)
            hier::HListSort(&fFields, /*ascending=*/true);
    }
    SetDialogListVariable(Record(), "lfields", fFields);
}

void ASearchDialog::BuildComparatorList()
{
    hier::HListInit(&fComparators, 0, 63);
    fComparators.dialogList = 0;
    // Starts at item 2 because item 1 stands for no comparator. The first text read thus gets kind
    // 1, which is its comparator code, and ShowLine and OnItemHit can use an item's kind as the
    // code.
    const std::vector<std::string> comparators = ListItems(kComparatorList, 2);
    for (size_t i = 0; i < comparators.size(); ++i) {
        unsigned char text[256] = {};
        // Makes a Pascal string: the length byte, then at most 63 bytes of text. A longer one is
        // cut.
        text[0] = uint8_t(comparators[i].size() > 63 ? 63 : comparators[i].size());
        std::memcpy(text + 1, comparators[i].data(), text[0]);
        (void)hier::HListAppendItem(&fComparators, text, int16_t(i + 1), 0, 0, 0, 0, 0, &fComparators.firstItem,
            &fComparators.lastItem);   // a list short of memory shows fewer comparators
    }
    hier::HListRebuildVisible(&fComparators);
    SetDialogListVariable(Record(), "lcomp", fComparators);
}

std::string ASearchDialog::FieldText(const QueryLine& line) const
{
    // A line's table of 0 means the table being queried; any other number names the field's own
    // table.
    return FieldReferenceText(line.table != 0 ? line.table : fTable, line.field);
}

// Makes the four arrays anew from fQuery. Every line adds one element to each, an empty one where
// nothing is chosen, so element n is line n in all four.
void ASearchDialog::RebuildArrays()
{
    std::vector<std::string> fields, logic, comparators, values;
    for (const QueryLine& line : fQuery.lines) {
        fields.push_back(FieldText(line));
        // Code n has its text at item n + 1: conjunction 1 is item 2.
        logic.push_back(line.conjunction != 0 ? ListItem(kConjunctionList, int16_t(line.conjunction + 1)) : "");
        comparators.push_back(line.comparator != 0 ? ListItem(kComparatorList, int16_t(line.comparator + 1)) : "");
        values.push_back(QueryValueText(line));
    }
    DialogRecord* record = Record();
    FillDialogArray(record, "sfields", fields);
    FillDialogArray(record, "slogic", logic);
    FillDialogArray(record, "scomp", comparators);
    FillDialogArray(record, "sval", values);
}

// Selects line n and fills the controls from it. A number outside the lines selects none and
// empties them. What was typed for the line before is overwritten here, so TakeValueBack has to
// come first.
void ASearchDialog::ShowLine(int16_t n)
{
    DialogRecord* record = Record();
    fSelected = n >= 1 && n <= Count() ? n : 0;
    for (const char* array : {"sfields", "slogic", "scomp", "sval"})
        SetDialogArraySelection(record, array, fSelected);
    const QueryLine* line = Selected();
    // Decides which value controls appear: the two buttons for a boolean line, otherwise the text
    // box.
    const bool boolean = line != nullptr && line->kind == kQueryKindBoolean;
    (void)ShowDialogObjects(record, "rechval", false, !boolean);   // the count of objects changed is not needed
    (void)ShowDialogObjects(record, "xboolrechval1", false, boolean);   // the count of objects changed is not needed
    (void)ShowDialogObjects(record, "xboolrechval2", false, boolean);   // the count of objects changed is not needed
    SetDialogText(record, "rechval", line != nullptr && !boolean ? QueryValueText(*line) : "");
    // A boolean line sets exactly one of the two buttons; any other line, or none, clears both.
    SetDialogNumber(record, "xboolrechval1", boolean && line->value.word != 0 ? 1 : 0);
    SetDialogNumber(record, "xboolrechval2", boolean && line->value.word == 0 ? 1 : 0);
    // "llogic" was filled from item 2 on, so its element n is conjunction code n and needs no
    // shift, unlike the lookup in RebuildArrays.
    SetDialogArraySelection(record, "llogic", line != nullptr ? int16_t(line->conjunction) : int16_t(0));
    hier::HListItem* comparator =
        line != nullptr && line->comparator != 0 ? hier::HListFindItemByKind(&fComparators, line->comparator) : nullptr;
    // When nothing is selected, the mark is cleared by hand, so the previous line's comparator
    // does not look like this line's.
    if (!hier::HListSelectItem(&fComparators, comparator, 0, nullptr))
        fComparators.selected = 0;   // no comparator chosen yet
    // An item's kind is its field number here; ApplyField reads it back the same way.
    hier::HListItem* field = line != nullptr && line->field > 0 ? hier::HListFindItemByKind(&fFields, line->field) : nullptr;
    if (!hier::HListSelectItem(&fFields, field, 0, nullptr))
        fFields.selected = 0;   // no field chosen yet
    RedrawDialog(record);
}

// Stores the value on screen in the selected line. It goes by fSelected, so it has to run before
// the selection moves or lines are inserted or removed.
void ASearchDialog::TakeValueBack()
{
    QueryLine* line = Selected();
    if (line == nullptr)
        return;
    DialogRecord* record = Record();
    if (line->kind == kQueryKindBoolean) {
        // Starts from an empty value, so nothing of an earlier kind remains. The value always
        // counts as given: with neither button set it is false.
        line->value = QueryValue{};
        line->value.given = true;
        line->value.word = GetDialogNumber(record, "xboolrechval1") != 0 ? 1 : 0;
    } else {
        const std::string typed = GetDialogText(record, "rechval");
        // A value the field's kind cannot hold is refused: the line keeps none.
        if (!ReadQueryValueText(typed, line) && !typed.empty())
            SetDialogText(record, "rechval", "");
    }
    // Only the value can have changed, so one element is replaced and the arrays are not rebuilt.
    SetDialogArrayElementText(record, "sval", fSelected, QueryValueText(*line));
}

void ASearchDialog::ApplyField()
{
    QueryLine* line = Selected();
    const VTableDef* definition = Definition();
    // Brings the list up to date before its selection is read.
    hier::HListUpdateIfDirty(&fFields);
    const hier::HListItem* item = hier::HListGetSelectedItem(&fFields);
    if (line == nullptr || definition == nullptr || item == nullptr || !definition->IsValidField(item->kind))
        return;
    const uint8_t kind = KindOfFieldType(definition->FieldType(item->kind));
    if (kind == kQueryKindNone)
        return;   // a subtable, picture or BLOB field is no criterion
    line->field = item->kind;
    // The list holds only fields of the queried table, so a table number kept from another field
    // is dropped.
    line->table = 0;
    // Between two fields of the same kind the value stays: a text typed for one alpha field then
    // serves the next.
    if (kind != line->kind)
        ChangeQueryLineKind(line, kind);
    hier::HListUpdateIfDirty(&fComparators);
    // The comparator highlighted in the list is taken along with the field; with none highlighted
    // the line keeps its own.
    if (const hier::HListItem* comparator = hier::HListGetSelectedItem(&fComparators))
        line->comparator = uint8_t(comparator->kind);
}

// Inserts an empty line ahead of the given one, or at the end when that number is not a line. It
// leaves fSelected and the display alone; callers follow with RebuildArrays and ShowLine.
void ASearchDialog::AddLine(int16_t before)
{
    QueryLine line;
    const int16_t at = before >= 1 && before <= Count() ? before : int16_t(Count() + 1);
    line.conjunction = at == 1 ? kQueryNoConjunction : kQueryConjunctionAnd;
    // Only the first line goes without a conjunction. When a line is put ahead of it, the old
    // first line becomes the second and gets "and".
    if (at == 1 && Count() > 0 && fQuery.lines[0].conjunction == kQueryNoConjunction)
        fQuery.lines[0].conjunction = kQueryConjunctionAnd;
    fQuery.lines.insert(fQuery.lines.begin() + (at - 1), line);
    fQuery.companions.insert(fQuery.companions.begin() + (at - 1), QueryCompanion{});
}

void ASearchDialog::DeleteLine()
{
    if (Selected() == nullptr)
        return;
    fQuery.lines.erase(fQuery.lines.begin() + (fSelected - 1));
    fQuery.companions.erase(fQuery.companions.begin() + (fSelected - 1));
    // The line that moves up to first place loses its conjunction, whatever it was.
    if (!fQuery.lines.empty())
        fQuery.lines[0].conjunction = kQueryNoConjunction;
    if (fSelected > Count())
        fSelected = Count();
}

void ASearchDialog::UpdateButtons()
{
    DialogRecord* record = Record();
    // Only the first line has to be complete. Later lines without a field or comparator do not
    // hold the buttons back, since RunQueryLines skips them.
    const bool ready = Count() > 0 && fQuery.lines[0].field != 0 && fQuery.lines[0].comparator != 0;
    (void)EnableDialogObject(record, "bOK2", ready);   // false only when the state stays
    // A query asked for within the selection leaves the whole table's
    // button as the form has it.
    if (!CurrentDatabaseProcess().queryInSelection)
        (void)EnableDialogObject(record, "Bok", ready);   // false only when the state stays
}

void ASearchDialog::Save()
{
    std::string path;
    // Any result but 0 means there is no path to write to, and Save ends without a message.
    if (AskSaveDocumentFile(kQueryFileType, fLastFile, &path) != 0)
        return;
    fLastFile = FileNameOf(path);
    const std::vector<uint8_t> bytes = WriteQueryFileBytes(fQuery);
    // A file of that name is replaced whole.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr;
    if (file != nullptr) {
        // Success needs every byte written, the buffer flushed and fsync's word that the data has
        // reached the disk.
        written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0
            && ::fsync(fileno(file)) == 0;
        // fclose stands before the && so that it runs even after a failed write; its own failure
        // counts as well.
        written = std::fclose(file) == 0 && written;
    }
    if (!written)
        ShowFileErrorText(kQueryFileWriteMessage, kFileErrIo, path);
}

void ASearchDialog::Load()
{
    std::string path;
    if (AskOpenDocumentFile(kQueryFileType, &path) != 0)
        return;
    fLastFile = FileNameOf(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ShowFileErrorText(kQueryFileReadMessage, kFileErrIo, path);
        return;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Read into a separate object, so a refused file leaves the query being edited as it was.
    QueryLines read;
    std::string reason;
    const int16_t err = ReadQueryFileBytes(bytes.data(), bytes.size(), OpenStructure(), fTable, &read, &reason);
    if (err != 0) {
        // The detailed reason goes to the report line; the user's message is chosen by the error
        // code.
        ReportLine("the query file " + FileNameOf(path) + " is refused: " + reason);
        ShowFileErrorText(kQueryFileReadMessage, err, path);
        return;
    }
    fQuery = std::move(read);
}

void ASearchDialog::BeforeOpen()
{
    DialogRecord* record = Record();
    FillDialogArray(record, "llogic", ListItems(kConjunctionList, 2));
    FillDialogArray(record, "tListKind", ListItems(kListKindList, 1));
    SetDialogArraySelection(record, "tListKind", sListKind);
    BuildFieldList();
    BuildComparatorList();
    // The editor opens with at least one line, so there is always one to fill in.
    if (fQuery.lines.empty())
        AddLine(1);
    // A remembered query may come with a different number of companions, and inserting or erasing
    // by index needs one for each line.
    fQuery.companions.resize(fQuery.lines.size());
    RebuildArrays();
}

void ASearchDialog::AfterOpen()
{
    Record()->handler = this;
    // Needs the field and comparator lists that BeforeOpen has built, as it looks up the line's
    // items in them.
    ShowLine(1);
    UpdateButtons();
    (void)FocusDialogObject(Record(), "rechval");   // hidden for a boolean line: the typing stays
}

bool ASearchDialog::DialogKey(DialogRecord* record, uint8_t character, uint8_t, uint16_t)
{
    // Return in the value takes it and goes on to the next line, a new one
    // after the last.
    if (character != kReturnCharacter || DialogEntryVariable(record) != "rechval" || Selected() == nullptr)
        return false;
    // Has to come before the selection moves on, while the typed text still belongs to fSelected.
    TakeValueBack();
    if (fSelected == Count())
        AddLine(int16_t(Count() + 1));
    RebuildArrays();
    ShowLine(int16_t(fSelected + 1));
    UpdateButtons();
    (void)FocusDialogObject(record, "rechval");   // hidden for a boolean line: the typing stays
    return true;
}

bool ASearchDialog::DialogClick(DialogRecord* record, int16_t h, int16_t v, uint16_t)
{
    // The true and false buttons of a boolean line: the one pressed is
    // chosen, the other cleared, and the line takes the value.
    QueryLine* line = Selected();
    if (line == nullptr || line->kind != kQueryKindBoolean)
        return false;
    for (const bool choice : {true, false}) {
        // The left and top edges belong to the button, the right and bottom ones do not, so a
        // point on the border of two adjoining buttons hits only one.
        const FormObject* button = FindDialogObject(record, choice ? "xboolrechval1" : "xboolrechval2");
        if (button == nullptr || h < button->bounds.left || h >= button->bounds.right || v < button->bounds.top
            || v >= button->bounds.bottom)
            continue;
        // Both buttons are set before TakeValueBack, which reads the line's value from
        // "xboolrechval1".
        SetDialogNumber(record, "xboolrechval1", choice ? 1 : 0);
        SetDialogNumber(record, "xboolrechval2", choice ? 0 : 1);
        TakeValueBack();
        UpdateButtons();
        RedrawDialog(record);
        return true;
    }
    return false;
}

int32_t ASearchDialog::OnItemHit(const unsigned char* name, bool cancelled, bool* finished)
{
    const std::string object = PascalText(name);
    DialogRecord* record = Record();
    // Runs for every item, while fSelected still names the line the value was typed for; the
    // branches below may select, insert or remove lines.
    TakeValueBack();
    // The dialog ends either because *finished arrived true or because of "bOK2", which also
    // limits the query to the selection. A cancel returns 1 as well and differs only in fAccepted.
    if (*finished || object == "bOK2") {
        fAccepted = !cancelled;
        fWithinSelection = !cancelled && object == "bOK2";
        *finished = true;
        return 1;
    }
    if (object == "sfields" || object == "slogic" || object == "scomp" || object == "sval") {
        // The four arrays act as one: a click in any of them selects that line in all.
        ShowLine(DialogArraySelection(record, object));
    } else if (object == "lfields") {
        ApplyField();
        RebuildArrays();
        ShowLine(fSelected);
    } else if (object == "lcomp") {
        hier::HListUpdateIfDirty(&fComparators);
        const hier::HListItem* comparator = hier::HListGetSelectedItem(&fComparators);
        if (QueryLine* line = Selected(); line != nullptr && comparator != nullptr)
            line->comparator = uint8_t(comparator->kind);
        // The comparator is stored in the line first, since the arrays are built from fQuery.
        RebuildArrays();
        ShowLine(fSelected);
        (void)FocusDialogObject(record, "rechval");   // hidden for a boolean line: the typing stays
    } else if (object == "llogic") {
        // The first line has no conjunction.
        if (QueryLine* line = Selected(); line != nullptr && fSelected > 1) {
            const int16_t chosen = DialogArraySelection(record, "llogic");
            // A choice outside the known codes leaves the conjunction as it was.
            if (chosen >= 1 && chosen <= kQueryConjunctionLast)
                line->conjunction = uint8_t(chosen);
        }
        RebuildArrays();
        ShowLine(fSelected);
    } else if (object == "xboolrechval1" || object == "xboolrechval2") {
        TakeValueBack();
    } else if (object == "tListKind") {
        const int16_t kind = DialogArraySelection(record, "tListKind");
        if (kind >= kListKindStructure && kind <= kListKindCustom)
            sListKind = kind;
        // The rebuild frees the old items, so ShowLine has to find and select the line's field
        // again in the new list.
        BuildFieldList();
        ShowLine(fSelected);
    } else if (object == "bClearAll") {
        // Starts over with one blank line, as BeforeOpen does for an empty query.
        fQuery = QueryLines{};
        AddLine(1);
        RebuildArrays();
        ShowLine(1);
    } else if (object == "badd") {
        AddLine(int16_t(Count() + 1));
        RebuildArrays();
        ShowLine(Count());
    } else if (object == "bins") {
        const int16_t old = Count();
        AddLine(fSelected >= 1 ? fSelected : int16_t(Count() + 1));
        RebuildArrays();
        ShowLine(old);
    } else if (object == "bdel") {
        DeleteLine();
        RebuildArrays();
        ShowLine(fSelected);
    } else if (object == "bsave") {
        Save();
    } else if (object == "bload") {
        Load();
        // A loaded query may lack companions; they are brought to the number of lines before any
        // edit. If the load failed, the old query is simply shown again.
        fQuery.companions.resize(fQuery.lines.size());
        RebuildArrays();
        ShowLine(Count() > 0 ? 1 : 0);
    }
    // Any branch may have changed whether the first line is complete.
    UpdateButtons();
    return 1;
}

} // namespace

QueryMemory& SessionQueryMemory(int16_t table)
{
    // A table asked for the first time gets an empty memory.
    return Memories()[table];
}

// Hands the lines to the database one at a time, runs the query and returns RunQuery's result. The
// arguments are not changed, so the kept query still holds its incomplete lines.
int32_t RunQueryLines(int16_t table, const QueryLines& query, bool withinSelection)
{
    // Without this, lines added earlier for the table would join the new query.
    ClearQueryLines(table);
    bool first = true;
    for (const QueryLine& line : query.lines) {
        if (line.field == 0 || line.comparator == 0)
            continue;
        FieldValue value;
        const QueryValue& v = line.value;
        const size_t length = v.text.size() > size_t(kQueryTextLimit) ? size_t(kQueryTextLimit) : v.text.size();
        // A length byte and then the text, cut at kQueryTextLimit.
        value.alpha[0] = uint8_t(length);
        std::memcpy(value.alpha + 1, v.text.data(), length);
        value.real = v.real;
        std::memcpy(value.date, v.date, sizeof value.date);
        // A boolean is brought to exactly 0 or 1; other kinds pass their word on unchanged.
        value.word = line.kind == kQueryKindBoolean ? int16_t(v.word != 0 ? 1 : 0) : v.word;
        value.longValue = v.longValue;
        // Lines without a kind, or with an unconverted value, are sent with a null value.
        const bool hasValue = line.kind != kQueryKindNone && line.kind != kQueryKindUnconverted;
        AddQueryLine(table, line.table, line.field, line.comparator, hasValue ? &value : nullptr,
            first ? kQueryNoConjunction : line.conjunction, line.kind);
        first = false;
    }
    DatabaseProcess& process = CurrentDatabaseProcess();
    process.queryInSelection = withinSelection;
    const int32_t found = RunQuery(table, 1);
    // The flag is false after every run, whatever it was before, so a caller that needs the old
    // state has to read it first.
    process.queryInSelection = false;
    return found;
}

// Takes one of three ways: a ready query runs at once, example mode shows the input form, and
// otherwise the editor opens. True means that a query was run, not that it found records.
// *withinSelection becomes true only through the editor's "bOK2".
bool RunQueryEditor(int16_t table, QueryEditorMode mode, QueryMemory* memory, bool* withinSelection,
    uint8_t exampleOption)
{
    *withinSelection = false;
    DatabaseProcess& process = CurrentDatabaseProcess();
    // Saved at the start because RunQueryLines clears the flag. A query asked for within the
    // selection stays there even when the editor ends with "Bok".
    const bool inSelection = process.queryInSelection;
    if (memory->count > 0) {
        // A ready query runs without the editor.
        (void)RunQueryLines(table, memory->query, inSelection);   // the outcome is in OK
        // The sign marks the lines as used: 3 becomes -3, and the next call opens the editor on
        // them.
        memory->count = int16_t(-memory->count);
        return true;
    }
    // Shared by both ways of giving up. It also clears the selection flag, which would otherwise
    // carry over to the next query.
    const auto cancelled = [&] {
        process.okStatus = 0;
        DbUpdateOKVariable(0);
        process.queryInSelection = false;
        return false;
    };
    if (mode == QueryEditorMode::kExample) {
        // The lines kept from before are not the examples'.
        *memory = QueryMemory{};
        QueryLines query;
        if (!ExampleFormQuery(table, exampleOption, &query))
            return cancelled();
        memory->query = query;
        // Kept as already run, so a later call in the editor's mode starts from these lines.
        memory->count = int16_t(-int16_t(query.lines.size()));
        (void)RunQueryLines(table, query, inSelection);   // the outcome is in OK
        process.queryInSelection = false;
        return true;
    }
    // A negative count brings back the remembered lines; 0 opens the editor on an empty query.
    ASearchDialog dialog(table, memory->count < 0 ? memory->query : QueryLines{});
    const bool opened = dialog.Run() != 0 || dialog.Accepted();
    if (!opened || !dialog.Accepted())
        return cancelled();
    *withinSelection = dialog.WithinSelection();
    // The lines are kept before the run, incomplete ones included, so the editor shows them again
    // next time.
    memory->query = dialog.Query();
    memory->count = int16_t(-int16_t(memory->query.lines.size()));
    (void)RunQueryLines(table, memory->query, dialog.WithinSelection() || inSelection);   // the outcome is in OK
    return true;
}
