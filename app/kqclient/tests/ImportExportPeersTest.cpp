// Records out to and in from the programs people open them with, in the
// built kqclient against the built kqserver: a user's start-up method fills
// a small table with awkward values (letters with accents, quotes and
// semicolons, a tab and line breaks, empty and long values, values that
// look like formulas, dates and reals), exports it as delimited text, DIF,
// SYLK and DBF and imports each document back into the emptied table;
// LibreOffice Calc, Gnumeric's ssconvert (DIF and SYLK) and Python's dbfread
// (DBF, with its field types) read each document to the same cells; the
// documents LibreOffice writes in each format from the same records are
// imported by a second user's method to the same records; damaged
// documents import nothing and say why.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/native/NativeSpawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace importexportpeers {

// The table, the methods and their users (Alice's password). The records
// are written in the method with the Mac character codes of their letters.
const char* const kPeersStructure = R"(
table Peers
    field Name alpha length 80
    field City alpha length 30
    field Amount real
    field Count longint
    field Born date
end

method "Peer record"
    Prepare new record([Peers])
    [Peers]Name:=$1
    [Peers]City:=$2
    [Peers]Amount:=$3
    [Peers]Count:=$4
    [Peers]Born:=$5
    Save record([Peers])
end method

method "Peers dump"
    $folder:=Temporary folder
    Select all records([Peers])
    Sort by fields([Peers]Count)
    $dump:=""
    First record([Peers])
    For($i;1;Records in selection([Peers]))
        $dump:=$dump+"{"+[Peers]Name+"|"+[Peers]City+"|"+Value to text([Peers]Amount)+"|"+Value to text([Peers]Count)+"|"+Value to text([Peers]Born)+"|"+Value to text(Year of([Peers]Born))+"}"
        Next record([Peers])
    End for
    Text to BLOB($dump;$blob;3)
    BLOB to document($folder+$1+".dump";$blob)
    $0:=Value to text(Records in table([Peers]))
end method

method "Peers emptied"
    Select all records([Peers])
    Delete selection([Peers])
end method

method "Catch peers error"
    vPeersError:=ERROR
end method

method "Peers out"
    $folder:=Temporary folder
    Set default table([Peers])
    Peer record("Jos"+Character(142)+" M"+Character(159)+"ller";"Z"+Character(159)+"rich";1234.5;1;Text to date("5/17/1990"))
    Peer record("O"+Character(34)+"Brien; "+Character(34)+"the one"+Character(34);"Gen"+Character(143)+"ve";-0.25;2;Text to date("12/31/1999"))
    Peer record("Tab"+Character(9)+"and"+Character(13)+"break"+Character(10)+"end";"";0;3;Text to date("0/0/0"))
    Peer record("=1+1";"+41 Bern";1000000;4;Text to date("2/29/2024"))
    Peer record("L234567890L234567890L234567890L234567890L234567890L234567890L234567890L234567890";"@home";3.125;2147483647;Text to date("1/1/2000"))
    Peer record("";"-";2.5;-6;Text to date("7/4/1976"))
    vOut:=Peers dump("out")
    Select all records([Peers])
    Export text([Peers];$folder+"peers.txt")
    Export DIF([Peers];$folder+"peers.dif")
    Export SYLK([Peers];$folder+"peers.slk")
    Set BLOB size($settings;0)
    Export data($folder+"peers.fix";$settings)
    $at:=9
    Integer to BLOB(4;$settings;2;$at)
    Export data($folder+"peers.dbf";$settings)
    Peers emptied
    Import text([Peers];$folder+"peers.txt")
    vBackText:=Value to text(OK)+" "+Peers dump("back-text")
    Peers emptied
    Import DIF([Peers];$folder+"peers.dif")
    vBackDif:=Value to text(OK)+" "+Peers dump("back-dif")
    Peers emptied
    Import SYLK([Peers];$folder+"peers.slk")
    vBackSylk:=Value to text(OK)+" "+Peers dump("back-sylk")
    Peers emptied
    Set BLOB size($found;0)
    Import data($folder+"peers.dbf";$found)
    vBackDbf:=Value to text(OK)+" "+Peers dump("back-dbf")
    Peers emptied
    Quit
