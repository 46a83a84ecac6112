// The form description loader: stored object lists read into form records,
// shapes normalised, radio buttons of a group made equally tall, titles
// resolved from string lists, font numbers mapped, damaged descriptions
// refused, forms loaded from the structure file with their inheritance.
#include "structure/FormLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StructureFileFixture.h"
#include "StructureTestSupport.h"
#include "structure/tests/FormLoaderFake.h"
#include "framework/core/ExtendedReal.h"
#include "framework/core/VSystem.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/TbFontNames.h"
#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"

#include "protocol/VFormList.h"
#include "protocol/VTableDef.h"

namespace {

// A stored description in host order, built object by object.
struct FormBytes {
    std::vector<uint8_t> b;
    // Header sets this and Active reads it to pick the block size and the place of the name, so
    // Header has to come before the first Active. A description begun with plain W calls keeps the
    // current, longer block.
    bool shortNames = false;

    // Copies the two bytes as memory holds them, so the reader under test gets words in the byte
    // order of the machine running it. Like the other builders it returns the object itself, which
    // lets a description be written as one chain of calls.
    FormBytes& W(int16_t v)
    {
        uint8_t x[2];
        std::memcpy(x, &v, 2);
        b.insert(b.end(), x, x + 2);
        return *this;
    }
    FormBytes& L(int32_t v)
    {
        uint8_t x[4];
        std::memcpy(x, &v, 4);
        b.insert(b.end(), x, x + 4);
        return *this;
    }
    FormBytes& Byte(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    FormBytes& Zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    FormBytes& Str(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Writes a length byte, the characters, and a zero byte when length byte and characters
    // together are odd. "Name" takes 1 + 4 = 5 bytes and gets a pad, "###" takes 4 and gets none.
    // The words that follow therefore start at an even distance from the string's start.
    FormBytes& PStr(const std::string& s)
    {
        Byte(uint8_t(s.size())).Str(s);
        if ((1 + s.size()) % 2 != 0)
            Byte(0);
        return *this;
    }
    // The version written decides the active objects' block layout.
    FormBytes& Header(int16_t pages, uint8_t version = kFormDescriptionVersion)
    {
        shortNames = version == kFormDescriptionShortNamesVersion;
        return W(version).W(pages);
    }
    // A kind byte of 0 and its second byte close the innermost open list, which is a group if one
    // was opened and a page otherwise. Each page needs its own End, even when it holds no object.
    FormBytes& End() { return Byte(0).Byte(0); }
    FormBytes& Bounds(const Rect& r) { return W(r.top).W(r.left).W(r.bottom).W(r.right); }

    FormBytes& Shape(FormObjectKind kind, const Rect& r, int16_t lineWidth = 0, int16_t lineHeight = 0)
    {
        Byte(uint8_t(kind)).Byte(0).Bounds(r).W(lineWidth).W(lineHeight);
        // The four words of the bounds and the two line words are the 12 bytes of the block
        // already written. The rest is zero, so the next object starts where the reader expects
        // it.
        return Zeros(kShapeBlockSize - 12);
    }
    FormBytes& Text(const std::string& text, FormObjectKind kind = FormObjectKind::kStaticText)
    {
        // The block's size counts the 8 bytes of bounds but not the length word after it. The pad
        // here depends on the text alone, since its length takes a whole word: ":1,2" has 4
        // characters and needs none, whereas PStr counts its single length byte too.
        Byte(uint8_t(kind)).Byte(0).Bounds({0, 0, 10, 10}).Zeros(kTextBlockSize - 8).W(int16_t(text.size())).Str(text);
        if (text.size() % 2 != 0)
            Byte(0);
        return *this;
    }
    // An active object: bounds, variable name, type, font and size, title;
    // the entry byte and an optional code id.
    FormBytes& Active(const Rect& r, const std::string& name, uint8_t type, int16_t size,
        const std::string& title = "", int16_t font = 0, uint8_t entry = 0, int16_t code = 0)
    {
        // The block starts as zeros and is filled by offset, so the order of the copies below does
        // not matter. Only the block's size and the name's offset differ between the two layouts;
        // bounds, font, size, type and entry byte use the same offsets in both.
        std::vector<uint8_t> block(shortNames ? kActiveShortNamesBlockSize : kActiveBlockSize, 0);
        std::memcpy(block.data(), &r.top, 2);
        std::memcpy(block.data() + 2, &r.left, 2);
        std::memcpy(block.data() + 4, &r.bottom, 2);
        std::memcpy(block.data() + 6, &r.right, 2);
        const int32_t at = shortNames ? kActiveShortName : kActiveName;
        // The name is stored as a length byte followed by its characters. Callers must keep it
        // within what the chosen layout holds, 31 characters or 11, because the copy below takes
        // its length from the string alone.
        block[size_t(at)] = uint8_t(name.size());
        std::memcpy(block.data() + at + 1, name.data(), name.size());
        std::memcpy(block.data() + kActiveFont, &font, 2);
        std::memcpy(block.data() + kActiveFontSize, &size, 2);
        block[kActiveType] = type;
        block[kActiveEntryByte] = entry;
        Byte(uint8_t(FormObjectKind::kActive)).Byte(0);
        b.insert(b.end(), block.begin(), block.end());
        PStr(title);
        // After the title come extension words, each introduced by a negative number: -2 says that
        // the next word is the code id. The 0 written last closes them, and is needed even when
        // there is no code id.
        if (code != 0)
            W(-2).W(code);
        return W(0);
    }
    // Writes only the group's opening. The objects added next become its members until an End
    // closes it, so a page with one group needs two Ends.
    FormBytes& Group() { return Byte(uint8_t(FormObjectKind::kGroup)).Byte(0).Zeros(kGroupBlockSize); }
};

// Reads the bytes and keeps the form for the test's life; the painting
// layer's system measures fonts.
class FormLoaderTest : public testing::Test {
protected:
    // The system object is a global that another suite in the same program may have made already.
    // It is created only when absent, and sOwnSystem remembers that, so TearDownTestSuite deletes
    // no object made elsewhere.
    static void SetUpTestSuite()
    {
        if (gSystem == nullptr) {
            gSystem = new VSystem("C");
            sOwnSystem = true;
        }
    }
    static void TearDownTestSuite()
    {
        if (sOwnSystem) {
            delete gSystem;
            gSystem = nullptr;
            sOwnSystem = false;
        }
    }
    // Frees the form of the last Read and puts the null delegates back, so that answers set by one
    // test do not reach the next.
    void TearDown() override
    {
        DisposeFormChain(&fForm);
        ResetFormLoaderFakes();
    }
    // Disposes of the form from an earlier call first, so a test may read many descriptions in a
    // loop. Object pointers taken from Page before the call are no longer valid after it. Returns
    // the loader's error, 0 on success.
    int16_t Read(const FormBytes& bytes)
    {
        DisposeFormChain(&fForm);
        return ReadFormDescription(bytes.b.data(), int32_t(bytes.b.size()), &fForm);
    }
    // Pages are numbered from 1; index 0 holds the objects shared from an inherited form. The
    // fixture keeps ownership of the chain, and fForm must not be null, so tests check the result
    // of Read first.
    FormObject* Page(int16_t page) const { return fForm->form->pages[size_t(page)].first; }
    // Follows next only. A group that was kept counts as one object, however many members hang
    // below it.
    static int32_t Count(const FormObject* chain)
    {
        int32_t n = 0;
        for (; chain != nullptr; chain = chain->next)
            ++n;
        return n;
    }

    FormObject* fForm = nullptr;
    static bool sOwnSystem;
};

bool FormLoaderTest::sOwnSystem = false;

bool SameRect(const Rect& a, const Rect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

} // namespace

TEST_F(FormLoaderTest, TwoPagesWithAnEmptySecondPage)
{
    FormBytes bytes;
    bytes.Header(2).Shape(FormObjectKind::kOval, {1, 2, 3, 4}).Shape(FormObjectKind::kRectangle, {5, 6, 7, 8}).End();
    // The second page consists of nothing but its end object. The End on the line before closed
    // page 1.
    bytes.End();
    ASSERT_EQ(Read(bytes), 0);
    ASSERT_NE(fForm, nullptr);
    EXPECT_EQ(fForm->kind, FormObjectKind::kFormRecord);
    EXPECT_EQ(fForm->form->pageCount, 2);
    // Two pages give three entries, because entry 0 is reserved for inherited objects and stays
    // empty here.
    ASSERT_EQ(fForm->form->pages.size(), 3u);
    EXPECT_EQ(Page(0), nullptr);
    EXPECT_EQ(Count(Page(1)), 2);
    EXPECT_EQ(fForm->form->pages[1].last, Page(1)->next);
    EXPECT_EQ(Page(2), nullptr);
    EXPECT_EQ(fForm->form->enabledEvents, kFormRecordInitialEvents);
    EXPECT_EQ(fForm->form->widthLimit, 32767);
    // The high-order byte of the version is not compared.
    bytes.b[1] = 0x55;
    // Byte 0 must be the low-order byte for this to say version 13: with 0x55 in byte 1 the word
    // is 0x550D. The check on the copied word below confirms that byte order before Read is tried,
    // so a failure there points to the test's own bytes.
    bytes.b[0] = 13;
    int16_t version = 0;
    std::memcpy(&version, bytes.b.data(), 2);
    EXPECT_EQ(version & 0xFF, 13);
    EXPECT_EQ(Read(bytes), 0);
}

TEST_F(FormLoaderTest, ShapesAreNormalisedAndLinesGetTheirThickness)
{
    struct Case {
        const char* what;
        FormObjectKind kind;
        Rect stored;
        int16_t lineWidth, lineHeight;
        Rect expected;
        uint8_t direction;
    };
    // A line with equal top and bottom gets its stored height added to the bottom: 10 + 3 = 13.
    // One with equal left and right gets its width added to the right: 50 + 2 = 52. Slanted lines
    // are only put in order, and direction records the slant: it is 1 when just one axis was
    // swapped, and 0 when both were, since the two swaps cancel each other.
    const Case cases[] = {
        {"rectangle stored upside down", FormObjectKind::kRectangle, {50, 40, 10, 20}, 0, 0, {10, 20, 50, 40}, 0},
        {"horizontal line", FormObjectKind::kLine, {10, 10, 10, 100}, 2, 3, {10, 10, 13, 100}, 0},
        {"vertical line", FormObjectKind::kLine, {10, 50, 80, 50}, 2, 3, {10, 50, 80, 52}, 0},
        {"line drawn leftwards", FormObjectKind::kLine, {10, 100, 40, 20}, 1, 1, {10, 20, 40, 100}, 1},
        {"line drawn upwards", FormObjectKind::kLine, {40, 20, 10, 100}, 1, 1, {10, 20, 40, 100}, 1},
        {"line drawn up and left", FormObjectKind::kLine, {40, 100, 10, 20}, 1, 1, {10, 20, 40, 100}, 0},
    };
    for (const Case& c : cases) {
        FormBytes bytes;
        bytes.Header(1).Shape(c.kind, c.stored, c.lineWidth, c.lineHeight).End();
        ASSERT_EQ(Read(bytes), 0) << c.what;
        const FormObject* shape = Page(1);
        ASSERT_NE(shape, nullptr) << c.what;
        EXPECT_TRUE(SameRect(shape->bounds, c.expected)) << c.what;
        EXPECT_EQ(shape->direction, c.direction) << c.what;
        // The whole stored block stays with the object, not just the values taken out of it.
        EXPECT_EQ(shape->block.size(), size_t(kShapeBlockSize)) << c.what;
    }
}

TEST_F(FormLoaderTest, RadioButtonsOfAGroupBecomeEquallyTall)
{
    // The same bytes are read under both answers of the delegate. Unset, the group is dissolved
    // into the page; set, it remains an object with a chain of members. The heights, flags and
    // group numbers must come out alike.
    for (bool keepGroups : {false, true}) {
        FakeFormLoader hooks;
        if (keepGroups)
            hooks.keepsGroups = [](void*) { return true; };
        hooks.Install();
        // The length is written as a literal of its own because the A of Arial is a hexadecimal
        // digit and would otherwise be read as part of the escape. Geneva, further down, needs no
        // such split.
        const unsigned char arial[] = "\x05" "Arial";
        TbSetFontFamily(1, arial);
        FormBytes bytes;
        bytes.Header(1).Group();
        // The stored heights are 13, 20 and 14, so the tallest button, r12, decides and all three
        // must end up 20 high. The font sizes differ as well, which is why the line height is
        // compared with that of the middle button.
        bytes.Active({0, 0, 13, 80}, "r9", kActiveTypeRadioButton, 9, "", 1);
        bytes.Active({20, 0, 40, 80}, "r12", kActiveTypeRadioButton, 12, "", 1);
        bytes.Active({50, 0, 64, 80}, "r10", kActiveTypeRadioButton, 10, "", 1);
        // The first End closes the group, the second closes the page. The button between them lies
        // outside the group with a height of 10, and that height must survive.
        bytes.End().Active({70, 0, 80, 80}, "outside", kActiveTypeRadioButton, 9).End();
        ASSERT_EQ(Read(bytes), 0) << keepGroups;
        FormObject* first = Page(1);
        if (keepGroups) {
            ASSERT_EQ(first->kind, FormObjectKind::kGroup);
            EXPECT_EQ(Count(first), 2);
            first = first->members;
        } else {
            EXPECT_EQ(Count(first), 4) << "the group's objects take its place";
        }
        // The three buttons are neighbours in either form of the chain: as members of the group,
        // or as the first three objects of the page. With the group dissolved, the outside button
        // follows the third one directly.
        std::vector<const FormObject*> buttons = {first, first->next, first->next->next};
        for (const FormObject* button : buttons) {
            EXPECT_EQ(button->bounds.bottom - button->bounds.top, 20) << keepGroups;
            EXPECT_EQ(button->lineHeight, buttons[1]->lineHeight);
        }
        EXPECT_GT(buttons[1]->lineHeight, 0);
        // The chain's head (the one read last) keeps its radio flag.
        EXPECT_FALSE(buttons[0]->radio);
        EXPECT_FALSE(buttons[1]->radio);
        // r10 was read last of the three, so it is the one whose flag stays set although it stands
        // at the end in page order. Equalising the group clears the flag of the other two.
        EXPECT_TRUE(buttons[2]->radio);
        const FormObject* outside = keepGroups ? Page(1)->next : buttons[2]->next;
        EXPECT_TRUE(outside->radio);
        EXPECT_EQ(outside->bounds.bottom, 80) << "a button outside a group keeps its size";
        // The group's buttons take its number, the one outside none.
        for (const FormObject* button : buttons)
            EXPECT_EQ(button->radioGroup, 1);
        EXPECT_EQ(outside->radioGroup, 0);
        // The font table is shared by the whole program. Without the reset, number 1 would still
        // mean Arial in the tests that follow.
        TbResetFontFamilies();
    }
}

TEST_F(FormLoaderTest, ActiveObjectsTakeTheirFlagsEventsAndCodeIds)
{
    FormBytes bytes;
    bytes.Header(1);
    // A negative stored size means a relative size: -12 must give fontSize 12 with relativeSize
    // set. The entry byte of 1 adds the entry events to the initial ones, which the next object,
    // with an entry byte of 0, does not get.
    bytes.Active({0, 0, 10, 10}, "plain", 0, -12, "", 0, /*entry=*/1, /*code=*/77);
    bytes.Active({0, 0, 10, 10}, "eleven", kActiveTypeFlagged, 10);
    bytes.Active({0, 0, 10, 10}, "fifteen", kActiveTypeStoredAsZero, 10);
    bytes.Active({0, 0, 10, 10}, "marked", kActiveTypeMarked, 10, "!");
    bytes.End();
    ASSERT_EQ(Read(bytes), 0);
    const FormObject* plain = Page(1);
    EXPECT_TRUE(plain->relativeSize);
    EXPECT_EQ(plain->fontSize, 12);
    EXPECT_EQ(plain->objectFlags, kObjectFlagFirst | kObjectFlagSecond);
    EXPECT_EQ(plain->enabledEvents, kObjectInitialEvents | kObjectEntryEvents);
    EXPECT_EQ(GetObjectCodeId(plain), 77);
    const FormObject* eleven = plain->next;
    EXPECT_EQ(eleven->objectFlags, kObjectFlagFirst | kObjectFlagSecond);
    EXPECT_EQ(eleven->enabledEvents, kObjectInitialEvents);
    EXPECT_EQ(GetObjectCodeId(eleven), 0);
    const FormObject* fifteen = eleven->next;
    EXPECT_EQ(fifteen->objectType, 0);
    EXPECT_EQ(fifteen->objectFlags, kObjectFlagFirst | kObjectFlagSecond);
    const FormObject* marked = fifteen->next;
    EXPECT_EQ(marked->title, "!");
    EXPECT_EQ(marked->objectFlags, 0) << "the third flag copies the first, which is clear";
    unsigned char name[256];
    // An active object carries its variable name in its own block, so no table is needed here. The
    // buffer has room for the length byte and the 255 characters allowed by the limit.
    GetObjectName(nullptr, plain, name, 255);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "plain");
    // The limit counts characters without the length byte. A limit of 3 cuts "plain" to "pla", and
    // the length byte is cut to match.
    GetObjectName(nullptr, plain, name, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "pla");
}

// Variable names: a description of the current version holds up to 31
// characters; one of the version before, with the shorter block, still
// reads its names of up to 11 characters, and the rest of its objects as
// before.
TEST_F(FormLoaderTest, ActiveObjectNamesReadInBothBlockLayouts)
{
    struct Case {
        uint8_t version;
        std::string name;
    };
    // The names probe the limits of both layouts. The second has exactly 31 characters, the first
    // has 19 and would not fit the older block, and "b_DefFields" fills that block's 11.
    const Case cases[] = {
        {kFormDescriptionVersion, "b_BrowseExternalDTD"},
        {kFormDescriptionVersion, "a_name_of_thirty_one_characters"},
        {kFormDescriptionVersion, "v"},
        {kFormDescriptionShortNamesVersion, "b_DefFields"},
        {kFormDescriptionShortNamesVersion, "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << int(c.version) << " " << c.name);
        FormBytes bytes;
        bytes.Header(1, c.version);
        bytes.Active({1, 2, 30, 40}, c.name, kActiveTypeRadioButton, -12, "Title", 3, /*entry=*/1, /*code=*/77);
        // A second object shows that the reader moved on by the right block size. If it took the
        // shorter block for the longer one, title, code id and everything after them would be read
        // from the wrong place.
        bytes.Active({5, 6, 7, 8}, "second", 0, 10);
        bytes.End();
        ASSERT_EQ(Read(bytes), 0);
        const FormObject* first = Page(1);
        ASSERT_NE(first, nullptr);
        // A block in the older layout is widened on reading, so the form in memory has the current
        // layout whatever version was stored. The offsets used later therefore need no version
        // check.
        ASSERT_EQ(first->block.size(), size_t(kActiveBlockSize));
        unsigned char name[256];
        GetObjectName(nullptr, first, name, 255);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), c.name);
        EXPECT_EQ(first->title, "Title");
        EXPECT_EQ(first->font, 3);
        EXPECT_TRUE(first->relativeSize);
        EXPECT_EQ(first->fontSize, 12);
        EXPECT_EQ(first->objectType, kActiveTypeRadioButton);
        EXPECT_EQ(first->enabledEvents & kObjectEntryEvents, kObjectEntryEvents);
        EXPECT_EQ(GetObjectCodeId(first), 77);
        EXPECT_EQ(first->bounds.bottom, 30);
        const FormObject* second = first->next;
        ASSERT_NE(second, nullptr);
        GetObjectName(nullptr, second, name, 255);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "second");
        EXPECT_EQ(second->bounds.right, 8);
    }
}

