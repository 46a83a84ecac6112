// Registration of the token services in the structure layer.
#include "language/runtime/TokenTextRegistration.h"

#include <cstring>

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/Detokenizer.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "structure/TokensToText.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

namespace {

// An interprocess variable's type and, for numbers, its value.
int16_t InterprocessValueOf(const unsigned char* name, double* value)
{
    constexpr uint8_t kInterprocessKind = 2;
    ValueCell cell;
    ResetCell(&cell);
    // A name that has no value answers -1 and leaves *value as the caller set it.
    if (!GetVarRefValue(kInterprocessKind, name, &cell, 0))
        return -1;
    // The type is the function's answer, so it is taken before ClearValue gives up what the cell
    // holds.
    uint8_t type = CellType(&cell);
    switch (type) {
    case kCellReal:
        *value = CellReal(&cell, kCellValueOffset);
        break;
    case kCellInteger:
        *value = CellWord(&cell, kCellValueOffset);
        break;
    case kCellLongint:
        *value = CellLong(&cell, kCellValueOffset);
        break;
    // A type outside the three numeric ones is still answered, but *value stays untouched, so the
    // caller must look at the type before using the number.
    default:
        break;
    }
    ClearValue(&cell);
    return type;
}

// The language's detokenizer, tokenizer and token reader, and its
// interprocess variables, whose numbers form titles may take.
class LanguageTokenText final : public StructureLanguageDelegate {
public:
    int32_t TokenToText(Handle tableDefinition, const uint8_t* token, unsigned char* text) override
    {
        // The leading :: reaches the free function; without it the call would find this member
        // again and recurse without end.
        return ::TokenToText(tableDefinition, token, text);
    }
    bool CodeToText(Handle tableDefinition, Handle code, Handle text) override
    {
        return CodeToTextHandle(text, tableDefinition, code);
    }
    // One line into a new block; a line longer than a block's text can be
    // is cut to the longest the tokenizer takes.
    Handle TokenizeLine(Handle tableDefinition, const unsigned char* text, int32_t length, bool keepTable0) override
    {
        // The tokenizer takes a 16-bit length, so 40000 becomes 32767 and -1 becomes 0.
        int16_t taken = int16_t(length < 0 ? 0 : (length > 32767 ? 32767 : length));
        Handle code = NewCodeBlock();
        Handle copy = TbNewHandle(taken);
        // Both blocks are requested before either is tested, so whichever one was obtained is
        // given back here before null is answered.
        if (code == nullptr || copy == nullptr) {
            if (code != nullptr)
                TbDisposeHandle(code);
            if (copy != nullptr)
                TbDisposeHandle(copy);
            return nullptr;
        }
        // An empty line skips the copy, so text may be null when the length is 0.
        if (taken > 0)
            std::memcpy(*copy, text, size_t(taken));
        // TokenizeText answers nothing, so the block is returned even if some tokens could not be
        // kept. The caller owns it.
        TokenizeText(tableDefinition, code, copy, taken, keepTable0 ? 1 : 0);
        TbDisposeHandle(copy);
        return code;
    }
    bool FieldTokenResolves(Handle tableDefinition, const uint8_t* token) override
    {
        int16_t field = 0;
        int16_t table = 0;
        // The offsets follow the layout AppendField writes: the field number at byte 2, the table
        // number at byte 4.
        std::memcpy(&field, token + 2, 2);
        std::memcpy(&table, token + 4, 2);
        Handle definition = nullptr;
        if (table == 0)
            definition = tableDefinition;
        else if (table >= 1 && table <= StructureTableCount())
            definition = StructureTableDefinition(table);
        // A token that names a table alone has field 0 and answers false, as does a table number
        // outside 1..count, which left the definition null.
        return definition != nullptr && field >= 1 && field <= StructureFieldCount(definition);
    }
    void NextToken(Handle code, uint8_t* token, int16_t* position) override
    {
        static_assert(kWalkedTokenSize == kTokenBufferSize, "the walkers copy whole tokens");
        TokenBuffer buffer;
        CopyNextToken(code, &buffer, position);
        std::memcpy(token, buffer.bytes, sizeof buffer.bytes);
    }
    int16_t InterprocessValue(const unsigned char* name, double* value) override
    {
        return InterprocessValueOf(name, value);
    }
};
// Static, because the structure layer is given a reference to it and may call it long after
// registration.
LanguageTokenText sTokenText;

} // namespace

void RegisterTokenTextHooks()
{
    SetStructureLanguageDelegate(sTokenText);
}