end method

method "Peers in"
    $folder:=Temporary folder
    Set default table([Peers])
    FLDdelimit:=9
    RECdelimit:=10
    Import text([Peers];$folder+"calc.txt")
    vCalcText:=Value to text(OK)+" "+Peers dump("calc-text")
    Peers emptied
    Import DIF([Peers];$folder+"calc.dif")
    vCalcDif:=Value to text(OK)+" "+Peers dump("calc-dif")
    Peers emptied
    Import SYLK([Peers];$folder+"calc.slk")
    vCalcSylk:=Value to text(OK)+" "+Peers dump("calc-sylk")
    Peers emptied
    Set BLOB size($found;0)
    Import data($folder+"calc.dbf";$found)
    vCalcDbf:=Value to text(OK)+" "+Peers dump("calc-dbf")
    Peers emptied
    FLDdelimit:=9
    RECdelimit:=13
    Install error handler("Catch peers error")
    vPeersError:=0
    Import DIF([Peers];$folder+"cut.dif")
    vCut:=Value to text(OK)+" "+Value to text(vPeersError)+" "+Value to text(Records in table([Peers]))
    vPeersError:=0
    Set BLOB size($found;0)
    Import data($folder+"lying.dbf";$found)
    vLying:=Value to text(OK)+" "+Value to text(vPeersError)+" "+Value to text(Records in table([Peers]))
    vPeersError:=0
    Import text([Peers];$folder+"late.txt")
    vLate:=Value to text(OK)+" "+Value to text(vPeersError)+" "+Value to text(Records in table([Peers]))
    Install error handler("")
    Quit
end method

user PeerOut password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Peers out"
user PeerIn password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Peers in"
)";

// A record as the peers show it (UTF-8); a null date has year 0.
struct Peer {
    std::string name;
    std::string city;
    double amount;
    long long count;
    int year, month, day;
};

const std::string kLong = "L234567890L234567890L234567890L234567890L234567890L234567890L234567890L234567890";

// The method's records, in the order of their counts (the dumps' order).
const std::vector<Peer> kPeers = {
    {"", "-", 2.5, -6, 1976, 7, 4},
    {"Jos\xC3\xA9 M\xC3\xBCller", "Z\xC3\xBCrich", 1234.5, 1, 1990, 5, 17},
    {"O\"Brien; \"the one\"", "Gen\xC3\xA8ve", -0.25, 2, 1999, 12, 31},
    {"Tab\tand\rbreak\nend", "", 0, 3, 0, 0, 0},
    {"=1+1", "+41 Bern", 1000000, 4, 2024, 2, 29},
    {kLong, "@home", 3.125, 2147483647, 2000, 1, 1},
};

// Tabs and line breaks as the text-like formats write them.
std::string Spaced(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return text;
}

bool LooksLikeFormula(const std::string& text)
{
    return !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@');
}

// A letters value as a text or DIF document holds it.
std::string Guarded(const std::string& text)
{
    return LooksLikeFormula(text) ? "'" + text : text;
}

bool Ascii(const std::string& text)
{
    for (char c : text)
        if (uint8_t(c) >= 0x80)
            return false;
    return true;
}

// The rows of a peer's delimited output: fields between quotes may hold
// delimiters, line breaks and doubled quotes.
std::vector<std::vector<std::string>> ReadRows(const std::string& path, char delimiter)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    bool any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field.push_back(c);
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == delimiter) {
            row.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\n') {
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else if (c != '\r') {
            field.push_back(c);
            any = true;
        }
    }
    if (any)
        row.push_back(field), rows.push_back(row);
    return rows;
}

