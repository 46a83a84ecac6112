// The choice offered when an area's document could not be written into
// its field: the picture only, the document only, or a document file.
// Layer: chart.
#pragma once

#include <cstdint>

namespace plotwell {

constexpr int16_t kAutoSavePicture = 1;
constexpr int16_t kAutoSaveData = 2;
constexpr int16_t kAutoSaveFile = 4;

// Runs the dialog "ct_AutoSaveError" in the current port (kept): the
// choices whose bit is clear in the flags are disabled, the first enabled
// one starts chosen. 0 when cancelled, else the bit chosen.
int16_t RunAutoSaveChoice(int16_t flags);

} // namespace plotwell
