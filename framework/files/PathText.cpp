/*
 * Copies path text between VString and plain UTF-16 units, and encodes units as UTF-8 for system
 * calls, leaving a usable buffer empty on failure.
 */
#include "framework/files/PathText.h"

#include "framework/core/StringConversions.h"

#include <cstring>
#include <vector>

std::u16string PathUnitsOf(const VString& text)
{
    UniTextView view(text, /*copy=*/false);
    std::u16string units(size_t(view.Length()), u'\0');
    if (!units.empty())
        std::memcpy(units.data(), view.Units(), 2 * units.size());
    return units;
}

void AssignPathUnits(VString& out, const std::u16string& units)
{
    // The extra zero unit keeps data() valid even for an empty text.
    std::vector<UniChar> copy(units.size() + 1, 0);
    if (!units.empty())
        std::memcpy(copy.data(), units.data(), 2 * units.size());
    out.FromUniChars(copy.data(), 0, int32_t(units.size()));
    out.SetNull(false);
}

bool NativePathOfUnits(const std::u16string& units, char* buffer, int32_t size)
{
    if (buffer == nullptr || size <= 0)
        return false;
    buffer[0] = 0;
    // System calls stop at the first zero, so a path with one inside would name a different,
    // shorter path.
    if (units.find(u'\0') != std::u16string::npos)
        return false;
    std::vector<UniChar> copy(units.size() + 1, 0);
    if (!units.empty())
        std::memcpy(copy.data(), units.data(), 2 * units.size());
    int32_t produced = 0;
    // One byte is held back for the terminator: a size of 256 takes at most 255 bytes of UTF-8.
    bool whole = ConvertUnitsToBytes(copy.data(), int32_t(units.size()), kCharSetUTF8, nullptr,
        reinterpret_cast<uint8_t*>(buffer), size - 1, &produced);
    if (!whole) {
        buffer[0] = 0;
        return false;
    }
    buffer[produced] = 0;
    return true;
}
