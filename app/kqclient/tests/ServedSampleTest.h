// A fixture for the tests that run the built program: the tests' order book
// (the sample with the checks the tests read, tests/data/sample-checks.*),
// or the sample as it ships, served by the built kqserver from a folder of
// the test's own, and kqclient run headless against it as a sample user, to
// its end.
#pragma once

#include "net/tests/KqServerProcess.h"

#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeSpawn.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class ServedSampleTest : public testing::Test {
public:
    // The number the structure gives the first method a test's statements
    // add after the sample's own: forms name their methods by number.
    static int FirstAddedMethod()
    {
        std::ifstream in(KQ_CHECKS_SOURCE);
        int count = 0;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("method \"", 0) == 0)
                ++count;
        return count + 1;
    }

protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/kq-served-sample-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fs::create_directories(fFolder + "/served/files");
        // The tests' order book with its checks, or the sample as it ships.
        const std::string built = fShippedSample ? KQ_SAMPLE_FOLDER : KQ_CHECKS_FOLDER;
        if (!fStructureOptions.empty())
            BuildSampleWithOptions();
        else
            for (const char* name : {"Structure", "Structure.users", "files/structure.res"})
                fs::copy_file(built + "/" + name, fFolder + "/served/" + name);
        // The records built with the structure, for a test that asks for
        // them; the others start empty.
        if (fServeSampleRecords)
            fs::copy_file(built + "/Records.sqlite", fFolder + "/served/Records.sqlite");
        fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--folder", fFolder + "/served",
            "--files", fFolder + "/served/files", "--files-base", "Sample"});
        ASSERT_NE(fServer->Port(), 0);
    }
    void TearDown() override
    {
        if (fServer) {
            EXPECT_EQ(fServer->Stop(), 0);
            // A failed test shows what the server saw.
            if (HasFailure())
                std::fprintf(stderr, "the server's log:\n%s\n", fServer->Log().c_str());
        }
        std::error_code error;
        std::filesystem::remove_all(fFolder, error);
    }

    // Builds the structure served (the tests' order book, or the sample as
    // it ships) into the served folder as the build does, its structure
    // text followed by the test's statements.
    void BuildSampleWithOptions()
    {
        // A fixture's cases build the same structure: the first one's build
        // serves the others of this test program.
        namespace fs = std::filesystem;
        BuiltStructures& built = Built();
        const std::string key = std::string(fShippedSample ? "shipped\n" : "checks\n") + fStructureOptions;
        if (const auto at = built.folders.find(key); at != built.folders.end()) {
            fs::copy(at->second, fFolder + "/served", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            return;
        }
        BuildSampleAlone();
        if (HasFatalFailure() || built.root.empty())
            return;
        const std::string kept = built.root + "/" + std::to_string(built.folders.size());
        std::error_code error;
        fs::copy(fFolder + "/served", kept, fs::copy_options::recursive, error);
        if (!error)
            built.folders.emplace(key, kept);
    }

    // The structures this test program built, by what they were built from;
    // the folder goes with the program.
    struct BuiltStructures {
        BuiltStructures()
        {
            char pattern[] = "/tmp/kq-built-structures-XXXXXX";
            if (mkdtemp(pattern) != nullptr)
                root = pattern;
        }
        ~BuiltStructures()
        {
            std::error_code error;
            if (!root.empty())
                std::filesystem::remove_all(root, error);
        }
        std::string root;
        std::map<std::string, std::string> folders;
    };
    static BuiltStructures& Built()
    {
        static BuiltStructures sBuilt;
        return sBuilt;
    }

    void BuildSampleAlone()
    {
        const std::string text = fFolder + "/sample.structure";
        {
            std::ifstream in(fShippedSample ? KQ_SAMPLE_SOURCE : KQ_CHECKS_SOURCE);
            std::ofstream out(text);
            out << in.rdbuf() << "\n" << fStructureOptions << "\n";
        }
        NativeChildProcess tool;
        NativeSpawnRequest request;
        request.arguments = {KQ_STRUCTURE_PROGRAM, "--resources", KQ_PROGRAM_RESOURCE_FILE, "--image",
            fFolder + "/served/files", "Sample", text, fFolder + "/served/Structure"};
        request.pipeOutput = true;
        ASSERT_EQ(tool.Start(request), 0);
        std::string output;
        char buffer[4096];
        int32_t n;
        while ((n = tool.Read(kNativeChildOutput, buffer, sizeof buffer, 60000)) > 0)
            output.append(buffer, size_t(n));
        int32_t status = -1;
        ASSERT_TRUE(tool.WaitExit(60000, &status));
        ASSERT_EQ(status, 0) << output;
    }

    // Runs kqclient through the sample's opening as the user, the password
    // on its standard input, with the test's own folders and the extra
    // environment entries (an entry of the caller's environment that starts
    // with one of the dropped prefixes is left out); its output, and its exit
    // status in *status.
    std::string RunClient(const std::string& user, const std::string& password, int32_t* status,
        const std::vector<std::string>& extra = {}, const std::vector<std::string>& dropped = {})
    {
        *status = -1;
        NativeChildProcess client;
        if (StartClient(user, password, &client, {"--show"}, extra, dropped) != 0)
            return "<not started>";
        return ReadToEnd(&client, status);
    }

    // Runs kqclient as Alice twice (the second run meets what the first one
    // left on the server) and expects every line of its output on both runs,
    // a clean end and no language or runtime error.
    void ExpectOutputOnEveryRun(const std::vector<std::string>& expected)
    {
        for (const char* run : {"first", "second"}) {
            SCOPED_TRACE(std::string(run) + " run");
            int32_t status = -1;
            const std::string output = RunClient("Alice", "alice-pw", &status);
            EXPECT_EQ(status, 0) << output;
            for (const std::string& line : expected)
                EXPECT_NE(output.find("kqclient: " + line + "\n"), std::string::npos) << line << "\n" << output;
            EXPECT_EQ(output.find("language error"), std::string::npos) << output;
            EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
        }
    }

    // The order book run by a test does its checks that ask questions (the
    // dialogs, the print settings) and opens no customer list by itself:
    // the file "kq-sample-checks" in the client's temporary folder (the
    // last TMPDIR of the environment) asks for that.
    // With quick, the file "kq-sample-quick" there as well asks the start-up
    // to run none of its checks; "kq-sample-skip-" and a name there skips
    // that check alone; with onlyNamed, "kq-sample-only" with
    // "kq-sample-only-" and a name for each check of only has it run those
    // checks alone.
    static void AskForSampleChecks(const std::vector<std::string>& environment, bool quick = false,
        const std::vector<std::string>& skipped = {}, bool onlyNamed = false,
        const std::vector<std::string>& only = {})
    {
        std::string folder;
        for (const std::string& entry : environment)
            if (entry.rfind("TMPDIR=", 0) == 0)
                folder = entry.substr(7);
        if (folder.empty())
            return;
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/kq-sample-checks") << "on";
        if (quick)
            std::ofstream(folder + "/kq-sample-quick") << "on";
        for (const std::string& check : skipped)
            std::ofstream(folder + "/kq-sample-skip-" + check) << "on";
        if (onlyNamed)
            std::ofstream(folder + "/kq-sample-only") << "on";
        for (const std::string& check : only)
            std::ofstream(folder + "/kq-sample-only-" + check) << "on";
    }

    // Starts kqclient as RunClient does, with the options given after the
    // user's, and hands it the password; 0 when it runs, else the system's
    // error number.
    int32_t StartClient(const std::string& user, const std::string& password, NativeChildProcess* client,
        const std::vector<std::string>& options, const std::vector<std::string>& extra = {},
        const std::vector<std::string>& dropped = {})
    {
        std::vector<std::string> environment;
        // Each test's clients have folders of their own (the sample makes
        // folders in the temporary one that clients of other tests, running
        // at the same time, would meet), unless the test names them.
        const auto named = [&extra](const char* prefix) {
            for (const std::string& entry : extra)
                if (entry.rfind(prefix, 0) == 0)
                    return true;
            return false;
        };
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            bool drop = text.rfind("XDG_", 0) == 0 || text.rfind("TMPDIR=", 0) == 0;
            for (const std::string& prefix : dropped)
                drop = drop || text.rfind(prefix, 0) == 0;
            if (!drop)
                environment.push_back(text);
        }
        if (!named("XDG_RUNTIME_DIR="))
            environment.push_back("XDG_RUNTIME_DIR=" + fFolder);
        if (!named("XDG_CONFIG_HOME="))
            environment.push_back("XDG_CONFIG_HOME=" + fFolder + "/config");
        if (!named("XDG_DATA_HOME="))
            environment.push_back("XDG_DATA_HOME=" + fFolder + "/data");
        if (!named("TMPDIR=")) {
            std::filesystem::create_directories(fFolder + "/tmp");
            environment.push_back("TMPDIR=" + fFolder + "/tmp");
        }
        environment.insert(environment.end(), extra.begin(), extra.end());
        // The sample as it ships runs with no file of the tests' own.
        if (!fShippedSample)
            AskForSampleChecks(environment, fQuickStart, fSkippedChecks, fOnlyNamedChecks, fOnlyChecks);
        NativeSpawnRequest request;
        // The program's reports are diagnostics on its error stream, the
        // variables among them with --verbose; the tests read them with what
        // it prints on its output, in the order written.
        request.arguments = {fProgram, "--headless", "--verbose", "--server",
            "127.0.0.1:" + std::to_string(fClientPort != 0 ? fClientPort : fServer->Port()), "--user", user,
            "--password-stdin"};
        request.arguments.insert(request.arguments.end(), options.begin(), options.end());
        request.environment = &environment;
        request.folder = fClientWorkingFolder;
        request.pipeInput = true;
        request.pipeOutput = true;
        request.joinError = true;
        const int32_t error = client->Start(request);
        if (error != 0)
            return error;
        const std::string input = password + "\n";
        // A password that does not arrive shows as a refused log-in.
        (void)client->Write(input.data(), int32_t(input.size()), 5000);
        client->CloseInput();
        return 0;
    }

    // A hard link to the file where the two folders share a mount, else a
    // copy of it.
    static void LinkOrCopy(const std::filesystem::path& from, const std::filesystem::path& to)
    {
        std::error_code error;
        std::filesystem::create_hard_link(from, to, error);
        if (error)
            std::filesystem::copy_file(from, to);
    }

    // The processor time the process has used so far, in seconds (-1 when
    // it cannot be read).
    static double ProcessorSeconds(int32_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t name = text.rfind(')');
        if (name == std::string::npos)
            return -1;
        // The fields after the name start with the third; user and system
        // time are the 14th and 15th, in clock ticks.
        std::istringstream fields(text.substr(name + 1));
        std::string field;
        int64_t ticks = 0;
        for (int32_t i = 3; i <= 15 && fields >> field; ++i) {
            if (i >= 14)
                ticks += std::stoll(field);
        }
        return double(ticks) / double(sysconf(_SC_CLK_TCK));
    }

    // Reads the client's output until it has the line given (true), or its
    // output ends or it has been silent for a minute without working
    // (false: the caller fails; the limit only guards against a client that
    // hangs); appends what it read. A silent client that works (a long step
    // of a method, slower on a loaded machine) is waited for, up to ten
    // minutes of silence in all.
    static bool ReadUntil(NativeChildProcess* client, const std::string& line, std::string* output, size_t from = 0)
    {
        // Processor seconds per silent minute that count as work: an idle
        // client uses far less.
        constexpr double kWorkPerMinute = 5;
        char buffer[4096];
        int32_t waited = 0;
        int32_t silent = 0;
        double worked = ProcessorSeconds(client->ProcessId());
        while (output->find(line, from) == std::string::npos) {
            const int32_t n = client->Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0)
                return false;
            if (n > 0) {
                output->append(buffer, size_t(n));
                waited = silent = 0;
                worked = ProcessorSeconds(client->ProcessId());
                continue;
            }
            if (++silent >= 600)
                return false;
            if (++waited < 60)
                continue;
            const double now = ProcessorSeconds(client->ProcessId());
            if (worked < 0 || now - worked < kWorkPerMinute)
                return false;
            waited = 0;
            worked = now;
        }
        return true;
    }

    // The rest of a started client's output (its error stream joined), once
    // it has ended; its exit status in *status; what the error pipe still
    // held in *errorsOut when given. It must show no sanitizer report.
    static std::string ReadToEnd(NativeChildProcess* client, int32_t* status, std::string* errorsOut = nullptr)
    {
        std::string output;
        char buffer[4096];
        int32_t n;
        while ((n = client->Read(kNativeChildOutput, buffer, sizeof buffer, 60000)) > 0)
            output.append(buffer, size_t(n));
        if (!client->WaitExit(30000, status)) {
            // A client that does not end is stopped, so that it does not
            // run on beside the tests that follow.
            ADD_FAILURE() << "kqclient did not end\n" << output;
            if (client->ProcessId() > 0)
                (void)client->Signal(SIGKILL);
            (void)client->WaitExit(30000, status);
        }
        std::string errors;
        while ((n = client->Read(kNativeChildError, buffer, sizeof buffer, 100)) > 0)
            errors.append(buffer, size_t(n));
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        if (errorsOut != nullptr)
            *errorsOut = errors;
        return output;
    }

    // Each line printed ("kqclient: LINE"), in their order.
    static void ExpectLinesInOrder(const std::string& output, const std::vector<std::string>& lines)
    {
        size_t from = 0;
        for (const std::string& line : lines) {
            const size_t at = output.find("kqclient: " + line + "\n", from);
            EXPECT_NE(at, std::string::npos) << line << "\n" << output;
            if (at != std::string::npos)
                from = at;
        }
    }

    // The lines in their order, and no language or runtime error.
    static void ExpectLinesAndNoError(const std::string& output, const std::vector<std::string>& lines)
    {
        ExpectLinesInOrder(output, lines);
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    }

    // KQ_UPDATE_GOLDEN=1 writes the screenshot as the golden image when
    // any pixel of it differs (a new golden image is looked at before it
    // is kept).
    static void UpdateGolden(const std::string& shot, const std::string& golden)
    {
        PngImage actual;
        PngImage expected;
        if (!LoadPng(shot, &actual))
            return;
        if (LoadPng(golden, &expected)) {
            const ImageComparison same = CompareImages(actual, expected, 0);
            if (same.sameSize && same.differing == 0)
                return;
        }
        std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    }

    static constexpr ImageTolerance kServedShotTolerance = {48, 0.01};

    // Compares a screenshot with the golden image tests/data/NAME.png (a
    // mismatch keeps the drawing as NAME-actual.png in the test output
    // folder). By default a channel may move by 48 and 1 % of the pixels
    // may differ: many served screenshots differ from their goldens in
    // known places, or between runs where the moment of the screenshot
    // shows another state. A screenshot that is the same on every run
    // passes kDrawingTolerance.
    static void ExpectGolden(const std::string& shot, const std::string& name,
        const ImageTolerance& tolerance = kServedShotTolerance)
    {
        if (std::getenv("KQ_UPDATE_GOLDEN") != nullptr)
            UpdateGolden(shot, std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png");
        const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png",
            std::string(KQ_TEST_OUTPUT_DIR) + "/" + name + "-actual.png", tolerance);
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }

    // --- a form's window on the screen ---

    // Where a form's window shows, against the place the tests' scripts
    // and golden images give for it: its content's top left at (20, 40),
    // where a form opens while the frame shows no menu bar yet. A form opens
    // 40 pixels below the menu bar the frame shows at that moment: one a
    // start-up process opens after the bar came up lies lower by the bar's
    // height, and which comes first depends on how the start-up's processes
    // take their turns. The places of a script move with the window.
    struct FormPlace {
        static constexpr int32_t kGoldenLeft = 20;
        static constexpr int32_t kGoldenTop = 40;
        int32_t dh = 0;
        int32_t dv = 0;
        int32_t H(int32_t h) const { return h + dh; }
        int32_t V(int32_t v) const { return v + dv; }
        // A pointer verb at the place given as on the golden screen.
        std::string Pointer(const char* verb, int32_t h, int32_t v) const
        {
            return std::string(verb) + " " + std::to_string(H(h)) + " " + std::to_string(V(v)) + "\n";
        }
    };

    // The place of the form's window from the "form window:" line before the
    // first "form ready: NAME" line of the output; false when there is none.
    static bool FormPlaceIn(const std::string& output, const std::string& form, FormPlace* place)
    {
        const size_t ready = output.find("kqclient: form ready: " + form + "\n");
        const std::string line = "kqclient: form window: ";
        const size_t at = ready == std::string::npos ? std::string::npos : output.rfind(line, ready);
        int left = 0;
        int top = 0;
        if (at == std::string::npos || std::sscanf(output.c_str() + at + line.size(), "%d %d", &left, &top) != 2)
            return false;
        place->dh = left - FormPlace::kGoldenLeft;
        place->dv = top - FormPlace::kGoldenTop;
        return true;
    }

    // Reads the client's output until the form says it waits for input, and
    // takes the place of its window; false (a failure added) when it does
    // not get there.
    static bool ReadUntilFormReady(NativeChildProcess* client, const std::string& form, std::string* output,
        FormPlace* place)
    {
        if (!ReadUntil(client, "kqclient: form ready: " + form + "\n", output)) {
            ADD_FAILURE() << "the form " << form << " did not wait for input\n" << *output;
            return false;
        }
        if (!FormPlaceIn(*output, form, place)) {
            ADD_FAILURE() << "no form window line before the form " << form << " was ready\n" << *output;
            return false;
        }
        return true;
    }

    // Compares a screenshot of a form with the golden image tests/data/NAME.png
    // as the window's place moves it: each pixel of the golden is compared
    // with the screenshot's at the same place of the window, and the frame's
    // menu bar is left out (which process's bar it shows depends on which
    // came to the front last, not settled while the start-up's processes
    // take turns). A window that opens at a place of its own, not the
    // form's, lies in one of the fixed areas (screen rectangles, right and
    // bottom outside), compared where it is. The golden's pixels that the
    // moved screenshot does not cover (nor, moved, covers with a fixed area)
    // count as the same. On a mismatch the moved screenshot and the
    // difference image are written to the test output folder as
    // KEPT-actual.png and KEPT-difference.png (KEPT is NAME unless given).
    struct ScreenArea {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        bool Holds(int32_t h, int32_t v) const { return h >= left && h < right && v >= top && v < bottom; }
    };
    static void ExpectFormGolden(const std::string& shot, const std::string& name, const FormPlace& place,
        const ImageTolerance& tolerance, const std::vector<ScreenArea>& fixedAreas = {},
        const std::string& kept = {})
    {
        const auto fixed = [&fixedAreas](int32_t h, int32_t v) {
            for (const ScreenArea& area : fixedAreas)
                if (area.Holds(h, v))
                    return true;
            return false;
        };
        constexpr int32_t kMenuBarHeight = 20;
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
        PngImage actual;
        PngImage expected;
        ASSERT_TRUE(LoadPng(shot, &actual)) << "no screenshot at " << shot;
        ASSERT_TRUE(LoadPng(golden, &expected)) << "no golden image at " << golden;
        NativeBitmapRef moved = NativeBitmapCreate(expected.width, expected.height);
        ASSERT_NE(moved, nullptr);
        for (int32_t y = 0; y < expected.height; ++y) {
            for (int32_t x = 0; x < expected.width; ++x) {
                const bool inFixed = fixed(x, y);
                const int32_t h = inFixed ? x : place.H(x);
                const int32_t v = inFixed ? y : place.V(y);
                const bool covered = y >= kMenuBarHeight && v >= kMenuBarHeight && h >= 0 && h < actual.width
                    && v < actual.height && (inFixed || !fixed(h, v));
                NativeBitmapSetPixel(moved, x, y,
                    covered ? actual.pixels[size_t(v) * size_t(actual.width) + size_t(h)]
                            : expected.pixels[size_t(y) * size_t(expected.width) + size_t(x)]);
            }
        }
        const std::string mismatch = CompareWithGolden(moved, golden, KQ_TEST_OUTPUT_DIR, kept.empty() ? name : kept,
            tolerance);
        NativeBitmapDelete(moved);
        EXPECT_TRUE(mismatch.empty()) << mismatch << " (the window " << place.dh << ", " << place.dv
                                      << " from the golden's place)";
    }

    // The part of an image inside the area (screen coordinates); pixels
    // outside the image are 0.
    static PngImage CropImage(const PngImage& image, const ScreenArea& area)
    {
        PngImage part;
        part.width = area.right - area.left;
        part.height = area.bottom - area.top;
        for (int32_t v = area.top; v < area.bottom; ++v)
            for (int32_t h = area.left; h < area.right; ++h)
                part.pixels.push_back(v >= 0 && h >= 0 && v < image.height && h < image.width
                        ? image.pixels[size_t(v) * size_t(image.width) + size_t(h)]
                        : 0);
        return part;
    }

    // The window of a dialog whose content's top left is (h, v) and whose
    // form is width by height: the content and the frame around it.
    static ScreenArea DialogWindowArea(int32_t h, int32_t v, int32_t width, int32_t height)
    {
        constexpr int32_t kDialogFrame = 4;
        return ScreenArea{h - kDialogFrame, v - kDialogFrame, h + width + kDialogFrame, v + height + kDialogFrame};
    }

    // Compares the part of the golden image tests/data/NAME.png inside the
    // area with the part of a screenshot inside the area moved by the place
    // (a form's window where it opened this time): the window under test
    // alone, where the windows around it are not settled when the
    // screenshot is taken (the shipped sample's start-up list runs in a
    // process of its own: where it opens, below the menu bar or not, and
    // how many of the customers made at start-up it shows depend on how the
    // start-up's processes took their turns). A mismatch keeps the
    // screenshot as NAME-actual.png in the test output folder.
    static void ExpectGoldenWithin(const std::string& shot, const std::string& name, const ScreenArea& area,
        const ImageTolerance& tolerance, const FormPlace& place)
    {
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
        // Only a window where the golden has it makes a golden image.
        if (std::getenv("KQ_UPDATE_GOLDEN") != nullptr && place.dh == 0 && place.dv == 0)
            UpdateGolden(shot, golden);
        PngImage actual;
        PngImage expected;
        ASSERT_TRUE(LoadPng(shot, &actual)) << "no screenshot at " << shot;
        ASSERT_TRUE(LoadPng(golden, &expected)) << "no golden image at " << golden;
        const ScreenArea moved{place.H(area.left), place.V(area.top), place.H(area.right), place.V(area.bottom)};
        const ImageComparison window
            = CompareImages(CropImage(actual, moved), CropImage(expected, area), tolerance.channelDelta);
        if (!window.Within(tolerance)) {
            std::error_code error;
            std::filesystem::create_directories(KQ_TEST_OUTPUT_DIR, error);
            std::filesystem::copy_file(shot, std::string(KQ_TEST_OUTPUT_DIR) + "/" + name + "-actual.png",
                std::filesystem::copy_options::overwrite_existing, error);
        }
        EXPECT_TRUE(window.Within(tolerance))
            << window.differing << " of " << window.total << " pixels of the window (" << moved.left << ", "
            << moved.top << ")-(" << moved.right << ", " << moved.bottom << ") differ; the screenshot is "
            << KQ_TEST_OUTPUT_DIR << "/" << name << "-actual.png";
    }

    // The same of a window where the golden image has it.
    static void ExpectGoldenWithin(const std::string& shot, const std::string& name, const ScreenArea& area,
        const ImageTolerance& tolerance)
    {
        ExpectGoldenWithin(shot, name, area, tolerance, FormPlace());
    }

    // A variable's value as the program prints it ("variable NAME = VALUE").
    struct VariableValue {
        const char* variable;
        const char* value;
    };

    // Each variable was printed with its value.
    static void ExpectVariables(const std::string& output, const std::vector<VariableValue>& values)
    {
        for (const VariableValue& v : values) {
            const std::string line = std::string("kqclient: variable ") + v.variable + " = " + v.value + "\n";
            EXPECT_NE(output.find(line), std::string::npos) << line << output;
        }
    }

    // --- a session driven by headless input ---

    // Hands the client a script of headless input: written whole, then
    // renamed into place, so that the program never reads half of it. A
    // script the client has not taken yet is never overwritten (its input
    // would be lost): this waits until the client takes it, and one not
    // taken in a minute fails the test here.
    void SendInput(const std::string& script)
    {
        const std::string path = fFolder + "/input";
        if (!WaitUntilTaken(path)) {
            ADD_FAILURE() << "the client did not take its input script in a minute: " << path;
            return;
        }
        {
            std::ofstream(path + ".part") << script;
        }
        std::filesystem::rename(path + ".part", path);
    }

    // Waits until the file is gone (the client takes a script by reading
    // and removing it), watching the folder for its removal; false after a
    // minute with the file still there.
    static bool WaitUntilTaken(const std::string& path) { return WaitForPath(path, false); }

    // Waits until the file is there, watching its folder; false after a
    // minute without it.
    static bool WaitUntilThere(const std::string& path)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return WaitForPath(path, true);
    }

    // Waits until the file is there (present) or gone, watching its folder
    // for the change; false after a minute without it.
    static bool WaitForPath(const std::string& path, bool present)
    {
        if (std::filesystem::exists(path) == present)
            return true;
        const int watcher = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watcher < 0)
            return false;
        const std::string folder = std::filesystem::path(path).parent_path().string();
        const uint32_t changes = present ? IN_CLOSE_WRITE | IN_MOVED_TO : IN_DELETE | IN_MOVED_FROM;
        const bool watched = inotify_add_watch(watcher, folder.c_str(), changes) >= 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // The check after the watch is set catches a change before it.
        while (watched && std::filesystem::exists(path) != present) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                break;
            pollfd ready = {watcher, POLLIN, 0};
            if (poll(&ready, 1, int(left)) > 0) {
                char events[4096];
                // Only the wake-up counts: the check above says what changed.
                while (read(watcher, events, sizeof events) > 0) {
                }
            }
        }
        close(watcher);
        return std::filesystem::exists(path) == present;
    }

    // Starts kqclient as the user with the headless input file and the extra
    // environment entries, and reads its output into *output until its
    // application environment runs; false (a failure added) when it does
    // not get there.
    bool StartScripted(NativeChildProcess* client, std::string* output, const std::vector<std::string>& extra = {},
        const std::string& user = "Alice", const std::string& password = "alice-pw")
    {
        std::vector<std::string> environment = {"KQ_HEADLESS_INPUT=" + fFolder + "/input"};
        environment.insert(environment.end(), extra.begin(), extra.end());
        if (StartClient(user, password, client, {}, environment) != 0) {
            ADD_FAILURE() << "kqclient did not start";
            return false;
        }
        if (!ReadUntil(client, "kqclient: the application environment runs\n", output)) {
            ADD_FAILURE() << "the application environment did not start\n" << *output;
            return false;
        }
        return true;
    }

    // Reads a scripted client to its end, which must be clean and must have
    // taken its script; appends to *output.
    void FinishScripted(NativeChildProcess* client, std::string* output)
    {
        int32_t status = -1;
        *output += ReadToEnd(client, &status);
        EXPECT_EQ(status, 0) << *output;
        EXPECT_FALSE(std::filesystem::exists(fFolder + "/input")) << "the program took the script";
    }

    // Runs kqclient as Alice with the extra environment entries, hands it
    // the script once its application environment runs and reads it to its
    // end; its whole output.
    std::string RunScripted(const std::string& script, const std::vector<std::string>& extra = {})
    {
        NativeChildProcess client;
        std::string output;
        if (!StartScripted(&client, &output, extra))
            return output;
        SendInput(script);
        FinishScripted(&client, &output);
        return output;
    }

    // Runs kqclient as the user with the extra environment entries until
    // the form says it waits for input, then hands it, once the program is
    // idle, the input made from the output so far (which tells where the
    // form's window is) and reads it to its end; its whole output. The
    // input must end the program.
    std::string RunInReadyForm(const std::string& user, const std::string& form,
        const std::function<std::string(const std::string& output)>& input, const std::vector<std::string>& extra = {})
    {
        NativeChildProcess client;
        std::string output;
        if (!StartScripted(&client, &output, extra, user))
            return output;
        if (!ReadUntil(&client, "kqclient: form ready: " + form + "\n", &output)) {
            ADD_FAILURE() << "the form " << form << " did not wait for input\n" << output;
            return output;
        }
        SendInput("idle\n" + input(output));
        FinishScripted(&client, &output);
        return output;
    }
    std::string RunInReadyForm(const std::string& user, const std::string& form, const std::string& input,
        const std::vector<std::string>& extra = {})
    {
        return RunInReadyForm(user, form, [&input](const std::string&) { return input; }, extra);
    }

    // The same in two steps: the opening input (the menu keys that open a
    // form of the table), then, once that form says it waits for input and
    // the program is idle (the window's activation handed out), the rest, so
    // that no click arrives before the form's window takes it.
    std::string RunScriptedInForm(const std::string& opening, const std::string& table, const std::string& rest,
        const std::vector<std::string>& extra = {})
    {
        NativeChildProcess client;
        std::string output;
        if (!StartScripted(&client, &output, extra))
            return output;
        SendInput(opening);
        EXPECT_TRUE(ReadUntil(&client, "kqclient: form ready: " + table + "\n", &output)) << output;
        SendInput("idle\n" + rest);
        FinishScripted(&client, &output);
        return output;
    }

    // Reads a started client's output to its end, handing it, each time a
    // dialog is shown ("dialog shown: NAME at H V", the window's global top
    // left), the input that the answerer gives for it; appends to *output.
    // The output ends when the client does, or after a minute of silence
    // (a guard against a client that hangs, which ReadToEnd then fails).
    using DialogAnswerer = std::function<std::string(const std::string& name, int32_t h, int32_t v)>;
    void AnswerShownDialogs(NativeChildProcess* client, const DialogAnswerer& answer, std::string* output)
    {
        const std::string marker = "kqclient: dialog shown: ";
        size_t scanned = output->size();
        char buffer[4096];
        for (int32_t quiet = 0; quiet < 60;) {
            const size_t at = output->find(marker, scanned);
            const size_t end = at != std::string::npos ? output->find('\n', at) : std::string::npos;
            if (end != std::string::npos) {
                scanned = end;
                std::istringstream line(output->substr(at + marker.size(), end - at - marker.size()));
                std::string name;
                std::string word;
                int32_t h = 0;
                int32_t v = 0;
                line >> name >> word >> h >> v;
                // An empty answer leaves the dialog to input already given.
                if (const std::string input = answer(name, h, v); !input.empty())
                    SendInput(input);
                continue;
            }
            const int32_t n = client->Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0)
                break;
            if (n == 0)
                ++quiet;
            else
                output->append(buffer, size_t(n));
        }
    }

    // The program started: the built kqclient, or a link to it elsewhere.
    std::string fProgram = KQ_CLIENT_PROGRAM;
    std::string fFolder;
    std::unique_ptr<kqtest::KqServer> fServer;
    // Set before SetUp: the server serves the sample's built records too.
    bool fServeSampleRecords = false;
    // Set before SetUp: the server serves the sample as it ships
    // (samples/), not the tests' order book with its checks, and the client
    // finds no file of the tests in its temporary folder.
    bool fShippedSample = false;
    // Set before SetUp: statements added to the sample's structure text,
    // which SetUp then builds itself.
    std::string fStructureOptions;
    // Set before the client starts: the port the client connects to, when
    // not the server's (a proxy in between); 0 the server's.
    uint16_t fClientPort = 0;
    // Set before the client starts: the sample's start-up runs none of its
    // checks (a test that needs none of what they do or print).
    bool fQuickStart = false;
    // Set before the client starts: the start-up checks it skips. By
    // default the four costliest, whose results only a few tests read
    // (those empty the list).
    std::vector<std::string> fSkippedChecks = {"SpellingCheck", "ProcessesCheck", "PrintCheck", "QuerySettingsCheck"};
    // Set before the client starts: the test needs what the start-up check
    // named does, which it runs then.
    void RunCheck(const std::string& check)
    {
        std::erase(fSkippedChecks, check);
        if (fOnlyNamedChecks)
            fOnlyChecks.push_back(check);
    }
    // Set before the client starts: the start-up runs the checks named and
    // none of the others, but still its own lines between them (a test that
    // needs what those do and nothing of the rest).
    bool fOnlyNamedChecks = false;
    std::vector<std::string> fOnlyChecks;
    void RunOnlyChecks(const std::vector<std::string>& checks)
    {
        fOnlyNamedChecks = true;
        fOnlyChecks.clear();
        for (const std::string& check : checks)
            RunCheck(check);
    }
    // Set before the client starts: the folder it starts in; empty for the
    // test's own.
    std::string fClientWorkingFolder;
};
