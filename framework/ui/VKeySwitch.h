// One keystroke as the frames receive it: the toolbox event it came from,
// the character (UTF-16, assembled across the two bytes of a double-byte
// character), the program's key number and the modifier keys, each with a
// flag saying whether it matters when keystrokes are compared. A short-lived
// value, built by the event handling and passed down the focus and key chains.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbEvents.h"

#include <cstdint>

// Modifier flag bits.
constexpr uint8_t kKeyCommandDown = 0x01;
constexpr uint8_t kKeyCommandSignificant = 0x02;
constexpr uint8_t kKeyOptionDown = 0x04;
constexpr uint8_t kKeyOptionSignificant = 0x08;
constexpr uint8_t kKeyShiftDown = 0x10;
constexpr uint8_t kKeyShiftSignificant = 0x20;
constexpr uint8_t kKeyModifierBitsUsed = 0x3F;

// Toolbox event modifier bits read by the modifier constructor.
constexpr uint16_t kToolboxModifierCommand = 0x0100;
constexpr uint16_t kToolboxModifierShift = 0x0200;
constexpr uint16_t kToolboxModifierOption = 0x0800;

// The message of the Backspace key's delete character (key code 0x33,
// character 0x7F); it is handed on as a backspace (8) with the command key.
constexpr uint16_t kKeyBackspaceDeleteMessage = 0x337F;

class VKeySwitch : public VObject {
public:
    // Everything clear.
    VKeySwitch() = default;
    // A character below 32 is kept as 0; the keystroke is complete.
    VKeySwitch(uint16_t character, int16_t keyNumber, bool command, bool option, bool shift);
    // Command from modifier bit 8, option from bit 11, shift from bit 9.
    VKeySwitch(uint16_t character, int16_t keyNumber, uint16_t toolboxModifiers);
    // Through SetFromEvent.
    VKeySwitch(const TbEventRecord& event, bool flag);
    VKeySwitch(const VKeySwitch& other);
    VKeySwitch& operator=(const VKeySwitch& other);

    // Takes a key event; answers false while the first byte of a
    // double-byte character waits for its second byte.
    virtual bool SetFromEvent(const TbEventRecord& event, bool flag);
    // Complete: the event's character byte (toolbox character set); else the
    // stored character in the toolbox character set (its first byte).
    virtual uint8_t GetChar() const;
    virtual bool HasEvent() const { return fComplete; }

    uint16_t GetCharacter() const { return fCharacter; }
    int16_t GetKeyNumber() const { return fKeyNumber; }
    uint8_t GetModifierFlags() const { return fModifiers; }
    // Sets the down and significance bits as given (bits 0 to 5).
    void SetModifierFlags(uint8_t flags) { fModifiers = uint8_t((fModifiers & ~kKeyModifierBitsUsed) | (flags & kKeyModifierBitsUsed)); }
    bool IsCommandDown() const { return (fModifiers & kKeyCommandDown) != 0; }
    bool IsOptionDown() const { return (fModifiers & kKeyOptionDown) != 0; }
    bool IsShiftDown() const { return (fModifiers & kKeyShiftDown) != 0; }
    bool IsComplete() const { return fComplete; }
    void SetComplete(bool complete) { fComplete = complete; }
    bool GetCallerFlag() const { return fCallerFlag; }
    // Copies the record when the keystroke is complete; answers whether it did.
    bool GetEventRecord(TbEventRecord* out) const;

    // Every modifier that either keystroke marks significant must be equal
    // in both; then the key numbers must be equal. Characters do not count.
    bool Matches(const VKeySwitch& other) const;
    bool DiffersFrom(const VKeySwitch& other) const { return !Matches(other); }
    void CopyFrom(const VKeySwitch& other);

private:
    TbEventRecord fEvent = {};
    bool fComplete = false;
    TbEventRecord fPendingEvent = {};
    int8_t fPendingCount = 0;
    uint8_t fPendingBytes[3] = {};
    bool fCallerFlag = false;
    uint16_t fCharacter = 0;
    int16_t fKeyNumber = 0;
    uint8_t fModifiers = 0;
};
