// The syntax-table builder and the reader of its resource.
//
// A description is compiled by recursive descent with "|" binding tighter
// than ";": "A|B;C" is A or B, then C. Each construct answers its first
// element and the elements whose links wait for what comes after it; those
// are patched once the next element (or the end, -1) is known:
// 1. a letter appends one element; its "following" waits;
// 2. in "x;y" every waiting element of x follows to y's first element;
//    inside an optional group (one opened right after an optional element)
//    the elements before ";" also take the group's exit as alternative;
// 3. in "x|y" x's first element takes y's first element as alternative;
//    both wait for what follows;
// 4. "{...}" links its last element back to its first (link mode 3 for a
//    group of one, else 2, the first then looping back to the group's exit).
#include "language/runtime/SyntaxTables.h"
#include "language/runtime/CommandSyntax.h"

#include "framework/core/StringLists.h"
#include "framework/core/VPtrStream.h"
#include "framework/core/VStream.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Marks written after a letter, in any number and order: the first makes the element optional, the
// second clears its required flag.
constexpr uint8_t kOptionalMark = '\'';
constexpr uint8_t kNotRequiredMark = 0xA1;
// Element numbers are 1-based and kept in an int16_t, so this is the highest one; the number of
// tables has the same limit.
constexpr int32_t kMaxSyntaxElements = 32767;
// A 'GRAM' element stores its alternative and following links in one byte each, which sets this
// lower limit.
constexpr int32_t kMaxGrammarElements = 254;

// --- the letters ---

uint8_t SyntaxCode(uint8_t letter, bool afterBrace)
{
    // A letter outside the list gets the code of L right after an opening brace and the code of X
    // elsewhere.
    switch (letter) {
    case 'X': return 0;
    case 'L': case 'l': return 1;
    case 'R': return 2;
    case 'a': return 3;
    case 'A': return 4;
    case 'D': return 5;
    case 'B': return 6;
    case 'T': return 7;
    case 'U': return 8;
    case 'e': return 9;
    case 'E': return 10;
    case 'V': return 11;
    case 'C': return 12;
    case 'Y': return 13;
    case 'F': return 14;
    case 'f': return 15;
    case '$': return 16;
    case 'W': return 17;
    case 'y': return 18;
    case 'v': return 19;
    case '*': return 20;
    case '>': return 21;
    case '<': return 22;
    case 0xB3: return 23;
    case 0xB2: return 24;
    case '#': return 25;
    case '&': return 26;
    case '!': return 27;
    case '=': return 28;
    case 0xB1: return 29;
    case 0xC7: return 30;
    case 'Z': return 31;
    default: return afterBrace ? 1 : 0;
    }
}

// A coarser mapping than SyntaxCode: E and e share 36 here but are 10 and 9 there. An unlisted
// letter gives 0. CompileAllLines uses it for the result-type prefix too.
uint8_t GrammarCode(uint8_t letter)
{
    switch (letter) {
    case 'R': return 3;
    case 'l': return 4;
    case 'L': return 6;
    case 'T': return 8;
    case 'B': return 10;
    case 'A': return 11;
    case 'S': case 'a': return 14;
    case 'D': return 15;
    case 'U': return 17;
    case 'C': return 21;
    case 'F': case 'f': return 23;
    case 'W': return 32;
    case 'u': return 33;
    case 'X': return 34;
    case 'E': case 'e': return 36;
    case '$': case 'V': case 'v': return 37;
    case 'Y': case 'y': return 38;
    case '*': return 39;
    case '>': return 40;
    case '<': return 41;
    case 0xB3: return 42;
    case 0xB2: return 43;
    case '#': return 44;
    case '&': return 45;
    case '!': return 46;
    case '=': return 47;
    case 0xB1: return 48;
    case 0xC7: return 49;
    case 'Z': return 50;
    default: return 0;
    }
}

// CanEndFrom takes an element of this type as a place where the description may end, so it must
// stay equal to what GrammarCode gives for X.
constexpr uint8_t kGrammarEndCode = 34;   // the letter X


// --- the description compiler ---

// What a construct compiled: its first element and the elements whose
// following (and, in optional groups, alternative) wait for its successor.
struct Piece {
    // -1 when the construct compiled no element; callers test it to stop at an empty item.
    int16_t first = -1;
    std::vector<int16_t> waitFollowing;
    std::vector<int16_t> waitAlternative;
    std::vector<int16_t> waitLoopBack;   // first elements of repeatable groups
};

// Sequence calls Alternatives, which calls Item, which reads a letter or goes back into Sequence
// for a group. All share the read position fAt and append to the one element list, so an element's
// number is its place in reading order, starting at 1.
class DescriptionCompiler {
public:
    DescriptionCompiler(const std::string& text, bool grammar, std::vector<SyntaxElement>& elements)
        : fText(text), fGrammar(grammar), fElements(elements)
    {
    }

