// A test that answers a dialog of kqclient step by step with scripted
// input on the headless frame, each step once the program printed the line
// it waits for.
#pragma once

#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace kqtest {

// The dialog window's global top left.
struct DialogWindow {
    int32_t h = 0;
    int32_t v = 0;
};

inline std::string Click(const DialogWindow& w, int32_t h, int32_t v)
{
    return PointerLine("click", w.h + h, w.v + v);
}
// Both clicks in one take: two clicks taken apart could be further apart in
// time than a double click on a loaded machine.
inline std::string DoubleClick(const DialogWindow& w, int32_t h, int32_t v)
{
    return PointerLine("dclick", w.h + h, w.v + v);
}

// The rows of a query on an SQLite file, read only, the columns joined by
// "|" (a null one as nullText).
inline std::vector<std::string> SqliteRows(const std::string& path, const std::string& sql, const std::string& nullText = "")
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string row;
                for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                    const unsigned char* text = sqlite3_column_text(statement, c);
                    row += (c > 0 ? "|" : "") + (text != nullptr ? reinterpret_cast<const char*>(text) : nullText);
                }
                rows.push_back(row);
            }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

class AnsweredDialogTest : public ServedSampleTest {
protected:
    // The password RunAnswering logs in with.
    std::string fAnsweringPassword = "alice-pw";

    // A step of the answer: once the program printed a line starting with
    // waitFor (after the step before), the input the step gives for the
    // dialog's place and that line.
    struct Step {
        std::string waitFor;
        std::function<std::string(const DialogWindow&, const std::string&)> input;
    };

    // Runs the user's client (Alice's by default) with the options and the
    // extra environment entries and answers the dialog step by
    // step; any other dialog shown is answered by Return unless the next
    // step waits for it. The output.
    std::string RunAnswering(const std::vector<std::string>& options, const std::string& dialog, std::vector<Step> steps,
        const std::string& user = "Alice", const std::vector<std::string>& extra = {})
    {
        const std::string script = fFolder + "/input";
        // An answer an earlier client of the test left untaken (it ended
        // first) is not this one's to take.
        std::filesystem::remove(script);
        NativeChildProcess client;
        std::vector<std::string> environment = {"KQ_HEADLESS_INPUT=" + script, "KQ_DIALOG_INPUT=1"};
        environment.insert(environment.end(), extra.begin(), extra.end());
        // An entry the test gives replaces the one the test program inherited
        // (the sanitizer options the test command exports, say).
        std::vector<std::string> dropped;
        for (const std::string& entry : extra)
            if (const size_t equals = entry.find('='); equals != std::string::npos)
                dropped.push_back(entry.substr(0, equals + 1));
        if (StartClient(user, fAnsweringPassword, &client, options, environment, dropped) != 0)
            return "<not started>";
        std::string output;
        const std::string shownMarker = "kqclient: dialog shown: ";
        DialogWindow window;
        size_t step = 0;
        // The output is taken line by line in the order written: a dialog
        // shown is answered by Return only when the step that waits for it
        // is not the next one by then (a step that waits for a line written
        // just before the dialog opened runs first).
        size_t next = 0;   // the start of the first line not taken yet
        // The line of a step that came before the dialog's place did: the
        // step runs once the place is known.
        std::string due;
        bool isDue = false;
        char buffer[4096];
        for (int32_t quiet = 0; quiet < 120;) {
            const size_t end = output.find('\n', next);
            if (end != std::string::npos) {
                // With its end: a step may wait for a line's end too.
                const std::string line = output.substr(next, end + 1 - next);
                next = end + 1;
                if (const size_t at = line.find(shownMarker); at != std::string::npos) {
                    const size_t from = at + shownMarker.size();
                    const std::string shown = line.substr(from, line.size() - 1 - from);
                    const size_t place = shown.rfind(" at ");
                    const std::string name = place != std::string::npos ? shown.substr(0, place) : shown;
                    if (name == dialog && place != std::string::npos)
                        std::istringstream(shown.substr(place + 4)) >> window.h >> window.v;
                    else if (name != dialog
                        && (step >= steps.size() || steps[step].waitFor.rfind(shownMarker + name + " ", 0) != 0))
                        SendInput(kReturnKey);   // a dialog the next step answers is left to it
                }
                if (!isDue && step < steps.size())
                    if (const size_t at = line.find(steps[step].waitFor); at != std::string::npos) {
                        due = line.substr(at, line.size() - 1 - at);
                        isDue = true;
                    }
                if (isDue && (window.h != 0 || window.v != 0)) {
                    isDue = false;
                    // An empty input leaves the dialog as it is.
                    if (const std::string input = steps[step].input(window, due); !input.empty())
                        SendInput(input);
                    ++step;
                }
                continue;
            }
            const int32_t n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0)
                break;
            if (n == 0)
                ++quiet;
            else
                output.append(buffer, size_t(n));
        }
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(step, steps.size()) << output;
        return output;
    }
};

} // namespace kqtest
