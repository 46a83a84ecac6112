// The import and export dialogs.
#include "user/ImportExportDialogs.h"

#include "importexport/IE.h"
#include "importexport/odbc/ODBCClient.h"
#include "importexport/odbc/ODBCCommands.h"
#include "importexport/xml/XmlRecords.h"

#include "user/EditorDialogSupport.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/ChoiceListDialogs.h"
#include "app/dialogs/DialogCodeChoices.h"
#include "app/dialogs/DialogAlerts.h"
#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogPlugInAreas.h"
#include "app/dialogs/DialogVariables.h"
#include "app/dialogs/FileDialogs.h"
#include "app/shell/Diagnostics.h"

#include "language/runtime/HierList.h"

#include "db/TableState.h"
#include "db/FormRef.h"
#include "language/commands/EntryCommands.h"

#include "forms/runtime/VFormContext.h"

#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"
#include "structure/UserAccess.h"

#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/AreaEventRecord.h"
#include "framework/core/VFileDialogFilter.h"
#include "framework/files/VFile.h"
#include "framework/ui/VDialKQPlugIn.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <set>
#include <vector>

namespace {

// The area events the strip answers.
constexpr int16_t kAreaPress = 1;
constexpr int16_t kAreaDraw = 6;

// The strip's rows: the items, then the preview's lines.
constexpr int32_t kStripHeight = 22;
constexpr int32_t kPreviewLine = 16;
constexpr int32_t kPreviewLines = 10;
// A delimited column's item, which no width sets.
constexpr int32_t kDelimitedItemWidth = 120;
// A press this close to an item's right edge takes the boundary.
constexpr int32_t kBoundarySlop = 3;

// The text of an unassigned item (item 10 of list 440) and the formats'
// names (list 435, item = format code + 1).
constexpr int16_t kImportTextsList = 440;
constexpr int16_t kUnassignedItem = 10;
constexpr int16_t kFormatNamesList = 435;
// The separator of character codes shown in decimal or hexadecimal (item
// 19 of list 104).
constexpr int16_t kSeparatorList = 104;
constexpr int16_t kSeparatorItem = 19;
// The alerts of a table to make whose name is taken or not valid (items 3
// and 4 of list 550).
constexpr int16_t kNewTableAlerts = 550;
// The texts of the dialogs of a transfer through a data source.
constexpr int16_t kODBCDialogTexts = 1095;
constexpr int16_t kODBCNoTable = 59;
constexpr int16_t kNewTableNameTaken = 3;
constexpr int16_t kNewTableNameInvalid = 4;
// The names of the platforms (list 438, item = platform).
constexpr int16_t kPlatformsList = 438;
// The conversions of a document's text (a_Convert).
constexpr int16_t kConversionsList = 439;

// The conversion's name in the list, by the settings' conversion byte.
std::string ConversionName(uint8_t choice)
{
    unsigned char name[256] = {};
    TbGetIndString(name, kConversionsList, choice);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}
// The tables a structure holds at most.
constexpr int16_t kMaxTables = 255;

constexpr NativeColor kBlack = 0x000000;
constexpr NativeColor kWhite = 0xFFFFFF;
constexpr NativeColor kGrey = 0xC0C0C0;
constexpr NativeColor kSelected = 0xF0D8B0;   // a pale blue (BGR)

std::string FormatNameOf(uint8_t format)
{
    static const char* const kNames[] = {"Text", "Fixed width text", "DIF", "SYLK", "DBF", "Native", "XML"};
    return StringListText(kFormatNamesList, int16_t(format + 1), format < 7 ? kNames[format] : "");
}

const VTableDef* TableDefOf(int16_t table)
{
    const VStructure* structure = OpenStructure();
    return structure != nullptr && structure->IsValidTable(table) ? structure->TableDef(table) : nullptr;
}

std::string TableNameOf(int16_t table)
{
    const VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return std::string();
    unsigned char name[32] = {};
    structure->TableName(table, name);
    return PascalText(name);
}

std::vector<uint16_t> Units(const std::string& text)
{
    // The program's texts are Mac Roman; the dialog shows ASCII as it is.
    std::vector<uint16_t> units;
    for (const char c : text)
        units.push_back(uint16_t(uint8_t(c) < 0x80 ? uint8_t(c) : uint8_t('?')));
    return units;
}

void DrawTextAt(NativeDCRef dc, int32_t x, int32_t y, const std::string& text)
{
    const std::vector<uint16_t> units = Units(text);
    if (!units.empty())
        (void)NativeDCTextOut(dc, x, y, units.data(), int32_t(units.size()));   // nothing drawn: nothing lost
}

void FillBox(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom, NativeColor colour)
{
    // The filled rectangle leaves out its right and bottom edges, as a
    // figure without a pen does: one more each fills the whole box (a frame
    // of one-pixel lines drew nothing without them).
    NativeBrushRef brush = NativeBrushCreateSolid(colour);
    (void)NativeDCFillRectangle(dc, left, top, right + 1, bottom + 1, brush);   // a box not filled stays as it was
    NativeBrushDelete(brush);
}

void FrameBox(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    FillBox(dc, left, top, right, top + 1, kBlack);
    FillBox(dc, left, bottom - 1, right, bottom, kBlack);
    FillBox(dc, left, top, left + 1, bottom, kBlack);
    FillBox(dc, right - 1, top, right, bottom, kBlack);
}

// The hierarchical list of a dialog: row 1 the table, then its fields (the
// row's kind the field number, 0 for the table).
void BuildFieldHList(hier::HListRecord* list, int16_t table)
{
    if (list->magic == 0) {
        hier::HListInit(list, 0, 31);
        list->dialogList = 0;
    } else {
        hier::HListClear(list);
    }
    auto append = [list](const std::string& text, int16_t kind) {
        unsigned char pascal[64] = {};
        pascal[0] = uint8_t(std::min<size_t>(text.size(), 31));
        std::memcpy(pascal + 1, text.data(), pascal[0]);
        (void)hier::HListAppendItem(list, pascal, kind, 0, 0, 0, 0, 0, &list->firstItem,
            &list->lastItem);   // a list short of memory shows fewer rows
    };
    append(TableNameOf(table), 0);
    if (const VTableDef* definition = TableDefOf(table))
        for (int16_t f = 1; f <= definition->CountFields(); ++f) {
            unsigned char name[32] = {};
            definition->FieldName(f, name);
            append(PascalText(name), f);
        }
    hier::HListRebuildVisible(list);
}

// The kind of the list's selected row (its field, or its column), 0
// without one.
int16_t SelectedKind(hier::HListRecord* list)
{
    hier::HListUpdateIfDirty(list);
    const hier::HListItem* item = hier::HListGetSelectedItem(list);
    return item != nullptr && item->kind > 0 ? item->kind : int16_t(0);
}

// Whether the user belongs to the access group of the form at the
// position (a form without a group is everyone's).
bool MayUseForm(int16_t table, int16_t position)
{
    const TableState* state = GetTableState(table);
    if (state == nullptr)
        return true;
    FormRef form;
    form.SetTable(state->definition);
    (void)form.SelectByIndex(position, nullptr);   // a new reference: its serial is nobody's
    return MayUseTableForm(*state, form);
}

// The table's forms a user may choose (those not kept out of the lists),
// one row each, the row's kind the form's position.
void FillFormRows(hier::HListRecord* list, int16_t table)
{
    if (list->magic == 0) {
        hier::HListInit(list, 0, 31);
        list->dialogList = 0;
    } else {
        hier::HListClear(list);
    }
    const VTableDef* definition = TableDefOf(table);
    const VFormList* forms = definition != nullptr ? definition->Forms() : nullptr;
    for (int16_t p = 1; forms != nullptr && p <= forms->CountForms(); ++p) {
        if (forms->IsNotOffered(p) || !MayUseForm(table, p))
            continue;
        unsigned char name[32] = {};
        forms->FormName(p, name);
        (void)hier::HListAppendItem(list, name, p, 0, 0, 0, 0, 0, &list->firstItem,
            &list->lastItem);   // a list short of memory shows fewer rows
    }
    hier::HListRebuildVisible(list);
}

// Selects the row of the kind (none when no row has it).
void SelectKind(hier::HListRecord* list, int16_t kind)
{
    for (int32_t row = 1;; ++row) {
        hier::HListItem* item = hier::HListGetItemAt(list, row);
        if (item == nullptr)
            return;
        if (item->kind == kind) {
            (void)hier::HListSelectItem(list, item, 0, hier::HListNoScrollAnchor());   // unselected: none chosen
            return;
        }
    }
}

// The list's selection moved on to the next row: to none after the last
// (or when none was selected).
void SelectNextRow(hier::HListRecord* list)
{
    hier::HListUpdateIfDirty(list);
    hier::HListItem* next = list->selected > 0 ? hier::HListGetItemAt(list, list->selected + 1) : nullptr;
    if (next == nullptr || !hier::HListSelectItem(list, next, 0, hier::HListNoScrollAnchor()))
        list->selected = 0;
}

// What a form's objects show, in the form's order: a field of the form's
// own table, or a variable (an entered or shown variable object).
struct FormTarget {
    int16_t field = 0;
    std::string variable;
    std::string format;   // the object's display format text
};

// The display format text an object keeps after its format block.
std::string ObjectFormatText(const FormObject& object)
{
    if (!object.hasFormat || object.format.size() <= size_t(kDisplayFormatBlockSize))
        return {};
    const size_t available = object.format.size() - size_t(kDisplayFormatBlockSize) - 1;
    const size_t length = std::min<size_t>(object.format[size_t(kDisplayFormatBlockSize)], available);
    return std::string(reinterpret_cast<const char*>(object.format.data()) + kDisplayFormatBlockSize + 1, length);
}

// A column takes the display format of the object it comes from: a date's
// or a time's format number (the text's first character, below 32), else
// the text.
void TakeObjectFormat(const std::string& format, IE_Field* column)
{
    if (format.empty())
        return;
    if (column->type == kColumnDate || column->type == kColumnTime) {
        if (uint8_t(format[0]) < 32)
            column->dateTimeFormat = int16_t(uint8_t(format[0]));
        return;
    }
    column->displayFormat = format;
}

std::vector<FormTarget> FormTargets(int16_t table, int16_t position)
{
    std::vector<FormTarget> targets;
    const VTableDef* definition = TableDefOf(table);
    VFormContext context(table);
    if (definition == nullptr || !context.LoadForm(position) || context.FormRecord() == nullptr)
        return targets;
    for (VFormObjectIterator it(context.FormRecord()); it.Current() != nullptr; it.Next()) {
        const FormObject& object = *it.Current();
        FormTarget target;
        if (object.kind == FormObjectKind::kField && object.block.size() >= size_t(kFieldObjectTable + 1)
            && object.block[kFieldObjectTable] == 0) {
            int16_t field = 0;
            std::memcpy(&field, object.block.data() + kFieldObjectNumber, 2);
            if (!definition->IsValidField(field))
                continue;
            target.field = field;
        } else if (object.kind == FormObjectKind::kActive && object.objectType <= 1
            && object.block.size() > size_t(kActiveName + kActiveNameMax)) {
            const uint8_t length = std::min<uint8_t>(object.block[kActiveName], uint8_t(kActiveNameMax));
            target.variable.assign(reinterpret_cast<const char*>(object.block.data() + kActiveName + 1), length);
            if (target.variable.empty())
                continue;
        } else {
            continue;
        }
        target.format = ObjectFormatText(object);
        targets.push_back(std::move(target));
    }
    return targets;
}

// The export column of a field of the table; false for the fields that do
// not export as text (subtables, pictures and BLOBs).
bool ExportColumnOfField(int16_t table, int16_t field, IE_Field* column)
{
    const VTableDef* definition = TableDefOf(table);
    if (definition == nullptr || !definition->IsValidField(field))
        return false;
    const int16_t type = definition->FieldType(field);
    if (type == kColumnPicture || type == kColumnSubtable || type == kColumnBlob)
        return false;
    unsigned char name[32] = {};
    definition->FieldName(field, name);
    *column = IE_Field();
    column->kind = IE_FieldKind::IE_CritField;
    column->table = table;
    column->field = field;
    column->type = type;
    column->name = PascalText(name);
    column->width = DefaultColumnWidth(type, definition->AlphaLength(field));
    return true;
}

// A column made while the export is in XML takes the XML form of its
// values: a date's format 8 and a
// time's format 6 (both as year-month-dayThour:minute:second, the
// forms XML documents use); the other types keep theirs.
constexpr int16_t kXmlDateFormat = 8;
constexpr int16_t kXmlTimeFormat = 6;
void TakeXmlValueFormat(uint8_t format, IE_Field* column)
{
    if (format != kFormatXML)
        return;
    if (column->type == kColumnDate)
        column->dateTimeFormat = kXmlDateFormat;
    else if (column->type == kColumnTime)
        column->dateTimeFormat = kXmlTimeFormat;
}

// The export columns a form's objects give, in the form's order: a column
// for each field (but subtables, pictures and BLOBs) and each variable.
std::vector<IE_Field> ExportColumnsOfForm(int16_t table, int16_t position)
{
    std::vector<IE_Field> columns;
    if (TableDefOf(table) == nullptr)
        return columns;
    for (const FormTarget& target : FormTargets(table, position)) {
        IE_Field column;
        if (target.field > 0) {
            if (!ExportColumnOfField(table, target.field, &column))
                continue;
        } else {
            column.kind = IE_FieldKind::IE_VarField;
            column.variable = target.variable;
            column.type = kColumnAlpha;
            column.width = DefaultColumnWidth(kColumnAlpha, 0);
        }
        TakeObjectFormat(target.format, &column);
        columns.push_back(std::move(column));
    }
    return columns;
}

// The targets a form's objects give an import's columns, in the form's
// order: a field of the table or a variable.
std::vector<IE_Field> ImportTargetsOfForm(int16_t table, int16_t position)
{
    std::vector<IE_Field> targets;
    for (FormTarget& target : FormTargets(table, position)) {
        IE_Field column;
        column.table = target.field > 0 ? table : int16_t(0);
        column.field = target.field;
        column.variable = std::move(target.variable);
        targets.push_back(std::move(column));
    }
    return targets;
}

// An item hit of a dialog whose Cancel ends it and whose accept needs
// nothing more: false when that settles it (*result the answer), else the
// object's name for the dialog's own handling.
bool OwnItemHit(const unsigned char* name, bool cancelled, bool* finished, std::string* object, int32_t* result)
{
    *result = cancelled ? 0 : 1;
    if (cancelled)
        return false;
    *object = PascalText(name);
    if (*object == "b_Cancel") {
        *finished = true;
        *result = 0;
        return false;
    }
    return !*finished;
}

// --- the options of the text formats ---

// The options a user sets for the text formats. The delimiters and pad
// characters are chosen in their pop-ups (the choice lists of character
// codes, the last choice the codes typed) or typed as character codes in
// the display mode chosen in a_FormDel or a_FormPad (the two show the
// same): the field and record delimiters (a_EndField and v_EndField,
// a_EndRec and v_EndRec), the text ending the document (a_EndFile,
// v_EndFile) and the characters that pad alphanumeric, numeric and date
// columns (a_PadAlpha and v_PadAlpha, a_PadNum and v_PadNum, a_PadDate and
// v_PadDate). Defaults (b_DefaultDel) puts the three delimiters back to
// the platform's; the platform (a_Platform, not for DBF nor XML) sets
// them too. Titles (b_Titles) turns the column titles on and off; the
// title line (ck_Title, its text v_Title, shown only while it is on) and
// the line numbers (ck_LineNumber) are the export's, the first line of data
// (v_FirstLine) the import's. A form without one of these objects keeps its setting as it is.
class DelimiterOptions {
public:
    // The pop-ups' choices, once before the form opens.
    void Fill(DialogRecord* record)
    {
        for (size_t slot = 0; slot < kSlotCount; ++slot)
            (void)LoadCodeChoiceList(kChoiceLists[slot], &fChoices[slot]);   // a missing list offers no choice
        for (const char* name : {"a_FormDel", "a_FormPad"})
            FillDialogArrayFromStringList(record, name, kCodeModesList);
        FillDialogArrayFromStringList(record, "a_Platform", kPlatformsList);
    }
    void Show(DialogRecord* record, const IE_Settings& settings)
    {
        const uint8_t mode = Mode(settings);
        for (size_t slot = 0; slot < kSlotCount; ++slot) {
            SetDialogText(record, kSlots[slot], FormatCharCodes(Codes(settings, slot), mode, Separator()));
            fShown[slot] = GetDialogText(record, kSlots[slot]);
            if (FindDialogObject(record, kPopUps[slot]) != nullptr)
                ShowCodeChoices(record, kPopUps[slot], fChoices[slot], Codes(settings, slot));
        }
        for (const char* name : {"a_FormDel", "a_FormPad"})
            SetDialogArraySelection(record, name, int16_t(mode));
        SetDialogText(record, "v_Titles", settings.columnTitles != 0 ? "column titles" : "no column titles");
        // The platform (DBF and XML have none): its line ends and
        // character set.
        SetDialogText(record, "v_Platform", "Platform");
        SetDialogArraySelection(record, "a_Platform", int16_t(settings.platform));
        for (const char* name : {"a_Platform", "v_Platform"})
            (void)ShowDialogObjects(record, name, false,   // shown already: nothing to do
                settings.format != kFormatDBF && settings.format != kFormatXML);
        if (FindDialogObject(record, "ck_Title") != nullptr) {
            SetDialogNumber(record, "ck_Title", settings.title != 0 ? 1 : 0);
            SetDialogText(record, "v_Title", settings.title != 0 ? settings.titleText : std::string());
            (void)ShowDialogObjects(record, "v_Title", false, settings.title != 0);   // hidden already: nothing to do
            (void)EnableDialogObject(record, "v_Title", settings.title != 0);   // the state stays when unchanged
        }
        SetDialogNumber(record, "ck_LineNumber", settings.lineNumbers != 0 ? 1 : 0);
        fShownFirstLine = std::to_string(settings.firstLine);
        SetDialogText(record, "v_FirstLine", fShownFirstLine);
    }
    // The texts typed into the settings: true when a code or the first
    // line changed (the document then reads otherwise). A first line that
    // is no number above 0 is refused and shown again as it was.
    bool Read(DialogRecord* record, IE_Settings& settings)
    {
        bool changed = false;
        for (size_t slot = 0; slot < kSlotCount; ++slot) {
            const std::string typed = GetDialogText(record, kSlots[slot]);
            std::string& shown = fShown[slot];
            if (typed == shown)
                continue;
            ParseCharCodes(typed, Mode(settings), Separator(), Codes(settings, slot));
            shown = typed;
            changed = true;
        }
        if (FindDialogObject(record, "v_FirstLine") != nullptr) {
            const std::string typed = GetDialogText(record, "v_FirstLine");
            if (typed != fShownFirstLine) {
                const int32_t line = FirstLineOf(typed);
                if (line > 0 && line != settings.firstLine) {
                    settings.firstLine = line;
                    changed = true;
                }
                fShownFirstLine = std::to_string(settings.firstLine);
                SetDialogText(record, "v_FirstLine", fShownFirstLine);
            }
        }
        if (settings.title != 0 && FindDialogObject(record, "v_Title") != nullptr)
            settings.titleText = GetDialogText(record, "v_Title");
        return changed;
    }
    // The options' buttons and boxes: what the object changed.
    enum class Hit { kNone, kShown, kDocument };
    Hit Take(DialogRecord* record, const std::string& object, IE_Settings& settings)
    {
        if (object == "b_Titles") {
            settings.columnTitles = settings.columnTitles != 0 ? 0 : 1;
            return Hit::kDocument;
        }
        if (object == "a_FormDel" || object == "a_FormPad") {
            // The codes shown in the mode chosen, in both pop-ups.
            const int16_t mode = DialogArraySelection(record, object);
            if (mode >= kCodesAsCharacters && mode <= kCodesHexadecimal)
                settings.textLayoutChoice = uint8_t(mode);
            return Hit::kShown;
        }
        if (object == "a_Platform") {
            const int16_t platform = DialogArraySelection(record, "a_Platform");
            if (platform != kPlatformMac && platform != kPlatformPC)
                return Hit::kShown;
            settings.platform = uint8_t(platform);
            settings.SetDefaultDelimiters();
            return Hit::kDocument;
        }
        for (size_t slot = 0; slot < kSlotCount; ++slot) {
            if (object != kPopUps[slot])
                continue;
            // A choice of its codes; the last one, the codes typed.
            if (TakeCodeChoice(record, kPopUps[slot], fChoices[slot], Codes(settings, slot)))
                return Hit::kDocument;
            (void)FocusDialogObject(record, kSlots[slot]);   // a form without the text takes no typing
            return Hit::kShown;
        }
        if (object == "b_DefaultDel") {
            settings.SetDefaultDelimiters();
            return Hit::kDocument;
        }
        if (object == "ck_Title") {
            settings.title = GetDialogNumber(record, "ck_Title") != 0 ? 1 : 0;
            return Hit::kShown;
        }
        if (object == "ck_LineNumber") {
            settings.lineNumbers = GetDialogNumber(record, "ck_LineNumber") != 0 ? 1 : 0;
            return Hit::kShown;
        }
        return Hit::kNone;
    }

