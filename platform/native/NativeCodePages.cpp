#include "platform/native/NativeCodePages.h"

#include <unicode/ucnv.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

// A code page's loaded mapping: the unit of each code and the code of each
// unit, directly indexed (codes of two bytes are lead * 256 + trail).
struct NativeCodePageTable {
    // Lies outside 16 bits, so every code and unit from 0 to 0xFFFF, zero included, can be told
    // from a missing entry.
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    std::vector<uint32_t> units = std::vector<uint32_t>(0x10000, kNone);   // by code
    std::vector<uint32_t> codes = std::vector<uint32_t>(0x10000, kNone);   // by unit
    // Set by the first mapping whose code is above 0xFF, in either direction. While it is false,
    // DecodeOne never tries a byte pair.
    bool doubleByte = false;
};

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

constexpr uint16_t kSubstitute = 0xFFFD;
constexpr int32_t kFirstMacCodePage = 10000;

std::map<int32_t, std::unique_ptr<NativeCodePageTable>>& LoadedTables()
{
    static std::map<int32_t, std::unique_ptr<NativeCodePageTable>> tables;
    return tables;
}

const NativeCodePageTable* TableOf(int32_t codePage)
{
    // The tables sit behind unique_ptr, so the pointer answered here stays good while other code
    // pages are loaded. It ends when this code page is loaded again or dropped.
    auto found = LoadedTables().find(codePage);
    return found != LoadedTables().end() ? found->second.get() : nullptr;
}

// The Windows code pages are ASCII below 0x80.
bool KeepsAscii(int32_t codePage)
{
    // For example 932 passes and 10001 does not; zero and negative numbers do not either.
    return codePage > 0 && codePage < kFirstMacCodePage;
}

// The unit of the character at bytes[0] and the bytes it takes (0 when the
// bytes start no character of the table).
int32_t DecodeOne(const NativeCodePageTable& table, const uint8_t* bytes, int32_t count, uint16_t* unit)
{
    // A byte with a mapping of its own is taken alone and is not tried as a lead byte. With no
    // entry for 0x81, the bytes 0x81 0x40 go on to the pair lookup at index 0x8140.
    const uint32_t single = table.units[bytes[0]];
    if (single != NativeCodePageTable::kNone) {
        *unit = static_cast<uint16_t>(single);
        return 1;
    }
    // A lead byte at the very end of the input has no partner, so it falls through to 0.
    if (table.doubleByte && count >= 2) {
        const uint32_t pair = table.units[(uint32_t(bytes[0]) << 8) | bytes[1]];
        if (pair != NativeCodePageTable::kNone) {
            *unit = static_cast<uint16_t>(pair);
            return 2;
        }
    }
    return 0;
}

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
    return NativeCodePageConverterName(codePage) == nullptr && TableOf(codePage) == nullptr
        && NativeCodePageConverterOrStandIn(codePage) != nullptr;
}

bool NativeCodePageLoadTable(int32_t codePage, const char* path)
{
    if (codePage <= 0 || path == nullptr)
        return false;
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    auto table = std::make_unique<NativeCodePageTable>();
    bool ok = true;
    int32_t mappings = 0;
    char line[128];
    while (ok && std::fgets(line, sizeof line, file) != nullptr) {
        if (line[0] == '#' || line[0] == '\n')
            continue;
        char kind = 0;
        unsigned first = 0;
        unsigned second = 0;
        char rest = 0;
        // The trailing %c catches surplus text: "d 41 41" gives three fields, while "d 41 41 x"
        // gives four and fails the whole file. White space before it, the newline included, is
        // skipped.
        const int fields = std::sscanf(line, " %c %x %x %c", &kind, &first, &second, &rest);
        if (fields != 3 || first > 0xFFFF || second > 0xFFFF || (kind != 'd' && kind != 'e')) {
            ok = false;
            break;
        }
        // The two kinds list their numbers in opposite order: a decoding line starts with the
        // code, an encoding line with the unit.
        const uint32_t code = kind == 'd' ? first : second;
        const uint32_t unit = kind == 'd' ? second : first;
        if (code > 0xFF)
            table->doubleByte = true;
        // Each direction is filled only by its own kind of line, so a mapping can be one-way. A
        // later line for the same key replaces the earlier one.
        if (kind == 'd')
            table->units[code] = unit;
        else
            table->codes[unit] = code;
        ++mappings;
    }
    // fgets answers null both at the end of the file and on a read error; ferror tells them apart,
    // so a file read halfway is not accepted.
    ok = ok && std::ferror(file) == 0 && mappings > 0;
    std::fclose(file);
    if (!ok)
        return false;
    // The finished table is stored only here, so a failed load keeps the one in place before.
    // Storing frees an earlier table of this code page, so converters opened on that one must be
    // opened again before use.
    LoadedTables()[codePage] = std::move(table);
    return true;
}

bool NativeCodePageHasTable(int32_t codePage)
{
    return TableOf(codePage) != nullptr;
}

void NativeCodePageDropTable(int32_t codePage)
{
    // Frees the table, so a converter opened on it must be opened again or destroyed, not used
    // further.
    LoadedTables().erase(codePage);
}

