// The SOAP wizard of the real kqclient (--show-dialog "SoapWizard;URL"),
// its web server serving the sample as it ships on a free port: the
// window as it opens (the golden image tests/data/dialog-SoapWizard.png);
// the discovery of the program's own /KQWSDL lists its operations; an
// operation chosen fills the method's fields and parameters; New, the
// new parameter's name typed and its direction chosen, and Delete edit
// them; Create makes the proxy method of another in the structure on the
// server (the next session lists it), and refuses a second one of the
// same name.
// A local WSDL chosen with Browse is read with its document-style fields;
// a damaged one, a document that is no WSDL, a missing file, a missing
// page and a redirection give their alerts.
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
#include <vector>

namespace soap_wizard_test {

using kqtest::Click;
using kqtest::DialogWindow;

// The form's places (see the form "SoapWizard").
constexpr int32_t kDiscoverH = 580;
constexpr int32_t kDiscoverV = 47;
constexpr int32_t kTreeH = 60;
// The service's row; each operation's a row further.
constexpr int32_t kTreeTop = 96;
constexpr int32_t kTreeRow = 18;
constexpr int32_t kNewH = 380;
constexpr int32_t kNewV = 393;
constexpr int32_t kDeleteV = 421;
constexpr int32_t kCloseH = 490;
constexpr int32_t kBrowseH = 487;
constexpr int32_t kParamNameH = 560;
constexpr int32_t kParamNameV = 371;
constexpr int32_t kOutH = 580;
constexpr int32_t kOutV = 423;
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


// The wizard as a Designer uses it, and a page server (python's) of a
// folder of the test's own for a redirection and a missing page.
class SoapWizardTest : public kqtest::AnsweredDialogTest {
protected:
    SoapWizardTest()
    {
        fShippedSample = true;
        fAnsweringPassword = "design-pw";
    }

    // An HTTP server of the folder on a free port (python's): true once it
    // takes connections.
    bool StartPageServer(const std::string& folder)
    {
        fPagePort = FreePort();
        NativeSpawnRequest request;
        request.arguments = {"python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", std::to_string(fPagePort),
            "--directory", folder};
        request.pipeOutput = true;
        request.joinError = true;
        if (fPages.Start(request) != 0)
            return false;
        // It says so once it listens.
        std::string said;
        char buffer[1024];
        int32_t n;
        while (said.find("Serving HTTP") == std::string::npos
            && (n = fPages.Read(kNativeChildOutput, buffer, sizeof buffer, 30000)) > 0)
            said.append(buffer, size_t(n));
        return said.find("Serving HTTP") != std::string::npos;
    }

    void TearDown() override
    {
        if (fPagePort != 0) {
            fPages.Signal(SIGTERM);
            int32_t exit = 0;
            (void)fPages.WaitExit(10000, &exit);   // killed: its status says so
        }
        kqtest::AnsweredDialogTest::TearDown();
    }

