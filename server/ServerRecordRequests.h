// The records the development server serves: the structure read from its
// structure file, the record store opened for it, and what each link holds
// of the records (its selection of every table with the selection's stamp,
// the excluded-tables set it sent, the record locks it holds). The record
// requests themselves are handled in ServerRecordRequests.cpp; every read
// and write of records goes through the RecordStore interface.
#pragma once

#include "protocol/SharedRequestCodes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class RecordStore;
struct RecordBuffer;
class RequestDispatcher;
struct DispatchResult;
struct RequestCall;
class ServedUsers;
class ServerResourceStore;
class VStructure;

// The record and selection requests served.
constexpr int16_t req_accesfiche = 2;
constexpr int16_t req_accesfiche_select = 3;
constexpr int16_t req_getfic = 5;
constexpr int16_t req_fixfic = 7;
constexpr int16_t req_supfich = 8;
constexpr int16_t req_liberefiche = 10;
constexpr int16_t req_selectall = 17;
constexpr int16_t req_put1fic = 22;
constexpr int16_t req_nbfic = 23;
constexpr int16_t req_getcachefic = 37;
constexpr int16_t req_deldanstabfic = 40;
constexpr int16_t req_sendpeutloadrec = 130;
constexpr int16_t req_changesurpousse = 136;
constexpr int16_t req_changesurpull = 137;
// Saves and transactions (ServerSaveRequests.cpp, ServerTransactionRequests.cpp).
constexpr int16_t req_saverec = 4;
constexpr int16_t req_addtotabfic = 131;
// Field and array transfers (ServerArrayRequests.cpp).
constexpr int16_t req_selTOarray = 91;
constexpr int16_t req_arrayTOsel = 92;
constexpr int16_t req_getnbnewrec = 142;
// Sets and named selections (ServerSetRequests.cpp): their codes are in
// protocol/SharedRequestCodes.h.
constexpr int16_t kSetErrNoSet = kSetErrBase - 39;        // the set does not exist
constexpr int16_t kSetErrOtherTable = kSetErrBase - 35;   // the sets belong to different tables
// Queries and sorts (ServerQueryRequests.cpp): req_search (35), req_sort
// (36) and req_searchinsel (97) of net/RequestChannel.h.
// Record locks (ServerSaveRequests.cpp).
constexpr int16_t req_wholockedrec = 125;
constexpr int16_t req_setlocke = 135;
constexpr int16_t req_UnlockRecords = 178;

// Errors of the record requests, as the client knows them.
constexpr int16_t kRecordErrBusy = -10011;     // the record is locked by another link (a load gives it read-only)
constexpr int16_t kRecordErrInUse = -9986;     // the record is locked by another link (a deletion is refused)
constexpr int16_t kRecordErrNoDatabase = -20012; // the server serves no records
// The link's lock of the record (or its semaphore, or its transaction's
// locks) went with the records' database connection, which was lost: the
// record must be loaded again before it is saved or deleted.
constexpr int16_t kRecordErrLockLost = -10525;
constexpr int16_t kServerErrNoRelation = -20013; // no relation links the tables of a relate or join

// The structure and its record store, as the server opens them at start-up.
struct ServedDatabase {
    ServedDatabase();
    ~ServedDatabase();
    ServedDatabase(ServedDatabase&&) noexcept;
    ServedDatabase& operator=(ServedDatabase&&) noexcept;

    std::unique_ptr<VStructure> structure;
    std::unique_ptr<RecordStore> store;
};

// Reads the structure from the file structureRef of the resource store and
// opens (creating when missing) the record store at databasePath for it:
// the SQLite store at that path, or the PostgreSQL store when it is a
// postgresql:// URL (PgRecordStore.h). kErrStructureMissing (-192) when the
// file holds no structure; why the store did not open in *errorText.
[[nodiscard]] int16_t OpenServedDatabase(ServerResourceStore& files, int32_t structureRef,
    const std::string& databasePath, ServedDatabase* out, std::string* errorText = nullptr);

