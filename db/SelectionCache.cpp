/*
 * Mirrors on the client what the server holds for the tables: record counts in a map here, and the
 * size, stamp and record numbers of a selection in the process's TableState. Reads by position
 * fill the cache block by block and fall back to asking for a single position. Requests that
 * change a selection are followed by a local update or a fresh read of the states, where a changed
 * size or stamp drops the cached blocks. The bit table functions take their length from the same
 * counts, so these must be current before a table of bits is sized, counted or sent.
 */
#include "db/SelectionCache.h"
#include "db/RecordKeys.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordRequests.h"
#include "db/TableState.h"

#include "net/RequestChannel.h"

#include "protocol/SelectionRequests.h"
#include "protocol/SessionRequests.h"
#include "protocol/SetRequests.h"
#include "protocol/StructureBytes.h"
#include "protocol/VStructure.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/PStr.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

namespace {

// Replies requested with these two codes are read below by LoadI16 and LoadI32 directly; only the
// other replies go through FromServer32, so a long must not be swapped in both places.
constexpr int16_t kSwapNamedSelectionReply = 88;
constexpr int16_t kSwapLong = 66;
// Request 23's reply for one table: count, size, two words, stamp.
constexpr int32_t kOneTableStatesSize = 20;
// The longest name of a named selection the requests carry.
constexpr int32_t kMaxSelectionName = 80;

// Record count by table number. A table with no entry counts as 0, which also makes its bit tables
// zero bits long.
std::map<int16_t, int32_t> sRecordCounts;
// Incremented before each use and not reset here, so temporary selections get distinct names even
// when several are pushed before one is popped.
int32_t sTempSelectionCounter = 0;

// Reads a long from raw reply bytes, swapping it only when the server's byte order differs from
// this machine's.
int32_t FromServer32(const uint8_t* p)
{
    int32_t v = LoadI32(p);
    return ServerOrderDiffers() ? int32_t(SwapBytes32(uint32_t(v))) : v;
}

// Applies a size and stamp from the server: both are stored and the cache
// flushed when either changed.
void ApplySelectionState(int16_t table, int32_t size, int32_t stamp)
{
    TableState* state = GetTableState(table);
    // Both values are compared because a selection can change its records and keep its size; then
    // only the stamp tells that the cached numbers are stale.
    if (state == nullptr || (state->selectionSize == size && state->selectionStamp == stamp))
        return;
    state->selectionSize = size;
    state->selectionStamp = stamp;
    (void)FlushSelectionCache(table);   // answers the bytes freed: not needed here
}

// Request 37 for block b into its slot; false when it gave no block.
bool FetchBlock(TableState& state, int32_t block)
{
    const int32_t first = block * kSelectionBlockSize;
    // The caller must have raised selectionCached over this block first: the count is limited by
    // it, so the last block of a selection is shorter than the others.
    const int32_t count = std::min(kSelectionBlockSize, state.selectionCached - first);
    if (count <= 0)
        return false;
    const auto payload = SelectionBlockRequest{state.table, first, count};
    // A failed request gives no block; the caller answers "no record" for
    // the position and asks again on the next read.
    RequestResult answer = SendServerRequest(kReqSelectionBlock, payload);
    const uint8_t* bytes = answer.ReplyBytes(4 * count);
    if (bytes == nullptr)
        return false;
    std::vector<int32_t> numbers(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        numbers[size_t(i)] = FromServer32(bytes + 4 * i);
    // The slot is written only once the whole reply has been converted. After a failure it stays
    // empty, which is what marks a block as not yet fetched.
    state.selectionBlocks[size_t(block)] = std::move(numbers);
    return true;
}

// Request 5: one position.
int32_t AskOnePosition(int32_t position, int16_t table)
{
    // A failed request answers no record (-1), like a position out of range;
    // the key's number is the position here.
    RequestResult answer = SendRecordKeyRequest(kReqRecordAtPosition, position, table, kSwapLong);
    const uint8_t* bytes = answer.ReplyBytes(4);
    return bytes != nullptr ? LoadI32(bytes) : -1;
}

// The name of temporary selection n: "zzsel" and n in decimal.
void TempSelectionName(int32_t n, unsigned char* name)
{
    // For n = 12 the digits are a length byte 2 and "12", so the result is "zzsel12" with length
    // 7. The longest 32-bit number still fits the callers' 32-byte buffers.
    unsigned char digits[16];
    LongToPStr(n, digits);
    name[0] = 5;
    std::memcpy(name + 1, "zzsel", 5);
    std::memcpy(name + 6, digits + 1, digits[0]);
    name[0] = uint8_t(5 + digits[0]);
}

// Turns a length-prefixed name into the request's string, cutting it at kMaxSelectionName bytes.
NamedSelectionRequest NamedSelectionOf(int16_t table, const unsigned char* name, int32_t position)
{
    const int32_t length = std::min<int32_t>(name[0], kMaxSelectionName);
    return NamedSelectionRequest{table, std::string(reinterpret_cast<const char*>(name + 1), size_t(length)), position};
}

// The bits a bit table holds and the bits it is to be read for.
int32_t UsableBits(Handle bits, int32_t offset, int16_t t)
{
    if (bits == nullptr || *bits == nullptr)
        return 0;
    // A handle shorter than its header gives a negative number here, which the next line turns
    // into 0. With 4 bytes of bits and 20 records the answer is 20; with 2 bytes it is 16.
    const int32_t held = (TbGetHandleSize(bits) - offset) * 8;
    return std::max(0, std::min(held, BitCountOf(t)));
}

// The 16-bit words the set operations touch: whole words, never past
// either table.
int32_t CommonWords(Handle a, Handle b, int16_t t)
{
    // Both handles must be non-null, as CombineNodes checks, since their sizes are read below. For
    // 20 usable bits the rounding gives 2 words; the room test then drops a last word that either
    // handle holds only in part.
    const int32_t bits = std::min(UsableBits(a, kSetNodeHeaderSize, t), UsableBits(b, kSetNodeHeaderSize, t));
    const int32_t words = (bits + 15) / 16;
    const int32_t room = std::min(TbGetHandleSize(a), TbGetHandleSize(b)) - kSetNodeHeaderSize;
    return std::max(0, std::min(words, room / 2));
}

// Combines the bits after the two node headers into the target, in place. The headers, the other
// node and target bytes past the shared words are left unchanged.
template <typename Operation>
void CombineNodes(Handle target, Handle other, int16_t t, Operation operation)
{
    if (target == nullptr || other == nullptr || *target == nullptr || *other == nullptr)
        return;
    const int32_t words = CommonWords(target, other, t);
    auto* to = reinterpret_cast<uint8_t*>(*target) + kSetNodeHeaderSize;
    const auto* from = reinterpret_cast<const uint8_t*>(*other) + kSetNodeHeaderSize;
    for (int32_t i = 0; i < 2 * words; ++i)
        to[i] = operation(to[i], from[i]);
}

// Sends the handle's bytes whole. The table number sent and the one synchronized are separate
// because the first may carry a flag or a minus sign that SyncSelectionStates would misread. The
// states are read back even after an error, but the error returned is that of the sending.
[[nodiscard]] int16_t SendBitsAsSelection(Handle bits, int16_t sentTable, int32_t count, int16_t syncTable)
{
    if (bits == nullptr || *bits == nullptr)
        return kErrOutOfMemory;
    const auto* data = reinterpret_cast<const uint8_t*>(*bits);
    const BitsToSelectionRequest payload{{data, data + TbGetHandleSize(bits)}, sentTable, count};
    const int16_t err = SendServerRequest(req_sheettosel, payload).Error();
    SyncSelectionStates(syncTable);
    return err;
}

} // namespace

// --- the table information ---

int32_t TableRecordCount(int16_t table)
{
    auto it = sRecordCounts.find(table);
    return it == sRecordCounts.end() ? 0 : it->second;
}

// A negative count is stored as 0, so the bit computations never see a negative length from here.
void SetTableRecordCount(int16_t table, int32_t count)
{
    sRecordCounts[table] = std::max(count, 0);
}

// Until the next read of the states, TableRecordCount answers 0 for each table.
void ForgetTableRecordCounts()
{
    sRecordCounts.clear();
}

// --- the selection cache ---

int32_t GetSelectedRecordNumber(int32_t position, int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr || position < 0 || position >= state->selectionSize)
        return -1;
    // Position 2 * kSelectionBlockSize + 3, for example, is entry 3 of block 2.
    const int32_t block = position / kSelectionBlockSize;
    const int32_t index = position % kSelectionBlockSize;
    std::vector<std::vector<int32_t>>& blocks = state->selectionBlocks;
    // selectionCached is the limit the slots cover, not the amount fetched: a slot below it may
    // still be empty and is then fetched here.
    if (!blocks.empty() && position < state->selectionCached) {
        if (!blocks[size_t(block)].empty() || FetchBlock(*state, block))
            return blocks[size_t(block)][size_t(index)];
    } else {
        try {
            // Slots skipped by a jump ahead are created empty and fetched when first read. If
            // memory runs out, the single position is asked for and the cache limit stays as it
            // was.
            blocks.resize(size_t(block) + 1);
        } catch (const std::bad_alloc&) {
            return AskOnePosition(position, table);
        }
        // Set before FetchBlock, which takes its count from it. Capping at the selection size
        // keeps the last block from asking for positions that do not exist.
        state->selectionCached = std::min(kSelectionBlockSize * (block + 1), state->selectionSize);
        blocks[size_t(block)].clear();
        if (FetchBlock(*state, block))
            return blocks[size_t(block)][size_t(index)];
    }
    return AskOnePosition(position, table);
}

