// The built kqclient, headless, against the built kqserver serving the
// sample: the sample's settings bar (installed when "kq-properties-check"
// lies in the client's temporary folder) has Properties (Ctrl+M, the
// Preferences action), which opens the Database Properties under the
// server's locks of the structure header and the styles list. While one
// client has the dialog open, a second one is told the structure is being
// modified and gets no dialog; once the first is killed (SIGKILL, no
// goodbye) the server has given its locks back and the second one opens
// the dialog, edits the publication name and the save interval and
// accepts; a third client finds them stored on the server (its dialog's
// first drawing compared with tests/data/database-properties.png).
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace database_properties_test {

const char* const kProperties = "keydown 17\nkey 77 109\nkeyup 17\n";
const char* const kQuit = "keydown 17\nkey 81 113\nkeyup 17\n";
const char* const kReturn = "key 13 13\n";
const char* const kEscape = "key 27 27\n";
const char* const kTab = "key 9 9\n";
const char* const kBackspace = "key 8 8\n";
const char* const kShown = "kqclient: dialog shown: Database Properties at";
const char* const kLocked =
    "kqclient: alert: The structure is being modified by another user. Try again later.\n";

std::string Type(const std::string& letters)
{
    std::string script;
    for (const char c : letters) {
        const int32_t upper = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        script += "key " + std::to_string(upper) + " " + std::to_string(int32_t(uint8_t(c))) + "\n";
    }
    return script;
}

std::string Repeat(const char* key, int32_t count)
{
    std::string script;
    for (int32_t i = 0; i < count; ++i)
        script += key;
    return script;
}

class DatabasePropertiesTest : public ServedSampleTest {
protected:
    // A client of its own name: its own script file and temporary folder,
    // with the settings bar asked for; dialogs wait for its script.
    struct Client {
        std::string name;
        NativeChildProcess process;
        std::string output;
    };

    std::string InputOf(const Client& client) const { return fFolder + "/input-" + client.name; }

    // Each client runs as on a machine of its own: its own runtime,
    // configuration and temporary folders.
    bool Start(Client* client, const std::string& user, const std::string& password,
        const std::vector<std::string>& extra = {},
        const std::string& running = "kqclient: the application environment runs\n")
    {
        const std::string home = fFolder + "/" + client->name;
        const std::string temporary = home + "/tmp/";
        std::filesystem::create_directories(temporary);
        std::filesystem::create_directories(home + "/run");
        std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
        std::ofstream(temporary + "kq-properties-check") << "1";
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("XDG_", 0) != 0 && text.rfind("TMPDIR=", 0) != 0 && text.rfind("KQ_", 0) != 0)
                environment.push_back(text);
        }
        environment.insert(environment.end(), {"XDG_RUNTIME_DIR=" + home + "/run", "XDG_CONFIG_HOME=" + home + "/config",
            "XDG_DATA_HOME=" + home + "/data", "TMPDIR=" + temporary, "KQ_HEADLESS_INPUT=" + InputOf(*client),
            "KQ_DIALOG_INPUT=1"});
        environment.insert(environment.end(), extra.begin(), extra.end());
        NativeSpawnRequest request;
        request.arguments = {KQ_CLIENT_PROGRAM, "--headless", "--server",
            "127.0.0.1:" + std::to_string(fServer->Port()), "--user", user, "--password-stdin"};
        request.environment = &environment;
        request.pipeInput = true;
        request.pipeOutput = true;
        if (client->process.Start(request) != 0)
            return false;
        const std::string input = password + "\n";
        // A password that does not arrive shows as a refused log-in.
        (void)client->process.Write(input.data(), int32_t(input.size()), 5000);
        client->process.CloseInput();
        // The start-up's own dialogs get Return.
        const std::string shown = "kqclient: dialog shown: ";
        size_t answered = 0;
        char buffer[4096];
        int32_t quiet = 0;
        while (client->output.find(running) == std::string::npos) {
            for (size_t at; (at = client->output.find(shown, answered)) != std::string::npos;) {
                const size_t end = client->output.find('\n', at);
                if (end == std::string::npos)
                    break;
                answered = end;
                Send(*client, kReturn);
            }
            const int32_t n = client->process.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0 || (n == 0 && ++quiet >= 60))
                return false;
            if (n > 0)
                client->output.append(buffer, size_t(n));
        }
        return true;
    }

    // Hands the client a script once it took the last one.
    void Send(const Client& client, const std::string& script)
    {
        const std::string path = InputOf(client);
        for (int32_t i = 0; i < 200 && std::filesystem::exists(path); ++i)
            usleep(50000);
        {
            std::ofstream(path + ".part") << script;
        }
        std::filesystem::rename(path + ".part", path);
    }

    // Quits the client and reads it to its clean end, the exit method's
    // dialogs answered with Return.
    void Finish(Client* client)
    {
        Send(*client, kQuit);
        const std::string shown = "kqclient: dialog shown: ";
        size_t answered = client->output.size();
        char buffer[4096];
        int32_t quiet = 0;
        for (;;) {
            for (size_t at; (at = client->output.find(shown, answered)) != std::string::npos;) {
                const size_t end = client->output.find('\n', at);
                if (end == std::string::npos)
                    break;
                answered = end;
                Send(*client, kReturn);
            }
            const int32_t n = client->process.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0 || (n == 0 && ++quiet >= 60))
                break;
            if (n > 0)
                client->output.append(buffer, size_t(n));
        }
        int32_t status = -1;
        client->output += ReadToEnd(&client->process, &status);
        EXPECT_EQ(status, 0) << client->output;
    }
};

