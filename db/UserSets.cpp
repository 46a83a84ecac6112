// Client sets live in set nodes: a handle laid out as the wire form of
// requests 157 and 158 (host order in memory; the channel converts with
// description 71), its bits from byte 96. Nodes sit in one of three chains,
// newest first: the interprocess chain (names that begin with the
// interprocess prefix) for the whole program, and per process the process
// chain and the companion chain. The companion chain is used while a
// CompanionChain guard is alive, around every access to a companion.
//
// No operation here yields while it relinks nodes, so the chains shared by
// all processes need no lock.
#include "db/UserSets.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "net/RequestChannel.h"

#include "protocol/SetRequests.h"
#include "protocol/StructureBytes.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/PStr.h"
#include "framework/core/TextCompare.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The set node's fields.
constexpr int32_t kNodeCurrent = 4;
// The fields are packed: the table takes two bytes at 8, so the four-byte bit count starts at 10,
// off a four-byte boundary. That is why the accessors go through the Load and Store helpers.
constexpr int32_t kNodeTable = 8;
constexpr int32_t kNodeBitCount = 10;
constexpr int32_t kNodeName = 14;
// Length byte and characters together fill bytes 14 to 94, which leaves one byte before the bits
// at 96.
constexpr int32_t kName81 = 81;
// Room for the header and two spare bytes; a new node has a bit count of 0 until SizeNode or
// WriteToNode gives it bits.
constexpr int32_t kNewNodeSize = kSetNodeHeaderSize + 2;
// Spare bytes after the bits of a node sized for a table.
constexpr int32_t kNodeSpare = 4;
// The most bits a set's table holds: record numbers stop below the
// transaction range, and a transaction creates fewer records than that.
// A larger count (a damaged reply) is refused before anything is allocated.
constexpr int32_t kMostSetBits = kFirstTransactionRecord;

// Byte-order descriptions of the payloads and replies still described so.
constexpr int16_t kSwapShort = 39;
constexpr int16_t kSwapLong = 66;
constexpr int16_t kSwapSetNode = 71;
constexpr int16_t kSwapTableAndLong = 72;
constexpr int16_t kSwapNamedSelectionReply = 88;


// The run-time message of a memory error while a client set is made.
constexpr int16_t kMessageSetMemory = 55;

// A Pascal string: the length byte and at most 15 characters.
unsigned char sLocalPrefix[16] = { 1, '$' };
// Read by ChainFor, so while it is raised the same name leads to the companion node instead of the
// main one. It is changed only through CompanionChain.
bool sCompanionChain = false;

// The interprocess chain; never destroyed, so no handle outlives the
// memory layer at exit.
std::vector<OwnedHandle>& InterprocessChain()
{
    static auto* chain = new std::vector<OwnedHandle>;
    return *chain;
}

// Raised while a companion node is looked up, made or deleted.
class CompanionChain {
public:
    // The former value is kept rather than assumed false, so a guard inside another one does not
    // lower the switch too early.
    CompanionChain() : fWas(sCompanionChain) { sCompanionChain = true; }
    ~CompanionChain() { sCompanionChain = fWas; }
    // A copy would restore the switch a second time when it is destroyed.
    CompanionChain(const CompanionChain&) = delete;
    CompanionChain& operator=(const CompanionChain&) = delete;

private:
    bool fWas;
};

bool InTransaction()
{
    return CurrentDatabaseProcess().inTransaction;
}

// An unknown table counts as having no new records.
int32_t NewRecordCountOf(int16_t table)
{
    const TableState* state = GetTableState(table);
    return state != nullptr ? state->newRecordCount : 0;
}

// The name with the lozenge replaced, in a 256-byte buffer.
void NormalizedName(const unsigned char* name, unsigned char* out)
{
    std::memcpy(out, name, size_t(name[0]) + 1);
    NormalizeInterprocessPrefix(out);
}

// Expects a normalized name; one that still carries the lozenge is not recognised here.
bool IsInterprocessName(const unsigned char* name)
{
    return name[0] >= 2 && name[1] == '<' && name[2] == '>';
}

std::vector<OwnedHandle>& ChainFor(const unsigned char* normalized)
{
    // The switch is tested before the name, so even an interprocess set keeps its companion in the
    // current process's own chain and other processes do not see it.
    if (sCompanionChain)
        return CurrentDatabaseProcess().companionSetNodes;
    if (IsInterprocessName(normalized))
        return InterprocessChain();
    return CurrentDatabaseProcess().setNodes;
}

// The name held by a node, in a 256-byte buffer.
void NodeName(Handle node, unsigned char* out)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(*node);
    // The length is limited on reading as well, because a node may come from a server reply and
    // its length byte could point past the name field.
    const uint8_t length = std::min<uint8_t>(bytes[kNodeName], kMaxSetNameLength);
    out[0] = length;
    std::memcpy(out + 1, bytes + kNodeName + 1, length);
}

void PutNodeName(Handle node, const unsigned char* name)
{
    auto* bytes = reinterpret_cast<uint8_t*>(*node);
    // Clears the whole field first, so that nothing of a longer earlier name stays behind the new
    // one.
    std::memset(bytes + kNodeName, 0, kName81);
    const uint8_t length = uint8_t(std::min<int32_t>(name[0], kMaxSetNameLength));
    bytes[kNodeName] = length;
    std::memcpy(bytes + kNodeName + 1, name + 1, length);
}

std::vector<OwnedHandle>::iterator FindIn(std::vector<OwnedHandle>& chain, const unsigned char* normalized)
{
    return std::find_if(chain.begin(), chain.end(), [&](const OwnedHandle& node) {
        unsigned char held[256];
        NodeName(node.Get(), held);
        // Nodes keep the name as it was given, so the held name is normalized too before both are
        // compared.
        NormalizeInterprocessPrefix(held);
        return CompareNameOrRef(held, normalized) == kTextEqual;
    });
}

// The address is good only until the handle is resized, which may move the block; callers
// therefore fetch it anew instead of keeping it.
uint8_t* NodeBits(Handle node)
{
    return reinterpret_cast<uint8_t*>(*node) + kSetNodeHeaderSize;
}

// The room the block really has, which may be more than the bit count needs (spare bytes) or less
// in a damaged node. Code that reads bits limits itself by both.
int32_t NodeBitBytes(Handle node)
{
    return std::max(0, TbGetHandleSize(node) - kSetNodeHeaderSize);
}

void SetNodeFields(Handle node, int32_t current, int16_t table, int32_t bitCount)
{
    auto* bytes = reinterpret_cast<uint8_t*>(*node);
    StoreI32(bytes + kNodeCurrent, current);
    StoreI16(bytes + kNodeTable, table);
    StoreI32(bytes + kNodeBitCount, bitCount);
}

void SetNodeCurrentRecord(Handle node, int32_t current)
{
    StoreI32(reinterpret_cast<uint8_t*>(*node) + kNodeCurrent, current);
}

void SetNodeTableNumber(Handle node, int16_t table)
{
    StoreI16(reinterpret_cast<uint8_t*>(*node) + kNodeTable, table);
}

void SetNodeBits(Handle node, int32_t count)
{
    StoreI32(reinterpret_cast<uint8_t*>(*node) + kNodeBitCount, count);
}

// Clears bits from..to - 1 of a run of bytes holding at least (to + 7) / 8.
void ClearBitRange(uint8_t* bits, int32_t from, int32_t to)
{
    // Single bits are cleared up to the next byte boundary and the rest bytewise: from 10 to 24
    // clears bits 10 to 15 one by one, then byte 2 whole. The last byte is cleared entirely even
    // if the range ends inside it; callers pass an end that is a multiple of 8.
    for (int32_t n = from; n < to && n % 8 != 0; ++n)
        bits[n / 8] &= uint8_t(~(1u << (n & 7)));
    const int32_t firstWhole = (from + 7) / 8;
    const int32_t end = (to + 7) / 8;
    if (firstWhole < end)
        std::memset(bits + firstWhole, 0, size_t(end - firstWhole));
}

// Bit n sits in byte n / 8, lowest bit first: record 10 is byte 1, mask 4. There is no range check
// here or in PutBit, so the caller must know that n lies inside the table.
bool TestBit(const uint8_t* bits, int32_t n)
{
    return (bits[n / 8] >> (n & 7)) & 1;
}

