// Field and array transfers against the built kqserver on a structure with
// a field of every type an array can carry: arrays written into the
// selection come back unchanged, the requests carry what the caller asked,
// rights are checked before anything is sent, variables are fetched and
// stored, and bad replies are refused.
#include "db/ArrayTransfers.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/tests/DbServerTestSupport.h"

#include "protocol/ArrayRequests.h"
#include "protocol/StructureBytes.h"
#include "protocol/WireBuffer.h"

#include "framework/files/ByteBuffer.h"
#include "framework/files/ValueSerialisation.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <array>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int16_t kItems = 1;
// The numbers follow the order of the field lines in fStructureText, counting from 1, so Name is 1
// and Big is 10. A field added in one place must be added at the same place in the other.
enum ItemField : int16_t {
    kName = 1, kPrice, kNotes, kPhoto, kMade, kActive, kCount, kTotal, kSpan, kBig
};
// WriteEveryFieldType checks the new selection against this count, so an array in
// EveryFieldTypeArrays with another length breaks the setup of most tests.
constexpr int32_t kElements = 3;

// --- arrays built by hand, element 0 empty, current element 1 ---

ValueCell NewArray(uint8_t kind, int32_t last, int32_t blockSize)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kind);
    SetCellLong(&cell, kCellArrayLastOffset, last);
    // The block starts zeroed, so element 0 and elements not yet filled read as empty. blockSize
    // must already include element 0. The cell owns the block until ClearValue.
    SetCellHandle(&cell, kCellArrayBlockOffset, TbNewHandleClear(blockSize));
    // An array without elements has no current element, so the index stays 0 there.
    SetCellWord(&cell, kCellArrayCurrentOffset, last > 0 ? 1 : 0);
    return cell;
}

// The pointer goes straight into the relocatable block. By the Toolbox rule it holds only until
// the next allocation, so callers fetch it again instead of keeping it.
uint8_t* Elements(const ValueCell& cell)
{
    return reinterpret_cast<uint8_t*>(*CellHandle(&cell, kCellArrayBlockOffset));
}

