// Folder trees written as archives and read back: byte-exact round trips
// through every layer setting, the catalogue's names, damage found and
// repaired, and restores that stay inside their folder and replace nothing
// unasked.
#include "backup/VCompressStream.h"
#include "backup/VFileFolderStream.h"
#include "backup/VFileFolderUnStream.h"
#include "backup/VFileStreamCutter.h"
#include "backup/tests/ArchiveTestSupport.h"

#include "framework/files/VFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// The rows below fill these fields by position, so {2, 16, 32, 0} means rate 2, redundancy 16 and
// interlacing 32. A segment size of 0 leaves one undivided archive.
struct Settings {
    int32_t rate;
    uint32_t redundancy;
    uint32_t interlacing;
    uint32_t segmentSize;
};

// The tests build a source tree with MakeTree, archive it with Write, read it back with Restore
// and compare the two with Tree. All paths go through PathOf. The helpers that return a code check
// their setup with EXPECT, since ASSERT works only in functions returning void, and leave the
// final code to the test.
class FolderArchiveTest : public ArchiveTest {
protected:
    // Nested folders, empty files, sizes around a compression block, names
    // with blanks and outside ASCII.
    void MakeTree(bool large)
    {
        WriteFile("src/Data/empty.txt", "");
        WriteFile("src/Data/one.bin", "x");
        // The three sizes are one byte below a block of 32768, exactly one block, and one byte
        // above it, where an error in counting blocks would show.
        WriteFile("src/Data/Sub Folder/block-1.bin", NoiseBytes(32767, 1));
        WriteFile("src/Data/Sub Folder/block.bin", TextBytes(32768));
        WriteFile("src/Data/Sub Folder/block+1.bin", NoiseBytes(32769, 2));
        WriteFile("src/Data/Ünïcode ✓/naïve café.txt", TextBytes(5000));
        WriteFile("src/Data/a/b/c/deep.txt", "deep");
        WriteFile("src/Data/.hidden", "dot files too");
        if (large)
            WriteFile("src/Data/large.bin", TextBytes(1500000) + NoiseBytes(1600000, 3));
    }

    // The archive holds the folder src/Data under its own name, which is why the tests look for
    // the result in restored/Data.
    int16_t Write(const Settings& s, const std::string& archive = "out/Backup.KBK")
    {
        VFileFolderStream writer;
        EXPECT_EQ(writer.SetArchivePath(PathOf(archive)), 0);
        writer.SetCompressionRate(s.rate);
        writer.SetRedundancy(s.redundancy);
        writer.SetInterlacing(s.interlacing);
        writer.SetSegmentSize(s.segmentSize);
        writer.SetCreator(kBackupCreator);
        writer.SetFileType(kBackupFileType);
        EXPECT_EQ(writer.AddFolder(PathOf("src/Data")), 0);
        return writer.WriteArchive();
    }

    // An empty destination is passed on as it is, not turned into a path, so the archive is read
    // through with no folder to restore into. Without replace, a file already in the destination
    // makes the restore fail.
    int16_t Restore(const std::string& archive, const std::string& destination, bool replace = false)
    {
        VFileFolderUnStream reader;
        EXPECT_EQ(reader.SetArchivePath(PathOf(archive)), 0);
        EXPECT_EQ(reader.SetDestinationFolder(destination.empty() ? std::string() : PathOf(destination)), 0);
        reader.SetReplaceExisting(replace);
        return reader.RestoreAll();
    }

    std::map<std::string, std::string> Tree(const std::string& folder) { return TreeOf(folder); }
};

} // namespace

