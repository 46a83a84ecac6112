/*
 * Converts cell values to editable text and back, and runs the box in which a cell is edited. A
 * value goes in through SetValue, as the text GridVariables supplies or else GridValueText's;
 * keys, clicks and list choices then change the text held by the owned editor; ReadValue and
 * GetValue both take it out through TextToRead, so they work from the same characters. An entry
 * filter, when there is one, lays out the text going in and, except for dates and times, takes its
 * literals off on the way out. The drop-down variant keeps a 1-based current choice in its
 * drop-down's command, which stepping, opening the list and taking a choice share.
 */
#include "forms/grid/GridEditors.h"

#include "framework/controls/VInputFilter.h"
#include "framework/core/VClic.h"
#include "framework/core/VText.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VShape.h"
#include "framework/ui/VKeySwitch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Widens byte by byte, which is enough for the digits, signs and separators that snprintf leaves
// in the buffers here.
std::u16string Ascii(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p != 0; ++p)
        out.push_back(char16_t(uint8_t(*p)));
    return out;
}

// The text as ASCII without the blanks around it; false for a unit beyond
// ASCII (no digit or sign of a number).
bool TrimmedAscii(const std::u16string& text, std::string* out)
{
    // The output is cleared first and filled while checking, so after a false return it holds the
    // part before the offending unit and is not to be used.
    out->clear();
    for (char16_t unit : text) {
        if (unit > 0x7F)
            return false;
        out->push_back(char(unit));
    }
    // Blanks inside the text stay, so "1 2" still reaches the number parsers and is refused there.
    // Text of blanks alone becomes empty, which ParseEditedText takes as an empty entry.
    const size_t first = out->find_first_not_of(" \t");
    const size_t last = out->find_last_not_of(" \t");
    *out = first == std::string::npos ? std::string() : out->substr(first, last - first + 1);
    return true;
}

// Whole numbers separated by one of the separators; false for anything else.
bool SplitNumbers(const std::string& text, const char* separators, int32_t* parts, int32_t count)
{
    // Each pass reads one run of digits and then, except after the last part, one separator. With
    // ":" and a count of 3, "12:30:05" gives 12, 30 and 5, while "12:30" fails at the missing
    // second separator.
    size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (at >= text.size() || !std::isdigit(uint8_t(text[at])))
            return false;
        int64_t value = 0;
        while (at < text.size() && std::isdigit(uint8_t(text[at]))) {
            value = value * 10 + (text[at] - '0');
            // Checked after each digit, so a long run of digits is refused long before the 64-bit
            // value could overflow, and a part that passes fits in 32 bits.
            if (value > 1000000)
                return false;
            ++at;
        }
        parts[i] = int32_t(value);
        if (i + 1 < count) {
            if (at >= text.size() || std::strchr(separators, text[at]) == nullptr)
                return false;
            ++at;
        }
    }
    // Something left after the last part, as in "12:30:05x", makes the whole text invalid.
    return at == text.size();
}

// Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
bool IsLeapYear(int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

std::u16string GridValueText(const GridCellValue& value)
{
    // Large enough for the longest result: whole numbers are printed in full below 1e15 alone, and
    // larger ones go through the short %g form.
    char buffer[64];
    switch (value.kind) {
    case 2:
    case 3:
    case 5:
        // Whole numbers get their own format because ten significant digits would turn 12345678901
        // into 1.23456789e+10. Fractions use %.10g, which drops trailing zeros and rounding noise:
        // 0.1 + 0.2 shows as 0.3.
        if (std::isfinite(value.number) && std::fabs(value.number) < 1e15 && value.number == std::floor(value.number))
            std::snprintf(buffer, sizeof buffer, "%.0f", value.number);
        else
            std::snprintf(buffer, sizeof buffer, "%.10g", value.number);
        return Ascii(buffer);
    case 6: {
        // A time beyond what 32 bits of seconds hold shows as the nearest
        // one that fits (converting it as it stands is undefined).
        const double number = std::isfinite(value.number) ? value.number : 0.0;
        // The clamp is done in double, before the conversion. Hours are not wrapped at 24: 3661
        // gives 01:01:01, 360000 gives 100:00:00, and the largest value gives 596523:14:07.
        const int32_t seconds = int32_t(std::clamp(number, double(INT32_MIN + 1), double(INT32_MAX)));
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
        return Ascii(buffer);
    }
    case 7:
        // A date with a zero part counts as empty and shows as no text; ParseEditedText turns
        // empty text back into the empty date.
        if (value.day == 0 || value.month == 0 || value.year == 0)
            return {};
        std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", value.month, value.day, value.year);
        return Ascii(buffer);
    case 8:
        return value.text;
    default:
        return {};
    }
}

// The result is reset and given its kind before parsing, so *value is overwritten even when the
// answer is false; callers should use it on true alone. A kind without a case here is refused.
bool ParseEditedText(const std::u16string& text, int32_t valueKind, GridCellValue* value)
{
    *value = GridCellValue();
    value->kind = valueKind;
    std::string ascii;
    switch (valueKind) {
    case 8:
        value->text = text;
        return true;
    case 2:
    case 3:
    case 5: {
        if (!TrimmedAscii(text, &ascii))
            return false;
        if (ascii.empty())
            return true;   // an empty number is 0
        char* end = nullptr;
        const double number = std::strtod(ascii.c_str(), &end);
        // The whole text must be consumed, so "12a" fails. The finite test refuses words such as
        // "inf" and numbers too large for a double, such as 1e999.
        if (end == nullptr || *end != 0 || !std::isfinite(number))
            return false;
        // The range is tested before the fraction is cut off, so 32767.5 is refused as a word
        // rather than becoming 32767.
        if (valueKind == 2 && (number < -32768 || number > 32767))
            return false;
        if (valueKind == 3 && (number < -2147483648.0 || number > 2147483647.0))
            return false;
        // Word and long kinds drop the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
        // Reals keep it.
        value->number = valueKind == 5 ? number : std::trunc(number);
        return true;
    }
    case 6: {
        if (!TrimmedAscii(text, &ascii))
            return false;
        int32_t parts[3] = {};
        if (ascii.empty())
            return true;
        // All three parts are required. Minutes and seconds stop at 59, but hours may pass 24,
        // since the value is a count of seconds: "100:00:00" is 360000.
        if (!SplitNumbers(ascii, ":", parts, 3) || parts[1] > 59 || parts[2] > 59)
            return false;
        value->number = double(parts[0]) * 3600 + parts[1] * 60 + parts[2];
        // A time is a count of seconds in 32 bits: more is refused, not shown
        // as another time.
        return value->number <= double(INT32_MAX);
    }
    case 7: {
        if (!TrimmedAscii(text, &ascii))
            return false;
        if (ascii.empty())
            return true;   // the empty date
        int32_t parts[3] = {};
        if (!SplitNumbers(ascii, "/-.", parts, 3))
            return false;
        // The order is month, day, year, matching what GridValueText writes.
        const int32_t month = parts[0], day = parts[1];
        int32_t year = parts[2];
        // Years below 100 are placed in 1930 to 2029: 29 becomes 2029 and 30 becomes 1930. This
        // comes before the leap year test, which needs the full year.
        if (year < 100)
            year += year < 30 ? 2000 : 1900;
        static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The month test must stand before the table lookup, which it keeps within the twelve
        // entries. The year limit is what the 16-bit field holds. 02/29/2024 passes, since
        // February then has 28 + 1 days; 02/29/2023 does not.
        if (month < 1 || month > 12 || year > 32767 || day < 1
            || day > kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0))
            return false;
        value->day = int16_t(day);
        value->month = int16_t(month);
        value->year = int16_t(year);
        return true;
    }
    default:
        return false;
    }
}

VGridTextEditor::VGridTextEditor(int32_t kind)
    : VFrameTextEdit(nullptr, kTextEditCreateVisible, nullptr, nullptr)
    , valueKind(kind)
{
}

// The box owns both objects; the editor is handed a plain pointer to the filter, so the filter
// must stay alive as long as it is set there.
VGridInputTextBox::VGridInputTextBox(int32_t valueKind, const std::u16string& entryFilter)
    : fEditor(std::make_unique<VGridTextEditor>(valueKind))
{
    if (!entryFilter.empty()) {
        fFilter = std::make_unique<VCompositeInputFilter>(entryFilter);
        fEditor->SetInputFilter(fFilter.get());
    }
    fEditor->GainFocus();
}

VGridInputTextBox::~VGridInputTextBox()
{
    // The filter member is declared after the editor and so is destroyed before it. Detaching it
    // here keeps the editor from holding a dead pointer during LoseFocus and its own destruction.
    fEditor->SetInputFilter(nullptr);
    fEditor->LoseFocus(nullptr);
}

std::u16string VGridInputTextBox::EditedTextOf(const GridCellValue& value) const
{
    std::u16string text;
    // The column's date format matters in this call alone; the fallback text has one fixed form
    // for each kind.
    if (GridVariables().EditText(value, fDateFormat, &text))
        return text;
    return GridValueText(value);
}

