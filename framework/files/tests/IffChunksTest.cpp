/*
 * Exercises the chunk reader and writer on files built in memory, comparing statuses, positions
 * and bytes. Most reading tests go through WalkBytes, which puts the bytes in a handle, dispatches
 * the top group to the Walk handlers and returns the final status with a text log. The handlers
 * find that log through the client data of their context, and nested groups come back to the same
 * handlers, so the log shows the order in which the file was read. Writing tests open a context,
 * start a group, put chunks and end the group before closing the channel. The last tests use files
 * on disk.
 */
#include "framework/files/IffChunks.h"

#include "FileTestSupport.h"
#include "IffTestSupport.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ifftest;

// --- a reader that walks every group and chunk of a file ---

struct WalkLog {
    std::string text;
};

// The first character of an id sits in its highest byte, so the shifts run 24, 16, 8, 0. This
// works on the value and gives the same text whatever byte order the file had.
std::string IdText(int32_t id)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char((uint32_t(id) >> (24 - 8 * i)) & 0xFF);
    return s;
}

// The cast holds only when clientData points to a WalkLog, so whoever fills in the procs must set
// it before dispatching, and the log must live until the dispatch returns.
WalkLog* LogOf(IffContext* context)
{
    return static_cast<WalkLog*>(context->procs->clientData);
}

// The contents of a FORM or PROP: plain chunks are read whole and logged.
int32_t WalkContents(IffContext* context, const char* kind)
{
    // The sub context moves through the inside of the group while the given context goes on
    // describing the group itself. That is why the subtype is taken from context and the chunk ids
    // from sub.
    IffContext sub;
    int32_t status = IffInitSubContext(context, &sub);
    if (status != kIffOkay)
        return status;
    LogOf(context)->text += std::string(kind) + "(" + IdText(context->subtype) + "){";
    // Three kinds of answer come back here. kIffOkay means a nested group was already read by its
    // own handler, another non-negative value means a plain chunk is waiting in sub, and a
    // negative one ends the loop, either at the end of the group or on damage.
    while ((status = IffHandleNestedGroup(&sub)) >= 0) {
        if (status == kIffOkay)
            continue;
        // The buffer is sized from the chunk's own header. A chunk without data gives an empty
        // string and is logged as its id with nothing after the colon, as "NONE:;" in the byte
        // order test.
        std::string data(size_t(sub.ckSize), '\0');
        status = IffReadChunkBytes(&sub, data.data(), sub.ckSize);
        // Leaving here keeps the failure in status for the return below, and a chunk that could
        // not be read whole adds nothing to the log.
        if (status != kIffOkay)
            break;
        LogOf(context)->text += IdText(sub.ckID) + ":" + data + ";";
    }
    // Reached on success and failure alike, so the sub context is closed and the log keeps its
    // closing brace even for a damaged group.
    IffCloseReadGroup(&sub);
    LogOf(context)->text += "}";
    // Running into the end mark is how a good group finishes, so it becomes kIffOkay. Other
    // statuses go up unchanged and end up as the status of the whole walk.
    return status == kIffEndMark ? kIffOkay : status;
}

int32_t WalkForm(IffContext* context)
{
    return WalkContents(context, "FORM");
}

int32_t WalkProp(IffContext* context)
{
    return WalkContents(context, "PROP");
}

// Serves both LIST and CAT, which is why the id is written from the context. The procs are passed
// on, so groups inside come back to these handlers, and the closing bracket is logged even when
// reading fails.
int32_t WalkList(IffContext* context)
{
    LogOf(context)->text += IdText(context->ckID) + "(" + IdText(context->subtype) + ")[";
    int32_t status = IffReadList(context, context->procs);
    LogOf(context)->text += "]";
    return status;
}

struct Walk {
    int32_t status;
    std::string log;
};

Walk WalkBytes(const std::string& bytes)
{
    WalkLog log;
    IffClientProcs procs;
    procs.list = &WalkList;
    procs.prop = &WalkProp;
    procs.form = &WalkForm;
    procs.cat = &WalkList;
    procs.clientData = &log;
    Handle h = nullptr;
    EXPECT_EQ(TbPtrToHand(bytes.data(), &h, int32_t(bytes.size())), 0);
    IffChannel* channel = IffOpenHandleChannel(h, 0);
    // The value -999 marks a channel that could not be opened, so that it is not taken for an
    // answer of the reader.
    int32_t status = channel != nullptr ? IffDispatchGroupChunk(channel, &procs) : -999;
    // The channel works on the handle, so it is closed before the handle is disposed of.
    EXPECT_EQ(IffCloseChannel(channel), 0);
    TbDisposeHandle(h);
    return {status, log.text};
}

