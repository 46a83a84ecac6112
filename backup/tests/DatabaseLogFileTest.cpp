// The database log file: a new log in place of the old, records appended,
// read back, counted by kind, checked for transactions out of order, sought
// through the position index, cut after a record; and damaged files.
#include "backup/DatabaseLogFile.h"
#include "backup/tests/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace database_log_file_test {

namespace fs = std::filesystem;

// A test starts a log with StartLog, writes to it with Append and then opens its own parsers on
// fLog.path. The writer's state stays in fLog from call to call, so the order of the Append calls
// decides the record numbers.
class DatabaseLogFileTest : public ArchiveTest {
protected:
    // A new log after record 1000 (its first record is 1001).
    void StartLog()
    {
        // An old file has to be there: without one StartNewLogFile returns 0 but creates nothing,
        // as the end of the first test shows.
        WriteFile("Base.KQL", "old log bytes");
        WriteFile("Base.KQL.old", "left from an earlier run");
        fLog.path = PathOf("Base.KQL");
        fLog.currentRecord = 1000;
        fLog.logNumber = 3;
        ASSERT_EQ(StartNewLogFile(&fLog), 0);
    }
    void Append(uint8_t kind, const std::string& data)
    {
        LogRecordHeader header;
        header.kind = kind;
        // Kinds 1 to 6 use up a record number. Kind 7, a description, does not, so the record
        // after it carries on from the number before it.
        if (kind >= 1 && kind <= 6)
            ++fLog.currentRecord;
        ASSERT_EQ(AppendLogRecord(&fLog, header, data), 0);
    }
    // The high byte comes first: id 101 becomes the bytes 00 65.
    static std::string Id(uint16_t id) { return std::string{char(id >> 8), char(id & 0xFF)}; }
    // A description of one table with two fields, the second a sub-table of one field.
    static std::string Description()
    {
        // The braces make a list of two bytes, a 16-bit count with its high byte first. In round
        // brackets the same numbers would mean zero copies of a character, an empty string.
        std::string bytes = {0, 1};
        bytes += std::string(32, 'T');
        bytes += std::string{0, 2};
        bytes += std::string(30, 't');
        // A field takes 32 + 1 + 33 = 66 bytes. Type 7 marks the sub-table, whose own field count
        // and fields follow after the table's last field, not in the middle of the list.
        for (uint8_t type : {uint8_t(1), uint8_t(7)}) {
            bytes += std::string(32, 'F');
            bytes += char(type);
            bytes += std::string(33, 'f');
        }
        bytes += std::string{0, 1};
        bytes += std::string(30, 's');
        bytes += std::string(32, 'S');
        bytes += char(2);
        bytes += std::string(33, 's');
        return bytes;
    }

    DatabaseLog fLog;
};