    // The texts typed, then the object: kDocument when a text typed or the
    // object changed how the document reads.
    Hit Apply(DialogRecord* record, const std::string& object, IE_Settings& settings)
    {
        const bool typed = Read(record, settings);
        const Hit hit = Take(record, object, settings);
        return typed ? Hit::kDocument : hit;
    }

private:
    // The variables showing the slots of character codes, in the order
    // of Codes.
    static constexpr size_t kSlotCount = 6;
    static constexpr const char* kSlots[kSlotCount]
        = {"v_EndField", "v_EndRec", "v_EndFile", "v_PadAlpha", "v_PadNum", "v_PadDate"};
    // Their pop-ups and the choice lists those offer.
    static constexpr const char* kPopUps[kSlotCount]
        = {"a_EndField", "a_EndRec", "a_EndFile", "a_PadAlpha", "a_PadNum", "a_PadDate"};
    static constexpr int16_t kChoiceLists[kSlotCount] = {431, 432, 433, 434, 435, 436};
    // The display modes of the codes (list 434, by mode).
    static constexpr int16_t kCodeModesList = 434;
    // The settings' slot (constant or not, as the settings are).
    template <class Settings>
    static auto Codes(Settings& settings, size_t slot) -> decltype(&settings.fieldDelimiter[0])
    {
        switch (slot) {
        case 0: return settings.fieldDelimiter;
        case 1: return settings.recordDelimiter;
        case 2: return settings.endText;
        case 3: return settings.alphaPad;
        case 4: return settings.numPad;
        default: return settings.datePad;
        }
    }
    // The display mode of the codes (1 to 3).
    static uint8_t Mode(const IE_Settings& settings)
    {
        return settings.textLayoutChoice >= kCodesAsCharacters && settings.textLayoutChoice <= kCodesHexadecimal
            ? settings.textLayoutChoice
            : kCodesDecimal;
    }
    static std::string Separator() { return StringListText(kSeparatorList, kSeparatorItem, ";"); }
    // The first line typed: its number, 0 when it is none (or too large).
    static int32_t FirstLineOf(const std::string& text)
    {
        if (text.empty() || text.size() > 9)
            return 0;
        int32_t line = 0;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return 0;
            line = line * 10 + (c - '0');
        }
        return line;
    }

    // The texts as shown: a text left as it is keeps its codes.
    std::string fShown[kSlotCount];
    std::vector<CodeChoice> fChoices[kSlotCount];
    std::string fShownFirstLine;
};

// The XML options of an export, on the XML format's page: the encoding
// (a_Encode, the encodings the XML library transcodes), names made XML
// names (ck_ReplaceSP); the document type: none (r_NoDTD), one generated
// (r_GenerateDTD) inside the document (r_InsideDTD) or in a file of its
// own beside it (r_OutsideDTD), or a DTD file referred to
// (r_ReferExternalDTD) by its name (v_ReferExternalDTD, chosen by
// b_BrowseExternalDTD); a style sheet (ck_ReferExternalXSL) referred to by
// the document (r_Insert_XSLT, by its name) or applied to it once written
// (r_Apply_XSLT, by its path), shown in v_ReferExternalXSL and chosen by
// b_BrowseExternalXSL. The variables are set whatever page shows; only the
// objects pressed change an option.
class XmlOptions {
public:
    // what: the dialog's direction ("import", "export"), for the lines
    // that say the options.
    explicit XmlOptions(const char* what) : fWhat(what) {}
    // The encodings offered.
    void Fill(DialogRecord* record)
    {
        fEncodings = OfferedXmlEncodings();
        FillDialogArray(record, "a_Encode", fEncodings);
        std::string offered;
        for (const std::string& encoding : fEncodings)
            offered += (offered.empty() ? "" : "; ") + encoding;
        ReportOutputLine(std::string(fWhat) + " xml encodings: " + offered);
    }
    void Show(DialogRecord* record, IE_Settings& settings)
    {
        // The first encoding that holds the settings' name; none when absent.
        int16_t chosen = 0;
        for (size_t e = 0; e < fEncodings.size() && chosen == 0; ++e)
            if (!settings.encoding.empty() && fEncodings[e].find(settings.encoding) != std::string::npos)
                chosen = int16_t(e + 1);
        SetDialogArraySelection(record, "a_Encode", chosen);
        SetDialogNumber(record, "ck_ReplaceSP", settings.replaceSpecial != 0 ? 1 : 0);
        ShowDtdOptions(record, settings);
        const bool refer = settings.referStyleSheet != 0;
        if (settings.insertStyleSheet == 0 && settings.applyStyleSheet == 0)
            settings.applyStyleSheet = 1;
        SetDialogNumber(record, "ck_ReferExternalXSL", refer ? 1 : 0);
        SetDialogNumber(record, "r_Insert_XSLT", settings.insertStyleSheet != 0 ? 1 : 0);
        SetDialogNumber(record, "r_Apply_XSLT", settings.applyStyleSheet != 0 ? 1 : 0);
        SetDialogText(record, "v_ReferExternalXSL", StyleSheetShown(settings));
        for (const char* name : {"b_BrowseExternalXSL", "r_Insert_XSLT", "r_Apply_XSLT"})
            (void)EnableDialogObject(record, name, refer);   // the state stays when unchanged
    }
    // The object's option taken: false for an object that is none of them.
    bool Take(DialogRecord* record, const std::string& object, IE_Settings& settings)
    {
        const auto on = [&](const char* name) { return GetDialogNumber(record, name) != 0; };
        if (object == "a_Encode") {
            const int16_t element = DialogArraySelection(record, "a_Encode");
            if (element >= 1 && size_t(element) <= fEncodings.size())
                settings.encoding = EncodingNameOf(fEncodings[size_t(element) - 1]);
        } else if (object == "ck_ReplaceSP") {
            settings.replaceSpecial = on("ck_ReplaceSP") ? 1 : 0;
        } else if (object == "r_NoDTD" || object == "r_GenerateDTD" || object == "r_ReferExternalDTD") {
            // One of the three document types: the others are cleared.
            settings.noDTD = object == "r_NoDTD" ? 1 : 0;
            settings.generateDTD = object == "r_GenerateDTD" ? 1 : 0;
            settings.referExternalDTD = object == "r_ReferExternalDTD" ? 1 : 0;
        } else if (object == "r_InsideDTD" || object == "r_OutsideDTD") {
            settings.noDTD = 0;
            settings.generateDTD = 1;
            settings.referExternalDTD = 0;
            settings.dtdInside = object == "r_InsideDTD" ? 1 : 0;
        } else if (object == "b_BrowseExternalDTD") {
            if (const std::string path = ChooseReferencedFile("Choose the document type file"); !path.empty())
                settings.externalDTDPath = FileNameOf(path);
        } else if (object == "v_ReferExternalDTD") {
            // shown only
        } else if (object == "ck_ReferExternalXSL") {
            settings.referStyleSheet = on("ck_ReferExternalXSL") ? 1 : 0;
        } else if (object == "r_Insert_XSLT" || object == "r_Apply_XSLT") {
            settings.insertStyleSheet = object == "r_Insert_XSLT" ? 1 : 0;
            settings.applyStyleSheet = object == "r_Apply_XSLT" ? 1 : 0;
        } else if (object == "b_BrowseExternalXSL") {
            // The style sheet applied by its path, referred to by its name.
            if (const std::string path = ChooseReferencedFile("Choose the style sheet"); !path.empty()) {
                settings.applyStyleSheetPath = path;
                settings.insertStyleSheetPath = FileNameOf(path);
            }
        } else {
            return false;
        }
        Show(record, settings);
        ReportOutputLine(std::string(fWhat) + " xml options: " + Described(settings));
        return true;
    }

private:
    static void ShowDtdOptions(DialogRecord* record, const IE_Settings& settings)
    {
        const bool generate = settings.generateDTD != 0;
        SetDialogNumber(record, "r_NoDTD", settings.noDTD != 0 ? 1 : 0);
        SetDialogNumber(record, "r_GenerateDTD", generate ? 1 : 0);
        SetDialogNumber(record, "r_InsideDTD", generate && settings.dtdInside != 0 ? 1 : 0);
        SetDialogNumber(record, "r_OutsideDTD", generate && settings.dtdInside == 0 ? 1 : 0);
        for (const char* name : {"r_InsideDTD", "r_OutsideDTD"})
            (void)EnableDialogObject(record, name, generate);   // the state stays when unchanged
        const bool refer = settings.referExternalDTD != 0;
        SetDialogNumber(record, "r_ReferExternalDTD", refer ? 1 : 0);
        (void)EnableDialogObject(record, "b_BrowseExternalDTD", refer);   // the state stays when unchanged
        SetDialogText(record, "v_ReferExternalDTD", refer ? settings.externalDTDPath : std::string());
    }
    // The options, said for whoever follows the dialog.
    static std::string Described(const IE_Settings& settings)
    {
        std::string dtd = "none";
        if (settings.generateDTD != 0)
            dtd = settings.dtdInside != 0 ? "generated inside" : "generated outside";
        else if (settings.referExternalDTD != 0)
            dtd = "referred to " + settings.externalDTDPath;
        std::string sheet = "none";
        if (settings.referStyleSheet != 0)
            sheet = settings.insertStyleSheet != 0 ? "referred to " + settings.insertStyleSheetPath
                                                   : "applied " + settings.applyStyleSheetPath;
        return "encoding " + settings.encoding + ", names " + (settings.replaceSpecial != 0 ? "made" : "as they are")
            + ", document type " + dtd + ", style sheet " + sheet;
    }
    static std::string StyleSheetShown(const IE_Settings& settings)
    {
        if (settings.referStyleSheet == 0)
            return {};
        return settings.applyStyleSheet != 0 ? settings.applyStyleSheetPath : settings.insertStyleSheetPath;
    }
    // The file chosen in an open-file dialog; empty when none was.
    static std::string ChooseReferencedFile(const std::string& prompt)
    {
        VFileDialogFilter filter;
        filter.SetPrompt(prompt);
        VFile* chosen = RunOpenFileDialog(&filter, nullptr);
        if (chosen == nullptr)
            return {};
        std::string path = NativePathOf(*chosen);
        delete chosen;
        return path;
    }

    const char* fWhat;
    std::vector<std::string> fEncodings;
};

constexpr int16_t kXmlOptionsPage = 3;

// The option pages of a format, tab by tab: the delimiters and the lines
// (page 1), the pad characters (page 2); XML's options (page 3). The page of tab n (from 1; a tab
// beyond the format's last gives its last page).
int16_t OptionPageOfTab(uint8_t format, int32_t tab)
{
    // The XML options have a page of their own, in the forms that hold it.
    if (format == kFormatXML)
        return kXmlOptionsPage;
    static constexpr int16_t kTextPages[] = {1, 2};
    static constexpr int16_t kOtherPages[] = {1};
    const bool text = format == kFormatText || format == kFormatFixedText;
    const int16_t* pages = text ? kTextPages : kOtherPages;
    const int32_t count = text ? int32_t(std::size(kTextPages)) : int32_t(std::size(kOtherPages));
    return pages[std::clamp<int32_t>(tab, 1, count) - 1];
}

// The page of the options a tab shows, said for whoever follows the dialog.
void ShowOptionPage(DialogRecord* record, const IE_Settings& settings, int32_t tab, const std::string& what)
{
    GotoDialogPage(record, OptionPageOfTab(settings.format, tab));
    ReportOutputLine(what + " options page " + std::to_string(GetDialogPage(record)));
}

// The option pages: with More options (ck_Advanced, the settings'
// advanced flag) the tabs t_Page choose among the format's pages; without
// it the tabs are hidden and the first page shows.
void BuildOptionTabs(DialogRecord* record, const IE_Settings& settings, const std::string& what)
{
    const bool advanced = settings.advanced != 0;
    SetDialogNumber(record, "ck_Advanced", advanced ? 1 : 0);
    (void)EnableDialogObject(record, "t_Page", advanced);        // the state stays when unchanged
    (void)ShowDialogObjects(record, "t_Page", false, advanced);  // shown already: nothing to do
    SetDialogNumber(record, "t_Page", 1);
    ShowOptionPage(record, settings, 1, what);
}

// --- settings files ---

// The options a settings file gives an import besides its format and
// columns: how its text reads, and the table to make.
void TakeTextOptions(const IE_Settings& from, IE_Settings* to)
{
    to->textLayoutChoice = from.textLayoutChoice;
    std::memcpy(to->alphaPad, from.alphaPad, sizeof to->alphaPad);
    std::memcpy(to->numPad, from.numPad, sizeof to->numPad);
    std::memcpy(to->datePad, from.datePad, sizeof to->datePad);
    std::memcpy(to->fieldDelimiter, from.fieldDelimiter, sizeof to->fieldDelimiter);
    std::memcpy(to->recordDelimiter, from.recordDelimiter, sizeof to->recordDelimiter);
    std::memcpy(to->endText, from.endText, sizeof to->endText);
    to->platform = from.platform;
    to->conversionChoice = from.conversionChoice;
    to->columnTitles = from.columnTitles;
    to->firstLine = from.firstLine;
    to->importMode = from.importMode;
    to->useForm = from.useForm;
    to->advanced = from.advanced;
    to->formPosition = from.formPosition;
    to->createTable = from.createTable;
    to->newTableName = from.newTableName;
}

bool IsSettingsFile(const std::vector<uint8_t>& bytes);

// The settings into a settings file the user names: its path, empty when
// nothing was written (reported when writing failed).
std::string SaveSettingsFileOf(const IE_Settings& settings, bool forImport)
{
    const std::string what = forImport ? "import" : "export";
    VFileDialogFilter filter;
    filter.SetPrompt("Save the " + what + " settings");
    filter.SetDefaultName(forImport ? "Import settings" : "Export settings");
    VFile* chosen = RunSaveFileDialog(nullptr, &filter);
    if (chosen == nullptr)
        return std::string();   // nothing chosen: nothing written
    const std::string path = NativePathOf(*chosen);
    delete chosen;
    std::vector<uint8_t> bytes;
    WriteSettings(settings, forImport, &bytes);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        ShowIEMessage(forImport ? kMessageImportProblem : kMessageExportProblem, kIEErrFileIO,
            "the settings file " + path + " could not be written");
        return std::string();
    }
    ReportOutputLine(what + " settings saved to " + path);
    return path;
}

// Settings read from a settings file the user chooses: its path, empty
// when none was read. A file that is no settings file changes nothing; a
// damaged one is refused with its reason.
std::string LoadSettingsFileInto(bool forImport, IE_Settings* read)
{
    VFileDialogFilter filter;
    filter.SetPrompt(forImport ? "Load import settings" : "Load export settings");
    VFile* chosen = RunOpenFileDialog(&filter, nullptr);
    if (chosen == nullptr)
        return std::string();
    const std::string path = NativePathOf(*chosen);
    delete chosen;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!IsSettingsFile(bytes)) {
        ReportOutputLine("not a settings file: " + path);
        return std::string();
    }
    std::string problem;
    if (!ReadSettings(bytes, forImport, read, &problem)) {
        ShowIEMessage(forImport ? kMessageImportProblem : kMessageExportProblem, kIEErrSettingsDamaged,
            "the settings file " + path + ": " + problem);
        return std::string();
    }
    return path;
}

