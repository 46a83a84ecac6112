// The sample's city chart through the built kqclient against the built
// kqserver serving the sample: Order book > City chart (Ctrl+W) opens the
// first city in its Visits form, whose chart area "Visits" keeps its
// document in the city's picture field Visits_. The user drags the chart
// and presses Return: the area writes the chart into the field as it is
// left and the city is saved; the method then reads the city again from
// the server (its field holds a value) and shows it once more, and the
// area draws the chart from the field, where the drag left it. A city
// without a chart opens with the area's template, beside the program or
// kept by the server as a block of data.
// While Alice holds the city, Bob gets it read-only: his area's write is
// refused and "ct_AutoSaveError" asks what to write instead (golden). The
// picture alone and the data alone are refused too, and the dialog asks
// again; Cancel gives up; a chart document file, chosen later, is
// written through the save dialog and holds Bob's chart.
#include "app/kqclient/tests/ChartBars.h"
#include "app/kqclient/tests/ChartSaveQuestion.h"
#include "app/kqclient/tests/HeadlessInput.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace chart_bound_field_sample_test {

using namespace plotwell;
using kqtest::Bar;
using kqtest::BarsOf;

namespace fs = std::filesystem;

// The drag of the chart, in pixels.
constexpr int32_t kDragH = 40;
constexpr int32_t kDragV = 24;
// The choices of "ct_AutoSaveError", in the dialog's coordinates.
constexpr int32_t kChoiceH = 32;
constexpr int32_t kPictV = 71;
constexpr int32_t kDataV = 95;
constexpr int32_t kFileV = 119;
constexpr int32_t kButtonsV = 166;
constexpr int32_t kCancelH = 235;
constexpr int32_t kOkH = 328;

// The bars standing on the base line (the legend's swatch does not), taller
// than the handles a selected series shows.
std::vector<Bar> StandingBars(const std::string& shot)
{
    PngImage image;
    if (!LoadPng(shot, &image))
        return {};
    std::vector<Bar> found = BarsOf(image, 0, image.height);
    if (found.empty())
        return {};
    const int32_t base = std::max_element(found.begin(), found.end(), [](const Bar& a, const Bar& b) {
        return a.bottom < b.bottom;
    })->bottom;
    std::vector<Bar> bars;
    for (const Bar& bar : found)
        if (bar.bottom >= base - 1 && bar.bottom - bar.top >= 12)
            bars.push_back(bar);
    return bars;
}

// The script that presses on a bar and drags the chart by (kDragH,
// kDragV). Bob's second drag takes another bar than his first, which a
// press at the same place soon after would make a double click.
std::string DragByBar(const Bar& bar)
{
    const int32_t h = (bar.left + bar.right) / 2;
    const int32_t v = (bar.top + bar.bottom) / 2;
    return kqtest::PointerLine("press", h, v) + kqtest::kIdle + kqtest::PointerLine("move", h + kDragH, v + kDragV)
        + kqtest::kIdle + kqtest::PointerLine("release", h + kDragH, v + kDragV) + kqtest::kIdle;
}

// A template without objects whose page shows neither the area's menu bar
// nor its tool buttons (the display of an area without parts).
void WriteTemplate(const std::string& path)
{
    auto area = std::make_unique<ChartArea>();
    ResetViewport(*area);
    InitAreaPage(*area);
    ASSERT_EQ(NewObjectList(0, &area->objects), 0);
    ASSERT_EQ(SaveChartDocumentFile(*area, path), 0);
    ChartDisposeHandle(area->objects);
    ChartDisposeHandle(area->printRecord);
}

class ChartBoundFieldSampleTest : public kqtest::ChartSaveQuestionTest {
protected:
    // A user's client on a script file of its own: the customer list the
    // start-up shows is closed and the city chart opened.
    struct User {
        NativeChildProcess client;
        std::string output;
        std::string script;
        size_t from = 0;
    };

