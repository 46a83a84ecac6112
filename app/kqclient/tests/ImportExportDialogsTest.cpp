// The import and export dialogs in the built kqclient against the built
// kqserver serving the sample, answered by scripted input on the headless
// frame. The import (--show-dialog "Import;Cities;DOCUMENT") of a
// fixed-width document whose number and name run together, the names
// padded with the dots typed as the pad of letters: its one column
// is split, the boundary dragged to three characters, the two items given
// the fields Number and Name by clicks; the cities land in the server's
// store as they were typed. The export (--show-dialog "Export;Customers;
// DOCUMENT") with DIF chosen writes a document that Gnumeric's ssconvert
// reads to the customers' names in the store. The dialogs after their
// answers match tests/data/dialog-Import.png and dialog-Export.png. The
// Form tabs take a form's objects as the columns, the records saved or
// loaded through the form; the records imported replace the selection or
// are only read; a fixed-width export takes the widths its strip's edges
// were dragged to and its width boxes were typed into, its strip showing
// the first records; a table to make takes the field types chosen in its
// items' type menus.
#include "app/kqclient/tests/AnsweredDialogTest.h"
#include "app/kqclient/tests/HeadlessInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace import_export_dialogs_test {

using kqtest::Click;
using kqtest::DialogWindow;
using kqtest::SqliteRows;

// The rows of l_Fields (row 1 the table).
int32_t FieldRowV(int32_t row)
{
    return 104 + 1 + 18 * (row - 1) + 9;
}

// Places of the forms "Import" and "Export".
constexpr int32_t kSplitH = 59;
constexpr int32_t kFixedH = 357;
constexpr int32_t kFormatButtonsV = 69;
constexpr int32_t kImportButtonsV = 372;
constexpr int32_t kImportOkH = 581;
constexpr int32_t kDefaultFieldsH = 347;
constexpr int32_t kFieldsH = 60;
constexpr int32_t kTextH = 129;
constexpr int32_t kDifH = 281;
constexpr int32_t kDbfH = 433;
constexpr int32_t kFormatsV = 107;
constexpr int32_t kExportOkH = 461;
constexpr int32_t kExportOkV = 274;
constexpr int32_t kLoadH = 59;
constexpr int32_t kSaveH = 155;
constexpr int32_t kImportLoadH = 155;
constexpr int32_t kImportSaveH = 251;
// The Form tab over the lists, the form list's row of the form "Imports",
// and the radio buttons of what becomes of the records.
constexpr int32_t kFormTabH = 83;
constexpr int32_t kModeTabV = 91;
constexpr int32_t kImportsForm = 5;
constexpr int32_t kImportModeV = 409;
constexpr int32_t kReplaceH = 328;
constexpr int32_t kOnlyReadH = 498;
// The option pages' tab of the pad characters, and the pad of letters on
// it; More options.
constexpr int32_t kPaddingTabH = 756;
constexpr int32_t kPageTabV = 45;
constexpr int32_t kPadLettersV = 77;
constexpr int32_t kMoreOptionsH = 656;
constexpr int32_t kMoreOptionsV = 409;
// The export's option pages' tabs.
constexpr int32_t kExportDelimitersTabH = 565;
constexpr int32_t kExportPaddingTabH = 635;
constexpr int32_t kExportPageTabV = 49;
constexpr int32_t kExportFixedH = 205;
// The export's column edits: Add and None.
constexpr int32_t kAddFieldH = 320;
constexpr int32_t kDelAllH = 479;
constexpr int32_t kColumnEditsV = 304;
// The import's Browse.
constexpr int32_t kImportBrowseH = 583;
constexpr int32_t kImportBrowseV = 45;
// The export's Table, its menu's rows 18 pixels high from the button's top.
constexpr int32_t kTableH = 51;
constexpr int32_t kTableTop = 176;
// The export's Browse.
constexpr int32_t kBrowseH = 475;
constexpr int32_t kBrowseV = 49;
// The import's XML page: the validation's check boxes and the other DTD's
// Browse.
constexpr int32_t kValidationH = 700;
constexpr int32_t kValidationV = 77;
constexpr int32_t kOtherDtdV = 101;
constexpr int32_t kBrowseDtdH = 821;
constexpr int32_t kBrowseDtdV = 150;
// The export's XML button, and on the XML options' page the encodings'
// pop-up, the radio buttons of the document type and of the style sheet,
// the style sheet's check box and its Browse.
constexpr int32_t kXmlH = 489;
constexpr int32_t kEncodingH = 700;
constexpr int32_t kEncodingV = 48;
constexpr int32_t kRadioH = 560;
constexpr int32_t kGenerateDtdV = 145;
constexpr int32_t kInsideDtdH = 730;
constexpr int32_t kStyleSheetV = 239;
constexpr int32_t kReferSheetH = 580;
constexpr int32_t kReferSheetV = 261;
constexpr int32_t kBrowseSheetH = 942;
// The export's platform pop-up.
constexpr int32_t kPlatformH = 685;
constexpr int32_t kPlatformV = 275;
// The export's choice of the records: all of them, or the selection.
constexpr int32_t kAllRecordsH = 140;
constexpr int32_t kSelectionH = 250;
constexpr int32_t kRecordsV = 135;
// The export's strip (its items 100 pixels wide outside fixed-width text).
constexpr int32_t kExportStripH = 14;
constexpr int32_t kExportStripV = 316;
// The export's Form tab and its form list's rows.
constexpr int32_t kExportFormTabH = 473;
constexpr int32_t kExportFormTabV = 83;
int32_t ExportFormRowV(int32_t row)
{
    return 150 + 1 + 18 * (row - 1) + 9;
}

class ImportExportDialogsTest : public kqtest::AnsweredDialogTest {
protected:
    ImportExportDialogsTest()
    {
        fServeSampleRecords = true;
        fQuickStart = true;
    }

    std::string Store() const { return fFolder + "/served/Records.sqlite"; }

};

// The lines of a document whose lines end with CR or CR LF, the empty
// ones left out.
std::vector<std::string> DocumentLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line, '\r');) {
        if (!line.empty() && line.front() == '\n')
            line.erase(0, 1);
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// "import columns at L T: Wpx/w ...": the strip's place and its items.
struct Strip {
    int32_t left = 0;
    int32_t top = 0;
    std::vector<int32_t> pixels;
    std::vector<int32_t> widths;
};

Strip ParseStrip(const std::string& line)
{
    Strip strip;
    std::istringstream in(line.substr(line.find(" at ") + 4));
    char colon = 0;
    in >> strip.left >> strip.top >> colon;
    std::string item;
    while (in >> item) {
        int pixels = 0;
        int width = 0;
        if (std::sscanf(item.c_str(), "%dpx/%d", &pixels, &width) == 2) {
            strip.pixels.push_back(pixels);
            strip.widths.push_back(width);
        }
    }
    return strip;
}

// The menu button of item n (from 0) of a strip: 20 pixels in from the
// item's right edge, 4 down from its top, 16 square.
int32_t MenuButtonH(const Strip& strip, size_t item)
{
    int32_t right = strip.left;
    for (size_t k = 0; k <= item && k < strip.pixels.size(); ++k)
        right += strip.pixels[k];
    return right - 20 + 8;
}
int32_t MenuButtonV(const Strip& strip)
{
    return strip.top + 4 + 8;
}

// The first column's right edge dragged to a number of characters, in the
// strip's scale (m pixels a character after an 8-pixel margin), through a
// point halfway, as a user's mouse moves.
std::string DragFirstEdgeTo(const DialogWindow& w, const Strip& strip, int32_t characters)
{
    const int32_t m = (strip.pixels[0] - 8) / strip.widths[0];
    const int32_t edge = strip.left + strip.pixels[0];
    const int32_t target = strip.left + characters * m + 8 + m / 2;
    const int32_t v = strip.top + 10;
    return kqtest::PointerLine("press", w.h + edge, w.v + v)
        + kqtest::PointerLine("move", w.h + (edge + target) / 2, w.v + v)
        + kqtest::PointerLine("move", w.h + target, w.v + v)
        + kqtest::PointerLine("release", w.h + target, w.v + v);
}

// A fixed-width import: the document's one column split, its boundary
// dragged to three characters, the last column's width typed into its box
// (the rest becomes a column of its own, not imported), the items given
// their fields by clicks.
TEST_F(ImportExportDialogsTest, AFixedWidthImportWithItsBoundaryDraggedFillsTheFieldsTyped)
{
    const std::string document = fFolder + "/cities.txt";
    {
        std::ofstream out(document, std::ios::binary);
        for (const char* line : {"901Lakeside..", "902Hillview..", "903Bramwood.."})
            out << line << "\r\n";
    }
    const std::string shot = fFolder + "/import.png";
    const std::string columns = "kqclient: import columns at ";
    const std::string output = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{columns, [](const DialogWindow& w, const std::string&) {
             // The names padded with dots (46), read as fixed-width text.
             return Click(w, kPaddingTabH, kPageTabV) + kqtest::kIdle + Click(w, 860, kPadLettersV)
                 + kqtest::Repeated(kqtest::kBackspaceKey, 10) + kqtest::TypedKeys("46") + kqtest::kIdle
                 + Click(w, kFixedH, kFormatButtonsV);
         }},
            {columns, [](const DialogWindow& w, const std::string&) { return Click(w, kSplitH, kImportButtonsV); }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                const Strip strip = ParseStrip(line);
                if (strip.pixels.size() != 2 || strip.widths[0] != 10)
                    return kqtest::kEscapeKey;   // not the split the document gives: cancelled
                // The boundary after 10 characters goes to 3.
                return DragFirstEdgeTo(w, strip, 3);
            }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                const Strip strip = ParseStrip(line);
                if (strip.widths != std::vector<int32_t>{3, 10})
                    return kqtest::kEscapeKey;
                // The last column's width box: 8 typed, the 2 characters
                // left over a column of their own.
                const int32_t box = strip.left + strip.pixels[0] + 8;
                return kqtest::PointerLine("click", w.h + box, w.v + strip.top + 22 + 10) + kqtest::kIdle
                    + kqtest::TypedKeys("8") + kqtest::kReturnKey;
            }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                const Strip strip = ParseStrip(line);
                if (strip.widths != std::vector<int32_t>{3, 8, 2})
                    return kqtest::kEscapeKey;
                const int32_t v = strip.top + 10;
                // The first item current, then Number and Name in turn.
                return kqtest::PointerLine("click", w.h + strip.left + 4, w.v + v) + kqtest::kIdle
                    + Click(w, kFieldsH, FieldRowV(2)) + kqtest::kIdle + Click(w, kFieldsH, FieldRowV(3))
                    + kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kImportOkH, kImportButtonsV);
            }}});
    EXPECT_NE(output.find("px/3 "), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: dialog Import: 3 records imported from " + document + "\n"), std::string::npos)
        << output;
    const std::vector<std::string> cities
        = SqliteRows(Store(), "SELECT \"Number\", \"Name\" FROM \"Cities\" WHERE \"Number\" >= 900 ORDER BY \"Number\"");
    EXPECT_EQ(cities, (std::vector<std::string>{"901|Lakeside", "902|Hillview", "903|Bramwood"})) << output;
    ExpectGolden(shot, "dialog-Import");
}

