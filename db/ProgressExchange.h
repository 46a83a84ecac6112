// The database layer's server progress exchange: the request channel's
// exchange (net/ServerProgress.h) under the dial kind and title the layer's
// callers name, with the running process's busy count raised around it.
// The null delegate's exchange is this one, so that queries (35, 97),
// relations (93) and joins (122) carry out the exchange their server
// expects whatever delegate the program hands in.
#pragma once

#include "db/DatabaseClientHooks.h"

#include <cstdint>

// The list of the progress dial's titles.
constexpr int16_t kProgressTitleList = 25;

// The exchange itself: the dial kind is the title item; the title is that
// item of the progress titles (empty when the list lacks it).
bool RunDatabaseProgressExchange(int16_t titleItem, int32_t maximum);
