// Import and export of records in the built kqclient against the built
// kqserver serving the sample: the start-up's "ImportExportCheck", asked for
// by a file in the client's temporary folder, exports a city as delimited
// text and reads the document back, imports two cities from a document it
// writes (they become the selection, in document order, and are deleted
// again), exports the city as DIF and SYLK and imports it back from each,
// exports at fixed width through a settings BLOB and in the native and DBF
// formats (imported back from documents of no stated format), and meets five
// refusals:
// a value too wide for its column (no document is left), a format this
// program does not write, a document not in the format asked for, a
// damaged settings BLOB and the dialog. A format command's import of a
// document that is not there says nothing (OK tells); without a document
// name a format command asks for one, and nobody answering, does nothing.
// A document goes out and comes in through the process's character maps.
// An export of no record says so in the attention alert and writes nothing.
// In a process of its own, the format commands go through the input and
// output forms it chose. Answered, the save and open dialogs of the format
// commands give the documents the city goes out to and comes in from.
#include "app/kqclient/tests/AnsweredDialogTest.h"

#include "importexport/IE_Settings.h"
#include "importexport/NativeFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace importexportsample {

class ImportExportSampleTest : public kqtest::AnsweredDialogTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    ImportExportSampleTest()
    {
        RunOnlyChecks({"DataCommandsCheck", "ImportExportCheck", "NewTableImportCheck", "ContextCheck"});
    }

    void AskForTheCheck()
    {
        std::filesystem::create_directories(fFolder + "/tmp");
        std::ofstream(fFolder + "/tmp/kq-import-export-check") << "yes";
        // Character maps: out, m becomes #; in, # becomes m; and the
        // identity.
        std::string same(256, '\0');
        for (size_t i = 0; i < same.size(); ++i)
            same[i] = char(i);
        std::string out = same;
        out['m'] = '#';
        std::string in = same;
        in['#'] = 'm';
        for (const auto& [name, map] : {std::pair{"kq-out.map", out}, std::pair{"kq-in.map", in},
                 std::pair{"kq-same.map", same}})
            std::ofstream(fFolder + "/tmp/" + name, std::ios::binary) << map;
    }
};

} // namespace importexportsample

using importexportsample::ImportExportSampleTest;

TEST_F(ImportExportSampleTest, CitiesGoOutAndComeInAndWhatDoesNotFitIsRefused)
{
    AskForTheCheck();
    const std::string fixed = "........20Rome" + std::string(36, '.') + "|";
    const std::vector<std::string> expected = {
        "variable vIEExportOK = 1",
        "variable vIEDocument = True",
        "variable vIEExported = 20\tRome|",
        "variable vIEImportOK = 1",
        "variable vIEImported = 2",
        "variable vIEAdded = 2",
        "variable vIEFirstImported = 90 Quito",
        // Deleted, then imported by Import data, which gives back its
        // settings.
        "variable vIEByData = 1 2",
        "variable vIEByDataSettings = True",
        // Again: the unique numbers refuse the first copy (the server's
        // error), nothing is added; replacing the selection deletes them
        // first.
        "variable vIEAgain = 0 -10523 2",
        "variable vIEReplaced = 1 2 2",
        "variable vIEAfterDelete = 0",
        // Only read: nothing stored. Through the city form "Imports" (its
        // method writes the name in capitals, the note after it).
        "variable vIEOnlyRead = 1 0",
        "variable vIEByForm = 1 2 QUITO!",
        // A form the table does not have: nothing imported, and why.
        "variable vIENoForm = 0 -10712 0",
        "variable vIEDif = 1 TABLE|0,1|\"KQClient 1.0.0\"|VECTORS|0,1|\"\"|TUPLES|0,2|\"\"|DATA|0,0|\"\"|"
        "-1,0|BOT|0,20|V|1,0|\"Rome\"|-1,0|EOD|",
        "variable vIESylk = 1 ID;PKQClient 1.0.0|C;Y1;X1;K20|C;X2;K\"Rome\"|E|",
        // Deleted, then imported back from each document: OK, the
        // selection, the city.
        "variable vIEFromDif = 1 1 20 Rome",
        "variable vIEFromSylk = 1 1 20 Rome",
        "variable vIEDataOK = 1",
        "variable vIEFixedOK = 1",
        "variable vIEFixed = " + fixed,
        // Every city, one line each; the selection is the one before.
        "variable vIEAll = 1 1",
        "variable vIEAllLines = True",
        "variable vIENativeOK = 1",
        "variable vIEFromNative = 1 1 20 Rome",
        // The padding of the DBF field does not come back with the name.
        "variable vIEDbfOK = 1",
        "variable vIEFromDbf = 1 1 20 Rome",
        // OK, ERROR, and no document left behind; XML written.
        "variable vIENarrow = 0 -10701 -43",
        "variable vIEXml = 1 0",
        "variable vIENotDif = 0 3",
        "variable vIEBad = 0 -10704",
        // The import dialog opens and, nobody answering it, imports nothing.
        "variable vIEDialog = 0 0",
        "variable vIEMissing = 0 0",
        "variable vIEChooseCancelled = 0 0 0 0",
        // Through the process's character maps: out, m becomes #; in, back.
        "variable vIEMapped = 20\tRo#e| 1 20 Rome",
        // An empty selection: the attention alert says so, no document.
        "dialog message: There is no record to export.",
        "variable vIENoRecords = 0 0 -43",
        // The format commands through the forms a process chose: the
        // form's columns go out, the load event setting the note; the
        // document's columns come in to the form's objects, the save
        // event adding the note to the capitals.
        "variable vIEOutForm = 1 Rome\t20\t<Rome>|",
        "variable vIEInForm = 1 1 93 LIMA?",
    };
    ExpectOutputOnEveryRun(expected);
}

