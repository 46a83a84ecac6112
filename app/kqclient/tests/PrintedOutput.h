// What the printing tests share: an outside program's output (qpdf,
// pdfinfo, pdftotext), and the start-up that makes the customers a test
// prints.
#pragma once

#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kqtest {

// The command's output and errors; "<exit>" is added when it failed.
inline std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    if (pclose(pipe) != 0)
        out += "<exit>";
    return out;
}

// The structure lines of a start-up method (run by the user Pia, password
// "alice-pw") that makes count customers, the i-th (from 1) named
// "Customer " followed by the value of the expression of $i, and selects
// them all.
inline std::string MakeCustomersAtStartup(int32_t count, const std::string& numberOfI)
{
    return "\nmethod \"Make printed customers\"\n"
           "    For($i;1;"
        + std::to_string(count)
        + ")\n"
          "        Prepare new record([Customers])\n"
          "        [Customers]Name:=\"Customer \"+Value to text("
        + numberOfI
        + ")\n"
          "        Save record([Customers])\n"
          "    End for\n"
          "    Select all records([Customers])\n"
          "end method\n\n"
          "user Pia password "
          "pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141"
          " startup \"Make printed customers\"\n";
}

// A printing session of Pia's whose dialogs are answered by scripted
// input: each time one of the dialogs named is shown, its answer (given the
// dialog window's place) goes as the input; the others get none.
class PrintSessionTest : public ServedSampleTest {
protected:
    using Answer = std::function<std::string(int32_t h, int32_t v)>;

    std::string RunAnswering(const std::vector<std::string>& options, std::map<std::string, Answer> answers,
        int32_t* status)
    {
        const std::string script = fFolder + "/input";
        NativeChildProcess client;
        if (StartClient("Pia", "alice-pw", &client, options, {"KQ_HEADLESS_INPUT=" + script, "KQ_DIALOG_INPUT=1"}) != 0)
            return "<not started>";
        std::string output;
        const std::string marker = "kqclient: dialog shown: ";
        size_t scanned = 0;
        char buffer[4096];
        for (int32_t quiet = 0; quiet < 60;) {
            const size_t at = output.find(marker, scanned);
            const size_t end = at != std::string::npos ? output.find('\n', at) : std::string::npos;
            if (end != std::string::npos) {
                scanned = end;
                const std::string shown = output.substr(at + marker.size(), end - at - marker.size());
                const size_t place = shown.rfind(" at ");
                int32_t h = 0;
                int32_t v = 0;
                std::istringstream(shown.substr(place + 4)) >> h >> v;
                if (auto answer = answers.find(shown.substr(0, place)); answer != answers.end()) {
                    SendInput(answer->second(h, v));
                    answers.erase(answer);   // once each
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
        output += ReadToEnd(&client, status);
        EXPECT_TRUE(answers.empty()) << "dialogs not shown: " << answers.size() << "\n" << output;
        return output;
    }
    static std::string Click(int32_t h, int32_t v) { return PointerLine("click", h, v); }
};

} // namespace kqtest
