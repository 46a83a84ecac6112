// The find and replace dialogs' values.
#include "language/runtime/SearchValues.h"

#include "framework/core/VArrayString.h"
#include "framework/core/VText.h"

#include <new>

namespace {

VText* sFindText = nullptr;
VText* sReplaceText = nullptr;
VArrayString* sFindHistory = nullptr;
VArrayString* sReplaceHistory = nullptr;

} // namespace

void InitFindReplaceValues()
{
    // The find text stands for all four values: once it exists, another call makes nothing, even
    // if a different value is null.
    if (sFindText != nullptr)
        return;
    sFindText = new (std::nothrow) VText();
    sReplaceText = new (std::nothrow) VText();
    sFindHistory = new (std::nothrow) VArrayString();
    sReplaceHistory = new (std::nothrow) VArrayString();
}

void FreeFindReplaceValues()
{
    if (sFindText == nullptr)
        return;
    // Deleting null does nothing, so values that could not be made need no test.
    delete sFindText;
    delete sReplaceText;
    delete sFindHistory;
    delete sReplaceHistory;
    // Cleared so that a later InitFindReplaceValues starts afresh and the accessors hand out no
    // deleted object.
    sFindText = nullptr;
    sReplaceText = nullptr;
    sFindHistory = nullptr;
    sReplaceHistory = nullptr;
}

VText* SearchFindText()
{
    // Still owned here; callers must not delete it.
    return sFindText;
}

VText* SearchReplaceText()
{
    return sReplaceText;
}

VArrayString* SearchFindHistory()
{
    return sFindHistory;
}

VArrayString* SearchReplaceHistory()
{
    return sReplaceHistory;
}