// The delimiters chosen in their pop-ups read the document: a choice of
// the field delimiter's list (Comma) cuts the lines, its last choice
// (Other) takes the codes typed in the display mode chosen (characters).
// The dialog matches tests/data/dialog-Import-pop-ups.png.
TEST_F(ImportExportDialogsTest, TheDelimitersChosenInTheirPopUpsReadTheDocument)
{
    const std::string document = fFolder + "/commas.txt";
    std::ofstream(document, std::ios::binary) << "961,Lakeside\r\n962,Hillview\r\n";
    const std::string shot = fFolder + "/import-pop-ups.png";
    const std::string columns = "kqclient: import columns at ";
    const auto choose = [](const DialogWindow& w, int32_t h, int32_t v, int32_t item) {
        return Click(w, h, v) + kqtest::Repeated("key 40 31\n", item) + kqtest::kReturnKey + kqtest::kIdle;
    };
    constexpr int32_t kFieldDelimiterH = 780;
    constexpr int32_t kFieldDelimiterV = 77;
    constexpr int32_t kCodeModeH = 805;
    constexpr int32_t kCodeModeV = 141;
    constexpr int32_t kDelimitersTabH = 690;
    const std::string output = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{columns, [&](const DialogWindow& w, const std::string& line) {
             // Cut by tabs: one column. Comma is the third choice.
             if (ParseStrip(line).pixels.size() != 1)
                 return kqtest::kEscapeKey;
             return choose(w, kFieldDelimiterH, kFieldDelimiterV, 3);
         }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                 if (ParseStrip(line).pixels.size() != 2)
                     return kqtest::kEscapeKey;
                 // Codes as characters; Other, the sixth choice, takes the
                 // semicolon typed, read once the other page is chosen.
                 return choose(w, kCodeModeH, kCodeModeV, 1) + choose(w, kFieldDelimiterH, kFieldDelimiterV, 6)
                     + kqtest::Repeated(kqtest::kBackspaceKey, 4) + kqtest::TypedKeys(";") + kqtest::kIdle
                     + Click(w, kPaddingTabH, kPageTabV);
             }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                 // No semicolon in the lines: one column again; back on the
                 // first page, Comma.
                 if (ParseStrip(line).pixels.size() != 1)
                     return kqtest::kEscapeKey;
                 return Click(w, kDelimitersTabH, kPageTabV) + kqtest::kIdle
                     + choose(w, kFieldDelimiterH, kFieldDelimiterV, 3);
             }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                 if (ParseStrip(line).pixels.size() != 2)
                     return kqtest::kEscapeKey;
                 return "screenshot " + shot + "\n" + Click(w, kImportOkH, kImportButtonsV);
             }}});
    EXPECT_NE(output.find("kqclient: dialog Import: 2 records imported from " + document + "\n"), std::string::npos)
        << output;
    EXPECT_EQ(SqliteRows(Store(), "SELECT \"Number\", \"Name\" FROM \"Cities\" WHERE \"Number\" BETWEEN 960 AND 970 ORDER BY \"Number\""),
        (std::vector<std::string>{"961|Lakeside", "962|Hillview"}))
        << output;
    ExpectGolden(shot, "dialog-Import-pop-ups");
}

// In fixed-width text a click on the preview under an item cuts its column
// where it falls: the number and the name that run together become two
// columns, imported into their fields. The strip matches
// tests/data/dialog-Import-split-by-click.png.
TEST_F(ImportExportDialogsTest, AClickOnTheFixedWidthPreviewCutsTheColumnThere)
{
    const std::string document = fFolder + "/run-together.txt";
    std::ofstream(document, std::ios::binary) << "971Lakeside\r\n972Hillview\r\n973Bramwood\r\n";
    const std::string shot = fFolder + "/import-split-by-click.png";
    const std::string columns = "kqclient: import columns at ";
    const std::string output = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{columns, [](const DialogWindow& w, const std::string&) { return Click(w, kFixedH, kFormatButtonsV); }},
            {columns, [](const DialogWindow& w, const std::string& line) {
                 const Strip strip = ParseStrip(line);
                 if (strip.widths != std::vector<int32_t>{11})
                     return kqtest::kEscapeKey;
                 // Between the third and the fourth character of the first
                 // record's line, under the item and its width box.
                 const int32_t m = (strip.pixels[0] - 8) / strip.widths[0];
                 return kqtest::PointerLine("click", w.h + strip.left + 4 + 3 * m, w.v + strip.top + 70);
             }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                 const Strip strip = ParseStrip(line);
                 if (strip.widths != std::vector<int32_t>{3, 8})
                     return kqtest::kEscapeKey;
                 // The first item current, then Number and Name in turn.
                 return kqtest::PointerLine("click", w.h + strip.left + 4, w.v + strip.top + 10) + kqtest::kIdle
                     + Click(w, kFieldsH, FieldRowV(2)) + kqtest::kIdle + Click(w, kFieldsH, FieldRowV(3))
                     + kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kImportOkH, kImportButtonsV);
             }}});
    EXPECT_NE(output.find("kqclient: dialog Import: 3 records imported from " + document + "\n"), std::string::npos)
        << output;
    EXPECT_EQ(SqliteRows(Store(), "SELECT \"Number\", \"Name\" FROM \"Cities\" WHERE \"Number\" BETWEEN 970 AND 980 ORDER BY \"Number\""),
        (std::vector<std::string>{"971|Lakeside", "972|Hillview", "973|Bramwood"}))
        << output;
    ExpectGolden(shot, "dialog-Import-split-by-click");
}

// An import that names no document asks for one: the one chosen is
// read and imported; choosing none imports nothing and is no error.
TEST_F(ImportExportDialogsTest, AnImportNamingNoDocumentAsksForOne)
{
    const std::string document = fFolder + "/asked.txt";
    std::ofstream(document, std::ios::binary) << "951\tLakeside\r\n952\tHillview\r\n";
    // The file dialog answered; the import dialog that follows is accepted
    // as it opens (Return), its columns going to the fields by type.
    const std::string chosen = RunAnswering({"--show-dialog", "Import;Cities;"}, "OpenFile",
        {{"kqclient: dialog shown: OpenFile at ",
            [&](const DialogWindow&, const std::string&) { return kqtest::TypedKeys(document) + kqtest::kReturnKey; }}});
    EXPECT_NE(chosen.find("kqclient: dialog Import: 2 records imported from " + document + "\n"), std::string::npos)
        << chosen;
    EXPECT_EQ(SqliteRows(Store(), "SELECT \"Number\", \"Name\" FROM \"Cities\" WHERE \"Number\" BETWEEN 950 AND 960 ORDER BY \"Number\""),
        (std::vector<std::string>{"951|Lakeside", "952|Hillview"}))
        << chosen;
    const std::string none = RunAnswering({"--show-dialog", "Import;Cities;"}, "OpenFile",
        {{"kqclient: dialog shown: OpenFile at ",
            [](const DialogWindow&, const std::string&) { return kqtest::kEscapeKey; }}});
    EXPECT_NE(none.find("kqclient: dialog Import: nothing imported\n"), std::string::npos) << none;
    EXPECT_EQ(none.find("names no document"), std::string::npos) << none;
}

// An XML document shows the import's XML page: validated against another
// DTD (chosen by Browse) that it does not match, the document does not
// read and says why; validated against the DTD file it names, its records
// are imported. The page matches tests/data/dialog-Import-XML.png.
TEST_F(ImportExportDialogsTest, AnXmlDocumentIsValidatedAsItsImportDialogSays)
{
    const std::string document = fFolder + "/cities.xml";
    std::ofstream(document, std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE Cities SYSTEM \"cities.dtd\">\n<Cities><City><Number>991</Number>"
           "<Name>Riverside</Name></City><City><Number>992</Number><Name>Oakdale</Name></City></Cities>\n";
    std::ofstream(fFolder + "/cities.dtd") << "<!ELEMENT Cities (City*)>\n<!ELEMENT City (Number, Name)>\n"
                                               "<!ELEMENT Number (#PCDATA)>\n<!ELEMENT Name (#PCDATA)>\n";
    const std::string other = fFolder + "/other.dtd";
    std::ofstream(other) << "<!ELEMENT Cities (Row*)>\n<!ELEMENT Row (#PCDATA)>\n";
    const std::string shot = fFolder + "/import-xml.png";
    const std::string said = "kqclient: import xml options: validated against ";
    const auto click = [](int32_t h, int32_t v) {
        return [h, v](const DialogWindow& w, const std::string&) { return kqtest::kIdle + Click(w, h, v); };
    };
    const std::string output = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{"kqclient: import options page 3", click(kValidationH, kValidationV)},
            {said + "its own document type\n", click(kValidationH, kOtherDtdV)},
            {said + "\n", click(kBrowseDtdH, kBrowseDtdV)},
            {"kqclient: dialog shown: OpenFile at ",
                [&](const DialogWindow&, const std::string&) { return kqtest::TypedKeys(other) + kqtest::kReturnKey; }},
            // The document does not match it: said in an alert, answered;
            // then the document's own DTD again.
            {"kqclient: dialog shown: attention at ",
                [](const DialogWindow&, const std::string&) { return kqtest::kReturnKey; }},
            {"kqclient: import columns at ", click(kValidationH, kOtherDtdV)},
            {said + "its own document type\n",
                [&](const DialogWindow& w, const std::string&) {
                    return kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kImportOkH, kImportButtonsV);
                }}});
    const size_t refused = output.find(said + other + "\n");
    ASSERT_NE(refused, std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: dialog message: The document cannot be opened or read. the XML document " + document
                  + " cannot be imported: no declaration found for element 'City'",
                  refused),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("kqclient: dialog Import: 2 records imported from " + document + "\n"), std::string::npos)
        << output;
    EXPECT_EQ(SqliteRows(Store(), "SELECT \"Number\", \"Name\" FROM \"Cities\" WHERE \"Number\" >= 990 ORDER BY \"Number\""),
        (std::vector<std::string>{"991|Riverside", "992|Oakdale"}))
        << output;
    ExpectGolden(shot, "dialog-Import-XML");
}

