// The host entry point's common rules and the answers that need no open
// database: selectors without an operation, the conversions, the handle
// services, the file digest, the pointer records a plug-in hands over, and
// the OLE tools package. Call blocks are filled as a careless plug-in
// could fill them: every length, index and handle is checked.
#include "plugins/HostNeighbourCalls.h"
#include "plugins/HostPictureCalls.h"
#include "plugins/HostServiceCalls.h"
#include "plugins/OleTools.h"
#include "plugins/PluginHostEntry.h"
#include "plugins/PointerRecords.h"

#include "framework/core/ExtendedReal.h"
#include "framework/core/HandleHelpers.h"
#include "framework/graphics/PictureHeader.h"
#include "platform/toolbox/TbMemory.h"
#include "process/WindowTable.h"
#include "platform/toolbox/TbEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Value-initialising the block makes each field a test does not set start as zero or null. Many
// expectations below count on that, such as a lock of a null handle or a real conversion without a
// handle.
struct HostCall {
    HostParamBlock block{};
};

// Writes a length byte and then the characters, with no ending zero. The text may be at most 255
// characters, since the length is cut to one byte while the copy takes the whole text, and the
// field needs one byte more than the text.
void SetPascalText(unsigned char* out, const std::string& text)
{
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
}

// The length byte alone decides how much is read, so bytes left behind it from an earlier, longer
// text do not show. The bytes 1, 'A', 0 give "A".
std::string PascalOf(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Each selector gets the same filled block, and the table gives the error and param2 expected
// afterwards. Listing 608 beside -608, and -555 among the ignored ones, shows that a negative
// selector is answered here as well.
TEST(HostEntryRulesTest, SelectorsWithoutAnOperationAnswerAsTheTableSays)
{
    struct Case {
        // A selector may be negative, and the extreme 32767 is tried so that a lookup by number
        // has to cope with values far outside its table.
        int16_t selector;
        int16_t error;
        int32_t param2;   // after the call; 5 was given
    };
    const Case cases[] = {
        { 0, -1, 5 },      { 608, -1, 5 },     { -608, -1, 5 },    { 32767, -1, 5 },
        { 21, -1, 5 },     { 199, -1, 5 },     { 580, -1, 5 },     // unused
        { 39, 0, 5 },      { 182, 0, 5 },  { 583, 0, 5 },      { -555, 0, 5 },   // ignored
        { 119, -1, 10000 }, { -186, -1, 10000 },
        { 132, -1, 5 },    { 435, -1, 5 },
    };
    for (const Case& c : cases) {
        HostCall call;
        // 77 is none of the expected errors, so an answer of 0 or -1 proves that the call wrote
        // the field.
        call.block.error = 77;
        call.block.param1 = 9;
        call.block.param2 = 5;
        CallPluginEntry(c.selector, &call.block);
        EXPECT_EQ(call.block.error, c.error) << c.selector;
        EXPECT_EQ(call.block.param2, c.param2) << c.selector;
        EXPECT_EQ(call.block.param1, 9) << c.selector << ": nothing else is written";
        EXPECT_EQ(call.block.hostCall, 1) << c.selector << ": reals are doubles after every call";
    }
}

// Both settings are tried because a host that simply switched the alert on or off after a call
// would pass with one of them and fail with the other.
TEST(HostEntryRulesTest, TheMemoryAlertSwitchComesBackAsItWas)
{
    for (uint8_t alert : { uint8_t(0), uint8_t(1) }) {
        MemAlertEnabled = alert;
        HostCall call;
        // Service 1 with param2 16 must give a pointer. That pointer stays in the block and is
        // what the second call, service 2, works on, so the two calls must share one block.
        call.block.param1 = 1;
        call.block.param2 = 16;
        CallPluginEntry(434, &call.block);
        ASSERT_NE(call.block.pointer, nullptr);
        call.block.param1 = 2;
        CallPluginEntry(-434, &call.block);
        EXPECT_EQ(MemAlertEnabled, alert);
    }
    // The switch is a global that outlives the test, so it is left on for the tests that follow.
    MemAlertEnabled = 1;
}

// The type in param1 chooses the slot that holds the value: 1 uses realValue, 9 and 11 use
// longValue, 8 uses wordValue. The first table goes from slot to text, the second from text to
// slot, and the last block tries a length byte that is too large.
TEST(HostEntryServicesTest, NumbersAndTimesBecomeTextAndBack)
{
    struct Case {
        int32_t type;
        double real;
        int32_t longValue;
        int16_t word;
        const char* format;
        const char* text;
    };
    // Type 11 counts seconds: 45015 is 12 * 3600 + 30 * 60 + 15, so 12:30:15. A negative count
    // keeps its sign in front of the whole time, so -61 becomes -00:01:01.
    const Case toText[] = {
        { 1, 2.5, 0, 0, "", "2.5" },
        { 9, 0, -1234, 0, "", "-1234" },
        { 8, 0, 0, 17, "", "17" },
        { 11, 0, 45015, 0, "", "12:30:15" },
        { 11, 0, -61, 0, "", "-00:01:01" },
    };
    for (const Case& c : toText) {
        HostCall call;
        call.block.param1 = c.type;
        call.block.realValue = c.real;
        call.block.longValue = c.longValue;
        call.block.wordValue = c.word;
        // shortText carries the format in and the text out, so the call has to be done with the
        // format before it writes its answer over it.
        SetPascalText(call.block.shortText, c.format);
        CallPluginEntry(47, &call.block);
        EXPECT_EQ(PascalOf(call.block.shortText), c.text) << c.type;
    }
    struct Back {
        int32_t type;
        const char* text;
        double real;
        int32_t longValue;
        int16_t word;
    };
    // Numbers too large for their slot stop at its limit instead of wrapping: 99999999999 gives
    // INT32_MAX in the 32-bit slot, and -70000 gives INT16_MIN, -32768, in the 16-bit one.
    const Back toValue[] = {
        { 1, "2.5", 2.5, 0, 0 },
        { 9, "99999999999", 0, INT32_MAX, 0 },   // held to the slot's range
        { 8, "-70000", 0, 0, INT16_MIN },
        { 11, "12:30:15", 0, 45015, 0 },
    };
    for (const Back& c : toValue) {
        HostCall call;
        call.block.param1 = c.type;
        SetPascalText(call.block.shortText, c.text);
        CallPluginEntry(-61, &call.block);
        // All three slots are compared for each type. The two that the type does not use must
        // still hold the zero they started with.
        EXPECT_EQ(call.block.realValue, c.real) << c.text;
        EXPECT_EQ(call.block.longValue, c.longValue) << c.text;
        EXPECT_EQ(call.block.wordValue, c.word) << c.text;
    }
    // A short text whose length byte runs past its field is held to it.
    HostCall call;
    call.block.param1 = 1;
    std::memset(call.block.shortText, '7', sizeof call.block.shortText);
    // The length byte claims 255 characters. The digits of the field itself are all 7, so the
    // value read tells roughly how many of them were taken.
    call.block.shortText[0] = 255;
    CallPluginEntry(61, &call.block);
    // A row of sevens passes 1e70 only from 71 digits on, as 71 of them make about 7.8e70. The
    // check therefore also fails if the text is cut far too short or refused.
    EXPECT_GT(call.block.realValue, 1e70);
}

// Dates to text by the date format of param2 (4 read as 7) and back.
TEST(HostEntryServicesTest, DatesBecomeTextByTheirFormatAndBack)
{
    // Converts one fixed date, with day, month and year in dateValue[0], [1] and [2], and gives
    // back the text. Only the format differs between calls, so any difference in the texts comes
    // from it.
    auto text = [](int32_t format) {
        HostCall call;
        call.block.param1 = 4;
        call.block.param2 = format;
        call.block.dateValue[0] = 21;
        call.block.dateValue[1] = 4;
        call.block.dateValue[2] = 1753;
        CallPluginEntry(47, &call.block);
        return PascalOf(call.block.shortText);
    };
    const std::string shortFullYear = text(7);
    // The year is looked for as four digits because the way back needs it: a two-digit 53 could
    // not give 1753 again.
    EXPECT_NE(shortFullYear.find("1753"), std::string::npos) << shortFullYear;
    EXPECT_EQ(text(4), shortFullYear) << "format 4 is read as 7";
    // Without this a host that ignored param2 would pass the comparison of formats 4 and 7.
    EXPECT_NE(text(8), shortFullYear);
    HostCall back;
    back.block.param1 = 4;
    // The text the host made itself is read back, so the test does not depend on the order or
    // separators of the date format in use.
    SetPascalText(back.block.shortText, shortFullYear);
    CallPluginEntry(61, &back.block);
    EXPECT_EQ(back.block.dateValue[0], 21);
    EXPECT_EQ(back.block.dateValue[1], 4);
    EXPECT_EQ(back.block.dateValue[2], 1753);
}

// Three kinds of bad input are told apart: a size below zero, a pointer that is no handle, and no
// handle at all. The last is no error for the lock service, while the second is refused by all the
// services tried.
TEST(HostEntryServicesTest, HandleServicesRefuseWhatIsNoHandle)
{
    HostCall call;
    call.block.param1 = 1;
    // A size of -5 must be refused before anything is allocated. The answer is -108, the toolbox's
    // code for lack of memory, with a null pointer.
    call.block.param2 = -5;
    CallPluginEntry(434, &call.block);
    EXPECT_EQ(call.block.error, -108) << "a negative size";
    EXPECT_EQ(call.block.pointer, nullptr);

    uint8_t notAHandle[32] = {};
    // param2 is a size that would be acceptable, so the -1 can only come from the pointer, which
    // is the address of a local array and not of a handle.
    for (int32_t service : { 2, 3, 4, 5, 6, 7, 8 }) {
        HostCall bad;
        bad.block.param1 = service;
        bad.block.param2 = 8;
        bad.block.pointer = notAHandle;
        CallPluginEntry(434, &bad.block);
        EXPECT_EQ(bad.block.error, -1) << service;
    }
    // The pointer stays null here. Service 5 answered -1 for the stray array above, but for null
    // it succeeds and gives state 0 in place of the 9 put in.
    HostCall lock;
    lock.block.param1 = 5;
    lock.block.param3 = 9;
    CallPluginEntry(434, &lock.block);
    EXPECT_EQ(lock.block.error, 0);
    EXPECT_EQ(lock.block.param3, 0) << "lock of no handle";
}

// For selector 424, param1 picks the kind of conversion and param2 its direction or form. The
// three parts try an input without its end, an input with half a unit at its end, and a pointer
// that is no handle.
TEST(HostEntryServicesTest, TextConversionsStayInsideTheirStrings)
{
    // Zero-terminated input without its zero: at most 255 bytes are read.
    auto source = std::make_unique<unsigned char[]>(255);
    // The block is exactly 255 bytes long and holds no zero, so reading one byte more would leave
    // the allocation, which a memory checker reports.
    std::memset(source.get(), 'a', 255);
    unsigned char out[260] = {};
    HostCall call;
    call.block.param1 = 4;
    call.block.param2 = 3;   // zero-terminated in, length-prefixed out
    call.block.pointer = source.get();
    // In this conversion dataHandle is the plain address of the output buffer and not a handle,
    // hence the cast. The buffer has to hold 256 bytes, a length byte and up to 255 characters.
    call.block.dataHandle = reinterpret_cast<Handle>(out);
    CallPluginEntry(424, &call.block);
    EXPECT_EQ(call.block.error, 0);
    EXPECT_EQ(out[0], 255);

    // UTF-16 with an odd byte count: the last byte is no unit.
    unsigned char units[4] = { 3, 'A', 0, 'B' };
    // The length byte 3 counts bytes, not characters. 'A' and 0 form one little-endian unit; the
    // 'B' that follows has no second byte and must not appear in the result.
    unsigned char mac[256] = {};
    HostCall odd;
    odd.block.param1 = 0;
    odd.block.param2 = 1;
    odd.block.pointer = units;
    odd.block.dataHandle = reinterpret_cast<Handle>(mac);
    CallPluginEntry(424, &odd.block);
    EXPECT_EQ(PascalOf(mac), "A");

    // A handle conversion of something that is no handle does nothing.
    uint8_t notAHandle[16] = {};
    HostCall bad;
    bad.block.param1 = 1;
    bad.block.pointer = notAHandle;
    CallPluginEntry(424, &bad.block);
    EXPECT_EQ(bad.block.error, -1);
}

// The digest comes back in name as zero-terminated text, not with a length byte. On failure name
// must stay as the caller left it, which the second half shows with a text of its own.
TEST(HostEntryServicesTest, FileDigestsAreLowercaseHexAndMissingFilesAnswerMinus43)
{
    // mkstemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/kq-digest-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "abc", 3), 3);
    close(fd);
    HostCall call;
    call.block.pointer = path;
    CallPluginEntry(606, &call.block);
    EXPECT_EQ(call.block.error, 0);
    // This is the well-known MD5 test value for "abc", written with small letters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(call.block.name)), "900150983cd24fb0d6963f7d28e17f72");
    // Removing the file turns the same path into one that is sure to have existed a moment ago and
    // is now missing, which the second call needs.
    unlink(path);
    HostCall missing;
    SetPascalText(missing.block.name, "kept");
    missing.block.pointer = path;
    CallPluginEntry(606, &missing.block);
    EXPECT_EQ(missing.block.error, -43);
    EXPECT_EQ(PascalOf(missing.block.name), "kept");
}

// 156 and 157: 8-byte reals to the program's 10-byte reals and back, in a
// new handle each way; what is no whole real is left out.
TEST(HostEntryServicesTest, RealsBecomeTenByteRealsAndBack)
{
    const double values[] = {0.0, -1.5, 1e300, 3.141592653589793};
    // The three extra bytes are too few for another 8-byte real. The handle holds 35 bytes, of
    // which only the first 32, four reals, count.
    Handle doubles = TbNewHandle(int32_t(sizeof values) + 3);
    std::memcpy(*doubles, values, sizeof values);
    HostCall call;
    call.block.pointer = doubles;
    CallPluginEntry(156, &call.block);
    ASSERT_EQ(call.block.error, 0);
    const auto extended = static_cast<Handle>(call.block.pointer);
    // The answer must be a new handle, since the input is still the caller's and is disposed of
    // separately at the end.
    ASSERT_NE(extended, doubles);
    // Four reals of 10 bytes make 40; the three odd bytes must not have produced a fifth.
    ASSERT_EQ(TbGetHandleSize(extended), 40);
    double second = 0;
    // Offset 10 is the start of the second real, which was -1.5. It checks both the spacing of the
    // entries and the sign.
    Extended80ToDouble(reinterpret_cast<const uint8_t*>(*extended) + 10, &second);
    EXPECT_EQ(second, -1.5);
    // The block still points to the 10-byte reals, so the answer of the first call is the input of
    // the second.
    CallPluginEntry(157, &call.block);
    ASSERT_EQ(call.block.error, 0);
    const auto back = static_cast<Handle>(call.block.pointer);
    ASSERT_EQ(TbGetHandleSize(back), int32_t(sizeof values));
    // The bytes can be compared exactly because a 10-byte real has more precision and a wider
    // range than a double, so nothing is lost on the way there and back, not even for 1e300.
    EXPECT_EQ(std::memcmp(*back, values, sizeof values), 0);
    // The caller owns all three handles: the one it made and the new one from each call.
    TbDisposeHandle(doubles);
    TbDisposeHandle(extended);
    TbDisposeHandle(back);
    HostCall none;
    // A null pointer is answered with -109, the toolbox's code for a nil handle, and not with an
    // empty result.
    CallPluginEntry(156, &none.block);
    EXPECT_EQ(none.block.error, -109);
}

// 427 names a client folder by kind with 'GKQF' (folder 5 otherwise), 411
// folder 5's path with the open structure's name; the host globals a
// plug-in would install answer null, and 538 measures nothing without a
// port to measure in.
TEST(HostEntryServicesTest, FoldersGlobalsAndMeasuresOutsideASession)
{
    constexpr int32_t kGenericFolders = 0x474B5146;
    HostCall program;
    program.block.param1 = 0;
    program.block.param3 = kGenericFolders;
    // Kind 0 must name the same folder as selector 335 does, so the two answers are compared with
    // each other and no fixed path is needed. The check for an empty text keeps two failures from
    // passing as equal.
    CallPluginEntry(427, &program.block);
    HostCall alsoProgram;
    CallPluginEntry(335, &alsoProgram.block);
    EXPECT_EQ(PascalOf(program.block.name), PascalOf(alsoProgram.block.name));
    EXPECT_FALSE(PascalOf(program.block.name).empty());
    HostCall unknown;
    // A kind without a folder is no error: the call answers 0 and an empty name, so a plug-in has
    // to look at the name and not only at the error.
    unknown.block.param1 = 6;
    unknown.block.param3 = kGenericFolders;
    CallPluginEntry(427, &unknown.block);
    EXPECT_EQ(unknown.block.error, 0);
    EXPECT_EQ(PascalOf(unknown.block.name), "");
    for (const int16_t selector : {69, 113, 159, 163}) {
        HostCall global;
        int marker = 0;
        // Pointer and param2 start out filled, so finding null and 0 afterwards proves that the
        // call cleared them.
        global.block.pointer = &marker;
        global.block.param2 = 7;
        CallPluginEntry(selector, &global.block);
        EXPECT_EQ(global.block.error, 0) << selector;
        EXPECT_EQ(global.block.pointer, nullptr) << selector;
        EXPECT_EQ(global.block.param2, 0) << selector;
    }
    HostCall measure;
    // The two fields that carry the measures are checked for 0. table starts at 5, so its 0 has to
    // be written by the call.
    measure.block.table = 5;
    measure.block.param1 = 100;
    CallPluginEntry(538, &measure.block);
    EXPECT_EQ(measure.block.table, 0);
    EXPECT_EQ(measure.block.position, 0);
}

// 56 outside a session: the flags always set and "no menu bar of its
// own", the host's version, no volumes, no structure name.
TEST(HostEntryServicesTest, TheEnvironmentGivesItsFlagsAndVersion)
{
    HostCall call;
    int marker = 0;
    call.block.pointer = &marker;
    // The fields are filled with values other than the expected ones, so an answer that merely
    // left the block alone would fail.
    call.block.param3 = 9;
    call.block.realValue = 2.5;
    SetPascalText(call.block.shortText, "kept?");
    CallPluginEntry(56, &call.block);
    EXPECT_EQ(call.block.error, 0);
    EXPECT_EQ(uint32_t(call.block.param1), 0x54000000u);
    EXPECT_EQ(uint32_t(call.block.param2), kHostClientVersion);
    EXPECT_EQ(call.block.pointer, nullptr);
    EXPECT_EQ(call.block.param3, 0);
    EXPECT_EQ(call.block.realValue, 0.0);
    // Only the length byte has to become 0; the old characters may remain behind it, because
    // readers go by the length.
    EXPECT_EQ(call.block.shortText[0], 0);
}

// Selector 153 takes a four-character code in longValue and answers a number in wordValue. "real"
// and "reel" both give 8.
TEST(HostEntryServicesTest, KindCodesAndTheToolbar)
{
    struct Case {
        const char* code;
        int16_t word;
        int16_t error;
    };
    // "pass" and "TEXT" give the same error but differ in the word: "pass" sets it to 0, while
    // "TEXT" leaves the 3 that was given. The expected word is thus needed to tell the two
    // outcomes apart.
    const Case cases[] = { { "real", 8, 0 }, { "reel", 8, 0 }, { "pass", 0, -9941 }, { "TEXT", 3, -9941 } };
    for (const Case& c : cases) {
        HostCall call;
        call.block.wordValue = 3;
        // The first character goes into the highest byte, so "real" becomes 0x7265616C. The casts
        // to unsigned keep a character from being sign-extended over its neighbours and keep the
        // shift by 24 out of the sign bit.
        call.block.longValue = int32_t(uint32_t(uint8_t(c.code[0])) << 24 | uint32_t(uint8_t(c.code[1])) << 16
            | uint32_t(uint8_t(c.code[2])) << 8 | uint32_t(uint8_t(c.code[3])));
        CallPluginEntry(153, &call.block);
        EXPECT_EQ(call.block.wordValue, c.word) << c.code;
        EXPECT_EQ(call.block.error, c.error) << c.code;
    }
}

// Outside a session: no user (0, an empty name), no default table, the
// retired record list is no handle, an unknown toolbar order does nothing;
// each is answered, none is refused as an unknown selector.
TEST(HostEntryServicesTest, TheUserTheDefaultTableAndTheToolbarAreAnsweredOutsideASession)
{
    int marker = 0;
    struct Case {
        int16_t selector;
        int32_t param1;
        int32_t answer1;
        int16_t table;
        bool pointerCleared;
    };
    // Each row names the one field its selector changes: 400 and 432 set param1 to 0, 523 sets
    // table to 0, 129 clears the pointer. 403 changes none of these and is checked by its name
    // below; 179 leaves all three alone.
    const Case cases[] = {
        { 400, 77, 0, 5, false },
        { 403, 77, 77, 5, false },
        { 523, 77, 77, 0, false },
        { 129, 77, 77, 5, true },
        { 179, 9, 9, 5, false },
        { 432, 77, 0, 5, false },
    };
    for (const Case& c : cases) {
        HostCall call;
        call.block.param1 = c.param1;
        call.block.table = 5;
        call.block.pointer = &marker;
        // A length of 3 stands in the name before the call, so that the 0 expected from selector
        // 403 has to be written.
        call.block.name[0] = 3;
        CallPluginEntry(c.selector, &call.block);
        EXPECT_EQ(call.block.error, 0) << c.selector;
        EXPECT_EQ(call.block.param1, c.answer1) << c.selector;
        EXPECT_EQ(call.block.table, c.table) << c.selector;
        EXPECT_EQ(call.block.pointer == nullptr, c.pointerCleared) << c.selector;
        if (c.selector == 403)
            EXPECT_EQ(call.block.name[0], 0) << "no user, no name";
    }
}

// Text comparison: 0 equal, 1 after, 2 before; a negative first length
// selects the search comparison, where "@" of the second text matches.
TEST(HostEntryServicesTest, TextsCompareInOrderOrAsASearch)
{
    struct Case {
        const char* first;
        int32_t firstLength;
        const char* second;
        int32_t answer;
        int16_t error;
    };
    // The sign of the first length picks the comparison. With -5, "ab@" matches "abcde"; with 5
    // the "@" is an ordinary character and "c" sorts after it. "xbcde" fails because only the end
    // is left open. With -3 only "abc" of "abcde" takes part, so it equals "abc".
    const Case cases[] = {
        { "abcde", 5, "abcde", 0, 0 },
        { "abd", 3, "abc", 1, 0 },
        { "abc", 3, "abd", 2, 0 },
        { "abcde", -5, "ab@", 0, 0 },
        { "abcde", 5, "ab@", 1, 0 },
        { "xbcde", -5, "ab@", 1, 0 },
        { "abcde", -3, "abc", 0, 0 },
        { "abc", 3, "", 1, 0 },
    };
    for (const Case& c : cases) {
        HostCall call;
        call.block.pointer = const_cast<char*>(c.first);
        // The second text travels in dataHandle as a plain address, and both texts are bounded by
        // the lengths in param3 and param4. The casts only satisfy the field types.
        call.block.dataHandle = reinterpret_cast<Handle>(const_cast<char*>(c.second));
        call.block.param3 = c.firstLength;
        call.block.param4 = int32_t(std::strlen(c.second));
        // 99 is none of the three possible answers, so a call that writes nothing cannot pass.
        call.block.param1 = 99;
        CallPluginEntry(60, &call.block);
        EXPECT_EQ(call.block.error, c.error) << c.first << " " << c.firstLength << " " << c.second;
        EXPECT_EQ(call.block.param1, c.answer) << c.first << " " << c.firstLength << " " << c.second;
    }
}

// The framework's shared value comes back as it was set; the setting
// word is 0.
TEST(HostEntryServicesTest, TheSharedValueAndTheSettingWord)
{
    int value = 0;
    HostCall set;
    set.block.pointer = &value;
    // The value is set through the negative selector and taken away through the positive one
    // further down; both have to reach the same stored pointer.
    CallPluginEntry(-183, &set.block);
    EXPECT_EQ(set.block.error, 0);
    HostCall get;
    CallPluginEntry(184, &get.block);
    EXPECT_EQ(get.block.error, 0);
    EXPECT_EQ(get.block.pointer, &value);
    // The stored pointer is the address of a local variable, so it is replaced by null before the
    // variable goes out of scope.
    set.block.pointer = nullptr;
    CallPluginEntry(183, &set.block);

    // A window the table does not know is refused; a process that does
    // not run has no windows to activate.
    HostCall activate;
    // The address of an integer serves as a window that cannot be in the table.
    activate.block.pointer = &value;
    CallPluginEntry(421, &activate.block);
    EXPECT_EQ(activate.block.error, -1);
    HostCall windows;
    // Unlike the unknown window, the unknown process 999 is answered with 0: having nothing to
    // activate is no failure.
    windows.block.param1 = 999;
    CallPluginEntry(97, &windows.block);
    EXPECT_EQ(windows.block.error, 0);

    HostCall word;
    word.block.param4 = 911;
    CallPluginEntry(-426, &word.block);
    EXPECT_EQ(word.block.error, 0);
    EXPECT_EQ(word.block.param4, 0);
}

// Slots below, at and far above the plausible range are tried with both selectors. Without a
// running process even a slot number of ordinary size must give nothing, and no number may be used
// as an index unchecked.
TEST(HostEntryServicesTest, DialogContextsNeedAProcessAndALiveSlot)
{
    for (int32_t slot : { 0, -1, 1, 64, 1000000 }) {
        HostCall call;
        call.block.param1 = slot;
        // Selector 207 gets its name as zero-terminated text in shortText, unlike the calls above
        // that put a length byte there.
        std::strcpy(reinterpret_cast<char*>(call.block.shortText), "vNothing");
        call.block.longValue = 12;
        CallPluginEntry(207, &call.block);
        EXPECT_EQ(call.block.longValue, 0) << slot;
        // The same block goes on to selector 242, with the slot still in param1. Its failure shows
        // as -1 in param2, while 207 shows it as 0 in longValue.
        call.block.param2 = 3;
        CallPluginEntry(242, &call.block);
        EXPECT_EQ(call.block.param2, -1) << slot;
    }
}

// Pointer records exactly 42 bytes long (the sanitizer sees any read past).
TEST(HostEntryServicesTest, InternalsThatAreNotHandedOutAnswerAsAHostWithoutThem)
{
    struct Case {
        int16_t selector;
        int16_t error;
        bool pointerCleared;
        int32_t param1;   // after the call; 9 was given
    };
    // There are three ways of having nothing. 401, 532 and 592 refuse with -1 and touch nothing
    // else; 134, 143 and 144 succeed and touch nothing; 161, 433 and 565 succeed with a null
    // pointer and a 0 in param1. 593 clears the same two fields but reports -108.
    const Case cases[] = {
        { 401, -1, false, 9 }, { 433, 0, true, 0 }, { 565, 0, true, 0 }, { 593, -108, true, 0 },
        { 143, 0, false, 9 }, { 144, 0, false, 9 }, { 134, 0, false, 9 }, { 161, 0, true, 0 },
        { 532, -1, false, 9 }, { 592, -1, false, 9 },
    };
    int marker = 0;
    for (const Case& c : cases) {
        HostParamBlock block{};
        block.pointer = &marker;
        block.param1 = 9;
        CallPluginEntry(c.selector, &block);
        EXPECT_EQ(block.error, c.error) << c.selector;
        EXPECT_EQ(block.pointer == nullptr, c.pointerCleared) << c.selector;
        EXPECT_EQ(block.param1, c.param1) << c.selector;
    }
}

// The callback slot and the next window kind are state that outlives a call, so the test puts back
// what it found in the first and sets the second to 0 at the end.
TEST(HostEntryServicesTest, TheCallbackSlotTheStackAndTheNextWindowKind)
{
    int first = 0;
    int second = 0;
    HostParamBlock slot{};
    slot.pointer = &first;
    CallPluginEntry(436, &slot);
    // Selector 436 swaps: it stores the pointer given and returns the one stored before. This
    // first answer is whatever was there before the test and is kept to be put back.
    void* before = slot.pointer;
    slot.pointer = &second;
    CallPluginEntry(436, &slot);
    EXPECT_EQ(slot.pointer, &first) << "the value given before comes back";
    // Without this the slot would keep the address of a local variable after the test has ended.
    slot.pointer = before;
    CallPluginEntry(436, &slot);

    HostParamBlock stack{};
    stack.param1 = 4096;
    CallPluginEntry(255, &stack);
    EXPECT_EQ(stack.error, 0);
    // Only a lower bound can be checked, as the space really left depends on the thread's stack.
    EXPECT_GE(stack.param2, 4096) << "outside a process the whole stack is left";

    // The position is the number given and the value the kind stored. Several numbers may share a
    // kind: 3, 4 and 5 all give 4. The order is not kept either: 7 gives 3 and 10 gives 6.
    const int32_t expected[] = { 0, 1, 2, 4, 4, 4, 5, 3, 7, 8, 6, 9 };
    for (int32_t number = 0; number < 12; ++number) {
        HostParamBlock kind{};
        kind.param1 = number;
        CallPluginEntry(357, &kind);
        EXPECT_EQ(GetNextWindowKind(), expected[number]) << number;
    }
    // The loop before ended with number 11, which stored 9. Numbers just outside 0 to 11 and far
    // beyond must leave that 9 in place, so this loop depends on running after the other.
    for (int32_t number : { -1, 12, 40000 }) {
        HostParamBlock kind{};
        kind.param1 = number;
        CallPluginEntry(357, &kind);
        EXPECT_EQ(GetNextWindowKind(), 9) << number << " changes nothing";
    }
    SetNextWindowKind(0);
}

// Even with no methods both handles must exist and have their fixed first part, so a plug-in can
// walk them without a special case. The sizes are checked against the count in param2, whatever it
// is.
TEST(HostEntryServicesTest, ShowableMethodsComeAsTwoListsEvenWhenEmpty)
{
    HostParamBlock block{};
    CallPluginEntry(442, &block);
    ASSERT_EQ(block.error, 0);
    auto names = static_cast<Handle>(block.pointer);
    Handle ids = block.dataHandle;
    ASSERT_NE(names, nullptr);
    ASSERT_NE(ids, nullptr);
    const int32_t count = block.param2;
    // For a count of 0 this is 34 bytes, which is 2 for the entry size and 32 for one entry beyond
    // the count. Two methods would make 98.
    EXPECT_EQ(TbGetHandleSize(names), 34 + 32 * count);
    // The list of ids is also one longer than the count. Its first id is 0, so with no methods it
    // is 2 bytes long.
    EXPECT_EQ(TbGetHandleSize(ids), 2 * (count + 1));
    int16_t entrySize = 0;
    std::memcpy(&entrySize, *names, 2);
    EXPECT_EQ(entrySize, 32);
    // The 7 makes sure that the 0 expected below was really read from the handle.
    int16_t firstId = 7;
    std::memcpy(&firstId, *ids, 2);
    EXPECT_EQ(firstId, 0);
    // Both lists belong to the caller, who has to dispose of each.
    TbDisposeHandle(names);
    TbDisposeHandle(ids);
}

// Selectors 135, 165 and 414 take a process number in param1, and 165 also needs a handle to an
// event record. They treat an unknown process differently: 135 and 165 refuse it, 414 answers 0
// with the flag cleared.
TEST(HostEntryServicesTest, CallsToOtherProcessesNeedALiveProcessAndAWholeEventRecord)
{
    Handle whole = TbNewHandleClear(int32_t(sizeof(TbEventRecord)));
    // One byte short of an event record, so only a check of the handle's size can refuse it.
    Handle small = TbNewHandleClear(int32_t(sizeof(TbEventRecord)) - 1);
    // Large enough for an event record but not a handle: size alone must not make a pointer
    // acceptable.
    char stack[sizeof(TbEventRecord)] = {};
    struct Case {
        int16_t selector;
        int32_t process;
        void* pointer;
        int16_t error;
    };
    // -1 is the only process number 135 accepts here; another negative one, -7, is refused. For
    // 165 the first three rows vary the pointer, and the last three pair the whole record with
    // process numbers that do not fit a live process.
    const Case cases[] = {
        { 135, -1, nullptr, 0 },  { 135, 0, nullptr, -1 },  { 135, 31000, nullptr, -1 }, { 135, -7, nullptr, -1 },
        { 165, 1, nullptr, -1 },  { 165, 1, stack, -1 },   { 165, 1, small, -1 },       { 165, 0, whole, -1 },
        { 165, 31000, whole, -1 }, { 165, 70000, whole, -1 },
        { 414, 0, nullptr, 0 },   { 414, 31000, nullptr, 0 }, { 414, -5, nullptr, 0 },
    };
    for (const Case& c : cases) {
        HostParamBlock block{};
        block.param1 = c.process;
        block.pointer = c.pointer;
        // A 4 is put in so that the 0 expected after selector 414 has to be written; the other
        // selectors are not checked for it.
        block.switch1 = 4;
        CallPluginEntry(c.selector, &block);
        EXPECT_EQ(block.error, c.error) << c.selector << " " << c.process;
        if (c.selector == 414)
            EXPECT_EQ(block.switch1, 0) << c.process << ": no process, no flag";
    }
    TbDisposeHandle(whole);
    TbDisposeHandle(small);
    HostParamBlock edit{};
    // Any address but null will do here, since the test only looks for selector 81 clearing it.
    edit.pointer = &edit;
    CallPluginEntry(81, &edit);
    EXPECT_EQ(edit.pointer, nullptr);
}

// Hooks and the modal owner are slots that hold one entry each, so the second identical request
// has to fail. The addresses at the end depend on the computer the test runs on, and only their
// limits are checked.
TEST(HostEntryServicesTest, HooksTheModalOwnerAndTheComputersAddresses)
{
    int routine = 0;
    // 0, 3 and -1 lie just outside the hook numbers, while 2 is accepted below. The answer -2 is a
    // wrong number, distinct from the -3 for a hook already there.
    for (int32_t which : { 0, 3, -1 }) {
        HostParamBlock bad{};
        bad.param1 = which;
        bad.pointer = &routine;
        CallPluginEntry(168, &bad);
        EXPECT_EQ(bad.error, -2) << which;
    }
    HostParamBlock hook{};
    hook.param1 = 2;
    hook.pointer = &routine;
    // Only the second answer is checked. The same routine in the same slot is refused as well, so
    // installing is not repeatable without harm to the error code.
    CallPluginEntry(168, &hook);
    CallPluginEntry(168, &hook);
    EXPECT_EQ(hook.error, -3) << "a hook is installed once";

    struct Case {
        uint32_t code;
        void* window;
        int32_t flags;
        int16_t error;
    };
    // The two "smec" rows differ from the request further down only in the null window and in bit
    // 15 of the flags, 32768. They must run before it, because once the slot is taken the answer
    // would be -1 anyway.
    const Case cases[] = {
        { FourCC("dirt"), &routine, 0, -50 }, { FourCC("what"), &routine, 0, 0 },
        { FourCC("smec"), nullptr, 0, -1 },  { FourCC("smec"), &routine, 1 << 15, -1 },
    };
    for (const Case& c : cases) {
        HostParamBlock block{};
        block.param1 = int32_t(c.code);
        block.pointer = c.window;
        block.param2 = c.flags;
        CallPluginEntry(440, &block);
        EXPECT_EQ(block.error, c.error);
    }
    HostParamBlock owner{};
    owner.param1 = int32_t(FourCC("smec"));
    owner.pointer = &routine;
    CallPluginEntry(440, &owner);
    CallPluginEntry(440, &owner);
    EXPECT_EQ(owner.error, -1) << "the slot is taken";

    HostParamBlock none{};
    none.param2 = 4;
    CallPluginEntry(437, &none);
    EXPECT_EQ(none.error, -1) << "no array handle";
    // Room for exactly two addresses of 4 bytes, while the call below claims space for 1000. The
    // size of the handle has to win over the number in param2.
    Handle array = TbNewHandleClear(2 * int32_t(sizeof(uint32_t)));
    HostParamBlock addresses{};
    addresses.pointer = array;
    addresses.param2 = 1000;
    CallPluginEntry(437, &addresses);
    // A computer may have no address to report, so -1 is allowed too. What counts is that a
    // successful answer never gives more than the two that fit.
    if (addresses.error == 0)
        EXPECT_LE(addresses.param4, 2) << "never past the handle";
    else
        EXPECT_EQ(addresses.error, -1);
    TbDisposeHandle(array);
}

// Selector 551 answers with the path as length-prefixed text in name and clears the pointer. An
// unknown folder gives an empty name, so the length byte is what a caller has to test.
TEST(HostEntryServicesTest, ClientFoldersComeAsTheirPathTextOnly)
{
    HostParamBlock known{};
    known.param1 = 0;
    known.pointer = &known;
    CallPluginEntry(551, &known);
    EXPECT_EQ(known.pointer, nullptr);
    // This has to stop the test when it fails, as the next check reads the first character, which
    // exists only if the length is above 0.
    ASSERT_GT(known.name[0], 0) << "the program's folder exists";
    EXPECT_EQ(known.name[1], '/');
    for (int32_t folder : { -1, 9999, 70000 }) {
        HostParamBlock unknown{};
        unknown.param1 = folder;
        // The length of 5 would make an untouched name look like a valid path; the call must set
        // it to 0.
        unknown.name[0] = 5;
        CallPluginEntry(551, &unknown);
        EXPECT_EQ(unknown.name[0], 0) << folder;
    }
}

// Two records are built alike except for the first step, and the number of steps decides whether
// that difference counts. The number comes from the plug-in, so it must never lead the comparison
// past the record.
TEST(PointerRecordsTest, FieldRecordsCompareWithinTheirBytes)
{
    struct Case {
        int16_t field;
        int16_t table;
        int16_t steps;
        int16_t firstStep;
        int16_t otherFirstStep;
        bool same;
    };
    // The steps start at byte 8 and take 2 bytes each, so a record of 42 bytes holds (42 - 8) / 2
    // = 17. With 17 equal steps the records match, with 18 they do not, although all their bytes
    // are the same. At -5 the steps 4 and 5 differ but are not looked at.
    const Case cases[] = {
        { 2, 3, 0, 0, 0, true },
        { 2, 3, 1, 4, 4, true },
        { 2, 3, 1, 4, 5, false },
        { 2, 3, -5, 4, 5, true },       // no steps compared
        { 2, 3, 17, 4, 4, true },       // as many as the record holds
        { 2, 3, 18, 4, 4, false },      // more than it holds: no valid record
        { 2, 3, 300, 4, 4, false },
        { 2, 3, 32767, 4, 4, false },
    };
    for (const Case& c : cases) {
        // Each record gets its own allocation of exactly the record's size, so a step read past
        // the end leaves the block and a memory checker can see it.
        auto first = std::make_unique<uint8_t[]>(kPointerRecordBytes);
        auto second = std::make_unique<uint8_t[]>(kPointerRecordBytes);
        std::memset(first.get(), 0, kPointerRecordBytes);
        std::memcpy(first.get() + 2, &c.field, 2);
        std::memcpy(first.get() + 4, &c.table, 2);
        std::memcpy(first.get() + 6, &c.steps, 2);
        std::memcpy(first.get() + 8, &c.firstStep, 2);
        std::memcpy(second.get(), first.get(), kPointerRecordBytes);
        // Copying the whole record first and then changing only bytes 8 and 9 leaves the first
        // step as the single difference.
        std::memcpy(second.get() + 8, &c.otherFirstStep, 2);
        EXPECT_EQ(ComparePointerRecords(first.get(), second.get()), c.same) << c.steps;
    }
}

// One call of the lambda builds one record, and each check changes one thing: the index, the name,
// the form byte or the kind in byte 0. All of them have to agree for a match.
TEST(PointerRecordsTest, VariablesCompareByIndexAndNameAndKindsMustAgree)
{
    // Byte 0 is the kind, 1 for a variable, and byte 1 the form. The name takes bytes 2 to 33 with
    // its length first, so it may have up to 31 characters before it would run into the index at
    // byte 34.
    auto variable = [](const char* name, int32_t index, uint8_t form) {
        auto record = std::make_unique<uint8_t[]>(kPointerRecordBytes);
        std::memset(record.get(), 0, kPointerRecordBytes);
        record[0] = 1;
        record[1] = form;
        record[2] = uint8_t(std::strlen(name));
        std::memcpy(record.get() + 3, name, std::strlen(name));
        std::memcpy(record.get() + 34, &index, 4);
        return record;
    };
    // The records are temporaries that live until the end of the whole statement, so the pointers
    // from get() are good for the length of the comparison.
    EXPECT_TRUE(ComparePointerRecords(variable("vA", -1, 1).get(), variable("vA", -1, 1).get()));
    EXPECT_FALSE(ComparePointerRecords(variable("vA", 1, 1).get(), variable("vA", 2, 1).get()));
    EXPECT_FALSE(ComparePointerRecords(variable("vA", -1, 1).get(), variable("vB", -1, 1).get()));
    EXPECT_FALSE(ComparePointerRecords(variable("vA", -1, 1).get(), variable("vA", -1, 2).get()));
    // A name length byte beyond its 32-byte field is held to it.
    auto longName = variable("vA", -1, 1);
    // Taken as it stands, a length of 250 would read up to byte 252 of a 42-byte record. The
    // record is compared with itself, so the answer is true once the length is held to the field.
    longName[2] = 250;
    EXPECT_TRUE(ComparePointerRecords(longName.get(), longName.get()));
    auto field = std::make_unique<uint8_t[]>(kPointerRecordBytes);
    std::memset(field.get(), 0, kPointerRecordBytes);
    // The second record is all zeros and so has kind 0, a field. A different kind is enough to
    // make the two unequal.
    EXPECT_FALSE(ComparePointerRecords(variable("vA", -1, 1).get(), field.get()));
    // A null record is answered with false and is not read.
    EXPECT_FALSE(ComparePointerRecords(nullptr, field.get()));
}

// The same globals pass through every call, so the loop over area events leaves its count behind
// for the check after it. The commands then show what a plug-in's caller gets while the usable
// flag is 0.
TEST(OleToolsTest, AreasAnswerTheProtocolAndCommandsAnswerThatOleIsNotUsable)
{
    void* globals = StartOleTools();
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(static_cast<OleToolsGlobals*>(globals)->usable, 0);
    struct Case {
        int16_t code;
        int32_t answer;   // -7 stands for unchanged
    };
    // The events with -7 must leave the answer alone, which differs from answering
    // kOleAnswerIgnored, as codes 1, 71 and 4444 do. Only 20 and 26 give an answer of their own.
    const Case cases[] = {
        { 0, -7 }, { 6, -7 }, { 16, -7 }, { 20, kOleAnswerTakesFocus }, { 21, -7 }, { 22, -7 }, { 25, -7 },
        { 26, kOleAnswerPlaceholder }, { 33, -7 }, { 34, -7 }, { 70, -7 }, { 17, -7 }, { 1, kOleAnswerIgnored },
        { 71, kOleAnswerIgnored }, { 4444, kOleAnswerIgnored },
    };
    for (const Case& c : cases) {
        uint8_t event[16] = {};
        // The event holds its code in the first 2 bytes and the answer in the 4 bytes after them.
        // The answer is not aligned for a 32-bit integer, so it is copied in and out with memcpy.
        std::memcpy(event, &c.code, 2);
        const int32_t unchanged = -7;
        std::memcpy(event + 2, &unchanged, 4);
        const int16_t rectangle[4] = { 0, 0, 50, 100 };
        // The area's own data starts as null for each event, so no event can rely on something an
        // earlier one stored there.
        void* data = nullptr;
        OleAreaEventParameters area{ event, rectangle, reinterpret_cast<const unsigned char*>("\x05Sheet"), &data };
        OleToolsEntry(kOleSelectorAreaEvent, &area, &globals);
        int32_t answer = 0;
        std::memcpy(&answer, event + 2, 4);
        EXPECT_EQ(answer, c.answer) << c.code;
    }
    EXPECT_EQ(static_cast<OleToolsGlobals*>(globals)->areaCount, 0) << "one area made and gone";

    int32_t area = 1;
    // The path has a length byte in front: 4, then "a.xs".
    unsigned char path[256] = { 4, 'a', '.', 'x', 's' };
    void* arguments[2] = { &area, path };
    int32_t result = 0;
    // The 2 is the number of arguments, and the array holds the address of each, not its value.
    // The answer goes into result.
    PluginCommandParameters insert{ arguments, &result, 2, 0 };
    OleToolsEntry(kOleCommandInsertFile, &insert, &globals);
    EXPECT_EQ(result, kOleErrNotUsable);
    int16_t width = 5;
    int16_t height = 6;
    void* sizeArguments[3] = { &area, &width, &height };
    // This command gives its answer through its second and third arguments, so it has no result
    // address, and the call has to manage with null there.
    PluginCommandParameters size{ sizeArguments, nullptr, 3, 0 };
    OleToolsEntry(kOleCommandObjectSize, &size, &globals);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // The array still has three entries but the count says 1. The count decides, so width must
    // keep its 5 although its address could be found.
    PluginCommandParameters few{ sizeArguments, nullptr, 1, 0 };
    width = 5;
    OleToolsEntry(kOleCommandObjectSize, &few, &globals);
    EXPECT_EQ(width, 5) << "an argument the call does not have is not written";
    EXPECT_STREQ(OleNotUsableText(), "Ole initialisation failed. Windows 95 or Windows NT 3.5.1 is mandatory.");
}

// Without the program's web server and quick report behind them (the
// composition root hands those in), their selectors answer as an absent
// service and make nothing; the word of 175 and the context values of 176
// need neither.
TEST(HostEntryServicesTest, WebServerAndQuickReportSelectorsAnswerAsAbsentServicesWithoutTheirLayers)
{
    // The answers in the table hold only while no delegate is set. Another test that installed one
    // in this process would change them, so the test stops here at once.
    ASSERT_FALSE(IsPluginWebServerDelegateSet());
    ASSERT_FALSE(IsPluginQuickReportDelegateSet());
    Handle document = TbNewHandleClear(64);
    // It has the right size for an area block, but the host did not make it. Size must not be
    // enough for it to be accepted.
    char stray[kQuickReportAreaBlockSize] = {};
    struct Case {
        int16_t selector;
        void* pointer;
        int32_t param1;
        int16_t error;
        int32_t param2;   // after the call; 5 was given
    };
    // 175 takes only what fits in 16 bits: 70000 is refused and -12 accepted. 176 succeeds and
    // replaces the 5 in param2 by 0. The rows with stray, null and the document handle show that
    // the area selectors know only blocks the host made.
    const Case cases[] = {
        { 170, nullptr, 0, -1, 5 }, { 171, nullptr, 0, -1, 5 },   // no routine fits a 32-bit word
        { 172, nullptr, 0, -1, 5 }, { 173, nullptr, 0, -1, 5 }, { 174, nullptr, 0, -1, 5 },
        { 177, nullptr, -1, -1, 5 },
        { 175, nullptr, 70000, -1, 5 }, { 175, nullptr, -12, 0, 5 },   // 16 bits
        { 176, nullptr, 9, 0, 0 },
        { 526, nullptr, 0, -1, 5 }, { 520, document, 64, -1, 5 }, { 519, document, 0, -1, 5 },
        { 521, stray, 0, -1, 5 }, { 527, stray, 0, -1, 5 }, { 522, stray, 0, -1, 5 }, { 530, stray, 0, -1, 5 },
        { 521, nullptr, 0, -1, 5 }, { 522, document, 0, -1, 5 },   // no block the host made
    };
    for (const Case& c : cases) {
        HostCall call;
        call.block.pointer = c.pointer;
        call.block.table = 1;
        call.block.field = 1;
        call.block.param1 = c.param1;
        call.block.param2 = 5;
        CallPluginEntry(c.selector, &call.block);
        EXPECT_EQ(call.block.error, c.error) << c.selector;
        EXPECT_EQ(call.block.param2, c.param2) << c.selector;
        if (c.selector == 522)
            EXPECT_EQ(call.block.dataHandle, nullptr);
        if (c.selector == 526)
            EXPECT_EQ(call.block.pointer, nullptr);
    }
    // None of the refused calls may have left an area block behind.
    EXPECT_EQ(CountReportAreaBlocks(), 0);
    HostCall word;
    CallPluginEntry(176, &word.block);
    EXPECT_EQ(word.block.name[0], 0);
    TbDisposeHandle(document);
}

// The services this client does not have answer -1 and write what a
// failure gives: no handle, no picture, no structure file's references, no
// frame-window entry, no part code, no settings text; the rest of the block
// stays as the plug-in left it.
TEST(HostEntryServicesTest, ServicesThisClientLacksAnswerAsAbsentAndWriteOnlyTheirFailure)
{
    int marker = 0;
    struct Case {
        int16_t selector;
        bool pointerCleared;
        int32_t param1;    // after the call; 9 was given
        int16_t table;     // after; 3 was given
        int16_t field;     // after; 4 was given
        int16_t word;      // after; 6 was given
        uint8_t nameLength;   // after; 1 was given
    };
    // Every row answers -1, and most leave the rest as given. The others write one failure value:
    // 346 sets table and field to -1, 445 sets field to 0, 300 sets the word to 0, 563 empties the
    // name, and 254 and 402 set param1 to 0. 130 clears both the pointer and param1.
    const Case cases[] = {
        { 102, true, 9, 3, 4, 6, 1 }, { 103, false, 9, 3, 4, 6, 1 },     // the server's numbered records
        { 130, true, 0, 3, 4, 6, 1 },                                      // print settings
        { 581, true, 9, 3, 4, 6, 1 }, { 582, false, 9, 3, 4, 6, 1 }, { 584, false, 9, 3, 4, 6, 1 },
        { 563, false, 9, 3, 4, 6, 0 }, { 564, false, 9, 3, 4, 6, 1 },
        { 346, false, 9, -1, -1, 6, 1 }, { 349, false, 9, 3, 4, 6, 1 }, { 350, false, 9, 3, 4, 6, 1 },
        { 351, false, 9, 3, 4, 6, 1 }, { 352, false, 9, 3, 4, 6, 1 },     // structure files
        { 254, false, 0, 3, 4, 6, 1 }, { 402, false, 0, 3, 4, 6, 1 },     // pictures
        { 379, true, 9, 3, 4, 6, 1 }, { 380, false, 9, 3, 4, 6, 1 }, { 600, false, 9, 3, 4, 6, 1 },
        { 445, false, 9, 3, 0, 6, 1 }, { 446, false, 9, 3, 4, 6, 1 }, { 300, false, 9, 3, 4, 0, 1 },
        { 220, false, 9, 3, 4, 6, 1 }, { 415, false, 9, 3, 4, 6, 1 }, { 601, true, 9, 3, 4, 6, 1 },
        { 32, false, 9, 3, 4, 6, 1 }, { 167, false, 9, 3, 4, 6, 1 },       // methods and tables
        { 162, false, 9, 3, 4, 6, 1 },                                     // no handle
    };
    for (const Case& c : cases) {
        HostCall call;
        // All checked fields are filled with values that differ from the failure values, so both a
        // missing write and one too many are noticed.
        call.block.pointer = &marker;
        call.block.param1 = 9;
        call.block.param2 = 5;
        call.block.table = 3;
        call.block.field = 4;
        call.block.wordValue = 6;
        SetPascalText(call.block.name, "n");
        CallPluginEntry(c.selector, &call.block);
        EXPECT_EQ(call.block.error, -1) << c.selector;
        EXPECT_EQ(call.block.pointer == nullptr, c.pointerCleared) << c.selector;
        EXPECT_EQ(call.block.param1, c.param1) << c.selector;
        EXPECT_EQ(call.block.table, c.table) << c.selector;
        EXPECT_EQ(call.block.field, c.field) << c.selector;
        EXPECT_EQ(call.block.wordValue, c.word) << c.selector;
        EXPECT_EQ(call.block.name[0], c.nameLength) << c.selector;
    }
    // 130 leaves the resolutions a plug-in did not ask for.
    HostCall unasked;
    // -2 marks a resolution that was not asked for and must survive, while the 9 in the table
    // above was turned into 0.
    unasked.block.param1 = -2;
    unasked.block.param2 = -2;
    CallPluginEntry(130, &unasked.block);
    EXPECT_EQ(unasked.block.param1, -2);
    EXPECT_EQ(unasked.block.param2, -2);
    // The printer's job variants take and give back the printer as 104,
    // 120 and 105 do, and open no job.
    for (int16_t selector : { int16_t(558), int16_t(557), int16_t(556), int16_t(557) }) {
        HostCall job;
        job.block.param2 = 5;
        CallPluginEntry(selector, &job.block);
        EXPECT_EQ(job.block.error, 0) << selector;
        // 558 and 556 turn the 5 into 0, while 557 leaves it. 557 comes after each of them, so it
        // is tried twice with a different call before it.
        EXPECT_EQ(job.block.param2, selector == 557 ? 5 : 0) << selector;
    }
    // Outside a process the host keeps nothing for a plug-in.
    for (int16_t selector : { int16_t(24), int16_t(25), int16_t(57), int16_t(121), int16_t(561), int16_t(537) }) {
        HostCall state;
        state.block.pointer = &marker;
        CallPluginEntry(selector, &state.block);
        EXPECT_EQ(state.block.error, -1) << selector;
        // For 57, 121 and 537 only the error is checked; the other three must also clear the
        // pointer.
        if (selector != 57 && selector != 121 && selector != 537)
            EXPECT_EQ(state.block.pointer, nullptr) << selector;
    }
    HostCall setting;
    CallPluginEntry(164, &setting.block);
    EXPECT_EQ(setting.block.param1, -1);
    // A token block of this program's needs no conversion; no text-edit
    // record is made of one.
    Handle tokens = TbNewHandleClear(8);
    HostCall order;
    // The table above gave 162 the address of a local variable and got -1. With a real handle it
    // succeeds and gives back the very same handle, not a copy.
    order.block.pointer = tokens;
    CallPluginEntry(162, &order.block);
    EXPECT_EQ(order.block.error, 0);
    EXPECT_EQ(order.block.pointer, tokens);
    HostCall edit;
    edit.block.pointer = tokens;
    CallPluginEntry(116, &edit.block);
    EXPECT_EQ(edit.block.pointer, nullptr);
    // One disposal is enough: 162 returned the handle it was given and 116 made nothing of it, so
    // it still belongs to the test.
    TbDisposeHandle(tokens);
}

// The desktop's opener, here a program that records its one argument: web
// addresses with their path encoded unless asked as they stand, documents
// as they are; an option-like text and what is no handle open nothing.
TEST(HostEntryServicesTest, TextsOpenWithTheDesktopsOpenerAsTheirOneArgument)
{
    char pattern[] = "/tmp/kq-shellopen-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string opener = folder + "/opener";
    // The script first writes its argument to "partial" and then renames it to "opened". A rename
    // within one folder happens in one step, so the waiting loop cannot find a file that is only
    // half written. printf '%s' adds no line end that would spoil the comparison.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << folder << "/partial' && mv '" << folder
                          << "/partial' '" << folder << "/opened'\n";
    // The stream makes an ordinary file; without the right to execute it the opener could not be
    // started.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // The two variables name the opener for web addresses and for documents. Both point to the
    // same script, so one record file serves all cases.
    ASSERT_EQ(setenv("KQ_WEB_BROWSER", opener.c_str(), 1), 0);
    ASSERT_EQ(setenv("KQ_FILE_BROWSER", opener.c_str(), 1), 0);
    constexpr int32_t kUrl = 0x55524C20;
    struct Case {
        const char* text;
        int32_t kind;
        int32_t asIs;
        const char* opened;   // null: nothing opens, -1
    };
    // The same address is given twice to show param2: with 0 the space becomes %20, with 1 it
    // stays. The document path keeps its space without being asked. "-rf" could be taken for an
    // option by the opener and is refused.
    const Case cases[] = {
        { "http://host/a b", kUrl, 0, "http://host/a%20b" },
        { "http://host/a b", kUrl, 1, "http://host/a b" },
        { "/tmp/a b.txt", 0, 0, "/tmp/a b.txt" },
        { "-rf", 0, 0, nullptr },
        { "", kUrl, 0, nullptr },
    };
    const std::string opened = folder + "/opened";
    for (const Case& c : cases) {
        Handle text = TbNewHandle(int32_t(std::strlen(c.text) + 1));
        std::memcpy(*text, c.text, std::strlen(c.text) + 1);
        HostCall call;
        call.block.pointer = text;
        call.block.param1 = c.kind;
        call.block.param2 = c.asIs;
        CallPluginEntry(264, &call.block);
        // The text goes away while the opener may still be running, so the call must not need the
        // handle once it has returned.
        TbDisposeHandle(text);
        EXPECT_EQ(call.block.error, c.opened != nullptr ? 0 : -1) << c.text;
        if (c.opened == nullptr)
            continue;
        // The opener runs by itself: its record appears when it is done.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waits in steps of 5 ms for at most 60 seconds. If the file never comes, the text read
        // below is empty and the comparison fails, so the test cannot hang.
        while (!std::filesystem::exists(opened) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(opened);
        const std::string argument((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(argument, c.opened);
        // The next case waits for this name to appear, so a record left here would be read as its
        // own.
        std::filesystem::remove(opened);
    }
    // The characters look like the start of an address, but the pointer is to a local array and
    // not to a handle, so nothing may be opened.
    char stray[8] = "http:/";
    HostCall call;
    call.block.pointer = stray;
    call.block.param1 = kUrl;
    CallPluginEntry(264, &call.block);
    EXPECT_EQ(call.block.error, -1);
    unsetenv("KQ_WEB_BROWSER");
    unsetenv("KQ_FILE_BROWSER");
    std::filesystem::remove_all(folder);
}

// A picture's direct-pixel component sizes held to 8 in place, and a
// picture made a GIF file; metafiles and what is no handle are refused.
TEST(HostEntryServicesTest, PicturesAreHeldToEightBitComponentsAndBecomeGifs)
{
    std::ifstream in(std::string(KQ_PICTURE_FIXTURES) + "/two-direct-bits-16.pict", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fixture that cannot be opened gives no bytes at all; stopping here keeps the header from
    // being worked on in a block too small for it.
    ASSERT_GT(bytes.size(), 40u);
    Handle picture = TbNewHandle(int32_t(bytes.size()));
    std::memcpy(*picture, bytes.data(), bytes.size());
    SwapPictHeader(*picture, uint32_t(bytes.size()));
    char stack[16] = {};
    struct Case {
        void* pointer;
        int16_t error;
    };
    // The order matters. The first call changes the picture in place and answers 1, the second
    // finds nothing left to change and answers 0. Null is answered with 0 as well, and only the
    // stack address is an error.
    const Case caps[] = { { picture, 1 }, { picture, 0 }, { nullptr, 0 }, { stack, -1 } };
    for (const Case& c : caps) {
        HostCall call;
        call.block.pointer = c.pointer;
        CallPluginEntry(562, &call.block);
        EXPECT_EQ(call.block.error, c.error);
    }
    struct Conversion {
        void* pointer;
        uint32_t kind;
        int32_t made;
        int16_t error;
    };
    // The kind is four characters packed into 32 bits. Only the first row makes a picture; the
    // metafile kinds are refused even for a good picture, and a bad or null pointer even for a
    // good kind.
    const Conversion conversions[] = {
        { picture, 0x47494620, 1, 0 },   // 'GIF ': anything but the others
        { picture, 0x574D4620, 0, -1 }, { picture, 0x454D4620, 0, -1 },   // metafiles
        { stack, 0x47494620, 0, -1 }, { nullptr, 0x47494620, 0, -1 },
    };
    for (const Conversion& c : conversions) {
        HostCall call;
        call.block.pointer = c.pointer;
        call.block.param2 = int32_t(c.kind);
        // The 9 must be replaced by 1 when a picture was made and by 0 when not.
        call.block.param1 = 9;
        CallPluginEntry(254, &call.block);
        EXPECT_EQ(call.block.error, c.error) << c.kind;
        EXPECT_EQ(call.block.param1, c.made) << c.kind;
        EXPECT_EQ(call.block.dataHandle != nullptr, c.made == 1) << c.kind;
        if (call.block.dataHandle != nullptr) {
            // A GIF file starts with this six-byte signature. The handle's data has no ending zero
            // to rely on, so the length is given.
            EXPECT_EQ(std::string(*call.block.dataHandle, 6), "GIF89a");
            EXPECT_EQ(call.block.dataLength, TbGetHandleSize(call.block.dataHandle));
            // The new handle is the caller's. The source picture is not used up by the conversion
            // and is disposed of once, after the loop.
            TbDisposeHandle(call.block.dataHandle);
        }
    }
    TbDisposeHandle(picture);
}

} // namespace
