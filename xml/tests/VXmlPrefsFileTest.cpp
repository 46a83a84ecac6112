// Preference files: loading and saving whole files, a missing file created
// with its defaults, and a damaged file that is reported and never lost.
#include "xml/VXmlPrefsFile.h"
#include "xml/VXmlPrefsImpl.h"

#include "framework/files/VFile.h"
#include "xml/tests/XmlTestSupport.h"

#include <xercesc/dom/DOM.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace xmltest;

namespace {

// The same address appears as a UTF-16 literal in the first test, because DOM strings hold 16-bit
// units, so the two must be changed together.
constexpr const char* kClientLocalNamespace = "http://namespace/reserved/2004/clientlocal";

// Turns a failed read into the marker "<missing>", so that a comparison can tell an absent element
// from one that exists with empty text, which gives "".
std::string Value(VXmlPrefs& prefs, const char* path)
{
    VText value;
    if (!prefs.GetValueAsText(path, value))
        return "<missing>";
    return Ascii(value);
}

} // namespace

TEST(VXmlPrefsFile, MissingFileIsCreatedWithItsDefaults)
{
    TempFolder folder;
    const std::string path = folder.File("ClientLocalPrefs.xml");
    VFile file(path.c_str(), kCharSetUTF8);
    {
        VXmlPrefsFile prefs(&file, kClientLocalNamespace);
        ASSERT_TRUE(prefs.Load());
        // A missing file counts as a successful load but leaves no document behind; the set below
        // is what brings one into being.
        EXPECT_EQ(prefs.Dom().Document(), nullptr);
        int32_t log = 0;
        // The usual read-or-default cycle. The read has to fail here: if it succeeded, no default
        // would be set and the check of the written text would fail.
        if (!prefs.GetValueAsLong("/ClientLocal/RequestClientLog", log)) {
            ASSERT_TRUE(prefs.SetLongAt("/ClientLocal/RequestClientLog", 0));
        }
        EXPECT_EQ(prefs.Save(), kXmlPrefsNoErr);
    }
    const std::string written = ReadFile(path);
    // The search text starts inside the opening tag, after any place for a prefix, and so fixes
    // only the element's local name and its value.
    EXPECT_TRUE(Contains(written, "RequestClientLog>0</RequestClientLog>")) << written;
    EXPECT_EQ(folder.Listing(), "ClientLocalPrefs.xml;") << "no temporary file is left";

    // No namespace is passed this time, so the one checked on the root can only come from the
    // file.
    VXmlPrefsFile again(&file, nullptr);
    ASSERT_TRUE(again.Load());
    xercesc::DOMElement* root = again.Dom().Document()->getDocumentElement();
    EXPECT_EQ(std::u16string(root->getLocalName()), u"ClientLocal");
    ASSERT_NE(root->getNamespaceURI(), nullptr);
    EXPECT_EQ(std::u16string(root->getNamespaceURI()), u"http://namespace/reserved/2004/clientlocal");
    xercesc::DOMElement* child = root->getFirstElementChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(std::u16string(child->getLocalName()), u"RequestClientLog");
    EXPECT_EQ(child->getNextElementSibling(), nullptr) << "one child";
    EXPECT_EQ(Value(again, "/ClientLocal/RequestClientLog"), "0");
}

TEST(VXmlPrefsFile, ChangesKeepTheRestOfTheFile)
{
    TempFolder folder;
    const std::string path = folder.File("Cache.xml");
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CacheFiles Kind=\"local\">\n"
                    "  <!-- kept -->\n  <File><Name>a</Name></File>\n  <Size>1</Size>\n</CacheFiles>\n");
    // Under the common umask of 022 a newly created file gets 0644. The mode 0640 differs from
    // that, so a save that replaced the file without copying its mode would be noticed.
    chmod(path.c_str(), 0640);
    VFile file(path.c_str(), kCharSetUTF8);
    {
        VXmlPrefsFile prefs(&file, nullptr);
        ASSERT_TRUE(prefs.Load());
        ASSERT_TRUE(prefs.SetLongAt("/CacheFiles/Size", 2));
        ASSERT_TRUE(prefs.SetTextAt("/CacheFiles/New", "n"));
        EXPECT_EQ(prefs.Save(), kXmlPrefsNoErr);
    }
    const std::string written = ReadFile(path);
    // The first three parts were never touched through prefs, the fourth was changed and the fifth
    // was created by path.
    for (const char* part : {"Kind=\"local\"", "<!-- kept -->", "<Name>a</Name>", "<Size>2</Size>", "<New>n</New>"})
        EXPECT_TRUE(Contains(written, part)) << part << " in " << written;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the file keeps its permissions";

    VXmlPrefsFile again(&file, nullptr);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(Value(again, "/CacheFiles/Size"), "2");
    EXPECT_EQ(Value(again, "/CacheFiles/File/Name"), "a");
    // Loading and saving again changes nothing: the file does not grow
    // with every start of the program.
    for (int round = 1; round <= 2; ++round) {
        // The comparison is byte for byte. The file already holds line breaks and indents as text,
        // so a writer that added its own white space around them would make the second round
        // differ from the first.
        EXPECT_EQ(again.Save(), kXmlPrefsNoErr);
        ASSERT_TRUE(again.Load());
        EXPECT_EQ(ReadFile(path), written) << "round " << round;
    }
}

