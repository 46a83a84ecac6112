// One keystroke as the frames receive it: the character (UTF-16), the
// program's key number and the modifier keys, each with a flag saying
// whether it matters when keystrokes are compared. A short-lived value,
// built by the event handling and passed down the focus and key chains.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>

// Modifier flag bits.
constexpr uint8_t kKeyCommandDown = 0x01;
constexpr uint8_t kKeyCommandSignificant = 0x02;
constexpr uint8_t kKeyOptionDown = 0x04;
constexpr uint8_t kKeyOptionSignificant = 0x08;
constexpr uint8_t kKeyShiftDown = 0x10;
constexpr uint8_t kKeyShiftSignificant = 0x20;

// Toolbox event modifier bits read by the modifier constructor.
constexpr uint16_t kToolboxModifierCommand = 0x0100;
constexpr uint16_t kToolboxModifierShift = 0x0200;
constexpr uint16_t kToolboxModifierOption = 0x0800;

class VKeySwitch : public VObject {
public:
    // Everything clear.
    VKeySwitch() = default;
    // A character below 32 is kept as 0; the keystroke is complete.
    VKeySwitch(uint16_t character, int16_t keyNumber, bool command, bool option, bool shift);
    // Command from modifier bit 8, option from bit 11, shift from bit 9.
    VKeySwitch(uint16_t character, int16_t keyNumber, uint16_t toolboxModifiers);

    uint16_t GetCharacter() const { return fCharacter; }
    int16_t GetKeyNumber() const { return fKeyNumber; }
    uint8_t GetModifierFlags() const { return fModifiers; }
    bool IsCommandDown() const { return (fModifiers & kKeyCommandDown) != 0; }
    bool IsOptionDown() const { return (fModifiers & kKeyOptionDown) != 0; }
    bool IsShiftDown() const { return (fModifiers & kKeyShiftDown) != 0; }
    bool IsComplete() const { return fComplete; }
    void SetComplete(bool complete) { fComplete = complete; }
    void CopyFrom(const VKeySwitch& other);

private:
    bool fComplete = false;
    uint16_t fCharacter = 0;
    int16_t fKeyNumber = 0;
    uint8_t fModifiers = 0;
};