// Wraps one DATA chunk in the given number of FORMs, from the inside out. With levels 0 the result
// is the bare chunk, with 2 a FORM in a FORM around it.
std::string Nested(int levels, bool big)
{
    std::string s = Chunk("DATA", "x", big);
    for (int i = 0; i < levels; ++i)
        s = Group("FORM", "NEST", s, big);
    return s;
}

// --- writing ---

TEST(IffChunksTest, AFormOfUnknownSizeIsPatchedAndPadded)
{
    Handle h = TbNewHandle(0);
    IffChannel* channel = IffOpenHandleChannel(h, 0);
    ASSERT_NE(channel, nullptr);
    IffContext top;
    IffContext form;
    ASSERT_EQ(IffOpenWrite(channel, &top, kIffSizeUnknown), kIffOkay);
    ASSERT_EQ(IffStartWriteGroup(&top, kIffForm, kIffSizeUnknown, int32_t(FourCC("TEST")), &form), kIffOkay);
    // The first write is the 8-byte FORM header, which grows the empty handle to 8 + 4000. The 4
    // bytes of the subtype then fit into that room, so the size does not change again.
    EXPECT_EQ(TbGetHandleSize(h), 8 + 4000) << "the handle grows by 4000 beyond a write";
    ASSERT_EQ(IffPutChunk(&form, int32_t(FourCC("ABCD")), 3, "xyz"), kIffOkay);
    ASSERT_EQ(IffEndWriteGroup(&form), kIffOkay);
    // The position counts everything: 8 for the FORM header, 4 for the subtype, 8 for the chunk
    // header, 3 data bytes and 1 pad byte. The FORM size leaves out its own header, giving 16, and
    // the chunk size leaves out the pad, giving 3.
    EXPECT_EQ(top.position, 24);
    EXPECT_EQ(IffCloseChannel(channel), kTbNoErr);
    ASSERT_EQ(TbGetHandleSize(h), 24) << "closing cuts the handle to what was written";
    std::string expected = Header("FORM", 16, false) + Id("TEST", false) + Header("ABCD", 3, false)
        + std::string("xyz\0", 4);
    EXPECT_EQ(std::string(*h, 24), expected);
    TbDisposeHandle(h);
}

// Chunks near the end of the 32-bit range: a chunk fits when its header,
// data and pad byte end at kIffMaxPosition at the latest. The range is
// reached by starting a group's context there (no 2 GB file is written): the
// channel only sees the bytes of the chunk.
TEST(IffChunksTest, ChunksPastTheLastEvenPositionAreRefusedBeforeWriting)
{
    struct Case {
        const char* what;
        int32_t size;        // declared size, or kIffSizeUnknown
        int32_t written;     // bytes written into the chunk
        bool fits;
    } cases[] = {
        {"data to the last position", 8, 8, true},
        {"odd data, pad on the last position", 7, 7, true},
        {"one byte more", 9, 9, false},
        {"the largest size", INT32_MAX, 0, false},
        {"unknown size, data to the last position", kIffSizeUnknown, 8, true},
        {"unknown size, odd data with its pad", kIffSizeUnknown, 7, true},
        {"unknown size, one byte more", kIffSizeUnknown, 9, false},
    };
    const std::string data(16, 'd');
    for (const Case& c : cases) {
        Handle h = TbNewHandle(0);
        IffChannel* channel = IffOpenHandleChannel(h, 0);
        IffContext top;
        IffContext form;
        ASSERT_EQ(IffOpenWrite(channel, &top, kIffSizeUnknown), kIffOkay);
        ASSERT_EQ(IffStartWriteGroup(&top, kIffForm, kIffSizeUnknown, int32_t(FourCC("TEST")), &form), kIffOkay);
        // Exactly 16 bytes remain: 8 for a header and 8 for data. Seven bytes fit because their
        // pad makes 8, while nine need 10 with the pad. Only the context is moved; the channel
        // stays where it was, so the checks below measure its progress from before.
        form.position = kIffMaxPosition - 16;
        const int32_t before = channel->position;
        int32_t status = IffPushChunk(&form, int32_t(FourCC("ABCD")), c.size);
        // Each step runs only if the one before it succeeded, so status holds the first refusal. A
        // declared size that is too large is refused by the push, one of unknown size by the
        // write.
        if (status == kIffOkay && c.written > 0)
            status = IffWriteChunkBytes(&form, data.data(), c.written);
        if (status == kIffOkay)
            status = IffPopChunk(&form);
        if (c.fits) {
            EXPECT_EQ(status, kIffOkay) << c.what;
            EXPECT_EQ(form.position, kIffMaxPosition) << c.what;
            // The pad follows from the lowest bit: 7 + 1 gives 8, and 8 + 0 stays 8.
            const int32_t padded = c.written + (c.written & 1);
            EXPECT_EQ(channel->position - before, 8 + padded) << c.what;
            // The header is expected to carry the number of bytes written, also in the rows of
            // unknown size, so this comparison checks that the size was patched in afterwards.
            std::string expected = Header("ABCD", uint32_t(c.written), false) + data.substr(0, size_t(c.written))
                + std::string(size_t(padded - c.written), '\0');
            EXPECT_EQ(std::string(*h + before, size_t(8 + padded)), expected) << c.what;
        } else if (c.size == kIffSizeUnknown) {
            // With an unknown size the header alone fits, so the push succeeds and its 8 bytes are
            // already out when the nine data bytes are refused.
            EXPECT_EQ(status, kIffClientError) << c.what;
            EXPECT_EQ(form.bytesSoFar, 0) << c.what << ": the refused bytes are not counted";
            EXPECT_EQ(channel->position - before, 8) << c.what << ": only the header went out";
        } else {
            EXPECT_EQ(status, kIffClientError) << c.what;
            // An id of 0 means that no chunk is open, so a refused push must not leave the context
            // looking as if it were inside one.
            EXPECT_EQ(form.ckID, 0) << c.what;
            EXPECT_EQ(channel->position, before) << c.what << ": nothing was written";
        }
        EXPECT_EQ(IffCloseChannel(channel), 0);
        TbDisposeHandle(h);
    }
}

