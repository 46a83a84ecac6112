/*
 * Checks text entry through a filter, whose mask mixes fixed characters with input positions, in
 * two implementations: the VFilteredTextEdit frame and the routines that work on a toolbox text
 * record. The table test sends the same keys, clicks and pastes to both and compares text, caret
 * and the result of the last key. The other tests look at who owns a filter, how a value is laid
 * into a mask and read back out, the hooks that tie an edit to a form object, very long texts and
 * the making of records. The port, the clip scrap and the delegate are shared state, which the
 * fixture sets up and takes down around each test.
 */
#include "db/FilteredTextEdit.h"

#include "framework/graphics/VRect.h"

#include "framework/core/VClic.h"
#include "framework/core/VClipScrap.h"
#include "framework/core/VText.h"

#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace FilteredTextEditTest_local {

namespace {

// Widens byte by byte. The step through uint8_t keeps a byte above 127 from being sign-extended
// where char is signed: 0xE9 becomes 0x00E9, not 0xFFE9.
std::u16string U(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p != '\0'; ++p)
        out.push_back(char16_t(uint8_t(*p)));
    return out;
}

// Units of 256 and above come out as '?', so the result has one character for each unit and a
// wrong unit shows up in a failed comparison instead of vanishing.
std::string A(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 256 ? char(c) : '?');
    return out;
}

std::string A(const VString& text)
{
    return A(TextEditUnitsOf(text));
}

VText S(const char* text)
{
    VText out;
    TextEditStringFromUnits(U(text), out);
    return out;
}

// The length comes from teLength, not from a terminating null, and a record without text bytes
// reads as an empty string.
std::string RecordText(const TbTextEditRecord* te)
{
    const uint8_t* bytes = TbTextEditText(te);
    return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), size_t(te->teLength)) : "";
}

using FilterPtr = std::unique_ptr<EntryFilter, void (*)(EntryFilter*)>;

// Turns a C string into the Pascal string the compiler of filters takes, and hands back the filter
// with its disposer attached. The mask comes out through the second argument, also as a Pascal
// string, so callers pass 256 bytes. The text may have at most 255 characters, since its length is
// stored in one byte.
FilterPtr Compile(const char* text, unsigned char* mask)
{
    unsigned char pascal[256];
    pascal[0] = uint8_t(std::strlen(text));
    std::memcpy(pascal + 1, text, pascal[0]);
    // An empty text is passed as a null pointer, not as a Pascal string of length 0.
    return FilterPtr(CompileEntryFilter(text[0] != '\0' ? pascal : nullptr, mask), DisposeEntryFilter);
}

// The test port the records take their font from.
class PortTest : public testing::Test {
protected:
    // Paste reads the global scrap, so it is pointed at the fixture's own and a test sees just
    // what it has put there itself.
    void SetUp() override
    {
        TbOpenPort(&fPort);
        gClipScrap = &fScrap;
    }
    // The global scrap pointer is cleared before fScrap is destroyed. The delegates that tests
    // install are locals and already gone by now, so the reset here also keeps a dangling one from
    // reaching the next test.
    void TearDown() override
    {
        gClipScrap = nullptr;
        TbClosePort(&fPort);
        ResetFilteredTextDelegate();
    }

    TbPortRecord fPort{};
    VClipScrap fScrap;
    VRect fBounds{0, 0, 200, 16};
};

// --- the same keys, clicks and pastes through both editors ---

enum class Step { kType, kKey, kClick, kPaste };

// One step of a case. The step decides which of the other two fields is read; the makers below
// leave the unused one null or 0.
struct Action {
    Step step;
    const char* text;   // kType, kPaste
    uint16_t key;       // kKey; kClick: the character index clicked
};

// One row for both editors. The caret is compared with the start of the selection, and pastEnd
// with the result of the last key; a click leaves that result as it was, and without a key it
// stays false.
struct EditCase {
    const char* what;
    const char* filter;
    std::vector<Action> actions;
    const char* expected;
    int32_t caret;
    bool pastEnd;
};

Action Type(const char* text) { return {Step::kType, text, 0}; }
Action Key(uint16_t key) { return {Step::kKey, nullptr, key}; }
Action Click(uint16_t index) { return {Step::kClick, nullptr, index}; }
Action Paste(const char* text) { return {Step::kPaste, text, 0}; }

