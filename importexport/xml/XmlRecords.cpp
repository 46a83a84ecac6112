/*
 * Writes table rows as an XML document and reads such documents back into rows, with a style sheet
 * transform beside them. Writing is a fixed sequence on one object: a successful header call
 * builds the output state, record calls use it, and the trailer closes the root element. Reading
 * first probes the raw bytes, then runs a SAX parse whose nested handlers mirror the element
 * depth: document, records, fields. Those handlers deliver their data from their destructors, so
 * results flow upward as elements close, into a local result that reaches the caller only when the
 * parse succeeded.
 */
#include "importexport/xml/XmlRecords.h"

#include "xml/SaxHandlerStack.h"
#include "xml/XMLKQUtils.h"
#include "xml/XmlLibrary.h"
#include "xml/XsltTransformer.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <new>

namespace xmlrecords {

// The most entity expansions a document may ask for.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

std::u16string Units(const std::string& mac)
{
    return MacToUtf16(mac);
}

// The pointer refers into the string passed in, so that string must outlive its use. A temporary
// is fine only within the full expression that creates it, as in the name check of WriteHeader.
const XMLCh* Chars(const std::u16string& units)
{
    return reinterpret_cast<const XMLCh*>(units.c_str());
}

std::string ExceptionText(const xercesc::XMLException& problem)
{
    // A null message yields empty text, because the length must not be taken of a null pointer.
    const auto* units = reinterpret_cast<const char16_t*>(problem.getMessage());
    return units != nullptr ? Utf16ToMac(units, std::char_traits<char16_t>::length(units)) : std::string();
}

// Whether the Mac text holds a character XML 1.0 cannot hold (the control
// characters but tab, line feed and carriage return).
bool HoldsNonXmlCharacter(const std::string& text)
{
    for (const char c : text) {
        // The cast matters where char is signed: an accented Mac character such as 0x8E would
        // otherwise be negative and count as below 0x20.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != 9 && b != 10 && b != 13)
            return true;
    }
    return false;
}

// Appends what a formatter produces to the current document.
class XMLKQFormatTarget final : public xercesc::XMLFormatTarget {
public:
    // The string is borrowed, not owned. Callers set it back to null before a local string goes
    // out of scope; with null set, formatted bytes are dropped.
    void SetOutput(std::string* out) { fOut = out; }
    void writeChars(const XMLByte* const toWrite, const XMLSize_t count, xercesc::XMLFormatter* const) override
    {
        if (fOut != nullptr)
            fOut->append(reinterpret_cast<const char*>(toWrite), size_t(count));
    }

private:
    std::string* fOut = nullptr;
};

} // namespace xmlrecords

using namespace xmlrecords;

// Turns a table or column name into an element name by prefixing and replacing: "2nd item" becomes
// "_2nd_item", "xml data" becomes "_xml_data", and an empty name becomes "_". Other characters
// pass unchanged, so WriteHeader still checks the result for validity.
std::string MakeXmlName(const std::string& name)
{
    std::string made = name;
    // Upper case serves only this test; the name keeps its own case. An empty name gives a null
    // character, which fails the test and so gets the underscore.
    const char first = made.empty() ? '\0' : char(std::toupper(static_cast<unsigned char>(made[0])));
    if (first != '_' && (first < 'A' || first > 'Z'))
        made.insert(made.begin(), '_');
    // Names starting with these letters are reserved by the XML standard. A name that was already
    // prefixed above starts with an underscore and cannot match, so at most one underscore is
    // added in front.
    if (made.compare(0, 3, "xml") == 0)
        made.insert(made.begin(), '_');
    for (char& c : made) {
        if (c == ' ')
            c = '_';
    }
    return made;
}

// --- the writer ---

struct XML_IE::Output {
    XmlExportLayout layout;
    std::string root;
    std::vector<std::string> columns;
    // Both formatters hold a pointer to this target, so it is declared before them and is
    // destroyed after them. The struct also must not be moved in memory once they exist, which is
    // why it lives on the heap.
    XMLKQFormatTarget target;
    // Writes markup as it stands, while the second formatter replaces the characters that have
    // predefined entities. Both turn a character the encoding lacks into a character reference.
    std::unique_ptr<xercesc::XMLFormatter> plain;
    std::unique_ptr<xercesc::XMLFormatter> escaping;
    // Number of the record being written, counted from 1 and used in error messages. It starts
    // again with each header, since that builds a new Output.
    int32_t record = 0;