// --- the column strips ---

// Follows the mouse while its button is down, then once more where it went
// up: move gets the distance from startH each time.
template <class Move>
void TrackBoundary(DialogAreaRecord* area, int16_t startH, Move move)
{
    GrafPtr port = TbGetWindowPort(area->window);
    const auto follow = [&]() {
        // The drawing of a step may leave another port current: the mouse
        // is read in the dialog's own.
        TbSetPort(port);
        Point mouse{};
        TbGetMouse(&mouse);
        move(int32_t(mouse.h - startH));
    };
    while (TbMouseStillDown())
        follow();
    follow();
}

// The drawing of a strip in its area: the area whitened, the strips' font,
// colours and clip set; the font and the clip put back when it goes.
class StripDrawing {
public:
    explicit StripDrawing(DialogAreaRecord* area)
        : fDC(area->window != nullptr ? TbGetPortDC(TbGetWindowPort(area->window)) : nullptr)
    {
        if (fDC == nullptr)
            return;
        const Rect& b = area->bounds;
        (void)NativeDCIntersectClipRect(fDC, b.left, b.top, b.right, b.bottom);   // unclipped, it draws a little wider
        FillBox(fDC, b.left, b.top, b.right, b.bottom, kWhite);
        fPrevious = NativeDCSelectFont(fDC, NativeStockFont(NativeStockFontKind::kAnsiFixed));
        (void)NativeDCSetBackMode(fDC, NativeBackMode::kTransparent);   // the mode before is not wanted back
        (void)NativeDCSetTextColor(fDC, kBlack);                        // the colour before is not wanted back
    }
    ~StripDrawing()
    {
        if (fDC == nullptr)
            return;
        (void)NativeDCSelectFont(fDC, fPrevious);     // the strip's font is not wanted back
        (void)NativeDCSelectClipRegion(fDC, nullptr);  // back to the whole window
    }
    StripDrawing(const StripDrawing&) = delete;
    StripDrawing& operator=(const StripDrawing&) = delete;
    NativeDCRef DC() const { return fDC; }

private:
    NativeDCRef fDC = nullptr;
    NativeFontRef fPrevious = nullptr;
};

// The width of the letter 'm' in the strips' font (8 when it cannot be
// measured).
int32_t StripMWidth()
{
    NativeTextMetrics metrics{};
    NativeFontRef font = NativeStockFont(NativeStockFontKind::kAnsiFixed);
    return font != nullptr && NativeFontGetMetrics(font, &metrics) && metrics.aveCharWidth > 0 ? metrics.aveCharWidth : 8;
}

// In fixed-width text each item of a strip holds a box of its width in
// characters, under its title: 15 pixels wide below 10 characters, else 30.
constexpr int32_t kWidthBoxHeight = 18;
constexpr int32_t kWidthBoxRow = kWidthBoxHeight + 2;
// The area events of the typing into a width box, and the answers to a key.
constexpr int16_t kAreaKeyDown = 3;
constexpr int16_t kAreaAutoKey = 5;
constexpr int16_t kAreaDeselect = 22;
constexpr int32_t kKeyNotTaken = 112;
constexpr int32_t kKeyTaken = 0;

// The width box of an item that starts at left in a strip whose top is top.
Rect WidthBoxAt(int32_t left, int32_t top, int16_t characters)
{
    const int16_t boxTop = int16_t(top + kStripHeight + 1);
    return Rect{boxTop, int16_t(left + 2), int16_t(boxTop + kWidthBoxHeight),
        int16_t(left + 2 + (characters < 10 ? 15 : 30))};
}

