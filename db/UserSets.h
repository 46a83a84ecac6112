// Sets of records: one bit per record number of one table. Client sets
// ("UserSet" and names that begin with the language's local-variable
// prefix) are set nodes kept in memory and combined here; every other name
// is a server set, and each operation on it is one request. Also the named
// selections (requests 83 to 86), record-number lists to and from sets and
// selections (171, 183), the locked-records set "LockedSet", and VUserSet,
// the per-table set of the records highlighted in list forms that each
// TableState owns.
//
// While the process is in a transaction, the records it creates carry the
// numbers from kFirstTransactionRecord on; every set then has a companion
// (bit n: record kFirstTransactionRecord + n), kept, sent and combined
// beside it until the transaction ends.
//
// Errors are 16-bit codes: 0, kErrSetMissing, kErrSetOtherTable, the
// memory error, or the server's code (a set error of the server,
// -30000 - code, comes back as code).
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

// Errors of the set operations.
constexpr int16_t kErrSetMissing = 39;       // the set does not exist
constexpr int16_t kErrSetOtherTable = 35;    // the two sets belong to different tables
constexpr int16_t kErrSetRecordOutside = -10503;   // no such record or table, or more bits than a table holds
// The operations of CombineSets.
constexpr int16_t kSetIntersection = 1;
constexpr int16_t kSetUnion = 2;
constexpr int16_t kSetDifference = 3;
// Modes of MakeSetFromRecordNumbers: 0 the numbers replace the table's
// selection (the name is empty); 2 they become the named set.
constexpr int16_t kNumbersToSelection = 0;
constexpr int16_t kNumbersToSet = 2;
// The longest set name (a name81 field: length byte and 80 characters).
constexpr int32_t kMaxSetNameLength = 80;
// The locked-records set.
inline constexpr unsigned char kLockedSetName[] = "\x09LockedSet";
// The highlighted records of a list form.
inline constexpr unsigned char kUserSetName[] = "\x07UserSet";

// A server error below -30000 turned into the set's own code.
int16_t ClientSetError(int16_t error);

// The per-table set of highlighted records. The reference count starts at
// 1 (the owner's); the last Release deletes it. Both bit tables are owned
// here; bitCount and transactionBitCount are the bits they stand for.
class VUserSet : public VObject, public IRefCountable {
public:
    explicit VUserSet(int16_t table);
    ~VUserSet() override;

    // Disposes of both bit tables (counts 0).
    void Clear();
    // Clears every bit; the sizes stay.
    void ClearAllBits();
    bool Contains(int32_t recordNumber) const;
    // The first member at or after from (the companion range after the
    // main one when includeTransaction is set and the process is in a
    // transaction); -1 when none.
    int32_t NextMember(int32_t from, bool includeTransaction) const;
    // Adds a record, growing the bit table as needed. kErrOutOfMemory
    // when it cannot grow (nothing changes).
    [[nodiscard]] int16_t Add(int32_t recordNumber);
    void Remove(int32_t recordNumber);
    // The members, the companion's included in a transaction.
    int32_t Count() const;
    // Hands over the main bit table and its bit count; the set keeps none.
    OwnedHandle TakeBits(int32_t* count);
    // Sizes the main table to the table's record count and, in a
    // transaction, the companion to the process's new records (else it goes).
    [[nodiscard]] int16_t SizeToTable();
    // Fills a set node (resized to fit) from the main table or, with
    // transaction, the companion.
    [[nodiscard]] int16_t WriteToNode(Handle node, bool transaction) const;
    // Takes the bits of a node of this table; false (nothing changed) for a
    // node of another table or one shorter than its bit count needs.
    bool ReadFromNode(Handle node, bool transaction);
    // Stores the set under a name: a client set node (and its companion in
    // a transaction) or, for a server name, request 157.
    bool SaveAs(const unsigned char* name);
    // The set becomes the table's selection (request 19).
    [[nodiscard]] int16_t ToSelection();
    // Adds the records the server reports highlighted between first and
    // second of the table's selection (request 114); the table's
    // selection position, 0 when the selection is empty.
    int32_t LoadHighlighted(int32_t first, int32_t second);
    // The companion for the process's transaction: empty, count 0.
    [[nodiscard]] int16_t StartTransactionBits();
    void EndTransactionBits();

    int16_t Table() const { return table; }
    int32_t BitCount() const { return bitCount; }
    int32_t TransactionBitCount() const { return transactionBitCount; }
    bool HasTransactionBits() const { return static_cast<bool>(transactionBits); }
    int32_t ChangeCount() const { return changeCount; }
    // Whether a list showing the set scrolls its first highlighted record
    // into view when the set changes (on unless Highlight set was told no).
    bool RevealSwitch() const { return reveal != 0; }
    void SetRevealSwitch(bool on) { reveal = on ? 1 : 0; }

private:
    OwnedHandle bits;
    int32_t bitCount = 0;
    OwnedHandle transactionBits;
    int32_t transactionBitCount = 0;
    int32_t changeCount = 0;
    mutable int32_t cachedCount = 0;
    mutable int32_t cachedAt = -1;
    int16_t table = 0;
    int16_t initialized = 1;
    uint8_t reveal = 1;
};

