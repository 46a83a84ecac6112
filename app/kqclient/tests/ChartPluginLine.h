// The structure line that declares the chart module's plug-in to a test's
// structure: "Plotwell area" and its commands 2 to `last` in selector order,
// each under the name a test's methods call it by, or "@Chart command N"
// when the test does not call it.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace kqtest {

inline std::string ChartPluginLine(int last, std::initializer_list<std::pair<int, const char*>> named)
{
    std::string line = "plugin 14500 \"@Plotwell area\"";
    for (int selector = 2; selector <= last; ++selector) {
        std::string name = "\"@Chart command " + std::to_string(selector) + "\"";
        for (const auto& [number, command] : named)
            if (number == selector)
                name = command;
        line += " " + name;
    }
    return line + "\n";
}

} // namespace kqtest