TEST(IffChunksTest, WrongUseIsRefusedAndChangesNothing)
{
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers. In those with
        // several calls the earlier ones set the scene with their results unchecked, and only the
        // status of the last call is compared.
        int32_t (*run)(IffContext* top);
    };
    const Case cases[] = {
        {"a plain chunk at the top", [](IffContext* top) { return IffPushChunk(top, int32_t(FourCC("ABCD")), 0); }},
        {"a second chunk at the top",
            [](IffContext* top) {
                // The first group is complete and closed, so the refusal is about a second chunk
                // at the top and not about one left open.
                IffPushChunk(top, kIffForm, 4);
                IffWriteChunkBytes(top, "TEST", 4);
                IffPopChunk(top);
                return IffPushChunk(top, kIffForm, 4);
            }},
        {"writing outside a chunk", [](IffContext* top) { return IffWriteChunkBytes(top, "x", 1); }},
        {"closing without a chunk", [](IffContext* top) { return IffPopChunk(top); }},
        {"a negative size", [](IffContext* top) { return IffPushChunk(top, kIffForm, -2); }},
        {"an id of 0", [](IffContext* top) { return IffPushChunk(top, 0, 4); }},
        {"a chunk past the bound", [](IffContext* top) { return IffPushChunk(top, kIffForm, 100); }},
        {"more bytes than declared",
            [](IffContext* top) {
                IffPushChunk(top, kIffForm, 2);
                return IffWriteChunkBytes(top, "abc", 3);
            }},
        {"fewer bytes than declared",
            [](IffContext* top) {
                // The header already promises 4 bytes, so closing after 2 would leave a file whose
                // sizes are wrong.
                IffPushChunk(top, kIffForm, 4);
                IffWriteChunkBytes(top, "ab", 2);
                return IffPopChunk(top);
            }},
        {"a chunk of unknown size put whole",
            [](IffContext* top) { return IffPutChunk(top, kIffForm, kIffSizeUnknown, "x"); }},
        {"a group ended with its chunk open",
            [](IffContext* top) {
                // The chunk inside form is still open when the group is to end, so its size could
                // not yet be settled.
                IffContext form;
                IffStartWriteGroup(top, kIffForm, kIffSizeUnknown, int32_t(FourCC("TEST")), &form);
                IffPushChunk(&form, int32_t(FourCC("ABCD")), kIffSizeUnknown);
                return IffEndWriteGroup(&form);
            }},
        {"a group at an odd position",
            [](IffContext* top) {
                // The 8 header bytes and 3 data bytes leave the position at 11. Groups start at
                // even positions, so the sub group is refused.
                IffPushChunk(top, kIffForm, kIffSizeUnknown);
                IffWriteChunkBytes(top, "abc", 3);
                IffContext sub;
                return IffOpenWriteGroup(top, &sub);
            }},
    };
    for (const Case& c : cases) {
        Handle h = TbNewHandle(0);
        IffChannel* channel = IffOpenHandleChannel(h, 0);
        IffContext top;
        // Each case has its own handle, channel and context, since a case may leave a chunk open.
        // The bound of 64 is what makes the push of 100 bytes fail.
        ASSERT_EQ(IffOpenWrite(channel, &top, 64), kIffOkay);
        EXPECT_EQ(c.run(&top), kIffClientError) << c.what;
        EXPECT_EQ(IffCloseChannel(channel), 0);
        TbDisposeHandle(h);
    }
    Handle h = TbNewHandle(0);
    IffChannel* channel = IffOpenHandleChannel(h, 0);
    IffContext top;
    // A refused open does not use up the channel: the same channel and context are opened with an
    // even bound right after it.
    EXPECT_EQ(IffOpenWrite(channel, &top, 63), kIffClientError) << "an odd bound";
    ASSERT_EQ(IffOpenWrite(channel, &top, 64), kIffOkay);
    EXPECT_EQ(IffPushChunk(&top, int32_t(FourCC("ABCD")), 0), kIffClientError);
    EXPECT_EQ(top.position, 0) << "a refusal leaves the context as it was";
    EXPECT_EQ(top.ckID, 0);
    EXPECT_EQ(top.bytesSoFar, 0);
    EXPECT_EQ(channel->position, 0) << "and writes nothing";
    EXPECT_EQ(IffCloseChannel(channel), 0);
    TbDisposeHandle(h);
}

