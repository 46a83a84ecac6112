// The real kqclient in its SDL window on an X server of the test's own
// (Xvfb on a display number it picks), against the served sample, driven
// from outside as a user would drive it: xdotool presses Return on each
// dialog the start-up methods show, chooses Cities > New customer with
// Ctrl+E, types the customer's name into the input form, Tabs to the city
// field, types the city number there and clicks the form's OK button; the
// customer is then on the server, which headless runs of the client
// read. Skipped with a message where xdotool is not installed.
#include "app/kqclient/tests/SdlWindowTest.h"
#include "app/kqclient/tests/UserModePoster.h"
#include "platform/display/tests/PngTestSupport.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace sdlsession {

using sdlwindow::FindProgram;

class SdlSessionTest : public sdlwindow::SdlWindowTest {
protected:
    // Reads none of what the start-up checks do or print.
    SdlSessionTest() { fQuickStart = true; }
};

// The threads the running process has.
int32_t ThreadsOf(int32_t pid)
{
    std::error_code error;
    const std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
    return error ? -1 : int32_t(std::distance(tasks, std::filesystem::directory_iterator()));
}

// The left top of the content of the window the last "form window:" line
// from the offset on places (screen coordinates); false when none does.
bool LastFormWindow(const std::string& output, size_t from, int32_t* left, int32_t* top)
{
    const std::string marker = "kqclient: form window: ";
    const size_t at = output.rfind(marker);
    if (at == std::string::npos || at < from)
        return false;
    std::istringstream(output.substr(at + marker.size())) >> *left >> *top;
    return true;
}

TEST_F(SdlSessionTest, ACustomerTypedIntoTheWindowIsOnTheServerAfterOK)
{
    fXdotool = FindProgram("xdotool");
    if (fXdotool.empty())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it): the session in the SDL "
                        "window is not run";
    ASSERT_TRUE(fX.Start()) << "Xvfb did not start";
    NativeChildProcess client;
    ASSERT_TRUE(StartInWindow(&client));
    std::string output;
    ASSERT_TRUE(AnswerDialogsUntil(&client, "the application environment runs", &output)) << output;
    ASSERT_TRUE(FocusWindow(&client));
    // The OK button's centre: the form window's content starts at (20, 60)
    // of the SDL window; the button lies at (274, 166) in the form.
    ASSERT_TRUE(Xdotool({"key", "ctrl+e"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "form ready: Customers", &output)) << output;
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "Xavier Sdl"}));
    ASSERT_TRUE(Xdotool({"key", "Tab"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "20"}));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", fWindow, "294", "226", "click", "1"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "method New customer ran (error 0)", &output)) << output;
    ASSERT_TRUE(Xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "ended", &output)) << output;
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: alert: Entry OK: 1; customers: 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("name:change"), std::string::npos) << "the name was typed into its field\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    // What the server holds, as a headless client shows it: Ctrl+G opens
    // the first customer in the customer form, Escape leaves it unchanged,
    // Ctrl+Q ends the program.
    const std::string shown = RunScriptedInForm("keydown 17\nkey 71 103\nkeyup 17\n", "Customers",
        "key 27 27\nkeydown 17\nkey 81 113\nkeyup 17\n");
    EXPECT_NE(shown.find("kqclient: alert: Change OK: 0; name: Xavier Sdl; city: 20\n"), std::string::npos)
        << shown;
    const std::string listing = RunClient("Alice", "alice-pw", &status);
    EXPECT_NE(listing.find("kqclient: table Customers: 1 records\n"), std::string::npos) << listing;
}

// The sample served with its records: the customer list (Ctrl+L), a
// double click on its second customer ("Baker & Sons") opens the customer
// form, where Home, "X", End and " Ltd" typed by the keyboard edit the name
// and OK saves it: the server then holds "XBaker & Sons Ltd", as a query of
// a headless client run afterwards finds (one copy of the program runs from
// a folder at a time).
class SdlSessionRecordsTest : public SdlSessionTest {
protected:
    SdlSessionRecordsTest()
    {
        fServeSampleRecords = true;
        fStructureOptions = R"(
method "Baker check"
    Query criteria([Customers];[Customers]Name;=;"XBaker & Sons Ltd")
    Show alert("Baker: "+Value to text(Records in selection([Customers])))
end method

user Sdb password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Baker check"
)";
    }
};