// The handle has exactly the string's length, with no length byte or terminator. An empty string
// gives a handle of size 0, not a null one.
Handle BytesHandle(const std::string& bytes)
{
    Handle h = TbNewHandle(int32_t(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Each element is a 16-bit length followed by a handle to the characters. Element i starts at i *
// kCellTextElementSize, which leaves slot 0 zeroed.
ValueCell TextArray(const std::vector<std::string>& texts)
{
    const int32_t n = int32_t(texts.size());
    ValueCell cell = NewArray(kCellTextArray, n, (n + 1) * kCellTextElementSize);
    for (int32_t i = 1; i <= n; ++i) {
        uint8_t* element = Elements(cell) + i * kCellTextElementSize;
        StoreI16(element, int16_t(texts[size_t(i - 1)].size()));
        Handle h = BytesHandle(texts[size_t(i - 1)]);
        // The element's address is worked out anew because BytesHandle has just allocated. The
        // handle sits at offset 2, which need not be aligned for a pointer, hence the byte copy.
        std::memcpy(Elements(cell) + i * kCellTextElementSize + 2, &h, sizeof h);
    }
    return cell;
}

// The block opens with the element size, then come fixed slots of that many bytes, each a length
// byte and characters. Nothing truncates here, so a text may have at most elementSize - 1
// characters. With size 21, "Bolt" as element 1 starts 21 bytes past the header with a 4.
ValueCell StringArray(const std::vector<std::string>& texts, int16_t elementSize)
{
    const int32_t n = int32_t(texts.size());
    ValueCell cell = NewArray(kCellStringArray, n, kCellStringArrayHeader + (n + 1) * elementSize);
    StoreI16(Elements(cell), elementSize);
    for (int32_t i = 1; i <= n; ++i) {
        uint8_t* element = Elements(cell) + kCellStringArrayHeader + i * elementSize;
        element[0] = uint8_t(texts[size_t(i - 1)].size());
        std::memcpy(element + 1, texts[size_t(i - 1)].data(), element[0]);
    }
    return cell;
}

ValueCell PictureArray(const std::vector<std::string>& pictures)
{
    const int32_t n = int32_t(pictures.size());
    ValueCell cell = NewArray(kCellPictureArray, n, (n + 1) * int32_t(sizeof(Handle)));
    for (int32_t i = 1; i <= n; ++i) {
        // An empty picture is a null handle, unlike an empty text, which has a handle of size 0.
        Handle h = pictures[size_t(i - 1)].empty() ? nullptr : BytesHandle(pictures[size_t(i - 1)]);
        std::memcpy(Elements(cell) + i * sizeof(Handle), &h, sizeof h);
    }
    return cell;
}

// The block is packed values of T, so T must have the width that the kind prescribes. Three
// int16_t values take (3 + 1) * 2 = 8 bytes, element 0 included.
template <typename T>
ValueCell NumberArray(uint8_t kind, const std::vector<T>& values)
{
    const int32_t n = int32_t(values.size());
    ValueCell cell = NewArray(kind, n, (n + 1) * int32_t(sizeof(T)));
    for (int32_t i = 1; i <= n; ++i)
        std::memcpy(Elements(cell) + i * sizeof(T), &values[size_t(i - 1)], sizeof(T));
    return cell;
}

// A date is three 16-bit words in the order day, month, year, 6 bytes in all, copied as they
// stand.
ValueCell DateArray(const std::vector<std::array<int16_t, 3>>& dates)
{
    const int32_t n = int32_t(dates.size());
    ValueCell cell = NewArray(kCellDateArray, n, (n + 1) * 6);
    for (int32_t i = 1; i <= n; ++i)
        std::memcpy(Elements(cell) + i * 6, dates[size_t(i - 1)].data(), 6);
    return cell;
}

ValueCell BooleanArray(const std::vector<bool>& values)
{
    const int32_t n = int32_t(values.size());
    // One bit per element, element 0 included, rounded up to whole bytes and then to an even
    // count. For n = 3 that is 11 / 8 = 1 byte, made 2; for n = 16 it is 24 / 8 = 3 bytes, made 4.
    ValueCell cell = NewArray(kCellBooleanArray, n, ((n + 8) / 8 + 1) / 2 * 2);
    // Element i is bit i % 8, counted from the lowest, of byte i / 8. True, false, true sets bits
    // 1 and 3 of byte 0, giving 0x0A; a ninth element lands in byte 1, bit 1.
    for (int32_t i = 1; i <= n; ++i) {
        if (values[size_t(i - 1)])
            Elements(cell)[i / 8] |= uint8_t(1u << (i % 8));
    }
    return cell;
}

// The cell as this machine's typed-value bytes: two arrays with the same
// bytes hold the same elements.
std::vector<uint8_t> Serialised(const ValueCell& cell)
{
    ByteBuffer buffer;
    // Swapping is off whatever the order of the connection, so values from both parameter runs
    // compare in the same form.
    BufferInit(&buffer, false, false);
    EXPECT_EQ(BufferPutTypedValue(&buffer, &cell), 0);
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(*buffer.handle),
        reinterpret_cast<uint8_t*>(*buffer.handle) + buffer.used);
    // The bytes are already copied into the vector, since the buffer's handle goes away here.
    BufferDispose(&buffer);
    return bytes;
}

// Goes through the typed-value bytes, so the copy gets handles of its own. Plain assignment of a
// ValueCell would share the block, and clearing both cells would then release it twice.
ValueCell DeepCopy(const ValueCell& cell)
{
    ByteBuffer buffer;
    BufferInit(&buffer, false, false);
    EXPECT_EQ(BufferPutTypedValue(&buffer, &cell), 0);
    ValueCell copy;
    EXPECT_EQ(BufferReadTypedValue(&buffer, &copy), 0);
    BufferDispose(&buffer);
    return copy;
}

// A pair given this cell leaves the array kind to the field's type; the array that comes back
// replaces it. The tests look for it as kind 12 in the request.
ValueCell ByFieldType()
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellOpaque);
    return cell;
}