// --- reading ---

TEST(IffChunksTest, FilesOfEitherByteOrderReadTheSame)
{
    for (bool big : {true, false}) {
        // The 3-byte chunk has a pad byte before the nested FORM, and the last chunk is empty.
        // Neither the pad nor the byte order may show in the log, so both rounds expect the same
        // text.
        std::string file = Group("FORM", "TEST",
            Chunk("ABCD", "xyz", big) + Group("FORM", "SUB ", Chunk("EFGH", "12", big), big)
                + Chunk("NONE", "", big),
            big);
        Walk walk = WalkBytes(file);
        EXPECT_EQ(walk.status, kIffOkay) << (big ? "big-endian" : "host order");
        EXPECT_EQ(walk.log, "FORM(TEST){ABCD:xyz;FORM(SUB ){EFGH:12;}NONE:;}") << (big ? "big-endian" : "host order");
    }
}

TEST(IffChunksTest, DataOfTheOtherOrderIsConvertedOnRequest)
{
    // The length is given because a string made from a literal alone would stop at its first zero
    // byte.
    std::string shorts = std::string("\x00\x01\x00\x02", 4);
    std::string longs = std::string("\x00\x00\x00\x07", 4);
    std::string file = Group("FORM", "TEST", Chunk("SHRT", shorts, true) + Chunk("LONG", longs, true), true);
    Handle h = nullptr;
    EXPECT_EQ(TbPtrToHand(file.data(), &h, int32_t(file.size())), 0);
    IffChannel* channel = IffOpenHandleChannel(h, 0);
    IffContext top;
    IffContext form;
    ASSERT_EQ(IffOpenRead(channel, &top, nullptr), kIffOkay);
    ASSERT_EQ(IffGetChunkHeader(&top), kIffForm);
    EXPECT_TRUE(top.otherOrder) << "the bytes \"FORM\" mark a big-endian file";
    EXPECT_EQ(top.subtype, int32_t(FourCC("TEST")));
    ASSERT_EQ(IffInitSubContext(&top, &form), kIffOkay);
    ASSERT_EQ(IffGetChunkHeader(&form), int32_t(FourCC("SHRT")));
    EXPECT_EQ(form.ckSize, 4);
    uint16_t words[2];
    // The two calls differ in the size of the units they turn. IffReadChunkReversed works on
    // 16-bit values, so 00 01 00 02 gives 1 and 2; IffReadChunkSwapped works on 32-bit values, so
    // 00 00 00 07 gives 7.
    ASSERT_EQ(IffReadChunkReversed(&form, words, 4), kIffOkay);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 2);
    ASSERT_EQ(IffGetChunkHeader(&form), int32_t(FourCC("LONG")));
    uint32_t value;
    ASSERT_EQ(IffReadChunkSwapped(&form, &value, 4), kIffOkay);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(IffGetChunkHeader(&form), kIffEndMark);
    // The inner context is closed before the outer one asks for its next header. The outer one
    // then stands behind the FORM and finds the end of the file.
    IffCloseReadGroup(&form);
    EXPECT_EQ(IffGetChunkHeader(&top), kIffEndMark);
    EXPECT_EQ(IffCloseChannel(channel), 0);
    TbDisposeHandle(h);

    // A file of this layer is read without conversion.
    std::string own = Group("FORM", "TEST", Chunk("SHRT", shorts, false), false);
    EXPECT_EQ(TbPtrToHand(own.data(), &h, int32_t(own.size())), 0);
    channel = IffOpenHandleChannel(h, 0);
    ASSERT_EQ(IffOpenRead(channel, &top, nullptr), kIffOkay);
    ASSERT_EQ(IffGetChunkHeader(&top), kIffForm);
    EXPECT_FALSE(top.otherOrder);
    ASSERT_EQ(IffInitSubContext(&top, &form), kIffOkay);
    ASSERT_EQ(IffGetChunkHeader(&form), int32_t(FourCC("SHRT")));
    ASSERT_EQ(IffReadChunkReversed(&form, words, 4), kIffOkay);
    // The same call that turned the bytes above must now copy them as they are, because otherOrder
    // is false for this file. The raw bytes are compared, not the values.
    EXPECT_EQ(std::memcmp(words, shorts.data(), 4), 0);
    EXPECT_EQ(IffCloseChannel(channel), 0);
    TbDisposeHandle(h);
}