void PutBit(uint8_t* bits, int32_t n, bool on)
{
    if (on)
        bits[n / 8] |= uint8_t(1u << (n & 7));
    else
        bits[n / 8] &= uint8_t(~(1u << (n & 7)));
}

int32_t CountBits(const uint8_t* bits, int32_t count)
{
    int32_t total = 0;
    for (int32_t i = 0; i < count / 8; ++i)
        total += std::popcount(unsigned(bits[i]));
    // The last partial byte is masked, as bits beyond the count do not belong to the set: for a
    // count of 10, byte 1 is masked with 3.
    if (count % 8 != 0)
        total += std::popcount(unsigned(bits[count / 8] & ((1u << (count % 8)) - 1)));
    return total;
}

int32_t NextBit(const uint8_t* bits, int32_t count, int32_t from)
{
    for (int32_t n = std::max(from, 0); n < count; ++n) {
        // An empty byte is skipped in one step; adding 7 here and 1 in the loop header lands on
        // the next byte boundary.
        if (n % 8 == 0 && bits[n / 8] == 0) {
            n += 7;
            continue;
        }
        if (TestBit(bits, n))
            return n;
    }
    return -1;
}

// Grows (or shrinks) a node to hold count bits and the spare bytes,
// clearing the bits from its old count up; the bit count becomes count.
[[nodiscard]] int16_t SizeNode(Handle node, int32_t count)
{
    if (count < 0 || count > kMostSetBits)
        return kErrSetRecordOutside;
    // The stored count is limited to the bits the block held before the resize. Added bytes have
    // undefined contents, so clearing has to start no later than where the old block ended.
    const int32_t old = std::clamp(SetNodeBitCount(node), 0, NodeBitBytes(node) * 8);
    // For 100 bits the node takes 96 + 13 + 4 = 113 bytes.
    TbSetHandleSize(node, kSetNodeHeaderSize + (count + 7) / 8 + kNodeSpare);
    if (TbMemError() != 0)
        return kErrOutOfMemory;
    // When shrinking, bits above the new count may stay set in the block. They do not come back,
    // because a later growth clears from the count stored below.
    if (count > old)
        ClearBitRange(NodeBits(node), old, NodeBitBytes(node) * 8);
    SetNodeBits(node, count);
    return 0;
}

// Makes a node hold at least count bits (never fewer than it has).
[[nodiscard]] int16_t GrowNode(Handle node, int32_t count)
{
    const int32_t held = SetNodeBitCount(node);
    // A large enough count is not trusted alone: if the block is too short for it, the node is
    // resized to fit.
    if (held >= count && NodeBitBytes(node) >= (held + 7) / 8)
        return 0;
    return SizeNode(node, std::max(count, held));
}

void ClearNodeBits(Handle node)
{
    // Covers the spare bytes too, not just the bits that count.
    std::memset(NodeBits(node), 0, size_t(NodeBitBytes(node)));
}

// A copy of a node under another name, link 0.
OwnedHandle CopyNode(Handle node, const unsigned char* name)
{
    Handle copy = node;
    // HandToHand replaces the variable it is given with a handle to the copy, so the original node
    // stays untouched and stays with its owner.
    if (TbHandToHand(&copy) != 0)
        return {};
    OwnedHandle owned(copy);
    StoreI32(reinterpret_cast<uint8_t*>(*copy), 0);
    PutNodeName(copy, name);
    return owned;
}

// A request's error as the set commands answer it.
int16_t SetError(const RequestResult& answer)
{
    return ClientSetError(answer.Error());
}

// A set's name (a Pascal string, cut at the longest name) as the messages
// carry it.
std::string NameText(const unsigned char* name)
{
    // A null name travels as an empty one.
    if (name == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(name + 1), std::min<int32_t>(name[0], kMaxSetNameLength));
}

// A Pascal string of any length as the messages carry it.
std::string PascalText(const unsigned char* name)
{
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

template <RequestMessage Message>
RequestResult SendPayload(int16_t code, const Message& message, int16_t replyDescription)
{
    return SendServerRequest(code, message, replyDescription);
}

// A request whose payload is the name81 alone.
RequestResult NameRequest(int16_t code, const unsigned char* name, int16_t replyDescription)
{
    return SendPayload(code, SetNameRequest{NameText(name), false}, replyDescription);
}

// Requests 154 to 156.
int16_t SendSetCommand(int16_t code, const unsigned char* name, int16_t table, int32_t record, int32_t include)
{
    const SetCommandRequest request{NameText(name), table, record, include};
    return SetError(SendPayload(code, request, 0));
}

// Request 157 with a node, its table negated for a companion.
int16_t SendNode(Handle node, bool companion)
{
    SetNodeRequest request;
    request.current = SetNodeCurrent(node);
    // Taking the absolute value first keeps a table that is already negative from turning positive
    // again.
    request.table = companion ? int16_t(-std::abs(SetNodeTable(node))) : SetNodeTable(node);
    request.bitCount = SetNodeBitCount(node);
    unsigned char name[256];
    NodeName(node, name);
    request.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    // The bits the count needs and two spare bytes, as far as the node has them.
    const int32_t bytes = int32_t(std::min<int64_t>(NodeBitBytes(node), (int64_t(request.bitCount) + 7) / 8 + 2));
    request.bits.assign(NodeBits(node), NodeBits(node) + bytes);
    return SetError(SendPayload(req_ens_sendset, request, 0));
}

// The record at the table's current position, -1 outside the selection.
int32_t RecordAtCurrentPosition(int16_t table)
{
    const TableState* state = GetTableState(table);
    // Positions count from 0. A position at or past the selection size means there is no current
    // record, and the server is not asked.
    if (state == nullptr || state->selectionPosition < 0 || state->selectionPosition >= state->selectionSize)
        return -1;
    return GetSelectedRecordNumber(state->selectionPosition, table);
}

// Request 20 into a node: the bits of the table's selection (negated: of
// the transaction's records).
[[nodiscard]] int16_t FillFromSelection(Handle node, int16_t sentTable, int32_t count)
{
    RequestResult answer
        = SendPayload(req_seltosheet, SelectionBitsRequest{sentTable}, 0);
    const int16_t err = answer.Error();
    if (err != 0)
        return ClientSetError(err);
    OwnedHandle reply = answer.TakeReply();
    int16_t sizeErr = SizeNode(node, count);
    if (sizeErr != 0)
        return sizeErr;
    // Cleared before the reply is looked at, so an answer without data gives an empty set rather
    // than the node's former bits.
    ClearNodeBits(node);
    if (reply && *reply.Get() != nullptr) {
        // Limited by the bits wanted, the reply and the node's room together: a count of 20 copies
        // at most 4 bytes.
        const int32_t bytes = std::min({ count / 8 + 2, TbGetHandleSize(reply.Get()), NodeBitBytes(node) });
        std::memcpy(NodeBits(node), *reply.Get(), size_t(bytes));
        // The copy may bring bits beyond the count along; they are cleared so that they cannot
        // turn up as members later.
        ClearBitRange(NodeBits(node), count, NodeBitBytes(node) * 8);
    }
    return 0;
}

// Finds or makes the node of the name and sets it up for the table:
// current record, table, count bits (all clear).
Handle PrepareNode(const unsigned char* name, int32_t current, int16_t table, int32_t count, int16_t* err)
{
    Handle node = FindOrCreateSetNode(name);
    if (node == nullptr) {
        *err = kErrOutOfMemory;
        return nullptr;
    }
    // The old bit count is written back unchanged because SizeNode needs it to know which bits
    // were there before.
    SetNodeFields(node, current, table, SetNodeBitCount(node));
    *err = SizeNode(node, count);
    if (*err != 0) {
        // On failure the node goes, even one that existed before the call, so no set with the new
        // table and a wrong size remains. The deletion acts on the chain currently selected, which
        // is the one the node came from.
        DeleteSetNode(name);
        return nullptr;
    }
    ClearNodeBits(node);
    return node;
}

} // namespace

