#include "platform/native/NativeCodePages.h"

#include <unicode/ucnv.h>

namespace {

struct CodePageName {
    int32_t codePage;
    const char* converter;
};

// Windows code pages and the Mac code pages that ICU carries.
constexpr CodePageName kConverters[] = {
    {874, "windows-874-2000"},
    {932, "ibm-943_P15A-2003"},
    {936, "windows-936-2000"},
    {949, "windows-949-2000"},
    {950, "windows-950-2000"},
    {1250, "windows-1250"},
    {1251, "windows-1251"},
    {1252, "windows-1252"},
    {1253, "windows-1253"},
    {1254, "windows-1254"},
    {1255, "windows-1255"},
    {1256, "windows-1256"},
    {1257, "windows-1257"},
    {1258, "windows-1258"},
    {10000, "macos-0_2-10.2"},
    {10006, "macos-6_2-10.4"},
    {10007, "macos-7_3-10.2"},
    {10029, "macos-29-10.2"},
    {10081, "macos-35-10.2"},
};

// Mac code pages ICU lacks. The Chinese and Korean Mac pages share their
// double-byte parts with EUC and Big5; Mac Arabic and Hebrew place their
// letters as ISO 8859-6 and 8859-8 do; Mac Thai follows TIS-620; the Latin
// Mac variants (Romanian, Icelandic, Croatian) differ from Mac Roman in a
// handful of letters only.
constexpr CodePageName kStandIns[] = {
    {10002, "windows-950-2000"},
    {10003, "ibm-970_P110_P110-2006_U2"},
    {10004, "ibm-1089_P100-1995"},
    {10005, "ibm-5012_P100-1999"},
    {10008, "ibm-1383_P110-1999"},
    {10010, "macos-0_2-10.2"},
    {10021, "windows-874-2000"},
    {10079, "macos-0_2-10.2"},
    {10082, "macos-0_2-10.2"},
};

const char* Find(const CodePageName* table, size_t count, int32_t codePage)
{
    for (size_t i = 0; i < count; ++i) {
        if (table[i].codePage == codePage)
            return table[i].converter;
    }
    return nullptr;
}

} // namespace

const char* NativeCodePageConverterName(int32_t codePage)
{
    return Find(kConverters, sizeof kConverters / sizeof kConverters[0], codePage);
}

const char* NativeCodePageConverterOrStandIn(int32_t codePage)
{
    const char* name = NativeCodePageConverterName(codePage);
    return name != nullptr ? name : Find(kStandIns, sizeof kStandIns / sizeof kStandIns[0], codePage);
}

bool NativeCodePageIsStandIn(int32_t codePage)
{
    return NativeCodePageConverterName(codePage) == nullptr
        && NativeCodePageConverterOrStandIn(codePage) != nullptr;
}

int32_t NativeCodePageToUtf16(int32_t codePage, const uint8_t* bytes, int32_t count,
    uint16_t* out, int32_t capacity)
{
    const char* name = NativeCodePageConverterOrStandIn(codePage);
    if (name == nullptr || bytes == nullptr || out == nullptr || count <= 0 || capacity <= 0)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    if (U_FAILURE(status))
        return 0;
    UChar* target = reinterpret_cast<UChar*>(out);
    const char* source = reinterpret_cast<const char*>(bytes);
    ucnv_toUnicode(converter, &target, target + capacity, &source, source + count, nullptr,
        /*flush=*/true, &status);
    ucnv_close(converter);
    // A full buffer (U_BUFFER_OVERFLOW_ERROR) still leaves what fitted.
    return static_cast<int32_t>(target - reinterpret_cast<UChar*>(out));
}

// --- character-by-character converter ---

NativeCodePageConverter::~NativeCodePageConverter()
{
    if (fConverter != nullptr)
        ucnv_close(fConverter);
}

bool NativeCodePageConverter::Open(int32_t codePage)
{
    if (fConverter != nullptr)
        ucnv_close(fConverter);
    fConverter = nullptr;
    const char* name = NativeCodePageConverterOrStandIn(codePage);
    if (name == nullptr)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    if (U_FAILURE(status))
        return false;
    // Stop at anything without an exact mapping instead of substituting.
    ucnv_setFallback(converter, false);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        ucnv_close(converter);
        return false;
    }
    fConverter = converter;
    return true;
}

int32_t NativeCodePageConverter::MaxCharSize() const
{
    return fConverter != nullptr ? ucnv_getMaxCharSize(fConverter) : 0;
}

bool NativeCodePageConverter::FromUnicode(uint16_t unit, uint8_t* bytes, int32_t* length)
{
    if (fConverter == nullptr)
        return false;
    ucnv_resetFromUnicode(fConverter);
    const UChar source = unit;
    const UChar* in = &source;
    char* out = reinterpret_cast<char*>(bytes);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(fConverter, &out, out + 4, &in, in + 1, nullptr, /*flush=*/true, &status);
    const int32_t count = static_cast<int32_t>(out - reinterpret_cast<char*>(bytes));
    if (U_FAILURE(status) || count == 0)
        return false;
    *length = count;
    return true;
}

int32_t NativeCodePageConverter::ToUnicode(const uint8_t* bytes, int32_t length, uint16_t* out,
    int32_t capacity)
{
    if (fConverter == nullptr || length <= 0 || capacity <= 0)
        return 0;
    ucnv_resetToUnicode(fConverter);
    const char* in = reinterpret_cast<const char*>(bytes);
    UChar* target = reinterpret_cast<UChar*>(out);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(fConverter, &target, target + capacity, &in, in + length, nullptr,
        /*flush=*/true, &status);
    if (U_FAILURE(status))
        return 0;
    return static_cast<int32_t>(target - reinterpret_cast<UChar*>(out));
}
