/*
 * Runs the field and format choosers and turns an Object menu item into a call of a chart command.
 * The insert path asks for a field and passes its numbers on with the edited text's selection. The
 * format path first finds the reference around that selection, copies what it holds, asks for a
 * format and inserts the reference again over its own range. Items 9 to 11 go straight to the link
 * commands. The commands get their arguments as an array of pointers to locals, so the order
 * within an array matters.
 */
#include "chart/dialogs/ChartFieldDialogs.h"

#include "chart/commands/ChartCommandSupport.h"
#include "chart/commands/ChartDocumentCommands.h"
#include "chart/commands/ChartDrawingCommands.h"
#include "chart/dialogs/ChartDialogCalls.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartFileLinkCommands.h"
#include "chart/objects/ChartLinks.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartTextObjects.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {

constexpr int16_t kTitleFormat = 21;
constexpr int16_t kTitleField = 36;
constexpr int16_t kFormatNames = 29;
constexpr int16_t kFirstDateFormat = 19;
constexpr int16_t kFirstTimeFormat = 25;
constexpr int16_t kPictureType = 3;
// Fields of these types are skipped even when pictures are allowed.
constexpr int16_t kLeftOutTypes[] = { 7, 30 };
constexpr int32_t kEditedText = -3;
constexpr int32_t kSelection = 0;
constexpr int16_t kErrNoTextEdited = 46;

// The first byte gives the length, so no closing zero is needed.
std::string PascalText(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The length byte holds 255 at most, so longer text is cut: 300 characters give 256 bytes, the
// first of them 255. Empty text gives a single zero byte.
std::vector<unsigned char> Pascal(const std::string& text)
{
    std::vector<unsigned char> out(1 + std::min<size_t>(text.size(), 255));
    out[0] = uint8_t(out.size() - 1);
    std::memcpy(out.data() + 1, text.data(), out[0]);
    return out;
}

// Copies the bytes out, so the offset needs no alignment. The handle is dereferenced anew on each
// call, and no pointer into the run is kept.
int16_t RunWord(Handle run, int32_t at)
{
    int16_t value = 0;
    std::memcpy(&value, *run + at, sizeof value);
    return value;
}

} // namespace

bool ChooseFieldDialog(ChartArea&, bool picturesAllowed, int16_t* table, int16_t* field)
{
    // Runs parallel to tableNames and turns a list row into a table number. Hidden tables are
    // skipped, so the two differ: with tables 1 and 3 visible, row 2 is table 3.
    std::vector<int16_t> tables;
    std::vector<std::string> tableNames;
    int16_t count = 0;
    (void)HostTableCount(&count);   // none: an empty list
    for (int16_t t = 1; t <= count; ++t) {
        bool visible = false;
        unsigned char name[256] = {};
        if (HostTableName(t, &visible, name) != 0 || !visible)
            continue;
        tables.push_back(t);
        tableNames.push_back(PascalText(name));
    }
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_ChooseField", ModuleText(kDialogTitles, kTitleField)))
        return false;
    std::vector<int16_t> fields;
    // Rebuilds the field list for the table chosen now. The row is cleared and OK disabled,
    // because an old row would point at a different field in the new list.
    const auto fillFields = [&]() {
        fields.clear();
        std::vector<std::string> names;
        const int32_t row = dialog.DlgGetNumber("vListTables");
        // With no row chosen the table is 0, which leaves the field list empty.
        const int16_t chosen = row >= 1 && row <= int32_t(tables.size()) ? tables[size_t(row - 1)] : int16_t(0);
        int16_t fieldCount = 0;
        if (chosen > 0)
            (void)HostFieldCount(chosen, &fieldCount);   // none: an empty list
        for (int16_t f = 1; f <= fieldCount; ++f) {
            int16_t type = 0;
            int32_t attribute = 0;
            unsigned char name[256] = {};
            if (HostFieldInfo(chosen, f, &type, &attribute, name, false) != 0
                || std::find(std::begin(kLeftOutTypes), std::end(kLeftOutTypes), type) != std::end(kLeftOutTypes)
                || (type == kPictureType && !picturesAllowed))
                continue;
            fields.push_back(f);
            names.push_back(PascalText(name));
        }
        dialog.SetLines("vListFields", names);
        dialog.DlgSetNumber("vListFields", 0);
        dialog.DlgEnable("vOK", false);
    };
    dialog.SetLines("vListTables", tableNames);
    dialog.DlgSetNumber("vListTables", tables.empty() ? 0 : 1);
    fillFields();
    // Remembers which table the fields belong to. A second click on the same table then does not
    // refill the list and lose the field already chosen.
    int32_t shownTable = dialog.DlgGetNumber("vListTables");
    const auto chosenField = [&]() {
        const int32_t row = dialog.DlgGetNumber("vListFields");
        return row >= 1 && row <= int32_t(fields.size()) ? row : 0;
    };
    if (!RunUntilDone(dialog, {}, {}, [&](const std::string& hit) {
            if (DlgItemIs(hit, "vListTables") && dialog.DlgGetNumber("vListTables") != shownTable) {
                shownTable = dialog.DlgGetNumber("vListTables");
                fillFields();
            } else if (DlgItemIs(hit, "vListFields")) {
                dialog.DlgEnable("vOK", chosenField() != 0);
            }
        }))
        return false;
    // The rows are read again after the loop, and the outputs are written only past this check. A
    // cancel or a missing row leaves the caller's numbers as they were.
    const int32_t tableRow = dialog.DlgGetNumber("vListTables");
    const int32_t fieldRow = chosenField();
    if (tableRow < 1 || tableRow > int32_t(tables.size()) || fieldRow == 0)
        return false;
    *table = tables[size_t(tableRow - 1)];
    *field = fields[size_t(fieldRow - 1)];
    return true;
}

