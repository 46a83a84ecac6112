// One dialect's settings in a conversion-table project ("unicode.xml"): the
// platform, the dialect, the two code pages, the set-aside pairs of both
// sides and the check and euro flags, with the text form of each of its nine
// fields by field number. The XML layer stores it as the record element
// "UNICODE_SETTING" (xml/VXmlUnicodeProject); this class holds the values
// and the field rules, so the international layer needs no XML. A plain
// value: copies are independent.
#pragma once

#include "framework/core/VText.h"

class DCMapEntry;

constexpr char kUnicodeProjectFileName[] = "unicode.xml";
constexpr char kUnicodeProjectRootName[] = "Converter";
constexpr char kUnicodeProjectListPath[] = "/Converter";
constexpr char kUnicodeProjectElementName[] = "UNICODE_SETTING";
// The namespace a project file is read with (it is written without one).
constexpr char kUnicodeProjectNamespace[] = "http://namespace/reserved/2004/UnicodeTable";
constexpr int32_t kUnicodeProjectFieldCount = 9;

// Field numbers.
constexpr int32_t kUnicodeFieldPlatform = 1;
constexpr int32_t kUnicodeFieldDialectCode = 2;
constexpr int32_t kUnicodeFieldDialectName = 3;
constexpr int32_t kUnicodeFieldMacCodePage = 4;
constexpr int32_t kUnicodeFieldWinCodePage = 5;
constexpr int32_t kUnicodeFieldMacTrash = 6;
constexpr int32_t kUnicodeFieldWinTrash = 7;
constexpr int32_t kUnicodeFieldAutoCheck = 8;
constexpr int32_t kUnicodeFieldPatchEuro = 9;

// Platform values: "MAC" is 1, anything else 0.
constexpr int32_t kUnicodePlatformWin = 0;
constexpr int32_t kUnicodePlatformMac = 1;
// The dialect code of a project made with no entry.
constexpr int32_t kUnicodeProjectNoDialect = -2;

class UnicodeProject {
public:
    // The defaults: platform 0, dialect -2, everything else empty or 0.
    UnicodeProject();
    // The entry's settings, platform 1; the set-aside texts come from its
    // analysers when it has them, else from its stored texts.
    explicit UnicodeProject(const DCMapEntry& entry);

    // Field numbers 1 to 9; false for any other number.
    static bool GetFieldName(int32_t index, VString& name);
    bool GetFieldValue(int32_t index, VString& value) const;
    // Numbers are read as decimal integers (an optional sign, then digits;
    // 0 when there are none).
    bool SetFieldValue(int32_t index, const VString& value);

    int32_t Platform() const { return fPlatform; }
    void SetPlatform(int32_t platform) { fPlatform = platform; }
    int32_t DialectCode() const { return fDialectCode; }
    void SetDialectCode(int32_t dialect) { fDialectCode = dialect; }
    const VText& DialectName() const { return fDialectName; }
    void SetDialectName(const VString& name) { fDialectName = name; }
    int32_t MacCodePage() const { return fMacCodePage; }
    void SetMacCodePage(int32_t codePage) { fMacCodePage = codePage; }
    int32_t WinCodePage() const { return fWinCodePage; }
    void SetWinCodePage(int32_t codePage) { fWinCodePage = codePage; }
    const VText& MacTrash() const { return fMacTrash; }
    void SetMacTrash(const VString& text) { fMacTrash = text; }
    const VText& WinTrash() const { return fWinTrash; }
    void SetWinTrash(const VString& text) { fWinTrash = text; }
    int32_t AutoCheck() const { return fAutoCheck; }
    void SetAutoCheck(int32_t check) { fAutoCheck = check; }
    int32_t PatchEuro() const { return fPatchEuro; }
    void SetPatchEuro(int32_t euro) { fPatchEuro = euro; }

private:
    int32_t fPlatform = kUnicodePlatformWin;
    int32_t fDialectCode = kUnicodeProjectNoDialect;
    VText fDialectName;
    int32_t fMacCodePage = 0;
    int32_t fWinCodePage = 0;
    VText fMacTrash;
    VText fWinTrash;
    int32_t fAutoCheck = 0;
    int32_t fPatchEuro = 0;
};
