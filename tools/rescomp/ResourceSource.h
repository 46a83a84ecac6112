// Reads the text sources of the program's resources: a list of resources,
// each a four-character type, an id, an optional name and its data described
// field by field. Texts are UTF-8 in the sources and Mac Roman in the
// resources. A source with a mistake is refused with its file and line.
//
//   # comment
//   resource 'STR#' 14510 "optional name"
//       "first item"
//       "second item"
//   end
//   resource 'ZRNT' 1
//       word 48
//       word 0
//   end
//
// 'STR#' bodies are items (the count is added), 'STR ' bodies one text.
// Other bodies are fields: byte, word, long (decimal or 0x hexadecimal),
// ostype 'abcd', pstring "text", cstring "text" (zero-terminated), text
// "text" (bare bytes) and hex "0A0B". Numbers are stored big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SourceResource {
    uint32_t type = 0;
    int16_t id = 0;
    std::string name;                 // Mac Roman; empty for none
    std::vector<uint8_t> data;        // as stored in the file (big-endian)
    std::string where;                // file:line of its declaration
};

// Parses one source text; on failure answers false with the reason in error.
bool ParseResourceSource(const std::string& text, const std::string& fileName,
    std::vector<SourceResource>& out, std::string& error);

// UTF-8 to Mac Roman; false when a character has no Mac Roman form.
bool Utf8ToMacRoman(const std::string& utf8, std::string& out);
