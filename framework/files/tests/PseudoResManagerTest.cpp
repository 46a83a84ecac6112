/*
 * Runs the pseudo resource manager through its free functions, with real files in a scratch
 * folder. Each test starts with a new manager and creates its own files. The calls that name no
 * file act on the current one, which is the file created last until PseudoUseResFile or a close
 * changes it. Lookup failures show up in the returned value and in the global PseudoResError,
 * which is checked right after the call it belongs to. Data is compared by content, while handle
 * identity and attribute bits tell whether an entry stayed loaded.
 */
#include "framework/files/PseudoResManager.h"

#include "FileTestSupport.h"
#include "framework/core/VArrayKinds.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResHooks.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace PseudoResManagerTest_local {

namespace {

constexpr uint32_t kText = FourCC("TEXT");

// The block has exactly the text's size, with no length byte or terminator, so sizes checked later
// equal the character count. The caller owns the handle; the tests pass it on at once through
// OwnedHandle.
Handle HandleOf(const std::string& text)
{
    Handle h = TbNewHandle(int32_t(text.size()));
    std::memcpy(*h, text.data(), text.size());
    return h;
}

// A null handle becomes a visible text, so a failed lookup shows up as a mismatch instead of a
// crash.
std::string TextOf(Handle h)
{
    return h == nullptr ? "<null>" : std::string(*h, size_t(TbGetHandleSize(h)));
}

class PseudoResManagerTest : public ScratchFolderTest {
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        CreatePseudoResManager();
    }
    // Undoes SetUp in reverse. Several tests leave their file open, so the manager has to go
    // before the base fixture is torn down.
    void TearDown() override
    {
        DisposePseudoResManager();
        ResetPseudoResListeners();
        ScratchFolderTest::TearDown();
    }

    // The named file need not exist: the conversion is expected to succeed for files about to be
    // created, and for "missing", which never is.
    TbFSSpec SpecOf(const std::string& name) const
    {
        TbFSSpec spec{};
        EXPECT_EQ(TbNativePathToFSSpec(PathOf(name).c_str(), &spec), 0);
        return spec;
    }

    // The new file is open and current afterwards. A result of 0 means failure; a name already in
    // use opens that file and reports kPseudoErrExists.
    int16_t Create(const std::string& name)
    {
        TbFSSpec spec = SpecOf(name);
        return PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("LOCK"));
    }

    // Works back from the handle to its file and to the type and entry indexes, which are used
    // only when a file was found. An unknown handle gives 0, the same as an entry with no bits
    // set.
    static uint16_t AttributesOf(Handle h)
    {
        int16_t t = 0, e = 0;
        CPseudoResFile* file = PseudoFindFileOfHandle(h, &t, &e);
        return file != nullptr ? file->EntryAt(t, e)->attributes : 0;
    }
};

TEST_F(PseudoResManagerTest, ChainIsSearchedFromTheCurrentFile)
{
    int16_t a = Create("a");
    ASSERT_NE(a, 0);
    PseudoAddResource(OwnedHandle(HandleOf("from a")), kText, 1);
    PseudoAddResource(OwnedHandle(HandleOf("a's 2")), kText, 2);
    int16_t b = Create("b");
    ASSERT_NE(b, 0);
    PseudoAddResource(OwnedHandle(HandleOf("from b")), kText, 2);
    EXPECT_EQ(PseudoCurResFile(), b);

    // With b current, ID 1 is missing there and comes from a, while ID 2 is in both and b's copy
    // hides a's.
    EXPECT_EQ(TextOf(PseudoGetResource(kText, 1, false)), "from a");
    EXPECT_EQ(TextOf(PseudoGetResource(kText, 2, false)), "from b");
    EXPECT_EQ(PseudoGet1Resource(kText, 1), nullptr) << "the current file only";
    EXPECT_EQ(PseudoResError, kPseudoErrNoResource);

    // Once a is current, the search begins there and b's ID 2 is no longer seen, although b is
    // still open.
    PseudoUseResFile(a);
    EXPECT_EQ(PseudoCurResFile(), a);
    EXPECT_EQ(TextOf(PseudoGetResource(kText, 2, false)), "a's 2");
    EXPECT_EQ(PseudoGetResource(FourCC("NONE"), 1, false), nullptr);
    EXPECT_EQ(PseudoResError, kPseudoErrNoResource);
    EXPECT_EQ(PseudoResErrorMirror, kPseudoErrNoResource);

    PseudoCloseResFile(b, true);
    PseudoCloseResFile(a, true);
    EXPECT_EQ(PseudoCurResFile(), 0);
    EXPECT_EQ(PseudoResError, kPseudoErrNoFile);
}

