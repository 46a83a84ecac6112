// The ODBC client layer.
#include "importexport/odbc/ODBCClient.h"

#include "framework/core/SchedulerHooks.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

namespace odbcclient {

// A call repeated while the driver runs it asynchronously, the process
// resting 10 ticks between two tries while the others run.
constexpr int32_t kPollTicks = 10;
// The bytes of a parameter sent at execution go in pieces of this size.
constexpr size_t kPieceSize = 4096;
// The most bytes the buffers of a parameter set sent whole take together.
constexpr size_t kLargestParameterSet = size_t(64) << 20;

// Runs the call until it answers something other than SQL_STILL_EXECUTING and returns that answer.
// ODBC wants an asynchronous call repeated with the same arguments, so whatever the callable
// captures must keep its value and address over all the tries. Without asynchronous execution the
// call runs just once.
template <typename Call>
SQLRETURN Polled(Call call)
{
    SQLRETURN result = call();
    while (result == SQL_STILL_EXECUTING) {
        SchedulerDelayCurrentProcess(kPollTicks);
        SchedulerYieldNow();
        result = call();
    }
    return result;
}

// SQL_NO_DATA and SQL_NEED_DATA do not count as success here, so a caller that expects either must
// test for it before it treats the result as a failure.
bool Succeeded(SQLRETURN result)
{
    return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO;
}

} // namespace odbcclient

using namespace odbcclient;

// Only the first diagnostic record is read. The next ODBC call on the same handle discards the
// records, so this has to run directly after the call that failed. A null handle has no records
// and is reported through the allocation flag alone.
CODBCError ReadODBCDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle)
{
    CODBCError error;
    if (handle == SQL_NULL_HANDLE) {
        error.allocation = true;
        return error;
    }
    // An SQLSTATE is five characters; the sixth byte is for the terminator.
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::vector<SQLCHAR> message(4096);
    SQLSMALLINT length = 0;
    SQLRETURN result = SQLGetDiagRec(handleType, handle, 1, state, &native, message.data(),
        SQLSMALLINT(message.size()), &length);
    // A message that did not fit with its terminator is asked again whole.
    if (Succeeded(result) && length >= SQLSMALLINT(message.size())) {
        // The length reported leaves out the terminator: 4095 fits the first buffer, 4096 does
        // not, and 5000 leads to a buffer of 5001. The cap of 32767 is the largest size an
        // SQLSMALLINT can pass.
        message.assign(std::min<size_t>(size_t(length) + 1, 0x7FFF), 0);
        result = SQLGetDiagRec(handleType, handle, 1, state, &native, message.data(), SQLSMALLINT(message.size()),
            &length);
    }
    // SQL_NO_DATA also ends here, so a failure without a record still gets a state and a message
    // to show.
    if (!Succeeded(result)) {
        error.state = "HY000";
        error.message = "the driver gave no diagnostic";
        return error;
    }
    error.state.assign(reinterpret_cast<const char*>(state), strnlen(reinterpret_cast<const char*>(state), 5));
    error.native = int32_t(native);
    error.message.assign(reinterpret_cast<const char*>(message.data()),
        strnlen(reinterpret_cast<const char*>(message.data()), message.size()));
    return error;
}

// Works on an environment of its own, so no CODBCDatabase is needed. A failure is not reported:
// the caller gets an empty list, or the names gathered up to then.
std::vector<std::string> ListODBCDataSources()
{
    std::vector<std::string> names;
    SQLHENV environment = SQL_NULL_HENV;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return names;
    // The driver manager refuses to work with an environment whose ODBC version is not declared,
    // so this comes before the enumeration.
    if (Succeeded(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
        SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
        SQLCHAR description[1024] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        // The first pass starts the enumeration and the later ones continue it. SQL_NO_DATA at the
        // end and a real error both leave the loop.
        for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
            const SQLRETURN result = SQLDataSources(environment, direction, name, SQLSMALLINT(sizeof name),
                &nameLength, description, SQLSMALLINT(sizeof description), &descriptionLength);
            if (!Succeeded(result))
                break;
            names.emplace_back(reinterpret_cast<const char*>(name),
                strnlen(reinterpret_cast<const char*>(name), sizeof name));
        }
    }
    (void)SQLFreeHandle(SQL_HANDLE_ENV, environment);   // the names are kept either way
    return names;
}

// Makes a value fit for a key=value connection string. A plain value comes back unchanged, an
// empty one too; others are put in braces with each closing brace doubled, so a;b}c becomes
// {a;b}}c}.
std::string ConnectionStringValue(const std::string& value)
{
    // Besides the characters with a meaning in connection strings, a blank at either end calls for
    // braces, as it could otherwise be lost when the string is parsed.
    const bool plain = value.find_first_of(";{}=[](),?*!@") == std::string::npos
        && (value.empty() || (value.front() != ' ' && value.back() != ' '));
    if (plain)
        return value;
    std::string braced = "{";
    for (char c : value) {
        braced.push_back(c);
        if (c == '}')
            braced.push_back('}');
    }
    return braced + "}";
}

// An empty user or password leaves its keyword out altogether instead of sending an empty value.
// Data source Sales, user ann and password a;b give DSN=Sales;UID=ann;PWD={a;b}; as the text.
std::string ODBCConnectionString(const std::string& dataSource, const std::string& user, const std::string& password)
{
    std::string text = "DSN=" + ConnectionStringValue(dataSource) + ";";
    if (!user.empty())
        text += "UID=" + ConnectionStringValue(user) + ";";
    if (!password.empty())
        text += "PWD=" + ConnectionStringValue(password) + ";";
    return text;
}

