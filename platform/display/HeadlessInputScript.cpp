/*
 * Turns the text of an input script into the steps the headless frame plays, one verb to a line.
 * The parser reads the verb, lets small helpers read and check its operands, and adds one step, or
 * two for a click or a key stroke, in the order of the lines. The steps gather in a local list
 * that reaches the caller only when the whole text was good, so one bad line refuses the script
 * and leaves the caller's list as it was. Nothing is kept between calls.
 */
#include "platform/display/HeadlessInputScript.h"

#include "platform/display/DisplayKeyboard.h"

#include <sstream>

namespace {

constexpr int32_t kCoordinateLimit = 32767;
constexpr int32_t kKeyLimit = 255;
constexpr int32_t kCharacterLimit = 0xFFFF;
constexpr int32_t kCompositionLimit = 1024;   // characters before the cursor

// Reads a number within 0 .. limit (negative down to -limit for coordinates).
bool Number(std::istringstream& in, int32_t low, int32_t high, int32_t* out)
{
    std::string word;
    // Six characters are just enough for -32767 and keep the sum below far from overflowing.
    if (!(in >> word) || word.size() > 6)
        return false;
    size_t at = 0;
    bool negative = false;
    if (word[0] == '-') {
        negative = true;
        at = 1;
    }
    // A minus sign alone is no number.
    if (at >= word.size())
        return false;
    int32_t value = 0;
    // Digits only: 12x and +5 are refused, while 007 is read as 7.
    for (; at < word.size(); ++at) {
        if (word[at] < '0' || word[at] > '9')
            return false;
        value = value * 10 + (word[at] - '0');
    }
    value = negative ? -value : value;
    if (value < low || value > high)
        return false;
    *out = value;
    return true;
}

// UTF-8 text as UTF-16 units; false for bad UTF-8 or a code point beyond
// the basic plane.
bool Utf16OfUtf8(const std::string& text, std::u16string* out)
{
    std::u16string units;
    for (size_t i = 0; i < text.size();) {
        const auto b = uint8_t(text[i]);
        uint32_t point = 0;
        size_t length = 0;
        if (b < 0x80) {
            point = b;
            length = 1;
        } else if ((b & 0xE0) == 0xC0) {
            point = b & 0x1F;
            length = 2;
        } else if ((b & 0xF0) == 0xE0) {
            point = b & 0x0F;
            length = 3;
        } else {
            // A stray continuation byte or the lead byte of a four-byte sequence ends here; the
            // latter would need two UTF-16 units.
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto c = uint8_t(text[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
            point = (point << 6) | (c & 0x3F);
        }
        // Refuses a point written in more bytes than it needs, such as C0 80 for 0, and the
        // surrogates D800 .. DFFF, which are no characters by themselves.
        if ((length == 2 && point < 0x80) || (length == 3 && (point < 0x800 || (point >= 0xD800 && point < 0xE000))))
            return false;
        units.push_back(char16_t(point));
        i += length;
    }
    *out = std::move(units);
    return true;
}

// The rest of the line after the verb's one blank, without a line end's CR.
std::string RestOfLine(std::istringstream& in)
{
    std::string rest;
    // Only one blank is dropped, so a text may itself begin with blanks.
    if (in.peek() == ' ')
        in.get();
    std::getline(in, rest);
    while (!rest.empty() && rest.back() == '\r')
        rest.pop_back();
    return rest;
}

// True when only white space is left, a CR included, so scripts with CR LF line ends pass. It
// consumes the word it finds, so it has to be the last check on a line.
bool AtEnd(std::istringstream& in)
{
    std::string rest;
    return !(in >> rest);
}

} // namespace

bool ParseHeadlessInputScript(const std::string& text, std::vector<HeadlessScriptStep>* out)
{
    std::vector<HeadlessScriptStep> inputs;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string verb;
        // Empty lines and lines whose first word starts with # are skipped.
        if (!(in >> verb) || verb[0] == '#')
            continue;
        // Made anew for each line, so no position, button or key carries over from the line
        // before.
        DisplayInput input;
        if (verb == "dclick") {
            if (!Number(in, -kCoordinateLimit, kCoordinateLimit, &input.h)
                || !Number(in, -kCoordinateLimit, kCoordinateLimit, &input.v) || !AtEnd(in))
                return false;
            input.kind = DisplayInputKind::kMouseButton;
            input.down = true;
            HeadlessScriptStep step{input, {}};
            // One step and not four: the frame delivers both presses and releases from it in a
            // single take.
            step.doubleClick = true;
            inputs.push_back(step);
        } else if (verb == "move" || verb == "press" || verb == "release" || verb == "click" || verb == "rpress"
            || verb == "rrelease" || verb == "rclick") {
            if (!Number(in, -kCoordinateLimit, kCoordinateLimit, &input.h)
                || !Number(in, -kCoordinateLimit, kCoordinateLimit, &input.v) || !AtEnd(in))
                return false;
            // The verbs with an "r" before them are the right button's.
            if (verb == "rpress" || verb == "rrelease" || verb == "rclick") {
                input.button = kDisplayRightButton;
                // Without its r the verb passes the same tests as the left button's; the button is
                // already noted in the input.
                verb.erase(0, 1);
            }
            input.kind = verb == "move" ? DisplayInputKind::kMouseMove : DisplayInputKind::kMouseButton;
            input.down = verb != "release";
            inputs.push_back(HeadlessScriptStep{input, {}});
            // A click is a press step followed by a release step at the same point, which the
            // frame takes one at a time.
            if (verb == "click") {
                input.down = false;
                inputs.push_back(HeadlessScriptStep{input, {}});
            }
        } else if (verb == "wheel") {
            // The delta in 120ths of a notch, away from the user positive.
            if (!Number(in, -kCoordinateLimit, kCoordinateLimit, &input.h)
                || !Number(in, -kCoordinateLimit, kCoordinateLimit, &input.v)
                || !Number(in, -kCoordinateLimit, kCoordinateLimit, &input.wheelDelta) || !AtEnd(in))
                return false;
            input.kind = DisplayInputKind::kWheel;
            inputs.push_back(HeadlessScriptStep{input, {}});
        } else if (verb == "keydown" || verb == "keyup" || verb == "key") {
            int32_t key = 0;
            int32_t character = 0;
            if (!Number(in, 1, kKeyLimit, &key))
                return false;
            std::string rest;
            // The character is optional. Left out it stays 0, and for a key going down the frame
            // then looks up what the key types in the active layout.
            if (in >> rest) {
                std::istringstream again(rest);
                if (!Number(again, 0, kCharacterLimit, &character) || !AtEnd(in))
                    return false;
            }
            input.kind = DisplayInputKind::kKey;
            input.virtualKey = uint16_t(key);
            input.character = uint16_t(character);
            input.down = verb != "keyup";
            inputs.push_back(HeadlessScriptStep{input, {}});
            if (verb == "key") {
                input.down = false;
                inputs.push_back(HeadlessScriptStep{input, {}});
            }
        } else if (verb == "screenshot") {
            std::string path;
            // Blanks inside the path are kept; those before and after it are dropped.
            std::getline(in >> std::ws, path);
            while (!path.empty() && (path.back() == '\r' || path.back() == ' '))
                path.pop_back();
            if (path.empty())
                return false;
            inputs.push_back(HeadlessScriptStep{DisplayInput{}, path});
        } else if (verb == "clipboard") {
            std::string rest;
            if (in.peek() == ' ')
                in.get();   // the one blank after the verb; the rest is the text
            std::getline(in, rest);
            while (!rest.empty() && rest.back() == '\r')
                rest.pop_back();
            // An empty text is allowed here, unlike for the text verb.
            HeadlessScriptStep step;
            step.clipboard = true;
            for (size_t i = 0; i < rest.size(); ++i) {
                // A backslash followed by n becomes a line break, since a step has only one line.
                // Any other backslash, also one at the end of the line, stays as it is.
                if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
                    step.clipboardText.push_back('\n');
                    ++i;
                } else {
                    step.clipboardText.push_back(rest[i]);
                }
            }
            inputs.push_back(std::move(step));
        } else if (verb == "layouts" || verb == "layout") {
            std::string names;
            if (!(in >> names) || !AtEnd(in))
                return false;
            HeadlessScriptStep step;
            size_t at = 0;
            // For us,de the names start at 0 and 3, and at becomes 6, past the length of 5, which
            // ends the loop. The test includes the length itself, so a comma at the end gives one
            // more, empty name to look up.
            while (at <= names.size()) {
                size_t end = names.find(',', at);
                if (end == std::string::npos)
                    end = names.size();
                const uint16_t language = KeyboardLanguageOfLayoutName(names.substr(at, end - at));
                // One unknown name or a fifth layout refuses the script.
                if (language == 0 || step.layouts.size() >= 4)
                    return false;
                step.layouts.push_back(language);
                at = end + 1;
            }
            if (verb == "layout") {
                if (step.layouts.size() != 1)
                    return false;
                step.layout = step.layouts.front();
                // The list must be empty again: the frame looks at layouts before layout and would
                // otherwise replace the keyboard's layouts instead of switching between them.
                step.layouts.clear();
            }
            inputs.push_back(std::move(step));
        } else if (verb == "text") {
            HeadlessScriptStep step;
            step.typesText = true;
            if (!Utf16OfUtf8(RestOfLine(in), &step.text) || step.text.empty())
                return false;
            inputs.push_back(std::move(step));
        } else if (verb == "compose") {
            HeadlessScriptStep step;
            step.composes = true;
            // The order matters: the number is read first and leaves the blank after it, which
            // RestOfLine then drops. The cursor counts UTF-16 units and may stand right after the
            // last one; an empty composition is allowed with the cursor at 0.
            if (!Number(in, 0, kCompositionLimit, &step.compositionCursor)
                || !Utf16OfUtf8(RestOfLine(in), &step.text) || step.compositionCursor > int32_t(step.text.size()))
                return false;
            inputs.push_back(std::move(step));
        } else if (verb == "idle") {
            if (!AtEnd(in))
                return false;
            HeadlessScriptStep step;
            // The step carries no input. It holds back the steps after it until the program waits
            // with nothing to do.
            step.waitsForIdle = true;
            inputs.push_back(std::move(step));
        } else if (verb == "close") {
            if (!AtEnd(in))
                return false;
            input.kind = DisplayInputKind::kCloseRequest;
            inputs.push_back(HeadlessScriptStep{input, {}});
        } else {
            // An unknown verb is an error and not skipped, so a misspelt line cannot go unnoticed.
            return false;
        }
    }
    *out = std::move(inputs);
    return true;
}
