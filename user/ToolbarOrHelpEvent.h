// The command events (kind 40) every environment's loop passes on when it
// does not take them: 'CHTB' (the default process changed: the toolbar
// follows) and 'HELP' (the help menu's item of the event's modifiers word,
// as if chosen). One thread.
#pragma once

struct TbEventRecord;

// True when the event was one of the two (both are handled, whatever came
// of them); false for any other event.
bool HandleToolbarOrHelpEvent(const TbEventRecord& event);
