// The import and export engine: moves the records of one table between the
// database (the running process's selection and current records, saved
// through the database client layer) and a document in delimited text,
// fixed-width text, DIF, SYLK, DBF, XML or the native format, and the four entries that start a run: the language's
// format commands (ExportRecordsCommand, ImportRecordsCommand) and the
// settings-driven entries (ImportData, ExportData) whose settings travel in
// a BLOB. A run reports its problems through the runtime error reporters
// (the code is what an error handler sees in ERROR) and answers the OK value
// and the document's path; the caller publishes OK and DOCUMENT. An export
// is built whole in memory and written only when every value fitted, so a
// refused export leaves no document behind; an import reads its document
// whole and checks every value against its field before the first record
// is made, so a damaged document or one that does not fit the table
// imports nothing. When every column is a plain field of the table, the
// records travel in chunks of one request each. One thread; every server
// request yields.
#pragma once

#include "importexport/IE_Settings.h"
#include "importexport/NativeFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class VTableDef;

// Error codes of a run (what ERROR holds after it).
constexpr int16_t kIEErrNotRecognised = 3;          // the document's format is not recognised
constexpr int16_t kIEErrFileNotFound = -43;
constexpr int16_t kIEErrFileIO = -36;
constexpr int16_t kIEErrFileAccess = -54;
constexpr int16_t kIEErrNoTable = -10700;           // the run names no table of the structure
constexpr int16_t kIEErrValueTooWide = -10701;      // a fixed-width value does not fit its column
constexpr int16_t kIEErrFormatNotAvailable = -10702;// a format this program does not read or write
constexpr int16_t kIEErrDialogNotAvailable = -10703;// the import or export dialog was asked for
constexpr int16_t kIEErrSettingsDamaged = -10704;   // the settings BLOB cannot be read
constexpr int16_t kIEErrNoDocument = -10705;        // no document name was given
constexpr int16_t kIEErrNoRecords = -10706;         // nothing to export
constexpr int16_t kIEErrDocumentTooLarge = -10707;  // an import document above kMaxImportDocument
constexpr int16_t kIEErrDocumentDamaged = -10708;   // cut short, wrong counts, lines or sizes out of bounds
constexpr int16_t kIEErrXmlExport = -10709;         // a name, value or encoding an XML document cannot hold
constexpr int16_t kIEErrStyleSheet = -10710;        // the style sheet could not be applied to the export
constexpr int16_t kIEErrNoForm = -10712;            // the form a run goes through does not open
// The runtime message of a run's problems (list 91).
constexpr int16_t kMessageImportProblem = 75;
constexpr int16_t kMessageExportProblem = 76;
// The largest document an import reads.
constexpr int64_t kMaxImportDocument = 256LL * 1024 * 1024;

// Reports a problem of a run (message of the runtime list, error code, the
// text after the message).
void ShowIEMessage(int16_t message, int16_t code, const std::string& text);

// The text an import column gives its field of the type: a Boolean field
// takes the language's text of true or of false, true when the document's
// text reads as the column's display format's word for true (the words
// before the format separator) or, without a format, as the language's
// own text of true, letter case and accents aside; the other types take
// the document's text as it stands.
std::string ImportedText(const IE_Field& column, int16_t fieldType, const std::string& text);

// Stores a text into a field of the table's current record, converted by
// the field's type (as an import does); false when it does not convert.
bool StoreTextInField(int16_t table, int16_t field, const std::string& text);
// Stores bytes as they stand into a picture or BLOB field of the table's
// current record; false when memory runs out or the field is of another
// type.
bool StoreBytesInField(int16_t table, int16_t field, const std::string& bytes);

struct IE_Outcome {
    int16_t ok = 0;
    std::string document;   // the full path, when ok
    int16_t table = 0;      // an import's table, when ok (the one made for it, when one was)
};

// The engine of one run.
class IE {
public:
    explicit IE(IE_Settings& settings) : fSettings(settings) {}

    // Writes the export columns' values of the records to export into the
    // document. True when the document was written.
    bool Export();
    // Reads the import document and creates one record per document record.
    bool Import();
    // The records an export would write (the selection, or all records).
    int32_t RecordsToExport() const;

