// Small resource files for tests: resources given as bytes in host order
// (as the program holds them in memory), written through the toolbox layer.
// Header-only, so that the tests of other folders can build fixtures too.
#pragma once

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct TestResource {
    uint32_t type;
    int16_t id;
    std::string name;
    std::string data;
};

inline std::string TestPString(const std::string& text)
{
    return std::string(1, char(uint8_t(text.size()))) + text;
}

// A 'STR#' body: the count (host order) and the items; the count need not
// match the items, to make damaged lists.
inline std::string TestStringList(int16_t count, const std::vector<std::string>& items)
{
    std::string data(reinterpret_cast<const char*>(&count), 2);
    for (const std::string& item : items)
        data += TestPString(item);
    return data;
}

inline Handle TestHandleOf(const std::string& bytes)
{
    Handle h = TbNewHandle(int32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

inline std::string TestBytesOf(Handle h)
{
    if (h == nullptr || *h == nullptr)
        return "<none>";
    return std::string(*h, size_t(TbGetHandleSize(h)));
}

// Writes a new resource file at path (replacing any file there); the current
// resource file is left as it was.
inline void WriteTestResourceFile(const std::string& path, const std::vector<TestResource>& resources)
{
    std::remove(path.c_str());
    TbCreateResFile(path.c_str());
    ASSERT_EQ(TbResError(), kTbNoErr) << path;
    int16_t saved = TbCurResFile();
    int16_t ref = TbOpenResFile(path.c_str());
    ASSERT_NE(ref, -1) << path;
    for (const TestResource& r : resources) {
        unsigned char name[256];
        name[0] = uint8_t(r.name.size());
        std::memcpy(name + 1, r.name.data(), r.name.size());
        TbAddResource(TestHandleOf(r.data), r.type, r.id, name);
        ASSERT_EQ(TbResError(), kTbNoErr);
    }
    TbCloseResFile(ref);
    ASSERT_EQ(TbResError(), kTbNoErr);
    if (saved != -1)
        TbUseResFile(saved);
}