TEST_F(SdlSessionRecordsTest, HomeAndEndEditACustomersNameTypedIntoTheWindow)
{
    fXdotool = FindProgram("xdotool");
    if (fXdotool.empty())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it): the session in the SDL "
                        "window is not run";
    ASSERT_TRUE(fX.Start()) << "Xvfb did not start";
    NativeChildProcess client;
    ASSERT_TRUE(StartInWindow(&client));
    std::string output;
    ASSERT_TRUE(AnswerDialogsUntil(&client, "the application environment runs", &output)) << output;
    ASSERT_TRUE(FocusWindow(&client));
    size_t from = output.size();
    ASSERT_TRUE(Xdotool({"key", "ctrl+l"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "form ready: Customers", &output, from)) << output;
    // The list's content starts at (20, 60) of the SDL window; its second
    // row lies at 54 in it.
    from = output.size();
    ASSERT_TRUE(Xdotool({"mousemove", "--window", fWindow, "80", "114", "click", "--repeat", "2", "--delay", "60", "1"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "form ready: Customers", &output, from)) << output;
    ASSERT_TRUE(Xdotool({"key", "Home"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "X"}));
    ASSERT_TRUE(Xdotool({"key", "End"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", " Ltd"}));
    // The OK button's centre: the form's content starts at (20, 60); the
    // button lies at (274, 166) in the form.
    from = output.size();
    ASSERT_TRUE(Xdotool({"mousemove", "--window", fWindow, "294", "226", "click", "1"}));
    // Back in the list, Records > Close list (Ctrl+K) runs after the OK in
    // the same process; Ctrl+Q then ends the program.
    ASSERT_TRUE(Xdotool({"key", "ctrl+k"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "method Close list ran (error 0)", &output, from)) << output;
    ASSERT_TRUE(Xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "ended", &output, from)) << output;
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    // The server holds the name as typed: a headless client's query finds it.
    const std::string found = RunClient("Sdb", "alice-pw", &status);
    EXPECT_NE(found.find("kqclient: alert: Baker: 1\n"), std::string::npos) << found << "\n" << output;
}

// The query editor in the SDL window (--show-dialog "Search Form;Customers"
// after the start-up), on the sample's records: xdotool clicks the field
// Name and "is equal to", types "B@", adds a line, clicks City and "is
// greater than", types 20 and clicks Query; the editor says it found the
// one customer the same two lines find headless.
class SdlQueryEditorTest : public SdlSessionTest {
protected:
    SdlQueryEditorTest()
    {
        fServeSampleRecords = true;
        fWindowOptions = {"--show-dialog", "Search Form;Customers"};
    }
};

TEST_F(SdlQueryEditorTest, TwoLinesClickedAndTypedInTheWindowFindTheirCustomer)
{
    fXdotool = FindProgram("xdotool");
    if (fXdotool.empty())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it): the session in the SDL "
                        "window is not run";
    ASSERT_TRUE(fX.Start()) << "Xvfb did not start";
    NativeChildProcess client;
    ASSERT_TRUE(StartInWindow(&client));
    // The start-up's own dialogs are answered by Return until the editor shows.
    std::string output;
    const std::string marker = "kqclient: dialog shown: Search Form at ";
    char buffer[4096];
    for (int32_t waited = 0; output.find('\n', output.find(marker) == std::string::npos ? output.size()
                                                                                       : output.find(marker))
         == std::string::npos;) {
        const int32_t n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
        ASSERT_FALSE(n < 0 || (n == 0 && ++waited >= 60)) << output;
        output.append(buffer, size_t(n));
        for (size_t at = output.find("kqclient: dialog shown: ", fAnswered); at != std::string::npos;
             at = output.find("kqclient: dialog shown: ", fAnswered)) {
            const size_t end = output.find('\n', at);
            if (end == std::string::npos || output.compare(at, marker.size(), marker) == 0)
                break;
            fAnswered = end;
            ASSERT_TRUE(FocusWindow(&client) && Xdotool({"key", "Return"}));
        }
    }
    const size_t at = output.find(marker);
    fAnswered = output.find('\n', at);
    int32_t h = 0;
    int32_t v = 0;
    std::istringstream(output.substr(at + marker.size())) >> h >> v;
    ASSERT_TRUE(FocusWindow(&client));
    const auto click = [&](int32_t x, int32_t y) {
        return Xdotool({"mousemove", "--window", fWindow, std::to_string(h + x), std::to_string(v + y), "click", "1"});
    };
    // Rows of 18 pixels from 55 down in both lists; the value at (460, 66),
    // Add at (420, 149), Query at (504, 372).
    ASSERT_TRUE(click(60, 64) && click(260, 64) && click(460, 66));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "B@"}));
    ASSERT_TRUE(click(420, 149) && click(60, 82) && click(260, 100) && click(460, 66));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "20"}));
    ASSERT_TRUE(click(504, 372));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "dialog Search Form: 1 records found", &output)) << output;
    ASSERT_TRUE(AnswerDialogsUntil(&client, "the application environment runs", &output)) << output;
    ASSERT_TRUE(FocusWindow(&client));
    ASSERT_TRUE(Xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "ended", &output)) << output;
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}


