// The form layouts of the structure text, written as form descriptions.
#include "tools/kqstructure/StructureTextForms.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cctype>
#include <cstring>
#include <utility>
#include <limits>
#include <sstream>

#include "server/ServerResourceStore.h"
#include "tools/kqstructure/StructureText.h"
#include "tools/kqstructure/StructureTextMethods.h"

#include "framework/core/ByteSwap.h"

#include "forms/grid/GridView.h"
#include "forms/gridobject/GridFormObject.h"
#include "language/runtime/ChoiceLists.h"
#include "language/runtime/HelpTips.h"
#include "language/runtime/HierList.h"
#include "structure/FormLoader.h"
#include "structure/FormObjects.h"
#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"

// The limits quoted in this text (name lengths, number ranges, counts) are enforced separately by
// the parsing code below, mostly as literals or constants of their own. Changing a limit or adding
// a word to the grammar therefore means changing both places.
const char* const kFormTextHelp =
    "The form layouts: after the tables, a block per form describes its objects\n"
    "(numbers are 16-bit; B is TOP LEFT BOTTOM RIGHT):\n"
    "\n"
    "  form-layout TABLE FORM            the objects of a form the table lists\n"
    "    font NUMBER NAME                the form's font NUMBER is the family NAME\n"
    "    form-events A,B,...             the events the form method takes (codes 0\n"
    "                                    to 63) in place of the initial ones\n"
    "    page                            a page; its objects follow up to \"end\"\n"
    "      field B FIELD [OPTIONS]       a field of the table, by name\n"
    "      rectangle B [OPTIONS]         also round-rectangle, oval and line\n"
    "      text B TEXT [OPTIONS]         a static text; group-box B TEXT likewise\n"
    "      active B VARIABLE TYPE [OPTIONS]  an object bound to a variable (1 to\n"
    "                                    31 characters); TYPE a number, or radio\n"
    "      hier-list B VARIABLE [popup] [OPTIONS]  a hierarchical list: VARIABLE\n"
    "                                    (1 to 31 characters) holds the list's\n"
    "                                    reference; popup shows it as a pop-up\n"
    "      picture B HEX [rows WHICH]    a picture's bytes in hexadecimal\n"
    "      subform B FORM [SUBOPTIONS]   a subform showing its list form FORM (at\n"
    "                                    most 17 characters; - for the table's\n"
    "                                    current list form)\n"
    "      matrix B [OPTIONS]\n"
    "      list-box B SELECTION [drag] [drop] [rows WHICH] COLUMNS  a list box:\n"
    "                                    SELECTION names\n"
    "                                    its boolean array of selected rows (drag:\n"
    "                                    its rows may be dragged away; drop: things\n"
    "                                    may be dropped on its rows); each column is\n"
    "                                    four words ARRAY WIDTH TITLE SORT: SORT\n"
    "                                    names the header's variable of the sort\n"
    "                                    state, or is - for none (names of 1 to\n"
    "                                    31 characters, widths 10 to 32000, titles\n"
    "                                    of at most 63 characters; 1 to 32\n"
    "                                    columns); words KEY=VALUE after a\n"
    "                                    column's four set it up: show=checkbox\n"
    "                                    or show=dropdown (a Boolean array shown\n"
    "                                    in a check box or chosen from its two\n"
    "                                    texts), true=TEXT, false=TEXT,\n"
    "                                    enterable=0, choices=LIST (the cells\n"
    "                                    offer the items of a choice-list line\n"
    "                                    above in a drop-down), excluded=LIST\n"
    "                                    (a value typed into a cell may not be\n"
    "                                    one of that list's items), tip=NAME\n"
    "                                    (the header's help tip: a help-tip line\n"
    "                                    above), code=N (the column's own\n"
    "                                    method) and events=A,B,... (the events\n"
    "                                    it takes, codes 0 to 63)\n"
    "      object-group                  a group; its objects follow up to \"end\"\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "\n"
    "OPTIONS: font N, size N (negative: relative), style N, colors FORE BACK\n"
    "      (colour indexes), line WIDTH HEIGHT, title TEXT (a title \":LIST,ITEM\"\n"
    "      names an item of a string list), code N (the object's method), entry\n"
    "      (the object takes keystrokes), filter TEXT (the entry filter of a field\n"
    "      or an active object, such as &9 or ~A###), resize FLAGS (how a field or an\n"
    "      active object follows the window's size: the sum of 1 moves right, 2 grows\n"
    "      wider, 4 moves down, 8 grows taller), events N,N (the form events a field\n"
    "      or an active object takes besides the defaults, codes 0 to 63), choices\n"
    "      LIST (a field or an active object offers the items of a choice-list line\n"
    "      above when it is entered), required LIST and excluded LIST (the value must\n"
    "      be, or must not be, an item of a choice-list line above; items may be ranges\n"
    "      LOW..HIGH), maximum LIMIT and minimum LIMIT (a number, date YYYY-MM-DD or\n"
    "      time HH:MM:SS), format TEXT (the display format of a field or an active\n"
    "      object, at most 255 characters; \\xHH writes the byte of two hexadecimal\n"
    "      digits, \\\\ a backslash), border STYLE (the border the looks draw round\n"
    "      a field or an active object: 0 none, 1 to 7), vertical-bar and\n"
    "      horizontal-bar (the object's text shows the scroll bar), tip NAME (a\n"
    "      field or an active object shows the text of a help-tip line above when\n"
    "      the mouse rests over it), drag (the value of a field or an active object\n"
    "      may be dragged onto another object), drop (a field or an active object\n"
    "      takes what is dropped on it; its method hears the drag over, event 21,\n"
    "      a non-zero $0 refusing, and the drop, event 16), default TEXT (the\n"
    "      value a new record's field, or an undefined variable, takes as the form\n"
    "      opens; \"#D\" the date, \"#H\" the time, \"#N\" the table's next number,\n"
    "      quoted, since # begins a comment), rows WHICH (an object in a list\n"
    "      form's row band shows only on the rows the list highlights, \"rows\n"
    "      highlighted\", or only on the others, \"rows others\"), grow (a field's\n"
    "      frame grows when printed, as tall as its text needs); shapes:\n"
    "      filled, pattern FILL FRAME (two\n"
    "      patterns of 16 hexadecimal digits, one byte a row).\n"
    "\n"
    "SUBOPTIONS: subtable FIELD (the subrecords of the record's subtable field)\n"
    "      or table TABLE (the related table's selection), enterable (the subform\n"
    "      takes the focus), rows-enterable, deletable (rows deleted by the edit\n"
    "      menu), vertical-bar, horizontal-bar, highlight MODE (0 to 2), border N,\n"
    "      double-click ROW EMPTY (the actions of a double click on a row and on\n"
    "      the empty area, 0 to 255), rows WHICH (as for OPTIONS), grow (printed,\n"
    "      the frame grows to hold every row, over the pages).\n"
    "\n"
    "  form-layout TABLE.SUBTABLE FORM   the objects of a subtable's form (the path\n"
    "                                    of subtable fields after the table)\n"
    "\n"
    "  choice-list NAME ITEM...          a choice list the structure keeps (names\n"
    "                                    of 1 to 31 characters, each once; items\n"
    "                                    of 1 to 255 characters, their references\n"
    "                                    1, 2, ... in order; ids 1, 2, ... in the\n"
    "                                    order of the lines)\n"
    "  help-tip NAME TEXT                a help tip the structure keeps (names of\n"
    "                                    1 to 15 characters, each once; texts of 1\n"
    "                                    to 255 characters, where <EXPRESSION>\n"
    "                                    shows the value; numbers 1, 2, ... in\n"
    "                                    the order of the lines)\n"
    "  field-help TABLE.FIELD TEXT       the help text a field of a table shows\n"
    "                                    as its tip when its form object names\n"
    "                                    none (a text of 1 to 255 characters)\n"
    "  form-chunks TABLE FORM HEX        the description of a form the table lists\n"
    "                                    in the form editor's chunk format, its\n"
    "                                    bytes in hexadecimal as they are stored\n"
    "  picture-resource ID HEX           a picture the structure keeps as its\n"
    "                                    'PICT' resource ID (1 to 32767), its bytes\n"
    "                                    in hexadecimal as a picture file holds\n"
    "                                    them (header words big-endian)\n"
    "\n"
    "With --other-order the form layouts and pictures are written in the other\n"
    "byte order too, as a server of that order keeps them.\n";

namespace {

// Two functions compare against this word: SkipFormLayoutLine, which tells layout lines from other
// lines of the text, and LayoutParser::Line, which starts a layout on it. Both must agree, or a
// line would be claimed by one and ignored by the other.
constexpr const char* kLayoutKeyword = "form-layout";
// The program's own forms (its dialogs): a layout of its own, found by name.
constexpr const char* kDialogLayoutKeyword = "dialog-layout";
// The ids the program's own forms get, in the order of their layouts.
constexpr int16_t kFirstDialogFormId = 15001;
// This keyword and the four after it each stand for a statement of a single line, allowed only
// outside a layout. SkipFormLayoutLine claims such lines without changing the depth, and
// ParseFormsText hands each to its own routine. A new statement of this sort needs both places.
constexpr const char* kPictureResourceKeyword = "picture-resource";
constexpr const char* kFormChunksKeyword = "form-chunks";
constexpr const char* kChoiceListKeyword = "choice-list";
constexpr const char* kHelpTipKeyword = "help-tip";
constexpr const char* kFieldHelpKeyword = "field-help";
// The longest item text of a choice list written here.
constexpr size_t kChoiceItemTextMax = 255;
constexpr uint32_t kPictureResourceType = 0x50494354;   // 'PICT'
// A picture's header: its 16-bit size and its frame, four 16-bit words.
constexpr size_t kPictureHeaderSize = 10;

// Holds what ReadOptions collected for one object. Each object starts with a fresh Options, so
// nothing carries over from the object before it, and the defaults here are what gets written when
// an option word is absent.
struct Options {
    int16_t font = 0;
    int16_t size = 0;
    uint8_t style = 0;
    int16_t fore = 0;
    int16_t back = 0;
    int16_t lineWidth = 0;
    int16_t lineHeight = 0;
    std::string title;
    // A separate flag is needed because 0 is an accepted method number: ExtensionWords writes the
    // code whenever the word "code" was given, whatever its value.
    bool hasCode = false;
    int16_t code = 0;
    bool entry = false;
    // The entry filter text of a field or an active object (empty: none).
    std::string filter;
    // How a field or an active object follows the window's size.
    int16_t resize = 0;
    // Repeated "events" options add up here. Codes stop at 63 so that each one has its own bit;
    // \"events 4,20\" gives 0x100010.
    uint64_t events = 0;   // events enabled besides the defaults (bit n: event n)
    // List ids start at 1 in ChoiceList, so -1 cannot be mistaken for a list.
    int16_t choiceList = -1;   // the choice list offered on entry (-1: none)
    // The border style (0: none) and the scroll bars (kObjectBar bits).
    int16_t border = 0;
    int16_t bars = 0;
    // Tip numbers start at 1 in LayoutParser::HelpTip, which leaves 0 free to mean that no tip was
    // named.
    int16_t helpTip = 0;       // the help tip shown when the mouse rests (0: none)
    // The drag-and-drop options (kDragOption bits).
    uint8_t dragOptions = 0;
    // The default value text of a field or an active object (empty: none).
    std::string defaultValue;
    // The entry controls: the choice lists by id (-1: none), and the
    // maximum and the minimum.
    int16_t requiredList = -1;
    int16_t excludedList = -1;
    // The limit counts as given once ParseEntryLimit has set its kind; ExtensionWords tests for a
    // kind other than 0.
    FormEntryLimit maximum;
    FormEntryLimit minimum;
    // Shapes: the fill flag and the fill and frame patterns (8 rows each).
    // The display format text of a field or an active object (hasFormat:
    // one is written, even an empty one).
    bool hasFormat = false;
    std::string format;
    // The fill flag is kept apart from the patterns, so a shape may be filled without patterns or
    // carry patterns without the flag.
    bool filled = false;
    bool hasPatterns = false;
    uint8_t fillPattern[8] = {};
    uint8_t framePattern[8] = {};
    // Active objects: the keyboard shortcut that presses the object (0:
    // none) and its modifiers.
    uint8_t shortcut = 0;
    // The modifier bits used here all lie in the high byte of the word, and the active object's
    // block stores just that byte.
    int16_t shortcutModifiers = 0;
    // In a list form's row band: on which rows the object shows (0: all;
    // kRowVisibility values), written in the byte after the kind.
    uint8_t rows = 0;
    // Fields: the frame grows with the value when printed.
    bool grows = false;
};

// "rows highlighted" or "rows others" at words[*i]: the object shows only
// on the list's highlighted rows, or only on the others. *i moves to the
// clause's last word.
bool ReadRowsClause(const std::vector<std::string>& words, size_t* i, uint8_t* rows, std::string* reason)
{
    // A missing word becomes an empty string, which fails the comparison below like any other
    // wrong word, so the end of the line needs no case of its own.
    const std::string value = *i + 1 < words.size() ? words[*i + 1] : std::string();
    if (value != "highlighted" && value != "others") {
        *reason = "\"rows\" needs \"highlighted\" or \"others\"";
        return false;
    }
    *rows = value == "highlighted" ? kRowVisibilityMarked : kRowVisibilityUnmarked;
    // The index rests on the clause's last word because the callers' loops advance it by one
    // themselves. Stepping further here would make them skip the next option.
    ++*i;
    return true;
}

// A format text of the structure text: the bytes as they stand, \xHH the
// byte of two hexadecimal digits and \\ a backslash; at most 255 bytes.
bool DecodeFormatText(const std::string& text, std::string* out, std::string* reason)
{
    // The output is cleared first, so a second format option on the same object replaces the first
    // one instead of being appended to it.
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out->push_back(text[i]);
            continue;
        }
        // The doubled backslash is tested before the \x form; otherwise the first backslash of the
        // pair would be reported as a bad escape.
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out->push_back('\\');
            ++i;
            continue;
        }
        // The bound is checked first because the test reads three characters past the backslash.
        // The casts to uint8_t keep bytes from 128 up from reaching isxdigit as negative numbers,
        // which it does not allow.
        if (i + 3 >= text.size() || text[i + 1] != 'x' || !std::isxdigit(uint8_t(text[i + 2]))
            || !std::isxdigit(uint8_t(text[i + 3]))) {
            *reason = "a format text writes a byte as \\x and two hexadecimal digits";
            return false;
        }
        // The digits were checked above, so stoi cannot throw here. The text \x1FA yields the byte
        // 0x1F followed by the letter A, since exactly two digits belong to the escape.
        out->push_back(char(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
        i += 3;
    }
    // The limit applies to the decoded bytes, not to the text as typed: 255 escapes of four
    // characters each still pass. It must hold because Writer::PString stores the length in a
    // single byte.
    if (out->size() > 255) {
        *reason = "a format text has at most 255 characters";
        return false;
    }
    return true;
}

