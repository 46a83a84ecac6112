/*
 * Sets the look manager's application look to kLookPrinter on construction and puts the saved one
 * back on destruction, unless fSaved is still -1.
 */
#include "user/PrinterLookScope.h"

#include "forms/appearance/VI_Manager.h"

PrinterLookScope::PrinterLookScope()
{
    if (VI_Manager* manager = LookManager(); manager != nullptr) {
        fSaved = manager->applicationLook;
        manager->applicationLook = kLookPrinter;
    }
}

PrinterLookScope::~PrinterLookScope()
{
    if (VI_Manager* manager = LookManager(); manager != nullptr && fSaved >= 0)
        manager->applicationLook = fSaved;
}
