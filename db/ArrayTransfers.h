// Field and array transfers: the values of fields over a stretch of a
// table's selection moved into arrays in one exchange with the server
// (request 91), and arrays moved back into the selection's records, the
// server creating records past its end (request 92). `ACVCritArray` holds
// the list of pairs of a field and an array (a variable's, or a value the
// caller hands over), brings the variables' values in and out, builds both
// requests and checks the access rights.
//
// An ACVCritArray lives for one command and owns the array values of its
// pairs (an interprocess variable's value is a copy; any other variable's
// array is shared with the variable and given back to it). The language's
// variables and field tokens come through ArrayTransferHooks; unset, only
// value pairs can be used.
#pragma once

#include "framework/core/VArray.h"
#include "framework/util/ValueCell.h"

#include <cstdint>
#include <utility>
#include <vector>

struct TransferArray;
struct SelectionToArraysRequest;

constexpr int16_t kReqSelectionToArrays = 91;   // req_selTOarray
constexpr int16_t kReqArraysToSelection = 92;   // req_arrayTOsel
constexpr int16_t kReqCountNewRecords = 142;    // req_getnbnewrec
constexpr int16_t kSwapRequestTable = 39;
constexpr int16_t kSwapReplyLong = 66;
// An array cell's elements as request 92 carries them; false when the
// cell's block holds fewer elements than its highest says, or the array is
// of a kind the transfer does not carry (array of arrays, of pointers).
bool TransferArrayOfCell(const ValueCell* cell, TransferArray* array);

// The last position of a transfer to the end of the selection.
constexpr int32_t kToSelectionEnd = 2000000000;
// Messages of the run-time list and language errors of the transfers.
constexpr int16_t kMessageSelectionToArrays = 87;
constexpr int16_t kMessageArraysToSelection = 86;
constexpr int16_t kMessageTransferRights = 67;
constexpr int16_t kErrInvalidArrays = 52;
constexpr int16_t kErrArrayTypeMismatch = 61;
// A variable's interprocess kind.
constexpr uint8_t kInterprocessVariableKind = 2;
// The bytes a pair keeps of its variable's reference (byte 0: the name's
// length; 0 for a pair that carries a value).
constexpr int32_t kTransferVariableSize = 64;

// What the transfers need of the language.
struct ArrayTransferHooks {
    // Fills the reference of the variable token and its kind byte; false
    // when the token names no variable.
    bool (*makeVariableReference)(const uint8_t* variableToken, uint8_t* reference, uint8_t* kind,
        void* context) = nullptr;
    // The table and field of a field token (related-table links followed; a
    // token without table on defaultTable); false when it names no field.
    bool (*resolveFieldToken)(const uint8_t* fieldToken, int16_t defaultTable, int16_t* table, int16_t* field,
        void* context) = nullptr;
    // Reads the variable's value into out (shared, not copied).
    void (*readVariable)(const uint8_t* reference, ValueCell* out, void* context) = nullptr;
    // Gives the cell to the variable.
    bool (*writeVariable)(const uint8_t* reference, ValueCell* cell, void* context) = nullptr;
    // A deep copy of a value.
    void (*duplicateValue)(const ValueCell* source, ValueCell* out, void* context) = nullptr;
    // Makes an undefined value an empty array (of the variable's declared
    // kind in compiled code).
    void (*initArrayValue)(const uint8_t* reference, ValueCell* cell, void* context) = nullptr;
    // In compiled code: the array kind (13..22) and string length declared
    // for the variable; false when none.
    bool (*declaredArrayKind)(const uint8_t* reference, uint8_t* kind, int16_t* stringLength,
        void* context) = nullptr;
    // In compiled code: redeclares the variable's array as undefined.
    void (*declareUndefined)(const uint8_t* reference, void* context) = nullptr;
    // Shows a language error (52, 61). Unset: the layer's language error
    // (DbSetLanguageError).
    void (*showLanguageError)(int16_t error, void* context) = nullptr;
    void* context = nullptr;
};

