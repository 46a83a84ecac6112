/*
 * Runs VDesignResFile against a fake host built on the pseudo resource layer, so that its calls
 * can be checked without a real server. Requests reach the fake by two routes: HostCall through
 * the gHostEntryPoint pointer, and HostWorker through the registered worker object. Both read
 * their arguments from a HostParamBlock and write the results back into the same fields. The
 * fixture makes two files, puts both routes in place and only then builds the object under test;
 * teardown destroys the object before it takes the routes away. The last test runs with no host at
 * all.
 */
#include "framework/files/VDesignResFile.h"

#include "FileTestSupport.h"
#include "framework/core/HostParamBlock.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VArrayWord.h"
#include "framework/core/VStr.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace VDesignResFileTest_local {

namespace {

constexpr uint32_t kText = FourCC("TEXT");
constexpr uint32_t kIcon = FourCC("ICON");

// A host over the pseudo resource layer, as the plug-in interface serves
// the resource selectors: each call makes the block's file current for one
// operation and restores the previous one. It records the selectors it got
// and the handles released on the server.
struct TestHost {
    // The file number handed out for kHostResStructureFile. A test that closes and reopens the
    // file must store the new number here before it builds another VDesignResFile.
    int16_t structureFile = 0;
    std::vector<int16_t> selectors;
    // Kept in call order as bare handles, only to be compared with those the test got.
    std::vector<Handle> releasedOnServer;
    int32_t workerCalls = 0;
};

// Makes a pseudo resource file current for the scope.
class UsePseudoFile {
public:
    explicit UsePseudoFile(int16_t refNum)
        : fSaved(PseudoCurResFile())
    {
        PseudoUseResFile(refNum);
        // Cleared after the switch, so that an error found later belongs to the operation inside
        // the scope and not to an earlier one.
        SetPseudoResError(kPseudoErrNone);
    }
    // The error is read before the file is switched back and set again afterwards. HostCall and
    // HostWorker copy PseudoResError into the block only after this scope has ended, so without
    // this they could report the outcome of the switch instead of the operation's.
    ~UsePseudoFile()
    {
        int16_t error = PseudoResError;
        PseudoUseResFile(fSaved);
        SetPseudoResError(error);
    }
    UsePseudoFile(const UsePseudoFile&) = delete;
    UsePseudoFile& operator=(const UsePseudoFile&) = delete;

private:
    int16_t fSaved;
};

// HostCall is a plain function with no context argument, so it finds its host here. The fixture
// sets it before installing HostCall and clears it after removing it.
TestHost* sHost = nullptr;

// Serves one selector. The block carries the file in table, the handle in pointer, the type in
// param1 and the id in param2, and the last three come back with the results. The return value is
// 0 on every path; a failed resource operation shows only in b->error.
int32_t HostCall(int16_t selector, HostParamBlock* b)
{
    TestHost* host = sHost;
    host->selectors.push_back(selector);
    if (selector == kHostResStructureFile) {
        b->table = host->structureFile;
        b->field = 0;
        return 0;
    }
    // Swaps the current file and returns the previous one in the same field, so the caller can
    // undo the switch with a second call. It has to stay outside the UsePseudoFile scope below,
    // which would switch back at once.
    if (selector == kHostResUseFile) {
        int16_t previous = PseudoCurResFile();
        PseudoUseResFile(b->table);
        b->table = previous;
        return 0;
    }
    Handle handle = static_cast<Handle>(b->pointer);
    uint32_t type = uint32_t(b->param1);
    int16_t id = int16_t(b->param2);
    {
        UsePseudoFile use(b->table);
        switch (selector) {
        case kHostResAdd:
            // With switch1 set the id in the block is ignored and a free one is chosen; the caller
            // learns it from param2.
            if (b->switch1)
                id = PseudoUniqueID(type);
            PseudoAddResource(OwnedHandle(handle), type, id);
            // The name is a Pascal string, so a zero length byte means no name. It is set only
            // after a successful add, which keeps the add's own error in place for the block.
            if (b->name[0] != 0 && PseudoResError == 0)
                PseudoSetResourceName(type, id, b->name);
            break;
        case kHostResRelease:
            // A release by id comes without a handle. The one looked up here is also written back
            // to the block, so the caller can tell which handle it was.
            if (handle == nullptr)
                handle = PseudoGetResource(type, id, true);
            if (handle != nullptr)
                PseudoSetResourceFlag(handle);
            break;
        case kHostResDetach:
            PseudoDetachResource(handle);
            break;
        case kHostResWrite:
            PseudoWriteResource(handle);
            break;
        case kHostResLock:
            if (b->switch1)
                PseudoLockResource(handle);
            else
                PseudoUnlockResource(handle);
            break;
        case kHostResTypes:
            handle = PseudoGetResourceTypeList().Release();   // the block hands it on
            break;
        case kHostResUpdate:
            PseudoUpdateResFile(b->table);
            break;
        case kHostResUniqueID:
            id = PseudoUniqueID(type);
            break;
        case kHostResReleaseOnServer:
            // Local files have no server: the release is only recorded.
            host->releasedOnServer.push_back(handle);
            break;
        // An unknown selector is refused through the error field, as the return value stays 0.
        default:
            SetPseudoResError(kPseudoErrRefused);
            break;
        }
    }
    b->pointer = handle;
    b->param1 = int32_t(type);
    b->param2 = id;
    b->error = PseudoResError;
    return 0;
}

// Does the work of one worker call with the same block fields as HostCall. It gets its host from
// the context argument rather than from sHost, and adds nothing to the recorded selectors.
void HostWorker(DesignResWorker worker, HostParamBlock* b, bool flag, void* context)
{
    auto* host = static_cast<TestHost*>(context);
    ++host->workerCalls;
    Handle handle = static_cast<Handle>(b->pointer);
    uint32_t type = uint32_t(b->param1);
    int16_t id = int16_t(b->param2);
    {
        UsePseudoFile use(b->table);
        switch (worker) {
        case DesignResWorker::kGet:
            if (flag) {
                // This must come before the fetch, which loads the resource and would make the
                // answer true each time. The error is then cleared, so that the probe's outcome is
                // not taken for the fetch's.
                bool loaded = PseudoGetLoadedHandle(type, id) != nullptr;
                SetPseudoResError(kPseudoErrNone);
                handle = PseudoFetchResource(type, id, nullptr, true);
                b->field = loaded ? 1 : 0;
            } else {
                handle = PseudoGetResource(type, id, true);
            }
            break;
        case DesignResWorker::kRemove:
            // A handle takes precedence, then a name, then the id. A name lookup that gives 0
            // counts as not found and removes nothing.
            if (handle != nullptr) {
                PseudoRemoveResource(handle);
            } else {
                int16_t target = b->name[0] != 0 ? PseudoGetResourceIDByName(type, b->name) : id;
                if (b->name[0] != 0 && target == 0)
                    SetPseudoResError(kPseudoErrNoResource);
                else
                    PseudoRemoveResourceID(type, target, true);
            }
            break;
        case DesignResWorker::kInfo:
            // Fills in whatever the caller did not give: a handle yields type, id and name, a name
            // yields the id, and an id yields the name. An unknown handle leaves the switch early,
            // so param3 keeps the value it came with.
            if (handle != nullptr) {
                if (!PseudoGetResInfo(handle, &id, &type)) {
                    SetPseudoResError(kPseudoErrNoHandle);
                    break;
                }
                PseudoGetResourceName(type, id, b->name);
            } else if (b->name[0] != 0) {
                id = PseudoGetResourceIDByName(type, b->name);
            } else {
                PseudoGetResourceName(type, id, b->name);
            }
            // A negative size is raised to 0, so param3 never goes below zero here.
            b->param3 = std::max<int32_t>(PseudoGetResourceSize(type, id), 0);
            break;
        case DesignResWorker::kCount:
            b->param3 = PseudoCountResources(type, flag);
            break;
        case DesignResWorker::kIndexed:
            // Here param2 holds an index, not an id, and goes back unchanged; the result is the
            // handle alone.
            handle = PseudoGetIndResource(type, id);
            break;
        case DesignResWorker::kNames:
            handle = PseudoGetResourceNames(type).Release();
            break;
        case DesignResWorker::kIdList:
            handle = PseudoGetResourceIDList(type, nullptr).Release();
            break;
        case DesignResWorker::kSetName:
            PseudoSetResourceName(type, id, b->name);
            break;
        }
    }
    b->pointer = handle;
    b->param1 = int32_t(type);
    b->param2 = id;
    b->error = PseudoResError;
}

// Makes a handle with exactly the text's bytes and no terminating zero, so "five" has size 4. The
// caller owns it; the fixture passes it on by wrapping it in an OwnedHandle.
Handle HandleOf(const std::string& text)
{
    Handle h = TbNewHandle(int32_t(text.size()));
    std::memcpy(*h, text.data(), text.size());
    return h;
}

// The test host's workers.
struct HostWorkers final : DesignResWorkers {
    // Must be set before the first worker call, since HostWorker uses it without a null check.
    TestHost* host = nullptr;
    void RunWorker(DesignResWorker worker, HostParamBlock* block, bool flag) override
    {
        HostWorker(worker, block, flag, host);
    }
};

// Takes the length from the handle, because the data has no terminator. A null handle becomes a
// readable marker, so a failed get shows up as a text mismatch and not as a crash.
std::string TextOf(Handle h)
{
    return h == nullptr ? "<null>" : std::string(*h, size_t(TbGetHandleSize(h)));
}

// Copies the array into a vector for comparison. Elements count from 1, and a null array gives an
// empty vector.
std::vector<int32_t> Items(VArrayValue* a)
{
    std::vector<int32_t> out;
    if (a != nullptr)
        for (int32_t i = 1; i <= a->GetCount(); ++i)
            out.push_back(a->GetLong(i));
    return out;
}

// The structure's file holds 'TEXT' 1 "one" (named "First"), 'TEXT' 5
// "five" and 'ICON' 9; it was written and opened again, so nothing is
// loaded. Another file, opened after it, is the current one.
class VDesignResFileTest : public ScratchFolderTest {
protected:
    // The order matters: the structure file is written, closed and reopened first, then the other
    // file is created so that it ends up current, and the host routes are in place before the
    // VDesignResFile is built.
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        CreatePseudoResManager();
        std::string path = PathOf("structure");
        TbFSSpec spec{};
        EXPECT_EQ(TbNativePathToFSSpec(path.c_str(), &spec), 0);
        int16_t made = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("LOCK"));
        ASSERT_NE(made, 0);
        PseudoAddResource(OwnedHandle(HandleOf("one")), kText, 1);
        // A Pascal string: length byte 5, then the text. The literal is split because F is a hex
        // digit, and "\x05First" would be read as the single character 0x5F followed by "irst".
        unsigned char first[] = "\x05" "First";
        PseudoSetResourceName(kText, 1, first);
        PseudoAddResource(OwnedHandle(HandleOf("five")), kText, 5);
        PseudoAddResource(OwnedHandle(HandleOf("icon")), kIcon, 9);
        PseudoCloseResFile(made, /*update=*/true);
        fHost.structureFile = PseudoOpenResFileByPath(path.c_str(), /*readOnly=*/false);
        ASSERT_GT(fHost.structureFile, 0);

