// The print dialogs: the program's forms "PrintJob" (the copies, and the
// destination: 1 the printer, 2 the file named) and "PageSetup" (the
// paper's name, the orientation: 1 portrait, 2 landscape, and the scale in
// percent), each opened with the values preset and run modally. A dialog
// accepted with a value that is not a number where one is asked keeps the
// value it had. One thread: the fiber of the process that asks.
#pragma once

#include <cstdint>
#include <string>

extern const char* const kPrintJobForm;    // "PrintJob"
extern const char* const kPageSetupForm;   // "PageSetup"

// The typed text as a whole decimal number (an optional sign, digits,
// nothing else, within 32 bits): true and *value set; else false and
// *value unchanged.
bool ReadPrintDialogNumber(const std::string& text, int32_t* value);

// True when accepted; the values are then what the dialog left. With a
// preview flag the dialog shows its preview check box ticked as the flag
// says and leaves the flag as the box was left; without one the box is
// hidden.
bool RunPrintJobDialog(int32_t* copies, int32_t* destination, std::string* fileName, bool* preview = nullptr);
bool RunPageSetupDialog(std::string* paperName, int32_t* orientation, int32_t* scale);
