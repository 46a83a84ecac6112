// The built kqclient, headless, against the built kqserver serving the
// sample, answering the program's own dialogs by scripted input: the
// sample's "DialogsCheck" shows the alert, the confirmation and the request
// for a line; each dialog opens by name, is drawn (its window compared with
// the golden images tests/data/dialog-NAME.png), and a click or a key ends
// it: OK, Cancel, Return and Escape give their results, the typed text
// comes back to the method, and OK is set. Without scripted input meant
// for them (KQ_DIALOG_INPUT=1) the dialogs end at once, cancelled.
// The program's other forms, shown by --show-dialog, are drawn as their
// golden images show them. Without --user, the log-in dialog asks for the
// name and the password (never written anywhere in the clear); a refused
// password shows its alert and the dialog comes back.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "app/kqclient/tests/HeadlessInput.h"
#include "net/ConnectionDialog.h"
#include "protocol/NetFileTypes.h"

#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace DialogsWiringTest_local {

namespace {

// As the form golden images: anti-aliased text may move by font version.
constexpr ImageTolerance kDialogTolerance = {48, 0.02};

// Global coordinates of a point of a dialog's form, from the window's top
// left the program reports.
struct Placed {
    int32_t h = 0;
    int32_t v = 0;
};
using Answer = std::function<std::string(const Placed& window)>;

std::string Click(const Placed& w, int32_t h, int32_t v)
{
    return "click " + std::to_string(w.h + h) + " " + std::to_string(w.v + v) + "\n";
}
// The buttons of the three dialogs: OK at the right, Cancel left of it
// (the request's row lies 20 pixels lower).
std::string ClickOK(const Placed& w, int32_t row = 98)
{
    return Click(w, 300, row);
}
std::string ClickCancel(const Placed& w, int32_t row = 98)
{
    return Click(w, 200, row);
}
const char* const kReturn = "key 13 13\n";
const char* const kEscape = "key 27 27\n";
const char* const kBackspace = "key 8 8\n";

class DialogsWiringTest : public ServedSampleTest {
protected:
    // Runs the sample to its end, answering each dialog as it is shown with
    // the next answer (Return once they are used up); the output.
    // Without a user given, the client is started with no --user (the log-in
    // dialog then asks), with the error stream's text appended to *errors.
    std::string RunAnswering(std::deque<Answer> answers, const std::string& captures, int32_t* status,
        bool withoutUser = false, std::string* errors = nullptr, bool withoutServer = false)
    {
        const std::string script = fFolder + "/input";
        std::vector<std::string> environment = {"KQ_HEADLESS_INPUT=" + script, "KQ_DIALOG_INPUT=1"};
        environment.insert(environment.end(), fExtraEnvironment.begin(), fExtraEnvironment.end());
        if (!captures.empty())
            environment.push_back("KQ_DIALOG_CAPTURE=" + captures);
        NativeChildProcess client;
        if (withoutUser ? StartWithoutUser(&client, environment, withoutServer) != 0
                        : StartClient("Alice", "alice-pw", &client, fOptions, environment) != 0)
            return "<not started>";
        std::string output;
        AnswerShownDialogs(
            &client,
            [&](const std::string& name, int32_t h, int32_t v) {
                const Placed placed{h, v};
                if (fAnswerer)
                    return fAnswerer(name, placed);
                if (answers.empty())
                    return std::string(kReturn);
                std::string input = answers.front()(placed);
                answers.pop_front();
                return input;
            },
            &output);
        output += ReadToEnd(&client, status, errors);
        // The error stream joins the output: *errors gets all of it.
        if (errors != nullptr)
            *errors += output;
        return output;
    }

    // Set, it answers every dialog by its form's name (the answers are
    // then not used).
    std::function<std::string(const std::string& form, const Placed& window)> fAnswerer;
    std::vector<std::string> fExtraEnvironment;
    // The client's options when a user is named.
    std::vector<std::string> fOptions = {"--show"};