    NativeChildProcess fPages;
    int fPagePort = 0;
};

// Runs a program to its end; its output.
std::string RunProgram(const std::vector<std::string>& arguments)
{
    NativeChildProcess child;
    NativeSpawnRequest request;
    request.arguments = arguments;
    request.pipeOutput = true;
    request.joinError = true;
    if (child.Start(request) != 0)
        return "<not started>";
    std::string output;
    char buffer[4096];
    int32_t n;
    while ((n = child.Read(kNativeChildOutput, buffer, sizeof buffer, 120000)) > 0)
        output.append(buffer, size_t(n));
    int32_t exit = -1;
    EXPECT_TRUE(child.WaitExit(60000, &exit));
    return output;
}

// The line of the output that begins so, up to its end; empty when none.
std::string LineOf(const std::string& output, const std::string& start)
{
    const size_t at = output.find(start);
    if (at == std::string::npos)
        return "";
    return output.substr(at, output.find('\n', at) - at);
}

// The last line that starts so: a name typed key by key is applied at each
// key, and the last line holds it whole.
std::string LastLineOf(const std::string& output, const std::string& start)
{
    const size_t at = output.rfind(start);
    if (at == std::string::npos)
        return "";
    return output.substr(at, output.find('\n', at) - at);
}

TEST_F(SoapWizardTest, DiscoversServicesMakesTheProxyAndReportsBadDocuments)
{
    const int port = FreePort();
    ASSERT_NE(port, 0);
    const std::string pages = fFolder + "/pages";
    std::filesystem::create_directories(pages + "/moved");
    ASSERT_TRUE(StartPageServer(pages));
    const std::string damaged = fFolder + "/damaged.wsdl";
    std::ofstream(damaged) << "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\"><wsdl:service";
    const std::string other = fFolder + "/other.xml";
    std::ofstream(other) << "<root/>";
    const std::string documentStyle = fFolder + "/shop.wsdl";
    std::filesystem::copy_file(
        std::string(KQ_TEST_DATA_DIR) + "/../../../../xml/wsdl/tests/data/wsdl-document.wsdl", documentStyle);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    const std::string pageBase = "http://127.0.0.1:" + std::to_string(fPagePort);
    const std::string shot = fFolder + "/wizard.png";
    const std::string shown = "kqclient: dialog shown: SoapWizard ";
    const std::string wizard = "kqclient: soap wizard: ";
    const auto close = [&](const DialogWindow& w, const std::string&) { return Click(w, kCloseH, kButtonsV); };
    const auto discover = [&](const DialogWindow& w, const std::string&) {
        return kqtest::kIdle + Click(w, kDiscoverH, kDiscoverV);
    };
    const std::string output = RunAnswering({"--web-port", std::to_string(port),
        "--show-dialog", "SoapWizard;" + base + "/KQWSDL",
        "--show-dialog", "SoapWizard",
        "--show-dialog", "SoapWizard;file://" + damaged,
        "--show-dialog", "SoapWizard;file://" + other,
        "--show-dialog", "SoapWizard;file://" + fFolder + "/none.wsdl",
        "--show-dialog", "SoapWizard;" + pageBase + "/nothing.wsdl",
        "--show-dialog", "SoapWizard;" + pageBase + "/moved"},
        "SoapWizard", {
        {shown, [&](const DialogWindow& w, const std::string&) {
            return kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kDiscoverH, kDiscoverV);
        }},
        // The operations below the service: Web_add is the second.
        {wizard + "discovered", [&](const DialogWindow& w, const std::string&) {
            return kqtest::kIdle + Click(w, kTreeH, kTreeTop + 2 * kTreeRow);
        }},
        {wizard + "operation", [&](const DialogWindow& w, const std::string&) { return Click(w, kNewH, kNewV); }},
        // The new one renamed and made an output, then deleted.
        {wizard + "new parameter", [&](const DialogWindow& w, const std::string&) {
            return Click(w, kParamNameH, kParamNameV) + kqtest::Repeated(kqtest::kBackspaceKey, 10)
                + kqtest::TypedKeys("qty") + kqtest::kIdle + Click(w, kOutH, kOutV);
        }},
        {wizard + "parameter direction", [&](const DialogWindow& w, const std::string&) {
            return Click(w, kNewH, kDeleteV);
        }},
        // Web_half, the third, is the proxy made.
        {wizard + "deleted parameter", [&](const DialogWindow& w, const std::string&) {
            return Click(w, kTreeH, kTreeTop + 3 * kTreeRow);
        }},
        {wizard + "operation Web_half", [&](const DialogWindow& w, const std::string&) {
            return Click(w, kCreateH, kButtonsV);
        }},
        // A second one of the same name is refused.
        {wizard + "created", [&](const DialogWindow& w, const std::string&) {
            return Click(w, kCreateH, kButtonsV);
        }},
        {wizard + "not created", close},
        // The local document chosen with Browse.
        {shown, [&](const DialogWindow& w, const std::string&) { return Click(w, kBrowseH, kDiscoverV); }},
        {"kqclient: dialog shown: OpenFile ", [&](const DialogWindow&, const std::string&) {
            return kqtest::TypedKeys(documentStyle) + kqtest::kReturnKey;
        }},
        // The document-style operation "order" is the service's first.
        {wizard + "discovered", [&](const DialogWindow& w, const std::string&) {
            return kqtest::kIdle + Click(w, kTreeH, kTreeTop + kTreeRow);
        }},
        {wizard + "operation", close},
        {shown, discover},
        {wizard + "discovered", close},
        {shown, discover},
        {wizard + "discovered", close},
        {shown, discover},
        {wizard + "discovered", close},
        {shown, discover},
        {wizard + "discovered", close},
        {shown, discover},
        {wizard + "discovered", close},
        {"kqclient: dialog SoapWizard closed", [&](const DialogWindow&, const std::string&) { return std::string(); }},
    }, "Designer");