        EXPECT_EQ(TbNativePathToFSSpec(PathOf("other").c_str(), &spec), 0);
        fOther = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("LOCK"));
        ASSERT_NE(fOther, 0);
        // A 'TEXT' resource that lives only in the current file. A lookup that finds id 77 has
        // searched the wrong file.
        PseudoAddResource(OwnedHandle(HandleOf("elsewhere")), kText, 77);
        ASSERT_EQ(PseudoCurResFile(), fOther);

        sHost = &fHost;
        fSavedEntryPoint = gHostEntryPoint;
        gHostEntryPoint = HostCall;
        fWorkers.host = &fHost;
        SetDesignResWorkers(fWorkers);
        // Built last, because the next line expects it to be open straight after construction,
        // with the host already answering.
        fFile = std::make_unique<VDesignResFile>();
        ASSERT_TRUE(fFile->IsOpen());
    }
    void TearDown() override
    {
        // Destroyed while the host and workers are still installed, so that its destructor can
        // still call them. The pseudo resource manager goes only after that.
        fFile.reset();
        gHostEntryPoint = fSavedEntryPoint;
        ResetDesignResWorkers();
        sHost = nullptr;
        DisposePseudoResManager();
        ScratchFolderTest::TearDown();
    }

    // Counts calls that came through HostCall. Worker calls are not recorded by selector and do
    // not show here.
    int32_t CountSelector(int16_t selector) const
    {
        return int32_t(std::count(fHost.selectors.begin(), fHost.selectors.end(), selector));
    }

    TestHost fHost;
    HostWorkers fWorkers;
    VHostEntryPoint fSavedEntryPoint = nullptr;
    int16_t fOther = 0;
    std::unique_ptr<VDesignResFile> fFile;
};