TEST_F(FormLoaderTest, FieldObjectsReadTheirEntryFilterAfterTheCodeId)
{
    struct Case {
        const char* name;
        std::vector<int16_t> before;   // extension words before the filter word
        bool truncated;                // the filter text runs past the end
    };
    const Case cases[] = {
        {"code id, then filter", {-2, 12}, false},
        {"filter alone", {}, false},
        {"filter cut short", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormBytes bytes;
        // The field's block is written by hand: 8 bytes of bounds, the field number 2, and 18
        // further bytes, the last of them on the next line. That makes 28 bytes before the title,
        // and the extension words follow the title.
        bytes.Header(1).Byte(1).Byte(0).Bounds({1, 2, 3, 4}).W(2).Byte(0).Byte(0).Zeros(6).Byte(0).Zeros(1);
        bytes.Byte(1).Zeros(7).PStr("Name");
        for (int16_t word : c.before)
            bytes.W(word);
        bytes.W(-3);
        if (c.truncated) {
            // The length byte promises 40 characters and one follows. The reader has to compare
            // the length with the bytes left before it copies.
            bytes.Byte(40).Byte('&');   // a length past the bytes that follow
            ASSERT_EQ(Read(bytes), kErrFormDamaged);
            continue;
        }
        // Four characters and the length byte make 5 bytes, so a pad follows. The reader must skip
        // it, or the format word below would be read one byte too early.
        bytes.PStr("&9##");
        bytes.W(0);   // no display format
        bytes.End();
        ASSERT_EQ(Read(bytes), 0);
        const FormObject* field = Page(1);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->entryFilter, "&9##");
        EXPECT_EQ(GetObjectCodeId(field), c.before.empty() ? 0 : 12);
        EXPECT_FALSE(field->hasFormat);
    }
}

