// The application dialog base and the services its dialogs share, with the
// dialog layer, the formula editor and the look filled by small recording
// stand-ins, and the program's resources in a scratch resource file.
#include "structure/ApplicationDialogs.h"

#include "framework/core/VSystem.h"
#include "framework/core/tests/SystemTestSupport.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"

#include "platform/toolbox/TbTextEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using systemtest::ScratchFolder;
using systemtest::TestResource;

// Turns a length-prefixed string into a std::string; the length byte is unsigned, so up to 255
// characters come through.
std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The length byte limits the text to 255 characters. Where a test passes PStr(...).data()
// directly, the bytes live only until the end of that full expression.
std::vector<unsigned char> PStr(const std::string& text)
{
    std::vector<unsigned char> p(1, uint8_t(text.size()));
    p.insert(p.end(), text.begin(), text.end());
    return p;
}

// A string list as the toolbox layer reads it from a file without a
// converter: the count in this machine's order.
std::vector<uint8_t> HostStringList(const std::vector<std::string>& items)
{
    std::vector<uint8_t> bytes(2);
    const int16_t count = int16_t(items.size());
    // Copied as raw memory to keep the machine's byte order, unlike SampleCaptions, which writes
    // its numbers high byte first.
    std::memcpy(bytes.data(), &count, 2);
    for (const std::string& item : items) {
        bytes.push_back(uint8_t(item.size()));
        bytes.insert(bytes.end(), item.begin(), item.end());
    }
    return bytes;
}