bool Inside(const Rect& r, int16_t h, int16_t v)
{
    return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

// The typing into one of a strip's width boxes: a press in a box starts it,
// the digits typed replace the width shown, Return or Enter (or a press
// elsewhere, or the strip losing the keys) take them, Tab takes them and
// goes on to the next box, Escape forgets them.
class WidthBoxTyping {
public:
    // kTakeAndNext: the width is taken and the next box (the first after
    // the last) is typed in next, as Tab moves among the strip's boxes.
    enum class Typed { kChanged, kTake, kTakeAndNext, kNotTaken };
    bool Typing(size_t columns) const { return fColumn < columns; }
    size_t Column() const { return fColumn; }
    void Start(size_t column)
    {
        fColumn = column;
        fTyped.clear();
    }
    Typed Key(uint8_t character)
    {
        constexpr uint8_t kBackspace = 8;
        constexpr uint8_t kTab = 9;
        constexpr uint8_t kReturn = 13;
        constexpr uint8_t kEnter = 3;
        constexpr uint8_t kEscape = 27;
        constexpr size_t kMostDigits = 4;
        if (fColumn == kNone)
            return Typed::kNotTaken;
        if (character >= '0' && character <= '9') {
            if (fTyped.size() < kMostDigits)
                fTyped += char(character);
        } else if (character == kBackspace) {
            if (!fTyped.empty())
                fTyped.pop_back();
        } else if (character == kTab) {
            return Typed::kTakeAndNext;
        } else if (character == kReturn || character == kEnter) {
            return Typed::kTake;
        } else if (character == kEscape) {
            Start(kNone);
        }
        // Other keys do nothing in a box of digits.
        return Typed::kChanged;
    }
    // The width typed into the box of *column; false when nothing was
    // typed. The box is no longer typed in.
    bool Take(size_t* column, int16_t* width)
    {
        *column = fColumn;
        const bool typed = !fTyped.empty();
        if (typed)
            *width = int16_t(std::stoi(fTyped));
        Start(kNone);
        return typed;
    }
    // What the box of the column shows.
    std::string Shown(size_t column, int16_t width) const { return column == fColumn ? fTyped : std::to_string(width); }
    // The box of the column drawn, the one typed in marked.
    void Draw(NativeDCRef dc, const Rect& box, size_t column, int16_t width) const
    {
        FillBox(dc, box.left, box.top, box.right, box.bottom, column == fColumn ? kSelected : kWhite);
        FrameBox(dc, box.left, box.top, box.right, box.bottom);
        DrawTextAt(dc, box.left + 2, box.top + 2, Shown(column, width));
    }

private:
    static constexpr size_t kNone = size_t(-1);
    size_t fColumn = kNone;
    std::string fTyped;
};

// The field types a column of a table to make can take, in the order of
// the type menu (list 1101 without its tenth item).
struct NewFieldType {
    int16_t item;
    int16_t type;
    const char* text;
};
constexpr NewFieldType kNewFieldTypes[] = {{1, kColumnAlpha, "Alpha"}, {2, kColumnText, "Text"},
    {3, kColumnReal, "Real"}, {4, kColumnInteger, "Integer"}, {5, kColumnLongint, "Long integer"},
    {6, kColumnDate, "Date"}, {7, kColumnTime, "Time"}, {8, kColumnBoolean, "Boolean"},
    {9, kColumnPicture, "Picture"}, {11, kColumnBlob, "BLOB"}};
constexpr int16_t kTypeMenuId = 430;
constexpr int16_t kTypeNamesList = 1101;

// The name of a column's type in the menu; a type it does not offer makes
// an alphanumeric field.
std::string NewFieldTypeName(int16_t type)
{
    for (const NewFieldType& entry : kNewFieldTypes)
        if (entry.type == type)
            return StringListText(kTypeNamesList, entry.item, entry.text);
    return StringListText(kTypeNamesList, kNewFieldTypes[0].item, kNewFieldTypes[0].text);
}

// The fields of a table to make, as the list shows them: the table (row
// 1), then a row per column, its field's name and type.
void FillNewTableRows(hier::HListRecord* list, const IE_Settings& settings)
{
    hier::HListClear(list);
    auto append = [list](const std::string& text, int16_t kind) {
        unsigned char pascal[64] = {};
        pascal[0] = uint8_t(std::min<size_t>(text.size(), 63));
        std::memcpy(pascal + 1, text.data(), pascal[0]);
        (void)hier::HListAppendItem(list, pascal, kind, 0, 0, 0, 0, 0, &list->firstItem,
            &list->lastItem);   // a list short of memory shows fewer rows
    };
    append(settings.newTableName.empty() ? std::string("New table") : settings.newTableName, 0);
    for (size_t c = 0; c < settings.importColumns.size(); ++c) {
        const IE_Field& column = settings.importColumns[c];
        append(NewTableFieldName(column.name, int16_t(c + 1)) + " (" + NewFieldTypeName(column.type) + ")", 0);
    }
    hier::HListRebuildVisible(list);
}

// The type menu popped up with its first item at (top, left) of the
// screen, the column's type checked; the type chosen, or -1 for none.
int16_t PopUpTypeMenu(int16_t type, int16_t top, int16_t left)
{
    MenuHandle menu = TbNewMenu(kTypeMenuId, nullptr);
    if (menu == nullptr)
        return -1;
    for (const NewFieldType& entry : kNewFieldTypes) {
        const std::string text = StringListText(kTypeNamesList, entry.item, entry.text).substr(0, 80);
        unsigned char item[82] = {};
        item[0] = uint8_t(text.size());
        std::copy(text.begin(), text.end(), item + 1);
        (void)TbAppendMenuItemRecord(menu, item, 0, 0, entry.type == type ? kTbCheckMark : 0, 0);   // short memory: fewer items
    }
    const int32_t chosen = TbPopUpMenuSelect(menu, top, left, 1);
    TbDisposeMenu(menu);
    const auto item = int16_t(chosen & 0xFFFF);
    if (chosen == 0 || item < 1 || item > int16_t(std::size(kNewFieldTypes)))
        return -1;
    return kNewFieldTypes[item - 1].type;
}

// The menu of an item's field: for an import the label of an item that is
// not imported (item 10 of list 440) and a line, then the table's fields as
// l_Fields lists them (names cut to 80 characters; subtables are no
// import targets, and an export leaves out the fields that do not export),
// the item's own field marked. It pops up with its first item at (top,
// left) of the screen. The field chosen; 0 for the label or when nothing
// is chosen, -1 when the menu cannot be made.
int16_t ChooseFieldFromMenu(int16_t table, int16_t current, int16_t top, int16_t left, bool forImport)
{
    const VTableDef* definition = TableDefOf(table);
    MenuHandle menu = TbNewMenu(kTypeMenuId, nullptr);
    if (menu == nullptr || definition == nullptr) {
        TbDisposeMenu(menu);
        return -1;
    }
    auto append = [menu](const std::string& text, uint8_t mark) {
        unsigned char item[82] = {};
        const std::string cut = text.substr(0, 80);
        item[0] = uint8_t(cut.size());
        std::copy(cut.begin(), cut.end(), item + 1);
        (void)TbAppendMenuItemRecord(menu, item, 0, 0, mark, 0);   // short memory: fewer items
    };
    std::vector<int16_t> fields;
    if (forImport) {
        append(StringListText(kImportTextsList, kUnassignedItem, "not imported"), 0);
        append("-", 0);
        fields = {0, 0};
    }
    for (int16_t f = 1; f <= definition->CountFields(); ++f) {
        IE_Field exported;
        if (definition->FieldType(f) == kColumnSubtable || (!forImport && !ExportColumnOfField(table, f, &exported)))
            continue;
        unsigned char name[32] = {};
        definition->FieldName(f, name);
        append(PascalText(name), f == current ? kTbCheckMark : 0);
        fields.push_back(f);
    }
    const int32_t chosen = TbPopUpMenuSelect(menu, top, left, 1);
    TbDisposeMenu(menu);
    const auto item = int32_t(chosen & 0xFFFF);
    if (chosen == 0 || item < 1 || item > int32_t(fields.size()))
        return 0;
    return fields[size_t(item - 1)];
}

// The menu button at the right of an item's title (16 pixels square, 4 in
// from the top and 20 from the right edge), and whether a press in an
// item of that width at (x, y) from its top left is on it.
constexpr int32_t kMenuButtonSize = 16;
constexpr int32_t kMenuButtonInset = 4;
// An item narrower than twice the button's room has none (its label
// keeps the room; a held press still opens its menu).
bool HasMenuButton(int32_t width)
{
    return width >= 2 * (kMenuButtonSize + kMenuButtonInset);
}
bool OnMenuButton(int32_t width, int32_t x, int32_t y)
{
    const int32_t left = width - kMenuButtonSize - kMenuButtonInset;
    return HasMenuButton(width) && x >= left && x < left + kMenuButtonSize && y >= kMenuButtonInset
        && y < kMenuButtonInset + kMenuButtonSize;
}
// The button drawn: a frame with a small triangle pointing down.
void DrawMenuButton(NativeDCRef dc, int32_t itemLeft, int32_t itemTop, int32_t width)
{
    if (!HasMenuButton(width))
        return;
    const int32_t left = itemLeft + width - kMenuButtonSize - kMenuButtonInset;
    const int32_t top = itemTop + kMenuButtonInset;
    FrameBox(dc, left, top, left + kMenuButtonSize, top + kMenuButtonSize);
    for (int32_t row = 0; row < 4; ++row)
        FillBox(dc, left + 4 + row, top + 6 + row, left + kMenuButtonSize - 4 - row, top + 7 + row, kBlack);
}
// The mark of a column's field type at the left of its item's title (16
// pixels square, 4 in from the left and the top): a letter in a frame. An
// item narrower than the menu button's rule shows none (its label keeps
// the room). The label's left edge follows it.
constexpr int32_t kTypeMarkSize = 16;
constexpr int32_t kTypeMarkInset = 4;
char TypeMarkLetter(int16_t type)
{
    switch (type) {
    case kColumnAlpha:
    case kColumnShortText:
        return 'A';
    case kColumnReal:
        return 'R';
    case kColumnText:
        return 'T';
    case kColumnPicture:
        return 'P';
    case kColumnDate:
        return 'D';
    case kColumnBoolean:
        return 'B';
    case kColumnInteger:
        return 'I';
    case kColumnLongint:
        return 'L';
    case kColumnTime:
        return 'H';
    case kColumnLong8:
        return '8';
    case kColumnBlob:
        return 'O';
    default:
        return '?';
    }
}
int32_t DrawTypeMark(NativeDCRef dc, int32_t itemLeft, int32_t itemTop, int32_t width, int16_t type)
{
    if (!HasMenuButton(width))
        return itemLeft + 3;
    const int32_t left = itemLeft + kTypeMarkInset;
    const int32_t top = itemTop + kTypeMarkInset - 1;
    FrameBox(dc, left, top, left + kTypeMarkSize, top + kTypeMarkSize);
    DrawTextAt(dc, left + 4, top, std::string(1, TypeMarkLetter(type)));
    return left + kTypeMarkSize + 3;
}

// A press held down this long (in ticks) on an item opens its menu.
constexpr uint32_t kMenuHoldTicks = 20;
// Whether the button stays down for the hold's ticks.
bool HeldDown()
{
    const uint32_t start = TbTickCount();
    while (TbMouseStillDown()) {
        if (TbTickCount() - start >= kMenuHoldTicks)
            return true;
        TbPumpInput(1);
    }
    return false;
}

// The display formats a column of a field type may take: the string list
// that offers them and how a choice becomes the column's. Letters and
// numbers start with "no format" and a separator line; dates, times and
// Booleans offer their formats alone; other types none.
enum class FormatKind { kNone, kText, kNumber, kDateTime, kBoolean };
struct DisplayFormatChoice {
    FormatKind kind = FormatKind::kNone;
    int16_t list = 0;
};
constexpr int16_t kTextFormatsList = 156;
constexpr int16_t kNumberFormatsList = 74;
constexpr int16_t kDateFormatsList = 73;
constexpr int16_t kTimeFormatsList = 148;
constexpr int16_t kBooleanFormatsList = 450;
constexpr int16_t kNoFormatItem = 11;
// Items before a text or number list's formats.
constexpr int32_t kFormatsLead = 2;

DisplayFormatChoice DisplayFormatsOf(int16_t type)
{
    switch (type) {
    case kColumnAlpha:
    case kColumnText:
    case kColumnShortText:
        return {FormatKind::kText, kTextFormatsList};
    case kColumnReal:
    case kColumnInteger:
    case kColumnLongint:
    case kColumnLong8:
        return {FormatKind::kNumber, kNumberFormatsList};
    case kColumnDate:
        return {FormatKind::kDateTime, kDateFormatsList};
    case kColumnTime:
        return {FormatKind::kDateTime, kTimeFormatsList};
    case kColumnBoolean:
        return {FormatKind::kBoolean, kBooleanFormatsList};
    default:
        return {};
    }
}

// The formats of a string list, in its order.
std::vector<std::string> FormatsOfList(int16_t list)
{
    std::vector<std::string> formats;
    for (int16_t item = 1;; ++item) {
        unsigned char text[256] = {};
        TbGetIndString(text, list, item);
        if (text[0] == 0)
            return formats;
        formats.push_back(PascalText(text));
    }
}

// The menu of the formats, popped up with its first item at (top, left)
// of the screen; the item chosen, 0 for none (an empty menu chooses none).
int32_t PopUpDisplayFormats(const DisplayFormatChoice& choice, int16_t top, int16_t left)
{
    MenuHandle menu = TbNewMenu(kTypeMenuId, nullptr);
    if (menu == nullptr)
        return 0;
    // Each item is its text as it stands: no character of it is a menu's
    // mark or style.
    auto append = [menu](const std::string& text) {
        unsigned char item[82] = {};
        const std::string cut = text.substr(0, 80);
        item[0] = uint8_t(cut.size());
        std::copy(cut.begin(), cut.end(), item + 1);
        (void)TbAppendMenuItemRecord(menu, item, 0, 0, 0, 0);   // short memory: fewer items
    };
    if (choice.kind == FormatKind::kText || choice.kind == FormatKind::kNumber) {
        append(StringListText(kImportTextsList, kNoFormatItem, "No format"));
        append("-");
    }
    if (choice.kind != FormatKind::kNone)
        for (const std::string& format : FormatsOfList(choice.list))
            append(format);
    const int32_t chosen = TbCountMenuItems(menu) > 0 ? TbPopUpMenuSelect(menu, top, left, 1) : 0;
    TbDisposeMenu(menu);
    return chosen == 0 ? 0 : int32_t(chosen & 0xFFFF);
}

// Item d of the menu made the column's format: a date's or a time's
// format number d; a letters' or a number's format text of the list
// (none for the first item); a Boolean's words. False when nothing changed.
bool TakeDisplayFormat(const DisplayFormatChoice& choice, int32_t d, IE_Field* column)
{
    const std::vector<std::string> formats = FormatsOfList(choice.list);
    switch (choice.kind) {
    case FormatKind::kDateTime:
        if (d < 1 || d > int32_t(formats.size()))
            return false;
        column->dateTimeFormat = int16_t(d);
        return true;
    case FormatKind::kText:
    case FormatKind::kNumber:
        if (d <= kFormatsLead) {
            column->displayFormat.clear();
            return true;
        }
        if (d - kFormatsLead > int32_t(formats.size()))
            return false;
        column->displayFormat = formats[size_t(d - kFormatsLead - 1)];
        return true;
    case FormatKind::kBoolean:
        if (d < 1 || d > int32_t(formats.size()))
            return false;
        column->displayFormat = formats[size_t(d - 1)];
        return true;
    case FormatKind::kNone:
        break;
    }
    return false;
}

// The Delete key (forward delete, 127) and the Clear key (27 on its own
// key, 0x47), which take the current column away; Backspace does not.
bool IsDeleteKey(int32_t message)
{
    constexpr uint8_t kForwardDeleteCharacter = 127;
    constexpr uint8_t kClearCharacter = 27;
    constexpr uint8_t kClearKeyCode = 0x47;
    const auto character = uint8_t(message & 0xFF);
    const auto code = uint8_t((message >> 8) & 0xFF);
    return character == kForwardDeleteCharacter || (character == kClearCharacter && code == kClearKeyCode);
}

// --- the import dialog ---

// The frame the import and export dialogs share.
class IE_Dialog : public ADialKQ {
public:
    using ADialKQ::ADialKQ;
};

class IE_ImportDialog;
IE_ImportDialog* sShownImport = nullptr;

void ImportStripRoutine(DialogAreaRecord* area, const unsigned char*, const PlugInAreaParams*, AreaEventRecord* event);

class IE_ImportDialog final : public IE_Dialog {
public:
    IE_ImportDialog(IE_Settings& settings, IE& engine)
        : IE_Dialog(kImportDialogFormName), fSettings(settings), fEngine(engine)
    {
    }
    ~IE_ImportDialog() override
    {
        hier::HListDispose(&fFields);
        hier::HListDispose(&fForms);
        if (sShownImport == this)
            sShownImport = nullptr;
    }

    void Draw(DialogAreaRecord* area);
    void Press(DialogAreaRecord* area, int16_t h, int16_t v);
    // A key typed while the strip has the keys (its event message): into
    // the width box being typed in, if any; else Delete or Clear takes the
    // current column away. The answer kKeyNotTaken leaves it to the dialog.
    int32_t Key(int32_t message);
    // The strip loses the keys: a width being typed is taken.
    void KeysGone() { TakeTypedWidth(); }

protected:
    // The items and the preview drawn; false when there is no drawing.
    bool DrawStrip(DialogAreaRecord* area);
    void BeforeOpen() override
    {
        sShownImport = this;
        (void)BindDialogPlugInArea(Record(), "ImportView", &ImportStripRoutine, 0);   // a form without it shows no strip
        // The document's short name: its folder does not fit.
        SetDialogText(Record(), "v_FileName", FileNameOf(fSettings.documentPath));
        SetDialogText(Record(), "v_Format", FormatNameOf(fSettings.format));
        ShowFieldList();
        ShowRecordCount();
        fOptions.Fill(Record());
        fOptions.Show(Record(), fSettings);
        fXml.Fill(Record());
        fXml.Show(Record(), fSettings);
        SetDialogNumber(Record(), "ck_Create", fSettings.createTable != 0 ? 1 : 0);
        ShowImportMode();
        FillDialogArrayFromStringList(Record(), "a_Convert", kConversionsList);
        SetDialogArraySelection(Record(), "a_Convert", int16_t(fSettings.conversionChoice));
        FillDialogArray(Record(), "a_FormBool", FormatsOfList(kBooleanFormatsList));
        FillFormRows(&fForms, fSettings.table);
        SelectKind(&fForms, fSettings.formPosition);
        SetDialogListVariable(Record(), "l_Form", fForms);
    }
    void AfterOpen() override
    {
        // The objects shown or hidden once the form is open. Only a user
        // who may change the design makes a table, while the structure
        // has room for one.
        const VStructure* structure = OpenStructure();
        (void)ShowDialogObjects(Record(), "ck_Create", false,   // hidden already: nothing to do
            CanAccessDesign() && structure != nullptr && structure->CountTables() < kMaxTables);
        ShowNewTable();
        fOptions.Show(Record(), fSettings);
        ShowValidation();
        ShowColumnsMode();
        BuildPageTabs();
        ShowFormat();
        ShowBooleanFormat();
        UpdateOkButton();
    }
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override;

private:
    void BuildPageTabs() { BuildOptionTabs(Record(), fSettings, "import"); }
    // The format's name; Text and Fixed, which read the document again as
    // delimited or fixed-width text, only for a document read as one.
    void ShowFormat()
    {
        SetDialogText(Record(), "v_Format", FormatNameOf(fSettings.format));
        for (const char* name : {"f_Text", "f_Fixed"})
            (void)ShowDialogObjects(Record(), name, false,   // shown already: nothing to do
                fSettings.format == kFormatText || fSettings.format == kFormatFixedText);
    }
    void ShowPage(int32_t tab) { ShowOptionPage(Record(), fSettings, tab, "import"); }
    // An XML document read validated (ck_Validation), against the DTD it
    // names or against another one (ck_ReferAlternalDTD, its path in
    // v_ReferAlternalDTD, chosen by b_BrowseAlternalDTD, shown only while
    // it is asked for).
    void ShowValidation()
    {
        const bool validate = fSettings.validate != 0;
        const bool other = validate && fSettings.referAlternateDTD != 0;
        SetDialogNumber(Record(), "ck_Validation", validate ? 1 : 0);
        SetDialogNumber(Record(), "ck_ReferAlternalDTD", other ? 1 : 0);
        (void)EnableDialogObject(Record(), "ck_ReferAlternalDTD", validate);   // the state stays when unchanged
        (void)EnableDialogObject(Record(), "b_BrowseAlternalDTD", other);      // the state stays when unchanged
        SetDialogText(Record(), "v_ReferAlternalDTD", other ? fSettings.alternateDTDPath : std::string());
    }
    // The validation's objects: the document read again as they say. False
    // for another object.
    bool TakeValidation(const std::string& object)
    {
        if (object == "ck_Validation") {
            fSettings.validate = GetDialogNumber(Record(), "ck_Validation") != 0 ? 1 : 0;
        } else if (object == "ck_ReferAlternalDTD") {
            fSettings.referAlternateDTD = GetDialogNumber(Record(), "ck_ReferAlternalDTD") != 0 ? 1 : 0;
        } else if (object == "b_BrowseAlternalDTD") {
            VFileDialogFilter filter;
            filter.SetPrompt("Choose the document type file");
            VFile* chosen = RunOpenFileDialog(&filter, nullptr);
            if (chosen == nullptr)
                return true;   // nothing chosen: the path stays
            fSettings.alternateDTDPath = NativePathOf(*chosen);
            delete chosen;
        } else {
            return false;
        }
        ShowValidation();
        ReportOutputLine(std::string("import xml options: ")
            + (fSettings.validate == 0              ? "not validated"
                   : fSettings.referAlternateDTD != 0 ? "validated against " + fSettings.alternateDTDPath
                                                      : "validated against its own document type"));
        if (fSettings.format == kFormatXML)
            Reanalyse();
        return true;
    }
    // What becomes of the records: added (rb_Create), the table's
    // selection replaced by them (rb_Replace), or only read (rb_Update).
    void ShowImportMode()
    {
        SetDialogNumber(Record(), "rb_Create", fSettings.importMode == kImportCreate ? 1 : 0);
        SetDialogNumber(Record(), "rb_Replace", fSettings.importMode == kImportReplace ? 1 : 0);
        SetDialogNumber(Record(), "rb_Update", fSettings.importMode == kImportUpdate ? 1 : 0);
    }
    // The columns go to fields chosen one by one (t_Mode 1, the fields in
    // l_Fields) or to what a form's objects show (t_Mode 2, the forms in
    // l_Form), the records then saved through that form. A table to make
    // takes its columns by field.
    bool ByForm() const { return fSettings.useForm != 0 && fSettings.createTable == 0; }
    void ShowColumnsMode()
    {
        SetDialogNumber(Record(), "t_Mode", ByForm() ? 2 : 1);
        (void)EnableDialogObject(Record(), "t_Mode", fSettings.createTable == 0);   // the state stays when unchanged
        (void)ShowDialogObjects(Record(), "l_Fields", true, !ByForm());   // shown already: nothing to do
        (void)ShowDialogObjects(Record(), "l_Form", true, ByForm());      // hidden already: nothing to do
    }
    // The columns take the targets of the chosen form's objects, in the
    // form's order; columns beyond its objects take none.
    void TargetsFromForm()
    {
        const std::vector<IE_Field> targets = ImportTargetsOfForm(fSettings.table, fSettings.formPosition);
        const IE_Field none;
        for (size_t i = 0; i < fSettings.importColumns.size(); ++i) {
            const IE_Field& target = i < targets.size() ? targets[i] : none;
            IE_Field& column = fSettings.importColumns[i];
            column.table = target.table;
            column.field = target.field;
            column.variable = target.variable;
        }
        fSettings.columnsStored = true;
        fCurrent = 0;
    }
    // Between the two: the columns' fields are kept aside while a form
    // gives them, and given back when the fields are chosen again.
    void ColumnsModeChosen(bool byForm)
    {
        if (byForm == ByForm() || fSettings.createTable != 0) {
            ShowColumnsMode();
            return;
        }
        if (byForm) {
            fFieldSnapshot = fSettings.importColumns;
            fSettings.useForm = 1;
            TargetsFromForm();
        } else {
            fSettings.useForm = 0;
            for (size_t i = 0; i < fSettings.importColumns.size() && i < fFieldSnapshot.size(); ++i) {
                IE_Field& column = fSettings.importColumns[i];
                column.table = fFieldSnapshot[i].table;
                column.field = fFieldSnapshot[i].field;
                column.variable = fFieldSnapshot[i].variable;
            }
            fCurrent = 0;
        }
        ShowColumnsMode();
        fReportAfterDrawing = true;
    }
    // The name of the table to make (v_TableName), shown only while one is
    // to be made (ck_Create).
    void ShowNewTable()
    {
        SetDialogText(Record(), "v_TableName", fSettings.createTable != 0 ? fSettings.newTableName : std::string());
        (void)ShowDialogObjects(Record(), "v_TableName", false, fSettings.createTable != 0);   // hidden already: nothing to do
        (void)EnableDialogObject(Record(), "v_TableName", fSettings.createTable != 0);   // the state stays when unchanged
    }
    void ReadNewTableName()
    {
        if (fSettings.createTable != 0 && FindDialogObject(Record(), "v_TableName") != nullptr)
            fSettings.newTableName = GetDialogText(Record(), "v_TableName");
    }
    // Whether the table to make can take its name: not empty, without
    // control characters or brackets, and no other table's (alerts say
    // why not).
    bool ValidateNewTableName();
        bool Fixed() const { return fSettings.format == kFormatFixedText; }
    // The items' width boxes: in fixed-width text with the advanced pages.
    bool Boxed() const { return Fixed() && fSettings.advanced != 0; }
    int32_t MWidth();
    int32_t ItemWidth(size_t column) { return Fixed() ? fSettings.importColumns[column].width * MWidth() + kStripItemPadding : kDelimitedItemWidth; }
    std::string ItemLabel(size_t column) const;
    void ShowRecordCount()
    {
        SetDialogText(Record(), "v_Records", std::to_string(fEngine.Document().rows.size()) + " records");
    }
    void UpdateOkButton()
    {
        // Into a table to make, every column goes (into a field of its own);
        // through a form, the form's methods may fill the record.
        bool targeted = ByForm() && !fSettings.importColumns.empty();
        for (const IE_Field& column : fSettings.importColumns)
            targeted = targeted || column.HasTarget() || fSettings.createTable != 0;
        // False only when the button's state stays as it was.
        (void)EnableDialogObject(Record(), "b_OK",   // the state stays when unchanged
            TableDefOf(fSettings.table) != nullptr && !fEngine.Document().rows.empty() && targeted);
        (void)EnableDialogObject(Record(), "b_Split", Fixed());   // the state stays when unchanged
    }
    // The field of the list's row goes to the current item (or the first);
    // an item that held it loses it; the current item moves to the next.
    void AssignListField(int16_t field);
    // The current item's column given the field (0: not imported); an
    // item that held the field loses it.
    void AssignField(int16_t field);
    // The current item's menu at the item whose left edge is left: the
    // type of a table to make's column, else the field the column goes to.
    void OpenItemMenu(DialogAreaRecord* area, size_t column, int32_t left);
    // The current item taken away: in fixed-width text its column goes,
    // its width to the next column (to the one before for the last), while
    // more than one remains; in delimited text the document's columns
    // stay and the fields of the items after it move one column to the
    // left, the last column keeping none.
    void DeleteCurrentItem();
    void Split();
    // The column cut at the character boundary nearest to x pixels from its
    // item's left edge (its text starts 4 pixels in): the column keeps the
    // characters before it, a new one after it (not imported) takes the
    // rest and becomes current. False when the boundary is the column's own
    // edge (nothing is cut).
    bool SplitAt(size_t column, int32_t x);
    // The columns cut again by their widths; the items and the preview follow.
    void Recut()
    {
        (void)fEngine.RecutFixedWidth();   // reported when the lines no longer cut
        fCurrent = std::min(fCurrent, fSettings.importColumns.empty() ? size_t(0) : fSettings.importColumns.size() - 1);
        if (fSettings.createTable != 0)
            ShowFieldList();
        ShowRecordCount();
        UpdateOkButton();
        ReportColumns();
    }
    // Between delimited and fixed-width text: the document is read again
    // with the other engine, its columns starting over.
    void FormatChanged(uint8_t format)
    {
        if (format == fSettings.format || fSettings.format > kFormatFixedText)
            return;
        fSettings.format = format;
        fSettings.fieldDelimiter[0] = format == kFormatText ? uint8_t('\t') : uint8_t(0);
        fSettings.importColumns.clear();
        fSettings.columnsStored = false;
        fCurrent = 0;
        (void)fEngine.AnalyseDocument();   // reported when the document does not read so
        if (ByForm())
            TargetsFromForm();
        BuildPageTabs();
        SetDialogText(Record(), "v_Format", FormatNameOf(format));
        ShowRecordCount();
        UpdateOkButton();
        fOptions.Show(Record(), fSettings);
        fReportAfterDrawing = true;
    }
    // The document read again with the settings' delimiters and titles.
    void Reanalyse()
    {
        fSettings.importColumns.clear();
        fSettings.columnsStored = false;
        fCurrent = 0;
        (void)fEngine.AnalyseDocument();   // reported when the document does not read so
        if (ByForm())
            TargetsFromForm();
        ShowRecordCount();
        UpdateOkButton();
        fReportAfterDrawing = true;
    }
    // Another document, chosen in an open dialog, read in place of the
    // dialog's: its format recognised, its columns made and given their
    // fields again. One that does not read leaves the dialog's document.
    void BrowseDocument()
    {
        VFileDialogFilter filter;
        filter.SetPrompt(kImportDocumentTitle);
        VFile* chosen = RunOpenFileDialog(&filter, nullptr);
        if (chosen == nullptr)
            return;   // nothing chosen: the document stays
        const std::string path = NativePathOf(*chosen);
        delete chosen;
        const IE_Settings before = fSettings;
        fSettings.documentPath = path;
        fSettings.importColumns.clear();
        fSettings.columnsStored = false;
        fCurrent = 0;
        if (!ReadImportDocument(fSettings, fEngine, /*recognise=*/true)) {
            // Said by the reading; the document before is read again.
            fSettings = before;
            (void)ReadImportDocument(fSettings, fEngine, /*recognise=*/false);   // it read before
        } else {
            ReportOutputLine("import document chosen: " + fSettings.documentPath);
        }
        if (ByForm())
            TargetsFromForm();
        SetDialogText(Record(), "v_FileName", FileNameOf(fSettings.documentPath));
        BuildPageTabs();
        ShowFormat();
        ShowRecordCount();
        fReportAfterDrawing = true;
    }
    // A settings file the user chooses gives the format, the columns (and
    // in fixed-width text their widths) and their fields; the document
    // and the table stay the dialog's.
    void LoadSettingsFile()
    {
        IE_Settings read(fSettings.fromCommand);
        const std::string path = LoadSettingsFileInto(/*forImport=*/true, &read);
        if (path.empty())
            return;
        if (read.format == kFormatText || read.format == kFormatFixedText)
            FormatChanged(read.format);
        TakeTextOptions(read, &fSettings);
        const bool sameTable = read.table == fSettings.table;
        if (!Fixed())
            Reanalyse();   // by the delimiters and titles of the file
        if (Fixed() && !read.importColumns.empty()) {
            fSettings.importColumns.clear();
            for (IE_Field column : read.importColumns) {
                if (!sameTable) {
                    column.table = 0;
                    column.field = 0;
                }
                fSettings.importColumns.push_back(std::move(column));
            }
        } else {
            for (size_t i = 0; i < fSettings.importColumns.size() && i < read.importColumns.size(); ++i) {
                IE_Field& column = fSettings.importColumns[i];
                column.table = sameTable ? read.importColumns[i].table : int16_t(0);
                column.field = sameTable ? read.importColumns[i].field : int16_t(0);
                column.variable = read.importColumns[i].variable;
                column.displayFormat = read.importColumns[i].displayFormat;
            }
        }
        fSettings.columnsStored = true;
        fCurrent = 0;
        Recut();
        fOptions.Show(Record(), fSettings);
        SetDialogNumber(Record(), "ck_Create", fSettings.createTable != 0 ? 1 : 0);
        ShowNewTable();
        ShowImportMode();
        SelectKind(&fForms, fSettings.formPosition);
        SetDialogListVariable(Record(), "l_Form", fForms);
        ShowColumnsMode();
        BuildPageTabs();
        ReportOutputLine("import settings loaded from " + path + ": " + FormatNameOf(fSettings.format));
        fReportAfterDrawing = true;
    }
    void DragBoundary(DialogAreaRecord* area, size_t column, int16_t startH);
    // Each item's place and width, for whoever follows the dialog.
    void ReportColumns();
    // The table's fields, or, for a table to make, the fields its columns
    // make with their types.
    void ShowFieldList()
    {
        BuildFieldHList(&fFields, fSettings.table);
        if (fSettings.createTable != 0) {
            FillNewTableRows(&fFields, fSettings);
            std::string said = "import new table fields:";
            for (size_t c = 0; c < fSettings.importColumns.size(); ++c)
                said += std::string(c == 0 ? " " : "; ") + NewTableFieldName(fSettings.importColumns[c].name, int16_t(c + 1))
                    + " (" + NewFieldTypeName(fSettings.importColumns[c].type) + ")";
            if (said != fFieldsSaid)
                ReportOutputLine(said);
            fFieldsSaid = said;
        }
        SetDialogListVariable(Record(), "l_Fields", fFields);
    }
    // The items' height: the title, and in fixed-width text with the
    // advanced pages the width box.
    int32_t ItemHeight() const { return kStripHeight + (Boxed() ? kWidthBoxRow : 0); }
    Rect WidthBox(size_t column, int32_t left) const
    {
        return WidthBoxAt(left, fBounds.top, fSettings.importColumns[column].width);
    }
    // The width typed into a column's box: 0 takes the column away (its
    // width to the next, or to the one before the last); another width
    // moves the boundary with the next column, or splits the last one, the
    // new column taking the rest; a width as wide as the two (or as the
    // last) beeps and changes nothing.
    void TakeTypedWidth();
    // Whether the column reads Booleans: guessed so from the document, or
    // given a Boolean field.
    bool BooleanColumn(const IE_Field& column) const
    {
        if (column.type == kColumnBoolean)
            return true;
        const VTableDef* definition = TableDefOf(fSettings.table);
        return column.HasFieldTarget() && column.table == fSettings.table && definition != nullptr
            && definition->IsValidField(column.field) && definition->FieldType(column.field) == kColumnBoolean;
    }
    // The Boolean formats' pop-up (a_FormBool): enabled while the current
    // column reads Booleans, and showing its format (none chosen when it
    // has none of the list's).
    void ShowBooleanFormat()
    {
        const bool boolean = fCurrent < fSettings.importColumns.size() && BooleanColumn(fSettings.importColumns[fCurrent]);
        int16_t shown = 0;
        if (boolean) {
            const std::vector<std::string> formats = FormatsOfList(kBooleanFormatsList);
            for (size_t f = 0; f < formats.size() && shown == 0; ++f)
                if (formats[f] == fSettings.importColumns[fCurrent].displayFormat)
                    shown = int16_t(f + 1);
        }
        SetDialogArraySelection(Record(), "a_FormBool", shown);
        (void)EnableDialogObject(Record(), "a_FormBool", boolean);   // the state stays when unchanged
    }
    // The format chosen in a_FormBool becomes the current column's, when
    // it reads Booleans: its word for true is the format's first.
    void SetBooleanFormat()
    {
        const int16_t chosen = DialogArraySelection(Record(), "a_FormBool");
        const std::vector<std::string> formats = FormatsOfList(kBooleanFormatsList);
        if (fCurrent >= fSettings.importColumns.size() || chosen < 1 || size_t(chosen) > formats.size())
            return;
        IE_Field& column = fSettings.importColumns[fCurrent];
        if (!BooleanColumn(column))
            return;
        column.displayFormat = formats[size_t(chosen) - 1];
        fSettings.columnsStored = true;
        ReportOutputLine("import format a_FormBool: column " + std::to_string(fCurrent + 1) + " "
            + (column.HasFieldTarget() ? FieldReferenceText(column.table, column.field) : column.variable) + " "
            + column.displayFormat);
    }
    // The conversion the settings keep, by its name, for whoever follows
    // the dialog.
    void ReportConversion() { ReportOutputLine("import conversion: " + ConversionName(fSettings.conversionChoice)); }
    // The column's types, as the fields of a table to make take them.
    void ReportColumnTypes()
    {
        std::string line = "import column types:";
        for (const IE_Field& column : fSettings.importColumns)
            line += " " + std::to_string(column.type);
        ReportOutputLine(line);
    }

    IE_Settings& fSettings;
    IE& fEngine;
    hier::HListRecord fFields;
    hier::HListRecord fForms;
    // The columns as their fields were chosen, kept while a form gives them.
    std::vector<IE_Field> fFieldSnapshot;
    DelimiterOptions fOptions;
    // The encoding and the replacement of special characters an XML
    // document's settings keep (a_Encode, ck_ReplaceSP on its page).
    XmlOptions fXml{"import"};
    size_t fCurrent = 0;
    Rect fBounds{};
    int32_t fMWidth = 0;
    bool fReportAfterDrawing = true;
    WidthBoxTyping fBox;
    // The fields of the table to make, as last said.
    std::string fFieldsSaid;
};

void ImportStripRoutine(DialogAreaRecord* area, const unsigned char*, const PlugInAreaParams*, AreaEventRecord* event)
{
    if (area == nullptr || event == nullptr || sShownImport == nullptr)
        return;
    if (event->what == kAreaDraw)
        sShownImport->Draw(area);
    else if (event->what == kAreaPress)
        sShownImport->Press(area, event->whereH, event->whereV);
    else if (event->what == kAreaKeyDown || event->what == kAreaAutoKey)
        event->message = sShownImport->Key(event->message);
    else if (event->what == kAreaDeselect)
        sShownImport->KeysGone();
}

int32_t IE_ImportDialog::MWidth()
{
    if (fMWidth <= 0)
        fMWidth = StripMWidth();
    return fMWidth;
}

std::string IE_ImportDialog::ItemLabel(size_t column) const
{
    const IE_Field& c = fSettings.importColumns[column];
    // Into a table to make, each column makes a field of its own.
    if (fSettings.createTable != 0)
        return NewTableFieldName(c.name, int16_t(column + 1));
    if (c.HasFieldTarget())
        return FieldReferenceText(c.table, c.field);
    if (!c.variable.empty())
        return c.variable;
    return StringListText(kImportTextsList, kUnassignedItem, "not imported");
}

void IE_ImportDialog::Draw(DialogAreaRecord* area)
{
    fBounds = area->bounds;
    if (!DrawStrip(area))
        return;
    if (fReportAfterDrawing) {
        fReportAfterDrawing = false;
        ReportColumns();
    }
}

bool IE_ImportDialog::DrawStrip(DialogAreaRecord* area)
{
    const StripDrawing drawing(area);
    NativeDCRef dc = drawing.DC();
    if (dc == nullptr)
        return false;
    const Rect& b = area->bounds;
    const ImportedDocument& document = fEngine.Document();
    int32_t left = b.left;
    const int32_t height = ItemHeight();
    for (size_t c = 0; c < fSettings.importColumns.size(); ++c) {
        const int32_t width = ItemWidth(c);
        if (c == fCurrent)
            FillBox(dc, left, b.top, left + width, b.top + height, kSelected);
        FrameBox(dc, left, b.top, left + width, b.top + height);
        const std::string label = ItemLabel(c);
        (void)NativeDCIntersectClipRect(dc, b.left, b.top, b.right, b.bottom);   // unclipped, it draws a little wider
        // The label stops short of the menu button (none through a form).
        const bool button = !ByForm() && HasMenuButton(width);
        const int32_t labelLeft = DrawTypeMark(dc, left, b.top, width, fSettings.importColumns[c].type);
        const int32_t labelRoom = width - 3 - (labelLeft - left) - (button ? kMenuButtonSize + kMenuButtonInset : 0);
        DrawTextAt(dc, labelLeft, b.top + 3, label.substr(0, size_t(std::max<int32_t>(0, labelRoom / MWidth()))));
        if (button)
            DrawMenuButton(dc, left, b.top, width);
        if (Boxed() && width > 0)
            fBox.Draw(dc, WidthBox(c, left), c, fSettings.importColumns[c].width);
        // The preview: each record's value of the column, under its item.
        for (size_t row = 0; row < document.rows.size() && row < size_t(kPreviewLines); ++row) {
            const int32_t top = b.top + height + 4 + int32_t(row) * kPreviewLine;
            if (c < document.rows[row].size())
                DrawTextAt(dc, left + 4,  top,
                    document.rows[row][c].substr(0, size_t(std::max<int32_t>(0, (width - kStripItemPadding) / MWidth()))));
        }
        FillBox(dc, left + width - 1, b.top + height, left + width, b.bottom, kGrey);
        left += width;
    }
    return true;
}

int32_t IE_ImportDialog::Key(int32_t message)
{
    const auto character = uint8_t(message & 0xFF);
    if (!fBox.Typing(fSettings.importColumns.size())) {
        if (!IsDeleteKey(message) || fSettings.importColumns.empty())
            return kKeyNotTaken;
        DeleteCurrentItem();
        UpdateOkButton();
        RedrawDialog(Record());
        return kKeyTaken;
    }
    const size_t typedIn = fBox.Column();
    const WidthBoxTyping::Typed typed = fBox.Key(character);
    if (typed == WidthBoxTyping::Typed::kTake || typed == WidthBoxTyping::Typed::kTakeAndNext)
        TakeTypedWidth();
    if (typed == WidthBoxTyping::Typed::kTakeAndNext && Boxed() && !fSettings.importColumns.empty())
        fBox.Start((typedIn + 1) % fSettings.importColumns.size());
    RedrawDialog(Record());
    return kKeyTaken;
}

void IE_ImportDialog::TakeTypedWidth()
{
    std::vector<IE_Field>& columns = fSettings.importColumns;
    if (!fBox.Typing(columns.size()))
        return;
    size_t c = 0;
    int16_t n = 0;
    if (!fBox.Take(&c, &n) || !Fixed()) {
        RedrawDialog(Record());
        return;
    }
    const int16_t w = columns[c].width;
    const bool last = c + 1 == columns.size();
    const int16_t r = last ? int16_t(0) : columns[c + 1].width;
    if (n == 0 && columns.size() > 1) {
        // The column goes; its neighbour takes its characters.
        IE_Field& neighbour = last ? columns[c - 1] : columns[c + 1];
        neighbour.width = int16_t(neighbour.width + w);
        columns[c].width = 0;
    } else if (n == 0) {
        // The only column stays as it is; the box shows its width again.
    } else if (n >= w + r) {
        TbSysBeep(5);   // the box shows the width again
    } else if (!last) {
        columns[c].width = n;
        columns[c + 1].width = int16_t(w + r - n);
    } else {
        columns[c].width = n;
        IE_Field added;
        added.type = kColumnAlpha;
        added.width = int16_t(w - n);
        columns.push_back(added);
    }
    fCurrent = std::min(fCurrent, columns.size() - 1);
    Recut();
    RedrawDialog(Record());
}

void IE_ImportDialog::Press(DialogAreaRecord* area, int16_t h, int16_t v)
{
    fBounds = area->bounds;
    const Rect& b = area->bounds;
    int32_t left = b.left;
    TakeTypedWidth();
    for (size_t c = 0; c < fSettings.importColumns.size(); ++c) {
        const int32_t right = left + ItemWidth(c);
        if (Boxed() && right > left && Inside(WidthBox(c, left), h, v)) {
            fBox.Start(c);
            RedrawDialog(Record());
            return;
        }
        if (Fixed() && v < b.top + kStripHeight && c + 1 < fSettings.importColumns.size()
            && std::abs(h - right) <= kBoundarySlop) {
            DragBoundary(area, c, h);
            return;
        }
        if (h >= left && h < right) {
            fCurrent = c;
            ShowBooleanFormat();
            // In fixed-width text a click on the preview under an item
            // cuts its column where it falls, between two characters.
            if (Fixed() && v >= b.top + ItemHeight() && SplitAt(c, h - left)) {
                RedrawDialog(Record());
                return;
            }
            RedrawDialog(Record());
            // The item's menu: at once from its button, else when the
            // press is held; through a form the form gives the fields.
            if (v < b.top + kStripHeight && (OnMenuButton(right - left, h - left, v - b.top) || HeldDown()))
                OpenItemMenu(area, c, left);
            return;
        }
        left = right;
    }
}

void IE_ImportDialog::OpenItemMenu(DialogAreaRecord* area, size_t column, int32_t left)
{
    if (ByForm())
        return;
    const Rect content = area->window != nullptr ? TbGetWindowContentRect(area->window) : Rect{};
    const auto top = int16_t(content.top + area->bounds.top);
    const auto screenLeft = int16_t(content.left + left);
    IE_Field& c = fSettings.importColumns[column];
    if (fSettings.createTable != 0) {
        // Into a table to make, the type of its column's field.
        const int16_t type = PopUpTypeMenu(c.type, top, screenLeft);
        if (type >= 0) {
            c.type = type;
            ShowFieldList();
            ReportColumnTypes();
        }
    } else {
        const int16_t field
            = ChooseFieldFromMenu(fSettings.table, c.HasFieldTarget() ? c.field : int16_t(0), top, screenLeft, true);
        if (field >= 0) {
            AssignField(field);
            ReportColumns();
        }
    }
    UpdateOkButton();
    RedrawDialog(Record());
}

void IE_ImportDialog::DeleteCurrentItem()
{
    std::vector<IE_Field>& columns = fSettings.importColumns;
    const size_t c = std::min(fCurrent, columns.size() - 1);
    if (Fixed()) {
        if (columns.size() < 2)
            return;   // the last column stays
        IE_Field& neighbour = c + 1 < columns.size() ? columns[c + 1] : columns[c - 1];
        neighbour.width = int16_t(neighbour.width + columns[c].width);
        columns.erase(columns.begin() + std::ptrdiff_t(c));
        fCurrent = 0;
        Recut();
        return;
    }
    // Each following column takes the target of the item after it.
    for (size_t k = c; k < columns.size(); ++k) {
        const IE_Field none;
        const IE_Field& from = k + 1 < columns.size() ? columns[k + 1] : none;
        columns[k].table = from.table;
        columns[k].field = from.field;
        columns[k].variable = from.variable;
    }
    fSettings.columnsStored = true;
    ReportColumns();
}

void IE_ImportDialog::DragBoundary(DialogAreaRecord* area, size_t column, int16_t startH)
{
    IE_Field& dragged = fSettings.importColumns[column];
    IE_Field& next = fSettings.importColumns[column + 1];
    const int32_t m = MWidth();
    const int32_t startDragged = ItemWidth(column);
    const int32_t startNext = ItemWidth(column + 1);
    const int16_t total = int16_t(dragged.width + next.width);
    TrackBoundary(area, startH, [&](int32_t moved) {
        const int32_t draggedPixels = startDragged + moved;
        // Narrower than one character and its padding: the item goes; the
        // next one likewise, the dragged one taking its whole width.
        int16_t width = draggedPixels <= m + kStripItemPadding
            ? int16_t(0)
            : int16_t(std::max<int32_t>(0, (draggedPixels - kStripItemPadding) / m));
        if (startNext - moved <= m + kStripItemPadding)
            width = total;
        width = std::min(width, total);
        if (width != dragged.width) {
            dragged.width = width;
            next.width = int16_t(total - width);
            RedrawDialog(Record());
        }
    });
    // The drag ended: columns left without a width go.
    if (fCurrent < fSettings.importColumns.size() && fSettings.importColumns[fCurrent].width == 0)
        fCurrent = 0;
    Recut();
    RedrawDialog(Record());
}

void IE_ImportDialog::AssignListField(int16_t field)
{
    if (fSettings.importColumns.empty() || TableDefOf(fSettings.table) == nullptr
        || !TableDefOf(fSettings.table)->IsValidField(field))
        return;
    AssignField(field);
    if (fCurrent + 1 < fSettings.importColumns.size())
        ++fCurrent;
}

void IE_ImportDialog::AssignField(int16_t field)
{
    if (fSettings.importColumns.empty())
        return;
    IE_Field& current = fSettings.importColumns[std::min(fCurrent, fSettings.importColumns.size() - 1)];
    if (field == 0) {
        current.table = 0;
        current.field = 0;
        current.variable.clear();
        fSettings.columnsStored = true;
        return;
    }
    for (IE_Field& column : fSettings.importColumns)
        if (column.table == fSettings.table && column.field == field) {
            column.table = 0;
            column.field = 0;
        }
    current.table = fSettings.table;
    current.field = field;
    current.variable.clear();
    fSettings.columnsStored = true;
}

void IE_ImportDialog::Split()
{
    if (!Fixed() || fSettings.importColumns.empty())
        return;
    const size_t at = std::min(fCurrent, fSettings.importColumns.size() - 1);
    SplitWidths widths;
    if (!SplitColumnWidth(fSettings.importColumns[at].width, &widths))
        return;   // too narrow: nothing is split
    fSettings.importColumns[at].width = widths.kept;
    IE_Field added;
    added.type = kColumnAlpha;
    added.width = widths.added;
    fSettings.importColumns.insert(fSettings.importColumns.begin() + std::ptrdiff_t(at + 1), added);
    fCurrent = at + 1;
    Recut();
}

bool IE_ImportDialog::SplitAt(size_t column, int32_t x)
{
    constexpr int32_t kTextInset = 4;
    const int32_t m = MWidth();
    const int16_t width = fSettings.importColumns[column].width;
    const int32_t boundary = (x - kTextInset + m / 2) / m;
    if (boundary < 1 || boundary >= width)
        return false;
    fSettings.importColumns[column].width = int16_t(boundary);
    IE_Field added;
    added.type = kColumnAlpha;
    added.width = int16_t(width - boundary);
    fSettings.importColumns.insert(fSettings.importColumns.begin() + std::ptrdiff_t(column + 1), added);
    fCurrent = column + 1;
    Recut();
    return true;
}

void IE_ImportDialog::ReportColumns()
{
    if (Record() == nullptr || fBounds.right <= fBounds.left)
        return;
    std::string line = "import columns at " + std::to_string(fBounds.left) + " " + std::to_string(fBounds.top) + ":";
    for (size_t c = 0; c < fSettings.importColumns.size(); ++c)
        line += " " + std::to_string(ItemWidth(c)) + "px/" + std::to_string(fSettings.importColumns[c].width);
    ReportOutputLine(line);
    // And what each column goes to, the form's when one gives them.
    std::string targets = ByForm() ? "import targets of form " + std::to_string(fSettings.formPosition) + ":"
                                   : std::string("import targets:");
    for (size_t c = 0; c < fSettings.importColumns.size(); ++c) {
        const IE_Field& column = fSettings.importColumns[c];
        targets += " " + (column.HasFieldTarget() ? FieldReferenceText(column.table, column.field)
                : !column.variable.empty()       ? column.variable
                                                 : std::string("-"));
    }
    ReportOutputLine(targets);
}

bool IE_ImportDialog::ValidateNewTableName()
{
    std::string trimmed = fSettings.newTableName;
    trimmed.erase(0, trimmed.find_first_not_of(' '));
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    trimmed = trimmed.substr(0, 31);
    bool valid = !trimmed.empty();
    for (const char c : trimmed)
        valid = valid && uint8_t(c) >= 32 && c != '[' && c != ']';
    if (!valid) {
        ShowAttentionAlert(StringListText(kNewTableAlerts, kNewTableNameInvalid, "That is not a valid table name."));
        return false;
    }
    const VStructure* structure = OpenStructure();
    for (int16_t t = 1; structure != nullptr && t <= structure->CountTables(); ++t)
        if (TableNameOf(t) == trimmed) {
            ShowAttentionAlert(StringListText(kNewTableAlerts, kNewTableNameTaken, "A table already has that name."));
            return false;
        }
    return true;
}

int32_t IE_ImportDialog::OnItemHit(const unsigned char* name, bool cancelled, bool* finished)
{
    ReadNewTableName();
    // A table to make under a name it cannot take keeps the dialog open.
    if (*finished && !cancelled && PascalText(name) != "b_Cancel" && fSettings.createTable != 0 && !ValidateNewTableName()) {
        *finished = false;
        return 1;
    }
    std::string object;
    int32_t result = 0;
    if (!OwnItemHit(name, cancelled, finished, &object, &result))
        return result;
    if (object != "ImportView")
        TakeTypedWidth();   // another object chosen: the width typed is taken
    if (object == "ck_Create") {
        // A table to make takes its columns by field.
        if (ByForm())
            ColumnsModeChosen(false);
        fSettings.createTable = GetDialogNumber(Record(), "ck_Create") != 0 ? 1 : 0;
        ShowNewTable();
        ShowColumnsMode();
        ShowFieldList();
    }
    if (object == "ck_Advanced") {
        // The width boxes come and go with the advanced pages: a width
        // being typed is taken first.
        TakeTypedWidth();
        fSettings.advanced = GetDialogNumber(Record(), "ck_Advanced") != 0 ? 1 : 0;
        BuildPageTabs();
        fReportAfterDrawing = true;
        RedrawDialog(Record());
    } else if (object == "t_Page") {
        ShowPage(GetDialogNumber(Record(), "t_Page"));
    }
    if (object == "rb_Create" || object == "rb_Replace" || object == "rb_Update") {
        if (GetDialogNumber(Record(), object) != 0)
            fSettings.importMode = object == "rb_Create" ? kImportCreate
                : object == "rb_Replace"                ? kImportReplace
                                                        : kImportUpdate;
        ShowImportMode();
    }
    // What was typed into the options counts before the object: the
    // document read again by them (or by the other format chosen), its
    // columns start over.
    const bool formatChosen = (object == "f_Text" && fSettings.format != kFormatText)
        || (object == "f_Fixed" && fSettings.format != kFormatFixedText);
    if (const DelimiterOptions::Hit hit = fOptions.Apply(Record(), object, fSettings);
        hit != DelimiterOptions::Hit::kNone) {
        // The column titles take the first line of data, which moves down
        // by one (and back up when they are turned off).
        if (object == "b_Titles")
            fSettings.firstLine = std::max<int32_t>(1, fSettings.firstLine + (fSettings.columnTitles != 0 ? 1 : -1));
        if (hit == DelimiterOptions::Hit::kDocument && !formatChosen)
            Reanalyse();
        fOptions.Show(Record(), fSettings);
    }
    if (object == "l_Fields") {
        // A table to make lists the fields its columns make: nothing to give.
        if (const int16_t field = SelectedKind(&fFields); field > 0 && !ByForm() && fSettings.createTable == 0) {
            AssignListField(field);
            SelectNextRow(&fFields);   // the next click gives the next field
        }
    } else if (object == "t_Mode") {
        ColumnsModeChosen(GetDialogNumber(Record(), "t_Mode") == 2);
    } else if (object == "l_Form") {
        if (const int16_t position = SelectedKind(&fForms); position > 0 && ByForm()) {
            fSettings.formPosition = position;
            TargetsFromForm();
            fReportAfterDrawing = true;
        }
    } else if (object == "b_Split") {
        Split();
    } else if (object == "b_DefaultFields") {
        // The columns and their fields start over from the document.
        Reanalyse();
    } else if (object == "b_Browse") {
        BrowseDocument();
    } else if (object == "f_Text" || object == "f_Fixed") {
        FormatChanged(object == "f_Text" ? kFormatText : kFormatFixedText);
    } else if (object == "b_Save") {
        (void)SaveSettingsFileOf(fSettings, /*forImport=*/true);   // reported when not written
    } else if (object == "b_Load") {
        LoadSettingsFile();
        fXml.Show(Record(), fSettings);
    } else if ((object == "a_Encode" || object == "ck_ReplaceSP") && fXml.Take(Record(), object, fSettings)) {
        // kept with the settings, shown again
    } else if (object == "a_FormBool") {
        SetBooleanFormat();
    } else if (object == "a_Convert") {
        // The conversion chosen is kept with the settings.
        if (const int16_t choice = DialogArraySelection(Record(), "a_Convert"); choice >= 1 && choice <= 255) {
            fSettings.conversionChoice = uint8_t(choice);
            ReportConversion();
        }
    } else {
        (void)TakeValidation(object);   // any other object is none of the validation's
    }
    if (object == "b_Load") {
        SetDialogArraySelection(Record(), "a_Convert", int16_t(fSettings.conversionChoice));
        ReportConversion();
    }
    if (fSettings.createTable != 0 && object != "ck_Create")
        ShowFieldList();   // the columns, or the table's name, may have changed
    ShowBooleanFormat();
    UpdateOkButton();
    RedrawDialog(Record());
    return 1;
}

// --- the export dialog ---

struct FormatButton {
    const char* name;
    uint8_t format;
};
constexpr FormatButton kFormatButtons[] = {{"f_Text", kFormatText}, {"f_Fixed", kFormatFixedText},
    {"f_DIF", kFormatDIF}, {"f_SYLK", kFormatSYLK}, {"f_DBF", kFormatDBF}, {"f_XML", kFormatXML}};

class IE_ExportDialog;
IE_ExportDialog* sShownExport = nullptr;

void ExportStripRoutine(DialogAreaRecord* area, const unsigned char*, const PlugInAreaParams*, AreaEventRecord* event);

// A column of an export in another format than fixed-width text, which
// no width sets: shown this wide until its edge is dragged, never
// narrower than the narrowest.
constexpr int32_t kExportItemWidth = 100;
constexpr int32_t kNarrowestItem = 25;


class IE_ExportDialog final : public IE_Dialog {
public:
    IE_ExportDialog(IE_Settings& settings, IE& engine)
        : IE_Dialog(kExportDialogFormName), fSettings(settings), fEngine(engine)
    {
    }
    ~IE_ExportDialog() override
    {
        hier::HListDispose(&fFields);
        hier::HListDispose(&fForms);
        if (sShownExport == this)
            sShownExport = nullptr;
    }

    void Draw(DialogAreaRecord* area);
    // A press on the strip: with Control a column's selection is toggled,
    // with Shift the selection runs from the anchor to the column; without
    // either the column alone is selected and current.
    void Press(DialogAreaRecord* area, int16_t h, int16_t v, uint16_t modifiers);
    // A press of the secondary button on an item: the display formats of
    // its field's type in a menu, the one chosen becoming the column's.
    void FormatMenu(DialogAreaRecord* area, int16_t h, int16_t v);
    // A key typed while the strip has the keys (its event message): into
    // the width box being typed in, if any; else Delete or Clear takes the
    // current column away. The answer kKeyNotTaken leaves it to the dialog.
    int32_t Key(int32_t message);
    // The strip loses the keys: a width being typed is taken.
    void KeysGone() { TakeTypedWidth(); }

protected:
    void BeforeOpen() override
    {
        sShownExport = this;
        (void)BindDialogPlugInArea(Record(), "ExportView", &ExportStripRoutine, 0,
            /*secondaryPresses=*/true);   // a form without it shows no strip
        // The document's short name; left as it is, the document stays.
        fShownName = FileNameOf(fSettings.documentPath);
        SetDialogText(Record(), "v_FileName", fShownName);
        SetDialogText(Record(), "v_Format", FormatNameOf(fSettings.format));
        // With no selection, every record of the table goes.
        const TableState* state = GetTableState(fSettings.table);
        if (state == nullptr || state->selectionSize == 0)
            fSettings.allRecords = 1;
        FillColumnRows();
        SetDialogListVariable(Record(), "l_Fields", fFields);
        FillFormRows(&fForms, fSettings.table);
        SelectKind(&fForms, fSettings.formPosition);
        SetDialogListVariable(Record(), "l_Form", fForms);
        ShowRecordCount();
        fOptions.Fill(Record());
        fXml.Fill(Record());
        FillFormatPopUps();
        FillDialogArrayFromStringList(Record(), "a_Convert", kConversionsList);
        ShowOptions();
    }
    void AfterOpen() override
    {
        // The objects shown or hidden once the form is open.
        ShowOptions();
        ShowColumnsMode();
        ShowSelectedFormats();
        BuildOptionTabs(Record(), fSettings, "export");
        UpdateOkButton();
        RefreshPreview();
    }
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override
    {
        if (cancelled)
            return 0;
        const std::string object = PascalText(name);
        if (object == "b_Cancel") {
            *finished = true;
            return 0;
        }
        if (object != "ExportView")
            TakeTypedWidth();   // another object chosen: the width typed is taken
        ReadOptions();
        if (*finished) {
            // OK takes the document typed; without one the dialog stays.
            const std::string path = GetDialogText(Record(), "v_FileName");
            if (path.empty()) {
                *finished = false;
                return 1;
            }
            if (path != fShownName)
                fSettings.documentPath = path;
            return 1;
        }
        for (const FormatButton& button : kFormatButtons)
            if (object == button.name && button.format != fSettings.format) {
                // Delimited text is cut by tabs, fixed-width text by
                // nothing.
                if (button.format == kFormatText) {
                    fSettings.fieldDelimiter[0] = uint8_t('\t');
                    fSettings.fieldDelimiter[1] = 0;
                } else if (button.format == kFormatFixedText) {
                    fSettings.fieldDelimiter[0] = 0;
                }
                fSettings.format = button.format;
                SetDialogText(Record(), "v_Format", FormatNameOf(button.format));
                BuildOptionTabs(Record(), fSettings, "export");
                fReportStrip = true;
            }
        if (object == "b_Save") {
            SaveSettingsFile();
        } else if (object == "b_Browse") {
            BrowseDocument();
        } else if (object == "b_Table") {
            ChooseTable();
        } else if (object == "b_Load") {
            LoadSettingsFile();
        } else if (EditColumns(object)) {
            // the columns changed, and were said
        } else if (object == "l_Fields" && Record()->doubleClick) {
            // A double click on a field adds it, as Add does.
            AddSelectedField(/*advance=*/false);
        } else if (object == "r_All" || object == "r_Select") {
            // Every record of the table, or its selection: counted again.
            if (GetDialogNumber(Record(), object) != 0)
                fSettings.allRecords = object == "r_All" ? 1 : 0;
            ShowRecordCount();
        } else if (object == "ck_Advanced") {
            fSettings.advanced = GetDialogNumber(Record(), "ck_Advanced") != 0 ? 1 : 0;
            BuildOptionTabs(Record(), fSettings, "export");
        } else if (object == "t_Page") {
            ShowOptionPage(Record(), fSettings, GetDialogNumber(Record(), "t_Page"), "export");
        } else if (object == "t_Mode") {
            ColumnsModeChosen(GetDialogNumber(Record(), "t_Mode") == 2);
        } else if (object == "l_Form") {
            if (const int16_t position = SelectedKind(&fForms); position > 0 && fSettings.useForm != 0) {
                fSettings.formPosition = position;
                ColumnsFromForm();
            }
        } else if (fXml.Take(Record(), object, fSettings)) {
            // an XML option, shown again
        } else if (SetFieldFormat(object)) {
            // the selected columns' format, shown in the preview
        } else if (object == "a_Convert") {
            // The conversion chosen is kept with the settings.
            if (const int16_t choice = DialogArraySelection(Record(), "a_Convert"); choice >= 1 && choice <= 255) {
                fSettings.conversionChoice = uint8_t(choice);
                ReportOutputLine("export conversion: " + ConversionName(fSettings.conversionChoice));
            }
        } else {
            (void)fOptions.Take(Record(), object, fSettings);   // any other object changes no option
        }
        ShowOptions();
        UpdateOkButton();
        RefreshPreview();
        RedrawDialog(Record());
        return 1;
    }

private:
    // Export takes a column and a record to write (a form without field or
    // variable objects gives no column).
    void UpdateOkButton()
    {
        (void)EnableDialogObject(Record(), "b_OK",   // the state stays when unchanged
            !fSettings.exportColumns.empty() && fEngine.RecordsToExport() != 0);
    }
    // The columns are the fields chosen (t_Mode 1) or what the objects of a
    // form chosen in l_Form show (t_Mode 2), each record then loaded
    // through that form; the columns chosen by field are kept aside
    // meanwhile and given back.
    void ShowColumnsMode()
    {
        SetDialogNumber(Record(), "t_Mode", fSettings.useForm != 0 ? 2 : 1);
        (void)ShowDialogObjects(Record(), "l_Fields", true, fSettings.useForm == 0);   // shown already: nothing to do
        (void)ShowDialogObjects(Record(), "l_Form", true, fSettings.useForm != 0);     // hidden already: nothing to do
    }
    void ColumnsModeChosen(bool byForm)
    {
        if (byForm != (fSettings.useForm != 0)) {
            if (byForm) {
                fFieldSnapshot = fSettings.exportColumns;
                fSettings.useForm = 1;
                ColumnsFromForm();
            } else {
                fSettings.useForm = 0;
                fSettings.exportColumns = fFieldSnapshot;
                if (fSettings.exportColumns.empty())
                    fEngine.DefaultExportColumns();
                ColumnsShown();
            }
        }
        ShowColumnsMode();
    }
    void ColumnsFromForm()
    {
        fCurrent = 0;
        fSettings.exportColumns = ExportColumnsOfForm(fSettings.table, fSettings.formPosition);
        ColumnsShown();
    }
    // The strip of the columns: in fixed-width text an item is as wide as
    // its column's characters ('m' widths and the padding), and dragging
    // its right edge sets them; in the other formats dragging only widens
    // or narrows the item shown.
    bool Fixed() const { return fSettings.format == kFormatFixedText; }
    int32_t ItemWidth(size_t column)
    {
        if (Fixed())
            return fSettings.exportColumns[column].width * MWidth() + kStripItemPadding;
        return column < fPixels.size() ? fPixels[column] : kExportItemWidth;
    }
    int32_t MWidth()
    {
        if (fMWidth <= 0)
            fMWidth = StripMWidth();
        return fMWidth;
    }
    void DragEdge(DialogAreaRecord* area, size_t column, int16_t startH);
    // The menu of the column whose item's left edge is left: the field
    // chosen becomes the column's.
    void OpenFieldMenu(DialogAreaRecord* area, size_t column, int32_t left);
    void ReportStrip();
    // The display format pop-ups of the selected columns' types: a_FormAlpha
    // for letters and texts, a_FormNum for numbers, a_FormDate, a_FormTime
    // and a_FormBool; each enabled while a selected column is of its types,
    // and showing their common format (none when they differ).
    void FillFormatPopUps();
    void ShowSelectedFormats();
    // The format chosen in the pop-up becomes that of every selected
    // column of its types; false for another object.
    bool SetFieldFormat(const std::string& popUp);
    // The columns selected: those chosen besides the current one, and it.
    std::set<size_t> SelectedColumns() const
    {
        std::set<size_t> selected = fSelected;
        if (fCurrent < fSettings.exportColumns.size())
            selected.insert(fCurrent);
        return selected;
    }
    // The items drawn; false when there is no drawing.
    bool DrawStrip(DialogAreaRecord* area);
    // The items' height: the title, and in fixed-width text the width box.
    int32_t ItemHeight() const { return kStripHeight + (Fixed() ? kWidthBoxRow : 0); }
    // The width box of the column whose item starts at left.
    Rect WidthBox(size_t column, int32_t left) const
    {
        return WidthBoxAt(left, fBounds.top, fSettings.exportColumns[column].width);
    }
    // The width typed into a box becomes its column's (nothing typed keeps
    // it); the box is no longer typed in.
    void TakeTypedWidth();
    // The first records' values under the items, read again (the columns,
    // the format or the records may have changed), and said.
    void RefreshPreview()
    {
        fPreview = fEngine.PreviewRecords(kPreviewLines);
        std::string said = "export preview of " + std::to_string(fPreview.size()) + " records";
        if (!fPreview.empty()) {
            said += ", the first:";
            for (const std::string& value : fPreview.front())
                said += " " + value;
        }
        ReportOutputLine(said);
    }
    // A column's value as its item shows it: in fixed-width text as many
    // characters as its width.
    std::string Shown(size_t column, const std::string& value)
    {
        const int32_t width = ItemWidth(column);
        size_t characters = size_t(std::max<int32_t>(0, (width - kStripItemPadding) / MWidth()));
        if (Fixed())
            characters = std::min(characters, size_t(std::max<int16_t>(0, fSettings.exportColumns[column].width)));
        return value.substr(0, characters);
    }

    // The columns listed again, and said for whoever follows the dialog.
    void ColumnsShown()
    {
        if (fCurrent >= fSettings.exportColumns.size())
            fCurrent = 0;
        fSelected.clear();
        fAnchor = fCurrent;
        fReportStrip = true;
        FillColumnRows();
        SetDialogListVariable(Record(), "l_Fields", fFields);
        std::string said = fSettings.useForm != 0 ? "export columns of form " + std::to_string(fSettings.formPosition) + ":"
                                                  : std::string("export columns:");
        for (const IE_Field& column : fSettings.exportColumns)
            said += " " + (column.HasFieldTarget() ? FieldReferenceText(column.table, column.field) : column.variable);
        ReportOutputLine(said);
        ShowSelectedFormats();
    }
    // The table and its fields (row 1 the table), which Add and All make
    // columns of.
    void FillColumnRows() { BuildFieldHList(&fFields, fSettings.table); }
    // The field selected in l_Fields made a column after the current one
    // (not the table's row, nor a field that does not export); with
    // advance, the list's selection then moves on to the next field.
    void AddSelectedField(bool advance)
    {
        IE_Field column;
        const int16_t row = fFields.selected;
        if (row <= 1 || !ExportColumnOfField(fSettings.table, SelectedKind(&fFields), &column))
            return;
        TakeXmlValueFormat(fSettings.format, &column);
        std::vector<IE_Field>& columns = fSettings.exportColumns;
        const size_t at = fCurrent < columns.size() ? fCurrent + 1 : columns.size();
        columns.insert(columns.begin() + std::ptrdiff_t(at), column);
        fCurrent = at;
        fPixels.clear();
        ColumnsShown();
        fFields.selected = row;
        if (advance)
            SelectNextRow(&fFields);
    }
    // The column edits: Add, All, Remove and None; true when the object
    // was one of them.
    bool EditColumns(const std::string& object)
    {
        std::vector<IE_Field>& columns = fSettings.exportColumns;
        IE_Field column;
        if (object == "b_AddField") {
            // The next Add takes the next field (none after the last).
            AddSelectedField(/*advance=*/true);
            return true;
        } else if (object == "b_AddAll") {
            const VTableDef* definition = TableDefOf(fSettings.table);
            for (int16_t f = 1; definition != nullptr && f <= definition->CountFields(); ++f)
                if (ExportColumnOfField(fSettings.table, f, &column)) {
                    TakeXmlValueFormat(fSettings.format, &column);
                    columns.push_back(column);
                }
        } else if (object == "b_DelField") {
            // Every selected column goes (the current one when no other is).
            std::set<size_t> going = fSelected;
            going.insert(fCurrent);
            for (auto c = going.rbegin(); c != going.rend(); ++c)
                if (*c < columns.size())
                    columns.erase(columns.begin() + std::ptrdiff_t(*c));
            fCurrent = columns.empty() ? 0 : std::min(*going.begin(), columns.size() - 1);
        } else if (object == "b_DelAll") {
            columns.clear();
            fCurrent = 0;
        } else {
            return false;
        }
        // The items' widths outside fixed-width text start over.
        fPixels.clear();
        ColumnsShown();
        return true;
    }
    void ShowRecordCount()
    {
        SetDialogNumber(Record(), "r_All", fSettings.allRecords != 0 ? 1 : 0);
        SetDialogNumber(Record(), "r_Select", fSettings.allRecords != 0 ? 0 : 1);
        SetDialogText(Record(), "v_SelRec",
            std::to_string(fEngine.RecordsToExport())
                + (fSettings.allRecords != 0 ? " records of the table" : " records of the selection"));
    }

    void ShowOptions()
    {
        fOptions.Show(Record(), fSettings);
        fXml.Show(Record(), fSettings);
        SetDialogArraySelection(Record(), "a_Convert", int16_t(fSettings.conversionChoice));
    }
    void ReadOptions() { (void)fOptions.Read(Record(), fSettings); }

    // Table: the tables in a menu at the button, the current one marked;
    // the one chosen becomes the export's, its fields listed and made the
    // columns, its records counted and previewed.
    void ChooseTable()
    {
        const VStructure* structure = OpenStructure();
        MenuHandle menu = TbNewMenu(kTypeMenuId, nullptr);
        if (menu == nullptr || structure == nullptr) {
            TbDisposeMenu(menu);
            return;
        }
        for (int16_t t = 1; t <= structure->CountTables(); ++t) {
            unsigned char item[82] = {};
            const std::string name = TableNameOf(t).substr(0, 80);
            item[0] = uint8_t(name.size());
            std::copy(name.begin(), name.end(), item + 1);
            (void)TbAppendMenuItemRecord(menu, item, 0, 0, t == fSettings.table ? kTbCheckMark : 0, 0);   // short memory: fewer items
        }
        const Rect button = GetDialogObjectRectByName(Record(), "b_Table");
        const Rect content = TbGetWindowContentRect(Record()->window);
        const int32_t chosen = TbPopUpMenuSelect(menu, int16_t(content.top + button.top), int16_t(content.left + button.left), 1);
        TbDisposeMenu(menu);
        const auto table = int16_t(chosen & 0xFFFF);
        if (chosen == 0 || table < 1 || table > structure->CountTables() || table == fSettings.table)
            return;
        fSettings.table = table;
        fSettings.useForm = 0;
        fSettings.formPosition = 0;
        fFieldSnapshot.clear();
        fSettings.exportColumns.clear();
        fEngine.DefaultExportColumns();
        fPixels.clear();
        fCurrent = 0;
        const TableState* state = GetTableState(table);
        if (state == nullptr || state->selectionSize == 0)
            fSettings.allRecords = 1;
        FillFormRows(&fForms, table);
        SetDialogListVariable(Record(), "l_Form", fForms);
        ShowColumnsMode();
        ColumnsShown();
        ShowRecordCount();
        RefreshPreview();
        ReportOutputLine("export table chosen: " + TableNameOf(table));
    }

    // Browse: the document chosen in a save dialog, which offers the name
    // given so far; the dialog then names the one chosen.
    void BrowseDocument()
    {
        VFileDialogFilter filter;
        filter.SetPrompt("Export the records to");
        const std::string typed = GetDialogText(Record(), "v_FileName");
        filter.SetDefaultName(typed.empty() ? std::string("Export") : FileNameOf(typed));
        VFile* chosen = RunSaveFileDialog(nullptr, &filter);
        if (chosen == nullptr)
            return;   // nothing chosen: the document stays
        fSettings.documentPath = NativePathOf(*chosen);
        delete chosen;
        fShownName = FileNameOf(fSettings.documentPath);
        SetDialogText(Record(), "v_FileName", fShownName);
        ReportOutputLine("export document chosen: " + fSettings.documentPath);
    }
    // The settings, as the dialog shows them, into a settings file the
    // user names.
    void SaveSettingsFile()
    {
        const std::string typed = GetDialogText(Record(), "v_FileName");
        if (!typed.empty() && typed != fShownName)
            fSettings.documentPath = typed;
        (void)SaveSettingsFileOf(fSettings, /*forImport=*/false);   // reported when not written
    }
    // A settings file the user chooses replaces the settings, the document
    // they name included (a file naming none leaves the dialog's).
    void LoadSettingsFile()
    {
        IE_Settings read(fSettings.fromCommand);
        const std::string path = LoadSettingsFileInto(/*forImport=*/false, &read);
        if (path.empty())
            return;
        const std::string typed = GetDialogText(Record(), "v_FileName");
        const std::string document = !typed.empty() && typed != fShownName ? typed : fSettings.documentPath;
        const int16_t table = fSettings.table;
        fSettings = std::move(read);
        if (fSettings.documentPath.empty())
            fSettings.documentPath = document;
        fShownName = FileNameOf(fSettings.documentPath);
        SetDialogText(Record(), "v_FileName", fShownName);
        // Columns of another table than the run's do not export.
        if (fSettings.table != table) {
            fSettings.table = table;
            fSettings.exportColumns.clear();
        }
        if (fSettings.exportColumns.empty())
            fEngine.DefaultExportColumns();
        SetDialogText(Record(), "v_Format", FormatNameOf(fSettings.format));
        FillColumnRows();
        SetDialogListVariable(Record(), "l_Fields", fFields);
        SelectKind(&fForms, fSettings.formPosition);
        SetDialogListVariable(Record(), "l_Form", fForms);
        ShowColumnsMode();
        BuildOptionTabs(Record(), fSettings, "export");
        ShowRecordCount();
        ShowOptions();
        ReportOutputLine("export settings loaded from " + path + ": " + FormatNameOf(fSettings.format));
        ReportOutputLine("export conversion: " + ConversionName(fSettings.conversionChoice));
    }

    IE_Settings& fSettings;
    IE& fEngine;
    hier::HListRecord fFields;
    hier::HListRecord fForms;
    std::vector<IE_Field> fFieldSnapshot;
    std::string fShownName;
    DelimiterOptions fOptions;
    XmlOptions fXml{"export"};
    // The items' widths in pixels, outside fixed-width text.
    std::vector<int32_t> fPixels;
    // The current column, which a click on its item chooses.
    size_t fCurrent = 0;
    // The columns selected besides the current one (Control and Shift
    // presses), and the one a Shift press extends from.
    std::set<size_t> fSelected;
    size_t fAnchor = 0;
    Rect fBounds{};
    int32_t fMWidth = 0;
    bool fReportStrip = true;
    // The first records' values, a row per record.
    std::vector<std::vector<std::string>> fPreview;
    WidthBoxTyping fBox;
};

void ExportStripRoutine(DialogAreaRecord* area, const unsigned char*, const PlugInAreaParams*, AreaEventRecord* event)
{
    if (area == nullptr || event == nullptr || sShownExport == nullptr)
        return;
    if (event->what == kAreaDraw)
        sShownExport->Draw(area);
    else if (event->what == kAreaPress && event->message == kAreaSecondaryButton)
        sShownExport->FormatMenu(area, event->whereH, event->whereV);
    else if (event->what == kAreaPress)
        sShownExport->Press(area, event->whereH, event->whereV, uint16_t(event->modifiers));
    else if (event->what == kAreaKeyDown || event->what == kAreaAutoKey)
        event->message = sShownExport->Key(event->message);
    else if (event->what == kAreaDeselect)
        sShownExport->KeysGone();
}

void IE_ExportDialog::Draw(DialogAreaRecord* area)
{
    fBounds = area->bounds;
    if (!DrawStrip(area))
        return;
    if (fReportStrip) {
        fReportStrip = false;
        ReportStrip();
    }
}

bool IE_ExportDialog::DrawStrip(DialogAreaRecord* area)
{
    const StripDrawing drawing(area);
    NativeDCRef dc = drawing.DC();
    if (dc == nullptr)
        return false;
    const Rect& b = area->bounds;
    int32_t left = b.left;
    const int32_t height = ItemHeight();
    for (size_t c = 0; c < fSettings.exportColumns.size(); ++c) {
        const IE_Field& column = fSettings.exportColumns[c];
        const int32_t width = ItemWidth(c);
        if (c == fCurrent || fSelected.count(c) != 0)
            FillBox(dc, left, b.top, left + width, b.top + height, kSelected);
        FrameBox(dc, left, b.top, left + width, b.top + height);
        // A field of the table by its name, one of another table with the
        // table's.
        std::string label = column.variable;
        if (column.HasFieldTarget() && column.table != fSettings.table) {
            label = FieldReferenceText(column.table, column.field);
        } else if (const VTableDef* definition = TableDefOf(column.table);
                   column.HasFieldTarget() && definition != nullptr && definition->IsValidField(column.field)) {
            unsigned char name[32] = {};
            definition->FieldName(column.field, name);
            label = PascalText(name);
        }
        const bool button = fSettings.useForm == 0 && HasMenuButton(width);
        const int32_t labelLeft = DrawTypeMark(dc, left, b.top, width, column.type);
        const int32_t labelRoom = width - 3 - (labelLeft - left) - (button ? kMenuButtonSize + kMenuButtonInset : 0);
        DrawTextAt(dc, labelLeft, b.top + 3, label.substr(0, size_t(std::max<int32_t>(0, labelRoom / MWidth()))));
        if (button)
            DrawMenuButton(dc, left, b.top, width);
        if (Fixed())
            fBox.Draw(dc, WidthBox(c, left), c, column.width);
        // The preview: each record's value of the column, under its item.
        for (size_t row = 0; row < fPreview.size() && row < size_t(kPreviewLines); ++row)
            if (c < fPreview[row].size())
                DrawTextAt(dc, left + 4, b.top + height + 4 + int32_t(row) * kPreviewLine, Shown(c, fPreview[row][c]));
        FillBox(dc, left + width - 1, b.top + height, left + width, b.bottom, kGrey);
        left += width;
    }
    return true;
}

int32_t IE_ExportDialog::Key(int32_t message)
{
    const auto character = uint8_t(message & 0xFF);
    if (!fBox.Typing(fSettings.exportColumns.size())) {
        if (!IsDeleteKey(message) || fSettings.exportColumns.empty())
            return kKeyNotTaken;
        // As Remove does.
        (void)EditColumns("b_DelField");   // the column edit it is
        UpdateOkButton();
        RefreshPreview();
        RedrawDialog(Record());
        return kKeyTaken;
    }
    const size_t typedIn = fBox.Column();
    const WidthBoxTyping::Typed typed = fBox.Key(character);
    if (typed == WidthBoxTyping::Typed::kTake || typed == WidthBoxTyping::Typed::kTakeAndNext)
        TakeTypedWidth();
    if (typed == WidthBoxTyping::Typed::kTakeAndNext && Fixed() && !fSettings.exportColumns.empty())
        fBox.Start((typedIn + 1) % fSettings.exportColumns.size());
    RedrawDialog(Record());
    return kKeyTaken;
}

void IE_ExportDialog::TakeTypedWidth()
{
    if (!fBox.Typing(fSettings.exportColumns.size()))
        return;
    size_t column = 0;
    int16_t width = 0;
    if (fBox.Take(&column, &width)) {
        fSettings.exportColumns[column].width = std::max<int16_t>(width, 1);
        ReportStrip();
    }
    RedrawDialog(Record());
}

void IE_ExportDialog::Press(DialogAreaRecord* area, int16_t h, int16_t v, uint16_t modifiers)
{
    fBounds = area->bounds;
    const Rect& b = area->bounds;
    int32_t left = b.left;
    TakeTypedWidth();
    for (size_t c = 0; c < fSettings.exportColumns.size(); ++c) {
        const int32_t right = left + ItemWidth(c);
        if (Fixed() && Inside(WidthBox(c, left), h, v)) {
            fBox.Start(c);
            RedrawDialog(Record());
            return;
        }
        if (v < b.top + kStripHeight && std::abs(h - right) <= kBoundarySlop) {
            DragEdge(area, c, h);
            return;
        }
        if (h >= left && h < right) {
            if ((modifiers & kTbControlKeyModifier) != 0) {
                // The column's selection toggled; it becomes the anchor.
                fSelected.insert(fCurrent);
                if (fSelected.count(c) != 0 && fSelected.size() > 1) {
                    fSelected.erase(c);
                    fCurrent = *fSelected.begin();
                } else {
                    fSelected.insert(c);
                    fCurrent = c;
                }
                fAnchor = c;
                ShowSelectedFormats();
                RedrawDialog(Record());
                return;
            }
            if ((modifiers & kTbShiftKeyModifier) != 0) {
                // The selection runs from the anchor to the column.
                fSelected.clear();
                for (size_t k = std::min(fAnchor, c); k <= std::max(fAnchor, c); ++k)
                    fSelected.insert(k);
                fCurrent = c;
                ShowSelectedFormats();
                RedrawDialog(Record());
                return;
            }
            fSelected.clear();
            fCurrent = c;
            fAnchor = c;
            ShowSelectedFormats();
            RedrawDialog(Record());
            // The column's field menu: at once from its button, else when
            // the press is held; through a form the form gives them.
            if (fSettings.useForm == 0 && v < b.top + kStripHeight
                && (OnMenuButton(right - left, h - left, v - b.top) || HeldDown()))
                OpenFieldMenu(area, c, left);
            return;
        }
        left = right;
    }
}

// The format pop-ups: their names by the kind of format and, for the
// dates and times, the type they serve.
struct FormatPopUp {
    const char* name;
    FormatKind kind;
    int16_t type;   // the date or the time type; 0 for the other kinds
    int16_t list;
};
constexpr FormatPopUp kFormatPopUps[] = {{"a_FormAlpha", FormatKind::kText, 0, kTextFormatsList},
    {"a_FormNum", FormatKind::kNumber, 0, kNumberFormatsList}, {"a_FormDate", FormatKind::kDateTime, kColumnDate, kDateFormatsList},
    {"a_FormTime", FormatKind::kDateTime, kColumnTime, kTimeFormatsList},
    {"a_FormBool", FormatKind::kBoolean, 0, kBooleanFormatsList}};

// Whether a column of the type takes the pop-up's formats.
bool TakesFormatsOf(const FormatPopUp& popUp, int16_t type)
{
    const DisplayFormatChoice choice = DisplayFormatsOf(type);
    return choice.kind == popUp.kind && (popUp.type == 0 || popUp.type == type);
}

// The pop-up's elements: for letters and numbers "No format" first (the
// column then takes none), then the formats of its list.
std::vector<std::string> FormatPopUpElements(const FormatPopUp& popUp)
{
    std::vector<std::string> elements;
    if (popUp.kind == FormatKind::kText || popUp.kind == FormatKind::kNumber)
        elements.push_back(StringListText(kImportTextsList, kNoFormatItem, "No format"));
    for (std::string& format : FormatsOfList(popUp.list))
        elements.push_back(std::move(format));
    return elements;
}

void IE_ExportDialog::FillFormatPopUps()
{
    for (const FormatPopUp& popUp : kFormatPopUps) {
        FillDialogArray(Record(), popUp.name, FormatPopUpElements(popUp));
        (void)EnableDialogObject(Record(), popUp.name, false);   // the state stays when unchanged
    }
}

void IE_ExportDialog::ShowSelectedFormats()
{
    const std::set<size_t> selected = SelectedColumns();
    for (const FormatPopUp& popUp : kFormatPopUps) {
        bool any = false;
        bool same = true;
        const IE_Field* first = nullptr;
        for (const size_t c : selected) {
            const IE_Field& column = fSettings.exportColumns[c];
            if (!TakesFormatsOf(popUp, column.type))
                continue;
            any = true;
            if (first == nullptr)
                first = &column;
            else if (popUp.kind == FormatKind::kDateTime ? column.dateTimeFormat != first->dateTimeFormat
                                                         : column.displayFormat != first->displayFormat)
                same = false;
        }
        int16_t shown = 0;
        if (any && same) {
            if (popUp.kind == FormatKind::kDateTime) {
                shown = first->dateTimeFormat;
            } else {
                const std::vector<std::string> elements = FormatPopUpElements(popUp);
                const bool lead = popUp.kind != FormatKind::kBoolean;
                if (lead && first->displayFormat.empty())
                    shown = 1;
                for (size_t e = lead ? 1 : 0; e < elements.size() && shown == 0; ++e)
                    if (elements[e] == first->displayFormat)
                        shown = int16_t(e + 1);
            }
        }
        SetDialogArraySelection(Record(), popUp.name, shown);
        (void)EnableDialogObject(Record(), popUp.name, any);   // the state stays when unchanged
    }
}

bool IE_ExportDialog::SetFieldFormat(const std::string& object)
{
    for (const FormatPopUp& popUp : kFormatPopUps) {
        if (object != popUp.name)
            continue;
        const int16_t chosen = DialogArraySelection(Record(), popUp.name);
        const std::vector<std::string> elements = FormatPopUpElements(popUp);
        if (chosen < 1 || size_t(chosen) > elements.size())
            return true;
        std::string said = std::string("export format ") + popUp.name + ":";
        for (const size_t c : SelectedColumns()) {
            IE_Field& column = fSettings.exportColumns[c];
            if (!TakesFormatsOf(popUp, column.type))
                continue;
            if (popUp.kind == FormatKind::kDateTime)
                column.dateTimeFormat = chosen;
            else if (popUp.kind != FormatKind::kBoolean && chosen == 1)
                column.displayFormat.clear();
            else
                column.displayFormat = elements[size_t(chosen) - 1];
            said += " " + (column.HasFieldTarget() ? FieldReferenceText(column.table, column.field) : column.variable);
        }
        ReportOutputLine(said);
        ShowSelectedFormats();
        return true;
    }
    return false;
}

void IE_ExportDialog::OpenFieldMenu(DialogAreaRecord* area, size_t column, int32_t left)
{
    const Rect content = area->window != nullptr ? TbGetWindowContentRect(area->window) : Rect{};
    IE_Field& c = fSettings.exportColumns[column];
    const int16_t field = ChooseFieldFromMenu(fSettings.table, c.HasFieldTarget() ? c.field : int16_t(0),
        int16_t(content.top + area->bounds.top), int16_t(content.left + left), false);
    IE_Field chosen;
    if (field > 0 && ExportColumnOfField(fSettings.table, field, &chosen)) {
        // The column keeps its width; its field, name and kind are the new
        // field's.
        chosen.width = c.width;
        c = chosen;
        ColumnsShown();
        RefreshPreview();
    }
    UpdateOkButton();
    RedrawDialog(Record());
}

void IE_ExportDialog::FormatMenu(DialogAreaRecord* area, int16_t h, int16_t v)
{
    fBounds = area->bounds;
    TakeTypedWidth();
    if (fSettings.useForm != 0)
        return;   // through a form, the form's objects give the formats
    const Rect& b = area->bounds;
    int32_t left = b.left;
    size_t column = fSettings.exportColumns.size();
    for (size_t c = 0; c < fSettings.exportColumns.size(); ++c) {
        const int32_t right = left + ItemWidth(c);
        if (h >= left && h < right) {
            column = c;
            break;
        }
        left = right;
    }
    if (column >= fSettings.exportColumns.size())
        return;
    IE_Field& c = fSettings.exportColumns[column];
    const DisplayFormatChoice choice = DisplayFormatsOf(c.type);
    const Rect content = area->window != nullptr ? TbGetWindowContentRect(area->window) : Rect{};
    const int32_t chosen = PopUpDisplayFormats(choice, int16_t(content.top + v), int16_t(content.left + h));
    if (chosen > 0 && TakeDisplayFormat(choice, chosen, &c))
        RefreshPreview();
    UpdateOkButton();
    RedrawDialog(Record());
}

void IE_ExportDialog::DragEdge(DialogAreaRecord* area, size_t column, int16_t startH)
{
    const int32_t start = ItemWidth(column);
    const int32_t m = MWidth();
    if (fPixels.size() < fSettings.exportColumns.size())
        fPixels.resize(fSettings.exportColumns.size(), kExportItemWidth);
    TrackBoundary(area, startH, [&](int32_t moved) {
        const int32_t pixels = std::max<int32_t>(kNarrowestItem, start + moved);
        if (Fixed()) {
            // Whole characters, at least one.
            const int16_t characters = int16_t(std::clamp<int32_t>((pixels - kStripItemPadding) / m, 1, 32767));
            if (characters == fSettings.exportColumns[column].width)
                return;
            fSettings.exportColumns[column].width = characters;
        } else {
            if (pixels == fPixels[column])
                return;
            fPixels[column] = pixels;
        }
        RedrawDialog(Record());
    });
    ReportStrip();
}

void IE_ExportDialog::ReportStrip()
{
    if (Record() == nullptr || fBounds.right <= fBounds.left)
        return;
    std::string line = "export columns at " + std::to_string(fBounds.left) + " " + std::to_string(fBounds.top) + ":";
    for (size_t c = 0; c < fSettings.exportColumns.size(); ++c)
        line += " " + std::to_string(ItemWidth(c)) + "px/" + std::to_string(fSettings.exportColumns[c].width);
    ReportOutputLine(line);
}

// Whether the bytes are a settings file: they start with the settings
// stream's stamp, in either byte order (the system keeps no file types).
bool IsSettingsFile(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 4)
        return false;
    const uint32_t little = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16)
        | (uint32_t(bytes[3]) << 24);
    const uint32_t big = uint32_t(bytes[3]) | (uint32_t(bytes[2]) << 8) | (uint32_t(bytes[1]) << 16)
        | (uint32_t(bytes[0]) << 24);
    return little == kVersionStamp || big == kVersionStamp;
}