TEST_F(FormLoaderTest, FieldObjectsReadTheirResizeFlagsAndRefuseOthers)
{
    struct Case {
        const char* name;
        std::vector<int16_t> words;   // the extension words before the format word
        int16_t error;
        uint8_t flags;
    };
    // The word after -4 may use four bits only, so 0 to 15 are accepted. 16 is the first value
    // with a bit beyond them, and -1 sets every bit of the word; both refuse the whole description
    // instead of being masked.
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"after the code id and the filter", {-2, 12, -4, 5}, 0, 5},
        {"every flag", {-4, 15}, 0, 15},
        {"a bit outside the flags", {-4, 16}, kErrFormDamaged, 0},
        {"a negative word", {-4, -1}, kErrFormDamaged, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormBytes bytes;
        bytes.Header(1).Byte(1).Byte(0).Bounds({1, 2, 3, 4}).W(2).Byte(0).Byte(0).Zeros(6).Byte(0).Zeros(1);
        bytes.Byte(1).Zeros(7).PStr("Name");
        for (int16_t word : c.words)
            bytes.W(word);
        bytes.W(0);   // no display format
        bytes.End();
        ASSERT_EQ(Read(bytes), c.error);
        if (c.error != 0)
            continue;
        const FormObject* field = Page(1);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->resizeFlags, c.flags);
    }
    // The flags word cut off by the end of the description.
    FormBytes cut;
    cut.Header(1).Byte(1).Byte(0).Bounds({1, 2, 3, 4}).W(2).Byte(0).Byte(0).Zeros(6).Byte(0).Zeros(1);
    cut.Byte(1).Zeros(7).PStr("Name");
    // The description ends right after -4, with neither a flags word nor an end object for the
    // reader to take in its place.
    cut.W(-4);
    EXPECT_EQ(Read(cut), kErrFormDamaged);
}