TEST_F(PseudoResManagerTest, FilesByReferenceNumber)
{
    EXPECT_EQ(PseudoFindResFile(12345), nullptr);
    EXPECT_EQ(PseudoResError, kPseudoErrNoFile);
    int16_t a = Create("a");
    ASSERT_NE(a, 0);
    EXPECT_TRUE(PseudoIsLocalResFile(a));
    EXPECT_TRUE(PseudoResFileIsHostOrder(a));
    EXPECT_TRUE(PseudoResLayerPresent());
    PseudoCloseResFile(a, true);

    // The error is set although the call succeeded, so the reference number, not PseudoResError,
    // tells whether there is a file to use.
    int16_t again = Create("a");
    EXPECT_NE(again, 0) << "an existing file is opened";
    EXPECT_EQ(PseudoResError, kPseudoErrExists);
    PseudoCloseResFile(again, false);

    // The two ways of opening report failure differently: by path the result is -1, by file spec
    // it is 0.
    EXPECT_EQ(PseudoOpenResFileByPath("/no/such/folder/file", false), -1);
    EXPECT_NE(PseudoResError, 0);
    TbFSSpec missing = SpecOf("missing");
    EXPECT_EQ(PseudoOpenResFile(&missing, false), 0);
    EXPECT_EQ(AllPseudoResFiles()->GetCount(), 0) << "a failed open leaves no object";
    int16_t byPath = PseudoOpenResFileByPath(PathOf("a").c_str(), false);
    EXPECT_GT(byPath, 0);
    PseudoCloseResFile(byPath, false);
}

TEST_F(PseudoResManagerTest, HandlesAreTracedToTheirFiles)
{
    ASSERT_NE(Create("a"), 0);
    PseudoAddResource(OwnedHandle(HandleOf("x")), kText, 7);
    Handle h = PseudoGetResource(kText, 7, false);
    int16_t id = 0;
    uint32_t type = 0;
    EXPECT_TRUE(PseudoGetResInfo(h, &id, &type));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(type, kText);

    // For a handle of no file the outputs are overwritten with marker values, so the 7 and 'TEXT'
    // from the call before cannot be mistaken for an answer.
    Handle stranger = TbNewHandle(4);
    EXPECT_FALSE(PseudoGetResInfo(stranger, &id, &type));
    EXPECT_EQ(type, FourCC("!!!!"));
    EXPECT_EQ(id, -10000);
    EXPECT_EQ(PseudoResError, kPseudoErrNoHandle);
    TbDisposeHandle(stranger);

    // Locking acts in two places, the entry's attribute and the memory handle's own state.
    PseudoLockResource(h);
    EXPECT_TRUE(AttributesOf(h) & kPseudoAttrLocked);
    EXPECT_TRUE(TbGetHandleState(h) & kTbHandleLocked);
    PseudoUnlockResource(h);
    EXPECT_FALSE(AttributesOf(h) & kPseudoAttrLocked);
    PseudoSetResourceFlag(h);
    EXPECT_TRUE(AttributesOf(h) & kPseudoAttrPurgeable);
    PseudoClearResourceFlag(h);
    EXPECT_FALSE(AttributesOf(h) & kPseudoAttrPurgeable);

    std::memcpy(*h, "y", 1);
    PseudoWriteResource(h);
    EXPECT_EQ(GetResourceWriteCount(kText, 7), 1);
    // Detaching leaves the entry without a loaded handle and makes the test the owner of h, which
    // it then disposes of. The entry itself is removed by type and ID.
    PseudoDetachResource(h);
    EXPECT_EQ(PseudoGetLoadedHandle(kText, 7), nullptr);
    TbDisposeHandle(h);
    PseudoRemoveResourceID(kText, 7, true);
    EXPECT_EQ(PseudoGetResourceSize(kText, 7), 0);
}

