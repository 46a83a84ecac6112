// The events of chart areas placed in forms (selector 1 of the entry): the
// event block of four addresses (the event record, the area's rectangle in
// its window, the area's name and the area's cell), the creation of the
// area at the init event, its drawing at updates, its answers to the
// host's queries and its release at the close event. The area's cell holds
// the area's reference (the language's number for it), which the host
// hands the area's variable, so that a method names the area by it.
// Layer: chart.
#pragma once

#include <cstdint>

namespace plotwell {

// Event codes.
constexpr int16_t kAreaEventIdle = 0;
constexpr int16_t kAreaEventMouseDown = 1;
constexpr int16_t kAreaEventUpdate = 6;
constexpr int16_t kAreaEventInit = 16;
constexpr int16_t kAreaEventClose = 17;
constexpr int16_t kAreaEventQuery = 20;
constexpr int16_t kAreaEventActivate = 21;
constexpr int16_t kAreaEventDeactivate = 22;
constexpr int16_t kAreaEventDesign = 26;
constexpr int16_t kAreaEventPrintStart = 27;
constexpr int16_t kAreaEventPrintHeight = 28;
constexpr int16_t kAreaEventPrintBand = 29;
constexpr int16_t kAreaEventMinimumSize = 50;

// Answers.
constexpr int32_t kAreaAnswerDesign = 102;
constexpr int32_t kAreaAnswerCloseRefused = 122;
constexpr int32_t kAreaMessageProgramCloses = 130;
constexpr int32_t kAreaAnswerKeyUnused = 112;
constexpr int32_t kAreaAnswerQuery = 357;
constexpr int16_t kAreaAnswerMinimumSize = 121;
constexpr int16_t kAreaMinimumHeight = 150;
constexpr int16_t kAreaMinimumWidth = 300;

void AreaEventEntry(void** block);

} // namespace plotwell
