// The editors that carry entry filters: VFilteredTextEdit, the framework's
// text edit frame with a filter, and the toolbox text-edit records that the
// form runtime draws, with the routines that make such a record
// (NewEntryTextEdit), key, click, fill and read it, and show values in it.
// Both editors reach the one filter logic of EntryFilters.h through its
// EntryTextEditor interface. Form objects, their controls and value cells
// belong to the form runtime and the language: they are reached through
// the FilteredTextDelegate the composition root hands in; the null one
// shows nothing and changes nothing.
#pragma once

#include "framework/controls/VFrameTextEdit.h"

#include "db/EntryFilters.h"

#include "platform/toolbox/TbTextEdit.h"

#include <cstdint>
#include <string>

struct FormObject;
struct RecordBuffer;
struct TableState;
class VFormObject_Control;

// What the form runtime and the language lend the filtered editors.
class FilteredTextDelegate {
public:
    virtual ~FilteredTextDelegate() = default;
    // The compiled filter of the control's form object (not owned by the
    // caller); null when it has none.
    virtual EntryFilter* ControlFilter(VFormObject_Control* control) = 0;
    // Sets the changed flag of the control's form object.
    virtual void SetObjectChanged(VFormObject_Control* control, bool changed) = 0;
    // The entry filter text (Pascal) of a form object; false when none.
    virtual bool ObjectFilterText(const FormObject* object, unsigned char* filterText) = 0;
    // A value cell as text (reals with the system decimal separator, dates
    // in the date format given, booleans by their texts, numbers in
    // decimal, times by format 1, texts as they are; an array by its
    // selected element); false when it has no text.
    virtual bool ValueText(const void* valueCell, int16_t dateFormat, std::u16string* text) = 0;
    // The same for the value a form object shows.
    virtual bool ObjectText(const FormObject* object, int16_t dateFormat, std::u16string* text) = 0;
    // The same for the field a form object shows, in a record of a table.
    virtual bool FieldText(const TableState* table, const RecordBuffer* record, const FormObject* object,
        int16_t dateFormat, std::u16string* text) = 0;
};
class NullFilteredTextDelegate : public FilteredTextDelegate {
public:
    EntryFilter* ControlFilter(VFormObject_Control*) override { return nullptr; }
    void SetObjectChanged(VFormObject_Control*, bool) override {}
    bool ObjectFilterText(const FormObject*, unsigned char*) override { return false; }
    bool ValueText(const void*, int16_t, std::u16string*) override { return false; }
    bool ObjectText(const FormObject*, int16_t, std::u16string*) override { return false; }
    bool FieldText(const TableState*, const RecordBuffer*, const FormObject*, int16_t, std::u16string*) override
    {
        return false;
    }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetFilteredTextDelegate(FilteredTextDelegate& delegate);
void ResetFilteredTextDelegate();

// Date formats of values shown through a filter: a filter of exactly
// kDateFilterPositions input positions shows dates without separators' room
// to spare (format 7), any other the default (format 4).
constexpr int16_t kDateFilterPositions = 8;
constexpr int16_t kDateFormatFilled = 7;
constexpr int16_t kDateFormatDefault = 4;
int16_t DateFormatForFilter(const EntryFilter* filter);

// A compiled filter with its mask, as a form object carries it. The filter
// is owned by whoever compiled it.
struct EntryFilterRecord {
    EntryFilter* filter = nullptr;
    unsigned char mask[256] = {};
};

// --- the framework's filtered text edit ---

class VFilteredTextEdit : public VFrameTextEdit {
public:
    // The frame as VFrameTextEdit makes it, bound to a control (or null):
    // a bound control's filter is used when it has one.
    VFilteredTextEdit(VView* parent, uint32_t creationFlags, const VRect* bounds, const VPoint* point,
        VFormObject_Control* control);
    // Disposes of an owned filter.
    ~VFilteredTextEdit() override;

