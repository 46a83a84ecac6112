// Fuzz target: texts with references that the application shows (static
// texts and messages of a served structure). The first byte chooses
// whether a database is open; the rest is the text, expanded against one
// table of a few fields and variables whose values hold references of
// their own (one of them itself). Whatever the text holds, the expansion
// must end, stay inside the block and leave no storage behind.
#include "fuzz/FuzzSupport.h"

#include "language/runtime/TextReferences.h"
#include "language/runtime/ValueCells.h"

#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

bool sOpen = false;
int sRecord = 0;

void Name(const char* text, unsigned char* out)
{
    out[0] = uint8_t(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

void TextValue(const char* text, ValueCell* value)
{
    Handle h = nullptr;
    int32_t length = int32_t(std::strlen(text));
    if (TbPtrToHand(text, &h, length) != 0)
        return;
    SetCellType(value, kCellText);
    SetCellWord(value, kCellTextLengthOffset, int16_t(length));
    SetCellHandle(value, kCellTextHandleOffset, h);
}

// One table "T" of three fields, and three variables.
class Structure final : public NullTextReferenceDelegate {
public:
    bool DatabaseOpen() override { return sOpen; }
    int16_t TableCount() override { return 1; }
    void TableName(int16_t, unsigned char* name) override { Name("T", name); }
    void TableDisplayName(int16_t, unsigned char* name) override { Name("Table", name); }
    int16_t TableOfPath(void*) override { return 1; }
    int16_t FieldCount(int16_t) override { return 3; }
    void FieldName(int16_t, int16_t field, unsigned char* name) override
    {
        Name(field == 1 ? "A" : (field == 2 ? "R" : "X"), name);
    }
    void FieldDisplayName(int16_t, int16_t, unsigned char* name) override { Name("Field", name); }
    bool ReadField(int16_t, int16_t field, void*, ValueCell* value) override
    {
        if (field == 2) {
            SetCellType(value, kCellReal);
            SetCellReal(value, kCellValueOffset, -1234.5678);
        } else {
            TextValue(field == 1 ? "<v>" : "field", value);
        }
        return true;
    }
    bool ReadVariable(const unsigned char* name, uint8_t, ValueCell* value) override
    {
        if (name[0] == 1 && name[1] == 'v')
            TextValue("<v><w>", value);
        else if (name[0] == 1 && name[1] == 'w')
            TextValue("<[T]A;##0>", value);
        else if (name[0] == 1 && name[1] == 'd') {
            SetCellType(value, kCellDate);
            SetCellWord(value, kCellDateOffset, 31);
            SetCellWord(value, kCellDateOffset + 2, 12);
            SetCellWord(value, kCellDateOffset + 4, 1999);
        } else
            return false;
        return true;
    }
};

void Install()
{
    static Structure structure;
    SetTextReferenceDelegate(structure);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        FuzzInitFramework();
        RegisterValueCellServices();
        SetNumericEnv(0);
        Install();
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 2048)
        return 0;
    sOpen = (data[0] & 1) != 0;
    const size_t heap = TbHeapUsed();
    {
        OwnedHandle text(TbNewHandle(int32_t(size - 1)));
        if (size > 1)
            std::memcpy(*text.Get(), data + 1, size - 1);
        ExpandTextReferences(text.Get(), &sRecord, (data[0] & 2) != 0 ? &sRecord : nullptr);
        if (TbGetHandleSize(text.Get()) > kMaxExpandedText)
            std::abort();
        unsigned char string[256];
        string[0] = uint8_t(size - 1 < 255 ? size - 1 : 255);
        std::memcpy(string + 1, data + 1, string[0]);
        ExpandPStringReferences(string, int16_t(data[0] >> 2), &sRecord, &sRecord, 0);
        (void)FillDefaultPlaceholder(string, 1, nullptr);   // only a crash or a leak counts
        string[0] = uint8_t(size - 1 < 255 ? size - 1 : 255);
        std::memcpy(string + 1, data + 1, string[0]);
        const uint8_t before = string[0];
        (void)ExpandDefaultValue(string, 1, nullptr);   // its kind is not checked here
        if (string[0] != before && std::memchr(data + 1, '#', before) == nullptr)
            std::abort();   // a text without "#" stays as it is
        (void)CountTextReferences(text.Get());   // only a crash or a leak counts
        RemoveTextReferences(text.Get());
    }
    if (TbHeapUsed() != heap)
        std::abort();
    return 0;
}
