// The backup's path lists over preference streams kept in memory: the
// lists of each kind stay apart, appending keeps the order, removing finds
// a path without regard to case, and a stored list that does not read (or
// a stream that cannot be made) is never written over.
#include "backup/ArchivePathList.h"
#include "backup/tests/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A stream over a stored preference: what was written when it closes.
class PrefStream final : public MemoryStream {
public:
    // Each stream starts with a copy of the stored bytes and works on that copy until it is
    // closed.
    explicit PrefStream(std::string* store) : fStore(store) { bytes = *store; }
    [[nodiscard]] int16_t OpenWriting() override
    {
        // Writes append, so without this the new list would land behind the old one.
        bytes.clear();
        return MemoryStream::OpenWriting();
    }
    // The store changes only here; a stream that is written but not closed leaves the preference
    // as it was.
    [[nodiscard]] int16_t CloseWriting(bool setSize) override
    {
        const int16_t err = MemoryStream::CloseWriting(setSize);
        *fStore = bytes;
        return err;
    }
    uint32_t GetSize() override { return uint32_t(bytes.size()); }

private:
    // Points into the fixture's map, whose elements stay in place when other keys are added.
    std::string* fStore;
};

class ArchivePathListTest : public testing::Test {
protected:
    // The maker holds the fixture's address and must not outlive it. Asking for a type not stored
    // yet creates an empty preference.
    PrefStreamMaker Maker()
    {
        return [this](uint32_t type) -> std::unique_ptr<VStream> {
            made.push_back(type);
            return std::make_unique<PrefStream>(&stored[type]);
        };
    }

    std::map<uint32_t, std::string> stored;
    // One entry for each stream asked for, so a test can count them.
    std::vector<uint32_t> made;
};

TEST_F(ArchivePathListTest, EachKindHasItsOwnPreference)
{
    EXPECT_EQ(ArchivePathListType(0), ArchiveTag("BKBP"));
    EXPECT_EQ(ArchivePathListType(1), ArchiveTag("BKDP"));
    EXPECT_EQ(ArchivePathListType(2), ArchiveTag("BKSP"));
    // Kinds outside 0 to 2 have no preference and give 0.
    EXPECT_EQ(ArchivePathListType(3), 0u);
    EXPECT_EQ(ArchivePathListType(-1), 0u);

    ASSERT_EQ(AppendArchivePath(Maker(), "/b/Base[0001].KBK", kArchivePathsWritten), 0);
    ASSERT_EQ(AppendArchivePath(Maker(), "/d/Records.sqlite", kArchiveDataPaths), 0);
    ASSERT_EQ(AppendArchivePath(Maker(), "/b/Base[0002].KBK", kArchivePathsWritten), 0);
    ASSERT_EQ(AppendArchivePath(Maker(), "/d/Structure", kArchiveStructurePaths), 0);

    std::vector<std::string> list;
    ASSERT_EQ(ReadArchivePathList(Maker(), kArchivePathsWritten, &list), 0);
    EXPECT_EQ(list, (std::vector<std::string>{"/b/Base[0001].KBK", "/b/Base[0002].KBK"}));
    ASSERT_EQ(ReadArchivePathList(Maker(), kArchiveDataPaths, &list), 0);
    EXPECT_EQ(list, std::vector<std::string>{"/d/Records.sqlite"});
    ASSERT_EQ(ReadArchivePathList(Maker(), kArchiveStructurePaths, &list), 0);
    EXPECT_EQ(list, std::vector<std::string>{"/d/Structure"});
    EXPECT_EQ(U32At(stored[ArchiveTag("BKBP")], 0), ArchiveTag("Comp")) << "behind the compression layer";
}

TEST_F(ArchivePathListTest, RemovingFindsThePathWithoutRegardToCase)
{
    const std::vector<std::string> paths = {"/b/Base[0001].KBK", "/b/Base[0002].KBK", "/b/Base[0003].KBK"};
    ASSERT_EQ(WriteArchivePathList(Maker(), 0, paths), 0);
    ASSERT_EQ(RemoveArchivePath(Maker(), "/B/base[0002].kbk", 0), 0);
    std::vector<std::string> list;
    ASSERT_EQ(ReadArchivePathList(Maker(), 0, &list), 0);
    EXPECT_EQ(list, (std::vector<std::string>{"/b/Base[0001].KBK", "/b/Base[0003].KBK"}));

    const std::string before = stored[ArchiveTag("BKBP")];
    // From here only the removal's own streams count: one for reading the list. Writing it back
    // would need a second.
    made.clear();
    ASSERT_EQ(RemoveArchivePath(Maker(), "/b/Base[0009].KBK", 0), 0);
    EXPECT_EQ(made.size(), 1u) << "a path not in the list writes nothing back";
    EXPECT_EQ(stored[ArchiveTag("BKBP")], before);
}

TEST_F(ArchivePathListTest, AListThatDoesNotReadIsNotWrittenOver)
{
    ASSERT_EQ(WriteArchivePathList(Maker(), 0, {"/b/Base[0001].KBK"}), 0);
    std::string& bytes = stored[ArchiveTag("BKBP")];
    // One flipped bit in the last byte damages the list without changing its length.
    bytes[bytes.size() - 1] = char(bytes.back() ^ 0x40);
    // This has to be a copy: the reference above follows the store, and comparing it at the end
    // would prove nothing.
    const std::string damaged = bytes;

    // Starts filled, to show that a failed read empties the caller's list.
    std::vector<std::string> list{"left over"};
    EXPECT_NE(ReadArchivePathList(Maker(), 0, &list), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_NE(AppendArchivePath(Maker(), "/b/Base[0002].KBK", 0), 0);
    EXPECT_NE(RemoveArchivePath(Maker(), "/b/Base[0001].KBK", 0), 0);
    EXPECT_EQ(stored[ArchiveTag("BKBP")], damaged);

    // A maker that yields no stream must give -1 from reading, writing and appending alike.
    const PrefStreamMaker none = [](uint32_t) { return std::unique_ptr<VStream>(); };
    EXPECT_EQ(ReadArchivePathList(none, 0, &list), -1);
    EXPECT_EQ(WriteArchivePathList(none, 0, {}), -1);
    EXPECT_EQ(AppendArchivePath(none, "x", 0), -1);
}

} // namespace
