// Strings whose characters are bytes: the common text operations of the Mac
// Roman and ANSI classes. The set is the subclass's (GetCharSet); text of the
// other byte set or of UTF-16 is converted through the default manager. The
// operations that do not depend on the character size live in VString.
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
    void InsertUniChar(UniChar unit, int32_t position) override;
    UniChar GetUniChar(int32_t position) const override;
    void SetUniChar(int32_t position, UniChar unit) override;

    // Appends count bytes of the string's own set, cut at the capacity.
    void AppendBytes(const unsigned char* bytes, int32_t count);

protected:
    explicit VByteString(int32_t capacity);
    VByteString(const VByteString& other);

private:
    // Appends count bytes of charSet (0, 1 or 3), converted to the own set.
    void AppendConverted(const unsigned char* bytes, int32_t count, int32_t charSet);
    // Appends count units converted to the own set.
    void AppendUniCStringRun(const UniChar* units, int32_t count);
    // The set named by a source-is-ANSI argument; -1 is the own set.
    int32_t SourceSet(int32_t sourceIsAnsi) const;
};