// A date cell: year, month and day, whichever way round the peer shows
// them (Y/M/D or Y-M-D with four digits first, else M/D/Y); two-digit years
// from 1930 to 2029. False when the cell is no date of the three numbers.
bool DateOf(const std::string& cell, int* year, int* month, int* day)
{
    std::vector<int> parts;
    std::vector<size_t> lengths;
    std::string digits;
    for (size_t i = 0; i <= cell.size(); ++i) {
        if (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') {
            digits.push_back(cell[i]);
            continue;
        }
        if (digits.empty())
            return false;
        parts.push_back(std::atoi(digits.c_str()));
        lengths.push_back(digits.size());
        digits.clear();
    }
    if (parts.size() != 3)
        return false;
    if (lengths[0] == 4) {
        *year = parts[0], *month = parts[1], *day = parts[2];
    } else {
        *month = parts[0], *day = parts[1], *year = parts[2];
        if (lengths[2] == 2 && (*month != 0 || *day != 0))
            *year += *year < 30 ? 2000 : 1900;
    }
    return true;
}

struct Shown {
    // How the peer shows the letters of a text or DIF document that
    // guards a value with an apostrophe, and the letters it can show.
    bool keepsApostrophe = true;
    bool guarded = true;
    bool asciiOnly = false;
    bool spaced = true;
    bool quotesDoubled = false;
    bool returnsAsLineFeeds = false;
};

// Compares a peer's rows with the records, cell by cell, in document order
// (the method exported them in the order they were made).
void ExpectCells(const std::vector<std::vector<std::string>>& rows, const Shown& shown, const std::string& peer)
{
    SCOPED_TRACE(peer);
    // Document order: the order the method created the records.
    const int order[] = {1, 2, 3, 4, 5, 0};
    ASSERT_EQ(rows.size(), 6u);
    for (size_t r = 0; r < 6; ++r) {
        const Peer& p = kPeers[size_t(order[r])];
        const std::vector<std::string>& row = rows[r];
        SCOPED_TRACE("row " + std::to_string(r + 1));
        ASSERT_GE(row.size(), 5u);
        const auto letters = [&](const std::string& value) {
            std::string text = shown.spaced ? Spaced(value) : value;
            if (shown.guarded && shown.keepsApostrophe)
                text = Guarded(text);
            if (shown.returnsAsLineFeeds)
                std::replace(text.begin(), text.end(), '\r', '\n');
            if (shown.quotesDoubled) {
                std::string doubled;
                for (char c : text)
                    doubled += c == '"' ? std::string("\"\"") : std::string(1, c);
                text = doubled;
            }
            return text;
        };
        if (!shown.asciiOnly || Ascii(p.name))
            EXPECT_EQ(row[0], letters(p.name));
        if (!shown.asciiOnly || Ascii(p.city))
            EXPECT_EQ(row[1], letters(p.city));
        EXPECT_DOUBLE_EQ(std::strtod(row[2].c_str(), nullptr), p.amount) << row[2];
        EXPECT_EQ(std::strtoll(row[3].c_str(), nullptr, 10), p.count) << row[3];
        int year = -1, month = -1, day = -1;
        if (p.year == 0) {
            // A null date: shown as zeros, or not at all.
            EXPECT_TRUE(row[4].empty() || (DateOf(row[4], &year, &month, &day) && year == 0 && month == 0 && day == 0))
                << row[4];
        } else {
            ASSERT_TRUE(DateOf(row[4], &year, &month, &day)) << row[4];
            EXPECT_EQ(year, p.year) << row[4];
            EXPECT_EQ(month, p.month) << row[4];
            EXPECT_EQ(day, p.day) << row[4];
        }
    }
}

class ImportExportPeersTest : public ServedSampleTest {
protected:
    ImportExportPeersTest()
    {
        fStructureOptions = kPeersStructure;
        fQuickStart = true;
    }

    std::string Docs() const { return fFolder + "/tmp/"; }

