// The XML commands in the built kqclient against the built kqserver serving
// the sample: with a file "kq-xml-check" in its temporary folder, the
// start-up's "XmlCheck" parses a document from a text and from a BLOB,
// walks it, reads and changes names, values and attributes, writes it to a
// text and to a file, parses the file back and closes what it opened; then
// writes documents with SAX and reads one back event by event. The program
// prints the variables it left.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace xml_commands_test {

class XmlCommandsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    XmlCommandsTest() { RunOnlyChecks({"XmlCheck"}); }
};

TEST_F(XmlCommandsTest, TheSampleParsesWalksChangesWritesAndStreamsDocuments)
{
    std::ofstream(fFolder + "/kq-xml-check") << "check\n";
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status, {"TMPDIR=" + fFolder});
    ASSERT_EQ(status, 0) << output;
    const char* const lines[] = {
        "variable vXmlParsed = 1",
        "variable vXmlRefLength = 16",
        "variable vXmlRootName = r",
        // The first child element skips the text between; the values are an
        // element's own character data.
        "variable vXmlFirstName = i",
        "variable vXmlFirstValue = x",
        "variable vXmlNextName = q",
        "variable vXmlLastName = i",
        "variable vXmlPreviousName = q",
        // Past the last element: OK 0, no node, an empty name.
        "variable vXmlNoneName = ",
        "variable vXmlNoneOK = 0",
        "variable vXmlNoneRef = 00000000",
        "variable vXmlParentName = #document",
        "variable vXmlParentOK = 1",
        "variable vXmlSecondValue = y",
        // The same node answers the same reference.
        "variable vXmlSameNode = 1",
        "variable vXmlCount = 2",
        "variable vXmlAttributes = 2",
        "variable vXmlB = two",
        "variable vXmlIndexName = b",
        "variable vXmlIndexValue = two",
        "variable vXmlValue = y",
        "variable vXmlCData = z",
        // A new value replaces the texts and keeps the CDATA section; with
        // the star it replaces the CDATA sections and keeps the text.
        "variable vXmlNewValue = new",
        "variable vXmlNewCData = z",
        "variable vXmlMarkedValue = new",
        "variable vXmlMarkedCData = w",
        // The pair with an empty name fails; the others are set.
        "variable vXmlPairsOK = 0",
        "variable vXmlAttributesAfter = 4",
        "variable vXmlMadeOK = 1",
        "variable vXmlFoundSame = 1",
        "variable vXmlMadeK = v",
        "variable vXmlDeep = deep",
        // A text names no encoding; an unknown one is ignored, a known one
        // is taken and named when the document is written to a text.
        "variable vXmlEncoding = ",
        "variable vXmlEncodingSet = ISO-8859-1",
        "variable vXmlFlat = <?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\" ?><r a=\"1\" b=\"two\" c=\"3\" "
        "d=\"4\"><renamed>x</renamed>t<i>new<![CDATA[w]]></i><!-- c --><made><leaf k=\"v\">deep</leaf></made></r>",
        "variable vXmlClosedOK = 1",
        "variable vXmlDocumentSet = True",
        // Without a path the open dialog is asked; headless it is cancelled.
        "variable vXmlNoFileOK = 0",
        "variable vXmlFileValue = second",
        "variable vXmlFileVersion = 1.0",
        "variable vXmlFileNoInfo = ",
        // A BLOB is read in the encoding its declaration names.
        "variable vXmlBlobValue = cafe",
        "variable vXmlBlobEncoding = ISO-8859-1",
        "variable vXmlBrokenOK = 0",
        // An external entity is never read: the document does not parse.
        "variable vXmlEntityOK = 0",
        "variable vXmlBlobBytes = 75",
        // Written with SAX, without indentation: the declaration with the
        // standalone flag, the attributes of pairs and of arrays, an element
        // closed at once, and the element left open when the document was
        // closed.
        "variable vXmlSaxWritten = <?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><!-- made by SAX-->"
        "<root id=\"7\"><item x=\"1\" y=\"2\">abc</item><empty/><![CDATA[<raw>]]><open/></root><left/>",
        // With indentation: line ends, three blanks a level.
        "variable vXmlSaxIndented = <?xml version=\"1.0\" encoding=\"UTF-8\"?>|<a>|   <b/>|</a>|",
        // Read back event by event: an empty element is a start and an end;
        // the second root element stops the parse.
        "variable vXmlSaxDeclaration = UTF-8 1.0",
        "variable vXmlSaxStandalone = True",
        "variable vXmlSaxEvents = 1,2,4,4,6,5,4,5,7,4,5,5,9",
        "variable vXmlSaxElements = root1item2empty0open0",
        "variable vXmlSaxText = abc",
        // The document was opened for reading: nothing is written.
        "variable vXmlSaxReadOnlyOK = 0",
        // 9929 twice (index 3, index 0) and 9928; 9930; 9931; 9923; 9918 for
        // a path step that begins with a digit; 9926 for the second close and
        // for a reference into the closed document; 9918 for the bad root
        // name; 9935 for the broken text and for the unread entity; 9916 for
        // a SAX element closed when none is open; 9934 for the second root
        // element read; 9920 for values of an event that never comes.
        "variable vXmlErrors = 9929,9928,9929,9930,9931,9923,9918,9926,9926,9918,9935,9935,9916,9934,9920,",
    };
    for (const char* line : lines)
        EXPECT_NE(output.find(std::string("kqclient: ") + line + "\n"), std::string::npos) << line << "\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace xml_commands_test
