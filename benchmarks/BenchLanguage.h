// Method text for the benchmarks: tokenized once by the program's
// vocabulary (tables and fields named as the open structure names them) and
// run through the program's entry, with the language runtime started as the
// program starts it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace bench {

class MethodText {
public:
    explicit MethodText(const std::vector<std::string>& lines);
    ~MethodText();
    MethodText(const MethodText&) = delete;
    MethodText& operator=(const MethodText&) = delete;
    // Runs the lines as one method; false when it stopped on a language
    // error.
    bool Run() const;

private:
    struct Lines;
    std::unique_ptr<Lines> fLines;
};

} // namespace bench