// ODBC demands this order: a connection handle can be freed only once disconnected, and an
// environment only once its connection handles are gone.
CODBCDatabase::~CODBCDatabase()
{
    Disconnect();
    if (fConnection != SQL_NULL_HDBC)
        (void)SQLFreeHandle(SQL_HANDLE_DBC, fConnection);   // nothing is left to report at the end
    if (fEnvironment != SQL_NULL_HENV)
        (void)SQLFreeHandle(SQL_HANDLE_ENV, fEnvironment);   // likewise
}

// Closes a connection still open, then allocates just the handles that do not exist yet; both
// survive Disconnect and serve the next call. On failure *error is filled and fConnected stays
// false.
bool CODBCDatabase::Connect(const std::string& dataSource, const std::string& user, const std::string& password,
    CODBCError* error)
{
    Disconnect();
    if (fEnvironment == SQL_NULL_HENV) {
        if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &fEnvironment))) {
            // There is no handle to read a diagnostic from, so the null handle passed below makes
            // the error an allocation failure.
            fEnvironment = SQL_NULL_HENV;
            *error = ReadODBCDiagnostic(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
            return false;
        }
        if (!Succeeded(SQLSetEnvAttr(fEnvironment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
            *error = ReadODBCDiagnostic(SQL_HANDLE_ENV, fEnvironment);
            return false;
        }
    }
    // When a handle cannot be allocated its diagnostic belongs to the parent, here the
    // environment.
    if (fConnection == SQL_NULL_HDBC && !Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, fEnvironment, &fConnection))) {
        fConnection = SQL_NULL_HDBC;
        *error = ReadODBCDiagnostic(SQL_HANDLE_ENV, fEnvironment);
        return false;
    }
    std::string text = ODBCConnectionString(dataSource, user, password);
    // SQLDriverConnect takes a pointer to non-const characters, hence the writable copy with its
    // terminator. It is declared outside the callable so that it outlives every repeated try.
    std::vector<SQLCHAR> in(text.begin(), text.end());
    in.push_back(0);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT keeps the driver from opening a dialog, so the string must hold all it
    // needs. The completed string written to out is not used.
    const SQLRETURN result = Polled([&] {
        return SQLDriverConnect(fConnection, nullptr, in.data(), SQL_NTS, out, sizeof out, &outLength,
            SQL_DRIVER_NOPROMPT);
    });
    if (!Succeeded(result)) {
        *error = ReadODBCDiagnostic(SQL_HANDLE_DBC, fConnection);
        return false;
    }
    fConnected = true;
    return true;
}

// Integer attributes travel in the pointer argument itself, not through an address. Without a
// connection handle nothing is set and the call still answers true.
bool CODBCDatabase::SetConnectionTimeout(SQLULEN seconds, CODBCError* error)
{
    if (fConnection == SQL_NULL_HDBC)
        return true;
    if (!Succeeded(SQLSetConnectAttr(fConnection, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0))) {
        *error = ReadODBCDiagnostic(SQL_HANDLE_DBC, fConnection);
        return false;
    }
    return true;
}

// Zero is also the answer when there is no connection handle or the driver refuses the question,
// so it cannot be told from a timeout of zero.
SQLULEN CODBCDatabase::GetConnectionTimeout() const
{
    SQLULEN seconds = 0;
    if (fConnection == SQL_NULL_HDBC
        || !Succeeded(SQLGetConnectAttr(fConnection, SQL_ATTR_CONNECTION_TIMEOUT, &seconds, 0, nullptr)))
        return 0;
    return seconds;
}

// May be called at any time, also when nothing is connected. The handles stay allocated for the
// next Connect, while the quote character and the function answers are forgotten, as the next data
// source may use another driver.
void CODBCDatabase::Disconnect()
{
    if (fConnected)
        (void)SQLDisconnect(fConnection);   // a connection that does not close cleanly is closed all the same
    fConnected = false;
    fQuoteAsked = false;
    fFunctions.clear();
}

// Each function is asked about once per connection. A question that fails is remembered as not
// supported, just like a plain no, until Disconnect clears the map.
bool CODBCDatabase::SupportsFunction(SQLUSMALLINT function) const
{
    if (!fConnected)
        return false;
    const auto known = fFunctions.find(function);
    if (known != fFunctions.end())
        return known->second;
    SQLUSMALLINT supported = SQL_FALSE;
    const bool asked = Succeeded(SQLGetFunctions(fConnection, function, &supported));
    return fFunctions[function] = asked && supported == SQL_TRUE;
}

// fResultPerRow is 0 while unasked, 1 for yes and 2 for no. SQL_PAS_BATCH means a separate result
// for each parameter row; without SQLMoreResults those after the first could not be reached, so
// both are required.
bool CODBCDatabase::GivesResultPerParameterRow() const
{
    if (!fConnected)
        return false;
    if (fResultPerRow == 0) {
        SQLUINTEGER selects = 0;
        const bool said = Succeeded(SQLGetInfo(fConnection, SQL_PARAM_ARRAY_SELECTS, &selects, sizeof selects, nullptr));
        fResultPerRow = said && selects == SQL_PAS_BATCH && SupportsFunction(SQL_API_SQLMORERESULTS) ? 1 : 2;
    }
    return fResultPerRow == 1;
}

CODBCRecordSet::~CODBCRecordSet()
{
    Reset();
}

