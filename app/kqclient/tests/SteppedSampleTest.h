// A served-sample test that hands a user's kqclient its scripts step by
// step: each step's script goes once the program printed the step's line,
// and the dialogs wait for scripted keys (KQ_DIALOG_INPUT): every dialog
// that no step answers gets Return.
#pragma once

#include "app/kqclient/tests/ServedSampleTest.h"

#include <fstream>
#include <string>
#include <vector>

namespace stepped_sample_test {

class SteppedSampleTest : public ServedSampleTest {
protected:
    // A step: once the output holds the line (after the steps before), the
    // script goes to the program. A step that answers a dialog names it, so
    // that the dialog does not get the Return that every other one gets.
    struct Step {
        std::string line;
        std::string script;
        bool answersDialog = false;
    };

    // Runs the user's client (with the extra environment entries) through
    // the steps; the whole output, and whether every step ran.
    std::string RunSteps(const std::vector<Step>& steps, const std::string& user, const std::string& password,
        bool* allRan, const std::vector<std::string>& extra = {})
    {
        const std::string path = fFolder + "/input";
        NativeChildProcess client;
        std::vector<std::string> environment = {"KQ_HEADLESS_INPUT=" + path, "KQ_DIALOG_INPUT=1"};
        environment.insert(environment.end(), extra.begin(), extra.end());
        if (StartClient(user, password, &client, {}, environment) != 0)
            return "<not started>";
        std::string output;
        std::vector<std::string> pending;
        size_t step = 0;
        size_t stepFrom = 0;
        size_t dialogsFrom = 0;
        size_t skipDialogsBefore = 0;   // dialogs a step answers
        int32_t quiet = 0;
        char buffer[4096];
        const std::string shown = "kqclient: dialog shown: ";
        for (;;) {
            if (step < steps.size()) {
                if (const size_t at = output.find(steps[step].line, stepFrom); at != std::string::npos) {
                    pending.push_back(steps[step].script);
                    stepFrom = at + 1;
                    if (steps[step].answersDialog)
                        skipDialogsBefore = at + steps[step].line.size();
                    ++step;
                }
            }
            for (size_t at; (at = output.find(shown, dialogsFrom)) != std::string::npos;) {
                const size_t end = output.find('\n', at);
                if (end == std::string::npos)
                    break;
                dialogsFrom = end;
                if (at >= skipDialogsBefore)
                    pending.push_back("key 13 13\n");
            }
            // One script at a time: the next once the program took the last.
            if (!pending.empty() && !std::filesystem::exists(path)) {
                std::ofstream(path + ".part") << pending.front();
                std::filesystem::rename(path + ".part", path);
                pending.erase(pending.begin());
            }
            const int32_t n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 250);
            if (n < 0 || (n == 0 && ++quiet >= 240))
                break;
            if (n > 0) {
                quiet = 0;
                output.append(buffer, size_t(n));
            }
        }
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        *allRan = step == steps.size();
        return output;
    }
};

} // namespace stepped_sample_test
