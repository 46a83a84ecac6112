// Keeps the pseudo resource layer's process-wide state that a client sees
// (the current file and the two error words) as it was around work the
// server does in the same process: in a real deployment the server runs in
// a process of its own and never touches a client's state.
#pragma once

#include <cstdint>

class CPseudoResFile;

class PseudoStateSaver {
public:
    PseudoStateSaver();
    ~PseudoStateSaver();
    PseudoStateSaver(const PseudoStateSaver&) = delete;
    PseudoStateSaver& operator=(const PseudoStateSaver&) = delete;

private:
    CPseudoResFile* fCurrent;
    int16_t fError;
    int16_t fMirror;
};