// Does nothing when a statement exists, so callers that need a fresh one call Reset first.
bool CODBCRecordSet::AllocStatement(CODBCError* error)
{
    if (fStatement != SQL_NULL_HSTMT)
        return true;
    if (!fDatabase.IsConnected()
        || !Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, fDatabase.Handle(), &fStatement))) {
        // A database that is not connected and a refused allocation both end here. The diagnostic
        // is read from the connection, since there is no statement to ask.
        fStatement = SQL_NULL_HSTMT;
        *error = ReadODBCDiagnostic(SQL_HANDLE_DBC, fDatabase.Handle());
        return false;
    }
    return true;
}

// A new statement starts with the driver's own defaults, so the remembered attributes are set
// again after each allocation, before any text is prepared or run. The first one refused stops the
// loop.
bool CODBCRecordSet::ApplyAttributes(CODBCError* error)
{
    for (const auto& [attribute, value] : fAttributes)
        if (!Succeeded(SQLSetStmtAttr(fStatement, attribute, reinterpret_cast<SQLPOINTER>(value), 0))) {
            *error = ReadODBCDiagnostic(SQL_HANDLE_STMT, fStatement);
            return false;
        }
    return true;
}

// The value is remembered first, so it can be given before any statement exists and is carried
// over to the statements that later replace this one.
bool CODBCRecordSet::SetAttribute(SQLINTEGER attribute, SQLULEN value, CODBCError* error)
{
    fAttributes[attribute] = value;
    if (fStatement == SQL_NULL_HSTMT)
        return true;
    if (!Succeeded(SQLSetStmtAttr(fStatement, attribute, reinterpret_cast<SQLPOINTER>(value), 0))) {
        *error = ReadODBCDiagnostic(SQL_HANDLE_STMT, fStatement);
        return false;
    }
    return true;
}

// The driver is asked first because it may have put another value in place of the one requested.
// The remembered value serves when there is no statement or no answer, and zero when nothing was
// set.
SQLULEN CODBCRecordSet::Attribute(SQLINTEGER attribute) const
{
    SQLULEN value = 0;
    if (fStatement != SQL_NULL_HSTMT && Succeeded(SQLGetStmtAttr(fStatement, attribute, &value, 0, nullptr)))
        return value;
    const auto found = fAttributes.find(attribute);
    return found == fAttributes.end() ? 0 : found->second;
}

// Brings the record set back to having no statement, but keeps fAttributes for the next one. The
// statement must go before fSet, because its bindings and status pointers refer to memory in those
// buffers.
void CODBCRecordSet::Reset()
{
    if (fStatement != SQL_NULL_HSTMT)
        (void)SQLFreeHandle(SQL_HANDLE_STMT, fStatement);   // the statement goes whatever the driver answers
    fStatement = SQL_NULL_HSTMT;
    fSet.reset();   // the statement that could read them is gone
    fColumns = 0;
    fPending = false;
    fAtEnd = false;
    fText.clear();
    fDescribed = false;
    fDescriptions.clear();
}

bool CODBCRecordSet::Execute(const std::string& text, CODBCError* error)
{
    return Execute(text, {}, error);
}

// Gives 0 when not connected, when the driver does not say, or when its quote is not exactly one
// character. A driver without quoting reports a blank, which is passed on and which
// QuoteODBCIdentifier treats like 0.
char CODBCDatabase::GetQuoteChar() const
{
    if (!fConnected)
        return 0;
    // Asked once per connection.
    if (!fQuoteAsked) {
        // Set before the question, so that a failed one is not repeated on each call.
        fQuoteAsked = true;
        SQLCHAR quote[8] = {};
        SQLSMALLINT length = 0;
        const bool told = Succeeded(SQLGetInfo(fConnection, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length));
        fQuote = told && length == 1 ? char(quote[0]) : 0;
    }
    return fQuote;
}

void CODBCDatabase::SetAutoCommit()
{
    if (fConnection != SQL_NULL_HDBC)
        (void)SQLSetConnectAttr(fConnection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
            SQL_IS_INTEGER);   // a driver that refuses keeps its own commit mode, and the statement runs in it
}

// Gives the driver's own code: 0 for none, 1 for asynchronous mode per connection, 2 per
// statement. A failed question gives 0 and so reads as none.
int16_t CODBCDatabase::GetAsyncMode() const
{
    if (!fConnected)
        return 0;
    SQLUINTEGER mode = SQL_AM_NONE;
    if (!Succeeded(SQLGetInfo(fConnection, SQL_ASYNC_MODE, &mode, sizeof mode, nullptr)))
        return 0;
    return int16_t(mode & 0xFFFF);
}

// With this on, driver calls may answer SQL_STILL_EXECUTING, which is what Polled waits out. A new
// driver call that can run asynchronously has to go through Polled as well.
bool CODBCDatabase::SetAsyncEnable(bool on, CODBCError* error)
{
    if (fConnection == SQL_NULL_HDBC)
        return true;
    const SQLULEN value = on ? SQL_ASYNC_ENABLE_ON : SQL_ASYNC_ENABLE_OFF;
    if (!Succeeded(SQLSetConnectAttr(fConnection, SQL_ATTR_ASYNC_ENABLE, reinterpret_cast<SQLPOINTER>(value), 0))) {
        *error = ReadODBCDiagnostic(SQL_HANDLE_DBC, fConnection);
        return false;
    }
    return true;
}

bool CODBCDatabase::GetAsyncEnable() const
{
    SQLULEN value = 0;
    if (fConnection == SQL_NULL_HDBC
        || !Succeeded(SQLGetConnectAttr(fConnection, SQL_ATTR_ASYNC_ENABLE, &value, SQL_IS_UINTEGER, nullptr)))
        return false;
    return value != 0;
}

