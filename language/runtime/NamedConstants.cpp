#include "language/runtime/NamedConstants.h"

#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/ValueCells.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Calls fn(item text) for each item of the list until it answers true;
// true when one did.
template <typename Fn> bool ForEachItem(Handle list, Fn fn)
{
    if (list == nullptr || *list == nullptr)
        return false;
    const int32_t size = TbGetHandleSize(list);
    // The count word's byte order depends on the file's converter; the items
    // themselves say where the list ends.
    int32_t at = 2;
    for (int16_t item = 1; at < size && item < 32767; ++item) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*list);
        const int32_t length = bytes[at];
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

bool ReadNamedConstant(const uint8_t* token, ValueCell* operand)
{
    const unsigned char* name = token + 2;
    int16_t list = 0;
    int16_t wanted = 0;
    std::string found;
    const auto take = [&found](int16_t, const std::string& item) {
        found = item;
        return true;
    };
    if (ReadPackedReference(name, &list, &wanted)) {
        if (!ForEachItem(TbGetResource(kConstantListType, list),
                [&](int16_t item, const std::string& text) { return item == wanted && take(item, text); }))
            return false;
    } else {
        // By its name: the first list of the chain that holds it.
        const int16_t lists = TbCountResources(kConstantListType);
        bool hit = false;
        for (int16_t index = 1; index <= lists && !hit; ++index)
            hit = ForEachItem(TbGetIndexedResource(kConstantListType, index), [&](int16_t item, const std::string& text) {
                return SameName(text.substr(0, text.find(':')), name) && take(item, text);
            });
        if (!hit)
            return false;
    }
    return ItemValue(found, operand);
}