// A link's open transaction: its changes, kept apart from the store until
// the link validates it. Records it creates are numbered from
// kFirstTransactionRecord (RecordStore.h) in the order of creation, per
// table; a created record deleted again keeps its number, empty.
struct LinkTransaction {
    bool open = false;
    bool exclusive = false;
    std::map<std::pair<int16_t, int32_t>, std::vector<uint8_t>> updated;   // stored records, new images
    std::set<std::pair<int16_t, int32_t>> deleted;                         // stored records
    std::map<int16_t, std::vector<std::optional<std::vector<uint8_t>>>> created;
    std::set<std::pair<int16_t, int32_t>> locks;   // locks taken for the transaction's changes
    // Those locks went with a lost database connection: the transaction
    // cannot be validated, only cancelled.
    bool lost = false;
};

// A set of records of one table kept by the server, and a named selection.
struct ServerRecordSet {
    int16_t table = 0;
    int32_t current = -1;          // the set's current record
    std::set<int32_t> records;
};
struct NamedSelection {
    int16_t table = 0;
    int32_t position = 0;
    std::vector<int32_t> records;
};

// What one link holds of the records.
struct LinkRecordState {
    struct Selection {
        std::vector<int32_t> records;   // record numbers by position
        int32_t stamp = 0;              // changes whenever the selection does
    };
    std::map<int16_t, Selection> selections;   // by table number
    uint8_t excludedTables[32] = {};           // the last set the link sent
    // The link's automatic-relation overrides by (table, field; 0 every
    // field): many-to-one, one-to-many (0 the structure's, 1 manual, 2
    // automatic).
    std::map<std::pair<int16_t, int16_t>, std::pair<uint8_t, uint8_t>> autoRelations;
    // Every relation automatic in that direction, whatever the overrides.
    bool allManyToOne = false;
    bool allOneToMany = false;
    LinkTransaction transaction;
    // What the link held through the records' database connection when it
    // was lost (ServedRecords::DropLostLocks): the records whose locks went
    // (a save or deletion of one is refused with kRecordErrLockLost until
    // the link loads it locked again or lets go of it) and the semaphores
    // (the link's clear of one answers kRecordErrLockLost).
    std::set<std::pair<int16_t, int32_t>> lostLocks;
    std::set<std::string> lostSemaphores;
    // The link's sets and named selections by folded name
    // (ServerSetRequests.cpp); those named with the interprocess prefix
    // are ServedRecords' own.
    std::map<std::string, ServerRecordSet> sets;
    std::map<std::string, NamedSelection> namedSelections;
    // The link's query settings (requests 150 and 151,
    // protocol/QueryDestination.h): the most records a query keeps (0 no
    // limit), where it puts them (the kind and the set's or named
    // selection's name as sent) and whether it locks them.
    int32_t queryLimit = 0;
    int16_t queryDestination = 0;
    std::string queryDestinationName;
    int32_t queryLockNumber = 0;
};

// The holder named for a lock or a semaphore that a client of another
// server over the same database holds: no link has this number (-1 means none).
constexpr int16_t kLinkOfOtherServer = -2;

// The records served and every link's record state.
class ServedRecords {
public:
    const VStructure* structure = nullptr;
    RecordStore* store = nullptr;

    bool Serving() const { return structure != nullptr && store != nullptr; }

    // The sets and named selections of the interprocess names, by the user
    // whose links share them: the processes of one user's program share
    // them, and no other user reaches them (CallerUser).
    std::map<int16_t, std::map<std::string, ServerRecordSet>> sharedSets;
    std::map<int16_t, std::map<std::string, NamedSelection>> sharedSelections;
    // Each table's sequence number (request 88), kept while the server runs.
    std::map<int16_t, int32_t> sequenceNumbers;
    // The database parameters the clients set (request 172) by table and
    // selector, kept while the server runs; one never set reads 0.
    std::map<std::pair<int16_t, int32_t>, int32_t> parameters;

    // The link's state, made on first use.
    LinkRecordState& Link(int16_t client) { return fLinks[client]; }
    // Drops everything the link held: its selections and its locks.
    void DropLink(int16_t client);

    // The selection-to-arrays reply (request 91) of the window a link will
    // ask for next, worked out while the server had nothing else to do
    // (ServerArrayRequests.cpp): the request's payload, armed as soon as
    // the window it continues is answered (a client reading a selection
    // through works on each window meanwhile, or asks for the selection
    // states), and the reply once made. Kept only while nothing can have changed what the reply says:
    // any request but the link's selection states and arrays, and any link
    // coming or going, drops it; a store that other servers share gets none.
    struct ReadAhead {
        int16_t client = 0;   // 0: nothing anticipated
        std::vector<uint8_t> payload;
        bool armed = false;
        bool made = false;
        std::vector<uint8_t> reply;
        std::vector<uint8_t> nextPayload;   // the window after it (empty: none)
    };
    ReadAhead readAhead;

