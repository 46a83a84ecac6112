// A method's code as text and back: the method editor turns a whole method
// into lines to edit and parses the edited lines into the method's code
// again. One thread.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>

// The most lines a method's code holds.
constexpr int32_t kMethodMostLines = 32000;
// A text of more lines is refused.
constexpr int16_t kErrMethodTooManyLines = -9962;

class CMethodRetokeniser : public VObject {
public:
    CMethodRetokeniser(int16_t codeId, Handle tableDefinition);

    // Loads the method's lines and prints them, joined by carriage returns
    // (returns inside a printed line removed). 0 or the error.
    int16_t MethodToText();
    // Parses each line of the text (methods with code only) and saves the
    // lines as the method's code (a new method's code id comes back in
    // CodeId). 0 or the error; nothing is saved for a text of more than
    // kMethodMostLines lines.
    int16_t TextToMethod();

    const std::string& Text() const { return fText; }
    void SetText(const std::string& text) { fText = text; }
    int16_t CodeId() const { return fCodeId; }

private:
    int16_t fCodeId;
    Handle fTableDefinition;
    std::string fText;   // Mac text
    Rect fHeader = {80, 40, 400, 400};
};