using FilteredEditTest = PortTest;

// Each case builds a fresh frame and a fresh record, brings both to the same empty mask, replays
// the actions on the two in step and then holds both against one expected row. A difference
// between the implementations therefore fails on one side only, and the message says which.
TEST_F(FilteredEditTest, TheFrameAndTheRecordRoutinesEditAlike)
{
    // In "(###) ###-####" the input positions are 1 to 3, 6 to 8 and 10 to 13. Typing 0123 fills
    // 1, 2, 3 and then 6, which leaves the caret at 7. Two backspaces from there take out only the
    // 3: the caret ends at 3, in front of the 2, which stays. End stops at 13, the last position,
    // while filling that position moves the caret to 14 and reports past the end.
    const EditCase cases[] = {
        {"fixed characters are jumped over", "(###) ###-####", {Type("0123")}, "(012) 3__-____", 7, false},
        {"backspace goes back across fixed characters", "(###) ###-####",
            {Type("0123"), Key(kKeyBackspace), Key(kKeyBackspace)}, "(012) ___-____", 3, false},
        {"a click on a fixed character goes to the next input", "(###) ###-####", {Click(4)}, "(___) ___-____", 6,
            false},
        {"a click on an input position stays", "(###) ###-####", {Click(12)}, "(___) ___-____", 12, false},
        {"end goes to the last input position", "(###) ###-####", {Key(kKeyEnd)}, "(___) ___-____", 13, false},
        {"home goes to the first", "(###) ###-####", {Type("55"), Key(kKeyHome)}, "(55_) ___-____", 1, false},
        {"left and right move without editing", "(###) ###-####", {Type("123"), Key(kKeyLeft), Key(kKeyRight)},
            "(123) ___-____", 6, false},
        {"a paste fills the positions", "(###) ###-####", {Paste("5551234567")}, "(555) 123-4567", 14, true},
        {"letters turned to upper case, digits refused", "~A##", {Type("1a")}, "A_", 1, false},
        {"typing past the last position", "~A##", {Type("ab")}, "AB", 2, true},
        {"delete stays on the last position", "##", {Type("1"), Key(kKeyDelete)}, "1_", 1, false},
        {"an explicit set", "&\"a-f;x\"", {Type("abgxz")}, "abx", 3, false},
        {"a placeholder of its own", "!*###", {Type("12")}, "12*", 2, false},
        {"digits only: letters refused", "&9", {Type("a1b2")}, "12", 2, false},
        {"digits only: a paste keeps the digits", "&9", {Type("9"), Paste("a1b2")}, "912", 3, false},
        {"no filter takes every key", "", {Type("a1"), Key(kKeyBackspace)}, "a", 1, false},
    };
    for (const EditCase& c : cases) {
        // The frame, its filter compiled from the text, the mask shown.
        VFilteredTextEdit edit(nullptr, kTextEditCreateVisible, &fBounds, nullptr, nullptr);
        // The filter goes in before the text, so that the empty value is laid into its mask and
        // the keys that follow begin at the first input position.
        edit.SetFilterText(S(c.filter));
        edit.SetText(S(""), kTextEditReplaceAll);
        // The record, with the mask as its text.
        unsigned char mask[256] = {};
        // Compile leaves the mask as a Pascal string. The buffer is zeroed first, so it reads as
        // length 0 if nothing is written for an empty filter.
        FilterPtr filter = Compile(c.filter, mask);
        // Rect runs top, left, bottom, right: the record is 16 high and 200 wide.
        TbTextEditHandle te = NewEntryTextEdit(Rect{0, 0, 16, 200}, 0, 12, 0, 0, 0, 0, nullptr);
        ASSERT_TRUE(te);
        // The length byte is skipped and passed as the count.
        ASSERT_EQ(TbTextEditSetText(mask + 1, mask[0], te.get()), 0);
        // Merging no text at all is the record's counterpart of setting the empty value in the
        // frame.
        MergeIntoFilteredText(nullptr, 0, te.get(), filter.get(), true);

        bool framePastEnd = false;
        bool recordPastEnd = false;
        for (const Action& a : c.actions) {
            switch (a.step) {
            case Step::kType:
                for (const char* p = a.text; *p != '\0'; ++p) {
                    framePastEnd = edit.DoKeyDown(uint8_t(*p), 0);
                    recordPastEnd = FilteredTextKey(uint8_t(*p), te.get(), 0, filter.get());
                }
                break;
            case Step::kKey:
                framePastEnd = edit.DoKeyDown(a.key, 0);
                recordPastEnd = FilteredTextKey(a.key, te.get(), 0, filter.get());
                break;
            case Step::kClick: {
                // One pixel inside the character's left edge, so the click falls on that character
                // and not on the boundary before it. The frame's click takes the horizontal place
                // first, the record's Point the vertical one, and each side multiplies by its own
                // character width.
                VClic click(a.key * kTextEditCharWidth + 1, 2, 0);
                edit.ForwardClick(click);
                FilteredTextClick(Point{2, int16_t(a.key * te->charWidth + 1)}, false, te.get(), filter.get());
                break;
            }
            case Step::kPaste: {
                fScrap.Clear();
                std::u16string units = U(a.text);
                // The size is in bytes, two for each unit: the ten digits of the phone number make
                // 20.
                ASSERT_TRUE(fScrap.PutFlavorData(kClipKindUnicodeText, units.data(), int32_t(units.size() * 2)));
                edit.Paste();
                // A record takes pasted characters as typed ones.
                for (const char* p = a.text; *p != '\0'; ++p)
                    recordPastEnd = FilteredTextKey(uint8_t(*p), te.get(), 0, filter.get());
                // The frame's Paste gives no result here, so the record's is used for both. In a
                // case that ends with a paste, the frame's check of pastEnd repeats the record's.
                framePastEnd = recordPastEnd;
                break;
            }
            }
        }
        // No case expects -1, so a selection that is never written fails the comparison.
        int32_t start = -1, end = -1;
        edit.GetSelection(&start, &end);
        EXPECT_EQ(A(edit.GetCharacters()), c.expected) << c.what << " (frame)";
        EXPECT_EQ(RecordText(te.get()), c.expected) << c.what << " (record)";
        EXPECT_EQ(start, c.caret) << c.what << " (frame)";
        EXPECT_EQ(te->selStart, c.caret) << c.what << " (record)";
        EXPECT_EQ(framePastEnd, c.pastEnd) << c.what << " (frame)";
        EXPECT_EQ(recordPastEnd, c.pastEnd) << c.what << " (record)";
    }
}

