// The dialog that captures a key combination ("GetKeys"): while it is open
// every key pressed, Return and Esc included, is taken as the combination
// and shown; Clear empties it, OK keeps it, Cancel leaves the one given.
// One thread: the fiber of the process that runs it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct KeyPress {
    uint8_t character = 0;
    uint8_t keyCode = 0;
    uint16_t modifiers = 0;   // the event's modifier bits
};

// The form's name and the variable that shows the combination.
constexpr const char* kKeyCombinationForm = "GetKeys";
constexpr const char* kKeyCombinationText = "vKeyText";

// Runs the dialog on *k; true when it was accepted, *k then the combination
// taken (all zero after Clear). describe gives the text shown for a
// combination.
bool AskKeyCombination(KeyPress* k, const std::function<std::string(const KeyPress&)>& describe);
