// The lists a list form's objects are sorted into for the display-selection
// page, and the alignment of pictures in pages, on object records made here.
#include "web/WebFormPages.h"
#include "web/WebSelectionLists.h"
#include "web/tests/FormChain.h"

#include "structure/FormObjects.h"
#include "structure/WebPictureNumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace selectionlists {

using webtest::Chain;

// The cells of a container's columns, left to right.
std::vector<std::pair<int, int>> Columns(const WebListContainer& container)
{
    std::vector<std::pair<int, int>> cells;
    for (size_t i = kWebListFirstColumn; i < container.sections.size(); ++i)
        cells.emplace_back(container.sections[i].Cell().left, container.sections[i].Cell().right);
    return cells;
}

std::vector<std::string> Titles(const WebListSection& section)
{
    std::vector<std::string> titles;
    for (const FormObject* o = section.First()->next; o != nullptr; o = o->next)
        titles.push_back(o->title);
    return titles;
}

const WebListLines kLines{24, 44, 44, 90};

TEST(WebSelectionListsTest, RectanglesMakeColumnsAndNearlyVerticalLinesCutThem)
{
    const struct {
        int16_t x;
        std::vector<std::pair<int, int>> rows;
    } cases[] = {
        {100, {{40, 100}, {100, 200}}},
        {42, {{40, 200}}},     // within 3 pixels of the column's side
        {197, {{40, 200}}},
        {250, {{40, 200}}},    // outside the column
    };
    for (const auto& c : cases) {
        Chain chain;
        chain.Add(FormObjectKind::kRectangle, Rect{4, 40, 44, 200});
        chain.Add(FormObjectKind::kLine, Rect{4, c.x, 44, int16_t(c.x + 1)});
        WebListContainer rows;
        WebListContainer header;
        BuildListFormWebLists(chain.first, kLines, "OK", &rows, &header);
        EXPECT_EQ(Columns(rows), c.rows) << c.x;
        // The rectangle reaches over the row band's top: the header has the
        // same columns, above the band.
        EXPECT_EQ(Columns(header), c.rows) << c.x;
        EXPECT_EQ(rows.sections[kWebListFirstColumn].Cell().top, 24) << c.x;
        EXPECT_EQ(header.sections[kWebListFirstColumn].Cell().bottom, 24) << c.x;
    }
}

TEST(WebSelectionListsTest, ObjectsGoToTheirColumnsRelativeToItsCornerAndInReadingOrder)
{
    Chain chain;
    // Columns given right to left: they are put in order.
    chain.Add(FormObjectKind::kRectangle, Rect{24, 110, 44, 200});
    chain.Add(FormObjectKind::kRectangle, Rect{0, 4, 44, 100});
    chain.Text(Rect{30, 130, 42, 190}, "second column");
    chain.Text(Rect{26, 20, 40, 90}, "first, right");
    chain.Text(Rect{26, 8, 40, 18}, "first, left");
    chain.Text(Rect{4, 8, 20, 90}, "title");
    chain.Text(Rect{4, 120, 20, 190}, "above the columns");   // no header cell there
    chain.Text(Rect{60, 8, 76, 190}, "footer");
    chain.Text(Rect{100, 8, 116, 190}, "below everything");
    WebListContainer rows;
    WebListContainer header;
    BuildListFormWebLists(chain.first, kLines, "Done", &rows, &header);
    ASSERT_EQ(Columns(rows), (std::vector<std::pair<int, int>>{{4, 100}, {110, 200}}));
    EXPECT_EQ(Titles(rows.sections[kWebListFirstColumn]), (std::vector<std::string>{"first, left", "first, right"}));
    EXPECT_EQ(Titles(rows.sections[kWebListFirstColumn + 1]), std::vector<std::string>{"second column"});
    const FormObject* moved = rows.sections[kWebListFirstColumn + 1].First()->next;
    EXPECT_EQ(moved->bounds.top, 30 - 24);
    EXPECT_EQ(moved->bounds.left, 130 - 110);
    ASSERT_EQ(Columns(header), (std::vector<std::pair<int, int>>{{4, 100}}));
    EXPECT_EQ(Titles(header.sections[kWebListFirstColumn]), std::vector<std::string>{"title"});
    EXPECT_EQ(Titles(rows.sections[kWebListHeader]), std::vector<std::string>{"above the columns"});
    // The footer, moved up by its top, and the list's own accept button.
    const std::vector<std::string> footer = Titles(rows.sections[kWebListFooter]);
    ASSERT_EQ(footer.size(), 2u);
    EXPECT_NE(std::find(footer.begin(), footer.end(), "footer"), footer.end());
    EXPECT_NE(std::find(footer.begin(), footer.end(), "Done"), footer.end());
    for (const FormObject* o = rows.sections[kWebListFooter].First()->next; o != nullptr; o = o->next)
        if (o->title == "footer")
            EXPECT_EQ(o->bounds.top, 60 - 44);
}