void VGridInputTextBox::SetValue(const GridCellValue& value, bool selectAll)
{
    const std::u16string text = EditedTextOf(value);
    // The old text and selection are taken before the replacement, since they decide the new
    // selection below.
    const std::u16string old = fEditor->GetCharacters();
    int32_t start = 0, end = 0;
    fEditor->GetSelection(&start, &end);
    // The text and the selection change as one batch, the control's
    // drawing held off meanwhile.
    VNoDrawFrameTextEdit noDraw(fEditor.get());
    if (fFilter != nullptr) {
        // The filter lays the text into its mask and places the caret on
        // its first input position itself.
        VText laid;
        TextEditStringFromUnits(text, laid);
        fFilter->SetEditFrameText(laid, *fEditor);
        fEditor->ClearUndo();
        // With a mask, the caret the filter has placed is left alone, even when selectAll is asked
        // for.
        if (selectAll && fFilter->GetMask().empty())
            fEditor->SetSelection(0, -1);
        return;
    }
    fEditor->SetCharacters(text, kTextEditReplaceAll);
    fEditor->ClearUndo();
    if (text.empty())
        return;
    // A fully selected old text leads to a fully selected new one, whatever its length: with "12"
    // selected from 0 to 2, a new "3456" is selected whole, not just its first two characters.
    if (selectAll || (!old.empty() && start == 0 && end >= int32_t(old.size())))
        fEditor->SetSelection(0, -1);
    else if (!old.empty())
        fEditor->SetSelection(start, end);
    else
        fEditor->SetSelection(int32_t(text.size()), int32_t(text.size()));   // no selection: the caret at the end
}

std::u16string VGridInputTextBox::TextToRead() const
{
    std::u16string text = fEditor->GetCharacters();
    // Dates and times are read from the full text; the others without the
    // filter's literal characters.
    if (fFilter != nullptr && fEditor->valueKind != 6 && fEditor->valueKind != 7) {
        VText value;
        fFilter->GetEditFrameText(value, *fEditor);
        text = TextEditUnitsOf(value);
    }
    return text;
}

int32_t VGridInputTextBox::ReadValue(GridCellValue* value) const
{
    // The two lists are the ones set on the editor through Editor(), so they have to be in place
    // before the value is read.
    return GridVariables().ReadEntry(TextToRead(), fEditor->valueKind, fEditor->requiredList, fEditor->excludedList,
        value);
}

std::optional<GridCellValue> VGridInputTextBox::GetValue() const
{
    // Parses locally with ParseEditedText, without the required and excluded lists that ReadValue
    // hands on.
    const std::u16string text = TextToRead();
    GridCellValue value;
    if (!ParseEditedText(text, fEditor->valueKind, &value))
        return std::nullopt;
    return value;
}

int16_t VGridInputTextBox::DoKey(const VKeySwitch& key)
{
    return fEditor->DoKey(key);
}

void VGridInputTextBox::Click(VClic& click)
{
    fEditor->ForwardClick(click);
}

void VGridInputTextBox::SelectAll()
{
    fEditor->SetSelection(0, -1);
}

void VGridInputTextBox::Draw(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height,
    int32_t lineColor)
{
    if (width <= 0 || height <= 0)
        return;
    // The clip saver restores the painter's clip when the method ends, so the narrowing here does
    // not reach later cells.
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(x, y, width, height), /*intersect=*/true);
    painter.SetFillRGB(0xFF, 0xFF, 0xFF);
    painter.SetFillPattern(kPatternSolid);
    painter.FillRectXYWH(x, y, width, height);
    // A negative colour means the default grey; otherwise the low 24 bits are red, green and blue,
    // so 0x112233 gives 0x11, 0x22 and 0x33.
    const uint32_t rgb = lineColor < 0 ? 0xAAAAAAu : uint32_t(lineColor);
    painter.SetLineRGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
    // Grid lines run along the last pixel column or row inside the cell: with x 10 and width 50,
    // the right line is at 59.
    if (rightLine)
        painter.DrawLine(x + width - 1, y, x + width - 1, y + height - 1);
    if (bottomLine)
        painter.DrawLine(x, y + height - 1, x + width - 1, y + height - 1);
    (void)painter.GetFontAscent();   // makes the font
    // The editor follows the painter's font, changed just when it differs. This has to come before
    // the line height is asked for, which places the text.
    if (NativeFont* native = painter.GetNativeFont(); native != fEditor->GetTextFont())
        fEditor->SetTextFont(native);
    // The editor covers the cell inset by 2 pixels (less what is kept at
    // the right), its text at the bottom.
    const int32_t innerWidth = std::max(0, width - 4 - fReservedRight);
    const int32_t lineHeight = fEditor->GetLineHeight();
    const int32_t innerHeight = std::max(0, height - 3);
    // Pushes a single line to the bottom: a height of 20 leaves 17 inside, and a line of 12 starts
    // at y + 1 + 5. A line taller than the cell starts at y + 1 and is clipped below.
    const int32_t top = y + 1 + std::max(0, innerHeight - lineHeight);
    fEditor->Resize(innerWidth, std::min(innerHeight, std::max(lineHeight, 1)), /*redraw=*/0);
    VPainterClipSaver inner(painter);
    painter.ClipToRect(VShape(x + 2, y + 1, innerWidth, innerHeight), /*intersect=*/true);
    VPainterOriginGuard origin(painter, x + 2, top);
    fEditor->DrawContent(painter);
}