TEST_F(FilteredEditTest, FilterTextShowsTheMaskAndOwnsTheFilter)
{
    VFilteredTextEdit edit(nullptr, 0, &fBounds, nullptr, nullptr);
    edit.SetFilterText(S("(###) ###-####"));
    ASSERT_NE(edit.GetFilter(), nullptr);
    // 3 + 3 + 4 positions; the parentheses, the blank and the dash do not count.
    EXPECT_EQ(CountFilterPositions(edit.GetFilter()), 10);
    EXPECT_EQ(A(edit.GetCharacters()), "(___) ___-____");

    edit.SetFilterText(S("&9"));
    EXPECT_EQ(A(edit.GetCharacters()), "(___) ___-____") << "an empty mask leaves the text";
    // -1 tells a filter that only limits the characters from one that has a mask with positions.
    EXPECT_EQ(CountFilterPositions(edit.GetFilter()), -1);

    edit.SetFilterText(S(""));
    EXPECT_EQ(edit.GetFilter(), nullptr);

    // A filter the edit does not own outlives it.
    unsigned char mask[256];
    FilterPtr shared = Compile("##", mask);
    {
        // The inner scope ends the borrower's life first. If it disposed of a filter given through
        // SetFilter, the count below would read freed memory and the FilterPtr would dispose of it
        // a second time.
        VFilteredTextEdit borrower(nullptr, 0, &fBounds, nullptr, nullptr);
        borrower.SetFilter(shared.get());
        EXPECT_EQ(borrower.GetFilter(), shared.get());
    }
    EXPECT_EQ(CountFilterPositions(shared.get()), 2);
}

