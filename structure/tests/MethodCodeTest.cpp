/*
 * Takes method code through its forms: packed resource bytes, a handle to an array of chunk
 * handles, a stored resource, and held copies shared between calls. Chunk and Resource build the
 * packed form by hand, so the decoder and encoder are compared with bytes that neither of them
 * produced. The MethodCodeStoreTest cases save and load real resources, and swap in delegates that
 * change how code is registered, cached or counted. Decoded and loaded arrays are freed with
 * Dispose and their own count, while held ones go back through ReleaseHeldMethodCode.
 */
#include "structure/MethodCode.h"
#include "structure/CodeDescriptors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/HandleHelpers.h"
#include "framework/core/VPtrStream.h"
#include "framework/files/ByteOrderConversion.h"
#include "framework/files/ByteSwapDescription.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/CodeLookupChanges.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"

#include "structure/SharedServices.h"
#include "structure/tests/DialogContextFake.h"

#include "StructureFileFixture.h"

namespace {

// A debugger's registry that keeps nothing: its presence is what counts.
class DebuggerRegistry final : public NullMethodCodeDelegate {
public:
    bool RegistersMethodCode() override { return true; }
};

// Compiled mode asked, answering as told.
class CompiledModeAnswer final : public NullMethodCodeDelegate {
public:
    explicit CompiledModeAnswer(bool compiled) : fCompiled(compiled) {}
    // Saying that the mode is answered matters apart from the answer itself: the last test
    // installs this with fCompiled false and still expects MethodCodeChangesCounted to be false.
    bool AnswersCompiledMode() override { return true; }
    bool CompiledMode() override { return fCompiled; }

private:
    bool fCompiled;
};

// Appends the value in the byte order of the machine running the test, as the memcpy keeps it, so
// the built resources are in host order.
void Put16(std::vector<uint8_t>& bytes, int16_t v)
{
    uint8_t b[2];
    std::memcpy(b, &v, 2);
    bytes.insert(bytes.end(), b, b + 2);
}

// A chunk of method code: a 16-byte header whose word at 2 measures the
// token bytes after it, the tokens, and two closing bytes (a chunk takes
// its length word plus 18).
std::vector<uint8_t> Chunk(std::vector<uint8_t> tokens)
{
    // Chunk({1, 2}) gives 16 header bytes, 2 tokens and 2 closing bytes: 20 in all, which is the
    // length word 2 plus 18. The length word counts the tokens only, not the closing bytes.
    std::vector<uint8_t> chunk(16, 0);
    int16_t length = int16_t(tokens.size());
    std::memcpy(chunk.data() + 2, &length, 2);
    chunk.insert(chunk.end(), tokens.begin(), tokens.end());
    chunk.push_back(0);
    chunk.push_back(0);
    return chunk;
}

// The resource: header, count, then each chunk behind its length.
std::vector<uint8_t> Resource(Rect header, int16_t count, const std::vector<std::vector<uint8_t>>& chunks)
{
    // The fixed part is five words, 10 bytes: top, left, bottom, right and count. The count is
    // passed separately from the chunk list, so a test can write a negative count or one that
    // promises more chunks than follow.
    std::vector<uint8_t> bytes;
    Put16(bytes, header.top);
    Put16(bytes, header.left);
    Put16(bytes, header.bottom);
    Put16(bytes, header.right);
    Put16(bytes, count);
    for (const auto& chunk : chunks) {
        Put16(bytes, int16_t(chunk.size()));
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    return bytes;
}

// Copies the block out, so the result stays usable after the handle is resized or disposed of.
std::vector<uint8_t> BytesOf(Handle h)
{
    auto* p = reinterpret_cast<uint8_t*>(*h);
    return std::vector<uint8_t>(p, p + TbGetHandleSize(h));
}

// Works on copies of the handle and the count. The caller's own variables keep their old values
// and must not be used for the array afterwards.
void Dispose(Handle chunks, int16_t count)
{
    DisposeHandleArray(&chunks, &count);
}

TEST(MethodCodeTest, ChunksDecodeAndEncodeToTheSameBytes)
{
    const Rect header = {1, 2, 300, 400};
    // The count -2 stands for two chunks. With 6 and 8 token bytes they take 24 and 26 bytes, so
    // the resource is 10 + 2 + 24 + 2 + 26 = 64 bytes long.
    std::vector<uint8_t> resource
        = Resource(header, -2, {Chunk({0, 0, 0, 0, 5, 0}), Chunk({1, 0, 7, 0, 0, 0, 0, 0})});
    Handle chunks = nullptr;
    int16_t count = 0;
    Rect got = {};
    ASSERT_TRUE(DecodeMethodChunks(resource.data(), int32_t(resource.size()), &chunks, &count, &got));
    EXPECT_EQ(count, -2) << "the sign is carried";
    // The array has one handle per chunk, so its size follows the magnitude of the count and not
    // its sign.
    EXPECT_EQ(TbGetHandleSize(chunks), int32_t(2 * sizeof(Handle)));
    EXPECT_EQ(got.bottom, 300);

    Handle encoded = TbNewHandle(0);
    ASSERT_EQ(EncodeMethodChunks(got, count, chunks, encoded), 0);
    EXPECT_EQ(BytesOf(encoded), resource);

    // Packing puts the program's own header and a negative count.
    Handle packed = PackMethodChunks(chunks, /*dispose=*/true);
    ASSERT_NE(packed, nullptr);
    std::vector<uint8_t> expected = Resource({80, 40, 400, 400}, -2,
        {Chunk({0, 0, 0, 0, 5, 0}), Chunk({1, 0, 7, 0, 0, 0, 0, 0})});
    EXPECT_EQ(BytesOf(packed), expected);
    // The chunk array is not disposed of here, because the packing call above was told to do it.
    // Only the two byte handles are left to the test.
    TbDisposeHandle(packed);
    TbDisposeHandle(encoded);
}

TEST(MethodCodeTest, DamagedResourcesGiveNoCode)
{
    std::vector<uint8_t> good = Resource({}, 2, {Chunk({1, 2}), Chunk({3, 4})});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The good resource is 10 + 2 * (2 + 20) = 54 bytes. Cut to 9 it lacks a byte of the fixed
    // part; cut to 53 its second chunk claims 20 bytes where 19 remain. With a count of 3 the data
    // ends where the third length word should begin. The last case has a complete length word, but
    // it says 0.
    std::vector<Case> cases = {
        {"shorter than the fixed part", std::vector<uint8_t>(good.begin(), good.begin() + 9)},
        {"a chunk runs past the end", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"the count promises a chunk more", Resource({}, 3, {Chunk({1, 2}), Chunk({3, 4})})},
        {"a zero chunk length", Resource({}, 1, {{}})},
    };
    for (const Case& c : cases) {
        // Both outputs start with values that a failure must overwrite, which shows that they are
        // cleared and not just left alone. The made-up handle is only compared, never followed.
        Handle chunks = reinterpret_cast<Handle>(1);
        int16_t count = 99;
        EXPECT_FALSE(DecodeMethodChunks(c.bytes.data(), int32_t(c.bytes.size()), &chunks, &count, nullptr))
            << c.what;
        EXPECT_EQ(chunks, nullptr) << c.what;
        EXPECT_EQ(count, 0) << c.what;
        EXPECT_EQ(LastToolboxError, kErrMethodCodeDamaged) << c.what;
    }
    // An empty method decodes to no chunks and count 0.
    std::vector<uint8_t> empty = Resource({}, 0, {});
    Handle chunks = nullptr;
    int16_t count = 5;
    // A null array is a valid result here, so the return value, not the handle, tells an empty
    // method from a damaged one. There is nothing to dispose of.
    EXPECT_TRUE(DecodeMethodChunks(empty.data(), int32_t(empty.size()), &chunks, &count, nullptr));
    EXPECT_EQ(chunks, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(MethodCodeTest, EncodingRefusesAChunkShorterThanItsLengthWord)
{
    std::vector<uint8_t> resource = Resource({}, 1, {Chunk({1, 2, 3, 4})});
    Handle chunks = nullptr;
    int16_t count = 0;
    ASSERT_TRUE(DecodeMethodChunks(resource.data(), int32_t(resource.size()), &chunks, &count, nullptr));
    Handle chunk = reinterpret_cast<Handle*>(*chunks)[0];
    // A length word of 4 calls for 4 + 18 = 22 bytes. After the cut the handle is smaller than
    // that, so an encoder that trusted the word would read past the block.
    TbSetHandleSize(chunk, kCodeChunkHeaderSize + 2);   // the word still says 4 tokens
    // The target starts with known content, so a partial write or a resize before the refusal
    // would show.
    Handle target = TbNewHandle(3);
    std::memcpy(*target, "abc", 3);
    EXPECT_EQ(EncodeMethodChunks(Rect{}, count, chunks, target), kErrMethodCodeDamaged);
    EXPECT_EQ(BytesOf(target), (std::vector<uint8_t>{'a', 'b', 'c'})) << "nothing written";
    EXPECT_EQ(EncodeMethodChunks(Rect{}, 2, chunks, target), kErrMethodCodeDamaged) << "count past the array";
    TbDisposeHandle(target);
    Dispose(chunks, count);
}

TEST(MethodCodeTest, ChunksReadFromStreamsInEitherOrder)
{
    // The descriptions are loaded for the whole process and not for one stream, which is why the
    // test unloads them at its end.
    ASSERT_EQ(LoadByteSwapDescriptionsFromPath(KQ_EXTENSIONS_DIR "/ByteSwap.txt"), 0);
    // A chunk written by a peer of the other order: its header words and an
    // integer token (opcode 1: an i16 at 2) arrive reversed.
    std::vector<uint8_t> host = Chunk({1, 0, 0x34, 0x12});
    // The tokens start at offset 16, so the opcode pair is at 16 and 17 and its i16 at 18 and 19.
    // The length word 4 reads as 1024 when its bytes are reversed, so the reader has to turn the
    // header before it can measure the tokens. The opcode pair itself is not reversed.
    std::vector<uint8_t> other = host;
    std::swap(other[2], other[3]);    // the header's length word
    std::swap(other[18], other[19]);  // the token's i16 after its opcode byte pair
    for (bool swapped : {false, true}) {
        const std::vector<uint8_t>& chunk = swapped ? other : host;
        std::vector<uint8_t> stream;
        // The stream form puts a 4-byte size before the chunk, here 16 + 4 + 2 = 22, unlike the
        // 2-byte length used inside a resource. A peer of the other order writes this size
        // reversed as well.
        int32_t size = int32_t(chunk.size());
        if (swapped)
            size = int32_t(__builtin_bswap32(uint32_t(size)));
        stream.resize(4);
        std::memcpy(stream.data(), &size, 4);
        stream.insert(stream.end(), chunk.begin(), chunk.end());
        VPtrStream in(reinterpret_cast<const char*>(stream.data()), uint32_t(stream.size()));
        // The order is set before anything is read, since the size in front of the chunk already
        // depends on it.
        in.SetByteOrder(swapped ? 1 : 0, 0);
        ASSERT_EQ(in.OpenReading(), 0);
        Handle out = nullptr;
        ASSERT_EQ(ReadCodeChunkFromStream(&in, &out), 0) << swapped;
        ASSERT_NE(out, nullptr);
        // Both passes must end in the same host-order bytes, so code that uses the chunk need not
        // know where it came from.
        EXPECT_EQ(BytesOf(out), host) << swapped;
        TbDisposeHandle(out);
        (void)in.CloseReading();   // a memory stream closes without error
    }
    // A size beyond the stream is refused before anything is allocated.
    std::vector<uint8_t> lying = {0xff, 0xff, 0xff, 0x7f, 1, 2};
    VPtrStream in(reinterpret_cast<const char*>(lying.data()), uint32_t(lying.size()));
    ASSERT_EQ(in.OpenReading(), 0);
    Handle out = reinterpret_cast<Handle>(1);
    EXPECT_EQ(ReadCodeChunkFromStream(&in, &out), kErrMethodCodeDamaged);
    EXPECT_EQ(out, nullptr);
    (void)in.CloseReading();   // a memory stream closes without error
    UnloadByteSwapDescriptions();
}

class MethodCodeStoreTest : public StructureFileTest {
protected:
    void TearDown() override
    {
        // The delegate goes first, so neither the base teardown nor a later test runs with one
        // that a test installed.
        ResetMethodCodeDelegate();
        StructureFileTest::TearDown();
    }
};

TEST_F(MethodCodeStoreTest, SavedCodeLoadsBackAndIsRegistered)
{
    std::vector<uint8_t> resource = Resource({5, 6, 7, 8}, -1, {Chunk({9, 0, 1, 2})});
    Handle chunks = nullptr;
    int16_t count = 0;
    ASSERT_TRUE(DecodeMethodChunks(resource.data(), int32_t(resource.size()), &chunks, &count, nullptr));

    // These are static because the member functions of a local class cannot use the automatic
    // variables of the function around it. Static values survive a repeated run of the test in one
    // process, hence the clearing.
    static std::vector<int16_t> registered;
    static std::vector<int16_t> dropped;
    registered.clear();
    dropped.clear();
    class Recording final : public NullMethodCodeDelegate {
    public:
        bool RegistersMethodCode() override { return true; }
        void RegisterMethodCode(int16_t id, Handle, int16_t) override { registered.push_back(id); }
        void DropCachedCode(int16_t id) override { dropped.push_back(id); }
    };
    // The delegate is passed by reference and stays installed until TearDown, after the test body
    // has returned, so it must outlive the body's locals.
    static Recording recording;
    SetMethodCodeDelegate(recording);

    // Code id 0: a new resource with a free id.
    int16_t codeId = 0;
    const Rect header = {5, 6, 7, 8};
    // The id is passed by address: 0 asks for a new resource, and the id chosen is written back.
    // Nothing can be cached under a new id, so no drop is expected.
    EXPECT_EQ(SaveMethodCode(&codeId, chunks, count, &header), 0);
    EXPECT_EQ(LastToolboxError, 0);
    EXPECT_NE(codeId, 0);
    EXPECT_TRUE(dropped.empty());

    int16_t loadedCount = 0;
    Rect loadedHeader = {};
    Handle loaded = LoadMethodCode(codeId, &loadedCount, &loadedHeader);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loadedCount, -1);
    EXPECT_EQ(loadedHeader.right, 8);
    // Exactly one entry is expected, which means that the load registers the code and the save
    // before it does not.
    EXPECT_EQ(registered, std::vector<int16_t>{codeId});
    Handle again = TbNewHandle(0);
    ASSERT_EQ(EncodeMethodChunks(loadedHeader, loadedCount, loaded, again), 0);
    EXPECT_EQ(BytesOf(again), resource);
    TbDisposeHandle(again);

    // Saving under the id drops the tables' cached copies of it.
    int16_t sameId = codeId;
    // A null header is accepted, and the id stays the same because it was not 0. The single entry
    // in dropped comes from this save.
    EXPECT_EQ(SaveMethodCode(&sameId, loaded, loadedCount, nullptr), 0);
    EXPECT_EQ(sameId, codeId);
    EXPECT_EQ(dropped, std::vector<int16_t>{codeId});
    // Saving did not take over either array. The loaded one is separate from the one first
    // decoded, so each is disposed of with its own count.
    Dispose(loaded, loadedCount);
    Dispose(chunks, count);
}

TEST_F(MethodCodeStoreTest, ACallsBoundEntryGivesItsMethodsStoredCode)
{
    std::vector<uint8_t> resource = Resource({5, 6, 7, 8}, -1, {Chunk({9, 0, 1, 2})});
    Handle chunks = nullptr;
    int16_t count = 0;
    ASSERT_TRUE(DecodeMethodChunks(resource.data(), int32_t(resource.size()), &chunks, &count, nullptr));
    int16_t codeId = 0;
    const Rect header = {5, 6, 7, 8};
    ASSERT_EQ(SaveMethodCode(&codeId, chunks, count, &header), 0);
    // Entries of calls one after the other (their blocks are used again).
    for (int call = 0; call < 3; ++call) {
        // The nothrow form gives null when memory runs out, so the entry is checked before use.
        // Each pass destroys its entry, and the next must again start without code.
        std::unique_ptr<ACodeDesc> entry(new (std::nothrow) AProcDesc(codeId, /*byCodeId=*/true));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->CodeId(), codeId);
        EXPECT_EQ(entry->CodeHandle(), nullptr) << "no code before the entry is bound";
        entry->LoadCode();
        Handle code = entry->CodeHandle();
        ASSERT_NE(code, nullptr) << call;
        // The entry hands out the very handle that the resource layer returns for this id, not a
        // copy, so the test does not dispose of it. Asking again gives the same handle.
        EXPECT_EQ(code, PseudoGetResource(kMethodCodeType, codeId, false)) << call;
        EXPECT_EQ(entry->CodeHandle(), code) << call;
    }
    Dispose(chunks, count);
}

TEST_F(MethodCodeStoreTest, NothingLoadsForIdZeroMissingCodeOrCompiledMode)
{
    int16_t count = 7;
    // The count starts at 7 to show that it is set to 0 even when nothing is loaded.
    EXPECT_EQ(LoadMethodCode(0, &count, nullptr), nullptr);
    EXPECT_EQ(count, 0);
    count = 7;
    EXPECT_EQ(LoadMethodCode(4321, &count, nullptr), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_NE(LastToolboxError, 0) << "the resource layer's error is kept";

    static CompiledModeAnswer compiled(true);
    SetMethodCodeDelegate(compiled);
    // This is the id that failed above, but in compiled mode the null result is no error: the
    // count is 1 and LastToolboxError is 0. A caller therefore cannot take null alone as a
    // failure.
    EXPECT_EQ(LoadMethodCode(4321, &count, nullptr), nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(LastToolboxError, 0);
}

TEST_F(MethodCodeStoreTest, SuppressedSavesWriteNothing)
{
    class Suppressed final : public NullMethodCodeDelegate {
    public:
        bool SaveSuppressed() override { return true; }
    };
    static Suppressed suppressed;
    SetMethodCodeDelegate(suppressed);
    int16_t codeId = 0;
    // A suppressed save reports success, yet the id stays 0 and no resource appears. A result of 0
    // therefore does not prove that an id was assigned.
    EXPECT_EQ(SaveMethodCode(&codeId, nullptr, 0, nullptr), 0);
    EXPECT_EQ(codeId, 0);
    EXPECT_EQ(PseudoCountResources(kMethodCodeType, false), 0);
}

} // namespace

// The code bytes of a chunk array as its resource would hold them.
std::vector<uint8_t> EncodedOf(Handle chunks, int16_t count)
{
    // The header is all zeros, so the result can be compared only with resources built with an
    // empty header, as the tests below do.
    Handle resource = TbNewHandle(0);
    // This has to be EXPECT: the ASSERT macros return without a value, which a function returning
    // a vector does not allow.
    EXPECT_EQ(EncodeMethodChunks(Rect{}, count, chunks, resource), 0);
    std::vector<uint8_t> bytes = BytesOf(resource);
    TbDisposeHandle(resource);
    return bytes;
}

TEST_F(MethodCodeStoreTest, HeldCodeIsKeptWhileTheChangeCountHoldsAndOutlivesAChangeWhileInUse)
{
    const std::vector<uint8_t> before = Resource({}, -1, {Chunk({9, 0, 1, 2})});
    const std::vector<uint8_t> after = Resource({}, -2, {Chunk({9, 0, 3}), Chunk({9, 0, 4, 5})});
    // An ASSERT in here leaves only the lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well. The first call finds the id 0 and fills it in; later calls save under
    // that same id.
    auto save = [](const std::vector<uint8_t>& resource, int16_t* codeId) {
        Handle chunks = nullptr;
        int16_t count = 0;
        ASSERT_TRUE(DecodeMethodChunks(resource.data(), int32_t(resource.size()), &chunks, &count, nullptr));
        ASSERT_EQ(SaveMethodCode(codeId, chunks, count, nullptr), 0);
        Dispose(chunks, count);
    };
    int16_t codeId = 0;
    ASSERT_NO_FATAL_FAILURE(save(before, &codeId));

    int16_t count = 0;
    Handle held = HoldMethodCode(codeId, &count);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(count, -1);
    const uint64_t counted = MethodCodeChangeCount();
    int16_t againCount = 0;
    EXPECT_EQ(HoldMethodCode(codeId, &againCount), held) << "kept, not loaded again";
    EXPECT_EQ(againCount, -1);
    // Each hold needs a release of its own, even when both gave the same handle. This one pairs
    // with the second hold, and the first still keeps the code in use.
    ReleaseHeldMethodCode(codeId, held, againCount);
    EXPECT_EQ(MethodCodeChangeCount(), counted) << "holding changes nothing";

    // Saved anew while a call still runs the old code: the next hold has
    // the new code, the old stays whole until its last release.
    ASSERT_NO_FATAL_FAILURE(save(after, &codeId));
    EXPECT_NE(MethodCodeChangeCount(), counted);
    // The language's hook counts what is kept, while it is kept.
    EXPECT_TRUE(KeepsMethodCode());
    EXPECT_EQ(KeptMethodCodeChangeCount(), MethodCodeChangeCount());
    int16_t newCount = 0;
    Handle fresh = HoldMethodCode(codeId, &newCount);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, held);
    // The two versions differ in chunk count as well as in bytes (-1 against -2), so each handle
    // must be used with the count that came with it.
    EXPECT_EQ(EncodedOf(fresh, newCount), after);
    EXPECT_EQ(EncodedOf(held, count), before);
    // This is the last release of the old code, so held must not be read after it. The new code
    // has its own hold, released next.
    ReleaseHeldMethodCode(codeId, held, count);
    ReleaseHeldMethodCode(codeId, fresh, newCount);

    // With the debugger's registry every hold is a load of its own.
    static DebuggerRegistry registry;
    SetMethodCodeDelegate(registry);
    EXPECT_FALSE(KeepsMethodCode());
    EXPECT_EQ(KeptMethodCodeChangeCount(), 0u);
    Handle one = HoldMethodCode(codeId, &count);
    Handle two = HoldMethodCode(codeId, &newCount);
    ASSERT_NE(one, nullptr);
    EXPECT_NE(one, two);
    ReleaseHeldMethodCode(codeId, one, count);
    ReleaseHeldMethodCode(codeId, two, newCount);
}

// The language keeps its answer of KeptMethodCodeChangeCount while
// CodeLookupChangeCount holds: every change of that answer moves the count
// (a method saved again, a fresh fetch asked and done, the debugger's
// registry set and taken away, the dialog context entered and left, a
// resource file's change).
TEST_F(MethodCodeStoreTest, EveryChangeOfTheKeptCountMovesTheLookupCount)
{
    // Both are static so that the lambdas without captures can reach them, and so that the context
    // still exists for as long as its hooks may be installed.
    static uint8_t flags = 0;
    static FakeDialogContext sFlagsContext([] { return flags; });
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    int16_t codeId = 0;
    auto save = [&codeId] {
        const std::vector<uint8_t> resource = Resource({}, -1, {Chunk({9, 0, 1, 2})});
        Handle chunks = nullptr;
        int16_t count = 0;
        ASSERT_TRUE(DecodeMethodChunks(resource.data(), int32_t(resource.size()), &chunks, &count, nullptr));
        ASSERT_EQ(SaveMethodCode(&codeId, chunks, count, nullptr), 0);
        Dispose(chunks, count);
    };
    ASSERT_NO_FATAL_FAILURE(save());
    auto load = [&codeId] {
        int16_t count = 0;
        Handle chunks = HoldMethodCode(codeId, &count);
        ReleaseHeldMethodCode(codeId, chunks, count);
    };
    // The entries run in this order and build on each other: the fresh fetch must be asked before
    // the load that does it, and the registry and the dialog hooks must be set before they are
    // taken away.
    const Change changes[] = {
        {"the method saved again", save},
        {"a fresh fetch asked", [] { SetMethodCodeFreshFetch(); }},
        {"the fresh fetch done", load},
        {"the debugger's registry set",
            [] {
                static DebuggerRegistry registry;
                SetMethodCodeDelegate(registry);
            }},
        {"the registry taken away", [] { ResetMethodCodeDelegate(); }},
        {"the dialog context's hooks set",
            [] { sFlagsContext.Install(/*counted=*/true); }},
        {"a resource file changed", [] { PseudoResChangeNote note; }},
        {"the dialog context's hooks taken away", [] { ResetDialogContextDelegate(); }},
    };
    int moved = 0;
    for (const Change& change : changes) {
        // All three values are taken before the change. Whether changes are counted matters at
        // that moment, because that is when a caller would decide to keep the answer.
        const uint64_t lookups = CodeLookupChangeCount();
        const uint64_t kept = KeptMethodCodeChangeCount();
        const bool counted = MethodCodeChangesCounted();
        change.make();
        EXPECT_TRUE(counted) << change.what;
        // A change may leave the kept count as it was, and then nothing is asked of the lookup
        // count. Only a moved answer with an unmoved lookup count would leave a caller with a
        // stale value.
        if (KeptMethodCodeChangeCount() != kept) {
            ++moved;
            EXPECT_NE(CodeLookupChangeCount(), lookups) << change.what;
        }
    }
    // Without this minimum the loop would also pass if no change ever moved the kept count, since
    // the check inside it would never run.
    EXPECT_GE(moved, 4) << "the changes above move the kept count";
    // Loading and holding kept code move nothing.
    load();
    // The count is read after one load, so any fetch that the changes above left to be done is not
    // charged to the load being measured.
    const uint64_t lookups = CodeLookupChangeCount();
    load();
    EXPECT_EQ(CodeLookupChangeCount(), lookups);

    // Answers that do not count their changes: the language asks every
    // time.
    sFlagsContext.Install(/*counted=*/false);
    EXPECT_FALSE(MethodCodeChangesCounted()) << "dialog flags not counted";
    sFlagsContext.Install(/*counted=*/true);
    EXPECT_TRUE(MethodCodeChangesCounted());
    static CompiledModeAnswer interpreted(false);
    SetMethodCodeDelegate(interpreted);
    EXPECT_FALSE(MethodCodeChangesCounted()) << "compiled mode asked of a hook";
    ResetMethodCodeDelegate();
    // The fixture's own TearDown step resets only the method code delegate, so the dialog context
    // is taken away here. With both gone, changes must be counted again.
    ResetDialogContextDelegate();
    EXPECT_TRUE(MethodCodeChangesCounted());
}