// Swapping twice gives the number back, so the same call converts in either direction. The result
// is meant to be copied out as bytes and not used in arithmetic when otherOrder is set.
int16_t Ordered16(int16_t v, bool otherOrder)
{
    return otherOrder ? int16_t(SwapBytes16(uint16_t(v))) : v;
}

// The 32-bit counterpart of Ordered16. The casts through unsigned types leave the bit pattern of
// negative numbers unchanged.
int32_t Ordered32(int32_t v, bool otherOrder)
{
    return otherOrder ? int32_t(SwapBytes32(uint32_t(v))) : v;
}

// Numbers go out in this machine's order, or in the other order when
// otherOrder is set.
class Writer {
public:
    // The default argument lets LayoutParser hold a Writer before any layout is open; Begin
    // replaces it with one that has the right order.
    explicit Writer(bool otherOrderIn = false) : otherOrder(otherOrderIn) {}

    std::vector<uint8_t> bytes;
    bool otherOrder;

    // Single bytes and Raw data are appended as given, without regard to otherOrder. Numbers must
    // go through Word or Long, or be put in order by the caller.
    void Byte(uint8_t v) { bytes.push_back(v); }
    void Word(int16_t v)
    {
        v = Ordered16(v, otherOrder);
        uint8_t b[2];
        // The number is copied by memcpy after ordering, so the bytes that go out are those of the
        // machine, or their reverse. The value 300 (0x012C) is appended on a little-endian machine
        // as 2C 01, and as 01 2C with otherOrder set.
        std::memcpy(b, &v, 2);
        bytes.insert(bytes.end(), b, b + 2);
    }
    void Long(int32_t v)
    {
        v = Ordered32(v, otherOrder);
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    // Evenness is judged on the whole buffer and not on the item just written, so whatever comes
    // next begins at an even offset from the start of the resource.
    void Pad()
    {
        if (bytes.size() % 2 != 0)
            Byte(0);
    }
    // Writes a length byte, the characters and, if the total is then odd, a zero. For \"Name\"
    // that is 5 bytes and a pad byte; for \"Age\" it is 4 bytes and no pad, when starting at an
    // even offset. The length must be at most 255: a longer string would have its length cut to
    // one byte while all its characters were still written.
    void PString(const std::string& s)
    {
        Byte(uint8_t(s.size()));
        Raw(s.data(), s.size());
        Pad();
    }
};

// A block of the given size with setters at offsets.
struct Block {
    // The bytes start as zeros, so a place that no setter touches is stored as 0. The setters do
    // not check their offsets: each one must lie within the size given here, with two bytes to
    // spare for Word.
    Block(size_t size, bool otherOrderIn) : b(size, 0), otherOrder(otherOrderIn) {}
    void Word(int32_t offset, int16_t v)
    {
        v = Ordered16(v, otherOrder);
        // The copy by memcpy lets a number sit at an odd offset, where storing through an int16_t
        // pointer would not be allowed on every machine.
        std::memcpy(b.data() + offset, &v, 2);
    }
    void Byte(int32_t offset, uint8_t v) { b[size_t(offset)] = v; }
    std::vector<uint8_t> b;
    bool otherOrder;
};

// The shared number reader of the layout text, with both bounds inclusive. It fails for an empty
// word, for a number with anything after it and for one outside the range, and *out is then left
// unchanged.
bool ParseNumber(const std::string& word, int32_t low, int32_t high, int32_t* out)
{
    if (word.empty())
        return false;
    size_t used = 0;
    long long value = 0;
    // stoll throws both for a word that is no number and for one too large for long long; either
    // way the word is refused. The value is read wider than the result so that the range test sees
    // the true number.
    try {
        value = std::stoll(word, &used, 10);
    } catch (...) {
        return false;
    }
    // The used count refuses words such as \"12x\", where stoll stops after the 2 and would
    // otherwise deliver 12.
    if (used != word.size() || value < low || value > high)
        return false;
    *out = int32_t(value);
    return true;
}

// Reads a number from -32768 to 32767. The range is tested before narrowing, so 40000 is refused
// and does not wrap to a negative number.
bool Word16(const std::string& word, int16_t* out)
{
    int32_t v = 0;
    if (!ParseNumber(word, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), &v))
        return false;
    *out = int16_t(v);
    return true;
}

// A limit of the entry controls from the words at *at: a number, "date
// YYYY-MM-DD" or "time HH:MM:SS"; *at is left on its last word.
bool ParseEntryLimit(const std::vector<std::string>& words, size_t* at, FormEntryLimit* limit)
{
    const std::string first = *at + 1 < words.size() ? words[*at + 1] : std::string();
    if (first == "date" || first == "time") {
        // The value is the second word after \"maximum\" or \"minimum\", since the word \"date\"
        // or \"time\" comes between them.
        const std::string value = *at + 2 < words.size() ? words[*at + 2] : std::string();
        const char separator = first == "date" ? '-' : ':';
        std::vector<int32_t> parts;
        size_t start = 0;
        // Up to four parts are collected so that a surplus part is noticed and refused below.
        // Letting start equal the size makes a trailing separator yield an empty part, which
        // ParseNumber refuses, so \"12:30:\" fails.
        while (start <= value.size() && parts.size() <= 3) {
            // A search that finds no separator returns npos, which the minimum turns into the end
            // of the text, so the last part is taken like the others.
            const size_t end = std::min(value.find(separator, start), value.size());
            int32_t part = 0;
            if (!ParseNumber(value.substr(start, end - start), 0, 9999, &part))
                return false;
            parts.push_back(part);
            start = end + 1;
        }
        if (parts.size() != 3)
            return false;
        // A date keeps its three parts as they are, while a time becomes a single number of
        // seconds. ExtensionWords relies on this split when it chooses what to write for the
        // limit.
        if (first == "date") {
            if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31)
                return false;
            limit->kind = kEntryLimitDate;
            limit->year = int16_t(parts[0]);
            limit->month = int16_t(parts[1]);
            limit->day = int16_t(parts[2]);
        } else {
            if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
                return false;
            limit->kind = kEntryLimitTime;
            // The time is held as seconds since midnight: 01:30:00 becomes 5400, and the largest
            // value, 23:59:59, becomes 86399.
            limit->number = double(parts[0] * 3600 + parts[1] * 60 + parts[2]);
        }
        *at += 2;
        return true;
    }
    if (first.empty())
        return false;
    size_t used = 0;
    double number = 0;
    try {
        number = std::stod(first, &used);
    } catch (...) {
        return false;
    }
    // stod also accepts words for infinity and not-a-number; the isfinite test keeps them from
    // being stored as a limit.
    if (used != first.size() || !std::isfinite(number))
        return false;
    limit->kind = kEntryLimitNumber;
    limit->number = number;
    *at += 1;
    return true;
}

// Turns the lines of form layouts into resources, one line per call. Lines outside a layout open
// one through Begin; inside, an \"end\" closes the innermost block and finally the form through
// Finish, which adds the finished resource to the list. Choice lists and help tips outlive the
// single layouts, so that later layouts can name them. After a call returns false the parser is
// not meant to go on.
class LayoutParser {
public:
    // The description is held by reference and the resource list by pointer, so both must outlive
    // the parser. The list is also read back to find duplicates, which is why all the resources of
    // one text go into the same list.
    LayoutParser(const StructureDescription& structure, std::vector<StructureResource>* resources, bool otherOrder)
        : fStructure(structure), fResources(resources), fOtherOrder(otherOrder)
    {
    }

    // One line of a layout; false with the reason.
    bool Line(const std::vector<std::string>& words, std::string* reason);
    // True between a layout's first line and its closing \"end\". Callers ask after the last line,
    // to report a layout that was never closed.
    bool Open() const { return fInLayout; }
    // "choice-list NAME ITEM...": the list's 'List' resource; its name and
    // id are kept for the list boxes' columns below it.
    bool ChoiceList(const std::vector<std::string>& words, std::string* reason);
    // The choice lists' directory ('LEKQ' 0), when there are lists.
    bool FinishChoiceLists(std::string* reason);
    // "help-tip NAME TEXT": the tip's text ('HEKQ'), numbered 1, 2, ... in
    // the order of the lines; its name goes to the tips' index.
    bool HelpTip(const std::vector<std::string>& words, std::string* reason);
    // The tips' index ('LiHe' 0), when there are tips.
    bool FinishHelpTips(std::string* reason);
    // "field-help TABLE.FIELD TEXT": the help text the table keeps for the
    // field, as plain text (the word 1, a 32-bit length, the characters,
    // big-endian) in the resource 'H', 'E' and the table's definition id,
    // with the field's number as id.
    bool FieldHelp(const std::vector<std::string>& words, std::string* reason);
    // Reads the program's own forms ("dialog-layout NAME") instead of the
    // table's: their names, by id, go to names.
    void ReadDialogLayouts(std::vector<std::pair<int16_t, std::string>>* names) { fDialogNames = names; }

private:
    // Opens a layout: finds the form's id, refuses a second layout of the same form and resets the
    // state that belongs to one form.
    bool Begin(const std::vector<std::string>& words, std::string* reason);
    // Closes a layout: fills in the page count, appends the optional blocks and hands the bytes
    // over as a resource.
    bool Finish(std::string* reason);
    // Handles one object line inside a page or group. The object's bytes are appended to the form
    // once the whole line has been checked.
    bool Object(const std::vector<std::string>& words, std::string* reason);
    bool Bounds(const std::vector<std::string>& words, size_t at, Block* block, std::string* reason);
    bool ReadOptions(const std::vector<std::string>& words, size_t at, Options* options, std::string* reason);
    // Writes the optional part that follows the title of a field or active object.
    void ExtensionWords(const Options& options);
    bool ListBox(const std::vector<std::string>& words, std::string* reason);
    bool Subform(const std::vector<std::string>& words, std::string* reason);
    bool FormSize(const std::vector<std::string>& words, std::string* reason);
    bool FormEvents(const std::vector<std::string>& words, std::string* reason);

    const StructureDescription& fStructure;
    std::vector<StructureResource>* fResources;
    bool fOtherOrder;
    bool fInLayout = false;
    // Set while a table's or subtable's form is being laid out, and null otherwise. Begin uses
    // null to recognise that its search found no form, so Finish must reset it.
    const TableDescription* fTable = nullptr;
    // The fields the layout's field objects name: the table's, or the
    // subtable's for a subtable's form.
    const std::vector<FieldDescription>* fFields = nullptr;
    // The id under which the open form's description is stored, and its font list too when it has
    // one.
    int16_t fFormId = 0;
    // The bytes of the open form so far. They begin with the version and the page count, each a
    // 16-bit word, and the objects follow in the order of their lines.
    Writer fForm;
    // Counted while the pages are read and written into the form's header by Finish, since the
    // number is not known when the header is written.
    int16_t fPages = 0;
    // The open blocks: 'p' a page, 'g' a group.
    std::string fOpen;
    // The font lines of the open form in the order given. They become a resource of their own and
    // not part of the description.
    std::vector<std::pair<int16_t, std::string>> fFonts;
    // The "FSET" block after the pages (empty: the form has no form-size line).
    std::vector<uint8_t> fSizeBlock;
    // The "FEVT" block after it (empty: the form takes the initial events).
    std::vector<uint8_t> fEventsBlock;
    // When set, the parser reads dialog layouts: Line waits for the other keyword and Begin
    // assigns ids by itself. A null pointer means that forms of tables are read.
    std::vector<std::pair<int16_t, std::string>>* fDialogNames = nullptr;
    // Names and ids of the choice lists read so far. An option can name just the lists already in
    // here, so a choice-list line has to stand above the layouts that use it.
    std::vector<std::pair<std::string, int16_t>> fChoiceLists;
    // The help tips read so far. Layouts look their names up here, and FinishHelpTips writes the
    // index from it at the end.
    std::vector<TipIndexEntry> fTips;
};

