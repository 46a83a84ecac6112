// Where a long line may be laid out in segments: after a space that stands
// between two left-to-right characters, neither the BiDi order nor shaping
// reaches over the space, so each segment laid out on its own (left-to-right
// paragraph) places its glyphs as the whole line would. Only one such space
// in about eight is a cut, chosen by the characters around it alone, so an
// edit moves no cut far from itself. Lines with explicit direction
// controls are never cut.
#pragma once

#include <cstdint>

// Whether a segment may end after units[space].
bool NativeTextIsSegmentEnd(const uint16_t* units, int32_t count, int32_t space);
// Whether the units hold an explicit direction control (embeddings,
// overrides, isolates, marks).
bool NativeTextHasDirectionControls(const uint16_t* units, int32_t count);
