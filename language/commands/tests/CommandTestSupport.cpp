/*
 * Builds the argument records, command frames and variables that command tests run on. A
 * TestArgument holds raw bytes laid out either as a value cell or as a reference to a variable,
 * field or operator, and a TestFrame points a CommandFrame at such records. TestVariables stands
 * in for the process: it installs itself as the delegate and keeps named cells in a map. Cells are
 * handed over by copying their bytes and resetting the source, so a text or array handle has one
 * owner that clears it. Index -1 means the whole variable; other indexes address an array element.
 */
#include "language/commands/tests/CommandTestSupport.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "framework/core/HandleHelpers.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

// The first byte is the length and the characters follow, so the bytes 2, 'o', 'k' give \"ok\".
// Zero bytes inside the text are kept.
std::string TextOf(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal) + 1, pascal[0]);
}

namespace {

// Token kinds that Variable and Field write into a reference record; Operator writes 0 in the same
// place.
constexpr uint8_t kVariableToken = 9;
constexpr uint8_t kFieldToken = 3;

// The caller owns the handle. An empty text still gets a handle of size zero instead of null,
// which TextValue would report as damaged.
Handle HandleOf(const std::string& text)
{
    Handle h = TbNewHandle(int32_t(text.size()));
    if (!text.empty())
        std::memcpy(*h, text.data(), text.size());
    return h;
}

// Reads back the length byte and characters that TestArgument::Variable stores in the record.
std::string NameOf(const uint8_t* record)
{
    return std::string(reinterpret_cast<const char*>(record) + kArgVariableNameOffset + 1,
        record[kArgVariableNameOffset]);
}

// Element i of an array cell as a cell of its own (a deep copy).
int16_t ReadElement(const ValueCell* array, int32_t i, ValueCell* cell)
{
    if (!IsArrayCellType(CellType(array)))
        return kErrArgNotAnArray;
    // The cell stores the last valid index, not the count: three elements give 2, and an empty
    // array gives -1, which refuses index 0 too.
    if (i < 0 || i > CellLong(array, kCellArrayLastOffset))
        return kErrArgIndexOutOfRange;
    Handle block = CellHandle(array, kCellArrayBlockOffset);
    switch (CellType(array)) {
    case kCellLongintArray: {
        int32_t v;
        std::memcpy(&v, *block + 4 * i, 4);
        SetCellType(cell, kCellLongint);
        SetCellLong(cell, kCellValueOffset, v);
        return 0;
    }
    case kCellTextArray: {
        Handle h;
        // A text element is a 2-byte length followed by its handle, hence the + 2. The handle need
        // not be aligned there, so it is copied out bytewise.
        std::memcpy(&h, *block + kCellTextElementSize * i + 2, sizeof h);
        // The handle's own size decides the length here, and a null handle reads as an empty text.
        // Going through a string gives the new cell its own handle, so clearing that cell leaves
        // the array intact.
        std::string text = h != nullptr ? std::string(*h, size_t(TbGetHandleSize(h))) : std::string();
        SetCellType(cell, kCellText);
        SetCellWord(cell, kCellTextLengthOffset, int16_t(text.size()));
        SetCellHandle(cell, kCellTextHandleOffset, HandleOf(text));
        return 0;
    }
    default:
        // Longint and text elements are the supported kinds; another array type ends here.
        return kErrArgElementType;
    }
}

// Moves the cell's value into the array and resets the cell on success. On an error the cell is
// untouched and still belongs to the caller. The types must match exactly: a longint written to a
// text array gives kErrArgElementType, with no conversion.
int16_t WriteElement(ValueCell* array, int32_t i, ValueCell* cell)
{
    if (!IsArrayCellType(CellType(array)))
        return kErrArgNotAnArray;
    if (i < 0 || i > CellLong(array, kCellArrayLastOffset))
        return kErrArgIndexOutOfRange;
    Handle block = CellHandle(array, kCellArrayBlockOffset);
    if (CellType(array) == kCellLongintArray && CellType(cell) == kCellLongint) {
        int32_t v = CellLong(cell, kCellValueOffset);
        std::memcpy(*block + 4 * i, &v, 4);
        ResetCell(cell);
        return 0;
    }
    if (CellType(array) == kCellTextArray && CellType(cell) == kCellText) {
        Handle old;
        std::memcpy(&old, *block + kCellTextElementSize * i + 2, sizeof old);
        // The element's handle is about to be overwritten, so the old text is freed first or it
        // would be lost.
        if (old != nullptr)
            TbDisposeHandle(old);
        int16_t length = CellWord(cell, kCellTextLengthOffset);
        Handle h = CellHandle(cell, kCellTextHandleOffset);
        std::memcpy(*block + kCellTextElementSize * i, &length, 2);
        std::memcpy(*block + kCellTextElementSize * i + 2, &h, sizeof h);
        // The array now owns the handle, so the cell is reset and not cleared; ClearValue would
        // free the text just stored.
        ResetCell(cell);
        return 0;
    }
    return kErrArgElementType;
}

} // namespace

