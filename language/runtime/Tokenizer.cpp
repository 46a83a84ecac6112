// The tokenizer and the name and field-reference helpers.
//
// The scanner works on a private copy of the text, so that nothing a hook
// or the block's growth does can move the characters under it. Every read
// is checked against the text's length; a token that cannot be kept (the
// block is full, or memory is short) leaves the block with the tokens so
// far and the first failure with its text offset.
#include "language/runtime/Tokenizer.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageVocabulary.h"

#include "framework/core/Dates.h"
#include "framework/core/DoubleByteScript.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/PStr.h"
#include "framework/core/StringLists.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VValue.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScript.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

NullTokenizerDelegate sNullDelegate;
// Points at the null delegate from the start, so the code below calls through it without a null
// test.
TokenizerDelegate* sDelegate = &sNullDelegate;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("TokenizerDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

constexpr unsigned char kGrave = '`';
constexpr unsigned char kDagger = 0xA0;
constexpr unsigned char kSection = 0xA4;
constexpr unsigned char kPlusMinus = 0xB1;
constexpr unsigned char kLessOrEqual = 0xB2;
constexpr unsigned char kGreaterOrEqual = 0xB3;
constexpr unsigned char kRightGuillemet = 0xC8;
constexpr unsigned char kNonBreakingSpace = 0xCA;
constexpr unsigned char kLeftSingleQuote = 0xD4;
constexpr unsigned char kLozenge = 0xD7;
// A packed reference is a 5-byte Pascal string: this mark, then two 16-bit numbers. The mark tells
// it apart from a name spelled in letters.
constexpr unsigned char kPackedMark = 2;
constexpr int32_t kPackedLength = 5;
// Commands of plug-ins numbered 10000 to 14999 are stored in tokens as packed number pairs; those
// of other plug-ins are stored by name.
constexpr int32_t kFirstPackedPluginID = 10000;
constexpr int32_t kLastPackedPluginID = 14999;

// --- small helpers ---

void PutWord(uint8_t* at, int16_t value)
{
    // Copied bytewise because the words of a token or a packed name may lie at odd addresses; the
    // byte order is the machine's own.
    std::memcpy(at, &value, sizeof value);
}

int16_t GetWord(const uint8_t* at)
{
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Cuts the length to 0..max before it is stored. The length must fit one byte, so max may not pass
// 255, and out needs max + 1 bytes.
void SetPascal(unsigned char* out, const unsigned char* bytes, int32_t length, int32_t max)
{
    if (length > max)
        length = max;
    if (length < 0)
        length = 0;
    out[0] = static_cast<unsigned char>(length);
    std::memcpy(out + 1, bytes, static_cast<size_t>(length));
}

// Appends what still fits and drops the rest: with 250 characters held and 10 more to add, 5 are
// taken at the usual limit of 255.
void AppendPascal(unsigned char* out, const unsigned char* more, int32_t max = 255)
{
    int32_t n = more[0];
    if (out[0] + n > max)
        n = max - out[0];
    if (n <= 0)
        return;
    std::memcpy(out + 1 + out[0], more + 1, static_cast<size_t>(n));
    out[0] = static_cast<unsigned char>(out[0] + n);
}

// An empty first name matches nothing, so list items or fields without a name are not found by an
// empty word.
bool SameName(const unsigned char* a, const unsigned char* b)
{
    return a[0] > 0 && ComparePStrOrdered(a, b) == 0;
}

void TrimTrailingBlanks(std::string& s)
{
    while (!s.empty() && (s.back() == ' ' || static_cast<unsigned char>(s.back()) == kNonBreakingSpace))
        s.pop_back();
}

void ToPascal(const std::string& s, unsigned char* out, int32_t max = 255)
{
    SetPascal(out, reinterpret_cast<const unsigned char*>(s.data()), static_cast<int32_t>(s.size()), max);
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

unsigned char DecimalSeparator()
{
    // Asked anew on each call, so a change of the international settings takes effect with the
    // next character.
    return TbGetIntlResource().decimalSeparator;
}

// The decimal separator starts a word so that a number may begin with it, and "[" does so for
// "[table]field". A colon starts one unless it is the first half of ":=".
bool IsWordStart(unsigned char c, unsigned char next)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' || c == '[')
        return true;
    if (c >= 0x80 && c <= 0x9F)
        return true;
    switch (c) {
    case 0xA7: case 0xAE: case 0xBE: case 0xCE: case 0xCF: case 0xD8:
    case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
        return true;
    default:
        break;
    }
    if (c == ':' && next != '=')
        return true;
    return c == DecimalSeparator();
}

// Blanks, brackets, apostrophes and periods are absent from this list, so a name of several words,
// a "[table]field" and a path of subfields each arrive in ResolveWord as one word. The next
// character matters for the colon alone.
bool EndsWord(unsigned char c, unsigned char next)
{
    switch (c) {
    case '"': case '#': case '%': case '&': case '(': case ')': case '*': case '+': case '-':
    case '/': case ';': case '<': case '=': case '>': case '\\': case '^': case '`': case '{':
    case '|': case '}':
    // The question mark and the tilde end a word too, as they do for the
    // editors' parser: the detokenizer prints operators 19 and 22-24 right
    // after a name, and the text must read back as the same tokens.
    case '?': case '~':
    case 0xA0: case 0xA4: case 0xA5: case 0xB1: case 0xB2: case 0xB3: case 0xC8: case 0xC9:
    case 0xD4: case 0xD7:
        return true;
    case ':':
        return next == '=';
    default:
        return false;
    }
}

// Characters of interprocess and local variable names (upper-cased).
bool IsVariableNameChar(unsigned char c)
{
    const unsigned char u = UpperCaseChar(c);
    if (IsDigit(u) || (u >= 'A' && u <= 'Z') || u == '_' || u == ' ')
        return true;
    switch (u) {
    case 0xA7: case 0xAE: case 0xBE: case 0xCE: case 0xCF:
    case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
        return true;
    default:
        return false;
    }
}

// While the editors scan, a name matches the first table or field of that
// name (the tokenizer takes the last).
bool sFirstMatch = false;

// The table TokenizeTextForTable makes the default for its call; -1 none.
int16_t sDefaultTableOverride = -1;

int16_t DefaultTableNumber()
{
    // An override of 0 counts as well: it is what a definition without a table number of its own
    // gives, and it must hide the delegate's default table.
    if (sDefaultTableOverride >= 0)
        return sDefaultTableOverride;
    return sDelegate->DefaultTable();
}

bool TableNameOf(int16_t table, bool display, unsigned char* name)
{
    // Emptied first, so that the buffer holds a valid empty string when the delegate answers false
    // without writing.
    name[0] = 0;
    return sDelegate->TableName(table, display, name);
}

bool FieldNameOf(Handle definition, int16_t field, bool display, unsigned char* name)
{
    name[0] = 0;
    // The definition is tested before the delegate is asked; a null one answers false and leaves
    // the name empty.
    return definition != nullptr && sDelegate->FieldName(definition, field, display, name);
}

int16_t TableNumberOf(Handle definition)
{
    return definition != nullptr ? sDelegate->TableNumberOf(definition) : 0;
}

// The items of a string list in the chain; 0 when it is missing.
int16_t StringListCount(int16_t list)
{
    Handle h = TbGetResource(FourCC("STR#"), list);
    // A string list starts with a 16-bit count, so a block of fewer than 2 bytes has none to read
    // and counts as an empty list.
    if (h == nullptr || *h == nullptr || TbGetHandleSize(h) < 2)
        return 0;
    const int16_t count = GetWord(reinterpret_cast<const uint8_t*>(*h));
    return count > 0 ? count : 0;
}

// --- the command-name index ---

struct CommandIndex {
    bool built = false;
    // The list the index was built from. FindCommandByName rebuilds when LanguageNamesListID has
    // changed since.
    int16_t list = 0;
    // The number beside each name is its 1-based place in the list, which is also the command
    // number stored in tokens.
    std::vector<std::pair<std::vector<unsigned char>, int16_t>> names;   // Pascal names, in order
};
CommandIndex sCommandIndex;

void BuildCommandIndex()
{
    sCommandIndex.names.clear();
    sCommandIndex.list = LanguageNamesListID;
    const int16_t count = StringListCount(LanguageNamesListID);
    unsigned char item[256];
    for (int16_t i = 1; i <= count; ++i) {
        GetListString(item, LanguageNamesListID, i);
        // Empty items are left out of the index but still counted by i, so the commands after them
        // keep their numbers.
        if (item[0] == 0)
            continue;
        sCommandIndex.names.emplace_back(std::vector<unsigned char>(item, item + item[0] + 1), i);
    }
    // ComparePStrOrdered is read here as answering 1 when its first name sorts first. The binary
    // search in FindCommandByName relies on the same reading, so the two must change together.
    std::stable_sort(sCommandIndex.names.begin(), sCommandIndex.names.end(), [](const auto& a, const auto& b) {
        return ComparePStrOrdered(a.first.data(), b.first.data()) == 1;
    });
    sCommandIndex.built = true;
}

// --- the scanner ---

struct Scanner {
    std::string text;
    // The next character to read. The scanning functions are entered with the character that chose
    // them already consumed.
    int32_t pos = 0;
    Handle definition = nullptr;
    Handle code = nullptr;
    bool keepTable0 = false;
    bool doubleByte = false;
    // Where the current token began, set by Scan before it consumes anything. It becomes the error
    // offset and the start of the editors' token places.
    int32_t tokenStart = 0;
    int16_t error = 0;
    int16_t errorOffset = -1;
    // The editors' scan: their rules, the tokens with their places in the
    // text, and the first word the rules refused (EditorScanError).
    const EditorScanRules* editor = nullptr;
    // Null outside the editors' scan; otherwise it receives a copy of each token that was really
    // appended to the block.
    std::vector<EditorScanToken>* editorTokens = nullptr;
    int32_t editorError = 0;

    void EditorError(int32_t code)
    {
        // The first reason wins; later ones in the same line are dropped.
        if (editorError == 0)
            editorError = code;
    }

    int32_t Length() const { return static_cast<int32_t>(text.size()); }
    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(text.data()); }
    // Answers 0 outside the text, so lookahead of one or two characters needs no length test of
    // its own.
    unsigned char At(int32_t i) const { return i >= 0 && i < Length() ? Bytes()[i] : 0; }

    // The next character after the digraph table, consumed.
    unsigned char Take()
    {
        int32_t taken = 1;
        const unsigned char c = MapDigraph(Bytes(), Length(), pos, &taken);
        pos += taken;
        return c;
    }
    // Like Take, but without moving on. The caller adds the count to pos itself, and a count of 0
    // means the end of the text.
    unsigned char Peek(int32_t* taken) const
    {
        if (pos >= Length()) {
            *taken = 0;
            return 0;
        }
        return MapDigraph(Bytes(), Length(), pos, taken);
    }

    void Append(const TokenBuffer& token)
    {
        // The block's own limit is told apart from a shortage of memory
        // (the writers leave the same word for both).
        const int32_t used = CodeBlockLength(code);
        int16_t failure = 0;
        if (used + TokenSize(token.bytes) > kMaxCodeBytes) {
            failure = kTokenizeErrTooLong;
        } else {
            // Cleared so that a value left by an earlier call is not taken for a failure of this
            // append.
            LastToolboxError = 0;
            if (doubleByte)
                AppendToken(code, token.bytes);
            else
                AppendTokenBuffered(code, token.bytes);
            if (LastToolboxError != 0)
                failure = kTokenizeErrMemory;
        }
        // Only the first failure is recorded, with the start of the token that met it.
        if (failure != 0 && error == 0) {
            error = failure;
            errorOffset = static_cast<int16_t>(tokenStart);
        }
        // The scanning functions consume a token's characters before they append it, so pos is its
        // end here. The pieces of one long literal therefore share one place in the text.
        if (editorTokens != nullptr && failure == 0)
            editorTokens->push_back({tokenStart, pos, token});
    }
};

TokenBuffer NewToken(uint8_t kind)
{
    TokenBuffer t;
    // Zeroed whole, so that fields a caller leaves unset read as an empty name, table 0 or a path
    // of no steps.
    std::memset(t.bytes, 0, sizeof t.bytes);
    t.bytes[0] = kind;
    return t;
}

void AppendSimple(Scanner& s, uint8_t kind)
{
    s.Append(NewToken(kind));
}

void AppendOperator(Scanner& s, uint8_t code)
{
    TokenBuffer t = NewToken(TokOperator);
    t.bytes[2] = code;
    s.Append(t);
}

void AppendName(Scanner& s, uint8_t kind, const unsigned char* name, int32_t max)
{
    TokenBuffer t = NewToken(kind);
    // Names lie as a Pascal string from byte 2, while the texts of AppendText start at byte 4;
    // readers choose the offset by the token's kind.
    SetPascal(t.bytes + 2, name + 1, name[0], max);
    s.Append(t);
}

void AppendText(Scanner& s, uint8_t kind, const std::string& text)
{
    TokenBuffer t = NewToken(kind);
    ToPascal(text, t.bytes + 4, kMaxTokenizedWord);
    s.Append(t);
}

void AppendUnknown(Scanner& s, const std::string& word)
{
    AppendText(s, TokUnknownName, word);
}

// Writes the field at byte 2, the table at 4, the count of subfield steps at 6 and the steps from
// 8. A path {3, 1} gives count 2 with the words 3 and 1 at bytes 8 and 10.
void AppendField(Scanner& s, int16_t field, int16_t table, const std::vector<int16_t>& path)
{
    TokenBuffer t = NewToken(TokField);
    PutWord(t.bytes + 2, field);
    PutWord(t.bytes + 4, table);
    // The count stored is the shortened one, so that readers do not walk past the steps that were
    // copied.
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(path.size()), kMaxCopiedFieldPath);
    PutWord(t.bytes + 6, static_cast<int16_t>(n));
    for (int32_t i = 0; i < n; ++i)
        PutWord(t.bytes + 8 + 2 * i, path[static_cast<size_t>(i)]);
    s.Append(t);
}

// Chooses the table number for a field written without brackets: the definition's own when the
// editor's rules ask for it, 0 when the caller wants it kept open, and the default table
// otherwise.
int16_t TableForBareField(const Scanner& s)
{
    if (s.editor != nullptr && s.editor->definitionTable && s.definition != nullptr)
        return TableNumberOf(s.definition);
    return s.keepTable0 ? 0 : DefaultTableNumber();
}

// Characters up to the closing delimiter (consumed) or the end, at most
// 80 kept; with escapes, the ones the detokenizer writes are read back.
std::string CollectDelimited(Scanner& s, unsigned char delimiter, bool escapes)
{
    std::string out;
    while (s.pos < s.Length()) {
        unsigned char c = s.At(s.pos++);
        // A missing closing delimiter is no error: the literal then runs to the end of the text.
        if (c == delimiter)
            break;
        // An escape that is not recognised leaves the backslash as an ordinary character, and the
        // one after it is read in the next round. A recognised one such as \" is consumed here, so
        // that its quote does not close the literal.
        if (escapes && c == '\\' && s.pos < s.Length()) {
            const unsigned char e = s.At(s.pos);
            unsigned char value = 0;
            bool known = true;
            switch (e) {
            case 'n': case 'N': value = '\n'; break;
            case 'r': case 'R': value = '\r'; break;
            case 't': case 'T': value = '\t'; break;
            case '\\': case '"': case '\'': case '?': value = e; break;
            case 'x': case 'X': {
                // The editors read a backslash and an x as they stand.
                if (s.editor != nullptr) {
                    known = false;
                    break;
                }
                auto hex = [](unsigned char h) -> int {
                    if (IsDigit(h)) return h - '0';
                    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                    return -1;
                };
                // pos stands on the x, so the digits are one and two places on. For \x41 they give
                // 4 * 16 + 1 = 65; pos moves by 2 here and by 1 more below, which puts it after
                // the last digit.
                const int hi = hex(s.At(s.pos + 1));
                const int lo = hex(s.At(s.pos + 2));
                if (hi >= 0 && lo >= 0 && s.pos + 2 < s.Length()) {
                    value = static_cast<unsigned char>(hi * 16 + lo);
                    s.pos += 2;
                } else {
                    known = false;
                }
                break;
            }
            default: known = false; break;
            }
            if (known) {
                ++s.pos;
                c = value;
            }
        }
        // Characters past the limit are dropped but still consumed, since the scan must reach the
        // closing delimiter before it goes on.
        if (s.editor != nullptr || static_cast<int32_t>(out.size()) < kMaxTokenizedWord)
            out.push_back(static_cast<char>(c));
    }
    return out;
}

void ScanComment(Scanner& s)
{
    // A comment takes the rest of the text, so nothing after it is tokenized.
    std::string rest;
    while (s.pos < s.Length()) {
        const unsigned char c = s.At(s.pos++);
        if (s.editor != nullptr || static_cast<int32_t>(rest.size()) < kMaxTokenizedWord)
            rest.push_back(static_cast<char>(c));
    }
    if (s.editor == nullptr) {
        AppendText(s, TokComment, rest);
        return;
    }
    // The editors keep a long comment whole, in pieces of what a token holds.
    size_t at = 0;
    // The test stands at the end so that an empty comment still gives one token.
    do {
        TokenBuffer t = NewToken(TokComment);
        ToPascal(rest.substr(at, kMaxEditorLiteral), t.bytes + 4, kMaxEditorLiteral);
        s.Append(t);
        at += kMaxEditorLiteral;
    } while (at < rest.size());
}

void ScanString(Scanner& s)
{
    const std::string value = CollectDelimited(s, '"', /*escapes=*/true);
    if (s.editor == nullptr) {
        TokenBuffer t = NewToken(TokConstant);
        t.bytes[2] = kConstantString;
        ToPascal(value, t.bytes + 4, kMaxTokenizedWord);
        s.Append(t);
        return;
    }
    // The editors keep a long literal whole: a sum of constants that each
    // hold what a token holds.
    size_t at = 0;
    // A literal one character longer than two full pieces becomes three constants joined by two
    // plus operators (code 0), and an empty literal still gives one constant.
    do {
        if (at > 0)
            AppendOperator(s, 0);
        TokenBuffer t = NewToken(TokConstant);
        t.bytes[2] = kConstantString;
        ToPascal(value.substr(at, kMaxEditorLiteral), t.bytes + 4, kMaxEditorLiteral);
        s.Append(t);
        at += kMaxEditorLiteral;
    } while (at < value.size());
}

// The editors' date and time literals: only the characters a date or a
// time is written with, and not too many; anything else keeps the text as
// an unknown name behind its delimiter.
bool EditorLiteralFits(const std::string& text, const char* others, size_t limit)
{
    // Empty text passes, so an empty literal goes on to be converted as a date or a time.
    if (text.size() > limit)
        return false;
    return std::all_of(text.begin(), text.end(), [&](char c) {
        return IsDigit(static_cast<unsigned char>(c)) || std::strchr(others, c) != nullptr;
    });
}

// Puts the delimiter's spelling from the symbol list back in front, so the unknown name shows the
// literal as it was begun. The closing delimiter is consumed and not kept.
void AppendEditorLiteralAsUnknown(Scanner& s, int16_t delimiterItem, const std::string& text)
{
    unsigned char delimiter[256];
    GetListString(delimiter, kSymbolList, delimiterItem);
    std::string word(reinterpret_cast<const char*>(delimiter + 1), delimiter[0]);
    word += text;
    TokenBuffer t = NewToken(TokUnknownName);
    ToPascal(word, t.bytes + 4, kMaxEditorUnknownLiteral);
    s.Append(t);
}

void ScanDate(Scanner& s)
{
    unsigned char text[256];
    const std::string written = CollectDelimited(s, '!', false);
    // Only the editors check the characters; elsewhere whatever stands between the delimiters goes
    // to TextToDate.
    if (s.editor != nullptr && !EditorLiteralFits(written, " /-.", kMaxEditorDateLength)) {
        AppendEditorLiteralAsUnknown(s, kSymbolDateDelimiter, written);
        return;
    }
    ToPascal(written, text);
    VDateRecord date{0, 0, 0};
    TextToDate(text, &date);
    TokenBuffer t = NewToken(TokConstant);
    t.bytes[2] = kConstantDate;
    // The order in the token is day, month, year, one word each, whatever order the text was
    // written in.
    PutWord(t.bytes + 4, date.day);
    PutWord(t.bytes + 6, date.month);
    PutWord(t.bytes + 8, date.year);
    s.Append(t);
}

// Scans what follows a dagger, either an operator or a time literal. Because two daggers in a row
// are operator 24, a time literal needs at least one character between its delimiters.
void ScanDagger(Scanner& s)
{
    // "??", "?+" and "?-" spelled with the dagger are operators.
    const int32_t before = s.pos;
    if (s.pos < s.Length()) {
        const unsigned char next = s.Take();
        if (next == kDagger || next == '+' || next == '-') {
            AppendOperator(s, next == '+' ? 22 : next == '-' ? 23 : 24);
            return;
        }
        // Take may have consumed more than one character for a digraph, so the saved position is
        // put back instead of stepping back by one.
        s.pos = before;
    }
    std::string value;
    while (s.pos < s.Length()) {
        const unsigned char c = s.Take();
        // The editors accept a plain question mark as the closing delimiter too.
        if (c == kDagger || (s.editor != nullptr && c == '?'))
            break;
        if (static_cast<int32_t>(value.size()) < kMaxTokenizedWord)
            value.push_back(static_cast<char>(c));
    }
    if (s.editor != nullptr && !EditorLiteralFits(value, " :", kMaxEditorTimeLength)) {
        AppendEditorLiteralAsUnknown(s, kSymbolTimeDelimiter, value);
        return;
    }
    unsigned char text[256];
    ToPascal(value, text);
    int32_t seconds = 0;
    TextToTime(text, &seconds);
    TokenBuffer t = NewToken(TokConstant);
    t.bytes[2] = kConstantTime;
    // A time is kept as a 32-bit count of seconds from byte 4.
    std::memcpy(t.bytes + 4, &seconds, sizeof seconds);
    s.Append(t);
}

void ScanPackedReference(Scanner& s)
{
    std::string value;
    while (s.pos < s.Length()) {
        const unsigned char c = s.Take();
        if (c == kLeftSingleQuote)
            break;
        if (static_cast<int32_t>(value.size()) < kMaxTokenizedWord)
            value.push_back(static_cast<char>(c));
    }
    unsigned char text[256];
    unsigned char name[256];
    ToPascal(value, text);
    // The packed name is made in both cases; the answer only decides whether the token is a named
    // constant or a plug-in command.
    const bool constant = ParsePackedReference(name, text);
    AppendName(s, constant ? TokConstantRef : TokPluginCommand, name, kMaxTokenName);
}

// After a lozenge or a dollar sign: the name's characters.
std::string CollectVariableName(Scanner& s, bool dollar)
{
    // Stops in front of the first character that cannot belong to a name, and leaves it for Scan.
    // Blanks at the end are consumed though not kept, and the answer may be empty.
    std::string name;
    for (;;) {
        int32_t taken = 0;
        const unsigned char c = s.Peek(&taken);
        if (taken == 0 || !(IsVariableNameChar(c) || (dollar && c == '$')))
            break;
        s.pos += taken;
        if (static_cast<int32_t>(name.size()) < kMaxTokenizedWord)
            name.push_back(static_cast<char>(c));
    }
    TrimTrailingBlanks(name);
    return name;
}

// A lozenge with no name after it still gives a token, with an empty name.
void ScanInterprocess(Scanner& s)
{
    unsigned char name[256];
    ToPascal(CollectVariableName(s, false), name, kMaxTokenizedName);
    AppendName(s, TokInterprocessVar, name, kMaxTokenName);
}

// Tells three forms apart: a dollar sign alone or before a brace, a parameter number, and a local
// variable's name.
void ScanDollar(Scanner& s)
{
    const std::string name = CollectVariableName(s, true);
    if (name.empty()) {
        TokenBuffer t = NewToken(TokParameter);
        // "${" stores -1, which marks a parameter whose number is computed; a dollar sign with
        // nothing usable after it stores 0. The brace itself is left for the next token.
        PutWord(t.bytes + 2, static_cast<int16_t>(s.At(s.pos) == '{' ? -1 : 0));
        s.Append(t);
        return;
    }
    // Further dollar signs and blanks do not spoil a number and are skipped when it is read, so "$
    // 1" is parameter 1.
    const bool number = std::all_of(name.begin(), name.end(), [](char c) {
        return IsDigit(static_cast<unsigned char>(c)) || c == '$' || c == ' ';
    });
    unsigned char text[256];
    if (number) {
        // A parameter number beyond what the token holds would wrap into
        // a number no method has; it stays visible as an unknown name.
        int32_t value = 0;
        // Digits stop being added once the value passes 32767, so a long row of them cannot
        // overflow: "$400000" stops at 40000 and becomes an unknown name.
        for (char c : name)
            if (IsDigit(static_cast<unsigned char>(c)) && value <= 32767)
                value = value * 10 + (c - '0');
        if (value > 32767) {
            AppendUnknown(s, "$" + name);
            return;
        }
        TokenBuffer t = NewToken(TokParameter);
        PutWord(t.bytes + 2, static_cast<int16_t>(value));
        s.Append(t);
        return;
    }
    ToPascal(name, text, kMaxTokenizedName);
    AppendName(s, TokLocalVar, text, kMaxTokenName);
}

// Punctuation and operators; false when c is none of them.
bool ScanOperator(Scanner& s, unsigned char c)
{
    // c is already consumed, so pos stands on the character after it. A false answer consumes
    // nothing more, which lets Scan try the same character as the start of a word.
    const unsigned char next = s.At(s.pos);
    auto take = [&](int32_t n) { s.pos += n; };
    switch (c) {
    case '(': AppendSimple(s, TokOpenParen); return true;
    case ')': AppendSimple(s, TokCloseParen); return true;
    case ';': AppendSimple(s, TokSemicolon); return true;
    case '{': AppendSimple(s, TokOpenBrace); return true;
    case '}': AppendSimple(s, TokCloseBrace); return true;
    case kSection: AppendSimple(s, TokNameOf); return true;
    case kLessOrEqual: AppendSimple(s, TokOpenCharIndex); return true;
    case kGreaterOrEqual: AppendSimple(s, TokCloseCharIndex); return true;
    case kRightGuillemet: AppendSimple(s, TokDereference); return true;
    case ':':
        // A colon without "=" is no operator; IsWordStart accepts it as the start of a word
        // instead.
        if (next != '=')
            return false;
        take(1);
        AppendSimple(s, TokAssign);
        return true;
    case '+': AppendOperator(s, 0); return true;
    case '-':
        // "->" is a second spelling of the dereference mark; other minus signs are operator 1.
        if (next == '>') {
            take(1);
            AppendSimple(s, TokDereference);
        } else {
            AppendOperator(s, 1);
        }
        return true;
    case '/':
        if (next == '/') {
            take(1);
            AppendOperator(s, 20);
        } else {
            AppendOperator(s, 2);
        }
        return true;
    case '*':
        if (next == '/' || next == '+') {
            take(1);
            AppendOperator(s, next == '/' ? 15 : 14);
        } else {
            AppendOperator(s, 3);
        }
        return true;
    // "<<" is operator 21 unless ">" follows. In "a<<>b" the first sign is then a plain less-than,
    // and the "<>" that opens an interprocess variable stays together for the next token.
    case '<':
        if (next == '=') {
            take(1);
            AppendOperator(s, 11);
        } else if (next == '<' && s.At(s.pos + 1) != '>') {
            take(1);
            AppendOperator(s, 21);
        } else {
            AppendOperator(s, 4);
        }
        return true;
    case '>':
        // ">>" gives the same operator 20 as "//", just as "<<" and a double backslash share 21.
        // The block does not record which spelling was typed.
        if (next == '=' || next == '>') {
            take(1);
            AppendOperator(s, next == '=' ? 12 : 20);
        } else {
            AppendOperator(s, 5);
        }
        return true;
    case '=': AppendOperator(s, 6); return true;
    case '#': AppendOperator(s, 7); return true;
    case '&': AppendOperator(s, 8); return true;
    case '|': AppendOperator(s, 9); return true;
    case '^':
        if (next == '|') {
            take(1);
            AppendOperator(s, 18);
        } else {
            AppendOperator(s, 10);
        }
        return true;
    case kPlusMinus: AppendOperator(s, 13); return true;
    case '\\':
        if (next == '\\') {
            take(1);
            AppendOperator(s, 21);
        } else {
            AppendOperator(s, 16);
        }
        return true;
    case '%': AppendOperator(s, 17); return true;
    case '~': AppendOperator(s, 19); return true;
    case '?':
        // A lone question mark ends up as operator 24 like a doubled one. In the editors' scan
        // Scan has caught the lone one before this point.
        if (next == '+' || next == '-' || next == '?') {
            take(1);
            AppendOperator(s, next == '+' ? 22 : next == '-' ? 23 : 24);
        } else {
            AppendOperator(s, 24);
        }
        return true;
    default:
        return false;
    }
}

// --- resolving words ---

// "[table]field" split; false when the brackets are not as they must be.
bool SplitBracketed(const std::string& designation, std::string& table, std::string& field)
{
    // The opening bracket must be the first character, and the first closing bracket ends the
    // table name. "[People]Name" gives "People" and "Name"; "[People]" gives an empty field name.
    const size_t open = designation.find('[');
    const size_t close = designation.find(']');
    if (open != 0 || close == std::string::npos || close < 1)
        return false;
    table = designation.substr(1, close - 1);
    field = designation.substr(close + 1);
    return true;
}

// A field designation: "[table]field" or a bare field of the scanner's
// table definition (table 0).
bool ResolveDesignation(const Scanner& s, const std::string& designation, int16_t* table, int16_t* field)
{
    // Answers true only when a field was found, so a table in brackets with no field after it is
    // refused here, unlike in ResolveBracketWord.
    unsigned char name[256];
    if (designation.find('[') != std::string::npos) {
        std::string tableName;
        std::string fieldName;
        if (!SplitBracketed(designation, tableName, fieldName))
            return false;
        ToPascal(tableName, name);
        *table = FindTableByName(name);
        if (*table == 0)
            return false;
        ToPascal(fieldName, name);
        *field = FindFieldByName(name, *table, nullptr);
        return *field != 0;
    }
    ToPascal(designation, name);
    *table = 0;
    *field = FindFieldByName(name, 0, s.definition);
    return *field != 0;
}

Handle DefinitionFor(const Scanner& s, int16_t table)
{
    // Table 0 stands for the definition being scanned, not for a table of the structure.
    return table == 0 ? s.definition : StructureTableDefinition(table);
}

// Resolves a path such as [A]B'C'D: B must be a subtable field of A, C a subtable field inside it,
// and D may have any type. The token then names field B with the path {C, D}. One step that fails
// turns the whole word into an unknown name.
void ResolveSubfieldWord(Scanner& s, const std::string& word)
{
    std::vector<std::string> parts;
    // The loop runs one place past the end so that the last part is added as well. An apostrophe
    // at the end adds an empty part, which matches no subfield.
    size_t start = 0;
    for (size_t i = 0; i <= word.size(); ++i)
        if (i == word.size() || word[i] == '\'') {
            parts.push_back(word.substr(start, i - start));
            start = i + 1;
        }
    int16_t table = 0;
    int16_t field = 0;
    if (!ResolveDesignation(s, parts[0], &table, &field)) {
        AppendUnknown(s, word);
        return;
    }
    Handle definition = DefinitionFor(s, table);
    if (StructureFieldType(definition, field) != kSubtableFieldType) {
        AppendUnknown(s, word);
        return;
    }
    Handle current = StructureSubtableDefinition(definition, field);
    std::vector<int16_t> path;
    unsigned char name[256];
    for (size_t i = 1; i < parts.size(); ++i) {
        ToPascal(parts[i], name);
        const int16_t sub = FindSubfieldByName(name, current);
        if (sub == 0) {
            AppendUnknown(s, word);
            return;
        }
        path.push_back(sub);
        // Going down happens after the step is stored, so the last part may itself be a subtable
        // field.
        if (StructureFieldType(current, sub) == kSubtableFieldType) {
            current = StructureSubtableDefinition(current, sub);
        } else if (i + 1 < parts.size()) {
            // Only a subtable field leads one level deeper.
            AppendUnknown(s, word);
            return;
        }
    }
    // Replaced only now: the lookups above need 0 to mean the scanner's own definition, while the
    // token needs the table it is to carry.
    if (table == 0)
        table = TableForBareField(s);
    AppendField(s, field, table, path);
}

// "[table]" without a field gives a field token with field 0, which the printing functions show as
// the table alone. An unknown table or field keeps the whole word as an unknown name.
void ResolveBracketWord(Scanner& s, const std::string& word)
{
    std::string tableName;
    std::string fieldName;
    unsigned char name[256];
    if (!SplitBracketed(word, tableName, fieldName)) {
        AppendUnknown(s, word);
        return;
    }
    ToPascal(tableName, name);
    const int16_t table = FindTableByName(name);
    int16_t field = 0;
    if (table != 0 && !fieldName.empty()) {
        ToPascal(fieldName, name);
        field = FindFieldByName(name, table, nullptr);
        if (field == 0) {
            AppendUnknown(s, word);
            return;
        }
    }
    if (table == 0) {
        AppendUnknown(s, word);
        return;
    }
    AppendField(s, field, table, {});
}

bool StartsNumber(const std::string& word)
{
    const unsigned char c = static_cast<unsigned char>(word[0]);
    return IsDigit(c) || c == DecimalSeparator();
}

void AppendNumber(Scanner& s, const std::string& word)
{
    unsigned char text[256];
    ToPascal(word, text);
    TokenBuffer t = NewToken(TokConstant);
    // A hexadecimal number becomes a 4-byte longint and every other number an 8-byte real, both
    // from byte 4. Byte 2 tells the reader which one it is.
    if (word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        t.bytes[2] = kConstantLongint;
        const int32_t value = HexPStrToLong(text);
        std::memcpy(t.bytes + 4, &value, sizeof value);
    } else {
        t.bytes[2] = kConstantReal;
        double value = 0;
        (void)TextToReal(text, &value, /*dot=*/false);   // unreadable text reads as 0
        std::memcpy(t.bytes + 4, &value, sizeof value);
    }
    s.Append(t);
}

// Whether the editors read the word as a number: digits, commas and
// periods, or a hexadecimal number after "0x".
bool EditorNumberWord(const std::string& word)
{
    // Stricter than StartsNumber: "12ab" is a number to the plain tokenizer, while the editors let
    // it fall through to a process variable's name.
    if (!StartsNumber(word))
        return false;
    const bool hex = word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    for (size_t i = hex ? 2 : 0; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (!(IsDigit(c) || c == ',' || c == '.' || (hex && std::isxdigit(c))))
            return false;
    }
    return true;
}

// A name the editors refuse: an unknown name, with the reason kept.
void RefuseName(Scanner& s, const std::string& word, int32_t reason)
{
    s.EditorError(reason);
    AppendUnknown(s, word);
}

// Tries the kinds of name in a fixed order, and the first match wins: field, command, method,
// plug-in command, keyword, named constant, number and at last process variable. Moving one step
// changes what existing text means; a method that bears a keyword's name, for instance, is taken
// as the method.
void ResolveWord(Scanner& s, const std::string& word)
{
    if (word.empty())
        return;
    if (word.find('\'') != std::string::npos) {
        ResolveSubfieldWord(s, word);
        return;
    }
    if (word.find('[') != std::string::npos) {
        // For the editors a bracket opens a word or is out of place.
        if (s.editor != nullptr && (word[0] != '[' || word.find(']') == std::string::npos)) {
            RefuseName(s, word, kEditorErrBracket);
            return;
        }
        ResolveBracketWord(s, word);
        return;
    }
    unsigned char name[256];
    ToPascal(word, name);
    // A bare name is looked up in the scanned table's definition. With a null definition nothing
    // matches and the search goes on to commands.
    if (const int16_t field = FindFieldByName(name, 0, s.definition); field != 0) {
        AppendField(s, field, TableForBareField(s), {});
        return;
    }
    if (const int16_t command = FindCommandByName(name); command != 0) {
        // A command the editor's rules forbid becomes an unknown name without a recorded reason,
        // whereas a forbidden method goes through RefuseName.
        if (s.editor != nullptr && s.editor->commandAllowed != nullptr
            && !s.editor->commandAllowed(command, s.editor->context)) {
            AppendUnknown(s, word);
            return;
        }
        TokenBuffer t = NewToken(TokCommand);
        PutWord(t.bytes + 2, command);
        s.Append(t);
        return;
    }
    // FindMethod fills in the method's stored name, and that is what the token carries, not the
    // spelling typed.
    unsigned char stored[256] = {0};
    if (sDelegate->FindMethod(name, stored)) {
        if (static_cast<int32_t>(word.size()) > kMaxTokenizedName)
            RefuseName(s, word, kEditorErrName);
        else if (s.editor != nullptr && s.editor->methodAllowed != nullptr
            && !s.editor->methodAllowed(stored, s.editor->context))
            RefuseName(s, word, kEditorErrName);
        else
            AppendName(s, TokMethodCall, stored, kMaxTokenName);
        return;
    }
    if (const int16_t index = sDelegate->FindPluginCommand(name); index > 0) {
        // A restricted editor never takes a plug-in command.
        if (s.editor != nullptr && s.editor->restricted) {
            AppendUnknown(s, word);
            return;
        }
        unsigned char tokenName[256];
        PluginCommandTokenName(tokenName, index);
        AppendName(s, TokPluginCommand, tokenName, kMaxTokenName);
        return;
    }
    if (const int16_t keyword = FindKeywordByName(name); keyword != 0) {
        AppendSimple(s, KeywordTokenKind(keyword));
        return;
    }
    // In the double-byte scan a number is recognised before named constants are searched.
    // Otherwise the constants come first, so one whose name begins with a digit can still be
    // found.
    if (s.doubleByte && StartsNumber(word)) {
        AppendNumber(s, word);
        return;
    }
    // A match rewrites name, either to the stored spelling or to a packed reference, and the token
    // takes the new contents. Without a match name is unchanged and serves the steps below.
    if (LookupNamedConstant(name)) {
        AppendName(s, TokConstantRef, name, kMaxTokenName);
        return;
    }
    if (s.editor != nullptr ? EditorNumberWord(word) : StartsNumber(word)) {
        AppendNumber(s, word);
        return;
    }
    // A word that matched nothing is taken as a process variable if its length allows; no check is
    // made that such a variable exists.
    if (static_cast<int32_t>(word.size()) <= kMaxTokenizedName)
        AppendName(s, TokProcessVar, name, kMaxTokenName);
    else
        RefuseName(s, word, kEditorErrName);
}

void ScanWord(Scanner& s, unsigned char first)
{
    std::string word(1, static_cast<char>(first));
    for (;;) {
        int32_t taken = 0;
        const unsigned char c = s.Peek(&taken);
        if (taken == 0)
            break;
        // Looks behind the whole character as Peek counted it, so that a digraph's second half is
        // not taken for the next character.
        const unsigned char next = s.At(s.pos + taken);
        if (EndsWord(c, next))
            break;
        // A two-byte character stays whole in the double-byte scanner.
        if (s.doubleByte && s.pos + 1 < s.Length()
            && CharByteClass(s.Bytes(), static_cast<int16_t>(s.pos)) == kTbFirstByte) {
            // Both bytes are kept or neither, so the limit cannot cut a character in half. The
            // second byte is also kept from being tested as the end of the word.
            if (static_cast<int32_t>(word.size()) + 2 <= kMaxTokenizedWord)
                word.append(s.text, static_cast<size_t>(s.pos), 2);
            s.pos += 2;
            continue;
        }
        if (static_cast<int32_t>(word.size()) < kMaxTokenizedWord)
            word.push_back(static_cast<char>(c));
        s.pos += taken;
    }
    // Words may hold blanks, so those between a name and the operator after it were collected too
    // and must go before the lookup.
    TrimTrailingBlanks(word);
    ResolveWord(s, word);
}

// Main loop. The first character after the digraph table chooses the scanning function: comments
// and literals first, then variables, operators and last words. Operators must come before words,
// since a colon can begin either. Each function appends its tokens through Scanner::Append.
void Scan(Scanner& s)
{
    while (s.pos < s.Length()) {
        s.tokenStart = s.pos;
        unsigned char c = s.Take();
        if (c == 0)
            c = 1;   // a NUL in the text starts nothing
        const unsigned char next = s.At(s.pos);
        if (c == kGrave) {
            ScanComment(s);
        } else if (c == '"') {
            ScanString(s);
        } else if (c == '!') {
            ScanDate(s);
        } else if (c == kDagger) {
            ScanDagger(s);
        } else if (c == kLeftSingleQuote) {
            ScanPackedReference(s);
        } else if (c == kLozenge) {
            ScanInterprocess(s);
        } else if (c == '$') {
            ScanDollar(s);
        } else if (s.editor != nullptr && c == '?' && next != '?' && next != '+' && next != '-') {
            // For the editors a lone question mark is a fault, not an operator.
            s.EditorError(kEditorErrQuestionMark);
        } else if (ScanOperator(s, c)) {
            // done
        } else if (IsWordStart(c, next)) {
            ScanWord(s, c);
        }
        // Anything else (blanks, commas, periods) is skipped.
    }
}

int16_t Tokenize(Handle definition, Handle code, Handle text, int16_t length, uint8_t keepTable0, bool doubleByte,
    int16_t* errorOffset)
{
    if (errorOffset != nullptr)
        *errorOffset = -1;
    // Refused before anything is changed; LastToolboxError is not set on this path.
    if (code == nullptr || *code == nullptr)
        return kTokenizeErrBadArgument;
    Scanner s;
    s.definition = definition;
    s.code = code;
    s.keepTable0 = keepTable0 != 0;
    s.doubleByte = doubleByte;
    int32_t held = 0;
    if (text != nullptr && *text != nullptr && length > 0) {
        // Takes the smaller of the stated length and the handle's size, so the copy stays inside
        // the block. A shortfall is reported after the scan.
        held = std::min<int32_t>(length, TbGetHandleSize(text));
        s.text.assign(*text, static_cast<size_t>(held));
    }
    // This header word is lent to the buffered appender as the allocated size during the scan, so
    // the caller's value is kept here and put back at the end.
    const int16_t savedWord = GetWord(reinterpret_cast<const uint8_t*>(*code) + kCodeLineWordOffset);
    // The buffered appender takes word 0 as the allocated size.
    TbSetHandleSize(code, kCodeBufferStep);
    // When the larger buffer cannot be had, the scan starts from the size of an empty block.
    if (TbMemError() != 0)
        TbSetHandleSize(code, kEmptyCodeBlockSize);
    PutWord(reinterpret_cast<uint8_t*>(*code) + kCodeLineWordOffset, static_cast<int16_t>(TbGetHandleSize(code)));
    // A used length of 0 discards the tokens the block held; its contents are replaced, not added
    // to.
    PutWord(reinterpret_cast<uint8_t*>(*code) + kCodeUsedLengthOffset, 0);
    Scan(s);
    // Read back from the header, where the appenders keep it, and through *code again because the
    // block may have moved while it grew.
    const int16_t used = GetWord(reinterpret_cast<const uint8_t*>(*code) + kCodeUsedLengthOffset);
    // Gives back the unused part of the buffer and keeps the header, the tokens and the spare
    // bytes.
    TbSetHandleSize(code, used + kCodeHeaderSize + kCodeSpareBytes);
    PutWord(reinterpret_cast<uint8_t*>(*code) + kCodeLineWordOffset, savedWord);
    // An error met during the scan takes precedence over the short handle, which is reported at
    // the offset where the characters ran out.
    if (s.error == 0 && length > held) {
        // The text handle holds fewer characters than the length says.
        s.error = kTokenizeErrBadArgument;
        s.errorOffset = static_cast<int16_t>(held);
    }
    if (errorOffset != nullptr)
        *errorOffset = s.errorOffset;
    // LastToolboxError knows two causes: a shortage of memory and, for every other failure, a full
    // block. Callers that need the exact cause and place use CheckTokenizedText.
    LastToolboxError = s.error == 0 ? 0 : s.error == kTokenizeErrMemory ? kTbMemFullErr : kCodeBlockFullErr;
    return s.error;
}

// --- subtables ---

// The path from definition's subtable fields down to target; true when found.
bool FindSubtablePath(Handle definition, Handle target, std::vector<int16_t>& path, int32_t depth)
{
    // The depth limit ends the recursion if definitions are nested in a circle.
    if (definition == nullptr || depth > 16)
        return false;
    const int16_t count = StructureFieldCount(definition);
    for (int16_t f = 1; f <= count; ++f) {
        if (StructureFieldType(definition, f) != kSubtableFieldType)
            continue;
        Handle sub = StructureSubtableDefinition(definition, f);
        if (sub == nullptr)
            continue;
        // The field is pushed before going down and popped when that branch fails, so on success
        // the path holds exactly the chain of fields that leads to target.
        path.push_back(f);
        if (sub == target || FindSubtablePath(sub, target, path, depth + 1))
            return true;
        path.pop_back();
    }
    return false;
}

// Searches like FindSubtablePath but answers the definition that directly contains target, which
// may be a subtable itself.
Handle FindSubtableOwnerRecursive(Handle definition, Handle target, int32_t depth)
{
    if (definition == nullptr || depth > 16)
        return nullptr;
    const int16_t count = StructureFieldCount(definition);
    for (int16_t f = 1; f <= count; ++f) {
        if (StructureFieldType(definition, f) != kSubtableFieldType)
            continue;
        Handle sub = StructureSubtableDefinition(definition, f);
        if (sub == target)
            return definition;
        if (Handle owner = FindSubtableOwnerRecursive(sub, target, depth + 1))
            return owner;
    }
    return nullptr;
}

} // namespace

