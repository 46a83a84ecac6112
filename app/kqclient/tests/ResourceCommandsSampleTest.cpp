// Resource files, the picture library and values in bytes, in the built
// kqclient against the built kqserver serving the sample: the start-up's
// "ResourcesCheck" makes a resource file of its own, writes a resource of
// every kind into it, closes it and reads everything back after reopening;
// stores a picture in the structure's picture library on the server, finds
// it by name and removes it; and sends values and a list through BLOBs (one
// record written in the other byte order), a variables document and Base64,
// and a picture through PNG and GIF BLOBs, a picture file and thumbnails.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ResourceCommandsSampleTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    ResourceCommandsSampleTest() { RunOnlyChecks({"ResourcesCheck"}); }
};

TEST_F(ResourceCommandsSampleTest, ResourcesPicturesAndValuesComeBackAsTheyWereWritten)
{
    const std::vector<std::string> expected = {
        // The resource file, reopened.
        "variable vResCreated = 1",
        "variable vResTextSet = 1",
        "variable vResOpened = 1",
        "variable vResTypes = 5",
        "variable vResTextId = 300",
        "variable vResTextName = Fjords",
        "variable vResText = Bergen fjords",
        "variable vResString = Oslo",
        "variable vResItem = two",
        "variable vResNoItem = |0",
        "variable vResItems = 3",
        "variable vResRaw = raw",
        "variable vResPictSame = True",
        // An 8 x 4 colour icon written as a 'cicn' resource, drawn into a
        // picture.
        "variable vResIconOK = 1",
        "variable vResIconWidth = 8",
        "variable vResIconHeight = 4",
        "variable vResName = Fjords",
        "variable vResAttributes = 32",
        "variable vResDeleted = 1",
        "variable vResGone = 0",
        // The picture library, on the server.
        "variable vLibSet = 1",
        "variable vLibCount = 1",
        "variable vLibName = Logo copy",
        "variable vLibSame = True",
        "variable vLibRemoved = 1",
        "variable vLibAfter = 0",
        // Values and lists in bytes.
        "variable vVarBlob = 1234.5 Trondheim",
        "variable vVarBlobEnd = True",
        "variable vVarOtherOrder = 1000",
        "variable vListBlob = 2",
        "variable vVarsSaved = 1",
        "variable vVarsLoaded = 1",
        "variable vVarsBack = True",
        // Given no name (asked for by "kq-unnamed-variables-check"), the
        // document comes from the save and the open dialogs, which nobody
        // answers here: nothing is written or read.
        "save dialog",
        "open dialog",
        "variable vVarsUnnamedSaved = 0",
        "variable vVarsUnnamedLoaded = 0",
        "variable vBase64 = Tm9y",
        "variable vBase64Back = Nor",
        // Pictures converted.
        "variable vPngMade = True",
        "variable vPngBack = 1",
        "variable vGifHeader = GIF",
        // The red logo of 20 by 10 in black: the wireless bitmap's type,
        // header, width and height (the bytes 0 0 20 10, read in the
        // order 0 names: 0x0A140000), then ten rows of three zero bytes.
        "variable vWbmpSize = 34",
        "variable vWbmpHeader = 169082880",
        "variable vPngWritten = 1",
        "variable vPngRead = 1",
        "variable vThumbFits = True",
        "variable vThumbWidth = 20",
        "variable vThumbHeight = 10",
        "variable vExportTypes = True",
    };
    std::filesystem::create_directories(fFolder + "/tmp");
    std::ofstream(fFolder + "/tmp/kq-unnamed-variables-check") << "check\n";
    ExpectOutputOnEveryRun(expected);
}

} // namespace
