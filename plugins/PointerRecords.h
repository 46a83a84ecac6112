// Pointer records as plug-ins and the engine bridge hand them to the host:
// 42 bytes naming a variable (byte 0 non-zero: its kind at 1, its name as a
// 32-byte Pascal string at 2, the element index at 34) or a field (byte 0
// zero: field at 2, table at 4, the number of subtable steps at 6 and the
// field number of each step from 8, 17 at most). A record comes from outside
// code: nothing past its 42 bytes is ever read, and a step count beyond what
// the record holds makes it no valid record. Layer: plugins.
#pragma once

#include <cstdint>

constexpr int32_t kPointerRecordBytes = 42;
constexpr int32_t kPointerRecordStepsOffset = 8;
constexpr int16_t kPointerRecordMaxSteps = (kPointerRecordBytes - kPointerRecordStepsOffset) / 2;

// Whether the two records name the same variable or field: variables
// through the host's name comparison (selector -566) once their element
// indexes agree; fields by number, table, step count and steps. False for
// records of different kinds, for a null record and for a field record
// whose step count the record cannot hold.
bool ComparePointerRecords(const uint8_t* first, const uint8_t* second);
