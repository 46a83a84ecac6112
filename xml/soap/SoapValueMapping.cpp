/*
 * Turns value-cell kinds into XML Schema type names and back, and takes sizes and dates out of
 * short texts. The two directions are not inverses: an integer and a long integer both go out as
 * "int", which comes back as the long integer kind. Type names are matched by the words they
 * contain, so an unknown one falls back to text instead of failing. The functions do not call each
 * other, and the names they return are string literals that no caller may free.
 */
#include "xml/soap/SoapValueMapping.h"

#include "framework/util/ValueCell.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

const char kXsdNamespace2001[] = "http://www.w3.org/2001/XMLSchema";
const char kXsiNamespace1999[] = "http://www.w3.org/1999/XMLSchema-instance";
const char kXsiNamespace2001[] = "http://www.w3.org/2001/XMLSchema-instance";

namespace {

// Both texts must be in lower case already, since the search itself is case-sensitive.
bool Contains(const std::string& lowered, const char* word)
{
    return lowered.find(word) != std::string::npos;
}

} // namespace

const char* XsdTypeName(uint8_t kind, int32_t mode)
{
    switch (kind) {
    case kCellReal:
    case kCellRealArray:
        return "float";
    case kCellDate:
    case kCellDateArray:
        return "date";
    case kCellBoolean:
    case kCellBooleanArray:
        return "boolean";
    case kCellInteger:
    case kCellLongint:
    case kCellIntegerArray:
    case kCellLongintArray:
    case kCellLong64:
        return "int";
    case kCellTime:
    case kCellTimeArray:
        return "time";
    case kCellBlob:
        return mode == 2 ? "string" : "base64Binary";
    case kCellString:
    case kCellText:
    case kCellUndefined:
    case kCellOpaque:
    case kCellTextArray:
    case kCellStringArray:
    case kCellFixedString:
        return "string";
    default:
        // Mode 0 alone has a fallback for an unlisted kind. Modes 1 and 2 both give null here, so
        // their callers must test the result.
        return mode == 0 ? "string" : nullptr;
    }
}

uint8_t XsdTypeToKind(const std::string& type, bool arrayItems)
{
    // The first ":" ends the prefix: "xsd:int" gives "int", and a name without a colon is kept
    // whole.
    std::string name = type.substr(type.find(':') == std::string::npos ? 0 : type.find(':') + 1);
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!arrayItems) {
        if (Contains(name, "boolean"))
            return kCellBoolean;
        if (Contains(name, "int"))
            return kCellLongint;
        // The order of these tests decides names that hold two words: "dateTime" contains both
        // "time" and "date", and is a time because this test comes first.
        if (Contains(name, "time"))
            return kCellTime;
        if (Contains(name, "float") || Contains(name, "double"))
            return kCellReal;
        if (Contains(name, "date"))
            return kCellDate;
        if (Contains(name, "string"))
            return kCellText;
        if (Contains(name, "base64binary"))
            return kCellBlob;
        return kCellText;
    }
    if (Contains(name, "boolean"))
        return kCellBooleanArray;
    // Times inside an array are read as long integers, unlike the scalar case above, and
    // "dateTime" items go the same way.
    if (Contains(name, "int") || Contains(name, "time"))
        return kCellLongintArray;
    if (Contains(name, "float") || Contains(name, "double"))
        return kCellRealArray;
    if (Contains(name, "date"))
        return kCellDateArray;
    if (Contains(name, "string"))
        return kCellTextArray;
    return kCellText;
}

int32_t ArraySizeFromBrackets(const std::string& type, int32_t limit)
{
    const size_t open = type.rfind('[');
    if (open == std::string::npos)
        return 0;
    const size_t close = type.find(']', open);
    if (close == std::string::npos)
        return 0;
    int64_t count = 0;
    for (size_t i = open + 1; i < close; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(type[i])))
            return 0;   // several dimensions are not read
        // The cap is applied at each digit, so a long row of digits cannot overflow: with limit
        // 100, "[2500]" runs 2, 25, 100, 100.
        count = std::min<int64_t>(count * 10 + (type[i] - '0'), limit);
    }
    return int32_t(count);
}

bool ParseXsdDate(const std::string& text, int32_t* year, int32_t* month, int32_t* day)
{
    const size_t first = text.find('-');
    if (first == std::string::npos)
        return false;
    const size_t second = text.find('-', first + 1);
    // For "2004-02-29T10:00:00" the dashes are at 4 and 7 and the "T" at 10, so the day is the two
    // characters from 8. "2004-02" has no second dash and gives day 0. No range is checked, so
    // month 13 passes through.
    const size_t end = second == std::string::npos ? std::string::npos : text.find('T', second + 1);
    *year = std::atoi(text.substr(0, first).c_str());
    *month = std::atoi(text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1).c_str());
    *day = second == std::string::npos ? 0 : std::atoi(text.substr(second + 1, end == std::string::npos ? std::string::npos : end - second - 1).c_str());
    return true;
}

const char* SoapNamespaceUri(int32_t version, int32_t which)
{
    if (version == 1)
        return which == 0 ? "http://www.w3.org/2003/05/soap-envelope"
            : which == 1 ? "http://www.w3.org/2003/05/soap-encoding" : "";
    if (version == 0)
        return which == 0 ? "http://schemas.xmlsoap.org/soap/envelope/"
            : which == 1 ? "http://schemas.xmlsoap.org/soap/encoding/" : "";
    return "";
}