    // kqclient headless against the server, no user named: the log-in is
    // the dialog's.
    int32_t StartWithoutUser(NativeChildProcess* client, const std::vector<std::string>& extra, bool withoutServer)
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::string(*entry).rfind("XDG_", 0) != 0 && std::string(*entry).rfind("TMPDIR=", 0) != 0)
                environment.emplace_back(*entry);
        environment.push_back("XDG_RUNTIME_DIR=" + fFolder);
        environment.push_back("XDG_CONFIG_HOME=" + fFolder + "/config");
        environment.push_back("XDG_DATA_HOME=" + fFolder + "/data");
        environment.insert(environment.end(), extra.begin(), extra.end());
        if (std::none_of(environment.begin(), environment.end(),
                [](const std::string& entry) { return entry.rfind("TMPDIR=", 0) == 0; }))
            environment.push_back("TMPDIR=" + fFolder + "/tmp");
        AskForSampleChecks(environment);
        NativeSpawnRequest request;
        request.arguments = {KQ_CLIENT_PROGRAM, "--headless", "--verbose", "--show"};
        if (!withoutServer)
            request.arguments.insert(request.arguments.end(),
                {"--server", "127.0.0.1:" + std::to_string(fServer->Port())});
        request.environment = &environment;
        request.pipeInput = true;
        request.pipeOutput = true;
        request.joinError = true;
        const int32_t error = client->Start(request);
        if (error == 0)
            client->CloseInput();
        return error;
    }

    // The rest of the output (the error stream joined), as ReadToEnd reads
    // it; what the error pipe still had goes to *errors.
    static std::string ReadToEnd(NativeChildProcess* client, int32_t* status, std::string* errors)
    {
        std::string output;
        char buffer[4096];
        int32_t n;
        while ((n = client->Read(kNativeChildOutput, buffer, sizeof buffer, 60000)) > 0)
            output.append(buffer, size_t(n));
        EXPECT_TRUE(client->WaitExit(30000, status));
        std::string read;
        while ((n = client->Read(kNativeChildError, buffer, sizeof buffer, 100)) > 0)
            read.append(buffer, size_t(n));
        EXPECT_EQ(read.find("Sanitizer"), std::string::npos) << read;
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        if (errors != nullptr)
            *errors += read;
        return output;
    }

    // The capture of the form against its golden image dialog-FORM.png.
    static void ExpectGolden(const std::string& captures, const std::string& form, const std::string& output)
    {
        SCOPED_TRACE(form);
        PngImage drawn;
        ASSERT_TRUE(LoadPng(captures + "/" + form + ".png", &drawn)) << output;
        NativeBitmapRef actual = NativeBitmapCreate(drawn.width, drawn.height);
        ASSERT_NE(actual, nullptr);
        std::memcpy(NativeBitmapPixels(actual), drawn.pixels.data(), drawn.pixels.size() * sizeof(uint32_t));
        const std::string name = "dialog-" + form;
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
        PngImage expected;
        if (!LoadPng(golden, &expected)) {
            const std::string written =
                WriteMismatch(actual, expected, kDialogTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
            NativeBitmapDelete(actual);
            ADD_FAILURE() << "no golden image at " << golden << "; the rendering is in " << written;
            return;
        }
        const ImageComparison comparison = CompareWithImage(actual, expected, kDialogTolerance.channelDelta);
        if (!comparison.Within(kDialogTolerance)) {
            const std::string written =
                WriteMismatch(actual, expected, kDialogTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
            ADD_FAILURE() << comparison.differing << " of " << comparison.total
                          << " pixels differ (size matches: " << comparison.sameSize << "); see " << written;
        }
        NativeBitmapDelete(actual);
    }

    static void ExpectLines(const std::string& output, const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            EXPECT_NE(output.find("kqclient: " + line + "\n"), std::string::npos) << line << "\n" << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
};

TEST_F(DialogsWiringTest, ClicksAndKeysAnswerTheAlertTheConfirmationAndTheRequest)
{
    struct Case {
        const char* name;
        std::deque<Answer> answers;   // alert, confirmation, request
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"OK clicked, Return, typed text and Return",
            {[](const Placed& w) { return ClickOK(w); }, [](const Placed&) { return std::string(kReturn); },
                [](const Placed&) {
                    return std::string(kBackspace) + kBackspace + kBackspace + "key 65 65\nkey 78 110\nkey 78 110\n"
                        + kReturn;
                }},
            {"confirm: Dialogs: go on?", "dialog accepted", "variable vConfirmOK = 1", "variable vAnswer = Ann",
                "variable vRequestOK = 1"}},
        {"Return, Cancel clicked, OK clicked on the preset answer",
            {[](const Placed&) { return std::string(kReturn); }, [](const Placed& w) { return ClickCancel(w); },
                [](const Placed& w) { return ClickOK(w, 118); }},
            {"variable vConfirmOK = 0", "variable vAnswer = Bob", "variable vRequestOK = 1"}},
        {"Escape on both questions: whatever was typed, nothing comes back",
            {[](const Placed&) { return std::string(kReturn); }, [](const Placed&) { return std::string(kEscape); },
                [](const Placed&) { return std::string("key 88 120\n") + kEscape; }},
            {"variable vConfirmOK = 0", "variable vAnswer = ", "variable vRequestOK = 0", "dialog cancelled"}},
        {"Cancel clicked on the request",
            {[](const Placed&) { return std::string(kReturn); }, [](const Placed&) { return std::string(kReturn); },
                [](const Placed& w) { return ClickCancel(w, 118); }},
            {"variable vConfirmOK = 1", "variable vAnswer = ", "variable vRequestOK = 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t status = -1;
        const std::string output = RunAnswering(c.answers, std::string(), &status);
        EXPECT_EQ(status, 0) << output;
        ExpectLines(output, {"alert: Dialogs: hello", "request: Dialogs: your name?"});
        for (const char* form : {"runAlert at ", "doconfirm at ", "Ask2 at "})
            EXPECT_NE(output.find(std::string("kqclient: dialog shown: ") + form), std::string::npos) << output;
        ExpectLines(output, c.expected);
    }
}

// Alt and a letter press the button whose title marks the letter with '&'
// ("&Keep" accepts, "&Drop" cancels); a letter no title marks presses
// nothing, and the dialog waits for another key.
TEST_F(DialogsWiringTest, AltAndALetterPressTheButtonItsTitleMarks)
{
    std::ofstream(fFolder + "/kq-mnemonic-check") << "check\n";
    fExtraEnvironment = {"TMPDIR=" + fFolder};
    const auto alt = [](const char* keys) { return std::string("keydown 18\n") + keys + "keyup 18\n"; };
    struct Case {
        const char* name;
        std::string keys;
        const char* expected;
    };
    const Case cases[] = {
        {"Alt+D", alt("key 68 100\n"), "variable vMnemonicOK = 0"},
        {"Alt+K (upper case)", alt("key 75 75\n"), "variable vMnemonicOK = 1"},
        {"Alt+X, then Escape", alt("key 88 120\n") + kEscape, "variable vMnemonicOK = 0"},
        {"Alt+X, then Return", alt("key 88 120\n") + kReturn, "variable vMnemonicOK = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t confirmations = 0;
        fAnswerer = [&](const std::string& form, const Placed&) {
            // The second confirmation is the one with the marked titles.
            return form == "doconfirm" && ++confirmations == 2 ? c.keys : std::string(kReturn);
        };
        int32_t status = -1;
        const std::string output = RunAnswering({}, std::string(), &status);
        EXPECT_EQ(status, 0) << output;
        ExpectLines(output, {"confirm: Mnemonics: keep it?", c.expected});
    }
}

// With the keyboard's German layout active, keys type what they type there
// (AltGr and Q an at sign, the key right of L an o umlaut) and an input
// method's composed text is typed as it stands: the request's answer gets
// them. The layout switched back to the U.S. one, the same key types
// nothing of its own.
TEST_F(DialogsWiringTest, KeysTypeWhatTheKeyboardsLayoutGives)
{
    const std::string erase = std::string(kBackspace) + kBackspace + kBackspace;
    const std::string german = "layouts us,de\nlayout de\nkey 192\nkeydown 17\nkeydown 18\nkey 81\nkeyup 18\n"
                               "keyup 17\nkeydown 16\nkey 222\nkeyup 16\ntext \xC3\xA9t\xC3\xA9\nlayout us\nkey 192\n";
    std::deque<Answer> answers = {[](const Placed&) { return std::string(kReturn); },
        [](const Placed&) { return std::string(kReturn); },
        [&](const Placed&) { return erase + german + kReturn; }};
    int32_t status = -1;
    const std::string output = RunAnswering(answers, std::string(), &status);
    EXPECT_EQ(status, 0) << output;
    // The variable's text is in the Mac character set; its report is UTF-8.
    ExpectLines(output, {"variable vAnswer = \xC3\xB6@\xC3\x84\xC3\xA9t\xC3\xA9", "variable vRequestOK = 1"});
}

TEST_F(DialogsWiringTest, WithoutScriptedInputTheDialogsEndAtOnceCancelled)
{
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    ExpectLines(output, {"confirm: Dialogs: go on?", "dialog cancelled", "variable vConfirmOK = 0", "variable vAnswer = ",
                            "variable vRequestOK = 0"});
}

TEST_F(DialogsWiringTest, TheDialogsAreDrawnAsTheGoldenImagesShowThem)
{
    const std::string captures = fFolder + "/captures";
    std::filesystem::create_directories(captures);
    int32_t status = -1;
    const std::string output = RunAnswering({}, captures, &status);
    EXPECT_EQ(status, 0) << output;
    for (const char* form : {"runAlert", "doconfirm", "Ask2"})
        ExpectGolden(captures, form, output);
    // A start-up method's sort by formula shows its progress in the dial.
    EXPECT_NE(output.find("kqclient: progress dial shown: Sorting (1 of 7)\n"), std::string::npos) << output;
    ExpectGolden(captures, "progress-dial", output);
}

// Typed text as scripted keys.
std::string Typed(const std::string& text)
{
    std::string keys;
    for (const char c : text)
        keys += "key " + std::to_string(int(uint8_t(c))) + " " + std::to_string(int(uint8_t(c))) + "\n";
    return keys;
}
const char* const kTab = "key 9 9\n";

TEST_F(DialogsWiringTest, TheProgramsOtherFormsAreDrawnAsTheGoldenImagesShowThem)
{
    fQuickStart = true;
    const std::string captures = fFolder + "/captures";
    std::filesystem::create_directories(captures);
    struct Shown {
        const char* form;
        const char* option;
    };
    const Shown shown[] = {
        {"attention", "attention;The record cannot be saved."},
        {"attention2", "attention2;The first line;The second line;The third line"},
        {"attention3", "attention3;-10531"},
        {"daccord", "daccord;Delete the selected records?"},
        {"areyousur", "areyousur"},
        {"messdejaoccupe", "messdejaoccupe;Customers: record 12;Bob;Bob's session;on 127.0.0.1"},
        {"busyserver", "busyserver;Process 1"},
        {"PassBootNoList", "PassBootNoList"},
        {"PrintJob", "PrintJob"},
        {"PageSetup", "PageSetup"},
        {"Spelling", "Spelling"},
        {"SaveFile", "SaveFile"},
        {"xp_Alert", "xp_Alert;The document was saved."},
        {"xp_Confirm", "xp_Confirm;Replace the existing document?"},
        {"xp_Ask", "xp_Ask;The new name:"},
        {"ToolbarsUser", "ToolbarsUser;Main;Drawing=0;Status"},
    };
    std::vector<std::string> options;
    for (const Shown& s : shown)
        options.insert(options.end(), {"--show-dialog", s.option});
    options.insert(options.end(), {"--show-dialog", "noSuchForm"});
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Alice", "alice-pw", &client, options, {"KQ_DIALOG_CAPTURE=" + captures}), 0);
    int32_t status = -1;
    std::string errors;
    const std::string output = ReadToEnd(&client, &status, &errors);
    EXPECT_EQ(status, 0) << output;
    // Nobody answers a headless client: each dialog is drawn, then cancelled.
    for (const Shown& s : shown) {
        ExpectLines(output, {std::string("dialog ") + s.form + " cancelled"});
        ExpectGolden(captures, s.form, output);
    }
    EXPECT_NE(output.find("kqclient: no dialog form noSuchForm"), std::string::npos) << output;
}

// The expression-object dialog over a field or a formula: it opens on the
// field's page with the formats of the field's type (on the formula's page
// with all formats), drawn as the golden image shows it; a format typed is
// looked up in the lists (a date format's place becomes the second number
// and the text is cleared), one chosen in the formats' pop-up becomes the
// format; a field clicked in the list offers its type's formats, and a
// double click on one accepts it; the formula's tab clicked, or the dialog
// accepted on the formula's page, the object shows no field; Escape changes
// nothing.
TEST_F(DialogsWiringTest, TheExpressionDialogEditsWhatAnObjectShowsAndItsFormat)
{
    fQuickStart = true;
    // A pop-up's menu opens once the click's button is up; Down n times and
    // Return choose its n-th element.
    const auto choose = [](int32_t h, int32_t v, int32_t n) {
        return [h, v, n](const Placed& w) {
            std::string keys = Click(w, h, v);
            for (int32_t i = 0; i < n; ++i)
                keys += "key 40 31\n";
            return keys + kReturn;
        };
    };
    struct Case {
        const char* option;
        const char* typed;
        const char* ending;   // the key that ends the dialog (none: it ends by itself)
        const char* expected;
        std::function<std::string(const Placed&)> before = nullptr;
    };
    const Case cases[] = {
        {"EditEngineObject;1;2;###,##0.00", "", kReturn,
            "accepted: table 1 field 2 formula \"\" format \"###,##0.00\" numbers 0 0"},
        {"EditEngineObject;1;3", "Long", kReturn, "accepted: table 1 field 3 formula \"\" format \"\" numbers 0 3"},
        {"EditEngineObject;1;1", "0.00%", kReturn,
            "accepted: table 1 field 1 formula \"\" format \"0.00%\" numbers 0 0"},
        {"EditEngineObject;=Customers.Name", "HH:MM", kReturn,
            "accepted: table 0 field 0 formula \"Customers.Name\" format \"\" numbers 2 0"},
        {"EditEngineObject;0;0;Short", "Long", kEscape,
            "cancelled: table 0 field 0 formula \"\" format \"Short\" numbers 0 0"},
        {"EditEngineObject;1;2", "", kReturn, "accepted: table 1 field 2 formula \"\" format \"###,##0.00\" numbers 0 0",
            choose(320, 227, 2)},
        {"EditEngineObject;1;2", "", kReturn, "accepted: table 0 field 0 formula \"\" format \"\" numbers 0 0",
            [](const Placed& w) { return Click(w, 92, 47); }},
        {"EditEngineObject;1;1", "", kReturn, "accepted: table 1 field 3 formula \"\" format \"\" numbers 0 3",
            [&](const Placed& w) { return Click(w, 60, 112) + choose(320, 227, 3)(w); }},
        {"EditEngineObject;1;1", "", "", "accepted: table 1 field 2 formula \"\" format \"\" numbers 0 0",
            [&](const Placed& w) { return kqtest::PointerLine("dclick", w.h + 60, w.v + 94); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string captures = fFolder + "/captures-engine";
        std::filesystem::remove_all(captures);
        std::filesystem::create_directories(captures);
        fOptions = {"--show-dialog", c.option};
        const std::string typed = Typed(c.typed) + c.ending;
        const auto answer = [&](const Placed& w) { return (c.before ? c.before(w) : std::string()) + typed; };
        int32_t status = -1;
        // The sample's own dialogs before it are answered by Return.
        fAnswerer = [&](const std::string& form, const Placed& w) {
            return form == "EditEngineObject" ? answer(w) : std::string(kReturn);
        };
        const std::string output = RunAnswering({}, captures, &status);
        EXPECT_EQ(status, 0) << output;
        ExpectLines(output, {std::string("dialog EditEngineObject ") + c.expected});
        if (&c == &cases[0])
            ExpectGolden(captures, "EditEngineObject", output);
    }
}

TEST_F(DialogsWiringTest, WithoutAUserTheLogInDialogAsksAndARefusedPasswordAsksAgain)
{
    const std::string captures = fFolder + "/captures";
    std::filesystem::create_directories(captures);
    // A wrong password, its alert, the right one (the name stays typed).
    std::deque<Answer> answers = {
        [](const Placed&) { return Typed("Alice") + kTab + Typed("wrong-secret") + kReturn; },
        [](const Placed&) { return std::string(kReturn); },
        [](const Placed&) { return std::string(kTab) + Typed("alice-pw") + kReturn; },
    };
    int32_t status = -1;
    std::string errors;
    const std::string output = RunAnswering(answers, captures, &status, /*withoutUser=*/true, &errors);
    EXPECT_EQ(status, 0) << output << errors;
    ExpectLines(output, {"log-in dialog", "alert: The user name or password was refused. Please try again.",
                            "variable vConfirmOK = 1"});
    EXPECT_NE(output.find("opened as user"), std::string::npos) << output;
    EXPECT_NE(errors.find("the password was refused"), std::string::npos) << errors;
    // The passwords typed are nowhere in what the program wrote.
    for (const char* secret : {"wrong-secret", "alice-pw"}) {
        EXPECT_EQ(output.find(secret), std::string::npos) << output;
        EXPECT_EQ(errors.find(secret), std::string::npos) << errors;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(fFolder)) {
            if (!entry.is_regular_file() || entry.path() == fFolder + "/input")
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
        }
    }
    // The log-in form, drawn first with nothing typed.
    ExpectGolden(captures, "PassBootList", output);
}

TEST_F(DialogsWiringTest, ABusyServerShowsItsDialogWhichSendsAgainOrGivesUp)
{
    struct Case {
        const char* name;
        const char* busyReplies;
        std::deque<Answer> answers;
        int32_t status;
        std::vector<std::string> expected;
    };
    std::deque<Answer> escapes;
    for (int i = 0; i < 20; ++i)
        escapes.push_back([](const Placed&) { return std::string(kEscape); });
    const Case cases[] = {
        {"sent again at once twice, then accepted", "2",
            {[](const Placed&) { return std::string(kReturn); }, [](const Placed&) { return std::string(kReturn); }},
            0, {"variable vConfirmOK = 1", "database Sample opened as user 3"}},
        {"given up", "999999", escapes, 3, {"dialog cancelled"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(fServer->Stop(), 0);
        fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--folder", fFolder + "/served",
            "--files", fFolder + "/served/files", "--files-base", "Sample", "--busy", c.busyReplies});
        ASSERT_NE(fServer->Port(), 0);
        int32_t status = -1;
        std::string errors;
        const std::string output = RunAnswering(c.answers, std::string(), &status, false, &errors);
        EXPECT_NE(output.find("kqclient: the server is busy: "), std::string::npos) << output;
        EXPECT_NE(output.find("kqclient: dialog shown: busyserver at "), std::string::npos) << output;
        if (c.status == 0)
            EXPECT_EQ(status, 0) << output << errors;
        else
            EXPECT_NE(status, 0) << output << errors;
        for (const std::string& line : c.expected)
            EXPECT_NE(output.find("kqclient: " + line + "\n"), std::string::npos) << line << "\n" << output;
    }
}

// Without a server named, the connection dialog asks. It opens on the
// TCP/IP page (no favourites yet); typing shows the address page. A server
// that cannot be reached shows its alert and the dialog comes back; an
// accepted server becomes a favourite. The next start opens on the
// favourites with the last one chosen: Return connects to it. A log-in
// given up there brings the dialog back, and a server typed again is
// reached. Given up at once, the program says that no server was chosen.
TEST_F(DialogsWiringTest, WithoutAServerTheConnectionDialogAsksAgainUntilOneIsReached)
{
    const std::string captures = fFolder + "/captures";
    std::filesystem::create_directories(captures);
    const std::string unreachable = "127.0.0.1:1";
    const std::string served = "127.0.0.1:" + std::to_string(fServer->Port());
    auto typeServer = [](const std::string& address, const std::string& name) {
        return [address, name](const Placed&) { return Typed(address) + kTab + Typed(name) + kReturn; };
    };
    auto logIn = [](const Placed&) { return Typed("Alice") + kTab + Typed("alice-pw") + kReturn; };
    auto press = [](const char* key) { return [key](const Placed&) { return std::string(key); }; };
    int32_t status = -1;
    std::string errors;
    const std::string output = RunAnswering({typeServer(unreachable, "Nowhere"), press(kReturn),
                                                typeServer(served, "Sample server"), logIn},
        captures, &status, true, &errors, /*withoutServer=*/true);
    EXPECT_EQ(status, 0) << output << errors;
    ExpectLines(output, {"connection dialog", "connection dialog page: TCP/IP", "connection dialog page: Address",
                            "connection dialog choice: Nowhere at " + unreachable, "connection dialog, again",
                            "connection dialog choice: Sample server at " + served,
                            "connected to the server " + served, "log-in dialog", "variable vConfirmOK = 1"});
    const size_t alert = output.find("kqclient: alert: ");
    EXPECT_NE(alert, std::string::npos) << output;
    EXPECT_NE(output.find(unreachable + " (error", alert), std::string::npos) << output;
    EXPECT_NE(output.find("opened as user 3"), std::string::npos) << output;
    ExpectGolden(captures, "AssistantOpenClient", output);
    ExpectGolden(captures, "AssistantOpenClient-TCP-IP", output);
    ExpectGolden(captures, "AssistantOpenClient-Address", output);

    // The next start: the favourites, the last one chosen. A wrong password,
    // then the log-in given up: the dialog comes back, and the server typed
    // again is reached.
    const std::string favourites = fFolder + "/captures-favourites";
    std::filesystem::create_directories(favourites);
    status = -1;
    errors.clear();
    const std::string again = RunAnswering({press(kReturn),
                                               [](const Placed&) { return Typed("Alice") + kTab + Typed("wrong") + kReturn; },
                                               press(kReturn), press(kEscape), typeServer(served, "Sample server"), logIn},
        favourites, &status, true, &errors, true);
    EXPECT_EQ(status, 0) << again << errors;
    ExpectLines(again, {"connection dialog", "connection dialog page: Favourites",
                           "connection dialog choice: Sample server at " + served,
                           "alert: The user name or password was refused. Please try again.",
                           "connection dialog, again", "variable vConfirmOK = 1"});
    EXPECT_NE(again.find("opened as user 3"), std::string::npos) << again;
    ExpectGolden(favourites, "AssistantOpenClient-Favourites", again);

    // Up selects the other favourite, Delete removes its file, a click on
    // the last tab shows the address page, and Escape gives up: no server,
    // the program says so and ends as when none answers.
    auto favouriteFile = [this](const std::string& name) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(fFolder))
            if (entry.is_regular_file() && entry.path().filename() == name)
                return true;
        return false;
    };
    ASSERT_TRUE(favouriteFile("Nowhere"));
    status = -1;
    errors.clear();
    const std::string cancelled = RunAnswering(
        {[](const Placed& w) { return std::string("key 38 30\n") + Click(w, 417, 136) + Click(w, 190, 47) + kEscape; }},
        std::string(), &status, true, &errors, true);
    EXPECT_EQ(status, 3) << cancelled << errors;
    ExpectLines(cancelled, {"connection dialog", "connection dialog page: Favourites", "connection dialog page: Address",
                               "dialog cancelled"});
    EXPECT_NE(errors.find("kqclient: no server was chosen"), std::string::npos) << errors;
    EXPECT_FALSE(favouriteFile("Nowhere")) << cancelled;
    EXPECT_TRUE(favouriteFile("Sample server")) << cancelled;
}

// A connection document given at start-up (a favourite's 148 bytes in a
// file of the type 'paTH') names the server: the program connects to it
// without a dialog. One naming a server that does not answer shows the
// alert of it and falls through to the dialog, which nobody answers
// headless: no server is chosen.
TEST_F(DialogsWiringTest, AConnectionDocumentGivenAtStartUpNamesTheServer)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string address;
        int32_t status;
        std::vector<std::string> expected;
    };
    const std::string served = "127.0.0.1:" + std::to_string(fServer->Port());
    const Case cases[] = {
        {"served", served, 0, {"connected to the server " + served}},
        {"unreachable", "127.0.0.1:1", 3, {"alert: no server answers at 127.0.0.1:1 (error -10002)", "connection dialog",
                                              "dialog cancelled"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FavouriteRecord record;
        record.address = c.address;
        record.kind = 2;
        uint8_t bytes[kFavouriteRecordSize];
        ASSERT_EQ(WriteFavouriteRecord(record, bytes), 0);
        const std::string document = fFolder + "/" + c.name + ".link";
        std::ofstream(document, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        ASSERT_EQ(WriteFileTypeAndCreator(document.c_str(), kFavouriteFileType, ClientCreatorCode()), 0);
        uint32_t type = 0;
        if (!ReadFileType(document.c_str(), &type))
            GTEST_SKIP() << "this file system keeps no file types";
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::string(*entry).rfind("XDG_", 0) != 0 && std::string(*entry).rfind("TMPDIR=", 0) != 0)
                environment.emplace_back(*entry);
        environment.push_back("XDG_RUNTIME_DIR=" + fFolder);
        environment.push_back("XDG_CONFIG_HOME=" + fFolder + "/config");
        environment.push_back("XDG_DATA_HOME=" + fFolder + "/data");
        environment.push_back("TMPDIR=" + fFolder + "/tmp");
        AskForSampleChecks(environment);
        NativeSpawnRequest request;
        request.arguments = {KQ_CLIENT_PROGRAM, "--headless", "--verbose", "--show", "--user", "Alice", "--password-stdin",
            document};
        request.environment = &environment;
        request.pipeInput = true;
        request.pipeOutput = true;
        request.joinError = true;
        NativeChildProcess client;
        ASSERT_EQ(client.Start(request), 0);
        const std::string input = "alice-pw\n";
        (void)client.Write(input.data(), int32_t(input.size()), 5000);   // a password not sent shows as refused
        client.CloseInput();
        int32_t status = -1;
        std::string errors;
        const std::string output = ReadToEnd(&client, &status, &errors);
        EXPECT_EQ(status, c.status) << output << errors;
        ExpectLines(output, c.expected);
        EXPECT_EQ(output.find("opened as user 3") != std::string::npos, c.status == 0) << output;
        if (c.status != 0)
            EXPECT_NE(output.find("kqclient: no server was chosen"), std::string::npos) << output;
    }
}

// A failure that ends the session is shown in one alert with its sentence
// (begun with a capital) before the program ends with its code: a server that cannot be reached
// (the last --server given is the one tried), a log-in the server refuses.
TEST_F(DialogsWiringTest, AFailureThatEndsTheSessionShowsOneAlertWithItsSentence)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* password;
        int32_t status;
        std::string sentence;
    };
    const Case cases[] = {
        {"unreachable", {"--server", "127.0.0.1:1"}, "alice-pw", 3, "No server answers at 127.0.0.1:1 (error -10002)"},
        {"refused", {}, "wrong-secret", 4, "The server refused the user name or password (error 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string captures = fFolder + "/captures-" + c.name;
        std::filesystem::create_directories(captures);
        const std::vector<std::string> environment = {"KQ_HEADLESS_INPUT=" + fFolder + "/input", "KQ_DIALOG_INPUT=1",
            "KQ_DIALOG_CAPTURE=" + captures};
        NativeChildProcess client;
        ASSERT_EQ(StartClient("Alice", c.password, &client, c.options, environment), 0);
        std::string output;
        AnswerShownDialogs(
            &client, [](const std::string&, int32_t, int32_t) { return std::string(kReturn); }, &output);
        int32_t status = -1;
        output += ReadToEnd(&client, &status, nullptr);
        EXPECT_EQ(status, c.status) << output;
        const std::string alert = "kqclient: alert: " + c.sentence + "\n";
        const size_t at = output.find(alert);
        EXPECT_NE(at, std::string::npos) << output;
        EXPECT_EQ(output.find(alert, at + 1), std::string::npos) << "one alert\n" << output;
        EXPECT_NE(output.find("kqclient: dialog message: " + c.sentence + "\n"), std::string::npos) << output;
        // The alert is drawn with the sentence in it.
        std::error_code error;
        std::filesystem::rename(captures + "/attention.png", captures + "/failure-" + c.name + ".png", error);
        ExpectGolden(captures, std::string("failure-") + c.name, output);
    }
}

// A failure alert holds nothing open: a termination signal while it is
// shown closes it, and the program ends with the failure's code.
TEST_F(DialogsWiringTest, ATerminationSignalClosesTheFailureAlert)
{
    fQuickStart = true;
    const std::vector<std::string> environment = {"KQ_HEADLESS_INPUT=" + fFolder + "/input", "KQ_DIALOG_INPUT=1"};
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {"--server", "127.0.0.1:1"}, environment), 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: attention at ", &output)) << output;
    ASSERT_TRUE(client.Signal(SIGTERM));
    int32_t status = -1;
    output += ReadToEnd(&client, &status, nullptr);
    EXPECT_EQ(status, 3) << output;
    EXPECT_NE(output.find("kqclient: termination signal: quitting\n"), std::string::npos) << output;
}

// The server stops under a running session: the next request that needs it
// fails, the loss is shown once in an alert with its sentence, and the
// session ends with the code of a lost server; the requests after it (the
// exit method's) show nothing more.
TEST_F(DialogsWiringTest, ALostServerShowsOneAlertAndEndsTheSession)
{
    fQuickStart = true;
    const std::string captures = fFolder + "/captures-lost";
    std::filesystem::create_directories(captures);
    const std::vector<std::string> environment = {"KQ_HEADLESS_INPUT=" + fFolder + "/input", "KQ_DIALOG_INPUT=1",
        "KQ_DIALOG_CAPTURE=" + captures};
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {}, environment), 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: the application environment runs\n", &output)) << output;
    ASSERT_EQ(fServer->Stop(), 0);
    fServer.reset();
    // Ctrl+E: Cities > New customer, which asks the server for a record.
    SendInput("keydown 17\nkey 69 101\nkeyup 17\n");
    AnswerShownDialogs(
        &client, [](const std::string&, int32_t, int32_t) { return std::string(kReturn); }, &output);
    int32_t status = -1;
    output += ReadToEnd(&client, &status, nullptr);
    EXPECT_EQ(status, 5) << output;
    const std::string alert = "kqclient: alert: The connection to the server was lost (error ";
    const size_t at = output.find(alert);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find(alert, at + 1), std::string::npos) << "one alert\n" << output;
    EXPECT_EQ(output.find("the connection to the server failed"), std::string::npos) << output;
    EXPECT_EQ(output.find("kqclient: dialog message: \n"), std::string::npos) << "no empty alert\n" << output;
    std::error_code error;
    std::filesystem::rename(captures + "/attention.png", captures + "/failure-lost.png", error);
    ExpectGolden(captures, "failure-lost", output);
}

