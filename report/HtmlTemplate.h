// The page template language of the HTML report output: tags written as
// HTML comments, "<!--" then an optional "/" (a closing tag), the name, an
// optional ";" and a decimal number, then "-->", with no blanks. A block
// is an opening tag, any text and the next closing tag of the same name;
// its content is the text between them. Names compare without regard to
// letter case. Texts are bytes of the Mac character set. Everything here
// works on the template alone, so it is also what the fuzz target reads.
// Layer: the quick report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct HtmlTag {
    size_t position = std::string::npos;   // of its "<"; npos: none found
    size_t length = 0;
    int32_t number = 0;                    // after ";", 0 when none
    bool Found() const { return position != std::string::npos; }
    size_t End() const { return position + length; }
};

// The first tag of the name at or after from.
HtmlTag FindHtmlTag(const std::string& text, const std::string& name, size_t from, bool closing);
// Line feeds become "<br>".
std::string HtmlLineBreaks(const std::string& text);
// The first single tag replaced (line feeds of the replacement as "<br>").
std::string ReplaceHtmlTag(const std::string& text, const std::string& name, const std::string& with);
// The first block, its tags included, replaced (line feeds as above).
std::string ReplaceHtmlBlock(const std::string& text, const std::string& name, const std::string& with);
// The content of the first block; empty without one.
std::string ExtractHtmlBlock(const std::string& text, const std::string& name);

// A cell of column (1-based) placed in a line made from the row part: a
// column block numbered for the column takes it in place of itself;
// otherwise it goes just before the last unnumbered column block, which
// stays for the cells after it. make turns a block's content into the
// cell. False when the line has no column block for it (the cell is
// dropped).
bool PlaceHtmlCell(std::string* line, int32_t column, const std::function<std::string(const std::string&)>& make);
// The column blocks left in a finished line taken out, from the start; an
// opening tag without its closing tag ends the removal.
void RemoveHtmlColumnBlocks(std::string* line);

// Mac text written for a page: the characters that mean something in HTML
// (" % & < = >) and every character beyond ASCII as numeric references.
std::string HtmlEncodeMacText(const std::string& mac);

extern const char* const kHtmlRowTag;
extern const char* const kHtmlHeaderTag;
extern const char* const kHtmlColumnTag;
