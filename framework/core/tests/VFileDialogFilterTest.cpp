// The file dialogs' filters over a system object's file-type table: the
// patterns the open and save dialogs show, the filter chosen for a type,
// and the types a filter registers for itself, gone with it.
#include "framework/core/VFileDialogFilter.h"

#include "framework/core/VSystem.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace VFileDialogFilterTest_local {

namespace file_dialog_filter_test {

// Puts a system object of its own in place of the global one, with three known file types, so the
// results do not depend on the types a program registers. The old pointer is put back in TearDown,
// before the fixture's system object is destroyed.
class VFileDialogFilterTest : public testing::Test {
protected:
    void SetUp() override
    {
        fSaved = gSystem;
        gSystem = &fSystem;
        fSystem.AddFileType(FourCC("TEXT"), FourCC("TXT "), FourCC("TEXT"));
        fSystem.AddFileType(FourCC("PICT"), FourCC("PCT "), FourCC("PICT"));
        // The entry for any type has no extension, which is why filters on it show "*.*" and not a
        // pattern made from a code.
        fSystem.AddFileType(kFileTypeAny, 0, kFileTypeAny);
    }
    void TearDown() override { gSystem = fSaved; }

    VSystem fSystem{"C"};
    VSystem* fSaved = nullptr;
};

TEST_F(VFileDialogFilterTest, ThePatternsListTheTypesExtensionsOrEveryFile)
{
    VFileDialogFilter filter;
    auto both = std::make_unique<VFileFilter>("Text and pictures", FourCC("TEXT"), 0);
    both->AddType(FourCC("PICT"), 0);
    both->AddType(FourCC("NONE"), 0);   // not in the table: left out
    filter.AddFilter(std::move(both));
    filter.AddFilter(std::make_unique<VFileFilter>("Any", kFileTypeAny, 0));
    filter.AddFilter(std::make_unique<VFileFilter>("Nothing", 0, 0));
    struct Case {
        int32_t index;
        bool saving;
        const char* patterns;
    };
    // Filters are numbered from 1. Opening lists the extensions of all types in a filter, while
    // saving offers only the first, as a file is written as one type. A filter without types (3)
    // and a number past the last filter (4) both fall back to "*.*". The code "TXT " loses its
    // blank and becomes lowercase, giving "*.txt".
    const Case cases[] = {
        {1, false, "*.txt;*.pct"},
        {1, true, "*.txt"},
        {2, false, "*.*"},
        {3, false, "*.*"},
        {4, false, "*.*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(filter.PatternsOf(c.index, c.saving), c.patterns);
    }
    EXPECT_EQ(filter.LabelOf(1, false), "Text and pictures (*.txt;*.pct)");
    // The unknown type was never stored in the filter, so it is not merely skipped when the
    // patterns are built.
    EXPECT_EQ(filter.FilterAt(1)->GetTypeCount(), 2);
}

TEST_F(VFileDialogFilterTest, AFilterForATypeIsChosenBestFirst)
{
    VFileDialogFilter filter;
    auto both = std::make_unique<VFileFilter>("Both", FourCC("TEXT"), 0);
    both->AddType(FourCC("PICT"), 0);
    filter.AddFilter(std::move(both));
    filter.AddFilter(std::make_unique<VFileFilter>("Pictures", FourCC("PICT"), 0));
    filter.SelectFilterForType(FourCC("PICT"));
    // 0 means that no filter was chosen and the default stands.
    EXPECT_EQ(filter.GetChosenIndexFilter(), 0) << "the default filter holds it already";
    // The default is now the pictures filter, which does not hold TEXT, so the search has to pick
    // filter 1.
    filter.SetDefaultIndexFilter(2);
    filter.SelectFilterForType(FourCC("TEXT"));
    EXPECT_EQ(filter.GetChosenIndexFilter(), 1);
    EXPECT_EQ(filter.GetChosenType(), FourCC("TEXT"));
    filter.SelectFilterForType(FourCC("JPEG"));
    // A type found in no filter clears the earlier choice instead of leaving filter 1 in place.
    EXPECT_EQ(filter.GetChosenIndexFilter(), 0);
}

TEST_F(VFileDialogFilterTest, CodesTheTableLacksAreRegisteredWhileTheFilterLives)
{
    const int32_t before = fSystem.CountFileTypes();
    {
        VGetFileDialogFilter filter({FourCC("TEXT"), FourCC("QQQQ")}, {"Text", "Other"}, FileCodeKind::kTypeOrAlias);
        // TEXT is in the table already, so only QQQQ adds an entry.
        EXPECT_EQ(fSystem.CountFileTypes(), before + 1);
        EXPECT_EQ(filter.CountFilters(), 2);
        EXPECT_EQ(filter.FilterAt(1)->GetType(1), FourCC("TEXT"));
        EXPECT_NE(filter.FilterAt(2)->GetType(1), 0u);
        // The lowercase, zero-ended "txt" finds the entry stored as "TXT ", so neither case nor
        // padding matters in the lookup.
        VGetFileDialogFilter byExtension({FourCC("txt\0")}, {"Text"}, FileCodeKind::kExtension);
        EXPECT_EQ(byExtension.FilterAt(1)->GetType(1), FourCC("TEXT"));
    }
    // Both filters are gone at the closing brace, and the entry added for QQQQ went with them.
    EXPECT_EQ(fSystem.CountFileTypes(), before);
}

} // namespace file_dialog_filter_test

} // namespace VFileDialogFilterTest_local
