// Strings whose characters are UTF-16 code units (character set 2). Holds
// the text operations of the UTF-16 classes that depend on the character
// size (the others live in VString); the storage forms below it (VStrInMem,
// VStr<N>, VText) only say where the units live. Bytes of other sets are
// converted through the string's own manager (or the default).
#pragma once

#include "framework/core/VString.h"

class VUniString : public VString {
public:
    bool IsUnicode() const override;
    bool IsAnsi() const override;
    bool IsMacRoman() const override;
    int32_t GetCharSet() const override;
    int16_t GetCharSize() const override;

    void FromUniChars(const UniChar* units, int32_t offset, int32_t count,
        VIntlMgr* mgr = nullptr) override;
    void FromChars(const void* bytes, int32_t offset, int32_t count, int32_t charSet,
        VIntlMgr* mgr = nullptr) override;
    void AppendUniCString(const UniChar* text) override;
    void AppendUniPString(const UniChar* text) override;
    void AppendPString(const unsigned char* text, int32_t sourceIsAnsi) override;
    void AppendCString(const char* text, int32_t sourceIsAnsi) override;
    void AppendChar(char c, int32_t sourceIsAnsi) override;
    void AppendUniChar(UniChar unit) override;
    void InsertUniChar(UniChar unit, int32_t position) override;
    UniChar GetUniChar(int32_t position) const override;
    void SetUniChar(int32_t position, UniChar unit) override;

    // Appends count units as they are, cut at the capacity.
    void AppendUnits(const UniChar* units, int32_t count);

    // Appends size bytes of a set (0, 1, 2 or 3 = UTF-8; -1 = 2) without
    // emptying first, and marks the value not null.
    void FromBytes(const void* bytes, int32_t size, int32_t charSet);
    // The text as bytes of a set (-1 own = UTF-16 units, 0, 1 or 3 = UTF-8),
    // at most max bytes, no terminator; answers the bytes written.
    int32_t ToChars(void* out, int32_t ignored, int32_t max, int32_t charSet) const;
    // Replaces up to maxCount occurrences of find (compared as Find with
    // options 0) from start on; a replacement is never searched again.
    void ReplaceAll(const VString& find, const VString& replace, int32_t start, uint32_t maxCount);
    // Comparisons (-1, 0, 1) with a Pascal string of a set (0 Mac Roman, any
    // other ANSI; -1 own) and with a zero-terminated UTF-16 text.
    int32_t CompareToPString(const unsigned char* text, int32_t charSet, int32_t options) const;
    int32_t CompareToUniCString(const UniChar* text, int32_t options) const;

protected:
    explicit VUniString(int32_t capacity);
    VUniString(const VUniString& other);

private:
    // Appends count bytes of a byte set, converted with mgr (null = default).
    void AppendConverted(const unsigned char* bytes, int32_t count, int32_t charSet, VIntlMgr* mgr);
};
