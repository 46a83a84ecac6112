// Input scripts for the headless frame: a running program started with the
// environment variable KQ_HEADLESS_INPUT naming a file takes that file's
// input when it appears (and removes the file), so that a test can drive
// the real program. One piece of input a line, numbers in decimal, global
// coordinates:
//   move H V | press H V | release H V | click H V
//   dclick H V        (a double click: both clicks reach the program at
//                      once, as a user's quick double click does, however
//                      long the program takes over the first)
//   rpress H V | rrelease H V | rclick H V   (the right button)
//   wheel H V DELTA   (DELTA: 120ths of a notch, away from the user positive)
//   keydown KEY [CHAR] | keyup KEY [CHAR] | key KEY [CHAR]   (KEY: native virtual key)
//   close
//   layouts NAME[,NAME...]   (the keyboard's layouts by their X keyboard map
//                      names, "us", "de", "fr", ...; the first one active)
//   layout NAME       (the user switches the keyboard to one of them)
//   text TEXT         (an input method's composed text, UTF-8: the rest of
//                      the line, typed at once)
//   compose CURSOR [TEXT]   (the input method's composition so far, UTF-8:
//                      the rest of the line, shown in place with its cursor
//                      CURSOR characters from its start; without TEXT the
//                      composition ends, its text committed by a text line)
// A key line without CHAR types what the key types in the active layout
// (German and French have tables here; Ctrl and Alt held are AltGr there).
//   screenshot PATH   (the screen as it is then, saved as PNG; the rest of
//                      the line is the path)
//   clipboard TEXT    (another program puts the rest of the line on the
//                      clipboard as its text; "\n" stands for a line end)
//   idle              (the steps after it wait until the program waits for
//                      input with nothing left to do: no event queued, no
//                      process ready, no server request under way; a
//                      screenshot or a key that depends on what the input
//                      before it started comes after one)
// Blank lines and lines starting with '#' are skipped. A script with a bad
// line is refused whole.
#pragma once

#include "platform/display/DisplayFrame.h"

#include <string>
#include <vector>

// One step: a piece of input, a screenshot when the path is not empty, or
// the clipboard taken by another program.
struct HeadlessScriptStep {
    DisplayInput input;
    std::string screenshot;
    bool clipboard = false;      // the step puts clipboardText on the clipboard
    std::string clipboardText;
    std::vector<uint16_t> layouts;   // the keyboard's layouts (language ids), when not empty
    uint16_t layout = 0;             // the layout switched to, when not 0
    bool typesText = false;          // the step types text at once
    std::u16string text;
    bool composes = false;           // the step shows text as the composition
    int32_t compositionCursor = 0;
    bool waitsForIdle = false;       // the step only waits for the program to be idle
    bool doubleClick = false;        // the input's press is clicked twice at once
};

// The steps of the script, in order; false (out left alone) for a bad line.
bool ParseHeadlessInputScript(const std::string& text, std::vector<HeadlessScriptStep>* out);