TEST(IffChunksTest, ListsTakePropsFirstAndCatsNone)
{
    bool big = true;
    Walk list = WalkBytes(Group("LIST", "TEST",
        Group("PROP", "TEST", Chunk("ABCD", "p", big), big) + Group("FORM", "TEST", Chunk("ABCD", "f", big), big),
        big));
    EXPECT_EQ(list.status, kIffOkay);
    EXPECT_EQ(list.log, "LIST(TEST)[PROP(TEST){ABCD:p;}FORM(TEST){ABCD:f;}]");

    // The same kinds of group as above in the other order: a PROP must come before the other
    // groups of its LIST.
    Walk late = WalkBytes(Group("LIST", "TEST",
        Group("FORM", "TEST", "", big) + Group("PROP", "TEST", "", big), big));
    EXPECT_EQ(late.status, kIffBadIff) << "a PROP after a FORM";

    Walk cat = WalkBytes(Group("CAT ", "TEST", Group("PROP", "TEST", "", big), big));
    EXPECT_EQ(cat.status, kIffBadIff) << "a CAT holds no PROP";
    // Nothing stands between the brackets, so the PROP was refused before its handler was called,
    // although the procs do have one.
    EXPECT_EQ(cat.log, "CAT (TEST)[]");
}

TEST(IffChunksTest, DamagedFilesGiveStatusesNeverOverruns)
{
    const bool big = true;
    std::string tooDeep = Nested(kIffMaxGroupDepth + 4, big);
    struct Case {
        const char* what;
        std::string bytes;
        int32_t status;
    };
    // The statuses fall into groups: kIffNotIff when the file does not start with a usable group,
    // kIffShortChunk when a group has no room for its 4-byte subtype, and kIffBadIff for sizes,
    // ids or nesting that do not fit. A FORM of size 20 holds the subtype, an 8-byte header and 8
    // data bytes, so an inner chunk claiming 50 runs past it. In the pad byte rows the full size
    // would be 16; 15 is accepted when the pad is present, 14 is not.
    const Case cases[] = {
        {"an empty file", "", kIffNotIff},
        {"six bytes", "FORM\0\0", kIffNotIff},
        {"a first chunk that is no group", Chunk("JUNK", "abcd", big), kIffNotIff},
        {"a group size past the end", Header("FORM", 100, big) + Id("TEST", big) + "abcd", kIffBadIff},
        {"a group size of 2 GB", Header("FORM", 0x7FFFFFFF, big) + Id("TEST", big), kIffBadIff},
        {"a negative group size", Header("FORM", 0xFFFFFFF0, big) + Id("TEST", big), kIffBadIff},
        {"an odd group size", Header("FORM", 5, big) + Id("TEST", big) + "x" + std::string(3, '\0'), kIffBadIff},
        {"a group without room for its subtype", Header("FORM", 2, big) + "TE" + Id("TEST", big), kIffShortChunk},
        {"a chunk past its group",
            Header("FORM", 20, big) + Id("TEST", big) + Header("ABCD", 50, big) + std::string(8, 'x'), kIffBadIff},
        {"a negative chunk size",
            Header("FORM", 20, big) + Id("TEST", big) + Header("ABCD", 0xFFFFFFFF, big) + std::string(8, 'x'),
            kIffBadIff},
        {"a header cut short", Header("FORM", 10, big) + Id("TEST", big) + "ABCDEF", kIffBadIff},
        {"a chunk id of 0",
            Header("FORM", 12, big) + Id("TEST", big) + std::string(4, '\0') + U32(0, big), kIffBadIff},
        {"a nested group past its parent",
            Header("FORM", 20, big) + Id("TEST", big) + Header("FORM", 100, big) + Id("SUB ", big) + "abcd",
            kIffBadIff},
        {"a PROP inside a FORM", Group("FORM", "TEST", Group("PROP", "TEST", "", big), big), kIffBadIff},
        {"a plain chunk inside a LIST", Group("LIST", "TEST", Chunk("ABCD", "x", big), big), kIffBadIff},
        {"groups nested too deep", tooDeep, kIffBadIff},
        {"groups nested deep but within the bound", Nested(kIffMaxGroupDepth - 2, big), kIffOkay},
        {"trailing bytes after the top group", Group("FORM", "TEST", "", big) + "abc", kIffOkay},
        // A group size that leaves out the last chunk's pad byte is read
        // when the pad byte is there; nothing else may lie beyond the size.
        {"a group size without its last pad byte",
            Header("FORM", 4 + 8 + 3, big) + Id("TEST", big) + Chunk("ABCD", "xyz", big), kIffOkay},
        {"a group size without its last pad byte, the pad byte cut off",
            Header("FORM", 4 + 8 + 3, big) + Id("TEST", big) + Header("ABCD", 3, big) + "xyz", kIffBadIff},
        {"a group size one short of its last chunk's data",
            Header("FORM", 4 + 8 + 1, big) + Id("TEST", big) + Chunk("ABCD", "xy", big), kIffBadIff},
        {"a group size one short of its last chunk's data and pad",
            Header("FORM", 4 + 8 + 2, big) + Id("TEST", big) + Chunk("ABCD", "xyz", big), kIffBadIff},
    };
    for (const Case& c : cases) {
        Walk walk = WalkBytes(c.bytes);
        EXPECT_EQ(walk.status, c.status) << c.what << " (log " << walk.log << ")";
    }
}