// 'SCD#' entries: caption, vertical position (64), horizontal position (66).
struct Caption {
    std::string text;
    int16_t v;
    int16_t h;
};
// The count is a separate argument so that cases can state one that disagrees with the entries,
// such as 40 for a single caption or -3.
std::vector<uint8_t> SampleCaptions(const std::vector<Caption>& captions, int16_t count)
{
    std::vector<uint8_t> bytes{uint8_t(uint16_t(count) >> 8), uint8_t(count)};
    for (const Caption& c : captions) {
        // Zero filled, so the space after a short caption holds no stray characters.
        std::vector<uint8_t> entry(kSampleCaptionEntrySize, 0);
        entry[0] = uint8_t(c.text.size());
        // The text field has room for 63 characters between the length byte and the position at
        // 64.
        std::memcpy(entry.data() + 1, c.text.data(), std::min<size_t>(c.text.size(), 63));
        entry[64] = uint8_t(uint16_t(c.v) >> 8);
        entry[65] = uint8_t(c.v);
        entry[66] = uint8_t(uint16_t(c.h) >> 8);
        entry[67] = uint8_t(c.h);
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

// What the stand-ins were asked, in order.
struct Recorder {
    // One string per recorded request, so that a test can compare the order of calls across hooks
    // and dialog slots in one step.
    std::vector<std::string> calls;
    // The values from here on are what the hooks answer; a test changes them before the call it
    // examines.
    bool opens = true;
    int32_t runResult = 7;
    int16_t windowPart = 0;
    int16_t menu = 0;
    int16_t item = 0;
    std::string hit;
    bool formulaAccepts = false;
    bool enterable = false;
    bool objectExists = true;
    std::string editVariable;
    std::string editText;
    // Owns the edit record handed out by getWindowTextEdit, which the code under test uses after
    // the hook has returned.
    TbTextEditHandle edit;
    std::vector<std::string> textArray;
    std::vector<int16_t> wordArray;
    int32_t selected = -1;
};
// The hooks are lambdas without captures, so they reach the current test's recorder through this
// pointer. TestDialog writes to it as well, which puts its slots in the same sequence as the
// hooks.
Recorder* sRecorder = nullptr;

ApplicationDialogHooks RecordingHooks(Recorder* r)
{
    sRecorder = r;
    ApplicationDialogHooks h;
    // Recorded before the answer is given, so a refused opening still shows in the calls.
    h.openDialog = [](DialogRecord*, const unsigned char* name, int16_t id, const Rect&, int16_t mode, int16_t kind,
                       bool, void*) {
        sRecorder->calls.push_back("open " + Text(name) + " id " + std::to_string(id) + " mode " +
            std::to_string(mode) + " kind " + std::to_string(kind));
        return sRecorder->opens;
    };
    h.runDialog = [](DialogRecord*, void*) { return sRecorder->runResult; };
    h.beginDialogUpdate = [](DialogRecord*, void*) { sRecorder->calls.push_back("begin"); };
    h.endDialogUpdate = [](DialogRecord*, void*) { sRecorder->calls.push_back("end"); };
    h.enableDialogObject = [](DialogRecord*, const char* o, bool e, void*) {
        sRecorder->calls.push_back(std::string("enable ") + o + (e ? " on" : " off"));
    };
    // The state and the existence of the object are answered separately: a test can have an object
    // that is missing although a state was written.
    h.dialogObjectEnterable = [](DialogRecord*, const char*, bool* e, void*) {
        *e = sRecorder->enterable;
        return sRecorder->objectExists;
    };
    h.setDialogObjectEnterable = [](DialogRecord*, const char* o, bool e, void*) {
        sRecorder->calls.push_back(std::string("enterable ") + o + (e ? " on" : " off"));
    };
    h.getWindowTextEdit = [](DialogRecord*, const char** v, TbTextEditRecord** edit, void*) {
        // An empty variable name stands for a window in which nothing is being edited.
        if (sRecorder->editVariable.empty())
            return false;
        const Rect box = {0, 0, 100, 300};
        sRecorder->edit = TbTextEditNew(box, box, 0, nullptr);
        if (!sRecorder->edit
            || TbTextEditSetText(sRecorder->editText.data(), int32_t(sRecorder->editText.size()),
                   sRecorder->edit.get()) != 0)
            return false;
        *v = sRecorder->editVariable.c_str();
        *edit = sRecorder->edit.get();
        return true;
    };
    h.getDialogText = [](DialogRecord*, const char* v, unsigned char* out, void*) {
        // The prefix lets a test tell stored text from the text of the live edit record.
        const std::string text = std::string("stored ") + v;
        out[0] = uint8_t(text.size());
        std::memcpy(out + 1, text.data(), text.size());
        return true;
    };
    h.setTextArray = [](DialogRecord*, const char*, const unsigned char* const* items, int32_t count,
                         int32_t selected, void*) {
        sRecorder->textArray.clear();
        for (int32_t i = 0; i < count; ++i)
            sRecorder->textArray.push_back(Text(items[i]));
        sRecorder->selected = selected;
    };
    h.setWordArray = [](DialogRecord*, const char*, const int16_t* values, int32_t count, void*) {
        sRecorder->wordArray.assign(values, values + count);
    };
    // Forwards a menu event from inside the dispatch, as a form would, so the owner's menu command
    // is recorded after "dispatch" and before the hit is handled.
    h.dispatchDialogEvent = [](DialogRecord* d, const TbEventRecord&, DialogFormEventForward forward, char* hit,
                                int32_t* data, void*) {
        sRecorder->calls.push_back("dispatch");
        (void)forward(d, 1, "field", kFormEventMenuCommand, 0);   // the recorder sees the call
        // The hit names used here are far shorter than 31 characters, so strncpy ends them with
        // zeros.
        std::strncpy(hit, sRecorder->hit.c_str(), 31);
        *data = 12;
        return true;
    };
    h.sendDialogEvent36 = [](DialogRecord*, int16_t m, int16_t i, void*) {
        sRecorder->calls.push_back("event36 " + std::to_string(m) + "," + std::to_string(i));
    };
    h.setNextWindowKind = [](int16_t kind, void*) { sRecorder->calls.push_back("next kind " + std::to_string(kind)); };
    h.findWindowAt = [](Point, void*) { return sRecorder->windowPart; };
    h.menuSelect = [](Point, int16_t* m, int16_t* i, void*) {
        *m = sRecorder->menu;
        *i = sRecorder->item;
    };
    h.runFormulaEditor = [](Handle formula, int16_t table, uint32_t kind, int32_t, int32_t, void*) {
        sRecorder->calls.push_back("formula table " + std::to_string(table) + (kind == kFormulaKind ? " TFRM" : ""));
        (*formula)[0] = 'X';   // the editor changes the formula in place
        return sRecorder->formulaAccepts;
    };
    return h;
}

// Gives each test a resource file of its own and a fresh recorder behind the hooks. Tests that
// need further hooks start from RecordingHooks, add theirs and install the set again.
class ApplicationDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The title list supplies the brackets for the table and field titles. The caption list
        // has 28 items, one fewer than the fallback caption needs, and the two pictures have names
        // because the picture choice lists them.
        systemtest::WriteResourceFile(fFolder.PathOf("Dialogs.rsrc"),
            {
                {kDialogFormType, 120, "FieldChooser", {0}},
                {FourCC("STR#"), kTitleList, "", HostStringList({"unused", "[", "] "})},
                {FourCC("STR#"), kChoiceList868, "", HostStringList({"One", "Two", "Three"})},
                {FourCC("STR#"), kSampleCaptionList, "",
                    HostStringList(std::vector<std::string>(28, "x"))},
                {kPictureType, 653, "Blue", {0, 0}},
                {kPictureType, 670, "Green", {0, 0}},
            });
        fFile = TbOpenResFile(fFolder.PathOf("Dialogs.rsrc").c_str());
        ASSERT_NE(fFile, -1);
        SetApplicationDialogHooks(RecordingHooks(&fRecorder));
    }
    void TearDown() override
    {
        // The hooks go while fRecorder still exists, since they write to it through sRecorder.
        SetApplicationDialogHooks(ApplicationDialogHooks{});
        TbCloseResFile(fFile);
    }

    ScratchFolder fFolder;
    int16_t fFile = -1;
    Recorder fRecorder;
};