// An XML document's page also offers the encoding and the replacement of
// special characters, which its settings keep: chosen there, a settings
// file saved from the dialog holds them. The page matches
// tests/data/dialog-Import-XML-encoding.png.
TEST_F(ImportExportDialogsTest, TheEncodingChosenForAnXmlImportIsKeptInItsSettings)
{
    const std::string document = fFolder + "/towns.xml";
    std::ofstream(document, std::ios::binary) << "<?xml version=\"1.0\"?>\n<Cities><City><Number>993</Number>"
                                                 "<Name>Elmstead</Name></City></Cities>\n";
    const std::string settings = fFolder + "/xml-settings";
    const std::string shot = fFolder + "/import-xml-encoding.png";
    constexpr int32_t kImportEncodingH = 805;
    constexpr int32_t kImportEncodingV = 184;
    constexpr int32_t kReplaceH = 700;
    constexpr int32_t kReplaceV = 213;
    const std::string said = "kqclient: import xml options: encoding UTF-8, names ";
    const std::string output = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{"kqclient: import options page 3",
             [](const DialogWindow& w, const std::string&) {
                 // The second encoding, UTF-8.
                 return kqtest::kIdle + Click(w, kImportEncodingH, kImportEncodingV) + "key 40 31\nkey 40 31\n"
                     + kqtest::kReturnKey;
             }},
            {said + "made", [](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + Click(w, kReplaceH, kReplaceV);
             }},
            {said + "as they are", [&](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kImportSaveH, kImportButtonsV);
             }},
            {"kqclient: dialog shown: SaveFile at ",
                [&](const DialogWindow&, const std::string&) {
                    return kqtest::Repeated(kqtest::kBackspaceKey, 40) + kqtest::TypedKeys(settings) + kqtest::kReturnKey;
                }},
            {"kqclient: import settings saved to ",
                [](const DialogWindow&, const std::string&) { return kqtest::kEscapeKey; }}});
    ASSERT_NE(output.find("kqclient: import settings saved to " + settings + "\n"), std::string::npos) << output;
    std::ifstream in(settings, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The XML block: the encoding (its characters and a closing zero),
    // then no DTD and the replacement of special characters (off).
    const size_t at = bytes.find("UTF-8");
    ASSERT_NE(at, std::string::npos) << output;
    ASSERT_GT(bytes.size(), at + 7);
    EXPECT_EQ(bytes[at + 5], '\0');
    EXPECT_EQ(bytes[at + 7], '\0') << output;
    ExpectGolden(shot, "dialog-Import-XML-encoding");
}

// Browse chooses another document in an open dialog: it is read in the
// dialog's place (its format found again: delimited text after a
// fixed-width one), and its records are the ones imported.
TEST_F(ImportExportDialogsTest, TheDocumentChosenByBrowseIsReadAndImported)
{
    const std::string named = fFolder + "/named.txt";
    std::ofstream(named, std::ios::binary) << "0000000971Lakeside..\r\n0000000972Hillview..\r\n";
    const std::string chosen = fFolder + "/chosen.txt";
    std::ofstream(chosen, std::ios::binary) << "961\tLakeside\r\n962\tHillview\r\n";
    const std::string output = RunAnswering({"--show-dialog", "Import;Cities;" + named}, "Import",
        {{"kqclient: import columns at ",
             [](const DialogWindow& w, const std::string&) { return Click(w, kImportBrowseH, kImportBrowseV); }},
            {"kqclient: dialog shown: OpenFile at ",
                [&](const DialogWindow&, const std::string&) { return kqtest::TypedKeys(chosen) + kqtest::kReturnKey; }},
            {"kqclient: import document chosen: " + chosen + "\n",
                [](const DialogWindow&, const std::string&) { return std::string(); }},
            {"kqclient: import columns at ", [](const DialogWindow& w, const std::string& line) {
                 return ParseStrip(line).widths.size() == 2 ? Click(w, kImportOkH, kImportButtonsV) : kqtest::kEscapeKey;
             }}});
    EXPECT_NE(output.find("kqclient: dialog Import: 2 records imported from " + chosen + "\n"), std::string::npos)
        << output;
    EXPECT_EQ(SqliteRows(Store(), "SELECT \"Number\", \"Name\" FROM \"Cities\" WHERE \"Number\" BETWEEN 960 AND 980 ORDER BY \"Number\""),
        (std::vector<std::string>{"961|Lakeside", "962|Hillview"}))
        << output;
}

TEST_F(ImportExportDialogsTest, CancellingTheImportDialogImportsNothing)
{
    const std::string document = fFolder + "/cities.txt";
    std::ofstream(document, std::ios::binary) << "904Lakeside\r\n905Hillview\r\n";
    const std::string output = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{"kqclient: import columns at ", [](const DialogWindow&, const std::string&) { return kqtest::kEscapeKey; }}});
    EXPECT_NE(output.find("kqclient: dialog Import: nothing imported\n"), std::string::npos) << output;
    EXPECT_TRUE(SqliteRows(Store(), "SELECT \"Number\" FROM \"Cities\" WHERE \"Number\" >= 900").empty()) << output;
}

// A delimited import whose items get their fields from their own menus
// (pressed on each item's menu button): the first none (its name going),
// the second the number, the third the name (taking it from none); Delete
// on the first item then moves the fields of the others one column to the
// left, the cities coming in with their numbers.
TEST_F(ImportExportDialogsTest, ItemMenusGiveTheFieldsAndDeleteMovesTheFieldsAfterAnItemLeft)
{
    const std::string document = fFolder + "/tagged.txt";
    std::ofstream(document, std::ios::binary) << "981\tLakeside\tx\r\n982\tHillview\ty\r\n";
    const std::string targets = "kqclient: import targets: ";
    // Item n's menu, its entry k (1 the label, 2 the line, 3 on the
    // table's fields in order) chosen; the menu's first entry opens at the
    // item's top left.
    auto choose = [](const DialogWindow& w, const Strip& strip, size_t item, int32_t entry) {
        int32_t left = strip.left;
        for (size_t k = 0; k < item; ++k)
            left += strip.pixels[k];
        const int32_t h = w.h + left + 20;
        const int32_t v = w.v + strip.top + (entry - 1) * 16 + 8;
        return kqtest::PointerLine("press", w.h + MenuButtonH(strip, item), w.v + MenuButtonV(strip)) + kqtest::kIdle
            + kqtest::PointerLine("move", h, v) + kqtest::PointerLine("release", h, v);
    };
    Strip strip;
    const std::string output = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{"kqclient: import columns at ", [&](const DialogWindow& w, const std::string& line) {
             strip = ParseStrip(line);
             if (strip.pixels.size() != 3)
                 return kqtest::kEscapeKey;
             return choose(w, strip, 0, 1);
         }},
            {targets + "- [Cities]Name -\n", [&](const DialogWindow& w, const std::string&) { return choose(w, strip, 1, 3); }},
            {targets + "- [Cities]Number -\n", [&](const DialogWindow& w, const std::string&) { return choose(w, strip, 2, 4); }},
            {targets + "- [Cities]Number [Cities]Name\n", [&](const DialogWindow& w, const std::string&) {
                 // The first item current, then Delete.
                 return kqtest::PointerLine("click", w.h + strip.left + 4, w.v + strip.top + 10) + kqtest::kIdle
                     + "key 46 0\n";
             }},
            {targets + "[Cities]Number [Cities]Name -\n",
                [&](const DialogWindow& w, const std::string&) { return Click(w, kImportOkH, kImportButtonsV); }}});
    EXPECT_NE(output.find("kqclient: dialog Import: 2 records imported from " + document + "\n"), std::string::npos)
        << output;
    EXPECT_EQ(SqliteRows(Store(), "SELECT \"Number\", \"Name\" FROM \"Cities\" WHERE \"Number\" > 980 ORDER BY \"Number\""),
        (std::vector<std::string>{"981|Lakeside", "982|Hillview"}))
        << output;
}

// In fixed-width text Delete takes the current column away, its width
// going to the next one; the only column left stays. Reset reads the
// columns of the start again. Tab goes from a width box to the next.
TEST_F(ImportExportDialogsTest, TheKeysOfAFixedWidthStripDeleteColumnsAndGoFromBoxToBox)
{
    const std::string document = fFolder + "/runs.txt";
    std::ofstream(document, std::ios::binary) << "0000000991Lakeside..\r\n0000000992Hillview..\r\n";
    const std::string columns = "kqclient: import columns at ";
    std::vector<std::vector<int32_t>> tabbed;
    const std::string output = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{columns, [](const DialogWindow& w, const std::string&) { return Click(w, kFixedH, kFormatButtonsV); }},
            {columns, [](const DialogWindow& w, const std::string&) { return Click(w, kSplitH, kImportButtonsV); }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                 const Strip strip = ParseStrip(line);
                 if (strip.widths != std::vector<int32_t>{10, 10})
                     return kqtest::kEscapeKey;
                 // The first item current, then Delete: one column of 20.
                 return kqtest::PointerLine("click", w.h + strip.left + 4, w.v + strip.top + 10) + kqtest::kIdle
                     + "key 46 0\n";
             }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                 const Strip strip = ParseStrip(line);
                 if (strip.widths != std::vector<int32_t>{20})
                     return kqtest::kEscapeKey;
                 // Delete on the only column leaves it; Backspace is not
                 // taken by the strip either. Cancelled after.
                 return kqtest::PointerLine("click", w.h + strip.left + 4, w.v + strip.top + 10) + kqtest::kIdle
                     + "key 46 0\n" + kqtest::kBackspaceKey + kqtest::kIdle + Click(w, kSplitH, kImportButtonsV);
             }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                 // Defaults: the one column of the start again.
                 return ParseStrip(line).widths.size() == 2 ? Click(w, kDefaultFieldsH, kImportButtonsV) : kqtest::kEscapeKey;
             }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                 return ParseStrip(line).widths == std::vector<int32_t>{20} ? Click(w, kSplitH, kImportButtonsV)
                                                                           : kqtest::kEscapeKey;
             }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                 const Strip strip = ParseStrip(line);
                 if (strip.widths != std::vector<int32_t>{10, 10})
                     return kqtest::kEscapeKey;
                 // 4 into the first box, Tab to the second, 8 into it: the
                 // last column split, the rest a column of its own.
                 return kqtest::PointerLine("click", w.h + strip.left + 8, w.v + strip.top + 22 + 10) + kqtest::kIdle
                     + kqtest::TypedKeys("4") + kqtest::kTabKey + kqtest::TypedKeys("8") + kqtest::kReturnKey;
             }},
            {columns, [&](const DialogWindow&, const std::string& line) {
                 tabbed.push_back(ParseStrip(line).widths);
                 return tabbed.back() == std::vector<int32_t>{4, 16} ? std::string() : kqtest::kEscapeKey;
             }},
            {columns, [&](const DialogWindow&, const std::string& line) {
                 tabbed.push_back(ParseStrip(line).widths);
                 return kqtest::kEscapeKey;
             }}});
    EXPECT_EQ(tabbed, (std::vector<std::vector<int32_t>>{{4, 16}, {4, 8, 8}})) << output;
    const size_t twenty = output.find("px/20\n");
    ASSERT_NE(twenty, std::string::npos) << output;
    // After the one column of 20, the next cut is the split's: 10 and 10
    // again, nothing between them.
    const size_t next = output.find(columns, twenty);
    ASSERT_NE(next, std::string::npos) << output;
    EXPECT_EQ(ParseStrip(output.substr(next, output.find('\n', next) - next)).widths, (std::vector<int32_t>{10, 10}))
        << output;
    EXPECT_NE(output.find("kqclient: dialog Import: nothing imported\n"), std::string::npos) << output;
}

