// The find and replace values: made once, empty, kept between the
// dialogs, and freed only when they exist.
#include "language/runtime/SearchValues.h"

#include "framework/core/VArrayString.h"
#include "framework/core/VText.h"

#include <gtest/gtest.h>

namespace SearchValuesTest_local {

namespace {

TEST(SearchValuesTest, TheValuesAreMadeOnceAndFreedOnlyWhenTheyExist)
{
    FreeFindReplaceValues();   // before any dialog: nothing happens
    EXPECT_EQ(SearchFindText(), nullptr);
    InitFindReplaceValues();
    VText* find = SearchFindText();
    ASSERT_NE(find, nullptr);
    ASSERT_NE(SearchReplaceText(), nullptr);
    ASSERT_NE(SearchFindHistory(), nullptr);
    ASSERT_NE(SearchReplaceHistory(), nullptr);
    EXPECT_EQ(find->GetLength(), 0);
    EXPECT_EQ(SearchFindHistory()->GetCount(), 0);
    InitFindReplaceValues();   // a second time: the same values
    EXPECT_EQ(SearchFindText(), find);
    FreeFindReplaceValues();
    EXPECT_EQ(SearchFindText(), nullptr);
    EXPECT_EQ(SearchReplaceHistory(), nullptr);
}

} // namespace

} // namespace SearchValuesTest_local
