// The related-record search and the checks on entry against a real
// kqserver: the wildcard selecting every record, one or several matches
// with and without the choice dialog, the 1000-row limit and its warning,
// the columns and the row texts, the wildcard completion of an entry put
// back when nothing is found, and the creation of a missing related record
// refused, accepted, or not offered for the form's own table. The dialogs
// and the form runtime are small recording stand-ins.
#include "db/RelatedLookup.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/Transactions.h"
#include "db/tests/DbServerTestSupport.h"

#include "structure/StructureLists.h"
#include "structure/OpenStructure.h"

#include "net/ServerProgress.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VTableDef.h"

#include "framework/core/DoubleByteScript.h"
#include "framework/util/BitFields.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The program's answers as far as these tests need them: the progress
// exchange of the layer, and with it (as the program registers it) the
// layer's own related-record search.
class SearchingClient final : public NullDatabaseClientDelegate {
public:
    // The search is handed on with no fifth argument to work on (a null pointer). The other
    // delegate below lacks this override, so the two together show whether a result depends on the
    // registered search or on the layer's own.
    int32_t FindRecordByFieldValue(int16_t table, int16_t field, const FieldValue& value, int16_t option) override
    {
        return FindRelatedRecordForLoad(table, field, value, option, nullptr);
    }
};
// Both delegates have static lifetime, because the layer is given them by reference and goes on
// calling them after the function that set them has returned.
SearchingClient sSearchingClient;
NullDatabaseClientDelegate sExchangingClient;

// Table and field numbers count from 1 in the order of the declarations in fStructureText, so
// moving or inserting a line there shifts these constants. Town is the second field of People and
// hence 2; Population is the sixth of Towns and hence kTownPeople.
constexpr int16_t kTowns = 1;
constexpr int16_t kPeople = 2;
// Fields of Towns.
constexpr int16_t kTownCode = 1;     // marked, declared length 20, not enterable and read-only
constexpr int16_t kTownName = 2;     // marked
constexpr int16_t kTownSize = 3;
constexpr int16_t kTownFounded = 4;
constexpr int16_t kTownActive = 5;
constexpr int16_t kTownPeople = 6;
constexpr int16_t kTownOpens = 7;
constexpr int16_t kTownArea = 8;
constexpr int16_t kTownNotes = 9;
constexpr int16_t kTownBig = 10;
constexpr int16_t kTownRegion = 11;  // marked, declared length 20
constexpr int16_t kTownPlain = 12;   // not marked
constexpr int16_t kTownHidden = 13;  // marked but never searched
// Fields of People.
[[maybe_unused]] constexpr int16_t kPersonName = 1;
constexpr int16_t kPersonTown = 2;   // -> Towns.Code, wildcard completion and existence check
constexpr int16_t kPersonAlias = 3;  // -> Towns.Plain, automatic: a relation to an unmarked field

// Request codes as they appear in the recorded traffic. The tests tell which way a lookup went by
// counting them: the search proper, or the index lookup, which is expected to stay unused.
constexpr int16_t kReqSearch = 35;
constexpr int16_t kReqIndexLookup = 79;

