// The --print-form path on the printing layer (user/PrintJobs.h).
#pragma once

#include <string>

// Printing a form: the --print-form path, once the start-up methods ran.
// The value is "TABLE;FORM", optionally followed by ";PAPER" (A4, Letter,
// Legal, A3 or A5; A4 when left out), then optionally ";preview" (the
// pages are shown in the print preview, not written). A form with list lines prints the
// table's selection (every record when none is selected) with its header
// and footer on every page and a detail per record; another form is drawn
// once in the printer look, one page at the page margins. The job goes
// into the file given (--pdf; a name ending ".ps" is written as
// PostScript). When the environment's KQ_FORM_CAPTURE names a file, the
// form as the printer look drew it on screen is written there as a PNG as
// well (a form without list lines). In place of the form, a label
// document (a file name ending ".kqet") prints the selection on the labels
// it lays out, across and down the sheet; ":::" designs the labels in the
// label editor, then asks the print job dialog. False (with an asked-action line reported) when the
// form cannot be opened or the file cannot be written.
bool PrintFormFromOption(const std::string& tableAndForm, const std::string& pdfPath);
