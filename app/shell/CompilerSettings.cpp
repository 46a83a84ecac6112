/*
 * Translates the compiler settings between three forms: the stored bytes, the numbered options and
 * the one-based choices shown on a page. The block functions work on memory only, while the method
 * names and the error-file switch are also loaded and stored here. Decoding tolerates bad data by
 * falling back to held or built-in values, whereas the functions that take user input refuse it
 * with a reason and leave their output untouched. An edit is meant to run from decoding to the
 * page, then through ApplyCompilerPage into the same options, so that option 3, which the page
 * never sets, survives into the encoded block.
 */
#include "app/shell/CompilerSettings.h"

#include "app/shell/EditorSettings.h"
#include "framework/files/ResourceHelpers.h"
#include "language/runtime/EditorParser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr uint32_t kCompilerNamesType = FourCC("CMN#");
constexpr int16_t kCompilerNamesId = 0;
constexpr uint32_t kCompilerPrefsType = FourCC("KOpt");
constexpr int16_t kErrorFileId = 2;
constexpr uint16_t kCompilerBlockFormat = 1;
constexpr int32_t kOptionsOffset = 4;
constexpr const char* kBuiltInNames[kCompilerMethodCount] = {"Compiler_Variables", "Compiler_Variables_Inter",
    "Compiler_Arrays", "Compiler_Arrays_Inter", "Compiler_Methods"};

// The values the page can give an option; an option not listed is the
// library's own and kept as it is.
struct OptionRange {
    int32_t option;
    int32_t low;
    int32_t high;
};
constexpr OptionRange kOptionRanges[] = {{1, 0, 1}, {2, 0, 1}, {6, 0, 1}, {7, 0, 1}, {8, 0, 1}, {10, 0, 1},
    {11, 0, 1}, {12, 0, kFixedStringMax}, {13, 0, 2}, {15, 0, 1}};

std::string Trimmed(const std::string& text)
{
    size_t first = 0, last = text.size();
    // isspace is undefined for negative values, which a plain char above 127 can be, hence the
    // cast.
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

} // namespace

CompilerOptions DefaultCompilerOptions()
{
    CompilerOptions options;
    // 5 = 0, 3 = 0, 2 = 0, 1 = 0, 6 = 0, 7 = 1, 4 = 2, 13 = 0, 8 = 1,
    // 9 = 1, 14 = 1, 11 = 0, 10 = 0, 12 = 0, 15 = 0.
    options.option[7] = 1;
    options.option[4] = 2;
    options.option[8] = 1;
    options.option[9] = 1;
    options.option[14] = 1;
    return options;
}

bool DecodeCompilerBlock(const uint8_t* data, size_t size, CompilerOptions* options)
{
    if (data == nullptr || size != size_t(kCompilerBlockSize))
        return false;
    uint16_t format = 0;
    std::memcpy(&format, data, 2);
    if (format != kCompilerBlockFormat)
        return false;
    // Work on a copy, so the values held before remain available as fallbacks for the range check
    // below.
    CompilerOptions read = *options;
    for (int32_t n = 1; n <= kCompilerOptionCount; ++n)
        std::memcpy(&read.option[n], data + kOptionsOffset + 4 * (n - 1), 4);
    // A bad value costs only its own option: if the block has 7 for option 13 (0 to 2) and 0 was
    // held, 0 stays and the other options are still taken.
    for (const OptionRange& range : kOptionRanges)
        if (read.option[range.option] < range.low || read.option[range.option] > range.high)
            read.option[range.option] = options->option[range.option];
    *options = read;
    return true;
}

std::vector<uint8_t> EncodeCompilerBlock(const CompilerOptions& options)
{
    std::vector<uint8_t> bytes(size_t(kCompilerBlockSize), 0);
    std::memcpy(bytes.data(), &kCompilerBlockFormat, 2);
    for (int32_t n = 1; n <= kCompilerOptionCount; ++n)
        std::memcpy(bytes.data() + kOptionsOffset + 4 * (n - 1), &options.option[n], 4);
    return bytes;
}

CompilerPage CompilerPageOfOptions(const CompilerOptions& options)
{
    const int32_t* o = options.option;
    CompilerPage page;
    // Both options must be set. A block with only one of them shows as off, and applying that page
    // then clears both.
    page.compileBoth = o[2] != 0 && o[1] != 0;
    // Options 6 and 7 together encode the path: 6 off gives 1 whatever 7 holds, both on give 2,
    // and 6 on with 7 off gives 3. ApplyCompilerPage writes the matching pairs (0,1), (1,1) and
    // (1,0).
    page.compilePath = o[6] <= 0 ? 1 : o[7] <= 0 ? 3 : 2;
    page.localVars = o[13] + 1;
    page.rangeChecking = o[8] != 0;
    page.defaultNumeric = o[11] + 1;
    page.defaultButton = o[10] + 1;
    page.defaultAlpha = o[12] != 0 ? 2 : 1;
    page.fixedString = o[12];
    page.symbolTable = o[15] != 0;
    return page;
}