// A Pascal string holds its length in byte 0 and has no terminator, so the length has to be passed
// explicitly.
std::string Text(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

// The object the form runtime would pass: its data source.
struct EntryObject {
    RelatedEntrySource source;
};

// The fixture is both recorder and script. The hooks write what the layer asks for into the
// vectors and maps below, and take their answers from fSelect, fInputForm and the flags, which a
// test sets before it calls the layer.
class RelatedLookupTest : public DbServerTest {
protected:
    RelatedLookupTest()
    {
        // Set in the constructor because the base class's SetUp runs after it and needs the
        // structure text and the progress setting by then.
        fWithProgressExchange = true;
        // A field declared without a length counts as 80 characters wide in the column tests; Code
        // and Region declare 20 so that cutting and column width can be told apart from the
        // default.
        fStructureText = "table Towns\n"
                         "  field Code alpha indexed marked length 20 non-enterable read-only\n"
                         "  field Name alpha marked\n  field Size integer\n"
                         "  field Founded date\n  field Active boolean\n  field Population longint\n"
                         "  field Opens time\n  field Area real\n  field Notes text\n  field Big int64\n"
                         "  field Region alpha marked length 20\n  field Plain alpha\n"
                         "  field Hidden alpha marked not-searched\n"
                         "end\n"
                         "table People\n"
                         "  field Name alpha\n"
                         "  field Town alpha -> Towns.Code auto-many wildcard check-exists\n"
                         "  field Alias alpha -> Towns.Plain auto-many\n"
                         "end\n";
    }

    // The base class has to come first, since it provides fDatabase.structure. A fatal failure in
    // it only leaves that function, so it is checked here before the structure is used. The hooks
    // are installed before the first record is saved.
    void SetUp() override
    {
        DbServerTest::SetUp();
        if (HasFatalFailure())
            return;
        SetOpenStructure(fDatabase.structure.get());
        InstallHooks();
        // Three towns share the region North and the other two stand alone there, which gives the
        // tests a search with several matches. The total of 5 and the count of 3 are relied on
        // below.
        AddTown("OSL", "Oslo", "North");
        AddTown("BER", "Berlin", "North");
        AddTown("ROM", "Rome", "South");
        AddTown("HEL", "Helsinki", "North");
        AddTown("LIM", "Lima", "West");
        // Drops the requests made by saving the towns, so that a test's counts start from zero.
        ClearSent();
    }

    // Undoes the global state in reverse: the hooks go first because their context is this
    // fixture, and the table states are released while the structure they were made for is still
    // the open one.
    void TearDown() override
    {
        SetRelatedEntryHooks({});
        ResetServerProgressDial();
        SetServerStopFlag(false);
        ReleaseProcessTableStates(CurrentDatabaseProcess().process);
        SetOpenStructure(nullptr);
        DbServerTest::TearDown();
    }

    // The lambdas capture nothing and reach the fixture through the context pointer, which has to
    // be set before the hooks are handed over.
    void InstallHooks()
    {
        RelatedEntryHooks hooks;
        // Serves both dialogs. The record choice passes its dialog data; the question whether to
        // create a linked record passes null and is answered by fAcceptCreation.
        hooks.runModalDialog = [](const char* form, int16_t kind, SelectRecordDialog* dialog, void* context) {
            auto* test = static_cast<RelatedLookupTest*>(context);
            test->fDialogs.push_back(form);
            test->fWindowKinds.push_back(kind);
            if (dialog != nullptr) {
                // The rows are counted before fSelect runs, so the count holds even for a test
                // that cancels.
                test->fRowCount = int32_t(dialog->list->visible.size());
                // With no fSelect set the dialog counts as cancelled, so a test that forgets to
                // script a choice gets no record rather than an arbitrary one.
                return test->fSelect ? test->fSelect(*dialog) : false;
            }
            return test->fAcceptCreation;
        };
        hooks.setVariable = [](const char* name, const unsigned char* text, void* context) {
            static_cast<RelatedLookupTest*>(context)->fVariables[name] = Text(text);
        };
        hooks.drawRow = [](const SelectRecordRowImage& row, void* context) {
            static_cast<RelatedLookupTest*>(context)->fRows.push_back(row);
        };
        // A default-made EntryObject has no definition and so answers false, which stands for a
        // form object that is not bound to a field.
        hooks.dataSource = [](void* object, RelatedEntrySource* source, void*) {
            *source = static_cast<EntryObject*>(object)->source;
            return source->definition != nullptr;
        };
        // Keeps the running level and its peak: a level of 0 afterwards proves that the calls
        // balance, and a peak of 1 that the level was really raised in between.
        hooks.adjustNesting = [](void*, int16_t delta, void* context) {
            auto* test = static_cast<RelatedLookupTest*>(context);
            test->fNesting += delta;
            test->fMaxNesting = std::max(test->fMaxNesting, test->fNesting);
        };
        hooks.suspendForm = [](void*, void* context) { static_cast<RelatedLookupTest*>(context)->fEvents.push_back("suspend"); };
        hooks.resumeForm = [](void*, void* context) { static_cast<RelatedLookupTest*>(context)->fEvents.push_back("resume"); };
        // The event is noted before the scripted form runs, so it stands ahead of anything
        // recorded during the input. Without a script the input counts as cancelled.
        hooks.runInputForm = [](void*, const VTableDef*, int32_t record, int16_t table, void* context) {
            auto* test = static_cast<RelatedLookupTest*>(context);
            test->fEvents.push_back("input " + std::to_string(table) + " " + std::to_string(record));
            return test->fInputForm ? test->fInputForm(table) : false;
        };
        hooks.alert = [](int16_t list, int16_t item, void* context) {
            static_cast<RelatedLookupTest*>(context)->fEvents.push_back(
                "alert " + std::to_string(list) + "/" + std::to_string(item));
        };
        hooks.setObjectText = [](void*, const unsigned char* text, void* context) {
            static_cast<RelatedLookupTest*>(context)->fEvents.push_back("text \"" + Text(text) + "\"");
        };
        hooks.transactionOnCreate = [](void* context) { return static_cast<RelatedLookupTest*>(context)->fTransaction; };
        hooks.formIsPrinting = [](void*, void* context) { return static_cast<RelatedLookupTest*>(context)->fPrinting; };
        hooks.cancelPrintingOfProcess = [](int16_t process, void* context) {
            static_cast<RelatedLookupTest*>(context)->fEvents.push_back("cancel printing " + std::to_string(process));
        };
        hooks.listTextSize = [](void* context) { return static_cast<RelatedLookupTest*>(context)->fTextSize; };
        // Strictly proportional to the length, so that expected cuts can be worked out by hand: at
        // 6 pixels, 130 pixels hold 21 characters.
        hooks.textWidth = [](const unsigned char*, int16_t length, void* context) {
            return int16_t(length * static_cast<RelatedLookupTest*>(context)->fCharWidth);
        };
        hooks.context = this;
        SetRelatedEntryHooks(hooks);
        // The automatic relations search with this layer's search, as the
        // program registers it.
        SetDatabaseClientDelegate(sSearchingClient);
    }

    // Goes through the same load, set and save steps as a client, leaving the fields other than
    // Code, Name and Region unset. The record is unloaded again, so Towns has no current record
    // when a test begins.
    int32_t AddTown(const char* code, const char* name, const char* region)
    {
        EXPECT_TRUE(LoadCurrentRecord(kNewRecord, kTowns, false, false));
        TableState* state = GetTableState(kTowns);
        SetRecordFieldValue(state->definition, state->record, kTownCode, AlphaValue(code));
        SetRecordFieldValue(state->definition, state->record, kTownName, AlphaValue(name));
        SetRecordFieldValue(state->definition, state->record, kTownRegion, AlphaValue(region));
        EXPECT_TRUE(SaveCurrentRecord(kTowns, nullptr, false));
        // Read before the record is unloaded, while the table state still describes the saved
        // record.
        const int32_t number = GetTableState(kTowns)->recordNumber;
        UnloadCurrentRecord(kTowns);
        return number;
    }

    // Searches the field for the text.
    int32_t Search(int16_t field, const char* text, int16_t option)
    {
        // The slot only points at the value, so both are kept in this frame until the search has
        // returned.
        FieldValue value = AlphaValue(text);
        QuerySlot slot;
        slot.operation = kFieldAlpha;
        slot.value = &value;
        return FindRecordByFieldValue(field, kTowns, option, slot);
    }

    // A person's record being entered: the table's current record, new.
    EntryObject EnterPerson(const char* town)
    {
        // The new record stays loaded, because the entry checks read and change the field in
        // place. A test that enters another person unloads this one first.
        EXPECT_TRUE(LoadCurrentRecord(kNewRecord, kPeople, false, false));
        TableState* state = GetTableState(kPeople);
        SetRecordFieldValue(state->definition, state->record, kPersonTown, AlphaValue(town));
        EntryObject object;
        object.source.definition = state->definition;
        object.source.field = kPersonTown;
        // Borrowed from the table state: the pointer is good only as long as this People record
        // stays loaded.
        object.source.record = state->record;
        object.source.fieldTable = kPeople;
        object.source.formTable = kPeople;
        // Leaves only the requests of the check itself to be counted.
        ClearSent();
        return object;
    }

    std::string PersonTown() const { return CurrentAlpha(kPeople, kPersonTown); }

    std::vector<std::string> fDialogs;
    std::vector<int16_t> fWindowKinds;
    std::map<std::string, std::string> fVariables;
    std::vector<SelectRecordRowImage> fRows;
    std::vector<std::string> fEvents;
    // Plays the user in the choice dialog: it sets the current line and returns whether the dialog
    // was accepted.
    std::function<bool(SelectRecordDialog&)> fSelect;
    // Plays the user in the input form for the missing record; its result is the form's answer,
    // and saving the record is up to the script.
    std::function<bool(int16_t)> fInputForm;
    bool fAcceptCreation = false;
    bool fTransaction = false;
    bool fPrinting = false;
    // At 9 points with single-byte text the column unit is a fixed 6 pixels, and the default
    // character width below matches it, so measured and assumed widths agree unless a test changes
    // them.
    int16_t fTextSize = 9;
    int16_t fCharWidth = 6;
    int32_t fRowCount = 0;
    int32_t fNesting = 0;
    int32_t fMaxNesting = 0;
};

// --- the search ---

TEST_P(RelatedLookupTest, LoneWildcardSelectsEveryRecordWithoutQuerying)
{
    // Option -1 means that no dialog may be shown. The answer is then the first record of the
    // selection, here one of all 5 towns.
    const int32_t first = Search(kTownCode, "@", -1);
    EXPECT_EQ(CountSent(kReqSelectAll), 1);
    EXPECT_EQ(CountSent(kReqSearch), 0);
    EXPECT_EQ(GetTableState(kTowns)->selectionSize, 5);
    EXPECT_EQ(first, GetSelectedRecordNumber(0, kTowns));
    EXPECT_TRUE(fDialogs.empty());
}

TEST_P(RelatedLookupTest, OneMatchIsAnsweredWithoutDialogWhateverTheOption)
{
    // -1 forbids the dialog, 0 leaves the choice of the displayed field to the layer, and a field
    // number names it. With a single match none of the three may matter.
    for (int16_t option : { int16_t(0), int16_t(-1), kTownName }) {
        SCOPED_TRACE(option);
        const int32_t found = Search(kTownCode, "ROM", option);
        // Asserted because the number is used to load the record below; -1 would mean that nothing
        // was found.
        ASSERT_GE(found, 0);
        EXPECT_EQ(GetTableState(kTowns)->selectionSize, 1);
        EXPECT_EQ(GetTableState(kTowns)->loaded, 0);   // the caller loads what it wants
        ASSERT_TRUE(LoadCurrentRecord(found, kTowns, false, false));
        EXPECT_EQ(CurrentAlpha(kTowns, kTownName), "Rome");
    }
    // One search for each pass of the loop: loading the record found must not search again.
    EXPECT_EQ(CountSent(kReqSearch), 3);
    EXPECT_TRUE(fDialogs.empty());
}

TEST_P(RelatedLookupTest, SeveralMatchesAskOnlyWhenAllowed)
{
    // Each case searches the same three towns of the North and differs only in the option and in
    // what the user does.
    struct Case {
        const char* name;
        int16_t option;
        std::function<bool(SelectRecordDialog&)> select;
        bool dialogShown;
        int32_t position;   // of the answer in the selection; -1: no record
    };
    auto selectLine = [](int16_t line, bool byReturn) {
        return [line, byReturn](SelectRecordDialog& dialog) {
            dialog.list->current = line;
            if (!byReturn)
                return true;
            // Return is taken only from the record list: neither the same key in another object
            // nor another key in the list may ask for acceptance.
            SelectRecordReturnKey(dialog, "Other", kCarriageReturn);
            EXPECT_FALSE(dialog.acceptRequested);
            SelectRecordReturnKey(dialog, "tRecords", 'x');
            EXPECT_FALSE(dialog.acceptRequested);
            SelectRecordReturnKey(dialog, "tRecords", kCarriageReturn);
            // The dialog is closed the way the key handler left it. With no line chosen the case
            // expects -1, whether the key was refused or the answer had no record behind it.
            return dialog.acceptRequested;
        };
    };
    const Case cases[] = {
        { "never ask: the first", -1, nullptr, false, 0 },
        { "first displayable field, line 2 accepted", 0, selectLine(2, false), true, 1 },
        { "display field, Return on line 3", kTownName, selectLine(3, true), true, 2 },
        { "Return with no line", kTownName, selectLine(0, true), true, -1 },
        { "line past the rows", kTownName, selectLine(4, false), true, -1 },
        { "cancelled", kTownName, [](SelectRecordDialog& dialog) { dialog.list->current = 1; return false; }, true, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a dialog of the case before cannot satisfy the check.
        fDialogs.clear();
        fSelect = c.select;
        const int32_t found = Search(kTownRegion, "North", c.option);
        ASSERT_EQ(GetTableState(kTowns)->selectionSize, 3);
        EXPECT_EQ(fDialogs.size(), c.dialogShown ? 1u : 0u);
        if (c.dialogShown) {
            EXPECT_EQ(fDialogs[0], "Select Record");
            EXPECT_EQ(fWindowKinds.back(), kSelectRecordWindowKind);
            EXPECT_EQ(fRowCount, 3);
            EXPECT_EQ(fVariables["vTitre"], "Towns");
            EXPECT_EQ(fVariables["vNbRecords"], "3");
            // Three rows are far below the limit, so the warning variable must not even be set.
            EXPECT_EQ(fVariables.count("vWarning"), 0u);
        }
        // Compared with the selection after the search: a choice, even a cancelled one, leaves the
        // selection as the search made it.
        EXPECT_EQ(found, c.position < 0 ? -1 : GetSelectedRecordNumber(c.position, kTowns));
    }
}

TEST_P(RelatedLookupTest, UnsetDialogCountsAsCancelled)
{
    // Takes away all the hooks, not only the dialog. The search itself still runs and leaves its 3
    // matches selected; only the answer is -1.
    SetRelatedEntryHooks({});
    EXPECT_EQ(Search(kTownRegion, "North", 0), -1);
    EXPECT_EQ(GetTableState(kTowns)->selectionSize, 3);
}

TEST_P(RelatedLookupTest, FieldThatCannotBeSearchedSendsNothing)
{
    // A current record is loaded on purpose, to show that a search turned down at once still
    // unloads it.
    ASSERT_TRUE(LoadCurrentRecord(0, kTowns, false, false));
    ClearSent();
    EXPECT_EQ(Search(kTownPlain, "x", 0), -1);
    EXPECT_EQ(GetTableState(kTowns)->loaded, 0);   // unloaded all the same
    EXPECT_EQ(CountSent(kReqSearch), 0);
    EXPECT_EQ(CountSent(kReqSelectAll), 0);
    // Marked but never searched.
    EXPECT_EQ(Search(kTownHidden, "x", 0), -1);
    EXPECT_EQ(CountSent(kReqSearch), 0);
}

TEST_P(RelatedLookupTest, NothingFoundAnswersMinusOne)
{
    // Option 0 would allow the dialog, but an empty result must not bring up an empty list.
    EXPECT_EQ(Search(kTownCode, "ZZZ", 0), -1);
    EXPECT_EQ(GetTableState(kTowns)->selectionSize, 0);
    EXPECT_TRUE(fDialogs.empty());
}

TEST_P(RelatedLookupTest, ManyMatchesShowTheFirstThousandWithTheWarning)
{
    // With the three northern towns from SetUp this makes 3 + 1497 = 1500 matches, well over the
    // limit.
    for (int32_t i = 0; i < 1497; ++i)
        AddTown("X", "Mass", "North");
    fSelect = [](SelectRecordDialog& dialog) {
        dialog.list->current = 1000;
        return true;
    };
    const int32_t found = Search(kTownRegion, "North", kTownName);
    ASSERT_EQ(GetTableState(kTowns)->selectionSize, 1500);
    EXPECT_EQ(fRowCount, kMaxSelectRecordRows);
    // The variable tells the true number of matches, not the number of rows shown.
    EXPECT_EQ(fVariables["vNbRecords"], "1500");
    EXPECT_EQ(fVariables.count("vWarning"), 1u);
    EXPECT_EQ(found, GetSelectedRecordNumber(999, kTowns));
}

TEST_P(RelatedLookupTest, LargerListTextMeasuresColumnsByTheWidthOfW)
{
    struct Case {
        int16_t textSize;
        bool doubleByte;
        int16_t unit;
    };
    // The measured width is 8 throughout, yet the first case expects 6: measuring starts only with
    // text larger than 9 points or with a double-byte script.
    const Case cases[] = { { 9, false, 6 }, { 10, false, 8 }, { 9, true, 8 } };
    fCharWidth = 8;
    for (const Case& c : cases) {
        fTextSize = c.textSize;
        // A global flag that the text code reads. It outlives the test and is therefore put back
        // to 0 after the loop.
        DoubleByteScriptFlag = c.doubleByte ? 1 : 0;
        int16_t unit = 0;
        int16_t firstColumn = 0;
        fSelect = [&](SelectRecordDialog& dialog) {
            // Read while the dialog is up, since the row context belongs to the running search;
            // the values are copied out for the checks after it.
            unit = dialog.rowContext.descriptor->unit;
            firstColumn = dialog.rowContext.firstColumnWidth;
            return false;
        };
        (void)Search(kTownRegion, "North", kTownName);   // the list shown is what is checked
        EXPECT_EQ(unit, c.unit) << c.textSize << " points";
        // The key column is its declared length in units plus 10 pixels: 20 * 6 + 10 = 130, and 20
        // * 8 + 10 = 170.
        EXPECT_EQ(firstColumn, 20 * c.unit + 10) << c.textSize << " points";   // the declared length
    }
    DoubleByteScriptFlag = 0;
}

TEST_P(RelatedLookupTest, FirstDisplayableFieldSkipsPicturesBooleansSubtablesAndBlobs)
{
    EXPECT_EQ(FirstDisplayableField(kTowns), kTownCode);
    // Numbers with no table behind them, below and above the valid range, answer 0, which is no
    // field number.
    EXPECT_EQ(FirstDisplayableField(0), 0);
    EXPECT_EQ(FirstDisplayableField(99), 0);
}

// --- the rows ---

TEST_P(RelatedLookupTest, ColumnWidthsCountCharactersByType)
{
    struct Case {
        int16_t field;
        int16_t characters;
    };
    // Alpha fields count their declared length, or 80 without one; the other types have a fixed
    // count. The unit multiplies it with no margin: Code at 6 pixels gives 120, and the 10 pixels
    // extra belong to the dialog's first column only.
    const Case cases[] = {
        { kTownCode, 20 }, { kTownName, 80 }, { kTownSize, 5 }, { kTownFounded, 12 }, { kTownActive, 9 },
        { kTownPeople, 9 }, { kTownOpens, 9 }, { kTownArea, 10 }, { kTownNotes, 80 }, { kTownBig, 10 },
        { kTownRegion, 20 }, { kTownPlain, 80 },
    };
    SearchDescriptor descriptor;
    descriptor.table = kTowns;
    // Two units show that the width really scales and is not a constant that happens to fit 6.
    for (int16_t unit : { int16_t(6), int16_t(7) }) {
        descriptor.unit = unit;
        for (const Case& c : cases)
            EXPECT_EQ(FieldColumnWidth(descriptor, c.field), c.characters * unit) << "field " << c.field;
    }
}

TEST_P(RelatedLookupTest, FittingCutsFromTheEndAndAddsDots)
{
    struct Case {
        const char* text;
        int16_t width;   // 6 pixels a character without a width hook
        const char* fitted;
    };
    // Helsinki needs 48 pixels. In 42 there is room for 7 characters, 4 letters and the 3 dots; in
    // 24 for one letter and the dots. At 23 not even that fits, and the result is empty instead of
    // bare dots.
    const Case cases[] = {
        { "Oslo", 24, "Oslo" },
        { "Oslo", 100, "Oslo" },
        { "Helsinki", 42, "Hels..." },
        { "Helsinki", 24, "H..." },
        { "Helsinki", 23, "" },
        { "", 0, "" },
    };
    for (const Case& c : cases) {
        // Room for the length byte and the 255 characters a Pascal string can hold.
        unsigned char text[256];
        text[0] = uint8_t(std::strlen(c.text));
        std::memcpy(text + 1, c.text, text[0]);
        unsigned char fitted[256];
        FitTextToWidth(text, c.width, fitted);
        EXPECT_EQ(Text(fitted), c.fitted) << c.text << " in " << c.width;
    }
}

TEST_P(RelatedLookupTest, RowsAreFetchedReadOnlyAndDrawnWithTheirTexts)
{
    // A town with every kind of value.
    ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kTowns, false, false));
    TableState* state = GetTableState(kTowns);
    const VTableDef* definition = state->definition;
    // 22 characters in a field declared with 20: a value set directly is not cut, and the full
    // text is expected back further down.
    SetRecordFieldValue(definition, state->record, kTownCode, AlphaValue("A-very-long-code-xyzzy"));
    SetRecordFieldValue(definition, state->record, kTownName, AlphaValue("Turku"));
    SetRecordFieldValue(definition, state->record, kTownRegion, AlphaValue("A-very-long-region-xyzzy"));
    FieldValue value;
    value.word = 1234;
    SetRecordFieldValue(definition, state->record, kTownSize, value);
    value.word = 1;
    SetRecordFieldValue(definition, state->record, kTownActive, value);
    SetRecordFieldValue(definition, state->record, kTownPeople, LongValue(-190000));
    // This is 2 to the power 53 plus 1, which a double cannot hold, so a conversion by way of
    // floating point would change the last digit.
    value.integer64 = 9007199254740993LL;
    SetRecordFieldValue(definition, state->record, kTownBig, value);
    ASSERT_TRUE(SaveCurrentRecord(kTowns, nullptr, false));
    UnloadCurrentRecord(kTowns);

    std::vector<std::map<int16_t, std::string>> texts;
    // Draws the rows as the list would. It is not called in the first search below, which has a
    // single match; it runs once a second town matches.
    fSelect = [&](SelectRecordDialog& dialog) {
        SelectRecordRowContext& row = dialog.rowContext;
        EXPECT_EQ(row.firstColumnWidth, 20 * 6 + 10);   // the key's declared length
        for (HListItem* item : dialog.list->visible) {
            // Only the first row is drawn highlighted. All rows go to the same point, so the
            // recorded positions can be compared with 5 and 17.
            DrawSelectRecordRow(dialog, item, item == dialog.list->visible[0], 5, 17);
            EXPECT_EQ(row.buffer, nullptr);   // released after drawing
        }
        // The texts of a fetched row by type.
        EXPECT_EQ(GetTableState(kTowns)->tableReadOnly, 0);
        // Cancelling makes the search answer -1, which the second call below expects although it
        // has two matches.
        return false;
    };
    fRows.clear();
    EXPECT_GE(Search(kTownRegion, "A-very@", kTownName), 0);   // one match: no dialog
    EXPECT_TRUE(fRows.empty());
    // A second region starting with the same letters turns the single match into two and so brings
    // up the dialog.
    AddTown("TKU", "Turku Two", "A-very short");
    ClearSent();
    EXPECT_EQ(Search(kTownRegion, "A-very@", kTownName), -1);
    // Asserted, as the two rows are indexed below.
    ASSERT_EQ(fRows.size(), 2u);
    // Every row read with the table negated: no lock is taken.
    std::vector<SentRequest> sent = TakeRequests();
    int32_t fetches = 0;
    for (const SentRequest& request : sent)
        if (request.code == kReqLoadRecord) {
            ++fetches;
            int16_t table = 0;
            // The table number sits at byte 4 of the load request. It is copied out because the
            // payload is a plain byte sequence with no alignment to rely on.
            std::memcpy(&table, request.payload.data() + 4, 2);
            EXPECT_EQ(table, -kTowns);
        }
    // One fetch for each row drawn: the search itself loads none of the records.
    EXPECT_EQ(fetches, 2);
    const SelectRecordRowImage& first = fRows[0];
    EXPECT_TRUE(first.highlighted);
    EXPECT_FALSE(fRows[1].highlighted);
    EXPECT_EQ(first.h, 5);
    EXPECT_EQ(first.v, 17);
    EXPECT_EQ(Text(first.keyText), "A-very-long-region...");   // 130 pixels: 18 characters and the dots
    EXPECT_TRUE(first.hasDisplay);
    // The second column begins where the first one ends: the row's own 5 pixels plus the 130 of
    // the key column.
    EXPECT_EQ(first.displayH, 5 + 130);
    EXPECT_EQ(Text(first.displayText), "Turku");
    EXPECT_EQ(Text(fRows[1].keyText), "A-very short");
    EXPECT_EQ(Text(fRows[1].displayText), "Turku Two");

    // The texts by type, from the saved town's record.
    SearchDescriptor descriptor;
    descriptor.table = kTowns;
    descriptor.keyField = kTownCode;
    // A row context made by hand, with just what the text conversion needs, so that fields can be
    // read which the dialog does not show.
    SelectRecordRowContext row;
    row.descriptor = &descriptor;
    ASSERT_TRUE(LoadCurrentRecord(GetSelectedRecordNumber(0, kTowns), kTowns, false, false));
    // Points at the table's current record without owning it, so the town has to stay loaded
    // during the checks below.
    row.buffer = GetTableState(kTowns)->record;
    struct TextCase {
        int16_t field;
        const char* text;
    };
    // Plain and Notes were never set and give an empty text. The numbers come out without
    // separators, and the negative one keeps its sign.
    const TextCase textCases[] = {
        { kTownCode, "A-very-long-code-xyzzy" }, { kTownSize, "1234" }, { kTownPeople, "-190000" },
        { kTownBig, "9007199254740993" }, { kTownPlain, "" }, { kTownNotes, "" },
    };
    for (const TextCase& c : textCases) {
        unsigned char text[256];
        FieldValueText(row, c.field, text);
        EXPECT_EQ(Text(text), c.text) << "field " << c.field;
    }
    unsigned char text[256];
    FieldValueText(row, kTownActive, text);
    // Only the presence of a text is checked for the boolean, not its wording.
    EXPECT_NE(text[0], 0);
}