    // A new selection stamp, distinct from every earlier one.
    int32_t NextStamp() { return ++fLastStamp; }

    // Record locks: a link takes a record's lock (counted, so two loads of
    // the same link need two releases); another link's lock refuses it.
    bool TakeLock(int16_t client, int16_t table, int32_t record);
    void ReleaseLock(int16_t client, int16_t table, int32_t record);
    // What a link sees of a stored record (LinkRecordImage) and its lock
    // taken (TakeLock) at once: over a store whose locks other servers
    // share, the record is read and its shared lock tried in one read.
    // *locked false: another link or server holds it.
    [[nodiscard]] int16_t LoadAndLock(int16_t client, int16_t table, int32_t record, std::vector<uint8_t>* image,
        bool* locked);
    // Stores a new record and takes its lock for the link (over a store
    // whose locks other servers share, in the statement that inserts it).
    [[nodiscard]] int16_t CreateLocked(int16_t client, int16_t table, const uint8_t* image, int32_t size,
        int32_t* record);
    // The link holding the lock of the record, 0 when none.
    int16_t LockHolder(int16_t table, int32_t record);
    // How often the link took the record's lock (0: it does not hold it).
    int32_t LockCount(int16_t client, int16_t table, int32_t record);
    // The records of the table whose locks the link holds, ascending.
    std::vector<int32_t> LockedRecords(int16_t client, int16_t table);
    // Whether the link's lock of the record went with a lost database
    // connection, and it has neither loaded the record locked again nor
    // let go of it since.
    bool LockLost(int16_t client, int16_t table, int32_t record);

    // The server semaphores (ServerSemaphoreRequests.cpp): each held name
    // and the link that holds it; a link's go with it. Over a store whose
    // locks other servers share, a name is held in the database too.
    // true when the link obtained the name (nobody held it).
    bool SetSemaphore(int16_t client, const std::string& name);
    // The link holding the name, kLinkOfOtherServer for another server's
    // client, 0 when it is free.
    int16_t SemaphoreHolder(const std::string& name);
    // The holder's clear frees the name; anyone else's changes nothing. 0,
    // or kRecordErrLockLost when the link's semaphore went with a lost
    // database connection.
    int16_t ClearSemaphore(int16_t client, const std::string& name);
    const std::map<std::string, int16_t>& Semaphores() const { return fSemaphores; }
    // Forgets the record everywhere (it was deleted): its locks and its
    // place in every link's selection of the table.
    void ForgetRecord(int16_t table, int32_t record);
    // Whether a link other than client has a transaction open (only an
    // exclusive one with exclusiveOnly) (ServerTransactionRequests.cpp).
    bool OtherTransactionOpen(int16_t client, bool exclusiveOnly) const;

    // Who may use a table: the link the request being handled came from
    // (the dispatcher names it before each request) among the users
    // served. While passwords are in use, a table with a load group is its
    // members' alone (the designer belongs to every group); a link that
    // logged in as nobody may use only tables without one. Every request
    // that reads, writes, locks or searches a table asks this first, for
    // each table it touches (the related tables of a load or a query's
    // lines included).
    void SetCallingClient(int16_t client) { fCallingClient = client; }
    void SetUsers(const ServedUsers* users) { fUsers = users; }
    bool CallerMayUseTable(int16_t table) const;
    // The user the calling link acts as (ServedUsers::ActingUser; the
    // designer when no users are served).
    int16_t CallerUser() const;

private:
    // Over a store whose locks other servers share, forgets every lock and
    // semaphore held before its connection was last found lost: each goes
    // to its holder's lost sets, and an open transaction that held locks
    // is marked lost. Every operation on the locks and semaphores calls it
    // first, and again after a call of the store that takes one, before
    // keeping it (the call may have found the loss and made the
    // connection again, on which the new lock is held).
    void DropLostLocks();

