// The runtime object of the objects that show data and may be entered or
// pressed: fields (type 1) and the active objects (type 9) that no more
// particular class takes. Such an object keeps its own edit frame: built
// the first time the object takes the focus (a combo box's as it is
// opened, for it types into it all its life) and kept on the object until
// the form closes, so that each object keeps its own caret, selection,
// scroll, undo and modified mark between two entries. While the object
// has the focus its frame holds the text being typed, through the object's
// compiled entry filter; when it leaves, the frame takes the value's
// display text again and the filter goes. The input context's edit box is
// the focused object's frame. One thread: the fiber of the process that
// shows the form.
//
// The object reads its description as the FormObject record it is (named
// members: font, colours, filter, choice list, scroll bars),
// never at stored byte offsets, and an object has no separate attribute
// record: what that record would hold is on the description. Nor is there a
// toolbox text-edit record: every object types into its edit frame, so the
// record's own steps (its value snapshot, its style, its attached list)
// are the frame's (its own undo, its font, the choice list opened over it).
#pragma once

#include "forms/runtime/VFormObject.h"

#include <cstdint>
#include <memory>
#include <string>

class VFrameTextEdit;
class VInputFilter;
class VPainter;
class VRTFTextEditor;

class VFormObject_Control : public VFormObject {
public:
    VFormObject_Control(VFormContext* context, FormObject* description, int32_t page);
    ~VFormObject_Control() override;
    // A variable shown as a button, a check box, a radio button, a bevel or
    // picture-like button, a combo box or a default button; never a field.
    bool IsButtonKind() const override;

    // --- the edit frame ---
    // The object's edit frame (null: none yet, or disposed).
    VFrameTextEdit* GetEditFrame() const { return fEditFrame; }
    bool HasEditFrame() const override { return fEditFrame != nullptr; }
    // Tab, Return and Enter, but while the object is typed into over
    // several lines (a text field or a variable a line and a half high)
    // Return and Enter type there.
    void GetExitKeys(uint8_t set[32]) const override;
    // The rich-text editor a frame of several lines is the field of (null
    // for a frame of one line): it takes that frame's keystrokes.
    VRTFTextEditor* GetRichEditor() const { return fRichEditor.get(); }
    // Makes the object's frame: a rich-text editor's field when it edits
    // several lines, a frame of its own otherwise; hidden while the object
    // is. With rowEditor the frame is a list row's editor, which the object
    // does not keep. Answers the frame (an existing one is kept).
    VFrameTextEdit* CreateEditFrame(bool rowEditor, bool severalLines);
    // A variable's frame, loaded with its value's display text.
    void CreateVariableEditFrame(bool severalLines);
    // As the form shows the object: a field whose value is typed as text
    // (NeedsLiveEdit) and an enterable or non-enterable variable (display
    // kinds 0 and 1) make their frame, loaded with the value's display
    // text; the others make theirs at their first focus.
    void CreateNativeParts(bool severalLines);
    // Another frame (a list row's editor) becomes the object's edit frame
    // for a while; null gives the object its own again.
    void SetEditFrame(VFrameTextEdit* frame);
    // Deletes the object's own frame and its filter; a row editor only
    // goes back to whoever made it.
    void DisposeEditFrame();
    // The frame is loaded again from the value at the next refresh; the
    // frame (null: none).
    VFrameTextEdit* MarkForRefresh();
    bool NeedsReload() const { return fNeedsReload; }
    // The frame takes typing (or is read-only).
    void SetEditEnterable(bool enterable);
    // After the frame's text was replaced: a focused object's empty text
    // puts the caret at the end, a selection that covered the whole old
    // text covers the whole new one, any other is selected again; an
    // object without the focus editing several lines puts its caret at the
    // start.
    void RestoreSelection(int32_t oldLength, int32_t start, int32_t end, bool focused);

    // --- the text typed ---
    // The frame's text as typed (through the filter: what its mask holds),
    // as Mac text; false and empty without a frame.
    bool GetEditText(std::string* text) const;
    // The first character typed that Mac text cannot hold (one UTF-16 unit,
    // or a surrogate pair), which GetEditText would turn into '?': true
    // with it in *character; false when every character fits.
    bool FindUnstorableCharacter(std::u16string* character) const;
    // Replaces the frame's text (through the filter), drawing held off.
    void SetEditText(const std::string& text);
    // The modified mark: the frame's own when the object has one, else the
    // object's.
    bool IsModified() const;
    void SetModified(bool modified);
    // The value's text for editing into the frame, under the filter; with
    // selectAll a frame of one line has its whole text selected (a filter
    // with a mask keeps its one-character selection on the first
    // position); a frame of several lines, and any frame without
    // selectAll, keeps its caret where it was.
    void LoadEditText(bool selectAll);
    // The object's compiled entry filter while it has the focus (null:
    // none, or not focused).
    VInputFilter* GetEntryFilter() const { return fFilter.get(); }
    void CompileEntryFilter();
    void DisposeEntryFilter();

