// The wizard's URL history: the newest first, no URL twice, no empty one,
// at most 15; and the stored names of the form's objects.
#include "web/wizard/SoapWizardWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(SoapWizardWindowTest, TheHistoryKeepsTheFifteenNewestURLs)
{
    std::vector<std::string> history;
    for (int i = 1; i <= 15; ++i)
        AddUrlToHistory(&history, "http://h/" + std::to_string(i));
    ASSERT_EQ(history.size(), 15u);
    EXPECT_EQ(history.front(), "http://h/15");
    EXPECT_EQ(history.back(), "http://h/1");
    // One read again, or an empty one, changes nothing.
    AddUrlToHistory(&history, "http://h/3");
    AddUrlToHistory(&history, "");
    EXPECT_EQ(history.size(), 15u);
    EXPECT_EQ(history.front(), "http://h/15");
    // The sixteenth drops the oldest.
    AddUrlToHistory(&history, "file:///tmp/x.wsdl");
    ASSERT_EQ(history.size(), 15u);
    EXPECT_EQ(history.front(), "file:///tmp/x.wsdl");
    EXPECT_EQ(history.back(), "http://h/2");
}

TEST(SoapWizardWindowTest, EveryObjectHasAStoredNameTheFormCanHold)
{
    for (const char* name : {"vSoapURL", "vSoapUrL", "bSoapDiscover", "bBrowse", "hlSoapWebServiceDetails",
             "saSoapMethoddetails", "vSoapMethodName", "vSoapMethodURL", "vSoapSoapAction", "vSoapNameSpace",
             "hlSoapParamNameList", "hlSoapParamTypeList", "hlSoapParamInOutList", "vSoapParamName",
             "vSoapParamType", "vSoapParamIn", "vSoapParamOut", "bNew", "bDelete", "bCreateUse", "bCancel",
             "rbSoapWSDL", "rbSoapManual", "Stat_vThermometer", "Stat_vStatus"}) {
        const char* stored = SoapWizardObjectName(name);
        EXPECT_LE(std::strlen(stored), 11u) << name;
        // The patterns the wizard names its groups by hold.
        if (std::strncmp(name, "vSoapParam", 10) == 0 || std::strncmp(name, "Stat_", 5) == 0)
            EXPECT_EQ(std::strncmp(stored, name, std::strncmp(name, "Stat_", 5) == 0 ? 5 : 10), 0) << name;
    }
}

} // namespace