TEST_P(RelatedLookupTest, RowItemTextIsTheKeyCutTo34Characters)
{
    // 40 digits, of which 34 are to remain: three full runs of ten and then 0123. No dots are
    // added, unlike in the text drawn in the row.
    AddTown("L", "Long", "0123456789012345678901234567890123456789");
    AddTown("S", "Short", "0123-short");
    std::vector<std::string> items;
    fSelect = [&](SelectRecordDialog& dialog) {
        for (HListItem* item : dialog.list->visible) {
            // The item's text is read right after its row has been drawn, so drawing comes first
            // here too.
            DrawSelectRecordRow(dialog, item, false, 0, 0);
            items.push_back(item->text);
        }
        return false;
    };
    (void)Search(kTownRegion, "0123@", kTownName);   // the list shown is what is checked
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], "0123456789012345678901234567890123");
    EXPECT_EQ(items[1], "0123-short");
}

// --- the checks on entry ---

TEST(RelatedLookupWildcard, CompletionAppendsOneWildcard)
{
    struct Case {
        const char* value;
        bool completed;
        const char* result;
    };
    // 80 characters leave no room for the wildcard: the value stays as it is and the answer is
    // false. The string is declared before the cases because they keep pointers into it.
    const std::string full(80, 'a');
    // True means that the value now ends in a wildcard, not that one was added: a value that
    // already has it is accepted unchanged, and a lone wildcard too. An empty value is never
    // turned into one, as that would select all records.
    const Case cases[] = {
        { "abc", true, "abc@" },
        { "abc@", true, "abc@" },
        { "", false, "" },
        { "@", true, "@" },
        { full.c_str(), false, full.c_str() },
    };
    for (const Case& c : cases) {
        unsigned char value[256];
        value[0] = uint8_t(std::strlen(c.value));
        std::memcpy(value + 1, c.value, value[0]);
        EXPECT_EQ(CompleteWithWildcard(value), c.completed) << c.value;
        EXPECT_EQ(Text(value), c.result) << c.value;
    }
    // A non-Roman script uses the search character.
    DoubleByteScriptFlag = 1;
    // The script flag and the search character are both global, so both are set back at the end of
    // the test.
    SetSearchWildcardChar('*');
    // The array is larger than the text because the wildcard is appended in place: the length goes
    // from 2 to 3.
    unsigned char value[8] = { 2, 'a', 'b' };
    EXPECT_TRUE(CompleteWithWildcard(value));
    EXPECT_EQ(Text(value), "ab*");
    DoubleByteScriptFlag = 0;
    SetSearchWildcardChar('@');
}

