// Fields and active objects: their own edit frames, entering and leaving
// them, and the combo box.
#include "forms/runtime/VFormObjectControl.h"

#include "forms/runtime/ArrayListObject.h"
#include "forms/runtime/FormControlClicks.h"
#include "forms/runtime/FormDisplayText.h"
#include "forms/runtime/FormLayout.h"
#include "forms/runtime/FormObjectOperations.h"
#include "forms/runtime/HierListInput.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/Subform.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObjectPicture.h"
#include "forms/runtime/VFormObjectRef.h"

#include "forms/appearance/VI_BevelInfoBlock.h"
#include "forms/appearance/VIObj.h"

#include "framework/controls/NativeTextEdit.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"
#include "framework/controls/VRTFTextEditor.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VRect.h"
#include "framework/util/BitFields.h"

#include "language/runtime/TextReferences.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueOperators.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "db/TableState.h"

#include "framework/util/ValueCell.h"

#include "structure/FormObjects.h"

#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTextEdit.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The cursors of a splitter taller than wide and of one wider than tall.
constexpr int16_t kSplitterAcrossCursor = 500;
constexpr int16_t kSplitterAlongCursor = 352;

// A frame's text through the filter when there is one.
void PutFrameText(VFrameTextEdit& frame, VInputFilter* filter, const std::string& text)
{
    if (filter != nullptr) {
        // The value laid into the filter's mask: what it cannot take stays out.
        VText value;
        TextEditStringFromUnits(TextEditUnitsOfMacText(text), value);
        filter->SetEditFrameText(value, frame);
        return;
    }
    frame.SetCharacters(TextEditUnitsOfMacText(text), kTextEditReplaceAll);
}

bool IsComboBox(const FormObject& o)
{
    return o.kind == FormObjectKind::kActive && o.objectType == kKindComboBox;
}

// The shared drawing editor's creation options: transparent (0x40), 0x4
// and 0x10000; hidden. It is an edit frame of the class the objects' own
// frames are (their entry filters work on the frame, not in it), so that
// one layout code draws a text typed into or not; it takes no keys.
constexpr uint32_t kDrawingEditorOptions = 0x10044;
// Its options for a text of one line and for one of several lines (a
// rectangle at least one and a half lines high).
constexpr uint32_t kOneLineOptions = 0x10;
constexpr uint32_t kSeveralLinesOptions = 0x80085;
// Lines broken at word ends only, for a measure with wrapping.
constexpr uint32_t kWrapMeasureOptions = 0x85;

// What was last applied to the shared editor; invalid: nothing is known,
// everything is applied at the next use.
struct DrawingEditorSettings {
    bool valid = false;
    uint32_t options = 0;
    uint32_t textColour = 0;
    std::string fontName;
    int16_t fontSize = 0;
    int16_t style = 0;
    const VPainter* painter = nullptr;
    int16_t alignment = 0;
};

std::unique_ptr<VFrameTextEdit> sDrawingEditor;
DrawingEditorSettings sDrawingSettings;
int64_t sSettingsSent = 0;

NativeRichAlign RichAlignOf(int16_t editAlignment)
{
    switch (editAlignment) {
    case 2: return NativeRichAlign::kRight;
    case 3: return NativeRichAlign::kCentre;
    default: return NativeRichAlign::kLeft;
    }
}

// Whether the program's text runs right to left.
bool SystemRightToLeft()
{
    return IntlMgrFlag9(0) && IntlMgrFlag8(0);
}

// The painter in the object's font, size and style (styleOverride, 0 or
// more, replaces the object's), as an edit frame's font is made; answers
// one line's height (ascent, descent, leading and one).
int32_t UseObjectTextFont(VPainter& painter, const FormObject& o, int16_t styleOverride, std::string* fontName)
{
    unsigned char name[256] = {};
    TbGetFontName(o.font, name);
    fontName->assign(reinterpret_cast<const char*>(name + 1), name[0]);
    if (name[0] != 0) {
        VStr<255> face;
        face.FromMacPString(name);
        painter.SetFontName(face);
    } else {
        painter.UseStandardFont(0);
    }
    painter.SetFontSize(o.fontSize > 0 ? o.fontSize : 12, false);
    painter.SetFontStyle(styleOverride >= 0 ? uint8_t(styleOverride) : o.style);
    return painter.GetFontAscent() + painter.GetFontDescent() + std::max<int32_t>(0, painter.GetFontLeading()) + 1;
}

} // namespace

VFormObject_Control::VFormObject_Control(VFormContext* context, FormObject* description, int32_t page)
    : VFormObject(context, description, page)
{
    MakeSharedDrawingEditor();
}

// --- the shared drawing editor ---

void VFormObject_Control::MakeSharedDrawingEditor()
{
    if (sDrawingEditor != nullptr)
        return;
    const VRect empty(0, 0, 0, 0);
    sDrawingEditor = std::make_unique<VFrameTextEdit>(nullptr, kDrawingEditorOptions, &empty, nullptr);
    sDrawingSettings.valid = false;
}

VFrameTextEdit* VFormObject_Control::SharedDrawingEditor()
{
    return sDrawingEditor.get();
}