// A table the server refuses the user is shown in one alert with its
// sentence, and the session goes on: in the sample as it ships, Bob, a
// clerk, closes the customer list and asks for the Managers' Salaries
// (Order book > Salaries, Ctrl+D), closes the alert and quits.
class RefusedTableTest : public DialogsWiringTest {
protected:
    RefusedTableTest() { fShippedSample = true; }
};

TEST_F(RefusedTableTest, ARefusedTableShowsOneAlertAndTheSessionGoesOn)
{
    const std::string captures = fFolder + "/captures-refused";
    std::filesystem::create_directories(captures);
    const std::vector<std::string> environment = {"KQ_HEADLESS_INPUT=" + fFolder + "/input", "KQ_DIALOG_INPUT=1",
        "KQ_DIALOG_CAPTURE=" + captures};
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Bob", "bob-pw", &client, {}, environment), 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: the application environment runs\n", &output)) << output;
    // Records > Close list (Ctrl+K) brings the Order book menu back.
    SendInput("keydown 17\nkey 75 107\nkeyup 17\n" + kqtest::kIdle + "keydown 17\nkey 68 100\nkeyup 17\n");
    int32_t alerts = 0;
    AnswerShownDialogs(
        &client,
        [&](const std::string& name, int32_t, int32_t) {
            // The refusal's alert closed, the program is quit from its window.
            return ++alerts == 1 ? std::string(kReturn) + kqtest::kIdle + kqtest::kQuitKeys : std::string(kReturn);
        },
        &output);
    int32_t status = -1;
    output += ReadToEnd(&client, &status, nullptr);
    EXPECT_EQ(status, 0) << "the session went on and ended as asked\n" << output;
    const std::string alert = "kqclient: alert: ";
    const size_t at = output.find(alert);
    ASSERT_NE(at, std::string::npos) << output;
    const std::string sentence = output.substr(at + alert.size(), output.find('\n', at) - at - alert.size());
    EXPECT_EQ(sentence, "Only the managers may see the salaries.") << output;
    EXPECT_EQ(output.find(alert + sentence, at + 1), std::string::npos) << "one alert\n" << output;
    EXPECT_EQ(output.find("kqclient: dialog message: \n"), std::string::npos) << "no empty alert\n" << output;
    std::error_code error;
    std::filesystem::rename(captures + "/runAlert.png", captures + "/failure-refused-table.png", error);
    ExpectGolden(captures, "failure-refused-table", output);
}

