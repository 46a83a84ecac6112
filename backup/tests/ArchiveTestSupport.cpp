/*
 * Gives the archive tests a stream held in a string, repeatable test data and a scratch folder.
 * MemoryStream adds written bytes at the end of its string and reads from a position that
 * OpenReading sets back to the start, so one pass can read what another wrote. ArchiveTest makes
 * its folder in SetUp and removes it in TearDown; its file helpers take names relative to that
 * folder.
 */
#include "backup/tests/ArchiveTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

int16_t MemoryStream::OpenReading()
{
    readPos = 0;
    ++opens;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

// The bytes are kept, so a second opening writes on behind the first.
int16_t MemoryStream::OpenWriting()
{
    ++opens;
    SetError(kStreamNoErr);
    return kStreamNoErr;
}

int16_t MemoryStream::CloseReading()
{
    SetError(kStreamErrNotOpen);
    return kStreamNoErr;
}

int16_t MemoryStream::CloseWriting(bool)
{
    SetError(kStreamErrNotOpen);
    return kStreamNoErr;
}

int16_t MemoryStream::DoPutData(const void* data, uint32_t count)
{
    bytes.append(static_cast<const char*>(data), count);
    return kStreamNoErr;
}

// The count goes in as the wish and comes out as the amount. With 10 bytes left, a request for 16
// gives 10 without error; the next one gives 0 and kStreamErrEnd.
int16_t MemoryStream::DoGetData(void* buffer, uint32_t* count)
{
    const size_t left = bytes.size() - readPos;
    const size_t take = *count < left ? *count : left;
    std::memcpy(buffer, bytes.data() + readPos, take);
    readPos += take;
    *count = uint32_t(take);
    return take == 0 && left == 0 ? kStreamErrEnd : kStreamNoErr;
}

std::string NoiseBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

std::string TextBytes(size_t count)
{
    static const char kText[] = "The order book keeps customers, cities, orders and their lines. ";
    std::string bytes;
    for (size_t i = 0; bytes.size() < count; ++i) {
        bytes += kText;
        bytes += std::to_string(i % 97);
    }
    bytes.resize(count);
    return bytes;
}

uint32_t U32At(const std::string& bytes, size_t offset)
{
    return LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset, false);
}

void ArchiveTest::SetUp()
{
    // mkdtemp writes the final name into this array, so it cannot be a string constant.
    char pattern[] = "/tmp/kq-backup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fFolder = std::string(pattern) + "/";
}

void ArchiveTest::TearDown()
{
    std::error_code ignored;
    fs::remove_all(fFolder, ignored);
}

void ArchiveTest::WriteFile(const std::string& relative, const std::string& bytes) const
{
    const fs::path path = fs::u8path(PathOf(relative));
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << relative;
}

std::string ArchiveTest::ReadFile(const std::string& relative) const
{
    std::ifstream in(fs::u8path(PathOf(relative)), std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool ArchiveTest::Exists(const std::string& relative) const
{
    std::error_code ignored;
    // The link itself is looked at, so a link whose target is gone still exists here.
    return fs::exists(fs::symlink_status(fs::u8path(PathOf(relative)), ignored));
}

// The folder must end in "/", since names are joined to it as they stand. Folders get entries too,
// so a lost empty folder shows in a comparison.
std::map<std::string, std::string> ArchiveTest::TreeOf(const std::string& relative) const
{
    std::map<std::string, std::string> tree;
    const fs::path root = fs::u8path(PathOf(relative));
    if (!fs::exists(root))
        return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_directory())
            tree[name + "/"] = "";
        else
            tree[name] = ReadFile(relative + name);
    }
    return tree;
}