// Copies share the array's handles and nothing is released on destruction. The fixture clears the
// set it keeps in TearDown.
struct FieldArray {
    int16_t field;
    ValueCell array;
};

// One array per field type, kElements elements each.
std::vector<FieldArray> EveryFieldTypeArrays()
{
    // The length is given because the bytes start with a zero, at which a plain literal would end
    // and leave an empty string.
    const std::string picture = std::string("\x00\x0e\x00\x01\x00\x02\x00\x03\x00\x04", 10) + "PICT";
    // The order matters as well: VariablesAreFetchedAndStored picks the Name array as entry 0 and
    // the Count array as entry 6. The values cover an empty text and picture, an all-zero date,
    // negative numbers and, for Big, a number beyond 32 bits.
    return {
        { kName, TextArray({ "Anvil", "Bolt", "Cog" }) },
        { kPrice, NumberArray<double>(kCellRealArray, { 1.5, -2.25, 1e10 }) },
        { kNotes, TextArray({ "first note", "", std::string(500, 'x') }) },
        { kPhoto, PictureArray({ picture, "", picture + "more" }) },
        { kMade, DateArray({ { 1, 6, 2021 }, { 0, 0, 0 }, { 31, 12, 1999 } }) },
        { kActive, BooleanArray({ true, false, true }) },
        { kCount, NumberArray<int16_t>(kCellIntegerArray, { -100, 0, 32000 }) },
        { kTotal, NumberArray<int32_t>(kCellLongintArray, { 100000, -7, 2000000000 }) },
        { kSpan, NumberArray<int32_t>(kCellLongintArray, { 3600, 0, 86399 }) },
        { kBig, NumberArray<double>(kCellRealArray, { 1e12 + 1, -5, 0 }) },
    };
}

// The variables of the language, as far as the transfers reach them: by
// name (a Pascal string token); "<>" names are interprocess.
struct TestVariables {
    // The map owns the cells in it; the destructor clears what is left at the end.
    std::map<std::string, ValueCell> values;
    int32_t writes = 0;

    // The first byte is the length, so "\x05names" gives the five characters after it.
    static std::string NameOf(const uint8_t* reference)
    {
        return std::string(reinterpret_cast<const char*>(reference + 1), reference[0]);
    }
    ~TestVariables()
    {
        for (auto& [name, cell] : values)
            ClearValue(&cell);
    }
};

// The hooks find the variables through context alone, so the object must outlive the transfers
// that use it. The test declares its list after the variables, so the list is destroyed first.
ArrayTransferHooks VariableHooks(TestVariables* variables)
{
    ArrayTransferHooks hooks;
    hooks.makeVariableReference = [](const uint8_t* token, uint8_t* reference, uint8_t* kind, void*) {
        std::memcpy(reference, token, size_t(token[0]) + 1);
        *kind = token[0] > 2 && token[1] == '<' && token[2] == '>' ? kInterprocessVariableKind : 0;
        return true;
    };
    hooks.resolveFieldToken = [](const uint8_t* token, int16_t defaultTable, int16_t* table, int16_t* field,
                                  void*) {
        *table = LoadI16(token) != 0 ? LoadI16(token) : defaultTable;
        *field = LoadI16(token + 2);
        return true;
    };
    // A name that is not in the map reads as an undefined cell. A known one is handed out without
    // copying its block, so reader and map share it until duplicateValue is used.
    hooks.readVariable = [](const uint8_t* reference, ValueCell* out, void* context) {
        auto* vars = static_cast<TestVariables*>(context);
        auto it = vars->values.find(TestVariables::NameOf(reference));
        if (it == vars->values.end())
            ResetCell(out);
        else
            *out = it->second;
    };
    // The map takes over the cell's handles instead of copying them. The count lets the test see
    // that each pair is stored just once.
    hooks.writeVariable = [](const uint8_t* reference, ValueCell* cell, void* context) {
        auto* vars = static_cast<TestVariables*>(context);
        vars->values[TestVariables::NameOf(reference)] = *cell;
        ++vars->writes;
        return true;
    };
    hooks.duplicateValue = [](const ValueCell* source, ValueCell* out, void*) { *out = DeepCopy(*source); };
    hooks.context = variables;
    return hooks;
}