// Both codes are cleared before the dialog opens, so they are 0 after a cancel too; the format
// text is written only on a confirm.
bool ChooseFormatDialog(ChartArea&, int16_t* dateCode, int16_t* timeCode, std::string* format)
{
    *dateCode = 0;
    *timeCode = 0;
    std::vector<std::string> names;
    for (int16_t n = 1; n <= kFormatNames; ++n)
        names.push_back(ModuleText(kFormatNameList, n));
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_FieldFormat", ModuleText(kDialogTitles, kTitleFormat)))
        return false;
    dialog.SetLines("vList", names);
    dialog.DlgSetNumber("vList", 0);
    dialog.DlgSetText("vFormat", "");
    // Follows the list, not the entry: text typed over a chosen name changes the format but keeps
    // the code of that name.
    int32_t lastChosen = 0;
    if (!RunUntilDone(dialog, {}, {}, [&](const std::string& hit) {
            if (!DlgItemIs(hit, "vList"))
                return;
            const int32_t row = dialog.DlgGetNumber("vList");
            lastChosen = row >= 1 && row <= kFormatNames ? row : 0;
            dialog.DlgSetText("vFormat", lastChosen != 0 ? names[size_t(lastChosen - 1)] : std::string());
            dialog.DlgRedrawObject("vFormat");
        }))
        return false;
    *format = dialog.DlgGetText("vFormat");
    // Rows 19 to 24 become date codes 1 to 6 and rows 25 to 29 time codes 1 to 5; row 26, for
    // example, gives time code 2. Earlier rows, or none, leave both at 0.
    if (lastChosen >= kFirstDateFormat && lastChosen < kFirstTimeFormat)
        *dateCode = int16_t(lastChosen - kFirstDateFormat + 1);
    else if (lastChosen >= kFirstTimeFormat && lastChosen <= kFormatNames)
        *timeCode = int16_t(lastChosen - kFirstTimeFormat + 1);
    return true;
}

