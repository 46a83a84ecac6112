// The form runtime's services that the drawing library uses, reached
// through hooks the form runtime registers. Unset, each answers the
// documented default.
#pragma once

struct VFormRuntimeHooks {
    // Whether the system is of the Windows NT family as the form runtime
    // tells it.
    bool (*isWindowsNT)(void* context) = nullptr;
    void* context = nullptr;
};
void SetFormRuntimeHooks(const VFormRuntimeHooks& hooks);

// Through the hook; unset, true for the operating-system codes 2, 4, 6 and
// 7 (NT 3, NT 4, 2000, XP) and false for every other code, 8 included.
bool IsWindowsNT();