// --- arguments ---

TestArgument::TestArgument(size_t size)
    : fBytes(size, 0)
{
}

// Reference records hold no value to free, so fCell excludes them. An argument whose bytes were
// moved away has an empty vector and is skipped too, which keeps its handle from being freed
// twice.
TestArgument::~TestArgument()
{
    if (fCell && !fBytes.empty())
        ClearValue(reinterpret_cast<ValueCell*>(fBytes.data()));
}

ValueCell* TestArgument::Cell()
{
    return reinterpret_cast<ValueCell*>(fBytes.data());
}

// Common start of the value arguments. Setting fCell makes the destructor release whatever handle
// the caller stores in the cell afterwards.
TestArgument TestArgument::NewCell(uint8_t type)
{
    TestArgument a(kValueCellSize);
    a.fCell = true;
    ResetCell(a.Cell());
    SetCellType(a.Cell(), type);
    return a;
}

TestArgument TestArgument::Real(double value)
{
    TestArgument a = NewCell(kCellReal);
    SetCellReal(a.Cell(), kCellValueOffset, value);
    return a;
}

TestArgument TestArgument::Longint(int32_t value)
{
    TestArgument a = NewCell(kCellLongint);
    SetCellLong(a.Cell(), kCellValueOffset, value);
    return a;
}

// Copied bytewise, which places no alignment demand on the value's position in the cell.
TestArgument TestArgument::Long64(int64_t value)
{
    TestArgument a = NewCell(kCellLong64);
    std::memcpy(a.Cell()->bytes + kCellValueOffset, &value, sizeof value);
    return a;
}

TestArgument TestArgument::Time(int32_t seconds)
{
    TestArgument a = NewCell(kCellTime);
    SetCellLong(a.Cell(), kCellValueOffset, seconds);
    return a;
}

// Three consecutive 16-bit words hold day, month and year, so Date(1, 2, 2003) stores 1, 2 and
// 2003.
TestArgument TestArgument::Date(int16_t day, int16_t month, int16_t year)
{
    TestArgument a = NewCell(kCellDate);
    SetCellWord(a.Cell(), kCellDateOffset, day);
    SetCellWord(a.Cell(), kCellDateOffset + 2, month);
    SetCellWord(a.Cell(), kCellDateOffset + 4, year);
    return a;
}

TestArgument TestArgument::Boolean(bool value)
{
    TestArgument a = NewCell(kCellBoolean);
    a.Cell()->bytes[kCellValueOffset] = value ? 1 : 0;
    return a;
}

// The length word and the handle's size must agree, and the length has to fit in 16 signed bits.
// The handle is freed with the argument.
TestArgument TestArgument::Text(const std::string& text)
{
    TestArgument a = NewCell(kCellText);
    SetCellWord(a.Cell(), kCellTextLengthOffset, int16_t(text.size()));
    SetCellHandle(a.Cell(), kCellTextHandleOffset, HandleOf(text));
    return a;
}

// The characters lie inside the cell after a length byte, with no handle. The text must fit both
// that byte and the rest of the cell.
TestArgument TestArgument::String(const std::string& text)
{
    TestArgument a = NewCell(kCellString);
    a.Cell()->bytes[kCellPayloadOffset] = uint8_t(text.size());
    std::memcpy(a.Cell()->bytes + kCellPayloadOffset + 1, text.data(), text.size());
    return a;
}