bool LayoutParser::HelpTip(const std::vector<std::string>& words, std::string* reason)
{
    // The name and the text must both be there. The empty name is refused for another reason too:
    // ReadOptions looks up an empty string when the word after \"tip\" is missing and counts on
    // not finding it.
    if (words.size() != 3 || words[1].empty() || words[1].size() > size_t(kTipNameMax) || words[2].empty()
        || words[2].size() > 255) {
        *reason = "expected: help-tip NAME TEXT (a name of 1 to 15 characters, a text of 1 to 255)";
        return false;
    }
    for (const TipIndexEntry& tip : fTips)
        if (tip.name == words[1]) {
            *reason = "the help tip \"" + words[1] + "\" is given twice";
            return false;
        }
    // The next number would be 32768, which does not fit the 16-bit resource id.
    if (fTips.size() >= 32767) {
        *reason = "too many help tips";
        return false;
    }
    // The first tip gets number 1, because a number of 0 stands for no tip in Options.
    const int16_t number = int16_t(fTips.size() + 1);
    fTips.push_back({words[1], number});
    // The text is stored as bare bytes with no length before them; the size of the resource tells
    // where it ends. No number is involved, so the byte order plays no part.
    fResources->push_back({kTipTextType, number, std::vector<uint8_t>(words[2].begin(), words[2].end())});
    return true;
}

bool LayoutParser::FieldHelp(const std::vector<std::string>& words, std::string* reason)
{
    // The name is split at its first dot, so a table name cannot contain a dot here while a field
    // name may. A line with the wrong number of words is treated as if it had no dot and gets the
    // same message.
    const size_t dot = words.size() == 3 ? words[1].find('.') : std::string::npos;
    if (dot == std::string::npos || words[2].empty() || words[2].size() > 255) {
        *reason = "expected: field-help TABLE.FIELD TEXT (a text of 1 to 255 characters)";
        return false;
    }
    const std::string tableName = words[1].substr(0, dot);
    const std::string fieldName = words[1].substr(dot + 1);
    for (size_t t = 0; t < fStructure.tables.size(); ++t) {
        if (fStructure.tables[t].name != tableName)
            continue;
        const std::vector<FieldDescription>& fields = fStructure.tables[t].fields;
        for (size_t f = 0; f < fields.size(); ++f) {
            if (fields[f].name != fieldName)
                continue;
            // A main table's definition is kept under its number.
            const uint32_t type = kFieldHelpTypePrefix | uint16_t(t + 1);
            // No list of the fields already given is kept; the resources built so far serve as
            // that list, since type and id together identify the field.
            for (const StructureResource& r : *fResources)
                if (r.type == type && r.id == int16_t(f + 1)) {
                    *reason = "the help of " + words[1] + " is given twice";
                    return false;
                }
            // The header is two 32-bit big-endian numbers, 1 and the length, written byte by byte
            // so that neither the machine nor otherOrder changes it. The text has at most 255
            // characters, so the length fits the last byte: for \"Hello\" the header is 0 0 0 1 0
            // 0 0 5.
            std::vector<uint8_t> bytes = {0, 0, 0, 1, 0, 0, 0, uint8_t(words[2].size())};
            bytes.insert(bytes.end(), words[2].begin(), words[2].end());
            fResources->push_back({type, int16_t(f + 1), std::move(bytes)});
            return true;
        }
    }
    *reason = "field-help names a field of a table above, not " + words[1];
    return false;
}

bool LayoutParser::FinishHelpTips(std::string* reason)
{
    // Without tips no index is written at all, not even an empty one.
    if (fTips.empty())
        return true;
    std::vector<uint8_t> bytes;
    if (WriteTipIndex(fTips, &bytes) != 0) {
        *reason = "the help tips' index cannot be written";
        return false;
    }
    // The index can be built only after the last line, because any later line may still add a tip.
    // There is one for the whole structure, so its id is fixed at 0.
    fResources->push_back({kTipIndexType, 0, std::move(bytes)});
    return true;
}

bool LayoutParser::ChoiceList(const std::vector<std::string>& words, std::string* reason)
{
    // At least one item is needed, hence three words. An empty name is refused so that an option
    // with its list name missing, which is looked up as an empty string, finds nothing.
    if (words.size() < 3 || words[1].empty() || words[1].size() > size_t(kMaxChoiceListName)) {
        *reason = "expected: choice-list NAME ITEM... (a name of 1 to 31 characters, at least one item)";
        return false;
    }
    for (const auto& [name, id] : fChoiceLists)
        if (name == words[1]) {
            *reason = "the choice list \"" + words[1] + "\" is given twice";
            return false;
        }
    // Keeps the id computed below, which is the count plus one, within 16 bits.
    if (fChoiceLists.size() >= size_t(std::numeric_limits<int16_t>::max())) {
        *reason = "too many choice lists";
        return false;
    }
    // The items are gathered in a hierarchical list record first, and the resource's bytes are
    // made from that record. The list is temporary and must be disposed of on success and on
    // failure alike, which is why errors in between set a flag and do not return.
    hier::HListRecord list;
    hier::HListInit(&list, 0, int16_t(kChoiceItemTextMax));
    // The append call receives this pointer by address for each item, so it carries the end of the
    // list from one item to the next.
    hier::HListItem* last = nullptr;
    bool fits = true;
    for (size_t i = 2; i < words.size() && fits; ++i) {
        const std::string& text = words[i];
        if (text.empty() || text.size() > kChoiceItemTextMax) {
            fits = false;
            break;
        }
        // The item text is passed as a Pascal string, a length byte followed by the characters.
        // 256 bytes hold exactly the longest item allowed, 255 characters and the length.
        unsigned char pascal[256] = {};
        pascal[0] = uint8_t(text.size());
        std::memcpy(pascal + 1, text.data(), text.size());
        hier::HListItem* item =
            hier::HListAppendItem(&list, pascal, 0, 0, 0, 0, 0, 0, &list.firstItem, &last);
        if (item == nullptr)
            fits = false;
        else
            item->reference = int32_t(i - 1);
    }
    std::vector<uint8_t> bytes;
    // The bytes have to be made before the list is disposed of on the next line. A failed append
    // or a bad item skips the writing, and the one test below covers all these failures.
    const bool written = fits && WriteChoiceListBytes(&list, &bytes) == 0;
    hier::HListDispose(&list);
    if (!written) {
        *reason = "a choice list's items have 1 to " + std::to_string(kChoiceItemTextMax) + " characters";
        return false;
    }
    const int16_t id = int16_t(fChoiceLists.size() + 1);
    // The list is registered with its resource id only after its bytes were built, so the
    // directory cannot name a list that has no resource.
    fChoiceLists.emplace_back(words[1], id);
    fResources->push_back({kChoiceListType, id, std::move(bytes)});
    return true;
}

bool LayoutParser::FinishChoiceLists(std::string* reason)
{
    if (fChoiceLists.empty())
        return true;
    // The directory lists the choice lists in the order of their lines, with the ids under which
    // their contents are stored.
    std::vector<ChoiceDirectoryEntry> entries;
    for (const auto& [name, id] : fChoiceLists)
        entries.push_back({std::vector<unsigned char>(name.begin(), name.end()), id});
    std::vector<uint8_t> bytes;
    if (WriteChoiceDirectoryBytes(1, entries, &bytes) != 0) {
        *reason = "the choice lists' directory cannot be written";
        return false;
    }
    fResources->push_back({kChoiceDirectoryType, 0, std::move(bytes)});
    return true;
}

