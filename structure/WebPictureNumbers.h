// The numbers by which the web server names the images of form pictures:
// one counter for the whole program, so that no two pictures loaded while
// it runs share a number. Numbers are always from 1 to INT32_MAX. One
// thread (processes are fibers of the main thread).
#pragma once

#include <cstdint>

#include "platform/toolbox/TbTypes.h"

// The next picture number. The first use starts the counter at the toolbox
// random number plus the tick count, made positive; each later use adds one,
// and past INT32_MAX the count goes on at 1. The picture is not looked at.
int32_t NextPictureNumber(Handle picture);

// Sets the counter as if last were the number answered last (0 starts it
// afresh from the random number and the ticks). For the web server's
// restart and for tests.
void SetLastPictureNumber(int32_t last);
