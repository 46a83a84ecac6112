// The editors' parser: the line is read without its inline codes, turned
// into Mac characters one for one, and scanned by the tokenizer under the
// editors' rules; the styled text is then built from the tokens' places.
#include "language/runtime/EditorParser.h"

#include "framework/core/StringLists.h"
#include "framework/core/TextCompare.h"
#include "language/runtime/Detokenizer.h"
#include "language/runtime/Tokenizer.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kTextResourceType = 0x54455854;   // 'TEXT'
constexpr int32_t kMaxSyntaxLine = 255;
// Counted in Mac characters: it is compared with the length byte of a Pascal string, so a name of
// 31 passes and one of 32 is refused.
constexpr int32_t kMaxValidName = 31;
constexpr UniChar kTab = 9;
constexpr UniChar kSpace = 32;
// The Mac character an editor's line takes for a character Mac Roman lacks:
// an inverted question mark, which no rule of the scanner reads.
constexpr unsigned char kUnmappedMacChar = 0xC0;

// The help file whose 'TEXT' resources give the commands' syntax lines;
// 0 or -1: none.
int16_t sHelpResourceFile = 0;

// One UTF-16 unit as one Mac character.
unsigned char MacCharOf(UniChar unit)
{
    if (unit < 0x80)
        return static_cast<unsigned char>(unit);
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return kUnmappedMacChar;
    const SharedUniString one(unit, 1);
    unsigned char converted[4] = {0};
    // A question mark here cannot be the line's own, which returned above as ASCII, so it is the
    // converter's substitute. Passing it on would let the scanner read a character that was never
    // typed.
    if (one.ToMacPString(converted, sizeof converted) != 1 || converted[1] == '?')
        return kUnmappedMacChar;
    return converted[1];
}

// Plain function in the shape the scanner calls; context is the enabler that Parse stores in the
// rules.
bool CommandAllowedBy(int16_t command, void* context)
{
    return static_cast<const ACommandEnabler*>(context)->IsCommandAllowed(command);
}

bool MethodAllowedBy(const unsigned char* name, void* context)
{
    return static_cast<const ACommandEnabler*>(context)->IsMethodAllowed(name);
}

// Tests two ranges of kind values by their ends, so the result depends on the numeric order of the
// token kinds: a kind inserted inside either range becomes a keyword here and in CheckLine.
bool IsKeywordKind(uint8_t kind)
{
    return (kind >= TokWhile && kind <= TokEndCase) || (kind >= TokFor && kind <= TokUntil);
}

// Keywords that stand alone on their line.
bool IsLoneKeywordKind(uint8_t kind)
{
    switch (kind) {
    case TokEndWhile: case TokElse: case TokEndIf: case TokCaseOf: case TokEndCase: case TokEndFor:
    case TokRepeat:
        return true;
    default:
        return false;
    }
}

} // namespace

// --- the command enabler ---

namespace {

constexpr uint32_t kEnabledCommandsType = 0x456E436D;   // 'EnCm'
constexpr int16_t kEnabledCommandsId = 129;
constexpr int16_t kFirstDefaultEnabledCommand = 8;
constexpr int16_t kLastDefaultEnabledCommand = 25;

std::unique_ptr<ACommandEnabler> sEnabler;

} // namespace

// Reads the allowed command numbers from a resource as big-endian pairs, so bytes 1 and 2 give
// 258; an odd last byte is dropped. A resource that is present but empty still counts: the list
// stays empty and the defaults are not used. Only a missing or unloaded resource brings in
// commands 8 to 25.
ACommandEnabler::ACommandEnabler()
{
    Handle list = TbGetResource(kEnabledCommandsType, kEnabledCommandsId);
    if (list != nullptr && *list != nullptr) {
        const int32_t count = TbGetHandleSize(list) / 2;
        for (int32_t i = 0; i < count; ++i) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(*list) + 2 * i;
            fAllowedCommands.push_back(static_cast<int16_t>(bytes[0] << 8 | bytes[1]));
        }
        return;
    }
    for (int16_t command = kFirstDefaultEnabledCommand; command <= kLastDefaultEnabledCommand; ++command)
        fAllowedCommands.push_back(command);
}

ACommandEnabler::~ACommandEnabler() = default;

bool ACommandEnabler::IsCommandAllowed(int16_t command) const
{
    return fUnrestricted || std::find(fAllowedCommands.begin(), fAllowedCommands.end(), command) != fAllowedCommands.end();
}

