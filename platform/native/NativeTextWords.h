// Words of a text by ICU's word-break rules, for moving the caret a word at
// a time: the positions where a word starts (letters, digits, ideographs,
// kana, and the dictionary words of the scripts written without spaces such
// as Thai), in logical order. Spaces and punctuation start no word.
#pragma once

#include <cstdint>
#include <vector>

std::vector<int32_t> NativeTextWordStarts(const uint16_t* text, int32_t count);