class ArrayTransfersTest : public DbServerTest {
protected:
    ArrayTransfersTest()
    {
        // Set in the constructor because the base SetUp parses the text and builds the database
        // from it.
        fStructureText = "table Items\n"
                         "  field Name alpha\n  field Price real\n  field Notes text\n"
                         "  field Photo picture\n  field Made date\n  field Active boolean\n"
                         "  field Count integer\n  field Total longint\n  field Span time\n"
                         "  field Big int64\n"
                         "end\n";
    }
    void SetUp() override
    {
        DbServerTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so the server may not be
        // there; without this check the selection would be requested from nothing.
        if (!HasFatalFailure())
            SelectAllRecords(kItems);
    }
    void TearDown() override
    {
        // The hooks go first because their contexts are locals of the finished test. The table
        // states are released below while the structure and the connection still exist.
        SetArrayTransferHooks({});
        for (FieldArray& sent : fArrays)
            ClearValue(&sent.array);
        ReleaseProcessTableStates(CurrentDatabaseProcess().process);
        DbServerTest::TearDown();
    }

    // Writes the arrays of every field type as the table's records.
    void WriteEveryFieldType()
    {
        fArrays = EveryFieldTypeArrays();
        ACVCritArray list(kItems);
        for (const FieldArray& sent : fArrays)
            ASSERT_GE(list.AddValuePair(sent.array, kItems, sent.field), 0);
        // The table starts out with no records, so the three elements of each array become three
        // new records and the selection grows from 0 to kElements.
        ASSERT_EQ(list.ArraysToSelection(/*quiet=*/false, /*mode=*/false), 0);
        ASSERT_EQ(GetTableState(kItems)->selectionSize, kElements);
    }

    // Gives the first match, so call ClearSent before the transfer under test. The pointer is into
    // fSent and dies when that list changes; null means no such request.
    const SentRequest* Sent(int16_t code) const
    {
        for (const SentRequest& request : fSent)
            if (request.code == code)
                return &request;
        return nullptr;
    }

    std::vector<FieldArray> fArrays;
};

TEST_P(ArrayTransfersTest, ArraysRoundTripThroughTheSelectionForEveryFieldType)
{
    WriteEveryFieldType();
    ACVCritArray list(kItems);
    // Table 0 leaves the table to the list; the request is still expected to name Items.
    for (const FieldArray& sent : fArrays)
        ASSERT_GE(list.AddValuePair(ByFieldType(), 0, sent.field), 0);
    ClearSent();
    ASSERT_EQ(list.SelectionToArrays(0, kToSelectionEnd, /*quiet=*/false), 0);
    for (int32_t i = 0; i < int32_t(fArrays.size()); ++i) {
        ValueCell received;
        ASSERT_TRUE(list.GetValue(i, &received)) << "field " << fArrays[size_t(i)].field;
        EXPECT_EQ(Serialised(received), Serialised(fArrays[size_t(i)].array)) << "field " << fArrays[size_t(i)].field;
    }
    // Every pair asked "by the field's type" over the whole selection.
    const SentRequest* request = Sent(kReqSelectionToArrays);
    ASSERT_NE(request, nullptr);
    std::vector<uint8_t> payload = request->payload;
    // The payload is in the server's order. It starts with two longs, the first and last record,
    // and is read as words from byte 8 on, so these are swapped by their own widths.
    if (OtherOrder()) {
        Swap32At(payload.data());
        Swap32At(payload.data() + 4);
        for (size_t at = 8; at + 1 < payload.size(); at += 2)
            Swap16At(payload.data() + at);
    }
    EXPECT_EQ(LoadI32(payload.data()), 0);
    EXPECT_EQ(LoadI32(payload.data() + 4), kToSelectionEnd);
    EXPECT_EQ(LoadI16(payload.data() + 8), kItems);
    EXPECT_EQ(LoadI16(payload.data() + 10), int16_t(fArrays.size()));
    // The pairs begin at byte 12 and a pair's kind is at offset 4 within it, so this is the first
    // pair's kind, at byte 16.
    EXPECT_EQ(LoadI16(payload.data() + 12 + 4), 12);
    EXPECT_EQ(fReports.size(), 0u);
}

