// A subform of a related table shows its rows only to the users who may
// read that table's records, in the built kqclient against the built
// kqserver serving the tests' order book with tables of the test's own:
// the host "H1" (made once with the guests "G1" and "G2") in the hosts'
// form, whose subform lists the host's guests. Only the group Readers may
// read the guests: Lee, a reader, sees the subform's titles, frame and
// rows (each row's display event heard by the guests' list form); Kim,
// who is not, sees nothing where the subform is, and no request for the
// guests is made for it.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace subform_access_test {

using kqtest::kEscapeKey;
using kqtest::kIdle;

std::string AccessStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const std::string hash =
        "pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141";
    return R"(
table Hosts
    field Code alpha length 20 indexed
    form In
end

table Guests
    field Host alpha length 20 -> Hosts.Code
    field Name alpha length 20
    form Rows method )" + std::to_string(first) + R"( list-lines 18 36
end

form-layout Hosts In
    font 3 "Liberation Sans"
    page
        field 10 10 28 200 Code font 3 size 12
        subform 40 10 120 260 Rows table Guests border 1
    end
end

form-layout Guests Rows
    font 3 "Liberation Sans"
    page
        text 2 4 16 150 "Guest" font 3 size 12 style 1
        field 19 4 35 150 Name font 3 size 12
    end
end

method "Guests row"
    If(Call frame flag=8)
        vGuestsShown:=vGuestsShown+" "+[Guests]Name
    End if
end method

method "Hosts start"
    $hosts:=New process("Hosts check";32000;"Hosts check")
end method

method "Hosts check"
    vGuestsShown:=""
    Query criteria([Hosts]Code;=;"H1")
    If(Records in selection([Hosts])=0)
        Prepare new record([Hosts])
        [Hosts]Code:="H1"
        Save record([Hosts])
        For($i;1;2)
            Prepare new record([Guests])
            [Guests]Host:="H1"
            [Guests]Name:="G"+Value to text($i)
            Save record([Guests])
        End for
        Query criteria([Hosts]Code;=;"H1")
    End if
    First record([Hosts])
    Set input form([Hosts];"In")
    Modify record([Hosts])
    Show alert("Guests shown:"+vGuestsShown)
end method

access Guests Readers
user Kim password )" + hash + R"( startup "Hosts start"
user Lee password )" + hash + R"( startup "Hosts start"
group Readers members Lee
)";
}

class SubformAccessTest : public ServedSampleTest {
protected:
    SubformAccessTest() { fStructureOptions = AccessStructure(); }

    struct Seen {
        int32_t dark = -1;   // dark pixels where the subform is
        std::string shown;   // the guests' rows heard, as the alert says
        std::string output;
    };
    // The user's session: the hosts' form shown, the frame taken, Escape.
    Seen Run(const std::string& user)
    {
        Seen seen;
        NativeChildProcess client;
        if (!StartScripted(&client, &seen.output, {}, user, "alice-pw"))
            return seen;
        EXPECT_TRUE(ReadUntil(&client, "kqclient: form ready: Hosts\n", &seen.output)) << seen.output;
        const size_t window = seen.output.rfind("kqclient: form window: ");
        int32_t left = 0;
        int32_t top = 0;
        EXPECT_NE(window, std::string::npos) << seen.output;
        if (window != std::string::npos)
            EXPECT_EQ(std::sscanf(seen.output.c_str() + window + 23, "%d %d", &left, &top), 2) << seen.output;
        const std::string shot = fFolder + "/" + user + ".png";
        SendInput(kIdle + "screenshot " + shot + "\n" + kEscapeKey);
        EXPECT_TRUE(ReadUntil(&client, "kqclient: alert: Guests shown:", &seen.output)) << seen.output;
        SendInput(kqtest::kQuitWhenIdle);
        FinishScripted(&client, &seen.output);
        const size_t alert = seen.output.find("kqclient: alert: Guests shown:");
        if (alert != std::string::npos)
            seen.shown = seen.output.substr(alert + 30, seen.output.find('\n', alert) - alert - 30);
        // The subform's rectangle, form (10, 40) to (260, 120).
        PngImage image;
        EXPECT_TRUE(LoadPng(shot, &image)) << shot;
        seen.dark = 0;
        for (int32_t v = top + 40; v < top + 120 && v < image.height; ++v)
            for (int32_t h = left + 10; h < left + 260 && h < image.width; ++h) {
                const uint32_t p = image.pixels[size_t(v) * size_t(image.width) + size_t(h)];
                if (((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128)
                    ++seen.dark;
            }
        return seen;
    }
};

TEST_F(SubformAccessTest, OnlyAUserWhoMayReadTheRelatedTableSeesTheSubform)
{
    fQuickStart = true;
    // Lee makes the host and its guests, and sees them.
    const Seen reader = Run("Lee");
    EXPECT_EQ(reader.shown, " G1 G2") << reader.output;
    EXPECT_GT(reader.dark, 100) << reader.output;
    EXPECT_EQ(reader.output.find("language error"), std::string::npos) << reader.output;
    // Kim sees the host, and nothing where its guests would be.
    const Seen other = Run("Kim");
    EXPECT_EQ(other.shown, "") << other.output;
    EXPECT_EQ(other.dark, 0) << other.output;
    EXPECT_EQ(other.output.find("language error"), std::string::npos) << other.output;
}

} // namespace subform_access_test