TEST_F(DialogsWiringTest, ACancelledLogInDialogOpensNothing)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output =
        RunAnswering({[](const Placed&) { return Typed("Alice") + kEscape; }}, std::string(), &status, true);
    EXPECT_EQ(status, 4) << output;
    ExpectLines(output, {"log-in dialog", "dialog cancelled"});
    EXPECT_EQ(output.find("opened as user"), std::string::npos) << output;
}

} // namespace

// The document dialogs: with a file "kq-documents-check" in its temporary
// folder the sample's "DocumentsCheck" runs three of them. The choice of
// documents starts in "kq-docs" showing its folders and its .txt documents
// (the first filter's; hidden names are left out), drawn as the golden
// image shows it; Down twice passes the folder and selects alpha.txt, and
// Return chooses it. Open document given no name shows the open dialog:
// the folder's full path typed and Return enter it, Down and Return choose
// its document. Create document given no name shows the save dialog
// (starting with "*.TXT"): the name typed without an extension comes back
// with the type's. Select folder shows the open dialog listing folders:
// a folder's path typed and Return choose it. Escape cancels each of them:
// nothing is chosen, OK is 0.
// The same dialogs in a client run as an unprivileged user ("nobody",
// through runuser, since the tests run as root): a folder that user may
// not read, typed into the choice of documents, is not entered; the
// attention alert says so, and the choice stays until cancelled.
TEST_F(DialogsWiringTest, AFolderTheUserMayNotReadGivesAnAlertAndIsNotEntered)
{
    namespace fs = std::filesystem;
    if (geteuid() != 0 || std::system("runuser -u nobody -- true") != 0)
        GTEST_SKIP() << "needs root and runuser to start the client as nobody";
    // The build folder must be the unprivileged user's to reach (a checkout
    // under a private folder is not): the test changes no folder above its
    // own to make it so.
    if (std::system(("runuser -u nobody -- test -x '" + fProgram + "'").c_str()) != 0)
        GTEST_SKIP() << "nobody cannot reach " << fProgram << ": the checkout lies under a private folder";
    const std::string docs = fFolder + "/kq-docs";
    fs::create_directories(docs + "/locked");
    std::ofstream(docs + "/alpha.txt") << "text\n";
    std::ofstream(docs + "/locked/secret.txt") << "text\n";
    std::ofstream(fFolder + "/kq-documents-check") << "documents\n";
    const std::string captures = fFolder + "/captures";
    fs::create_directories(captures);
    fs::create_directories(fFolder + "/tmp");
    // Everything of the run is the unprivileged user's to read and write,
    // but the locked folder (its owner's alone).
    for (const auto& entry : fs::recursive_directory_iterator(fFolder))
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(fFolder, fs::perms::all, fs::perm_options::add);
    fs::permissions(docs + "/locked", fs::perms::owner_all, fs::perm_options::replace);
    const std::string wrapper = fFolder + "/kqclient-as-nobody";
    std::ofstream(wrapper) << "#!/bin/sh\nexec runuser -m -u nobody -- '" << fProgram << "' \"$@\"\n";
    fs::permissions(wrapper, fs::perms::all, fs::perm_options::add);
    fProgram = wrapper;
    fExtraEnvironment = {"TMPDIR=" + fFolder};
    bool typed = false;
    bool alerted = false;
    fAnswerer = [&](const std::string& form, const Placed&) {
        if (form == "OpenFile" && !typed) {
            typed = true;
            return Typed(docs + "/locked") + kReturn;
        }
        if (form == "OpenFile" || form == "SaveFile")
            return std::string(kEscape);
        if (typed && !alerted) {
            // The alert, then the choice it came from, cancelled.
            alerted = true;
            return std::string(kReturn) + kEscape;
        }
        return std::string(kReturn);
    };
    int32_t status = -1;
    std::string errors;
    const std::string output = RunAnswering({}, captures, &status, /*withoutUser=*/false, &errors);
    fs::permissions(docs + "/locked", fs::perms::all, fs::perm_options::add);
    EXPECT_EQ(status, 0) << output << errors;
    const size_t shown = output.find("dialog shown: attention");
    ASSERT_NE(shown, std::string::npos) << output << errors;
    const size_t message = output.find("dialog message: The folder \"", shown);
    ASSERT_NE(message, std::string::npos) << output;
    EXPECT_NE(output.find("locked\" cannot be read.\n", message), std::string::npos) << output;
    ExpectLines(output, {"alert: Selected: ; OK: 0; count: 0"});
}

