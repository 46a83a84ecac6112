// RTF writer and reader of the rich-edit document.
//
// The reader is one pass over the bytes with a stack of group states. A
// group state holds the character and paragraph formats, the destination
// the group's text goes to (the document, the font table, the colour
// table, a field's instruction, or nowhere), and the \uc skip count. A
// group opened past kNativeRtfMaxDepth is not pushed; its closing brace is
// counted and matched without popping.
#include "platform/native/NativeRtf.h"

#include "platform/native/NativeCodePages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Turns a range of the rich-edit document into RTF, and RTF bytes back into a fragment of text,
// runs and paragraph formats. The writer numbers the faces and colours in use, builds the body
// with those numbers, then puts the header and the tables in front of it. On the way in, Run
// splits the bytes into group marks, control words and characters, and characters reach Text,
// which sends them where the current group's destination says. Font and colour numbers are looked
// up at the moment they are met, so the tables have to come before the text that uses them. The
// reader ends with one paragraph format more than there are \r units in the text.
constexpr int32_t kDefaultCodePage = 1252;
// A point is 20 twips and \fs counts half points, so a size of 240 twips (12 points) is written as
// \fs24 and read back as 24 * 10.
constexpr int32_t kTwipsPerHalfPoint = 10;

// --- writing ---

void AppendEscaped(std::string& out, const std::u16string& text, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i) {
        const char16_t c = text[i];
        switch (c) {
        // These three characters are RTF syntax; a bare one would open or close a group or start a
        // control word when read back.
        case u'\\': out += "\\\\"; continue;
        case u'{': out += "\\{"; continue;
        case u'}': out += "\\}"; continue;
        // The space ends the control word and is swallowed by the reader. Without it a following
        // letter would join the word, as "\tabx" for a tab and an x.
        case u'\t': out += "\\tab "; continue;
        default: break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(char(c));
        } else if (c >= 0xA0 && c <= 0xFF) {
            // The same byte in the header's code page (1252): what readers
            // without \u support read as well.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\'%02x", unsigned(c));
            out += buffer;
        } else {
            char buffer[24];
            std::snprintf(buffer, sizeof buffer, "\\u%d?", int(int16_t(c)));
            out += buffer;
        }
    }
}

std::string AlignWord(NativeRichAlign align)
{
    switch (align) {
    case NativeRichAlign::kCentre: return "\\qc";
    case NativeRichAlign::kRight: return "\\qr";
    case NativeRichAlign::kJustify: return "\\qj";
    default: return "\\ql";
    }
}

} // namespace

