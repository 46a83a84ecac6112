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

struct ChartArea;
// The events of a print area (the area of a form being printed, kind 3):
// 27 starts (answer 0, nothing printed yet); 28 answers the height still
// to print in pixels at 100 %, counted at the first ask from the
// document's top to the bottom of its objects (after the last band it
// answers 0 and counts again at the next ask); 29 prints one band, the
// document from the printed height on drawn into the area's rectangle; an
// update counts the height and prints one band. Other events do nothing.
void PrintAreaEvent(ChartArea& area, uint8_t* event);

} // namespace plotwell