    // Each turn of the loop consumes at least one character, so it ends on any text. In "AB" the
    // first Sequence stops before B; the loop reads B as the next piece and sets A's following to
    // 2.
    void Compile()
    {
        Piece all = Sequence(/*optionalGroup=*/false);
        // Whatever is left (an unmatched closing sign, or a letter right
        // after an element) is read as more of the description, in
        // sequence, so that no character is lost silently.
        while (fAt < fText.size()) {
            const uint8_t c = Peek();
            if (c == ';' || c == '|' || c == ')' || c == '}')
                ++fAt;
            Piece more = Sequence(false);
            Patch(all, more.first);
            // The whole keeps the first element of its earliest part; the waiting lists become
            // those of the new part, since the old ones were patched just above.
            if (all.first != -1)
                more.first = all.first;
            all = more;
        }
        // Whatever still waits now has nothing after it: -1 means the end of the description.
        Patch(all, -1);
    }

private:
    int16_t Count() const { return static_cast<int16_t>(fElements.size()); }
    // Turns a 1-based number into a vector position. The reference dies when an element is
    // appended, as the vector may then move.
    SyntaxElement& At(int16_t index) { return fElements[static_cast<size_t>(index - 1)]; }
    bool Full() const { return static_cast<int32_t>(fElements.size()) >= kMaxSyntaxElements; }

    // Following and loop-back links are overwritten, but an alternative is filled in only while it
    // is -1, so a link made by "|" wins over a group's exit.
    void Patch(const Piece& piece, int16_t next)
    {
        for (int16_t e : piece.waitFollowing)
            At(e).following = next;
        for (int16_t e : piece.waitAlternative)
            if (At(e).alternative == -1)
                At(e).alternative = next;
        for (int16_t e : piece.waitLoopBack)
            At(e).loopBack = next;
    }

    // Merges two branches that stand side by side: the first branch keeps the entry, and the
    // elements of both go on waiting for the same successor.
    static Piece Join(Piece a, const Piece& b)
    {
        if (a.first == -1)
            a.first = b.first;
        a.waitFollowing.insert(a.waitFollowing.end(), b.waitFollowing.begin(), b.waitFollowing.end());
        a.waitAlternative.insert(a.waitAlternative.end(), b.waitAlternative.begin(), b.waitAlternative.end());
        a.waitLoopBack.insert(a.waitLoopBack.end(), b.waitLoopBack.begin(), b.waitLoopBack.end());
        return a;
    }

    uint8_t Peek() const { return fAt < fText.size() ? static_cast<uint8_t>(fText[fAt]) : 0; }

    // item (";" item)*
    Piece Sequence(bool optionalGroup)
    {
        Piece result = Alternatives();
        while (Peek() == ';') {
            ++fAt;
            Piece next = Alternatives();
            // An empty item ends the sequence without patching, so in "(A;)B" element A still
            // waits and then gets B as its following.
            if (next.first == -1 && next.waitFollowing.empty())
                break;
            // The elements before ";" go on to the next item; in an
            // optional group, failing there leaves the group.
            Patch(Piece{-1, result.waitFollowing, {}, result.waitLoopBack}, next.first);
            // The exit is not known yet, so these elements join the waiting list. In "A'(B;C)D", B
            // gets following 3 (C) at once; its alternative becomes 4 (D) when D has been read.
            if (optionalGroup)
                next.waitAlternative.insert(next.waitAlternative.end(), result.waitFollowing.begin(),
                    result.waitFollowing.end());
            Piece joined;
            // Text that starts with ";" has an empty first item; the entry is then that of the
            // item after it.
            joined.first = result.first != -1 ? result.first : next.first;
            joined.waitFollowing = next.waitFollowing;
            joined.waitAlternative = result.waitAlternative;
            joined.waitAlternative.insert(joined.waitAlternative.end(), next.waitAlternative.begin(),
                next.waitAlternative.end());
            joined.waitLoopBack = next.waitLoopBack;
            result = joined;
        }
        return result;
    }

    // item ("|" item)*
    Piece Alternatives()
    {
        Piece result = Item();
        // The entry of the latest branch. Alternatives form a chain rather than all hanging on the
        // first: in "A|B|C", A's alternative is 2 and B's is 3.
        int16_t lastFirst = result.first;
        while (Peek() == '|') {
            ++fAt;
            Piece next = Item();
            if (next.first == -1)
                break;
            if (lastFirst != -1 && At(lastFirst).alternative == -1)
                At(lastFirst).alternative = next.first;
            lastFirst = next.first;
            result = Join(result, next);
        }
        return result;
    }