    void Text(const std::string& mac)
    {
        const std::u16string units = Units(mac);
        plain->formatBuf(Chars(units), units.size(), xercesc::XMLFormatter::NoEscapes,
            xercesc::XMLFormatter::UnRep_CharRef);
    }
    // A value: the five predefined entities, and a carriage return as its
    // character reference (a parser reads a bare one as a line feed).
    void Escaped(const std::string& mac)
    {
        // Splits the value at carriage returns: "a\rb" is written as "a", the reference, then "b".
        // For a value ending in a carriage return, from equals the size, the last part is empty
        // and the loop leaves through the break.
        size_t from = 0;
        while (from <= mac.size()) {
            const size_t cr = mac.find('\r', from);
            const std::string part = mac.substr(from, cr == std::string::npos ? std::string::npos : cr - from);
            const std::u16string units = Units(part);
            escaping->formatBuf(Chars(units), units.size(), xercesc::XMLFormatter::StdEscapes,
                xercesc::XMLFormatter::UnRep_CharRef);
            if (cr == std::string::npos)
                break;
            // The reference goes through the plain formatter, as the escaping one would turn its
            // ampersand into an entity.
            Text("&#13;");
            from = cr + 1;
        }
    }
    void LineEnd() { Text(layout.crlf ? "\r\n" : "\r"); }
    void Instruction(const std::string& text)
    {
        Text("<?" + text + "?>");
        LineEnd();
    }
    void Comment(const std::string& text)
    {
        if (text.empty())
            return;
        Text("<!--");
        Escaped(text);
        Text("-->");
        LineEnd();
    }
    // The indent is a count of tabs. Without a line end the value can follow directly, so no white
    // space gets into a field.
    void StartTag(const std::string& name, int indent, bool lineEnd)
    {
        Text(std::string(size_t(indent), '\t') + "<" + name + ">");
        if (lineEnd)
            LineEnd();
    }
    void EndTag(const std::string& name, int indent)
    {
        Text(std::string(size_t(indent), '\t') + "</" + name + ">");
        LineEnd();
    }
    void Declaration() { Instruction("xml version=\"1.0\" encoding=\"" + layout.encoding + "\""); }
    void DtdText()
    {
        // The content model starts with the element itself, repeated, because records carry the
        // same name as the root. With root T and columns A and B it reads "T*, A?, B?", which fits
        // both the root, holding only T elements, and a record, holding only A and B.
        std::string content = root + "*";
        for (const std::string& column : columns) {
            Text("<!ELEMENT " + column + " (#PCDATA)>");
            LineEnd();
            content += ", " + column + "?";
        }
        // The root and the records share one declaration.
        Text("<!ELEMENT " + root + " (" + content + ")>");
        LineEnd();
    }
};

XML_IE::XML_IE() = default;

// Cuts an offered label down to the bare encoding name: "UTF-8 (Unicode)" is cut before the
// parenthesis to "UTF-8 " and then loses its blank. Text without a parenthesis is returned
// untouched, so a bare name may be passed as well.
std::string EncodingNameOf(const std::string& offered)
{
    std::string name = offered.substr(0, offered.find('('));
    if (name.size() == offered.size())
        return name;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// Returns the labels, not the bare names, in the order of the table and only for encodings the
// library supports. The list is empty when the library cannot start.
std::vector<std::string> OfferedXmlEncodings()
{
    static const char* const kOffered[] = {"ISO-8859-1 (Western European)", "UTF-8 (Unicode)",
        "UTF-16 (Unicode, two bytes)", "US-ASCII (English)", "windows-1252 (Western European, Windows)",
        "ISO-8859-15 (Western European, euro sign)"};
    std::vector<std::string> offered;
    if (!XmlLibraryInitialize())
        return offered;
    for (const char* text : kOffered) {
        const std::string name = EncodingNameOf(text);
        // Widening character by character is enough because the names in the table are plain
        // ASCII. The zero added next ends the string for the library.
        std::vector<XMLCh> wide(name.begin(), name.end());
        wide.push_back(0);
        if (XERCES_CPP_NAMESPACE::XMLKQUtils::isSupportedEncoding(wide.data()))
            offered.emplace_back(text);
    }
    return offered;
}

XML_IE::~XML_IE()
{
    delete fOutput;
}

// Starts a document and must succeed before WriteRecord or WriteTrailer is called, since both use
// fOutput without a test. On failure it leaves fOutput null and appends nothing to out. The dtd
// string is replaced only when a DTD is generated as a separate file, and it may be null.
bool XML_IE::WriteHeader(const XmlExportLayout& layout, std::string* out, std::string* dtd, std::string* problem)
{
    // Any earlier document's state goes first, so one object can write several documents in turn
    // and a failed header leaves no old state to continue with.
    delete fOutput;
    fOutput = nullptr;
    if (!XmlLibraryInitialize()) {
        *problem = "the XML library could not start";
        return false;
    }
    auto output = std::make_unique<Output>();
    output->layout = layout;
    output->root = layout.makeNames ? MakeXmlName(layout.tableName) : layout.tableName;
    for (const std::string& name : layout.columnNames)
        output->columns.push_back(layout.makeNames ? MakeXmlName(name) : name);
    // Column names and the root name are checked together, before anything is formatted. A name
    // that MakeXmlName could not repair, for instance one with a slash in it, is refused here even
    // with makeNames on.
    std::vector<std::string> names = output->columns;
    names.push_back(output->root);
    for (const std::string& name : names) {
        if (!xercesc::XMLChar1_0::isValidName(Chars(Units(name)))) {
            *problem = "\"" + name + "\" is not an XML name (the option that replaces special characters makes one)";
            return false;
        }
    }
    // Creating a formatter is where an unknown encoding shows itself, as an exception, so both are
    // made before any text is written.
    try {
        output->plain = std::make_unique<xercesc::XMLFormatter>(layout.encoding.c_str(), "1.0", &output->target,
            xercesc::XMLFormatter::NoEscapes, xercesc::XMLFormatter::UnRep_CharRef);
        output->escaping = std::make_unique<xercesc::XMLFormatter>(layout.encoding.c_str(), "1.0", &output->target,
            xercesc::XMLFormatter::StdEscapes, xercesc::XMLFormatter::UnRep_CharRef);
    } catch (const xercesc::XMLException& thrown) {
        *problem = "the encoding \"" + layout.encoding + "\" cannot be written (" + ExceptionText(thrown) + ")";
        return false;
    }
    std::string document;
    Output& o = *output;
    // Everything is collected in a local string first, and out receives it in one piece at the
    // end.
    o.target.SetOutput(&document);
    // The byte order mark, low byte first, goes in directly as raw bytes; passed through a
    // formatter it would be converted as if it were text.
    if (layout.encoding == "UTF-16")
        document.append("\xFF\xFE");
    o.Declaration();
    o.Comment(layout.comment);
    if (layout.generateDTD) {
        if (layout.dtdInside) {
            o.Text("<!DOCTYPE " + o.root + " [");
            o.LineEnd();
            o.DtdText();
            o.Text("]>");
            o.LineEnd();
        } else {
            // The separate DTD is a file of its own, so it gets its own mark and declaration. The
            // target is switched to it for that time and must be switched back before the document
            // type line is written.
            std::string file;
            o.target.SetOutput(&file);
            if (layout.encoding == "UTF-16")
                file.append("\xFF\xFE");
            o.Declaration();
            o.Comment(layout.dtdComment);
            o.DtdText();
            o.target.SetOutput(&document);
            o.Text("<!DOCTYPE " + o.root + " SYSTEM \"" + layout.dtdFileName + "\">");
            o.LineEnd();
            if (dtd != nullptr)
                *dtd = std::move(file);
        }
    } else if (layout.referDTD) {
        o.Text("<!DOCTYPE " + o.root + " SYSTEM \"");
        o.Escaped(layout.dtdReference);
        o.Text("\">");
    }
    if (layout.referStyleSheet) {
        o.Text("<?xml-stylesheet type=\"text/xsl\" href=\"");
        o.Escaped(layout.styleSheetReference);
        o.Text("\"?>");
        o.LineEnd();
    }
    o.StartTag(o.root, 0, true);
    out->append(document);
    // The local string is about to end, so the target has to let go of it before the Output is
    // kept for later calls.
    o.target.SetOutput(nullptr);
    fOutput = output.release();
    return true;
}

// Appends one record, matching values to columns by position. Missing values give empty elements
// and surplus values are ignored. A record that is refused adds nothing to out.
bool XML_IE::WriteRecord(const std::vector<std::string>& values, std::string* out, std::string* problem)
{
    Output& o = *fOutput;
    // Counted before the check, so the message names the failing record; a refused record uses up
    // its number too.
    ++o.record;
    // All values are checked before the first tag is formatted, so no half record can arise.
    for (size_t i = 0; i < values.size() && i < o.columns.size(); ++i) {
        if (HoldsNonXmlCharacter(values[i])) {
            *problem = "the value of column " + o.columns[i] + " in record " + std::to_string(o.record)
                + " holds a control character that an XML document cannot hold";
            return false;
        }
    }
    std::string record;
    o.target.SetOutput(&record);
    o.StartTag(o.root, 1, true);
    for (size_t i = 0; i < o.columns.size(); ++i) {
        o.StartTag(o.columns[i], 2, false);
        if (i < values.size())
            o.Escaped(values[i]);
        // No indent here, because the end tag follows its value on the same line.
        o.EndTag(o.columns[i], 0);
    }
    o.EndTag(o.root, 1);
    o.target.SetOutput(nullptr);
    out->append(record);
    return true;
}

// Closes the root element, writing straight into the caller's string. The state stays allocated
// until the next header or the destructor.
void XML_IE::WriteTrailer(std::string* out)
{
    Output& o = *fOutput;
    o.target.SetOutput(out);
    o.EndTag(o.root, 0);
    o.target.SetOutput(nullptr);
}

// --- the reader ---

namespace xmlrecords {

// The blocks of one parse, all freed when it ends: the library keeps the
// entity it makes for a DTD read from outside a document.
class ParseArena final : public xercesc::MemoryManager {
public:
    ParseArena() = default;
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;
    ~ParseArena() override
    {
        // Only blocks the library has not given back are still in the set, so nothing is freed
        // twice.
        for (void* block : fBlocks)
            std::free(block);
    }
    // Exceptions take their memory from the arena too, so they have to be caught, and their text
    // copied, while the arena still exists.
    xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }
    void* allocate(XMLSize_t size) override
    {
        // A request for zero bytes is raised to one, since malloc may answer zero with null and
        // that would be taken for exhausted memory.
        void* block = std::malloc(size != 0 ? size : 1);
        if (block == nullptr)
            throw xercesc::OutOfMemoryException();
        fBlocks.insert(block);
        return block;
    }
    void deallocate(void* block) override
    {
        // A block is freed only if the set still holds it; null and unknown pointers are ignored.
        if (block != nullptr && fBlocks.erase(block) != 0)
            std::free(block);
    }

private:
    std::unordered_set<void*> fBlocks;
};

// Notes whether the document began with an XML declaration.
class SAX_IE_Parser final : public xercesc::SAXParser {
public:
    explicit SAX_IE_Parser(xercesc::MemoryManager* manager) : SAXParser(nullptr, manager) {}
    void XMLDecl(const XMLCh* const versionStr, const XMLCh* const encodingStr, const XMLCh* const standaloneStr,
        const XMLCh* const actualEncodingStr) override
    {
        fSawDeclaration = true;
        // The base class still gets the call, so its own handling of the declaration stays in
        // place.
        SAXParser::XMLDecl(versionStr, encodingStr, standaloneStr, actualEncodingStr);
    }
    bool SawDeclaration() const { return fSawDeclaration; }

private:
    bool fSawDeclaration = false;
};

// The stack, its problems kept: the first one, worded with its line and
// column, under the code of a validating or a plain parse.
class SAX_IE_Handlers final : public SAX_Handlers {
public:
    SAX_IE_Handlers(XmlRecords* records, bool validate) : fRecords(records), fValidate(validate) {}
    // Warnings are kept just like errors, so a mere warning also makes AnalyseDocument report the
    // document as damaged.
    void warning(const xercesc::SAXParseException& problem) override { Keep(problem); }
    void error(const xercesc::SAXParseException& problem) override { Keep(problem); }
    void fatalError(const xercesc::SAXParseException& problem) override { Keep(problem); }
    bool Failed() const { return fRecords->errorCode != 0; }

private:
    void Keep(const xercesc::SAXParseException& problem)
    {
        // Later problems are often consequences of the first, and only the first is kept. A
        // nonzero errorCode is the mark that one has been stored.
        if (fRecords->errorCode != 0)
            return;
        const auto* units = reinterpret_cast<const char16_t*>(problem.getMessage());
        const std::string message =
            units != nullptr ? Utf16ToMac(units, std::char_traits<char16_t>::length(units)) : std::string();
        fRecords->errorCode = fValidate ? kXmlErrValidation : kXmlErrParse;
        fRecords->problem =
            FormatXmlErrorMessage(int64_t(problem.getLineNumber()), int64_t(problem.getColumnNumber()), message);
    }

    XmlRecords* fRecords;
    bool fValidate;
};

// External entities: when validating, a local file (the settings' DTD, or
// the plain name the document gives, in its folder); otherwise nothing.
class LocalDtdResolver final : public xercesc::EntityResolver {
public:
    explicit LocalDtdResolver(const XmlImportOptions& options) : fOptions(options) {}
    // Answers each request with a new input source that the parser takes over and deletes. It
    // never returns null, because null would let the parser open the system identifier by itself.
    xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override
    {
        // Static, because the source returned below only refers to this buffer and does not copy
        // or own it.
        static const XMLByte kNothing[1] = {0};
        if (fOptions.validate) {
            // A DTD path from the settings wins over the name in the document, and then every
            // external entity resolves to that one file.
            std::string path = fOptions.dtdPath;
            if (path.empty() && systemId != nullptr) {
                const auto* units = reinterpret_cast<const char16_t*>(systemId);
                const std::string name = Utf16ToUtf8(units, std::char_traits<char16_t>::length(units));
                // A plain file name beside the document, nothing else.
                if (!name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." && name != "..")
                    path = fOptions.folder + name;
            }
            if (!path.empty()) {
                const std::u16string units = Units(path);
                return new xercesc::LocalFileInputSource(Chars(units));
            }
        }
        return new xercesc::MemBufInputSource(kNothing, 0, "none", false);
    }

private:
    const XmlImportOptions& fOptions;
};

// A field element: its text, handed to the record at its end.
class field_Handlers final : public XML_Handlers {
public:
    field_Handlers(std::string name, std::vector<std::string>* names, std::vector<std::string>* values)
        : fName(std::move(name)), fNames(names), fValues(values)
    {
    }
    // Delivery happens on destruction, so the handler must be destroyed when its element ends and
    // before the record whose vectors it points to. Name and value are pushed together, which
    // keeps the two lists the same length, and an empty element still delivers an empty value.
    ~field_Handlers() override
    {
        fNames->push_back(fName);
        fValues->push_back(fText);
    }
    // A parser may hand over the text of one element in several pieces, so each piece is appended.
    void Characters(const char16_t* text, size_t count) override { fText += Utf16ToMac(text, count); }

private:
    std::string fName;
    std::string fText;
    std::vector<std::string>* fNames;
    std::vector<std::string>* fValues;
};

// A record element: one field a child, in order; the record is kept at its
// end (the first one names the columns).
class record_Handlers final : public XML_Handlers {
public:
    explicit record_Handlers(XmlRecords* records) : fRecords(records) {}
    // Fits the record to the columns by position; field names of later records are not compared.
    // With three columns, a record of two fields becomes a row of three with has set to true,
    // true, false, and a record of four loses its last field.
    ~record_Handlers() override
    {
        // No rows yet means this is the first record. Its values are copied here because the
        // vector is padded and moved away below.
        if (fRecords->rows.empty()) {
            fRecords->columnNames = fNames;
            fRecords->firstValues = fValues;
        }
        const size_t count = fRecords->columnNames.size();
        // Tells a field that was absent from one that was present but empty, which the padded row
        // alone cannot show. It is pushed along with the row, so rows and hasValue share their
        // indexes.
        std::vector<bool> has(count, false);
        fValues.resize(std::min(fValues.size(), count));
        for (size_t i = 0; i < fValues.size(); ++i)
            has[i] = true;
        fValues.resize(count);
        fRecords->rows.push_back(std::move(fValues));
        fRecords->hasValue.push_back(std::move(has));
    }
    XML_Handlers* ChildHandler(const std::string& name) override
    {
        return new field_Handlers(name, &fNames, &fValues);
    }

private:
    XmlRecords* fRecords;
    std::vector<std::string> fNames;
    std::vector<std::string> fValues;
};

// The document element: each child a record (in the result grammar only
// the "ROW" children).
class data_Handlers final : public XML_Handlers {
public:
    data_Handlers(XmlRecords* records, bool resultGrammar) : fRecords(records), fResultGrammar(resultGrammar) {}
    XML_Handlers* ChildHandler(const std::string& name) override
    {
        // Children with another name get no handler, so no record is made of them.
        if (fResultGrammar && name != "ROW")
            return nullptr;
        return new record_Handlers(fRecords);
    }

private:
    XmlRecords* fRecords;
    bool fResultGrammar;
};

// Sits above the document element and picks the grammar from its name: under "FMPDSORESULT" only
// "ROW" children count as records, under other names each child does.
class doc_Handlers final : public XML_Handlers {
public:
    explicit doc_Handlers(XmlRecords* records) : fRecords(records) {}
    XML_Handlers* ChildHandler(const std::string& name) override
    {
        return new data_Handlers(fRecords, name == "FMPDSORESULT");
    }

private:
    XmlRecords* fRecords;
};

} // namespace xmlrecords

// Cheap test on the raw bytes that needs no library: an optional mark, the declaration's opening
// and a blank. Each read is preceded by a size check, so empty or short input simply gives false.
bool XML_IE::ProbeDocument(const std::vector<uint8_t>& bytes)
{
    static const char kDeclaration[] = "<?xml";
    size_t at = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        at = 3;
    // UTF-16 of either order, with or without its mark.
    int step = 1;
    // Step is the number of bytes per character and low the offset of the significant byte within
    // it. For the bytes 3C 00 3F 00 they are 2 and 0; for 00 3C 00 3F they are 2 and 1.
    int low = 0;
    if (bytes.size() >= at + 2 && ((bytes[at] == 0xFF && bytes[at + 1] == 0xFE) || (bytes[at] == 0xFE && bytes[at + 1] == 0xFF))) {
        low = bytes[at] == 0xFF ? 0 : 1;
        step = 2;
        // Skips the mark; the two cases without a mark recognise the byte order from the zero next
        // to the first character and leave the position alone.
        at += 2;
    } else if (bytes.size() >= at + 2 && bytes[at] == '<' && bytes[at + 1] == 0) {
        step = 2;
    } else if (bytes.size() >= at + 2 && bytes[at] == 0 && bytes[at + 1] == '<') {
        step = 2;
        low = 1;
    }
    for (size_t i = 0; i < 5; ++i) {
        const size_t p = at + i * size_t(step);
        if (p + size_t(step) > bytes.size())
            return false;
        // In two-byte text the other byte must be zero, or a different character that shares the
        // low byte would match.
        if (bytes[p + size_t(low)] != uint8_t(kDeclaration[i]) || (step == 2 && bytes[p + size_t(1 - low)] != 0))
            return false;
    }
    // "<?xml" followed by a blank, not "<?xml-stylesheet".
    const size_t p = at + 5 * size_t(step);
    if (p + size_t(step) > bytes.size())
        return false;
    const uint8_t next = bytes[p + size_t(low)];
    return next == ' ' || next == '\t' || next == '\r' || next == '\n';
}

// Returns one of three results: not XML, damaged with a code and a message in records, or read
// with the rows in records. The caller's records are cleared at once and never hold a partly read
// document.
int16_t XML_IE::AnalyseDocument(const std::vector<uint8_t>& bytes, const XmlImportOptions& options, XmlRecords* records)
{
    *records = {};
    if (!XML_IE::ProbeDocument(bytes))
        return kXmlReadNotXml;
    if (!XmlLibraryInitialize()) {
        records->errorCode = kXmlErrParse;
        records->problem = "the XML library could not start";
        return kXmlReadDamaged;
    }
    // Declared outside the block because the handlers write to it from their destructors, so it
    // has to outlive them.
    XmlRecords read;
    bool sawDeclaration = false;
    {
        // The order of these declarations matters. Locals are destroyed in reverse, so the parser
        // goes before the handlers, resolver and security manager it points to, and the arena goes
        // last, when nothing uses its blocks any more.
        ParseArena arena;
        xercesc::SecurityManager security;
        LocalDtdResolver resolver(options);
        SAX_IE_Handlers handlers(&read, options.validate);
        SAX_IE_Parser parser(&arena);
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        handlers.SetRootHandler(new doc_Handlers(&read));
        parser.setDocumentHandler(&handlers);
        parser.setErrorHandler(&handlers);
        parser.setEntityResolver(&resolver);
        parser.setSecurityManager(&security);
        // Element names are then taken as written, with any prefix as part of the name.
        parser.setDoNamespaces(false);
        parser.setExitOnFirstFatalError(true);
        if (options.validate) {
            parser.setValidationScheme(xercesc::SAXParser::Val_Always);
            // Together with the exit on the first fatal error, this ends the parse at the first
            // breach of the DTD.
            parser.setValidationConstraintFatal(true);
        } else {
            parser.setValidationScheme(xercesc::SAXParser::Val_Never);
            // Without validation the external DTD is not loaded, and the resolver answers any
            // other external entity with empty input.
            parser.setLoadExternalDTD(false);
        }
        // The source only refers to the caller's bytes, so they must stay unchanged during the
        // parse.
        xercesc::MemBufInputSource source(bytes.data(), bytes.size(), "document", false);
        try {
            parser.parse(source);
        } catch (const xercesc::OutOfMemoryException&) {
            read.errorCode = kXmlErrParse;
            read.problem = "the document is too large to read";
        } catch (const xercesc::XMLException& thrown) {
            if (read.errorCode == 0) {
                read.errorCode = options.validate ? kXmlErrValidation : kXmlErrParse;
                read.problem = ExceptionText(thrown);
            }
        } catch (const xercesc::SAXException&) {
            if (read.errorCode == 0) {
                read.errorCode = options.validate ? kXmlErrValidation : kXmlErrParse;
                read.problem = "the document could not be read";
            }
        } catch (const std::bad_alloc&) {
            read.errorCode = kXmlErrParse;
            read.problem = "the document is too large to read";
        }
        // Has to be read while the parser still exists, as it is destroyed at the end of this
        // block.
        sawDeclaration = parser.SawDeclaration();
        handlers.resetDocument();
    }
    if (read.errorCode != 0) {
        records->errorCode = read.errorCode;
        records->problem = read.problem;
        return kXmlReadDamaged;
    }
    // The probe looked only at bytes; here the parser itself must have met a declaration. If not,
    // the rows read are dropped and records stays empty.
    if (!sawDeclaration)
        return kXmlReadNotXml;
    *records = std::move(read);
    return kXmlReadOk;
}

// Transforms a document held in memory with a style sheet read from a path. The result is assigned
// only on success, so on failure the caller's string keeps its content and problem says why.
bool ApplyStyleSheet(const std::string& document, const std::string& styleSheetPath, std::string* result,
    std::string* problem)
{
    XSLTCommands transformer;
    if (!transformer.IsReady()) {
        *problem = "the XSLT library could not start";
        return false;
    }
    std::string transformed;
    if (transformer.TransformBufferWithStylesheetFile(document, styleSheetPath, &transformed) != 0) {
        *problem = "the style sheet " + styleSheetPath + " could not be applied";
        // The position is added only when the transformer left an error text; otherwise the
        // message just names the style sheet.
        if (!transformer.ErrorText().empty())
            *problem += ": " + FormatXmlErrorMessage(transformer.ErrorLine(), transformer.ErrorColumn(),
                                   transformer.ErrorText());
        return false;
    }
    *result = std::move(transformed);
    return true;
}