void SetTokenizerDelegate(TokenizerDelegate& delegate)
{
    // Only the address is kept, so the delegate must live until it is replaced or reset.
    sDelegate = &delegate;
}

void ResetTokenizerDelegate()
{
    sDelegate = &sNullDelegate;
}

TokenizerDelegate& CurrentTokenizerDelegate()
{
    return *sDelegate;
}

// --- tokenizing ---

void TokenizeText(Handle tableDefinition, Handle code, Handle text, int16_t length, uint8_t keepTable0)
{
    // The script flag decides on each call, so callers need not know which of the two scans is in
    // force.
    if (DoubleByteScriptFlag != 0) {
        TokenizeTextDoubleByte(tableDefinition, code, text, length, keepTable0);
        return;
    }
    (void)Tokenize(tableDefinition, code, text, length, keepTable0, false, nullptr);   // the cause stays in LastToolboxError
}

void TokenizeTextDoubleByte(Handle tableDefinition, Handle code, Handle text, int16_t length, uint8_t keepTable0)
{
    (void)Tokenize(tableDefinition, code, text, length, keepTable0, true, nullptr);   // the cause stays in LastToolboxError
}

// Answers an empty handle when no block could be made, and an empty code block when only the copy
// of the text failed. The caller has to test for the first.
OwnedHandle TokenizeTextForTable(Handle tableDefinition, const char* text, int16_t length)
{
    OwnedHandle code(NewCodeBlock());
    if (!code)
        return code;
    OwnedHandle source(TbNewHandle(length > 0 ? length : 0));
    if (!source)
        return code;
    if (length > 0 && text != nullptr)
        std::memcpy(*source.Get(), text, static_cast<size_t>(length));
    // Saved and put back rather than set to -1, so that a call made inside another one does not
    // lose the outer table.
    const int16_t saved = sDefaultTableOverride;
    // Bare fields then carry this definition's table number instead of the delegate's default. A
    // null definition leaves the default as it was.
    if (tableDefinition != nullptr)
        sDefaultTableOverride = TableNumberOf(tableDefinition);
    TokenizeText(tableDefinition, code.Get(), source.Get(), text != nullptr ? length : 0, 0);
    sDefaultTableOverride = saved;
    return code;
}

