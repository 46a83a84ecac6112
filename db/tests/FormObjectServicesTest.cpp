/*
 * Runs the form object services against an in-memory form runtime and language. RuntimeDelegate
 * turns the hooks the services call into lookups in a Runtime struct or entries in its logs; a
 * test fills the struct, calls a service and compares what was returned, changed or logged.
 * Covered are external controls by page, choice lists copied into arrays or attached as live
 * lists, event sets, modal area calls, pending scrolls and the registering of handles. The
 * delegate is global, so the fixture installs it before each test and removes it afterwards, and
 * the last test checks the services with no delegate set.
 */
#include "db/FormObjectServices.h"

#include "structure/StructureArrays.h"
#include "structure/StructureLists.h"

#include "platform/toolbox/TbControls.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// --- stand-ins of the form runtime and the language ---

// The language side: object variables, stored choice lists, live lists,
// the dialog state, and what the services asked for.
struct Runtime {
    // An object that is not in this map has no value: GetValue returns false for it, which is
    // different from a value of undefined kind.
    std::map<const ActiveObjectRecord*, ObjectValue> values;
    std::map<int16_t, std::vector<std::string>> storedLists;
    bool dialogState = false;
    bool compiled = false;
    std::vector<std::pair<VariableReference, ObjectValue>> writes;
    // Live lists by reference number (1-based), and their holders.
    std::vector<std::unique_ptr<HListRecord>> liveLists;
    // A list has at most one holder. Attaching it to a second object is refused until it has been
    // detached.
    std::map<const HListRecord*, ActiveObjectRecord*> holders;
    // The number each object's variable holds, used as a list reference. Looking up an object not
    // seen before gives 0, which refers to no list.
    std::map<const ActiveObjectRecord*, int32_t> longValues;
    std::vector<const HListRecord*> detached;
    std::map<const ActiveObjectRecord*, std::array<uint32_t, 2>> eventSets;
    AreaCallState areaState;
    std::vector<std::pair<void*, uint8_t>> areaEvents;
    int redraws = 0;
    // When set, every area event asks for a redraw, as an area might do while it handles the
    // event.
    bool requestRedraw = false;
    std::vector<int16_t> scrolls;
    std::vector<TbControlRecord*> printed;

    // The position in liveLists plus one, so the first list is number 1 and 0 is free to mean not
    // registered.
    int32_t ReferenceOf(const HListRecord* list) const
    {
        for (size_t i = 0; i < liveLists.size(); ++i) {
            if (liveLists[i].get() == list)
                return int32_t(i + 1);
        }
        return 0;
    }
};

Runtime* sRuntime = nullptr;

