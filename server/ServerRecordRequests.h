// The records the development server serves: the structure read from its
// structure file, the record store opened for it, and what each link holds
// of the records (its selection of every table with the selection's stamp,
// the excluded-tables set it sent, the record locks it holds). The record
// requests themselves are handled in ServerRecordRequests.cpp; every read
// and write of records goes through the RecordStore interface.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class RecordStore;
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

// Errors of the record requests, as the client knows them.
constexpr int16_t kRecordErrBusy = -10011;     // the record is locked by another link (a load gives it read-only)
constexpr int16_t kRecordErrInUse = -9986;     // the record is locked by another link (a deletion is refused)
constexpr int16_t kRecordErrNoDatabase = -20012; // the server serves no records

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
// opens (creating when missing) the SQLite record store at databasePath for
// it. kErrStructureMissing (-192) when the file holds no structure.
[[nodiscard]] int16_t OpenServedDatabase(ServerResourceStore& files, int32_t structureRef,
    const std::string& databasePath, ServedDatabase* out);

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
};

// The records served and every link's record state.
class ServedRecords {
public:
    const VStructure* structure = nullptr;
    RecordStore* store = nullptr;

    bool Serving() const { return structure != nullptr && store != nullptr; }

    // The link's state, made on first use.
    LinkRecordState& Link(int16_t client) { return fLinks[client]; }
    // Drops everything the link held: its selections and its locks.
    void DropLink(int16_t client);

    // A new selection stamp, distinct from every earlier one.
    int32_t NextStamp() { return ++fLastStamp; }

    // Record locks: a link takes a record's lock (counted, so two loads of
    // the same link need two releases); another link's lock refuses it.
    bool TakeLock(int16_t client, int16_t table, int32_t record);
    void ReleaseLock(int16_t client, int16_t table, int32_t record);
    // The link holding the lock of the record, 0 when none.
    int16_t LockHolder(int16_t table, int32_t record) const;
    // Forgets the record everywhere (it was deleted): its locks and its
    // place in every link's selection of the table.
    void ForgetRecord(int16_t table, int32_t record);

private:
    struct Lock {
        int16_t client = 0;
        int32_t count = 0;
    };
    std::map<int16_t, LinkRecordState> fLinks;
    std::map<std::pair<int16_t, int32_t>, Lock> fLocks;
    int32_t fLastStamp = 0;
};