// An import with the create-table option, run by the designer: the server
// adds the table, the client gives it a field per document column (named
// by their numbers, the document naming none) and the name of the
// settings without its outer blanks, and the two records come into it;
// exported again with the settings the import gave back, they read as the
// document did. A table to make named by blanks is named by its number.
TEST_F(ImportExportSampleTest, AnImportMakesTheTableItFills)
{
    std::filesystem::create_directories(fFolder + "/tmp");
    std::ofstream(fFolder + "/tmp/kq-new-table-import-check") << "yes";
    IE_Settings settings;
    settings.createTable = 1;
    settings.newTableName = "  Imported cities  ";
    std::vector<uint8_t> bytes;
    WriteSettings(settings, /*forImport=*/true, &bytes);
    std::ofstream(fFolder + "/tmp/new table settings", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A name of blanks names the table by its number.
    settings.newTableName = "   ";
    bytes.clear();
    WriteSettings(settings, /*forImport=*/true, &bytes);
    std::ofstream(fFolder + "/tmp/blank table settings", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    int32_t status = -1;
    const std::string output = RunClient("Designer", "design-pw", &status);
    EXPECT_EQ(status, 0) << output;
    for (const std::string line : {
             "variable vNTImport = 1 1",
             "variable vNTName = Imported cities",
             "variable vNTFields = Field1,Field2",
             "variable vNTExported = 1 90\tQuito|91\tBern|",
             "variable vNTBlank = 1 Table6 6",
         })
        EXPECT_NE(output.find("kqclient: " + line + "\n"), std::string::npos) << line << "\n" << output;
}

// Export text and Import text without a document: the save dialog (titled
// by the format) is given a name, the city goes out there; the open dialog
// is given the same document, and the city comes back from it. Each run
// shows its progress dial.
TEST_F(ImportExportSampleTest, TheFormatCommandsAskForTheirDocumentsWhenNoneIsNamed)
{
    std::filesystem::create_directories(fFolder + "/tmp");
    std::ofstream(fFolder + "/tmp/kq-format-documents-check") << "yes";
    const std::string document = fFolder + "/chosen city.txt";
    const std::string shown = "kqclient: dialog shown: ";
    const std::string output = RunAnswering({"--show"}, "SaveFile",
        {{shown + "SaveFile at ",
             [&](const kqtest::DialogWindow&, const std::string&) {
                 return kqtest::Repeated(kqtest::kBackspaceKey, 40) + kqtest::TypedKeys(document) + kqtest::kReturnKey;
             }},
            {shown + "OpenFile at ", [&](const kqtest::DialogWindow&, const std::string&) {
                 return kqtest::TypedKeys(document) + kqtest::kReturnKey;
             }}});
    EXPECT_NE(output.find("kqclient: variable vFDExport = 1 " + document + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: variable vFDImport = 1 " + document + " 1 20 Rome\n"), std::string::npos)
        << output;
    std::ifstream in(document, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "20\tRome\r\n");
    // Each run shows its progress in the dial, titled by its format.
    for (const char* dial : {"Exporting records in delimited text (1 of 1)",
             "Importing records from delimited text into Cities (1 of 1)"})
        EXPECT_NE(output.find(std::string("kqclient: progress dial shown: ") + dial + "\n"), std::string::npos)
            << dial << "\n" << output;
}

// A native document exported through the city form "Imports" carries the
// note variable its load event sets, as typed values; imported, the note
// comes into the variable the import settings name.
TEST_F(ImportExportSampleTest, ANativeDocumentCarriesTheVariablesOfItsForm)
{
    std::filesystem::create_directories(fFolder + "/tmp");
    std::ofstream(fFolder + "/tmp/kq-native-form-check") << "yes";
    constexpr int16_t kCities = 2;
    constexpr int16_t kImportsForm = 5;
    IE_Settings out;
    out.format = kFormatNative;
    out.table = kCities;
    out.useForm = 1;
    out.formPosition = kImportsForm;
    IE_Field number;
    number.kind = IE_FieldKind::IE_CritField;
    number.table = kCities;
    number.field = 1;
    number.type = kColumnLongint;
    IE_Field name = number;
    name.field = 2;
    name.type = kColumnAlpha;
    IE_Field note;
    note.kind = IE_FieldKind::IE_VarField;
    note.variable = "vImpNote";
    note.type = kColumnAlpha;
    out.exportColumns = {number, name, note};
    IE_Settings in;
    in.format = kFormatNative;
    in.table = kCities;
    IE_Field noteIn;
    noteIn.variable = "vNFNote";
    noteIn.type = kColumnAlpha;
    in.importColumns = {number, name, noteIn};
    for (const auto& [settings, file, forImport] :
        {std::tuple{&out, "native form export settings", false}, std::tuple{&in, "native form import settings", true}}) {
        std::vector<uint8_t> bytes;
        WriteSettings(*settings, forImport, &bytes);
        std::ofstream(fFolder + "/tmp/" + file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: variable vNFOut = 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: variable vNFIn = 1 1 20 Rome <Rome>\n"), std::string::npos) << output;
    // The document names the fields' columns by their fields, the
    // variable's by nothing.
    std::ifstream document(fFolder + "/tmp/city note.kq", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(document)), std::istreambuf_iterator<char>());
    NativeDocument read;
    ASSERT_EQ(_KQ_IE::AnalyseDocument(bytes, &read), 0);
    ASSERT_EQ(read.columns.size(), 3u);
    EXPECT_EQ(read.columns[0].name, "Number");
    EXPECT_EQ(read.columns[1].name, "Name");
    EXPECT_EQ(read.columns[2].name, "");
    EXPECT_EQ(read.records.size(), 1u);
}
