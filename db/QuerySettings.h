// The process's query settings: the most records its queries keep, where
// they put them (the table's selection, a set, a named selection, or only
// their count into a variable) and whether they lock them. The process's
// record (DatabaseProcess) keeps them; the server keeps them per link
// (requests 150 and 151, protocol/QueryDestination.h) and cuts, locks and
// places each query's records by them. Processes may share a link: what
// was last sent on each link is remembered, and before every query the
// running process's settings are sent again when the link holds others
// (SendQuerySettingsForQuery). A client set (UserSets.h) cannot be kept by
// the server: a query into one goes into a server set under a name of the
// client's own, which the client takes over after the query
// (FinishQueryDestination). One thread; the requests yield.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

// Stores the limit (0 or less: none) and sends it; the request's error.
int16_t SetQueryLimit(int32_t limit);
// Stores the kind and name (cut to 80 characters; an empty name makes the
// kind the selection's, unless it is the variable's) and sends the block;
// the request's error.
int16_t SetQueryDestination(int16_t kind, const unsigned char* name);
// Sets the lock word and number (non-zero: queries lock what they find)
// and sends the block with the number; the request's error.
int16_t SetQueryLock(int32_t number);
// Before a query: sends the running process's settings when its link
// holds others. The first request's error that failed (0: none).
int16_t SendQuerySettingsForQuery();
// After a query of the table that found count records: a variable
// destination receives the count (DbAssignQueryDestination); a client set
// takes over the server set the query filled.
void FinishQueryDestination(int16_t table, int32_t count);
// A query the client ran itself (a formula's): the records whose bits are
// set (bit n: record n, bit n % 8 of byte n / 8, bitCount bits; in
// createdBits, when not null, record kFirstTransactionRecord + n: those
// created in the current transaction) go where the process's settings
// say, cut to its limit and locked when it asks (those another link holds
// go into "LockedSet"). The records kept; the first failed request's error
// in *error.
int32_t PlaceClientQueryResult(Handle bits, int32_t bitCount, Handle createdBits, int32_t createdCount, int16_t table,
    int16_t* error);
// Keeps the table's selection (and its position) aside under a name of
// the client's own while the scope lasts, and makes it the selection again
// at its end (a query the client runs over all the records when its
// results go elsewhere).
class KeptSelection {
public:
    explicit KeptSelection(int16_t table);
    ~KeptSelection();
    KeptSelection(const KeptSelection&) = delete;
    KeptSelection& operator=(const KeptSelection&) = delete;

private:
    bool fKept = false;
    unsigned char fName[32] = {};
};
// Forgets what was sent on every link (a new session).
void ForgetSentQuerySettings();

// For the queries the layer runs for itself (related records): while the
// scope lasts the process's queries go to the selection, unlimited and
// unlocked; its own settings come back at the scope's end (and are sent
// again before its next query).
class PlainQueryScope {
public:
    PlainQueryScope();
    ~PlainQueryScope();
    PlainQueryScope(const PlainQueryScope&) = delete;
    PlainQueryScope& operator=(const PlainQueryScope&) = delete;

private:
    int16_t fKind = 0;
    unsigned char fName[82] = {};
    int16_t fLockWord = 0;
    int32_t fLockNumber = 0;
    int32_t fLimit = 0;
};
