// The small commands the dispatcher answers by itself: the boolean
// constants and negation, zero, clearing OK, stopping with an error, a
// handle's flag byte and whether the process was aborted.
#pragma once

void RegisterBasicCommands();