TEST_F(DialogsWiringTest, TheDocumentDialogsChooseOpenAndCreateDocuments)
{
    const std::string docs = fFolder + "/kq-docs";
    std::filesystem::create_directories(docs + "/sub");
    // "café.txt" in UTF-8: the list shows the name's characters.
    for (const char* name : {"alpha.txt", "beta.csv", "gamma.png", ".hidden.txt", "sub/inner.txt", "caf\xC3\xA9.txt"})
        std::ofstream(docs + "/" + name) << "text\n";
    std::ofstream(fFolder + "/kq-documents-check") << "documents\n";
    fExtraEnvironment = {"TMPDIR=" + fFolder};
    const std::string down = "key 40 0\n";
    const std::string right = "key 39 0\n";
    // Steps that change nothing, so that the dialog has drawn what the keys
    // before them did when the screen is taken.
    std::string settle;
    for (int32_t i = 0; i < 6; ++i)
        settle += "move 2 " + std::to_string(2 + i) + "\n";
    struct Case {
        const char* name;
        bool cancel;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"chosen, opened and created", false,
            {"alert: Selected: " + docs + "/sub/inner.txt; OK: 1; count: 2",
                "alert: Opened: " + docs + "/sub/inner.txt; OK: 1", "alert: Created: " + docs + "/new.TXT; OK: 1",
                "alert: Folder: " + docs + "/sub/; OK: 1"}},
        {"all four cancelled", true,
            {"alert: Selected: ; OK: 0; count: 0", "alert: Opened: ; OK: 0", "alert: Created: ; OK: 0",
                "alert: Folder: ; OK: 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(docs + "/new.TXT");
        const std::string captures = fFolder + "/captures-" + (c.cancel ? "cancel" : "chosen");
        std::filesystem::create_directories(captures);
        int32_t opens = 0;
        int32_t laterOpens = 0;
        Placed treeWindow;
        fAnswerer = [&](const std::string& form, const Placed& window) {
            if (form == "OpenFile" && !c.cancel && opens == 0) {
                ++opens;
                treeWindow = window;
                // Rows of 16 pixels from 66 down; at 80 across, on the names
                // of the first and the second level.
                const auto controlClick = [&](int32_t row) {
                    return "keydown 17\n" + Click(window, 80, 66 + 16 * row + 8) + "keyup 17\n";
                };
                return down + right + controlClick(1) + controlClick(2) + settle + "screenshot " + fFolder
                    + "/tree.png\n" + kReturn;
            }
            if (form == "OpenFile" && c.cancel)
                return std::string(kEscape);
            if (form == "SaveFile")
                return c.cancel ? std::string(kEscape)
                                : std::string(kBackspace) + kBackspace + kBackspace + kBackspace + kBackspace
                        + Typed(docs + "/new") + kReturn;
            // The second: sub entered, its document chosen. The third
            // chooses folders: sub chosen by its path.
            if (form == "OpenFile" && ++laterOpens == 1)
                return Typed(docs + "/sub") + kReturn + down + kReturn;
            if (form == "OpenFile")
                return Typed(docs + "/sub") + kReturn;
            return std::string(kReturn);
        };
        int32_t status = -1;
        std::string errors;
        const std::string output = RunAnswering({}, captures, &status, /*withoutUser=*/false, &errors);
        EXPECT_EQ(status, 0) << output << errors;
        ExpectLines(output, c.expected);
        EXPECT_EQ(std::filesystem::exists(docs + "/new.TXT"), !c.cancel) << output;
        if (!c.cancel) {
            ExpectGolden(captures, "OpenFile", output);
            // The dialog's part of the screen with the folder opened.
            PngImage screen;
            ASSERT_TRUE(LoadPng(fFolder + "/tree.png", &screen)) << output;
            PngImage part;
            part.width = 420;
            part.height = 310;
            for (int32_t y = 0; y < part.height; ++y)
                for (int32_t x = 0; x < part.width; ++x) {
                    const int32_t sx = treeWindow.h + x;
                    const int32_t sy = treeWindow.v + y;
                    part.pixels.push_back(sx < screen.width && sy < screen.height
                            ? screen.pixels[size_t(sy) * size_t(screen.width) + size_t(sx)] : 0u);
                }
            PngImage expected;
            const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/dialog-OpenFile-tree.png";
            NativeBitmapRef actual = NativeBitmapCreate(part.width, part.height);
            ASSERT_NE(actual, nullptr);
            std::memcpy(NativeBitmapPixels(actual), part.pixels.data(), part.pixels.size() * sizeof(uint32_t));
            // Tighter than the forms' tolerance: a highlight moved or lost
            // must show. A channel may move by 48, 0.5 % of the pixels differ.
            constexpr ImageTolerance kTreeTolerance = {48, 0.005};
            if (!LoadPng(golden, &expected) || !CompareWithImage(actual, expected, kTreeTolerance.channelDelta)
                    .Within(kTreeTolerance))
                ADD_FAILURE() << "the opened folder differs from " << golden << "; see "
                              << WriteMismatch(actual, expected, kTreeTolerance.channelDelta, KQ_TEST_OUTPUT_DIR,
                                     "dialog-OpenFile-tree");
            NativeBitmapDelete(actual);
        }
    }
}

} // namespace DialogsWiringTest_local
