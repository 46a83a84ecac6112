// Relative document names in the built kqclient against the built kqserver
// serving the sample: the document commands run in the folder of the
// structure's local copy, so a document made under a relative name lies
// beside that copy (not in the folder the client was started from), is
// found there again by name, and the client's own current folder is as it
// was once the commands have returned.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace structure_folder_documents_test {

using kqtest::kQuitKeys;

// Bea (Alice's password) makes, reads and tests a document by a relative
// name at start-up, then reports.
const char* const kRelativeDocuments = R"(
method "Relative documents"
    $doc:=Create document("kq-beside-structure.txt")
    Send packet($doc;"beside")
    Close document($doc)
    $doc:=Open document("kq-beside-structure.txt")
    Receive packet($doc;vBeside;100)
    Close document($doc)
    vFound:=Test path name("kq-beside-structure.txt")
    Show alert("Relative: "+vBeside+" "+Value to text(vFound))
end method

user Bea password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Relative documents"
)";

class StructureFolderDocumentsTest : public ServedSampleTest {
protected:
    StructureFolderDocumentsTest() { fStructureOptions = kRelativeDocuments; }
};

TEST_F(StructureFolderDocumentsTest, ARelativeDocumentNameLiesBesideTheStructuresLocalCopy)
{
    fQuickStart = true;
    namespace fs = std::filesystem;
    const fs::path started = fs::current_path();
    const std::string name = "kq-beside-structure.txt";
    ASSERT_FALSE(fs::exists(started / name)) << "left by an earlier run";

    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}, "Bea", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Relative:", &output)) << output;
    SendInput(kQuitKeys);
    FinishScripted(&client, &output);
    // Read back by the same name, and a document (1) by its name.
    EXPECT_NE(output.find("kqclient: alert: Relative: beside 1\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;

    // The one document of that name is in the folder of the structure's
    // local copy.
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fFolder))
        if (entry.path().filename() == name)
            found.push_back(entry.path());
    ASSERT_EQ(found.size(), 1u) << output;
    bool besideCopy = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(found[0].parent_path()))
        besideCopy = besideCopy || entry.path().extension() == ".rex";
    EXPECT_TRUE(besideCopy) << found[0];
    std::ifstream in(found[0]);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "beside");
    EXPECT_FALSE(fs::exists(started / name));
}

} // namespace structure_folder_documents_test
