/*
 * Describes a key press as a character, a key number and modifier bits, built either from given
 * values or from toolbox key events. A character may take two events: the bytes gather in a
 * pending buffer, and the switch stays incomplete until SetFromEvent sees the last one. The
 * finished event is kept, and GetChar prefers it to the stored character. Two switches are
 * compared by key number and modifiers, not by character.
 */
#include "framework/ui/VKeySwitch.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VStr.h"
#include "platform/toolbox/TbNativeText.h"
#include "platform/toolbox/TbScript.h"

namespace {

uint8_t ModifierBits(bool command, bool option, bool shift)
{
    return uint8_t((command ? kKeyCommandDown : 0) | (option ? kKeyOptionDown : 0) | (shift ? kKeyShiftDown : 0));
}

constexpr uint16_t kFirstPrintable = 32;
constexpr uint32_t kBackspaceCharacter = 8;
// SetFromEvent carries these top two bits over and rewrites the six below.
constexpr uint8_t kUnusedModifierBits = 0xC0;

// The first UTF-16 unit of Mac Roman bytes (through the native set).
uint16_t FirstUnitOfMacBytes(const uint8_t* bytes, int32_t count)
{
    uint8_t native[16] = {};
    int32_t length = TbTextMacToNative(bytes, count, native, int32_t(sizeof native));
    if (length <= 0)
        return 0;
    VStr<8> text;
    text.FromChars(reinterpret_cast<const char*>(native), 0, length, kCharSetUTF8);
    UniChar units[4] = {};
    int32_t n = text.ToUniChars(units, 0, 3);
    return n > 0 ? units[0] : 0;
}

bool SameWhereSignificant(uint8_t a, uint8_t b, uint8_t down, uint8_t significant)
{
    // A modifier that neither side marks significant is ignored; one mark is enough to make the
    // down bits count. If down were 0x01 and significant 0x08, then 0x01 would match 0x00, but
    // 0x09 would not.
    if (((a | b) & significant) == 0)
        return true;
    return (a & down) == (b & down);
}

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

VKeySwitch::VKeySwitch(const TbEventRecord& event, bool flag)
{
    // After a first byte alone the new switch is incomplete, and the following event has to go to
    // SetFromEvent.
    SetFromEvent(event, flag);
}

VKeySwitch::VKeySwitch(const VKeySwitch& other)
    : VObject()
{
    CopyFrom(other);
}

VKeySwitch& VKeySwitch::operator=(const VKeySwitch& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

bool VKeySwitch::SetFromEvent(const TbEventRecord& source, bool flag)
{
    fCallerFlag = flag;
    TbEventRecord event = source;
    // Rewrites the low 16 bits to 0x3308, key code 0x33 with character 8, and adds Command. This
    // happens on the local copy, so the caller's record is unchanged.
    if ((event.message & 0xFFFF) == kKeyBackspaceDeleteMessage) {
        event.message = (event.message & ~0xFFFFu) | (0x33u << 8) | kBackspaceCharacter;
        event.modifiers |= kToolboxModifierCommand;
    }
    // A buffer that is already full belongs to a broken sequence: start anew.
    if (fPendingCount < 0 || fPendingCount >= int8_t(sizeof fPendingBytes))
        fPendingCount = 0;
    fPendingBytes[fPendingCount++] = uint8_t(event.message & 0xFF);
    // A first byte only waits: the call answers false and the byte stays in the buffer. The next
    // call appends at index 1, and both bytes are converted together.
    if (TbCharByteType(fPendingBytes, int16_t(fPendingCount - 1), kTbCurrentScript) == kTbFirstByte) {
        fPendingEvent = event;
        fCharacter = 0;
        fKeyNumber = 0;
        fComplete = false;
        fModifiers &= kUnusedModifierBits;
        return false;
    }
    uint16_t character = FirstUnitOfMacBytes(fPendingBytes, fPendingCount);
    // Emptied so that the next event begins a new character at index 0.
    fPendingCount = 0;
    // Control characters are stored as 0. For message 0x3308 fCharacter is therefore 0, while
    // GetChar still finds the 8 in the kept event.
    fCharacter = character < kFirstPrintable ? 0 : character;
    fKeyNumber = VirtualKeyToKeySwitchCode(uint8_t((event.message >> 8) & 0xFF));
    fModifiers = uint8_t((fModifiers & kUnusedModifierBits)
        | ModifierBits((event.modifiers & kToolboxModifierCommand) != 0,
            (event.modifiers & kToolboxModifierOption) != 0, (event.modifiers & kToolboxModifierShift) != 0));
    fEvent = event;
    fComplete = true;
    return true;
}

uint8_t VKeySwitch::GetChar() const
{
    if (fComplete && fEvent.what != 0)
        return uint8_t(fEvent.message & 0xFF);
    if (fCharacter == 0)
        return 0;
    VStr<4> text;
    UniChar units[2] = {fCharacter, 0};
    text.FromUniCString(units);
    unsigned char mac[8] = {};
    text.ToPString(mac, int32_t(sizeof mac), kCharSetMacRoman);
    // The first byte of a Pascal string is its length, so the character is at index 1; an empty
    // conversion gives 0.
    return mac[0] > 0 ? mac[1] : 0;
}

bool VKeySwitch::GetEventRecord(TbEventRecord* out) const
{
    // On failure the caller's record is not written to.
    if (!fComplete || out == nullptr)
        return false;
    *out = fEvent;
    return true;
}

bool VKeySwitch::Matches(const VKeySwitch& other) const
{
    return SameWhereSignificant(fModifiers, other.fModifiers, kKeyCommandDown, kKeyCommandSignificant)
        && SameWhereSignificant(fModifiers, other.fModifiers, kKeyOptionDown, kKeyOptionSignificant)
        && SameWhereSignificant(fModifiers, other.fModifiers, kKeyShiftDown, kKeyShiftSignificant)
        && fKeyNumber == other.fKeyNumber;
}

void VKeySwitch::CopyFrom(const VKeySwitch& other)
{
    fEvent = other.fEvent;
    fComplete = other.fComplete;
    // The pending state is copied as well, so a copy made between two bytes can still finish the
    // character.
    fPendingEvent = other.fPendingEvent;
    fPendingCount = other.fPendingCount;
    for (size_t i = 0; i < sizeof fPendingBytes; ++i)
        fPendingBytes[i] = other.fPendingBytes[i];
    fCallerFlag = other.fCallerFlag;
    fCharacter = other.fCharacter;
    fKeyNumber = other.fKeyNumber;
    fModifiers = other.fModifiers;
}