TEST_F(FolderArchiveTest, EveryLayerSettingGivesBackTheTreeByteForByte)
{
    MakeTree(/*large=*/false);
    const Settings cases[] = {
        {0, 0, 0, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}, {2, 32, 0, 0}, {0, 8, 0, 0},
        {2, 16, 32, 0}, {1, 8, 64, 0}, {0, 0, 16, 0}, {2, 8, 16, 50000},
    };
    for (const Settings& s : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << s.rate << " N " << s.redundancy << " D " << s.interlacing
                                        << " segment " << s.segmentSize);
        // Both folders must go before the next setting: files left in restored would stop the
        // restore with kArchiveErrExists, and old segments could be taken for new ones.
        std::filesystem::remove_all(PathOf("out"));
        std::filesystem::remove_all(PathOf("restored"));
        ASSERT_EQ(Write(s), 0);
        const std::string archive = s.segmentSize != 0 ? "out/Backup.part001.KBK" : "out/Backup.KBK";
        // The archive is first read without a destination, so a fault in reading shows before a
        // fault in writing files.
        EXPECT_EQ(Restore(archive, ""), 0);
        ASSERT_EQ(Restore(archive, "restored"), 0);
        EXPECT_EQ(Tree("restored/Data/"), Tree("src/Data/"));
        // The comparison above looks only inside Data. Equal counts one level up show that nothing
        // was restored beside it.
        EXPECT_EQ(Tree("restored/").size(), Tree("src/").size());
    }
}

TEST_F(FolderArchiveTest, AFewMegabytesRoundTripSplitIntoSegments)
{
    MakeTree(/*large=*/true);
    // Segments are 1048576 bytes here. The large file alone holds 1600000 bytes of noise, which
    // compression can hardly shrink, so a second segment has to appear.
    ASSERT_EQ(Write({2, 16, 32, 1 << 20}), 0);
    EXPECT_TRUE(Exists("out/Backup.part002.KBK"));
    ASSERT_EQ(Restore("out/Backup.part001.KBK", "restored"), 0);
    EXPECT_EQ(Tree("restored/Data/"), Tree("src/Data/"));
}

TEST_F(FolderArchiveTest, TheCatalogueNamesEntriesFromTheirFolder)
{
    WriteFile("base/Sub/in-base.txt", "b");
    WriteFile("other/loose.txt", "l");
    WriteFile("tagged.dat", "t");
    VFileFolderStream writer;
    ASSERT_EQ(writer.SetArchivePath(PathOf("Names.KBK")), 0);
    writer.SetCompressionRate(0);
    writer.SetBaseFolder(PathOf("base/"));
    // The tag becomes part of the stored name, between double colons, and is gone again from the
    // target path, which is plain tagged.dat.
    ASSERT_EQ(writer.AddNamedFile(std::make_unique<VFile>(PathOf("tagged.dat").c_str(), kCharSetUTF8), nullptr, "StructFile"), 0);
    // The backslash is stored as a forward slash, so the entry is expected as Plugins/x/loose.txt.
    ASSERT_EQ(writer.AddFileAs(PathOf("other/loose.txt"), "Plugins\\x"), 0);
    // A file below the base folder keeps its path from there, ./Sub/in-base.txt, while one outside
    // it keeps just its file name, ./loose.txt.
    ASSERT_EQ(writer.AddFile(PathOf("base/Sub/in-base.txt")), 0);
    ASSERT_EQ(writer.AddFile(PathOf("other/loose.txt")), 0);
    ASSERT_EQ(writer.WriteArchive(), 0);

    // The catalogue's bytes, read through the compression layer by hand.
    MemoryStream raw;
    // The first 12 bytes are the segment's header, and the compressed catalogue begins right after
    // it.
    raw.bytes = ReadFile("Names.KBK").substr(12);
    VCompressStream catalogue(&raw, 0);
    ASSERT_EQ(catalogue.OpenReading(), 0);
    // The fixed part is a 4-byte tag, a 4-byte number, one byte, 8 more bytes and the 4-byte entry
    // count at offset 17, which makes 21.
    std::string head(21, '\0');
    uint32_t count = 21;
    ASSERT_EQ(catalogue.GetData(head.data(), &count), 0);
    // The tag is stored as a number with its low byte first, so VFFS appears reversed. The reader
    // can tell the byte order from this.
    EXPECT_EQ(head.substr(0, 4), "SFFV");
    EXPECT_EQ(U32At(head, 4), 2u);
    EXPECT_EQ(head[8], 0);
    EXPECT_EQ(U32At(head, 17), 4u);

    VFileFolderUnStream reader;
    ASSERT_EQ(reader.SetArchivePath(PathOf("Names.KBK")), 0);
    ASSERT_EQ(reader.ReadCatalogue(), 0);
    const std::vector<std::string> expected = {
        "./tagged.dat::StructFile::", "Plugins/x/loose.txt", "./Sub/in-base.txt", "./loose.txt"};
    EXPECT_EQ(reader.GetStoredNames(), expected);
    EXPECT_EQ(reader.GetNamedEntries(), std::vector<std::string>{"./tagged.dat::StructFile::"});
    EXPECT_EQ(reader.GetTargetPaths()[0], "tagged.dat");
    EXPECT_EQ(reader.GetDataSizes(), (std::vector<uint32_t>{1, 1, 1, 1}));
    EXPECT_EQ(reader.ExtractAll(), 0);
}