TEST_F(FormLoaderTest, FieldObjectsReadTheirDragOptionsAndRefuseOthers)
{
    struct Case {
        const char* name;
        std::vector<int16_t> words;   // the extension words before the format word
        int16_t error;
        uint8_t options;
    };
    // Each introducing word has a fixed number of words behind it, and the reader must skip
    // exactly those to find -10. After -7 come 12 words (two lists, and two limits of five words
    // each), after -8 two, and after -9 three. The option bits are 1 for dragging from and 2 for
    // dropping on, so 3 means both and 4 is refused.
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"dragged from, after the entry controls", {-7, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -10, 1}, 0,
            kDragOptionSource},
        {"dragged from, after the border and the help tip", {-8, 2, 0, -9, 1, 0, 0, -10, 1}, 0, kDragOptionSource},
        {"dragged from and dropped on", {-10, 3}, 0, kDragOptionSource | kDragOptionTarget},
        {"a bit outside the options", {-10, 4}, kErrFormDamaged, 0},
        {"the options word cut off", {-10}, kErrFormDamaged, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormBytes bytes;
        bytes.Header(1).Byte(1).Byte(0).Bounds({1, 2, 3, 4}).W(2).Byte(0).Byte(0).Zeros(6).Byte(0).Zeros(1);
        bytes.Byte(1).Zeros(7).PStr("Name");
        for (int16_t word : c.words)
            bytes.W(word);
        // Only accepted cases get the format word. In the cut-off case End still adds two zero
        // bytes, which can be taken as the options word; the description then stops before the
        // format word and is refused.
        if (c.error == 0)
            bytes.W(0);   // no display format
        bytes.End();
        ASSERT_EQ(Read(bytes), c.error);
        if (c.error != 0)
            continue;
        const FormObject* field = Page(1);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->dragOptions, c.options);
    }
}

TEST_F(FormLoaderTest, FieldObjectsReadTheirDefaultValues)
{
    struct Case {
        const char* name;
        std::vector<int16_t> words;   // the extension words before the text
        const char* text;             // null: no -11 word
        bool cut;                     // the description ends inside the text
        int16_t error;
    };
    // The odd and even lengths in the names count the length byte too. "#D" is 1 + 2 = 3 bytes and
    // is padded, while "Fre#xsh" is 1 + 7 = 8 and is not. The # signs must come through unchanged,
    // since the loader keeps the text as stored.
    const Case cases[] = {
        {"none", {}, nullptr, false, 0},
        {"alone, odd length", {}, "#D", false, 0},
        {"alone, even length", {}, "Fre#xsh", false, 0},
        {"after the drag options", {-10, 1}, "12,5", false, 0},
        {"the text cut off", {}, "abcdef", true, kErrFormDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormBytes bytes;
        bytes.Header(1).Byte(1).Byte(0).Bounds({1, 2, 3, 4}).W(2).Byte(0).Byte(0).Zeros(6).Byte(0).Zeros(1);
        bytes.Byte(1).Zeros(7).PStr("Name");
        for (int16_t word : c.words)
            bytes.W(word);
        if (c.text != nullptr && c.cut) {
            // The length says 40 and only six characters follow, with no end object behind them.
            bytes.W(-11).Byte(40).Str(c.text);
            ASSERT_EQ(Read(bytes), c.error);
            continue;
        }
        if (c.text != nullptr)
            bytes.W(-11).PStr(c.text);
        bytes.W(0);   // no display format
        bytes.End();
        ASSERT_EQ(Read(bytes), c.error);
        const FormObject* field = Page(1);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->defaultValue, c.text != nullptr ? c.text : "");
    }
}

TEST_F(FormLoaderTest, FieldObjectsTakeTheEventsTheirDescriptionAdds)
{
    struct Case {
        const char* name;
        std::vector<int16_t> words;   // the extension words before the format word
        int16_t error;
        uint64_t added;
    };
    // Four words after -5 form one 64-bit set, the highest word first. The second word covers
    // events 32 to 47, so 0x00C0, its bits 6 and 7, means events 38 and 39. In the next case
    // 0x8000 in the first word is event 63, and 1 in the last word is event 0.
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"the long and the arrow click after the resize flags", {-4, 1, -5, 0, 0x00C0, 0, 0}, 0,
            (1ull << 38) | (1ull << 39)},
        {"event 63 and event 0", {-5, int16_t(0x8000), 0, 0, 1}, 0, (1ull << 63) | 1},
        {"three of the four words", {-5, 0, 0, 0}, kErrFormDamaged, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormBytes bytes;
        bytes.Header(1).Byte(1).Byte(0).Bounds({1, 2, 3, 4}).W(2).Byte(0).Byte(0).Zeros(6).Byte(0).Zeros(1);
        bytes.Byte(1).Zeros(7).PStr("Name");
        for (int16_t word : c.words)
            bytes.W(word);
        if (c.error == 0)
            bytes.W(0);   // no display format
        bytes.End();
        ASSERT_EQ(Read(bytes), c.error);
        if (c.error != 0)
            continue;
        const FormObject* field = Page(1);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->storedEvents, c.added);
        // Events from the description are added to the default ones. With the defaults masked out,
        // exactly the added ones must remain, so the cases have to use events that are in neither
        // default set.
        EXPECT_EQ(field->enabledEvents & ~(kObjectInitialEvents | kObjectEntryEvents), c.added);
    }
}