TEST_F(DatabaseLogFileTest, ANewLogReplacesTheOldWithAFreshHeader)
{
    StartLog();
    EXPECT_FALSE(Exists("Base.KQL.old"));
    const std::string bytes = ReadFile("Base.KQL");
    ASSERT_EQ(bytes.size(), size_t(kLogHeaderSize));
    const LogFileHeader header = DecodeLogFileHeader(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EQ(header.recordCount, 0u);
    EXPECT_EQ(header.firstRecord, 1000);
    EXPECT_EQ(header.lastRecord, 1000);
    EXPECT_EQ(header.logNumber, 1u);
    EXPECT_EQ(fLog.logNumber, 1);
    DatabaseLog none;
    none.path = PathOf("missing.KQL");
    EXPECT_EQ(StartNewLogFile(&none), 0);
    EXPECT_FALSE(Exists("missing.KQL"));
}

TEST_F(DatabaseLogFileTest, ScanCountsRecordsAndSeeksThroughTheIndex)
{
    StartLog();
    // 600 records in transactions of three (start, data, end), a
    // description after the first 300.
    for (uint16_t t = 0; t < 200; ++t) {
        // Transaction t takes records 1001 + 3t to 1003 + 3t. For t = 99 that ends at 1300, so the
        // description lies between 1300 and 1301.
        Append(4, Id(t));
        // The lengths run from 0 to 39, so a record's position cannot be found by multiplying, and
        // records without data are covered too.
        Append(1, std::string(t % 40, 'd'));
        Append(6, Id(t));
        if (t == 99)
            Append(7, Description());
    }
    Append(4, Id(7));   // still open at the end
    xBackupLogParser parser(fLog.path);
    ASSERT_EQ(parser.Open(nullptr), 0);
    EXPECT_EQ(parser.ScanLog(true).Code(), 0);
    EXPECT_EQ(parser.RecordCount(), 602);
    EXPECT_EQ(parser.KindCount(4), 201);
    EXPECT_EQ(parser.KindCount(7), 1);
    // This is 1301, the first record number after the description, and not a later point, although
    // no transaction is open after 1600 either.
    EXPECT_EQ(parser.CleanPoint(), 1000 + 300 + 1);
    // Forward, back across the index, one step.
    for (int64_t record : {int64_t(1500), int64_t(1010), int64_t(1598), int64_t(1299), int64_t(1301)}) {
        // The result counts the numbered records passed: 1500 gives 500, with the description left
        // out although it lies before that record.
        EXPECT_EQ(parser.SeekToRecord(record), record - 1000) << record;
        ASSERT_TRUE(parser.ReadNextRecord(nullptr)) << record << " at " << parser.Position();
        // Record 1001 + 3k is a start: after record n the next is n + 1's kind.
        const int64_t next = record + 1 - 1001;
        // After record 1500 next is 500, and 500 % 3 = 2 means an end, record 1501. Record 1300 is
        // missing from the list because the description follows it and would break this pattern.
        EXPECT_EQ(parser.RecordHeader().kind, next % 3 == 0 ? 4 : next % 3 == 1 ? 1 : 6) << record;
    }
    EXPECT_EQ(parser.SeekToRecord(999), 0);
    EXPECT_EQ(parser.SeekToRecord(1301), 301);
    std::vector<xBackupTrans> open;
    // Transaction 100 ended at 1303, while 101 started at 1304 and ends at 1306, so at 1305 it
    // alone is open.
    parser.CollectOpenTransactions(1305, &open);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].id, 101);
    EXPECT_EQ(open[0].record, 1304);
    // The description was kept as read.
    xBackupLogParser reader(fLog.path);
    ASSERT_EQ(reader.Open(nullptr), 0);
    (void)reader.SeekToRecord(1300);
    ASSERT_TRUE(reader.ReadNextRecord(nullptr));
    ASSERT_EQ(reader.RecordHeader().kind, 7);
    ASSERT_EQ(reader.Tables().size(), 1u);
    ASSERT_EQ(reader.Tables()[0].subTables.size(), 1u);
    EXPECT_EQ(reader.Tables()[0].subTables[0].fields[0].type, 2);
}

TEST_F(DatabaseLogFileTest, TransactionsOutOfOrderMakeTheLogInconsistent)
{
    const std::vector<std::vector<std::pair<uint8_t, uint16_t>>> cases = {
        {{6, 5}},                     // an end without its start
        {{4, 5}, {4, 5}},             // a start of an open transaction
        {{4, 5}, {7, 0}, {5, 5}},     // a description closes every transaction
    };
    for (const auto& records : cases) {
        StartLog();
        for (const auto& [kind, id] : records)
            Append(kind, kind == 7 ? std::string{0, 0} : Id(id));
        xBackupLogParser parser(fLog.path);
        ASSERT_EQ(parser.Open(nullptr), 0);
        EXPECT_EQ(parser.ScanLog(false).Code(), kLogErrInconsistent);
        // The scan reports the inconsistency but still counts the records up to the end of the
        // log.
        EXPECT_EQ(parser.RecordCount(), int64_t(records.size()));
    }
}