    Piece Item()
    {
        const uint8_t c = Peek();
        // Nothing is consumed here: the sign belongs to a caller further up, which sees it through
        // Peek.
        if (c == 0 || c == ';' || c == '|' || c == ')' || c == '}')
            return {};
        if (c == '(' || c == '{') {
            ++fAt;
            const bool repeat = c == '{';
            // A brace group is optional by itself. A parenthesis group is so only when the last
            // letter read carried the optional mark, as in "A'(B;C)".
            const bool optional = repeat || fLastOptional;
            // Meant for the first letter inside the brace; Letter reads and clears it.
            fAfterBrace = repeat;
            // The number the group's first element will get, taken before anything inside is
            // compiled.
            const int16_t firstIndex = static_cast<int16_t>(Count() + 1);
            Piece inner = Sequence(optional);
            const uint8_t close = repeat ? '}' : ')';
            // A missing closing sign is accepted: the end of the text then closes the group.
            if (Peek() == close)
                ++fAt;
            // Needed for a group that held no letter: otherwise the next letter outside would be
            // linked as the first of a brace group.
            fAfterBrace = false;
            // An empty "{}" appended nothing, and CloseRepeat would then change the element before
            // the group.
            if (repeat && Count() >= firstIndex)
                CloseRepeat(firstIndex, inner);
            return inner;
        }
        return Letter();
    }

    // "{A}" gives A the group-of-one mode and a loop back to itself. In "{A;B}C", B loops back to
    // 1, while A is put on the waiting list and gets 3, the element after the group, as its
    // loopBack. So loopBack means the restart on the last element and the exit on the first.
    void CloseRepeat(int16_t firstIndex, Piece& inner)
    {
        const int16_t last = Count();
        SyntaxElement& lastElement = At(last);
        lastElement.loopBack = firstIndex;
        if (lastElement.linkMode == kSyntaxLinkAfterBrace && last == firstIndex) {
            lastElement.linkMode = kSyntaxLinkGroupOnly;
        } else {
            lastElement.linkMode = kSyntaxLinkGroupLast;
            inner.waitLoopBack.push_back(firstIndex);
        }
        // MarkMustContinue finds the group's exit through this flag, which stays even when the
        // first element's link mode is not the after-brace one.
        if (fGrammar)
            At(firstIndex).grammarFlags |= kGrammarGroupFirst;
    }

    Piece Letter()
    {
        const uint8_t letter = Peek();
        ++fAt;
        // The letter is already consumed, so a full list drops elements but cannot keep Compile's
        // loop from ending.
        if (Full())
            return {};
        SyntaxElement element;
        element.type = fGrammar ? GrammarCode(letter) : SyntaxCode(letter, fAfterBrace);
        element.linkMode = fAfterBrace ? kSyntaxLinkAfterBrace : kSyntaxLinkPlain;
        // Cleared once used, so that only the first letter of a brace group gets the after-brace
        // mode.
        fAfterBrace = false;
        for (uint8_t m = Peek(); m == kOptionalMark || m == kNotRequiredMark; m = Peek()) {
            if (m == kOptionalMark)
                element.optional = 1;
            else
                element.required = 0;
            ++fAt;
        }
        // Remembered beyond this letter: Item asks for it when the next parenthesis opens, and
        // each letter read replaces it.
        fLastOptional = element.optional != 0;
        fElements.push_back(element);
        Piece piece;
        piece.first = Count();
        // The element waits for its own successor, and the enclosing constructs pass this on until
        // it is known.
        piece.waitFollowing.push_back(piece.first);
        return piece;
    }

    // Both references belong to the caller; text and element list must outlive the compiler.
    const std::string& fText;
    bool fGrammar;
    std::vector<SyntaxElement>& fElements;
    size_t fAt = 0;
    bool fAfterBrace = false;
    bool fLastOptional = false;
};

// --- the final pass of 'GRAM' ---

// Whether the description can end from element index on.
bool CanEndFrom(const std::vector<SyntaxElement>& elements, int32_t index, std::vector<uint8_t>& visited)
{
    const int32_t count = static_cast<int32_t>(elements.size());
    if (index == -1 || index < 1 || index > count)
        return true;
    // An element already met adds no new way to the end. Without this stop, a loop in the links
    // would recurse for ever.
    if (visited[static_cast<size_t>(index)])
        return false;
    visited[static_cast<size_t>(index)] = 1;
    const SyntaxElement& e = elements[static_cast<size_t>(index - 1)];
    if (e.type == kGrammarEndCode)
        return true;
    // The element can be passed over when it is optional or a repeatable group of one, so the
    // question moves on to what follows it.
    if ((e.optional || e.linkMode == kSyntaxLinkGroupOnly) && CanEndFrom(elements, e.following, visited))
        return true;
    if (e.alternative != -1 && CanEndFrom(elements, e.alternative, visited))
        return true;
    // For the first element of a longer repeatable group, loopBack is the group's exit, so this is
    // the way around the whole group.
    if (e.linkMode == kSyntaxLinkAfterBrace && e.loopBack != kSyntaxNoLoopBack && e.loopBack != -1
        && CanEndFrom(elements, e.loopBack, visited))
        return true;
    return false;
}

