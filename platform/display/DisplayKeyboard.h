// The keyboard layouts the frames know by name: each one's language id
// (the Windows numbering the layers above use: 0x0409 U.S. English, 0x0407
// German, 0x040C French, ...) and its name in the X keyboard map ("us",
// "de", "fr", ...). For the headless frame, whose keys come from a script,
// the characters the keys of the U.S., German and French layouts type
// (plain, with Shift, with AltGr), by native virtual key; the SDL frame
// takes its characters from the X keyboard map itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t kKeyboardLanguageUs = 0x0409;
constexpr uint16_t kKeyboardLanguageGerman = 0x0407;
constexpr uint16_t kKeyboardLanguageFrench = 0x040C;

// The language of an X keyboard map layout name ("de", or "de(nodeadkeys)"
// with a variant); 0 for a name not known here.
uint16_t KeyboardLanguageOfLayoutName(const std::string& name);
// The layout name of a language ("" for one not known here).
std::string KeyboardLayoutNameOfLanguage(uint16_t language);

// The layouts of the X keyboard map's symbols name ("pc+us+de:2+inet(evdev)"
// gives "us" and "de", in the order of their groups); names not known here
// give 0 in their group's place.
std::vector<uint16_t> KeyboardLanguagesOfSymbols(const std::string& symbols);

// The character (UTF-16) the virtual key types in the layout with the
// modifiers given; 0 when it types none there, or for a layout without a
// table (the U.S. keys' characters come with the script's key lines).
uint16_t KeyboardLayoutCharacter(uint16_t language, uint16_t virtualKey, bool shift, bool altGr);
