/*
 * Carries errors, texts and arguments between the XML commands and the language. Reading turns a
 * literal or a variable into a string; writing first looks at the kind the variable holds and
 * picks the matching store call. Access to a variable has a fixed order: GetVarArg must succeed,
 * VariableValueCell is then read, and ReleaseVariableValue ends it. Text passes between Mac Roman
 * and UTF-16 through VText. Document locations are completed with the current folder when they are
 * relative.
 */
#include "language/xml/XmlCommandText.h"

#include "language/xml/XmlDocumentRegistry.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/BlobCommands.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"
#include "platform/toolbox/TbMemory.h"

#include "framework/core/VText.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr uint8_t kVariableToken = 9;
// Limits what AssignTextToArg puts into text, string and undefined variables; a BLOB gets the full
// text.
constexpr size_t kMaxStoredText = 32000;

std::string PString(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Callers put the result behind a single length byte, which can count no further than 255.
std::string CutName(const std::string& text)
{
    return text.substr(0, std::min<size_t>(text.size(), 255));
}

} // namespace

// The extra text is cut to 255 bytes, and an empty one is passed on as null. LastLanguageError is
// set only while it is still 0, so a code already there stands and the first error is the one the
// method sees.
void ReportXmlError(int16_t item, int16_t code, const std::string& extra)
{
    unsigned char text[256];
    const std::string cut = CutName(extra);
    text[0] = uint8_t(cut.size());
    std::memcpy(text + 1, cut.data(), cut.size());
    ReportXmlCommandError(item, code, extra.empty() ? nullptr : text);
    SetOKStatus(0);
    // The statement fails with the code: an installed error handler runs
    // with it in ERROR.
    if (LastLanguageError == 0)
        LastLanguageError = code;
}

std::string FormatParseMessage(const std::u16string& message, int32_t line, int32_t column)
{
    return XmlToMac(message) + " : line " + std::to_string(line) + ", column " + std::to_string(column) + ".";
}

// The text is handed over as a C string, so it ends at its first zero byte. The output is sized
// from the converted text, not from the byte count.
std::u16string MacToXml(const std::string& mac)
{
    VText text;
    text.FromCString(mac.c_str(), kSourceMacRoman);
    std::u16string out(size_t(text.GetLength()), u'\0');
    if (!out.empty())
        text.ToUniChars(reinterpret_cast<UniChar*>(out.data()), 0, int32_t(out.size()));
    return out;
}

std::string XmlToMac(const char16_t* units)
{
    if (units == nullptr || *units == 0)
        return std::string();
    VText text;
    text.FromUniCString(reinterpret_cast<const UniChar*>(units));
    // One byte more than the length leaves room for the terminating zero; Mac Roman needs one byte
    // per character. The resize below then drops the terminator from the string.
    std::string out(size_t(text.GetLength()) + 1, '\0');
    text.ToCString(out.data(), int32_t(out.size()), kSourceMacRoman);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Goes through the pointer form, so an embedded zero unit ends the text.
std::string XmlToMac(const std::u16string& text)
{
    return XmlToMac(text.c_str());
}

// Arguments count from 1. The range is tested first, so IsArgOmitted is not asked about a number
// outside the frame.
bool HasArg(const CommandFrame* frame, int16_t n)
{
    return n >= 1 && n <= frame->argumentCount && !IsArgOmitted(frame, n);
}

// Variables and other arguments take separate routes. In both, a text handle is tried first
// because it can carry more than 255 characters, and the short string form is the fallback.
std::string GetArgAsText(const CommandFrame* frame, int16_t n)
{
    if (!HasArg(frame, n))
        return std::string();
    const uint8_t* record = ArgRecord(frame, n);
    if (record != nullptr && IsReferenceArg(record)) {
        // A variable: a BLOB gives its bytes, a text its characters, any
        // other value its text form.
        if (record[0] != kVariableToken || GetVarArg(frame, n) == nullptr)
            return std::string();
        const ValueCell* value = VariableValueCell();
        std::string text;
        if (CellType(value) == kCellBlob) {
            Handle data = CellHandle(value, kCellDataHandleOffset);
            const int32_t size = CellLong(value, kCellDataSizeOffset);
            // Takes the smaller of the recorded size and the block's real size, so the copy stays
            // inside the handle.
            if (data != nullptr && *data != nullptr && size > 0)
                text.assign(*data, size_t(std::min(size, TbGetHandleSize(data))));
        } else if (OwnedHandle chars = ValueToTextHandle(value)) {
            text.assign(*chars.Get(), size_t(TbGetHandleSize(chars.Get())));
        } else {
            unsigned char string[256];
            if (ValueToPString(value, string))
                text = PString(string);
        }
        // The value has been copied into the string by now; the cell must not be read after this.
        ReleaseVariableValue(false);
        return text;
    }
    OwnedHandle text(GetArgTextHandle(frame, n));
    if (text)
        return std::string(*text.Get(), size_t(TbGetHandleSize(text.Get())));
    unsigned char string[256];
    GetArgPString(frame, n, string);
    return PString(string);
}

void AssignTextToArg(const std::string& text, const CommandFrame* frame, int16_t n)
{
    if (!HasArg(frame, n))
        return;
    const uint8_t* record = ArgRecord(frame, n);
    if (record == nullptr || !IsReferenceArg(record) || record[0] != kVariableToken)
        return;
    if (GetVarArg(frame, n) == nullptr)
        return;
    // Only the kind is needed here, so the variable is released before one of the store calls
    // below takes the argument up again.
    const uint8_t kind = CellType(VariableValueCell());
    ReleaseVariableValue(false);
    switch (kind) {
    case kCellReal:
        // Text without a leading number stores 0.
        SetVarArgReal(frame, n, std::strtod(text.c_str(), nullptr));
        break;
    case kCellInteger:
    case kCellLongint:
        // Reading stops at the first character that is not a digit, so "12.7" stores 12.
        SetVarArgLong(frame, n, int32_t(std::strtol(text.c_str(), nullptr, 10)));
        break;
    case kCellBoolean: {
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(c)); });
        // Only "true", in upper or lower case, and "1" give true. SoapTextToValue decides the
        // other way round: there an unknown word counts as true.
        SetVarArgBool(frame, n, lower == "true" || lower == "1" ? 1 : 0);
        break;
    }
    case kCellBlob:
        (void)StoreBlob(frame, n, BlobBytes(text.begin(), text.end())); // reports its own error
        break;
    case kCellString:
    case kCellFixedString:
    case kCellText:
    case kCellUndefined:
    case kCellOpaque:
        SetVarArgBytes(frame, n, text.data(), int32_t(std::min(text.size(), kMaxStoredText)));
        break;
    default:
        // Arrays, pictures, dates and times keep their value.
        break;
    }
}

