// Fuzz target: the compiler's settings as the structure keeps them (the
// block 'comp' 1 and the names 'CMN#' 0; outside bytes: the structure
// comes from the server) and the names typed on the Compiler page. The
// first byte chooses the reader. The options read stay within what the
// page can give, written back they read the same; names read carry their
// prefix and fit; names built read back as they were typed.
#include "app/shell/CompilerSettings.h"

#include <cstdlib>
#include <string>

namespace {

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 3) {
    case 0: {
        CompilerOptions options = DefaultCompilerOptions();
        if (!DecodeCompilerBlock(body, length, &options))
            return 0;
        const CompilerPage page = CompilerPageOfOptions(options);
        if (page.compilePath < 1 || page.compilePath > 3 || page.localVars < 1 || page.localVars > 3
            || page.defaultNumeric < 1 || page.defaultNumeric > 2 || page.defaultButton < 1 || page.defaultButton > 2
            || page.fixedString < 0 || page.fixedString > kFixedStringMax)
            std::abort();
        const std::vector<uint8_t> bytes = EncodeCompilerBlock(options);
        CompilerOptions again = DefaultCompilerOptions();
        if (bytes.size() != size_t(kCompilerBlockSize) || !DecodeCompilerBlock(bytes.data(), bytes.size(), &again)
            || EncodeCompilerBlock(again) != bytes)
            std::abort();
        std::string error;
        CompilerOptions applied = options;
        if (!ApplyCompilerPage(page, &applied, &error))
            std::abort();
        const CompilerPage back = CompilerPageOfOptions(applied);
        if (back.compileBoth != page.compileBoth || back.compilePath != page.compilePath
            || back.localVars != page.localVars || back.rangeChecking != page.rangeChecking
            || back.defaultNumeric != page.defaultNumeric || back.defaultButton != page.defaultButton
            || back.defaultAlpha != page.defaultAlpha || back.fixedString != page.fixedString
            || back.symbolTable != page.symbolTable)
            std::abort();
        break;
    }
    case 1: {
        std::string names[kCompilerMethodCount];
        DecodeCompilerMethodNames(body, length, names);
        for (const std::string& name : names)
            if (name.size() > size_t(kCompilerNameMax) || name.compare(0, 9, kCompilerMethodPrefix) != 0)
                std::abort();
        break;
    }
    default: {
        // Five names separated by newlines.
        std::string typed[kCompilerMethodCount];
        const std::string text(reinterpret_cast<const char*>(body), length);
        size_t start = 0;
        for (int32_t i = 0; i < kCompilerMethodCount && start <= text.size(); ++i) {
            const size_t end = text.find('\n', start);
            typed[i] = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            start = end == std::string::npos ? text.size() + 1 : end + 1;
        }
        std::vector<uint8_t> record;
        std::string error;
        if (!BuildCompilerMethodNames(typed, &record, &error)) {
            if (error.empty() || !record.empty())
                std::abort();
            return 0;
        }
        if (record.size() != size_t(kCompilerNamesSize))
            std::abort();
        std::string names[kCompilerMethodCount];
        DecodeCompilerMethodNames(record.data(), record.size(), names);
        for (int32_t i = 0; i < kCompilerMethodCount; ++i)
            if (names[i].size() > size_t(kCompilerNameMax) || names[i] != kCompilerMethodPrefix + Trimmed(typed[i]))
                std::abort();
        break;
    }
    }
    return 0;
}