TEST_F(VDesignResFileTest, ReadsTheStructureFileOnly)
{
    EXPECT_EQ(fFile->FileNumber(), fHost.structureFile);
    Handle h = fFile->GetResource(kText, 5, nullptr);
    EXPECT_EQ(TextOf(h), "five");
    fFile->ReleaseResource(h);
    EXPECT_EQ(fFile->GetResource(kText, 77, nullptr), nullptr) << "the other file's resource";
    EXPECT_EQ(PseudoCurResFile(), fOther) << "the current file is restored";
    EXPECT_TRUE(fFile->ResourceExists(kIcon, 9));
    EXPECT_FALSE(fFile->ResourceExists(kIcon, 10));
    // Ids 1 and 5; the 77 in the other file is not counted.
    EXPECT_EQ(fFile->CountResources(kText), 2);
    EXPECT_EQ(fFile->GetResourceSizeByID(kText, 5), 4u);
    EXPECT_EQ(fFile->GetResourceSizeByID(kText, 6), 0u);
}

// A handle is due for release on the server only if a get with a wasLoaded pointer reported it as
// not loaded, and then just once. Here the first get says false and the second true, so two
// releases give two kHostResRelease calls but one server release.
TEST_F(VDesignResFileTest, FetchedResourceIsReleasedOnTheServerOnce)
{
    // Starts as true, so that the false expected below proves the call wrote to it.
    bool wasLoaded = true;
    Handle h = fFile->GetResource(kText, 5, &wasLoaded);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(wasLoaded);
    Handle again = fFile->GetResource(kText, 5, &wasLoaded);
    EXPECT_EQ(again, h);
    EXPECT_TRUE(wasLoaded) << "loaded by the first get";

    fFile->ReleaseResource(h);
    fFile->ReleaseResource(h);
    EXPECT_EQ(fHost.releasedOnServer, std::vector<Handle>{h});
    EXPECT_EQ(CountSelector(kHostResRelease), 2) << "each release marks the data purgeable";

    // By id: looked up, then released on the server too.
    Handle icon = fFile->GetResource(kIcon, 9, &wasLoaded);
    EXPECT_FALSE(wasLoaded);
    fFile->ReleaseResourceByID(kIcon, 9);
    EXPECT_EQ(fHost.releasedOnServer, (std::vector<Handle>{h, icon}));

    // Got without asking whether it was loaded: nothing to release there.
    Handle plain = fFile->GetResource(kText, 1, nullptr);
    fFile->ReleaseResource(plain);
    EXPECT_EQ(fHost.releasedOnServer.size(), 2u);
}

