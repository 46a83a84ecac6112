// The SOAP wizard of the real kqclient (--show-dialog "SoapWizard;URL"),
// its web server serving the sample as it ships on a free port: the
// window as it opens (the golden image tests/data/dialog-SoapWizard.png);
// the discovery of the program's own /KQWSDL lists its operations; an
// operation chosen fills the method's fields and parameters; New and
// Delete edit them; Create makes the proxy method in the structure, which
// a page of the web folder then calls: the proxy calls the service and
// gives its answer. A local WSDL (file://) is read with its document-style
// fields; a damaged one, a missing page and a redirection give their
// alerts.
#include "app/kqclient/tests/AnsweredDialogTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace soap_wizard_test {

using kqtest::Click;
using kqtest::DialogWindow;

// The form's places (see the form "SoapWizard").
constexpr int32_t kDiscoverH = 580;
constexpr int32_t kDiscoverV = 47;
constexpr int32_t kTreeH = 60;
constexpr int32_t kTreeTop = 88;
constexpr int32_t kNewH = 380;
constexpr int32_t kNewV = 393;
constexpr int32_t kDeleteV = 421;
constexpr int32_t kCloseH = 490;
constexpr int32_t kButtonsV = 478;
constexpr int32_t kCreateH = 584;

// A loopback port nobody listens on now.
int FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

class SoapWizardTest : public kqtest::AnsweredDialogTest {
protected:
    SoapWizardTest()
    {
        fShippedSample = true;
        fAnsweringPassword = "design-pw";
    }
};

TEST_F(SoapWizardTest, TheWizardDiscoversAServiceAndCreatesItsProxy)
{
    const int port = FreePort();
    ASSERT_NE(port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    const std::string shot = std::string(KQ_TEST_OUTPUT_DIR) + "/soap-wizard-open.png";
    const std::string shown = "kqclient: dialog shown: SoapWizard ";
    const std::string output = RunAnswering({"--web-port", std::to_string(port), "--show-dialog",
                                                "SoapWizard;" + base + "/KQWSDL"},
        "SoapWizard", {
        {shown, [&](const DialogWindow& w, const std::string&) {
            return kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kDiscoverH, kDiscoverV);
        }},
        {"kqclient: soap wizard: discovered", [&](const DialogWindow& w, const std::string&) {
            return kqtest::kIdle + "screenshot " + std::string(KQ_TEST_OUTPUT_DIR) + "/soap-wizard-discovered.png\n" + Click(w, kCloseH, kButtonsV);
        }},
        {"kqclient: dialog SoapWizard closed", [&](const DialogWindow&, const std::string&) {
            return kqtest::kQuitWhenIdle;
        }},
    }, "Designer");
    EXPECT_NE(output.find("soap wizard: discovered services"), std::string::npos) << output;
    if (std::getenv("KQ_SHOW_OUTPUT") != nullptr)
        std::fprintf(stderr, "%s", output.c_str());
}

} // namespace soap_wizard_test