void SetSelectedRecordNumber(int32_t position, int16_t table, int32_t recordNumber)
{
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return;
    const auto payload = SelectionPlaceRequest{position, table, recordNumber};
    // The cached block follows the server: when the server kept its number,
    // so does the cache.
    if (!SendServerRequest(req_putfic, payload).Succeeded())
        return;
    const int32_t block = position / kSelectionBlockSize;
    // Only a block already fetched is patched; an empty one will get the new number when it is
    // read from the server.
    if (position >= 0 && position < state->selectionCached && size_t(block) < state->selectionBlocks.size()
        && !state->selectionBlocks[size_t(block)].empty())
        state->selectionBlocks[size_t(block)][size_t(position % kSelectionBlockSize)] = recordNumber;
}

// Drops the record numbers but leaves the size and stamp, so the next read starts filling again.
// The answer counts one Handle size per slot plus 4 bytes per number held.
int32_t FlushSelectionCache(int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return 0;
    int32_t freed = int32_t(state->selectionBlocks.size() * sizeof(Handle));
    for (const std::vector<int32_t>& block : state->selectionBlocks)
        freed += int32_t(block.size() * sizeof(int32_t));
    // Swapping with an empty vector releases the slot array too, which clear would keep allocated.
    std::vector<std::vector<int32_t>>().swap(state->selectionBlocks);
    state->selectionCached = 0;
    return freed;
}

