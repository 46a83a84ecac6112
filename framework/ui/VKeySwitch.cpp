#include "framework/ui/VKeySwitch.h"

namespace {

uint8_t ModifierBits(bool command, bool option, bool shift)
{
    return uint8_t((command ? kKeyCommandDown : 0) | (option ? kKeyOptionDown : 0) | (shift ? kKeyShiftDown : 0));
}

constexpr uint16_t kFirstPrintable = 32;

} // namespace

VKeySwitch::VKeySwitch(uint16_t character, int16_t keyNumber, bool command, bool option, bool shift)
    : fComplete(true)
    , fCharacter(character < kFirstPrintable ? 0 : character)
    , fKeyNumber(keyNumber)
    , fModifiers(ModifierBits(command, option, shift))
{
}

VKeySwitch::VKeySwitch(uint16_t character, int16_t keyNumber, uint16_t toolboxModifiers)
    : VKeySwitch(character, keyNumber, (toolboxModifiers & kToolboxModifierCommand) != 0,
          (toolboxModifiers & kToolboxModifierOption) != 0, (toolboxModifiers & kToolboxModifierShift) != 0)
{
}

void VKeySwitch::CopyFrom(const VKeySwitch& other)
{
    fComplete = other.fComplete;
    fCharacter = other.fCharacter;
    fKeyNumber = other.fKeyNumber;
    fModifiers = other.fModifiers;
}