// Runs a name through the full tokenizer and keeps its first token. With no definition given, a
// bare field name does not resolve; it must be written with its table in brackets.
void TokenizeFieldName(const unsigned char* name, TokenBuffer* out)
{
    std::memset(out->bytes, 0, kTokenBufferSize);
    OwnedHandle code(NewCodeBlock());
    OwnedHandle source(TbNewHandle(name[0]));
    if (code && source) {
        std::memcpy(*source.Get(), name + 1, name[0]);
        TokenizeText(nullptr, code.Get(), source.Get(), name[0], /*keepTable0=*/1);
        int16_t position = 0;
        CopyNextToken(code.Get(), out, &position);
    }
    // If the name was not a field, the kind byte stays for the caller to inspect and the rest is
    // cleared. When memory was short the token is all zero.
    if (out->bytes[0] != TokField)
        std::memset(out->bytes + 2, 0, kTokenBufferSize - 2);
}

int16_t CheckTokenizedText(Handle tableDefinition, Handle code, Handle text, int16_t length, uint8_t keepTable0,
    int16_t* errorOffset)
{
    return Tokenize(tableDefinition, code, text, length, keepTable0, DoubleByteScriptFlag != 0, errorOffset);
}

// --- names ---

int16_t FindFieldByName(const unsigned char* name, int16_t table, Handle tableDefinition)
{
    if (name == nullptr || name[0] == 0)
        return 0;
    // A table number takes precedence; tableDefinition is used only when it is 0.
    Handle definition = table != 0 ? StructureTableDefinition(table) : tableDefinition;
    if (definition == nullptr)
        return 0;
    int16_t found = 0;
    unsigned char fieldName[256];
    const int16_t count = StructureFieldCount(definition);
    for (int16_t f = 1; f <= count; ++f)
        if (FieldNameOf(definition, f, false, fieldName) && SameName(fieldName, name)) {
            // The loop goes on after a match, so among equal names the last one counts unless the
            // editors' scan has asked for the first.
            found = f;
            if (sFirstMatch)
                break;
        }
    return found;
}