TEST_F(VDesignResFileTest, AddingTakesTheIdThePseudoLayerChooses)
{
    VStr<63> name;
    name.FromCString("Fresh", kSourceMacRoman);
    // The id -1 asks for a free one. The size 8 covers "new data" without its terminator.
    int16_t id = fFile->AddResource(kText, -1, &name, "new data", 8);
    ASSERT_NE(id, -1);
    // Ids 1 and 5 are already taken by 'TEXT' resources in the structure file.
    EXPECT_NE(id, 1);
    EXPECT_NE(id, 5);
    Handle h = fFile->GetResourceByCName(kText, "Fresh", nullptr);
    EXPECT_EQ(TextOf(h), "new data");
    EXPECT_EQ(fFile->GetResourceID(h), id);
    VStr<63> stored;
    fFile->GetResourceNameOfHandle(&stored, h);
    EXPECT_EQ(Utf8(stored), "Fresh");
    fFile->ReleaseResource(h);

    // An id given by the caller is used as it is and returned.
    EXPECT_EQ(fFile->AddResource(kText, 40, nullptr, "forty", 5), 40);
    EXPECT_EQ(fFile->GetIDByCName(kText, "nobody"), -1);
    EXPECT_EQ(fFile->GetResourceByCName(kText, "nobody", nullptr), nullptr);
}