void TruncateSelection(int16_t table, int32_t count)
{
    const auto payload = TruncateSelectionRequest{table, count};
    if (!SendServerRequest(kReqTruncateSelection, payload).Succeeded()) {
        // The server's selections are as they were: read them back rather
        // than assume the truncation.
        SyncSelectionStates(table == 0 ? int16_t(-1) : table);
        return;
    }
    // Table 0 stands for all tables of the process: each size becomes 0 and count is not looked
    // at. On failure above, the same case is read back with -1, the all-tables number of
    // SyncSelectionStates.
    if (table == 0) {
        for (auto& state : CurrentDatabaseProcess().tables) {
            if (state->selectionSize == 0 && state->selectionBlocks.empty())
                continue;
            (void)FlushSelectionCache(state->table);   // answers the bytes freed: not needed here
            state->selectionSize = 0;
        }
        return;
    }
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return;
    // Blocks fetched for the longer selection would let selectionCached exceed the new size, so
    // they go before the size is lowered.
    if (count < state->selectionSize)
        (void)FlushSelectionCache(table);   // answers the bytes freed: not needed here
    state->selectionSize = count;
}

void SelectOnlyRecord(int16_t table, int32_t recordNumber)
{
    const auto payload = SelectionPlaceRequest{0, table, recordNumber};
    if (!SendServerRequest(kReqSelectOne, payload).Succeeded()) {
        // As for a truncation: the selection the server kept is read back.
        SyncSelectionStates(table);
        return;
    }
    (void)FlushSelectionCache(table);   // answers the bytes freed: not needed here
    // The number itself is not cached; the next read of position 0 fetches it from the server.
    if (TableState* state = GetTableState(table))
        state->selectionSize = 1;
}

void SetSelectionToRecord(int16_t table, int32_t recordNumber)
{
    SelectOnlyRecord(table, recordNumber);
}

