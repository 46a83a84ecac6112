// The program's resource file as the international manager reads it: where it
// is, and that its table resources, stored big-endian, arrive in host order
// and well formed through the converter attached when it is opened.
#include "framework/files/ProgramResourceFile.h"

#include "framework/core/VIntlMgr.h"
#include "platform/native/NativeProcess.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct TableId {
    uint32_t type;
    int16_t id;
};

std::string TypeName(uint32_t type)
{
    std::string name(4, ' ');
    for (int i = 0; i < 4; ++i)
        name[size_t(i)] = char(type >> (24 - 8 * i));
    return name;
}

std::string Describe(const TableId& table)
{
    return "'" + TypeName(table.type) + "' " + std::to_string(table.id);
}

// The table resources the program's file must hold: the case tables of the
// root and of the Turkic dialects, and the four character sets.
std::vector<TableId> ExpectedTables()
{
    std::vector<TableId> tables;
    for (int16_t id : {0, 1055, 1068}) {
        for (uint32_t type : {kIntlUpperTable, kIntlUpperTableAlt, kIntlLowerTable, kIntlLowerTableAlt})
            tables.push_back({type, id});
    }
    for (int16_t set = 0; set < 4; ++set)
        tables.push_back({kIntlCharSetTable, set});
    return tables;
}

// The bytes of a resource of the current file; empty when it is missing.
std::vector<uint8_t> ResourceBytes(const TableId& table)
{
    std::vector<uint8_t> bytes;
    Handle h = TbGet1Resource(table.type, table.id);
    if (h == nullptr)
        return bytes;
    {
        HandleLockGuard lock(h);
        const auto* data = reinterpret_cast<const uint8_t*>(lock.Data());
        bytes.assign(data, data + TbGetHandleSize(h));
    }
    TbReleaseResource(h);
    return bytes;
}

uint16_t HostWord(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint16_t value;
    std::memcpy(&value, bytes.data() + offset, 2);
    return value;
}

uint16_t BigEndianWord(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint16_t(bytes[offset] << 8 | bytes[offset + 1]);
}

// Why a table read in host order is not well formed; empty when it is: the
// count is positive, the ranges (or pairs) are ascending, each has first <=
// last, and they fill the block exactly.
std::string TableFault(const TableId& table, const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return "odd or short block";
    const int32_t count = int16_t(HostWord(bytes, 0));
    if (count <= 0)
        return "count " + std::to_string(count);
    const bool caseTable = table.type != kIntlCharSetTable;
    size_t offset = 2;
    int32_t previousLast = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (offset + 4 > bytes.size())
            return "range " + std::to_string(i) + " runs past the end";
        const uint16_t first = HostWord(bytes, offset);
        const uint16_t last = HostWord(bytes, offset + 2);
        if (first > last || int32_t(first) <= previousLast)
            return "range " + std::to_string(i) + " out of order";
        previousLast = last;
        offset += 4;
        if (caseTable)
            offset += size_t(last - first + 1) * 2;
    }
    if (offset != bytes.size())
        return "block size " + std::to_string(bytes.size()) + ", tables end at " + std::to_string(offset);
    return std::string();
}

class ProgramResourceFile : public ::testing::Test {
protected:
    void SetUp() override { SetProgramResourceFile(KQ_PROGRAM_RESOURCE_FILE); }
    void TearDown() override { SetProgramResourceFile(nullptr); }
};

} // namespace

TEST(ProgramResourceFilePath, DefaultsToTheFileBesideTheProgram)
{
    SetProgramResourceFile(nullptr);
    EXPECT_EQ(ProgramResourceFilePath(), NativeProgramFolder() + kProgramResourceFileName);
    SetProgramResourceFile("/somewhere/Other.RSR");
    EXPECT_EQ(ProgramResourceFilePath(), "/somewhere/Other.RSR");
    SetProgramResourceFile("");
    EXPECT_EQ(ProgramResourceFilePath(), NativeProgramFolder() + kProgramResourceFileName);
}

TEST(ProgramResourceFilePath, MissingFileDoesNotOpen)
{
    SetProgramResourceFile("/nonexistent-kq-folder/ResKQ.RSR");
    EXPECT_EQ(OpenProgramResourceFile(), -1);
    SetProgramResourceFile(nullptr);
}

// Read without the converter, the stored words are big-endian; read through
// OpenProgramResourceFile, every one of them arrives in host order.
TEST_F(ProgramResourceFile, TablesArriveInHostOrder)
{
    std::vector<std::vector<uint8_t>> stored;
    const int16_t raw = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_NE(raw, -1) << KQ_PROGRAM_RESOURCE_FILE;
    for (const TableId& table : ExpectedTables())
        stored.push_back(ResourceBytes(table));
    TbCloseResFile(raw);

    const int16_t refNum = OpenProgramResourceFile();
    ASSERT_NE(refNum, -1);
    const std::vector<TableId> tables = ExpectedTables();
    for (size_t t = 0; t < tables.size(); ++t) {
        const std::vector<uint8_t> host = ResourceBytes(tables[t]);
        ASSERT_EQ(host.size(), stored[t].size()) << Describe(tables[t]);
        ASSERT_FALSE(host.empty()) << Describe(tables[t]) << " is missing";
        bool same = true;
        for (size_t offset = 0; offset + 1 < host.size() && same; offset += 2)
            same = HostWord(host, offset) == BigEndianWord(stored[t], offset);
        EXPECT_TRUE(same) << Describe(tables[t]);
    }
    TbCloseResFile(refNum);
}

TEST_F(ProgramResourceFile, TablesAreWellFormed)
{
    const int16_t refNum = OpenProgramResourceFile();
    ASSERT_NE(refNum, -1);
    for (const TableId& table : ExpectedTables())
        EXPECT_EQ(TableFault(table, ResourceBytes(table)), "") << Describe(table);
    TbCloseResFile(refNum);
}
