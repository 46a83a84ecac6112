/*
 * Scans a page template for comment-style tags and rewrites it by plain string splicing; nothing
 * is parsed into a tree or kept between calls. Every search goes through FindHtmlTag, which hands
 * each candidate to TagAt to check what follows the name. Callers then cut or insert by byte
 * positions, which hold only until the string changes. Text from outside should pass through
 * HtmlEncodeMacText before HtmlLineBreaks, since the reverse order would encode the "<br>" tags
 * themselves.
 */
#include "report/HtmlTemplate.h"

#include "framework/core/StringConversions.h"

#include <cctype>
#include <vector>

// The header's extern declarations give these constants external linkage; const pointers at
// namespace scope would otherwise be private to this file.
const char* const kHtmlRowTag = "#RIRIRow";
const char* const kHtmlHeaderTag = "#RIRIHeader";
const char* const kHtmlColumnTag = "#RIRICol";

namespace {

bool SameLetters(const std::string& text, size_t at, const std::string& name)
{
    // The subtraction is unsigned, so at must not lie past the end of text; FindHtmlTag guarantees
    // this by passing the end of a lead it has just found.
    if (text.size() - at < name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(uint8_t(text[at + i])) != std::tolower(uint8_t(name[i])))
            return false;
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The tag that starts at at (its "<"), or a tag not found.
HtmlTag TagAt(const std::string& text, size_t at, size_t nameEnd)
{
    HtmlTag tag;
    size_t p = nameEnd;
    if (p < text.size() && IsDigit(text[p]))
        return tag;   // a digit right after the name belongs to another name
    int32_t number = 0;
    if (p < text.size() && text[p] == ';') {
        ++p;
        while (p < text.size() && IsDigit(text[p])) {
            // Stops the number at 999999999, within int32_t; further digits are skipped but still
            // belong to the tag.
            if (number < 100000000)
                number = number * 10 + (text[p] - '0');
            ++p;
        }
        if (p < text.size() && text[p] == ';')
            return tag;
    }
    if (text.compare(p, 3, "-->") != 0)
        return tag;
    // For "<!--#RIRICol;2-->" the length is 17 and the number 2; a ";" without digits leaves the
    // number 0, as if unnumbered.
    tag.position = at;
    tag.length = p + 3 - at;
    tag.number = number;
    return tag;
}

struct HtmlBlock {
    HtmlTag open;
    HtmlTag close;
    bool Found() const { return open.Found() && close.Found(); }
};

// Blocks do not nest: the first closing tag after the opening one ends the block, whatever number
// it carries.
HtmlBlock FindBlock(const std::string& text, const std::string& name, size_t from)
{
    HtmlBlock block;
    block.open = FindHtmlTag(text, name, from, false);
    if (block.open.Found())
        block.close = FindHtmlTag(text, name, block.open.End(), true);
    return block;
}

} // namespace

HtmlTag FindHtmlTag(const std::string& text, const std::string& name, size_t from, bool closing)
{
    const std::string lead = closing ? "<!--/" : "<!--";
    for (size_t at = text.find(lead, from); at != std::string::npos; at = text.find(lead, at + 1)) {
        const size_t nameAt = at + lead.size();
        if (!SameLetters(text, nameAt, name))
            continue;
        const HtmlTag tag = TagAt(text, at, nameAt + name.size());
        // A longer name such as "#RIRIColumn" passes the prefix comparison for "#RIRICol" but
        // fails in TagAt, and the search goes on.
        if (tag.Found())
            return tag;
    }
    return {};
}

std::string HtmlLineBreaks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c == '\n')
            out += "<br>";
        else
            out += c;
    return out;
}

std::string ReplaceHtmlTag(const std::string& text, const std::string& name, const std::string& with)
{
    const HtmlTag tag = FindHtmlTag(text, name, 0, false);
    if (!tag.Found())
        return text;
    return text.substr(0, tag.position) + HtmlLineBreaks(with) + text.substr(tag.End());
}

std::string ReplaceHtmlBlock(const std::string& text, const std::string& name, const std::string& with)
{
    const HtmlTag open = FindHtmlTag(text, name, 0, false);
    if (!open.Found())
        return text;
    // The closing tag is looked for from just after the opening tag's "<".
    const HtmlTag close = FindHtmlTag(text, name, open.position + 1, true);
    if (!close.Found())
        return text;
    return text.substr(0, open.position) + HtmlLineBreaks(with) + text.substr(close.End());
}

std::string ExtractHtmlBlock(const std::string& text, const std::string& name)
{
    const HtmlBlock block = FindBlock(text, name, 0);
    if (!block.Found())
        return {};
    return text.substr(block.open.End(), block.close.position - block.open.End());
}

bool PlaceHtmlCell(std::string* line, int32_t column, const std::function<std::string(const std::string&)>& make)
{
    HtmlBlock spare;
    for (HtmlTag tag = FindHtmlTag(*line, kHtmlColumnTag, 0, false); tag.Found();
         tag = FindHtmlTag(*line, kHtmlColumnTag, tag.End(), false)) {
        if (tag.number != 0 && tag.number != column)
            continue;
        const HtmlTag close = FindHtmlTag(*line, kHtmlColumnTag, tag.End(), true);
        if (!close.Found())
            continue;
        // An exact number wins at once, even when an unnumbered block stands before it; those are
        // only remembered until the whole line has been searched.
        if (tag.number == column) {
            const std::string cell = make(line->substr(tag.End(), close.position - tag.End()));
            line->replace(tag.position, close.End() - tag.position, cell);
            return true;
        }
        spare.open = tag;
        spare.close = close;
    }
    if (!spare.Found())
        return false;
    const std::string cell =
        make(line->substr(spare.open.End(), spare.close.position - spare.open.End()));
    // Inserting before the block keeps it available and the cells in call order: after columns 1
    // and 2 the line reads cell 1, cell 2, block.
    line->insert(spare.open.position, cell);
    return true;
}

void RemoveHtmlColumnBlocks(std::string* line)
{
    for (;;) {
        // Each pass searches afresh because the erase shifts all later positions, and it removes
        // at least two tags, so the loop ends.
        const HtmlBlock block = FindBlock(*line, kHtmlColumnTag, 0);
        if (!block.Found())
            return;
        line->erase(block.open.position, block.close.End() - block.open.position);
    }
}

std::string HtmlEncodeMacText(const std::string& mac)
{
    std::string out;
    out.reserve(mac.size());
    for (char ch : mac) {
        const uint8_t c = uint8_t(ch);
        // Encoding "&" means a second pass would alter the result: "<" becomes "&#60;", then
        // "&#38;#60;".
        if (c == '"' || c == '%' || c == '&' || c == '<' || c == '=' || c == '>') {
            out += "&#" + std::to_string(c) + ";";
        } else if (c > 126) {
            // The reference needs the Unicode value, not the Mac byte: 0x8E (e acute) is written
            // as "&#233;".
            UniChar unit = 0;
            int32_t produced = 0;
            (void)ConvertBytesToUnits(&c, 1, kCharSetMacRoman, nullptr, &unit, 1, &produced);   // one byte gives one unit
            out += "&#" + std::to_string(produced == 1 ? unit : UniChar('?')) + ";";
        } else {
            out += ch;
        }
    }
    return out;
}
