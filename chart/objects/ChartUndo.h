// The area's undo command and the replay of a recorded attribute change:
// an attribute step swaps each saved value back into its object and keeps
// the replaced value, so the same step undoes and, run again, redoes.
// Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

// Swaps the values of the change record with those of the objects of the
// list (searched inside groups); answers the change bits of what changed.
uint32_t ReplayAttributeChange(ChartArea& area, Handle record, Handle objects);
// Undoes the area's last step, or redoes it when it stands undone; the
// objects it changed are marked changed and the document changed. False
// when there is no step.
bool UndoLastAction(ChartArea& area);

} // namespace plotwell
