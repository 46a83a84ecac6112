// An entry that has no form to show, in the built kqclient against the
// built kqserver serving the sample with tables of the test's own: the
// user is told why nothing is shown, and the method finds OK at 0.
// - Nfx has no form at all;
// - Lfx names a form whose layout the structure lacks, so it cannot be
//   loaded;
// - the list of Nfx's records has no form either.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace form_not_shown_test {

std::string NoFormStructure()
{
    return R"(
table Nfx
    field Word alpha length 20
end

table Lfx
    field Word alpha length 20
    form Gone
end

method "Nfx start"
    $nfx:=New process("Nfx check";32000;"Nfx check")
end method

method "Nfx check"
    Add record([Nfx])
    $none:=OK
    Add record([Lfx])
    $gone:=OK
    Display selection([Nfx])
    Show alert("Entered: "+Value to text($none)+" "+Value to text($gone)+" "+Value to text(OK))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Nfx start"
)";
}

class FormNotShownTest : public ServedSampleTest {
protected:
    FormNotShownTest() { fStructureOptions = NoFormStructure(); }
};

TEST_F(FormNotShownTest, AnEntryWithoutAFormToShowSaysSoAndAnswersOKZero)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Entered: 0 0 0\n", &output)) << output;
    SendInput(kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    // Each entry told the user first, in the order they ran.
    const size_t none = output.find("kqclient: alert: There is no form to show for this table.\n");
    const size_t gone = output.find("kqclient: alert: The form could not be loaded.\n");
    const size_t entered = output.find("kqclient: alert: Entered: 0 0 0\n");
    ASSERT_NE(none, std::string::npos) << output;
    ASSERT_NE(gone, std::string::npos) << output;
    EXPECT_LT(none, gone) << output;
    // The list of a table without a form says so too.
    const size_t list = output.find("kqclient: alert: There is no form to show for this table.\n", gone);
    ASSERT_NE(list, std::string::npos) << output;
    EXPECT_LT(list, entered) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace form_not_shown_test