    // --- the edit's operations, through the filter ---
    // DoKeyDown with the keystroke's character; answers 0 (taken).
    int16_t DoKey(const VKeySwitch& key) override;
    // The clipboard's text through InsertText; marks the frame changed.
    void Paste() override;
    // The editor's click, then DoClick.
    void ForwardClick(VClic& click) override;
    // kTextEditReplaceAll lays the text into the mask (a filter without
    // positions: sets it as it is) and reports through the flag byte
    // whether the filter applied; kTextEditReplaceSelection inserts it
    // through InsertText.
    void SetText(const VString& text, int32_t mode) override;
    using VFrameTextEdit::SetText;

    // One key through the filter; true when it moved past the end of the
    // last input position (the form then goes to its next object). Every
    // key but a navigation key sets the changed flag.
    bool DoKeyDown(uint16_t key, int16_t modifiers);
    // After the editor's own click handling: keeps the caret on an input
    // position.
    void DoClick();
    // Inserts the text at the selection: through a filter without
    // positions only the characters its set allows (the edit then marked
    // modified); through a positioned filter one typed character at a
    // time, so that the fixed characters stay in place; without a filter
    // as it is.
    void InsertText(const VString& text);
    // The characters the filter allows, replacing the selection; false for
    // a positioned filter.
    bool InsertAllowedChars(const VString& text);

    // --- the filter ---
    // Disposes of an owned filter; a non-empty text (at most 255
    // characters) is compiled and installed as an owned filter, and a
    // non-empty mask is shown as the text.
    void SetFilterText(const VString& filterText);
    // Installs a filter the edit does not own (disposing of an owned one).
    void SetFilter(EntryFilter* filter);
    EntryFilter* GetFilter() const { return fFilter; }
    // The byte SetText reports to (1 filter applied, 0 not); null: none.
    void SetFilteredFlagOut(uint8_t* flag) { fFilteredFlagOut = flag; }
    // The editor's modified mark; a bound control's object gets its changed
    // flag set to (flag != 0).
    void SetModified(int16_t flag);
    // The characters at the input positions in order (an untyped position
    // gives its placeholder); the whole text without a positioned filter.
    // Answers the value's length.
    int32_t GetFilteredValue(VString& value) const;

    VFormObject_Control* GetControl() const { return fControl; }

private:
    // The bound control's filter when it has one, else the edit's own.
    EntryFilter* ActiveFilter() const;
    void DisposeOwnedFilter();

    EntryFilter* fFilter = nullptr;
    bool fOwnsFilter = false;
    uint8_t* fFilteredFlagOut = nullptr;
    VFormObject_Control* fControl = nullptr;
};

// --- text-edit records ---

// A text-edit record for an enterable object: the port takes the font,
// size and style; the view rectangle is rect, the destination rect moved
// up by verticalShift; the password font sets kTbTextEditPasswordFlag; the
// record starts inactive, left-aligned (right-aligned under a non-Roman
// system script written right to left). Null when memory is short.
TbTextEditHandle NewEntryTextEdit(const Rect& rect, int16_t font, int16_t size, uint8_t style,
    int16_t verticalShift, int32_t unused, int16_t flag, void* owner);

// The record routines: the same filter logic as VFilteredTextEdit over a
// text-edit record (its bytes are character codes 0-255, as the filter's
// sets are).
bool FilteredTextKey(uint16_t key, TbTextEditRecord* te, int16_t modifiers, EntryFilter* filter);
// The record's own click handling, then the filter's.
void FilteredTextClick(Point point, bool extend, TbTextEditRecord* te, EntryFilter* filter);
bool MergeIntoFilteredText(const uint8_t* characters, int32_t length, TbTextEditRecord* te, EntryFilter* filter,
    bool placeCaret);
void ExtractFilteredValue(const TbTextEditRecord* te, std::u16string* value, const EntryFilter* filter);

// Shows a value in a record: with a mask, the mask becomes the text and the
// value is laid into it; without, the value replaces the text and a caret
// that stood at the end stays there. Nothing without the hook's text.
void ShowValueInFilteredText(const void* valueCell, const EntryFilterRecord& filter, TbTextEditRecord* te);
// The form object's value through its own filter.
void ShowObjectValueInFilteredText(const FormObject* object, TbTextEditRecord* te);
// The field a form object shows, in a record of a table, through the
// object's filter.
void ShowFieldInFilteredText(const TableState* table, const RecordBuffer* record, const FormObject* object,
    TbTextEditRecord* te);
