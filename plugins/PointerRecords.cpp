/*
 * Decides from raw bytes whether two pointer records match. Field records are settled here by
 * comparing their numbers, while variable records go on to the host through CallPluginEntry, and
 * only after the cheap checks of kind and element index have passed.
 */
#include "plugins/PointerRecords.h"

#include "plugins/PluginHostEntry.h"

#include <cstring>

namespace {

constexpr int32_t kKindOffset = 0;
constexpr int32_t kFormOffset = 1;
constexpr int32_t kNameOffset = 2;
constexpr int32_t kNameField = 32;
constexpr int32_t kIndexOffset = 34;
// Shares offset 2 with the name, so byte 0 must be tested before either layout is read.
constexpr int32_t kFieldOffset = 2;
constexpr int32_t kTableOffset = 4;
constexpr int32_t kStepCountOffset = 6;
constexpr int16_t kSameVariableSelector = -566;

// Copied with memcpy because a byte pointer promises no alignment; the value is read in the
// machine's own byte order.
int16_t Word(const uint8_t* record, int32_t offset)
{
    int16_t value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

int32_t Long(const uint8_t* record, int32_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// The record's variable name: its length byte held to the 32-byte field.
void NameOf(const uint8_t* record, unsigned char* out)
{
    // A length byte of 200 becomes 31, so the copy ends at byte 33, just before the element index.
    const uint8_t length = record[kNameOffset] < kNameField ? record[kNameOffset] : uint8_t(kNameField - 1);
    out[0] = length;
    std::memcpy(out + 1, record + kNameOffset + 1, length);
}

} // namespace

bool ComparePointerRecords(const uint8_t* first, const uint8_t* second)
{
    if (first == nullptr || second == nullptr)
        return false;
    const bool firstVariable = first[kKindOffset] != 0;
    if (firstVariable != (second[kKindOffset] != 0))
        return false;
    if (firstVariable) {
        if (Long(first, kIndexOffset) != Long(second, kIndexOffset))
            return false;
        HostParamBlock block{};
        // Differing form bytes are not refused here: both go to the host along with the names.
        block.switch1 = first[kFormOffset];
        block.switch2 = second[kFormOffset];
        NameOf(first, block.name);
        unsigned char name[kNameField];
        NameOf(second, name);
        // The second name must fit the short text's 80 characters: it does,
        // being at most 31.
        std::memcpy(block.shortText, name, size_t(name[0]) + 1);
        CallPluginEntry(kSameVariableSelector, &block);
        // An error from the host counts as no match.
        return block.error == 0 && block.param1 != 0;
    }
    const int16_t steps = Word(first, kStepCountOffset);
    if (Word(first, kFieldOffset) != Word(second, kFieldOffset) || Word(first, kTableOffset) != Word(second, kTableOffset)
        || steps != Word(second, kStepCountOffset))
        return false;
    // The counts are equal by now, so one test covers both records; 17 steps end exactly at 8 + 34
    // = 42.
    if (steps > kPointerRecordMaxSteps)
        return false;
    // A negative count means no steps; unclamped, it would turn into a huge size_t length.
    const int32_t compared = steps > 0 ? steps : 0;
    return std::memcmp(first + kPointerRecordStepsOffset, second + kPointerRecordStepsOffset, size_t(compared) * 2) == 0;
}