// Returns false, with *quoted untouched, for an empty name or one that cannot be written without
// quotes. With a double quote as the quote character, a"b becomes "a""b". The name is one
// identifier: a dot in it is quoted along with the rest and does not split it.
bool QuoteODBCIdentifier(const std::string& name, char quote, std::string* quoted)
{
    if (name.empty())
        return false;
    if (quote == 0 || quote == ' ') {
        // Without quoting only letters, digits and underscores pass, so my table is refused. The
        // cast to unsigned char is needed because isalnum is undefined for negative values.
        for (const char c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                return false;
        *quoted = name;
        return true;
    }
    std::string text(1, quote);
    for (const char c : name) {
        text.push_back(c);
        if (c == quote)
            text.push_back(c);
    }
    text.push_back(quote);
    *quoted = std::move(text);
    return true;
}

// Starts from a fresh statement, so an earlier result and its parameter descriptions are lost.
// Attributes go on before SQLPrepare, as some of them cannot be changed once a statement is
// prepared.
bool CODBCRecordSet::Prepare(const std::string& text, CODBCError* error)
{
    Reset();
    if (!AllocStatement(error) || !ApplyAttributes(error))
        return false;
    // SQL_NTS makes the driver read up to the first zero, hence the terminator added to the copy.
    std::vector<SQLCHAR> statement(text.begin(), text.end());
    statement.push_back(0);
    const SQLRETURN result = Polled([&] { return SQLPrepare(fStatement, statement.data(), SQL_NTS); });
    if (!Succeeded(result)) {
        *error = ReadODBCDiagnostic(SQL_HANDLE_STMT, fStatement);
        return false;
    }
    // Kept only after success; the other ExecutePrepared needs the text to prepare the statement
    // again.
    fText = text;
    return true;
}

// Sends every parameter as input text, a null pointer standing for SQL NULL. It can be called
// repeatedly after one Prepare, since each call binds all its parameters anew.
bool CODBCRecordSet::ExecutePrepared(const std::vector<std::unique_ptr<std::string>>& parameters, CODBCError* error)
{
    if (fStatement == SQL_NULL_HSTMT) {
        error->allocation = true;
        return false;
    }
    // SQL_CLOSE drops the open cursor but keeps the prepared statement; executing with a cursor
    // still open is an error in ODBC.
    if (fPending)
        (void)SQLFreeStmt(fStatement, SQL_CLOSE);   // a cursor that will not close fails the execution below
    fPending = false;
    // A row count left from a parameter set would make the driver read the single values bound
    // below as arrays.
    DropParameterSet();
    // The values and their lengths live until the execution is done.
    std::vector<SQLLEN> lengths(parameters.size());
    SQLRETURN result = SQL_SUCCESS;
    for (size_t i = 0; i < parameters.size() && Succeeded(result); ++i) {
        const std::string* value = parameters[i].get();
        // The explicit length lets a value contain zero bytes. For abc both length and column size
        // are 3; an empty text has length 0 but size 1, since drivers may reject a size of zero.
        lengths[i] = value == nullptr ? SQL_NULL_DATA : SQLLEN(value->size());
        result = SQLBindParameter(fStatement, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
            value == nullptr || value->empty() ? 1 : value->size(), 0,
            value == nullptr ? nullptr : const_cast<char*>(value->data()), 0, &lengths[i]);
    }
    if (Succeeded(result))
        result = Polled([&] { return SQLExecute(fStatement); });
    return TakeResult(result, error);
}

// Binds input, output and two-way parameters, executes, feeds the binary inputs on request and
// writes the returned values back into the same vector. The caller's parameters are therefore
// changed, and their buffers must stay in place until the call ends.
bool CODBCRecordSet::ExecutePrepared(std::vector<CODBCParameter>& parameters, CODBCError* error)
{
    if (fStatement == SQL_NULL_HSTMT) {
        error->allocation = true;
        return false;
    }
    // A statement that gave a result is prepared afresh: not every driver
    // runs a closed query again with new parameters.
    if (fPending || fColumns > 0) {
        (void)SQLFreeStmt(fStatement, SQL_CLOSE);   // a cursor that will not close fails the prepare below
        // The text is the one Prepare kept. The descriptions of the markers stay valid, because
        // the statement text is the same.
        std::vector<SQLCHAR> statement(fText.begin(), fText.end());
        statement.push_back(0);
        const SQLRETURN prepared = Polled([&] { return SQLPrepare(fStatement, statement.data(), SQL_NTS); });
        if (!Succeeded(prepared)) {
            *error = ReadODBCDiagnostic(SQL_HANDLE_STMT, fStatement);
            return false;
        }
    }
    fPending = false;
    DropParameterSet();
    // Must follow the prepare, as the driver can describe only the markers of a prepared
    // statement, and precede the bindings that use the answers.
    DescribeParams(parameters.size());
    // The buffers and their lengths live until the execution is done: a
    // parameter that comes back gets its room first; a binary input goes at
    // execution, its place in the list its token.
    std::vector<SQLLEN> lengths(parameters.size());
    SQLRETURN result = SQL_SUCCESS;
    for (size_t i = 0; i < parameters.size() && Succeeded(result); ++i) {
        CODBCParameter& parameter = parameters[i];
        const bool binary = parameter.cType == SQL_C_BINARY;
        const bool comesBack = parameter.direction != SQL_PARAM_INPUT;
        // A binary value that comes back is bound directly, because its buffer must also receive
        // the result. A NULL has no bytes to send later.
        const bool atExecution = binary && !comesBack && !parameter.null;
        const size_t sent = parameter.null || parameter.direction == SQL_PARAM_OUTPUT ? 0 : parameter.bytes.size();
        if (comesBack)
            parameter.bytes.resize(std::max(sent, parameter.room) + 1, 0);
        // A binary input of 5 bytes gets the length -105, the ODBC code for data at execution with
        // its size. A pure output goes in as NULL, and the driver overwrites the entry with the
        // returned length.
        lengths[i] = parameter.null || parameter.direction == SQL_PARAM_OUTPUT ? SQL_NULL_DATA
            : atExecution                                                    ? SQL_LEN_DATA_AT_EXEC(SQLLEN(sent))
                                                                             : SQLLEN(sent);
        // The extra byte added for the terminator is not part of the size declared: a two-way abc
        // with room 10 has an 11-byte buffer, length 3 and size 10.
        const MarkerType marker = TypeOfMarker(i, binary, atExecution,
            std::max<SQLULEN>(comesBack ? parameter.bytes.size() - 1 : sent, 1));
        const SQLSMALLINT sqlType = marker.type;
        const SQLULEN size = marker.size;
        const SQLSMALLINT digits = marker.digits;
        // For data sent at execution the pointer is no address but the token i + 1. Counting from
        // 1 keeps the first token from being a null pointer.
        result = SQLBindParameter(fStatement, SQLUSMALLINT(i + 1), parameter.direction,
            binary ? SQL_C_BINARY : SQL_C_CHAR, sqlType, size, digits,
            atExecution ? reinterpret_cast<SQLPOINTER>(i + 1) : parameter.bytes.data(),
            comesBack ? SQLLEN(parameter.bytes.size()) : SQLLEN(sent), &lengths[i]);
    }
    if (Succeeded(result))
        result = Polled([&] { return SQLExecute(fStatement); });
    // The driver asks for each parameter sent at execution by its token;
    // its bytes go in pieces.
    while (result == SQL_NEED_DATA) {
        SQLPOINTER token = nullptr;
        // Each call finishes the previous parameter and names the next one. After the last it runs
        // the statement, so any answer but SQL_NEED_DATA is the result of the execution itself.
        result = Polled([&] { return SQLParamData(fStatement, &token); });
        if (result != SQL_NEED_DATA)
            break;
        const auto index = reinterpret_cast<uintptr_t>(token);
        if (index < 1 || index > parameters.size()) {
            *error = CODBCError{false, "HY000", 0, "the driver asked for a parameter that was not bound"};
            (void)SQLCancel(fStatement);   // the statement is given up either way
            return false;
        }
        const std::string& bytes = parameters[index - 1].bytes;
        result = SQL_SUCCESS;
        // A value of 10000 bytes goes as pieces of 4096, 4096 and 1808.
        for (size_t at = 0; at < bytes.size() && Succeeded(result);) {
            const size_t piece = std::min(kPieceSize, bytes.size() - at);
            result = Polled([&] {
                return SQLPutData(fStatement, const_cast<char*>(bytes.data() + at), SQLLEN(piece));
            });
            // Advanced only after Polled returns, so that a repeated try sends the same piece from
            // the same address.
            at += piece;
        }
        // The loop above sends nothing for an empty value; one call with length zero tells the
        // driver that the value is there and empty.
        if (bytes.empty())
            result = Polled([&] { return SQLPutData(fStatement, const_cast<char*>(bytes.data()), 0); });
        if (!Succeeded(result))
            break;
        // Sends the loop back to SQLParamData, which alone can say whether another parameter is
        // wanted.
        result = SQL_NEED_DATA;
    }
    const bool done = TakeResult(result, error);
    // What came back: the bytes the driver wrote (a text without the
    // terminator it added), or NULL.
    for (size_t i = 0; i < parameters.size(); ++i) {
        CODBCParameter& parameter = parameters[i];
        if (parameter.direction == SQL_PARAM_INPUT)
            continue;
        parameter.null = lengths[i] == SQL_NULL_DATA;
        const size_t room = parameter.bytes.size() - 1;
        // On truncation the driver reports the full length, not what it wrote: 25 bytes reported
        // for a room of 10 keep 10. The last byte of the buffer belongs to the terminator and is
        // never counted.
        const size_t got = parameter.null || lengths[i] < 0 ? 0 : std::min(size_t(lengths[i]), room);
        parameter.bytes.resize(done ? got : 0);
    }
    return done;
}

// Asks the driver instead of using fColumns, so it can answer after Prepare, before anything has
// been executed.
int16_t CODBCRecordSet::CountResultColumns() const
{
    SQLSMALLINT columns = 0;
    if (fStatement == SQL_NULL_HSTMT || !Succeeded(SQLNumResultCols(fStatement, &columns)))
        return 0;
    return columns;
}

// Asks once for each prepared statement; Reset clears fDescribed. The list may end up shorter than
// count or empty, and TypeOfMarker then falls back to types taken from the values.
void CODBCRecordSet::DescribeParams(size_t count)
{
    if (fDescribed)
        return;
    fDescribed = true;
    fDescriptions.clear();
    if (fStatement == SQL_NULL_HSTMT || !fDatabase.SupportsFunction(SQL_API_SQLDESCRIBEPARAM))
        return;
    for (size_t i = 0; i < count; ++i) {
        MarkerDescription description;
        SQLSMALLINT nullable = 0;
        // A driver that cannot describe the markers of this statement (a
        // procedure call with output arguments, say) takes the parameters
        // as the values give them.
        if (!Succeeded(SQLDescribeParam(fStatement, SQLUSMALLINT(i + 1), &description.type, &description.size,
                &description.digits, &nullable)))
            break;
        // The position in this list is the marker's index, which is why the loop above stops at
        // the first refusal: skipping one marker would shift all the later ones.
        fDescriptions.push_back(description);
    }
}

// Chooses the SQL type, size and digits for one binding. It starts from the kind and size of the
// value and lets the driver's description override them where the two agree in kind.
CODBCRecordSet::MarkerType CODBCRecordSet::TypeOfMarker(size_t index, bool binary, bool atExecution,
    SQLULEN size) const
{
    MarkerType marker;
    marker.type = binary ? (atExecution ? SQL_LONGVARBINARY : SQL_VARBINARY) : SQL_VARCHAR;
    marker.size = size;
    if (index >= fDescriptions.size())
        return marker;
    const MarkerDescription& described = fDescriptions[index];
    const SQLSMALLINT type = described.type;
    const bool charType = type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR;
    const bool binaryType = type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
    // Bytes go as bytes whatever the driver guesses for a marker it cannot
    // type; a text takes the type described.
    if (!binary || binaryType) {
        marker.type = type;
        // A character size smaller than the value is ignored: a text of 5 for a described
        // VARCHAR(3) is declared as 5, while for a VARCHAR(20) it is declared as 20. A size of
        // zero means the driver knows none.
        if (described.size > 0 && !(charType && described.size < size))
            marker.size = described.size;
    }
    // ODBC reads character data bound to a binary type as hexadecimal digits, so text is declared
    // as VARCHAR instead.
    if (!binary && binaryType)
        marker.type = SQL_VARCHAR;
    marker.digits = std::max<SQLSMALLINT>(described.digits, 0);
    return marker;
}

// Runs all rows in one execution. True with *whole false means that the set did not qualify and no
// row was run, so the caller still has to send the rows itself; an empty set answers the same way.
// With *whole true the return value is the outcome of the whole set.
bool CODBCRecordSet::ExecuteParameterSet(const std::vector<std::vector<CODBCParameter>>& rows, bool* whole,
    CODBCError* error)
{
    *whole = false;
    if (fStatement == SQL_NULL_HSTMT) {
        error->allocation = true;
        return false;
    }
    if (rows.empty())
        return true;
    const size_t count = rows.size();
    const size_t parameters = rows.front().size();
    // Each parameter's rows: of one kind, as wide as its longest value.
    std::vector<bool> binary(parameters, false);
    std::vector<size_t> widths(parameters, 1);
    // These checks finish before the statement is touched. A NULL has no kind and no width: the
    // rows (a, NULL) and (bcd, x) give widths 3 and 1. Widths start at 1 so that every element
    // takes some space.
    for (size_t p = 0; p < parameters; ++p) {
        bool kindSeen = false;
        for (const std::vector<CODBCParameter>& row : rows) {
            if (row.size() != parameters)
                return true;
            const CODBCParameter& value = row[p];
            if (value.direction != SQL_PARAM_INPUT)
                return true;
            if (value.null)
                continue;
            const bool bytes = value.cType == SQL_C_BINARY;
            if (kindSeen && bytes != binary[p])
                return true;
            kindSeen = true;
            binary[p] = bytes;
            widths[p] = std::max(widths[p], value.bytes.size());
        }
    }
    // A set whose buffers would be too large goes row by row.
    size_t room = 0;
    // Dividing first keeps width * count from overflowing: with 1000000 rows a width above 67 is
    // refused. The sum is checked after each step and so stays small as well. count is not zero,
    // since an empty set has already returned.
    for (const size_t width : widths) {
        if (width > kLargestParameterSet / count)
            return true;
        room += width * count;
        if (room > kLargestParameterSet)
            return true;
    }
    if (fPending) {
        (void)SQLFreeStmt(fStatement, SQL_CLOSE);   // a cursor that will not close fails the execution below
        fPending = false;
    }
    DropParameterSet();
    const SQLRETURN sized = SQLSetStmtAttr(fStatement, SQL_ATTR_PARAMSET_SIZE,
        reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(count)), 0);
    // Plain success is taken at its word. Success with information may mean that the driver
    // changed the value, so the size is read back and compared.
    if (sized != SQL_SUCCESS) {
        // A driver may take another size than the one asked: only the
        // size read back counts.
        SQLULEN taken = 0;
        if (!Succeeded(sized)
            || !Succeeded(SQLGetStmtAttr(fStatement, SQL_ATTR_PARAMSET_SIZE, &taken, SQL_IS_UINTEGER, nullptr))
            || taken != count) {
            (void)SQLSetStmtAttr(fStatement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);   // rows go one by one now
            return true;
        }
    }
    DescribeParams(parameters);
    // Column-wise buffers, one element of the parameter's width per row;
    // they and the row states live until the set's last result is read.
    fSet = std::make_unique<ParameterSetBuffers>();
    ParameterSetBuffers& set = *fSet;
    set.values.resize(parameters);
    // Every entry starts as NULL, so the copy loop can simply skip null values.
    set.lengths.assign(parameters, std::vector<SQLLEN>(count, SQL_NULL_DATA));
    // Rows the driver does not report keep the unused state and are not mistaken for failed ones.
    set.states.assign(count, SQL_PARAM_UNUSED);
    // The driver keeps these addresses and may write to them while later results are read. That is
    // why the buffers belong to fSet and not to this call.
    SQLRETURN result = SQLSetStmtAttr(fStatement, SQL_ATTR_PARAM_STATUS_PTR, set.states.data(), 0);
    if (Succeeded(result))
        result = SQLSetStmtAttr(fStatement, SQL_ATTR_PARAMS_PROCESSED_PTR, &set.processed, 0);
    for (size_t p = 0; p < parameters && Succeeded(result); ++p) {
        const size_t width = widths[p];
        // Row r starts at r * width. With width 3 the rows a and bcd take six bytes, the first
        // padded with zeros, and the lengths 1 and 3 tell the driver what counts.
        set.values[p].assign(width * count, 0);
        for (size_t r = 0; r < count; ++r) {
            const CODBCParameter& value = rows[r][p];
            if (value.null)
                continue;
            std::memcpy(set.values[p].data() + r * width, value.bytes.data(), value.bytes.size());
            set.lengths[p][r] = SQLLEN(value.bytes.size());
        }
        const MarkerType marker = TypeOfMarker(p, binary[p], /*atExecution=*/false, width);
        result = SQLBindParameter(fStatement, SQLUSMALLINT(p + 1), SQL_PARAM_INPUT,
            binary[p] ? SQL_C_BINARY : SQL_C_CHAR, marker.type, marker.size, marker.digits, set.values[p].data(),
            SQLLEN(width), set.lengths[p].data());
    }
    if (Succeeded(result))
        result = Polled([&] { return SQLExecute(fStatement); });
    *whole = true;
    // The set counts as tried from here on, even if a binding above failed, so a failure is
    // reported as an error and not as a request to send the rows singly.
    bool done = TakeResult(result, error);
    // Without result columns, whatever else the driver gives for the set
    // (the rows' counts, a later row's failure) is read now.
    for (bool more = done && !fPending; more;) {
        const SQLRETURN next = Polled([&] { return SQLMoreResults(fStatement); });
        if (next == SQL_NO_DATA)
            break;
        if (!Succeeded(next)) {
            *error = ReadODBCDiagnostic(SQL_HANDLE_STMT, fStatement);
            done = false;
            break;
        }
    }
    // A row the driver could not run fails the set, whatever the whole
    // execution answered.
    if (done)
        for (size_t r = 0; r < count && r < set.processed; ++r)
            if (set.states[r] == SQL_PARAM_ERROR) {
                *error = ReadODBCDiagnostic(SQL_HANDLE_STMT, fStatement);
                // The driver may mark a row as failed and yet leave the diagnostic blank. The
                // message then names the row counted from 1, so index 4 is reported as row 5.
                if (error->state.empty() || error->message.empty())
                    *error = CODBCError{false, "HY000", 0,
                        "row " + std::to_string(r + 1) + " of the parameters could not be run"};
                done = false;
                break;
            }
    // A result still to read keeps the buffers; otherwise they go now.
    if (!done || !fPending)
        DropParameterSet();
    return done;
}