    // The columns an export writes when the settings name none: every field
    // of the table but pictures, subtables and BLOBs.
    void DefaultExportColumns();
    // Import column i takes field i of the table (types that do not import
    // give no target).
    void DefaultImportTargets();
    // Reads the document into the import columns; false (reported) when it
    // cannot be read or its format is not one of the text formats.
    bool AnalyseDocument();
    // The import document's bytes, read before the analysis.
    void SetBytes(std::vector<uint8_t> bytes) { fBytes = std::move(bytes); }
    // Records read elsewhere (a data source's rows) as the import document;
    // its columns become the import columns.
    void SetDocument(ImportedDocument document)
    {
        fDocument = std::move(document);
        AdoptDocumentColumns();
    }
    // Where the records of an export to a data source go, one by one (the
    // export columns' values as texts, dates as YYYYMMDD digits); false
    // stops the export.
    void SetRowSink(std::function<bool(const std::vector<std::string>&)> sink) { fRowSink = std::move(sink); }

    // The records a chunk of the export or import holds: 50 in the first
    // chunk of a run, 200 after it.
    static int32_t BatchSize(bool firstPass);

    // The values of the first records an export writes (at most rows), a
    // text per export column, each record loaded (through the form, in a
    // run through one); the table's current record is let go after.
    std::vector<std::vector<std::string>> PreviewRecords(int32_t rows);

    // The document as the analysis read it (the dialog's preview).
    const ImportedDocument& Document() const { return fDocument; }
    // Fixed width: the document cut again by the import columns' widths,
    // each column keeping its target and type; false (reported) when it
    // cannot be read so.
    bool RecutFixedWidth();

private:
    void AdoptDocumentColumns();
    bool ExportTo(std::string* out);
    // The export columns' texts of the table's current record.
    std::vector<std::string> LoadRecordFromTable() const;
    // Whether the columns' values of a chunk of records come in one request
    // (every column a plain field of the table, a format of texts).
    bool DirectTransfer() const;
    // The export's records in chunks of one request each, every record's
    // values handed to write (with its position); false when a chunk did
    // not come or write refused.
    bool LoadRecordsDirect(int32_t count, const std::function<bool(const std::vector<std::string>&, int32_t)>& write);
    void WriteTrailerOf(const TextLayout& layout, std::string* out) const;
    // Whether the document's records go to the table in chunks of one
    // request each (every column a plain field of the table); and that
    // import, the created records becoming the selection.
    bool DirectImport(const VTableDef* definition) const;
    bool ImportChunkDirect(const VTableDef* definition);
    bool ExportNativeTo(std::string* out);
    // An XML export's DTD file written and its style sheet applied to the
    // document; false (reported) when either failed.
    bool FinishXml(std::string* out);
    // One document record into a new record, saved through the form
    // (null: saved as it is).
    bool ImportRecord(size_t row, void* form);
    bool ImportNativeRow(size_t row, void* form);
    // Whether every value of the document converts to its field (reported
    // when one does not).
    bool CheckValues();
    // The title of an import's progress dial.
    std::string ImportDialTitle() const;
    // Import mode 1: the table's selection is deleted before the records
    // come in; false (reported) when the server refused.
    bool DeleteSelectionFirst(int16_t table);

    // A table made for the import (the settings' create-table flag,
    // IE_NewTable.cpp): asked of the server, one field appended per
    // column, then named and laid out. CreateImportTable answers the new
    // table's number, 0 when none was made.
    int16_t CreateImportTable();
    int16_t AddImportField(int16_t table, int16_t* field, const std::string& name, int16_t type, int16_t width);
    int16_t FinishImportTable(int16_t table);
    // The three above for the import's columns; false (reported) when no
    // table was made.
    bool MakeImportTable();

    IE_Settings& fSettings;
    ImportedDocument fDocument;
    NativeDocument fNative;
    std::vector<uint8_t> fBytes;
    // The DTD file of an XML export, when it goes outside the document.
    std::string fXmlDtd;
    std::function<bool(const std::vector<std::string>&)> fRowSink;
    // The run's progress dial, while it is open: shows the records done of
    // the total; false once the user asked to stop.
    std::function<bool(int32_t, int32_t)> fGoing;
};

// The name a column gives its field in a table made for an import: its
// own (at most 31 characters), else "Field" and the field's number.
std::string NewTableFieldName(const std::string& name, int16_t number);