bool LayoutParser::Begin(const std::vector<std::string>& words, std::string* reason)
{
    if (fDialogNames != nullptr) {
        // A dialog's name is a resource name the program looks up: at most
        // 31 characters, and each name once.
        if (words.size() != 2 || words[1].empty() || words[1].size() > 31) {
            *reason = "expected: dialog-layout NAME (1 to 31 characters)";
            return false;
        }
        // A dialog is found by its name, so two layouts of one name could not be told apart.
        for (const auto& [id, name] : *fDialogNames)
            if (name == words[1]) {
                *reason = "the dialog \"" + words[1] + "\" has a layout already";
                return false;
            }
        // The first id is 15001, so the count may reach 17766 before a further dialog is refused.
        // The last id given out is then 32766, which still fits 16 bits.
        if (fDialogNames->size() >= size_t(std::numeric_limits<int16_t>::max() - kFirstDialogFormId)) {
            *reason = "too many dialog layouts";
            return false;
        }
        // The count before the new entry is the offset: the first dialog gets 15001 and the second
        // 15002. The name must therefore be appended after the id is computed.
        fFormId = int16_t(kFirstDialogFormId + int16_t(fDialogNames->size()));
        fDialogNames->emplace_back(fFormId, words[1]);
        // fFields is null as well in this mode, and that is what makes Object refuse \"field\" and
        // Subform refuse \"subtable\" in a dialog.
        fTable = nullptr;
        fInLayout = true;
        // A fresh Writer is needed for each form, since the bytes of the previous one were moved
        // into its resource. The version word goes first and the page count second, which puts the
        // count at offset 2, where Finish fills it in.
        fForm = Writer(fOtherOrder);
        fForm.Word(kFormDescriptionVersion);
        fForm.Word(0);   // the page count, set at the end
        fPages = 0;
        fOpen.clear();
        fFonts.clear();
        fSizeBlock.clear();
        fEventsBlock.clear();
        return true;
    }
    if (words.size() != 3) {
        *reason = "expected: form-layout TABLE FORM";
        return false;
    }
    // TABLE.SUBTABLE[.SUBTABLE...] names a subtable's form.
    std::vector<std::string> path;
    // Cuts the name at its dots: Orders.Lines.Taxes gives three parts, of which the first is the
    // table and the others are subtable fields from the outside in. A name without a dot gives one
    // part, and that count decides below which kind of form is looked for.
    for (size_t from = 0;;) {
        const size_t dot = words[1].find('.', from);
        path.push_back(words[1].substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    for (size_t t = 0; t < fStructure.tables.size(); ++t) {
        const TableDescription& table = fStructure.tables[t];
        if (table.name != path[0])
            continue;
        if (path.size() == 1) {
            for (size_t f = 0; f < table.forms.size(); ++f)
                if (table.forms[f] == words[2]) {
                    fTable = &table;
                    fFields = &table.fields;
                    // The ids the structure writer gives the forms of table t.
                    fFormId = int16_t(int32_t(t + 1) * 100 + int32_t(f) + 1);
                }
            continue;
        }
        const std::vector<std::string> subtablePath(path.begin() + 1, path.end());
        // The subtable forms and their ids come from the list that ListSubtableForms makes for the
        // whole description. An entry matches by table number, which counts from 1, by the
        // complete path and by the form's name.
        for (const SubtableFormEntry& entry : ListSubtableForms(fStructure)) {
            if (entry.table != int16_t(t + 1) || entry.path != subtablePath || entry.form != words[2])
                continue;
            // The subtable's fields, down the path.
            const std::vector<FieldDescription>* fields = &table.fields;
            // Each step goes from a list of fields into the fields of the subtable just named, so
            // that after the last step fields points at the innermost subtable's. The break is
            // needed after the assignment because the inner loop is still walking the list it
            // left.
            for (const std::string& name : subtablePath)
                for (const FieldDescription& field : *fields)
                    if (field.name == name && field.type == kFieldSubtable) {
                        fields = &field.subtableFields;
                        break;
                    }
            fTable = &table;
            fFields = fields;
            // The id is taken from the entry and not computed, as subtable forms do not follow the
            // numbering used for the forms of tables.
            fFormId = entry.formId;
        }
    }
    // No match was found in either search. fTable was null on entry, because Finish resets it
    // after each layout.
    if (fTable == nullptr) {
        *reason = "no form \"" + words[2] + "\" in a " + (path.size() == 1 ? "table" : "subtable") + " \""
            + words[1] + "\"";
        return false;
    }
    // A form given by a form-chunks line counts too, since ParseFormsText puts those resources
    // into the same list.
    for (const StructureResource& r : *fResources)
        if (r.type == kFormDescriptionType && r.id == fFormId) {
            *reason = "the form has a layout already";
            return false;
        }
    fInLayout = true;
    fForm = Writer(fOtherOrder);
    fForm.Word(kFormDescriptionVersion);
    fForm.Word(0);   // the page count, set at the end
    fPages = 0;
    fOpen.clear();
    fFonts.clear();
    fSizeBlock.clear();
    fEventsBlock.clear();
    return true;
}

bool LayoutParser::Finish(std::string* reason)
{
    // The count goes straight into the finished bytes and not through the Writer's Word, so it has
    // to be put in the description's byte order by hand.
    int16_t pages = Ordered16(fPages, fOtherOrder);
    std::memcpy(fForm.bytes.data() + 2, &pages, 2);
    // An empty block means the form had no such line. The tag goes out as four plain bytes in
    // either byte order; the numbers in the block behind it were ordered when it was filled.
    if (!fSizeBlock.empty()) {
        fForm.Raw(kFormSizeTag, 4);
        fForm.Raw(fSizeBlock.data(), fSizeBlock.size());
        fSizeBlock.clear();
    }
    // The events block follows the size block when both are there, whatever order their lines had
    // in the text.
    if (!fEventsBlock.empty()) {
        fForm.Raw(kFormEventsTag, 4);
        fForm.Raw(fEventsBlock.data(), fEventsBlock.size());
        fEventsBlock.clear();
    }
    // The move leaves the Writer without usable contents. Begin builds a new one for the next
    // form, so nothing may be appended between the two.
    fResources->push_back({kFormDescriptionType, fFormId, std::move(fForm.bytes)});
    // The font list is a separate resource under the form's id: a count, then for each font its
    // number and its name as a padded Pascal string. A form without font lines gets no such
    // resource.
    if (!fFonts.empty()) {
        Writer fonts(fOtherOrder);
        fonts.Word(int16_t(fFonts.size()));
        for (const auto& [number, name] : fFonts) {
            fonts.Word(number);
            fonts.PString(name);
        }
        fResources->push_back({kFormFontListType, fFormId, std::move(fonts.bytes)});
    }
    fInLayout = false;
    // Back to null, because Begin tests fTable to see whether it found a form. A leftover pointer
    // would let an unknown form name pass as the previous form.
    fTable = nullptr;
    fFields = nullptr;
    return true;
}

// "subform B FORM [OPTIONS]": the subform's list form (1 to 17
// characters, - for the table's current one) and what it shows.
bool LayoutParser::Subform(const std::vector<std::string>& words, std::string* reason)
{
    // The settings go into a zeroed block of fixed size that is appended to the form only at the
    // end, after every option was accepted. Options not given stay 0.
    Block block(kSubformBlockSize, fOtherOrder);
    if (!Bounds(words, 1, &block, reason))
        return false;
    // The room between the name's offset and the end of the block, less the length byte. It bounds
    // the copy below, so the name cannot run past the block.
    constexpr size_t kNameMax = size_t(kSubformBlockSize - kSubformName - 1);
    if (words.size() < 6 || words[5].empty() || words[5].size() > kNameMax) {
        *reason = "expected: subform TOP LEFT BOTTOM RIGHT FORM [OPTIONS] (a form name of 1 to 17 characters)";
        return false;
    }
    // A dash stands for no name of its own and is stored as an empty string, that is, a length
    // byte of 0.
    const std::string form = words[5] == "-" ? std::string() : words[5];
    block.Byte(kSubformName, uint8_t(form.size()));
    std::memcpy(block.b.data() + kSubformName + 1, form.data(), form.size());
    // One number says what the subform shows: a positive one is the subtable field's number, a
    // negative one a table's number, 0 neither. Field 4 gives 4 and the third table gives -3.
    // Numbers count from 1, so 0 can also mean here that nothing has been named yet.
    int16_t reference = 0;
    uint16_t options = 0;
    uint8_t rows = 0;
    for (size_t i = 6; i < words.size(); ++i) {
        const std::string& option = words[i];
        const bool hasValue = i + 1 < words.size();
        if (option == "subtable" || option == "table") {
            // A reference other than 0 means that one was given before, so a second one is refused
            // whether it is of the same kind or the other.
            if (!hasValue || reference != 0) {
                *reason = "a subform shows one \"subtable FIELD\" or one \"table TABLE\"";
                return false;
            }
            const std::string& name = words[++i];
            if (option == "subtable") {
                if (fFields == nullptr) {
                    *reason = "a dialog's subform shows no subtable";
                    return false;
                }
                // The name must be that of a subtable field; an ordinary field of the same name is
                // passed over and leads to the message below.
                for (size_t f = 0; f < fFields->size(); ++f)
                    if ((*fFields)[f].name == name && (*fFields)[f].type == kFieldSubtable)
                        reference = int16_t(f + 1);
                if (reference == 0) {
                    *reason = "no subtable field \"" + name + "\" in the table";
                    return false;
                }
            } else {
                for (size_t t = 0; t < fStructure.tables.size(); ++t)
                    if (fStructure.tables[t].name == name)
                        reference = int16_t(-int32_t(t + 1));
                if (reference == 0) {
                    *reason = "no table \"" + name + "\"";
                    return false;
                }
            }
        } else if (option == "rows") {
            // The rows value is not part of the block. It is written in the byte between the
            // object's kind and the block, as for the other objects.
            if (!ReadRowsClause(words, &i, &rows, reason))
                return false;
        } else if (option == "deletable") {
            options |= kSubformRowsDeletable;
        } else if (option == "vertical-bar") {
            options |= kSubformVerticalBar;
        } else if (option == "horizontal-bar") {
            options |= kSubformHorizontalBar;
        } else if (option == "enterable") {
            options |= kSubformEnterable;
        } else if (option == "rows-enterable") {
            options |= kSubformRowsEnterable;
        } else if (option == "grow") {
            options |= kSubformPrintGrows;
        } else if (option == "highlight" || option == "border") {
            int32_t value = 0;
            // The presence of the value is tested first, since the next word is read only when
            // there is one. Highlight has the narrower range, 0 to 2.
            if (!hasValue || !ParseNumber(words[i + 1], 0, option == "highlight" ? 2 : 32767, &value)) {
                *reason = option == "highlight" ? "\"highlight\" needs a mode from 0 to 2"
                                                 : "\"border\" needs a number from 0 to 32767";
                return false;
            }
            block.Word(option == "highlight" ? kSubformHighlight : kSubformBorder, int16_t(value));
            // Steps onto the value just used, so that the loop goes on with the word after it.
            ++i;
        } else if (option == "double-click") {
            int32_t row = 0;
            int32_t empty = 0;
            if (i + 2 >= words.size() || !ParseNumber(words[i + 1], 0, 255, &row)
                || !ParseNumber(words[i + 2], 0, 255, &empty)) {
                *reason = "\"double-click\" needs two actions from 0 to 255";
                return false;
            }
            block.Byte(kSubformDoubleClick, uint8_t(row));
            block.Byte(kSubformEmptyDoubleClick, uint8_t(empty));
            i += 2;
        } else {
            *reason = "unknown subform option \"" + option + "\"";
            return false;
        }
    }
    // The reference and the option bits are gathered over the whole line, so they are stored after
    // the loop; the highlight, border and double-click values were stored as they were read.
    block.Word(kSubformTableRef, reference);
    block.Word(kSubformOptions, int16_t(options));
    fForm.Byte(uint8_t(FormObjectKind::kSubform));
    fForm.Byte(rows);
    fForm.Raw(block.b.data(), block.b.size());
    return true;
}

// Reads the four bounds, starting at word number at, into consecutive 16-bit places of the block.
// The caller's block must have room for them at kBlockBounds. No order among the edges is demanded
// here.
bool LayoutParser::Bounds(const std::vector<std::string>& words, size_t at, Block* block, std::string* reason)
{
    if (words.size() < at + 4) {
        *reason = "\"" + words[0] + "\" needs its bounds TOP LEFT BOTTOM RIGHT";
        return false;
    }
    for (size_t i = 0; i < 4; ++i) {
        int16_t v = 0;
        if (!Word16(words[at + i], &v)) {
            *reason = "a bound is not a 16-bit number: \"" + words[at + i] + "\"";
            return false;
        }
        // The places are two bytes apart in the order top, left, bottom, right.
        block->Word(kBlockBounds + int32_t(2 * i), v);
    }
    return true;
}

// Reads the option words from word number at to the end of the line. Each branch leaves i on the
// last word it used, and the loop then moves on to the next option. An option given twice takes
// the later value, except that flags, events and modifiers add up.
bool LayoutParser::ReadOptions(const std::vector<std::string>& words, size_t at, Options* o, std::string* reason)
{
    std::string option;
    // The lambda takes the option's name from the variable option for its message, so that has to
    // be set before each use. A missing word and a bad number give the same message.
    auto number = [&](size_t i, int16_t* out) {
        if (i >= words.size() || !Word16(words[i], out)) {
            *reason = "\"" + option + "\" needs a 16-bit number";
            return false;
        }
        return true;
    };
    for (size_t i = at; i < words.size(); ++i) {
        const std::string& w = words[i];
        option = w;
        if (w == "font") {
            if (!number(++i, &o->font))
                return false;
        } else if (w == "size") {
            if (!number(++i, &o->size))
                return false;
        } else if (w == "style") {
            int16_t style = 0;
            if (!number(++i, &style))
                return false;
            // The style is read as a 16-bit number and checked before it is narrowed to the single
            // byte it is stored in.
            if (style < 0 || style > 255) {
                *reason = "a style is a number from 0 to 255";
                return false;
            }
            o->style = uint8_t(style);
        } else if (w == "colors") {
            // The two numbers are read in the order written, because the operator || evaluates its
            // left side first; a failure of the first skips the second.
            if (!number(++i, &o->fore) || !number(++i, &o->back))
                return false;
        } else if (w == "line") {
            if (!number(++i, &o->lineWidth) || !number(++i, &o->lineHeight))
                return false;
        } else if (w == "code") {
            if (!number(++i, &o->code))
                return false;
            o->hasCode = true;
        } else if (w == "title") {
            if (++i >= words.size()) {
                *reason = "\"title\" needs a text";
                return false;
            }
            o->title = words[i];
            // Texts written as Pascal strings have one byte for their length. The same limit is
            // applied to the filter and the default value below.
            if (o->title.size() > 255) {
                *reason = "a title has at most 255 characters";
                return false;
            }
        } else if (w == "entry") {
            o->entry = true;
        } else if (w == "filter") {
            // An empty filter is refused because ExtensionWords takes an empty string to mean that
            // no filter was given.
            if (++i >= words.size() || words[i].empty()) {
                *reason = "\"filter\" needs a text";
                return false;
            }
            o->filter = words[i];
            if (o->filter.size() > 255) {
                *reason = "an entry filter has at most 255 characters";
                return false;
            }
        } else if (w == "default") {
            // As with the filter, an empty text would look like an option that was not given.
            if (++i >= words.size() || words[i].empty()) {
                *reason = "\"default\" needs a text";
                return false;
            }
            o->defaultValue = words[i];
            if (o->defaultValue.size() > 255) {
                *reason = "a default value has at most 255 characters";
                return false;
            }
        } else if (w == "format") {
            // The text as it stands, where \xHH is the byte of two
            // hexadecimal digits (a picture's display format is a byte
            // below 32).
            if (++i >= words.size()) {
                *reason = "\"format\" needs a text";
                return false;
            }
            // The decoded text may be empty. hasFormat is what makes ExtensionWords write a
            // format, so an empty one is still written.
            if (!DecodeFormatText(words[i], &o->format, reason))
                return false;
            o->hasFormat = true;
        } else if (w == "resize") {
            if (!number(++i, &o->resize))
                return false;
            if (o->resize < 0 || o->resize > 15) {
                *reason = "resize flags are a number from 0 to 15";
                return false;
            }
        } else if (w == "shortcut") {
            // A printable character, then the modifiers held with it.
            if (++i >= words.size() || words[i].size() != 1 || uint8_t(words[i][0]) <= ' '
                || uint8_t(words[i][0]) >= 0x7F) {
                *reason = "\"shortcut\" needs a printable character";
                return false;
            }
            // The words after the character are taken as modifiers until one is not a modifier,
            // and that one is left for the outer loop. For \"shortcut S command shift\" the bits
            // add up to 0x0300.
            o->shortcut = uint8_t(words[i][0]);
            for (; i + 1 < words.size(); ++i) {
                const std::string& m = words[i + 1];
                const int16_t bit = m == "command" ? 0x0100
                    : m == "shift"                 ? 0x0200
                    : m == "option"                ? 0x0800
                    : m == "control"               ? 0x1000
                                                   : 0;
                if (bit == 0)
                    break;
                o->shortcutModifiers = int16_t(o->shortcutModifiers | bit);
            }
        } else if (w == "events") {
            // Event codes from 0 to 63, separated by commas.
            const std::string list = ++i < words.size() ? words[i] : std::string();
            size_t start = 0;
            while (start <= list.size()) {
                const size_t end = std::min(list.find(',', start), list.size());
                int32_t code = 0;
                if (!ParseNumber(list.substr(start, end - start), 0, 63, &code)) {
                    *reason = "\"events\" needs event codes from 0 to 63, separated by commas";
                    return false;
                }
                // The 1 is widened to 64 bits before it is shifted; as a plain int the shift would
                // be undefined for codes from 32 up.
                o->events |= uint64_t(1) << code;
                start = end + 1;
            }
        } else if (w == "tip") {
            // A missing name is looked up as an empty string, which matches no tip because HelpTip
            // does not accept empty names.
            const std::string name = ++i < words.size() ? words[i] : std::string();
            const auto found = std::find_if(fTips.begin(), fTips.end(),
                [&](const TipIndexEntry& tip) { return tip.name == name; });
            if (found == fTips.end()) {
                *reason = "\"tip\" needs the name of a help-tip line above";
                return false;
            }
            o->helpTip = found->number;
        } else if (w == "drag") {
            o->dragOptions |= kDragOptionSource;
        } else if (w == "drop") {
            o->dragOptions |= kDragOptionTarget;
        } else if (w == "choices") {
            // The lookup turns the name into the list's id, and only the id is written. The list
            // has to be known by now, so its line must come first.
            const std::string name = ++i < words.size() ? words[i] : std::string();
            const auto found = std::find_if(fChoiceLists.begin(), fChoiceLists.end(),
                [&](const auto& list) { return list.first == name; });
            if (found == fChoiceLists.end()) {
                *reason = "\"choices\" needs the name of a choice-list line above";
                return false;
            }
            o->choiceList = found->second;
        } else if (w == "required" || w == "excluded") {
            // A choice list given above the layout.
            const std::string name = ++i < words.size() ? words[i] : std::string();
            const auto found = std::find_if(fChoiceLists.begin(), fChoiceLists.end(),
                [&](const auto& entry) { return entry.first == name; });
            if (found == fChoiceLists.end()) {
                *reason = "\"" + w + "\" needs the name of a choice list given above it";
                return false;
            }
            (w == "required" ? o->requiredList : o->excludedList) = found->second;
        } else if (w == "maximum" || w == "minimum") {
            // ParseEntryLimit gets the index itself, because a limit takes one word as a number
            // and two as a date or time; it leaves the index on the last word used.
            if (!ParseEntryLimit(words, &i, w == "maximum" ? &o->maximum : &o->minimum)) {
                *reason = "\"" + w + "\" needs a number, \"date YYYY-MM-DD\" or \"time HH:MM:SS\"";
                return false;
            }
        } else if (w == "border") {
            if (!number(++i, &o->border))
                return false;
            if (o->border < 0 || o->border > kBorderStyleLast) {
                *reason = "a border style is a number from 0 to " + std::to_string(kBorderStyleLast);
                return false;
            }
        } else if (w == "vertical-bar") {
            o->bars |= kObjectBarVertical;
        } else if (w == "horizontal-bar") {
            o->bars |= kObjectBarHorizontal;
        } else if (w == "rows") {
            if (!ReadRowsClause(words, &i, &o->rows, reason))
                return false;
        } else if (w == "grow") {
            o->grows = true;
        } else if (w == "filled") {
            o->filled = true;
        } else if (w == "pattern") {
            // Two patterns of 16 hexadecimal digits: the fill, then the frame.
            for (uint8_t* rows : {o->fillPattern, o->framePattern}) {
                // The length and the digits are both checked before conversion: sixteen digits
                // give exactly eight pairs, and with hexadecimal digits alone stoi cannot throw.
                // AA55AA55AA55AA55 gives rows that alternate between 0xAA and 0x55.
                const std::string hex = ++i < words.size() ? words[i] : std::string();
                if (hex.size() != 16 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                    *reason = "\"pattern\" needs two patterns of 16 hexadecimal digits";
                    return false;
                }
                for (size_t r = 0; r < 8; ++r)
                    rows[r] = uint8_t(std::stoi(hex.substr(2 * r, 2), nullptr, 16));
            }
            o->hasPatterns = true;
        } else {
            *reason = "unknown option \"" + w + "\"";
            return false;
        }
    }
    return true;
}

// Each option that was given is written as a negative word that tells which one it is, followed by
// its data; options left out write nothing. A last word of 0 or 1, which no negative word can be
// confused with, closes the sequence and says whether a display format follows.
void LayoutParser::ExtensionWords(const Options& options)
{
    if (options.hasCode) {
        fForm.Word(-2);
        fForm.Word(options.code);
    }
    if (!options.filter.empty()) {
        // The filter's length byte, characters and pad keep the next word at an even offset of the
        // form.
        fForm.Word(-3);
        fForm.PString(options.filter);
    }
    if (options.resize != 0) {
        fForm.Word(-4);
        fForm.Word(options.resize);
    }
    if (options.events != 0) {
        fForm.Word(-5);
        // The 64 event bits go out as four words, the highest first, each in the description's
        // order. Event 16 alone gives 0, 0, 1, 0. The form's own events in FormEvents are stored
        // with the lowest word first, so the two loops cannot be exchanged.
        for (int32_t shift = 48; shift >= 0; shift -= 16)
            fForm.Word(int16_t(uint16_t(options.events >> shift)));
    }
    if (options.choiceList != -1) {
        fForm.Word(-6);
        fForm.Word(options.choiceList);
    }
    // The two lists and the two limits share one entry. When any of them is given all four are
    // written, with -1 for a list and a kind of 0 for a limit that was left out.
    if (options.requiredList != -1 || options.excludedList != -1 || options.maximum.kind != 0
        || options.minimum.kind != 0) {
        fForm.Word(-7);
        fForm.Word(options.requiredList);
        fForm.Word(options.excludedList);
        // Each limit takes five words whatever its kind: the kind and four words of value. The
        // maximum comes first.
        for (const FormEntryLimit* limit : {&options.maximum, &options.minimum}) {
            fForm.Word(limit->kind);
            if (limit->kind == kEntryLimitDate) {
                // A date has three numbers, and the zero after them fills the fourth word so that
                // the length is the same as for a number.
                fForm.Word(limit->day);
                fForm.Word(limit->month);
                fForm.Word(limit->year);
                fForm.Word(0);
                continue;
            }
            uint64_t bits = 0;
            // The double's 64 bits are taken over unchanged and sent as four words, the highest
            // first. The number 1.5 has the bits 0x3FF8000000000000 and is written as 0x3FF8, 0,
            // 0, 0.
            std::memcpy(&bits, &limit->number, sizeof bits);
            for (int32_t shift = 48; shift >= 0; shift -= 16)
                fForm.Word(int16_t(uint16_t(bits >> shift)));
        }
    }
    // The border and the scroll bars share one entry, so giving either writes both, with 0 for the
    // other.
    if (options.border != 0 || options.bars != 0) {
        fForm.Word(-8);
        fForm.Word(options.border);
        fForm.Word(options.bars);
    }
    if (options.helpTip != 0) {
        fForm.Word(-9);
        // The tip's number is followed by two zero words, the same three values that a list box
        // header's tip is given in ListBoxColumnOptions.
        fForm.Word(options.helpTip);
        fForm.Word(0);
        fForm.Word(0);
    }
    if (options.dragOptions != 0) {
        fForm.Word(-10);
        fForm.Word(options.dragOptions);
    }
    if (!options.defaultValue.empty()) {
        fForm.Word(-11);
        fForm.PString(options.defaultValue);
    }
    // This word is written for every field and active object, even one without options, so an
    // object with none has the single word 0 here.
    if (!options.hasFormat) {
        fForm.Word(0);   // no display format
        return;
    }
    // The display format: its block (no format numbers of its own) and
    // its text.
    fForm.Word(1);
    const uint8_t block[kDisplayFormatBlockSize] = {};
    fForm.Raw(block, sizeof block);
    // DecodeFormatText has kept the text to 255 bytes, as the length byte needs. Zero bytes in it
    // survive because the length is stored and no terminator is used.
    fForm.PString(options.format);
}

// A list box column's KEY=VALUE options: how a Boolean array shows (a
// check box, or a drop-down of its two texts), the two texts, and whether
// the cells take entry.
bool ListBoxColumnOptions(const std::vector<std::string>& options, VGridColumn& column,
    const std::vector<std::pair<std::string, int16_t>>& choiceLists, const std::vector<TipIndexEntry>& tips,
    std::string* reason)
{
    VGridFormat format;
    // The changes start from the format in effect for the column, so whatever the options do not
    // mention keeps its present value.
    column.GetEffectiveFormat(&format);
    // Each byte becomes the UTF-16 unit of the same value. Going through unsigned char matters for
    // bytes from 128 up: 0xE9 becomes 0x00E9, where a signed char would give 0xFFE9.
    auto text16 = [](const std::string& text) {
        std::u16string out;
        for (unsigned char ch : text)
            out.push_back(char16_t(ch));
        return out;
    };
    for (const std::string& option : options) {
        // The split is at the first equals sign, so a text value may itself contain further ones:
        // true=a=b gives the text a=b.
        const size_t equal = option.find('=');
        const std::string key = option.substr(0, equal);
        const std::string value = option.substr(equal + 1);
        // The value is part of each test, so a known key with a wrong value falls through to the
        // last branch and gets the message that lists all the options.
        if (key == "show" && (value == "checkbox" || value == "dropdown")) {
            format.booleanDisplay = value == "checkbox" ? 2 : 1;
            // The declared type is set on the column's array data, for either way of showing. The
            // display itself is held in the format and takes effect with SetFormat at the end.
            if (VGridVarData* data = column.VarData())
                data->SetDeclaredType(7);
        } else if ((key == "true" || key == "false") && value.size() <= kGridFormatTextCapacity) {
            if (key == "true")
                format.SetTrueText(text16(value));
            else
                format.SetFalseText(text16(value));
        } else if (key == "enterable" && (value == "0" || value == "1")) {
            column.enterable = value == "1" ? 1 : 0;
        } else if (key == "code") {
            // The column's own method, by its number.
            int32_t code = 0;
            // Unlike the code option of a form object, a column's method number starts at 1, so 0
            // is refused.
            if (!ParseNumber(value, 1, 32767, &code)) {
                *reason = "a list box column's code is a method number from 1 to 32767, not " + value;
                return false;
            }
            column.method = int16_t(code);
        } else if (key == "events") {
            // The events of the column's method: codes from 0 to 63,
            // separated by commas.
            size_t start = 0;
            while (start <= value.size()) {
                const size_t end = std::min(value.find(',', start), value.size());
                int32_t code = 0;
                if (!ParseNumber(value.substr(start, end - start), 0, 63, &code)) {
                    *reason = "a list box column's events are event codes from 0 to 63, separated by commas";
                    return false;
                }
                column.EnableEvent(uint8_t(code));
                start = end + 1;
            }
        } else if (key == "choices" || key == "excluded") {
            // The two keys differ only in the member that receives the list's id. An empty value
            // finds nothing, since no choice list has an empty name.
            const auto found = std::find_if(choiceLists.begin(), choiceLists.end(),
                [&](const std::pair<std::string, int16_t>& list) { return list.first == value; });
            if (found == choiceLists.end()) {
                *reason = "a list box column's " + key + " name a choice-list line above, not " + value;
                return false;
            }
            (key == "choices" ? column.choiceList : column.excludedList) = found->second;
        } else if (key == "tip") {
            // The header's help tip, shown when the mouse rests over it.
            const auto found = std::find_if(
                tips.begin(), tips.end(), [&](const TipIndexEntry& tip) { return tip.name == value; });
            if (found == tips.end()) {
                *reason = "a list box column's tip names a help-tip line above, not " + value;
                return false;
            }
            column.Header().tip = {found->number, 0, 0};
        } else {
            *reason = "a list box column's option is show=checkbox, show=dropdown, true=TEXT, false=TEXT (at most "
                + std::to_string(kGridFormatTextCapacity) + " characters), enterable=0 or 1, choices=LIST, excluded=LIST, "
                "tip=NAME, code=METHOD or events=CODES, not "
                + option;
            return false;
        }
    }
    // The format was edited as a copy, so without this call show, true and false would have no
    // effect. It comes after the loop so that several options are combined into one format.
    column.SetFormat(format, kGridAllParts);
    return true;
}

// A list box: its bounds and selection array's name in big-endian order,
// then the list box object of the form with its grid as a chunk file ('GDTL'
// and the grid's chunks), which says its own byte order.
bool LayoutParser::ListBox(const std::vector<std::string>& words, std::string* reason)
{
    const char* usage =
        "expected: list-box TOP LEFT BOTTOM RIGHT SELECTION ARRAY WIDTH TITLE SORT [ARRAY WIDTH TITLE SORT]...";
    // The columns: four words each, then the column's KEY=VALUE options.
    struct ColumnWords {
        size_t first = 0;
        std::vector<std::string> options;
    };
    std::vector<ColumnWords> groups;
    // Its rows may be dragged away, and something may be dropped on them.
    size_t firstColumn = 6;
    bool dragRows = false;
    bool dropOnRows = false;
    uint8_t rows = 0;
    // The words drag, drop and rows may come in any order after the selection's name; the first
    // other word begins the first column.
    for (; firstColumn < words.size()
         && (words[firstColumn] == "drag" || words[firstColumn] == "drop" || words[firstColumn] == "rows");
         ++firstColumn) {
        if (words[firstColumn] == "rows") {
            if (!ReadRowsClause(words, &firstColumn, &rows, reason))
                return false;
            continue;
        }
        (words[firstColumn] == "drag" ? dragRows : dropOnRows) = true;
    }
    // Takes four words for a column and then every following word with an equals sign; the next
    // word without one begins the next column. With columns from word 6 on, \"A 80 Name -
    // show=checkbox B 60 Qty -\" puts A at 6, its option at 10 and B at 11.
    for (size_t i = firstColumn; i < words.size();) {
        if (words.size() - i < 4) {
            *reason = usage;
            return false;
        }
        ColumnWords group;
        group.first = i;
        i += 4;
        while (i < words.size() && words[i].find('=') != std::string::npos)
            group.options.push_back(words[i++]);
        groups.push_back(std::move(group));
    }
    // This test guarantees at least ten words and has to come before the bounds and the
    // selection's name are read from words 1 to 5.
    if (words.size() < firstColumn + 4 || groups.empty()) {
        *reason = usage;
        return false;
    }
    int16_t bounds[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        if (!Word16(words[1 + i], &bounds[i])) {
            *reason = usage;
            return false;
        }
    }
    // Index 0 is the top, 1 the left, 2 the bottom and 3 the right. Unlike the other objects, a
    // list box must have a height and a width greater than zero.
    if (bounds[2] <= bounds[0] || bounds[3] <= bounds[1]) {
        *reason = "a list box's bottom and right lie below and right of its top and left";
        return false;
    }
    // Applied to the selection array, the column arrays and the sort variables. For the selection
    // the limit also bounds the copy into the block further down.
    auto validName = [](const std::string& name) { return !name.empty() && name.size() <= 31; };
    if (!validName(words[5])) {
        *reason = "a list box's selection array has a name of 1 to 31 characters";
        return false;
    }
    const size_t columns = groups.size();
    if (columns > 32) {
        *reason = "a list box has at most 32 columns";
        return false;
    }
    // A grid that exists only to be written out; it is dropped at the end of the function.
    VGridView view;
    view.InsertColumns(1, int32_t(columns));
    for (size_t c = 0; c < columns; ++c) {
        // The four words are the array, the width, the title and the sort variable, in that order.
        const size_t at = groups[c].first;
        const std::string& array = words[at];
        int32_t width = 0;
        if (!validName(array)) {
            *reason = "a list box column's array has a name of 1 to 31 characters";
            return false;
        }
        if (!ParseNumber(words[at + 1], 10, 32000, &width)) {
            *reason = "a list box column's width is a number from 10 to 32000";
            return false;
        }
        const std::string& title = words[at + 2];
        const std::string& sort = words[at + 3];
        if (sort != "-" && !validName(sort)) {
            *reason = "a list box header's variable has a name of 1 to 31 characters, or is -";
            return false;
        }
        if (title.size() > kGridNameCapacity) {
            *reason = "a list box column's title has at most 63 characters";
            return false;
        }
        // The grid counts its columns from 1, the groups here from 0.
        VGridColumn& column = *view.GetColumn(int32_t(c + 1));
        column.SetData(std::make_unique<VGridVarData>(std::u16string(array.begin(), array.end()),
            kGridScopeUnbound));
        column.width = int16_t(width);
        std::u16string text;
        for (unsigned char ch : title)
            text.push_back(char16_t(ch));
        column.Header().SetTitle(text);
        // A dash leaves the header without a variable. The name itself was checked above, where a
        // dash was let through.
        if (sort != "-")
            column.Header().SetVariableName(std::u16string(sort.begin(), sort.end()), kGridScopeUnbound);
        // Called after the array was attached, because the show option sets the declared type on
        // the column's data and would find none before.
        if (!ListBoxColumnOptions(groups[c].options, column, fChoiceLists, fTips, reason))
            return false;
    }
    // The list box object with its grid, as a chunk file of its own in
    // big-endian order whatever the description's, as the block before it.
    VGridObjectRecord object;
    object.bounds = {bounds[0], bounds[1], bounds[2], bounds[3]};
    object.name = words[5];
    object.variable.assign(words[5].begin(), words[5].end());
    object.variableScope = 1;
    object.dragFlag = dragRows ? 1 : 0;
    object.dropFlag = dropOnRows ? 1 : 0;
    std::vector<uint8_t> grid;
    // The file has to be big-endian. On a little-endian machine that is the other order, so
    // swapping is requested there and not on a big-endian one. fOtherOrder plays no part.
    const bool written = WriteGridObjectFile(object, view, /*otherOrder=*/std::endian::native == std::endian::little, &grid) == 0;
    // The upper limit also keeps the length within the four bytes written for it below.
    if (!written || grid.size() > size_t(kListGridStreamMax)) {
        *reason = "the list box's grid cannot be written";
        return false;
    }
    // The block is filled by hand, high byte first, because Block would follow the description's
    // order. A bound of 300 (0x012C) is stored as 01 2C on every machine.
    std::vector<uint8_t> block(size_t(kListGridBlockSize), 0);
    for (size_t i = 0; i < 4; ++i) {
        block[2 * i] = uint8_t(uint16_t(bounds[i]) >> 8);
        block[2 * i + 1] = uint8_t(bounds[i]);
    }
    // The name is a length byte followed by its characters; what remains of its place stays zero.
    block[size_t(kListGridName)] = uint8_t(words[5].size());
    std::memcpy(block.data() + kListGridName + 1, words[5].data(), words[5].size());
    fForm.Byte(uint8_t(FormObjectKind::kListGrid));
    fForm.Byte(rows);
    fForm.Raw(block.data(), block.size());
    // The length is written as four big-endian bytes and not with Long, which would follow the
    // description's order. It is the grid's own size and does not count the zero byte that may
    // follow.
    const uint32_t length = uint32_t(grid.size());
    const uint8_t big[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    fForm.Raw(big, 4);
    fForm.Raw(grid.data(), grid.size());
    // An odd grid gets one zero byte, so that it takes up an even number of bytes in the form.
    if (grid.size() % 2 != 0)
        fForm.Byte(0);
    return true;
}

// The first word selects the object, and each branch follows the same path: read the bounds and
// options, fill a zeroed block, then write the kind, the rows byte and the block, with any text
// behind. An error returns before the first byte of the object is written.
bool LayoutParser::Object(const std::vector<std::string>& words, std::string* reason)
{
    const std::string& kind = words[0];
    Options options;
    if (kind == "field") {
        Block block(kFieldObjectBlockSize, fOtherOrder);
        if (!Bounds(words, 1, &block, reason))
            return false;
        if (words.size() < 6) {
            *reason = "expected: field TOP LEFT BOTTOM RIGHT FIELD [OPTIONS]";
            return false;
        }
        if (fFields == nullptr) {
            *reason = "a dialog's form shows no fields (use an active object)";
            return false;
        }
        // The number stored is the field's position counted from 1, so 0 can mean that no field
        // has the name. Moving fields in the table changes the numbers, and the layouts must then
        // be built again.
        int16_t field = 0;
        for (size_t f = 0; f < fFields->size(); ++f)
            if ((*fFields)[f].name == words[5])
                field = int16_t(f + 1);
        if (field == 0) {
            *reason = "no field \"" + words[5] + "\" in the table";
            return false;
        }
        if (!ReadOptions(words, 6, &options, reason))
            return false;
        block.Word(kFieldObjectNumber, field);
        block.Word(kFieldObjectFont, options.font);
        block.Word(kFieldObjectFontSize, options.size);
        block.Byte(kFieldObjectStyle, options.style);
        // The meaning is the reverse of the active object's entry byte: here 0 stands for a field
        // that takes keystrokes and 1 for one that does not.
        block.Byte(kFieldObjectEntryByte, options.entry ? 0 : 1);
        block.Word(kFieldObjectForeColor, options.fore);
        block.Word(kFieldObjectBackColor, options.back);
        block.Word(kFieldObjectPrintFrame, options.grows ? kPrintFrameGrows : int16_t(0));
        fForm.Byte(uint8_t(FormObjectKind::kField));
        fForm.Byte(options.rows);
        fForm.Raw(block.b.data(), block.b.size());
        // The title is written even when it is empty, as a length of 0 and a pad byte if needed,
        // so the words after it have a fixed place to start.
        fForm.PString(options.title);
        ExtensionWords(options);
        return true;
    }
    struct Shape {
        const char* name;
        FormObjectKind kind;
    };
    // The four shapes share one block layout and one branch; the table maps the word to the kind
    // byte. A word that is none of these falls through the loop to the branches below.
    static const Shape kShapes[] = {{"rectangle", FormObjectKind::kRectangle},
        {"round-rectangle", FormObjectKind::kRoundRectangle}, {"oval", FormObjectKind::kOval},
        {"line", FormObjectKind::kLine}};
    for (const Shape& shape : kShapes) {
        if (kind != shape.name)
            continue;
        Block block(kShapeBlockSize, fOtherOrder);
        // Shapes have no name or text, so their options begin at word 5, directly after the
        // bounds.
        if (!Bounds(words, 1, &block, reason) || !ReadOptions(words, 5, &options, reason))
            return false;
        block.Word(kShapeLineWidth, options.lineWidth);
        block.Word(kShapeLineHeight, options.lineHeight);
        block.Word(kShapeForeColor, options.fore);
        block.Word(kShapeBackColor, options.back);
        // For a line the filled option is accepted but leaves this byte at 0; only the three
        // closed shapes set it to 1.
        if (options.filled && shape.kind != FormObjectKind::kLine)
            block.Byte(kShapeDirection, 1);
        // Without the pattern option both patterns stay all zero in the block.
        if (options.hasPatterns)
            for (int32_t r = 0; r < 8; ++r) {
                block.Byte(kShapeFillPattern + r, options.fillPattern[r]);
                block.Byte(kShapeFramePattern + r, options.framePattern[r]);
            }
        fForm.Byte(uint8_t(shape.kind));
        fForm.Byte(options.rows);
        fForm.Raw(block.b.data(), block.b.size());
        return true;
    }
    if (kind == "text" || kind == "group-box") {
        Block block(kTextBlockSize, fOtherOrder);
        if (!Bounds(words, 1, &block, reason))
            return false;
        if (words.size() < 6) {
            *reason = "expected: " + kind + " TOP LEFT BOTTOM RIGHT TEXT [OPTIONS]";
            return false;
        }
        if (!ReadOptions(words, 6, &options, reason))
            return false;
        const std::string& text = words[5];
        // The text's length is stored in a signed 16-bit word, not in one byte as for titles, so
        // this is its limit.
        if (text.size() > size_t(std::numeric_limits<int16_t>::max())) {
            *reason = "a text has at most 32767 characters";
            return false;
        }
        block.Word(kTextFont, options.font);
        block.Word(kTextFontSize, options.size);
        block.Byte(kTextStyle, options.style);
        block.Word(kTextForeColor, options.fore);
        block.Word(kTextBackColor, options.back);
        fForm.Byte(uint8_t(kind == "text" ? FormObjectKind::kStaticText : FormObjectKind::kGroupBox));
        fForm.Byte(options.rows);
        fForm.Raw(block.b.data(), block.b.size());
        // The length goes out as a word in the description's order and does not include the pad
        // byte that an odd text gets.
        fForm.Word(int16_t(text.size()));
        fForm.Raw(text.data(), text.size());
        fForm.Pad();
        return true;
    }
    // An active object is identified by its variable's name, kept inside the fixed block, and by a
    // type number. The title and the optional words follow the block just as they do for a field.
    if (kind == "active") {
        Block block(kActiveBlockSize, fOtherOrder);
        if (!Bounds(words, 1, &block, reason))
            return false;
        if (words.size() < 7) {
            *reason = "expected: active TOP LEFT BOTTOM RIGHT VARIABLE TYPE [OPTIONS]";
            return false;
        }
        const std::string& name = words[5];
        // The limit protects the copy into the block below, where the name has a fixed place, and
        // the empty name is refused because the object would be bound to nothing.
        if (name.empty() || name.size() > size_t(kActiveNameMax)) {
            *reason = "a variable name has 1 to 31 characters";
            return false;
        }
        int32_t type = 0;
        if (words[6] == "radio")
            type = kActiveTypeRadioButton;
        else if (!ParseNumber(words[6], 0, 255, &type)) {
            *reason = "an object type is a number from 0 to 255, or radio";
            return false;
        }
        if (!ReadOptions(words, 7, &options, reason))
            return false;
        block.Byte(kActiveName, uint8_t(name.size()));
        std::memcpy(block.b.data() + kActiveName + 1, name.data(), name.size());
        block.Word(kActiveFont, options.font);
        block.Byte(kActiveStyle, options.style);
        block.Word(kActiveFontSize, options.size);
        block.Word(kActiveForeColor, options.fore);
        block.Word(kActiveBackColor, options.back);
        block.Byte(kActiveType, uint8_t(type));
        block.Byte(kActiveEntryByte, options.entry ? 1 : 0);
        block.Byte(kActiveShortcutCharacter, options.shortcut);
        // Only the high byte of the modifiers is stored. Command and shift together are 0x0300 in
        // the options and become 0x03 here.
        block.Byte(kActiveShortcutModifiers, uint8_t(uint16_t(options.shortcutModifiers) >> 8));
        fForm.Byte(uint8_t(FormObjectKind::kActive));
        fForm.Byte(options.rows);
        fForm.Raw(block.b.data(), block.b.size());
        fForm.PString(options.title);
        ExtensionWords(options);
        return true;
    }
    if (kind == "hier-list") {
        // An active object of the hierarchical list's display kind.
        Block block(kActiveBlockSize, fOtherOrder);
        if (!Bounds(words, 1, &block, reason))
            return false;
        if (words.size() < 6) {
            *reason = "expected: hier-list TOP LEFT BOTTOM RIGHT VARIABLE [popup] [OPTIONS]";
            return false;
        }
        // The word popup is recognised only directly after the variable. Anywhere later it is read
        // as an option and refused as unknown.
        const bool popup = words.size() > 6 && words[6] == "popup";
        const std::string& name = words[5];
        if (name.empty() || name.size() > size_t(kActiveNameMax)) {
            *reason = "a variable name has 1 to 31 characters";
            return false;
        }
        if (!ReadOptions(words, popup ? 7 : 6, &options, reason))
            return false;
        // These options share their reader with the active object, so they are parsed without
        // complaint and have to be turned down afterwards.
        if (options.entry || !options.filter.empty() || !options.title.empty()) {
            *reason = "a hierarchical list takes no entry, filter or title";
            return false;
        }
        block.Byte(kActiveName, uint8_t(name.size()));
        std::memcpy(block.b.data() + kActiveName + 1, name.data(), name.size());
        block.Word(kActiveFont, options.font);
        block.Byte(kActiveStyle, options.style);
        block.Word(kActiveFontSize, options.size);
        block.Word(kActiveForeColor, options.fore);
        block.Word(kActiveBackColor, options.back);
        block.Byte(kActiveType, popup ? kActiveTypeHierarchicalPopup : kActiveTypeHierarchicalList);
        fForm.Byte(uint8_t(FormObjectKind::kActive));
        fForm.Byte(options.rows);
        fForm.Raw(block.b.data(), block.b.size());
        // The title is known to be empty here, but its length byte is still written: the record
        // has the layout of an active object, and the optional words are expected after a title.
        fForm.PString(options.title);
        ExtensionWords(options);
        return true;
    }
    if (kind == "picture") {
        Block block(kPictureBlockSize, fOtherOrder);
        if (!Bounds(words, 1, &block, reason))
            return false;
        // The line has either six words or eight with \"rows\" as the seventh. An odd number of
        // digits is refused because the loop below takes them in pairs.
        if ((words.size() != 6 && (words.size() != 8 || words[6] != "rows")) || words[5].size() % 2 != 0) {
            *reason = "expected: picture TOP LEFT BOTTOM RIGHT HEX [rows WHICH] (an even number of digits)";
            return false;
        }
        // ReadRowsClause expects the index of the word \"rows\" and reads the one after it.
        size_t rowsAt = 6;
        if (words.size() == 8 && !ReadRowsClause(words, &rowsAt, &options.rows, reason))
            return false;
        std::vector<uint8_t> data;
        for (size_t i = 0; i < words[5].size(); i += 2) {
            int32_t byte = 0;
            try {
                size_t used = 0;
                byte = std::stoi(words[5].substr(i, 2), &used, 16);
                // stoi stops without an error at the first character that is no digit, so a pair
                // such as \"1g\" would pass as 1. The count catches that, and the throw leads to
                // the same message as stoi's own failures.
                if (used != 2)
                    throw 0;
            } catch (...) {
                *reason = "a picture's bytes are hexadecimal digits";
                return false;
            }
            data.push_back(uint8_t(byte));
        }
        fForm.Byte(uint8_t(FormObjectKind::kPicture));
        fForm.Byte(options.rows);
        fForm.Raw(block.b.data(), block.b.size());
        // The picture's header words (at most five, as far as its bytes
        // hold them) are numbers, kept in the description's order.
        if (fOtherOrder)
            for (size_t i = 0; i + 1 < data.size() && i < 10; i += 2)
                std::swap(data[i], data[i + 1]);
        // The 32-bit length is that of the picture's bytes alone; the pad byte of an odd picture
        // comes after them and is not counted.
        fForm.Long(int32_t(data.size()));
        fForm.Raw(data.data(), data.size());
        fForm.Pad();
        return true;
    }
    if (kind == "subform")
        return Subform(words, reason);
    if (kind == "list-box")
        return ListBox(words, reason);
    if (kind == "matrix") {
        Block block(kMatrixBlockSize, fOtherOrder);
        // The bounds are checked first, so a line that has neither bounds nor options is reported
        // for its bounds.
        if (!Bounds(words, 1, &block, reason) || !ReadOptions(words, 5, &options, reason))
            return false;
        block.Word(kMatrixForeColor, options.fore);
        block.Word(kMatrixBackColor, options.back);
        fForm.Byte(uint8_t(FormObjectKind::kMatrix));
        fForm.Byte(options.rows);
        fForm.Raw(block.b.data(), block.b.size());
        return true;
    }
    if (kind == "object-group") {
        if (words.size() != 1) {
            *reason = "expected: object-group";
            return false;
        }
        // The open blocks include the page, which is always the first, so with 32 groups open the
        // size is 33. Comparing with \"greater than\" therefore admits exactly kMaxFormGroupDepth
        // groups.
        if (fOpen.size() > size_t(kMaxFormGroupDepth)) {
            *reason = "groups nest at most 32 deep";
            return false;
        }
        fForm.Byte(uint8_t(FormObjectKind::kGroup));
        fForm.Byte(0);
        Block block(kGroupBlockSize, fOtherOrder);
        fForm.Raw(block.b.data(), block.b.size());
        // From here on the object lines belong to the group, until its \"end\" writes the closing
        // bytes and removes this entry.
        fOpen.push_back('g');
        return true;
    }
    *reason = "unknown form object \"" + kind + "\"";
    return false;
}

// The single entry for the lines of a layout. What a line may be depends on three states: no
// layout open, a layout open but no page, and inside a page or group. The caller passes at least
// one word, since words[0] is read at once.
bool LayoutParser::Line(const std::vector<std::string>& words, std::string* reason)
{
    const std::string& keyword = words[0];
    if (!fInLayout) {
        // Other keywords outside a layout are accepted and ignored here, because they belong to
        // other parts of the text. A caller that wants nothing else between layouts must check
        // that itself, as ParseDialogFormsText does.
        if (keyword != (fDialogNames != nullptr ? kDialogLayoutKeyword : kLayoutKeyword))
            return true;
        return Begin(words, reason);
    }
    if (keyword == "end") {
        if (words.size() != 1) {
            *reason = "expected: end";
            return false;
        }
        // With no page or group open, this \"end\" is the layout's own.
        if (fOpen.empty())
            return Finish(reason);
        fOpen.pop_back();
        // Two zero bytes stand where the next object would have its kind and its rows byte, and so
        // mark the end of the page or group. Opening a page writes nothing, so an empty page
        // consists of these two bytes alone.
        fForm.Byte(0);
        fForm.Byte(0);
        return true;
    }
    // Between pages only the lines that describe the form as a whole are allowed, and objects are
    // refused. Inside a page it is the other way round.
    if (fOpen.empty()) {
        if (keyword == "page" && words.size() == 1) {
            if (fPages == std::numeric_limits<int16_t>::max()) {
                *reason = "too many pages";
                return false;
            }
            ++fPages;
            fOpen.push_back('p');
            return true;
        }
        if (keyword == "font") {
            int16_t number = 0;
            // The name's length is limited because Finish writes it as a Pascal string.
            if (words.size() != 3 || !Word16(words[1], &number) || words[2].empty() || words[2].size() > 255) {
                *reason = "expected: font NUMBER NAME";
                return false;
            }
            fFonts.emplace_back(number, words[2]);
            return true;
        }
        if (keyword == "form-size")
            return FormSize(words, reason);
        if (keyword == "form-events")
            return FormEvents(words, reason);
        *reason = "expected \"page\", \"font\", \"form-size\", \"form-events\" or \"end\" in a form layout";
        return false;
    }
    return Object(words, reason);
}

// "form-size WIDTH HEIGHT [OPTION...]": how the form's window is sized.
// WIDTH and HEIGHT (-32000 to 32000) are the window's content size when 1
// or more, else a margin round the objects. Options: "object=NAME" (the
// object whose place gives the minimum width, 1 to 31 characters),
// "computed" or "computed=MARGIN" (the minimum width is computed from the
// objects, a negative margin taken off it), "min=W,H" and "max=W,H" (0 to
// 32000), "no-limits=width", "=height" or "=both", and "fixed" (the window
// is not resized). Each is stored at a fixed place in the "FSET" block; a
// value that does not fit its place is refused.
bool LayoutParser::FormSize(const std::vector<std::string>& words, std::string* reason)
{
    constexpr int32_t kLargest = 32000;
    if (!fSizeBlock.empty()) {
        *reason = "the form has a form-size line already";
        return false;
    }
    int32_t width = 0;
    int32_t height = 0;
    if (words.size() < 3 || !ParseNumber(words[1], -kLargest, kLargest, &width)
        || !ParseNumber(words[2], -kLargest, kLargest, &height)) {
        *reason = "expected: form-size WIDTH HEIGHT [OPTION...] (sizes from -32000 to 32000)";
        return false;
    }
    // The places in the block are: width at 0, height at 2, computed at 4, resizable at 5, margin
    // at 6, the two no-limits bytes at 8 and 9, the minimum at 10 and 12, the maximum at 14 and
    // 16, and the object's name from 18.
    Block block(size_t(kFormSizeBlockSize), fOtherOrder);
    block.Word(0, int16_t(width));
    block.Word(2, int16_t(height));
    // The defaults for a line without options: the window can be resized, the minimum is 0 and the
    // maximum is 32000 both ways.
    block.Byte(5, 1);
    block.Word(14, int16_t(kLargest));
    block.Word(16, int16_t(kLargest));
    // Splits \"640,480\" into two numbers from 0 to 32000. A third number makes it fail, because
    // everything after the first comma must be a single number.
    auto pair = [](const std::string& text, int32_t* first, int32_t* second) {
        const size_t comma = text.find(',');
        return comma != std::string::npos && ParseNumber(text.substr(0, comma), 0, kLargest, first)
            && ParseNumber(text.substr(comma + 1), 0, kLargest, second);
    };
    for (size_t i = 3; i < words.size(); ++i) {
        const std::string& option = words[i];
        const size_t equals = option.find('=');
        const std::string key = option.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : option.substr(equals + 1);
        int32_t first = 0;
        int32_t second = 0;
        // The length is part of the condition, so a name too long for its place gets the general
        // message below and is not cut.
        if (key == "object" && !value.empty() && value.size() <= size_t(kFormSizeObjectNameMax)) {
            block.Byte(18, uint8_t(value.size()));
            std::memcpy(block.b.data() + 19, value.data(), value.size());
        } else if (key == "computed" && equals == std::string::npos) {
            block.Byte(4, 1);
        } else if (key == "computed" && ParseNumber(value, -kLargest, kLargest, &first)) {
            block.Byte(4, 1);
            block.Word(6, int16_t(first));
        } else if (key == "min" && pair(value, &first, &second)) {
            block.Word(10, int16_t(first));
            block.Word(12, int16_t(second));
        } else if (key == "max" && pair(value, &first, &second)) {
            block.Word(14, int16_t(first));
            block.Word(16, int16_t(second));
        } else if (key == "no-limits" && (value == "width" || value == "height" || value == "both")) {
            // Byte 8 belongs to the width and byte 9 to the height. The tests are negative so that
            // \"both\" sets the two of them: \"width\" gives 1 and 0, \"height\" 0 and 1, \"both\"
            // 1 and 1.
            block.Byte(8, uint8_t(value != "height"));
            block.Byte(9, uint8_t(value != "width"));
        } else if (option == "fixed") {
            block.Byte(5, 0);
        } else {
            *reason = "form-size: \"" + option
                + "\" is not object=NAME (1 to 31 characters), computed[=MARGIN], min=W,H, max=W,H (0 to 32000),"
                  " no-limits=width|height|both or fixed";
            return false;
        }
    }
    // Kept until Finish, because the block has to follow the pages, which may come after this
    // line. Being no longer empty, it also makes a second form-size line fail.
    fSizeBlock = std::move(block.b);
    return true;
}

// "form-events A,B,...": the events the form method takes (codes 0 to 63),
// in place of the initial set; stored as the "FEVT" block.
bool LayoutParser::FormEvents(const std::vector<std::string>& words, std::string* reason)
{
    if (!fEventsBlock.empty()) {
        *reason = "the form has a form-events line already";
        return false;
    }
    if (words.size() != 2) {
        *reason = "expected: form-events A,B,... (event codes from 0 to 63)";
        return false;
    }
    uint64_t events = 0;
    // An empty list is refused, as its one empty part is no number, so at least one event has to
    // be named.
    const std::string& list = words[1];
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(',', start), list.size());
        int32_t code = 0;
        if (!ParseNumber(list.substr(start, end - start), 0, 63, &code)) {
            *reason = "\"form-events\" needs event codes from 0 to 63, separated by commas";
            return false;
        }
        events |= uint64_t(1) << code;
        start = end + 1;
    }
    Block block(size_t(kFormEventsBlockSize), fOtherOrder);
    // The lowest 16 events go into the first word and the highest into the last. Event 16 alone
    // sets the second word, at offset 2, to 1. This is the reverse of the word order that
    // ExtensionWords uses for an object's events.
    for (int32_t word = 0; word < 4; ++word)
        block.Word(2 * word, int16_t(uint16_t(events >> (16 * word))));
    fEventsBlock = std::move(block.b);
    return true;
}

// "picture-resource ID HEX": the picture's bytes, its header words turned
// from big-endian into the structure's order. False with the reason.
// form-chunks TABLE FORM HEX: the form's description as the form editor
// stores it, its bytes as they stand.
bool ParseFormChunks(const std::vector<std::string>& words, const StructureDescription& structure,
    StructureResource* resource, std::string* reason)
{
    // Eight digits are the four bytes that a description must have at least. This check and the
    // digits below are all that is examined; the contents are taken over without being read.
    if (words.size() != 4 || words[3].size() % 2 != 0 || words[3].size() < 8) {
        *reason = "expected: form-chunks TABLE FORM HEX (an even number of digits, at least 4 bytes)";
        return false;
    }
    int16_t id = 0;
    // Both loops stop as soon as an id is found. An id is at least 101, so 0 can serve as the mark
    // for not found yet.
    for (size_t t = 0; t < structure.tables.size() && id == 0; ++t)
        for (size_t f = 0; f < structure.tables[t].forms.size() && id == 0; ++f)
            if (structure.tables[t].name == words[1] && structure.tables[t].forms[f] == words[2])
                id = int16_t(int32_t(t + 1) * 100 + int32_t(f) + 1);   // as the structure writer numbers them
    if (id == 0) {
        *reason = "no form \"" + words[2] + "\" in a table \"" + words[1] + "\"";
        return false;
    }
    std::vector<uint8_t> data;
    for (size_t i = 0; i < words[3].size(); i += 2) {
        // Both digits are checked before the conversion, since stoi would throw on a pair that
        // does not begin with a number and would accept a sign or a space.
        if (std::isxdigit(static_cast<unsigned char>(words[3][i])) == 0
            || std::isxdigit(static_cast<unsigned char>(words[3][i + 1])) == 0) {
            *reason = "a description's bytes are hexadecimal digits";
            return false;
        }
        data.push_back(uint8_t(std::stoi(words[3].substr(i, 2), nullptr, 16)));
    }
    // The resource has the same type and numbering as one made from a form-layout, so a form can
    // have one or the other but not both; the caller checks this. No byte order is applied, and
    // the bytes must already be as they are to be stored.
    resource->type = kFormDescriptionType;
    resource->id = id;
    resource->data = std::move(data);
    return true;
}

// Makes a picture resource from its hexadecimal digits. The first ten bytes are read as five
// big-endian numbers and stored in the order wanted, while all later bytes stay as given.
// *resource is set only on success; whether the id is already taken is left to the caller.
bool ParsePictureResource(const std::vector<std::string>& words, bool otherOrder, StructureResource* resource,
    std::string* reason)
{
    constexpr const char* kExpected = "expected: picture-resource ID HEX (an even number of digits)";
    if (words.size() != 3 || words[2].size() % 2 != 0) {
        *reason = kExpected;
        return false;
    }
    int32_t id = 0;
    // A word that is no number, or one with something after it, sets the id to 0, so the range
    // test below reports every kind of bad id with one message.
    try {
        size_t used = 0;
        id = std::stoi(words[1], &used, 10);
        if (used != words[1].size())
            throw 0;
    } catch (...) {
        id = 0;
    }
    if (id < 1 || id > std::numeric_limits<int16_t>::max()) {
        *reason = "a picture resource's id is from 1 to 32767";
        return false;
    }
    std::vector<uint8_t> data;
    for (size_t i = 0; i < words[2].size(); i += 2) {
        const std::string digits = words[2].substr(i, 2);
        if (std::isxdigit(static_cast<unsigned char>(digits[0])) == 0
            || std::isxdigit(static_cast<unsigned char>(digits[1])) == 0) {
            *reason = "a picture's bytes are hexadecimal digits";
            return false;
        }
        data.push_back(uint8_t(std::stoi(digits, nullptr, 16)));
    }
    // The loop after this touches ten bytes without looking at the size, so a shorter picture has
    // to be refused first.
    if (data.size() < kPictureHeaderSize) {
        *reason = "a picture has at least its 10 header bytes";
        return false;
    }
    for (size_t i = 0; i < kPictureHeaderSize; i += 2) {
        // The number is put together from its big-endian bytes, which is independent of the
        // machine, and then ordered and copied back. The bytes 01 2C are 300 and become 2C 01 on a
        // little-endian machine, or remain 01 2C there with otherOrder set.
        const auto word = Ordered16(int16_t(uint16_t(data[i] << 8 | data[i + 1])), otherOrder);
        std::memcpy(data.data() + i, &word, 2);
    }
    resource->type = kPictureResourceType;
    resource->id = int16_t(id);
    resource->data = std::move(data);
    return true;
}

} // namespace