int16_t FindTableByName(const unsigned char* name)
{
    if (name == nullptr || name[0] == 0)
        return 0;
    int16_t found = 0;
    unsigned char tableName[256];
    const int16_t count = StructureTableCount();
    for (int16_t t = 1; t <= count; ++t)
        if (TableNameOf(t, false, tableName) && SameName(tableName, name)) {
            found = t;
            if (sFirstMatch)
                break;
        }
    return found;
}

int16_t FindSubfieldByName(const unsigned char* name, Handle subtableDefinition)
{
    return name == nullptr || subtableDefinition == nullptr ? 0 : FindFieldByName(name, 0, subtableDefinition);
}

int16_t FindCommandByName(const unsigned char* name)
{
    if (name == nullptr || name[0] == 0)
        return 0;
    // Only the list's number is compared. If a list's contents change under the same number,
    // ForgetCommandNameIndex must be called.
    if (!sCommandIndex.built || sCommandIndex.list != LanguageNamesListID)
        BuildCommandIndex();
    const unsigned char suffix = CommandNameSuffixChar();
    bool suffixInside = false;
    // The last character is left out of the test, so a suffix in its normal place at the end still
    // uses the index. A name with the suffix further inside is compared with the list item by item
    // below.
    for (int32_t i = 1; i < name[0]; ++i)
        if (suffix != 0 && name[i] == suffix)
            suffixInside = true;
    if (!suffixInside) {
        auto& names = sCommandIndex.names;
        // Searches the half-open range low..high. An order of 1 means the wanted name sorts before
        // the middle one, so the upper half is dropped.
        size_t low = 0;
        size_t high = names.size();
        while (low < high) {
            const size_t mid = (low + high) / 2;
            const int16_t order = ComparePStrOrdered(name, names[mid].first.data());
            if (order == 0)
                return names[mid].second;
            if (order == 1)
                high = mid;
            else
                low = mid + 1;
        }
        return 0;
    }
    const int16_t count = StringListCount(LanguageNamesListID);
    unsigned char item[256];
    for (int16_t i = 1; i <= count; ++i) {
        GetListString(item, LanguageNamesListID, i);
        if (SameName(item, name))
            return i;
    }
    return 0;
}

