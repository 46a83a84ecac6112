/*
 * Turns the objects of a form into a page of HTML, or into a fragment without head and body.
 * WebFormObjectsPage keeps the objects that show, writes the head, the scripts and the form
 * element, and hands the objects to one of two layouts: blocks placed by a style sheet, or a table
 * of 5-pixel cells. Both layouts reach WriteFormObjectElement, which picks a writer by the
 * object's kind; values, labels and picture numbers come from the callbacks of the input. Pictures
 * are named by their place in the form's chain, and the functions that later answer a picture or a
 * click load the form again and count the same way, so both sides must count alike. WebLoadedForm
 * owns the loaded chain; the layouts only point into it.
 */
#include "web/WebFormPages.h"

#include "web/WebHelpers.h"
#include "web/WebLanguage.h"
#include "web/WebPictures.h"

#include "db/TableState.h"
#include "language/runtime/HelpTips.h"
#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"
#include "structure/FormChunkPictures.h"
#include "structure/FormLoader.h"
#include "structure/FormObjects.h"
#include "structure/WebPictureNumbers.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char Q = '"';
constexpr const char* kLineEnd = "\r\n";
// The cells of the table layout are squares of this many pixels.
constexpr int32_t kCell = 5;
// The mean width of a character of the page font when it cannot be measured.
constexpr int32_t kMeanCharWidth = 7;

// Display kinds of the objects bound to variables.
constexpr uint8_t kShowEnterable = 0;
constexpr uint8_t kShowDisplayOnly = 1;
constexpr uint8_t kShowButton = 2;
constexpr uint8_t kShowRadio = 3;
constexpr uint8_t kShowCheckBox = 4;
constexpr uint8_t kShowChart = 10;
constexpr uint8_t kShowPlugInArea = 11;
constexpr uint8_t kShowTabs = 16;
constexpr uint8_t kShowDefaultButton = 28;

// Style bits.
constexpr uint8_t kStyleBold = 1;
constexpr uint8_t kStyleItalic = 2;
constexpr uint8_t kStyleUnderline = 4;

// The object is not shown (its flags' bit of value 2).
constexpr uint8_t kFlagHidden = 0x02;

void Line(std::string* buffer, const std::string& text)
{
    *buffer += text;
    *buffer += kLineEnd;
}

// The encoding flags for page text are chosen here once, so that names, labels and values are all
// encoded alike.
std::string Escaped(const std::string& text)
{
    return WebEncodeText(text, kEncodeHtml, false, true);
}

// Appends the text's lines escaped, joined by "<BR>" (breaks) or by line
// ends.
void WebAppendText(std::string* out, const std::string& text, bool breaks)
{
    // The loop also runs with start equal to the size, so a line end at the very end still counts:
    // "a" and a line end give "a", a break and an empty last line. An empty text gives nothing.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        // After a line end start is at least 1, so this puts a break before each line but the
        // first.
        if (start > 0)
            *out += breaks ? "<BR>" : kLineEnd;
        *out += Escaped(text.substr(start, end - start));
        if (end == text.size())
            break;
        // A carriage return with its line feed is stepped over as one line end; either of them
        // alone counts as one too.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

// Reads a 16-bit number from the object's raw block in the machine's byte order. An offset that
// does not fit with both its bytes gives 0, so a short block reads as if the number were not set.
int16_t Block16(const FormObject& o, int32_t offset)
{
    if (offset < 0 || size_t(offset) + 2 > o.block.size())
        return 0;
    int16_t v = 0;
    // Copied byte by byte because the offset need not be aligned for a 16-bit read.
    std::memcpy(&v, o.block.data() + offset, 2);
    return v;
}

// Gives 0 outside the block, and what that 0 means depends on the caller: no table of its own, an
// empty name, a field that takes keystrokes, but a variable that is only displayed.
uint8_t Block8(const FormObject& o, int32_t offset)
{
    return offset >= 0 && size_t(offset) < o.block.size() ? o.block[size_t(offset)] : uint8_t(0);
}

// The name is stored as a length byte and its characters. A length above kActiveNameMax is cut to
// it, and an empty result makes WriteActiveObject leave the object out.
std::string ActiveName(const FormObject& o)
{
    const uint8_t length = std::min<uint8_t>(Block8(o, kActiveName), uint8_t(kActiveNameMax));
    std::string name;
    for (uint8_t i = 0; i < length; ++i)
        name += char(Block8(o, kActiveName + 1 + i));
    return name;
}

// Only the low 24 bits count, so the text has exactly six digits and fits the buffer with its
// ending zero: 255 gives "0000FF".
std::string Hex6(int32_t colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", unsigned(colour) & 0xFFFFFFu);
    return text;
}

// The sides are 16-bit numbers whose difference may need more than 16 bits, hence the wider
// result. It is negative when the bottom lies above the top.
int32_t Height(const Rect& r)
{
    return int32_t(r.bottom) - r.top;
}

int32_t Width(const Rect& r)
{
    return int32_t(r.right) - r.left;
}

// Asks the form loader's delegate first and falls back to an estimate when it gives nothing above
// 0: size 12 gives (60 + 3) / 4 = 15 pixels, and an object without a size counts as 12. The result
// is at least 1, as the callers divide by it.
int32_t LineHeight(const FormObject& o)
{
    if (const int16_t height = CurrentFormLoaderDelegate().LineHeight(o.font, o.fontSize, o.style); height > 0)
        return height;
    // Ascent, descent and leading of a common face: a quarter over its size.
    return std::max<int32_t>(1, (int32_t(o.fontSize > 0 ? o.fontSize : 12) * 5 + 3) / 4);
}

// A width of 150 pixels gives 150 / 7 = 21 characters. A width below 7, or a negative one, gives
// 1, so that an input keeps a usable size.
int32_t CharsForWidth(int32_t pixels)
{
    return std::max<int32_t>(1, pixels / kMeanCharWidth);
}

// The maximum input length of a field's or a value's type (0: none).
int32_t DefaultInputSize(uint8_t type, int32_t alphaLength)
{
    switch (type) {
    case kFieldAlpha:
        return alphaLength;
    case kFieldReal:
    case kFieldInteger:
    case kFieldLongInteger:
    case kFieldDate:
    case kFieldTime:
        return 80;
    // Met only for a text field less than two lines high; a higher one becomes a text area, which
    // gets no length limit.
    case kFieldText:
        return 32700;
    // For 0 the caller writes no Maxlength attribute at all.
    default:
        return 0;
    }
}

void OpenStyles(std::string* b, uint8_t style)
{
    if (style & kStyleBold)
        *b += "<B>";
    if (style & kStyleItalic)
        *b += "<I>";
    if (style & kStyleUnderline)
        *b += "<U>";
}

// Closes in the reverse order of OpenStyles so that the elements nest. Both must be given the same
// style byte.
void CloseStyles(std::string* b, uint8_t style)
{
    if (style & kStyleUnderline)
        *b += "</U>";
    if (style & kStyleItalic)
        *b += "</I>";
    if (style & kStyleBold)
        *b += "</B>";
}

// Null when no structure is open or it has no such table. Callers take null as nothing to show,
// and the definition stays the structure's.
const VTableDef* TableDefinition(int16_t table)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return nullptr;
    return structure->TableDef(table);
}

bool WriteStaticTextObject(const WebFormPageInput& input, const FormObject& o, std::string* b)
{
    // "{name}" stands for a page of the web folder, written in its place.
    if (!o.title.empty() && o.title[0] == '{') {
        // For "{menu.htm}" the brace is found at 9 and the 8 characters from 1 on are the name.
        // Without a closing brace the whole rest is the name; text after the brace is dropped.
        const size_t close = o.title.find('}');
        const std::string name = o.title.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        // The page's text goes in as it is, not escaped, since it is HTML itself. When the
        // callback is not set or does not find the page, a row of dashes marks the place.
        std::string text;
        if (input.includedPage && input.includedPage(name, &text))
            *b += text;
        else
            *b += std::string(24, '-');
        return true;
    }
    // Underline, bold, italic, then the colour inside them.
    if (o.style & kStyleUnderline)
        *b += "<U>";
    if (o.style & kStyleBold)
        *b += "<B>";
    if (o.style & kStyleItalic)
        *b += "<I>";
    OpenFontColorTag(b, o.foreColor);
    WebAppendText(b, o.title, true);
    if (o.style & kStyleItalic)
        *b += "</I>";
    if (o.style & kStyleBold)
        *b += "</B>";
    if (o.style & kStyleUnderline)
        *b += "</U>";
    CloseFontTag(b, o.foreColor);
    return true;
}