    const std::string soap = base + "/KQSOAP";
    EXPECT_NE(LineOf(output, wizard + "discovered").find("services A_WebService (Web_greet Web_add Web_half"),
        std::string::npos) << output;
    // The operation's fields and parameters, then one added and deleted.
    const std::string operation = LineOf(output, wizard + "operation Web_add");
    EXPECT_NE(operation.find(": method proxy_Web_add; address " + base), std::string::npos) << operation;
    EXPECT_NE(operation.find("; action A_WebService#Web_add; namespace"), std::string::npos) << operation;
    EXPECT_NE(operation.find("; parameters Vexo_arg1 int in, Vexo_arg2 int in, Vexo_arg0 int out; create on; delete on"),
        std::string::npos) << operation;
    EXPECT_NE(LineOf(output, wizard + "new parameter").find("Vexo_arg0 int out, new_arg string in; create on"),
        std::string::npos) << output;
    EXPECT_NE(LastLineOf(output, wizard + "parameter name").find("Vexo_arg0 int out, qty string in;"), std::string::npos)
        << output;
    EXPECT_NE(LineOf(output, wizard + "parameter direction").find("Vexo_arg0 int out, qty string out;"),
        std::string::npos) << output;
    EXPECT_NE(LineOf(output, wizard + "deleted parameter").find("Vexo_arg0 int out; create on"), std::string::npos)
        << output;
    EXPECT_NE(output.find(wizard + "created proxy_Web_half\n"), std::string::npos) << output;
    const size_t refused = output.find("kqclient: alert: A project method of this name exists already.\n");
    EXPECT_NE(refused, std::string::npos) << output;
    EXPECT_NE(output.find(wizard + "not created proxy_Web_half (error -9970)\n", refused), std::string::npos)
        << output;

    // The local document: its element's fields as the parameters.
    const std::string order = LineOf(output, wizard + "operation order");
    EXPECT_NE(order.find("method proxy_order; address http://127.0.0.1/shop; action urn:shop#order; namespace urn:shop"),
        std::string::npos) << order;
    EXPECT_NE(order.find("parameters /req/x string in, /req/y/z int in, /reqResponse/total float out"),
        std::string::npos) << order;
    // The damaged document, the missing file, the missing page and the
    // redirection: their alerts, and no tree.
    for (const std::string alert : {"kqclient: alert: The document is not a WSDL document this wizard can read\n",
             "kqclient: alert: The file cannot be read.\n", "kqclient: alert: File not found\n",
             "kqclient: alert: The document has moved to /moved/\n"})
        EXPECT_NE(output.find(alert), std::string::npos) << alert << output;
    // The damaged document reads as one without services; a document that
    // is no WSDL is not read.
    EXPECT_NE(output.find(wizard + "discovered services: method"), std::string::npos) << output;
    EXPECT_NE(output.find(wizard + "discovered not read"), std::string::npos) << output;
    EXPECT_NE(output.find(wizard + "discovered error -10001"), std::string::npos) << output;
    EXPECT_NE(output.find(wizard + "discovered status 404"), std::string::npos) << output;
    EXPECT_NE(output.find(wizard + "discovered status 301"), std::string::npos) << output;

    // The window as it opens, its URL typed. The URL names the page
    // server's port, a free one found for each run: the field's text after
    // "http://127.0.0.1:" is left out of the comparison, all else is drawn
    // the same on every run.
    {
        PngImage actual;
        PngImage golden;
        ASSERT_TRUE(LoadPng(shot, &actual)) << shot;
        ASSERT_TRUE(LoadPng(std::string(KQ_TEST_DATA_DIR) + "/dialog-SoapWizard.png", &golden));
        constexpr int32_t kPortLeft = 396, kPortTop = 140, kFieldRight = 609, kFieldBottom = 157;
        for (PngImage* image : {&actual, &golden}) {
            ASSERT_GE(image->width, kFieldRight);
            ASSERT_GE(image->height, kFieldBottom);
            for (int32_t y = kPortTop; y < kFieldBottom; ++y)
                for (int32_t x = kPortLeft; x < kFieldRight; ++x)
                    image->pixels[size_t(y) * size_t(image->width) + size_t(x)] = 0xFFFFFFFFu;
        }
        const ImageComparison comparison = CompareImages(actual, golden, kDrawingTolerance.channelDelta);
        const bool same = comparison.Within(kDrawingTolerance);
        if (!same) {
            std::filesystem::create_directories(KQ_TEST_OUTPUT_DIR);
            std::filesystem::copy_file(shot, std::string(KQ_TEST_OUTPUT_DIR) + "/dialog-SoapWizard-actual.png",
                std::filesystem::copy_options::overwrite_existing);
        }
        EXPECT_TRUE(same) << comparison.differing << " of " << comparison.total
                          << " pixels differ; the rendering is " KQ_TEST_OUTPUT_DIR "/dialog-SoapWizard-actual.png";
    }

