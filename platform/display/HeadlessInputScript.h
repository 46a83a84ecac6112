// Input scripts for the headless frame: a running program started with the
// environment variable KQ_HEADLESS_INPUT naming a file takes that file's
// input when it appears (and removes the file), so that a test can drive
// the real program. One piece of input a line, numbers in decimal, global
// coordinates:
//   move H V | press H V | release H V | click H V
//   wheel H V DELTA   (DELTA: 120ths of a notch, away from the user positive)
//   keydown KEY [CHAR] | keyup KEY [CHAR] | key KEY [CHAR]   (KEY: native virtual key)
//   close
//   screenshot PATH   (the screen as it is then, saved as PNG; the rest of
//                      the line is the path)
// Blank lines and lines starting with '#' are skipped. A script with a bad
// line is refused whole.
#pragma once

#include "platform/display/DisplayFrame.h"

#include <string>
#include <vector>

// One step: a piece of input, or a screenshot when the path is not empty.
struct HeadlessScriptStep {
    DisplayInput input;
    std::string screenshot;
};

// The steps of the script, in order; false (out left alone) for a bad line.
bool ParseHeadlessInputScript(const std::string& text, std::vector<HeadlessScriptStep>* out);
