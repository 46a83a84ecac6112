// Tokenized code blocks: size rules, readers, writers and the checker.
//
// Rules every reader keeps:
// 1. The token area is the block's bytes after the 16-byte header; the end
//    is the used length, but never beyond the bytes the block holds.
// 2. A token is sized from its kind and the length fields it carries; the
//    fields themselves must lie inside the block, else the token reads as
//    the end.
// 3. The in-place reader hands out a token only when all of it lies inside
//    the block. The copying readers copy what lies inside, at most 88
//    bytes, and cut a name or a field path to what the copy holds.
// 4. Positions are signed 16-bit; a copying reader whose advance would pass
//    32767 leaves -1 (a corrupt size), which every reader takes as the end,
//    so no walk can wrap round and loop.
#include "language/runtime/CodeBlock.h"

#include "language/runtime/CodeStructureHooks.h"

#include "framework/core/ExtendedReal.h"
#include "framework/core/HandleHelpers.h"
#include "framework/files/ByteOrderConversion.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kRealSlots = 16;
constexpr int32_t kStoredRealOffset = 4;
constexpr int32_t kRealTokenSize = 14;
constexpr int32_t kOldLayoutFieldPath = 5;

uint8_t sEndToken[2] = {TokEnd, 0};
uint8_t sRealRing[kRealSlots][kTokenBufferSize];
int32_t sNextRealSlot = 0;