// The user environment in the SDL window (--show-dialog "User
// Environment;Customers"): Uma's start-up starts a process that posts it a
// query event, and once the query is done a print event. xdotool answers
// the query editor as above; the print job dialog is given the PDF file,
// into which the customer found is printed through the Customers list form.
class SdlUserEnvironmentTest : public SdlSessionTest {
protected:
    SdlUserEnvironmentTest()
    {
        fServeSampleRecords = true;
        fUser = "Uma";
        fWindowOptions = {"--show-dialog", "User Environment;Customers"};
        // 'QURY' and 'PRNT', each posted once the file of its step is there.
        fStructureOptions = R"(
method "Uma start"
    vListHeaders:=0
    vListRows:=0
    $poster:=New process("Uma post";32000;"Uma post";Current process;1364546137;1347571284)
end method

user Uma password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Uma start"
)" + kqtest::UserModePosterMethod("Uma post");
    }

    // Reads the output until a dialog of that name shows (the others are
    // answered by Return); its place.
    bool WaitForDialog(NativeChildProcess* client, const std::string& name, std::string* output, int32_t* h,
        int32_t* v)
    {
        const std::string marker = "kqclient: dialog shown: " + name + " at ";
        char buffer[4096];
        for (int32_t waited = 0;;) {
            for (size_t at = output->find("kqclient: dialog shown: ", fAnswered); at != std::string::npos;
                 at = output->find("kqclient: dialog shown: ", fAnswered)) {
                const size_t end = output->find('\n', at);
                if (end == std::string::npos)
                    break;
                fAnswered = end;
                if (output->compare(at, marker.size(), marker) == 0) {
                    std::istringstream(output->substr(at + marker.size())) >> *h >> *v;
                    return FocusWindow(client);
                }
                if (!FocusWindow(client) || !Xdotool({"key", "Return"}))
                    return false;
            }
            const int32_t n = client->Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0 || (n == 0 && ++waited >= 60))
                return false;
            output->append(buffer, size_t(n));
        }
    }
};

TEST_F(SdlUserEnvironmentTest, AQueryAndAPrintPostedToTheUserEnvironmentRunInTheWindow)
{
    fXdotool = FindProgram("xdotool");
    if (fXdotool.empty())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it): the session in the SDL "
                        "window is not run";
    ASSERT_TRUE(fX.Start()) << "Xvfb did not start";
    const std::string tmp = fFolder + "/tmp/";
    const std::string pdf = fFolder + "/found.pdf";
    NativeChildProcess client;
    ASSERT_TRUE(StartInWindow(&client));
    std::string output;
    ASSERT_TRUE(AnswerDialogsUntil(&client, "user environment runs", &output)) << output;
    // The window leaves the program its own two threads (its main thread
    // and the watch for requests and signals, which its end joins): no
    // graphics library keeps a pool of its own beside them, still running
    // when the program ends.
    EXPECT_EQ(ThreadsOf(client.ProcessId()), 2) << output;
    std::ofstream(tmp + "kq-um-step1") << "on";
    int32_t h = 0;
    int32_t v = 0;
    ASSERT_TRUE(WaitForDialog(&client, "Search Form", &output, &h, &v)) << output;
    const auto click = [&](int32_t x, int32_t y) {
        return Xdotool({"mousemove", "--window", fWindow, std::to_string(h + x), std::to_string(v + y), "click", "1"});
    };
    ASSERT_TRUE(click(60, 64) && click(260, 64) && click(460, 66));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "B@"}));
    ASSERT_TRUE(click(420, 149) && click(60, 82) && click(260, 100) && click(460, 66));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "20"}));
    ASSERT_TRUE(click(504, 372));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "user environment command 181/1 done", &output)) << output;
    EXPECT_NE(output.find("kqclient: user environment: Customers: 1 of "), std::string::npos) << output;
    std::ofstream(tmp + "kq-um-step2") << "on";
    ASSERT_TRUE(WaitForDialog(&client, "PrintJob", &output, &h, &v)) << output;
    ASSERT_TRUE(click(250, 110));
    ASSERT_TRUE(Xdotool({"type", "--delay", "5", pdf}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    const size_t printing = output.size();
    ASSERT_TRUE(AnswerDialogsUntil(&client, "user environment printed: 1;List (1 records on 1 pages)", &output, printing))
        << output;
    ASSERT_TRUE(FocusWindow(&client));
    ASSERT_TRUE(Xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "ended", &output)) << output;
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(pdf)) << output;
}


