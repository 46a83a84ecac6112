// The built kqclient, headless, against the built kqserver serving the
// sample, showing a form with --show-form: the sample's customer form is
// loaded from the served structure, its objects built and drawn into a
// window of its own after the start-up methods ran, with the new customer's
// fields and the variables that "FormCheck" set, after the load event ran
// the name field's object method and the form method; the window's pixels are
// compared with the golden image tests/data/customer-form.png. A table that
// is not there and a form that is not there are reported, and the session
// still ends cleanly.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Text is drawn with the installed fonts' anti-aliasing, which may move the
// edges of letters between font versions: a pixel differs when a channel
// moves by more than 48, and 2 % of the pixels may differ.
constexpr ImageTolerance kFormTolerance = {48, 0.02};

class FormsWiringTest : public ServedSampleTest {
protected:
    // Runs kqclient with --show-form to its end; its output.
    std::string ShowForm(const std::string& form, const std::string& capture, int32_t* status)
    {
        NativeChildProcess client;
        std::vector<std::string> environment;
        if (!capture.empty())
            environment.push_back("KQ_FORM_CAPTURE=" + capture);
        if (StartClient("Alice", "alice-pw", &client, {"--show-form", form}, environment) != 0)
            return "<not started>";
        return ReadToEnd(&client, status);
    }

    // The captured window against the golden image tests/data/NAME.png.
    void ExpectGolden(const std::string& capture, const std::string& name, const std::string& output)
    {
        PngImage drawn;
        ASSERT_TRUE(LoadPng(capture, &drawn)) << "no capture at " << capture << "\n" << output;
        NativeBitmapRef actual = NativeBitmapCreate(drawn.width, drawn.height);
        ASSERT_NE(actual, nullptr);
        std::memcpy(NativeBitmapPixels(actual), drawn.pixels.data(), drawn.pixels.size() * sizeof(uint32_t));
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
        PngImage expected;
        if (!LoadPng(golden, &expected)) {
            const std::string written =
                WriteMismatch(actual, expected, kFormTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
            NativeBitmapDelete(actual);
            FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
        }
        const ImageComparison comparison = CompareWithImage(actual, expected, kFormTolerance.channelDelta);
        if (!comparison.Within(kFormTolerance)) {
            const std::string written =
                WriteMismatch(actual, expected, kFormTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
            ADD_FAILURE() << comparison.differing << " of " << comparison.total
                          << " pixels differ (size matches: " << comparison.sameSize << "); see " << written;
        }
        NativeBitmapDelete(actual);
    }
};

TEST_F(FormsWiringTest, TheProgramDrawsTheSampleFormWithTheRecordAndTheVariables)
{
    const std::string capture = fFolder + "/customer-form.png";
    int32_t status = -1;
    const std::string output = ShowForm("Customers;Input", capture, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: form drawn: Customers;Input ("), std::string::npos) << output;
    EXPECT_LT(output.find("start-up methods done"), output.find("form drawn")) << "the record is made first";
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    // The form opened with the load event: the name field's object method
    // ran once, then the form method, and the variables they left are
    // reported after the drawing.
    const size_t drawnAt = output.find("form drawn");
    for (const char* line : {"variable vNameLoads = 1\n", "variable vEventOrder = object;form\n"}) {
        const size_t at = output.find(line, drawnAt);
        EXPECT_NE(at, std::string::npos) << line << output;
    }

    ExpectGolden(capture, "customer-form", output);
}

// The customer's card: its static texts show what their references name
// (the variable FormCheck set, the new customer's name and city, and the
// table's name) in place of the references, as tests/data/customer-card.png
// shows them.
TEST_F(FormsWiringTest, StaticTextsShowTheValuesTheirReferencesName)
{
    const std::string capture = fFolder + "/customer-card.png";
    int32_t status = -1;
    const std::string output = ShowForm("Customers;Card", capture, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: form drawn: Customers;Card ("), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    ExpectGolden(capture, "customer-card", output);
}

// The form the command line asked for is not there: the program says so
// and ends with the code of a failed action.
TEST_F(FormsWiringTest, AFormThatIsNotThereIsReportedAndEndsWithAFailure)
{
    fQuickStart = true;
    struct Case {
        const char* form;
        const char* report;
    };
    const Case cases[] = {
        {"Nowhere;Input", "form not shown: Nowhere;Input (error -10520)"},
        {"Customers;Missing", "form not shown: Customers;Missing (error -10521)"},
        // A form the table lists without a layout has no record to load.
        {"Cities;List", "form not shown: Cities;List (error -10521)"},
    };
    for (const Case& c : cases) {
        int32_t status = -1;
        const std::string output = ShowForm(c.form, std::string(), &status);
        EXPECT_EQ(status, 5) << c.form << "\n" << output;   // an asked action failed
        EXPECT_NE(output.find(std::string("kqclient: ") + c.report + "\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("form drawn"), std::string::npos) << output;
    }
}

} // namespace
