// Form printing: the records of a table's selection printed page by page
// through one of its forms, on the printing layer (PrintJobs.h). The form's
// list lines give its areas: the header from the top to the header line,
// the detail from there to the detail line, the break area from the detail
// line to the break line, the footer from the break line to the footer
// line. Every page carries the header at its top and the footer at its
// bottom; every record its detail; the break area closes the selection and
// every page that a record pushed to the next. The form's method and the
// objects in an area hear the area's event before it prints: 5 before the
// header, 1 as a record's detail is measured, 23 before the detail, 6
// before a break area, 7 before the footer.
// The areas draw through the form runtime in the printer look, with their
// text kept as text on the page. A text field of the detail whose frame
// grows when printed (its print-frame word) takes the height its value
// needs at its width, over as many lines and pages as it needs, in whole
// lines a page, in the field's colour and the alignment a method gave it; the objects beside it are stretched with it (their first
// line drawn once, their second repeated for every further line); a
// detail whose fixed rows reach the page's bottom goes on at the top of
// the next page without break area, footer or header between. A subform
// of the detail prints in its frame its header, the rows that fit from the
// first, copies of its row band's static objects in the room left and its
// break area at the frame's bottom; one whose frame grows prints every
// row, going on at the next page under its header again. Subforms of the
// other areas are not printed. The records come from the server a window
// of rows at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FormPrintResult {
    int16_t error = 0;          // the printer's error, 0 when none
    bool cancelled = false;     // the job was refused, cancelled or stopped at its last page
    int32_t records = 0;        // details printed
    int32_t pages = 0;
    std::string problem;        // why nothing could be printed, when so
};

// The form's areas (form coordinates): the header from 0 to header, the
// break header levels one below the other from there (level d ends at
// breakHeaders[d - 1]), the detail from detailTop (the last break header's
// bottom, else header) to detail, the break areas one below the other from
// there (area a ends at breaks[a - 1], the last at breakLine), the footer
// from breakLine to footer.
struct FormAreas {
    int16_t header = 0;
    int16_t detailTop = 0;
    int16_t detail = 0;
    int16_t breakLine = 0;
    int16_t footer = 0;
    std::vector<int16_t> breakHeaders;
    std::vector<int16_t> breaks;   // at least one, the last at breakLine
};

// The areas of the table's form; false when it has no such form.
bool ReadFormAreas(int16_t table, const std::string& form, FormAreas* areas);
// The areas a form list entry (kFormEntrySize bytes, as the structure
// gives it) describes: its lines put in order, its further break areas and
// break headers as far as each ends below the one before.
FormAreas AreasOfFormEntry(const uint8_t* entry);

// Prints the table's selection (or its current record only) with the
// named form. With noDialogs neither the page setup nor the print job
// dialog is shown. The OK status becomes 1 when the job ran to its end, 0
// otherwise.
FormPrintResult PrintRecordsWithForm(int16_t table, const std::string& form, bool noDialogs, bool currentRecordOnly);

// Whether the table's field takes part in a sort (and so in the breaks of
// a printed form and in the Order By editor's criteria): false for the
// types text (2), picture (3), subtable (7), BLOB (30) and the codes 5, 10,
// 12 to 23, 26 and above; true for 0, 1, 4, 6, 8, 9, 11, 24 and 25. False
// for a table or field that is not there.
bool FieldTypeIsSortable(int16_t table, int16_t field);