// Does nothing unless a parameter set is held, so every execution can call it first. The
// statement's pointers are taken back before the memory is freed, since the driver could otherwise
// write to it later.
void CODBCRecordSet::DropParameterSet()
{
    if (!fSet)
        return;
    if (fStatement != SQL_NULL_HSTMT) {
        (void)SQLFreeStmt(fStatement, SQL_RESET_PARAMS);   // the bindings are made anew by every execution
        (void)SQLSetStmtAttr(fStatement, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);   // no row states are kept
        (void)SQLSetStmtAttr(fStatement, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);   // nor the count
        (void)SQLSetStmtAttr(fStatement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);   // one row by default
    }
    fSet.reset();
}

// Moves to the next result that has columns, passing over those that carry only a row count. True
// with *got false means there are no more.
bool CODBCRecordSet::MoreResults(bool* got, CODBCError* error)
{
    *got = false;
    if (fStatement == SQL_NULL_HSTMT)
        return true;
    for (;;) {
        const SQLRETURN result = Polled([&] { return SQLMoreResults(fStatement); });
        if (result == SQL_NO_DATA) {
            // As at the end of a fetch: the result stays, read to its end.
            fAtEnd = true;
            DropParameterSet();
            return true;
        }
        // TakeResult also refreshes the column count and clears fAtEnd, so Fetch can read the new
        // result from its start.
        if (!TakeResult(result, error)) {
            // With nothing pending, a later Fetch reports no row instead of going to the driver.
            fPending = false;
            DropParameterSet();
            return false;
        }
        if (fPending) {
            *got = true;
            return true;
        }
    }
}

