#include "chart/objects/ChartTextTable.h"

#include "chart/charts/ChartData.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace plotwell {

namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kReturn = 13;
constexpr size_t kLongestCell = 255;

using Row = std::vector<std::string_view>;

// The kinds a cell or a column holds, from the narrowest number up, then
// dates; text holds everything.
enum class Kind { kNone, kInteger, kLong, kReal, kDate, kText };

struct Cell {
    Kind kind = Kind::kNone;
    double number = 0;
    ChartDate date{};
    std::string_view text;
};

// The position after the row end at i (a CR, a CR LF pair or a lone LF),
// or i when none starts there.
int32_t PastRowEnd(const uint8_t* text, int32_t length, int32_t i)
{
    if (text[i] == kReturn)
        return i + 1 < length && text[i + 1] == kLineFeed ? i + 2 : i + 1;
    return text[i] == kLineFeed ? i + 1 : i;
}

// The rows and their cells; a row end at the very end starts no row.
std::vector<Row> SplitRows(const uint8_t* text, int32_t length)
{
    std::vector<Row> rows;
    Row row;
    int32_t start = 0;
    int32_t i = 0;
    const auto cell = [&](int32_t end) {
        row.emplace_back(reinterpret_cast<const char*>(text) + start,
            std::min<size_t>(size_t(end - start), kLongestCell));
    };
    bool rowEnded = false;
    while (i < length) {
        if (text[i] == kTab) {
            cell(i);
            start = ++i;
            rowEnded = false;
            continue;
        }
        const int32_t next = PastRowEnd(text, length, i);
        if (next == i) {
            ++i;
            rowEnded = false;
            continue;
        }
        cell(i);
        rows.push_back(std::move(row));
        row.clear();
        start = i = next;
        rowEnded = true;
    }
    if (!rowEnded) {
        cell(length);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool HasDecimalPoint(std::string_view text)
{
    const char point = gChart != nullptr && gChart->decimalPoint != 0 ? char(gChart->decimalPoint) : '.';
    return text.find(point) != std::string_view::npos;
}

// An empty cell is not parsed (kind none). A date in the module's date
// order is a date. A number without a decimal point that fits 16 bits is
// an integer, 32 bits a long integer; any other finite number a real;
// everything else text.
Cell ParseCell(std::string_view text)
{
    Cell cell;
    cell.text = text;
    if (text.empty())
        return cell;
    unsigned char pascal[256];
    pascal[0] = uint8_t(text.size());
    std::memcpy(pascal + 1, text.data(), text.size());
    if (ParseDateText(pascal, &cell.date)) {
        cell.kind = Kind::kDate;
        return cell;
    }
    double value = 0;
    if (!ParseReal(pascal, &value) || !std::isfinite(value)) {
        cell.kind = Kind::kText;
        return cell;
    }
    cell.number = value;
    const bool whole = !HasDecimalPoint(text) && std::trunc(value) == value;
    if (whole && value >= -32768 && value <= 32767)
        cell.kind = Kind::kInteger;
    else if (whole && value >= -2147483648.0 && value <= 2147483647.0)
        cell.kind = Kind::kLong;
    else
        cell.kind = Kind::kReal;
    return cell;
}

// The kind of the cells given and the longest of them: the first non-empty
// cell sets it, a wider number widens it; text, or dates among numbers,
// make it text.
Kind KindOf(const std::vector<std::string_view>& cells, size_t* longest)
{
    Kind kind = Kind::kNone;
    *longest = 0;
    for (std::string_view text : cells) {
        *longest = std::max(*longest, text.size());
        if (kind == Kind::kText)
            continue;   // only the length still matters
        const Kind cell = ParseCell(text).kind;
        if (cell == Kind::kNone)
            continue;
        if (kind == Kind::kNone)
            kind = cell;
        else if (cell == Kind::kText || (cell == Kind::kDate) != (kind == Kind::kDate))
            kind = Kind::kText;
        else
            kind = std::max(kind, cell);
    }
    return kind;
}

int16_t ValueTypeOf(Kind kind)
{
    switch (kind) {
    case Kind::kInteger: return kValueInteger;
    case Kind::kLong: return kValueLong;
    case Kind::kReal: return kValueReal;
    case Kind::kDate: return kValueDate;
    default: return kValueString;
    }
}

// A value array of the kind holding the cells, one an element; cells that
// do not parse (or, in a number array, hold text; in a date array, no
// date) take the kind's empty value; numbers are converted as the kind
// keeps them (truncated toward zero into integers).
OSErr MakeArray(Kind kind, const std::vector<std::string_view>& cells, size_t longest, Handle* out)
{
    const int16_t type = ValueTypeOf(kind);
    const OSErr err = NewValueArray(int16_t(type == kValueString ? longest : 0), type, int32_t(cells.size()), out);
    if (err != 0)
        return err;
    uint8_t element[kLongestCell + 1];
    for (size_t i = 0; i < cells.size(); ++i) {
        std::memset(element, 0, sizeof element);
        const Cell cell = ParseCell(cells[i]);
        const bool number = cell.kind != Kind::kNone && cell.kind != Kind::kText && cell.kind != Kind::kDate;
        switch (type) {
        case kValueInteger: {
            const int16_t v = number ? int16_t(int32_t(std::clamp(cell.number, -2147483648.0, 2147483647.0))) : 0;
            std::memcpy(element, &v, sizeof v);
            break;
        }
        case kValueLong: {
            const int32_t v = number ? int32_t(std::clamp(cell.number, -2147483648.0, 2147483647.0)) : 0;
            std::memcpy(element, &v, sizeof v);
            break;
        }
        case kValueReal: {
            const double v = number ? cell.number : 0.0;
            std::memcpy(element, &v, sizeof v);
            break;
        }
        case kValueDate: {
            const ChartDate v = cell.kind == Kind::kDate ? cell.date : ChartDate{};
            std::memcpy(element, &v, sizeof v);
            break;
        }
        default:
            element[0] = uint8_t(cell.text.size());
            std::memcpy(element + 1, cell.text.data(), cell.text.size());
            break;
        }
        SetValueCell(*out, int32_t(i + 1), element);
    }
    return 0;
}

// The cells of a column over the data rows.
std::vector<std::string_view> Column(const std::vector<Row>& rows, size_t column)
{
    std::vector<std::string_view> cells;
    cells.reserve(rows.size() - 1);
    for (size_t r = 1; r < rows.size(); ++r)
        cells.push_back(column < rows[r].size() ? rows[r][column] : std::string_view());
    return cells;
}

} // namespace

bool CountTextTable(const uint8_t* text, int32_t length, int32_t* columns, int32_t* rows)
{
    *columns = 0;
    *rows = 0;
    if (text == nullptr || length <= 0)
        return false;
    const std::vector<Row> split = SplitRows(text, length);
    for (size_t r = 0; r < split.size(); ++r) {
        *columns = int32_t(split[r].size());
        *rows = int32_t(r + 1);
        if (r > 0 && split[r].size() != split[r - 1].size())
            return false;
    }
    return true;
}

int16_t ReadTextTableAsSeries(const uint8_t* text, int32_t length, Handle* series, Handle* categories, Handle* names)
{
    *series = nullptr;
    *categories = nullptr;
    *names = nullptr;
    while (length > 0 && (text[length - 1] == kReturn || text[length - 1] == kLineFeed))
        --length;
    int32_t columns = 0;
    int32_t rowCount = 0;
    if (!CountTextTable(text, length, &columns, &rowCount) || columns < 2 || columns > kTextTableMaxColumns
        || rowCount < 2 || rowCount > kTextTableMaxRows)
        return kChartErrTextTable;
    const std::vector<Row> rows = SplitRows(text, length);
    // Every series column holds numbers (or nothing) before anything is made.
    std::vector<Kind> kinds(size_t(columns), Kind::kNone);
    std::vector<size_t> longest(size_t(columns), 0);
    for (size_t c = 0; c < size_t(columns); ++c) {
        kinds[c] = KindOf(Column(rows, c), &longest[c]);
        if (c > 0 && kinds[c] == Kind::kText)
            return kChartErrTextSeries;
        if (kinds[c] == Kind::kNone)
            kinds[c] = c > 0 ? Kind::kInteger : Kind::kText;
    }
    OSErr err = NewSeriesTable(int16_t(columns - 1), series);
    for (int16_t s = 1; s < columns && err == 0; ++s) {
        SetSeriesSource(*series, s, int16_t(s + 1));
        err = MakeArray(kinds[size_t(s)], Column(rows, size_t(s)), 0, &SeriesAt(*series, s)->values);
    }
    if (err == 0)
        err = MakeArray(kinds[0], Column(rows, 0), longest[0], categories);
    if (err == 0) {
        const std::vector<std::string_view> header(rows[0].begin() + 1, rows[0].end());
        size_t headerLongest = 0;
        Kind kind = KindOf(header, &headerLongest);
        if (kind == Kind::kNone)
            kind = Kind::kText;
        err = MakeArray(kind, header, headerLongest, names);
    }
    if (err != 0) {
        DisposeSeriesTable(series);
        DisposeValueArray(categories);
        DisposeValueArray(names);
    }
    return err;
}

} // namespace plotwell