// Tells whether a line belongs to the form part of the text, and follows the nesting without
// interpreting anything else. *depth must start at 0 and be kept by the caller from line to line.
// It goes to 1 at form-layout, to 2 in a page, to 3 in a group and back by one at each \"end\".
bool SkipFormLayoutLine(const std::vector<std::string>& words, int* depth)
{
    // A blank line inside a layout counts as part of it, one outside does not.
    if (words.empty())
        return *depth > 0;
    if (*depth == 0) {
        // These statements are complete in one line, so the depth stays 0.
        if (words[0] == kPictureResourceKeyword || words[0] == kChoiceListKeyword || words[0] == kHelpTipKeyword
            || words[0] == kFieldHelpKeyword || words[0] == kFormChunksKeyword)
            return true;
        if (words[0] != kLayoutKeyword)
            return false;
        *depth = 1;
        return true;
    }
    // All lines inside a layout are claimed, even ones that mean nothing. Judging them is left to
    // LayoutParser::Line, which reports the mistake with its reason.
    if (words[0] == "end")
        --*depth;
    else if (words[0] == "page" || words[0] == "object-group")
        ++*depth;
    return true;
}

int16_t ParseFormsText(const std::string& text, const StructureDescription& structure,
    std::vector<StructureResource>* resources, std::string* error, bool otherOrder)
{
    // Everything is collected here and handed over at the very end, so after an error *resources
    // still has what it had before the call. The parser keeps a pointer to this vector and reads
    // it to find duplicates.
    std::vector<StructureResource> built;
    LayoutParser parser(structure, &built, otherOrder);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    int depth = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::vector<std::string> words;
        if (!SplitDescriptionWords(line, &words)) {
            *error = "line " + std::to_string(number) + ": a quote is not closed";
            return -1;
        }
        // A method's lines are method text, never form layouts.
        if (!words.empty() && words[0] == "method") {
            // The statement's remaining lines are taken from the same stream, and the line number
            // is passed along so that later messages still count correctly.
            if (!SkipMethodsStatement(words, lines, &number)) {
                *error = "line " + std::to_string(number) + ": the method has no \"end method\"";
                return -1;
            }
            continue;
        }
        // Lines of the table part are passed over without a message. The depth is already updated
        // for the present line when the tests below look at it.
        if (words.empty() || !SkipFormLayoutLine(words, &depth))
            continue;
        std::string reason;
        // The test of the depth confines these statements to the space between layouts. Inside a
        // layout the same word goes on to the parser, which refuses it as an unknown object.
        if (depth == 0 && words[0] == kPictureResourceKeyword) {
            StructureResource picture;
            if (!ParsePictureResource(words, otherOrder, &picture, &reason)) {
                *error = "line " + std::to_string(number) + ": " + reason;
                return -1;
            }
            // The parser does not see picture resources, so the search for a second one with the
            // same id is made here.
            for (const StructureResource& r : built) {
                if (r.type == kPictureResourceType && r.id == picture.id) {
                    *error = "line " + std::to_string(number) + ": picture resource " + words[1] + " is given twice";
                    return -1;
                }
            }
            built.push_back(std::move(picture));
            continue;
        }
        if (depth == 0 && words[0] == kFormChunksKeyword) {
            StructureResource form;
            if (!ParseFormChunks(words, structure, &form, &reason)) {
                *error = "line " + std::to_string(number) + ": " + reason;
                return -1;
            }
            // This finds an earlier form-chunks line as well as an earlier form-layout of the
            // form. The opposite order, chunks first and layout later, is caught in
            // LayoutParser::Begin.
            for (const StructureResource& r : built)
                if (r.type == kFormDescriptionType && r.id == form.id) {
                    *error = "line " + std::to_string(number) + ": the form has a layout already";
                    return -1;
                }
            built.push_back(std::move(form));
            continue;
        }
        if (depth == 0 && words[0] == kHelpTipKeyword) {
            if (!parser.HelpTip(words, &reason)) {
                *error = "line " + std::to_string(number) + ": " + reason;
                return -1;
            }
            continue;
        }
        if (depth == 0 && words[0] == kFieldHelpKeyword) {
            if (!parser.FieldHelp(words, &reason)) {
                *error = "line " + std::to_string(number) + ": " + reason;
                return -1;
            }
            continue;
        }
        if (depth == 0 && words[0] == kChoiceListKeyword) {
            if (!parser.ChoiceList(words, &reason)) {
                *error = "line " + std::to_string(number) + ": " + reason;
                return -1;
            }
            continue;
        }
        // What is left are the lines of the layouts themselves, from form-layout to the last
        // \"end\". That last one arrives with a depth of 0 but is none of the words tested above.
        if (!parser.Line(words, &reason)) {
            *error = "line " + std::to_string(number) + ": " + reason;
            return -1;
        }
    }
    // Without this test a layout that was never closed would be lost silently, as its resource is
    // made only by Finish.
    if (parser.Open()) {
        *error = "line " + std::to_string(number) + ": the last form layout has no \"end\"";
        return -1;
    }
    std::string reason;
    // The directory and the index come last because they need the complete lists. Their errors
    // concern no single line, so the message has no line number.
    if (!parser.FinishChoiceLists(&reason) || !parser.FinishHelpTips(&reason)) {
        *error = reason;
        return -1;
    }
    *resources = std::move(built);
    return 0;
}