TEST(IffChunksTest, MangledFilesAlwaysEndInAKnownStatus)
{
    // Every byte of a nested file in turn set to values that break sizes and
    // ids; whatever the damage, the reader ends with one of its statuses.
    for (bool big : {true, false}) {
        std::string file = Group("LIST", "TEST",
            Group("PROP", "TEST", Chunk("ABCD", "p", big), big)
                + Group("FORM", "TEST", Chunk("ABCD", "xyz", big) + Group("CAT ", "TEST",
                    Group("FORM", "SUB ", Chunk("EFGH", "12", big), big), big), big),
            big);
        for (size_t i = 0; i < file.size(); ++i) {
            // In the high byte of a size, 0x7F makes it huge, while 0x80 and 0xFF make it
            // negative. In the low byte 0x01 makes it odd. In an id these values give an unknown
            // or changed chunk type.
            for (unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                std::string mangled = file;
                mangled[i] = char(value);
                int32_t status = WalkBytes(mangled).status;
                // The exact status is not predicted, since a changed data byte does no harm and
                // still reads as kIffOkay. The end mark is missing from the list on purpose: it
                // belongs inside a group and must not come out of a whole walk.
                EXPECT_TRUE(status == kIffOkay || status == kIffNotIff || status == kIffShortChunk
                    || status == kIffBadIff || status == kIffClientError)
                    << "byte " << i << " set to " << int(value) << ": " << status;
            }
        }
        for (size_t length = 0; length < file.size(); ++length) {
            int32_t status = WalkBytes(file.substr(0, length)).status;
            // A chunk id is a positive number here, so this bound catches one that slips out as
            // the result of a walk.
            EXPECT_LE(status, kIffOkay) << "cut to " << length;
        }
    }
}

TEST(IffChunksTest, ReadsAskingTooMuchReadNothing)
{
    // The string literal is split because a hex escape takes in every hex digit after it, and "a"
    // and "b" are hex digits. The length byte says 5, but only 2 characters follow.
    std::string file = Group("FORM", "TEST", Chunk("ABCD", "xy", true) + Chunk("PSTR", "\x05" "ab", true), true);
    Handle h = nullptr;
    EXPECT_EQ(TbPtrToHand(file.data(), &h, int32_t(file.size())), 0);
    IffChannel* channel = IffOpenHandleChannel(h, 0);
    IffContext top;
    IffContext form;
    ASSERT_EQ(IffOpenRead(channel, &top, nullptr), kIffOkay);
    ASSERT_EQ(IffGetChunkHeader(&top), kIffForm);
    ASSERT_EQ(IffInitSubContext(&top, &form), kIffOkay);
    ASSERT_EQ(IffGetChunkHeader(&form), int32_t(FourCC("ABCD")));
    // The dashes show that a refused read leaves the buffer alone. The chunk has 2 bytes, so a
    // request for 4 is refused as a whole instead of giving the 2 that are there.
    char buffer[4] = {'-', '-', '-', '-'};
    int32_t position = form.position;
    EXPECT_EQ(IffReadChunkBytes(&form, buffer, 4), kIffShortChunk);
    EXPECT_EQ(std::string(buffer, 4), "----");
    EXPECT_EQ(form.position, position);
    EXPECT_EQ(IffReadChunkBytes(&form, buffer, -1), kIffClientError);
    // The refusals moved nothing, so skipping one byte passes the "x" and the next read gives the
    // "y".
    EXPECT_EQ(IffSkip(&form, 1), kIffOkay);
    EXPECT_EQ(IffReadChunkBytes(&form, buffer, 1), kIffOkay);
    EXPECT_EQ(buffer[0], 'y');
    ASSERT_EQ(IffGetChunkHeader(&form), int32_t(FourCC("PSTR")));
    unsigned char text[256];
    EXPECT_EQ(IffReadPString(&form, text), kIffShortChunk) << "a length byte past the chunk";
    // After a failure the length byte is 0, so the caller holds an empty Pascal string and not a
    // length without its characters.
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(IffGetChunkHeader(&form), kIffEndMark) << "the rest of the chunk is skipped";
    EXPECT_EQ(IffCloseChannel(channel), 0);
    TbDisposeHandle(h);
}

