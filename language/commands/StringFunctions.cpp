// The string functions. Each reads its texts into a copy of its own, builds
// the result there and hands it to the result cell once, so a failed
// allocation leaves an empty text and never a half-built one. Positions
// from the method are 1-based and clamped to the text; no function reads or
// writes past a text's end whatever the numbers say.
#include "language/commands/StringFunctions.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/NumericFunctions.h"

#include "language/runtime/ValueCells.h"

#include "framework/core/Dates.h"
#include "framework/core/DoubleByteScript.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/PStr.h"
#include "framework/core/RealNumbers.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VValue.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbScript.h"
#include "platform/toolbox/TbTransliterate.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int16_t kDefaultFormat = 1;
constexpr int32_t kMaxFormatText = 80;
constexpr int32_t kMaxInsertedText = 31999;

// Mac Roman capitals and their small letters beyond A to Z.
constexpr uint8_t kMacRomanLower[][2] = {
    {0x80, 0x8A}, {0x81, 0x8C}, {0x82, 0x8D}, {0x83, 0x8E}, {0x84, 0x96}, {0x85, 0x9A}, {0x86, 0x9F},
    {0xAE, 0xBE}, {0xAF, 0xBF}, {0xCB, 0x88}, {0xCC, 0x8B}, {0xCD, 0x9B}, {0xCE, 0xCF}, {0xEF, 0x99},
};

// The characters of a text argument (Text, String or FixedString); empty
// for any other type.
std::string ArgText(const CommandFrame* frame, int16_t n)
{
    const ValueCell* cell = ArgValue(frame, n);
    if (cell == nullptr)
        return std::string();
    if (CellType(cell) == kCellText) {
        Handle text = CellHandle(cell, kCellTextHandleOffset);
        if (text == nullptr || *text == nullptr)
            return std::string();
        const int32_t length = std::clamp<int32_t>(CellWord(cell, kCellTextLengthOffset), 0, TbGetHandleSize(text));
        return std::string(*text, size_t(length));
    }
    unsigned char pascal[256] = {};
    if (!ValueToPString(cell, pascal))
        return std::string();
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

bool IsTextArg(const CommandFrame* frame, int16_t n)
{
    const ValueCell* cell = ArgValue(frame, n);
    if (cell == nullptr)
        return false;
    const uint8_t type = CellType(cell);
    return type == kCellText || type == kCellString || type == kCellFixedString;
}

// A FixedString result takes at most its capacity; any other becomes a
// Text of a new block (an empty text when memory is short).
void SetResultText(CommandFrame* frame, const std::string& text)
{
    ValueCell* cell = frame->result;
    if (cell == nullptr)
        return;
    const int32_t length = std::min<int32_t>(int32_t(text.size()), kMaxFunctionText);
    if (CellType(cell) == kCellFixedString) {
        unsigned char pascal[256] = {};
        pascal[0] = uint8_t(std::min<int32_t>(length, 255));
        std::memcpy(pascal + 1, text.data(), pascal[0]);
        SetResultString(frame, pascal);
        return;
    }
    Handle block = NewHandleKeepErr(length);
    if (block != nullptr && length > 0)
        std::memcpy(*block, text.data(), size_t(length));
    ResetCell(cell);
    SetCellType(cell, kCellText);
    SetCellWord(cell, kCellTextLengthOffset, block != nullptr ? int16_t(length) : 0);
    SetCellHandle(cell, kCellTextHandleOffset, block);
}

// A position or count argument: a real through RealToLongB, else as read.
int32_t ArgPosition(const CommandFrame* frame, int16_t n)
{
    const ValueCell* cell = ArgValue(frame, n);
    if (cell != nullptr && CellType(cell) == kCellReal)
        return RealToLongB(CellReal(cell, kCellValueOffset));
    return GetArgLong(frame, n);
}

// A text cut to the functions' limit, never inside a double-byte character.
void CutToLimit(std::string* text)
{
    if (text->size() <= size_t(kMaxFunctionText))
        return;
    size_t end = size_t(kMaxFunctionText);
    if (DoubleByteScriptFlag != 0
        && CharByteClass(reinterpret_cast<const unsigned char*>(text->data()), int16_t(end)) == kTbSecondByte)
        --end;
    text->resize(end);
}

std::string NumberText(const CommandFrame* frame)
{
    const ValueCell* value = ArgValue(frame, 1);
    unsigned char text[256] = {};
    if (value != nullptr && CellType(value) == kCellLongint)
        LongToPStr(CellLong(value, kCellValueOffset), text);
    else if (value != nullptr && CellType(value) == kCellBoolean)
        LongToPStr(value->bytes[kCellValueOffset] != 0 ? 1 : 0, text);   // as Text to number reads it back
    else
        RealToText(CellNumber(value), text, 0);
    if (IsTextArg(frame, 2)) {
        std::string format = ArgText(frame, 2);
        if (format.size() > size_t(kMaxFormatText))
            format.resize(kMaxFormatText);
        unsigned char pattern[256] = {};
        pattern[0] = uint8_t(format.size());
        std::memcpy(pattern + 1, format.data(), format.size());
        ApplyNumberFormat(text, pattern);
    }
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

} // namespace

unsigned char LowerCaseChar(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + ('a' - 'A'));
    for (const auto& pair : kMacRomanLower)
        if (pair[0] == c)
            return pair[1];
    return c;
}