// Replaces the form resources in the structure file: the old ones of the types handled here are
// removed, the new ones are put in and the file is written once. After the first error the
// remaining steps are skipped, including the Flush, and that error is returned.
int16_t WriteFormResources(const char* path, const std::vector<StructureResource>& resources, std::string* error)
{
    ServerResourceStore store;
    int32_t ref = 0;
    int16_t err = store.AddFile(path, FourCC("BAS5"), &ref);
    store.DeferWrites();   // one write of the whole file at Flush
    if (err != 0) {
        *error = "cannot open the structure file";
        return err;
    }
    constexpr uint32_t kStamp = 1;
    // The map is a copy of the file's list of types and ids, so the loop can remove resources
    // without disturbing what it is walking through.
    std::vector<ServerTypeMap> map;
    err = store.Map(ref, &map);
    for (const ServerTypeMap& type : map) {
        if (err != 0)
            break;
        // Only these types are cleared before writing. A layout or list that has gone from the
        // text thereby goes from the file too, while resources of other types, such as those of
        // the tables, stay as they are.
        if (type.type != kFormDescriptionType && type.type != kFormFontListType && type.type != kPictureResourceType
            && type.type != kChoiceListType && type.type != kChoiceDirectoryType && type.type != kTipIndexType
            && type.type != kTipTextType)
            continue;
        for (int16_t id : type.ids)
            if (err == 0)
                err = store.Remove(ref, type.type, id, kStamp);
    }
    // The new resources go in after the removal; in the opposite order the removal would delete
    // them again wherever an id was used before.
    for (const StructureResource& r : resources)
        if (err == 0)
            err = store.Put(ref, r.type, r.id, r.data.data(), int32_t(r.data.size()), kStamp);
    if (err == 0)
        err = store.Flush();
    if (err != 0)
        *error = "cannot write the form descriptions";
    return err;
}

