/*
 * Translates between keyboard layout names and numeric language ids, and looks up the character a
 * key types in the German and French layouts. A symbols string is split into parts, and each
 * layout part goes through the same name table that serves single lookups; characters come from a
 * separate table per layout, with shared rules for keys it omits. The tables are constant and no
 * state is kept between calls, so the order of calls does not matter. Zero stands for an unknown
 * layout or for no character.
 */
#include "platform/display/DisplayKeyboard.h"

#include "platform/native/NativeMessage.h"

#include <cstring>

namespace {

// The keys of European keyboards that the U.S. one lacks: the one left of
// the right Shift key's row end (VK_OEM_8) and the one between the left
// Shift key and Z (VK_OEM_102).
constexpr uint16_t kNativeKeyOem8 = 223;
constexpr uint16_t kNativeKeyOem102 = 226;

struct NamedLayout {
    const char* name;
    uint16_t language;
};

// No entry may use id 0, which the lookups return for an unknown name. Ids are unique here, so the
// reverse lookup has one answer for each.
constexpr NamedLayout kLayouts[] = {
    {"us", 0x0409}, {"gb", 0x0809}, {"de", 0x0407}, {"at", 0x0C07}, {"ch", 0x0807}, {"fr", 0x040C},
    {"be", 0x080C}, {"ca", 0x0C0C}, {"es", 0x0C0A}, {"it", 0x0410}, {"pt", 0x0816}, {"br", 0x0416},
    {"nl", 0x0413}, {"se", 0x041D}, {"no", 0x0414}, {"dk", 0x0406}, {"fi", 0x040B}, {"pl", 0x0415},
    {"cz", 0x0405}, {"hu", 0x040E}, {"ru", 0x0419}, {"gr", 0x0408}, {"tr", 0x041F}, {"il", 0x040D},
    {"ara", 0x0401}, {"jp", 0x0411}, {"kr", 0x0412}, {"cn", 0x0804},
};

// A key of a layout table: plain, shifted and AltGr characters.
struct KeyCharacters {
    uint16_t virtualKey;
    uint16_t plain;
    uint16_t shifted;
    // 0 means the key types nothing with AltGr; there is no fallback to the plain character.
    uint16_t altGr;
};

// The German keyboard (QWERTZ): the keys whose characters differ from the
// U.S. ones, and the AltGr characters.
constexpr KeyCharacters kGermanKeys[] = {
    {kNativeKeyDigit0 + 1, '1', '!', 0}, {kNativeKeyDigit0 + 2, '2', '"', 0x00B2},
    {kNativeKeyDigit0 + 3, '3', 0x00A7, 0x00B3}, {kNativeKeyDigit0 + 4, '4', '$', 0},
    {kNativeKeyDigit0 + 5, '5', '%', 0}, {kNativeKeyDigit0 + 6, '6', '&', 0},
    {kNativeKeyDigit0 + 7, '7', '/', '{'}, {kNativeKeyDigit0 + 8, '8', '(', '['},
    {kNativeKeyDigit0 + 9, '9', ')', ']'}, {kNativeKeyDigit0, '0', '=', '}'},
    {kNativeKeyLetterA + ('Q' - 'A'), 'q', 'Q', '@'}, {kNativeKeyLetterA + ('E' - 'A'), 'e', 'E', 0x20AC},
    {kNativeKeyLetterA + ('M' - 'A'), 'm', 'M', 0x00B5},
    {kNativeKeySemicolon, 0x00FC, 0x00DC, 0}, {kNativeKeyEquals, '+', '*', '~'}, {kNativeKeyComma, ',', ';', 0},
    {kNativeKeyMinus, '-', '_', 0}, {kNativeKeyPeriod, '.', ':', 0}, {kNativeKeySlash, '#', '\'', 0},
    {kNativeKeyGrave, 0x00F6, 0x00D6, 0}, {kNativeKeyLeftBracket, 0x00DF, '?', '\\'},
    {kNativeKeyBackslash, '^', 0x00B0, 0}, {kNativeKeyRightBracket, 0x00B4, '`', 0},
    {kNativeKeyQuote, 0x00E4, 0x00C4, 0}, {kNativeKeyOem102, '<', '>', '|'},
};

// The French keyboard (AZERTY): the digits' row types its signs plain and
// the digits with Shift.
constexpr KeyCharacters kFrenchKeys[] = {
    {kNativeKeyDigit0 + 1, '&', '1', 0}, {kNativeKeyDigit0 + 2, 0x00E9, '2', '~'},
    {kNativeKeyDigit0 + 3, '"', '3', '#'}, {kNativeKeyDigit0 + 4, '\'', '4', '{'},
    {kNativeKeyDigit0 + 5, '(', '5', '['}, {kNativeKeyDigit0 + 6, '-', '6', '|'},
    {kNativeKeyDigit0 + 7, 0x00E8, '7', '`'}, {kNativeKeyDigit0 + 8, '_', '8', '\\'},
    {kNativeKeyDigit0 + 9, 0x00E7, '9', '^'}, {kNativeKeyDigit0, 0x00E0, '0', '@'},
    {kNativeKeyLetterA + ('E' - 'A'), 'e', 'E', 0x20AC},
    {kNativeKeyLeftBracket, ')', 0x00B0, ']'}, {kNativeKeyEquals, '=', '+', '}'},
    {kNativeKeyRightBracket, '^', 0x00A8, 0}, {kNativeKeySemicolon, '$', 0x00A3, 0x00A4},
    {kNativeKeyGrave, 0x00F9, '%', 0}, {kNativeKeyBackslash, '*', 0x00B5, 0}, {kNativeKeyComma, ',', '?', 0},
    {kNativeKeyPeriod, ';', '.', 0}, {kNativeKeySlash, ':', '/', 0}, {kNativeKeyOem8, '!', 0x00A7, 0},
    {kNativeKeyQuote, 0x00B2, 0, 0}, {kNativeKeyOem102, '<', '>', 0},
};

// A listed key is final, even when its entry is 0, and AltGr outranks Shift: German Q with both
// held gives '@'. Letters absent from a table type themselves, so a table lists a letter only for
// its extra AltGr character.
template <size_t N>
uint16_t FromTable(const KeyCharacters (&table)[N], uint16_t virtualKey, bool shift, bool altGr)
{
    for (const KeyCharacters& key : table) {
        if (key.virtualKey == virtualKey)
            return altGr ? key.altGr : shift ? key.shifted : key.plain;
    }
    // Must come before the letter and space rules; otherwise AltGr with an unlisted W would type
    // 'w'.
    if (altGr)
        return 0;
    // The shifted result is the key number itself, which relies on letter keys being numbered like
    // the ASCII capitals.
    if (virtualKey >= kNativeKeyLetterA && virtualKey < kNativeKeyLetterA + 26)
        return uint16_t(shift ? virtualKey : virtualKey - kNativeKeyLetterA + 'a');
    if (virtualKey == kNativeKeySpace)
        return ' ';
    return 0;
}

} // namespace

