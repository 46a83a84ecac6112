// The built kqclient, headless, against the built kqserver serving the
// sample, showing the list box form with --show-form: "ListBoxCheck" filled
// the arrays in no order, selected Alice's row and set the name header's
// variable to ascending at start-up; the form's list box, stored by
// kqstructure, is read into its grid, bound to the arrays, sorted by name
// with the other columns and the selection carried along, and drawn with
// its name header marked sorted. The window's pixels are compared with the
// golden image tests/data/listbox-form.png (Alice first and selected).
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Drawn the same on every run: no pixel may move a channel by more than 48.
constexpr ImageTolerance kListBoxTolerance = kDrawingTolerance;

class ListBoxWiringTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    ListBoxWiringTest() { RunOnlyChecks({"ListBoxCheck"}); }
};

TEST_F(ListBoxWiringTest, TheProgramDrawsTheSampleListBoxFromItsArrays)
{
    const std::string capture = fFolder + "/listbox-form.png";
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {"--show-form", "Cities;People"},
                  {"KQ_FORM_CAPTURE=" + capture}),
        0);
    int32_t status = -1;
    const std::string output = ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: form drawn: Cities;People ("), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_NE(output.find("variable vLbOrder = Carol,Alice,Eve,Bob,Dave\n"), std::string::npos) << output;

    PngImage drawn;
    ASSERT_TRUE(LoadPng(capture, &drawn)) << "no capture at " << capture << "\n" << output;
    NativeBitmapRef actual = NativeBitmapCreate(drawn.width, drawn.height);
    ASSERT_NE(actual, nullptr);
    std::memcpy(NativeBitmapPixels(actual), drawn.pixels.data(), drawn.pixels.size() * sizeof(uint32_t));
    const std::string name = "listbox-form";
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
    PngImage expected;
    if (!LoadPng(golden, &expected)) {
        const std::string written =
            WriteMismatch(actual, expected, kListBoxTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
        NativeBitmapDelete(actual);
        FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
    }
    const ImageComparison comparison = CompareWithImage(actual, expected, kListBoxTolerance.channelDelta);
    if (!comparison.Within(kListBoxTolerance)) {
        const std::string written =
            WriteMismatch(actual, expected, kListBoxTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
        ADD_FAILURE() << comparison.differing << " of " << comparison.total
                      << " pixels differ (size matches: " << comparison.sameSize << "); see " << written;
    }
    NativeBitmapDelete(actual);
}

} // namespace