    // --- entering and leaving ---
    // The object takes the focus: its frame is made when it has none, its
    // filter compiled, the value's text loaded for editing and the frame
    // activated. False when the object takes no typing (no frame).
    bool OnGettingFocus(bool severalLines, bool selectAll);
    // The object gives up the focus with its value accepted (the input
    // context has stored it and sent the events): the filter goes, the
    // frame shows the value's display text again (a frame of several lines
    // keeps its first line and its caret) and is deactivated. True: the
    // focus went.
    bool OnLosingFocus();
    bool IsEditing() const { return fEditing; }

    // Before a keystroke: the form scrolls so that the object shows, and
    // each subform it lies in shows it too (the subform first in its own
    // enclosing form, upwards).
    void RefreshInSubform();

    // The pointer at the point (window coordinates) over the object: the
    // text cursor over an object that takes typing now (its frame not
    // read-only), an enterable field of a value typed as text and an
    // enterable variable shown as text whose value is no picture (not
    // disabled); a splitter's own cursor (500 when it is taller than wide,
    // else 352); the arrow elsewhere.
    void AdjustCursor(Point point) const;

    // --- what the object is ---
    // Whether the value is edited as text: not a picture, boolean or
    // subtable value, nor a boolean field.
    bool NeedsLiveEdit() const;
    // Whether the field may be changed in the context: a list context's
    // fields of the plain kinds, an input context's fields its record may
    // change whose attribute record, when present, lets them be entered.
    bool IsFieldEditable() const;
    // The frame's alignment of an alignment code: 8 left (1), 9 right
    // (2), 11 centre (3); any other by the writing direction.
    static int16_t AlignmentToEditAlignment(int16_t code, bool rightToLeft);

    // --- the shared drawing editor ---
    // The text of an object that is not typed into is drawn by one hidden
    // editor that every control shares (made by the first control), laid
    // out by the same code as the objects' own frames, so that a text
    // stays where it is as its object takes or leaves the focus. Only the
    // settings that differ from the last ones applied are sent to it.
    //
    // Draws the text (Mac text) in the rectangle (the painter's
    // coordinates): erased to the object's background colour unless
    // transparent, in the object's font, size and style (styleOverride, 0
    // or more, replaces the style bits) and text colour, aligned by the
    // alignment code (8 left, 9 right, 11 centre, another by the writing
    // direction). A rectangle of at least one and a half lines shows the
    // text broken at word ends, from the object's scrolled line; colours,
    // when given, replace the text and background colours (a chosen row).
    void DrawTextInRect(VPainter& painter, const std::string& text, const Rect& rect, bool transparent,
        int16_t styleOverride = -1, int16_t alignmentCode = 0, const int32_t* colours = nullptr);
    // The same for any form object that shows values as text (an array's
    // rows): its description gives the font, size, style and colours.
    static void DrawTextInRect(VFormObject& object, VPainter& painter, const std::string& text, const Rect& rect,
        bool transparent, int16_t styleOverride = -1, int16_t alignmentCode = 0, const int32_t* colours = nullptr);
    // Measures the text as DrawTextInRect lays it out in the rectangle: the
    // widest line (margins included) and the lines' height; with wrap the
    // text breaks at word ends within the rectangle's width, else only at
    // its carriage returns.
    void MeasureText(VPainter& painter, const std::string& text, const Rect& rect, int32_t* width, int32_t* height,
        bool wrap, int16_t styleOverride = -1);
    // Makes the shared editor when it does not exist yet (the first
    // control, or the first other object that draws its values with it).
    static void MakeSharedDrawingEditor();
    // Deletes the shared editor at program end and marks its settings
    // invalid (a control made later makes it again).
    static void DisposeSharedDrawingEditor();
    // The shared editor; null before the first control and after its
    // disposal.
    static VFrameTextEdit* SharedDrawingEditor();
    // How many settings (options, colour, font, alignment) have been sent
    // to the shared editor since the program started.
    static int64_t SharedEditorSettingsSent();
    // The object's own frame takes the alignment code's alignment (its
    // modified and changed marks kept), when it has another.
    void ApplyFrameAlignment(int16_t alignmentCode);

    // --- refresh ---
    // The idle-time refresh of a field (RefreshField) or a variable
    // (RefreshVariable): a value that moved since it was last shown, or a
    // reload asked for, is drawn again and the frame takes it: the text to
    // edit when the object is typed into, the display text otherwise,
    // replaced only when it differs and the selection kept. True when the
    // object changed.
    bool UpdateDisplay(bool marked) override;
    bool RefreshField(int32_t row);
    bool RefreshVariable(int32_t row);

    void OnMoved(const Rect& oldRect, const Rect& newRect) override;
    void OnVisibilityChanged(bool hidden) override;

