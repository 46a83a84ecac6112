// Request codes and record numbers that the client's database layer and the
// development server both name: one definition for both sides.
#pragma once

#include <cstdint>

constexpr int16_t req_useselect = 84;
constexpr int16_t req_moveselect = 86;
// Records created inside a transaction are numbered from here.
constexpr int32_t kFirstTransactionRecord = 18000000;
// Table contexts: deleting the records of a set (39) and preparing the
// table's sequence number for a record about to be created (88).
constexpr int16_t req_effsel = 39;
constexpr int16_t req_autosequence = 88;