// The sample as it ships, with its records and nothing of the tests (no
// statement added, no file in the client's temporary folder), used in the
// SDL window as a person uses it: the customer list its start-up opens is
// dragged by its title bar 100 pixels down; a double click on its second
// customer where that row now lies opens "Baker & Sons", Home, "X", End and
// " Ltd" edit the name and OK saves it; Records > Add customer (Ctrl+R)
// enters a new customer with a name and a city; Ctrl+Q ends the program at
// once. The server's store then holds both names.
class SdlShippedSampleTest : public SdlSessionTest {
protected:
    SdlShippedSampleTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
        fSampleChecks = false;
    }

    // The first row, from top down to bottom, whose pixel in column h of
    // the client's window (a capture of it by ImageMagick's import) has the
    // colour; -1 when none has or the capture fails.
    int32_t FirstRowOfColour(int32_t h, int32_t top, int32_t bottom, uint32_t colour, uint32_t* seen = nullptr)
    {
        const std::string file = fFolder + "/capture.png";
        std::vector<std::string> environment = {"DISPLAY=" + fX.Display(), "PATH=" + std::string(std::getenv("PATH"))};
        NativeSpawnRequest request;
        request.arguments = {"import", "-window", fWindow, file};
        request.environment = &environment;
        NativeChildProcess tool;
        int32_t status = -1;
        PngImage image;
        if (tool.Start(request) != 0 || !tool.WaitExit(30000, &status) || status != 0 || !LoadPng(file, &image))
            return -1;
        for (int32_t v = std::max(top, 0); v <= bottom && v < image.height; ++v) {
            const uint32_t pixel = image.pixels[size_t(v) * size_t(image.width) + size_t(h)] & 0xFFFFFF;
            if (seen != nullptr && v == top)
                *seen = pixel;
            if (pixel == colour)
                return v;
        }
        return -1;
    }

    // The customers' names in the server's store, in record order.
    std::vector<std::string> StoredCustomerNames()
    {
        const std::string script = "import sqlite3, sys\n"
                                   "c = sqlite3.connect(sys.argv[1])\n"
                                   "for (n,) in c.execute('select Name from Customers order by kq_record'):\n"
                                   "    print(bytes(n).decode('latin-1') if n is not None else '')\n";
        NativeChildProcess python;
        NativeSpawnRequest request;
        request.arguments = {"python3", "-c", script, fFolder + "/served/Records.sqlite"};
        request.pipeOutput = true;
        std::vector<std::string> names;
        if (python.Start(request) != 0)
            return names;
        std::string text;
        char buffer[4096];
        int32_t n;
        while ((n = python.Read(kNativeChildOutput, buffer, sizeof buffer, 30000)) > 0)
            text.append(buffer, size_t(n));
        int32_t status = -1;
        EXPECT_TRUE(python.WaitExit(30000, &status) && status == 0) << text;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            names.push_back(line);
        return names;
    }
};