namespace {

// Request 23 and its reply applied; countsOnly keeps the selections alone.
// The request's error.
int16_t ApplySelectionStates(int16_t table, bool countsOnly, RequestResult answer)
{
    // A negative table means all tables here, unlike in BitCountOf, where it means a table's new
    // records.
    const bool allTables = table < 0;
    const int16_t err = answer.Error();
    OwnedHandle reply = answer.TakeReply();
    DbSyncStructureDefinitions();
    if (!allTables && (err != 0 || !reply)) {
        // Only a reported error zeroes the count; an empty reply without an error leaves it alone.
        // CurrentRecordNumberRange relies on the error to restore its saved count.
        if (err != 0)
            SetTableRecordCount(table, 0);
        return err;
    }
    if (!reply || *reply.Get() == nullptr)
        return err;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*reply.Get());
    const int32_t size = TbGetHandleSize(reply.Get());
    if (!allTables) {
        if (size < kOneTableStatesSize)
            return err;
        SetTableRecordCount(table, FromServer32(bytes));
        if (!countsOnly)
            ApplySelectionState(table, FromServer32(bytes + 4), FromServer32(bytes + 16));
        return err;
    }
    // The reply is three arrays of n longs: counts, sizes, stamps. With 36 bytes n is 3, and table
    // 2 has its count at byte 4, its size at byte 16 and its stamp at byte 28.
    const int32_t n = size / 12;
    // A number below -10 reads all tables but one: -13 leaves table 3 untouched.
    const int16_t excluded = table < -10 ? int16_t(-table - 10) : int16_t(0);
    for (int32_t i = 1; i <= n && i <= INT16_MAX; ++i) {
        if (i == excluded)
            continue;
        SetTableRecordCount(int16_t(i), FromServer32(bytes + 4 * (i - 1)));
        if (!countsOnly)
            ApplySelectionState(int16_t(i), FromServer32(bytes + 4 * (n + i - 1)),
                FromServer32(bytes + 4 * (2 * n + i - 1)));
    }
    return err;
}

// The server gets plain -1 for any negative table; the excluded table is dealt with only when the
// reply is applied.
int16_t ReadSelectionStates(int16_t table, bool countsOnly)
{
    return ApplySelectionStates(table, countsOnly,
        SendTableNumberRequest(kReqSelectionStates, table < 0 ? int16_t(-1) : table));
}

} // namespace

// The ticket goes to SyncSelectionStatesPosted, which applies the reply; until then nothing local
// changes.
uint64_t PostSelectionStatesForLater()
{
    return PostServerRequestForLater(kReqSelectionStates, TableNumberRequest{-1});
}

void SyncSelectionStatesPosted(uint64_t ticket)
{
    RequestResult answer;
    // Without a ticket, or when its reply cannot be collected, the states are asked for again at
    // once, so the caller gets the same update more slowly.
    if (ticket == 0 || !CollectPostedReply(ticket, 0, &answer))
        answer = SendTableNumberRequest(kReqSelectionStates, -1);
    (void)ApplySelectionStates(-1, /*countsOnly=*/false, std::move(answer));   // its error is the exchange's, as SyncSelectionStates drops it
}

void SyncSelectionStates(int16_t table)
{
    (void)ReadSelectionStates(table, /*countsOnly=*/false);
}

// Leaves the selection sizes, stamps and cached blocks alone, even if the server's have changed.
void UpdateRecordCounts(int16_t table)
{
    (void)ReadSelectionStates(table, /*countsOnly=*/true);
}

int32_t CurrentRecordNumberRange(int16_t table)
{
    // Saved first because a failed read sets the count to 0; the caller then gets the last known
    // count instead.
    const int32_t known = TableRecordCount(table);
    if (ReadSelectionStates(table, /*countsOnly=*/true) != 0)
        SetTableRecordCount(table, known);
    return TableRecordCount(table);
}

// The number returned is what PopTempSelection needs to rebuild the name. It is returned even when
// the request failed, after the error has been reported.
int32_t PushTempSelection(int16_t table)
{
    const int32_t n = ++sTempSelectionCounter;
    unsigned char name[32];
    TempSelectionName(n, name);
    TableState* state = GetTableState(table);
    const auto payload = NamedSelectionOf(table, name, state != nullptr ? state->selectionPosition : -1);
    const int16_t err = SendServerRequest(req_moveselect, payload).Error();
    if (err != 0)
        DbReportRuntimeError(kMessageMoveSelection, err);
    SyncSelectionStates(table);
    return n;
}

int16_t PopTempSelection(int32_t number)
{
    unsigned char name[32];
    TempSelectionName(number, name);
    // The table is sent as 0 because the caller knows only the number; the table comes back in the
    // reply.
    const auto payload = NamedSelectionOf(0, name, 0);
    RequestResult answer = SendServerRequest(req_useselect, payload, kSwapNamedSelectionReply);
    if (!answer.Succeeded())
        DbReportRuntimeError(kMessageUseSelection, answer.Error());
    return TakeUsedSelection(answer.Reply());
}