    bool Start(const std::string& name, const std::string& password, User* user)
    {
        const std::string home = fFolder + "/" + name;
        fs::create_directories(home + "/run");
        fs::permissions(home + "/run", fs::perms::owner_all, fs::perm_options::replace);
        user->script = home + "/input";
        const std::vector<std::string> environment = { kqtest::kShowDialogPlaces, "XDG_RUNTIME_DIR=" + home + "/run",
            "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data",
            "KQ_HEADLESS_INPUT=" + user->script };
        if (StartClient(name, password, &user->client, {}, environment, { "KQ_HEADLESS_INPUT=" }) != 0)
            return false;
        return NextLine(&user->client, "form ready: Customers", &user->output, &user->from);
    }

    // Hands the client the script once it took the one before.
    static void Send(const User& user, const std::string& script)
    {
        (void)WaitUntilTaken(user.script);   // a script left untaken fails at its reader's wait
        {
            std::ofstream(user.script + ".part") << script;
        }
        fs::rename(user.script + ".part", user.script);
    }

    bool OpenCityChart(User* user)
    {
        Send(*user, kqtest::ControlLetter('k'));
        if (!NextLine(&user->client, "method Close list ran (error 0)", &user->output, &user->from))
            return false;
        Send(*user, kqtest::kIdle + kqtest::ControlLetter('w'));
        return true;
    }

    bool Ready(User* user) { return NextLine(&user->client, "form ready: Cities", &user->output, &user->from); }

    // A city without a chart opens in the form, its area showing the
    // template and no read error.
    void ExpectTheTemplateShown()
    {
        User alice;
        ASSERT_TRUE(Start("Alice", "alice-pw", &alice)) << alice.output;
        ASSERT_TRUE(OpenCityChart(&alice)) << alice.output;
        ASSERT_TRUE(Ready(&alice)) << alice.output;
        const std::string shot = fFolder + "/template.png";
        Send(alice, kqtest::kIdle + "screenshot " + shot + "\n" + kqtest::kEscapeKey + kqtest::kQuitWhenIdle);
        ASSERT_TRUE(WaitUntilThere(shot));
        Finish(&alice);
        EXPECT_EQ(alice.output.find("cannot be read"), std::string::npos) << alice.output;
        ExpectGolden(shot, "kqclient-chart-area-template");
    }

    bool Dialog(User* user, const std::string& name, int32_t* h, int32_t* v)
    {
        return NextDialog(&user->client, name, &user->output, &user->from, h, v);
    }

    void Finish(User* user)
    {
        int32_t status = -1;
        user->output += ReadToEnd(&user->client, &status);
        EXPECT_EQ(status, 0) << user->output;
        EXPECT_EQ(user->output.find("runtime error"), std::string::npos) << user->output;
        EXPECT_EQ(user->output.find("language error"), std::string::npos) << user->output;
    }
};

TEST_F(ChartBoundFieldSampleTest, TheChartChangedInTheFormIsKeptInTheCityAndDrawnAgainFromIt)
{
    User alice;
    ASSERT_TRUE(Start("Alice", "alice-pw", &alice)) << alice.output;
    ASSERT_TRUE(OpenCityChart(&alice)) << alice.output;
    ASSERT_TRUE(Ready(&alice)) << alice.output;
    const std::string first = fFolder + "/first.png";
    Send(alice, kqtest::kIdle + "screenshot " + first + "\n");
    ASSERT_TRUE(WaitUntilThere(first));
    const std::vector<Bar> before = StandingBars(first);
    ASSERT_EQ(before.size(), 3u) << "a bar per month\n" << alice.output;
    Send(alice, DragByBar(before.back()) + kqtest::kReturnKey);
    ASSERT_TRUE(NextLine(&alice.client, "alert: City chart saved: 1", &alice.output, &alice.from))
        << "the city is saved with its chart\n" << alice.output;
    Send(alice, kqtest::kReturnKey);
    ASSERT_TRUE(Ready(&alice)) << alice.output;
    const std::string again = fFolder + "/again.png";
    Send(alice, kqtest::kIdle + "screenshot " + again + "\n" + kqtest::kEscapeKey + kqtest::kQuitWhenIdle);
    Finish(&alice);

    // Drawn from the field, the chart stands where the drag left it (the
    // bars of the dragged chart itself lie partly under the handles of
    // the series the press selected).
    const std::vector<Bar> reloaded = StandingBars(again);
    ASSERT_EQ(reloaded.size(), before.size()) << "the chart read from the field shows every bar";
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(reloaded[i].left, before[i].left + kDragH, 1) << i;
        EXPECT_NEAR(reloaded[i].right, before[i].right + kDragH, 1) << i;
        EXPECT_NEAR(reloaded[i].top, before[i].top + kDragV, 1) << i;
        EXPECT_NEAR(reloaded[i].bottom, before[i].bottom + kDragV, 1) << i;
    }
}