// A fixed-width import shows its items' width boxes with the advanced
// pages only: with fewer options the strip has none (a press where a box
// was types nothing into it: Split then halves the one column as before).
TEST_F(ImportExportDialogsTest, TheWidthBoxesOfAFixedWidthImportComeWithTheAdvancedPages)
{
    const std::string document = fFolder + "/boxes.txt";
    std::ofstream(document, std::ios::binary) << "0000000991Lakeside..\r\n0000000992Hillview..\r\n";
    const std::string columns = "kqclient: import columns at ";
    const std::string shot = fFolder + "/fewer-options.png";
    std::vector<std::vector<int32_t>> widths;
    const std::string output = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{columns, [](const DialogWindow& w, const std::string&) { return Click(w, kFixedH, kFormatButtonsV); }},
            {columns, [](const DialogWindow& w, const std::string&) { return Click(w, kMoreOptionsH, kMoreOptionsV); }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                 const Strip strip = ParseStrip(line);
                 widths.push_back(strip.widths);
                 // The item pressed (a press on the preview would cut
                 // its column) and a width typed: no box takes it.
                 return kqtest::kIdle + "screenshot " + shot + "\n"
                     + kqtest::PointerLine("click", w.h + strip.left + 8, w.v + strip.top + 10) + kqtest::kIdle
                     + kqtest::TypedKeys("4") + kqtest::kTabKey + kqtest::kIdle + Click(w, kSplitH, kImportButtonsV);
             }},
            {columns, [&](const DialogWindow&, const std::string& line) {
                 widths.push_back(ParseStrip(line).widths);
                 return kqtest::kEscapeKey;
             }}});
    EXPECT_EQ(widths, (std::vector<std::vector<int32_t>>{{20}, {10, 10}})) << output;
    EXPECT_NE(output.find("kqclient: dialog Import: nothing imported\n"), std::string::npos) << output;
    ExpectGolden(shot, "dialog-Import-fewer-options");
}

// A DIF document is read as DIF: the dialog names the format and offers
// no reading as delimited or fixed-width text; its numbers and names come
// in as the fields they go to by type.
TEST_F(ImportExportDialogsTest, ADifDocumentImportsThroughTheDialogWithoutTheTextChoices)
{
    const std::string document = fFolder + "/cities.dif";
    {
        std::ofstream out(document, std::ios::binary);
        out << "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,2\r\n\"\"\r\nTUPLES\r\n0,2\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n";
        for (const auto& [number, name] : {std::pair{"941", "Lakeside"}, std::pair{"942", "Hillview"}})
            out << "-1,0\r\nBOT\r\n0," << number << "\r\nV\r\n1,0\r\n\"" << name << "\"\r\n";
        out << "-1,0\r\nEOD\r\n";
    }
    const std::string shot = fFolder + "/import-dif.png";
    const std::string output = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{"kqclient: import targets: [Cities]Number [Cities]Name\n", [&](const DialogWindow& w, const std::string&) {
             return kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kImportOkH, kImportButtonsV);
         }}});
    EXPECT_NE(output.find("kqclient: dialog Import: 2 records imported from " + document + "\n"), std::string::npos)
        << output;
    EXPECT_EQ(SqliteRows(Store(), "SELECT \"Number\", \"Name\" FROM \"Cities\" WHERE \"Number\" BETWEEN 940 AND 950 ORDER BY \"Number\""),
        (std::vector<std::string>{"941|Lakeside", "942|Hillview"}))
        << output;
    ExpectGolden(shot, "dialog-Import-DIF");
}

TEST_F(ImportExportDialogsTest, AnExportToDifChosenInItsDialogReadsBackInGnumeric)
{
    const std::string document = fFolder + "/customers.dif";
    const std::string shot = fFolder + "/export.png";
    const std::string output = RunAnswering({"--show-dialog", "Export;Customers;" + document}, "Export",
        {{"kqclient: dialog shown: Export at ", [&](const DialogWindow& w, const std::string&) {
            return kqtest::kIdle + Click(w, kDifH, kFormatsV) + kqtest::kIdle + "screenshot " + shot + "\n"
                + Click(w, kExportOkH, kExportOkV);
        }}});
    ASSERT_NE(output.find("kqclient: dialog Export: exported to " + document + "\n"), std::string::npos) << output;
    std::ifstream in(document, std::ios::binary);
    const std::string head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(head.rfind("TABLE\r\n", 0), 0u) << head.substr(0, 40);
    // Gnumeric reads the document to the customers' names, in the store's order.
    const std::string csv = fFolder + "/customers.csv";
    const std::string command = "ssconvert --import-type=Gnumeric_dif:dif --export-type=Gnumeric_stf:stf_csv '"
        + document + "' '" + csv + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream read(csv);
    std::vector<std::string> names;
    for (std::string line; std::getline(read, line);) {
        std::string name = line.substr(0, line.find(','));
        if (name.size() >= 2 && name.front() == '"')
            name = name.substr(1, name.size() - 2);
        names.push_back(name);
    }
    const std::vector<std::string> stored = SqliteRows(Store(), "SELECT \"Name\" FROM \"Customers\" ORDER BY kq_record");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(names, stored) << output;
    ExpectGolden(shot, "dialog-Export");
}

// XML chosen in the export dialog shows its options on a page of their own:
// UTF-8 chosen among the encodings, a document type generated inside the
// document, a style sheet chosen by Browse and referred to by its name. The
// document says so, and xmllint finds it valid against the document type
// it holds; the page matches tests/data/dialog-Export-XML.png.
TEST_F(ImportExportDialogsTest, TheXmlOptionsChosenInTheExportDialogShapeTheDocument)
{
    const std::string document = fFolder + "/customers.xml";
    const std::string sheet = fFolder + "/sheet.xsl";
    std::ofstream(sheet) << "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
                            "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>\n";
    const std::string shot = fFolder + "/export-xml.png";
    const std::string said = "kqclient: export xml options: encoding UTF-8, names made, document type ";
    const auto click = [](int32_t h, int32_t v) {
        return [h, v](const DialogWindow& w, const std::string&) { return kqtest::kIdle + Click(w, h, v); };
    };
    const std::string output = RunAnswering({"--show-dialog", "Export;Customers;" + document}, "Export",
        {{"kqclient: dialog shown: Export at ", click(kXmlH, kFormatsV)},
            // The encodings open over the pop-up; Down twice and Return
            // choose the second, UTF-8.
            {"kqclient: export options page 3",
                [](const DialogWindow& w, const std::string&) {
                    return kqtest::kIdle + Click(w, kEncodingH, kEncodingV) + "key 40 31\nkey 40 31\nkey 13 13\n";
                }},
            {said + "none, style sheet none", click(kRadioH, kGenerateDtdV)},
            {said + "generated outside, style sheet none", click(kInsideDtdH, kGenerateDtdV)},
            {said + "generated inside, style sheet none", click(kRadioH, kStyleSheetV)},
            {said + "generated inside, style sheet applied ", click(kReferSheetH, kReferSheetV)},
            {said + "generated inside, style sheet referred to ", click(kBrowseSheetH, kReferSheetV)},
            {"kqclient: dialog shown: OpenFile at ",
                [&](const DialogWindow&, const std::string&) { return kqtest::TypedKeys(sheet) + kqtest::kReturnKey; }},
            {said + "generated inside, style sheet referred to sheet.xsl\n",
                [&](const DialogWindow& w, const std::string&) {
                    return kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kExportOkH, kExportOkV);
                }}});
    ASSERT_NE(output.find("kqclient: dialog Export: exported to " + document + "\n"), std::string::npos) << output;
    std::ifstream in(document, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("<!DOCTYPE Customers ["), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("<?xml-stylesheet type=\"text/xsl\" href=\"sheet.xsl\"?>"), std::string::npos)
        << text.substr(0, 400);
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/customers.dtd")) << "the document type is inside";
    const std::string check = "xmllint --noout --valid '" + document + "' 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
    // Every customer, in the store's order.
    const std::vector<std::string> stored = SqliteRows(Store(), "SELECT \"Name\" FROM \"Customers\" ORDER BY kq_record");
    ASSERT_FALSE(stored.empty());
    size_t at = 0;
    for (std::string name : stored) {
        for (size_t amp = name.find('&'); amp != std::string::npos; amp = name.find('&', amp + 1))
            name.replace(amp, 1, "&amp;");
        const size_t found = text.find("<Name>" + name + "</Name>", at);
        EXPECT_NE(found, std::string::npos) << name;
        at = found != std::string::npos ? found : at;
    }
    ExpectGolden(shot, "dialog-Export-XML");
}

// The columns made while the export is in XML write their dates in the
// form XML documents use (year-month-dayThh:mm:ss); the document reads
// back in xmllint.
TEST_F(ImportExportDialogsTest, ColumnsMadeForAnXmlExportWriteTheirDatesInTheXmlForm)
{
    const std::string document = fFolder + "/customers-since.xml";
    const std::string columns = "kqclient: export columns:";
    constexpr int32_t kAddAllH = 362;
    const std::string output = RunAnswering({"--show-dialog", "Export;Customers;" + document}, "Export",
        {{"kqclient: dialog shown: Export at ",
             [](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + Click(w, kXmlH, kFormatsV) + kqtest::kIdle + Click(w, kDelAllH, kColumnEditsV);
             }},
            {columns, [](const DialogWindow& w, const std::string& line) {
                 return line == "kqclient: export columns:" ? Click(w, kAddAllH, kColumnEditsV) : kqtest::kEscapeKey;
             }},
            {columns + " [Customers]Name", [](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + Click(w, kExportOkH, kExportOkV);
             }}});
    ASSERT_NE(output.find("kqclient: dialog Export: exported to " + document + "\n"), std::string::npos) << output;
    std::ifstream in(document, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<Since>2015-01-01T00:00:00</Since>"), std::string::npos) << text.substr(0, 600);
    EXPECT_NE(text.find("<Since>2018-04-22T00:00:00</Since>"), std::string::npos) << text.substr(0, 600);
    const std::string check = "xmllint --noout '" + document + "' 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
}

// The display format pop-ups follow the columns selected in the strip: a
// date column selected enables a_FormDate, and the format chosen there
// shapes its values written. The page matches
// tests/data/dialog-Export-formats.png.
TEST_F(ImportExportDialogsTest, TheFormatChosenInAPopUpShapesTheSelectedColumns)
{
    const std::string document = fFolder + "/since.txt";
    const std::string shot = fFolder + "/export-formats.png";
    constexpr int32_t kFormDateH = 680;
    constexpr int32_t kFormDateV = 145;
    const std::string output = RunAnswering({"--show-dialog", "Export;Customers;" + document}, "Export",
        {{"kqclient: dialog shown: Export at ",
             [](const DialogWindow& w, const std::string&) {
                 // The padding page; the third column, Since, selected;
                 // the long date, the third of the date formats.
                 return kqtest::kIdle + Click(w, kExportPaddingTabH, kExportPageTabV) + kqtest::kIdle
                     + Click(w, kExportStripH + 2 * 100 + 10, kExportStripV + 10) + kqtest::kIdle
                     + Click(w, kFormDateH, kFormDateV) + kqtest::Repeated("key 40 31\n", 3) + kqtest::kReturnKey;
             }},
            {"kqclient: export format a_FormDate: [Customers]Since", [&](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kExportOkH, kExportOkV);
             }}});
    ASSERT_NE(output.find("kqclient: dialog Export: exported to " + document + "\n"), std::string::npos) << output;
    const std::vector<std::string> lines = DocumentLines(document);
    ASSERT_FALSE(lines.empty()) << output;
    // Acme Tools, customer since 1 January 2015.
    EXPECT_EQ(lines.front().rfind("Acme Tools\t10\t", 0), 0u) << lines.front();
    EXPECT_NE(lines.front().find("2015"), std::string::npos) << lines.front();
    EXPECT_EQ(lines.front().find("01/01/15"), std::string::npos) << lines.front();
    ExpectGolden(shot, "dialog-Export-formats");
}