// Expects 6 bytes already in this machine's order: the table as a 16-bit word, then the position
// as a long. Answers the table, or -1 when the reply is too short or names no known table.
int16_t TakeUsedSelection(Handle reply)
{
    if (reply == nullptr || *reply == nullptr || TbGetHandleSize(reply) < 6)
        return -1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*reply);
    const int16_t table = LoadI16(bytes);
    const int32_t position = LoadI32(bytes + 2);
    TableState* state = GetTableState(table);
    if (table == -1 || state == nullptr)
        return -1;
    // Must come before the range test below, which would otherwise compare the position with the
    // size of the previous selection.
    SyncSelectionStates(table);
    state->selectionPosition = position;
    if (position >= 0 && position < state->selectionSize)
        // A record that does not load has been reported by the load; the position
        // stands.
        (void)MakeRecordCurrent(GetSelectedRecordNumber(position, table), table, false);
    else
        UnloadCurrentRecord(table);
    return table;
}

// --- record bit tables ---

int32_t BitCountOf(int16_t t)
{
    if (t >= 0)
        return TableRecordCount(t);
    const TableState* state = GetTableState(int16_t(-t));
    return state != nullptr ? state->newRecordCount : 0;
}

int32_t BitTableByteSize(int32_t bits)
{
    return ((std::max(bits, 0) + 7) / 8 + 3) / 2 * 2;
}

int16_t ResizeBitTable(Handle bits, int32_t count)
{
    if (bits == nullptr)
        return kErrOutOfMemory;
    const int32_t size = BitTableByteSize(count);
    const int32_t old = TbGetHandleSize(bits);
    if (size == old)
        return 0;
    TbSetHandleSize(bits, size);
    const int16_t err = TbMemError();
    if (err == 0 && size > old)
        std::memset(*bits + old, 0, size_t(size - old));
    return err;
}

int16_t SizeBitTableForTable(Handle bits, int16_t t)
{
    if (t > 0)
        SyncSelectionStates(t);
    return ResizeBitTable(bits, BitCountOf(t));
}

void BitTableClear(Handle bits, int16_t t)
{
    const int32_t words = std::min((UsableBits(bits, 0, t) + 15) / 16, bits ? TbGetHandleSize(bits) / 2 : 0);
    if (words > 0)
        std::memset(*bits, 0, size_t(2 * words));
}

int32_t BitTableCount(Handle bits, int16_t t)
{
    const int32_t count = UsableBits(bits, 0, t);
    const auto* bytes = reinterpret_cast<const uint8_t*>(count > 0 ? *bits : nullptr);
    int32_t total = 0;
    const int32_t whole = count / 8;
    for (int32_t i = 0; i < whole; ++i) {
        if (bytes[i] == 0)
            continue;
        total += bytes[i] == 0xFF ? 8 : std::popcount(unsigned(bytes[i]));
    }
    if (count % 8 != 0)
        total += std::popcount(unsigned(bytes[whole] & ((1u << (count % 8)) - 1)));
    return total;
}

int32_t NextSetRecord(Handle bits, int32_t from, int16_t t)
{
    const int32_t count = UsableBits(bits, 0, t);
    if (from < 0)
        from = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(count > 0 ? *bits : nullptr);
    for (int32_t bit = from; bit < count;) {
        // Whole zero 32-bit words on word boundaries are skipped at once.
        if (bit % 32 == 0 && bit + 32 <= count && LoadI32(bytes + bit / 8) == 0) {
            bit += 32;
            continue;
        }
        if (bytes[bit / 8] & (1u << (bit % 8)))
            return bit;
        ++bit;
    }
    return -1;
}

void SetBitsClear(Handle node, int16_t t)
{
    if (node == nullptr || *node == nullptr)
        return;
    const int32_t words = std::min((UsableBits(node, kSetNodeHeaderSize, t) + 15) / 16,
        std::max(0, (TbGetHandleSize(node) - kSetNodeHeaderSize) / 2));
    if (words > 0)
        std::memset(*node + kSetNodeHeaderSize, 0, size_t(2 * words));
}

void SetBitsUnion(Handle target, Handle other, int16_t t)
{
    CombineNodes(target, other, t, [](uint8_t a, uint8_t b) { return uint8_t(a | b); });
}

void SetBitsIntersection(Handle target, Handle other, int16_t t)
{
    CombineNodes(target, other, t, [](uint8_t a, uint8_t b) { return uint8_t(a & b); });
}

void SetBitsDifference(Handle target, Handle other, int16_t t)
{
    CombineNodes(target, other, t, [](uint8_t a, uint8_t b) { return uint8_t(a & ~b); });
}

int16_t BitTableToSelection(Handle bits, int16_t t)
{
    const int16_t table = t > kSetAsSelectionFlag ? int16_t(t - kSetAsSelectionFlag) : t;
    return SendBitsAsSelection(bits, t, TableRecordCount(table), table);
}

int16_t NewRangeBitsToSelection(Handle bits, int16_t t)
{
    return SendBitsAsSelection(bits, int16_t(-t), BitCountOf(int16_t(-t)), t);
}