TEST_F(FolderArchiveTest, AFileHeldOpenIsReadWholeAndKeepsItsPlace)
{
    WriteFile("segment.dat", TextBytes(70000));
    auto open = std::make_unique<VFile>(PathOf("segment.dat").c_str(), kCharSetUTF8);
    ASSERT_EQ(open->Open(kFileOpenRead), 0);
    // The writer has to read from the start and not from here, then put the position back. Reading
    // on from 1234 would lose the first 1234 bytes.
    ASSERT_EQ(open->SetPos(1234), 0);
    // The writer takes over the file object, so this plain pointer is good only while the writer
    // lives.
    VFile* held = open.get();
    VFileFolderStream writer;
    ASSERT_EQ(writer.SetArchivePath(PathOf("Open.KBK")), 0);
    ASSERT_EQ(writer.AddNamedFile(std::move(open), nullptr, "Data-   1"), 0);
    ASSERT_EQ(writer.WriteArchive(), 0);
    EXPECT_EQ(held->GetPos(), 1234);
    EXPECT_GT(held->GetOpenState(), kPathClosed);
    ASSERT_EQ(Restore("Open.KBK", "restored"), 0);
    EXPECT_EQ(ReadFile("restored/segment.dat"), TextBytes(70000));
}

TEST_F(FolderArchiveTest, NoEntriesAndFoldersWithoutFiles)
{
    VFileFolderStream writer;
    ASSERT_EQ(writer.SetArchivePath(PathOf("Empty.KBK")), 0);
    std::filesystem::create_directories(PathOf("nothing"));
    // A folder without files is an error, but it leaves the writer usable for the calls that
    // follow.
    EXPECT_EQ(writer.AddFolder(PathOf("nothing")), kStreamErrNothing);
    WriteFile("mac/.DS_Store", "x");
    WriteFile("mac/Icon\xEF\x80\x8D", "y");
    // This folder does hold files, so adding it succeeds, yet both are left out. The result is an
    // archive with no entries, which must still restore without an error.
    EXPECT_EQ(writer.AddFolder(PathOf("mac")), 0);
    ASSERT_EQ(writer.WriteArchive(), 0);
    ASSERT_EQ(Restore("Empty.KBK", "restored"), 0);
    EXPECT_TRUE(Tree("restored/").empty());
}