TEST_F(PseudoResManagerTest, UseCounterWrapsAndPurgeableMovesAside)
{
    ASSERT_NE(Create("a"), 0);
    PseudoAddResource(OwnedHandle(HandleOf("data")), kText, 1);
    // The data must reach the file before the handle is detached and disposed of, because the next
    // get has to read it from there.
    PseudoUpdateAllFiles();
    Handle loaded = PseudoGetLoadedHandle(kText, 1);
    PseudoDetachResource(loaded);
    TbDisposeHandle(loaded);
    Handle h = PseudoGetResource(kText, 1, false);
    EXPECT_EQ(AttributesOf(h) & kPseudoAttrCounterMask, 255) << "loaded (254), then got once";
    EXPECT_TRUE(AttributesOf(h) & kPseudoAttrWasPurgeable);
    EXPECT_FALSE(AttributesOf(h) & kPseudoAttrPurgeable);
    // A get moves the purgeable bit to the "was purgeable" bit, so data just handed out is not up
    // for purging. The same get takes the counter from 255 to 0.
    PseudoSetResourceFlag(h);
    EXPECT_EQ(PseudoGetResource(kText, 1, false), h);
    EXPECT_EQ(AttributesOf(h) & kPseudoAttrCounterMask, 0);
    EXPECT_TRUE(AttributesOf(h) & kPseudoAttrWasPurgeable);
    EXPECT_FALSE(AttributesOf(h) & kPseudoAttrPurgeable);
}

TEST_F(PseudoResManagerTest, PurgingLeavesLockedUnpurgeableAndChangedDataAlone)
{
    ASSERT_NE(Create("a"), 0);
    for (int16_t id = 1; id <= 4; ++id)
        PseudoAddResource(OwnedHandle(HandleOf(std::string(1000, char('0' + id)))), kText, id);
    // Writing everything out first leaves the four entries unchanged, so that only ID 4, marked
    // below, counts as changed.
    PseudoUpdateAllFiles();
    Handle purgeable = PseudoGetResource(kText, 1, false);
    Handle locked = PseudoGetResource(kText, 2, false);
    Handle unpurgeable = PseudoGetResource(kText, 3, false);
    Handle changed = PseudoGetResource(kText, 4, false);
    // Each survivor is held by a single reason: ID 2 is locked, ID 3 never gets the purgeable bit,
    // and ID 4 has changes to save.
    for (Handle h : {purgeable, locked, changed})
        PseudoSetResourceFlag(h);
    PseudoLockResource(locked);
    PseudoWriteResource(changed);

    // The request far exceeds the 4000 bytes loaded, so the purge takes whatever it may: the 1000
    // bytes of ID 1.
    int32_t freed = PseudoPurgeMemory(1000000);
    EXPECT_EQ(freed, 1000);
    EXPECT_EQ(PseudoGetLoadedHandle(kText, 1), nullptr);
    EXPECT_EQ(PseudoGetLoadedHandle(kText, 2), locked);
    EXPECT_EQ(PseudoGetLoadedHandle(kText, 3), unpurgeable);
    EXPECT_EQ(PseudoGetLoadedHandle(kText, 4), changed);
    EXPECT_EQ(TextOf(PseudoGetResource(kText, 1, false)), std::string(1000, '1')) << "read again";
    PseudoUnlockResource(locked);
}

TEST_F(PseudoResManagerTest, PurgingStartsOnlyOnceTheMarkerIsSet)
{
    ASSERT_NE(Create("a"), 0);
    PseudoAddResource(OwnedHandle(HandleOf("abc")), kText, 1);
    PseudoUpdateAllFiles();
    PseudoSetResourceFlag(PseudoGetLoadedHandle(kText, 1));
    // With the marker at 0 even a purgeable, saved entry stays. With the marker set, the same
    // request for 10 bytes frees the 3 of "abc".
    gPseudoDataBlockMarker = 0;
    EXPECT_EQ(PseudoPurgeMemory(10), 0);
    gPseudoDataBlockMarker = kPseudoBlockMarker;
    EXPECT_EQ(PseudoPurgeMemory(10), 3);
}

