// A delimited export of 650 records, in the built kqclient against the
// built kqserver, goes in chunks (50, then 200 each): each chunk's request
// for the next chunk's values, and the selection states behind it, leave
// before the chunk is written, and the next chunk takes their replies. The
// document holds every record once, in the selection's order (the order
// of the numbers and the reverse one), and the server's request log shows
// each chunk asked for once: a reply asked for ahead and then not used
// would show as the chunk asked for again.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace exportchunks {

const char* const kChunksStructure = R"(
table Rows
    field Name alpha length 20
    field Age longint
    field Score longint
end

method "Chunks out"
    $folder:=Temporary folder
    For($i;1;650)
        Prepare new record([Rows])
        [Rows]Name:="R"+Value to text($i)
        [Rows]Age:=$i
        [Rows]Score:=$i*7
        Save record([Rows])
    End for
    Select all records([Rows])
    Set log file("chunks-up.log")
    Export text([Rows];$folder+"rows-up.txt")
    vUp:=OK
    Set log file("*")
    Sort by fields([Rows]Age;<)
    Set log file("chunks-down.log")
    Export text([Rows];$folder+"rows-down.txt")
    vDown:=OK
    Set log file("*")
    Quit
end method

user Chunks password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chunks out"
)";

class ExportChunksTest : public ServedSampleTest {
protected:
    ExportChunksTest()
    {
        fStructureOptions = kChunksStructure;
        fQuickStart = true;
    }

    static std::string Variable(const std::string& output, const std::string& name)
    {
        const std::string key = "kqclient: variable " + name + " = ";
        const size_t at = output.find(key);
        if (at == std::string::npos)
            return "<" + name + " not set>";
        const size_t end = output.find('\n', at + key.size());
        return output.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
    }

    static std::string Whole(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    // The requests of a code in one of the server's request logs.
    int32_t Requests(const std::string& log, int16_t code) const
    {
        std::istringstream lines(Whole(fFolder + "/served/Logs/" + log));
        const std::string key = " request " + std::to_string(code) + " error 0";
        int32_t n = 0;
        for (std::string line; std::getline(lines, line);)
            n += line.find(key) != std::string::npos ? 1 : 0;
        return n;
    }
};

} // namespace exportchunks

using exportchunks::ExportChunksTest;

TEST_F(ExportChunksTest, EveryChunkIsAskedForOnceAndEveryRecordWrittenInItsPlace)
{
    int32_t status = -1;
    const std::string out = RunClient("Chunks", "alice-pw", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    EXPECT_EQ(out.find("language error"), std::string::npos) << out;
    const struct {
        const char* variable;
        const char* document;
        const char* log;
        bool reversed;
    } kRuns[] = {
        {"vUp", "rows-up.txt", "chunks-up.log", false},
        {"vDown", "rows-down.txt", "chunks-down.log", true},
    };
    for (const auto& run : kRuns) {
        SCOPED_TRACE(run.document);
        EXPECT_EQ(Variable(out, run.variable), "1") << out;
        std::string expected;
        for (int i = 1; i <= 650; ++i) {
            const int n = run.reversed ? 651 - i : i;
            expected += "R" + std::to_string(n) + "\t" + std::to_string(n) + "\t" + std::to_string(n * 7) + "\r\n";
        }
        std::string written = Whole(fFolder + "/tmp/" + run.document);
        // The line ends of the platform the client writes for.
        if (written.find("\r\n") == std::string::npos) {
            std::string crlf;
            for (char c : written)
                crlf += c == '\r' ? std::string("\r\n") : std::string(1, c);
            written = crlf;
        }
        EXPECT_EQ(written, expected);
        // 50 + 3 x 200 records: four chunks, each with its selection states.
        constexpr int16_t kSelectionToArrays = 91;
        constexpr int16_t kSelectionStates = 23;
        EXPECT_EQ(Requests(run.log, kSelectionToArrays), 4) << Whole(fFolder + "/served/Logs/" + run.log);
        EXPECT_EQ(Requests(run.log, kSelectionStates), 4) << Whole(fFolder + "/served/Logs/" + run.log);
    }
}