// Adds two preferences to the structure file if it lacks them. A preference that is already there
// is not touched, so calling this again changes nothing about it.
int16_t WriteStructureDefaults(const char* path, std::string* error)
{
    ServerResourceStore store;
    int32_t ref = 0;
    int16_t err = store.AddFile(path, FourCC("BAS5"), &ref);
    store.DeferWrites();   // one write of the whole file at Flush
    if (err != 0) {
        *error = "cannot open the structure file";
        return err;
    }
    constexpr uint32_t kStamp = 1;
    // What the first opening of the database would make: the look
    // preference ('Look' 128) as the format check makes it, one byte 3;
    // the database preferences ('DBPR' 0), ten words of -1.
    const std::vector<uint8_t> look(1, 3);
    // Twenty bytes of 0xFF are the ten words of -1 in either byte order, and the look is a single
    // byte. That is why this function needs no otherOrder argument.
    const std::vector<uint8_t> preferences(20, 0xFF);
    if (!store.Exists(ref, FourCC("Look"), 128))
        err = store.Put(ref, FourCC("Look"), 128, look.data(), int32_t(look.size()), kStamp);
    // The error of the first Put is tested before the second preference is looked at, so that it
    // is not overwritten by a later success.
    if (err == 0 && !store.Exists(ref, FourCC("DBPR"), 0))
        err = store.Put(ref, FourCC("DBPR"), 0, preferences.data(), int32_t(preferences.size()), kStamp);
    if (err == 0)
        err = store.Flush();
    if (err != 0)
        *error = "cannot write the structure's preferences";
    return err;
}