TEST_F(VDesignResFileTest, EnumeratesTypesIdsAndNames)
{
    // The returned arrays belong to the caller, hence the unique_ptr around each of them.
    std::unique_ptr<VArrayLong> types(fFile->GetTypes());
    std::vector<int32_t> found = Items(types.get());
    // The pseudo file's own bookkeeping types come along; ours are there.
    EXPECT_NE(std::find(found.begin(), found.end(), int32_t(kIcon)), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), int32_t(kText)), found.end());

    std::unique_ptr<VArrayWord> ids(fFile->GetResourceIDs(kText));
    EXPECT_EQ(Items(ids.get()), (std::vector<int32_t>{1, 5}));
    // A type without resources gives null, not an empty array.
    EXPECT_EQ(fFile->GetResourceIDs(FourCC("NONE")), nullptr);

    std::unique_ptr<VArrayString> names(fFile->GetResourceNames(kText));
    ASSERT_NE(names, nullptr);
    // Two entries although only id 1 has a name: the list has one for each resource, not one for
    // each name.
    ASSERT_EQ(names->GetCount(), 2);
    EXPECT_EQ(Utf8(*names->GetStringElement(1)), "First");
    EXPECT_EQ(names->GetStringElement(1)->Capacity(), 63);

    // The index counts from 1 and not by id: the second 'TEXT' resource is id 5.
    EXPECT_EQ(fFile->GetIndResourceID(kText, 2), 5);
    EXPECT_EQ(fFile->GetIndResourceID(kText, 3), 0) << "beyond the count: 0, not -1";
    VStr<63> name;
    fFile->GetResourceNameByID(&name, kText, 1);
    EXPECT_EQ(Utf8(name), "First");
}

TEST_F(VDesignResFileTest, RemovesByHandleIdNameAndType)
{
    VStr<63> name;
    name.FromCString("First", kSourceMacRoman);
    EXPECT_TRUE(fFile->RemoveNamedResource(kText, &name));
    EXPECT_FALSE(fFile->ResourceExists(kText, 1));
    // The name and the id both mean the resource just removed, so the second attempt by either one
    // fails.
    EXPECT_FALSE(fFile->RemoveNamedResource(kText, &name));
    EXPECT_FALSE(fFile->RemoveResource(kText, 1));

    bool wasLoaded = true;
    // Got with a wasLoaded pointer, which would normally make the handle due for a server release.
    // The empty list at the end shows that the removal cancels this.
    Handle h = fFile->GetResource(kText, 5, &wasLoaded);
    EXPECT_TRUE(fFile->RemoveResourceHandle(h));
    EXPECT_FALSE(fFile->ResourceExists(kText, 5));
    EXPECT_TRUE(fFile->RemoveAllOfType(kIcon));
    EXPECT_EQ(fFile->CountResources(kIcon), 0);
    EXPECT_TRUE(fFile->RemoveAllOfType(kIcon)) << "none left";
    EXPECT_TRUE(fHost.releasedOnServer.empty()) << "a removed handle is forgotten";
}

TEST_F(VDesignResFileTest, ChangesAreWrittenWithTheFile)
{
    Handle h = fFile->GetResource(kText, 5, nullptr);
    ASSERT_NE(fFile->LockResource(h), nullptr);
    fFile->UnlockResource(h);
    // Grows the data from 4 to 6 bytes. The copy reads *h only after this, because resizing may
    // move the block.
    ASSERT_TRUE(fFile->SetResourceSize(h, 6));
    std::memcpy(*h, "FIVE!!", 6);
    fFile->WriteResource(h);
    VStr<63> name;
    name.FromCString("Five", kSourceMacRoman);
    fFile->SetResourceName(kText, 5, &name);
    fFile->ReleaseResource(h);
    EXPECT_EQ(fFile->Update(), 0);
    fFile.reset();

    // Closed without an update, so what is read back below can only have been written by the
    // Update call above.
    PseudoCloseResFile(fHost.structureFile, /*update=*/false);
    // The reopened file may have another number. It goes into the host, where the new
    // VDesignResFile asks for it.
    fHost.structureFile = PseudoOpenResFileByPath(PathOf("structure").c_str(), /*readOnly=*/true);
    ASSERT_GT(fHost.structureFile, 0);
    VDesignResFile reopened;
    Handle again = reopened.GetResource(kText, 5, nullptr);
    EXPECT_EQ(TextOf(again), "FIVE!!");
    EXPECT_EQ(reopened.GetIDByCName(kText, "Five"), 5);
}