// A dialog that records its slots.
class TestDialog : public ADialKQ {
public:
    // The counter outlives the dialog, so a test can see that the dialog was deleted without
    // touching it.
    explicit TestDialog(int* deleted = nullptr) : fDeleted(deleted) {}
    ~TestDialog() override
    {
        if (fDeleted != nullptr)
            ++*fDeleted;
    }
    void BeforeOpen() override { sRecorder->calls.push_back("before"); }
    void AfterOpen() override { sRecorder->calls.push_back("after"); }
    int32_t HandleHit(const char* object, int32_t data) override
    {
        sRecorder->calls.push_back(std::string("hit ") + object + " " + std::to_string(data));
        return 1;
    }
    void HandleMenuCommand(int16_t menu, int16_t item) override
    {
        sRecorder->calls.push_back("menu " + std::to_string(menu) + "," + std::to_string(item));
    }

private:
    int* fDeleted;
};

TEST_F(ApplicationDialogs, OpensTheFormFoundByNameAndRunsIt)
{
    TestDialog dialog;
    dialog.SetWindowKind(9);
    // Opening without a record must fail before any slot or hook runs, which the empty call list
    // shows.
    EXPECT_FALSE(dialog.OpenModal(PStr("FieldChooser").data())) << "no dialog record, no dialog";
    EXPECT_TRUE(fRecorder.calls.empty());

    dialog.CreateDialogRecord();
    dialog.SetFormName(PStr("FieldChooser").data());
    // The 7 is the recorder's runResult, handed through unchanged.
    EXPECT_EQ(dialog.Run(), 7);
    EXPECT_EQ(dialog.FormId(), 120);
    // The order matters: the window kind is announced before BeforeOpen, and AfterOpen runs
    // between the begin and end of an update, so its changes to the dialog fall inside that
    // update.
    EXPECT_EQ(fRecorder.calls,
        (std::vector<std::string>{"next kind 4", "before", "open FieldChooser id 120 mode 1 kind 9", "begin", "after",
            "end"}));

    fRecorder.calls.clear();
    fRecorder.opens = false;
    EXPECT_EQ(dialog.Run(), 0) << "a dialog that did not open is not run";
    // With "open" as the last call, neither the update nor AfterOpen ran for the refused dialog.
    EXPECT_EQ(fRecorder.calls.back(), "open FieldChooser id 120 mode 1 kind 9");

    fRecorder.calls.clear();
    EXPECT_FALSE(dialog.OpenModeless(PStr("FieldChooser").data()));
    EXPECT_EQ(fRecorder.calls.front(), "before") << "no modal window kind for a modeless dialog";
}

TEST_F(ApplicationDialogs, WithoutTheDialogLayerNothingOpens)
{
    // Takes away the fixture's hooks but leaves sRecorder set, so the dialog's own slots are still
    // recorded.
    SetApplicationDialogHooks(ApplicationDialogHooks{});
    TestDialog dialog;
    dialog.CreateDialogRecord();
    dialog.SetFormName(PStr("FieldChooser").data());
    // BeforeOpen still runs although no hook can open the dialog; it accounts for the single call
    // expected at the end.
    EXPECT_EQ(dialog.Run(), 0);
    dialog.EnableItem("bOK", false);
    SetObjectEnterable(dialog.GetDialogRecord(), "vName", true);
    EXPECT_EQ(SetObjectStateByName(dialog.GetDialogRecord(), "vName", true, 1), 0);
    Handle formula = nullptr;
    // With no editor the answer is the same as for a cancelled new formula: false, and the handle
    // stays null.
    EXPECT_FALSE(EditFormulaHandle(&formula, 3, 0, 0));
    EXPECT_EQ(formula, nullptr);
    EXPECT_EQ(GetIconListIcon(5, 0), 0);
    EXPECT_EQ(AbortPrintingUnlessBusy(), 0);
    EXPECT_EQ(fRecorder.calls, std::vector<std::string>{"before"});
}

