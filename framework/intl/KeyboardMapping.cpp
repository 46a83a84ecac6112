/*
 * Carries keyboard-mapping settings into VKeyboardSettingsV2 and turns entry fields into and out
 * of their file text. The settings can be filled from the older settings object or from a mapping
 * handle; either way they make entry objects of their own and append them to whatever the list
 * already holds, so loading twice gives the entries twice. The text functions keep no state
 * between calls.
 */
#include "framework/intl/KeyboardMapping.h"

#include "framework/core/IntlTables.h"
#include "framework/intl/KeyboardMappingHandle.h"

#include <cstdio>
#include <memory>

// --- entries ---

VKeyboardInfo::VKeyboardInfo() = default;

VKeyboardInfo::VKeyboardInfo(const VKeyboardInfo& other)
    : VObject()
    , fKeyboardName(other.fKeyboardName)
    , fKeyboardId(other.fKeyboardId)
    , fDialectCode(other.fDialectCode)
    , fDialectName(other.fDialectName)
    , fMappingMode(other.fMappingMode)
{
}

// Assigning an entry to itself is skipped, so neither text is loaded from itself.
VKeyboardInfo& VKeyboardInfo::operator=(const VKeyboardInfo& other)
{
    if (this != &other) {
        fKeyboardName.FromString(other.fKeyboardName);
        fKeyboardId = other.fKeyboardId;
        fDialectCode = other.fDialectCode;
        fDialectName.FromString(other.fDialectName);
        fMappingMode = other.fMappingMode;
    }
    return *this;
}

VKeyboardInfo_old::VKeyboardInfo_old(const VKeyboardInfo& other)
    : VKeyboardInfo(other)
{
}

// --- settings ---

VKeyboardSettings::~VKeyboardSettings()
{
    fEntries.RemoveAll(/*keep=*/false);
}

VKeyboardSettingsV2::~VKeyboardSettingsV2()
{
    fEntries.RemoveAll(/*keep=*/false);
}

// The older object has no sync value, so fKeyboardSync keeps what it had.
void VKeyboardSettingsV2::LoadFromSettings(const VKeyboardSettings& settings)
{
    fVersion = settings.Version();
    fSwitchingEnabled = settings.SwitchingEnabled();
    const int32_t count = settings.Entries().GetCount();
    // List positions run from 1 to count; a null entry is skipped. The copy takes only the
    // VKeyboardInfo part, and each settings object then deletes its own entries.
    for (int32_t i = 1; i <= count; ++i) {
        if (const VKeyboardInfo_old* entry = settings.Entries().GetAt(i))
            fEntries.AddTail(new VKeyboardInfo(*entry));
    }
}

void VKeyboardSettingsV2::LoadFromHandle(Handle mapping)
{
    VKeyboardMappingHeader header;
    // The version is tested only after a successful read, as a failed one leaves the header unset.
    if (!ReadKeyboardMappingHeader(mapping, &header) || header.version < 1)
        return;
    fVersion = header.version;
    fSwitchingEnabled = header.switchingEnabled;
    fKeyboardSync = header.keyboardSync;
    for (int32_t i = 0; i < header.entryCount; ++i) {
        // The pointer owns the entry until the list takes it, so a failed read frees the
        // half-filled entry on the way out.
        auto entry = std::make_unique<VKeyboardInfo>();
        if (!ReadKeyboardMappingEntry(mapping, i, *entry))
            break;
        fEntries.AddTail(entry.release());
    }
}

// --- text forms ---

bool KeyboardMappingModeText(int16_t mode, VString& out)
{
    switch (mode) {
    case kKeyboardMappingNone:
        out.FromAnsiCString("None");
        return true;
    case kKeyboardMappingByName:
        out.FromAnsiCString("By Name");
        return true;
    case kKeyboardMappingById:
        out.FromAnsiCString("By ID");
        return true;
    default:
        return false;
    }
}

namespace {

// True when the text equals the ASCII word without regard to ASCII case.
bool EqualsWordIgnoringCase(const VString& text, const char* word)
{
    int32_t length = text.GetLength();
    int32_t i = 0;
    for (; word[i] != 0; ++i) {
        // The text ended before the word did, as "By" does against "By Name".
        if (i >= length)
            return false;
        UniChar a = text.GetUniChar(i + 1);
        UniChar b = UniChar(static_cast<unsigned char>(word[i]));
        if (a >= 'a' && a <= 'z')
            a = UniChar(a - 32);
        if (b >= 'a' && b <= 'z')
            b = UniChar(b - 32);
        if (a != b)
            return false;
    }
    // The word is used up here; the text must be too, so "By Names" (8 characters against 7) does
    // not match.
    return i == length;
}

} // namespace

int16_t KeyboardMappingModeOfText(const VString& text)
{
    if (EqualsWordIgnoringCase(text, "By Name"))
        return kKeyboardMappingByName;
    if (EqualsWordIgnoringCase(text, "By ID"))
        return kKeyboardMappingById;
    // "None", an empty text and an unknown word all give the same mode.
    return kKeyboardMappingNone;
}

int32_t KeyboardMappingNumberOfText(const VString& text)
{
    // Like the C library's atol on the first 15 characters: leading white
    // space, an optional sign, then digits; the 15 characters bound the
    // value well inside 64 bits, and the result is cut to 32 bits.
    constexpr int32_t kMaxChars = 15;
    int32_t length = text.GetLength();
    if (length > kMaxChars)
        length = kMaxChars;
    int32_t position = 1;
    while (position <= length) {
        UniChar c = text.GetUniChar(position);
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            break;
        ++position;
    }
    bool negative = false;
    // Only one sign is taken: in "--5" the second one stops the digit loop and the result is 0.
    if (position <= length && (text.GetUniChar(position) == '-' || text.GetUniChar(position) == '+')) {
        negative = text.GetUniChar(position) == '-';
        ++position;
    }
    int64_t value = 0;
    for (; position <= length; ++position) {
        UniChar c = text.GetUniChar(position);
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    // For " -42x" the loop stops at the x with 42 and gives -42. The cut keeps the low 32 bits, so
    // "4294967297" gives 1.
    return int32_t(uint32_t(uint64_t(negative ? -value : value)));
}

void KeyboardMappingComment(VString& out)
{
    // The text is emptied first because the loop only appends.
    out.FromAnsiCString("");
    const VDialectEntry* table = nullptr;
    const int32_t count = GetDialectTable(&table);
    for (int32_t i = 0; i < count; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%s = %d\r\n", table[i].name, int(table[i].languageId));
        out.AppendCString(line, kSourceAnsi);
    }
}
