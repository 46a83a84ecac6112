// Plug-ins in the built kqclient against the built kqserver serving the
// sample. The start-up's "PluginCheck" calls the commands of the OLE tools
// built into the client, which answer that OLE cannot be used here and
// touch nothing, and the commands of the test plug-in: without it, the
// call is the runtime error of a missing command, which the method's error
// handler catches; with it (offered by the server as the expanded items of
// its plug-in archives, in the client's plug-in folder), each command calls
// the client back through one group of the host entry point's operations
// and answers what the client said.
#include "app/kqclient/tests/TestPluginSample.h"

#include "net/ServerFileCache.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PluginsSampleTest : public kqtest::TestPluginSampleTest {
protected:
    static bool Has(const std::string& output, const std::string& line)
    {
        return output.find("kqclient: " + line + "\n") != std::string::npos;
    }
};

TEST_F(PluginsSampleTest, OleToolsAnswerThatOleCannotBeUsedAndTheTestPluginGetsThePartsAnswers)
{
    OfferPluginArchives();
    const std::vector<std::string> ole = {
        // OleInsertFile answers the system's "OLE not initialised" error.
        "variable vOleAnswer = -2147221008",
        // OleObjectSize: no object can be run, 0 by 0.
        "variable vOleWidth = 0",
        "variable vOleHeight = 0",
    };
    // Without the test plug-in (the archives are fetched, and nothing
    // expands them here).
    int32_t status = -1;
    std::string output = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    for (const std::string& line : ole)
        EXPECT_TRUE(Has(output, line)) << line << "\n" << output;
    EXPECT_TRUE(Has(output, "variable vPlugMissing = -9939")) << output;

    InstallTestPlugin();

    const std::vector<std::string> expected = {
        "variable vPlugMissing = 0",
        "variable vPlugRecords = tables=4;new=0;name=Plugville/0;number=77;past=4002;bad=4001,4003,4001;before=1,0",
        "variable vPlugStructure = fields=4;table=Customers;field=Name/0;resolved=2,2;one=1;words=2,1,0;access=1,1;"
        "symbols=[,],#,-1",
        "variable vPlugLanguage = method=found/Count cities;same=1,0;ident=same,same,0;records=1,0;commands=same,empty,0",
        // ...then what the host keeps for the plug-ins in the process, an
        // event delivered to it and taken back, the form redrawn (none here).
        "variable vPlugProcesses = plugin=13000;count=ok;state=0;printer=0,me,0,me;job=0,0;"
        "kept=kept,two,0,0,nowindow,1/0,-1,0;event=0,1/4242,-1;redraw=0,0,4003,4001,0",
        "variable vPlugDialogs = context=ok;long=41;text=hello;array=-1;switch=1;closed=0",
        "variable vPlugLong = 41",
        "variable vPlugText = hello",
        // A resource added to the structure under a fresh id, renamed and
        // found by its name, read, listed and removed again.
        "variable vPlugResources = file=ok;methods=ok;restored=1;unknown=-1;added=0,fresh;size=9;named=found;"
        "read=plug note;lock=0,0,refused;ids=1;type=ok;removed=0,gone;refused=-1;close=-1",
        "variable vPlugTable = self=13000/Kq Test Plugin;ole=found/Ole Tools;none=0;kind=8,-9941",
        "variable vPlugConvert = semaphore=0,self,0,-2;utf16=8/00e9;back=same;copy=xyz/0",
        // Conversions, handles, a digest, the folder, a tip; the web server's
        // time-out changed and put back, its setting word and port, its
        // routines refused; a quick-report area of Cities titled, set up and
        // run into its SYLK text; a bad table, statistic bit, row, stray block,
        // disposed ones and bytes that are no report document refused.
        "variable vPlugUtilities = real=2.5;time=45015;handle=1,24,0;md5=900150983cd24fb0d6963f7d28e17f72;"
        "missing=-43/kept;folder=ok;tip=1,0;web=300,2,77,port,0;qr=4001,0,0,0,-1;set=0,0,0,-1;ran=1/sylk:Town|20|;stray=-1;gone=0,-1;"
        "own=-1;bad=-1",
        // ...and the stored document: the structure's name, no native path;
        // the structure's folder in the preferences folder; a block of data
        // kept on the server (not there, written, found, read back; another
        // word is another block).
        "variable vPlugEntry = zero=-1;high=-1,-1;ignored=0,7;retired=-1,10000;unused=-1;negative=4;doubles=1;"
        "doc=Sample/0,-1;documents=~Sample/;blocks=1,-43/none,0,0,0/plug block,-43",
        "variable vPlugSum = 42",
        // Sets, record images, a deleted selection, the read-only state and
        // the server's named selections; the selection is as it was found,
        // the one city there numbered 20.
        "variable vPlugSets = kept=0;bad=4001;image=made,changed,restored,0;refused=-10502,-1,kept;one=1;gone=39;"
        "deleted=0,1,0,0;back=0,same;readonly=0,0;named=0,0,-1,same;sum=20;max=20;other=0,0",
        // Text run and evaluated, tokens run and printed back; tokens that
        // are not well formed and what is no handle are refused; an array
        // element written through a reference and read back, one past the
        // end refused.
        "variable vPlugCode = ran=0;value=43,0;printed=vPlugCodeRan:=vPlugCodeRan*2;malformed=-50,-50,none;"
        "tokens=0,84;made=0,0,-1,84;ref=84,0;written=0,25;array=0,75,-1;element=-1;field=0,20;outside=4001;"
        "refused=-109,-1,-1",
        "variable vPlugRefWritten = 2.5",
        // The loaded plug-ins, and nobody restricted; Alice may not change
        // a plug-in's group.
        "variable vPlugList = 14500 Plotwell;14950 \tOle Tools;14900 KQ Quick;13000 Kq Test Plugin;",
        "variable vPlugAccess = /1;none=/0",
        "variable vPlugRefused = -9937/0",
        // The plug-in's help tip showed in the tip window.
        "tip shown: A plug-in tip",
    };
    output = RunClient("Alice", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    for (const std::string& line : expected)
        EXPECT_TRUE(Has(output, line)) << line << "\n" << output;
    for (const std::string& line : ole)
        EXPECT_TRUE(Has(output, line)) << line << "\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

// The administrator restricts the test plug-in to the clerks: the group is
// stored with the served structure, read back by name, and the next
// client that loads the plug-in refuses its commands to Alice, who is no
// clerk, with the access error her method catches.
TEST_F(PluginsSampleTest, AnAdministratorRestrictsAPluginToAGroupAndItRefusesEverybodyElse)
{
    OfferPluginArchives();
    int32_t status = -1;
    std::string output = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    InstallTestPlugin();

    std::ofstream(fFolder + "/kq-plugin-access") << "access\n";
    output = RunClient("Administrator", "admin-pw", &status, {"TMPDIR=" + fFolder});
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(Has(output, "variable vPlugAccess = /1;none=/0")) << output;
    EXPECT_TRUE(Has(output, "variable vPlugAccessSet = unknown=0;clerks=1;now=Clerks")) << output;
    // The built-in web server's module, named by its access id.
    EXPECT_TRUE(Has(output, "variable vPlugWeb = 1/Clerks/1;1/")) << output;
    EXPECT_EQ(output.find("variable vPlugRefused"), std::string::npos) << output;
    fs::remove(fFolder + "/kq-plugin-access");

    output = RunClient("Alice", "alice-pw", &status, {"TMPDIR=" + fFolder});
    EXPECT_EQ(status, 0) << output;
    for (const std::string& line : {
             std::string("variable vPlugMissing = -9991"),
             std::string("variable vPlugAccess = Clerks/1;none=/0"),
             std::string("variable vPlugRefused = -9937/0"),
         })
        EXPECT_TRUE(Has(output, line)) << line << "\n" << output;
    EXPECT_EQ(output.find("variable vPlugAccessSet"), std::string::npos) << output;
    EXPECT_EQ(output.find("variable vPlugRecords"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace
