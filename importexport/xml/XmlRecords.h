// Records as XML documents: the writer of an export (the declaration, an
// optional document type inside the document or in a DTD file of its own,
// an optional style-sheet instruction, one element per record named after
// the table and one child element per column, values escaped, in the
// chosen encoding, characters it cannot hold written as character
// references) and the reader of an import (any document whose document
// element holds one element per record, each holding one element per
// field, fields matched to columns by their order; in the "FMPDSORESULT"
// grammar only the "ROW" elements are records), through the SAX element
// handlers. Texts on the program's side are Mac Roman. The reader fetches
// nothing: an external DTD is read only when the import validates, from a
// local file (the one the settings name, else the one the document names
// beside the document); entity expansion is bounded. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The reader's results.
constexpr int16_t kXmlReadOk = 0;
constexpr int16_t kXmlReadNotXml = -1;      // no XML declaration: not an XML document
constexpr int16_t kXmlReadDamaged = -2;     // a parse error or a validation problem
// The error codes of a parse problem (validating or not).
constexpr int16_t kXmlErrValidation = 9933;
constexpr int16_t kXmlErrParse = 9934;
// A field text this long or longer makes a text column.
constexpr size_t kXmlTextColumnLength = 256;

struct XmlExportLayout {
    std::string encoding = "ISO-8859-1";
    // Names adjusted to XML names (a leading "_" before a name that does
    // not start with a letter or "_", or that starts with "xml"; spaces as
    // "_").
    bool makeNames = true;
    bool generateDTD = false;
    bool dtdInside = false;
    // The document type naming this system identifier (when no DTD is
    // generated).
    bool referDTD = false;
    std::string dtdReference;
    bool referStyleSheet = false;
    std::string styleSheetReference;
    // CR LF line ends (else CR).
    bool crlf = true;
    std::string tableName;
    std::vector<std::string> columnNames;
    // The comment at the top of the document and of the DTD file.
    std::string comment;
    std::string dtdComment;
    // The name (no folder) of the DTD file the document names, when the
    // generated DTD goes outside.
    std::string dtdFileName;
};

// The export's encodings offered to a user: the names the XML library can
// transcode, each shown with its remark (an encoding name, then its remark
// in parentheses).
std::vector<std::string> OfferedXmlEncodings();
// The encoding name of an offered text: the text before its first "(",
// the blanks at its end removed.
std::string EncodingNameOf(const std::string& offered);

struct XmlRecords;
struct XmlImportOptions;

// The XML format's engine: the writer of one export document and the
// reader of an import document.
class XML_IE {
public:
    XML_IE();
    ~XML_IE();
    XML_IE(const XML_IE&) = delete;
    XML_IE& operator=(const XML_IE&) = delete;

    // The document's beginning into out and, with an outside DTD, the DTD
    // file's text into dtd. False (*problem says why) when the encoding is
    // unknown or a name cannot be an XML name: nothing is written.
    [[nodiscard]] bool WriteHeader(const XmlExportLayout& layout, std::string* out, std::string* dtd, std::string* problem);
    // One record's values (Mac Roman, one a column). False (*problem says
    // which) when a value holds a character XML cannot hold.
    [[nodiscard]] bool WriteRecord(const std::vector<std::string>& values, std::string* out, std::string* problem);
    void WriteTrailer(std::string* out);
    // Reads the document's records. kXmlReadNotXml when it does not begin with
    // an XML declaration; kXmlReadDamaged (records->problem says where) on a
    // parse or validation problem, nothing kept; kXmlReadOk otherwise.
    static int16_t AnalyseDocument(const std::vector<uint8_t>& bytes, const XmlImportOptions& options, XmlRecords* records);

    // Whether the bytes begin with an XML declaration (in UTF-8, UTF-16 of
    // either order, with or without a byte-order mark).
    static bool ProbeDocument(const std::vector<uint8_t>& bytes);

private:
    struct Output;
    Output* fOutput = nullptr;
};

// An import document read whole.
struct XmlRecords {
    // The field element names of the first record, and their texts.
    std::vector<std::string> columnNames;
    std::vector<std::string> firstValues;
    // Per record, one text per column (Mac Roman); hasValue tells an empty
    // field from a missing one.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<bool>> hasValue;
    // A problem's error code (kXmlErrValidation or kXmlErrParse) and its
    // wording with line and column.
    int16_t errorCode = 0;
    std::string problem;
};

struct XmlImportOptions {
    bool validate = false;
    // The DTD every external entity is read from when validating (empty:
    // the one the document names, in the document's folder).
    std::string dtdPath;
    // The document's folder, for the DTD it names.
    std::string folder;
};

// The name as an XML name (the make-names option).
std::string MakeXmlName(const std::string& name);

// The document transformed by the style sheet file; false (*problem says
// why) when the transformation failed.
[[nodiscard]] bool ApplyStyleSheet(const std::string& document, const std::string& styleSheetPath,
    std::string* result, std::string* problem);
