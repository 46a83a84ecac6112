// What the XML commands share: their error codes and reports, the passage
// of texts between the language (Mac character set) and the XML library
// (UTF-16), and the arguments they read and write: texts, element
// references, names, values and attribute arrays. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CommandFrame;

// Error codes of the XML commands (messages of string list 93).
constexpr int16_t kXmlErrBadName = 9918;
constexpr int16_t kXmlErrMissingValue = 9922;
constexpr int16_t kXmlErrEmptyName = 9923;
constexpr int16_t kXmlErrNoNode = 9925;
constexpr int16_t kXmlErrNoDocument = 9926;
constexpr int16_t kXmlErrDocumentNotOpen = 9927;
constexpr int16_t kXmlErrNoSuchChild = 9928;
constexpr int16_t kXmlErrChildIndex = 9929;
constexpr int16_t kXmlErrNoSuchAttribute = 9930;
constexpr int16_t kXmlErrAttributeIndex = 9931;
constexpr int16_t kXmlErrParse = 9935;
constexpr int16_t kXmlErrCreateFile = 45;

// Reports the error (item of list 93, code, extra text in the Mac character
// set) and sets OK to 0.
void ReportXmlError(int16_t item, int16_t code, const std::string& extra = std::string());
// The parser's message followed by its line and column.
std::string FormatParseMessage(const std::u16string& message, int32_t line, int32_t column);

// Mac character set <-> the library's UTF-16.
std::u16string MacToXml(const std::string& mac);
std::string XmlToMac(const std::u16string& text);
std::string XmlToMac(const char16_t* text);

// Argument n's value as text (empty when it is missing or has no text form).
std::string GetArgAsText(const CommandFrame* frame, int16_t n);
// Stores the text into argument n (a variable) by the kind of its current
// value: numbers, booleans and BLOBs take the text read as such, texts and
// undefined variables the text (at most 32000 characters), a string
// variable the characters it holds. Missing arguments are left alone.
void AssignTextToArg(const std::string& text, const CommandFrame* frame, int16_t n);
// A string of at most 255 characters into argument n.
void AssignNameToArg(const std::string& name, const CommandFrame* frame, int16_t n);
// Argument 1 read as an element reference.
void GetElementRefArg(const CommandFrame* frame, uint32_t* documentKey, uint32_t* nodeKey);
// The reference as the command's result.
void SetElementRefResult(CommandFrame* frame, uint32_t documentKey, uint32_t nodeKey);
// Whether argument n is given and is not the star.
bool HasArg(const CommandFrame* frame, int16_t n);
// Fills the arrays of arguments n and n + 1 with the names and values (text
// or string arrays); a names array without a values array is filled, then
// reported (9922).
bool StoreAttributeArrays(const CommandFrame* frame, int16_t n, const std::vector<std::string>& names,
    const std::vector<std::string>& values);

// A location a method gives: URLs and absolute paths as they are; any
// other path in the current folder. *exists (when asked) tells whether the
// file is there (left alone for a URL).
std::string ResolveDocumentLocation(const std::string& location, bool* exists = nullptr);