TEST_P(RelatedLookupTest, PrefixEntryIsCompletedAndPutBackWhenNothingIsFound)
{
    struct Case {
        const char* typed;
        const char* searched;
        const char* after;
    };
    // Both entries search for the same text and both end without the wildcard: one that the user
    // typed is taken off as well when nothing is found.
    const Case cases[] = {
        { "abc", "abc@", "abc" },
        { "abc@", "abc@", "abc" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EntryObject object = EnterPerson(c.typed);
        // Finding nothing does not refuse the entry at this stage; that is left to the existence
        // check.
        EXPECT_TRUE(RelateOnEntry(&object));
        // The search went out with the completed value.
        bool searched = false;
        for (const SentRequest& request : TakeRequests())
            if (request.code == kReqSearch) {
                const std::string payload(request.payload.begin(), request.payload.end());
                // Looks for the text anywhere in the request's bytes, so the test does not depend
                // on the layout of the search request.
                searched = payload.find(c.searched) != std::string::npos;
            }
        EXPECT_TRUE(searched);
        EXPECT_EQ(PersonTown(), c.after);
        EXPECT_EQ(fNesting, 0);
        // Together with the 0 above, this shows that the nesting level was raised during the
        // search and lowered again although nothing was found.
        EXPECT_EQ(fMaxNesting, 1);
        // The excluded-tables set is as it was.
        EXPECT_FALSE(BitFieldTest(CurrentDatabaseProcess().excludedTables, kPeople, kBitField256Size));
        // The next case enters a new person, so this one has to go first.
        UnloadCurrentRecord(kPeople);
    }
}

TEST_P(RelatedLookupTest, PrefixEntryLoadsTheRelatedRecord)
{
    // Completed to HE@, which only Helsinki matches among the five codes.
    EntryObject object = EnterPerson("HE");
    EXPECT_TRUE(RelateOnEntry(&object));
    EXPECT_EQ(CountSent(kReqSearch), 1);
    EXPECT_EQ(CountSent(kReqIndexLookup), 0);
    EXPECT_EQ(CurrentAlpha(kTowns, kTownName), "Helsinki");
    // The wildcard is taken off only when nothing was found; after a match the entry keeps it.
    EXPECT_EQ(PersonTown(), "HE@");
}

TEST_P(RelatedLookupTest, AutomaticRelationLoadsOnlyThroughAMarkedField)
{
    // A town whose unmarked field holds a value, and a person related to
    // it through both fields.
    ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kTowns, false, false));
    TableState* towns = GetTableState(kTowns);
    // One town carries a value in both the marked and the unmarked field, so a relation that fails
    // to load it cannot be explained by a missing record.
    SetRecordFieldValue(towns->definition, towns->record, kTownCode, AlphaValue("TRD"));
    SetRecordFieldValue(towns->definition, towns->record, kTownPlain, AlphaValue("Nidaros"));
    ASSERT_TRUE(SaveCurrentRecord(kTowns, nullptr, false));
    UnloadCurrentRecord(kTowns);
    struct Case {
        const char* name;
        const char* town;
        const char* alias;
        bool withSearchHook;   // as the program registers it; unset: the layer's own search
        bool loaded;
    };
    // Each relation is tried with both delegates. The outcome has to follow from the marked field
    // alone, not from the registered search.
    const Case cases[] = {
        { "marked related field", "TRD", "", true, true },
        { "marked related field, hook unset", "TRD", "", false, true },
        { "unmarked related field", "", "Nidaros", true, false },
        { "unmarked related field, hook unset", "", "Nidaros", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withSearchHook)
            SetDatabaseClientDelegate(sSearchingClient);
        else
            SetDatabaseClientDelegate(sExchangingClient);
        ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kPeople, false, false));
        TableState* people = GetTableState(kPeople);
        SetRecordFieldValue(people->definition, people->record, kPersonTown, AlphaValue(c.town));
        SetRecordFieldValue(people->definition, people->record, kPersonAlias, AlphaValue(c.alias));
        ASSERT_TRUE(SaveCurrentRecord(kPeople, nullptr, false));
        // Taken while the record is still current, so that the person can be loaded again below.
        const int32_t person = GetTableState(kPeople)->recordNumber;
        UnloadCurrentRecord(kPeople);
        // Towns must have no current record here, otherwise the check of its loaded flag would see
        // the old one.
        UnloadCurrentRecord(kTowns);
        ClearSent();
        // Only the relation under test is automatic.
        FieldContextBlock* context = TableContextOfDef(GetTableState(kPeople)->definition);
        // Switches off the relation that the case does not use: a case with a town makes Alias
        // manual, and a case with an alias makes Town manual.
        ASSERT_TRUE(SetFieldAutoRelations(context, c.town[0] != 0 ? kPersonAlias : kPersonTown, kRelationManual, 0));
        ClearSent();
        // The third argument is true here and false in the other loads of these tests: this load
        // is the one that has to bring in the related record.
        ASSERT_TRUE(LoadCurrentRecord(person, kPeople, true, false));
        EXPECT_EQ(GetTableState(kTowns)->loaded != 0, c.loaded);
        // The overrides live in the table's context and would carry over into the next case, so
        // both go back to the default whichever was set.
        context->Entry(kPersonAlias)->manyToOneOverride = kRelationDefault;
        context->Entry(kPersonTown)->manyToOneOverride = kRelationDefault;
        if (c.loaded) {
            EXPECT_EQ(CurrentAlpha(kTowns, kTownCode), "TRD");
        }
        // Never the index lookup: an unmarked field is not searched at all.
        EXPECT_EQ(CountSent(kReqIndexLookup), 0);
        // The same refusal when the search is called directly, with no relation and no delegate
        // involved.
        EXPECT_EQ(FindRelatedRecordForLoad(kTowns, kTownPlain, AlphaValue("Nidaros"), -1, nullptr), -1);
        UnloadCurrentRecord(kPeople);
    }
}

