// The save-changes question a chart area asks before its changed document
// is closed, answered by scripted clicks on the headless frame: the
// client runs with KQ_DIALOG_INPUT=1, which prints each dialog's name and
// place as it is shown.
#pragma once

#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <sstream>
#include <string>

namespace kqtest {

constexpr const char* kShowDialogPlaces = "KQ_DIALOG_INPUT=1";

// The buttons of "ct_SaveChanges", in the dialog's coordinates.
constexpr int32_t kSaveChangesButtonsV = 86;
constexpr int32_t kDontSaveH = 62;
constexpr int32_t kSaveH = 306;

// The global top left of the dialog named in the line "kqclient: dialog
// shown: NAME at H V" found in the output from *from (which moves past
// it); false when there is none.
inline bool ShownDialogPlace(const std::string& output, const std::string& name, size_t* from, int32_t* h, int32_t* v)
{
    const std::string marker = "kqclient: dialog shown: " + name + " at ";
    const size_t at = output.find(marker, *from);
    const size_t end = at != std::string::npos ? output.find('\n', at) : std::string::npos;
    if (end == std::string::npos)
        return false;
    std::istringstream(output.substr(at + marker.size(), end - at - marker.size())) >> *h >> *v;
    *from = end + 1;
    return true;
}

// A served-sample test of the shipped sample with its records that reads
// the dialogs' places from the output.
class ChartSaveQuestionTest : public ServedSampleTest {
protected:
    ChartSaveQuestionTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
    }

    // A document saved by its area's own name lands in the test's folder,
    // never in the folder the tests run from.
    void SetUp() override
    {
        ServedSampleTest::SetUp();
        fClientWorkingFolder = fFolder;
    }

    // Reads past the line that tells the dialog is shown, with its place.
    static bool NextDialog(
        NativeChildProcess* client, const std::string& name, std::string* output, size_t* from, int32_t* h, int32_t* v)
    {
        const std::string marker = "kqclient: dialog shown: " + name + " at ";
        if (!ReadUntil(client, marker, output, *from))
            return false;
        if (!ReadUntil(client, "\n", output, output->find(marker, *from)))
            return false;
        return ShownDialogPlace(*output, name, from, h, v);
    }

    // Answers the save question with Don't Save, the client to quit once
    // idle; false when the question does not come.
    bool CloseWithoutSaving(NativeChildProcess* client, std::string* output, size_t* from)
    {
        int32_t h = 0;
        int32_t v = 0;
        if (!NextDialog(client, "ct_SaveChanges", output, from, &h, &v))
            return false;
        SendInput(PointerLine("click", h + kDontSaveH, v + kSaveChangesButtonsV) + kQuitWhenIdle);
        return true;
    }

    // Reads past the next line "kqclient: TEXT" after *from; false when
    // none comes.
    static bool NextLine(NativeChildProcess* client, const std::string& text, std::string* output, size_t* from)
    {
        const std::string line = "kqclient: " + text + "\n";
        if (!ReadUntil(client, line, output, *from))
            return false;
        *from = output->find(line, *from) + line.size();
        return true;
    }

    // The shipped sample's customer list, once shown, is closed (Ctrl+K) and
    // the chart form of the menu key Ctrl+LETTER opened in its place.
    bool OpenChartForm(NativeChildProcess* client, char letter, std::string* output, size_t* from)
    {
        if (!NextLine(client, "form ready: Customers", output, from))
            return false;
        SendInput(ControlLetter('k'));
        if (!NextLine(client, "method Close list ran (error 0)", output, from))
            return false;
        SendInput(kIdle + ControlLetter(letter));
        return NextLine(client, "form ready: Customers", output, from);
    }
};

} // namespace kqtest