// Once detached, the handle has no id in the file, a release of it sends nothing to the server,
// and disposing of it is up to the caller.
TEST_F(VDesignResFileTest, DetachedHandleBelongsToTheCaller)
{
    bool wasLoaded = true;
    Handle h = fFile->GetResource(kText, 1, &wasLoaded);
    Handle detached = fFile->DetachResource(h);
    ASSERT_EQ(detached, h);
    EXPECT_EQ(fFile->GetResourceID(detached), -1);
    fFile->ReleaseResource(detached);
    EXPECT_TRUE(fHost.releasedOnServer.empty());
    TbDisposeHandle(detached);
    EXPECT_EQ(fFile->DetachResource(detached), nullptr);
}

// Uses nest: after two BeginUse calls the first EndUse changes nothing, and only the second brings
// the other file back.
TEST_F(VDesignResFileTest, BeginUseMakesTheStructureFileCurrentUntilEndUse)
{
    fFile->BeginUse();
    EXPECT_EQ(PseudoCurResFile(), fHost.structureFile);
    fFile->BeginUse();
    fFile->EndUse();
    EXPECT_EQ(PseudoCurResFile(), fHost.structureFile);
    fFile->EndUse();
    EXPECT_EQ(PseudoCurResFile(), fOther);
    fFile->EndUse();
    EXPECT_EQ(PseudoCurResFile(), fOther) << "an unmatched EndUse does nothing";
}

TEST_F(VDesignResFileTest, StringReadersWork)
{
    unsigned char text[] = "\x05" "Hello";
    // Six bytes: the length byte and five letters. The array's own terminator is left out.
    Handle data = TbNewHandle(6);
    std::memcpy(*data, text, 6);
    EXPECT_EQ(fFile->AddResourceHandle(&data, FourCC("STR "), 300, nullptr), 300);
    // The add took the handle over and cleared the caller's variable, so the test does not dispose
    // of it.
    EXPECT_EQ(data, nullptr);
    VStr<63> out;
    fFile->GetString(&out, 300, 0);
    EXPECT_EQ(Utf8(out), "Hello");
}

// Uses no fixture, so neither an entry point nor test workers are installed. Each call must return
// its own "nothing" value: -1 for a file number, an added id or an id by name, 0 for counts and
// indexed ids, null or false for the rest, and kResFileErrNotOpen from Update.
TEST(VDesignResFileWithoutHost, EveryOperationIsNeutral)
{
    VHostEntryPoint saved = gHostEntryPoint;
    gHostEntryPoint = nullptr;
    ResetDesignResWorkers();
    VDesignResFile file;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.FileNumber(), -1);
    EXPECT_EQ(file.Update(), kResFileErrNotOpen);
    EXPECT_EQ(file.AddResource(kText, 1, nullptr, "x", 1), -1);
    EXPECT_EQ(file.GetResource(kText, 1, nullptr), nullptr);
    EXPECT_EQ(file.GetIndResourceID(kText, 1), 0);
    EXPECT_EQ(file.GetIDByCName(kText, "x"), -1);
    EXPECT_EQ(file.GetTypes(), nullptr);
    EXPECT_EQ(file.UniqueID(kText), 0);
    EXPECT_EQ(file.CountResources(kText), 0);
    EXPECT_FALSE(file.RemoveResource(kText, 1));
    EXPECT_FALSE(file.RemoveAllOfType(kText));
    EXPECT_FALSE(file.ResourceExists(kText, 1));
    file.BeginUse();
    file.EndUse();
    VStr<15> out;
    file.GetString(&out, 1, 0);
    EXPECT_EQ(out.GetLength(), 0);
    // The entry point is global, so it is put back for the tests that run after this one.
    gHostEntryPoint = saved;
}

} // namespace

} // namespace VDesignResFileTest_local
