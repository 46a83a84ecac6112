/*
 * Checks how entry filters are compiled from their text form and how they steer typing, clicking,
 * inserting and reading back a value. Compile() yields a filter and its mask; a test puts the mask
 * into a TestEditor, merges a value into it and then sends keys or clicks through the filter
 * functions, which reach the editor through its overrides. The tests compare the text, caret and
 * beep count left there. A positioned filter needs its mask in the editor before the first merge,
 * while a filter without positions starts from an empty text.
 */
#include "db/EntryFilters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The cast through uint8_t keeps a byte above 127 from being sign-extended where char is signed.
std::u16string U(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p != '\0'; ++p)
        out.push_back(char16_t(uint8_t(*p)));
    return out;
}

std::string A(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(char(c));
    return out;
}

// A one-line editor: text, selection; a key it is given types or erases.
class TestEditor : public EntryTextEditor {
public:
    std::u16string Text() const override { return fText; }
    void SetText(const std::u16string& text) override { fText = text; }
    void GetSelection(int32_t* start, int32_t* end) const override
    {
        *start = fStart;
        *end = fEnd;
    }
    void SetSelection(int32_t start, int32_t end) override
    {
        fStart = start;
        fEnd = end;
    }
    // Backspace erases the one character before the caret and does nothing at position 0; a
    // selected range is not removed. Codes below 32 other than backspace change no text, but still
    // collapse the selection to its start.
    void DefaultKey(uint16_t key, int16_t) override
    {
        if (key == kKeyBackspace) {
            if (fStart > 0)
                fText.erase(size_t(--fStart), 1);
        } else if (key >= 32) {
            fText.insert(size_t(fStart), 1, char16_t(key));
            ++fStart;
        }
        fEnd = fStart;
    }
    void ReplaceSelection(const std::u16string& characters) override
    {
        fText.replace(size_t(fStart), size_t(fEnd - fStart), characters);
        fStart = fEnd = fStart + int32_t(characters.size());
    }
    void Beep(int16_t) override { ++fBeeps; }
    int32_t HeightInLines() const override { return 1; }
    int32_t TextLines() const override { return 1; }

    std::u16string fText;
    int32_t fStart = 0;
    int32_t fEnd = 0;
    int fBeeps = 0;
};

// Owns the filter and frees it through DisposeEntryFilter, so a pointer taken from it is good only
// while the Compiled lives.
struct Compiled {
    std::unique_ptr<EntryFilter, void (*)(EntryFilter*)> filter{nullptr, DisposeEntryFilter};
    std::string mask;
};

Compiled Compile(const char* text)
{
    unsigned char pascal[256];
    // The length goes into one byte in front of the text, so text may have at most 255 characters:
    // "&9" becomes 2, '&', '9'.
    pascal[0] = uint8_t(std::strlen(text));
    std::memcpy(pascal + 1, text, pascal[0]);
    unsigned char mask[256];
    Compiled out;
    out.filter.reset(CompileEntryFilter(pascal, mask));
    out.mask.assign(reinterpret_cast<const char*>(mask + 1), mask[0]);
    return out;
}

// Types each character of keys into the editor through the filter.
bool Type(TestEditor& editor, EntryFilter* filter, const char* keys)
{
    // Holds the result of the last key alone; earlier results are overwritten, and empty keys give
    // false.
    bool pastEnd = false;
    for (const char* p = keys; *p != '\0'; ++p)
        pastEnd = FilteredTextKey(uint8_t(*p), editor, 0, filter);
    return pastEnd;
}

TEST(EntryFilters, FiltersCompileIntoEntriesAndMasks)
{
    Compiled phone = Compile("(###) ###-####");
    EXPECT_EQ(phone.mask, "(___) ___-____");
    ASSERT_EQ(phone.filter->count, 6);
    struct Expected {
        uint8_t kind;
        int16_t first, last;
    };
    // Kind 1 entries cover fixed characters and kind 0 entries input positions, both ends
    // included: 1 to 3 is the first ###, 4 to 5 the ") ". The kind 0 runs hold 3 + 3 + 4 = 10
    // positions, the count expected below.
    const Expected expected[] = {{1, 0, 0}, {0, 1, 3}, {1, 4, 5}, {0, 6, 8}, {1, 9, 9}, {0, 10, 13}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(phone.filter->entries[size_t(i)].kind, expected[i].kind) << i;
        EXPECT_EQ(phone.filter->entries[size_t(i)].first, expected[i].first) << i;
        EXPECT_EQ(phone.filter->entries[size_t(i)].last, expected[i].last) << i;
    }
    EXPECT_EQ(CountFilterPositions(phone.filter.get()), 10);

    EXPECT_EQ(Compile("!*###").mask, "***");
    Compiled digits = Compile("&9");
    EXPECT_FALSE(FilterHasPositions(digits.filter.get()));
    EXPECT_EQ(CountFilterPositions(digits.filter.get()), -1);
    EXPECT_EQ(digits.mask, "");

    Compiled set = Compile("&\"a-f;x\"");
    const EntryFilterEntry& entry = set.filter->entries[0];
    std::string taken;
    for (int c = 32; c < 127; ++c) {
        if (FilterAllows(entry, uint16_t(c)))
            taken.push_back(char(c));
    }
    EXPECT_EQ(taken, "abcdefx");
    EXPECT_TRUE(FilterAllows(Compile("&\"-;z\"").filter->entries[0], '-')) << "a leading - is itself";
}