TEST_F(ApplicationDialogs, NamesAndFormEvents)
{
    TestDialog dialog;
    DialogRecord* record = dialog.CreateDialogRecord();
    EXPECT_EQ(record->owner, &dialog);
    EXPECT_EQ(ADialWindowDesc(record).Owner(), &dialog);
    dialog.SetFormName(PStr("+++").data());
    EXPECT_TRUE(dialog.IsUnnamedForm());
    EXPECT_TRUE(dialog.HasFormName("+++"));
    // One character fewer and one more: the name must match in length, not just as a prefix.
    EXPECT_FALSE(dialog.HasFormName("++"));
    EXPECT_FALSE(dialog.HasFormName("++++"));

    record->menu = 1700;
    record->item = 4;
    // The menu and item come from the record, not from the event's arguments.
    EXPECT_TRUE(dialog.HandleFormEvent(1, "x", kFormEventMenuCommand, 0));
    EXPECT_EQ(fRecorder.calls, std::vector<std::string>{"menu 1700,4"});
    EXPECT_FALSE(dialog.Closing());
    // A keystroke event marks the dialog as closing, which the menu event before it did not.
    EXPECT_TRUE(ForwardFormEventToOwner(record, 1, "x", kFormEventKeystroke, 0));
    EXPECT_TRUE(dialog.Closing());
    EXPECT_FALSE(ForwardFormEventToOwner(nullptr, 1, "x", kFormEventKeystroke, 0));
}

TEST_F(ApplicationDialogs, ObjectServicesChangeOnlyWhatDiffers)
{
    TestDialog dialog;
    DialogRecord* record = dialog.CreateDialogRecord();
    fRecorder.enterable = true;
    SetObjectEnterable(record, "vName", true);
    SetObjectEnterable(record, "vName", false);
    fRecorder.objectExists = false;
    // A missing object is skipped, while EnableItem passes its request on without asking for the
    // state.
    SetObjectEnterable(record, "vGone", true);
    dialog.EnableItem("bOK", true);
    EXPECT_EQ(fRecorder.calls, (std::vector<std::string>{"enterable vName off", "enable bOK on"}));
}

TEST_F(ApplicationDialogs, LiveTextComesFromTheObjectBeingEdited)
{
    TestDialog dialog;
    DialogRecord* record = dialog.CreateDialogRecord();
    unsigned char out[256];
    fRecorder.editVariable = "vName";
    fRecorder.editText = std::string(300, 'a');
    // 300 characters are being edited, more than a length byte can express.
    EXPECT_TRUE(GetLiveDialogText(record, "vName", out));
    EXPECT_EQ(out[0], 255) << "at most 255 characters";
    // False means the text is not live, not that there is none: out still receives the stored
    // text.
    EXPECT_FALSE(GetLiveDialogText(record, "vOther", out));
    EXPECT_EQ(Text(out), "stored vOther");
    fRecorder.editVariable.clear();
    EXPECT_FALSE(GetLiveDialogText(record, "vName", out));
    EXPECT_EQ(Text(out), "stored vName");
}

TEST_F(ApplicationDialogs, ListShortcuts)
{
    // One event and the state of the record it meets. The object is the one the event concerns,
    // the enterable one holds the keyboard focus; action and flag are the expected outputs.
    struct Case {
        const char* what;
        int16_t code;
        int16_t what_;
        uint32_t character;
        const char* object;
        const char* enterable;
        int32_t action;
        bool flag;
        bool recognised;
    };
    // In these rows 99 means the action was left alone. Recognised and acted upon are different
    // answers: the mouse row is recognised without an action, and the value change sets 44 yet is
    // not recognised.
    const Case cases[] = {
        {"delete key on the second object", kFormEventKeystroke, kTbKeyDownEvent, 8, "bRemove", "bRemove", -2, true,
            true},
        {"forward delete, auto key, click code", kFormEventClick, 5, 127, "bRemove", "lList", -2, true, true},
        {"delete key on another object", kFormEventKeystroke, kTbKeyDownEvent, 8, "lList", "other", 99, false,
            false},
        {"a letter on the second object", kFormEventKeystroke, kTbKeyDownEvent, 'a', "bRemove", "bRemove", 99,
            false, false},
        {"a mouse event is not a key kind", kFormEventClick, kTbMouseDownEvent, 8, "bRemove", "lList", 99, false,
            true},
        {"double click on the list", kFormEventDoubleClick, 0, 0, "lList", "lList", -1, false, true},
        {"value change on the second object", kFormEventValueChanged, 0, 0, "bRemove", "none", 44, false, false},
    };
    for (const Case& c : cases) {
        DialogRecord record;
        std::strcpy(record.currentObject, c.object);
        std::strcpy(record.enterableObject, c.enterable);
        // The value that the last row expects back as its action.
        record.currentValue = 44;
        TbEventRecord event{};
        event.what = c.what_;
        event.message = c.character;
        // Set to values that show whether the function wrote to them.
        int32_t action = 99;
        bool flag = false;
        EXPECT_EQ(HandleListShortcuts(event, &record, c.code, "lList", "bRemove", &action, &flag), c.recognised)
            << c.what;
        EXPECT_EQ(action, c.action) << c.what;
        EXPECT_EQ(flag, c.flag) << c.what;
    }
}