// Errors below the base are mirrored above it; those at or above it pass unchanged. Callers take 0
// as success.
int16_t ClientSetError(int16_t error)
{
    return error < kSetErrBase ? int16_t(-error + kSetErrBase) : error;
}

void SetLocalSetPrefix(const unsigned char* prefix)
{
    // A longer prefix is cut to 15 characters. An empty one switches the prefix test off, which
    // leaves "UserSet" as the only client set name.
    const uint8_t length = uint8_t(std::min<int32_t>(prefix[0], int32_t(sizeof sLocalPrefix) - 1));
    sLocalPrefix[0] = length;
    std::memcpy(sLocalPrefix + 1, prefix + 1, length);
}

void ReleaseInterprocessSetNodes()
{
    // Only the nodes are freed; the vector itself lives on, so a later lookup simply finds
    // nothing.
    InterprocessChain().clear();
}

void UserSetRelease::operator()(VUserSet* set) const
{
    if (set != nullptr)
        set->Release();
}

// --- VUserSet ---

namespace {

// Sizes a bit table (made when missing) for count bits, clearing the bits
// from old up. Nothing changes on failure.
[[nodiscard]] int16_t SizeBits(OwnedHandle& bits, int32_t old, int32_t count)
{
    if (count < 0 || count > kMostSetBits)
        return kErrSetRecordOutside;
    const int32_t size = BitTableByteSize(count);
    if (!bits) {
        // A new table comes cleared, so the range clearing further down is needed only when an
        // existing one is resized.
        Handle made = TbNewHandleClear(size);
        if (made == nullptr)
            return kErrOutOfMemory;
        bits.Reset(made);
        return 0;
    }
    TbSetHandleSize(bits.Get(), size);
    if (TbMemError() != 0)
        return kErrOutOfMemory;
    const int32_t held = TbGetHandleSize(bits.Get()) * 8;
    // Clears from the old count to the end of the block, rounding included. The caller stores the
    // new count itself, and only after success.
    if (held > old)
        ClearBitRange(reinterpret_cast<uint8_t*>(*bits.Get()), std::max(old, 0), held);
    return 0;
}

const uint8_t* BytesOf(const OwnedHandle& bits)
{
    // Gives null when there is no table. Callers test the bit count first, since a count above 0
    // implies a table.
    return bits && *bits.Get() != nullptr ? reinterpret_cast<const uint8_t*>(*bits.Get()) : nullptr;
}

uint8_t* BytesOf(OwnedHandle& bits)
{
    return bits && *bits.Get() != nullptr ? reinterpret_cast<uint8_t*>(*bits.Get()) : nullptr;
}

// The capacity Add grows a table to: a multiple of 256 bits with at least
// 15 bits to spare.
int32_t GrownCapacity(int32_t needed)
{
    // Needing 240 bits gives 256; needing 241 gives 512, because fewer than 15 would be left. The
    // 64-bit sum keeps large counts from overflowing.
    return int32_t((int64_t(needed) + 271) / 256 * 256);
}

} // namespace

VUserSet::VUserSet(int16_t tableNumber)
    : table(tableNumber)
{
}

VUserSet::~VUserSet() = default;

// Frees both tables, while ClearAllBits empties them and keeps their sizes.
void VUserSet::Clear()
{
    bits.Reset();
    bitCount = 0;
    transactionBits.Reset();
    transactionBitCount = 0;
    // Each change of the bits has to raise this counter, or Count would go on answering its cached
    // total.
    ++changeCount;
}

void VUserSet::ClearAllBits()
{
    if (uint8_t* main = BytesOf(bits))
        std::memset(main, 0, size_t(TbGetHandleSize(bits.Get())));
    if (uint8_t* companion = BytesOf(transactionBits))
        std::memset(companion, 0, size_t(TbGetHandleSize(transactionBits.Get())));
    ++changeCount;
}

bool VUserSet::Contains(int32_t recordNumber) const
{
    // Numbers from kFirstTransactionRecord on are temporary and count from 0 in the companion
    // table: the second such record is bit 1. The count is tested first, so a missing table is not
    // read.
    if (recordNumber >= kFirstTransactionRecord) {
        const int32_t n = recordNumber - kFirstTransactionRecord;
        return n < transactionBitCount && TestBit(BytesOf(transactionBits), n);
    }
    return recordNumber >= 0 && recordNumber < bitCount && TestBit(BytesOf(bits), recordNumber);
}

int32_t VUserSet::NextMember(int32_t from, bool includeTransaction) const
{
    // A search that starts in the transaction range stays there; it does not return to stored
    // records.
    if (from >= kFirstTransactionRecord) {
        if (transactionBitCount == 0)
            return -1;
        const int32_t n = NextBit(BytesOf(transactionBits), transactionBitCount, from - kFirstTransactionRecord);
        return n < 0 ? -1 : n + kFirstTransactionRecord;
    }
    const int32_t n = bitCount > 0 ? NextBit(BytesOf(bits), bitCount, from) : -1;
    if (n >= 0)
        return n;
    // Stored records come first, then the transaction's. With members 3 and the temporary record
    // kFirstTransactionRecord + 2, a search from 0 gives 3 and one from 4 gives the temporary
    // number, if the caller asked for them.
    if (includeTransaction && InTransaction() && transactionBitCount > 0) {
        const int32_t first = NextBit(BytesOf(transactionBits), transactionBitCount, 0);
        if (first >= 0)
            return first + kFirstTransactionRecord;
    }
    return -1;
}

int16_t VUserSet::Add(int32_t recordNumber)
{
    if (recordNumber < 0)
        return kErrSetRecordOutside;
    const bool companion = recordNumber >= kFirstTransactionRecord;
    // Temporary numbers mean something only while a transaction is open, so no companion table is
    // started outside one.
    if (companion && !InTransaction())
        return kErrSetRecordOutside;
    OwnedHandle& target = companion ? transactionBits : bits;
    int32_t& count = companion ? transactionBitCount : bitCount;
    const int32_t n = companion ? recordNumber - kFirstTransactionRecord : recordNumber;
    // Matters for the companion, as stored record numbers are already below this limit; it also
    // keeps n + 1 from overflowing.
    if (n >= kMostSetBits)
        return kErrSetRecordOutside;
    if (n >= count) {
        int32_t capacity = std::min(GrownCapacity(n + 1), kMostSetBits);
        // The roomy size saves a resize on each addition. If memory does not allow it, the exact
        // size is tried; the first failure has changed nothing, so the retry starts from the same
        // table and count.
        if (SizeBits(target, count, capacity) != 0) {
            capacity = n + 1;
            if (SizeBits(target, count, capacity) != 0)
                return kErrOutOfMemory;
        }
        count = capacity;
    }
    PutBit(BytesOf(target), n, true);
    ++changeCount;
    return 0;
}

void VUserSet::Remove(int32_t recordNumber)
{
    if (recordNumber >= kFirstTransactionRecord) {
        const int32_t n = recordNumber - kFirstTransactionRecord;
        // A number beyond the table is already no member, so the table is not grown for it.
        if (n < transactionBitCount)
            PutBit(BytesOf(transactionBits), n, false);
    } else if (recordNumber >= 0 && recordNumber < bitCount) {
        PutBit(BytesOf(bits), recordNumber, false);
    }
    ++changeCount;
}

int32_t VUserSet::Count() const
{
    // The total is kept together with the change counter it was computed at and is counted again
    // only when the set has changed since.
    if (cachedAt == changeCount)
        return cachedCount;
    int32_t total = bitCount > 0 ? CountBits(BytesOf(bits), bitCount) : 0;
    if (InTransaction() && transactionBitCount > 0)
        total += CountBits(BytesOf(transactionBits), transactionBitCount);
    cachedCount = total;
    cachedAt = changeCount;
    return total;
}

OwnedHandle VUserSet::TakeBits(int32_t* count)
{
    *count = bitCount;
    // The table is handed over to the caller, so the count goes to 0 with it; otherwise Contains
    // would read a table that is gone. The companion stays here.
    bitCount = 0;
    ++changeCount;
    return std::move(bits);
}