// Sets the flag on an element after which the description cannot stop. In "A;B", A's following is
// B, which is neither optional nor has an alternative, so A must continue; in "A;B'" B can be
// skipped to the end, so A need not. It reads finished links and so has to run after Compile.
void MarkMustContinue(std::vector<SyntaxElement>& elements)
{
    const int32_t count = static_cast<int32_t>(elements.size());
    // The last element is left out, since no later one exists for it to continue to.
    for (int32_t i = 1; i < count; ++i) {
        SyntaxElement& e = elements[static_cast<size_t>(i - 1)];
        std::vector<uint8_t> visited(static_cast<size_t>(count) + 1, 0);
        bool canEnd = CanEndFrom(elements, e.following, visited);
        if (!canEnd && e.following >= 1 && e.following <= count) {
            const SyntaxElement& next = elements[static_cast<size_t>(e.following - 1)];
            // The failed walk left its marks behind, and they would cut the next walk short.
            std::fill(visited.begin(), visited.end(), 0);
            canEnd = next.alternative != -1 && CanEndFrom(elements, next.alternative, visited);
            // CanEndFrom uses the exit only with the after-brace link mode. This test goes by the
            // group flag, so it also covers a group whose first element has another mode, such as
            // one that opens with a parenthesis.
            if (!canEnd && (next.grammarFlags & kGrammarGroupFirst) != 0 && next.loopBack != kSyntaxNoLoopBack
                && next.loopBack != -1) {
                std::fill(visited.begin(), visited.end(), 0);
                canEnd = CanEndFrom(elements, next.loopBack, visited);
            }
        }
        if (canEnd)
            e.grammarFlags &= static_cast<uint8_t>(~kGrammarMustContinue);
        else
            e.grammarFlags |= kGrammarMustContinue;
    }
}

// --- byte helpers ---

void PutWord(uint8_t* at, int16_t value)
{
    std::memcpy(at, &value, sizeof value);
}