TEST_F(FilteredEditTest, SetTextLaysTheValueIntoTheMaskAndReportsIt)
{
    VFilteredTextEdit edit(nullptr, 0, &fBounds, nullptr, nullptr);
    // Starts as neither 0 nor 1, so that both later values must have been written by SetText.
    uint8_t filtered = 9;
    edit.SetFilteredFlagOut(&filtered);
    edit.SetFilterText(S("&9(###) ###-####"));
    // The x is refused by the digit set and skipped, and the ten digits left over fill the ten
    // positions exactly.
    edit.SetText(S("555x1234567"), kTextEditReplaceAll);
    EXPECT_EQ(A(edit.GetCharacters()), "(555) 123-4567");
    EXPECT_EQ(filtered, 1);
    int32_t start = 0, end = 0;
    edit.GetSelection(&start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2) << "the first input position selected";

    edit.SetFilterText(S("&9"));
    // The digit set refuses letters as they are typed, but a text set from code is not checked
    // against it: abc goes in whole and the flag reports 0.
    edit.SetText(S("abc"), kTextEditReplaceAll);
    EXPECT_EQ(A(edit.GetCharacters()), "abc") << "without positions the text is set as it is";
    EXPECT_EQ(filtered, 0);
}

TEST_F(FilteredEditTest, TheFilteredValueHoldsTheInputPositions)
{
    VFilteredTextEdit edit(nullptr, 0, &fBounds, nullptr, nullptr);
    edit.SetFilterText(S("(###) ###-####"));
    edit.SetText(S(""), kTextEditReplaceAll);
    for (char c : std::string("012"))
        edit.DoKeyDown(uint8_t(c), 0);
    VText value;
    // Ten units, one for each input position: the three typed digits and seven placeholders. The
    // fixed characters are left out.
    EXPECT_EQ(edit.GetFilteredValue(value), 10);
    EXPECT_EQ(A(value), "012_______") << "untyped positions give their placeholder";

    edit.SetFilter(nullptr);
    EXPECT_EQ(edit.GetFilteredValue(value), 14);
    EXPECT_EQ(A(value), "(012) ___-____") << "without a filter: the whole text";

    unsigned char mask[256];
    FilterPtr filter = Compile("##-##", mask);
    TbTextEditHandle te = NewEntryTextEdit(Rect{0, 0, 16, 200}, 0, 12, 0, 0, 0, 0, nullptr);
    // In ##-## the positions are 0, 1, 3 and 4, so "1_-3_" gives "1_3_": the dash is dropped and
    // the placeholders stay.
    ASSERT_EQ(TbTextEditSetText("1_-3_", 5, te.get()), 0);
    std::u16string units;
    ExtractFilteredValue(te.get(), &units, filter.get());
    EXPECT_EQ(A(units), "1_3_");
}

// A form runtime standing in: one control with a filter and a changed flag.
struct ControlStandIn {
    EntryFilter* filter = nullptr;
    std::vector<bool> changes;
};

// Answers for one control whatever pointer it is asked about, and keeps the changed reports in
// order. It holds a plain pointer, so the ControlStandIn must outlive it.
class ControlDelegate final : public NullFilteredTextDelegate {
public:
    explicit ControlDelegate(ControlStandIn* control) : fControl(control) {}
    EntryFilter* ControlFilter(VFormObject_Control*) override { return fControl->filter; }
    void SetObjectChanged(VFormObject_Control*, bool changed) override { fControl->changes.push_back(changed); }

private:
    ControlStandIn* fControl;
};

TEST_F(FilteredEditTest, ModifiedReachesTheBoundObjectsChangedFlag)
{
    ControlStandIn control;
    ControlDelegate delegate(&control);
    SetFilteredTextDelegate(delegate);
    // The address only has to be there to make the edit a bound one. It does not point to a real
    // control, and both hooks ignore it.
    auto* handle = reinterpret_cast<VFormObject_Control*>(&control);

    VFilteredTextEdit bound(nullptr, 0, &fBounds, nullptr, handle);
    bound.SetModified(1);
    EXPECT_TRUE(bound.IsModifiedMark());
    bound.SetModified(0);
    EXPECT_FALSE(bound.IsModifiedMark());
    EXPECT_EQ(control.changes, (std::vector<bool>{true, false}));

    // Inserting through a filter without positions marks the edit modified.
    unsigned char mask[256];
    FilterPtr digits = Compile("&9", mask);
    // The bound edit has been given no filter of its own, so this one, asked for through the hook,
    // decides what is let in: a1b2 leaves 12.
    control.filter = digits.get();
    EXPECT_TRUE(bound.InsertAllowedChars(S("a1b2")));
    EXPECT_EQ(A(bound.GetCharacters()), "12") << "the control's filter is used";
    EXPECT_EQ(control.changes.back(), true);

    VFilteredTextEdit unbound(nullptr, 0, &fBounds, nullptr, nullptr);
    unbound.SetModified(1);
    EXPECT_TRUE(unbound.IsModifiedMark());
    // Two reports from SetModified and one from the insertion. The unbound edit sets its own mark
    // but adds no fourth.
    EXPECT_EQ(control.changes.size(), 3u) << "no object: nothing reported";

    ResetFilteredTextDelegate();
    bound.SetModified(1);
    EXPECT_EQ(control.changes.size(), 3u) << "unset hooks change nothing";
}