TEST_F(FormLoaderTest, FieldObjectsReadTheirEntryControls)
{
    // 100.5 as a double, its highest word first.
    const std::vector<int16_t> maximum = {kEntryLimitNumber, 0x4059, 0x2000, 0, 0};
    // A limit takes five words, its kind and four more, whatever the kind. A number fills all four
    // with its double; a date uses three, for day, month and year, and leaves the last 0.
    const std::vector<int16_t> minimum = {kEntryLimitDate, 31, 1, 2020, 0};
    struct Case {
        const char* name;
        std::vector<int16_t> words;   // the extension words before the format word
        int16_t error;
    };
    // After the events and the offered choice list.
    std::vector<int16_t> full = {-5, 0, 0, 0, 0, -6, 2, -7, 3, 4};
    // The maximum is stored before the minimum. Using a number for one and a date for the other
    // makes an exchange of the two show up in the checks below.
    full.insert(full.end(), maximum.begin(), maximum.end());
    full.insert(full.end(), minimum.begin(), minimum.end());
    const Case cases[] = {
        {"none", {}, 0},
        {"both lists and both limits after the events", full, 0},
        {"the limits cut short", {-7, 3, 4, 1, 0x4059}, kErrFormDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormBytes bytes;
        bytes.Header(1).Byte(1).Byte(0).Bounds({1, 2, 3, 4}).W(2).Byte(0).Byte(0).Zeros(6).Byte(0).Zeros(1);
        bytes.Byte(1).Zeros(7).PStr("Name");
        for (int16_t word : c.words)
            bytes.W(word);
        if (c.error == 0)
            bytes.W(0);   // no display format
        bytes.End();
        ASSERT_EQ(Read(bytes), c.error);
        if (c.error != 0)
            continue;
        const FormObject* field = Page(1);
        ASSERT_NE(field, nullptr);
        const bool set = !c.words.empty();
        // An object without entry controls has -1 for both lists, while a missing limit is marked
        // by kind 0.
        EXPECT_EQ(field->requiredList, set ? 3 : -1);
        EXPECT_EQ(field->excludedList, set ? 4 : -1);
        EXPECT_EQ(field->maximum.kind, set ? kEntryLimitNumber : 0);
        EXPECT_EQ(field->maximum.number, set ? 100.5 : 0.0);
        EXPECT_EQ(field->minimum.kind, set ? kEntryLimitDate : 0);
        EXPECT_EQ(field->minimum.day, set ? 31 : 0);
        EXPECT_EQ(field->minimum.month, set ? 1 : 0);
        EXPECT_EQ(field->minimum.year, set ? 2020 : 0);
    }
}

TEST_F(FormLoaderTest, FieldObjectsReadTheirBorderAndScrollBars)
{
    struct Case {
        const char* name;
        std::vector<int16_t> words;   // the extension words before the format word
        int16_t error;
        uint8_t border;
        bool vertical;
        bool horizontal;
    };
    // Styles run from 0 to 7, so 8 and -1 lie just outside the range on either side. The bars are
    // two bits: 3 asks for both, and 4 is a bit beyond them. Values out of range refuse the
    // description and are not replaced by a default.
    const Case cases[] = {
        {"none", {}, 0, 0, false, false},
        {"a sunken border and the vertical bar", {-8, 4, kObjectBarVertical}, 0, 4, true, false},
        {"after the entry controls, both bars", {-7, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -8, 7, 3}, 0, 7, true,
            true},
        {"a style past the last", {-8, 8, 0}, kErrFormDamaged, 0, false, false},
        {"a negative style", {-8, -1, 0}, kErrFormDamaged, 0, false, false},
        {"a bar bit of no meaning", {-8, 1, 4}, kErrFormDamaged, 0, false, false},
        {"cut short", {-8, 1}, kErrFormDamaged, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormBytes bytes;
        bytes.Header(1).Byte(1).Byte(0).Bounds({1, 2, 3, 4}).W(2).Byte(0).Byte(0).Zeros(6).Byte(0).Zeros(1);
        bytes.Byte(1).Zeros(7).PStr("Name");
        for (int16_t word : c.words)
            bytes.W(word);
        if (c.error == 0)
            bytes.W(0);   // no display format
        bytes.End();
        ASSERT_EQ(Read(bytes), c.error);
        if (c.error != 0)
            continue;
        const FormObject* field = Page(1);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->borderStyle, c.border);
        EXPECT_EQ(field->verticalBar, c.vertical);
        EXPECT_EQ(field->horizontalBar, c.horizontal);
        // Only the case that starts with -7 has more than three words. Its required list of 3 must
        // still be there after the border words have been read; the other cases keep -1.
        EXPECT_EQ(field->requiredList, c.words.size() > 3 ? 3 : -1);
    }
}

TEST_F(FormLoaderTest, FieldObjectsReadTheirExtensionWordsAndFormat)
{
    FormBytes bytes;
    bytes.Header(1).Byte(1).Byte(0).Bounds({1, 2, 3, 4}).W(2).Byte(0).Byte(0).Zeros(6).Byte(0).Zeros(1);
    bytes.Byte(1).Zeros(7).PStr("Name");
    // Code id 12, then a display format whose first real is stored.
    bytes.W(-2).W(12).W(1);
    std::vector<uint8_t> format(kDisplayFormatBlockSize, 0);
    format[kFormatFirstType] = 1;
    // The reals of a display format are stored in the 80-bit extended form, so the test converts
    // them while building. Both places are filled, but the second has type 4 and its 7.0 must be
    // left unconverted.
    DoubleToExtended80(2.5, format.data() + kFormatFirstReal);
    format[kFormatSecondType] = 4;
    DoubleToExtended80(7.0, format.data() + kFormatSecondReal);
    bytes.b.insert(bytes.b.end(), format.begin(), format.end());
    bytes.PStr("###");
    bytes.End();
    ASSERT_EQ(Read(bytes), 0);
    const FormObject* field = Page(1);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->title, "Name");
    EXPECT_EQ(GetObjectCodeId(field), 12);
    // The block was written with a 1 for this Boolean, and the reader turns it into 0xFF.
    EXPECT_EQ(field->block[kFieldObjectBoolean], 0xFF);
    EXPECT_EQ(field->enabledEvents, kObjectInitialEvents | kObjectEntryEvents);
    ASSERT_TRUE(field->hasFormat);
    EXPECT_EQ(field->formatReals[0], 2.5);
    EXPECT_EQ(field->formatReals[1], 0.0) << "a real is converted only for types 1 and 11";
    // The format kept is the block together with the string after it: "###" takes a length byte
    // and three characters, 4 bytes with no pad.
    EXPECT_EQ(field->format.size(), size_t(kDisplayFormatBlockSize + 4));

    // The field's name comes from the open structure: field 2 of table 1.
    MemoryStructureSource source([] {
        std::vector<StructureResource> resources;
        std::string error;
        EXPECT_EQ(BuildStructureResources(SampleStructure(), false, &resources, &error), 0);
        return resources;
    }());
    std::unique_ptr<VStructure> structure;
    ASSERT_EQ(VStructure::Load(source, &structure), 0);
    SetOpenStructure(structure.get());
    unsigned char name[256];
    GetObjectName(structure->TableDef(1), field, name, 255);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Age");
    // The structure is a local of this test, so it must stop being the open one before it is
    // destroyed at the closing brace.
    SetOpenStructure(nullptr);
}

TEST_F(FormLoaderTest, DamagedDescriptionsAreRefused)
{
    struct Case {
        const char* what;
        FormBytes bytes;
        int16_t error;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", FormBytes(), kErrFormDamaged});
    cases.push_back({"version 12", FormBytes().W(12).W(0), kErrFormVersion});
    cases.push_back({"version 15", FormBytes().W(15).W(0), kErrFormVersion});
    cases.push_back({"negative page count", FormBytes().W(13).W(-1), kErrFormDamaged});
    // A page needs at least the two bytes of its end object. 100 pages therefore cannot fit in the
    // two bytes that follow the count, which lets the reader refuse the count itself.
    cases.push_back({"more pages than bytes", FormBytes().W(13).W(100).End(), kErrFormDamaged});
    cases.push_back({"a list without its end", FormBytes().Header(1).Shape(FormObjectKind::kOval, {}), kErrFormDamaged});
    cases.push_back({"a text longer than the bytes",
        FormBytes().Header(1).Byte(5).Byte(0).Zeros(kTextBlockSize).W(400).Str("ab"), kErrFormDamaged});
    cases.push_back({"a text of negative length",
        FormBytes().Header(1).Byte(5).Byte(0).Zeros(kTextBlockSize).W(-4).End(), kErrFormDamaged});
    // This is the largest length a signed 32-bit value can hold. Added to a read position it would
    // overflow, so the length has to be checked against the bytes that remain.
    cases.push_back({"a picture longer than the bytes",
        FormBytes().Header(1).Byte(10).Byte(0).Zeros(8).L(0x7FFFFFFF).End(), kErrFormDamaged});
    cases.push_back({"a picture of negative length",
        FormBytes().Header(1).Byte(10).Byte(0).Zeros(8).L(-2).End(), kErrFormDamaged});
    cases.push_back({"a title past the end",
        FormBytes().Header(1).Byte(9).Byte(0).Zeros(kActiveBlockSize).Byte(200).Str("x"), kErrFormDamaged});
    cases.push_back({"a short block, then a title past the end",
        FormBytes().Header(1, kFormDescriptionShortNamesVersion).Byte(9).Byte(0).Zeros(kActiveShortNamesBlockSize)
            .Byte(200).Str("x"),
        kErrFormDamaged});
    // The header names the current version, but the block has only the size of the older one. Even
    // with the two words after it counted in, the longer block must not fit.
    cases.push_back({"an active block cut short",
        FormBytes().Header(1).Byte(9).Byte(0).Zeros(kActiveShortNamesBlockSize).W(0).W(0), kErrFormDamaged});
    cases.push_back({"a display format past the end",
        FormBytes().Header(1).Byte(1).Byte(0).Zeros(kFieldObjectBlockSize).PStr("").W(1).Zeros(20), kErrFormDamaged});
    FormBytes deep;
    deep.Header(1);
    for (int i = 0; i < 40; ++i)
        deep.Group();
    // One End for each of the 40 groups and one for the page. The description is complete, so the
    // depth of nesting is the only reason to refuse it.
    for (int i = 0; i < 41; ++i)
        deep.End();
    cases.push_back({"groups nested too deep", deep, kErrFormDamaged});
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.bytes), c.error) << c.what;
        // A refused description must leave no form behind, not even the objects read before the
        // damage was met.
        EXPECT_EQ(fForm, nullptr) << c.what;
    }

    // Every truncation of a good description is refused.
    FormBytes good;
    // Text, active object with a code id, group with a line, and a picture on the second page:
    // cutting this at every length stops the reader inside many kinds of block, string and list.
    // It must be readable whole first, or the refusals below would prove nothing.
    good.Header(2).Text(":1,2").Active({0, 0, 5, 5}, "v", 6, 9, "t", 0, 0, 4).Group();
    good.Shape(FormObjectKind::kLine, {0, 0, 0, 9}).End().End();
    good.Byte(10).Byte(0).Zeros(8).L(3).Str("abc").Byte(0).End();
    ASSERT_EQ(Read(good), 0);
    for (size_t n = 0; n < good.b.size(); ++n) {
        FormBytes cut;
        cut.b.assign(good.b.begin(), good.b.begin() + long(n));
        // Only failure is required, not one particular error, because the cut can fall in the
        // header as well as in an object.
        EXPECT_NE(Read(cut), 0) << n;
    }
}

