// The detokenizer. Every token is read through the block's own readers,
// so a damaged block prints what it holds up to the damage and no more.
#include "language/runtime/Detokenizer.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/Tokenizer.h"

#include "framework/core/Dates.h"
#include "framework/core/DoubleByteScript.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/PStr.h"
#include "framework/core/StringLists.h"
#include "framework/core/VValue.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScript.h"

#include <cstring>
#include <string>

namespace {

// The limit is tested before each character. The longest escape takes four bytes, so from 250 the
// text reaches at most 254, which leaves room for a closing delimiter of one byte; no escape is
// cut in half.
constexpr int32_t kMaxStringText = 251;

// Copied byte by byte because a value inside a token need not be aligned; GetLong does the same
// for four bytes.
int16_t GetWord(const uint8_t* at)
{
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

int32_t GetLong(const uint8_t* at)
{
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Appends as much as fits in 255 bytes and drops the rest: with 250 bytes in out and 10 to add, 5
// are copied. The buffer must hold 256 bytes.
void Append(unsigned char* out, const unsigned char* more)
{
    int32_t n = more[0];
    if (out[0] + n > 255)
        n = 255 - out[0];
    if (n <= 0)
        return;
    std::memcpy(out + 1 + out[0], more + 1, static_cast<size_t>(n));
    out[0] = static_cast<unsigned char>(out[0] + n);
}

void AppendChar(unsigned char* out, unsigned char c)
{
    if (out[0] < 255)
        out[++out[0]] = c;
}

void AppendNumber(unsigned char* out, int32_t value)
{
    unsigned char digits[32];
    LongToPStr(value, digits);
    Append(out, digits);
}

// A string constant between its delimiters, with the escapes the tokenizer
// reads back.
void StringConstantText(const unsigned char* value, unsigned char* out)
{
    const unsigned char* delimiter = SymbolSpelling(kSymbolStringDelimiter);
    Append(out, delimiter);
    static const char kHex[] = "0123456789abcdef";
    for (int32_t i = 1; i <= value[0] && out[0] < kMaxStringText; ++i) {
        const unsigned char c = value[i];
        // Bytes of a double-byte character are copied as they are, since one of them can have the
        // value of a backslash or a quote and must not be escaped. The index handed over is
        // zero-based, hence i - 1.
        if (DoubleByteScriptFlag != 0 && CharByteClass(value + 1, static_cast<int16_t>(i - 1)) != kTbSingleByte) {
            AppendChar(out, c);
            continue;
        }
        switch (c) {
        case '\t': AppendChar(out, '\\'); AppendChar(out, 't'); break;
        case '\n': AppendChar(out, '\\'); AppendChar(out, 'n'); break;
        case '\r': AppendChar(out, '\\'); AppendChar(out, 'r'); break;
        case '"': AppendChar(out, '\\'); AppendChar(out, '"'); break;
        case '\\': AppendChar(out, '\\'); AppendChar(out, '\\'); break;
        default:
            // Other control characters become a hexadecimal escape: 31 is 0x1f, so the high half
            // gives '1', the low half 'f', and the text is \x1f.
            if (c < 32) {
                AppendChar(out, '\\');
                AppendChar(out, 'x');
                AppendChar(out, static_cast<unsigned char>(kHex[c >> 4]));
                AppendChar(out, static_cast<unsigned char>(kHex[c & 15]));
            } else {
                AppendChar(out, c);
            }
            break;
        }
    }
    Append(out, delimiter);
}

// The byte at offset 2 tells the constant's type and its value starts at offset 4; a string lies
// there as a Pascal string, length byte first.
void ConstantText(const uint8_t* token, unsigned char* out)
{
    switch (token[2]) {
    case kConstantString:
        StringConstantText(token + 4, out);
        break;
    case kConstantReal: {
        double value;
        std::memcpy(&value, token + 4, sizeof value);
        unsigned char text[256];
        RealToText(value, text, 0);
        Append(out, text);
        break;
    }
    case kConstantDate: {
        const VDateRecord date{GetWord(token + 4), GetWord(token + 6), GetWord(token + 8)};
        unsigned char text[256];
        FormatDate(date, text, 4);
        Append(out, SymbolSpelling(kSymbolDateDelimiter));
        Append(out, text);
        Append(out, SymbolSpelling(kSymbolDateDelimiter));
        break;
    }
    case kConstantLongint: {
        unsigned char text[64];
        LongToHexPStr(GetLong(token + 4), text, /*pad=*/true);
        Append(out, text);
        break;
    }
    case kConstantTime: {
        unsigned char text[256];
        FormatTime(GetLong(token + 4), text, 1);
        Append(out, SymbolSpelling(kSymbolTimeDelimiter));
        Append(out, text);
        Append(out, SymbolSpelling(kSymbolTimeDelimiter));
        break;
    }
    default:
        break;   // a 64-bit integer prints nothing
    }
}

// The fallback spelling for a reference whose name cannot be found. Constant item 3 of list 128
// prints as k128, the semicolon symbol and 3 between reference delimiters; the 'k' tells it from a
// plug-in command.
void NumericReference(unsigned char* out, bool constant, int16_t first, int16_t second)
{
    Append(out, SymbolSpelling(kSymbolReferenceDelimiter));
    if (constant)
        AppendChar(out, 'k');
    AppendNumber(out, first);
    Append(out, SymbolSpelling(kSymbolSemicolon));
    AppendNumber(out, second);
    Append(out, SymbolSpelling(kSymbolReferenceDelimiter));
}

void PluginCommandText(const uint8_t* token, unsigned char* out)
{
    const unsigned char* name = token + 2;
    int16_t plugin = 0;
    int16_t command = 0;
    // A name that is not a packed reference is already readable and prints unchanged. A packed one
    // is looked up, and prints as its two numbers if the lookup fails, so the reference is not
    // lost from the text.
    if (!ReadPackedReference(name, &plugin, &command)) {
        Append(out, name);
        return;
    }
    unsigned char commandName[256];
    if (PluginCommandNameByReference(plugin, command, commandName)) {
        Append(out, commandName);
        return;
    }
    NumericReference(out, false, plugin, command);
}

// Item (1-based) of a 'KQK#' list up to its first colon.
bool ConstantItemName(int16_t list, int16_t item, unsigned char* name)
{
    Handle h = TbGetResource(kConstantListType, list);
    if (h == nullptr || *h == nullptr || item < 1)
        return false;
    const int32_t size = TbGetHandleSize(h);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*h);
    // The items start after the two-byte count, which is not consulted: the walk ends at the
    // handle's size, or at an item that would run past it.
    int32_t at = 2;
    for (int16_t i = 1; at < size; ++i) {
        const int32_t length = bytes[at];
        if (at + 1 + length > size)
            return false;
        if (i == item) {
            int32_t n = 0;
            // An item without a colon is taken whole. The name can reach 255 bytes, so the buffer
            // needs 256; it is not cut to 31 as in the completion list.
            while (n < length && bytes[at + 1 + n] != ':')
                ++n;
            name[0] = static_cast<unsigned char>(n);
            std::memcpy(name + 1, bytes + at + 1, static_cast<size_t>(n));
            return true;
        }
        at += 1 + length;
    }
    return false;
}

void ConstantRefText(const uint8_t* token, unsigned char* out)
{
    const unsigned char* name = token + 2;
    int16_t list = 0;
    int16_t item = 0;
    // The same three outcomes as for plug-in commands: the stored name, the looked-up name, or the
    // numbers.
    if (!ReadPackedReference(name, &list, &item)) {
        Append(out, name);
        return;
    }
    unsigned char constant[256];
    if (ConstantItemName(list, item, constant))
        Append(out, constant);
    else
        NumericReference(out, true, list, item);
}

void PaddedOperator(unsigned char* out, uint8_t code)
{
    // The padding counts in the length of the token's text, so text offsets worked out from these
    // lengths include it.
    const bool padded = code == 8 || code == 9 || (code >= 18 && code <= 24);
    if (padded)
        Append(out, OperatorPadding());
    Append(out, OperatorSpelling(code));
    if (padded)
        Append(out, OperatorPadding());
}

// The text of one token; the comment lead only when lead is set.
int32_t PrintTokenText(Handle tableDefinition, const uint8_t* token, unsigned char* out, bool displayNames,
    bool lead)
{
    // The class is returned even when nothing is printed, so callers must not take an empty text
    // for the end of the code.
    out[0] = 0;
    const uint8_t kind = token[0];
    switch (kind) {
    case TokOperator:
        // A code above the last known one prints nothing and no spelling is looked up for it.
        if (token[2] <= kLastOperatorCode)
            PaddedOperator(out, token[2]);
        return kClassPunctuation;
    case TokCommand: {
        const int16_t command = GetWord(token + 2);
        // List items count from 1, so zero or a negative number has no name to fetch.
        if (command > 0) {
            unsigned char name[256];
            GetListString(name, LanguageNamesListID, command);
            Append(out, name);
        }
        return kClassCommand;
    }
    case TokConstant:
        ConstantText(token, out);
        return kClassPunctuation;
    case TokField: {
        const int32_t cls = TokenDisplayClass(token);
        // A field or table that no longer exists leaves the text empty, and only the returned
        // class tells of it.
        if (cls == kClassField)
            FieldTokenText(token, tableDefinition, out, displayNames);
        return cls;
    }
    case TokOpenParen: Append(out, SymbolSpelling(kSymbolOpenParen)); return kClassPunctuation;
    case TokCloseParen: Append(out, SymbolSpelling(kSymbolCloseParen)); return kClassPunctuation;
    case TokSemicolon: Append(out, SymbolSpelling(kSymbolSemicolon)); return kClassPunctuation;
    case TokAssign: Append(out, SymbolSpelling(kSymbolAssign)); return kClassPunctuation;
    case TokNameOf: Append(out, SymbolSpelling(kSymbolNameOf)); return kClassPunctuation;
    case TokOpenBrace: Append(out, SymbolSpelling(kSymbolOpenBrace)); return kClassPunctuation;
    case TokCloseBrace: Append(out, SymbolSpelling(kSymbolCloseBrace)); return kClassPunctuation;
    case TokDereference: Append(out, SymbolSpelling(kSymbolDereference)); return kClassPunctuation;
    case TokOpenCharIndex: Append(out, SymbolSpelling(kSymbolOpenCharIndex)); return kClassPunctuation;
    case TokCloseCharIndex: Append(out, SymbolSpelling(kSymbolCloseCharIndex)); return kClassPunctuation;
    case TokProcessVar: Append(out, token + 2); return kClassProcessVariable;
    case TokMethodCall: Append(out, token + 2); return kClassMethod;
    case TokParameter: {
        Append(out, SymbolSpelling(kSymbolDollar));
        const int16_t number = GetWord(token + 2);
        // A number of -1 prints the dollar symbol alone; 3 prints it followed by 3.
        if (number != -1)
            AppendNumber(out, number);
        return kClassParameter;
    }
    case TokIf: case TokElse: case TokEndIf: case TokWhile: case TokEndWhile: case TokCaseOf:
    case TokCaseBranch: case TokEndCase: case TokFor: case TokEndFor: case TokRepeat: case TokUntil: {
        // The keyword list is not in the order of the token kinds, so the first eight go through
        // this table: TokWhile is index 0 and takes item 4. TokFor and the kinds after it follow
        // on from item 9. Both rely on the kinds staying consecutive; renumbering them would print
        // the wrong words.
        static const int16_t kItems[] = {4, 5, 1, 2, 3, 6, 7, 8};   // kinds 14-21
        const int16_t item = kind <= TokEndCase ? kItems[kind - TokWhile] : static_cast<int16_t>(kind - TokFor + 9);
        unsigned char word[256];
        GetListString(word, kKeywordList, item);
        Append(out, word);
        return kClassKeyword;
    }
    case TokPluginCommand: PluginCommandText(token, out); return kClassPluginCommand;
    case TokComment:
        if (lead) {
            Append(out, OperatorPadding());
            Append(out, OperatorPadding());
            Append(out, SymbolSpelling(kSymbolCommentLead));
        }
        // Comments and unknown names hold their text at offset 4, while variable and method names
        // start at offset 2.
        Append(out, token + 4);
        return kClassComment;
    case TokLocalVar:
        Append(out, SymbolSpelling(kSymbolDollar));
        Append(out, token + 2);
        return kClassLocalVariable;
    case TokUnknownName: Append(out, token + 4); return kClassUnknownName;
    case TokInterprocessVar:
        Append(out, SymbolSpelling(kSymbolLozenge));
        Append(out, token + 2);
        return kClassInterprocessVariable;
    case TokConstantRef: ConstantRefText(token, out); return kClassConstant;
    default:
        return kClassPunctuation;
    }
}

} // namespace

// --- classes and indentation ---

int32_t TokenDisplayClass(const uint8_t* token)
{
    if (token == nullptr)
        return kClassPunctuation;
    switch (token[0]) {
    case TokField: {
        const int16_t field = GetWord(token + 2);
        const int16_t table = GetWord(token + 4);
        // Table 0 is accepted without a look at the structure, so the field number is not checked
        // in that case.
        if (table == 0)
            return kClassField;
        // The table number must be checked before its definition is fetched below. With five
        // fields in table 3, field 5 passes and field 6 is reported as missing; field 0 is
        // accepted for any table that exists.
        if (table < 1 || table > StructureTableCount())
            return kClassMissingField;
        if (field == 0)
            return kClassField;
        return field >= 1 && field <= StructureFieldCount(StructureTableDefinition(table)) ? kClassField
                                                                                             : kClassMissingField;
    }
    case TokProcessVar: return kClassProcessVariable;
    case TokMethodCall: return kClassMethod;
    case TokCommand: return kClassCommand;
    case TokWhile: case TokEndWhile: case TokIf: case TokElse: case TokEndIf: case TokCaseOf:
    case TokCaseBranch: case TokEndCase: case TokFor: case TokEndFor: case TokRepeat: case TokUntil:
        return kClassKeyword;
    case TokPluginCommand: return kClassPluginCommand;
    case TokUnknownName: return kClassUnknownName;
    case TokComment: return kClassComment;
    case TokLocalVar: return kClassLocalVariable;
    case TokParameter: return kClassParameter;
    case TokInterprocessVar: return kClassInterprocessVariable;
    case TokConstantRef: return kClassConstant;
    default: return kClassPunctuation;
    }
}

// The change of indentation a keyword makes, in two halves: with closing set, what it takes off
// before its own line, otherwise what it adds for the lines after it. Starting at 0, TokCaseOf
// raises the level to 2, a TokCaseBranch drops to 1 for itself and returns to 2 for its body, and
// TokEndCase takes off 2, back to 0. The halves must balance over a block, or the lines after it
// drift.
int32_t KeywordIndentDelta(uint8_t closing, uint8_t kind)
{
    if (closing != 0) {
        switch (kind) {
        case TokEndWhile: case TokElse: case TokEndIf: case TokCaseBranch: case TokEndFor: case TokUntil:
            return -1;
        case TokEndCase:
            return -2;
        default:
            return 0;
        }
    }
    switch (kind) {
    case TokWhile: case TokIf: case TokElse: case TokCaseBranch: case TokFor: case TokRepeat:
        return 1;
    case TokCaseOf:
        return 2;
    default:
        return 0;
    }
}

// True for exactly the kinds that KeywordIndentDelta gives a positive opening change; a new block
// keyword belongs in both.
bool KeywordOpensBlock(uint8_t kind)
{
    return kind == TokWhile || kind == TokIf || kind == TokElse || kind == TokCaseOf || kind == TokCaseBranch
        || kind == TokFor || kind == TokRepeat;
}

// The text buffer must hold 256 bytes. Each comment token gets its lead here, whereas CTokens2Text
// writes the lead once.
int32_t TokenToText(Handle tableDefinition, const uint8_t* token, unsigned char* text, bool displayNames)
{
    text[0] = 0;
    if (token == nullptr)
        return kClassPunctuation;
    return PrintTokenText(tableDefinition, token, text, displayNames, /*lead=*/true);
}

// --- CTokens2Text ---

CTokens2Text::CTokens2Text(Handle code, Handle tableDefinition) : fCode(code), fTableDefinition(tableDefinition)
{
    ReadFirstKind();
}

// For printing single tokens through TokenText, or for code given later with SetCode.
CTokens2Text::CTokens2Text(Handle tableDefinition) : fTableDefinition(tableDefinition) {}

// Reads with a position of its own, so it does not disturb the printing. No code counts as TokEnd.
void CTokens2Text::ReadFirstKind()
{
    fFirstKind = TokEnd;
    if (fCode == nullptr)
        return;
    TokenBuffer token;
    int16_t position = 0;
    CopyNextToken(fCode, &token, &position);
    fFirstKind = token.bytes[0];
}

void AppendStyleCode(SharedUniString* text, int32_t styleClass)
{
    // A style code is three characters, the class plus one between two 1s: class 3 is written as
    // 1, 4, 1. Whoever reads the text must subtract the one again and leave these characters out
    // of any text length.
    const UniChar code[3] = {1, static_cast<UniChar>(styleClass + 1), 1};
    text->AppendUniChars(3, code);
}

void CTokens2Text::SetStyleClass(int32_t styleClass)
{
    AppendStyleCode(&fText, styleClass);
    fClass = styleClass;
}

void CTokens2Text::AppendText(const unsigned char* text)
{
    SharedUniString converted;
    converted.AssignMacPString(text);
    fText.Append(converted);
}

// Clears the kept text and both flags, so the next GetText prints the new code and its first
// comment gets a lead again. The former handle is not disposed of.
void CTokens2Text::SetCode(Handle code)
{
    fText.MakeEmpty();
    fDone = 0;
    fCommentLeadWritten = 0;
    fCode = code;
    ReadFirstKind();
}

void CTokens2Text::PrintToken(const uint8_t* token)
{
    unsigned char text[256];
    // Only the first comment token since the last SetCode gets the lead; further ones carry on the
    // text without it. TokenText shares this flag, so a comment printed there uses up the lead as
    // well.
    const bool lead = token[0] == TokComment && fCommentLeadWritten == 0;
    const int32_t cls = PrintTokenText(fTableDefinition, token, text, fDisplayNames != 0, lead);
    if (lead)
        fCommentLeadWritten = 1;
    SetStyleClass(cls);
    AppendText(text);
}

// The code is printed on the first call only; later calls return the kept text, even if the block
// behind the handle has changed since. SetCode starts it afresh.
void CTokens2Text::GetText(SharedUniString* out)
{
    if (fDone == 0 && fCode != nullptr) {
        int16_t position = 0;
        for (;;) {
            TokenBuffer token;
            const int16_t before = position;
            CopyNextToken(fCode, &token, &position);
            // Besides the end token, a negative position or one that has not moved stops the loop;
            // without the last test, a block that cannot be read further would loop forever.
            if (token.bytes[0] == TokEnd || position < 0 || position == before)
                break;
            PrintToken(token.bytes);
        }
    }
    fDone = 1;
    if (out != nullptr)
        *out = fText;
}

// Replaces the text that GetText keeps, since both use the same member, and leaves the done flag
// as it was.
void CTokens2Text::TokenText(SharedUniString* out, const uint8_t* token)
{
    fText.MakeEmpty();
    if (token != nullptr)
        PrintToken(token);
    if (out != nullptr)
        *out = fText;
}

// --- whole lines as Mac text ---

int16_t FindTokenAtTextOffset(Handle tableDefinition, Handle code, int16_t textOffset, uint8_t* token)
{
    // Returns the 1-based number of the token that covers the offset. With texts of 3, 1 and 4
    // bytes and offset 3, the sums run 3, then 4, and 4 is the first above 3, so the answer is 2.
    // Tokens that print nothing are passed over, except that a negative offset gives the first
    // token.
    int16_t position = 0;
    int32_t sum = 0;
    int16_t index = 0;
    for (;;) {
        TokenBuffer buffer;
        const int16_t before = position;
        CopyNextToken(code, &buffer, &position);
        ++index;
        const bool end = buffer.bytes[0] == TokEnd || position < 0 || position == before;
        if (!end) {
            unsigned char text[256];
            (void)TokenToText(tableDefinition, buffer.bytes, text);   // only the length counts here
            sum += text[0];
        }
        // An offset past the text gives the end token's number, one more than the tokens printed.
        // The caller's buffer must hold kTokenBufferSize bytes.
        if (end || sum > textOffset) {
            if (token != nullptr)
                std::memcpy(token, buffer.bytes, kTokenBufferSize);
            return index;
        }
    }
}

Handle CodeToTextWithTokenSpan(Handle tableDefinition, Handle code, int16_t tokenPosition, int16_t* start,
    int16_t* length)
{
    if (start != nullptr)
        *start = -1;
    if (length != nullptr)
        *length = -1;
    std::string text;
    int16_t position = 0;
    bool spanFound = false;
    for (;;) {
        TokenBuffer buffer;
        const int16_t before = position;
        CopyNextToken(code, &buffer, &position);
        if (buffer.bytes[0] == TokEnd || position < 0 || position == before)
            break;
        unsigned char piece[256];
        (void)TokenToText(tableDefinition, buffer.bytes, piece);   // the class is not needed here
        // The span is the first token that starts at or after the position, so a position inside a
        // token selects the next one. The size limit keeps the start within 16 bits; if no token
        // qualifies, both results stay -1, as they do for a negative position.
        if (!spanFound && tokenPosition >= 0 && before >= tokenPosition && text.size() < 32767) {
            spanFound = true;
            if (start != nullptr)
                *start = static_cast<int16_t>(text.size());
            if (length != nullptr)
                *length = piece[0];
        }
        text.append(reinterpret_cast<const char*>(piece + 1), piece[0]);
    }
    // The new handle passes to the caller, who must dispose of it; code without text gives one of
    // size 0, and null means memory ran out.
    Handle result = TbNewHandle(static_cast<int32_t>(text.size()));
    if (result == nullptr)
        return nullptr;
    std::memcpy(*result, text.data(), text.size());
    return result;
}

bool CodeToTextHandle(Handle text, Handle tableDefinition, Handle code)
{
    if (text == nullptr)
        return false;
    // The text is built in a handle of its own first, so the caller's handle is untouched if
    // building fails.
    Handle built = CodeToTextWithTokenSpan(tableDefinition, code, -1, nullptr, nullptr);
    if (built == nullptr)
        return false;
    const int32_t size = TbGetHandleSize(built);
    TbSetHandleSize(text, size);
    // The error must be read right after the resize, before another memory call can replace it.
    // Without the check, the copy could run past a handle that did not grow.
    const bool grown = TbMemError() == 0;
    if (grown)
        std::memcpy(*text, *built, static_cast<size_t>(size));
    TbDisposeHandle(built);
    return grown;
}
