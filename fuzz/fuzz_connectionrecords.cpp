// Fuzz target: the connection's small records from outside: a favourite or
// connection document (148 bytes, as given at start-up) and the replies of
// a server search (three Pascal strings per server, as a component
// delivers them). The first byte is the number of replies the bytes claim;
// the rest is read both as a record and as the replies. Nothing may read
// past the input or crash.
#include "fuzz/FuzzSupport.h"

#include "net/ConnectionDialog.h"
#include "net/ConnectionSequence.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    FuzzReader reader(data, size);
    const int32_t count = reader.U8();
    const uint8_t* rest = reader.Rest();
    const int32_t length = int32_t(reader.Remaining());
    // Exactly the bytes given, so that a read past them is seen.
    std::vector<uint8_t> bytes(rest, rest + length);
    FavouriteRecord record;
    if (ReadFavouriteRecord(bytes.data(), length, &record) == 0) {
        uint8_t again[kFavouriteRecordSize];
        (void)WriteFavouriteRecord(record, again);   // only a crash or a leak counts
    }
    std::vector<SearchReply> replies;
    (void)ParseSearchReplies(bytes.data(), length, count, &replies);   // only a crash or a leak counts
    unsigned char wanted[256] = { 4, 'M', 'a', 'i', 'n' };
    unsigned char address[256];
    (void)MatchServerName(bytes.data(), length, count, wanted, address);   // only a crash or a leak counts
    return 0;
}
