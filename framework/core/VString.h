// The abstract string value (kind 8): one interface over three character sets
// (Mac Roman, ANSI, UTF-16) and three ways of holding the characters (a
// buffer owned elsewhere, a buffer inside the object, a memory handle).
// Every string carries a counted reference to its international manager
// (null = the default one), through which conversions and comparisons go.
#pragma once

#include "framework/core/VValue.h"

#include <string>

class VResourceSource;
struct VFormatArg;

// One UTF-16 code unit.
using UniChar = uint16_t;

// Character sets of strings and of the character arguments of conversions.
constexpr int32_t kCharSetOwn = -1;      // the string's own set
constexpr int32_t kCharSetMacRoman = 0;
constexpr int32_t kCharSetAnsi = 1;
constexpr int32_t kCharSetUnicode = 2;
constexpr int32_t kCharSetUTF8 = 3;      // external bytes only

// Values of the source-is-ANSI argument of AppendPString, AppendCString,
// AppendChar and the assigning forms built on them (true and false work too).
constexpr int32_t kSourceMacRoman = 0;
constexpr int32_t kSourceAnsi = 1;
constexpr int32_t kSourceOwn = -1;       // byte strings: no conversion; UTF-16 strings: ANSI

// String class codes (GetStringClass), written on streams before the text.
constexpr int32_t kStringClassUniBuffer = 1;    // VStrInMem, VStr<N>
constexpr int32_t kStringClassUniText = 2;      // VText, VTextPath
constexpr int32_t kStringClassMacBuffer = 3;    // VMacStrInMem, VMacStr<N>
constexpr int32_t kStringClassMacText = 4;      // VMacText
constexpr int32_t kStringClassAnsiBuffer = 5;   // VAnsiStrInMem, VAnsiStr<N>
constexpr int32_t kStringClassAnsiText = 6;     // VAnsiText

// Capacity of the handle forms.
constexpr int32_t kStringUnbounded = 2147483647;
// Most characters a byte buffer form (a Pascal string) can hold.
constexpr int32_t kByteStringMaxCapacity = 255;

// Answers of ReadFromStream besides the stream's own error word.
constexpr int16_t kStringErrStoredEmpty = -3;   // stored length 0 or less; the string was emptied
constexpr int16_t kStringErrTooLong = 100;      // the stored text does not fit; it was skipped
constexpr int16_t kStringErrBadCharSet = -4;    // the stored character set is unknown

class VString : public VValueSingle {
public:
    ~VString() override;

    // --- value operations ---
    bool IsTypedValue() const override;
    bool IsArray() const override;
    bool IsNumeric() const override;
    void SetNull(bool null, int32_t index = -1) override;
    void Clear() override;
    int32_t GetValueKind() const override;
    bool GetBoolean(int32_t index = -1) const override;
    int16_t GetWord(int32_t index = -1) const override;
    int32_t GetLong(int32_t index = -1) const override;
    int64_t GetLong8(int32_t index = -1) const override;
    int32_t GetTime(int32_t index = -1) const override;
    double GetReal(int32_t index = -1) const override;
    void CopyTo(VValue& target, int32_t index = -1) const override;
    VDateRecord GetDate(int32_t index = -1) const override;
    void GetText(VString& out, const VValueSingle* format = nullptr, int32_t index = -1) const override;
    void CopyToSingle(VValueSingle& target, int32_t index = -1) const override;
    void SetBoolean(bool value, int32_t index = -1) override;
    void SetWord(int16_t value, int32_t index = -1) override;
    void SetLong(int32_t value, int32_t index = -1) override;
    void SetLong8(int64_t value, int32_t index = -1) override;
    void SetTime(int32_t seconds, int32_t index = -1) override;
    void SetReal(double value, int32_t index = -1) override;
    void FromValueSingle(const VValueSingle& source, int32_t index = -1) override;
    void SetDate(const VDateRecord* date, int32_t index = -1) override;
    void FromVString(const VString& source, int32_t index = -1) override;
    void FromValue(const VValue& source, int32_t index = -1) override;
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;
    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;
    const void* LoadFromPtr(const void* p, int32_t index = -1) override;
    void* SaveToPtr(void* p, int32_t index = -1) const override;
    int32_t GetSaveSize() const override;

