// The settings stream of a transfer through a data source: its bytes as
// laid out, in either byte order; what does not fit refused before a byte
// is written; a stream cut short, with bytes left over, of another stamp or
// an unknown version refused without reading past its end.
#include "importexport/odbc/ODBCSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ODBCSettingsTest_local {

ODBC_IE_Settings Sample()
{
    ODBC_IE_Settings settings;
    settings.table = 3;
    settings.savedFormPosition = 2;
    settings.formPosition = 1;
    settings.useForm = 1;
    settings.allRecords = 1;
    settings.importMode = kImportUpdate;
    settings.remoteTable = "ab";
    settings.columns = {{3, 2, "", 0, 40}, {0, 0, "n", 9, 0}};
    return settings;
}

TEST(ODBCSettingsTest, TheStreamIsLaidOutFieldByField)
{
    const std::vector<uint8_t> little = {
        0x08, 0x08, 0x01, 0xF0,   // stamp
        0x02, 0x00,               // version
        0x02,                     // byte order
        0x03, 0x00,               // table
        0x07,                     // format
        0x02, 0x00, 0x01, 0x00,   // saved form position, form position
        0x01, 0x00, 0x01, 0x00,   // use form, reserved, all records, create table
        0x02, 0x00,               // import mode
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'a', 'b', 0x00,   // remote table
        0x02, 0x00,               // columns
        0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x00,   // bound: no name
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'n', 0x00, 0x09, 0x00, 0x00,
    };
    std::vector<uint8_t> written;
    std::string problem;
    ASSERT_TRUE(WriteODBCSettings(Sample(), &written, &problem)) << problem;
    EXPECT_EQ(written, little);
    ASSERT_TRUE(WriteODBCSettings(Sample(), &written, &problem, kStreamBigEndian)) << problem;
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 10),
        (std::vector<uint8_t>{0xF0, 0x01, 0x08, 0x08, 0x00, 0x02, 0x01, 0x00, 0x03, 0x07}));
    EXPECT_EQ(written.size(), little.size());
    for (const std::vector<uint8_t>& stream : {little, written}) {
        ODBC_IE_Settings read;
        ASSERT_EQ(ReadODBCSettings(stream, &read, &problem), ODBCSettingsRead::kRead) << problem;
        EXPECT_EQ(read, Sample());
    }
}

TEST(ODBCSettingsTest, WhatDoesNotFitIsRefusedBeforeWriting)
{
    ODBC_IE_Settings longName = Sample();
    longName.remoteTable.assign(256, 'x');
    ODBC_IE_Settings longColumn = Sample();
    longColumn.columns[1].name.assign(300, 'c');
    ODBC_IE_Settings many = Sample();
    many.columns.resize(kODBCSettingsColumnLimit + 1);
    ODBC_IE_Settings widest = Sample();
    widest.remoteTable.assign(255, 'x');
    const struct {
        const ODBC_IE_Settings* settings;
        bool fits;
    } cases[] = {{&longName, false}, {&longColumn, false}, {&many, false}, {&widest, true}};
    for (const auto& c : cases) {
        std::vector<uint8_t> written = {1, 2, 3};
        std::string problem;
        EXPECT_EQ(WriteODBCSettings(*c.settings, &written, &problem), c.fits) << problem;
        EXPECT_EQ(written.empty(), !c.fits);
        EXPECT_EQ(problem.empty(), c.fits);
    }
}

TEST(ODBCSettingsTest, DamagedStreamsAreRefused)
{
    std::vector<uint8_t> good;
    std::string problem;
    ASSERT_TRUE(WriteODBCSettings(Sample(), &good, &problem));
    auto with = [&](size_t at, uint8_t byte) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    const struct {
        std::vector<uint8_t> bytes;
        ODBCSettingsRead answer;
    } cases[] = {
        {{}, ODBCSettingsRead::kDamaged},
        {std::vector<uint8_t>(good.begin(), good.end() - 1), ODBCSettingsRead::kDamaged},
        {std::vector<uint8_t>(good.begin(), good.begin() + 7), ODBCSettingsRead::kDamaged},
        {longer, ODBCSettingsRead::kDamaged},
        {with(0, 0x09), ODBCSettingsRead::kDamaged},         // another stamp
        {with(4, 0x03), ODBCSettingsRead::kUnknownVersion},  // version 3
        {with(4, 0x00), ODBCSettingsRead::kUnknownVersion},  // version 0
        {with(9, 0x00), ODBCSettingsRead::kDamaged},         // the format of a text file
        {with(20, 0xFF), ODBCSettingsRead::kDamaged},        // a table name longer than the stream
        {with(24, 0x01), ODBCSettingsRead::kDamaged},        // another character set
        {with(30, 0x01), ODBCSettingsRead::kDamaged},        // no closing zero
        {with(32, 0xFF), ODBCSettingsRead::kDamaged},        // a negative count
    };
    for (const auto& c : cases) {
        ODBC_IE_Settings read = Sample();
        read.table = 77;
        problem.clear();
        EXPECT_EQ(ReadODBCSettings(c.bytes, &read, &problem), c.answer) << c.bytes.size();
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(read.table, 77) << "left as it was";
    }
}

} // namespace ODBCSettingsTest_local