TEST_F(SdlShippedSampleTest, ACustomerEditedAndOneAddedInTheDraggedListAreOnTheServer)
{
    fXdotool = FindProgram("xdotool");
    if (fXdotool.empty())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it): the session in the SDL "
                        "window is not run";
    ASSERT_TRUE(fX.Start()) << "Xvfb did not start";
    NativeChildProcess client;
    ASSERT_TRUE(StartInWindow(&client));
    std::string output;
    ASSERT_TRUE(AnswerDialogsUntil(&client, "form ready: Customers", &output)) << output;
    int32_t left = 0;
    int32_t top = 0;
    ASSERT_TRUE(LastFormWindow(output, 0, &left, &top)) << output;
    ASSERT_TRUE(FocusWindow(&client));
    // The title bar lies just above the content: its colour in the middle of
    // the bar, and the row its top edge stands on.
    uint32_t titleColour = 0;
    ASSERT_EQ(FirstRowOfColour(left + 100, top - 8, top - 8, 0xFFFFFFFF, &titleColour), -1);
    const int32_t titleTop = FirstRowOfColour(left + 100, top - 30, top, titleColour);
    ASSERT_GE(titleTop, 0) << "the title bar is seen in the capture";
    // Pressed there, moved 100 pixels down in steps and released, it drags
    // the list's window; the frame is drawn there once the drag is done.
    const std::string h = std::to_string(left + 100);
    ASSERT_TRUE(Xdotool({"mousemove", "--window", fWindow, h, std::to_string(top - 8), "mousedown", "1"}));
    for (int32_t step = 25; step <= 100; step += 25)
        ASSERT_TRUE(Xdotool({"mousemove", "--window", fWindow, h, std::to_string(top - 8 + step)}));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    int32_t movedTop = -1;
    for (int32_t look = 0; look < 100 && movedTop != titleTop + 100; ++look)
        movedTop = FirstRowOfColour(left + 100, titleTop + 30, titleTop + 130, titleColour);
    ASSERT_EQ(movedTop, titleTop + 100) << "the frame moved 100 pixels down";
    // The second row lies 54 pixels into the content: the double click
    // lands on it only where the window now stands, 100 pixels lower to
    // within half a row (rows are 18 pixels high), and the name saved below
    // is Baker's only then.
    size_t from = output.size();
    ASSERT_TRUE(Xdotool({"mousemove", "--window", fWindow, std::to_string(left + 60), std::to_string(top + 100 + 54),
        "click", "--repeat", "2", "--delay", "60", "1"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "form ready: Customers", &output, from)) << output;
    int32_t formLeft = 0;
    int32_t formTop = 0;
    ASSERT_TRUE(LastFormWindow(output, from, &formLeft, &formTop)) << output;
    ASSERT_TRUE(Xdotool({"key", "Home"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "X"}));
    ASSERT_TRUE(Xdotool({"key", "End"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", " Ltd"}));
    // The OK button's centre lies at (265, 196) in the sample's customer form.
    const auto clickOK = [&](int32_t l, int32_t t) {
        return Xdotool({"mousemove", "--window", fWindow, std::to_string(l + 265), std::to_string(t + 196), "click", "1"});
    };
    ASSERT_TRUE(clickOK(formLeft, formTop));
    // Back in the list, Records > Add customer.
    from = output.size();
    ASSERT_TRUE(Xdotool({"key", "ctrl+r"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "form ready: Customers", &output, from)) << output;
    ASSERT_TRUE(LastFormWindow(output, from, &formLeft, &formTop)) << output;
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "Zoe Window"}));
    ASSERT_TRUE(Xdotool({"key", "Tab"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "20"}));
    ASSERT_TRUE(clickOK(formLeft, formTop));
    from = output.size();
    ASSERT_TRUE(Xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "ended", &output, from)) << output;
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_EQ(output.find("alert:"), std::string::npos) << "nothing to answer on the way\n" << output;
    EXPECT_EQ(fServer->Stop(), 0);
    fServer.reset();
    const std::vector<std::string> names = StoredCustomerNames();
    std::string stored;
    for (const std::string& name : names)
        stored += name + "\n";
    EXPECT_NE(std::find(names.begin(), names.end(), "XBaker & Sons Ltd"), names.end()) << stored << output;
    EXPECT_EQ(std::find(names.begin(), names.end(), "Baker & Sons"), names.end()) << "the name was changed";
    EXPECT_NE(std::find(names.begin(), names.end(), "Zoe Window"), names.end()) << output;
}

