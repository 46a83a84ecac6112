// Fuzz target: method text given to the tokenizer (a method line typed by a
// user, a formula, a criterion, text run by a command) and to the editors'
// parser (a line typed into an editor, inline codes and all). The input's
// first byte chooses the table definition and the keep-table-0 flag, and,
// with bit 2, the editors' parser on the rest read as UTF-16 (bit 3: with a
// command enabler that refuses every other command). The tokenizer's block
// must pass the code checker, print back through the detokenizer, and the
// printed text must tokenize again into a checked block. Tokenizing never
// fails on its input; only a block that runs out of room reports an error,
// with an offset inside the text. The parser's block must pass the checker
// too, its tokens lie inside its styled text, and its checks, offsets and
// the swap of an assignment must hold on any line.
#include "fuzz/FuzzSupport.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/Detokenizer.h"
#include "language/runtime/EditorParser.h"
#include "language/runtime/Tokenizer.h"

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Two tables of three fields; field 3 of table 1 holds a subtable of two
// fields. Names: "T1", "T2"; fields "F1" .. "F3", subfields "S1", "S2".
char sTables[3] = {1, 2, 3};

void SetName(unsigned char* out, char prefix, int16_t number)
{
    out[0] = 2;
    out[1] = static_cast<unsigned char>(prefix);
    out[2] = static_cast<unsigned char>('0' + number);
}

// The names of the two tables and their fields; table 1 is the default.
class TwoTables final : public NullTokenizerDelegate {
public:
    bool TableName(int16_t table, bool, unsigned char* name) override
    {
        SetName(name, 'T', table);
        return true;
    }
    bool FieldName(Handle definition, int16_t field, bool, unsigned char* name) override
    {
        SetName(name, *reinterpret_cast<char*>(definition) == 3 ? 'S' : 'F', field);
        return true;
    }
    int16_t TableNumberOf(Handle definition) override
    {
        const char tag = *reinterpret_cast<char*>(definition);
        return tag <= 2 ? tag : 0;
    }
    int16_t DefaultTable() override { return 1; }
};

void InstallStructure()
{
    struct TwoTableStructure final : NullCodeStructureDelegate {
        int16_t CommandCount() override { return 971; }
        int16_t TableCount() override { return 2; }
        Handle TableDefinition(int16_t table) override { return reinterpret_cast<Handle>(&sTables[table - 1]); }
        int16_t FieldCount(Handle definition) override
        {
            return *reinterpret_cast<char*>(definition) == 3 ? 2 : 3;
        }
        int16_t FieldType(Handle definition, int16_t field) override
        {
            return *reinterpret_cast<char*>(definition) == 1 && field == 3 ? 7 : 0;
        }
        Handle SubtableDefinition(Handle, int16_t) override { return reinterpret_cast<Handle>(&sTables[2]); }
    };
    static TwoTableStructure structure;
    SetCodeStructureDelegate(structure);

    static TwoTables names;
    SetTokenizerDelegate(names);
}

void Check(Handle definition, Handle code)
{
    if (CheckCodeBlock(definition, code) != 0)
        std::abort();
}

// Refuses the odd command numbers and every method.
class HalfEnabler : public ACommandEnabler {
public:
    bool IsCommandAllowed(int16_t command) const override { return command % 2 == 0; }
    bool IsMethodAllowed(const unsigned char*) const override { return false; }
};

void ParseAsEditor(Handle definition, const uint8_t* data, size_t size, bool restricted)
{
    std::vector<UniChar> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<UniChar>(data[2 * i] | data[2 * i + 1] << 8);
    SharedUniString line;
    if (!line.AssignUniChars(units.data(), static_cast<int32_t>(units.size())))
        return;
    static const HalfEnabler enabler;
    CParser parser;
    const int32_t error = parser.Parse(definition, line, 0, restricted ? &enabler : nullptr);
    if (error < 0 || error > kEditorErrName)
        std::abort();
    Check(definition, parser.Code());
    const int32_t styled = parser.StyledText().Length();
    for (int32_t i = 0; i < parser.TokenCount(); ++i) {
        const CToken* token = parser.TokenAt(i);
        if (token->start < 0 || token->start > token->end || token->end > styled)
            std::abort();
    }
    SharedUniString text;
    int32_t offset = static_cast<int32_t>(units.size() / 2);
    parser.GetText(&text, false, &offset);
    if (offset < 0 || offset > styled)
        std::abort();
    SharedUniString message;
    uint8_t shown = 0;
    (void)parser.CheckLine(&message, offset, &shown, 1);   // only a crash or a leak counts
    parser.SwapAssignment();
    Check(definition, parser.Code());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        FuzzInitFramework();
        if (TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE) == -1)
            std::abort();   // the vocabulary is part of the target
        InstallStructure();
        return true;
    }();
    (void)ready;
    if (size == 0 || size > 32767)
        return 0;
    const uint8_t mode = data[0];
    Handle definition = (mode & 1) != 0 ? reinterpret_cast<Handle>(&sTables[0]) : nullptr;
    const uint8_t keepTable0 = (mode >> 1) & 1;
    if ((mode & 4) != 0) {
        ParseAsEditor(definition, data + 1, size - 1, (mode & 8) != 0);
        return 0;
    }

    OwnedHandle text(TbNewHandle(static_cast<int32_t>(size - 1)));
    OwnedHandle code(NewCodeBlock());
    if (!text || !code)
        return 0;
    if (size > 1)
        std::memcpy(*text.Get(), data + 1, size - 1);
    int16_t offset = 0;
    const int16_t err = CheckTokenizedText(definition, code.Get(), text.Get(), static_cast<int16_t>(size - 1),
        keepTable0, &offset);
    if (err != 0 && (offset < 0 || offset >= static_cast<int16_t>(size)))
        std::abort();
    Check(definition, code.Get());

    OwnedHandle printed(CodeToTextWithTokenSpan(definition, code.Get(), 0, nullptr, nullptr));
    if (!printed)
        return 0;
    OwnedHandle again(NewCodeBlock());
    // Only a crash or a leak counts.
    (void)CheckTokenizedText(definition, again.Get(), printed.Get(),
        static_cast<int16_t>(TbGetHandleSize(printed.Get()) > 32767 ? 32767 : TbGetHandleSize(printed.Get())),
        keepTable0, &offset);   // the printed text may be longer than a block holds
    Check(definition, again.Get());
    return 0;
}