TEST_F(PseudoResManagerTest, WriteCounterCountsPairs)
{
    ClearResourceWriteCounter();
    struct Row {
        uint32_t type;
        int16_t id;
        int times;
    };
    // The rows share an ID under two types and a type under several IDs, one negative, so a count
    // kept by only half of the pair would come out wrong.
    const Row rows[] = {{kText, 5, 3}, {FourCC("AAAA"), 5, 1}, {kText, -2, 2}, {kText, 900, 1}};
    for (const Row& row : rows)
        for (int i = 0; i < row.times; ++i)
            CountResourceWrite(row.type, row.id);
    for (const Row& row : rows)
        EXPECT_EQ(GetResourceWriteCount(row.type, row.id), row.times) << row.id;
    EXPECT_EQ(GetResourceWriteCount(FourCC("BBBB"), 5), 0);
}

// Keeps a copy of the bytes rather than the handle, so the result can be checked after the visit
// is over.
class Recorder : public CPseudoResVisitor {
public:
    void Visit(CPseudoResFile*, int16_t, int16_t, Handle data) override { seen = TextOf(data); }
    std::string seen;
};

TEST_F(PseudoResManagerTest, VisitingGivesThePurgeableBitBack)
{
    ASSERT_NE(Create("a"), 0);
    PseudoAddResource(OwnedHandle(HandleOf("visited")), kText, 3);
    Handle h = PseudoGetResource(kText, 3, false);
    PseudoSetResourceFlag(h);
    Recorder recorder;
    // An ordinary get would leave the purgeable bit moved aside; after a visit it must be set
    // again.
    EXPECT_TRUE(PseudoVisitResource(kText, 3, false, &recorder));
    EXPECT_EQ(recorder.seen, "visited");
    EXPECT_TRUE(AttributesOf(h) & kPseudoAttrPurgeable);
    EXPECT_FALSE(PseudoVisitResource(kText, 4, false, &recorder));
    EXPECT_EQ(PseudoResError, kPseudoErrNoResource);
}

TEST_F(PseudoResManagerTest, ListsOfTheCurrentFile)
{
    ASSERT_NE(Create("a"), 0);
    PseudoAddResource(OwnedHandle(HandleOf("1")), kText, 10);
    PseudoAddResource(OwnedHandle(HandleOf("2")), kText, 20);
    PseudoAddResource(OwnedHandle(HandleOf("3")), FourCC("STR "), 1);
    int16_t count = 0;
    // The owner must outlive the raw handle taken from it. IDs come in the order of adding, so
    // index 1 holds 20.
    OwnedHandle idsOwner = PseudoGetResourceIDList(kText, &count);
    Handle ids = idsOwner.Get();
    ASSERT_EQ(count, 2);
    EXPECT_EQ(reinterpret_cast<int16_t*>(*ids)[1], 20);
    OwnedHandle typesOwner = PseudoGetResourceTypeList();
    Handle types = typesOwner.Get();
    // Two types of 4 bytes each make 8, however many resources a type has.
    ASSERT_EQ(TbGetHandleSize(types), 8);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(*types)[1], FourCC("STR "));
    EXPECT_EQ(PseudoCountResources(kText, false), 2);
    int16_t unique = PseudoUniqueID(kText);
    EXPECT_TRUE(unique > 0 && unique != 10 && unique != 20);

    VHandleArray handles(0, 4, false, 0);
    VWordArray idList(4, 0);
    // The second argument is a limit: 5 leaves room for both resources, and 0 below returns none.
    EXPECT_EQ(PseudoGetAllOfType(kText, 5, &handles, &idList, nullptr), 2);
    EXPECT_EQ(TextOf(handles.HandleAt(1)), "2");
    EXPECT_EQ(PseudoGetAllOfType(kText, 0, &handles, nullptr, nullptr), 0);
}

} // namespace

} // namespace PseudoResManagerTest_local
