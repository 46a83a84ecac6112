// The published methods' argument records, their names and indexes, and
// the registry's buckets.
#include "web/PublishedMethods.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(PublishedMethodsTest, ArgumentRecordsAndNames)
{
    // A record is a run of zero-terminated strings, four to an argument: direction, name, variable
    // text and type. One more zero byte, an empty string in place of a direction, ends the list.
    ProcInfoCell cell(7);
    std::string record;
    for (const char* piece : {"IN", "count", "$1", "9", "OUT", "total", "vTotal", "2"})
        record += std::string(piece) + '\0';
    record += '\0';
    cell.ParseDeclarations(reinterpret_cast<const uint8_t*>(record.data()), record.size());
    ASSERT_EQ(cell.CountArguments(), 2);
    ProcInfoArgument* count = cell.ArgumentAt(0);
    EXPECT_EQ(count->GetName(), "count");
    EXPECT_EQ(count->Index(), 1);
    EXPECT_EQ(count->Type(), 9);
    EXPECT_TRUE(count->IsInputParameter());
    ProcInfoArgument* total = cell.ArgumentAt(1);
    EXPECT_EQ(total->Direction(), 1);
    // Only a "$" with digits gives an index. A named variable such as vTotal keeps -1.
    EXPECT_EQ(total->Index(), -1);
    EXPECT_EQ(total->GetVariableText(), "vTotal");
    EXPECT_EQ(cell.FindInputArgument("COUNT"), count);
    EXPECT_EQ(cell.MaxInputIndex(), 1);
    // Writing the parsed arguments back gives the same bytes, the closing zero included.
    EXPECT_EQ(cell.DeclarationsBytes(), record);

    // Variable texts: "$" alone or with a letter sets no index.
    for (const auto& [text, index] : std::vector<std::pair<std::string, int16_t>>{
             {"$", -1}, {"$a", -1}, {"$12", 12}, {"$0", 0}}) {
        ProcInfoArgument argument;
        argument.SetVariableText(text);
        EXPECT_EQ(argument.Index(), index) << text;
    }
    ProcInfoArgument result;
    // With only an index set, both texts are derived from it: 0 gives "Vexo_arg0" and "$0".
    result.SetIndex(0);
    EXPECT_EQ(result.GetName(), "Vexo_arg0");
    EXPECT_EQ(result.GetVariableText(), "$0");
    // A record cut short ends the list.
    ProcInfoCell cut(8);
    const std::string shortRecord = std::string("IN") + '\0' + "n" + '\0';
    cut.ParseDeclarations(reinterpret_cast<const uint8_t*>(shortRecord.data()), shortRecord.size());
    // The argument that had begun is kept, although its variable text and type are absent.
    EXPECT_EQ(cut.CountArguments(), 1);
}

TEST(PublishedMethodsTest, BucketsKeepTheirChains)
{
    ProcInfoManager registry;
    // 5, 48 and -5 share bucket 5.
    for (int16_t id : {5, 48, -5})
        registry.InsertCell(new ProcInfoCell(id));
    ProcInfoCell* previous = nullptr;
    ASSERT_NE(registry.FindCell(48, &previous), nullptr);
    // The newest cell heads the chain, which runs -5, 48, 5, so 48 has a cell before it.
    EXPECT_NE(previous, nullptr);
    registry.RemoveCell(-5);   // the head of the chain
    EXPECT_EQ(registry.FindCell(-5), nullptr);
    EXPECT_NE(registry.FindCell(48), nullptr);
    EXPECT_NE(registry.FindCell(5), nullptr);
    registry.InsertCell(new ProcInfoCell(48));   // replaces the one there
    registry.RemoveCell(48);
    // One removal is enough after the second insertion of 48: the chain never held two cells of
    // one id.
    EXPECT_EQ(registry.FindCell(48), nullptr);
    EXPECT_NE(registry.FindCell(5), nullptr);
    EXPECT_TRUE(IsValidPublishedName("Web_add"));
    EXPECT_FALSE(IsValidPublishedName("1add"));
    EXPECT_FALSE(IsValidPublishedName("web add"));
}

} // namespace
