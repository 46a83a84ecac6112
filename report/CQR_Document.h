// The in-memory quick report: its kind, table, columns (each with a data
// source, a title, fonts, borders and one break line per break level), the
// sort order that also gives the break levels, page header and footer,
// margins and the output it goes to. The document owns its columns, their
// sources and break lines, and its output; every replace deletes what it
// replaces. Column indexes are 0-based; sort entries name columns from 1,
// negative for descending. Texts are held in the language's character set
// (Mac Roman). Layer: the quick report.
#pragma once

#include "report/SummaryAccumulator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CQR_Data_Ref;
class CQR_Output;
class VValueSingle;

// Colours are 0x00BBGGRR.
struct CQR_FontInfo {
    uint32_t textColour = 0;
    int16_t familyId = 0;
    int16_t size = 9;
    int16_t justification = 0;
    int16_t style = 0;
    std::string name = "Helvetica";
    uint32_t background = 0xFFFFFF;
    int32_t alternate = -1;
    bool operator==(const CQR_FontInfo&) const = default;
};

// One side of a cell's borders: the line kind and its colour (-1: none
// given).
struct CQR_BorderEntry {
    uint8_t line = 1;
    int32_t colour = 0;
    bool operator==(const CQR_BorderEntry&) const = default;
};
// Left, top, horizontal inner, vertical inner, right, bottom.
struct CQR_BorderSet {
    CQR_BorderEntry entries[6];
    bool operator==(const CQR_BorderSet&) const = default;
};

struct CQR_BreakLine {
    CQR_FontInfo font;
    std::string text;
    uint8_t operators = 0;
    bool hidden = false;
    int16_t spacing = 0;
    CQR_BorderSet borders;
    SummaryAccumulator accumulator;
};

// A column's break lines, one per break level.
using CQR_ArrayBreakLines = std::vector<CQR_BreakLine>;

struct CQR_Column {
    CQR_Column();
    ~CQR_Column();
    CQR_Column(const CQR_Column&) = delete;
    CQR_Column& operator=(const CQR_Column&) = delete;
    void DeleteValues();
    // The width for this run: the fixed width, or, with automatic width,
    // what the run measured, as wide as the title when it measured nothing
    // (the width then stays until the run sets it back to -1).
    int32_t ComputeWidth();

    std::unique_ptr<CQR_Data_Ref> source;
    std::string title;
    std::string format;
    CQR_FontInfo titleFont;
    CQR_FontInfo dataFont;
    CQR_BorderSet titleBorders;
    CQR_BorderSet dataBorders;
    CQR_ArrayBreakLines breakLines;
    CQR_ArrayBreakLines savedBreakLines;
    int16_t fixedWidth = 0;
    int16_t width = -1;
    bool autoWidth = true;
    bool reservedFlag = false;
    bool showRepeatedValues = false;
    bool hidden = false;
    bool hideTitleRow = false;
    bool hideDetailRows = false;
    int16_t titleRowHeight = 0;
    // The run's state.
    std::unique_ptr<VValueSingle> currentValue;
    std::unique_ptr<VValueSingle> previousValue;
    bool valueChanged = false;
    bool sorted = false;
    int32_t left = 0;
};

// What the document asks of the area that holds it. The null owner accepts
// every output and ignores the news.
class CQR_DocumentOwner {
public:
    virtual ~CQR_DocumentOwner() = default;
    virtual void DocumentChanged() {}
    // A new kind of report: the base forgets its selection.
    virtual void ShowReportKind(int32_t /*kind*/)
    {
        for (int32_t& edge : fSelection)
            edge = -1;
    }
    virtual bool AcceptsOutputKind(int32_t /*kind*/) { return true; }
    // The area's selection: first column, first row, last column, last
    // row of its grid (all -1 for none), checked by the caller. The base
    // keeps what it is given.
    virtual void GetSelection(int32_t selection[4]) const
    {
        for (int i = 0; i < 4; ++i)
            selection[i] = fSelection[i];
    }
    virtual void SetSelection(const int32_t selection[4])
    {
        for (int i = 0; i < 4; ++i)
            fSelection[i] = selection[i];
    }

private:
    int32_t fSelection[4] = {-1, -1, -1, -1};
};

struct CQR_HeaderFooter {
    int16_t height = 25;
    std::string texts[3];
    CQR_FontInfo font;
    int32_t pictureMode = 1;
    std::vector<uint8_t> picture;
};

// The document's columns, in order, owned.
using CQR_ArrayColumns = std::vector<std::unique_ptr<CQR_Column>>;

