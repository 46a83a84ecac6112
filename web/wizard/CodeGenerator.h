// Method text written by the program (the SOAP wizard's proxies) and the
// project method made from it: the text is cut at its carriage returns,
// each line tokenized in the language's current vocabulary, the code saved
// as a new method code resource of the structure and the method added to
// the structure's method table, both written through the structure's
// resource file to the server (which allows structure changes to the
// Designer, the Administrator and the design group only), then the
// program's own method table, so that the method runs at once. One thread.
#pragma once

#include <cstdint>
#include <string>

// A method name already used by a project method.
constexpr int16_t kErrMethodNameUsed = -9970;
// An empty name.
constexpr int16_t kErrMethodNameEmpty = -9971;
// The longest method name kept.
constexpr size_t kMethodNameMax = 30;
// The structure's messages about new methods (list 172, item 1: the name
// is used).
constexpr int16_t kNewMethodMessages = 172;

class CodeGenerator {
public:
    void Append(const std::string& text) { fText += text; }
    const std::string& Text() const { return fText; }

    // Creates the project method of that name (Mac Roman; its first 30
    // characters) from the text: 0, or the error. A name already used shows
    // the alert of it and creates nothing; so does a failure, which leaves
    // the method table as it was.
    int16_t CreateMethod(const std::string& name) const;

private:
    std::string fText;
};

// The same without a generator: the method from the text.
int16_t CreateMethodFromText(const std::string& name, const std::string& text);