int16_t VUserSet::SizeToTable()
{
    const int32_t count = TableRecordCount(table);
    // The smaller of the two counts is passed as the old one, so shrinking also clears what lies
    // past the new end: from 100 to 80 records, bits from 80 up are cleared.
    int16_t err = SizeBits(bits, std::min(bitCount, count), count);
    if (err != 0)
        return err;
    bitCount = count;
    if (InTransaction()) {
        const int32_t newCount = NewRecordCountOf(table);
        err = SizeBits(transactionBits, std::min(transactionBitCount, newCount), newCount);
        if (err != 0)
            return err;
        transactionBitCount = newCount;
    } else {
        // Outside a transaction a companion has no meaning and is dropped.
        transactionBits.Reset();
        transactionBitCount = 0;
    }
    ++changeCount;
    return 0;
}

int16_t VUserSet::WriteToNode(Handle node, bool transaction) const
{
    if (node == nullptr)
        return kErrOutOfMemory;
    const OwnedHandle& source = transaction ? transactionBits : bits;
    const int32_t count = transaction ? transactionBitCount : bitCount;
    const int32_t bytes = (count + 7) / 8;
    // The node gets exactly the bytes the count needs and two spare ones: 20 bits take 96 + 3 + 2
    // = 101 bytes. Its name and current record are left for the caller to set.
    TbSetHandleSize(node, kSetNodeHeaderSize + bytes + 2);
    if (TbMemError() != 0)
        return kErrOutOfMemory;
    SetNodeTableNumber(node, table);
    SetNodeBits(node, count);
    ClearNodeBits(node);
    // An empty set may have no table at all, so there is nothing to copy from.
    if (bytes > 0)
        std::memcpy(NodeBits(node), BytesOf(source), size_t(bytes));
    // Bits above the count inside the last copied byte are removed before the node is stored or
    // sent.
    ClearBitRange(NodeBits(node), count, NodeBitBytes(node) * 8);
    return 0;
}

bool VUserSet::ReadFromNode(Handle node, bool transaction)
{
    if (node == nullptr || *node == nullptr || TbGetHandleSize(node) < kSetNodeHeaderSize)
        return false;
    const int32_t count = SetNodeBitCount(node);
    // A companion's node may carry its table negated, hence the absolute value. The bytes are
    // checked against the count before anything is copied, in 64 bits because the count comes from
    // outside.
    if (std::abs(SetNodeTable(node)) != table || count < 0 || NodeBitBytes(node) < (int64_t(count) + 7) / 8)
        return false;
    // The new table is complete before it replaces the old one, so a refused node or a lack of
    // memory leaves the set as it was.
    OwnedHandle replacement(TbNewHandleClear(BitTableByteSize(count)));
    if (!replacement)
        return false;
    std::memcpy(*replacement.Get(), NodeBits(node), size_t((count + 7) / 8));
    ClearBitRange(reinterpret_cast<uint8_t*>(*replacement.Get()), count, TbGetHandleSize(replacement.Get()) * 8);
    (transaction ? transactionBits : bits) = std::move(replacement);
    (transaction ? transactionBitCount : bitCount) = count;
    ++changeCount;
    return true;
}

bool VUserSet::SaveAs(const unsigned char* name)
{
    const bool transaction = InTransaction();
    if (IsClientSetName(name)) {
        Handle node = FindOrCreateSetNode(name);
        if (node == nullptr || WriteToNode(node, /*transaction=*/false) != 0)
            return false;
        if (transaction) {
            CompanionChain companion;
            // With the guard alive, the same name finds or makes the node in the companion chain,
            // beside the main node written above.
            Handle companionNode = FindOrCreateSetNode(name);
            if (companionNode == nullptr || WriteToNode(companionNode, /*transaction=*/true) != 0)
                return false;
        }
        return true;
    }
    // A server set needs the node only as a carrier: it is never linked and is freed on return.
    // The same node serves for both parts, because WriteToNode resizes and clears it each time.
    OwnedHandle node = NewSetNode(name);
    if (!node || WriteToNode(node.Get(), /*transaction=*/false) != 0)
        return false;
    SetNodeCurrentRecord(node.Get(), -1);
    if (SendNode(node.Get(), /*companion=*/false) != 0)
        return false;
    if (transaction) {
        if (WriteToNode(node.Get(), /*transaction=*/true) != 0 || SendNode(node.Get(), /*companion=*/true) != 0)
            return false;
    }
    return true;
}

int16_t VUserSet::ToSelection()
{
    // The tables are first brought to the present record counts, since they may have been filled
    // when the table had more or fewer records. The first error ends the sequence, so the
    // transaction part is sent only after the main part succeeded.
    int16_t err = SizeToTable();
    if (err == 0 && bitCount > 0)
        err = BitTableToSelection(bits.Get(), table);
    if (err == 0 && InTransaction() && transactionBitCount > 0)
        err = NewRangeBitsToSelection(transactionBits.Get(), table);
    return err;
}

int32_t VUserSet::LoadHighlighted(int32_t first, int32_t second)
{
    const TableState* state = GetTableState(table);
    if (state == nullptr || state->selectionSize == 0)
        return 0;
    const bool transaction = InTransaction();
    if (SizeToTable() != 0)
        return state->selectionPosition;
    const int32_t passes = transaction ? 2 : 1;
    // The second pass, made only inside a transaction, asks with the negated table number for the
    // records created in it.
    for (int32_t pass = 0; pass < passes; ++pass) {
        const bool companion = pass == 1;
        const HighlightedRowsRequest request{companion ? int16_t(-table) : table, first, second};
        // A pass the server does not answer leaves its bits as they were:
        // the list shows the highlight it showed before.
        RequestResult answer = SendPayload(req_selinlist, request, 0);
        OwnedHandle reply = answer.TakeReply();
        if (!reply || *reply.Get() == nullptr)
            continue;
        const int32_t replyBits = TbGetHandleSize(reply.Get()) * 8;
        OwnedHandle& target = companion ? transactionBits : bits;
        int32_t& count = companion ? transactionBitCount : bitCount;
        // The reply may be longer than the table; it is grown first so that the merge below stays
        // inside it.
        if (replyBits > count) {
            if (SizeBits(target, count, replyBits) != 0)
                continue;
            count = replyBits;
        }
        uint8_t* to = BytesOf(target);
        const auto* from = reinterpret_cast<const uint8_t*>(*reply.Get());
        // The reply is merged, not copied: rows highlighted before stay highlighted. A caller that
        // wants only the new rows has to clear the set first.
        for (int32_t i = 0; i < replyBits / 8; ++i)
            to[i] |= from[i];
    }
    ++changeCount;
    return state->selectionPosition;
}

int16_t VUserSet::StartTransactionBits()
{
    // A handle of size 0 stands for an empty companion that Add can grow. It is made before the
    // old one is dropped, so a failure changes nothing.
    Handle empty = TbNewHandle(0);
    if (empty == nullptr)
        return kErrOutOfMemory;
    transactionBits.Reset(empty);
    transactionBitCount = 0;
    ++changeCount;
    return 0;
}

void VUserSet::EndTransactionBits()
{
    transactionBits.Reset();
    transactionBitCount = 0;
    ++changeCount;
}

// --- set nodes ---

bool IsClientSetName(const unsigned char* name)
{
    if (name == nullptr)
        return false;
    // "UserSet" in any ASCII case, as the server finds names.
    if (name[0] == kUserSetName[0]) {
        bool same = true;
        for (int32_t i = 1; i <= name[0] && same; ++i) {
            // Both sides are folded to capitals for ASCII letters only; other bytes have to be
            // identical.
            unsigned char c = name[i];
            if (c >= 'a' && c <= 'z')
                c = uint8_t(c - 'a' + 'A');
            unsigned char u = kUserSetName[i];
            if (u >= 'a' && u <= 'z')
                u = uint8_t(u - 'a' + 'A');
            same = c == u;
        }
        if (same)
            return true;
    }
    // Unlike "UserSet", the prefix is compared byte for byte. With the initial prefix "$", the
    // name "$Temp" is a client set and "Temp" belongs to the server.
    return sLocalPrefix[0] > 0 && name[0] >= sLocalPrefix[0]
        && std::memcmp(name + 1, sLocalPrefix + 1, sLocalPrefix[0]) == 0;
}

