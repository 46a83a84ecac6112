/*
 * Turns the two editors' settings into fixed-size byte records and back, and stores each record as
 * a resource. Reading starts from a settings object with its defaults and lays the decoded record
 * over it, so a missing or short record leaves the defaults. Writing encodes the whole object and
 * replaces the record. Range checks sit in the decoders and in the text parsers, not in the
 * encoders. The preferences file is open only during a single read or write.
 */
#include "app/shell/EditorSettings.h"

#include "framework/files/ResourceHelpers.h"
#include "platform/toolbox/TbMemory.h"

#include <cctype>
#include <cstring>

namespace {

constexpr uint32_t kMethodEditorType = FourCC("MEpf");
constexpr uint32_t kFormEditorType = FourCC("FEpf");
// Both records use this id; their resource types keep them apart.
constexpr int16_t kEditorSettingsId = 0;
// Each kind takes a style word and a colour word, so 14 kinds fill bytes 0 to 55. The indentation
// is at 56 and the switches at 58 to 61, which ends the 62 bytes.
constexpr int32_t kIndentationOffset = 4 * kSyntaxKindCount;
constexpr int32_t kSwitchesOffset = kIndentationOffset + 2;
// The display switches start at byte 7, so the marker is byte 14.
constexpr int32_t kMarkerOffset = 7 + kFormEditorDisplaySwitches;

// Copies the bytes instead of casting the pointer, so the offset need not be aligned.
uint16_t Word(const uint8_t* at)
{
    uint16_t value = 0;
    std::memcpy(&value, at, 2);
    return value;
}

void PutWord(uint8_t* at, uint16_t value)
{
    std::memcpy(at, &value, 2);
}

// A whole number of at most nine digits; false otherwise.
bool WholeNumber(const std::string& text, int32_t* value)
{
    // Nine digits reach at most 999999999, which fits in 32 bits; the limit makes an overflow
    // check in the loop unnecessary.
    if (text.empty() || text.size() > 9)
        return false;
    int32_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    *value = number;
    return true;
}

std::string Trimmed(const std::string& text)
{
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

} // namespace

// An empty answer can mean that the file did not open, or that the record is missing or has no
// bytes; callers cannot tell these apart. Structure records skip opening and closing the
// preferences file.
std::vector<uint8_t> ReadSettingsRecord(uint32_t type, int16_t id, bool structure)
{
    std::vector<uint8_t> bytes;
    if (!structure && !OpenPrefsResFile(kPrefsReadWrite))
        return bytes;
    Handle copy = nullptr;
    if (GetResourceCopy(type, id, &copy, structure) == 0 && copy != nullptr) {
        const int32_t size = TbGetHandleSize(copy);
        if (size > 0 && *copy != nullptr)
            bytes.assign(reinterpret_cast<uint8_t*>(*copy), reinterpret_cast<uint8_t*>(*copy) + size);
        // The handle is this function's own copy, so it is released once its bytes are in the
        // vector, even when it was empty.
        TbDisposeHandle(copy);
    }
    if (!structure)
        ClosePrefsResFile();
    return bytes;
}

bool WriteSettingsRecord(uint32_t type, int16_t id, const std::vector<uint8_t>& bytes, bool structure)
{
    if (!structure && !OpenPrefsResFile(kPrefsReadWrite))
        return false;
    // The result is kept until the file is closed, so a failed write closes it too.
    const int16_t err = WriteResourceData(type, id, bytes.data(), int32_t(bytes.size()), structure);
    if (!structure)
        ClosePrefsResFile();
    return err == 0;
}

bool DecodeMethodEditorRecord(const uint8_t* data, size_t size, MethodEditorSettings* settings)
{
    // Only a short record is refused; bytes beyond the known size are ignored. The check comes
    // before the first assignment, so a refusal changes nothing.
    if (data == nullptr || size < size_t(kMethodEditorRecordSize))
        return false;
    for (int32_t kind = 0; kind < kSyntaxKindCount; ++kind) {
        settings->styles[kind] = uint16_t(Word(data + 4 * kind) & kSyntaxStyleBits);
        const uint16_t colour = Word(data + 4 * kind + 2);
        // The word is unsigned, so 300 and 0xFFFF both become 255.
        settings->colours[kind] = colour <= kColourIndexMax ? colour : uint16_t(kColourIndexMax);
    }
    // Read as signed, so a negative word fails the lower bound and the held value stays.
    const int16_t indentation = int16_t(Word(data + kIndentationOffset));
    if (indentation >= 1 && indentation <= kIndentationMax)
        settings->indentation = indentation;
    settings->showLineNumbers = data[kSwitchesOffset] != 0;
    settings->expandCollapse = data[kSwitchesOffset + 1] != 0;
    settings->allowDrag = data[kSwitchesOffset + 2] != 0;
    settings->noTypeAhead = data[kSwitchesOffset + 3] != 0;
    return true;
}

std::vector<uint8_t> EncodeMethodEditorRecord(const MethodEditorSettings& settings)
{
    std::vector<uint8_t> bytes(size_t(kMethodEditorRecordSize), 0);
    for (int32_t kind = 0; kind < kSyntaxKindCount; ++kind) {
        // Drops the same bits as the decoder, so a style reads back as it was stored.
        PutWord(bytes.data() + 4 * kind, uint16_t(settings.styles[kind] & kSyntaxStyleBits));
        PutWord(bytes.data() + 4 * kind + 2, settings.colours[kind]);
    }
    PutWord(bytes.data() + kIndentationOffset, uint16_t(settings.indentation));
    bytes[kSwitchesOffset] = settings.showLineNumbers ? 1 : 0;
    bytes[kSwitchesOffset + 1] = settings.expandCollapse ? 1 : 0;
    bytes[kSwitchesOffset + 2] = settings.allowDrag ? 1 : 0;
    bytes[kSwitchesOffset + 3] = settings.noTypeAhead ? 1 : 0;
    return bytes;
}

MethodEditorSettings ReadMethodEditorSettings()
{
    MethodEditorSettings settings;
    // For an empty vector data() may be null, which the decoder accepts and answers with false.
    const std::vector<uint8_t> bytes = ReadSettingsRecord(kMethodEditorType, kEditorSettingsId, /*structure=*/false);
    (void)DecodeMethodEditorRecord(bytes.data(), bytes.size(), &settings);   // missing or short: the defaults
    return settings;
}

bool WriteMethodEditorSettings(const MethodEditorSettings& settings)
{
    return WriteSettingsRecord(kMethodEditorType, kEditorSettingsId, EncodeMethodEditorRecord(settings), /*structure=*/false);
}

std::string SyntaxStylesText(const MethodEditorSettings& settings)
{
    std::string text;
    // A bold kind with colour index 0 comes out as "1/1", the form ParseSyntaxStylesText reads
    // back.
    for (int32_t kind = 0; kind < kSyntaxKindCount; ++kind)
        text += (kind == 0 ? "" : ",") + std::to_string(settings.styles[kind]) + "/"
            + std::to_string(settings.colours[kind] + 1);
    return text;
}

bool ParseSyntaxStylesText(const std::string& text, MethodEditorSettings* settings, std::string* error)
{
    // Works on a copy that is assigned only after the last check, so an error in a late pair
    // leaves the caller's settings whole.
    MethodEditorSettings parsed = *settings;
    size_t start = 0;
    int32_t kind = 0;
    // The equal case matters: after a trailing comma, start equals the size and an empty pair is
    // still examined and refused. An empty text fails the same way as kind 1.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string pair = Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // Tested before the pair is stored, since a fifteenth would be written past the arrays.
        if (kind == kSyntaxKindCount) {
            *error = "the styles need 14 pairs of style/colour";
            return false;
        }
        const size_t slash = pair.find('/');
        int32_t style = 0, colour = 0;
        // The pair is split at its first slash, so "1/2/3" leaves "2/3" as the colour, which is no
        // whole number.
        if (slash == std::string::npos || !WholeNumber(Trimmed(pair.substr(0, slash)), &style)
            || !WholeNumber(Trimmed(pair.substr(slash + 1)), &colour) || style > kSyntaxStyleBits || colour < 1
            || colour > kColourIndexMax + 1) {
            *error = "the style of kind " + std::to_string(kind + 1) + " is not a style from 0 to 31 and a colour from 1 to 256: \"" + pair + "\"";
            return false;
        }
        parsed.styles[kind] = uint16_t(style);
        // Back to the stored index: a typed 256 becomes 255.
        parsed.colours[kind] = uint16_t(colour - 1);
        ++kind;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (kind != kSyntaxKindCount) {
        *error = "the styles need 14 pairs of style/colour";
        return false;
    }
    *settings = parsed;
    return true;
}

bool IndentationOfText(const std::string& text, int16_t* indentation)
{
    int32_t number = 0;
    bool digit = false;
    // Digits join across skipped characters: "1 2" gives 12, and "-5" gives 5 because the sign is
    // skipped.
    for (char c : text) {
        if (c < '0' || c > '9')
            continue;
        digit = true;
        number = number * 10 + (c - '0');
        // Leaving at the first value above 99 also keeps a long row of digits from overflowing.
        if (number > kIndentationMax)
            return false;
    }
    if (!digit || number < 1)
        return false;
    *indentation = int16_t(number);
    return true;
}

bool DecodeFormEditorRecord(const uint8_t* data, size_t size, FormEditorSettings* settings)
{
    if (data == nullptr || size < size_t(kFormEditorRecordSize))
        return false;
    settings->autoMagnet = data[0] != 0;
    const int16_t colour = int16_t(Word(data + 2));
    // An index out of range is ignored here, not limited to 255 as in the method editor's record.
    if (colour >= 0 && colour <= kColourIndexMax)
        settings->colour = colour;
    const int16_t step = int16_t(Word(data + 4));
    if (step >= 1 && step <= kMoveStepMax)
        settings->moveStep = step;
    settings->autoScroll = data[6] != 0;
    for (int32_t i = 0; i < kFormEditorDisplaySwitches; ++i)
        settings->display[i] = data[7 + i] != 0;
    settings->defaultMarker = data[kMarkerOffset] != 0;
    return true;
}

std::vector<uint8_t> EncodeFormEditorRecord(const FormEditorSettings& settings)
{
    // The zero fill supplies bytes 1 and 15, which are not assigned below.
    std::vector<uint8_t> bytes(size_t(kFormEditorRecordSize), 0);
    bytes[0] = settings.autoMagnet ? 1 : 0;
    PutWord(bytes.data() + 2, uint16_t(settings.colour));
    // Written without a range check: a step of 0 would be stored, then refused by the decoder, and
    // the next read would give the default of 1.
    PutWord(bytes.data() + 4, uint16_t(settings.moveStep));
    bytes[6] = settings.autoScroll ? 1 : 0;
    for (int32_t i = 0; i < kFormEditorDisplaySwitches; ++i)
        bytes[size_t(7 + i)] = settings.display[i] ? 1 : 0;
    bytes[kMarkerOffset] = settings.defaultMarker ? 1 : 0;
    return bytes;
}

FormEditorSettings ReadFormEditorSettings()
{
    FormEditorSettings settings;
    const std::vector<uint8_t> bytes = ReadSettingsRecord(kFormEditorType, kEditorSettingsId, /*structure=*/false);
    (void)DecodeFormEditorRecord(bytes.data(), bytes.size(), &settings);   // missing or short: the defaults
    return settings;
}

bool WriteFormEditorSettings(const FormEditorSettings& settings)
{
    return WriteSettingsRecord(kFormEditorType, kEditorSettingsId, EncodeFormEditorRecord(settings), /*structure=*/false);
}
