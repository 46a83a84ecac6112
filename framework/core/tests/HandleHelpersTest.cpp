// Handle helpers: LastToolboxError after each kind of call, quiet allocation,
// copies, handle arrays, counted arrays (including failed growth under a
// heap limit), and the memory-shortage handler's order, stopping rule,
// re-entry guard and last resort, alone and called by the toolbox layer.
#include "framework/core/HandleHelpers.h"

#include "framework/core/MemoryShortageHooks.h"

#include "framework/core/SchedulerHooks.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace HandleHelpersTest_local {

namespace {

// Put into LastToolboxError before a call, so that a test can tell a helper that stored "no error"
// from one that left the variable untouched.
constexpr int16_t kSentinelError = -12345;

// Copies the bytes without a terminator or length, so the block size equals the string length. An
// empty string gives a zero-length block, and a failed allocation is returned as null with the
// copy skipped.
Handle MakeBlock(const std::string& bytes)
{
    Handle h = TbNewHandle(int32_t(bytes.size()));
    if (h != nullptr && !bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Takes the length from the block and not from a terminator, so zero bytes and 0xFF bytes take
// part in comparisons. The handle is dereferenced unchecked: it must be neither null nor purged.
std::string Bytes(Handle h)
{
    return std::string(*h, size_t(TbGetHandleSize(h)));
}

// Leaves about `room` bytes for new blocks.
void LimitHeapTo(size_t room)
{
    // The layer's limit covers the whole heap, so the room is added to what is in use at this
    // moment. Blocks made or disposed afterwards change the room that is left.
    TbSetHeapLimit(TbHeapUsed() + room);
}

// Restores the process-wide state the tests change.
class HandleHelpersTest : public ::testing::Test {
protected:
    // The state is reset before a test as well as after it, so each test starts from known values
    // whatever ran earlier in the process.
    void SetUp() override { ResetState(); }
    void TearDown() override
    {
        // Tests that set up a reserve may end with it unspent. It has to be disposed before the
        // pointer is cleared, or the block would stay in the heap and count in later tests.
        if (gEmergencyReserve != nullptr)
            TbDisposeHandle(gEmergencyReserve);
        gEmergencyReserve = nullptr;
        ResetState();
    }

    static void ResetState()
    {
        // Zero lifts the limit. Tests that run short of room on purpose rely on this to hand the
        // next one an unlimited heap.
        TbSetHeapLimit(0);
        TbSetShortageHooks({});
        // The hooks carry a context pointer to an object owned by one test, so they must be
        // dropped before the next test can trigger the handler.
        SetMemoryShortageHooks(MemoryShortageHooks{});
        // Tests register watches that are locals of the test body, so a registration must not
        // outlast its test.
        ResetHandleArrayWatch();
        // With the marker at zero MemoryShortageHandler returns at once. Tests that want the
        // handler to work set the marker themselves.
        gFrameworkStartedMarker = 0;
        gMemoryWasShort = false;
        // Several tests lower the minimum to 0 to see exact amounts, and without this line that
        // would carry over to tests that expect the raised request.
        gMemoryShortageMinimum = kDefaultMemoryShortageMinimum;
        MemAlertEnabled = 1;
        LastToolboxError = kTbNoErr;
    }
};

// --- allocation and size ---

TEST_F(HandleHelpersTest, NewHandleKeepErrStoresTheResult)
{
    Handle h = NewHandleKeepErr(10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(TbGetHandleSize(h), 10);
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    TbDisposeHandle(h);

    LimitHeapTo(64);
    EXPECT_EQ(NewHandleKeepErr(100000), nullptr);
    EXPECT_EQ(LastToolboxError, kTbMemFullErr);
}

TEST_F(HandleHelpersTest, NewHandleWithNegativeSizeKeepsTheLayersCurrentError)
{
    TbDisposeHandle(nullptr);              // leaves the nil-handle error in the layer
    ASSERT_EQ(TbMemError(), kTbNilHandleErr);
    size_t used = TbHeapUsed();
    // A negative size gives null without a new result from the layer, so what gets stored is the
    // error left there by the disposal above. The unchanged heap use shows that no block was made.
    EXPECT_EQ(NewHandleKeepErr(-1), nullptr);
    EXPECT_EQ(LastToolboxError, kTbNilHandleErr);
    EXPECT_EQ(TbHeapUsed(), used);

    // This success replaces the nil-handle error in the layer. The next refused request therefore
    // stores "no error" although it returns null, which means a caller has to test the handle and
    // not just LastToolboxError.
    Handle h = TbNewHandle(1);
    EXPECT_EQ(NewHandleQuiet(-5), nullptr);
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    TbDisposeHandle(h);
}

TEST_F(HandleHelpersTest, SetHandleSizeKeepErrLeavesAFailedBlockAsItWas)
{
    Handle h = MakeBlock("abc");
    // Growing from 3 to 5 bytes adds two bytes whose content is not promised, which is why the
    // later check compares just the first three.
    EXPECT_EQ(SetHandleSizeKeepErr(h, 5), kTbNoErr);
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    EXPECT_EQ(TbGetHandleSize(h), 5);

    LimitHeapTo(64);
    // The block is expected to keep its old size and bytes when the resize fails, so a caller can
    // go on using the handle after an error.
    EXPECT_EQ(SetHandleSizeQuiet(h, 100000), kTbMemFullErr);
    EXPECT_EQ(LastToolboxError, kTbMemFullErr);
    EXPECT_EQ(TbGetHandleSize(h), 5);
    EXPECT_EQ(std::string(*h, 3), "abc");
    TbDisposeHandle(h);

    EXPECT_EQ(SetHandleSizeKeepErr(nullptr, 5), kTbNilHandleErr);
    EXPECT_EQ(LastToolboxError, kTbNilHandleErr);
}

TEST_F(HandleHelpersTest, SetHandleSizeFillFillsOnlyGrownBytes)
{
    // Each block starts as the first `from` letters of "abcdefghij". Going from 3 to 10 must keep
    // "abc" and add seven 0xFF bytes, while going from 10 to 3 just cuts and writes no fill.
    struct Case {
        const char* name;
        int32_t from;
        int32_t to;
        std::string expected;
    };
    const Case cases[] = {
        {"grow", 3, 10, "abc" + std::string(7, '\xFF')},
        {"shrink", 10, 3, "abc"},
        {"same size", 3, 3, "abc"},
        {"from empty", 0, 2, "\xFF\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle h = MakeBlock(std::string("abcdefghij").substr(0, size_t(c.from)));
        // The shrinking and same-size cases fill nothing, and the sentinel shows that they store a
        // result all the same.
        LastToolboxError = kSentinelError;
        EXPECT_EQ(SetHandleSizeFill(h, c.to, 0xFF), kTbNoErr);
        EXPECT_EQ(LastToolboxError, kTbNoErr);
        EXPECT_EQ(Bytes(h), c.expected);
        TbDisposeHandle(h);
    }
}

TEST_F(HandleHelpersTest, SetHandleSizeFillReportsFailures)
{
    Handle h = MakeBlock("abc");
    LimitHeapTo(64);
    // The fill has to depend on the resize having worked: writing up to 100000 bytes into a block
    // that stayed at 3 would run past its end.
    EXPECT_EQ(SetHandleSizeFill(h, 100000, 0), kTbMemFullErr);
    EXPECT_EQ(LastToolboxError, kTbMemFullErr);
    EXPECT_EQ(Bytes(h), "abc");
    TbDisposeHandle(h);

    // A null handle is reported even though a size of 0 would leave nothing to fill.
    EXPECT_EQ(SetHandleSizeFill(nullptr, 0, 0), kTbNilHandleErr);
    EXPECT_EQ(LastToolboxError, kTbNilHandleErr);
}

TEST_F(HandleHelpersTest, DisposalsClearTheVariableAndStoreTheResult)
{
    // Heap use before the first block serves as the leak check: after each disposal it must be
    // back at exactly this figure.
    size_t used = TbHeapUsed();
    Handle h = MakeBlock("abc");
    LastToolboxError = kSentinelError;
    DisposeHandleAndClear(&h);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    EXPECT_EQ(TbHeapUsed(), used);

    DisposeHandleAndClear(&h);             // a null handle is the layer's to judge
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(LastToolboxError, kTbNilHandleErr);

    // The helper is given the address of the record and works on the handle at its start, so
    // `attributes` has to stay the first field. The 7 in `other` shows that the neighbouring field
    // is not cleared with it.
    struct Record {
        Handle attributes;
        int32_t other;
    } record{MakeBlock("xyz"), 7};
    LastToolboxError = kSentinelError;
    DisposeFieldHandleAndClear(&record);
    EXPECT_EQ(record.attributes, nullptr);
    EXPECT_EQ(record.other, 7);
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    EXPECT_EQ(TbHeapUsed(), used);

    Handle locked = MakeBlock("abc");
    TbLockHandle(locked);
    LastToolboxError = kSentinelError;
    UnlockDisposeAndClear(&locked);
    EXPECT_EQ(locked, nullptr);
    // Unlike the two disposals above, this one leaves LastToolboxError alone, so callers cannot
    // read a result from it.
    EXPECT_EQ(LastToolboxError, kSentinelError);
    EXPECT_EQ(TbHeapUsed(), used);
}

TEST_F(HandleHelpersTest, LockAndPurgeHelpersSetTheBlockState)
{
    Handle h = MakeBlock("abc");
    LockHandle(h);
    MakeHandlePurgeable(h);
    // Locking and purgeability are separate bits, and setting one must keep the other. The state
    // is a signed byte, so the cast keeps a flag in the top bit from turning the value negative in
    // the comparison.
    EXPECT_EQ(uint8_t(TbGetHandleState(h)), kTbHandleLocked | kTbHandlePurgeable);
    UnlockHandle(h);
    MakeHandleNotPurgeable(h);
    EXPECT_EQ(TbGetHandleState(h), 0);
    TbDisposeHandle(h);
}

// --- quiet helpers ---

uint8_t sAlertSeenByHandler = 0xAA;

// Installed as the layer's shortage hook, so it runs in the middle of an allocation that found no
// room and sees the flag as the helper set it. Returning 0 reports nothing freed, which lets the
// allocation fail.
int32_t RecordAlertFlag(int32_t)
{
    sAlertSeenByHandler = MemAlertEnabled;
    return 0;
}

TEST_F(HandleHelpersTest, QuietHelpersAllocateWithTheAlertOffAndPutTheFlagBack)
{
    Handle source = MakeBlock("abc");
    struct Case {
        const char* name;
        void (*run)(Handle source);
    };
    // Each entry makes one helper fail for lack of memory. The cloning entries pass an
    // uninitialised `out`, so a helper that returned early without writing it would be reading
    // garbage in the null check.
    const Case cases[] = {
        {"NewHandleQuiet", [](Handle) { EXPECT_EQ(NewHandleQuiet(100000), nullptr); }},
        {"SetHandleSizeQuiet", [](Handle s) { EXPECT_NE(SetHandleSizeQuiet(s, 100000), 0); }},
        {"CloneHandleQuiet", [](Handle s) {
             Handle out;
             CloneHandleQuiet(s, &out);
             EXPECT_EQ(out, nullptr);
         }},
        {"CloneHandleQuietB", [](Handle s) {
             Handle out;
             CloneHandleQuietB(s, &out);
             EXPECT_EQ(out, nullptr);
         }},
        {"CloneHandleQuietC", [](Handle s) {
             Handle out;
             EXPECT_FALSE(CloneHandleQuietC(s, &out));
         }},
    };
    TbSetShortageHooks({RecordAlertFlag});
    for (const Case& c : cases) {
        // Both starting values are needed: a helper that simply switched the alert on afterwards
        // would pass with 1 and fail with 0.
        for (uint8_t before : {uint8_t(1), uint8_t(0)}) {
            SCOPED_TRACE(std::string(c.name) + " with the alert " + (before ? "on" : "off"));
            // The cloned source holds just 3 bytes and its copy must still not fit in 16, so the
            // case relies on a block taking more heap than its content.
            LimitHeapTo(16);
            MemAlertEnabled = before;
            // 0xAA is neither flag value, so reading 0 afterwards proves that the hook ran during
            // this call and is not left over from the previous one.
            sAlertSeenByHandler = 0xAA;
            c.run(source);
            EXPECT_EQ(sAlertSeenByHandler, 0);
            EXPECT_EQ(MemAlertEnabled, before);
            EXPECT_EQ(LastToolboxError, kTbMemFullErr);
        }
    }
    TbSetHeapLimit(0);
    TbDisposeHandle(source);
}

// --- copies ---

TEST_F(HandleHelpersTest, ClonesCopyTheBytesIntoANewBlock)
{
    // `storesError` separates the variants that report through LastToolboxError from the plain
    // ones, which must leave the sentinel in place on success and on failure alike.
    struct Case {
        const char* name;
        void (*clone)(Handle source, Handle* out);
        bool storesError;
    };
    const Case cases[] = {
        {"CloneHandle", CloneHandle, true},
        {"CloneHandleQuiet", CloneHandleQuiet, true},
        {"CloneHandleQuietB", CloneHandleQuietB, true},
        {"CloneHandleQuietC", [](Handle s, Handle* out) {
             // The returned flag must agree with the handle written to `out`, so callers may test
             // either one.
             bool made = CloneHandleQuietC(s, out);
             EXPECT_EQ(made, *out != nullptr);
         },
            true},
        {"CloneHandlePlain", CloneHandlePlain, false},
        {"CloneHandleTo", CloneHandleTo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty string checks that an empty source gives a real zero-length block and not
        // null, because null stands for failure.
        for (const std::string& content : {std::string("hello"), std::string()}) {
            Handle source = MakeBlock(content);
            Handle copy = nullptr;
            LastToolboxError = kSentinelError;
            c.clone(source, &copy);
            ASSERT_NE(copy, nullptr);
            EXPECT_NE(copy, source);
            EXPECT_EQ(Bytes(copy), content);
            EXPECT_EQ(LastToolboxError, c.storesError ? kTbNoErr : kSentinelError);
            TbDisposeHandle(copy);
            TbDisposeHandle(source);
        }

        Handle source = MakeBlock("hello");
        // The output starts as the source handle. If a failed clone left it there, the caller
        // would hold two variables for one block and could dispose it twice.
        Handle copy = source;
        LimitHeapTo(16);
        LastToolboxError = kSentinelError;
        c.clone(source, &copy);
        TbSetHeapLimit(0);
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(LastToolboxError, c.storesError ? kTbMemFullErr : kSentinelError);
        TbDisposeHandle(source);
    }
}

TEST_F(HandleHelpersTest, CloneOfANullOrPurgedBlockIsNull)
{
    // The value 1 is not a usable handle and is not dereferenced here. It shows that the output is
    // overwritten even when there is nothing to copy.
    Handle copy = reinterpret_cast<Handle>(1);
    CloneHandle(nullptr, &copy);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(LastToolboxError, kTbNilHandleErr);

    Handle purged = MakeBlock("abc");
    // Emptying discards the bytes but keeps the handle, so the clone can report a purged block
    // apart from a nil one. The handle itself still has to be disposed at the end.
    TbEmptyHandle(purged);
    copy = reinterpret_cast<Handle>(1);
    CloneHandle(purged, &copy);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(LastToolboxError, kTbMemPurgedErr);
    TbDisposeHandle(purged);
}

TEST_F(HandleHelpersTest, ClonedSourceIsNotPurgedToMakeRoomForItsCopy)
{
    // Without the source held, the layer would purge it to find room and
    // the copy would read bytes that are gone.
    Handle source = MakeBlock(std::string(4000, 's'));
    TbHandlePurgeable(source);
    // With 1000 bytes of room, purging the 4000-byte source would make about 5000 and the copy
    // would fit. The expected memory-full error therefore shows that the source was held during
    // the allocation.
    LimitHeapTo(1000);
    Handle copy = nullptr;
    CloneHandle(source, &copy);
    TbSetHeapLimit(0);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(LastToolboxError, kTbMemFullErr);
    ASSERT_NE(*source, nullptr);
    EXPECT_EQ(Bytes(source), std::string(4000, 's'));
    // The state must be purgeable and nothing else, so whatever hold was placed on the source has
    // to be removed again even when the copy fails.
    EXPECT_EQ(uint8_t(TbGetHandleState(source)), kTbHandlePurgeable);
    TbDisposeHandle(source);
}

TEST_F(HandleHelpersTest, HandleToPStrTakesAtMostTheBlockAnd255Bytes)
{
    // The length is the smallest of `n`, the block size and 255, and not below 0. So 50 from a
    // 10-byte block gives 10, 300 from a 300-byte block gives 255, and -3 gives an empty string.
    struct Case {
        size_t blockSize;
        int32_t n;
        size_t expectedLength;
    };
    const Case cases[] = {
        {10, 4, 4},
        {10, 10, 10},
        {10, 50, 10},
        {300, 300, 255},
        {10, 0, 0},
        {10, -3, 0},
        {0, 5, 0},
    };
    std::string content;
    for (int i = 0; i < 300; ++i)
        content += char('a' + i % 26);
    for (const Case& c : cases) {
        SCOPED_TRACE("block " + std::to_string(c.blockSize) + " n " + std::to_string(c.n));
        Handle h = MakeBlock(content.substr(0, c.blockSize));
        std::array<unsigned char, 300> out;
        out.fill(0xEE);
        HandleToPStr(&h, c.n, out.data());
        EXPECT_EQ(out[0], c.expectedLength);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()) + 1, out[0]), content.substr(0, c.expectedLength));
        // The longest result takes a length byte and 255 characters, indexes 0 to 255. Index 256
        // is the first byte past it and must keep the 0xEE fill.
        EXPECT_EQ(out[256], 0xEE);
        TbDisposeHandle(h);
    }

    Handle none = nullptr;
    // The first byte starts at 5, so a zero length for the null handle must have been written by
    // the call.
    unsigned char out[256] = {5};
    HandleToPStr(&none, 5, out);
    EXPECT_EQ(out[0], 0);
}

TEST_F(HandleHelpersTest, PStrToNewHandleHoldsTheCharactersOnly)
{
    const unsigned char text[] = "\x05hello";
    Handle h = nullptr;
    // Starting from -1 shows that the length is an output in its own right. The block holds no
    // length byte, so this is where the caller gets the count.
    int16_t length = -1;
    PStrToNewHandle(text, &h, &length);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(Bytes(h), "hello");
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    TbDisposeHandle(h);

    const unsigned char empty[] = "\x00";
    PStrToNewHandle(empty, &h, &length);
    // An empty string still gives a block, of size 0, which the caller owns and must dispose. Null
    // is left to mean failure.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(TbGetHandleSize(h), 0);
    TbDisposeHandle(h);

    LimitHeapTo(4);
    PStrToNewHandle(text, &h, &length);
    EXPECT_EQ(h, nullptr);
    // A failed call must not leave the length at 5 beside a null handle, or a caller trusting the
    // length would read through null.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(LastToolboxError, kTbMemFullErr);
}

// --- handle arrays ---

struct WatchLog {
    std::vector<Handle> forgotten;
    bool arrayStillValid = false;
};

// Writes to a log owned by the test, so the test can look at what was reported without going
// through the watch.
class RecordingWatch final : public HandleArrayWatch {
public:
    explicit RecordingWatch(WatchLog* log) : fLog(log) {}
    void ForgetHandleArray(Handle array) override
    {
        fLog->forgotten.push_back(array);
        // Validity is taken while the notice is being delivered. It comes out true just when the
        // array is announced before it is disposed, so that a watch can still compare or read it.
        // A null array counts as valid.
        fLog->arrayStillValid = array == nullptr || TbIsHandleValid(array);
    }

private:
    WatchLog* fLog;
};

// The handles lie back to back with no header, so the count has to travel in a separate variable.
// The allocation is not checked, so this needs an unlimited heap.
Handle MakeHandleArray(const std::vector<Handle>& elements)
{
    Handle array = TbNewHandle(int32_t(elements.size() * sizeof(Handle)));
    if (!elements.empty())
        std::memcpy(*array, elements.data(), elements.size() * sizeof(Handle));
    return array;
}

TEST_F(HandleHelpersTest, DisposeHandleArrayDisposesEveryElementAndTheArray)
{
    // The count is not taken at face value: -3 still disposes three elements, and 1000 on a block
    // of two handles must stop at the block's end instead of reading past it.
    struct Case {
        const char* name;
        int16_t count;
        int elements;
        bool nullSlot;
    };
    const Case cases[] = {
        {"positive count", 3, 3, false},
        {"negative count", -3, 3, false},
        {"null slot skipped", 3, 3, true},
        {"count beyond the block", 1000, 2, false},
        {"empty array", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Measured before the elements are made, so an equal figure afterwards shows that the
        // elements went as well as the array block.
        size_t used = TbHeapUsed();
        std::vector<Handle> elements;
        for (int i = 0; i < c.elements; ++i)
            elements.push_back(c.nullSlot && i == 1 ? nullptr : MakeBlock("element"));
        Handle array = MakeHandleArray(elements);
        int16_t count = c.count;
        WatchLog log;
        RecordingWatch watch(&log);
        SetHandleArrayWatch(watch);
        LastToolboxError = kSentinelError;

        DisposeHandleArray(&array, &count);

        EXPECT_EQ(array, nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(TbHeapUsed(), used);
        // The null slot has to be skipped and not passed to the layer, since disposing null would
        // leave the nil-handle error here.
        EXPECT_EQ(LastToolboxError, kTbNoErr);
        ASSERT_EQ(log.forgotten.size(), 1u);
        EXPECT_NE(log.forgotten[0], nullptr);
        EXPECT_TRUE(log.arrayStillValid);
    }
}

TEST_F(HandleHelpersTest, DisposeHandleArrayOfNullOnlyClearsTheVariables)
{
    Handle array = nullptr;
    int16_t count = 5;
    WatchLog log;
    RecordingWatch watch(&log);
    SetHandleArrayWatch(watch);
    LastToolboxError = kSentinelError;
    DisposeHandleArray(&array, &count);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(count, 0);
    // With no block to dispose the error variable stays untouched, yet the watch is still told,
    // with a null array.
    EXPECT_EQ(LastToolboxError, kSentinelError);
    ASSERT_EQ(log.forgotten.size(), 1u);
    EXPECT_EQ(log.forgotten[0], nullptr);
}

// --- counted arrays ---

struct CountedState {
    int16_t count;
    int16_t elementSize;
    int32_t blockSize;
    std::vector<int32_t> elements;
};

// Reads the block directly: two bytes of count, two bytes of element size, then the elements from
// offset 4. It goes round the helpers so that their results are checked against the stored layout.
CountedState ReadCounted(Handle array)
{
    CountedState state{};
    std::memcpy(&state.count, *array, 2);
    std::memcpy(&state.elementSize, *array + 2, 2);
    state.blockSize = TbGetHandleSize(array);
    // Values are decoded just for 4-byte elements. With another size, such as the 6 used below,
    // `elements` stays empty and a test can look at the counts and sizes alone.
    if (state.elementSize == int16_t(sizeof(int32_t))) {
        // Bounded by the count and by the block, so a wrong count fails a comparison instead of
        // reading outside. For 3 elements in 16 bytes the last pass has 4 + 3 * 4 = 16, which
        // still fits.
        for (int i = 0; i < state.count && 4 + (i + 1) * 4 <= state.blockSize; ++i) {
            int32_t value;
            std::memcpy(&value, *array + 4 + i * 4, 4);
            state.elements.push_back(value);
        }
    }
    return state;
}

// Builds the array through CountedArrayInsert, so a fault there shows up in most counted-array
// tests.
Handle MakeCountedArray(const std::vector<int32_t>& values)
{
    Handle array = NewCountedArray(int16_t(sizeof(int32_t)));
    // ASSERT_NE would not compile here because it returns without a value, and this function
    // returns a handle.
    EXPECT_NE(array, nullptr);
    EXPECT_EQ(CountedArrayInsert(array, 0, values.data(), int32_t(values.size())), kTbNoErr);
    return array;
}

std::string Describe(const std::vector<int32_t>& values)
{
    std::string s;
    for (int32_t v : values)
        s += std::to_string(v) + " ";
    return s;
}

TEST_F(HandleHelpersTest, NewCountedArrayIsAnEmptyHeader)
{
    Handle array = NewCountedArray(6);
    ASSERT_NE(array, nullptr);
    CountedState state = ReadCounted(array);
    EXPECT_EQ(state.count, 0);
    EXPECT_EQ(state.elementSize, 6);
    EXPECT_EQ(state.blockSize, 4);
    TbDisposeHandle(array);

    LimitHeapTo(2);
    EXPECT_EQ(NewCountedArray(6), nullptr);
}

TEST_F(HandleHelpersTest, CountedArrayGrowsByWholeElements)
{
    // Appending 1, growing by 3 and growing by 0 makes 4 elements, and the block is the 4-byte
    // header plus 4 * 6, or 28 bytes.
    Handle array = NewCountedArray(6);
    EXPECT_EQ(CountedArrayAppend(array), kTbNoErr);
    EXPECT_EQ(CountedArrayGrow(array, 3), kTbNoErr);
    EXPECT_EQ(CountedArrayGrow(array, 0), kTbNoErr);
    CountedState state = ReadCounted(array);
    EXPECT_EQ(state.count, 4);
    EXPECT_EQ(state.blockSize, 4 + 4 * 6);
    TbDisposeHandle(array);
}

TEST_F(HandleHelpersTest, CountedArrayInsertOpensAGapAtTheClampedIndex)
{
    // The index is clamped to between 0 and the count: 100 becomes 3 and appends, -5 becomes 0 and
    // inserts in front. Inserting nothing at 2 must succeed and leave the block as it is.
    struct Case {
        int32_t index;
        std::vector<int32_t> inserted;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {0, {1}, {1, 10, 20, 30}},
        {1, {1, 2}, {10, 1, 2, 20, 30}},
        {3, {1}, {10, 20, 30, 1}},
        {100, {1}, {10, 20, 30, 1}},
        {-5, {1}, {1, 10, 20, 30}},
        {2, {}, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index) + " inserting " + Describe(c.inserted));
        Handle array = MakeCountedArray({10, 20, 30});
        EXPECT_EQ(CountedArrayInsert(array, c.index, c.inserted.data(), int32_t(c.inserted.size())), kTbNoErr);
        CountedState state = ReadCounted(array);
        EXPECT_EQ(state.elements, c.expected);
        EXPECT_EQ(state.blockSize, 4 + int32_t(c.expected.size()) * 4);
        TbDisposeHandle(array);
    }
}

TEST_F(HandleHelpersTest, CountedArrayInsertWithoutDataMovesTheFollowingElements)
{
    Handle array = MakeCountedArray({10, 20, 30});
    // A null source opens a gap of two elements and writes nothing into it. 20 and 30 move from
    // indexes 1 and 2 to 3 and 4, and the gap itself goes unchecked because its content is not
    // promised.
    EXPECT_EQ(CountedArrayInsert(array, 1, nullptr, 2), kTbNoErr);
    CountedState state = ReadCounted(array);
    ASSERT_EQ(state.count, 5);
    EXPECT_EQ(state.elements[0], 10);
    EXPECT_EQ(state.elements[3], 20);
    EXPECT_EQ(state.elements[4], 30);
    TbDisposeHandle(array);

    array = MakeCountedArray({10});
    int32_t value = 99;
    // The single-element form takes the data before the index, the reverse of CountedArrayInsert.
    EXPECT_EQ(CountedArrayInsertOne(array, &value, 0), kTbNoErr);
    EXPECT_EQ(ReadCounted(array).elements, (std::vector<int32_t>{99, 10}));
    TbDisposeHandle(array);
}

TEST_F(HandleHelpersTest, CountedArrayInsertCopiesElementsOfTheArrayItself)
{
    std::vector<int32_t> values(200);
    for (int i = 0; i < 200; ++i)
        values[size_t(i)] = i;
    Handle array = MakeCountedArray(values);
    // All 200 elements again, at the front: the block must grow (and move)
    // before the gap is filled from what were its own bytes.
    EXPECT_EQ(CountedArrayInsert(array, 0, *array + 4, 200), kTbNoErr);
    std::vector<int32_t> expected = values;
    expected.insert(expected.end(), values.begin(), values.end());
    EXPECT_EQ(ReadCounted(array).elements, expected);
    TbDisposeHandle(array);
}

TEST_F(HandleHelpersTest, CountedArrayDeleteCutsToTheEnd)
{
    // An index at or past the count removes nothing, and a count that is too large is cut to the
    // end, so 10 from index 1 leaves just {10}. A negative index becomes 0 while `n` stays the
    // same, so -1 with 1 removes the first element.
    struct Case {
        int32_t index;
        int32_t n;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {5, 1, {10, 20, 30}},
        {3, 1, {10, 20, 30}},
        {1, 10, {10}},
        {0, 1, {20, 30}},
        {-1, 1, {20, 30}},
        {2, 1, {10, 20}},
        {1, 0, {10, 20, 30}},
        {0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index) + " n " + std::to_string(c.n));
        Handle array = MakeCountedArray({10, 20, 30});
        EXPECT_EQ(CountedArrayDelete(array, c.index, c.n), kTbNoErr);
        CountedState state = ReadCounted(array);
        EXPECT_EQ(state.elements, c.expected);
        EXPECT_EQ(state.count, int16_t(c.expected.size()));
        EXPECT_EQ(state.blockSize, 4 + int32_t(c.expected.size()) * 4);
        TbDisposeHandle(array);
    }

    Handle array = MakeCountedArray({10, 20, 30});
    EXPECT_EQ(CountedArrayDeleteOne(array, 1), kTbNoErr);
    EXPECT_EQ(ReadCounted(array).elements, (std::vector<int32_t>{10, 30}));
    // Reset drops the elements but keeps the header with its element size, so the array can be
    // filled again without being made anew.
    EXPECT_EQ(CountedArrayReset(array), kTbNoErr);
    CountedState state = ReadCounted(array);
    EXPECT_EQ(state.count, 0);
    EXPECT_EQ(state.elementSize, 4);
    EXPECT_EQ(state.blockSize, 4);
    TbDisposeHandle(array);
}

TEST_F(HandleHelpersTest, FailedGrowthLeavesCountAndElementsUnchanged)
{
    Handle array = MakeCountedArray({10, 20, 30});
    // 10000 elements need 40000 more bytes, far above the 8 left. The count may be raised just
    // after the resize has worked, otherwise the header would claim elements that the block does
    // not hold.
    LimitHeapTo(8);
    EXPECT_EQ(CountedArrayGrow(array, 10000), kTbMemFullErr);
    std::vector<int32_t> many(10000, 7);
    EXPECT_EQ(CountedArrayInsert(array, 1, many.data(), 10000), kTbMemFullErr);
    TbSetHeapLimit(0);
    CountedState state = ReadCounted(array);
    EXPECT_EQ(state.count, 3);
    EXPECT_EQ(state.blockSize, 16);
    EXPECT_EQ(state.elements, (std::vector<int32_t>{10, 20, 30}));
    TbDisposeHandle(array);
}

TEST_F(HandleHelpersTest, CountedArrayCountStopsAt16Bits)
{
    // Elements of size 0 keep the block at its 4 bytes, so 32767 of them need no room and the
    // 16-bit count is the sole limit. One more is refused as memory full, where it would otherwise
    // wrap to a negative count.
    Handle array = NewCountedArray(0);
    EXPECT_EQ(CountedArrayGrow(array, 32767), kTbNoErr);
    EXPECT_EQ(CountedArrayAppend(array), kTbMemFullErr);
    EXPECT_EQ(ReadCounted(array).count, 32767);
    TbDisposeHandle(array);
}

TEST_F(HandleHelpersTest, CountedArrayChangesKeepTheLockState)
{
    Handle array = MakeCountedArray({10, 20, 30});
    TbLockHandle(array);
    TbHandlePurgeable(array);
    // Both flags are set so that putting back just the lock would be noticed. The same state is
    // expected after growing, deleting and resetting.
    const int8_t state = TbGetHandleState(array);
    // A locked block cannot grow where it is; the change unlocks it for the resize.
    EXPECT_EQ(CountedArrayGrow(array, 1000), kTbNoErr);
    EXPECT_EQ(TbGetHandleState(array), state);
    EXPECT_EQ(CountedArrayDelete(array, 0, 1000), kTbNoErr);
    EXPECT_EQ(TbGetHandleState(array), state);
    EXPECT_EQ(CountedArrayReset(array), kTbNoErr);
    EXPECT_EQ(TbGetHandleState(array), state);
    TbDisposeHandle(array);
}

TEST_F(HandleHelpersTest, DamagedOrMissingCountedArraysAreRefused)
{
    EXPECT_EQ(CountedArrayAppend(nullptr), kTbNilHandleErr);
    EXPECT_EQ(CountedArrayDelete(nullptr, 0, 1), kTbNilHandleErr);

    // Two bytes are less than the 4-byte header, so the element size cannot even be read.
    Handle tiny = MakeBlock("ab");
    EXPECT_EQ(CountedArrayAppend(tiny), kCountedArrayParamErr);
    TbDisposeHandle(tiny);

    // A count the block cannot hold.
    Handle lying = MakeBlock(std::string("\x05\x00\x04\x00", 4));
    int16_t five = 5;
    // The count is written again in the machine's own byte order so that it reads as 5 everywhere.
    // The block has a header and no element bytes, so the count cannot be true and both changes
    // must be refused.
    std::memcpy(*lying, &five, 2);
    EXPECT_EQ(CountedArrayDelete(lying, 0, 1), kCountedArrayParamErr);
    EXPECT_EQ(CountedArrayInsert(lying, 0, nullptr, 1), kCountedArrayParamErr);
    TbDisposeHandle(lying);
}

// --- memory shortage ---

enum class Step { Picture, Icon, Pseudo, ProgramResources, Plugin, WebA, WebB, Drawing, Selection, Debugger,
    Alert };

const char* StepName(Step step)
{
    // Indexed by the value of Step, so the names must stay in the order of the enumerators.
    static const char* const kNames[] = {"picture", "icon", "pseudo", "program resources", "plug-in", "web A",
        "web B", "drawing", "selection", "debugger", "alert"};
    return kNames[int(step)];
}

// What one routine was asked. `second` is used by the two routines that take two numbers and stays
// 0 for the others.
struct Call {
    Step step;
    int32_t asked;
    int32_t second;

    bool operator==(const Call& other) const
    {
        return step == other.step && asked == other.asked && second == other.second;
    }
};

// Lets the test framework print the calls by name when two call lists differ.
std::ostream& operator<<(std::ostream& out, const Call& call)
{
    return out << StepName(call.step) << "(" << call.asked << ", " << call.second << ")";
}

// Records every call and answers what the test says each routine frees.
struct ShortageLog {
    std::vector<Call> calls;
    // One answer per Step, so the size must grow with the enumeration. The zero default makes a
    // routine free nothing unless a test says otherwise.
    std::array<int32_t, 11> frees{};
    bool pluginInstalled = false;
    bool busy = false;
    // Starts at -1 so that a 0 from the nested call can be told from a nested call that was not
    // made.
    int32_t reentrantResult = -1;
    bool reenter = false;

    // Answers the set amount whatever was asked, which lets a test free too little, too much or a
    // negative number.
    int32_t Record(Step step, int32_t asked, int32_t second = 0)
    {
        calls.push_back({step, asked, second});
        return frees[size_t(step)];
    }
    std::vector<Step> Steps() const
    {
        std::vector<Step> steps;
        for (const Call& call : calls)
            steps.push_back(call.step);
        return steps;
    }
    long CountOf(Step step) const
    {
        return std::count_if(calls.begin(), calls.end(), [step](const Call& call) { return call.step == step; });
    }
};

// The context is an untyped pointer, so it must be the ShortageLog that was registered with the
// hooks.
ShortageLog& Log(void* context)
{
    return *static_cast<ShortageLog*>(context);
}

// The lambdas capture nothing and reach the log through `context`, so the log must live as long as
// the hooks are installed.
MemoryShortageHooks RecordingHooks(ShortageLog* log)
{
    MemoryShortageHooks hooks{};
    hooks.releasePictureCache = [](int32_t bytes, void* c) {
        ShortageLog& log = Log(c);
        // Calls the handler from inside one of its own release routines, as a routine that
        // allocates memory could do. Without the handler's guard this would recurse without end.
        if (log.reenter)
            log.reentrantResult = MemoryShortageHandler(bytes);
        return log.Record(Step::Picture, bytes);
    };
    hooks.releaseIconCache = [](int32_t bytes, void* c) { return Log(c).Record(Step::Icon, bytes); };
    hooks.purgePseudoResources = [](int32_t bytes, void* c) { return Log(c).Record(Step::Pseudo, bytes); };
    hooks.releaseProgramResources = [](int32_t bytes, void* c) {
        return Log(c).Record(Step::ProgramResources, bytes);
    };
    // Answers whether a plug-in callback exists, not a number of bytes. The handler uses that to
    // decide on a second turn for the pseudo resources.
    hooks.callPluginMemoryCallback = [](int16_t kind, void* c) {
        Log(c).Record(Step::Plugin, kind);
        return Log(c).pluginInstalled;
    };
    hooks.releaseWebCacheA = [](void* c) { return Log(c).Record(Step::WebA, 0); };
    hooks.releaseWebCacheB = [](void* c) { return Log(c).Record(Step::WebB, 0); };
    hooks.releaseFormDrawingCaches = [](int32_t mode, int32_t flag, void* c) {
        return Log(c).Record(Step::Drawing, mode, flag);
    };
    hooks.flushSelectionCaches = [](int32_t bytes, void* c) { return Log(c).Record(Step::Selection, bytes); };
    hooks.debuggerReleaseMemory = [](int32_t freed, int32_t wanted, void* c) {
        return Log(c).Record(Step::Debugger, freed, wanted);
    };
    hooks.showOutOfMemoryAlert = [](void* c) { Log(c).Record(Step::Alert, 0); };
    hooks.context = log;
    return hooks;
}

class MemoryShortageHandlerTest : public HandleHelpersTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it clears the hooks and the started marker, and
        // would undo the lines below if it ran after them.
        HandleHelpersTest::SetUp();
        gFrameworkStartedMarker = kFrameworkStartedMarker;
        SetMemoryShortageHooks(RecordingHooks(&fLog));
        SchedulerHooks scheduler;
        scheduler.isBusy = [](void* c) { return Log(c).busy; };
        scheduler.context = &fLog;
        SetSchedulerHooks(scheduler);
    }

    void TearDown() override
    {
        // The base class does not reset the scheduler hooks. They point at `fLog`, which goes away
        // with this object, so they are dropped here.
        SetSchedulerHooks({});
        HandleHelpersTest::TearDown();
    }

    ShortageLog fLog;
};

TEST_F(MemoryShortageHandlerTest, DoesNothingBeforeTheFrameworkStarted)
{
    gFrameworkStartedMarker = 0;
    // Zeroed so that the last check can show that an early call does not even record its time.
    gLastMemoryShortageTicks = 0;
    EXPECT_EQ(MemoryShortageHandler(1000), 0);
    EXPECT_TRUE(fLog.calls.empty());
    EXPECT_EQ(gLastMemoryShortageTicks, 0u);
}

TEST_F(MemoryShortageHandlerTest, AsksEveryRoutineInOrderForWhatIsStillMissing)
{
    // A minimum of 0 keeps the request at 100000, so the amounts below are plain subtractions.
    gMemoryShortageMinimum = 0;
    fLog.pluginInstalled = true;
    fLog.frees[size_t(Step::Picture)] = 100;
    fLog.frees[size_t(Step::Icon)] = 200;
    fLog.frees[size_t(Step::Pseudo)] = 300;   // answered both times it is asked
    fLog.frees[size_t(Step::ProgramResources)] = 400;
    fLog.frees[size_t(Step::WebA)] = 500;
    fLog.frees[size_t(Step::WebB)] = 600;
    fLog.frees[size_t(Step::Selection)] = 700;
    fLog.frees[size_t(Step::Debugger)] = 800;

    EXPECT_EQ(MemoryShortageHandler(100000), 100 + 200 + 300 + 400 + 300 + 500 + 600 + 700 + 800);

    // Each routine is asked for the rest: 100000 - 100 = 99900, then 99900 - 200 = 99700. The
    // first pseudo turn asks 2500 more than is missing, the second exactly 99000. The web caches
    // free 1100 of the remaining 98700, leaving 97600 for the selection. The debugger is told the
    // 3100 freed so far and the full request.
    const std::vector<Call> expected = {
        {Step::Picture, 100000, 0},
        {Step::Icon, 99900, 0},
        {Step::Pseudo, 99700 + 2500, 0},
        {Step::ProgramResources, 99400, 0},
        {Step::Plugin, kPluginMessageMemoryShort, 0},
        {Step::Pseudo, 99000, 0},
        {Step::WebA, 0, 0},
        {Step::WebB, 0, 0},
        {Step::Drawing, -10, 0},
        {Step::Selection, 97600, 0},
        {Step::Debugger, 3100, 100000},
    };
    EXPECT_EQ(fLog.calls, expected);
}

TEST_F(MemoryShortageHandlerTest, RaisesTheRequestToTheMinimum)
{
    EXPECT_EQ(MemoryShortageHandler(10), 0);
    ASSERT_FALSE(fLog.calls.empty());
    EXPECT_EQ(fLog.calls[0], (Call{Step::Picture, kDefaultMemoryShortageMinimum, 0}));
}

TEST_F(MemoryShortageHandlerTest, NothingIsAskedForANonPositiveAmount)
{
    // With the default minimum these requests would be raised to a positive amount and the
    // routines would be asked.
    gMemoryShortageMinimum = 0;
    EXPECT_EQ(MemoryShortageHandler(0), 0);
    EXPECT_EQ(MemoryShortageHandler(-5), 0);
    EXPECT_TRUE(fLog.calls.empty());
}

TEST_F(MemoryShortageHandlerTest, StopsAtTheFirstRoutineThatMeetsTheAmount)
{
    // Pseudo resources appear twice because of the plug-in callback, which is why
    // `pluginInstalled` is set in each case. The plug-in itself is no case, since its answer is
    // not an amount.
    const std::vector<Step> order = {Step::Picture, Step::Icon, Step::Pseudo, Step::ProgramResources, Step::Plugin,
        Step::Pseudo, Step::WebA, Step::WebB, Step::Drawing, Step::Selection, Step::Debugger};
    struct Case {
        Step meets;
        size_t callsMade;             // a prefix of order
    };
    const Case cases[] = {
        {Step::Picture, 1},
        {Step::Icon, 2},
        {Step::ProgramResources, 4},
        {Step::WebA, 7},
        {Step::WebB, 8},
        {Step::Drawing, 9},
        {Step::Selection, 10},
        {Step::Debugger, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StepName(c.meets));
        fLog = ShortageLog{};
        fLog.pluginInstalled = true;
        // 70000 is meant to cover the raised request in one answer. The drawing caches need just
        // 1, because an answer from them counts the amount as met.
        fLog.frees[size_t(c.meets)] = c.meets == Step::Drawing ? 1 : 70000;
        int32_t freed = MemoryShortageHandler(1000);
        EXPECT_GE(freed, kDefaultMemoryShortageMinimum);
        EXPECT_EQ(fLog.Steps(), std::vector<Step>(order.begin(), order.begin() + long(c.callsMade)));
    }
}

TEST_F(MemoryShortageHandlerTest, PseudoResourcesMayMeetTheAmountOnTheirSecondTurn)
{
    fLog.pluginInstalled = true;
    MemoryShortageHooks hooks = RecordingHooks(&fLog);
    hooks.purgePseudoResources = [](int32_t bytes, void* c) {
        ShortageLog& log = Log(c);
        log.Record(Step::Pseudo, bytes);
        // The call is recorded before it is counted, so the second turn sees 2. It frees exactly
        // what it was asked, which shows that meeting the amount exactly is enough to stop.
        return log.CountOf(Step::Pseudo) == 2 ? bytes : 0;
    };
    SetMemoryShortageHooks(hooks);
    EXPECT_EQ(MemoryShortageHandler(1000), kDefaultMemoryShortageMinimum);
    EXPECT_EQ(fLog.Steps(), (std::vector<Step>{Step::Picture, Step::Icon, Step::Pseudo, Step::ProgramResources,
        Step::Plugin, Step::Pseudo}));
}

TEST_F(MemoryShortageHandlerTest, PseudoResourcesAreAskedOnceWithoutAPluginCallback)
{
    // The callback hook is still called, but its false answer skips the second turn, so the web
    // caches follow directly.
    fLog.pluginInstalled = false;
    MemoryShortageHandler(1000);
    EXPECT_EQ(fLog.Steps(), (std::vector<Step>{Step::Picture, Step::Icon, Step::Pseudo, Step::ProgramResources,
        Step::Plugin, Step::WebA, Step::WebB, Step::Drawing, Step::Selection, Step::Debugger}));
}

TEST_F(MemoryShortageHandlerTest, DrawingCachesCountTheAmountAsMet)
{
    gMemoryShortageMinimum = 0;
    fLog.frees[size_t(Step::Picture)] = 40;
    fLog.frees[size_t(Step::Drawing)] = 1;
    // The result is the whole request plus 10, and the 40 bytes from the picture cache are not
    // added on top. So this is a figure for "enough" and not a measured amount.
    EXPECT_EQ(MemoryShortageHandler(5000), 5000 + 10);
}

TEST_F(MemoryShortageHandlerTest, NegativeAnswersFreeNothing)
{
    gMemoryShortageMinimum = 0;
    fLog.frees[size_t(Step::Picture)] = -500;
    fLog.frees[size_t(Step::Icon)] = 30;
    EXPECT_EQ(MemoryShortageHandler(100), 30);
    ASSERT_GE(fLog.calls.size(), 3u);
    // The icon cache is still asked for 100. Subtracting -500 would have raised that to 600 and
    // pulled the total below zero.
    EXPECT_EQ(fLog.calls[1], (Call{Step::Icon, 100, 0}));
}

TEST_F(MemoryShortageHandlerTest, UnsetRoutinesFreeNothing)
{
    SetMemoryShortageHooks(MemoryShortageHooks{});
    EXPECT_EQ(MemoryShortageHandler(1000), 0);
}

TEST_F(MemoryShortageHandlerTest, ACallWhileRunningAnswersZeroAtOnce)
{
    fLog.reenter = true;
    fLog.frees[size_t(Step::Picture)] = 100;
    gLastMemoryShortageTicks = 0;
    uint32_t before = TbTickCount();
    // The nested call answers 0 and must not disturb the outer one, which still returns the 100
    // bytes of its picture cache.
    EXPECT_EQ(MemoryShortageHandler(1000), 100);
    EXPECT_EQ(fLog.reentrantResult, 0);
    // Only the outer call reached the release routines.
    EXPECT_EQ(fLog.CountOf(Step::Picture), 1);
    EXPECT_GE(gLastMemoryShortageTicks, before);
    EXPECT_LE(gLastMemoryShortageTicks, TbTickCount());

    // The guard is released afterwards.
    fLog = ShortageLog{};
    fLog.frees[size_t(Step::Picture)] = 100;
    // If the guard stayed set after the first run, this call would answer 0.
    EXPECT_EQ(MemoryShortageHandler(1000), 100);
}

TEST_F(MemoryShortageHandlerTest, GivesUpTheReserveOnlyAsTheLastResort)
{
    // The reserve goes when the alert is on, the scheduler is idle, a reserve exists and less was
    // freed than the caller asked for. With a request of 2000, freeing 2000 keeps the reserve and
    // 1999 gives it up.
    struct Case {
        const char* name;
        uint8_t alert;
        bool busy;
        bool reserve;
        int32_t freedByCaches;
        bool expectAlert;
    };
    const Case cases[] = {
        {"every condition holds", 1, false, true, 0, true},
        {"alert off", 0, false, true, 0, false},
        {"scheduler busy", 1, true, true, 0, false},
        {"no reserve", 1, false, false, 0, false},
        // The request as passed in is met although the raised amount is not.
        {"request met", 1, false, true, 2000, false},
        {"request nearly met", 1, false, true, 1999, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fLog = ShortageLog{};
        fLog.busy = c.busy;
        fLog.frees[size_t(Step::Picture)] = c.freedByCaches;
        gMemoryWasShort = false;
        if (c.reserve)
            gEmergencyReserve = TbNewHandle(5000);
        MemAlertEnabled = c.alert;

        int32_t freed = MemoryShortageHandler(2000);

        // Looking at the last call also checks the order: the alert has to come after the release
        // routines.
        bool alerted = !fLog.calls.empty() && fLog.calls.back().step == Step::Alert;
        EXPECT_EQ(alerted, c.expectAlert);
        EXPECT_EQ(gMemoryWasShort, c.expectAlert);
        EXPECT_EQ(gEmergencyReserve == nullptr, c.expectAlert || !c.reserve);
        // The reserve's 5000 bytes are added to what the caches freed, so the 1999 case returns
        // 6999.
        EXPECT_EQ(freed, c.freedByCaches + (c.expectAlert ? 5000 : 0));
        // An unspent reserve must go before the next case, or "no reserve" would run with one.
        if (gEmergencyReserve != nullptr)
            TbDisposeHandle(gEmergencyReserve);
        gEmergencyReserve = nullptr;
    }
}

// --- called by the toolbox layer ---

struct TestCache {
    std::vector<Handle> blocks;
    // Counts released blocks in one test and shown alerts in the other.
    int released = 0;
};

// Disposes whole blocks from the back until the request is covered, so it may free more than
// asked: 12000 takes two blocks of 10000. The size has to be read before the block is disposed.
int32_t ReleaseTestCache(int32_t bytes, void* context)
{
    auto* cache = static_cast<TestCache*>(context);
    int32_t freed = 0;
    while (!cache->blocks.empty() && freed < bytes) {
        freed += TbGetHandleSize(cache->blocks.back());
        TbDisposeHandle(cache->blocks.back());
        cache->blocks.pop_back();
        ++cache->released;
    }
    return freed;
}

void CountAlert(void* context)
{
    ++static_cast<TestCache*>(context)->released;
}

TEST_F(HandleHelpersTest, ToolboxAllocationSucceedsAfterCachesWereReleased)
{
    gFrameworkStartedMarker = kFrameworkStartedMarker;
    gMemoryShortageMinimum = 0;
    // Joins the two layers: an allocation that finds no room calls the handler, which calls the
    // cache routine, and the layer then tries again.
    TbSetShortageHooks({MemoryShortageHandler});
    TestCache cache;
    for (int i = 0; i < 4; ++i)
        cache.blocks.push_back(TbNewHandle(10000));
    MemoryShortageHooks hooks{};
    hooks.releasePictureCache = ReleaseTestCache;
    hooks.context = &cache;
    SetMemoryShortageHooks(hooks);
    // Set after the four cache blocks are made, since they count as used and leave 5000 bytes for
    // the request.
    LimitHeapTo(5000);

    Handle h = NewHandleKeepErr(12000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    // Just 7000 bytes are missing, which one block would cover. Two released blocks mean that the
    // layer asks for more than 10000, in line with the full size of the request.
    EXPECT_EQ(cache.released, 2);
    TbSetHeapLimit(0);
    TbDisposeHandle(h);
    for (Handle block : cache.blocks)
        TbDisposeHandle(block);
}

TEST_F(HandleHelpersTest, QuietAllocationNeverTakesTheReserveOrShowsTheAlert)
{
    gFrameworkStartedMarker = kFrameworkStartedMarker;
    TbSetShortageHooks({MemoryShortageHandler});
    TestCache alerts;
    MemoryShortageHooks hooks{};
    hooks.showOutOfMemoryAlert = CountAlert;
    hooks.context = &alerts;
    SetMemoryShortageHooks(hooks);
    gEmergencyReserve = TbNewHandle(20000);
    LimitHeapTo(1000);

    // The helper switches the alert off while it allocates, and the handler then refuses its last
    // resort. So the request fails although the 20000-byte reserve would have covered it.
    EXPECT_EQ(NewHandleQuiet(10000), nullptr);
    EXPECT_EQ(LastToolboxError, kTbMemFullErr);
    EXPECT_NE(gEmergencyReserve, nullptr);
    EXPECT_EQ(alerts.released, 0);
    EXPECT_EQ(MemAlertEnabled, 1);

    // The same allocation with the alert on gets the reserve's room.
    Handle h = NewHandleKeepErr(10000);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    EXPECT_EQ(gEmergencyReserve, nullptr);
    EXPECT_EQ(alerts.released, 1);
    EXPECT_TRUE(gMemoryWasShort);
    TbSetHeapLimit(0);
    TbDisposeHandle(h);
}

} // namespace

} // namespace HandleHelpersTest_local