int16_t ReadWord(const uint8_t* at)
{
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void WriteWord(uint8_t* at, int16_t value)
{
    std::memcpy(at, &value, sizeof value);
}

// The token area of a block as rule 1 gives it.
struct TokenArea {
    const uint8_t* bytes = nullptr;
    int32_t end = 0;        // the used length, within the held bytes
    int32_t held = 0;       // token bytes the block holds
};

TokenArea AreaOf(Handle code)
{
    TokenArea area;
    if (code == nullptr || *code == nullptr)
        return area;
    int32_t size = TbGetHandleSize(code);
    if (size < kCodeHeaderSize)
        return area;
    const auto* block = reinterpret_cast<const uint8_t*>(*code);
    area.bytes = block + kCodeHeaderSize;
    area.held = size - kCodeHeaderSize;
    int32_t used = ReadWord(block + kCodeUsedLengthOffset);
    area.end = used < 0 ? 0 : (used < area.held ? used : area.held);
    return area;
}

// Bytes from the token's start that its size depends on.
int32_t SizeFieldsEnd(uint8_t kind, bool oldLayout)
{
    switch (kind) {
    case TokConstant:
        return 5;   // the subtype, then a string's length byte
    case TokField:
        return 8;
    case TokProcessVar:
    case TokLocalVar:
    case TokInterprocessVar:
    case TokConstantRef:
        return 3;
    case TokMethodCall:
    case TokPluginCommand:
        return oldLayout ? 1 : 3;
    case TokComment:
    case TokUnknownName:
        return 5;
    default:
        return 1;
    }
}

int32_t EvenStringSize(uint8_t length, int32_t fixed)
{
    return (length / 2) * 2 + fixed;
}

// The token's size in the older layout, 0 for an invalid kind.
int32_t OldLayoutTokenSize(const uint8_t* token)
{
    switch (token[0]) {
    case TokProcessVar:
    case TokLocalVar:
    case TokInterprocessVar:
        return token[2] < 6 ? 8 : 14;
    case TokMethodCall:
    case TokPluginCommand:
        return 18;
    case TokConstantRef:
        return 0;
    default:
        return TokenSize(token);
    }
}

bool IsRealConstant(const uint8_t* token)
{
    return token[0] == TokConstant && token[2] == kConstantReal;
}

// Cuts the names and the path of a copy of copied bytes to what it holds.
void FitCopy(uint8_t* copy, int32_t copied, int32_t pathLimit)
{
    auto fit = [&](int32_t lengthAt) {
        int32_t room = copied - lengthAt - 1;
        if (room < 0)
            room = 0;
        if (copy[lengthAt] > room)
            copy[lengthAt] = uint8_t(room);
    };
    switch (copy[0]) {
    case TokConstant:
        if (copy[2] == kConstantString)
            fit(4);
        break;
    case TokField: {
        int32_t n = ReadWord(copy + 6);
        int32_t room = (copied - 8) / 2;
        if (room > pathLimit)
            room = pathLimit;
        if (n > room)
            WriteWord(copy + 6, int16_t(room < 0 ? 0 : room));
        break;
    }
    case TokProcessVar:
    case TokMethodCall:
    case TokPluginCommand:
    case TokLocalVar:
    case TokInterprocessVar:
    case TokConstantRef:
        fit(2);
        break;
    case TokComment:
    case TokUnknownName:
        fit(4);
        break;
    default:
        break;
    }
}

void SetEndToken(TokenBuffer* buffer)
{
    std::memset(buffer->bytes, 0, sizeof buffer->bytes);
    buffer->bytes[0] = TokEnd;
}

// The copying reader of both layouts; *fullSize receives the token's size
// in the block (0 at the end).
void CopyToken(Handle code, TokenBuffer* buffer, int16_t* position, bool oldLayout, int32_t* fullSize)
{
    *fullSize = 0;
    TokenArea area = AreaOf(code);
    int32_t at = *position;
    SetEndToken(buffer);
    if (area.bytes == nullptr || at < 0 || at >= area.end)
        return;
    const uint8_t* token = area.bytes + at;
    int32_t left = area.held - at;
    uint8_t kind = token[0];
    if (SizeFieldsEnd(kind, oldLayout) > left)
        return;
    if (oldLayout && kind == TokConstantRef)
        return;
    int32_t size = oldLayout ? OldLayoutTokenSize(token) : TokenSize(token);
    if (size == 0) {
        // An invalid kind or constant subtype: its fixed bytes, for the checker.
        int32_t fixed = kind == TokConstant ? 4 : 2;
        std::memcpy(buffer->bytes, token, size_t(fixed < left ? fixed : left));
        *position = int16_t(at + fixed);
        *fullSize = fixed;
        return;
    }
    int32_t copied = size < kTokenBufferSize ? size : kTokenBufferSize;
    if (copied > left)
        copied = left;
    std::memcpy(buffer->bytes, token, size_t(copied));
    if (IsRealConstant(buffer->bytes)) {
        double value = 0;
        Extended80ToDouble(buffer->bytes + kStoredRealOffset, &value);
        std::memset(buffer->bytes + kStoredRealOffset, 0, kRealTokenSize - kStoredRealOffset);
        std::memcpy(buffer->bytes + kStoredRealOffset, &value, sizeof value);
    }
    FitCopy(buffer->bytes, copied, oldLayout ? kOldLayoutFieldPath : kMaxCopiedFieldPath);
    int32_t next = at + size;
    *position = next > 32767 ? int16_t(-1) : int16_t(next);
    *fullSize = size;
}

// The longest name or text the token's kind holds; -1 when it has none.
int32_t TextLimit(const uint8_t* token, int32_t* lengthAt)
{
    switch (token[0]) {
    case TokConstant:
        *lengthAt = 4;
        return token[2] == kConstantString ? kMaxTokenString : -1;
    case TokProcessVar:
    case TokMethodCall:
    case TokPluginCommand:
    case TokLocalVar:
    case TokInterprocessVar:
    case TokConstantRef:
        *lengthAt = 2;
        return kMaxTokenName;
    case TokComment:
        *lengthAt = 4;
        return kMaxTokenComment;
    case TokUnknownName:
        *lengthAt = 4;
        return kMaxTokenUnknown;
    default:
        return -1;
    }
}

// Checks the token against its block; answers the token's size or -1 with
// LastToolboxError set.
int32_t SizeForAppend(Handle code, const uint8_t* token, int32_t* used)
{
    if (code == nullptr || *code == nullptr || token == nullptr) {
        LastToolboxError = kTbNilHandleErr;
        return -1;
    }
    if (TbGetHandleSize(code) < kCodeHeaderSize) {
        LastToolboxError = kTbParamErr;
        return -1;
    }
    *used = ReadWord(reinterpret_cast<const uint8_t*>(*code) + kCodeUsedLengthOffset);
    if (*used < 0) {
        // A compiled formula block holds no tokens.
        LastToolboxError = kTbParamErr;
        return -1;
    }
    int32_t lengthAt = 0;
    int32_t limit = TextLimit(token, &lengthAt);
    if (limit >= 0 && token[lengthAt] > limit) {
        LastToolboxError = kTokenTooLongErr;
        return -1;
    }
    if (token[0] == TokField && ReadWord(token + 6) < 0) {
        LastToolboxError = kTokenTooLongErr;
        return -1;
    }
    int32_t size = TokenSize(token);
    if (*used + size > kMaxCodeBytes) {
        LastToolboxError = kCodeBlockFullErr;
        return -1;
    }
    return size;
}

// Writes the token at the end of the tokens (room already made).
void WriteToken(Handle code, const uint8_t* token, int32_t used, int32_t size)
{
    auto* block = reinterpret_cast<uint8_t*>(*code);
    uint8_t* at = block + kCodeHeaderSize + used;
    if (IsRealConstant(token)) {
        std::memcpy(at, token, kStoredRealOffset);
        double value;
        std::memcpy(&value, token + kStoredRealOffset, sizeof value);
        DoubleToExtended80(value, at + kStoredRealOffset);
    } else {
        std::memcpy(at, token, size_t(size));
    }
    WriteWord(block + kCodeUsedLengthOffset, int16_t(used + size));
}

bool FieldTokenValid(const TokenBuffer& buffer, int32_t fullSize, Handle defaultTable)
{
    const uint8_t* token = buffer.bytes;
    int16_t field = ReadWord(token + 2);
    int16_t table = ReadWord(token + 4);
    // The depth as the block holds it: the copy's may have been cut.
    int32_t depth = fullSize >= 8 ? (fullSize - 8) / 2 : -1;
    if (ReadWord(token + 6) < 0)
        depth = -1;
    if (table < 0 || field < 0 || depth < 0 || depth > kMaxCopiedFieldPath)
        return false;
    Handle definition = defaultTable;
    if (table != 0) {
        if (table > StructureTableCount())
            return false;
        definition = StructureTableDefinition(table);
        if (definition == nullptr)
            return false;
    } else if (definition == nullptr) {
        return true;   // the default table of the running context: unknown here
    }
    if (field > StructureFieldCount(definition))
        return false;
    for (int32_t i = 0; i < depth; ++i) {
        if (StructureFieldType(definition, field) != kSubtableFieldType)
            return false;
        definition = StructureSubtableDefinition(definition, field);
        if (definition == nullptr)
            return false;
        int16_t entry = ReadWord(token + 8 + 2 * i);
        if (entry < 0 || entry > StructureFieldCount(definition))
            return false;
        field = entry;
    }
    return true;
}

} // namespace

