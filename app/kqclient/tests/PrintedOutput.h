// What the printing tests share: an outside program's output (qpdf,
// pdfinfo, pdftotext), and the start-up that makes the customers a test
// prints.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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

} // namespace kqtest