// Takes a copy of the range, then works in three steps: number the faces and colours, build the
// body from the runs and paragraphs, and assemble header, tables and body. It relies on the copy
// keeping two rules: the run lengths add up to the text length, and there is at least one
// paragraph format.
std::string NativeRtfWrite(const NativeRichText& text, int32_t start, int32_t end)
{
    const NativeRichFragment fragment = text.Copy(start, end);
    std::vector<std::string> fonts;
    std::vector<uint32_t> colours;
    // Gives the index of a face, adding it at its first use. The position in the vector is the
    // number in the font table, so entries must not be reordered once a number has been handed
    // out.
    auto fontIndex = [&](const std::string& face) {
        auto it = std::find(fonts.begin(), fonts.end(), face);
        if (it != fonts.end())
            return int32_t(it - fonts.begin());
        fonts.push_back(face);
        return int32_t(fonts.size()) - 1;
    };
    // Works like fontIndex but counts from 1. The table is written as "{\colortbl;" and that first
    // bare semicolon takes entry 0, so the first colour in the vector is \cf1.
    auto colourIndex = [&](uint32_t colour) {
        auto it = std::find(colours.begin(), colours.end(), colour);
        if (it != colours.end())
            return int32_t(it - colours.begin()) + 1;   // entry 0 is the automatic colour
        colours.push_back(colour);
        return int32_t(colours.size());
    };
    // Registers the first run's face before the others so that it gets number 0, the one \deff0
    // names. For an empty fragment the document's default face takes the place, so the font table
    // has at least one entry.
    fontIndex(fragment.runs.empty() ? text.DefaultFormat().face : fragment.runs[0].format.face);
    for (const NativeRichRun& run : fragment.runs) {
        fontIndex(run.format.face);
        colourIndex(run.format.colour);
        if (run.format.backColour != kNativeRichAutoBackColour)
            colourIndex(run.format.backColour);
    }

    std::string body;
    size_t runIndex = 0;
    // runLeft counts the units of the current run still to be written. It goes down with each
    // group and is refilled from the next run when it reaches 0.
    int32_t runLeft = fragment.runs.empty() ? 0 : fragment.runs[0].length;
    size_t paragraph = 0;
    // Writes the full paragraph format after a \pard, so nothing carries over from the paragraph
    // before. The index is held at the last format, which covers a fragment with fewer formats
    // than paragraphs.
    auto startParagraph = [&]() {
        const NativeParaFormat& para = fragment.paras[std::min(paragraph, fragment.paras.size() - 1)];
        body += "\\pard" + AlignWord(para.align);
        body += "\\li" + std::to_string(para.leftIndent) + "\\ri" + std::to_string(para.rightIndent) + "\\fi"
            + std::to_string(para.firstIndent);
        for (int32_t tab : para.tabs)
            body += "\\tx" + std::to_string(tab);
        body += "\n";
    };
    startParagraph();
    size_t at = 0;
    const size_t length = fragment.text.size();
    while (at < length) {
        // The rest of this run up to and with the paragraph's end, which
        // is written inside the run's group so that it keeps its format.
        size_t to = at;
        // Stops at whichever comes first: the end of the text, the end of the run or a \r. For the
        // text "ab\rcd" in a single run of 5, the first pass covers "ab" and its \r, and the
        // second covers "cd".
        while (to < length && to - at < size_t(runLeft) && fragment.text[to] != u'\r')
            ++to;
        const bool paragraphEnd = to < length && to - at < size_t(runLeft) && fragment.text[to] == u'\r';
        const NativeCharFormat& f = fragment.runs[runIndex].format;
        // \plain clears the formatting inherited from outside, so the effects below only need to
        // be switched on. The size is an integer division: 245 twips gives \fs24, which reads back
        // as 240.
        std::string group = "{\\plain\\f" + std::to_string(fontIndex(f.face)) + "\\fs"
            + std::to_string(f.sizeTwips / kTwipsPerHalfPoint) + "\\cf" + std::to_string(colourIndex(f.colour));
        if (f.backColour != kNativeRichAutoBackColour)
            group += "\\highlight" + std::to_string(colourIndex(f.backColour));
        if (f.effects & kNativeRichBold)
            group += "\\b";
        if (f.effects & kNativeRichItalic)
            group += "\\i";
        if (f.effects & kNativeRichUnderline)
            group += "\\ul";
        if (f.effects & kNativeRichStrike)
            group += "\\strike";
        if (f.effects & kNativeRichOutline)
            group += "\\outl";
        if (f.effects & kNativeRichShadow)
            group += "\\shad";
        // This space ends the last control word; it is not part of the text. Without it a run
        // starting with a letter or a digit would be taken into that word or its number.
        group += " ";
        AppendEscaped(group, fragment.text, at, to);
        if (paragraphEnd)
            group += "\\par";
        group += "}";
        // The link is written around the finished group, as a field whose result is the formatted
        // text. Readers that don't follow the instruction still show that text.
        if (f.effects & kNativeRichLink) {
            std::string target;
            AppendEscaped(target, std::u16string(f.link.begin(), f.link.end()), 0, f.link.size());
            body += "{\\field{\\*\\fldinst{HYPERLINK \"" + target + "\"}}{\\fldrslt" + group + "}}";
        } else {
            body += group;
        }
        // The \r counts as part of the run although it is written as \par, so it must be taken off
        // runLeft and added to the position as well.
        const int32_t consumed = int32_t(to - at) + (paragraphEnd ? 1 : 0);
        runLeft -= consumed;
        at += size_t(consumed);
        if (runLeft == 0 && runIndex + 1 < fragment.runs.size())
            runLeft = fragment.runs[++runIndex].length;
        // The next paragraph's format is written after the group is closed. Inside the group it
        // would end with the closing brace and not reach the runs that follow.
        if (paragraphEnd) {
            body += "\n";
            ++paragraph;
            startParagraph();
        }
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (size_t i = 0; i < fonts.size(); ++i) {
        std::string name;
        AppendEscaped(name, std::u16string(fonts[i].begin(), fonts[i].end()), 0, fonts[i].size());
        out += "{\\f" + std::to_string(i) + "\\fnil " + name + ";}";
    }
    out += "}\n{\\colortbl;";
    // A colour holds red in the low byte, then green, then blue: 0x0080FF is written as
    // \red255\green128\blue0. The reader packs it in the same order.
    for (uint32_t colour : colours) {
        out += "\\red" + std::to_string(colour & 0xFF) + "\\green" + std::to_string((colour >> 8) & 0xFF) + "\\blue"
            + std::to_string((colour >> 16) & 0xFF) + ";";
    }
    out += "}\n";
    out += body;
    out += "}\n";
    return out;
}

// --- reading ---

namespace {

enum class Destination : uint8_t { kText, kFontTable, kColourTable, kFieldInstruction, kSkip };

// What a brace pair scopes. An opened group starts as a copy of its parent and the closing brace
// drops it, so formats, destination and skip count go back to the outer values by themselves.
struct GroupState {
    NativeCharFormat format;
    NativeParaFormat para;
    Destination destination = Destination::kText;
    int32_t unicodeSkip = 1;
    // Only the flag belongs to the group; the target itself is in fLink, which the whole reader
    // shares.
    bool inFieldResult = false;
};

// Reads one byte range into one fragment. The fragment and the bytes are kept as bare pointers, so
// both must outlive the reader.
class RtfReader {
public:
    RtfReader(const char* bytes, size_t size, const NativeCharFormat& defaultFormat, NativeRichFragment* out)
        : fBytes(bytes), fSize(size), fDefault(defaultFormat), fOut(out)
    {
        // The bottom state stands for the text outside of any group and is not popped, so State()
        // can be used at any time. The fragment likewise starts with one paragraph format, which
        // lets the paragraph words write to paras.back() without a check.
        GroupState base;
        base.format = defaultFormat;
        fStack.push_back(base);
        fOut->paras.assign(1, NativeParaFormat{});
    }

    void Run();

private:
    GroupState& State() { return fStack.back(); }
    void OpenGroup();
    void CloseGroup();
    void ControlWord(const std::string& word, bool hasParam, int32_t param);
    void ControlSymbol(char symbol);
    void Text(char16_t unit);
    void Byte(uint8_t byte);
    void SkipFallback();
    void FontTableText(char c);
    void FinishField();
    NativeCharFormat Effective() const;

    const char* fBytes;
    size_t fSize;
    size_t fAt = 0;
    NativeCharFormat fDefault;
    NativeRichFragment* fOut;
    std::vector<GroupState> fStack;
    int32_t fUnpushed = 0;   // groups past the depth limit
    // Pending: an ignorable destination mark (\*) seen at a group's start.
    bool fStarPending = false;
    // True from an opening brace until a character or an ordinary control word follows. Together
    // with fStarPending it tells whether a starred word is the one that names the group's
    // destination.
    bool fGroupStart = false;
    int32_t fCodePage = kDefaultCodePage;
    std::array<char16_t, 256> fByteMap{};
    bool fByteMapMade = false;
    std::map<int32_t, std::string> fFonts;
    // The number and name being collected are shared by the whole table and not kept per group, so
    // entries read the same with braces of their own or without.
    int32_t fFontNumber = 0;
    std::string fFontName;
    std::vector<uint32_t> fColours;
    uint32_t fColour = 0;
    bool fColourSet = false;
    std::string fFieldInstruction;
    std::string fLink;
    int32_t fDefaultFont = 0;
};

// Lays the link over the group's format instead of storing it there. A \plain inside the field
// result, which our own writer puts in each run, therefore resets the font and effects but leaves
// the link in place.
NativeCharFormat RtfReader::Effective() const
{
    NativeCharFormat format = fStack.back().format;
    if (fStack.back().inFieldResult && !fLink.empty()) {
        format.effects |= kNativeRichLink;
        format.link = fLink;
    }
    return format;
}

// The one place where a decoded unit is stored. In the document it lengthens the last run if the
// format is equal and starts a new run otherwise, so neighbouring groups with the same format
// become one run and the run lengths add up to the text length.
void RtfReader::Text(char16_t unit)
{
    GroupState& state = State();
    switch (state.destination) {
    case Destination::kText: {
        const NativeCharFormat format = Effective();
        fOut->text.push_back(unit);
        if (!fOut->runs.empty() && fOut->runs.back().format == format)
            ++fOut->runs.back().length;
        else
            fOut->runs.push_back({1, format});
        return;
    }
    case Destination::kFontTable:
        // A semicolon ends an entry and files the name under the last \f number. Only printable
        // ASCII is collected, and a name is cut at 64 characters.
        if (unit == u';') {
            fFonts[fFontNumber] = fFontName;
            fFontName.clear();
        } else if (unit >= 0x20 && unit < 0x80 && fFontName.size() < 64) {
            fFontName.push_back(char(unit));
        }
        return;
    case Destination::kColourTable:
        // Each semicolon makes one entry, even with no colour words before it. That keeps the
        // indices right for the usual table that starts with a bare semicolon for entry 0.
        if (unit == u';') {
            fColours.push_back(fColourSet ? fColour : 0);
            fColour = 0;
            fColourSet = false;
        }
        return;
    case Destination::kFieldInstruction:
        // The instruction is kept as ASCII, with "?" for other units, and is cut at 2048
        // characters so that an unclosed field cannot grow it without end.
        if (fFieldInstruction.size() < 2048)
            fFieldInstruction.push_back(unit < 0x80 ? char(unit) : '?');
        return;
    case Destination::kSkip:
        return;
    }
}

// Bytes below 0x80 pass unchanged in every code page. The others go through a table that is made
// at the first such byte, by which time the header has normally named its code page.
void RtfReader::Byte(uint8_t byte)
{
    if (byte < 0x80) {
        Text(char16_t(byte));
        return;
    }
    if (!fByteMapMade) {
        for (int32_t b = 0; b < 256; ++b) {
            const uint8_t one = uint8_t(b);
            uint16_t unit = 0;
            // Each byte is converted alone. One that does not give exactly one unit in the
            // document's code page is tried in 1252, and becomes U+FFFD if that fails as well.
            if (NativeCodePageToUtf16(fCodePage, &one, 1, &unit, 1) != 1
                && NativeCodePageToUtf16(kDefaultCodePage, &one, 1, &unit, 1) != 1)
                unit = 0xFFFD;
            fByteMap[size_t(b)] = char16_t(unit);
        }
        fByteMapMade = true;
    }
    Text(fByteMap[byte]);
}

void RtfReader::OpenGroup()
{
    // The bottom state counts towards the limit, so with 256 the first 255 nested groups get a
    // state and the next is only counted. Its control words then act on the deepest state there
    // is.
    if (int32_t(fStack.size()) >= kNativeRtfMaxDepth) {
        ++fUnpushed;
        return;
    }
    GroupState copy = State();
    fStack.push_back(std::move(copy));
    fGroupStart = true;
}

void RtfReader::CloseGroup()
{
    // Groups that were only counted are the innermost ones, so their closing braces come first and
    // must be used up before a state is popped.
    if (fUnpushed > 0) {
        --fUnpushed;
        return;
    }
    // A closing brace too many is ignored, which keeps the bottom state on the stack.
    if (fStack.size() <= 1)
        return;
    const Destination closing = State().destination;
    fStack.pop_back();
    // Comparing the closed destination with the one now on top tells the end of the whole table
    // from the end of an entry's group inside it. A last name without its semicolon is filed here.
    if (closing == Destination::kFontTable && State().destination != Destination::kFontTable && !fFontName.empty()) {
        fFonts[fFontNumber] = fFontName;
        fFontName.clear();
    }
    // Runs once the outermost instruction group closes. In {\*\fldinst{HYPERLINK "x"}} the inner
    // brace leaves the destination unchanged, so the text is complete when FinishField looks at
    // it.
    if (closing == Destination::kFieldInstruction && State().destination != Destination::kFieldInstruction)
        FinishField();
}

void RtfReader::FinishField()
{
    // HYPERLINK "target" (switches after it are not needed here).
    const std::string& s = fFieldInstruction;
    const size_t word = s.find("HYPERLINK");
    // Cleared first, so a field of another kind (a page number, say) leaves no link for its
    // result.
    fLink.clear();
    if (word != std::string::npos) {
        size_t open = s.find('"', word);
        if (open != std::string::npos) {
            size_t close = s.find('"', open + 1);
            // Takes what is between the quotes, or everything after the opening quote if the
            // closing one is missing.
            fLink = s.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        } else {
            // Without quotes the target is the next word; 9 is the length of "HYPERLINK". If no
            // space follows, find gives npos and the huge count makes substr take the rest.
            size_t from = s.find_first_not_of(' ', word + 9);
            if (from != std::string::npos)
                fLink = s.substr(from, s.find(' ', from) - from);
        }
    }
    fFieldInstruction.clear();
}

void RtfReader::SkipFallback()
{
    // After \uN the next ucN characters are the fallback: a \'hh, a control
    // word or one byte each; a group mark ends the skip.
    for (int32_t n = State().unicodeSkip; n > 0 && fAt < fSize;) {
        const char c = fBytes[fAt];
        if (c == '{' || c == '}')
            return;
        if (c == '\\') {
            if (fAt + 1 < fSize && fBytes[fAt + 1] == '\'') {
                // A \'hh is four bytes but one fallback character. The position is held at the end
                // of the data in case the bytes are cut short.
                fAt = std::min(fSize, fAt + 4);
            } else {
                ++fAt;
                while (fAt < fSize && std::isalpha(uint8_t(fBytes[fAt])))
                    ++fAt;
                if (fAt < fSize && (fBytes[fAt] == '-' || std::isdigit(uint8_t(fBytes[fAt])))) {
                    ++fAt;
                    while (fAt < fSize && std::isdigit(uint8_t(fBytes[fAt])))
                        ++fAt;
                }
                if (fAt < fSize && fBytes[fAt] == ' ')
                    ++fAt;
            }
            --n;
            continue;
        }
        // Line ends in the source are not text, so they are passed without using up the count.
        if (c == '\r' || c == '\n') {
            ++fAt;
            continue;
        }
        ++fAt;
        --n;
    }
}

void RtfReader::ControlSymbol(char symbol)
{
    switch (symbol) {
    case '\\': case '{': case '}':
        Text(char16_t(symbol));
        return;
    case '~':
        Text(u'\u00A0');
        return;
    case '-':
        return;   // optional hyphen
    case '_':
        Text(u'\u2011');
        return;
    case '*':
        fStarPending = true;
        return;
    // For a backslash before \r\n only the \r arrives here; Run then drops the \n as a source line
    // end, so the pair makes one paragraph.
    case '\r': case '\n':
        ControlWord("par", false, 0);   // \<newline> is \par
        return;
    default:
        return;
    }
}

// Takes words in a fixed order: destinations, unknown starred groups, the words of the two tables,
// characters and header words, then formats. An early match returns, so table words do not reach
// the document's formats. The reference to the state stays valid throughout, because nothing
// called from here opens or closes a group.
void RtfReader::ControlWord(const std::string& word, bool hasParam, int32_t param)
{
    GroupState& state = State();
    NativeCharFormat& f = state.format;
    // A toggle without a number switches on and with 0 switches off: \b and \b1 set bold, \b0
    // clears it.
    const bool on = !hasParam || param != 0;
    auto effect = [&](uint32_t bit) {
        f.effects = on ? (f.effects | bit) : (f.effects & ~bit);
    };
    // Destinations first: they decide where the group's text goes.
    const bool starred = fStarPending;
    // The mark holds for one word only, so it is taken and cleared before any of the returns
    // below.
    fStarPending = false;
    if (word == "fonttbl") {
        state.destination = Destination::kFontTable;
        return;
    }
    if (word == "colortbl") {
        state.destination = Destination::kColourTable;
        return;
    }
    if (word == "fldinst") {
        state.destination = Destination::kFieldInstruction;
        // Starts empty, so that an instruction left by an earlier group does not run into this
        // one.
        fFieldInstruction.clear();
        return;
    }
    if (word == "fldrslt") {
        state.inFieldResult = true;
        return;
    }
    if (word == "field") {
        fLink.clear();
        return;
    }
    static const char* const kSkipped[] = {"stylesheet", "info", "pict", "object", "header", "footer", "headerl",
        "headerr", "headerf", "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable",
        "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
        "datastore", "pgdsctbl", "filetbl", "author", "operator", "title", "comment", "doccomm", "nonshppict",
        "shppict", "bkmkstart", "bkmkend", "pn", "pntext", "listtext", "atnid", "annotation", "private"};
    for (const char* skipped : kSkipped) {
        if (word == skipped) {
            state.destination = Destination::kSkip;
            return;
        }
    }
    // Reached only after the known destinations, which is why {\*\fldinst ...} is still read
    // though it is starred. Groups nested in the skipped one inherit kSkip.
    if (starred && fGroupStart) {
        // An ignorable destination we do not know.
        state.destination = Destination::kSkip;
        return;
    }
    fGroupStart = false;

    if (state.destination == Destination::kColourTable) {
        // Each component replaces its own byte, so the three may come in any order; values outside
        // 0 to 255 are clamped.
        const uint32_t value = uint32_t(std::clamp(param, 0, 255));
        if (word == "red")
            fColour = (fColour & ~0xFFu) | value;
        else if (word == "green")
            fColour = (fColour & ~0xFF00u) | (value << 8);
        else if (word == "blue")
            fColour = (fColour & ~0xFF0000u) | (value << 16);
        else
            return;
        fColourSet = true;
        return;
    }
    if (state.destination == Destination::kFontTable) {
        if (word == "f") {
            fFontNumber = param;
            return;
        }
        // Characters of a name pass; every other word is not needed.
        if (word != "u" && word != "uc" && word != "bin")
            return;
    }

    if (word == "par" || word == "line" || word == "sect" || word == "page") {
        if (state.destination == Destination::kText) {
            // Text goes first so that the \r takes the current run's format. The new entry then
            // starts as a copy of this paragraph's format, since RTF carries it over until a \pard
            // or another paragraph word changes it.
            Text(u'\r');
            fOut->paras.push_back(state.para);
        }
        return;
    }
    if (word == "tab") { Text(u'\t'); return; }
    if (word == "emdash") { Text(u'\u2014'); return; }
    if (word == "endash") { Text(u'\u2013'); return; }
    if (word == "bullet") { Text(u'\u2022'); return; }
    if (word == "lquote") { Text(u'\u2018'); return; }
    if (word == "rquote") { Text(u'\u2019'); return; }
    if (word == "ldblquote") { Text(u'\u201C'); return; }
    if (word == "rdblquote") { Text(u'\u201D'); return; }
    if (word == "u" && hasParam) {
        // Undoes the signed 16-bit form: -10179 + 65536 is 55357, or 0xD83D.
        const int32_t code = param < 0 ? param + 65536 : param;
        Text(char16_t(code & 0xFFFF));
        SkipFallback();
        return;
    }
    if (word == "uc") {
        state.unicodeSkip = std::clamp(param, 0, 16);
        return;
    }
    if (word == "bin" && hasParam) {
        // The data is raw and may contain braces and backslashes, so it has to be jumped over
        // before Run sees it. The position stops at the end of the input if the length is too
        // large.
        fAt = std::min(fSize, fAt + size_t(std::max(0, param)));
        return;
    }
    if (word == "ansicpg" && hasParam) {
        fCodePage = param;
        // A table already made belongs to the old code page; clearing the flag has it made again
        // at the next byte from 0x80 up.
        fByteMapMade = false;
        return;
    }
    // Only the number is kept, because \deff stands in the header before the font table. \plain
    // looks the face up when it needs it.
    if (word == "deff") { fDefaultFont = param; return; }
    if (word == "plain") {
        f = fDefault;
        if (auto it = fFonts.find(fDefaultFont); it != fFonts.end())
            f.face = it->second;
        return;
    }
    if (word == "pard") {
        state.para = NativeParaFormat{};
        fOut->paras.back() = state.para;
        return;
    }
    if (word == "f") {
        // A font without a name stands for the default face (what we
        // write for a run without a face of its own).
        auto it = fFonts.find(param);
        if (it != fFonts.end())
            f.face = it->second;
        return;
    }
    if (word == "fs") {
        // A missing, zero or larger size leaves the current one. The largest accepted value, 3276,
        // gives 32760 twips.
        if (hasParam && param > 0 && param <= 3276)
            f.sizeTwips = param * kTwipsPerHalfPoint;
        return;
    }
    if (word == "highlight" || word == "cb" || word == "chcbpat") {
        // Entry 0 (or none) is no colour of its own.
        f.backColour = param > 0 && size_t(param) < fColours.size() ? fColours[size_t(param)] : kNativeRichAutoBackColour;
        return;
    }
    if (word == "cf") {
        // Entry 0 is usually the automatic colour (black here).
        f.colour = param >= 0 && size_t(param) < fColours.size() ? fColours[size_t(param)] : 0;
        return;
    }
    if (word == "b") { effect(kNativeRichBold); return; }
    if (word == "i") { effect(kNativeRichItalic); return; }
    if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "ulth") {
        effect(kNativeRichUnderline);
        return;
    }
    if (word == "ulnone") { f.effects &= ~kNativeRichUnderline; return; }
    if (word == "strike") { effect(kNativeRichStrike); return; }
    if (word == "outl") { effect(kNativeRichOutline); return; }
    if (word == "shad") { effect(kNativeRichShadow); return; }

    NativeParaFormat& p = state.para;
    bool paraWord = true;
    if (word == "ql")
        p.align = NativeRichAlign::kLeft;
    else if (word == "qc")
        p.align = NativeRichAlign::kCentre;
    else if (word == "qr")
        p.align = NativeRichAlign::kRight;
    else if (word == "qj")
        p.align = NativeRichAlign::kJustify;
    else if (word == "li")
        p.leftIndent = param;
    else if (word == "ri")
        p.rightIndent = param;
    else if (word == "fi")
        p.firstIndent = param;
    else if (word == "tx" && p.tabs.size() < 64)
        p.tabs.insert(std::upper_bound(p.tabs.begin(), p.tabs.end(), param), param);
    else
        paraWord = false;
    // The words change the paragraph that is still open, which is the last entry, even when they
    // come after some of its text. In other destinations they change only the group's own state.
    if (paraWord && state.destination == Destination::kText)
        fOut->paras.back() = p;
    // Every other word is not needed here and is passed over.
}

// The main loop. Each pass takes one token: a group mark, a \'hh byte, a control symbol, a control
// word with its parameter, or a plain byte. fAt stands behind what was taken, and SkipFallback and
// \bin move it on further.
void RtfReader::Run()
{
    while (fAt < fSize) {
        const char c = fBytes[fAt++];
        if (c == '{') {
            OpenGroup();
            continue;
        }
        if (c == '}') {
            CloseGroup();
            continue;
        }
        if (c == '\\') {
            if (fAt >= fSize)
                break;
            const char next = fBytes[fAt];
            if (next == '\'') {
                ++fAt;
                auto hex = [](char h) -> int32_t {
                    if (h >= '0' && h <= '9') return h - '0';
                    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                    return -1;
                };
                const int32_t high = fAt < fSize ? hex(fBytes[fAt]) : -1;
                const int32_t low = fAt + 1 < fSize ? hex(fBytes[fAt + 1]) : -1;
                // With a bad or missing digit only the \' is dropped, and the bytes after it are
                // read as ordinary input.
                if (high < 0 || low < 0)
                    continue;
                fAt += 2;
                fGroupStart = false;
                Byte(uint8_t(high * 16 + low));
                continue;
            }
            if (!std::isalpha(uint8_t(next))) {
                ++fAt;
                ControlSymbol(next);
                continue;
            }
            std::string word;
            // Keeps 32 letters and passes over the rest. The words we know are all shorter, so a
            // cut word cannot be mistaken for one of them.
            while (fAt < fSize && std::isalpha(uint8_t(fBytes[fAt])) && word.size() < 32)
                word.push_back(fBytes[fAt++]);
            while (fAt < fSize && std::isalpha(uint8_t(fBytes[fAt])))
                ++fAt;
            bool hasParam = false;
            int64_t param = 0;
            bool negative = false;
            if (fAt < fSize && fBytes[fAt] == '-') {
                negative = true;
                ++fAt;
            }
            while (fAt < fSize && std::isdigit(uint8_t(fBytes[fAt]))) {
                hasParam = true;
                // Stops adding digits once the value has nine, so the largest is 999999999 and
                // fits int32_t with either sign. Further digits are still consumed and do not turn
                // into text.
                if (param < 100000000)
                    param = param * 10 + (fBytes[fAt] - '0');
                ++fAt;
            }
            // One space ends the word and belongs to it; a second one would be text.
            if (fAt < fSize && fBytes[fAt] == ' ')
                ++fAt;
            ControlWord(word, hasParam, int32_t(negative ? -param : param));
            continue;
        }
        if (c == '\r' || c == '\n')
            continue;   // line ends in the source are not text
        fGroupStart = false;
        Byte(uint8_t(c));
    }
    // Every paragraph end made a format; keep the count to the rule.
    const size_t breaks = size_t(std::count(fOut->text.begin(), fOut->text.end(), u'\r'));
    fOut->paras.resize(breaks + 1, fOut->paras.empty() ? NativeParaFormat{} : fOut->paras.back());
}

} // namespace

// Fills the fragment in both cases; the result only tells whether the bytes were RTF. With a null
// fragment nothing is done, and null bytes count as an empty input, which gives no text, no runs
// and one paragraph format.
bool NativeRtfRead(const char* bytes, size_t size, const NativeCharFormat& defaultFormat, NativeRichFragment* out)
{
    if (out == nullptr)
        return false;
    *out = NativeRichFragment{};
    if (bytes == nullptr)
        size = 0;
    const bool isRtf = size >= 5 && std::memcmp(bytes, "{\\rtf", 5) == 0;
    if (!isRtf) {
        // Plain text: each line end becomes a paragraph end.
        for (size_t i = 0; i < size; ++i) {
            const uint8_t c = uint8_t(bytes[i]);
            // The \r before it has already made the paragraph end. "a\r\nb\nc" becomes "a\rb\rc"
            // with three paragraph formats.
            if (c == '\n' && i > 0 && bytes[i - 1] == '\r')
                continue;
            out->text.push_back(c == '\n' ? u'\r' : char16_t(c));
        }
        if (!out->text.empty())
            out->runs.push_back({int32_t(out->text.size()), defaultFormat});
        out->paras.assign(size_t(std::count(out->text.begin(), out->text.end(), u'\r')) + 1, NativeParaFormat{});
        return false;
    }
    RtfReader reader(bytes, size, defaultFormat, out);
    reader.Run();
    return true;
}