TEST(VXmlPrefsFile, EmptyFileIsAnEmptySetOfPreferences)
{
    TempFolder folder;
    const std::string path = folder.File("Empty.xml");
    WriteFile(path, "");
    VFile file(path.c_str(), kCharSetUTF8);
    VXmlPrefsFile prefs(&file, nullptr);
    ASSERT_TRUE(prefs.Load());
    // Zero bytes are treated like a missing file: loading succeeds without a document, and the
    // first set then creates the root R.
    EXPECT_EQ(prefs.Dom().Document(), nullptr);
    EXPECT_EQ(Value(prefs, "/R/K"), "<missing>");
    ASSERT_TRUE(prefs.SetTextAt("/R/K", "v"));
    EXPECT_EQ(prefs.Save(), kXmlPrefsNoErr);
    EXPECT_TRUE(Contains(ReadFile(path), "<K>v</K>"));
}

TEST(VXmlPrefsFile, DamagedFileIsReportedAndKept)
{
    TempFolder folder;
    const std::string path = folder.File("Backup.xml");
    const std::string damaged = "<Backup>\n  <Days>3</Days>\n  <Hours>4</Days>\n</Backup>\n";
    WriteFile(path, damaged);
    VFile file(path.c_str(), kCharSetUTF8);
    VXmlPrefsFile prefs(&file, nullptr);
    EXPECT_FALSE(prefs.Load());
    ASSERT_NE(prefs.LastError(), nullptr);
    EXPECT_TRUE(Contains(Ascii(*prefs.LastError()), " [line: 3, column: ")) << Ascii(*prefs.LastError());

    // The usual cycle goes on with defaults, but the save leaves the file.
    prefs.SetLongAt("/Backup/Days", 1);
    // The failed load is remembered: values set in memory afterwards do not make the file
    // writable, and the save answers with its own error code.
    EXPECT_EQ(prefs.Save(), kXmlPrefsErrUnparsedFile);
    EXPECT_EQ(ReadFile(path), damaged);
    EXPECT_EQ(folder.Listing(), "Backup.xml;");

    // Once the user mends the file, it loads and saves again.
    WriteFile(path, "<Backup><Days>3</Days></Backup>");
    // The same object is used again, so a successful load has to lift the refusal left by the
    // failed one.
    ASSERT_TRUE(prefs.Load());
    ASSERT_TRUE(prefs.SetLongAt("/Backup/Days", 5));
    EXPECT_EQ(prefs.Save(), kXmlPrefsNoErr);
    EXPECT_TRUE(Contains(ReadFile(path), "<Days>5</Days>"));
}

TEST(VXmlPrefsFile, SaveFailuresLeaveTheDiskAsItWas)
{
    TempFolder folder;
    // The parent folder does not exist. Loading therefore sees only a missing file and succeeds,
    // while saving has no place to write and reports the write error.
    const std::string path = folder.File("missing-folder/Prefs.xml");
    VFile file(path.c_str(), kCharSetUTF8);
    VXmlPrefsFile prefs(&file, nullptr);
    ASSERT_TRUE(prefs.Load());
    ASSERT_TRUE(prefs.SetTextAt("/R/K", "v"));
    EXPECT_EQ(prefs.Save(), kXmlPrefsErrWrite);
    // An empty listing shows that the save neither made the folder nor left a temporary file.
    EXPECT_EQ(folder.Listing(), "");

    // Without a VFile there is nothing to load from, and saving gives an error code distinct from
    // a failed write.
    VXmlPrefsFile unbound(nullptr, nullptr);
    EXPECT_FALSE(unbound.Load());
    EXPECT_EQ(unbound.Save(), kXmlPrefsErrNoFile);
}