TEST_F(ApplicationDialogs, ModelessEventsGoToTheMenusTheFormOrTheOwner)
{
    int deleted = 0;
    // Allocated with new because the event handler deletes a closing dialog; the test must not
    // delete it again.
    auto* dialog = new TestDialog(&deleted);
    DialogRecord* record = dialog->CreateDialogRecord();
    TbEventRecord click{};
    click.what = kTbMouseDownEvent;

    // Menu 259 item 8 goes to the form as an event, whereas 262 item 9 and the dialog's own menu
    // 1700 reach HandleMenuCommand.
    fRecorder.windowPart = kInMenuBar;
    fRecorder.menu = 259;
    fRecorder.item = 8;
    EXPECT_TRUE(ModelessDialogEventHandler(record, click));
    fRecorder.menu = 262;
    fRecorder.item = 9;
    EXPECT_TRUE(ModelessDialogEventHandler(record, click));
    fRecorder.menu = 1700;
    fRecorder.item = 1;
    EXPECT_TRUE(ModelessDialogEventHandler(record, click));
    EXPECT_EQ(fRecorder.calls, (std::vector<std::string>{"event36 259,8", "menu 262,9", "menu 1700,1"}));

    fRecorder.calls.clear();
    // Any part other than the menu bar would do to reach the dispatch here; the record's menu and
    // item are what the forwarded event then picks up.
    fRecorder.windowPart = 3;
    record->menu = 5;
    record->item = 6;
    fRecorder.hit = "bAdd";
    EXPECT_TRUE(ModelessDialogEventHandler(record, click));
    // The hit is handled inside an update of its own, and 12 is the data the dispatch hook
    // returned.
    EXPECT_EQ(fRecorder.calls, (std::vector<std::string>{"dispatch", "menu 5,6", "begin", "hit bAdd 12", "end"}));
    EXPECT_EQ(deleted, 0);

    // Without a hit, only the closing mark is left to act on. The dialog and its record are gone
    // after the call, so just the counter is read.
    fRecorder.hit.clear();
    record->closing = true;
    EXPECT_TRUE(ModelessDialogEventHandler(record, click));
    EXPECT_EQ(deleted, 1) << "a dialog marked closing goes";
}

// Centring asks the system object for the screen, so gSystem points to a member here and is reset
// before that member is destroyed.
class ScreenCentring : public ::testing::Test {
protected:
    void SetUp() override { gSystem = &fSystem; }
    void TearDown() override
    {
        gSystem = nullptr;
        SetSystemDisplayHooks(VSystemDisplayHooks{});
    }
    VSystem fSystem{"C"};
};

// Read by the screen size hook, which cannot capture the loop's case.
int32_t sScreenWidth = 0;
int32_t sScreenHeight = 0;

TEST_F(ScreenCentring, CentresAndKeepsTheTopBelowTheTitleBar)
{
    struct Case {
        int32_t screenWidth, screenHeight;
        int16_t width, height;
        Rect expected;   // top, left, bottom, right
    };
    // Across, the rectangle is centred: (1024 - 400) / 2 = 312. Down, it sits above the middle, at
    // 169 where centring would give 234, and never above 60. There is no such limit on the left,
    // so a width of 400 on a screen of 200 starts at -100.
    const Case cases[] = {
        {1024, 768, 400, 300, {169, 312, 469, 712}},
        {640, 480, 640, 480, {60, 0, 540, 640}},          // as big as the screen
        {300, 120, 280, 100, {60, 10, 160, 290}},         // small screen: at least 60 from the top
        {200, 100, 400, 300, {60, -100, 360, 300}},       // larger than the screen
        {1024, 768, 0, 0, {269, 512, 269, 512}},
    };
    for (const Case& c : cases) {
        sScreenWidth = c.screenWidth;
        sScreenHeight = c.screenHeight;
        VSystemDisplayHooks hooks;
        hooks.screenSize = [](int32_t* w, int32_t* h, void*) {
            *w = sScreenWidth;
            *h = sScreenHeight;
        };
        SetSystemDisplayHooks(hooks);
        Rect r{};
        CenterDialogRect(&r, c.width, c.height);
        // All four edges are compared, so the size must survive even when the top is pushed down:
        // 60 + 480 = 540 in the second row.
        EXPECT_EQ(r.top, c.expected.top) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(r.left, c.expected.left) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(r.right, c.expected.right) << c.screenWidth << "x" << c.screenHeight;
    }
}

