// The label editor.
#include "user/LabelEditor.h"

#include "user/EditorDialogSupport.h"
#include "user/LabelDocument.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogVariables.h"

#include "language/commands/DocumentDialogs.h"
#include "language/runtime/HierFieldLists.h"
#include "language/runtime/HierList.h"

#include "structure/OpenStructure.h"

#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Runs the label editor dialog directly on the client's current label document. A click other than
// cancel or Print makes one round: the entries are read into the document, the click's own action
// is carried out, and the document is written back into the dialog and redrawn. The document is
// thus the state shared by the entries, the standard formats, the field list and the load and save
// actions. Reading has to come before the action, or a chosen format or a loaded file would be
// overwritten by the old entries.
const char* const kLabelEditorFormName = "Labels_Editor";
const char* const kDesignLabelsName = ":::";

namespace {

constexpr uint32_t kLabelFileType = 0x4B514554u;   // 'KQET'
// The runtime's error texts for a label file that cannot be read or written.
constexpr int16_t kLabelReadMessage = 71;
constexpr int16_t kLabelWriteMessage = 72;
// Field types a label cannot show: subtables and the kinds without a text.
constexpr uint8_t kTypeSubtable = 7;
constexpr uint8_t kTypeTen = 10;
// A field placed on the label: a line of this height.
constexpr int16_t kFieldLine = 16;
// The texts of the labels: item 2 names the sheet as it is among the
// standard formats.
constexpr int16_t kLabelTextList = 1301;
constexpr int16_t kCustomFormatItem = 2;

// Holds a reference to the document, not a copy, so changes land in it at each click and the
// document must outlive the dialog.
class ALabelEditor final : public ADialKQ {
public:
    ALabelEditor(int16_t table, LabelDocument& document)
        : ADialKQ(kLabelEditorFormName), fTable(table), fDocument(document)
    {
    }
    // Releases the field list that BeforeOpen builds.
    ~ALabelEditor() override { hier::HListDispose(&fFields); }

protected:
    void BeforeOpen() override
    {
        hier::HListInit(&fFields, 0, 31);
        fFields.dialogList = 0;
        // With no valid table the field list stays empty, but the sheet's layout can still be
        // edited.
        if (const VTableDef* definition = Definition()) {
            hier::FieldListOptions options;
            options.withIcons = true;
            hier::BuildFieldList(definition, &fFields, options);
        }
        SetDialogListVariable(Record(), "hl_FilesFields", fFields);
        // Automatic sizing starts switched on, so a change to the counts, margins or gaps
        // recomputes the label's size until the user turns it off.
        SetDialogNumber(Record(), "b_AutoResize", 1);
        // The standard formats after the first item, which stands for the sheet as it is.
        fFormats = StandardLabelFormats();
        // Items count from 1 and item 1 is no format, so fFormats[0] is item 2; LabelEditorClick
        // relies on this shift of two.
        std::vector<std::string> names = {StringListText(kLabelTextList, kCustomFormatItem, "Custom")};
        for (const StandardLabelFormat& format : fFormats)
            names.push_back(format.name);
        FillDialogArray(Record(), "dd_StandardCode", names);
        SetDialogArraySelection(Record(), "dd_StandardCode", 1);
        FillLabelEditor();
    }
    // Cancelling returns before Take, so what was typed since the last click is dropped while
    // changes taken earlier stay in the document. Print returns after Take, so the last entries
    // are included. Other objects clear *finished, which keeps the dialog open.
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override
    {
        if (cancelled)
            return 0;
        Take();
        const std::string object = PascalText(name);
        if (object == "b_LabelsPrint")
            return 1;
        *finished = false;
        LabelEditorClick(object);
        // Needed even when the click had no action of its own, because Take may have limited an
        // entry, kept an old count or recomputed the size.
        FillLabelEditor();
        RedrawDialog(Record());
        return 0;
    }

private:
    // A click on one of the dialog's objects.
    void LabelEditorClick(const std::string& object)
    {
        if (object == "dd_StandardCode") {
            const int16_t chosen = DialogArraySelection(Record(), "dd_StandardCode");
            // With three formats the items run from 1 to 4: item 4 passes because 4 - 1 <= 3 and
            // takes fFormats[2], while item 1 changes nothing.
            if (chosen >= 2 && size_t(chosen - 1) <= fFormats.size())
                ApplyStandardLabelFormat(fFormats[size_t(chosen - 2)], &fDocument);
        } else if (object == "hl_FilesFields" && Record()->doubleClick)
            AddLabelField();
        else if (object == "b_LabelsLoad")
            ReadLabelFile();
        else if (object == "b_LabelsSave")
            SaveLabelDocumentAs();
    }
    // Null when no structure is open or the table number is not valid, so callers test it before
    // use.
    const VTableDef* Definition() const
    {
        const VStructure* structure = OpenStructure();
        return structure != nullptr && structure->IsValidTable(fTable) ? structure->TableDef(fTable) : nullptr;
    }
    // A document whose unit lies outside 1 to 4 is treated as being in points.
    int16_t Unit() const { return int16_t(fDocument.unit >= 1 && fDocument.unit <= 4 ? fDocument.unit : 1); }
    void SetLength(const char* name, int16_t points)
    {
        SetDialogReal(Record(), name, PointsToLabelUnit(points, Unit()));
    }
    // An entry's value: what was typed (a text) or what was set (a number).
    double ValueOf(const char* name)
    {
        const std::string typed = GetDialogText(Record(), name);
        if (typed.empty())
            return GetDialogReal(Record(), name);
        // Only the leading number counts, so "12 mm" gives 12. A text that does not start with a
        // number gives -1, which lies below the range of the counts.
        char* end = nullptr;
        const double value = std::strtod(typed.c_str(), &end);
        return end != typed.c_str() ? value : -1;
    }
    int16_t GetLength(const char* name, int16_t low, int16_t high)
    {
        // The limits are in points whatever unit is shown. Clamping is done in 32 bits before the
        // result is narrowed, so a large entry cannot wrap round in int16_t.
        const int32_t points = LabelUnitToPoints(ValueOf(name), Unit());
        return int16_t(std::clamp<int32_t>(points, low, high));
    }
    // The document into the dialog's variables.
    void FillLabelEditor()
    {
        DialogRecord* record = Record();
        SetDialogNumber(record, "v_Lab_Accross", fDocument.labelsAcross);
        SetDialogNumber(record, "v_Lab_Down", fDocument.labelsDown);
        SetLength("v_Margin_Top", fDocument.topMargin);
        SetLength("v_Margin_Left", fDocument.leftMargin);
        // Despite their names, these two entries carry the label's height and width; Take reads
        // them back in the same way.
        SetLength("v_Margin_Bottom", fDocument.labelHeight);
        SetLength("v_Margin_Right", fDocument.labelWidth);
        SetLength("v_Gap_H", fDocument.horizontalGap);
        SetLength("v_Gap_V", fDocument.verticalGap);
        SetDialogNumber(record, "frb_FillH", fDocument.fillDownFirst == 0 ? 1 : 0);
        SetDialogNumber(record, "frb_FillV", fDocument.fillDownFirst != 0 ? 1 : 0);
        std::string shown;
        // Starts at 1 to pass over the template. Texts and fields are listed, while other kinds
        // leave what empty and add no separator.
        for (size_t i = 1; i < fDocument.objects.size(); ++i) {
            const LabelObject& o = fDocument.objects[i];
            std::string what = o.kind == kLabelText ? o.text : std::string();
            // The sign only marks a new line, so it is removed before the field's name is looked
            // up.
            if (o.kind == kLabelField)
                for (const LabelFieldRef& ref : o.fields)
                    what += (what.empty() ? "" : " ") + FieldReferenceText(ref.table, int16_t(std::abs(ref.field)));
            if (!what.empty())
                shown += (shown.empty() ? "" : "; ") + what;
        }
        SetDialogText(record, "v_Objects", shown);
    }
    // The dialog's variables into the document.
    void Take()
    {
        DialogRecord* record = Record();
        // Whole counts from 1 to 25 are taken and a fraction is cut off: 2.9 gives 2, while 0.5 or
        // 30 keeps the document's own count.
        const auto count = [&](const char* name, int16_t fallback) {
            const double value = ValueOf(name);
            return int16_t(value >= 1 && value <= kMaxLabelsAcrossOrDown ? value : fallback);
        };
        const int16_t across = count("v_Lab_Accross", fDocument.labelsAcross);
        const int16_t down = count("v_Lab_Down", fDocument.labelsDown);
        const int16_t top = GetLength("v_Margin_Top", 0, 2000);
        const int16_t left = GetLength("v_Margin_Left", 0, 2000);
        const int16_t gapH = GetLength("v_Gap_H", 0, 2000);
        const int16_t gapV = GetLength("v_Gap_V", 0, 2000);
        const int16_t height = GetLength("v_Margin_Bottom", 1, 14400);
        const int16_t width = GetLength("v_Margin_Right", 1, 14400);
        // The comparison must stand before the assignments below. Height and width are left out
        // because they result from the layout, so typing a new size does not set off a recompute.
        const bool layoutChanged = across != fDocument.labelsAcross || down != fDocument.labelsDown
            || top != fDocument.topMargin || left != fDocument.leftMargin || gapH != fDocument.horizontalGap
            || gapV != fDocument.verticalGap;
        fDocument.labelsAcross = across;
        fDocument.labelsDown = down;
        fDocument.topMargin = top;
        fDocument.leftMargin = left;
        fDocument.horizontalGap = gapH;
        fDocument.verticalGap = gapV;
        fDocument.labelHeight = height;
        fDocument.labelWidth = width;
        fDocument.fillDownFirst = GetDialogNumber(record, "frb_FillV") != 0 ? 1 : 0;
        // The label's size follows the sheet: the bottom and right margins
        // mirror the top and left ones.
        if (layoutChanged && GetDialogNumber(record, "b_AutoResize") != 0) {
            fDocument.bottomMargin = top;
            fDocument.rightMargin = left;
            // Replaces the height and width taken just above, so with automatic sizing on, a size
            // typed together with a changed count, margin or gap does not last.
            ComputeLabelSize(fDocument, true);
        } else {
            ComputeLabelSize(fDocument, false);
        }
    }
    void AddLabelField()
    {
        const VTableDef* definition = Definition();
        hier::HListUpdateIfDirty(&fFields);
        const hier::HListItem* item = hier::HListGetSelectedItem(&fFields);
        if (definition == nullptr || item == nullptr || !definition->IsValidField(item->kind))
            return;
        const uint8_t type = definition->FieldType(item->kind);
        if (type == kTypeSubtable || type == kTypeTen || type == 5 || type >= 12)
            return;   // a field a label cannot show is not placed
        if (fDocument.ObjectCount() >= kMaxLabelObjects)
            return;
        // Copying the template gives the new field the template's font, patterns and colours; only
        // what makes it a field is set afterwards.
        LabelObject o = fDocument.objects.empty() ? LabelTemplateObject() : fDocument.objects[0];
        o.kind = kLabelField;
        o.size = 10;
        o.justification = 0;
        o.fieldType = type;
        o.text = FieldReferenceText(fTable, item->kind);
        o.fields = {{fTable, item->kind}};
        // The count of objects already present picks the line, whatever their kind. With two
        // objects the third gets top 18 + 4 + 2 * 16 = 54 and bottom 70. On a label 255 wide it
        // runs from 76 to 70 + 249 = 319.
        const int16_t line = int16_t(fDocument.ObjectCount());
        const int16_t top = int16_t(kLabelOriginTop + 4 + line * kFieldLine);
        o.bounds = LabelRect{top, int16_t(kLabelOriginLeft + 6), int16_t(top + kFieldLine),
            int16_t(kLabelOriginLeft + std::max<int16_t>(fDocument.labelWidth - 6, 12))};
        // Element 0 must be the template. Without it the new field would take that place and be
        // neither counted, listed nor printed.
        if (fDocument.objects.empty())
            fDocument.objects.push_back(LabelTemplateObject());
        fDocument.objects.push_back(std::move(o));
    }
    // The file is loaded into the current document, the same one fDocument refers to, so the
    // refill after the click shows its settings.
    void ReadLabelFile()
    {
        std::string path;
        if (AskOpenDocumentFile(kLabelFileType, &path) != 0)
            return;
        std::string reason;
        if (!LoadLabelDocumentFile(path, &reason)) {
            SetDialogText(Record(), "v_Objects", reason);
            ShowFileErrorText(kLabelReadMessage, kFileErrIo, path);
        }
    }
    void SaveLabelDocumentAs()
    {
        std::string path;
        if (AskSaveDocumentFile(kLabelFileType, FileNameOf(fDocument.documentName), &path) != 0)
            return;
        std::string reason;
        if (!SaveLabelDocumentFile(fDocument, path, &reason)) {
            ShowFileErrorText(kLabelWriteMessage, kFileErrIo, path);
            return;
        }
        // Set only after the file is written, so a failed save keeps the old name; the cut keeps
        // to the document's limit of 255 characters.
        fDocument.documentName = path.substr(0, 255);
    }

    int16_t fTable = 0;
    LabelDocument& fDocument;
    hier::HListRecord fFields;
    std::vector<StandardLabelFormat> fFormats;
};

} // namespace

bool LabelEditor(int16_t table)
{
    // The document has to exist before the editor takes its reference.
    if (CurrentLabelDocument() == nullptr)
        NewLabelDocument();
    LabelDocument& document = *CurrentLabelDocument();
    ALabelEditor editor(table, document);
    return editor.Run() != 0;
}
