// A table's form list names its default input and output forms in the two
// words after its count: read as positions in the list, 0 when none is set
// or the word names no form of the list.
#include "protocol/VFormList.h"

#include "protocol/StructureBytes.h"
#include "protocol/StructureFormat.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(VFormListDefaults, TheWordsAfterTheCountNameTheDefaultForms)
{
    struct Case {
        const char* name;
        int16_t input;
        int16_t output;
        int16_t wantInput;
        int16_t wantOutput;
    };
    const Case cases[] = {
        {"both set", 2, 1, 2, 1},
        {"none set", 0, 0, 0, 0},
        {"past the list", 3, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(size_t(kFormListHeaderSize + 2 * kFormEntrySize), 0);
        StoreI16(bytes.data() + kFormListCount, 2);
        StoreI16(bytes.data() + kFormListCount + 2, c.input);
        StoreI16(bytes.data() + kFormListCount + 4, c.output);
        std::unique_ptr<VFormList> list;
        ASSERT_EQ(VFormList::Read(bytes.data(), int32_t(bytes.size()), &list), 0);
        EXPECT_EQ(list->DefaultFormNumber(false), c.wantInput);
        EXPECT_EQ(list->DefaultFormNumber(true), c.wantOutput);
    }
}