TEST_F(FormLoaderTest, ASubformNameStaysInsideItsBlock)
{
    // The name's length byte claims 31 characters; the block holds 17.
    FormBytes bytes;
    bytes.Header(1).Byte(11).Byte(0).Zeros(kSubformName).Byte(31).Str(std::string(17, 's')).End();
    ASSERT_EQ(Read(bytes), 0);
    // The length byte is lowered to the 17 characters that the block really holds. Code that
    // trusts the length then stays inside the block.
    EXPECT_EQ(Page(1)->name[0], 17);
    EXPECT_EQ(Page(1)->block.size(), size_t(kSubformBlockSize));
}

// The byte after an object's kind byte says on which rows of a list the
// object shows: 0 every row, 1 the highlighted ones, 2 the others; any
// other value is refused. An end object's second byte is not read.
TEST_F(FormLoaderTest, TheByteAfterTheKindIsTheObjectsRowVisibility)
{
    struct Case {
        const char* what;
        uint8_t stored;
        int16_t error;
    } const cases[] = {
        {"every row", 0, 0},
        {"the highlighted rows", kRowVisibilityMarked, 0},
        {"the other rows", kRowVisibilityUnmarked, 0},
        {"a value of no meaning", 3, kErrFormDamaged},
        {"the highest byte", 255, kErrFormDamaged},
    };
    for (const Case& c : cases) {
        FormBytes bytes;
        bytes.Header(1).Shape(FormObjectKind::kOval, {1, 2, 3, 4});
        // The text object's kind byte will land at the present size, so its row byte is one
        // further on. The position is taken before Text is called, and the byte is replaced once
        // the object has been written.
        const size_t at = bytes.b.size() + 1;
        // The end object is written by hand with a second byte of 7, a value that would be refused
        // on any other object here.
        bytes.Text("Chosen").Byte(0).Byte(7);
        bytes.b[at] = c.stored;
        ASSERT_EQ(Read(bytes), c.error) << c.what;
        if (c.error != 0)
            continue;
        ASSERT_EQ(Count(Page(1)), 2) << c.what;
        EXPECT_EQ(Page(1)->rowVisibility, 0) << c.what;
        EXPECT_EQ(Page(1)->next->rowVisibility, c.stored) << c.what;
        EXPECT_EQ(Page(1)->next->title, "Chosen") << c.what;
    }
}

TEST_F(FormLoaderTest, AKindThatIsNotStoredEndsThePage)
{
    FormBytes bytes;
    // Kind 17 and the byte after it close page 1 as an end object would. The oval behind them then
    // belongs to page 2, and the single End closes that page.
    bytes.Header(2).Shape(FormObjectKind::kOval, {}).Byte(17).Byte(0).Shape(FormObjectKind::kOval, {}).End();
    ASSERT_EQ(Read(bytes), 0);
    EXPECT_EQ(Count(Page(1)), 1);
    EXPECT_EQ(Count(Page(2)), 1);
}

TEST_F(FormLoaderTest, FontNumbersAreMappedThroughTheFormsFontList)
{
    const unsigned char geneva[] = "\x06Geneva";
    TbSetFontFamily(42, geneva);
    FormBytes list;
    // The list is a count followed by pairs of stored font number and name. The names link the
    // form's numbers to those of this machine: Geneva is known here as 42, while an unknown name
    // falls back to the system font.
    list.W(2).W(3).PStr("Geneva").W(5).PStr("Nowhere");
    std::vector<FormFontEntry> fonts;
    ASSERT_EQ(ReadFormFontList(list.b.data(), int32_t(list.b.size()), &fonts), 0);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].localNumber, 42);
    EXPECT_EQ(fonts[1].localNumber, kTbSystemFontNumber);

    // Static, so the delegate still exists when TearDown disposes of the form and puts the null
    // delegates back, after the test body has ended.
    static FakeFormLoader keeps;
    keeps.keepsGroups = [](void*) { return true; };   // groups are kept
    keeps.Install();
    FormBytes bytes;
    bytes.Header(1).Active({}, "a", 1, 9, "", 3).Group().Active({}, "b", 1, 9, "", 5).End();
    bytes.Active({}, "c", 1, 9, "", 9).End();
    ASSERT_EQ(Read(bytes), 0);
    // Numbers are replaced throughout the form, including the members of a kept group: 3 becomes
    // 42, and 5, inside the group, becomes the system font.
    RemapFormFonts(fForm, fonts);
    EXPECT_EQ(Page(1)->font, 42);
    EXPECT_EQ(Page(1)->next->members->font, kTbSystemFontNumber);
    EXPECT_EQ(Page(1)->next->next->font, 9) << "a number without an entry stays";
    TbResetFontFamilies();

    struct Damaged {
        const char* what;
        FormBytes bytes;
    };
    const Damaged damaged[] = {
        {"no count", FormBytes()},
        {"negative count", FormBytes().W(-1)},
        {"more entries than bytes", FormBytes().W(3).W(1).PStr("a")},
        {"a name past the end", FormBytes().W(1).W(1).Byte(9).Str("ab")},
    };
    for (const Damaged& d : damaged)
        EXPECT_EQ(ReadFormFontList(d.bytes.b.data(), int32_t(d.bytes.b.size()), &fonts), kErrFormDamaged) << d.what;
}

// --- forms in the structure file ---

namespace {

class FormStoreTest : public StructureFileTest {
protected:
    void SetUp() override
    {
        StructureFileTest::SetUp();
        std::vector<StructureResource> resources;
        std::string error;
        ASSERT_EQ(BuildStructureResources(SampleStructure(), false, &resources, &error), 0) << error;
        // The same resources go into the structure file and into the memory source. The loader
        // finds forms in the file, while names and tables come from the structure loaded from the
        // source.
        for (const StructureResource& r : resources)
            Put(r.type, r.id, r.data);
        fSource = std::make_unique<MemoryStructureSource>(resources);
        ASSERT_EQ(VStructure::Load(*fSource, &fStructure), 0);
        SetOpenStructure(fStructure.get());
    }
    void TearDown() override
    {
        // The loaded form is taken out of its slot and freed first. The open structure is cleared
        // before the fixture's members are destroyed, and the base class cleans up the file last.
        FormObject* form = TakeLastLoadedForm();
        DisposeFormChain(&form);
        ResetFormLoaderFakes();
        SetOpenStructure(nullptr);
        StructureFileTest::TearDown();
    }
    // Writes or replaces one resource; the stamp is what the change checks compare later. A failed
    // assertion leaves only this helper, so the calling test goes on with a recorded failure.
    void Put(uint32_t type, int16_t id, const std::vector<uint8_t>& data, int32_t stamp = 1)
    {
        PseudoWriteResourceData(data.data(), int32_t(data.size()), type, id, stamp);
        ASSERT_EQ(PseudoResError, 0);
    }

