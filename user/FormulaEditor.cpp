// The formula editor and the user environment's query by formula.
#include "user/FormulaEditor.h"

#include "user/EditorDialogSupport.h"
#include "user/FormulaFiles.h"

#include "app/shell/Diagnostics.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogVariables.h"

#include "language/commands/DocumentDialogs.h"
#include "language/commands/QueryCommands.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/EditorParser.h"

#include "db/QuerySettings.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/session/UserRecordWindow.h"

#include "protocol/SharedRequestCodes.h"

#include "framework/core/SharedUniString.h"

#include "platform/toolbox/TbMemory.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

// Lets the user edit a formula for one table in a dialog, then runs it either as a query or as a
// change applied to records. RunFormulaEditor lends the text to the dialog and takes back text and
// parsed code; ParseFormulaText is the gate between typed text and code. A query evaluates that
// code on one record after another, marks the matches in bit tables and hands these over to become
// the selection. The query and the apply command each keep their last text per table, so the next
// dialog opens with it, even after a cancel.
const char* const kFormulaEditorFormName = "Calc Editor";

namespace {

// The runtime's error texts for a formula file that cannot be read or written.
constexpr int16_t kFormulaReadMessage = 39;
constexpr int16_t kFormulaWriteMessage = 40;
constexpr int32_t kMacCharacters = 0;

// The last formula written for each table, shown by the next query.
std::map<int16_t, std::string>& LastFormulas()
{
    // Created at the first call and kept until the program ends. Looking up a table that has no
    // formula yet inserts an empty string, which the editor then shows as an empty field.
    static std::map<int16_t, std::string> formulas;
    return formulas;
}

// Holds the text and the code apart: the text follows the dialog's field at each item hit, the
// code is set when OK parses it. The code therefore belongs to the text just when the dialog was
// accepted, which is why RunFormulaEditor takes it in that case alone.
class ADialEditCalc final : public ADialKQ {
public:
    ADialEditCalc(int16_t table, std::string text, uint32_t fileType)
        : ADialKQ(kFormulaEditorFormName), fTable(table), fText(std::move(text)), fFileType(fileType)
    {
    }
    const std::string& Text() const { return fText; }
    // Moves the handle out, so the caller becomes its owner and a second call yields nothing.
    OwnedHandle TakeCode() { return std::move(fCode); }

protected:
    void BeforeOpen() override
    {
        SetDialogText(Record(), "vFormula", fText);
        SetDialogText(Record(), "vMessage", "");
        SetDialogNumber(Record(), "nfe_table", fTable);
    }
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override
    {
        DialogRecord* record = Record();
        // Read before any branch, so that load, save and OK work on what is typed now, and so that
        // a cancelled dialog still gives its text back to the caller.
        fText = GetDialogText(record, "vFormula");
        if (cancelled)
            return 0;
        if (DialogItemIs(name, "bLoad")) {
            *finished = false;
            LoadFormulaFile();
            return 0;
        }
        if (DialogItemIs(name, "bSave")) {
            *finished = false;
            SaveFormulaFile();
            return 0;
        }
        if (!DialogItemIs(name, "bOK"))
            return 0;
        // OK takes a formula that reads; a problem is shown and the dialog stays.
        if (!CheckFormula()) {
            *finished = false;
            return 0;
        }
        return 1;
    }

private:
    // Parses the formula into the working code; the problem, or nothing,
    // goes into "vMessage".
    bool CheckFormula()
    {
        std::string problem;
        if (!ParseFormulaText(fTable, fText, &fCode, &problem)) {
            ReportLine("the formula is refused: " + problem);
            SetDialogText(Record(), "vMessage", problem);
            return false;
        }
        SetDialogText(Record(), "vMessage", "");
        return true;
    }
    void LoadFormulaFile()
    {
        std::string path;
        if (AskOpenDocumentFile(fFileType, &path) != 0)
            return;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            ShowFileErrorText(kFormulaReadMessage, kFileErrIo, path);
            return;
        }
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a vector.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string text;
        std::string reason;
        if (!ReadFormulaFileBytes(bytes.data(), bytes.size(), &text, &reason)) {
            SetDialogText(Record(), "vMessage", "The formula file " + FileNameOf(path) + " is refused: " + reason);
            ShowFileErrorText(kFormulaReadMessage, kFileErrIo, path);
            return;
        }
        // Replaced after the file was read successfully, so a refused file leaves the typed
        // formula as it was. The loaded text is not parsed here; that waits for OK.
        fText = text;
        SetDialogText(Record(), "vFormula", fText);
        SetDialogText(Record(), "vMessage", "");
    }
    void SaveFormulaFile()
    {
        if (fText.empty())
            return;
        std::vector<uint8_t> bytes;
        std::string reason;
        // The bytes are made before a name is asked for, so a formula that cannot be written
        // neither opens the save dialog nor empties an existing file.
        if (!WriteFormulaFileBytes(fText, &bytes, &reason)) {
            SetDialogText(Record(), "vMessage", reason);
            return;
        }
        std::string path;
        if (AskSaveDocumentFile(fFileType, fLastFile, &path) != 0)
            return;
        fLastFile = FileNameOf(path);
        // A file of that name is replaced whole.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        bool written = file != nullptr;
        if (file != nullptr) {
            written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            // Closing counts as part of writing, since buffered bytes may fail to reach the disk
            // until then. fclose stands first in the condition so that the file is closed after a
            // short write too.
            written = std::fclose(file) == 0 && written;
        }
        if (!written)
            ShowFileErrorText(kFormulaWriteMessage, kFileErrIo, path);
    }