    // The server kept the method: the next session lists it.
    int32_t status = -1;
    const std::string next = RunClient("Designer", "design-pw", &status);
    EXPECT_EQ(status, 0) << next;
    EXPECT_NE(next.find("method proxy_Web_half\n"), std::string::npos) << next;

    // A page's value tag calls the proxy, which calls the service of the
    // program's own server at the address the wizard read: the half the
    // service computes stands in the page.
    NativeChildProcess server;
    ASSERT_EQ(StartClient("Designer", "design-pw", &server, {"--web-port", std::to_string(port)},
                  {"KQ_HEADLESS_INPUT=" + fFolder + "/input"}),
        0);
    std::string served;
    const std::string marker = "kqclient: web server listens on port ";
    ASSERT_TRUE(ReadUntil(&server, marker, &served)) << served;
    ASSERT_TRUE(ReadUntil(&server, "\n", &served, served.find(marker))) << served;
    const std::string listens = LineOf(served, marker);
    const std::string folderMark = ", web folder ";
    ASSERT_NE(listens.find(folderMark), std::string::npos) << listens;
    const std::string webFolder = listens.substr(listens.find(folderMark) + folderMark.size());
    ASSERT_TRUE(ReadUntil(&server, "kqclient: ready\n", &served)) << served;
    std::ofstream(webFolder + "/half.shtml") << "<HTML><BODY><P>half <!--KQVAR proxy_Web_half(5)--></P>\n"
                                                "<P>add <!--KQVAR Web_add(40;2)--></P></BODY></HTML>\n";
    const std::string page = RunProgram({"curl", "-s", "--max-time", "60", base + "/half.shtml"});
    EXPECT_NE(page.find("<P>half 2.5</P>"), std::string::npos) << page;
    // A value tag passes two arguments: its ";" stands inside the call.
    EXPECT_NE(page.find("<P>add 42</P>"), std::string::npos) << page;
    SendInput("keydown 17\nkey 81 113\nkeyup 17\n");
    served += ReadToEnd(&server, &status);
    EXPECT_EQ(status, 0) << served;
    EXPECT_EQ(served.find("language error"), std::string::npos) << served;
}

// The structure changes only for the design users: the server refuses a
// user without design access the new method, which stays out of the
// structure.
TEST_F(SoapWizardTest, AUserWithoutDesignAccessCreatesNoMethod)
{
    const std::string documentStyle = fFolder + "/shop.wsdl";
    std::filesystem::copy_file(
        std::string(KQ_TEST_DATA_DIR) + "/../../../../xml/wsdl/tests/data/wsdl-document.wsdl", documentStyle);
    const std::string wizard = "kqclient: soap wizard: ";
    fAnsweringPassword = "alice-pw";
    const std::string output = RunAnswering({"--show-dialog", "SoapWizard;file://" + documentStyle}, "SoapWizard", {
        {"kqclient: dialog shown: SoapWizard ", [&](const DialogWindow& w, const std::string&) {
            return kqtest::kIdle + Click(w, kDiscoverH, kDiscoverV);
        }},
        {wizard + "discovered", [&](const DialogWindow& w, const std::string&) {
            return kqtest::kIdle + Click(w, kTreeH, kTreeTop + kTreeRow);
        }},
        {wizard + "operation order", [&](const DialogWindow& w, const std::string&) {
            return Click(w, kCreateH, kButtonsV);
        }},
        {wizard + "not created", [&](const DialogWindow& w, const std::string&) {
            return Click(w, kCloseH, kButtonsV);
        }},
        {"kqclient: dialog SoapWizard closed", [&](const DialogWindow&, const std::string&) { return std::string(); }},
    }, "Alice");
    EXPECT_NE(output.find("kqclient: alert: The server refused access (error -9991).\n"), std::string::npos) << output;
    EXPECT_NE(output.find(wizard + "not created proxy_order (error -9991)"), std::string::npos) << output;
    int32_t status = -1;
    const std::string next = RunClient("Alice", "alice-pw", &status);
    EXPECT_EQ(status, 0) << next;
    EXPECT_EQ(next.find("method proxy_order\n"), std::string::npos) << next;
}

} // namespace soap_wizard_test