TEST(IffChunksTest, PascalStringsKeepAnEvenSize)
{
    Handle h = TbNewHandle(0);
    IffChannel* channel = IffOpenHandleChannel(h, 0);
    IffContext top;
    IffContext form;
    ASSERT_EQ(IffOpenWrite(channel, &top, kIffSizeUnknown), kIffOkay);
    ASSERT_EQ(IffStartWriteGroup(&top, kIffForm, kIffSizeUnknown, int32_t(FourCC("TEST")), &form), kIffOkay);
    // "ab" (length 2, padded) then "abc" (length 3, no pad).
    ASSERT_EQ(IffPutChunk(&form, int32_t(FourCC("PSTR")), 8, "\x02" "ab\0\x03" "abc"), kIffOkay);
    ASSERT_EQ(IffEndWriteGroup(&form), kIffOkay);
    // The same channel is read back from its start. Without this the reader would begin behind the
    // bytes just written.
    channel->position = 0;
    ASSERT_EQ(IffOpenRead(channel, &top, nullptr), kIffOkay);
    ASSERT_EQ(IffGetChunkHeader(&top), kIffForm);
    ASSERT_EQ(IffInitSubContext(&top, &form), kIffOkay);
    ASSERT_EQ(IffGetChunkHeader(&form), int32_t(FourCC("PSTR")));
    // One length byte and up to 255 characters, the most a Pascal string can hold.
    unsigned char text[256];
    ASSERT_EQ(IffReadPString(&form, text), kIffOkay);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "ab");
    ASSERT_EQ(IffReadPString(&form, text), kIffOkay);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "abc");
    // Each string takes its length byte and characters, rounded up to an even count: 1 + 2 becomes
    // 4 and 1 + 3 is 4 already. Together they fill the 8 bytes of the chunk.
    EXPECT_EQ(IffReadPString(&form, text), kIffShortChunk) << "the chunk is used up";
    EXPECT_EQ(IffCloseChannel(channel), 0);
    TbDisposeHandle(h);
}

