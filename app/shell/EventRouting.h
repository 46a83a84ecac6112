// Which process gets each event the main fiber takes from the toolbox: the
// owner of the window that was clicked, typed into, to be updated or
// (de)activated; the front document window's process for the menu bar; the
// active process while one is set. Clicks activate and select windows on
// the way (WindowActivation.h). The frame's close request becomes the
// session's quit event. One thread, on the main fiber.
#pragma once

#include <cstdint>

struct TbEventRecord;

// The process number that gets the event; 0 when nobody does (the event
// was handled here or is dropped).
int16_t RouteEventToProcess(const TbEventRecord& event);
// The same rules for mouse and key events taken by an event-trace dialog;
// the event is queued for the process found unless that is 0 or the active
// process, whose number is answered.
int16_t RouteEventForGetNextEvent(const TbEventRecord& event);
// Installs RouteEventToProcess as the scheduler's router.
void InstallEventRouting();

// The keys typed since the last click (at most 20), as a Pascal string.
const unsigned char* TypedKeyBuffer();