class CQR_Document {
public:
    CQR_Document(CQR_DocumentOwner* owner, int16_t table);
    ~CQR_Document();
    CQR_Document(const CQR_Document&) = delete;
    CQR_Document& operator=(const CQR_Document&) = delete;

    void Reset();

    int32_t GetReportKind() const { return fReportKind; }
    void SetReportKind(int32_t kind);
    int16_t GetTableNumber() const { return fTableNumber; }
    void SetTableNumber(int16_t table);
    // Sets the table without asking the structure (an old file's table is
    // not taken over; a loaded one is checked by the reader).
    void StoreTableNumber(int16_t table) { fTableNumber = table; }

    CQR_Output* GetOutput() const { return fOutput.get(); }
    void SetOutput(CQR_Output* output);

    // --- columns ---
    int16_t CountColumns() const { return int16_t(fColumns.size()); }
    CQR_Column* ColumnAt(int16_t index) const;
    // Inserts a column for the source (taken; null does nothing), copying
    // its layout from a neighbour. false when nothing was inserted.
    bool InsertColumn(int16_t index, CQR_Data_Ref* source);
    // Appends a bare column (the reader's and the kind's).
    CQR_Column* AppendColumn();
    void RemoveColumn(int16_t index);
    void MoveColumn(int16_t index, bool right);
    void SetColumnSource(int16_t index, CQR_Data_Ref* source);
    // The source the text makes (a formula keeps the column's formula
    // number, or gets the next); the old source stays when the text makes
    // none.
    void SetColumnSourceFromText(int16_t index, const std::string& text);
    // Null, an empty text, false for an index out of range.
    CQR_Data_Ref* GetColumnSource(int16_t index) const;
    // The source's text in the report's table (names: the field's, the
    // variable's or the formula's name); empty without a source.
    std::string GetColumnSourceText(int16_t index, bool names) const;
    std::string GetColumnTitle(int16_t index) const;
    std::string GetColumnFormat(int16_t index) const;
    bool GetColumnAutoWidth(int16_t index) const;
    bool GetColumnHidden(int16_t index) const;
    bool GetColumnShowRepeated(int16_t index) const;
    int16_t GetColumnValueType(int16_t index) const;
    void SetColumnTitle(int16_t index, const std::string& title);
    void SetColumnFormat(int16_t index, const std::string& format);
    void SetColumnWidth(int16_t index, int16_t width);
    void SetColumnHidden(int16_t index, bool hidden);
    void SetColumnShowRepeated(int16_t index, bool show);

    // --- sort order and break lines ---
    const std::vector<int16_t>& GetSortOrder() const { return fSortOrder; }
    int16_t GetSortCount() const { return int16_t(fSortOrder.size()); }
    void SetSortOrder(const std::vector<int16_t>& order);
    // Appends without moving break lines (the reader's).
    void AppendSortEntry(int16_t entry) { fSortOrder.push_back(entry); }
    int16_t LevelToSortIndex(int16_t level) const;
    int16_t GetBreakLevelCount() const { return fBreakLevelCount; }
    void SetBreakLevelCount(int16_t count) { fBreakLevelCount = count; }
    uint8_t GetBreakOperators(int16_t index, int16_t level) const;
    void SetBreakOperators(int16_t index, int16_t level, uint8_t bits);
    std::string GetBreakText(int16_t index, int16_t level) const;
    void SetBreakText(int16_t index, int16_t level, const std::string& text);
    // What follows the break line of that level (the first column's; set
    // on every column): 0 nothing, 1 to 29999 points, -p percent, 30000 or
    // more a page break.
    int16_t GetBreakSpacing(int16_t level) const;
    void SetBreakSpacing(int16_t level, int16_t spacing);
    // A cell's borders by its column and row: -1 the title, -2 the detail,
    // -3 the grand total (the last break line), n >= 1 break line n - 1.
    // Any other row, or a column out of range, does nothing: the getter
    // answers false and leaves the set as it was; the setter counts as a
    // change.
    bool GetCellBorders(int16_t index, int16_t row, CQR_BorderSet* borders) const;
    void SetCellBorders(int16_t index, int16_t row, const CQR_BorderSet& borders);
    // -1 title row, -2 detail rows, -3 grand total, 1..count-1 a subtotal.
    bool GetRowHidden(int16_t level) const;
    void SetRowHidden(int16_t level, bool hidden);