namespace {

// A field's reference at the edited text's selection.
int16_t InsertFieldCommand(ChartArea& area)
{
    Handle object = EditedTextObject(area);
    if (object == nullptr)
        return kErrNoTextEdited;
    int16_t table = 0;
    int16_t field = 0;
    // A text shows no picture.
    if (!ChooseFieldDialog(area, false, &table, &field))
        return kChartErrCancelled;
    // Dereferenced after the dialog has closed, since the memory behind a handle may move while it
    // runs. The selection is therefore the one in force now.
    const auto& text = *reinterpret_cast<ChartTextObject*>(*object);
    int32_t areaReference = area.reference;
    int32_t reference = kEditedText;
    int32_t start = text.selectionStart;
    int32_t end = text.selectionEnd;
    // An empty Pascal string: the reference is inserted without a chosen format.
    unsigned char noFormat[1] = { 0 };
    void* args[] = { &areaReference, &reference, &start, &end, &table, &field, noFormat };
    return CmdInsertFieldReference(&area, nullptr, args);
}

// The format of the reference the edited text's selection lies in: the
// reference made again with the format chosen.
int16_t ReferenceFormatCommand(ChartArea& area)
{
    Handle object = EditedTextObject(area);
    if (object == nullptr)
        return kErrNoTextEdited;
    const auto& text = *reinterpret_cast<ChartTextObject*>(*object);
    Handle run = nullptr;
    for (int16_t i = 1; i <= HandleListCount(text.references) && run == nullptr; ++i) {
        Handle r = HandleListAt(text.references, i);
        if (r == nullptr)
            continue;
        // A run stores its start counted from 1, while the selection counts from 0. Start 5 and
        // length 3 give first 4 and last 7, where last is the offset just after the run.
        const int32_t first = RunWord(r, kRunStartAt) - 1;
        const int32_t last = first + RunWord(r, kRunLengthAt);
        // The whole selection must lie in the run. For a run from 4 to 7, a caret at 7 counts as
        // inside but one at 4 does not, so a caret between two adjoining runs belongs to the one
        // on its left.
        if (first <= text.selectionStart && text.selectionEnd <= last && text.selectionEnd > first)
            run = r;
    }
    if (run == nullptr)
        return kChartErrNothingSelected;
    // Everything needed from the run is copied before the dialog opens, so nothing points into its
    // memory while the dialog runs.
    int32_t start = RunWord(run, kRunStartAt) - 1;
    int32_t end = start + RunWord(run, kRunLengthAt);
    int16_t table = RunWord(run, kRunTableAt);
    int16_t field = RunWord(run, kRunFieldAt);
    // A negative length would turn into a huge size when the string is built, so it counts as 0.
    const int16_t expressionLength = std::max<int16_t>(0, RunWord(run, kRunFirstLengthAt));
    const std::string expression(*run + kRunDataAt, size_t(expressionLength));
    int16_t dateCode = 0;
    int16_t timeCode = 0;
    std::string chosen;
    if (!ChooseFormatDialog(area, &dateCode, &timeCode, &chosen))
        return kChartErrCancelled;
    std::vector<unsigned char> format = Pascal(chosen);
    int32_t areaReference = area.reference;
    int32_t reference = kEditedText;
    // This table value marks a reference to an expression instead of a field. Its text then takes
    // the place of the table and field numbers, and the variable command remakes it.
    if (table == kTableExpression) {
        std::vector<unsigned char> name = Pascal(expression);
        void* args[] = { &areaReference, &reference, &start, &end, name.data(), format.data() };
        return CmdInsertVariableReference(&area, nullptr, args);
    }
    // Start and end span the whole run, not the user's selection, so a caret inside the reference
    // still renews all of it.
    void* args[] = { &areaReference, &reference, &start, &end, &table, &field, format.data() };
    return CmdInsertFieldReference(&area, nullptr, args);
}

// The texts of the link alert.
constexpr int16_t kLinkAlertTexts = 14532;
constexpr int16_t kLinkAlertNameInUse = 1;

void ShowLinkAlert(int16_t item)
{
    const std::string text = ModuleText(kLinkAlertTexts, item);
    unsigned char message[256] = {};
    message[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(message + 1, text.data(), message[0]);
    (void)ChartMessageAlert(message);   // a host without alerts shows nothing: the publication is refused either way
}

} // namespace

// Returns the command's own error, except that a name already in use is shown to the user here and
// answered as 0. Item numbers without a case do nothing and also answer 0.
int16_t DoObjectMenu(ChartArea& area, int16_t item)
{
    int32_t reference = area.reference;
    int32_t selection = kSelection;
    unsigned char noName[1] = { 0 };
    switch (item) {
    case 1: return InsertFieldCommand(area);
    case 2: return ReferenceFormatCommand(area);
    case 9: {
        // A name in use is told in the link alert; nothing is published.
        void* args[] = { &reference, &selection, noName };
        const int16_t err = CmdLinkPictureFile(&area, nullptr, args);
        if (err != kChartErrNameInUse)
            return err;
        ShowLinkAlert(kLinkAlertNameInUse);
        return 0;
    }
    case 10: {
        void* args[] = { &reference, noName };
        return CmdSelectLinkedObjects(&area, nullptr, args);
    }
    case 11: {
        void* args[] = { &reference, noName };
        return CmdUnlinkFile(&area, nullptr, args);
    }
    default: return 0;
    }
}

} // namespace plotwell