    // Declared before the structure loaded from it, so it is destroyed after that structure.
    std::unique_ptr<MemoryStructureSource> fSource;
    std::unique_ptr<VStructure> fStructure;
};

std::string TitleOf(const FormObject* o)
{
    return o->title;
}

} // namespace

TEST_F(FormStoreTest, TitlesNameItemsOfTheStructuresStringLists)
{
    FormBytes list;
    // Items of a string list follow each other without pads, so they are written with Byte and Str
    // and not with PStr.
    list.W(3).Byte(3).Str("one").Byte(3).Str("two").Byte(5).Str("three");
    Put(FourCC("STR#"), 12, list.b);
    // The delegate's members are plain function pointers, so their lambdas cannot capture
    // anything. Values shared with them have to be static.
    static double sListNumber = 0;
    FakeFormLoader hooks;
    hooks.interprocessValue = [](const unsigned char* name, double* value, void*) -> int16_t {
        if (std::string(reinterpret_cast<const char*>(name + 1), name[0]) != "Lists")
            return -1;
        *value = sListNumber;
        return 1;
    };
    hooks.Install();

    struct Case {
        const char* stored;
        double listVariable;
        const char* expected;
    };
    // A title is replaced only if it has the form of a list number, a comma and an item number,
    // and both exist. Items count from 1, so ":12,3" is "three", while item 9 of 3 leaves the
    // title as stored. A list number from a variable is rounded: 12.4 and 11.6 both give list 12.
    const Case cases[] = {
        {":12,3", 0, "three"},
        {":12,1", 0, "one"},
        {":12", 0, ":12"},
        {":,3", 0, ":,3"},
        {":0,3", 0, ":0,3"},
        {":12,9", 0, ":12,9"},
        {":\xD7Lists,2", 12.4, "two"},
        {":<>Lists,2", 11.6, "two"},
        {":\xD7Other,2", 12, ":\xD7Other,2"},
        {"plain", 0, "plain"},
    };
    for (const Case& c : cases) {
        sListNumber = c.listVariable;
        FormBytes bytes;
        bytes.Header(1).Text(c.stored).End();
        Put(kFormDescriptionType, 300, bytes.b);
        ASSERT_EQ(LoadFormResource(300, nullptr, false, nullptr), 0) << c.stored;
        // Taking the form empties the loader's slot and hands over ownership, so the test must
        // dispose of it. LastLoadedForm, used further down, only looks at the form and leaves it
        // for TearDown.
        FormObject* form = TakeLastLoadedForm();
        EXPECT_EQ(TitleOf(form->form->pages[1].first), c.expected) << c.stored;
        DisposeFormChain(&form);
    }

    // A process in its own dialog takes titles as they are.
    hooks.inOwnDialog = [](void*) { return true; };
    hooks.Install();
    FormBytes bytes;
    bytes.Header(1).Text(":12,3").End();
    Put(kFormDescriptionType, 300, bytes.b);
    ASSERT_EQ(LoadFormResource(300, nullptr, false, nullptr), 0);
    EXPECT_EQ(TitleOf(LastLoadedForm()->form->pages[1].first), ":12,3");
}

TEST_F(FormStoreTest, LoadsFromTheStructureFileWithItsFontList)
{
    static std::vector<int16_t> registered;
    registered.clear();
    FakeFormLoader hooks;
    hooks.registerForm = [](int16_t id, FormObject* form, void*) {
        EXPECT_NE(form, nullptr);
        registered.push_back(id);
    };
    hooks.Install();
    const unsigned char geneva[] = "\x06Geneva";
    TbSetFontFamily(42, geneva);
    FormBytes bytes;
    bytes.Header(1).Active({}, "v", 1, 9, "", 3).End();
    Put(kFormDescriptionType, 101, bytes.b);
    // The font list is stored under the same id as the description it belongs to, which is how the
    // loader pairs the two.
    Put(kFormFontListType, 101, FormBytes().W(1).W(3).PStr("Geneva").b);
    ASSERT_EQ(LoadFormResource(101, nullptr, false, nullptr), 0);
    ASSERT_NE(LastLoadedForm(), nullptr);
    EXPECT_EQ(LastLoadedForm()->form->pages[1].first->font, 42);
    EXPECT_EQ(registered, std::vector<int16_t>{101});
    TbResetFontFamilies();

    // A missing form and a wrong version leave the slot empty and register
    // nothing.
    EXPECT_NE(LoadFormResource(999, nullptr, false, nullptr), 0);
    // The form loaded before must not remain in the slot after a failure, or a caller could take
    // it for the one just asked for.
    EXPECT_EQ(LastLoadedForm(), nullptr);
    Put(kFormDescriptionType, 102, FormBytes().W(12).W(0).b);
    EXPECT_EQ(LoadFormResource(102, nullptr, false, nullptr), kErrFormVersion);
    EXPECT_EQ(LastLoadedForm(), nullptr);
    EXPECT_EQ(registered.size(), 1u);
}

TEST_F(FormStoreTest, AnInheritedFormIsLinkedOnceEvenInACycle)
{
    // The form editor's chunk format stands in for what names an inherited
    // form: "FORM", the inherited table and name, then a stored description.
    FakeFormLoader hooks;
    hooks.loadChunkDescription = [](const uint8_t* data, int32_t size, FormObject** form, void*) -> int16_t {
        int16_t table = 0;
        std::memcpy(&table, data + 4, 2);
        int32_t nameLength = data[6];
        // The name starts at byte 6, after the four letters and the table word, and its length
        // byte and characters are rounded up to an even size as PStr writes them. For "List" that
        // is 5 rounded to 6, so the description starts at byte 12.
        int32_t body = 6 + ((1 + nameLength + 1) & ~1);
        int16_t err = ReadFormDescription(data + body, size - body, form);
        if (err == 0) {
            (*form)->form->inheritedTable = table;
            std::memcpy((*form)->form->inheritedName, data + 6, size_t(1 + nameLength));
        }
        return err;
    };
    static int registrations = 0;
    registrations = 0;
    hooks.registerForm = [](int16_t, FormObject*, void*) { ++registrations; };
    hooks.Install();
    auto chunk = [](int16_t table, const std::string& name, const FormBytes& body) {
        FormBytes bytes;
        bytes.Str("FORM").W(table).PStr(name);
        bytes.b.insert(bytes.b.end(), body.b.begin(), body.b.end());
        return bytes.b;
    };
    // Customers' forms: Input (101) inherits List (102), which inherits Input.
    Put(kFormDescriptionType, 101, chunk(1, "List", FormBytes().Header(1).Shape(FormObjectKind::kOval, {1, 1, 1, 1}).End()));
    FormBytes list;
    list.Header(1).Shape(FormObjectKind::kRectangle, {2, 2, 2, 2}).Shape(FormObjectKind::kOval, {3, 3, 3, 3}).End();
    // This closes the circle: 101 names List and 102 names Input. Loading must follow one step and
    // stop, for following every name would go on without end.
    Put(kFormDescriptionType, 102, chunk(1, "Input", list));

    ASSERT_EQ(LoadFormResource(101, nullptr, true, nullptr), 0);
    FormObject* form = TakeLastLoadedForm();
    ASSERT_NE(form, nullptr);
    // Objects from the inherited form are put in page 0 and marked with the table and form they
    // came from. The form's own objects keep an origin table of 0, which tells the two apart.
    const FormObject* shared = form->form->pages[0].first;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->kind, FormObjectKind::kRectangle);
    EXPECT_EQ(shared->originTable, 1);
    EXPECT_EQ(shared->originFormId, 102);
    EXPECT_EQ(shared->next->kind, FormObjectKind::kOval);
    EXPECT_EQ(shared->next, form->form->pages[0].last);
    EXPECT_EQ(form->form->pages[1].first->kind, FormObjectKind::kOval);
    EXPECT_EQ(form->form->pages[1].first->originTable, 0);
    EXPECT_EQ(registrations, 1) << "only the form kept is registered";
    // Page 1 shows the shared objects first.
    EXPECT_EQ(GetFormPageObjects(form, 1), shared);
    EXPECT_EQ(shared->next->next, form->form->pages[1].first);
    // The call changes the chain. Asking for page 1 joined the shared objects to that page's first
    // object, and asking for page 0 cuts them apart again. What a walk along next sees therefore
    // depends on the page asked for last.
    EXPECT_EQ(GetFormPageObjects(form, 0), shared);
    EXPECT_EQ(shared->next->next, nullptr);

    // Without resolving, nothing is linked; a chunk form without its
    // reader is refused.
    ASSERT_EQ(LoadFormResource(101, nullptr, false, nullptr), 0);
    FormObject* again = TakeLastLoadedForm();
    EXPECT_EQ(again->form->pages[0].first, nullptr);
    DisposeFormChain(&again);
    DisposeFormChain(&form);
    ResetFormLoaderFakes();
    EXPECT_EQ(LoadFormResource(101, nullptr, true, nullptr), kErrFormChunkFormat);
}

