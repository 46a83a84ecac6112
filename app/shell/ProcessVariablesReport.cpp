/*
 * Walks the current process's variable set and writes one line for each non-null record, turning
 * its length-prefixed name and value into C++ strings.
 */
#include "app/shell/ProcessVariablesReport.h"

#include "app/shell/Diagnostics.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/VariableSets.h"
#include "framework/util/ValueCell.h"

#include <string>

namespace {

// The first byte is the length: 3, 'a', 'b', 'c' gives "abc", and 0 gives an empty string.
std::string Text(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

} // namespace

// The process variables the start-up methods left, by name (--verbose).
void ReportProcessVariables()
{
    if (!VerboseReports())
        return;
    ProcessVariables* variables = CurrentProcessVariables();
    VKQVariables* set = variables != nullptr ? variables->processSet : nullptr;
    // Records count from 1; a null set ends the loop before its count is read.
    for (int32_t i = 1; set != nullptr && i <= set->CountVariables(); ++i) {
        Handle record = set->RecordAt(i);
        if (record == nullptr)
            continue;
        // 256 bytes fit the length byte and its maximum of 255 characters.
        unsigned char name[256] = {};
        VariableRecordName(record, name);
        ValueCell cell;
        LoadVariableRecordValue(record, &cell);
        unsigned char text[256] = {};
        ValueToText(&cell, -1, text, sizeof text, 0);
        ReportLine("variable " + Text(name) + " = " + Text(text));
    }
}
