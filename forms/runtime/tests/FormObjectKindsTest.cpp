// The runtime classes a form's fields and active objects get by their
// display kinds, a bevel button's title set by a method, the strips that
// picture buttons and menus keep, and a field's data source.
#include "forms/runtime/tests/FormTestSupport.h"

#include "forms/runtime/FormPictureControls.h"
#include "forms/runtime/HierListInput.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObjectControl.h"
#include "forms/runtime/VFormObjectPicture.h"

#include "forms/appearance/VIObj.h"

#include "structure/FormObjects.h"

#include "language/runtime/HierList.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/util/ValueCell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace formobjectkinds {

// Looks an object up by a name given as ordinary text. FindObjectByName takes a length byte
// followed by the characters, so the name is rebuilt in that form first. The buffer holds the
// length byte and 31 characters, so a longer name must not be passed.
const VFormObject* Find(VFormContext& context, const std::string& name)
{
    unsigned char pascal[32];
    pascal[0] = uint8_t(name.size());
    std::memcpy(pascal + 1, name.data(), name.size());
    return context.FindObjectByName(pascal);
}

TEST(FormObjectKinds, EachDisplayKindGetsItsClass)
{
    // kControl stands for a control with no more special class: such a case passes only when all
    // five casts below give null.
    enum class Class { kControl, kCombo, kBevel, kPictureButton, kPictureMenu, kList };
    struct Case {
        const char* name;
        uint8_t kind;
        Class expected;
    };
    const Case cases[] = {
        {"vEnter", 0, Class::kControl},
        {"bPush", kKindPushButton, Class::kControl},
        {"vCombo", kKindComboBox, Class::kCombo},
        {"bBevel", kKindBevelButton, Class::kBevel},
        {"bSticky", kKindStickyBevel, Class::kBevel},
        {"bRadio", kKindStickyBevelOther, Class::kBevel},
        {"bPicture", 27, Class::kPictureButton},
        {"mPicture", 17, Class::kPictureMenu},
        {"hList", kKindHierarchicalList, Class::kList},
        {"hPopup", kKindHierarchicalPopup, Class::kList},
    };
    // The builder makes the form in memory; each object is added to page 1 before the record is
    // handed over.
    formtest::FormBuilder form(1);
    int16_t top = 0;
    for (const Case& c : cases) {
        form.AddActive(1, Rect{top, 0, int16_t(top + 20), 100}, c.name, c.kind);
        // Each object is 20 high with 5 left free below it, so the tops run 0, 25, 50 and no two
        // objects overlap.
        top = int16_t(top + 25);
    }
    VFormContext context(1);
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VFormObject* object = Find(context, c.name);
        ASSERT_NE(object, nullptr);
        // Whatever its special class, an object of each kind in the table must also be reachable
        // as a control.
        ASSERT_NE(ControlOf(object), nullptr);
        // Each cast is compared with the expected class in both directions, so an object that got
        // a wrong class fails twice: for the class it lacks and for the one it has.
        EXPECT_EQ(dynamic_cast<const VFormObject_ComboBox*>(object) != nullptr, c.expected == Class::kCombo);
        EXPECT_EQ(dynamic_cast<const VFormObject_BevelButton*>(object) != nullptr, c.expected == Class::kBevel);
        EXPECT_EQ(dynamic_cast<const VFormObject_PictureButton*>(object) != nullptr,
            c.expected == Class::kPictureButton);
        EXPECT_EQ(dynamic_cast<const VFormObject_PictureMenu*>(object) != nullptr, c.expected == Class::kPictureMenu);
        EXPECT_EQ(dynamic_cast<const VFormObject_List*>(object) != nullptr, c.expected == Class::kList);
    }
}