// The list is a two-byte count in native order followed by packed Pascal strings. Without a list,
// or with one under two bytes, no method is allowed unless the enabler is unrestricted.
bool ACommandEnabler::IsMethodAllowed(const unsigned char* name) const
{
    if (fUnrestricted)
        return true;
    const Handle list = fAllowedMethods.Get();
    if (list == nullptr || *list == nullptr)
        return false;
    const int32_t size = TbGetHandleSize(list);
    const auto* bytes = reinterpret_cast<const unsigned char*>(*list);
    if (size < 2)
        return false;
    int16_t count = 0;
    std::memcpy(&count, bytes, sizeof count);
    int32_t at = 2;
    // The count alone is not relied on: a name must also end inside the handle. With size 6 and at
    // 2, a length byte of 3 fits (2 + 3 < 6), while 4 ends the search.
    for (int16_t i = 0; i < count && at < size && at + bytes[at] < size; ++i) {
        if (CompareTextOrdered(bytes + at + 1, name + 1, bytes[at], name[0]) == 0)
            return true;
        at += bytes[at] + 1;
    }
    return false;
}

// The handle passes into the enabler's OwnedHandle, replacing the former list. It must have the
// layout IsMethodAllowed walks; null leaves no method allowed.
void ACommandEnabler::SetAllowedMethods(Handle list)
{
    fAllowedMethods = OwnedHandle(list);
}

// One shared enabler, built on the first call. The resource list is read only then, so the
// resource file that holds it must be reachable at that moment. The pointer stays owned here.
ACommandEnabler* GetCommandEnabler()
{
    if (!sEnabler)
        sEnabler = std::make_unique<ACommandEnabler>();
    return sEnabler.get();
}

// --- the parser ---

void SetEditorHelpResourceFile(int16_t file)
{
    sHelpResourceFile = file;
}

CParser::CParser(uint8_t methodsWithCodeOnly) : fMethodsWithCodeOnly(methodsWithCodeOnly) {}

CParser::~CParser() = default;

// Every call discards the former tokens, styled text and code block, so pointers from TokenAt die
// with it. The enabler and table definition are kept as plain pointers for SwapAssignment and
// GetText, and must outlive those calls.
int32_t CParser::Parse(Handle tableDefinition, const SharedUniString& line, int32_t /*unused*/,
    const ACommandEnabler* enabler)
{
    fTokens.clear();
    fSourceOfStyled.clear();
    fStyledText.MakeEmpty();
    fSource = line;
    fEnabler = enabler;
    fTableDefinition = tableDefinition;
    fError = 0;
    fCode = OwnedHandle(NewCodeBlock());
    if (!fCode)
        return 0;

    // The line's characters without its inline codes, each with its place
    // in the line, as Mac characters one for one.
    std::string mac;
    // Maps each Mac byte to its unit in the line. For the units 1, 7, 1, A, B the style code is
    // skipped, mac is "AB" and the table is 3, 4, 5; the last entry is the line's length, standing
    // for the place after the final byte.
    std::vector<int32_t> sourceOfByte;
    for (int32_t i = 0; i < line.Length();) {
        const UniChar unit = line.CharAt(i);
        if (const int32_t code = InlineCodeLength(unit); code > 0) {
            i += code;
            continue;
        }
        mac.push_back(static_cast<char>(MacCharOf(unit)));
        sourceOfByte.push_back(i);
        ++i;
    }
    sourceOfByte.push_back(line.Length());

    EditorScanRules rules;
    // Without an enabler the rules keep their defaults and no callback is set. The const_cast only
    // fits the untyped context; both callbacks cast back to const.
    if (enabler != nullptr) {
        rules.commandAllowed = &CommandAllowedBy;
        rules.methodAllowed = &MethodAllowedBy;
        rules.restricted = true;
        rules.context = const_cast<ACommandEnabler*>(enabler);
    }
    // The two settings exclude each other: a nonzero fKeepTableNumber sets definitionTable and
    // makes the scanner's flag below false; the flag is true only when it is zero and a table
    // definition exists.
    rules.definitionTable = fKeepTableNumber != 0;
    std::vector<EditorScanToken> scanned;
    fError = ScanLineForEditor(tableDefinition, fCode.Get(), mac, fKeepTableNumber == 0 && tableDefinition != nullptr,
        rules, &scanned);
    BuildStyledText(sourceOfByte, static_cast<int32_t>(mac.size()), scanned);
    return fError;
}

