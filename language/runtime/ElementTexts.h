// The texts of an array's elements, character for character those of
// ValueToText without flags, for writers that go through every element of
// large arrays (the export of a chunk of records): the array's kind and
// block are read once, numbers and texts go straight into the caller's
// string, and no Pascal string is made on the way. Kinds without a quick
// path go through ValueToText itself. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>

struct ValueCell;

class ElementTexts {
public:
    // The array must not change while the reader is used.
    explicit ElementTexts(const ValueCell* array);
    // Replaces out with the text of element 0 .. n; empty outside them.
    void Assign(int32_t element, std::string* out) const;

private:
    const ValueCell* fArray;
    uint8_t fType = 0;
    int32_t fLast = -1;
    int32_t fStride = 0;
    int64_t fHeld = 0;
    Handle fBlock = nullptr;
};
