// Shared pieces of the picture tests: the fixture pictures of tests/data
// (big-endian, as on streams and in files), small valid metafiles, and
// engine services standing in for the bridge's picture conversions.
#pragma once

#include "framework/core/VEngineServices.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/graphics/PictureHeader.h"
#include "platform/native/NativeMetafile.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace picturetest {

inline std::string FixturePath(const std::string& name)
{
    return std::string(KQ_TEST_DATA_DIR) + "/" + name;
}

inline std::string Fixture(const std::string& name)
{
    std::ifstream in(FixturePath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A toolbox handle holding the picture with its header in machine order.
inline Handle PictHandle(const std::string& bigEndian)
{
    Handle h = gMemoryMgr->NewHandleFromData(bigEndian.data(), uint32_t(bigEndian.size()));
    HandleLockGuard lock(h);
    SwapPictHeader(lock.Data(), uint32_t(bigEndian.size()));
    return h;
}

inline std::string HandleBytes(Handle h)
{
    if (h == nullptr)
        return {};
    HandleLockGuard lock(h);
    return std::string(lock.Data(), gMemoryMgr->GetHandleSize(h));
}

inline void Put32(std::string& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b += char(uint8_t(v >> (8 * i)));
}

// A valid EMF: an 88-byte header with the frame, then the end record.
inline std::string EmfBytes(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    std::string b;
    Put32(b, kEmfRecordHeader);
    Put32(b, 88);
    for (int32_t v : {0, 0, 10, 10, left, top, right, bottom})
        Put32(b, uint32_t(v));
    Put32(b, kEmfSignature);
    Put32(b, 0x10000);
    Put32(b, 108);
    Put32(b, 2);
    Put32(b, 1);
    b.resize(88, '\0');
    for (uint32_t v : {kEmfRecordEof, 20u, 0u, 16u, 20u})
        Put32(b, v);
    return b;
}

// A valid standard WMF holding only its end record.
inline std::string WmfBytes()
{
    static const unsigned char kBytes[] = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0,
        3, 0, 0, 0, 0, 0};
    return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
}

// Engine services, installed while the object lives, that convert any
// picture to a fixed EMF (frame 0, 0, 2540, 1270) or to the WMF above and
// count the conversions, as the bridge does when its host converts. An
// enhanced metafile becomes a picture only once a player is set.
class FakeEngine : public VEngineServices {
public:
    using Player = Handle (*)(void* context, NativeMetafile* metafile);

    FakeEngine()
    {
        sConversions = 0;
        sRefuse = false;
        SetEngineServices(this);
    }
    ~FakeEngine() override { SetEngineServices(nullptr); }

    static int Conversions() { return sConversions; }
    // The host answers the conversion with an error.
    static void Refuse() { sRefuse = true; }
    // How an enhanced metafile is played into a picture; null: not at all.
    void SetPlayer(Player player, void* context)
    {
        fPlayer = player;
        fPlayerContext = context;
    }

    NativeMetafile* PictToEmf(Handle picture) const override
    {
        if (!Convert(picture))
            return nullptr;
        std::string emf = EmfBytes(0, 0, 2540, 1270);
        return NativeMetafileCreateFromBytes(emf.data(), uint32_t(emf.size()));
    }
    NativeWinMetafile* PictToWmf(Handle picture) const override
    {
        if (!Convert(picture))
            return nullptr;
        std::string wmf = WmfBytes();
        return NativeWinMetafileCreateFromBytes(wmf.data(), uint32_t(wmf.size()));
    }
    Handle EmfToPicture(void* metafile) const override
    {
        if (metafile == nullptr || fPlayer == nullptr)
            return nullptr;
        return fPlayer(fPlayerContext, static_cast<NativeMetafile*>(metafile));
    }

private:
    static bool Convert(Handle picture)
    {
        if (picture == nullptr)
            return false;
        ++sConversions;
        return !sRefuse;
    }

    Player fPlayer = nullptr;
    void* fPlayerContext = nullptr;
    static inline int sConversions = 0;
    static inline bool sRefuse = false;
};

} // namespace picturetest
