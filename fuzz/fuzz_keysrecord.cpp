// Fuzz target: the structure's keys record ('KEYS' -1, outside bytes: the
// server sends it) as the Database Properties and the database opening
// read it. A record shorter than its 12 bytes leaves the keys as they
// were, the modifiers read keep only the bits a key setting keeps, a
// record read is written back to one that reads the same, and every key
// word read has a name for the page (never empty, printable characters).
#include "fuzz/FuzzSupport.h"

#include "app/shell/PreferencePages.h"

#include <cstdlib>
#include <string>

namespace {

bool SameKeys(const KeySettings& a, const KeySettings& b)
{
    return a.addRowKey == b.addRowKey && a.addRowModifiers == b.addRowModifiers && a.acceptKey == b.acceptKey
        && a.acceptModifiers == b.acceptModifiers && a.cancelKey == b.cancelKey && a.cancelModifiers == b.cancelModifiers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    KeySettings keys;
    const bool read = DecodeKeysRecord(data, size, &keys);
    if (read != (size >= size_t(kKeysRecordSize)))
        std::abort();
    if (!read && !SameKeys(keys, KeySettings()))
        std::abort();
    const uint16_t modifiers[] = {keys.addRowModifiers, keys.acceptModifiers, keys.cancelModifiers};
    for (const uint16_t word : modifiers)
        if ((word & ~kKeyModifierMask) != 0)
            std::abort();
    for (const uint16_t word : {keys.addRowKey, keys.acceptKey, keys.cancelKey}) {
        const std::string name = FormatKeyName(word);
        if (name.empty())
            std::abort();
        for (const char c : name)
            if (c < 0x20 || c > 0x7E)
                std::abort();
    }
    const std::vector<uint8_t> written = EncodeKeysRecord(keys);
    if (written.size() != size_t(kKeysRecordSize))
        std::abort();
    KeySettings again;
    if (!DecodeKeysRecord(written.data(), written.size(), &again) || !SameKeys(again, keys))
        std::abort();
    return 0;
}
