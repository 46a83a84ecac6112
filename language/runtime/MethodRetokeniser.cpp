/*
 * Prints a method's stored token lines as one Mac text and parses an edited text back into stored
 * lines. MethodToText loads the code for the id and keeps both the text and the header rectangle
 * that came with it. TextToMethod splits the text at carriage returns, parses the pieces and saves
 * them under the id with that rectangle. If nothing was loaded before, the save uses the
 * rectangle's default.
 */
#include "language/runtime/MethodRetokeniser.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/core/HandleHelpers.h"
#include "framework/core/SharedUniString.h"
#include "language/runtime/Detokenizer.h"
#include "language/runtime/EditorParser.h"
#include "platform/toolbox/TbMemory.h"
#include "structure/MethodCode.h"

namespace {

// The Mac text of a UTF-16 text without its style codes.
std::string RetokeniserMacText(const SharedUniString& text)
{
    Handle mac = text.StripInlineCodes().ToMacTextHandle();
    if (mac == nullptr)
        return std::string();
    // A negative size would wrap to a huge size_t, so it is raised to 0 first.
    std::string out(*mac, size_t(std::max<int32_t>(TbGetHandleSize(mac), 0)));
    TbDisposeHandle(mac);
    return out;
}

} // namespace

CMethodRetokeniser::CMethodRetokeniser(int16_t codeId, Handle tableDefinition)
    : fCodeId(codeId), fTableDefinition(tableDefinition)
{
}

int16_t CMethodRetokeniser::MethodToText()
{
    fText.clear();
    int16_t count = 0;
    Rect header{};
    Handle chunks = LoadMethodCode(fCodeId, &count, &header);
    // Null with a count of 0 is taken as a method without lines and answers 0; with another count
    // the memory error is returned.
    if (chunks == nullptr)
        return count == 0 ? int16_t(0) : TbMemError();
    fHeader = header;
    // Tokenized code has a negative count, so -12 means twelve lines. The loop also stops at the
    // slots the handle has room for.
    const int32_t lines = count < 0 ? -int32_t(count) : count;
    const int32_t slots = TbGetHandleSize(chunks) / int32_t(sizeof(Handle));
    for (int32_t i = 0; i < lines && i < slots; ++i) {
        Handle line = reinterpret_cast<Handle*>(*chunks)[i];
        SharedUniString printed;
        if (line != nullptr) {
            CTokens2Text printer(line, fTableDefinition);
            printer.GetText(&printed);
        }
        std::string text = RetokeniserMacText(printed);
        // A return inside a printed line would become an extra line when TextToMethod splits the
        // text.
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        if (i != 0)
            fText += '\r';
        fText += text;
    }
    DisposeHandleArray(&chunks, &count);
    return 0;
}

int16_t CMethodRetokeniser::TextToMethod()
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = fText.find('\r', start);
        // An empty text still gives one empty line, and a text ending in a return gives an empty
        // last line.
        lines.push_back(fText.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (lines.size() > size_t(kMethodMostLines))
        return kErrMethodTooManyLines;
    int16_t count = int16_t(lines.size());
    Handle chunks = TbNewHandle(int32_t(lines.size() * sizeof(Handle)));
    if (chunks == nullptr)
        return TbMemError() != 0 ? TbMemError() : int16_t(-108);
    // Zeroed slots let the array be disposed after a failure halfway, when later lines have no
    // code yet.
    std::memset(*chunks, 0, lines.size() * sizeof(Handle));
    int16_t error = 0;
    for (size_t i = 0; i < lines.size() && error == 0; ++i) {
        CParser parser(/*methodsWithCodeOnly=*/1);
        SharedUniString line;
        if (!line.AssignMacCString(lines[i].c_str())) {
            error = TbMemError() != 0 ? TbMemError() : int16_t(-108);
            break;
        }
        (void)parser.Parse(fTableDefinition, line);   // a faulty line is saved as parsed
        // The array takes over the released code handle, which DisposeHandleArray lets go below.
        reinterpret_cast<Handle*>(*chunks)[i] = parser.TakeCode().Release();
    }
    if (error == 0) {
        // A negative count: the lines are tokenized code.
        error = SaveMethodCode(&fCodeId, chunks, int16_t(-count), &fHeader);
    }
    DisposeHandleArray(&chunks, &count);
    return error;
}