// --- values as text ---

void CmdValueToText(CommandFrame* frame)
{
    const ValueCell* value = ArgValue(frame, 1);
    int16_t format = kDefaultFormat;
    if (frame->argumentCount >= 2 && !IsTextArg(frame, 2))
        format = int16_t(ArgPosition(frame, 2));
    unsigned char text[256] = {};
    const uint8_t type = value != nullptr ? CellType(value) : kCellUndefined;
    if (type == kCellDate) {
        const VDateRecord date{CellWord(value, kCellDateOffset), CellWord(value, kCellDateOffset + 2),
            CellWord(value, kCellDateOffset + 4)};
        FormatDate(date, text, format);
    } else if (type == kCellTime) {
        FormatTime(CellLong(value, kCellValueOffset), text, format);
    } else {
        SetResultText(frame, NumberText(frame));
        return;
    }
    SetResultText(frame, std::string(reinterpret_cast<const char*>(text + 1), text[0]));
}

// --- parts of a text ---

void CmdSubstring(CommandFrame* frame)
{
    const std::string text = ArgText(frame, 1);
    const int32_t length = int32_t(text.size());
    const int32_t start = std::max(1, ArgPosition(frame, 2));
    int32_t count = kRestOfText;
    (void)GetOptionalArgLong(frame, 3, &count);   // absent: the default stays
    if (start > length || (count < 0 && count != kRestOfText)) {
        SetResultText(frame, std::string());
        return;
    }
    if (count == kRestOfText || int64_t(start) + count > int64_t(length) + 1)
        count = length - start + 1;
    SetResultText(frame, text.substr(size_t(start - 1), size_t(count)));
}

void CmdChangeCase(CommandFrame* frame)
{
    std::string text = ArgText(frame, 1);
    const bool upper = frame->commandNumber == kCommandUppercase;
    if (DoubleByteScriptFlag != 0) {
        // The system script's own conversion keeps double-byte characters
        // whole: their second bytes are never taken for letters.
        std::string converted;
        if (TbTransliterateText(reinterpret_cast<const unsigned char*>(text.data()), int32_t(text.size()),
                upper ? kTbTransUpper : kTbTransLower, kTbMaskAscii, kTbSystemScript, &converted)
            != 0)
            converted.clear();
        SetResultText(frame, converted);
        return;
    }
    if (upper && CollationMode() == kCollationGerman) {
        // The sharp s has no capital of its own: it becomes "SS".
        std::string doubled;
        for (char c : text)
            doubled += static_cast<unsigned char>(c) == kMacSharpS ? std::string("ss") : std::string(1, c);
        text.swap(doubled);
    }
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(upper ? CaseConvertChar(byte) : LowerCaseChar(byte));
    }
    SetResultText(frame, text);
}

void CmdFindInText(CommandFrame* frame)
{
    const std::string pattern = ArgText(frame, 1);
    const std::string text = ArgText(frame, 2);
    SetResultLong(frame,
        TextEqualsFolded(pattern.data(), text.data(), int32_t(pattern.size()), int32_t(text.size())));
}

void CmdTextLength(CommandFrame* frame)
{
    const std::string text = ArgText(frame, 1);
    if (frame->commandNumber == kCommandTextLength) {
        SetResultLong(frame, int32_t(text.size()));
        return;
    }
    if (DoubleByteScriptFlag != 0) {
        SetResultLong(frame, TbFirstCharacterCode(reinterpret_cast<const unsigned char*>(text.data()),
                                 int32_t(text.size())));
        return;
    }
    SetResultLong(frame, text.empty() ? 0 : static_cast<unsigned char>(text[0]));
}

void CmdCharFromCode(CommandFrame* frame)
{
    const int32_t code = ArgPosition(frame, 1);
    if (DoubleByteScriptFlag == 0) {
        SetResultText(frame, std::string(1, static_cast<char>(code & 0xFF)));
        return;
    }
    // The code's four bytes, high first, without the leading zero bytes
    // (the last byte always stays).
    const auto bits = static_cast<uint32_t>(code);
    std::string character;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<char>((bits >> shift) & 0xFF);
        if (byte != 0 || !character.empty() || shift == 0)
            character.push_back(byte);
    }
    SetResultText(frame, character);
}

// --- changing a text ---

