// The shared part of the fuzz targets: framework start-up, the scratch
// folder and the input reader.
#include "fuzz/FuzzSupport.h"

#include "framework/core/VMemoryMgr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Empty means the scratch folder has not been made yet; otherwise it is the folder's path with a
// closing slash.
std::string sScratchFolder;

void RemoveScratchFolder()
{
    if (sScratchFolder.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(sScratchFolder, ignored);
}

} // namespace

void FuzzInitFramework()
{
    if (gMemoryMgr == nullptr)
        gMemoryMgr = new VMemoryMgr_Mac();
}

std::string FuzzScratchPath(const char* name)
{
    if (sScratchFolder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/kqfuzz.XXXXXX";
        // mkdtemp fills in the six X's in place, so pattern holds the real folder name afterwards.
        // The slash is added only then, since the template has to end in the X's.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        sScratchFolder = pattern + "/";
        std::atexit(RemoveScratchFolder);
    }
    return sScratchFolder + name;
}

bool FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // For size 0 fwrite is skipped, so data may be null. The file is closed before ok is looked
    // at, so a failed flush also returns false.
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

uint8_t FuzzReader::U8()
{
    return fPos < fSize ? fData[fPos++] : 0;
}

uint16_t FuzzReader::U16()
{
    // The first byte taken is the high one: 12 34 gives 0x1234.
    uint16_t high = U8();
    return uint16_t(high << 8 | U8());
}

uint32_t FuzzReader::U32()
{
    uint32_t high = U16();
    return high << 16 | U16();
}

const uint8_t* FuzzReader::Bytes(size_t count, size_t* got)
{
    // Comparing with Remaining() instead of adding to fPos keeps a huge count from overflowing.
    size_t n = count < Remaining() ? count : Remaining();
    const uint8_t* p = fData + fPos;
    fPos += n;
    *got = n;
    return p;
}