TEST_F(FolderArchiveTest, CancellingAtTheStartWritesNothing)
{
    MakeTree(false);
    VFileFolderStream writer;
    ASSERT_EQ(writer.SetArchivePath(PathOf("out/Backup.KBK")), 0);
    ASSERT_EQ(writer.AddFolder(PathOf("src/Data")), 0);
    writer.SetProgressCallback([](int32_t kind, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t* cancel) {
        if (kind == 0)
            *cancel = 1;
    });
    EXPECT_EQ(writer.WriteArchive(), kArchiveErrCancelled);
    EXPECT_FALSE(Exists("out/Backup.KBK"));

    // The cancelled run left no archive, so the second half of the test writes one to restore
    // from.
    ASSERT_EQ(Write({2, 0, 0, 0}), 0);
    VFileFolderUnStream reader;
    ASSERT_EQ(reader.SetArchivePath(PathOf("out/Backup.KBK")), 0);
    ASSERT_EQ(reader.SetDestinationFolder(PathOf("restored")), 0);
    int chunks = 0;
    reader.SetProgressCallback([&](int32_t kind, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t* cancel) {
        // Cancelling at the third report of this kind stops the restore in the middle of its work.
        // What was restored up to then must not stay behind.
        if (kind == 1 && ++chunks == 3)
            *cancel = 1;
    });
    EXPECT_EQ(reader.RestoreAll(), kArchiveErrCancelled);
    EXPECT_TRUE(Tree("restored/").empty());
}

TEST_F(FolderArchiveTest, AnArchiveWrittenBigEndianReadsAsWell)
{
    // A catalogue and an entry as a big-endian writer leaves them: the tags
    // read in source order, every count and name unit high byte first.
    std::string catalogue = std::string("VFFS") + std::string("\0\0\0\2", 4) + std::string(1, '\0')
        + std::string(8, '\0') + std::string("\0\0\0\1", 4);
    // The lengths are given because these strings contain zero bytes, which would otherwise end
    // them at once. The name ab takes two 16-bit units, high byte first, and a zero unit after
    // them.
    catalogue += std::string("\0\0\0\2", 4) + std::string("\0\0\0\2", 4) + std::string("\0a\0b\0\0", 6);
    // The 3 is the size of the entry's data and has to match the three bytes xyz written below.
    catalogue += "KQ06TEXT" + std::string("\0\0\0\3", 4) + std::string(4, '\0');
    VFile file(PathOf("Big.KBK").c_str(), kCharSetUTF8);
    {
        VFileStreamCutter segments(&file, 0);
        {
            // The catalogue has a compression stream of its own, closed and destroyed before the
            // data part begins on the same segments.
            VCompressStream head(&segments, 0);
            ASSERT_EQ(head.OpenWriting(), 0);
            ASSERT_EQ(head.PutData(catalogue.data(), uint32_t(catalogue.size())), 0);
            ASSERT_EQ(head.CloseWriting(true), 0);
        }
        ASSERT_EQ(segments.OpenWriting(), 0);
        // Each entry's data is led by the four bytes File, so 7 bytes are written for 3 bytes of
        // content.
        ASSERT_EQ(segments.PutData("Filexyz", 7), 0);
        ASSERT_EQ(segments.CloseWriting(true), 0);
    }
    ASSERT_EQ(Restore("Big.KBK", "restored"), 0);
    EXPECT_EQ(ReadFile("restored/ab"), "xyz");
}

// --- damage ---

class DamagedArchiveTest : public FolderArchiveTest {
protected:
    // The archive's bytes after its segment header and catalogue (a
    // catalogue of one block: its 48-byte header and stored bytes).
    size_t DataStart(const std::string& archive)
    {
        const std::string bytes = ReadFile(archive);
        // The stored size of the catalogue's block lies 8 bytes into its header, at offset 20 of
        // the file. With 500 stored bytes the data would start at 12 + 48 + 500 = 560. This holds
        // only while the catalogue fits one block.
        return 12 + 48 + U32At(bytes, 12 + 8);
    }
    void Flip(const std::string& archive, size_t offset)
    {
        std::string bytes = ReadFile(archive);
        ASSERT_LT(offset, bytes.size());
        // Exclusive or with a value other than zero changes the byte whatever it was. Flipping the
        // same offset twice would restore it.
        bytes[offset] = char(bytes[offset] ^ 0xA5);
        WriteFile(archive, bytes);
    }
    // The damage must give the same code with a destination and without one, and with one, no file
    // may be left from the entries that were read before the fault.
    void ExpectNothingRestored(int16_t expected, const std::string& archive)
    {
        EXPECT_EQ(Restore(archive, "restored"), expected);
        EXPECT_TRUE(Tree("restored/").empty());
        EXPECT_EQ(Restore(archive, ""), expected);
    }
};

