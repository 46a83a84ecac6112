// Expression objects in their stored form, read and written without an
// engine: both tags, both byte orders and the old form's format numbers.
#include "db/engine/VEngineDelegate.h"
#include "db/engine/VEngineTasks.h"

#include "framework/core/VHandleStream.h"
#include "framework/core/VStr.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The stored form written field by field in the stream order given.
Handle StoredForm(int16_t order, uint32_t tag, int16_t table, int16_t field, int16_t oldFormat,
    const char* format, const char* tokens)
{
    // The stream works on the address of h, so the block it fills is the one returned. The caller
    // owns it and must release it with TbDisposeHandle.
    Handle h = nullptr;
    VHandleStream stream(&h);
    // The checks here are EXPECT and not ASSERT, because a fatal gtest check returns without a
    // value and does not compile in a function that returns a Handle.
    EXPECT_EQ(stream.OpenWriting(), 0);
    // The order has to be set before the tag is written, so that the tag itself is stored in that
    // order and can tell the reader which one was used.
    stream.SetByteOrder(order, kStreamOrderHost);
    stream.PutLong(int32_t(tag));
    stream.PutWord(table);
    stream.PutWord(field);
    // Both branches write two bytes, so the text that follows starts at the same offset under
    // either tag. With the current tag oldFormat is ignored, and the 7 and 2 are what the tests
    // expect back.
    if (tag == kEngineObjectTag) {
        stream.PutByte(7);
        stream.PutByte(2);
    } else {
        stream.PutWord(oldFormat);
    }
    VStr<255> text;
    text.FromMacCString(format);
    EXPECT_EQ(text.WriteToStream(stream, 0), 0);
    // The tokens are stored as a long count followed by the bytes, without a terminator. An empty
    // string leaves just the zero count, which must read back as a null Tokens().
    const int32_t size = int32_t(std::strlen(tokens));
    stream.PutLong(size);
    if (size > 0)
        stream.PutData(tokens, uint32_t(size));
    EXPECT_EQ(stream.CloseWriting(true), 0);
    return h;
}

int16_t ReadObject(Handle h, int16_t order, VEngineObject* object)
{
    VHandleStream stream(&h);
    EXPECT_EQ(stream.OpenReading(), 0);
    stream.SetByteOrder(order, kStreamOrderHost);
    // The error is kept before the stream is closed and goes back unchecked, so that tests can
    // expect a refusal as well as a success.
    const int16_t err = object->ReadFromStream(stream, 0);
    (void)stream.CloseReading();   // a memory stream closes without error
    return err;
}

TEST(VEngineTasksTest, StoredObjectsReadInEitherByteOrder)
{
    for (int16_t order : { int16_t(1), int16_t(2) }) {
        Handle h = StoredForm(order, kEngineObjectTag, 3, 4, 0, "yes;no", "TOKENS");
        VEngineObject object;
        // Read with the other order first: the tag tells, and the rest follows.
        EXPECT_EQ(ReadObject(h, order == 1 ? 2 : 1, &object), 0) << order;
        EXPECT_EQ(object.Table(), 3);
        EXPECT_EQ(object.Field(), 4);
        EXPECT_EQ(object.DateFormat(), 7);
        EXPECT_EQ(object.TimeFormat(), 2);
        char format[32];
        object.DisplayFormat().ToCString(format, sizeof format, kCharSetMacRoman);
        EXPECT_STREQ(format, "yes;no");
        // This check is fatal because the next line asks for the size of the handle.
        ASSERT_NE(object.Tokens(), nullptr);
        EXPECT_EQ(TbGetHandleSize(object.Tokens()), 6);
        TbDisposeHandle(h);
    }
}

TEST(VEngineTasksTest, OldFormatNumbersSplitIntoDateAndTimeFormats)
{
    struct Case {
        int16_t number;
        uint8_t date;
        uint8_t time;
    };
    // The hundreds choose the format and the rest is its number: 105 gives date format 5 and no
    // time format, 203 gives time format 3 and no date format, and 0 gives neither.
    const Case cases[] = { { 105, 5, 0 }, { 203, 0, 3 }, { 0, 0, 0 } };
    for (const Case& c : cases) {
        Handle h = StoredForm(1, kEngineObjectOldTag, 1, 1, c.number, "", "");
        VEngineObject object;
        EXPECT_EQ(ReadObject(h, 1, &object), 0) << c.number;
        EXPECT_EQ(object.DateFormat(), c.date) << c.number;
        EXPECT_EQ(object.TimeFormat(), c.time) << c.number;
        EXPECT_EQ(object.Tokens(), nullptr);
        TbDisposeHandle(h);
    }
}

TEST(VEngineTasksTest, WrittenObjectsReadBackAndUnknownTagsAreRefused)
{
    Handle h = StoredForm(1, kEngineObjectTag, 2, 9, 0, "0.00", "AB");
    VEngineObject object;
    ASSERT_EQ(ReadObject(h, 1, &object), 0);
    TbDisposeHandle(h);
    Handle copy = nullptr;
    {
        // No byte order is set on this stream, and the copy is later read with order 2. That works
        // because the reader finds the order from the tag.
        VHandleStream out(&copy);
        ASSERT_EQ(out.OpenWriting(), 0);
        EXPECT_EQ(object.WriteToStream(out, 0), 0);
        EXPECT_EQ(out.CloseWriting(true), 0);
    }
    VEngineObject again;
    ASSERT_EQ(ReadObject(copy, 2, &again), 0);
    EXPECT_EQ(again.Table(), 2);
    EXPECT_EQ(again.Field(), 9);
    EXPECT_EQ(TbGetHandleSize(again.Tokens()), 2);
    TbDisposeHandle(copy);

    // Apart from its tag this form is complete and names table 1, so a Table() of 0 afterwards
    // shows that nothing of it was kept.
    Handle wrong = StoredForm(1, FourCC("6OBJ"), 1, 1, 0, "", "");
    VEngineObject refused;
    EXPECT_NE(ReadObject(wrong, 1, &refused), 0);
    EXPECT_EQ(refused.Table(), 0) << "an unknown tag leaves the object cleared";
    TbDisposeHandle(wrong);

    // Six bytes hold the tag and one word, so the form ends before the field number.
    Handle cut = TbNewHandle(6);
    std::memcpy(*cut, "5OBJ\0\1", 6);
    VEngineObject shortOne;
    EXPECT_NE(ReadObject(cut, 1, &shortOne), 0) << "a form cut short";
    TbDisposeHandle(cut);
}

TEST(VEngineTasksTest, TheObjectDialogRunsThroughItsHook)
{
    VEngineObject object;
    EXPECT_EQ(HostEditEngineObject(&object), 0) << "no dialog: cancelled";
    // A local class cannot use the automatic variables of the function around it, so the pointer
    // it records has to be static.
    static VEngineObject* sEdited = nullptr;
    class EditingDelegate final : public NullVEngineDelegate {
    public:
        int32_t EditObject(VEngineObject* edited) override
        {
            sEdited = edited;
            return 1;
        }
    } editing;
    SetVEngineDelegate(editing);
    EXPECT_EQ(HostEditEngineObject(&object), 1);
    EXPECT_EQ(sEdited, &object);
    // The delegate answers 1 to whatever it is given, so this 0 shows that a null object does not
    // get its answer.
    EXPECT_EQ(HostEditEngineObject(nullptr), 0);
    // The delegate is shared by the whole program, so it is put back before the test ends. The
    // checks above do not stop the test, so a failure still reaches this line.
    ResetVEngineDelegate();
}

} // namespace
