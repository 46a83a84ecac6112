// The component interface's block: its 64-bit layout is what component
// libraries compiled elsewhere read, so every offset is fixed.
#include "transport/NetParamBlock.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Pins the block's binary layout by comparing the compiler's offset of each field, and the total
// size, with fixed numbers.
TEST(NetParamBlockTest, FieldsSitAtTheirFixedOffsets)
{
    struct Row {
        const char* field;
        size_t offset;
        size_t expected;
    };
    // A new field needs a row here. The fields security and status both sit at 72: they share
    // storage, so writing one overwrites the other.
    const Row rows[] = {
        { "selector", offsetof(NetParamBlock, selector), 0 },
        { "result", offsetof(NetParamBlock, result), 4 },
        { "componentData", offsetof(NetParamBlock, componentData), 8 },
        { "link", offsetof(NetParamBlock, link), 16 },
        { "second", offsetof(NetParamBlock, second), 24 },
        { "address", offsetof(NetParamBlock, address), 32 },
        { "text", offsetof(NetParamBlock, text), 40 },
        { "name", offsetof(NetParamBlock, name), 48 },
        { "data", offsetof(NetParamBlock, data), 56 },
        { "length", offsetof(NetParamBlock, length), 64 },
        { "extra", offsetof(NetParamBlock, extra), 68 },
        { "security", offsetof(NetParamBlock, security), 72 },
        { "status", offsetof(NetParamBlock, status), 72 },
        { "option", offsetof(NetParamBlock, option), 80 },
        { "extraOut", offsetof(NetParamBlock, extraOut), 84 },
        { "value", offsetof(NetParamBlock, value), 88 },
    };
    // EXPECT rather than ASSERT lets one run report every field that moved, by name.
    for (const Row& row : rows)
        EXPECT_EQ(row.offset, row.expected) << row.field;
    // The last field starts at 88, so the block ends 8 bytes later; this catches growth at the
    // end, which no offset shows.
    EXPECT_EQ(sizeof(NetParamBlock), 96u);
}

} // namespace