void AssignNameToArg(const std::string& name, const CommandFrame* frame, int16_t n)
{
    if (!HasArg(frame, n))
        return;
    const std::string cut = CutName(name);
    unsigned char string[256];
    string[0] = uint8_t(cut.size());
    std::memcpy(string + 1, cut.data(), cut.size());
    SetVarArgString(frame, n, string);
}

// Both keys start at 0, which names nothing, so a missing argument leads to a failed lookup and
// not to stale keys.
void GetElementRefArg(const CommandFrame* frame, uint32_t* documentKey, uint32_t* nodeKey)
{
    *documentKey = 0;
    *nodeKey = 0;
    OwnedHandle text(HasArg(frame, 1) ? GetArgTextHandle(frame, 1) : nullptr);
    if (!text)
        return;
    ParseElementReference(std::string(*text.Get(), size_t(TbGetHandleSize(text.Get()))), documentKey, nodeKey);
}

void SetElementRefResult(CommandFrame* frame, uint32_t documentKey, uint32_t nodeKey)
{
    // Without a place for the result there is nothing to write.
    if (frame->result != nullptr)
        SetResultStringText(frame, FormatElementReference(documentKey, nodeKey));
}

bool StoreAttributeArrays(const CommandFrame* frame, int16_t n, const std::vector<std::string>& names,
    const std::vector<std::string>& values)
{
    // Fills the scratch array and copies it to the variable. Both arrays go through the same
    // scratch array, so one must be stored before the next is prepared. Its elements count from 1,
    // and each item is cut to 255 bytes.
    const auto store = [&](int16_t at, const std::vector<std::string>& items) {
        PrepareStringArrayArg(frame, at, int32_t(items.size()));
        for (size_t i = 0; i < items.size(); ++i) {
            const std::string cut = CutName(items[i]);
            unsigned char string[256];
            string[0] = uint8_t(cut.size());
            std::memcpy(string + 1, cut.data(), cut.size());
            SetScratchArrayString(int32_t(i + 1), string);
        }
        StoreScratchArrayToVarArg(frame, at);
    };
    // Without a names array the call succeeds and writes nothing, even if a values array is given.
    if (!HasArg(frame, n))
        return true;
    store(n, names);
    if (!HasArg(frame, int16_t(n + 1))) {
        ReportXmlError(2, kXmlErrMissingValue);
        return false;
    }
    store(int16_t(n + 1), values);
    return true;
}

// --- locations ---

bool IsUrlOrAbsoluteLocation(const std::string& location)
{
    return location.find("http:/") != std::string::npos || location.find("file:/") != std::string::npos
        || (!location.empty() && location[0] == '/');
}

std::string ResolveDocumentLocation(const std::string& location, bool* exists)
{
    if (IsUrlOrAbsoluteLocation(location)) {
        // Reading location[0] needs no length check, because an empty location does not get into
        // this branch.
        if (exists != nullptr && location[0] == '/')
            *exists = access(location.c_str(), F_OK) == 0;
        return location;
    }
    char folder[4096];
    // If the current folder cannot be read, the location goes back unchanged and *exists is not
    // written, as with a URL; callers should give it a starting value.
    if (getcwd(folder, sizeof folder) == nullptr)
        return location;
    // In the folder "/work", "data/a.xml" becomes "/work/data/a.xml".
    const std::string path = std::string(folder) + "/" + location;
    if (exists != nullptr)
        *exists = access(path.c_str(), F_OK) == 0;
    return path;
}
