// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: its "Drawn" form shows a text variable, a
// number variable (right-aligned by its type) and a third variable to take
// the focus. Screenshots taken with each of the first two typed into and
// with neither show their text at the same pixels: a text is laid out by
// the same code whether its object is typed into or not.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace drawn_text_placement_test {

using kqtest::kEndKey;
using kqtest::kEscapeKey;
using kqtest::kHomeKey;
using kqtest::kQuitKeys;
using kqtest::kTabKey;

// Kip (Alice's password) starts a process that shows the form over a new
// record. The text ends with blanks, so that the caret put after it by
// the End key stands clear of its letters.
std::string DrawnStructure()
{
    return R"(
table Drawn
    field Word alpha length 40
    form Drawn
end

form-layout Drawn Drawn
    font 3 "Liberation Sans"
    page
        active 10 10 30 300 vDrText 0 font 3 size 12 entry
        active 40 10 60 300 vDrNumber 0 font 3 size 12 entry
        active 70 10 90 300 vDrOther 0 font 3 size 12 entry
    end
end

method "Drawn start"
    $drawn:=New process("Drawn check";32000;"Drawn check")
end method

method "Drawn check"
    vDrText:="Placed Text     "
    vDrNumber:=86420
    vDrOther:=""
    Set input form([Drawn];"Drawn")
    Add record([Drawn])
end method

user Kip password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Drawn start"
)";
}

class DrawnTextPlacementTest : public ServedSampleTest {
protected:
    DrawnTextPlacementTest() { fStructureOptions = DrawnStructure(); }
};

// A pixel that is not (nearly) white: a letter's.
bool Inked(uint32_t pixel)
{
    const int32_t red = int32_t((pixel >> 16) & 0xFF);
    const int32_t green = int32_t((pixel >> 8) & 0xFF);
    const int32_t blue = int32_t(pixel & 0xFF);
    return std::min({red, green, blue}) < 160;
}

struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0;   // right and bottom excluded
    bool Empty() const { return right <= left || bottom <= top; }
};

// The letters' bounding box within the band (rows top..bottom, columns
// left..right of the image).
Box InkIn(const PngImage& image, const Box& band)
{
    Box ink{band.right, band.bottom, band.left, band.top};
    for (int32_t y = band.top; y < band.bottom && y < image.height; ++y)
        for (int32_t x = band.left; x < band.right && x < image.width; ++x)
            if (Inked(image.pixels[size_t(y) * size_t(image.width) + size_t(x)])) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    return ink;
}

// Whether the column of the box is inked from its top to its bottom.
bool InkedColumn(const PngImage& image, const Box& box, int32_t x)
{
    for (int32_t y = box.top; y < box.bottom; ++y)
        if (!Inked(image.pixels[size_t(y) * size_t(image.width) + size_t(x)]))
            return false;
    return true;
}

// The pixels of the box that differ between the typed-into image and the
// other, leaving out the caret: one column inked over the box's whole
// height in the first only.
int32_t DifferingIn(const PngImage& focused, const PngImage& other, const Box& box)
{
    int32_t differing = 0;
    int32_t carets = 0;
    for (int32_t x = box.left; x < box.right; ++x) {
        if (carets == 0 && InkedColumn(focused, box, x) && !InkedColumn(other, box, x)) {
            ++carets;
            continue;
        }
        for (int32_t y = box.top; y < box.bottom; ++y) {
            const size_t at = size_t(y) * size_t(focused.width) + size_t(x);
            differing += (focused.pixels[at] & 0xFFFFFF) != (other.pixels[at] & 0xFFFFFF) ? 1 : 0;
        }
    }
    return differing;
}

TEST_F(DrawnTextPlacementTest, TextStaysWhereItIsAsItsObjectTakesTheFocus)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kip", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Drawn\n", &output)) << output;
    const std::string textFocused = fFolder + "/text-focused.png";
    const std::string numberFocused = fFolder + "/number-focused.png";
    const std::string neither = fFolder + "/neither.png";
    // The text takes the focus first: End puts the caret after its blanks.
    // The number's caret goes to its start (Home), left of its digits.
    SendInput(kEndKey + "screenshot " + textFocused + "\n" + kTabKey + kHomeKey + "screenshot " + numberFocused
        + "\n" + kTabKey + "screenshot " + neither + "\n" + kEscapeKey + kQuitKeys);
    FinishScripted(&client, &output);
    PngImage text, number, none;
    ASSERT_TRUE(LoadPng(textFocused, &text)) << output;
    ASSERT_TRUE(LoadPng(numberFocused, &number)) << output;
    ASSERT_TRUE(LoadPng(neither, &none)) << output;
    ASSERT_EQ(text.width, none.width);
    ASSERT_EQ(text.height, none.height);
    ASSERT_EQ(number.width, none.width);
    ASSERT_EQ(number.height, none.height);

    // The form's content: the first block of white five rows high and
    // wider than any object, from the top of the shot with neither focused
    // (the menu bar, the window's frame and its title lie above it).
    const auto white = [&none](int32_t x, int32_t y) {
        for (int32_t row = y; row < y + 5 && row < none.height; ++row)
            if ((none.pixels[size_t(row) * size_t(none.width) + size_t(x)] & 0xFFFFFF) != 0xFFFFFF)
                return false;
        return true;
    };
    int32_t originX = -1, originY = -1;
    for (int32_t y = 0; y + 5 < none.height && originY < 0; ++y) {
        int32_t run = 0;
        for (int32_t x = 0; x < none.width; ++x) {
            run = white(x, y) ? run + 1 : 0;
            if (run == 280) {
                originX = x - run + 1;
                originY = y;
                break;
            }
        }
    }
    ASSERT_GE(originY, 0);
    struct Case {
        const char* name;
        const PngImage* focused;
        Box rect;   // the object's rectangle in the form
    };
    const Case cases[] = {
        {"a text, left-aligned", &text, {10, 10, 300, 30}},
        {"a number, right-aligned", &number, {10, 40, 300, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Inside the object's rectangle, clear of its focus ring.
        const Box inside{originX + c.rect.left + 2, originY + c.rect.top + 2, originX + c.rect.right - 2,
            originY + c.rect.bottom - 2};
        const Box ink = InkIn(none, inside);
        ASSERT_FALSE(ink.Empty());
        // The letters, one pixel round them.
        const Box letters{ink.left - 1, ink.top - 1, ink.right + 1, ink.bottom + 1};
        EXPECT_EQ(DifferingIn(*c.focused, none, letters), 0)
            << "letters at " << letters.left << "," << letters.top << " to " << letters.right << "," << letters.bottom;
    }
}

} // namespace drawn_text_placement_test