TEST_F(DamagedArchiveTest, OneFlippedBlockInEveryParityGroupIsRepaired)
{
    MakeTree(false);
    ASSERT_EQ(Write({2, 8, 0, 0}), 0);
    const std::string archive = "out/Backup.KBK";
    const size_t start = DataStart(archive);
    // With redundancy 8 a group is 4 bytes followed by nine blocks of 2048, eight of data and one
    // of parity: 18436 bytes.
    const size_t group = 4 + 9 * 2048;
    const size_t groups = (ReadFile(archive).size() - start) / group;
    // Fewer groups would make the test pass with hardly any damage done.
    ASSERT_GE(groups, 3u);
    // The damaged block moves on with each group, block 0 in group 0 and block 1 in group 1, and
    // starts again after nine. One block in a group is as much as its parity can rebuild.
    for (size_t g = 0; g < groups; ++g)
        Flip(archive, start + g * group + 4 + (g % 9) * 2048 + 999);
    ASSERT_EQ(Restore(archive, "restored"), 0);
    EXPECT_EQ(Tree("restored/Data/"), Tree("src/Data/"));
}

TEST_F(DamagedArchiveTest, ABurstAcrossInterlacedBlocksIsRepaired)
{
    MakeTree(false);
    ASSERT_EQ(Write({2, 8, 16, 0}), 0);
    const std::string archive = "out/Backup.KBK";
    // Two neighbouring slots of the first frame: their blocks lie in
    // different parity groups once the frame is put back in order.
    const size_t frame = DataStart(archive) + 12;
    // The two bytes lie 2048 apart, in adjoining blocks of the file. Without interlacing such
    // neighbours would normally share a group, where two bad blocks are beyond repair, as the next
    // test shows.
    Flip(archive, frame + 100);
    Flip(archive, frame + 2048 + 100);
    ASSERT_EQ(Restore(archive, "restored"), 0);
    EXPECT_EQ(Tree("restored/Data/"), Tree("src/Data/"));
}

TEST_F(DamagedArchiveTest, TwoFlippedBlocksInOneGroupAreReported)
{
    MakeTree(false);
    // At rate 0 the tree's three files of about one block each make 98304 bytes, six groups of
    // 16384, so the fifth group damaged below surely exists.
    ASSERT_EQ(Write({0, 8, 0, 0}), 0);
    const std::string archive = "out/Backup.KBK";
    // This passes four whole groups, each nine blocks and 4 bytes, and lands on the fifth. Blocks
    // 2 and 5 of it are then damaged.
    const size_t start = DataStart(archive) + 4 * 9 * 2048 + 4 * 4;
    Flip(archive, start + 4 + 2 * 2048 + 10);
    Flip(archive, start + 4 + 5 * 2048 + 10);
    ExpectNothingRestored(kArchiveErrDamaged, archive);
}

TEST_F(DamagedArchiveTest, AWrongDigestIsReported)
{
    MakeTree(false);
    // Without redundancy nothing can be repaired, so a single changed byte has to surface as an
    // error.
    ASSERT_EQ(Write({2, 0, 0, 0}), 0);
    const std::string archive = "out/Backup.KBK";
    // Far into the data part: a block whose first files restored well.
    Flip(archive, DataStart(archive) + 48 + 16 + 3);
    ExpectNothingRestored(kArchiveErrDamaged, archive);
    // The first change is still in the file, so a new archive is written for the second one.
    ASSERT_EQ(Write({2, 0, 0, 0}), 0);
    // This byte lies close to the end, where earlier entries have already been read without a
    // fault. They must not remain in the destination either.
    Flip(archive, ReadFile(archive).size() - 200);
    ExpectNothingRestored(kArchiveErrDamaged, archive);
}

