// Fuzz target: the command syntax tables. The input's first byte chooses
// what the rest is: 0, a 'SYNT' resource in its stored form (from a served
// structure or a resource file), converted and walked table by table and
// element by element; 1 or 2, the text "List syntax" that the developer
// build compiles into 'SYNT' or 'GRAM'. A compiled 'SYNT' must pass the
// resource checks and convert to its stored form and back unchanged.
#include "fuzz/FuzzSupport.h"

#include "language/runtime/SyntaxTables.h"

#include "framework/core/VPtrStream.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void WalkTables(const uint8_t* bytes, int32_t size)
{
    int32_t tables = 0;
    std::memcpy(&tables, bytes, sizeof tables);
    for (int32_t command = 1; command <= tables && command <= 32767; ++command) {
        SyntaxTableView view;
        if (!FindSyntaxTable(bytes, size, static_cast<int16_t>(command), &view))
            std::abort();   // a checked resource has every table
        for (int16_t i = 1; i <= view.count; ++i) {
            SyntaxElement element;
            if (!ReadSyntaxElement(view, i, &element))
                std::abort();
        }
    }
}

void ReadStored(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    const int32_t length = static_cast<int32_t>(bytes.size());
    if (SyntaxResourceFromStored(bytes.data(), length) != 0)
        return;
    if (CheckSyntaxResource(bytes.data(), length) != 0)
        std::abort();
    WalkTables(bytes.data(), length);
}

void Compile(const uint8_t* data, size_t size, bool grammar)
{
    VPtrStream stream(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    if (stream.OpenReading() != 0)
        return;
    OwnedHandle compiled;
    int16_t err = 0;
    if (grammar) {
        VMakeGRAM builder(&stream);
        err = builder.Compile(&compiled);
    } else {
        VMakeSYNT builder(&stream);
        err = builder.Compile(&compiled);
    }
    (void)stream.CloseReading();   // a memory stream has nothing to flush
    if (err != 0 || grammar)
        return;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(*compiled.Get());
    const int32_t length = TbGetHandleSize(compiled.Get());
    if (CheckSyntaxResource(bytes, length) != 0)
        std::abort();
    const std::vector<uint8_t> host(bytes, bytes + length);
    if (SyntaxResourceToStored(bytes, length) != 0 || SyntaxResourceFromStored(bytes, length) != 0)
        std::abort();
    if (std::memcmp(bytes, host.data(), host.size()) != 0)
        std::abort();
    WalkTables(bytes, length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        FuzzInitFramework();
        return true;
    }();
    (void)ready;
    if (size == 0 || size > (1u << 20))
        return 0;
    switch (data[0] % 3) {
    case 0: ReadStored(data + 1, size - 1); break;
    case 1: Compile(data + 1, size - 1, false); break;
    default: Compile(data + 1, size - 1, true); break;
    }
    return 0;
}