void CmdInsertText(CommandFrame* frame)
{
    std::string text = ArgText(frame, 1);
    const std::string insertion = ArgText(frame, 2);
    const int32_t at = std::clamp<int32_t>(ArgPosition(frame, 3) - 1, 0, int32_t(text.size()));
    if (text.size() + insertion.size() <= size_t(kMaxInsertedText))
        text.insert(size_t(at), insertion);
    SetResultText(frame, text);
}

void CmdDeleteText(CommandFrame* frame)
{
    std::string text = ArgText(frame, 1);
    const int32_t length = int32_t(text.size());
    const int32_t at = std::clamp<int32_t>(ArgPosition(frame, 2) - 1, 0, length);
    const int32_t count = std::clamp<int32_t>(ArgPosition(frame, 3), 0, length - at);
    if (at < length && count > 0)
        text.erase(size_t(at), size_t(count));
    SetResultText(frame, text);
}

// The search is folded byte by byte, so a match spans the old text's
// length exactly; the result never grows past the limit.
void CmdReplaceText(CommandFrame* frame)
{
    const std::string text = ArgText(frame, 1);
    const std::string old = ArgText(frame, 2);
    const std::string replacement = ArgText(frame, 3);
    int32_t count = kAllReplacements;
    if (GetOptionalArgLong(frame, 4, &count) && count < 0)
        count = 0;
    if (old.empty() || old.size() > text.size()) {
        SetResultText(frame, text);
        return;
    }
    const int32_t length = int32_t(text.size());
    const int32_t oldLength = int32_t(old.size());
    std::string result;
    int32_t at = 0;
    while (count > 0 && at < length && int32_t(result.size()) <= kMaxInsertedText) {
        const int32_t found = at + oldLength <= length
            ? TextEqualsFolded(old.data(), text.data() + at, oldLength, length - at)
            : 0;
        if (found == 0)
            break;
        const int32_t match = at + found - 1;
        result.append(text, size_t(at), size_t(match - at));
        at = match;
        const int64_t rest = int64_t(length) - (match + oldLength);
        if (int64_t(result.size()) + int64_t(replacement.size()) + rest > kMaxFunctionText)
            break;
        result += replacement;
        at = match + oldLength;
        --count;
    }
    if (at < length)
        result.append(text, size_t(at), std::string::npos);
    SetResultText(frame, result);
}

void CmdOverwriteText(CommandFrame* frame)
{
    std::string text = ArgText(frame, 1);
    const std::string replacement = ArgText(frame, 2);
    const int32_t at = ArgPosition(frame, 3);
    if (at >= 1 && at <= int32_t(text.size())) {
        const size_t count = std::min(replacement.size(), text.size() - size_t(at - 1));
        text.replace(size_t(at - 1), count, replacement, 0, count);
    }
    SetResultText(frame, text);
}

// --- character sets ---

namespace {

// A target or mask argument: a number as it is; the command's syntax hands
// them over as texts, which are read as the numbers they write.
int32_t CodeArg(const CommandFrame* frame, int16_t n)
{
    if (!IsTextArg(frame, n))
        return GetArgLong(frame, n);
    std::string text = ArgText(frame, n);
    if (text.size() > 255)
        text.resize(255);
    unsigned char pascal[256] = {};
    pascal[0] = uint8_t(text.size());
    std::memcpy(pascal + 1, text.data(), text.size());
    double value = 0;
    (void)TextToReal(pascal, &value, /*dot=*/true);   // unreadable text reads as 0
    return RealToLongB(value);
}

} // namespace

void CmdConvertCharacterSet(CommandFrame* frame)
{
    const std::string text = ArgText(frame, 1);
    const int32_t target = CodeArg(frame, 2);
    const int32_t mask = CodeArg(frame, 3);
    std::string converted;
    if (!text.empty()
        && TbTransliterateText(reinterpret_cast<const unsigned char*>(text.data()), int32_t(text.size()), target,
               mask, kTbSystemScript, &converted)
            != 0)
        converted.clear();
    CutToLimit(&converted);
    SetResultText(frame, converted);
}

void RegisterStringFunctions()
{
    RegisterCommand(kCommandValueToText, CmdValueToText);
    RegisterCommand(kCommandSubstring, CmdSubstring);
    RegisterCommand(kCommandUppercase, CmdChangeCase);
    RegisterCommand(kCommandLowercase, CmdChangeCase);
    RegisterCommand(kCommandFindInText, CmdFindInText);
    RegisterCommand(kCommandTextLength, CmdTextLength);
    RegisterCommand(kCommandCharacterCode, CmdTextLength);
    RegisterCommand(kCommandCharFromCode, CmdCharFromCode);
    RegisterCommand(kCommandInsertText, CmdInsertText);
    RegisterCommand(kCommandDeleteText, CmdDeleteText);
    RegisterCommand(kCommandReplaceText, CmdReplaceText);
    RegisterCommand(kCommandOverwriteText, CmdOverwriteText);
    RegisterCommand(kCommandConvertCharacterSet, CmdConvertCharacterSet);
}
