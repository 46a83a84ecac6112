// The built kqclient, headless, against the built kqserver serving the
// sample: the sample's settings bar (installed when "kq-properties-check"
// lies in the client's temporary folder) has Properties (Ctrl+M, the
// Preferences action), which opens the Database Properties under the
// server's locks of the structure header and the styles list. While one
// client has the dialog open, a second one is told the structure is being
// modified and gets no dialog; once the first is killed (SIGKILL, no
// goodbye) the server has given its locks back and the second one opens
// the dialog, edits the save interval and accepts; a third client finds it
// stored on the server. The pages: settings of the structure typed on the
// Interface, Client-Server and Scheduler pages reach every client, the time-out stays
// in the preferences file of the client that set it, Cancel keeps them
// all; each page's drawing is compared with its golden image. The
// Start-up, Memory and Keys pages store the structure's values for every
// client (the Memory page shows the sizes of the cache mode its box
// chooses and the cache they give, the Start-up page enables the users'
// order and Browse by their boxes; a key taken by the key capture, its
// drawing compared with its golden image) and the character settings in the typing client's
// preferences;
// a value that does not fit is refused with a message and nothing of its
// group written; a changed text comparison is asked for, and a refusal
// returns to the dialog with its edits. The Web and SOAP pages store the
// web server's settings in the structure for every client (its address
// one of the machine's); a port that does not fit is refused with a
// message and nothing of them written. The
// Method Editor and Form Editor pages keep the editors' settings in the
// typing client's preferences (the styles edited one syntax kind at a
// time); a colour past the palette is refused. The
// Compiler page keeps the structure's compiler settings for every client.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/shell/PreferencePages.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include "platform/native/NativeDC.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <string>

