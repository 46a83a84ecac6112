// Spelling dictionaries through Hunspell: one dictionary (an .aff and a
// .dic file) opened, its words checked, suggestions asked and words added
// while it is open. Words cross in UTF-16 (or UTF-8 for the word lists read
// from files) and are converted to the dictionary's own encoding here; a
// word the dictionary's encoding cannot spell is neither correct nor
// suggested for.
#pragma once

#include <string>
#include <vector>

struct NativeSpellDictionary;

// Null when the files cannot be opened.
NativeSpellDictionary* NativeSpellOpen(const char* affPath, const char* dicPath);
void NativeSpellClose(NativeSpellDictionary* dictionary);
bool NativeSpellCheck(NativeSpellDictionary* dictionary, const std::u16string& word);
void NativeSpellSuggest(NativeSpellDictionary* dictionary, const std::u16string& word, std::vector<std::u16string>& out);
void NativeSpellAdd(NativeSpellDictionary* dictionary, const std::u16string& word);
void NativeSpellAddUtf8(NativeSpellDictionary* dictionary, const std::string& word);

// UTF-16 to UTF-8 (a lone surrogate becomes U+FFFD).
std::string NativeSpellUtf8Of(const std::u16string& units);