TEST_P(ArrayTransfersTest, DefinedArraysAskForTheirOwnKind)
{
    WriteEveryFieldType();
    // A string array of 20 characters and a long integer array for the
    // integer field: the values come back in those kinds.
    ValueCell names = StringArray({}, 21);
    ValueCell counts = NumberArray<int32_t>(kCellLongintArray, {});
    ACVCritArray list(kItems);
    // The result is the pair's index, counted from 0, which GetValue takes later.
    ASSERT_EQ(list.AddValuePair(names, kItems, kName), 0);
    ASSERT_EQ(list.AddValuePair(counts, kItems, kCount), 1);
    // Record positions count from 0 and the last one is included: 1 to 2 skips "Anvil" and -100,
    // leaving "Bolt", "Cog" and 0, 32000.
    ASSERT_EQ(list.SelectionToArrays(1, 2, /*quiet=*/true), 0);
    ValueCell received;
    ASSERT_TRUE(list.GetValue(0, &received));
    EXPECT_EQ(Serialised(received), Serialised(StringArray({ "Bolt", "Cog" }, 21)));
    ASSERT_TRUE(list.GetValue(1, &received));
    ValueCell expected = NumberArray<int32_t>(kCellLongintArray, { 0, 32000 });
    EXPECT_EQ(Serialised(received), Serialised(expected));
    ClearValue(&expected);
    ClearValue(&names);
    ClearValue(&counts);
}

TEST_P(ArrayTransfersTest, PairsOnTheMainTableOnlyUnloadItsRecordAndRunNoRelation)
{
    WriteEveryFieldType();
    // A record has to be loaded first, or the checks for an unloaded one would pass without
    // proving anything. ClearSent below then drops this load from the counts.
    ASSERT_TRUE(LoadCurrentRecord(0, kItems, /*manyToOne=*/true, /*oneToMany=*/false));
    ACVCritArray list(kItems);
    ASSERT_EQ(list.AddValuePair(ByFieldType(), kItems, kTotal), 0);
    ClearSent();
    ASSERT_EQ(list.SelectionToArrays(0, kToSelectionEnd, /*quiet=*/true), 0);
    EXPECT_EQ(GetTableState(kItems)->loaded, 0);
    EXPECT_EQ(GetTableState(kItems)->record, nullptr);
    EXPECT_EQ(CountSent(kReqLoadRecord) + CountSent(kReqLoadRelatedRecord) + CountSent(req_loadrec), 0);
}

TEST_P(ArrayTransfersTest, VariablesAreFetchedAndStored)
{
    WriteEveryFieldType();
    TestVariables variables;
    // Already an array of integers, so it asks for that kind; its single element must give way to
    // the three that arrive.
    variables.values["<>counts"] = NumberArray<int16_t>(kCellIntegerArray, { 9 });
    SetArrayTransferHooks(VariableHooks(&variables));
    ACVCritArray list(kItems);
    // A \x escape takes in every hex digit after it. A name starting with a digit or a letter from
    // a to f would need the literal split after the length.
    const uint8_t names[] = "\x05names";
    const uint8_t counts[] = "\x08<>counts";
    // The two tokens cover both forms, one with table 0 and one naming the table.
    const int16_t nameField[] = { 0, kName };
    const int16_t countField[] = { kItems, kCount };
    ASSERT_EQ(list.AddPair(names, reinterpret_cast<const uint8_t*>(nameField)), 0);
    ASSERT_EQ(list.AddPair(counts, reinterpret_cast<const uint8_t*>(countField)), 1);
    EXPECT_EQ(list.MainTable(), kItems);
    ClearSent();
    ASSERT_EQ(list.SelectionToArrays(0, kToSelectionEnd, /*quiet=*/false), 0);
    // The undefined variable asked by the field's type and got a text array.
    std::vector<uint8_t> payload = Sent(kReqSelectionToArrays)->payload;
    // Only the first pair's kind is read from this payload, so only that word is turned round.
    if (OtherOrder())
        Swap16At(payload.data() + 16);
    EXPECT_EQ(LoadI16(payload.data() + 16), 12);
    EXPECT_EQ(variables.writes, 2);
    EXPECT_EQ(Serialised(variables.values["names"]), Serialised(fArrays[0].array));
    EXPECT_EQ(Serialised(variables.values["<>counts"]), Serialised(fArrays[6].array));
}

