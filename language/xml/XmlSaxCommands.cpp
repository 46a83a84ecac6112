/*
 * Writes XML piece by piece into open documents and reads documents back as a series of numbered
 * events. Each open document is known by its file reference, which is the key to a SaxWriter in
 * one map and a SaxReader in another, each made by the first command that needs it. Writing
 * commands pass through the writer's formatter to the file, while reading steps the parser only
 * until an event is queued; the get commands then take that event's values. CloseSaxDocument,
 * installed as the close hook, ends open elements and drops both objects.
 */
#include "language/xml/XmlSaxCommands.h"

#include "language/xml/XmlCommandText.h"
#include "language/xml/XmlDocumentRegistry.h"

#include "xml/XMLKQUtils.h"
#include "xml/XmlLibrary.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/DocumentCommands.h"
#include "language/commands/VariableArguments.h"
#include "language/runtime/LanguageErrors.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbFiles.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace xercesc;

namespace {

constexpr int16_t kXmlErrNoSaxObject = 9915;
constexpr int16_t kXmlErrNoOpenElement = 9916;
constexpr int16_t kXmlErrAttributeArguments = 9917;
constexpr int16_t kXmlErrEncoding = 9919;
constexpr int16_t kXmlErrNoEvent = 9920;
constexpr int16_t kXmlErrNotOpen = 9921;
constexpr int16_t kXmlErrSaxParser = 9924;
constexpr int16_t kXmlErrSaxError = 9933;
constexpr int16_t kXmlErrSaxFatal = 9934;
// The most entity expansions one document may make.
constexpr XMLSize_t kEntityExpansionLimit = 100000;
// The most bytes of a document the reader takes.
constexpr int32_t kMaxReadBytes = 256 * 1024 * 1024;

// The XML output options: set by 858 for the writer it makes, and back to
// their start values at its end.
struct OutputOptions {
    std::u16string encoding = u"UTF-8";
    bool indentation = true;
    bool standalone = false;
};
// SaxWriter copies the indentation when it is constructed, but the encoding and standalone setting
// are read here again by WriteDeclaration. The options must therefore stay in place until
// GetSaxWriter has returned.
OutputOptions sOptions;

// Asking for the file position serves as the test: it succeeds only for a reference that is open,
// and it changes nothing in the file.
bool IsOpenFile(int16_t reference)
{
    int32_t position = 0;
    return reference > 0 && TbGetFPos(reference, &position) == 0;
}

// A number outside 1 to 32767 becomes 0, which IsOpenFile refuses. A plain cast would turn 65537
// into 1 and reach another document.
int16_t DocumentReference(const CommandFrame* frame)
{
    const int32_t reference = GetArgLong(frame, 1);
    return reference > 0 && reference <= INT16_MAX ? int16_t(reference) : 0;
}

// --- the writer ---

class FileTarget final : public XMLFormatTarget {
public:
    explicit FileTarget(int16_t reference) : fReference(reference) {}
    void writeChars(const XMLByte* const bytes, const XMLSize_t count, XMLFormatter* const) override
    {
        // The position is taken before the write, because a failed write may have moved it and the
        // second attempt must start at the same place.
        int32_t position = 0;
        const bool positioned = TbGetFPos(fReference, &position) == 0;
        int32_t written = int32_t(count);
        if (TbFSWrite(fReference, &written, bytes) != 0) {
            // Once more from where the write began, when that is known:
            // from anywhere else it would write over the document.
            written = int32_t(count);
            // The order of the tests matters: the second write happens only when the position was
            // known and could be set again. A failure is remembered for the target's whole life;
            // nothing clears it.
            if (!positioned || TbSetFPos(fReference, kTbFromStart, position) != 0
                || TbFSWrite(fReference, &written, bytes) != 0)
                fFailed = true;
        }
    }
    bool Failed() const { return fFailed; }

private:
    int16_t fReference;
    bool fFailed = false;
};

// Holds the state of one document being written: the open element names, the depth, whether the
// last start tag still lacks its closing bracket, and whether the output stands at the start of a
// line. Commands call CloseStartTag before writing anything else, or their output would land
// inside the unfinished tag.
class SaxWriter {
public:
    explicit SaxWriter(int16_t reference)
        : fReference(reference), fIndentation(sOptions.indentation), fTarget(reference)
    {
        try {
            // NoEscapes lets the writer's own brackets and quotes through unchanged. A character
            // the encoding cannot hold comes out as a numeric character reference. If this throws,
            // fFormatter stays null and WriteText writes nothing.
            fFormatter = std::make_unique<XMLFormatter>(XmlChars(sOptions.encoding), u"1.0", &fTarget,
                XMLFormatter::NoEscapes, XMLFormatter::UnRep_CharRef);
        } catch (...) {
            SetOKStatus(0);
        }
    }