// The capacity is stored beside the text but not compared with it, so the caller must pass a text
// that fits.
TestArgument TestArgument::Fixed(const std::string& text, int16_t capacity)
{
    TestArgument a = NewCell(kCellFixedString);
    SetCellWord(a.Cell(), kCellFixedCapacityOffset, capacity);
    a.Cell()->bytes[kCellFixedStringOffset] = uint8_t(text.size());
    std::memcpy(a.Cell()->bytes + kCellFixedStringOffset + 1, text.data(), text.size());
    return a;
}

// Holds the variable's name, not its value; the value is looked up through the delegate when a
// command reads or writes the argument. The record owns no handle, so fCell is not set here.
TestArgument TestArgument::Variable(const std::string& name, int32_t index, uint8_t kind)
{
    TestArgument a(kArgReferenceSize);
    a.fBytes[kArgTokenKindOffset] = kVariableToken;
    a.fBytes[kArgReferenceFlagOffset] = kArgIsReference;
    a.fBytes[kArgVariableNameOffset] = uint8_t(name.size());
    std::memcpy(a.fBytes.data() + kArgVariableNameOffset + 1, name.data(), name.size());
    std::memcpy(a.fBytes.data() + kArgVariableIndexOffset, &index, sizeof index);
    a.fBytes[kArgVariableKindOffset] = kind;
    return a;
}

// The field number comes before the table number in the record, the reverse of the parameter
// order.
TestArgument TestArgument::Field(int16_t table, int16_t field)
{
    TestArgument a(kArgReferenceSize);
    a.fBytes[kArgTokenKindOffset] = kFieldToken;
    a.fBytes[kArgReferenceFlagOffset] = kArgIsReference;
    std::memcpy(a.fBytes.data() + 2, &field, 2);
    std::memcpy(a.fBytes.data() + 4, &table, 2);
    return a;
}

TestArgument TestArgument::Operator(uint8_t code)
{
    TestArgument a(kArgReferenceSize);
    a.fBytes[kArgTokenKindOffset] = 0;
    a.fBytes[kArgReferenceFlagOffset] = kArgIsReference;
    a.fBytes[kArgOperatorOffset] = code;
    return a;
}

// A star is an operator record, not a value, which is how a command can tell an omitted optional
// argument from a text \"*\".
TestArgument TestArgument::Star()
{
    return Operator(kStarOperatorCode);
}

// --- frames ---

TestFrame::TestFrame(std::vector<TestArgument> arguments)
    : fArguments(std::move(arguments))
{
    // The pointers are taken after the arguments have moved into the frame object, since they must
    // refer to the final storage. Growing fArguments later could leave them dangling.
    for (TestArgument& a : fArguments)
        fPointers.push_back(a.Record());
    ResetCell(&fResult);
    fFrame.commandNumber = 1;
    fFrame.result = &fResult;
    // Read after the loop has finished, because adding pointers may move the vector's storage.
    fFrame.arguments = fPointers.data();
    fFrame.argumentCount = int16_t(fPointers.size());
}

// Frees a handle the command may have left in the result.
TestFrame::~TestFrame()
{
    ClearValue(&fResult);
}

// --- variables ---

TestVariables::TestVariables()
{
    Install();
}

// Separate from the constructor so that a test can make these variables current again after
// another delegate was set.
void TestVariables::Install()
{
    SetCommandProcessDelegate(*this);
}

// The delegate is removed first, so the runtime no longer refers to this object while its cells go
// away. The map's smart pointers free just the cells, so the handles inside need ClearValue.
TestVariables::~TestVariables()
{
    ResetCommandProcessDelegate();
    for (auto& [name, cell] : fVariables)
        ClearValue(cell.get());
}

// Counts the read even when it finds nothing. An unknown name leaves the cell as the caller passed
// it and raises no error.
void TestVariables::ReadVariable(const VariableAccess& access, ValueCell* cell)
{
    TestVariables* self = this;
    ++self->reads;
    auto it = self->fVariables.find(NameOf(access.reference));
    if (it == self->fVariables.end())
        return;
    if (access.index == -1) {
        // The copy shares its handle with the stored variable, which remains the owner; clearing
        // the copy would damage the variable.
        std::memcpy(cell->bytes, it->second->bytes, kValueCellSize);   // shallow, with a pending array kind
        return;
    }
    int16_t error = ReadElement(it->second.get(), access.index, cell);
    if (error != 0) {
        // A failed element read leaves an undefined cell, with the reason in LastLanguageError.
        ResetCell(cell);
        LastLanguageError = error;
    }
}