void PutLong(uint8_t* at, int32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

int16_t GetWordAt(const uint8_t* at)
{
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

int32_t GetLongAt(const uint8_t* at)
{
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void SwapWordAt(uint8_t* at)
{
    std::swap(at[0], at[1]);
}

void SwapLongAt(uint8_t* at)
{
    std::swap(at[0], at[3]);
    std::swap(at[1], at[2]);
}

// Reads a word of the opposite byte order and leaves the data as it is, which lets the layout be
// checked before anything is swapped.
int16_t SwappedWord(const uint8_t* at)
{
    uint8_t b[2] = {at[1], at[0]};
    return GetWordAt(b);
}

int32_t SwappedLong(const uint8_t* at)
{
    uint8_t b[4] = {at[3], at[2], at[1], at[0]};
    return GetLongAt(b);
}

// Reads the count and offsets (swapped when asked) and checks them.
bool SyntaxLayoutValid(const uint8_t* data, int32_t size, bool swapped)
{
    if (data == nullptr || size < 4)
        return false;
    const int32_t tables = swapped ? SwappedLong(data) : GetLongAt(data);
    // Divides the size instead of multiplying the count, so a huge count cannot overflow. With 20
    // bytes at most (20 - 4) / 4 = 4 offsets fit.
    if (tables < 0 || tables > (size - 4) / 4)
        return false;
    for (int32_t k = 0; k < tables; ++k) {
        const uint8_t* at = data + 4 + 4 * k;
        const int32_t offset = swapped ? SwappedLong(at) : GetLongAt(at);
        // A table must start behind the offset list and leave room for its own header, or reading
        // its count would leave the block.
        if (offset < 4 + 4 * tables || offset > size - kSyntaxTableHeaderSize)
            return false;
        const int16_t count = swapped ? SwappedWord(data + offset) : GetWordAt(data + offset);
        // The elements the count claims must fit between the table's header and the end of the
        // block.
        if (count < 0 || count > (size - offset - kSyntaxTableHeaderSize) / kSyntaxElementSize)
            return false;
    }
    return true;
}

// Swaps every field of a valid resource; the layout is read before
// (toStored false: stored order) or after (toStored true) each swap.
void SwapSyntaxFields(uint8_t* data, bool fromStored)
{
    // Every count and offset is taken just before its own bytes are swapped: through the swapping
    // readers when the data is in stored order, directly when it is in host order. The caller must
    // have checked the layout, as nothing is tested here.
    const int32_t tables = fromStored ? SwappedLong(data) : GetLongAt(data);
    SwapLongAt(data);
    for (int32_t k = 0; k < tables; ++k) {
        uint8_t* at = data + 4 + 4 * k;
        const int32_t offset = fromStored ? SwappedLong(at) : GetLongAt(at);
        SwapLongAt(at);
        uint8_t* table = data + offset;
        const int16_t count = fromStored ? SwappedWord(table) : GetWordAt(table);
        SwapWordAt(table);
        SwapWordAt(table + 2);
        for (int32_t e = 0; e < count; ++e) {
            uint8_t* element = table + kSyntaxTableHeaderSize + kSyntaxElementSize * e;
            // The three links are the element's only words; its other fields are single bytes,
            // which have no order.
            SwapWordAt(element + 2);
            SwapWordAt(element + 8);
            SwapWordAt(element + 10);
        }
    }
}

// Stored order is big-endian: the two conversion routines below swap on any other host.
constexpr bool kHostIsBigEndian = std::endian::native == std::endian::big;

[[nodiscard]] int16_t AddResourceTo(int16_t resourceFile, OwnedHandle& data, uint32_t type, int16_t id,
    const unsigned char* name)
{
    // The current resource file is shared by the whole program, so it is put back on success and
    // failure alike.
    const int16_t saved = TbCurResFile();
    TbUseResFile(resourceFile);
    TbAddResource(data.Get(), type, id, name);
    int16_t err = TbResError();
    if (err == 0) {
        // Once added, the handle belongs to the resource file, so the owner lets go of it. When
        // adding failed, data keeps it and frees it later.
        Handle added = data.Release();
        TbWriteResource(added);
        err = TbResError();
    }
    TbUseResFile(saved);
    return err;
}

} // namespace

// --- the analyser ---

VListSyntaxAnalyser::VListSyntaxAnalyser(VStream* input) : fInput(input)
{
    if (fInput != nullptr)
        (void)fInput->SetPos(0);   // a stream that cannot seek reads from where it is
}

// Fills a Pascal string, so line needs 256 bytes, and keeps a copy in fLine with the cursor at 1
// and fLineEnd one past the last character. PeekNonBlank and NextNonBlank work on that copy.
bool VListSyntaxAnalyser::ReadLine(unsigned char* line)
{
    line[0] = 0;
    fCursor = 1;
    fLineEnd = 1;
    bool fits = true;
    if (fInput == nullptr) {
        fAtEnd = true;
        return true;
    }
    for (;;) {
        uint8_t c = 0;
        uint32_t count = 1;
        if (fInput->DoGetData(&c, &count) != 0 || count != 1) {
            fAtEnd = true;
            break;
        }
        if (c == '\r' || c == '\n')
            break;
        // A Pascal string holds 255 characters. The rest of a longer line is still read, up to its
        // end, and the answer is false.
        if (line[0] == 255) {
            fits = false;
            continue;
        }
        line[++line[0]] = c;
    }
    // Tested right after the line, so the last line already reports the end, and a final line
    // break starts no further line.
    if (fInput->GetPos() >= static_cast<int32_t>(fInput->GetSize()))
        fAtEnd = true;
    std::memcpy(fLine, line, static_cast<size_t>(line[0]) + 1);
    fLineEnd = line[0] + 1;
    return fits;
}

// Control characters count as blanks too. 0 means the end of the line, and the cursor then stays
// where it is.
uint8_t VListSyntaxAnalyser::PeekNonBlank()
{
    while (fCursor < fLineEnd && fLine[fCursor] <= 32)
        ++fCursor;
    return fCursor < fLineEnd ? fLine[fCursor] : 0;
}

uint8_t VListSyntaxAnalyser::NextNonBlank()
{
    const uint8_t c = PeekNonBlank();
    if (c != 0)
        ++fCursor;
    return c;
}

// Makes one table per line, so a command's number is its line's number. The end mark stays set
// afterwards, which is why one analyser serves for one pass over its stream.
int16_t VListSyntaxAnalyser::CompileAllLines(bool grammar)
{
    fTables.clear();
    fResultTypes.clear();
    fResultLengths.clear();
    unsigned char line[256];
    while (!fAtEnd) {
        const bool fits = ReadLine(line);
        if (!fits)
            return kSyntaxErrLineTooLong;
        // Only an empty line at the very end is dropped; one further up still gets an empty table,
        // so the commands after it keep their numbers.
        if (fAtEnd && line[0] == 0)
            break;
        // The comment goes first, wherever it starts.
        for (int32_t i = 1; i < fLineEnd - 1; ++i)
            if (fLine[i] == '/' && fLine[i + 1] == '/') {
                // Shortening the line before the colons are looked for keeps a colon inside the
                // comment from counting.
                fLineEnd = i;
                break;
            }
        int32_t firstColon = 0;
        int32_t secondColon = 0;
        int32_t lastColon = 0;
        for (int32_t i = 1; i < fLineEnd; ++i)
            if (fLine[i] == ':') {
                if (firstColon == 0)
                    firstColon = i;
                else if (secondColon == 0)
                    secondColon = i;
                lastColon = i;
            }
        // These values stay when the line has no result-type prefix, and for the form without
        // grammar.
        int16_t resultType = 2;
        int16_t resultLength = 0;
        if (grammar) {
            // The result-type prefix: "x<" or "a" with one or two digits and "<".
            fCursor = 1;
            // "a20<" is read as a, 2, 0 and "<", which gives type 13 and length 2 * 10 + 0 = 20.
            const uint8_t first = NextNonBlank();
            const uint8_t second = NextNonBlank();
            if (first == 'a' && second >= '0' && second <= '9') {
                int16_t length = static_cast<int16_t>(second - '0');
                uint8_t next = NextNonBlank();
                if (next >= '0' && next <= '9') {
                    length = static_cast<int16_t>(length * 10 + (next - '0'));
                    next = NextNonBlank();
                }
                // Without the "<" the characters were just the start of the line's text, and the
                // defaults stay.
                if (next == '<') {
                    resultType = 13;
                    resultLength = length;
                }
            } else if (first != 0 && second == '<') {
                // As a result type L is 4, unlike its element code 6; the other letters use their
                // element codes, so "R<" gives 3.
                resultType = first == 'L' ? 4 : GrammarCode(first);
            }
            // 'GRAM' reads what stands after the last colon, 'SYNT' what stands between the first
            // and the second. In "x:A;B:C;D" the first gets "C;D" and the second "A;B"; with a
            // single colon both read the same text. Without a colon the description is empty.
            fCursor = lastColon != 0 ? lastColon + 1 : fLineEnd;
        } else {
            fCursor = firstColon != 0 ? firstColon + 1 : fLineEnd;
            if (secondColon != 0)
                fLineEnd = secondColon;
        }
        std::vector<SyntaxElement> elements;
        CompileDescription(grammar, elements);
        if (grammar && static_cast<int32_t>(elements.size()) > kMaxGrammarElements)
            return kSyntaxErrTooManyElements;
        fTables.push_back(std::move(elements));
        fResultTypes.push_back(resultType);
        fResultLengths.push_back(resultLength);
        if (fTables.size() > static_cast<size_t>(kMaxSyntaxElements))
            return kSyntaxErrTooManyElements;
    }
    return 0;
}

void VListSyntaxAnalyser::CompileDescription(bool grammar, std::vector<SyntaxElement>& elements)
{
    std::string text;
    // Blanks are dropped here, so the compiler meets none, and a mark still applies to its letter
    // across a space.
    for (uint8_t c = NextNonBlank(); c != 0; c = NextNonBlank())
        text.push_back(static_cast<char>(c));
    DescriptionCompiler(text, grammar, elements).Compile();
    if (grammar)
        MarkMustContinue(elements);
}

// --- 'SYNT' ---

int16_t VMakeSYNT::Compile(OwnedHandle* out)
{
    // out is assigned only at the end, so any error leaves the caller's handle as it was.
    int16_t err = CompileAllLines(/*grammar=*/false);
    if (err != 0)
        return err;
    const int32_t tables = static_cast<int32_t>(fTables.size());
    // Summed in 64 bits, so that the limit can be tested before the size is cut down to the 32
    // bits a handle takes.
    int64_t total = 4 + 4 * static_cast<int64_t>(tables);
    for (const auto& t : fTables)
        total += kSyntaxTableHeaderSize + kSyntaxElementSize * static_cast<int64_t>(t.size());
    if (total > 0x7FFFFFFF)
        return kSyntaxErrTooManyElements;
    OwnedHandle result(TbNewHandleClear(static_cast<int32_t>(total)));
    if (!result)
        return kTbMemFullErr;
    // The address is taken once; nothing allocates while the block is being filled.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(*result.Get());
    PutLong(bytes, tables);
    // The first table starts behind the table count and the offsets: with two tables at 4 + 4 * 2
    // = 12.
    int32_t offset = 4 + 4 * tables;
    for (int32_t k = 0; k < tables; ++k) {
        PutLong(bytes + 4 + 4 * k, offset);
        const auto& elements = fTables[static_cast<size_t>(k)];
        PutWord(bytes + offset, static_cast<int16_t>(elements.size()));
        PutWord(bytes + offset + 2, 0);
        uint8_t* at = bytes + offset + kSyntaxTableHeaderSize;
        for (const SyntaxElement& e : elements) {
            at[0] = e.type;
            at[1] = 0;
            PutWord(at + 2, e.alternative);
            at[4] = e.optional;
            at[5] = e.linkMode;
            at[6] = e.required;
            at[7] = 0;
            PutWord(at + 8, e.following);
            PutWord(at + 10, e.loopBack);
            at += kSyntaxElementSize;
        }
        offset += kSyntaxTableHeaderSize + kSyntaxElementSize * static_cast<int32_t>(elements.size());
    }
    *out = std::move(result);
    return 0;
}

// data still owns the block when Compile or the adding fails, and frees it on return.
int16_t VMakeSYNT::Build(int16_t resourceFile, const unsigned char* name)
{
    OwnedHandle data;
    int16_t err = Compile(&data);
    if (err == 0)
        err = AddResourceTo(resourceFile, data, kSyntaxResourceType, kSyntaxResourceID, name);
    return err;
}

// --- 'GRAM' ---

int16_t VMakeGRAM::Compile(OwnedHandle* out)
{
    int16_t err = CompileAllLines(/*grammar=*/true);
    if (err != 0)
        return err;
    // No offset list here, unlike 'SYNT': the tables stand one behind the other, and a reader
    // finds the next one from the element count in each header.
    int64_t total = 4;
    for (const auto& t : fTables)
        total += kGrammarTableHeaderSize + kGrammarElementSize * static_cast<int64_t>(t.size());
    if (total > 0x7FFFFFFF || fTables.size() > 32767)
        return kSyntaxErrTooManyElements;
    OwnedHandle result(TbNewHandleClear(static_cast<int32_t>(total)));
    if (!result)
        return kTbMemFullErr;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(*result.Get());
    PutWord(bytes, 0);
    PutWord(bytes + 2, static_cast<int16_t>(fTables.size()));
    uint8_t* at = bytes + 4;
    // Squeezes a link into a byte. Anything outside 1 to 254, such as the -1 for the end, becomes
    // the mark for no element.
    auto small = [](int16_t link) { return link < 1 || link > kMaxGrammarElements ? kGrammarNoElement : static_cast<uint8_t>(link); };
    for (size_t k = 0; k < fTables.size(); ++k) {
        const auto& elements = fTables[k];
        PutWord(at, static_cast<int16_t>(elements.size()));
        PutWord(at + 2, fResultTypes[k]);
        PutWord(at + 4, fResultLengths[k]);
        at += kGrammarTableHeaderSize;
        for (const SyntaxElement& e : elements) {
            PutWord(at, e.type);
            at[2] = small(e.alternative);
            at[3] = small(e.following);
            // The loop-back link keeps its full word, so -1 and the no-loop-back value are stored
            // as they are.
            PutWord(at + 4, e.loopBack);
            // One byte holds the link mode and the flags together; the mask keeps the mode out of
            // the flags' bits.
            uint8_t flags = static_cast<uint8_t>(e.linkMode & kGrammarLinkModeMask);
            flags |= e.grammarFlags;
            if (e.required)
                flags |= kGrammarRequired;
            if (e.optional)
                flags |= kGrammarOptional;
            at[6] = flags;
            at[7] = 0;
            at += kGrammarElementSize;
        }
    }
    *out = std::move(result);
    return 0;
}

int16_t VMakeGRAM::Build(int16_t resourceFile, const unsigned char* name)
{
    OwnedHandle data;
    int16_t err = Compile(&data);
    if (err == 0)
        err = AddResourceTo(resourceFile, data, kGrammarResourceType, kGrammarResourceID, name);
    return err;
}

// --- the developer operation ---

int16_t BuildSyntaxResources(const char* folder)
{
    if (folder == nullptr)
        return kSyntaxErrNoInput;
    // File names are appended directly, so the folder must end with a path separator.
    const std::string base(folder);
    std::FILE* file = std::fopen((base + "List syntax").c_str(), "rb");
    if (file == nullptr)
        return kSyntaxErrNoInput;
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, n);
    std::fclose(file);

    // The name: the build's date and time, separated by a space.
    unsigned char name[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (const std::tm* t = std::localtime(&now))
        local = *t;
    // The count strftime returns is the Pascal string's length byte, here 19. The limit of 62
    // leaves room in the 64 bytes for that length byte.
    name[0] = static_cast<unsigned char>(std::strftime(reinterpret_cast<char*>(name + 1), 62, "%Y-%m-%d %H:%M:%S", &local));

    // The file is built under this name and renamed only after everything has succeeded, so a
    // failed build does not replace the finished SYNT.KXR.
    const std::string building = base + "SYNT.RSR";
    std::remove(building.c_str());
    TbCreateResFile(building.c_str());
    const int16_t saved = TbCurResFile();
    const int16_t ref = TbOpenResFile(building.c_str());
    if (ref == -1)
        return TbResError() != 0 ? TbResError() : kTbIOErr;
    // Opening a file may make it the current one; the name list further down is to be looked up
    // from the file that was current before.
    TbUseResFile(saved);

    // Each analyser reads its stream to the end, so both get a stream of their own over the same
    // text, which must outlive them.
    VPtrStream synt(text.data(), static_cast<uint32_t>(text.size()));
    VPtrStream gram(text.data(), static_cast<uint32_t>(text.size()));
    int16_t err = synt.OpenReading();
    if (err == 0)
        err = gram.OpenReading();
    if (err == 0)
        err = VMakeSYNT(&synt).Build(ref, name);
    if (err == 0)
        err = VMakeGRAM(&gram).Build(ref, name);
    if (err == 0) {
        // The command-name list goes along under its debug name.
        Handle names = TbGetResource(0x53545223 /* 'STR#' */, 8);
        // A missing list is no error; the file is then finished without it.
        if (names != nullptr) {
            // The handle found belongs to the resource file it came from, so a copy is added to
            // the new one.
            OwnedHandle copy(TbNewHandle(TbGetHandleSize(names)));
            if (!copy) {
                err = kTbMemFullErr;
            } else {
                std::memcpy(*copy.Get(), *names, static_cast<size_t>(TbGetHandleSize(names)));
                // \x12 is 18, the length of the name. The literal is split because the D after it
                // is a hex digit and would be read as part of the number.
                static const unsigned char kDebugName[] = "\x12" "Debug Command list";
                err = AddResourceTo(ref, copy, 0x53545223, 8, kDebugName);
            }
        }
    }
    (void)synt.CloseReading();   // a memory stream has nothing to flush
    // As for the syntax stream: a memory stream has nothing to flush.
    (void)gram.CloseReading();
    // Closed before the rename and also after an error, so the file is not left open.
    TbCloseResFile(ref);
    if (err == 0 && std::rename(building.c_str(), (base + "SYNT.KXR").c_str()) != 0)
        err = kTbIOErr;
    return err;
}

// --- the reader ---

int16_t SyntaxResourceFromStored(uint8_t* data, int32_t size)
{
    // Checked in the order the data has now and before the first swap, because swapping follows
    // the counts and offsets blindly. Damaged data is left unchanged.
    if (!SyntaxLayoutValid(data, size, /*swapped=*/!kHostIsBigEndian))
        return kSyntaxErrDamaged;
    if (!kHostIsBigEndian)
        SwapSyntaxFields(data, /*fromStored=*/true);
    return 0;
}

int16_t SyntaxResourceToStored(uint8_t* data, int32_t size)
{
    if (!SyntaxLayoutValid(data, size, /*swapped=*/false))
        return kSyntaxErrDamaged;
    if (!kHostIsBigEndian)
        SwapSyntaxFields(data, /*fromStored=*/false);
    return 0;
}

int16_t CheckSyntaxResource(const uint8_t* data, int32_t size)
{
    return SyntaxLayoutValid(data, size, false) ? 0 : kSyntaxErrDamaged;
}

bool FindSyntaxTable(const uint8_t* data, int32_t size, int16_t command, SyntaxTableView* view)
{
    // Checks the whole layout on each call, so it can be given any block. The view points into
    // data and is valid only as long as that is.
    if (view == nullptr || CheckSyntaxResource(data, size) != 0)
        return false;
    const int32_t tables = GetLongAt(data);
    if (command < 1 || command > tables)
        return false;
    const int32_t offset = GetLongAt(data + 4 + 4 * (command - 1));
    view->table = data + offset;
    view->count = GetWordAt(data + offset);
    return true;
}

bool ReadSyntaxElement(const SyntaxTableView& view, int16_t index, SyntaxElement* element)
{
    // Links that mean no element, such as -1, fail this test, so a walk along them ends with
    // false.
    if (view.table == nullptr || element == nullptr || index < 1 || index > view.count)
        return false;
    const uint8_t* at = view.table + kSyntaxTableHeaderSize + kSyntaxElementSize * (index - 1);
    element->type = at[0];
    element->alternative = GetWordAt(at + 2);
    element->optional = at[4];
    element->linkMode = at[5];
    element->required = at[6];
    element->following = GetWordAt(at + 8);
    element->loopBack = GetWordAt(at + 10);
    // A 'SYNT' element stores no grammar flags, so the field is cleared rather than left with an
    // old value.
    element->grammarFlags = 0;
    return true;
}

int16_t LoadSyntaxResource(OwnedHandle* out)
{
    Handle stored = TbGetResource(kSyntaxResourceType, kSyntaxResourceID);
    if (stored == nullptr)
        return kSyntaxErrMissing;
    const int32_t size = TbGetHandleSize(stored);
    OwnedHandle copy(TbNewHandle(size));
    if (!copy)
        return kTbMemFullErr;
    // The conversion swaps in place. Done on the resource itself, it would make a second load swap
    // the same bytes back.
    std::memcpy(*copy.Get(), *stored, static_cast<size_t>(size));
    const int16_t err = SyntaxResourceFromStored(reinterpret_cast<uint8_t*>(*copy.Get()), size);
    if (err == 0)
        *out = std::move(copy);
    return err;
}

// --- the loaded tables of command calls ---

namespace {
// Filled by the first call that needs it and kept, in host order, until ReleaseCommandSyntax.
OwnedHandle sLoadedSyntax;
} // namespace

uint8_t* LoadedCommandSyntax(int16_t command, int32_t* size)
{
    // A failed load is not remembered: the next call tries again.
    if (sLoadedSyntax.Get() == nullptr) {
        OwnedHandle loaded;
        if (LoadSyntaxResource(&loaded) != 0 || loaded.Get() == nullptr)
            return nullptr;
        sLoadedSyntax = std::move(loaded);
    }
    auto* data = reinterpret_cast<uint8_t*>(*sLoadedSyntax.Get());
    const int32_t total = TbGetHandleSize(sLoadedSyntax.Get());
    // The whole block was checked once, when it was loaded (every table's
    // offset lies inside it), and calls change only the tables' use counts:
    // checking it again on every call cost more than the call itself.
    const int32_t tables = GetLongAt(data);
    if (command < 1 || command > tables)
        return nullptr;
    // The size given back runs from this table to the end of the whole block, so it may cover
    // later tables too. The pointer leads into the kept block and ends with it.
    const int32_t offset = GetLongAt(data + 4 + 4 * (command - 1));
    *size = total - offset;
    return data + offset;
}

void ReleaseCommandSyntax()
{
    // Pointers handed out by LoadedCommandSyntax are dead after this; its next call loads the
    // resource afresh.
    sLoadedSyntax.Reset();
}