    int16_t fTable = 0;
    std::string fText;
    uint32_t fFileType = 0;
    std::string fLastFile;
    OwnedHandle fCode;
};

// The records of the table for which the formula holds, among the selection's
// or all, placed as the process's query settings say.
bool SelectRecordsWhereFormulaHolds(Handle formula, int16_t table, bool withinSelection)
{
    (void)CurrentRecordNumberRange(table);   // the cache keeps it: the bit tables below are that long
    if (!withinSelection)
        (void)SelectAllRecords(table);   // a refused request leaves an empty selection to search
    const TableState* state = GetTableState(table);
    // The record numbers are copied out first, so the loop below does not depend on positions in
    // the selection while it makes one record after another current. Negative numbers are left
    // out.
    std::vector<int32_t> candidates;
    for (int32_t position = 0; state != nullptr && position < state->selectionSize; ++position)
        if (const int32_t record = GetSelectedRecordNumber(position, table); record >= 0)
            candidates.push_back(record);
    const int32_t stored = TableRecordCount(table);
    // The negated table number asks for the count of the records created in the transaction, which
    // are numbered from kFirstTransactionRecord and get a bit table of their own.
    const int32_t created = BitCountOf(int16_t(-table));
    // Cleared memory means that no record is kept until its formula holds. With no created records
    // the second handle stays null, and the check below accepts that.
    OwnedHandle bits(TbNewHandleClear(BitTableByteSize(stored)));
    OwnedHandle createdBits(created > 0 ? TbNewHandleClear(BitTableByteSize(created)) : nullptr);
    if (!bits || (created > 0 && !createdBits))
        return false;
    int16_t error = 0;
    for (const int32_t record : candidates) {
        // A record that cannot be made current is passed over and so counts as not matching,
        // whereas an evaluation error ends the whole search.
        if (!MakeRecordCurrent(record, table, false))
            continue;
        bool holds = false;
        error = EvaluateFormulaOnRecord(formula, table, &holds);
        if (error != 0)
            break;
        if (!holds)
            continue;
        // Bits are counted from the lowest of each byte: record 10 sets bit 2 of byte 1, adding
        // the value 4. A created record is first brought to a count from zero, so
        // kFirstTransactionRecord + 10 sets the same bit in the other table.
        if (record < stored)
            reinterpret_cast<uint8_t*>(*bits.Get())[record / 8] |= uint8_t(1u << (record % 8));
        else if (const int32_t n = record - kFirstTransactionRecord; n >= 0 && n < created)
            reinterpret_cast<uint8_t*>(*createdBits.Get())[n / 8] |= uint8_t(1u << (n % 8));
    }
    // Reached after an error as well, since the loop is left by break and not by return. The
    // matches found up to an error are then dropped without being placed.
    UnloadCurrentRecord(table);
    if (error != 0)
        return false;
    int16_t refused = 0;
    // The records kept are the selection's now; a refused request is the failure.
    (void)PlaceClientQueryResult(bits.Get(), stored, createdBits.Get(), created, table, &refused);
    return refused == 0;
}

} // namespace