void ForgetCommandNameIndex()
{
    // The next FindCommandByName finds the index unbuilt and reads the list again.
    sCommandIndex = CommandIndex{};
}

int16_t FindKeywordByName(const unsigned char* name)
{
    if (name == nullptr || name[0] == 0)
        return 0;
    int16_t found = 0;
    unsigned char item[256];
    // Goes through all 12 items without stopping, so the last of equal spellings counts.
    for (int16_t i = 1; i <= 12; ++i) {
        GetListString(item, kKeywordList, i);
        if (SameName(item, name))
            found = i;
    }
    return found;
}

uint8_t KeywordTokenKind(int16_t item)
{
    // In the order of the keyword list's items: item 1 is "if" and item 12 "until". A change to
    // the list's order needs the same change here.
    static const uint8_t kKinds[12] = {TokIf, TokElse, TokEndIf, TokWhile, TokEndWhile, TokCaseOf, TokCaseBranch,
        TokEndCase, TokFor, TokEndFor, TokRepeat, TokUntil};
    return item >= 1 && item <= 12 ? kKinds[item - 1] : 0;
}

namespace {

// The named constants of every constant list, sorted by name for a binary
// search: a word that is not a command, method or keyword (every variable
// name and number a method holds) is looked up here, and going through the
// lists item by item took most of a method's tokenizing. The index is made
// again when the lists change: another list, handle, size or sampled bytes
// (a list freed and another put at its address).
struct NamedConstant {
    std::vector<unsigned char> name;   // Pascal, as the scan cuts it
    int16_t list = 0;
    int16_t item = 0;
};

struct ConstantListMark {
    Handle handle = nullptr;
    int32_t size = 0;
    int16_t id = 0;
    uint64_t sample = 0;
    // A difference in any one of the four members makes LookupNamedConstant rebuild the index.
    bool operator==(const ConstantListMark&) const = default;
};

// FNV-1a over 64 bytes spread through the list and its last 32.
uint64_t SampleOf(const uint8_t* bytes, int32_t size)
{
    uint64_t hash = 14695981039346656037ull;
    const auto take = [&hash](uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
    // A list of 640 bytes is sampled at every tenth byte, which gives 64 samples; one of 64 bytes
    // or fewer is read whole.
    const int32_t step = size > 64 ? size / 64 : 1;
    for (int32_t at = 0; at < size; at += step)
        take(bytes[at]);
    for (int32_t at = size > 32 ? size - 32 : 0; at < size; ++at)
        take(bytes[at]);
    return hash;
}

struct ConstantIndex {
    bool built = false;
    std::vector<ConstantListMark> lists;
    std::vector<NamedConstant> names;   // in name order; equal names in scan order
};
ConstantIndex sConstantIndex;

// Describes the constant lists now in the resource chain, in chain order. It runs on each lookup,
// which is why the lists are sampled and not read in full.
std::vector<ConstantListMark> CurrentConstantLists()
{
    std::vector<ConstantListMark> marks;
    const int16_t lists = TbCountResources(kConstantListType);
    for (int16_t index = 1; index <= lists; ++index) {
        Handle list = TbGetIndexedResource(kConstantListType, index);
        if (list == nullptr || *list == nullptr)
            continue;
        int16_t id = 0;
        uint32_t type = 0;
        unsigned char resourceName[256];
        TbGetResInfo(list, &id, &type, resourceName);
        const int32_t size = TbGetHandleSize(list);
        marks.push_back({list, size, id, SampleOf(reinterpret_cast<const uint8_t*>(*list), size)});
    }
    return marks;
}

void BuildConstantIndex(std::vector<ConstantListMark> lists)
{
    sConstantIndex.names.clear();
    std::vector<int16_t> seen;
    for (const ConstantListMark& mark : lists) {
        // A list of the program's numbers is read once, from the first file
        // that has it; lists of plug-ins' named constants are read each.
        if (mark.id < kFirstNamedConstantListID) {
            // Lists arrive in chain order, so the one kept is the first with its number.
            if (std::find(seen.begin(), seen.end(), mark.id) != seen.end())
                continue;
            seen.push_back(mark.id);
        }
        const int32_t size = mark.size;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*mark.handle);
        if (size < 2)
            continue;
        // The count word's byte order depends on the file's converter; the
        // items themselves say where the list ends.
        int32_t at = 2;
        for (int16_t item = 1; at < size && item < 32767; ++item) {
            const int32_t length = bytes[at];
            // An item whose length byte points past the end stops the reading of this list; the
            // items before it stay in the index.
            if (at + 1 + length > size)
                break;
            const uint8_t* text = bytes + at + 1;
            // Only the part before the colon is the name: an item "Black:15" is indexed as
            // "Black".
            int32_t nameLength = 0;
            while (nameLength < length && text[nameLength] != ':')
                ++nameLength;
            unsigned char constantName[256];
            SetPascal(constantName, text, nameLength, kMaxTokenizedWord);
            // Items without a name are not indexed but still count, so the item numbers in packed
            // references match the places in the list.
            if (constantName[0] > 0)
                sConstantIndex.names.push_back(
                    {std::vector<unsigned char>(constantName, constantName + constantName[0] + 1), mark.id, item});
            at += 1 + length;
        }
    }
    // Stable, because the lookup answers the first of equal names and that must be the one read
    // first.
    std::stable_sort(sConstantIndex.names.begin(), sConstantIndex.names.end(),
        [](const NamedConstant& a, const NamedConstant& b) {
            return ComparePStrOrdered(a.name.data(), b.name.data()) == 1;
        });
    sConstantIndex.lists = std::move(lists);
    sConstantIndex.built = true;
}

} // namespace