// Turns the answer of an execution into the state Fetch relies on: having columns means having
// rows to read. SQL_NO_DATA is accepted, because an update or delete that touches no row may
// answer so. On failure the earlier state is left alone.
bool CODBCRecordSet::TakeResult(SQLRETURN result, CODBCError* error)
{
    if (!Succeeded(result) && result != SQL_NO_DATA) {
        *error = ReadODBCDiagnostic(SQL_HANDLE_STMT, fStatement);
        return false;
    }
    SQLSMALLINT columns = 0;
    if (!Succeeded(SQLNumResultCols(fStatement, &columns))) {
        *error = ReadODBCDiagnostic(SQL_HANDLE_STMT, fStatement);
        return false;
    }
    fColumns = columns;
    fPending = columns > 0;
    fAtEnd = false;
    return true;
}

// Uses this record set's own statement and resets it before and after, so a prepared text or open
// result is lost. After a failure the list may hold the names read before it.
bool CODBCRecordSet::ListTables(std::vector<std::string>* names, CODBCError* error)
{
    names->clear();
    Reset();
    if (!AllocStatement(error) || !ApplyAttributes(error))
        return false;
    SQLCHAR type[] = "TABLE";
    const SQLRETURN result = Polled(
        [&] { return SQLTables(fStatement, nullptr, 0, nullptr, 0, nullptr, 0, type, SQL_NTS); });
    bool done = TakeResult(result, error);
    for (bool got = true; done;) {
        done = Fetch(&got, error);
        if (!done || !got)
            break;
        std::string name;
        bool null = false;
        // Column 3 of the SQLTables result is the table name.
        done = ColumnText(3, &name, &null, error);
        if (done && !null)
            names->push_back(std::move(name));
    }
    Reset();
    return done;
}

