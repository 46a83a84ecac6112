// The real kqclient, headless against kqserver serving the sample with its
// records, whose customers' city is an automatic many-to-one relation:
// moving through the customers' selection (First, Next, Last and Previous
// record) loads each customer with the city the relation leads to, the
// same city that Load related one finds; and Selection to arrays fills an
// array of the cities' names beside the customers' names, each customer's
// city in its place (none for a customer whose city is not stored).
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace auto_relations_test {

// Nia (Alice's password) walks the customers sorted by name; before each
// move the city is unloaded, after it the city the move loaded is noted
// beside the one the relation command finds.
const char* const kWalkStructure = R"(
method "Walk step"
    $auto:=[Cities]Name
    Load related one([Customers]City)
    vWalk:=vWalk+" "+vStep+":"+[Customers]Name+"="+$auto+"/"+[Cities]Name
    Unload record([Cities])
end method

method "Walk check"
    vWalk:=""
    Select all records([Customers])
    Sort by fields([Customers]Name)
    Unload record([Cities])
    First record([Customers])
    vStep:="first"
    Walk step
    Next record([Customers])
    vStep:="next"
    Walk step
    Last record([Customers])
    vStep:="last"
    Walk step
    Previous record([Customers])
    vStep:="previous"
    Walk step
    Show alert("Walk:"+vWalk)
end method

method "Arrays check"
    Prepare new record([Customers])
    [Customers]Name:="Aaron Nowhere"
    [Customers]City:=999
    Save record([Customers])
    Select all records([Customers])
    Sort by fields([Customers]Name)
    Selection to arrays([Customers]Name;aArrNames;[Cities]Name;aArrCities)
    $shown:=""
    For($i;1;3)
        $shown:=$shown+" "+aArrNames{$i}+"/"+aArrCities{$i}
    End for
    Show alert("Arrays: "+Value to text(Array size(aArrNames))+" "+Value to text(Array size(aArrCities))+$shown)
end method

user Noa password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Arrays check"
user Nia password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Walk check"
)";

class AutoRelationsTest : public ServedSampleTest {
protected:
    AutoRelationsTest()
    {
        fStructureOptions = kWalkStructure;
        fServeSampleRecords = true;
    }
};

TEST_F(AutoRelationsTest, EachMoveLoadsTheCustomersCity)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Nia", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    const std::string marker = "kqclient: alert: Walk:";
    const size_t at = output.find(marker);
    ASSERT_NE(at, std::string::npos) << output;
    const std::string walk = output.substr(at + marker.size(), output.find('\n', at) - at - marker.size());
    // Four steps, each with the city loaded by the move and found by the
    // relation command, the same and not empty.
    size_t steps = 0;
    for (size_t from = 0; (from = walk.find('=', from)) != std::string::npos; ++from) {
        const size_t slash = walk.find('/', from);
        ASSERT_NE(slash, std::string::npos) << walk;
        const size_t end = std::min(walk.find(' ', slash), walk.size());
        const std::string moved = walk.substr(from + 1, slash - from - 1);
        const std::string related = walk.substr(slash + 1, end - slash - 1);
        EXPECT_FALSE(related.empty()) << walk;
        EXPECT_EQ(moved, related) << walk;
        ++steps;
    }
    EXPECT_EQ(steps, 4u) << walk;
    EXPECT_NE(walk.find(" first:Acme Tools=Paris/Paris next:Baker & Sons=Lima/Lima"), std::string::npos) << walk;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

// The customers' names and their cities' names, in the same order; the
// customer whose city is not stored has an empty one.
TEST_F(AutoRelationsTest, SelectionToArraysFollowsTheRelationForEachRecord)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Noa", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    ExpectLinesAndNoError(output, {"alert: Arrays: 25 25 Aaron Nowhere/ Acme Tools/Paris Baker & Sons/Lima"});
}

} // namespace auto_relations_test
