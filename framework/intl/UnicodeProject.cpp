/*
 * Turns one dialect's settings into numbered text fields and back. A project is filled from a
 * DCMapEntry, through the setters, or field by field with SetFieldValue; a caller can then step
 * through numbers 1 to 9 with GetFieldName and GetFieldValue without knowing which fields are
 * numbers and which are text. The name table and both switches depend on the same field numbers,
 * so they have to change together.
 */
#include "framework/intl/UnicodeProject.h"

#include "framework/intl/DCMapEntry.h"
#include "framework/intl/KeyboardMapping.h"
#include "framework/intl/XU.h"

namespace {

// Indexed directly by field number; slot 0 is a null filler because numbering starts at 1.
constexpr const char* kFieldNames[kUnicodeProjectFieldCount + 1] = {
    nullptr, "Platform", "DialectCode", "DialectName", "MacCodePage", "WinCodePage",
    "UMacTrash", "UWinTrash", "AutoCheck", "PatchEuro",
};

constexpr char kPlatformMacText[] = "MAC";
constexpr char kPlatformWinText[] = "WIN";

bool IsMacText(const VString& text)
{
    // The match is exact in length and case, so "mac" or "MAC " does not count as the Mac
    // platform.
    const int32_t length = text.GetLength();
    if (length != 3)
        return false;
    for (int32_t i = 0; i < length; ++i) {
        // VString positions start at 1, the array's at 0.
        if (text.GetUniChar(i + 1) != UniChar(kPlatformMacText[i]))
            return false;
    }
    return true;
}

void SetAsideTextOf(const XU* analyser, const VText& stored, VText& out)
{
    // The analyser's pairs win because MoveAside and Restore change them there, while the stored
    // text is a separate value.
    if (analyser != nullptr)
        analyser->GetSetAsideText(out);
    else
        out = stored;
}

} // namespace

UnicodeProject::UnicodeProject() = default;

UnicodeProject::UnicodeProject(const DCMapEntry& entry)
    : fPlatform(kUnicodePlatformMac)
    , fDialectCode(entry.DialectCode())
    , fDialectName(entry.DialectName())
    , fMacCodePage(entry.MacCodePage())
    , fWinCodePage(entry.WinCodePage())
    , fAutoCheck(entry.CheckReversible() ? 1 : 0)
    , fPatchEuro(entry.PatchEuro() ? 1 : 0)
{
    // These two are filled in the body because the text arrives through an output parameter.
    SetAsideTextOf(entry.MacAnalyser(), entry.MacSetAsideText(), fMacTrash);
    SetAsideTextOf(entry.WinAnalyser(), entry.WinSetAsideText(), fWinTrash);
}

bool UnicodeProject::GetFieldName(int32_t index, VString& name)
{
    // The lower bound also keeps the null slot 0 from reaching FromAnsiCString.
    if (index < 1 || index > kUnicodeProjectFieldCount)
        return false;
    name.FromAnsiCString(kFieldNames[index]);
    return true;
}

bool UnicodeProject::GetFieldValue(int32_t index, VString& value) const
{
    switch (index) {
    case kUnicodeFieldPlatform:
        // A platform number other than kUnicodePlatformMac is written as "WIN".
        value.FromAnsiCString(fPlatform == kUnicodePlatformMac ? kPlatformMacText : kPlatformWinText);
        return true;
    case kUnicodeFieldDialectCode:
        value.SetLong(fDialectCode);
        return true;
    case kUnicodeFieldDialectName:
        value.FromString(fDialectName);
        return true;
    case kUnicodeFieldMacCodePage:
        value.SetLong(fMacCodePage);
        return true;
    case kUnicodeFieldWinCodePage:
        value.SetLong(fWinCodePage);
        return true;
    case kUnicodeFieldMacTrash:
        value.FromString(fMacTrash);
        return true;
    case kUnicodeFieldWinTrash:
        value.FromString(fWinTrash);
        return true;
    case kUnicodeFieldAutoCheck:
        value.SetLong(fAutoCheck);
        return true;
    case kUnicodeFieldPatchEuro:
        value.SetLong(fPatchEuro);
        return true;
    default:
        // The caller's string is left as it was for an unknown number.
        return false;
    }
}

bool UnicodeProject::SetFieldValue(int32_t index, const VString& value)
{
    switch (index) {
    case kUnicodeFieldPlatform:
        fPlatform = IsMacText(value) ? kUnicodePlatformMac : kUnicodePlatformWin;
        return true;
    case kUnicodeFieldDialectCode:
        fDialectCode = KeyboardMappingNumberOfText(value);
        return true;
    case kUnicodeFieldDialectName:
        fDialectName = value;
        return true;
    case kUnicodeFieldMacCodePage:
        fMacCodePage = KeyboardMappingNumberOfText(value);
        return true;
    case kUnicodeFieldWinCodePage:
        fWinCodePage = KeyboardMappingNumberOfText(value);
        return true;
    case kUnicodeFieldMacTrash:
        fMacTrash = value;
        return true;
    case kUnicodeFieldWinTrash:
        fWinTrash = value;
        return true;
    case kUnicodeFieldAutoCheck:
        // The number is kept as read, not reduced to 0 or 1, so "2" is stored as 2 and
        // GetFieldValue gives 2 back.
        fAutoCheck = KeyboardMappingNumberOfText(value);
        return true;
    case kUnicodeFieldPatchEuro:
        fPatchEuro = KeyboardMappingNumberOfText(value);
        return true;
    default:
        return false;
    }
}