void VGridInputTextBox::ShowChoiceText(const std::u16string& text)
{
    if (fFilter != nullptr) {
        VText laid;
        TextEditStringFromUnits(text, laid);
        fFilter->SetEditFrameText(laid, *fEditor);
    } else {
        fEditor->SetCharacters(text, kTextEditReplaceAll);
    }
    // With a mask, the selection stays as the filter set it. The changed flag is then set by hand,
    // as a picked choice must count as an edit though nothing was typed.
    if (fFilter == nullptr || fFilter->GetMask().empty())
        fEditor->SetSelection(0, -1);
    fEditor->SetChanged(true);
}

VGridInputTextBoxWithDropDown::VGridInputTextBoxWithDropDown(int32_t valueKind, const std::u16string& entryFilter,
    std::vector<std::u16string> choices)
    : VGridInputTextBox(valueKind, entryFilter)
    , fDropDown(std::move(choices))
{
    fDropDown.Command().current = 0;
    // The arrow and a pixel on each side of it.
    fReservedRight = 7 + 2;
}

void VGridInputTextBoxWithDropDown::SetValue(const GridCellValue& value, bool selectAll)
{
    // The matching choice becomes the point StepChoice goes on from.
    fDropDown.Command().current = fDropDown.Command().ChoiceIndex(GridValueText(value));
    fDropDown.SetValue(value);
    VGridInputTextBox::SetValue(value, selectAll);
}

bool VGridInputTextBoxWithDropDown::StepChoice(uint8_t character)
{
    if (character != 30 && character != 31)
        return false;
    GridControlCommand& command = fDropDown.Command();
    const int32_t count = int32_t(command.choices.size());
    if (count == 0)
        return false;
    // A reference, so stepping updates the command's own choice. With three choices and none
    // current, Up goes to 3 and Down to 1; from 3, Down stays at 3 but shows that text again.
    int32_t& current = command.current;
    if (character == 30)
        current = current <= 0 || current > count ? count : std::max(1, current - 1);
    else
        current = current <= 0 || current > count ? 1 : std::min(count, current + 1);
    ShowChoiceText(command.choices[size_t(current - 1)]);
    return true;
}

void VGridInputTextBoxWithDropDown::Draw(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height,
    int32_t lineColor)
{
    // The base draws first because it fills the whole cell white; the arrow would vanish under it
    // otherwise.
    VGridInputTextBox::Draw(painter, x, y, width, height, lineColor);
    if (width <= 0 || height <= 0)
        return;
    // Drawn over the cell as the painter places it; the place the grid
    // view gave (for its list) stays.
    const GridRect kept = fDropDown.Bounds();
    fDropDown.Place({x, y, width, height});
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(x, y, width, height), /*intersect=*/true);
    fDropDown.Draw(painter);
    fDropDown.Place(kept);
}

bool VGridInputTextBoxWithDropDown::PressDropDown(const GridRect& cell, int32_t x, int32_t y)
{
    // Placed before the hit test, which has to go by the cell just pressed. The new place remains
    // even when the press turns out to be elsewhere.
    fDropDown.Place(cell);
    if (!fDropDown.HitTest(x, y) || !fDropDown.IsEnabled() || fDropDown.Command().choices.empty())
        return false;
    // The list opens on the choice the edited text names.
    GridControlCommand& command = fDropDown.Command();
    // Looked up from the text as it stands now, since typing may have moved it away from the
    // choice last stepped to.
    command.current = command.ChoiceIndex(Text());
    GridCellValue shown;
    shown.kind = 8;
    shown.text = Text();
    fDropDown.SetValue(shown);
    SelectAll();
    return fDropDown.TrackClick(x, y);
}

void VGridInputTextBoxWithDropDown::TakeDropDownChoice()
{
    GridControlCommand& command = fDropDown.Command();
    // No choice, or one outside the list, leaves the edited text and its modified state untouched.
    if (command.current < 1 || command.current > int32_t(command.choices.size()))
        return;
    ShowChoiceText(command.choices[size_t(command.current - 1)]);
}
