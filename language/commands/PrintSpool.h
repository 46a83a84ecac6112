// Where a print job whose settings name no print file goes: the print
// spool folder (KQ_PRINT_SPOOL, else the user's runtime folder, else /tmp),
// in a file of its own, "kqclient-KIND-PID-N.pdf" (N counted by the caller
// in *serial).
#pragma once

#include <string>

std::string PrintSpoolFile(const char* kind, int* serial);
