// Label printing: the records of a table's selection printed onto sheets
// of labels as the current label document lays them out, through the
// printing layer (PrintJobs.h): each label shows the document's objects
// (static texts, field objects with the record's values, rectangles, ovals
// and lines) at the label's place; labels fill a row across (or a column
// down, as the document says) from its first label, a sheet a page.
#pragma once

#include "user/LabelDocument.h"

#include <cstdint>
#include <string>

struct LabelPrintResult {
    int16_t error = 0;         // the printer's error, 0 when none
    bool cancelled = false;    // refused, cancelled or stopped at the page range's end
    int32_t records = 0;       // records whose labels were printed
    int32_t labels = 0;
    int32_t pages = 0;
    std::string problem;       // why nothing was printed, when so
};

// The label's place on the sheet for a 1-based position (across first or
// down first); its column and row, 1-based.
void LabelStartPlace(const LabelDocument& document, int16_t firstLabel, int16_t* column, int16_t* row);

// Prints the labels of the table's selection with the label document of
// that file (the current document when the path is empty; ":::" designs
// them in the label editor first, then asks the print job dialog). With
// noDialogs neither the page setup nor the print job dialog is shown. The OK status
// becomes 1 when the job ran to its end, 0 otherwise.
LabelPrintResult PrintLabels(int16_t table, bool noDialogs, const std::string& documentPath);

// The text a field object shows for the table's current records: its
// fields' values, a line's fields joined by the separator, a field that
// begins a new line after a carriage return.
std::string GetLabelFieldText(const LabelObject& object);
