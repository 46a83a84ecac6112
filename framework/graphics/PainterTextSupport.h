// Scratch memory for the painter's text units: arrays that live on the
// stack up to a size and come from the block heap beyond it, and the
// UTF-16 units of a run of characters of any character set (Mac Roman and
// ANSI converted through the current international manager).
#pragma once

#include <cstdint>

// Memory of the block heap, or of the memory manager before the heap
// exists; null when neither can give it.
void* AllocateTextScratch(int64_t bytes);
void FreeTextScratch(void* block);

template <typename T, int32_t kStackCount>
class TextScratch {
public:
    explicit TextScratch(int32_t count)
        : fData(fStack)
        , fCount(count < 0 ? 0 : count)
    {
        if (fCount > kStackCount) {
            fData = static_cast<T*>(AllocateTextScratch(int64_t(fCount) * int64_t(sizeof(T))));
            fHeap = fData != nullptr;
        }
    }
    ~TextScratch()
    {
        if (fHeap)
            FreeTextScratch(fData);
    }
    TextScratch(const TextScratch&) = delete;
    TextScratch& operator=(const TextScratch&) = delete;

    // Null when the memory could not be had.
    T* Data() const { return fData; }
    int32_t Count() const { return fCount; }
    T& operator[](int32_t i) { return fData[i]; }

private:
    T fStack[kStackCount];
    T* fData;
    int32_t fCount;
    bool fHeap = false;
};

// The units of count characters of a set: the characters themselves for
// set 2, converted ones for the byte sets (a stack buffer for up to 127
// characters). Ok() is false when the conversion buffer could not be had.
class TextUnits {
public:
    TextUnits(const void* chars, int32_t count, int32_t charSet);
    TextUnits(const TextUnits&) = delete;
    TextUnits& operator=(const TextUnits&) = delete;

    bool Ok() const { return fUnits != nullptr; }
    const uint16_t* Units() const { return fUnits; }
    int32_t Count() const { return fCount; }

private:
    TextScratch<uint16_t, 256> fBuffer;
    const uint16_t* fUnits = nullptr;
    int32_t fCount = 0;
};