TEST_P(ArrayTransfersTest, RightsAreCheckedBeforeAnythingIsSent)
{
    WriteEveryFieldType();
    struct Case {
        const char* name;
        int32_t elements;
        bool allowed;
        int32_t groupsAsked;
        int16_t result;
    };
    // The selection starts with 3 records. Two elements stay within it and ask one group; 10 or 5
    // go past its end and ask two. The refused 10 must leave no trace, so only the last case makes
    // it grow, to 5.
    const Case cases[] = {
        { "empty arrays", 0, false, 0, 0 },
        { "inside the selection", 2, true, 1, 0 },
        { "past the selection, refused", 10, false, 2, kErrNotAllowed },
        { "past the selection", 5, true, 2, 0 },
    };
    for (const Case& c : cases) {
        std::vector<int16_t> asked;
        // The access groups asked and the reports made; it stays handed in
        // until the case ends, so it outlives the case.
        static class Rights final : public NullDatabaseClientDelegate {
        public:
            bool IsUserInGroup(int16_t group) override
            {
                asked->push_back(group);
                return allowed;
            }
            void ReportErrorWithDetail(int16_t message, int16_t error, int16_t, int32_t) override
            {
                reports->emplace_back(message, error);
            }
            std::vector<int16_t>* asked = nullptr;
            bool allowed = false;
            std::vector<std::pair<int16_t, int16_t>>* reports = nullptr;
        } rights;
        // The object is static but the vector belongs to one round, so its pointers are set anew
        // each time and the delegate is taken out before the round ends.
        rights.asked = &asked;
        rights.allowed = c.allowed;
        // This delegate replaces the fixture's recording client, so it has to feed fReports
        // itself.
        rights.reports = &fReports;
        SetDatabaseClientDelegate(rights);
        fReports.clear();
        std::vector<int32_t> values(size_t(c.elements), 7);
        ValueCell totals = NumberArray<int32_t>(kCellLongintArray, values);
        ACVCritArray list(kItems);
        ASSERT_EQ(list.AddValuePair(totals, kItems, kTotal), 0);
        ClearSent();
        EXPECT_EQ(list.ArraysToSelection(/*quiet=*/false, /*mode=*/true), c.result) << c.name;
        EXPECT_EQ(int32_t(asked.size()), c.groupsAsked) << c.name;
        EXPECT_EQ(CountSent(kReqArraysToSelection), c.result == 0 && c.elements > 0 ? 1 : 0) << c.name;
        if (c.result == kErrNotAllowed) {
            ASSERT_EQ(fReports.size(), 1u) << c.name;
            EXPECT_EQ(fReports[0], std::make_pair(kMessageTransferRights, kErrNotAllowed)) << c.name;
        }
        ClearValue(&totals);
        ResetDatabaseClientDelegate();
    }
    EXPECT_EQ(GetTableState(kItems)->selectionSize, 5);
}

TEST_P(ArrayTransfersTest, ArraysThatAreNoArraysAreRefused)
{
    std::vector<int16_t> errors;
    ArrayTransferHooks hooks;
    hooks.showLanguageError = [](int16_t error, void* context) {
        static_cast<std::vector<int16_t>*>(context)->push_back(error);
    };
    hooks.context = &errors;
    SetArrayTransferHooks(hooks);
    // An undefined cell is accepted as a pair. It is refused only at the transfer, through the
    // language error hook and before any request goes out.
    ValueCell undefined;
    ResetCell(&undefined);
    ACVCritArray list(kItems);
    ASSERT_EQ(list.AddValuePair(undefined, kItems, kTotal), 0);
    ClearSent();
    EXPECT_EQ(list.ArraysToSelection(/*quiet=*/false, /*mode=*/false), kErrInvalidArrays);
    EXPECT_EQ(errors, std::vector<int16_t>{ kErrInvalidArrays });
    EXPECT_EQ(fSent.size(), 0u);
}

