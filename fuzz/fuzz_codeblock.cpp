// Fuzz target: tokenized code blocks received from outside (plug-ins, method
// code of a served structure). The input is the block itself: a 16-byte
// header and the tokens. Each reader walks it to the end, the checker runs
// against a small structure, and the tokens read are written into new
// blocks with both writers and read back; every walk must end within one
// step per two bytes of the block, and every in-place token must lie inside
// it.
#include "fuzz/FuzzSupport.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

// Two tables of four fields; field 2 of each holds a subtable of three
// fields whose field 1 is again a subtable.
char sTables[4] = {1, 2, 3, 4};

void InstallStructure()
{
    struct TestStructure final : NullCodeStructureDelegate {
        int16_t CommandCount() override { return 300; }
        int16_t TableCount() override { return 2; }
        Handle TableDefinition(int16_t table) override { return reinterpret_cast<Handle>(&sTables[table - 1]); }
        int16_t FieldCount(Handle) override { return 4; }
        int16_t FieldType(Handle, int16_t field) override { return field <= 2 ? 7 : 0; }
        Handle SubtableDefinition(Handle, int16_t) override { return reinterpret_cast<Handle>(&sTables[2]); }
    };
    static TestStructure hooks;
    SetCodeStructureDelegate(hooks);
}

// Walks the block with the in-place reader to its first end token; aborts
// on a token outside the block, a position that goes back or a walk that
// does not end.
void WalkInPlace(Handle code)
{
    int32_t size = TbGetHandleSize(code);
    int32_t steps = size / 2 + 2;
    int16_t position = 0;
    for (int32_t i = 0; i <= steps; ++i) {
        const uint8_t* token = nullptr;
        int16_t before = position;
        NextTokenInPlace(code, &token, &position);
        const auto* start = reinterpret_cast<const uint8_t*>(*code);
        if (token >= start && token < start + size && token + TokenSize(token) > start + size)
            std::abort();
        if (position < before)
            std::abort();
        if (token[0] == TokEnd)
            return;
    }
    std::abort();
}

// Reads every token with a copying reader and appends it to a new block.
void CopyInto(Handle code, bool oldLayout, bool buffered)
{
    OwnedHandle copy(NewCodeBlock());
    if (!copy)
        return;
    if (buffered) {
        int16_t allocated = int16_t(TbGetHandleSize(copy.Get()));
        std::memcpy(*copy.Get(), &allocated, sizeof allocated);
    }
    int32_t steps = TbGetHandleSize(code) / 2 + 2;
    int16_t position = 0;
    TokenBuffer token;
    for (int32_t i = 0;; ++i) {
        if (i > steps)
            std::abort();
        if (oldLayout)
            CopyNextTokenOldLayout(code, &token, &position);
        else
            CopyNextToken(code, &token, &position);
        if (token.bytes[0] == TokEnd || position < 0)
            break;
        if (buffered)
            AppendTokenBuffered(copy.Get(), token.bytes);
        else
            AppendToken(copy.Get(), token.bytes);
    }
    WalkInPlace(copy.Get());
    (void)CheckCodeBlock(nullptr, copy.Get());   // any answer; it must end
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    InstallStructure();
    if (size > 40000)
        return 0;
    OwnedHandle code(TbNewHandle(int32_t(size)));
    if (!code)
        return 0;
    if (size > 0)
        std::memcpy(*code.Get(), data, size);
    WalkInPlace(code.Get());
    (void)CheckCodeBlock(nullptr, code.Get());   // any answer; it must end
    (void)CheckCodeBlock(reinterpret_cast<Handle>(&sTables[1]), code.Get());   // only a crash or a leak counts
    CopyInto(code.Get(), /*oldLayout=*/false, /*buffered=*/false);
    CopyInto(code.Get(), /*oldLayout=*/true, /*buffered=*/true);
    return 0;
}
