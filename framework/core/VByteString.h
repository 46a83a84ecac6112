// Strings whose characters are bytes: the common text operations of the Mac
// Roman and ANSI classes. The set is the subclass's (GetCharSet); text of the
// other byte set or of UTF-16 is converted through the default manager.
// Also holds the storage helpers that the buffer and handle forms share.
#pragma once

#include "framework/core/VString.h"

class VByteString : public VString {
public:
    bool IsUnicode() const override;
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
    void KeepRange(int32_t start, int32_t count) override;
    void Insert(const VString& other, int32_t position) override;
    void InsertUniChar(UniChar unit, int32_t position) override;
    void Replace(const VString& other, int32_t start, int32_t count) override;
    void Remove(int32_t start, int32_t count) override;
    int32_t Find(const VString& pattern, int32_t start, int32_t options) const override;
    bool BeginsWith(const VString& pattern, int32_t options) const override;
    bool EndsWith(const VString& pattern, int32_t options) const override;
    int32_t FindUniChar(UniChar unit, int32_t start, bool backwards) const override;
    UniChar GetUniChar(int32_t position) const override;
    void SetUniChar(int32_t position, UniChar unit) override;

    // Appends count bytes of the string's own set, cut at the capacity.
    void AppendBytes(const unsigned char* bytes, int32_t count);

protected:
    explicit VByteString(int32_t capacity);
    VByteString(const VByteString& other);

    // --- storage shared by the byte forms ---
    // Buffer forms: a Pascal string (length byte, bytes, a zero byte).
    static bool BufferSetLength(unsigned char* buffer, int32_t capacity, int32_t length);
    static void BufferClear(unsigned char* buffer);
    // Handle forms: *text holds length bytes and a zero byte.
    static bool TextSetLength(Handle* text, int32_t* textLength, int32_t length);
    static void TextClear(Handle* text, int32_t* textLength, bool shrink, uint32_t emptySize);
    static void* TextLock(Handle text);
    static void TextUnlock(Handle text);

private:
    // Appends count bytes of charSet (0, 1 or 3), converted to the own set.
    void AppendConverted(const unsigned char* bytes, int32_t count, int32_t charSet);
    // Appends count units converted to the own set.
    void AppendUniCStringRun(const UniChar* units, int32_t count);
    // The set named by a source-is-ANSI argument; -1 is the own set.
    int32_t SourceSet(int32_t sourceIsAnsi) const;
};
