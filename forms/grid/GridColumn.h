// A grid's columns and their headers. A column holds everything that
// decides how its cells look: its data source, font, format, background
// colours, the lists that map stored values to texts and its entry filter;
// its header holds a title, a font, a help tip and the variable that
// mirrors the column's sort state. Both have a stream form and a chunk form
// ('GCLM', 'GHDR').
#pragma once

#include "forms/grid/GridControls.h"
#include "forms/grid/GridData.h"
#include "forms/grid/GridFormats.h"

#include <array>
#include <memory>

constexpr int32_t kGridColumnChunk = FourCC("GCLM");
constexpr int32_t kGridHeaderChunk = FourCC("GHDR");
// The chunk of a column sub-object of the form editor: its column number.
constexpr int32_t kGridColumnObjectChunk = FourCC("GCOL");

constexpr size_t kGridNameCapacity = 63;
constexpr size_t kGridEntryFilterCapacity = 255;

class VGridColumn;

class VGridHeader : public VObject {
public:
    explicit VGridHeader(VGridColumn* column) : fColumn(column) {}
    VGridHeader(const VGridHeader&) = delete;
    VGridHeader& operator=(const VGridHeader&) = delete;

    // The column this header heads.
    VGridColumn* Column() const { return fColumn; }

    // Everything but the name and the sort state.
    void CopyFrom(const VGridHeader& header);
    bool IsEqual(const VGridHeader& header) const;

    void SetFont(const VGridFont& font, int32_t mask);
    void GetEffectiveFont(VGridFont* out) const;
    const VGridFont* OwnFont() const { return fFont.get(); }
    void TakeFont(std::unique_ptr<VGridFont> font) { fFont = std::move(font); }

    // The variable by name: the prefix decides the scope when scope is 10.
    void SetVariableName(const std::u16string& name, uint8_t scope);
    std::u16string GetVariableName() const { return VariableNameWithPrefix(Variable()); }
    GridVariableName Variable() const { return {scope, variableText}; }
    void SetTitle(const std::u16string& t) { title = CutGridText(t, kGridNameCapacity); }
    void SetName(const std::u16string& t) { name = CutGridText(t, kGridNameCapacity); }

    // Sort direction 0 none, 1 ascending, 2 descending; written into the
    // header's variable when it has one and the direction changes.
    void SetSortDirection(int32_t direction);
    int32_t SortDirection() const { return fSortDirection; }
    // Takes the direction from the variable when it changed; true then. A
    // variable that cannot be read is made a long integer 0.
    bool RefreshSortState();
    // Makes the header's variable, when it has one that is undefined, a
    // long integer 0: a method reads the sort state from the start.
    void PrepareVariable();

    std::u16string name;
    std::u16string variableText;
    uint8_t scope = kGridScopeUnbound;
    std::u16string title;
    // The picture settings are kept and stored with the document, but a
    // header draws its title only: the variable delegate hands the grid no
    // picture data, and the picture library and resources lie above it.
    // So a header holds no cache to release: no picture is loaded, and its
    // font is a setting of its own.
    uint8_t pictureSource = 1;
    std::u16string pictureReference;
    int32_t pictureVariableScope = kGridScopeUnbound;
    uint8_t titlePosition = 1;
    std::array<int16_t, 3> tip{0, 0, 0};
    uint8_t hotState = 0;

    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;
    int32_t WriteChunk(GridChunkOutput& out) const;
    int32_t ReadChunk(const std::vector<uint8_t>& data, bool otherOrder);

private:
    VGridColumn* fColumn;
    std::unique_ptr<VGridFont> fFont;
    int32_t fSortDirection = 0;
    int32_t fVariableStamp = -1;
};

class VGridColumn : public VObject {
public:
    explicit VGridColumn(int16_t width = -1);
    // Columns are not copied: the program builds them from the stored
    // document and the form runtime, never from another column.
    VGridColumn(const VGridColumn&) = delete;
    VGridColumn& operator=(const VGridColumn&) = delete;

    // Deletes the header's own parts, the data, font and format.
    void DeleteParts();
    // compareWidth false leaves the widths out (a stretched column's own
    // width is compared by its view).
    bool IsEqual(const VGridColumn& column, bool compareWidth = true) const;

    VGridHeader& Header() { return *fHeader; }
    const VGridHeader& Header() const { return *fHeader; }

