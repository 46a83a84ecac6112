// The choice lists of character codes ('dLST' resources of the program's
// resource file) behind a dialog's array pop-ups: each entry a name and up
// to four character codes (ended by 0 when shorter); the last entry stands
// for a value the user types. A pop-up shows the names; the entry whose
// codes a value holds is the one it selects, the last one when none does.
// Reading refuses a list cut short, with nothing kept. One thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DialogRecord;

constexpr uint32_t kCodeChoiceListType = 0x644C5354;   // 'dLST'
constexpr size_t kCodeChoiceCodes = 4;

struct CodeChoice {
    std::string name;   // Mac Roman, at most 255 characters
    std::array<uint8_t, kCodeChoiceCodes> codes{};
};

// The list stored as bytes: a count byte, then for each entry a Pascal
// string and four bytes of codes. False, *entries empty, when the bytes
// end before the last entry does; bytes after it are not read.
bool ParseCodeChoiceList(const uint8_t* bytes, size_t size, std::vector<CodeChoice>* entries);
// The list of that id in the resource chain; false (empty) when it is
// missing or does not read.
bool LoadCodeChoiceList(int16_t id, std::vector<CodeChoice>* entries);
// The 1-based entry whose four codes are those given, among every entry
// but the last; the last when none is (0 for an empty list).
int16_t CodeChoiceIndexOf(const std::vector<CodeChoice>& entries, const uint8_t codes[kCodeChoiceCodes]);

// The pop-up's text array becomes the entries' names, its selection the
// entry the codes hold (CodeChoiceIndexOf).
void ShowCodeChoices(DialogRecord* record, const std::string& popUp, const std::vector<CodeChoice>& entries,
    const uint8_t codes[kCodeChoiceCodes]);
// The entry chosen in the pop-up: true with its codes copied into codes
// when it is one of a fixed value; false, the codes as they were, for the
// last entry (the value typed) or no choice.
bool TakeCodeChoice(DialogRecord* record, const std::string& popUp, const std::vector<CodeChoice>& entries,
    uint8_t codes[kCodeChoiceCodes]);