int32_t NativeCodePageToUtf16(int32_t codePage, const uint8_t* bytes, int32_t count,
    uint16_t* out, int32_t capacity)
{
    if (bytes == nullptr || out == nullptr || count <= 0 || capacity <= 0)
        return 0;
    if (const NativeCodePageTable* table = TableOf(codePage)) {
        int32_t produced = 0;
        for (int32_t i = 0; i < count && produced < capacity;) {
            uint16_t unit = kSubstitute;
            const int32_t used = DecodeOne(*table, bytes + i, count - i, &unit);
            out[produced++] = unit;
            // An unmapped byte yields one substitute and is skipped alone, so decoding resumes at
            // the very next byte, even if the skipped one looked like a lead byte.
            i += used > 0 ? used : 1;
        }
        return produced;
    }
    const char* name = NativeCodePageConverterOrStandIn(codePage);
    if (name == nullptr)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    if (U_FAILURE(status))
        return 0;
    // The source offset of each unit finds the units of ASCII bytes.
    std::vector<int32_t> offsets(static_cast<size_t>(capacity), -1);
    UChar* target = reinterpret_cast<UChar*>(out);
    const char* source = reinterpret_cast<const char*>(bytes);
    // ICU moves target past the last unit it wrote, which is how the count is found below. The
    // status is not tested afterwards because a full buffer counts as a failure there.
    ucnv_toUnicode(converter, &target, target + capacity, &source, source + count, offsets.data(),
        /*flush=*/true, &status);
    ucnv_close(converter);
    // A full buffer (U_BUFFER_OVERFLOW_ERROR) still leaves what fitted.
    const int32_t produced = static_cast<int32_t>(target - reinterpret_cast<UChar*>(out));
    if (KeepsAscii(codePage)) {
        for (int32_t i = 0; i < produced; ++i) {
            const int32_t from = offsets[static_cast<size_t>(i)];
            // An offset names the first byte of a character, so a trail byte below 0x80 is not
            // mistaken for ASCII: 0x83 0x5C has its offset at 0x83 and stays as ICU decoded it. An
            // offset of -1 has no known source byte.
            if (from >= 0 && from < count && bytes[from] < 0x80)
                out[i] = bytes[from];
        }
    }
    return produced;
}

// --- character-by-character converter ---

NativeCodePageConverter::~NativeCodePageConverter()
{
    Close();
}

void NativeCodePageConverter::Close()
{
    // Only the ICU converter is owned and closed. The table belongs to the shared map and is
    // merely forgotten.
    if (fConverter != nullptr)
        ucnv_close(fConverter);
    fConverter = nullptr;
    fTable = nullptr;
    fAsciiKept = false;
}

bool NativeCodePageConverter::Open(int32_t codePage)
{
    // Opening again releases the previous converter first, and a failed Open leaves the object
    // closed.
    Close();
    fAsciiKept = KeepsAscii(codePage);
    fTable = TableOf(codePage);
    if (fTable != nullptr)
        return true;
    const char* name = NativeCodePageConverterOrStandIn(codePage);
    if (name == nullptr) {
        Close();
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    if (U_FAILURE(status)) {
        Close();
        return false;
    }
    // Stop at anything without an exact mapping instead of substituting.
    ucnv_setFallback(converter, false);
    // With the stop callbacks an unmappable character ends the call with an error status, which
    // FromUnicode and ToUnicode answer as false or 0.
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        ucnv_close(converter);
        Close();
        return false;
    }
    fConverter = converter;
    return true;
}

int32_t NativeCodePageConverter::MaxCharSize() const
{
    if (fTable != nullptr)
        return fTable->doubleByte ? 2 : 1;
    return fConverter != nullptr ? ucnv_getMaxCharSize(fConverter) : 0;
}

bool NativeCodePageConverter::FromUnicode(uint16_t unit, uint8_t* bytes, int32_t* length)
{
    // Tested before the table and the converter, so for a Windows code page neither can remap
    // these units.
    if (fAsciiKept && unit < 0x80) {
        bytes[0] = static_cast<uint8_t>(unit);
        *length = 1;
        return true;
    }
    if (fTable != nullptr) {
        const uint32_t code = fTable->codes[unit];
        if (code == NativeCodePageTable::kNone)
            return false;
        // A code above 0xFF is stored lead byte first: 0x8140 becomes 0x81, 0x40.
        if (code > 0xFF) {
            bytes[0] = static_cast<uint8_t>(code >> 8);
            bytes[1] = static_cast<uint8_t>(code);
            *length = 2;
        } else {
            bytes[0] = static_cast<uint8_t>(code);
            *length = 1;
        }
        return true;
    }
    if (fConverter == nullptr)
        return false;
    // Clears whatever an earlier call left behind, such as a stop in mid-character, so each unit
    // is converted on its own.
    ucnv_resetFromUnicode(fConverter);
    const UChar source = unit;
    const UChar* in = &source;
    char* out = reinterpret_cast<char*>(bytes);
    UErrorCode status = U_ZERO_ERROR;
    // Flushing marks the unit as the whole input, so half of a surrogate pair is an error and
    // answers false.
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
    if (length <= 0 || capacity <= 0)
        return 0;
    if (fAsciiKept && length == 1 && bytes[0] < 0x80) {
        out[0] = bytes[0];
        return 1;
    }
    if (fTable != nullptr) {
        int32_t produced = 0;
        for (int32_t i = 0; i < length;) {
            uint16_t unit = 0;
            const int32_t used = DecodeOne(*fTable, bytes + i, length - i, &unit);
            // The sequence converts whole or not at all: one unmapped byte or a full buffer
            // answers 0, though out may already hold some units.
            if (used == 0 || produced == capacity)
                return 0;
            out[produced++] = unit;
            i += used;
        }
        return produced;
    }
    if (fConverter == nullptr)
        return 0;
    ucnv_resetToUnicode(fConverter);
    const char* in = reinterpret_cast<const char*>(bytes);
    UChar* target = reinterpret_cast<UChar*>(out);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(fConverter, &target, target + capacity, &in, in + length, nullptr,
        /*flush=*/true, &status);
    // Here a full buffer is a failure too, unlike in NativeCodePageToUtf16, which keeps what
    // fitted.
    if (U_FAILURE(status))
        return 0;
    return static_cast<int32_t>(target - reinterpret_cast<UChar*>(out));
}
