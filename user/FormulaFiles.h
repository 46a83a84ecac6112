// Formula files: one formula's source text, as the formula editor saves
// and loads it (Mac types 'TFRM' for query formulas, 'EFRM' for the
// formulas applied to records): its length (16-bit, big-endian), then its
// characters (Mac Roman), no terminator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kQueryFormulaFileType = 0x5446524Du;   // 'TFRM'
constexpr uint32_t kApplyFormulaFileType = 0x4546524Du;   // 'EFRM'
// The longest text a formula file holds.
constexpr size_t kMaxFormulaFileText = 65535;

// False, with the reason, for a text longer than a file holds.
bool WriteFormulaFileBytes(const std::string& text, std::vector<uint8_t>* out, std::string* reason);
// False, with the reason, for a file shorter than its length says.
bool ReadFormulaFileBytes(const uint8_t* bytes, size_t size, std::string* text, std::string* reason);
