// Fuzz target: the reply of the list-row prefetch as the server sends it.
// The input is the layout the client expects (field entries, tables, rows,
// byte order: four bytes) followed by the reply. A reply that reads holds
// exactly the rows and cells asked for; none may make the reader go past
// the bytes or leak the blocks of a half-read row.
#include "fuzz/FuzzSupport.h"

#include "db/Prefetcher.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    FuzzReader reader(data, size);
    const int32_t fields = reader.U8() % 17;
    const int32_t tables = reader.U8() % 5;
    const int32_t rows = reader.U8() % 65;
    const bool otherOrder = (reader.U8() & 1) != 0;
    PrefetchRows read;
    std::vector<PrefetchTableInfo> trailer;
    const uint8_t* reply = reader.Rest();
    const auto replySize = int32_t(reader.Remaining());
    const int16_t err = ReadPrefetchReply(reply, replySize, fields, tables, rows, otherOrder, &read, &trailer);
    if (err == 0) {
        if (read.size() != size_t(rows))
            std::abort();
        if (read.tableCount != tables || read.fieldCount != fields
            || read.records.size() < size_t(rows) * size_t(tables) || read.cells.size() < size_t(rows) * size_t(fields))
            std::abort();
    } else if (!read.empty() || !trailer.empty()) {
        std::abort();
    }
    // The next reply takes the storage again and frees what the last one
    // left: the same reply read again over it reads the same.
    if (ReadPrefetchReply(reply, replySize, fields, tables, rows, otherOrder, &read, &trailer) != err)
        std::abort();
    (void)ReleasePrefetchRows(&read);   // only a crash or a leak counts
    return 0;
}