// A city whose field holds no chart opens with the area's template: the
// chart document named after the area ("Visits_.KCT") in the folder the
// client keeps its documents in (its program's), here a page without the
// area's menu bar and tool buttons; the form method then makes its chart
// in the template's page.
TEST_F(ChartBoundFieldSampleTest, ACityWithoutAChartOpensWithTheAreasTemplate)
{
    // This client keeps its documents beside its program: the program is
    // run from a folder of the test's own (a second name of the built one).
    const std::string programs = fFolder + "/program";
    fs::create_directories(programs);
    fs::create_hard_link(fProgram, programs + "/kqclient");
    // What the program finds beside itself.
    const fs::path built = fs::path(fProgram).parent_path();
    for (const char* beside : { "KQ Extensions", "password-module", "ResKQ.RSR" })
        if (fs::exists(built / beside))
            fs::create_symlink(built / beside, fs::path(programs) / beside);
    fProgram = programs + "/kqclient";
    WriteTemplate(programs + "/Visits_.KCT");
    ExpectTheTemplateShown();
}

// Without a template beside the program, the area's template is the block
// of data the server keeps under the document's name ("Visits_.KCT", both
// words 0): the served folder's "Data blocks" folder holds it under the
// name's bytes and the words in hexadecimal digits.
TEST_F(ChartBoundFieldSampleTest, ACityWithoutAChartOpensWithTheTemplateTheServerKeeps)
{
    const std::string blocks = fFolder + "/served/Data blocks";
    fs::create_directories(blocks);
    std::string key;
    for (const unsigned char c : std::string("Visits_.KCT")) {
        static const char kDigits[] = "0123456789abcdef";
        key += kDigits[c >> 4];
        key += kDigits[c & 15];
    }
    WriteTemplate(blocks + "/" + key + "-00000000-00000000");
    ASSERT_FALSE(fs::exists(fs::path(fProgram).parent_path() / "Visits_.KCT"));
    ExpectTheTemplateShown();
}