// Overrides the hooks these tests need and inherits the rest from the null delegate. It holds a
// plain pointer, so the Runtime must outlive it.
class RuntimeDelegate final : public NullFormObjectServicesDelegate {
public:
    explicit RuntimeDelegate(Runtime* runtime) : fRuntime(runtime) {}
    bool GetValue(ActiveObjectRecord* object, ObjectValue* value) override
    {
        auto it = fRuntime->values.find(object);
        if (it == fRuntime->values.end())
            return false;
        *value = it->second;
        return true;
    }
    // Logs the write and returns 0 for success; without a delegate WriteObjectVariable gives a
    // value other than 0.
    int16_t WriteVarRef(const VariableReference& reference, const ObjectValue& value) override
    {
        fRuntime->writes.emplace_back(reference, value);
        return 0;
    }
    bool InSecondDialogStateOnly() override { return fRuntime->dialogState; }
    bool RunsCompiledCode() override { return fRuntime->compiled; }
    // An unknown id returns false and leaves the list untouched; a known one is appended in stored
    // order.
    bool LoadChoiceList(int16_t id, HListRecord* list) override
    {
        auto it = fRuntime->storedLists.find(id);
        if (it == fRuntime->storedLists.end())
            return false;
        for (const std::string& text : it->second)
            HListAppendItem(list, nullptr, text, 0, nullptr, 0);
        return true;
    }
    bool IsHListRef(const HListRecord* list) override { return fRuntime->ReferenceOf(list) != 0; }
    // Takes over ownership of the list. The check for an existing number matters: a second entry
    // for the same pointer would make two unique_ptrs delete it.
    int32_t RegisterHList(HListRecord* list) override
    {
        if (fRuntime->ReferenceOf(list) == 0)
            fRuntime->liveLists.emplace_back(list);
        return fRuntime->ReferenceOf(list);
    }
    HListRecord* HListOfReference(int32_t reference) override
    {
        auto& lists = fRuntime->liveLists;
        // Reference 0, negative numbers and numbers past the last list all give null.
        return reference >= 1 && reference <= int32_t(lists.size()) ? lists[size_t(reference - 1)].get() : nullptr;
    }
    int32_t GetValueAsLong(ActiveObjectRecord* object) override { return fRuntime->longValues[object]; }
    void SetValueAsLong(ActiveObjectRecord* object, int32_t value) override { fRuntime->longValues[object] = value; }
    void HListDetachFormObject(HListRecord* list) override
    {
        fRuntime->detached.push_back(list);
        fRuntime->holders.erase(list);
    }
    // Attaching again to the object that already holds the list succeeds; only another holder is a
    // reason to refuse.
    bool HListAttachFormObject(HListRecord* list, ActiveObjectRecord* object) override
    {
        auto it = fRuntime->holders.find(list);
        if (it != fRuntime->holders.end() && it->second != object)
            return false;
        fRuntime->holders[list] = object;
        return true;
    }
    // False means that no set is stored for the object. A stored set of two zero words returns
    // true, and the event test relies on that difference.
    bool ObjectEventSet(const ActiveObjectRecord* object, uint32_t words[2]) override
    {
        auto it = fRuntime->eventSets.find(object);
        if (it == fRuntime->eventSets.end())
            return false;
        words[0] = it->second[0];
        words[1] = it->second[1];
        return true;
    }
    // The area state is checked inside the hook, because it holds only while the event runs and is
    // put back before the service returns.
    void SendPlugInAreaEvent(void* area, uint8_t code) override
    {
        EXPECT_EQ(fRuntime->areaState.currentAreaObject, area) << "the area is current during its event";
        EXPECT_EQ(fRuntime->areaState.inAreaCall, 1);
        fRuntime->areaEvents.emplace_back(area, code);
        if (fRuntime->requestRedraw)
            fRuntime->areaState.redrawRequested = 1;
    }
    AreaCallState* CurrentAreaCallState() override { return &fRuntime->areaState; }
    void RedrawContext(FormContext*) override { ++fRuntime->redraws; }
    void ScrollToObject(TbControlRecord*, uint8_t, int16_t value) override { fRuntime->scrolls.push_back(value); }
    void PrintNativeControlToPort(TbControlRecord* control, TbPortRecord*) override
    {
        fRuntime->printed.push_back(control);
    }

private:
    Runtime* fRuntime;
};

class FormObjectServicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        sRuntime = &fRuntime;
        SetFormObjectServicesDelegate(fDelegate);
    }
    // The fixture disposes of the controls itself, since the form's array only refers to them. The
    // delegate goes first, so that nothing done during the cleanup is logged in the Runtime.
    void TearDown() override
    {
        ResetFormObjectServicesDelegate();
        for (TbControlRecord* control : fControls)
            TbDisposeControl(control);
        DisposeExternalControls(&fForm);
        for (Handle h : fHandles)
            TbDisposeHandle(h);
    }

    // Makes a control whose drawing adds it to fDrawn, with the fixture passed along as the
    // callback's context. The control is also kept in fControls, so tests never dispose of one
    // themselves.
    TbControlRecord* NewControl(bool visible, const unsigned char* title = nullptr)
    {
        TbControlRecord* control = TbNewControl(Rect{ 0, 0, 10, 10 }, title, visible,
            [](TbControlRecord* c, void* context) {
                static_cast<FormObjectServicesTest*>(context)->fDrawn.push_back(c);
            },
            this);
        fControls.push_back(control);
        return control;
    }

    // An embedded item list: count at 4, Pascal strings from 6.
    Handle Items(const std::vector<std::string>& items)
    {
        // Four zero bytes, then two for the count. For x, y and z the handle is 6 + 3 * 2 = 12
        // bytes long and holds a count of 3.
        std::vector<uint8_t> bytes(6, 0);
        const int16_t count = int16_t(items.size());
        std::memcpy(bytes.data() + 4, &count, sizeof count);
        for (const std::string& item : items) {
            // One length byte, so an item may have at most 255 characters.
            bytes.push_back(uint8_t(item.size()));
            bytes.insert(bytes.end(), item.begin(), item.end());
        }
        Handle h = TbNewHandle(int32_t(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        fHandles.push_back(h);
        return h;
    }

    // A reference to a stored list is a handle of two bytes that hold nothing but the list's id,
    // in the machine's byte order.
    Handle ListReference(int16_t id)
    {
        Handle h = TbNewHandle(2);
        std::memcpy(*h, &id, sizeof id);
        fHandles.push_back(h);
        return h;
    }

    Runtime fRuntime;
    RuntimeDelegate fDelegate{&fRuntime};
    FormContext fForm;
    std::vector<TbControlRecord*> fControls;
    std::vector<TbControlRecord*> fDrawn;
    std::vector<Handle> fHandles;
};

// --- external controls ---

TEST_F(FormObjectServicesTest, PageSwitchHidesOtherPagesAndKeepsPluginHiddenControlsHidden)
{
    TbControlRecord* firstPage = NewControl(true);
    // Hidden before it is registered, which is how a control hidden by its plug-in looks to the
    // service.
    TbControlRecord* hiddenByPlugin = NewControl(false);
    TbControlRecord* secondPage = NewControl(true);
    ASSERT_NE(RegisterExternalControl(&fForm, firstPage, 1), nullptr);
    RegisterExternalControl(&fForm, hiddenByPlugin, 1);
    RegisterExternalControl(&fForm, secondPage, 2);
    ASSERT_EQ(fForm.externalControls->GetCount(), 3);

    struct Step {
        int16_t page;
        bool firstVisible, pluginVisible, secondVisible;
    };
    // Page 1 is visited twice. On the second visit firstPage has just been hidden by a page switch
    // and must come back, while the plug-in's control must not, so the service has to tell the two
    // reasons for being hidden apart.
    const Step steps[] = {
        { 2, false, false, true },
        { 1, true, false, false },
        { 2, false, false, true },
        { 1, true, false, false },
    };
    for (const Step& step : steps) {
        ShowExternalControlsOfPage(&fForm, step.page);
        SCOPED_TRACE(testing::Message() << "page " << step.page);
        EXPECT_EQ(TbIsControlVisible(firstPage), step.firstVisible);
        EXPECT_EQ(TbIsControlVisible(hiddenByPlugin), step.pluginVisible);
        EXPECT_EQ(TbIsControlVisible(secondPage), step.secondVisible);
    }
}

TEST_F(FormObjectServicesTest, ControlsAreKeptInAddressOrderAndNullAddsOnlyTheArray)
{
    // A null control is a way to get the form's array, made if need be, without adding an entry.
    AExternalControlArray* controls = RegisterExternalControl(&fForm, nullptr, 1);
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->GetCount(), 0);
    for (int i = 0; i < 5; ++i)
        RegisterExternalControl(&fForm, NewControl(true), int16_t(i));
    EXPECT_EQ(RegisterExternalControl(&fForm, nullptr, 1), controls) << "the same array is reused";
    // Allocation order says nothing about addresses, so neighbours are compared one by one. The
    // strict comparison would also fail on a control entered twice.
    for (int32_t i = 1; i < controls->GetCount(); ++i)
        EXPECT_LT(reinterpret_cast<uintptr_t>(controls->EntryAt(i - 1).control),
            reinterpret_cast<uintptr_t>(controls->EntryAt(i).control));
    // Drops the array and clears the form's pointer, but not the controls: TearDown still disposes
    // of each of them.
    DisposeExternalControls(&fForm);
    EXPECT_EQ(fForm.externalControls, nullptr);
    RegisterExternalControl(nullptr, NewControl(true), 1);   // no form: nothing
}

TEST_F(FormObjectServicesTest, DrawingTakesThePagesShownControlsAndPrintsNativeOnes)
{
    TbPortRecord formPort = {};
    TbPortRecord otherPort = {};
    fForm.port = &formPort;
    TbControlRecord* drawn = NewControl(true);
    // The marker passed as the title is what sets a native control apart. It goes to the print
    // hook and its draw callback is not run.
    TbControlRecord* native = NewControl(true, kNativeControlMarker);
    TbControlRecord* otherPage = NewControl(true);
    RegisterExternalControl(&fForm, drawn, 1);
    RegisterExternalControl(&fForm, native, 1);
    RegisterExternalControl(&fForm, otherPage, 2);
    ShowExternalControlsOfPage(&fForm, 1);
    // Showing the page may already have drawn controls, and only what DrawExternalControls draws
    // is of interest.
    fDrawn.clear();
    // Makes a port other than the form's current, so that the restoring of the previous port can
    // be seen.
    TbSetPort(&otherPort);
    DrawExternalControls(&fForm, 1);
    EXPECT_EQ(fDrawn, std::vector<TbControlRecord*>{ drawn });
    EXPECT_EQ(fRuntime.printed, std::vector<TbControlRecord*>{ native });
    EXPECT_EQ(TbGetPort(), &otherPort) << "the previous port comes back";
    // otherPort is a local and must not stay the current port after the test ends.
    TbSetPort(nullptr);
}

