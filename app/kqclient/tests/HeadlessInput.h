// Input as the headless frame's script gives it: "key VK CHAR" with the
// native virtual key and the character, "keydown"/"keyup" around a
// modifier, and a pointer verb with its place ("click H V", "press H V",
// "move H V", "release H V"). The program tests build their scripts from
// these.
#pragma once

#include <cstdint>
#include <string>

namespace kqtest {

// Each character of text as one key press: a lower-case letter is pressed
// on its upper-case key.
inline std::string TypedKeys(const std::string& text)
{
    std::string script;
    for (const char c : text) {
        const int32_t code = uint8_t(c);
        const int32_t key = c >= 'a' && c <= 'z' ? code - 'a' + 'A' : code;
        script += "key " + std::to_string(key) + " " + std::to_string(code) + "\n";
    }
    return script;
}

// The keys pressed while the modifier is held down.
inline std::string WithControl(const std::string& keys)
{
    return "keydown 17\n" + keys + "keyup 17\n";
}
inline std::string WithShift(const std::string& keys)
{
    return "keydown 16\n" + keys + "keyup 16\n";
}

// Control and a letter: a menu item's shortcut.
inline std::string ControlLetter(char letter)
{
    return WithControl(TypedKeys(std::string(1, letter)));
}

// A pointer verb at a place of the screen.
inline std::string PointerLine(const char* verb, int32_t h, int32_t v)
{
    return std::string(verb) + " " + std::to_string(h) + " " + std::to_string(v) + "\n";
}

// The keys count times over.
inline std::string Repeated(const std::string& keys, int32_t count)
{
    std::string script;
    for (int32_t i = 0; i < count; ++i)
        script += keys;
    return script;
}

inline const std::string kTabKey = "key 9 9\n";
inline const std::string kReturnKey = "key 13 13\n";
inline const std::string kEscapeKey = "key 27 27\n";
inline const std::string kBackspaceKey = "key 8 8\n";
inline const std::string kLeftKey = "key 37 28\n";
inline const std::string kUpKey = "key 38 30\n";
inline const std::string kRightKey = "key 39 29\n";
inline const std::string kDownKey = "key 40 31\n";
inline const std::string kHomeKey = "key 36 1\n";
inline const std::string kEndKey = "key 35 4\n";
// Ctrl+Q ends the program.
inline const std::string kQuitKeys = WithControl("key 81 113\n");

// The steps after it wait until the program waits with nothing to do
// (HeadlessInputScript.h): a screenshot of what the input before it did, or
// a key that must not overtake that work.
inline const std::string kIdle = "idle\n";
// Ctrl+Q once the program has done what the input before it asked (a quit
// typed ahead would end the session under a method still at work).
inline const std::string kQuitWhenIdle = kIdle + kQuitKeys;

} // namespace kqtest
