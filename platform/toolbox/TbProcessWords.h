// The words that belong to the running process, in one block: the toolbox's
// current port and last resource error, the last error of the toolbox calls
// made through the framework's helpers (LastToolboxError), the request
// channel's two error words, and the window the process's environment draws
// in. Each layer reads and writes its words through gTbProcessWords; the
// scheduler gives every process a block of its own and makes it current
// when the process runs, so a switch moves one pointer instead of copying
// each word out and back. Outside any process the thread's own block is
// current. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct TbPortRecord;

struct TbProcessWords {
    TbPortRecord* port = nullptr;
    OSErr resourceError = 0;
    int16_t toolboxError = 0;
    int16_t clientError = 0;
    int16_t secondClientError = 0;
    void* environmentWindow = nullptr;
};

// The running process's block; never null.
extern TbProcessWords* gTbProcessWords;
// The block of the thread itself (the main fiber), current at start.
extern TbProcessWords gTbThreadWords;
