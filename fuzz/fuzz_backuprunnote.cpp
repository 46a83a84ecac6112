// Fuzz target: the note a running backup leaves beside the journal, read
// when the database opens again (a file anyone may have changed). A note
// that reads must hold a real start and read back the same once written
// again; one that does not read leaves the start untouched.
#include "backup/VBackupJournal.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    JournalMoment start{{7, 7, 7}, 7};
    if (!ParseRunNote(text, &start)) {
        if (start.date.day != 7 || start.date.month != 7 || start.date.year != 7 || start.time != 7)
            std::abort();
        return 0;
    }
    if (start.date.day < 1 || start.date.day > 31 || start.date.month < 1 || start.date.month > 12
        || start.date.year < 1 || start.time < 0 || start.time > 86399)
        std::abort();
    JournalMoment again;
    if (!ParseRunNote(RunNoteText(start), &again) || again.date.day != start.date.day
        || again.date.month != start.date.month || again.date.year != start.date.year || again.time != start.time)
        std::abort();
    return 0;
}