// The keys that end an object's entry are Tab, Return and Enter; a
// hierarchical list editing an item keeps Return and Enter (they end the
// item's editing), and a combo box never keeps them.
TEST(FormObjectKinds, AListEditingAnItemKeepsReturnAndEnter)
{
    hier::HListRecord* list = hier::HListNewLanguageList(255);
    ASSERT_NE(list, nullptr);
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    // The variable holds the list's reference number, not the list itself. The form object has the
    // same name as the variable, and that is how it comes to its list.
    SetCellLong(&cell, kCellValueOffset, list->reference);
    // The escape ends at the h, which is no hexadecimal digit. A name beginning with a digit or a
    // letter from A to F needs its length byte in a literal of its own.
    const unsigned char name[] = "\x05hKeys";
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, name, &cell));
    formtest::FormBuilder form(1);
    form.AddActive(1, Rect{0, 0, 100, 100}, "hKeys", kKindHierarchicalList);
    // The combo box is the control case: it stands on the same form, and its exit keys do not
    // depend on the list.
    form.AddActive(1, Rect{110, 0, 200, 100}, "vKeysCombo", kKindComboBox);
    VFormContext context(1);
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
    // Asks the object about all 256 character codes and joins the codes that end its entry, each
    // followed by a space. Comparing the whole string also proves that no other code ends the
    // entry; the expected texts therefore keep their trailing space.
    const auto exitKeys = [&](const std::string& object) {
        std::string keys;
        for (int32_t k = 0; k < 256; ++k)
            keys += Find(context, object)->IsExitKey(uint8_t(k)) ? std::to_string(k) + " " : "";
        return keys;
    };
    EXPECT_EQ(exitKeys("hKeys"), "3 9 13 ");
    EXPECT_EQ(exitKeys("vKeysCombo"), "3 9 13 ");
    // The flag is set on the list's record with no call to the object, so the object has to look
    // at the list each time it is asked. Of 3, 9 and 13 only 9, the Tab, is left while the editor
    // is open.
    list->editorOpen = 1;
    EXPECT_EQ(exitKeys("hKeys"), "9 ");
    // Closing the editor must bring both keys back, which shows that the answer is not remembered
    // from the call before.
    list->editorOpen = 0;
    EXPECT_EQ(exitKeys("hKeys"), "3 9 13 ");
    hier::HListFreeLanguageList(list);
}

// A method's new title replaces only a bevel button's title part; a plain
// push button takes the whole text.
TEST(FormObjectKinds, ABevelButtonsNewTitleKeepsItsParameters)
{
    // The separator is asked of the runtime and not written out, so the stored titles are split at
    // the same character the code under test looks for.
    const std::string s(1, char(ParameterSeparator()));
    struct Case {
        const char* name;
        uint8_t kind;
        std::string stored;
        std::string expected;
    };
    // The part before the first separator is the title, so "Old", ":1001" and "2" become "New",
    // ":1001" and "2". A bevel title without a separator is all title and is replaced whole. The
    // push button's text has a separator too, yet loses its "x".
    const Case cases[] = {
        {"bParams", kKindBevelButton, "Old" + s + ":1001" + s + "2", "New" + s + ":1001" + s + "2"},
        {"bEmpty", kKindBevelButton, "", "New"},
        {"bPlain", kKindStickyBevel, "Plain", "New"},
        {"bPush", kKindPushButton, "Old" + s + "x", "New"},
    };
    formtest::FormBuilder form(1);
    int16_t top = 0;
    for (const Case& c : cases) {
        // AddActive returns the record it added, so the title is stored before the context takes
        // the form.
        form.AddActive(1, Rect{top, 0, int16_t(top + 20), 100}, c.name, c.kind)->title = c.stored;
        top = int16_t(top + 25);
    }
    VFormContext context(1);
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Find gives a const object, but setting the text changes it.
        auto* object = const_cast<VFormObject*>(Find(context, c.name));
        ASSERT_NE(object, nullptr);
        object->SetFormatText("New");
        EXPECT_EQ(object->GetFormatText(), c.expected);
    }
}

// A picture button reads its format once: a format changed behind its back
// is not seen, one a method sets is.
TEST(FormObjectKinds, APictureButtonKeepsItsStripUntilItsFormatIsSet)
{
    formtest::FormBuilder form(1);
    FormObject* o = form.AddActive(1, Rect{0, 0, 40, 40}, "bStrip", 27);
    // The fields are columns 2, rows 3, the picture's reference, options 1 and delay 4.
    formtest::FormBuilder::Format(o, "2;3;vNone;1;4");
    VFormContext context(1);
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
    auto* button = const_cast<VFormObject*>(Find(context, "bStrip"));
    ASSERT_NE(PictureObjectOf(button), nullptr);
    VPictureButtonInfoBlock strip;
    // This first read is the one that takes the fields from the format; the later reads depend on
    // it having happened.
    ASSERT_TRUE(ReadPictureStrip(*button, &strip));
    EXPECT_EQ(strip.columns, 2);
    EXPECT_EQ(strip.rows, 3);
    EXPECT_EQ(strip.buttonValue, 4);
    // The record is changed directly, after the context has taken it, and the object is not told.
    // The next read must still give 2 columns and not 5.
    formtest::FormBuilder::Format(o, "5;5;vNone");
    ASSERT_TRUE(ReadPictureStrip(*button, &strip));
    EXPECT_EQ(strip.columns, 2) << "read once";
    // The length byte 0x0e counts the 14 characters of the text. It has a literal of its own
    // because the 4 that follows would otherwise be read as part of the escape.
    const unsigned char format[] = "\x0e" "4;1;vNone;0;-3";
    // Setting the format through the object makes it drop the strip it kept, so the next read
    // gives 4 columns and 1 row.
    button->SetDisplayFormat(format);
    ASSERT_TRUE(ReadPictureStrip(*button, &strip));
    EXPECT_EQ(strip.columns, 4);
    EXPECT_EQ(strip.rows, 1);
    // The delay of -3 is taken as 0.
    EXPECT_EQ(strip.buttonValue, 0);
}