namespace database_properties_test {

using namespace kqtest;

const char* const kProperties = "keydown 17\nkey 77 109\nkeyup 17\n";
const char* const kShown = "kqclient: dialog shown: Database Properties at";
const char* const kLocked =
    "kqclient: alert: The structure is being modified by another user. Try again later.\n";

// Each "name value" stands in the settings line the dialog reports.
void ExpectSettings(const std::string& settings, const std::vector<std::string>& values)
{
    for (const std::string& value : values)
        EXPECT_NE((settings + ",").find(" " + value + ","), std::string::npos) << value << "\n" << settings;
}

// Global coordinates of the dialog's top left.
struct Placed {
    int32_t h = 0;
    int32_t v = 0;
};

std::string Click(const Placed& w, int32_t h, int32_t v)
{
    return "click " + std::to_string(w.h + h) + " " + std::to_string(w.v + v) + "\n";
}

// The page buttons, down the dialog's left side.
std::string PageButton(const Placed& w, int32_t page)
{
    return Click(w, 69, 45 + 20 * (page - 1));
}

// Steps that change nothing, so that the dialog has drawn what came before
// them when the screen is taken.
std::string Settle()
{
    std::string settle;
    for (int32_t i = 0; i < 6; ++i)
        settle += "move 2 " + std::to_string(2 + i) + "\n";
    return settle;
}

constexpr int32_t kDialogWidth = 520;
constexpr int32_t kDialogHeight = 320;
// Anti-aliased text may move by font version: a channel may move by 48,
// 0.5 % of the pixels differ.
constexpr ImageTolerance kPageTolerance = {48, 0.005};

class DatabasePropertiesTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    DatabasePropertiesTest() { RunOnlyChecks({"PropertiesCheck"}); }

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
        std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + home + "/run", "XDG_CONFIG_HOME=" + home + "/config",
            "XDG_DATA_HOME=" + home + "/data", "TMPDIR=" + temporary, "KQ_HEADLESS_INPUT=" + InputOf(*client),
            "KQ_DIALOG_INPUT=1"};
        environment.insert(environment.end(), extra.begin(), extra.end());
        if (StartClient(user, password, &client->process, {}, environment, {"KQ_"}) != 0)
            return false;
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
                Send(*client, kReturnKey);
            }
            const int32_t n = client->process.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0 || (n == 0 && ++quiet >= 60))
                return false;
            if (n > 0)
                client->output.append(buffer, size_t(n));
        }
        return true;
    }

    // Hands the client a script once it took the last one. A loaded
    // machine may keep the client from it for long; the last script is
    // never overwritten (its input would be lost and the next wait would
    // only time out), and one not taken in a minute fails the test here.
    void Send(const Client& client, const std::string& script)
    {
        const std::string path = InputOf(client);
        for (int32_t i = 0; i < 3000 && std::filesystem::exists(path); ++i)
            usleep(20000);
        if (std::filesystem::exists(path)) {
            ADD_FAILURE() << client.name << " did not take its input script in a minute: " << path;
            return;
        }
        {
            std::ofstream(path + ".part") << script;
        }
        std::filesystem::rename(path + ".part", path);
    }

    // Reads the client's output until the text comes after the offset.
    static bool ReadAfter(Client* client, const std::string& text, size_t from)
    {
        char buffer[4096];
        for (int32_t quiet = 0; client->output.find(text, from) == std::string::npos;) {
            const int32_t n = client->process.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0 || (n == 0 && ++quiet >= 60))
                return false;
            if (n > 0)
                client->output.append(buffer, size_t(n));
        }
        return true;
    }

    // Opens the dialog by the menu's key; the window's top left from the
    // line that says it is shown, and the settings line that came with it.
    bool OpenProperties(Client* client, Placed* window, std::string* settings, const std::string& keys = kProperties)
    {
        const size_t from = client->output.size();
        // Once the program has done what the input before asked: a shortcut
        // typed while a dialog still closes would reach that dialog.
        Send(*client, kIdle + keys);
        if (!ReadAfter(client, kShown, from) || !ReadAfter(client, "\n", client->output.find(kShown, from)))
            return false;
        const size_t at = client->output.find(kShown, from) + std::strlen(kShown);
        std::istringstream(client->output.substr(at)) >> window->h >> window->v;
        const size_t line = client->output.find("kqclient: properties: ", from);
        if (line == std::string::npos)
            return false;
        *settings = client->output.substr(line, client->output.find('\n', line) - line);
        return true;
    }

    // The dialog's part of a screenshot, compared with the golden image.
    static void ExpectPage(const std::string& shot, const Placed& window, const std::string& name,
        int32_t width = kDialogWidth, int32_t height = kDialogHeight)
    {
        PngImage screen;
        ASSERT_TRUE(LoadPng(shot, &screen)) << shot;
        PngImage part;
        part.width = width;
        part.height = height;
        for (int32_t y = 0; y < part.height; ++y)
            for (int32_t x = 0; x < part.width; ++x) {
                const int32_t sx = window.h + x;
                const int32_t sy = window.v + y;
                part.pixels.push_back(sx < screen.width && sy < screen.height
                        ? screen.pixels[size_t(sy) * size_t(screen.width) + size_t(sx)] : 0u);
            }
        NativeBitmapRef actual = NativeBitmapCreate(part.width, part.height);
        ASSERT_NE(actual, nullptr);
        std::memcpy(NativeBitmapPixels(actual), part.pixels.data(), part.pixels.size() * sizeof(uint32_t));
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
        PngImage expected;
        if (!LoadPng(golden, &expected)
            || !CompareWithImage(actual, expected, kPageTolerance.channelDelta).Within(kPageTolerance))
            ADD_FAILURE() << "the page differs from " << golden << "; see "
                          << WriteMismatch(actual, expected, kPageTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
        NativeBitmapDelete(actual);
    }

    // Quits the client and reads it to its clean end, the exit method's
    // dialogs answered with Return.
    void Finish(Client* client, const std::string& quitKeys = kQuitKeys)
    {
        Send(*client, quitKeys);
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
                Send(*client, kReturnKey);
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
    Send(second, kReturnKey);

    // The holder dies without a word: the server gives its locks back.
    ASSERT_TRUE(holder.process.Signal(SIGKILL));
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
                Send(second, kReturnKey);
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
    Send(second, Repeated(kBackspaceKey, 4) + TypedKeys("6") + kReturnKey);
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
    EXPECT_NE(third.output.find("kqclient: properties: autosave 6,"), std::string::npos) << third.output;
    Send(third, kEscapeKey);
    ASSERT_TRUE(ReadUntil(&third.process, "kqclient: dialog cancelled\n", &third.output)) << third.output;
    Finish(&third);
    // Anti-aliased text may move by font version.
    constexpr ImageTolerance kTolerance = {48, 0.005};
    const std::string mismatch = CompareScreenshot(captures + "/Database Properties.png",
        std::string(KQ_TEST_DATA_DIR) + "/database-properties.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/database-properties-actual.png", kTolerance);
    EXPECT_EQ(mismatch, "");
}

// The Designer stays in the User environment, whose Edit menu's last item
// is Preferences (Alt+E opens it, Up goes to its last item).
TEST_F(DatabasePropertiesTest, TheUserEnvironmentsPreferencesItemOpensThem)
{
    fQuickStart = true;
    Client designer{"designer", {}, {}};
    ASSERT_TRUE(Start(&designer, "Designer", "design-pw", {}, "kqclient: ready\n")) << designer.output;
    Send(designer, "keydown 18\nkey 69 101\nkeyup 18\nkey 38\nkey 13 13\n");
    ASSERT_TRUE(ReadUntil(&designer.process, kShown, &designer.output)) << designer.output;
    EXPECT_NE(designer.output.find("kqclient: menu command 1701/12\n"), std::string::npos) << designer.output;
    Send(designer, kEscapeKey);
    ASSERT_TRUE(ReadUntil(&designer.process, "kqclient: dialog cancelled\n", &designer.output)) << designer.output;
    Finish(&designer);
}

// The structure's settings typed on the Interface and Client-Server pages
// reach a client of another machine (the looks chosen are applied at once
// and taken by the next client's forms); the time-out stays with the client
// that set it (its preferences file) and is read back when it starts
// again; Cancel keeps every setting; the page shown last is shown first.
TEST_F(DatabasePropertiesTest, EachPageStoresItsSettingsWhereTheyBelong)
{
    Client first{"first", {}, {}};
    ASSERT_TRUE(Start(&first, "Alice", "alice-pw")) << first.output;
    Placed window;
    std::string settings;
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    ExpectSettings(settings, {"time-out 2", "right to left 1", "window 1", "print progress 1", "reconnect 0",
                                 "scheduler 2 2 2", "custom 0", "publish 1", "name KQ Server", "text sizes 12 14",
                                 "allow/deny ", "port 19813", "looks 5 1 2"});
    // General: the time-out; Interface: right to left; Client-Server: not
    // published, a name and the server's name.
    size_t from = first.output.size();
    Send(first, kTabKey + Repeated(kBackspaceKey, 4) + TypedKeys("30") + PageButton(window, 2) + Repeated(kBackspaceKey, 3)
            + TypedKeys("3") + kTabKey + kBackspaceKey + TypedKeys("1") + kTabKey + kTabKey + kBackspaceKey + TypedKeys("0")
            + kTabKey + Repeated(kBackspaceKey, 3) + TypedKeys("10") + kTabKey + Repeated(kBackspaceKey, 3) + TypedKeys("16")
            + kTabKey + Repeated(kBackspaceKey, 12) + TypedKeys("1") + kTabKey + Repeated(kBackspaceKey, 3) + TypedKeys("3")
            // The structure font: the system's, the list's first item (its
            // pop-up's menu opens once the click's button is up; Down and
            // Return choose the first item).
            + Click(window, 364, 271) + Repeated("key 40 31\n", 1) + kReturnKey
            // Client-Server: the publication's name typed while published;
            // then not published (Tab wraps round to the switch), which
            // disables the name once the typing leaves the switch.
            + PageButton(window, 3) + kTabKey + Repeated(kBackspaceKey, 20) + TypedKeys("Fjords") + kTabKey
            + Repeated(kBackspaceKey, 32) + TypedKeys("North") + kTabKey + kBackspaceKey + TypedKeys("1") + kTabKey
            + TypedKeys("+192.168.1.*, -10.0.0.*") + kTabKey + Repeated(kBackspaceKey, 6) + TypedKeys("19900") + kTabKey
            + Repeated(kBackspaceKey, 3) + TypedKeys("0") + PageButton(window, 4) + kBackspaceKey + TypedKeys("3")
            + kTabKey + kBackspaceKey + TypedKeys("1") + kReturnKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog accepted\n", from)) << first.output;
    EXPECT_NE(first.output.find("kqclient: properties page 4\n", from), std::string::npos) << first.output;
    // The structure's automatic look enables the platforms' looks, a
    // database not published disables its name.
    for (const char* change : {"xinterfwin enabled", "xinterfmac enabled", "PubName disabled"})
        EXPECT_NE(first.output.find("kqclient: " + std::string(change) + "\n", from), std::string::npos)
            << change << "\n" << first.output;
    // Opened again, on the page shown last, with what was stored.
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    ExpectSettings(settings, {"time-out 30", "right to left 3", "toolbar 1", "window 1", "print progress 0",
                                 "reconnect 1", "scheduler 3 1 2", "custom 0", "publish 0", "name Fjords",
                                 "server North", "text sizes 10 16", "allow/deny +192.168.1.*, -10.0.0.*",
                                 "port 19900", "looks 1 3 2", "font 1 0"});
    // The looks were applied at once: the structure's automatic, Windows 3.1
    // for this platform.
    EXPECT_NE(first.output.find("kqclient: forms draw in look 2 (Windows 3.1)\n", from), std::string::npos)
        << first.output;
    // The toolbar was shown at once (it is the client's, not stored).
    EXPECT_NE(first.output.find("kqclient: toolbar shown\n", from), std::string::npos) << first.output;
    from = first.output.size();
    Send(first, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog cancelled\n", from)) << first.output;
    Finish(&first);

    // Another machine: the structure's settings, its own time-out. Changes
    // cancelled leave them all.
    Client other{"other", {}, {}};
    ASSERT_TRUE(Start(&other, "Bob", "bob-pw")) << other.output;
    ASSERT_TRUE(OpenProperties(&other, &window, &settings)) << other.output;
    const std::string stored = settings.substr(settings.find("autosave "));
    ExpectSettings(settings, {"time-out 2", "right to left 3", "window 1", "print progress 0", "reconnect 1",
                                 "scheduler 3 1 2", "custom 0", "publish 0", "name Fjords", "server North",
                                 "text sizes 10 16", "allow/deny +192.168.1.*, -10.0.0.*", "port 19900",
                                 "looks 1 3 2"});
    // This client's forms draw in the look stored.
    EXPECT_NE(other.output.find("kqclient: forms draw in look 2 (Windows 3.1)\n"), std::string::npos) << other.output;
    from = other.output.size();
    Send(other, Repeated(kBackspaceKey, 4) + TypedKeys("77") + kTabKey + Repeated(kBackspaceKey, 4) + TypedKeys("9")
            + PageButton(window, 2) + Repeated(kBackspaceKey, 3) + TypedKeys("1") + kTabKey + kTabKey + kBackspaceKey + TypedKeys("0")
            + PageButton(window, 3) + kTabKey + Repeated(kBackspaceKey, 20) + TypedKeys("Lakes") + kEscapeKey);
    ASSERT_TRUE(ReadAfter(&other, "kqclient: dialog cancelled\n", from)) << other.output;
    // The page shown last comes first; every page drawn.
    ASSERT_TRUE(OpenProperties(&other, &window, &settings)) << other.output;
    EXPECT_EQ(settings.substr(settings.find("autosave ")), stored);
    from = other.output.size();
    const std::string shots = fFolder + "/shots";
    std::filesystem::create_directories(shots);
    Send(other, Settle() + "screenshot " + shots + "/page3.png\n" + PageButton(window, 2) + Settle() + "screenshot "
            + shots + "/page2.png\n" + PageButton(window, 4) + Settle() + "screenshot " + shots + "/page4.png\n"
            + kEscapeKey);
    ASSERT_TRUE(ReadAfter(&other, "kqclient: dialog cancelled\n", from)) << other.output;
    EXPECT_NE(other.output.find("kqclient: properties page 3\n", from), std::string::npos) << other.output;
    Finish(&other);
    ExpectPage(shots + "/page2.png", window, "database-properties-interface");
    ExpectPage(shots + "/page3.png", window, "database-properties-client-server");
    ExpectPage(shots + "/page4.png", window, "database-properties-scheduler");

    // The first machine again: its own time-out, read from its preferences
    // file when the dialog opens.
    Client again{"first", {}, {}};
    ASSERT_TRUE(Start(&again, "Alice", "alice-pw")) << again.output;
    ASSERT_TRUE(OpenProperties(&again, &window, &settings)) << again.output;
    ExpectSettings(settings, {"time-out 30", "right to left 3"});
    // The slider's unlimited end is stored as no time-out and read back as it.
    from = again.output.size();
    Send(again, kTabKey + Repeated(kBackspaceKey, 4) + TypedKeys("50") + kReturnKey);
    ASSERT_TRUE(ReadAfter(&again, "kqclient: dialog accepted\n", from)) << again.output;
    ASSERT_TRUE(OpenProperties(&again, &window, &settings)) << again.output;
    ExpectSettings(settings, {"time-out 50", "right to left 3"});
    from = again.output.size();
    Send(again, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&again, "kqclient: dialog cancelled\n", from)) << again.output;
    Finish(&again);
}

// The Start-up, Memory and Keys pages: typed on one machine, the
// structure's values reach another, the character settings stay in the
// preferences of the machine that typed them; the memory of the mode not
// chosen is not written; a value that does not fit is refused before
// anything of its group is written.
TEST_F(DatabasePropertiesTest, TheStartupMemoryAndKeysPagesStoreTheirValues)
{
    Client first{"first", {}, {}};
    ASSERT_TRUE(Start(&first, "Alice", "alice-pw")) << first.output;
    Placed window;
    std::string settings;
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    ExpectSettings(settings, {"start-up 1", "list users 1", "sorted users 0", "comparison 0", "temporary 0 ",
                                 "memory 1 16 100 16 128 50 1 0", "cache 100 MB of 2000 MB",
                                 "keys 4C03/0000 351B/0000 2C2F/0300",
                                 "key names Enter Esc Ctrl+Shift+/",
                                 "compatibility 1", "ascii 0 48 0", "sort orders 1 1 4444 4444 of 1 None",
                                 "editing 2 0 0 0"});
    const auto retype = [](int32_t erase, const std::string& text) {
        return Repeated(kBackspaceKey, erase) + TypedKeys(text);
    };
    size_t from = first.output.size();
    // General: three styles added, the first deleted by its name (the
    // typing stays in the style's name).
    Send(first, kTabKey + kTabKey + TypedKeys("Title") + Click(window, 395, 199) + TypedKeys("Plain")
            + Click(window, 395, 199) + TypedKeys("Note") + Click(window, 395, 199) + TypedKeys("Title")
            + Click(window, 470, 199));
    ASSERT_TRUE(ReadAfter(&first, "kqclient: styles: Plain, Note\n", from)) << first.output;
    // The editing choices, after the style's name: form generation 3, the
    // comments made and the formula editor.
    Send(first, kTabKey + retype(3, "3") + kTabKey + retype(3, "1") + kTabKey + retype(3, "1"));
    // Options: print titles on, remember off, the radio groups off.
    const size_t optionsAt = settings.find(", options ");
    ASSERT_NE(optionsAt, std::string::npos) << settings;
    std::string options = settings.substr(optionsAt + 10, 17);
    ASSERT_EQ(options.find_first_not_of("01"), std::string::npos) << settings;
    options[0] = '1';
    options[1] = '0';
    options[6] = '0';
    Send(first, PageButton(window, 9) + retype(3, "1") + kTabKey + retype(3, "0") + Repeated(kTabKey, 5)
            + retype(3, "0"));
    // Start-up (Alice may not change the text comparison: what she types
    // there is not taken). Browse is disabled while the folder is
    // automatic; the list's order is set while the list is shown, and keeps
    // its value, disabled, once the list is turned off; then a folder of
    // one's own.
    Send(first, PageButton(window, 5) + Click(window, 466, 221) + retype(3, "2") + Click(window, 160, 141)
            + Click(window, 160, 115) + Click(window, 160, 141) + kTabKey + retype(12, "1") + Click(window, 160, 193)
            + kTabKey + TypedKeys("/tmp/kq-temp")
            // Memory: a size of the automatic cache typed shows the cache it
            // gives once the typing leaves it; the box turned off shows the
            // fixed cache alone, typed into at once; the automatic sizes
            // typed are not written.
            + PageButton(window, 6) + retype(5, "300") + kTabKey + Click(window, 160, 73) + retype(5, "64") + kTabKey
            + retype(3, "0") + kTabKey + retype(3, "1")
            // Keys: the accept key's Set button opens the key capture.
            + PageButton(window, 7) + Click(window, 354, 97));
    for (const char* cache : {"automatic 1, new cache 300 MB", "automatic 0, new cache 16 MB",
             "automatic 0, new cache 64 MB"})
        ASSERT_TRUE(ReadAfter(&first, "kqclient: memory: " + std::string(cache) + "\n", from)) << first.output;
    const size_t sorted = first.output.find("kqclient: sortedusers 1\n", from);
    ASSERT_NE(sorted, std::string::npos) << first.output;
    ASSERT_NE(first.output.find("kqclient: blistuser 0\nkqclient: sortedusers disabled\nkqclient: u_tempuser 1\n"
                                "kqclient: tempbrowse enabled\n",
                  sorted),
        std::string::npos)
        << "the order, disabled, is not turned over\n" << first.output;
    ASSERT_EQ(first.output.find("kqclient: temporary folder", from), std::string::npos)
        << "Browse disabled opens nothing\n" << first.output;
    const std::string capture = "kqclient: dialog shown: GetKeys at";
    ASSERT_TRUE(ReadAfter(&first, capture, from) && ReadAfter(&first, "\n", first.output.find(capture, from)))
        << first.output;
    Placed keysWindow;
    std::istringstream(first.output.substr(first.output.find(capture, from) + capture.size())) >> keysWindow.h
        >> keysWindow.v;
    // Esc and Return pressed there are taken, not obeyed; Clear empties
    // the combination; the last one taken, Ctrl+Return (Ctrl sets the
    // command and control bits: control is not kept), is kept by OK.
    const std::string shots = fFolder + "/shots";
    std::filesystem::create_directories(shots);
    Send(first, kEscapeKey + Click(keysWindow, 54, 102) + "keydown 17\n" + kReturnKey + "keyup 17\n" + Settle()
            + "screenshot " + shots + "/capture.png\n" + Click(keysWindow, 246, 102));
    ASSERT_TRUE(ReadAfter(&first, "kqclient: key captured: Ctrl+Return\n", from)) << first.output;
    ExpectPage(shots + "/capture.png", keysWindow, "key-capture", 300, 126);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: keys: Ctrl+Return Esc Ctrl+Shift+/\n", from)) << first.output;
    // The cancel key's Shift switch, Set on the add-subrecord key
    // cancelled: a sort order outside the list (only none here) is not
    // stored.
    Send(first, Repeated(kTabKey, 4) + retype(3, "1") + Click(window, 354, 153));
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog shown: GetKeys at", first.output.find("kqclient: keys: ", from)))
        << first.output;
    Send(first, TypedKeys("x") + Click(keysWindow, 156, 102));
    ASSERT_TRUE(ReadAfter(&first, "kqclient: key capture cancelled\n", from)) << first.output;
    Send(first, Repeated(kTabKey, 5) + retype(3, "3") + kTabKey + retype(3, "1") + kTabKey + retype(4, "32") + kTabKey
            + retype(4, "5") + kTabKey + retype(3, "2") + Settle() + kReturnKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog accepted\n", from)) << first.output;
    const std::string structure[] = {"start-up 2", "list users 0", "sorted users 1", "comparison 0",
        "temporary 1 /tmp/kq-temp/", "memory 0 64 100 16 128 50 0 1", "cache 64 MB of 2000 MB",
        "keys 240D/0100 351B/0200 2C2F/0300",
        "key names Ctrl+Return Shift+Esc Ctrl+Shift+/", "compatibility 3", "styles Plain/Note", "text sizes 12 14",
        "sort orders 1 1 4444 4444 of 1 None", "editing 3 1 1 0"};
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    ExpectSettings(settings, std::vector<std::string>(std::begin(structure), std::end(structure)));
    ExpectSettings(settings, {"ascii 1 32 5", "options " + options});
    // Each new page drawn with what was stored.
    from = first.output.size();
    Send(first, Settle() + "screenshot " + shots + "/page7.png\n" + PageButton(window, 5) + Settle() + "screenshot "
            + shots + "/page5.png\n" + PageButton(window, 6) + Settle() + "screenshot " + shots + "/page6.png\n"
            + PageButton(window, 9) + Settle() + "screenshot " + shots + "/page9.png\n" + kEscapeKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog cancelled\n", from)) << first.output;
    Finish(&first);
    ExpectPage(shots + "/page5.png", window, "database-properties-startup");
    ExpectPage(shots + "/page6.png", window, "database-properties-memory");
    ExpectPage(shots + "/page7.png", window, "database-properties-keys");
    ExpectPage(shots + "/page9.png", window, "database-properties-options");

    // Another machine: the structure's values, its own character settings.
    // A percentage over 100, a folder that is not a full path, an
    // allow/deny entry without its marker and a text size over 255 are
    // refused with a message; their groups stay as stored.
    Client other{"other", {}, {}};
    ASSERT_TRUE(Start(&other, "Bob", "bob-pw")) << other.output;
    ASSERT_TRUE(OpenProperties(&other, &window, &settings)) << other.output;
    ExpectSettings(settings, std::vector<std::string>(std::begin(structure), std::end(structure)));
    ExpectSettings(settings, {"ascii 0 48 0", "options " + options});
    // Browse on a folder of one's own: a path of 255 bytes (256 with its
    // closing "/", more than the setting holds) is not taken, a shorter one
    // is.
    const std::string ownTemporary = fFolder + "/kq-other";
    ASSERT_LT(fFolder.size(), size_t(200)) << fFolder;
    const std::string longTemporary = fFolder + "/" + std::string(255 - fFolder.size() - 1, 'a');
    std::filesystem::create_directories(ownTemporary);
    std::filesystem::create_directories(longTemporary);
    from = other.output.size();
    Send(other, PageButton(window, 5) + Click(window, 466, 221) + TypedKeys(longTemporary) + kReturnKey);
    ASSERT_TRUE(ReadAfter(&other, "kqclient: temporary folder not taken: its path is longer than 255 bytes\n", from))
        << other.output;
    Send(other, Click(window, 466, 221) + TypedKeys(ownTemporary) + kReturnKey);
    ASSERT_TRUE(ReadAfter(&other, "kqclient: temporary folder: " + ownTemporary + "\n", from)) << other.output;
    ASSERT_EQ(other.output.find("kqclient: temporary folder: automatic", from), std::string::npos) << other.output;
    // The box turned on shows the automatic cache's sizes and the cache they
    // give (the stored ones), the typing in its first size.
    // The automatic folder empties the folder: "kq-temp" is all that is
    // typed there once a folder of one's own is chosen again.
    Send(other, PageButton(window, 5) + Click(window, 160, 193) + Click(window, 160, 193) + Repeated(kTabKey, 2)
            + TypedKeys("kq-temp") + PageButton(window, 6)
            + Click(window, 160, 73) + Settle() + "screenshot " + shots + "/page6-automatic.png\n"
            + Repeated(kTabKey, 3) + retype(4, "150") + PageButton(window, 2) + Repeated(kTabKey, 4)
            + retype(3, "300") + PageButton(window, 3) + Repeated(kTabKey, 4) + TypedKeys("10.0.0.1") + kReturnKey);
    ASSERT_TRUE(ReadAfter(&other, "kqclient: memory: automatic 1, new cache 100 MB\n", from)) << other.output;
    ASSERT_TRUE(ReadAfter(&other, "kqclient: dialog accepted\n", from)) << other.output;
    ExpectPage(shots + "/page6-automatic.png", window, "database-properties-memory-automatic");
    ASSERT_TRUE(ReadAfter(&other, "kqclient: alert: Not stored: the temporary folder \"kq-temp\" is not a full path; a "
                                  "memory percentage of 150 is outside 0 to 100; the allow/deny entry \"10.0.0.1\" does not start with + or -; "
                                  "a text size of 300 is outside 1 to 255.\n", from))
        << other.output;
    ASSERT_TRUE(ReadAfter(&other, "kqclient: dialog shown: attention at", from)) << other.output;
    Send(other, kReturnKey);
    ASSERT_TRUE(OpenProperties(&other, &window, &settings)) << other.output;
    ExpectSettings(settings, std::vector<std::string>(std::begin(structure), std::end(structure)));
    from = other.output.size();
    Send(other, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&other, "kqclient: dialog cancelled\n", from)) << other.output;
    Finish(&other);
}

// A privileged user changes the text comparison: accepting asks first; a
// refusal goes back to the dialog with the edits, a confirmation stores it.
TEST_F(DatabasePropertiesTest, AChangedTextComparisonIsAskedForFirst)
{
    fQuickStart = true;
    const std::string preferences = "keydown 18\nkey 69 101\nkeyup 18\nkey 38\nkey 13 13\n";
    Client designer{"designer", {}, {}};
    ASSERT_TRUE(Start(&designer, "Designer", "design-pw", {}, "kqclient: ready\n")) << designer.output;
    Placed window;
    std::string settings;
    ASSERT_TRUE(OpenProperties(&designer, &window, &settings, preferences)) << designer.output;
    ExpectSettings(settings, {"comparison 0"});
    size_t from = designer.output.size();
    Send(designer, PageButton(window, 5) + kTabKey + Repeated(kBackspaceKey, 3) + TypedKeys("1")
            + kReturnKey);
    const std::string question =
        "kqclient: question: The text comparison changes how texts sort and compare. Change it?\n";
    ASSERT_TRUE(ReadAfter(&designer, question, from)) << designer.output;
    ASSERT_TRUE(ReadAfter(&designer, "kqclient: dialog shown: daccord at", from)) << designer.output;
    Send(designer, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&designer, "kqclient: comparison change refused\n", from)) << designer.output;
    // The dialog again, with the edit.
    from = designer.output.find("kqclient: comparison change refused\n", from);
    ASSERT_TRUE(ReadAfter(&designer, kShown, from)) << designer.output;
    ASSERT_TRUE(ReadAfter(&designer, "kqclient: properties: ", from)) << designer.output;
    const size_t line = designer.output.find("kqclient: properties: ", from);
    ASSERT_TRUE(ReadAfter(&designer, "\n", line)) << designer.output;
    ExpectSettings(designer.output.substr(line, designer.output.find('\n', line) - line), {"comparison 1"});
    Send(designer, kReturnKey);
    ASSERT_TRUE(ReadAfter(&designer, question, line)) << designer.output;
    ASSERT_TRUE(ReadAfter(&designer, "kqclient: dialog shown: daccord at", line)) << designer.output;
    Send(designer, kReturnKey);
    ASSERT_TRUE(ReadAfter(&designer, "kqclient: comparison change confirmed\n", line)) << designer.output;
    ASSERT_TRUE(OpenProperties(&designer, &window, &settings, preferences)) << designer.output;
    ExpectSettings(settings, {"comparison 1"});
    from = designer.output.size();
    Send(designer, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&designer, "kqclient: dialog cancelled\n", from)) << designer.output;
    Finish(&designer);
}

// The Access page: the Designer chooses the default user and, in the group
// list, who opens the Design mode, owns the structure's privileges and
// reaches the User mode; another client finds them stored, shown locked
// to a user without the privilege, whose typing there changes nothing.
TEST_F(DatabasePropertiesTest, TheAccessChoicesAreThePrivilegedUsersToChange)
{
    // The whole battery: with the properties check alone the designer's
    // second opening of the dialog is not seen (left to look into).
    fOnlyNamedChecks = false;
    const std::string preferences = "keydown 18\nkey 69 101\nkeyup 18\nkey 38\nkey 13 13\n";
    Client designer{"designer", {}, {}};
    ASSERT_TRUE(Start(&designer, "Designer", "design-pw", {}, "kqclient: ready\n")) << designer.output;
    Placed window;
    std::string settings;
    ASSERT_TRUE(OpenProperties(&designer, &window, &settings, preferences)) << designer.output;
    ExpectSettings(settings, {"default user 1", "design access 1", "structure owner 1", "user mode 1"});
    const std::string lists = "users 1 None, 2 Designer, 3 Administrator, 4 Alice, 5 Bob, groups 1 All groups, 2 "
                              "Managers, 3 Clerks";
    EXPECT_NE(settings.find(lists), std::string::npos) << settings;
    // Alice as the default user; the Managers open the Design mode and
    // reach the User mode, the Clerks own the structure's privileges.
    size_t from = designer.output.size();
    Send(designer, PageButton(window, 8) + Repeated(kBackspaceKey, 3) + TypedKeys("4") + kTabKey
            + Repeated(kBackspaceKey, 3) + TypedKeys("2") + kTabKey + Repeated(kBackspaceKey, 3) + TypedKeys("3")
            + kTabKey + Repeated(kBackspaceKey, 3) + TypedKeys("2") + kReturnKey);
    ASSERT_TRUE(ReadAfter(&designer, "kqclient: dialog accepted\n", from)) << designer.output;
    const std::vector<std::string> stored = {"default user 4", "design access 2", "structure owner 3", "user mode 2"};
    ASSERT_TRUE(OpenProperties(&designer, &window, &settings, preferences)) << designer.output;
    ExpectSettings(settings, stored);
    from = designer.output.size();
    Send(designer, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&designer, "kqclient: dialog cancelled\n", from)) << designer.output;
    Finish(&designer);

    // Alice finds them, locked: what she types there is not taken.
    Client alice{"alice", {}, {}};
    ASSERT_TRUE(Start(&alice, "Alice", "alice-pw")) << alice.output;
    ASSERT_TRUE(OpenProperties(&alice, &window, &settings)) << alice.output;
    ExpectSettings(settings, stored);
    from = alice.output.size();
    const std::string shots = fFolder + "/shots";
    std::filesystem::create_directories(shots);
    Send(alice, PageButton(window, 8) + Settle() + "screenshot " + shots + "/page8.png\n"
            + Repeated(kBackspaceKey, 12) + TypedKeys("1") + kTabKey + Repeated(kBackspaceKey, 12) + TypedKeys("1")
            + kTabKey + Repeated(kBackspaceKey, 12) + TypedKeys("1") + kReturnKey);
    ASSERT_TRUE(ReadAfter(&alice, "kqclient: dialog accepted\n", from)) << alice.output;
    ASSERT_TRUE(OpenProperties(&alice, &window, &settings)) << alice.output;
    ExpectSettings(settings, stored);
    from = alice.output.size();
    Send(alice, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&alice, "kqclient: dialog cancelled\n", from)) << alice.output;
    Finish(&alice);
    ExpectPage(shots + "/page8.png", window, "database-properties-access");
}