// Describes the current result, with columns counted from 1. After a failure the list holds the
// columns before the one that failed.
bool CODBCRecordSet::DescribeColumns(std::vector<ColumnsInfo>* columns, CODBCError* error) const
{
    columns->clear();
    for (int16_t n = 1; n <= fColumns; ++n) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = SQL_VARCHAR;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
        if (!Succeeded(SQLDescribeCol(fStatement, SQLUSMALLINT(n), name, sizeof name, &nameLength, &type, &size,
                &digits, &nullable))) {
            *error = ReadODBCDiagnostic(SQL_HANDLE_STMT, fStatement);
            return false;
        }
        ColumnsInfo info;
        info.ordinal = n;
        // The driver reports the full length even for a name it cut: 300 is limited to the 255
        // characters that fit beside the terminator.
        info.name.assign(reinterpret_cast<const char*>(name), size_t(std::clamp<SQLSMALLINT>(nameLength, 0, 255)));
        info.dataType = type;
        // Long types can report sizes beyond 32 bits signed; 4294967295 becomes 2147483647 instead
        // of turning negative.
        info.columnSize = int32_t(std::min<SQLULEN>(size, 0x7FFFFFFF));
        info.decimalDigits = digits;
        info.nullable = nullable == SQL_NO_NULLS ? "NO" : nullable == SQL_NULLABLE ? "YES" : "";
        columns->push_back(std::move(info));
    }
    return true;
}