// Rewrites name on success, so the buffer must have room for the stored spelling or for the 6
// bytes of a packed reference. On failure it is left alone.
bool LookupNamedConstant(unsigned char* name)
{
    if (name == nullptr || name[0] == 0)
        return false;
    std::vector<ConstantListMark> lists = CurrentConstantLists();
    if (!sConstantIndex.built || lists != sConstantIndex.lists)
        BuildConstantIndex(std::move(lists));
    // The first of the equal names in the order the lists were read.
    const auto& names = sConstantIndex.names;
    // Finds the first entry that does not sort before the wanted name. It may be a different name
    // or the end, so equality is tested next.
    const auto found = std::lower_bound(names.begin(), names.end(), name,
        [](const NamedConstant& entry, const unsigned char* wanted) {
            return ComparePStrOrdered(entry.name.data(), wanted) == 1;
        });
    if (found == names.end() || ComparePStrOrdered(found->name.data(), name) != 0)
        return false;
    // Constants from the higher-numbered lists are kept by name, with the spelling of the list.
    // Those of lower lists become a packed pair of list and item number, which does not depend on
    // the name.
    if (found->list >= kFirstNamedConstantListID)
        std::memcpy(name, found->name.data(), found->name.size());
    else
        MakePackedReference(name, found->list, found->item);
    return true;
}