TEST_P(RelatedLookupTest, RefusedCreationRefusesTheEntry)
{
    fAcceptCreation = false;
    // No town has this code, so the relation step finds nothing and the check is left to ask about
    // creating one.
    EntryObject object = EnterPerson("NEW");
    unsigned char typed[] = { 3, 'N', 'E', 'W' };
    // The form's order is kept: first relate the entry, then check that a related record exists.
    ASSERT_TRUE(RelateOnEntry(&object));
    EXPECT_FALSE(CheckRelatedOneOnEntry(&object, typed));
    ASSERT_EQ(fDialogs.size(), 1u);
    EXPECT_EQ(fDialogs[0], "CreateLinkedRecord");
    EXPECT_EQ(fWindowKinds[0], kCreateLinkedWindowKind);
    EXPECT_EQ(fVariables["mess0"], "Towns");
    EXPECT_TRUE(fEvents.empty());   // the form is never suspended
    EXPECT_EQ(fNesting, 0);
    // Refusing leaves nothing behind: no form was suspended, the nesting is level again and no
    // record was sent.
    EXPECT_EQ(CountSent(kReqSaveRecord), 0);
}

TEST_P(RelatedLookupTest, AcceptedCreationRelatesTheNewRecord)
{
    fAcceptCreation = true;
    // 32 bytes make 256 bits, one for each table number. The whole set is compared afterwards, so
    // a bit left behind for another table would show as well.
    uint8_t excludedBefore[32];
    std::memcpy(excludedBefore, CurrentDatabaseProcess().excludedTables, 32);
    fInputForm = [this](int16_t table) {
        // The input form sees the entered value in the new record, and saves it.
        EXPECT_EQ(CurrentAlpha(table, kTownCode), "ABCDEFGHIJKLMNOPQRST");
        // The table being entered is kept out while the input form runs; the set has to be back to
        // its former state when the check returns.
        EXPECT_TRUE(BitFieldTest(CurrentDatabaseProcess().excludedTables, kPeople, kBitField256Size));
        TableState* state = GetTableState(table);
        SetRecordFieldValue(state->definition, state->record, kTownName, AlphaValue("Created"));
        return SaveCurrentRecord(table, nullptr, false);
    };
    EntryObject object = EnterPerson("ABCDEFGHIJKLMNOPQRSTUVWX");
    // Differs from the value in the person's record on purpose: the new town takes its code from
    // the record, not from the typed text.
    unsigned char typed[] = { 3, 'A', 'B', 'C' };
    EXPECT_TRUE(CheckRelatedOneOnEntry(&object, typed));
    ASSERT_EQ(fEvents.size(), 4u);
    // The order matters: the calling form is suspended before the input and resumed last, after
    // the cancelling of printing.
    EXPECT_EQ(fEvents[0], "suspend");
    // Table 1 is Towns; the form is passed -3 as the record number, since the new record has none
    // of its own yet.
    EXPECT_EQ(fEvents[1], "input 1 -3");
    EXPECT_EQ(fEvents[2], "cancel printing " + std::to_string(CurrentDatabaseProcess().process));
    EXPECT_EQ(fEvents[3], "resume");
    TableState* towns = GetTableState(kTowns);
    ASSERT_GE(towns->recordNumber, 0);
    // The new town becomes both the current record and the whole selection of its table, so the
    // form can go on as if a search had found it.
    EXPECT_EQ(towns->selectionSize, 1);
    EXPECT_EQ(GetSelectedRecordNumber(0, kTowns), towns->recordNumber);
    EXPECT_EQ(CurrentAlpha(kTowns, kTownName), "Created");
    EXPECT_EQ(std::memcmp(excludedBefore, CurrentDatabaseProcess().excludedTables, 32), 0);
    // The server has it.
    UnloadCurrentRecord(kTowns);
    // Unloading first makes this a real answer of the server and not of the record still held by
    // the client.
    EXPECT_GE(Search(kTownCode, "ABCDEFGHIJKLMNOPQRST", -1), 0);
}