TEST_F(DatabaseLogFileTest, CuttingKeepsTheRecordsUpToTheOneGiven)
{
    StartLog();
    for (uint16_t t = 0; t < 10; ++t) {
        Append(4, Id(t));
        Append(6, Id(t));
    }
    // Transaction 3 was already closed by record 1008, so this second end has no open start.
    ASSERT_EQ(AppendTransactionEnd(&fLog, 3), 0);   // out of order: the cut refuses to work on it
    EXPECT_EQ(CutLogFile(fLog.path, 1006), kLogErrInconsistent);
    // This takes off exactly the last record, a header and two id bytes, and leaves the log in
    // order again.
    fs::resize_file(fLog.path, fs::file_size(fLog.path) - kLogRecordHeaderSize - 2);
    // Transaction t takes records 1001 + 2t and 1002 + 2t, so 1006 is the end of transaction 2 and
    // the cut leaves nothing open.
    ASSERT_EQ(CutLogFile(fLog.path, 1006), 0);
    xBackupLogParser parser(fLog.path);
    ASSERT_EQ(parser.Open(nullptr), 0);
    EXPECT_EQ(parser.ScanLog(false).Code(), 0);
    EXPECT_EQ(parser.RecordCount(), 6);
    EXPECT_EQ(parser.FileHeader().recordCount, 6u);
    EXPECT_EQ(parser.FileHeader().lastRecord, 1006);
    EXPECT_EQ(parser.FileHeader().firstRecord, 1000);
    // The offset marks where the last record ends, not where it begins.
    EXPECT_EQ(int64_t(parser.FileHeader().lastRecordOffset), int64_t(fs::file_size(fLog.path)));
}

TEST_F(DatabaseLogFileTest, DamagedFilesEndTheReadingWithoutReadingOutside)
{
    StartLog();
    Append(4, Id(1));
    Append(1, std::string(100, 'x'));
    const std::string whole = ReadFile("Base.KQL");
    struct Damage {
        const char* what;
        std::string bytes;
        int16_t code;
        int64_t records;
    };
    std::string hugeLength = whole;
    // The first record takes 26 bytes, its header and two id bytes, and the length lies 20 bytes
    // into the next header. Its high byte comes first, so 0x7F there claims about 2 GB.
    hugeLength[kLogHeaderSize + 26 + 20] = char(0x7F);   // the second record's length
    std::string wrongSignature = whole;
    // A record without its signature ends the scan as if the log stopped there: one record counted
    // and no error.
    wrongSignature[kLogHeaderSize + 26] = 0;
    std::string hugeDescription = whole.substr(0, kLogHeaderSize);
    LogRecordHeader header;
    header.kind = 7;
    uint8_t bytes[kLogRecordHeaderSize];
    EncodeLogRecordHeader(header, bytes);
    // Both counts claim 65535 entries while just 66 bytes follow the record header, so the reader
    // has to check each step against the data that is left.
    hugeDescription += std::string(reinterpret_cast<const char*>(bytes), sizeof bytes) + std::string("\xFF\xFF", 2)
        + std::string(32, 0) + std::string("\xFF\xFF", 2) + std::string(30, 0);
    const Damage cases[] = {
        {"cut inside a record", whole.substr(0, whole.size() - 10), -39, 1},
        {"a length past the end", hugeLength, -39, 1},
        {"a wrong signature", wrongSignature, 0, 1},
        {"a description past the end", hugeDescription, -39, 0},
        {"a header only", whole.substr(0, 20), -39, 0},
    };
    for (const Damage& c : cases) {
        WriteFile("Damaged.KQL", c.bytes);
        xBackupLogParser parser(PathOf("Damaged.KQL"));
        const int16_t opened = parser.Open(nullptr);
        // A damaged file may be turned away by Open or later by the scan. The row's code holds for
        // whichever comes first, and after a failed Open there is nothing to scan.
        if (opened != 0) {
            EXPECT_EQ(opened, c.code) << c.what;
            continue;
        }
        EXPECT_EQ(parser.ScanLog(true).Code(), c.code) << c.what;
        EXPECT_EQ(parser.RecordCount(), c.records) << c.what;
    }
}

}  // namespace database_log_file_test
