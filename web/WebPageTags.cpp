/*
 * Fills in the tags of a page in one walk over its text, asking a host for each value, condition,
 * loop turn and message. Blocks looks for the next outermost if or loop, hands the text before it
 * to Simple, and passes the chosen branch or the loop body back to itself one level deeper. Simple
 * handles the tags that stand alone. Everything is appended to a single output string, whose size
 * the loops check, and one turn counter is shared by the whole pass. Positions refer to the text
 * of the current level, since each level works on its own substring.
 */
#include "web/WebPageTags.h"

#include "web/WebHelpers.h"

#include <cstring>

namespace {

// A page's output stops growing here: a loop whose method never answers
// False ends with the page at this size.
constexpr size_t kPageOutputLimit = 64u * 1024 * 1024;

enum TagKind {
    kNoTag,
    kBracketValue,
    kValue,
    kHtmlValue,
    kAction,
    kScript,
    kInclude,
};

// The text includes the space or slash that ends the keyword, so a longer word with the same
// beginning is no match. Its length is also where the argument starts.
struct Opening {
    const char* text;
    TagKind kind;
};

// In the order they are tried.
const Opening kOpenings[] = {
    {"<!--KQVAR ", kValue},
    {"<!--#KQVAR ", kValue},
    {"<!--KQHTMLVAR ", kHtmlValue},
    {"<!--#KQHTMLVAR ", kHtmlValue},
    {"<!--KQACTION/", kAction},
    {"<!--KQSCRIPT/", kScript},
    {"<!--#KQSCRIPT /", kScript},
    {"<!--#KQSCRIPT/", kScript},
    {"<!--KQINCLUDE ", kInclude},
    {"<!--#KQINCLUDE ", kInclude},
};

// Compares without regard to case, folding only the letters a to z, so the result does not depend
// on the locale. A position past the end is answered with false, and the length is tested by
// subtraction so that the sum cannot wrap.
bool HasAt(const std::string& text, size_t at, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (at > text.size() || text.size() - at < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char a = text[at + i];
        char b = prefix[i];
        if (a >= 'a' && a <= 'z')
            a = char(a - 32);
        if (b >= 'a' && b <= 'z')
            b = char(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

// The first occurrence at or after from without regard to case; npos when none.
size_t FindNoCase(const std::string& text, const char* needle, size_t from)
{
    const size_t length = std::strlen(needle);
    for (size_t at = from; at + length <= text.size(); ++at)
        if (HasAt(text, at, needle))
            return at;
    return std::string::npos;
}

std::string TrimmedRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

std::string Trimmed(const std::string& text)
{
    size_t first = 0;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    return TrimmedRight(text.substr(first));
}

// The text with its first "%" and the character after it replaced.
std::string ReplacePercent(std::string text, const std::string& with)
{
    const size_t at = text.find('%');
    // The fallback "missing %1" with "KQENDIF" becomes "missing KQENDIF"; a "%" that ends the text
    // is replaced alone.
    if (at != std::string::npos)
        text.replace(at, at + 1 < text.size() ? 2 : 1, with);
    return text;
}

struct Block;

// One object serves one pass. Blocks and the two block methods call each other recursively, with
// the depth handed along as an argument, while the turn count lives in the object.
class TagPass {
public:
    TagPass(WebTagHost& host, const WebPageContext& context) : fHost(host), fContext(context) {}

    void Blocks(const std::string& text, std::string* out, int32_t depth);
    void WebTagIf(const std::string& text, const Block& block, size_t tagClose, const std::string& argument,
        std::string* out, int32_t depth);
    void WebTagLoop(const std::string& text, const Block& block, size_t tagClose, const std::string& argument,
        std::string* out, int32_t depth);
    void Simple(const std::string& text, std::string* out);

private:
    std::string Escape(const std::string& text) const
    {
        return WebEncodeText(text, kEncodeHtml, false, fContext.extendedCharacters);
    }
    std::string WebTagValue(const std::string& tag, TagKind kind, size_t argumentStart);
    std::string WebTagInclude(const std::string& tag, size_t argumentStart);
    std::string WebTagAction(const std::string& tag);
    void Unterminated(TagKind kind, bool named, std::string* out);
    // 16 bytes of the tag from the offset and the missing-end message.
    void AppendTagError(const std::string& text, size_t at, std::string* out);
    std::string LoopMessage(int16_t code);

    // Neither the host nor the context is owned or copied; both must outlive the pass.
    WebTagHost& fHost;
    const WebPageContext& fContext;
    // It is not reset between loops, so a loop late in the page gets only the turns that the
    // earlier ones left.
    int64_t fTurns = 0;
};

// Takes the whole tag with its opening and closing marks, cuts out the expression and an optional
// display format, and returns what is to be written in its place.
std::string TagPass::WebTagValue(const std::string& tag, TagKind kind, size_t argumentStart)
{
    const size_t closing = kind == kBracketValue ? 1 : 3;
    // A tag without an argument, such as "[]" with 2 bytes, writes nothing and the host is not
    // asked. The second test keeps the length computed below from wrapping.
    if (tag.size() < (kind == kBracketValue ? 3u : 14u) || tag.size() < argumentStart + closing)
        return std::string();
    const std::string argument = tag.substr(argumentStart, tag.size() - argumentStart - closing);
    std::string expression = argument;
    std::string format;
    const size_t open = argument.find('(');
    const size_t close = argument.find(')');
    const size_t semicolon = argument.find(';');
    // A format is split off only when the first ";" follows the first "(" and ")" and at most 254
    // characters come after it. In "f(a;b)" the first ";" stands between the parentheses, so the
    // argument stays whole.
    if (open != std::string::npos && close != std::string::npos && semicolon != std::string::npos && open < close
        && close < semicolon && argument.size() - semicolon - 1 <= 254 && semicolon > 0) {
        format = argument.substr(semicolon + 1);
        expression = argument.substr(0, semicolon - 1);
    }
    expression = Trimmed(expression);
    std::string text;
    bool raw = false;
    if (!fHost.Value(expression, format, &text, &raw)) {
        if (kind == kBracketValue)
            return "[" + expression + "]" + text;
        return std::string(kind == kHtmlValue ? "&lt;!--KQHTMLVAR " : "&lt;!--KQVAR ") + expression + "--&gt; : "
            + text;
    }
    if (raw || text.empty())
        return text;
    // A leading byte 1 in an ordinary value switches escaping off and is itself left out; an HTML
    // value is written whole either way.
    if (text[0] == '\x01')
        return kind == kHtmlValue ? text : text.substr(1);
    return kind == kHtmlValue ? text : Escape(text);
}

// Answers with the page the host prepared, or with a visible message in its place, so a failed
// include never ends the pass.
std::string TagPass::WebTagInclude(const std::string& tag, size_t argumentStart)
{
    std::string name;
    if (!fContext.noIncludes && tag.size() >= argumentStart + 3)
        name = Trimmed(tag.substr(argumentStart, tag.size() - argumentStart - 3));
    if (!fContext.noIncludes && !name.empty()) {
        // The host gets a copy of the context with includes switched off. That stops pages that
        // include each other: the inner page's own include tags get the message below.
        WebPageContext inner = fContext;
        inner.noIncludes = true;
        std::string page;
        if (fHost.Include(name, inner, &page))
            return page;
    }
    // Reached for an empty name, for a host that refuses and for a page that is itself being
    // included; in that last case the name was not read, so the message shows none. The name is
    // cut to 255 characters before it is escaped, so the cut cannot fall inside an escape
    // sequence.
    return "&lt;!--KQINCLUDE " + Escape(name.substr(0, 255)) + "--&gt; : "
        + fHost.Message(kWebIncludeMessagesList, 56, "the page cannot be included");
}

std::string TagPass::WebTagAction(const std::string& tag)
{
    // With the keyword "KQACTION/" and the two marks taking 16 bytes, 17 is the shortest tag that
    // still names something.
    if (tag.size() < 17)
        return std::string();
    std::string result;
    // The 7 bytes are the opening and closing marks: from a tag of 19 bytes that names "foo" the
    // host gets the 12 bytes "KQACTION/foo". A refusal and an empty result both write nothing.
    if (!fHost.Action(tag.substr(4, tag.size() - 7), &result) || result.empty())
        return std::string();
    if (result[0] == '\x01')
        return result.substr(1);
    return Escape(result);
}

// Writes the message for a tag whose closing mark is nowhere in the rest of the text. The caller
// passes named as false for a bracket and for a comment of no known kind, which then get no tag
// name.
void TagPass::Unterminated(TagKind kind, bool named, std::string* out)
{
    if (named) {
        switch (kind) {
        case kValue:
            *out += "&lt;!--KQVAR ";
            break;
        case kHtmlValue:
            *out += "&lt;!--KQHTMLVAR ";
            break;
        case kAction:
            *out += "&lt;!--KQACTION ";
            break;
        case kScript:
            *out += "&lt;!--KQSCRIPT ";
            break;
        case kInclude:
            *out += "&lt;!--KQINCLUDE ";
            break;
        default:
            break;
        }
    }
    *out += "... : ";
    // Only the part before the "%" is written, followed by the closing mark in escaped form.
    const std::string item = fHost.Message(kWebTagMessagesList, 13, "this tag is not closed by %1");
    const size_t percent = item.find('%');
    if (percent != std::string::npos)
        *out += item.substr(0, percent) + "--&gt;";
}

void TagPass::AppendTagError(const std::string& text, size_t at, std::string* out)
{
    *out += Escape(text.substr(at, 16));
    *out += " : ";
    *out += ReplacePercent(fHost.Message(kWebTagMessagesList, 14, "missing %1"), "--&gt;");
}

// WebTagLoop asks only when the code is not 0; a code outside 1 to 6 leaves the text after the
// colon empty.
std::string TagPass::LoopMessage(int16_t code)
{
    switch (code) {
    case 1:
        return fHost.Message(kWebLanguageMessagesList, 59, "no array, table or method to loop over");
    case 2:
        return fHost.Message(kWebLanguageMessagesList, 36, "no such table");
    case 3:
        return fHost.Message(kWebLanguageMessagesList, 52, "the variable holds no array");
    case 4:
        return fHost.Message(kWebLanguageMessagesList, 21, "no such method");
    case 5:
        return fHost.Message(kWebServerMessagesList, 31, "access refused");
    case 6:
        return fHost.Message(kWebServerMessagesList, 48, "the method ended with an error");
    default:
        return std::string();
    }
}

// Copies the text and replaces its single tags. The copy position marks the first byte not yet
// written and scan marks where the search goes on. They part when something is skipped: in
// "a<!--x-->b" followed by a value tag, scan moves to 9 while copy stays 0, and the 10 bytes
// before the tag are then written together.
void TagPass::Simple(const std::string& text, std::string* out)
{
    size_t scan = 0;
    size_t copy = 0;
    while (scan < text.size()) {
        // Every path through this branch leaves by break, continue or return, so single comment
        // tags are not read in bracket mode. Block tags still work, because Blocks finds them
        // before the text gets here.
        if (fContext.bracketSyntax) {
            const size_t open = text.find('[', scan);
            if (open == std::string::npos)
                break;
            // A pair inside a script or an applet section is no tag.
            bool inside = false;
            // In "[a]<script>x[0]</script>[b]" the first and last brackets are tags. The one at 12
            // lies between the marks at 3 and 15, so scan jumps to 24 and "[0]" stays as it is. An
            // end mark with no opening one ahead means the position is taken as already inside the
            // section.
            for (const auto& section : {std::pair<const char*, const char*>{"<script>", "</script>"},
                     std::pair<const char*, const char*>{"<applet>", "</applet>"}}) {
                const size_t start = FindNoCase(text, section.first, scan);
                const size_t end = FindNoCase(text, section.second, scan);
                if (end != std::string::npos && (start == std::string::npos || open > start) && open < end) {
                    scan = end + std::strlen(section.second);
                    inside = true;
                    break;
                }
            }
            if (inside)
                continue;
            const size_t close = text.find(']', open + 1);
            // With no closing bracket left there is no place to go on from, so the message is
            // followed by the rest of the text unchanged.
            if (close == std::string::npos) {
                out->append(text, copy, open - copy);
                Unterminated(kBracketValue, false, out);
                out->append(text, open, std::string::npos);
                return;
            }
            out->append(text, copy, open - copy);
            *out += WebTagValue(text.substr(open, close + 1 - open), kBracketValue, 1);
            copy = scan = close + 1;
            continue;
        }
        const size_t open = text.find("<!--", scan);
        if (open == std::string::npos)
            break;
        TagKind kind = kNoTag;
        size_t argumentStart = 0;
        for (const Opening& opening : kOpenings) {
            if (HasAt(text, open, opening.text)) {
                kind = opening.kind;
                argumentStart = std::strlen(opening.text);
                break;
            }
        }
        // The search starts behind the opening mark, so its two dashes cannot also serve as those
        // of the closing one.
        const size_t close = text.find("-->", open + 4);
        if (close == std::string::npos) {
            out->append(text, copy, open - copy);
            Unterminated(kind, kind != kNoTag, out);
            out->append(text, open, std::string::npos);
            return;
        }
        // An ordinary comment moves only scan, so it is written unchanged with the text around it.
        // Block tags that reach this method are passed over the same way.
        if (kind == kNoTag) {
            scan = close + 3;
            continue;
        }
        out->append(text, copy, open - copy);
        const std::string tag = text.substr(open, close + 3 - open);
        switch (kind) {
        case kValue:
        case kHtmlValue:
            *out += WebTagValue(tag, kind, argumentStart);
            break;
        case kAction:
        case kScript:
            *out += WebTagAction(tag);
            break;
        case kInclude:
            *out += WebTagInclude(tag, argumentStart);
            break;
        default:
            break;
        }
        copy = scan = close + 3;
    }
    if (copy < text.size())
        out->append(text, copy, std::string::npos);
}

enum BlockTag { kNoBlock, kIf, kElse, kEndIf, kLoop, kEndLoop };

// The block tag at a "<!--" and the length of its keyword.
BlockTag ClassifyBlock(const std::string& text, size_t at, size_t* keyword)
{
    struct Entry {
        const char* text;
        BlockTag tag;
    };
    // The if and loop texts end in the space before their argument. The else and end texts match
    // by their beginning, and whatever follows up to the closing mark is ignored.
    static const Entry kEntries[] = {
        {"<!--KQIF ", kIf},
        {"<!--#KQIF ", kIf},
        {"<!--KQELSE", kElse},
        {"<!--#KQELSE", kElse},
        {"<!--KQENDIF", kEndIf},
        {"<!--#KQENDIF", kEndIf},
        {"<!--KQLOOP ", kLoop},
        {"<!--#KQLOOP ", kLoop},
        {"<!--KQENDLOOP", kEndLoop},
        {"<!--#KQENDLOOP", kEndLoop},
    };
    for (const Entry& entry : kEntries) {
        if (HasAt(text, at, entry.text)) {
            *keyword = std::strlen(entry.text);
            return entry.tag;
        }
    }
    *keyword = 0;
    return kNoBlock;
}

// The positions are offsets into the text given to FindBlock and mean nothing in another string.
// An npos in elseAt means the block has no else.
struct Block {
    BlockTag tag = kNoBlock;
    size_t start = 0;
    size_t keyword = 0;
    size_t elseAt = std::string::npos;
    size_t elseKeyword = 0;
    size_t end = std::string::npos;   // npos: the block has no end tag
    size_t endKeyword = 0;
};

// The next outermost block from the position; false when none (or when an
// end tag stands before any opening one).
bool FindBlock(const std::string& text, size_t from, Block* block)
{
    size_t at = from;
    while ((at = text.find("<!--", at)) != std::string::npos) {
        size_t keyword = 0;
        const BlockTag tag = ClassifyBlock(text, at, &keyword);
        // The caller then hands all that remains to Simple, so blocks after a stray end tag are
        // not run at this level.
        if (tag == kEndIf || tag == kEndLoop)
            return false;
        if (tag == kIf || tag == kLoop)
            break;
        at += 4;
    }
    if (at == std::string::npos)
        return false;
    *block = Block();
    block->start = at;
    block->tag = ClassifyBlock(text, at, &block->keyword);
    const BlockTag endTag = block->tag == kIf ? kEndIf : kEndLoop;
    // Only tags of the block's own kind change the depth. A loop inside an if is passed over here
    // and is found later, when the branch goes through Blocks again.
    int32_t depth = 1;
    size_t next = at + block->keyword;
    while ((next = text.find("<!--", next)) != std::string::npos) {
        size_t keyword = 0;
        const BlockTag tag = ClassifyBlock(text, next, &keyword);
        if (tag == block->tag) {
            ++depth;
        } else if (tag == endTag) {
            if (--depth == 0) {
                block->end = next;
                block->endKeyword = keyword;
                return true;
            }
        } else if (tag == kElse && block->tag == kIf && depth == 1 && block->elseAt == std::string::npos) {
            // Depth 1 keeps out the else of a nested if. A second else at this level stays in the
            // first one's branch as an ordinary comment.
            block->elseAt = next;
            block->elseKeyword = keyword;
        }
        next += keyword > 0 ? keyword : 4;
    }
    return true;
}

// The if level: the branch the condition picks, passed down a level.
void TagPass::WebTagIf(const std::string& text, const Block& block, size_t tagClose, const std::string& argument,
    std::string* out, int32_t depth)
{
    const char* const name = "&lt;!--KQIF ";
    // A negative answer writes the message in place of both branches; a false condition without an
    // else writes nothing.
    const int condition = fHost.WebEvalIfCondition(argument);
    if (condition < 0) {
        *out += name + Escape(argument) + "--&gt; : "
            + fHost.Message(kWebLanguageMessagesList, 55, "the condition is no Boolean");
    } else if (condition > 0) {
        const size_t branchEnd = block.elseAt != std::string::npos ? block.elseAt : block.end;
        Blocks(text.substr(tagClose + 3, branchEnd - tagClose - 3), out, depth + 1);
    } else if (block.elseAt != std::string::npos) {
        // The closing mark has to come before the end tag. Otherwise it belongs to the end tag or
        // to later text, and the else branch would have no proper start.
        const size_t elseClose = text.find("-->", block.elseAt + block.elseKeyword);
        if (elseClose == std::string::npos || elseClose > block.end)
            AppendTagError(text, block.elseAt, out);
        else
            Blocks(text.substr(elseClose + 3, block.end - elseClose - 3), out, depth + 1);
    }
}

// The loop level: the body once per turn, passed down a level.
void TagPass::WebTagLoop(const std::string& text, const Block& block, size_t tagClose, const std::string& argument,
    std::string* out, int32_t depth)
{
    const char* const name = "&lt;!--KQLOOP ";
    const std::string body = text.substr(tagClose + 3, block.end - tagClose - 3);
    WebLoopTurn turn;
    // Step 0 prepares no turn. When the host refuses here, the body is not written and the error
    // it left in the turn decides whether a message appears.
    if (fHost.WebLoopStep(argument, 0, &turn)) {
        // Both bounds are tested before a turn, so the output can pass the size limit by what one
        // body writes. The step that finds no further turn is counted too: a loop of three turns
        // uses four.
        for (int32_t n = 1; out->size() < kPageOutputLimit && fTurns < fContext.maxTurns; ++n) {
            ++fTurns;
            // A fresh turn starts with error 1, so the host has to clear it on each step; the last
            // one, left uncleared, puts a message after the loop.
            WebLoopTurn step;
            const bool more = fHost.WebLoopStep(argument, n, &step);
            // Copied before the test, so an error from the step that ends the loop is still
            // reported below, after the turns already written.
            turn = step;
            if (!more)
                break;
            Blocks(body, out, depth + 1);
            // Called with this turn's own step after the body has run, so a loop nested in the
            // body has restored its table before the outer one does.
            if (step.table >= 0)
                fHost.WebLoopRestoreTable(step);
        }
    }
    if (turn.error != 0)
        *out += name + Escape(argument) + "--&gt; : " + LoopMessage(turn.error);
}

// Runs one nesting level and moves copy past each block it has dealt with. The page itself is
// depth 0 and each branch or body adds one, so a block inside 32 others gets a message in place of
// its content.
void TagPass::Blocks(const std::string& text, std::string* out, int32_t depth)
{
    size_t copy = 0;
    Block block;
    while (copy < text.size() && FindBlock(text, copy, &block)) {
        const bool isIf = block.tag == kIf;
        const char* const name = isIf ? "&lt;!--KQIF " : "&lt;!--KQLOOP ";
        const size_t tagClose = text.find("-->", block.start + block.keyword);
        if (block.end == std::string::npos) {
            // An opening tag without its end tag.
            out->append(text, copy, block.start - copy);
            if (tagClose == std::string::npos) {
                AppendTagError(text, block.start, out);
                Simple(text.substr(block.start), out);
                return;
            }
            *out += name + Escape(text.substr(block.start + block.keyword, tagClose - block.start - block.keyword))
                + "--&gt; : ";
            std::string item = ReplacePercent(fHost.Message(kWebTagMessagesList, 14, "missing %1"),
                isIf ? "KQENDIF" : "KQENDLOOP");
            const size_t caret = item.find('^');
            if (isIf && caret != std::string::npos)
                item.replace(caret, 1, "KQENDIF");
            *out += item;
            // Only the opening tag is used up, so the blocks and tags after it are still read at
            // this level.
            copy = tagClose + 3;
            continue;
        }
        Simple(text.substr(copy, block.start - copy), out);
        const size_t endClose = text.find("-->", block.end + block.endKeyword);
        // A closing mark beyond the end tag's start is not the opening tag's own. The block is
        // then replaced by the message, and the walk goes on after its end tag.
        if (tagClose == std::string::npos || tagClose > block.end) {
            AppendTagError(text, block.start, out);
        } else if (depth >= kWebTagMaxDepth) {
            *out += name + Escape(text.substr(block.start + block.keyword, tagClose - block.start - block.keyword))
                + "--&gt; : " + fHost.Message(kWebTagMessagesList, 15, "blocks nested too deep");
        } else {
            const std::string argument =
                Trimmed(text.substr(block.start + block.keyword, tagClose - block.start - block.keyword));
            if (isIf)
                WebTagIf(text, block, tagClose, argument, out, depth);
            else
                WebTagLoop(text, block, tagClose, argument, out, depth);
        }
        // The block has been written by now. Without a closing mark for its end tag there is no
        // place to look for further blocks from, so the rest goes through Simple and the level
        // ends.
        if (endClose == std::string::npos) {
            AppendTagError(text, block.end, out);
            Simple(text.substr(block.end), out);
            return;
        }
        copy = endClose + 3;
    }
    if (copy < text.size())
        Simple(text.substr(copy), out);
}

} // namespace

// The false answer makes a tag print its expression followed by this text: "[x]" comes out as
// "[x]unknown".
bool NullWebTagHost::Value(const std::string&, const std::string&, std::string* text, bool*)
{
    *text = "unknown";
    return false;
}

std::string WebRunTagPasses(const std::string& page, WebTagHost& host, const WebPageContext& context)
{
    std::string out;
    out.reserve(page.size());
    TagPass(host, context).Blocks(page, &out, 0);
    return out;
}

// Leaves out the block level, so closed if and loop tags stay in the text as comments and their
// contents are written once. What out already holds is kept.
void WebProcessPageTags(const std::string& text, std::string* out, WebTagHost& host, const WebPageContext& context)
{
    TagPass(host, context).Simple(text, out);
}
