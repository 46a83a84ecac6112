// Helpers of the system-services tests: a scratch folder removed with its
// contents, resource files written resource by resource, and big-endian
// field packing for resources stored as the program's resource file stores
// them.
#pragma once

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace systemtest {

class ScratchFolder {
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/kq-system-XXXXXX";
        const char* made = mkdtemp(pattern);
        fPath = made != nullptr ? std::string(made) + "/" : std::string();
    }
    ~ScratchFolder()
    {
        if (!fPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(fPath, ignored);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string PathOf(const std::string& name) const { return fPath + name; }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

struct TestResource {
    uint32_t type;
    int16_t id;
    std::string name;
    std::vector<uint8_t> data;
};

// Writes the resources into a new resource file at path, as they are
// (no conversion), and closes it again.
inline void WriteResourceFile(const std::string& path, const std::vector<TestResource>& resources)
{
    TbCreateResFile(path.c_str());
    const int16_t refNum = TbOpenResFile(path.c_str());
    ASSERT_NE(refNum, -1) << path;
    for (const TestResource& resource : resources) {
        Handle data = TbNewHandle(int32_t(resource.data.size()));
        ASSERT_NE(data, nullptr);
        for (size_t i = 0; i < resource.data.size(); ++i)
            (*data)[i] = char(resource.data[i]);
        unsigned char name[256];
        name[0] = uint8_t(resource.name.size());
        for (size_t i = 0; i < resource.name.size(); ++i)
            name[i + 1] = uint8_t(resource.name[i]);
        TbAddResource(data, resource.type, resource.id, name);
        ASSERT_EQ(TbResError(), 0) << resource.name;
    }
    TbCloseResFile(refNum);
}

// Big-endian fields, as the resource sources store them.
class BigEndian {
public:
    BigEndian& Word(uint16_t value)
    {
        fBytes.push_back(uint8_t(value >> 8));
        fBytes.push_back(uint8_t(value));
        return *this;
    }
    BigEndian& Long(uint32_t value)
    {
        Word(uint16_t(value >> 16));
        return Word(uint16_t(value));
    }
    BigEndian& PString(const std::string& text)
    {
        fBytes.push_back(uint8_t(text.size()));
        fBytes.insert(fBytes.end(), text.begin(), text.end());
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return fBytes; }

private:
    std::vector<uint8_t> fBytes;
};

// A string list resource in its stored form.
inline std::vector<uint8_t> StringList(const std::vector<std::string>& items)
{
    BigEndian list;
    list.Word(uint16_t(items.size()));
    for (const std::string& item : items)
        list.PString(item);
    return list.Bytes();
}

} // namespace systemtest