// --- choice lists ---

TEST_F(FormObjectServicesTest, RefillKeepsOrClampsTheCurrentElement)
{
    struct Case {
        const char* what;
        uint8_t type;
        bool embedded;
        int32_t items;
        uint8_t kindBefore;
        int32_t currentBefore;
        int32_t currentAfter;
    };
    // The current element is kept while the new list still reaches it. When 3 is past a list of 2,
    // a stored list falls back to its last element, 2, but an embedded one to 0. An element of 0
    // stays 0 for type 5 and becomes 1 for types 21 and 26. A variable that was undefined starts
    // at 1 whichever kind of list fills it.
    const Case cases[] = {
        { "stored list of 3 keeps element 3", 5, false, 3, kValueKindTextArray, 3, 3 },
        { "stored list of 4 keeps element 3", 6, false, 4, kValueKindTextArray, 3, 3 },
        { "stored list of 2 takes its last", 5, false, 2, kValueKindTextArray, 3, 2 },
        { "embedded list of 2 leaves the default", 5, true, 2, kValueKindTextArray, 3, 0 },
        { "embedded list of 3 keeps element 3", 25, true, 3, kValueKindTextArray, 3, 3 },
        { "type 21 without current element takes 1", 21, false, 3, kValueKindTextArray, 0, 1 },
        { "type 26 without current element takes 1", 26, false, 3, kValueKindTextArray, 0, 1 },
        { "type 5 without current element keeps none", 5, false, 3, kValueKindTextArray, 0, 0 },
        { "an undefined variable starts at 1", 5, false, 3, kValueKindUndefined, 0, 1 },
        { "embedded list into an undefined variable", 16, true, 2, kValueKindUndefined, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fRuntime.writes.clear();
        std::vector<std::string> texts;
        for (int32_t i = 0; i < c.items; ++i)
            texts.push_back("item " + std::to_string(i + 1));
        ActiveObjectRecord object;
        object.kind = kObjectKindActive;
        object.type = c.type;
        // A Pascal string: the length byte and five letters, six bytes in all. The check of
        // name[0] below reads that length back from the written reference.
        std::memcpy(object.variableName, "\x05vList", 6);
        if (c.embedded) {
            object.items = Items(texts);
        } else {
            // Id 7 is stored anew for each case, so the number of items always matches the row.
            fRuntime.storedLists[7] = texts;
            object.choiceList = ListReference(7);
        }
        ObjectValue before;
        before.kind = c.kindBefore;
        before.currentElement = c.currentBefore;
        // Must be gone after the refill: the list replaces the elements and is not added to them.
        before.elements = { "old" };
        fRuntime.values[&object] = before;
        FillArrayFromChoiceList(&object);
        // An assertion, not an expectation, because the lines below read the first write and there
        // must be one.
        ASSERT_EQ(fRuntime.writes.size(), 1u);
        const ObjectValue& written = fRuntime.writes[0].second;
        EXPECT_EQ(written.kind, kValueKindTextArray);
        EXPECT_EQ(written.elements, texts);
        EXPECT_EQ(written.currentElement, c.currentAfter);
        EXPECT_EQ(fRuntime.writes[0].first.name[0], 5);
        // The map is keyed by address and the object ends with this pass. A later object could get
        // the same address and would then find the old value.
        fRuntime.values.erase(&object);
    }
}

TEST_F(FormObjectServicesTest, RefillIsSkippedInTheDialogStateUnderCompiledCodeAndWithoutLists)
{
    fRuntime.storedLists[3] = { "a", "b" };
    struct Case {
        const char* what;
        bool dialog, compiled;
        uint8_t kind;
        int16_t listId;
        bool refilled;
    };
    // The dialog state protects only variables that already have a value; an undefined one is
    // still filled. Compiled code allows the refill of a text array but not of a variable of kind
    // 1. Ids 0 and -1 do not name a list, and id 99 names one that cannot be loaded; none of the
    // three causes a write.
    const Case cases[] = {
        { "a defined variable in the dialog state", true, false, kValueKindTextArray, 3, false },
        { "an undefined variable in the dialog state", true, false, kValueKindUndefined, 3, true },
        { "compiled code and a real variable", false, true, 1, 3, false },
        { "compiled code and a text array", false, true, kValueKindTextArray, 3, true },
        { "list id 0", false, false, kValueKindTextArray, 0, false },
        { "list id -1", false, false, kValueKindTextArray, -1, false },
        { "a list that cannot be loaded", false, false, kValueKindTextArray, 99, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fRuntime.writes.clear();
        fRuntime.dialogState = c.dialog;
        fRuntime.compiled = c.compiled;
        ActiveObjectRecord object;
        object.kind = kObjectKindActive;
        object.type = 6;
        object.choiceList = ListReference(c.listId);
        // Holds a kind and no elements; whether a refill is allowed is decided before the contents
        // matter.
        ObjectValue value;
        value.kind = c.kind;
        fRuntime.values[&object] = value;
        FillArrayFromChoiceList(&object);
        // A skipped refill writes nothing at all, not even an empty array.
        EXPECT_EQ(fRuntime.writes.size(), c.refilled ? 1u : 0u);
        fRuntime.values.erase(&object);
    }
}

TEST_F(FormObjectServicesTest, ChainFillsArraysAndListsByObjectType)
{
    // The only stored list. The combo refers to it as well but also carries items of its own, and
    // its array is expected to come from those.
    fRuntime.storedLists[4] = { "north", "south" };
    ActiveObjectRecord popup;
    ActiveObjectRecord list;
    ActiveObjectRecord combo;
    ActiveObjectRecord notActive;
    for (ActiveObjectRecord* object : { &popup, &list, &combo, &notActive }) {
        object->kind = kObjectKindActive;
        object->choiceList = ListReference(4);
        fRuntime.values[object] = ObjectValue{};
    }
    // The types pick the work: 5 gets an array only, 23 a live list only and 16 both. The fourth
    // object also has type 5, but its kind is not active, so it is passed over.
    popup.type = 5;
    list.type = 23;
    combo.type = 16;
    combo.items = Items({ "x", "y", "z" });
    notActive.kind = 3;
    notActive.type = 5;
    // One call on the first object follows the next pointers through the whole chain, which the
    // order of the logged writes confirms.
    popup.next = &list;
    list.next = &combo;
    combo.next = &notActive;
    std::memcpy(popup.variableName, "\x01p", 2);
    // The length byte and the name are separate literals because c is a hex digit: written
    // together, \x01c would be read as a single escape.
    std::memcpy(combo.variableName, "\x01" "c", 2);
    combo.interprocess = true;

    FillChoiceListObjects(&popup);
    ASSERT_EQ(fRuntime.writes.size(), 2u) << "the popup and the combo's array";
    EXPECT_EQ(fRuntime.writes[0].second.elements, (std::vector<std::string>{ "north", "south" }));
    EXPECT_EQ(fRuntime.writes[0].first.kind, kVarRefProcess);
    EXPECT_EQ(fRuntime.writes[1].second.elements, (std::vector<std::string>{ "x", "y", "z" }));
    EXPECT_EQ(fRuntime.writes[1].first.kind, kVarRefInterprocess);
    // An index of -1 in both places means that the reference names the whole array and not one
    // element.
    EXPECT_EQ(fRuntime.writes[1].first.arrayIndex, -1);
    EXPECT_EQ(fRuntime.writes[1].first.element, -1);
    ASSERT_NE(list.attachedList, nullptr);
    ASSERT_NE(combo.attachedList, nullptr);
    EXPECT_EQ(popup.attachedList, nullptr);
    EXPECT_EQ(notActive.attachedList, nullptr);
    // The list's variable receives the number under which its list was registered, the link that
    // GetObjectHList later follows back.
    EXPECT_EQ(fRuntime.longValues[&list], fRuntime.ReferenceOf(list.attachedList));
    EXPECT_EQ(list.attachedList->first->text, "north");

    // A live list is reused; its object is given it again.
    HListRecord* kept = list.attachedList;
    // Runs again on an object that has its list. Both the pointer and the number of registered
    // lists must stay the same, so nothing is loaded a second time.
    AttachChoiceListToObject(&list);
    EXPECT_EQ(list.attachedList, kept);
    EXPECT_EQ(fRuntime.liveLists.size(), 2u);
}

TEST_F(FormObjectServicesTest, ObjectListIsTakenBackFromItsReference)
{
    fRuntime.storedLists[4] = { "one" };
    ActiveObjectRecord first;
    ActiveObjectRecord second;
    for (ActiveObjectRecord* object : { &first, &second }) {
        object->kind = kObjectKindActive;
        object->type = 23;
        object->choiceList = ListReference(4);
        fRuntime.values[object] = ObjectValue{};
        AttachChoiceListToObject(object);
    }
    // The normal path: the variable's number leads back to the list that is already attached.
    EXPECT_EQ(GetObjectHList(&first), first.attachedList);
    // The variable now refers to the other object's list: first drops its own
    // and may not take one held by another object.
    GetObjectHList(&second);
    // Now the number and the attached list disagree. The service detaches first's own list and
    // tries the one referred to, but that one is held by second, so the attach is refused and the
    // result is null.
    fRuntime.longValues[&first] = fRuntime.ReferenceOf(second.attachedList);
    HListRecord* own = first.attachedList;
    EXPECT_EQ(GetObjectHList(&first), nullptr);
    EXPECT_EQ(fRuntime.detached, std::vector<const HListRecord*>{ own });
    // Reference 0 names no list, so there is nothing to attach.
    fRuntime.longValues[&first] = 0;
    EXPECT_EQ(GetObjectHList(&first), nullptr);
    // Left at its default kind, so it is turned away before any list is looked for, just like a
    // null object.
    ActiveObjectRecord notActive;
    EXPECT_EQ(GetObjectHList(&notActive), nullptr);
    EXPECT_EQ(GetObjectHList(nullptr), nullptr);
}

// --- events and areas ---

TEST_F(FormObjectServicesTest, EventSetsOfFormsAndObjects)
{
    ActiveObjectRecord form;
    form.kind = kObjectKindForm;
    // The set is two words of 32 bits. Code 7 is bit 7 of the first word; code 40 is bit 40 - 32 =
    // 8 of the second. Asking for code 8 must therefore fail, as that bit is set only in the other
    // word.
    form.eventSet[0] = 1u << 7;
    form.eventSet[1] = 1u << (40 - 32);
    ActiveObjectRecord clickOnly;
    clickOnly.kind = kObjectKindActive;
    fRuntime.eventSets[&clickOnly] = { 1u << kEventClick, 0 };
    ActiveObjectRecord doubleClick;
    doubleClick.kind = kObjectKindActive;
    fRuntime.eventSets[&doubleClick] = { 1u << kEventDoubleClick, 0 };
    // Has a set with no bit in it, unlike noSet further down, for which the hook returns false.
    ActiveObjectRecord emptySet;
    emptySet.kind = kObjectKindActive;
    fRuntime.eventSets[&emptySet] = { 0, 0 };
    ActiveObjectRecord noSet;
    noSet.kind = kObjectKindActive;

    struct Case {
        const char* what;
        const ActiveObjectRecord* target;
        uint8_t code;
        bool enabled;
        uint8_t effective;
    };
    // A double click without its own bit is looked up as a click, and the effective code is then
    // click even if that is not enabled either. For the objects, load and data change (codes 0 and
    // 2) count as enabled with no bit set. Code 63 is the last bit of the second word.
    const Case cases[] = {
        { "form bit 7", &form, 7, true, 7 },
        { "form bit 40 in the second word", &form, 40, true, 40 },
        { "form bit 8 not set", &form, 8, false, 8 },
        { "double click falls back to click", &clickOnly, kEventDoubleClick, true, kEventClick },
        { "click itself", &clickOnly, kEventClick, true, kEventClick },
        { "double click enabled", &doubleClick, kEventDoubleClick, true, kEventDoubleClick },
        { "double click, neither bit", &emptySet, kEventDoubleClick, false, kEventClick },
        { "code 0 on an empty set", &emptySet, kEventLoad, true, kEventLoad },
        { "code 2 on an empty set", &emptySet, kEventDataChange, true, kEventDataChange },
        { "code 0 without a set", &noSet, kEventLoad, true, kEventLoad },
        { "an object without a set", &noSet, kEventClick, false, kEventClick },
        { "code 63", &emptySet, 63, false, 63 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects 255, so an effective code that is never written fails.
        uint8_t effective = 255;
        EXPECT_EQ(FormEventEnabled(c.target, c.code, &effective), c.enabled);
        EXPECT_EQ(effective, c.effective);
        // The effective code is optional, and leaving it out must not change the answer.
        EXPECT_EQ(FormEventEnabled(c.target, c.code, nullptr), c.enabled);
    }
}

TEST_F(FormObjectServicesTest, ModalAreaCallSetsAndRestoresTheProcessState)
{
    // Only the addresses of these two are used, as areas that can be told apart.
    int outer = 0;
    int area = 0;
    // Makes this a nested call: another area is current already and must be current again
    // afterwards.
    fRuntime.areaState.currentAreaObject = &outer;
    fRuntime.requestRedraw = true;
    // The return value is the area that was current before the call. The event asked for a redraw,
    // and with a form at hand it is done once and the request cleared.
    EXPECT_EQ(RunAreaModal(&fForm, &area, 9), &outer);
    EXPECT_EQ(fRuntime.areaEvents.size(), 1u);
    EXPECT_EQ(fRuntime.areaEvents[0].second, 9);
    EXPECT_EQ(fRuntime.redraws, 1);
    EXPECT_EQ(fRuntime.areaState.redrawRequested, 0);
    EXPECT_EQ(fRuntime.areaState.currentAreaObject, &outer);
    EXPECT_EQ(fRuntime.areaState.inAreaCall, 0);
    // Without a form, a redraw request stays for the caller.
    EXPECT_EQ(RunAreaModal(nullptr, &area, 9), &outer);
    EXPECT_EQ(fRuntime.redraws, 1);
    EXPECT_EQ(fRuntime.areaState.redrawRequested, 1);
}

TEST_F(FormObjectServicesTest, PendingScrollsRunLastFirstAndEmpty)
{
    ActiveObjectRecord object;
    // Worked off from the back: the entry without an object is skipped, -2 runs, 0 is skipped as
    // no movement, and 3 runs last. All four entries are removed, the skipped ones included.
    std::vector<PendingScroll> scrolls = { { &object, 3 }, { &object, 0 }, { &object, -2 }, { nullptr, 5 } };
    FlushPendingScrolls(&scrolls);
    EXPECT_TRUE(scrolls.empty());
    EXPECT_EQ(fRuntime.scrolls, (std::vector<int16_t>{ -2, 3 }));
    FlushPendingScrolls(nullptr);
}

TEST_F(FormObjectServicesTest, HandleIsRegisteredAgainUnderTheNewId)
{
    AHandleRegistrator registrator;
    Handle h = TbNewHandle(4);
    fHandles.push_back(h);
    registrator.Register(3, h);
    ReRegisterHandle(&registrator, h, 8);
    int16_t id = 0;
    ASSERT_TRUE(registrator.FindId(h, &id));
    EXPECT_EQ(id, 8);
    // The entry under id 3 is gone; had the handle only been added under 8, there would be two.
    EXPECT_EQ(registrator.GetCount(), 1);
}

// Uses no fixture, so no delegate is installed, and the reset makes the test independent of what
// ran before it. Each service then has to give its own neutral answer: null, false or an error
// code.
TEST(FormObjectServicesUnsetTest, UnsetHooksGiveNoActionAndNoCrash)
{
    ResetFormObjectServicesDelegate();
    ActiveObjectRecord object;
    object.kind = kObjectKindActive;
    object.type = 23;
    FillChoiceListObjects(&object);
    AttachChoiceListToObject(&object);
    EXPECT_EQ(GetObjectHList(&object), nullptr);
    EXPECT_NE(WriteObjectVariable(&object, ObjectValue{}), 0);
    EXPECT_FALSE(FormEventEnabled(&object, kEventClick, nullptr));
    // Load does not depend on a stored set, so it stays enabled even when there is no hook to ask
    // for one.
    EXPECT_TRUE(FormEventEnabled(&object, kEventLoad, nullptr));
    int area = 0;
    EXPECT_EQ(RunAreaModal(nullptr, &area, 1), nullptr);
    HListRecord list;
    EXPECT_FALSE(LoadChoiceListIntoHList(1, &list));
}

} // namespace
