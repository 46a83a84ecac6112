// Fuzz target: the texts the ODBC commands send to a driver. The first byte
// chooses: 0 a statement text, whose references ("<<" name ">>" outside
// quoted literals) become markers: every marker added stands for one
// reference, and the literals come out as they went in; 1 a value of a
// connection string, which must read back as the one value it was, however
// the driver manager splits attributes at semicolons; 2 a time a driver
// gives as text, which reads as a count of seconds that is never negative.
#include "importexport/odbc/ODBCClient.h"
#include "importexport/odbc/ODBCCommands.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzzodbcstatement {

size_t Count(const std::string& text, char c)
{
    size_t n = 0;
    for (char d : text)
        n += d == c ? 1 : 0;
    return n;
}

// The value of an attribute as the ODBC syntax reads it back: braced, to
// the brace that is not doubled; else to the semicolon.
std::string ReadBack(const std::string& written, size_t* end)
{
    std::string value;
    if (!written.empty() && written[0] == '{') {
        size_t i = 1;
        for (; i < written.size(); ++i) {
            if (written[i] == '}') {
                if (i + 1 < written.size() && written[i + 1] == '}') {
                    value.push_back('}');
                    ++i;
                    continue;
                }
                break;
            }
            value.push_back(written[i]);
        }
        *end = i + 1;
        return value;
    }
    const size_t semicolon = written.find(';');
    *end = semicolon == std::string::npos ? written.size() : semicolon;
    return written.substr(0, *end);
}

} // namespace fuzzodbcstatement

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzzodbcstatement;
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 3 == 2) {
        if (ODBCTimeSeconds(text) < 0)
            std::abort();
        return 0;
    }
    if (data[0] % 3 == 0) {
        const ParsedStatement parsed = ParseStatement(text);
        // Each reference takes "<<", its name and ">>" away and puts one
        // marker in; apostrophes are kept (no name holds one).
        size_t inNames = 0;
        for (const std::string& name : parsed.references)
            inNames += Count(name, '?') + Count(name, '\'');
        if (Count(parsed.text, '?') + inNames != Count(text, '?') + parsed.references.size())
            std::abort();
        if (Count(parsed.text, '\'') != Count(text, '\''))
            std::abort();
        size_t removed = 0;
        for (const std::string& name : parsed.references)
            removed += name.size() + 4 - 1;
        if (parsed.text.size() + removed != text.size())
            std::abort();
        return 0;
    }
    const std::string written = ConnectionStringValue(text);
    size_t end = 0;
    if (ReadBack(written, &end) != text || end != written.size())
        std::abort();
    return 0;
}