TEST(WebSelectionListsTest, AFooterWithAnAcceptingButtonGetsNoOtherAndTheAddedOneAccepts)
{
    const struct {
        uint8_t type;
        size_t footerObjects;
    } cases[] = {{2, 1}, {28, 1}, {0, 2}, {4, 2}};
    for (const auto& c : cases) {
        Chain chain;
        chain.Add(FormObjectKind::kRectangle, Rect{24, 4, 44, 100});
        chain.Active(Rect{50, 8, 70, 60}, "bOK", c.type, "OK");
        WebListContainer rows;
        WebListContainer header;
        BuildListFormWebLists(chain.first, kLines, "Done", &rows, &header);
        EXPECT_EQ(rows.sections[kWebListFooter].objects.size() - 1, c.footerObjects) << int(c.type);
    }
    Chain chain;
    WebListContainer rows;
    WebListContainer header;
    BuildListFormWebLists(chain.first, kLines, "Done", &rows, &header);
    WebFormPageInput input;
    std::string html;
    WebFormObjectsFragment(input, rows.sections[kWebListFooter].First(), &html);
    EXPECT_NE(html.find("<INPUT Type=\"submit\" Name=\"KQVar.zzzdone\" Value=\"Done\">"), std::string::npos) << html;
}

TEST(WebSelectionListsTest, APictureLinesUpWithItsRowOrTheNextObject)
{
    const struct {
        Rect row;
        Rect next;
        const char* expected;
    } cases[] = {
        {Rect{19, 0, 60, 300}, Rect{0, 0, 0, 0}, " Align=\"top\""},        // its top 1 pixel below the row's
        {Rect{0, 0, 42, 300}, Rect{0, 0, 0, 0}, " Align=\"bottom\""},
        {Rect{0, 0, 80, 300}, Rect{0, 0, 0, 0}, " Align=\"middle\""},
        {Rect{0, 0, 0, 0}, Rect{22, 200, 36, 260}, " Align=\"top\""},     // the row ends above: the next object
        {Rect{0, 0, 0, 0}, Rect{2, 200, 40, 260}, " Align=\"bottom\""},
        {Rect{0, 0, 0, 0}, Rect{0, 0, 0, 0}, ""},                         // no next object
    };
    for (const auto& c : cases) {
        Chain chain;
        FormObject* picture = chain.Add(FormObjectKind::kPicture, Rect{20, 10, 40, 50});
        if (c.next.bottom != 0)
            chain.Text(c.next, "beside");
        std::string html;
        AppendAlignAttribute(&html, c.row, *picture, false);
        EXPECT_EQ(html, c.expected) << c.row.top << " " << c.row.bottom << " " << c.next.top;
    }
    // A variable's picture lines up the same way.
    Chain chain;
    FormObject* logo = chain.Active(Rect{20, 10, 60, 50}, "vLogo", 1, "");
    chain.Text(Rect{20, 60, 34, 200}, "beside");
    WebFormPageInput input;
    input.reference = "77.3";
    input.variableIsPicture = [](const std::string& name) { return name == "vLogo"; };
    std::string html;
    SetLastPictureNumber(41);
    ASSERT_TRUE(WriteFormObjectElement(input, *logo, &html));
    EXPECT_EQ(html, "<IMG Src=\"/KQimg/KQVar.vLogo/%23%2377.423\" Align=\"top\" alt=\"Image Field\">\r\n");
}

} // namespace selectionlists
