// The method-execution state of one language process: whether it was
// aborted or asked to stop, its error handler, its trace mode. It lives in
// the process's language context (LanguageProcess.h), so each process has
// its own; the language runtime reads and writes it through
// CurrentProcessState (language/runtime/MethodExecution.h). Plain data.
#pragma once

#include <cstdint>

struct ProcessLanguageState {
    uint8_t aborted = 0;               // nothing starts while set
    uint8_t runningErrorHandler = 0;   // the next method run is the error handler
    uint8_t errorHandlerInstalled = 0;
    int16_t handlerErrorCode = 0;
    void* currentObject = nullptr;     // variable reference of the object whose method runs
    unsigned char errorHandlerName[32] = {};
    uint8_t traceMode = 0;             // the debugger stops before each statement
    uint8_t stopRequested = 0;         // set for every process when the program quits
    // A method call was pushed on the call chain and its frame is not
    // installed yet: the next frame installed binds to the chain's top.
    uint8_t callAwaitingFrame = 0;
};

// The state of the running process (gCurrentProcessState) is a word of its
// context: ProcessContext.h.