// Copies the line token by token, putting a style code before each token's text. fSourceOfStyled
// grows in step with fStyledText, one entry per unit, -1 for code units. For "ab +c" with "ab"
// scanned as 0 to 3, the blank is trimmed off: code at 0 to 2, "ab" at 3 and 4, the blank at 5,
// the next code at 6 to 8, "+" at 9.
void CParser::BuildStyledText(const std::vector<int32_t>& sourceOfByte, int32_t byteCount,
    const std::vector<EditorScanToken>& scanned)
{
    auto copy = [&](int32_t from, int32_t to) {
        for (int32_t b = from; b < to; ++b) {
            const int32_t at = sourceOfByte[static_cast<size_t>(b)];
            const UniChar unit = fSource.CharAt(at);
            // A tab is replaced by a single space, one unit for one, so the place map still holds.
            fStyledText.AppendChar(unit == kTab ? kSpace : unit);
            fSourceOfStyled.push_back(at);
        }
    };
    auto isBlank = [&](int32_t b) {
        const UniChar unit = fSource.CharAt(sourceOfByte[static_cast<size_t>(b)]);
        return unit == kSpace || unit == kTab || unit == 0xA0;
    };
    int32_t written = 0;   // bytes of the line copied so far
    int32_t lastStart = -1;
    int32_t lastTextStart = 0;
    int32_t lastTextEnd = 0;
    for (const EditorScanToken& t : scanned) {
        CToken token;
        token.token = t.token;
        // Tokens sharing a start get the same span and no second style code; copying again would
        // double the literal in the text.
        if (t.start == lastStart) {
            // Another piece of the same literal: the same text.
            token.start = lastTextStart;
            token.end = lastTextEnd;
        } else {
            int32_t end = std::min(t.end, byteCount);
            // The blanks a word swallowed belong between the tokens.
            while (end > t.start && isBlank(end - 1))
                --end;
            // Taking the larger of written and t.start keeps copying from going backwards: a token
            // that starts inside text already written adds only what is left of it.
            copy(written, std::max(written, t.start));
            AppendStyleCode(&fStyledText, TokenDisplayClass(t.token.bytes));
            // Three entries for the three units AppendStyleCode adds; if that length changes, this
            // count must follow or every later place shifts.
            for (int32_t k = 0; k < 3; ++k)
                fSourceOfStyled.push_back(-1);
            token.start = fStyledText.Length();
            copy(std::max(written, t.start), end);
            token.end = fStyledText.Length();
            written = std::max(written, end);
            lastStart = t.start;
            lastTextStart = token.start;
            lastTextEnd = token.end;
        }
        token.text = fStyledText.Substring(token.start, token.end - token.start);
        fTokens.push_back(std::move(token));
    }
    // Whatever follows the last token, such as blanks or a rest the scanner gave no token for, is
    // kept, without a style code of its own.
    copy(written, byteCount);
}

// From tokens, the text is the canonical print of fCode and offset is left untouched. Otherwise
// offset is turned from a place in the source line into one in the styled text.
void CParser::GetText(SharedUniString* out, bool fromTokens, int32_t* offset) const
{
    if (fromTokens) {
        CTokens2Text printer(fCode.Get(), fTableDefinition);
        printer.GetText(out);
        return;
    }
    *out = fStyledText;
    if (offset == nullptr)
        return;
    int32_t moved = fStyledText.Length();
    // Code units hold -1 and never match an offset of 0 or more, so the result lands behind a
    // style code, on the character itself. In the "ab +c" case, source offset 3 becomes 9. An
    // offset past the last character gives the styled length.
    for (size_t k = 0; k < fSourceOfStyled.size(); ++k)
        if (fSourceOfStyled[k] >= *offset) {
            moved = static_cast<int32_t>(k);
            break;
        }
    *offset = moved;
}

const CToken* CParser::TokenAt(int32_t index) const
{
    return index >= 0 && index < TokenCount() ? &fTokens[static_cast<size_t>(index)] : nullptr;
}

uint8_t CParser::FirstTokenKind() const
{
    return fTokens.empty() ? TokEnd : fTokens.front().token.bytes[0];
}

bool CParser::FirstTokenOpensBlock() const
{
    return KeywordOpensBlock(FirstTokenKind());
}

int32_t CParser::FirstIndentDelta(uint8_t closing) const
{
    return KeywordIndentDelta(closing, FirstTokenKind());
}

// Offsets count in the styled text, codes included. For literal pieces sharing one start, the last
// piece is answered; -1 means no token starts early enough.
int32_t CParser::LastTokenBefore(int32_t offset, bool inclusive) const
{
    int32_t found = -1;
    for (int32_t i = 0; i < TokenCount(); ++i) {
        const int32_t start = fTokens[static_cast<size_t>(i)].start;
        if (start < offset || (inclusive && start == offset))
            found = i;
    }
    return found;
}