    // Runs a peer to its end; its exit status (its output in *output).
    int32_t RunPeer(const std::vector<std::string>& arguments, std::string* output = nullptr)
    {
        NativeChildProcess child;
        NativeSpawnRequest request;
        request.arguments = arguments;
        std::vector<std::string> environment = {"HOME=" + fFolder + "/home", "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
        request.environment = &environment;
        request.pipeOutput = true;
        request.joinError = true;
        request.folder = Docs();
        if (child.Start(request) != 0)
            return -1;
        std::string text;
        char buffer[4096];
        int32_t n;
        while ((n = child.Read(kNativeChildOutput, buffer, sizeof buffer, 300000)) > 0)
            text.append(buffer, size_t(n));
        int32_t status = -1;
        EXPECT_TRUE(child.WaitExit(60000, &status));
        if (output != nullptr)
            *output = text;
        return status;
    }

    // LibreOffice converts a document in the documents' folder, reading it
    // with the filter options given, into the folder named.
    void Calc(const std::string& document, const std::string& infilter, const std::string& target,
        const std::string& folder)
    {
        std::vector<std::string> arguments = {"soffice", "-env:UserInstallation=file://" + fFolder + "/calc-profile",
            "--headless", "--norestore"};
        if (!infilter.empty())
            arguments.push_back("--infilter=" + infilter);
        arguments.insert(arguments.end(), {"--convert-to", target, "--outdir", folder, Docs() + document});
        std::string output;
        ASSERT_EQ(RunPeer(arguments, &output), 0) << output;
    }

    // What LibreOffice shows of one of the documents: its cells as UTF-8.
    std::vector<std::vector<std::string>> CalcCells(const std::string& document, const std::string& infilter,
        const std::string& target = "csv:Text - txt - csv (StarCalc):9,34,76,1")
    {
        const std::string folder = fFolder + "/calc-" + document;
        Calc(document, infilter, target, folder);
        const std::string base = std::filesystem::path(document).stem().string();
        return ReadRows(folder + "/" + base + ".csv", '\t');
    }

    // What ssconvert shows of one of the documents, read in the encoding
    // given.
    std::vector<std::vector<std::string>> GnumericCells(const std::string& document, const std::string& encoding)
    {
        const std::string out = fFolder + "/gnumeric-" + document + ".csv";
        std::string output;
        EXPECT_EQ(RunPeer({"ssconvert", "--import-encoding=" + encoding, Docs() + document, out}, &output), 0)
            << output;
        return ReadRows(out, ',');
    }

    static std::string Variable(const std::string& output, const std::string& name)
    {
        const std::string key = "kqclient: variable " + name + " = ";
        const size_t at = output.find(key);
        if (at == std::string::npos)
            return "<" + name + " not set>";
        const size_t end = output.find("\nkqclient: ", at + key.size());
        return output.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
    }

    // A dump the methods wrote, its Mac letters as UTF-8.
    std::string Dump(const std::string& name)
    {
        std::string text;
        for (char c : Bytes(Docs() + name + ".dump")) {
            const uint8_t u = uint8_t(c);
            char other[8];
            std::snprintf(other, sizeof other, "<%02X>", u);
            text += u == 0x8E ? "\xC3\xA9" : u == 0x9F ? "\xC3\xBC" : u == 0x8F ? "\xC3\xA8" : u < 0x80 ? std::string(1, c)
                                                                                          : std::string(other);
        }
        return text;
    }

    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

// The records a peer wrote, as LibreOffice reads them from a UTF-8 source:
// the letters as the text-like formats hold them (tabs and line breaks as
// spaces), dates as texts unless the target types them.
std::string CalcSource(bool header)
{
    std::string text;
    if (header)
        text += "NAME,C,80\tCITY,C,30\tAMOUNT,N,16,3\tCOUNT,N,11,0\tBORN,D\n";
    for (const Peer& p : kPeers) {
        char amount[64];
        std::snprintf(amount, sizeof amount, "%.10g", p.amount);
        std::string name = "\"";
        for (char c : Spaced(p.name))
            name += c == '"' ? std::string("\"\"") : std::string(1, c);
        name += "\"";
        char date[32] = "";
        if (p.year != 0)
            std::snprintf(date, sizeof date, header ? "%04d-%02d-%02d" : "%02d/%02d/%04d", header ? p.year : p.month,
                header ? p.month : p.day, header ? p.day : p.year);
        text += name + "\t\"" + p.city + "\"\t" + amount + "\t" + std::to_string(p.count) + "\t" + date + "\n";
    }
    return text;
}

TEST_F(ImportExportPeersTest, PeersReadWhatGoesOutAndWhatTheyWriteComesIn)
{
    int32_t status = -1;
    const std::string out = RunClient("PeerOut", "alice-pw", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    EXPECT_EQ(out.find("language error"), std::string::npos) << out;
    // Back from each document: the same records; the text-like formats
    // hold tabs and line breaks as spaces, DBF holds them as they are.
    ASSERT_EQ(Variable(out, "vOut"), "6") << out;
    const std::string records = Dump("out");
    for (const char* format : {"text", "dif", "sylk", "dbf"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(Variable(out, std::string("vBack") + char(std::toupper(format[0])) + (format + 1)), "1 6");
        EXPECT_EQ(Dump(std::string("back-") + format), format == std::string("dbf") ? records : Spaced(records));
    }

    // The peers read our documents to the same cells. The text document's
    // values that a spreadsheet would run as formulas are texts after an
    // apostrophe, which LibreOffice shows; DIF likewise, where ssconvert
    // takes the apostrophe for the mark of a text, and shows doubled quotes
    // as they stand. LibreOffice reads SYLK in UTF-8 alone (our SYLK holds
    // the PC character set): its letters with accents are left to
    // ssconvert.
    Write(Docs() + "peers-txt.csv", Bytes(Docs() + "peers.txt"));   // a name Calc opens as text
    ExpectCells(CalcCells("peers-txt.csv", "CSV:9,34,ANSI,1"), Shown{}, "LibreOffice, text");
    ExpectCells(CalcCells("peers.dif", "DIF:IBMPC_850"), Shown{}, "LibreOffice, DIF");
    Shown gnumericDif;   // ssconvert reads DIF in Latin-1 whatever it is asked for
    gnumericDif.keepsApostrophe = false;
    gnumericDif.quotesDoubled = true;
    gnumericDif.asciiOnly = true;
    ExpectCells(GnumericCells("peers.dif", "CP850"), gnumericDif, "ssconvert, DIF");
    Shown sylk;
    sylk.guarded = false;
    Shown calcSylk = sylk;
    calcSylk.asciiOnly = true;
    ExpectCells(CalcCells("peers.slk", ""), calcSylk, "LibreOffice, SYLK");
    ExpectCells(GnumericCells("peers.slk", "CP1252"), sylk, "ssconvert, SYLK");
    Shown dbf;
    dbf.guarded = false;
    dbf.spaced = false;
    dbf.returnsAsLineFeeds = true;
    // Its values as they are stored (the amounts with more decimals than
    // their fields declare); its cells show a carriage return as a line
    // feed.
    std::vector<std::vector<std::string>> calcDbf =
        CalcCells("peers.dbf", "dBase:MAC", "csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,false");
    ASSERT_FALSE(calcDbf.empty());
    EXPECT_EQ(calcDbf[0], (std::vector<std::string>{"Name,C,80", "City,C,30", "Amount,N,16,2", "Count,N,10,0", "Born,D"}));
    calcDbf.erase(calcDbf.begin());   // the field names and types
    ExpectCells(calcDbf, dbf, "LibreOffice, DBF");
    {
        // dbfread: the field names and types, and the values typed.
        std::string script = "import dbfread, sys, datetime\n"
                             "t = dbfread.DBF(sys.argv[1], encoding='mac_roman')\n"
                             "print([(f.name, f.type, f.length) for f in t.fields])\n"
                             "for r in t:\n"
                             "    print(repr(list(r.values())))\n";
        Write(fFolder + "/dbf.py", script);
        std::string output;
        ASSERT_EQ(RunPeer({"/usr/bin/python3", fFolder + "/dbf.py", Docs() + "peers.dbf"}, &output), 0) << output;
        std::string expected = "[('Name', 'C', 80), ('City', 'C', 30), ('Amount', 'F', 16), ('Count', 'N', 10), "
                               "('Born', 'D', 8)]\n";
        const auto py = [](const std::string& text) {
            std::string quoted = "'";
            for (char c : text)
                quoted += c == '\t' ? std::string("\\t")
                    : c == '\r'     ? std::string("\\r")
                    : c == '\n'     ? std::string("\\n")
                    : c == '\''     ? std::string("\\'")
                                    : std::string(1, c);
            return quoted + "'";
        };
        const int order[] = {1, 2, 3, 4, 5, 0};
        for (int i : order) {
            const Peer& p = kPeers[size_t(i)];
            char amount[64];
            std::snprintf(amount, sizeof amount, "%.10g", p.amount);
            std::string value = amount;
            if (value.find('.') == std::string::npos)
                value += ".0";
            char date[64] = "None";
            if (p.year != 0)
                std::snprintf(date, sizeof date, "datetime.date(%d, %d, %d)", p.year, p.month, p.day);
            expected += "[" + py(p.name) + ", " + py(p.city) + ", " + value + ", " + std::to_string(p.count) + ", "
                + date + "]\n";
        }
        EXPECT_EQ(output, expected);
    }

    // LibreOffice writes the records in each format; they come in.
    Write(Docs() + "source.csv", CalcSource(false));
    Write(Docs() + "typed.csv", CalcSource(true));
    const std::string texts = "CSV:9,34,76,1,1/2/2/2/3/1/4/1/5/2";
    Calc("source.csv", texts, "csv:Text - txt - csv (StarCalc):9,0,MAC,1", Docs() + "calc");
    std::filesystem::rename(Docs() + "calc/source.csv", Docs() + "calc.txt");
    Calc("source.csv", texts, "dif:DIF:MAC", Docs());
    std::filesystem::rename(Docs() + "source.dif", Docs() + "calc.dif");
    Calc("source.csv", texts, "slk", Docs());
    std::filesystem::rename(Docs() + "source.slk", Docs() + "calc.slk");
    Calc("typed.csv", "CSV:9,34,76,1,1/2/2/2", "dbf:dBase:MAC", Docs());
    std::filesystem::rename(Docs() + "typed.dbf", Docs() + "calc.dbf");
    // Damaged documents: a DIF cut before its end, a DBF whose header
    // counts more records than it holds, a text whose last record has an
    // amount that is no number.
    const std::string dif = Bytes(Docs() + "peers.dif");
    Write(Docs() + "cut.dif", dif.substr(0, dif.size() - 20));
    std::string lying = Bytes(Docs() + "peers.dbf");
    lying[4] = 99;
    Write(Docs() + "lying.dbf", lying);
    Write(Docs() + "late.txt", "a\tb\t1\t1\t01/02/2003\r\nc\td\tnot a number\t2\t01/02/2003\r\n");

    const std::string in = RunClient("PeerIn", "alice-pw", &status);
    ASSERT_EQ(status, 0) << in;
    EXPECT_EQ(in.find("language error"), std::string::npos) << in;
    // Accents come in from every format but SYLK, which LibreOffice writes
    // in UTF-8 whatever it is asked for; the test's records there hold
    // them only in the first two names and cities.
    for (const char* format : {"text", "dif", "sylk", "dbf"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(Variable(in, std::string("vCalc") + char(std::toupper(format[0])) + (format + 1)), "1 6");
        std::string expected = Spaced(records);
        if (format == std::string("sylk")) {
            // Its letters with accents are UTF-8, each byte one letter here.
            for (const auto& [letter, bytes] : {std::pair<std::string, std::string>{"\xC3\xA9", "<C3><A9>"},
                     {"\xC3\xBC", "<C3><BC>"}, {"\xC3\xA8", "<C3><A8>"}})
                for (size_t at = expected.find(letter); at != std::string::npos; at = expected.find(letter, at))
                    expected.replace(at, letter.size(), bytes);
        }
        EXPECT_EQ(Dump(std::string("calc-") + format), expected);
    }
    // Nothing of a damaged document comes in, and ERROR says why.
    EXPECT_EQ(Variable(in, "vCut"), "0 -10708 0");
    EXPECT_EQ(Variable(in, "vLying"), "0 -10708 0");
    EXPECT_EQ(Variable(in, "vLate"), "0 54 0");
}

} // namespace importexportpeers