void VFormObject_Control::DisposeSharedDrawingEditor()
{
    sDrawingEditor.reset();
    sDrawingSettings.valid = false;
}

int64_t VFormObject_Control::SharedEditorSettingsSent()
{
    return sSettingsSent;
}

bool VFormObject_Control::PrepareSharedEditor(VPainter& painter, const FormObject& o, const std::string& fontName,
    const std::string& text, const Rect& rect, uint32_t options, int16_t styleOverride, int16_t alignmentCode,
    int32_t foreColor)
{
    if (sDrawingEditor == nullptr)
        return false;
    VFrameTextEdit& editor = *sDrawingEditor;
    DrawingEditorSettings wanted;
    wanted.valid = true;
    wanted.options = options;
    wanted.fontName = fontName;
    wanted.fontSize = o.fontSize > 0 ? o.fontSize : 12;
    wanted.style = styleOverride >= 0 ? styleOverride : int16_t(o.style);
    wanted.painter = &painter;
    SetFormTextColor(painter, foreColor);
    uint8_t red = 0, green = 0, blue = 0;
    painter.GetTextColorParts(&red, &green, &blue);
    wanted.textColour = uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16);
    wanted.alignment = AlignmentToEditAlignment(alignmentCode, SystemRightToLeft());
    DrawingEditorSettings& last = sDrawingSettings;
    if (!last.valid || last.options != wanted.options) {
        editor.SetOptionBits(wanted.options);
        ++sSettingsSent;
    }
    if (!last.valid || last.textColour != wanted.textColour) {
        editor.SetTextColour(wanted.textColour);
        ++sSettingsSent;
    }
    if (!last.valid || last.fontName != wanted.fontName || last.fontSize != wanted.fontSize
        || last.style != wanted.style || last.painter != wanted.painter) {
        // The painter's font, as an object's own frame takes it.
        editor.SetTextFont(painter.GetNativeFont());
        ++sSettingsSent;
    }
    // The text, the place and the size, always; the caret at the start so
    // that the text shows from its beginning. The alignment stays with
    // the editor from one text to the next: it is set only when it changes.
    editor.SetCharacters(TextEditUnitsOfMacText(text), kTextEditReplaceKeepingAlignment);
    editor.SetSelection(0, 0);
    const int32_t width = int32_t(rect.right) - rect.left;
    const int32_t height = int32_t(rect.bottom) - rect.top;
    editor.MoveTo(rect.left, rect.top, /*redraw=*/0);
    if (editor.GetWidth() != width || editor.GetHeight() != height)
        editor.Resize(width, height, /*redraw=*/0);
    if (editor.GetAlignment() != RichAlignOf(wanted.alignment)) {
        (void)editor.SetAlignment(RichAlignOf(wanted.alignment), kTextEditScopeAll);   // setters answer 0
        ++sSettingsSent;
    }
    last = wanted;
    return true;
}

bool VFormObject_Control::DrawDisplayLine(VFormObject& object, VPainter& painter, const std::string& text,
    const Rect& rect, int16_t styleOverride, int16_t alignmentCode, int32_t foreColor)
{
    const FormObject& o = *object.Description();
    if (o.font == kTbPasswordFont || painter.GetDC() == nullptr)
        return false;
    FormDisplayText& shown = object.DisplayText();
    const int16_t size = o.fontSize > 0 ? o.fontSize : 12;
    const int16_t style = styleOverride >= 0 ? styleOverride : int16_t(o.style);
    if (shown.nativeFont == nullptr || shown.painter != &painter || shown.device != painter.GetDC()
        || shown.font != o.font || shown.size != size || shown.style != style) {
        std::string fontName;
        shown.lineHeight = UseObjectTextFont(painter, o, styleOverride, &fontName);
        NativeFont* font = painter.GetNativeFont();
        NativeFontRetain(font);
        NativeFontRelease(shown.nativeFont);
        shown.nativeFont = font;
        shown.painter = &painter;
        shown.device = painter.GetDC();
        shown.font = o.font;
        shown.size = size;
        shown.style = style;
    }
    const int32_t width = int32_t(rect.right) - rect.left;
    const int32_t height = int32_t(rect.bottom) - rect.top;
    if (int64_t(height) * 2 >= int64_t(shown.lineHeight) * 3 || !shown.line.Set(shown.nativeFont, text))
        return false;
    SetFormTextColor(painter, foreColor);
    uint8_t red = 0, green = 0, blue = 0;
    painter.GetTextColorParts(&red, &green, &blue);
    const uint32_t colour = uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16);
    const NativeRichAlign align = RichAlignOf(AlignmentToEditAlignment(alignmentCode, SystemRightToLeft()));
    VPainterClipSaver clip(painter);
    VFormObject::UpdateEditClip(painter, rect);
    VPainterOriginGuard origin(painter, rect.left, rect.top);
    shown.line.Draw(painter, width, align, colour);
    return true;
}

void VFormObject_Control::DrawTextInRect(VPainter& painter, const std::string& text, const Rect& rect, bool transparent,
    int16_t styleOverride, int16_t alignmentCode, const int32_t* colours)
{
    DrawTextInRect(*this, painter, text, rect, transparent, styleOverride, alignmentCode, colours);
}

