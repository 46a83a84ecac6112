// What the tokenizer and detokenizer tests stand on: the program's resource
// file (the vocabulary) made current, and a small structure with methods and
// plug-in commands, registered through the runtime's hook tables.
//   table 1 "Customers": 1 "Name", 2 "Age", 3 "Orders" (a subtable:
//     1 "Item", 2 "Qty", 3 "Notes" (a subtable: 1 "Line"))
//   table 2 "Invoices": 1 "Total", 2 "Issued"
//   project method "Compute total"; plug-in commands "Draw chart" (plug-in
//   12000, command 3: kept as a packed reference) and "Plain tool"
//   (plug-in 5, command 1); the process's default table is 2.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <string>

class LanguageTestStructure {
public:
    LanguageTestStructure();
    ~LanguageTestStructure();
    LanguageTestStructure(const LanguageTestStructure&) = delete;
    LanguageTestStructure& operator=(const LanguageTestStructure&) = delete;

    bool Opened() const { return fResourceFile != -1; }
    static Handle Customers();
    static Handle Invoices();
    static Handle Orders();
    static Handle Notes();

private:
    int16_t fResourceFile = -1;
    int16_t fSavedCurrent = -1;
};

// Mac text <-> test strings (the tests write Mac bytes with \x escapes).
std::string PascalText(const unsigned char* pascal);