    void SetFont(const VGridFont& font, int32_t mask);
    void GetEffectiveFont(VGridFont* out) const;
    const VGridFont* OwnFont() const { return fFont.get(); }
    void SetFormat(const VGridFormat& format, int32_t mask);
    void GetEffectiveFormat(VGridFormat* out) const;
    const VGridFormat* OwnFormat() const { return fFormat.get(); }
    // Takes the data source.
    void SetData(std::unique_ptr<VGridData> data) { fData = std::move(data); }
    VGridData* Data() const { return fData.get(); }
    VGridVarData* VarData() const
    {
        return fData != nullptr && fData->IsVariableSource() ? static_cast<VGridVarData*>(fData.get()) : nullptr;
    }

    void SetName(const std::u16string& t) { name = CutGridText(t, kGridNameCapacity); }
    void SetEntryFilter(const std::u16string& t) { entryFilter = CutGridText(t, kGridEntryFilterCapacity); }
    // Setting a required list drops the label texts; a column never holds both.
    void SetRequiredList(int16_t list);
    void SetLabelTexts(std::vector<std::u16string> texts);
    const std::vector<std::u16string>& LabelTexts() const { return fLabelTexts; }
    bool HasLabelArray() const { return fHasLabelArray; }

    bool IsTextEnterable() const;
    // Shown, enterable and bound to an array that holds no pictures: a
    // cell of the column can be entered (with the text editor or its
    // in-cell control).
    bool IsEnterable() const;
    // Takes the text editor: an array of neither Booleans nor pictures,
    // no required list, no label array, not shown as check boxes.
    bool AcceptsTextEntry() const;

    // The in-cell control the column's settings call for (with in-cell
    // controls on): a Boolean array makes a check box (check box display)
    // or a drop-down of its true and false texts; a number array shown as
    // check boxes a three-state check box; other arrays (no pictures) with
    // a label array a drop-down of its texts, else with a required list or
    // a choice list a drop-down of that stored list's texts. Null when
    // none; rebuilt when the settings or the array's kind changed since it
    // was made.
    VGridControlView* ControlView();

    // Cell column part.
    int16_t width;
    int16_t minWidth = -1;
    int16_t maxWidth = -1;
    bool shown = true;

    std::u16string name;
    uint8_t enterable = 1;
    std::u16string entryFilter;
    int16_t choiceList = -1;
    int16_t requiredList = -1;
    int16_t excludedList = -1;
    uint8_t valuesThroughList = 0;
    uint8_t displayMode = 1;
    uint8_t resizable = 1;
    VGridColor colors{0xFFFFFF, 0xFFFFFF};
    uint8_t visible = 1;
    uint8_t inCellControls = 0;
    // The column's own method (0: none) and the events it takes: event n
    // is bit n mod 32 of the big-endian word n / 32.
    int16_t method = 0;
    std::array<uint8_t, 8> eventSet{};
    void EnableEvent(uint8_t code);
    // Whether the column's method takes the event (a double click the set
    // lacks is taken as a click when the set has clicks; *effective gets
    // the code delivered).
    bool TakesEvent(uint8_t code, uint8_t* effective) const;

    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;
    // Writes 'GCLM' with the given width (the stretched column's own).
    int32_t WriteChunk(GridChunkOutput& out, int16_t storedWidth) const;
    int32_t ReadChunk(const std::vector<uint8_t>& data, bool otherOrder);
    // The stream form with the given width in place of the column's.
    int16_t WriteToStreamWithWidth(VStream& stream, int16_t storedWidth) const;

private:
    std::unique_ptr<VGridHeader> fHeader;
    std::unique_ptr<VGridData> fData;
    std::unique_ptr<VGridFont> fFont;
    std::unique_ptr<VGridFormat> fFormat;
    std::vector<std::u16string> fLabelTexts;
    bool fHasLabelArray = false;
    std::unique_ptr<VGridControlView> fControl;
    std::u16string fControlKey;
};

// The 'GCOL' chunk of a column sub-object, and the header sub-object's
// 'GHDR' of the same form: the 32-bit column number.
int32_t WriteGridSubObjectChunk(GridChunkOutput& out, int32_t id, int32_t column);
int32_t ReadGridSubObjectChunk(const std::vector<uint8_t>& data, bool otherOrder, int32_t* column);