TEST(IffChunksTest, MemoryChannelsClampTheirSeeks)
{
    std::string bytes = "0123456789";
    Handle h = nullptr;
    EXPECT_EQ(TbPtrToHand(bytes.data(), &h, 10), 0);
    IffChannel* channel = IffOpenHandleChannel(h, 4);
    ASSERT_NE(channel, nullptr);
    // Positions on the channel count from the base, so a base of 4 in 10 bytes leaves an end of 6.
    // A read of 8 then gives the 6 bytes that exist and returns that count.
    EXPECT_EQ(channel->end, 6);
    char buffer[8];
    EXPECT_EQ(IffChannelRead(channel, buffer, 8), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    // Position 6 plus 2 lies past the end, so the seek reports the error and stays at 6. Below, 10
    // back from the end would be -4 and stops at 0.
    EXPECT_EQ(IffChannelSeek(channel, 2, kIffFromPosition), kTbEofErr);
    EXPECT_EQ(channel->position, 6);
    EXPECT_EQ(IffFirstChannelError(), kTbEofErr);
    EXPECT_EQ(IffChannelSeek(channel, -10, kIffFromEnd), kTbPosErr);
    EXPECT_EQ(channel->position, 0);
    // The second seek failed with another error, yet the earlier one is still reported, so a
    // caller can make several calls and ask once.
    EXPECT_EQ(IffFirstChannelError(), kTbEofErr) << "the first error is kept";
    EXPECT_EQ(IffCloseChannel(channel), 0);
    EXPECT_EQ(IffOpenHandleChannel(h, 11), nullptr) << "a base past the end";
    EXPECT_EQ(IffOpenHandleChannel(nullptr, 0), nullptr);
    TbDisposeHandle(h);
}

using IffFileChannelTest = ScratchFolderTest;

// sox writes AIFF and AIFF-C files whose FORM size leaves out the pad byte
// after an odd-sized last chunk: three 8-bit mono samples (0.375 ms at
// 8000 Hz) make an SSND chunk of 11 bytes. Such files are read whole; cut
// short, they are not.
TEST_F(IffFileChannelTest, SoxFilesWithAnUncountedPadByteAreRead)
{
    if (std::system("command -v sox > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    const struct {
        const char* name;
        const char* log;
    } formats[] = {{"three.aiff", "FORM(AIFF){"}, {"three.aifc", "FORM(AIFC){"}};
    for (const auto& format : formats) {
        const std::string command =
            "sox -n -r 8000 -b 8 -c 1 '" + PathOf(format.name) + "' synth 0.000375 sine 440 > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string bytes = ReadFile(format.name);
        ASSERT_GE(bytes.size(), 12u) << format.name;
        // The size is stored with its high byte first. Going through uint8_t keeps bytes of 0x80
        // and above from being widened as negative numbers.
        const uint32_t formSize = (uint32_t(uint8_t(bytes[4])) << 24) | (uint32_t(uint8_t(bytes[5])) << 16)
            | (uint32_t(uint8_t(bytes[6])) << 8) | uint8_t(bytes[7]);
        // The test is about an odd FORM size, so it stops if sox ever writes an even one, since it
        // would then pass without testing anything.
        ASSERT_EQ(formSize % 2, 1u) << format.name << ": the fixture no longer shows the odd size";
        ASSERT_EQ(bytes.size(), 8 + formSize + 1) << format.name << ": the pad byte follows the FORM";

        const Walk walk = WalkBytes(bytes);
        EXPECT_EQ(walk.status, kIffOkay) << format.name;
        EXPECT_EQ(walk.log.substr(0, 11), format.log) << format.name;
        EXPECT_NE(walk.log.find("COMM:"), std::string::npos) << format.name;
        // The sound data chunk is the last one, of an odd size, read whole.
        const size_t soundChunk = bytes.find("SSND");
        ASSERT_NE(soundChunk, std::string::npos) << format.name;
        // The size follows the 4-byte id with its high byte first. Its last two bytes, at offsets
        // 6 and 7, are enough for a sound chunk this small.
        const size_t soundSize = size_t(uint8_t(bytes[soundChunk + 7])) | size_t(uint8_t(bytes[soundChunk + 6])) << 8;
        EXPECT_EQ(soundSize % 2, 1u) << format.name;
        const size_t sound = walk.log.find("SSND:");
        ASSERT_NE(sound, std::string::npos) << format.name;
        // Skipping the 5 characters of "SSND:" and soundSize bytes of data must lead straight to
        // the end of the group. A sound chunk read short, or another chunk after it, would leave
        // other text here.
        EXPECT_EQ(walk.log.substr(sound + 5 + soundSize), ";}") << format.name << ": the sound data, then the end";

        // A cut of one byte takes only the pad, and that alone makes the file bad; the larger cuts
        // reach into the sound data.
        for (size_t cut : {size_t(1), size_t(2), size_t(5)})
            EXPECT_EQ(WalkBytes(bytes.substr(0, bytes.size() - cut)).status, kIffBadIff)
                << format.name << " cut by " << cut;
    }
}

TEST_F(IffFileChannelTest, WritesAndReadsAToolboxFile)
{
    WriteFile("chunks", "");
    int16_t ref = 0;
    ASSERT_EQ(TbOpenFileByPath(PathOf("chunks").c_str(), kTbPermReadWrite, &ref), kTbNoErr);
    IffChannel* channel = IffOpenFileChannel(ref);
    IffContext top;
    IffContext form;
    ASSERT_EQ(IffOpenWrite(channel, &top, kIffSizeUnknown), kIffOkay);
    ASSERT_EQ(IffStartWriteGroup(&top, kIffForm, kIffSizeUnknown, int32_t(FourCC("TEST")), &form), kIffOkay);
    ASSERT_EQ(IffPutChunk(&form, int32_t(FourCC("ABCD")), 5, "hello"), kIffOkay);
    ASSERT_EQ(IffEndWriteGroup(&form), kIffOkay);
    EXPECT_EQ(IffCloseChannel(channel), kTbNoErr);
    std::string written = ReadFile("chunks");
    // The expected file is built in the order this layer writes. "hello" has 5 bytes, so the
    // comparison covers the pad byte on disk as well.
    EXPECT_EQ(written, Group("FORM", "TEST", Chunk("ABCD", "hello", false), false));

    ASSERT_EQ(TbOpenFileByPath(PathOf("chunks").c_str(), kTbPermRead, &ref), kTbNoErr);
    channel = IffOpenFileChannel(ref);
    WalkLog log;
    IffClientProcs procs;
    // Only the FORM handler is set, which is enough because the file holds a single FORM with one
    // plain chunk.
    procs.form = &WalkForm;
    procs.clientData = &log;
    EXPECT_EQ(IffDispatchGroupChunk(channel, &procs), kIffOkay);
    EXPECT_EQ(log.text, "FORM(TEST){ABCD:hello;}");
    EXPECT_EQ(IffCloseChannel(channel), kTbNoErr);
}

} // namespace