TEST_F(DatabasePropertiesTest, TheHeaderLockKeepsASecondClientOutUntilTheHolderDies)
{
    Client holder{"holder", {}, {}};
    ASSERT_TRUE(Start(&holder, "Alice", "alice-pw")) << holder.output;
    Send(holder, kProperties);
    ASSERT_TRUE(ReadUntil(&holder.process, kShown, &holder.output)) << holder.output;

    // The header is locked: the structure message and no dialog.
    Client second{"second", {}, {}};
    ASSERT_TRUE(Start(&second, "Bob", "bob-pw")) << second.output;
    Send(second, kProperties);
    ASSERT_TRUE(ReadUntil(&second.process, kLocked, &second.output)) << second.output;
    ASSERT_TRUE(ReadUntil(&second.process, "kqclient: dialog shown: attention at", &second.output));
    Send(second, kReturn);

    // The holder dies without a word: the server gives its locks back.
    ASSERT_EQ(kill(holder.process.ProcessId(), SIGKILL), 0);
    int32_t status = 0;
    EXPECT_TRUE(holder.process.WaitExit(30000, &status));

    // Now the second client opens it (the server hears of the dead link as
    // its next events come: a try that still finds the lock is told so
    // again), and edits and accepts it.
    bool opened = false;
    for (int32_t attempt = 0; attempt < 5 && !opened; ++attempt) {
        const size_t from = second.output.size();
        Send(second, kProperties);
        char buffer[4096];
        for (int32_t quiet = 0; quiet < 60;) {
            if (second.output.find(kShown, from) != std::string::npos) {
                opened = true;
                break;
            }
            const size_t locked = second.output.find("kqclient: dialog shown: attention at", from);
            if (locked != std::string::npos && second.output.find('\n', locked) != std::string::npos) {
                Send(second, kReturn);
                break;
            }
            const int32_t n = second.process.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0)
                break;
            quiet = n == 0 ? quiet + 1 : 0;
            second.output.append(buffer, size_t(std::max(n, 0)));
        }
    }
    ASSERT_TRUE(opened) << second.output;
    Send(second, Repeat(kBackspace, 12) + Type("Fjords") + kTab + Repeat(kBackspace, 4) + Type("6") + kReturn);
    ASSERT_TRUE(ReadUntil(&second.process, "kqclient: dialog accepted\n", &second.output)) << second.output;
    Finish(&second);
    EXPECT_EQ(second.output.find(kShown), second.output.rfind(kShown)) << "one dialog only\n" << second.output;

    // A third client finds the settings the second one stored.
    const std::string captures = fFolder + "/captures";
    std::filesystem::create_directories(captures);
    Client third{"third", {}, {}};
    ASSERT_TRUE(Start(&third, "Alice", "alice-pw", {"KQ_DIALOG_CAPTURE=" + captures})) << third.output;
    Send(third, kProperties);
    ASSERT_TRUE(ReadUntil(&third.process, kShown, &third.output)) << third.output;
    Send(third, kEscape);
    ASSERT_TRUE(ReadUntil(&third.process, "kqclient: dialog cancelled\n", &third.output)) << third.output;
    Finish(&third);
    // Anti-aliased text may move by font version.
    constexpr ImageTolerance kTolerance = {48, 0.02};
    const std::string mismatch = CompareScreenshot(captures + "/Database Properties.png",
        std::string(KQ_TEST_DATA_DIR) + "/database-properties.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/database-properties-actual.png", kTolerance);
    EXPECT_EQ(mismatch, "");
}

// The Designer stays in the User environment, whose Edit menu's last item
// is Preferences (Alt+E opens it, Up goes to its last item).
TEST_F(DatabasePropertiesTest, TheUserEnvironmentsPreferencesItemOpensThem)
{
    Client designer{"designer", {}, {}};
    ASSERT_TRUE(Start(&designer, "Designer", "design-pw", {}, "kqclient: ready\n")) << designer.output;
    Send(designer, "keydown 18\nkey 69 101\nkeyup 18\nkey 38\nkey 13 13\n");
    ASSERT_TRUE(ReadUntil(&designer.process, kShown, &designer.output)) << designer.output;
    EXPECT_NE(designer.output.find("kqclient: menu command 1701/12\n"), std::string::npos) << designer.output;
    Send(designer, kEscape);
    ASSERT_TRUE(ReadUntil(&designer.process, "kqclient: dialog cancelled\n", &designer.output)) << designer.output;
    Finish(&designer);
}

} // namespace database_properties_test
