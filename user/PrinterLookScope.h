// The printer look for the controls the application draws while a scope
// lives: what is printed is drawn as the printer shows it.
#pragma once

#include <cstdint>

class PrinterLookScope {
public:
    PrinterLookScope();
    ~PrinterLookScope();
    PrinterLookScope(const PrinterLookScope&) = delete;
    PrinterLookScope& operator=(const PrinterLookScope&) = delete;

private:
    int16_t fSaved = -1;
};