// With parameters the text is prepared first; without any it runs directly. The direct way leaves
// fText empty, so an ExecutePrepared needs a Prepare of its own before it.
bool CODBCRecordSet::Execute(const std::string& text, const std::vector<std::unique_ptr<std::string>>& parameters,
    CODBCError* error)
{
    if (!parameters.empty())
        return Prepare(text, error) && ExecutePrepared(parameters, error);
    Reset();
    if (!AllocStatement(error) || !ApplyAttributes(error))
        return false;
    std::vector<SQLCHAR> statement(text.begin(), text.end());
    statement.push_back(0);
    return TakeResult(Polled([&] { return SQLExecDirect(fStatement, statement.data(), SQL_NTS); }), error);
}

SQLSMALLINT CODBCRecordSet::ColumnType(int16_t column) const
{
    // The name is not wanted. A truncated one makes the call answer success with information,
    // which Succeeded accepts, so two bytes are enough.
    SQLCHAR name[2];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT type = SQL_CHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    if (!Succeeded(SQLDescribeCol(fStatement, SQLUSMALLINT(column), name, sizeof name, &nameLength, &type, &size,
            &digits, &nullable)))
        return SQL_CHAR;
    return type;
}

// True with *got false means the end of the rows, or that there is no result to read. Once fAtEnd
// is set the driver is not asked again until a new execution or MoreResults clears it.
bool CODBCRecordSet::Fetch(bool* got, CODBCError* error)
{
    *got = false;
    if (!fPending || fAtEnd)
        return true;
    const SQLRETURN result = Polled([&] { return SQLFetch(fStatement); });
    if (result == SQL_NO_DATA) {
        fAtEnd = true;
        return true;
    }
    if (!Succeeded(result)) {
        *error = ReadODBCDiagnostic(SQL_HANDLE_STMT, fStatement);
        return false;
    }
    *got = true;
    return true;
}

bool CODBCRecordSet::ColumnText(int16_t column, std::string* text, bool* null, CODBCError* error)
{
    return ColumnData(column, SQL_C_CHAR, text, null, error);
}

// Asking for SQL_C_BINARY gives the stored bytes; as text the driver would turn a binary column
// into hexadecimal digits.
bool CODBCRecordSet::ColumnBytes(int16_t column, std::string* bytes, bool* null, CODBCError* error)
{
    return ColumnData(column, SQL_C_BINARY, bytes, null, error);
}

// Collects one column of the current row in pieces, each SQLGetData continuing where the last one
// stopped. A column already read to its end gives SQL_NO_DATA, so a second read in the same row
// yields empty data.
bool CODBCRecordSet::ColumnData(int16_t column, SQLSMALLINT cType, std::string* data, bool* null, CODBCError* error)
{
    data->clear();
    *null = false;
    // A piece of text holds at most its size less the terminating zero; a
    // piece of bytes is all data.
    const size_t terminator = cType == SQL_C_CHAR ? 1 : 0;
    char piece[4096];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN result = Polled([&] {
            return SQLGetData(fStatement, SQLUSMALLINT(column), cType, piece, sizeof piece, &indicator);
        });
        // Also ends a value whose last piece came with a warning, as the loop then asks once more
        // and finds nothing left.
        if (result == SQL_NO_DATA)
            return true;
        if (!Succeeded(result)) {
            *error = ReadODBCDiagnostic(SQL_HANDLE_STMT, fStatement);
            return false;
        }
        if (indicator == SQL_NULL_DATA) {
            *null = true;
            return true;
        }
        // The indicator is what remained before this call, not what was written. A text of 10000
        // gives 10000, 5905 and 1810, and so pieces of 4095, 4095 and 1810. SQL_NO_TOTAL is
        // negative and must be tested before the conversion to size_t; it means that the piece is
        // full.
        const size_t n = indicator == SQL_NO_TOTAL || indicator > SQLLEN(sizeof piece - terminator)
            ? sizeof piece - terminator
            : size_t(indicator);
        data->append(piece, n);
        // Success with information signals a cut piece, so only plain success ends the value here.
        if (result == SQL_SUCCESS)
            return true;
    }
}