void VFormObject_Control::DrawTextInRect(VFormObject& object, VPainter& painter, const std::string& text,
    const Rect& rect, bool transparent, int16_t styleOverride, int16_t alignmentCode, const int32_t* colours)
{
    const FormObject& o = *object.Description();
    const int32_t width = int32_t(rect.right) - rect.left;
    const int32_t height = int32_t(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0)
        return;
    const int32_t fore = colours != nullptr ? colours[0] : o.foreColor;
    const int32_t back = colours != nullptr ? colours[1] : o.backColor;
    if (!transparent) {
        SetFormFillColor(painter, back);
        painter.SetFillPattern(kPatternSolid);
        painter.FillRectXYWH(rect.left, rect.top, width, height);
    }
    if (sDrawingEditor != nullptr
        && DrawDisplayLine(object, painter, text, rect, styleOverride, alignmentCode, fore)) {
        painter.SetFontStyle(0);
        ResetFormPen(painter);
        return;
    }
    std::string fontName;
    const int32_t line = UseObjectTextFont(painter, o, styleOverride, &fontName);
    // The editor draws over the erased background: transparent always.
    uint32_t options = kTextEditOptionTransparent;
    if (o.font == kTbPasswordFont)
        options |= kTextEditOptionPassword;
    const bool severalLines = int64_t(height) * 2 >= int64_t(line) * 3;
    options |= severalLines ? kSeveralLinesOptions : kOneLineOptions;
    // The lines end where the form's text drawing ends them.
    const std::string shown =
        severalLines ? BreakTextAtWidth(painter, text.data(), int32_t(text.size()), width - 1) : text;
    if (!PrepareSharedEditor(painter, o, fontName, shown, rect, options, styleOverride, alignmentCode, fore))
        return;
    VFrameTextEdit& editor = *sDrawingEditor;
    int32_t topLine = 0;
    if (severalLines && object.TextScrollOffset() > 0) {
        // A text that became shorter keeps its last page in view.
        const int32_t lineHeight = std::max(1, editor.GetLineHeight());
        const int32_t last = std::max(0, editor.GetLineCount() - height / lineHeight) * lineHeight;
        object.SetTextScrollOffset(int16_t(std::min<int32_t>(object.TextScrollOffset(), std::min(last, 32767))));
        topLine = object.TextScrollOffset() / lineHeight;
    }
    editor.SetTopLine(topLine);
    DrawEditBoxContent(painter, editor, rect);
    painter.SetFontStyle(0);
    ResetFormPen(painter);
}