    // --- the record ---
    // The object readies itself for the record shown: with newRecord it
    // takes its default value; a button's variable that holds no number
    // becomes 0.
    void PrepareForRecord(bool newRecord);
    // The object's default value text, expanded (ExpandDefaultValue), goes
    // into its field (converted by the field's type) or its variable (an
    // undefined one takes the kind the text gives: a date, a time, a
    // number when it is made of digits, the decimal separator and spaces,
    // else a text; a defined one keeps its kind). Nothing without a
    // default value.
    void ApplyDefaultValue();

private:
    // The frame loaded again from the value (RefreshField and
    // RefreshVariable alike).
    bool ReloadFromValue();
    // The frame's text replaced by the display text, drawing held off.
    void ShowDisplayText();
    // The shared editor set up for the text in the rectangle (options,
    // colour, font, alignment when they changed; text, place and size
    // always); false when there is no editor. The painter is in the
    // object's text font already (UseObjectTextFont, which gave fontName).
    static bool PrepareSharedEditor(VPainter& painter, const FormObject& o, const std::string& fontName,
        const std::string& text, const Rect& rect, uint32_t options, int16_t styleOverride, int16_t alignmentCode,
        int32_t foreColor);
    // A text of one line shown and not typed into, drawn from what the
    // object keeps as the shared editor would draw it: the object's font is
    // made again only when the painter or the object's font changes, and its
    // text is laid out once a value. False when the text is not such a text
    // (the password font, a rectangle of several lines, a text the line
    // cannot draw as the editor): nothing is drawn then.
    static bool DrawDisplayLine(VFormObject& object, VPainter& painter, const std::string& text, const Rect& rect,
        int16_t styleOverride, int16_t alignmentCode, int32_t foreColor);

    // The object's own frame and the rich-text editor it is the field of
    // when it edits several lines; fEditFrame is the one in use (a row
    // editor while one is lent).
    std::unique_ptr<VFrameTextEdit> fOwnFrame;
    std::unique_ptr<VRTFTextEditor> fRichEditor;
    VFrameTextEdit* fEditFrame = nullptr;
    VFrameTextEdit* fRowEditor = nullptr;
    std::unique_ptr<VInputFilter> fFilter;
    bool fNeedsReload = false;
    bool fModified = false;
    bool fEditing = false;
    // Where the caret of a frame of several lines stood when it left.
    int32_t fRememberedCaret = 0;
};

// A combo box (display kind 25): an enterable text over its array's
// element. Its frame is made as it is opened and lives as long as the
// object.
class VFormObject_ComboBox final : public VFormObject_Control {
public:
    VFormObject_ComboBox(VFormContext* context, FormObject* description, int32_t page);

    // What it types goes into its array: entered only where the entry it
    // belongs to may modify, then by the rules of every object.
    bool CanEnter(int32_t mode) const override;
    // The array's current element as text (empty when it has none).
    bool GetDisplayText(std::string* text) const;
    // Tab, Return and Enter: Return always ends the entry.
    void GetExitKeys(uint8_t set[32]) const override { VFormObject::GetExitKeys(set); }
    // The object's alignment, else left (or right for a right-to-left
    // script).
    int16_t GetTextAlignment() const;
};

// A bevel button (display kinds 18 push, 19 toggle, 20 radio): its title
// is the first part of a parameter string whose other parts (after the
// program's parameter separator) say what the looks draw beside it. The
// string is kept as the object's title, where the looks read it, and the
// looks lay the button out again at each drawing, so that no drawing
// information is kept on the object. Nor is the part a press ended in: the
// method hears it as its event (38 the arrow part, 39 a long press) and
// nothing here asks for it afterwards.
class VFormObject_BevelButton final : public VFormObject_Control {
public:
    VFormObject_BevelButton(VFormContext* context, FormObject* description, int32_t page);

    // A new title replaces only the title part of the stored string; the
    // other parameters stay.
    void SetFormatText(const std::string& title) override;
    // A display format is merged into the parameter string, field by
    // field: its non-empty fields (the title first) replace the stored
    // ones, the others stay.
    void SetDisplayFormat(const unsigned char* format) override;
};

// The runtime object of a field or an active object that no more
// particular class takes: a control of the class its display kind asks
// for (a combo box, a bevel button, a picture button or menu, a
// hierarchical list), else a plain control.
std::unique_ptr<VFormObject_Control> NewControlObject(VFormContext* context, FormObject* description, int32_t page);

// The typed text as a Text value (to be cleared by the caller), cut only
// at the longest text a value holds. False when memory is short.
bool TextCellOfTyped(const std::string& text, ValueCell* cell);

// The object as a control (null: not one).
VFormObject_Control* ControlOf(VFormObject* object);
const VFormObject_Control* ControlOf(const VFormObject* object);
