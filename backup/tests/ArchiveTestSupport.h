// Shared by the archive tests: a scratch folder, a byte stream in memory
// under the layers, and trees of files written and compared byte for byte.
#pragma once

#include "backup/ArchiveFormat.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// A stream over a byte string: writes append, reads run from the start.
class MemoryStream : public VForwardStream {
public:
    [[nodiscard]] int16_t OpenReading() override;
    [[nodiscard]] int16_t OpenWriting() override;
    [[nodiscard]] int16_t CloseReading() override;
    [[nodiscard]] int16_t CloseWriting(bool setSize) override;
    [[nodiscard]] int16_t DoPutData(const void* data, uint32_t count) override;
    [[nodiscard]] int16_t DoGetData(void* buffer, uint32_t* count) override;

    std::string bytes;
    size_t readPos = 0;
    int opens = 0;
};

// Bytes that do not compress, from a fixed seed.
std::string NoiseBytes(size_t count, uint32_t seed);
// Bytes that compress well.
std::string TextBytes(size_t count);
uint32_t U32At(const std::string& bytes, size_t offset);

class ArchiveTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string PathOf(const std::string& relative) const { return fFolder + relative; }
    void WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    // Every file under a folder (relative path -> bytes); folders end in "/".
    std::map<std::string, std::string> TreeOf(const std::string& relative) const;

    std::string fFolder;
};