TEST_P(ArrayTransfersTest, BadRepliesAreRefused)
{
    WriteEveryFieldType();
    struct Case {
        const char* name;
        ScriptedReply reply;
        int16_t error;
    };
    // A long integer array claiming 1,000 elements in 9 bytes.
    std::vector<uint8_t> cut = { kCellLongintArray, 0, 0, 0, 0, 0, 0, 0, 0 };
    // The highest element index follows the kind byte. It is written in this machine's order and
    // swapped when the server's differs, so that the client reads 1000 either way.
    StoreI32(cut.data() + 1, 1000);
    if (OtherOrder())
        Swap32At(cut.data() + 1);
    // A missing reply without an error becomes an out-of-memory error, while a server error passes
    // through unchanged.
    const Case cases[] = {
        { "array past the reply", { 0, true, cut }, kBufferErrReadPast },
        { "no reply and no error", { 0, false, {} }, kErrOutOfMemory },
        { "server error", { -10503, false, {} }, -10503 },
    };
    for (const Case& c : cases) {
        Script(kReqSelectionToArrays, c.reply);
        fReports.clear();
        ACVCritArray list(kItems);
        ASSERT_EQ(list.AddValuePair(ByFieldType(), kItems, kTotal), 0);
        EXPECT_EQ(list.SelectionToArrays(0, kToSelectionEnd, /*quiet=*/false), c.error) << c.name;
        EXPECT_EQ(LastTransferError(), c.error) << c.name;
        ValueCell value;
        // A failed transfer leaves the pair as it was, still asking by the field's type.
        EXPECT_TRUE(list.GetValue(0, &value)) << c.name;
        EXPECT_EQ(CellType(&value), kCellOpaque) << c.name;
        // Expected for a server error or a missing reply. The array that runs past its reply shows
        // up only in the result and in LastTransferError.
        const bool reported = c.reply.error != 0 || !c.reply.hasReply;
        EXPECT_EQ(fReports.size(), reported ? 1u : 0u) << c.name;
    }
}

// The arrays' part of request 92 as protocol's codec writes it from a cell
// is, byte for byte, the typed value the value transfer writes of it, in
// either order; a kind the transfer does not carry is refused.
TEST(TransferArrayOfCellTest, EveryKindGoesOutAsItsTypedValue)
{
    const std::string picture("\x00\x0C\x00\x01\x00\x02\x00\x03\x00\x04pq", 12);
    // 0x01020304 has four different bytes, so a missing swap shows. Nine booleans spill into a
    // second byte, and the last array has no elements.
    std::vector<ValueCell> cells = {
        NumberArray<double>(kCellRealArray, {1.5, -2, 1e300}),
        NumberArray<int16_t>(kCellIntegerArray, {7, -8}),
        NumberArray<int32_t>(kCellLongintArray, {0x01020304, -1}),
        DateArray({{{1, 2, 2000}}, {{31, 12, 1999}}}),
        TextArray({"", "ab", std::string(300, 'x')}),
        StringArray({"a", "bcd"}, 5),
        PictureArray({"", "tiny", picture}),
        BooleanArray({true, false, true, true, false, false, false, false, true}),
        NumberArray<int16_t>(kCellIntegerArray, {}),
    };
    for (const bool swap : {false, true}) {
        for (const ValueCell& cell : cells) {
            ByteBuffer buffer;
            BufferInit(&buffer, swap, false);
            ASSERT_EQ(BufferPutTypedValue(&buffer, &cell), 0);
            const std::vector<uint8_t> expected(reinterpret_cast<uint8_t*>(*buffer.handle),
                reinterpret_cast<uint8_t*>(*buffer.handle) + buffer.used);
            BufferDispose(&buffer);
            TransferArray array;
            ASSERT_TRUE(TransferArrayOfCell(&cell, &array)) << int(CellType(&cell));
            WireWriter writer(swap);
            ASSERT_TRUE(EncodeTransferArray(array, writer)) << int(CellType(&cell));
            EXPECT_EQ(writer.Bytes(), expected) << "kind " << int(CellType(&cell)) << " swap " << swap;
        }
    }
    ValueCell pointers = NewArray(kCellPointerArray, 1, 2 * int32_t(sizeof(Handle)));
    // This cell and the entry in cells share one block, so it is cleared only through the list at
    // the end.
    cells.push_back(pointers);
    TransferArray array;
    EXPECT_FALSE(TransferArrayOfCell(&pointers, &array)) << "an array of pointers";
    ValueCell cut = NumberArray<int32_t>(kCellLongintArray, {1, 2});
    // The block holds elements 0 to 2, 12 bytes, while a highest element of 5 needs 6 * 4 = 24.
    // The true value is put back below before the cell joins those to be cleared.
    SetCellLong(&cut, kCellArrayLastOffset, 5);
    EXPECT_FALSE(TransferArrayOfCell(&cut, &array)) << "a block shorter than the highest element says";
    SetCellLong(&cut, kCellArrayLastOffset, 2);
    cells.push_back(cut);
    for (ValueCell& cell : cells)
        ClearValue(&cell);
}