// Reads a text that holds nothing but dialog layouts and returns for each its id, its name, its
// description and its fonts, in the order of the text. Numbers are in this machine's order. *forms
// is changed only when the whole text was accepted.
int16_t ParseDialogFormsText(const std::string& text, std::vector<DialogFormResource>* forms, std::string* error)
{
    // With no tables, the parser finds no table or subtable to name. No choice-list or help-tip
    // line is accepted in this text either, so the options that refer to one always fail.
    const StructureDescription noTables;
    std::vector<StructureResource> built;
    std::vector<std::pair<int16_t, std::string>> names;
    LayoutParser parser(noTables, &built, /*otherOrder=*/false);
    // Switches the parser to dialog layouts and has to come before the first line. The names are
    // collected here together with the ids that the parser assigns.
    parser.ReadDialogLayouts(&names);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::vector<std::string> words;
        if (!SplitDescriptionWords(line, &words)) {
            *error = "line " + std::to_string(number) + ": a quote is not closed";
            return -1;
        }
        if (words.empty())
            continue;
        std::string reason;
        // The parser would silently ignore any other word outside a layout, so it is refused here.
        // The three cases all end in the same variable, and a text in it means that the line
        // failed.
        if (!parser.Open() && words[0] != kDialogLayoutKeyword)
            reason = "expected \"dialog-layout NAME\"";
        else if (!parser.Line(words, &reason) && reason.empty())
            reason = "not understood";
        if (!reason.empty()) {
            *error = "line " + std::to_string(number) + ": " + reason;
            return -1;
        }
    }
    if (parser.Open()) {
        *error = "line " + std::to_string(number) + ": the last dialog layout has no \"end\"";
        return -1;
    }
    std::vector<DialogFormResource> out;
    for (const auto& [id, name] : names) {
        DialogFormResource form;
        form.id = id;
        form.name = name;
        // The parser delivers descriptions and font lists as separate resources that share the
        // form's id; here they are brought together again under the dialog's name.
        for (StructureResource& r : built) {
            if (r.id != id)
                continue;
            // The bytes can be moved out because each belongs to one dialog: the ids are all
            // different, and a form adds at most one resource of each type. A dialog without font
            // lines keeps an empty font list.
            if (r.type == kFormDescriptionType)
                form.description = std::move(r.data);
            else if (r.type == kFormFontListType)
                form.fonts = std::move(r.data);
        }
        out.push_back(std::move(form));
    }
    *forms = std::move(out);
    return 0;
}