// One pass over the tokens counts brackets, notes misplaced keywords and tracks which command call
// the offset lies in. Then the first fault in a fixed order gives the message. The answer is true
// when there is any message, so also when it is only a syntax line.
bool CParser::CheckLine(SharedUniString* message, int32_t offset, uint8_t* helpShown, uint8_t showHelp) const
{
    struct OpenCommand {
        int16_t command;
        int32_t parens;
    };
    std::vector<OpenCommand> commands;
    int32_t parensOpened = 0, parensClosed = 0;
    int32_t bracesOpened = 0, bracesClosed = 0;
    int32_t indexOpened = 0, indexClosed = 0;
    bool unknownName = false, keywordMisplaced = false, loneKeyword = false;
    int32_t counted = 0;   // tokens other than comments
    int16_t helpCommand = 0;
    bool helpTaken = false;
    // Handles a closer that comes before its opener: in ")(" the totals would be 1 and 1 and look
    // balanced. Driving opened far below zero keeps it less than closed for the rest of the line.
    auto countClose = [](int32_t* opened, int32_t* closed) {
        if (++*closed > *opened && *opened >= 0)
            *opened = -99999;   // the imbalance stays visible whatever follows
    };
    for (const CToken& t : fTokens) {
        const uint8_t kind = t.token.bytes[0];
        if (kind != TokComment)
            ++counted;
        switch (kind) {
        case TokCommand: {
            int16_t number = 0;
            std::memcpy(&number, t.token.bytes + 2, sizeof number);
            commands.push_back({number, 0});
            break;
        }
        case TokOpenParen:
            ++parensOpened;
            if (!commands.empty())
                ++commands.back().parens;
            break;
        case TokCloseParen:
            countClose(&parensOpened, &parensClosed);
            if (!commands.empty() && --commands.back().parens <= 0)
                commands.pop_back();
            break;
        // A semicolon ends a command written without parentheses, so the enclosing call is current
        // again. In A(B;1), B is pushed at 0 and popped here, leaving A with its one open
        // parenthesis.
        case TokSemicolon:
            if (!commands.empty() && commands.back().parens == 0)
                commands.pop_back();
            break;
        case TokAssign:
            commands.clear();
            break;
        case TokOpenBrace: ++bracesOpened; break;
        case TokCloseBrace: countClose(&bracesOpened, &bracesClosed); break;
        case TokOpenCharIndex: ++indexOpened; break;
        case TokCloseCharIndex: countClose(&indexOpened, &indexClosed); break;
        case TokUnknownName: unknownName = true; break;
        default: break;
        }
        // A keyword must be the first token apart from comments; a comment before it does not make
        // it misplaced.
        if (IsKeywordKind(kind)) {
            if (counted > 1)
                keywordMisplaced = true;
            if (IsLoneKeywordKind(kind))
                loneKeyword = true;
        }
        // The first token ending at or after the offset decides, once it has been applied to the
        // stack: an offset in a command's name picks that command, while one on its closing
        // parenthesis finds it already popped. A negative offset asks for no help.
        if (!helpTaken && offset >= 0 && t.end >= offset) {
            helpTaken = true;
            helpCommand = commands.empty() ? 0 : commands.back().command;
        }
    }
    int16_t item = 0;
    if (unknownName)
        item = kEditorMessageUnknownName;
    else if (loneKeyword && counted >= 3)
        item = kEditorMessageKeywordAlone;
    else if (keywordMisplaced)
        item = kEditorMessageKeywordPlace;
    else if (parensOpened < parensClosed)
        item = kEditorMessageTooFewParens;
    else if (parensOpened > parensClosed)
        item = kEditorMessageTooManyParens;
    else if (bracesOpened < bracesClosed)
        item = kEditorMessageTooFewBraces;
    else if (bracesOpened > bracesClosed)
        item = kEditorMessageTooManyBraces;
    else if (indexOpened < indexClosed)
        item = kEditorMessageTooFewIndexBrackets;
    else if (indexOpened > indexClosed)
        item = kEditorMessageTooManyIndexBrackets;
    message->MakeEmpty();
    if (item != 0) {
        unsigned char text[256] = {0};
        GetListString(text, kEditorMessageList, item);
        message->AssignMacPString(text);
    }
    if (helpShown != nullptr)
        *helpShown = 0;
    if (showHelp != 0 && helpCommand != 0) {
        SharedUniString syntax;
        CommandSyntaxLine(helpCommand, &syntax);
        // The syntax line replaces a fault message, but only when one was found; otherwise the
        // fault stays visible.
        if (!syntax.IsEmpty()) {
            *message = syntax;
            if (helpShown != nullptr)
                *helpShown = 1;
        }
    }
    return !message->IsEmpty();
}