    void WriteText(const std::u16string& text)
    {
        // Cleared even for empty text, so WriteNewLine has to set the flag after its own call to
        // WriteText.
        fLineStart = false;
        if (fFormatter == nullptr || text.empty())
            return;
        try {
            *fFormatter << XMLFormatter::NoEscapes << XmlChars(text);
        } catch (...) {
            SetOKStatus(0);
        }
    }
    // Whether a write to the file failed (a document opened for reading).
    bool WriteFailed() const { return fTarget.Failed(); }
    void WriteNewLine()
    {
        if (!fIndentation)
            return;
        WriteText(u"\r\n");
        fLineStart = true;
    }
    // Three spaces for each level, so depth 2 gives six. With indentation off the depth stays 0
    // and nothing is written.
    void WriteIndent()
    {
        std::u16string unit;
        for (int32_t i = 0; i < fDepth; ++i)
            unit += u"   ";
        WriteText(unit);
    }
    // The closing bracket is held back until something follows the start tag, so that an element
    // closed at once can end in the short form. Character data passes false, which puts the text
    // directly after the bracket with no line break inside the content.
    void CloseStartTag(bool newLine)
    {
        if (!fStartTagOpen)
            return;
        fStartTagOpen = false;
        WriteText(u">");
        if (newLine)
            WriteNewLine();
    }
    void WriteDeclaration()
    {
        // Only the comparison uses upper case, so utf-16 also gets its byte order mark; the
        // declaration keeps the spelling that was set.
        std::u16string upper = sOptions.encoding;
        std::transform(upper.begin(), upper.end(), upper.begin(),
            [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; });
        if (upper == u"UTF-16") {
            // Through the target, so that a failed write is remembered
            // like any other.
            const XMLByte mark[2] = {0xFF, 0xFE};
            // The two bytes are the little-endian UTF-16 mark. They bypass the formatter, which
            // would encode them as characters, and must come before the declaration.
            fTarget.writeChars(mark, 2, nullptr);
        }
        std::u16string text = u"<?xml version=\"1.0\" encoding=\"" + sOptions.encoding + u"\"";
        if (sOptions.standalone)
            text += u" standalone=\"yes\"";
        WriteText(text + u"?>");
        if (fIndentation) {
            WriteText(u"\r\n");
            fLineStart = true;
        }
    }
    void OpenElement(const std::u16string& startTag, const std::u16string& name)
    {
        fOpen.push_back(name);
        // The indent uses the depth before this element is counted, so an element lines up with
        // its siblings and its children go one level deeper.
        WriteIndent();
        fStartTagOpen = true;
        WriteText(startTag);
        if (fIndentation)
            ++fDepth;
    }
    // Ends the innermost open element; false when there is none. With indentation on, opening a
    // and b and closing twice gives a's start tag on one line, b in short form behind three spaces
    // on the next, and a's end tag on the third without indent, since the depth went 0, 1, 2, 1,
    // 0.
    bool CloseElement()
    {
        if (fOpen.empty())
            return false;
        const std::u16string name = fOpen.back();
        fOpen.pop_back();
        if (fIndentation && fDepth > 0)
            --fDepth;
        if (fStartTagOpen) {
            fStartTagOpen = false;
            WriteText(u"/>");
        } else {
            // After a child element the output is at a line start and the end tag is indented.
            // After character data it is not, and the end tag follows the text directly, so no
            // spaces are added to the content.
            if (fLineStart)
                WriteIndent();
            WriteText(u"</" + name + u">");
        }
        WriteNewLine();
        return true;
    }
    bool HasOpenElements() const { return !fOpen.empty(); }

private:
    int16_t fReference;
    int32_t fDepth = 0;
    bool fIndentation;
    bool fStartTagOpen = false;
    bool fLineStart = false;
    std::vector<std::u16string> fOpen;
    // Declared before the formatter, which keeps a pointer to it, so that the formatter is
    // destroyed first.
    FileTarget fTarget;
    std::unique_ptr<XMLFormatter> fFormatter;
};

std::map<int16_t, std::unique_ptr<SaxWriter>> sWriters;

// The writer of argument 1's document, made (with its declaration) when it
// has none; null, reported, when the reference is no open document.
SaxWriter* GetSaxWriter(const CommandFrame* frame)
{
    const int16_t reference = DocumentReference(frame);
    const auto found = sWriters.find(reference);
    if (found != sWriters.end())
        return found->second.get();
    if (!IsOpenFile(reference)) {
        ReportXmlError(2, kXmlErrNotOpen);
        return nullptr;
    }
    auto writer = std::make_unique<SaxWriter>(reference);
    // Any writing command may be a document's first, so the declaration goes out here, ahead of
    // that command's own output and at the file's current position.
    writer->WriteDeclaration();
    return (sWriters[reference] = std::move(writer)).get();
}

// The common body of the commands that write argument 2 between fixed marks. Characters and CDATA
// pass false for lineEnds, because a line break next to them would become part of the element's
// content.
void WriteWrapped(CommandFrame* frame, const char16_t* before, const char16_t* after, bool lineEnds)
{
    SaxWriter* writer = GetSaxWriter(frame);
    if (writer == nullptr)
        return;
    writer->CloseStartTag(lineEnds);
    writer->WriteText(before + MacToXml(GetArgAsText(frame, 2)) + after);
    if (lineEnds)
        writer->WriteNewLine();
    // The writer remembers a failure, so after one failed write this sets OK to 0 for each later
    // command on the same document too.
    SetOKStatus(writer->WriteFailed() ? 0 : 1);
}

void SaxWriteDoctype(CommandFrame* frame) { WriteWrapped(frame, u"<!DOCTYPE ", u">", true); }
void SaxWriteComment(CommandFrame* frame) { WriteWrapped(frame, u"<!-- ", u"-->", true); }
void SaxWriteInstruction(CommandFrame* frame) { WriteWrapped(frame, u"<?", u"?>", true); }
void SaxWriteCharacters(CommandFrame* frame) { WriteWrapped(frame, u"", u"", false); }
void SaxWriteCData(CommandFrame* frame) { WriteWrapped(frame, u"<![CDATA[", u"]]>", false); }

bool IsTextCell(const ValueCell* cell)
{
    return cell != nullptr
        && (CellType(cell) == kCellText || CellType(cell) == kCellFixedString || CellType(cell) == kCellString);
}

// The elements of text array argument n; false when it is no text array.
bool ReadTextArray(const CommandFrame* frame, int16_t n, std::vector<std::string>* items)
{
    // A negative count means no text array: the loop is skipped, but the scratch cell is still
    // released below. A count of 0 is an empty array and still answers true. Element 0 is not
    // read.
    const int32_t last = GetStringArrayArgCount(frame, n);
    for (int32_t i = 1; i <= last; ++i) {
        unsigned char element[256];
        // The element arrives with its length in the first byte, so it holds at most 255 bytes of
        // text.
        GetScratchArrayString(i, element);
        items->emplace_back(reinterpret_cast<const char*>(element + 1), element[0]);
    }
    // The copy read goes (a shared one is only forgotten).
    if (CurrentCommandProcess()->arraySharesVariable == 0)
        ClearValue(ScratchCell());
    else
        ResetCell(ScratchCell());
    return last >= 0;
}

// Builds the whole start tag as text first and then hands it to the writer. In the arrays form
// each pair of arguments may be two arrays or one name and one value; a mix of the two is an
// error.
void OpenElementCommand(CommandFrame* frame, bool arrays)
{
    SaxWriter* writer = GetSaxWriter(frame);
    if (writer == nullptr)
        return;
    // The parent's start tag is finished before the name is checked, so it is closed even when the
    // new name is refused.
    writer->CloseStartTag(true);
    const std::u16string name = MacToXml(GetArgAsText(frame, 2));
    if (!IsValidXmlName(name)) {
        ReportXmlError(2, kXmlErrBadName);
        return;
    }
    std::u16string tag = u"<" + name;
    bool failed = false;
    const auto append = [&](const std::string& attribute, const std::string& value) {
        if (attribute.empty()) {
            ReportXmlError(2, kXmlErrEmptyName);
            failed = true;
            return;
        }
        tag += u" " + MacToXml(attribute) + u"=\"" + MacToXml(value) + u"\"";
    };
    // Names are at 3, 5 and so on, each followed by its value. A last name without a value is not
    // used: with five arguments the loop takes 3 and 4 and stops, as 5 is not below 5.
    for (int16_t i = 3; i < frame->argumentCount && !failed; i += 2) {
        const int16_t v = int16_t(i + 1);
        if (!arrays) {
            // A pair whose name is no text is passed over without an error.
            if (IsTextCell(ArgValue(frame, i)))
                append(GetArgAsText(frame, i), GetArgAsText(frame, v));
            continue;
        }
        std::vector<std::string> names;
        std::vector<std::string> values;
        const bool namesArray = ReadTextArray(frame, i, &names);
        const bool valuesArray = ReadTextArray(frame, v, &values);
        if (namesArray && valuesArray) {
            // The names decide how many attributes there are: three names and two values give the
            // third an empty value, and surplus values are ignored.
            for (size_t j = 0; j < names.size() && !failed; ++j)
                append(names[j], j < values.size() ? values[j] : std::string());
        } else if (!namesArray && !valuesArray) {
            // One name and one value.
            const std::string attribute = GetArgAsText(frame, i);
            append(attribute, GetArgAsText(frame, v));
        } else {
            ReportXmlError(2, kXmlErrAttributeArguments);
            failed = true;
        }
    }
    // The element is opened even when an attribute was refused, with the attributes gathered so
    // far, so a later close command still finds its element. OK is then left as the error report
    // set it.
    writer->OpenElement(tag, name);
    if (!failed)
        SetOKStatus(writer->WriteFailed() ? 0 : 1);
}

void SaxOpenElement(CommandFrame* frame) { OpenElementCommand(frame, false); }
void SaxOpenElementWithArrays(CommandFrame* frame) { OpenElementCommand(frame, true); }

void SaxCloseElement(CommandFrame* frame)
{
    SaxWriter* writer = GetSaxWriter(frame);
    if (writer == nullptr)
        return;
    if (!writer->CloseElement()) {
        ReportXmlError(2, kXmlErrNoOpenElement);
        return;
    }
    SetOKStatus(writer->WriteFailed() ? 0 : 1);
}

void SaxSetDeclaration(CommandFrame* frame)
{
    if (!IsOpenFile(DocumentReference(frame))) {
        ReportXmlError(2, kXmlErrNotOpen);
        return;
    }
    const std::u16string encoding = MacToXml(GetArgAsText(frame, 2));
    bool accepted = false;
    try {
        // The check can throw, in the conversion or in the library; accepted then stays false and
        // the encoding is reported as unsupported.
        accepted = !encoding.empty() && XMLKQUtils::isSupportedEncoding(XmlChars(encoding));
    } catch (...) {
    }
    if (accepted) {
        sOptions.encoding = encoding;
        SetOKStatus(1);
    } else {
        ReportXmlError(2, kXmlErrEncoding);
    }
    if (HasArg(frame, 3)) {
        sOptions.standalone = GetArgBoolean(frame, 3);
        SetOKStatus(1);
    }
    if (HasArg(frame, 4)) {
        sOptions.indentation = GetArgBoolean(frame, 4);
        SetOKStatus(1);
    }
    // Makes the writer while the options set above still hold, so this must come before the reset
    // below. A document that already has a writer keeps its encoding and indentation, as the
    // writer is returned unchanged.
    if (GetSaxWriter(frame) != nullptr)
        SetOKStatus(1);
    sOptions = OutputOptions();
}

// --- the reader ---

struct SaxEvent {
    // One parser event. The code tells what the strings hold: 1 declaration, 2 comment, 3
    // processing instruction, 4 element start, 5 element end, 6 characters, 7 CDATA, 9 end of
    // document. Only code 4 fills names and values, which run in parallel.
    int32_t code = 0;
    std::u16string strings[3];
    std::vector<std::string> names;
    std::vector<std::string> values;
    // Set once SaxNextEvent has answered this event. It stays queued so that a get command can
    // still fetch its values, and the next SaxNextEvent drops it.
    bool consumed = false;
};

std::u16string Chars(const XMLCh* text)
{
    return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// Receives the parser's callbacks during SaxReader::ParseNext and turns them into queued events.
// One parser step may add no event, one or several.
class SaxEventQueue final : public XMLDocumentHandler {
public:
    std::deque<SaxEvent>& Events() { return fEvents; }

    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override
    {
        const std::u16string text(reinterpret_cast<const char16_t*>(chars), length);
        // The parser may deliver one run of text in pieces, which are joined: ab followed by cd
        // becomes a single event with abcd. CDATA is kept apart under its own code, and text does
        // not join an event already answered.
        if (!cdataSection && !fEvents.empty() && fEvents.back().code == 6 && !fEvents.back().consumed) {
            fEvents.back().strings[0] += text;
            return;
        }
        Add(cdataSection ? 7 : 6, text);
    }
    void docComment(const XMLCh* const comment) override { Add(2, Chars(comment)); }
    void docPI(const XMLCh* const target, const XMLCh* const data) override { Add(3, Chars(target), Chars(data)); }
    void endDocument() override { Add(9); }
    void endElement(const XMLElementDecl& element, const unsigned int, const bool, const XMLCh* const prefix) override
    {
        Add(5, Chars(element.getBaseName()), Chars(prefix));
    }
    void endEntityReference(const XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void resetDocument() override {}
    void startDocument() override {}
    void startElement(const XMLElementDecl& element, const unsigned int, const XMLCh* const prefix,
        const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool isEmpty, const bool) override
    {
        SaxEvent& event = Add(4, Chars(element.getBaseName()), Chars(prefix));
        for (XMLSize_t i = 0; i < count; ++i) {
            // Cut after the conversion, so the limit of 255 counts bytes of the converted text and
            // not UTF-16 units.
            event.names.push_back(XmlToMac(Chars(XMLKQUtils::GetAttrName(attributes, i))).substr(0, 255));
            event.values.push_back(XmlToMac(Chars(XMLKQUtils::GetAttrValue(attributes, i))).substr(0, 255));
        }
        // The parser reports an empty element by this flag alone, so its end event is added here.
        // Readers see 4 and then 5, as for an element with content.
        if (isEmpty)
            Add(5, Chars(element.getBaseName()), Chars(prefix));
    }
    void startEntityReference(const XMLEntityDecl&) override {}
    void XMLDecl(const XMLCh* const version, const XMLCh* const encoding, const XMLCh* const standalone,
        const XMLCh* const) override
    {
        // Stored as encoding, version, standalone, which is not the callback's order;
        // GetEventValues hands the strings out in this one.
        Add(1, Chars(encoding), Chars(version), Chars(standalone));
    }

private:
    SaxEvent& Add(int32_t code, const std::u16string& first = {}, const std::u16string& second = {},
        const std::u16string& third = {})
    {
        SaxEvent event;
        event.code = code;
        event.strings[0] = first;
        event.strings[1] = second;
        event.strings[2] = third;
        fEvents.push_back(std::move(event));
        return fEvents.back();
    }

    std::deque<SaxEvent> fEvents;
};

// Reports parse problems as they occur. Each handler returns to the parser, whereas the fatalError
// of HandlerBase would throw through it.
class SAXKQHandlers final : public HandlerBase {
public:
    void warning(const SAXParseException& problem) override { Report(kXmlErrParse, problem); }
    void error(const SAXParseException& problem) override { Report(kXmlErrSaxError, problem); }
    void fatalError(const SAXParseException& problem) override { Report(kXmlErrSaxFatal, problem); }

private:
    static void Report(int16_t code, const SAXParseException& problem)
    {
        const std::string text = FormatParseMessage(Chars(problem.getMessage()), int32_t(problem.getLineNumber()),
            int32_t(problem.getColumnNumber()));
        unsigned char extra[256];
        // The length must fit the single leading byte, hence the cut at 255.
        const std::string cut = text.substr(0, 255);
        extra[0] = uint8_t(cut.size());
        std::copy(cut.begin(), cut.end(), extra + 1);
        ReportXmlCommandError(1, code, extra);
        // Errors fail the statement that parsed, as the commands' own do.
        if (code != kXmlErrParse && LastLanguageError == 0)
            LastLanguageError = code;
    }
};

// Holds a document's bytes and a parser that goes through them step by step. The parser and its
// source point at the members declared above them, which are therefore destroyed after them.
class SaxReader {
public:
    // Takes the document's bytes through its reference (the mark is kept)
    // and sets the parser up; false when the document cannot be read.
    bool SetUp(int16_t reference)
    {
        int32_t mark = 0;
        int32_t length = 0;
        if (TbGetFPos(reference, &mark) != 0 || TbGetEOF(reference, &length) != 0 || length < 0
            || length > kMaxReadBytes)
            return false;
        fBytes.assign(size_t(length), '\0');
        int32_t count = length;
        bool read = TbSetFPos(reference, kTbFromStart, 0) == 0;
        if (read && length > 0) {
            const OSErr err = TbFSRead(reference, &count, fBytes.data());
            // An end-of-file result is accepted as long as every byte asked for arrived; a short
            // read makes the set-up fail.
            read = (err == 0 || err == kTbEofErr) && count == length;
        }
        // The bytes are read whole or not at all; the mark only goes back
        // where the document's own reads left it.
        (void)TbSetFPos(reference, kTbFromStart, mark);
        return read && SetUpBytes();
    }

    // Sets the parser up over the bytes held.
    bool SetUpBytes()
    {
        try {
            fLimits.setEntityExpansionLimit(kEntityExpansionLimit);
            fParser = std::make_unique<SAXParser>();
            fParser->setValidationScheme(SAXParser::Val_Never);
            // With these two settings, and no resolver of its own, the parser opens nothing
            // outside the bytes it was given: neither an external DTD nor an external entity.
            fParser->setLoadExternalDTD(false);
            fParser->setDisableDefaultEntityResolution(true);
            fParser->setSecurityManager(&fLimits);
            fParser->setErrorHandler(&fProblems);
            fParser->installAdvDocHandler(&fQueue);
            // The source refers to fBytes without copying or owning it (the last argument), so
            // fBytes must not change once this has run.
            fSource = std::make_unique<MemBufInputSource>(reinterpret_cast<const XMLByte*>(fBytes.data()),
                fBytes.size(), "Document", false);
            return true;
        } catch (...) {
            SetOKStatus(0);
            return false;
        }
    }

    // One more step of the parse; false once the document has ended.
    bool ParseNext()
    {
        if (fEnded)
            return false;
        // parseFirst fills fToken, and parseNext needs that same token. Any exception ends the
        // parse for good, so later calls answer false at once.
        try {
            if (!fStarted) {
                fStarted = true;
                fEnded = !fParser->parseFirst(*fSource, fToken);
            } else {
                fEnded = !fParser->parseNext(fToken);
            }
        } catch (const XMLException&) {
            ReportXmlError(2, kXmlErrSaxParser);
            fEnded = true;
        } catch (...) {
            SetOKStatus(0);
            fEnded = true;
        }
        // The last step can add events and still answer false, so callers must look at the queue
        // after the call as well.
        return !fEnded;
    }

    std::deque<SaxEvent>& Events() { return fQueue.Events(); }
    // To be called before SetUpBytes, which points the source at these bytes.
    void TakeBytes(std::string bytes) { fBytes = std::move(bytes); }

private:
    std::string fBytes;
    SecurityManager fLimits;
    SAXKQHandlers fProblems;
    SaxEventQueue fQueue;
    std::unique_ptr<SAXParser> fParser;
    std::unique_ptr<MemBufInputSource> fSource;
    XMLPScanToken fToken;
    bool fStarted = false;
    bool fEnded = false;
};

std::map<int16_t, std::unique_ptr<SaxReader>> sReaders;

SaxReader* GetSaxReader(const CommandFrame* frame)
{
    const int16_t reference = DocumentReference(frame);
    const auto found = sReaders.find(reference);
    if (found != sReaders.end())
        return found->second.get();
    XmlLibraryInitialize();
    auto reader = std::make_unique<SaxReader>();
    // A reader that could not be set up is not stored, so the next command on the document tries
    // again from the start.
    if (reference == 0 || !IsOpenFile(reference) || !reader->SetUp(reference)) {
        ReportXmlError(2, kXmlErrNoSaxObject);
        return nullptr;
    }
    return (sReaders[reference] = std::move(reader)).get();
}

// Answers the code of the next event and leaves the event at the front of the queue, marked, for
// the get commands. The answer is -1 when the document has no reader.
void SaxNextEvent(CommandFrame* frame)
{
    SetResultLong(frame, -1);
    SaxReader* reader = GetSaxReader(frame);
    if (reader == nullptr)
        return;
    std::deque<SaxEvent>& events = reader->Events();
    events.erase(std::remove_if(events.begin(), events.end(), [](const SaxEvent& e) { return e.consumed; }),
        events.end());
    // Parses only as far as needed: steps that add no event are repeated until one does or the
    // document ends.
    while (events.empty() && reader->ParseNext()) {
    }
    if (events.empty()) {
        // The queue is empty and the parse is over, so each further call answers 9 again. A parse
        // stopped by an error ends the same way.
        SetResultLong(frame, 9);
        return;
    }
    events.front().consumed = true;
    SetResultLong(frame, events.front().code);
}

// Takes the first queued event of the kind asked for and stores its strings in arguments 2 and up.
// It never parses further, so SaxNextEvent has to come first. Events ahead of the match are thrown
// away; when none matches the queue ends up empty and an error is reported.
void GetEventValues(CommandFrame* frame, int32_t kind)
{
    SaxReader* reader = GetSaxReader(frame);
    if (reader == nullptr)
        return;
    std::deque<SaxEvent>& events = reader->Events();
    // An element's end also answers a request for an element, so kind 4 accepts code 5.
    while (!events.empty() && !(events.front().code == kind || (kind == 4 && events.front().code == 5)))
        events.pop_front();
    if (events.empty()) {
        ReportXmlError(2, kXmlErrNoEvent);
        return;
    }
    // Copied, because pop_front destroys the queued event while its strings are still needed.
    const SaxEvent event = events.front();
    events.pop_front();
    AssignTextToArg(XmlToMac(event.strings[0]), frame, 2);
    if (event.code == 1 || event.code == 3 || event.code == 5 || event.code == 4)
        AssignTextToArg(XmlToMac(event.strings[1]), frame, 3);
    if (frame->argumentCount >= 4) {
        // The standalone setting is answered as a Boolean: yes gives 1, while no or a missing
        // setting gives 0.
        if (event.code == 1)
            SetVarArgBool(frame, 4, event.strings[2] == u"yes" ? 1 : 0);
        else if (event.code == 3 || event.code == 5)
            AssignTextToArg(XmlToMac(event.strings[2]), frame, 4);
        else if (event.code == 4)
            (void)StoreAttributeArrays(frame, 4, event.names, event.values); // reports its own error
    }
}

void SaxGetDeclaration(CommandFrame* frame) { GetEventValues(frame, 1); }
void SaxGetComment(CommandFrame* frame) { GetEventValues(frame, 2); }
void SaxGetInstruction(CommandFrame* frame) { GetEventValues(frame, 3); }
void SaxGetElement(CommandFrame* frame) { GetEventValues(frame, 4); }
void SaxGetCharacters(CommandFrame* frame) { GetEventValues(frame, 6); }
void SaxGetCData(CommandFrame* frame) { GetEventValues(frame, 7); }
void SaxGetEventValues(CommandFrame* frame) { GetEventValues(frame, 8); }

} // namespace

// Runs a whole parse over bytes in memory and answers the number of events, or -1 when the parser
// could not be set up, which keeps that case apart from a count of 0.
int32_t ReadSaxEventsForCheck(const void* bytes, size_t length)
{
    XmlLibraryInitialize();
    SaxReader reader;
    reader.TakeBytes(std::string(static_cast<const char*>(bytes), length));
    if (!reader.SetUpBytes())
        return -1;
    int32_t count = 0;
    bool going = true;
    while (going) {
        going = reader.ParseNext();
        // Counted after every step, the last included, as that one may have added events too.
        // Clearing the queue each time keeps an event from being counted twice.
        count += int32_t(reader.Events().size());
        reader.Events().clear();
    }
    return count;
}

// Ends what the commands hold for a document. True means that the file was closed here, which
// happens when it had a reader; after false the file is still open.
bool CloseSaxDocument(int16_t reference)
{
    const auto writer = sWriters.find(reference);
    if (writer != sWriters.end()) {
        // Closing writes each end tag; a failed write is the document's
        // written state, which the close reports no further.
        while (writer->second->HasOpenElements())
            (void)writer->second->CloseElement();
        // The entry must go, because a later document may get the same reference, and GetSaxWriter
        // would then find this writer and write no declaration.
        sWriters.erase(writer);
    }
    const auto reader = sReaders.find(reference);
    if (reader == sReaders.end())
        return false;
    sReaders.erase(reader);
    // A document opened for reading loses nothing when its close fails.
    (void)TbFSClose(reference);
    return true;
}

void RegisterXmlSaxCommands()
{
    SetDocumentCloseHook(&CloseSaxDocument);
    RegisterCommand(kCommandSaxWriteDoctype, &SaxWriteDoctype);
    RegisterCommand(kCommandSaxWriteComment, &SaxWriteComment);
    RegisterCommand(kCommandSaxOpenElement, &SaxOpenElement);
    RegisterCommand(kCommandSaxCloseElement, &SaxCloseElement);
    RegisterCommand(kCommandSaxWriteCharacters, &SaxWriteCharacters);
    RegisterCommand(kCommandSaxWriteCData, &SaxWriteCData);
    RegisterCommand(kCommandSaxWriteInstruction, &SaxWriteInstruction);
    RegisterCommand(kCommandSaxSetDeclaration, &SaxSetDeclaration);
    RegisterCommand(kCommandSaxNextEvent, &SaxNextEvent);
    RegisterCommand(kCommandSaxGetDeclaration, &SaxGetDeclaration);
    RegisterCommand(kCommandSaxGetComment, &SaxGetComment);
    RegisterCommand(kCommandSaxGetInstruction, &SaxGetInstruction);
    RegisterCommand(kCommandSaxGetElement, &SaxGetElement);
    RegisterCommand(kCommandSaxGetCharacters, &SaxGetCharacters);
    RegisterCommand(kCommandSaxGetCData, &SaxGetCData);
    RegisterCommand(kCommandSaxGetEventValues, &SaxGetEventValues);
    RegisterCommand(kCommandSaxOpenElementWithArrays, &SaxOpenElementWithArrays);
}
