// The ByteSwap.txt reader.
//
// The text is a sequence of structure definitions. A line whose first token
// is no keyword opens a structure (name, then number); the following lines
// are its elements up to "EndStructure". Inside, such a line opens a nested
// structure; "Switch" is followed by "Case" lines, each with its elements and
// "EndCase", and ends with "EndSwitch". Tokens are separated by runs of
// blanks, tabs, "[" and "]"; a "[" before a token makes it a count.
//
// Rules that keep a description safe to walk, each enforced while parsing:
//  1. every name an element refers to resolves: a field to an earlier direct
//     element of the same top-level structure, a description to one defined
//     earlier in the text;
//  2. field references ("CountedArray", "Switch") stand only directly in a
//     top-level structure, since the walk reads the field from the structure
//     that holds the reference;
//  3. counts and byte counts are not negative; description numbers lie in
//     1..32767;
//  4. lines hold at most 255 characters, a node at most 60 children, and the
//     nesting of structures, cases and repeated descriptions is at most 32;
//  5. "Case" stands only in a switch and a switch holds only cases; every
//     structure, switch and case is closed before the text ends.
// A text that breaks a rule is rejected whole.
#include "framework/files/ByteSwapDescription.h"

#include "framework/core/BlockHeap.h"
#include "framework/files/ClientFolder.h"
#include "framework/files/VFile.h"
#include "framework/files/VFolder.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// --- the table ---

struct TopLevel {
    ByteSwapDescription* node;
    // Nesting of node, counting itself as one and including the descriptions it repeats. A
    // structure that holds a single Words element has depth 2.
    int32_t depth;
};

// The nodes are owned by sParsed. The size is the highest number defined plus one, so numbers the
// text skips leave null slots.
std::vector<ByteSwapDescription*> sTable;    // slot n holds description n; slot 0 unused
std::vector<TopLevel> sParsed;               // every top-level node parsed, for freeing and depths
// Null stands for malloc and free. It must not change while nodes exist, because FreeBlock gives
// memory back to whatever is set here at that moment.
VBlockHeap* sNodeHeap = nullptr;             // the heap the current nodes came from
char sErrorText[256] = "";

void* AllocateBlock(int32_t size)
{
    if (sNodeHeap != nullptr)
        return sNodeHeap->AllocateWithRetry(size);
    return std::malloc(size_t(size));
}

void FreeBlock(void* block)
{
    if (block == nullptr)
        return;
    if (sNodeHeap != nullptr)
        sNodeHeap->FreeBlock(block);
    else
        std::free(block);
}

// The node and its child array share one block, the array right behind the node, so a single
// FreeBlock releases both. The slots are not filled here; only the first childCount of them hold
// pointers.
ByteSwapDescription* NewNode(int32_t room)
{
    int32_t size = int32_t(sizeof(ByteSwapDescription)) + room * int32_t(sizeof(ByteSwapDescription*));
    void* block = AllocateBlock(size);
    if (block == nullptr)
        return nullptr;
    auto* node = new (block) ByteSwapDescription {};
    node->children = reinterpret_cast<ByteSwapDescription**>(node + 1);
    return node;
}

// Frees the node, its name and its children, but not sub, which belongs to another top-level
// definition with its own entry in sParsed. Following sub would free a description again for each
// array that repeats it.
void FreeNode(ByteSwapDescription* node)
{
    if (node == nullptr)
        return;
    for (int32_t i = 0; i < node->childCount; ++i)
        FreeNode(node->children[i]);
    FreeBlock(node->name);
    FreeBlock(node);
}

// A copy of a finished parse node in a block of exactly its size.
ByteSwapDescription* Trim(ByteSwapDescription* parse)
{
    // If this fails, parse is untouched and still belongs to the caller, with its name and
    // children.
    ByteSwapDescription* node = NewNode(parse->childCount);
    if (node == nullptr)
        return nullptr;
    // The structure copy overwrites children with the address of the array behind parse, a block
    // freed below, so node's own address is kept and put back.
    ByteSwapDescription** children = node->children;
    *node = *parse;
    node->children = children;
    for (int32_t i = 0; i < parse->childCount; ++i)
        children[i] = parse->children[i];
    parse->childCount = 0;
    parse->name = nullptr;
    FreeBlock(parse);
    return node;
}

