// The print commands' delegate over the form runtime and the virtual printer,
// the printers of the processes, and a form printed to a PDF file as an
// option asks.
#pragma once

#include <string>

class PrintCommandDelegate;
class VPrinterAccess;

PrintCommandDelegate& PrintCommandsOfForms();
VPrinterAccess& PrintersOfProcesses();

// Printing a form: the --print-form path. Once the start-up methods ran,
// the table's form is opened and drawn in the printer look, and the
// drawing is printed on the virtual printer, one A4 page at the page
// margins, into the PDF file --pdf names. When the environment's
// KQ_FORM_CAPTURE names a file, the form as the printer look drew it on
// screen is written there as a PNG as well.
// False (with a line reported) when the form cannot be opened or the PDF
// file cannot be written.
bool PrintFormFromOption(const std::string& tableAndForm, const std::string& pdfPath,
    void (*report)(const std::string& line));