// Ten pixels a character, nine condensed.
int32_t FixedWidth(GrafPtr port, const unsigned char*, int32_t length, void*)
{
    // Makes widths predictable: 16 characters take 160 plain and 144 condensed.
    return length * ((port->txFace & kTbFaceCondense) != 0 ? 9 : 10);
}

TEST_F(ApplicationDialogs, FitsTableAndFieldTitles)
{
    ApplicationDialogHooks hooks = RecordingHooks(&fRecorder);
    hooks.textWidth = &FixedWidth;
    SetApplicationDialogHooks(hooks);
    struct Case {
        const char* table;
        int32_t width;
        const char* title;
        bool condensed;
    };
    // The title is "[" table "] " field, field "Name".
    const Case cases[] = {
        {"Customers", 160, "[Customers] Name", false},       // 16 characters fit
        {"Customers", 150, "[Customers] Name", true},        // condensed: 144
        {"Customers", 130, "[Cust...] Name", true},          // 15 x 9 = 135 > 130, 14 x 9 = 126
        {"Customers", 10, "[...] Name", true},               // down to the dots
        {"Abc", 10, "[Abc] Name", true},                     // three characters are not cut
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 90, "[...] Name", true},
    };
    for (const Case& c : cases) {
        TbPortRecord port{};
        TbOpenPort(&port);
        // The face in force before the call is what the function returns, also when it has added
        // condensing to the port, so a caller can put it back.
        port.txFace = kTbFaceBold;
        unsigned char out[256];
        EXPECT_EQ(FitTableFieldTitle(&port, out, 255, PStr(c.table).data(), PStr("Name").data(), c.width),
            kTbFaceBold);
        EXPECT_EQ(Text(out), c.title) << c.table << " in " << c.width;
        EXPECT_EQ((port.txFace & kTbFaceCondense) != 0, c.condensed) << c.table << " in " << c.width;
        TbClosePort(&port);
    }
    TbPortRecord port{};
    TbOpenPort(&port);
    unsigned char out[256];
    // The title written is what is checked.
    (void)FitTableFieldTitle(&port, out, 6, PStr("Customers").data(), PStr("Name").data(), 1000);
    EXPECT_EQ(Text(out), "[Custo") << "the out string's size is kept";
    TbClosePort(&port);
}

// No textWidth hook is set, so the widths depend on the fonts of the machine. The test therefore
// checks the shape of the result and not an exact cut.
TEST_F(ApplicationDialogs, FitsTitlesWithTheInstalledFonts)
{
    TbPortRecord port{};
    TbOpenPort(&port);
    port.txSize = 12;
    unsigned char full[256];
    unsigned char cut[256];
    const std::string table(60, 'W');
    // The title written is what is checked.
    (void)FitTableFieldTitle(&port, full, 255, PStr(table).data(), PStr("Name").data(), 32000);
    EXPECT_EQ(Text(full), "[" + table + "] Name");
    // Drops any condensing left by the first call, so both start from the plain face.
    port.txFace = 0;
    // The title written is what is checked.
    (void)FitTableFieldTitle(&port, cut, 255, PStr(table).data(), PStr("Name").data(), 200);
    const std::string title = Text(cut);
    // Shorter than the full title, with the dots and the whole field name kept, however many
    // letters remain.
    EXPECT_LT(title.size(), Text(full).size());
    EXPECT_NE(title.find("...] Name"), std::string::npos) << title;
    TbClosePort(&port);
}