TEST(EntryFilters, TypingFollowsThePositions)
{
    Compiled upper = Compile("~A##");
    TestEditor editor;
    editor.fText = U(upper.mask.c_str());
    ASSERT_TRUE(MergeIntoFilteredText(u"", editor, upper.filter.get(), true));
    EXPECT_EQ(editor.fStart, 0);
    Type(editor, upper.filter.get(), "1a");
    EXPECT_EQ(A(editor.fText), "A_") << "digits refused, letters turned to upper case";
    EXPECT_TRUE(Type(editor, upper.filter.get(), "b")) << "past the last position";
    EXPECT_EQ(A(editor.fText), "AB");
    EXPECT_EQ(editor.fStart, 2) << "the caret at the end";
    EXPECT_TRUE(Type(editor, upper.filter.get(), "c"));

    Compiled phone = Compile("(###) ###-####");
    TestEditor line;
    line.fText = U(phone.mask.c_str());
    MergeIntoFilteredText(u"", line, phone.filter.get(), true);
    EXPECT_EQ(line.fStart, 1);
    Type(line, phone.filter.get(), "0123");
    EXPECT_EQ(A(line.fText), "(012) 3__-____") << "the fixed characters are jumped over";
    // After 0123 the digits stand at 1, 2, 3 and 6. Two backspaces erase only the 3 at index 6;
    // the caret ends at index 3, before the 2, which stays in place.
    FilteredTextKey(kKeyBackspace, line, 0, phone.filter.get());
    FilteredTextKey(kKeyBackspace, line, 0, phone.filter.get());
    EXPECT_EQ(A(line.fText), "(012) ___-____");
    EXPECT_EQ(line.fStart, 3) << "back across the fixed characters";
    std::u16string value;
    ExtractFilteredValue(line.fText, &value, phone.filter.get());
    EXPECT_EQ(A(value), "012_______");

    // A click on a fixed character goes to the next input position.
    line.SetSelection(4, 4);
    FilteredTextClick(line, phone.filter.get());
    EXPECT_EQ(line.fStart, 6);
}

TEST(EntryFilters, ValuesAreLaidIntoTheMask)
{
    Compiled phone = Compile("&9(###) ###-####");
    TestEditor editor;
    editor.fText = U(phone.mask.c_str());
    MergeIntoFilteredText(u"555x1234567", editor, phone.filter.get(), true);
    EXPECT_EQ(A(editor.fText), "(555) 123-4567") << "characters outside the set are skipped";
}

TEST(EntryFilters, FiltersWithoutPositionsFilterSingleCharacters)
{
    Compiled digits = Compile("&9");
    TestEditor editor;
    Type(editor, digits.filter.get(), "a1b2");
    EXPECT_EQ(A(editor.fText), "12");
    EXPECT_TRUE(InsertAllowedChars(u"a1b2", editor, digits.filter.get()));
    EXPECT_EQ(A(editor.fText), "1212");

    // A maximum length refuses further keys with a beep.
    digits.filter->position = 4;
    // In a filter without positions, position serves as the length limit: the text already has 4
    // characters, so the 9 is refused, yet backspace still works.
    Type(editor, digits.filter.get(), "9");
    EXPECT_EQ(A(editor.fText), "1212");
    EXPECT_EQ(editor.fBeeps, 1);
    FilteredTextKey(kKeyBackspace, editor, 0, digits.filter.get());
    EXPECT_EQ(A(editor.fText), "121");

    Compiled positioned = Compile("##");
    EXPECT_FALSE(InsertAllowedChars(u"12", editor, positioned.filter.get()));
}

} // namespace