TEST_F(ImportExportDialogsTest, ExportSettingsSavedToAFileLoadBackInTheNextExport)
{
    const std::string settings = fFolder + "/dif-settings";
    const std::string fileMarker = "kqclient: dialog shown: ";
    // The first export chooses the second conversion (on the padding
    // page) and DIF, saves its settings and is cancelled.
    constexpr int32_t kConvertH = 673;
    constexpr int32_t kConvertV = 241;
    const std::string saved = RunAnswering({"--show-dialog", "Export;Customers;" + fFolder + "/first.txt"}, "Export",
        {{fileMarker + "Export at ",
             [&](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + Click(w, kExportPaddingTabH, kExportPageTabV) + kqtest::kIdle
                     + Click(w, kConvertH, kConvertV) + kqtest::Repeated("key 40 31\n", 2) + kqtest::kReturnKey;
             }},
            {"kqclient: export conversion: None\n",
                [&](const DialogWindow& w, const std::string&) {
                    return kqtest::kIdle + Click(w, kDifH, kFormatsV) + kqtest::kIdle + Click(w, kSaveH, kExportOkV);
                }},
            {fileMarker + "SaveFile at ",
                [&](const DialogWindow&, const std::string&) {
                    return kqtest::Repeated(kqtest::kBackspaceKey, 40) + kqtest::TypedKeys(settings) + kqtest::kReturnKey;
                }},
            {"kqclient: export settings saved to ",
                [](const DialogWindow&, const std::string&) { return kqtest::kEscapeKey; }}});
    ASSERT_NE(saved.find("kqclient: export settings saved to " + settings + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("kqclient: dialog Export: nothing exported\n"), std::string::npos) << saved;
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/first.txt"));
    // The next one, in text, loads them and writes DIF to the document
    // they name, not to the one it was given.
    const std::string document = fFolder + "/first.txt";
    const std::string given = fFolder + "/second.txt";
    const std::string loaded = RunAnswering({"--show-dialog", "Export;Customers;" + given}, "Export",
        {{fileMarker + "Export at ",
             [&](const DialogWindow& w, const std::string&) { return kqtest::kIdle + Click(w, kLoadH, kExportOkV); }},
            {fileMarker + "OpenFile at ",
                [&](const DialogWindow&, const std::string&) { return kqtest::TypedKeys(settings) + kqtest::kReturnKey; }},
            {"kqclient: export settings loaded from ",
                [&](const DialogWindow& w, const std::string&) { return Click(w, kExportOkH, kExportOkV); }}});
    EXPECT_NE(loaded.find("kqclient: export settings loaded from " + settings + ": DIF\nkqclient: export conversion: None\n"),
        std::string::npos)
        << loaded;
    ASSERT_NE(loaded.find("kqclient: dialog Export: exported to " + document + "\n"), std::string::npos) << loaded;
    EXPECT_FALSE(std::filesystem::exists(given)) << loaded;
    std::ifstream in(document, std::ios::binary);
    const std::string head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(head.rfind("TABLE\r\n", 0), 0u) << head.substr(0, 40);
    // A file that is no settings file changes nothing.
    std::ofstream(fFolder + "/not-settings") << "Name\tCity\r\n";
    const std::string ignored = RunAnswering({"--show-dialog", "Export;Customers;" + fFolder + "/third.txt"}, "Export",
        {{fileMarker + "Export at ",
             [&](const DialogWindow& w, const std::string&) { return kqtest::kIdle + Click(w, kLoadH, kExportOkV); }},
            {fileMarker + "OpenFile at ",
                [&](const DialogWindow&, const std::string&) {
                    return kqtest::TypedKeys(fFolder + "/not-settings") + kqtest::kReturnKey;
                }},
            {"kqclient: not a settings file: ",
                [&](const DialogWindow& w, const std::string&) { return Click(w, kExportOkH, kExportOkV); }}});
    std::ifstream third(fFolder + "/third.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(third)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.rfind("TABLE", 0), 0u) << ignored;
    EXPECT_FALSE(text.empty()) << ignored;
}

TEST_F(ImportExportDialogsTest, ImportSettingsSavedToAFileCutAndPairTheNextImport)
{
    const std::string document = fFolder + "/numbered.txt";
    {
        std::ofstream out(document, std::ios::binary);
        for (const char* line : {"0000000911Lakeside..", "0000000912Hillview..", "0000000913Bramwood.."})
            out << line << "\r\n";
    }
    const std::string settings = fFolder + "/cut-settings";
    const std::string columns = "kqclient: import columns at ";
    // The first import takes the dots (46) for the pad of letters, cuts
    // the line at 10, gives the columns Number and Name, saves its settings
    // and is cancelled.
    const std::string saved = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{columns, [](const DialogWindow& w, const std::string&) {
             return Click(w, kPaddingTabH, kPageTabV) + kqtest::kIdle + Click(w, 860, kPadLettersV)
                 + kqtest::Repeated(kqtest::kBackspaceKey, 10) + kqtest::TypedKeys("46") + kqtest::kIdle
                 + Click(w, kFixedH, kFormatButtonsV);
         }},
            {columns, [](const DialogWindow& w, const std::string&) { return Click(w, kSplitH, kImportButtonsV); }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                 const Strip strip = ParseStrip(line);
                 if (strip.widths != std::vector<int32_t>{10, 10})
                     return kqtest::kEscapeKey;   // not the split the document gives: cancelled
                 return kqtest::PointerLine("click", w.h + strip.left + 4, w.v + strip.top + 10) + kqtest::kIdle
                     + Click(w, kFieldsH, FieldRowV(2)) + kqtest::kIdle + Click(w, kFieldsH, FieldRowV(3)) + kqtest::kIdle
                     + Click(w, kImportSaveH, kImportButtonsV);
             }},
            {"kqclient: dialog shown: SaveFile at ",
                [&](const DialogWindow&, const std::string&) {
                    return kqtest::Repeated(kqtest::kBackspaceKey, 40) + kqtest::TypedKeys(settings) + kqtest::kReturnKey;
                }},
            {"kqclient: import settings saved to ",
                [](const DialogWindow&, const std::string&) { return kqtest::kEscapeKey; }}});
    ASSERT_NE(saved.find("kqclient: import settings saved to " + settings + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("kqclient: dialog Import: nothing imported\n"), std::string::npos) << saved;
    // The next one, read as delimited text, loads them: fixed width, cut at
    // 10, the fields given, the dots trimmed; the cities come in so.
    const std::string loaded = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{columns, [](const DialogWindow& w, const std::string&) { return Click(w, kImportLoadH, kImportButtonsV); }},
            {"kqclient: dialog shown: OpenFile at ",
                [&](const DialogWindow&, const std::string&) { return kqtest::TypedKeys(settings) + kqtest::kReturnKey; }},
            {"kqclient: import settings loaded from ", [](const DialogWindow&, const std::string&) { return std::string(); }},
            {columns, [](const DialogWindow& w, const std::string& line) {
                 const Strip strip = ParseStrip(line);
                 return strip.widths == std::vector<int32_t>{10, 10} ? Click(w, kImportOkH, kImportButtonsV)
                                                                    : kqtest::kEscapeKey;
             }}});
    EXPECT_NE(loaded.find("kqclient: import settings loaded from " + settings + ": Fixed width text\n"),
        std::string::npos)
        << loaded;
    EXPECT_NE(loaded.find("kqclient: dialog Import: 3 records imported from " + document + "\n"), std::string::npos)
        << loaded;
    const std::vector<std::string> cities
        = SqliteRows(Store(), "SELECT \"Number\", \"Name\" FROM \"Cities\" WHERE \"Number\" > 910 ORDER BY \"Number\"");
    EXPECT_EQ(cities, (std::vector<std::string>{"911|Lakeside", "912|Hillview", "913|Bramwood"})) << loaded;
}

// A Boolean column's format chosen in a_FormBool names the document's
// word for true: "Yes" imports as true, "No" as false (without the format
// both would read false, neither being the language's word for true). The
// conversion chosen in a_Convert and the column's format are kept in the
// settings file, and a later import that loads it reads its words alike.
TEST_F(ImportExportDialogsTest, TheBooleanFormatChosenNamesTheWordForTrueAndTheSettingsKeepIt)
{
    const std::string first = fFolder + "/paid.txt";
    std::ofstream(first, std::ios::binary) << "Acme Tools\t7001\tYes\r\nAcme Tools\t7002\tNo\r\n";
    const std::string second = fFolder + "/paid-again.txt";
    std::ofstream(second, std::ios::binary) << "Acme Tools\t7003\tno\r\nAcme Tools\t7004\tYES\r\n";
    const std::string settings = fFolder + "/paid-settings";
    constexpr int32_t kPopUpH = 805;
    constexpr int32_t kFormBoolV = 173;
    constexpr int32_t kConvertV = 205;
    // The third item's menu, its fifth entry (the table's third field, Paid).
    auto choosePaid = [](const DialogWindow& w, const Strip& strip) {
        const int32_t left = strip.left + strip.pixels[0] + strip.pixels[1];
        const int32_t h = w.h + left + 20;
        const int32_t v = w.v + strip.top + 4 * 16 + 8;
        return kqtest::PointerLine("press", w.h + MenuButtonH(strip, 2), w.v + MenuButtonV(strip)) + kqtest::kIdle
            + kqtest::PointerLine("move", h, v) + kqtest::PointerLine("release", h, v);
    };
    const std::string saved = RunAnswering({"--show-dialog", "Import;Orders;" + first}, "Import",
        {{"kqclient: import columns at ",
             [&](const DialogWindow& w, const std::string& line) {
                 const Strip strip = ParseStrip(line);
                 return strip.pixels.size() == 3 ? choosePaid(w, strip) : kqtest::kEscapeKey;
             }},
            {"kqclient: import targets: [Orders]Customer [Orders]Total [Orders]Paid\n",
                [&](const DialogWindow& w, const std::string&) {
                    // The padding page, the first Boolean format (Yes;No).
                    return kqtest::kIdle + Click(w, kPaddingTabH, kPageTabV) + kqtest::kIdle + Click(w, kPopUpH, kFormBoolV)
                        + "key 40 31\n" + kqtest::kReturnKey;
                }},
            {"kqclient: import format a_FormBool: column 3 [Orders]Paid Yes;No\n",
                [&](const DialogWindow& w, const std::string&) {
                    return kqtest::kIdle + Click(w, kPopUpH, kConvertV) + kqtest::Repeated("key 40 31\n", 2)
                        + kqtest::kReturnKey;
                }},
            {"kqclient: import conversion: None\n",
                [&](const DialogWindow& w, const std::string&) { return Click(w, kImportSaveH, kImportButtonsV); }},
            {"kqclient: dialog shown: SaveFile at ",
                [&](const DialogWindow&, const std::string&) {
                    return kqtest::Repeated(kqtest::kBackspaceKey, 40) + kqtest::TypedKeys(settings) + kqtest::kReturnKey;
                }},
            {"kqclient: import settings saved to ",
                [&](const DialogWindow& w, const std::string&) { return Click(w, kImportOkH, kImportButtonsV); }}});
    ASSERT_NE(saved.find("kqclient: dialog Import: 2 records imported from " + first + "\n"), std::string::npos) << saved;
    // The next import loads the settings: the same conversion, and the
    // column's words read as the format says, letter case aside.
    const std::string loaded = RunAnswering({"--show-dialog", "Import;Orders;" + second}, "Import",
        {{"kqclient: import columns at ",
             [](const DialogWindow& w, const std::string&) { return Click(w, kImportLoadH, kImportButtonsV); }},
            {"kqclient: dialog shown: OpenFile at ",
                [&](const DialogWindow&, const std::string&) { return kqtest::TypedKeys(settings) + kqtest::kReturnKey; }},
            {"kqclient: import conversion: None\n",
                [](const DialogWindow& w, const std::string&) { return Click(w, kImportOkH, kImportButtonsV); }}});
    ASSERT_NE(loaded.find("kqclient: dialog Import: 2 records imported from " + second + "\n"), std::string::npos)
        << loaded;
    EXPECT_EQ(SqliteRows(Store(), "SELECT CAST(\"Total\" AS INTEGER), \"Paid\" FROM \"Orders\" WHERE \"Total\" > 7000 ORDER BY \"Total\""),
        (std::vector<std::string>{"7001|1", "7002|0", "7003|0", "7004|1"}))
        << saved << loaded;
}

