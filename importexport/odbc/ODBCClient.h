// The ODBC client layer over the driver manager (ODBC 3, 8-bit functions):
// the diagnostic record of a failed call (CODBCError), a connection to a
// data source (CODBCDatabase) and its one current statement
// (CODBCRecordSet), whose result rows are fetched and whose columns are read
// as texts. The connection string is built from its parts with every value
// escaped, so that no part can add an attribute of its own. Calls that the
// driver runs asynchronously are repeated while they are still executing.
// One thread.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The diagnostic of a handle's last call: the first kind carries the
// driver's message, its five-character SQL state and native error; the
// second kind is an allocation that failed (no handle to ask).
struct CODBCError {
    bool allocation = false;
    std::string state;
    int32_t native = 0;
    std::string message;
};

// The first diagnostic record of the handle.
CODBCError ReadODBCDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle);

// A value of a connection string attribute: as it stands when it holds no
// character the syntax gives a meaning to, else between braces with every
// closing brace doubled.
std::string ConnectionStringValue(const std::string& value);
// "DSN=...;UID=...;PWD=..." of the three texts (empty ones left out).
std::string ODBCConnectionString(const std::string& dataSource, const std::string& user, const std::string& password);

// The names of the data sources the driver manager knows, its user's and
// the system's (SQLDataSources), in its order; empty when it has none or
// the environment cannot be made.
std::vector<std::string> ListODBCDataSources();

class CODBCDatabase {
public:
    CODBCDatabase() = default;
    ~CODBCDatabase();
    CODBCDatabase(const CODBCDatabase&) = delete;
    CODBCDatabase& operator=(const CODBCDatabase&) = delete;

    // Connects with the connection string of the three texts; false with
    // the diagnostic in *error.
    bool Connect(const std::string& dataSource, const std::string& user, const std::string& password,
        CODBCError* error);
    void Disconnect();
    bool IsConnected() const { return fConnected; }
    // The connection's SQL_ATTR_CONNECTION_TIMEOUT in seconds.
    bool SetConnectionTimeout(SQLULEN seconds, CODBCError* error);
    SQLULEN GetConnectionTimeout() const;
    SQLHDBC Handle() const { return fConnection; }
    // The driver's identifier quote character (0 when it has none or does
    // not say).
    char GetQuoteChar() const;
    // Every statement commits when it is done (SQL_ATTR_AUTOCOMMIT on).
    void SetAutoCommit();
    // Where the driver runs calls asynchronously (SQL_ASYNC_MODE): 0 not at
    // all, 1 for the whole connection, 2 statement by statement.
    int16_t GetAsyncMode() const;
    // The connection's SQL_ATTR_ASYNC_ENABLE.
    bool SetAsyncEnable(bool on, CODBCError* error);
    bool GetAsyncEnable() const;
    // Whether the driver offers the function (SQLGetFunctions), asked once
    // per connection for each.
    bool SupportsFunction(SQLUSMALLINT function) const;
    // Whether the driver gives a selecting statement run for a set of
    // parameter rows one result per row, read one after the other
    // (SQL_PARAM_ARRAY_SELECTS is SQL_PAS_BATCH and SQLMoreResults is
    // offered); asked once per connection. A driver that does not say
    // counts as one that does not.
    bool GivesResultPerParameterRow() const;

private:
    SQLHENV fEnvironment = SQL_NULL_HENV;
    SQLHDBC fConnection = SQL_NULL_HDBC;
    bool fConnected = false;
    // The quote character, once asked on this connection.
    mutable bool fQuoteAsked = false;
    mutable char fQuote = 0;
    // The functions asked about on this connection, and the answers.
    mutable std::map<SQLUSMALLINT, bool> fFunctions;
    // The answer about results per parameter row: 0 not asked, 1 yes, 2 no.
    mutable uint8_t fResultPerRow = 0;
};

// One column of a data source's table.
struct ColumnsInfo {
    int16_t ordinal = 0;
    std::string name;
    int16_t dataType = SQL_VARCHAR;
    std::string typeName;
    int32_t columnSize = 0;
    int32_t decimalDigits = 0;
    std::string nullable;   // "YES", "NO", or empty when not read
};

// A parameter of one execution: its direction (SQL_PARAM_INPUT,
// SQL_PARAM_INPUT_OUTPUT or SQL_PARAM_OUTPUT), whether its bytes are text
// (SQL_C_CHAR) or binary (SQL_C_BINARY), the bytes sent (none for an SQL
// NULL), and, for a parameter that comes back, the room the driver may
// fill and, after the execution, the bytes it gave (null again for NULL).
struct CODBCParameter {
    SQLSMALLINT direction = SQL_PARAM_INPUT;
    SQLSMALLINT cType = SQL_C_CHAR;
    bool null = false;
    std::string bytes;
    size_t room = 0;
};

// The identifier between quote characters, each quote character inside it
// doubled; without a quote character (0 or a space) only a name of
// letters, digits and underscores is taken as it is, any other is refused
// (false).
bool QuoteODBCIdentifier(const std::string& name, char quote, std::string* quoted);

class CODBCRecordSet {
public:
    explicit CODBCRecordSet(CODBCDatabase& database) : fDatabase(database) {}
    ~CODBCRecordSet();
    CODBCRecordSet(const CODBCRecordSet&) = delete;
    CODBCRecordSet& operator=(const CODBCRecordSet&) = delete;

