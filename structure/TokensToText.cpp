// Tokens to text and the token walkers.
#include "structure/TokensToText.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/DoubleByteScript.h"
#include "framework/core/HandleHelpers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScript.h"

namespace {

// Turns tokenized code into text and back, and answers questions about code by walking its tokens.
// Reading and rendering tokens is left to the delegate that sDelegate points to, which is shared
// by the whole file; around it the functions here add spacing kinds, separators, length limits and
// the ownership of handles. The formula and command checks hand a visitor to WalkTokens and gather
// their answer from the tokens it passes on. Value type names come from string lists and need no
// delegate.
NullStructureLanguageDelegate sNullDelegate;
// Holds an address and owns nothing: a delegate that is set must stay alive until it is replaced
// or reset. The constant initialization makes the pointer valid before any dynamic initializer
// runs.
constinit StructureLanguageDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("StructureLanguageDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

constexpr int16_t kLanguageSymbolsList = 104;
constexpr int16_t kOpenParenItem = 7;
constexpr int16_t kCloseParenItem = 8;
constexpr int16_t kCodeNamesList = 852;
constexpr unsigned char kReturn = 13;
constexpr unsigned char kOperatorMargin = 0xCA;
constexpr unsigned char kTokenSeparator = ' ';

// Walks the code token by token; the walk ends at the end token or when
// the reader stops advancing (a damaged block).
template <typename Visit>
void WalkTokens(Handle code, Visit visit)
{
    // Without code there are no visits, so each walker returns the answer it started with: no
    // message, only listed commands, command not found.
    if (code == nullptr)
        return;
    int16_t position = 0;
    for (;;) {
        // Cleared for every token, so no bytes of the one before remain where the reader writes
        // fewer.
        uint8_t token[kWalkedTokenSize] = {};
        int16_t before = position;
        sDelegate->NextToken(code, token, &position);
        if (token[0] == kTokenEnd || position <= before)
            return;
        if (!visit(token))
            return;
    }
}

// Valid for kTokenCommand tokens, so callers test the kind first. The number lies in bytes 2 and 3
// in host order and is copied out, as a byte buffer gives no alignment for a direct 16-bit read.
int16_t CommandNumber(const uint8_t* token)
{
    int16_t v;
    std::memcpy(&v, token + 2, 2);
    return v;
}

bool IsKeyword(uint8_t kind)
{
    return (kind >= kTokenFirstKeyword && kind <= kTokenLastKeyword)
        || (kind >= kTokenFirstLoopKeyword && kind <= kTokenLastLoopKeyword);
}

// The commands a formula may call.
struct CommandRange {
    // Both ends belong to the range; a single command has its number in both.
    int16_t first;
    int16_t last;
};
// For example, {7, 25} admits 7 and 25, while 26 to 28 are refused because the next range starts
// at 29.
constexpr CommandRange kFormulaCommands[] = {
    {7, 25}, {29, 37}, {76, 76}, {82, 83}, {90, 91}, {94, 95}, {98, 102}, {112, 114}, {147, 147}, {152, 152},
    {178, 180}, {182, 182}, {187, 188}, {191, 191}, {195, 195}, {198, 199}, {214, 215}, {230, 230},
    {243, 244}, {246, 246}, {252, 257}, {259, 259}, {273, 276}, {278, 278}, {294, 295}, {304, 304},
    {308, 308}, {314, 315}, {322, 322}, {327, 328}, {330, 330}, {335, 335}, {338, 338}, {342, 343},
    {346, 347}, {356, 356}, {360, 360}, {362, 363}, {369, 369}, {372, 372}, {379, 380}, {388, 388},
    {390, 390}, {393, 393}, {397, 398}, {400, 400}, {404, 405}, {422, 422}, {424, 424}, {426, 426},
    {428, 428}, {430, 430}, {437, 437}, {440, 441}, {445, 447}, {449, 450}, {458, 459}, {461, 464},
    {470, 470}, {476, 476}, {479, 479}, {481, 481}, {483, 486}, {488, 495}, {538, 539}, {543, 547},
    {562, 563}, {605, 605}, {608, 608}, {616, 616}, {621, 621}, {627, 627}, {629, 629}, {633, 633},
};

bool IsFormulaCommand(int16_t number)
{
    for (const CommandRange& range : kFormulaCommands)
        if (number >= range.first && number <= range.last)
            return true;
    return false;
}

// Shortens only the length byte; the bytes behind it stay in the buffer. A negative maxLength
// empties the text, and one above 255 cuts nothing.
void CutPString(unsigned char* text, int16_t maxLength)
{
    int32_t limit = maxLength < 0 ? 0 : (maxLength > 255 ? 255 : maxLength);
    if (text[0] > limit)
        text[0] = uint8_t(limit);
}

// What goes beyond 255 characters is dropped: with 250 in out and 10 in more, 5 are copied and the
// length becomes 255. The buffer of out needs all 256 bytes.
void AppendPString(unsigned char* out, const unsigned char* more)
{
    int32_t n = out[0] + more[0] > 255 ? 255 - out[0] : more[0];
    std::memcpy(out + 1 + out[0], more + 1, size_t(n));
    out[0] = uint8_t(out[0] + n);
}

void AppendItem(unsigned char* out, int16_t list, int16_t item)
{
    unsigned char text[256];
    TbGetIndString(text, list, item);
    AppendPString(out, text);
}

Handle NewHandleWithBytes(const void* bytes, int32_t size)
{
    Handle h = TbNewHandle(size);
    if (h == nullptr)
        return nullptr;
    // An empty block has nothing to copy, and its source pointer may then be null.
    if (size > 0)
        std::memcpy(*h, bytes, size_t(size));
    return h;
}

} // namespace

// An empty handle rather than null, because TokenizeLines takes null for a failure and gives up
// the whole text.
Handle NullStructureLanguageDelegate::TokenizeLine(Handle, const unsigned char*, int32_t, bool)
{
    return TbNewHandle(0);
}

void SetStructureLanguageDelegate(StructureLanguageDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetStructureLanguageDelegate()
{
    sDelegate = &sNullDelegate;
}

StructureLanguageDelegate& CurrentStructureLanguageDelegate()
{
    return *sDelegate;
}

// --- one token ---

int16_t TokenSpacingKind(uint8_t kind)
{
    if (kind == kTokenCommand || IsKeyword(kind))
        return kSpacingCommand;
    switch (kind) {
    case kTokenMethodCall:
        return kSpacingMethod;
    case kTokenPluginCommand:
        return kSpacingPluginCommand;
    case kTokenLastKind:
        return kSpacingConstant;
    default:
        return kSpacingNone;
    }
}

// A null token or a kind above kTokenLastKind gives empty text, no spacing and class 0. The text
// buffer needs 256 bytes however small maxLength is, as the cut comes last. Both spacing and
// displayClass may be null.
void TokenToText(Handle tableDefinition, const uint8_t* token, unsigned char* text, int16_t maxLength,
    int16_t* spacing, int32_t* displayClass)
{
    text[0] = 0;
    int32_t cls = 0;
    int16_t space = kSpacingNone;
    if (token != nullptr && token[0] <= kTokenLastKind) {
        uint8_t kind = token[0];
        space = TokenSpacingKind(kind);
        bool missingField = kind == kTokenField && !sDelegate->FieldTokenResolves(tableDefinition, token);
        // The text stays empty here; only the display class tells the caller that the field is
        // missing.
        if (missingField) {
            cls = kTokenClassMissingField;
        } else {
            cls = sDelegate->TokenToText(tableDefinition, token, text);
            // Names that an editor separates from what follows.
            if (IsKeyword(kind) || kind == kTokenMethodCall || kind == kTokenPluginCommand
                || kind == kTokenConstantRef) {
                // An empty text is left alone, since its last character would be the length byte
                // itself, and at 255 the increment would wrap the length to 0.
                if (text[0] < 255 && text[0] > 0 && text[text[0]] != kTokenSeparator)
                    text[++text[0]] = kTokenSeparator;
            }
            if (DoubleByteScriptFlag != 0) {
                // The operator margin is a plain space where the non-breaking
                // space is a lead byte.
                for (int32_t i = 1; i <= text[0]; ++i)
                    if (text[i] == kOperatorMargin && (kind == kTokenOperator || kind == kTokenComment
                                                          || kind == kTokenUnknownName))
                        text[i] = ' ';
            }
        }
        // Cut after the separator is added, so the separator counts: a five-letter name with
        // maxLength 5 loses its space again.
        CutPString(text, maxLength);
    }
    if (spacing != nullptr)
        *spacing = space;
    if (displayClass != nullptr)
        *displayClass = cls;
}

// --- whole code ---

bool TokensToTextHandle(Handle code, Handle tableDefinition, Handle* text, int32_t* length)
{
    *text = nullptr;
    *length = 0;
    Handle out = TbNewHandle(0);
    if (out == nullptr)
        return false;
    // Null code skips the delegate and succeeds with an empty handle, which the caller owns like
    // any other result.
    if (code != nullptr && !sDelegate->CodeToText(tableDefinition, code, out)) {
        TbDisposeHandle(out);
        return false;
    }
    *text = out;
    *length = TbGetHandleSize(out);
    return true;
}

// The length returned counts the closing zero byte: 10 characters give 11, and null code gives 1.
bool TokensToMacTextHandle(Handle code, Handle tableDefinition, Handle* text, int32_t* length)
{
    if (!TokensToTextHandle(code, tableDefinition, text, length))
        return false;
    TbSetHandleSize(*text, *length + 1);
    // The resize is judged by the memory error, which has to be read before another memory call
    // can replace it.
    if (TbMemError() != 0) {
        TbDisposeHandle(*text);
        *text = nullptr;
        *length = 0;
        return false;
    }
    (**text)[*length] = 0;
    *length += 1;
    return true;
}

// Returns a handle to an array of handles, one block per line in order; the caller owns the array
// and every block. On failure the result is null and all blocks made so far are disposed.
Handle TokenizeLines(Handle tableDefinition, const unsigned char* text, int32_t length)
{
    if (text == nullptr || length < 0)
        length = 0;
    // Where each line starts and ends.
    std::vector<std::pair<int32_t, int32_t>> lines;
    int32_t start = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (text[i] != kReturn)
            continue;
        // In a double-byte script a byte equal to the return can be half of a character and must
        // not end the line. The offset passed is 16 bits wide, so the test applies up to 32767.
        if (DoubleByteScriptFlag != 0 && i <= 32767 && CharByteClass(text, int16_t(i)) != kTbSingleByte)
            continue;
        lines.emplace_back(start, i);
        start = i + 1;
    }
    // The last line needs no return, so there is at least one line even for empty text. "a",
    // return, "b" gives (0,1) and (2,3); "a", return gives (0,1) and an empty (2,2).
    lines.emplace_back(start, length);

    std::vector<Handle> blocks;
    for (const auto& [from, to] : lines) {
        Handle block = sDelegate->TokenizeLine(tableDefinition, text + from, to - from, /*keepTable0=*/true);
        if (block == nullptr) {
            for (Handle h : blocks)
                TbDisposeHandle(h);
            return nullptr;
        }
        blocks.push_back(block);
    }
    // Copies the handles themselves, so the blocks live on in the array once the vector is gone.
    Handle array = NewHandleWithBytes(blocks.data(), int32_t(blocks.size() * sizeof(Handle)));
    if (array == nullptr)
        for (Handle h : blocks)
            TbDisposeHandle(h);
    return array;
}

// --- walkers ---

int16_t FormulaMessageItem(Handle code, bool assignmentForbidden)
{
    struct Pair {
        uint8_t open;
        uint8_t close;
        int32_t openings = 0;
        int32_t closings = 0;
    };
    // The order must match the rows of items below, which are read by the same index.
    Pair pairs[3] = {{kTokenOpenParen, kTokenCloseParen}, {kTokenOpenBrace, kTokenCloseBrace},
        {kTokenOpenCharIndex, kTokenCloseCharIndex}};
    bool assignment = false;
    bool control = false;
    bool comment = false;
    bool unknown = false;
    WalkTokens(code, [&](const uint8_t* token) {
        uint8_t kind = token[0];
        for (Pair& pair : pairs) {
            if (kind == pair.open)
                ++pair.openings;
            // A closing before its opening must not be evened out later: for ")(" the openings go
            // to -99999 and then -99998 against 1 closing, where plain counts would be 1 and 1 and
            // pass.
            if (kind == pair.close) {
                // A closing with nothing open keeps the pair unbalanced.
                if (pair.openings <= pair.closings)
                    pair.openings = -99999;
                ++pair.closings;
            }
        }
        assignment = assignment || kind == kTokenAssign;
        control = control || IsKeyword(kind);
        comment = comment || kind == kTokenComment;
        unknown = unknown || kind == kTokenUnknownName;
        return true;
    });
    // The order of these tests decides which message wins when several apply: unknown name,
    // forbidden assignment, keyword, unbalanced pair, and last a comment.
    if (unknown)
        return 8;
    if (assignment && assignmentForbidden)
        return 9;
    if (control)
        return 10;
    // First column for too many closings, second for too many openings: "(()" has 2 openings and 1
    // closing and gives 4.
    const int16_t items[3][2] = {{3, 4}, {1, 2}, {5, 6}};
    for (int i = 0; i < 3; ++i) {
        if (pairs[i].closings > pairs[i].openings)
            return items[i][0];
        if (pairs[i].openings > pairs[i].closings)
            return items[i][1];
    }
    return comment ? 7 : 0;
}

// An empty message means there is nothing to report. The buffer must hold a full 256-byte string.
void CheckFormulaTokens(Handle code, bool assignmentForbidden, unsigned char* message)
{
    message[0] = 0;
    if (int16_t item = FormulaMessageItem(code, assignmentForbidden); item != 0)
        TbGetIndString(message, kFormulaMessageList, item);
}

// Refuses by kind, and commands also by number; the remaining kinds up to kTokenLastKind pass. The
// walk stops at the first refused token.
bool UsesOnlyListedCommands(Handle code)
{
    bool allowed = true;
    WalkTokens(code, [&](const uint8_t* token) {
        uint8_t kind = token[0];
        if (kind == kTokenAssign || kind == kTokenUnused || kind == kTokenMethodCall || IsKeyword(kind)
            || kind == kTokenPluginCommand || kind > kTokenLastKind
            || (kind == kTokenCommand && !IsFormulaCommand(CommandNumber(token))))
            allowed = false;
        return allowed;
    });
    return allowed;
}

bool ContainsCommand(Handle code, int16_t command, bool* noCommand)
{
    bool found = false;
    bool none = true;
    WalkTokens(code, [&](const uint8_t* token) {
        if (token[0] != kTokenCommand)
            return true;
        none = false;
        // Plain assignment is enough, since the walk ends at the first match and no later command
        // can reset it.
        found = CommandNumber(token) == command;
        return !found;
    });
    // True only if the walk met no command token at all, which tells code without commands from
    // code that calls others.
    if (noCommand != nullptr)
        *noCommand = none;
    return found;
}

// --- value types ---

void GetValueTypeName(int16_t type, int32_t length, unsigned char* text, int16_t maxLength)
{
    text[0] = 0;
    struct TypeName {
        int16_t type;
        int16_t list;
        int16_t item;
    };
    // Several types share one name, such as 0 and 24. A type that is not listed leaves the text
    // empty.
    static constexpr TypeName kNames[] = {
        {0, kValueTypeNameList, 19}, {24, kValueTypeNameList, 19}, {1, kValueTypeNameList, 20},
        {28, kValueTypeNameList, 20}, {2, kValueTypeNameList, 22}, {3, kValueTypeNameList, 23},
        {10, kValueTypeNameList, 23}, {4, kValueTypeNameList, 21}, {6, kValueTypeNameList, 38},
        {7, kValueTypeNameList, 24}, {8, kValueTypeNameList, 33}, {9, kValueTypeNameList, 34},
        {11, kValueTypeNameList, 37}, {14, kCommandNamesList, 219}, {29, kCommandNamesList, 219},
        {15, kCommandNamesList, 220}, {16, kCommandNamesList, 221}, {26, kCommandNamesList, 221},
        {17, kCommandNamesList, 224}, {18, kCommandNamesList, 222}, {19, kCommandNamesList, 279},
        {31, kCommandNamesList, 279}, {20, kCommandNamesList, 280}, {21, kCommandNamesList, 218},
        {22, kCommandNamesList, 223}, {23, kCodeNamesList, 11}, {25, kValueTypeNameList, 40},
        {30, kValueTypeNameList, 41},
    };
    for (const TypeName& name : kNames) {
        if (name.type != type)
            continue;
        AppendItem(text, name.list, name.item);
        // These types show their length after the name, so a length of 80 adds 80 between the two
        // parenthesis items.
        if (type == 0 || type == 24 || type == 21) {
            AppendItem(text, kLanguageSymbolsList, kOpenParenItem);
            std::string number = std::to_string(length);
            unsigned char digits[256];
            digits[0] = uint8_t(number.size());
            std::memcpy(digits + 1, number.data(), number.size());
            AppendPString(text, digits);
            AppendItem(text, kLanguageSymbolsList, kCloseParenItem);
        }
        break;
    }
    CutPString(text, maxLength);
}

// The pair returned fits GetValueTypeName. The length stays 0 for types that carry none.
int16_t GetTypeAndLength(const ValueCell* cell, int32_t* length)
{
    *length = 0;
    uint8_t type = CellType(cell);
    switch (type) {
    case kCellString:
        *length = 255;
        break;
    case kCellFixedString:
        *length = CellWord(cell, kCellFixedCapacityOffset);
        break;
    case kCellStringArray:
        *length = CellLong(cell, kCellArrayLastOffset);
        break;
    default:
        break;
    }
    return type;
}
