// The international services that work on string values: text comparison
// of strings in any character set, code-page text into a string, and the
// language and dialect names handed out as strings. Kept apart from the
// manager's conversions, which the string classes themselves call.
#include "framework/core/IntlTables.h"
#include "framework/core/VIntlManagerRoot.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VString.h"
#include "platform/native/NativeCodePages.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>
#include <vector>

namespace {

// The string's text as zero-terminated UTF-16 (byte strings converted
// through the default manager).
std::vector<uint16_t> UnitsOf(const VString& string)
{
    const int32_t length = string.GetLength();
    // The spare unit means a string of zero or negative length still yields one zero, so data() is
    // a valid empty text for CompareStrings.
    std::vector<uint16_t> units(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
    if (length <= 0)
        return units;
    const int32_t count = string.ToUniChars(units.data(), 0, length + 1, nullptr);
    // The vector is cut to what the conversion answered before the terminator goes on: if 3 units
    // come back for a length of 5, the result is 4 units long. A negative answer gives the empty
    // text.
    units.resize(static_cast<size_t>(count > 0 ? count : 0));
    units.push_back(0);
    return units;
}

void SetText(VString& out, const char* text)
{
    // Clearing comes first so that a null or empty text leaves out empty; the callers tell success
    // from failure by its length alone.
    out.ClearChars(false);
    if (text != nullptr && *text != 0)
        out.AppendCString(text, kSourceAnsi);
}

// Walks 'XDLN' 128: a 16-bit count, then {s32 key, Pascal name} records.
// Answers false from visit to stop early.
template <typename Visit>
void ForEachNamedDialect(Visit visit)
{
    Handle h = TbGetResource(kIntlDialectNames, kIntlDialectListId);
    if (h == nullptr)
        return;
    {
        // The inner block ends the lock before TbReleaseResource gives the handle back.
        HandleLockGuard lock(h);
        const auto* bytes = reinterpret_cast<const uint8_t*>(lock.Data());
        const int32_t size = TbGetHandleSize(h);
        if (bytes != nullptr && size >= 2) {
            int16_t count;
            // Copied rather than read through a pointer, since names of varying length put later
            // keys at unaligned addresses.
            std::memcpy(&count, bytes, sizeof count);
            int32_t offset = 2;
            // Five bytes, the key and the length byte of the name, must be present before either
            // is read. A negative count runs no iteration.
            for (int32_t i = 0; i < count && offset + 5 <= size; ++i) {
                int32_t key;
                std::memcpy(&key, bytes + offset, sizeof key);
                const unsigned char* name = bytes + offset + 4;
                if (offset + 5 + name[0] > size)
                    break;
                if (!visit(key, name))
                    break;
                // A first record at offset 2 with a three-letter name takes 8 bytes, so the next
                // one starts at 10.
                offset += 5 + name[0];
            }
        }
    }
    TbReleaseResource(h);
}

} // namespace

int32_t VIntlMgr::CompareText(const VString* a, const VString* b, bool exact)
{
    const bool aNull = a == nullptr || a->IsNull();
    const bool bNull = b == nullptr || b->IsNull();
    // A null string sorts before any other and two nulls are equal. This must be settled before
    // UnitsOf dereferences the pointers.
    if (aNull || bNull)
        return (aNull && bNull) ? 0 : (aNull ? -1 : 1);
    const std::vector<uint16_t> aUnits = UnitsOf(*a);
    const std::vector<uint16_t> bUnits = UnitsOf(*b);
    return CompareStrings(aUnits.data(), bUnits.data(), exact);
}

int32_t MultiByteToUniString(const uint8_t* bytes, int32_t count, int32_t codePage, VString& string)
{
    if (bytes != nullptr && count > 0) {
        std::vector<uint16_t> units(static_cast<size_t>(count));
        const int32_t produced = NativeCodePageToUtf16(codePage, bytes, count, units.data(), count);
        // The string is written only when the conversion produced units; otherwise the answer is
        // the length of the text it already held.
        if (produced > 0)
            string.FromUniChars(units.data(), 0, produced, nullptr);
    }
    return string.GetLength();
}

bool LanguageCodeOfDialect(int32_t dialect, VString& out)
{
    SetText(out, LanguageCodeOfId(dialect));
    return out.GetLength() > 0;
}

bool LanguageNameOfDialect(int32_t dialect, VString& out)
{
    SetText(out, LanguageNameOfId(dialect));
    return out.GetLength() > 0;
}

bool VIntlManagerRoot::LanguageCodeOfDialect(VString& out)
{
    // Without a default manager the dialect is 0, which no language has, so the result is false.
    // The leading :: is needed to reach the free function instead of this member.
    return ::LanguageCodeOfDialect(fDefault != nullptr ? fDefault->Dialect() : 0, out);
}

bool VIntlManagerRoot::LanguageNameOfDialect(VString& out)
{
    return ::LanguageNameOfDialect(fDefault != nullptr ? fDefault->Dialect() : 0, out);
}

void GetNamedDialectList(VNamedDialectVisitor visit, void* context)
{
    if (visit == nullptr)
        return;
    ForEachNamedDialect([&](int32_t key, const unsigned char* name) {
        // The name points into the locked resource, so a visitor must copy it to keep it beyond
        // the call.
        visit(key, name, context);
        return true;
    });
}

bool GetNamedDialectName(int32_t key, VString& out)
{
    out.ClearChars(false);
    ForEachNamedDialect([&](int32_t entryKey, const unsigned char* name) {
        // Returning true continues the walk; the first entry with the key ends it, even if its
        // name is empty.
        if (entryKey != key)
            return true;
        out.FromPString(name, kSourceMacRoman);
        return false;
    });
    return out.GetLength() > 0;
}

void SystemLanguageText(VString& out)
{
    out.ClearChars(false);
}

int16_t CharsetOfLanguage(int32_t language)
{
    if (language > 0)
        return CharsetOfPrimaryLanguage(language);
    VIntlMgr* manager = GetIntlMgr(language);
    if (manager == nullptr)
        return 1;
    // The dialect is read before Release, after which the manager must not be touched.
    const int32_t primary = manager->Dialect() & 0xFF;
    manager->Release();
    return primary == 0 ? 1 : CharsetOfPrimaryLanguage(primary);
}
