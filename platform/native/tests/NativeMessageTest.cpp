// Client points to the screen: unchanged without the window layer's reader
// and for windows it does not know, moved by the client origin otherwise.
#include "platform/native/NativeMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(NativeMessageTest, ClientPointsMoveByTheRegisteredOrigin)
{
    int window = 0;
    int32_t h = 5;
    int32_t v = -6;
    NativeClientToScreen(&window, &h, &v);
    EXPECT_EQ(h, 5) << "no reader: the headless frame at the screen's origin";
    EXPECT_EQ(v, -6);

    struct Origins final : NativeWindowOrigins {
        void* known = nullptr;
        bool ClientOrigin(void* w, int32_t* originH, int32_t* originV) override
        {
            if (w != known)
                return false;
            *originH = 200;
            *originV = 100;
            return true;
        }
    } origins;
    origins.known = &window;
    SetNativeWindowOrigins(origins);
    NativeClientToScreen(&window, &h, &v);
    EXPECT_EQ(h, 205);
    EXPECT_EQ(v, 94);
    int other = 0;
    NativeClientToScreen(&other, &h, &v);
    EXPECT_EQ(h, 205) << "a window the reader does not know";
    NativeClientToScreen(&window, nullptr, &v);
    EXPECT_EQ(v, 94);
    ResetNativeWindowOrigins();
}

} // namespace