uint16_t KeyboardLanguageOfLayoutName(const std::string& name)
{
    // Drops a variant, so "de(nodeadkeys)" is looked up as "de"; without a parenthesis the whole
    // name is kept.
    const std::string base = name.substr(0, name.find('('));
    for (const NamedLayout& layout : kLayouts) {
        if (base == layout.name)
            return layout.language;
    }
    return 0;
}

std::string KeyboardLayoutNameOfLanguage(uint16_t language)
{
    for (const NamedLayout& layout : kLayouts) {
        if (layout.language == language)
            return layout.name;
    }
    return std::string();
}

// The index in the result is the group number less one: "pc+de+us:2+inet(evdev)" gives 0x0407,
// 0x0409.
std::vector<uint16_t> KeyboardLanguagesOfSymbols(const std::string& symbols)
{
    // The parts between '+' name the model's keys ("pc"), the layouts (with
    // ":N" for a group after the first) and extra keys ("inet(evdev)").
    std::vector<uint16_t> languages;
    size_t at = 0;
    // The last part sets the position one past the size, which ends the loop. An empty string
    // makes one pass, whose empty part is skipped.
    while (at <= symbols.size()) {
        size_t end = symbols.find('+', at);
        if (end == std::string::npos)
            end = symbols.size();
        std::string part = symbols.substr(at, end - at);
        at = end + 1;
        size_t group = 1;
        if (const size_t colon = part.find(':'); colon != std::string::npos) {
            group = 0;
            // Stopping once the value reaches 5 bounds it whatever the number of digits: ":12"
            // gives 12 and is rejected below. A colon without digits leaves 0, also rejected.
            for (size_t i = colon + 1; i < part.size() && part[i] >= '0' && part[i] <= '9' && group < 5; ++i)
                group = group * 10 + size_t(part[i] - '0');
            part.erase(colon);
        }
        const std::string base = part.substr(0, part.find('('));
        if (base.empty() || base == "pc" || base == "inet" || base == "group" || base == "level3"
            || base == "compose" || base == "ctrl" || base == "altwin" || base == "terminate" || base == "evdev"
            || group < 1 || group > 4)
            continue;
        // Groups passed over are filled with 0 to keep later ones in position: "us:2" alone gives
        // 0, 0x0409.
        if (languages.size() < group)
            languages.resize(group, 0);
        languages[group - 1] = KeyboardLanguageOfLayoutName(part);
    }
    return languages;
}

uint16_t KeyboardLayoutCharacter(uint16_t language, uint16_t virtualKey, bool shift, bool altGr)
{
    switch (language) {
    case kKeyboardLanguageGerman:
        return FromTable(kGermanKeys, virtualKey, shift, altGr);
    case kKeyboardLanguageFrench:
        return FromTable(kFrenchKeys, virtualKey, shift, altGr);
    default:
        // Callers get the same 0 for a layout without a table as for a key that types nothing.
        return 0;
    }
}