// Replaces the table; {} unsets it.
void SetArrayTransferHooks(const ArrayTransferHooks& hooks);

// One pair of the list.
struct TransferPair {
    uint8_t variable[kTransferVariableSize];
    uint8_t variableKind;
    ValueCell arrayValue;   // undefined (5) until fetched; 12: the server chooses by the field's type
    int16_t table;
    int16_t field;
    uint8_t loaded;         // bit 0: arrayValue holds the value; bit 1: the list owns it
};

class ACVCritArray : public VArray {
public:
    explicit ACVCritArray(int16_t defaultTable);
    // Releases the values the list owns.
    ~ACVCritArray() override;

    void SetMainTable(int16_t table) { fExplicitTable = table; }
    // For a list that moves one stretch of the selection after another:
    // every transfer asks for the kinds the first one asked for, and a text
    // array read again goes into the pair's array of the last transfer (its
    // elements' blocks resized, not made anew). The values a transfer gives
    // stay valid until the next one.
    void SetReuseValues(bool reuse) { fReuseValues = reuse; }
    // The explicit main table, else the first pair's table, else the
    // default table.
    int16_t MainTable() const;

    // The index of the new pair; negative when the variable or the field
    // cannot be had.
    int32_t AddPair(const uint8_t* variableToken, const uint8_t* fieldToken);
    int32_t AddVariablePair(const uint8_t* reference, uint8_t kind, const uint8_t* fieldToken);
    // A pair carrying a value (a copy of the cell; the cell's handles stay
    // the caller's); table 0 is the default table.
    int32_t AddValuePair(const ValueCell& value, int16_t table, int16_t field);
    // A copy of a loaded pair's value (sharing its blocks); true when it
    // holds a value.
    bool GetValue(int32_t index, ValueCell* out) const;
    int32_t CountPairs() const { return GetCount(); }
    TransferPair PairAt(int32_t index) const;

    // {s16 n, then per pair: s16 value kind, s32 array size, handle of the
    // element block}, the handles pointer-sized. Null when memory is short.
    Handle ToPluginHandle() const;

    // Fetches the fields of the positions first..last of the main table's
    // selection into the arrays (last kToSelectionEnd: to the end). The
    // request's error (0, a server code, -108 without reply).
    int16_t SelectionToArrays(int32_t first, int32_t last, bool quiet);
    // For a reusing list after its first transfer: the request of the
    // transfer of first..last goes to the server now, so that the server
    // answers it while the caller works on the values it has; the next
    // SelectionToArrays of exactly that stretch takes its reply, when no
    // other exchange read the link in between (else, and for any other
    // stretch, it asks the ordinary way and the reply asked for ahead is
    // dropped). It changes nothing of the list's values or of the client's
    // state until then. False when nothing was asked for ahead.
    bool AskSelectionAhead(int32_t first, int32_t last);
    // Writes the arrays into the main table's selection, element i into the
    // record at position i - 1, creating records past its end. mode is sent
    // as 1 when set. The error.
    int16_t ArraysToSelection(bool quiet, bool mode);

private:
    TransferPair* Pairs() const;
    void FetchVariables();
    void StoreVariables();
    void ReleaseCopies();
    void ShowLanguageError(int16_t error) const;
    // The request of a transfer of first..last with the pairs' kinds.
    void BuildSelectionRequest(int32_t first, int32_t last, SelectionToArraysRequest* request);

    int16_t fDefaultTable = 0;
    int16_t fExplicitTable = 0;
    bool fReuseValues = false;
    // The kinds and string lengths the first transfer of a reusing list
    // asked for, a pair each.
    std::vector<std::pair<int16_t, int16_t>> fAskedKinds;
    // The stretch asked for ahead (AskSelectionAhead) and its ticket; 0:
    // none.
    int32_t fAheadFirst = 0;
    int32_t fAheadLast = 0;
    uint64_t fAheadTicket = 0;
    // The selection states asked for behind it.
    uint64_t fAheadStatesTicket = 0;
};

// The error of the last transfer request (the last-request error word).
int16_t LastTransferError();
