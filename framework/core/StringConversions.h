// The one place where the string classes convert characters between sets
// and fold case: each call goes to the international manager given (null =
// the default one). Before the international manager exists (early start-up,
// unit tests of lower layers) a built-in fallback answers: ANSI as Latin-1,
// Mac Roman through the Mac/ANSI byte table, case folded for Latin-1.
// Conversions never write past the destination's room and answer whether the
// whole source was converted; *produced counts what was written either way.
#pragma once

#include "framework/core/VString.h"

#include <memory>

// Bytes of set 0, 1 or 3 to UTF-16 units.
bool ConvertBytesToUnits(const uint8_t* source, int32_t count, int32_t charSet, VIntlMgr* mgr,
    UniChar* destination, int32_t room, int32_t* produced);
// UTF-16 units to bytes of set 0, 1 or 3.
bool ConvertUnitsToBytes(const UniChar* source, int32_t count, int32_t charSet, VIntlMgr* mgr,
    uint8_t* destination, int32_t room, int32_t* produced);
// Mac Roman bytes to ANSI (fromSet 0) or ANSI to Mac Roman (fromSet 1).
bool ConvertByteSets(const uint8_t* source, int32_t count, int32_t fromSet,
    uint8_t* destination, int32_t room, int32_t* produced);
// The unit case folded (upper case) as the default manager maps it, and for
// Latin-1 letters it leaves alone, by the Latin-1 rules.
UniChar FoldCaseUnit(UniChar unit);

// A scratch array of T on the stack, or from the memory manager when more
// elements are asked for than the stack part holds. Data() is null when the
// memory could not be had.
template <typename T, int32_t kStackCount>
class StringScratch {
public:
    explicit StringScratch(int32_t count);
    ~StringScratch();
    StringScratch(const StringScratch&) = delete;
    StringScratch& operator=(const StringScratch&) = delete;

    T* Data() const { return fData; }
    int32_t Count() const { return fCount; }

private:
    T fStack[kStackCount];
    T* fData;
    int32_t fCount;
    bool fHeap = false;
};

// --- inline definitions ---

void* StringScratchAllocate(int64_t bytes);
void StringScratchFree(void* p);

template <typename T, int32_t kStackCount>
StringScratch<T, kStackCount>::StringScratch(int32_t count)
    : fData(fStack)
    , fCount(count < 0 ? 0 : count)
{
    if (fCount > kStackCount) {
        fData = static_cast<T*>(StringScratchAllocate(int64_t(fCount) * int64_t(sizeof(T))));
        fHeap = fData != nullptr;
        if (fData == nullptr)
            fCount = 0;
    }
}

template <typename T, int32_t kStackCount>
StringScratch<T, kStackCount>::~StringScratch()
{
    if (fHeap)
        StringScratchFree(fData);
}

using UnitScratch = StringScratch<UniChar, 256>;
using ByteScratch = StringScratch<uint8_t, 1024>;

// The text of any string as UTF-16 units for reading: the string's own units
// (locked for the view's life) when it is a UTF-16 string and no copy is
// asked for, else a converted copy (VStr<255> up to 255 characters, else a
// VText). Units() is never null; Length() is 0 when a copy failed.
class UniTextView {
public:
    UniTextView(const VString& string, bool copy);
    ~UniTextView();
    UniTextView(const UniTextView&) = delete;
    UniTextView& operator=(const UniTextView&) = delete;

    const UniChar* Units() const { return fUnits; }
    int32_t Length() const { return fLength; }

private:
    const VString* fLocked = nullptr;
    std::unique_ptr<VString> fLong;
    const UniChar* fUnits;
    int32_t fLength = 0;
    UniChar fShort[256];
};
