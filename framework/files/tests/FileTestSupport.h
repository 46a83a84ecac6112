// Helpers of the file layer's tests: texts in and out of strings, a scratch
// folder per test, a file-type table to register, and running a check
// without root's privileges.
#pragma once

#include "framework/core/VText.h"
#include "framework/files/FileTypeTable.h"
#include "framework/files/PathText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// ASCII and UTF-8 texts in and out of strings.
inline VText Text(const std::string& utf8)
{
    VText text;
    text.FromChars(utf8.data(), 0, int32_t(utf8.size()), kCharSetUTF8);
    return text;
}

inline std::string Utf8(const VString& text)
{
    std::u16string units = PathUnitsOf(text);
    char buffer[8192];
    if (units.empty())
        return "";
    if (!NativePathOfUnits(units, buffer, sizeof buffer))
        return "<unconvertible>";
    return buffer;
}

// A scratch folder (with a trailing "/") made for each test and removed with
// everything in it afterwards.
class ScratchFolderTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string PathOf(const std::string& name) const { return fFolder + name; }
    void WriteFile(const std::string& name, const std::string& bytes) const;
    // The file's bytes, or "<missing>".
    std::string ReadFile(const std::string& name) const;
    void MakeFolder(const std::string& name) const;

    std::string fFolder;
};

// A small file-type table: "txt" is 'TEXT' (extension code 'TEXT', alias
// 'ttxt'), "doc" is 'WDBN' (code 'DOC', no alias). Registered for the life
// of the object.
class TestFileTypes {
public:
    TestFileTypes();
    ~TestFileTypes();
    TestFileTypes(const TestFileTypes&) = delete;
    TestFileTypes& operator=(const TestFileTypes&) = delete;
};

// Runs check in a child process that, when this one runs as root, first
// drops to the unprivileged user "nobody"; answers the child's exit code
// (check's result), or -1 when the child could not run.
int RunUnprivileged(const std::function<int()>& check);