// The handle stays the chain's property and is good only until the node is deleted or replaced.
// Which chain is searched depends on the name and on the companion switch.
Handle FindSetNode(const unsigned char* name)
{
    if (name == nullptr)
        return nullptr;
    unsigned char normalized[256];
    NormalizedName(name, normalized);
    std::vector<OwnedHandle>& chain = ChainFor(normalized);
    auto found = FindIn(chain, normalized);
    return found == chain.end() ? nullptr : found->Get();
}

// Takes ownership and puts the node in front. Duplicates are not looked for: callers that replace
// a set delete the old node first, or it would stay hidden behind the new one.
void LinkSetNode(OwnedHandle node)
{
    if (!node || *node.Get() == nullptr)
        return;
    unsigned char name[256];
    NodeName(node.Get(), name);
    NormalizeInterprocessPrefix(name);
    std::vector<OwnedHandle>& chain = ChainFor(name);
    chain.insert(chain.begin(), std::move(node));
}

OwnedHandle NewSetNode(const unsigned char* name)
{
    // The block comes cleared, so link, current record, table and bit count all start at 0. The
    // node is in no chain until LinkSetNode takes it.
    OwnedHandle node(TbNewHandleClear(kNewNodeSize));
    if (node)
        PutNodeName(node.Get(), name != nullptr ? name : reinterpret_cast<const unsigned char*>(""));
    return node;
}

Handle FindOrCreateSetNode(const unsigned char* name)
{
    if (Handle found = FindSetNode(name))
        return found;
    OwnedHandle node = NewSetNode(name);
    if (!node) {
        // The message is shown here; callers only pass the error code on.
        DbReportRuntimeError(kMessageSetMemory, kErrOutOfMemory);
        return nullptr;
    }
    // Remembered before ownership moves into the chain, since the local owner is empty afterwards.
    Handle made = node.Get();
    LinkSetNode(std::move(node));
    return made;
}

void DeleteSetNode(const unsigned char* name)
{
    if (name == nullptr)
        return;
    unsigned char normalized[256];
    NormalizedName(name, normalized);
    std::vector<OwnedHandle>& chain = ChainFor(normalized);
    auto found = FindIn(chain, normalized);
    // Erasing the chain's element frees the handle as well, so handles found earlier for this name
    // are dead. A missing set is no error.
    if (found != chain.end())
        chain.erase(found);
}

int32_t SetNodeCurrent(Handle node)
{
    return LoadI32(reinterpret_cast<const uint8_t*>(*node) + kNodeCurrent);
}

int16_t SetNodeTable(Handle node)
{
    return LoadI16(reinterpret_cast<const uint8_t*>(*node) + kNodeTable);
}

// The count as stored, which need not agree with the size of the block; compare with NodeBitBytes
// before reading bits.
int32_t SetNodeBitCount(Handle node)
{
    return LoadI32(reinterpret_cast<const uint8_t*>(*node) + kNodeBitCount);
}

// --- set commands ---

int16_t CreateSet(const unsigned char* name, int16_t table, int32_t position)
{
    if (!IsClientSetName(name))
        return SendSetCommand(req_ens_createset, name, table, position, 0);
    if (GetTableState(table) == nullptr)
        return kErrSetRecordOutside;
    UpdateRecordCounts(table);
    const int32_t count = TableRecordCount(table);
    // The state is fetched again after the counts were refreshed, so the position is judged by the
    // present selection size.
    const TableState* state = GetTableState(table);
    const int32_t current = position >= 0 && position < state->selectionSize
        ? GetSelectedRecordNumber(position, table)
        : -1;
    int16_t err = 0;
    Handle node = PrepareNode(name, current, table, count, &err);
    if (node == nullptr)
        return err;
    err = FillFromSelection(node, table, count);
    if (err != 0) {
        // A set that could not be filled is removed, so the name does not lead to a set that only
        // looks empty.
        DeleteSetNode(name);
        return err;
    }
    if (InTransaction()) {
        CompanionChain companion;
        Handle companionNode = PrepareNode(name, current, table, NewRecordCountOf(table), &err);
        // The negated table number asks for the selection among the transaction's new records,
        // whose number sizes the companion.
        if (companionNode != nullptr)
            err = FillFromSelection(companionNode, int16_t(-table), NewRecordCountOf(table));
        if (err != 0) {
            DeleteSetNode(name);
            return err;
        }
    }
    return 0;
}

int16_t CreateEmptySet(const unsigned char* name, int16_t table)
{
    if (!IsClientSetName(name))
        return SendSetCommand(req_ens_createemptyset, name, table, 0, 0);
    if (GetTableState(table) == nullptr)
        return kErrSetRecordOutside;
    UpdateRecordCounts(table);
    int16_t err = 0;
    // An existing set of that name is taken over: PrepareNode gives it the new table and size and
    // clears its bits.
    if (PrepareNode(name, 0, table, TableRecordCount(table), &err) == nullptr)
        return err;
    if (InTransaction()) {
        CompanionChain companion;
        if (PrepareNode(name, 0, table, NewRecordCountOf(table), &err) == nullptr)
            return err;
    }
    return 0;
}

int16_t AddToSet(const unsigned char* name, int16_t table, bool include)
{
    TableState* state = GetTableState(table);
    if (!IsClientSetName(name))
        return SendSetCommand(req_ens_addtoset, name, table, state != nullptr ? state->recordNumber : -1,
            include ? 1 : 0);
    Handle node = FindSetNode(name);
    if (node == nullptr)
        return kErrSetMissing;
    // A set that belongs to another table is left alone without an error.
    if (state == nullptr || SetNodeTable(node) != table)
        return 0;
    int32_t record = state->recordNumber;
    // With no stored number for the current record, the one at the selection's position is used;
    // if there is none either, nothing is added and that is not an error.
    if (record < 0) {
        record = RecordAtCurrentPosition(table);
        if (record < 0)
            return 0;
    }
    if (record < kFirstTransactionRecord) {
        // The record may have been added after the client last learnt the table's size, so the
        // counts are refreshed once before the number is refused.
        if (record >= TableRecordCount(table))
            SyncSelectionStates(table);
        const int32_t count = TableRecordCount(table);
        if (record >= count)
            return kErrSetRecordOutside;
        // The node grows to the whole table rather than to this one record, so a run of additions
        // does not resize it each time.
        const int16_t err = GrowNode(node, count);
        if (err != 0)
            return err;
        PutBit(NodeBits(node), record, include);
        return 0;
    }
    const int32_t n = record - kFirstTransactionRecord;
    const int32_t newCount = NewRecordCountOf(table);
    if (n >= newCount)
        return kErrSetRecordOutside;
    CompanionChain companion;
    Handle companionNode = FindOrCreateSetNode(name);
    if (companionNode == nullptr)
        return kErrOutOfMemory;
    // The companion may have been made just now, with table 0, so its table is set before it is
    // used.
    SetNodeTableNumber(companionNode, table);
    const int16_t err = GrowNode(companionNode, newCount);
    if (err != 0)
        return err;
    PutBit(NodeBits(companionNode), n, include);
    return 0;
}

bool IsInSet(const unsigned char* name, int32_t recordNumber, int16_t* error)
{
    int16_t ignored = 0;
    // Lets the rest of the function write the error without asking each time whether the caller
    // wants it.
    int16_t& err = error != nullptr ? *error : ignored;
    err = 0;
    if (!IsClientSetName(name)) {
        const int16_t table = GetSetTable(name);
        if (table == 0)
            return false;
        if (recordNumber == -1)
            recordNumber = std::max(RecordAtCurrentPosition(table), 0);
        RequestResult answer = SendPayload(req_ens_isdedans,
            SetMemberRequest{recordNumber, NameText(name)}, kSwapShort);
        err = SetError(answer);
        const uint8_t* bytes = answer.ReplyBytes(2);
        return err == 0 && bytes != nullptr && LoadI16(bytes) != 0;
    }
    Handle node = FindSetNode(name);
    if (node == nullptr) {
        err = kErrSetMissing;
        return false;
    }
    // -1 stands for the record at the current position of the set's table; with no such record the
    // answer is false without an error.
    if (recordNumber == -1) {
        recordNumber = RecordAtCurrentPosition(SetNodeTable(node));
        if (recordNumber < 0)
            return false;
    }
    if (recordNumber < 0)
        return false;
    if (recordNumber < kFirstTransactionRecord) {
        // Both the stored count and the block's real size limit the test, so a damaged count
        // cannot lead to a read past the node.
        const int32_t count = std::min(SetNodeBitCount(node), NodeBitBytes(node) * 8);
        return recordNumber < count && TestBit(NodeBits(node), recordNumber);
    }
    CompanionChain companion;
    // FindSetNode is used instead of FindOrCreateSetNode, so a mere question does not create a
    // companion.
    Handle companionNode = FindSetNode(name);
    if (companionNode == nullptr)
        return false;
    const int32_t n = recordNumber - kFirstTransactionRecord;
    const int32_t count = std::min(SetNodeBitCount(companionNode), NodeBitBytes(companionNode) * 8);
    return n < count && TestBit(NodeBits(companionNode), n);
}

