/*
 * Checks that the error stack keeps errors in the order pushed, counts them from 1, and can give a
 * stream copies that outlive the stack they came from.
 */
#include "framework/core/VFileErrorStack.h"

#include "FileTestSupport.h"
#include "framework/core/VFileError.h"
#include "framework/core/VPtrStream.h"

namespace {

// Fills in all four fields, so that a copy can be checked field by field. The tests pass the
// result to Push and do not delete it themselves.
VFileError* NewError(int32_t osError, const char* path)
{
    auto* error = new VFileError();
    error->SetOSError(osError);
    error->SetError(-1);
    error->SetPath(Text(path));
    error->SetMessage(Text("message"));
    return error;
}

TEST(VFileErrorStackTest, KeepsErrorsOldestFirst)
{
    VFileErrorStack stack;
    EXPECT_EQ(stack.GetCount(), 0);
    EXPECT_EQ(stack.GetAt(1), nullptr);
    stack.Push(NewError(2, "/a"));
    stack.Push(NewError(13, "/b"));
    // A null error is ignored; the count stays 2.
    stack.Push(nullptr);
    ASSERT_EQ(stack.GetCount(), 2);
    EXPECT_EQ(stack.GetAt(1)->GetOSError(), 2);
    EXPECT_EQ(stack.GetAt(2)->GetOSError(), 13);
    // Positions run from 1 to the count, so 0 and 3 both give null.
    EXPECT_EQ(stack.GetAt(0), nullptr);
    EXPECT_EQ(stack.GetAt(3), nullptr);
    stack.Clear();
    EXPECT_EQ(stack.GetCount(), 0);
    stack.Push(NewError(5, "/c"));
    EXPECT_EQ(stack.GetCount(), 1) << "a cleared stack is used again";
}

TEST(VFileErrorStackTest, StreamsKeepCopiesOfFileErrors)
{
    VPtrStream stream("x", 1);
    EXPECT_EQ(stream.ErrorStack().GetCount(), 0);
    {
        // The inner scope destroys the source stack before the copy is read, so the values checked
        // below must be the stream's own.
        VFileErrorStack fileErrors;
        fileErrors.Push(NewError(28, "/full"));
        stream.ErrorStack().PushCopy(*fileErrors.GetAt(1));
    }
    ASSERT_EQ(stream.ErrorStack().GetCount(), 1);
    VFileError* copy = stream.ErrorStack().GetAt(1);
    EXPECT_EQ(copy->GetOSError(), 28);
    EXPECT_EQ(copy->GetError(), -1);
    VText text;
    copy->GetPath(text);
    EXPECT_EQ(Utf8(text), "/full");
    copy->GetMessage(text);
    EXPECT_EQ(Utf8(text), "message");
}

} // namespace