bool ApplyCompilerPage(const CompilerPage& page, CompilerOptions* options, std::string* error)
{
    struct Choice {
        const char* name;
        int32_t value;
        int32_t count;
    };
    // Every check comes before the first write to the options, which is what leaves them unchanged
    // on failure.
    const Choice choices[] = {{"compilation path", page.compilePath, 3}, {"local variables", page.localVars, 3},
        {"default numeric type", page.defaultNumeric, 2}, {"default button type", page.defaultButton, 2},
        {"default text type", page.defaultAlpha, 2}};
    for (const Choice& choice : choices)
        if (choice.value < 1 || choice.value > choice.count) {
            *error = std::string("the compiler's ") + choice.name + " is not a choice from 1 to "
                + std::to_string(choice.count);
            return false;
        }
    if (page.defaultAlpha == 2 && (page.fixedString < 1 || page.fixedString > kFixedStringMax)) {
        *error = "the compiler's fixed string length is not from 1 to 255";
        return false;
    }
    int32_t* o = options->option;
    o[5] = 0;
    o[2] = page.compileBoth ? 1 : 0;
    o[1] = o[2];
    o[6] = page.compilePath > 1 ? 1 : 0;
    o[7] = page.compilePath < 3 ? 1 : 0;
    o[4] = 2;
    o[13] = page.localVars - 1;
    o[8] = page.rangeChecking ? 1 : 0;
    o[9] = 1;
    o[14] = 1;
    o[11] = page.defaultNumeric - 1;
    o[10] = page.defaultButton - 1;
    // Option 12 carries both the choice and the length: 0 means no fixed strings, so a length
    // typed while choice 1 is selected is dropped and reads back as 0.
    o[12] = page.defaultAlpha == 1 ? 0 : page.fixedString;
    o[15] = page.symbolTable ? 1 : 0;
    return true;
}

void DecodeCompilerMethodNames(const uint8_t* data, size_t size, std::string names[kCompilerMethodCount])
{
    const size_t prefix = std::strlen(kCompilerMethodPrefix);
    for (int32_t i = 0; i < kCompilerMethodCount; ++i) {
        names[i] = kBuiltInNames[i];
        if (data == nullptr || size < size_t(kCompilerNamesSize))
            continue;
        const uint8_t* field = data + 32 * i;
        // The length byte can claim up to 255, so capping it at 31 keeps the read inside this
        // name's 32-byte slot.
        const size_t length = std::min<size_t>(field[0], size_t(kCompilerNameMax));
        const std::string name(reinterpret_cast<const char*>(field + 1), length);
        // Each slot is judged alone, and one rejected name leaves the other four in force. The
        // bare prefix with nothing after it is rejected too.
        if (name.size() > prefix && name.compare(0, prefix, kCompilerMethodPrefix) == 0)
            names[i] = name;
    }
}

bool BuildCompilerMethodNames(const std::string typed[kCompilerMethodCount], std::vector<uint8_t>* record,
    std::string* error)
{
    std::vector<uint8_t> bytes(size_t(kCompilerNamesSize), 0);
    std::string names[kCompilerMethodCount];
    for (int32_t i = 0; i < kCompilerMethodCount; ++i) {
        const std::string own = Trimmed(typed[i]);
        names[i] = kCompilerMethodPrefix + own;
        // This must precede the copy into the 32-byte Pascal buffer below, which has room for 31
        // characters. The 9-character prefix leaves 22 for the typed part.
        if (names[i].size() > size_t(kCompilerNameMax)) {
            *error = "the compiler method name \"" + own + "\" is longer than "
                + std::to_string(kCompilerNameMax - int32_t(std::strlen(kCompilerMethodPrefix))) + " characters";
            return false;
        }
        unsigned char pascal[kCompilerNameMax + 1] = {};
        pascal[0] = uint8_t(names[i].size());
        std::memcpy(pascal + 1, names[i].data(), names[i].size());
        // The empty name is tested separately because the text being validated already contains
        // the prefix and so is never empty.
        if (own.empty() || !IsValidCompilerMethodName(pascal)) {
            *error = "the compiler method name \"" + own + "\" is not one word";
            return false;
        }
        for (int32_t j = 0; j < i; ++j)
            if (names[j] == names[i]) {
                *error = "two compiler methods are named \"" + own + "\"";
                return false;
            }
        bytes[size_t(32 * i)] = uint8_t(names[i].size());
        std::memcpy(bytes.data() + 32 * i + 1, names[i].data(), names[i].size());
    }
    *record = bytes;
    return true;
}

void ReadCompilerMethodNames(std::string names[kCompilerMethodCount])
{
    const std::vector<uint8_t> bytes = ReadSettingsRecord(kCompilerNamesType, kCompilerNamesId, /*structure=*/true);
    DecodeCompilerMethodNames(bytes.data(), bytes.size(), names);
}

bool WriteCompilerMethodNames(const std::vector<uint8_t>& record)
{
    if (record.size() != size_t(kCompilerNamesSize))
        return false;
    return WriteSettingsRecord(kCompilerNamesType, kCompilerNamesId, record, /*structure=*/true);
}

bool ReadCompilerErrorFileSwitch()
{
    return ReadResourceByte(kCompilerPrefsType, kErrorFileId, 0) != 0;
}

void WriteCompilerErrorFileSwitch(bool on)
{
    WriteResourceByte(kCompilerPrefsType, kErrorFileId, on ? 1 : 0);
}

bool IsValidCompilerMethodName(const unsigned char* name)
{
    return IsValidNameText(name);
}