int32_t CountSet(const unsigned char* name)
{
    if (!IsClientSetName(name)) {
        // A set the server cannot count counts as empty, as a missing one does.
        RequestResult answer = NameRequest(req_ens_cardinal, name, kSwapLong);
        const uint8_t* bytes = answer.ReplyBytes(4);
        return bytes != nullptr ? LoadI32(bytes) : 0;
    }
    Handle node = FindSetNode(name);
    if (node == nullptr)
        return 0;
    const int16_t table = SetNodeTable(node);
    UpdateRecordCounts(table);
    // Looked up again after the refresh, because the chain owns the node and could have dropped it
    // meanwhile; the earlier handle must not be reused.
    node = FindSetNode(name);
    if (node == nullptr)
        return 0;
    // Bits past the table's present size do not count: a set of 100 bits on a table that now has
    // 80 records is counted over the first 80.
    int32_t total = CountBits(NodeBits(node),
        std::min({ SetNodeBitCount(node), TableRecordCount(table), NodeBitBytes(node) * 8 }));
    if (InTransaction()) {
        CompanionChain companion;
        if (Handle companionNode = FindSetNode(name))
            total += CountBits(NodeBits(companionNode),
                std::min({ SetNodeBitCount(companionNode), NewRecordCountOf(table), NodeBitBytes(companionNode) * 8 }));
    }
    return total;
}

int16_t GetSetTable(const unsigned char* name)
{
    if (IsClientSetName(name)) {
        Handle node = FindSetNode(name);
        return node != nullptr ? SetNodeTable(node) : int16_t(0);
    }
    // No table (0) when the server does not answer, as for an unknown set.
    RequestResult answer = NameRequest(req_ens_findfile, name, kSwapShort);
    const uint8_t* bytes = answer.ReplyBytes(2);
    return bytes != nullptr ? LoadI16(bytes) : int16_t(0);
}

namespace {

// A temporary bit table for t holding the node's bits.
[[nodiscard]] int16_t BitsOfNode(Handle node, int16_t t, OwnedHandle* out)
{
    OwnedHandle bits(TbNewHandle(0));
    if (!bits)
        return kErrOutOfMemory;
    int16_t err = SizeBitTableForTable(bits.Get(), t);
    if (err != 0)
        return err;
    // Cleared first, because the node may cover fewer records than the table and the remainder
    // must read as not in the set.
    BitTableClear(bits.Get(), t);
    const int32_t tableBits = BitCountOf(t);
    const int32_t nodeBits = std::min(SetNodeBitCount(node), NodeBitBytes(node) * 8);
    // With 20 bits in the table and 13 in the node, 13 are wanted and 2 bytes copied; bits 13 to
    // 15 of the second byte are then cleared.
    const int32_t copied = std::min(tableBits, nodeBits);
    const int32_t bytes = std::min((copied + 7) / 8, TbGetHandleSize(bits.Get()));
    if (bytes > 0) {
        std::memcpy(*bits.Get(), NodeBits(node), size_t(bytes));
        ClearBitRange(reinterpret_cast<uint8_t*>(*bits.Get()), copied, bytes * 8);
    }
    *out = std::move(bits);
    return 0;
}

} // namespace

int16_t UseSet(const unsigned char* name, int16_t* table, int32_t* position)
{
    if (!IsClientSetName(name)) {
        RequestResult answer = NameRequest(req_ens_useset, name, kSwapTableAndLong);
        const int16_t err = SetError(answer);
        if (err != 0)
            return err;
        const uint8_t* bytes = answer.ReplyBytes(6);
        if (bytes == nullptr)
            return kRequestErrBadReply;
        // The reply is packed: two bytes of table, then four bytes of position.
        const int16_t setTable = LoadI16(bytes);
        const int32_t setPosition = LoadI32(bytes + 2);
        // The client's view of the selection follows the server's.
        if (TableState* state = GetTableState(setTable)) {
            SyncSelectionStates(setTable);
            // Set after the synchronisation, so that the server's position is the one that
            // remains.
            state->selectionPosition = setPosition;
        }
        *table = setTable;
        *position = setPosition;
        return 0;
    }
    Handle node = FindSetNode(name);
    if (node == nullptr)
        return kErrSetMissing;
    const int16_t setTable = SetNodeTable(node);
    TableState* state = GetTableState(setTable);
    if (state == nullptr)
        return kErrSetMissing;
    OwnedHandle bits;
    int16_t err = BitsOfNode(node, setTable, &bits);
    // The flag added to the table number marks this selection as coming from a set; ToSelection
    // sends the plain number.
    if (err == 0)
        err = BitTableToSelection(bits.Get(), int16_t(setTable + kSetAsSelectionFlag));
    if (err == 0 && InTransaction()) {
        CompanionChain companion;
        if (Handle companionNode = FindSetNode(name)) {
            OwnedHandle newBits;
            err = BitsOfNode(companionNode, int16_t(-setTable), &newBits);
            if (err == 0)
                err = NewRangeBitsToSelection(newBits.Get(), setTable);
        }
    }
    if (err != 0)
        return err;
    // The requests above may have outlived the node, so it is looked up again; if it is gone, the
    // selection starts at its top like a set without a current record.
    node = FindSetNode(name);
    const int32_t current = node != nullptr ? SetNodeCurrent(node) : -1;
    int32_t found = 0;
    if (current != -1) {
        // Without the server's answer the selection starts at its top.
        RequestResult answer = SendPayload(req_getnumficinsel,
            SelectionPositionRequest{setTable, current}, kSwapLong);
        if (const uint8_t* bytes = answer.ReplyBytes(4))
            found = LoadI32(bytes);
    }
    state->selectionPosition = found;
    *table = setTable;
    *position = found;
    return 0;
}

int16_t ClearSet(const unsigned char* name)
{
    if (!IsClientSetName(name)) {
        return SetError(NameRequest(req_ens_deleteset, name, 0));
    }
    // Outside the guard this removes the main node; the same call under the guard below removes
    // the companion. Clearing a missing client set succeeds.
    DeleteSetNode(name);
    if (InTransaction()) {
        CompanionChain companion;
        DeleteSetNode(name);
    }
    return 0;
}

namespace {

// On entry result holds a copy of the first set and is changed in place, so the order of the
// operands matters for the difference.
void CombineNodeBits(int16_t operation, Handle result, Handle second, int16_t t)
{
    if (operation == kSetIntersection)
        SetBitsIntersection(result, second, t);
    else if (operation == kSetUnion)
        SetBitsUnion(result, second, t);
    else
        SetBitsDifference(result, second, t);
}

// Request 161: the operation word, then the three names as Pascal strings.
int16_t CombineOnServer(int16_t operation, const unsigned char* first, const unsigned char* second,
    const unsigned char* result)
{
    const CombineSetsRequest request{operation, PascalText(first), PascalText(second), PascalText(result)};
    return SetError(SendPayload(req_ens_melange, request, 0));
}

// A node that is the result of an operation: linked under its name when
// that is a client set, else sent to the server (its table negated for a
// companion) and disposed.
int16_t StoreResult(OwnedHandle node, const unsigned char* name, bool companion)
{
    if (IsClientSetName(name)) {
        // The old node goes first, so that one node per name remains in the chain.
        DeleteSetNode(name);
        LinkSetNode(std::move(node));
        return 0;
    }
    return SendNode(node.Get(), companion);
}

} // namespace

