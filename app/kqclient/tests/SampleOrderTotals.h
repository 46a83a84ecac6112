// The orders' totals per customer, in the customers' order, read from the
// sample's records: what the sample's charts of the orders show.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kqtest {

inline std::vector<double> TotalsPerCustomer()
{
    std::ifstream in(std::string(KQ_TEST_DATA_DIR) + "/../../../../samples/sample.records");
    std::map<std::string, double> totals;
    bool orders = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("table ", 0) == 0) {
            orders = line.rfind("table Orders ", 0) == 0;
            continue;
        }
        if (!orders || line.empty() || line[0] != '"')
            continue;
        const size_t close = line.find('"', 1);
        std::istringstream rest(line.substr(close + 1));
        double total = 0;
        rest >> total;
        totals[line.substr(1, close - 1)] += total;
    }
    std::vector<double> values;
    for (const auto& [name, total] : totals)
        values.push_back(total);
    return values;
}

} // namespace kqtest
