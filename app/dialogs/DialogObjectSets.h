// Operations on the objects of a dialog's form as a set: the objects on
// one side of a line follow it when it moves (a dialog's window edge when
// the window is resized), each as its resize flags say; and the sets of
// form events a new form and a new object start with. One thread: the
// fiber of the process that shows the form.
#pragma once

#include "structure/FormObjects.h"

#include <cstdint>

class VFormContext;

// Filter of ShiftObjectsAcrossVertical: hidden objects follow the line
// too (without it they stay where they are, as a window resize leaves
// them).
constexpr uint32_t kShiftHiddenObjectsToo = 0x1;

// The vertical line at x (from -32000 to 32000, one pixel wide) moves by
// delta: the objects of the page (0: the objects shown on every page) that
// pass the filter move or grow as their horizontal resize flags say, as a
// window's right edge pushes them. Nothing when delta is 0. The page the
// context shows stays current; its content size is measured again.
void ShiftObjectsAcrossVertical(VFormContext& context, int32_t x, int32_t page, int32_t delta, uint32_t filter);
// The same for the horizontal line at y and the vertical resize flags, for
// every shown object of the page.
void ShiftObjectsAcrossHorizontal(VFormContext& context, int32_t y, int32_t page, int32_t delta);

// The events a new form takes (bit n: form event n): 0 to 10, 13, 16, 18
// to 21, 23, 25 to 28, 38 to 40 and 43 to 63.
constexpr uint64_t kDefaultFormEvents = 0xFFFFF9C01EBD27FFull;
// The events a new object takes: 4 to 8, 19, 20 and 23 (the first
// variant), or 1, 3 to 8, 19, 20 and 23.
constexpr uint64_t kDefaultObjectEvents = 0x009801F0ull;
constexpr uint64_t kDefaultObjectEventsWithEntry = 0x009801FAull;

uint64_t DefaultFormEventSet();
// The object's kind does not change the set.
uint64_t DefaultObjectEventSet(FormObjectKind kind, bool firstVariant);

// The record a walk over a form's layout starts from: four 32-bit fields
// {0, the form's path, 0, 0}.
struct LayoutWalkRecord {
    int32_t position = 0;
    const void* formPath = nullptr;
    int32_t depth = 0;
    int32_t found = 0;
};
void InitLayoutWalkRecord(LayoutWalkRecord* record, const void* formPath);
// Sets the 11 bytes of the record to zero.
void ClearElevenByteRecord(void* record);