    // --- string operations: character set and storage ---
    virtual bool IsUnicode() const = 0;
    virtual bool IsAnsi() const = 0;
    virtual bool IsMacRoman() const = 0;
    virtual bool UsesHandle() const = 0;
    virtual int32_t GetCharSet() const = 0;
    virtual int16_t GetCharSize() const = 0;
    virtual int32_t GetStringClass() const = 0;
    // Length 0 and a zero character at the start; with shrink the handle
    // forms also cut their handle to its empty size.
    virtual void ClearChars(bool shrink) = 0;
    virtual int32_t GetLength() const = 0;
    virtual void TerminateChars() = 0;
    // The first character (units or bytes by GetCharSize). Handle forms lock
    // their handle until UnlockChars; the lock does not count, so never keep
    // the address across a call that may lock and unlock the same string.
    virtual void* LockChars() const = 0;
    virtual void UnlockChars() const = 0;
    virtual bool ReservedStringTrait() const;
    // Replaces the text by count units from units + offset (mgr null = default).
    virtual void FromUniChars(const UniChar* units, int32_t offset, int32_t count,
        VIntlMgr* mgr = nullptr) = 0;
    // Replaces the text by count bytes of charSet from bytes + offset.
    virtual void FromChars(const void* bytes, int32_t offset, int32_t count, int32_t charSet,
        VIntlMgr* mgr = nullptr) = 0;

    // --- string operations: appending, editing, searching (1-based positions) ---
    // The editing and searching that do not depend on the character size
    // are done here, through GetLength, SetLength, LockChars and GetUniChar.
    virtual void AppendUniCString(const UniChar* text) = 0;
    // A count unit followed by that many units.
    virtual void AppendUniPString(const UniChar* text) = 0;
    virtual void AppendPString(const unsigned char* text, int32_t sourceIsAnsi) = 0;
    virtual void AppendCString(const char* text, int32_t sourceIsAnsi) = 0;
    virtual void AppendChar(char c, int32_t sourceIsAnsi) = 0;
    virtual void AppendUniChar(UniChar unit) = 0;
    // Keeps count characters from start; empties the text when start lies
    // past its end.
    virtual void KeepRange(int32_t start, int32_t count);
    // The other's text (converted to the own set) at the position, clamped
    // to 1..length + 1; the end is cut at the capacity (see SpliceChars).
    virtual void Insert(const VString& other, int32_t position);
    virtual void InsertUniChar(UniChar unit, int32_t position) = 0;
    // Replaces count characters from start (in 1..length) by the other's text.
    virtual void Replace(const VString& other, int32_t start, int32_t count);
    virtual void Remove(int32_t start, int32_t count);
    // Options 0 compares case folded, any other value exactly (each candidate
    // as CompareText compares two texts, over UTF-16 copies); 0 = not found.
    virtual int32_t Find(const VString& pattern, int32_t start, int32_t options) const;
    virtual bool BeginsWith(const VString& pattern, int32_t options) const;
    virtual bool EndsWith(const VString& pattern, int32_t options) const;
    // Compares the unit with each character as GetUniChar reads it, so that
    // the answer is a position in the string's own characters.
    virtual int32_t FindUniChar(UniChar unit, int32_t start, bool backwards) const;
    // 0 outside 1..length.
    virtual UniChar GetUniChar(int32_t position) const = 0;
    // Nothing outside 1..length.
    virtual void SetUniChar(int32_t position, UniChar unit) = 0;
    // False when length exceeds the capacity or the handle cannot be resized;
    // the text is then unchanged.
    virtual bool SetLength(int32_t length) = 0;

    // --- assigning (each empties first and marks the value not null) ---
    void FromChar(char c, int32_t sourceIsAnsi);
    void FromUniChar(UniChar unit);
    void FromUniPString(const UniChar* text);
    void FromUniCString(const UniChar* text);
    void FromCString(const char* text, int32_t sourceIsAnsi);
    void FromPString(const unsigned char* text, int32_t sourceIsAnsi);
    void FromMacPString(const unsigned char* text);
    // Leaves the null flag as it was.
    void FromMacCString(const char* text);
    void FromAnsiPString(const unsigned char* text);
    void FromAnsiCString(const char* text);
    // Copies the other's null flag and, when it is not null, its text.
    void FromString(const VString& other);
    // Appends the other's text (up to its first zero character) in its set.
    void CopyChars(const VString& other);