TEST_P(RelatedLookupTest, EntryControlsAreLiftedOnlyWhileTheLinkedRecordIsMade)
{
    struct Case {
        const char* name;
        bool accept;       // the creation is accepted
        int input;         // 0 saves the record, 1 cancels, 2 answers "accepted" without saving
        bool printing;     // the calling form prints
        bool result;
    };
    // The four ways out: saved, cancelled, accepted without a save, and refused before any input.
    // The third also prints, to cover the branch where printing goes on.
    const Case cases[] = {
        { "saved", true, 0, false, true },
        { "input cancelled", true, 1, false, false },
        { "never saved", true, 2, true, false },
        { "creation refused", false, 0, false, false },
    };
    const VTableDef* towns = GetTableState(kTowns)->definition;
    // Makes sure that Code really starts with all the entry controls set; otherwise the checks for
    // lifting them would prove nothing.
    ASSERT_EQ(towns->FieldFlags(kTownCode) & kFieldEntryControls, kFieldEntryControls);
    const uint8_t flagsBefore = towns->FieldFlags(kTownCode);
    // Gives each case a code of its own. The first case leaves NEW1 on the server, and the same
    // code would then be found instead of offered for creation.
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fEvents.clear();
        fAcceptCreation = c.accept;
        fPrinting = c.printing;
        int inputs = 0;
        fInputForm = [&](int16_t table) {
            ++inputs;
            // The new record holds the entered value, its field's entry
            // controls lifted; the field's other flags are left alone.
            EXPECT_EQ(towns->FieldFlags(kTownCode), flagsBefore & ~kFieldEntryControls);
            EXPECT_EQ(CurrentAlpha(table, kTownCode).substr(0, 3), "NEW");
            // 0 answers with the result of the save, 1 gives false, and 2 gives true with the
            // record still unsaved.
            return c.input == 0 ? SaveCurrentRecord(table, nullptr, false) : c.input == 2;
        };
        const std::string code = "NEW" + std::to_string(++serial);
        EntryObject object = EnterPerson(code.c_str());
        unsigned char typed[] = { 3, 'N', 'E', 'W' };
        EXPECT_EQ(CheckRelatedOneOnEntry(&object, typed), c.result);
        EXPECT_EQ(inputs, c.accept ? 1 : 0);
        // The flags are part of the shared table definition, so they have to be restored on each
        // of the four ways out, not only after a save.
        EXPECT_EQ(towns->FieldFlags(kTownCode), flagsBefore);
        // The process's printing is cancelled after the input unless the
        // calling form prints.
        const std::string cancel = "cancel printing " + std::to_string(CurrentDatabaseProcess().process);
        // Expected once when an input took place and the calling form does not print; a refused
        // creation never gets that far.
        EXPECT_EQ(std::count(fEvents.begin(), fEvents.end(), cancel), c.accept && !c.printing ? 1 : 0);
        UnloadCurrentRecord(kPeople);
        UnloadCurrentRecord(kTowns);
    }
    // Without a printing service there is nothing to cancel.
    RelatedEntryHooks none;
    SetRelatedEntryHooks(none);
    CancelPrintingOfProcess(CurrentDatabaseProcess().process);
}

