// Request codes and record numbers that the client's database layer and the
// development server both name: one definition for both sides.
#pragma once

#include <cstdint>

constexpr int16_t req_useselect = 84;
constexpr int16_t req_moveselect = 86;
// Records created inside a transaction are numbered from here.
constexpr int32_t kFirstTransactionRecord = 18000000;
// The client orders a selection itself after this request (request 129).
constexpr int16_t req_ficselverstabfic = 129;