// --- the dialogs of a transfer through a data source ---

// The remote table's columns in one list, each with the field it is paired
// with; a click on a column makes it the current one, a click on a field
// pairs it with the current column and the next column becomes current.
// "In order" pairs column k with field k, "None" unpairs the current one.
// The remote table is chosen among the data source's tables; one chosen
// shows its columns, unpaired.
class ODBCTransferDialog : public IE_Dialog {
public:
    explicit ODBCTransferDialog(ODBCDialogRun& run)
        : IE_Dialog(run.forImport ? kODBCImportDialogFormName : kODBCExportDialogFormName), fRun(run)
    {
    }
    ~ODBCTransferDialog() override
    {
        hier::HListDispose(&fFields);
        hier::HListDispose(&fColumns);
    }

protected:
    void BeforeOpen() override
    {
        SetDialogText(Record(), "v_DataSourceName", fRun.connection);
        FillRemoteTables();
        SetDialogText(Record(), "v_SelRec", fRun.forImport ? std::string() : std::to_string(fRun.records) + " records");
        BuildFieldHList(&fFields, fRun.table);
        SetDialogListVariable(Record(), "l_Fields", fFields);
        ShowColumns();
    }
    void AfterOpen() override { UpdateOkButton(); }
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override
    {
        std::string object;
        int32_t result = 0;
        if (!OwnItemHit(name, cancelled, finished, &object, &result))
            return result;
        if (object == "l_Columns") {
            if (const int16_t column = SelectedKind(&fColumns); column > 0)
                fCurrent = size_t(column - 1);
        } else if (object == "l_Fields") {
            const int16_t field = SelectedKind(&fFields);
            if (field > 0 && fCurrent < fRun.columns.size()) {
                fRun.columns[fCurrent].field = field;
                if (fCurrent + 1 < fRun.columns.size())
                    ++fCurrent;
            }
        } else if (object == "b_DefaultFields") {
            // Column k takes field k while the table has one.
            const VTableDef* definition = TableDefOf(fRun.table);
            const int16_t fields = definition != nullptr ? definition->CountFields() : int16_t(0);
            for (size_t k = 0; k < fRun.columns.size(); ++k)
                fRun.columns[k].field = int16_t(k) < fields ? int16_t(k + 1) : int16_t(0);
        } else if (object == "b_Unpair") {
            if (fCurrent < fRun.columns.size())
                fRun.columns[fCurrent].field = 0;
        } else if (object == "b_BrowseDataSource") {
            ChooseDataSource();
        } else if (object == "b_Save") {
            SaveSettingsFile();
        } else if (object == "b_Load") {
            LoadSettingsFile();
        } else if (object == "a_TableName") {
            // Element 1 (no table) changes nothing.
            const int16_t element = DialogArraySelection(Record(), "a_TableName");
            if (element > 1 && size_t(element - 2) < fRun.tables.size()) {
                const std::string& table = fRun.tables[size_t(element - 2)];
                std::vector<ODBCPairedColumn> columns;
                if (fRun.describe && fRun.describe(table, &columns)) {
                    fRun.remoteTable = table;
                    fRun.columns = std::move(columns);
                    fCurrent = 0;
                    ReportOutputLine("odbc table chosen: " + table);
                }
            }
        }
        ShowColumns();
        UpdateOkButton();
        RedrawDialog(Record());
        return 1;
    }

private:
    // Another data source, chosen among those the driver manager knows
    // (its user's and the system's): the transfer goes through it, its
    // tables offered and the remote table's columns, when it has that
    // table, unpaired.
    void ChooseDataSource()
    {
        const std::vector<std::string> sources = ListODBCDataSources();
        std::string said = "odbc data sources:";
        for (const std::string& source : sources)
            said += " " + source;
        ReportOutputLine(said);
        std::string chosen;
        if (!fRun.reconnect || !ChooseFromTexts("Data sources", sources, &chosen))
            return;
        if (!fRun.reconnect(chosen)) {
            ShowAttentionAlert("Could not access the remote server.");
            return;
        }
        SetDialogText(Record(), "v_DataSourceName", fRun.connection);
        fCurrent = 0;
        ReportOutputLine("odbc data source chosen: " + chosen);
        FillRemoteTables();
    }
    // The table and the pairing into a settings file the user names.
    void SaveSettingsFile()
    {
        const int16_t message = fRun.forImport ? kMessageImportProblem : kMessageExportProblem;
        std::vector<uint8_t> bytes;
        std::string problem;
        // What the stream cannot hold is refused before a file is asked for.
        if (!WriteODBCSettings(StoredPairingOf(fRun), &bytes, &problem)) {
            ShowIEMessage(message, kIEErrValueTooWide, "the settings cannot be saved: " + problem);
            return;
        }
        VFileDialogFilter filter;
        filter.SetPrompt("Save the data source settings");
        filter.SetDefaultName("Data source settings");
        VFile* chosen = RunSaveFileDialog(nullptr, &filter);
        if (chosen == nullptr)
            return;
        const std::string path = NativePathOf(*chosen);
        delete chosen;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        if (!out) {
            ShowIEMessage(message, kIEErrFileIO, "the settings file " + path + " could not be written");
            return;
        }
        ReportOutputLine("odbc settings saved to " + path);
    }
    // A settings file the user chooses pairs the columns as it says; a file
    // that holds no such settings changes nothing.
    void LoadSettingsFile()
    {
        VFileDialogFilter filter;
        filter.SetPrompt("Load data source settings");
        VFile* chosen = RunOpenFileDialog(&filter, nullptr);
        if (chosen == nullptr)
            return;
        const std::string path = NativePathOf(*chosen);
        delete chosen;
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ODBC_IE_Settings stored;
        std::string problem;
        const ODBCSettingsRead read = ReadODBCSettings(bytes, &stored, &problem);
        if (read == ODBCSettingsRead::kUnknownVersion) {
            ShowIEMessage(fRun.forImport ? kMessageImportProblem : kMessageExportProblem, kIEErrSettingsDamaged,
                "the settings file " + path + ": " + problem);
            return;
        }
        if (read != ODBCSettingsRead::kRead) {
            ReportOutputLine("not a settings file: " + path);
            return;
        }
        const std::string before = fRun.remoteTable;
        ApplyStoredPairing(stored, &fRun);
        if (fRun.remoteTable != before)
            FillRemoteTables();
        fCurrent = 0;
        ReportOutputLine("odbc settings loaded from " + path);
    }
    // The data source's tables after the no-table element, the remote table
    // selected; one the data source no longer has is said once, element 1
    // selected.
    void FillRemoteTables()
    {
        std::vector<std::string> elements = {StringListText(kODBCDialogTexts, kODBCNoTable, "No table")};
        int16_t noted = 0;
        for (const std::string& table : fRun.tables) {
            if (elements.size() >= size_t(INT16_MAX))
                break;   // the pop-up numbers its elements in 16 bits
            elements.push_back(table.substr(0, 255));
            if (table == fRun.remoteTable)
                noted = int16_t(elements.size());
        }
        FillDialogArray(Record(), "a_TableName", elements);
        SetDialogArraySelection(Record(), "a_TableName", noted > 0 ? noted : int16_t(1));
        if (!fRun.remoteTable.empty() && noted == 0)
            ShowAttentionAlert("This table does not exist on the data source anymore");
    }
    std::string FieldNameOf(int16_t field) const
    {
        const VTableDef* definition = TableDefOf(fRun.table);
        if (field <= 0 || definition == nullptr || !definition->IsValidField(field))
            return "-";
        unsigned char name[32] = {};
        definition->FieldName(field, name);
        return PascalText(name);
    }
    void ShowColumns()
    {
        if (fColumns.magic == 0) {
            hier::HListInit(&fColumns, 0, 31);
            fColumns.dialogList = 0;
        } else {
            hier::HListClear(&fColumns);
        }
        std::string said = "odbc columns:";
        for (size_t k = 0; k < fRun.columns.size(); ++k) {
            const ODBCPairedColumn& column = fRun.columns[k];
            const std::string text = column.name + ": " + FieldNameOf(column.field);
            unsigned char pascal[64] = {};
            pascal[0] = uint8_t(std::min<size_t>(text.size(), 31));
            std::memcpy(pascal + 1, text.data(), pascal[0]);
            (void)hier::HListAppendItem(&fColumns, pascal, int16_t(k + 1), 0, 0, 0, 0, 0, &fColumns.firstItem,
                &fColumns.lastItem);   // a list short of memory shows fewer rows
            said += " " + column.name + "=" + FieldNameOf(column.field);
        }
        hier::HListRebuildVisible(&fColumns);
        if (hier::HListItem* current = hier::HListGetItemAt(&fColumns, int32_t(fCurrent + 1)))
            (void)hier::HListSelectItem(&fColumns, current, 0, hier::HListNoScrollAnchor());   // unselected: none current
        SetDialogListVariable(Record(), "l_Columns", fColumns);
        ReportOutputLine(said + " current " + std::to_string(fCurrent + 1));
    }
    void UpdateOkButton()
    {
        bool paired = false;
        for (const ODBCPairedColumn& column : fRun.columns)
            paired = paired || column.field > 0;
        (void)EnableDialogObject(Record(), "b_OK",   // the state stays when unchanged
            paired && (fRun.forImport || fRun.records != 0));
    }