void PluginCommandTokenName(unsigned char* name, int16_t index)
{
    // The name stays empty when the index is unknown to the delegate.
    name[0] = 0;
    unsigned char commandName[256] = {0};
    int16_t plugin = 0;
    int16_t command = 0;
    if (!sDelegate->PluginCommandAt(index, commandName, &plugin, &command))
        return;
    // Plug-in 10500 with command 3 gives the packed pair (10500, 3); plug-in 15000 is outside the
    // range, and its command is stored by name.
    if (plugin >= kFirstPackedPluginID && plugin <= kLastPackedPluginID)
        MakePackedReference(name, plugin, command);
    else
        SetPascal(name, commandName + 1, commandName[0], kMaxTokenizedName);
}

bool PluginCommandNameByReference(int16_t plugin, int16_t command, unsigned char* name)
{
    name[0] = 0;
    unsigned char commandName[256];
    // Walks the delegate's list from 1 until an index is refused, so the commands must be numbered
    // without gaps to be found.
    for (int16_t index = 1; index < 32767; ++index) {
        int16_t p = 0;
        int16_t c = 0;
        commandName[0] = 0;
        if (!sDelegate->PluginCommandAt(index, commandName, &p, &c))
            return false;
        if (p == plugin && c == command) {
            std::memcpy(name, commandName, static_cast<size_t>(commandName[0]) + 1);
            return true;
        }
    }
    return false;
}

// Reads the written form of a packed reference. With ";" as separator, "k12;3" has its k at 1 and
// the separator at 4, so the first number is "12", the second "3", and the answer is true for a
// constant. "12;3" gives the same pair but false.
bool ParsePackedReference(unsigned char* name, const unsigned char* text)
{
    const unsigned char* separator = SymbolSpelling(kSymbolSemicolon);
    // The separator follows the symbol list's spelling, with a semicolon when that is empty.
    const unsigned char sep = separator[0] > 0 ? separator[1] : ';';
    int32_t split = 0;
    bool hasK = false;
    int32_t kAt = 0;
    for (int32_t i = 1; i <= text[0]; ++i) {
        if (text[i] == sep && split == 0)
            split = i;
        if ((text[i] == 'k' || text[i] == 'K') && !hasK) {
            hasK = true;
            kAt = i;
        }
    }
    unsigned char part[256];
    int32_t from = 1;
    // The k counts only in front of the separator; without a separator the text is no constant and
    // the second number stays 0.
    const bool constant = split != 0 && hasK && kAt < split;
    if (constant)
        from = kAt + 1;
    const int32_t firstEnd = split != 0 ? split : text[0] + 1;
    SetPascal(part, text + from, firstEnd - from, 255);
    const int16_t n = static_cast<int16_t>(PStrToLong(part));
    int16_t m = 0;
    if (split != 0) {
        SetPascal(part, text + split + 1, text[0] - split, 255);
        m = static_cast<int16_t>(PStrToLong(part));
    }
    MakePackedReference(name, n, m);
    return constant;
}

bool ReadPackedReference(const unsigned char* name, int16_t* first, int16_t* second)
{
    // Length and mark must both fit; otherwise the answer is false and neither number is written.
    if (name == nullptr || name[0] != kPackedLength || name[1] != kPackedMark)
        return false;
    *first = GetWord(name + 2);
    *second = GetWord(name + 4);
    return true;
}

