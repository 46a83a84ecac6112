// Editing a grid cell in place. The grid view asks the column for an input
// control when a cell enters editing: a VGridInputTextBox, which owns a
// visible VGridTextEditor (the grid's kind of text edit frame, which knows
// the value kind it edits) placed over the cell. The box is given the
// cell's value as text, takes the keys and clicks the grid routes to it,
// and at the end gives the edited text back as a value, or nothing when
// the text is no value of the kind (the editor then keeps its text). A
// column with a choice list gets a VGridInputTextBoxWithDropDown: the same
// box with a drop-down arrow at its right, which opens the list's texts,
// and Up and Down stepping through them.
#pragma once

#include "forms/grid/GridControls.h"
#include "forms/grid/GridFormats.h"
#include "forms/grid/GridVariables.h"

#include "framework/controls/VFrameTextEdit.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class VClic;
class VCompositeInputFilter;
class VKeySwitch;
class VPainter;

constexpr uint32_t kGridTextEditorKind = FourCC("LBTE");

class VGridTextEditor final : public VFrameTextEdit {
public:
    explicit VGridTextEditor(int32_t valueKind);
    uint32_t GetKindCode() const override { return kGridTextEditorKind; }
    int32_t valueKind;
    int16_t choiceList = -1;
    int16_t requiredList = -1;
    int16_t excludedList = -1;
};

// The text a value is edited as (and drawn as): numbers without needless
// decimals, times as hh:mm:ss, dates as mm/dd/yyyy, strings as they are.
std::u16string GridValueText(const GridCellValue& value);
// The edited text as a value of the kind (1 boolean, 2 word, 3 long, 5
// real, 6 time, 7 date, 8 string); false when the text is none of the kind
// (a word out of range, a date that does not exist, letters in a number).
bool ParseEditedText(const std::u16string& text, int32_t valueKind, GridCellValue* value);

class VGridInputTextBox {
public:
    // A box for values of the kind, typed through the entry filter when
    // the filter is not empty.
    VGridInputTextBox(int32_t valueKind, const std::u16string& entryFilter);
    virtual ~VGridInputTextBox();
    VGridInputTextBox(const VGridInputTextBox&) = delete;
    VGridInputTextBox& operator=(const VGridInputTextBox&) = delete;

    // Shows the value as text; with selectAll the whole text is selected,
    // else the old selection is kept as far as it goes.
    virtual void SetValue(const GridCellValue& value, bool selectAll);
    // The edited text as a value; nothing when it is no value of the kind.
    std::optional<GridCellValue> GetValue() const;
    // The edited text read for the cell as a field's entry is (the form
    // runtime's conversion and its messages, the column's lists): one of
    // kGridEntryTaken (with *value), kGridEntryRefused (the text stays to
    // be corrected) or kGridEntryNotRead (no form runtime: GetValue's).
    int32_t ReadValue(GridCellValue* value) const;
    // The column's date format (0: the default), which the value is shown in.
    void SetDateFormat(uint8_t format) { fDateFormat = format; }
    // The value the cell had when the box was given it (none: the cell had
    // no element).
    const std::optional<GridCellValue>& StartValue() const { return fStart; }
    void ForgetStartValue() { fStart.reset(); }
    void SetStartValue(const GridCellValue& value) { fStart = value; }

    int16_t DoKey(const VKeySwitch& key);
    // A press at the point relative to the box.
    void Click(VClic& click);
    void SelectAll();
    bool IsModified() const { return fEditor->IsChanged(); }
    void SetModified(bool on) { fEditor->SetChanged(on); }
    // The text as typed (with the filter's literal characters).
    std::u16string Text() const { return fEditor->GetCharacters(); }
    VGridTextEditor& Editor() { return *fEditor; }

    // Draws the box over the cell's rectangle: a white ground, the cell's
    // grid lines as the flags say, the editor's text in the font the
    // painter holds.
    virtual void Draw(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height, int32_t lineColor);
    bool bottomLine = false;
    bool rightLine = false;

    // The box's drop-down (null: none), placed over the cell it was last
    // drawn or pressed in.
    virtual VGridDropDownView* DropDown() { return nullptr; }
    // A key (its toolbox character) that steps through the box's choices;
    // false when the key is the editor's.
    virtual bool StepChoice(uint8_t) { return false; }
    // A press at the point (the cell's coordinates, the cell's rectangle
    // given) on the drop-down's arrow opens its list on the edited text's
    // choice, the text all selected; false when the press is elsewhere.
    virtual bool PressDropDown(const GridRect&, int32_t, int32_t) { return false; }
    // The choice the drop-down's list took becomes the edited text, all
    // selected, and the box is modified.
    virtual void TakeDropDownChoice() {}

protected:
    // Pixels at the right of the cell the editor leaves to others.
    int32_t fReservedRight = 0;

    // Shows the text as the edited text, all selected, the box modified.
    void ShowChoiceText(const std::u16string& text);

private:
    // The text to type into for a value.
    std::u16string EditedTextOf(const GridCellValue& value) const;
    // The text to read: the full text for dates and times, the others'
    // without the filter's literal characters.
    std::u16string TextToRead() const;

    std::unique_ptr<VGridTextEditor> fEditor;
    uint8_t fDateFormat = 0;
    std::unique_ptr<VCompositeInputFilter> fFilter;
    std::optional<GridCellValue> fStart;
};

class VGridInputTextBoxWithDropDown final : public VGridInputTextBox {
public:
    // A box for values of the kind offering the choices (a choice list's
    // texts); no choice is current at first.
    VGridInputTextBoxWithDropDown(int32_t valueKind, const std::u16string& entryFilter,
        std::vector<std::u16string> choices);

    // The value's place among the choices becomes the current one.
    void SetValue(const GridCellValue& value, bool selectAll) override;
    // Up and Down (toolbox characters 30 and 31) show the previous and the
    // next choice (from none: the last and the first; they stay at the
    // ends).
    bool StepChoice(uint8_t character) override;
    void Draw(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height, int32_t lineColor) override;
    VGridDropDownView* DropDown() override { return &fDropDown; }
    bool PressDropDown(const GridRect& cell, int32_t x, int32_t y) override;
    void TakeDropDownChoice() override;
    // The current choice (1-based; 0 none).
    int32_t CurrentChoice() const { return fDropDown.Command().current; }

private:
    VGridDropDownView fDropDown;
};