    // Runs the statement text, directly without parameters, else prepared
    // with the texts of its input parameters bound to its markers in order
    // (a null one for an SQL NULL); false with the diagnostic. A statement
    // with result columns leaves its result pending.
    bool Execute(const std::string& text, CODBCError* error);
    bool Execute(const std::string& text, const std::vector<std::unique_ptr<std::string>>& parameters,
        CODBCError* error);
    // The statement prepared once; then executed with the texts of its
    // parameters (a null one for an SQL NULL) as often as wanted. With
    // CODBCParameter values, each parameter goes with the SQL type and size
    // the driver describes for its marker when it describes parameters (a
    // character type described without a size takes the value's), and the
    // bytes of a binary input parameter are sent at execution, in pieces.
    bool Prepare(const std::string& text, CODBCError* error);
    bool ExecutePrepared(const std::vector<std::unique_ptr<std::string>>& parameters, CODBCError* error);
    bool ExecutePrepared(std::vector<CODBCParameter>& parameters, CODBCError* error);
    // The prepared statement executed once for a whole set of rows of input
    // parameters (SQL_ATTR_PARAMSET_SIZE): rows[r][p] is parameter p of row
    // r, each parameter's rows of one kind (text or bytes). *whole false,
    // and nothing executed, when the driver does not take that many rows at
    // once, a parameter's rows mix texts and bytes or the set's buffers would
    // take more than 64 MiB. False with the diagnostic when the execution,
    // or one of its rows, failed. A statement without result columns has
    // every result the driver gives for the set read (a row's failure the
    // driver tells only there fails the set too); a selecting statement
    // leaves the first row's result pending, the others following by
    // MoreResults, its set's buffers kept until the statement is executed
    // again or reset.
    bool ExecuteParameterSet(const std::vector<std::vector<CODBCParameter>>& rows, bool* whole, CODBCError* error);
    // The statement's next result (SQLMoreResults): *got false when there
    // is none (the result read last is then at its end); a result without
    // columns (a row count) is passed over. False with the diagnostic.
    bool MoreResults(bool* got, CODBCError* error);
    bool IsPrepared() const { return fStatement != SQL_NULL_HSTMT; }
    // The number of result columns the prepared statement will give (0
    // also when the driver does not say before the execution).
    int16_t CountResultColumns() const;
    // The result columns of the statement just executed (names, SQL types,
    // sizes, digits and whether they take NULL).
    bool DescribeColumns(std::vector<ColumnsInfo>* columns, CODBCError* error) const;
    bool HasPendingResult() const { return fPending; }
    bool IsAtEnd() const { return !fPending || fAtEnd; }
    int16_t ColumnCount() const { return fColumns; }
    // The column's SQL data type.
    SQLSMALLINT ColumnType(int16_t column) const;
    // Fetches the next row; *got false at the end of the result (which is
    // then no longer pending). False with the diagnostic.
    bool Fetch(bool* got, CODBCError* error);
    // The text of column n (1-based) of the current row, read in pieces of
    // any length; *null for an SQL NULL. False with the diagnostic.
    bool ColumnText(int16_t column, std::string* text, bool* null, CODBCError* error);
    // The bytes of column n as binary data (SQL_C_BINARY), read likewise.
    bool ColumnBytes(int16_t column, std::string* bytes, bool* null, CODBCError* error);
    // The names of the data source's tables (SQLTables of the type
    // "TABLE", its third column), in the driver's order; the statement is
    // reset afterwards. False with the diagnostic.
    bool ListTables(std::vector<std::string>* names, CODBCError* error);
    // Frees the statement and drops its result.
    void Reset();
    // A statement attribute (SQL_ATTR_MAX_ROWS, SQL_ATTR_MAX_LENGTH,
    // SQL_ATTR_QUERY_TIMEOUT, SQL_ATTR_ASYNC_ENABLE) given to every
    // statement from now on, and to the current one at once; false with the
    // diagnostic when the driver refuses it.
    bool SetAttribute(SQLINTEGER attribute, SQLULEN value, CODBCError* error);
    // The attribute as the current statement has it, else as it was set
    // (0 when never set).
    SQLULEN Attribute(SQLINTEGER attribute) const;

private:
    // A marker as the driver describes it.
    struct MarkerDescription {
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
    };
    // The SQL type, size and digits a parameter goes with: the driver's
    // description of its marker when it gives one, else what the value is.
    struct MarkerType {
        SQLSMALLINT type = SQL_VARCHAR;
        SQLULEN size = 1;
        SQLSMALLINT digits = 0;
    };
    // The markers of the text prepared last, described once for that text
    // (those after the first the driver cannot describe stay undescribed).
    void DescribeParams(size_t count);
    MarkerType TypeOfMarker(size_t index, bool binary, bool atExecution, SQLULEN size) const;
    bool AllocStatement(CODBCError* error);
    // After a call that may leave a result: its columns and whether it is
    // pending.
    bool TakeResult(SQLRETURN result, CODBCError* error);
    bool ApplyAttributes(CODBCError* error);
    bool ColumnData(int16_t column, SQLSMALLINT cType, std::string* data, bool* null, CODBCError* error);
    // The buffers of the parameter set last executed, unbound and dropped:
    // the statement takes single rows again.
    void DropParameterSet();

    CODBCDatabase& fDatabase;
    SQLHSTMT fStatement = SQL_NULL_HSTMT;
    int16_t fColumns = 0;
    bool fPending = false;
    bool fAtEnd = false;
    std::map<SQLINTEGER, SQLULEN> fAttributes;
    // The text prepared last.
    std::string fText;
    // Its markers' descriptions, once asked.
    bool fDescribed = false;
    std::vector<MarkerDescription> fDescriptions;
    // The buffers a parameter set was executed with, while a result of it
    // may still follow (the driver may read them until then).
    struct ParameterSetBuffers {
        std::vector<std::vector<char>> values;
        std::vector<std::vector<SQLLEN>> lengths;
        std::vector<SQLUSMALLINT> states;
        SQLULEN processed = 0;
    };
    std::unique_ptr<ParameterSetBuffers> fSet;
};
