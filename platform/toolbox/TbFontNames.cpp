// The font-family table behind the toolbox layer's font numbers.
#include "platform/toolbox/TbFontNames.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// Holds the one table that the setter fills and the lookups read. As a function-local static it is
// built on first use, so start-up code in other files can call in early. The map keeps its numbers
// sorted, which gives the listing its order.
std::map<int16_t, std::string>& Families()
{
    static std::map<int16_t, std::string> sFamilies;
    return sFamilies;
}

// The first byte is the length and the text follows without a terminator; null gives an empty
// string.
std::string FromPascal(const unsigned char* name)
{
    if (name == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// Folds only a to z, so bytes above 127, such as accented letters, must match exactly.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

void TbGetFontName(int16_t number, unsigned char* name)
{
    if (name == nullptr)
        return;
    name[0] = 0;
    auto it = Families().find(number);
    if (it == Families().end())
        return;
    const size_t length = it->second.size() > 255 ? 255 : it->second.size();
    name[0] = static_cast<unsigned char>(length);
    std::memcpy(name + 1, it->second.data(), length);
}

void TbGetFontNumber(const unsigned char* name, int16_t* number)
{
    if (number == nullptr)
        return;
    *number = kTbSystemFontNumber;
    const std::string wanted = FromPascal(name);
    // Runs in increasing number order, so if two families share a name the lowest number wins. A
    // null or empty name matches nothing, because TbSetFontFamily erases instead of storing an
    // empty name.
    for (const auto& entry : Families()) {
        if (SameName(entry.second, wanted)) {
            *number = entry.first;
            return;
        }
    }
}

std::vector<int16_t> TbFontFamilyNumbers()
{
    std::vector<int16_t> numbers;
    numbers.reserve(Families().size());
    for (const auto& entry : Families())
        numbers.push_back(entry.first);
    return numbers;
}

void TbSetFontFamily(int16_t number, const unsigned char* name)
{
    if (name == nullptr || name[0] == 0) {
        Families().erase(number);
        return;
    }
    Families()[number] = FromPascal(name);
}

void TbResetFontFamilies()
{
    Families().clear();
}
