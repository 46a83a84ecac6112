// One count that moves whenever what a method name finds for the running
// process may have changed: the resource files (their change notes), the
// structure's method code hooks and fresh-fetch mark, the dialog context
// (its hooks, a process's dialog flags, the running process) and whatever
// else each of them counts. A reader that kept an answer under the count
// asks again only once it moved; what it asks then is the real answer.
// One thread: the count is bumped and read by the thread that runs the
// language.
#pragma once

#include <cstdint>

extern uint64_t gCodeLookupChanges;

inline uint64_t CodeLookupChangeCount()
{
    return gCodeLookupChanges;
}

inline void NoteCodeLookupChange()
{
    ++gCodeLookupChanges;
}