// A whole write creates a missing variable, while an element write needs an existing array and
// otherwise reports an error. A successful write leaves the source cell reset.
void TestVariables::WriteVariable(const VariableAccess& access, ValueCell* cell)
{
    TestVariables* self = this;
    ++self->writes;
    std::string name = NameOf(access.reference);
    auto it = self->fVariables.find(name);
    if (access.index == -1) {
        if (it == self->fVariables.end())
            it = self->fVariables.emplace(name, std::make_unique<ValueCell>()).first;
        // Unlike Set, this does not clear the old value first: the cell may carry back the very
        // handle that a whole read shared out, and clearing would free it.
        std::memcpy(it->second->bytes, cell->bytes, kValueCellSize);
        ResetCell(cell);
        return;
    }
    int16_t error = it == self->fVariables.end() ? kErrArgNotAnArray : WriteElement(it->second.get(), access.index, cell);
    if (error != 0)
        LastLanguageError = error;
}

// Takes over the value: the old one is cleared, the bytes are copied and the source is reset.
// Setters can therefore build a local cell and need no cleanup of their own.
void TestVariables::Set(const std::string& name, ValueCell* value)
{
    auto it = fVariables.find(name);
    if (it != fVariables.end())
        ClearValue(it->second.get());
    else
        it = fVariables.emplace(name, std::make_unique<ValueCell>()).first;
    std::memcpy(it->second->bytes, value->bytes, kValueCellSize);
    ResetCell(value);
}

void TestVariables::SetLongint(const std::string& name, int32_t value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, value);
    Set(name, &cell);
}

void TestVariables::SetText(const std::string& name, const std::string& text)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellText);
    SetCellWord(&cell, kCellTextLengthOffset, int16_t(text.size()));
    SetCellHandle(&cell, kCellTextHandleOffset, HandleOf(text));
    Set(name, &cell);
}

void TestVariables::SetFixed(const std::string& name, const std::string& text, int16_t capacity)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellFixedString);
    SetCellWord(&cell, kCellFixedCapacityOffset, capacity);
    cell.bytes[kCellFixedStringOffset] = uint8_t(text.size());
    std::memcpy(cell.bytes + kCellFixedStringOffset + 1, text.data(), text.size());
    Set(name, &cell);
}

// The values 5, 6 and 7 give a 12-byte block and a last index of 2.
void TestVariables::SetLongintArray(const std::string& name, const std::vector<int32_t>& values)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongintArray);
    Handle block = TbNewHandle(int32_t(4 * values.size()));
    std::memcpy(*block, values.data(), 4 * values.size());
    SetCellLong(&cell, kCellArrayLastOffset, int32_t(values.size()) - 1);
    SetCellHandle(&cell, kCellArrayBlockOffset, block);
    Set(name, &cell);
}

// Each element gets its own handle, owned by the array once stored. The length beside it must
// match that handle's size.
void TestVariables::SetTextArray(const std::string& name, const std::vector<std::string>& values)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellTextArray);
    Handle block = TbNewHandle(int32_t(kCellTextElementSize * values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        int16_t length = int16_t(values[i].size());
        Handle h = HandleOf(values[i]);
        std::memcpy(*block + kCellTextElementSize * i, &length, 2);
        std::memcpy(*block + kCellTextElementSize * i + 2, &h, sizeof h);
    }
    SetCellLong(&cell, kCellArrayLastOffset, int32_t(values.size()) - 1);
    SetCellHandle(&cell, kCellArrayBlockOffset, block);
    Set(name, &cell);
}

// The block starts with a header whose first two bytes hold the element size; Pascal strings
// follow at that fixed spacing. With size 10, element 2 starts 20 bytes after the header. A size
// must cover the longest text plus its length byte, or neighbours overlap.
void TestVariables::SetStringArray(const std::string& name, int16_t elementSize, const std::vector<std::string>& values)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellStringArray);
    Handle block = TbNewHandle(int32_t(kCellStringArrayHeader + elementSize * values.size()));
    // Clears the unused tail behind shorter strings and the rest of the header, so the block has
    // no leftover bytes.
    std::memset(*block, 0, size_t(TbGetHandleSize(block)));
    std::memcpy(*block, &elementSize, 2);
    for (size_t i = 0; i < values.size(); ++i) {
        (*block)[kCellStringArrayHeader + elementSize * i] = char(values[i].size());
        std::memcpy(*block + kCellStringArrayHeader + elementSize * i + 1, values[i].data(), values[i].size());
    }
    SetCellLong(&cell, kCellArrayLastOffset, int32_t(values.size()) - 1);
    SetCellHandle(&cell, kCellArrayBlockOffset, block);
    Set(name, &cell);
}