// Writes 6 bytes: the length, the mark and two words. They hold binary values that may include
// zero bytes, so the result must be handled as a Pascal string and not as printable text.
void MakePackedReference(unsigned char* name, int16_t first, int16_t second)
{
    name[0] = kPackedLength;
    name[1] = kPackedMark;
    PutWord(name + 2, first);
    PutWord(name + 4, second);
}

// --- field references ---

void ResolveSubtableFieldRef(Handle definition, int16_t field, uint8_t* fieldToken)
{
    // Cleared first, so a subtable found in no table leaves a field token with field 0 and table
    // 0.
    std::memset(fieldToken, 0, kTokenBufferSize);
    fieldToken[0] = TokField;
    const int16_t table = TableNumberOf(definition);
    // A table of the structure, or no definition at all, needs no search. Only a definition
    // without a table number is looked for among the subtables.
    if (table != 0 || definition == nullptr) {
        PutWord(fieldToken + 2, field);
        PutWord(fieldToken + 4, table);
        return;
    }
    const int16_t tables = StructureTableCount();
    for (int16_t t = 1; t <= tables; ++t) {
        std::vector<int16_t> path;
        if (!FindSubtablePath(StructureTableDefinition(t), definition, path, 0))
            continue;
        // Suppose the definition is reached through field 4 and then field 2, and field is 7. The
        // path becomes {4, 2, 7}, and the token holds field 4, count 2 and the steps 2 and 7.
        path.push_back(field);
        const int32_t n = std::min<int32_t>(static_cast<int32_t>(path.size()) - 1, kMaxCopiedFieldPath);
        PutWord(fieldToken + 2, path[0]);
        PutWord(fieldToken + 4, t);
        PutWord(fieldToken + 6, static_cast<int16_t>(n));
        for (int32_t i = 0; i < n; ++i)
            PutWord(fieldToken + 8 + 2 * i, path[static_cast<size_t>(i) + 1]);
        return;
    }
}

void ResolveRelatedFieldPath(const uint8_t* fieldToken, Handle* definition, int16_t* field)
{
    *definition = nullptr;
    *field = 0;
    if (fieldToken == nullptr || fieldToken[0] != TokField)
        return;
    // The reverse of ResolveSubtableFieldRef. From field 4 with the steps 2 and 7 it enters the
    // subtable of field 4, then the one of its field 2, and ends with that definition and field 7.
    Handle current = StructureTableDefinition(GetWord(fieldToken + 4));
    int16_t f = GetWord(fieldToken + 2);
    const int16_t n = std::min<int16_t>(GetWord(fieldToken + 6), kMaxCopiedFieldPath);
    for (int16_t i = 0; i < n; ++i) {
        Handle sub = StructureSubtableDefinition(current, f);
        // The outputs were cleared at the start and are set only after the whole path is walked,
        // so a broken path answers null and 0.
        if (sub == nullptr)
            return;
        current = sub;
        f = GetWord(fieldToken + 8 + 2 * i);
    }
    *definition = current;
    *field = f;
}

void GetFieldFullName(Handle definition, int16_t field, unsigned char* text)
{
    text[0] = 0;
    unsigned char name[256];
    const int16_t table = TableNumberOf(definition);
    auto bracketed = [&](int16_t t) {
        AppendPascal(text, SymbolSpelling(kSymbolOpenBracket));
        TableNameOf(t, false, name);
        AppendPascal(text, name);
        AppendPascal(text, SymbolSpelling(kSymbolCloseBracket));
    };
    // A table of the structure gives "[table]field", or "[table]" when field is 0; the longer form
    // below is for fields of subtables.
    if (table != 0) {
        bracketed(table);
        if (field != 0 && FieldNameOf(definition, field, false, name))
            AppendPascal(text, name);
        return;
    }
    uint8_t token[kTokenBufferSize];
    ResolveSubtableFieldRef(definition, field, token);
    const int16_t owner = GetWord(token + 4);
    // A subtable that belongs to no table leaves the text empty.
    if (owner == 0)
        return;
    bracketed(owner);
    Handle current = StructureTableDefinition(owner);
    int16_t f = GetWord(token + 2);
    const int16_t n = GetWord(token + 6);
    // Runs n + 1 times, since there is one name more than there are steps. The move into the next
    // subtable is skipped after the last name.
    for (int16_t i = 0; i <= n; ++i) {
        if (i > 0)
            AppendPascal(text, SymbolSpelling(kSymbolPathSeparator));
        FieldNameOf(current, f, false, name);
        AppendPascal(text, name);
        if (i < n) {
            current = StructureSubtableDefinition(current, f);
            f = GetWord(token + 8 + 2 * i);
        }
    }
}

void FieldTokenText(const uint8_t* fieldToken, Handle tableDefinition, unsigned char* text, bool displayNames)
{
    text[0] = 0;
    if (fieldToken == nullptr || fieldToken[0] != TokField)
        return;
    const int16_t field = GetWord(fieldToken + 2);
    const int16_t table = GetWord(fieldToken + 4);
    unsigned char name[256];
    Handle current = nullptr;
    // Table 0 means that the names come from the caller's definition and no brackets are written;
    // with field 0 as well there is nothing to print.
    if (table == 0) {
        if (field == 0)
            return;
        current = tableDefinition;
    } else {
        current = StructureTableDefinition(table);
        AppendPascal(text, SymbolSpelling(kSymbolOpenBracket));
        TableNameOf(table, displayNames, name);
        AppendPascal(text, name);
        AppendPascal(text, SymbolSpelling(kSymbolCloseBracket));
    }
    if (field == 0)
        return;
    FieldNameOf(current, field, displayNames, name);
    AppendPascal(text, name);
    // Limited to the steps a token can hold, so a count word that is too large does not lead past
    // the token's end.
    const int16_t n = std::min<int16_t>(GetWord(fieldToken + 6), kMaxCopiedFieldPath);
    int16_t f = field;
    for (int16_t i = 0; i < n; ++i) {
        current = StructureSubtableDefinition(current, f);
        f = GetWord(fieldToken + 8 + 2 * i);
        AppendPascal(text, SymbolSpelling(kSymbolPathSeparator));
        FieldNameOf(current, f, displayNames, name);
        AppendPascal(text, name);
    }
}

Handle FindParentTableDef(Handle subtableDefinition)
{
    if (subtableDefinition == nullptr)
        return nullptr;
    const int16_t tables = StructureTableCount();
    // Answers the nearest container, so for a subtable inside a subtable this is the outer
    // subtable's definition and not the table's.
    for (int16_t t = 1; t <= tables; ++t)
        if (Handle owner = FindSubtableOwnerRecursive(StructureTableDefinition(t), subtableDefinition, 0))
            return owner;
    return nullptr;
}

int32_t ScanLineForEditor(Handle definition, Handle code, const std::string& text, bool keepTable0,
    const EditorScanRules& rules, std::vector<EditorScanToken>* tokens)
{
    // Cleared before the block is tested, so the list is empty and not stale when there is no code
    // block.
    tokens->clear();
    if (code == nullptr || *code == nullptr)
        return 0;
    // The double-byte flag keeps its default of false, and the text is not limited to a 16-bit
    // length as it is in Tokenize.
    Scanner s;
    s.definition = definition;
    s.code = code;
    s.keepTable0 = keepTable0;
    s.text = text;
    // The scanner keeps a pointer to the rules. It makes the scanning functions follow the
    // editors' variants and must stay valid until Scan returns.
    s.editor = &rules;
    s.editorTokens = tokens;
    TbSetHandleSize(code, kCodeBufferStep);
    if (TbMemError() != 0)
        TbSetHandleSize(code, kEmptyCodeBlockSize);
    PutWord(reinterpret_cast<uint8_t*>(*code) + kCodeLineWordOffset, static_cast<int16_t>(TbGetHandleSize(code)));
    PutWord(reinterpret_cast<uint8_t*>(*code) + kCodeUsedLengthOffset, 0);
    // Saved and restored around the scan because the name lookups read this flag as a global; left
    // set, it would change which duplicate the plain tokenizer finds.
    const bool firstMatch = sFirstMatch;
    sFirstMatch = true;
    Scan(s);
    sFirstMatch = firstMatch;
    const int16_t used = GetWord(reinterpret_cast<const uint8_t*>(*code) + kCodeUsedLengthOffset);
    TbSetHandleSize(code, used + kCodeHeaderSize + kCodeSpareBytes);
    // The line word is set to 0 and the caller's earlier value is not put back, in contrast to
    // Tokenize.
    PutWord(reinterpret_cast<uint8_t*>(*code) + kCodeLineWordOffset, 0);
    // Answers the first word the rules refused. A token that did not fit the block is not reported
    // here, but it is absent from the token list.
    return s.editorError;
}

bool IsTokenizerWordStart(unsigned char c, unsigned char next)
{
    return IsWordStart(c, next);
}

bool EndsTokenizerWord(unsigned char c, unsigned char next)
{
    return EndsWord(c, next);
}