// --- blocks ---

Handle NewCodeBlock()
{
    Handle code = TbNewHandleClear(kEmptyCodeBlockSize);
    LastToolboxError = TbMemError();
    return code;
}

int32_t CodeBlockLength(Handle code)
{
    return AreaOf(code).end;
}

uint8_t FirstTokenKind(Handle code)
{
    const TokenArea area = AreaOf(code);
    if (area.bytes == nullptr || area.end <= 0)
        return TokEnd;
    const uint8_t* here = area.bytes;
    if (SizeFieldsEnd(here[0], /*oldLayout=*/false) > area.held)
        return TokEnd;
    const int32_t size = TokenSize(here);
    if (size == 0 || size > area.held)
        return TokEnd;
    return here[0];
}

int32_t TokenSize(const uint8_t* token)
{
    switch (token[0]) {
    case TokOperator:
    case TokCommand:
    case TokParameter:
        return 4;
    case TokConstant:
        switch (token[2]) {
        case kConstantString:
            return EvenStringSize(token[4], 6);
        case kConstantReal:
            return kRealTokenSize;
        case kConstantDate:
            return 10;
        case kConstantLongint:
        case kConstantTime:
            return 8;
        case kConstantLong64:
            return 12;
        default:
            return 0;
        }
    case TokField: {
        int32_t n = ReadWord(token + 6);
        return n < 0 ? 8 : 2 * n + 8;
    }
    case TokProcessVar:
    case TokMethodCall:
    case TokPluginCommand:
    case TokLocalVar:
    case TokInterprocessVar:
    case TokConstantRef:
        return EvenStringSize(token[2], 4);
    case TokComment:
    case TokUnknownName:
        return EvenStringSize(token[4], 6);
    default:
        if ((token[0] >= TokOpenParen && token[0] <= TokEnd) || token[0] == TokNameOf
            || (token[0] >= TokWhile && token[0] <= TokEndCase) || token[0] == TokOpenBrace
            || token[0] == TokCloseBrace || (token[0] >= TokDereference && token[0] <= TokCloseCharIndex))
            return 2;
        return 0;
    }
}

// --- readers ---

uint8_t* NextRealConstantSlot()
{
    uint8_t* slot = sRealRing[sNextRealSlot];
    sNextRealSlot = (sNextRealSlot + 1) % kRealSlots;
    return slot;
}

void NextTokenInPlace(Handle code, const uint8_t** token, int16_t* position)
{
    sEndToken[0] = TokEnd;
    *token = sEndToken;
    TokenArea area = AreaOf(code);
    int32_t at = *position;
    if (area.bytes == nullptr || at < 0 || at >= area.end)
        return;
    const uint8_t* here = area.bytes + at;
    int32_t left = area.held - at;
    if (SizeFieldsEnd(here[0], /*oldLayout=*/false) > left)
        return;
    int32_t size = TokenSize(here);
    if (size == 0) {
        *position = int16_t(at + (here[0] == TokConstant ? 4 : 2));
        return;
    }
    if (size > left)
        return;
    if (IsRealConstant(here)) {
        uint8_t* slot = NextRealConstantSlot();
        std::memset(slot, 0, kTokenBufferSize);
        std::memcpy(slot, here, kStoredRealOffset);
        double value = 0;
        Extended80ToDouble(here + kStoredRealOffset, &value);
        std::memcpy(slot + kStoredRealOffset, &value, sizeof value);
        *token = slot;
    } else {
        *token = here;
    }
    *position = int16_t(at + size);
}