TEST_F(FilteredEditTest, LongTextsPassTheFrameWhole)
{
    VFilteredTextEdit edit(nullptr, 0, &fBounds, nullptr, nullptr);
    edit.SetFilterText(S("&9"));
    // 40000 is more than a signed 16-bit count can hold (32767), so a length narrowed on its way
    // through the frame would show here.
    std::u16string digits(40000, u'7');
    VText text;
    TextEditStringFromUnits(digits, text);
    edit.SetText(text, kTextEditReplaceAll);
    EXPECT_EQ(edit.GetTextLength(), 40000);
    VText value;
    EXPECT_EQ(edit.GetFilteredValue(value), 40000);

    // Past the most characters a text without a maximum takes, keys beep.
    edit.SetSelection(40000, 40000);
    // The beep count is global, so it starts from 0 here. The 1 typed next is allowed by the digit
    // set, which leaves the full text as the reason it is refused.
    TbResetBeepCount();
    edit.DoKeyDown('1', 0);
    EXPECT_EQ(edit.GetTextLength(), 40000);
    EXPECT_EQ(TbBeepCount(), 1);
    edit.DoKeyDown(kKeyBackspace, 0);
    EXPECT_EQ(edit.GetTextLength(), 39999);
    int32_t start = 0, end = 0;
    edit.GetSelection(&start, &end);
    EXPECT_EQ(start, 39999);
}

TEST_F(FilteredEditTest, EntryRecordsTakeThePortsFontAndTheSystemsDirection)
{
    // With a shift of 4 the destination runs from 10 - 4 = 6 to 30 - 4 = 26, while the view
    // rectangle keeps the top it was given. The password flag is not asked for separately; it
    // follows from the password font.
    TbTextEditHandle te = NewEntryTextEdit(Rect{10, 20, 30, 120}, kTbPasswordFont, 10, kTbFaceBold, 4, 0, 1,
        &fPort);
    ASSERT_TRUE(te);
    EXPECT_EQ(te->txFont, kTbPasswordFont);
    EXPECT_EQ(te->txSize, 10);
    EXPECT_EQ(te->txFace, kTbFaceBold);
    EXPECT_NE(te->flags & kTbTextEditPasswordFlag, 0);
    EXPECT_EQ(te->viewRect.top, 10);
    EXPECT_EQ(te->destRect.top, 6) << "moved up by the shift";
    EXPECT_EQ(te->destRect.bottom, 26);
    EXPECT_FALSE(te->active);
    EXPECT_EQ(te->just, kTbJustLeft);
    EXPECT_EQ(te->owner, &fPort);
    EXPECT_EQ(te->createFlag, 1);
    TbFontInfo info{};
    TbGetFontInfo(&info);
    EXPECT_EQ(te->fontAscent, info.ascent);

    // Right to left only under a non-Roman system script.
    TbSetSysJust(kTbJustRight);
    // The system direction alone is not enough: it is right here, but the script is still 0, so
    // the record stays left.
    EXPECT_EQ(NewEntryTextEdit(Rect{0, 0, 16, 100}, 0, 12, 0, 0, 0, 0, nullptr)->just, kTbJustLeft);
    TbSetScriptVariable(kTbScriptSysScript, 5);
    TbTextEditHandle rtl = NewEntryTextEdit(Rect{0, 0, 16, 100}, 0, 12, 0, 0, 0, 0, nullptr);
    // Script and direction are global settings, so both go back to their defaults as soon as the
    // record is made; later tests would otherwise get right-to-left records.
    TbSetScriptVariable(kTbScriptSysScript, 0);
    TbSetSysJust(kTbJustLeft);
    EXPECT_EQ(rtl->just, kTbJustRight);
    EXPECT_EQ(rtl->flags & kTbTextEditPasswordFlag, 0);
}