TEST_P(RelatedLookupTest, CreationStartsTheTransactionTheStructureAsksFor)
{
    fAcceptCreation = true;
    fTransaction = true;
    fInputForm = [](int16_t table) { return SaveCurrentRecord(table, nullptr, false); };
    EntryObject object = EnterPerson("TRX");
    unsigned char typed[] = { 3, 'T', 'R', 'X' };
    EXPECT_TRUE(CheckRelatedOneOnEntry(&object, typed));
    // The transaction is still open after the check returns: ending it is left to the caller.
    EXPECT_TRUE(CurrentDatabaseProcess().inTransaction);
    EXPECT_EQ(GetTableState(kTowns)->selectionSize, 1);
    // The test cancels it itself, so no open transaction is left to the teardown; 0 is the success
    // answer.
    EXPECT_EQ(CancelServerTransaction(), 0);
}

TEST_P(RelatedLookupTest, NoLoadAccessEmptiesTheEntryAndAcceptsIt)
{
    // Static, because the layer keeps using the delegate beyond this block. Belonging to no group
    // is what denies access to the related table.
    static class NoAccess final : public NullDatabaseClientDelegate {
    public:
        bool IsUserInGroup(int16_t) override { return false; }
    } noAccess;
    SetDatabaseClientDelegate(noAccess);
    // Acceptance is prepared so that the missing dialog below is due to the access check and not
    // to a refusal.
    fAcceptCreation = true;
    EntryObject object = EnterPerson("NEW");
    unsigned char typed[] = { 3, 'N', 'E', 'W' };
    EXPECT_TRUE(CheckRelatedOneOnEntry(&object, typed));
    // Emptied by setting the length byte; the characters behind it no longer count.
    EXPECT_EQ(typed[0], 0);
    ASSERT_EQ(fEvents.size(), 2u);
    EXPECT_EQ(fEvents[0], "alert 160/2");
    EXPECT_EQ(fEvents[1], "text \"\"");
    EXPECT_TRUE(fDialogs.empty());
    // Access is decided before the search, so the server is not asked at all.
    EXPECT_EQ(CountSent(kReqSearch), 0);
}