TEST(SampleCaptions, FindsTheCaptionNearThePoint)
{
    // The captions give the vertical position first but the lookup takes x before y, so "Top" at
    // 10, 100 is found at x 100, y 10.
    const std::vector<uint8_t> two = SampleCaptions({{"Top", 10, 100}, {"Bottom", 200, 100}}, 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int16_t x, y;
        int32_t maximum;
        bool found;
        std::string caption;
    };
    // The distance is inclusive in both directions: 105, 205 is five from "Bottom" at 100, 200 and
    // matches, while an x of 106 does not. A count that is too large must not lead past the bytes,
    // and a negative one finds nothing.
    const Case cases[] = {
        {"exact", two, 100, 10, 255, true, "Top"},
        {"within five", two, 105, 205, 255, true, "Bottom"},
        {"six away", two, 106, 10, 255, false, ""},
        {"the first of two that match", SampleCaptions({{"A", 10, 10}, {"B", 12, 12}}, 2), 11, 11, 255, true, "A"},
        {"cut to the maximum", two, 100, 10, 2, true, "To"},
        {"a count beyond the bytes", SampleCaptions({{"A", 1, 1}}, 40), 1, 1, 255, true, "A"},
        {"a count beyond the bytes, no whole entry matches", SampleCaptions({{"A", 1, 1}}, 40), 90, 90, 255, false,
            ""},
        {"a negative count", SampleCaptions({{"A", 1, 1}}, -3), 1, 1, 255, false, ""},
        {"a caption longer than its field", SampleCaptions({{std::string(50, 'c'), 1, 1}}, 1), 1, 1, 255, true,
            std::string(31, 'c')},
        {"one byte", {0}, 0, 0, 255, false, ""},
        {"nothing", {}, 0, 0, 255, false, ""},
    };
    for (const Case& c : cases) {
        unsigned char out[256];
        EXPECT_EQ(FindSampleCaptionIn(c.bytes.data(), int32_t(c.bytes.size()), c.x, c.y, out, c.maximum), c.found)
            << c.what;
        // Compared for failures too: a lookup that finds nothing must leave an empty string in
        // out.
        EXPECT_EQ(Text(out), c.caption) << c.what;
    }
}

TEST_F(ApplicationDialogs, SampleCaptionFallsBackToTheStringList)
{
    unsigned char out[256];
    // Neither the caption resource nor item 29 of the list exists in the fixture's file, so the
    // result is empty.
    FindSampleCaption(1, 1, out, 255);
    EXPECT_EQ(Text(out), "") << "STR# 852 has no item 29 here";
    // The fixture's file is replaced by one that has both. The new number goes into fFile, so
    // TearDown closes the right one.
    TbCloseResFile(fFile);
    systemtest::WriteResourceFile(fFolder.PathOf("Captions.rsrc"),
        {
            {kSampleCaptionType, kSampleCaptionID, "", SampleCaptions({{"Here", 50, 60}}, 1)},
            {FourCC("STR#"), kSampleCaptionList, "",
                HostStringList([] {
                    std::vector<std::string> items(29, "x");
                    // Index 28 is item 29, counted from 1.
                    items[28] = "No caption";
                    return items;
                }())},
        });
    fFile = TbOpenResFile(fFolder.PathOf("Captions.rsrc").c_str());
    // The caption is at vertical 50, horizontal 60; the call takes the horizontal position first.
    FindSampleCaption(60, 50, out, 255);
    EXPECT_EQ(Text(out), "Here");
    FindSampleCaption(0, 0, out, 255);
    EXPECT_EQ(Text(out), "No caption");
}

TEST(MaskBitmaps, PointsHitSetBitsInsideTheBounds)
{
    // Two rows of two bytes: row 0 = 1000 0000 0000 0001, row 1 = 0100 0000 1000 0000.
    const uint8_t bits[] = {0x80, 0x01, 0x40, 0x80};
    // Two bytes a row; the bounds are top 10, left 20, bottom 12, right 36, so the 16 columns use
    // every bit.
    MaskBitmap bitmap{bits, 2, Rect{10, 20, 12, 36}};
    struct Case {
        int16_t v, h;
        bool originShifted;
        bool inside;
    };
    // Bits count from the high end: 11, 28 is row 1, column 8, the top bit of 0x80 in the fourth
    // byte. The bottom and right edges lie outside. With the origin at 5, 5 the point 15, 25
    // becomes 10, 20 and hits.
    const Case cases[] = {
        {10, 20, false, true},  {10, 21, false, false}, {10, 35, false, true}, {11, 21, false, true},
        {11, 28, false, true},  {11, 29, false, false}, {9, 20, false, false}, {12, 20, false, false},
        {10, 36, false, false}, {10, 19, false, false}, {15, 25, true, true},  {10, 20, true, false},
    };
    for (const Case& c : cases) {
        TbPortRecord port{};
        TbOpenPort(&port);
        if (c.originShifted)
            port.portRect = Rect{5, 5, 100, 100};
        EXPECT_EQ(PointInMaskBitmap(Point{c.v, c.h}, bitmap), c.inside) << c.v << "," << c.h;
        TbClosePort(&port);
    }
    EXPECT_FALSE(PointInMaskBitmap(Point{10, 20}, MaskBitmap{}));
    // The bounds allow 16 columns but a row has only 8 bits, so column 9 must be refused and not
    // read from the next row.
    MaskBitmap narrow{bits, 1, Rect{0, 0, 1, 16}};
    EXPECT_FALSE(PointInMaskBitmap(Point{0, 9}, narrow)) << "a column beyond the row bytes";
}