// The command number is the resource's id. Only the text before the first return is taken, at most
// 255 bytes; without a help file or resource, out stays empty.
void CParser::CommandSyntaxLine(int16_t command, SharedUniString* out)
{
    out->MakeEmpty();
    if (sHelpResourceFile == 0 || sHelpResourceFile == -1)
        return;
    const int16_t saved = TbCurResFile();
    TbUseResFile(sHelpResourceFile);
    Handle text = TbGet1Resource(kTextResourceType, command);
    // Restored before the result is looked at, so the early return cannot leave the help file
    // current.
    TbUseResFile(saved);
    if (text == nullptr || *text == nullptr)
        return;
    const int32_t size = TbGetHandleSize(text);
    const char* bytes = *text;
    int32_t length = 0;
    while (length < size && length < kMaxSyntaxLine && bytes[length] != '\r')
        ++length;
    out->AssignChars(bytes, length, 0);
}

// Exchanges the two sides of the first assignment sign: tokens x := y + 1 become y + 1 := x, with
// a comment staying last. The search starts at 1 because a leading sign has no left side to move.
// Without a sign, or when no block can be made, the line stays as it was.
void CParser::SwapAssignment()
{
    int32_t sign = -1;
    for (int32_t i = 1; i < TokenCount(); ++i)
        if (fTokens[static_cast<size_t>(i)].token.bytes[0] == TokAssign) {
            sign = i;
            break;
        }
    if (sign < 0)
        return;
    int32_t comment = TokenCount();
    for (int32_t i = sign + 1; i < TokenCount(); ++i)
        if (fTokens[static_cast<size_t>(i)].token.bytes[0] == TokComment) {
            comment = i;
            break;
        }
    // The block grows in steps as the tokenizer's does; word 0 holds its
    // size while tokens are appended.
    OwnedHandle code(NewCodeBlock());
    if (!code)
        return;
    TbSetHandleSize(code.Get(), kCodeBufferStep);
    // Looks through the handle anew on each call, since resizing or appending may have moved the
    // block.
    auto header = [&](int16_t word, int32_t at) {
        std::memcpy(*code.Get() + at, &word, sizeof word);
    };
    header(static_cast<int16_t>(TbGetHandleSize(code.Get())), kCodeLineWordOffset);
    header(0, kCodeUsedLengthOffset);
    auto append = [&](int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i)
            AppendTokenBuffered(code.Get(), fTokens[static_cast<size_t>(i)].token.bytes);
    };
    append(sign + 1, comment);
    append(sign, sign + 1);
    append(0, sign);
    append(comment, TokenCount());
    // The used length is what the appends have counted up from the 0 set above; the block is cut
    // to it plus header and spare bytes. The line word is then cleared, as it no longer holds a
    // size.
    int16_t used = 0;
    std::memcpy(&used, *code.Get() + kCodeUsedLengthOffset, sizeof used);
    TbSetHandleSize(code.Get(), used + kCodeHeaderSize + kCodeSpareBytes);
    header(0, kCodeLineWordOffset);
    // The swapped line is the new block printed back, read again so that
    // the tokens and their places follow it.
    SharedUniString printed;
    CTokens2Text printer(code.Get(), fTableDefinition);
    printer.GetText(&printed);
    (void)Parse(fTableDefinition, printed.StripInlineCodes(), 0, fEnabler); // its fault is kept in fError too
}

// The text is converted as Parse does it, so a name is judged by the same characters the scanner
// would see.
bool IsSingleWord(const SharedUniString& text)
{
    if (text.IsEmpty())
        return false;
    std::string mac;
    for (int32_t i = 0; i < text.Length(); ++i)
        mac.push_back(static_cast<char>(MacCharOf(text.CharAt(i))));
    // The word tests look one character ahead; this zero gives the last real character a
    // successor. For "ab" the final test is b with the zero, and the zero itself is never tested
    // as part of the word.
    mac.push_back('\0');
    const auto at = [&](size_t i) { return static_cast<unsigned char>(mac[i]); };
    if (!IsTokenizerWordStart(at(0), at(1)) || EndsTokenizerWord(at(0), at(1)))
        return false;
    for (size_t i = 1; i + 1 < mac.size(); ++i)
        if (EndsTokenizerWord(at(i), at(i + 1)))
            return false;
    return true;
}

// Null and overlong names are refused here, an empty one by IsSingleWord.
bool IsValidNameText(const unsigned char* name)
{
    if (name == nullptr || name[0] > kMaxValidName)
        return false;
    SharedUniString text;
    text.AssignMacPString(name);
    return IsSingleWord(text);
}