int16_t CombineSets(int16_t operation, const unsigned char* first, const unsigned char* second,
    const unsigned char* result)
{
    if (first == nullptr || second == nullptr || result == nullptr || operation < kSetIntersection
        || operation > kSetDifference)
        return kErrSetMissing;
    // The server does the work only when it holds all three sets. As soon as one is a client set
    // the sets are combined here, and an operand that has no node on the client ends in
    // kErrSetMissing.
    if (!IsClientSetName(first) && !IsClientSetName(second) && !IsClientSetName(result))
        return CombineOnServer(operation, first, second, result);
    Handle a = FindSetNode(first);
    Handle b = FindSetNode(second);
    if (a == nullptr || b == nullptr)
        return kErrSetMissing;
    const int16_t table = SetNodeTable(a);
    if (SetNodeTable(b) != table)
        return kErrSetOtherTable;
    UpdateRecordCounts(table);
    // Both handles are fetched again after the refresh for the same reason as in CountSet.
    a = FindSetNode(first);
    b = FindSetNode(second);
    if (a == nullptr || b == nullptr)
        return kErrSetMissing;
    const int32_t count = TableRecordCount(table);
    // Both operands are brought to the same size, so that each bit of one has its counterpart in
    // the other. When both names lead to one node, it is sized once.
    int16_t err = SizeNode(a, count);
    if (err == 0 && b != a)
        err = SizeNode(b, count);
    if (err != 0)
        return err;
    const bool transaction = InTransaction();
    if (transaction) {
        CompanionChain companion;
        const int32_t newCount = NewRecordCountOf(table);
        for (const unsigned char* name : { first, second }) {
            // An operand without a companion gets an empty one, so the transaction parts can be
            // combined like the main ones and the later lookups find both.
            Handle node = FindOrCreateSetNode(name);
            if (node == nullptr)
                return kErrOutOfMemory;
            SetNodeTableNumber(node, table);
            err = SizeNode(node, newCount);
            if (err != 0)
                return err;
        }
    }
    // Working on a copy leaves the operands' members unchanged.
    OwnedHandle combined = CopyNode(a, result);
    if (!combined)
        return kErrOutOfMemory;
    CombineNodeBits(operation, combined.Get(), b, table);
    const int32_t current = SetNodeCurrent(combined.Get());
    // The first set's current record is carried over only if it is still a member of the result.
    // Inside a transaction each number from 0 up is kept, as it may be a temporary one that the
    // main bits do not cover.
    const bool keep = current >= 0 && (transaction
        || (current < std::min(SetNodeBitCount(combined.Get()), NodeBitBytes(combined.Get()) * 8)
            && TestBit(NodeBits(combined.Get()), current)));
    if (!keep)
        SetNodeCurrentRecord(combined.Get(), 0);
    OwnedHandle combinedCompanion;
    if (transaction) {
        CompanionChain companion;
        Handle ca = FindSetNode(first);
        Handle cb = FindSetNode(second);
        combinedCompanion = CopyNode(ca, result);
        if (!combinedCompanion)
            return kErrOutOfMemory;
        // The negated table number makes the bit operation work on the range of new records.
        CombineNodeBits(operation, combinedCompanion.Get(), cb, int16_t(-table));
        SetNodeCurrentRecord(combinedCompanion.Get(), 0);
    }
    // Nothing is stored until both parts are ready: the result may bear an operand's name, and
    // storing it earlier would free a node that is still being read.
    err = StoreResult(std::move(combined), result, /*companion=*/false);
    if (err == 0 && combinedCompanion) {
        CompanionChain companion;
        err = StoreResult(std::move(combinedCompanion), result, /*companion=*/true);
    }
    return err;
}

int16_t CopySet(const unsigned char* source, const unsigned char* destination)
{
    if (source == nullptr || destination == nullptr)
        return kErrSetMissing;
    const bool fromClient = IsClientSetName(source);
    const bool toClient = IsClientSetName(destination);
    if (!fromClient && !toClient) {
        return SetError(
            SendPayload(req_ens_copy, CopySetRequest{PascalText(source), PascalText(destination)}, 0));
    }
    if (!fromClient) {
        RequestResult answer = NameRequest(req_ens_getset, source, kSwapSetNode);
        const int16_t err = SetError(answer);
        if (err != 0)
            return err;
        OwnedHandle node = answer.TakeReply();
        // The size is tested before the count is read from the header, and then the bits are
        // measured against that count; a short reply is refused before it is linked.
        if (!node || *node.Get() == nullptr || TbGetHandleSize(node.Get()) < kSetNodeHeaderSize
            || SetNodeBitCount(node.Get()) < 0
            || NodeBitBytes(node.Get()) < (int64_t(SetNodeBitCount(node.Get())) + 7) / 8)
            return kRequestErrBadReply;
        // The reply becomes the client's node itself, without a copy: its link is cleared and it
        // takes the destination's name.
        StoreI32(reinterpret_cast<uint8_t*>(*node.Get()), 0);
        PutNodeName(node.Get(), destination);
        DeleteSetNode(destination);
        LinkSetNode(std::move(node));
        return 0;
    }
    Handle node = FindSetNode(source);
    if (node == nullptr)
        return kErrSetMissing;
    OwnedHandle copy = CopyNode(node, destination);
    if (!copy)
        return kErrOutOfMemory;
    // Both copies are made before anything is deleted, so copying a set onto itself works and a
    // lack of memory leaves the destination intact.
    OwnedHandle companionCopy;
    if (InTransaction()) {
        CompanionChain companion;
        if (Handle companionNode = FindSetNode(source)) {
            companionCopy = CopyNode(companionNode, destination);
            if (!companionCopy)
                return kErrOutOfMemory;
        }
    }
    if (toClient) {
        DeleteSetNode(destination);
        LinkSetNode(std::move(copy));
        if (InTransaction()) {
            CompanionChain companion;
            // The destination's old companion goes even when the source has none; otherwise the
            // new set would show temporary records of the former one.
            DeleteSetNode(destination);
            if (companionCopy)
                LinkSetNode(std::move(companionCopy));
        }
        return 0;
    }
    int16_t err = SendNode(copy.Get(), /*companion=*/false);
    if (err == 0 && companionCopy)
        err = SendNode(companionCopy.Get(), /*companion=*/true);
    return err;
}

namespace {

// A set node's bits become the highlighted part (main or transaction) of
// its table's highlight set, which keeps the reveal switch given.
int16_t ApplySetToHighlight(Handle node, int16_t table, bool transaction, bool reveal)
{
    const int16_t setTable = int16_t(std::abs(SetNodeTable(node)));
    // Table 0 accepts a set of whichever table it belongs to; any other number must match.
    if (table != 0 && setTable != table)
        return kErrSetOtherTable;
    TableState* state = GetTableState(setTable);
    if (state == nullptr || !state->userSet)
        return kErrSetMissing;
    // ReadFromNode replaces only the part asked for, so the main and the transaction bits can be
    // applied one after the other.
    if (!state->userSet->ReadFromNode(node, transaction))
        return kErrOutOfMemory;
    state->userSet->SetRevealSwitch(reveal);
    return 0;
}

} // namespace

Handle FindClientSet(const unsigned char* name)
{
    return FindSetNode(name);
}

