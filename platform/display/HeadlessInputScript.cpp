#include "platform/display/HeadlessInputScript.h"

#include <sstream>

namespace {

constexpr int32_t kCoordinateLimit = 32767;
constexpr int32_t kKeyLimit = 255;
constexpr int32_t kCharacterLimit = 0xFFFF;

// Reads a number within 0 .. limit (negative down to -limit for coordinates).
bool Number(std::istringstream& in, int32_t low, int32_t high, int32_t* out)
{
    std::string word;
    if (!(in >> word) || word.size() > 6)
        return false;
    size_t at = 0;
    bool negative = false;
    if (word[0] == '-') {
        negative = true;
        at = 1;
    }
    if (at >= word.size())
        return false;
    int32_t value = 0;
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
        if (!(in >> verb) || verb[0] == '#')
            continue;
        DisplayInput input;
        if (verb == "move" || verb == "press" || verb == "release" || verb == "click" || verb == "rpress"
            || verb == "rrelease" || verb == "rclick") {
            if (!Number(in, -kCoordinateLimit, kCoordinateLimit, &input.h)
                || !Number(in, -kCoordinateLimit, kCoordinateLimit, &input.v) || !AtEnd(in))
                return false;
            // The verbs with an "r" before them are the right button's.
            if (verb == "rpress" || verb == "rrelease" || verb == "rclick") {
                input.button = kDisplayRightButton;
                verb.erase(0, 1);
            }
            input.kind = verb == "move" ? DisplayInputKind::kMouseMove : DisplayInputKind::kMouseButton;
            input.down = verb != "release";
            inputs.push_back(HeadlessScriptStep{input, {}});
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
            HeadlessScriptStep step;
            step.clipboard = true;
            for (size_t i = 0; i < rest.size(); ++i) {
                if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
                    step.clipboardText.push_back('\n');
                    ++i;
                } else {
                    step.clipboardText.push_back(rest[i]);
                }
            }
            inputs.push_back(std::move(step));
        } else if (verb == "close") {
            if (!AtEnd(in))
                return false;
            input.kind = DisplayInputKind::kCloseRequest;
            inputs.push_back(HeadlessScriptStep{input, {}});
        } else {
            return false;
        }
    }
    *out = std::move(inputs);
    return true;
}