TEST_F(ApplicationDialogs, FormulaEditing)
{
    // A null handle asks for a new formula, made at kNewFormulaSize and kept only if the editor
    // accepts.
    Handle formula = nullptr;
    fRecorder.formulaAccepts = false;
    EXPECT_FALSE(EditFormulaHandle(&formula, 0, 1, 2));
    EXPECT_EQ(formula, nullptr) << "a cancelled new formula is null again";

    fRecorder.formulaAccepts = true;
    EXPECT_TRUE(EditFormulaHandle(&formula, 4, 1, 2));
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(TbGetHandleSize(formula), kNewFormulaSize);
    EXPECT_EQ((*formula)[0], 'X');
    (*formula)[0] = 'Q';

    fRecorder.formulaAccepts = false;
    // The editor has already written X by the time it declines, so finding Q shows that the
    // contents were put back.
    EXPECT_FALSE(EditFormulaHandle(&formula, 4, 1, 2));
    EXPECT_EQ((*formula)[0], 'Q') << "a cancelled edit gives the old contents back";
    EXPECT_EQ(fRecorder.calls, (std::vector<std::string>{"formula table 0 TFRM", "formula table 4 TFRM",
                                   "formula table 4 TFRM"}));
    // An accepted formula belongs to the caller, here the test.
    TbDisposeHandle(formula);
}

TEST_F(ApplicationDialogs, ChoiceLists)
{
    DialogRecord record;
    FillChoiceFromList868(&record, "aChoice", 2);
    EXPECT_EQ(fRecorder.textArray, (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(fRecorder.selected, 2);
    // Selects by picture number but reports a position counted from 1: 670 is the second picture,
    // so 2 is selected.
    FillPictureChoice(&record, "aPictures", "aIds", 670);
    EXPECT_EQ(fRecorder.textArray, (std::vector<std::string>{"Blue", "Green"}));
    EXPECT_EQ(fRecorder.wordArray, (std::vector<int16_t>{653, 670}));
    EXPECT_EQ(fRecorder.selected, 2);
    // No picture has number 600, and 0 stands for no selection.
    FillPictureChoice(&record, "aPictures", "aIds", 600);
    EXPECT_EQ(fRecorder.selected, 0);
}

TEST_F(ApplicationDialogs, BackColourIconsAndPrinting)
{
    ApplicationDialogHooks hooks = RecordingHooks(&fRecorder);
    hooks.setDrawColorsRGB = [](int32_t fore, int32_t back, void*) {
        // Colours change only for this pair of arguments, so the expected result also shows that
        // the default colours were asked for.
        if (fore == -1 && back == -2) {
            TbGetPort()->rgbFgColor = RGBColor{1, 2, 3};
            TbGetPort()->rgbBkColor = RGBColor{0xDDDD, 0xEEEE, 0xFFFF};
        }
    };
    // Static because the lambdas have no captures. The value outlasts the test, hence the reset at
    // the end.
    static bool busy = false;
    hooks.printingBusy = [](void*) { return busy; };
    hooks.abortPrinting = [](void*) { return int16_t(-128); };
    class Icons : public AIconList {
    public:
        int32_t IconFor(int16_t id, int16_t flag) override { return id * 10 + flag; }
    };
    static Icons icons;
    static bool withIcons = false;
    hooks.iconList = [](void*) -> AIconList* { return withIcons ? &icons : nullptr; };
    SetApplicationDialogHooks(hooks);

    TbPortRecord port{};
    TbOpenPort(&port);
    // A back colour unlike the default, so a missing restore would show.
    port.rgbBkColor = RGBColor{5, 5, 5};
    RGBColor colour{};
    GetDefaultBackColor(&colour);
    EXPECT_EQ(colour.red, 0xDDDD);
    EXPECT_EQ(colour.blue, 0xFFFF);
    EXPECT_EQ(port.rgbBkColor.red, 5) << "the port's colours are restored";
    EXPECT_EQ(port.rgbFgColor.red, 0);
    TbClosePort(&port);

    EXPECT_EQ(GetIconListIcon(7, 1), 0) << "no icon list";
    withIcons = true;
    // 7 x 10 + 1 = 71 shows that both arguments reach the list in the right order.
    EXPECT_EQ(GetIconListIcon(7, 1), 71);
    // The result of the abort hook is passed on while printing is idle; once busy, the answer is 0
    // instead.
    EXPECT_EQ(AbortPrintingUnlessBusy(), -128);
    busy = true;
    EXPECT_EQ(AbortPrintingUnlessBusy(), 0);
    busy = false;
}

} // namespace