TEST_F(ImportExportDialogsTest, TheTextOptionsSetInTheDialogShapeTheExport)
{
    const std::string document = fFolder + "/semicolons.txt";
    const std::string output = RunAnswering({"--show-dialog", "Export;Customers;" + document}, "Export",
        {{"kqclient: dialog shown: Export at ", [&](const DialogWindow& w, const std::string&) {
            auto typeInto = [&](int32_t h, int32_t v, const std::string& text) {
                return Click(w, h, v) + kqtest::Repeated(kqtest::kBackspaceKey, 10) + kqtest::TypedKeys(text)
                    + kqtest::kIdle;
            };
            // DBF has no platform to choose; back in text, the Mac OS
            // platform (the first in its pop-up), whose records end with 13
            // alone; the
            // record delimiter 10, which Defaults gives back as 13; the
            // field delimiter 9 (a tab) becomes 59 (a semicolon), the
            // document ends with the code 26; on the second page a title
            // line and line numbers; back on the first, the column titles.
            return kqtest::kIdle + Click(w, kDbfH, kFormatsV) + kqtest::kIdle + Click(w, 575, 274) + kqtest::kIdle
                + Click(w, kTextH, kFormatsV) + kqtest::kIdle + Click(w, kPlatformH, kPlatformV) + "key 40 31\nkey 13 13\n"
                + kqtest::kIdle + typeInto(740, 113, "10") + Click(w, 575, 242)
                + kqtest::kIdle + typeInto(740, 81, "59") + typeInto(740, 209, "26")
                + Click(w, kExportPaddingTabH, kExportPageTabV) + kqtest::kIdle + Click(w, 800, 177)
                + kqtest::kIdle + typeInto(970, 177, "Our customers") + Click(w, 800, 209) + kqtest::kIdle
                + Click(w, kExportDelimitersTabH, kExportPageTabV) + kqtest::kIdle + Click(w, 575, 176)
                + kqtest::kIdle + Click(w, kExportOkH, kExportOkV);
        }}});
    ASSERT_NE(output.find("kqclient: dialog Export: exported to " + document + "\n"), std::string::npos) << output;
    std::ifstream in(document, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find('\n'), std::string::npos);
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line, '\r');)
        lines.push_back(line);
    const std::vector<std::string> stored = SqliteRows(Store(), "SELECT \"Name\" FROM \"Customers\" ORDER BY kq_record");
    ASSERT_FALSE(stored.empty());
    ASSERT_EQ(lines.size(), stored.size() + 3) << output;
    EXPECT_EQ(lines[0], "Our customers");
    EXPECT_EQ(lines[1], "Record;Name;City;Since;Notes");
    for (size_t i = 0; i < stored.size(); ++i) {
        const std::string& line = lines[i + 2];
        EXPECT_EQ(line.substr(0, line.find(';', line.find(';') + 1)), std::to_string(i + 1) + ";" + stored[i]) << i;
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
    }
    EXPECT_EQ(lines.back(), "\x1a");
}

// A document read by the delimiter and first line typed into the options
// makes a new table, the number's field typed long integer in its item's
// type menu; a name another table has is refused.
TEST_F(ImportExportDialogsTest, AnImportReadByTheOptionsTypedMakesTheTableNamedForIt)
{
    const std::string document = fFolder + "/semicolons.txt";
    std::ofstream(document, std::ios::binary) << "Cities of the north\r\nNumber;Name\r\n921;Lakeside\r\n922;Hillview\r\n";
    const std::string columns = "kqclient: import columns at ";
    auto typeInto = [](const DialogWindow& w, int32_t h, int32_t v, const std::string& text) {
        return Click(w, h, v) + kqtest::Repeated(kqtest::kBackspaceKey, 10) + kqtest::TypedKeys(text) + kqtest::kIdle;
    };
    // The designer, who may make tables.
    fAnsweringPassword = "design-pw";
    const std::string output = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{columns, [&](const DialogWindow& w, const std::string& line) {
             // One column while the fields are taken for tab-delimited;
             // then the data from line 2, and Titles: the titles on line
             // 2, the data from line 3.
             if (ParseStrip(line).pixels.size() != 1)
                 return kqtest::kEscapeKey;
             return typeInto(w, 860, 77, "59") + typeInto(w, 860, 205, "2") + Click(w, 695, 172);
         }},
            {columns, [&](const DialogWindow& w, const std::string& line) {
                 const Strip strip = ParseStrip(line);
                 if (strip.pixels.size() != 2)
                     return kqtest::kEscapeKey;
                 // A table to make: the first item's type menu (pressed on
                 // the item's menu button) gives the number's field the
                 // fifth type, long integer.
                 const int32_t h = w.h + strip.left + 10;
                 const int32_t v = w.v + strip.top;
                 return Click(w, 705, 335) + kqtest::kIdle
                     + kqtest::PointerLine("press", w.h + MenuButtonH(strip, 0), w.v + MenuButtonV(strip)) + kqtest::kIdle
                     + kqtest::PointerLine("move", h + 10, v + 2 * 16 + 8)
                     + kqtest::PointerLine("move", h + 10, v + 4 * 16 + 8)
                     + kqtest::PointerLine("release", h + 10, v + 4 * 16 + 8);
             }},
            {"kqclient: import column types: ", [&](const DialogWindow& w, const std::string& line) {
                 if (line != "kqclient: import column types: 9 0")
                     return kqtest::kEscapeKey;
                 // A new table named as another is refused; Towns is made.
                 return typeInto(w, 860, 335, "Cities") + Click(w, kImportOkH, kImportButtonsV);
             }},
            {"kqclient: dialog shown: attention ", [&](const DialogWindow& w, const std::string&) {
                 return kqtest::kReturnKey + kqtest::kIdle + typeInto(w, 860, 335, "Towns")
                     + Click(w, kImportOkH, kImportButtonsV);
             }}},
        "Designer");
    EXPECT_NE(output.find("kqclient: dialog Import: 2 records imported from " + document + "\n"), std::string::npos)
        << output;
    // The field list shows the fields the columns make, with their types.
    EXPECT_NE(output.find("kqclient: import new table fields: Number (Long integer); Name (Alpha)\n"), std::string::npos)
        << output;
    EXPECT_EQ(SqliteRows(Store(), "SELECT \"Number\", \"Name\" FROM \"Towns\" ORDER BY \"Name\""),
        (std::vector<std::string>{"922|Hillview", "921|Lakeside"}))
        << output;
    EXPECT_TRUE(SqliteRows(Store(), "SELECT \"Number\" FROM \"Cities\" WHERE \"Number\" > 920").empty()) << output;
}