    ODBCDialogRun& fRun;
    hier::HListRecord fFields;
    hier::HListRecord fColumns;
    size_t fCurrent = 0;
};

// The import from a data source's table and the export to one.
class ODBC_IE_ImportDialog final : public ODBCTransferDialog {
public:
    using ODBCTransferDialog::ODBCTransferDialog;
};

class ODBC_ExportDialog final : public ODBCTransferDialog {
public:
    using ODBCTransferDialog::ODBCTransferDialog;
};
} // namespace

std::vector<IE_Field> FormColumnsOfForm(int16_t table, int16_t position, bool forImport)
{
    return forImport ? ImportTargetsOfForm(table, position) : ExportColumnsOfForm(table, position);
}

bool SplitColumnWidth(int16_t width, SplitWidths* out)
{
    if (width > 10) {
        *out = {10, int16_t(width - 10)};
        return true;
    }
    if (width >= 3) {
        *out = {int16_t(width - width / 2), int16_t(width / 2)};
        return true;
    }
    return false;
}

bool RunImportDialog(IE_Settings& settings, IE& engine)
{
    IE_ImportDialog dialog(settings, engine);
    return dialog.Run() != 0;
}

bool RunExportDialog(IE_Settings& settings, IE& engine)
{
    IE_ExportDialog dialog(settings, engine);
    return dialog.Run() != 0;
}

bool RunODBCTransferDialog(ODBCDialogRun& run)
{
    if (run.forImport) {
        ODBC_IE_ImportDialog dialog(run);
        return dialog.Run() != 0;
    }
    ODBC_ExportDialog dialog(run);
    return dialog.Run() != 0;
}