TEST_F(DamagedArchiveTest, AnArchiveCutShortIsReported)
{
    MakeTree(false);
    ASSERT_EQ(Write({2, 8, 16, 0}), 0);
    const std::string archive = "out/Backup.KBK";
    const std::string bytes = ReadFile(archive);
    const size_t start = DataStart(archive);
    // Half of the data part is kept, with the catalogue whole, so the fault is met only while
    // reading the entries. It is reported as an early end, not as damage.
    WriteFile(archive, bytes.substr(0, start + (bytes.size() - start) / 2));
    ExpectNothingRestored(kStreamErrEnd, archive);
}

TEST_F(DamagedArchiveTest, AMissingSegmentIsReported)
{
    MakeTree(false);
    ASSERT_EQ(Write({2, 8, 0, 40000}), 0);
    // With a third segment present, the one removed is a gap in the middle and not just the
    // archive's tail.
    ASSERT_TRUE(Exists("out/Backup.part003.KBK"));
    std::filesystem::remove(PathOf("out/Backup.part002.KBK"));
    ExpectNothingRestored(kStreamErrNothing, "out/Backup.part001.KBK");
}

// --- where a restore may write ---

class RestoreTargetTest : public FolderArchiveTest {
protected:
    int16_t WriteAs(const std::string& archiveFolder)
    {
        // The payload is stored under the name being tested and second.txt under an ordinary one,
        // so a test can see whether a refused entry stops the whole restore.
        WriteFile("payload.txt", "payload");
        VFileFolderStream writer;
        EXPECT_EQ(writer.SetArchivePath(PathOf("Crafted.KBK")), 0);
        EXPECT_EQ(writer.AddFileAs(PathOf("payload.txt"), archiveFolder), 0);
        WriteFile("second.txt", "second");
        EXPECT_EQ(writer.AddFile(PathOf("second.txt")), 0);
        return writer.WriteArchive();
    }
};

TEST_F(RestoreTargetTest, NamesThatClimbOutOfTheFolderRestoreNothing)
{
    // The last two names hide the climb behind a folder: a/../.. comes down to .. and ./a/../../..
    // to ../.. once the steps cancel out.
    for (const std::string folder : {"..", "../..", "./a/../../..", "a/../.."}) {
        SCOPED_TRACE(folder);
        std::filesystem::remove_all(PathOf("dest"));
        // The writer accepts such names, so it is the restore that has to refuse them.
        ASSERT_EQ(WriteAs(folder), 0);
        EXPECT_EQ(Restore("Crafted.KBK", "dest/inner"), kArchiveErrDamaged);
        EXPECT_TRUE(Tree("dest/").size() <= 1u);   // the folder made for the restore, empty
        EXPECT_TRUE(Tree("dest/inner/").empty());
        // This is where the name .. would have led from dest/inner.
        EXPECT_EQ(ReadFile("dest/payload.txt"), "<missing>");
        EXPECT_EQ(ReadFile("payload.txt"), "payload");
    }
}

TEST_F(RestoreTargetTest, AbsoluteNamesRestoreBelowTheFolder)
{
    const std::string outside = PathOf("outside");
    ASSERT_EQ(WriteAs(outside), 0);
    ASSERT_EQ(Restore("Crafted.KBK", "dest"), 0);
    EXPECT_FALSE(Exists("outside/payload.txt"));
    // The absolute path is kept as a chain of folders under the destination: /t/outside would
    // become dest/t/outside.
    EXPECT_EQ(ReadFile("dest" + outside + "/payload.txt"), "payload");
    EXPECT_EQ(ReadFile("dest/second.txt"), "second");
}