// The cell still belongs to this object; callers may look at it but must not clear it.
const ValueCell* TestVariables::Get(const std::string& name) const
{
    auto it = fVariables.find(name);
    return it != fVariables.end() ? it->second.get() : nullptr;
}

bool TestVariables::Has(const std::string& name) const
{
    return Get(name) != nullptr;
}

// Returns 0xFF for a missing variable, so that case can be told apart from one that exists but is
// undefined.
uint8_t TestVariables::TypeOf(const std::string& name) const
{
    const ValueCell* cell = Get(name);
    return cell != nullptr ? CellType(cell) : 0xFF;
}

// Reports problems as marker texts, so a failed comparison shows the cause. The variable must be a
// text or a fixed string.
std::string TestVariables::TextValue(const std::string& name) const
{
    const ValueCell* cell = Get(name);
    if (cell == nullptr)
        return "<none>";
    if (CellType(cell) == kCellFixedString)
        return TextOf(cell->bytes + kCellFixedStringOffset);
    if (CellType(cell) != kCellText)
        return "<not a text>";
    Handle h = CellHandle(cell, kCellTextHandleOffset);
    int16_t length = CellWord(cell, kCellTextLengthOffset);
    // A command that updates the length word but not the handle, or the reverse, is caught here: a
    // length of 3 with a 5-byte handle gives \"<damaged>\".
    if (h == nullptr || length != TbGetHandleSize(h))
        return "<damaged>";
    return std::string(*h, size_t(length));
}

// A missing variable also gives 0, so a test expecting 0 should check Has as well. The cell's type
// is not checked.
int32_t TestVariables::LongValue(const std::string& name) const
{
    const ValueCell* cell = Get(name);
    return cell != nullptr ? CellLong(cell, kCellValueOffset) : 0;
}

double TestVariables::RealValue(const std::string& name) const
{
    const ValueCell* cell = Get(name);
    return cell != nullptr ? CellReal(cell, kCellValueOffset) : 0;
}

// Lists the elements of a string or text array in index order. A missing variable or another type
// gives an empty list, the same as an array without elements.
std::vector<std::string> TestVariables::StringElements(const std::string& name) const
{
    std::vector<std::string> out;
    const ValueCell* cell = Get(name);
    if (cell == nullptr)
        return out;
    Handle block = CellHandle(cell, kCellArrayBlockOffset);
    int32_t last = CellLong(cell, kCellArrayLastOffset);
    if (block == nullptr || (CellType(cell) != kCellStringArray && CellType(cell) != kCellTextArray))
        return out;
    for (int32_t i = 0; i <= last; ++i) {
        if (CellType(cell) == kCellStringArray) {
            // The spacing comes from the block's own header, so it follows the size the array was
            // built with.
            int16_t e;
            std::memcpy(&e, *block, 2);
            out.push_back(TextOf(reinterpret_cast<unsigned char*>(*block + kCellStringArrayHeader + e * i)));
        } else {
            Handle h;
            std::memcpy(&h, *block + kCellTextElementSize * i + 2, sizeof h);
            // A null handle is shown as \"<null>\", unlike in ReadElement, so tests can tell an
            // unset element from an empty text.
            out.push_back(h != nullptr ? std::string(*h, size_t(TbGetHandleSize(h))) : std::string("<null>"));
        }
    }
    return out;
}

// Index 0 up to and including the last index is read, so a last index of -1 yields an empty list.
std::vector<int32_t> TestVariables::LongElements(const std::string& name) const
{
    std::vector<int32_t> out;
    const ValueCell* cell = Get(name);
    if (cell == nullptr || CellType(cell) != kCellLongintArray)
        return out;
    Handle block = CellHandle(cell, kCellArrayBlockOffset);
    for (int32_t i = 0; i <= CellLong(cell, kCellArrayLastOffset); ++i) {
        int32_t v;
        std::memcpy(&v, *block + 4 * i, 4);
        out.push_back(v);
    }
    return out;
}