// A list that reuses its values across stretches of the selection, longer
// and shorter ones, sends what a new list sends and gives the same arrays.
TEST_P(ArrayTransfersTest, AReusingListMatchesANewListStretchByStretch)
{
    WriteEveryFieldType();
    ACVCritArray reusing(kItems);
    reusing.SetMainTable(kItems);
    reusing.SetReuseValues(true);
    for (const FieldArray& sent : fArrays)
        ASSERT_GE(reusing.AddValuePair(ByFieldType(), kItems, sent.field), 0);
    // These give 1, 3, 2, 1 and 3 elements in turn, so the reused arrays both grow and shrink, and
    // an element left from a longer stretch would show.
    const std::array<std::pair<int32_t, int32_t>, 5> stretches{
        { {1, 1}, {0, kToSelectionEnd}, {1, 2}, {2, 2}, {0, kToSelectionEnd} } };
    for (const auto& [first, last] : stretches) {
        ACVCritArray fresh(kItems);
        fresh.SetMainTable(kItems);
        for (const FieldArray& sent : fArrays)
            ASSERT_GE(fresh.AddValuePair(ByFieldType(), kItems, sent.field), 0);
        ClearSent();
        ASSERT_EQ(fresh.SelectionToArrays(first, last, /*quiet=*/false), 0);
        ASSERT_NE(Sent(kReqSelectionToArrays), nullptr);
        // Copied, because the ClearSent below drops the request it comes from.
        const std::vector<uint8_t> freshRequest = Sent(kReqSelectionToArrays)->payload;
        ClearSent();
        ASSERT_EQ(reusing.SelectionToArrays(first, last, /*quiet=*/false), 0);
        ASSERT_NE(Sent(kReqSelectionToArrays), nullptr);
        // After the first stretch the reusing list holds real arrays, yet it must go on asking by
        // the field's type as the new list does.
        EXPECT_EQ(Sent(kReqSelectionToArrays)->payload, freshRequest) << first << ".." << last;
        for (int32_t i = 0; i < int32_t(fArrays.size()); ++i) {
            ValueCell expected;
            ValueCell received;
            ASSERT_TRUE(fresh.GetValue(i, &expected));
            ASSERT_TRUE(reusing.GetValue(i, &received));
            EXPECT_EQ(Serialised(received), Serialised(expected))
                << "field " << fArrays[size_t(i)].field << ", " << first << ".." << last;
        }
    }
    EXPECT_EQ(fReports.size(), 0u);
}

// Runs each TEST_P twice, once with a server in this machine's byte order and once in the other.
INSTANTIATE_TEST_SUITE_P(ByteOrders, ArrayTransfersTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