// A value that cannot be entered: its text in the object's colour and style.
bool WriteDisplayOnly(const FormObject& o, const std::string& value, std::string* b)
{
    OpenFontColorTag(b, o.foreColor);
    OpenStyles(b, o.style);
    WebAppendText(b, value, true);
    CloseStyles(b, o.style);
    CloseFontTag(b, o.foreColor);
    return true;
}

// A text inside a double-quoted script string: quotes, backslashes and
// line ends escaped, "<" written so that no tag can end the script.
std::string ScriptString(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '<': out += "\\x3C"; break;
        default: out += c; break;
        }
    }
    return out;
}

// A limit as the script's number.
std::string ScriptNumber(double value)
{
    // Fifteen digits are what a double keeps for certain, so 0.1 is written as 0.1 and not with
    // its binary rest. Large values come out as 1e+20, which the script reads as well.
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// The onBlur attribute of an input: the number checks of a numeric entry
// and the check of a mandatory one; nothing without either.
std::string CheckHandler(const FormObject& o, bool numeric, bool mandatory)
{
    // The limits 1 and 10 on a mandatory entry give the calls check_min_num(this,1);
    // check_max_num(this,10); check_null(this); in one attribute. These names must match the
    // functions AppendFieldCheckScript writes. The result starts with a space so that it can
    // follow any other attribute.
    std::string calls;
    if (numeric && o.minimum.kind == kEntryLimitNumber)
        calls += "check_min_num(this," + ScriptNumber(o.minimum.number) + ");";
    if (numeric && o.maximum.kind == kEntryLimitNumber)
        calls += " check_max_num(this," + ScriptNumber(o.maximum.number) + ");";
    if (mandatory)
        calls += " check_null(this);";
    if (calls.empty())
        return std::string();
    return std::string(" onBlur=") + Q + calls + Q;
}

// Dates and times are left out on purpose of the checks: the script compares with parseFloat,
// which would read only the first number of such a text.
bool IsNumericFieldType(uint8_t type)
{
    return type == kFieldReal || type == kFieldInteger || type == kFieldLongInteger;
}

// The check of a field's input: numbers by the object's limits, alpha and
// numbers mandatory by the field's definition.
std::string AppendFieldCheckHandler(const WebFormPageInput& input, const FormObject& o, const VTableDef& definition,
    int16_t field)
{
    // The page carries the check functions only when entryChecks is set, so without it a handler
    // would call functions that do not exist.
    if (!input.entryChecks)
        return std::string();
    const uint8_t type = definition.FieldType(field);
    // Text, date and time fields get no mandatory check here, even when the definition marks them
    // mandatory.
    const bool mandatory = (type == kFieldAlpha || IsNumericFieldType(type))
        && (definition.FieldFlags(field) & kFieldMandatory) != 0;
    return CheckHandler(o, IsNumericFieldType(type), mandatory);
}

// The check of a variable's input: its limits when its value is a number;
// nothing for a variable without a value.
std::string VariableCheckHandler(const WebFormPageInput& input, const FormObject& o, bool defined,
    const std::string& value)
{
    // A variable without a value has no type to judge by, so it gets no limits.
    if (!input.entryChecks || !defined)
        return std::string();
    char* end = nullptr;
    (void)std::strtod(value.c_str(), &end);   // only where the number ends is wanted
    // The whole text must read as a number: "12" does, "12 kg" stops at the space and does not,
    // and an empty value does not either. The decision is taken from the value at the time the
    // page is written, not from what the user types later.
    const bool numeric = !value.empty() && end != nullptr && *end == '\0';
    return CheckHandler(o, numeric, false);
}

// Declared ahead of its definition because the field and variable writers below need it. The
// default arguments can stand in only one place, which is here.
std::string PictureLink(const WebFormPageInput& input, const std::string& path, bool field = false,
    int32_t pictureNumber = -1);

bool WriteFieldObject(const WebFormPageInput& input, const FormObject& o, std::string* b, const Rect& row)
{
    // The object may name a table of its own; 0 stands for the table of the page.
    const uint8_t tableNumber = Block8(o, kFieldObjectTable);
    const int16_t table = tableNumber == 0 ? input.table : int16_t(tableNumber);
    const int16_t field = Block16(o, kFieldObjectNumber);
    const VTableDef* definition = TableDefinition(table);
    // True with nothing written. The positioned layout therefore looks at the text it got, not at
    // the result, to see whether there is a block to write.
    if (definition == nullptr || !definition->IsValidField(field))
        return true;
    const uint8_t type = definition->FieldType(field);
    const std::string name = MakeFieldInputName(table, field);
    const std::string value = input.fieldText ? input.fieldText(table, field) : std::string();
    // The callback gives a boolean as text, and only the exact word "true" checks the box. The
    // object's title is the label, and a semicolon in it turns the box into two radio buttons.
    if (type == kFieldBoolean) {
        WriteBooleanFieldInput(b, name, o.title.empty() ? std::string() : o.title, value == "true");
        return true;
    }
    // A picture through the session's picture link of the field; an empty
    // one writes nothing. Subtables are not shown.
    if (type == kFieldPicture) {
        if (input.fieldHasPicture && input.fieldHasPicture(table, field)) {
            // In a list each row needs the picture of its own record, not of the current one, so
            // the record number follows the field's name: before encoding, KQField-2-5*17 is field
            // 5 of table 2 in record 17.
            std::string link = "KQimg/" + Escaped(name);
            if (input.listRecordNumber)
                link += Escaped("*" + std::to_string(input.listRecordNumber(table)));
            *b += "<IMG Src=\"" + PictureLink(input, link, /*field=*/true) + "\"";
            AppendAlignAttribute(b, row, o, input.positioned);
            Line(b, " alt=\"Image Field\">");
        }
        return true;
    }
    if (type == kFieldSubtable)
        return true;
    // A field that does not take keystrokes is shown as text.
    if (Block8(o, kFieldObjectEntryByte) != 0)
        return WriteDisplayOnly(o, value, b);
    // The lines that fit wholly into the object: 40 pixels at 15 a line give 2, 29 pixels give 1.
    const int32_t rows = Height(o.bounds) / LineHeight(o);
    const int32_t columns = CharsForWidth(Width(o.bounds));
    OpenFontColorTag(b, o.foreColor);
    // Only a text field becomes a text area; a field of any other type stays a one-line input
    // however high its object is.
    if (type == kFieldText && rows >= 2) {
        Line(b, "<TEXTAREA Name=" + std::string(1, Q) + Escaped(name) + Q + " rows=" + std::to_string(rows)
                + " cols=" + std::to_string(columns) + AppendFieldCheckHandler(input, o, *definition, field) + ">");
        // Real line ends and not breaks, because a text area would show a break element as plain
        // characters.
        WebAppendText(b, value, false);
        Line(b, "</TEXTAREA>");
    } else {
        std::string element = "<INPUT Type=\"text\" Name=\"" + Escaped(name) + "\" Value=\"";
        WebAppendText(&element, value, false);
        element += "\" Size=\"" + std::to_string(columns) + "\"";
        const int32_t maximum = DefaultInputSize(type, definition->AlphaLength(field));
        if (maximum > 0)
            element += " Maxlength=\"" + std::to_string(maximum) + "\"";
        Line(b, element + AppendFieldCheckHandler(input, o, *definition, field) + ">");
    }
    CloseFontTag(b, o.foreColor);
    return true;
}

bool WriteActiveObject(const WebFormPageInput& input, const FormObject& o, std::string* b, const Rect& row)
{
    // An object without a name has no variable to show or to post into, so it gets no element.
    const std::string variable = ActiveName(o);
    if (variable.empty())
        return false;
    // Objects of the form bind process variables: "KQVar." names them.
    const std::string webName = Escaped("KQVar." + variable);
    std::string value;
    // A missing callback counts as a variable without a value. The value then stays empty, which
    // the buttons below read as 0, that is not checked.
    const bool defined = input.variableText ? input.variableText(variable, &value) : false;
    switch (o.objectType) {
    case kShowEnterable:
    case kShowDisplayOnly: {
        // A picture: the session's picture link of the variable.
        if (input.variableIsPicture && input.variableIsPicture(variable)) {
            *b += "<IMG Src=\"" + PictureLink(input, "KQimg/" + webName) + "\"";
            AppendAlignAttribute(b, row, o, input.positioned);
            Line(b, " alt=\"Image Field\">");
            return true;
        }
        if (o.objectType == kShowDisplayOnly || Block8(o, kActiveEntryByte) == 0)
            return WriteDisplayOnly(o, value, b);
        // Unlike a field, a variable of any type becomes a text area once its object is two lines
        // high.
        const int32_t rows = Height(o.bounds) / LineHeight(o);
        const int32_t columns = CharsForWidth(Width(o.bounds));
        OpenFontColorTag(b, o.foreColor);
        if (rows >= 2) {
            Line(b, "<TEXTAREA Name=\"" + webName + "\" rows=" + std::to_string(rows) + " cols="
                    + std::to_string(columns) + VariableCheckHandler(input, o, defined, value) + ">");
            if (defined)
                WebAppendText(b, value, false);
            Line(b, "</TEXTAREA>");
        } else {
            std::string element = "<INPUT Type=\"text\" Name=\"" + webName + "\"";
            // An undefined variable gets an input without a Value attribute rather than an empty
            // one.
            if (defined) {
                element += " Value=\"";
                WebAppendText(&element, value, false);
                element += "\"";
            }
            Line(b, element + " Size=\"" + std::to_string(columns) + "\" Maxlength=\"80\""
                    + VariableCheckHandler(input, o, defined, value) + ">");
        }
        CloseFontTag(b, o.foreColor);
        return true;
    }
    case kShowButton:
    // The browser posts the name of the submit button that was pressed and of no other, so the
    // name tells which variable's button it was. The default button is written like any other.
    case kShowDefaultButton:
        OpenFontColorTag(b, o.foreColor);
        Line(b, "<INPUT Type=\"submit\" Name=\"" + webName + "\" Value=\"" + Escaped(o.title) + "\">");
        CloseFontTag(b, o.foreColor);
        return true;
    // The first letter of the variable's name makes the group: bRed and bBlue both get the name
    // "kqradio.b", so the browser lets only one of them be chosen. The posted value is the name of
    // the chosen variable, so renaming a variable can move its button to another group.
    case kShowRadio:
        OpenFontColorTag(b, o.foreColor);
        *b += "<INPUT Type=\"radio\" Name=\"kqradio." + Escaped(variable.substr(0, 1)) + "\" Value=\""
            + Escaped(variable) + "\"" + (std::atof(value.c_str()) != 0 ? " checked" : "") + ">" + Escaped(o.title);
        CloseFontTag(b, o.foreColor);
        *b += kLineEnd;
        return true;
    // A browser posts the pair only when the box is ticked; a box that was cleared does not appear
    // in the post at all.
    case kShowCheckBox:
        OpenFontColorTag(b, o.foreColor);
        *b += "<INPUT Type=\"checkbox\" Name=\"" + webName + "\" Value=\"on\""
            + (std::atof(value.c_str()) != 0 ? " checked" : "") + ">" + Escaped(o.title);
        CloseFontTag(b, o.foreColor);
        *b += kLineEnd;
        return true;
    case kShowTabs: {
        // A link per page of the form, labelled by the array's elements;
        // the page shown is plain text.
        std::vector<std::string> labels;
        // The labels are the array's elements, so without them there are no tabs to draw.
        if (!input.arrayTexts || !input.arrayTexts(variable, &labels) || labels.empty())
            return false;
        for (size_t i = 1; i <= labels.size(); ++i) {
            // An empty label would leave a link with nothing to click on, so the page's number
            // stands in for it.
            const std::string label = labels[i - 1].empty() ? std::to_string(i) : Escaped(labels[i - 1]);
            if (int32_t(i) == input.page)
                *b += label + "  ";
            else
                *b += "<A HREF=\""
                    + WebSessionLink(input.links, "KQTAB/" + webName + "=" + std::to_string(i), input.reference)
                    + "\">" + label + "</A>  ";
        }
        Line(b, "<BR><HR><BR>");
        return true;
    }
    // Without a callback the -1 makes PictureLink draw a new number. A number from 0 up is used as
    // given, so the 0 of an area without a chart reaches the link.
    case kShowChart:
        // A chart area: the session's picture link of its variable, which
        // the chart module answers with the area's chart; an area without
        // a chart has the picture number 0.
        *b += "<IMG Src=\""
            + PictureLink(input, "KQimg/" + webName, false,
                input.chartPictureNumber ? input.chartPictureNumber(variable) : -1)
            + "\"";
        AppendAlignAttribute(b, row, o, input.positioned);
        Line(b, " alt=\"Image Field\">");
        return true;
    case kShowPlugInArea: {
        // The plug-in says how its area shows: its own text, or its
        // picture through the area's picture link, plain or as an image map
        // whose clicks go back to the area.
        std::string html;
        const int16_t kind = input.pluginAreaShape ? input.pluginAreaShape(variable, &html) : int16_t(0);
        // The tick count ends the area's links, so that pages written at different times name
        // different pictures and a browser does not show the one it kept.
        const std::string ticks = std::to_string(input.tickCount ? input.tickCount() : 0u);
        const auto picture = [&](const char* element) {
            *b += std::string(element) + WebSessionLink(input.links, "KQimg/" + webName + "/" + ticks, input.reference)
                + Q + " ";
            AppendAlignAttribute(b, row, o, input.positioned);
            *b += " alt=\"Image Field\">";
        };
        switch (kind) {
        case 1:
            *b += html;
            return !html.empty();
        case 2:
            picture("<IMG Src=\"");
            return true;
        // A browser adds "?x,y" to the link around an image map, so the link has to end with a
        // slash for the numbers to stand apart. A relative link from WebSessionLink already ends
        // with one; an absolute one ends with the reference and gets it here, as in "%23%2312.5/"
        // followed by "?30,40".
        case 3:
            *b += "<A HREF=\"" + WebSessionLink(input.links, "KQmap/" + webName + "/" + ticks, input.reference)
                + (input.links.relative ? "" : "/") + "\">";
            picture("<IMG ISMAP Src=\"");
            Line(b, "</A>");
            return true;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

// The object's place in the page's chain, from 1; 0 outside it.
int32_t ObjectNumber(const WebFormPageInput& input, const FormObject& object)
{
    // The callback's place is taken when it is above 0; else the object is looked up in the chain.
    if (input.objectPlace)
        if (const int32_t place = input.objectPlace(object); place > 0)
            return place;
    // Counts all objects of the chain, those that are not shown too, because WebLoadedForm::At
    // walks the same full chain when the browser asks for the picture. Skipping one here would
    // hand out the wrong picture.
    int32_t number = 1;
    for (const FormObject* o = input.first; o != nullptr; o = o->next, ++number)
        if (o == &object)
            return number;
    return 0;
}

// The session's number: its reference up to the sequence number.
std::string SessionNumber(const WebFormPageInput& input)
{
    // "12.5" gives "12"; a reference without a point is returned whole.
    return input.reference.substr(0, input.reference.find('.'));
}

// The link of a picture of the page (a picture field's, a variable's, a
// chart area's): a new picture number right before the sequence number, so
// that no browser shows a picture it kept from an earlier page; relative
// (below the page's BASE) it carries the two numbers alone. A field's
// picture keeps the whole reference and has the numbers after it.
std::string PictureLink(const WebFormPageInput& input, const std::string& path, bool field, int32_t pictureNumber)
{
    // With the reference "12.5" and the picture number 731 the numbers become "7315". A variable's
    // link then ends in "/%23%2312.7315", a field's in "/%23%2312.5/7315", and a relative one in
    // "/7315".
    const size_t dot = input.reference.find('.');
    const std::string sequence = dot == std::string::npos ? std::string() : input.reference.substr(dot + 1);
    // A new number is drawn only when the caller gave none, as each draw uses one up.
    const std::string numbers = std::to_string(pictureNumber >= 0 ? pictureNumber : NextPictureNumber(nullptr)) + sequence;
    if (input.links.relative)
        return path + "/" + numbers;
    if (field)
        return "/" + path + "/%23%23" + input.reference + "/" + numbers;
    return "/" + path + "/%23%23" + SessionNumber(input) + "." + numbers;
}

// The picture buttons: a click on the picture presses the first one under it.
bool IsPictureButton(const FormObject& o)
{
    // None of these types gets an element of its own from WriteActiveObject. They reach the
    // browser only through a picture that lies over them, as an image input.
    return o.kind == FormObjectKind::kActive
        && (o.objectType == 7 || o.objectType == 8 || o.objectType == 18 || o.objectType == 22);
}

std::string GetObjectTipText(const FormObject& o, int16_t table)
{
    // An active object belongs to no field, so it asks for its tip with the page's table and field
    // 0. A field object asks with its own table, if it names one, and its number. Other kinds have
    // no tip.
    int16_t field = 0;
    if (o.kind == FormObjectKind::kField) {
        if (const uint8_t own = Block8(o, kFieldObjectTable); own != 0)
            table = own;
        field = Block16(o, kFieldObjectNumber);
    } else if (o.kind != FormObjectKind::kActive) {
        return std::string();
    }
    // The text comes back with its length in the first byte, which leaves room for the 255
    // characters asked for.
    unsigned char text[256];
    if (!GetHelpTipText(o.helpTip, o.helpList, o.helpItem, table, field, text, 255))
        return std::string();
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Takes the first button of the chain whose frame shares an area with the object's. Frames that
// only touch do not count: a picture that ends at 100 does not cover a button that starts at 100.
const FormObject* FindOverlappingButtonObject(const FormObject& object, const FormObject* first)
{
    for (const FormObject* o = first; o != nullptr; o = o->next)
        if (IsPictureButton(*o) && o->bounds.left < object.bounds.right && object.bounds.left < o->bounds.right
            && o->bounds.top < object.bounds.bottom && object.bounds.top < o->bounds.bottom)
            return o;
    return nullptr;
}

// A picture of the form: its link names the object by its place in the
// page, with the session's number and that place again (a picture takes
// no turn of the session); its frame gives its size. Over a picture
// button it is an image input named by its place, whose clicks the post
// carries.
bool WritePictureObject(const WebFormPageInput& input, const FormObject& o, std::string* b, const Rect& row)
{
    // Place 3 in session 12 gives a plain picture the link "/KQimg/KQlayout/3/%23%2312.3", or
    // "KQimg/KQlayout/3" when links are relative. WebFormObjectPicture finds the picture again by
    // that place.
    const std::string number = std::to_string(ObjectNumber(input, o));
    // In cookie mode the link ends at the number: the page's BASE names
    // the session.
    const bool relative = input.links.relative;
    const std::string link = relative ? "KQimg/KQlayout/" + number
                                      : "/KQimg/KQlayout/" + number + "/%23%23" + SessionNumber(input) + ".";
    // Over a picture button the button's help tip says what a click does.
    std::string alternative = "Image";
    // A browser posts a click on an image input as the input's name with ".x" and ".y". The name
    // is the picture's place, from which, with the two numbers, WebFormPictureClickTarget finds
    // the button. That button need not be the one found here, which only gives the text.
    if (const FormObject* button = FindOverlappingButtonObject(o, input.first); button != nullptr) {
        *b += "<INPUT Type=\"image\" Src=\"" + link + "\" Name=\"" + number + "\" Border=\"0\"";
        alternative = GetObjectTipText(*button, input.table);
    } else {
        *b += "<IMG Src=\"" + link + (relative ? std::string() : number) + "\"";
    }
    int32_t width = 0;
    int32_t height = 0;
    // When the frame's size cannot be read the attributes are left out, and the browser takes the
    // size from the picture itself.
    if (WebPictureFrameSize(std::string(o.picture.begin(), o.picture.end()), &width, &height))
        *b += " Width=\"" + std::to_string(width) + "\" Height=\"" + std::to_string(height) + "\"";
    AppendAlignAttribute(b, row, o, input.positioned);
    Line(b, " alt=\"" + Escaped(alternative) + "\">");
    return true;
}

// Objects that appear in a page of a session.
bool IsObjectRendered(const FormObject& o, bool positioned)
{
    if (o.flags & kFlagHidden)
        return false;
    switch (o.kind) {
    case FormObjectKind::kField:
    case FormObjectKind::kStaticText:
    case FormObjectKind::kGroupBox:
    case FormObjectKind::kPicture:
        return true;
    // Only the style sheet can draw a rectangle, as the border of a block; the table layout has no
    // element for it.
    case FormObjectKind::kRectangle:
        return positioned;
    // A line is written as a horizontal rule, which fits only a line lower than one cell. A
    // vertical line is therefore not shown.
    case FormObjectKind::kLine:
        return Height(o.bounds) < kCell;
    case FormObjectKind::kActive:
        switch (o.objectType) {
        // The list is wider than the cases of WriteActiveObject: types 5, 6, 18, 21, 25 and 26
        // pass here but get no element. They still count in the bounds, the cells and the block
        // numbers, so adding or removing a type here shifts the layout.
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 10: case 11: case 16: case 18: case 21:
        case 25: case 26: case 28:
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

// The layout rectangle: tab controls and group boxes are 20 pixels high,
// a rectangle of no width or height gets one pixel.
Rect ObjectLayoutRect(const FormObject& o)
{
    Rect r = o.bounds;
    if ((o.kind == FormObjectKind::kActive && o.objectType == kShowTabs) || o.kind == FormObjectKind::kGroupBox)
        r.bottom = int16_t(r.top + 20);
    // Blocks without width or height are dropped by both the style sheet and the page, so a
    // rectangle drawn as a straight line would vanish. The one pixel also tells WriteStyleSheet
    // which single side to draw.
    if (o.kind == FormObjectKind::kRectangle) {
        if (r.right == r.left)
            r.right = int16_t(r.left + 1);
        if (r.bottom == r.top)
            r.bottom = int16_t(r.top + 1);
    }
    return r;
}

// Keeps the order of the chain and points into it, so the form must outlive the list. A place in
// this list numbers the blocks of the positioned layout; it is not the place that picture links
// use.
std::vector<const FormObject*> RenderedObjects(const FormObject* first, bool positioned)
{
    std::vector<const FormObject*> objects;
    for (const FormObject* o = first; o != nullptr; o = o->next)
        if (IsObjectRendered(*o, positioned))
            objects.push_back(o);
    return objects;
}

// Rounds to the nearest multiple of the cell size: 12 gives 10 and 13 gives 15.
int16_t Snap(int16_t side)
{
    return int16_t((int32_t(side) + 2) / kCell * kCell);
}

// Objects one after the other, a break for each line of space between
// them: for a list too small for cells.
void WriteSequentially(const WebFormPageInput& input, const std::vector<const FormObject*>& objects, std::string* b)
{
    // The bounds of the row being written. An object whose top lies below the row's bottom starts
    // a new one.
    Rect line{0, 0, 0, 0};
    int32_t lineHeight = 12;
    for (const FormObject* o : objects) {
        const bool newLine = o->bounds.top > line.bottom;
        if (newLine) {
            const int32_t gap = std::max<int32_t>(0, int32_t(o->bounds.top) - line.bottom);
            // One break ends the row and one more follows for each line that fits into the gap: 30
            // pixels at 15 a line give n = 2 and so three breaks. At the top of a fragment one is
            // taken off, so that an object near the top, with n = -1, starts without any break.
            const int32_t n = (gap + lineHeight / 2) / lineHeight - (input.fragment && line.bottom == 0 ? 1 : 0);
            for (int32_t i = 0; i <= n; ++i)
                Line(b, "<BR>");
        }
        (void)WriteFormObjectElement(input, *o, b, line);   // an object without an element adds nothing
        // The height of the last object that carries text measures the next gap; pictures and
        // lines leave it as it was.
        if (o->kind == FormObjectKind::kField || o->kind == FormObjectKind::kStaticText
            || o->kind == FormObjectKind::kActive || o->kind == FormObjectKind::kGroupBox)
            lineHeight = LineHeight(*o);
        // The row moves on only after the element was written. An object that starts a row is thus
        // still given the row above, by which AppendAlignAttribute knows that it must compare with
        // the object that follows.
        if (newLine) {
            line = o->bounds;
        } else {
            line.top = std::min(line.top, o->bounds.top);
            line.bottom = std::max(line.bottom, o->bounds.bottom);
            line.left = o->bounds.left;
            line.right = o->bounds.right;
        }
    }
}

// The bounds of the objects a page shows (a zero rectangle for none).
Rect ObjectListBounds(const std::vector<const FormObject*>& objects)
{
    if (objects.empty())
        return Rect{0, 0, 0, 0};
    // Starts with the sides turned inside out so that the first object sets all four. This is why
    // an empty list has to be answered before.
    Rect bounds{32767, 32767, -32768, -32768};
    for (const FormObject* o : objects) {
        bounds.top = std::min(bounds.top, o->bounds.top);
        bounds.left = std::min(bounds.left, o->bounds.left);
        bounds.bottom = std::max(bounds.bottom, o->bounds.bottom);
        bounds.right = std::max(bounds.right, o->bounds.right);
    }
    return bounds;
}

// Works in two passes. First each object's element goes into the cell its rounded top left corner
// falls in; then the grid is written row by row, where a cell with an element stretches over the
// free cells to its right and over the rows its object takes.
void WriteTableLayoutPage(const WebFormPageInput& input, const std::vector<const FormObject*>& objects, std::string* b)
{
    if (objects.empty())
        return;
    Rect bounds = ObjectListBounds(objects);
    // The table starts at the form's left edge and not at the first object, so the left margin of
    // the form is kept.
    bounds.left = 0;
    if (objects.size() < 2) {
        WriteSequentially(input, objects, b);
        return;
    }
    // One more than the whole cells, so that the right edge has a column too: 412 pixels give 82 +
    // 1 = 83. The bounds' right side may be negative, hence the lower limit.
    const int32_t columns = std::max<int32_t>(1, std::max<int32_t>(0, bounds.right) / kCell + 1);
    const int32_t rows = std::max<int32_t>(1, std::max<int32_t>(0, bounds.bottom) / kCell + 1);
    struct Cell {
        bool used = false;
        Rect rect{0, 0, 0, 0};
        std::string html;
    };
    std::vector<Cell> grid(size_t(rows) * size_t(columns));
    for (const FormObject* o : objects) {
        Rect snapped{Snap(o->bounds.top), Snap(o->bounds.left), Snap(o->bounds.bottom), Snap(o->bounds.right)};
        // These take a single row however high their frame is: with a height of 4 the row count
        // below becomes (4 + 2) / 5 = 1.
        if ((o->kind == FormObjectKind::kActive && o->objectType == kShowTabs) || o->kind == FormObjectKind::kGroupBox)
            snapped.bottom = int16_t(snapped.top + kCell - 1);
        // Rounding can lead past the grid: when the lowest side is 43 there are 9 rows, 0 to 8,
        // but a top of 43 rounds to 45 and asks for row 9. Objects above or left of the form go
        // into the first row or column.
        const int32_t r = std::clamp<int32_t>(snapped.top / kCell, 0, rows - 1);
        const int32_t k = std::clamp<int32_t>(snapped.left / kCell, 0, columns - 1);
        // Objects whose corners fall into the same cell share it, and their elements follow one
        // another in the order of the chain.
        Cell& cell = grid[size_t(r) * size_t(columns) + size_t(k)];
        if (!cell.used || cell.rect.top == 0) {
            cell.rect = snapped;
        } else {
            cell.rect.top = std::min(cell.rect.top, snapped.top);
            cell.rect.left = std::min(cell.rect.left, snapped.left);
            cell.rect.bottom = std::max(cell.rect.bottom, snapped.bottom);
            cell.rect.right = std::max(cell.rect.right, snapped.right);
        }
        cell.used = true;
        (void)WriteFormObjectElement(input, *o, &cell.html);   // an object without an element leaves its cell empty
    }
    // The cells a written element takes up, with both ends included, kept for the rows that
    // element still reaches into.
    struct Span {
        int32_t firstRow, lastRow, firstColumn, lastColumn;
    };
    std::vector<Span> spans;
    auto covered = [&spans](int32_t r, int32_t k) {
        for (const Span& s : spans)
            if (r >= s.firstRow && r <= s.lastRow && k >= s.firstColumn && k <= s.lastColumn)
                return true;
        return false;
    };
    Line(b, "<TABLE BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"0\" WIDTH=\""
            + std::to_string(int32_t(bounds.right) - bounds.left) + "\">");
    for (int32_t r = 0; r < rows; ++r) {
        // Areas that ended above this row can cover nothing more; dropping them keeps the search
        // in covered short.
        spans.erase(std::remove_if(spans.begin(), spans.end(), [r](const Span& s) { return s.lastRow < r; }),
            spans.end());
        Line(b, "<TR>");
        int32_t k = 0;
        while (k < columns) {
            // A cell reached from above gets no TD of its own, as the browser itself moves the
            // later cells of the row past it. Writing one would push the rest of the row to the
            // right.
            if (covered(r, k)) {
                ++k;
                continue;
            }
            const Cell& cell = grid[size_t(r) * size_t(columns) + size_t(k)];
            int32_t w = 1;
            // Stretches over the free cells to the right, up to the next element or an area that
            // reaches down from above. For a cell without an element this joins the whole gap into
            // one TD.
            while (k + w < columns && !grid[size_t(r) * size_t(columns) + size_t(k + w)].used && !covered(r, k + w))
                ++w;
            int32_t h = 1;
            if (cell.used) {
                // An element takes no more columns than its object is wide, and fewer when a
                // neighbour starts sooner: 50 pixels want (50 + 2) / 5 = 10 columns, but with 6
                // free ones it gets 6.
                w = std::max<int32_t>(1, std::min<int32_t>(w, (int32_t(cell.rect.right) - cell.rect.left + 2) / kCell));
                // May come out as 0 for a flat object; the tests below ask for 2 or more, so that
                // counts as one row. The limit keeps the area inside the table.
                h = (int32_t(cell.rect.bottom) - cell.rect.top + 2) / kCell;
                h = std::min<int32_t>(h, rows - r);
            }
            // An empty cell names its height so that rows without any element still take up their
            // space. The 5 is kCell written out, so the two have to change together.
            std::string td = cell.used ? "<TD VALIGN=\"TOP\"" : "<TD HEIGHT=\"5\"";
            if (w >= 2)
                td += " COLSPAN=\"" + std::to_string(w) + "\"";
            if (h >= 2) {
                // Only an area of several rows has to be remembered. Within this row the step of k
                // by the width already passes its columns.
                spans.push_back({r, r + h - 1, k, k + w - 1});
                td += " ROWSPAN=\"" + std::to_string(h) + "\"";
            }
            *b += td + ">" + cell.html;
            Line(b, "</TD>");
            k += w;
        }
        Line(b, "</TR>");
    }
    Line(b, "</TABLE>");
}

// The message's block stands below the objects, at their left.
constexpr int32_t kMessageGap = 8;

// Writes one rule per object that places its block at the form's pixels, and notes the lowest and
// leftmost sides on the way so that the message can go below them all.
void WriteStyleSheet(const std::vector<const FormObject*>& objects, bool message, std::string* b)
{
    Line(b, "<STYLE TYPE=\"text/css\">");
    int32_t id = 0;
    int32_t lowest = 0;
    int32_t leftmost = INT32_MAX;
    for (const FormObject* o : objects) {
        // Counted before an object can be skipped, exactly as WritePositionedLayoutPage does over
        // the same list. The number in hexadecimal is the class name, the tenth object being "xA",
        // so both loops must count alike or blocks get each other's rules.
        ++id;
        const Rect r = ObjectLayoutRect(*o);
        if (Width(r) <= 0 || Height(r) <= 0)
            continue;
        lowest = std::max<int32_t>(lowest, r.bottom);
        leftmost = std::min<int32_t>(leftmost, r.left);
        char number[12];
        std::snprintf(number, sizeof number, "%X", unsigned(id));
        std::string rule = std::string("DIV.x") + number + " { position: absolute; top: " + std::to_string(r.top)
            + "px; left: " + std::to_string(r.left) + "px; height: " + std::to_string(Height(r)) + "px; width: "
            + std::to_string(Width(r)) + "px; ";
        const char* overflow = "overflow: hidden; ";
        switch (o->kind) {
        case FormObjectKind::kField:
            rule += "font-size: " + std::to_string(o->fontSize) + "pt; ";
            // An input may be drawn larger than its frame in the form, and hiding the overflow
            // would cut it off.
            overflow = "overflow: visible; ";
            break;
        case FormObjectKind::kRectangle: {
            const int32_t penWidth = Block16(*o, kShapeLineWidth);
            const int32_t penHeight = Block16(*o, kShapeLineHeight);
            rule += "border: solid ";
            WebAppendColorValue(&rule, o->foreColor);
            // A frame one pixel wide or high is a line, so only its left or its top border is
            // drawn, as thick as the pen on that side. Any other frame gets the mean of the two
            // pen sizes: 2 and 3 give 2.
            if (Width(r) == 1)
                rule += "; border-left-width: " + std::to_string(penWidth)
                    + "px;  border-top-width: 0px; border-bottom-width: 0px; border-right-width: 0px;";
            else if (Height(r) == 1)
                rule += "; border-top-width: " + std::to_string(penHeight)
                    + "px;  border-left-width: 0px; border-bottom-width: 0px; border-right-width: 0px;";
            else
                rule += "; border-width: " + std::to_string((penWidth + penHeight) / 2) + "px; ";
            overflow = "overflow: visible; ";
            break;
        }
        case FormObjectKind::kStaticText:
            rule += "font-size: " + std::to_string(o->fontSize) + "pt; ";
            break;
        case FormObjectKind::kActive:
            // An object that keeps the form's size names none.
            if (o->fontSize > 0)
                rule += "font-size: " + std::to_string(o->fontSize) + "pt; ";
            // Inputs and buttons may run over their frame. A displayed variable with a scroll bar
            // in the form gets one in the browser; all other kinds of active object are cut at the
            // frame.
            if (o->objectType == 0 || (o->objectType >= 2 && o->objectType <= 6) || o->objectType == 21
                || o->objectType == 25 || o->objectType == 26 || o->objectType == 28)
                overflow = "overflow: visible; ";
            else if (o->objectType == 1 && (o->verticalBar || o->horizontalBar))
                overflow = "overflow: scroll; ";
            break;
        default:
            break;
        }
        Line(b, rule + overflow + "}");
    }
    // With the lowest object ending at 200 the message stands at 208. When no object had a size it
    // goes to the left edge.
    if (message)
        Line(b, "DIV.xmessage { position: absolute; top: " + std::to_string(lowest + kMessageGap) + "px; left: "
                + std::to_string(leftmost == INT32_MAX ? 0 : leftmost) + "px; }");
    Line(b, "</STYLE>");
}

// Writes the blocks in the order of the chain. As they are all placed absolutely, a later one lies
// over an earlier one where they overlap.
void WritePositionedLayoutPage(const WebFormPageInput& input, const std::vector<const FormObject*>& objects,
    std::string* b)
{
    int32_t id = 0;
    for (const FormObject* o : objects) {
        ++id;
        const Rect r = ObjectLayoutRect(*o);
        std::string element;
        (void)WriteFormObjectElement(input, *o, &element);   // no element: no block
        // The same test of the size as in WriteStyleSheet, so that no block is written without a
        // rule to place it.
        if (element.empty() || Width(r) < 1 || Height(r) < 1)
            continue;
        char number[12];
        std::snprintf(number, sizeof number, "%X", unsigned(id));
        Line(b, std::string("<DIV CLASS=x") + number + ">");
        *b += element;
        Line(b, "</DIV>");
    }
}

} // namespace

void WebAppendColorValue(std::string* buffer, int32_t colour)
{
    // Tested before the upper byte is cut off, because -1 would otherwise turn into FFFFFF and be
    // written as white. These two values mean that nothing is written.
    if (colour == -1 || colour == -2)
        return;
    static const struct {
        uint32_t value;
        const char* name;
    } kNames[] = {{0x000000, "black"}, {0xC0C0C0, "silver"}, {0x808080, "gray"}, {0xFFFFFF, "white"},
        {0x800000, "maroon"}, {0xFF0000, "red"}, {0x800080, "purple"}, {0xFF00FF, "fuchsia"},
        {0x008000, "green"}, {0x00FF00, "lime"}, {0x808000, "olive"}, {0xFFFF00, "yellow"},
        {0x000080, "navy"}, {0x0000FF, "blue"}, {0x008080, "teal"}, {0x00FFFF, "aqua"}};
    const uint32_t rgb = uint32_t(colour) & 0xFFFFFFu;
    // A colour that has a name is written by it, so FF0000 gives "red", and any other in digits,
    // so 123456 gives "#123456".
    for (const auto& entry : kNames)
        if (entry.value == rgb) {
            *buffer += entry.name;
            return;
        }
    *buffer += "#" + Hex6(colour);
}

// Black gets no element, as it is taken for the page's own text colour, and neither do the two
// values that stand for no colour.
void OpenFontColorTag(std::string* buffer, int32_t colour)
{
    if (colour == 0 || colour == -1 || colour == -2)
        return;
    *buffer += "<FONT color=\"#" + Hex6(colour) + "\">";
}

// Tests the same values as OpenFontColorTag and must be called with the same colour, or an element
// stays open or is closed twice.
void CloseFontTag(std::string* buffer, int32_t colour)
{
    if (colour == 0 || colour == -1 || colour == -2)
        return;
    *buffer += "</FONT>";
}

void WriteBooleanFieldInput(std::string* buffer, const std::string& name, const std::string& label, bool value)
{
    // A label such as "Yes;No" gives two radio buttons under one name, with the values "on" and
    // "off", of which exactly one is checked. A label without a semicolon gives a checkbox; it
    // names no value, so a browser posts "on" for it when ticked and nothing otherwise.
    const size_t semicolon = label.find(';');
    if (semicolon == std::string::npos) {
        Line(buffer, "<INPUT Type=\"checkbox\" Name=\"" + Escaped(name) + "\"" + (value ? " checked" : "") + ">"
                + Escaped(label));
        return;
    }
    Line(buffer, "<INPUT Type=\"radio\" Name=\"" + Escaped(name) + "\" Value=\"on\"" + (value ? " checked" : "") + ">"
            + Escaped(label.substr(0, semicolon)));
    Line(buffer, "<INPUT Type=\"radio\" Name=\"" + Escaped(name) + "\" Value=\"off\"" + (value ? "" : " checked")
            + ">" + Escaped(label.substr(semicolon + 1)));
}

// Looks only for the version text that browsers of many makers send, so it tells a generation of
// browsers and not a certain one. An empty text gives false.
bool IsMozillaBrowser(const std::string& userAgent)
{
    return userAgent.find("Mozilla/4") != std::string::npos || userAgent.find("Mozilla/5") != std::string::npos;
}

namespace {

// A line thin enough for a row of its own becomes a rule; false for any other.
bool AppendRuleForLine(std::string* buffer, const FormObject& object)
{
    if (Height(object.bounds) >= kCell)
        return false;
    Line(buffer, "<HR>");
    return true;
}

} // namespace

// The one way from an object to its HTML, which it appends to the buffer. False means that the
// object has no element, but true does not promise any text: an invalid field or an empty picture
// field also gives true. A caller that must know has to look at the buffer.
bool WriteFormObjectElement(const WebFormPageInput& input, const FormObject& object, std::string* buffer,
    const Rect& row)
{
    switch (object.kind) {
    case FormObjectKind::kField:
        return WriteFieldObject(input, object, buffer, row);
    case FormObjectKind::kPicture:
        return WritePictureObject(input, object, buffer, row);
    case FormObjectKind::kStaticText:
    case FormObjectKind::kGroupBox:
        return WriteStaticTextObject(input, object, buffer);
    case FormObjectKind::kRectangle:
        // The rectangle itself is the border in the style sheet. The empty element is there only
        // so that the text is not empty, since WritePositionedLayoutPage writes no block for an
        // empty one.
        if (input.positioned)
            *buffer += "<B></B>";
        return input.positioned;
    case FormObjectKind::kLine:
        return AppendRuleForLine(buffer, object);
    case FormObjectKind::kActive:
        return WriteActiveObject(input, object, buffer, row);
    default:
        return false;
    }
}

// Writes the functions that the onBlur attributes from CheckHandler call. They only show a message
// when the user leaves an input and do not keep the form from being posted.
void AppendFieldCheckScript(std::string* buffer)
{
    std::string& b = *buffer;
    const auto limitMessage = [](int16_t item, const char* fallback) {
        // The text is cut at the "^", where the limit belongs, and the script adds the limit
        // itself: "The value must not be less than " and then the number. What follows the mark is
        // not shown.
        const std::string text = WebListItem(122, item, fallback);
        return ScriptString(text.substr(0, text.find('^')));
    };
    Line(&b, std::string("<SCRIPT LANGUAGE=") + Q + "JAVASCRIPT" + Q + ">");
    const struct {
        const char* head;
        const char* test;
        std::string message;
        const char* argument;
    } limits[] = {
        {"function check_min_num(obj,min)", "\tif (parseFloat(obj.value) < min)",
            limitMessage(3, "The value must not be less than ^."), "min"},
        {"function check_max_num(obj,max)", "\tif (parseFloat(obj.value) > max)",
            limitMessage(2, "The value must not be greater than ^."), "max"},
    };
    // An empty input raises no message from these two, because parseFloat gives NaN for it and
    // every comparison with NaN is false. Only check_null minds an empty input.
    for (const auto& limit : limits) {
        Line(&b, limit.head);
        Line(&b, "{");
        Line(&b, limit.test);
        Line(&b, "\t{");
        Line(&b, std::string("\t\talert(") + Q + limit.message + Q + " + String(" + limit.argument + "));");
        Line(&b, "\t}");
        Line(&b, "}");
    }
    Line(&b, "function check_null(obj)");
    Line(&b, "{");
    Line(&b, std::string("\tif (obj.value == ") + Q + Q + ")");
    Line(&b, "\t{");
    Line(&b, std::string("\t\talert(") + Q
            + ScriptString(WebListItem(146, 1, "This entry is mandatory") + WebListItem(146, 5, ": type a value."))
            + Q + ");");
    Line(&b, "\t}");
    Line(&b, "}");
    Line(&b, "</SCRIPT>");
}

// The path "KQTAB/x" with the reference "12.5" gives "/KQTAB/x/%23%2312.5", or "KQTAB/x/" when
// relative, where the page's BASE names the session. The two signs are sent encoded because a
// browser would take a plain "#" for the start of a fragment and not send the rest.
std::string WebSessionLink(const WebLinkMode& mode, const std::string& path, const std::string& reference)
{
    return mode.relative ? path + "/" : "/" + path + "/%23%23" + reference;
}

// Belongs into the head before anything with a relative link, as the browser resolves such links
// against the BASE.
std::string WebBaseElement(const WebLinkMode& mode)
{
    std::string head;
    if (mode.relative && !mode.base.empty())
        head = "<BASE HREF=\"" + mode.base + "\">\r\n";
    // Only defines the function that opens the window; the onload attribute from WebBodyOnload
    // calls it. Both test the same field, so one does not appear without the other.
    if (mode.newWindowSession != 0) {
        head += std::string("<script language=") + Q + "JavaScript" + Q + ">";
        Line(&head, "function loadtwo() {");
        Line(&head, std::string("sx = ") + Q + "/KQProcess/%23%23" + std::to_string(mode.newWindowSession) + Q);
        Line(&head, "newwind = window.open(sx)");
        Line(&head, "newwind.location.href = sx");
        Line(&head, "}");
        Line(&head, "</script>");
    }
    return head;
}

// The result is empty or starts with a space. The further script stands inside double quotes and
// so must not contain any itself.
std::string WebBodyOnload(const WebLinkMode& mode, const std::string& more)
{
    if (mode.newWindowSession != 0)
        return std::string(" onload=") + Q + "loadtwo();" + (more.empty() ? "" : " " + more) + Q;
    return more.empty() ? std::string() : std::string(" onload=") + Q + more + Q;
}

void WritePageBody(std::string* buffer, const WebFormPageInput& input)
{
    const std::string background
        = input.background.empty() ? std::string() : std::string(" BACKGROUND =") + Q + input.background + Q;
    // 0 means no timer: the body element alone, without the refresh script.
    if (input.timerTicks == 0) {
        Line(buffer, "<BODY" + WebBodyOnload(input.links, "") + background + ">");
        return;
    }
    // A timer below 0 asks for every tick: one tick between two pages.
    const int64_t ticks = input.timerTicks > 0 ? int64_t(input.timerTicks) : int64_t(1);
    // A tick is a sixtieth of a second, so 90 ticks give 1500 milliseconds and a single one gives
    // 16. The product is taken in 64 bits, as a large timer times 1000 does not fit 32.
    const std::string ms = std::to_string(ticks * 1000 / 60);
    // Used twice: on loading the page it starts the timer, and in fdrefresh it starts it again.
    const std::string start = "wtimer=window.setTimeout('fdrefresh()'," + ms + ")";
    // The new window's script first, the timer after it.
    if (input.links.newWindowSession != 0)
        Line(buffer, "<BODY" + WebBodyOnload(input.links, start) + background + ">");
    else
        Line(buffer, "<BODY" + background + WebBodyOnload(input.links, start) + ">");
    std::string link = "KQREFRESH";
    // The refresh names the session with the sequence number 0 instead of the page's own: from the
    // reference "12.5" the link ends in "12.0".
    if (!input.links.relative)
        link = "/KQREFRESH/%23%23" + input.reference.substr(0, input.reference.find('.')) + ".0";
    Line(buffer, std::string("<script language=") + Q + "JavaScript" + Q + ">");
    Line(buffer, "window.onerror = null;");
    Line(buffer, "function fdrefresh()");
    Line(buffer, "{");
    Line(buffer, std::string("\tlocation.href=") + Q + link + Q + ";");
    // Set again after asking for the page, so that the browser goes on asking when the answer does
    // not replace this page.
    Line(buffer, "\t" + start + ";");
    Line(buffer, "}");
    Line(buffer, "</script>");
}

bool WriteDataEntryPage(const WebFormPageInput& input, std::string* page)
{
    // Must live until the page is written, since the page is built from pointers into its chain.
    const WebLoadedForm form(input.table, input.formNumber, input.page);
    if (form.First() == nullptr)
        return false;
    WebFormPageInput named = input;
    if (named.formName.empty())
        named.formName = form.Name();
    // The page that was really loaded, which is the first when the form lacks the one asked for.
    // The tabs compare with it to mark the page shown.
    named.page = form.Page();
    return WebFormObjectsPage(named, form.First(), page);
}

bool WebFormObjectsPage(const WebFormPageInput& given, const FormObject* first, std::string* page)
{
    WebFormPageInput input = given;
    // The writers of pictures search this chain for the object's place and for a button below it,
    // so it has to be the full chain and not the filtered list.
    input.first = first;
    const std::vector<const FormObject*> objects = RenderedObjects(first, input.positioned);
    // Leaves before the page is cleared, so on false the caller's text is as it was.
    if (objects.empty())
        return false;
    std::string& b = *page;
    b.clear();
    Line(&b, std::string("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML ") + (input.positioned ? "4.0" : "3.2")
            + " Final//EN\">");
    Line(&b, "<HTML>");
    Line(&b, "<HEAD>");
    b += WebBaseElement(input.links);
    Line(&b, "<META NAME=\"GENERATOR\" CONTENT=\"Korvana - KQ\">");
    Line(&b, input.internalDialog ? std::string("<TITLE>KQ Dialog</TITLE>")
                                  : "<TITLE>Data Entry: " + Escaped(input.formName) + "</TITLE>");
    // The style sheet gets the rule for the message under the same conditions as its block is
    // written below.
    if (input.positioned)
        WriteStyleSheet(objects, !input.message.empty(), &b);
    Line(&b, "</HEAD>");
    WritePageBody(&b, input);
    if (input.entryChecks)
        AppendFieldCheckScript(&b);
    // The action carries the table and the form's number, so that the post tells which form it
    // fills: table 3, form 2 and reference "12.5" give "/KQdataentry/3/2/%23%2312.5".
    Line(&b, "<FORM Method=\"POST\" Action=\""
            + WebSessionLink(input.links,
                "KQdataentry/" + std::to_string(input.table) + "/" + std::to_string(input.formNumber), input.reference)
            + "\">");
    if (input.positioned)
        WritePositionedLayoutPage(input, objects, &b);
    else
        WriteTableLayoutPage(input, objects, &b);
    if (input.positioned && !input.message.empty()) {
        // Escaped: the message may carry what a method was given.
        Line(&b, "<DIV CLASS=xmessage>");
        Line(&b, "<B>");
        Line(&b, Escaped(input.message));
        Line(&b, "</B>");
        Line(&b, "</DIV>");
    }
    Line(&b, "</FORM>");
    Line(&b, "</BODY>");
    Line(&b, "</HTML>");
    return true;
}

// Chooses how a picture stands against its neighbours by comparing its frame with the row's,
// allowing 2 pixels of difference. Against a row from 100 to 120, a picture from 101 to 150 gets
// "top", one from 80 to 121 "bottom" and one from 90 to 140 "middle".
void AppendAlignAttribute(std::string* buffer, const Rect& row, const FormObject& object, bool positioned)
{
    Rect reference = row;
    // The row ends above the object, so the object starts a new one and is compared with the next
    // object the page shows. If there is none it stands alone and gets no attribute. The
    // positioned flag must be the page's, so that the same objects are passed over as in the
    // layout.
    if (row.bottom < object.bounds.top) {
        const FormObject* next = object.next;
        while (next != nullptr && !IsObjectRendered(*next, positioned))
            next = next->next;
        if (next == nullptr)
            return;
        reference = next->bounds;
    }
    const char* word = "middle";
    if (std::abs(int32_t(reference.top) - object.bounds.top) <= 2)
        word = "top";
    else if (std::abs(int32_t(reference.bottom) - object.bounds.bottom) <= 2)
        word = "bottom";
    *buffer += std::string(" Align=") + Q + word + Q;
}

// Every early return leaves the chain empty, so a caller learns of a failure only from First()
// being null.
WebLoadedForm::WebLoadedForm(int16_t table, int16_t formNumber, int16_t page)
{
    const VTableDef* definition = TableDefinition(table);
    const VFormList* list = definition != nullptr ? definition->Forms() : nullptr;
    if (list == nullptr || formNumber < 1 || formNumber > list->CountForms())
        return;
    unsigned char name[32] = {};
    list->FormName(formNumber, name);
    if (LoadFormResource(list->FormId(formNumber), nullptr, /*resolveInheritance=*/true, name) != 0)
        return;
    // The loader keeps the form it loaded last, and it is taken over at once, before another load
    // could replace it. From here on this object owns it.
    fForm = TakeLastLoadedForm();
    if (fForm == nullptr)
        return;
    fName.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    fMethodId = list->FormCodeId(formNumber);
    // A page above 1 that has no objects falls back to the first, and fPage is set to the page
    // that was really taken.
    fFirst = page > 1 ? GetFormPageObjects(fForm, page) : nullptr;
    fPage = fFirst != nullptr ? page : int16_t(1);
    if (fFirst == nullptr)
        fFirst = GetFormPageObjects(fForm, 1);
}

WebLoadedForm::~WebLoadedForm()
{
    // Ends the life of all objects that First() and At() gave out.
    DisposeFormChain(&fForm);
}

// Counts from 1 through the whole chain, hidden objects included, as ObjectNumber does when it
// writes the links. A number below 1 or past the end gives null.
const FormObject* WebLoadedForm::At(int32_t number) const
{
    const FormObject* o = number >= 1 ? fFirst : nullptr;
    for (int32_t n = 1; o != nullptr && n < number; ++n)
        o = o->next;
    return o;
}

// Finds the picture a link from WritePictureObject or ChunkPictureLink names. The table, form and
// page must be those the link was written for, or the place leads to another object. On false the
// text is empty.
bool WebFormObjectPicture(int16_t table, int16_t formNumber, int16_t page, int32_t objectNumber, std::string* pict)
{
    pict->clear();
    const WebLoadedForm form(table, formNumber, page);
    const FormObject* o = form.At(objectNumber);
    if (o != nullptr && o->kind == FormObjectKind::kPicture)
        pict->assign(o->picture.begin(), o->picture.end());
    // A form in the chunk format names its pictures by their place among
    // them.
    std::vector<FormChunkPicture> pictures;
    // Tried only when the form gave no objects at all, so the two ways of counting never mix. The
    // size is tested after the list was filled, and the place counts from 1.
    if (form.First() == nullptr && objectNumber >= 1 && WebChunkFormPictures(table, formNumber, page, &pictures)
        && size_t(objectNumber) <= pictures.size())
        *pict = pictures[size_t(objectNumber - 1)].picture;
    return !pict->empty();
}

// Reads the form's raw description and answers only for the chunk format. True with an empty list
// means such a form without pictures; false means that it is no such form or could not be read.
// The order of the list is the numbering that the links use.
bool WebChunkFormPictures(int16_t table, int16_t formNumber, int16_t page, std::vector<FormChunkPicture>* pictures)
{
    pictures->clear();
    const VTableDef* definition = TableDefinition(table);
    const VFormList* list = definition != nullptr ? definition->Forms() : nullptr;
    if (list == nullptr || formNumber < 1 || formNumber > list->CountForms())
        return false;
    unsigned char name[32] = {};
    list->FormName(formNumber, name);
    std::vector<uint8_t> bytes;
    if (FormDescriptionBytes(list->FormId(formNumber), name, &bytes) != 0
        || !IsFormChunkDescription(bytes.data(), bytes.size()))
        return false;
    std::vector<FormChunkPicture> all;
    if (ReadFormChunkPictures(bytes.data(), bytes.size(), &all) != 0)
        return false;
    // A page the form does not have shows its first.
    const bool hasPage = std::any_of(all.begin(), all.end(), [page](const FormChunkPicture& p) {
        return p.page == page;
    });
    // Pictures of page 0 belong to all pages. With pictures on the pages 0, 1 and 2, asking for 2
    // gives those of 0 and 2, and asking for 5 gives those of 0 and 1.
    const int16_t shown = hasPage ? page : int16_t(1);
    for (FormChunkPicture& picture : all)
        if (picture.page == 0 || picture.page == shown)
            pictures->push_back(std::move(picture));
    return true;
}

namespace {

// The link of the picture at that place of the page's list (from 1). A
// library picture is the structure's: its link names no session.
std::string ChunkPictureLink(const WebFormPageInput& input, const FormChunkPicture& p, size_t place)
{
    // Picture 2 of session 12 gets "/KQimg/KQlayout/2/%23%2312.2". A library picture of number 128
    // at that place gets "/KQimg/KQstatic/128.2", which starts at the server's root even when the
    // other links are relative.
    const std::string number = std::to_string(place);
    if (p.library)
        return "/KQimg/KQstatic/" + std::to_string(p.libraryId) + "." + number;
    return input.links.relative ? "KQimg/KQlayout/" + number
                                : "/KQimg/KQlayout/" + number + "/%23%23" + SessionNumber(input) + "." + number;
}

} // namespace

// Takes the first picture that starts in the form's corner and has the background mode. The index
// is written only when one is found, so a caller has to set it beforehand to a value that stands
// for none.
std::string BackgroundPictureURL(const WebFormPageInput& input, const std::vector<FormChunkPicture>& pictures,
    size_t* index)
{
    for (size_t i = 0; i < pictures.size(); ++i) {
        const FormChunkPicture& p = pictures[i];
        if (p.bounds.top == 0 && p.bounds.left == 0 && p.mode == kPictureModeBackground) {
            if (index != nullptr)
                *index = i;
            return ChunkPictureLink(input, p, i + 1);
        }
    }
    return std::string();
}

void WebChunkPictureElements(const WebFormPageInput& input, const std::vector<FormChunkPicture>& pictures,
    std::string* background, std::string* elements)
{
    elements->clear();
    // Only the first picture shown as the background is the page's; the
    // others are laid out as the rest.
    size_t backgroundAt = pictures.size();
    *background = BackgroundPictureURL(input, pictures, &backgroundAt);
    for (size_t i = 0; i < pictures.size(); ++i) {
        // The background is left out of the elements but keeps its number, so the others are still
        // linked by their place in the full list. Without a background the index equals the size
        // and matches none.
        if (i == backgroundAt)
            continue;
        const FormChunkPicture& p = pictures[i];
        *elements += "<IMG Src=\"" + ChunkPictureLink(input, p, i + 1) + "\"";
        const int32_t width = int32_t(p.bounds.right) - p.bounds.left;
        const int32_t height = int32_t(p.bounds.bottom) - p.bounds.top;
        // Both sides must be above 0; otherwise the size is left to the browser.
        if (width > 0 && height > 0)
            *elements += " Width=\"" + std::to_string(width) + "\" Height=\"" + std::to_string(height) + "\"";
        Line(elements, " alt=\"Image\">");
    }
}

// Confirms that a name from a request belongs to a chart area that is visible on this page of the
// form, and gives the name back. An empty result means that the page shows no such area.
std::string WebFormChartAreaVariable(int16_t table, int16_t formNumber, int16_t page, const std::string& name)
{
    const WebLoadedForm form(table, formNumber, page);
    for (const FormObject* o = form.First(); o != nullptr; o = o->next)
        if (o->kind == FormObjectKind::kActive && o->objectType == kShowChart && !(o->flags & kFlagHidden)
            && ActiveName(*o) == name)
            return ActiveName(*o);
    return std::string();
}

std::string WebFormPictureClickTarget(int16_t table, int16_t formNumber, int16_t page, int32_t objectNumber,
    int32_t x, int32_t y)
{
    const WebLoadedForm form(table, formNumber, page);
    const FormObject* picture = form.At(objectNumber);
    if (picture == nullptr || picture->kind != FormObjectKind::kPicture)
        return std::string();
    // The click is counted from the picture's corner, the buttons from the form's. With the
    // picture at 40, 10 a click at 15, 5 becomes 55, 15 and hits a button that runs from 50 to 60
    // and from 12 to 20. The right and bottom sides no longer belong to the button.
    const int32_t h = int32_t(picture->bounds.left) + x;
    const int32_t v = int32_t(picture->bounds.top) + y;
    for (const FormObject* o = form.First(); o != nullptr; o = o->next)
        if (IsPictureButton(*o) && h >= o->bounds.left && h < o->bounds.right && v >= o->bounds.top
            && v < o->bounds.bottom)
            return ActiveName(*o);
    return std::string();
}

// Appends to the text without clearing it and writes neither head nor form element, which are left
// to the page around it. The fragment is laid out as a table whatever the given input says about
// positioned blocks.
void WebFormObjectsFragment(const WebFormPageInput& given, const FormObject* first, std::string* out)
{
    WebFormPageInput input = given;
    input.first = first;
    input.fragment = true;
    input.positioned = false;
    WriteTableLayoutPage(input, RenderedObjects(first, false), out);
}

// Field 5 of table 2 is "KQField-2-5". Inputs and picture links both use this name, so a change
// here also changes what the browser sends back.
std::string MakeFieldInputName(int16_t table, int16_t field)
{
    return "KQField-" + std::to_string(table) + "-" + std::to_string(field);
}

bool WebIsObjectRendered(const FormObject& object, bool positioned)
{
    return IsObjectRendered(object, positioned);
}
