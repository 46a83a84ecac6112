// The menu of tables and their fields that the engine bridge builds for
// choosers: the bridge walks the structure through the host; the menus
// themselves are made through the engine delegate (VEngineDelegate.h);
// the null delegate makes none.
#pragma once

#include "db/engine/VEngineDelegate.h"
