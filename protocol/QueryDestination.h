// Where a link's queries put what they find, how many they find at most and
// whether they lock it: the two requests a process sends when a method
// changes these settings, and the block the second one carries. Both sides
// read the block field by field; numbers are in the wire order.
//
// Request 150 `req_SetSearchLimit`: {s32 limit}; 0 or less: no limit. The
// queries of the link (requests 35, 97 and 184) keep the first records found,
// in record-number order, up to the limit.
//
// Request 151 `req_SetSearchDest`: the destination block,
// kQueryDestinationBlockSize bytes, or kQueryDestinationLockedSize with the
// lock number after it:
//   0   s16 kind: 0 the table's selection, 1 a set, 2 a named selection,
//       3 a variable (the number found only: nothing is kept)
//   2   name81: the set's or named selection's name (length byte, at most
//       80 characters)
//   83  one byte, 0
//   84  the variable reference (kQueryDestinationVariableSize bytes): the
//       client's own, not read by the server
//   130 s16 lock word: non-zero when the lock number below was set
//   132 s32 lock number (the long form only): non-zero, the records a query
//       finds are locked for the link
// A query into a set or a named selection leaves the link's selection as
// it was; records a locking query could not lock (another link holds them)
// go into the link's set "LockedSet".
#pragma once

#include <cstdint>

constexpr int16_t req_SetSearchLimit = 150;
constexpr int16_t req_SetSearchDest = 151;

constexpr int16_t kDestinationSelection = 0;
constexpr int16_t kDestinationSet = 1;
constexpr int16_t kDestinationNamedSelection = 2;
constexpr int16_t kDestinationVariable = 3;

constexpr int32_t kQueryLimitPayloadSize = 4;
constexpr int32_t kQueryDestinationKindOffset = 0;
constexpr int32_t kQueryDestinationNameOffset = 2;
constexpr int32_t kQueryDestinationNameSize = 81;
constexpr int32_t kQueryDestinationMaxName = 80;
constexpr int32_t kQueryDestinationVariableOffset = 84;
constexpr int32_t kQueryDestinationVariableSize = 46;
constexpr int32_t kQueryDestinationLockWordOffset = 130;
constexpr int32_t kQueryDestinationBlockSize = 132;
constexpr int32_t kQueryDestinationLockNumberOffset = 132;
constexpr int32_t kQueryDestinationLockedSize = 136;
