// The installed families as font records: the face name, an outline
// precision for scalable families (so that they count as scalable), the
// pitch, the symbol character set for symbol families, and the full name
// and style after the logical font, as the system's enumeration gives them.
#include "framework/graphics/NativeFontService.h"

#include "framework/core/VSystem.h"
#include "platform/native/NativeFont.h"
#include "platform/toolbox/TbFontNames.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int32_t kRecordCharSetOffset = 23;
constexpr int32_t kRecordPitchOffset = 27;
constexpr int32_t kRecordFullNameOffset = 60;
constexpr int32_t kRecordFullNameSize = 64;
constexpr int32_t kRecordStyleOffset = 124;
constexpr uint8_t kOutputStrokePrecision = 3;
constexpr uint8_t kOutputRasterPrecision = 1;
constexpr uint8_t kFixedPitch = 1;
constexpr uint8_t kVariablePitch = 2;
constexpr uint8_t kSymbolCharSet = 2;

struct Visit {
    VFontFamilyVisitor visit;
    void* context;
};

void VisitFamily(const NativeFontFamilyInfo& family, void* context)
{
    auto* visit = static_cast<Visit*>(context);
    VFontRecord record;
    std::memset(record.bytes, 0, sizeof record.bytes);
    record.SetFaceName(family.faceName);
    record.bytes[kFontRecordOutPrecisionOffset] =
        family.scalable != 0 ? kOutputStrokePrecision : kOutputRasterPrecision;
    record.bytes[kRecordPitchOffset] = family.fixedPitch != 0 ? kFixedPitch : kVariablePitch;
    record.bytes[kRecordCharSetOffset] = family.symbol != 0 ? kSymbolCharSet : 0;
    std::strncpy(reinterpret_cast<char*>(record.bytes + kRecordFullNameOffset), family.faceName,
        kRecordFullNameSize - 1);
    std::strcpy(reinterpret_cast<char*>(record.bytes + kRecordStyleOffset), "Regular");
    visit->visit(record, visit->context);
}

// The printer's families are the screen's.
class NativeFontService final : public VFontService {
public:
    bool EnumerateFamilies(bool, VFontFamilyVisitor visit, void* visitorContext) override
    {
        if (visit == nullptr)
            return false;
        Visit state = {visit, visitorContext};
        NativeFontEnumerateFamilies(VisitFamily, &state);
        return true;
    }
};
NativeFontService sNativeFontService;

// The toolbox's font numbers: every installed family whose name the Mac
// character set holds as it stands (plain ASCII), numbered in name order
// from 1024, clear of the numbers stored structures use for their own
// fonts (those are mapped by name when a form loads).
constexpr int16_t kFirstFamilyNumber = 1024;

struct Numbering {
    int16_t next = kFirstFamilyNumber;
};

void NumberFamily(const NativeFontFamilyInfo& family, void* context)
{
    auto* numbering = static_cast<Numbering*>(context);
    const size_t length = std::strlen(family.faceName);
    if (length == 0 || length > 255 || numbering->next == INT16_MAX)
        return;
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(family.faceName[i]) >= 0x80)
            return;
    unsigned char name[256];
    name[0] = uint8_t(length);
    std::memcpy(name + 1, family.faceName, length);
    TbSetFontFamily(numbering->next++, name);
}

} // namespace

void NumberInstalledFontFamilies()
{
    TbResetFontFamilies();
    Numbering numbering;
    NativeFontEnumerateFamilies(NumberFamily, &numbering);
}

void InstallNativeFontService()
{
    NumberInstalledFontFamilies();
    SetFontService(sNativeFontService);
}
