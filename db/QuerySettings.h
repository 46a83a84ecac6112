// The process's query settings: the most records its queries keep, where
// they put them (the table's selection, a set, a named selection, or only
// their count into a variable) and whether they lock them. The process's
// record (DatabaseProcess) keeps them and its link's server holds the same
// (requests 150 and 151, protocol/QueryDestination.h), which cuts, locks
// and places each query's records. A client set (UserSets.h) cannot be
// kept by the server: a query into one goes into a server set under a
// name of the client's own, which the client takes over after the query
// (FinishQueryDestination). One thread; the requests yield.
#pragma once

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
// After a query of the table that found count records: a variable
// destination receives the count (DbAssignQueryDestination); a client set
// takes over the server set the query filled.
void FinishQueryDestination(int16_t table, int32_t count);

// For the queries the layer runs for itself (related records): while the
// scope lasts the process's queries go to the selection, unlimited and
// unlocked; the settings come back at its end. Nothing is sent when they
// are the plain ones already.
class PlainQueryScope {
public:
    PlainQueryScope();
    ~PlainQueryScope();
    PlainQueryScope(const PlainQueryScope&) = delete;
    PlainQueryScope& operator=(const PlainQueryScope&) = delete;

private:
    bool fChanged = false;
    int16_t fKind = 0;
    unsigned char fName[82] = {};
    int16_t fLockWord = 0;
    int32_t fLockNumber = 0;
    int32_t fLimit = 0;
};
