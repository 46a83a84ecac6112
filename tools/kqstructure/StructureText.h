// The readable text form of a structure that the server's structure tool
// (kqstructure) builds the structure resources from, and the writing of
// those resources into the server's structure file. The format is described
// in kStructureTextHelp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StructureDescription;

extern const char* const kStructureTextHelp;

// Parses the text; 0, or -1 with "line N: reason" in *error.
[[nodiscard]] int16_t ParseStructureText(const std::string& text, StructureDescription* description,
    std::string* error);
// Builds the resources (checked before anything is written) and puts them
// into the pseudo resource file at path, created when missing, replacing
// the structure resources it held. otherOrder writes the numbers in the
// byte order other than this machine's. 0, or the error with its reason.
[[nodiscard]] int16_t WriteStructureFile(const char* path, const StructureDescription& description,
    bool otherOrder, std::string* error);

// Splits a line of a description into words; a double-quoted word may hold
// spaces, "#" starts a comment. False for an unclosed quote.
bool SplitDescriptionWords(const std::string& line, std::vector<std::string>* words);