TEST_F(FormStoreTest, FormListsFindFormsByName)
{
    VTableDef* customers = fStructure->TableDef(1);
    const unsigned char list[] = "\x04List";
    const unsigned char input[] = "\x05input";
    const unsigned char none[] = "\x04None";
    const unsigned char empty[] = "";
    // The result is the form's position counted from 1, so 0 is free to mean that no form has the
    // name. FindFormByName reports the same failure as -1.
    EXPECT_EQ(FindNameInNameList(customers, list), 2);
    EXPECT_EQ(FindNameInNameList(customers, input), 1) << "names compare without regard to case";
    EXPECT_EQ(FindNameInNameList(customers, none), 0);
    EXPECT_EQ(FindNameInNameList(customers, empty), 0);
    EXPECT_EQ(FindFormByName(list, -1, customers->Forms()), 2);
    EXPECT_EQ(FindFormByName(none, -1, customers->Forms()), -1);
}

TEST_F(FormStoreTest, ChangeStampsFollowTheStructureFile)
{
    Put(kFormDescriptionType, 101, FormBytes().Header(0).b, 500);
    int32_t stamp = 0;
    // A changed stamp is stored through the pointer as well as reported. The first call goes from
    // 0 to 500, so the second finds nothing new until the resource is written again with 900.
    EXPECT_TRUE(FormResourceChanged(&stamp, 101));
    EXPECT_FALSE(FormResourceChanged(&stamp, 101));
    Put(kFormDescriptionType, 101, FormBytes().Header(0).b, 900);
    EXPECT_TRUE(FormResourceChanged(&stamp, 101));
    EXPECT_FALSE(FormResourceChanged(&stamp, 101));
    int32_t codeStamp = 0;
    Put(FourCC("CCKQ"), 7, std::vector<uint8_t>(10, 0), 300);
    EXPECT_TRUE(CodeResourceChanged(&codeStamp, 7));
    EXPECT_FALSE(CodeResourceChanged(&codeStamp, 7));
}

TEST_F(FormLoaderTest, PicturesGetPictureNumbersOnlyInAProcessServingTheWeb)
{
    FormBytes bytes;
    bytes.Header(1);
    for (int i = 0; i < 2; ++i)
        bytes.Byte(uint8_t(FormObjectKind::kPicture)).Byte(0).Bounds({0, 0, 20, 20}).L(3).Str("pic").Byte(0);
    bytes.End();

    ASSERT_EQ(Read(bytes), 0);
    ASSERT_EQ(Count(Page(1)), 2);
    EXPECT_EQ(Page(1)->pictureNumber, 0) << "no process-context hook: not a web process";
    EXPECT_EQ(Page(1)->next->pictureNumber, 0);

    FakeFormLoader hooks;
    hooks.servesWeb = [](void*) { return false; };
    hooks.Install();
    ASSERT_EQ(Read(bytes), 0);
    EXPECT_EQ(Page(1)->pictureNumber, 0);

    hooks.servesWeb = [](void*) { return true; };
    hooks.Install();
    ASSERT_EQ(Read(bytes), 0);
    const int32_t first = Page(1)->pictureNumber;
    EXPECT_GT(first, 0);
    // Numbers are handed out one after another in page order. After the largest 32-bit value the
    // next is 1, because 0 marks a picture without a number; the test allows for the count
    // standing at that point.
    EXPECT_EQ(Page(1)->next->pictureNumber, first == INT32_MAX ? 1 : first + 1);
    EXPECT_EQ(Page(1)->picture, (std::vector<uint8_t>{'p', 'i', 'c'}));
}

// The window size settings after the pages: without the tag the defaults
// stay; a tagged block cut short, or naming an object past 31 characters,
// refuses the whole description.
TEST_F(FormLoaderTest, TheSizeSettingsAfterThePagesAreReadOrRefused)
{
    const auto settings = [](uint8_t nameLength, size_t size) {
        FormBytes bytes;
        bytes.Header(1).End();
        bytes.b.insert(bytes.b.end(), kFormSizeTag, kFormSizeTag + 4);
        FormBytes block;
        block.W(-20).W(300).Byte(1).Byte(0).W(-6).Byte(0).Byte(1).W(150).W(90).W(900).W(700).Byte(nameLength);
        // The block is first filled to its full size with x, which also supplies the characters of
        // the name. Then it is cut to the size asked for, so a single builder makes both the whole
        // block and the one that is a byte short.
        block.b.resize(size_t(kFormSizeBlockSize), 'x');
        block.b.resize(size);
        bytes.b.insert(bytes.b.end(), block.b.begin(), block.b.end());
        return bytes;
    };
    ASSERT_EQ(Read(settings(4, size_t(kFormSizeBlockSize))), 0);
    const FormSizeSettings& s = fForm->form->size;
    EXPECT_EQ(s.widthSetting, -20);
    EXPECT_EQ(s.heightSetting, 300);
    EXPECT_TRUE(s.computedMinimum);
    EXPECT_FALSE(s.resizable);
    EXPECT_EQ(s.computedMargin, -6);
    EXPECT_FALSE(s.noWidthLimits);
    EXPECT_TRUE(s.noHeightLimits);
    EXPECT_EQ(s.minWidth, 150);
    EXPECT_EQ(s.maxHeight, 700);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.sizeObject + 1), s.sizeObject[0]), "xxxx");

    FormBytes untagged;
    // The two words after the page have no tag in front. They must be ignored without an error,
    // leaving a width setting of 0, a resizable window and a largest width of 32000.
    untagged.Header(1).End().W(7).W(7);
    ASSERT_EQ(Read(untagged), 0);
    EXPECT_EQ(fForm->form->size.widthSetting, 0);
    EXPECT_TRUE(fForm->form->size.resizable);
    EXPECT_EQ(fForm->form->size.maxWidth, 32000);

    EXPECT_EQ(Read(settings(4, size_t(kFormSizeBlockSize) - 1)), kErrFormDamaged);
    EXPECT_EQ(fForm, nullptr);
    EXPECT_EQ(Read(settings(32, size_t(kFormSizeBlockSize))), kErrFormDamaged);
    EXPECT_EQ(fForm, nullptr);
}