bool ParseFormulaText(int16_t table, const std::string& text, OwnedHandle* code, std::string* problem)
{
    // Text of nothing but spaces, tabs and line ends is refused before the parser sees it. On each
    // refusal the caller's code handle stays untouched and problem is filled.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        *problem = "The formula is empty.";
        return false;
    }
    SharedUniString line;
    line.AssignChars(text.data(), int32_t(text.size()), kMacCharacters);
    CParser parser;
    const int32_t fault = parser.Parse(StructureTableDefinition(table), line, 0, GetCommandEnabler());
    SharedUniString message;
    uint8_t helpShown = 0;
    // The parser's own message is asked for first; the general sentences below serve when it has
    // none but the parse gave a fault or no code.
    if (parser.CheckLine(&message, 0, &helpShown, 0)) {
        // Room for the length byte and 255 characters, the most a Pascal string can hold.
        unsigned char words[256] = {};
        message.ToMacPString(words, 255);
        *problem = PascalText(words);
        return false;
    }
    if (fault != 0 || parser.Code() == nullptr) {
        *problem = fault == kEditorErrBracket ? "A square bracket does not open a table or field name."
            : fault == kEditorErrName        ? "A name is too long or not known."
            : fault == kEditorErrQuestionMark ? "A question mark stands alone."
                                             : "The formula cannot be read.";
        return false;
    }
    *code = parser.TakeCode();
    return true;
}

bool RunFormulaEditor(int16_t table, std::string* text, uint32_t fileType, OwnedHandle* code)
{
    ADialEditCalc editor(table, *text, fileType);
    const bool accepted = editor.Run() != 0;
    *text = editor.Text();
    if (accepted)
        *code = editor.TakeCode();
    // Accepted alone is not enough: callers pass the handle straight on, so an empty one counts as
    // a refusal.
    return accepted && *code;
}

bool QueryWithFormulaEditor(int16_t table, bool withinSelection)
{
    // Checked before the map is touched, so an unknown table opens no dialog and gets no entry.
    if (GetTableState(table) == nullptr)
        return false;
    std::string text = LastFormulas()[table];
    OwnedHandle code;
    const bool accepted = RunFormulaEditor(table, &text, kQueryFormulaFileType, &code);
    LastFormulas()[table] = text;
    // After a cancel the right side is not evaluated, so the selection stays as it was. The handle
    // is lent for the search and released when this function returns.
    return accepted && SelectRecordsWhereFormulaHolds(code.Get(), table, withinSelection);
}

bool ApplyFormulaWithEditor(int16_t table)
{
    if (GetTableState(table) == nullptr)
        return false;
    // The applied formulas are kept apart from the queries'.
    static std::map<int16_t, std::string> applied;
    std::string text = applied[table];
    OwnedHandle code;
    const bool accepted = RunFormulaEditor(table, &text, kApplyFormulaFileType, &code);
    applied[table] = text;
    if (!accepted)
        return false;
    ApplyFormula(code.Get(), table);
    // True means that the formula was accepted and handed to ApplyFormula; it does not report how
    // many records were changed.
    return true;
}