TEST_P(RelatedLookupTest, CancelledInputUnloadsTheNewRecordAndRefuses)
{
    fAcceptCreation = true;
    // The form's answer alone is not enough: the check looks at whether the record was really
    // saved, and refuses the entry otherwise.
    fInputForm = [](int16_t) { return true; };   // "accepted" but never saved
    EntryObject object = EnterPerson("NEW");
    unsigned char typed[] = { 3, 'N', 'E', 'W' };
    EXPECT_FALSE(CheckRelatedOneOnEntry(&object, typed));
    // The unsaved record must not remain as the current one of Towns, where it would pass for the
    // related record.
    EXPECT_EQ(GetTableState(kTowns)->loaded, 0);
    EXPECT_EQ(CountSent(kReqSaveRecord), 0);
}

TEST_P(RelatedLookupTest, ExistingRecordOrOwnTableIsNotOffered)
{
    fAcceptCreation = true;
    unsigned char typed[] = { 3, 'R', 'O', 'M' };
    EntryObject existing = EnterPerson("ROM");
    // Loads Rome as the current town, which is what the check then finds, so there is nothing to
    // create.
    ASSERT_TRUE(RelateOnEntry(&existing));
    EXPECT_TRUE(CheckRelatedOneOnEntry(&existing, typed));
    // Frees People for the second entry.
    UnloadCurrentRecord(kPeople);

    EntryObject own = EnterPerson("NEW");
    // A missing record would be offered for creation otherwise; a form that already shows Towns
    // cannot open a second input on the same table.
    own.source.formTable = kTowns;   // the form shows the related table itself
    EXPECT_TRUE(CheckRelatedOneOnEntry(&own, typed));
    EXPECT_TRUE(fDialogs.empty());
}

TEST_P(RelatedLookupTest, EmptyTypedTextOfAnAutomaticRelationIsNotChecked)
{
    fAcceptCreation = true;
    EntryObject object = EnterPerson("");
    // Length 0: an entry left empty relates to nothing and is accepted without a question.
    unsigned char typed[] = { 0 };
    EXPECT_TRUE(CheckRelatedOneOnEntry(&object, typed));
    EXPECT_TRUE(fDialogs.empty());
}

TEST_P(RelatedLookupTest, EntryWithoutDataSourceOrHooksIsAccepted)
{
    // Has no definition, so the data source hook answers false and both checks let the entry pass.
    EntryObject none;
    EXPECT_TRUE(RelateOnEntry(&none));
    unsigned char typed[] = { 1, 'x' };
    EXPECT_TRUE(CheckRelatedOneOnEntry(&none, typed));
    // With all hooks gone the data source cannot even be asked. NEW has no town, yet the entry is
    // accepted, because without a source there is nothing to check.
    SetRelatedEntryHooks({});
    EntryObject object = EnterPerson("NEW");
    EXPECT_TRUE(RelateOnEntry(&object));
    EXPECT_TRUE(CheckRelatedOneOnEntry(&object, typed));
}

// Runs each parameterised test twice, once for each byte order between client and server. The
// wildcard completion test is a plain one and runs once.
INSTANTIATE_TEST_SUITE_P(ByteOrders, RelatedLookupTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
