// The place of a method process's window: the kept rectangle moved by the
// toolbar and by the process number, pulled back 5 pixels inside the
// screen's right and bottom, and never smaller than 350 by 200.
#include "user/ExecuteMethod.h"

#include "platform/toolbox/TbPort.h"

#include <gtest/gtest.h>

namespace {

struct PlaceCase {
    const char* what;
    Rect kept;
    int16_t process;
    int16_t toolbar;
    Rect place;
};

TEST(ExecuteMethodTest, AProcessWindowStaysOnTheScreenAndTakesItsLeastSize)
{
    const Rect screen = {0, 0, 768, 1024};
    // Rectangles as top, left, bottom, right.
    const PlaceCase cases[] = {
        {"the default place for process 2 grows to its least size by its left and top",
            {50, 50, 200, 350}, 2, 0, {0, 0, 200, 350}},
        {"process 7 starts 50 right and 100 below", {100, 100, 400, 500}, 7, 0, {200, 150, 500, 550}},
        {"the toolbar moves it down", {100, 100, 400, 500}, 2, 55, {155, 100, 455, 500}},
        {"pulled back inside the right edge", {100, 700, 400, 1100}, 4, 0, {140, 619, 440, 1019}},
        {"pulled back inside the bottom edge", {600, 100, 900, 500}, 3, 0, {463, 110, 763, 510}},
        {"process 1 lies up and left of the kept place", {100, 100, 400, 500}, 1, 0, {80, 90, 380, 490}},
    };
    for (const PlaceCase& c : cases) {
        const Rect place = MethodProcessWindowPlace(c.kept, c.process, c.toolbar, screen);
        EXPECT_EQ(place.top, c.place.top) << c.what;
        EXPECT_EQ(place.left, c.place.left) << c.what;
        EXPECT_EQ(place.bottom, c.place.bottom) << c.what;
        EXPECT_EQ(place.right, c.place.right) << c.what;
    }
}

} // namespace