// The sample's chart in the SDL window: the customer list closed (Records >
// Close list, Ctrl+K), Order book > Chart of orders (Ctrl+U) shows the chart
// form; a capture of the window holds a column of the first series' red for
// every customer that has orders (24), side by side at equal steps, and
// Escape closes the form.
TEST_F(SdlShippedSampleTest, TheChartOfOrdersShowsAColumnPerCustomerInTheWindow)
{
    fXdotool = FindProgram("xdotool");
    if (fXdotool.empty())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it): the session in the SDL "
                        "window is not run";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_NO_FATAL_FAILURE(OpenOrdersChart(&client, &output, &from));
    int32_t left = 0;
    int32_t top = 0;
    ASSERT_TRUE(LastFormWindow(output, from, &left, &top)) << output;
    // The bars' row: 200 pixels into the chart area (which starts 32 down
    // the form), where every customer's bar but the smallest ones stands;
    // the base line is found below it.
    // The window shows the chart once the frame is drawn: captured (by
    // ImageMagick's import) until the bars are seen.
    const std::string file = fFolder + "/chart-capture.png";
    std::vector<std::string> environment = {"DISPLAY=" + fX.Display(), "PATH=" + std::string(std::getenv("PATH"))};
    PngImage image;
    int32_t status = -1;
    const auto red = [&](int32_t h, int32_t v) {
        const uint32_t pixel = image.pixels[size_t(v) * size_t(image.width) + size_t(h)];
        return ((pixel >> 16) & 0xFF) > 0xC0 && ((pixel >> 8) & 0xFF) < 0x30 && (pixel & 0xFF) < 0x30;
    };
    // Each bar's column reaching lowest: its foot stands on the base line.
    int32_t base = -1;
    for (int32_t look = 0; look < 100 && base < 0; ++look) {
        NativeSpawnRequest request;
        request.arguments = {"import", "-window", fWindow, file};
        request.environment = &environment;
        NativeChildProcess tool;
        ASSERT_TRUE(tool.Start(request) == 0 && tool.WaitExit(30000, &status) && status == 0 && LoadPng(file, &image));
        for (int32_t v = std::max(top, 0); v < std::min(image.height, top + 400); ++v)
            for (int32_t h = std::max(left, 0); h < std::min(image.width, left + 732); ++h)
                if (red(h, v))
                    base = std::max(base, v);
    }
    ASSERT_GT(base, top) << "no bar in the capture";
    std::vector<int32_t> starts;
    bool inside = false;
    for (int32_t h = left; h < std::min(image.width, left + 660); ++h) {
        const bool here = red(h, base);
        if (here && !inside)
            starts.push_back(h);
        inside = here;
    }
    ASSERT_EQ(starts.size(), 24u) << "a column per customer";
    for (size_t i = 2; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], starts[1] - starts[0], 1) << i;
    from = output.size();
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "ended", &output, from)) << output;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

// The import and export dialogs in the SDL window, driven by xdotool: a
// fixed-width document of cities whose numbers and names run together is
// read as fixed width, its one column split and the boundary dragged to
// three characters, the items given Number and Name; the cities come in
// as typed. Then the customers go out to DIF, chosen by its button.
class SdlImportExportTest : public SdlSessionTest {
protected:
    SdlImportExportTest() { fServeSampleRecords = true; }

    // Reads until a line starting with the marker (after *from) is whole,
    // answering the other dialogs shown by Return; the line, or empty.
    std::string WaitFor(NativeChildProcess* client, const std::string& marker, std::string* output, size_t* from)
    {
        char buffer[4096];
        for (int32_t waited = 0;;) {
            for (size_t at = output->find("kqclient: dialog shown: ", fAnswered); at != std::string::npos;
                 at = output->find("kqclient: dialog shown: ", fAnswered)) {
                const size_t end = output->find('\n', at);
                if (end == std::string::npos)
                    break;
                fAnswered = end;
                const std::string name = output->substr(at + 24, end - at - 24);
                if (name.rfind("Import at ", 0) != 0 && name.rfind("Export at ", 0) != 0 && FocusWindow(client))
                    (void)Xdotool({"key", "Return"});   // a key not taken shows in the next wait
            }
            const size_t at = output->find(marker, *from);
            const size_t end = at != std::string::npos ? output->find('\n', at) : std::string::npos;
            if (end != std::string::npos) {
                *from = end;
                return output->substr(at, end - at);
            }
            const int32_t n = client->Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0 || (n == 0 && ++waited >= 60))
                return std::string();
            output->append(buffer, size_t(n));
        }
    }
    // A click at the place of the window (left top of the dialog + offset).
    bool ClickAt(int32_t x, int32_t y)
    {
        return Xdotool({"mousemove", "--window", fWindow, std::to_string(x), std::to_string(y), "click", "1"});
    }
    std::string Store() const { return fFolder + "/served/Records.sqlite"; }
};