// A null name matches nothing, not even another null, so unnamed elements are not found by name.
// Case matters.
bool SamePString(const unsigned char* a, const unsigned char* b)
{
    return a != nullptr && b != nullptr && a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

int32_t DepthOf(const ByteSwapDescription* top)
{
    for (const TopLevel& entry : sParsed) {
        if (entry.node == top)
            return entry.depth;
    }
    // A node without an entry gets a depth above the limit, so ParseElement rejects a reference to
    // it.
    return kByteSwapMaxDepth + 1;
}

// --- keywords ---

struct Keyword {
    const char* text;
    int32_t code;
};

// The element keywords; codes 0, 9 and 10 have none.
constexpr Keyword kKeywords[] = {
    {"Bytes", kSwapBytes},
    {"Words", kSwapWords},
    {"Longs", kSwapLongs},
    {"PascalString", kSwapPascalString},
    {"Skip", kSwapSkip},
    {"CountedArray", kSwapCountedArray},
    {"FixedArray", kSwapFixedArray},
    {"EndStructure", kSwapEndStructure},
    {"Tens", kSwapTens},
    {"Switch", kSwapSwitch},
    {"Case", kSwapCase},
    {"EndSwitch", kSwapEndSwitch},
    {"EndCase", kSwapEndCase},
    {"AlignEven", kSwapAlignEven},
    {"AlignFour", kSwapAlignFour},
};

// --- the reader ---

struct Token {
    // Points into the reader's text and has no terminating zero, so it is to be used together with
    // length.
    const unsigned char* text = nullptr;
    int32_t length = 0;
    bool bracketed = false;
};

class Reader {
public:
    Reader(const char* text, int32_t length)
        : fText(reinterpret_cast<const unsigned char*>(text))
        , fLength(length)
    {
    }

    // Moves to the next line that holds a token; false at the end of the
    // text or on an error (Failed tells).
    bool NextLine();
    // The next token of the current line; false when the line has no more.
    bool NextToken(Token* token);

    int32_t LineNumber() const { return fLineNumber; }
    bool Failed() const { return fFailed; }
    // Returns kByteSwapErrSyntax, so callers can return its result directly. The attribute's
    // positions are 2 and 3 because the hidden this is argument 1.
    int16_t Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    const unsigned char* fText;
    int32_t fLength;
    // Start of the next unread line. fCursor moves independently of it, within the current line up
    // to fLineEnd.
    int32_t fPos = 0;
    int32_t fLineNumber = 0;
    int32_t fLineStart = 0;
    int32_t fLineEnd = 0;
    int32_t fCursor = 0;
    bool fFailed = false;
};

int16_t Reader::Fail(const char* format, ...)
{
    char message[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The first failure keeps its message, as it lies nearest to the cause; later ones still
    // return the error. Once fFailed is set, NextLine gives no more lines.
    if (!fFailed)
        std::snprintf(sErrorText, sizeof sErrorText, "%s line %d: %s", kByteSwapFileName,
            int(fLineNumber), message);
    fFailed = true;
    return kByteSwapErrSyntax;
}

bool Reader::NextLine()
{
    while (!fFailed && fPos < fLength) {
        ++fLineNumber;
        fLineStart = fPos;
        while (fPos < fLength && fText[fPos] != '\r' && fText[fPos] != '\n')
            ++fPos;
        fLineEnd = fPos;
        // CR LF and LF CR each end one line.
        if (fPos < fLength) {
            unsigned char first = fText[fPos++];
            // The second character is taken only if it differs from the first: CR LF is one line
            // end, but LF LF is two. The empty line between them is counted too, which keeps the
            // line numbers in messages right.
            if (fPos < fLength && (fText[fPos] == '\r' || fText[fPos] == '\n') && fText[fPos] != first)
                ++fPos;
        }
        if (fLineEnd - fLineStart > kByteSwapMaxLine) {
            Fail("longer than %d characters", int(kByteSwapMaxLine));
            return false;
        }
        fCursor = fLineStart;
        // The probe uses up the first token, so the cursor is set back for ParseElement to read it
        // again. A line without tokens is skipped here.
        Token probe;
        if (NextToken(&probe)) {
            fCursor = fLineStart;
            return true;
        }
    }
    return false;
}

bool Reader::NextToken(Token* token)
{
    // For "Words [3]" the first call stops at the blank and gives Words. The second passes the
    // "[", sets bracketed and gives 3. A third skips the "]", finds the end of the line and
    // returns false with token unchanged.
    bool bracketed = false;
    while (fCursor < fLineEnd) {
        unsigned char c = fText[fCursor];
        if (c == ' ' || c == '\t' || c == ']') {
            ++fCursor;
        } else if (c == '[') {
            bracketed = true;
            ++fCursor;
        } else {
            break;
        }
    }
    if (fCursor >= fLineEnd)
        return false;
    int32_t start = fCursor;
    while (fCursor < fLineEnd) {
        unsigned char c = fText[fCursor];
        if (c == ' ' || c == '\t' || c == '[' || c == ']')
            break;
        ++fCursor;
    }
    token->text = fText + start;
    token->length = fCursor - start;
    token->bracketed = bracketed;
    return true;
}

// --- parsing ---

bool ParseNumber(const Token& token, int32_t* out)
{
    int32_t i = 0;
    bool negative = false;
    if (token.length > 0 && token.text[0] == '-') {
        negative = true;
        i = 1;
    }
    // An empty token or a lone "-" has no digits. On every false result out keeps its old value.
    if (i >= token.length)
        return false;
    int64_t value = 0;
    for (; i < token.length; ++i) {
        unsigned char c = token.text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Stopping here keeps a long run of digits from overflowing value. One more than INT32_MAX
        // is let through because "-2147483648" needs it; a positive 2147483648 is refused after
        // the loop.
        if (value > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    *out = int32_t(value);
    return true;
}

int32_t KeywordCode(const Token& token)
{
    // The whole token has to match, case included: "words" or "Words2" is no keyword and so
    // becomes the name of a new structure.
    for (const Keyword& keyword : kKeywords) {
        if (int32_t(std::strlen(keyword.text)) == token.length
            && std::memcmp(keyword.text, token.text, size_t(token.length)) == 0)
            return keyword.code;
    }
    return kSwapStructureHeader;
}

// out needs length + 1 bytes. The limit on line length keeps a token within what one length byte
// can hold and within the 256-byte buffers used for lookups.
void TokenToPString(const Token& token, unsigned char* out)
{
    out[0] = uint8_t(token.length);
    std::memcpy(out + 1, token.text, size_t(token.length));
}

class Parser {
public:
    explicit Parser(Reader& reader)
        : fReader(reader)
    {
    }

    // Parses the next top-level definition into *out (a structure node);
    // kByteSwapErrEndOfData at the end of the text.
    int16_t ParseTopLevel(ByteSwapDescription** out, int32_t* depth);

private:
    // Parses one element into a new node. holder is the node whose child it
    // will be, or null at the top. *depth receives the node's nesting.
    int16_t ParseElement(ByteSwapDescription* holder, ByteSwapDescription** out, int32_t* depth);
    // Children of node up to the line of the code terminator.
    int16_t ParseChildren(ByteSwapDescription* node, int32_t terminator, int32_t* depth);
    int16_t SetName(ByteSwapDescription* node, const Token& token);
    // Index of the first earlier direct element of the top-level structure
    // with that name.
    int16_t ResolveField(ByteSwapDescription* holder, const Token& token, int32_t* index);
    int16_t ResolveDescription(const Token& token, ByteSwapDescription** out, int32_t* depth);
    int16_t ReadCount(const char* what, bool allowNegative, int32_t* out);

    Reader& fReader;
    ByteSwapDescription* fTop = nullptr;    // the top-level structure being defined
    // Structures, switches and cases open at the current line. Descriptions repeated by arrays are
    // not counted here but in the depth results.
    int32_t fNesting = 0;
};

int16_t Parser::SetName(ByteSwapDescription* node, const Token& token)
{
    auto* name = static_cast<unsigned char*>(AllocateBlock(token.length + 1));
    if (name == nullptr)
        return kByteSwapErrMemory;
    TokenToPString(token, name);
    node->name = name;
    return 0;
}

int16_t Parser::ResolveField(ByteSwapDescription* holder, const Token& token, int32_t* index)
{
    // holder has to be fTop itself, so an element inside a nested structure or a case cannot name
    // a field, not even one of the enclosing top-level structure.
    if (holder == nullptr || holder != fTop)
        return fReader.Fail("a field can be referred to only directly in a top-level structure");
    unsigned char name[256];
    TokenToPString(token, name);
    // A child is attached only after it has been parsed, so this search sees earlier elements
    // only. The index stays valid later because Trim keeps the order of the children.
    for (int32_t i = 0; i < fTop->childCount; ++i) {
        if (SamePString(fTop->children[i]->name, name)) {
            *index = i;
            return 0;
        }
    }
    return fReader.Fail("no earlier field named \"%.*s\"", int(token.length), token.text);
}

int16_t Parser::ResolveDescription(const Token& token, ByteSwapDescription** out, int32_t* depth)
{
    unsigned char name[256];
    TokenToPString(token, name);
    // A definition enters sTable only after it is complete, so a structure cannot refer to itself
    // and the sub links cannot form a cycle.
    ByteSwapDescription* found = FindSwapDescription(name);
    if (found == nullptr)
        return fReader.Fail("no earlier description named \"%.*s\"", int(token.length), token.text);
    *out = found;
    *depth = DepthOf(found);
    return 0;
}

int16_t Parser::ReadCount(const char* what, bool allowNegative, int32_t* out)
{
    Token token;
    if (!fReader.NextToken(&token))
        return fReader.Fail("%s is missing", what);
    if (!ParseNumber(token, out))
        return fReader.Fail("%s \"%.*s\" is not a number", what, int(token.length), token.text);
    if (!allowNegative && *out < 0)
        return fReader.Fail("%s %d is negative", what, int(*out));
    return 0;
}

int16_t Parser::ParseTopLevel(ByteSwapDescription** out, int32_t* depth)
{
    *out = nullptr;
    if (!fReader.NextLine())
        return fReader.Failed() ? kByteSwapErrSyntax : kByteSwapErrEndOfData;
    fTop = nullptr;
    fNesting = 0;
    return ParseElement(nullptr, out, depth);
}

int16_t Parser::ParseChildren(ByteSwapDescription* node, int32_t terminator, int32_t* depth)
{
    *depth = 0;
    while (true) {
        if (!fReader.NextLine()) {
            if (fReader.Failed())
                return kByteSwapErrSyntax;
            const char* what = terminator == kSwapEndStructure ? "EndStructure"
                : terminator == kSwapEndSwitch                 ? "EndSwitch"
                                                               : "EndCase";
            return fReader.Fail("the text ends before %s", what);
        }
        ByteSwapDescription* child = nullptr;
        int32_t childDepth = 0;
        int16_t err = ParseElement(node, &child, &childDepth);
        // Children attached so far stay with node, and the ParseElement call that owns node frees
        // them together with it.
        if (err != 0)
            return err;
        // End lines come back as nodes like other elements. They are freed here and not stored;
        // their code only tells whether this block or a different kind of block is being closed.
        if (child->code == terminator) {
            FreeNode(child);
            return 0;
        }
        if (child->code == kSwapEndStructure || child->code == kSwapEndSwitch
            || child->code == kSwapEndCase) {
            FreeNode(child);
            return fReader.Fail("unexpected end of a block");
        }
        if (terminator == kSwapEndSwitch && child->code != kSwapCase) {
            FreeNode(child);
            return fReader.Fail("a switch holds only Case lines");
        }
        if (node->childCount >= kByteSwapMaxChildren) {
            FreeNode(child);
            return fReader.Fail("more than %d elements", int(kByteSwapMaxChildren));
        }
        node->children[node->childCount++] = child;
        if (childDepth > *depth)
            *depth = childDepth;
    }
}

int16_t Parser::ParseElement(ByteSwapDescription* holder, ByteSwapDescription** out, int32_t* depth)
{
    *out = nullptr;
    *depth = 1;
    Token first;
    fReader.NextToken(&first);
    int32_t code = KeywordCode(first);
    // This check and the next come before NewNode and can return at once. After it, errors are
    // collected in err so that the node is freed at the end.
    if (holder == nullptr && code != kSwapStructureHeader)
        return fReader.Fail("\"%.*s\" outside a structure", int(first.length), first.text);
    if (code == kSwapCase && (holder == nullptr || holder->code != kSwapSwitch))
        return fReader.Fail("Case outside a switch");

    bool hasChildren = code == kSwapStructureHeader || code == kSwapSwitch || code == kSwapCase;
    // The number of children is not known until the end line is read, so a node that can have them
    // starts with the largest room. Trim later moves it into a block of the size it needs.
    ByteSwapDescription* node = NewNode(hasChildren ? kByteSwapMaxChildren : 0);
    if (node == nullptr)
        return kByteSwapErrMemory;
    node->code = code;

    int16_t err = 0;
    Token token;
    int32_t childDepth = 0;
    switch (code) {
    case kSwapStructureHeader:
        // The node gets its final code, while the local code stays kSwapStructureHeader and is
        // what the choice of terminator below goes by.
        node->code = kSwapStructure;
        err = SetName(node, first);
        if (err == 0) {
            if (holder == nullptr) {
                err = ReadCount("the description number", false, &node->value);
                if (err == 0 && (node->value < 1 || node->value > kByteSwapMaxNumber))
                    err = fReader.Fail("description number %d is not in 1..%d", int(node->value),
                        int(kByteSwapMaxNumber));
                // Has to be set before the children are parsed, because ResolveField compares
                // their holder with it.
                fTop = node;
            } else if (fReader.NextToken(&token) && !ParseNumber(token, &node->value)) {
                err = fReader.Fail("\"%.*s\" is not a number", int(token.length), token.text);
            }
        }
        break;
    case kSwapBytes:
    case kSwapWords:
    case kSwapLongs:
    case kSwapTens:
        // One item unless a bracketed count follows. "Words [3]" gives value 3 and no name; "Words
        // total" gives the name total and leaves value at 1. No further token is read, so a named
        // item has count 1.
        node->value = 1;
        if (fReader.NextToken(&token)) {
            if (token.bracketed) {
                if (!ParseNumber(token, &node->value))
                    err = fReader.Fail("count \"%.*s\" is not a number", int(token.length), token.text);
                else if (node->value < 0)
                    err = fReader.Fail("count %d is negative", int(node->value));
            } else {
                err = SetName(node, token);
            }
        }
        break;
    case kSwapSkip:
        err = ReadCount("the byte count", false, &node->value);
        break;
    case kSwapCountedArray:
        // value receives the position of the count field, not a count. In "CountedArray total
        // Item", with total as the third element of the structure, value becomes 2 and sub points
        // to the description Item.
        if (!fReader.NextToken(&token))
            err = fReader.Fail("the count field is missing");
        else
            err = ResolveField(holder, token, &node->value);
        if (err == 0 && !fReader.NextToken(&token))
            err = fReader.Fail("the description name is missing");
        if (err == 0)
            err = ResolveDescription(token, &node->sub, &childDepth);
        break;
    case kSwapFixedArray:
        err = ReadCount("the repeat count", true, &node->value);
        if (err == 0 && !fReader.NextToken(&token))
            err = fReader.Fail("the description name is missing");
        if (err == 0)
            err = ResolveDescription(token, &node->sub, &childDepth);
        break;
    case kSwapSwitch:
        // Here too value is the position of the field; the case values are kept in the Case
        // children.
        if (!fReader.NextToken(&token))
            err = fReader.Fail("the switch field is missing");
        else
            err = ResolveField(holder, token, &node->value);
        break;
    case kSwapCase:
        err = ReadCount("the case value", true, &node->value);
        break;
    default:
        break;
    }

    if (err == 0 && hasChildren) {
        // Tested before going down, which also bounds the recursion between ParseElement and
        // ParseChildren, however many blocks the text opens.
        if (++fNesting > kByteSwapMaxDepth) {
            err = fReader.Fail("nested deeper than %d", int(kByteSwapMaxDepth));
        } else {
            int32_t terminator = code == kSwapSwitch ? kSwapEndSwitch
                : code == kSwapCase                  ? kSwapEndCase
                                                     : kSwapEndStructure;
            err = ParseChildren(node, terminator, &childDepth);
        }
        --fNesting;
    }
    // fNesting does not see what a repeated description contains, so the full depth is tested as
    // well. With a limit of 32, an array of a description of depth 31 has depth 32 and passes, but
    // the structure around it would have 33 and is rejected.
    if (err == 0 && childDepth + 1 > kByteSwapMaxDepth)
        err = fReader.Fail("nested deeper than %d", int(kByteSwapMaxDepth));
    if (err == 0 && hasChildren) {
        ByteSwapDescription* trimmed = Trim(node);
        if (trimmed == nullptr)
            err = kByteSwapErrMemory;
        else
            node = trimmed;
        // Trim has freed the block fTop pointed to, so fTop has to follow the node to its new
        // address.
        if (fTop != nullptr && holder == nullptr)
            fTop = node;
    }
    // Failures after NewNode end here. FreeNode takes the name and the children attached so far
    // along, and *out stays null.
    if (err != 0) {
        FreeNode(node);
        if (holder == nullptr)
            fTop = nullptr;
        return err;
    }
    *out = node;
    *depth = childDepth + 1;
    return 0;
}

void ClearTable()
{
    // Goes through sParsed because sTable may lack a node: when a number is defined twice, its
    // slot holds only the later one.
    for (TopLevel& entry : sParsed)
        FreeNode(entry.node);
    sParsed.clear();
    sTable.clear();
}

} // namespace

// --- loading ---

int16_t LoadByteSwapDescriptionsFromText(const char* text, int32_t length)
{
    // The old nodes have to go back to their own heap before sNodeHeap is set anew. As a result, a
    // rejected text leaves no descriptions at all, not the previous ones.
    UnloadByteSwapDescriptions();
    sErrorText[0] = 0;
    // A null text counts as an empty one, which loads with result 0 and defines nothing.
    if (text == nullptr || length < 0)
        length = 0;
    sNodeHeap = gBlockHeap;

    Reader reader(text, length);
    Parser parser(reader);
    int16_t err = 0;
    try {
        sTable.assign(1, nullptr);
        while (err == 0) {
            ByteSwapDescription* node = nullptr;
            int32_t depth = 0;
            err = parser.ParseTopLevel(&node, &depth);
            if (err != 0)
                break;
            try {
                sParsed.push_back({node, depth});
            } catch (const std::bad_alloc&) {
                // Nothing owns the node until push_back has succeeded. From then on sParsed does,
                // so a resize that throws needs no handling of its own.
                FreeNode(node);
                throw;
            }
            // Growing fills the gap with null: if the first definition has number 5, the table
            // gets six slots, of which 0 to 4 are null.
            if (size_t(node->value) >= sTable.size())
                sTable.resize(size_t(node->value) + 1, nullptr);
            // A number used again replaces the entry. Arrays that already refer to the earlier
            // node keep doing so, which works because sParsed holds it until the table is cleared.
            sTable[size_t(node->value)] = node;
        }
    } catch (const std::bad_alloc&) {
        err = kByteSwapErrMemory;
    }
    // The regular way out of the loop, reached when the text ends between definitions. A text that
    // ends inside one gives a syntax error instead.
    if (err == kByteSwapErrEndOfData)
        return 0;
    if (err == kByteSwapErrMemory && sErrorText[0] == 0)
        std::snprintf(sErrorText, sizeof sErrorText, "%s: out of memory", kByteSwapFileName);
    UnloadByteSwapDescriptions();
    return err;
}

// Pointers from GetSwapDescription and FindSwapDescription are invalid after this, and so after
// any load. The nodes are freed through sNodeHeap, so it may be reset only afterwards. The error
// text is left alone, which lets a failed load unload and still report.
void UnloadByteSwapDescriptions()
{
    ClearTable();
    sNodeHeap = nullptr;
}

// The text is empty after a successful load. The buffer is shared, so the next load overwrites
// what the pointer shows.
const char* ByteSwapErrorText()
{
    return sErrorText;
}

// --- lookups ---

ByteSwapDescription* GetSwapDescription(int32_t number)
{
    if (number <= 0 || size_t(number) >= sTable.size())
        return nullptr;
    // Null for a number the text skipped, just as for one out of range.
    return sTable[size_t(number)];
}

ByteSwapDescription* FindSwapDescription(const unsigned char* name)
{
    if (name == nullptr)
        return nullptr;
    // Slots are searched by rising number, so of two descriptions with the same name the one with
    // the lower number is found, whichever came first in the text.
    for (ByteSwapDescription* node : sTable) {
        if (node != nullptr && SamePString(node->name, name))
            return node;
    }
    return nullptr;
}

// Gives the highest number defined, not how many there are: with only 1 and 5 defined it is 5. A
// loop from 1 to this result has to expect null from GetSwapDescription.
int32_t CountSwapDescriptions()
{
    return sTable.empty() ? 0 : int32_t(sTable.size()) - 1;
}

// --- the file ---

int16_t LoadByteSwapDescriptionsFromPath(const char* path)
{
    // Unloading here as well means that a file that cannot be opened or read leaves no old
    // descriptions behind.
    UnloadByteSwapDescriptions();
    sErrorText[0] = 0;
    VFile file(path, kCharSetUTF8);
    int16_t err = file.Open(kFileOpenRead);
    int32_t length = err == kFileNoErr ? file.GetSize() : 0;
    if (err == kFileNoErr && length < 0)
        err = kFileErrSystem;
    Handle text = nullptr;
    if (err == kFileNoErr) {
        text = TbNewHandle(length);
        if (text == nullptr)
            err = kByteSwapErrMemory;
    }
    if (err == kFileNoErr) {
        // The guard goes out of scope before the handle is disposed of. The text is not needed
        // after parsing, because nodes hold copies of their names.
        HandleLockGuard lock(text);
        int32_t count = length;
        err = file.ReadData(lock.Data(), &count);
        // Only read: the read's error is the one that counts.
        (void)file.Close(false);
        if (err == kFileNoErr)
            err = LoadByteSwapDescriptionsFromText(lock.Data(), length);
    }
    if (text != nullptr)
        TbDisposeHandle(text);
    // A message from the parser names the line and is kept; this one covers failures that set
    // none, such as a failed open or read.
    if (err != 0 && sErrorText[0] == 0)
        std::snprintf(sErrorText, sizeof sErrorText, "%s: cannot be read (error %d)", path, int(err));
    return err;
}

bool GetByteSwapFilePath(char* out, int32_t size)
{
    if (out == nullptr || size <= 0)
        return false;
    out[0] = 0;
    VFolder* folder = GetClientFolder(kClientFolderExtensions, /*create=*/false);
    if (folder == nullptr)
        return false;
    VText name;
    name.FromCString(kByteSwapFileName, kSourceAnsi);
    VFile file(folder->GetPathValue(), name);
    // The folder object is owned here and has to be deleted on the failure path below too, so it
    // goes as soon as its path value has been used.
    delete folder;
    if (!file.GetNativePath(out, size, kCharSetUTF8)) {
        out[0] = 0;
        return false;
    }
    return true;
}

int16_t LoadByteSwapDescriptions()
{
    char path[kNativePathSize];
    if (!GetByteSwapFilePath(path, sizeof path)) {
        // Drops the previous descriptions, as the other failed loads do.
        UnloadByteSwapDescriptions();
        std::snprintf(sErrorText, sizeof sErrorText, "%s: the extensions folder cannot be found",
            kByteSwapFileName);
        return kByteSwapErrNoFolder;
    }
    return LoadByteSwapDescriptionsFromPath(path);
}