void CopyNextToken(Handle code, TokenBuffer* buffer, int16_t* position)
{
    int32_t fullSize;
    CopyToken(code, buffer, position, /*oldLayout=*/false, &fullSize);
}

void CopyNextTokenOldLayout(Handle code, TokenBuffer* buffer, int16_t* position)
{
    int32_t fullSize;
    CopyToken(code, buffer, position, /*oldLayout=*/true, &fullSize);
}

// --- writers ---

void AppendToken(Handle code, const uint8_t* token)
{
    int32_t used = 0;
    int32_t size = SizeForAppend(code, token, &used);
    if (size < 0)
        return;
    if (SetHandleSizeKeepErr(code, used + size + kCodeHeaderSize + kCodeSpareBytes) != kTbNoErr)
        return;
    if (size > 0)
        WriteToken(code, token, used, size);
}

void AppendTokenBuffered(Handle code, const uint8_t* token)
{
    int32_t used = 0;
    int32_t size = SizeForAppend(code, token, &used);
    if (size < 0)
        return;
    auto* block = reinterpret_cast<uint8_t*>(*code);
    int32_t allocated = ReadWord(block + kCodeLineWordOffset);
    int32_t needed = used + size + kCodeHeaderSize + kCodeSpareBytes;
    if (needed > allocated || TbGetHandleSize(code) < needed) {
        int32_t grown = allocated + kCodeBufferStep;
        if (grown < needed)
            grown = needed;
        if (grown > 32767)
            grown = 32767;
        if (SetHandleSizeKeepErr(code, grown) != kTbNoErr)
            return;
        block = reinterpret_cast<uint8_t*>(*code);
        WriteWord(block + kCodeLineWordOffset, int16_t(grown));
    } else {
        LastToolboxError = kTbNoErr;
    }
    if (size > 0)
        WriteToken(code, token, used, size);
}

// --- checks ---

int16_t CheckCodeBlock(Handle defaultTable, Handle code)
{
    if (code == nullptr || *code == nullptr)
        return kCodeNotLoaded;
    int16_t position = 0;
    TokenBuffer buffer;
    for (;;) {
        int32_t fullSize = 0;
        CopyToken(code, &buffer, &position, /*oldLayout=*/false, &fullSize);
        if (position < 0)
            return kCodeBadPosition;
        const uint8_t* token = buffer.bytes;
        switch (token[0]) {
        case TokEnd:
            return 0;
        case TokCommand: {
            int16_t number = ReadWord(token + 2);
            if (number < 1 || number > StructureCommandCount())
                return kCodeBadCommand;
            break;
        }
        case TokOperator:
            if (token[2] > kLastOperatorCode)
                return kCodeBadOperator;
            break;
        case TokConstant:
            if (TokenSize(token) == 0)
                return kCodeBadConstant;
            break;
        case TokField:
            if (!FieldTokenValid(buffer, fullSize, defaultTable))
                return kCodeBadField;
            break;
        case TokParameter:
            if (ReadWord(token + 2) < -1)
                return kCodeBadParameter;
            break;
        default:
            if (TokenSize(token) == 0)
                return kCodeBadKind;
            break;
        }
    }
}

int16_t CheckMethodCode(Handle defaultTable, int16_t codeId)
{
    gSwapOverrun = 0;
    int16_t count = 0;
    Handle lines = LoadMethodCode(codeId, &count);
    int16_t result = 0;
    int32_t n = std::abs(int32_t(count));
    if (gSwapOverrun != 0)
        result = kCodeBadPosition;
    else if (lines == nullptr || *lines == nullptr || TbGetHandleSize(lines) < n * int32_t(sizeof(Handle)))
        result = kCodeNotLoaded;
    for (int32_t i = 0; result == 0 && i < n; ++i) {
        Handle line;
        std::memcpy(&line, *lines + i * sizeof(Handle), sizeof line);
        result = line == nullptr ? kCodeNotLoaded : CheckCodeBlock(defaultTable, line);
    }
    if (lines != nullptr)
        ReleaseMethodCode(codeId, lines, count);
    return result;
}
