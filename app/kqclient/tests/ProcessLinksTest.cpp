// A method process's link of its own, in the built kqclient against the
// built kqserver serving the order book and its records. The start-up
// starts "Link holder" with "New process": it loads the first city (its
// lock taken over its own link), says who the server names as the lock's
// owner, counts the server's links, reads a table the user's group may
// read, and waits until it is told to end. The start-up meanwhile finds
// the city locked by that process's link, logged in as the same user, ends
// it, and then takes the lock itself once the process's link is gone; a
// process named with "$" then finds the lock its own, on the same link.
// A session that quits while its process still holds the city ends the
// process by force (the quit sequence gives up waiting for it): its link
// closes and the next session's process takes the lock. With the server
// taking a single client, the process's link is refused: the process ends
// without running its method.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The password of both users is "alice-pw".
const char kHash[] =
    "pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141";

std::string LinkStructure()
{
    return std::string(R"(
method "Link start"
    vLinkHeld:=""
    vLinkCustomers:=-1
    vLinkError:=0
    $me:=Current process
    $holder:=New process("Link holder";32000;"Link holder";$me)
    $guard:=0
    While((vLinkHeld="") & (Process state($holder)>=0) & ($guard<200000))
        Delay process(Current process;1)
        $guard:=$guard+1
    End while
    ` Where the holder has the city, this process finds it held.
    Select all records([Cities])
    First record([Cities])
    Get lock owner([Cities];$owner;$user;$station;$name)
    vLinkSeenByMain:=$user+" / "+$name
    Install error handler("Link catch")
    vLinkMainCustomers:=Records in table([Customers])
    vLinkMainError:=vLinkError
    Install error handler("")
    Set process variables($holder;vLinkGo;1)
    $guard:=0
    While((Process state($holder)>=0) & ($guard<200000))
        Delay process(Current process;1)
        $guard:=$guard+1
    End while
    ` The server lets go of the process's link as it closes: the lock is
    ` this process's next, and the link no longer counts.
    $guard:=0
    Repeat
        Delay process(Current process;1)
        First record([Cities])
        Get lock owner([Cities];$owner;$user;$station;$name)
        $guard:=$guard+1
    Until((($name#"Link holder") & (Count user processes=1)) | ($guard>20000))
    vLinkAfter:=$user+" / "+$name
    vLinkLinksAfter:=Count user processes
    ` A process named with "$" works on this process's link.
    vLinkShared:=""
    $sharer:=New process("Link sharer";32000;"$Link sharer";$me)
    $guard:=0
    While((vLinkShared="") & (Process state($sharer)>=0) & ($guard<200000))
        Delay process(Current process;1)
        $guard:=$guard+1
    End while
end method

method "Link sharer"
    Select all records([Cities])
    First record([Cities])
    Get lock owner([Cities];$owner;$user;$station;$name)
    Send process variables($1;vLinkShared;$user+" / "+$name+" / links "+Value to text(Count user processes))
end method

method "Link holder"
    vLinkGo:=0
    vLinkError:=0
    Select all records([Cities])
    First record([Cities])
    Get lock owner([Cities];$owner;$user;$station;$name)
    $links:=Count user processes
    Install error handler("Link catch")
    $customers:=Records in table([Customers])
    Install error handler("")
    $seen:=$user+" / "+$name+" / links "+Value to text($links)
    $seen:=$seen+" / customers "+Value to text($customers)+" / error "+Value to text(vLinkError)
    Send process variables($1;vLinkHeld;$seen)
    While(vLinkGo=0)
        Delay process(Current process;1)
    End while
end method

method "Link keeper start"
    vLinkHeld:=""
    $me:=Current process
    $keeper:=New process("Link holder";32000;"Link keeper";$me)
    $guard:=0
    While((vLinkHeld="") & (Process state($keeper)>=0) & ($guard<200000))
        Delay process(Current process;1)
        $guard:=$guard+1
    End while
    ` The session quits with the keeper still holding the city.
    Quit
end method

method "Link catch"
    vLinkError:=ERROR
end method

access Customers Linkers
group Linkers members Lin Kep
user Lin password )") + kHash + R"( startup "Link start"
user Nox password )" + kHash + R"( startup "Link start"
user Kep password )" + kHash + R"( startup "Link keeper start"
)";
}

class ProcessLinksTest : public ServedSampleTest {
protected:
    ProcessLinksTest()
    {
        fQuickStart = true;
        fServeSampleRecords = true;
        fStructureOptions = LinkStructure();
    }

    // The value of a variable the client reported, "<none>" when it did not.
    static std::string Variable(const std::string& output, const std::string& name)
    {
        const std::string key = "kqclient: variable " + name + " = ";
        const size_t at = output.find(key);
        if (at == std::string::npos)
            return "<none>";
        const size_t from = at + key.size();
        return output.substr(from, output.find('\n', from) - from);
    }
};

struct LinkCase {
    const char* user;
    // What the process's link may read of the table its group guards, and
    // the start-up's own link the same.
    const char* customers;
};

TEST_F(ProcessLinksTest, AProcessLocksOverItsOwnLinkAsTheSameUserAndItsEndFreesTheLock)
{
    const LinkCase cases[] = {
        {"Lin", "customers 24 / error 0"},
        {"Nox", "customers 0 / error"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.user);
        int32_t status = -1;
        const std::string output = RunClient(c.user, "alice-pw", &status);
        EXPECT_EQ(status, 0) << output;
        // The server names the process and its user as the lock's owner, and
        // serves two links while the process runs.
        const std::string held = Variable(output, "vLinkHeld");
        EXPECT_EQ(held.rfind(std::string(c.user) + " / Link holder / links 2 / " + c.customers, 0), 0u) << output;
        EXPECT_EQ(Variable(output, "vLinkSeenByMain"), std::string(c.user) + " / Link holder") << output;
        // The user's rights are the same on both links.
        EXPECT_EQ(Variable(output, "vLinkMainCustomers") == "24", std::string(c.user) == "Lin") << output;
        // Once the process ended, the lock is the start-up's (whose link
        // names no process).
        EXPECT_EQ(Variable(output, "vLinkAfter"), std::string(c.user) + " / ") << output;
        EXPECT_EQ(Variable(output, "vLinkLinksAfter"), "1") << output;
        EXPECT_EQ(Variable(output, "vLinkShared"), std::string(c.user) + " /  / links 1") << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
    // The server saw each session's process link end before the session
    // did (the start-up waited for it): a link closed without the quit
    // notice that a session's main link sends at its end.
    const std::string log = fServer->Log();
    size_t processLinks = 0;
    for (size_t at = log.find("requests, closed\n"); at != std::string::npos;
         at = log.find("requests, closed\n", at + 1))
        ++processLinks;
    EXPECT_EQ(processLinks, 2u) << log;
}

TEST_F(ProcessLinksTest, TheLinkOfAProcessEndedAtQuitIsClosedAndItsLockFreeForTheNextSession)
{
    int32_t status = -1;
    const std::string kept = RunClient("Kep", "alice-pw", &status);
    EXPECT_EQ(status, 0) << kept;
    EXPECT_EQ(Variable(kept, "vLinkHeld").rfind("Kep / Link keeper / links 2 / ", 0), 0u) << kept;
    // The keeper, still waiting, was ended by force at the quit; the next
    // session's process takes the city's lock itself.
    const std::string next = RunClient("Lin", "alice-pw", &status);
    EXPECT_EQ(status, 0) << next;
    EXPECT_EQ(Variable(next, "vLinkHeld").rfind("Lin / Link holder / links 2 / ", 0), 0u) << next;
    EXPECT_EQ(Variable(next, "vLinkSeenByMain"), "Lin / Link holder") << next;
}

TEST_F(ProcessLinksTest, AProcessWhoseLinkIsRefusedEndsWithoutRunningItsMethod)
{
    // A server that serves one client at a time: the start-up's.
    ASSERT_EQ(fServer->Stop(), 0);
    fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--folder", fFolder + "/served",
        "--files", fFolder + "/served/files", "--files-base", "Sample", "--max-clients", "1"});
    ASSERT_NE(fServer->Port(), 0);
    int32_t status = -1;
    const std::string output = RunClient("Lin", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("process Link holder could not connect to the server; its method does not run"),
        std::string::npos) << output;
    // The holder never said anything; the city stayed the start-up's own.
    EXPECT_EQ(Variable(output, "vLinkHeld"), "") << output;
    EXPECT_EQ(Variable(output, "vLinkSeenByMain"), "Lin / ") << output;
    EXPECT_NE(fServer->Log().find("refused: 1 clients served already"), std::string::npos) << fServer->Log();
}

} // namespace