    // --- copying out ---
    // At most max bytes (max - 1 when converted) of charSet 0 or 1 (-1 = own).
    void ToPString(unsigned char* out, int32_t max, int32_t charSet) const;
    // At most size - 1 bytes of charSet 0 or 1 (-1 = own) and a zero.
    void ToCString(char* out, int32_t size, int32_t charSet, VIntlMgr* mgr = nullptr) const;
    // At most size - 1 units and a zero unit.
    void ToUniCString(UniChar* out, int32_t size) const;
    // UTF-16 strings copy min(length, max) units to out + offset; byte
    // strings convert into out (offset not applied), at most max - 1 units.
    int32_t ToUniChars(UniChar* out, int32_t offset, int32_t max, VIntlMgr* mgr = nullptr) const;

    // UTF-16 Pascal string: a count unit, then at most max units.
    void ToUniPString(UniChar* out, int32_t max) const;
    // Writes the text into the handle as a zero-terminated string of the set
    // (0, 1 or 2; -1 = own), then sizes the handle to the text's bytes, plus
    // the terminator's when asked. Nothing when the handle cannot grow.
    void ToHandle(Handle h, int32_t charSet, bool terminator) const;
    // A new handle from the memory manager holding the text (see ToHandle);
    // null when memory is short. The caller owns it.
    Handle NewHandleWithText(int32_t charSet, bool terminator) const;

    // --- resources ---
    // Item index of 'STR#' id (or of the list named name, when given) of the
    // file; the string is emptied and marked not null first.
    void LoadFromSTRList(VResourceSource* file, int16_t id, int16_t index, const unsigned char* name);
    // The bytes of 'TEXT' id (or of the one named name) as Mac Roman text.
    void LoadFromTEXT(VResourceSource* file, int16_t id, const unsigned char* name);

    // --- case, search helpers ---
    // The default manager's case mapping (variant as its variant flag); an
    // empty text is left alone.
    void ToUpperCase(bool variant);
    void ToLowerCase(bool variant);
    // True when the text ends with a backslash; else, with add, appends one.
    bool EnsureTrailingBackslash(bool add);
    // The characters equal (exactly) to the ANSI character.
    int32_t CountChar(char c) const;
    // Whether the zero-terminated ANSI text occurs, characters compared case
    // folded; a mismatch restarts the pattern without looking at the same
    // character again. An empty pattern is always found.
    bool ContainsCString(const char* text) const;

    // --- comparing ---
    // -1, 0 or 1 by the default international manager; options 0 case
    // folded with its wildcard honoured, any other value exactly. A null
    // string orders before every other, two null strings are equal.
    int32_t CompareText(const VString& other, int32_t options) const;
    // The same with the manager's wildcard switched off for the call.
    int32_t CompareTextPlain(const VString& other, int32_t options) const;
    // A zero-terminated text of the set (0 Mac Roman, any other ANSI; -1 own).
    int32_t CompareTextToCString(const char* text, int32_t charSet, int32_t options) const;
    // -1 when the zero-terminated ANSI text is shorter, 1 when longer, else
    // the first difference of the characters (the text's against this
    // string's, case folded), or 0.
    int32_t CompareLengthFirst(const char* text) const;

    // --- templates ---
    // Replaces, from start on, "%S" by a string argument, "%d" by the
    // decimal text of an integer argument and "%s" by a zero-terminated Mac
    // Roman argument; "%%" stays as it is; any other "%x" consumes an
    // argument and stays. Arguments run out: the directive stays.
    template <typename... Args>
    void FormatArgs(int32_t start, const Args&... args);
    void FormatArgList(int32_t start, const VFormatArg* args, int32_t count);

    // --- text forms of numbers, dates, times ---
    // Integer formats: 0 decimal; 1, 2, 3 the value as a real; 16 a
    // four-character code; 17 hexadecimal; 18, 19, 20, 21 hexadecimal of
    // exactly 2, 4, 8, 16 digits.
    void FromLong(int32_t value, int32_t format);
    void AppendLong(int32_t value, int32_t format);
    void FromULong(uint32_t value, int32_t format);
    void AppendULong(uint32_t value, int32_t format);
    void FromLong8(int64_t value, int32_t format);
    void AppendLong8(int64_t value, int32_t format);
    // Formats above 3: the truncated value as an integer; else the engine's
    // real-to-text conversion.
    void AppendReal(double value, int32_t format);
    void FromReal(double value, int32_t format);
    // Date and time formats of the utility layer's FormatDate and FormatTime.
    void AppendDate(const VDateRecord& date, int32_t format);
    void FromDate(const VDateRecord& date, int32_t format);
    void AppendTime(const VValueSingle& time, int32_t format);
    void FromTime(int32_t seconds, int32_t format);
    // The text of the time value (its time of day) in the display format,
    // replacing what the string held.
    void FromTimeValue(const VValueSingle& time, int32_t format);
    void AppendDateValue(const VValueSingle& date, int32_t format);
    // The same for the date record the value refers to.
    void FromDateValue(const VValueSingle& date, int32_t format);
    void FromFourCharCode(uint32_t code);
    // The first four characters as ANSI bytes, first byte highest (missing
    // characters count as 0).
    uint32_t GetFourCharCode() const;
    // Lay the text into a display format (a string value); nothing with an
    // empty format.
    void FormatAsNumber(const VString& format);
    void FormatAsText(const VString& format);

    // --- international manager ---
    // Takes the manager of the dialect (counted); null means the default one.
    void SetDialect(int32_t dialect);
    VIntlMgr* IntlMgr() const { return fIntlMgr; }
    int32_t Capacity() const { return fCapacity; }

protected:
    explicit VString(int32_t capacity);
    // Same capacity and manager; the text is the subclass's to copy.
    VString(const VString& other);
    VString& operator=(const VString&) = delete;

    void SetCapacity(int32_t capacity) { fCapacity = capacity; }
    // Marks the value not null without calling OnChange.
    void MarkNotNull() { SetNullFlag(false); }

    // Replaces removeCount characters at the 0-based index at by count
    // characters of the string's own size. When the result would exceed the
    // capacity, characters at the end of the old text go first, then the
    // end of the new ones. Nothing changes when the length cannot be set.
    void SpliceChars(int32_t at, int32_t removeCount, const void* chars, int32_t count);
    // Appends count characters of the string's own size, cut at the capacity.
    void AppendOwnChars(const void* chars, int32_t count);
    // Marks the value not null, empties it and appends the characters.
    void ReplaceByOwnChars(const void* chars, int32_t count);
    // True when the two strings hold their characters in the same storage
    // (a buffer form and its clone, or the same object).
    bool SharesCharsWith(const VString& other) const;

private:
    // SpliceChars with the other's text converted to the own set (through
    // a copy when the two share their characters). A byte string changes
    // nothing when the conversion fails; a UTF-16 string splices what its
    // view of the text holds (nothing when the copy failed).
    void SpliceText(int32_t at, int32_t removeCount, const VString& other);

    int32_t fCapacity;
    VIntlMgr* fIntlMgr = nullptr;
};

// One argument of FormatArgs: a string, an integer or a zero-terminated Mac
// Roman text.
struct VFormatArg {
    VFormatArg(const VString& text)
        : string(&text)
    {
    }
    VFormatArg(int32_t value)
        : integer(value)
        , kind(kInteger)
    {
    }
    VFormatArg(const char* text)
        : cString(text)
        , kind(kCString)
    {
    }
    static constexpr int32_t kString = 0;
    static constexpr int32_t kInteger = 1;
    static constexpr int32_t kCString = 2;
    const VString* string = nullptr;
    int32_t integer = 0;
    const char* cString = nullptr;
    int32_t kind = kString;
};

template <typename... Args>
void VString::FormatArgs(int32_t start, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        FormatArgList(start, nullptr, 0);
    } else {
        const VFormatArg list[] = {VFormatArg(args)...};
        FormatArgList(start, list, int32_t(sizeof...(Args)));
    }
}

// Holds a string's characters locked for the scope.
class VStringCharsLock {
public:
    explicit VStringCharsLock(const VString& string)
        : fString(string)
        , fChars(string.LockChars())
    {
    }
    ~VStringCharsLock() { fString.UnlockChars(); }
    VStringCharsLock(const VStringCharsLock&) = delete;
    VStringCharsLock& operator=(const VStringCharsLock&) = delete;

    UniChar* Units() const { return static_cast<UniChar*>(fChars); }
    unsigned char* Bytes() const { return static_cast<unsigned char*>(fChars); }

private:
    const VString& fString;
    void* fChars;
};

// A new empty string of a class code (1 VStr<255>, 2 VText, 3 VMacStr<255>,
// 4 VMacText, 5 VAnsiStr<255>, 6 VAnsiText); null for any other code. The
// caller owns it.
VString* NewStringOfClass(int32_t classCode);

// A text of the Mac character set (at most 255 bytes are taken) as UTF-8,
// for the system's own interfaces (its log, its file names).
std::string MacTextToUtf8(const std::string& mac);
