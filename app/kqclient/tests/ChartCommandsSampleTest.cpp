// The chart commands through kqclient against the built kqserver serving
// the sample: the sample's "Chart commands" method makes a column chart in
// an offscreen area and drives the axis, scale, part, legend, type, object,
// colour and font commands and the charts made from the orders' fields and
// as a cross table; the alert shows each step's error code and the answers
// read back, then the view options, the input modes and a new document.
// Bad areas, objects, axes, parts and grids give the module's codes, and
// the answers they cannot give read -32000.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace chart_commands_sample_test {

class ChartCommandsSampleTest : public ServedSampleTest {
protected:
    ChartCommandsSampleTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
        fStructureOptions = "user Carla password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$"
                            "c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup \"Chart commands\"";
    }
};

TEST_F(ChartCommandsSampleTest, TheCommandsAnswerThroughTheirHandlers)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Carla", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    ExpectLinesAndNoError(output, {
        // A fixed linear scale is read back as set; a step of 0 is refused
        // (34); the value axis's title sits on its near side (2); axis 1 of
        // a flat chart is none (47); the category labels on the far side of
        // the horizontal axis (1) every second category; grid 3 (48); the
        // crossing of the category axis; the legend at place 5; the first
        // series' pen red (the language's 255) and 2 points wide; a part
        // the chart has not (55) and a pen change that changes nothing (45).
        "alert: made 0; scale 0 0000 -10 150 25 5; step 34; title 0 2 1 Sums; axis 47 -32000; "
        "labels 0 1 4 2; grid 48; line 0 1 2 5; legend 0 1 5 Sums; pen 0 255 2; part 55 -32000; nothing 45",
        // The depth offsets; an options list of a text array (35); the
        // chart turned into a pie (type 6), a three-dimensional type
        // refused for a flat chart (31); one object, a chart (5) of value
        // 77, no second object (14).
        "alert: depth 10 -5; options 0 35; pie 0 6 31 0 2; objects 1 5 77 14 -32000",
        // Nothing selected (15), no object 99 (12), no area 999 (1), the X
        // scale of a chart that is not XY (31), the view angles of a flat
        // chart (55); red's components; a component past 65535 (41); no such
        // font (64).
        "alert: selection -32000 15; none -32000 12; area 1 -32000 -32000; xy 31; angles 55 -32000; "
        "rgb 255 65535 0 0 41 -32000; font 64 -32000",
        // The orders' totals per customer from the fields (its series named
        // after the field), and per customer and paid state as a cross
        // table, read again from the table; a chart made from arrays has
        // no table to read (6); a table (6) and a field (7) that do not
        // exist, and a value field that is no number (34).
        "alert: fields 0 2 Total; cross 0 3 3; refresh 0 6; table 6 -32000 7 34",
        // A line and a rectangle (type 6); a side past 7776 points (39) and
        // a corner radius past 100 points (40); a polygon closed by its
        // last point, its real coordinates taken in whole points (10.7 is
        // 10); the rectangle's pen set and read back, a pen change that
        // changes nothing (45); its fill, and a line, which has none (52);
        // moved to (50, 60) and, already there, moved again (50); the line
        // aligned on the right edge of the selection's bounds; the pens of
        // both set from arrays, the line's read back, the selection's two
        // differing (36, -32000), and arrays of unequal counts (35).
        "alert: shapes 4 5 6 39 -32000 40; polygon 7 10 100 60 150; pen 0 3 255 1.5 45; fill 0 2 52 -32000; "
        "moved 50 60 150 120 50; aligned 50 150 2; pens 0 2 0 4 36 -32000 -32000 35",
        // The language's command that sets the first chart's scales: a
        // fixed value scale from 0 to 200 and the legend's text (the one
        // series takes the first text; the second has no entry).
        "alert: scales 00 0 200 Paid",
        // The scroll bars shown, then hidden; a single scroll bar is not
        // set alone (62); the rulers toggled on; an unknown option (62,
        // -32000); the area's modes; a new document without the objects
        // and with its parts shown again; no area 999 (1). The language's
        // Fill chart area: a pie (language type 7) of the names and values
        // arrays, its legend naming the first category; then a column
        // chart of two variables, one series named after the first, its
        // scale over the values; each fill leaves the area one chart.
        "alert: view 1 0 0 62 11 -32000 62; modes 0; new 0 0 1 1; fill 1 6 Ada 1 2 vCmdFirst 3 4.5"});
}

} // namespace chart_commands_sample_test