TEST_F(ChartBoundFieldSampleTest, AWriteRefusedAsksWhatToWriteInsteadUntilSomethingIsWrittenOrTheUserGivesUp)
{
    User alice;
    User bob;
    ASSERT_TRUE(Start("Alice", "alice-pw", &alice)) << alice.output;
    ASSERT_TRUE(OpenCityChart(&alice)) << alice.output;
    ASSERT_TRUE(Ready(&alice)) << alice.output;
    // Bob opens the city Alice holds: it is his read-only.
    ASSERT_TRUE(Start("Bob", "bob-pw", &bob)) << bob.output;
    ASSERT_TRUE(OpenCityChart(&bob)) << bob.output;
    ASSERT_TRUE(Ready(&bob)) << bob.output;
    const std::string first = fFolder + "/bob-first.png";
    Send(bob, kqtest::kIdle + "screenshot " + first + "\n");
    ASSERT_TRUE(WaitUntilThere(first));
    const std::vector<Bar> bars = StandingBars(first);
    ASSERT_EQ(bars.size(), 3u) << bob.output;
    // Leaving the changed area writes into the field: refused.
    Send(bob, DragByBar(bars.back()) + kqtest::kReturnKey);
    int32_t h = 0;
    int32_t v = 0;
    ASSERT_TRUE(Dialog(&bob, "ct_AutoSaveError", &h, &v)) << bob.output;
    const std::string asked = fFolder + "/asked.png";
    Send(bob, kqtest::kIdle + "screenshot " + asked + "\n");
    ASSERT_TRUE(WaitUntilThere(asked));
    ExpectGolden(asked, "kqclient-chart-autosave-error");
    // The picture alone, then the data alone: refused as well, asked again.
    for (const int32_t choice : { kPictV, kDataV }) {
        Send(bob, kqtest::PointerLine("click", h + kChoiceH, v + choice) + kqtest::kIdle
            + kqtest::PointerLine("click", h + kOkH, v + kButtonsV));
        ASSERT_TRUE(Dialog(&bob, "ct_AutoSaveError", &h, &v)) << "asked again after " << choice << "\n" << bob.output;
    }
    // Given up: the form goes on and ends; the method shows the city again.
    Send(bob, kqtest::PointerLine("click", h + kCancelH, v + kButtonsV));
    ASSERT_TRUE(NextLine(&bob.client, "alert: City chart saved: 1", &bob.output, &bob.from)) << bob.output;
    EXPECT_EQ(bob.output.find("dialog shown: ct_AutoSaveError", bob.from), std::string::npos)
        << "a cancel asks no more\n" << bob.output;
    Send(bob, kqtest::kReturnKey);
    ASSERT_TRUE(Ready(&bob)) << bob.output;
    const std::string second = fFolder + "/bob-second.png";
    Send(bob, kqtest::kIdle + "screenshot " + second + "\n");
    ASSERT_TRUE(WaitUntilThere(second));
    const std::vector<Bar> shown = StandingBars(second);
    ASSERT_EQ(shown.size(), 3u) << bob.output;
    // A document file: the save dialog writes it, and nothing more is asked.
    Send(bob, DragByBar(shown[1]) + kqtest::kReturnKey);
    ASSERT_TRUE(Dialog(&bob, "ct_AutoSaveError", &h, &v)) << bob.output;
    Send(bob, kqtest::PointerLine("click", h + kChoiceH, v + kFileV) + kqtest::kIdle
        + kqtest::PointerLine("click", h + kOkH, v + kButtonsV));
    ASSERT_TRUE(Dialog(&bob, "SaveFile", &h, &v)) << bob.output;
    const std::string saved = fFolder + "/visits.kct";
    Send(bob, kqtest::Repeated(kqtest::kBackspaceKey, 40) + kqtest::TypedKeys(saved) + kqtest::kReturnKey
        + kqtest::kIdle + kqtest::kQuitWhenIdle);
    Finish(&bob);
    EXPECT_EQ(bob.output.find("dialog shown: ct_AutoSaveError", bob.from), std::string::npos)
        << "the file written, nothing more is asked\n" << bob.output;
    Send(alice, kqtest::kEscapeKey + kqtest::kReturnKey + kqtest::kEscapeKey + kqtest::kQuitWhenIdle);
    Finish(&alice);

    ChartArea area{};
    ResetViewport(area);
    ASSERT_EQ(OpenDocumentFile(area, saved), 0) << bob.output;
    ASSERT_EQ(HandleListCount(area.objects), 1) << "Bob's chart";
    EXPECT_EQ(ObjectOf(HandleListAt(area.objects, 1))->kind, kObjectChart);
    DisposeObjectList(area, &area.objects);
    ChartDisposeHandle(area.printRecord);
}

} // namespace chart_bound_field_sample_test