    // --- page ---
    CQR_HeaderFooter& HeaderFooter(bool header) { return header ? fHeader : fFooter; }
    const CQR_HeaderFooter& HeaderFooter(bool header) const { return header ? fHeader : fFooter; }
    int16_t GetHeaderFooterHeight(bool header) const { return HeaderFooter(header).height; }
    const CQR_FontInfo& GetHeaderFooterFont(bool header) const { return HeaderFooter(header).font; }
    void SetHeaderFooterHeight(bool header, int16_t points);
    // Position 0 left, 1 centre, 2 right; empty for any other (the setter
    // does nothing then).
    std::string GetHeaderFooterText(bool header, int16_t position) const;
    void SetHeaderFooterText(bool header, int16_t position, const std::string& text);
    // The band's picture (its data without the language's trailer; empty
    // for none) and its alignment (0 left, 1 centre, 2 right). The setter
    // keeps a copy of the data; no data clears the picture.
    const std::vector<uint8_t>& GetHeaderFooterPicture(bool header, int32_t* mode) const;
    void SetHeaderFooterPicture(bool header, int32_t mode, const std::vector<uint8_t>& picture);
    int16_t Margin(int16_t side) const { return fMargins[side & 3]; }   // left, top, right, bottom
    void SetMargin(int16_t side, int16_t points) { fMargins[side & 3] = points; }
    bool GetWithFrame() const { return fWithFrame; }
    void SetWithFrame(bool on);
    bool GetShowPrintDialog() const { return fShowPrintDialog; }
    void SetShowPrintDialog(bool on) { fShowPrintDialog = on; }
    int16_t GetUnits() const { return fUnits; }
    void SetUnits(int16_t units);

    int16_t HighestFormulaNumber() const { return fHighestFormulaNumber; }
    void SetHighestFormulaNumber(int16_t n) { fHighestFormulaNumber = n; }

    // --- change tracking ---
    bool IsModified() const { return fModified; }
    void SetModified(bool on) { fModified = on; }
    int32_t GetChangeCount() const { return fChanges; }
    int32_t GetStructureChangeCount() const { return fStructureChanges; }
    void Changed(bool structural = false);
    bool IsBusy() const { return fBusy; }
    void SetBusy(bool on) { fBusy = on; }
    CQR_DocumentOwner* Owner() const { return fOwner; }

    // --- the run (ReportRun.cpp) ---
    bool CanRun();
    // The table the run goes over: -1 when a column has no source (or the
    // columns' tables relate to the report's table by paths that do not
    // follow one another, which an alert says); the report's own table
    // when no other table of a column's field reaches it through automatic
    // relations; else the table the longest such path starts from, whose
    // selection becomes the records related to the report table's
    // selection along the path.
    int16_t FindMasterTable();
    // Runs into the output; false when it could not start.
    bool Run();
    // Runs once into the on-screen preview, the print dialog not shown,
    // when the output is the printer; the output is kept. False when the
    // report could not run.
    bool Preview();
    bool IsRunning() const { return fRunning; }
    int32_t CurrentRecord() const { return fCurrentRecord; }
    int32_t RecordCount() const { return fRecordCount; }

    // --- the file (ReportFile.cpp) ---
    // Writes the current layout in this machine's order, or in big-endian
    // order when asked; 0 or a negative error.
    int32_t WriteToBytes(std::vector<uint8_t>* bytes, bool bigEndian = false) const;
    int32_t ReadFromBytes(const std::vector<uint8_t>& bytes);

    void RefreshRecordCount();

private:
    friend class ReportRun;
    friend class CQR_DocumentIFFReader;
    void NewBreakLinesFromNeighbour(CQR_Column& column, int16_t index) const;
    CQR_BorderSet* CellBordersAt(int16_t index, int16_t row) const;

    CQR_DocumentOwner* fOwner;
    std::unique_ptr<CQR_Output> fOutput;
    CQR_ArrayColumns fColumns;
    int32_t fStructureChanges = 0;
    int32_t fChanges = 0;
    int32_t fCurrentRecord = 0;
    int32_t fCurrentSubrecord = 0;
    int32_t fRecordCount = 0;
    int16_t fMargins[4] = {};
    int16_t fTableNumber = 1;
    int16_t fBreakLevelCount = 1;
    int16_t fUnits = 0;
    int16_t fHighestFormulaNumber = 0;
    int32_t fReportKind = 0;
    CQR_HeaderFooter fHeader;
    CQR_HeaderFooter fFooter;
    std::vector<int16_t> fSortOrder;
    bool fWithFrame = true;
    bool fModified = false;
    bool fShowPrintDialog = true;
    bool fBusy = false;
    bool fRunning = false;
};
