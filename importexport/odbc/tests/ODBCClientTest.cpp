// The connection string of a data source, a user and a password: a value
// that holds a character the syntax gives a meaning to goes between braces
// (a closing brace doubled), so that no value adds an attribute; and the
// driver manager's answer to a data source it does not know is read back as
// a diagnostic with its SQL state, never as a driver library to open.
#include "importexport/odbc/ODBCClient.h"
#include "importexport/odbc/ODBCCommands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ODBCClientTest_local {

TEST(ODBCClientTest, ConnectionStringValuesCannotAddAttributes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Sales", "Sales"},
        {"My Data", "My Data"},
        {"a;DRIVER=/tmp/evil.so", "{a;DRIVER=/tmp/evil.so}"},
        {"x}y", "{x}}y}"},
        {"{braced}", "{{braced}}}"},
        {" padded ", "{ padded }"},
        {"", ""},
    };
    for (const auto& [value, written] : cases)
        EXPECT_EQ(ConnectionStringValue(value), written) << value;
    EXPECT_EQ(ODBCConnectionString("Sales", "ann", "p;w}d"), "DSN=Sales;UID=ann;PWD={p;w}}d};");
    EXPECT_EQ(ODBCConnectionString("Sales", "", ""), "DSN=Sales;");
}

TEST(ODBCClientTest, AnUnknownDataSourceGivesTheDriverManagersDiagnostic)
{
    // No data source of this name in an empty configuration.
    setenv("ODBCINI", "/nonexistent/odbc.ini", 1);
    setenv("ODBCSYSINI", "/nonexistent", 1);
    CODBCDatabase database;
    CODBCError error;
    EXPECT_FALSE(database.Connect("no such source;DRIVER=/tmp/evil.so", "", "", &error));
    EXPECT_FALSE(database.IsConnected());
    EXPECT_FALSE(error.allocation);
    // Not found, or refused as a whole: the library the value names is
    // never opened.
    EXPECT_TRUE(error.state == "IM002" || error.state == "IM012") << error.state << " " << error.message;
    EXPECT_EQ(error.message.find("evil"), std::string::npos) << error.message;
    EXPECT_FALSE(error.message.empty());
    EXPECT_FALSE(database.Connect("no such source", "", "", &error));
    EXPECT_EQ(error.state, "IM002") << error.message;
    CODBCRecordSet statement(database);
    EXPECT_FALSE(statement.Execute("SELECT 1", &error));
    EXPECT_FALSE(statement.HasPendingResult());
    EXPECT_TRUE(statement.IsAtEnd());
}

TEST(ODBCClientTest, ReferencesOutsideLiteralsBecomeMarkers)
{
    struct Case {
        const char* source;
        const char* text;
        std::vector<std::string> references;
    };
    const Case cases[] = {
        {"SELECT a FROM t WHERE b = <<vB>> AND c = '<<vB>>'", "SELECT a FROM t WHERE b = ? AND c = '<<vB>>'", {"vB"}},
        {"INSERT INTO t VALUES (<<$x>>, <<<>y>>, 'it''s <<z>>', <<w>>)", "INSERT INTO t VALUES (?, ?, 'it''s <<z>>', ?)",
            {"$x", "<>y", "w"}},
        {"<<vA>> stays", "<<vA>> stays", {}},
        {"SELECT <<open", "SELECT <<open", {}},
        {"SELECT 1", "SELECT 1", {}},
        {"INSERT INTO c VALUES (<<[Cities]Name>>)", "INSERT INTO c VALUES (?)", {"[Cities]Name"}},
    };
    for (const Case& c : cases) {
        const ParsedStatement parsed = ParseStatement(c.source);
        EXPECT_EQ(parsed.text, c.text) << c.source;
        EXPECT_EQ(parsed.references, c.references) << c.source;
    }
}

TEST(ODBCClientTest, DriversTimesReadAsSecondsSinceMidnight)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"13:45:30", 49530},
        {"13:45:30.250", 49530},
        {"2024-02-29 13:45:30", 49530},
        {"07:05", 25500},
        {"", 0},
        {"1345", 0},
        {"99999999999:99999999:9", 99999 * 3600 + 99999 * 60 + 9},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(ODBCTimeSeconds(text), seconds) << text;
}

} // namespace ODBCClientTest_local