void VFormObject_Control::MeasureText(VPainter& painter, const std::string& text, const Rect& rect, int32_t* width,
    int32_t* height, bool wrap, int16_t styleOverride)
{
    const FormObject& o = *Description();
    std::string fontName;
    const int32_t line = UseObjectTextFont(painter, o, styleOverride, &fontName);
    const int32_t boxWidth = int32_t(rect.right) - rect.left;
    const int32_t boxHeight = int32_t(rect.bottom) - rect.top;
    uint32_t options = o.font == kTbPasswordFont ? kTextEditOptionPassword : 0;
    if (wrap)
        options |= kWrapMeasureOptions;
    else
        options |= int64_t(boxHeight) * 2 >= int64_t(line) * 3 ? kSeveralLinesOptions : kOneLineOptions;
    const std::string shown = wrap ? BreakTextAtWidth(painter, text.data(), int32_t(text.size()), boxWidth - 1) : text;
    int32_t w = 0, h = 0;
    if (PrepareSharedEditor(painter, o, fontName, shown, rect, options, styleOverride, 0, o.foreColor))
        sDrawingEditor->MeasureText(&w, &h, nullptr, painter.IsPrinter() != 0);
    painter.SetFontStyle(0);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void VFormObject_Control::ApplyFrameAlignment(int16_t alignmentCode)
{
    if (fEditFrame == nullptr)
        return;
    const NativeRichAlign align = RichAlignOf(AlignmentToEditAlignment(alignmentCode, SystemRightToLeft()));
    if (fEditFrame->GetAlignment() == align)
        return;
    // Laying the text out again is no change of it.
    const bool modified = fEditFrame->IsModifiedMark();
    const bool changed = fEditFrame->IsChanged();
    (void)fEditFrame->SetAlignment(align, kTextEditScopeAll);   // setters answer 0
    fEditFrame->SetModifiedMark(modified);
    fEditFrame->SetChanged(changed);
}

bool VFormObject_Control::IsButtonKind() const
{
    if (Description()->kind != FormObjectKind::kActive)
        return false;
    switch (Description()->objectType) {
    case 2: case 7: case 8: case 16: case 21: case 25: case 26: case 28: case 30: case 31:
        return true;
    default:
        return false;
    }
}

VFormObject_Control::~VFormObject_Control()
{
    DisposeEditFrame();
}

// --- the edit frame ---

VFrameTextEdit* VFormObject_Control::CreateEditFrame(bool rowEditor, bool severalLines)
{
    if (fOwnFrame != nullptr || fRichEditor != nullptr)
        return rowEditor ? nullptr : fEditFrame;
    // A row's editor belongs to the list that lends it (SetEditFrame).
    if (rowEditor)
        return nullptr;
    if (severalLines) {
        fRichEditor = std::make_unique<VRTFTextEditor>(nullptr, nullptr, true, false);
        fEditFrame = &fRichEditor->Field();
        // The lines typed wrap at the object's width, as its drawn text
        // does, unless the object scrolls sideways.
        (void)fEditFrame->SetOption(kTextEditOptionMultiline, true);   // a property every control has
        (void)fEditFrame->SetOption(kTextEditOptionWordWrap, !Description()->horizontalBar);   // likewise
    } else {
        fOwnFrame = std::make_unique<VFrameTextEdit>(nullptr, kTextEditCreateVisible, nullptr, nullptr);
        fEditFrame = fOwnFrame.get();
    }
    if (IsHidden())
        fEditFrame->SetEditorVisibleQuietly(false);
    // The input method's composition shows in the object as it changes.
    fEditFrame->GetNativeEdit().SetRedrawHandler(
        [](void* self) {
            auto* object = static_cast<VFormObject_Control*>(self);
            object->MarkDirty(false);
            object->Invalidate(false);
        },
        this);
    return fEditFrame;
}

void VFormObject_Control::CreateVariableEditFrame(bool severalLines)
{
    if (CreateEditFrame(/*rowEditor=*/false, severalLines) == nullptr)
        return;
    ShowDisplayText();
    fEditFrame->ClearUndo();
    // The value's stamp as shown now: a refresh reloads only a change.
    (void)HasValueChanged(/*update=*/true);   // the answer is only the stamp's news
}

void VFormObject_Control::CreateNativeParts(bool severalLines)
{
    if (fEditFrame != nullptr)
        return;
    const FormObject& o = *Description();
    const bool typed = o.kind == FormObjectKind::kField
        ? NeedsLiveEdit()
        : o.kind == FormObjectKind::kActive && (o.objectType == kDisplayEnterable || o.objectType == kDisplayNonEnterable);
    if (typed)
        CreateVariableEditFrame(severalLines);
}

void VFormObject_Control::SetEditFrame(VFrameTextEdit* frame)
{
    if (frame != nullptr) {
        fRowEditor = frame;
        fEditFrame = frame;
        return;
    }
    fRowEditor = nullptr;
    fEditFrame = fRichEditor != nullptr ? &fRichEditor->Field() : fOwnFrame.get();
}

void VFormObject_Control::DisposeEditFrame()
{
    DisposeEntryFilter();
    fEditing = false;
    if (fRowEditor != nullptr && fEditFrame == fRowEditor) {
        // The row's editor is the list's: the object gets its own back.
        SetEditFrame(nullptr);
        return;
    }
    fEditFrame = nullptr;
    fRowEditor = nullptr;
    fOwnFrame.reset();
    fRichEditor.reset();
}

VFrameTextEdit* VFormObject_Control::MarkForRefresh()
{
    if (fEditFrame == nullptr)
        return nullptr;
    fNeedsReload = true;
    return fEditFrame;
}

void VFormObject_Control::SetEditEnterable(bool enterable)
{
    if (fEditFrame == nullptr)
        return;
    (void)fEditFrame->SetOption(kTextEditOptionReadOnly, !enterable);   // answers the old state only
}

void VFormObject_Control::RestoreSelection(int32_t oldLength, int32_t start, int32_t end, bool focused)
{
    if (fEditFrame == nullptr)
        return;
    const int32_t length = fEditFrame->GetTextLength();
    if (focused) {
        if (length == 0)
            fEditFrame->SetSelection(-1, -1);
        else if (start <= 0 && end >= oldLength)
            fEditFrame->SelectAll();
        else
            fEditFrame->SetSelection(std::min(start, length), std::min(end, length));
        return;
    }
    if (fRichEditor != nullptr) {
        fEditFrame->SetSelection(0, 0);
        fEditFrame->SetTopLine(0);
    }
}

// --- the text typed ---

bool VFormObject_Control::GetEditText(std::string* text) const
{
    text->clear();
    if (fEditFrame == nullptr)
        return false;
    if (fFilter != nullptr) {
        VText value;
        fFilter->GetEditFrameText(value, *fEditFrame);
        *text = MacTextOfTextEditUnits(TextEditUnitsOf(value));
        return true;
    }
    *text = MacTextOfTextEditUnits(fEditFrame->GetCharacters());
    return true;
}

bool VFormObject_Control::FindUnstorableCharacter(std::u16string* character) const
{
    if (fEditFrame == nullptr)
        return false;
    std::u16string units;
    if (fFilter != nullptr) {
        VText value;
        fFilter->GetEditFrameText(value, *fEditFrame);
        units = TextEditUnitsOf(value);
    } else {
        units = fEditFrame->GetCharacters();
    }
    for (size_t i = 0; i < units.size(); ++i) {
        const bool pair = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size();
        const std::u16string one = units.substr(i, pair ? 2 : 1);
        if (units[i] != u'?' && MacTextOfTextEditUnits(one) == "?") {
            *character = one;
            return true;
        }
        if (pair)
            ++i;
    }
    return false;
}

void VFormObject_Control::SetEditText(const std::string& text)
{
    if (fEditFrame == nullptr)
        return;
    VNoDrawFrameTextEdit noDraw(fEditFrame);
    PutFrameText(*fEditFrame, fFilter.get(), text);
}

bool VFormObject_Control::IsModified() const
{
    return fEditFrame != nullptr ? fEditFrame->IsModifiedMark() : fModified;
}

void VFormObject_Control::SetModified(bool modified)
{
    fModified = modified;
    if (fEditFrame != nullptr)
        fEditFrame->SetModifiedMark(modified);
}

void VFormObject_Control::LoadEditText(bool selectAll)
{
    if (fEditFrame == nullptr)
        return;
    std::string text;
    // An undefined value shows nothing.
    (void)GetEditString(&text);
    const int32_t caret = fEditFrame->GetSelectionActive();
    {
        VNoDrawFrameTextEdit noDraw(fEditFrame);
        PutFrameText(*fEditFrame, fFilter.get(), text);
    }
    fNeedsReload = false;
    // A frame of several lines keeps its caret even where the whole text
    // would be selected (entered by the keyboard): typing goes in where it
    // stood, the start the first time.
    if (selectAll && fRichEditor == nullptr) {
        // Typing replaces the whole text (a filter with a mask keeps its
        // one-character selection on the first position).
        if (fFilter == nullptr || fFilter->GetMask().empty())
            fEditFrame->SetSelection(0, -1);
        return;
    }
    const int32_t at = std::min(fRichEditor != nullptr ? fRememberedCaret : caret, fEditFrame->GetTextLength());
    fEditFrame->SetSelection(at, at);
}

void VFormObject_Control::CompileEntryFilter()
{
    fFilter.reset();
    const FormObject& o = *Description();
    // A query's example is typed freely (its comparator first).
    std::string example;
    if (!o.entryFilter.empty() && !Context()->ExampleTextOf(o, &example))
        fFilter = std::make_unique<VCompositeInputFilter>(TextEditUnitsOfMacText(o.entryFilter));
}

void VFormObject_Control::DisposeEntryFilter()
{
    if (fEditFrame != nullptr && fEditFrame->GetInputFilter() == fFilter.get())
        fEditFrame->SetInputFilter(nullptr);
    fFilter.reset();
}

// --- entering and leaving ---

bool VFormObject_Control::OnGettingFocus(bool severalLines, bool selectAll)
{
    // An object grown to several lines, or shrunk to one, since its frame
    // was made edits in a frame of its new kind.
    if (fEditFrame != nullptr && fEditFrame != fRowEditor && (fRichEditor != nullptr) != severalLines)
        DisposeEditFrame();
    if (CreateEditFrame(/*rowEditor=*/false, severalLines) == nullptr)
        return false;
    CompileEntryFilter();
    fEditFrame->SetInputFilter(nullptr);
    LoadEditText(selectAll);
    if (fFilter != nullptr)
        fEditFrame->SetInputFilter(fFilter.get());
    // What was done to the text before it was entered is not undone.
    fEditFrame->ClearUndo();
    SetModified(false);
    // No dialect is switched to: the form objects here keep no script code
    // of their own, every object types in the program's one dialect.
    if (fRichEditor != nullptr && fEditFrame == &fRichEditor->Field())
        fRichEditor->GainFocus();
    else
        fEditFrame->GainFocus();
    fEditing = true;
    // What the value is as the object takes the focus: a method's change
    // from now on reaches the frame.
    (void)HasValueChanged(/*update=*/true);   // only the stamp is wanted
    return true;
}

bool VFormObject_Control::OnLosingFocus()
{
    if (fEditFrame == nullptr || !fEditing)
        return true;
    fEditing = false;
    fRememberedCaret = fEditFrame->GetSelectionActive();
    const int32_t topLine = fEditFrame->GetTopLine();
    if (fRichEditor != nullptr && fEditFrame == &fRichEditor->Field())
        fRichEditor->LoseFocus(nullptr);
    else
        fEditFrame->LoseFocus(nullptr);
    DisposeEntryFilter();
    ShowDisplayText();
    if (fRichEditor != nullptr) {
        // A text of several lines keeps the lines it showed.
        const int32_t at = std::min(fRememberedCaret, fEditFrame->GetTextLength());
        fEditFrame->SetSelection(at, at);
        fEditFrame->SetTopLine(topLine);
    }
    MarkDirty(false);
    return true;
}

void VFormObject_Control::ShowDisplayText()
{
    if (fEditFrame == nullptr)
        return;
    std::string text;
    int16_t alignment = 0;
    // An undefined value shows nothing.
    if (IsComboBox(*Description()))
        (void)static_cast<const VFormObject_ComboBox*>(this)->GetDisplayText(&text);
    else
        (void)GetDisplayString(&text, &alignment);
    VNoDrawFrameTextEdit noDraw(fEditFrame);
    const std::u16string units = TextEditUnitsOfMacText(text);
    // The caret and the scroll stay when the text is the same.
    if (units != fEditFrame->GetCharacters())
        fEditFrame->SetCharacters(units, kTextEditReplaceAll);
    fNeedsReload = false;
}

// --- refresh ---

bool VFormObject_Control::UpdateDisplay(bool)
{
    return Description()->kind == FormObjectKind::kField ? RefreshField(-1) : RefreshVariable(-1);
}

bool VFormObject_Control::RefreshField(int32_t)
{
    return ReloadFromValue();
}

bool VFormObject_Control::RefreshVariable(int32_t)
{
    // A splitter's variable holds its offset from its place in the form:
    // a new offset is queued as a move by the difference.
    if (IsSplitterObject(Description(), nullptr)) {
        int32_t offset = 0;
        if (HasValueChanged(/*update=*/true) && GetSplitterVariable(*this, &offset))
            if (auto* input = dynamic_cast<saisierec*>(Context()))
                input->RecordSplitterMove(Description(),
                    int32_t(std::clamp<int64_t>(int64_t(offset) - SplitterOffset(), INT32_MIN, INT32_MAX)));
        return false;
    }
    return ReloadFromValue();
}

bool VFormObject_Control::ReloadFromValue()
{
    const bool changed = HasValueChanged(/*update=*/true);
    if (!changed && !fNeedsReload)
        return false;
    Invalidate(false);
    // A row's editor is the list's to load.
    if (fEditFrame == nullptr || fEditFrame == fRowEditor) {
        fNeedsReload = false;
        return true;
    }
    if (!fEditing) {
        ShowDisplayText();
        return true;
    }
    // The object typed into takes the value a method gave it, unless it
    // shows that text already.
    std::string now;
    std::string value;
    (void)GetEditText(&now);   // the frame is there: the text is read
    (void)GetEditString(&value);   // an undefined value edits as nothing
    fNeedsReload = false;
    if (now == value)
        return true;
    int32_t start = 0;
    int32_t end = 0;
    fEditFrame->GetSelection(&start, &end);
    const int32_t oldLength = fEditFrame->GetTextLength();
    SetEditText(value);
    RestoreSelection(oldLength, start, end, /*focused=*/true);
    if (auto* input = dynamic_cast<saisierec*>(Context()))
        input->EditFrameReloaded(this);
    return true;
}

void VFormObject_Control::RefreshInSubform()
{
    // The subforms round the object, from the outermost inwards.
    std::vector<std::pair<VFormContext*, Rect>> reveals;
    for (VFormContext* context = Context(); context != nullptr && context->Enclosing() != nullptr;
         context = context->Enclosing())
        if (const auto* list = dynamic_cast<const sousrec*>(context); list != nullptr && list->SubformObject() != nullptr)
            reveals.emplace_back(context->Enclosing(), list->SubformObject()->GetRect());
    for (auto it = reveals.rbegin(); it != reveals.rend(); ++it)
        (void)it->first->RevealRect(it->second);   // a subform already in view stays
    if (Context() != nullptr)
        (void)Context()->RevealRect(GetRect());   // an object already in view stays
}

void VFormObject_Control::AdjustCursor(Point) const
{
    const FormObject& o = *Description();
    bool vertical = false;
    if (IsSplitterObject(&o, &vertical)) {
        if (GetBoundValue()) {
            TbSetArrowCursor();
            return;
        }
        const Rect r = GetRect();
        const bool tall = int32_t(r.bottom) - r.top > int32_t(r.right) - r.left;
        // A splitter's cursors come from the program's resources; without
        // them the arrow shows.
        TbSetCursor(TbGetCursor(tall ? kSplitterAcrossCursor : kSplitterAlongCursor));
        return;
    }
    bool text = false;
    if (fEditing && fEditFrame != nullptr)
        text = !fEditFrame->HasOption(kTextEditOptionReadOnly);
    else if (o.kind == FormObjectKind::kField)
        text = IsObjectEnterableFlag(*this) && NeedsLiveEdit();
    else if (o.kind == FormObjectKind::kActive && o.objectType == kDisplayEnterable)
        text = !GetBoundValue() && NeedsLiveEdit();
    if (text)
        TbSetCursor(TbGetCursor(kTbIBeamCursor));
    else
        TbSetArrowCursor();
}

// --- what the object is ---

bool VFormObject_Control::NeedsLiveEdit() const
{
    ValueCell cell;
    bool owned = false;
    if (!GetValue(&cell, &owned))
        return Description()->kind == FormObjectKind::kActive;
    const uint8_t type = CellType(&cell);
    ReleaseValue(&cell, owned);
    return type != kCellPicture && type != kCellBoolean && type != kCellBlob;
}

bool VFormObject_Control::IsFieldEditable() const
{
    const FormObject& o = *Description();
    if (o.kind != FormObjectKind::kField || Context() == nullptr)
        return false;
    // A field whose entry byte forbids entry is shown only.
    if (!IsObjectEnterableFlag(*this))
        return false;
    if (const auto* input = dynamic_cast<const saisierec*>(Context()))
        return input->ModificationAllowed();
    return AsListContext(Context()) != nullptr;
}

int16_t VFormObject_Control::AlignmentToEditAlignment(int16_t code, bool rightToLeft)
{
    switch (code) {
    case 8:
        return 1;
    case 9:
        return 2;
    case 11:
        return 3;
    default:
        return rightToLeft ? 2 : 1;
    }
}

void VFormObject_Control::OnMoved(const Rect& oldRect, const Rect& newRect)
{
    VFormObject::OnMoved(oldRect, newRect);
    // The frame takes the object's new size as it is drawn; a text of one
    // line that left the focus shows its value again from its start.
    if (fEditFrame != nullptr && !fEditing && fEditFrame != fRowEditor)
        MarkForRefresh();
}

void VFormObject_Control::OnVisibilityChanged(bool hidden)
{
    VFormObject::OnVisibilityChanged(hidden);
    if (fEditFrame != nullptr && fEditFrame != fRowEditor) {
        VNoDrawFrameTextEdit noDraw(fEditFrame);
        fEditFrame->SetEditorVisibleQuietly(!hidden);
    }
}

void VFormObject_Control::GetExitKeys(uint8_t set[32]) const
{
    VFormObject::GetExitKeys(set);
    const auto* input = dynamic_cast<const saisierec*>(Context());
    if (input == nullptr || input->GetCurrentObject() != this || !input->CurrentTakesReturn())
        return;
    BitFieldClear(set, 13, kBitField256Size);
    BitFieldClear(set, 3, kBitField256Size);
}

// --- the combo box ---

VFormObject_ComboBox::VFormObject_ComboBox(VFormContext* context, FormObject* description, int32_t page)
    : VFormObject_Control(context, description, page)
{
}

bool VFormObject_ComboBox::CanEnter(int32_t mode) const
{
    VFormContext* context = Context();
    const auto* input = context != nullptr ? dynamic_cast<const saisierec*>(context->GetEntryContext()) : nullptr;
    if (input != nullptr && !input->ModificationAllowed())
        return false;
    return VFormObject_Control::CanEnter(mode);
}

bool VFormObject_ComboBox::GetDisplayText(std::string* text) const
{
    text->clear();
    // The element as the pop-ups show it; an array without it shows nothing.
    return GetComboElementText(text);
}

int16_t VFormObject_ComboBox::GetTextAlignment() const
{
    const int16_t alignment = GetAlignment();
    return alignment != 0 ? alignment : int16_t(8);
}

VFormObject_Control* ControlOf(VFormObject* object)
{
    return dynamic_cast<VFormObject_Control*>(object);
}

const VFormObject_Control* ControlOf(const VFormObject* object)
{
    return dynamic_cast<const VFormObject_Control*>(object);
}

// --- the record ---

namespace {

// Whether the text reads as a number: digits, the decimal separator and
// spaces only (an empty text too).
bool IsNumberText(const std::string& text)
{
    const unsigned char separator = TbGetIntlResource().decimalSeparator;
    return std::all_of(text.begin(), text.end(), [separator](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= '0' && u <= '9') || u == separator || u == ' ';
    });
}

// The variable of an active object takes the text as a value of the kind.
bool StoreVariableText(const FormObject& o, uint8_t kind, const std::string& text)
{
    unsigned char name[32] = {};
    const uint8_t scope = ActiveObjectVariable(o, name);
    if (scope == 0)
        return false;
    if (kind == kCellText || kind == kCellString || kind == kCellFixedString) {
        // The variable converts the Text to its own kind (a fixed string
        // keeps what fits) and keeps a copy of it.
        ValueCell textCell;
        if (!TextCellOfTyped(text, &textCell))
            return false;
        VarRef reference;
        std::memcpy(reference.name, name, size_t(name[0]) + 1);
        reference.kind = scope;
        const bool stored = AssignVariableByRef(nullptr, scope, reference, &textCell, false, false);
        VFormObject::ReleaseValue(&textCell, true);
        return stored;
    }
    unsigned char pascal[256];
    pascal[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(pascal + 1, text.data(), pascal[0]);
    ValueCell typed;
    ResetCell(&typed);
    SetCellType(&typed, kind);
    if (TextToValue(pascal, &typed, 0, 0) != 0)
        return false;
    return SetVariableByName(nullptr, scope, name, &typed);
}

} // namespace

bool TextCellOfTyped(const std::string& text, ValueCell* cell)
{
    ResetCell(cell);
    const size_t length = std::min<size_t>(text.size(), size_t(kMaxOperatorText));
    Handle characters = TbNewHandle(int32_t(length));
    if (characters == nullptr)
        return false;
    if (length > 0)
        std::memcpy(*characters, text.data(), length);
    SetCellType(cell, kCellText);
    SetCellWord(cell, kCellTextLengthOffset, int16_t(length));
    SetCellHandle(cell, kCellTextHandleOffset, characters);
    return true;
}

void VFormObject_Control::PrepareForRecord(bool newRecord)
{
    if (newRecord)
        ApplyDefaultValue();
    // The buttons' variables that hold no number become 0.
    (void)ResetButtonVariable(*this, /*reset=*/false);   // false: nothing to reset
    // The pop-ups and the combo boxes of a stored choice list take its
    // items again.
    const FormObject* o = Description();
    if (o != nullptr && o->kind == FormObjectKind::kActive
        && (o->objectType == kDisplayPopup || o->objectType == kKindDropDownList || o->objectType == kKindComboBox
            || o->objectType == kKindPopupAsCombo))
        (void)ReloadLinkedArray(*this);   // one without a choice list keeps its array
}

void VFormObject_Control::ApplyDefaultValue()
{
    const FormObject* o = Description();
    if (o == nullptr || o->defaultValue.empty())
        return;
    unsigned char text[256];
    text[0] = uint8_t(std::min<size_t>(o->defaultValue.size(), 255));
    std::memcpy(text + 1, o->defaultValue.data(), text[0]);
    // #N counts in the field's own table, a variable's in the form's.
    const VKQPointer pointer = GetFieldRef();
    const int16_t table = pointer.GetKind() == VKQPointer::Kind::kField && pointer.Table() > 0
        ? pointer.Table()
        : Context()->TableNumber();
    const uint8_t answer = ExpandDefaultValue(text, table, nullptr);
    const std::string expanded(reinterpret_cast<const char*>(text + 1), text[0]);
    if (o->kind == FormObjectKind::kField) {
        // The field's type converts the text; one it cannot take is left.
        (void)StoreTextInField(*Context(), *o, expanded);   // a text the field refuses leaves it empty
        MarkForRefresh();
        MarkDirty(false);
        return;
    }
    if (o->kind != FormObjectKind::kActive)
        return;
    ValueCell value;
    bool owned = false;
    uint8_t kind = GetValue(&value, &owned) ? CellType(&value) : kCellUndefined;
    ReleaseValue(&value, owned);
    if (kind == kCellUndefined)
        kind = answer != kCellText ? answer : IsNumberText(expanded) ? kCellReal : kCellText;
    switch (kind) {
    case kCellReal:
    case kCellText:
    case kCellString:
    case kCellDate:
    case kCellBoolean:
    case kCellLongint:
    case kCellTime:
    case kCellFixedString:
    case kCellLong64: break;
    default: return;   // pictures, arrays and the like keep their value
    }
    if (StoreVariableText(*o, kind, expanded)) {
        MarkForRefresh();
        MarkDirty(false);
    }
}

void VFormContext::PrepareObjectsForRecord()
{
    // A new record: the table's current record is the one being made, in
    // a form that is neither a list nor a dialog.
    const auto* entry = dynamic_cast<const saisierec*>(this);
    const bool dialog = entry != nullptr && entry->IsDialog();
    const TableState* state = TableNumber() > 0 ? GetTableState(TableNumber()) : nullptr;
    const bool newRecord = !IsListContext() && !dialog && state != nullptr && state->record != nullptr
        && state->recordNumber == kNewRecord;
    for (VFormObjectIterator it(FormRecord()); it.Current() != nullptr; it.Next()) {
        VFormObject* object = ObjectOf(it.Current());
        // A dialog's variables stay as its caller set them.
        if (dialog)
            continue;
        // The subforms list the record's subrecords from the top; the array
        // lists start at their tops with nothing chosen.
        if (auto* subform = dynamic_cast<VFormObject_Subform*>(object))
            subform->PrepareForRecord();
        else if (VFormObject_Array* array = ArrayListOf(object))
            array->PrepareForRecord();
        else if (VFormObject_Control* control = ControlOf(object))
            control->PrepareForRecord(newRecord);
        else if (object != nullptr)
            (void)ResetButtonVariable(*object, /*reset=*/false);   // false: nothing to reset
    }
}

// --- the controls of particular kinds ---

VFormObject_BevelButton::VFormObject_BevelButton(VFormContext* context, FormObject* description, int32_t page)
    : VFormObject_Control(context, description, page)
{
}

void VFormObject_BevelButton::SetFormatText(const std::string& title)
{
    const std::string& stored = Description()->title;
    const size_t at = stored.find(char(ParameterSeparator()));
    if (stored.empty() || at == std::string::npos) {
        unsigned char text[256];
        text[0] = uint8_t(std::min<size_t>(title.size(), 255));
        std::memcpy(text + 1, title.data(), text[0]);
        SetDisplayFormat(text);
        return;
    }
    VFormObject_Control::SetFormatText(title + stored.substr(at));
}

void VFormObject_BevelButton::SetDisplayFormat(const unsigned char* format)
{
    // A bevel button's parameter string is its title (the looks read it
    // there); the display format it is given goes into it.
    const std::string& stored = Description()->title;
    unsigned char base[256];
    base[0] = uint8_t(std::min<size_t>(stored.size(), 255));
    std::memcpy(base + 1, stored.data(), base[0]);
    unsigned char merged[256] = {};
    ParamStringMerger(base, format, merged);
    VFormObject_Control::SetFormatText(std::string(reinterpret_cast<const char*>(merged + 1), merged[0]));
    Invalidate(/*force=*/true);
}

std::unique_ptr<VFormObject_Control> NewControlObject(VFormContext* context, FormObject* description, int32_t page)
{
    if (description->kind == FormObjectKind::kActive) {
        switch (description->objectType) {
        case kKindComboBox: return std::make_unique<VFormObject_ComboBox>(context, description, page);
        case kKindBevelButton:
        case kKindStickyBevel:
        case kKindStickyBevelOther: return std::make_unique<VFormObject_BevelButton>(context, description, page);
        case kKindPictureButton: return std::make_unique<VFormObject_PictureButton>(context, description, page);
        case kKindPictureMenu: return std::make_unique<VFormObject_PictureMenu>(context, description, page);
        case kKindHierarchicalList:
        case kKindHierarchicalPopup: return std::make_unique<VFormObject_List>(context, description, page);
        default: break;
        }
    }
    return std::make_unique<VFormObject_Control>(context, description, page);
}
