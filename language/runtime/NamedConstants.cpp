/*
 * Finds a named constant in the constant-list resources and turns its text into a value cell.
 * ReadNamedConstant settles whether the token holds a packed list id and item or a name, and
 * passes the locked bytes of a candidate list to ConstantListValue. That picks the item through
 * ForEachItem and gives its text to ItemValue, which writes the operand once it has found a colon,
 * so a miss leaves the operand as it was.
 */
#include "language/runtime/NamedConstants.h"

#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/ValueCells.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Calls fn(item, item text) for each item of the list's bytes until it
// answers true; true when one did.
template <typename Fn> bool ForEachItem(const uint8_t* bytes, int32_t size, Fn fn)
{
    if (bytes == nullptr)
        return false;
    // The count word's byte order depends on the file's converter; the items
    // themselves say where the list ends.
    int32_t at = 2;
    // Items count from 1, and the limit keeps the int16_t counter from overflowing.
    for (int16_t item = 1; at < size && item < 32767; ++item) {
        const int32_t length = bytes[at];
        // An item that claims more bytes than are left ends the walk. With size 8, an item at 2 of
        // length 5 just fits, as 2 + 1 + 5 = 8.
        if (at + 1 + length > size)
            return false;
        if (fn(item, std::string(reinterpret_cast<const char*>(bytes) + at + 1, size_t(length))))
            return true;
        at += 1 + length;
    }
    return false;
}

bool SameName(const std::string& a, const unsigned char* b)
{
    if (a.size() != b[0])
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(b[i + 1]))
            return false;
    return true;
}

// "name:value[:type]" as a value; false for an item without a colon.
bool ItemValue(const std::string& item, ValueCell* operand)
{
    const size_t colon = item.find(':');
    if (colon == std::string::npos)
        return false;
    // For "Rate:2,5:r" the value is first "2,5:r"; the second colon then gives type 'r' and cuts
    // the value to "2,5", which is read as 2.5.
    std::string value = item.substr(colon + 1);
    char type = 'l';
    if (const size_t second = value.find(':'); second != std::string::npos) {
        if (second + 1 < value.size())
            type = char(std::tolower(static_cast<unsigned char>(value[second + 1])));
        value.resize(second);
    }
    switch (type) {
    case 'r': {
        for (char& c : value)
            if (c == ',')
                c = '.';
        SetCellType(operand, kCellReal);
        SetCellReal(operand, kCellValueOffset, std::strtod(value.c_str(), nullptr));
        return true;
    }
    case 's':
    case 't': {
        unsigned char text[256];
        // A Pascal length byte holds at most 255, so a longer value is cut there.
        text[0] = uint8_t(std::min<size_t>(value.size(), 255));
        std::memcpy(text + 1, value.data(), text[0]);
        PStringToTextValue(text, operand);
        return true;
    }
    default:
        SetCellType(operand, kCellLongint);
        SetCellLong(operand, kCellValueOffset, int32_t(std::strtol(value.c_str(), nullptr, 10)));
        return true;
    }
}

} // namespace

bool ConstantListValue(const uint8_t* list, int32_t size, int16_t item, const unsigned char* name, ValueCell* operand)
{
    std::string found;
    const bool hit = ForEachItem(list, size, [&](int16_t at, const std::string& text) {
        // An item number above 0 wins over the name. An item without a colon compares as a whole,
        // and if it matches, ItemValue then refuses it.
        if (item > 0 ? at != item : name == nullptr || !SameName(text.substr(0, text.find(':')), name))
            return false;
        found = text;
        return true;
    });
    return hit && ItemValue(found, operand);
}

bool ReadNamedConstant(const uint8_t* token, ValueCell* operand)
{
    const unsigned char* name = token + 2;
    const auto read = [&](Handle list, int16_t item) {
        if (list == nullptr || *list == nullptr)
            return false;
        // Building strings and text values allocates, which could move an unlocked list while its
        // bytes are being read.
        HandleLockGuard lock(list);
        return ConstantListValue(reinterpret_cast<const uint8_t*>(*list), TbGetHandleSize(list), item, name, operand);
    };
    int16_t id = 0;
    int16_t item = 0;
    // A packed reference is final: when its list or item is missing, no search by name follows.
    if (ReadPackedReference(name, &id, &item))
        return item > 0 && read(TbGetResource(kConstantListType, id), item);
    // By its name: the first list of the chain that holds it.
    const int16_t lists = TbCountResources(kConstantListType);
    for (int16_t index = 1; index <= lists; ++index)
        if (read(TbGetIndexedResource(kConstantListType, index), 0))
            return true;
    return false;
}