// A field's data source: its own table byte, else the form's table; other
// objects have none.
TEST(FormObjectKinds, AFieldsDataSourceIsItsTableAndNumber)
{
    formtest::FormBuilder form(1);
    FormObject* own = form.Add(1, FormObjectKind::kField, Rect{0, 0, 20, 100}, "own");
    // Only the field's number is set here; the table byte is left alone, so the table has to come
    // from the form.
    formtest::FormBuilder::Set16(own, kFieldObjectNumber, 3);
    FormObject* other = form.Add(1, FormObjectKind::kField, Rect{30, 0, 50, 100}, "other");
    formtest::FormBuilder::Set16(other, kFieldObjectNumber, 5);
    // A table byte of its own wins over the form's table, so this field belongs to table 2
    // although the form belongs to table 4.
    other->block[kFieldObjectTable] = 2;
    form.AddActive(1, Rect{60, 0, 80, 100}, "vNone", 0);
    // The number given to the context is the form's table, the one the field "own" falls back on.
    VFormContext context(4);
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
    int16_t table = -1;
    int16_t field = -1;
    ASSERT_TRUE(Find(context, "own")->GetDataSource(&table, &field));
    EXPECT_EQ(table, 4);
    EXPECT_EQ(field, 3);
    ASSERT_TRUE(Find(context, "other")->GetDataSource(&table, &field));
    EXPECT_EQ(table, 2);
    EXPECT_EQ(field, 5);
    EXPECT_FALSE(Find(context, "vNone")->GetDataSource(&table, &field));
    // Both numbers still held 2 and 5 from the call before, so the zeros prove that a call which
    // finds no source clears them.
    EXPECT_EQ(table, 0);
    EXPECT_EQ(field, 0);
}

// What a hierarchical list reported after a press or a key, as form
// events in their order: an ended edit first, then collapsed, expanded,
// selection changed, and the click; a key is a click only when it selected
// another item.
TEST(HierListReportEvents, AnEndedEditComesFirstAndAKeyThatSelectsIsAClick)
{
    struct Case {
        const char* name;
        bool click, edited, collapsed, expanded, selection, doubleClick;
        std::vector<uint8_t> events;
    };
    // The expected codes show the order: 20 for the ended edit, 44 collapsed, 43 expanded, 31
    // selection changed, and last 4 for the click, or 13 in its place for a double click. The two
    // key cases without a selection change have no 4, while the key that selects another item has
    // one.
    const Case cases[] = {
        {"a press that expands and selects", true, false, false, true, true, false, {43, 31, 4}},
        {"a double click", true, false, false, false, false, true, {13}},
        {"a press that ends an edit elsewhere", true, true, false, false, true, false, {20, 31, 4}},
        {"a press that collapses", true, false, true, false, false, false, {44, 4}},
        {"a key that selects another item", false, false, false, false, true, false, {31, 4}},
        {"a key that opens an item", false, false, false, true, false, false, {43}},
        {"Return ending an edit", false, true, false, false, false, false, {20}},
        {"a key that does nothing", false, false, false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps one case's flags out of the next; no form or variable
        // is needed, as the events are worked out from the record and the click flag alone.
        hier::HListRecord list;
        // The ended edit is told by a position, not a flag; any case with an edit uses position 1.
        list.editedPosition = c.edited ? 1 : 0;
        list.collapsedEvent = c.collapsed ? 1 : 0;
        list.expandedEvent = c.expanded ? 1 : 0;
        list.selectionChangedEvent = c.selection ? 1 : 0;
        list.doubleClickEvent = c.doubleClick ? 1 : 0;
        EXPECT_EQ(HierListReportEvents(list, c.click), c.events) << c.name;
    }
}

} // namespace formobjectkinds