// Through the Form tab the columns go to what the chosen form's objects
// show, in the form's order (the city's name, its number, the note
// variable), and each record is saved through the form: its method writes
// the name in capitals with the note after it. Replacing the selection
// deletes the records selected before (none, when the dialog opens on the
// table); only reading them stores nothing and deletes nothing.
TEST_F(ImportExportDialogsTest, TheFormTabSavesTheRecordsThroughTheFormAndOnlyReadingStoresNone)
{
    const std::string document = fFolder + "/north.txt";
    std::ofstream(document, std::ios::binary) << "Lakeside\t931\tnorth\r\nHillview\t932\tsouth\r\n";
    const std::vector<std::string> before = SqliteRows(Store(), "SELECT count(*) FROM \"Cities\"");
    const std::string targets = "kqclient: import targets of form ";
    const std::string output = RunAnswering({"--show-dialog", "Import;Cities;" + document}, "Import",
        {{"kqclient: import columns at ",
             [](const DialogWindow& w, const std::string&) { return kqtest::kIdle + Click(w, kFormTabH, kModeTabV); }},
            {targets + "1:",
                [](const DialogWindow& w, const std::string&) { return Click(w, kFieldsH, FieldRowV(kImportsForm)); }},
            {targets + "5:", [](const DialogWindow& w, const std::string& line) {
                 if (line.find(": [Cities]Name [Cities]Number vImpNote") == std::string::npos)
                     return kqtest::kEscapeKey;   // not the form's objects: cancelled
                 // The pads' page, then fewer options: the first page again.
                 return Click(w, kPaddingTabH, kPageTabV) + kqtest::kIdle + Click(w, kMoreOptionsH, kMoreOptionsV)
                     + kqtest::kIdle + Click(w, kReplaceH, kImportModeV) + kqtest::kIdle
                     + Click(w, kImportOkH, kImportButtonsV);
             }}});
    EXPECT_NE(output.find("kqclient: import options page 2\nkqclient: import options page 1\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("kqclient: dialog Import: 2 records imported from " + document + "\n"), std::string::npos)
        << output;
    EXPECT_EQ(SqliteRows(Store(), "SELECT \"Number\", \"Name\" FROM \"Cities\" WHERE \"Number\" > 930 ORDER BY \"Number\""),
        (std::vector<std::string>{"931|LAKESIDEnorth", "932|HILLVIEWsouth"}))
        << output;
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(SqliteRows(Store(), "SELECT count(*) - 2 FROM \"Cities\""), before) << output;
    // Only read: nothing stored, nothing deleted.
    const std::string again = fFolder + "/south.txt";
    std::ofstream(again, std::ios::binary) << "941\tRiverside\r\n942\tWoodvale\r\n";
    const std::string read = RunAnswering({"--show-dialog", "Import;Cities;" + again}, "Import",
        {{"kqclient: import columns at ", [](const DialogWindow& w, const std::string&) {
             return kqtest::kIdle + Click(w, kOnlyReadH, kImportModeV) + kqtest::kIdle + Click(w, kImportOkH, kImportButtonsV);
         }}});
    EXPECT_NE(read.find("kqclient: dialog Import: 0 records imported from " + again + "\n"), std::string::npos) << read;
    EXPECT_TRUE(SqliteRows(Store(), "SELECT \"Number\" FROM \"Cities\" WHERE \"Number\" > 940").empty()) << read;
    EXPECT_EQ(SqliteRows(Store(), "SELECT count(*) - 2 FROM \"Cities\""), before) << read;
}

// Exported through the form: the columns are its objects' (the name, the
// number, the note), each record loaded through the form, whose method
// notes the name in angle brackets, which goes out as the note; the Fields
// tab gives the fields chosen before back.
TEST_F(ImportExportDialogsTest, TheExportsFormTabTakesTheFormsObjectsAndLoadsEachRecordThroughIt)
{
    const std::string document = fFolder + "/cities-by-form.txt";
    const std::string output = RunAnswering({"--show-dialog", "Export;Cities;" + document}, "Export",
        {{"kqclient: dialog shown: Export at ",
             [](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + Click(w, kExportFormTabH, kExportFormTabV);
             }},
            {"kqclient: export columns of form 1:",
                [](const DialogWindow& w, const std::string&) { return Click(w, 150, ExportFormRowV(kImportsForm)); }},
            {"kqclient: export columns of form 5:", [](const DialogWindow& w, const std::string& line) {
                 if (line.find(": [Cities]Name [Cities]Number vImpNote") == std::string::npos)
                     return kqtest::kEscapeKey;   // not the form's objects: cancelled
                 // The fields back, then the form again.
                 return Click(w, kExportFormTabH - 45, kExportFormTabV) + kqtest::kIdle
                     + Click(w, kExportFormTabH, kExportFormTabV) + kqtest::kIdle + Click(w, kExportOkH, kExportOkV);
             }}});
    EXPECT_NE(output.find("kqclient: export columns: [Cities]Number [Cities]Name\n"), std::string::npos) << output;
    ASSERT_NE(output.find("kqclient: dialog Export: exported to " + document + "\n"), std::string::npos) << output;
    const std::vector<std::string> lines = DocumentLines(document);
    std::vector<std::string> expected;
    for (const std::string& row : SqliteRows(Store(), "SELECT \"Name\", \"Number\" FROM \"Cities\" ORDER BY kq_record")) {
        const std::string name = row.substr(0, row.find('|'));
        expected.push_back(name + "\t" + row.substr(row.find('|') + 1) + "\t<" + name + ">");
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(lines, expected) << output;
}

// A fixed-width export whose first column's edge is dragged in the strip
// to five characters and whose second column's width box is typed into
// (30, the Return taken by the box, not the dialog): each line holds the
// number in its five characters, then the name in its thirty. The strip
// previews the first records' values under the items.
TEST_F(ImportExportDialogsTest, AFixedWidthExportTakesTheWidthItsColumnsEdgeWasDraggedTo)
{
    const std::string document = fFolder + "/cities-fixed.txt";
    const std::string strip = "kqclient: export columns at ";
    // The width boxes lie under the items' titles.
    constexpr int32_t kBoxTop = 22 + 1;
    const std::string output = RunAnswering({"--show-dialog", "Export;Cities;" + document}, "Export",
        {{"kqclient: dialog shown: Export at ",
             [](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + Click(w, kExportFixedH, kFormatsV);
             }},
            {strip, [](const DialogWindow& w, const std::string& line) {
                 const Strip columns = ParseStrip(line);
                 if (columns.pixels.size() != 2 || columns.widths[0] < 6)
                     return kqtest::kEscapeKey;   // not the city's number and name: cancelled
                 return DragFirstEdgeTo(w, columns, 5);
             }},
            {strip, [](const DialogWindow& w, const std::string& line) {
                 const Strip columns = ParseStrip(line);
                 if (columns.widths != std::vector<int32_t>{5, 40})
                     return kqtest::kEscapeKey;
                 const int32_t box = columns.left + columns.pixels[0] + 2 + 8;
                 return Click(w, box, columns.top + kBoxTop + 9) + kqtest::kIdle + kqtest::TypedKeys("30")
                     + kqtest::kReturnKey;
             }},
            {strip, [](const DialogWindow& w, const std::string& line) {
                 return ParseStrip(line).widths == std::vector<int32_t>{5, 30} ? Click(w, kExportOkH, kExportOkV)
                                                                              : kqtest::kEscapeKey;
             }}});
    ASSERT_NE(output.find("kqclient: dialog Export: exported to " + document + "\n"), std::string::npos) << output;
    const std::vector<std::string> lines = DocumentLines(document);
    const std::vector<std::string> stored = SqliteRows(Store(), "SELECT \"Number\", \"Name\" FROM \"Cities\" ORDER BY kq_record");
    ASSERT_EQ(lines.size(), stored.size()) << output;
    ASSERT_FALSE(stored.empty());
    const std::string first = stored[0];
    const std::string preview = "kqclient: export preview of " + std::to_string(std::min<size_t>(stored.size(), 10))
        + " records, the first: " + first.substr(0, first.find('|')) + " " + first.substr(first.find('|') + 1) + "\n";
    EXPECT_NE(output.find(preview), std::string::npos) << preview << output;
    auto trimmed = [](std::string text) {
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    for (size_t i = 0; i < stored.size(); ++i) {
        ASSERT_EQ(lines[i].size(), 35u) << lines[i];
        EXPECT_EQ(trimmed(lines[i].substr(0, 5)) + "|" + trimmed(lines[i].substr(5)), stored[i]) << lines[i];
    }
}

// The export's columns edited: None takes them all away (Export then does
// nothing), the name and then the number added after it, each from the
// list of the table's fields; the document holds the two in that order.
// Add puts the field after the current column and moves the list's
// selection on to the next field; Delete in the strip takes the current
// column away.
TEST_F(ImportExportDialogsTest, TheColumnsAddedFromTheFieldListAreTheExportsInTheirOrder)
{
    const std::string document = fFolder + "/names-numbers.txt";
    const std::string columns = "kqclient: export columns:";
    const std::string output = RunAnswering({"--show-dialog", "Export;Cities;" + document}, "Export",
        {{"kqclient: dialog shown: Export at ",
             [](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + Click(w, kDelAllH, kColumnEditsV);
             }},
            {columns, [](const DialogWindow& w, const std::string& line) {
                 if (line != "kqclient: export columns:")
                     return kqtest::kEscapeKey;
                 // Export without a column: the dialog stays.
                 return Click(w, kExportOkH, kExportOkV) + kqtest::kIdle + Click(w, 150, ExportFormRowV(3))
                     + kqtest::kIdle + Click(w, kAddFieldH, kColumnEditsV);
             }},
            {columns, [](const DialogWindow& w, const std::string&) {
                 return Click(w, 150, ExportFormRowV(2)) + kqtest::kIdle + Click(w, kAddFieldH, kColumnEditsV);
             }},
            {columns, [](const DialogWindow& w, const std::string& line) {
                 // Add again: the list's selection moved on from the
                 // number to the name, which comes once more after the
                 // number; then that third column is taken away by Delete
                 // in the strip.
                 return line == "kqclient: export columns: [Cities]Name [Cities]Number"
                     ? Click(w, kAddFieldH, kColumnEditsV)
                     : kqtest::kEscapeKey;
             }},
            {columns, [](const DialogWindow& w, const std::string& line) {
                 return line == "kqclient: export columns: [Cities]Name [Cities]Number [Cities]Name"
                     ? Click(w, kExportStripH + 2 * 100 + 10, kExportStripV + 10) + kqtest::kIdle + "key 46 0\n"
                     : kqtest::kEscapeKey;
             }},
            {columns, [](const DialogWindow& w, const std::string& line) {
                 return line == "kqclient: export columns: [Cities]Name [Cities]Number"
                     ? Click(w, kExportOkH, kExportOkV)
                     : kqtest::kEscapeKey;
             }}});
    ASSERT_NE(output.find("kqclient: dialog Export: exported to " + document + "\n"), std::string::npos) << output;
    std::vector<std::string> expected;
    for (const std::string& row : SqliteRows(Store(), "SELECT \"Name\", \"Number\" FROM \"Cities\" ORDER BY kq_record"))
        expected.push_back(row.substr(0, row.find('|')) + "\t" + row.substr(row.find('|') + 1));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(DocumentLines(document), expected) << output;
}

// A field double-clicked in the list becomes a column; a column's own
// menu (pressed on its item's button) lists the fields that export, the
// one chosen becoming the column's field.
TEST_F(ImportExportDialogsTest, ADoubleClickedFieldIsAColumnWhoseMenuGivesItAnotherField)
{
    const std::string document = fFolder + "/names.txt";
    const std::string columns = "kqclient: export columns:";
    const std::string output = RunAnswering({"--show-dialog", "Export;Cities;" + document}, "Export",
        {{"kqclient: dialog shown: Export at ",
             [](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + Click(w, kDelAllH, kColumnEditsV) + kqtest::kIdle
                     + kqtest::DoubleClick(w, 150, ExportFormRowV(2));
             }},
            {columns + " [Cities]Number\n", [](const DialogWindow& w, const std::string&) {
                 // The menu's second entry, the name.
                 const int32_t h = w.h + kExportStripH + 20;
                 const int32_t v = w.v + kExportStripV + 16 + 8;
                 return kqtest::PointerLine("press", w.h + kExportStripH + 100 - 20 + 8, w.v + kExportStripV + 12)
                     + kqtest::kIdle + kqtest::PointerLine("move", h, v) + kqtest::PointerLine("release", h, v);
             }},
            {columns + " [Cities]Name\n",
                [](const DialogWindow& w, const std::string&) { return Click(w, kExportOkH, kExportOkV); }}});
    ASSERT_NE(output.find("kqclient: dialog Export: exported to " + document + "\n"), std::string::npos) << output;
    const std::vector<std::string> names = SqliteRows(Store(), "SELECT \"Name\" FROM \"Cities\" ORDER BY kq_record");
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(DocumentLines(document), names) << output;
}

// Columns selected together go together: a Control press adds a column to
// the selection (a second one takes it out again), a Shift press selects
// the run from the column pressed before; Delete takes them all away.
TEST_F(ImportExportDialogsTest, ColumnsSelectedWithControlOrShiftAreDeletedTogether)
{
    const std::string document = fFolder + "/selected.txt";
    const std::string columns = "kqclient: export columns:";
    const auto item = [](const DialogWindow& w, int32_t n) {
        return kqtest::PointerLine("click", w.h + kExportStripH + 100 * n + 40, w.v + kExportStripV + 10);
    };
    const std::string output = RunAnswering({"--show-dialog", "Export;Cities;" + document}, "Export",
        {{"kqclient: dialog shown: Export at ",
             [](const DialogWindow& w, const std::string&) {
                 // Number, Name, Number again.
                 return kqtest::kIdle + Click(w, kDelAllH, kColumnEditsV) + kqtest::kIdle
                     + kqtest::DoubleClick(w, 150, ExportFormRowV(2)) + kqtest::kIdle
                     + kqtest::DoubleClick(w, 150, ExportFormRowV(3))
                     + kqtest::kIdle + kqtest::DoubleClick(w, 150, ExportFormRowV(2));
             }},
            {columns + " [Cities]Number [Cities]Name [Cities]Number\n",
                [&](const DialogWindow& w, const std::string&) {
                    // The first and the third; the second in and out again.
                    return kqtest::kIdle + item(w, 0) + kqtest::WithControl(item(w, 2)) + kqtest::WithControl(item(w, 1))
                        + kqtest::WithControl(item(w, 1)) + kqtest::kIdle + "key 46 0\n";
                }},
            {columns + " [Cities]Name\n",
                [](const DialogWindow& w, const std::string&) {
                    return kqtest::kIdle + kqtest::DoubleClick(w, 150, ExportFormRowV(2));
                }},
            {columns + " [Cities]Name [Cities]Number\n",
                [&](const DialogWindow& w, const std::string&) {
                    return kqtest::kIdle + item(w, 0) + kqtest::WithShift(item(w, 1)) + kqtest::kIdle + "key 46 0\n";
                }},
            {columns + "\n", [](const DialogWindow&, const std::string&) { return kqtest::kEscapeKey; }}});
    EXPECT_NE(output.find("kqclient: dialog Export: nothing exported\n"), std::string::npos) << output;
}

// The records that go: the table's selection (none when the dialog opens
// on it) leaves nothing to export and Export does nothing; all the
// table's records are written.
TEST_F(ImportExportDialogsTest, TheSelectionOrAllRecordsChosenAreTheOnesCountedAndWritten)
{
    const std::string document = fFolder + "/all-cities.txt";
    const std::string preview = "kqclient: export preview of ";
    const std::string output = RunAnswering({"--show-dialog", "Export;Cities;" + document}, "Export",
        {{"kqclient: dialog shown: Export at ",
             [](const DialogWindow& w, const std::string&) { return kqtest::kIdle + Click(w, kSelectionH, kRecordsV); }},
            {preview + "0 records\n",
                [](const DialogWindow& w, const std::string&) {
                    return Click(w, kExportOkH, kExportOkV) + kqtest::kIdle + Click(w, kAllRecordsH, kRecordsV);
                }},
            {preview, [](const DialogWindow& w, const std::string& line) {
                 return line.find(" 0 records") == std::string::npos ? Click(w, kExportOkH, kExportOkV)
                                                                     : kqtest::kEscapeKey;
             }}});
    ASSERT_NE(output.find("kqclient: dialog Export: exported to " + document + "\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("there is no record to export"), std::string::npos) << output;
    const std::vector<std::string> cities = SqliteRows(Store(), "SELECT \"Name\" FROM \"Cities\"");
    ASSERT_FALSE(cities.empty());
    EXPECT_EQ(DocumentLines(document).size(), cities.size()) << output;
}

// Table offers the tables in a menu: the one chosen (Customers, the first)
// becomes the export's, its fields the columns, its records the ones
// written.
TEST_F(ImportExportDialogsTest, TheTableChosenInTheExportDialogIsTheOneWritten)
{
    const std::string document = fFolder + "/customers.txt";
    const std::string output = RunAnswering({"--show-dialog", "Export;Cities;" + document}, "Export",
        {{"kqclient: dialog shown: Export at ",
             [](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + kqtest::PointerLine("press", w.h + kTableH, w.v + kTableTop + 12) + kqtest::kIdle
                     + kqtest::PointerLine("move", w.h + kTableH + 10, w.v + kTableTop + 9)
                     + kqtest::PointerLine("release", w.h + kTableH + 10, w.v + kTableTop + 9);
             }},
            {"kqclient: export table chosen: Customers\n",
                [](const DialogWindow& w, const std::string&) { return Click(w, kExportOkH, kExportOkV); }}});
    EXPECT_NE(output.find("kqclient: export columns: [Customers]Name [Customers]City [Customers]Since"), std::string::npos)
        << output;
    ASSERT_NE(output.find("kqclient: dialog Export: exported to " + document + "\n"), std::string::npos) << output;
    const std::vector<std::string> lines = DocumentLines(document);
    std::vector<std::string> names;
    for (const std::string& line : lines)
        names.push_back(line.substr(0, line.find('\t')));
    const std::vector<std::string> stored = SqliteRows(Store(), "SELECT \"Name\" FROM \"Customers\" ORDER BY kq_record");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(names, stored) << output;
}

// Browse chooses the document in a save dialog; the export is written
// there, not to the document named before.
TEST_F(ImportExportDialogsTest, TheDocumentChosenByBrowseIsTheOneWritten)
{
    const std::string named = fFolder + "/named.txt";
    const std::string chosen = fFolder + "/chosen.txt";
    const std::string output = RunAnswering({"--show-dialog", "Export;Cities;" + named}, "Export",
        {{"kqclient: dialog shown: Export at ",
             [](const DialogWindow& w, const std::string&) { return kqtest::kIdle + Click(w, kBrowseH, kBrowseV); }},
            {"kqclient: dialog shown: SaveFile at ",
                [&](const DialogWindow&, const std::string&) {
                    return kqtest::Repeated(kqtest::kBackspaceKey, 40) + kqtest::TypedKeys(chosen) + kqtest::kReturnKey;
                }},
            {"kqclient: export document chosen: " + chosen + "\n",
                [](const DialogWindow& w, const std::string&) { return Click(w, kExportOkH, kExportOkV); }}});
    ASSERT_NE(output.find("kqclient: dialog Export: exported to " + chosen + "\n"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(named)) << output;
    EXPECT_EQ(DocumentLines(chosen).size(), SqliteRows(Store(), "SELECT \"Name\" FROM \"Cities\"").size()) << output;
}

// A secondary press on a column's item offers the display formats of its
// field's type (no format, a separator line, then the number formats);
// the one chosen shapes the values previewed and written, as Python's csv
// module reads them back.
TEST_F(ImportExportDialogsTest, TheDisplayFormatChosenInAColumnsMenuShapesTheValuesWritten)
{
    const std::string document = fFolder + "/formatted.txt";
    // The press's point, where the menu's first item starts: rows of 18
    // pixels, the separator line 8; the fourth item is "###,##0.00".
    const int32_t pressH = kExportStripH + 50;
    const int32_t pressV = kExportStripV + 10;
    const int32_t fourthV = pressV + 18 + 8 + 18 + 9;
    const std::string output = RunAnswering({"--show-dialog", "Export;Cities;" + document}, "Export",
        {{"kqclient: dialog shown: Export at ",
             [](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + Click(w, kDelAllH, kColumnEditsV) + kqtest::kIdle
                     + kqtest::DoubleClick(w, 150, ExportFormRowV(2));
             }},
            {"kqclient: export columns: [Cities]Number\n",
                [&](const DialogWindow& w, const std::string&) {
                    return kqtest::kIdle + kqtest::PointerLine("rclick", w.h + pressH, w.v + pressV) + kqtest::kIdle
                        + Click(w, pressH + 30, fourthV);
                }},
            // The preview's first number as the format lays it out.
            {".00\n", [](const DialogWindow& w, const std::string&) { return Click(w, kExportOkH, kExportOkV); }}});
    ASSERT_NE(output.find("kqclient: dialog Export: exported to " + document + "\n"), std::string::npos) << output;
    const std::string read = fFolder + "/formatted.read";
    const std::string command = "python3 -c \"import csv,sys\nfor row in csv.reader(open(sys.argv[1], newline=''), "
                                "delimiter='\\t'):\n    print(row[0])\" '"
        + document + "' > '" + read + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(read);
    std::vector<std::string> values;
    for (std::string line; std::getline(in, line);)
        values.push_back(line);
    std::vector<std::string> expected;
    for (const std::string& number : SqliteRows(Store(), "SELECT \"Number\" FROM \"Cities\" ORDER BY kq_record"))
        expected.push_back(number + ".00");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(values, expected) << output;
}

// A method's Export data with a project and the dialog: the project takes
// the settings the dialog was accepted with before the export runs, so an
// export that cannot be written (its error caught by the method's handler)
// still leaves them in the project.
class ImportExportProjectTest : public ImportExportDialogsTest {
protected:
    ImportExportProjectTest()
    {
        fStructureOptions = R"(
method "Catch project error"
    vProjectError:=ERROR
end method

method "Project export"
    Install error handler("Catch project error")
    Set default table([Cities])
    Set BLOB size($project;0)
    Export data("/proc/kq-no-folder/cities.txt";$project;*)
    Install error handler("")
    Show alert("Project: "+Value to text(OK)+" "+Value to text(BLOB size($project))+" "+Value to text(vProjectError))
end method

table Prices
    field Label alpha length 20
    field Amount real
    field Paid boolean
    form Priced
end

method "Price record"
    Prepare new record([Prices])
    [Prices]Label:=$1
    [Prices]Amount:=$2
    [Prices]Paid:=($3=1)
    Save record([Prices])
end method

method "Priced export"
    Price record("tea";1234.5;1)
    Price record("cake";2;0)
    Price record("jam";0.25;1)
    Set output form([Prices];"Priced")
    Select all records([Prices])
    Export text([Prices];Temporary folder+"kq-priced.txt")
    Show alert("Priced: "+Value to text(OK)+" "+DOCUMENT)
end method

form-layout Prices Priced
    font 3 "Liberation Sans"
    page
        field 10 10 30 200 Label font 3 size 12
        field 40 10 60 200 Amount font 3 size 12 format "###,##0.00"
        field 70 10 90 200 Paid font 3 size 12 format "Paid;Owed"
    end
end

user Pia password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Project export"
user Ria password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Priced export"
)";
    }
};

TEST_F(ImportExportProjectTest, TheProjectTakesTheAcceptedSettingsBeforeTheExportRuns)
{
    const std::string output = RunAnswering({}, "Export",
        {{"kqclient: dialog shown: Export at ",
             [](const DialogWindow& w, const std::string&) { return kqtest::kIdle + Click(w, kExportOkH, kExportOkV); }},
            {"kqclient: alert: Project: ",
                [](const DialogWindow&, const std::string&) { return kqtest::kQuitWhenIdle; }}},
        "Pia");
    const size_t at = output.find("kqclient: alert: Project: ");
    ASSERT_NE(at, std::string::npos) << output;
    int ok = -1;
    long size = -1;
    int error = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + at, "kqclient: alert: Project: %d %ld %d", &ok, &size, &error), 3) << output;
    // The document could not be written (its folder is not there).
    EXPECT_EQ(ok, 0) << output;
    EXPECT_NE(error, 0) << output;
    EXPECT_GT(size, 0) << output;
}

// The export command through the table's output form: each column takes
// its object's display format (the amounts with two decimals and a
// thousands separator, the Boolean's two words), as Python's csv module
// reads them back.
TEST_F(ImportExportProjectTest, TheOutputFormsDisplayFormatsShapeTheCommandsExport)
{
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Ria"));
    SendInput(kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    const std::string said = "kqclient: alert: Priced: 1 ";
    const size_t at = output.find(said);
    ASSERT_NE(at, std::string::npos) << output;
    const std::string document = output.substr(at + said.size(), output.find('\n', at) - at - said.size());
    const std::string read = fFolder + "/priced.read";
    const std::string command = "python3 -c \"import csv,sys\nfor row in csv.reader(open(sys.argv[1], newline=''), "
                                "delimiter='\\t'):\n    print('|'.join(row))\" '"
        + document + "' > '" + read + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::remove(document.c_str());
    std::ifstream in(read);
    std::vector<std::string> values;
    for (std::string line; std::getline(in, line);)
        values.push_back(line);
    EXPECT_EQ(values, (std::vector<std::string>{"tea|1,234.50|Paid", "cake|2.00|Owed", "jam|0.25|Paid"})) << output;
}

} // namespace import_export_dialogs_test