int16_t HighlightSetRecords(const unsigned char* name, int16_t table, bool reveal)
{
    if (name == nullptr)
        return kErrSetMissing;
    if (IsClientSetName(name)) {
        Handle node = FindClientSet(name);
        if (node == nullptr)
            return kErrSetMissing;
        int16_t err = ApplySetToHighlight(node, table, /*transaction=*/false, reveal);
        // The main part is already in place when the companion is applied, so an error here does
        // not undo it.
        if (err == 0 && InTransaction()) {
            CompanionChain companion;
            if (Handle companionNode = FindClientSet(name))
                err = ApplySetToHighlight(companionNode, table, /*transaction=*/true, reveal);
        }
        return err;
    }
    // The main part; in a transaction, the set's transaction part too,
    // asked for with the name's length byte negated.
    for (const bool transaction : {false, true}) {
        // Outside a transaction the loop ends after the main part, and the server is not asked for
        // temporary records.
        if (transaction && !InTransaction())
            break;
        RequestResult answer
            = SendPayload(req_ens_getset, SetNameRequest{NameText(name), transaction}, kSwapSetNode);
        int16_t err = SetError(answer);
        if (err != 0)
            return err;
        OwnedHandle node = answer.TakeReply();
        if (!node || *node.Get() == nullptr || TbGetHandleSize(node.Get()) < kSetNodeHeaderSize
            || SetNodeBitCount(node.Get()) < 0
            || NodeBitBytes(node.Get()) < (int64_t(SetNodeBitCount(node.Get())) + 7) / 8)
            return kRequestErrBadReply;
        err = ApplySetToHighlight(node.Get(), table, transaction, reveal);
        if (err != 0)
            return err;
    }
    return 0;
}

bool CopyHighlightToSet(int16_t table, const unsigned char* name)
{
    TableState* state = GetTableState(table);
    return state != nullptr && state->userSet && name != nullptr && state->userSet->SaveAs(name);
}

int16_t MakeSetFromRecordNumbers(int16_t table, const unsigned char* name, int16_t mode, int32_t count,
    const int32_t* numbers)
{
    if (count < 0 || (count > 0 && numbers == nullptr))
        return kErrSetRecordOutside;
    if (name != nullptr && name[0] > 0 && IsClientSetName(name)) {
        if (GetTableState(table) == nullptr)
            return kErrSetRecordOutside;
        // The size is the larger of the table's record count and the highest number plus one: 50
        // records with the numbers 3 and 70 give 71 bits, so that PutBit stays inside the node.
        int32_t highest = TableRecordCount(table);
        int32_t highestNew = NewRecordCountOf(table);
        for (int32_t i = 0; i < count; ++i) {
            if (numbers[i] >= kFirstTransactionRecord)
                highestNew = std::max(highestNew, numbers[i] - kFirstTransactionRecord + 1);
            else if (numbers[i] >= 0)
                highest = std::max(highest, numbers[i] + 1);
        }
        int16_t err = 0;
        Handle node = PrepareNode(name, -1, table, highest, &err);
        if (node == nullptr)
            return err;
        for (int32_t i = 0; i < count; ++i) {
            // Negative numbers are skipped, and temporary ones are left for the companion.
            if (numbers[i] >= 0 && numbers[i] < kFirstTransactionRecord)
                PutBit(NodeBits(node), numbers[i], true);
        }
        if (InTransaction()) {
            CompanionChain companion;
            Handle companionNode = PrepareNode(name, -1, table, highestNew, &err);
            if (companionNode == nullptr)
                return err;
            // Temporary numbers are entered only while a transaction is open; outside one they are
            // passed over without an error.
            for (int32_t i = 0; i < count; ++i) {
                if (numbers[i] >= kFirstTransactionRecord)
                    PutBit(NodeBits(companionNode), numbers[i] - kFirstTransactionRecord, true);
            }
        }
        return 0;
    }
    // Keeps the payload's byte size, the header and four bytes for each number, within 32 bits.
    if (count > (std::numeric_limits<int32_t>::max() - kNumbersHeaderSize) / 4)
        return kErrOutOfMemory;
    int16_t err = 0;
    // The list can be large enough for its copy to fail, and that failure is answered as an
    // ordinary memory error.
    try {
        const NumbersToSetRequest request{name != nullptr ? PascalText(name) : std::string(), table, mode,
            std::vector<int32_t>(numbers, numbers + count)};
        err = SetError(SendPayload(req_RecNumsToSelOrSet, request, 0));
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    if (mode == kNumbersToSelection) {
        // The server has replaced the table's selection, so the client's state is refreshed, the
        // record loaded from the old selection is let go and the position returns to the top.
        SyncSelectionStates(table);
        UnloadCurrentRecord(table);
        if (TableState* state = GetTableState(table))
            state->selectionPosition = 0;
    }
    return err;
}

OwnedHandle GetRecordNumbers(int16_t table, const unsigned char* name, int16_t* error)
{
    int16_t ignored = 0;
    int16_t& err = error != nullptr ? *error : ignored;
    const RecordNumbersRequest request{table, name != nullptr ? PascalText(name) : std::string()};
    RequestResult answer = SendPayload(req_SelToRecNums, request, 0);
    err = SetError(answer);
    if (err != 0)
        return {};
    OwnedHandle reply = answer.TakeReply();
    if (!reply || *reply.Get() == nullptr) {
        // An empty list is a handle of size 0 without an error, so the caller can tell it from a
        // failure, which returns no handle and sets the error.
        OwnedHandle empty(TbNewHandle(0));
        err = empty ? int16_t(0) : kErrOutOfMemory;
        return empty;
    }
    const int32_t size = TbGetHandleSize(reply.Get());
    if (size % 4 != 0) {
        err = kRequestErrBadReply;
        return {};
    }
    // The request is sent with description 0, so the numbers arrive in the server's byte order and
    // are turned round here, four bytes at a time. The size test above makes sure the last one is
    // whole.
    if (ServerOrderDiffers()) {
        auto* bytes = reinterpret_cast<uint8_t*>(*reply.Get());
        for (int32_t i = 0; i < size; i += 4)
            Swap32At(bytes + i);
    }
    return reply;
}

int16_t SendLockedSet(int16_t table, int32_t count, const int32_t* numbers)
{
    if (count > 0)
        return MakeSetFromRecordNumbers(table, kLockedSetName, kNumbersToSet, count, numbers);
    (void)ClearSet(kLockedSetName);   // no set yet is fine: an empty one follows
    OwnedHandle node = NewSetNode(kLockedSetName);
    if (!node)
        return kErrOutOfMemory;
    // With no locked records the set still has to exist, so a node without bits and without a
    // current record is sent in place of a list.
    SetNodeFields(node.Get(), -1, table, 0);
    return SendNode(node.Get(), /*companion=*/false);
}

// --- named selections ---

namespace {

int16_t SendNamedSelection(int16_t code, const unsigned char* name, int16_t table, int32_t position,
    OwnedHandle* reply)
{
    const NamedSelectionRequest request{table, NameText(name), position};
    RequestResult answer = SendPayload(code, request,
        code == req_useselect ? kSwapNamedSelectionReply : int16_t(0));
    *reply = answer.TakeReply();
    return answer.Error();
}

// An unknown table answers -1, which is sent on as the position.
int32_t PositionOf(int16_t table)
{
    const TableState* state = GetTableState(table);
    return state != nullptr ? state->selectionPosition : -1;
}

} // namespace

int16_t CopyNamedSelection(const unsigned char* name, int16_t table)
{
    OwnedHandle reply;
    const int16_t err = SendNamedSelection(req_copyselet, name, table, PositionOf(table), &reply);
    if (err != 0)
        DbReportRuntimeError(kMessageMoveSelection, err);
    return err;
}

int16_t CutNamedSelection(const unsigned char* name, int16_t table)
{
    OwnedHandle reply;
    const int16_t err = SendNamedSelection(req_moveselect, name, table, PositionOf(table), &reply);
    if (err != 0)
        DbReportRuntimeError(kMessageMoveSelection, err);
    // The client's view is refreshed after the cut, whether it succeeded or not; a copy does
    // without this step.
    SyncSelectionStates(table);
    return err;
}

int16_t UseNamedSelection(const unsigned char* name)
{
    OwnedHandle reply;
    // Table and position are sent as 0, because the name alone identifies the selection and the
    // reply brings what the client needs.
    const int16_t err = SendNamedSelection(req_useselect, name, 0, 0, &reply);
    if (err != 0)
        DbReportRuntimeError(kMessageUseSelection, err);
    // The handle is only lent here: reply still owns it and frees it when this function returns.
    return TakeUsedSelection(reply.Get());
}

int16_t ClearNamedSelection(const unsigned char* name)
{
    OwnedHandle reply;
    // A failure is returned to the caller without a run-time message, unlike in the three
    // functions above.
    return SendNamedSelection(req_killselect, name, 0, 0, &reply);
}