// The language standing in: every value is "31122026" or the object's
// text; the date format asked is recorded.
struct ValueStandIn {
    std::vector<int16_t> dateFormats;
    std::string filterText;
};

// Each of the three sources gives a text of its own, so the text that ends up in the record also
// tells which hook was asked.
class ValueDelegate final : public NullFilteredTextDelegate {
public:
    explicit ValueDelegate(ValueStandIn* values) : fValues(values) {}
    bool ValueText(const void*, int16_t format, std::u16string* text) override
    {
        fValues->dateFormats.push_back(format);
        *text = u"31122026";
        return true;
    }
    bool ObjectText(const FormObject*, int16_t format, std::u16string* text) override
    {
        fValues->dateFormats.push_back(format);
        *text = u"4567";
        return true;
    }
    bool FieldText(const TableState*, const RecordBuffer*, const FormObject*, int16_t format,
        std::u16string* text) override
    {
        fValues->dateFormats.push_back(format);
        *text = u"x9";
        return true;
    }
    // Writes a Pascal string, so the text must stay within 255 characters. An empty text returns
    // false, which makes the object one without a filter.
    bool ObjectFilterText(const FormObject*, unsigned char* filterText) override
    {
        const std::string& text = fValues->filterText;
        filterText[0] = uint8_t(text.size());
        std::memcpy(filterText + 1, text.data(), text.size());
        return !text.empty();
    }

private:
    ValueStandIn* fValues;
};

TEST_F(FilteredEditTest, ValuesAreShownThroughTheirFilters)
{
    ValueStandIn values;
    TbTextEditHandle te = NewEntryTextEdit(Rect{0, 0, 16, 200}, 0, 12, 0, 0, 0, 0, nullptr);
    ASSERT_TRUE(te);

    // Unset hooks: nothing shown.
    EntryFilterRecord date;
    FilterPtr dateFilter = Compile("##/##/####", date.mask);
    // The record holds only a bare pointer; dateFilter keeps the ownership and must live as long
    // as the record is used.
    date.filter = dateFilter.get();
    ShowValueInFilteredText(nullptr, date, te.get());
    EXPECT_EQ(RecordText(te.get()), "");

    ValueDelegate delegate(&values);
    SetFilteredTextDelegate(delegate);
    // The eight digits go into the eight positions and the slashes stay in place: 31122026 becomes
    // 31/12/2026.
    ShowValueInFilteredText(nullptr, date, te.get());
    EXPECT_EQ(RecordText(te.get()), "31/12/2026");
    EXPECT_EQ(values.dateFormats.back(), kDateFormatFilled) << "8 input positions: format 7";

    EntryFilterRecord plain;
    FilterPtr noFilter = Compile("", plain.mask);
    plain.filter = noFilter.get();
    ASSERT_EQ(TbTextEditSetText("old", 3, te.get()), 0);
    ShowValueInFilteredText(nullptr, plain, te.get());
    EXPECT_EQ(RecordText(te.get()), "31122026");
    EXPECT_EQ(te->selStart, 8) << "a caret at the end stays there";
    EXPECT_EQ(values.dateFormats.back(), kDateFormatDefault);
    // Index 1 is inside the text, so this caret must be kept as it is and not follow the end as
    // the one before did.
    TbTextEditSetSelect(1, 1, te.get());
    ShowValueInFilteredText(nullptr, plain, te.get());
    EXPECT_EQ(te->selStart, 1) << "a caret elsewhere is kept";

    values.filterText = "&9##-##";
    ShowObjectValueInFilteredText(nullptr, te.get());
    EXPECT_EQ(RecordText(te.get()), "45-67");
    // The field's text is "x9": the digit set refuses the x, and the 9 takes the first position.
    ShowFieldInFilteredText(nullptr, nullptr, nullptr, te.get());
    EXPECT_EQ(RecordText(te.get()), "9_-__") << "the letter is skipped";
    // From here the hook returns false, and the same field is shown unfiltered, letter included.
    values.filterText.clear();
    ShowFieldInFilteredText(nullptr, nullptr, nullptr, te.get());
    EXPECT_EQ(RecordText(te.get()), "x9");
}

} // namespace

} // namespace FilteredTextEditTest_local