// The Web and SOAP pages: the structure's web server settings, typed on
// one machine, reach another; the process count is clamped as the web
// server takes it; a port that does not fit is refused with a message.
TEST_F(DatabasePropertiesTest, TheWebAndSoapPagesStoreTheWebServersSettings)
{
    const auto retype = [](int32_t erase, const std::string& text) {
        return Repeated(kBackspaceKey, erase) + TypedKeys(text);
    };
    // The sample's start-up sets the web processes' maximum to 10, in
    // its query settings check.
    RunCheck("QuerySettingsCheck");
    Client first{"first", {}, {}};
    ASSERT_TRUE(Start(&first, "Alice", "alice-pw")) << first.output;
    Placed window;
    std::string settings;
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    ExpectSettings(settings, {"web 0 0 80 443 1 1 100 15 10 5 0.0.0.0 index.html WebFolder",
                                 "soap 1 A_WebService http://www.korvana.com/namespace/default proxy_",
                                 "pages 0 0 0 512"});
    size_t from = first.output.size();
    // The address is one of the machine's, chosen in the list after every
    // address (its menu opens once the click's button is up; Down n times
    // and Return choose the n-th).
    const std::vector<uint32_t> machine = FillIPAddressList();
    const auto loopback = std::find(machine.begin(), machine.end(), 0x7F000001u);
    ASSERT_NE(loopback, machine.end());
    const int32_t loopbackItem = int32_t(loopback - machine.begin()) + 2;
    // The web port stays: the sample's start-up sets it (to 80) in every
    // session.
    Send(first, PageButton(window, 10) + retype(2, "1") + kTabKey + retype(2, "1") + kTabKey + kTabKey
            + retype(6, "8443") + kTabKey + kTabKey + retype(2, "0") + kTabKey + retype(6, "50") + kTabKey
            + retype(6, "30") + kTabKey + retype(6, "5") + kTabKey + retype(6, "10") + kTabKey
            + retype(12, "start.htm") + kTabKey + retype(12, "Site") + Click(window, 373, 203)
            + Repeated("key 40 31\n", loopbackItem) + kReturnKey + PageButton(window, 11)
            + retype(2, "0") + kTabKey + retype(16, "Orders") + kTabKey + retype(48, "urn:orders") + kTabKey
            + retype(8, "p_") + kTabKey + retype(3, "6") + kTabKey + kTabKey + retype(2, "1") + kTabKey
            + retype(6, "2048") + kTabKey + retype(2, "1") + kReturnKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog accepted\n", from)) << first.output;
    // The user set switch turned on: the set 6 typed is stored as the
    // user set 4.
    const std::vector<std::string> stored = {"web 1 1 80 8443 1 0 50 30 10 10 127.0.0.1 start.htm Site",
        "soap 0 Orders urn:orders p_", "pages 4 0 1 2048"};
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    ExpectSettings(settings, stored);
    from = first.output.size();
    const std::string shots = fFolder + "/shots";
    std::filesystem::create_directories(shots);
    Send(first, PageButton(window, 10) + Settle() + "screenshot " + shots + "/page10.png\n" + PageButton(window, 11)
            + Settle() + "screenshot " + shots + "/page11.png\n" + kEscapeKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog cancelled\n", from)) << first.output;
    Finish(&first);
    ExpectPage(shots + "/page10.png", window, "database-properties-web");
    ExpectPage(shots + "/page11.png", window, "database-properties-soap");

    // Another machine finds them; a port past 65535 changes nothing of
    // them.
    Client other{"other", {}, {}};
    ASSERT_TRUE(Start(&other, "Bob", "bob-pw")) << other.output;
    ASSERT_TRUE(OpenProperties(&other, &window, &settings)) << other.output;
    ExpectSettings(settings, stored);
    from = other.output.size();
    Send(other, PageButton(window, 10) + kTabKey + kTabKey + retype(6, "70000") + kTabKey + kTabKey + kTabKey
            + retype(2, "1") + Click(window, 373, 203) + Repeated("key 40 31\n", 1) + kReturnKey + kReturnKey);
    ASSERT_TRUE(ReadAfter(&other, "kqclient: alert: Not stored: the web port 70000 is outside 1 to 65535.\n", from))
        << other.output;
    ASSERT_TRUE(ReadAfter(&other, "kqclient: dialog shown: attention at", from)) << other.output;
    Send(other, kReturnKey);
    ASSERT_TRUE(OpenProperties(&other, &window, &settings)) << other.output;
    ExpectSettings(settings, stored);
    from = other.output.size();
    Send(other, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&other, "kqclient: dialog cancelled\n", from)) << other.output;
    Finish(&other);
}

// The web server's further settings, reached by the Web page's More: typed
// and accepted, they come back at the next opening and on another client;
// the second password switch is stored off while the first is off.
TEST_F(DatabasePropertiesTest, TheWebServersFurtherSettingsAreStoredInTheStructure)
{
    const auto retype = [](int32_t erase, const std::string& text) {
        return Repeated(kBackspaceKey, erase) + TypedKeys(text);
    };
    Client first{"first", {}, {}};
    ASSERT_TRUE(Start(&first, "Alice", "alice-pw")) << first.output;
    Placed window;
    std::string settings;
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    // The cookie mode is not the dialog's: stored on, it stays on.
    ExpectSettings(settings, {"web more 4 0 1 0 1 0 0 0 0 0", "cookies 1"});
    size_t from = first.output.size();
    // The second password switch is left out while the first is off: Tab
    // passes it.
    Send(first, PageButton(window, 10) + Click(window, 191, 298) + retype(3, "2") + kTabKey + retype(3, "1")
            + kTabKey + retype(3, "3") + kTabKey + retype(3, "1") + kTabKey + retype(3, "2") + kTabKey
            + retype(3, "1") + kTabKey + retype(3, "0") + kTabKey + retype(3, "1") + kTabKey + retype(3, "1")
            + kTabKey + retype(3, "0") + kTabKey + retype(6, "8080") + kTabKey + TypedKeys("proxy.example")
            + kReturnKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: properties page 15\n", from)) << first.output;
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog accepted\n", from)) << first.output;
    const std::vector<std::string> stored = {"web more 2 1 3 1 2 1 0 0 1 1", "cookies 1"};
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    ExpectSettings(settings, stored);
    // The SOAP client's proxy is the session's: shown again as typed.
    EXPECT_TRUE(ReadAfter(&first, "kqclient: properties: soap proxy 0 proxy.example 8080\n", from)) << first.output;
    from = first.output.size();
    const std::string shots = fFolder + "/shots";
    std::filesystem::create_directories(shots);
    Send(first, PageButton(window, 10) + Click(window, 191, 298) + Settle() + "screenshot " + shots + "/page15.png\n"
            + kEscapeKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog cancelled\n", from)) << first.output;
    Finish(&first);
    ExpectPage(shots + "/page15.png", window, "database-properties-web-more");

    Client other{"other", {}, {}};
    ASSERT_TRUE(Start(&other, "Bob", "bob-pw")) << other.output;
    ASSERT_TRUE(OpenProperties(&other, &window, &settings)) << other.output;
    ExpectSettings(settings, stored);
    from = other.output.size();
    Send(other, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&other, "kqclient: dialog cancelled\n", from)) << other.output;
    Finish(&other);
}

// The Design environment's page, reached by the Compiler page's Design: the
// switches and the documentation typed and accepted come back at the next
// opening; another client finds the structure's settings and keeps its own
// preferences file's.
TEST_F(DatabasePropertiesTest, TheDesignPageStoresTheDesignEnvironmentsSettings)
{
    const auto retype = [](int32_t erase, const std::string& text) {
        return Repeated(kBackspaceKey, erase) + TypedKeys(text);
    };
    const auto design = [](const Client& client, size_t from) {
        const size_t at = client.output.find("kqclient: properties design: ", from);
        return at == std::string::npos ? std::string() : client.output.substr(at, client.output.find('\n', at) - at);
    };
    Client first{"first", {}, {}};
    ASSERT_TRUE(Start(&first, "Alice", "alice-pw")) << first.output;
    Placed window;
    std::string settings;
    size_t from = first.output.size();
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    EXPECT_EQ(design(first, from), "kqclient: properties design: 0011011000  ");
    from = first.output.size();
    std::string typed;
    for (const char* value : {"1", "0", "0", "1", "1", "0", "0", "1", "1", "1"})
        typed += retype(2, value) + kTabKey;
    Send(first, PageButton(window, 14) + Click(window, 191, 298) + typed + TypedKeys("http://docs.example/kq")
            + kTabKey + TypedKeys("/srv/doc") + kReturnKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: properties page 16\n", from)) << first.output;
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog accepted\n", from)) << first.output;
    from = first.output.size();
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    EXPECT_EQ(design(first, from), "kqclient: properties design: 1001100111 http://docs.example/kq /srv/doc");
    // Browse chooses the folder: one inside the program's folder is kept
    // relative to it.
    const std::string inside = (std::filesystem::path(fProgram).parent_path() / "app").string();
    from = first.output.size();
    Send(first, PageButton(window, 14) + Click(window, 191, 298) + Click(window, 466, 229) + TypedKeys(inside)
            + kReturnKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: documentation folder: ./app\n", from)) << first.output;
    Send(first, kReturnKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog accepted\n", from)) << first.output;
    from = first.output.size();
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    EXPECT_EQ(design(first, from), "kqclient: properties design: 1001100111 http://docs.example/kq ./app");
    from = first.output.size();
    const std::string shots = fFolder + "/shots";
    std::filesystem::create_directories(shots);
    Send(first, PageButton(window, 14) + Click(window, 191, 298) + Settle() + "screenshot " + shots + "/page16.png\n"
            + kEscapeKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog cancelled\n", from)) << first.output;
    Finish(&first);
    ExpectPage(shots + "/page16.png", window, "database-properties-design");

    Client other{"other", {}, {}};
    ASSERT_TRUE(Start(&other, "Bob", "bob-pw")) << other.output;
    from = other.output.size();
    ASSERT_TRUE(OpenProperties(&other, &window, &settings)) << other.output;
    EXPECT_EQ(design(other, from), "kqclient: properties design: 1001101000  ");
    from = other.output.size();
    Send(other, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&other, "kqclient: dialog cancelled\n", from)) << other.output;
    Finish(&other);
}

// The editors' pages: the defaults shown, then the indentation, the faces
// and colours of syntax kinds chosen in turn, a switch and the form
// editor's magnet, colour and step typed and accepted come back at the
// next opening of the same client and not of another; a colour past the
// palette is refused and changes nothing. The method editor's font and
// size, kept in the structure's font record, reach the other client too.
TEST_F(DatabasePropertiesTest, TheEditorPagesKeepTheEditorsSettingsInThePreferences)
{
    const auto editors = [](const Client& client, size_t from) {
        const size_t at = client.output.find("kqclient: properties editors: ", from);
        return at == std::string::npos ? std::string() : client.output.substr(at, client.output.find('\n', at) - at);
    };
    const std::string defaults = "kqclient: properties editors: indentation 20, styles "
                                 "0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1, switches 1110, form "
                                 "editor 0 1 1 2 1111111 0";
    const std::string styles = "1/5,2/3,0/1,4/9,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,16/2,1/256";
    Client first{"first", {}, {}};
    ASSERT_TRUE(Start(&first, "Alice", "alice-pw")) << first.output;
    Placed window;
    std::string settings;
    size_t from = first.output.size();
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    EXPECT_EQ(editors(first, from), defaults);
    // The record's second font (1, the list's item 2) and size.
    ExpectSettings(settings, {"method font 2 1 12"});
    from = first.output.size();
    // A syntax kind chosen in the pop-up (its menu opens once the click's
    // button is up; Down n times and Return choose the n-th kind) shows its
    // faces and colour; each typed is kept when another kind is chosen.
    const auto kind = [&window](int32_t n) { return Click(window, 398, 102) + Repeated("key 40 31\n", n) + kReturnKey; };
    const auto typed = [&window](int32_t h, int32_t v, const std::string& text) {
        return Click(window, h, v) + Repeated(kBackspaceKey, 4) + TypedKeys(text);
    };
    const int32_t bold = 364;
    const int32_t italic = 484;
    const int32_t firstRow = 131;
    const int32_t secondRow = 159;
    Send(first, PageButton(window, 12) + Repeated(kBackspaceKey, 4) + TypedKeys("25") + typed(bold, firstRow, "1")
            + typed(320, 191, "5") + kind(2) + typed(italic, firstRow, "1") + typed(320, 191, "3") + kind(4)
            + typed(244, secondRow, "1") + typed(320, 191, "9") + kind(13) + typed(484, secondRow, "1")
            + typed(320, 191, "2") + kind(14) + typed(bold, firstRow, "1") + typed(320, 191, "256") + kind(1));
    ASSERT_TRUE(ReadAfter(&first, "kqclient: syntax kind 1, styles " + styles + "\n", from)) << first.output;
    // Plain turned on clears the faces of the kind shown.
    Send(first, kind(3) + typed(bold, firstRow, "1") + kind(3) + typed(244, firstRow, "1") + kind(1));
    ASSERT_TRUE(ReadAfter(&first, "kqclient: syntax kind 3, styles 1/5,2/3,1/1,", from)) << first.output;
    ASSERT_TRUE(ReadAfter(&first, "kqclient: syntax kind 1, styles " + styles + "\n",
                    first.output.find("kqclient: syntax kind 3, styles 1/5,2/3,1/1,", from)))
        << first.output;
    // The method editor's font: the system's, the list's first item (Down
    // and Return in its pop-up's menu), and a size.
    Send(first, typed(477, 247, "1") + Click(window, 282, 273) + Repeated("key 40 31\n", 1) + kReturnKey
            + typed(447, 273, "14") + PageButton(window, 13) + kBackspaceKey + TypedKeys("1") + kTabKey + Repeated(kBackspaceKey, 4)
            + TypedKeys("5") + kTabKey + Repeated(kBackspaceKey, 4) + TypedKeys("8") + kReturnKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog accepted\n", from)) << first.output;
    const std::string stored = "kqclient: properties editors: indentation 25, styles "
                               "1/5,2/3,0/1,4/9,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,16/2,1/256, switches 1111, form "
                               "editor 1 5 8 2 1111111 0";
    from = first.output.size();
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    EXPECT_EQ(editors(first, from), stored);
    ExpectSettings(settings, {"method font 1 0 14"});
    from = first.output.size();
    const std::string shots = fFolder + "/shots";
    std::filesystem::create_directories(shots);
    Send(first, PageButton(window, 12) + Settle() + "screenshot " + shots + "/page12.png\n" + PageButton(window, 13)
            + Settle() + "screenshot " + shots + "/page13.png\n" + kEscapeKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog cancelled\n", from)) << first.output;
    ExpectPage(shots + "/page12.png", window, "database-properties-method-editor");
    ExpectPage(shots + "/page13.png", window, "database-properties-form-editor");

    // A colour past the palette is refused; the stored ones stay.
    from = first.output.size();
    Send(first, kProperties);
    ASSERT_TRUE(ReadAfter(&first, kShown, from)) << first.output;
    Send(first, PageButton(window, 12) + typed(320, 191, "300") + kReturnKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: alert: Not stored: a syntax kind's colour is not from 1 to 256.\n", from))
        << first.output;
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog shown: attention at", from)) << first.output;
    Send(first, kReturnKey);
    from = first.output.size();
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    EXPECT_EQ(editors(first, from), stored);
    Send(first, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog cancelled\n", from)) << first.output;
    Finish(&first);

    // Another machine keeps its own.
    Client other{"other", {}, {}};
    ASSERT_TRUE(Start(&other, "Bob", "bob-pw")) << other.output;
    from = other.output.size();
    ASSERT_TRUE(OpenProperties(&other, &window, &settings)) << other.output;
    EXPECT_EQ(editors(other, from), defaults);
    ExpectSettings(settings, {"method font 1 0 14"});
    Send(other, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&other, "kqclient: dialog cancelled\n", from)) << other.output;
    Finish(&other);
}

// The Compiler page: the structure's settings block (made with the
// defaults when the structure has none) and compiler method names reach
// every client, the error-file switch stays with the client that set it;
// values that do not fit are refused with a message and nothing of their
// group written.
TEST_F(DatabasePropertiesTest, TheCompilerPageKeepsTheStructuresCompilerSettings)
{
    const auto compiler = [](const Client& client, size_t from) {
        const size_t at = client.output.find("kqclient: properties compiler: ", from);
        return at == std::string::npos ? std::string() : client.output.substr(at, client.output.find('\n', at) - at);
    };
    // The page's entries in their order, each emptied and typed.
    const auto typed = [](const std::vector<std::pair<int32_t, std::string>>& entries) {
        std::string keys;
        int32_t at = 0;
        for (const auto& [entry, text] : entries) {
            keys += Repeated(kTabKey, entry - at) + Repeated(kBackspaceKey, 30) + TypedKeys(text);
            at = entry;
        }
        return keys;
    };
    Client first{"first", {}, {}};
    ASSERT_TRUE(Start(&first, "Alice", "alice-pw")) << first.output;
    Placed window;
    std::string settings;
    size_t from = first.output.size();
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    EXPECT_EQ(compiler(first, from),
        "kqclient: properties compiler: 0 1 1 1 1 1 1 0 0 0, names Variables Variables_Inter Arrays Arrays_Inter Methods");
    from = first.output.size();
    Send(first, PageButton(window, 14)
            + typed({{0, "1"}, {1, "3"}, {2, "2"}, {3, "0"}, {4, "2"}, {5, "2"}, {6, "2"}, {7, "80"}, {8, "1"}, {9, "1"},
                {10, " Vars "}, {11, "Vars_Inter"}, {12, "Arr"}, {13, "Arr_Inter"}, {14, "Meth"}})
            + kReturnKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog accepted\n", from)) << first.output;
    const std::string stored = "1 3 2 0 2 2 2 80 1";
    const std::string names = ", names Vars Vars_Inter Arr Arr_Inter Meth";
    from = first.output.size();
    ASSERT_TRUE(OpenProperties(&first, &window, &settings)) << first.output;
    EXPECT_EQ(compiler(first, from), "kqclient: properties compiler: " + stored + " 1" + names);
    const std::string shots = fFolder + "/shots";
    std::filesystem::create_directories(shots);
    Send(first, PageButton(window, 14) + Settle() + "screenshot " + shots + "/page14.png\n" + kEscapeKey);
    ASSERT_TRUE(ReadAfter(&first, "kqclient: dialog cancelled\n", from)) << first.output;
    ExpectPage(shots + "/page14.png", window, "database-properties-compiler");
    Finish(&first);

    // Another machine: the structure's settings, its own error-file switch.
    // Each value that does not fit is refused; the stored ones stay.
    Client other{"other", {}, {}};
    ASSERT_TRUE(Start(&other, "Bob", "bob-pw")) << other.output;
    from = other.output.size();
    ASSERT_TRUE(OpenProperties(&other, &window, &settings)) << other.output;
    EXPECT_EQ(compiler(other, from), "kqclient: properties compiler: " + stored + " 0" + names);
    Send(other, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&other, "kqclient: dialog cancelled\n", from)) << other.output;
    const struct {
        int32_t entry;
        const char* text;
        const char* refused;
    } cases[] = {
        {2, "4", "the compiler's local variables is not a choice from 1 to 3"},
        {1, "0", "the compiler's compilation path is not a choice from 1 to 3"},
        {7, "300", "the compiler's fixed string length is not from 1 to 255"},
        {10, "Variables_of_the_whole_app", "the compiler method name \"Variables_of_the_whole_app\" is longer than 22 characters"},
        {11, "Vars", "two compiler methods are named \"Vars\""},
        {12, "Arr(s)", "the compiler method name \"Arr(s)\" is not one word"},
        {13, "Arr-Inter", "the compiler method name \"Arr-Inter\" is not one word"},
    };
    for (const auto& refusal : cases) {
        SCOPED_TRACE(refusal.text);
        from = other.output.size();
        Send(other, kProperties);
        ASSERT_TRUE(ReadAfter(&other, kShown, from)) << other.output;
        Send(other, PageButton(window, 14) + typed({{refusal.entry, refusal.text}}) + kReturnKey);
        ASSERT_TRUE(ReadAfter(&other, std::string("kqclient: alert: Not stored: ") + refusal.refused + ".\n", from))
            << other.output;
        ASSERT_TRUE(ReadAfter(&other, "kqclient: dialog shown: attention at", from)) << other.output;
        Send(other, kReturnKey);
        from = other.output.size();
        ASSERT_TRUE(OpenProperties(&other, &window, &settings)) << other.output;
        EXPECT_EQ(compiler(other, from), "kqclient: properties compiler: " + stored + " 0" + names);
        Send(other, kEscapeKey);
        ASSERT_TRUE(ReadAfter(&other, "kqclient: dialog cancelled\n", from)) << other.output;
    }
    Finish(&other);
}

// The settings bar's other items: one shows the clipboard's window, one
// quits after asking (a refusal leaves the program running).
TEST_F(DatabasePropertiesTest, TheSettingsBarShowsTheClipboardAndQuitsAfterAsking)
{
    Client client{"client", {}, {}};
    ASSERT_TRUE(Start(&client, "Alice", "alice-pw")) << client.output;
    size_t from = client.output.size();
    Send(client, ControlLetter('l'));
    ASSERT_TRUE(ReadAfter(&client, "kqclient: clipboard window shown\n", from)) << client.output;
    Send(client, ControlLetter('t'));
    ASSERT_TRUE(ReadAfter(&client, "kqclient: dialog shown: areyousur at", from)) << client.output;
    Send(client, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&client, "kqclient: quit refused\n", from)) << client.output;
    Placed window;
    std::string settings;
    ASSERT_TRUE(OpenProperties(&client, &window, &settings)) << client.output;
    from = client.output.size();
    Send(client, kEscapeKey);
    ASSERT_TRUE(ReadAfter(&client, "kqclient: dialog cancelled\n", from)) << client.output;
    // Asked again and confirmed: the program ends as it does by its Quit.
    from = client.output.size();
    Finish(&client, ControlLetter('t'));
    EXPECT_NE(client.output.find("kqclient: quit confirmed\n", from), std::string::npos) << client.output;
}

// The clipboard's window in the application environment: shown from the
// settings bar (its close box at 391, 40 on the screen), a click on its
// close box closes it (the screen against kqclient-clipboard-closed.png).
TEST_F(DatabasePropertiesTest, TheClipboardsWindowClosesByItsCloseBox)
{
    constexpr ImageTolerance kTolerance = {48, 0.005};
    Client client{"client", {}, {}};
    ASSERT_TRUE(Start(&client, "Alice", "alice-pw")) << client.output;
    const size_t from = client.output.size();
    Send(client, ControlLetter('l'));
    ASSERT_TRUE(ReadAfter(&client, "kqclient: clipboard window shown\n", from)) << client.output;
    const std::string shot = fFolder + "/closed.png";
    // The close box follows the button until it is up: the next steps wait.
    Send(client, "click 391 40\nidle\nscreenshot " + shot + "\n");
    Finish(&client, ControlLetter('t'));
    EXPECT_NE(client.output.find("kqclient: quit confirmed\n", from), std::string::npos) << client.output;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-clipboard-closed.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-clipboard-closed-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << client.output;
}

// Keys set on the Keys page take effect in the running program: a form
// waiting for a record opens the Database Properties by its menu (Ctrl+M of
// the settings bar its process shows); F6 becomes the accept key and F5 the
// cancel key; back in the form F5 cancels the record, and in the next one
// F6 accepts it.
class KeysInFormTest : public DatabasePropertiesTest {
protected:
    KeysInFormTest()
    {
        fStructureOptions = R"(
table KeysCheck
    field Word alpha length 40
    form Keyed
end

form-layout KeysCheck Keyed
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 Word font 3 size 12 entry
    end
end

method "Keys form start"
    $keys:=New process("Keys form check";32000;"Keys form check")
end method

method "Keys form check"
    Set menu bar(3)
    Set input form([KeysCheck];"Keyed")
    Add record([KeysCheck])
    Show alert("Keys: OK "+Value to text(OK)+", records "+Value to text(Records in table([KeysCheck])))
    Add record([KeysCheck])
    Show alert("Keys: OK "+Value to text(OK)+", records "+Value to text(Records in table([KeysCheck])))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Keys form start"
)";
    }
};

TEST_F(KeysInFormTest, ChangedKeysAreAnsweredAtOnce)
{
    fQuickStart = true;
    const std::string kF5 = "key 116 0\n";
    const std::string kF6 = "key 117 0\n";
    Client client{"client", {}, {}};
    ASSERT_TRUE(Start(&client, "Kim", "alice-pw")) << client.output;
    ASSERT_TRUE(ReadAfter(&client, "kqclient: form ready: KeysCheck\n", 0)) << client.output;
    Placed window;
    std::string settings;
    ASSERT_TRUE(OpenProperties(&client, &window, &settings)) << client.output;
    size_t from = client.output.size();
    const std::string capture = "kqclient: dialog shown: GetKeys at";
    Placed keysWindow;
    const struct {
        int32_t row;   // the Set button's
        std::string key;
        const char* captured;
    } keys[] = {{97, kF6, "kqclient: key captured: F6\n"}, {125, kF5, "kqclient: key captured: F5\n"}};
    for (const auto& key : keys) {
        Send(client, (&key == keys ? PageButton(window, 7) : std::string()) + Click(window, 354, key.row));
        ASSERT_TRUE(ReadAfter(&client, capture, from) && ReadAfter(&client, "\n", client.output.find(capture, from)))
            << client.output;
        std::istringstream(client.output.substr(client.output.find(capture, from) + capture.size())) >> keysWindow.h
            >> keysWindow.v;
        Send(client, key.key + Click(keysWindow, 246, 102));
        ASSERT_TRUE(ReadAfter(&client, key.captured, from)) << client.output;
        from = client.output.find(key.captured, from);
    }
    ASSERT_TRUE(ReadAfter(&client, "kqclient: keys: F6 F5 Ctrl+Shift+/\n", from)) << client.output;
    Send(client, kReturnKey);
    ASSERT_TRUE(ReadAfter(&client, "kqclient: dialog accepted\n", from)) << client.output;
    // F5 cancels the record; F6 accepts the next.
    Send(client, TypedKeys("one") + kF5);
    ASSERT_TRUE(ReadAfter(&client, "kqclient: alert: Keys: OK 0, records 0\n", from)) << client.output;
    from = client.output.find("kqclient: alert: Keys: OK 0", from);
    Send(client, kReturnKey);
    ASSERT_TRUE(ReadAfter(&client, "kqclient: form ready: KeysCheck\n", from)) << client.output;
    Send(client, TypedKeys("two") + kF6);
    ASSERT_TRUE(ReadAfter(&client, "kqclient: alert: Keys: OK 1, records 1\n", from)) << client.output;
    Finish(&client);
}

// The program is told to end (SIGTERM) while a process's alert waits for
// an answer that never comes: the quit asks the process to abort, its
// alert closes as answered and the process ends by itself, so nothing of
// it is left behind (LeakSanitizer, where it runs, fails the exit status
// of a process ended by force with the alert on its stack).
TEST_F(KeysInFormTest, AnAlertOpenAtTheQuitClosesAndItsProcessEndsByItself)
{
    fQuickStart = true;
    Client client{"client", {}, {}};
    ASSERT_TRUE(Start(&client, "Kim", "alice-pw")) << client.output;
    ASSERT_TRUE(ReadAfter(&client, "kqclient: form ready: KeysCheck\n", 0)) << client.output;
    Send(client, kEscapeKey);
    const std::string alert = "kqclient: alert: Keys: OK 0, records 0\n";
    ASSERT_TRUE(ReadAfter(&client, alert, 0)) << client.output;
    const size_t from = client.output.find(alert);
    ASSERT_TRUE(ReadAfter(&client, "kqclient: dialog shown: runAlert at", from)) << client.output;
    ASSERT_TRUE(client.process.Signal(SIGTERM));
    // The exit method's own alert is answered; the process's is not.
    Finish(&client, "");
    EXPECT_NE(client.output.find("kqclient: the session closed for good\n", from), std::string::npos)
        << client.output;
}

} // namespace database_properties_test