// --- set nodes ---

bool IsClientSetName(const unsigned char* name);
// The client set node of the name (in the companion chain while a
// companion is worked on), null when none. The chain keeps the node.
Handle FindSetNode(const unsigned char* name);
// The client-side set of the name, as the highlight and set commands find
// it (in a transaction's companion chain while one is being looked at).
Handle FindClientSet(const unsigned char* name);
// Puts a node at the head of the chain its name belongs to.
void LinkSetNode(OwnedHandle node);
// A node of the name (cut to 80 characters), no bits, not linked; null
// when memory is short.
OwnedHandle NewSetNode(const unsigned char* name);
// The node of the name, made and linked when missing; null (message 55
// reported) when memory is short.
Handle FindOrCreateSetNode(const unsigned char* name);
void DeleteSetNode(const unsigned char* name);
// Disposes of the interprocess chain (at the end of the program or a test).
void ReleaseInterprocessSetNodes();
// A node's header fields.
int32_t SetNodeCurrent(Handle node);
int16_t SetNodeTable(Handle node);
int32_t SetNodeBitCount(Handle node);

// --- set commands ---

// A set of the table's current selection; its current record is the one
// at position (-1 outside the selection).
[[nodiscard]] int16_t CreateSet(const unsigned char* name, int16_t table, int32_t position);
[[nodiscard]] int16_t CreateEmptySet(const unsigned char* name, int16_t table);
// Adds (include) or removes the table's current record.
[[nodiscard]] int16_t AddToSet(const unsigned char* name, int16_t table, bool include);
// Whether the record (-1: the one at the set's table's current position)
// is a member; the error (0 when none) in *error.
bool IsInSet(const unsigned char* name, int32_t recordNumber, int16_t* error);
int32_t CountSet(const unsigned char* name);
// 0 when unknown.
int16_t GetSetTable(const unsigned char* name);
// The set becomes its table's selection; the table and the position of the
// set's current record in the new selection come back.
[[nodiscard]] int16_t UseSet(const unsigned char* name, int16_t* table, int32_t* position);
// Deletes the set (a missing set is no error).
[[nodiscard]] int16_t ClearSet(const unsigned char* name);
[[nodiscard]] int16_t CombineSets(int16_t operation, const unsigned char* first, const unsigned char* second,
    const unsigned char* result);
[[nodiscard]] int16_t CopySet(const unsigned char* source, const unsigned char* destination);
// The record numbers become the set of the name or, with mode
// kNumbersToSelection and an empty or null name, the table's selection.
[[nodiscard]] int16_t MakeSetFromRecordNumbers(int16_t table, const unsigned char* name, int16_t mode,
    int32_t count, const int32_t* numbers);
// The record numbers of the set (an empty or null name: the table's
// selection), in this machine's order; null with the error in *error.
OwnedHandle GetRecordNumbers(int16_t table, const unsigned char* name, int16_t* error);
// The records the process holds locked become "LockedSet" (an empty list:
// an empty set).
[[nodiscard]] int16_t SendLockedSet(int16_t table, int32_t count, const int32_t* numbers);

// --- the highlighted records of a table's list ---

// The named set's records become the highlighted records of its table
// (VUserSet of the table's state): a client set with its companion in a
// transaction, or a server set (request 158). table (0: any) must be the
// set's table. 0, kErrSetMissing, kErrSetOtherTable, the memory error or
// the server's.
[[nodiscard]] int16_t HighlightSetRecords(const unsigned char* name, int16_t table, bool reveal = true);
// The table's highlighted records go into the named set (VUserSet::SaveAs);
// false when the table has no highlight set or the copy failed.
bool CopyHighlightToSet(int16_t table, const unsigned char* name);

// --- named selections ---

[[nodiscard]] int16_t CopyNamedSelection(const unsigned char* name, int16_t table);
// Keeps the table's selection under the name and empties it.
[[nodiscard]] int16_t CutNamedSelection(const unsigned char* name, int16_t table);
// The named selection becomes its table's selection and the record at its
// position the current one; the table, -1 when there is no such selection.
int16_t UseNamedSelection(const unsigned char* name);
[[nodiscard]] int16_t ClearNamedSelection(const unsigned char* name);

// The local-variable prefix of the language, which marks client sets
// ("$" until the language sets its own; at most 15 characters).
void SetLocalSetPrefix(const unsigned char* prefix);