TEST_F(SdlImportExportTest, AFixedWidthImportDraggedInTheWindowAndAnExportToDif)
{
    fXdotool = FindProgram("xdotool");
    if (fXdotool.empty())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it): the session in the SDL "
                        "window is not run";
    const std::string cities = fFolder + "/cities.txt";
    std::ofstream(cities, std::ios::binary) << "901Lakeside\r\n902Hillview\r\n903Bramwood\r\n";
    const std::string dif = fFolder + "/customers.dif";
    fWindowOptions = {"--show-dialog", "Import;Cities;" + cities, "--show-dialog", "Export;Customers;" + dif};
    ASSERT_TRUE(fX.Start()) << "Xvfb did not start";
    NativeChildProcess client;
    ASSERT_TRUE(StartInWindow(&client));
    std::string output;
    size_t from = 0;
    const std::string shown = WaitFor(&client, "kqclient: dialog shown: Import at ", &output, &from);
    ASSERT_FALSE(shown.empty()) << output;
    int32_t h = 0;
    int32_t v = 0;
    std::istringstream(shown.substr(shown.rfind(" at ") + 4)) >> h >> v;
    const std::string columns = "kqclient: import columns at ";
    ASSERT_TRUE(FocusWindow(&client) && ClickAt(h + 357, v + 69));   // Fixed
    ASSERT_FALSE(WaitFor(&client, columns, &output, &from).empty()) << output;
    ASSERT_TRUE(ClickAt(h + 59, v + 372));   // Split
    const std::string split = WaitFor(&client, columns, &output, &from);
    int32_t left = 0;
    int32_t top = 0;
    int32_t pixels = 0;
    int32_t width = 0;
    ASSERT_EQ(std::sscanf(split.c_str() + columns.size(), "%d %d: %dpx/%d", &left, &top, &pixels, &width), 4) << output;
    ASSERT_EQ(width, 10) << output;
    const int32_t m = (pixels - 8) / width;
    const int32_t boundary = h + left + pixels;
    const int32_t target = h + left + 3 * m + 8 + m / 2;
    const std::string y = std::to_string(v + top + 10);
    ASSERT_TRUE(Xdotool({"mousemove", "--window", fWindow, std::to_string(boundary), y, "mousedown", "1"}));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", fWindow, std::to_string((boundary + target) / 2), y}));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", fWindow, std::to_string(target), y}));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    const std::string dragged = WaitFor(&client, columns, &output, &from);
    EXPECT_NE(dragged.find("px/3 "), std::string::npos) << output;
    // The first item, then Number and Name (rows 2 and 3 of the fields), then Import.
    ASSERT_TRUE(ClickAt(h + left + 4, v + top + 10) && ClickAt(h + 60, v + 132) && ClickAt(h + 60, v + 150)
        && ClickAt(h + 581, v + 372));
    ASSERT_FALSE(WaitFor(&client, "kqclient: dialog Import: 3 records imported", &output, &from).empty()) << output;
    const std::string exportShown = WaitFor(&client, "kqclient: dialog shown: Export at ", &output, &from);
    ASSERT_FALSE(exportShown.empty()) << output;
    std::istringstream(exportShown.substr(exportShown.rfind(" at ") + 4)) >> h >> v;
    ASSERT_TRUE(FocusWindow(&client) && ClickAt(h + 281, v + 107) && ClickAt(h + 461, v + 274));   // DIF, Export
    ASSERT_FALSE(WaitFor(&client, "kqclient: dialog Export: exported to " + dif, &output, &from).empty()) << output;
    ASSERT_TRUE(AnswerDialogsUntil(&client, "the application environment runs", &output)) << output;
    ASSERT_TRUE(FocusWindow(&client));
    ASSERT_TRUE(Xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "ended", &output)) << output;
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    std::ifstream in(dif, std::ios::binary);
    const std::string head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(head.rfind("TABLE\r\n", 0), 0u) << output;
}

} // namespace sdlsession