TEST_F(RestoreTargetTest, ALinkInTheFolderIsNotFollowed)
{
    ASSERT_EQ(WriteAs("link"), 0);
    std::filesystem::create_directories(PathOf("dest"));
    std::filesystem::create_directories(PathOf("elsewhere"));
    // The entry link/payload.txt would pass through this link and end up in elsewhere.
    std::filesystem::create_directory_symlink(PathOf("elsewhere"), PathOf("dest/link"));
    EXPECT_EQ(Restore("Crafted.KBK", "dest"), kArchiveErrUnsafeTarget);
    EXPECT_TRUE(Tree("elsewhere/").empty());
    // The ordinary entry is not restored either: one bad target stops them all.
    EXPECT_FALSE(Exists("dest/second.txt"));
}

TEST_F(RestoreTargetTest, AnExistingFileIsReplacedOnlyWhenAsked)
{
    ASSERT_EQ(WriteAs("kept"), 0);
    WriteFile("dest/second.txt", "mine");
    EXPECT_EQ(Restore("Crafted.KBK", "dest"), kArchiveErrExists);
    EXPECT_EQ(ReadFile("dest/second.txt"), "mine");
    // This entry comes before second.txt in the archive, so its absence shows that the clash stops
    // the restore before earlier entries are left in place.
    EXPECT_FALSE(Exists("dest/kept/payload.txt"));
    EXPECT_EQ(Tree("dest/").size(), 1u);
    ASSERT_EQ(Restore("Crafted.KBK", "dest", /*replace=*/true), 0);
    EXPECT_EQ(ReadFile("dest/second.txt"), "second");
    EXPECT_EQ(ReadFile("dest/kept/payload.txt"), "payload");
}

TEST_F(RestoreTargetTest, AFileWhereAFolderIsNeededStopsTheRestoreBeforeItWrites)
{
    ASSERT_EQ(WriteAs("kept"), 0);
    WriteFile("dest/kept", "a file, not a folder");
    // Permission to replace covers a file in a file's place. It does not remove a file that stands
    // where a folder has to be made.
    EXPECT_EQ(Restore("Crafted.KBK", "dest", /*replace=*/true), kArchiveErrExists);
    EXPECT_EQ(ReadFile("dest/kept"), "a file, not a folder");
    EXPECT_EQ(Tree("dest/").size(), 1u);
    // A name longer than a file name may be.
    ASSERT_EQ(WriteAs(std::string(300, 'n')), 0);
    // Common file systems allow 255 bytes for one name, and this folder's has 300. The new
    // destination keeps the files from the first half out of the result.
    EXPECT_EQ(Restore("Crafted.KBK", "dest2"), kArchiveErrUnsafeTarget);
    EXPECT_TRUE(Tree("dest2/").empty());
}

TEST_F(RestoreTargetTest, AFileTooLargeIsRefusedBeforeAnythingIsWritten)
{
    WriteFile("small.txt", "s");
    // The size is 4294967301 bytes. Cut down to 32 bits it would read as 5, so a check made on the
    // shortened number would let the file through.
    std::filesystem::resize_file(PathOf("small.txt"), (int64_t(1) << 32) + 5);
    VFileFolderStream writer;
    ASSERT_EQ(writer.SetArchivePath(PathOf("Large.KBK")), 0);
    ASSERT_EQ(writer.AddFile(PathOf("small.txt")), 0);
    // Adding the file succeeds, and the size is refused only here, before an archive appears on
    // disk.
    EXPECT_EQ(writer.WriteArchive(), kArchiveErrTooLarge);
    EXPECT_FALSE(Exists("Large.KBK"));
    // The failure is recorded once, not again at each level it passes through.
    EXPECT_EQ(writer.ErrorStack().GetCount(), 1);
}