    int16_t fCallingClient = 0;
    const ServedUsers* fUsers = nullptr;
    struct Lock {
        int16_t client = 0;
        int32_t count = 0;
    };
    std::map<int16_t, LinkRecordState> fLinks;
    std::map<std::pair<int16_t, int32_t>, Lock> fLocks;
    std::map<std::string, int16_t> fSemaphores;
    uint32_t fSeenLosses = 0;   // the store's ConnectionLosses when last looked at
    int32_t fLastStamp = 0;
};

// The handlers of the other record subsystems' files, each filling the
// dispatcher's table (called by RequestDispatcher::RegisterRecordRequests).
void RegisterSaveRequests(RequestDispatcher& dispatcher);        // ServerSaveRequests.cpp
void RegisterTransactionRequests(RequestDispatcher& dispatcher); // ServerTransactionRequests.cpp
void RegisterQueryRequests(RequestDispatcher& dispatcher);       // ServerQueryRequests.cpp
void RegisterSetRequests(RequestDispatcher& dispatcher);         // ServerSetRequests.cpp
void RegisterArrayRequests(RequestDispatcher& dispatcher);       // ServerArrayRequests.cpp
void RegisterPrefetchRequests(RequestDispatcher& dispatcher);    // ServerPrefetchRequests.cpp
void RegisterTableCountRequests(RequestDispatcher& dispatcher);  // ServerTableCountRequests.cpp
void RegisterAggregateRequests(RequestDispatcher& dispatcher);   // ServerAggregateRequests.cpp
void RegisterParameterRequests(RequestDispatcher& dispatcher);   // ServerParameterRequests.cpp

// What a link sees of one record, its open transaction first: 0 and the
// image, kStoreErrNoRecord (deleted or unknown) or the store's error.
[[nodiscard]] int16_t LinkRecordImage(ServedRecords& records, int16_t client, int16_t table, int32_t record,
    std::vector<uint8_t>* image);
// The record numbers a link sees of a table, ascending: the store's less
// those its transaction deleted, then those it created.
[[nodiscard]] int16_t LinkRecordNumbers(ServedRecords& records, int16_t client, int16_t table,
    std::vector<int32_t>* numbers);
// Saves a record image (this machine's order, checked) for the link: -3 a
// new record; inside the link's transaction only there. The number it is
// saved under in *saved; kRecordErrBusy when another link holds the record.
[[nodiscard]] int16_t SaveLinkRecord(ServedRecords& records, int16_t client, int16_t table, int32_t record,
    std::vector<uint8_t>&& image, int32_t* saved);
// Drops the link's transaction: its changes, its temporary numbers in the
// link's selections and the locks taken for it.
void EndLinkTransaction(ServedRecords& records, int16_t client);

// The record of the wanted table that the link's automatic many-to-one
// relations lead to from a record of the table (through other tables too,
// each table passed once): -1 when none. Nothing is locked or selected
// (ServerSelectionRequests.cpp).
int32_t AutoRelatedRecord(ServedRecords& records, int16_t client, int16_t table, RecordBuffer* record,
    int16_t wanted);

// Where a query of the link leaves the records it found (ascending): cut to
// the link's limit, locked when the link asked for it (those another link
// holds go into the link's set "LockedSet"), then put into the table's
// selection, the named set or named selection, or nowhere for a variable.
// The records kept, whose count the query answers
// (ServerSetRequests.cpp).
std::vector<int32_t> PlaceQueryResult(ServedRecords& records, int16_t client, int16_t table,
    std::vector<int32_t> found);

// The reply worked out ahead (ServedRecords::ReadAhead): a request about to
// be dispatched drops or arms it; at a time the server would wait, the
// armed one is made (true when one was).
void NoteRequestForReadAhead(ServedRecords& records, int16_t client, int16_t code);
bool MakeSelectionReadAhead(RequestDispatcher& dispatcher);

// What the record handlers share. The served records, or the no-database
// error.
ServedRecords* ServedRecordsOf(RequestDispatcher& dispatcher, DispatchResult* result);
// A table number as sent (negated for the requests that flag something
// with the sign) made positive and checked against the structure.
bool RecordTableOf(const ServedRecords& records, int16_t sent, int16_t* table, DispatchResult* result);
// The {s32 record number, s16 table} key that most record requests start
// with; *sentTable keeps the sign.
bool ReadRecordKey(const RequestCall& call, int32_t* record, int16_t* sentTable, DispatchResult* result);