// The format commands: the table's records, in the given format, to or from
// the named document (a bare name is taken in the current folder).
IE_Outcome ExportRecordsCommand(const std::string& name, int16_t table, uint8_t format);
IE_Outcome ImportRecordsCommand(const std::string& name, int16_t table, uint8_t format);
// The settings-driven entries. settings: the BLOB's bytes (null for none;
// empty for a new BLOB), read first and written back with what the run
// used; dialog: the dialog was asked for. defaultTable: the table when the
// settings name none.
IE_Outcome ImportData(const std::string& path, std::vector<uint8_t>* settings, bool dialog, int16_t defaultTable);
// The document at the settings' path read into the engine for an import:
// its platform detected (the delimiters follow), with recognise its format
// found, its bytes through the process's input map, its columns made. False
// (reported) when it cannot be read, its format cannot be imported or its
// columns not made; the engine then keeps what it had.
bool ReadImportDocument(IE_Settings& settings, IE& engine, bool recognise);
IE_Outcome ExportData(const std::string& path, std::vector<uint8_t>* settings, bool dialog, int16_t defaultTable);

// The import and export dialogs, which belong to the program's windows
// above: an ImportData or ExportData asked for with its dialog hands the
// user the settings once the document is read (import) or before anything
// is written (export). True when the user accepted; the settings then hold
// what was chosen. The null one shows nothing and refuses the run. The
// forms a run through a form evaluates its records with belong there too:
// the null one opens none, and such a run moves nothing.
class IE_DialogDelegate {
public:
    virtual ~IE_DialogDelegate() = default;
    virtual bool RunImportDialog(IE_Settings& settings, IE& engine) = 0;
    virtual bool RunExportDialog(IE_Settings& settings, IE& engine) = 0;
    // An import through a form (the settings' use-form flag): the form at
    // the position of the table's form list, opened for the run, whose
    // objects and methods hear the record-save event before each record is
    // saved; null when it cannot be opened. Closed by CloseRecordForm.
    virtual void* OpenRecordForm(int16_t table, int16_t position) = 0;
    virtual void CloseRecordForm(void* form) = 0;
    // What the form at the position shows, in the form's order: for an
    // export a column per field and variable it shows; for an import the
    // targets (a field or a variable) the document's columns take in turn.
    virtual std::vector<IE_Field> FormColumns(int16_t table, int16_t position, bool forImport) = 0;
    // The document of a format command that names none, chosen by the user:
    // an export's in the save dialog titled ExportDocumentTitle(format), an
    // import's in the open dialog titled kImportDocumentTitle. Its full
    // path; empty when the user cancelled (the command then does nothing
    // and leaves OK at 0). The null one chooses none.
    virtual std::string ChooseDocument(bool forImport, uint8_t format) = 0;
};
class NullIE_DialogDelegate final : public IE_DialogDelegate {
public:
    bool RunImportDialog(IE_Settings&, IE&) override;
    bool RunExportDialog(IE_Settings&, IE&) override;
    void* OpenRecordForm(int16_t, int16_t) override { return nullptr; }
    void CloseRecordForm(void*) override {}
    std::vector<IE_Field> FormColumns(int16_t, int16_t, bool) override { return {}; }
    std::string ChooseDocument(bool, uint8_t) override { return {}; }
};
// The running process's character maps (byte n is the code character n
// becomes): every byte of a text-like import document (delimited and
// fixed-width text, DIF, SYLK) passes through the input map before it is
// read, every byte of an exported value or column name through the output
// map. False leaves the bytes as they are (the maps are the identity); the
// null one maps nothing.
class IE_CharacterMaps {
public:
    virtual ~IE_CharacterMaps() = default;
    virtual bool InputMap(uint8_t map[256]) = 0;
    virtual bool OutputMap(uint8_t map[256]) = 0;
};
class NullIE_CharacterMaps final : public IE_CharacterMaps {
public:
    bool InputMap(uint8_t[256]) override { return false; }
    bool OutputMap(uint8_t[256]) override { return false; }
};
// The maps must outlive their use; Reset returns to the null one.
void SetIECharacterMaps(IE_CharacterMaps& maps);
void ResetIECharacterMaps();

// The titles of the document dialogs of the format commands.
constexpr const char* kImportDocumentTitle = "Import data ( Show all files )";
std::string ExportDocumentTitle(uint8_t format);
// The delegate must outlive its use; Reset returns to the null one.
void SetIEDialogDelegate(IE_DialogDelegate& delegate);
void ResetIEDialogDelegate();

// The format of an import document of no known type, probed in order:
// SYLK, DIF, native, fixed-width text, else delimited text.
uint8_t RecogniseImportFormat(const std::vector<uint8_t>& bytes, IE_Settings& settings);
